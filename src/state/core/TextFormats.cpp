/*
 * Passes values on to the shared formatters, turning date-times into local time first.
 */
#include "state/core/TextFormats.h"

#include "core/utils/Formatters.h"

QString TextFormats::clock12(const QDateTime &dateTime)
{
    return Formatters::clock12(dateTime.toLocalTime());
}

QString TextFormats::calendarDate(const QDateTime &dateTime)
{
    return Formatters::calendarDate(dateTime.toLocalTime());
}

QString TextFormats::pluralize(qint64 count, const QString &singular, const QString &plural)
{
    // An empty but non-null plural becomes a null QString, so both kinds of empty reach the
    // formatter alike.
    return Formatters::pluralize(count, singular, plural.isEmpty() ? QString() : plural);
}

QString TextFormats::duration(qint64 seconds)
{
    return Formatters::duration(seconds);
}
