/*
 * Builds what a movie screen hands on: a player request, a progress key, a favorite and a trailer
 * page. The VodActions methods turn QML's maps into a VodItem and leave the rest to the free
 * functions in VodPlayback. No state is kept; only movieRequest() depends on something outside its
 * arguments, the source active at the time of the call.
 */
#include "VodActions.h"

#include "data/models/MediaRef.h"
#include "data/models/PlayerRequest.h"
#include "data/repositories/ContentRepository.h"
#include "data/repositories/FavoritesRepository.h"
#include "state/local/ActiveSourceNotifier.h"
#include "state/core/RecordRoles.h"
#include "state/core/StateContext.h"

#include <QDesktopServices>

namespace VodPlayback {

QString progressKey(const VodItem &movie)
{
    return QStringLiteral("vod:") + movie.streamId;
}

PlayerRequest movieRequest(const ActiveSource &source, const VodItem &movie, qint64 startSeconds)
{
    PlayerRequest request;
    request.kind = ContentKind::Vod;
    request.title = movie.name;
    request.streamUrl = ContentRepository::vodStreamUrl(source, movie);
    request.headers = movie.headers();
    request.imageUrl = movie.posterUrl;
    // The same function serves VodActions::progressKey(), so the key QML asks for matches the one
    // the player gets.
    request.progressKey = progressKey(movie);
    request.containerExtension = movie.containerExtension;
    // A negative start is raised to the beginning: -5 becomes 0, while 90 stays 90.
    request.startPositionSeconds = std::max<qint64>(0, startSeconds);
    return request;
}

QUrl trailerUrl(const QString &reference)
{
    const QString trimmed = reference.trimmed();
    if (trimmed.isEmpty())
        return {};
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(QStringLiteral("www.youtube.com"));
    url.setPath(QStringLiteral("/watch"));
    // Percent-encoding comes before the value joins the query: "ab&c#d" becomes "v=ab%26c%23d".
    // Without it the "&" would start a second parameter.
    url.setQuery(QStringLiteral("v=") + QString::fromLatin1(QUrl::toPercentEncoding(trimmed)), QUrl::StrictMode);
    return url;
}

} // namespace VodPlayback

QString VodActions::progressKey(const QVariantMap &movie)
{
    return VodPlayback::progressKey(RecordFromVariant::vodItem(movie));
}

QVariant VodActions::movieRequest(const QVariantMap &movie, qint64 startSeconds)
{
    const ActiveSource *source = StateContext::currentSource();
    // An empty map would still convert to a record, giving a request for no movie, so it is
    // refused here.
    if (!source || movie.isEmpty())
        return {};
    return QVariant::fromValue(VodPlayback::movieRequest(*source, RecordFromVariant::vodItem(movie), startSeconds));
}

QVariantMap VodActions::favoriteRef(const QVariantMap &movie)
{
    return toVariantMap(MediaRefs::fromVodItem(RecordFromVariant::vodItem(movie)));
}

QUrl VodActions::trailerUrl(const QString &reference)
{
    return VodPlayback::trailerUrl(reference);
}

bool VodActions::openTrailer(const QString &reference)
{
    const QUrl url = VodPlayback::trailerUrl(reference);
    // Only the site's own https page, whatever the server sent.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host() != QLatin1String("www.youtube.com"))
        return false;
    QDesktopServices::openUrl(url);
    return true;
}
