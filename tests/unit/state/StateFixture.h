#pragma once

#include "support/LocalHttpServer.h"
#include "app/AppContainer.h"
#include "data/services/StorageService.h"

#include <QHash>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <memory>

// A fake Xtream Codes panel and playlist on a local test server, a fresh store and a state
// container wired to them (with its own keyring service name), as the program wires itself.
class StateFixture {
public:
    StateFixture();
    ~StateFixture();

    LocalHttpServer server;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<StorageService> storage;
    AppContainer::Options options;
    std::unique_ptr<AppContainer> container;

    QString serverUrl() const { return server.baseUrl(); }
    QString playlistUrl() const { return server.baseUrl() + QStringLiteral("/list.m3u"); }
    QString secondPlaylistUrl() const { return server.baseUrl() + QStringLiteral("/other.m3u"); }

    // Requests of one action (with "category_id" when given: "" means none), and playlist downloads.
    int requestsFor(const QString &action, const std::optional<QString> &categoryId = std::nullopt) const;
    int playlistDownloads(const QByteArray &path = "/list.m3u") const;
    int totalRequests() const { return int(server.requests().size()); }

    // The panel's replies can be changed by tests; `delayMs` slows list replies.
    QByteArray liveStreams = R"([{"stream_id":1,"name":"One","category_id":"5"},
                                 {"stream_id":2,"name":"Two","category_id":"3"},
                                 {"stream_id":3,"name":"Three","category_id":"5"}])";
    QByteArray vodStreams = R"([{"stream_id":"10","name":"Batman Begins","category_id":"7","rating":"7.5"},
                                {"stream_id":"11","name":"Manhattan","category_id":"8"}])";
    QByteArray series = R"([{"series_id":"20","name":"Mandalorian","category_id":"9"}])";
    QByteArray playlist = "#EXTM3U\n#EXTINF:-1 group-title=\"news\",Local News\nhttp://h/live/1.ts\n"
                          "#EXTINF:-1 group-title=\"Movies\",Film\nhttp://h/movie/u/p/2.mkv\n"
                          "#EXTINF:-1 group-title=\"Kids\",Cartoons\nhttp://h/live/3.ts\n";
    int listDelayMs = 0;

    // A second start of the program over the same store, keyring and caches: a new container
    // that restores the saved account.
    void restart();

    // Signs in to the fake panel with good credentials and waits until the source is set.
    bool signInXtream(const QString &name = QStringLiteral("Home"));
    bool signInPlaylist(const QString &name = QStringLiteral("Lists"), const QString &url = QString());
};
