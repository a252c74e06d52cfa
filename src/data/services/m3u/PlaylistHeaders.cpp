/*
 * Gathers the HTTP headers that playlist lines name for a stream and turns them into shared
 * StreamHeaders values. The readers for option lines, JSON lines and address suffixes all write
 * into a Pending, which validates each value and keeps either a view or a decoded string per
 * field. Sets::take() then looks the combination up by a text key and builds a new value only the
 * first time it occurs. Views are not copied until that point, so the playlist text has to stay
 * alive and unchanged until take() has run.
 */
#include "data/services/m3u/PlaylistHeaders.h"

#include "core/json/JsonVariant.h"
#include "core/json/SafeParseText.h"
#include "data/models/TextArena.h"

#include <QByteArray>
#include <QVariantMap>

#include <cstring>

namespace PlaylistHeaders {

namespace {

using SafeParse::Text::equalsIgnoringCase;
using SafeParse::Text::trimmed;

// A header name of the four carried ("User-Agent", ...), any case.
std::optional<StreamHeaders::Field> headerField(std::string_view name)
{
    if (equalsIgnoringCase(name, "user-agent"))
        return StreamHeaders::UserAgent;
    if (equalsIgnoringCase(name, "referer"))
        return StreamHeaders::Referer;
    if (equalsIgnoringCase(name, "origin"))
        return StreamHeaders::Origin;
    if (equalsIgnoringCase(name, "cookie"))
        return StreamHeaders::Cookie;
    return std::nullopt;
}

// What StreamHeaders::isAcceptableValue says of the text these bytes decode to: C0 and DEL are
// single bytes in UTF-8, C1 controls are 0xC2 0x80..0x9F.
bool acceptableUtf8(std::string_view utf8)
{
    if (utf8.empty())
        return false;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x20 || c == 0x7f)
            return false;
        // The bytes C2 85 are a control character and are refused, while C2 A0, a no-break space,
        // passes.
        if (c == 0xc2 && i + 1 < utf8.size()) {
            const auto next = static_cast<unsigned char>(utf8[i + 1]);
            if (next >= 0x80 && next <= 0x9f)
                return false;
        }
    }
    return true;
}

} // namespace

// The field number serves both as array index and as bit position. Clearing the owned bit matters
// when a decoded string was set earlier: take() would otherwise go on using that string instead of
// this view.
void Pending::set(StreamHeaders::Field field, std::string_view utf8)
{
    if (!acceptableUtf8(utf8))
        return;
    const auto bit = std::uint8_t(1u << field);
    m_views[size_t(field)] = utf8;
    m_set |= bit;
    m_owned &= std::uint8_t(~bit);
}

// The view of an earlier value may stay behind in m_views; the owned bit makes take() ignore it.
void Pending::set(StreamHeaders::Field field, QString decoded)
{
    if (!StreamHeaders::isAcceptableValue(decoded))
        return;
    const auto bit = std::uint8_t(1u << field);
    m_decoded[size_t(field)] = std::move(decoded);
    m_set |= bit;
    m_owned |= bit;
}

StreamHeaders Sets::take(const Pending &pending)
{
    if (pending.isEmpty())
        return {};
    // The key: each field's UTF-8 after a separator no value can hold.
    m_key.clear();
    // Every field adds its separator, set or not, so the same text in different fields gives
    // different keys. With fields 0 and 2 set to "a" and "b", the key begins "\na\n\nb".
    for (size_t i = 0; i < size_t(StreamHeaders::kFieldCount); ++i) {
        m_key.push_back('\n');
        if (!(pending.m_set & (1u << i)))
            continue;
        // Both forms add plain UTF-8, so a value written percent-encoded on one line and literally
        // on another leads to the same entry.
        if (pending.m_owned & (1u << i))
            m_key += pending.m_decoded[i].toStdString();
        else
            m_key.append(pending.m_views[i]);
    }
    if (const auto known = m_known.find(m_key); known != m_known.end())
        return known->second;
    std::array<QString, StreamHeaders::kFieldCount> values;
    for (size_t i = 0; i < size_t(StreamHeaders::kFieldCount); ++i) {
        if (!(pending.m_set & (1u << i)))
            continue;
        // Only a combination not met before gets this far, so repeated headers cost no further
        // strings from the arena.
        values[i] = (pending.m_owned & (1u << i)) ? pending.m_decoded[i] : m_texts.fromUtf8(pending.m_views[i]);
    }
    StreamHeaders headers = StreamHeaders::fromValues(values);
    m_known.emplace(m_key, headers);
    return headers;
}

// Callers may filter with mayNameHeader() first, so a name added here must start with a letter
// that test lets through.
std::optional<StreamHeaders::Field> attributeField(std::string_view name)
{
    if (equalsIgnoringCase(name, "user-agent") || equalsIgnoringCase(name, "http-user-agent"))
        return StreamHeaders::UserAgent;
    if (equalsIgnoringCase(name, "referer") || equalsIgnoringCase(name, "referrer")
        || equalsIgnoringCase(name, "http-referrer") || equalsIgnoringCase(name, "http-referer"))
        return StreamHeaders::Referer;
    return std::nullopt;
}

// The prefix is cut off by length without being compared. A line shorter than the prefix would
// make substr() throw std::out_of_range.
void readVlcOption(std::string_view line, Pending &headers)
{
    const std::string_view option = line.substr(std::strlen("#EXTVLCOPT:"));
    // Only the first "=" separates, so "http-user-agent=A=B" gives the value "A=B".
    const size_t equals = option.find('=');
    if (equals == std::string_view::npos)
        return;
    const std::string_view name = trimmed(option.substr(0, equals));
    // The length test below keeps a single quote character from being taken as both the opening
    // and the closing one. A value of just two quotes becomes empty, which set() ignores.
    std::string_view value = trimmed(option.substr(equals + 1));
    // Some playlists quote the value: VLC takes it without the quotes.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    if (equalsIgnoringCase(name, "http-user-agent"))
        headers.set(StreamHeaders::UserAgent, value);
    else if (equalsIgnoringCase(name, "http-referrer") || equalsIgnoringCase(name, "http-referer"))
        headers.set(StreamHeaders::Referer, value);
    else if (equalsIgnoringCase(name, "http-origin"))
        headers.set(StreamHeaders::Origin, value);
}

void readHttpJson(std::string_view line, Pending &headers)
{
    const std::string_view json = trimmed(line.substr(std::strlen("#EXTHTTP:")));
    QVariant parsed;
    try {
        parsed = JsonVariant::parse(QByteArray(json.data(), qsizetype(json.size())));
    } catch (const std::exception &) {
        return; // not JSON: the line is ignored like any unknown directive
    }
    if (parsed.typeId() != QMetaType::QVariantMap)
        return;
    const QVariantMap members = parsed.toMap();
    // QVariantMap iterates in key order, not in the order of the JSON text. Should two keys name
    // the same field, the last acceptable one in key order wins. Numbers, lists and other
    // non-string members are passed over.
    for (auto it = members.cbegin(); it != members.cend(); ++it) {
        const std::optional<StreamHeaders::Field> field = StreamHeaders::fieldNamed(it.key());
        if (field && it.value().typeId() == QMetaType::QString)
            headers.set(*field, it.value().toString());
    }
}

std::string_view splitUrlSuffix(std::string_view line, Pending &headers)
{
    const auto *pipe = static_cast<const char *>(std::memchr(line.data(), '|', line.size()));
    if (!pipe)
        return line;
    std::string_view pairs = line.substr(size_t(pipe - line.data()) + 1);
    while (!pairs.empty()) {
        const size_t amp = pairs.find('&');
        const std::string_view pair = pairs.substr(0, amp);
        // The rest is advanced before the pair is examined, so each "continue" below moves on to
        // the next pair. An empty pair, as in "a=1&&b=2", has no "=" and is skipped.
        pairs = amp == std::string_view::npos ? std::string_view() : pairs.substr(amp + 1);
        const size_t equals = pair.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::optional<StreamHeaders::Field> field = headerField(trimmed(pair.substr(0, equals)));
        if (!field)
            continue;
        const std::string_view value = pair.substr(equals + 1);
        // Without a percent sign the value can stay a view into the line. Otherwise it is decoded
        // into a string that Pending owns. A "+" stays a plus sign in both cases, and spaces
        // around the value are not trimmed as they are around the name.
        if (value.find('%') == std::string_view::npos) {
            headers.set(*field, value);
            continue;
        }
        // Decoded first, checked after: an encoded line break is refused like a raw one.
        headers.set(*field, QString::fromUtf8(QByteArray::fromPercentEncoding(
                                QByteArray::fromRawData(value.data(), qsizetype(value.size())))));
    }
    return trimmed(line.substr(0, size_t(pipe - line.data())));
}

} // namespace PlaylistHeaders
