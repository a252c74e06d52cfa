/*
 * Runs the demo server as a child process and talks to it through three channels: its first output
 * line gives the address and sign-in, its error output is the request log, and closing its input
 * asks it to stop. A successful start has to come first, since the media check builds its address
 * from what that line said.
 */
#include "support/DemoServerProcess.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTest>

DemoServerProcess::~DemoServerProcess()
{
    stop();
}

bool DemoServerProcess::start(const QString &sourceDir, const QString &cacheDir, QString *error,
                              const QStringList &extraArguments)
{
    const QString serve = sourceDir + QStringLiteral("/tools/demo-server/serve");
    // Checked beforehand so the error names the path.
    if (!QFileInfo(serve).isExecutable()) {
        *error = serve + QStringLiteral(" is not executable");
        return false;
    }
    // The request log of --verbose is read here; otherwise the server's notes go to our stderr.
    const bool verbose = extraArguments.contains(QStringLiteral("--verbose"));
    m_process.setProcessChannelMode(verbose ? QProcess::SeparateChannels : QProcess::ForwardedErrorChannel);
    // The server watches its standard input, so it also stops if the test process dies and the
    // pipe closes.
    m_process.start(serve, QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--stop-on-stdin-eof"),
                                       QStringLiteral("--cache"), cacheDir}
                               + extraArguments);
    if (!m_process.waitForStarted(10000)) {
        *error = m_process.errorString();
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    // Waits in slices of a second, so a server that exits early ends the loop long before the two
    // minutes are up. In that case the line read below is empty and fails the match.
    while (!m_process.canReadLine() && clock.elapsed() < 120000 && m_process.state() == QProcess::Running)
        m_process.waitForReadyRead(1000);
    const QString first = QString::fromUtf8(m_process.readLine()).trimmed();
    // Anchored at both ends, so a partial or decorated line is refused. The three groups are the
    // address with its port, the user name and the password.
    static const QRegularExpression line(
        QStringLiteral("^DEMO_SERVER url=(http://127\\.0\\.0\\.1:\\d+) username=(\\S+) password=(\\S+)$"));
    const QRegularExpressionMatch match = line.match(first);
    if (!match.hasMatch()) {
        *error = QStringLiteral("unexpected first line: ") + first;
        return false;
    }
    m_url = match.captured(1);
    m_username = match.captured(2);
    m_password = match.captured(3);
    return true;
}

// Output arrives in arbitrary pieces, so only text up to the last newline is split into lines.
// After "one\ntw", "one" is stored and "tw" waits for the rest. Stored lines are kept, so each
// call counts from the start of the server.
int DemoServerProcess::requestsContaining(const QString &fragment)
{
    m_partialLine += m_process.readAllStandardError();
    const qsizetype end = m_partialLine.lastIndexOf('\n');
    if (end >= 0) {
        for (const QByteArray &line : m_partialLine.left(end).split('\n'))
            m_requestLines.append(QString::fromUtf8(line));
        m_partialLine.remove(0, end + 1);
    }
    int count = 0;
    for (const QString &line : std::as_const(m_requestLines))
        count += line.contains(QLatin1String("\"GET ")) && line.contains(fragment) ? 1 : 0;
    return count;
}

// Harmless to call twice: a stopped or never started process returns at once. The destructor
// relies on this after an explicit stop.
void DemoServerProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.closeWriteChannel(); // the server stops at end of input
    if (!m_process.waitForFinished(15000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool DemoServerProcess::waitForMedia(QString *error)
{
    QNetworkAccessManager network;
    QElapsedTimer clock;
    clock.start();
    QString state;
    while (clock.elapsed() < 15 * 60 * 1000) {
        QNetworkReply *reply = network.get(QNetworkRequest(QUrl(m_url + QStringLiteral("/demo/info"))));
        // qWaitFor runs the event loop, which the network reply needs to make progress. An aborted
        // reply normally leaves an empty state, so the loop simply asks again.
        if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000))
            reply->abort();
        state = QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("media")).toString();
        reply->deleteLater();
        if (state == QLatin1String("ready"))
            return true;
        // A reported failure is final and ends the wait early; its text goes into the error.
        if (state.startsWith(QLatin1String("failed")))
            break;
        QTest::qWait(1000);
    }
    *error = QStringLiteral("demo media not ready: ") + state;
    return false;
}
