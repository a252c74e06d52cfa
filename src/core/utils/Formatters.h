#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// Short English texts for durations, times, dates and counts; independent of the user's locale.
namespace Formatters {

// "0:59", "2:05", "59:59", "1:00:00", "10:00:00"; below one second "0:00".
QString duration(qint64 seconds);

// "12:05 AM", "09:30 AM", "12:00 PM", "01:07 PM", from the date-time's own hour and minute.
QString clock12(const QDateTime &dateTime);

// "5 Mar 2027"
QString calendarDate(const QDate &date);
QString calendarDate(const QDateTime &dateTime);

// "1 channel", "0 movies", "3 series" (with the plural given); a null plural adds "s".
QString pluralize(qint64 count, const QString &singular, const QString &plural = QString());

// How long ago something happened, `seconds` before now: "just now" (under a minute or in the
// future), "1 minute ago", "5 hours ago", "3 days ago".
QString ago(qint64 seconds);

} // namespace Formatters
