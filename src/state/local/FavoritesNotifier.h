#pragma once

#include "data/models/MediaRef.h"
#include "state/core/RecordRoles.h"

#include <QObject>
#include <QSet>

#include <memory>
#include <vector>

class FavoritesRepository;

// The favorites list that screens show, shared by every account; read from the store on first
// use and again after each toggle or reload.
class FavoritesNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(MediaRefListModel *model READ model CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    explicit FavoritesNotifier(FavoritesRepository &repository, QObject *parent = nullptr);

    const std::vector<MediaRef> &value() const { return *m_items; }
    std::shared_ptr<const std::vector<MediaRef>> items() const { return m_items; }
    MediaRefListModel *model() { return &m_model; }
    int count() const { return int(m_items->size()); }
    QString error() const { return m_error; }

    bool isFavorite(const QString &favoriteKey) const { return m_keys.contains(favoriteKey); }

    // Writes through the repository (throws on a failed write, the list unchanged), then reads
    // the list again.
    void toggle(const MediaRef &ref);
    // QML: the reference as a map with the roles of MediaRefListModel; returns the error text.
    Q_INVOKABLE QString toggle(const QVariantMap &ref);
    Q_INVOKABLE bool isFavoriteKey(const QString &favoriteKey) const { return isFavorite(favoriteKey); }
    // Reads the list again (after a backup import).
    Q_INVOKABLE void reload();

Q_SIGNALS:
    void changed();

private:
    FavoritesRepository &m_repository;
    std::shared_ptr<const std::vector<MediaRef>> m_items;
    QSet<QString> m_keys;
    MediaRefListModel m_model;
    QString m_error;
};
