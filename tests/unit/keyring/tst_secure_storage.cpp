#include "data/services/SecureStorageService.h"

#include "support/TestFutures.h"

#include <QCryptographicHash>
#include <QRegularExpression>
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

    void pinHashIsSaltedSha256AsLowerHex()
    {
        const QString hash = SecureStorageService::pinHash(QStringLiteral("0000"));
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(hash).hasMatch());
        QCOMPARE(SecureStorageService::pinHash(QStringLiteral("0000")), hash); // stable across calls
        // The PIN is hashed as the text it is, with the fixed prefix and suffix around it.
        QVERIFY(hash != SecureStorageService::pinHash(QStringLiteral("0")));
        QVERIFY(hash != QString::fromLatin1(QCryptographicHash::hash("0000", QCryptographicHash::Sha256).toHex()));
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
