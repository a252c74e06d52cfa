/*
 * Checks how a past programme on a live channel becomes a playable address, for several archive
 * schemes and time zones. Two data-driven tests feed rows of source, channel and clock values to
 * catchupRequest() and catchupRequestAt(), then compare the resulting addresses character by
 * character. The current time is always passed in as an argument, so results do not depend on the
 * day the tests run. The second test starts from a request built by catchupRequest() and moves it
 * by an offset. Rows that must be refused carry an empty address or a negative offset, and the
 * test body then expects no request.
 */
#include "data/models/ActiveSource.h"
#include "state/player/CatchupRequest.h"
#include "state/player/PlayerLauncher.h"

#include <QtTest>

// Fixed clocks: a programme from 18:00:00 to 18:45:30 UTC on 1 July 2026 (London on summer
// time), one on 31 December 2026 (London on winter time), and the night London's clocks go
// forward (29 March 2026, 01:00 UTC).
namespace {
constexpr qint64 summer = 1782928800;
constexpr qint64 winter = 1798740000;
constexpr qint64 springNight = 1774744200; // 00:30 UTC, still GMT
constexpr qint64 length = 2730;            // 45 min 30 s: 46 whole minutes
constexpr qint64 hour = 3600;
constexpr qint64 day = 24 * hour;

// An Xtream account as the tests need it. An empty zone leaves panelTimeZone untouched, and
// withPassword = false leaves the password untouched, so rows can cover both absences.
ActiveSource xtreamSource(const QString &zone, bool withPassword = true)
{
    ActiveSource source;
    source.profile.id = QStringLiteral("acc");
    source.profile.sourceTypeIndex = int(ProfileSourceType::Xtream);
    source.profile.serverUrl = QStringLiteral("http://panel.example:8080");
    source.profile.username = QStringLiteral("u");
    if (!zone.isEmpty())
        source.profile.panelTimeZone = zone;
    // The space in the password is deliberate input: the path form of the address is expected to
    // keep it raw, the query form to carry it as %20.
    if (withPassword)
        source.password = QStringLiteral("p w");
    return source;
}

// A playlist account sets no panel time zone and no credentials. Rows that use it therefore expect
// UTC clock times, and any user name and password must come out of the channel's own address.
ActiveSource playlistSource()
{
    ActiveSource source;
    source.profile.id = QStringLiteral("list");
    source.profile.sourceTypeIndex = int(ProfileSourceType::M3u);
    source.profile.m3uUrl = QStringLiteral("http://lists.example/tv.m3u");
    return source;
}

// Builds a channel for one archive mode. The id 42 appears in the addresses expected for the
// Xtream account; rows with a direct address expect the id found in that address instead, such as
// 7.
LiveChannel channel(CatchupMode mode, int days, const QString &url = {}, const QString &pattern = {})
{
    LiveChannel c;
    c.streamId = QStringLiteral("42");
    c.name = QStringLiteral("News One");
    c.categoryId = QStringLiteral("7");
    if (!url.isEmpty())
        c.directUrl = url;
    c.archive.mode = mode;
    c.archive.days = days;
    c.archive.source = pattern;
    // A header other than the default, so that address() can tell whether the catch-up request
    // really takes over the channel's headers.
    c.headers = StreamHeaders().with(StreamHeaders::Referer, QStringLiteral("http://site.example/"));
    return c;
}

} // namespace

// The row tables store these two types as columns, which needs them known to the meta-type system.
// The macro has to stand at global scope, outside the unnamed namespace above.
Q_DECLARE_METATYPE(ActiveSource)
Q_DECLARE_METATYPE(LiveChannel)

class TestCatchupRequest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs address() once for each row here. Values are streamed in the order the columns
    // are added, so a new column must be filled in every row at the same position.
    void address_data()
    {
        QTest::addColumn<ActiveSource>("source");
        QTest::addColumn<LiveChannel>("channel");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<QString>("expected");  // empty: not playable
        QTest::addColumn<QString>("alternate"); // the Xtream query form; empty: none

        const LiveChannel xtream = channel(CatchupMode::Xtream, 3);
        const QString path = QStringLiteral("http://panel.example:8080/timeshift/u/p w/");
        // The query form is percent-encoded, so the colon between date and hour shows as %3A in
        // the rows below; the path form keeps it as a plain colon.
        const QString query =
            QStringLiteral("http://panel.example:8080/streaming/timeshift.php?username=u&password=p%20w&stream=42&start=");

        // 18:00 UTC is 19:00 on London's summer clock. The length is 2730 s, or 45.5 minutes, and
        // is rounded up to 46 so that the last half minute is not cut off.
        QTest::newRow("xtream, London summer time") << xtreamSource("Europe/London") << xtream << summer
                                                    << summer + length << summer + 2 * hour
                                                    << path + "46/2026-07-01:19-00/42.ts"
                                                    << query + "2026-07-01%3A19-00&duration=46";
        QTest::newRow("xtream, London winter time") << xtreamSource("Europe/London") << xtream << winter
                                                    << winter + length << winter + 2 * hour
                                                    << path + "46/2026-12-31:18-00/42.ts"
                                                    << query + "2026-12-31%3A18-00&duration=46";
        // This row and the next start an hour apart, at 00:30 and 01:30 UTC, yet their local times
        // are 00:30 and 02:30. The zone offset must be taken at the programme's start, not once
        // per day or from the current time.
        QTest::newRow("xtream, before the clocks go forward")
            << xtreamSource("Europe/London") << xtream << springNight << springNight + hour << springNight + day
            << path + "60/2026-03-29:00-30/42.ts" << query + "2026-03-29%3A00-30&duration=60";
        QTest::newRow("xtream, after the clocks go forward")
            << xtreamSource("Europe/London") << xtream << springNight + hour << springNight + 2 * hour
            << springNight + day << path + "60/2026-03-29:02-30/42.ts" << query + "2026-03-29%3A02-30&duration=60";
        // Nine hours after 18:00 UTC is 03:00 on 2 July, which is 23:00 on 1 July in New York: the
        // date has to be converted along with the hour.
        QTest::newRow("xtream, across midnight in New York")
            << xtreamSource("America/New_York") << xtream << summer + 9 * hour << summer + 11 * hour
            << summer + 12 * hour << path + "120/2026-07-01:23-00/42.ts" << query + "2026-07-01%3A23-00&duration=120";
        QTest::newRow("xtream, no zone known: UTC") << xtreamSource(QString()) << xtream << summer
                                                    << summer + length << summer + 2 * hour
                                                    << path + "46/2026-07-01:18-00/42.ts"
                                                    << query + "2026-07-01%3A18-00&duration=46";
        // Twenty minutes into a one-hour programme the address still asks for all 60 minutes, not
        // just the 20 already broadcast.
        QTest::newRow("xtream, on air: from its beginning")
            << xtreamSource("Europe/London") << xtream << summer << summer + hour << summer + 20 * 60
            << path + "60/2026-07-01:19-00/42.ts" << query + "2026-07-01%3A19-00&duration=60";

        const ActiveSource list = playlistSource();
        // The pattern replaces the channel's address entirely; {utcend} is the start plus 2730,
        // giving 1782931530.
        QTest::newRow("default")
            << list << channel(CatchupMode::Default, 2, "http://cdn.example/ch.m3u8", "http://arch.example/{utc}-{utcend}.ts")
            << summer << summer + length << summer + 2 * hour << "http://arch.example/1782928800-1782931530.ts" << "";
        // The pattern is added to the end of the channel's address. {duration:60} divides and
        // drops the remainder, so 2730 s gives 45 here, where the Xtream form rounds up to 46.
        QTest::newRow("append") << list
                                << channel(CatchupMode::Append, 2, "http://cdn.example/ch.m3u8", "?from=${start}&d={duration:60}")
                                << summer << summer + length << summer + 2 * hour
                                << "http://cdn.example/ch.m3u8?from=1782928800&d=45" << "";
        // The address already has a query, so the parameters join with & instead of ?. The value
        // of lutc is the current time, start + 7200, not the programme's end.
        QTest::newRow("shift, address with a query")
            << list << channel(CatchupMode::Shift, 2, "http://cdn.example/ch.m3u8?token=t") << summer << summer + length
            << summer + 2 * hour << "http://cdn.example/ch.m3u8?token=t&utc=1782928800&lutc=1782936000" << "";
        // The last path segment is replaced by one holding the start and the length in seconds,
        // unrounded.
        QTest::newRow("flussonic hls") << list << channel(CatchupMode::Flussonic, 2, "http://fl.example/ch1/index.m3u8")
                                       << summer << summer + length << summer + 2 * hour
                                       << "http://fl.example/ch1/archive-1782928800-2730.m3u8" << "";
        // The transport stream form carries only the start, with no length.
        QTest::newRow("flussonic ts") << list << channel(CatchupMode::Flussonic, 2, "http://fl.example/ch1/mpegts")
                                      << summer << summer + length << summer + 2 * hour
                                      << "http://fl.example/ch1/timeshift_abs-1782928800.ts" << "";
        // User, password and stream id are read from the channel's address: a, b and 7. The live
        // segment gives way to timeshift, and the path form keeps the .m3u8 ending.
        QTest::newRow("xc, hls channel") << list << channel(CatchupMode::Xtream, 2, "http://xc.example/live/a/b/7.m3u8")
                                         << summer << summer + length << summer + 2 * hour
                                         << "http://xc.example/timeshift/a/b/46/2026-07-01:18-00/7.m3u8"
                                         << "http://xc.example/streaming/timeshift.php?username=a&password=b&stream=7"
                                            "&start=2026-07-01%3A18-00&duration=46";
        // Without a live segment or a file ending the same three parts are still recognised; the
        // port is kept and the ending becomes .ts.
        QTest::newRow("xc, short form") << list << channel(CatchupMode::Xtream, 2, "http://xc.example:81/a/b/7")
                                        << summer << summer + length << summer + 2 * hour
                                        << "http://xc.example:81/timeshift/a/b/46/2026-07-01:18-00/7.ts"
                                        << "http://xc.example:81/streaming/timeshift.php?username=a&password=b&stream=7"
                                           "&start=2026-07-01%3A18-00&duration=46";

        QTest::newRow("no archive") << xtreamSource("Europe/London") << channel(CatchupMode::None, 0) << summer
                                    << summer + length << summer + 2 * hour << "" << "";
        // A number of days alone does not make a channel playable from the archive; a mode is
        // needed to form the address.
        QTest::newRow("days without a form") << list << channel(CatchupMode::None, 3, "http://cdn.example/ch.m3u8")
                                             << summer << summer + length << summer + 2 * hour << "" << "";
        QTest::newRow("future") << xtreamSource("Europe/London") << xtream << summer + hour << summer + 2 * hour
                                << summer << "" << "";
        // The start lies one second further back than the three days the channel keeps, just past
        // the limit.
        QTest::newRow("beyond the archive's days") << xtreamSource("Europe/London") << xtream << summer
                                                   << summer + length << summer + 3 * day + 1 << "" << "";
        QTest::newRow("xtream password lost") << xtreamSource("Europe/London", false) << xtream << summer
                                              << summer + length << summer + 2 * hour << "" << "";
        // The index.m3u8 row above is accepted; with playlist.m3u8 as last segment no archive
        // address can be derived, and none is guessed.
        QTest::newRow("flussonic, address of another shape")
            << list << channel(CatchupMode::Flussonic, 2, "http://fl.example/ch1/playlist.m3u8") << summer
            << summer + length << summer + 2 * hour << "" << "";
        // The path has the same shape as the short form above, so it is the rtmp scheme that rules
        // this address out.
        QTest::newRow("xc, not an Xtream address") << list << channel(CatchupMode::Xtream, 2, "rtmp://x.example/a/b/7")
                                                   << summer << summer + length << summer + 2 * hour << "" << "";
        QTest::newRow("default without a source") << list << channel(CatchupMode::Default, 2, "http://cdn.example/c")
                                                  << summer << summer + length << summer + 2 * hour << "" << "";
    }
    void address()
    {
        QFETCH(ActiveSource, source);
        QFETCH(LiveChannel, channel);
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        QFETCH(qint64, now);
        QFETCH(QString, expected);
        QFETCH(QString, alternate);

        auto list = std::make_shared<std::vector<LiveChannel>>(std::vector<LiveChannel>{channel});
        const std::optional<PlayerRequest> request =
            catchupRequest(source, channel, list, start, end, QStringLiteral("Evening News"), now);
        // catchupPlayable() is not given the source, so it cannot know of a lost password. The
        // expected address is therefore part of the condition: a request must exist exactly when
        // the channel is playable and the row names an address.
        QCOMPARE(catchupPlayable(channel, start, end, now, start <= now && end > now) && !expected.isEmpty(),
                 request.has_value());
        if (expected.isEmpty()) {
            QVERIFY(!request);
            return;
        }
        QVERIFY(request);
        QCOMPARE(request->streamUrl, expected);
        QCOMPARE(request->catchup->alternateUrl.value_or(QString()), alternate);
        QCOMPARE(request->catchup->offsetSeconds, qint64(0));
        QCOMPARE(request->catchup->title, QStringLiteral("Evening News"));

        // Everything else as the channel's live request: the same list, the same headers.
        QCOMPARE(request->kind, ContentKind::Live);
        QCOMPARE(request->title, channel.name);
        QCOMPARE(request->headers, channel.headers);
        QCOMPARE(request->channel, std::optional<LiveChannel>(channel));
        // Compares pointers, not contents: the request must share the caller's channel list rather
        // than hold a copy.
        QCOMPARE(request->channels.get(), list.get());
        QVERIFY(request->progressKey.isEmpty());

        // What QML and the tests read of it.
        const QMetaObject &meta = PlayerRequest::staticMetaObject;
        // Reads through the meta-object by name, as QML does. A name that is not a declared
        // property yields an invalid value, which reads as false or 0 and fails the comparisons
        // below.
        const auto read = [&](const char *name) {
            return meta.property(meta.indexOfProperty(name)).readOnGadget(&*request);
        };
        QCOMPARE(read("isCatchup").toBool(), true);
        QCOMPARE(read("catchupStart").toLongLong(), start);
        QCOMPARE(read("catchupEnd").toLongLong(), end);

        // "Live" goes back to the channel's own stream.
        const PlayerRequest live = liveRequestOf(source, *request);
        QVERIFY(!live.catchup);
        // Compared with a freshly built live request, so this holds whether the channel has a
        // direct address or gets one from the account.
        QCOMPARE(live.streamUrl, liveChannelRequest(source, channel, list).streamUrl);
        QCOMPARE(live.channels.get(), list.get());
    }

    // There is no start column: every programme in this table begins at the summer clock, which
    // reopenedAt() passes in itself.
    void reopenedAt_data()
    {
        QTest::addColumn<ActiveSource>("source");
        QTest::addColumn<LiveChannel>("channel");
        QTest::addColumn<qint64>("end");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<qint64>("expectedOffset"); // -1: none
        QTest::addColumn<QString>("expected");

        const ActiveSource london = xtreamSource("Europe/London");
        const LiveChannel xtream = channel(CatchupMode::Xtream, 3);
        // 18:02:05 opens at 18:02 (19:02 in London), for the 44 minutes left.
        QTest::newRow("xtream: whole minutes") << london << xtream << summer + length << summer + 2 * hour
                                               << qint64(125) << qint64(120)
                                               << "http://panel.example:8080/timeshift/u/p w/44/2026-07-01:19-02/42.ts";
        QTest::newRow("xtream: the beginning again") << london << xtream << summer + length << summer + 2 * hour
                                                     << qint64(0) << qint64(0)
                                                     << "http://panel.example:8080/timeshift/u/p w/46/2026-07-01:19-00/42.ts";
        // This form takes seconds, so the offset of 125 is kept whole: 1782928800 + 125 =
        // 1782928925.
        QTest::newRow("shift: to the second") << playlistSource()
                                              << channel(CatchupMode::Shift, 2, "http://cdn.example/ch.m3u8")
                                              << summer + length << summer + 2 * hour << qint64(125) << qint64(125)
                                              << "http://cdn.example/ch.m3u8?utc=1782928925&lutc=1782936000";
        // Start and length move together: 730 s later, with 2730 - 730 = 2000 s left.
        QTest::newRow("flussonic: the rest of the programme")
            << playlistSource() << channel(CatchupMode::Flussonic, 2, "http://fl.example/ch1/index.m3u8")
            << summer + length << summer + 2 * hour << qint64(730) << qint64(730)
            << "http://fl.example/ch1/archive-1782929530-2000.m3u8";
        // An offset equal to the length leaves nothing to play, so the end itself is already out
        // of range.
        QTest::newRow("at the end") << london << xtream << summer + length << summer + 2 * hour << length
                                    << qint64(-1) << "";
        QTest::newRow("before the beginning") << london << xtream << summer + length << summer + 2 * hour
                                              << qint64(-60) << qint64(-1) << "";
        // On air, 20 minutes in: the archive holds nothing after now.
        QTest::newRow("on air, up to now") << london << xtream << summer + hour << summer + 20 * 60 << qint64(19 * 60)
                                           << qint64(19 * 60)
                                           << "http://panel.example:8080/timeshift/u/p w/41/2026-07-01:19-19/42.ts";
        // Minute 21 is inside the one-hour programme but a minute after the current time, so it is
        // refused; the row above, at minute 19, gets the 41 minutes up to the scheduled end.
        QTest::newRow("on air, past now") << london << xtream << summer + hour << summer + 20 * 60 << qint64(21 * 60)
                                          << qint64(-1) << "";
    }
    void reopenedAt()
    {
        QFETCH(ActiveSource, source);
        QFETCH(LiveChannel, channel);
        QFETCH(qint64, end);
        QFETCH(qint64, now);
        QFETCH(qint64, offset);
        QFETCH(qint64, expectedOffset);
        QFETCH(QString, expected);

        // Opens from the beginning first, since catchupRequestAt() works from an existing request.
        // The null channel list is accepted here because only the address and times are examined.
        const std::optional<PlayerRequest> first =
            catchupRequest(source, channel, nullptr, summer, end, QStringLiteral("Evening News"), now);
        QVERIFY(first);
        const std::optional<PlayerRequest> moved = catchupRequestAt(source, *first, offset, now);
        if (expectedOffset < 0) {
            QVERIFY(!moved);
            return;
        }
        QVERIFY(moved);
        // The offset reported is the one actually opened, which can be less than the one asked
        // for: 125 becomes 120 where addresses hold whole minutes.
        QCOMPARE(moved->catchup->offsetSeconds, expectedOffset);
        QCOMPARE(moved->streamUrl, expected);
        // The programme itself does not move.
        QCOMPARE(moved->catchupStart(), summer);
        QCOMPARE(moved->catchupEnd(), end);
    }

    // A live request has no programme to move within, so reopening it yields nothing, even at
    // offset 0.
    void liveRequestIsNoCatchup()
    {
        const LiveChannel c = channel(CatchupMode::Xtream, 3);
        const PlayerRequest live = liveChannelRequest(xtreamSource("Europe/London"), c, nullptr);
        QVERIFY(!live.isCatchup());
        QVERIFY(!catchupRequestAt(xtreamSource("Europe/London"), live, 0, summer));
    }
};

// Runs on a core application without a GUI. The moc include after it is needed because the
// Q_OBJECT class is defined in this source file rather than in a header.
QTEST_GUILESS_MAIN(TestCatchupRequest)
#include "tst_catchup_request.moc"
