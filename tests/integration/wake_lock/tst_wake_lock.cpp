/*
 * Exercises ScreenWakeLock over a real session bus and checks which service it turns to and that
 * what it was granted is given back. The fakes record incoming calls in lists, which the tests
 * compare with the lock's cookie() and portalHandle(). A portal grant runs from Inhibit to a
 * request object exported at the returned handle, then through its Close to requestClosed, which
 * notes the path. The portal is offered for the whole run, the screen saver only during the first
 * test. The fakes outlive each test, so portal calls are counted from a size taken beforehand.
 */
#include "player/ScreenWakeLock.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QtTest>

#include <memory>

namespace {

const QString ScreenSaverName = QStringLiteral("org.freedesktop.ScreenSaver");
const QString PortalName = QStringLiteral("org.freedesktop.portal.Desktop");

} // namespace

// Stand-ins on a connection of their own, so that every call travels over the bus.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    QList<uint> inhibited;
    QList<uint> released;

public Q_SLOTS:
    uint Inhibit(const QString &, const QString &)
    {
        inhibited << ++m_next;
        return m_next;
    }
    void UnInhibit(uint cookie) { released << cookie; }

private:
    // Incremented before use, so the first cookie is 71 and none is 0, the value the tests read as
    // "nothing held".
    uint m_next = 70;
};

// Declared ahead because the request points to its portal while the portal creates requests;
// Close() is defined once both are complete.
class FakePortal;

class FakePortalRequest : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")

public:
    FakePortalRequest(FakePortal *portal, QString path) : m_portal(portal), m_path(std::move(path)) {}

public Q_SLOTS:
    void Close();

private:
    FakePortal *m_portal;
    QString m_path;
};

class FakePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Inhibit")

public:
    struct Call {
        QString window;
        uint flags = 0;
        QVariantMap options;
        QString handle;
    };
    explicit FakePortal(QDBusConnection bus) : m_bus(bus) {}

    // Never shortened: its size numbers the next handle, and cleanupTestCase() goes through it
    // all.
    QList<Call> calls;
    QStringList closed;
    // Answers kept back until answerHeldCalls().
    bool holdAnswers = false;
    // Each unanswered call with the handle it will be given; the message is needed to address the
    // reply.
    QList<std::pair<QDBusMessage, QString>> held;

    void answerHeldCalls()
    {
        for (const auto &[call, handle] : std::as_const(held))
            m_bus.send(call.createReply(QVariant::fromValue(QDBusObjectPath(handle))));
        held.clear();
    }

    // Only takes the object off the bus. It is called from that object's own Close(), so deleting
    // it here would destroy it while its slot runs; the portal, as its parent, frees it later.
    void requestClosed(const QString &path)
    {
        closed << path;
        m_bus.unregisterObject(path);
    }

public Q_SLOTS:
    QDBusObjectPath Inhibit(const QString &window, uint flags, const QVariantMap &options)
    {
        // The portal's handles name the caller: its unique name without ':' and with '_' for '.'.
        const QString sender = message().service().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
        // A caller ":1.42" making the first call gets ".../request/1_42/telvora1", and its next
        // one ends in "telvora2", so no two requests share a path.
        const QString handle =
            QStringLiteral("/org/freedesktop/portal/desktop/request/%1/telvora%2").arg(sender).arg(calls.size() + 1);
        auto *request = new FakePortalRequest(this, handle);
        request->setParent(this);
        // Exported before any answer leaves, so a Close sent as soon as the handle arrives finds
        // its object.
        m_bus.registerObject(handle, request, QDBusConnection::ExportAllSlots);
        calls << Call{window, flags, options, handle};
        if (holdAnswers) {
            // With a delayed reply Qt sends nothing for the value returned below; the caller waits
            // until answerHeldCalls() replies to the stored message.
            setDelayedReply(true);
            held.append({message(), handle});
        }
        return QDBusObjectPath(handle);
    }

private:
    QDBusConnection m_bus;
};

void FakePortalRequest::Close()
{
    m_portal->requestClosed(m_path);
}

class TestWakeLock : public QObject {
    Q_OBJECT

private:
    QDBusConnection m_fakes = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fakes"));
    FakeScreenSaver m_screenSaver;
    std::unique_ptr<FakePortal> m_portal;

    void offerScreenSaver(bool offered)
    {
        if (offered) {
            // The object goes up before the name and comes down after it, so whoever sees the name
            // also finds the object.
            QVERIFY(m_fakes.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &m_screenSaver,
                                           QDBusConnection::ExportAllSlots));
            QVERIFY(m_fakes.registerService(ScreenSaverName));
        } else {
            m_fakes.unregisterService(ScreenSaverName);
            m_fakes.unregisterObject(QStringLiteral("/org/freedesktop/ScreenSaver"));
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A skip here skips every test. Both checks come before the fakes claim names that a
        // desktop's own services may already own.
        if (!QDBusConnection::sessionBus().isConnected() || !m_fakes.isConnected())
            QSKIP("no session bus to stand the services on");
        QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
        if (bus->isServiceRegistered(ScreenSaverName) || bus->isServiceRegistered(PortalName))
            QSKIP("this session bus has a real screen saver or portal");
        m_portal = std::make_unique<FakePortal>(m_fakes);
        QVERIFY(m_fakes.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), m_portal.get(),
                                       QDBusConnection::ExportAllSlots));
        QVERIFY(m_fakes.registerService(PortalName));
    }

    // With a screen saver the portal is left alone.
    void theScreenSaverComesFirst()
    {
        offerScreenSaver(true);
        const qsizetype portalCalls = m_portal->calls.size();
        {
            ScreenWakeLock lock;
            lock.setHeld(true);
            QTRY_VERIFY_WITH_TIMEOUT(lock.cookie() != 0, 20000);
            // Compares the whole list, so no earlier test may have inhibited through the screen
            // saver.
            QCOMPARE(m_screenSaver.inhibited, QList<uint>{lock.cookie()});
            const uint cookie = lock.cookie();
            lock.setHeld(false);
            // The cookie is cleared at once, without waiting for UnInhibit to arrive, hence the
            // copy above.
            QCOMPARE(lock.cookie(), 0u);
            QTRY_COMPARE_WITH_TIMEOUT(m_screenSaver.released, QList<uint>{cookie}, 20000);
        }
        QCOMPARE(m_portal->calls.size(), portalCalls);
        // The tests after this one need the name gone to reach the portal.
        offerScreenSaver(false);
    }

    // Without one, the portal inhibits idling (flag 8) and closing its request releases it:
    // when playback pauses, and when the lock goes while held.
    void withoutAScreenSaverThePortalInhibits_data()
    {
        QTest::addColumn<bool>("destroyWhileHeld");
        QTest::newRow("released") << false;
        QTest::newRow("lock destroyed while held") << true;
    }

    void withoutAScreenSaverThePortalInhibits()
    {
        QFETCH(bool, destroyWhileHeld);
        const qsizetype before = m_portal->calls.size();
        const qsizetype screenSaverCalls = m_screenSaver.inhibited.size();
        auto lock = std::make_unique<ScreenWakeLock>();
        QSignalSpy handles(lock.get(), &ScreenWakeLock::portalHandleChanged);
        lock->setHeld(true);
        QTRY_VERIFY_WITH_TIMEOUT(!lock->portalHandle().isEmpty(), 20000);
        QCOMPARE(m_portal->calls.size(), before + 1);
        // A copy, since the second request below appends to the list and could move its elements.
        const FakePortal::Call call = m_portal->calls.last();
        QCOMPARE(call.flags, 8u);
        QCOMPARE(call.options.value(QStringLiteral("reason")).toString(), QStringLiteral("Playing video"));
        QCOMPARE(lock->portalHandle(), call.handle);
        QCOMPARE(handles.size(), 1);
        QVERIFY(!m_portal->closed.contains(call.handle));

        if (destroyWhileHeld)
            lock.reset();
        else
            lock->setHeld(false);
        QTRY_VERIFY_WITH_TIMEOUT(m_portal->closed.contains(call.handle), 20000);
        if (lock) {
            QVERIFY(lock->portalHandle().isEmpty());
            // Held again: a new request, on the portal again.
            lock->setHeld(true);
            QTRY_VERIFY_WITH_TIMEOUT(!lock->portalHandle().isEmpty(), 20000);
            QVERIFY(lock->portalHandle() != call.handle);
            const QString second = lock->portalHandle();
            lock.reset();
            QTRY_VERIFY_WITH_TIMEOUT(m_portal->closed.contains(second), 20000);
        }
        QCOMPARE(m_screenSaver.inhibited.size(), screenSaverCalls);
    }

    // Playback stopped, or the player closed, while the portal was still answering: the handle
    // that comes afterwards is closed all the same.
    void aHandleGrantedTooLateIsClosed_data()
    {
        QTest::addColumn<bool>("lockGone");
        QTest::newRow("released before the answer") << false;
        QTest::newRow("lock gone before the answer") << true;
    }

    void aHandleGrantedTooLateIsClosed()
    {
        QFETCH(bool, lockGone);
        const qsizetype before = m_portal->calls.size();
        m_portal->holdAnswers = true;
        auto lock = std::make_unique<ScreenWakeLock>();
        lock->setHeld(true);
        // The call has now reached the portal and is unanswered, so the release below falls
        // between request and answer.
        QTRY_COMPARE_WITH_TIMEOUT(m_portal->held.size(), 1, 20000);
        if (lockGone)
            lock.reset();
        else
            lock->setHeld(false);
        m_portal->holdAnswers = false;
        m_portal->answerHeldCalls();
        // Letting go must not have sent a second request.
        QCOMPARE(m_portal->calls.size(), before + 1);
        QTRY_VERIFY_WITH_TIMEOUT(m_portal->closed.contains(m_portal->calls.last().handle), 20000);
        if (lock)
            QVERIFY(lock->portalHandle().isEmpty());
    }

    void cleanupTestCase()
    {
        // Runs even when initTestCase() skipped before creating the portal.
        if (!m_portal)
            return;
        // Every handle given out is closed again; a close may still be on its way over the bus.
        for (const FakePortal::Call &call : std::as_const(m_portal->calls))
            QTRY_VERIFY2_WITH_TIMEOUT(m_portal->closed.contains(call.handle), qPrintable(call.handle), 20000);
    }
};

// D-Bus delivery needs an application object and event loop, but no display.
QTEST_GUILESS_MAIN(TestWakeLock)
#include "tst_wake_lock.moc"
