#pragma once

#include "data/models/ActiveSource.h"
#include "data/models/Category.h"
#include "data/models/ContentKind.h"
#include "data/models/LiveChannel.h"
#include "data/models/M3uEntry.h"
#include "data/models/SeriesDetails.h"
#include "data/models/SeriesItem.h"
#include "data/models/VodDetails.h"
#include "data/models/VodItem.h"
#include "data/repositories/KeptCatalogue.h"
#include "data/services/M3uService.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QString>

#include <any>
#include <memory>
#include <optional>
#include <vector>

class XtreamService;

// What is in the catalogue of the account in use, and how to play it. Xtream accounts ask the
// server on every call; a playlist account's playlist is downloaded once and kept for the run.
// List futures finish on a worker or at once; attach continuations with a context object.
//
// One download per playlist at a time: while an account's playlist downloads and parses, every
// other call for it waits for that same result. A failure is not kept, so the next call tries
// again. Every playlist download of the program runs through here (the account checks of
// AuthRepository too), so its progress is reported in one place.
//
// The last good replies of the whole lists (categories and every item of each kind, or the
// playlist) are kept on disk per account (KeptCatalogue) as they arrive; a list asked for with
// Origin::Kept is read from there on a worker, with the same readers, and fails with
// KeptCatalogue::Missing when nothing usable is kept.
class ContentRepository : public QObject {
    Q_OBJECT

public:
    using Playlist = M3uService::Playlist;
    enum class Origin { Network, Kept };

    // `keptFolder` empty: "catalogues" in the user's cache folder.
    ContentRepository(XtreamService &xtream, M3uService &m3u, QString keptFolder = QString(),
                      QObject *parent = nullptr);
    ~ContentRepository() override;

    QFuture<std::vector<Category>> getCategories(const ActiveSource &source, ContentKind kind,
                                                 Origin origin = Origin::Network);
    QFuture<std::vector<LiveChannel>> getLiveChannels(const ActiveSource &source,
                                                      const std::optional<QString> &categoryId = std::nullopt,
                                                      Origin origin = Origin::Network);
    QFuture<std::vector<VodItem>> getVodItems(const ActiveSource &source,
                                              const std::optional<QString> &categoryId = std::nullopt,
                                              Origin origin = Origin::Network);
    QFuture<std::vector<SeriesItem>> getSeries(const ActiveSource &source,
                                               const std::optional<QString> &categoryId = std::nullopt,
                                               Origin origin = Origin::Network);
    QFuture<VodDetails> getVodDetails(const ActiveSource &source, const VodItem &item);
    QFuture<SeriesDetails> getSeriesDetails(const ActiveSource &source, const SeriesItem &series);

    // Drops the account's cached playlist so that the next playlist call downloads it again; a
    // download in flight for it is no longer waited for and its result is not kept. A playlist
    // handed over by an account check and not yet used stays: it is the newest there is.
    void invalidateM3uCache(const QString &accountId);
    bool hasCachedPlaylist(const QString &accountId) const { return m_playlists.contains(accountId); }

    // The guide addresses a playlist account's playlist names on its "#EXTM3U" line (from the
    // kept playlist when there is one); none for an Xtream Codes account.
    QFuture<QStringList> getPlaylistGuideUrls(const ActiveSource &source);

    // When the account's kept catalogue was fetched (UTC seconds; the oldest of its lists), from
    // the files' headers; nothing when no list of it is kept for the account's current settings.
    std::optional<qint64> keptFetchedAt(const ActiveSource &source) const;
    // Deletes what is kept of the account (it is being removed).
    void removeKeptCatalogue(const QString &accountId);
    // Starts reading an Xtream Codes account's kept channels, movies and series on workers ahead
    // of the kept reads that will ask for them: for the saved account restored at start, while
    // its password is still on its way and the window loads (kept files need no password). The
    // next kept read of each whole list takes its result; one no read took is let go after
    // kPrefetchHoldMs, or when another account's lists are prefetched.
    void prefetchKept(const Profile &profile);
    static constexpr int kPrefetchHoldMs = 60000;
    const KeptCatalogue &keptCatalogue() const { return *m_kept; }
    // Which settings a kept reply belongs to: server and user name, or the playlist's address
    // without its password. Never the password itself.
    static QByteArray sourceFingerprint(const ActiveSource &source);
    static QByteArray playlistFingerprint(const QString &playlistUrl);

    // Downloads and parses a playlist without keeping it for the run (an account check), with
    // progress. The download is kept on disk as the playlist of `keepFor`, or without it aside
    // until adoptCheckedPlaylist names its account.
    // `userAgent`: the account's own, empty for "Telvora/1.0".
    QFuture<Playlist> fetchPlaylist(const QString &url, const QString &keepFor = QString(),
                                    const QString &userAgent = QString());
    // The playlist an account check just downloaded from `url`, for the account that is or
    // becomes the active one: it replaces what is cached for the account, and the account's next
    // playlist call uses it without the network (when the account still has that URL). One is
    // held at a time: a new one replaces an unused one of another account.
    void adoptCheckedPlaylist(const QString &accountId, const QString &url, Playlist playlist);

    int runningPlaylistDownloads() const { return m_downloadsRunning; }

    static QString liveStreamUrl(const ActiveSource &source, const LiveChannel &channel);
    static QString vodStreamUrl(const ActiveSource &source, const VodItem &item);
    static QString seriesEpisodeUrl(const ActiveSource &source, const Episode &episode);
    // For callers that keep only loose fields (favorites, search results, continue watching).
    static QString rawStreamUrl(const ActiveSource &source, const std::optional<QString> &directUrl,
                                const QString &extension, const QString &id, ContentKind kind);

    // Playlist groups of one kind: distinct, sorted by UTF-16 code units.
    static std::vector<Category> playlistCategories(const std::vector<M3uEntry> &entries, ContentKind kind);

Q_SIGNALS:
    // A playlist download moved on: bytes received and the announced length (-1 when unknown).
    void playlistDownloadProgress(qint64 received, qint64 total);
    // A playlist download started or ended (download and parse); see runningPlaylistDownloads().
    void playlistDownloadsChanged();

private:
    struct Flight;
    struct Checked {
        QString url;
        Playlist playlist;
    };

    QFuture<Playlist> loadPlaylist(const ActiveSource &source, Origin origin);
    QFuture<Playlist> readKeptPlaylist(const ActiveSource &source);
    void dropFlight(const QString &accountId);
    template <typename Record, typename Convert>
    QFuture<std::vector<Record>> xtreamList(const ActiveSource &source, const QString &action,
                                            const std::optional<QString> &categoryId, KeptCatalogue::List list,
                                            Origin origin, Convert convert);

    template <typename Record>
    std::optional<QFuture<std::vector<Record>>> takePrefetched(const QString &accountId, const QByteArray &fingerprint,
                                                               KeptCatalogue::List list);

    XtreamService &m_xtream;
    M3uService &m_m3u;
    QHash<QString, Playlist> m_playlists;
    QHash<QString, std::shared_ptr<Flight>> m_flights;
    QHash<QString, Checked> m_checked;
    QHash<QString, std::shared_ptr<Flight>> m_keptReads;
    std::shared_ptr<const KeptCatalogue> m_kept;
    // Kept lists being read ahead for one account: a QFuture<std::vector<Record>> per list.
    QString m_prefetchedAccount;
    QByteArray m_prefetchedFingerprint;
    QHash<int, std::any> m_prefetched;
    quint64 m_prefetchRound = 0;
    int m_downloadsRunning = 0;
};
