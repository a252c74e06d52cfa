/*
 * Fetches an account's catalogue and builds its stream addresses. An Xtream source is asked list
 * by list, while the lists of an M3U source are cut out of one parsed playlist that stays in
 * memory per account. Origin::Kept reads copies on disk through KeptCatalogue; a network reply is
 * written back there by a worker once it has arrived. The maps of playlists, running flights,
 * checked playlists and prefetched lists have no lock: they belong to this object's thread, so
 * workers get copies of what they need and results return through Futures::whenFinished before a
 * map changes. Fingerprints tie a kept copy to the server or playlist address it came from.
 */
#include "data/repositories/ContentRepository.h"

#include "core/network/AppException.h"
#include "core/utils/Futures.h"
#include "data/models/ChannelNumbers.h"
#include "data/services/M3uService.h"
#include "data/services/XtreamService.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QPointer>
#include <QPromise>
#include <QTimer>
#include <QUrlQuery>
#include <QtConcurrent/QtConcurrentRun>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <set>
#include <type_traits>

namespace {

// An absent password becomes an empty string; prefetchKept, for one, builds a source without any.
QString passwordOf(const ActiveSource &source)
{
    return source.password.value_or(QString());
}

QString userAgentOf(const ActiveSource &source)
{
    return source.profile.userAgent.value_or(QString());
}

// Records come out in playlist order. For a playlist the category id is the group title itself
// (see playlistCategories), compared exactly and with case: "News" does not match "news". Without
// a category all entries of the kind pass.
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

// Series leaves the switch by break and meets the final return, so each path returns a list.
KeptCatalogue::List categoriesList(ContentKind kind)
{
    switch (kind) {
    case ContentKind::Live:
        return KeptCatalogue::List::LiveCategories;
    case ContentKind::Vod:
        return KeptCatalogue::List::VodCategories;
    case ContentKind::Series:
        break;
    }
    return KeptCatalogue::List::SeriesCategories;
}

// Without a category the records stay as they are. For Category records the filter is compiled out
// altogether, and getCategories passes no category id for them.
template <typename Record>
void keepCategory(std::vector<Record> &records, const std::optional<QString> &categoryId)
{
    if constexpr (!std::is_same_v<Record, Category>) {
        if (categoryId)
            std::erase_if(records, [&](const Record &r) { return r.categoryId != *categoryId; });
    }
}

// A whole list from its kept reply (on a worker). One that no longer reads is deleted, so that it
// is never tried again; either way the caller hears Missing and fetches it.
template <typename Record, typename Convert>
std::vector<Record> readKeptList(const KeptCatalogue &kept, const QString &accountId, const QByteArray &fingerprint,
                                 KeptCatalogue::List list, Convert convert)
{
    // The fingerprint goes along with the account and list, so that a copy fetched from another
    // server or address is not taken for this one.
    const std::optional<KeptCatalogue::Reply> reply = kept.read(accountId, list, fingerprint);
    if (!reply)
        throw KeptCatalogue::Missing();
    try {
        return convert(reply->body);
    } catch (...) {
        QFile::remove(kept.filePath(accountId, list));
        throw KeptCatalogue::Missing();
    }
}

// 4,194,304 bytes; a body of exactly this size already counts as big.
constexpr qsizetype kTrimAfterBytes = 4 * 1024 * 1024;

// Written on a worker of its own, so that compressing a big reply never holds up its list.
void keepInBackground(std::shared_ptr<const KeptCatalogue> kept, QString accountId, KeptCatalogue::List list,
                      QByteArray fingerprint, HttpBody body)
{
    // Taken before the job is queued: a wait for a free worker must not make the copy look younger
    // than the reply is.
    const qint64 at = QDateTime::currentSecsSinceEpoch();
    (void)QtConcurrent::run([kept = std::move(kept), accountId = std::move(accountId), list,
                             fingerprint = std::move(fingerprint), body = std::move(body), at]() mutable {
        kept->keep(accountId, list, KeptCatalogue::Reply{body, fingerprint, at});
        // Read now, because the next line empties the body.
        const bool big = body.bytes.size() >= kTrimAfterBytes;
        // Lets go of the closure's hold on the bytes; the temporary Reply above ended with its own
        // statement. Trimming while the closure still held them could not give that memory back.
        // The lambda is mutable for this line.
        body = HttpBody();
#ifdef __GLIBC__
        // The reply was collected on the network thread: its allocator arena keeps what the body
        // freed unless told to hand it back.
        if (big)
            malloc_trim(0);
#endif
    });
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
        // Counted before the group filter, so that a channel has the same number in its group as
        // in the full list. With unnumbered live channels A (Sport), B (News) and C (News), asking
        // for News gives B number 2 and C number 3. A channel that brings its own number still
        // uses up a position.
        ++position;
        if (categoryId && entry.groupTitle != *categoryId)
            continue;
        out.push_back(LiveChannel::fromM3u(entry));
        // 0 stands for "no number". Beyond kMaxNumber a channel without its own number keeps 0.
        if (out.back().number == 0 && position <= ChannelNumbers::kMaxNumber)
            out.back().number = position;
    }
    return out;
}

} // namespace

// One download and parse of an account's playlist, and everyone waiting for it.
struct ContentRepository::Flight {
    // The address exactly as the profile has it, untrimmed. A second caller joins only when its
    // address is equal to this one.
    QString url;
    // One promise per caller. A flight that ends answers all of them, with the playlist or with
    // the failure, even when it was dropped.
    std::vector<std::shared_ptr<QPromise<Playlist>>> waiters;
    bool dropped = false; // invalidated meanwhile: the result goes to the waiters only

    // To be called on the thread that finishes the flight, since the waiters have no lock. Joining
    // after the waiters were answered would leave a future that never finishes, so a flight leaves
    // its map first.
    QFuture<Playlist> join()
    {
        auto promise = std::make_shared<QPromise<Playlist>>();
        promise->start();
        waiters.push_back(promise);
        return promise->future();
    }
};

// The store is held by a shared pointer because background jobs copy that pointer: one still
// writing when this object is destroyed keeps the store alive until it is done.
ContentRepository::ContentRepository(XtreamService &xtream, M3uService &m3u, QString keptFolder, QObject *parent)
    : QObject(parent), m_xtream(xtream), m_m3u(m3u), m_kept(std::make_shared<const KeptCatalogue>(std::move(keptFolder)))
{
    // A playlist an earlier run's account check kept aside and no account took: its addresses
    // may carry credentials, so it does not stay.
    m_kept->dropPending();
}

ContentRepository::~ContentRepository() = default;

// A raw SHA-256 digest that says where a catalogue comes from. The password is left out, so
// changing only the password leaves the kept copies valid, while another server or username makes
// them count as foreign. The server address is trimmed, the username is not.
QByteArray ContentRepository::sourceFingerprint(const ActiveSource &source)
{
    QByteArray text;
    if (source.isXtream()) {
        // The line breaks keep the parts apart: without them server "ab" with user "c" would hash
        // like server "a" with user "bc". The leading word separates the two account types.
        text = "xtream\n" + source.profile.serverUrl.trimmed().toUtf8() + '\n' + source.profile.username.toUtf8();
    } else {
        return playlistFingerprint(source.profile.m3uUrl.value_or(QString()));
    }
    return QCryptographicHash::hash(text, QCryptographicHash::Sha256);
}

// Hashes the trimmed address without its password, both the one before the host and the "password"
// query items. A query "username=a&password=b" counts as "username=a", so a new password still
// finds the old copy. Writing (fetchPlaylist) and reading (readKeptPlaylist, through
// sourceFingerprint) must both come through here, or a kept playlist would not be found again.
QByteArray ContentRepository::playlistFingerprint(const QString &playlistUrl)
{
    QUrl url(playlistUrl.trimmed(), QUrl::TolerantMode);
    url.setPassword(QString());
    QUrlQuery query(url);
    query.removeAllQueryItems(QStringLiteral("password"));
    url.setQuery(query);
    return QCryptographicHash::hash("m3u\n" + url.toString(QUrl::FullyEncoded).toUtf8(), QCryptographicHash::Sha256);
}

// The age of the kept catalogue as a whole, in seconds since the epoch: the oldest time among the
// lists that are there. Lists without a matching copy are passed over, and the result is none when
// no list has one.
std::optional<qint64> ContentRepository::keptFetchedAt(const ActiveSource &source) const
{
    using List = KeptCatalogue::List;
    const QByteArray fingerprint = sourceFingerprint(source);
    const std::vector<List> lists = source.isXtream()
                                        ? std::vector<List>{List::LiveCategories, List::VodCategories,
                                                            List::SeriesCategories, List::LiveStreams,
                                                            List::VodStreams, List::Series}
                                        : std::vector<List>{List::Playlist};
    std::optional<qint64> oldest;
    for (const List list : lists) {
        // With live streams fetched at 1000, films at 400 and no series, the answer is 400.
        if (const std::optional<qint64> at = m_kept->fetchedAt(source.profile.id, list, fingerprint))
            oldest = oldest ? std::min(*oldest, *at) : *at;
    }
    return oldest;
}

// Lists read ahead for the account go as well, or the next Origin::Kept request would still be
// served from the deleted copies. The playlist in memory is left alone; invalidateM3uCache drops
// that.
void ContentRepository::removeKeptCatalogue(const QString &accountId)
{
    if (accountId == m_prefetchedAccount)
        m_prefetched.clear();
    m_kept->remove(accountId);
}

// Starts reading the big kept lists of an Xtream account on workers, so that the first
// Origin::Kept requests find them under way. A later call replaces what an earlier one read ahead.
// For a playlist account it does nothing.
void ContentRepository::prefetchKept(const Profile &profile)
{
    // No password is needed here: neither the fingerprint nor the kept files depend on it.
    const ActiveSource source{profile, std::nullopt};
    if (!source.isXtream())
        return;
    // Marks the timer of an earlier call as outdated. If round 2 starts while the timer of round 1
    // is still running, that timer finds 2 instead of 1 and leaves the new lists alone.
    ++m_prefetchRound;
    m_prefetched.clear();
    m_prefetchedAccount = profile.id;
    m_prefetchedFingerprint = sourceFingerprint(source);
    using List = KeptCatalogue::List;
    const auto ahead = [&](List list, auto convert) {
        using Records = decltype(convert(HttpBody()));
        // Without a copy there is no entry, and xtreamList then tries the disk itself and reports
        // Missing.
        if (!m_kept->fetchedAt(m_prefetchedAccount, list, m_prefetchedFingerprint))
            return;
        // The std::any holds a QFuture of exactly the vector type that convert returns.
        // takePrefetched asks for that same type, so a list's converter here and its Record in
        // xtreamList must change together.
        m_prefetched.insert(int(list), std::any(QtConcurrent::run(
                                           [kept = m_kept, accountId = m_prefetchedAccount,
                                            fingerprint = m_prefetchedFingerprint, list, convert]() -> Records {
                                               return readKeptList<typename Records::value_type>(
                                                   *kept, accountId, fingerprint, list, convert);
                                           })));
    };
    // Categories are not read ahead: xtreamList finds no entry for them and reads them when asked.
    ahead(List::LiveStreams, [](const HttpBody &body) { return XtreamLists::liveStreams(body); });
    ahead(List::VodStreams, [](const HttpBody &body) { return XtreamLists::vodStreams(body); });
    ahead(List::Series, [](const HttpBody &body) { return XtreamLists::series(body); });
    // A start that never asks for them (the password could not be read, say) lets them go.
    QTimer::singleShot(kPrefetchHoldMs, this, [this, round = m_prefetchRound] {
        if (round == m_prefetchRound)
            m_prefetched.clear();
    });
}

// Hands out a list read ahead, finished or not, at most once. None when the account or its
// fingerprint differs from the prefetched one, for example after its server address was edited;
// the caller then reads the disk itself.
template <typename Record>
std::optional<QFuture<std::vector<Record>>> ContentRepository::takePrefetched(const QString &accountId,
                                                                             const QByteArray &fingerprint,
                                                                             KeptCatalogue::List list)
{
    if (m_prefetched.isEmpty() || accountId != m_prefetchedAccount || fingerprint != m_prefetchedFingerprint)
        return std::nullopt;
    const auto it = m_prefetched.find(int(list));
    if (it == m_prefetched.end())
        return std::nullopt;
    std::optional<QFuture<std::vector<Record>>> taken;
    // The pointer form of any_cast gives null for another type instead of throwing, so a mismatch
    // only costs the time saved.
    if (const auto *future = std::any_cast<QFuture<std::vector<Record>>>(&*it))
        taken = *future;
    // Removed once asked for: the caller may move the records out of the future, so a second
    // request must read its own.
    m_prefetched.erase(it);
    return taken;
}

// Downloads and parses without looking at any cache; loadPlaylist does the sharing. `keepFor` is
// the account whose kept copy the text replaces, and is empty for an account check, whose text
// waits as pending until adoptCheckedPlaylist. The returned future finishes on this object's
// thread.
QFuture<ContentRepository::Playlist> ContentRepository::fetchPlaylist(const QString &url, const QString &keepFor,
                                                                   const QString &userAgent)
{
    if (!M3uService::isAcceptableUrl(url))
        return m_m3u.fetchPlaylist(url); // refused before any request
    // Captures the store and not `this`, so that it does not depend on this object's thread or
    // lifetime.
    M3uService::KeepBody keep = [kept = m_kept, keepFor, fingerprint = playlistFingerprint(url)](QByteArray utf8) {
        HttpBody body{std::move(utf8), BodyCharset::Utf8};
        if (!keepFor.isEmpty()) {
            keepInBackground(kept, keepFor, KeptCatalogue::List::Playlist, fingerprint, std::move(body));
            return;
        }
        // An account check: written before the check's result is out, so that the account it
        // adds finds it (adoptCheckedPlaylist).
        kept->keepPending(KeptCatalogue::Reply{std::move(body), fingerprint, QDateTime::currentSecsSinceEpoch()});
    };
    const QFuture<Playlist> fetched = m_m3u.fetchPlaylist(
        url,
        [self = QPointer<ContentRepository>(this)](qint64 received, qint64 total) {
            if (self)
                Q_EMIT self->playlistDownloadProgress(received, total);
        },
        userAgent, std::move(keep));
    // Counted only after the address was accepted, so a refused one causes no change signal.
    ++m_downloadsRunning;
    Q_EMIT playlistDownloadsChanged();
    auto promise = std::make_shared<QPromise<Playlist>>();
    promise->start();
    Futures::whenFinished(fetched, this, [this, promise](QFuture<Playlist> finished) {
        // Ahead of the try block, so the count falls on success and failure alike, and before the
        // caller hears the result. Handing out `fetched` itself would not give that order.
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

// Looks in a fixed order: the playlist in memory, then for Origin::Kept the disk, otherwise a
// checked playlist handed over, a download already running, and last a new download.
// Origin::Network therefore does not force a download: while a playlist is in memory it is the
// answer, until invalidateM3uCache or adoptCheckedPlaylist removes it.
QFuture<ContentRepository::Playlist> ContentRepository::loadPlaylist(const ActiveSource &source, Origin origin)
{
    const QString accountId = source.profile.id;
    if (const auto it = m_playlists.constFind(accountId); it != m_playlists.cend())
        return Futures::ready(*it);
    if (!source.profile.m3uUrl)
        return Futures::failed<Playlist>(ParseException(AppMessages::noPlaylistUrl()));
    if (origin == Origin::Kept)
        return readKeptPlaylist(source);
    const QString url = *source.profile.m3uUrl;

    if (const auto checked = m_checked.find(accountId); checked != m_checked.end()) {
        // Moved out first because erasing invalidates the iterator. The entry goes even when its
        // address turns out to differ: a checked playlist gets one chance.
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
    // Registered and joined before the download starts, so that the first caller is already among
    // the waiters when the result comes.
    m_flights.insert(accountId, flight);
    QFuture<Playlist> result = flight->join();
    // The cache belongs to this (UI) thread: the result is stored here, not on the worker.
    Futures::whenFinished(fetchPlaylist(url, accountId, userAgentOf(source)), this, [this, accountId, flight](QFuture<Playlist> finished) {
        // dropFlight has already taken a dropped flight out, and a newer one may stand under the
        // same account; removing by id would then tear out the newer one.
        if (!flight->dropped)
            m_flights.remove(accountId);
        Playlist playlist;
        std::exception_ptr failure;
        try {
            playlist = finished.result();
        } catch (...) {
            failure = std::current_exception(); // nothing is stored: the next call tries again
        }
        // Stored before the waiters are answered, so that a continuation which asks again at once
        // finds the playlist instead of starting another download.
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

// Needs a source with an m3uUrl, which loadPlaylist has checked. Callers with the same address
// share one read and parse, as downloads do, but in a map of their own, so that a disk read and a
// download can run side by side.
QFuture<ContentRepository::Playlist> ContentRepository::readKeptPlaylist(const ActiveSource &source)
{
    const QString accountId = source.profile.id;
    const QString url = *source.profile.m3uUrl;
    if (const auto running = m_keptReads.constFind(accountId); running != m_keptReads.cend() && (*running)->url == url)
        return (*running)->join();
    auto flight = std::make_shared<Flight>();
    flight->url = url;
    m_keptReads.insert(accountId, flight);
    QFuture<Playlist> result = flight->join();
    const QFuture<Playlist> read =
        QtConcurrent::run([kept = m_kept, accountId, fingerprint = sourceFingerprint(source)]() -> Playlist {
            const std::optional<KeptCatalogue::Reply> reply =
                kept->read(accountId, KeptCatalogue::List::Playlist, fingerprint);
            if (!reply)
                throw KeptCatalogue::Missing();
            return M3uService::playlistOf(reply->body.bytes);
        });
    Futures::whenFinished(read, this, [this, accountId, flight](QFuture<Playlist> finished) {
        // Compares the flight itself: a read for a changed address may have replaced this one in
        // the map, and that entry must stay.
        if (m_keptReads.value(accountId) == flight)
            m_keptReads.remove(accountId);
        Playlist playlist;
        std::exception_ptr failure;
        try {
            playlist = Futures::takeResult(finished);
        } catch (...) {
            failure = std::current_exception();
        }
        // A download that finished meanwhile is newer: it stays.
        if (!failure && !flight->dropped && !m_playlists.contains(accountId) && !m_flights.contains(accountId))
            m_playlists.insert(accountId, playlist);
        // The waiters asked for the kept copy and get it, even when a newer download kept it out
        // of the map above.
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

// One Xtream list from the disk or the server, parsed on a worker in both cases. `convert` turns a
// reply body into records and throws on one it can't read; it runs on worker threads and so must
// not touch this object. Failures travel in the returned future.
template <typename Record, typename Convert>
QFuture<std::vector<Record>> ContentRepository::xtreamList(const ActiveSource &source, const QString &action,
                                                           const std::optional<QString> &categoryId,
                                                           KeptCatalogue::List list, Origin origin, Convert convert)
{
    const QString accountId = source.profile.id;
    const QByteArray fingerprint = sourceFingerprint(source);
    if (origin == Origin::Kept) {
        // Kept are whole lists only: one category is picked out of its whole list.
        if (std::optional<QFuture<std::vector<Record>>> ahead = takePrefetched<Record>(accountId, fingerprint, list)) {
            if (!categoryId)
                return *ahead;
            // Filtering a long list is work for a worker as well, not for the thread that asked.
            return ahead->then(QtFuture::Launch::Async, [categoryId](QFuture<std::vector<Record>> whole) {
                std::vector<Record> records = Futures::takeResult(whole);
                keepCategory(records, categoryId);
                return records;
            });
        }
        return QtConcurrent::run([kept = m_kept, accountId, fingerprint, list, categoryId, convert] {
            std::vector<Record> records = readKeptList<Record>(*kept, accountId, fingerprint, list, convert);
            keepCategory(records, categoryId);
            return records;
        });
    }
    // Over the network the server does the filtering: it gets the category id, and no local filter
    // follows.
    QFuture<HttpBody> reply = m_xtream.getListReply(source.profile.serverUrl, source.profile.username,
                                                    passwordOf(source), action, categoryId, userAgentOf(source));
    // A reply for one category must not be kept, since it would later be read back as the whole
    // list and hide the other categories.
    const bool whole = !categoryId;
    return reply.then(QtFuture::Launch::Async,
                      [kept = m_kept, accountId, fingerprint, list, whole, convert](QFuture<HttpBody> done) {
                          HttpBody body = Futures::takeResult(done);
                          std::vector<Record> records = convert(body);
                          // Only a reply that read is kept: a broken one never replaces a good copy.
                          if (whole)
                              keepInBackground(kept, accountId, list, fingerprint, std::move(body));
                          return records;
                      });
}

// Cuts the account's running download and disk read off from the cache without stopping them.
// Their waiters still get a result, but it is no longer stored, and the next request starts afresh
// instead of joining.
void ContentRepository::dropFlight(const QString &accountId)
{
    for (auto *flights : {&m_flights, &m_keptReads}) {
        if (const auto running = flights->constFind(accountId); running != flights->cend()) {
            (*running)->dropped = true;
            // The flight lives on after this: the continuation that will answer its waiters holds
            // it too.
            flights->erase(running);
        }
    }
}

// Takes over a playlist that an account check has just downloaded; a null one changes nothing. The
// next loadPlaylist over the network uses it if the account's address still matches apart from
// surrounding spaces.
void ContentRepository::adoptCheckedPlaylist(const QString &accountId, const QString &url, Playlist playlist)
{
    if (!playlist)
        return;
    // Needed for the handover to count: loadPlaylist looks in this map before it looks at the
    // checked playlist, and a running older download could fill it again.
    m_playlists.remove(accountId);
    dropFlight(accountId);
    // Only the account in use hands one over: one handed over earlier for another account that
    // was never used would only go stale here.
    m_checked.clear();
    // Put in with its address rather than straight into m_playlists, so that loadPlaylist can
    // still compare it with the account's.
    m_checked.insert(accountId, Checked{url, std::move(playlist)});
    // The counterpart of keepPending in fetchPlaylist: the text set aside by the check becomes
    // this account's kept copy.
    m_kept->adoptPending(accountId, playlistFingerprint(url));
}

// The set removes duplicates and sorts by character code, so "Zoo" comes before "alpha". The title
// serves as id and name alike, and entriesOfKind later matches that id against the group title.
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

QFuture<std::vector<Category>> ContentRepository::getCategories(const ActiveSource &source, ContentKind kind,
                                                                Origin origin)
{
    if (source.isXtream())
        return xtreamList<Category>(source, XtreamService::categoriesAction(kind), std::nullopt, categoriesList(kind),
                                    origin, [kind](const HttpBody &body) { return XtreamLists::categories(body, kind); });
    // Answered without loading the playlist, in line with getSeries, which has no series for a
    // playlist account either.
    if (kind == ContentKind::Series)
        return Futures::ready(std::vector<Category>());
    return loadPlaylist(source, origin).then(QtFuture::Launch::Async, [kind](Playlist playlist) {
        return playlistCategories(*playlist, kind);
    });
}

QFuture<std::vector<LiveChannel>> ContentRepository::getLiveChannels(const ActiveSource &source,
                                                                     const std::optional<QString> &categoryId,
                                                                     Origin origin)
{
    if (source.isXtream()) {
        // Holds the source by value: the copy in the continuation below runs after this method has
        // returned, when the caller's reference may be gone.
        const auto list = [this, source, origin](const std::optional<QString> &category) {
            return xtreamList<LiveChannel>(source, QStringLiteral("get_live_streams"), category,
                                           KeptCatalogue::List::LiveStreams, origin,
                                           [](const HttpBody &body) { return XtreamLists::liveStreams(body); });
        };
        if (!categoryId) {
            return list(std::nullopt).then([](std::vector<LiveChannel> channels) {
                ChannelNumbers::fillByPosition(channels);
                return channels;
            });
        }
        // Panels send "num" with every channel; one that does not numbers by the whole list.
        return list(categoryId)
            .then(this, [list](std::vector<LiveChannel> part) {
                // The whole list costs a second request, so it is made only when a channel of the
                // category lacks a number. If that request fails, the call fails too.
                if (!ChannelNumbers::anyMissing(part))
                    return Futures::ready(std::move(part));
                return list(std::nullopt).then([part = std::move(part)](std::vector<LiveChannel> whole) mutable {
                    ChannelNumbers::fillByPosition(whole);
                    ChannelNumbers::fillFrom(part, whole);
                    return std::move(part);
                });
            })
            .unwrap();
    }
    // Numbering happens on the full playlist even for one group, so the group filter is left to
    // numberedLiveChannels.
    return loadPlaylist(source, origin).then(QtFuture::Launch::Async, [categoryId](Playlist playlist) {
        return numberedLiveChannels(*playlist, categoryId);
    });
}

QFuture<std::vector<VodItem>> ContentRepository::getVodItems(const ActiveSource &source,
                                                             const std::optional<QString> &categoryId, Origin origin)
{
    if (source.isXtream())
        return xtreamList<VodItem>(source, QStringLiteral("get_vod_streams"), categoryId,
                                   KeptCatalogue::List::VodStreams, origin,
                                   [](const HttpBody &body) { return XtreamLists::vodStreams(body); });
    return loadPlaylist(source, origin).then(QtFuture::Launch::Async, [categoryId](Playlist playlist) {
        return entriesOfKind<VodItem>(*playlist, ContentKind::Vod, categoryId, &VodItem::fromM3u);
    });
}

QFuture<std::vector<SeriesItem>> ContentRepository::getSeries(const ActiveSource &source,
                                                              const std::optional<QString> &categoryId, Origin origin)
{
    if (source.isXtream())
        return xtreamList<SeriesItem>(source, QStringLiteral("get_series"), categoryId, KeptCatalogue::List::Series,
                                      origin, [](const HttpBody &body) { return XtreamLists::series(body); });
    return Futures::ready(std::vector<SeriesItem>());
}

// The guide addresses named in the playlist itself, so an Xtream source gives an empty list.
// Origin::Network still answers from memory when the playlist is loaded, and otherwise downloads
// it.
QFuture<QStringList> ContentRepository::getPlaylistGuideUrls(const ActiveSource &source)
{
    if (source.isXtream())
        return Futures::ready(QStringList());
    return loadPlaylist(source, Origin::Network).then([](Playlist playlist) {
        return playlist ? playlist->guideUrls : QStringList();
    });
}

QFuture<VodDetails> ContentRepository::getVodDetails(const ActiveSource &source, const VodItem &item)
{
    if (source.isXtream())
        return m_xtream.getVodInfo(source.profile.serverUrl, source.profile.username, passwordOf(source), item,
                                   userAgentOf(source));
    // A playlist has no details to ask for, so the caller gets an empty record for the item
    // instead of an error.
    return Futures::ready(VodDetails::emptyFor(item));
}

QFuture<SeriesDetails> ContentRepository::getSeriesDetails(const ActiveSource &source, const SeriesItem &series)
{
    if (source.isXtream())
        return m_xtream.getSeriesInfo(source.profile.serverUrl, source.profile.username, passwordOf(source), series,
                                      userAgentOf(source));
    // Fails instead of returning an empty record, unlike getVodDetails.
    return Futures::failed<SeriesDetails>(UnknownApiException(AppMessages::seriesNeedXtream()));
}

// Makes the next network load fetch again. Copies on disk stay, and so does a checked playlist
// waiting to be used, which that load would take first.
void ContentRepository::invalidateM3uCache(const QString &accountId)
{
    m_playlists.remove(accountId);
    dropFlight(accountId);
}

// A channel's own address wins; otherwise one is built from the account and the stream id, with
// "ts" as the extension.
QString ContentRepository::liveStreamUrl(const ActiveSource &source, const LiveChannel &channel)
{
    if (channel.directUrl)
        return *channel.directUrl;
    return XtreamService::liveStreamUrl(source.profile.serverUrl, source.profile.username, passwordOf(source),
                                        channel.streamId, QStringLiteral("ts"));
}

// As for live channels, but the extension comes from the item.
QString ContentRepository::vodStreamUrl(const ActiveSource &source, const VodItem &item)
{
    if (const std::optional<QString> direct = item.directUrl())
        return *direct;
    return XtreamService::vodStreamUrl(source.profile.serverUrl, source.profile.username, passwordOf(source),
                                       item.streamId, item.containerExtension);
}

QString ContentRepository::seriesEpisodeUrl(const ActiveSource &source, const Episode &episode)
{
    return XtreamService::seriesEpisodeUrl(source.profile.serverUrl, source.profile.username, passwordOf(source),
                                           episode.id, episode.containerExtension);
}

// For callers that hold only the parts of an item and not its record. A direct address makes the
// other parts irrelevant. For live streams the given extension is used as it is, where
// liveStreamUrl fixes "ts".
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
