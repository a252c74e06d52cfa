#include "state/catalogue/ContentSort.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <string_view>
#include <utility>

namespace ContentSort {

namespace {

struct Names {
    ContentSortOption option;
    const char *key;
    const char *label;
};

constexpr Names kNames[] = {
    {ContentSortOption::playlistOrder, "playlistOrder", "Order in playlist"},
    {ContentSortOption::name, "name", "By name"},
    {ContentSortOption::rating, "rating", "By rating"},
    {ContentSortOption::dateAdded, "dateAdded", "Recently Added"},
};

std::vector<int> identity(size_t size)
{
    std::vector<int> rows(size);
    std::iota(rows.begin(), rows.end(), 0);
    return rows;
}

// Keys are read once per item and sorted together with their rows, never looked up inside the
// comparison: the sort walks one contiguous array.
template <typename Key, typename Less>
std::vector<int> orderByKey(std::vector<std::pair<Key, int>> keyed, Less less)
{
    std::stable_sort(keyed.begin(), keyed.end(),
                     [&](const std::pair<Key, int> &a, const std::pair<Key, int> &b) { return less(a.first, b.first); });
    std::vector<int> rows;
    rows.reserve(keyed.size());
    for (const auto &entry : keyed)
        rows.push_back(entry.second);
    return rows;
}

// A lower-cased name: its first four UTF-16 units packed into one number (missing units count
// as 0, below every real unit, so the numbers order like the texts), and where the whole text
// lies in a shared buffer. Most comparisons end on the number.
struct NameKey {
    quint64 prefix = 0;
    quint32 offset = 0;
    quint32 length = 0;
};

template <typename Item>
std::vector<int> orderByName(const std::vector<Item> &items)
{
    std::u16string text;
    text.reserve(items.size() * 24);
    std::vector<std::pair<NameKey, int>> keyed;
    keyed.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        const QString &name = items[i].name;
        NameKey key;
        key.offset = quint32(text.size());
        const bool ascii = std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() < 0x80; });
        if (ascii) {
            // The common case without an allocation: ASCII lower-cases unit by unit.
            for (QChar c : name) {
                const char16_t u = c.unicode();
                text.push_back(u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u);
            }
        } else {
            const QString lower = name.toLower();
            text.append(reinterpret_cast<const char16_t *>(lower.utf16()), size_t(lower.size()));
        }
        key.length = quint32(text.size() - key.offset);
        for (quint32 j = 0; j < 4; ++j)
            key.prefix = (key.prefix << 16) | (j < key.length ? text[key.offset + j] : 0);
        keyed.emplace_back(key, int(i));
    }
    const char16_t *base = text.data();
    return orderByKey(std::move(keyed), [base](const NameKey &a, const NameKey &b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        return std::u16string_view(base + a.offset, a.length) < std::u16string_view(base + b.offset, b.length);
    });
}

template <typename Item, typename DateOf>
std::vector<int> orderItems(const std::vector<Item> &items, ContentSortOption option, DateOf dateOf)
{
    switch (option) {
    case ContentSortOption::playlistOrder:
        break;
    case ContentSortOption::name:
        return orderByName(items);
    case ContentSortOption::rating: {
        std::vector<std::pair<double, int>> keyed;
        keyed.reserve(items.size());
        // A rating that is not a number would break the ordering; it counts as unrated.
        for (size_t i = 0; i < items.size(); ++i)
            keyed.emplace_back(std::isnan(items[i].rating) ? 0.0 : items[i].rating, int(i));
        return orderByKey(std::move(keyed), [](double a, double b) { return a > b; });
    }
    case ContentSortOption::dateAdded: {
        std::vector<std::pair<qint64, int>> keyed;
        keyed.reserve(items.size());
        for (size_t i = 0; i < items.size(); ++i) {
            const std::optional<QDateTime> &date = dateOf(items[i]);
            keyed.emplace_back(date && date->isValid() ? date->toMSecsSinceEpoch() : 0, int(i));
        }
        return orderByKey(std::move(keyed), [](qint64 a, qint64 b) { return a > b; });
    }
    }
    return identity(items.size());
}

} // namespace

QString label(ContentSortOption option)
{
    for (const Names &n : kNames)
        if (n.option == option)
            return QString::fromLatin1(n.label);
    return {};
}

QString key(ContentSortOption option)
{
    for (const Names &n : kNames)
        if (n.option == option)
            return QString::fromLatin1(n.key);
    return {};
}

std::optional<ContentSortOption> fromKey(const QString &key)
{
    for (const Names &n : kNames)
        if (key == QLatin1String(n.key))
            return n.option;
    return std::nullopt;
}

std::vector<int> order(const std::vector<VodItem> &items, ContentSortOption option)
{
    return orderItems(items, option, [](const VodItem &item) -> const std::optional<QDateTime> & { return item.added; });
}

std::vector<int> order(const std::vector<SeriesItem> &items, ContentSortOption option)
{
    return orderItems(items, option,
                      [](const SeriesItem &item) -> const std::optional<QDateTime> & { return item.lastModified; });
}

} // namespace ContentSort
