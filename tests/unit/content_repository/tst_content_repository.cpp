/*
 * Checks how a ContentRepository loads, shares and drops playlists, how it builds stream URLs and
 * how it numbers live channels. Requests go to a local HTTP server that counts them, so a test can
 * prove that an answer came from memory. Most tests are table driven: a _data slot fills rows,
 * then the slot of the same name builds a fresh Fixture, runs the row and compares results and
 * request counts. The last test signs in, edits the account and refreshes through the app's own
 * state objects, where one running count covers all the steps.
 */
#include "app/AppContainer.h"
#include "core/network/ApiClient.h"
#include "data/repositories/ContentRepository.h"
#include "data/services/M3uService.h"
#include "data/services/StorageService.h"
#include "data/services/XtreamService.h"
#include "state/local/ActiveSourceNotifier.h"
#include "state/catalogue/CatalogueStates.h"

#include "support/AppFailures.h"
#include "support/LocalHttpServer.h"
#include "support/TestFutures.h"

#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

using Response = LocalHttpServer::Response;

namespace {

// Two live channels in two groups and one movie; `version` shows in every name, so a test can
// tell which download an answer came from.
QByteArray playlistText(int version)
{
    const QByteArray v = QByteArray::number(version);
    // Adjacent literals join before the + operators run, so the version lands just after News,
    // Cartoons and Film. The movie's address ends in a query, which puts "?token=1" behind the
    // extension that a test later expects to be plain "mkv".
    return "#EXTM3U\n"
           "#EXTINF:-1 group-title=\"news\",News " + v + "\nhttp://h/live/1.ts\n"
           "#EXTINF:-1 group-title=\"Kids\",Cartoons " + v + "\nhttp://h/live/2.ts\n"
           "#EXTINF:-1 group-title=\"Movies\",Film " + v + "\nhttp://h/movie/u/p/3.mkv?token=1\n";
}

// Turns a list of records into its size, so calls with different record types fit the one Call
// signature. A failed list skips the continuation and its failure passes on to the returned
// future, where the test can still read it.
template <typename Record>
QFuture<int> countOf(QFuture<std::vector<Record>> list)
{
    return list.then([](const std::vector<Record> &items) { return int(items.size()); });
}

// A url of nullopt gives a playlist account without an address, which the tests of calls that fail
// or answer without loading depend on.
Profile playlistProfile(const QString &id, const std::optional<QString> &url)
{
    Profile p;
    p.id = id;
    p.name = QStringLiteral("Lists");
    p.sourceTypeIndex = int(ProfileSourceType::M3u);
    p.m3uUrl = url;
    p.createdAt = QDateTime::currentDateTime();
    return p;
}

// The password is not part of the profile: callers pass it beside the profile in ActiveSource, or
// pass nullopt to test an account without one.
Profile xtreamProfile()
{
    Profile p;
    p.id = QStringLiteral("x1");
    p.name = QStringLiteral("Home");
    p.sourceTypeIndex = int(ProfileSourceType::Xtream);
    p.serverUrl = QStringLiteral("http://panel.example:8080");
    p.username = QStringLiteral("user");
    p.createdAt = QDateTime::currentDateTime();
    return p;
}

} // namespace

// A server with one playlist at /list.m3u whose answers a test can slow down, fail or change,
// and the repository over it.
struct Fixture {
    // The order of these members matters. Each object is built from the ones above it, and
    // destruction runs backwards, so the repository goes first and the server last.
    LocalHttpServer server;
    ApiClient api;
    XtreamService xtream{&api};
    M3uService m3u{&api};
    ContentRepository repo{xtream, m3u};
    int version = 1;          // the next download's playlist
    int failuresLeft = 0;     // answers that are a 500 before the playlist comes back
    int delayMs = 0;

    Fixture()
    {
        // Without a listening server no count or address would mean anything, so the whole run
        // ends here with the server's own error text.
        if (!server.listen())
            qFatal("cannot listen: %s", qPrintable(server.errorString()));
        // The handler reads the fields at each request, not when the route is set, so a test can
        // change them between calls. It captures this, so a Fixture must stay where it was built.
        server.route("/list.m3u", [this](const LocalHttpServer::Request &) {
            // Just one branch is evaluated, so a 500 does not use up a version. With failuresLeft
            // at 1 the first request fails and the second still brings version 1.
            Response answer = failuresLeft > 0 ? Response::withStatus(500, "down")
                                               : Response::withBody(playlistText(version++), "audio/x-mpegurl");
            if (failuresLeft > 0)
                --failuresLeft;
            return delayMs > 0 ? Response::delayed(answer, delayMs) : answer;
        });
    }

    // Two sources with different ids share the same address, so a test can tell caching by account
    // from caching by URL.
    ActiveSource source(const QString &id = QStringLiteral("p1")) const
    {
        return ActiveSource{playlistProfile(id, server.baseUrl() + QStringLiteral("/list.m3u")), std::nullopt};
    }
    // Counts every request the server has received on whatever route, failed answers included,
    // since the Fixture was built.
    int downloads() const { return int(server.requests().size()); }
};

using Scenario = std::function<void(Fixture &)>;
// Lets a test table hold a std::function as a column and QFETCH take it back out by this type
// name.
Q_DECLARE_METATYPE(Scenario)
// A call that needs no request, answering a number of items (or a check as 1 / -1).
using Call = std::function<QFuture<int>(ContentRepository &)>;
Q_DECLARE_METATYPE(Call)

class TestContentRepository : public QObject {
    Q_OBJECT

private slots:
    // QTest runs this before downloadsPerPlaylist, once to build the table. The second column is
    // the total number of requests after the whole scenario, so it also catches a download that
    // the scenario's own checks do not see.
    void downloadsPerPlaylist_data()
    {
        QTest::addColumn<Scenario>("scenario");
        QTest::addColumn<int>("downloads");

        QTest::newRow("lists and categories asked at once share one download") << Scenario([](Fixture &f) {
            // The delay holds the answer back while all five calls are made, so the later four
            // meet a download that is still running.
            f.delayMs = 150;
            const ActiveSource s = f.source();
            auto live = f.repo.getLiveChannels(s);
            auto news = f.repo.getLiveChannels(s, QStringLiteral("news"));
            auto movies = f.repo.getVodItems(s);
            auto liveGroups = f.repo.getCategories(s, ContentKind::Live);
            auto movieGroups = f.repo.getCategories(s, ContentKind::Vod);
            // This must come before the first outcome(), which waits for the download to end;
            // after that the number is 0, as checked further down.
            QCOMPARE(f.repo.runningPlaylistDownloads(), 1);
            const auto channels = outcome(live);
            QVERIFY(channels);
            QCOMPARE(channels->size(), size_t(2));
            // The empty fallback turns a failed call into a size mismatch of 0 against 1, instead
            // of reading a value that is not there.
            QCOMPARE(outcome(news).value_or(std::vector<LiveChannel>()).size(), size_t(1));
            const auto films = outcome(movies);
            QVERIFY(films);
            // The entry's address ends in "3.mkv?token=1", so this holds only if the query is cut
            // off before the extension is taken.
            QCOMPARE(films->front().containerExtension, QStringLiteral("mkv"));
            const auto groups = outcome(liveGroups);
            QVERIFY(groups);
            // The playlist names "news" before "Kids", so finding Kids in front shows that
            // categories do not come in file order.
            QCOMPARE(groups->front().name, QStringLiteral("Kids"));
            QCOMPARE(outcome(movieGroups).value_or(std::vector<Category>()).size(), size_t(1));
            QCOMPARE(f.repo.runningPlaylistDownloads(), 0);
            // Later calls read the cache.
            QVERIFY(outcome(f.repo.getLiveChannels(s)));
        }) << 1;

        QTest::newRow("a failed download is not kept; the next call tries again") << Scenario([](Fixture &f) {
            // One 500, then normal answers. The two calls below share the failing request, and the
            // call after them makes the second one, which gives the expected count of 2.
            f.failuresLeft = 1;
            f.delayMs = 100;
            const ActiveSource s = f.source();
            auto first = f.repo.getLiveChannels(s);
            auto joined = f.repo.getVodItems(s); // waits for the same failing download
            TELVORA_AWAIT(first);
            TELVORA_AWAIT(joined);
            QCOMPARE(failureInfo(failureOf(first)).message, QStringLiteral("Server responded with status 500."));
            QCOMPARE(failureInfo(failureOf(joined)).message, QStringLiteral("Server responded with status 500."));
            // A failure that left an entry behind would make the next call answer from it instead
            // of asking the server again.
            QVERIFY(!f.repo.hasCachedPlaylist(s.profile.id));
            const auto again = outcome(f.repo.getLiveChannels(s));
            QVERIFY(again);
            QCOMPARE(again->size(), size_t(2));
        }) << 2;

        QTest::newRow("invalidating during a download makes the next call load afresh") << Scenario([](Fixture &f) {
            // Long enough that the first request is still open when the cache is invalidated. The
            // server hands out version 1 and then version 2, so the names below show which
            // download served which call.
            f.delayMs = 300;
            const ActiveSource s = f.source();
            auto before = f.repo.getLiveChannels(s);
            f.repo.invalidateM3uCache(s.profile.id);
            // This call must not join the download started before the invalidation. It opens a
            // second request, while the first caller still gets its own answer.
            auto after = f.repo.getLiveChannels(s);
            const auto old = outcome(before);
            const auto fresh = outcome(after);
            QVERIFY(old && fresh);
            QCOMPARE(old->front().name, QStringLiteral("News 1"));  // asked before: the first download
            QCOMPARE(fresh->front().name, QStringLiteral("News 2"));
            // The cache holds the fresh playlist, never the one overtaken by the invalidation.
            const auto cached = outcome(f.repo.getLiveChannels(s));
            // The row expects 2 requests in total, so this third read has to come from memory as
            // well as carry the newer name.
            QVERIFY(cached);
            QCOMPARE(cached->front().name, QStringLiteral("News 2"));
        }) << 2;

        // Request 1 fills the cache, the invalidation empties it and request 2 fills it again. The
        // movies then come from that second download, so the count stays at 2.
        QTest::newRow("invalidating after the download loads afresh once") << Scenario([](Fixture &f) {
            const ActiveSource s = f.source();
            QVERIFY(outcome(f.repo.getLiveChannels(s)));
            f.repo.invalidateM3uCache(s.profile.id);
            f.repo.invalidateM3uCache(QStringLiteral("not cached")); // nothing happens
            QVERIFY(outcome(f.repo.getLiveChannels(s)));
            QVERIFY(outcome(f.repo.getVodItems(s)));
        }) << 2;

        // Both sources point at the same address and differ only in id, so 2 requests show that
        // downloads are shared per account and not per URL.
        QTest::newRow("each account downloads its own playlist") << Scenario([](Fixture &f) {
            auto a = f.repo.getLiveChannels(f.source(QStringLiteral("a")));
            auto b = f.repo.getLiveChannels(f.source(QStringLiteral("b")));
            QVERIFY(outcome(a) && outcome(b));
        }) << 2;

        QTest::newRow("a checked playlist handed over is used without the network") << Scenario([](Fixture &f) {
            const ActiveSource s = f.source();
            // This is the single request of the row. It goes by address alone, with no account id,
            // so its result belongs to no account until it is adopted below.
            const auto checked = outcome(f.repo.fetchPlaylist(*s.profile.m3uUrl));
            QVERIFY(checked);
            f.repo.adoptCheckedPlaylist(s.profile.id, *s.profile.m3uUrl, *checked);
            // As after editing the account in use: the old cache goes, the checked playlist stays.
            f.repo.invalidateM3uCache(s.profile.id);
            auto live = f.repo.getLiveChannels(s);
            auto groups = f.repo.getCategories(s, ContentKind::Vod);
            QVERIFY(outcome(live) && outcome(groups));
            // Once it has served a call, the adopted playlist counts as the account's cached one.
            QVERIFY(f.repo.hasCachedPlaylist(s.profile.id));
        }) << 1;

        QTest::newRow("a checked playlist of another address is not used") << Scenario([](Fixture &f) {
            const ActiveSource s = f.source();
            const auto checked = outcome(f.repo.fetchPlaylist(*s.profile.m3uUrl));
            QVERIFY(checked);
            // The adopted playlist is tied to an address as well as an id. The id matches here but
            // the address does not, so the load below makes request 2.
            f.repo.adoptCheckedPlaylist(s.profile.id, QStringLiteral("http://elsewhere/list.m3u"), *checked);
            QVERIFY(outcome(f.repo.getLiveChannels(s)));
        }) << 2;
    }

    void downloadsPerPlaylist()
    {
        QFETCH(Scenario, scenario);
        QFETCH(int, downloads);
        Fixture f;
        scenario(f);
        // QVERIFY and QCOMPARE inside a scenario return from the lambda alone. Without this check
        // the test would go on and add a misleading count error to the real one.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(f.downloads(), downloads);
    }

    // The paths the player relies on: a direct URL wins, otherwise the Xtream form by kind.
    void streamUrls_data()
    {
        // The URLs are built while the table is filled, as the functions are static and need no
        // repository. The test slot then just compares two strings.
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");

        // The space in the password shows that credentials go into the path as they are: the
        // expected URLs contain "pa ss" and not a percent-encoded form.
        const ActiveSource xtream{xtreamProfile(), QStringLiteral("pa ss")};
        // A playlist account that also carries server fields: its entries' own URLs still win.
        Profile mixed = xtreamProfile();
        mixed.sourceTypeIndex = int(ProfileSourceType::M3u);
        const ActiveSource playlist{mixed, std::nullopt};
        const QString base = QStringLiteral("http://panel.example:8080");

        LiveChannel channel;
        channel.streamId = QStringLiteral("7");
        // The copies keep the stream id, and for the movie the extension too, so a full Xtream URL
        // could also be built and the direct one has to win over it.
        LiveChannel direct = channel;
        direct.directUrl = QStringLiteral("http://cdn/live/7.m3u8");
        VodItem movie;
        movie.streamId = QStringLiteral("10");
        movie.containerExtension = QStringLiteral("mkv");
        VodItem directMovie = movie;
        directMovie.setPlaylistStream(QStringLiteral("http://cdn/movie/10.mkv"), {});
        Episode episode;
        episode.id = QStringLiteral("55");
        episode.containerExtension = QStringLiteral("avi");
        const std::optional<QString> none;
        const std::optional<QString> given = QStringLiteral("http://cdn/x.ts");

        // The channel is given no extension here, yet the expected URL ends in ".ts". Movies and
        // episodes use the extension of their own record.
        QTest::newRow("live, Xtream form with ts") << ContentRepository::liveStreamUrl(xtream, channel)
                                                   << base + "/live/user/pa ss/7.ts";
        QTest::newRow("live, direct URL wins") << ContentRepository::liveStreamUrl(xtream, direct)
                                               << "http://cdn/live/7.m3u8";
        QTest::newRow("live, playlist account with server fields")
            << ContentRepository::liveStreamUrl(playlist, direct) << "http://cdn/live/7.m3u8";
        QTest::newRow("movie, Xtream form with its extension") << ContentRepository::vodStreamUrl(xtream, movie)
                                                               << base + "/movie/user/pa ss/10.mkv";
        QTest::newRow("movie, direct URL wins") << ContentRepository::vodStreamUrl(xtream, directMovie)
                                                << "http://cdn/movie/10.mkv";
        QTest::newRow("episode") << ContentRepository::seriesEpisodeUrl(xtream, episode)
                                 << base + "/series/user/pa ss/55.avi";
        QTest::newRow("raw, direct URL ignores kind, id and extension")
            << ContentRepository::rawStreamUrl(xtream, given, QStringLiteral("mp4"), QStringLiteral("1"),
                                               ContentKind::Series)
            << "http://cdn/x.ts";
        // The kind picks the first path segment: Live gives "/live/", Vod gives "/movie/" and
        // Series gives "/series/". The rest is user, password, id and extension in that order.
        QTest::newRow("raw, live") << ContentRepository::rawStreamUrl(xtream, none, QStringLiteral("ts"),
                                                                      QStringLiteral("1"), ContentKind::Live)
                                   << base + "/live/user/pa ss/1.ts";
        QTest::newRow("raw, movie") << ContentRepository::rawStreamUrl(xtream, none, QStringLiteral("mp4"),
                                                                       QStringLiteral("2"), ContentKind::Vod)
                                    << base + "/movie/user/pa ss/2.mp4";
        QTest::newRow("raw, series") << ContentRepository::rawStreamUrl(xtream, none, QStringLiteral("mkv"),
                                                                        QStringLiteral("3"), ContentKind::Series)
                                     << base + "/series/user/pa ss/3.mkv";
        // A missing password leaves its path segment empty instead of dropping it, hence the two
        // slashes in "/live/user//4.ts".
        QTest::newRow("raw, Xtream without password")
            << ContentRepository::rawStreamUrl(ActiveSource{xtreamProfile(), std::nullopt}, none,
                                               QStringLiteral("ts"), QStringLiteral("4"), ContentKind::Live)
            << base + "/live/user//4.ts";
    }

    void streamUrls()
    {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        QCOMPARE(url, expected);
    }

    // Playlist calls that answer without any request, and how.
    void callsWithoutTheNetwork_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QString>("failure"); // empty: succeeds
        QTest::addColumn<int>("items");

        // The lambdas below copy this source with [=]. They run after this function has returned,
        // so capturing it by reference would leave them with a dead object.
        const ActiveSource noUrl{playlistProfile(QStringLiteral("n"), std::nullopt), std::nullopt};
        const QString noPlaylist = QStringLiteral("This profile has no playlist URL.");

        QTest::newRow("live channels without a playlist URL")
            << Call([=](ContentRepository &r) { return countOf(r.getLiveChannels(noUrl)); }) << noPlaylist << 0;
        QTest::newRow("movies without a playlist URL")
            << Call([=](ContentRepository &r) { return countOf(r.getVodItems(noUrl, QStringLiteral("Movies"))); })
            << noPlaylist << 0;
        QTest::newRow("live categories without a playlist URL")
            << Call([=](ContentRepository &r) { return countOf(r.getCategories(noUrl, ContentKind::Live)); })
            << noPlaylist << 0;
        // The same source that makes live categories fail succeeds here, so series are answered
        // before the playlist URL is looked at.
        QTest::newRow("series categories are empty without loading")
            << Call([=](ContentRepository &r) { return countOf(r.getCategories(noUrl, ContentKind::Series)); })
            << QString() << 0;
        QTest::newRow("series are empty without loading")
            << Call([=](ContentRepository &r) { return countOf(r.getSeries(noUrl)); }) << QString() << 0;
        // The item passed in comes back inside the details, with its name kept and no plot or
        // backdrop added. The lambda folds these checks into one number to fit Call.
        QTest::newRow("movie details are an empty record") << Call([=](ContentRepository &r) {
            VodItem item;
            item.streamId = QStringLiteral("m3u_3");
            item.name = QStringLiteral("Film");
            return r.getVodDetails(noUrl, item).then([](const VodDetails &d) {
                return d.item.name == QLatin1String("Film") && d.plot.isEmpty() && !d.backdropUrl ? 1 : -1;
            });
        }) << QString() << 1;
        // The continuation is skipped when the call fails, so its 0 is never compared; the row is
        // judged by the failure text.
        QTest::newRow("series details need an Xtream account") << Call([=](ContentRepository &r) {
            return r.getSeriesDetails(noUrl, SeriesItem{}).then([](const SeriesDetails &) { return 0; });
        }) << QStringLiteral("Series details require an Xtream Codes account.") << 0;
    }

    void callsWithoutTheNetwork()
    {
        QFETCH(Call, call);
        QFETCH(QString, failure);
        QFETCH(int, items);
        Fixture f;
        QFuture<int> result = call(f.repo);
        TELVORA_AWAIT(result);
        // Rows that should succeed carry an empty text, so this line also fails when such a call
        // reports an error.
        QCOMPARE(failureInfo(failureOf(result)).message, failure);
        // result() rethrows the stored exception of a failed future, so the number is read just
        // for the rows that expect success.
        if (failure.isEmpty())
            QCOMPARE(result.result(), items);
        QCOMPARE(f.downloads(), 0);
        QCOMPARE(f.repo.runningPlaylistDownloads(), 0);
    }

    // Channel numbers as the lists arrive: Xtream's "num" (number or text), a playlist's
    // "tvg-chno" or "channel-number", else the position in the account's whole live list, also
    // for the channels of one category; duplicates stay in list order.
    void channelNumbers_data()
    {
        QTest::addColumn<bool>("xtream");
        QTest::addColumn<QByteArray>("whole");    // the reply for the whole live list
        QTest::addColumn<QByteArray>("category"); // the reply for category "c" (Xtream only)
        QTest::addColumn<QString>("asked");       // the category asked for; empty: all
        QTest::addColumn<QString>("expected");    // name=number, in list order
        QTest::addColumn<int>("requests");

        // A and D keep their shared 101, and B's text "7" becomes 7. C has no number, E has 0 and
        // F has 2.5; none of these is usable, so they get their positions 3, 5 and 6.
        const QByteArray xtreamWhole =
            R"([{"stream_id":1,"name":"A","num":101,"category_id":"c"},
                {"stream_id":2,"name":"B","num":"7","category_id":"d"},
                {"stream_id":3,"name":"C","category_id":"c"},
                {"stream_id":4,"name":"D","num":101,"category_id":"c"},
                {"stream_id":5,"name":"E","num":0,"category_id":"d"},
                {"stream_id":6,"name":"F","num":2.5,"category_id":"c"}])";
        QTest::newRow("xtream: num, text num, missing, duplicate, zero, fraction")
            << true << xtreamWhole << QByteArray() << QString() << "A=101 B=7 C=3 D=101 E=5 F=6" << 1;
        QTest::newRow("xtream: a category with every num needs one request")
            << true << xtreamWhole
            << QByteArray(R"([{"stream_id":1,"name":"A","num":101,"category_id":"c"},
                              {"stream_id":4,"name":"D","num":101,"category_id":"c"}])")
            << "c" << "A=101 D=101" << 1;
        // C is second and F third in the category reply, but third and sixth in the whole list.
        // The numbers 3 and 6 therefore need the whole list, which is the second request.
        QTest::newRow("xtream: a category without num numbers by the whole list")
            << true << xtreamWhole
            << QByteArray(R"([{"stream_id":1,"name":"A","num":101,"category_id":"c"},
                              {"stream_id":3,"name":"C","category_id":"c"},
                              {"stream_id":6,"name":"F","category_id":"c"}])")
            << "c" << "A=101 C=3 F=6" << 2;

        // Film stands between A and B but takes no position, so C is 3 and not 4. The spaces
        // around 7 are trimmed, and "x1" is no number, so E falls back to 5.
        const QByteArray playlist = "#EXTM3U\n"
                                    "#EXTINF:-1 tvg-chno=\"101\" group-title=\"c\",A\nhttp://h/live/1.ts\n"
                                    "#EXTINF:-1 group-title=\"d\",Film\nhttp://h/movie/u/p/9.mkv\n"
                                    "#EXTINF:-1 channel-number=\" 7 \" group-title=\"d\",B\nhttp://h/live/2.ts\n"
                                    "#EXTINF:-1 group-title=\"c\",C\nhttp://h/live/3.ts\n"
                                    "#EXTINF:-1 tvg-chno=\"101\" group-title=\"c\",D\nhttp://h/live/4.ts\n"
                                    "#EXTINF:-1 tvg-chno=\"x1\" group-title=\"c\",E\nhttp://h/live/5.ts\n";
        QTest::newRow("playlist: tvg-chno, channel-number, missing (movies not counted), duplicate, not a number")
            << false << playlist << QByteArray() << QString() << "A=101 B=7 C=3 D=101 E=5" << 1;
        // Within the group C would be second and E fourth. They keep 3 and 5 because positions are
        // given before the group is picked out, and the single download holds all that is needed.
        QTest::newRow("playlist: one group keeps the positions of the whole list")
            << false << playlist << QByteArray() << "c" << "A=101 C=3 D=101 E=5" << 1;
    }

    void channelNumbers()
    {
        QFETCH(bool, xtream);
        QFETCH(QByteArray, whole);
        QFETCH(QByteArray, category);
        QFETCH(QString, asked);
        QFETCH(QString, expected);
        QFETCH(int, requests);

        Fixture f;
        // The handlers hold references to the row's values. Those are declared before the Fixture
        // and so outlive its server.
        f.server.route("/player_api.php", [&](const LocalHttpServer::Request &request) {
            // The two kinds of Xtream request share one path, so the query decides: a request
            // naming category "c" gets the category reply, others get the whole list.
            return Response::json(request.query().contains("category_id=c") ? category : whole);
        });
        f.server.route("/numbered.m3u", [&](const LocalHttpServer::Request &) {
            return Response::withBody(whole, "audio/x-mpegurl");
        });
        ActiveSource source;
        if (xtream) {
            Profile profile = xtreamProfile();
            profile.serverUrl = f.server.baseUrl();
            source = ActiveSource{profile, QStringLiteral("secret")};
        } else {
            source = ActiveSource{playlistProfile(QStringLiteral("p"), f.server.baseUrl() + QStringLiteral("/numbered.m3u")),
                                  std::nullopt};
        }
        // An empty column means no category at all, which is passed as nullopt and not as a
        // category with an empty name.
        auto channels = f.repo.getLiveChannels(source, asked.isEmpty() ? std::nullopt : std::optional<QString>(asked));
        TELVORA_AWAIT(channels);
        QVERIFY(!failureOf(channels));
        // Joining the channels into one text checks names, numbers and order in a single
        // comparison, and a failure shows the full list.
        QStringList shown;
        for (const LiveChannel &c : channels.result())
            shown << c.name + QLatin1Char('=') + QString::number(c.number);
        QCOMPARE(shown.join(QLatin1Char(' ')), expected);
        QCOMPARE(f.downloads(), requests);
    }

    // Through the real state layer: signing in to a playlist account, then loading every list
    // the media sync screen watches, downloads the playlist once; so does editing it.
    void signInAndMediaSyncDownloadOnce()
    {
        Fixture f;
        // Declared before the storage so that the directory is removed after the objects that use
        // it are gone.
        QTemporaryDir dir;
        StorageService storage(dir.path());
        storage.init();
        AppContainer container(&storage, false);
        ActiveSourceNotifier &active = container.activeSource();
        // The notifier gets its first value some time after the container is built, and the
        // sign-in below should start from that settled state.
        QTRY_VERIFY(active.hasValue());

        // What the media sync screen watches, until the lists it counts have loaded.
        using Counts = std::tuple<size_t, size_t, size_t>;
        // Fills a reference instead of returning the counts, because QTRY_VERIFY contains a plain
        // return and so needs a function without a result.
        const auto syncAll = [&](Counts &counts) {
            auto &catalogue = container.catalogue();
            // Holding these pointers keeps the lists watched until the lambda ends. They are not
            // waited for or counted, but a download they started would show in the request count.
            const std::vector<std::shared_ptr<StateNode>> watched{
                catalogue.seriesItems(), catalogue.categories(ContentKind::Vod),
                catalogue.categories(ContentKind::Series)};
            auto live = catalogue.liveChannels();
            auto movies = catalogue.vodItems();
            auto groups = catalogue.categories(ContentKind::Live);
            QTRY_VERIFY(live->state().isData() && movies->state().isData() && groups->state().isData());
            counts = {live->state().value().size(), movies->state().value().size(), groups->state().value().size()};
        };
        // Live channels, movies and live groups, in the order syncAll stores them: playlistText
        // has two channels, one film and the groups "news" and "Kids".
        const Counts expected{2, 1, 2};
        Counts counts;

        // A list watched from before the sign-in, as the router's screens keep theirs.
        auto &catalogue = container.catalogue();
        auto live = catalogue.liveChannels();
        QVERIFY(done(active.loginM3u(std::nullopt, f.server.baseUrl() + "/list.m3u", QStringLiteral("Lists"))));
        QVERIFY(active.signedIn());
        syncAll(counts);
        QCOMPARE(counts, expected);
        // One request covers both the sign-in and all the lists, so nothing that watches the
        // catalogue may load the playlist for itself.
        QCOMPARE(f.downloads(), 1);

        // Editing the account in use checks the new playlist, and the catalogue reloads from it.
        f.server.route("/other.m3u", Response::withBody(playlistText(9), "audio/x-mpegurl"));
        // A copy, so the old profile stays intact while the update replaces the current one.
        const Profile existing = active.current()->profile;
        QVERIFY(done(active.updateM3uProfile(std::nullopt, existing, f.server.baseUrl() + "/other.m3u",
                                             QStringLiteral("Edited"))));
        // The list held since before the sign-in must reach the new content by itself. While it
        // has no data the expression gives an empty text, so value() is not read too early and the
        // comparison is tried again.
        QTRY_COMPARE(live->state().isData() ? live->state().value().front().name : QString(),
                     QStringLiteral("News 9"));
        syncAll(counts);
        QCOMPARE(counts, expected);
        // The count runs on from the sign-in: one request for "/list.m3u" and one for
        // "/other.m3u".
        QCOMPARE(f.downloads(), 2);

        // A refresh downloads it again, once.
        catalogue.syncActiveSourceContent();
        syncAll(counts);
        QCOMPARE(counts, expected);
        QCOMPARE(f.downloads(), 3);
    }
};

// Supplies a main with an event loop but no GUI, which the local server, the futures and the QTRY
// waits need. The class is declared in a .cpp file, so its moc output has to be included below.
QTEST_GUILESS_MAIN(TestContentRepository)
#include "tst_content_repository.moc"
