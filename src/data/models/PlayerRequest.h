#pragma once

#include "core/network/StreamHeaders.h"
#include "data/models/CatchupProgramme.h"
#include "data/models/ContentKind.h"
#include "data/models/LiveChannel.h"
#include "data/models/SeriesDetails.h"
#include "data/models/SeriesItem.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <vector>

// What the player is to play, with everything it needs without reading the catalogue again.
// Created once and never changed: the player replaces its request whole on a channel switch or
// the next episode. The neighbour lists are shared, so copying a request (through the router's
// QVariant, into the player) never copies a 10,000-channel list.
struct PlayerRequest {
    Q_GADGET
    // Read by the router to check that a player route carries something playable.
    Q_PROPERTY(QString streamUrl MEMBER streamUrl)
    // Read by screens and their tests to see where a request starts.
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString progressKey MEMBER progressKey)
    Q_PROPERTY(qint64 startPositionSeconds MEMBER startPositionSeconds)
    // A programme from the channel's archive; start and end as UTC Unix seconds, 0 for live.
    Q_PROPERTY(bool isCatchup READ isCatchup)
    Q_PROPERTY(qint64 catchupStart READ catchupStart)
    Q_PROPERTY(qint64 catchupEnd READ catchupEnd)

public:
    using Channels = std::shared_ptr<const std::vector<LiveChannel>>;
    using Episodes = std::shared_ptr<const std::vector<Episode>>;

    ContentKind kind = ContentKind::Live;
    QString title;
    std::optional<QString> subtitle;
    QString streamUrl;
    StreamHeaders headers; // a playlist's headers for this stream
    std::optional<QString> imageUrl;
    QString progressKey; // empty for live channels, which have no progress
    std::optional<QString> containerExtension;
    qint64 startPositionSeconds = 0; // 0: from the beginning
    std::optional<LiveChannel> channel;
    Channels channels;                // null: none
    std::optional<SeriesItem> series;
    std::optional<qint64> seasonNumber;
    std::optional<qint64> episodeNumber;
    Episodes episodes;                // null: none
    std::optional<CatchupProgramme> catchup; // live channels only: a programme from the archive

    bool isCatchup() const { return catchup.has_value(); }
    qint64 catchupStart() const { return catchup ? catchup->start : 0; }
    qint64 catchupEnd() const { return catchup ? catchup->end : 0; }

    // The episode after this one in the season's list order (not the one numbered one higher);
    // none for the last one, an episode number not in the list, or no list at all.
    std::optional<Episode> nextEpisode() const;

    // The request for the given episode of the same season, started from the beginning.
    PlayerRequest forNextEpisode(const Episode &episode, const QString &episodeStreamUrl) const;

    // The plain fields from a map of the field names (kind as its index or its name); the
    // record fields (channel, channels, series, episodes) stay none.
    static PlayerRequest fromMap(const QVariantMap &map);

    static QString liveSubtitle() { return QStringLiteral("Live TV"); }
    // "S2 · E5 — Pilot"
    static QString episodeSubtitle(qint64 season, qint64 episode, const QString &episodeTitle);
};

Q_DECLARE_METATYPE(PlayerRequest)

namespace PlaybackId {

// The id the home screen builds a stream URL from again: the last path segment of the URL
// without its extension; the whole URL when it has no path segments or cannot be parsed.
QString fromStreamUrl(const QString &streamUrl);

} // namespace PlaybackId
