#pragma once

#include <QByteArrayView>
#include <QStringView>

#include <optional>

// A guide time, "YYYYMMDDhhmmss +HHMM": seconds may be left out, the offset may follow without
// the space or be left out (then the time is UTC). Answers UTC seconds since the epoch, or
// nothing when the text is not such a time or names a day or hour that does not exist.
std::optional<qint64> parseXmltvTime(QStringView text);
// The same for the UTF-8 text of an attribute.
std::optional<qint64> parseXmltvTime(QByteArrayView text);
