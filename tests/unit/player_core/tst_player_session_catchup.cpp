// The player session's catch-up mode with the real libmpv engine (no picture): an Xtream panel
// of the test's own answers every archive address by sending the player to a demo movie (or
// refusing it), so the test sees which moment each open asks for.
#include "HeadlessEngines.h"
#include "app/AppContainer.h"
#include "data/services/CatchupAddress.h"
#include "data/services/StorageService.h"
#include "features/player/PlayerSession.h"
#include "state/local/ActiveSourceNotifier.h"
#include "state/local/ContinueWatchingNotifier.h"
#include "state/local/PlayerSettingsNotifier.h"
#include "state/player/CatchupRequest.h"
#include "support/DemoServerProcess.h"
#include "support/LocalHttpServer.h"
#include "support/TestFutures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <clocale>
#include <memory>

namespace {

constexpr qint64 kSecond = 1000000;
// 1 July 2026, 20:00 UTC (21:00 in London, the panel's zone).
constexpr qint64 kNow = 1782936000;
constexpr qint64 kMinute = 60;
constexpr qint64 kHour = 3600;

using Response = LocalHttpServer::Response;

} // namespace

class TestPlayerSessionCatchup : public QObject {
    Q_OBJECT

private:
    DemoServerProcess m_demo;
    LocalHttpServer m_panel;
    QString m_movieUrl;
    // What the panel does with each archive form: "play" or "refuse".
    QString m_pathForm = QStringLiteral("play");
    QString m_queryForm = QStringLiteral("play");
    QTemporaryDir m_home;
    std::unique_ptr<StorageService> m_storage;
    std::unique_ptr<AppContainer> m_container;
    LiveChannel m_channel;
    PlayerRequest::Channels m_channels;

    const ActiveSource &source() { return *m_container->activeSource().current(); }

    static QByteArray fetch(const QString &url)
    {
        QNetworkAccessManager network;
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(url))));
        if (!QTest::qWaitFor([&reply] { return reply->isFinished(); }, 20000) || reply->error() != QNetworkReply::NoError)
            return {};
        return reply->readAll();
    }

    Response panel(const LocalHttpServer::Request &request)
    {
        const QByteArray path = request.path();
        if (path == "/player_api.php") {
            if (request.query().contains("action="))
                return Response::json("[]");
            return Response::json(R"({"user_info":{"auth":1,"status":"Active"},"server_info":{"timezone":"Europe/London"}})");
        }
        const auto answer = [this](const QString &form) {
            return form == QLatin1String("play") ? Response::redirect(m_movieUrl.toUtf8())
                                                 : Response::withBody("<html>No such programme</html>", "text/html", 404);
        };
        if (path.startsWith("/timeshift/"))
            return answer(m_pathForm);
        if (path == "/streaming/timeshift.php")
            return answer(m_queryForm);
        if (path.startsWith("/live/"))
            return Response::redirect(m_movieUrl.toUtf8());
        return Response::withStatus(404);
    }

    // The archive requests the panel has had, as "path" or "query" with the moment asked for.
    QStringList archiveRequests() const
    {
        QStringList seen;
        for (const LocalHttpServer::Request &r : m_panel.requests()) {
            const QString target = QString::fromUtf8(QByteArray::fromPercentEncoding(r.target));
            if (r.path().startsWith("/timeshift/"))
                seen << QStringLiteral("path ") + target.section(QLatin1Char('/'), 4, 5);
            else if (r.path() == "/streaming/timeshift.php")
                seen << QStringLiteral("query ") + target.section(QLatin1String("start="), 1).section(QLatin1Char('&'), 0, 0);
            else if (r.path().startsWith("/live/"))
                seen << QStringLiteral("live");
        }
        return seen;
    }

    std::unique_ptr<PlayerSession> newSession(bool untimed = false)
    {
        auto session = std::make_unique<PlayerSession>();
        session->setActiveSource(&m_container->activeSource());
        session->setContinueWatching(&m_container->continueWatching());
        session->setPlayerSettings(&m_container->playerSettings());
        session->setWallClock([] { return kNow; });
        session->setEngineFactory(headlessEngines(untimed));
        return session;
    }

    PlayerRequest programme(qint64 start, qint64 end, const QString &title = QStringLiteral("Evening News"))
    {
        const std::optional<PlayerRequest> request = catchupRequest(source(), m_channel, m_channels, start, end, title, kNow);
        if (!request)
            qFatal("the test's programme is not playable");
        return *request;
    }

    static bool playingPast(PlayerSession &session, qint64 programmeSeconds)
    {
        return session.playing() && !session.buffering() && session.position() > programmeSeconds * kSecond;
    }

private Q_SLOTS:
    void initTestCase()
    {
        std::setlocale(LC_NUMERIC, "C");
        QString error;
        QVERIFY2(m_demo.start(QStringLiteral(TELVORA_SOURCE_DIR), QStringLiteral(TELVORA_DEMO_CACHE_DIR), &error),
                 qPrintable(error));
        QVERIFY2(m_demo.waitForMedia(&error), qPrintable(error));
        const QByteArray movies = fetch(m_demo.url() + QStringLiteral("/player_api.php?username=") + m_demo.username() +
                                        QStringLiteral("&password=") + m_demo.password() +
                                        QStringLiteral("&action=get_vod_streams"));
        const QJsonObject movie = QJsonDocument::fromJson(movies).array().at(0).toObject();
        QVERIFY2(!movie.isEmpty(), movies.constData());
        m_movieUrl = m_demo.url() + QStringLiteral("/movie/") + m_demo.username() + QLatin1Char('/') + m_demo.password() +
                     QLatin1Char('/') + movie.value(QStringLiteral("stream_id")).toVariant().toString() +
                     QLatin1Char('.') + movie.value(QStringLiteral("container_extension")).toString();

        QVERIFY(m_panel.listen());
        m_panel.setFallback([this](const LocalHttpServer::Request &r) { return panel(r); });

        QVERIFY(m_home.isValid());
        m_storage = std::make_unique<StorageService>(m_home.path());
        m_storage->init();
        AppContainer::Options options;
        options.keyringService = QStringLiteral("TelvoraCatchupTest-%1-%2")
                                     .arg(QCoreApplication::applicationPid())
                                     .arg(QRandomGenerator::global()->generate());
        m_container = std::make_unique<AppContainer>(m_storage.get(), false, options);
        QVERIFY(awaitFinished(m_container->activeSource().loginXtream(QStringLiteral("Panel"), QStringLiteral("pw"),
                                                                       m_panel.baseUrl(), QStringLiteral("user"))));
        QVERIFY2(m_container->activeSource().current(), qPrintable(m_container->activeSource().error()));
        QCOMPARE(source().profile.panelTimeZone, std::optional<QString>(QStringLiteral("Europe/London")));

        m_channel.streamId = QStringLiteral("42");
        m_channel.name = QStringLiteral("News One");
        m_channel.categoryId = QStringLiteral("1");
        m_channel.archive.mode = CatchupMode::Xtream;
        m_channel.archive.days = 3;
        LiveChannel other = m_channel;
        other.streamId = QStringLiteral("43");
        other.name = QStringLiteral("Sport One");
        m_channels = std::make_shared<const std::vector<LiveChannel>>(std::vector<LiveChannel>{m_channel, other});
    }

    void cleanupTestCase()
    {
        m_container.reset();
        m_storage.reset();
        m_demo.stop();
    }

    void init()
    {
        m_pathForm = QStringLiteral("play");
        m_queryForm = QStringLiteral("play");
        m_container->playerSettings().setArchiveQueryForm(source().profile.id, false);
    }

    void seekingReopensTheArchiveAtTheNewTime()
    {
        const qint64 start = kNow - 2 * kHour; // 18:00 UTC, 19:00 in London
        const int before = int(archiveRequests().size());
        auto session = newSession();
        session->setRequest(programme(start, start + 30 * kMinute));
        session->start();
        QTRY_VERIFY_WITH_TIMEOUT(playingPast(*session, 0), 30000);
        QVERIFY(session->isCatchup());
        QVERIFY(!session->isLive());
        // The seek bar spans the programme, whatever the archive stream's own length.
        QCOMPARE(session->duration(), 30 * kMinute * kSecond);
        QVERIFY(session->position() < 60 * kSecond);

        session->seek(10 * kMinute * kSecond);
        QTRY_VERIFY_WITH_TIMEOUT(playingPast(*session, 10 * kMinute), 30000);
        QCOMPARE(session->request().catchup->offsetSeconds, 10 * kMinute);
        QVERIFY(session->position() < 11 * kMinute * kSecond);

        // Skipping back 30 s lands on the whole minute before: 19:09 in London.
        session->seekBy(-30);
        QTRY_VERIFY_WITH_TIMEOUT(session->request().catchup->offsetSeconds == 9 * kMinute
                                     && playingPast(*session, 9 * kMinute), 30000);
        QVERIFY(!session->hasError());
        QTRY_COMPARE_WITH_TIMEOUT(
            archiveRequests().mid(before),
            (QStringList{"path 30/2026-07-01:19-00", "path 20/2026-07-01:19-10", "path 21/2026-07-01:19-09"}), 10000);
        // A position past the programme's end opens its last moment, never beyond.
        session->seek(2 * kHour * kSecond);
        QTRY_COMPARE_WITH_TIMEOUT(session->request().catchup->offsetSeconds, 29 * kMinute, 30000);
    }

    void skipsInARowOpenTheArchiveOnce()
    {
        const qint64 start = kNow - 2 * kHour;
        auto session = newSession();
        session->setRequest(programme(start, start + 30 * kMinute));
        session->start();
        QTRY_VERIFY_WITH_TIMEOUT(playingPast(*session, 0), 30000);
        const int before = int(archiveRequests().size());
        // Six presses of "forward 10 s": one open, a minute in (19:01 in London).
        for (int i = 0; i < 6; ++i)
            session->seekBy(10);
        QCOMPARE(session->position(), 60 * kSecond);
        QTRY_VERIFY_WITH_TIMEOUT(playingPast(*session, 60), 30000);
        QCOMPARE(session->request().catchup->offsetSeconds, kMinute);
        QTRY_COMPARE_WITH_TIMEOUT(archiveRequests().mid(before), (QStringList{"path 29/2026-07-01:19-01"}), 10000);
        QTest::qWait(500);
        QCOMPARE(archiveRequests().mid(before), (QStringList{"path 29/2026-07-01:19-01"}));
    }

    void liveAndTheKeyLReturnToTheChannel_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("Live") << false;
        QTest::newRow("L") << true;
    }
    void liveAndTheKeyLReturnToTheChannel()
    {
        QFETCH(bool, byKey);
        auto session = newSession();
        session->setRequest(programme(kNow - 2 * kHour, kNow - kHour));
        session->start();
        QTRY_VERIFY_WITH_TIMEOUT(playingPast(*session, 0), 30000);
        if (byKey) {
            QCOMPARE(session->handleKey(Qt::Key_L, false), int(PlayerSession::KeyReturnToLive));
            session->returnToLive(); // the screen's part, after it has moved focus
        } else {
            session->returnToLive();
        }
        QVERIFY(session->isLive());
        QVERIFY(!session->isCatchup());
        QCOMPARE(session->request().streamUrl, liveRequestOf(source(), programme(kNow - 2 * kHour, kNow - kHour)).streamUrl);
        QVERIFY(session->request().streamUrl.contains(QLatin1String("/live/user/pw/42.")));
        QCOMPARE(session->request().channels.get(), m_channels.get());
        // Live, L is nobody's key.
        QCOMPARE(session->handleKey(Qt::Key_L, false), int(PlayerSession::KeyNotHandled));
    }

    void upAndDownLeaveCatchupForTheLiveNeighbour()
    {
        auto session = newSession();
        session->setRequest(programme(kNow - 2 * kHour, kNow - kHour));
        session->start();
        // Left is the seek bar's and the skip buttons', not the switcher's.
        QCOMPARE(session->handleKey(Qt::Key_Left, false), int(PlayerSession::KeyNotHandled));
        QVERIFY(!session->switcherOpen());
        session->setControlsVisible(false);
        QCOMPARE(session->handleKey(Qt::Key_Down, false), int(PlayerSession::KeyNextChannel));
        QVERIFY(session->isLive());
        QCOMPARE(session->currentChannelId(), QStringLiteral("43"));
        // Live again, Left opens the switcher as before.
        QCOMPARE(session->handleKey(Qt::Key_Left, false), int(PlayerSession::KeyOpenSwitcher));
    }

    void theNextProgrammePlaysUntilNowThenLive()
    {
        // Two one-minute programmes that have ended, then the one on air.
        const qint64 first = kNow - 2 * kHour;
        const std::vector<GuideProgramme> guide{
            {first, first + kMinute, QStringLiteral("Headlines"), QString()},
            {first + kMinute, first + 2 * kMinute, QStringLiteral("Weather"), QString()},
            {kNow - 10 * kMinute, kNow + 20 * kMinute, QStringLiteral("Tonight"), QString()},
        };
        const int before = int(archiveRequests().size());
        auto session = newSession(true);
        session->setProgrammeLookup([guide](const QString &streamId, qint64 start) -> std::optional<GuideProgramme> {
            if (streamId != QLatin1String("42"))
                return std::nullopt;
            for (const GuideProgramme &p : guide) {
                if (p.startUtc > start)
                    return p;
            }
            return std::nullopt;
        });
        QStringList titles;
        connect(session.get(), &PlayerSession::requestChanged, this, [&] {
            titles << (session->isCatchup() ? session->catchupTitle() : QStringLiteral("live"));
        });
        session->setRequest(programme(first, first + kMinute, QStringLiteral("Headlines")));
        session->start();
        QTRY_VERIFY_WITH_TIMEOUT(session->isLive(), 60000);
        QCOMPARE(titles, (QStringList{"News One \u2014 Headlines (catch-up)", "News One \u2014 Weather (catch-up)", "live"}));
        QTRY_COMPARE_WITH_TIMEOUT(archiveRequests().mid(before),
                                  (QStringList{"path 1/2026-07-01:19-00", "path 1/2026-07-01:19-01", "live"}), 10000);
    }

    void theOtherFormIsTriedOnceAndRemembered()
    {
        m_pathForm = QStringLiteral("refuse");
        const QString account = source().profile.id;
        const int before = int(archiveRequests().size());
        auto session = newSession();
        session->setRequest(programme(kNow - 2 * kHour, kNow - kHour));
        session->start();
        QTRY_VERIFY_WITH_TIMEOUT(playingPast(*session, 0), 30000);
        QVERIFY2(!session->hasError(), qPrintable(session->errorMessage()));
        QVERIFY(session->request().catchup->queryForm);
        QCOMPARE(archiveRequests().mid(before), (QStringList{"path 60/2026-07-01:19-00", "query 2026-07-01:19-00"}));
        QVERIFY(m_container->playerSettings().archiveQueryForm(account));
        // Kept in the store: the next start reads it.
        QVERIFY(PlayerSettingsNotifier(*m_storage).archiveQueryForm(account));
        session.reset();

        // Later requests go to the form that works first, seeks too.
        const int later = int(archiveRequests().size());
        auto next = newSession();
        next->setRequest(programme(kNow - 3 * kHour, kNow - 2 * kHour));
        next->start();
        QTRY_VERIFY_WITH_TIMEOUT(playingPast(*next, 0), 30000);
        next->seek(5 * kMinute * kSecond);
        QTRY_VERIFY_WITH_TIMEOUT(playingPast(*next, 5 * kMinute), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(archiveRequests().mid(later),
                                  (QStringList{"query 2026-07-01:18-00", "query 2026-07-01:18-05"}), 10000);
    }

    void aRefusedArchiveSaysSo_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("xtream, both forms refused") << "xtream";
        QTest::newRow("playlist archive refused") << "playlist";
    }
    void aRefusedArchiveSaysSo()
    {
        QFETCH(QString, kind);
        m_pathForm = QStringLiteral("refuse");
        m_queryForm = QStringLiteral("refuse");
        const int before = int(archiveRequests().size());
        PlayerRequest request = programme(kNow - 2 * kHour, kNow - kHour);
        if (kind == QLatin1String("playlist")) {
            LiveChannel listed = m_channel;
            listed.directUrl = m_panel.baseUrl() + QStringLiteral("/hls/42/index.m3u8");
            listed.archive.mode = CatchupMode::Flussonic;
            ActiveSource playlist;
            playlist.profile.id = QStringLiteral("list");
            playlist.profile.sourceTypeIndex = int(ProfileSourceType::M3u);
            request = *catchupRequest(playlist, listed, m_channels, kNow - 2 * kHour, kNow - kHour,
                                      QStringLiteral("Evening News"), kNow);
            QVERIFY(request.streamUrl.contains(QLatin1String("/hls/42/archive-")));
        }
        auto session = newSession();
        session->setRequest(request);
        session->start();
        QTRY_VERIFY_WITH_TIMEOUT(session->hasError(), 40000);
        QCOMPARE(session->errorMessage(), PlayerSession::refusedArchiveText());
        // Each form once, and no more after the error.
        const QStringList expected = kind == QLatin1String("xtream")
                                         ? QStringList{"path 60/2026-07-01:19-00", "query 2026-07-01:19-00"}
                                         : QStringList{};
        QCOMPARE(archiveRequests().mid(before), expected);
        QTest::qWait(500);
        QCOMPARE(archiveRequests().mid(before), expected);
        QCOMPARE(session->errorMessage(), PlayerSession::refusedArchiveText());
        QVERIFY(!m_container->playerSettings().archiveQueryForm(source().profile.id));
    }

    void aPanelThatDoesNotAnswerKeepsTheUsualText()
    {
        PlayerRequest request = programme(kNow - 2 * kHour, kNow - kHour);
        request.streamUrl = QStringLiteral("http://127.0.0.1:1/timeshift/user/pw/60/2026-07-01:19-00/42.ts");
        request.catchup->alternateUrl.reset();
        auto session = newSession();
        session->setRequest(request);
        session->start();
        QTRY_VERIFY_WITH_TIMEOUT(session->hasError(), 40000);
        QVERIFY2(session->errorMessage() != PlayerSession::refusedArchiveText(), qPrintable(session->errorMessage()));
        QVERIFY(!session->errorMessage().trimmed().isEmpty());
    }

    void catchupNeverEntersContinueWatching()
    {
        auto session = newSession();
        session->setRequest(programme(kNow - 2 * kHour, kNow - kHour));
        session->start();
        QTRY_VERIFY_WITH_TIMEOUT(playingPast(*session, 1), 30000);
        session->saveProgress();
        session->exitPlayer();
        session->close();
        QCOMPARE(m_container->continueWatching().count(), 0);
        QVERIFY(m_storage->getContinueWatching().empty());
    }
};

QTEST_MAIN(TestPlayerSessionCatchup)
#include "tst_player_session_catchup.moc"
