/*
 * Checks how a past programme's times and a channel's archive settings turn into an address to
 * play. The cases go from the parts to the whole: reading the archive mode, deciding whether a
 * programme can be watched, filling in placeholders, building and parsing Xtream addresses, and
 * last playlistAddress, which picks the form by mode. The functions get the present time as an
 * argument wherever they need it, so results don't depend on the clock of the machine. Most cases
 * share the fixed evening below; those on time zones bring their own times.
 */
#include "data/services/CatchupAddress.h"

#include <QtTest>

// A fixed evening: a programme from 18:00:00 to 18:45:30 UTC on 31 December 2026, watched at 20:00.
namespace {
constexpr qint64 start = 1798740000;
// The extra 30 seconds matter: 2730 seconds are 45.5 minutes, so a result of 45 or 46 shows which
// way a function rounds.
constexpr qint64 finish = 1798742730;
// Two hours, or 7200 seconds, after the start; the offset case below relies on this.
constexpr qint64 now = 1798747200;
constexpr qint64 hour = 3600;
constexpr qint64 day = 24 * hour;
}

class TestCatchupAddress : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The flag tells whether the channel also states a number of archive days. It decides the
    // result when the mode text is empty: Shift with days, None without.
    void modeFromAttribute_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("hasDays");
        QTest::addColumn<CatchupMode>("expected");
        QTest::newRow("default") << "default" << true << CatchupMode::Default;
        // Blanks around the word and its case are ignored.
        QTest::newRow("append, any case") << " Append " << true << CatchupMode::Append;
        QTest::newRow("shift") << "shift" << true << CatchupMode::Shift;
        QTest::newRow("days alone mean shift") << "" << true << CatchupMode::Shift;
        QTest::newRow("nothing at all") << "" << false << CatchupMode::None;
        QTest::newRow("flussonic") << "flussonic" << true << CatchupMode::Flussonic;
        QTest::newRow("flussonic-hls") << "flussonic-hls" << true << CatchupMode::Flussonic;
        QTest::newRow("flussonic-ts") << "flussonic-ts" << true << CatchupMode::Flussonic;
        QTest::newRow("fs") << "fs" << true << CatchupMode::Flussonic;
        QTest::newRow("xc") << "xc" << true << CatchupMode::Xtream;
        // Days don't rescue a mode that isn't recognised: unlike an empty text, it gives None and
        // not Shift.
        QTest::newRow("unknown mode has no archive") << "vod" << true << CatchupMode::None;
    }
    void modeFromAttribute()
    {
        QFETCH(QString, mode);
        QFETCH(bool, hasDays);
        QFETCH(CatchupMode, expected);
        QCOMPARE(catchupModeFromAttribute(mode, hasDays), expected);
    }

    // Times are set relative to the fixed "now", so each limit can be tested to the second. The
    // flag fromBeginning asks for a programme that may still be running.
    void playable_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("to");
        QTest::addColumn<bool>("fromBeginning");
        QTest::addColumn<bool>("expected");
        QTest::newRow("ended, inside the archive") << 3 << start << finish << false << true;
        // An end equal to "now" already counts as ended.
        QTest::newRow("ended just now") << 3 << now - hour << now << false << true;
        // The limit is inclusive: a start exactly three days back still plays, and the next case,
        // one second earlier, does not. There the end lies well within the three days, so it is
        // the start that decides.
        QTest::newRow("started at the archive's edge") << 3 << now - 3 * day << now - 3 * day + hour << false << true;
        QTest::newRow("started before the archive's reach") << 3 << now - 3 * day - 1 << now - 2 * day << false << false;
        QTest::newRow("still on air") << 3 << now - hour << now + hour << false << false;
        // Same times as the case above; the flag alone makes the running programme playable. The
        // next case shows that it must have started, even if by 60 seconds.
        QTest::newRow("still on air, from its beginning") << 3 << now - hour << now + hour << true << true;
        QTest::newRow("not started, from its beginning") << 3 << now + 60 << now + hour << true << false;
        QTest::newRow("future") << 3 << now + hour << now + 2 * hour << false << false;
        QTest::newRow("no archive") << 0 << start << finish << false << false;
        QTest::newRow("ends before it starts") << 3 << finish << start << false << false;
    }
    void playable()
    {
        QFETCH(int, days);
        QFETCH(qint64, from);
        QFETCH(qint64, to);
        QFETCH(bool, fromBeginning);
        QFETCH(bool, expected);
        QCOMPARE(CatchupAddress::isPlayable(days, from, to, now, fromBeginning), expected);
    }

    // In these patterns {utc} stands for the start, {utcend} for the end and {lutc} for the
    // present, all in Unix seconds. What can't be resolved has to stay in the text unchanged.
    void placeholders_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<double>("correction");
        QTest::addColumn<QString>("expected");
        QTest::newRow("start, finish, now") << "s={utc}&e={utcend}&n={lutc}" << 0.0
                                         << "s=1798740000&e=1798742730&n=1798747200";
        QTest::newRow("dollar forms") << "${start}-${end}-${now}-${timestamp}" << 0.0
                                      << "1798740000-1798742730-1798747200-1798747200";
        // The number after the colon divides the value, and the remainder is dropped: 2730 / 60
        // gives 45. The Xtream addresses round the same length up to 46.
        QTest::newRow("duration in seconds and minutes") << "{duration}/{duration:60}" << 0.0 << "2730/45";
        // The offset is the time from the start to now: 7200 / 60 = 120.
        QTest::newRow("offset in minutes") << "{offset:60}" << 0.0 << "120";
        QTest::newRow("date parts") << "{Y}/{m}/{d}/{H}-{M}-{S}" << 0.0 << "2026/12/31/18-00-00";
        // The correction is in hours: 18:00 plus 6.5 hours is 00:30 on the next day, which here
        // changes the year too. Unix times name the same instant in every zone, so {utc} stays as
        // it is.
        QTest::newRow("correction moves the date parts only") << "{Y}-{m}-{d}T{H}:{M} {utc}" << 6.5
                                                              << "2027-01-01T00:30 1798740000";
        QTest::newRow("negative correction") << "{H}:{M}" << -1.5 << "16:30";
        // A known name with a divisor it doesn't take, as in {lutc:5}, is left alone just like an
        // unknown one.
        QTest::newRow("unknown names stay") << "{utc}{channel}${title}{lutc:5}" << 0.0
                                            << "1798740000{channel}${title}{lutc:5}";
        QTest::newRow("a divisor of zero stays") << "{duration:0}" << 0.0 << "{duration:0}";
        // The first brace is never closed properly, yet the valid {utc} after it must still be
        // filled in.
        QTest::newRow("unclosed and empty braces stay") << "{utc {} {utc}" << 0.0 << "{utc {} 1798740000";
    }
    void placeholders()
    {
        QFETCH(QString, pattern);
        QFETCH(double, correction);
        QFETCH(QString, expected);
        QCOMPARE(CatchupAddress::expandPlaceholders(pattern, start, finish, now, correction), expected);
    }

    // The path holds the length in minutes, then the start as wall-clock time in the panel's zone.
    // The length has to come from the Unix times, since clock readings on either side of a time
    // change don't differ by the time that passed.
    void xtreamPath_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("to");
        QTest::addColumn<bool>("hls");
        QTest::addColumn<QString>("expected");
        const QString base = QStringLiteral("http://panel.test:8080/timeshift/user/pass/");
        // 45.5 minutes become 46, so the last half minute of the programme is not cut off.
        QTest::newRow("UTC, minutes rounded up") << QByteArray("UTC") << start << finish << false
                                                 << base + "46/2026-12-31:18-00/42.ts";
        QTest::newRow("HLS account") << QByteArray("UTC") << start << finish << true << base + "46/2026-12-31:18-00/42.m3u8";
        // The start is 18:00 UTC, which is 19:00 in British Summer Time.
        QTest::newRow("London in summer") << QByteArray("Europe/London") << qint64(1782928800)
                                          << qint64(1782928800 + hour) << false << base + "60/2026-07-01:19-00/42.ts";
        // 00:30 GMT to 03:30 BST is two hours, not the three the clock shows.
        QTest::newRow("London's 23-hour day") << QByteArray("Europe/London") << qint64(1774744200)
                                              << qint64(1774751400) << false << base + "120/2026-03-29:00-30/42.ts";
        // 01:30 UTC is already summer time and reads 02:30. Applying the offset from the start of
        // the day would give 01:30, an hour that this day skips.
        QTest::newRow("after the clocks went forward") << QByteArray("Europe/London") << qint64(1774747800)
                                                       << qint64(1774751400) << false
                                                       << base + "60/2026-03-29:02-30/42.ts";
        // Starts at 06:30 UTC, still five hours behind, and ends at 07:30 UTC, when the clock
        // reads 03:30. The length stays 60 minutes, not 120.
        QTest::newRow("New York before the change") << QByteArray("America/New_York") << qint64(1772951400)
                                                    << qint64(1772955000) << false
                                                    << base + "60/2026-03-08:01-30/42.ts";
        QTest::newRow("New York after the change") << QByteArray("America/New_York") << qint64(1772955000)
                                                   << qint64(1772955000 + 1800) << false
                                                   << base + "30/2026-03-08:03-30/42.ts";
        // 23:30 UTC on 31 December is 00:30 in Berlin, so day, month and year must come from the
        // converted time as well.
        QTest::newRow("across midnight in the panel's zone") << QByteArray("Europe/Berlin") << qint64(1798759800)
                                                             << qint64(1798763400) << false
                                                             << base + "60/2027-01-01:00-30/42.ts";
        // QTimeZone is invalid for a name it doesn't know. The result must then equal the UTC
        // case.
        QTest::newRow("unknown zone is UTC") << QByteArray("Mars/Olympus") << start << finish << false
                                             << base + "46/2026-12-31:18-00/42.ts";
    }
    void xtreamPath()
    {
        QFETCH(QByteArray, zone);
        QFETCH(qint64, from);
        QFETCH(qint64, to);
        QFETCH(bool, hls);
        QFETCH(QString, expected);
        // This server address ends in a slash and the one in the query test does not; both must
        // give exactly one slash before the path.
        const XtreamArchiveAccount account{QStringLiteral("http://panel.test:8080/"), QStringLiteral("user"),
                                           QStringLiteral("pass"), QTimeZone(zone)};
        QCOMPARE(CatchupAddress::xtreamTimeshiftPath(account, QStringLiteral("42"), from, to, hls), expected);
    }

    // The user name and password hold a space and the characters &, = and #, which would split or
    // cut off the query if left as they are. The colon in the start time is encoded as well.
    // London is on GMT in December, so the time stays 18-00.
    void xtreamQueryEncodesTheCredentials()
    {
        const XtreamArchiveAccount account{QStringLiteral("https://panel.test"), QStringLiteral("a b"),
                                           QStringLiteral("p&w=d#1"), QTimeZone("Europe/London")};
        QCOMPARE(CatchupAddress::xtreamTimeshiftQuery(account, QStringLiteral("42"), start, finish),
                 QStringLiteral("https://panel.test/streaming/timeshift.php?username=a%20b&password=p%26w%3Dd%231"
                                "&stream=42&start=2026-12-31%3A18-00&duration=46"));
    }

    // Invalid cases still fill the remaining columns with empty text, because a row has to supply
    // a value for each column.
    void xtreamLiveAddress_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("stream");
        QTest::addColumn<QString>("extension");
        QTest::newRow("live path") << "http://panel.test:8080/live/u/p/123.ts" << true << "http://panel.test:8080" << "u"
                                   << "p" << "123" << "ts";
        QTest::newRow("live HLS") << "https://panel.test/live/u/p/123.m3u8" << true << "https://panel.test" << "u" << "p"
                                  << "123" << "m3u8";
        // Without "live" in the path, the last three parts are read as user, password and stream.
        // A missing extension comes out as "ts".
        QTest::newRow("short form") << "http://panel.test/u/p/123" << true << "http://panel.test" << "u" << "p"
                                    << "123" << "ts";
        // What stands before "live" belongs to the server address, so archive addresses built from
        // it keep the folder.
        QTest::newRow("under a folder") << "http://panel.test/iptv/live/u/p/7.ts" << true << "http://panel.test/iptv"
                                        << "u" << "p" << "7" << "ts";
        // Two parts are too few for user, password and stream.
        QTest::newRow("too short") << "http://panel.test/p/123.ts" << false << "" << "" << "" << "" << "";
        QTest::newRow("not http") << "file:///live/u/p/1.ts" << false << "" << "" << "" << "" << "";
        QTest::newRow("not an address") << "live/u/p/1.ts" << false << "" << "" << "" << "" << "";
    }
    void xtreamLiveAddress()
    {
        QFETCH(QString, url);
        QFETCH(bool, valid);
        const auto address = CatchupAddress::parseXtreamLiveAddress(url);
        QCOMPARE(address.has_value(), valid);
        // An invalid address has no value to look into, so the checks below must not run for it.
        if (!valid)
            return;
        // QTEST compares with the column of the given name in the current row, which saves a
        // QFETCH for each field.
        QTEST(address->account.serverUrl, "server");
        QTEST(address->account.username, "user");
        QTEST(address->account.password, "password");
        QTEST(address->streamId, "stream");
        QTEST(address->extension, "extension");
    }

    void playlistAddress_data()
    {
        QTest::addColumn<CatchupMode>("mode");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("expected"); // empty: no address
        // The source is a complete address of its own here: the blanks around it are removed, its
        // placeholders are filled in, and the channel address is not used.
        QTest::newRow("default")
            << CatchupMode::Default << " http://archive.test/ch1/{Y}{m}{d}/{H}{M}.ts?dur={duration:60} "
            << "http://live.test/ch1.ts" << "http://archive.test/ch1/20261231/1800.ts?dur=45";
        QTest::newRow("default without a source") << CatchupMode::Default << "" << "http://live.test/ch1.ts" << "";
        // The source is an ending that is added to the channel address once its placeholders are
        // filled in.
        QTest::newRow("append") << CatchupMode::Append << "?start=${start}&end=${end}" << "http://live.test/ch1.m3u8"
                                << "http://live.test/ch1.m3u8?start=1798740000&end=1798742730";
        QTest::newRow("shift") << CatchupMode::Shift << "" << "http://live.test/ch1.m3u8"
                               << "http://live.test/ch1.m3u8?utc=1798740000&lutc=1798747200";
        // The address already has a query, so the times are joined with "&" instead of "?".
        QTest::newRow("shift after a query") << CatchupMode::Shift << "" << "http://live.test/ch1.m3u8?token=abc"
                                             << "http://live.test/ch1.m3u8?token=abc&utc=1798740000&lutc=1798747200";
        // The playlist name is replaced by the start and the length in seconds, 1798742730 -
        // 1798740000 = 2730, and the token after it is kept.
        QTest::newRow("flussonic index") << CatchupMode::Flussonic << "" << "http://fs.test/ch1/index.m3u8?token=t"
                                         << "http://fs.test/ch1/archive-1798740000-2730.m3u8?token=t";
        QTest::newRow("flussonic video") << CatchupMode::Flussonic << "" << "http://fs.test/ch1/video.m3u8"
                                         << "http://fs.test/ch1/archive-1798740000-2730.m3u8";
        // The stream form carries the start alone, without a length.
        QTest::newRow("flussonic mpegts") << CatchupMode::Flussonic << "" << "http://fs.test/ch1/mpegts"
                                          << "http://fs.test/ch1/timeshift_abs-1798740000.ts";
        // The last part of the path is none of the known names, so no archive address can be
        // derived from it.
        QTest::newRow("flussonic, another shape") << CatchupMode::Flussonic << "" << "http://fs.test/ch1/playlist.m3u"
                                                  << "";
        // Account, stream and extension are parsed out of the live address and put together again
        // as a timeshift path. The 18-00 matches UTC.
        QTest::newRow("xc") << CatchupMode::Xtream << "" << "http://panel.test/live/u/p/9.m3u8"
                            << "http://panel.test/timeshift/u/p/46/2026-12-31:18-00/9.m3u8";
        QTest::newRow("xc, not an Xtream address") << CatchupMode::Xtream << "" << "http://panel.test/ch.ts" << "";
        // The mode decides first: a usable source is ignored when the channel has no archive.
        QTest::newRow("no archive") << CatchupMode::None << "http://archive.test/{utc}" << "http://live.test/ch1.ts"
                                    << "";
    }
    void playlistAddress()
    {
        QFETCH(CatchupMode, mode);
        QFETCH(QString, source);
        QFETCH(QString, channel);
        QFETCH(QString, expected);
        const CatchupArchive archive{mode, 3, source, 0};
        const std::optional<QString> address = CatchupAddress::playlistAddress(archive, channel, start, finish, now);
        // A missing address becomes empty text, which is how the table marks "no address". The two
        // can't be told apart here.
        QCOMPARE(address.value_or(QString()), expected);
    }
};

QTEST_GUILESS_MAIN(TestCatchupAddress)
#include "tst_catchup_address.moc"
