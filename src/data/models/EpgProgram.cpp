/*
 * Reads one guide listing into a programme with local times and picks the programme on air from a
 * list. fromXtream passes both times through readTime, which accepts two forms and gives none for
 * the rest. The choice of the current programme runs in separate passes, so a mark from the server
 * anywhere in the list beats the clock.
 */
#include "data/models/EpgProgram.h"

#include "core/json/SafeParse.h"
#include "core/json/SafeParseText.h"
#include "core/utils/IsoDateTime.h"

#include <algorithm>

EpgProgram EpgProgram::fromXtream(const SafeParse::Value &json, const QDateTime &now)
{
    // Taken once, so a listing with neither time gets equal start and end. Such a programme can
    // never satisfy start < now < end.
    const QDateTime parsedAt = now.isValid() ? now : QDateTime::currentDateTime();
    EpgProgram p;
    p.title = SafeParse::maybeBase64(json["title"]);
    p.start = readTime(json["start"]).value_or(parsedAt);
    p.end = readTime(json["end"]).value_or(parsedAt);
    p.nowPlaying = SafeParse::boolVal(json["now_playing"]);
    return p;
}

std::optional<QDateTime> EpgProgram::readTime(const SafeParse::Value &value)
{
    const std::optional<QString> text = SafeParse::stringOrNull(value);
    if (!text)
        return std::nullopt;

    // Current panels send Unix seconds as plain digits.
    const bool digitsOnly = std::all_of(text->cbegin(), text->cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (digitsOnly) {
        // A digit text that is too large gives none here and is not tried as a date.
        const auto seconds = SafeParse::parseInteger(*text);
        if (!seconds || *seconds > SafeParse::Text::kMaxEpochSeconds)
            return std::nullopt;
        return QDateTime::fromSecsSinceEpoch(*seconds, Qt::LocalTime);
    }

    // "2025-03-03 13:57:02" is the server's form of an ISO 8601 date-time.
    QString iso = *text;
    // Only the first blank is replaced, giving "2025-03-03T13:57:02"; a text that already has a
    // "T" is passed on unchanged.
    if (!iso.contains(QLatin1Char('T'))) {
        const qsizetype blank = iso.indexOf(QLatin1Char(' '));
        if (blank >= 0)
            iso[blank] = QLatin1Char('T');
    }
    return IsoDateTime::parse(iso);
}

namespace EpgListX {

std::optional<EpgProgram> nowPlayingOrNull(const std::vector<EpgProgram> &programs, const QDateTime &now)
{
    for (const EpgProgram &p : programs)
        if (p.nowPlaying)
            return p;
    // Both bounds are exclusive, so at the exact moment one programme ends and the next starts,
    // neither matches.
    for (const EpgProgram &p : programs)
        if (p.start < now && now < p.end)
            return p;
    if (!programs.empty())
        return programs.front();
    return std::nullopt;
}

} // namespace EpgListX
