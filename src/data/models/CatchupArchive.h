#pragma once

#include <QString>

// How a channel's archive is addressed: an Xtream panel's own forms, or one of the forms a
// playlist names with its "catchup" attribute.
enum class CatchupMode {
    None,      // no archive
    Default,   // "catchup-source" is the whole address
    Append,    // "catchup-source" is appended to the channel's address
    Shift,     // "?utc=...&lutc=..." on the channel's address (also the old "timeshift" attribute)
    Flussonic, // the channel's address names the archive by its last path segment
    Xtream,    // an Xtream panel's archive (the panel's channels, or a playlist's "xc")
};

// The "catchup" attribute's value; `hasArchiveDays` says whether days were given without a mode,
// which older playlists mean as the shift form. An unknown mode has no archive.
CatchupMode catchupModeFromAttribute(const QString &mode, bool hasArchiveDays);

// What one channel says about its archive.
struct CatchupArchive {
    CatchupMode mode = CatchupMode::None;
    int days = 0;              // how far back the archive reaches
    QString source;            // "catchup-source", with placeholders
    double correctionHours = 0; // "catchup-correction": added to the date and time placeholders

    bool exists() const { return mode != CatchupMode::None && days > 0; }
    bool operator==(const CatchupArchive &) const = default;
};
