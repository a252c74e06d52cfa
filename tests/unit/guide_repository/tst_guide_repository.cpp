/*
 * Runs GuideRepository against a local HTTP server and checks which guide it returns, how many
 * requests that took and what it leaves on disk. A Fixture serves a playlist, a panel and their
 * guides; a test picks an account with playlist() or panel(), calls get(), then may change clock,
 * version or failing and call again. The version in the programme title tells a fresh download
 * from a kept guide, and the request count confirms it. makeRepository() drops what the repository
 * holds in memory but leaves the cache folder, so the next answer has to come from a file or the
 * server.
 */
#include "core/network/ApiClient.h"
#include "data/repositories/ContentRepository.h"
#include "data/repositories/GuideRepository.h"
#include "data/services/M3uService.h"
#include "data/services/XtreamService.h"

#include "support/AppFailures.h"
#include "support/LocalHttpServer.h"
#include "support/TestFutures.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <zlib.h>

using Response = LocalHttpServer::Response;
Q_DECLARE_METATYPE(LocalHttpServer::Response)

namespace {

constexpr qint64 kNow = 1765800000; // a fixed "now" the guide is written around
const QString kPassword = QStringLiteral("s3cret&pw");

QByteArray xmltvTime(qint64 utc)
{
    // UTC is asked for by name and written as the offset, so the times do not depend on the zone
    // of the machine.
    return QDateTime::fromSecsSinceEpoch(utc, Qt::UTC).toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1()
           + " +0000";
}

QByteArray programme(const QByteArray &channel, qint64 start, qint64 stop, const QByteArray &title)
{
    return "<programme start=\"" + xmltvTime(start) + "\" stop=\"" + xmltvTime(stop) + "\" channel=\"" + channel
           + "\"><title>" + title + "</title></programme>\n";
}

// Channel "news.uk" has a programme on air at `now` whose title carries `version`, one two days
// ago (outside what is kept) and one next; "other.id" belongs to no channel of the account.
QByteArray guideXml(int version = 1, qint64 now = kNow)
{
    const QByteArray v = QByteArray::number(version);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n"
           "<channel id=\"news.uk\"><display-name>News</display-name></channel>\n"
           + programme("news.uk", now - 2 * 86400, now - 2 * 86400 + 3600, "Old")
           + programme("news.uk", now - 1800, now + 1800, "Headlines " + v)
           + programme("news.uk", now + 1800, now + 3600, "Weather")
           + programme("other.id", now - 1800, now + 1800, "Elsewhere") + "</tv>\n";
}

QByteArray gzipped(const QByteArray &data)
{
    z_stream zs{};
    // 15 is the largest window, and the added 16 makes zlib write a gzip header and trailer in
    // place of its own format.
    deflateInit2(&zs, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // deflateBound() gives the worst case for this stream, so a single deflate() with Z_FINISH can
    // take all the input. The buffer is then cut to total_out, the part really written.
    QByteArray out(int(deflateBound(&zs, uLong(data.size()))) + 32, Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    deflate(&zs, Z_FINISH);
    out.truncate(qsizetype(zs.total_out));
    deflateEnd(&zs);
    return out;
}

QStringList titlesOf(const ProgrammeGuide &guide, const QString &streamId)
{
    QStringList out;
    for (const GuideProgramme &p : guide.programmesOf(streamId))
        out << p.title;
    return out;
}

} // namespace

// A local server with a playlist, an Xtream panel and their guides, and a repository over it
// with its own cache folder and clock.
struct Fixture {
    // Order matters: the services are built on api, content on the services, and repo on api and
    // content, so each is made after what it uses and destroyed before it.
    LocalHttpServer server;
    ApiClient api;
    XtreamService xtream{&api};
    M3uService m3u{&api};
    ContentRepository content{xtream, m3u};
    QTemporaryDir cacheDir;
    // Both the repository's now and the time guide replies are written around. After clock += 13 *
    // 3600 a fresh guide therefore again has Headlines on air.
    qint64 clock = kNow;
    int version = 1;
    bool gzip = false;
    Response failure;       // answered instead of the guide while `failing`
    bool failing = false;
    std::unique_ptr<GuideRepository> repo;

    Fixture()
    {
        // A failed QVERIFY would only leave the constructor and let the test run on without a
        // server, so this ends the program.
        if (!server.listen())
            qFatal("%s", qPrintable(server.errorString()));
        server.route("/list.m3u", Response::withBody("#EXTM3U\n#EXTINF:-1 tvg-id=\"news.uk\" group-title=\"News\",News\n"
                                                     "http://h/1.ts\n#EXTINF:-1 group-title=\"News\",Sport\nhttp://h/2.ts\n",
                                                     "audio/x-mpegurl"));
        server.route("/player_api.php", Response::json(R"([{"stream_id":7,"name":"News","category_id":"1",
                                                           "epg_channel_id":"news.uk"},
                                                          {"stream_id":8,"name":"Other","category_id":"1",
                                                           "epg_channel_id":null}])"));
        // Looks at the fields on each request, not when the route is set, so a test can switch
        // version, gzip or failing between two calls. Both accounts get the same guide, at
        // different paths.
        const auto guide = [this](const LocalHttpServer::Request &) {
            if (failing)
                return failure;
            return gzip ? Response::withBody(gzipped(guideXml(version, clock)), "application/gzip")
                        : Response::withBody(guideXml(version, clock), "application/xml");
        };
        server.route("/guide.xml", guide);
        server.route("/xmltv.php", guide);
        makeRepository();
    }

    void makeRepository()
    {
        // The clock is read through this on each call, so a later change reaches a repository that
        // already exists. The new one replaces the old in memory while cacheDir stays, as on a
        // restart.
        repo = std::make_unique<GuideRepository>(api, content, cacheDir.path(), [this] { return clock; });
    }

    ActiveSource playlist(std::optional<QString> epgUrl = QString()) const
    {
        Profile p;
        p.id = QStringLiteral("acc-1");
        p.name = QStringLiteral("Lists");
        p.sourceTypeIndex = int(ProfileSourceType::M3u);
        p.m3uUrl = server.url("/list.m3u").toString();
        // Three meanings in one argument: the default empty string becomes the server's
        // /guide.xml, nullopt leaves the account without an address, and other text is taken as it
        // is. Blanks such as "  " are not empty, so they get through to the repository.
        p.epgUrl = epgUrl && epgUrl->isEmpty() ? server.url("/guide.xml").toString() : epgUrl;
        p.createdAt = QDateTime::currentDateTime();
        return ActiveSource{p, std::nullopt};
    }

    ActiveSource panel() const
    {
        Profile p;
        p.id = QStringLiteral("acc-2");
        p.name = QStringLiteral("Panel");
        p.sourceTypeIndex = int(ProfileSourceType::Xtream);
        p.serverUrl = server.baseUrl();
        p.username = QStringLiteral("viewer");
        p.createdAt = QDateTime::currentDateTime();
        // The password travels beside the profile, not in it. No epgUrl is set, so the guide has
        // to come from the panel's /xmltv.php.
        return ActiveSource{p, kPassword};
    }

    int guideRequests() const
    {
        int n = 0;
        for (const auto &r : server.requests())
            n += r.path() == "/guide.xml" || r.path() == "/xmltv.php";
        return n;
    }

    std::optional<GuideRepository::Guide> get(const ActiveSource &source, bool refresh = false)
    {
        // A failed call comes back as an empty optional, which is why tests first check that there
        // is a guide at all. failureWithNothingKeptReachesTheCaller() needs the failure itself and
        // so calls getGuide() directly.
        return outcome(repo->getGuide(source, refresh));
    }
};

// QtTest runs the slots in the order declared and pairs a test with its rows by the _data ending,
// so the two names must change together. A test that needs a server makes its own Fixture, and
// with it an empty cache folder.
class TestGuideRepository : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void downloadsAndReadsTheAccountsGuide_data();
    void downloadsAndReadsTheAccountsGuide();
    void playlistGuideShiftMovesTheChannelsTimes();
    void archivesKeepTheirPastProgrammes_data();
    void archivesKeepTheirPastProgrammes();
    void playlistHeaderNamesMoreGuides();
    void guideUrls_data();
    void guideUrls();
    void severalGuidesAreMergedAndKeptApart();
    void everyRequestCarriesTheAccountsUserAgent_data();
    void everyRequestCarriesTheAccountsUserAgent();
    void keptGuideIsReusedWithoutARequest();
    void keptGuideAgeDecidesADownload_data();
    void keptGuideAgeDecidesADownload();
    void failedDownloadKeepsThePreviousGuide_data();
    void failedDownloadKeepsThePreviousGuide();
    void failureWithNothingKeptReachesTheCaller();
    void noGuideUrlMeansAnEmptyGuideWithoutARequest();
    void cacheFileRoundTripsAndRejectsDamage();
    void downloadRemovesFilesOfAbandonedDownloads();
};

void TestGuideRepository::downloadsAndReadsTheAccountsGuide_data()
{
    QTest::addColumn<bool>("xtream");
    QTest::addColumn<bool>("gzip");
    QTest::addColumn<QString>("streamId");

    // Playlist entries have no id of their own: the first is m3u_1, the second m3u_2. The panel's
    // channel keeps its stream_id.
    QTest::newRow("playlist, plain XML") << false << false << QStringLiteral("m3u_1");
    QTest::newRow("playlist, gzip body") << false << true << QStringLiteral("m3u_1");
    QTest::newRow("panel, /xmltv.php") << true << false << QStringLiteral("7");
    QTest::newRow("panel, gzip body") << true << true << QStringLiteral("7");
}

void TestGuideRepository::downloadsAndReadsTheAccountsGuide()
{
    QFETCH(bool, xtream);
    QFETCH(bool, gzip);
    QFETCH(QString, streamId);
    Fixture f;
    f.gzip = gzip;

    const ActiveSource source = xtream ? f.panel() : f.playlist();
    const auto guide = f.get(source);
    QVERIFY(guide);
    // Only the programmes from 12 hours ago on, and only for the account's channels.
    QCOMPARE(titlesOf(**guide, streamId), (QStringList{"Headlines 1", "Weather"}));
    // other.id has programmes in the guide but no channel in the account, and the account's second
    // channel has no guide id, so one channel is left.
    QCOMPARE((*guide)->channelCount(), 1);
    QCOMPARE(f.guideRequests(), 1);
    if (xtream) {
        const auto requests = f.server.requests();
        const auto it = std::find_if(requests.begin(), requests.end(),
                                     [](const auto &r) { return r.path() == "/xmltv.php"; });
        // The & of the password has to arrive as %26, or it would end the value and start another
        // parameter.
        QCOMPARE(it->query(), QByteArray("username=viewer&password=s3cret%26pw"));
    }
    // Nothing of the download is left behind, and the kept guide is named by no credential.
    const QStringList files = QDir(f.cacheDir.path()).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    QVERIFY(!files.first().contains(QStringLiteral("viewer")));
    QVERIFY(!files.first().contains(source.profile.id));
}

void TestGuideRepository::guideUrls_data()
{
    QTest::addColumn<QString>("epgUrl");
    QTest::addColumn<QStringList>("urls");
    QTest::newRow("one") << "http://g/1.xml" << QStringList{"http://g/1.xml"};
    // Pieces are trimmed and empty ones dropped: of the four between the commas two remain.
    QTest::newRow("several, blanks and empty pieces")
        << " http://g/1.xml , https://h/2.xml.gz,, " << QStringList{"http://g/1.xml", "https://h/2.xml.gz"};
    QTest::newRow("the same twice") << "http://g/1.xml,http://g/1.xml" << QStringList{"http://g/1.xml"};
    // This comma belongs to the query: 2 is no address by itself, so the text stays one URL.
    QTest::newRow("a comma inside one address") << "http://g/epg.php?ids=1,2" << QStringList{"http://g/epg.php?ids=1,2"};
    QTest::newRow("none") << "  " << QStringList{};
    QTest::newRow("not an address") << "guide.xml" << QStringList{};
}

void TestGuideRepository::guideUrls()
{
    QFETCH(QString, epgUrl);
    QFETCH(QStringList, urls);
    Fixture f;
    QStringList actual;
    for (const QUrl &url : GuideRepository::guideUrls(f.playlist(epgUrl)))
        actual << url.toString();
    QCOMPARE(actual, urls);
}

// Two addresses: a channel's programmes come from the first guide that has it, each guide is
// kept in a file of its own, and one that fails leaves the other.
void TestGuideRepository::severalGuidesAreMergedAndKeptApart()
{
    Fixture f;
    f.server.route("/list.m3u", Response::withBody("#EXTM3U\n#EXTINF:-1 tvg-id=\"news.uk\",News\nhttp://h/1.ts\n"
                                                   "#EXTINF:-1 tvg-id=\"sport.uk\",Sport\nhttp://h/2.ts\n",
                                                   "audio/x-mpegurl"));
    bool secondFails = false;
    f.server.route("/second.xml", [&](const LocalHttpServer::Request &) {
        if (secondFails)
            return Response::withStatus(500, "down");
        return Response::withBody("<?xml version=\"1.0\"?>\n<tv>\n"
                                  + programme("news.uk", kNow - 1800, kNow + 1800, "Second news")
                                  + programme("sport.uk", kNow - 1800, kNow + 1800, "Match") + "</tv>\n",
                                  "application/xml");
    });
    // The first address wins: /second.xml also has news.uk, but its "Second news" must not show up
    // for m3u_1.
    const QString urls = f.server.url("/guide.xml").toString() + QStringLiteral(", ")
                         + f.server.url("/second.xml").toString();
    const auto guide = f.get(f.playlist(urls));
    QVERIFY(guide);
    QCOMPARE(titlesOf(**guide, "m3u_1"), (QStringList{"Headlines 1", "Weather"}));
    QCOMPARE(titlesOf(**guide, "m3u_2"), QStringList{"Match"});
    QCOMPARE(QDir(f.cacheDir.path()).entryList(QDir::Files).size(), 2);

    // The second fails on a refresh: its kept guide stands in, the first is fresh.
    secondFails = true;
    f.version = 2;
    // The clock has not moved, so without refresh the young kept guides would be returned and no
    // server asked.
    const auto refreshed = f.get(f.playlist(urls), true);
    QVERIFY(refreshed);
    QCOMPARE(titlesOf(**refreshed, "m3u_1").value(0), QStringLiteral("Headlines 2"));
    QCOMPARE(titlesOf(**refreshed, "m3u_2"), QStringList{"Match"});

    // With nothing kept, a failing guide loses only its own channels.
    Fixture fresh;
    fresh.server.route("/list.m3u", Response::withBody("#EXTINF:-1 tvg-id=\"news.uk\",News\nhttp://h/1.ts\n",
                                                       "audio/x-mpegurl"));
    fresh.server.route("/second.xml", Response::withStatus(500, "down"));
    // The failing address comes first, so its failure must not stop the one after it.
    const auto partial = fresh.get(fresh.playlist(fresh.server.url("/second.xml").toString() + QStringLiteral(",")
                                                  + fresh.server.url("/guide.xml").toString()));
    QVERIFY(partial);
    QCOMPARE(titlesOf(**partial, "m3u_1"), (QStringList{"Headlines 1", "Weather"}));
    // Both failing is the failure of the call.
    fresh.failing = true;
    fresh.failure = Response::withStatus(500, "down");
    // A guide was just kept. A new repository forgets it in memory and removing the folder takes
    // the file, or the kept copy would stand in for the failed download.
    fresh.makeRepository();
    QDir(fresh.cacheDir.path()).removeRecursively();
    QVERIFY(!fresh.get(fresh.playlist(fresh.server.url("/second.xml").toString() + QStringLiteral(",")
                                      + fresh.server.url("/guide.xml").toString())));
}

// Three channels of one guide channel: moved by their own "tvg-shift", by the header line's,
// and not at all.
void TestGuideRepository::playlistGuideShiftMovesTheChannelsTimes()
{
    Fixture f;
    f.server.route("/list.m3u",
                   Response::withBody("#EXTM3U tvg-shift=\"1\"\n"
                                      "#EXTINF:-1 tvg-id=\"news.uk\" tvg-shift=\"-0.5\",Early\nhttp://h/1.ts\n"
                                      "#EXTINF:-1 tvg-id=\"news.uk\",Default\nhttp://h/2.ts\n"
                                      "#EXTINF:-1 tvg-id=\"news.uk\" tvg-shift=\"0\",Plain\nhttp://h/3.ts\n",
                                      "audio/x-mpegurl"));
    const auto guide = f.get(f.playlist());
    QVERIFY(guide);
    const auto startOf = [&](const char *streamId) {
        const auto &programmes = (*guide)->programmesOf(QString::fromLatin1(streamId));
        const auto it = std::find_if(programmes.begin(), programmes.end(),
                                     [](const GuideProgramme &p) { return p.title == QLatin1String("Headlines 1"); });
        // -1 for a missing programme makes the comparison fail with a number, where using end()
        // would be undefined.
        return it == programmes.end() ? qint64(-1) : it->startUtc;
    };
    // The header's 1 hour applies only to the channel without a shift of its own; the explicit 0
    // of m3u_3 beats it, and -0.5 moves m3u_1 back by 1800 seconds.
    QCOMPARE(startOf("m3u_3"), kNow - 1800);
    QCOMPARE(startOf("m3u_1"), kNow - 1800 - 1800);
    QCOMPARE(startOf("m3u_2"), kNow - 1800 + 3600);
    // What is on air follows the moved times.
    QCOMPARE((*guide)->onAirAt(QStringLiteral("m3u_1"), kNow)->title, QStringLiteral("Weather"));
    QCOMPARE((*guide)->onAirAt(QStringLiteral("m3u_3"), kNow)->title, QStringLiteral("Headlines 1"));
}

void TestGuideRepository::archivesKeepTheirPastProgrammes_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<QStringList>("titles");

    const QStringList recent{"Headlines 1", "Weather"};
    const QStringList withOld{"Old", "Headlines 1", "Weather"};
    QTest::newRow("no archive: 12 hours") << QByteArray() << recent;
    // The old programme began 48 hours ago and ended 47 hours ago, so 3 days reach it and 1 day
    // does not.
    QTest::newRow("3-day archive") << QByteArray(R"(,"tv_archive":1,"tv_archive_duration":3)") << withOld;
    QTest::newRow("1-day archive") << QByteArray(R"(,"tv_archive":"1","tv_archive_duration":"1")") << recent;
    QTest::newRow("days without an archive") << QByteArray(R"(,"tv_archive":0,"tv_archive_duration":3)") << recent;
}

// The programme two days ago is kept when an archive of the account reaches it (on any of its
// channels: the guide is read once for all of them).
void TestGuideRepository::archivesKeepTheirPastProgrammes()
{
    QFETCH(QByteArray, archive);
    QFETCH(QStringList, titles);
    Fixture f;
    // The archive fields go to stream 8, while the titles are read for stream 7, so the 3-day row
    // passes only if the reach is worked out over the whole list.
    f.server.route("/player_api.php", Response::json(R"([{"stream_id":7,"name":"News","category_id":"1",)"
                                                     R"("epg_channel_id":"news.uk"},)"
                                                     R"({"stream_id":8,"name":"Other","category_id":"1")"
                                                     + archive + "}]"));
    const auto guide = f.get(f.panel());
    QVERIFY(guide);
    QCOMPARE(titlesOf(**guide, QStringLiteral("7")), titles);

    // A long archive is kept for a week at most.
    std::vector<LiveChannel> channels(1);
    channels[0].archive = CatchupArchive{CatchupMode::Xtream, 30, QString(), 0};
    QCOMPARE(GuideRepository::keepPastSecondsFor(channels), GuideRepository::kKeepArchivePastSeconds);
}

void TestGuideRepository::everyRequestCarriesTheAccountsUserAgent_data()
{
    QTest::addColumn<bool>("xtream");
    QTest::addColumn<QString>("userAgent"); // null: the account has none
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("playlist account with its own") << false << QStringLiteral("Kodi/20.2 (X11, Linux)")
                                                   << QByteArray("Kodi/20.2 (X11, Linux)");
    QTest::newRow("Xtream account with its own") << true << QStringLiteral("VLC/3.0.18 LibVLC/3.0.18")
                                                 << QByteArray("VLC/3.0.18 LibVLC/3.0.18");
    QTest::newRow("without one") << true << QString() << QByteArray("Telvora/1.0");
}

// The playlist or channel list and the guide download of an account all go out with its agent.
void TestGuideRepository::everyRequestCarriesTheAccountsUserAgent()
{
    QFETCH(bool, xtream);
    QFETCH(QString, userAgent);
    QFETCH(QByteArray, sent);
    Fixture f;
    ActiveSource source = xtream ? f.panel() : f.playlist();
    // A null column leaves the profile's agent as panel() or playlist() made it, unset, instead of
    // assigning an empty string.
    if (!userAgent.isNull())
        source.profile.userAgent = userAgent;
    QVERIFY(f.get(source));
    const auto requests = f.server.requests();
    QCOMPARE(requests.size(), 2); // the channels, then the guide
    for (const auto &request : requests) {
        QCOMPARE(request.headerCount("User-Agent"), 1);
        QCOMPARE(request.header("User-Agent"), sent);
    }
}

void TestGuideRepository::keptGuideIsReusedWithoutARequest()
{
    Fixture f;
    QVERIFY(f.get(f.playlist()));
    QCOMPARE(f.guideRequests(), 1);

    // As after a restart: a new repository over the same folder, an hour later.
    f.version = 2;
    f.clock += 3600;
    f.makeRepository();
    const auto guide = f.get(f.playlist());
    QVERIFY(guide);
    // With version 2 on the server, the old title proves that the file was used, and the count
    // that the server was not even asked.
    QCOMPARE(titlesOf(**guide, "m3u_1").value(0), QStringLiteral("Headlines 1"));
    QCOMPARE(f.guideRequests(), 1);
}

void TestGuideRepository::keptGuideAgeDecidesADownload_data()
{
    QTest::addColumn<qint64>("later");
    QTest::addColumn<bool>("refresh");
    QTest::addColumn<QString>("expected");

    // The limit lies between this row and the next; both times stand well away from it.
    QTest::newRow("11 hours old: kept") << qint64(11 * 3600) << false << "Headlines 1";
    QTest::newRow("13 hours old: downloaded") << qint64(13 * 3600) << false << "Headlines 2";
    QTest::newRow("young, refresh asked: downloaded") << qint64(60) << true << "Headlines 2";
    // The kept guide then seems to come from an hour ahead. A negative age counts as too old, or a
    // clock once set wrong would hold the guide until it caught up.
    QTest::newRow("clock set back: downloaded") << qint64(-3600) << false << "Headlines 2";
}

void TestGuideRepository::keptGuideAgeDecidesADownload()
{
    QFETCH(qint64, later);
    QFETCH(bool, refresh);
    QFETCH(QString, expected);
    Fixture f;
    QVERIFY(f.get(f.playlist()));

    f.version = 2;
    f.clock += later;
    const auto guide = f.get(f.playlist(), refresh);
    QVERIFY(guide);
    QCOMPARE(titlesOf(**guide, "m3u_1").value(0), expected);
    QCOMPARE(f.guideRequests(), expected == "Headlines 1" ? 1 : 2);
}

void TestGuideRepository::failedDownloadKeepsThePreviousGuide_data()
{
    QTest::addColumn<Response>("failure");

    QTest::newRow("server error") << Response::withStatus(500);
    QTest::newRow("not found") << Response::withStatus(404);
    QTest::newRow("connection reset mid-body") << Response::resetMidBody(guideXml(2), 40);
    // The transfer succeeds here, so it is the content that has to be refused before it replaces
    // the kept guide.
    QTest::newRow("not a guide") << Response::withBody("<html><body>Maintenance</body></html>", "text/html");
}

void TestGuideRepository::failedDownloadKeepsThePreviousGuide()
{
    QFETCH(Response, failure);
    Fixture f;
    QVERIFY(f.get(f.playlist()));

    // Past the age at which a kept guide is used without asking, as in the 13-hour row above; the
    // new repository has only the file to fall back on.
    f.clock += 13 * 3600;
    f.failing = true;
    f.failure = failure;
    f.makeRepository();
    QStringList logged;
    // Qt takes a plain function pointer as handler, which a lambda with captures cannot become, so
    // the list is reached through a static pointer.
    static QStringList *sink = nullptr;
    sink = &logged;
    const auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
        sink->append(text);
    });
    const auto guide = f.get(f.playlist());
    // Put back before the first check: a failing QVERIFY returns at once and would leave a handler
    // that writes to a list already gone.
    qInstallMessageHandler(previous);

    QVERIFY(guide);
    QCOMPARE(f.guideRequests(), 2);
    // By the moved clock Headlines ended 12.5 hours ago and is still there: a kept guide comes
    // back as stored, not cut again to the last 12 hours.
    QCOMPARE(titlesOf(**guide, "m3u_1").value(0), QStringLiteral("Headlines 1"));
    // And a later success replaces it.
    f.failing = false;
    f.version = 3;
    const auto fresh = f.get(f.playlist(), true);
    QVERIFY(fresh);
    QCOMPARE(titlesOf(**fresh, "m3u_1").value(0), QStringLiteral("Headlines 3"));
    for (const QString &line : logged)
        QVERIFY2(!line.contains(QStringLiteral("guide.xml")), qPrintable(line));
}

void TestGuideRepository::failureWithNothingKeptReachesTheCaller()
{
    Fixture f;
    f.failing = true;
    f.failure = Response::withStatus(500);
    QStringList logged;
    static QStringList *sink = nullptr;
    sink = &logged;
    const auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
        sink->append(text);
    });
    QFuture<GuideRepository::Guide> future = f.repo->getGuide(f.panel());
    QVERIFY(awaitFinished(future));
    qInstallMessageHandler(previous);
    const FailureInfo failure = failureInfo(failureOf(future));
    QCOMPARE(failure.kind, QStringLiteral("UnknownApiException"));
    QVERIFY(!failure.message.contains(kPassword));
    // Looks for the part before the &, which reads the same in plain and in percent-encoded form.
    for (const QString &line : logged)
        QVERIFY2(!line.contains(QStringLiteral("s3cret")), qPrintable(line));
}

void TestGuideRepository::noGuideUrlMeansAnEmptyGuideWithoutARequest()
{
    Fixture f;
    for (const std::optional<QString> &url : {std::optional<QString>(), std::optional<QString>("  ")}) {
        const auto guide = f.get(f.playlist(url));
        QVERIFY(guide);
        QVERIFY((*guide)->isEmpty());
    }
    // Only the playlist, for the guide addresses its header might name (once: it is kept).
    QCOMPARE(f.guideRequests(), 0);
    QCOMPARE(f.server.requests().size(), 1);
    QCOMPARE(f.server.requests().front().path(), QByteArray("/list.m3u"));
}

// The playlist's "#EXTM3U" line names guides of its own: after the account's, each once.
void TestGuideRepository::playlistHeaderNamesMoreGuides()
{
    Fixture f;
    // /guide.xml stands in url-tvg, as the first of two, and again in x-tvg-url, so a repeat
    // across attributes has to be dropped too.
    f.server.route("/list.m3u",
                   Response::withBody("#EXTM3U url-tvg=\"" + f.server.url("/guide.xml").toEncoded() + ", "
                                          + f.server.url("/second.xml").toEncoded() + "\" x-tvg-url=\""
                                          + f.server.url("/guide.xml").toEncoded()
                                          + "\"\n#EXTINF:-1 tvg-id=\"news.uk\",News\nhttp://h/1.ts\n"
                                            "#EXTINF:-1 tvg-id=\"sport.uk\",Sport\nhttp://h/2.ts\n",
                                      "audio/x-mpegurl"));
    f.server.route("/second.xml", Response::withBody("<?xml version=\"1.0\"?>\n<tv>\n"
                                                     + programme("sport.uk", kNow - 1800, kNow + 1800, "Match")
                                                     + "</tv>\n",
                                                     "application/xml"));
    // Without an address of the account's own.
    const auto guide = f.get(f.playlist(std::nullopt));
    QVERIFY(guide);
    QCOMPARE(titlesOf(**guide, "m3u_1"), (QStringList{"Headlines 1", "Weather"}));
    QCOMPARE(titlesOf(**guide, "m3u_2"), QStringList{"Match"});
    QCOMPARE(f.guideRequests(), 1); // /guide.xml once; /second.xml is not counted there
    // The account's own /guide.xml comes first, the header's repeat of it is dropped, and so is
    // text that is no address: three candidates, one URL.
    QCOMPARE(GuideRepository::guideUrls(f.playlist(), {f.server.url("/guide.xml").toString(), "not an address"}),
             QList<QUrl>{f.server.url("/guide.xml")});
}

void TestGuideRepository::cacheFileRoundTripsAndRejectsDamage()
{
    auto guide = std::make_shared<ProgrammeGuide>();
    // An accent, a symbol outside Latin-1, an empty last text and a stop equal to its start: each
    // has to survive the encoding unchanged.
    guide->setProgrammes("a", {{100, 200, "Café ☕", "about"}, {200, 200, "Open end", ""}});
    guide->setProgrammes("b", {{50, 90, "B", ""}});
    const GuideRepository::Kept kept{GuideRepository::urlFingerprint(QUrl("http://h/g.xml")), 1234, guide};
    const QByteArray bytes = GuideRepository::encode(kept);

    QBuffer whole;
    whole.setData(bytes);
    whole.open(QIODevice::ReadOnly);
    const auto back = GuideRepository::decode(whole);
    QVERIFY(back);
    QCOMPARE(*back->guide, *guide);
    QCOMPARE(back->fetchedAtUtc, 1234);
    QCOMPARE(back->urlFingerprint, kept.urlFingerprint);

    // Cut anywhere, or from another program: never a guide.
    for (const qsizetype cut : {qsizetype(0), qsizetype(6), bytes.size() / 2, bytes.size() - 1}) {
        // The cuts are an empty file, one ending within the first bytes, half a file and one that
        // lacks a single byte, the hardest to notice.
        QBuffer part;
        part.setData(bytes.left(cut));
        part.open(QIODevice::ReadOnly);
        QVERIFY2(!GuideRepository::decode(part), qPrintable(QString::number(cut)));
    }
    // The password does not change which guide a kept one is; the address does.
    QCOMPARE(GuideRepository::urlFingerprint(QUrl("http://h/xmltv.php?username=u&password=a")),
             GuideRepository::urlFingerprint(QUrl("http://h/xmltv.php?username=u&password=b")));
    QVERIFY(GuideRepository::urlFingerprint(QUrl("http://h/xmltv.php?username=u&password=a"))
            != GuideRepository::urlFingerprint(QUrl("http://h/xmltv.php?username=v&password=a")));
}

void TestGuideRepository::downloadRemovesFilesOfAbandonedDownloads()
{
    Fixture f;
    const QDir folder(f.cacheDir.path());
    const auto place = [&](const QString &name, qint64 ageSeconds) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
        QVERIFY(file.flush()); // a later flush would set the time again
        // Counted back from the system clock, which f.clock does not follow.
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
    };
    place(QStringLiteral("download-AbCd12.xml"), 3 * 3600); // left by a crash hours ago
    place(QStringLiteral("download-EfGh34.xml"), 10);       // still being written, as far as we know
    place(QStringLiteral("notes.txt"), 3 * 3600);           // not ours to remove

    // No separate cleaning call: a download removes old leftovers by itself. Three hours is old
    // enough, ten seconds is not, and a name of another pattern is left although it is just as
    // old.
    QVERIFY(f.get(f.playlist()));
    QVERIFY(!folder.exists(QStringLiteral("download-AbCd12.xml")));
    QVERIFY(folder.exists(QStringLiteral("download-EfGh34.xml")));
    QVERIFY(folder.exists(QStringLiteral("notes.txt")));
}

// A QCoreApplication gives the event loop that the futures and the network need, without a
// display. The moc include below is needed because a Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestGuideRepository)
#include "tst_guide_repository.moc"
