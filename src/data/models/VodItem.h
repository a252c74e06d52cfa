#pragma once

#include "core/network/StreamHeaders.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace SafeParse {
class Value;
}
struct M3uEntry;

// One movie.
struct VodItem {
    QString streamId;                 // Xtream stream id, or the playlist entry id
    QString name;
    std::optional<QString> posterUrl;
    QString categoryId;
    QString containerExtension = QStringLiteral("mp4"); // never empty
    double rating = 0;                // 0 when unknown
    std::optional<QDateTime> added;   // an instant held in UTC; toLocalTime() to show it
    std::optional<QString> directUrl; // playlist movies only
    StreamHeaders headers;            // playlist movies only: what the stream is opened with

    // Throws EpochRangeError when "added" is beyond the date-time range.
    static VodItem fromXtream(const SafeParse::Value &json);
    static VodItem fromM3u(const M3uEntry &entry);

    // The file extension a playlist URL names: the text after the last "." before any "?", when
    // it is 1 to 5 characters long; "mp4" otherwise.
    static QString extensionFromUrl(const QString &url);

    // Every field: a list fetched again replaces the one on screen only when something changed.
    bool operator==(const VodItem &) const = default;
};
