#pragma once

#include "data/models/Category.h"
#include "data/models/ContentKind.h"
#include "data/models/LiveChannel.h"
#include "data/models/SeriesDetails.h"
#include "data/models/SeriesItem.h"
#include "data/models/VodDetails.h"
#include "data/models/VodItem.h"
#include "state/core/AsyncState.h"
#include "state/core/Family.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class ActiveSourceNotifier;
class ContentRepository;

using CategoryListState = AsyncState<std::vector<Category>>;
using LiveChannelListState = AsyncState<std::vector<LiveChannel>>;
using VodItemListState = AsyncState<std::vector<VodItem>>;
using SeriesItemListState = AsyncState<std::vector<SeriesItem>>;
using VodDetailsAsyncState = AsyncState<VodDetails>;
using SeriesDetailsAsyncState = AsyncState<SeriesDetails>;

// Items per category id, keys in the order of their first item.
using CategoryCounts = std::vector<std::pair<QString, int>>;

// Counts of one catalogue, derived from its all-items list and computed once per list value.
class CategoryCountsState : public StateNode {
    Q_OBJECT

public:
    template <typename Record>
    explicit CategoryCountsState(std::shared_ptr<AsyncState<std::vector<Record>>> list)
        : m_keepAlive(list)
    {
        m_recompute = [this, weak = std::weak_ptr<AsyncState<std::vector<Record>>>(list)] {
            if (const auto l = weak.lock())
                update(l->state());
        };
        connect(list.get(), &StateNode::changed, this, [this] { m_recompute(); });
    }

    void refresh() { m_recompute(); }

    // Empty while the list has no value; `error` is set when the list failed with nothing kept.
    const CategoryCounts &counts() const { return m_counts; }
    std::exception_ptr error() const { return m_error; }
    int countFor(const QString &categoryId) const;

    template <typename Record>
    static CategoryCounts count(const std::vector<Record> &items)
    {
        CategoryCounts counts;
        QHash<QString, int> index;
        for (const Record &item : items) {
            const auto it = index.constFind(item.categoryId);
            if (it == index.cend()) {
                index.insert(item.categoryId, int(counts.size()));
                counts.emplace_back(item.categoryId, 1);
            } else {
                ++counts[size_t(*it)].second;
            }
        }
        return counts;
    }

private:
    template <typename Record>
    void update(const LoadState<std::vector<Record>> &list)
    {
        ++m_generation;
        const void *source = list.valuePtr().get();
        if (list.hasValue()) {
            if (source != m_countedList) {
                m_counts = count(list.value());
                m_countedList = source;
            }
            m_error = nullptr;
        } else {
            m_counts.clear();
            m_countedList = nullptr;
            m_error = list.hasError() ? list.error() : nullptr;
        }
        Q_EMIT changed();
    }

    std::shared_ptr<StateNode> m_keepAlive;
    std::function<void()> m_recompute;
    CategoryCounts m_counts;
    const void *m_countedList = nullptr;
    std::exception_ptr m_error;
};

// The catalogue states that screens watch: each exists while watched, computes from the active
// source through the content repository, and recomputes when the source changes.
class CatalogueStates : public QObject {
    Q_OBJECT

public:
    using CategoryKey = std::optional<QString>;

    CatalogueStates(ActiveSourceNotifier &activeSource, ContentRepository &content, QObject *parent = nullptr);
    ~CatalogueStates() override;

    std::shared_ptr<CategoryListState> categories(ContentKind kind);
    std::shared_ptr<LiveChannelListState> liveChannels(const CategoryKey &categoryId = std::nullopt);
    std::shared_ptr<VodItemListState> vodItems(const CategoryKey &categoryId = std::nullopt);
    std::shared_ptr<SeriesItemListState> seriesItems(const CategoryKey &categoryId = std::nullopt);
    std::shared_ptr<CategoryCountsState> categoryCounts(ContentKind kind);
    // Details are keyed by the active account and the item's id: the same movie opened twice
    // shares one state, while two accounts that both have an item "m3u_5" never do.
    std::shared_ptr<VodDetailsAsyncState> vodDetails(const VodItem &item);
    std::shared_ptr<SeriesDetailsAsyncState> seriesDetails(const SeriesItem &series);

    void invalidateCategories(ContentKind kind);
    void invalidateLiveChannels();
    void invalidateVodItems();
    void invalidateSeriesItems();

    // Downloads a playlist account's playlist again and reloads every list that is watched.
    void syncActiveSourceContent();

    size_t liveInstanceCount() const;

Q_SIGNALS:
    // The user asked for the account's content afresh (syncActiveSourceContent).
    void contentSynced();

private:
    // Which account's item a details state shows, and the item's id.
    using DetailsKey = std::pair<QString, QString>;

    template <typename T, typename Compute>
    AsyncState<T> *makeState(Compute compute);
    QString activeAccountId() const;
    template <typename Details, typename Item, typename Load>
    std::shared_ptr<AsyncState<Details>> watchDetails(Family<DetailsKey, AsyncState<Details>> &family,
                                                      const QString &itemId, const Item &item, Load load);

    ActiveSourceNotifier &m_activeSource;
    ContentRepository &m_content;
    Family<ContentKind, CategoryListState> m_categories;
    Family<CategoryKey, LiveChannelListState> m_liveChannels;
    Family<CategoryKey, VodItemListState> m_vodItems;
    Family<CategoryKey, SeriesItemListState> m_seriesItems;
    Family<ContentKind, CategoryCountsState> m_counts;
    Family<DetailsKey, VodDetailsAsyncState> m_vodDetails;
    Family<DetailsKey, SeriesDetailsAsyncState> m_seriesDetails;
};
