/*
 * Turns the maps that QML holds back into typed records and builds the player request and the
 * favorite from them. The free functions in SeriesPlayback work on typed records only; the
 * SeriesActions methods convert the maps and pass them on. Nothing is stored between calls, so
 * their order does not matter, but a request is tied to the source that is active when it is made.
 */
#include "SeriesActions.h"

#include "data/models/MediaRef.h"
#include "data/models/PlayerRequest.h"
#include "data/repositories/ContentRepository.h"
#include "data/repositories/FavoritesRepository.h"
#include "state/local/ActiveSourceNotifier.h"
#include "state/core/RecordRoles.h"
#include "state/core/StateContext.h"

#include <memory>

namespace SeriesPlayback {

QString progressKey(const QString &seriesId, const QString &episodeId)
{
    return QStringLiteral("series:") + seriesId + QLatin1Char(':') + episodeId;
}

PlayerRequest episodeRequest(const ActiveSource &source, const SeriesItem &series, qint64 seasonNumber,
                             const std::vector<Episode> &episodes, size_t row, qint64 startSeconds)
{
    // at() throws std::out_of_range for a row past the end, so a caller checks the row first, as
    // SeriesActions::episodeRequest does.
    const Episode &episode = episodes.at(row);
    PlayerRequest request;
    request.kind = ContentKind::Series;
    request.title = series.name;
    request.subtitle = PlayerRequest::episodeSubtitle(seasonNumber, episode.episodeNum, episode.title);
    request.streamUrl = ContentRepository::seriesEpisodeUrl(source, episode);
    // An image URL that is present but empty counts as missing, so the cover is used then too.
    request.imageUrl = episode.imageUrl && !episode.imageUrl->isEmpty() ? episode.imageUrl : series.coverUrl;
    request.progressKey = progressKey(series.seriesId, episode.id);
    request.containerExtension = episode.containerExtension;
    request.startPositionSeconds = std::max<qint64>(0, startSeconds);
    request.series = series;
    request.seasonNumber = seasonNumber;
    request.episodeNumber = episode.episodeNum;
    // The request gets its own copy of the list, so it stays valid after the caller's vector is
    // gone; copies of the request share that one list.
    request.episodes = std::make_shared<const std::vector<Episode>>(episodes);
    return request;
}

} // namespace SeriesPlayback

QString SeriesActions::progressKey(const QString &seriesId, const QString &episodeId)
{
    return SeriesPlayback::progressKey(seriesId, episodeId);
}

QVariant SeriesActions::episodeRequest(const QVariantMap &series, const QVariantMap &season, int row,
                                       qint64 startSeconds)
{
    const ActiveSource *source = StateContext::currentSource();
    const QVariantList list = season.value(QStringLiteral("episodes")).toList();
    // An empty or missing "episodes" list refuses even row 0, since 0 >= 0.
    if (!source || row < 0 || row >= list.size())
        return {};
    // The whole season is converted in its own order, not just the chosen episode, so that `row`
    // means the same episode in the vector as in the map's list.
    std::vector<Episode> episodes;
    episodes.reserve(size_t(list.size()));
    for (const QVariant &episode : list)
        episodes.push_back(RecordFromVariant::episode(episode.toMap()));
    return QVariant::fromValue(SeriesPlayback::episodeRequest(*source, RecordFromVariant::seriesItem(series),
                                                              season.value(QStringLiteral("number")).toLongLong(),
                                                              episodes, size_t(row), startSeconds));
}

QVariantMap SeriesActions::favoriteRef(const QVariantMap &series)
{
    return toVariantMap(MediaRefs::fromSeriesItem(RecordFromVariant::seriesItem(series)));
}
