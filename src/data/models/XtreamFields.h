#pragma once

#include "core/json/SafeParse.h"
#include "data/models/Category.h"
#include "data/models/LiveChannel.h"
#include "data/models/SeriesItem.h"
#include "data/models/TextArena.h"
#include "data/models/VodItem.h"

#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

// Reading reply objects into records: each object in a single pass over its members, and, for a
// whole list, the texts of all records in shared storage with the texts that repeat (category
// ids, container extensions, genres) stored once.
namespace XtreamFields {

// The values of `keys` in `json` (absent when missing; the last one when a key repeats).
template <size_t N>
std::array<SafeParse::Value, N> collect(const SafeParse::Value &json, const std::array<std::string_view, N> &keys)
{
    std::array<SafeParse::Value, N> values{};
    if (!json.isObject())
        return values;
    for (const auto field : json.object()) {
        for (size_t i = 0; i < N; ++i) {
            if (field.key.size() == keys[i].size() && field.key == keys[i]) {
                values[i] = SafeParse::Value(field.value);
                break;
            }
        }
    }
    return values;
}

// Where the texts of records come from: the plain readers for a single record, shared storage
// while a list is converted. The readers' rules are the same either way.
class Texts {
public:
    Texts() = default; // plain
    explicit Texts(qsizetype expectedChars) : m_arena(std::in_place, expectedChars) {}

    // SafeParse::string / stringOrNull.
    QString string(const SafeParse::Value &value, const QString &fallback = QString())
    {
        if (m_arena && !value.isAbsent()) {
            if (value.isString())
                return m_arena->fromUtf8(value.element().get_string().value_unsafe());
            if (value.element().type() == simdjson::dom::element_type::INT64) // ids sent as numbers
                return m_arena->withNumber({}, value.element().get_int64().value_unsafe());
        }
        return SafeParse::string(value, fallback);
    }
    std::optional<QString> stringOrNull(const SafeParse::Value &value)
    {
        if (m_arena && !value.isAbsent()) {
            if (value.isString()) {
                const std::string_view text = value.element().get_string().value_unsafe();
                if (text.empty())
                    return std::nullopt;
                return m_arena->fromUtf8(text);
            }
            if (value.element().type() == simdjson::dom::element_type::INT64)
                return m_arena->withNumber({}, value.element().get_int64().value_unsafe());
        }
        return SafeParse::stringOrNull(value);
    }
    // The same readers for texts that repeat across a list: equal texts are stored once.
    QString repeated(const SafeParse::Value &value, const QString &fallback = QString())
    {
        if (m_arena && value.isString())
            return intern(value.element().get_string().value_unsafe());
        return SafeParse::string(value, fallback);
    }
    std::optional<QString> repeatedOrNull(const SafeParse::Value &value)
    {
        if (m_arena && value.isString()) {
            const std::string_view text = value.element().get_string().value_unsafe();
            if (text.empty())
                return std::nullopt;
            return intern(text);
        }
        return SafeParse::stringOrNull(value);
    }

private:
    QString intern(std::string_view utf8)
    {
        const auto it = m_repeated.find(utf8);
        if (it != m_repeated.end())
            return it->second;
        QString text = m_arena->fromUtf8(utf8);
        if (m_repeated.size() < kRepeatedLimit)
            m_repeated.emplace(std::string(utf8), text);
        return text;
    }

    // Looked up by views, without making a key for every lookup.
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>()(text); }
    };

    static constexpr size_t kRepeatedLimit = 8192;
    std::optional<TextArena> m_arena;
    // Own copies of the keys: a list may be decoded in runs whose memory is reused.
    std::unordered_map<std::string, QString, KeyHash, std::equal_to<>> m_repeated;
};

// The record readers behind fromXtream.
Category readCategory(const SafeParse::Value &json, ContentKind kind, Texts &texts);
LiveChannel readLiveChannel(const SafeParse::Value &json, Texts &texts);
VodItem readVodItem(const SafeParse::Value &json, Texts &texts);
SeriesItem readSeriesItem(const SafeParse::Value &json, Texts &texts);

} // namespace XtreamFields
