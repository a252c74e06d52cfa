#pragma once

#include <QString>
#include <QTimeZone>

#include <optional>

// How a playlist entry describes the archive of its channel ("catchup" and its companions).
enum class CatchupMode {
    None,      // no archive
    Default,   // "catchup-source" is the whole address
    Append,    // "catchup-source" is appended to the channel's address
    Shift,     // "?utc=...&lutc=..." on the channel's address (also the old "timeshift" attribute)
    Flussonic, // the channel's address names the archive by its last path segment
    Xtream,    // the channel's address is an Xtream live address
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
};

// The sign-in details an Xtream archive address is built from.
struct XtreamArchiveAccount {
    QString serverUrl;
    QString username;
    QString password;
    QTimeZone panelZone = QTimeZone::utc(); // the panel names archive times in its own zone
};

// Addresses of past programmes. Times are Unix seconds (UTC) of the programme as the guide shows
// it, the channel's guide offset already applied.
namespace CatchupAddress {

// Whether a programme from `start` to `end` can be played from an archive of `archiveDays` at
// `now`: it started within the archive's reach and has ended (or, from its beginning, has
// started).
bool isPlayable(int archiveDays, qint64 start, qint64 end, qint64 now, bool fromBeginning = false);

// `pattern` with its placeholders filled in; unknown placeholders stay as they are.
QString expandPlaceholders(const QString &pattern, qint64 start, qint64 end, qint64 now, double correctionHours = 0);

// "{server}/timeshift/{user}/{password}/{minutes}/{YYYY-MM-DD:HH-MM}/{stream}.{ext}", the form most
// panels answer; `hls` asks for ".m3u8" instead of ".ts".
QString xtreamTimeshiftPath(const XtreamArchiveAccount &account, const QString &streamId, qint64 start, qint64 end,
                            bool hls);
// "{server}/streaming/timeshift.php?...", the form older panels answer instead.
QString xtreamTimeshiftQuery(const XtreamArchiveAccount &account, const QString &streamId, qint64 start, qint64 end);

// An Xtream live address ("/live/u/p/id.ext" or "/u/p/id") taken apart; nothing when it is not one.
struct XtreamLiveAddress {
    XtreamArchiveAccount account;
    QString streamId;
    QString extension;
};
std::optional<XtreamLiveAddress> parseXtreamLiveAddress(const QString &url);

// The archive address of a playlist channel's programme, or nothing when the channel's address
// does not fit its mode.
std::optional<QString> playlistAddress(const CatchupArchive &archive, const QString &channelUrl, qint64 start,
                                       qint64 end, qint64 now);

} // namespace CatchupAddress
