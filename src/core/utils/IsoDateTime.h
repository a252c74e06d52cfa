#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace IsoDateTime {

// Local date-time as ISO-8601 with six fractional digits and no zone: 2026-12-14T13:02:59.123000
QString toLocalText(const QDateTime &moment);

// Reads any ISO-8601 form (date only, with or without seconds, any number of fractional digits,
// 'T' or a blank between date and time, with Z or an offset) and yields the moment in local time.
std::optional<QDateTime> parse(const QString &text);

} // namespace IsoDateTime
