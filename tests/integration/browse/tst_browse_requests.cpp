// The requests the details screens hand to the player: what a movie and an episode start with,
// the episode list the player steps through, and the watch page of a trailer.
#include "features/series/SeriesActions.h"
#include "features/vod/VodActions.h"

#include "data/models/ActiveSource.h"
#include "data/models/PlayerRequest.h"
#include "data/models/SeriesDetails.h"
#include "data/models/VodItem.h"

#include <QUrlQuery>
#include <QtTest>

namespace {

// The panel address and sign-in values here reappear literally in the stream addresses the tests
// expect, as in /movie/anna/s3cret/42.mkv, so a change here must be made there too. The password
// is set on the source itself, beside the profile rather than inside it.
ActiveSource xtream()
{
    ActiveSource source;
    source.profile.id = QStringLiteral("p1");
    source.profile.sourceTypeIndex = 0;
    source.profile.serverUrl = QStringLiteral("http://panel.example:8080");
    source.profile.username = QStringLiteral("anna");
    source.password = QStringLiteral("s3cret");
    return source;
}

// The image has three states that the season list below uses in turn: an address, an empty string,
// and none at all when the argument is left out.
Episode episode(const QString &id, qint64 number, std::optional<QString> image = std::nullopt)
{
    Episode e;
    e.id = id;
    e.title = QStringLiteral("Title ") + id;
    e.episodeNum = number;
    e.containerExtension = QStringLiteral("mkv");
    e.imageUrl = std::move(image);
    return e;
}

// The id becomes the middle part of each episode's progress key, and the cover is the picture
// expected for episodes without a still of their own.
SeriesItem show()
{
    SeriesItem s;
    s.seriesId = QStringLiteral("77");
    s.name = QStringLiteral("The Show");
    s.coverUrl = QStringLiteral("http://img.example/cover.jpg");
    return s;
}

} // namespace

// Qt Test runs each test slot once per row of the slot with the same name plus "_data", so the two
// names must change together. The tests build records in memory, pass them to the request builders
// and compare the returned values; nothing is played or fetched.
class BrowseRequestsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // An empty directUrl means the movie gets no playlist address, so its stream address has to be
    // built from the panel's account, the movie id and the container extension.
    void movieRequest_data()
    {
        QTest::addColumn<QString>("directUrl");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<QString>("streamUrl");
        QTest::addColumn<qint64>("startInRequest");
        QTest::newRow("xtream, from the start") << QString() << qint64(0)
                                                << QStringLiteral("http://panel.example:8080/movie/anna/s3cret/42.mkv")
                                                << qint64(0);
        QTest::newRow("xtream, resumed") << QString() << qint64(125)
                                         << QStringLiteral("http://panel.example:8080/movie/anna/s3cret/42.mkv")
                                         << qint64(125);
        // The given address comes back unchanged, with no account details or extension added, and
        // the start of 9 seconds is still carried over.
        QTest::newRow("playlist address as given") << QStringLiteral("http://cdn.example/a.mp4") << qint64(9)
                                                   << QStringLiteral("http://cdn.example/a.mp4") << qint64(9);
        // -5 goes in and 0 comes out: a start before the beginning is raised to zero instead of
        // reaching the player.
        QTest::newRow("a negative start is the beginning") << QString() << qint64(-5)
                                                           << QStringLiteral("http://panel.example:8080/movie/anna/s3cret/42.mkv")
                                                           << qint64(0);
    }
    void movieRequest()
    {
        // QFETCH looks a column up by the variable's name and type, so both must match the
        // addColumn calls.
        QFETCH(QString, directUrl);
        QFETCH(qint64, start);
        QFETCH(QString, streamUrl);
        QFETCH(qint64, startInRequest);
        VodItem movie;
        movie.streamId = QStringLiteral("42");
        movie.name = QStringLiteral("Heat");
        movie.posterUrl = QStringLiteral("http://img.example/heat.jpg");
        movie.containerExtension = QStringLiteral("mkv");
        if (!directUrl.isEmpty())
            movie.setPlaylistStream(directUrl, {});
        const PlayerRequest request = VodPlayback::movieRequest(xtream(), movie, start);
        QCOMPARE(request.kind, ContentKind::Vod);
        QCOMPARE(request.title, QStringLiteral("Heat"));
        QCOMPARE(request.streamUrl, streamUrl);
        QCOMPARE(request.progressKey, QStringLiteral("vod:42"));
        // Compared as an optional, so a missing image would not pass for an empty one.
        QCOMPARE(request.imageUrl, std::optional<QString>(QStringLiteral("http://img.example/heat.jpg")));
        QCOMPARE(request.containerExtension, std::optional<QString>(QStringLiteral("mkv")));
        QCOMPARE(request.startPositionSeconds, startInRequest);
        // Nothing of a channel or a season.
        QVERIFY(!request.subtitle && !request.channel && !request.channels && !request.series && !request.episodes);
    }

    // The row number indexes the season list built in the test; an empty "next" means that no
    // episode follows.
    void episodeRequest_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("imageUrl");
        QTest::addColumn<QString>("next");
        // Season 2 lists episodes 1, 2 and 4: the next one follows the list, not the numbers.
        QTest::newRow("first, own still") << 0 << QStringLiteral("S2 · E1 — Title 201")
                                          << QStringLiteral("http://img.example/201.jpg") << QStringLiteral("202");
        // This episode's image is an empty string and the last one's is absent; both must fall
        // back to the cover. Its successor is 204, although no episode is numbered 3.
        QTest::newRow("middle, the cover stands in") << 1 << QStringLiteral("S2 · E2 — Title 202")
                                                     << QStringLiteral("http://img.example/cover.jpg")
                                                     << QStringLiteral("204");
        QTest::newRow("last of the season has no next") << 2 << QStringLiteral("S2 · E4 — Title 204")
                                                         << QStringLiteral("http://img.example/cover.jpg") << QString();
    }
    void episodeRequest()
    {
        QFETCH(int, row);
        QFETCH(QString, subtitle);
        QFETCH(QString, imageUrl);
        QFETCH(QString, next);
        const std::vector<Episode> season = {episode(QStringLiteral("201"), 1, QStringLiteral("http://img.example/201.jpg")),
                                             episode(QStringLiteral("202"), 2, QString()),
                                             episode(QStringLiteral("204"), 4)};
        // The whole season goes in with the row's index, since the next episode is found from the
        // position in that list. The 2 is the season number and the 30 the start in seconds.
        const PlayerRequest request = SeriesPlayback::episodeRequest(xtream(), show(), 2, season, size_t(row), 30);
        QCOMPARE(request.kind, ContentKind::Series);
        QCOMPARE(request.title, QStringLiteral("The Show"));
        QCOMPARE(request.subtitle.value_or(QString()), subtitle);
        QCOMPARE(request.imageUrl.value_or(QString()), imageUrl);
        // The key ends in the episode's id, not its number: row 1 gives series:77:202.
        QCOMPARE(request.progressKey, QStringLiteral("series:77:") + season[size_t(row)].id);
        QCOMPARE(request.streamUrl,
                 QStringLiteral("http://panel.example:8080/series/anna/s3cret/") + season[size_t(row)].id + ".mkv");
        QCOMPARE(request.startPositionSeconds, qint64(30));
        QCOMPARE(request.seasonNumber, std::optional<qint64>(2));
        // Taken from the episode, not counted from its position: row 2 is episode 4, not 3.
        QCOMPARE(request.episodeNumber, std::optional<qint64>(season[size_t(row)].episodeNum));
        QVERIFY(request.series && request.series->seriesId == QStringLiteral("77"));
        QVERIFY(request.episodes);
        QCOMPARE(request.episodes->size(), size_t(3));
        const std::optional<Episode> following = request.nextEpisode();
        // No following episode is turned into an empty string to match the last row.
        QCOMPARE(following ? following->id : QString(), next);
    }

    // Each reference after the plain one holds characters with a meaning in an address, which must
    // arrive as ordinary text inside v.
    void trailerStaysOneValueOfTheWatchPage_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::newRow("plain") << QStringLiteral("dQw4w9WgXcQ");
        // Unescaped, this would split into three items: v=a, v=b and autoplay=1.
        QTest::newRow("ampersand") << QStringLiteral("a&v=b&autoplay=1");
        QTest::newRow("path and fragment") << QStringLiteral("/../x#y");
        QTest::newRow("an address") << QStringLiteral("javascript:alert(1)//https://evil.example");
        // If its percent signs were not escaped themselves, one decoding would turn this into
        // A%26.
        QTest::newRow("percent") << QStringLiteral("%41%2526");
    }
    void trailerStaysOneValueOfTheWatchPage()
    {
        QFETCH(QString, reference);
        const QUrl url = VodPlayback::trailerUrl(reference);
        QCOMPARE(url.scheme(), QStringLiteral("https"));
        QCOMPARE(url.host(), QStringLiteral("www.youtube.com"));
        QCOMPARE(url.path(), QStringLiteral("/watch"));
        QVERIFY(!url.hasFragment());
        const QUrlQuery query(url);
        // The count catches a reference that spills into further parameters, which looking up v
        // alone could miss.
        QCOMPARE(query.queryItems(QUrl::FullyDecoded).size(), 1);
        QCOMPARE(query.queryItemValue(QStringLiteral("v"), QUrl::FullyDecoded), reference);
        // What the browser is handed, read back.
        const QUrl reread(url.toString(QUrl::FullyEncoded), QUrl::StrictMode);
        // Strict mode rejects a malformed address instead of repairing it, so an escaping mistake
        // cannot be hidden by the second parse.
        QCOMPARE(QUrlQuery(reread).queryItemValue(QStringLiteral("v"), QUrl::FullyDecoded), reference);
    }
};

// The guiless main creates a QCoreApplication, enough for code that handles only values and needs
// no display.
QTEST_GUILESS_MAIN(BrowseRequestsTest)
#include "tst_browse_requests.moc"
