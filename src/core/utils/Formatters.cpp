/*
 * Turns numbers and date-times into short English texts with integer arithmetic, so an incomplete
 * unit is dropped and never rounded up. The functions keep no state that changes; ago() builds on
 * pluralize(), and the clock-like texts share twoDigits() for zero padding.
 */
#include "core/utils/Formatters.h"

namespace Formatters {

namespace {

QString twoDigits(qint64 n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

QString duration(qint64 seconds)
{
    if (seconds < 1)
        return QStringLiteral("0:00");
    const qint64 hours = seconds / 3600;
    // For 3725 seconds: 1 hour, 125 / 60 = 2 minutes and 5 seconds, so "1:02:05".
    const qint64 minutes = (seconds % 3600) / 60;
    const qint64 secs = seconds % 60;
    if (hours == 0)
        return QString::number(minutes) + QLatin1Char(':') + twoDigits(secs);
    return QString::number(hours) + QLatin1Char(':') + twoDigits(minutes) + QLatin1Char(':') + twoDigits(secs);
}

QString clock12(const QDateTime &dateTime)
{
    const QTime time = dateTime.time();
    // Midnight and noon both leave 0 here, which a 12-hour clock shows as 12; 13 leaves 1.
    int h = time.hour() % 12;
    if (h == 0)
        h = 12;
    return twoDigits(h) + QLatin1Char(':') + twoDigits(time.minute()) +
           (time.hour() < 12 ? QStringLiteral(" AM") : QStringLiteral(" PM"));
}

QString calendarDate(const QDate &date)
{
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Must come before the table lookup: an invalid date has month 0, which would index
    // months[-1].
    if (!date.isValid())
        return QString();
    return QString::number(date.day()) + QLatin1Char(' ') + QLatin1String(months[date.month() - 1]) +
           QLatin1Char(' ') + QString::number(date.year());
}

QString calendarDate(const QDateTime &dateTime)
{
    return calendarDate(dateTime.date());
}

QString pluralize(qint64 count, const QString &singular, const QString &plural)
{
    if (count == 1)
        return QStringLiteral("1 ") + singular;
    // Tests for null, not empty: an empty plural that is not null is used as given.
    return QString::number(count) + QLatin1Char(' ') + (plural.isNull() ? singular + QLatin1Char('s') : plural);
}

QString ago(qint64 seconds)
{
    // Negative values, meaning moments in the future, also end here.
    if (seconds < 60)
        return QStringLiteral("just now");
    // Each division rounds down: 3599 seconds are "59 minutes ago", 7199 are "1 hour ago".
    if (seconds < 3600)
        return pluralize(seconds / 60, QStringLiteral("minute")) + QStringLiteral(" ago");
    if (seconds < 24 * 3600)
        return pluralize(seconds / 3600, QStringLiteral("hour")) + QStringLiteral(" ago");
    return pluralize(seconds / (24 * 3600), QStringLiteral("day")) + QStringLiteral(" ago");
}

} // namespace Formatters
