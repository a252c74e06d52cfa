#pragma once

#include "support/DemoServerProcess.h"

#include <QObject>

// The demo IPTV server for Qt Quick Tests that play real media, exposed as `DemoServer`
// (import TelvoraTest). Nothing starts until a test calls start(), so tests that never use it
// pay nothing:
//   verify(DemoServer.start(), DemoServer.error)
//   ActiveSourceState.requestLoginXtream("Demo", DemoServer.password, DemoServer.url, DemoServer.username)
class QmlDemoServer : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString url READ url NOTIFY started)
    Q_PROPERTY(QString username READ username NOTIFY started)
    Q_PROPERTY(QString password READ password NOTIFY started)
    Q_PROPERTY(QString error READ error NOTIFY started)

public:
    using QObject::QObject;

    // Starts the server once and waits for its media; false (with `error`) when it cannot.
    Q_INVOKABLE bool start();

    QString url() const { return m_process.url(); }
    QString username() const { return m_process.username(); }
    QString password() const { return m_process.password(); }
    QString error() const { return m_error; }

Q_SIGNALS:
    void started();

private:
    DemoServerProcess m_process;
    bool m_running = false;
    QString m_error;
};
