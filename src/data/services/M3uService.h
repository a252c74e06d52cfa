#pragma once

#include "core/network/ApiClient.h"
#include "data/models/M3uEntry.h"

#include <QByteArrayView>
#include <QFuture>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

// Downloads an M3U/M3U8 playlist and turns it into a flat list of entries, in playlist order.
// The parser is lenient (no header needed, any line ending) and never fails.
class M3uService {
public:
    // A parsed playlist, shared as it is by the cache and every list derived from it.
    using Playlist = std::shared_ptr<const std::vector<M3uEntry>>;

    // Uses `api` (not owned) when given, else creates and owns an ApiClient.
    explicit M3uService(ApiClient *api = nullptr,
                        std::chrono::milliseconds timeout = std::chrono::milliseconds(20000));
    ~M3uService();
    M3uService(const M3uService &) = delete;
    M3uService &operator=(const M3uService &) = delete;

    // Refuses a URL that is not absolute (scheme, no fragment) with ParseException before any
    // request; download failures are those of ApiClient. Parsing runs on a worker and the future
    // finishes there (take big lists with Futures::takeResult(), never QFuture::takeResult()).
    QFuture<std::vector<M3uEntry>> fetchAndParse(const QString &url) const;
    // Gets the downloaded playlist as UTF-8 on the worker once it is parsed, for a caller that
    // keeps it.
    using KeepBody = std::function<void(QByteArray utf8)>;

    // fetchAndParse yielding the entries ready to share, reporting the download as it arrives
    // (on the UI thread). The body is freed as soon as it is parsed (and handed to `keep`).
    QFuture<Playlist> fetchPlaylist(const QString &url, ApiClient::Progress progress = {}, KeepBody keep = {}) const;

    static std::vector<M3uEntry> parse(const QString &text);
    // The same parser over UTF-8 bytes: what fetchAndParse runs on a downloaded body.
    static std::vector<M3uEntry> parseUtf8(QByteArrayView utf8);

    // Whether fetchAndParse accepts `url` (trimmed): an absolute URI with no fragment.
    static bool isAcceptableUrl(const QString &url);

private:
    template <typename Parsed, typename Parse>
    QFuture<Parsed> fetchWith(const QString &url, ApiClient::Progress progress, Parse parse, KeepBody keep = {}) const;

    ApiClient *m_api;
    std::unique_ptr<ApiClient> m_ownedApi;
    std::chrono::milliseconds m_timeout;
};
