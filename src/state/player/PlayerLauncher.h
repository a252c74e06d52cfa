#pragma once

#include "data/models/PlayerRequest.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;
class Router;
struct ActiveSource;

// The one way into playback: pushes the player route of the request's kind above the current
// screen, with the request as the route's record, unchanged. Leaving the player returns there.
void openPlayer(Router &router, const PlayerRequest &request);

// "/player/live", "/player/vod" or "/player/series".
QString playerRouteFor(ContentKind kind);

// The player's next episode: the request for `episode` of the current request's season, its
// stream URL built for the source, from the beginning.
PlayerRequest nextEpisodeRequest(const ActiveSource &source, const PlayerRequest &current, const Episode &episode);

// The request for a live channel chosen in a list (the Live TV grid, the player's own channel
// switch): the whole list travels along as the channels to step through.
PlayerRequest liveChannelRequest(const ActiveSource &source, const LiveChannel &channel,
                                 PlayerRequest::Channels channels);

// QML face of openPlayer, a singleton:
//   PlayerLauncher.openPlayer(request)   // a request made in C++, or a map of its plain fields
// It also keeps the live channel the player showed last (after zapping, the one it ended on),
// so that the screen the player returns to can put focus on that channel's card.
class PlayerLauncher : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString lastLiveChannelId READ lastLiveChannelId NOTIFY lastLiveChannelChanged)
    Q_PROPERTY(QString lastLiveCategoryId READ lastLiveCategoryId NOTIFY lastLiveChannelChanged)

public:
    explicit PlayerLauncher(Router *router, QObject *parent = nullptr);

    static PlayerLauncher *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    // False when there is nothing to play (no stream URL) or no router.
    Q_INVOKABLE bool openPlayer(const QVariant &request);
    // A request from a map of its plain fields, for screens that build one in QML.
    Q_INVOKABLE QVariant request(const QVariantMap &fields) const;

    QString lastLiveChannelId() const { return m_lastLiveChannelId; }
    QString lastLiveCategoryId() const { return m_lastLiveCategoryId; }
    // The player tells which live channel it shows, on opening and on every zap.
    Q_INVOKABLE void noteLiveChannel(const QString &streamId, const QString &categoryId);

Q_SIGNALS:
    void lastLiveChannelChanged();

private:
    QPointer<Router> m_router;
    QString m_lastLiveChannelId;
    QString m_lastLiveCategoryId;
};
