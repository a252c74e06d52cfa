#pragma once

#include "core/network/StreamHeaders.h"
#include "data/models/CatchupArchive.h"
#include "data/models/ContentKind.h"

#include <QString>

#include <optional>

// One media line of a playlist with what the "#EXTINF" line before it said about it.
struct M3uEntry {
    QString id;                     // "m3u_" and the 1-based position among the media lines
    QString name;                   // never empty
    std::optional<QString> logoUrl; // "tvg-logo", absent when empty
    QString groupTitle;             // "group-title", "Uncategorized" when absent or empty
    QString url;                    // the media line, trimmed, without its "|" header suffix
    std::optional<QString> tvgId;   // "tvg-id", absent when empty
    int channelNumber = 0;          // "tvg-chno" (or "channel-number"), 0 when absent or not a positive number
    ContentKind kind = ContentKind::Live;
    qint32 guideShiftSeconds = 0;   // "tvg-shift" (hours), else the "#EXTM3U" line's: moves its guide times
    StreamHeaders headers;          // what the playlist asks the stream to be opened with
    CatchupArchive archive;         // "catchup", "catchup-source", "catchup-days", ... (else the "#EXTM3U" line's)
};
