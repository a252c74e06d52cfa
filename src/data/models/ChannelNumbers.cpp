/*
 * Reads channel numbers, fills in the missing ones and looks a number up, with 0 as the shared
 * mark for "no number". The readers return 0 for what they reject, and the fill functions change
 * only channels at 0, so given numbers stay. fillByPosition has to run on the whole list before
 * fillFrom uses it as its source, or zeros are copied.
 */
#include "data/models/ChannelNumbers.h"

#include "core/json/SafeParse.h"

#include <QHash>

namespace ChannelNumbers {

namespace {

int inRange(qint64 n)
{
    return n >= 1 && n <= kMaxNumber ? int(n) : 0;
}

} // namespace

int fromValue(const SafeParse::Value &value)
{
    if (value.isAbsentOrNull())
        return 0;
    if (value.isString())
        return fromText(value.element().get_string().value_unsafe());
    // A fraction is not a channel number (and true is not 1).
    const simdjson::dom::element_type type = value.element().type();
    if (type != simdjson::dom::element_type::INT64 && type != simdjson::dom::element_type::UINT64)
        return 0;
    return inRange(SafeParse::intVal(value));
}

int fromText(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    // Nine digits at most keep the sum below far from overflow; leading zeros count towards the
    // nine, and "007" gives 7.
    if (text.empty() || text.size() > 9)
        return 0;
    qint64 n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return 0;
        n = n * 10 + (c - '0');
    }
    return inRange(n);
}

void fillByPosition(std::vector<LiveChannel> &whole)
{
    for (size_t i = 0; i < whole.size(); ++i) {
        // Position 100000 and beyond is out of range and stays 0, so anyMissing can still be true
        // afterwards.
        if (whole[i].number == 0)
            whole[i].number = inRange(qint64(i) + 1);
    }
}

void fillFrom(std::vector<LiveChannel> &part, const std::vector<LiveChannel> &whole)
{
    QHash<QString, int> byId;
    byId.reserve(qsizetype(whole.size()));
    for (const LiveChannel &c : whole)
        byId.insert(c.streamId, c.number); // a repeated id keeps the first
    for (LiveChannel &c : part) {
        if (c.number == 0)
            c.number = byId.value(c.streamId, 0);
    }
}

bool anyMissing(const std::vector<LiveChannel> &channels)
{
    return std::any_of(channels.begin(), channels.end(), [](const LiveChannel &c) { return c.number == 0; });
}

qsizetype indexOf(const std::vector<LiveChannel> &channels, int number,
                  const std::function<bool(const QString &categoryId)> &hidden)
{
    // 0 would otherwise match the first channel without a number.
    if (number <= 0)
        return -1;
    for (size_t i = 0; i < channels.size(); ++i) {
        // A hidden channel is passed over, so a later visible one with the same number is found.
        // An empty `hidden` is tested first because calling it would throw.
        if (channels[i].number == number && !(hidden && hidden(channels[i].categoryId)))
            return qsizetype(i);
    }
    return -1;
}

} // namespace ChannelNumbers
