/*
 * Turns the text of a guide time into UTC seconds, with one template serving both UTF-16 and UTF-8
 * views so that the two overloads accept the same texts. The text is trimmed, its leading digits
 * are counted and cut into fields, the fields are checked against the calendar, and what follows
 * the digits is read as an offset. The local time is then counted in days since the epoch, and the
 * offset is subtracted last.
 */
#include "data/services/xmltv/XmltvTime.h"

#include <type_traits>

namespace {

bool isLeapYear(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// `m` must be 1 to 12, as it indexes the table; parse tests the month before it calls this.
int daysInMonth(int y, int m)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeapYear(y) ? 29 : days[m - 1];
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian), counted in 400-year eras
// that start on 1 March so the leap day falls at the end of each year.
qint64 daysSinceEpoch(int y, int m, int d)
{
    // January and February count as months of the year before, since a year starts in March here.
    y -= m <= 2 ? 1 : 0;
    // Division truncates towards zero, so a negative year is shifted first: -1 gives era -1, not
    // 0.
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yearOfEra = y - era * 400;
    const qint64 dayOfYear = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // For 1970-01-01, era 4 gives 584388 and the day of the era is 135080; together 719468, so the
    // result is 0.
    return era * 146097 + dayOfEra - 719468;
}

// The character at `pos` as a code unit; only ASCII matters here.
template <typename View>
char32_t at(View text, qsizetype pos)
{
    if constexpr (std::is_same_v<View, QStringView>)
        return text[pos].unicode();
    else
        return uchar(text[pos]);
}

bool isBlank(char32_t c)
{
    return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r';
}

template <typename View>
View trimmed(View text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(at(text, begin)))
        ++begin;
    while (end > begin && isBlank(at(text, end - 1)))
        --end;
    return text.sliced(begin, end - begin);
}

// Reads `count` digits at `pos`, or -1.
template <typename View>
int digits(View text, qsizetype pos, int count)
{
    if (pos + count > text.size())
        return -1;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char32_t c = at(text, pos + i);
        if (c < U'0' || c > U'9')
            return -1;
        value = value * 10 + int(c - U'0');
    }
    return value;
}

template <typename View>
std::optional<qint64> parse(View text)
{
    text = trimmed(text);
    qsizetype digitCount = 0;
    while (digitCount < text.size() && at(text, digitCount) >= U'0' && at(text, digitCount) <= U'9')
        ++digitCount;
    if (digitCount != 12 && digitCount != 14)
        return std::nullopt;
    const int year = digits(text, 0, 4);
    const int month = digits(text, 4, 2);
    const int day = digits(text, 6, 2);
    const int hour = digits(text, 8, 2);
    const int minute = digits(text, 10, 2);
    const int second = digitCount == 14 ? digits(text, 12, 2) : 0;
    // The month is tested before daysInMonth uses it. Hour 24 and second 60 are refused.
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 ||
        minute > 59 || second > 59)
        return std::nullopt;

    qint64 offsetSeconds = 0;
    const View rest = trimmed(text.sliced(digitCount));
    if (!rest.isEmpty()) {
        const char32_t sign = at(rest, 0);
        if (sign != U'+' && sign != U'-')
            return std::nullopt;
        const int offsetHours = digits(rest, 1, 2);
        qsizetype minutesAt = 3;
        if (rest.size() > 3 && at(rest, 3) == U':')
            minutesAt = 4;
        const int offsetMinutes = digits(rest, minutesAt, 2);
        // A missing digit arrives as -1, and the size test refuses text after the minutes.
        if (offsetHours < 0 || offsetMinutes < 0 || offsetMinutes > 59 || offsetHours > 14 ||
            rest.size() != minutesAt + 2)
            return std::nullopt;
        offsetSeconds = (offsetHours * 60 + offsetMinutes) * 60 * (sign == U'-' ? -1 : 1);
    }
    // "20240101120000 +0200" is 1704110400 as local time; less 7200 it gives 1704103200.
    const qint64 local = daysSinceEpoch(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    return local - offsetSeconds;
}

} // namespace

std::optional<qint64> parseXmltvTime(QStringView text)
{
    return parse(text);
}

std::optional<qint64> parseXmltvTime(QByteArrayView text)
{
    return parse(text);
}
