/*
 * Checks the reading of XMLTV programme guides, from single time stamps and channel-name keys up
 * to whole documents, plain or gzip-compressed. Most cases take a document, wrap it in a QBuffer,
 * pass it with a channel list and a time window to readXmltvGuide, and compare the resulting guide
 * as one line of text made by describe(). Broken, cut and slowly delivered input must still give
 * the programmes read before the break, together with a problem text. The lower-level
 * readXmltvProgrammes is tested through its callback, without window or channel list.
 */
#include "data/services/xmltv/GuideNameKey.h"
#include "data/services/xmltv/XmltvGuideReader.h"
#include "data/services/xmltv/XmltvTime.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QtTest>

#include <zlib.h>

namespace {

// Marks rows whose text must be refused. A small negative number would not do, because moments
// before 1970 are valid negative values.
constexpr qint64 kNotATime = std::numeric_limits<qint64>::min();

// Stops the whole run when the file cannot be opened; returning an empty array instead would let
// the cases for broken documents work on the wrong input. The directory macro has to expand to a
// string literal, as it is joined to "/" at compile time.
QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(XMLTV_FIXTURES_DIR "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return file.readAll();
}

// Compresses the whole input in one call. Each result is a complete gzip member with its own
// header and checksum, so results can be joined or cut by the tests.
QByteArray gzip(const QByteArray &plain)
{
    z_stream zs{};
    // 15 is the largest window, and adding 16 makes zlib write a gzip header and trailer instead
    // of its own zlib wrapper.
    if (deflateInit2(&zs, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        qFatal("deflateInit2 failed");
    // deflateBound gives the worst-case size, which is what lets a single deflate call with
    // Z_FINISH reach Z_STREAM_END; with a smaller buffer the call would have to be repeated.
    QByteArray out(qsizetype(deflateBound(&zs, uLong(plain.size()))) + 32, Qt::Uninitialized);
    // next_in may be declared without const, hence the cast; deflate only reads from it.
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(plain.constData()));
    zs.avail_in = uInt(plain.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    if (deflate(&zs, Z_FINISH) != Z_STREAM_END)
        qFatal("deflate failed");
    // The buffer was allocated for the worst case and left uninitialised, so everything past
    // total_out has to be cut off.
    out.resize(qsizetype(zs.total_out));
    deflateEnd(&zs);
    return out;
}

// Seconds since 1970 for a moment in March 2026, the month of the test guide: utc(1, 9) is 1
// March, 09:00 UTC.
qint64 utc(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute), Qt::UTC).toSecsSinceEpoch();
}

// "stream|tvg-id|name"; an empty id is a channel without one.
std::vector<GuideChannel> catalogue(const QStringList &rows)
{
    std::vector<GuideChannel> channels;
    for (const QString &row : rows) {
        // The row "a||Sport" splits into "a", "" and "Sport", which gives stream a with the name
        // Sport and no guide id. value() returns an empty text for a part that is not there, so
        // short rows do not go out of range.
        const QStringList parts = row.split(u'|');
        GuideChannel channel{parts.value(0), parts.value(2), std::nullopt};
        if (!parts.value(1).isEmpty())
            channel.epgChannelId = parts.value(1);
        channels.push_back(channel);
    }
    return channels;
}

// Times on the 1st print as "09:00", other days with the day in front, such as "2/00:30". That
// keeps expected texts short and still shows a programme that has slipped to another day.
QString clock(qint64 secs)
{
    const QDateTime at = QDateTime::fromSecsSinceEpoch(secs, Qt::UTC);
    const QString time = at.toString(QStringLiteral("HH:mm"));
    return at.date().day() == 1 ? time : at.toString(QStringLiteral("d/")) + time;
}

// "s1: 09:00-10:00 A, 10:00-11:00 B; s2: ..." with stream ids in order.
QString describe(const ProgrammeGuide &guide)
{
    QStringList ids = guide.streamIds();
    // Sorted so that the expected text does not depend on the order in which the guide lists its
    // streams.
    ids.sort();
    QStringList channels;
    for (const QString &id : ids) {
        QStringList programmes;
        for (const GuideProgramme &p : guide.programmesOf(id))
            programmes << clock(p.startUtc) + u'-' + clock(p.stopUtc) + u' ' + p.title;
        channels << id + QStringLiteral(": ") + programmes.join(QStringLiteral(", "));
    }
    return channels.join(QStringLiteral("; "));
}

// The default window is the whole of 1 March in UTC. Cases that test the window pass their own
// limits.
XmltvReadResult read(const QByteArray &document, const std::vector<GuideChannel> &channels,
                     GuideMatching matching = GuideMatching::IdThenName, qint64 from = utc(1, 0),
                     qint64 to = utc(2, 0))
{
    // QBuffer takes a pointer to a non-const array, so it works on a copy that lives as long as
    // the call.
    QByteArray bytes = document;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return readXmltvGuide(buffer, channels, matching, from, to);
}

// A sequential device that hands out at most a few bytes per read, the way a slow download does.
class TrickleDevice final : public QIODevice {
public:
    explicit TrickleDevice(QByteArray data) : m_data(std::move(data)) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    // The base class may hold bytes it has already fetched into its own buffer, so its count has
    // to be added to what is still unread here.
    qint64 bytesAvailable() const override { return m_data.size() - m_pos + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *into, qint64 capacity) override
    {
        // 7919 leaves 62 when divided by 97, so the first steps are 1, 63 and 28 bytes. As 97 is
        // prime, all 97 sizes come up before the pattern repeats, and the run is the same each
        // time.
        const qint64 step = 1 + (m_reads++ * 7919) % 97; // 1 to 97 bytes, in no tidy rhythm
        // Limited by the room offered, the step, and what is left; when the data is used up this
        // becomes 0.
        const qint64 n = std::min({capacity, step, qint64(m_data.size()) - m_pos});
        std::memcpy(into, m_data.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_pos = 0;
    qint64 m_reads = 0;
};

// A guide of many channels whose expected reading is known from how it was made: every fifth
// programme has no stop, and a few programmes fall outside the window.
struct GeneratedGuide {
    QByteArray xml;
    std::vector<GuideChannel> channels;
    ProgrammeGuide expected;
};

// Builds the XML and the expected guide side by side from the same numbers, so the reader's result
// can be checked without a second parser.
GeneratedGuide generatedGuide(qint64 from, qint64 to)
{
    GeneratedGuide g;
    g.xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n";
    const auto stamp = [](qint64 secs) {
        return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC).toString(QStringLiteral("yyyyMMddHHmmss")).toUtf8() +
               " +0000";
    };
    for (int c = 0; c < 150; ++c) {
        const QString id = QStringLiteral("gen%1.example").arg(c);
        g.xml += "<channel id=\"" + id.toUtf8() + "\"><display-name>Channel " + QByteArray::number(c) +
                 "</display-name></channel>\n";
        if (c % 3 != 0) // every third guide channel is not in the catalogue
            g.channels.push_back({QStringLiteral("stream%1").arg(c), QStringLiteral("Channel %1").arg(c), id});
    }
    for (int c = 0; c < 150; ++c) {
        std::vector<GuideProgramme> kept;
        // Start times are staggered: channel 0 begins at midnight on 1 March, channel 4 four hours
        // earlier, on 28 February.
        qint64 start = utc(1, 0) - 3600 * (c % 5);
        for (int i = 0; i < 60; ++i) {
            // Lengths run from 10 to 70 minutes. Sixty of them add up to between 39 and 41 hours,
            // so the schedules begin before the window used by the test and run past its end.
            const qint64 stop = start + 600 * (1 + (c + i) % 7);
            // Leaves out the stop for i = 2, 7, 12 and so on up to 57. The last programme, 59,
            // always has one, so a missing stop can always be taken from the programme that
            // follows.
            const bool hasStop = i % 5 != 2;
            // The ampersand and the accented letter are there on purpose: one must be escaped in
            // XML, and the other takes two bytes in UTF-8 that a short read can split.
            const QString title = QStringLiteral("Show %1 & part %2 \u00e9").arg(c).arg(i);
            g.xml += "<programme start=\"" + stamp(start) + "\"" + (hasStop ? " stop=\"" + stamp(stop) + "\"" : "") +
                     " channel=\"gen" + QByteArray::number(c) + ".example\"><title lang=\"en\">" +
                     title.toHtmlEscaped().toUtf8() + "</title><desc>About " + QByteArray::number(i) +
                     "</desc><category>Misc</category></programme>\n";
            // Both comparisons are strict: a programme that ends exactly at the start of the
            // window, or begins exactly at its end, is outside.
            if (start < to && stop > from)
                kept.push_back({start, stop, title, QStringLiteral("About %1").arg(i)});
            // No gaps between programmes, so the start of the next one is exactly the stop left
            // out above.
            start = stop;
        }
        // Filled in only for the channels that were put in the catalogue.
        if (c % 3 != 0)
            g.expected.setProgrammes(QStringLiteral("stream%1").arg(c), kept);
    }
    g.xml += "</tv>\n";
    return g;
}

} // namespace

// Qt Test pairs a slot with its table by name alone, X with X_data, so the two have to be renamed
// together.
class TestXmltvReader : public QObject {
    Q_OBJECT

private slots:
    void times_data();
    void times();
    void nameKeys_data();
    void nameKeys();
    void guide_data();
    void guide();
    void programmeContent();
    void textsAreTidied_data();
    void textsAreTidied();
    void encodings_data();
    void encodings();
    void brokenDocuments_data();
    void brokenDocuments();
    void everyPrefix_data();
    void everyPrefix();
    void compressedStreams_data();
    void compressedStreams();
    void largeGuideInSmallPieces_data();
    void largeGuideInSmallPieces();
    void everyProgrammeInFileOrder();
    void rootElementEndsTheDocument_data();
    void rootElementEndsTheDocument();
};

void TestXmltvReader::times_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("expected");

    const qint64 noon = QDateTime(QDate(2026, 3, 1), QTime(12, 0, 30), Qt::UTC).toSecsSinceEpoch();
    QTest::newRow("UTC offset") << "20260301120030 +0000" << noon;
    QTest::newRow("east of UTC") << "20260301130030 +0100" << noon;
    // A negative offset is added back: 07:00:30 at -0500 is 12:00:30 UTC.
    QTest::newRow("west of UTC, across midnight") << "20260301070030 -0500" << noon;
    QTest::newRow("half-hour offset") << "20260301173030 +0530" << noon;
    QTest::newRow("offset without the space") << "20260301130030+0100" << noon;
    QTest::newRow("offset with a colon") << "20260301130030 +01:00" << noon;
    QTest::newRow("no offset is UTC") << "20260301120030" << noon;
    // Missing seconds count as zero, which is why the result lies 30 seconds before the 12:00:30
    // of the other rows.
    QTest::newRow("no seconds") << "202603011200 +0000" << noon - 30;
    QTest::newRow("surrounding blanks") << "  20260301120030 +0000 " << noon;
    QTest::newRow("leap day")
        << "20240229000000 +0000" << QDateTime(QDate(2024, 2, 29), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
    // Half past midnight on 1 January 2027 at +0100 is 23:30 on 31 December 2026 in UTC, so the
    // offset has to be applied to the full date and not just to the hour.
    QTest::newRow("offset crosses the year")
        << "20270101003000 +0100" << QDateTime(QDate(2026, 12, 31), QTime(23, 30), Qt::UTC).toSecsSinceEpoch();
    QTest::newRow("before 1970")
        << "19690720201740 +0000" << QDateTime(QDate(1969, 7, 20), QTime(20, 17, 40), Qt::UTC).toSecsSinceEpoch();
    QTest::newRow("far ahead")
        << "21000301000000 +0000" << QDateTime(QDate(2100, 3, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
    // 2100 can be divided by 100 but not by 400, so it is not a leap year.
    QTest::newRow("no leap day in 2100") << "21000229000000 +0000" << kNotATime;
    QTest::newRow("no leap day in 2023") << "20230229000000" << kNotATime;
    QTest::newRow("February 30") << "20260230120000" << kNotATime;
    QTest::newRow("month 13") << "20261301120000" << kNotATime;
    QTest::newRow("hour 24") << "20260301240000" << kNotATime;
    QTest::newRow("only the date") << "20260301" << kNotATime;
    QTest::newRow("ISO form") << "2026-03-01 12:00" << kNotATime;
    // An offset that cannot be understood makes the whole text invalid. Treating it as UTC would
    // shift the programme by hours without anyone noticing.
    QTest::newRow("zone name") << "20260301120000 EST" << kNotATime;
    QTest::newRow("short offset") << "20260301120000 +01" << kNotATime;
    QTest::newRow("empty") << "" << kNotATime;
}

void TestXmltvReader::times()
{
    QFETCH(QString, text);
    QFETCH(qint64, expected);
    const std::optional<qint64> parsed = parseXmltvTime(text);
    if (expected == kNotATime) {
        QVERIFY2(!parsed, qPrintable(QString::number(parsed.value_or(0))));
        return;
    }
    QVERIFY(parsed);
    QCOMPARE(*parsed, expected);
}

void TestXmltvReader::nameKeys_data()
{
    QTest::addColumn<QString>("playlistName");
    QTest::addColumn<QString>("guideName");
    QTest::addColumn<bool>("same");

    QTest::newRow("case") << "BBC ONE" << "bbc one" << true;
    QTest::newRow("accents") << "Télé Sport" << "Tele Sport" << true;
    QTest::newRow("punctuation and spaces") << "Sky  Sports - News" << "sky sports news" << true;
    QTest::newRow("HD suffix") << "Das Erste HD" << "Das Erste" << true;
    QTest::newRow("FHD suffix after punctuation") << "Arte (FHD)" << "ARTE" << true;
    // Both quality words are dropped at the end of a name, so names that differ only in them meet
    // in one key.
    QTest::newRow("UHD and 4K") << "Nature UHD" << "nature 4K" << true;
    QTest::newRow("SD suffix") << "Kids SD" << "Kids" << true;
    QTest::newRow("compatibility forms") << "ＡＢＣ ２" << "ABC 2" << true;
    // Needs full case folding, where the sharp s becomes "ss"; turning both names to lower case
    // would leave them different.
    QTest::newRow("German sharp s folds") << "Straße" << "STRASSE" << true;
    QTest::newRow("quality word inside the name stays") << "HD Movies" << "Movies" << false;
    QTest::newRow("different number") << "Sport 1" << "Sport 2" << false;
    QTest::newRow("plus one is not the channel") << "Film +1" << "Film" << false;
    // The suffix is not removed when nothing would remain. Otherwise this channel would share the
    // empty key and match guide channels that have no name.
    QTest::newRow("a name that is only HD") << "HD" << "" << false;
    QTest::newRow("other scripts kept") << "Россия 1 HD" << "россия 1" << true;
}

void TestXmltvReader::nameKeys()
{
    QFETCH(QString, playlistName);
    QFETCH(QString, guideName);
    QFETCH(bool, same);
    // Only equality of the keys is checked; their exact text is left open.
    QCOMPARE(guideNameKey(playlistName) == guideNameKey(guideName), same);
}

void TestXmltvReader::guide_data()
{
    QTest::addColumn<QStringList>("channels");
    QTest::addColumn<bool>("idOnly");
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("to");
    QTest::addColumn<QString>("expected");

    // Two ends here are not in the file: "No Stop" has none and the one of "Bad Stop" cannot be
    // read. Both end where the next programme of the channel starts, at 12:00 and 15:00.
    const QString allNews = QStringLiteral(
        "s: 09:00-10:00 Nachrichten, 10:00-11:00 Weather, 11:00-12:00 No Stop, 12:00-12:30 Lunch, "
        "14:00-15:00 Bad Stop, 15:00-16:00 Tea & Talk");
    const qint64 day = utc(1, 0);
    const qint64 nextDay = utc(2, 0);

    QTest::newRow("by id, offsets, no stop, bad dates")
        << QStringList{"s|news.id|Anything"} << false << day << nextDay << allNews;
    // Matching by id works on the programme's own channel attribute, so it must not wait for the
    // channel element.
    QTest::newRow("programme before its channel element")
        << QStringList{"e|early.id|Early"} << false << day << nextDay << "e: 06:00-07:00 Before Its Channel";
    QTest::newRow("ids are exact") << QStringList{"s|NEWS.ID|News 24"} << false << day << nextDay << "";
    // Once a channel has an id, that id decides. A fallback to the name would have found News 24
    // here, so the empty result shows that there is none.
    QTest::newRow("a channel with an id is not matched by name")
        << QStringList{"s|unknown.id|News 24"} << false << day << nextDay << "";
    // The third stream gets the same programmes as the id case, so its expected text is allNews
    // with the leading "s: " replaced by "c: ".
    QTest::newRow("by name: accents, case, quality suffix, second display name")
        << QStringList{"a||tele-sport", "b||SPORT UHD", "c||News 24 HD"} << false << day << nextDay
        << "a: 10:00-11:30 Match; b: 10:00-11:30 Match; " + allNews.mid(3).prepend("c: ");
    QTest::newRow("by id and by name side by side")
        << QStringList{"a|sport.id|Whatever", "b||Télé Sport"} << false << day << nextDay
        << "a: 10:00-11:30 Match; b: 10:00-11:30 Match";
    QTest::newRow("one guide id, several channels")
        << QStringList{"a|sport.id|A", "b|sport.id|B"} << false << day << nextDay
        << "a: 10:00-11:30 Match; b: 10:00-11:30 Match";
    // Stream a has no id, and its name would match a guide channel; with IdOnly it gets nothing
    // and does not appear in the result.
    QTest::newRow("panel ids ignore names")
        << QStringList{"a||Sport", "s|news.id|Other"} << true << day << nextDay << allNews;
    // Nachrichten ends at 10:00 and Lunch starts at 12:00, so both only touch the window. Lunch
    // still supplies the end of "No Stop".
    QTest::newRow("window: end at the start and start at the end are out")
        << QStringList{"s|news.id|N"} << false << utc(1, 10) << utc(1, 12)
        << "s: 10:00-11:00 Weather, 11:00-12:00 No Stop";
    // Tea & Talk at 15:00 lies past the window, yet it must be read far enough to give "Bad Stop"
    // its end.
    QTest::newRow("window: no stop ends at a programme past the window")
        << QStringList{"s|news.id|N"} << false << utc(1, 11, 30) << utc(1, 14, 30)
        << "s: 11:00-12:00 No Stop, 12:00-12:30 Lunch, 14:00-15:00 Bad Stop";
    // The window opens at 12:45. Lunch is over by then, but its start at 12:00 still has to end
    // "No Stop". If Lunch were dropped first, "No Stop" would run on to 14:00 and wrongly show up
    // in the window.
    QTest::newRow("window: no stop ends at a programme before the window")
        << QStringList{"s|news.id|N"} << false << utc(1, 12, 45) << nextDay
        << "s: 14:00-15:00 Bad Stop, 15:00-16:00 Tea & Talk";
    QTest::newRow("window: a day with nothing") << QStringList{"s|news.id|N"} << false << utc(2, 0) << utc(3, 0) << "";
}

void TestXmltvReader::guide()
{
    QFETCH(QStringList, channels);
    QFETCH(bool, idOnly);
    QFETCH(qint64, from);
    QFETCH(qint64, to);
    QFETCH(QString, expected);

    const QByteArray plain = fixture("day.xml");
    const GuideMatching matching = idOnly ? GuideMatching::IdOnly : GuideMatching::IdThenName;
    for (const QByteArray &document : {plain, gzip(plain)}) {
        const XmltvReadResult result = read(document, catalogue(channels), matching, from, to);
        QVERIFY2(result.complete, qPrintable(result.problem));
        QCOMPARE(describe(result.guide), expected);
        // bytesRead counts bytes of the document after decompression, so it equals the plain size
        // in both runs.
        QCOMPARE(result.bytesRead, plain.size());
    }
}

void TestXmltvReader::programmeContent()
{
    const XmltvReadResult result = read(fixture("day.xml"), catalogue({"s|news.id|N"}));
    const auto &programmes = result.guide.programmesOf(QStringLiteral("s"));
    QVERIFY(!programmes.empty());
    // The first title and the first description, entities decoded; an unknown one is kept as written.
    QCOMPARE(programmes.front().title, QStringLiteral("Nachrichten"));
    QCOMPARE(programmes.front().description, QStringLiteral("Der Tag & die Welt \u00e9\u00a0\u00e9 &bogus;"));
    QCOMPARE(programmes.back().description, QString());

    // A description of megabytes is cut (on a character boundary), and the guide goes on.
    QByteArray huge = "<tv><programme start=\"20260301100000\" channel=\"c\"><title>Long</title><desc>";
    for (int i = 0; i < 500000; ++i)
        huge += "\xc3\xa9 "; // three bytes: the cut falls inside a character
    huge += "</desc></programme><programme start=\"20260301110000\" channel=\"c\"><title>After</title></programme></tv>";
    const XmltvReadResult cut = read(huge, catalogue({"s|c|C"}));
    QVERIFY2(cut.complete, qPrintable(cut.problem));
    const auto &both = cut.guide.programmesOf(QStringLiteral("s"));
    QCOMPARE(both.size(), size_t(2));
    // The limits are loose on purpose: the test shows that the text was cut, without fixing the
    // exact maximum.
    QVERIFY(both[0].description.size() > 1000 && both[0].description.size() < 20000);
    QVERIFY(both[0].description.startsWith(QStringLiteral("\u00e9 \u00e9 ")));
    // Half of a two-byte character would have been decoded as the replacement character.
    QVERIFY(!both[0].description.contains(QChar::ReplacementCharacter));
    QCOMPARE(both[1].title, QStringLiteral("After"));
}

void TestXmltvReader::textsAreTidied_data()
{
    QTest::addColumn<QByteArray>("title");
    QTest::addColumn<QByteArray>("desc");
    QTest::addColumn<QString>("expectedTitle");
    QTest::addColumn<QString>("expectedDesc");
    QTest::newRow("trailing blank") << QByteArray("Dragon Ball ") << QByteArray("Goku. ") << "Dragon Ball" << "Goku.";
    QTest::newRow("padding and tabs around") << QByteArray("\n\t  Dragon Ball\t\n") << QByteArray("  \tGoku.\n")
                                             << "Dragon Ball" << "Goku.";
    QTest::newRow("runs inside become one space") << QByteArray("Dragon  \t Ball") << QByteArray("Goku   and\tVegeta")
                                                  << "Dragon Ball" << "Goku and Vegeta";
    // The two fields have different rules: a title becomes a single line, while a description
    // keeps its lines but loses empty ones and the blanks that begin a line.
    QTest::newRow("line breaks: one space in a title, one line break in a description")
        << QByteArray("Dragon\r\nBall") << QByteArray("First line.\r\n\r\n   Second line.\n\n\nThird.")
        << "Dragon Ball" << "First line.\nSecond line.\nThird.";
    // U+00A0 is kept even at the start of a text, so the tidying must not use a general test for
    // white space, which would include it.
    QTest::newRow("a no-break space is meant and stays") << QByteArray("10\xc2\xa0km") << QByteArray("\xc2\xa0x")
                                                         << QStringLiteral("10\u00a0km") << QStringLiteral("\u00a0x");
    QTest::newRow("white space only") << QByteArray("  ") << QByteArray("\n \n") << "" << "";
    // References are decoded before the tidying, so a space or line break written as a number is
    // treated like a typed one.
    QTest::newRow("character references count as written")
        << QByteArray("Dragon&#x20;Ball&#32;") << QByteArray("a&#10;&#10;b") << "Dragon Ball" << "a\nb";
}

// One programme as a guide wrote it, then a second of the same title without the padding: both
// read alike, as one stored title.
void TestXmltvReader::textsAreTidied()
{
    QFETCH(QByteArray, title);
    QFETCH(QByteArray, desc);
    QFETCH(QString, expectedTitle);
    QFETCH(QString, expectedDesc);
    // The raw title goes in as it stands, because some rows contain references that must reach the
    // parser. The expected title is plain text and has to be escaped.
    const QByteArray xml = "<tv><programme start=\"20260301100000\" channel=\"c\"><title>" + title + "</title><desc>" +
                           desc + "</desc></programme><programme start=\"20260301110000\" channel=\"c\"><title>" +
                           expectedTitle.toHtmlEscaped().toUtf8() + "</title></programme></tv>";
    const XmltvReadResult result = read(xml, catalogue({"s|c|C"}));
    QVERIFY2(result.complete, qPrintable(result.problem));
    const auto &programmes = result.guide.programmesOf(QStringLiteral("s"));
    QCOMPARE(programmes.size(), size_t(2));
    QCOMPARE(programmes[0].title, expectedTitle);
    QCOMPARE(programmes[0].description, expectedDesc);
    QCOMPARE(programmes[1].title, expectedTitle);
    // Equal addresses mean that both strings share one buffer, which equality of the text alone
    // would not show. Empty titles are left out, as they have no text worth sharing.
    if (!expectedTitle.isEmpty())
        QVERIFY2(programmes[0].title.constData() == programmes[1].title.constData(), "one stored copy of the title");
}

void TestXmltvReader::encodings_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("expected"); // the title; empty when the document cannot be read

    const auto guide = [](const QByteArray &encoding, const QByteArray &title) {
        return "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>\n<tv><programme start=\"20260301100000\" "
               "stop=\"20260301110000\" channel=\"c\"><title>" + title + "</title></programme></tv>\n";
    };
    QTest::newRow("UTF-8") << guide("UTF-8", "Caf\xc3\xa9 \xe2\x82\xac") << QStringLiteral("Caf\u00e9 \u20ac");
    QTest::newRow("ISO-8859-1") << guide("ISO-8859-1", "Caf\xe9") << QStringLiteral("Caf\u00e9");
    // The literal is split after \x93 because a hexadecimal escape takes in all hex digits that
    // follow, and the C of "Caf" is one.
    QTest::newRow("windows-1252 (not built into the parser)")
        << guide("windows-1252", "\x93" "Caf\xe9\x94 \x80") << QStringLiteral("\u201cCaf\u00e9\u201d \u20ac");
    QTest::newRow("KOI8-R") << guide("KOI8-R", "\xee\xcf\xd7\xcf\xd3\xd4\xc9") << QStringLiteral("\u041d\u043e\u0432\u043e\u0441\u0442\u0438");
    const QString utf16Title = QStringLiteral("\u30cb\u30e5\u30fc\u30b9");
    const QString utf16 = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><tv><programme "
                                         "start=\"20260301100000\" channel=\"c\"><title>%1</title></programme></tv>")
                              .arg(utf16Title);
    // The mark FF FE announces little-endian order, while utf16() returns units in the order of
    // the machine, so the row relies on a little-endian host. The size is doubled because a unit
    // has two bytes.
    QTest::newRow("UTF-16 with a byte-order mark")
        << QByteArray("\xff\xfe", 2) + QByteArray(reinterpret_cast<const char *>(utf16.utf16()), utf16.size() * 2)
        << utf16Title;
    QTest::newRow("an encoding nobody knows") << guide("x-no-such-thing", "Cafe") << QString();
}

void TestXmltvReader::encodings()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, expected);
    const XmltvReadResult result = read(document, catalogue({"s|c|C"}));
    QCOMPARE(result.complete, !expected.isEmpty());
    const auto &programmes = result.guide.programmesOf(QStringLiteral("s"));
    // front() must not be called on an empty list, which is what a document that cannot be read
    // leaves behind.
    QCOMPARE(programmes.empty() ? QString() : programmes.front().title, expected);
}

void TestXmltvReader::brokenDocuments_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("expected");

    const QByteArray day = fixture("day.xml");
    // Adding 9 keeps "<title>" and two letters, so the Lunch programme never closes. Its start at
    // 12:00 was already read, yet "No Stop" ends at its own start, 11:00: a programme counts for
    // its neighbour only once it is complete.
    QTest::newRow("cut inside a programme")
        << day.left(day.indexOf("<title>Lunch") + 9)
        << "s: 09:00-10:00 Nachrichten, 10:00-11:00 Weather, 11:00-11:00 No Stop";
    QTest::newRow("cut inside a tag") << day.left(day.indexOf("stop=\"20260301123000")) << "s: 09:00-10:00 Nachrichten, 10:00-11:00 Weather, 11:00-11:00 No Stop";
    QTest::newRow("mismatched closing tag") << fixture("mismatched-tag.xml") << "s: 10:00-11:00 First";
    QTest::newRow("empty") << QByteArray() << "";
    QTest::newRow("not XML") << QByteArray("Service unavailable\n") << "";
    // The length is passed because the data begins with a zero byte, which would otherwise end the
    // C string at once.
    QTest::newRow("binary noise") << QByteArray("\x00\x01\x02\xff\xfe<tv>", 10) << "";
}

void TestXmltvReader::brokenDocuments()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, expected);
    // The gzip form of the empty document is itself a valid stream, so this also shows that zero
    // bytes of XML count as incomplete.
    for (const QByteArray &bytes : {document, gzip(document)}) {
        const XmltvReadResult result = read(bytes, catalogue({"s|news.id|News 24"}));
        QVERIFY(!result.complete);
        QVERIFY(!result.problem.isEmpty());
        QCOMPARE(describe(result.guide), expected);
    }
}

void TestXmltvReader::everyPrefix_data()
{
    QTest::addColumn<bool>("compressed");
    QTest::newRow("plain") << false;
    QTest::newRow("gzip") << true;
}

// A download can stop at any byte: a piece reads as incomplete until the root element has closed
// (with gzip, the last few bytes are the checksum after it), and keeps no fewer programmes than a
// shorter piece did.
void TestXmltvReader::everyPrefix()
{
    QFETCH(bool, compressed);
    const QByteArray day = fixture("day.xml");
    const QByteArray whole = compressed ? gzip(day) : day;
    // 5 is the length of "</tv>", so this is the smallest length at which the plain document is
    // complete; bytes after it are not needed.
    const qsizetype rootEnd = day.indexOf("</tv>") + 5;
    // Stream s is matched by id and t by name, so that both ways are tried at every length.
    const auto channels = catalogue({"s|news.id|N", "t||Sport"});
    qsizetype previousCount = 0;
    bool wasComplete = false;
    for (qsizetype length = 0; length <= whole.size(); ++length) {
        const XmltvReadResult result = read(whole.left(length), channels);
        // A compressed length says nothing about how much XML it holds, so bytesRead is used
        // instead. Once a length has read as complete, the longer ones must do so too.
        if (compressed)
            QVERIFY2(result.complete == (wasComplete || result.bytesRead >= rootEnd), qPrintable(QString::number(length)));
        else
            QVERIFY2(result.complete == (length >= rootEnd), qPrintable(QString::number(length)));
        wasComplete = result.complete;
        QVERIFY2(result.complete || !result.problem.isEmpty(), qPrintable(QString::number(length)));
        QVERIFY2(result.guide.programmeCount() >= previousCount, qPrintable(QString::number(length)));
        previousCount = result.guide.programmeCount();
    }
    QVERIFY(wasComplete);
    // Six news programmes for s and one sport programme for t.
    QCOMPARE(previousCount, qsizetype(7));
}

void TestXmltvReader::compressedStreams_data()
{
    QTest::addColumn<QByteArray>("compressed");
    QTest::addColumn<bool>("complete");

    const QByteArray day = fixture("day.xml");
    const QByteArray whole = gzip(day);
    // The cut lies exactly between two programmes. Either half alone is not a complete document,
    // so the reader has to carry on from the first gzip member into the second.
    const qsizetype half = day.indexOf("<programme start=\"20260301140000");
    QTest::newRow("one member") << whole << true;
    QTest::newRow("two members make one document") << gzip(day.left(half)) + gzip(day.mid(half)) << true;
    QTest::newRow("bytes after the end are ignored") << whole + QByteArray(64, '\0') << true;
    // Both breaks come late enough for some news programmes to have been read whole.
    QTest::newRow("cut short") << whole.left(whole.size() - 80) << false;
    QByteArray damaged = whole;
    // XOR with a value other than zero changes each of these 20 bytes for certain. They lie before
    // the gzip trailer, so the compressed data itself is hit and not just the checksum.
    for (qsizetype i = whole.size() - 120; i < whole.size() - 100; ++i)
        damaged[i] = char(damaged[i] ^ 0x5a);
    QTest::newRow("damaged near the end") << damaged << false;
}

void TestXmltvReader::compressedStreams()
{
    QFETCH(QByteArray, compressed);
    QFETCH(bool, complete);
    const XmltvReadResult reference = read(fixture("day.xml"), catalogue({"s|news.id|N"}));
    const XmltvReadResult result = read(compressed, catalogue({"s|news.id|N"}));
    QCOMPARE(result.complete, complete);
    QCOMPARE(result.problem.isEmpty(), complete);
    if (complete) {
        QCOMPARE(result.guide, reference.guide);
    } else {
        // What came before the break is kept.
        QVERIFY(result.guide.programmeCount() < reference.guide.programmeCount());
        QVERIFY(result.guide.programmeCount() > 0);
    }
}

void TestXmltvReader::largeGuideInSmallPieces_data()
{
    QTest::addColumn<bool>("compressed");
    QTest::newRow("plain") << false;
    QTest::newRow("gzip") << true;
}

void TestXmltvReader::largeGuideInSmallPieces()
{
    QFETCH(bool, compressed);
    // 02:00 to 20:00 is narrower than the generated schedules, so programmes are cut off at both
    // ends of the window.
    const qint64 from = utc(1, 2);
    const qint64 to = utc(1, 20);
    const GeneratedGuide generated = generatedGuide(from, to);
    // Tags, characters and compressed blocks are split at odd places, so the reader has to keep
    // its state between reads and cannot count on a full buffer.
    TrickleDevice device(compressed ? gzip(generated.xml) : generated.xml);
    const XmltvReadResult result = readXmltvGuide(device, generated.channels, GuideMatching::IdOnly, from, to);
    QVERIFY2(result.complete, qPrintable(result.problem));
    QCOMPARE(result.bytesRead, generated.xml.size());
    // The loop below visits only the expected ids; this count is what would reveal an extra
    // channel.
    QCOMPARE(result.guide.channelCount(), generated.expected.channelCount());
    for (const QString &id : generated.expected.streamIds())
        QCOMPARE(result.guide.programmesOf(id), generated.expected.programmesOf(id));
}

void TestXmltvReader::everyProgrammeInFileOrder()
{
    QStringList seen;
    // Called once per programme while the document is being read. A missing stop prints as nothing
    // after the dash, as in "11:00- No Stop".
    const auto collect = [&](const XmltvProgramme &p) {
        seen << p.channelId + u' ' + clock(p.startUtc) + u'-' + (p.stopUtc ? clock(*p.stopUtc) : QString()) +
                    u' ' + p.title;
    };
    QByteArray day = fixture("day.xml");
    QBuffer whole(&day);
    whole.open(QIODevice::ReadOnly);
    // Starts with a text so that the check below proves a successful read clears the message.
    QString problem = QStringLiteral("stale");
    QVERIFY(readXmltvProgrammes(whole, collect, &problem));
    QCOMPARE(problem, QString());
    // No window, no channel filter, no stop made up: a bad start is passed over, a bad stop is none.
    QCOMPARE(seen, QStringList({"early.id 06:00-07:00 Before Its Channel", "news.id 09:00-10:00 Nachrichten",
                                "news.id 10:00-11:00 Weather", "news.id 11:00- No Stop",
                                "news.id 12:00-12:30 Lunch", "news.id 14:00- Bad Stop",
                                "news.id 15:00-16:00 Tea & Talk", "sport.id 10:00-11:30 Match",
                                "other.id 10:00-11:30 Elsewhere"}));

    // The callback appends, so the first document's entries have to go before the second is read.
    seen.clear();
    QByteArray cut = gzip(fixture("mismatched-tag.xml"));
    QBuffer broken(&cut);
    broken.open(QIODevice::ReadOnly);
    QVERIFY(!readXmltvProgrammes(broken, collect, &problem));
    // The line number refers to the decompressed XML, as the input here is gzip data.
    QVERIFY(problem.contains(QLatin1String("line 7")));
    // The first programme had already been handed over when the error was met, so a caller must
    // expect callbacks even from a read that returns false.
    QCOMPARE(seen, QStringList({"news.id 10:00-11:00 First"}));
}

void TestXmltvReader::rootElementEndsTheDocument_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QStringList>("channels");

    // Here the root element is a lone channel or programme instead of tv, so the reader has to
    // notice the end of the root even where it handles or skips that element itself.
    const QByteArray channel = "<channel id=\"news.id\"><display-name>News</display-name></channel>";
    const QByteArray programme =
        "<programme start=\"20260301100000 +0000\" channel=\"news.id\"><title>T</title></programme>";
    QTest::newRow("channel read for its name") << channel << QStringList({"s||News"});
    QTest::newRow("channel passed over") << channel << QStringList({"s|news.id|News"});
    QTest::newRow("programme kept") << programme << QStringList({"s|news.id|News"});
    QTest::newRow("programme passed over") << programme << QStringList({"s|sport.id|Sport"});
}

// Whatever the root element is, and whether or not the reader looks inside it, the document ends
// where it closes: what follows is never read as an error.
void TestXmltvReader::rootElementEndsTheDocument()
{
    QFETCH(QByteArray, document);
    QFETCH(QStringList, channels);
    // Plain text after the root is not well-formed XML, so a parser that kept going would report
    // an error here.
    const QByteArray withTrailer = document + "\n<!-- mirrored by --> trailing junk";
    for (const QByteArray &bytes : {withTrailer, gzip(withTrailer)}) {
        const XmltvReadResult result = read(bytes, catalogue(channels));
        QVERIFY2(result.complete, qPrintable(result.problem));
        // The loop variable is const and QBuffer needs an array it may write to, hence the copy.
        QByteArray copy = bytes;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        QString problem;
        // The callback does nothing, since only the successful end of the read matters here.
        QVERIFY2(readXmltvProgrammes(buffer, [](const XmltvProgramme &) {}, &problem), qPrintable(problem));
    }
}

// Starts the tests under QCoreApplication. The moc output is included last because it needs the
// full class declaration from this source file.
QTEST_GUILESS_MAIN(TestXmltvReader)
#include "tst_xmltv_reader.moc"
