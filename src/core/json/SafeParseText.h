#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <string_view>

// Text rules over UTF-8 bytes shared by the tolerant readers and the playlist scanner.
namespace SafeParse::Text {

// Seconds since 1970 beyond which an instant is out of the date-time range (±100,000,000 days).
constexpr qint64 kMaxEpochSeconds = 8'640'000'000'000LL;

// Length in bytes of the Unicode white space (or byte-order mark) starting at `p`, 0 if none.
inline size_t spaceAt(const char *p, const char *end) noexcept
{
    const auto c0 = uint8_t(p[0]);
    if (c0 < 0x80)
        return (c0 == ' ' || (c0 >= 0x09 && c0 <= 0x0D)) ? 1 : 0;
    if (c0 == 0xC2 && end - p >= 2) {
        const auto c1 = uint8_t(p[1]);
        return (c1 == 0x85 || c1 == 0xA0) ? 2 : 0;
    }
    if (end - p < 3)
        return 0;
    const auto c1 = uint8_t(p[1]);
    const auto c2 = uint8_t(p[2]);
    if (c0 == 0xE1)
        return (c1 == 0x9A && c2 == 0x80) ? 3 : 0; // U+1680
    if (c0 == 0xE2) {
        if (c1 == 0x80)
            return (c2 <= 0x8A || c2 == 0xA8 || c2 == 0xA9 || c2 == 0xAF) ? 3 : 0; // U+2000-200A, 2028, 2029, 202F
        if (c1 == 0x81)
            return c2 == 0x9F ? 3 : 0; // U+205F
        return 0;
    }
    if (c0 == 0xE3)
        return (c1 == 0x80 && c2 == 0x80) ? 3 : 0; // U+3000
    if (c0 == 0xEF)
        return (c1 == 0xBB && c2 == 0xBF) ? 3 : 0; // U+FEFF
    return 0;
}

// Length of the white space ending just before `end`, 0 if none.
inline size_t spaceBefore(const char *begin, const char *end) noexcept
{
    const auto last = uint8_t(end[-1]);
    if (last < 0x80)
        return (last == ' ' || (last >= 0x09 && last <= 0x0D)) ? 1 : 0;
    if (end - begin >= 2 && uint8_t(end[-2]) == 0xC2)
        return spaceAt(end - 2, end);
    if (end - begin >= 3)
        return spaceAt(end - 3, end) == 3 ? 3 : 0;
    return 0;
}

// Leading and trailing Unicode white space removed (byte-order mark included).
inline std::string_view trimmed(std::string_view text) noexcept
{
    const char *begin = text.data();
    const char *end = begin + text.size();
    while (begin < end) {
        const size_t n = spaceAt(begin, end);
        if (!n)
            break;
        begin += n;
    }
    while (end > begin) {
        const size_t n = spaceBefore(begin, end);
        if (!n)
            break;
        end -= n;
    }
    return std::string_view(begin, size_t(end - begin));
}

// Whether `text` is `lower` (lower-case ASCII) in any case: attribute and header names.
inline bool equalsIgnoringCase(std::string_view text, std::string_view lower) noexcept
{
    if (text.size() != lower.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = (text[i] >= 'A' && text[i] <= 'Z') ? char(text[i] - 'A' + 'a') : text[i];
        if (c != lower[i])
            return false;
    }
    return true;
}

// A whole integer: trimmed, an optional sign, then decimal digits or "0x" and hex digits.
std::optional<qint64> parseInteger(std::string_view text) noexcept;
// A whole real number: trimmed, an optional sign, digits with an optional fraction and exponent
// (".5" and "5." included), or NaN / Infinity.
std::optional<double> parseReal(std::string_view text) noexcept;
// RFC 4648 normalisation: percent-escapes undone, "-" and "_" read as "+" and "/", missing
// padding added; none when the text is not base64 then.
std::optional<QByteArray> normalizeBase64(std::string_view text);

} // namespace SafeParse::Text
