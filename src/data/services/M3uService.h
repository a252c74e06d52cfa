#pragma once

#include "core/network/ApiClient.h"
#include "data/models/M3uEntry.h"

#include <QByteArrayView>
#include <QFuture>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

// Downloads an M3U/M3U8 playlist and turns it into a flat list of entries, in playlist order.
// The parser is lenient (no header needed, any line ending) and never fails.
class M3uService {
public:
    // A parsed playlist: its entries, and the guide addresses its "#EXTM3U" line names.
    struct PlaylistEntries : std::vector<M3uEntry> {
        QStringList guideUrls; // "url-tvg" / "x-tvg-url", each split at commas, in order
    };
    // Shared as it is by the cache and every list derived from it.
    using Playlist = std::shared_ptr<const PlaylistEntries>;

    // Uses `api` (not owned) when given, else creates and owns an ApiClient.
    explicit M3uService(ApiClient *api = nullptr,
                        std::chrono::milliseconds timeout = std::chrono::milliseconds(20000));
    ~M3uService();
    M3uService(const M3uService &) = delete;
    M3uService &operator=(const M3uService &) = delete;

    // Refuses a URL that is not absolute (scheme, no fragment) with ParseException before any
    // request; download failures are those of ApiClient. Parsing runs on a worker and the future
    // finishes there (take big lists with Futures::takeResult(), never QFuture::takeResult()).
    // `userAgent`: the account's own, empty for "Telvora/1.0".
    QFuture<std::vector<M3uEntry>> fetchAndParse(const QString &url, const QString &userAgent = {}) const;
    // Gets the downloaded playlist as UTF-8 on the worker once it is parsed, for a caller that
    // keeps it.
    using KeepBody = std::function<void(QByteArray utf8)>;

    // fetchAndParse yielding the entries ready to share, reporting the download as it arrives
    // (on the UI thread). The body is freed as soon as it is parsed (and handed to `keep`).
    QFuture<Playlist> fetchPlaylist(const QString &url, ApiClient::Progress progress = {},
                                    const QString &userAgent = {}, KeepBody keep = {}) const;
    // The parsed playlist of a body at hand (a kept copy): its entries and guide addresses.
    static Playlist playlistOf(QByteArrayView utf8);

    static std::vector<M3uEntry> parse(const QString &text);
    // The same parser over UTF-8 bytes: what fetchAndParse runs on a downloaded body.
    static std::vector<M3uEntry> parseUtf8(QByteArrayView utf8);

    // The guide addresses of the playlist's "#EXTM3U" line ("url-tvg", "x-tvg-url"), each split
    // at commas, trimmed, in order and without repeats.
    static QStringList guideUrlsOf(QByteArrayView utf8);

    // Whether fetchAndParse accepts `url` (trimmed): an absolute URI with no fragment.
    static bool isAcceptableUrl(const QString &url);

private:
    template <typename Parsed, typename Parse>
    QFuture<Parsed> fetchWith(const QString &url, ApiClient::Progress progress, const QString &userAgent,
                              Parse parse, KeepBody keep = {}) const;

    ApiClient *m_api;
    std::unique_ptr<ApiClient> m_ownedApi;
    std::chrono::milliseconds m_timeout;
};
