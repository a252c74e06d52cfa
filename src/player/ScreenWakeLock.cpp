#include "player/ScreenWakeLock.h"

#include "player/PlayerLog.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {

const QString Service = QStringLiteral("org.freedesktop.ScreenSaver");
const QString Path = QStringLiteral("/org/freedesktop/ScreenSaver");

QDBusMessage screenSaverCall(const QString &method)
{
    return QDBusMessage::createMethodCall(Service, Path, Service, method);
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
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *finished) {
        finished->deleteLater();
        m_requesting = false;
        const QDBusPendingReply<uint> reply = *finished;
        if (reply.isError()) {
            qCDebug(lcPlayer) << "no screen saver to inhibit:" << reply.error().message();
            return;
        }
        m_cookie = reply.value();
        Q_EMIT cookieChanged(m_cookie);
        // Playback may have stopped while the request was under way.
        if (!m_wanted)
            release();
    });
}

void ScreenWakeLock::release()
{
    if (m_cookie == 0)
        return;
    QDBusMessage call = screenSaverCall(QStringLiteral("UnInhibit"));
    call << m_cookie;
    QDBusConnection::sessionBus().asyncCall(call);
    m_cookie = 0;
    Q_EMIT cookieChanged(0);
}
