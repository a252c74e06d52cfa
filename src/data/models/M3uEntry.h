#pragma once

#include "core/network/StreamHeaders.h"
#include "data/models/CatchupArchive.h"
#include "data/models/ContentKind.h"

#include <QExplicitlySharedDataPointer>
#include <QSharedData>
#include <QString>

#include <optional>

// What an entry says of its archive, kept to one pointer: most entries name none, and the entries
// that name the same (all of a playlist that names it on its "#EXTM3U" line) share one.
class M3uArchive {
public:
    M3uArchive() = default;
    explicit M3uArchive(const CatchupArchive &archive)
        : d(archive == CatchupArchive() ? nullptr : new Data{{}, archive})
    {
    }
    const CatchupArchive &value() const
    {
        static const CatchupArchive none;
        return d ? d->archive : none;
    }
    const CatchupArchive *operator->() const { return &value(); }
    bool operator==(const M3uArchive &other) const { return value() == other.value(); }

private:
    struct Data : QSharedData {
        CatchupArchive archive;
    };
    QExplicitlySharedDataPointer<const Data> d;
};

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
    M3uArchive archive;             // "catchup", "catchup-source", "catchup-days", ... (else the "#EXTM3U" line's)
};
