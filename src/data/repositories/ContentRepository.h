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

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class M3uService;
class XtreamService;

// What is in the catalogue of the account in use, and how to play it. Xtream accounts ask the
// server on every call; a playlist account's playlist is downloaded once and kept for the run.
// List futures finish on a worker or at once; attach continuations with a context object.
class ContentRepository : public QObject {
    Q_OBJECT

public:
    using Playlist = std::shared_ptr<const std::vector<M3uEntry>>;

    ContentRepository(XtreamService &xtream, M3uService &m3u, QObject *parent = nullptr);
    ~ContentRepository() override;

    QFuture<std::vector<Category>> getCategories(const ActiveSource &source, ContentKind kind);
    QFuture<std::vector<LiveChannel>> getLiveChannels(const ActiveSource &source,
                                                      const std::optional<QString> &categoryId = std::nullopt);
    QFuture<std::vector<VodItem>> getVodItems(const ActiveSource &source,
                                              const std::optional<QString> &categoryId = std::nullopt);
    QFuture<std::vector<SeriesItem>> getSeries(const ActiveSource &source,
                                               const std::optional<QString> &categoryId = std::nullopt);
    QFuture<VodDetails> getVodDetails(const ActiveSource &source, const VodItem &item);
    QFuture<SeriesDetails> getSeriesDetails(const ActiveSource &source, const SeriesItem &series);

    // Drops the account's cached playlist so that the next playlist call downloads it again.
    void invalidateM3uCache(const QString &accountId);
    bool hasCachedPlaylist(const QString &accountId) const { return m_playlists.contains(accountId); }

    static QString liveStreamUrl(const ActiveSource &source, const LiveChannel &channel);
    static QString vodStreamUrl(const ActiveSource &source, const VodItem &item);
    static QString seriesEpisodeUrl(const ActiveSource &source, const Episode &episode);
    // For callers that keep only loose fields (favorites, search results, continue watching).
    static QString rawStreamUrl(const ActiveSource &source, const std::optional<QString> &directUrl,
                                const QString &extension, const QString &id, ContentKind kind);

    // Playlist groups of one kind: distinct, sorted by UTF-16 code units.
    static std::vector<Category> playlistCategories(const std::vector<M3uEntry> &entries, ContentKind kind);

private:
    QFuture<Playlist> loadPlaylist(const ActiveSource &source);

    XtreamService &m_xtream;
    M3uService &m_m3u;
    QHash<QString, Playlist> m_playlists;
};
