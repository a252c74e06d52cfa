/*
 * Hands out the shared states for categories, lists, counts and details, and decides whether a
 * list loads from the copy kept of the account or from the network. For a source restored at
 * start, a list shows its kept copy first; when a refresh is due, it is fetched again in the
 * background and replaced if it differs. m_round ties background work to the source and sync it
 * began under, and results from an earlier round are dropped. sourceChanged() must run before the
 * states reload, because their loads read the fields it sets.
 */
#include "state/catalogue/CatalogueStates.h"

#include "core/utils/Futures.h"
#include "data/repositories/ContentRepository.h"
#include "state/core/ErrorText.h"
#include "state/local/ActiveSourceNotifier.h"
#include "state/local/CatalogueRefreshNotifier.h"

#include <QDateTime>
#include <QPointer>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

int CategoryCountsState::countFor(const QString &categoryId) const
{
    // m_counts is an ordered sequence of pairs and not a map, hence the scan; an unknown category
    // counts 0.
    for (const auto &[id, count] : m_counts) {
        if (id == categoryId)
            return count;
    }
    return 0;
}

namespace {

// Runs `withSource` for the active source; without one, answers `empty` at once. An error of
// the active source with nothing kept becomes this state's error.
template <typename T, typename WithSource>
QFuture<T> fromActiveSource(const ActiveSourceNotifier &active, T empty, WithSource withSource)
{
    const auto &state = active.state();
    // The value is tested first, so an error that stands beside a kept value is passed over. With
    // neither value nor error, the answer is `empty`.
    if (!state.hasValue()) {
        if (state.hasError())
            return Futures::failed<T>(state.error());
        return Futures::ready(std::move(empty));
    }
    if (!state.value())
        return Futures::ready(std::move(empty));
    return withSource(*state.value());
}

// For lists whose own == is enough. The overload for categories below is not a template, so it
// wins for them.
template <typename T>
bool sameList(const T &a, const T &b)
{
    return a == b;
}

// Categories are equal by id; a renamed one is still a change to show.
bool sameList(const std::vector<Category> &a, const std::vector<Category> &b)
{
    // The four-iterator form makes lists of different length unequal, and a changed order counts
    // as a change too.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Category &x, const Category &y) {
        return x.id == y.id && x.name == y.name && x.kind == y.kind;
    });
}

using Origin = ContentRepository::Origin;

} // namespace

template <typename T, typename Compute>
AsyncState<T> *CatalogueStates::makeState(Compute compute)
{
    auto *state = new AsyncState<T>(std::move(compute));
    // The state is the receiver, so Qt drops the connection when the state is destroyed and the
    // lambda never runs on a dead pointer.
    connect(&m_activeSource, &ActiveSourceNotifier::sourceChanged, state, [state] { state->refresh(); });
    return state;
}

// Builds a list state that reads the kept copy while the active account is the kept one, and
// otherwise goes straight to the network. The load closure has to name the state it belongs to,
// which does not exist yet when the closure is made. `cell` bridges that: it is filled once the
// state is there, and its QPointer turns null if the state is destroyed.
template <typename T, typename Load>
AsyncState<T> *CatalogueStates::makeListState(T empty, Load load)
{
    auto cell = std::make_shared<QPointer<AsyncState<T>>>();
    AsyncState<T> *state = makeState<T>([this, cell, empty, load] {
        return fromActiveSource(m_activeSource, empty, [&](const ActiveSource &source) -> QFuture<T> {
            if (source.profile.id != m_keptAccount)
                return load(source, Origin::Network);
            // Remembered so that a source change or sync during the kept read, which raises
            // m_round, stops the background refresh that would follow it.
            const quint64 round = m_round;
            // A QPromise can be moved but not copied; the shared pointer lets both callbacks hold
            // it.
            auto promise = std::make_shared<QPromise<T>>();
            promise->start();
            Futures::whenFinished(load(source, Origin::Kept), this,
                                  [this, promise, source, load, round, cell](QFuture<T> kept) {
                                      try {
                                          promise->addResult(Futures::takeResult(kept));
                                          promise->finish();
                                          // The promise is finished first, so the kept list does
                                          // not wait for the network.
                                          if (round == m_round && m_refreshDue && *cell)
                                              refreshInBackground(cell->data(), source, load);
                                          return;
                                      } catch (const KeptCatalogue::Missing &) {
                                      } catch (...) {
                                          // Only KeptCatalogue::Missing goes on to the network
                                          // load below; another failure of the kept read becomes
                                          // the state's error.
                                          promise->setException(std::current_exception());
                                          promise->finish();
                                          return;
                                      }
                                      // Nothing usable kept of this list: it loads as after a sign-in.
                                      Futures::whenFinished(load(source, Origin::Network), this,
                                                            [promise](QFuture<T> fetched) {
                                                                try {
                                                                    promise->addResult(Futures::takeResult(fetched));
                                                                } catch (...) {
                                                                    promise->setException(std::current_exception());
                                                                }
                                                                // Needed after a result and after an exception
                                                                // alike: a QPromise destroyed unfinished cancels its
                                                                // future.
                                                                promise->finish();
                                                            });
                                  });
            return promise->future();
        });
    });
    *cell = state;
    return state;
}

// Fetches a list from the network while the present one stays on show, and replaces it only if the
// content differs, so an unchanged list causes no update. A failed fetch leaves the list alone and
// is reported to backgroundRefreshDone().
template <typename T, typename Load>
void CatalogueStates::refreshInBackground(AsyncState<T> *state, const ActiveSource &source, Load load)
{
    if (source.isM3u() && !m_playlistRefetched) {
        // The kept playlist has been the run's copy so far: the next playlist call downloads it.
        m_content.invalidateM3uCache(source.profile.id);
        // Only the first list of a pass drops the cached playlist; otherwise each of four watched
        // lists would throw away what the one before it had downloaded.
        m_playlistRefetched = true;
    }
    // Lowered again by backgroundRefreshDone(), unless a source change or sync has set the count
    // to zero in the meantime.
    ++m_backgroundRunning;
    const quint64 round = m_round;
    // Compared after the fetch and passed on to replace(), so that a result fetched for an earlier
    // load of this state does not overwrite a later one.
    const quint64 generation = state->generation();
    QPointer<AsyncState<T>> target(state);
    Futures::whenFinished(load(source, Origin::Network), this, [this, round, generation, target](QFuture<T> fetched) {
        std::shared_ptr<const T> fresh;
        try {
            // Held by a shared pointer, so the comparison on the worker and replace() use one copy
            // of the list.
            fresh = std::make_shared<const T>(Futures::takeResult(fetched));
        } catch (...) {
            backgroundRefreshDone(round, std::current_exception());
            return;
        }
        // Comes before the check of the target, so that a list whose state is gone or has reloaded
        // still lowers the running count.
        backgroundRefreshDone(round, nullptr);
        if (!target || round != m_round || target->generation() != generation)
            return;
        // The shared pointer keeps this list alive for the worker even if the state takes another
        // value meanwhile.
        const std::shared_ptr<const T> shown = target->state().valuePtr();
        // On a worker: comparing two lists of 150,000 movies would hold up the frames.
        const QFuture<bool> same = QtConcurrent::run([shown, fresh] { return shown && sameList(*shown, *fresh); });
        Futures::whenFinished(same, this, [target, generation, fresh](QFuture<bool> compared) {
            // The state may have been destroyed during the comparison, so it is tested again. A
            // state that had no value compares as different and takes the fresh list.
            if (target && !compared.result())
                target->replace(generation, fresh);
        });
    });
}

void CatalogueStates::backgroundRefreshDone(quint64 round, std::exception_ptr failure)
{
    // Loads of an earlier round are no longer counted. If three run and a sync sets the count to
    // 0, their late ends would otherwise take it to -3.
    if (round != m_round)
        return;
    --m_backgroundRunning;
    if (failure) {
        // One failure keeps the kept account in use: if the second of three loads fails, the count
        // still reaches 0, but m_keptAccount is not cleared and lists go on reading the kept copy
        // first.
        m_backgroundFailure = failure;
        m_refresh.showOffline(m_keptAt, errorText(failure));
    }
    // Every list fetched afresh: from now on lists load from the network, as after a sign-in.
    if (m_backgroundRunning == 0 && !m_backgroundFailure)
        m_keptAccount.clear();
}

// Clears what belonged to the previous source, then decides whether the new one starts from its
// kept copy. A source that was not restored at start, or has nothing kept, leaves m_keptAccount
// empty, and its lists load from the network.
void CatalogueStates::sourceChanged()
{
    // Cuts off the background loads still running, which is why their count can simply be set to
    // zero below.
    ++m_round;
    m_keptAccount.clear();
    m_refreshDue = false;
    m_playlistRefetched = false;
    m_backgroundRunning = 0;
    m_backgroundFailure = nullptr;
    m_refresh.clearNotice();
    const ActiveSource *source = m_activeSource.current();
    if (!source || !m_activeSource.restoredAtStart())
        return;
    const std::optional<qint64> at = m_content.keptFetchedAt(*source);
    if (!at)
        return;
    m_keptAccount = source->profile.id;
    m_keptAt = *at;
    // The age is in seconds: kept at 1000 and read at 4600 gives 3600, and the notifier decides
    // whether that is old enough.
    m_refreshDue = m_refresh.refreshDue(QDateTime::currentSecsSinceEpoch() - *at);
}

bool CatalogueStates::showsKeptCatalogue() const
{
    // The empty case is tested on its own because activeAccountId() is empty too without a source,
    // and the two would compare equal.
    return !m_keptAccount.isEmpty() && m_keptAccount == activeAccountId();
}

// Without a notifier from the caller it makes its own, so m_refresh can be a reference in both
// cases; m_ownRefresh has to be initialised before it. The list and count families receive
// factories that build the state for a key.
CatalogueStates::CatalogueStates(ActiveSourceNotifier &activeSource, ContentRepository &content,
                                 CatalogueRefreshNotifier *refresh, QObject *parent)
    : QObject(parent),
      m_activeSource(activeSource),
      m_content(content),
      m_ownRefresh(refresh ? nullptr : std::make_unique<CatalogueRefreshNotifier>(nullptr)),
      m_refresh(refresh ? *refresh : *m_ownRefresh),
      m_categories([this](ContentKind kind) {
          // The origin is an argument of the load and not captured, so one closure serves both the
          // kept read and the network fetch.
          return makeListState(std::vector<Category>(), [this, kind](const ActiveSource &s, Origin o) {
              return m_content.getCategories(s, kind, o);
          });
      }),
      m_liveChannels([this](const CategoryKey &category) {
          return makeListState(std::vector<LiveChannel>(), [this, category](const ActiveSource &s, Origin o) {
              return m_content.getLiveChannels(s, category, o);
          });
      }),
      m_vodItems([this](const CategoryKey &category) {
          return makeListState(std::vector<VodItem>(), [this, category](const ActiveSource &s, Origin o) {
              return m_content.getVodItems(s, category, o);
          });
      }),
      m_seriesItems([this](const CategoryKey &category) {
          return makeListState(std::vector<SeriesItem>(), [this, category](const ActiveSource &s, Origin o) {
              return m_content.getSeries(s, category, o);
          });
      }),
      m_counts([this](ContentKind kind) -> CategoryCountsState * {
          // Counts are built over the state of the whole list, which they share with whoever
          // watches that list.
          switch (kind) {
          case ContentKind::Live:
              return new CategoryCountsState(liveChannels());
          case ContentKind::Vod:
              return new CategoryCountsState(vodItems());
          case ContentKind::Series:
              // Series leaves the switch for the return below, so that every path gives a state.
              break;
          }
          return new CategoryCountsState(seriesItems());
      }),
      m_vodDetails(),
      m_seriesDetails()
{
    // Before any state's own connection: the states recompute knowing where lists come from.
    connect(&m_activeSource, &ActiveSourceNotifier::sourceChanged, this, &CatalogueStates::sourceChanged);
    sourceChanged(); // the source may have been restored before the states were first needed
}

// Defined here, where CatalogueRefreshNotifier is a complete type, as the unique_ptr to it needs
// for deletion.
CatalogueStates::~CatalogueStates() = default;

std::shared_ptr<CategoryListState> CatalogueStates::categories(ContentKind kind)
{
    return m_categories.watch(kind);
}

std::shared_ptr<LiveChannelListState> CatalogueStates::liveChannels(const CategoryKey &categoryId)
{
    // The key without a category is a list of its own beside those of the single categories.
    return m_liveChannels.watch(categoryId);
}

std::shared_ptr<VodItemListState> CatalogueStates::vodItems(const CategoryKey &categoryId)
{
    return m_vodItems.watch(categoryId);
}

std::shared_ptr<SeriesItemListState> CatalogueStates::seriesItems(const CategoryKey &categoryId)
{
    return m_seriesItems.watch(categoryId);
}

std::shared_ptr<CategoryCountsState> CatalogueStates::categoryCounts(ContentKind kind)
{
    return m_counts.watch(kind);
}

QString CatalogueStates::activeAccountId() const
{
    const ActiveSource *source = m_activeSource.current();
    return source ? source->profile.id : QString();
}

// The key joins account and item id, because two accounts may use the same id for different items.
// The account is captured when the state is made; after a source change the state reloads and
// finds that it no longer matches.
template <typename Details, typename Item, typename Load>
std::shared_ptr<AsyncState<Details>> CatalogueStates::watchDetails(Family<DetailsKey, AsyncState<Details>> &family,
                                                                   const QString &itemId, const Item &item, Load load)
{
    const QString account = activeAccountId();
    return family.watchWith(DetailsKey(account, itemId), [this, account, item, load] {
        return makeState<Details>([this, account, item, load] {
            // Once another account is active the item means nothing there: its screen is about
            // to go, so it keeps the bare record instead of asking the other account's server.
            if (activeAccountId() != account)
                return Futures::ready(Details::emptyFor(item));
            return fromActiveSource(m_activeSource, Details::emptyFor(item),
                                    [&](const ActiveSource &s) { return load(s, item); });
        });
    });
}

std::shared_ptr<VodDetailsAsyncState> CatalogueStates::vodDetails(const VodItem &item)
{
    return watchDetails(m_vodDetails, item.streamId, item,
                        [this](const ActiveSource &s, const VodItem &i) { return m_content.getVodDetails(s, i); });
}

std::shared_ptr<SeriesDetailsAsyncState> CatalogueStates::seriesDetails(const SeriesItem &series)
{
    // Movies and series have separate families, so a series id equal to a stream id does not
    // clash.
    return watchDetails(m_seriesDetails, series.seriesId, series, [this](const ActiveSource &s, const SeriesItem &i) {
        return m_content.getSeriesDetails(s, i);
    });
}

void CatalogueStates::invalidateCategories(ContentKind kind)
{
    m_categories.invalidate(kind);
}

void CatalogueStates::invalidateLiveChannels()
{
    // The same channel may stand in the full list and in its category's list, so the lists under
    // all keys go together.
    m_liveChannels.invalidateAll();
}

void CatalogueStates::invalidateVodItems()
{
    m_vodItems.invalidateAll();
}

void CatalogueStates::invalidateSeriesItems()
{
    m_seriesItems.invalidateAll();
}

void CatalogueStates::syncActiveSourceContent()
{
    // What the user asks for afresh comes from the network, kept copy or not.
    ++m_round;
    // Cleared before the invalidations below: a list that reloads while m_keptAccount is still set
    // would read the kept copy again.
    m_keptAccount.clear();
    m_refreshDue = false;
    m_backgroundRunning = 0;
    m_backgroundFailure = nullptr;
    m_refresh.clearNotice();
    if (const ActiveSource *source = m_activeSource.current(); source && source->isM3u())
        m_content.invalidateM3uCache(source->profile.id);
    // Counts need no call of their own, since they are built over the list states invalidated
    // here.
    invalidateCategories(ContentKind::Live);
    invalidateCategories(ContentKind::Vod);
    invalidateCategories(ContentKind::Series);
    invalidateLiveChannels();
    invalidateVodItems();
    invalidateSeriesItems();
    Q_EMIT contentSynced();
}

// Fetches the lists now being watched again while they stay on show. Unlike a sync it keeps the
// round and the kept account, and invalidates no state.
void CatalogueStates::refreshWatchedInBackground()
{
    const ActiveSource *current = m_activeSource.current();
    if (!current)
        return;
    // A copy, so the loops below do not depend on the object behind the notifier's pointer.
    const ActiveSource source = *current;
    // Lets this pass download the playlist once more; the first list refreshed sets it again.
    m_playlistRefetched = false;
    // What is on screen is as old as the last lists kept of the account.
    if (!showsKeptCatalogue())
        m_keptAt = m_content.keptFetchedAt(source).value_or(QDateTime::currentSecsSinceEpoch());
    // The load given for each family must match the one in the constructor, or the refresh would
    // replace a list with different content.
    m_categories.forEachLive([&](ContentKind kind, const auto &state) {
        refreshInBackground(state.get(), source, [this, kind](const ActiveSource &s, Origin o) {
            return m_content.getCategories(s, kind, o);
        });
    });
    m_liveChannels.forEachLive([&](const CategoryKey &category, const auto &state) {
        refreshInBackground(state.get(), source, [this, category](const ActiveSource &s, Origin o) {
            return m_content.getLiveChannels(s, category, o);
        });
    });
    m_vodItems.forEachLive([&](const CategoryKey &category, const auto &state) {
        refreshInBackground(state.get(), source, [this, category](const ActiveSource &s, Origin o) {
            return m_content.getVodItems(s, category, o);
        });
    });
    m_seriesItems.forEachLive([&](const CategoryKey &category, const auto &state) {
        refreshInBackground(state.get(), source, [this, category](const ActiveSource &s, Origin o) {
            return m_content.getSeries(s, category, o);
        });
    });
}

size_t CatalogueStates::liveInstanceCount() const
{
    // A counts state brings the state of its full list with it, so watching only the live counts
    // gives 2.
    return m_categories.size() + m_liveChannels.size() + m_vodItems.size() + m_seriesItems.size() + m_counts.size() +
           m_vodDetails.size() + m_seriesDetails.size();
}
