#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <simdjson.h>

#include <optional>
#include <stdexcept>
#include <string_view>

// Tolerant readers for server JSON. Servers send numbers as text, text as numbers, booleans as
// "1", and leave keys out or null; every field of a reply goes through one of these readers, so
// no field can make parsing fail. A value of the wrong type is converted, never rejected.
namespace SafeParse {

// One JSON value of a parsed reply, or the absence of one (a key that is not there). Cheap to
// copy; valid while the document it came from lives.
class Value {
public:
    Value() noexcept = default; // absent
    explicit Value(simdjson::dom::element element) noexcept : m_element(element), m_present(true) {}

    bool isAbsent() const noexcept { return !m_present; }
    bool isNull() const noexcept { return m_present && m_element.type() == simdjson::dom::element_type::NULL_VALUE; }
    bool isAbsentOrNull() const noexcept { return !m_present || isNull(); }
    bool isObject() const noexcept { return m_present && m_element.type() == simdjson::dom::element_type::OBJECT; }
    bool isArray() const noexcept { return m_present && m_element.type() == simdjson::dom::element_type::ARRAY; }
    bool isString() const noexcept { return m_present && m_element.type() == simdjson::dom::element_type::STRING; }

    // Only meaningful when present.
    simdjson::dom::element element() const noexcept { return m_element; }
    // The container itself; only meaningful when isObject() / isArray().
    simdjson::dom::object object() const noexcept
    {
        simdjson::dom::object result;
        [[maybe_unused]] const simdjson::error_code error = m_element.get(result);
        return result;
    }
    simdjson::dom::array array() const noexcept
    {
        simdjson::dom::array result;
        [[maybe_unused]] const simdjson::error_code error = m_element.get(result);
        return result;
    }

    // The member `key` of an object (the last one when a key repeats); absent for any other value.
    Value operator[](std::string_view key) const noexcept;
    // The first element of a non-empty array; absent otherwise.
    Value firstElement() const noexcept;

private:
    simdjson::dom::element m_element;
    bool m_present = false;
};

// The readers, with the rules the catalogue records rely on.
QString string(const Value &value, const QString &fallback = QString());
std::optional<QString> stringOrNull(const Value &value);
qint64 intVal(const Value &value);
double doubleVal(const Value &value, double fallback = 0.0);
bool boolVal(const Value &value);
QString maybeBase64(const Value &value);

// The catalogue's epoch field: whole seconds since 1970 (as a number or text) give that instant,
// held in UTC (convert with toLocalTime() to show it); 0, negative, unparsable or absent give none.
// Throws EpochRangeError when the instant lies outside the representable range.
std::optional<QDateTime> epochSeconds(const Value &value);

// The text rules the readers are built on, usable on their own.
QString defaultText(const Value &value);                    // a present, non-null, non-text value
std::optional<qint64> parseInteger(QStringView text);       // trimmed; sign and "0x" accepted
std::optional<double> parseReal(QStringView text);          // trimmed
QString maybeBase64Text(const QString &text);
QString numberText(double value);                           // 12.0, 4.5, 1e+21

// UTF-8 from the reply, as text.
inline QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace SafeParse

// An epoch so far out that it cannot be held as a date-time; fails the list being read.
class EpochRangeError : public std::range_error {
public:
    EpochRangeError() : std::range_error("date-time value out of range") {}
};
