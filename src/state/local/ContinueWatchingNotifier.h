#pragma once

#include "data/models/ContinueWatchingItem.h"
#include "state/core/RecordRoles.h"

#include <QObject>

#include <memory>
#include <optional>
#include <vector>

class StorageService;

// "Continue Watching": every saved position that is not nearly finished, most recent first.
class ContinueWatchingNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(ContinueWatchingListModel *model READ model CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    explicit ContinueWatchingNotifier(StorageService &storage, QObject *parent = nullptr);

    const std::vector<ContinueWatchingItem> &value() const { return *m_items; }
    ContinueWatchingListModel *model() { return &m_model; }
    int count() const { return int(m_items->size()); }
    QString error() const { return m_error; }

    // Store errors are thrown to the caller (the player), which does not retry.
    void saveProgress(const ContinueWatchingItem &item);
    // The same write without reading the list again, so nothing rebuilds during playback.
    void saveProgressSilently(const ContinueWatchingItem &item);
    std::optional<ContinueWatchingItem> progressFor(const QString &key) const;
    void clearAll();

    // QML: the stored item as a map (roles of the model), or an empty map.
    Q_INVOKABLE QVariantMap progressForKey(const QString &key) const;
    Q_INVOKABLE QString clear();
    Q_INVOKABLE void reload();

Q_SIGNALS:
    void changed();

private:
    StorageService &m_storage;
    std::shared_ptr<const std::vector<ContinueWatchingItem>> m_items;
    ContinueWatchingListModel m_model;
    QString m_error;
};
