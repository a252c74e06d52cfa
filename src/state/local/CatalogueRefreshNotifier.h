#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class StorageService;

// When a start refreshes the catalogue it shows from what was kept of it, as stored in the
// settings box, and the notice Home shows while the kept catalogue could not be refreshed.
class CatalogueRefreshNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(int policy READ policyIndex NOTIFY changed)
    Q_PROPERTY(QStringList options READ options CONSTANT)
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)

public:
    // In the order of the settings' choice; the stored index.
    enum class Policy { EveryStart, EveryHour, Every6Hours, ByHand };

    // `storage` null: the default policy, never stored (tests of the states alone).
    explicit CatalogueRefreshNotifier(StorageService *storage, QObject *parent = nullptr);

    Policy policy() const { return m_policy; }
    int policyIndex() const { return int(m_policy); }
    static QStringList options();
    // Whether a start refreshes a copy fetched `ageSeconds` ago (negative: the clock went back).
    bool refreshDue(qint64 ageSeconds) const;

    // Reads the choice from the store again (a backup was imported).
    void reload();
    // Returns the store's error text, empty on success; an index outside the choices is refused.
    Q_INVOKABLE QString setPolicy(int index);

    QString notice() const;
    // The kept catalogue of `fetchedAtUtc` is on screen and its refresh failed with `error`.
    void showOffline(qint64 fetchedAtUtc, const QString &error);
    void clearNotice();

    // A stored value of the wrong type or outside the choices gives the default.
    static Policy read(const StorageService &storage);

Q_SIGNALS:
    void changed();
    void noticeChanged();

private:
    StorageService *m_storage;
    Policy m_policy;
    std::optional<qint64> m_offlineSince;
    QString m_error;
};
