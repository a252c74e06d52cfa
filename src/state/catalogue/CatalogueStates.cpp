#include "state/catalogue/CatalogueStates.h"

#include "core/utils/Futures.h"
#include "data/repositories/ContentRepository.h"
#include "state/local/ActiveSourceNotifier.h"

int CategoryCountsState::countFor(const QString &categoryId) const
{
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
    if (!state.hasValue()) {
        if (state.hasError())
            return Futures::failed<T>(state.error());
        return Futures::ready(std::move(empty));
    }
    if (!state.value())
        return Futures::ready(std::move(empty));
    return withSource(*state.value());
}

} // namespace

template <typename T, typename Compute>
AsyncState<T> *CatalogueStates::makeState(Compute compute)
{
    auto *state = new AsyncState<T>(std::move(compute));
    connect(&m_activeSource, &ActiveSourceNotifier::sourceChanged, state, [state] { state->refresh(); });
    return state;
}

CatalogueStates::CatalogueStates(ActiveSourceNotifier &activeSource, ContentRepository &content, QObject *parent)
    : QObject(parent),
      m_activeSource(activeSource),
      m_content(content),
      m_categories([this](ContentKind kind) {
          return makeState<std::vector<Category>>([this, kind] {
              return fromActiveSource(m_activeSource, std::vector<Category>(),
                                      [&](const ActiveSource &s) { return m_content.getCategories(s, kind); });
          });
      }),
      m_liveChannels([this](const CategoryKey &category) {
          return makeState<std::vector<LiveChannel>>([this, category] {
              return fromActiveSource(m_activeSource, std::vector<LiveChannel>(),
                                      [&](const ActiveSource &s) { return m_content.getLiveChannels(s, category); });
          });
      }),
      m_vodItems([this](const CategoryKey &category) {
          return makeState<std::vector<VodItem>>([this, category] {
              return fromActiveSource(m_activeSource, std::vector<VodItem>(),
                                      [&](const ActiveSource &s) { return m_content.getVodItems(s, category); });
          });
      }),
      m_seriesItems([this](const CategoryKey &category) {
          return makeState<std::vector<SeriesItem>>([this, category] {
              return fromActiveSource(m_activeSource, std::vector<SeriesItem>(),
                                      [&](const ActiveSource &s) { return m_content.getSeries(s, category); });
          });
      }),
      m_counts([this](ContentKind kind) -> CategoryCountsState * {
          switch (kind) {
          case ContentKind::Live:
              return new CategoryCountsState(liveChannels());
          case ContentKind::Vod:
              return new CategoryCountsState(vodItems());
          case ContentKind::Series:
              break;
          }
          return new CategoryCountsState(seriesItems());
      }),
      m_vodDetails(),
      m_seriesDetails()
{
}

CatalogueStates::~CatalogueStates() = default;

std::shared_ptr<CategoryListState> CatalogueStates::categories(ContentKind kind)
{
    return m_categories.watch(kind);
}

std::shared_ptr<LiveChannelListState> CatalogueStates::liveChannels(const CategoryKey &categoryId)
{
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
    if (const ActiveSource *source = m_activeSource.current(); source && source->isM3u())
        m_content.invalidateM3uCache(source->profile.id);
    invalidateCategories(ContentKind::Live);
    invalidateCategories(ContentKind::Vod);
    invalidateCategories(ContentKind::Series);
    invalidateLiveChannels();
    invalidateVodItems();
    invalidateSeriesItems();
    Q_EMIT contentSynced();
}

size_t CatalogueStates::liveInstanceCount() const
{
    return m_categories.size() + m_liveChannels.size() + m_vodItems.size() + m_seriesItems.size() + m_counts.size() +
           m_vodDetails.size() + m_seriesDetails.size();
}
