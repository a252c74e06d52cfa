#pragma once

#include "data/models/CatchupArchive.h"

#include <QString>
#include <QTimeZone>

#include <optional>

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
