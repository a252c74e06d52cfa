// Every way a server can misbehave, through the real ApiClient, XtreamService and M3uService
// against local servers: a sign-in, a channel list and a playlist download each end with the
// failure kind and text a user is shown (or, for a playlist, with what it holds), before their
// deadline, never showing the address or the credentials, and a huge reply is not held in
// memory several times over.
#include "core/network/ApiClient.h"
#include "data/services/M3uService.h"
#include "data/services/XtreamService.h"
#include "support/AppFailures.h"
#include "support/LocalHttpServer.h"
#include "support/TestFutures.h"

#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QtTest>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;
using Response = LocalHttpServer::Response;

namespace {

// verifyNothingSecret searches each failure text for these two strings as they stand, so they must
// stay unlike anything an expected message could contain.
const QString User = QStringLiteral("alice.user");
const QString Password = QStringLiteral("s3cr3t-P4ss");
// Every timeout of the two shared services is this one value. It has to stay well below the 15
// seconds the test itself waits for a call, or a late timeout would look like a call that hangs.
constexpr auto Deadline = 1500ms;

// A sign-in answer that would succeed. Scenarios that fail in transport serve it on purpose: if
// the client let the fault pass, the call would succeed and the row would fail.
const QByteArray ActiveLogin = R"({"user_info": {"auth": 1, "status": "Active", "exp_date": "1893456000"}})";

// Kilobytes of a process's memory figure from /proc/self/status ("VmRSS", "VmHWM").
qint64 memoryKb(const QByteArray &field)
{
    // A line reads like "VmRSS:   123456 kB". Cutting the name and colon, trimming and taking the
    // first word leaves "123456".
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The colon is part of the match, so a field whose name merely begins with the wanted one
        // is not taken for it.
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Starts counting the peak resident memory again from now; false where the kernel refuses.
bool resetPeakMemory()
{
    // Writing 5 lowers VmHWM to the present resident size. The write is buffered and reaches the
    // kernel when the file object is destroyed on return, so figures read after this call are the
    // ones that count.
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

// AddressSanitizer keeps freed memory in quarantine and pads every block, so a memory figure says
// nothing about how many copies the code holds.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool AddressSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// GCC defines a macro while Clang answers through __has_feature. That test needs its own nested
// #if, because a compiler without __has_feature could not parse the call even behind a defined()
// check on the same line.
constexpr bool AddressSanitized = true;
#else
constexpr bool AddressSanitized = false;
#endif
#else
constexpr bool AddressSanitized = false;
#endif

} // namespace

// Each row of the first test has prepare() set up the fault, starts three calls through the shared
// services and compares how each ends with the row's columns. The second test uses the shared
// ApiClient with services of its own and a server in another process. cleanup() runs after every
// row, so no server or trusted certificate reaches the next one.
class TestNetworkFaults : public QObject {
    Q_OBJECT

private:
    // Built afresh by prepare() for every row and dropped by cleanup(). m_tls stays null except in
    // the two https scenarios.
    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<LocalHttpServer> m_tls;
    // Copied when the test object is built, before a row can add a trusted certificate, so
    // cleanup() has the untouched configuration to put back.
    QSslConfiguration m_platformTls = QSslConfiguration::defaultConfiguration();
    // Must be declared before the two services: their initializers take its address, and members
    // are destroyed in reverse order, so it also outlives them.
    ApiClient m_api;
    XtreamService m_xtream{&m_api, XtreamTimeouts{Deadline, Deadline}};
    M3uService m_m3u{&m_api, Deadline};

    // The server address a scenario's three calls go to, with its answers in place.
    QString prepare(const QString &scenario)
    {
        // An empty return value means a server could not listen, which the caller checks.
        // Scenarios that need routes of their own return early; the others only replace the answer
        // and fall through to the shared routes at the end.
        m_server = std::make_unique<LocalHttpServer>();
        if (!m_server->listen())
            return {};
        // The answer when no branch replaces it. A row whose name matches no branch would
        // therefore get a working sign-in, so row names and the strings compared here must change
        // together.
        Response answer = Response::json(ActiveLogin);
        if (scenario == u"connection refused") {
            // Listening on port 0 lets the system pick a free port. Closing the socket again
            // leaves an address where nothing listens, so connecting to it is refused at once.
            QTcpServer closed;
            closed.listen(QHostAddress::LocalHost, 0);
            const quint16 port = closed.serverPort();
            closed.close();
            return QStringLiteral("http://127.0.0.1:%1").arg(port);
        } else if (scenario == u"reset in the middle of the body") {
            answer = Response::resetMidBody(QByteArray(300000, ' '), 2000);
        } else if (scenario == u"accepts and never answers") {
            answer = Response::neverAnswer();
        } else if (scenario == u"drips a byte a second") {
            // The login text is 72 bytes, so at one byte a second it would need over a minute.
            // Data keeps arriving all that time, so only a limit on the whole call ends it in 1.5
            // seconds, not one on silence.
            answer = Response::drip(ActiveLogin, 1, 1000);
        } else if (scenario == u"six redirects") {
            // The chain enters at /hop/6 and counts down to /hop/0, which takes seven redirects in
            // all: one to enter and six between hops. The query is passed along at each step, so a
            // client that followed to the end would still send its sign-in there.
            m_server->route("/player_api.php", [](const LocalHttpServer::Request &request) {
                return Response::redirect("/hop/6?" + request.query());
            });
            m_server->route("/playlist.m3u", Response::redirect("/hop/6"));
            // The handler runs long after the loop has ended, so it holds its own copy of n;
            // /hop/3, for example, points to /hop/2.
            for (int n = 6; n > 0; --n)
                m_server->route("/hop/" + QByteArray::number(n), [n](const LocalHttpServer::Request &request) {
                    return Response::redirect("/hop/" + QByteArray::number(n - 1) + "?" + request.query());
                });
            // The end of the chain is a valid login, so a client without a redirect limit would
            // sign in and the row would catch it.
            m_server->route("/hop/0", Response::json(ActiveLogin));
            return m_server->baseUrl();
        } else if (scenario == u"https redirects to http") {
            m_tls = std::make_unique<LocalHttpServer>(LocalHttpServer::Tls::SelfSigned);
            if (!m_tls->listen())
                return {};
            // Copied into the handler by value, because this local is gone by the time a request
            // arrives.
            const QByteArray plain = m_server->baseUrl().toUtf8();
            m_tls->route("/player_api.php", [plain](const LocalHttpServer::Request &request) {
                return Response::redirect(plain + "/player_api.php?" + request.query());
            });
            m_tls->route("/playlist.m3u", Response::redirect(plain + "/playlist.m3u"));
            // The plain server gives good answers at both redirect targets. The calls can then
            // only fail because the step from https to http is refused, not because of what lies
            // behind it.
            m_server->route("/player_api.php", Response::json(ActiveLogin));
            m_server->route("/playlist.m3u", Response::withBody("#EXTM3U\n", "audio/x-mpegurl"));
            return m_tls->baseUrl();
        } else if (scenario == u"self-signed certificate") {
            // Same kind of server as in the redirect scenario, but here the test does not add its
            // certificate to the trusted ones, so the handshake fails and these good answers are
            // never delivered.
            m_tls = std::make_unique<LocalHttpServer>(LocalHttpServer::Tls::SelfSigned);
            if (!m_tls->listen())
                return {};
            m_tls->route("/player_api.php", Response::json(ActiveLogin));
            m_tls->route("/playlist.m3u", Response::withBody("#EXTM3U\n", "audio/x-mpegurl"));
            return m_tls->baseUrl();
        } else if (scenario == u"500") {
            answer = Response::withStatus(500, "<h1>Internal Server Error</h1>");
        } else if (scenario == u"404") {
            answer = Response::withStatus(404, "<h1>Not Found</h1>");
        } else if (scenario == u"HTML instead of JSON") {
            answer = Response::withBody("<!DOCTYPE html><html><body><h1>Welcome to nginx!</h1></body></html>",
                                        "text/html");
        } else if (scenario == u"empty body") {
            answer = Response::withBody(QByteArray(), "application/json");
        } else if (scenario == u"declared UTF-8 but is not") {
            // The byte E9 opens a three-byte sequence in UTF-8, but a quote follows it, so the
            // text cannot be decoded as the header declares.
            answer = Response::withBody("{\"user_info\": {\"auth\": 1, \"message\": \"caf\xe9\"}}",
                                        "application/json; charset=utf-8");
        } else if (scenario == u"auth 0") {
            answer = Response::json(R"({"user_info": {"auth": 0}})");
        } else if (scenario == u"expired account") {
            answer = Response::json(R"({"user_info": {"auth": 0, "status": "Expired", "exp_date": "1500000000"}})");
        }
        // Sign-in and channel list share the first path and the playlist uses the second, so one
        // answer reaches all three calls.
        m_server->route("/player_api.php", answer);
        m_server->route("/playlist.m3u", answer);
        return m_server->baseUrl();
    }

    // The bare host is searched for as well as the full address, since a message could name the
    // host without scheme or port. A failed check here returns only from this helper: the test is
    // marked failed, but its caller runs on.
    void verifyNothingSecret(const FailureInfo &failure, const QString &server)
    {
        for (const QString &secret : {User, Password, server, QStringLiteral("127.0.0.1")})
            QVERIFY2(!failure.message.contains(secret), qPrintable(failure.message));
    }

private Q_SLOTS:
    // The default TLS configuration belongs to the whole process. Without restoring it, a
    // certificate trusted for one row would still be trusted in the next.
    void cleanup()
    {
        m_tls.reset();
        m_server.reset();
        QSslConfiguration::setDefaultConfiguration(m_platformTls);
    }

    // The row name is also the scenario handed to prepare(). Each call has two columns, the kind
    // of failure and its text; for a call that succeeds the kind is "none" and the text is a
    // count.
    void everyCallFailsAsTheUserIsTold_data()
    {
        QTest::addColumn<QString>("signInKind");
        QTest::addColumn<QString>("signInText");
        QTest::addColumn<QString>("listKind");
        QTest::addColumn<QString>("listText");
        // For a playlist: a failure kind, or "none" and how many entries it held.
        QTest::addColumn<QString>("playlistKind");
        QTest::addColumn<QString>("playlistText");

        const QString unreachable = AppMessages::unreachable();
        const QString timedOut = AppMessages::timedOut();
        const QString format = AppMessages::unexpectedFormat();
        const QString net = QStringLiteral("NetworkException");
        const QString timeout = QStringLiteral("TimeoutExceptionApp");
        const QString parse = QStringLiteral("ParseException");
        const QString none = QStringLiteral("none");
        const QString emptyPlaylist = QStringLiteral("0 entries");
        // The test builds its count as a number followed by "entries", without a singular form, so
        // this spelling has to match it.
        const QString oneLine = QStringLiteral("1 entries");

        QTest::newRow("connection refused") << net << unreachable << net << unreachable << net << unreachable;
        QTest::newRow("reset in the middle of the body") << net << unreachable << net << unreachable << net << unreachable;
        QTest::newRow("accepts and never answers") << timeout << timedOut << timeout << timedOut << timeout << timedOut;
        QTest::newRow("drips a byte a second") << timeout << timedOut << timeout << timedOut << timeout << timedOut;
        const QString unknown = QStringLiteral("UnknownApiException");
        const QString tooMany = QStringLiteral("The server redirected too many times.");
        QTest::newRow("six redirects") << unknown << tooMany << unknown << tooMany << unknown << tooMany;
        const QString insecure = QStringLiteral("The server redirected to an insecure address.");
        QTest::newRow("https redirects to http") << unknown << insecure << unknown << insecure << unknown << insecure;
        const QString certificate = AppMessages::secureConnectionFailed();
        QTest::newRow("self-signed certificate") << net << certificate << net << certificate << net << certificate;
        const QString status500 = QStringLiteral("Server responded with status 500.");
        QTest::newRow("500") << unknown << status500 << unknown << status500 << unknown << status500;
        QTest::newRow("404") << QStringLiteral("NotFoundException") << AppMessages::notFound()
                             << QStringLiteral("NotFoundException") << AppMessages::notFound()
                             << QStringLiteral("NotFoundException") << AppMessages::notFound();
        // A web page is no playlist, but the reader is lenient: each text line is a media line.
        QTest::newRow("HTML instead of JSON") << parse << format << parse << format << none << oneLine;
        // An empty body is not JSON, so sign-in and list fail, while a playlist without lines is
        // simply one without entries.
        QTest::newRow("empty body") << parse << format << parse << format << none << emptyPlaylist;
        const QString notUtf8 = QStringLiteral("The server's reply is not valid UTF-8 text.");
        QTest::newRow("declared UTF-8 but is not") << unknown << notUtf8 << unknown << notUtf8 << unknown << notUtf8;
        // Account answers are the sign-in's business; a list call takes a non-list as no items.
        QTest::newRow("auth 0") << QStringLiteral("AuthException") << AppMessages::invalidCredentials() << none
                                << QStringLiteral("0 channels") << none << oneLine;
        // Unlike the row before, this answer carries a status, and the sign-in text names it
        // instead of blaming the credentials. The JSON is a single line, hence one playlist entry.
        QTest::newRow("expired account") << QStringLiteral("AuthException") << AppMessages::accountStatus(QStringLiteral("Expired"))
                                         << none << QStringLiteral("0 channels") << none << oneLine;
    }

    void everyCallFailsAsTheUserIsTold()
    {
        QFETCH(QString, signInKind);
        QFETCH(QString, signInText);
        QFETCH(QString, listKind);
        QFETCH(QString, listText);
        QFETCH(QString, playlistKind);
        QFETCH(QString, playlistText);
        const QString scenario = QString::fromUtf8(QTest::currentDataTag());
        const QString server = prepare(scenario);
        QVERIFY2(!server.isEmpty(), "the local server did not start");
        if (scenario == u"https redirects to http") {
            // Trusted, so that the redirect is what fails.
            QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
            // Has to happen before the calls start, as the default configuration is what new
            // connections pick up.
            trusting.addCaCertificate(m_tls->certificate());
            QSslConfiguration::setDefaultConfiguration(trusting);
        }

        // The three calls run at once, as after a sign-in; each must end by its deadline.
        QElapsedTimer clock;
        clock.start();
        const auto signIn = m_xtream.authenticate(server, User, Password);
        const auto list = m_xtream.getLiveStreams(server, User, Password);
        const auto playlist = m_m3u.fetchAndParse(server + QStringLiteral("/playlist.m3u"));
        // The three futures have different result types; converting them to QFuture<void> lets one
        // loop wait for all. The 15 seconds are the test's own limit, ten times the deadline, so a
        // call that never ends fails the row instead of hanging it.
        for (const QFuture<void> &call : {QFuture<void>(signIn), QFuture<void>(list), QFuture<void>(playlist)})
            QVERIFY2(awaitFinished(call, 15000), "a call did not finish");

        const FailureInfo signInFailure = failureInfo(failureOf(signIn));
        QCOMPARE(signInFailure.kind, signInKind);
        QCOMPARE(signInFailure.message, signInText);
        verifyNothingSecret(signInFailure, server);

        const FailureInfo listFailure = failureInfo(failureOf(list));
        QCOMPARE(listFailure.kind, listKind);
        // The result may only be read when there was no failure, because result() on a failed
        // future throws the stored exception again.
        if (listKind == u"none")
            QCOMPARE(QStringLiteral("%1 channels").arg(list.result().size()), listText);
        else
            QCOMPARE(listFailure.message, listText);
        verifyNothingSecret(listFailure, server);

        const FailureInfo playlistFailure = failureInfo(failureOf(playlist));
        QCOMPARE(playlistFailure.kind, playlistKind);
        if (playlistKind == u"none")
            QCOMPARE(QStringLiteral("%1 entries").arg(playlist.result().size()), playlistText);
        else
            QCOMPARE(playlistFailure.message, playlistText);
        verifyNothingSecret(playlistFailure, server);
    }

    // A 200 MB reply that is not what was asked for: the sign-in refuses it and the playlist
    // reader finds nothing in it, neither holding several copies of it at once (the download
    // buffer and one working copy at most).
    void hugeReplyIsNotHeldSeveralTimesOver_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("kind");
        // The first column picks the branch of the test, the second is handed to the server script
        // to choose the reply.
        QTest::newRow("sign-in gets a web page") << "sign-in" << "html";
        QTest::newRow("playlist of comment lines") << "playlist" << "m3u";
    }

    void hugeReplyIsNotHeldSeveralTimesOver()
    {
        QFETCH(QString, call);
        QFETCH(QString, kind);
        constexpr int megabytes = 200;
        // The server runs as a separate process so that the memory it needs for the reply does not
        // count in this process's figures. Should a check fail early, the QProcess destructor
        // kills it.
        QProcess bigServer;
        // Only the error output is passed through to the test log. Standard output stays readable
        // here, because the port is announced on it.
        bigServer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        bigServer.start(QStringLiteral("python3"), {QStringLiteral(BIG_REPLY_SERVER), QString::number(megabytes), kind});
        QVERIFY(bigServer.waitForStarted(10000));
        QVERIFY(bigServer.waitForReadyRead(10000));
        // The script's first line looks like "PORT 41234"; dropping the first five characters
        // leaves the port number.
        const QByteArray first = bigServer.readLine().trimmed();
        QVERIFY2(first.startsWith("PORT "), first.constData());
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(QString::fromLatin1(first.mid(5)));
        if (!resetPeakMemory())
            QSKIP("this kernel does not let a process reset its peak memory figure");
        // Taken right after the reset and before the call, so that the later peak minus this
        // figure is the growth caused by handling the reply.
        const qint64 before = memoryKb("VmRSS");

        if (call == u"sign-in") {
            // The shared service would give up after 1.5 seconds, too soon for a reply this large.
            // The test waits 90 seconds, longer than the service's 60, so a slow transfer shows up
            // as a timeout failure and not as an unfinished call.
            XtreamService patient(&m_api, XtreamTimeouts{60s, 60s});
            const auto reply = patient.authenticate(base, User, Password);
            QVERIFY(awaitFinished(reply, 90000));
            const FailureInfo failure = failureInfo(failureOf(reply));
            QCOMPARE(failure.kind, QStringLiteral("ParseException"));
            QCOMPARE(failure.message, AppMessages::unexpectedFormat());
        } else {
            M3uService patient(&m_api, 60s);
            const auto entries = patient.fetchPlaylist(base + QStringLiteral("/huge.m3u"));
            QVERIFY(awaitFinished(entries, 90000));
            QCOMPARE(failureInfo(failureOf(entries)).kind, QStringLiteral("none"));
            QCOMPARE(entries.result()->size(), size_t(0));
        }
        // VmHWM is a high-water mark: buffers already freed by now still count in it.
        const qint64 peak = memoryKb("VmHWM");
        bigServer.closeWriteChannel();
        bigServer.waitForFinished(10000);
        // Comes after the checks on the outcome, so a sanitized build still verifies how the reply
        // was handled and skips only the memory limit.
        if (AddressSanitized)
            QSKIP("the reply was handled; its memory figure means nothing under AddressSanitizer");
        const double grownMb = double(peak - before) / 1024.0;
        qInfo("peak memory grew by %.0f MB for a %d MB reply", grownMb, megabytes);
        // The limit is 500 MB for a 200 MB reply. Two full copies take about 400 MB and leave room
        // for overhead; a third would reach 600 MB and fail.
        QVERIFY2(grownMb < 2.5 * megabytes, qPrintable(QStringLiteral("grew by %1 MB").arg(grownMb)));
    }
};

// The services need an event loop but no window, so the test runs without a display.
QTEST_GUILESS_MAIN(TestNetworkFaults)
#include "tst_network_faults.moc"
