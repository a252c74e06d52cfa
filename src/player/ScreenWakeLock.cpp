#include "player/ScreenWakeLock.h"

#include "player/PlayerLog.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>

namespace {

const QString Service = QStringLiteral("org.freedesktop.ScreenSaver");
const QString Path = QStringLiteral("/org/freedesktop/ScreenSaver");

QDBusMessage screenSaverCall(const QString &method)
{
    return QDBusMessage::createMethodCall(Service, Path, Service, method);
}

void uninhibit(uint cookie)
{
    QDBusMessage call = screenSaverCall(QStringLiteral("UnInhibit"));
    call << cookie;
    QDBusConnection::sessionBus().asyncCall(call);
}

} // namespace

ScreenWakeLock::ScreenWakeLock(QObject *parent) : QObject(parent) {}

ScreenWakeLock::~ScreenWakeLock()
{
    m_wanted = false;
    release();
}

void ScreenWakeLock::setHeld(bool held)
{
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
    if (m_cookie != 0 || m_requesting)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = screenSaverCall(QStringLiteral("Inhibit"));
    call << QStringLiteral("Telvora") << QStringLiteral("Playing video");
    m_requesting = true;
    // Not a child of this lock: a cookie granted after the lock is gone (the player closed while
    // the request was under way) must still be handed back, or the screen never sleeps again
    // while the program runs.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
            [self = QPointer<ScreenWakeLock>(this)](QDBusPendingCallWatcher *finished) {
                finished->deleteLater();
                const QDBusPendingReply<uint> reply = *finished;
                if (self)
                    self->m_requesting = false;
                if (reply.isError()) {
                    qCDebug(lcPlayer) << "no screen saver to inhibit:" << reply.error().message();
                    return;
                }
                if (!self) {
                    uninhibit(reply.value());
                    return;
                }
                self->m_cookie = reply.value();
                Q_EMIT self->cookieChanged(self->m_cookie);
                // Playback may have stopped while the request was under way.
                if (!self->m_wanted)
                    self->release();
            });
}

void ScreenWakeLock::release()
{
    if (m_cookie == 0)
        return;
    uninhibit(m_cookie);
    m_cookie = 0;
    Q_EMIT cookieChanged(0);
}
