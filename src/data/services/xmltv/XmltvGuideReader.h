#pragma once

#include "data/models/ProgrammeGuide.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QIODevice;

// A catalogue channel as the guide reader matches it.
struct GuideChannel {
    QString streamId;
    QString name;
    std::optional<QString> epgChannelId;
    qint32 shiftSeconds = 0; // added to every programme time of this channel (a playlist's "tvg-shift")
};

enum class GuideMatching {
    IdThenName, // playlists: "tvg-id" exactly, else the normalised display name
    IdOnly,     // Xtream Codes panels: "epg_channel_id" exactly
};

struct XmltvReadResult {
    ProgrammeGuide guide;
    qint64 bytesRead = 0;       // uncompressed XML bytes
    bool complete = true;       // false when the document broke off or was malformed
    QString problem;            // what stopped the reading, for the log; never contains the URL
};

// Streams an XMLTV document, plain or gzip-compressed (told apart by its first bytes), from
// `source` and keeps the programmes of the given channels that overlap [windowStartUtc,
// windowEndUtc). Never holds the whole document in memory. Safe to run on a worker thread.
XmltvReadResult readXmltvGuide(QIODevice &source, const std::vector<GuideChannel> &channels,
                               GuideMatching matching, qint64 windowStartUtc, qint64 windowEndUtc);

// One programme exactly as the file gives it, for inspecting a guide file.
struct XmltvProgramme {
    QString channelId;
    qint64 startUtc = 0;
    std::optional<qint64> stopUtc;
    QString title;
};

// Every programme of the document in file order, with no window and no channel filter.
// Returns false (with `problem` set) when the document broke off or was malformed.
bool readXmltvProgrammes(QIODevice &source, const std::function<void(const XmltvProgramme &)> &each,
                         QString *problem = nullptr);
