#pragma once

#include <QProcess>
#include <QString>

// The demo IPTV server (tools/demo-server/serve) on a free port for one test, stopped when the
// test ends. Its first line of output tells where it listens and how to sign in.
class DemoServerProcess {
public:
    ~DemoServerProcess();

    // Starts the server of the checkout at `sourceDir`, keeping generated media in `cacheDir`, and
    // waits for its first line (up to two minutes: the first run makes media). On failure
    // `error` says why.
    bool start(const QString &sourceDir, const QString &cacheDir, QString *error);
    void stop();
    // Waits until the media files exist (the first run on a machine makes them, about a
    // minute): until then a stream request waits for them, longer than a player's time-out.
    bool waitForMedia(QString *error);

    QString url() const { return m_url; }
    QString username() const { return m_username; }
    QString password() const { return m_password; }

private:
    QProcess m_process;
    QString m_url;
    QString m_username;
    QString m_password;
};
