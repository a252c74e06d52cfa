#pragma once

#include <QObject>
#include <QString>

// Keeps the screen from blanking while held: through org.freedesktop.ScreenSaver on the session
// bus, or, where that service is missing (sandboxes, desktops that only offer the portal),
// through the desktop portal's Inhibit with the "idle" flag, released by closing the request it
// returns. Calls are asynchronous, and without either service (or without a session bus) nothing
// happens.
class ScreenWakeLock : public QObject {
    Q_OBJECT

public:
    explicit ScreenWakeLock(QObject *parent = nullptr);
    ~ScreenWakeLock() override;

    void setHeld(bool held);
    bool isHeld() const { return m_wanted; }
    // The screen saver's inhibition cookie while it holds one, otherwise 0.
    uint cookie() const { return m_cookie; }
    // The portal's request handle while the portal holds the inhibition, otherwise empty.
    QString portalHandle() const { return m_portalHandle; }

Q_SIGNALS:
    void cookieChanged(uint cookie);
    void portalHandleChanged(const QString &handle);

private:
    void inhibit();
    void inhibitThroughPortal();
    void release();

    bool m_wanted = false;
    bool m_requesting = false;
    uint m_cookie = 0;
    QString m_portalHandle;
};
