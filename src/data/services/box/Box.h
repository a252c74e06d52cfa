#pragma once

#include "data/services/box/BoxCodec.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace box {

class BoxLock;

// One persistent key-value map held in memory and kept on disk as an append-only file of
// checksummed frames. Every write has reached the file when the call returns; a write that
// fails leaves memory as it was and throws BoxException.
class Box {
public:
    ~Box();
    Box(const Box &) = delete;
    Box &operator=(const Box &) = delete;

    // Opens (or creates) the box `name` in `directory`. Recovers a damaged tail by truncating at
    // the first bad frame; throws BoxException naming the file for anything else.
    static std::unique_ptr<Box> open(const QString &directory, const QString &name);

    static QString boxFileName(const QString &name) { return name + QStringLiteral(".box"); }
    static QString lockFileName(const QString &name) { return name + QStringLiteral(".lock"); }
    static QString compactionFileName(const QString &name) { return name + QStringLiteral(".boxc"); }

    const QString &name() const { return m_name; }
    const QString &filePath() const { return m_path; }

    bool contains(const QString &key) const { return m_entries.contains(key); }
    QVariant get(const QString &key) const;
    QStringList keys() const;
    qsizetype size() const { return m_entries.size(); }
    std::vector<std::pair<QString, QVariant>> entries() const;

    void put(const QString &key, const QVariant &value);
    void putAll(const std::vector<std::pair<QString, QVariant>> &values);
    void remove(const QString &key);
    void removeAll(const QStringList &keys);
    void clear();

    int deadEntries() const { return m_deadEntries; }

    static constexpr int kCompactionDeadMinimum = 60;
    static constexpr double kCompactionDeadRatio = 0.15;

private:
    struct Entry {
        QVariant value;
        QByteArray frame; // the frame bytes as they stand in the file, for compaction
        quint64 order = 0; // position of that frame in the file
    };
    struct Change {
        QString key;
        std::optional<QVariant> value;
        QByteArray frame;
    };

    Box(QString directory, QString name);
    void load();
    void apply(std::vector<Change> changes);
    void appendToFile(const QByteArray &bytes);
    void compactIfNeeded();
    void compact();
    [[noreturn]] void fail(const QString &what) const;

    QString m_directory;
    QString m_name;
    QString m_path;
    std::unique_ptr<BoxLock> m_lock;
    QHash<QString, Entry> m_entries;
    quint64 m_nextOrder = 0;
    int m_deadEntries = 0;
};

} // namespace box
