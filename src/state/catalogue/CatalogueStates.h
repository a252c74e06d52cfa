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
class CatalogueRefreshNotifier;
class ContentRepository;
struct ActiveSource;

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
//
// The saved account restored at start shows its kept catalogue: the lists are read from disk
// (from the network when nothing usable is kept) and, when the refresh policy says the copy is
// old, fetched again in the background. A fetched list that differs replaces the kept one in
// place (no loading step); one that fails leaves it and puts up the offline notice. Once every
// background fetch has come in, lists load from the network again as they do after a sign-in.
class CatalogueStates : public QObject {
    Q_OBJECT

public:
    using CategoryKey = std::optional<QString>;

    // `refresh` null: the default policy and no notice (tests of the states alone).
    CatalogueStates(ActiveSourceNotifier &activeSource, ContentRepository &content,
                    CatalogueRefreshNotifier *refresh = nullptr, QObject *parent = nullptr);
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
    // Fetches every watched list again in the background: each keeps its value until the new
    // one is in and is replaced only when it differs (failures keep it, with the offline notice).
    void refreshWatchedInBackground();

    size_t liveInstanceCount() const;
    // Whether lists of the active account are read from its kept copy.
    bool showsKeptCatalogue() const;

Q_SIGNALS:
    // The user asked for the account's content afresh (syncActiveSourceContent).
    void contentSynced();

private:
    // Which account's item a details state shows, and the item's id.
    using DetailsKey = std::pair<QString, QString>;

    template <typename T, typename Compute>
    AsyncState<T> *makeState(Compute compute);
    // A list state: `load(source, origin)` yields its list from the network or the kept copy.
    template <typename T, typename Load>
    AsyncState<T> *makeListState(T empty, Load load);
    template <typename T, typename Load>
    void refreshInBackground(AsyncState<T> *state, const ActiveSource &source, Load load);
    void sourceChanged();
    void backgroundRefreshDone(quint64 round, std::exception_ptr failure);
    QString activeAccountId() const;
    template <typename Details, typename Item, typename Load>
    std::shared_ptr<AsyncState<Details>> watchDetails(Family<DetailsKey, AsyncState<Details>> &family,
                                                      const QString &itemId, const Item &item, Load load);

    ActiveSourceNotifier &m_activeSource;
    ContentRepository &m_content;
    std::unique_ptr<CatalogueRefreshNotifier> m_ownRefresh;
    CatalogueRefreshNotifier &m_refresh;
    // The account whose lists come from its kept copy, empty when none does.
    QString m_keptAccount;
    qint64 m_keptAt = 0;
    bool m_refreshDue = false;
    bool m_playlistRefetched = false;
    // Changes with the source, so that late background results of another account do nothing.
    quint64 m_round = 0;
    int m_backgroundRunning = 0;
    std::exception_ptr m_backgroundFailure;
    Family<ContentKind, CategoryListState> m_categories;
    Family<CategoryKey, LiveChannelListState> m_liveChannels;
    Family<CategoryKey, VodItemListState> m_vodItems;
    Family<CategoryKey, SeriesItemListState> m_seriesItems;
    Family<ContentKind, CategoryCountsState> m_counts;
    Family<DetailsKey, VodDetailsAsyncState> m_vodDetails;
    Family<DetailsKey, SeriesDetailsAsyncState> m_seriesDetails;
};
