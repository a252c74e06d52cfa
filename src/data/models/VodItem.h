#pragma once

#include "core/network/StreamHeaders.h"

#include <QDateTime>
#include <QSharedData>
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

    // Playlist movies only: the address played unchanged, and what the stream is opened with.
    // Held out of line, as most movies (every Xtream one) have neither.
    std::optional<QString> directUrl() const { return m_playlist ? m_playlist->url : std::nullopt; }
    const StreamHeaders &headers() const { return m_playlist ? m_playlist->headers : kNoHeaders; }
    void setPlaylistStream(std::optional<QString> url, StreamHeaders headers);

    // Throws EpochRangeError when "added" is beyond the date-time range.
    static VodItem fromXtream(const SafeParse::Value &json);
    static VodItem fromM3u(const M3uEntry &entry);

    // The file extension a playlist URL names: the text after the last "." before any "?", when
    // it is 1 to 5 characters long; "mp4" otherwise.
    static QString extensionFromUrl(const QString &url);

    // Every field: a list fetched again replaces the one on screen only when something changed.
    bool operator==(const VodItem &) const = default;

private:
    struct PlaylistStream : QSharedData {
        std::optional<QString> url;
        StreamHeaders headers;
    };
    // One pointer wide, never changed once made, and compared by what it holds.
    struct Shared : QExplicitlySharedDataPointer<PlaylistStream> {
        bool operator==(const Shared &other) const
        {
            return get() == other.get()
                   || (*this && other && (*this)->url == other->url && (*this)->headers == other->headers);
        }
    };
    static const StreamHeaders kNoHeaders;
    Shared m_playlist;
};
