/*
 * Computes sort orders for movies and series and translates sort options to and from their text
 * names. The items are never moved: the result is a list of row indices in display order. Both
 * order overloads pass their own date field to orderItems, which extracts one key per item and
 * lets orderByKey sort the indices. The sort is stable, so items with equal keys keep their
 * playlist order.
 */
#include "state/ContentSort.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string_view>

namespace ContentSort {

namespace {

struct Names {
    ContentSortOption option;
    const char *key;
    const char *label;
};

// One table serves label, key and fromKey; an option without a row here would get empty texts and
// could not be found by its key.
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

// Keys are read once per item, never inside the comparison: a 150,000-item list sorts in a
// few tens of milliseconds.
template <typename Key, typename Less>
std::vector<int> orderByKey(std::vector<Key> keys, Less less)
{
    // Sorts indices by the keys they point to: keys 3, 5, 3 in descending order give rows 1, 0, 2,
    // the two equal keys staying in their original order.
    std::vector<int> rows = identity(keys.size());
    std::stable_sort(rows.begin(), rows.end(),
                     [&](int a, int b) { return less(keys[size_t(a)], keys[size_t(b)]); });
    return rows;
}

// The view borrows the string's buffer, so the text must outlive it. Comparison goes by UTF-16
// code unit and not by locale: "10" comes before "2", and "z" before "ä".
std::u16string_view units(const QString &text)
{
    return {reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size())};
}

template <typename Item, typename DateOf>
std::vector<int> orderItems(const std::vector<Item> &items, ContentSortOption option, DateOf dateOf)
{
    switch (option) {
    case ContentSortOption::playlistOrder:
        break;
    case ContentSortOption::name: {
        std::vector<QString> keys;
        keys.reserve(items.size());
        for (const Item &item : items)
            keys.push_back(item.name.toLower());
        return orderByKey(std::move(keys), [](const QString &a, const QString &b) { return units(a) < units(b); });
    }
    case ContentSortOption::rating: {
        std::vector<double> keys;
        keys.reserve(items.size());
        // A rating that is not a number would break the ordering; it counts as unrated.
        for (const Item &item : items)
            keys.push_back(std::isnan(item.rating) ? 0.0 : item.rating);
        // The comparison must be strict; with >= equal ratings would violate the ordering that the
        // sort requires.
        return orderByKey(std::move(keys), [](double a, double b) { return a > b; });
    }
    case ContentSortOption::dateAdded: {
        std::vector<qint64> keys;
        keys.reserve(items.size());
        for (const Item &item : items) {
            const std::optional<QDateTime> &date = dateOf(item);
            // A missing or invalid date becomes 0, the start of 1970, and so lands behind later
            // dates.
            keys.push_back(date && date->isValid() ? date->toMSecsSinceEpoch() : 0);
        }
        return orderByKey(std::move(keys), [](qint64 a, qint64 b) { return a > b; });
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

// The match is exact and case-sensitive; an unknown key gives no value, leaving the fallback to
// the caller.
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
