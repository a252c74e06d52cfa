#pragma once

#include "core/network/StreamHeaders.h"

#include <QString>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

class TextArena;

// How a playlist names the HTTP headers of the stream that follows: "#EXTVLCOPT" options,
// "#EXTHTTP" JSON objects, "#EXTINF" attributes and the "|Name=Value&..." suffix of a media line.
// Anything else (other options, other headers, broken forms, values with control characters) is
// ignored; a refused value leaves the one named before it.
namespace PlaylistHeaders {

// The headers named so far for the next media line: views into the playlist text where the value
// is written as it is, copies only where it had to be decoded. A later value replaces an earlier.
class Pending {
public:
    bool isEmpty() const { return m_set == 0; }
    // Forgets every value (without freeing: cheap enough for every entry).
    void clear() { m_set = m_owned = 0; }
    // Valid UTF-8 without control characters, else ignored.
    void set(StreamHeaders::Field field, std::string_view utf8);
    void set(StreamHeaders::Field field, QString decoded);

private:
    friend class Sets;
    std::array<std::string_view, StreamHeaders::kFieldCount> m_views;
    std::array<QString, StreamHeaders::kFieldCount> m_decoded; // used where the bit of m_owned is set
    std::uint8_t m_set = 0;
    std::uint8_t m_owned = 0;
};

// The header sets of one parse: channels naming the same headers share one value.
class Sets {
public:
    explicit Sets(TextArena &texts) : m_texts(texts) {}
    StreamHeaders take(const Pending &pending);

private:
    TextArena &m_texts;
    std::string m_key;
    std::unordered_map<std::string, StreamHeaders> m_known;
};

// A quick first test for attributeField: the header attributes start with "h", "r" or "u".
inline bool mayNameHeader(std::string_view name)
{
    const char c = name.empty() ? 0 : char(name.front() | 0x20);
    return c == 'h' || c == 'r' || c == 'u';
}

// The field an "#EXTINF" attribute name (any case) sets, or none.
std::optional<StreamHeaders::Field> attributeField(std::string_view name);

// `line` is a whole trimmed "#EXTVLCOPT:" line.
void readVlcOption(std::string_view line, Pending &headers);
// `line` is a whole trimmed "#EXTHTTP:" line.
void readHttpJson(std::string_view line, Pending &headers);
// Splits a media line at its first "|": returns the address before it (trimmed) and reads the
// "&"-separated, percent-encoded pairs after it. A line without "|" comes back whole.
std::string_view splitUrlSuffix(std::string_view line, Pending &headers);

} // namespace PlaylistHeaders
