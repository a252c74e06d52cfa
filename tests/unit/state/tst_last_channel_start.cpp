// "Start with the last channel" over the real state container on a fake panel: a second start
// on the same store restores the account and, once Home shows and the live lists are in, opens
// the player on the channel last watched with its category's channels; every reason not to
// leaves the program on Home.
#include "StateFixture.h"
#include "support/TestFutures.h"
#include "core/router/Router.h"
#include "data/models/PlayerRequest.h"
#include "data/services/SettingsKeys.h"
#include "data/services/StorageService.h"
#include "state/local/ActiveSourceNotifier.h"
#include "state/local/ParentalControlNotifier.h"
#include "state/local/PlayerSettingsNotifier.h"
#include "state/player/LastChannelStart.h"

#include <QtTest>

class TestLastChannelStart : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startsOnTheLastChannel_data()
    {
        QTest::addColumn<bool>("setting");
        QTest::addColumn<QString>("stream");   // the channel last watched; empty: none recorded
        QTest::addColumn<bool>("otherAccount"); // it was another account's
        QTest::addColumn<QString>("locked");   // a category parental control locks
        QTest::addColumn<bool>("signedOut");   // the start has no saved account
        QTest::addColumn<bool>("opens");

        QTest::newRow("on: the channel with its category") << true << "3" << false << "" << false << true;
        QTest::newRow("off by default") << false << "3" << false << "" << false << false;
        QTest::newRow("nothing watched yet") << true << "" << false << "" << false << false;
        QTest::newRow("another account's channel") << true << "3" << true << "" << false << false;
        QTest::newRow("no longer in the list") << true << "99" << false << "" << false << false;
        QTest::newRow("its category locked") << true << "3" << false << "5" << false << false;
        QTest::newRow("another category locked") << true << "3" << false << "3" << false << true;
        QTest::newRow("signed out") << true << "3" << false << "" << true << false;
    }
    void startsOnTheLastChannel()
    {
        QFETCH(bool, setting);
        QFETCH(QString, stream);
        QFETCH(bool, otherAccount);
        QFETCH(QString, locked);
        QFETCH(bool, signedOut);
        QFETCH(bool, opens);

        StateFixture f;
        QVERIFY(f.signInXtream());
        const QString account = f.container->activeSource().current()->profile.id;
        auto &settings = f.container->playerSettings();
        QCOMPARE(settings.setStartWithLastChannel(setting), QString());
        if (!stream.isEmpty())
            settings.setLastChannel(otherAccount ? QStringLiteral("someone-else") : account, stream);
        if (!locked.isEmpty()) {
            ParentalControlNotifier &parental = f.container->parentalControl();
            QVERIFY(awaitFinished(parental.setPin(QStringLiteral("1234"))));
            QCOMPARE(parental.setLockedCategoryIds({locked}), QString());
        }
        if (signedOut)
            QVERIFY(awaitFinished(f.container->activeSource().signOut()));

        // The next start of the program on the same store.
        f.container.reset();
        f.container = std::make_unique<AppContainer>(f.storage.get(), false, f.options);
        Router &router = f.container->router();
        LastChannelStart start(f.container->activeSource(), f.container->playerSettings(),
                               f.container->parentalControl(), f.container->catalogue(), router);
        if (opens) {
            QTRY_COMPARE_WITH_TIMEOUT(router.path(), QStringLiteral("/player/live"), 10000);
            const PlayerRequest request = router.rootStack().back().extra.value<PlayerRequest>();
            QVERIFY(request.channel);
            QCOMPARE(request.channel->streamId, stream);
            QVERIFY(request.channels);
            QStringList ids;
            for (const LiveChannel &c : *request.channels)
                ids << c.streamId;
            QCOMPARE(ids, QStringList({"1", "3"})); // category 5, in list order
            // Back leaves the player to Home.
            QVERIFY(router.pop());
            QCOMPARE(router.path(), QStringLiteral("/home"));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!start.pending(), 10000);
            QTest::qWait(100);
            QVERIFY2(!router.path().startsWith(QLatin1String("/player")), qPrintable(router.path()));
        }
        QVERIFY(!start.pending());
    }

    // A start whose restore fails never opens the player, not even when the user then picks the
    // channel's own account by hand and reaches Home with the lists in.
    void aFailedRestoreNeverStarts()
    {
        StateFixture f;
        QVERIFY(f.signInXtream());
        const Profile profile = f.container->activeSource().current()->profile;
        QCOMPARE(f.container->playerSettings().setStartWithLastChannel(true), QString());
        f.container->playerSettings().setLastChannel(profile.id, QStringLiteral("3"));
        // An account record without a name (a hand-edited file) makes the saved accounts unreadable.
        StorageService::ImportPlan broken;
        broken.profiles.emplace_back(QStringLiteral("broken"), QVariantMap{{QStringLiteral("id"), QStringLiteral("broken")}});
        f.storage->applyImport(broken);

        f.container.reset();
        f.container = std::make_unique<AppContainer>(f.storage.get(), false, f.options);
        Router &router = f.container->router();
        ActiveSourceNotifier &active = f.container->activeSource();
        LastChannelStart start(active, f.container->playerSettings(), f.container->parentalControl(),
                               f.container->catalogue(), router);
        QStringList paths;
        connect(&router, &Router::navigated, this, [&] { paths << router.path(); });
        QTRY_VERIFY_WITH_TIMEOUT(!active.loading(), 10000);
        QVERIFY2(active.state().hasError(), "the restore failed");
        QVERIFY(!active.current());
        QVERIFY(!start.pending());

        // With the bad record gone, the user picks the account on the login screen.
        f.storage->deleteProfile(QStringLiteral("broken"));
        QVERIFY(awaitFinished(active.switchTo(profile)));
        QVERIFY(active.current());
        QCOMPARE(active.current()->profile.id, profile.id);
        router.go(QStringLiteral("/home"));
        QTRY_COMPARE_WITH_TIMEOUT(router.location(), QStringLiteral("/home"), 10000);
        const auto lists = f.container->catalogue().liveChannels();
        QTRY_VERIFY_WITH_TIMEOUT(!lists->state().isLoading() && lists->state().hasValue(), 10000);
        QTest::qWait(100);
        QVERIFY2(!paths.contains(QStringLiteral("/player/live")), qPrintable(paths.join(QLatin1Char(' '))));
        QCOMPARE(router.location(), QStringLiteral("/home"));
    }

    // Nothing is taken over once the user has moved on from Home before the lists came in.
    void aUserWhoMovedOnIsNotTakenAway()
    {
        StateFixture f;
        QVERIFY(f.signInXtream());
        const QString account = f.container->activeSource().current()->profile.id;
        QCOMPARE(f.container->playerSettings().setStartWithLastChannel(true), QString());
        f.container->playerSettings().setLastChannel(account, QStringLiteral("3"));
        f.listDelayMs = 1500;

        f.container.reset();
        f.container = std::make_unique<AppContainer>(f.storage.get(), false, f.options);
        Router &router = f.container->router();
        LastChannelStart start(f.container->activeSource(), f.container->playerSettings(),
                               f.container->parentalControl(), f.container->catalogue(), router);
        QStringList paths;
        connect(&router, &Router::navigated, this, [&] { paths << router.path(); });
        QTRY_COMPARE_WITH_TIMEOUT(router.location(), QStringLiteral("/home"), 10000);
        router.go(QStringLiteral("/vod"));
        QTRY_VERIFY_WITH_TIMEOUT(!start.pending(), 10000);
        QCOMPARE(router.location(), QStringLiteral("/vod"));
        QVERIFY2(!paths.contains(QStringLiteral("/player/live")), qPrintable(paths.join(QLatin1Char(' '))));
    }
};

QTEST_MAIN(TestLastChannelStart)
#include "tst_last_channel_start.moc"
