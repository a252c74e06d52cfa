/*
 * Converts between date-times and ISO-8601 text. Reading matches one pattern, checks date and time
 * separately, then applies the zone; text that fails a step yields nullopt instead of a guessed
 * moment.
 */
#include "core/utils/IsoDateTime.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace IsoDateTime {

QString toLocalText(const QDateTime &moment)
{
    const QDateTime local = moment.toLocalTime();
    // QDateTime holds milliseconds only, so the last three of the six digits are fixed zeros.
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QStringLiteral("000");
}

std::optional<QDateTime> parse(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*([+-]?\d{4,6})-(\d{2})-(\d{2})(?:[T ](\d{2})(?::?(\d{2})(?::?(\d{2})(?:[.,](\d+))?)?)?)?\s*(Z|[+-]\d{2}(?::?\d{2})?)?\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;

    // The pattern checks digit counts, not the calendar: 2026-02-30 matches it and is rejected by
    // isValid.
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    const int hour = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
    const int minute = m.captured(5).isEmpty() ? 0 : m.captured(5).toInt();
    const int second = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
    int millis = 0;
    // Padding and cutting to three digits turns "5" into 500 ms and "123456" into 123 ms, without
    // rounding.
    if (!m.captured(7).isEmpty())
        millis = (m.captured(7) + QStringLiteral("00")).left(3).toInt();
    // QTime has no hour 24, so 2026-12-31T24:00 is read again as 2027-01-01T00:00:00 with the same
    // zone. The new text has hour 00, so this recurses only once.
    if (hour == 24 && minute == 0 && second == 0 && millis == 0) {
        return parse(date.addDays(1).toString(Qt::ISODate) + QStringLiteral("T00:00:00") + m.captured(8));
    }
    const QTime time(hour, minute, second, millis);
    if (!time.isValid())
        return std::nullopt;

    const QString zone = m.captured(8);
    // Without a zone the fields are already local time.
    if (zone.isEmpty())
        return QDateTime(date, time, Qt::LocalTime);
    int offsetSeconds = 0;
    if (zone.compare(QStringLiteral("Z"), Qt::CaseInsensitive) != 0) {
        const QString digits = zone.mid(1).remove(QLatin1Char(':'));
        // "+05:30" becomes "0530", giving 5 * 3600 + 30 * 60 = 19800 seconds; "+05" has no minutes
        // part. The sign is applied afterwards to the whole sum.
        offsetSeconds = digits.left(2).toInt() * 3600 + (digits.size() > 2 ? digits.mid(2, 2).toInt() * 60 : 0);
        if (zone.startsWith(QLatin1Char('-')))
            offsetSeconds = -offsetSeconds;
    }
    return QDateTime(date, time, Qt::OffsetFromUTC, offsetSeconds).toLocalTime();
}

} // namespace IsoDateTime
