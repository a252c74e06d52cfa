#pragma once

#include <QObject>
#include <QString>

// Keeps the screen saver away through org.freedesktop.ScreenSaver on the session bus. Calls
// are asynchronous, and without such a service (or without a session bus) nothing happens.
class ScreenWakeLock : public QObject {
    Q_OBJECT

public:
    explicit ScreenWakeLock(QObject *parent = nullptr);
    ~ScreenWakeLock() override;

    void setHeld(bool held);
    bool isHeld() const { return m_wanted; }
    // The inhibition cookie while the service holds one, otherwise 0.
    uint cookie() const { return m_cookie; }

Q_SIGNALS:
    void cookieChanged(uint cookie);

private:
    void inhibit();
    void release();

    bool m_wanted = false;
    bool m_requesting = false;
    uint m_cookie = 0;
};
