/*
 * Reads numbers and base64 held as UTF-8 text: the whole text must fit the form, or the answer is
 * an empty optional rather than a partial value. The two number readers trim the text and take off
 * the sign themselves, because std::from_chars accepts no leading plus, then check that it
 * consumed everything. The base64 function works byte by byte, undoing URL-style variants, and
 * hands back padded standard text without decoding it. The functions share no state, so the order
 * of calls does not matter.
 */
#include "core/json/SafeParseText.h"

#include <charconv>
#include <limits>

namespace SafeParse::Text {

std::optional<qint64> parseInteger(std::string_view text) noexcept
{
    text = trimmed(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    // The length test leaves a bare "0x" to the decimal reader, which stops at the x and so fails;
    // "0x1F" loses its prefix and gives 31.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty())
        return std::nullopt;
    uint64_t magnitude = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (ec != std::errc() || ptr != text.data() + text.size())
        return std::nullopt;
    constexpr uint64_t maxPositive = uint64_t(std::numeric_limits<qint64>::max());
    // The negative side reaches one further: -9223372036854775808 has the magnitude maxPositive +
    // 1, which qint64 cannot hold before negation, so the minimum is returned directly.
    if (negative) {
        if (magnitude > maxPositive + 1)
            return std::nullopt;
        return magnitude == maxPositive + 1 ? std::numeric_limits<qint64>::min() : -qint64(magnitude);
    }
    if (magnitude > maxPositive)
        return std::nullopt;
    return qint64(magnitude);
}

std::optional<double> parseReal(std::string_view text) noexcept
{
    text = trimmed(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text == "NaN")
        return std::numeric_limits<double>::quiet_NaN();
    if (text == "Infinity")
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();

    // Check the plain decimal form first: from_chars alone would also take "inf", "nan" and hex.
    size_t i = 0;
    size_t intDigits = 0;
    size_t fracDigits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        ++i;
        ++intDigits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            ++i;
            ++fracDigits;
        }
    }
    // A point needs a digit on at least one side, so "." and a lone sign are refused here.
    if (intDigits + fracDigits == 0)
        return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        size_t expDigits = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            ++i;
            ++expDigits;
        }
        if (!expDigits)
            return std::nullopt;
    }
    if (i != text.size())
        return std::nullopt;
    double value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // Overflow reads as infinity, underflow as zero, like any IEEE reader.
        bool hugeExponent = false;
        const size_t e = text.find_first_of("eE");
        if (e != std::string_view::npos)
            hugeExponent = text.substr(e + 1).find('-') == std::string_view::npos;
        else
            hugeExponent = true;
        value = hugeExponent ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (ec != std::errc() || ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    // The sign goes on last, so "-0" comes out as negative zero.
    return negative ? -value : value;
}

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isBase64Char(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

} // namespace

std::optional<QByteArray> normalizeBase64(std::string_view text)
{
    QByteArray out;
    out.reserve(qsizetype(text.size() + 3));
    qsizetype dataChars = 0;
    qsizetype padding = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            if (i + 2 >= text.size())
                return std::nullopt;
            const int hi = hexValue(text[i + 1]);
            const int lo = hexValue(text[i + 2]);
            if (hi < 0 || lo < 0)
                return std::nullopt;
            // For "%2B", 2 * 16 + 11 is 43, the plus sign. The unescaped character then passes the
            // same checks as a plain one, so "%3D" counts as padding.
            c = char(hi * 16 + lo);
            i += 2;
        }
        if (c == '-')
            c = '+';
        else if (c == '_')
            c = '/';
        if (c == '=') {
            ++padding;
            continue;
        }
        // Padding may only end the text: data after an equals sign is refused.
        if (!isBase64Char(c) || padding > 0)
            return std::nullopt;
        out += c;
        ++dataChars;
    }
    // Four characters carry three bytes. A remainder of 1 holds just 6 bits, less than a byte, so
    // no padding can complete it. "YQ" leaves 2 and becomes "YQ==", while "YQ=" is refused for its
    // incomplete padding.
    const qsizetype rest = dataChars % 4;
    if (rest == 1)
        return std::nullopt;
    const qsizetype needed = rest == 0 ? 0 : 4 - rest;
    if (padding != 0 && padding != needed)
        return std::nullopt;
    out.append(needed, '=');
    return out;
}

} // namespace SafeParse::Text
