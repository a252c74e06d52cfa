/*
 * Collects the archive attributes of a playlist line one at a time and merges an entry's values
 * with those of the header line into a CatchupArchive. read() fills an Attributes whose text
 * members are views, Defaults::of() turns the header's views into strings once, and archiveOf()
 * chooses between entry and header for each value. The has... flags decide whether a value counts,
 * since a number may be left over from an earlier attribute.
 */
#include "data/services/m3u/PlaylistCatchup.h"

#include "core/json/SafeParseText.h"
#include "data/models/TextArena.h"

#include <cmath>
#include <optional>

namespace PlaylistCatchup {

namespace {

using SafeParse::Text::equalsIgnoringCase;
using SafeParse::Text::trimmed;

// Days of archive: a whole number, 0 included (an entry can say it has none); no provider keeps
// ten years, so a larger figure is a typo rather than a promise.
bool readDays(std::string_view text, int &days)
{
    const std::optional<qint64> parsed = SafeParse::Text::parseInteger(text);
    if (!parsed || *parsed < 0 || *parsed > 3650)
        return false;
    days = int(*parsed);
    return true;
}

// Hours, signed, possibly fractional; more than a day is no correction but a mistake.
bool readHours(std::string_view text, double &hours)
{
    const std::optional<double> parsed = SafeParse::Text::parseReal(text);
    // The finite test is needed for NaN, which would slip through the range test because every
    // comparison with it is false. Exactly 24 or -24 still passes.
    if (!parsed || !std::isfinite(*parsed) || std::abs(*parsed) > 24)
        return false;
    hours = *parsed;
    return true;
}

} // namespace

// The result tells only whether the name was recognised: an unreadable value still returns true,
// with its flag cleared. A repeated attribute replaces the earlier one even then, so "timeshift=5"
// followed by "tvg-rec=x" leaves no older days. A name added here must also fit the first letters
// and lengths in mayName().
bool read(std::string_view name, std::string_view value, Attributes &into)
{
    if (equalsIgnoringCase(name, "catchup")) {
        into.mode = trimmed(value);
        into.hasMode = !into.mode.empty();
    } else if (equalsIgnoringCase(name, "catchup-source")) {
        into.source = trimmed(value);
        into.hasSource = !into.source.empty();
    } else if (equalsIgnoringCase(name, "catchup-days")) {
        into.hasDays = readDays(value, into.days);
    } else if (equalsIgnoringCase(name, "timeshift") || equalsIgnoringCase(name, "tvg-rec")) {
        into.hasOlderDays = readDays(value, into.olderDays);
    } else if (equalsIgnoringCase(name, "catchup-correction")) {
        into.hasCorrection = readHours(value, into.correctionHours);
    } else {
        return false;
    }
    return true;
}

Defaults Defaults::of(const Attributes &header)
{
    Defaults defaults;
    defaults.attributes = header;
    if (header.hasMode)
        defaults.mode = QString::fromUtf8(header.mode.data(), qsizetype(header.mode.size()));
    if (header.hasSource)
        defaults.source = QString::fromUtf8(header.source.data(), qsizetype(header.source.size()));
    return defaults;
}

CatchupArchive archiveOf(const Attributes &entry, const Defaults &defaults, TextArena &texts)
{
    const Attributes &header = defaults.attributes;
    if (!entry.any() && !header.any())
        return {};
    // "catchup-days" is the newer name: it wins over the older ones on the same line.
    const auto daysOf = [](const Attributes &line) -> std::optional<int> {
        if (line.hasDays)
            return line.days;
        if (line.hasOlderDays)
            return line.olderDays;
        return std::nullopt;
    };
    // A days count of 0 is still a given value: an entry with "timeshift=0" under a header with
    // "catchup-days=7" gets 0, not 7.
    const std::optional<int> days = daysOf(entry) ? daysOf(entry) : daysOf(header);

    CatchupArchive archive;
    archive.days = days.value_or(0);
    const QString mode = entry.hasMode ? QString::fromUtf8(entry.mode.data(), qsizetype(entry.mode.size()))
                                       : defaults.mode;
    archive.mode = catchupModeFromAttribute(mode, archive.days > 0);
    if (archive.mode == CatchupMode::None)
        return {};
    if (entry.hasSource)
        archive.source = texts.fromUtf8(entry.source);
    else if (header.hasSource)
        archive.source = defaults.source;
    if (entry.hasCorrection)
        archive.correctionHours = entry.correctionHours;
    else if (header.hasCorrection)
        archive.correctionHours = header.correctionHours;
    return archive;
}

} // namespace PlaylistCatchup
