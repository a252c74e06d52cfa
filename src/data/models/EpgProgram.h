#pragma once

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace SafeParse {
class Value;
}

// One programme of a channel's short guide.
struct EpgProgram {
    QString title;     // decoded from base64 where the server sent it so
    QDateTime start;   // local time
    QDateTime end;     // local time
    bool nowPlaying = false;

    // One element of a "get_short_epg" reply's "epg_listings". Missing or unparsable times
    // become `now` (the current local time when not given).
    static EpgProgram fromXtream(const SafeParse::Value &json, const QDateTime &now = QDateTime());

    // The guide's time form: Unix seconds as digits, or an ISO 8601 date-time where a blank may
    // stand for the "T"; none when it is neither.
    static std::optional<QDateTime> readTime(const SafeParse::Value &value);
};

namespace EpgListX {

// The programme on air: the first marked now playing, else the first with start < now < end,
// else the first of the list; none for an empty list.
std::optional<EpgProgram> nowPlayingOrNull(const std::vector<EpgProgram> &programs,
                                           const QDateTime &now = QDateTime::currentDateTime());

} // namespace EpgListX
