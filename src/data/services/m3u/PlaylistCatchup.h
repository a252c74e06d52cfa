#pragma once

#include "data/models/CatchupArchive.h"

#include <QString>

#include <string_view>

class TextArena;

// How a playlist describes a channel's archive: the "catchup", "catchup-source", "catchup-days"
// and "catchup-correction" attributes, and the older "timeshift" / "tvg-rec" (days). The
// "#EXTM3U" line may name each of them for every entry; an entry's own value wins, attribute by
// attribute. A value that does not read (a days count that is no whole number, a correction that is
// no number of hours) counts as not given.
namespace PlaylistCatchup {

// What one line says: views into the playlist text.
struct Attributes {
    std::string_view mode;   // "catchup"
    std::string_view source; // "catchup-source"
    int days = 0;            // "catchup-days"
    int olderDays = 0;       // "timeshift" or "tvg-rec"
    double correctionHours = 0;
    bool hasMode = false;
    bool hasSource = false;
    bool hasDays = false;
    bool hasOlderDays = false;
    bool hasCorrection = false;

    bool any() const { return hasMode || hasSource || hasDays || hasOlderDays || hasCorrection; }
};

// A quick first test for read(), passed by few other names: the archive's attributes start with
// "c" or "t" and are 7, 9, 12, 14 or 18 characters long (not "tvg-name", "tvg-logo", "tvg-id").
inline bool mayName(std::string_view name)
{
    constexpr unsigned lengths = (1u << 7) | (1u << 9) | (1u << 12) | (1u << 14) | (1u << 18);
    if (name.size() >= 32 || !(lengths & (1u << name.size())))
        return false;
    const char c = char(name.front() | 0x20);
    return c == 'c' || c == 't';
}

// Takes `value` when `name` (any case) is one of the archive's attributes; false when it is not.
bool read(std::string_view name, std::string_view value, Attributes &into);

// The header line's attributes with their texts made once, for every entry to share.
struct Defaults {
    Attributes attributes;
    QString mode;
    QString source;

    static Defaults of(const Attributes &header);
};

// The archive of an entry from its own attributes and the header line's defaults.
CatchupArchive archiveOf(const Attributes &entry, const Defaults &defaults, TextArena &texts);

} // namespace PlaylistCatchup
