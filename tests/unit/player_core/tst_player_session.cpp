// The player session with the real libmpv engine (no picture: vo and ao null) on the demo
// server's media, signed in to it through the real state container.
#include "HeadlessEngines.h"
#include "core/utils/LanguageCodes.h"
#include "app/AppContainer.h"
#include "data/repositories/ContentRepository.h"
#include "data/services/StorageService.h"
#include "features/player/PlayerSession.h"
#include "state/local/ActiveSourceNotifier.h"
#include "state/local/ContinueWatchingNotifier.h"
#include "state/local/PlayerSettingsNotifier.h"
#include "support/DemoServerProcess.h"
#include "support/LocalHttpServer.h"
#include "support/TestFutures.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <clocale>
#include <memory>

namespace {

// Engine and session positions are in microseconds, while requests and saved items count whole
// seconds. A resume target of 30 corresponds to a position of 30000000.
constexpr qint64 kSecond = 1000000;

// Holds the messages logged since init() last cleared it. Several tests count lines in it, so
// leftovers from an earlier test would break them.
QStringList g_log;
// Kept so that captured messages still reach QtTest's own output, and put back in
// cleanupTestCase().
QtMessageHandler g_previousHandler = nullptr;

void captureMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    g_log << message;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// Despite the parameter's name, the text is matched anywhere in a line, not just at its start.
QStringList logLines(const QString &prefix)
{
    return g_log.filter(prefix);
}

} // namespace

// Runs one demo server, store and signed-in container for the whole class, while each test builds
// its own sessions on them. Settings and saved progress therefore outlive a test. init() restores
// only the server faults, the log and the auto-play setting; tests that change the preferred
// languages put them back themselves.
class TestPlayerSession : public QObject {
    Q_OBJECT

private:
    DemoServerProcess m_demo;
    QTemporaryDir m_home;
    // Declared before the container, which is built on a raw pointer to it: members are destroyed
    // in reverse order, so the container goes first.
    std::unique_ptr<StorageService> m_storage;
    std::unique_ptr<AppContainer> m_container;
    VodItem m_movie;
    VodItem m_otherMovie;
    SeriesItem m_series;
    // Filled by initTestCase() with a season of at least two episodes, which the tests that move
    // to a next episode depend on.
    Season m_season;

    // Dereferences the current source, so it may be called only once the login in initTestCase()
    // has been checked.
    const ActiveSource &source() { return *m_container->activeSource().current(); }

    // The session gets plain pointers into the container and must be gone before it. Pass true
    // where a test only reads tracks or waits for the end of a file, and false where positions
    // have to advance at playing speed.
    std::unique_ptr<PlayerSession> newSession(bool untimed)
    {
        auto session = std::make_unique<PlayerSession>();
        session->setActiveSource(&m_container->activeSource());
        session->setContinueWatching(&m_container->continueWatching());
        session->setPlayerSettings(&m_container->playerSettings());
        session->setEngineFactory(headlessEngines(untimed));
        return session;
    }

    // Builds the URL and the progress key from the same movie, so a test can alter the movie's
    // streamId and get a matching request. A start of 0 means no resume.
    PlayerRequest movieRequest(const VodItem &movie, qint64 startSeconds = 0)
    {
        PlayerRequest request;
        request.kind = ContentKind::Vod;
        request.title = movie.name;
        request.streamUrl = ContentRepository::vodStreamUrl(source(), movie);
        request.imageUrl = movie.posterUrl;
        request.progressKey = ContinueWatchingItem::movieKey(movie.streamId);
        request.containerExtension = movie.containerExtension;
        request.startPositionSeconds = startSeconds;
        return request;
    }

    // The index must lie within m_season.episodes; it is not checked here.
    PlayerRequest episodeRequest(size_t index)
    {
        const Episode &episode = m_season.episodes[index];
        PlayerRequest request;
        request.kind = ContentKind::Series;
        request.title = m_series.name;
        request.subtitle = PlayerRequest::episodeSubtitle(m_season.number, episode.episodeNum, episode.title);
        request.streamUrl = ContentRepository::seriesEpisodeUrl(source(), episode);
        // An episode without a picture of its own shows the series cover.
        request.imageUrl = episode.imageUrl ? episode.imageUrl : m_series.coverUrl;
        request.progressKey = ContinueWatchingItem::episodeKey(m_series.seriesId, episode.id);
        request.containerExtension = episode.containerExtension;
        request.series = m_series;
        request.seasonNumber = m_season.number;
        request.episodeNumber = episode.episodeNum;
        // Each call copies the season's list into a new shared one. The session needs it to find
        // the following episode.
        request.episodes = std::make_shared<const std::vector<Episode>>(m_season.episodes);
        return request;
    }

    // Sets no progress key and no start position, so a live request has nothing to save under or
    // resume from.
    PlayerRequest liveRequest(const QString &url)
    {
        PlayerRequest request;
        request.kind = ContentKind::Live;
        request.title = QStringLiteral("Channel");
        request.subtitle = PlayerRequest::liveSubtitle();
        request.streamUrl = url;
        request.containerExtension = QStringLiteral("mp4");
        return request;
    }

    // The body of a GET; empty on failure.
    static QByteArray fetch(const QString &url)
    {
        // Declared before the reply, so the reply is deleted first. The manager is its parent and
        // would otherwise delete it as well.
        QNetworkAccessManager network;
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(url))));
        // A reply arrives only while the event loop runs, which qWaitFor keeps going for up to 20
        // seconds. A time-out and a network error both end in an empty result.
        if (!QTest::qWaitFor([&reply] { return reply->isFinished(); }, 20000) || reply->error() != QNetworkReply::NoError)
            return {};
        return reply->readAll();
    }

    // The answer's body is the only sign of success, because fetch() returns empty on failure.
    // QVERIFY leaves just this helper, though the running test is then marked as failed.
    void setFaults(const QString &query)
    {
        QVERIFY(!fetch(m_demo.url() + QStringLiteral("/demo/faults?") + query).isEmpty());
    }

    // The language of the track libmpv plays of a list; empty when none is.
    static QString playingLanguage(const QList<PlayerTrack> &tracks)
    {
        // A selected track without a language tag gives the same empty string as no selected
        // track.
        for (const PlayerTrack &t : tracks) {
            if (t.selected)
                return t.language;
        }
        return {};
    }

    // Returns the first track with that language, or an empty id while none is listed. Tests also
    // poll it to learn when the tracks have arrived.
    static QString idOf(const QList<PlayerTrack> &tracks, const QString &language)
    {
        for (const PlayerTrack &t : tracks) {
            if (t.language == language)
                return t.id;
        }
        return {};
    }

    // The first language of a request's media other than English, of its audio or subtitles.
    QString otherLanguage(const PlayerRequest &request, PlayerTrack::Type type)
    {
        // Opens the media in a throwaway session, since the tracks are known only once libmpv has
        // read the file. It is destroyed on return, before the caller starts its own session.
        auto probe = newSession(true);
        probe->setRequest(request);
        probe->start();
        QString found;
        if (!QTest::qWaitFor([&] { return probe->engine()->tracks().audio.size() > 2; }, 30000))
            return found; // the caller's check says what is missing
        QTest::qWait(200); // the subtitles are listed with the rest
        for (const PlayerTrack &t : probe->engine()->tracks().of(type)) {
            // Once a language is found the first condition fails for the rest, so the earliest
            // match wins. Untagged tracks are passed over.
            if (found.isEmpty() && !t.language.isEmpty() && t.language != QLatin1String("eng"))
                found = t.language;
        }
        return found;
    }

    // The setters return an error text, so empty means stored. English audio and no subtitle
    // preference is the state the language tests leave behind.
    void resetLanguages()
    {
        QVERIFY(m_container->playerSettings().setAudioLanguage(QStringLiteral("eng")).isEmpty());
        QVERIFY(m_container->playerSettings().setSubtitleLanguage(QString()).isEmpty());
    }

    std::optional<ContinueWatchingItem> saved(const QString &key)
    {
        return m_container->continueWatching().progressFor(key);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // libmpv refuses to start unless LC_NUMERIC is "C", and on Unix the Qt application object
        // has already applied the user's locale by now. This has to come before the first engine.
        std::setlocale(LC_NUMERIC, "C");
        g_previousHandler = qInstallMessageHandler(captureMessages);
        QString error;
        QVERIFY2(m_demo.start(QStringLiteral(TELVORA_SOURCE_DIR), QStringLiteral(TELVORA_DEMO_CACHE_DIR), &error),
                 qPrintable(error));
        // The server being up is not enough: the tests stream its media, so the catalogue is used
        // only once those are ready.
        QVERIFY2(m_demo.waitForMedia(&error), qPrintable(error));
        QVERIFY(m_home.isValid());
        // Stored in a temporary directory, so the tests never touch the settings or progress of an
        // installed application.
        m_storage = std::make_unique<StorageService>(m_home.path());
        m_storage->init();
        AppContainer::Options options;
        // The process id and a random number make the keyring name differ from run to run, which
        // keeps parallel runs from sharing an entry.
        options.keyringService = QStringLiteral("TelvoraPlayerTest-%1-%2")
                                     .arg(QCoreApplication::applicationPid())
                                     .arg(QRandomGenerator::global()->generate());
        m_container = std::make_unique<AppContainer>(m_storage.get(), false, options);
        QVERIFY(awaitFinished(m_container->activeSource().loginXtream(QStringLiteral("Demo"), m_demo.password(),
                                                                       m_demo.url(), m_demo.username())));
        // A login that has finished may still have failed. A current source shows that it worked,
        // and source() relies on it from here on.
        QVERIFY2(m_container->activeSource().current(), qPrintable(m_container->activeSource().error()));

        const auto movies = outcome(m_container->contentRepository().getVodItems(source()));
        QVERIFY(movies && movies->size() >= 2);
        m_movie = (*movies)[0];
        m_otherMovie = (*movies)[1];

        const auto series = outcome(m_container->contentRepository().getSeries(source()));
        QVERIFY(series && !series->empty());
        // Looks at no more than 20 series and stops at the first season with two episodes. The
        // break below leaves only the loop over seasons; the size check in this condition then
        // ends the outer one.
        for (size_t i = 0; i < series->size() && i < 20 && m_season.episodes.size() < 2; ++i) {
            const auto details = outcome(m_container->contentRepository().getSeriesDetails(source(), (*series)[i]));
            QVERIFY(details);
            for (const Season &season : details->seasons) {
                if (season.episodes.size() >= 2) {
                    // Taken from the details, so that the series and the season come from the same
                    // answer.
                    m_series = details->series;
                    m_season = season;
                    break;
                }
            }
        }
        QVERIFY2(m_season.episodes.size() >= 2, "the demo catalogue has no season with two episodes");
    }

    void cleanupTestCase()
    {
        // The container goes before the storage it points to, and the server stops last of the
        // three. The message handler is restored at the end, so shutdown messages still pass
        // through the capture.
        m_container.reset();
        m_storage.reset();
        m_demo.stop();
        qInstallMessageHandler(g_previousHandler);
    }

    // QtTest runs this before each test function and also before each data row, so every row
    // starts with an empty log, no server faults and auto-play on.
    void init()
    {
        g_log.clear();
        setFaults(QStringLiteral("clear=1"));
        QVERIFY(m_container->playerSettings().setAutoPlayNextEpisode(true).isEmpty());
    }

    void playsFromTheStart()
    {
        auto session = newSession(false);
        session->setRequest(movieRequest(m_movie));
        session->start();
        // Checked before the event loop has run: the session must report buffering from start()
        // itself, not only after the engine's first event.
        QVERIFY(session->buffering());
        QTRY_VERIFY_WITH_TIMEOUT(session->playing() && session->position() > 0 && !session->buffering(), 30000);
        // The integer division drops fractions, so a duration of 180400000 microseconds still
        // counts as 180 seconds.
        QCOMPARE(session->duration() / kSecond, 180);
        QVERIFY(!session->hasError());
        // A start position of 0 must not enter the resume path at all, not even with a target of
        // zero.
        QVERIFY(logLines(QStringLiteral("[RESUME]")).isEmpty());
    }

    void resumesWhereLeftAndSavesOnExit()
    {
        auto session = newSession(false);
        session->setRequest(movieRequest(m_movie, 30));
        session->start();
        QList<qint64> positions;
        // Collects the reported positions to prove that nothing was played before the resume
        // point. Zeros are skipped because they say nothing about where playback began.
        connect(session->engine(), &PlayerEngine::positionChanged, this, [&positions](qint64 us) {
            if (us > 0)
                positions << us;
        });
        QSignalSpy exits(session.get(), &PlayerSession::exitRequested);

        // One second past the target of 30, so playback has to have moved on and not just landed
        // there.
        QTRY_VERIFY_WITH_TIMEOUT(session->playing() && session->position() >= 31 * kSecond, 30000);
        QVERIFY(!positions.isEmpty());
        // Allows five seconds below the target. A file that began at the start and jumped later
        // would have reported something like 500000 and fail here.
        for (qint64 us : positions)
            QVERIFY2(us >= 25 * kSecond, qPrintable(QStringLiteral("played from %1 us").arg(us)));
        QCOMPARE(logLines(QStringLiteral("[RESUME] requested target=30s")).size(), 1);
        QCOMPARE(logLines(QStringLiteral("[RESUME] duration resolved=180s target=30s player.state.position=")).size(), 1);
        // Polled, unlike the two lines before it, because this message may still be on its way
        // when the position is reached.
        QTRY_COMPARE(logLines(QStringLiteral("[RESUME] play() returned; player.state.position=")).size(), 1);

        // The progress is read right after this call without waiting, so the save has to be
        // complete when exitPlayer() returns.
        session->exitPlayer();
        QCOMPARE(exits.size(), 1);
        // Spelled out instead of taken from movieKey(), so a change of the stored key format,
        // which would orphan saved progress, fails here.
        const QString key = QStringLiteral("vod:") + m_movie.streamId;
        const auto item = saved(key);
        QVERIFY(item);
        QCOMPARE(item->key, key);
        QCOMPARE(item->kind, ContentKind::Vod);
        QCOMPARE(item->title, m_movie.name);
        QCOMPARE(item->playbackId, m_movie.streamId);
        QCOMPARE(item->durationSeconds, 180);
        // The lower bound is the position already waited for. The upper one leaves room for a slow
        // machine but still rules out the full 180 seconds.
        QVERIFY2(item->positionSeconds >= 31 && item->positionSeconds < 90, qPrintable(QString::number(item->positionSeconds)));
        // An Xtream stream URL carries the account's secrets: it is not stored.
        QCOMPARE(item->directUrl, QString());

        // Closing saves again with what the screen held, not the stopped engine's zeros.
        const qint64 atExit = item->positionSeconds;
        session.reset();
        QCOMPARE(saved(key)->positionSeconds, atExit);
        m_container->continueWatching().clearAll();
    }

    void completionSavesTheWholeDuration()
    {
        const PlayerRequest request = movieRequest(m_otherMovie);
        // An entry at 50 of 180 seconds is stored first. Without it, finding nothing after
        // completion would prove nothing.
        ContinueWatchingItem earlier;
        earlier.key = request.progressKey;
        earlier.title = request.title;
        earlier.playbackId = m_otherMovie.streamId;
        earlier.positionSeconds = 50;
        earlier.durationSeconds = 180;
        earlier.updatedAt = QDateTime::currentDateTime();
        m_container->continueWatching().saveProgress(earlier);
        QVERIFY(saved(request.progressKey));

        // Untimed, so the end of the film comes within the 60 second limit instead of after its
        // full running time.
        auto session = newSession(true);
        session->setRequest(request);
        session->start();
        QTRY_VERIFY_WITH_TIMEOUT(session->engine()->completed(), 60000);
        // 100 %: the entry is gone from the store and from the list.
        QVERIFY(!saved(request.progressKey));
        // The list is checked besides the lookup by key, since the screens could otherwise still
        // show a finished film.
        for (const auto &item : m_container->continueWatching().value())
            QVERIFY(item.key != request.progressKey);
        QVERIFY(!session->playing());
        QVERIFY(!session->hasError());
    }

    // The preferred languages choose the tracks a stream opens with, in whichever form the file
    // tags them ("deu" preferred as "de", say).
    void preferredLanguagesPickTheTracks()
    {
        // A movie whose file has subtitles in a second language (the demo's files vary).
        PlayerRequest request;
        QString otherSubtitle;
        const auto movies = outcome(m_container->contentRepository().getVodItems(source()));
        QVERIFY(movies);
        // Tries up to 12 movies. The loop ends right after a match, so request still describes the
        // movie whose subtitles were found.
        for (size_t i = 0; i < movies->size() && i < 12 && otherSubtitle.isEmpty(); ++i) {
            request = movieRequest((*movies)[i]);
            otherSubtitle = otherLanguage(request, PlayerTrack::Type::Subtitle);
        }
        QVERIFY2(!otherSubtitle.isEmpty(), "a demo movie with subtitles in two languages");
        const QString other = otherLanguage(request, PlayerTrack::Type::Audio);
        QVERIFY2(!other.isEmpty(), "the demo movie has a second audio language");
        auto &settings = m_container->playerSettings();
        // Stored as two letters where there are two; the file says three.
        QVERIFY(settings.setAudioLanguage(LanguageCodes::mpvList(other).section(QLatin1Char(','), 0, 0)).isEmpty());
        // Stored just as the file tags it, while the audio preference above went through the code
        // conversion. Both forms have to select the right track.
        QVERIFY(settings.setSubtitleLanguage(otherSubtitle).isEmpty());

        auto session = newSession(true);
        session->setRequest(request);
        session->start();
        QTRY_COMPARE_WITH_TIMEOUT(playingLanguage(session->engine()->tracks().audio), other, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(playingLanguage(session->engine()->tracks().subtitle), otherSubtitle, 10000);
        // The track selector still overrides them for this stream.
        const QString english = idOf(session->engine()->tracks().audio, QStringLiteral("eng"));
        // Choosing a track by hand must win over the stored preference, which still names the
        // other language.
        session->selectTrack(QStringLiteral("audio"), english);
        QTRY_COMPARE_WITH_TIMEOUT(playingLanguage(session->engine()->tracks().audio), QStringLiteral("eng"), 10000);
        session.reset();

        // Without them libmpv keeps its own choice: the file's first (English) tracks.
        resetLanguages();
        auto plain = newSession(true);
        plain->setRequest(request);
        plain->start();
        QTRY_COMPARE_WITH_TIMEOUT(playingLanguage(plain->engine()->tracks().audio), QStringLiteral("eng"), 30000);
        // Only the second language is ruled out: no subtitles and English ones are both acceptable
        // as libmpv's own choice.
        QVERIFY(playingLanguage(plain->engine()->tracks().subtitle) != otherSubtitle);
    }

    // The tracks chosen during an episode carry to the next one, ahead of the preferred language.
    void aSeriesChosenTracksCarryToTheNextEpisode()
    {
        // Taken from the next episode, so the preference set below names a track that exists
        // there. English audio in that episode can then come only from the carried choice.
        const QString nextOther = otherLanguage(episodeRequest(1), PlayerTrack::Type::Audio);
        QVERIFY2(!nextOther.isEmpty(), "the next episode has a second audio language");
        auto &settings = m_container->playerSettings();
        QVERIFY(settings.setAudioLanguage(nextOther).isEmpty());
        // With auto-play off, only the explicit playNextEpisode() below can change the episode.
        QVERIFY(settings.setAutoPlayNextEpisode(false).isEmpty());

        auto session = newSession(false);
        session->setRequest(episodeRequest(0));
        session->start();
        // Track ids are known only once the file is open, so the selection has to wait until the
        // English subtitles are listed.
        QTRY_VERIFY_WITH_TIMEOUT(!idOf(session->engine()->tracks().subtitle, QStringLiteral("eng")).isEmpty(), 30000);
        // English audio, and the subtitles (which the files flag to show) off.
        session->selectTrack(QStringLiteral("audio"), idOf(session->engine()->tracks().audio, QStringLiteral("eng")));
        // The id "no" turns the track type off. The check after it sees this as an empty language,
        // because no subtitle is selected any more.
        session->selectTrack(QStringLiteral("subtitle"), QStringLiteral("no"));
        QTRY_COMPARE_WITH_TIMEOUT(playingLanguage(session->engine()->tracks().subtitle), QString(), 10000);

        session->playNextEpisode();
        // The request changes at once, before the new file has opened. The tracks need the polling
        // that follows.
        QCOMPARE(session->request().episodeNumber, std::optional<qint64>(m_season.episodes[1].episodeNum));
        QTRY_VERIFY_WITH_TIMEOUT(session->engine()->tracks().audio.size() > 2
                                     && playingLanguage(session->engine()->tracks().audio) == QLatin1String("eng"),
                                 30000);
        // Given time to show them, the subtitles stay off.
        QTRY_VERIFY_WITH_TIMEOUT(session->position() > 1 * kSecond, 30000);
        QCOMPARE(playingLanguage(session->engine()->tracks().subtitle), QString());
        QCOMPARE(playingLanguage(session->engine()->tracks().audio), QStringLiteral("eng"));
        session.reset();

        // The choice is stored per profile and series and outlives the session, which is already
        // destroyed. The lookup with an altered series id shows that it does not leak to others.
        const auto remembered = settings.seriesTracks(source().profile.id, m_series.seriesId);
        QVERIFY(remembered && remembered->audio && remembered->subtitle);
        // Switching subtitles off is remembered as a choice of its own, distinct from having
        // chosen nothing.
        QVERIFY(remembered->subtitle->off);
        QCOMPARE(remembered->audio->language, QStringLiteral("eng"));
        QVERIFY(!settings.seriesTracks(source().profile.id, m_series.seriesId + QStringLiteral("-other")));
        resetLanguages();
        m_container->continueWatching().clearAll();
    }

    // goesOn is the expected outcome: the player moves on only if the setting is on and another
    // episode follows.
    void nextEpisodeBySetting_data()
    {
        QTest::addColumn<bool>("autoNext");
        QTest::addColumn<bool>("fromLast");
        QTest::addColumn<bool>("goesOn");
        QTest::newRow("setting on") << true << false << true;
        QTest::newRow("setting off") << false << false << false;
        QTest::newRow("last episode") << true << true << false;
    }
    void nextEpisodeBySetting()
    {
        QFETCH(bool, autoNext);
        QFETCH(bool, fromLast);
        QFETCH(bool, goesOn);

        auto session = newSession(true);
        // Starting at the last episode shows that auto-play stops at the end of the season instead
        // of wrapping round.
        const size_t first = fromLast ? m_season.episodes.size() - 1 : 0;
        const PlayerRequest request = episodeRequest(first);
        session->setRequest(request);
        session->start();
        // Read when the episode ends, not at start-up.
        QVERIFY(m_container->playerSettings().setAutoPlayNextEpisode(autoNext).isEmpty());

        // The minimum keeps the index valid in the "last episode" row: with two episodes, first is
        // 1 and min(2, 1) picks 1 again. That row never uses the value.
        const Episode &next = m_season.episodes[std::min(first + 1, m_season.episodes.size() - 1)];
        if (goesOn) {
            const QString nextKey = ContinueWatchingItem::episodeKey(m_series.seriesId, next.id);
            // The progress key differs for each episode, so its change marks the moment the
            // session moved on.
            QTRY_COMPARE_WITH_TIMEOUT(session->request().progressKey, nextKey, 60000);
            QCOMPARE(session->subtitle(),
                     QStringLiteral("S%1 \u00B7 E%2 \u2014 %3").arg(m_season.number).arg(next.episodeNum).arg(next.title));
            QCOMPARE(session->request().startPositionSeconds, 0);
            QCOMPARE(session->request().streamUrl, ContentRepository::seriesEpisodeUrl(source(), next));
            QCOMPARE(session->request().episodeNumber, std::optional<qint64>(next.episodeNum));
            // The next one really plays.
            QTRY_VERIFY_WITH_TIMEOUT(session->duration() > 0 && session->position() > 0, 30000);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(session->engine()->completed(), 60000);
            // Gives a wrong late switch half a second to show itself before the request is checked
            // for being unchanged.
            QTest::qWait(500);
            QCOMPARE(session->request().progressKey, request.progressKey);
            QVERIFY(session->engine()->completed());
            QVERIFY(!session->playing());
        }
        QVERIFY(!session->hasError());
        m_container->continueWatching().clearAll();
    }

    void errorsShowLibmpvsTextMasked_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("404") << "404";
        QTest::newRow("connection refused") << "refused";
        QTest::newRow("not media") << "garbage";
        QTest::newRow("live stream that drops") << "drop";
        QTest::newRow("live HLS whose playlist stops") << "drop-hls";
    }
    void errorsShowLibmpvsTextMasked()
    {
        QFETCH(QString, kind);

        LocalHttpServer garbage;
        QVERIFY(garbage.listen());
        // 256 KiB of random bytes, served below as an MPEG transport stream: the download succeeds
        // and only the content is unusable.
        QByteArray noise(256 * 1024, '\0');
        for (auto &byte : noise)
            byte = char(QRandomGenerator::global()->bounded(256));
        garbage.route("/noise.ts", LocalHttpServer::Response::withBody(noise, "video/mp2t"));

        PlayerRequest request;
        if (kind == QLatin1String("404")) {
            // Copies the movie and changes only the id, so the URL is built the usual way and the
            // server itself answers that it does not exist.
            VodItem missing = m_movie;
            missing.streamId = QStringLiteral("987654321");
            request = movieRequest(missing);
        } else if (kind == QLatin1String("refused")) {
            // A loopback port on which normally nothing listens, so the connection is refused
            // without depending on an outside network.
            request = liveRequest(QStringLiteral("http://127.0.0.1:1/live/none.ts"));
        } else if (kind == QLatin1String("garbage")) {
            request = liveRequest(garbage.baseUrl() + QStringLiteral("/noise.ts"));
        } else {
            // Both drop rows use this fault. It has to be set before the session opens the stream.
            setFaults(QStringLiteral("set=drop-stream=200000"));
            const auto channels = outcome(m_container->contentRepository().getLiveChannels(source()));
            QVERIFY(channels && !channels->empty());
            request = liveRequest(ContentRepository::liveStreamUrl(source(), channels->front()));
            if (kind == QLatin1String("drop-hls")) {
                // The playlist stands still without an end: libmpv waits for data for ever.
                request.streamUrl.replace(QRegularExpression(QStringLiteral("\\.ts$")), QStringLiteral(".m3u8"));
                // The replacement does nothing if the URL does not end in .ts, in which case this
                // row would silently repeat the plain drop.
                QVERIFY(request.streamUrl.endsWith(QLatin1String(".m3u8")));
            }
        }

        auto session = newSession(false);
        session->setRequest(request);
        session->start();
        // Within the network time-out, never a spinner for ever.
        QTRY_VERIFY_WITH_TIMEOUT(session->hasError(), 40000);
        // Lifted as soon as the error shows, for both drop rows. The error then has to persist
        // although the server works again.
        if (kind.startsWith(QLatin1String("drop")))
            setFaults(QStringLiteral("clear=1"));
        const QString shown = session->errorMessage();
        QVERIFY(!shown.trimmed().isEmpty());
        // Only a stall may end in the time-out text; every other failure is libmpv's own.
        if (kind != QLatin1String("drop-hls"))
            QVERIFY2(shown != PlayerSession::timeoutText(), qPrintable(shown));
        // Xtream stream URLs contain the user name and password, and libmpv's messages can quote
        // the URL, so neither may reach the screen.
        QVERIFY2(!shown.contains(m_demo.password()) && !shown.contains(m_demo.username()), qPrintable(shown));
        // The raw line in the log is required only if a specific text was shown. The generic text
        // may appear without one.
        const QStringList errors = logLines(QStringLiteral("[PLAYER_ERROR] raw=\""));
        if (shown != PlayerSession::genericErrorText())
            QVERIFY(!errors.isEmpty());
        // Searches for the password between slashes, the form it has inside a stream URL, in every
        // player line logged during this row.
        for (const QString &line : logLines(QStringLiteral("[PLAYER_")))
            QVERIFY2(!line.contains(QLatin1Char('/') + m_demo.password() + QLatin1Char('/')), qPrintable(line));
        // The error stays until Back or Retry.
        QTest::qWait(300);
        QVERIFY(session->hasError());
    }

    void aLiveStreamThatStallsEndsInTheTimeOut()
    {
        // One real segment of a channel in a live playlist that never advances and never ends:
        // libmpv plays it, then waits for data without any error of its own.
        const auto channels = outcome(m_container->contentRepository().getLiveChannels(source()));
        QVERIFY(channels && !channels->empty());
        QString channelUrl = ContentRepository::liveStreamUrl(source(), channels->front());
        channelUrl.replace(QRegularExpression(QStringLiteral("\\.ts$")), QStringLiteral(".m3u8"));
        const QByteArray channelPlaylist = fetch(channelUrl);
        QString segmentName;
        // In an HLS playlist, lines starting with # are tags or comments, so the first other line
        // that is not blank names the first entry.
        for (const QByteArray &line : channelPlaylist.split('\n')) {
            if (!line.trimmed().isEmpty() && !line.startsWith('#')) {
                segmentName = QString::fromUtf8(line.trimmed());
                break;
            }
        }
        QVERIFY2(!segmentName.isEmpty(), channelPlaylist.constData());
        // The entry may be relative, so it is resolved against the playlist's own URL.
        const QByteArray segment = fetch(QUrl(channelUrl).resolved(QUrl(segmentName)).toString());
        // Guards against a failed download or a short error page being replayed below as if it
        // were video.
        QVERIFY(segment.size() > 10000);

        LocalHttpServer hls;
        QVERIFY(hls.listen());
        // Without an end tag, a player takes this as a live playlist and keeps reloading it. It
        // always gets the same two-second segment under sequence number 0, so new data never
        // comes.
        hls.route("/live.m3u8", LocalHttpServer::Response::withBody("#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n"
                                                                    "#EXT-X-MEDIA-SEQUENCE:0\n#EXTINF:2.0,\nseg0.ts\n",
                                                                    "application/vnd.apple.mpegurl"));
        hls.route("/seg0.ts", LocalHttpServer::Response::withBody(segment, "video/mp2t"));

        auto session = newSession(false);
        PlayerSession::Timings timings;
        // Shortens the stall limit to three seconds to keep the test brief. The timings are set
        // before start() so that they apply to this open.
        timings.stallLimitMs = 3000;
        session->setTimings(timings);
        session->setRequest(liveRequest(hls.baseUrl() + QStringLiteral("/live.m3u8")));
        bool played = false;
        session->start();
        connect(session->engine(), &PlayerEngine::positionChanged, this, [&played](qint64 us) { played |= us > 0; });
        QTRY_VERIFY_WITH_TIMEOUT(session->hasError(), 30000);
        // Separates a stall from a failed open: a stream that never started could end in the same
        // text.
        QVERIFY2(played, "the error came before the stream played");
        QCOMPARE(session->errorMessage(), PlayerSession::timeoutText());
    }

    void aSupersededOpenTakesNoFurtherStep()
    {
        // The first stream never answers: its open waits out its deadline unless superseded.
        LocalHttpServer silent;
        QVERIFY(silent.listen());
        silent.route("/movie/1.mkv", LocalHttpServer::Response::neverAnswer());
        // The start at 60 seconds gives the first open a pending resume, so there is something
        // that could wrongly reach the second film.
        PlayerRequest stuck = movieRequest(m_movie, 60);
        stuck.streamUrl = silent.baseUrl() + QStringLiteral("/movie/1.mkv");

        auto session = newSession(false);
        PlayerSession::Timings timings;
        // Long enough to switch films while the first open is still waiting, short enough for the
        // test to outlast it.
        timings.openDeadlineMs = 8000;
        session->setTimings(timings);
        session->setRequest(stuck);
        session->start();
        // A connection at the server proves the first open is really under way before it is
        // replaced.
        QTRY_VERIFY_WITH_TIMEOUT(silent.connectionCount() > 0, 20000);
        QElapsedTimer sinceFirstOpen;
        sinceFirstOpen.start();
        QCOMPARE(logLines(QStringLiteral("[RESUME] requested target=60s")).size(), 1);
        // A quick zap while the resume is still waiting.
        session->playRequest(movieRequest(m_otherMovie));

        QTRY_VERIFY_WITH_TIMEOUT(session->playing() && session->position() > 0 && session->duration() > 0, 30000);
        // Past the first open's deadline: its time-out, wait and unpausing never come.
        QTest::qWait(int(std::max<qint64>(0, timings.openDeadlineMs + 1000 - sinceFirstOpen.elapsed())));
        QVERIFY2(!session->hasError(), qPrintable(session->errorMessage()));
        // The first resume logged its request but must never get to its later steps, even though
        // the second film does have a duration.
        QVERIFY(logLines(QStringLiteral("[RESUME] duration resolved")).isEmpty());
        QVERIFY(logLines(QStringLiteral("[RESUME] play() returned")).isEmpty());
        QVERIFY(!session->resumeTarget());
        // Applying the old target to the new film would put it at 60 seconds or later, whereas
        // normal playback is still well below 30.
        QVERIFY2(session->position() < 30 * kSecond, qPrintable(QString::number(session->position())));
        QCOMPARE(session->title(), m_otherMovie.name);
    }

    void aFailedOpenRetriedAtOnceLeavesNoError()
    {
        auto session = newSession(false);
        VodItem missing = m_movie;
        missing.streamId = QStringLiteral("987654321");
        session->setRequest(movieRequest(missing));
        session->start();
        QTRY_VERIFY_WITH_TIMEOUT(session->hasError(), 30000);
        session->playRequest(movieRequest(m_movie));
        // The old error must vanish within playRequest() itself. The check at the end then catches
        // a late report from the failed open landing on the new one.
        QVERIFY(!session->hasError());
        QTRY_VERIFY_WITH_TIMEOUT(session->playing() && session->position() > 0, 30000);
        QVERIFY(!session->hasError());
    }

    void closeWhileOpening()
    {
        LocalHttpServer silent;
        QVERIFY(silent.listen());
        silent.route("/live/1.ts", LocalHttpServer::Response::neverAnswer());

        auto session = newSession(false);
        session->setRequest(liveRequest(silent.baseUrl() + QStringLiteral("/live/1.ts")));
        session->start();
        QTRY_VERIFY_WITH_TIMEOUT(silent.connectionCount() > 0, 20000);
        // A QPointer turns null when its object is deleted, so it can be asked about the engine
        // after the session is gone.
        QPointer<PlayerEngine> engine = session->engine();

        // Both spies are created right before close(), so the buffering change from start() is not
        // counted.
        QSignalSpy errors(session.get(), &PlayerSession::errorMessageChanged);
        QSignalSpy buffering(session.get(), &PlayerSession::bufferingChanged);
        session->close();
        QVERIFY(session->isClosed());
        // Nothing late reaches the closed screen.
        QTest::qWait(1500);
        QCOMPARE(errors.size(), 0);
        QCOMPARE(buffering.size(), 0);
        session.reset();
        // The engine must be gone as soon as the session is destroyed, without another turn of the
        // event loop.
        QVERIFY(!engine);
    }
};

QTEST_MAIN(TestPlayerSession)
#include "tst_player_session.moc"
