/*
 * Reads parsed JSON values as the C++ or Qt type a caller wants, converting where the JSON type
 * differs. The readers first deal with an absent value, then branch on the element's type, and
 * pass texts to the helpers in Text. Values without a direct text form go through defaultText,
 * which relies on numberText for reals. A value that cannot be converted ends as a fallback, zero,
 * false or nothing; epochSeconds alone throws, for an instant that is too far out.
 */
#include "core/json/SafeParse.h"

#include "core/json/SafeParseText.h"

#include <QByteArray>

#include <charconv>
#include <cmath>
#include <limits>

namespace SafeParse {

using simdjson::dom::element_type;

// Looks at the whole object without stopping at the first match, which is how the last duplicate
// wins; the cost grows with the number of members. Since a miss returns an absent Value, lookups
// can be chained without checking each step.
Value Value::operator[](std::string_view key) const noexcept
{
    if (!isObject())
        return {};
    Value found;
    for (const auto field : object()) {
        if (field.key == key)
            found = Value(field.value);
    }
    return found;
}

// The loop returns in its first round, so an empty array falls through to absent. A null first
// element is returned as present.
Value Value::firstElement() const noexcept
{
    if (!isArray())
        return {};
    for (const simdjson::dom::element item : array())
        return Value(item);
    return {};
}

namespace {

// Unsigned integers above the signed range are read as reals, as a JSON reader with 64-bit
// integers does.
double uintAsReal(uint64_t value) { return double(value); }

void appendDefaultText(QString &out, simdjson::dom::element element);

// Appends to one string while recursing. Texts and keys get neither quotes nor escapes, so the
// result is for display and is not JSON: {"a":[1,"x",null]} becomes {a: [1, x, null]}. The
// value_unsafe() calls skip the error check, which is valid because the switch has just
// established the type.
void appendDefaultText(QString &out, simdjson::dom::element element)
{
    switch (element.type()) {
    case element_type::STRING:
        out += fromUtf8(element.get_string().value_unsafe());
        return;
    case element_type::INT64:
        out += QString::number(element.get_int64().value_unsafe());
        return;
    case element_type::UINT64:
        out += QString::number(element.get_uint64().value_unsafe());
        return;
    case element_type::DOUBLE:
        out += numberText(element.get_double().value_unsafe());
        return;
    case element_type::BOOL:
        out += element.get_bool().value_unsafe() ? QStringLiteral("true") : QStringLiteral("false");
        return;
    case element_type::NULL_VALUE:
        out += QStringLiteral("null");
        return;
    case element_type::ARRAY: {
        out += QLatin1Char('[');
        bool first = true;
        for (const simdjson::dom::element item : Value(element).array()) {
            if (!first)
                out += QStringLiteral(", ");
            first = false;
            appendDefaultText(out, item);
        }
        out += QLatin1Char(']');
        return;
    }
    case element_type::OBJECT: {
        out += QLatin1Char('{');
        bool first = true;
        for (const auto field : Value(element).object()) {
            if (!first)
                out += QStringLiteral(", ");
            first = false;
            out += fromUtf8(field.key);
            out += QStringLiteral(": ");
            appendDefaultText(out, field.value);
        }
        out += QLatin1Char('}');
        return;
    }
    }
}

// Drops the fraction toward zero (-2.7 gives -2) and saturates, because casting a double outside
// the qint64 range is undefined. The upper literal is not representable and rounds to 2^63, so the
// comparison must be >= to keep 2^63 itself away from the cast.
qint64 clampToInt64(double value)
{
    const double truncated = std::trunc(value);
    if (truncated >= 9223372036854775807.0)
        return std::numeric_limits<qint64>::max();
    if (truncated <= -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return qint64(truncated);
}

} // namespace

QString defaultText(const Value &value)
{
    if (value.isAbsent())
        return {};
    QString out;
    appendDefaultText(out, value.element());
    return out;
}

QString numberText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // Both zeros compare equal to 0, so the sign bit has to tell them apart.
    if (value == 0)
        return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");

    // Shortest round-trip digits, then laid out the way JavaScript and Dart print numbers.
    char buffer[64];
    // The shortest scientific form of a double needs about 24 characters, so the buffer cannot run
    // out and the error code can be ignored.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    Q_UNUSED(ec);
    const std::string_view sci(buffer, size_t(end - buffer));
    const bool negative = sci.front() == '-';
    const size_t ePos = sci.find('e');
    QString digits;
    // Keeps the digits without sign and point. 1234.5 is "1.2345e+03" in scientific form, so
    // digits is "12345", k is 5, the exponent 3 and n 4.
    for (char c : sci.substr(negative ? 1 : 0, ePos - (negative ? 1 : 0)))
        if (c != '.')
            digits += QLatin1Char(c);
    int exponent = 0;
    // from_chars accepts a minus but no plus, so a plus after the "e" is stepped over.
    std::from_chars(sci.data() + ePos + (sci[ePos + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);
    const int k = int(digits.size());
    const int n = exponent + 1; // value = 0.digits × 10^n

    QString out = negative ? QStringLiteral("-") : QString();
    // Whole numbers of up to 21 digits: 1200 has the digits "12" and n = 4, so two zeros are
    // added, giving "1200.0".
    if (k <= n && n <= 21) {
        out += digits + QString(n - k, QLatin1Char('0')) + QStringLiteral(".0");
    } else if (0 < n && n <= 21) {
        out += digits.left(n) + QLatin1Char('.') + digits.mid(n);
    } else if (-6 < n && n <= 0) {
        out += QStringLiteral("0.") + QString(-n, QLatin1Char('0')) + digits;
    } else {
        out += digits.left(1);
        if (k > 1)
            out += QLatin1Char('.') + digits.mid(1);
        out += QLatin1Char('e');
        out += (n - 1 >= 0) ? QLatin1Char('+') : QLatin1Char('-');
        out += QString::number(std::abs(n - 1));
    }
    return out;
}

// The fallback stands in for absent and null alone; an empty text in the reply is returned as
// empty.
QString string(const Value &value, const QString &fallback)
{
    if (value.isAbsentOrNull())
        return fallback;
    if (value.isString())
        return fromUtf8(value.element().get_string().value_unsafe());
    return defaultText(value);
}

std::optional<QString> stringOrNull(const Value &value)
{
    if (value.isAbsentOrNull())
        return std::nullopt;
    if (value.isString()) {
        const std::string_view text = value.element().get_string().value_unsafe();
        // An empty text counts as no value here, unlike in string().
        if (text.empty())
            return std::nullopt;
        return fromUtf8(text);
    }
    return defaultText(value);
}

qint64 intVal(const Value &value)
{
    if (value.isAbsent())
        return 0;
    const simdjson::dom::element element = value.element();
    switch (element.type()) {
    case element_type::INT64:
        return element.get_int64().value_unsafe();
    // These values start at 2^63, so the clamp turns them into the largest qint64.
    case element_type::UINT64:
        return clampToInt64(uintAsReal(element.get_uint64().value_unsafe()));
    case element_type::DOUBLE:
        return clampToInt64(element.get_double().value_unsafe());
    case element_type::BOOL:
        return element.get_bool().value_unsafe() ? 1 : 0;
    case element_type::STRING:
        return Text::parseInteger(element.get_string().value_unsafe()).value_or(0);
    default:
        return 0;
    }
}

double doubleVal(const Value &value, double fallback)
{
    if (value.isAbsent())
        return fallback;
    const simdjson::dom::element element = value.element();
    switch (element.type()) {
    case element_type::DOUBLE:
        return element.get_double().value_unsafe();
    case element_type::INT64:
        return double(element.get_int64().value_unsafe());
    case element_type::UINT64:
        return uintAsReal(element.get_uint64().value_unsafe());
    case element_type::STRING:
        return Text::parseReal(element.get_string().value_unsafe()).value_or(fallback);
    // Booleans end here too and give the fallback, whereas intVal reads them as 1 or 0.
    default:
        return fallback;
    }
}

bool boolVal(const Value &value)
{
    if (value.isAbsent())
        return false;
    const simdjson::dom::element element = value.element();
    switch (element.type()) {
    case element_type::BOOL:
        return element.get_bool().value_unsafe();
    case element_type::INT64:
        return element.get_int64().value_unsafe() != 0;
    case element_type::UINT64:
        return element.get_uint64().value_unsafe() != 0;
    case element_type::STRING: {
        const std::string_view text = Text::trimmed(element.get_string().value_unsafe());
        // The longest accepted word, "true", has four letters, so longer texts are refused before
        // a copy is made.
        if (text.size() > 4)
            return false;
        std::string lower(text);
        for (char &c : lower)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        // Stricter than for numbers: the text "2" is false while the number 2 is true.
        return lower == "1" || lower == "true" || lower == "yes";
    }
    // Reals land here as well, so 1.0 reads as false.
    default:
        return false;
    }
}

QString maybeBase64(const Value &value)
{
    return maybeBase64Text(string(value));
}

// Decodes a text if it holds base64 of readable text. Whichever step fails, the caller gets the
// original text back, untrimmed and unchanged.
QString maybeBase64Text(const QString &text)
{
    if (text.isEmpty())
        return text;
    const QByteArray utf8 = text.toUtf8();
    const std::optional<QByteArray> normalized = Text::normalizeBase64(Text::trimmed(std::string_view(utf8.constData(), size_t(utf8.size()))));
    if (!normalized)
        return text;
    // Without the abort option Qt skips characters outside the alphabet and would produce bytes
    // from almost any title.
    const auto decoded = QByteArray::fromBase64Encoding(*normalized, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return text;
    const QByteArray &bytes = decoded.decoded;
    // Only a clean text counts: valid UTF-8 without control characters (tab and line breaks
    // aside). Anything else was a plain title that merely looked like base64.
    if (!simdjson::validate_utf8(bytes.constData(), size_t(bytes.size())))
        return text;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto c = uchar(bytes[i]);
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F)
            return text;
        // U+0080 to U+009F are control characters too, encoded as 0xC2 followed by 0x80 to 0x9F.
        // U+0085 (C2 85) is refused, while the no-break space U+00A0 (C2 A0) passes. The UTF-8
        // check above guarantees that 0xC2 is a lead byte.
        if (c == 0xC2 && i + 1 < bytes.size() && uchar(bytes[i + 1]) >= 0x80 && uchar(bytes[i + 1]) <= 0x9F)
            return text;
    }
    return QString::fromUtf8(bytes);
}

std::optional<qint64> parseInteger(QStringView text)
{
    const QByteArray utf8 = text.toUtf8();
    return Text::parseInteger(std::string_view(utf8.constData(), size_t(utf8.size())));
}

std::optional<double> parseReal(QStringView text)
{
    const QByteArray utf8 = text.toUtf8();
    return Text::parseReal(std::string_view(utf8.constData(), size_t(utf8.size())));
}

std::optional<QDateTime> epochSeconds(const Value &value)
{
    if (value.isAbsentOrNull())
        return std::nullopt;
    std::optional<qint64> seconds;
    const simdjson::dom::element element = value.element();
    switch (element.type()) {
    case element_type::INT64:
        seconds = element.get_int64().value_unsafe();
        break;
    case element_type::STRING:
        seconds = Text::parseInteger(element.get_string().value_unsafe());
        break;
    default:
        // Reals print with a fraction ("1.0"), unsigned values above the signed range do not
        // parse as a 64-bit integer, booleans and containers are no integers.
        seconds = std::nullopt;
        break;
    }
    if (!seconds || *seconds <= 0)
        return std::nullopt;
    // Tested before the conversion, so an instant beyond the limit raises an error instead of
    // passing for a missing date.
    if (*seconds > Text::kMaxEpochSeconds)
        throw EpochRangeError();
    return QDateTime::fromSecsSinceEpoch(*seconds, Qt::UTC);
}

} // namespace SafeParse
