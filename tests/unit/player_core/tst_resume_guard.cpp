// The timing rules of resuming (the open deadline, the wait for a duration, the 10-second
// guard and its one correcting seek) against an engine scripted by the test, on a clock the
// test moves. Everything else about the session runs against the real engine elsewhere.
#include "features/player/PlayerSession.h"
#include "player/PlayerEngine.h"
#include "ScriptedEngine.h"

#include "core/utils/Futures.h"

#include <QtTest>

namespace {

// Engine positions, durations and start offsets are in microseconds while requests and the jump
// tables are in seconds, so a resume at 600 s reaches the engine as 600 * kSecond = 600000000.
constexpr qint64 kSecond = 1000000;

// The callbacks set in the constructor capture `this`, so a Harness has to stay where it was
// built. `engine` is null until the session asks the factory for one, which happens no earlier
// than open(); tests touch it after open() has returned true.
struct Harness {
    PlayerSession session;
    ScriptedEngine *engine = nullptr;
    // Drives the guard window, which moves when a test writes here. The open deadline and the
    // duration wait run in real time instead: the timeout tests leave this at 0 and still see
    // their errors.
    qint64 clockMs = 0;
    // False: an engine that never gets ready, so it never takes the open.
    bool engineReady = true;

    explicit Harness(const PlayerSession::Timings &timings = {})
    {
        // Timings, clock and factory are all in place before open() calls start(), so no open runs
        // on defaults.
        session.setTimings(timings);
        session.setClock([this] { return clockMs; });
        session.setEngineFactory([this](qint64, QObject *parent) {
            engine = new ScriptedEngine(parent);
            // Readiness is set before the engine is handed over, so the session already finds the
            // scripted state when it first looks.
            engine->readiness(engineReady);
            return engine;
        });
    }

    // A movie resumed at `startSeconds`, tuned and opened.
    bool open(qint64 startSeconds)
    {
        PlayerRequest request;
        request.kind = ContentKind::Vod;
        request.title = QStringLiteral("Film");
        request.streamUrl = QStringLiteral("http://h/movie/u/p/7.mkv");
        request.progressKey = QStringLiteral("vod:7");
        request.startPositionSeconds = startSeconds;
        session.setRequest(request);
        session.start();
        // Waits for the engine to record an open and not for a load. An engine that is not ready
        // records the open too, which the never-taken row of the timeout test relies on. `engine`
        // is checked first because it is still null until the factory has run.
        return QTest::qWaitFor([this] { return engine && !engine->opens.isEmpty(); }, 5000);
    }

    // Resumed at 600 s and playing, with the guard window open.
    bool resumedAt600()
    {
        if (!open(600))
            return false;
        // Playback needs both the load and the duration. The clock still reads 0 when playing
        // starts, so a later `clockMs` value equals the time since the window opened.
        engine->loaded(600 * kSecond);
        engine->duration(3600 * kSecond);
        return QTest::qWaitFor([this] { return session.playing(); }, 5000);
    }
};

} // namespace

class TestResumeGuard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void bufferSize_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<qint64>("bytes");
        // The estimate is 2500000 bytes per second held between two bounds. 15 s gives 37500000
        // and 60 s gives 150000000. 5 s would give 12500000 and is raised to 16777216 (16 MiB); 81
        // s would give 202500000 and is lowered to 201326592 (192 MiB).
        QTest::newRow("5 s: the lower bound") << 5 << qint64(16777216);
        QTest::newRow("15 s") << 15 << qint64(37500000);
        QTest::newRow("60 s") << 60 << qint64(150000000);
        QTest::newRow("81 s: the upper bound") << 81 << qint64(201326592);
        QTest::newRow("0 s") << 0 << qint64(16777216);
    }
    void bufferSize()
    {
        QFETCH(int, seconds);
        QFETCH(qint64, bytes);
        QCOMPARE(PlayerSession::estimateBufferBytes(seconds), bytes);
    }

    void tuningPrecedesTheOpen()
    {
        Harness h;
        QVERIFY(h.open(0));
        // The preferred languages follow the tuning; their values depend on the system's language.
        QCOMPARE(h.engine->properties.mid(0, 5),
                 (QStringList{"force-seekable=yes", "network-timeout=20", "cache-on-disk=no", "hwdec=no",
                              "audio-fallback-to-null=yes"}));
        // Properties are recorded in order as "name=value", so cutting at the first '=' leaves the
        // name. Comparing the whole rest of the list also fails if any further property is set
        // before the open.
        QStringList names;
        for (const QString &property : std::as_const(h.engine->properties))
            names << property.section(QLatin1Char('='), 0, 0);
        QCOMPARE(names.mid(5), (QStringList{"alang", "slang"}));
        QCOMPARE(h.engine->opens.size(), 1);
        // A start of 0 is passed as no start at all, and the stream may play at once because there
        // is no position to protect.
        QVERIFY(!h.engine->opens[0].startUs);
        QVERIFY(h.engine->opens[0].play);
    }

    void resumeOpensPausedAndPlaysOnceTheDurationIsKnown()
    {
        Harness h;
        QVERIFY(h.open(600));
        QCOMPARE(h.engine->opens[0].startUs, std::optional<qint64>(600 * kSecond));
        QVERIFY(!h.engine->opens[0].play);

        h.engine->loaded(600 * kSecond);
        // Runs the event loop for a while, so that an unpause sent too early would have time to
        // show up in the properties.
        QTest::qWait(50);
        QVERIFY(!h.engine->properties.contains(QStringLiteral("pause=no")));
        QVERIFY(!h.session.playing());

        h.engine->duration(3600 * kSecond);
        QTRY_VERIFY(h.session.playing());
        // Filtering on "pause=" catches either value: playback is released by exactly one unpause,
        // and the paused open needs no separate pause property.
        QCOMPARE(h.engine->properties.filter(QStringLiteral("pause=")), QStringList{"pause=no"});
        QCOMPARE(h.session.resumeTarget(), std::optional<qint64>(600 * kSecond));
        QVERIFY(!h.session.hasError());
    }

    void noDurationWithinTheWaitIsTooSlowToResume()
    {
        PlayerSession::Timings timings;
        timings.durationWaitMs = 100;
        Harness h(timings);
        QVERIFY(h.open(600));
        // The load succeeds and only the duration is held back, so the error can come from nothing
        // but the 100 ms wait.
        h.engine->loaded(600 * kSecond);
        QTRY_COMPARE(h.session.errorMessage(), PlayerSession::slowResumeText());
        QVERIFY(!h.engine->properties.contains(QStringLiteral("pause=no")));
    }

    void anOpenThatNeverLoadsTimesOut_data()
    {
        QTest::addColumn<qint64>("start");
        QTest::newRow("from the start: the stream never loads") << qint64(0);
        QTest::newRow("resuming: the engine never takes the open") << qint64(600);
    }
    void anOpenThatNeverLoadsTimesOut()
    {
        QFETCH(qint64, start);
        PlayerSession::Timings timings;
        timings.openDeadlineMs = 100;
        Harness h(timings);
        // The resuming row has to hold the engine back. Once a ready engine takes a resumed open,
        // the duration wait applies and the open deadline would no longer fire.
        h.engineReady = start == 0;
        QVERIFY(h.open(start));
        QTRY_COMPARE(h.session.errorMessage(), PlayerSession::timeoutText());
        // A late load changes nothing: the error stays until Back or Retry.
        h.engine->readiness(true);
        h.engine->loaded(start * kSecond);
        h.engine->duration(3600 * kSecond);
        QTest::qWait(50);
        QCOMPARE(h.session.errorMessage(), PlayerSession::timeoutText());
        QVERIFY(!h.engine->properties.contains(QStringLiteral("pause=no")));
    }

    // Resuming, the open deadline covers only the open: the stream then has the whole duration
    // wait to load and give its duration, however long past the open deadline that is.
    void resumeWaitsForTheDurationPastTheOpenDeadline_data()
    {
        QTest::addColumn<bool>("durationComes");
        QTest::addColumn<bool>("loadsFirst"); // tracks arrive before the duration does
        QTest::newRow("loads with its duration after the open deadline") << true << false;
        QTest::newRow("loads, then the duration comes after the open deadline") << true << true;
        QTest::newRow("nothing within the duration wait") << false << false;
        QTest::newRow("loads, but no duration within the duration wait") << false << true;
    }
    void resumeWaitsForTheDurationPastTheOpenDeadline()
    {
        QFETCH(bool, durationComes);
        QFETCH(bool, loadsFirst);
        PlayerSession::Timings timings;
        timings.openDeadlineMs = 50;
        // 60000 ms cannot run out during the test, so an error in those rows would come from the
        // open deadline. The 400 ms wait ends well after the 50 ms deadline, and the error text
        // then tells which of the two limits fired.
        timings.durationWaitMs = durationComes ? 60000 : 400;
        Harness h(timings);
        QVERIFY(h.open(600));
        if (loadsFirst)
            h.engine->loaded(600 * kSecond);
        if (!durationComes) {
            QTRY_VERIFY(h.session.hasError());
            QCOMPARE(h.session.errorMessage(), PlayerSession::slowResumeText());
            QVERIFY(!h.engine->properties.contains(QStringLiteral("pause=no")));
            return;
        }
        QTest::qWait(300); // well past the open deadline
        QVERIFY2(!h.session.hasError(), qPrintable(h.session.errorMessage()));
        if (!loadsFirst)
            h.engine->loaded(600 * kSecond);
        h.engine->duration(3600 * kSecond);
        QTRY_VERIFY(h.session.playing());
        QVERIFY(!h.session.hasError());
        QCOMPARE(h.session.resumeTarget(), std::optional<qint64>(600 * kSecond));
    }

    void correction_data()
    {
        QTest::addColumn<qint64>("advanceMs");      // clock moved before the jumps
        QTest::addColumn<QList<qint64>>("jumps");   // positions reported, seconds
        QTest::addColumn<QList<qint64>>("expectedSeeks");

        // 601 s is close enough to the target to be left alone; 3 s is 597 s short of it and
        // brings the seek to 600.
        QTest::newRow("jump to 3 s within the window: one seek back")
            << qint64(2000) << QList<qint64>{601, 3} << QList<qint64>{600};
        // The report of 3 uses up the single correction, 600 is the arrival of that seek, and 4 is
        // then left as it is.
        QTest::newRow("a second jump back is not corrected")
            << qint64(2000) << QList<qint64>{3, 600, 4} << QList<qint64>{600};
        QTest::newRow("at the window's last moment") << qint64(10000) << QList<qint64>{3} << QList<qint64>{600};
        QTest::newRow("after the window: not corrected") << qint64(10001) << QList<qint64>{3} << QList<qint64>{};
        // The distance is inclusive: 595 is exactly 5 s from 600 and passes, while 594 in the next
        // row is 6 s away and is corrected.
        QTest::newRow("within 5 s of the target: not corrected")
            << qint64(1000) << QList<qint64>{597, 595} << QList<qint64>{};
        QTest::newRow("just beyond 5 s: corrected") << qint64(1000) << QList<qint64>{594} << QList<qint64>{600};
    }
    void correction()
    {
        QFETCH(qint64, advanceMs);
        QFETCH(QList<qint64>, jumps);
        QFETCH(QList<qint64>, expectedSeeks);

        Harness h;
        QVERIFY(h.resumedAt600());
        // All jumps of a row are reported at this one clock reading, so a row tests either side of
        // the window's end without drifting over it.
        h.clockMs += advanceMs;
        for (qint64 seconds : jumps)
            h.engine->position(seconds * kSecond);
        QList<qint64> seeks;
        for (qint64 us : h.engine->seeks)
            seeks << us / kSecond;
        QCOMPARE(seeks, expectedSeeks);
        // The session shows the last position the engine reported, even when a correcting seek has
        // been sent and its arrival is still to come.
        QCOMPARE(h.session.position(), jumps.last() * kSecond);
    }

    void aWindowThatHasPassedStaysPassed()
    {
        Harness h;
        QVERIFY(h.resumedAt600());
        h.clockMs += 11000;
        // 601 s would need no correction in any case. The report matters because it makes the
        // guard read the clock at 11000 ms, past the 10000 ms window, and drop its target.
        h.engine->position(601 * kSecond); // the guard notices the window is over
        h.clockMs = 0;                     // even a clock that steps back does not reopen it
        h.engine->position(3 * kSecond);
        QVERIFY(h.engine->seeks.isEmpty());
        QVERIFY(!h.session.resumeTarget());
    }

    void retryReopensAtTheRequestsOwnStart()
    {
        Harness h;
        QVERIFY(h.resumedAt600());
        // Moves playback away from 600 s, so the second open shows whether retry uses the
        // request's start or the last position.
        h.engine->position(900 * kSecond);
        h.session.setError(QStringLiteral("boom"));
        h.session.retry();
        QVERIFY(!h.session.hasError());
        // Two opens on the same `engine` pointer mean retry reused the engine; a new one from the
        // factory would have replaced it and started its own list.
        QCOMPARE(h.engine->opens.size(), 2);
        QCOMPARE(h.engine->opens[1].startUs, std::optional<qint64>(600 * kSecond));
        QVERIFY(!h.engine->opens[1].play);
        // The target stays empty while the reopened stream is paused. It is set again when
        // playback resumes, as in a first open.
        QVERIFY(!h.session.resumeTarget());
    }
};

// The timers and waits need an event loop, which this main provides through QCoreApplication
// without a GUI.
QTEST_GUILESS_MAIN(TestResumeGuard)
#include "tst_resume_guard.moc"
