/*
 * Turns rows and stored maps from the interface into player requests, detail records and short row
 * lists. The request methods combine a channel or a saved entry with the current source, and
 * return an invalid QVariant when something they need is missing. List models arrive as the common
 * base type and are cast to the concrete model, so a null pointer or a model of another kind ends
 * in an empty result instead of an error. The row lists hold indices into the model's full item
 * list, not copies of items.
 */
#include "state/catalogue/BrowseActions.h"

#include "data/models/PlayerRequest.h"
#include "data/repositories/ContentRepository.h"
#include "state/local/ActiveSourceNotifier.h"
#include "state/catalogue/CatalogueStates.h"
#include "state/player/CatchupRequest.h"
#include "state/player/PlayerLauncher.h"
#include "state/core/RecordRoles.h"
#include "state/core/StateContext.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>

namespace {

// A set keeps the hidden-category test cheap when it is repeated for a long item list.
QSet<QString> setOf(const QStringList &ids)
{
    return QSet<QString>(ids.cbegin(), ids.cend());
}

// Newest first; no date counts as the start of the epoch. Items of a hidden category are left out.
template <typename Item, typename DateOf>
QVariantList newest(const std::vector<Item> &items, int limit, const QSet<QString> &hidden, DateOf dateOf)
{
    // Keys are indexed by item, not by position in rows, so the vector covers hidden items too;
    // their keys stay 0 and are never compared.
    std::vector<qint64> keys(items.size());
    std::vector<int> rows;
    rows.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        if (!hidden.isEmpty() && hidden.contains(items[i].categoryId))
            continue;
        const std::optional<QDateTime> &date = dateOf(items[i]);
        keys[i] = date && date->isValid() ? date->toMSecsSinceEpoch() : 0;
        rows.push_back(int(i));
    }
    // Caps the count at the rows that exist and treats a negative limit as 0. With dates 5, none
    // and 9 and a limit of 2, the result is rows 2 and 0. Unlike a stable sort, the partial sort
    // promises no order among equal dates.
    const size_t kept = std::min(rows.size(), size_t(std::max(0, limit)));
    // Only the first few are ordered: a 150,000-movie list is scanned, not sorted.
    std::partial_sort(rows.begin(), rows.begin() + std::ptrdiff_t(kept), rows.end(),
                      [&keys](int a, int b) { return keys[size_t(a)] > keys[size_t(b)]; });
    QVariantList out;
    out.reserve(qsizetype(kept));
    for (size_t i = 0; i < kept; ++i)
        out.push_back(rows[i]);
    return out;
}

} // namespace

QVariant BrowseActions::channelRequest(RecordListModelBase *channels, int row) const
{
    const auto *model = dynamic_cast<LiveChannelListModel *>(channels);
    const ActiveSource *source = StateContext::currentSource();
    // The order of the tests matters: the model must be known to be non-null before at is called,
    // and the row must exist before it is dereferenced below.
    if (!model || !source || !model->at(row))
        return {};
    return QVariant::fromValue(liveChannelRequest(*source, *model->at(row), model->items()));
}

QVariant BrowseActions::catchupRequest(RecordListModelBase *channels, int row, qint64 start, qint64 stop,
                                       const QString &title) const
{
    const auto *model = dynamic_cast<LiveChannelListModel *>(channels);
    const ActiveSource *source = StateContext::currentSource();
    if (!model || !source || !model->at(row))
        return {};
    // The leading :: reaches the free function; without it the name would find this method. The
    // current time is passed in, in seconds since the epoch.
    const std::optional<PlayerRequest> request = ::catchupRequest(*source, *model->at(row), model->items(), start,
                                                                  stop, title, QDateTime::currentSecsSinceEpoch());
    // No request becomes an invalid QVariant, the same result as for a missing row or source.
    return request ? QVariant::fromValue(*request) : QVariant();
}

// Needs no active source, unlike catchupRequest, so a true answer here does not guarantee that a
// request can be built.
bool BrowseActions::catchupPlayable(RecordListModelBase *channels, int row, qint64 start, qint64 stop,
                                    bool fromBeginning) const
{
    const auto *model = dynamic_cast<LiveChannelListModel *>(channels);
    if (!model || !model->at(row))
        return false;
    return ::catchupPlayable(*model->at(row), start, stop, QDateTime::currentSecsSinceEpoch(), fromBeginning);
}

QVariant BrowseActions::resumeRequest(const QVariantMap &entry) const
{
    const ActiveSource *source = StateContext::currentSource();
    if (!source)
        return {};
    const ContinueWatchingItem item = RecordFromVariant::continueWatchingItem(entry);
    // An empty address is turned into no address, so that rawStreamUrl can tell a stored address
    // from a missing one.
    const std::optional<QString> directUrl =
        item.directUrl.isEmpty() ? std::nullopt : std::optional<QString>(item.directUrl);
    PlayerRequest request;
    request.kind = item.kind;
    request.title = item.title;
    request.subtitle = item.subtitle;
    request.imageUrl = item.imageUrl;
    request.streamUrl =
        ContentRepository::rawStreamUrl(*source, directUrl, item.containerExtension, item.playbackId, item.kind);
    request.headers = item.headers;
    // The entry's own key goes into the request together with the saved position, tying the
    // resumed playback to the same progress record.
    request.progressKey = item.key;
    request.containerExtension = item.containerExtension;
    request.startPositionSeconds = item.positionSeconds;
    request.seasonNumber = item.season;
    request.episodeNumber = item.episodeNum;
    return QVariant::fromValue(request);
}

QVariant BrowseActions::mediaRefRequest(const QVariantMap &map) const
{
    const ActiveSource *source = StateContext::currentSource();
    const MediaRef ref = RecordFromVariant::mediaRef(map);
    // Just live references with an id are accepted; movies and series go through detailsRecord
    // instead.
    if (!source || ref.kind != ContentKind::Live || ref.id.isEmpty())
        return {};
    // The channel as far as the reference knows it; an empty stored address counts as none, so
    // the source builds it from the id.
    LiveChannel channel;
    channel.streamId = ref.id;
    channel.name = ref.name;
    channel.logoUrl = ref.imageUrl;
    channel.categoryId = ref.categoryId;
    if (ref.directUrl && !ref.directUrl->isEmpty())
        channel.directUrl = ref.directUrl;
    channel.headers = ref.headers;
    // There is no channel list behind a lone reference, so null is passed where channelRequest
    // passes the model's items.
    return QVariant::fromValue(liveChannelRequest(*source, channel, nullptr));
}

// Rebuilds a partial record from what the reference holds; other fields keep their defaults. Live
// references give an empty map. No active source is needed.
QVariantMap BrowseActions::detailsRecord(const QVariantMap &map) const
{
    const MediaRef ref = RecordFromVariant::mediaRef(map);
    switch (ref.kind) {
    case ContentKind::Vod: {
        VodItem movie;
        movie.streamId = ref.id;
        movie.name = ref.name;
        movie.categoryId = ref.categoryId;
        movie.posterUrl = ref.imageUrl;
        movie.rating = ref.rating;
        movie.setPlaylistStream(ref.directUrl, ref.headers);
        // A missing extension and an empty one are treated alike: both become "mp4", while a
        // stored "mkv" is kept.
        const QString extension = ref.containerExtension.value_or(QString());
        movie.containerExtension = extension.isEmpty() ? QStringLiteral("mp4") : extension;
        return toVariantMap(movie);
    }
    case ContentKind::Series: {
        SeriesItem series;
        series.seriesId = ref.id;
        series.name = ref.name;
        series.categoryId = ref.categoryId;
        series.coverUrl = ref.imageUrl;
        series.rating = ref.rating;
        return toVariantMap(series);
    }
    case ContentKind::Live:
        break;
    }
    return {};
}

void BrowseActions::syncActiveSourceContent() const
{
    // Without a context or a catalogue the call does nothing.
    const StateContext *context = StateContext::current();
    if (context && context->catalogue)
        context->catalogue->syncActiveSourceContent();
}

QVariantList BrowseActions::newestRows(RecordListModelBase *items, int limit, const QStringList &hiddenCategoryIds) const
{
    const QSet<QString> hidden = setOf(hiddenCategoryIds);
    // The model type decides which date counts: added for movies, lastModified for series. A model
    // whose items are still null falls through to the empty list.
    if (const auto *movies = dynamic_cast<VodItemListModel *>(items); movies && movies->items())
        return newest(*movies->items(), limit, hidden,
                      [](const VodItem &item) -> const auto & { return item.added; });
    if (const auto *series = dynamic_cast<SeriesItemListModel *>(items); series && series->items())
        return newest(*series->items(), limit, hidden,
                      [](const SeriesItem &item) -> const auto & { return item.lastModified; });
    return {};
}

QString BrowseActions::firstChannelLogo(RecordListModelBase *channels, const QStringList &hiddenCategoryIds) const
{
    const auto *model = dynamic_cast<LiveChannelListModel *>(channels);
    if (!model || !model->items())
        return {};
    const QSet<QString> hidden = setOf(hiddenCategoryIds);
    // Walks the channels in list order and stops at the first usable logo. Channels without a
    // logo, with an empty one or in a hidden category are passed over; if none is left, the result
    // is an empty string.
    for (const LiveChannel &channel : *model->items()) {
        if (channel.logoUrl && !channel.logoUrl->isEmpty() && !hidden.contains(channel.categoryId))
            return *channel.logoUrl;
    }
    return {};
}
