/*
 * Builds playback requests and pushes them onto the router as player routes. A request coming from
 * QML is first turned into a PlayerRequest by the member openPlayer(), which hands it to the free
 * function of the same name; C++ code can call that function directly. Apart from this, the
 * launcher remembers the live channel last noted and signals when it changes.
 */
#include "state/player/PlayerLauncher.h"

#include "core/router/Router.h"
#include "data/repositories/ContentRepository.h"

#include <QJSValue>
#include <QQmlEngine>

void openPlayer(Router &router, const PlayerRequest &request)
{
    router.push(playerRouteFor(request.kind), QVariant::fromValue(request));
}

QString playerRouteFor(ContentKind kind)
{
    return QStringLiteral("/player/") + ContentKinds::name(kind);
}

PlayerRequest nextEpisodeRequest(const ActiveSource &source, const PlayerRequest &current, const Episode &episode)
{
    return current.forNextEpisode(episode, ContentRepository::seriesEpisodeUrl(source, episode));
}

PlayerRequest liveChannelRequest(const ActiveSource &source, const LiveChannel &channel,
                                 PlayerRequest::Channels channels)
{
    PlayerRequest request;
    request.kind = ContentKind::Live;
    request.title = channel.name;
    request.subtitle = PlayerRequest::liveSubtitle();
    request.streamUrl = ContentRepository::liveStreamUrl(source, channel);
    request.headers = channel.headers;
    request.imageUrl = channel.logoUrl;
    request.containerExtension = QStringLiteral("mp4");
    request.channel = channel;
    request.channels = std::move(channels);
    return request;
}

PlayerLauncher::PlayerLauncher(Router *router, QObject *parent) : QObject(parent), m_router(router) {}

PlayerLauncher *PlayerLauncher::create(QQmlEngine *qmlEngine, QJSEngine *)
{
    // The router is the container's singleton of the same module.
    const int routerType = qmlTypeId("Telvora", 1, 0, "Router");
    // An unregistered Router type gives a negative id and so a null router; the launcher is still
    // created, and its openPlayer() then returns false.
    Router *router = routerType >= 0 ? qmlEngine->singletonInstance<Router *>(routerType) : nullptr;
    return new PlayerLauncher(router);
}

bool PlayerLauncher::openPlayer(const QVariant &request)
{
    // A value from JavaScript can arrive wrapped in a QJSValue; unwrapping it first lets the type
    // checks below see the request or the map inside.
    QVariant value = request;
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        value = value.value<QJSValue>().toVariant();
    PlayerRequest playable;
    if (value.metaType() == QMetaType::fromType<PlayerRequest>())
        playable = value.value<PlayerRequest>();
    else if (value.metaType() == QMetaType::fromType<QVariantMap>())
        playable = PlayerRequest::fromMap(value.toMap());
    else
        return false;
    if (!m_router || playable.streamUrl.isEmpty())
        return false;
    ::openPlayer(*m_router, playable);
    return true;
}

QVariant PlayerLauncher::request(const QVariantMap &fields) const
{
    return QVariant::fromValue(PlayerRequest::fromMap(fields));
}

void PlayerLauncher::noteLiveChannel(const QString &streamId, const QString &categoryId)
{
    // Both ids must match to skip the signal: the same channel under another category still counts
    // as a change.
    if (streamId == m_lastLiveChannelId && categoryId == m_lastLiveCategoryId)
        return;
    m_lastLiveChannelId = streamId;
    m_lastLiveCategoryId = categoryId;
    Q_EMIT lastLiveChannelChanged();
}
