#pragma once

#include "data/models/SeriesItem.h"
#include "data/models/VodItem.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

// The sort order of a movie or series grid, in the order of the sort menu.
enum class ContentSortOption : int { playlistOrder, name, rating, dateAdded };

namespace ContentSort {

inline constexpr std::array<ContentSortOption, 4> allOptions = {
    ContentSortOption::playlistOrder, ContentSortOption::name, ContentSortOption::rating,
    ContentSortOption::dateAdded};

// The grids open sorted by date.
inline constexpr ContentSortOption defaultOption = ContentSortOption::dateAdded;

// "Order in playlist", "By name", "By rating", "Recently Added".
QString label(ContentSortOption option);
// The option's name as QML spells it: "playlistOrder", "name", "rating", "dateAdded".
QString key(ContentSortOption option);
std::optional<ContentSortOption> fromKey(const QString &key);

// The rows of `items` in the order `option` produces: row i of the result shows items[order[i]].
// The playlist order is the identity. Name: full Unicode lower case, by UTF-16 code units,
// ascending. Rating: highest first. Date: newest first, an item without a date counts as the
// start of the Unix epoch. Equal keys keep their delivered order.
std::vector<int> order(const std::vector<VodItem> &items, ContentSortOption option);
std::vector<int> order(const std::vector<SeriesItem> &items, ContentSortOption option);

// A sorted copy; the delivered list is never reordered.
template <typename Item>
std::vector<Item> sorted(const std::vector<Item> &items, ContentSortOption option)
{
    std::vector<Item> out;
    out.reserve(items.size());
    for (int row : order(items, option))
        out.push_back(items[size_t(row)]);
    return out;
}

} // namespace ContentSort
