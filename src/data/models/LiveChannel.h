#pragma once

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
    CatchupArchive archive;              // Xtream: "tv_archive" and "tv_archive_duration"

    static LiveChannel fromXtream(const SafeParse::Value &json);
    static LiveChannel fromM3u(const M3uEntry &entry);
};
