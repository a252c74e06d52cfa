#include "data/services/SecureStorageService.h"

#include "support/TestFutures.h"

#include <qt6keychain/keychain.h>

#include <QUuid>
#include <QtTest>

// Runs against the session's real keyring (scripts/test starts an unlocked gnome-keyring).
// Without one every keyring call fails, and so does this test.
class TestSecureStorage : public QObject {
    Q_OBJECT

private:
    // A service name of this run's own, so parallel tests never share entries.
    const QString m_service = QStringLiteral("Telvora-test-") + QUuid::createUuid().toString(QUuid::Id128);

    using Entry = std::optional<std::optional<QString>>; // none: the call failed

    static Entry entry(const QString &value) { return Entry(std::in_place, value); }
    static Entry noEntry() { return Entry(std::in_place, std::nullopt); }
    static std::optional<bool> answer(bool value) { return value; }

    static QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

    // A keyring that answers changes late: every write and delete job starts only after `delay`,
    // so it ends well after a call time-out shorter than that. Reads start at once.
    static void answerChangesLate(SecureStorageService &store, std::chrono::milliseconds delay)
    {
        store.setJobStarter([delay](QKeychain::Job *job) {
            if (qobject_cast<QKeychain::ReadPasswordJob *>(job))
                return job->start();
            QTimer::singleShot(delay, Qt::PreciseTimer, job, [job] { job->start(); });
        });
    }

    static const QString lateMessage() { return QStringLiteral("The system keyring is not available: it did not answer within 0.5 seconds; it may be locked."); }

private slots:
    void cleanupTestCase()
    {
        SecureStorageService store(m_service);
        QVERIFY(done(store.clearParentalPin()));
    }

    void passwordsAreKeptPerAccount()
    {
        SecureStorageService store(m_service);
        const QString first = newId();
        const QString second = newId();

        QCOMPARE(outcome(store.getPassword(first)), noEntry());
        QVERIFY(done(store.savePassword(first, QStringLiteral("alpha"))));
        QVERIFY(done(store.savePassword(second, QStringLiteral("beta"))));
        QCOMPARE(outcome(store.getPassword(first)), entry(QStringLiteral("alpha")));
        QCOMPARE(outcome(store.getPassword(second)), entry(QStringLiteral("beta")));

        QVERIFY(done(store.deletePassword(first)));
        QCOMPARE(outcome(store.getPassword(first)), noEntry());
        QCOMPARE(outcome(store.getPassword(second)), entry(QStringLiteral("beta")));

        // Deleting what is not there is no error.
        QVERIFY(done(store.deletePassword(first)));
        QVERIFY(done(store.deletePassword(second)));
    }

    void passwordIsKeptExactlyAsTyped_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("blanks around and inside") << QStringLiteral("  pass word  ");
        QTest::newRow("query characters") << QStringLiteral("a&b=c+d%20e?f#g");
        QTest::newRow("non-ASCII") << QStringLiteral("pässwörd-密码-🔑");
        QTest::newRow("looks like base64") << QStringLiteral("TWFu");
        QTest::newRow("empty") << QStringLiteral("");
    }

    void passwordIsKeptExactlyAsTyped()
    {
        QFETCH(QString, password);
        SecureStorageService store(m_service);
        const QString id = newId();
        QVERIFY(done(store.savePassword(id, password)));
        // A new instance, as after a restart, reads the same entry.
        SecureStorageService later(m_service);
        QCOMPARE(outcome(later.getPassword(id)), entry(password));
        QVERIFY(done(later.deletePassword(id)));
    }

    void callsRunInTheOrderIssued()
    {
        SecureStorageService store(m_service);
        const QString id = newId();
        // Issued back to back without waiting: each must see the one before it.
        QFuture<void> w1 = store.savePassword(id, QStringLiteral("one"));
        QFuture<void> w2 = store.savePassword(id, QStringLiteral("two"));
        QFuture<std::optional<QString>> r1 = store.getPassword(id);
        QFuture<void> d = store.deletePassword(id);
        QFuture<std::optional<QString>> r2 = store.getPassword(id);
        QFuture<void> w3 = store.savePassword(id, QStringLiteral("three"));
        QFuture<std::optional<QString>> r3 = store.getPassword(id);

        QCOMPARE(outcome(r3), entry(QStringLiteral("three")));
        QVERIFY(w1.isFinished() && w2.isFinished() && d.isFinished() && w3.isFinished());
        QCOMPARE(outcome(r1), entry(QStringLiteral("two")));
        QCOMPARE(outcome(r2), noEntry());
        QVERIFY(done(store.deletePassword(id)));
    }

    // A change that answers after its time-out is reported as failed; the keyring must then hold
    // what it held before, also for the calls made right after the failure.
    void lateChangeReportedFailedLeavesTheKeyringAsItWas_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("before"); // empty: no entry
        QTest::newRow("new password") << "save" << "";
        QTest::newRow("replaced password") << "save" << "old";
        QTest::newRow("deleted password") << "delete" << "old";
        QTest::newRow("new PIN over an old one") << "pin" << SecureStorageService::pinHash(QStringLiteral("1111"));
    }

    void lateChangeReportedFailedLeavesTheKeyringAsItWas()
    {
        QFETCH(QString, change);
        QFETCH(QString, before);
        SecureStorageService store(m_service);
        const QString key = change == u"pin" ? SecureStorageService::parentalPinHashKey
                                             : SecureStorageService::passwordKey(newId());
        if (before.isEmpty())
            QVERIFY(done(store.remove(key)));
        else
            QVERIFY(done(store.write(key, before)));

        store.setJobTimeout(std::chrono::milliseconds(500));
        answerChangesLate(store, std::chrono::milliseconds(1000));
        QFuture<void> late;
        if (change == u"save")
            late = store.write(key, QStringLiteral("new"));
        else if (change == u"delete")
            late = store.remove(key);
        else
            late = store.setParentalPin(QStringLiteral("2222"));
        QVERIFY(awaitFinished(late));
        const std::exception_ptr failure = failureOf(late);
        QVERIFY(failure);
        QVERIFY_THROWS_EXCEPTION(SecureStorageException, std::rethrow_exception(failure));
        try {
            std::rethrow_exception(failure);
        } catch (const SecureStorageException &e) {
            QCOMPARE(e.message(), lateMessage());
        }

        // Issued at once, with time to wait for the late job and its undoing.
        store.setJobTimeout(SecureStorageService::defaultJobTimeout);
        const Entry expected = before.isEmpty() ? noEntry() : entry(before);
        QCOMPARE(outcome(store.read(key)), expected);
        // That read ran after the late job and its undoing: nothing changes any more.
        SecureStorageService later(m_service);
        QCOMPARE(outcome(later.read(key)), expected);
        if (change == u"pin")
            QCOMPARE(outcome(later.verifyParentalPin(QStringLiteral("1111"))), answer(true));
        QVERIFY(done(later.remove(key)));
    }

    void callWaitingBehindALateOneFailsWithoutRunning()
    {
        SecureStorageService store(m_service);
        const QString first = newId();
        const QString second = newId();
        store.setJobTimeout(std::chrono::milliseconds(500));
        answerChangesLate(store, std::chrono::milliseconds(1000));
        QFuture<void> a = store.savePassword(first, QStringLiteral("a"));
        QFuture<void> b = store.savePassword(second, QStringLiteral("b"));
        QVERIFY(awaitFinished(b));
        QVERIFY(failureOf(a));
        QVERIFY(failureOf(b));

        store.setJobTimeout(SecureStorageService::defaultJobTimeout);
        QCOMPARE(outcome(store.getPassword(first)), noEntry());
        QCOMPARE(outcome(store.getPassword(second)), noEntry());
    }

    // Digests computed apart from the code, e.g. printf 'tV#9rq0000!k2Lwz' | sha256sum: a change
    // of the prefix, the suffix or the encoding would lock every stored PIN out.
    void pinHashIsSaltedSha256AsLowerHex_data()
    {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("digest");
        QTest::newRow("four zeros, as text") << "0000" << "068a02d5b6182e1c19aec28f573d2aeddc78fac4dea156f62d958ec9372746f4";
        QTest::newRow("empty") << "" << "75e15ef183a6d60f6f14c659e079bb2e2ee781dda4aaaaec3938dbfc293cbc58";
        QTest::newRow("non-ASCII as UTF-8") << QStringLiteral("é")
                                            << "6fa6379ca0c473fd9f4c810e88980b12db0aabd5a31c9380c7322d60b71dfea8";
    }

    void pinHashIsSaltedSha256AsLowerHex()
    {
        QFETCH(QString, pin);
        QFETCH(QString, digest);
        QCOMPARE(SecureStorageService::pinHash(pin), digest);
    }

    void parentalPinLifecycle()
    {
        SecureStorageService store(m_service);
        QVERIFY(done(store.clearParentalPin()));

        QCOMPARE(outcome(store.hasParentalPin()), answer(false));
        for (const QString &pin : {QString(), QStringLiteral("0000"), QStringLiteral("1234")})
            QVERIFY2(outcome(store.verifyParentalPin(pin)) == answer(false), qPrintable(QStringLiteral("PIN ") + pin));

        QVERIFY(done(store.setParentalPin(QStringLiteral("0000"))));
        QCOMPARE(outcome(store.hasParentalPin()), answer(true));
        QCOMPARE(outcome(store.read(SecureStorageService::parentalPinHashKey)),
                 entry(SecureStorageService::pinHash(QStringLiteral("0000"))));
        QCOMPARE(outcome(store.verifyParentalPin(QStringLiteral("0000"))), answer(true));
        QCOMPARE(outcome(store.verifyParentalPin(QStringLiteral("0"))), answer(false));
        QCOMPARE(outcome(store.verifyParentalPin(QStringLiteral("00000"))), answer(false));
        QCOMPARE(outcome(store.verifyParentalPin(QString())), answer(false));

        // A new PIN replaces the old one.
        QVERIFY(done(store.setParentalPin(QStringLiteral("4321"))));
        QCOMPARE(outcome(store.verifyParentalPin(QStringLiteral("0000"))), answer(false));
        QCOMPARE(outcome(store.verifyParentalPin(QStringLiteral("4321"))), answer(true));

        QVERIFY(done(store.clearParentalPin()));
        QCOMPARE(outcome(store.hasParentalPin()), answer(false));
        QCOMPARE(outcome(store.verifyParentalPin(QStringLiteral("4321"))), answer(false));
    }

    void anyStoredPinValueCountsAsAPin()
    {
        SecureStorageService store(m_service);
        QVERIFY(done(store.write(SecureStorageService::parentalPinHashKey, QStringLiteral("not a hash"))));
        QCOMPARE(outcome(store.hasParentalPin()), answer(true));
        QCOMPARE(outcome(store.verifyParentalPin(QStringLiteral("not a hash"))), answer(false));
        QVERIFY(done(store.clearParentalPin()));
    }
};

QTEST_GUILESS_MAIN(TestSecureStorage)
#include "tst_secure_storage.moc"
