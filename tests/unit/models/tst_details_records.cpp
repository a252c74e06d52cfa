/*
 * Checks how the details reply for a movie or a series is merged with the catalogue item the user
 * opened. The helpers vod() and series() parse a JSON reply and pass it on together with a fixed
 * opened item, so each test can tell which values came from the reply and which stood in from the
 * item. Further tests cover the order and naming of seasons and episodes, episode defaults, the
 * error raised when a part of the reply has the wrong type, and the records made without any
 * reply.
 */
#include "core/json/SafeParse.h"
#include "core/json/SafeParseDocument.h"
#include "core/network/AppException.h"
#include "data/models/ReplyShapeError.h"
#include "data/models/SeriesDetails.h"
#include "data/models/VodDetails.h"

#include <QtTest>

using SafeParse::Document;

namespace {

// The values differ from the parser's own defaults (avi instead of mp4, 6.5 instead of 0.0), so a
// test can see whether a field fell back to the opened item or to a default.
VodItem openedMovie()
{
    VodItem m;
    m.streamId = QStringLiteral("100");
    m.name = QStringLiteral("Opened name");
    m.posterUrl = QStringLiteral("http://poster/opened.jpg");
    m.categoryId = QStringLiteral("cat-9");
    m.containerExtension = QStringLiteral("avi");
    m.rating = 6.5;
    // Set so that the tests can see whether the date survives or is dropped.
    m.added = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    return m;
}

// Every field checked in the merge has a value here that the replies do not use, so its origin can
// be read from the result.
SeriesItem openedSeries()
{
    SeriesItem s;
    s.seriesId = QStringLiteral("55");
    s.name = QStringLiteral("Opened series");
    s.coverUrl = QStringLiteral("http://cover/opened.jpg");
    s.categoryId = QStringLiteral("cat-3");
    s.rating = 4.0;
    s.genre = QStringLiteral("Drama");
    s.plot = QStringLiteral("Opened plot");
    s.releaseDate = QStringLiteral("2001");
    s.backdropUrl = QStringLiteral("http://backdrop/opened.jpg");
    s.lastModified = QDateTime::fromSecsSinceEpoch(1600000000, Qt::UTC);
    return s;
}

// The parsed document is a temporary that lives until the end of the full expression, so it is
// still there while fromXtream reads its root. Splitting off the root into a variable of its own
// would end the document too early.
VodDetails vod(const QByteArray &json) { return VodDetails::fromXtream(Document::parse(json).root(), openedMovie()); }
SeriesDetails series(const QByteArray &json) { return SeriesDetails::fromXtream(Document::parse(json).root(), openedSeries()); }

} // namespace

// Slots with a _data partner run once per row of that table; the others run once.
class TestDetailsRecords : public QObject {
    Q_OBJECT

private slots:
    void vodInfoWithoutMovieDataKeepsTheItem();
    void vodMovieDataRebuildsTheItem();
    void vodTextFields_data();
    void vodTextFields();
    void seriesRebuildsFromInfo();
    void seasonsAndEpisodesInNumericOrder();
    void seasonNames_data();
    void seasonNames();
    void episodeDefaults();
    void wrongShapesFail_data();
    void wrongShapesFail();
    void emptyRecords();
};

// Without movie_data the opened item is kept whole: the name and image under info are ignored, and
// even the date stays. Descriptive text such as the plot is still taken from info.
void TestDetailsRecords::vodInfoWithoutMovieDataKeepsTheItem()
{
    const VodDetails d = vod(R"({"info": {"name": "Other", "plot": "P", "movie_image": "http://x"}})");
    const VodItem opened = openedMovie();
    QCOMPARE(d.item.name, opened.name);
    QCOMPARE(d.item.posterUrl, opened.posterUrl);
    QCOMPARE(d.item.added, opened.added);
    QCOMPARE(d.item.containerExtension, opened.containerExtension);
    QCOMPARE(d.plot, QStringLiteral("P"));
}

// Once movie_data is present, the item is rebuilt from three sources: id and extension from
// movie_data, name, poster and rating from info, and the category from the opened item.
void TestDetailsRecords::vodMovieDataRebuildsTheItem()
{
    const VodDetails full = vod(R"({"info": {"name": "From info", "movie_image": "http:\/\/img\/m.jpg", "rating": "7.8",
                                   "backdrop_path": ["http://b1", "http://b2"]},
                                   "movie_data": {"stream_id": 200, "container_extension": "mkv", "category_id": "other"}})");
    QCOMPARE(full.item.streamId, QStringLiteral("200"));
    QCOMPARE(full.item.name, QStringLiteral("From info"));
    QCOMPARE(full.item.posterUrl, std::optional<QString>(QStringLiteral("http://img/m.jpg")));
    // The reply's own category_id, "other", is ignored, so the movie stays in the category it was
    // opened from.
    QCOMPARE(full.item.categoryId, QStringLiteral("cat-9"));
    QCOMPARE(full.item.containerExtension, QStringLiteral("mkv"));
    QCOMPARE(full.item.rating, 7.8);
    // The opened date is not carried over into a rebuilt item, in contrast to the case without
    // movie_data.
    QVERIFY(!full.item.added);
    QVERIFY(!full.item.directUrl());
    QCOMPARE(full.backdropUrl, std::optional<QString>(QStringLiteral("http://b1")));

    // With movie_data but nothing useful: the opened values stand in, except the dropped date.
    const VodDetails sparse = vod(R"({"info": {"movie_image": "", "rating": "n/a"}, "movie_data": {}})");
    // An empty image and an unreadable rating count as absent here. The rating thus falls back to
    // the opened 6.5 and not to 0.0, as it would when a catalogue record is read on its own.
    QCOMPARE(sparse.item.streamId, QStringLiteral("100"));
    QCOMPARE(sparse.item.name, QStringLiteral("Opened name"));
    QCOMPARE(sparse.item.posterUrl, std::optional<QString>(QStringLiteral("http://poster/opened.jpg")));
    QCOMPARE(sparse.item.containerExtension, QStringLiteral("avi"));
    QCOMPARE(sparse.item.rating, 6.5);
    QVERIFY(!sparse.item.added);

    // An empty name, unlike an empty image, counts as given and replaces the opened one.
    const VodDetails emptyName = vod(R"({"info": {"name": ""}, "movie_data": {}})");
    QCOMPARE(emptyName.item.name, QString(""));
}

// Each row is the content of info alone. Where a field has two possible keys, the second is used
// only if the first is null or missing.
void TestDetailsRecords::vodTextFields_data()
{
    QTest::addColumn<QByteArray>("info");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("plot null, description set") << QByteArray(R"({"plot": null, "description": "D"})") << "plot" << QVariant("D");
    // Empty text is still a value, so it hides the description.
    QTest::newRow("plot empty beats description") << QByteArray(R"({"plot": "", "description": "D"})") << "plot" << QVariant("");
    QTest::newRow("actors when cast absent") << QByteArray(R"({"actors": "A, B"})") << "cast" << QVariant("A, B");
    QTest::newRow("cast wins") << QByteArray(R"({"cast": "C", "actors": "A"})") << "cast" << QVariant("C");
    // The reply spells this key in lower case, and it is preferred to release_date: the result is
    // 2023-05-15, not x.
    QTest::newRow("releasedate lower case") << QByteArray(R"({"releasedate": "2023-05-15", "release_date": "x"})")
                                            << "releaseDate" << QVariant("2023-05-15");
    QTest::newRow("release_date fallback") << QByteArray(R"({"release_date": "2020"})") << "releaseDate" << QVariant("2020");
    QTest::newRow("duration as sent") << QByteArray(R"({"duration": "02:00:00"})") << "duration" << QVariant("02:00:00");
    QTest::newRow("director number") << QByteArray(R"({"director": 5})") << "director" << QVariant("5");
    // The trailer and the backdrop are optional, so unusable input gives no value, where the text
    // fields would give empty text.
    QTest::newRow("trailer empty is none") << QByteArray(R"({"youtube_trailer": ""})") << "youtubeTrailer" << QVariant();
    QTest::newRow("trailer set") << QByteArray(R"({"youtube_trailer": "abc"})") << "youtubeTrailer" << QVariant("abc");
    QTest::newRow("backdrop text is none") << QByteArray(R"({"backdrop_path": "http://b"})") << "backdropUrl" << QVariant();
    // A null info is read like an empty object, whereas a list or text in its place is an error,
    // as wrongShapesFail shows.
    QTest::newRow("info null reads as empty") << QByteArray("null") << "genre" << QVariant("");
}

void TestDetailsRecords::vodTextFields()
{
    QFETCH(QByteArray, info);
    QFETCH(QString, field);
    QFETCH(QVariant, expected);
    // The row's bytes are pasted in as raw JSON, which lets a row supply null as well as an
    // object. For the plot row this gives {"info": {"plot": "", "description": "D"}}.
    const VodDetails d = vod(R"({"info": )" + info + "}");
    const auto opt = [](const std::optional<QString> &v) { return v ? QVariant(*v) : QVariant(); };
    const QVariantMap values{{"plot", d.plot},           {"cast", d.cast},
                             {"director", d.director},   {"genre", d.genre},
                             {"releaseDate", d.releaseDate}, {"duration", d.duration},
                             {"youtubeTrailer", opt(d.youtubeTrailer)}, {"backdropUrl", opt(d.backdropUrl)}};
    QCOMPARE(values.value(field), expected);
}

// The name, rating, genre and release date come from info. An empty cover and a missing plot fall
// back to the opened series, while its id and category are kept whatever the reply says.
void TestDetailsRecords::seriesRebuildsFromInfo()
{
    const SeriesDetails d = series(R"({"info": {"name": "New", "cover": "", "rating": "8.5", "genre": "Comedy",
                                      "release_date": "2010", "cast": "X, Y", "category_id": "other",
                                      "backdrop_path": ["http://new-backdrop"], "last_modified": "1700000000"}})");
    const SeriesItem opened = openedSeries();
    QCOMPARE(d.series.seriesId, opened.seriesId);
    QCOMPARE(d.series.name, QStringLiteral("New"));
    QCOMPARE(d.series.coverUrl, opened.coverUrl);
    QCOMPARE(d.series.categoryId, opened.categoryId);
    QCOMPARE(d.series.rating, 8.5);
    QCOMPARE(d.series.genre, QStringLiteral("Comedy"));
    QCOMPARE(d.series.plot, opened.plot);
    QCOMPARE(d.series.releaseDate, QStringLiteral("2010"));
    // The backdrop stays the opened one although info lists another.
    QCOMPARE(d.series.backdropUrl, opened.backdropUrl);
    // Neither the opened date nor the last_modified in the reply ends up in the rebuilt series.
    QVERIFY(!d.series.lastModified);
    QCOMPARE(d.cast, QStringLiteral("X, Y"));
    // Seasons are built from episodes, and this reply has none.
    QVERIFY(d.seasons.empty());
}

// The keys of episodes decide which seasons exist; the seasons list only lends them names. Season
// 7 has a name but no key under episodes, so it does not appear.
void TestDetailsRecords::seasonsAndEpisodesInNumericOrder()
{
    const SeriesDetails d = series(R"({
      "seasons": [{"season_number": 2, "name": "Second"}, {"season_number": 7, "name": "Never listed"}],
      "episodes": {
        "10": [{"id": "10-1", "episode_num": "1"}],
        "2": [{"id": "2-3", "episode_num": 3}, {"id": "2-1", "episode_num": "1"}, 5, null, {"id": "2-2", "episode_num": 2.0}],
        "1": [{"id": "1-1", "episode_num": 1}],
        "x": "not a list"
      }})");
    QCOMPARE(d.seasons.size(), size_t(4));
    // A key that is not a number counts as season 0 and so sorts first; its value is not a list,
    // which gives a season without episodes and not an error.
    QCOMPARE(d.seasons[0].number, qint64(0)); // "x"
    QVERIFY(d.seasons[0].episodes.empty());
    QCOMPARE(d.seasons[1].number, qint64(1));
    QCOMPARE(d.seasons[2].number, qint64(2));
    // Sorting by number puts 10 after 2; sorting the keys as text would put it before.
    QCOMPARE(d.seasons[3].number, qint64(10));
    // A season without an entry in the list is named after its number, as seasons 1 and 10 are
    // here.
    QCOMPARE(d.seasons[1].name, QStringLiteral("Season 1"));
    QCOMPARE(d.seasons[2].name, QStringLiteral("Second"));
    QCOMPARE(d.seasons[3].name, QStringLiteral("Season 10"));
    QStringList ids;
    for (const Episode &e : d.seasons[2].episodes)
        ids << e.id;
    // Sent as 3, "1", 5, null, 2.0: the two elements that are not objects are skipped and the rest
    // are sorted by episode number, be it text, integer or a decimal form such as 2.0.
    QCOMPARE(ids, (QStringList{"2-1", "2-2", "2-3"}));
}

// Names are matched by season number, which may be text or a number. A null name gives the
// numbered default, while an empty name is kept.
void TestDetailsRecords::seasonNames_data()
{
    QTest::addColumn<QByteArray>("seasons");
    QTest::addColumn<QString>("expected");
    QTest::newRow("name null") << QByteArray(R"([{"season_number": 1, "name": null}])") << "Season 1";
    QTest::newRow("name empty kept") << QByteArray(R"([{"season_number": 1, "name": ""}])") << "";
    QTest::newRow("name number as text") << QByteArray(R"([{"season_number": "1", "name": 1999}])") << "1999";
    // Two entries for the same number are no error; the last one in the list supplies the name.
    QTest::newRow("later entry wins") << QByteArray(R"([{"season_number": 1, "name": "A"}, {"season_number": 1, "name": "B"}])")
                                      << "B";
    // An object where the list should be is ignored, so the season gets its default name. Unlike
    // info or episodes, seasons of the wrong type does not fail the reply.
    QTest::newRow("seasons not a list") << QByteArray(R"({"1": {"name": "A"}})") << "Season 1";
    QTest::newRow("non-object elements skipped") << QByteArray(R"([1, "x", {"season_number": 1, "name": "A"}])") << "A";
}

void TestDetailsRecords::seasonNames()
{
    QFETCH(QByteArray, seasons);
    QFETCH(QString, expected);
    // The empty list under "1" is what makes season 1 exist; without that key there would be no
    // season whose name could be checked.
    const SeriesDetails d = series(R"({"seasons": )" + seasons + R"(, "episodes": {"1": []}})");
    QCOMPARE(d.seasons.size(), size_t(1));
    QCOMPARE(d.seasons[0].name, expected);
}

void TestDetailsRecords::episodeDefaults()
{
    // The smallest useful episode: the numeric id becomes text, and the title, number and
    // extension get their defaults. An empty movie_image gives no image, and a null plot gives
    // empty text.
    const Document document = Document::parse(R"({"id": 935666, "info": {"movie_image": "", "plot": null}})");
    const Episode bare = Episode::fromXtream(document.root());
    QCOMPARE(bare.id, QStringLiteral("935666"));
    QCOMPARE(bare.title, QStringLiteral("Episode"));
    QCOMPARE(bare.episodeNum, qint64(0));
    QCOMPARE(bare.containerExtension, QStringLiteral("mp4"));
    QVERIFY(!bare.imageUrl);
    QCOMPARE(bare.plot, QString());

    // The still image and the duration are read from the nested info object, while id, title,
    // number and extension sit on the episode itself.
    const Document full = Document::parse(R"({"id": "9", "title": "Pilot", "episode_num": "3", "container_extension": "mkv",
                                             "info": {"movie_image": "http://still", "plot": "P", "duration": "00:36:54"}})");
    const Episode e = Episode::fromXtream(full.root());
    QCOMPARE(e.title, QStringLiteral("Pilot"));
    QCOMPARE(e.episodeNum, qint64(3));
    QCOMPARE(e.containerExtension, QStringLiteral("mkv"));
    QCOMPARE(e.imageUrl, std::optional<QString>(QStringLiteral("http://still")));
    QCOMPARE(e.duration, QStringLiteral("00:36:54"));
}

// The message depends on both the part and its shape. An empty list for info or episodes means
// that the title has no details; another wrong type there is an unexpected format.
void TestDetailsRecords::wrongShapesFail_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("message");
    const QString missing = QStringLiteral("This title has no details on the server.");
    const QString unexpected = QStringLiteral("The server sent the details of this title in an unexpected format.");
    QTest::newRow("movie that does not exist") << "vod" << QByteArray(R"({"info": []})") << missing;
    QTest::newRow("movie info text") << "vod" << QByteArray(R"({"info": "x"})") << unexpected;
    // For movie_data an empty list is not read as "no details": info has already been accepted, so
    // the format message applies.
    QTest::newRow("movie_data list") << "vod" << QByteArray(R"({"info": {}, "movie_data": []})") << unexpected;
    QTest::newRow("series info list") << "series" << QByteArray(R"({"info": []})") << missing;
    // The empty info object is valid in itself; it is the empty list of episodes that fails the
    // reply.
    QTest::newRow("episodes empty list") << "series" << QByteArray(R"({"info": {}, "episodes": []})") << missing;
    QTest::newRow("episodes number") << "series" << QByteArray(R"({"episodes": 3})") << unexpected;
    // One episode with a malformed info fails the whole series, and again an empty list inside an
    // episode gives the format message.
    QTest::newRow("episode info list") << "series" << QByteArray(R"({"episodes": {"1": [{"id": "1", "info": []}]}})")
                                       << unexpected;
}

void TestDetailsRecords::wrongShapesFail()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, reply);
    QFETCH(QString, message);
    try {
        if (kind == u"vod")
            (void)vod(reply);
        else
            (void)series(reply);
        // Reached only when nothing was thrown, so silently accepting a wrong type fails the row.
        QFAIL("a reply part of the wrong type was accepted");
    } catch (const AppException &) {
        // This handler comes before the one for ReplyShapeError, so the test would also fail if
        // that type were ever derived from AppException.
        QFAIL("must not be an AppException");
    } catch (const ReplyShapeError &error) {
        QCOMPARE(error.message(), message);
    }
}

// Without a reply, the opened item is kept and the descriptive fields are empty, with no backdrop
// and no trailer.
void TestDetailsRecords::emptyRecords()
{
    const VodDetails v = VodDetails::emptyFor(openedMovie());
    QCOMPARE(v.item.name, QStringLiteral("Opened name"));
    QVERIFY(v.plot.isEmpty() && v.cast.isEmpty() && v.director.isEmpty() && v.genre.isEmpty());
    QVERIFY(v.releaseDate.isEmpty() && v.duration.isEmpty() && !v.backdropUrl && !v.youtubeTrailer);
    // The series counterpart likewise keeps the opened item and has neither cast nor seasons.
    const SeriesDetails s = SeriesDetails::emptyFor(openedSeries());
    QCOMPARE(s.series.name, QStringLiteral("Opened series"));
    QVERIFY(s.cast.isEmpty() && s.seasons.empty());
}

QTEST_GUILESS_MAIN(TestDetailsRecords)
#include "tst_details_records.moc"
