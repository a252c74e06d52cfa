/*
 * Reads typed fields out of a stored map and writes optional values back into variants. The
 * readers look at the type a variant actually holds before converting, because QVariant's own
 * conversions would quietly turn a wrong type into a default or a guess. Failures of all readers
 * meet in wrongField, which throws.
 */
#include "data/models/RecordFields.h"

#include "core/utils/IsoDateTime.h"

#include <cmath>

namespace RecordFields {

namespace {

// Marked noreturn because the readers go on to use the value right after the check that calls
// this.
[[noreturn]] void wrongField(const char *record, const QString &key, const char *expected)
{
    throw RecordFormatException(QStringLiteral("Stored %1 record: field \"%2\" is missing or is not %3")
                                    .arg(QString::fromLatin1(record), key, QString::fromLatin1(expected)));
}

} // namespace

// Tests the stored type, not whether a conversion would work: the text "12", the double 12.0 and a
// bool are all refused.
bool isInteger(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool isNumber(const QVariant &value)
{
    const int id = value.metaType().id();
    return isInteger(value) || id == QMetaType::Double || id == QMetaType::Float;
}

// A missing key arrives here as the invalid variant that QVariantMap::value returns; a stored null
// may be a variant holding nullptr.
bool isAbsent(const QVariant &value)
{
    return !value.isValid() || value.isNull() || value.metaType().id() == QMetaType::Nullptr;
}

// A missing key gives an invalid variant, whose type is not QString, so it fails the same check as
// a wrong type. An empty text passes.
QString requiredText(const QVariantMap &map, const QString &key, const char *record)
{
    const QVariant v = map.value(key);
    if (v.metaType().id() != QMetaType::QString)
        wrongField(record, key, "a text");
    return v.toString();
}

qint64 requiredInteger(const QVariantMap &map, const QString &key, const char *record)
{
    const QVariant v = map.value(key);
    if (!isInteger(v))
        wrongField(record, key, "an integer");
    return v.toLongLong();
}

// Can fail in two ways with different messages: the field is no text at all, or the text does not
// parse as a date-time.
QDateTime requiredDateTime(const QVariantMap &map, const QString &key, const char *record)
{
    const QString text = requiredText(map, key, record);
    const auto parsed = IsoDateTime::parse(text);
    if (!parsed)
        wrongField(record, key, "an ISO-8601 date-time");
    return *parsed;
}

std::optional<QString> optionalText(const QVariantMap &map, const QString &key, const char *record)
{
    const QVariant v = map.value(key);
    if (isAbsent(v))
        return std::nullopt;
    if (v.metaType().id() != QMetaType::QString)
        wrongField(record, key, "a text");
    return v.toString();
}

std::optional<qint64> optionalInteger(const QVariantMap &map, const QString &key, const char *record)
{
    const QVariant v = map.value(key);
    if (isAbsent(v))
        return std::nullopt;
    if (!isInteger(v))
        wrongField(record, key, "an integer");
    return v.toLongLong();
}

std::optional<double> optionalNumber(const QVariantMap &map, const QString &key, const char *record)
{
    const QVariant v = map.value(key);
    if (isAbsent(v))
        return std::nullopt;
    if (!isNumber(v))
        wrongField(record, key, "a number");
    return v.toDouble();
}

// Only an absent or null field gives none. A text that is present but does not parse, the empty
// one included if the parser refuses it, is an error.
std::optional<QDateTime> optionalDateTime(const QVariantMap &map, const QString &key, const char *record)
{
    const auto text = optionalText(map, key, record);
    if (!text)
        return std::nullopt;
    const auto parsed = IsoDateTime::parse(*text);
    if (!parsed)
        wrongField(record, key, "an ISO-8601 date-time");
    return parsed;
}

// The invalid variant written for none is what isAbsent recognises, so none survives a round trip
// through optionalText.
QVariant textOrNull(const std::optional<QString> &value)
{
    return value ? QVariant(*value) : QVariant();
}

QVariant integerOrNull(const std::optional<qint64> &value)
{
    return value ? QVariant(*value) : QVariant();
}

// Dates are stored as text, the form that requiredDateTime and optionalDateTime expect.
QVariant dateTimeOrNull(const std::optional<QDateTime> &value)
{
    return value ? QVariant(IsoDateTime::toLocalText(*value)) : QVariant();
}

} // namespace RecordFields
