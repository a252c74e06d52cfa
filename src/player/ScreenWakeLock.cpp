/*
 * Turns the wish to keep the screen on into D-Bus requests whose answers arrive later. setHeld
 * records the wish and starts or ends an inhibition; the screen saver is asked first, and an error
 * from it leads to the portal if the wish still stands. Since the wish can change while a request
 * is under way, the reply handlers look at m_wanted again after storing what they were granted.
 * What is held is either a cookie or a portal handle, and release gives back whichever is present.
 */
#include "player/ScreenWakeLock.h"

#include "player/PlayerLog.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QVariantMap>

namespace {

const QString Service = QStringLiteral("org.freedesktop.ScreenSaver");
const QString Path = QStringLiteral("/org/freedesktop/ScreenSaver");

const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString PortalInhibit = QStringLiteral("org.freedesktop.portal.Inhibit");
const QString PortalRequest = QStringLiteral("org.freedesktop.portal.Request");
// The portal's flag for "the session going idle", which blanks the screen.
constexpr uint PortalIdleFlag = 8;

const QString Reason = QStringLiteral("Playing video");

QDBusMessage screenSaverCall(const QString &method)
{
    return QDBusMessage::createMethodCall(Service, Path, Service, method);
}

// The reply is not awaited, so this also works from the destructor and from a reply handler whose
// lock is gone.
void uninhibit(uint cookie)
{
    QDBusMessage call = screenSaverCall(QStringLiteral("UnInhibit"));
    call << cookie;
    QDBusConnection::sessionBus().asyncCall(call);
}

// The handle is itself the object path of the request, so Close is addressed to it and not to the
// portal's main object.
void closePortalRequest(const QString &handle)
{
    QDBusConnection::sessionBus().asyncCall(
        QDBusMessage::createMethodCall(PortalService, handle, PortalRequest, QStringLiteral("Close")));
}

} // namespace

ScreenWakeLock::ScreenWakeLock(QObject *parent) : QObject(parent) {}

ScreenWakeLock::~ScreenWakeLock()
{
    // A reply still under way is not waited for; its handler finds the lock gone and gives the
    // grant back itself.
    m_wanted = false;
    release();
}

void ScreenWakeLock::setHeld(bool held)
{
    // Repeated calls with the same value must not start a second request or release twice.
    if (m_wanted == held)
        return;
    m_wanted = held;
    if (held)
        inhibit();
    else
        release();
}

void ScreenWakeLock::inhibit()
{
    // At most one grant or request exists at a time. If the lock is held, dropped and held again
    // before the first reply, the second hold stops here, and the reply finds m_wanted true and
    // keeps the grant.
    if (m_cookie != 0 || !m_portalHandle.isEmpty() || m_requesting)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The wish stays recorded, but nothing retries by itself: the next attempt comes when setHeld
    // goes to false and back to true.
    if (!bus.isConnected())
        return;
    QDBusMessage call = screenSaverCall(QStringLiteral("Inhibit"));
    call << QStringLiteral("Telvora") << Reason;
    m_requesting = true;
    // Not a child of this lock: a cookie granted after the lock is gone (the player closed while
    // the request was under way) must still be handed back, or the screen never sleeps again
    // while the program runs.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    // The watcher is also the context of the connection. With the lock as context, its destruction
    // would cut the connection and the late cookie would be lost.
    connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
            [self = QPointer<ScreenWakeLock>(this)](QDBusPendingCallWatcher *finished) {
                // The watcher has no parent, so it must free itself.
                finished->deleteLater();
                const QDBusPendingReply<uint> reply = *finished;
                if (reply.isError()) {
                    qCDebug(lcPlayer) << "no screen saver to inhibit:" << reply.error().message();
                    if (!self)
                        return;
                    // Cleared even when the portal is tried next, as inhibitThroughPortal sets it
                    // again for its own request.
                    self->m_requesting = false;
                    if (self->m_wanted)
                        self->inhibitThroughPortal();
                    return;
                }
                if (!self) {
                    uninhibit(reply.value());
                    return;
                }
                self->m_requesting = false;
                self->m_cookie = reply.value();
                Q_EMIT self->cookieChanged(self->m_cookie);
                // Playback may have stopped while the request was under way.
                if (!self->m_wanted)
                    self->release();
            });
}

void ScreenWakeLock::inhibitThroughPortal()
{
    QDBusMessage call = QDBusMessage::createMethodCall(PortalService, PortalPath, PortalInhibit, QStringLiteral("Inhibit"));
    // No parent window to name: the portal then asks nothing of the user for idle inhibition.
    call << QString() << PortalIdleFlag << QVariantMap{{QStringLiteral("reason"), Reason}};
    m_requesting = true;
    // As above: a handle returned after the lock is gone is closed all the same.
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call));
    connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
            [self = QPointer<ScreenWakeLock>(this)](QDBusPendingCallWatcher *finished) {
                finished->deleteLater();
                const QDBusPendingReply<QDBusObjectPath> reply = *finished;
                if (self)
                    self->m_requesting = false;
                if (reply.isError()) {
                    qCDebug(lcPlayer) << "no portal to inhibit idling:" << reply.error().message();
                    return;
                }
                const QString handle = reply.value().path();
                if (!self) {
                    closePortalRequest(handle);
                    return;
                }
                // Stored before the check of m_wanted, because release closes just the handle it
                // finds in the member.
                self->m_portalHandle = handle;
                Q_EMIT self->portalHandleChanged(handle);
                if (!self->m_wanted)
                    self->release();
            });
}

// Does nothing when nothing is held, so repeated calls do no harm. The members are cleared before
// their signals, so a handler that calls back in cannot give the same grant back twice.
void ScreenWakeLock::release()
{
    if (m_cookie != 0) {
        uninhibit(m_cookie);
        m_cookie = 0;
        Q_EMIT cookieChanged(0);
    }
    if (!m_portalHandle.isEmpty()) {
        closePortalRequest(m_portalHandle);
        m_portalHandle.clear();
        Q_EMIT portalHandleChanged(QString());
    }
}
