// The real program signed in to the demo server's panel (in Europe/Berlin, never at UTC's time):
// by keyboard, the Live TV guide's previous programme plays from the archive, and the start the
// server drew into the picture is the programme's; a skip reopens it a minute further in; L goes
// live. With the panel's path form failing, the query form plays instead and is remembered.
#include "app/AppContainer.h"
#include "core/router/Router.h"
#include "data/repositories/ContentRepository.h"
#include "state/local/ActiveSourceNotifier.h"
#include "state/local/PlayerSettingsNotifier.h"
#include "state/player/CatchupRequest.h"
#include "state/player/PlayerLauncher.h"
#include "support/ArchiveStamp.h"
#include "support/DemoServerProcess.h"
#include "support/DemoSignIn.h"
#include "support/KeyboardKeys.h"
#include "support/RealAppWindow.h"
#include "support/TestFutures.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QJSValue>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(TelvoraPlugin)

class TestCatchupEndToEnd : public QObject {
    Q_OBJECT

private:
    DemoServerProcess m_demo;
    QTemporaryDir m_home;
    RealAppWindow m_app;
    QQuickWindow *m_window = nullptr;
    QQuickItem *m_guide = nullptr;

    // The start drawn into the video picture, the picture fitted into the window at 16:9.
    std::optional<qint64> pictureStart() const
    {
        const QImage shot = m_window->grabWindow();
        const int w = shot.width();
        const int h = shot.height();
        const QSize fitted = QSize(16, 9).scaled(w, h, Qt::KeepAspectRatio);
        return readArchiveStart(shot.copy(QRect(QPoint((w - fitted.width()) / 2, (h - fitted.height()) / 2), fitted)));
    }

    QVariantMap focusedProgramme() const
    {
        QVariant programme;
        QMetaObject::invokeMethod(m_guide, "focusedProgramme", Q_RETURN_ARG(QVariant, programme));
        return programme.value<QJSValue>().toVariant().toMap();
    }

    // The archive days of the guide's focused row's channel.
    int focusedRowArchiveDays() const
    {
        auto *channels = m_guide->property("channels").value<QObject *>();
        auto *model = channels ? channels->property("model").value<QAbstractItemModel *>() : nullptr;
        if (!model)
            return 0;
        const int role = model->roleNames().key("archiveDays", -1);
        return model->index(m_guide->property("focusRow").toInt(), 0).data(role).toInt();
    }

    // The demo server's answer at `path`; empty when it fails.
    QByteArray demoGet(const QString &path)
    {
        QNetworkAccessManager network;
        QNetworkReply *reply = network.get(QNetworkRequest(QUrl(m_demo.url() + path)));
        QSignalSpy done(reply, &QNetworkReply::finished);
        const bool ok = done.wait(10000) && reply->error() == QNetworkReply::NoError;
        const QByteArray body = ok ? reply->readAll() : QByteArray();
        reply->deleteLater();
        return body;
    }

    bool setDemoFault(const QString &query) { return !demoGet(QStringLiteral("/demo/faults?") + query).isEmpty(); }

    // Left until the focused programme ended before now; its fields.
    QVariantMap walkLeftToAnEndedProgramme(qint64 before)
    {
        for (int i = 0; i < 6; ++i) {
            const QVariantMap p = focusedProgramme();
            if (!p.value(QStringLiteral("placeholder")).toBool() && p.value(QStringLiteral("stop")).toLongLong() <= before)
                return p;
            if (!pressKey("Left"))
                break;
        }
        return {};
    }

    // The player, once it plays the catch-up request with the controls out of the picture.
    QObject *playingCatchup()
    {
        QQuickItem *screen = nullptr;
        if (!QTest::qWaitFor([&] { return (screen = m_app.currentPage(QStringLiteral("playerScreen"))) != nullptr; },
                             10000))
            return nullptr;
        QObject *session = screen->property("session").value<QObject *>();
        if (!session)
            return nullptr;
        QTest::qWaitFor(
            [&] {
                return session->property("isCatchup").toBool() && session->property("playing").toBool() &&
                       !session->property("buffering").toBool() && !session->property("controlsVisible").toBool();
            },
            40000);
        return session;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_demo.start(QStringLiteral(TELVORA_SOURCE_DIR), QStringLiteral(TELVORA_DEMO_CACHE_DIR), &error,
                              {QStringLiteral("--verbose")}),
                 qPrintable(error));
        QVERIFY2(m_demo.waitForMedia(&error), qPrintable(error));
        QVERIFY(m_home.isValid());
        QVERIFY2(m_app.start(m_home.path(), QStringLiteral("TelvoraCatchupE2E"), &error), qPrintable(error));
        m_window = m_app.window();

        QVERIFY2(signInToDemoPanel(m_app.container(), m_demo, &error), qPrintable(error));
        QCOMPARE(m_app.container().activeSource().current()->profile.panelZone().id(), QByteArray("Europe/Berlin"));
        m_window->requestActivate();
        QTRY_VERIFY_WITH_TIMEOUT(m_window->isActive(), 5000);
    }

    void pastProgrammePlaysFromTheArchive()
    {
        Router &router = m_app.container().router();
        router.go(QStringLiteral("/live"));
        QQuickItem *screen = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((screen = m_app.findVisibleItem(QStringLiteral("liveTvScreen"))), 10000);
        // The first category's first channel keeps an archive on the demo panel.
        const auto channelGrid = [screen]() -> QQuickItem * {
            auto *list = screen->property("channelList").value<QQuickItem *>();
            auto *grid = list ? list->property("grid").value<QQuickItem *>() : nullptr;
            return grid && grid->property("count").toInt() > 0 ? grid : nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(channelGrid(), 30000);
        // Focus may still be on the rail or the categories: Right into the cards, Up to "Guide".
        for (int i = 0; i < 3 && !channelGrid()->hasActiveFocus(); ++i)
            QVERIFY(pressKey("Right"));
        QTRY_VERIFY_WITH_TIMEOUT(channelGrid()->hasActiveFocus(), 5000);
        auto *guideButton = screen->property("guideButton").value<QQuickItem *>();
        QVERIFY(guideButton);
        for (int i = 0; i < 4 && !guideButton->hasActiveFocus(); ++i)
            QVERIFY(pressKey("Up"));
        QTRY_VERIFY_WITH_TIMEOUT(guideButton->hasActiveFocus(), 5000);
        QCOMPARE(m_app.settledFocusProblem(), QString());
        QVERIFY(pressKey("Return"));
        QTRY_VERIFY_WITH_TIMEOUT((m_guide = screen->property("guideView").value<QQuickItem *>()) && m_guide->hasActiveFocus(),
                                 10000);
        // Down to the first channel with an archive and a guide (not every demo channel has both).
        const auto onArchiveRow = [this] {
            const QVariantMap p = focusedProgramme();
            return focusedRowArchiveDays() > 0 && !p.isEmpty() && !p.value(QStringLiteral("placeholder")).toBool();
        };
        QTest::qWaitFor(onArchiveRow, 20000); // the guide may still be arriving
        for (int i = 0; i < 12 && !QTest::qWaitFor(onArchiveRow, 3000); ++i)
            QVERIFY(pressKey("Down"));
        QVERIFY2(onArchiveRow(), "no channel with an archive and a guide in the first rows");

        const QVariantMap programme = walkLeftToAnEndedProgramme(QDateTime::currentSecsSinceEpoch());
        QVERIFY2(!programme.isEmpty(), "no ended programme within six steps back");
        QCOMPARE(m_app.settledFocusProblem(), QString());
        const qint64 start = programme.value(QStringLiteral("start")).toLongLong();
        QVERIFY(pressKey("Return"));
        QTRY_COMPARE_WITH_TIMEOUT(router.path(), QStringLiteral("/player/live"), 10000);
        QObject *session = playingCatchup();
        QVERIFY(session && session->property("isCatchup").toBool());
        QVERIFY2(!session->property("hasError").toBool(), qPrintable(session->property("errorMessage").toString()));
        QVERIFY(session->property("catchupTitle").toString().endsWith(
            QStringLiteral(" \u2014 %1 (catch-up)").arg(programme.value(QStringLiteral("title")).toString())));
        QTRY_COMPARE_WITH_TIMEOUT(pictureStart(), std::optional<qint64>(start), 15000);
        m_window->grabWindow().save(QDir::temp().filePath(QStringLiteral("telvora-catchup.png")));
        QCOMPARE(m_app.settledFocusProblem(), QString());

        // Right shows the controls; from play/pause, Right reaches +10 s: six presses are a minute.
        QVERIFY(pressKey("Right"));
        QTRY_VERIFY_WITH_TIMEOUT(session->property("controlsVisible").toBool(), 5000);
        QQuickItem *forward = m_app.findVisibleItem(QStringLiteral("playerForwardTenButton"));
        QVERIFY(forward);
        for (int i = 0; i < 3 && !forward->hasActiveFocus(); ++i)
            QVERIFY(pressKey("Right"));
        QTRY_VERIFY_WITH_TIMEOUT(forward->hasActiveFocus(), 5000);
        const qint64 before = session->property("position").toLongLong() / 1000000;
        for (int i = 0; i < 6; ++i)
            QVERIFY(pressKey("Return"));
        // Whole minutes in the panel's form: the reopened start is the minute the skips reached.
        const qint64 expected = start + (before + 60) / 60 * 60;
        QTRY_VERIFY_WITH_TIMEOUT(!session->property("controlsVisible").toBool(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(pictureStart(), std::optional<qint64>(expected), 40000);
        QVERIFY(session->property("isCatchup").toBool());

        // L goes live: the same channel, and no archive start in the picture.
        QVERIFY(pressKey("l"));
        QTRY_VERIFY_WITH_TIMEOUT(!session->property("isCatchup").toBool(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(session->property("playing").toBool() && !session->property("buffering").toBool()
                                     && session->property("position").toLongLong() > 0,
                                 40000);
        QTRY_VERIFY_WITH_TIMEOUT(!session->property("controlsVisible").toBool(), 20000);
        QCOMPARE(pictureStart(), std::nullopt);
        QCOMPARE(m_app.settledFocusProblem(), QString());

        // Back to the guide, on the programme it played.
        QVERIFY(pressKey("Escape"));
        QTRY_COMPARE_WITH_TIMEOUT(router.path(), QStringLiteral("/live"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_guide->hasActiveFocus(), 10000);
        QCOMPARE(m_app.settledFocusProblem(), QString());
    }

    void queryFormPlaysWhenThePathFormFails()
    {
        QVERIFY2(m_guide, "needs the guide the previous test opened");
        Router &router = m_app.container().router();
        QVERIFY(setDemoFault(QStringLiteral("set=no-timeshift-path")));
        const auto unsetFault = qScopeGuard([this] { setDemoFault(QStringLiteral("clear=1")); });
        const int queriesBefore = m_demo.requestsContaining(QStringLiteral("/streaming/timeshift.php"));

        QVERIFY(pressKey("Left"));
        const QVariantMap programme = walkLeftToAnEndedProgramme(QDateTime::currentSecsSinceEpoch());
        QVERIFY(!programme.isEmpty());
        QVERIFY(pressKey("Return"));
        QTRY_COMPARE_WITH_TIMEOUT(router.path(), QStringLiteral("/player/live"), 10000);
        QObject *session = playingCatchup();
        QVERIFY(session && session->property("isCatchup").toBool());
        QVERIFY2(!session->property("hasError").toBool(), qPrintable(session->property("errorMessage").toString()));
        QTRY_COMPARE_WITH_TIMEOUT(pictureStart(), std::optional<qint64>(programme.value(QStringLiteral("start")).toLongLong()),
                                  15000);
        QVERIFY(m_demo.requestsContaining(QStringLiteral("/streaming/timeshift.php")) > queriesBefore);
        const QString account = m_app.container().activeSource().current()->profile.id;
        QVERIFY(m_app.container().playerSettings().archiveQueryForm(account));
        QVERIFY(pressKey("Escape"));
        QTRY_COMPARE_WITH_TIMEOUT(router.path(), QStringLiteral("/live"), 10000);
        QCOMPARE(m_app.settledFocusProblem(), QString());
    }

    // A playlist account on the plain playlist file, whose archive channels take every catchup
    // mode in turn: the first channel of each mode plays a programme of two hours ago, and the
    // picture says it is that moment.
    void everyPlaylistModePlaysItsArchive()
    {
        Router &router = m_app.container().router();
        ActiveSourceNotifier &active = m_app.container().activeSource();
        QVERIFY(awaitFinished(active.loginM3u(std::nullopt, m_demo.url() + QStringLiteral("/playlist/demo.m3u"),
                                              QStringLiteral("Demo playlist"))));
        QVERIFY2(active.current() && active.current()->isM3u(), qPrintable(active.error()));
        QTRY_COMPARE_WITH_TIMEOUT(router.path(), QStringLiteral("/home"), 120000);
        const ActiveSource source = *active.current();
        const auto channels = outcome(m_app.container().contentRepository().getLiveChannels(source));
        QVERIFY(channels && !channels->empty());

        const QJsonArray archived = QJsonDocument::fromJson(demoGet(QStringLiteral("/demo/info")))
                                        .object()[QLatin1String("archive")].toObject()[QLatin1String("playlist")]
                                        .toArray();
        QSet<QString> modesSeen;
        for (const QJsonValue &entry : archived) {
            const QString mode = entry[QLatin1String("mode")].toString();
            if (modesSeen.contains(mode))
                continue;
            modesSeen.insert(mode);
            const QString entryId = entry[QLatin1String("entry_id")].toString();
            const auto channel = std::find_if(channels->begin(), channels->end(),
                                              [&](const LiveChannel &c) { return c.streamId == entryId; });
            QVERIFY2(channel != channels->end(), qPrintable(entryId));
            QVERIFY2(channel->archive.exists(), qPrintable(mode));

            const qint64 now = QDateTime::currentSecsSinceEpoch();
            const qint64 start = (now - 7200) / 60 * 60;
            const auto request =
                catchupRequest(source, *channel, nullptr, start, start + 1800, QStringLiteral("Earlier"), now);
            QVERIFY2(request, qPrintable(mode));
            // The router is rebuilt once more after a sign-in settles, which can land back on Home.
            QQuickItem *screen = nullptr;
            const auto playerShown = [&] {
                if (!router.path().startsWith(QLatin1String("/player/")))
                    openPlayer(router, *request);
                return (screen = m_app.currentPage(QStringLiteral("playerScreen"))) != nullptr;
            };
            QTRY_VERIFY_WITH_TIMEOUT(playerShown(), 30000);
            QObject *session = playingCatchup();
            QVERIFY2(session && session->property("isCatchup").toBool(), qPrintable(mode));
            QVERIFY2(!session->property("hasError").toBool(),
                     qPrintable(mode + QLatin1String(": ") + session->property("errorMessage").toString()));
            if (mode == QLatin1String("xc")) {
                // A playlist names no panel zone: the moment is asked for in UTC, and the demo
                // panel (in Berlin) reads it in its own; that it plays the archive is what is sure.
                QTRY_VERIFY2_WITH_TIMEOUT(pictureStart().has_value(), qPrintable(mode), 15000);
            } else {
                QTRY_COMPARE_WITH_TIMEOUT(pictureStart(), std::optional<qint64>(start), 15000);
            }
            QVERIFY(pressKey("Escape"));
            QTRY_VERIFY_WITH_TIMEOUT(!router.path().startsWith(QLatin1String("/player/")), 10000);
        }
        // default, append, shift, timeshift only, flussonic, flussonic-hls, flussonic-ts, fs, xc
        QCOMPARE(modesSeen.size(), 9);
    }
};

QTEST_MAIN(TestCatchupEndToEnd)
#include "tst_catchup_e2e.moc"
