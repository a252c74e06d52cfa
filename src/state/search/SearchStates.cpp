/*
 * Searches the live, movie and series lists by name and keeps the results current. SearchCatalog
 * follows the three list states, has an index built on a worker for a new list value, and
 * publishes list and index together when the build ends. SearchResultsState holds one query and
 * matches it again when the catalog signals a change or the hidden categories differ. SearchStates
 * hands out both.
 */
#include "state/search/SearchStates.h"

#include "data/repositories/FavoritesRepository.h"
#include "state/local/ParentalControlNotifier.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {

MediaRef refOf(const LiveChannel &c)
{
    return MediaRefs::fromLiveChannel(c);
}

MediaRef refOf(const VodItem &m)
{
    return MediaRefs::fromVodItem(m);
}

MediaRef refOf(const SeriesItem &s)
{
    return MediaRefs::fromSeriesItem(s);
}

template <typename Record>
const QString &nameOf(const Record &record)
{
    return record.name;
}

// `list` carries no type, so Record must be the element type of that slot: the cast below checks
// nothing. `limit` counts the whole of `out`: with 300 allowed and 120 already there, this list
// may add 180.
template <typename Record>
void appendMatches(const std::shared_ptr<const void> &list, const std::shared_ptr<const SearchIndex> &index,
                   QStringView query, const QSet<QString> &hidden, size_t limit, std::vector<MediaRef> &out)
{
    if (!list || !index || out.size() >= limit)
        return;
    const auto &items = *static_cast<const std::vector<Record> *>(list.get());
    std::vector<uint32_t> hits;
    // Left out while matching, so hidden items never take the places of visible ones.
    if (hidden.isEmpty())
        index->match(items, nameOf<Record>, query, limit - out.size(), hits);
    else
        index->matchIf(items, nameOf<Record>, query, limit - out.size(), hits,
                       [&](uint32_t i) { return !hidden.contains(items[i].categoryId); });
    for (uint32_t i : hits)
        out.push_back(refOf(items[i]));
}

} // namespace

SearchCatalog::SearchCatalog(CatalogueStates &catalogue)
    : m_live(catalogue.liveChannels()), m_vod(catalogue.vodItems()), m_series(catalogue.seriesItems())
{
    track(0, m_live);
    track(1, m_vod);
    track(2, m_series);
}

template <typename Record>
void SearchCatalog::track(size_t slot, const std::shared_ptr<AsyncState<std::vector<Record>>> &list)
{
    auto update = [this, slot, state = list.get()] {
        const auto &s = state->state();
        Indexed &indexed = m_indexed[slot];
        // A list that is loading or failed is searched as empty.
        std::shared_ptr<const void> value = s.isData() ? std::shared_ptr<const void>(s.valuePtr()) : nullptr;
        // Compared with the list being indexed too: while a build runs `list` is null, and a list
        // that went back to loading (a sync, another account) must still end that build.
        if (value == indexed.source) {
            // The value is the same but the state may not be: going from loading to failed keeps
            // it null and can still clear the loading flag.
            updateLoading();
            Q_EMIT changed();
            return;
        }
        // A build that is overtaken cannot be published: if list A starts as generation 1 and list
        // B as 2, A's build finds 2 in the slot when it ends, whichever finishes first, and drops
        // its index.
        const quint64 generation = ++indexed.generation;
        indexed.source = value;
        // The old index goes together with its list, since its positions fit only that value;
        // until the new build ends the slot is searched as empty.
        indexed.list = nullptr;
        indexed.index = nullptr;
        indexed.building = bool(value);
        updateLoading();
        if (!value) {
            Q_EMIT changed();
            return;
        }
        // The worker's copy of this pointer keeps the list alive while it is read, even if the
        // state moves on meanwhile.
        auto items = std::static_pointer_cast<const std::vector<Record>>(value);
        QtConcurrent::run([items] {
            return std::make_shared<const SearchIndex>(SearchIndex::build(*items, nameOf<Record>));
        }).then(this, [this, slot, generation, value](std::shared_ptr<const SearchIndex> index) {
            // With `this` as the context the continuation runs in the catalog's thread, so
            // m_indexed is not touched by the worker, and a destroyed catalog is not called back.
            Indexed &target = m_indexed[slot];
            if (target.generation != generation)
                return;
            target.list = value;
            target.index = std::move(index);
            target.building = false;
            updateLoading();
            Q_EMIT changed();
        });
        Q_EMIT changed();
    };
    connect(list.get(), &StateNode::changed, this, update);
    update();
}

void SearchCatalog::refresh()
{
    updateLoading();
    Q_EMIT changed();
}

void SearchCatalog::updateLoading()
{
    auto loadingWithoutValue = [](const auto &state) { return state->state().isLoading() && !state->state().hasValue(); };
    const bool indexing = std::any_of(m_indexed.begin(), m_indexed.end(), [](const Indexed &i) { return i.building; });
    m_loading = indexing || loadingWithoutValue(m_live) || loadingWithoutValue(m_vod) || loadingWithoutValue(m_series);
}

std::vector<MediaRef> SearchCatalog::search(const QString &query, const QSet<QString> &hiddenCategoryIds,
                                            size_t limit) const
{
    return match(m_indexed, query, hiddenCategoryIds, limit);
}

std::vector<MediaRef> SearchCatalog::match(const std::array<Indexed, 3> &lists, const QString &query,
                                           const QSet<QString> &hidden, size_t limit)
{
    std::vector<MediaRef> out;
    // "  News " is looked for as "news"; a query of spaces only becomes empty and matches nothing.
    const QString lowered = query.trimmed().toLower();
    if (lowered.isEmpty())
        return out;
    appendMatches<LiveChannel>(lists[0].list, lists[0].index, lowered, hidden, limit, out);
    appendMatches<VodItem>(lists[1].list, lists[1].index, lowered, hidden, limit, out);
    appendMatches<SeriesItem>(lists[2].list, lists[2].index, lowered, hidden, limit, out);
    return out;
}

SearchResultsState::SearchResultsState(QString query, std::shared_ptr<SearchCatalog> catalog,
                                       const ParentalControlNotifier *parentalControl)
    : m_query(std::move(query)), m_catalog(std::move(catalog)), m_parentalControl(parentalControl),
      m_hidden(hiddenNow()), m_results(std::make_shared<const std::vector<MediaRef>>())
{
    connect(m_catalog.get(), &StateNode::changed, this, &SearchResultsState::refresh);
    if (m_parentalControl) {
        // The notifier also changes for PIN checks; only a new hidden set matches again.
        connect(m_parentalControl, &ParentalControlNotifier::changed, this, [this] {
            if (hiddenNow() != m_hidden)
                refresh();
        });
    }
}

QSet<QString> SearchResultsState::hiddenNow() const
{
    return m_parentalControl ? m_parentalControl->value().hiddenCategoryIds() : QSet<QString>();
}

void SearchResultsState::refresh()
{
    ++m_generation;
    // Records the set these results are made with, which the parental control handler compares
    // against to tell whether a new match is needed.
    m_hidden = hiddenNow();
    m_results = std::make_shared<const std::vector<MediaRef>>(m_catalog->search(m_query, m_hidden));
    Q_EMIT changed();
}

// A results state receives the catalog as a shared_ptr and holds it for its whole life, so the
// lists and indexes last at least as long as a query that reads them.
SearchStates::SearchStates(CatalogueStates &catalogue, const ParentalControlNotifier *parentalControl,
                           QObject *parent)
    : QObject(parent),
      m_catalogue(catalogue),
      m_parentalControl(parentalControl),
      m_catalog([this](NoArgument) { return new SearchCatalog(m_catalogue); }),
      m_results([this](const QString &query) { return new SearchResultsState(query, catalog(), m_parentalControl); })
{
}

std::shared_ptr<SearchResultsState> SearchStates::results(const QString &query)
{
    return m_results.watch(query);
}

std::shared_ptr<SearchCatalog> SearchStates::catalog()
{
    return m_catalog.watch(NoArgument{});
}
