#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// The demo IPTV server (tools/demo-server/serve) on a free port for one test, stopped when the
// test ends. Its first line of output tells where it listens and how to sign in.
class DemoServerProcess {
public:
    ~DemoServerProcess();

    // Starts the server of the checkout at `sourceDir`, keeping generated media in `cacheDir`, and
    // waits for its first line (up to two minutes: the first run makes media). `extraArguments`
    // go to the server as they are. On failure `error` says why.
    bool start(const QString &sourceDir, const QString &cacheDir, QString *error,
               const QStringList &extraArguments = {});
    void stop();
    // Waits until the media files exist (the first run on a machine makes them, about a
    // minute): until then a stream request waits for them, longer than a player's time-out.
    bool waitForMedia(QString *error);

    // With "--verbose" among the arguments: how many requests so far had `fragment` in their
    // request line (the server logs each one as it answers it).
    int requestsContaining(const QString &fragment);

    QString url() const { return m_url; }
    QString username() const { return m_username; }
    QString password() const { return m_password; }

private:
    QProcess m_process;
    QStringList m_requestLines;
    QByteArray m_partialLine;
    QString m_url;
    QString m_username;
    QString m_password;
};
