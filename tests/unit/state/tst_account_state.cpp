/*
 * Runs sign-in, switch, update, delete, sign-out and restart against the fake panel and checks
 * what is left in memory, in the store and in the list of accounts. Calls on the active source
 * return futures; a test waits for one to finish and then reads the state directly. A finished
 * future may still carry a failure: a failed sign-in or switch shows it in the state beside the
 * account kept, while a failed update leaves the state as data and reports through its future.
 * Each test has a fixture of its own, and the notifier pointers borrowed from it end with its
 * container.
 */
#include "StateFixture.h"
#include "support/TestFutures.h"
#include "data/repositories/ContentRepository.h"
#include "data/services/SecureStorageService.h"
#include "data/services/StorageService.h"
#include "state/local/ActiveSourceNotifier.h"
#include "state/local/ProfilesNotifier.h"
#include "state/local/SignInAttemptNotifier.h"

#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <qt6keychain/keychain.h>

// The account flows as screens drive them: what the active source, the saved accounts and the
// just-signed-in flag hold after each.
class TestAccountState : public QObject {
    Q_OBJECT

private:
    // Owns the container that the three pointers below point into.
    std::unique_ptr<StateFixture> f;
    ActiveSourceNotifier *active = nullptr;
    ProfilesNotifier *profiles = nullptr;
    JustSignedInNotifier *flag = nullptr;

private Q_SLOTS:
    // Qt Test calls this before each test function, so no account carries over from one test to
    // the next.
    void init()
    {
        f = std::make_unique<StateFixture>();
        active = &f->container->activeSource();
        profiles = &f->container->profiles();
        flag = &f->container->justSignedIn();
        // A new container restores the saved account on its own and is loading until that ends.
        // Without the wait, the restore could finish in the middle of a test's sign-in.
        QTRY_VERIFY(!active->loading());
    }

    // The borrowed pointers dangle from here until the next init() sets them again.
    void cleanup() { f.reset(); }

    void firstStartIsSignedOutWithNoAccounts()
    {
        QVERIFY(active->state().isData());
        // Being signed out is a value too: the state holds "no account", which differs from a
        // state that has nothing yet.
        QVERIFY(active->state().hasValue());
        QVERIFY(!active->signedIn());
        QCOMPARE(profiles->count(), 0);
        QCOMPARE(flag->value(), false);
    }

    void signInListsTheAccountBeforeTheStateBecomesData()
    {
        // -1 stays if no change signal ever shows a signed-in data state. The 1 expected below
        // means the account was already listed when that signal came, so a screen reacting to it
        // finds the account in the list.
        int listedWhenData = -1;
        connect(active, &ActiveSourceNotifier::changed, this, [&] {
            if (active->state().isData() && active->signedIn())
                listedWhenData = profiles->count();
        });
        // Connected before the sign-in starts, so that the change to loading is counted as well.
        QSignalSpy loading(active, &ActiveSourceNotifier::changed);
        // The spaces around the name are there on purpose: the saved name must come out trimmed,
        // as "Living room".
        QVERIFY(awaitFinished(active->loginXtream(QStringLiteral("  Living room "), QStringLiteral("pass"),
                                                  f->serverUrl(), QStringLiteral("user"))));
        QVERIFY(active->signedIn());
        QCOMPARE(listedWhenData, 1);
        QCOMPARE(active->current()->profile.name, QStringLiteral("Living room"));
        QCOMPARE(active->current()->password.value_or(QString()), QStringLiteral("pass"));
        QVERIFY(active->current()->isXtream());
        QCOMPARE(flag->value(), true);
        QVERIFY(loading.count() >= 2); // loading, then data
    }

    void failedSignInWhileSignedOutKeepsNoneAndSetsTheFlag()
    {
        // The panel answers auth 0 to this password. The future still finishes, so the wait
        // succeeds and the failure is looked for in the state.
        QVERIFY(awaitFinished(active->loginXtream(QStringLiteral("x"), QStringLiteral("wrong"), f->serverUrl(),
                                                  QStringLiteral("user"))));
        QVERIFY(active->state().hasError());
        QVERIFY(active->state().hasValue()); // the kept value: none
        QVERIFY(!active->signedIn());
        QCOMPARE(active->error(), QStringLiteral("Invalid server URL, username, or password."));
        // The flag goes up after a failed attempt as well, not just after a successful one.
        QCOMPARE(flag->value(), true);
        QCOMPARE(profiles->count(), 0);
    }

    // The form's texts wait for the login screen that comes back after a failure, with the
    // failure's sentence handed out once; a successful attempt forgets them (a password among them).
    void signInAttemptKeepsTheFormOnlyThroughAFailure()
    {
        SignInAttemptNotifier &attempt = f->container->signInAttempt();
        QSignalSpy failed(&attempt, &SignInAttemptNotifier::failed);
        const QVariantMap typed{{"tabIndex", 0}, {"xtreamPassword", "wrong"}, {"xtreamServer", f->serverUrl()}};

        attempt.keepDraft(typed);
        // This call gives the test no future to wait on, so the outcome is polled through the
        // failed signal.
        active->requestLoginXtream(QStringLiteral("x"), QStringLiteral("wrong"), f->serverUrl(), QStringLiteral("user"));
        QTRY_COMPARE(failed.count(), 1);
        QCOMPARE(failed.first().first().toString(), QStringLiteral("Invalid server URL, username, or password."));
        QCOMPARE(attempt.takeFailure(), QStringLiteral("Invalid server URL, username, or password."));
        // The first take emptied it, so a login screen built a second time would not show the same
        // sentence again.
        QCOMPARE(attempt.takeFailure(), QString());
        // Taking the failure leaves the typed texts in place.
        QCOMPARE(attempt.draft(), typed);

        attempt.keepDraft(typed);
        active->requestLoginXtream(QStringLiteral("x"), QStringLiteral("pass"), f->serverUrl(), QStringLiteral("user"));
        // Both conditions are polled together, so the test does not depend on whether the draft is
        // cleared before or after the account is set.
        QTRY_VERIFY(active->signedIn() && attempt.draft().isEmpty());
        // Still the one failure from the first attempt: success does not emit the signal.
        QCOMPARE(failed.count(), 1);
        QCOMPARE(attempt.takeFailure(), QString());
    }

    void failedSignInWhileSignedInKeepsTheAccount()
    {
        QVERIFY(f->signInXtream());
        const QString id = active->current()->profile.id;
        // The sign-in above raised the flag. It is lowered so that the true expected below can
        // come only from the failed attempt.
        flag->setValue(false);
        QVERIFY(awaitFinished(active->loginM3u(std::nullopt, QStringLiteral("not a url"), QString())));
        QVERIFY(active->state().hasError());
        // Error and value stand side by side: the state reports the failure while current() still
        // gives the old account.
        QVERIFY(active->signedIn());
        QCOMPARE(active->current()->profile.id, id);
        QCOMPARE(flag->value(), true);
    }

    void switchResolvesThePassedAccount()
    {
        QVERIFY(f->signInXtream(QStringLiteral("First")));
        // A copy, because the next sign-in replaces the source that current() points to.
        const Profile first = active->current()->profile;
        QVERIFY(f->signInPlaylist(QStringLiteral("Second")));
        QCOMPARE(profiles->count(), 2);
        flag->setValue(false);
        // Taken after both sign-ins, whose own requests must not count against the switch.
        const int requestsBefore = f->totalRequests();
        QVERIFY(awaitFinished(active->switchTo(first)));
        QCOMPARE(active->current()->profile.id, first.id);
        // Only the profile was passed in, so the switch had to find the password by itself.
        QCOMPARE(active->current()->password.value_or(QString()), QStringLiteral("pass"));
        QCOMPARE(flag->value(), true);
        // Not checked against its service.
        QCOMPARE(f->totalRequests(), requestsBefore);
    }

    // A switch whose password cannot be read (a keyring that answers too late) keeps the account
    // in use, on screen and in the store, so the next start does not open the one that failed.
    void failedSwitchKeepsTheStoredActiveAccount()
    {
        QVERIFY(f->signInXtream(QStringLiteral("First")));
        const Profile first = active->current()->profile;
        QVERIFY(f->signInPlaylist(QStringLiteral("Second")));
        const QString second = active->current()->profile.id;
        SecureStorageService &keyring = f->container->secureStorageService();
        // The read may take 150 ms but its job is started after 1500 ms, so it has to time out.
        // The sign-ins come before this, since they need a keyring that answers.
        keyring.setJobTimeout(std::chrono::milliseconds(150));
        // The job is the timer's context object, so if it is deleted before the 1500 ms are up,
        // the call is dropped and does not touch a dead job.
        keyring.setJobStarter([](QKeychain::Job *job) { QTimer::singleShot(1500, job, [job] { job->start(); }); });

        QVERIFY(awaitFinished(active->switchTo(first)));
        keyring.setJobTimeout(std::chrono::milliseconds(30000));
        // An empty starter takes the delay away again, which the second switch below needs.
        keyring.setJobStarter({});
        QVERIFY(active->state().hasError());
        QCOMPARE(active->current()->profile.id, second);
        // The store is checked apart from the state, because a restart goes by the stored id.
        QCOMPARE(f->container->storageService().getActiveProfileId(), std::optional<QString>(second));

        // With the keyring answering again, the same switch goes through and is stored.
        QVERIFY(awaitFinished(active->switchTo(first)));
        QCOMPARE(active->current()->profile.id, first.id);
        QCOMPARE(f->container->storageService().getActiveProfileId(), std::optional<QString>(first.id));
    }

    void updatingTheActiveAccountReplacesTheSource()
    {
        QVERIFY(f->signInPlaylist());
        const Profile existing = active->current()->profile;
        auto &content = f->container->contentRepository();
        // Fills the cache for this account, so that its absence after the update means something.
        QVERIFY(awaitFinished(content.getLiveChannels(*active->current())));
        QVERIFY(content.hasCachedPlaylist(existing.id));
        // Lowered after the sign-in, to show at the end that an update, unlike a sign-in or a
        // switch, does not raise it.
        flag->setValue(false);
        QSignalSpy sourceChanges(active, &ActiveSourceNotifier::sourceChanged);
        QVERIFY(awaitFinished(active->updateM3uProfile(std::nullopt, existing, f->secondPlaylistUrl(),
                                                       QStringLiteral("Renamed"))));
        // The cache is looked up by profile id and the id stays the same, so a kept entry would go
        // on serving the old address's channels.
        QVERIFY(!content.hasCachedPlaylist(existing.id));
        QCOMPARE(active->current()->profile.id, existing.id);
        QCOMPARE(active->current()->profile.m3uUrl.value_or(QString()), f->secondPlaylistUrl());
        QCOMPARE(active->current()->profile.name, QStringLiteral("Renamed"));
        // The spy was made after the sign-in, so this is the update alone, announced once and not
        // once per changed field.
        QCOMPARE(sourceChanges.count(), 1);
        QVERIFY(active->state().isData());
        QCOMPARE(flag->value(), false);
        QCOMPARE(profiles->value().front().name, QStringLiteral("Renamed"));
    }

    void updatingAnotherAccountLeavesTheState()
    {
        QVERIFY(f->signInXtream(QStringLiteral("Other")));
        const Profile other = active->current()->profile;
        QVERIFY(f->signInPlaylist(QStringLiteral("Active")));
        // A copy of the whole source, compared by value later, so a change in any compared field
        // is noticed.
        const ActiveSource before = *active->current();
        QSignalSpy sourceChanges(active, &ActiveSourceNotifier::sourceChanged);
        QVERIFY(awaitFinished(active->updateXtreamProfile(other, QStringLiteral("Edited"), QStringLiteral("pass"),
                                                          f->serverUrl(), QStringLiteral("user"))));
        QCOMPARE(*active->current(), before);
        QCOMPARE(sourceChanges.count(), 0);
        // find() is tested first, since an account that is not listed has no name to read.
        QVERIFY(profiles->find(other.id) && profiles->find(other.id)->name == QStringLiteral("Edited"));
    }

    void failedUpdateReachesTheCallerAndChangesNothing()
    {
        QVERIFY(f->signInXtream());
        const ActiveSource before = *active->current();
        // The future is kept because the failure is read from it afterwards.
        auto update = active->updateXtreamProfile(before.profile, QStringLiteral("x"), QStringLiteral("wrong"),
                                                  f->serverUrl(), QStringLiteral("user"));
        QVERIFY(awaitFinished(update));
        QVERIFY(failureOf(update) != nullptr);
        QCOMPARE(*active->current(), before);
        // Unlike a failed sign-in, a failed update puts no error into the state, so screens
        // showing the account are not disturbed.
        QVERIFY(active->state().isData());
    }

    void deletingTheActiveAccountSignsOut()
    {
        QVERIFY(f->signInXtream(QStringLiteral("Kept")));
        const Profile kept = active->current()->profile;
        QVERIFY(f->signInPlaylist(QStringLiteral("Deleted")));
        QVERIFY(awaitFinished(active->deleteProfile(active->current()->profile)));
        QVERIFY(active->state().isData());
        // The other saved account stays in the list but is not opened in place of the deleted one.
        QVERIFY(!active->signedIn());
        QCOMPARE(profiles->count(), 1);
        QCOMPARE(profiles->value().front().id, kept.id);
    }

    void deletingAnotherAccountLeavesTheState()
    {
        QVERIFY(f->signInXtream(QStringLiteral("Other")));
        const Profile other = active->current()->profile;
        QVERIFY(f->signInPlaylist(QStringLiteral("Active")));
        const ActiveSource before = *active->current();
        QVERIFY(awaitFinished(active->deleteProfile(other)));
        // Deleting an account that is not in use changes the list and nothing else.
        QCOMPARE(*active->current(), before);
        QCOMPARE(profiles->count(), 1);
    }

    void signOutKeepsTheSavedAccounts()
    {
        QVERIFY(f->signInXtream());
        QVERIFY(awaitFinished(active->signOut()));
        QVERIFY(!active->signedIn());
        QVERIFY(active->state().isData());
        QCOMPARE(profiles->count(), 1);
        // The stored id is gone, not merely empty, while the account itself stays saved.
        QVERIFY(!f->storage->getActiveProfileId());
    }

    void restartRestoresTheActiveAccount()
    {
        QVERIFY(f->signInXtream(QStringLiteral("Restored")));
        // Copied, since the container that owns the original is destroyed next.
        const ActiveSource before = *active->current();
        // The next start of the program: a new container over the same store and keyring.
        f->container.reset();
        f->container = std::make_unique<AppContainer>(f->storage.get(), false, f->options);
        // The members active, profiles and flag still point into the old container, so from here
        // on the test goes through the new one.
        ActiveSourceNotifier &restored = f->container->activeSource();
        // Must be read before any event is processed, as the restore ends in the event loop.
        QVERIFY(restored.loading());
        QTRY_VERIFY(!restored.loading());
        QVERIFY(restored.signedIn());
        QCOMPARE(*restored.current(), before);
        // Coming back to a saved account at start is not a sign-in, so the flag stays down.
        QCOMPARE(f->container->justSignedIn().value(), false);
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc include below is required because
// the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestAccountState)
#include "tst_account_state.moc"
