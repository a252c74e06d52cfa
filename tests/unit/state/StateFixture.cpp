/*
 * Answers panel and playlist requests from a local server and builds a store and a state container
 * over a temporary folder. The panel handler checks the credentials, then picks a reply by the
 * action parameter, reading the fixture's reply fields at the moment of the request, so a test can
 * change an answer between two loads. The sign-in helpers go through the container's active source
 * and wait for its future, and the counters read the server's log of requests. The container holds
 * a raw pointer to the store, so the store is made first and dropped last.
 */
#include "StateFixture.h"

#include "support/TestFutures.h"
#include "data/services/SecureStorageService.h"
#include "state/local/ActiveSourceNotifier.h"

#include <QCoreApplication>
#include <QRandomGenerator>

namespace {

// A parameter that is missing gives an empty string, the same as one sent empty. The handler and
// requestsFor both rely on this to treat "no category" as "".
QString queryValue(const LocalHttpServer::Request &request, const QString &name)
{
    return QUrlQuery(QString::fromUtf8(request.query())).queryItemValue(name, QUrl::FullyDecoded);
}

} // namespace

StateFixture::StateFixture() : dir(std::make_unique<QTemporaryDir>())
{
    QVERIFY(server.listen());
    server.route("/player_api.php", [this](const LocalHttpServer::Request &request) {
        const QString user = queryValue(request, QStringLiteral("username"));
        const QString password = queryValue(request, QStringLiteral("password"));
        // A bad user or password is answered with an ordinary JSON body whose auth is 0, whatever
        // the action, so a rejected sign-in is told from the body.
        if (user != QLatin1String("user") || password != QLatin1String("pass"))
            return LocalHttpServer::Response::json(R"({"user_info":{"auth":0}})");
        const QString action = queryValue(request, QStringLiteral("action"));
        const QString category = queryValue(request, QStringLiteral("category_id"));
        // The delay is read when a request is answered and applies to list replies alone. The
        // account check and the short guide skip it, so signing in stays quick while lists are
        // slow.
        auto list = [this](const QByteArray &body) {
            return listDelayMs > 0 ? LocalHttpServer::Response::delayed(LocalHttpServer::Response::json(body), listDelayMs)
                                   : LocalHttpServer::Response::json(body);
        };
        // A request with good credentials and no action is the account check.
        if (action.isEmpty())
            return LocalHttpServer::Response::json(
                R"({"user_info":{"auth":1,"status":"Active","exp_date":"1893456000"},"server_info":{}})");
        if (action == QLatin1String("get_live_categories"))
            return list(R"([{"category_id":"5","category_name":"News"},{"category_id":"3","category_name":"Sport"}])");
        if (action == QLatin1String("get_vod_categories"))
            return list(R"([{"category_id":"7","category_name":"Action"}])");
        if (action == QLatin1String("get_series_categories"))
            return list(R"([{"category_id":"9","category_name":"Drama"}])");
        if (action == QLatin1String("get_live_streams"))
            return list(liveStreams);
        // With any category the reply is this one fixed movie: it is not filtered from vodStreams,
        // so a test that changes vodStreams changes the uncategorised list alone.
        if (action == QLatin1String("get_vod_streams"))
            return list(category.isEmpty() ? vodStreams : QByteArray(R"([{"stream_id":"10","name":"Batman Begins","category_id":"7"}])"));
        if (action == QLatin1String("get_series"))
            return list(series);
        // The stream id is not looked at, so every channel gets the same single programme.
        if (action == QLatin1String("get_short_epg"))
            return LocalHttpServer::Response::json(
                R"({"epg_listings":[{"title":"TmV3cw==","start":"2020-01-01 10:00:00","end":"4102444800","now_playing":1}]})");
        return LocalHttpServer::Response::json("[]");
    });
    // The body is the playlist field as it stands at the time of the download.
    server.route("/list.m3u", [this](const LocalHttpServer::Request &) {
        return LocalHttpServer::Response::withBody(playlist, "audio/x-mpegurl");
    });
    server.route("/other.m3u", [](const LocalHttpServer::Request &) {
        return LocalHttpServer::Response::withBody("#EXTM3U\n#EXTINF:-1 group-title=\"Other\",Else\nhttp://h/9.ts\n",
                                                   "audio/x-mpegurl");
    });

    storage = std::make_unique<StorageService>(dir->path());
    storage->init();
    // Apart from other runs and from a real installation on the same keyring.
    options.keyringService = QStringLiteral("TelvoraStateTest-%1-%2")
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(QRandomGenerator::global()->generate());
    // The options are kept as a member so that restart() builds on the same keyring service and
    // cache folder.
    options.catalogueCacheFolder = dir->path() + QStringLiteral("/catalogues");
    container = std::make_unique<AppContainer>(storage.get(), false, options);
}

// The old container is gone before the new one is built, so the two never work on the store
// together. References taken from the old container are invalid afterwards.
void StateFixture::restart()
{
    container.reset();
    // Objects released with deleteLater wait for an event loop, so their deletion is forced here,
    // before the new container exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    container = std::make_unique<AppContainer>(storage.get(), false, options);
}

// The temporary folder and the server are members, so they outlive both of these.
StateFixture::~StateFixture()
{
    container.reset();
    storage.reset();
}

// After one load of all movies and one of category 7, "get_vod_streams" counts 2 without a
// category, 1 with "" and 1 with "7".
int StateFixture::requestsFor(const QString &action, const std::optional<QString> &categoryId) const
{
    int n = 0;
    for (const auto &request : server.requests()) {
        if (request.path() != "/player_api.php" || queryValue(request, QStringLiteral("action")) != action)
            continue;
        if (categoryId && queryValue(request, QStringLiteral("category_id")) != *categoryId)
            continue;
        ++n;
    }
    return n;
}

int StateFixture::playlistDownloads(const QByteArray &path) const
{
    int n = 0;
    for (const auto &request : server.requests())
        n += request.path() == path ? 1 : 0;
    return n;
}

// The future also finishes when the panel refuses, so finishing is not enough: from a signed-out
// start, a refusal leaves current() null and gives false.
bool StateFixture::signInXtream(const QString &name)
{
    auto &active = container->activeSource();
    if (!awaitFinished(active.loginXtream(name, QStringLiteral("pass"), serverUrl(), QStringLiteral("user"))))
        return false;
    return active.current() != nullptr;
}

// An empty url stands for the fixture's own playlist.
bool StateFixture::signInPlaylist(const QString &name, const QString &url)
{
    auto &active = container->activeSource();
    if (!awaitFinished(active.loginM3u(std::nullopt, url.isEmpty() ? playlistUrl() : url, name)))
        return false;
    return active.current() != nullptr;
}
