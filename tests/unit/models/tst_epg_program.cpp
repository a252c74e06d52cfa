/*
 * Checks how guide entries are read from JSON and how the programme on air is picked from a list.
 * Times are accepted as date texts or Unix seconds, and an entry whose times cannot be read gets
 * the moment of parsing instead. That fallback ties the two halves together, because such an entry
 * starts and ends at the same instant and must not be taken for the current one. The selection
 * tests use a fixed moment, so their outcome does not depend on when they run.
 */
#include "core/json/SafeParse.h"
#include "core/json/SafeParseDocument.h"
#include "data/models/EpgProgram.h"

#include <QtTest>

using SafeParse::Document;

namespace {

// Builds an entry directly, without JSON. It is unmarked by default, so the selection has to go by
// time unless a row says otherwise.
EpgProgram program(const QString &title, const QDateTime &start, const QDateTime &end, bool nowPlaying = false)
{
    return EpgProgram{title, start, end, nowPlaying};
}

} // namespace

class TestEpgProgram : public QObject {
    Q_OBJECT

private slots:
    void readTime_data();
    void readTime();
    void fromXtream();
    void missingTimesAreTheParseTime();
    void nowPlaying_data();
    void nowPlaying();
};

void TestEpgProgram::readTime_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QDateTime>("expected"); // invalid: none

    // A text without a zone means local time. The expected value is built in local time as well,
    // so the rows hold in whatever zone the test runs.
    const QDateTime local(QDate(2025, 3, 3), QTime(13, 57, 2), Qt::LocalTime);
    QTest::newRow("date, blank, time is local") << QByteArray("\"2025-03-03 13:57:02\"") << local;
    QTest::newRow("ISO with T") << QByteArray("\"2025-03-03T13:57:02\"") << local;
    QTest::newRow("UTC designator") << QByteArray("\"2025-03-03 13:57:02Z\"")
                                    << QDateTime(QDate(2025, 3, 3), QTime(13, 57, 2), Qt::UTC);
    // 13:57:02 at two hours ahead of UTC is 11:57:02 UTC.
    QTest::newRow("offset") << QByteArray("\"2025-03-03T13:57:02+02:00\"")
                            << QDateTime(QDate(2025, 3, 3), QTime(11, 57, 2), Qt::UTC);
    QTest::newRow("digits are Unix seconds") << QByteArray("\"1741012393\"") << QDateTime::fromSecsSinceEpoch(1741012393);
    QTest::newRow("number is Unix seconds") << QByteArray("1741012393") << QDateTime::fromSecsSinceEpoch(1741012393);
    QTest::newRow("garbage") << QByteArray("\"soon\"") << QDateTime();
    QTest::newRow("empty") << QByteArray("\"\"") << QDateTime();
    QTest::newRow("null") << QByteArray("null") << QDateTime();
    // Only plain digits count as Unix seconds, so a sign makes the text unreadable and not a
    // moment before 1970.
    QTest::newRow("signed digits are no timestamp") << QByteArray("\"-5\"") << QDateTime();
}

void TestEpgProgram::readTime()
{
    QFETCH(QByteArray, json);
    QFETCH(QDateTime, expected);
    // The value is wrapped in an object and looked up by key, as it would be in a real entry. The
    // document stays in a variable while its root is used.
    const Document document = Document::parse("{\"t\": " + json + "}");
    const auto moment = EpgProgram::readTime(document.root()["t"]);
    // An invalid expected time stands for no result at all, not for an invalid one.
    if (!expected.isValid()) {
        QVERIFY(!moment);
        return;
    }
    QVERIFY(moment);
    // Compares instants, so it does not matter whether the result is expressed in local time or
    // UTC.
    QCOMPARE(moment->toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
}

void TestEpgProgram::fromXtream()
{
    // The title is Base64 text here and has to come out decoded. The two times use different
    // notations, and the flag is the text "1".
    const Document document = Document::parse(R"({"title": "ZmFrZSBwcm9ncmFtbWU=", "start": "2025-03-03 13:57:02",
                                                 "end": "1741012393", "now_playing": "1"})");
    const EpgProgram p = EpgProgram::fromXtream(document.root());
    QCOMPARE(p.title, QStringLiteral("fake programme"));
    QCOMPARE(p.start, QDateTime(QDate(2025, 3, 3), QTime(13, 57, 2), Qt::LocalTime));
    QCOMPARE(p.end.toSecsSinceEpoch(), qint64(1741012393));
    QVERIFY(p.nowPlaying);

    // A title that is not Base64 is kept unchanged. The numeric flag 0 reads as not playing.
    const Document plain = Document::parse(R"({"title": "Evening News", "now_playing": 0})");
    const EpgProgram q = EpgProgram::fromXtream(plain.root());
    QCOMPARE(q.title, QStringLiteral("Evening News"));
    QVERIFY(!q.nowPlaying);
}

void TestEpgProgram::missingTimesAreTheParseTime()
{
    const QDateTime parsedAt = QDateTime::currentDateTime();
    // The start is unreadable and the end is absent; both cases take the moment passed in.
    const Document document = Document::parse(R"({"title": "x", "start": "not a time"})");
    const EpgProgram p = EpgProgram::fromXtream(document.root(), parsedAt);
    QCOMPARE(p.start, parsedAt);
    QCOMPARE(p.end, parsedAt);
    // start == end == now: never on air by the time rule.
    const std::vector<EpgProgram> list{p, program("later", parsedAt.addSecs(60), parsedAt.addSecs(120))};
    QCOMPARE(EpgListX::nowPlayingOrNull(list, parsedAt)->title, QStringLiteral("x")); // first of the list
    // The placeholder entry comes first in the list, yet the second one wins: a match by time goes
    // before the fallback to the first entry.
    const std::vector<EpgProgram> withCurrent{p, program("current", parsedAt.addSecs(-60), parsedAt.addSecs(60))};
    QCOMPARE(EpgListX::nowPlayingOrNull(withCurrent, parsedAt)->title, QStringLiteral("current"));
}

void TestEpgProgram::nowPlaying_data()
{
    QTest::addColumn<std::vector<EpgProgram>>("programs");
    QTest::addColumn<QString>("expected"); // empty: none

    const QDateTime now(QDate(2025, 3, 3), QTime(20, 0), Qt::LocalTime);
    const auto at = [&](int minutes) { return now.addSecs(minutes * 60); };
    // The selection tries three rules in order: the first marked entry, then the first one running
    // at the given moment, then the first of the list. This row marks a future entry to show that
    // the mark beats the clock.
    QTest::newRow("marked wins over time") << std::vector<EpgProgram>{program("on by time", at(-10), at(10)),
                                                                      program("marked", at(30), at(60), true)}
                                           << "marked";
    QTest::newRow("two marked: the first") << std::vector<EpgProgram>{program("A", at(-10), at(10), true),
                                                                      program("B", at(10), at(20), true)}
                                           << "A";
    QTest::newRow("current by time") << std::vector<EpgProgram>{program("past", at(-60), at(-30)),
                                                                 program("now", at(-30), at(30)),
                                                                 program("next", at(30), at(60))}
                                     << "now";
    // At 20:00 one programme ends and the other starts, and neither counts as running, so the
    // first of the list is returned. If the start were inclusive, "starts now" would win.
    QTest::newRow("boundaries are strict") << std::vector<EpgProgram>{program("ends now", at(-30), at(0)),
                                                                      program("starts now", at(0), at(30))}
                                           << "ends now";
    QTest::newRow("all in the future: the first") << std::vector<EpgProgram>{program("soon", at(10), at(20)),
                                                                             program("later", at(20), at(30))}
                                                  << "soon";
    // Only an empty list gives no result; the fallback covers the rest.
    QTest::newRow("empty") << std::vector<EpgProgram>{} << "";
}

void TestEpgProgram::nowPlaying()
{
    QFETCH(std::vector<EpgProgram>, programs);
    QFETCH(QString, expected);
    // Has to be the same moment as in nowPlaying_data(), because the rows are laid out around it.
    const QDateTime now(QDate(2025, 3, 3), QTime(20, 0), Qt::LocalTime);
    const auto result = EpgListX::nowPlayingOrNull(programs, now);
    if (expected.isEmpty()) {
        QVERIFY(!result);
        return;
    }
    QVERIFY(result);
    QCOMPARE(result->title, expected);
}

QTEST_GUILESS_MAIN(TestEpgProgram)
#include "tst_epg_program.moc"
