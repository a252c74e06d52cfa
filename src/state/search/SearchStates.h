#pragma once

#include "data/models/MediaRef.h"
#include "state/catalogue/CatalogueStates.h"
#include "state/core/Family.h"
#include "state/search/SearchIndex.h"
#include "state/core/StateNode.h"

#include <QSet>
#include <QString>

#include <array>
#include <memory>
#include <vector>

class ParentalControlNotifier;

// The three all-items lists with a search index for each value they hold; kept alive while any
// search state or the loading flag watches it. Indexes are built on a worker.
class SearchCatalog : public StateNode {
    Q_OBJECT

public:
    explicit SearchCatalog(CatalogueStates &catalogue);

    void refresh();

    // True while at least one list is loading and has no value yet, or has a value that is not
    // searchable yet because its index is still being built.
    bool loading() const { return m_loading; }

    // Matches `query` by the search rules: trimmed, lower-cased substring of the name; live
    // channels, then movies, then series; at most `limit` references. Items of the categories
    // in `hiddenCategoryIds` are left out (the index stays the same for every locked set).
    std::vector<MediaRef> search(const QString &query, const QSet<QString> &hiddenCategoryIds = {},
                                 size_t limit = kLimit) const;

    static constexpr size_t kLimit = 300;

    struct Indexed {
        std::shared_ptr<const void> list; // the list value the index was built from
        std::shared_ptr<const void> source; // the list value indexed or being indexed (none: no list)
        std::shared_ptr<const SearchIndex> index;
        quint64 generation = 0;
        bool building = false;
    };
    // The matching itself over live, movie and series lists with their indexes (in that order);
    // a slot without a list or index counts as empty.
    static std::vector<MediaRef> match(const std::array<Indexed, 3> &lists, const QString &query,
                                       const QSet<QString> &hiddenCategoryIds = {}, size_t limit = kLimit);

private:

    template <typename Record>
    void track(size_t slot, const std::shared_ptr<AsyncState<std::vector<Record>>> &list);
    void updateLoading();

    std::shared_ptr<LiveChannelListState> m_live;
    std::shared_ptr<VodItemListState> m_vod;
    std::shared_ptr<SeriesItemListState> m_series;
    std::array<Indexed, 3> m_indexed;
    bool m_loading = false;
};

// The results of one query, without the categories parental control hides; recomputed when
// any of the three lists (or its index) changes, and when the hidden categories change.
class SearchResultsState : public StateNode {
    Q_OBJECT

public:
    SearchResultsState(QString query, std::shared_ptr<SearchCatalog> catalog,
                       const ParentalControlNotifier *parentalControl);

    void refresh();
    const std::shared_ptr<const std::vector<MediaRef>> &results() const { return m_results; }

private:
    QSet<QString> hiddenNow() const;

    QString m_query;
    std::shared_ptr<SearchCatalog> m_catalog;
    const ParentalControlNotifier *m_parentalControl;
    QSet<QString> m_hidden;
    std::shared_ptr<const std::vector<MediaRef>> m_results;
};

class SearchStates : public QObject {
    Q_OBJECT

public:
    // Without `parentalControl` nothing is hidden.
    explicit SearchStates(CatalogueStates &catalogue, const ParentalControlNotifier *parentalControl = nullptr,
                          QObject *parent = nullptr);

    std::shared_ptr<SearchResultsState> results(const QString &query);
    // The loading flag: watching it keeps the three lists alive.
    std::shared_ptr<SearchCatalog> catalog();

    size_t liveInstanceCount() const { return m_results.size() + m_catalog.size(); }

private:
    CatalogueStates &m_catalogue;
    const ParentalControlNotifier *m_parentalControl;
    Family<NoArgument, SearchCatalog> m_catalog;
    Family<QString, SearchResultsState> m_results;
};
