#pragma once

#include "core/network/StreamHeaders.h"
#include "data/models/CatchupArchive.h"

#include <QString>

#include <optional>

namespace SafeParse {
class Value;
}
struct M3uEntry;

// One live TV channel.
struct LiveChannel {
    QString streamId;                 // Xtream stream id, or the playlist entry id
    QString name;
    std::optional<QString> logoUrl;
    QString categoryId;               // playlists: the group title
    std::optional<QString> directUrl; // playlist channels only; played unchanged when present
    std::optional<QString> epgChannelId; // the guide's channel id: "epg_channel_id", or the playlist's "tvg-id"
    StreamHeaders headers;            // playlist channels only: what the stream is opened with
    qint32 guideShiftSeconds = 0;     // playlist channels only: how far its guide times are moved
    // The number a remote tunes it by: Xtream's "num", a playlist's "tvg-chno"; 0 until the
    // list it came in gives it its 1-based position there (ChannelNumbers::fillByPosition).
    int number = 0;
    CatchupArchive archive;           // Xtream: "tv_archive" and "tv_archive_duration"; playlists: "catchup" and the rest

    static LiveChannel fromXtream(const SafeParse::Value &json);
    static LiveChannel fromM3u(const M3uEntry &entry);

    // Every field: a list fetched again replaces the one on screen only when something changed.
    bool operator==(const LiveChannel &) const = default;
};
