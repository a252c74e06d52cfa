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
class PlayerLauncher : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit PlayerLauncher(Router *router, QObject *parent = nullptr);

    static PlayerLauncher *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    // False when there is nothing to play (no stream URL) or no router.
    Q_INVOKABLE bool openPlayer(const QVariant &request);
    // A request from a map of its plain fields, for screens that build one in QML.
    Q_INVOKABLE QVariant request(const QVariantMap &fields) const;

private:
    QPointer<Router> m_router;
};
