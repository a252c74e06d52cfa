/*
 * Plays media through the mpv-backed engine and checks the state and the order of events that it
 * publishes. initTestCase must succeed first: it generates the files with ffmpeg and stores the
 * paths the tests read. A test then builds its own engine, usually through headless(), often
 * attaches a Recorder, calls open() and polls the engine while the Qt event loop runs. Sources are
 * those local files, a small HTTP server made inside the test, or a demo server process that the
 * rows of one test share. Since events are kept in arrival order, tests can check what came before
 * what, not just the final state.
 */
#include "player/MpvEngine.h"
#include "support/DemoServerProcess.h"
#include "support/LocalHttpServer.h"
#include "support/TestFutures.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <clocale>
#include <memory>

using namespace std::chrono_literals;

namespace {

// Positions and durations are counted in microseconds: 6 * Second is 6000000, and the tolerance
// Second / 5 is 0.2 s.
constexpr qint64 Second = 1000000;

// Every value event of an engine, in the order published.
struct Recorder {
    struct Entry {
        QString name;
        QVariant value;
    };
    // The five value signals share this one list, so an index found for "position" can serve as
    // the starting point of a search for "buffering".
    QList<Entry> entries;
    QStringList errors;
    QStringList logs;

    // Records only what is published after construction. Tests use this on purpose: attached late,
    // a recorder holds nothing of the start of playback.
    explicit Recorder(PlayerEngine *engine)
    {
        QObject::connect(engine, &PlayerEngine::playingChanged, engine, [this](bool v) { add("playing", v); });
        QObject::connect(engine, &PlayerEngine::bufferingChanged, engine, [this](bool v) { add("buffering", v); });
        QObject::connect(engine, &PlayerEngine::completedChanged, engine, [this](bool v) { add("completed", v); });
        QObject::connect(engine, &PlayerEngine::positionChanged, engine, [this](qint64 v) { add("position", v); });
        QObject::connect(engine, &PlayerEngine::durationChanged, engine, [this](qint64 v) { add("duration", v); });
        // Errors and log lines go to lists of their own, so their order relative to the value
        // events is not kept.
        QObject::connect(engine, &PlayerEngine::errorOccurred, engine, [this](const QString &text) { errors << text; });
        QObject::connect(engine, &PlayerEngine::logEntry, engine,
                         [this](const QString &prefix, const QString &level, const QString &text) {
                             logs << prefix + QLatin1Char(' ') + level + QLatin1Char(' ') + text;
                         });
    }
    void add(const char *name, const QVariant &value) { entries.append({QString::fromLatin1(name), value}); }
    // Keeps order and repeats, so comparing the result with a one-element list also proves that
    // the signal fired exactly once.
    QList<QVariant> valuesOf(const QString &name, qsizetype from = 0) const
    {
        QList<QVariant> values;
        for (qsizetype i = from; i < entries.size(); ++i)
            if (entries[i].name == name)
                values << entries[i].value;
        return values;
    }
    // Index of the first entry at or after `from` that matches, or -1.
    qsizetype indexOf(const QString &name, const std::function<bool(const QVariant &)> &match, qsizetype from = 0) const
    {
        // `from` is used directly as an index and must be 0 or more. Check that an earlier result
        // was found before passing it on; a start past the end just gives -1.
        for (qsizetype i = from; i < entries.size(); ++i)
            if (entries[i].name == name && match(entries[i].value))
                return i;
        return -1;
    }
};

// True only if ffmpeg started, ended within 120 s, did not crash and returned 0. waitForFinished()
// is also false when the program could not be started, so a machine without ffmpeg fails here.
bool runFfmpeg(const QStringList &args)
{
    QProcess ffmpeg;
    // Sends ffmpeg's messages to the error output of the test run, where the reason for a failed
    // generation can be read.
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The shared options come before the inputs. -y overwrites without asking and -nostdin stops
    // ffmpeg from reading the terminal, so it cannot sit waiting for an answer.
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{QStringLiteral("-y"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                             QStringLiteral("error"), QStringLiteral("-nostdin")}
                     + args);
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

// Each call adds one generated input. ffmpeg numbers inputs in the order given, and the -map
// arguments in initTestCase count on that order.
QStringList lavfi(const QString &source)
{
    return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), source};
}

// A file that cannot be opened gives an empty array, the same as an empty file, so a caller that
// depends on the content has to check the size.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestMpvEngine : public QObject {
    Q_OBJECT

private:
    // Holds every generated file. The directory is deleted together with the test object.
    QTemporaryDir m_media;
    // Unique names: libmpv picks up a same-named subtitle file beside a medium by itself.
    QString m_twoAudio;   // 6 s MKV: two audio tracks (eng, deu), one subtitle track
    QString m_plain;      // 4 s MP4: video and one audio track, no subtitles
    QString m_long;       // 20 s MP4, played in real time
    QString m_rotated;    // 2 s MP4 of 640x360, marked as rotated by 90 degrees
    // Served over HTTP by the header tests, and named by its file URL in the HLS playlist.
    QString m_segment;    // 4 s MPEG-TS
    QString m_longSegment; // 16 s MPEG-TS
    QString m_localPlaylist;
    std::unique_ptr<DemoServerProcess> m_demo; // started by the first test that needs it

    // An engine without a surface that plays without output; `untimed` plays as fast as it decodes.
    std::unique_ptr<MpvEngine> headless(bool untimed)
    {
        // The false says that no surface will come, so the engine gets ready by itself. Properties
        // set before that are queued, which is why the calls below need no wait.
        auto engine = std::make_unique<MpvEngine>(16 * 1024 * 1024, false);
        // The null driver discards the sound, so the tests run on a machine without a sound
        // device.
        engine->setProperty(QStringLiteral("ao"), QStringLiteral("null"));
        // Lets mpv choose a video track, which playsToTheEnd needs for the picture size.
        engine->setProperty(QStringLiteral("vid"), QStringLiteral("auto"));
        if (untimed) {
            // Both options are needed: the first stops mpv from waiting for frame times, but the
            // null audio driver imitates the pace of a real device unless it is untimed too.
            engine->setProperty(QStringLiteral("untimed"), QStringLiteral("yes"));
            engine->setProperty(QStringLiteral("ao-null-untimed"), QStringLiteral("yes"));
        }
        return engine;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // libmpv refuses to create a player unless LC_NUMERIC is "C", and QCoreApplication may
        // have taken another locale from the environment. This must therefore run before the first
        // engine is made.
        std::setlocale(LC_NUMERIC, "C");
        // A failed check in initTestCase makes QtTest skip the tests, so none of them runs with
        // missing media.
        QVERIFY(m_media.isValid());
        const QString dir = m_media.path() + QLatin1Char('/');
        m_twoAudio = dir + QStringLiteral("engine-two-audio.mkv");
        m_plain = dir + QStringLiteral("engine-plain.mp4");
        m_long = dir + QStringLiteral("engine-long.mp4");
        m_rotated = dir + QStringLiteral("engine-rotated.mp4");
        m_segment = dir + QStringLiteral("engine-segment.ts");
        m_longSegment = dir + QStringLiteral("engine-long-segment.ts");

        QFile srt(dir + QStringLiteral("engine-lines.srt"));
        QVERIFY(srt.open(QIODevice::WriteOnly));
        srt.write("1\n00:00:00,500 --> 00:00:05,000\nHello there\n");
        // Closing writes the buffered text out before ffmpeg, a separate process, opens the file.
        srt.close();

        // testsrc delivers RGB, for which libx264 would otherwise choose a 4:4:4 format; yuv420p
        // is what ordinary decoders expect.
        const QStringList x264{QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                               QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")};
        // Without -map, ffmpeg would keep just one audio stream. Inputs 0 to 3 are the picture,
        // the 440 Hz tone, the 660 Hz tone and the subtitles, so a:0 is tagged eng and a:1 deu;
        // selectTrackSetsTheCurrentOne relies on that order and on the title.
        QVERIFY(runFfmpeg(lavfi(QStringLiteral("testsrc=size=320x240:rate=25:duration=6"))
                          + lavfi(QStringLiteral("sine=frequency=440:duration=6"))
                          + lavfi(QStringLiteral("sine=frequency=660:duration=6"))
                          + QStringList{QStringLiteral("-i"), srt.fileName()}
                          + QStringList{QStringLiteral("-map"), QStringLiteral("0"), QStringLiteral("-map"),
                                        QStringLiteral("1"), QStringLiteral("-map"), QStringLiteral("2"),
                                        QStringLiteral("-map"), QStringLiteral("3")}
                          + x264
                          + QStringList{QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-c:s"),
                                        QStringLiteral("srt"), QStringLiteral("-metadata:s:a:0"),
                                        QStringLiteral("language=eng"), QStringLiteral("-metadata:s:a:1"),
                                        QStringLiteral("language=deu"), QStringLiteral("-metadata:s:a:1"),
                                        QStringLiteral("title=Deutsch"), QStringLiteral("-metadata:s:s:0"),
                                        QStringLiteral("language=eng"), m_twoAudio}));
        QVERIFY(runFfmpeg(lavfi(QStringLiteral("testsrc2=size=320x240:rate=25:duration=4"))
                          + lavfi(QStringLiteral("sine=frequency=500:duration=4")) + x264
                          + QStringList{QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-shortest"),
                                        m_plain}));
        QVERIFY(runFfmpeg(lavfi(QStringLiteral("testsrc2=size=160x120:rate=25:duration=20"))
                          + lavfi(QStringLiteral("sine=frequency=500:duration=20")) + x264
                          + QStringList{QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-shortest"),
                                        m_long}));
        // ffmpeg writes the rotation (a display matrix) when it copies, not when it encodes.
        const QString upright = dir + QStringLiteral("engine-upright.mp4");
        QVERIFY(runFfmpeg(lavfi(QStringLiteral("testsrc=size=640x360:rate=25:duration=2")) + x264 + QStringList{upright}));
        // Copying leaves the stored picture at 640x360 and adds only the instruction to turn it.
        // That is why the test expects a shown size of 360x640 but a track width of 640.
        QVERIFY(runFfmpeg({QStringLiteral("-i"), upright, QStringLiteral("-c"), QStringLiteral("copy"),
                           QStringLiteral("-metadata:s:v:0"), QStringLiteral("rotate=90"), m_rotated}));
        QVERIFY(runFfmpeg(lavfi(QStringLiteral("testsrc=size=320x240:rate=25:duration=4"))
                          + lavfi(QStringLiteral("sine=frequency=300:duration=4")) + x264
                          + QStringList{QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-shortest"),
                                        QStringLiteral("-f"), QStringLiteral("mpegts"), m_segment}));
        QVERIFY(runFfmpeg(lavfi(QStringLiteral("testsrc=size=160x120:rate=25:duration=16"))
                          + lavfi(QStringLiteral("sine=frequency=300:duration=16")) + x264
                          + QStringList{QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-shortest"),
                                        QStringLiteral("-f"), QStringLiteral("mpegts"), m_longSegment}));

        // The same playlist that the hostile server sends, as a local file: it plays.
        m_localPlaylist = dir + QStringLiteral("engine-local.m3u8");
        // This QFile closes and flushes when it goes out of scope at the end of the function,
        // before a test opens the playlist.
        QFile playlist(m_localPlaylist);
        QVERIFY(playlist.open(QIODevice::WriteOnly));
        playlist.write(hlsPlaylist());
    }

    // Stands among the slots, but QtTest runs only slots that return void, so this stays a helper.
    QByteArray hlsPlaylist() const
    {
        // The 4.0 matches the length of the segment, and the target duration may not be below it.
        // The end marker declares the list complete; without it a player treats the list as live
        // and keeps reloading it instead of finishing.
        return "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:5\n#EXT-X-MEDIA-SEQUENCE:0\n#EXTINF:4.0,\n"
               + QUrl::fromLocalFile(m_segment).toEncoded() + "\n#EXT-X-ENDLIST\n";
    }

    void playsToTheEnd_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("asUrl");
        QTest::addColumn<qint64>("duration");
        // Counts only the tracks of the medium. The automatic and none entries, which stand first
        // in each list, are added in the checks.
        QTest::addColumn<int>("audio");
        QTest::addColumn<QStringList>("audioLanguages"); // checked when given
        QTest::addColumn<int>("subtitles");
        // The size as shown, after rotation, not the size stored in the file.
        QTest::addColumn<QSize>("picture");

        QTest::newRow("mkv, two audio tracks and subtitles") << QStringLiteral("twoAudio") << false << 6 * Second << 2
                                                             << QStringList{QStringLiteral("eng"), QStringLiteral("deu")}
                                                             << 1 << QSize(320, 240);
        QTest::newRow("mp4 without subtitles, as a file URL") << QStringLiteral("plain") << true << 4 * Second << 1
                                                              << QStringList{} << 0 << QSize(320, 240);
        QTest::newRow("picture rotated by 90 degrees") << QStringLiteral("rotated") << false << 2 * Second << 0
                                                       << QStringList{} << 0 << QSize(360, 640);
    }

    // Runs once for each row. Tracks and picture size are caught from signals on the way, because
    // the track lists are already reset by the time completed() turns true.
    void playsToTheEnd()
    {
        QFETCH(QString, file);
        QFETCH(bool, asUrl);
        QFETCH(qint64, duration);
        QFETCH(int, audio);
        QFETCH(QStringList, audioLanguages);
        QFETCH(int, subtitles);
        QFETCH(QSize, picture);
        // A name other than "twoAudio" or "plain" falls through to the rotated file, so a row for
        // another file needs a branch here.
        const QString path = file == QLatin1String("twoAudio") ? m_twoAudio
                             : file == QLatin1String("plain")  ? m_plain
                                                               : m_rotated;

        auto engine = headless(true);
        Recorder recorder(engine.get());
        PlayerTracks tracks;
        QObject::connect(engine.get(), &PlayerEngine::tracksChanged, engine.get(), [&] {
            // Two entries are there without a medium, automatic and none, so a third means that
            // the real video track has arrived.
            if (engine->tracks().video.size() > 2)
                tracks = engine->tracks(); // the last full list before the end resets it
        });
        QSize pictureSeen;
        QObject::connect(engine.get(), &PlayerEngine::pictureSizeChanged, engine.get(), [&](QSize size) {
            // Keeps the last valid size for the check after the end, even if an invalid one is
            // published later.
            if (size.isValid())
                pictureSeen = size;
        });
        engine->open(asUrl ? QUrl::fromLocalFile(path).toString() : path, std::nullopt, true);

        QTRY_VERIFY_WITH_TIMEOUT(engine->completed(), 20000);
        QVERIFY(recorder.errors.isEmpty());
        QVERIFY(recorder.valuesOf(QStringLiteral("playing")).contains(true));
        QVERIFY(!engine->playing());
        QVERIFY(!engine->buffering());
        // Leaves 0.2 s for encoder padding and frame rounding: a 6 s file passes from just above
        // 5.8 s to just below 6.2 s.
        QVERIFY(qAbs(engine->duration() - duration) < Second / 5);
        // The last position published may lie a little before the end; for the 6 s file it has to
        // be above 5 s.
        QVERIFY(engine->position() > duration - Second);
        QCOMPARE(pictureSeen, picture);

        // Automatic, none and the one video track. For the MKV the audio list has 2 + 2 = 4
        // entries and the subtitle list 2 + 1 = 3.
        QCOMPARE(tracks.video.size(), 3);
        QCOMPARE(tracks.audio.size(), 2 + audio);
        QCOMPARE(tracks.subtitle.size(), 2 + subtitles);
        for (const auto *list : {&tracks.video, &tracks.audio, &tracks.subtitle}) {
            QVERIFY(list->at(0).isAuto());
            QVERIFY(list->at(1).isNone());
        }
        for (qsizetype i = 0; i < audioLanguages.size(); ++i) {
            QCOMPARE(tracks.audio[2 + i].language, audioLanguages[i]);
            // Ids start at 1 within a type, while the list has two entries in front: audio[2] has
            // id "1" and audio[3] has id "2".
            QCOMPARE(tracks.audio[2 + i].id, QString::number(i + 1));
            QCOMPARE(tracks.audio[2 + i].type, PlayerTrack::Type::Audio);
        }
        // A track reports its stored width, unlike pictureSeen. The rotated row is taller than
        // wide (360 < 640) and expects 640; the others expect 320.
        QCOMPARE(tracks.video[2].width, picture.width() < picture.height() ? 640 : 320);
        // At the end the lists go back to the automatic and none entries.
        QCOMPARE(engine->tracks(), PlayerTracks{});
    }

    void selectTrackSetsTheCurrentOne()
    {
        auto engine = headless(false);
        engine->open(m_twoAudio, std::nullopt, false);
        // Four entries are automatic, none, eng and deu, so index 3 below is the German track. The
        // tracks load although playback was not requested.
        QTRY_VERIFY_WITH_TIMEOUT(engine->tracks().audio.size() == 4, 20000);
        const PlayerTrack german = engine->tracks().audio[3];
        QCOMPARE(german.title, QStringLiteral("Deutsch"));
        engine->selectTrack(german);
        // Checked without waiting: selectTrack() has to update the current track before it
        // returns. The subtitle check below relies on the same, and the video choice must stay
        // untouched.
        QCOMPARE(engine->currentAudioTrack(), german);
        engine->selectTrack(PlayerTrack::none(PlayerTrack::Type::Subtitle));
        QVERIFY(engine->currentSubtitleTrack().isNone());
        QVERIFY(engine->currentVideoTrack().isAuto());
    }

    void pauseIsNeverBuffering()
    {
        // Needs real-time playback, as an untimed engine could reach the end of the file before
        // pause() is called.
        auto engine = headless(false);
        engine->open(m_long, std::nullopt, true);
        // Waiting for buffering to end keeps the buffering of the start out of the recorder
        // attached next.
        QTRY_VERIFY_WITH_TIMEOUT(engine->position() > Second / 2 && !engine->buffering(), 20000);
        Recorder recorder(engine.get());
        engine->pause();
        QTRY_VERIFY(!engine->playing());
        const qint64 stoppedAt = engine->position();
        // A fixed wait, because the checks below are about what must not happen: another change of
        // playing, any buffering, or a position that runs on.
        QTest::qWait(1000);
        QVERIFY(recorder.valuesOf(QStringLiteral("playing")) == QList<QVariant>{false});
        QVERIFY(!recorder.valuesOf(QStringLiteral("buffering")).contains(true));
        // Allows up to 0.1 s for a position that was still on its way when playing turned false.
        QVERIFY(engine->position() - stoppedAt < Second / 10);

        engine->unpause();
        QTRY_VERIFY_WITH_TIMEOUT(engine->position() > stoppedAt + Second / 2, 10000);
        QVERIFY(engine->playing());
    }

    void seekMovesAndClearsCompleted()
    {
        auto engine = headless(true);
        engine->open(m_plain, std::nullopt, true);
        QTRY_VERIFY_WITH_TIMEOUT(engine->completed(), 20000);
        engine->seek(1500000);
        // Checked right after the call, so seek() itself must clear the flag and not leave it to a
        // later event.
        QVERIFY(!engine->completed());
        // Playback stopped at the end, so the position can rest between 1.25 s and 1.75 s while it
        // is polled, even with an untimed engine. Hence unpause() is needed before the end can be
        // reached again.
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(engine->position() - 1500000) < Second / 4, 10000);
        engine->unpause();
        QTRY_VERIFY_WITH_TIMEOUT(engine->completed(), 20000);
    }

    void startsAtTheRequestedPosition()
    {
        auto engine = headless(false);
        engine->open(m_long, 12 * Second, false);
        // The duration shows that the file is loaded. Opened paused, the engine must then stay
        // between 12 s and 13 s until unpause().
        QTRY_VERIFY_WITH_TIMEOUT(engine->duration() > 0 && engine->position() >= 12 * Second, 20000);
        QVERIFY(engine->position() < 13 * Second);
        QVERIFY(!engine->playing());
        engine->unpause();
        QTRY_VERIFY_WITH_TIMEOUT(engine->position() > 12 * Second + Second / 2, 10000);

        // The next file without a start position begins at its start: unloading cleared it.
        engine->open(m_long, std::nullopt, false);
        QTRY_VERIFY_WITH_TIMEOUT(engine->duration() > 0, 20000);
        // Gives a start position left over from the first open, 12 s, time to show before the
        // check that the position is below 1 s.
        QTest::qWait(300);
        QVERIFY(engine->position() < Second);
    }

    void secondOpenResetsBeforeTheNewValues_data()
    {
        QTest::addColumn<bool>("sameFile");
        QTest::newRow("another file") << false;
        // The harder case: the new duration equals the old one, so only the reset to 0 in between
        // makes the second value visible as a change.
        QTest::newRow("the same file again") << true;
    }

    void secondOpenResetsBeforeTheNewValues()
    {
        QFETCH(bool, sameFile);
        auto engine = headless(false);
        engine->open(m_long, std::nullopt, true);
        QTRY_VERIFY_WITH_TIMEOUT(engine->position() > Second / 2 && engine->duration() > 0, 20000);

        // Attached once the first file is playing, so a zero found later belongs to the second
        // open and not to the first.
        Recorder recorder(engine.get());
        const QString next = sameFile ? m_long : m_twoAudio;
        const qint64 nextDuration = sameFile ? 20 * Second : 6 * Second;
        engine->open(next, std::nullopt, true);
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(engine->duration() - nextDuration) < Second / 5, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(engine->position() > 0, 10000);

        const auto isZero = [](const QVariant &v) { return v.toLongLong() == 0; };
        const auto isNew = [&](const QVariant &v) { return qAbs(v.toLongLong() - nextDuration) < Second / 5; };
        const qsizetype durationZero = recorder.indexOf(QStringLiteral("duration"), isZero);
        const qsizetype positionZero = recorder.indexOf(QStringLiteral("position"), isZero);
        const qsizetype newDuration = recorder.indexOf(QStringLiteral("duration"), isNew);
        QVERIFY(durationZero >= 0);
        QVERIFY(positionZero >= 0);
        // The required order is a duration of 0 and then the new one, about 20 s or 6 s depending
        // on the row.
        QVERIFY(newDuration > durationZero);
        // Nothing of the first file arrives once the values were reset.
        const auto isOld = [](const QVariant &v) { return v.toLongLong() > Second / 2 && v.toLongLong() < 5 * Second; };
        // The first file was past 0.5 s when the second was opened, while the new one has only
        // just left 0. A position between 0.5 s and 5 s after the reset would therefore be a late
        // value of the first file.
        QCOMPARE(recorder.indexOf(QStringLiteral("position"), isOld, positionZero), -1);
    }

    void stalledStreamBuffersThenGoesOn()
    {
        const QByteArray body = readAll(m_longSegment);
        QVERIFY(body.size() > 10000);
        LocalHttpServer server;
        QVERIFY2(server.listen(), qPrintable(server.errorString()));
        // Three quarters (12 s, more than the demuxer probes before it plays), then 3.5 s of
        // silence: long enough for untimed playback to run dry, shorter than the engine's 5 s
        // network time-out, which would end the stream instead.
        server.route("/stall.ts", LocalHttpServer::Response::drip(body, body.size() * 3 / 4, 3500));

        auto engine = headless(true);
        Recorder recorder(engine.get());
        engine->open(server.url("/stall.ts").toString(), std::nullopt, true);
        QTRY_VERIFY_WITH_TIMEOUT(engine->position() > 0, 20000);
        // An engine may also buffer while it opens a stream. Searching from the first position
        // above 0 leaves that out and finds only a stall during playback.
        const qsizetype playingFrom = recorder.indexOf(QStringLiteral("position"), [](const QVariant &v) {
            return v.toLongLong() > 0;
        });
        QTRY_VERIFY_WITH_TIMEOUT(engine->completed(), 30000);
        const qsizetype stalled = recorder.indexOf(QStringLiteral("buffering"), [](const QVariant &v) { return v.toBool(); },
                                                   playingFrom);
        QVERIFY2(stalled > playingFrom, "no buffering while the stream stalled");
        // The stall has to end as well: a buffering value of false must follow the true one.
        QVERIFY(recorder.indexOf(QStringLiteral("buffering"), [](const QVariant &v) { return !v.toBool(); }, stalled) > stalled);
        QVERIFY(engine->position() > 3 * Second);
        QVERIFY(recorder.errors.isEmpty());
    }

    void hostilePlaylistCannotReadLocalFiles()
    {
        LocalHttpServer server;
        QVERIFY2(server.listen(), qPrintable(server.errorString()));
        // The playlist comes over HTTP but names its segment by a file URL, which the engine must
        // refuse to read for a remote source.
        server.route("/list.m3u8", LocalHttpServer::Response::withBody(hlsPlaylist(), "application/vnd.apple.mpegurl"));

        auto remote = headless(true);
        Recorder remoteRecorder(remote.get());
        remote->open(server.url("/list.m3u8").toString(), std::nullopt, true);
        QTRY_VERIFY_WITH_TIMEOUT(!remoteRecorder.errors.isEmpty(), 20000);
        // The error alone does not show that nothing played, so playback gets another half second
        // in which to start before the position is checked.
        QTest::qWait(500);
        QCOMPARE(remote->position(), 0);
        QVERIFY(!remote->completed());

        // The same playlist opened as a local file plays: the refusal is the protocol rule.
        auto local = headless(true);
        Recorder localRecorder(local.get());
        local->open(m_localPlaylist, std::nullopt, true);
        QTRY_VERIFY_WITH_TIMEOUT(local->completed(), 20000);
        QVERIFY(local->position() > 3 * Second);
        QVERIFY(localRecorder.errors.isEmpty());
    }

    void lavfOptions_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("withFile");
        QTest::newRow("http") << QStringLiteral("http://host/live/u/p/1.ts") << false;
        QTest::newRow("https") << QStringLiteral("https://host/list.m3u8") << false;
        QTest::newRow("bare path") << QStringLiteral("/media/a.mkv") << true;
        QTest::newRow("file URL") << QStringLiteral("file:///media/a.mkv") << true;
        // A scheme other than http does not make a source local: only the bare path and the file
        // URL get the file protocol.
        QTest::newRow("udp") << QStringLiteral("udp://239.0.0.1:1234") << false;
    }

    void lavfOptions()
    {
        QFETCH(QString, url);
        QFETCH(bool, withFile);
        // The whole string is compared, so the order of the options counts too. With a file, %1
        // gives "data,file,http"; otherwise it vanishes and leaves "data,http".
        const QString expected = QStringLiteral("seg_max_retry=5,strict=experimental,allowed_extensions=ALL,"
                                                "protocol_whitelist=[udp,rtp,tcp,tls,data,%1http,https,crypto]")
                                     .arg(withFile ? QStringLiteral("file,") : QString());
        QCOMPARE(MpvEngine::lavfOptionsFor(url), expected);
    }

    // A server that refuses the stream (403) without the referrer a playlist names for it.
    void playsWithTheChannelHeadersOnly()
    {
        const QByteArray body = readAll(m_segment);
        QVERIFY(!body.isEmpty());
        LocalHttpServer server;
        QVERIFY2(server.listen(), qPrintable(server.errorString()));
        // The handler runs for each request and captures the body by value, so it does not depend
        // on the local variable.
        server.route("/protected.ts", [body](const LocalHttpServer::Request &request) {
            if (request.header("Referer") != "https://site.example/watch")
                return LocalHttpServer::Response::withStatus(403);
            return LocalHttpServer::Response::withBody(body, "video/mp2t");
        });
        const QString url = server.url("/protected.ts").toString();
        const StreamHeaders headers = StreamHeaders()
                                          .with(StreamHeaders::Referer, QStringLiteral("https://site.example/watch"))
                                          .with(StreamHeaders::UserAgent, QStringLiteral("Player/2.0 (X11, like Gecko)"))
                                          .with(StreamHeaders::Cookie, QStringLiteral("session=SeCrEt42"));

        auto engine = headless(true);
        Recorder recorder(engine.get());
        engine->open(url, headers, std::nullopt, true);
        QTRY_VERIFY_WITH_TIMEOUT(engine->completed(), 20000);
        QVERIFY(engine->position() > 3 * Second);
        QVERIFY2(recorder.errors.isEmpty(), qPrintable(recorder.errors.join(QLatin1Char('\n'))));
        // A player may ask for a stream more than once, so the last request is checked: the
        // headers must still be there on a repeat.
        const LocalHttpServer::Request sent = server.requests().last();
        QCOMPARE(sent.header("User-Agent"), QByteArray("Player/2.0 (X11, like Gecko)"));
        QCOMPARE(sent.header("Cookie"), QByteArray("session=SeCrEt42"));

        // The next stream opens without them: refused, and the cookie never reaches a log line.
        const qsizetype before = server.requests().size();
        engine->open(url, std::nullopt, true);
        QTRY_VERIFY_WITH_TIMEOUT(!recorder.errors.isEmpty(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!engine->playing(), 10000);
        QVERIFY(server.requests().size() > before);
        const LocalHttpServer::Request bare = server.requests().last();
        // Counting tells a header that is absent from one that is sent with an empty value.
        QCOMPARE(bare.headerCount("Referer"), 0);
        QCOMPARE(bare.headerCount("Cookie"), 0);
        QVERIFY(bare.header("User-Agent") != "Player/2.0 (X11, like Gecko)");
        // The recorder was attached before the first open, so this covers the messages of both
        // streams, the accepted and the refused one.
        QVERIFY(!(recorder.errors + recorder.logs).join(QLatin1Char('\n')).contains(QLatin1String("SeCrEt42")));
    }

    // Values with a comma or a line break stay inside their own header.
    void headerValuesCannotAddHeaders_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("sent"); // empty: the header is not sent at all

        // mpv takes extra headers as a comma-separated list, so an unescaped comma would start a
        // second header. Here the whole text has to arrive as one Origin value.
        QTest::newRow("comma in the origin") << int(StreamHeaders::Origin) << QStringLiteral("http://o, X-Injected: 1")
                                             << QByteArray("http://o, X-Injected: 1");
        QTest::newRow("comma and backslash in the cookie")
            << int(StreamHeaders::Cookie) << QStringLiteral("a=1\\,X-Injected: 2") << QByteArray("a=1\\,X-Injected: 2");
        // A backslash at the very end could escape whatever separator follows it. The value is
        // expected to be left out instead of altered.
        QTest::newRow("backslash at the end of the origin")
            << int(StreamHeaders::Origin) << QStringLiteral("http://o\\") << QByteArray();
        QTest::newRow("comma in the referrer") << int(StreamHeaders::Referer)
                                               << QStringLiteral("http://r/a,X-Injected: 3") << QByteArray("http://r/a,X-Injected: 3");
        // A line break ends a header in HTTP, so such a value cannot be sent as it stands and is
        // dropped.
        QTest::newRow("line break in the cookie") << int(StreamHeaders::Cookie) << QStringLiteral("a=1\r\nX-Injected: 4")
                                                  << QByteArray();
        QTest::newRow("line feed in the user agent") << int(StreamHeaders::UserAgent)
                                                     << QStringLiteral("UA\nX-Injected: 5") << QByteArray();
    }

    void headerValuesCannotAddHeaders()
    {
        QFETCH(int, field);
        QFETCH(QString, value);
        QFETCH(QByteArray, sent);
        LocalHttpServer server;
        QVERIFY2(server.listen(), qPrintable(server.errorString()));
        server.route("/live.ts", LocalHttpServer::Response::withBody(readAll(m_segment), "video/mp2t"));

        auto engine = headless(true);
        engine->open(server.url("/live.ts").toString(), StreamHeaders().with(StreamHeaders::Field(field), value),
                     std::nullopt, true);
        // The headers are already in the first request, so the test need not wait for playback.
        QTRY_VERIFY_WITH_TIMEOUT(!server.requests().isEmpty(), 20000);
        const LocalHttpServer::Request request = server.requests().first();
        QCOMPARE(request.headerCount("X-Injected"), 0);
        const QByteArray name = StreamHeaders::nameOf(StreamHeaders::Field(field)).toLatin1();
        // A dropped value does not always mean a missing header: the player may still send a
        // User-Agent of its own. So this branch checks only that the given text is not in it.
        if (sent.isEmpty()) {
            QVERIFY(!request.header(name).contains("X-Injected"));
        } else {
            QCOMPARE(request.headerCount(name), 1);
            QCOMPARE(request.header(name), sent);
        }
    }

    void missingStreamIsAnErrorWithSecretsMasked()
    {
        LocalHttpServer server;
        QVERIFY2(server.listen(), qPrintable(server.errorString()));
        auto engine = headless(true);
        // Set before open(), so that the very first messages about the address are already masked.
        engine->setMaskedTexts({QStringLiteral("alice.user"), QStringLiteral("Pa55word")});
        Recorder recorder(engine.get());
        // No route is registered for this path, so the stream cannot open.
        engine->open(server.url("/live/alice.user/Pa55word/42.ts").toString(), std::nullopt, true);
        QTRY_VERIFY_WITH_TIMEOUT(!recorder.errors.isEmpty(), 20000);
        // A file that never opened is not playing, and nothing waits on it as buffering.
        QTRY_VERIFY_WITH_TIMEOUT(!engine->playing(), 10000);
        QVERIFY(!engine->buffering());
        QCOMPARE(engine->position(), 0);
        const QString everything = (recorder.errors + recorder.logs).join(QLatin1Char('\n'));
        QVERIFY2(!everything.contains(QLatin1String("alice.user")), qPrintable(everything));
        QVERIFY2(!everything.contains(QLatin1String("Pa55word")), qPrintable(everything));
        // Shows that the address was reported at all; otherwise the two checks above would also
        // pass with no messages. Each masked text becomes four asterisks, whatever its length.
        QVERIFY2(everything.contains(QLatin1String("/live/****/****/42.ts")), qPrintable(everything));
    }

    void droppedStreamIsAnError_data()
    {
        QTest::addColumn<QString>("path");
        // %1 and %2 are filled with the demo server's user name and password when the test opens
        // the stream.
        QTest::newRow("live channel") << QStringLiteral("live/%1/%2/1001.ts");
        QTest::newRow("movie") << QStringLiteral("movie/%1/%2/200001.mp4");
    }

    void droppedStreamIsAnError()
    {
        QFETCH(QString, path);
        // Runs for the first row only. The next row uses the same process, with the fault that was
        // switched on here still set.
        if (!m_demo) {
            m_demo = std::make_unique<DemoServerProcess>();
            QString error;
            QVERIFY2(m_demo->start(QStringLiteral(TELVORA_SOURCE_DIR), QStringLiteral(TELVORA_DEMO_CACHE_DIR), &error),
                     qPrintable(error));
            QNetworkAccessManager network;
            QNetworkReply *reply =
                network.get(QNetworkRequest(QUrl(m_demo->url() + QStringLiteral("/demo/faults?set=drop-stream=65536"))));
            // The fault must be active before a stream is opened, so the request is awaited.
            // Polling keeps the event loop running, which the network reply needs to finish.
            QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
            QCOMPARE(reply->error(), QNetworkReply::NoError);
            delete reply;
        }

        auto engine = headless(true);
        Recorder recorder(engine.get());
        engine->open(m_demo->url() + QLatin1Char('/') + path.arg(m_demo->username(), m_demo->password()), std::nullopt,
                     true);
        QTRY_VERIFY_WITH_TIMEOUT(!recorder.errors.isEmpty(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!engine->playing(), 20000);
        // Cut off is not finished: nothing would count it as watched to the end.
        QTest::qWait(300);
        QVERIFY(!engine->completed());
    }

    void operationsWaitForTheSurfaceAndFailAfterDispose()
    {
        // With a surface to come, nothing runs until it attaches.
        auto engine = std::make_unique<MpvEngine>(16 * 1024 * 1024, true);
        // The call returns at once with a pending future; the property is queued until the engine
        // is ready.
        QFuture<void> waiting = engine->setProperty(QStringLiteral("volume"), QStringLiteral("50"));
        QTest::qWait(500);
        QVERIFY(!engine->ready());
        QVERIFY(!waiting.isFinished());
        engine->dispose();
        // Checked without a wait: dispose() itself has to finish the queued operations, and with a
        // failure, so that nobody waits for them forever.
        QVERIFY(waiting.isFinished());
        QVERIFY(failureOf(waiting) != nullptr);
        // After dispose() a new call must also return a future that has failed, not one that stays
        // pending.
        QVERIFY(failureOf(engine->setProperty(QStringLiteral("volume"), QStringLiteral("50"))) != nullptr);

        // Without one, the engine gets ready by itself and the queued property lands.
        auto headlessEngine = std::make_unique<MpvEngine>(16 * 1024 * 1024, false);
        QFuture<void> queued = headlessEngine->setProperty(QStringLiteral("volume"), QStringLiteral("50"));
        // Waits up to 10 s for the queue to run; ready() must hold once a queued operation is
        // done.
        QVERIFY(done(queued, 10000));
        QVERIFY(headlessEngine->ready());
    }
};

// Sets up a QCoreApplication without a GUI, so no display is needed. The moc file included after
// it is required because a class with Q_OBJECT is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestMpvEngine)
#include "tst_mpv_engine.moc"
