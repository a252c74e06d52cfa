/*
 * Derives player requests: one for the next episode from the current request, or one from a plain
 * map, and a playback id from a stream address. A caller takes an episode from nextEpisode, finds
 * its address and passes both to forNextEpisode; the new request carries the same list and the new
 * number, so the next call goes on from there. Reading from a map never reports an error: unusable
 * values fall back to defaults.
 */
#include "data/models/PlayerRequest.h"

#include "data/models/ContinueWatchingItem.h"

#include <QUrl>

std::optional<Episode> PlayerRequest::nextEpisode() const
{
    if (!episodes || !episodeNumber)
        return std::nullopt;
    const std::vector<Episode> &list = *episodes;
    for (size_t i = 0; i < list.size(); ++i) {
        // The number only finds the current place; the list order decides what follows. With
        // episodes 1, 2 and 4, the one after 2 is 4.
        if (list[i].episodeNum != *episodeNumber)
            continue;
        if (i + 1 < list.size())
            return list[i + 1];
        return std::nullopt;
    }
    return std::nullopt;
}

PlayerRequest PlayerRequest::forNextEpisode(const Episode &episode, const QString &episodeStreamUrl) const
{
    // Starting from a copy keeps the title, headers, series, season and shared episode list; what
    // belongs to the single episode has to be replaced below.
    PlayerRequest next = *this;
    next.kind = ContentKind::Series;
    next.subtitle = episodeSubtitle(seasonNumber.value_or(0), episode.episodeNum, episode.title);
    next.streamUrl = episodeStreamUrl;
    next.imageUrl = episode.imageUrl ? episode.imageUrl : imageUrl;
    next.progressKey = ContinueWatchingItem::episodeKey(series ? series->seriesId : QString(), episode.id);
    next.containerExtension = episode.containerExtension;
    // The copy may hold the resume position of the episode before, which must not carry over.
    next.startPositionSeconds = 0;
    next.episodeNumber = episode.episodeNum;
    return next;
}

QString PlayerRequest::episodeSubtitle(qint64 season, qint64 episode, const QString &episodeTitle)
{
    // The title goes in last because arg() replaces the lowest-numbered marker left: a title
    // containing "%1" would otherwise receive a later value.
    return QStringLiteral("S%1 \u00B7 E%2 \u2014 %3").arg(season).arg(episode).arg(episodeTitle);
}

namespace {

std::optional<QString> optionalText(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

std::optional<qint64> optionalNumber(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    bool ok = false;
    // A text of digits converts as well, so "12" gives 12; an absent key does not convert and
    // gives none.
    const qint64 number = value.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

ContentKind kindOf(const QVariant &value)
{
    // Names are tried before numbers, and their case has to match; what is neither a known name
    // nor a known index becomes Live.
    const QString text = value.toString();
    for (ContentKind kind : {ContentKind::Live, ContentKind::Vod, ContentKind::Series}) {
        if (text == ContentKinds::name(kind))
            return kind;
    }
    bool ok = false;
    const qint64 index = value.toLongLong(&ok);
    return ok ? ContentKinds::fromIndex(index).value_or(ContentKind::Live) : ContentKind::Live;
}

} // namespace

PlayerRequest PlayerRequest::fromMap(const QVariantMap &map)
{
    PlayerRequest request;
    request.kind = kindOf(map.value(QStringLiteral("kind")));
    request.title = map.value(QStringLiteral("title")).toString();
    request.subtitle = optionalText(map, QStringLiteral("subtitle"));
    request.streamUrl = map.value(QStringLiteral("streamUrl")).toString();
    request.headers = StreamHeaders::fromMap(map.value(QStringLiteral("headers")).toMap());
    request.imageUrl = optionalText(map, QStringLiteral("imageUrl"));
    request.progressKey = map.value(QStringLiteral("progressKey")).toString();
    request.containerExtension = optionalText(map, QStringLiteral("containerExtension"));
    request.startPositionSeconds = optionalNumber(map, QStringLiteral("startPositionSeconds")).value_or(0);
    request.seasonNumber = optionalNumber(map, QStringLiteral("seasonNumber"));
    request.episodeNumber = optionalNumber(map, QStringLiteral("episodeNumber"));
    return request;
}

namespace PlaybackId {

QString fromStreamUrl(const QString &streamUrl)
{
    const QUrl url(streamUrl, QUrl::TolerantMode);
    if (!url.isValid())
        return streamUrl;
    QString path = url.path();
    // Without this a bare "/" would not count as empty, and its id would be an empty text instead
    // of the whole address.
    if (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    if (path.isEmpty())
        return streamUrl;
    const QString segment = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = segment.lastIndexOf(QLatin1Char('.'));
    // Only the last dot splits: "42.ts" gives "42" and "a.b.ts" gives "a.b". A dot in first place
    // is no extension, so ".ts" stays whole.
    return dot > 0 ? segment.left(dot) : segment;
}

} // namespace PlaybackId
