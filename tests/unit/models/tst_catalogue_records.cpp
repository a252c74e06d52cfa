/*
 * Checks how catalogue records are built from Xtream JSON and from M3U playlist entries, and how
 * categories and movies compare. Most JSON rules run as table rows: a row names a record, a small
 * JSON object, one field and its expected value, and fields() turns the built record into a map so
 * that a single test body can check whichever field the row names. Whole-list parsing goes through
 * XtreamLists::vodStreams, which skips elements that are not objects but fails altogether on a
 * date out of range. The playlist tests share the sample made by entry() and change only the parts
 * they are about.
 */
#include "core/json/SafeParse.h"
#include "core/json/SafeParseDocument.h"
#include "core/network/AppException.h"
#include "data/models/Category.h"
#include "data/models/LiveChannel.h"
#include "data/models/M3uEntry.h"
#include "data/models/SeriesItem.h"
#include "data/models/VodItem.h"
#include "data/services/XtreamService.h"

#include <QSet>
#include <QtTest>

using SafeParse::Document;

namespace {

// An empty optional turns into an invalid QVariant, which differs from QVariant(""). Rows can
// therefore tell "no value" from "empty text".
QVariant opt(const std::optional<QString> &value) { return value ? QVariant(*value) : QVariant(); }
// Comparing seconds keeps time zones out of the result; the count is a qint64, which is why the
// date rows expect QVariant(qint64(...)).
QVariant opt(const std::optional<QDateTime> &value) { return value ? QVariant(value->toSecsSinceEpoch()) : QVariant(); }

// Every field of the record built from `json`, by field name; none reads as an invalid QVariant
// and a date-time as Unix seconds.
QVariantMap fields(const QString &record, const QByteArray &json)
{
    // Held in a named variable so that the document outlives the reading of its root in whichever
    // branch runs below.
    const Document document = Document::parse(json);
    const SafeParse::Value object = document.root();
    if (record == u"category") {
        // The kind is the caller's argument and does not come from the JSON, so an empty object
        // still yields Vod.
        const Category c = Category::fromXtream(object, ContentKind::Vod);
        return {{"id", c.id}, {"name", c.name}, {"kind", int(c.kind)}};
    }
    if (record == u"live") {
        const LiveChannel c = LiveChannel::fromXtream(object);
        // An archive that does not exist is reported as 0 days, so a row expecting 0 covers both a
        // channel with the archive switched off and one whose duration is missing or unreadable.
        return {{"streamId", c.streamId}, {"name", c.name}, {"logoUrl", opt(c.logoUrl)},
                {"categoryId", c.categoryId}, {"directUrl", opt(c.directUrl)},
                {"archiveDays", c.archive.exists() ? c.archive.days : 0}};
    }
    if (record == u"vod") {
        const VodItem m = VodItem::fromXtream(object);
        return {{"streamId", m.streamId}, {"name", m.name}, {"posterUrl", opt(m.posterUrl)},
                {"categoryId", m.categoryId}, {"containerExtension", m.containerExtension},
                {"rating", m.rating}, {"added", opt(m.added)}, {"directUrl", opt(m.directUrl())}};
    }
    // Any record name other than the three above ends up here, so a misspelt name is read as a
    // series and shows up through a missing field or a wrong default.
    const SeriesItem s = SeriesItem::fromXtream(object);
    return {{"seriesId", s.seriesId}, {"name", s.name}, {"coverUrl", opt(s.coverUrl)},
            {"categoryId", s.categoryId}, {"rating", s.rating}, {"genre", s.genre}, {"plot", s.plot},
            {"releaseDate", s.releaseDate}, {"backdropUrl", opt(s.backdropUrl)},
            {"lastModified", opt(s.lastModified)}};
}

// Sample playlist entry where only the address varies. The fromM3u checks repeat these literals,
// so a change here has to be made there too.
M3uEntry entry(const QString &url)
{
    M3uEntry e;
    e.id = QStringLiteral("m3u_7");
    e.name = QStringLiteral("Film");
    e.logoUrl = QStringLiteral("http://logo/x.png");
    e.groupTitle = QStringLiteral("Movies");
    e.url = url;
    e.kind = ContentKind::Vod;
    return e;
}

} // namespace

// Qt Test runs the private slots in the order declared and pairs each test with the slot of the
// same name ending in _data. Renaming one of a pair without the other leaves the test without its
// rows.
class TestCatalogueRecords : public QObject {
    Q_OBJECT

private slots:
    void fromXtream_data();
    void fromXtream();
    void fullRecordsFromARealReply();
    void epochBeyondRangeFailsTheWholeList();
    void categoryEquality();
    void movieEquality_data();
    void movieEquality();
    void fromM3u();
    void extensionFromUrl_data();
    void extensionFromUrl();
};

// Each JSON object holds only the keys its row is about; the rest of the record falls back to
// defaults that the row does not look at.
void TestCatalogueRecords::fromXtream_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("expected");

    const QVariant none;
    // Ids are kept as text: the number 123 becomes "123", while null and a missing key both give
    // empty text.
    QTest::newRow("stream_id number") << "live" << QByteArray(R"({"stream_id": 123})") << "streamId" << QVariant("123");
    QTest::newRow("stream_id null") << "live" << QByteArray(R"({"stream_id": null})") << "streamId" << QVariant("");
    QTest::newRow("stream_id absent") << "vod" << QByteArray(R"({})") << "streamId" << QVariant("");
    // A missing or null name gets a default that depends on the record type. A name that is
    // present but empty is kept as it is, so the default hangs on absence, not on emptiness.
    QTest::newRow("live name absent") << "live" << QByteArray(R"({})") << "name" << QVariant("Unnamed channel");
    QTest::newRow("live name null") << "live" << QByteArray(R"({"name": null})") << "name" << QVariant("Unnamed channel");
    QTest::newRow("vod name absent") << "vod" << QByteArray(R"({})") << "name" << QVariant("Untitled");
    QTest::newRow("series name absent") << "series" << QByteArray(R"({})") << "name" << QVariant("Untitled series");
    QTest::newRow("name empty stays empty") << "vod" << QByteArray(R"({"name": ""})") << "name" << QVariant("");
    QTest::newRow("category_name null") << "category" << QByteArray(R"({"category_name": null})") << "name"
                                        << QVariant("Uncategorized");
    QTest::newRow("category_name empty") << "category" << QByteArray(R"({"category_name": ""})") << "name" << QVariant("");
    QTest::newRow("category_id number") << "category" << QByteArray(R"({"category_id": 5})") << "id" << QVariant("5");
    QTest::newRow("category kind is the requested one") << "category" << QByteArray(R"({})") << "kind"
                                                        << QVariant(int(ContentKind::Vod));
    // Here emptiness does count as absence: "" gives no logo. The text is not trimmed first, so
    // two blanks still pass as an address.
    QTest::newRow("stream_icon empty") << "live" << QByteArray(R"({"stream_icon": ""})") << "logoUrl" << none;
    QTest::newRow("stream_icon blanks kept") << "live" << QByteArray(R"({"stream_icon": "  "})") << "logoUrl"
                                             << QVariant("  ");
    // The raw string leaves the backslashes in place, so the parser itself has to turn the JSON
    // escape \/ into a plain slash.
    QTest::newRow("stream_icon with PHP escapes") << "vod" << QByteArray(R"({"stream_icon": "http:\/\/a\/b.jpg"})")
                                                  << "posterUrl" << QVariant("http://a/b.jpg");
    QTest::newRow("live has no direct URL") << "live" << QByteArray(R"({"direct_source": "http://x"})") << "directUrl" << none;
    // Unlike a name, an empty extension is treated like a missing one and becomes mp4.
    QTest::newRow("container_extension empty") << "vod" << QByteArray(R"({"container_extension": ""})")
                                               << "containerExtension" << QVariant("mp4");
    QTest::newRow("container_extension absent") << "vod" << QByteArray(R"({})") << "containerExtension" << QVariant("mp4");
    QTest::newRow("container_extension mkv") << "vod" << QByteArray(R"({"container_extension": "mkv"})")
                                             << "containerExtension" << QVariant("mkv");
    // Ratings arrive as text or as a number; anything that does not read as a number gives 0.0 and
    // does not fail the record.
    QTest::newRow("rating text") << "vod" << QByteArray(R"({"rating": "7.5"})") << "rating" << QVariant(7.5);
    QTest::newRow("rating empty text") << "vod" << QByteArray(R"({"rating": ""})") << "rating" << QVariant(0.0);
    QTest::newRow("rating letters") << "series" << QByteArray(R"({"rating": "N/A"})") << "rating" << QVariant(0.0);
    QTest::newRow("rating integer") << "series" << QByteArray(R"({"rating": 8})") << "rating" << QVariant(8.0);
    // Dates are Unix seconds, as text or as a number. Zero, negative and unreadable values give no
    // date, whereas a value too large throws, as epochBeyondRangeFailsTheWholeList shows.
    QTest::newRow("added text") << "vod" << QByteArray(R"({"added": "1700000000"})") << "added"
                                << QVariant(qint64(1700000000));
    QTest::newRow("added zero") << "vod" << QByteArray(R"({"added": 0})") << "added" << none;
    QTest::newRow("added negative") << "vod" << QByteArray(R"({"added": -1700000000})") << "added" << none;
    QTest::newRow("added letters") << "vod" << QByteArray(R"({"added": "yesterday"})") << "added" << none;
    QTest::newRow("last_modified number") << "series" << QByteArray(R"({"last_modified": 1700000000})") << "lastModified"
                                          << QVariant(qint64(1700000000));
    // Only the first element of a list is considered. A bare string is not accepted, and an empty
    // first element gives no backdrop even when a second one is set.
    QTest::newRow("backdrop empty list") << "series" << QByteArray(R"({"backdrop_path": []})") << "backdropUrl" << none;
    QTest::newRow("backdrop plain text") << "series" << QByteArray(R"({"backdrop_path": "http://b"})") << "backdropUrl" << none;
    QTest::newRow("backdrop null") << "series" << QByteArray(R"({"backdrop_path": null})") << "backdropUrl" << none;
    QTest::newRow("backdrop first empty") << "series" << QByteArray(R"({"backdrop_path": ["", "http://b"]})")
                                          << "backdropUrl" << none;
    QTest::newRow("backdrop first set") << "series" << QByteArray(R"({"backdrop_path": ["http://a", "http://b"]})")
                                        << "backdropUrl" << QVariant("http://a");
    // The spelling releaseDate is preferred unless it is null or missing. Empty text counts as
    // present, so "" hides the "1999" under release_date.
    QTest::newRow("releaseDate wins") << "series" << QByteArray(R"({"releaseDate": "2020", "release_date": "1999"})")
                                      << "releaseDate" << QVariant("2020");
    QTest::newRow("release_date when releaseDate null") << "series"
                                                        << QByteArray(R"({"releaseDate": null, "release_date": "1999"})")
                                                        << "releaseDate" << QVariant("1999");
    QTest::newRow("releaseDate empty is kept") << "series" << QByteArray(R"({"releaseDate": "", "release_date": "1999"})")
                                               << "releaseDate" << QVariant("");
    QTest::newRow("plot null") << "series" << QByteArray(R"({"plot": null})") << "plot" << QVariant("");
    QTest::newRow("genre number") << "series" << QByteArray(R"({"genre": 12})") << "genre" << QVariant("12");
    // The flag may be "1", 1 or true; the number of days is then taken from tv_archive_duration,
    // itself text or a number.
    QTest::newRow("archive as text") << "live" << QByteArray(R"({"tv_archive": "1", "tv_archive_duration": "3"})")
                                     << "archiveDays" << QVariant(3);
    QTest::newRow("archive as numbers") << "live" << QByteArray(R"({"tv_archive": 1, "tv_archive_duration": 5})")
                                        << "archiveDays" << QVariant(5);
    QTest::newRow("archive as a boolean") << "live" << QByteArray(R"({"tv_archive": true, "tv_archive_duration": 7})")
                                          << "archiveDays" << QVariant(7);
    // With the flag null or "0", the duration of 3 is ignored and the channel has no archive.
    QTest::newRow("archive null") << "live" << QByteArray(R"({"tv_archive": null, "tv_archive_duration": 3})")
                                  << "archiveDays" << QVariant(0);
    QTest::newRow("archive off") << "live" << QByteArray(R"({"tv_archive": "0", "tv_archive_duration": 3})")
                                 << "archiveDays" << QVariant(0);
    // The flag alone is not enough: without a readable duration the result is 0 days.
    QTest::newRow("archive without days") << "live" << QByteArray(R"({"tv_archive": 1})") << "archiveDays" << QVariant(0);
    QTest::newRow("archive days unreadable") << "live" << QByteArray(R"({"tv_archive": 1, "tv_archive_duration": "x"})")
                                             << "archiveDays" << QVariant(0);
}

void TestCatalogueRecords::fromXtream()
{
    QFETCH(QString, record);
    QFETCH(QByteArray, json);
    QFETCH(QString, field);
    QFETCH(QVariant, expected);
    const QVariantMap values = fields(record, json);
    // This must come before the comparison: value() returns an invalid QVariant for an unknown
    // key, which would equal the expectation of every row that uses none.
    QVERIFY2(values.contains(field), qPrintable(field));
    QCOMPARE(values.value(field), expected);
}

void TestCatalogueRecords::fullRecordsFromARealReply()
{
    // Of the six elements, the number, null, text and nested list in the middle are dropped
    // without an error, leaving two movies in their original order. Ids arrive once as a number
    // and once as text.
    const QByteArray reply = R"json([
      {"num":1,"name":"Summer Adventure (2024)","stream_type":"movie","stream_id":935703,
       "stream_icon":"https:\/\/img\/s.jpg","rating":5.5,"added":"1740562532","category_id":"1",
       "container_extension":"mkv","direct_source":""},
      42, null, "text", [1],
      {"num":2,"name":"Amélie","stream_id":"935704","stream_icon":null,"rating":"","added":null,
       "category_id":null}
    ])json";
    const std::vector<VodItem> items = XtreamLists::vodStreams(reply);
    // QCOMPARE leaves the test on failure, so the indexing below is reached only with two items
    // present.
    QCOMPARE(items.size(), size_t(2));
    QCOMPARE(items[0].streamId, QStringLiteral("935703"));
    QCOMPARE(items[0].name, QStringLiteral("Summer Adventure (2024)"));
    QCOMPARE(items[0].posterUrl, std::optional<QString>(QStringLiteral("https://img/s.jpg")));
    QCOMPARE(items[0].categoryId, QStringLiteral("1"));
    QCOMPARE(items[0].containerExtension, QStringLiteral("mkv"));
    QCOMPARE(items[0].rating, 5.5);
    QCOMPARE(items[0].added->toSecsSinceEpoch(), qint64(1740562532));
    // An empty direct_source does not become an address.
    QVERIFY(!items[0].directUrl());
    QCOMPARE(items[1].streamId, QStringLiteral("935704"));
    QCOMPARE(items[1].name, QStringLiteral("Amélie"));
    // The second movie covers null and missing keys inside a list: no poster, an empty category
    // id, mp4 as the extension, rating 0.0 and no date.
    QVERIFY(!items[1].posterUrl);
    QCOMPARE(items[1].categoryId, QString());
    QCOMPARE(items[1].containerExtension, QStringLiteral("mp4"));
    QCOMPARE(items[1].rating, 0.0);
    QVERIFY(!items[1].added);
}

// A date too large is an error and not "no date". Reading one record throws EpochRangeError;
// reading a list reports ParseException for the whole reply, even though its first element is
// fine.
void TestCatalogueRecords::epochBeyondRangeFailsTheWholeList()
{
    const QByteArray json = R"({"added": "99999999999999"})";
    const Document document = Document::parse(json);
    QVERIFY_THROWS_EXCEPTION(EpochRangeError, VodItem::fromXtream(document.root()));

    const QByteArray list = R"([{"stream_id": 1}, {"stream_id": 2, "added": "99999999999999"}])";
    QVERIFY_THROWS_EXCEPTION(ParseException, XtreamLists::vodStreams(list));
}

// Two categories are equal when id and kind match; the name plays no part. Live and movie
// categories may share an id, so the kind has to count.
void TestCatalogueRecords::categoryEquality()
{
    const Category news{QStringLiteral("7"), QStringLiteral("News"), ContentKind::Live};
    const Category renamed{QStringLiteral("7"), QStringLiteral("Nachrichten"), ContentKind::Live};
    const Category sameIdAsMovies{QStringLiteral("7"), QStringLiteral("News"), ContentKind::Vod};
    QVERIFY(news == renamed);
    // Equal categories need equal hashes, or a QSet could keep both. The set below merges news
    // with renamed and keeps the movie category, hence 2.
    QCOMPARE(qHash(news), qHash(renamed));
    QVERIFY(!(news == sameIdAsMovies));
    const QSet<Category> set{news, renamed, sameIdAsMovies};
    QCOMPARE(set.size(), 2);
}

// A playlist movie's address and headers are held out of line: still compared by what they hold.
void TestCatalogueRecords::movieEquality_data()
{
    QTest::addColumn<QString>("otherUrl");
    QTest::addColumn<QString>("otherAgent");
    QTest::addColumn<bool>("equal");
    QTest::newRow("same address and headers, read apart") << "http://h/1.mkv" << "Box/1" << true;
    QTest::newRow("another address") << "http://h/2.mkv" << "Box/1" << false;
    QTest::newRow("other headers") << "http://h/1.mkv" << "Box/2" << false;
    QTest::newRow("no headers") << "http://h/1.mkv" << "" << false;
    QTest::newRow("neither (an Xtream movie)") << "" << "" << false;
}

void TestCatalogueRecords::movieEquality()
{
    QFETCH(QString, otherUrl);
    QFETCH(QString, otherAgent);
    QFETCH(bool, equal);
    // Builds a new movie on each call, so equality in the first row has to come from the contents
    // and not from one shared object.
    const auto movie = [](const QString &url, const QString &agent) {
        M3uEntry e = entry(url);
        if (!agent.isEmpty())
            e.headers = StreamHeaders().with(StreamHeaders::UserAgent, agent);
        VodItem m = VodItem::fromM3u(e);
        // An empty address stands for none at all, so the stream is set again with nullopt, as for
        // a movie that did not come from a playlist.
        if (url.isEmpty())
            m.setPlaylistStream(std::nullopt, e.headers);
        return m;
    };
    const VodItem one = movie(QStringLiteral("http://h/1.mkv"), QStringLiteral("Box/1"));
    const VodItem other = movie(otherUrl, otherAgent);
    // Compared both ways round, since equality has to be symmetric.
    QCOMPARE(one == other, equal);
    QCOMPARE(other == one, equal);
    QVERIFY(one == VodItem(one));
    QVERIFY(other == movie(otherUrl, otherAgent));
    // Confirms that the row's address and agent really reached the record; otherwise an "unequal"
    // row could pass for another reason. A missing address reads as empty text here.
    QCOMPARE(other.directUrl().value_or(QString()), otherUrl);
    QCOMPARE(other.headers().value(StreamHeaders::UserAgent), otherAgent);
}

void TestCatalogueRecords::fromM3u()
{
    // entry() produces a movie, so the kind is switched before a channel is built from it.
    M3uEntry live = entry(QStringLiteral("http://host/live/1.ts"));
    live.kind = ContentKind::Live;
    const LiveChannel channel = LiveChannel::fromM3u(live);
    QCOMPARE(channel.streamId, QStringLiteral("m3u_7"));
    QCOMPARE(channel.name, QStringLiteral("Film"));
    QCOMPARE(channel.logoUrl, live.logoUrl);
    // Playlist entries carry no category id; the group title takes its place.
    QCOMPARE(channel.categoryId, QStringLiteral("Movies"));
    QCOMPARE(channel.directUrl, std::optional<QString>(live.url));

    // The dot in the token must not be taken for the start of an extension: the result is mkv, not
    // b. The address itself keeps its query.
    const VodItem movie = VodItem::fromM3u(entry(QStringLiteral("http://host/movie/u/p/9.mkv?token=a.b")));
    QCOMPARE(movie.streamId, QStringLiteral("m3u_7"));
    QCOMPARE(movie.posterUrl, std::optional<QString>(QStringLiteral("http://logo/x.png")));
    QCOMPARE(movie.categoryId, QStringLiteral("Movies"));
    QCOMPARE(movie.containerExtension, QStringLiteral("mkv"));
    QCOMPARE(movie.rating, 0.0);
    QVERIFY(!movie.added);
    QCOMPARE(movie.directUrl(), std::optional<QString>(QStringLiteral("http://host/movie/u/p/9.mkv?token=a.b")));
}

// The rows fix the rule: cut the query, take what follows the last dot, and accept it when it is
// one to five characters long; otherwise the result is mp4.
void TestCatalogueRecords::extensionFromUrl_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("expected");
    // Without cutting the query first, the last dot would be the one in 1.2 and the result would
    // be 2.
    QTest::newRow("mkv before query") << "http://h/movie/a/b/1.mkv?x=1.2" << "mkv";
    QTest::newRow("m3u8 kept") << "http://h/movie/a/b/1.m3u8" << "m3u8";
    QTest::newRow("five letters") << "http://h/1.abcde" << "abcde";
    QTest::newRow("six letters") << "http://h/1.abcdef" << "mp4";
    QTest::newRow("ends in a dot") << "http://h/1." << "mp4";
    QTest::newRow("no dot") << "rtmp://h/live" << "mp4";
    // The last dot is searched for in the whole address, not just its final segment. After h.
    // comes tv/st, five characters, which is accepted; tv/stream has nine and gives mp4.
    QTest::newRow("dot only in host, short") << "http://h.tv/st" << "tv/st";
    QTest::newRow("dot only in host, long") << "http://h.tv/stream" << "mp4";
    QTest::newRow("letter case kept") << "http://h/1.MKV" << "MKV";
}

void TestCatalogueRecords::extensionFromUrl()
{
    QFETCH(QString, url);
    QFETCH(QString, expected);
    QCOMPARE(VodItem::extensionFromUrl(url), expected);
}

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include has to stay
// because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestCatalogueRecords)
#include "tst_catalogue_records.moc"
