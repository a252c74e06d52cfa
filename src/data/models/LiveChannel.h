#pragma once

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
    // The number a remote tunes it by: Xtream's "num", a playlist's "tvg-chno"; 0 until the
    // list it came in gives it its 1-based position there (ChannelNumbers::fillByPosition).
    int number = 0;

    static LiveChannel fromXtream(const SafeParse::Value &json);
    static LiveChannel fromM3u(const M3uEntry &entry);
};
