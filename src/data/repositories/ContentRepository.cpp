#include "data/repositories/ContentRepository.h"

#include "core/network/AppException.h"
#include "core/utils/Futures.h"
#include "data/models/ChannelNumbers.h"
#include "data/services/M3uService.h"
#include "data/services/XtreamService.h"

#include <QPointer>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <set>

namespace {

QString passwordOf(const ActiveSource &source)
{
    return source.password.value_or(QString());
}

template <typename Record, typename Convert>
std::vector<Record> entriesOfKind(const std::vector<M3uEntry> &entries, ContentKind kind,
                                  const std::optional<QString> &categoryId, Convert convert)
{
    const auto keep = [&](const M3uEntry &entry) {
        return entry.kind == kind && (!categoryId || entry.groupTitle == *categoryId);
    };
    // Sized once: growing by doubling would leave the heap full of the smaller copies.
    std::vector<Record> out;
    out.reserve(size_t(std::count_if(entries.begin(), entries.end(), keep)));
    for (const M3uEntry &entry : entries) {
        if (keep(entry))
            out.push_back(convert(entry));
    }
    return out;
}

// The playlist's live channels (of one group, or all), numbered: a channel without "tvg-chno"
// gets its 1-based position among all the playlist's live channels.
std::vector<LiveChannel> numberedLiveChannels(const std::vector<M3uEntry> &entries,
                                              const std::optional<QString> &categoryId)
{
    std::vector<LiveChannel> out;
    int position = 0;
    for (const M3uEntry &entry : entries) {
        if (entry.kind != ContentKind::Live)
            continue;
        ++position;
        if (categoryId && entry.groupTitle != *categoryId)
            continue;
        out.push_back(LiveChannel::fromM3u(entry));
        if (out.back().number == 0 && position <= ChannelNumbers::kMaxNumber)
            out.back().number = position;
    }
    return out;
}

} // namespace

// One download and parse of an account's playlist, and everyone waiting for it.
struct ContentRepository::Flight {
    QString url;
    std::vector<std::shared_ptr<QPromise<Playlist>>> waiters;
    bool dropped = false; // invalidated meanwhile: the result goes to the waiters only

    QFuture<Playlist> join()
    {
        auto promise = std::make_shared<QPromise<Playlist>>();
        promise->start();
        waiters.push_back(promise);
        return promise->future();
    }
};

ContentRepository::ContentRepository(XtreamService &xtream, M3uService &m3u, QObject *parent)
    : QObject(parent), m_xtream(xtream), m_m3u(m3u)
{
}

ContentRepository::~ContentRepository() = default;

QFuture<ContentRepository::Playlist> ContentRepository::fetchPlaylist(const QString &url)
{
    if (!M3uService::isAcceptableUrl(url))
        return m_m3u.fetchPlaylist(url); // refused before any request
    const QFuture<Playlist> fetched =
        m_m3u.fetchPlaylist(url, [self = QPointer<ContentRepository>(this)](qint64 received, qint64 total) {
            if (self)
                Q_EMIT self->playlistDownloadProgress(received, total);
        });
    ++m_downloadsRunning;
    Q_EMIT playlistDownloadsChanged();
    auto promise = std::make_shared<QPromise<Playlist>>();
    promise->start();
    Futures::whenFinished(fetched, this, [this, promise](QFuture<Playlist> finished) {
        --m_downloadsRunning;
        Q_EMIT playlistDownloadsChanged();
        try {
            promise->addResult(finished.result());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return promise->future();
}

QFuture<ContentRepository::Playlist> ContentRepository::loadPlaylist(const ActiveSource &source)
{
    const QString accountId = source.profile.id;
    if (const auto it = m_playlists.constFind(accountId); it != m_playlists.cend())
        return Futures::ready(*it);
    if (!source.profile.m3uUrl)
        return Futures::failed<Playlist>(ParseException(AppMessages::noPlaylistUrl()));
    const QString url = *source.profile.m3uUrl;

    if (const auto checked = m_checked.find(accountId); checked != m_checked.end()) {
        Checked handed = std::move(*checked);
        m_checked.erase(checked);
        if (handed.url.trimmed() == url.trimmed()) {
            m_playlists.insert(accountId, handed.playlist);
            return Futures::ready(handed.playlist);
        }
    }

    if (const auto running = m_flights.constFind(accountId); running != m_flights.cend()) {
        if ((*running)->url == url)
            return (*running)->join();
        dropFlight(accountId); // the account's URL changed under it
    }

    auto flight = std::make_shared<Flight>();
    flight->url = url;
    m_flights.insert(accountId, flight);
    QFuture<Playlist> result = flight->join();
    // The cache belongs to this (UI) thread: the result is stored here, not on the worker.
    Futures::whenFinished(fetchPlaylist(url), this, [this, accountId, flight](QFuture<Playlist> finished) {
        if (!flight->dropped)
            m_flights.remove(accountId);
        Playlist playlist;
        std::exception_ptr failure;
        try {
            playlist = finished.result();
        } catch (...) {
            failure = std::current_exception(); // nothing is stored: the next call tries again
        }
        if (!failure && !flight->dropped)
            m_playlists.insert(accountId, playlist);
        for (const auto &waiter : flight->waiters) {
            if (failure)
                waiter->setException(failure);
            else
                waiter->addResult(playlist);
            waiter->finish();
        }
    });
    return result;
}

void ContentRepository::dropFlight(const QString &accountId)
{
    if (const auto running = m_flights.constFind(accountId); running != m_flights.cend()) {
        (*running)->dropped = true;
        m_flights.erase(running);
    }
}

void ContentRepository::adoptCheckedPlaylist(const QString &accountId, const QString &url, Playlist playlist)
{
    if (!playlist)
        return;
    m_playlists.remove(accountId);
    dropFlight(accountId);
    // Only the account in use hands one over: one handed over earlier for another account that
    // was never used would only go stale here.
    m_checked.clear();
    m_checked.insert(accountId, Checked{url, std::move(playlist)});
}

std::vector<Category> ContentRepository::playlistCategories(const std::vector<M3uEntry> &entries, ContentKind kind)
{
    std::set<QString> titles;
    for (const M3uEntry &entry : entries) {
        if (entry.kind == kind)
            titles.insert(entry.groupTitle);
    }
    std::vector<Category> out;
    out.reserve(titles.size());
    for (const QString &title : titles)
        out.push_back(Category{title, title, kind});
    return out;
}

QFuture<std::vector<Category>> ContentRepository::getCategories(const ActiveSource &source, ContentKind kind)
{
    if (source.isXtream())
        return m_xtream.getCategories(source.profile.serverUrl, source.profile.username, passwordOf(source), kind);
    if (kind == ContentKind::Series)
        return Futures::ready(std::vector<Category>());
    return loadPlaylist(source).then(QtFuture::Launch::Async, [kind](Playlist playlist) {
        return playlistCategories(*playlist, kind);
    });
}

QFuture<std::vector<LiveChannel>> ContentRepository::getLiveChannels(const ActiveSource &source,
                                                                     const std::optional<QString> &categoryId)
{
    if (source.isXtream()) {
        const QString server = source.profile.serverUrl;
        const QString username = source.profile.username;
        const QString password = passwordOf(source);
        if (!categoryId) {
            return m_xtream.getLiveStreams(server, username, password).then([](std::vector<LiveChannel> channels) {
                ChannelNumbers::fillByPosition(channels);
                return channels;
            });
        }
        // Panels send "num" with every channel; one that does not numbers by the whole list.
        return m_xtream.getLiveStreams(server, username, password, categoryId)
            .then(this, [this, server, username, password](std::vector<LiveChannel> part) {
                if (!ChannelNumbers::anyMissing(part))
                    return Futures::ready(std::move(part));
                return m_xtream.getLiveStreams(server, username, password)
                    .then([part = std::move(part)](std::vector<LiveChannel> whole) mutable {
                        ChannelNumbers::fillByPosition(whole);
                        ChannelNumbers::fillFrom(part, whole);
                        return std::move(part);
                    });
            })
            .unwrap();
    }
    return loadPlaylist(source).then(QtFuture::Launch::Async, [categoryId](Playlist playlist) {
        return numberedLiveChannels(*playlist, categoryId);
    });
}

QFuture<std::vector<VodItem>> ContentRepository::getVodItems(const ActiveSource &source,
                                                             const std::optional<QString> &categoryId)
{
    if (source.isXtream())
        return m_xtream.getVodStreams(source.profile.serverUrl, source.profile.username, passwordOf(source),
                                      categoryId);
    return loadPlaylist(source).then(QtFuture::Launch::Async, [categoryId](Playlist playlist) {
        return entriesOfKind<VodItem>(*playlist, ContentKind::Vod, categoryId, &VodItem::fromM3u);
    });
}

QFuture<std::vector<SeriesItem>> ContentRepository::getSeries(const ActiveSource &source,
                                                              const std::optional<QString> &categoryId)
{
    if (source.isXtream())
        return m_xtream.getSeries(source.profile.serverUrl, source.profile.username, passwordOf(source), categoryId);
    return Futures::ready(std::vector<SeriesItem>());
}

QFuture<VodDetails> ContentRepository::getVodDetails(const ActiveSource &source, const VodItem &item)
{
    if (source.isXtream())
        return m_xtream.getVodInfo(source.profile.serverUrl, source.profile.username, passwordOf(source), item);
    return Futures::ready(VodDetails::emptyFor(item));
}

QFuture<SeriesDetails> ContentRepository::getSeriesDetails(const ActiveSource &source, const SeriesItem &series)
{
    if (source.isXtream())
        return m_xtream.getSeriesInfo(source.profile.serverUrl, source.profile.username, passwordOf(source), series);
    return Futures::failed<SeriesDetails>(UnknownApiException(AppMessages::seriesNeedXtream()));
}

void ContentRepository::invalidateM3uCache(const QString &accountId)
{
    m_playlists.remove(accountId);
    dropFlight(accountId);
}

QString ContentRepository::liveStreamUrl(const ActiveSource &source, const LiveChannel &channel)
{
    if (channel.directUrl)
        return *channel.directUrl;
    return XtreamService::liveStreamUrl(source.profile.serverUrl, source.profile.username, passwordOf(source),
                                        channel.streamId, QStringLiteral("ts"));
}

QString ContentRepository::vodStreamUrl(const ActiveSource &source, const VodItem &item)
{
    if (item.directUrl)
        return *item.directUrl;
    return XtreamService::vodStreamUrl(source.profile.serverUrl, source.profile.username, passwordOf(source),
                                       item.streamId, item.containerExtension);
}

QString ContentRepository::seriesEpisodeUrl(const ActiveSource &source, const Episode &episode)
{
    return XtreamService::seriesEpisodeUrl(source.profile.serverUrl, source.profile.username, passwordOf(source),
                                           episode.id, episode.containerExtension);
}

QString ContentRepository::rawStreamUrl(const ActiveSource &source, const std::optional<QString> &directUrl,
                                        const QString &extension, const QString &id, ContentKind kind)
{
    if (directUrl)
        return *directUrl;
    const QString &server = source.profile.serverUrl;
    const QString &user = source.profile.username;
    switch (kind) {
    case ContentKind::Series:
        return XtreamService::seriesEpisodeUrl(server, user, passwordOf(source), id, extension);
    case ContentKind::Vod:
        return XtreamService::vodStreamUrl(server, user, passwordOf(source), id, extension);
    case ContentKind::Live:
        break;
    }
    return XtreamService::liveStreamUrl(server, user, passwordOf(source), id, extension);
}
