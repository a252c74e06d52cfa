/*
 * Runs ApiClient against a small HTTP server in the same process and checks what its futures give:
 * a result, or the kind and message of an app exception. Most tests route a response, ask for it,
 * wait with TELVORA_AWAIT and read the outcome through failureOfFuture(), where the kind "none"
 * means success. One client serves most tests, while init() makes a new server for each, so routes
 * and the request log start empty. The server answers from the test thread's event loop, so a test
 * that blocked this thread would also stop the answers. Later tests turn to deadlines, threads,
 * the life of a download's sink, and a client destroyed with requests still out.
 */
#include "core/json/SafeParse.h"
#include "core/json/SafeParseDocument.h"
#include "core/network/ApiClient.h"
#include "core/network/AppException.h"

#include "support/AppFailures.h"
#include "support/LocalHttpServer.h"
#include "support/TestFutures.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QSet>
#include <QThread>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QtTest>

#include <atomic>
#include <memory>

using namespace std::chrono_literals;
using Response = LocalHttpServer::Response;

namespace {

// A query the way Xtream calls carry credentials; no failure message may show any of it.
const QByteArray kSecretQuery = "?username=alice&password=s3cr3t-P4ss";

// Reduces a future of whatever type to a kind and a message that QCOMPARE can print. The tests
// call it once the future has finished.
template <typename T>
FailureInfo failureOfFuture(const QFuture<T> &future)
{
    return failureInfo(failureOf(future));
}

// Looks for the password, the host, the port and the "://" of an address. A failed QVERIFY2
// returns from this helper only: the test is marked as failed, but its caller runs on.
void verifyNoAddress(const QString &message, const LocalHttpServer &server)
{
    QVERIFY2(!message.contains(QStringLiteral("s3cr3t")), qPrintable(message));
    QVERIFY2(!message.contains(QStringLiteral("127.0.0.1")), qPrintable(message));
    QVERIFY2(!message.contains(QString::number(server.port())), qPrintable(message));
    QVERIFY2(!message.contains(QStringLiteral("://")), qPrintable(message));
}

// A sink that remembers what it was given and on which thread it was destroyed.
class RecordingSink : public QBuffer {
public:
    // The thread is noted in a shared variable outside the sink, so the test can still read it
    // when the sink is gone.
    explicit RecordingSink(std::shared_ptr<QThread *> destroyedOn) : m_destroyedOn(std::move(destroyedOn)) {}
    ~RecordingSink() override { *m_destroyedOn = QThread::currentThread(); }

private:
    std::shared_ptr<QThread *> m_destroyedOn;
};

QByteArray bodyOf(qsizetype size)
{
    // The bytes start out undefined, so the loop has to set each one. The alphabet repeats every
    // 26 bytes, which lets a lost or swapped piece show where a body of one letter would hide it.
    QByteArray body(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        body[i] = char('a' + i % 26);
    return body;
}

} // namespace

// Private slots are what QTest runs; initTestCase() and init() are called by it at set times and
// are not tests themselves.
class TestApiClient : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void statusMapping_data();
    void statusMapping();
    void emptyBodyIsTextButNotJson();
    void jsonOfEveryShapeIsYielded();
    void notJsonIsParseException_data();
    void notJsonIsParseException();
    void charsets_data();
    void charsets();
    void fiveRedirectsAreFollowedASixthFails();
    void socketFailures_data();
    void socketFailures();
    void untrustedCertificateFails();
    void trustedCertificateWorks();
    void deadlineFiresAtTheDeadlineNotEarlier();
    void deadlineCoversASlowTrickle();
    void lateAnswerIsDropped();
    void onlyOurUserAgentAndNoCookies();
    void sharesTheGivenManager();
    void aBusyCallerDoesNotHoldUpTheBody();
    void progressReachesTheCallersThread();
    void downloadHoldsItsSinkToTheEnd();
    void exchangesInFlightFailWhenTheClientGoes_data();
    void exchangesInFlightFailWhenTheClientGoes();

private:
    // Replaced before each test and each data row, so requests counted in one do not include those
    // of another.
    std::unique_ptr<LocalHttpServer> m_server;
    // Kept for the whole run. Some tests make a client of their own, because they need a given
    // manager, another thread or the client's destruction.
    std::unique_ptr<ApiClient> m_api;
};

// Runs once, before the first test. No manager is passed, so the client has to provide one.
void TestApiClient::initTestCase()
{
    m_api = std::make_unique<ApiClient>();
}

// Runs before each test function, and for tests with data before each row. A failed listen() ends
// the test here instead of showing up later as a puzzling network failure.
void TestApiClient::init()
{
    m_server = std::make_unique<LocalHttpServer>();
    QVERIFY2(m_server->listen(), qPrintable(m_server->errorString()));
}

void TestApiClient::statusMapping_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");

    // A body that parses. In the 401, 403 and 404 rows it shows that the status decides, not what
    // came with it.
    const QByteArray json = R"({"user_info": {"auth": 1}})";
    QTest::newRow("200") << 200 << json << "none" << QString();
    // The top of the 2xx range counts as success just like 200.
    QTest::newRow("299") << 299 << json << "none" << QString();
    QTest::newRow("401 with JSON") << 401 << json << "AuthException" << "Invalid server URL, username, or password.";
    QTest::newRow("403 with JSON") << 403 << json << "AuthException" << "Invalid server URL, username, or password.";
    QTest::newRow("404 with JSON") << 404 << json << "NotFoundException" << "That content could not be found on the server.";
    QTest::newRow("500") << 500 << QByteArray("oops") << "UnknownApiException" << "Server responded with status 500.";
    QTest::newRow("503") << 503 << QByteArray() << "UnknownApiException" << "Server responded with status 503.";
    // A client error without a kind of its own is reported like a server error, with its number in
    // the sentence.
    QTest::newRow("400") << 400 << QByteArray() << "UnknownApiException" << "Server responded with status 400.";
    QTest::newRow("418") << 418 << QByteArray() << "UnknownApiException" << "Server responded with status 418.";
}

void TestApiClient::statusMapping()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, kind);
    QFETCH(QString, message);

    m_server->route("/player_api.php", Response::json(body, status));
    // getRaw() does not parse, so what these rows show comes from the status alone. The route is
    // set up by its path and still answers when a query follows.
    const auto future = m_api->getRaw(m_server->url("/player_api.php" + kSecretQuery));
    TELVORA_AWAIT(future);
    const FailureInfo failure = failureOfFuture(future);
    QCOMPARE(failure.kind, kind);
    QCOMPARE(failure.message, message);
    // result() rethrows the exception of a failed future, so the body is compared only in the rows
    // that succeed.
    if (kind == u"none")
        QCOMPARE(future.result(), QString::fromUtf8(body));
}

void TestApiClient::emptyBodyIsTextButNotJson()
{
    // 204 means success without content. As text that is an empty string; as JSON it is a failure,
    // because an empty text is not a JSON value.
    m_server->route("/empty", Response::withStatus(204));
    const auto raw = m_api->getRaw(m_server->url("/empty"));
    TELVORA_AWAIT(raw);
    QCOMPARE(failureOfFuture(raw).kind, QStringLiteral("none"));
    QCOMPARE(raw.result(), QString());

    const auto json = m_api->getJson(m_server->url("/empty"));
    TELVORA_AWAIT(json);
    const FailureInfo failure = failureOfFuture(json);
    QCOMPARE(failure.kind, QStringLiteral("ParseException"));
    QCOMPARE(failure.message, QStringLiteral("The server returned data in an unexpected format."));
}

void TestApiClient::jsonOfEveryShapeIsYielded()
{
    m_server->route("/null", Response::json("null"));
    m_server->route("/list", Response::json(R"([{"name": "Caf\u00e9 \/ Bar"}, 2])"));
    m_server->route("/text", Response::json(R"("just text")"));

    // Three requests are out at once, each with its own future, so the answers must not get mixed
    // up.
    const auto nullReply = m_api->getJson(m_server->url("/null"));
    const auto listReply = m_api->getJson(m_server->url("/list"));
    const auto textReply = m_api->getJson(m_server->url("/text"));
    TELVORA_AWAIT(nullReply);
    TELVORA_AWAIT(listReply);
    TELVORA_AWAIT(textReply);
    // A JSON null is a proper answer: the future has a result whose root is null, which is not the
    // same as a failure.
    QVERIFY(nullReply.result().root().isNull());
    const SafeParse::Document list = listReply.result();
    QVERIFY(list.root().isArray());
    QCOMPARE(SafeParse::string(list.root().firstElement()["name"]), QStringLiteral("Café / Bar"));
    QCOMPARE(SafeParse::string(textReply.result().root()), QStringLiteral("just text"));
}

void TestApiClient::notJsonIsParseException_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    // The content type does not decide the outcome: a page marked as HTML and broken text marked
    // as JSON fail in the same way.
    QTest::newRow("html error page") << QByteArray("<html><body>Access denied</body></html>") << QByteArray("text/html");
    QTest::newRow("truncated JSON") << QByteArray(R"([{"stream_id": 1},)") << QByteArray("application/json");
    // The "[]" after the warning would parse by itself, but the body is taken as a whole and no
    // JSON is searched for inside it.
    QTest::newRow("PHP warning before JSON") << QByteArray("Warning: x in y\n[]") << QByteArray("application/json");
    QTest::newRow("blank") << QByteArray("   ") << QByteArray("application/json");
}

void TestApiClient::notJsonIsParseException()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    m_server->route("/api", Response::withBody(body, contentType));
    const auto future = m_api->getJson(m_server->url("/api" + kSecretQuery));
    TELVORA_AWAIT(future);
    const FailureInfo failure = failureOfFuture(future);
    QCOMPARE(failure.kind, QStringLiteral("ParseException"));
    QCOMPARE(failure.message, QStringLiteral("The server returned data in an unexpected format."));
}

void TestApiClient::charsets_data()
{
    QTest::addColumn<QByteArray>("contentType"); // null: no header at all
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");       // the text, or the failure kind after "!"

    const QByteArray utf8 = "Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac"; // Café 日本
    const QByteArray latin1 = "Caf\xe9";                          // Café in ISO-8859-1
    const QString cafeJapan = QStringLiteral("Café 日本");

    QTest::newRow("json without charset is UTF-8") << QByteArray("application/json") << utf8 << cafeJapan;
    // In UTF-8 the byte 0xe9 opens a sequence of three, and here nothing follows it. JSON without
    // a charset is held to UTF-8, so this fails instead of being read as Latin-1.
    QTest::newRow("json without charset, broken UTF-8") << QByteArray("application/json") << latin1
                                                        << "!UnknownApiException";
    QTest::newRow("json with latin1 charset") << QByteArray("application/json; charset=latin1") << latin1
                                              << QStringLiteral("Café");
    QTest::newRow("plain text, valid UTF-8, no charset") << QByteArray("text/plain") << utf8 << cafeJapan;
    // The same bytes as plain text do succeed: with no charset declared, text that is not valid
    // UTF-8 is read as Latin-1.
    QTest::newRow("plain text, Latin-1 bytes, no charset") << QByteArray("text/plain") << latin1
                                                           << QStringLiteral("Café");
    QTest::newRow("octet-stream, UTF-8") << QByteArray("application/octet-stream") << utf8 << cafeJapan;
    QTest::newRow("no content type, UTF-8") << QByteArray() << utf8 << cafeJapan;
    QTest::newRow("no content type, Latin-1") << QByteArray() << latin1 << QStringLiteral("Café");
    // A declared charset wins even over bytes that are valid UTF-8. The two bytes of é, 0xc3 and
    // 0xa9, come out as the two characters "Ã©".
    QTest::newRow("declared ISO-8859-1 is honoured") << QByteArray("text/plain; charset=ISO-8859-1") << utf8
                                                     << QString::fromLatin1(utf8);
    QTest::newRow("declared quoted UTF-8") << QByteArray("text/plain; charset=\"UTF-8\"") << utf8 << cafeJapan;
    // Once UTF-8 is declared there is no falling back to Latin-1, unlike in the rows without a
    // charset.
    QTest::newRow("declared UTF-8 with broken bytes") << QByteArray("text/plain;charset=utf-8") << latin1
                                                      << "!UnknownApiException";
    QTest::newRow("declared US-ASCII, ASCII bytes") << QByteArray("text/plain; charset=us-ascii") << QByteArray("plain")
                                                    << QStringLiteral("plain");
    // US-ASCII ends at 0x7f, so 0xe9 is refused and not passed through as Latin-1.
    QTest::newRow("declared US-ASCII with a high byte") << QByteArray("text/plain; charset=US-ASCII") << latin1
                                                        << "!UnknownApiException";
    // The Cyrillic table is not applied: each byte becomes the character of the same number, as in
    // the ISO-8859-1 row.
    QTest::newRow("other charset reads as Latin-1") << QByteArray("text/plain; charset=windows-1251") << utf8
                                                    << QString::fromLatin1(utf8);
}

void TestApiClient::charsets()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);

    m_server->route("/body", Response::withBody(body, contentType));
    const auto future = m_api->getRaw(m_server->url("/body" + kSecretQuery));
    TELVORA_AWAIT(future);
    const FailureInfo failure = failureOfFuture(future);
    // A leading "!" marks a row that must fail; the rest is the kind, so "!UnknownApiException" is
    // compared without its first character. The sentence is left open, but it has to exist and
    // show nothing of the address.
    if (expected.startsWith(QLatin1Char('!'))) {
        QCOMPARE(failure.kind, expected.mid(1));
        QVERIFY(!failure.message.isEmpty());
        verifyNoAddress(failure.message, *m_server);
        return;
    }
    QCOMPARE(failure.kind, QStringLiteral("none"));
    QCOMPARE(future.result(), expected);
}

void TestApiClient::fiveRedirectsAreFollowedASixthFails()
{
    // /hop/N redirects to /hop/N-1; /hop/0 answers.
    m_server->setFallback([](const LocalHttpServer::Request &request) {
        const QByteArray path = request.path();
        if (!path.startsWith("/hop/"))
            return Response::withStatus(404);
        // "/hop/" has five characters, so what follows is the number of hops left: "/hop/5" gives
        // 5.
        const int n = path.mid(5).toInt();
        if (n == 0)
            return Response::withBody("arrived", "text/plain");
        // The query goes along on each hop, so the password is part of whichever address the
        // client is at when it gives up.
        return Response::redirect("/hop/" + QByteArray::number(n - 1) + "?" + request.query());
    });

    // Paths asked for, each once however often the transport had to send it again (Qt resends a
    // GET on a fresh connection when the one it used closes before the answer is read).
    const auto pathsAskedFrom = [this](qsizetype first) {
        QSet<QByteArray> paths;
        // The server's log grows through the whole test. first skips the requests that were there
        // before the call in question.
        const auto requests = m_server->requests();
        for (qsizetype i = first; i < requests.size(); ++i)
            paths.insert(requests[i].path());
        return paths;
    };
    // Five redirects mean six paths, since the one that answers is asked for as well.
    const QSet<QByteArray> fiveHops{"/hop/5", "/hop/4", "/hop/3", "/hop/2", "/hop/1", "/hop/0"};

    const auto five = m_api->getRaw(m_server->url("/hop/5" + kSecretQuery));
    TELVORA_AWAIT(five);
    QCOMPARE(failureOfFuture(five).kind, QStringLiteral("none"));
    QCOMPARE(five.result(), QStringLiteral("arrived"));
    QCOMPARE(pathsAskedFrom(0), fiveHops);

    // Marks where the log stands, so the hops of the first call do not count towards the second.
    const qsizetype before = m_server->requests().size();
    const auto six = m_api->getRaw(m_server->url("/hop/6" + kSecretQuery));
    TELVORA_AWAIT(six);
    const FailureInfo failure = failureOfFuture(six);
    QCOMPARE(failure.kind, QStringLiteral("UnknownApiException"));
    QVERIFY(!failure.message.isEmpty());
    verifyNoAddress(failure.message, *m_server);
    // The sixth redirect (to /hop/0) was never followed.
    const QSet<QByteArray> sixHops{"/hop/6", "/hop/5", "/hop/4", "/hop/3", "/hop/2", "/hop/1"};
    QCOMPARE(pathsAskedFrom(before), sixHops);
}

// Three ways for a connection to go wrong: at the start, during the body, and before there is an
// address to connect to.
void TestApiClient::socketFailures_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::newRow("connection refused") << "refused";
    QTest::newRow("reset in the middle of the body") << "reset";
    QTest::newRow("host not found") << "unknown-host";
}

void TestApiClient::socketFailures()
{
    QFETCH(QString, scenario);
    QUrl url;
    if (scenario == u"refused") {
        // Listening on port 0 makes the system pick a free one. Once the listener is closed
        // nothing answers on that port, and the connection is refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();
        url = QUrl(QStringLiteral("http://127.0.0.1:%1/player_api.php%2").arg(port).arg(QString::fromLatin1(kSecretQuery)));
    } else if (scenario == u"reset") {
        // Here the exchange breaks off after the answer has begun, so a failure must come out even
        // though part of the body may be in.
        m_server->route("/list", Response::resetMidBody(QByteArray(200000, 'x'), 1000));
        url = m_server->url("/list" + kSecretQuery);
    } else {
        // The .invalid domain is reserved and does not resolve, so this row needs no outside
        // network.
        url = QUrl(QStringLiteral("http://no-such-host.invalid/player_api.php") + QString::fromLatin1(kSecretQuery));
    }
    const auto future = m_api->getRaw(url);
    TELVORA_AWAIT(future);
    const FailureInfo failure = failureOfFuture(future);
    // One kind and one sentence for all three rows. As the sentence is fixed, it can show neither
    // the host nor the query.
    QCOMPARE(failure.kind, QStringLiteral("NetworkException"));
    QCOMPARE(failure.message, QStringLiteral("Couldn't reach the server. Check the address and your connection."));
}

void TestApiClient::untrustedCertificateFails()
{
    // A second server just for this test, as the one from init() speaks plain HTTP.
    LocalHttpServer tls(LocalHttpServer::Tls::SelfSigned);
    QVERIFY2(tls.listen(), qPrintable(tls.errorString()));
    tls.route("/player_api.php", Response::json("{}"));
    const auto future = m_api->getJson(tls.url("/player_api.php" + kSecretQuery));
    TELVORA_AWAIT(future);
    const FailureInfo failure = failureOfFuture(future);
    QCOMPARE(failure.kind, QStringLiteral("NetworkException"));
    QCOMPARE(failure.message, QStringLiteral("Secure connection failed. The server's certificate may be invalid."));
    // The handshake fails before the request is sent, so the query with the password has not left
    // the client.
    QVERIFY(tls.requests().isEmpty());
}

void TestApiClient::trustedCertificateWorks()
{
    LocalHttpServer tls(LocalHttpServer::Tls::SelfSigned);
    QVERIFY2(tls.listen(), qPrintable(tls.errorString()));
    tls.route("/player_api.php", Response::json(R"({"ok": true})"));

    // The platform's trust store, extended the way a system administrator would.
    const QSslConfiguration original = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = original;
    trusting.addCaCertificate(tls.certificate());
    // The default configuration belongs to the whole process. The client has existed since
    // initTestCase(), so it must pick up the default when it sends a request and not hold on to an
    // earlier one.
    QSslConfiguration::setDefaultConfiguration(trusting);
    const auto future = m_api->getJson(tls.url("/player_api.php"));
    TELVORA_AWAIT(future);
    // Restored before the checks: a failed QCOMPARE returns at once and would leave the changed
    // default to the tests that follow.
    QSslConfiguration::setDefaultConfiguration(original);

    QCOMPARE(failureOfFuture(future).kind, QStringLiteral("none"));
    QVERIFY(SafeParse::boolVal(future.result().root()["ok"]));
}

void TestApiClient::deadlineFiresAtTheDeadlineNotEarlier()
{
    m_server->route("/silent", Response::neverAnswer());
    // Started before the request, so the time measured includes the whole deadline and the lower
    // bound below holds exactly.
    QElapsedTimer clock;
    clock.start();
    const auto future = m_api->getRaw(m_server->url("/silent" + kSecretQuery), 400ms);
    TELVORA_AWAIT(future);
    const qint64 elapsed = clock.elapsed();
    const FailureInfo failure = failureOfFuture(future);
    QCOMPARE(failure.kind, QStringLiteral("TimeoutExceptionApp"));
    QCOMPARE(failure.message, QStringLiteral("The server took too long to respond."));
    // The window runs from 400 to below 1900 ms. Firing early is an error, while the 1500 ms on
    // top only allow for a slow machine.
    QVERIFY2(elapsed >= 400, qPrintable(QString::number(elapsed)));
    QVERIFY2(elapsed < 400 + 1500, qPrintable(QString::number(elapsed)));
    // The abandoned exchange does not linger on the server's side.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->openConnectionCount(), 0, 5000);
}

void TestApiClient::deadlineCoversASlowTrickle()
{
    // Bytes keep arriving (an inactivity timer would never fire), but the whole exchange is late.
    m_server->route("/trickle", Response::drip(QByteArray(400, 'a'), 1, 20));
    QElapsedTimer clock;
    clock.start();
    const auto future = m_api->getRaw(m_server->url("/trickle"), 500ms);
    TELVORA_AWAIT(future);
    // The deadline counts from the start of the exchange and arriving bytes do not renew it, so
    // the outcome is the same as with a server that stays silent.
    QCOMPARE(failureOfFuture(future).kind, QStringLiteral("TimeoutExceptionApp"));
    QVERIFY(clock.elapsed() >= 500);
    QVERIFY(clock.elapsed() < 500 + 1500);
}

void TestApiClient::lateAnswerIsDropped()
{
    // The answer is due after 700 ms and the deadline ends at 300 ms. Waiting 800 ms more after
    // the time-out takes the test well past the point where the answer comes.
    m_server->route("/late", Response::delayed(Response::json("[1]"), 700));
    const auto future = m_api->getJson(m_server->url("/late"), 300ms);
    TELVORA_AWAIT(future);
    QCOMPARE(failureOfFuture(future).kind, QStringLiteral("TimeoutExceptionApp"));
    // Give the late answer every chance to arrive: the outcome stays the time-out.
    QTest::qWait(800);
    // A future finishes once. The late body must neither add a result nor replace the exception.
    QCOMPARE(future.resultCount(), 0);
    QCOMPARE(failureOfFuture(future).kind, QStringLiteral("TimeoutExceptionApp"));

    // A prompt answer within the same kind of deadline goes through.
    m_server->route("/prompt", Response::delayed(Response::json("[1]"), 50));
    const auto prompt = m_api->getJson(m_server->url("/prompt"), 2000ms);
    TELVORA_AWAIT(prompt);
    QCOMPARE(failureOfFuture(prompt).kind, QStringLiteral("none"));
}

void TestApiClient::onlyOurUserAgentAndNoCookies()
{
    Response withCookie = Response::json("[]");
    // The cookie is set for the path "/", so a client that kept cookies would send it along to
    // /second.
    withCookie.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("session=abc; Path=/")));
    m_server->route("/first", withCookie);
    m_server->route("/second", Response::json("[]"));

    // The requests go one after the other, so the first answer with its cookie has been read
    // before the second is sent.
    for (const QByteArray &path : {QByteArray("/first"), QByteArray("/second")}) {
        const auto future = m_api->getRaw(m_server->url(path + kSecretQuery));
        TELVORA_AWAIT(future);
        QCOMPARE(failureOfFuture(future).kind, QStringLiteral("none"));
    }
    const auto requests = m_server->requests();
    // Each path once, however often the transport had to send it again.
    QSet<QByteArray> paths;
    for (const auto &request : requests)
        paths.insert(request.path());
    QCOMPARE(paths, QSet<QByteArray>({"/first", "/second"}));
    // Checks each request in the log, including any the transport sent twice.
    for (const auto &request : requests) {
        QCOMPARE(request.method, QByteArray("GET"));
        // The count matters as well as the value: a second User-Agent line beside the expected one
        // would slip past a check of the text alone.
        QCOMPARE(request.headerCount("User-Agent"), 1);
        QCOMPARE(request.header("User-Agent"), QByteArray("Telvora/1.0"));
        QCOMPARE(request.headerCount("Cookie"), 0);
        QCOMPARE(request.headerCount("Authorization"), 0);
        QCOMPARE(request.headerCount("Content-Length"), 0);
    }
    // The last request is the one for /second. Its query arrives just as it was given; mid(1)
    // takes off the "?".
    QCOMPARE(requests.constLast().query(), kSecretQuery.mid(1));
}

void TestApiClient::sharesTheGivenManager()
{
    // Lives on the stack, so the client must not delete a manager it was given. It is declared
    // first and so outlives the client that uses it.
    QNetworkAccessManager manager;
    ApiClient api(&manager);
    QCOMPARE(api.networkAccessManager(), &manager);
    m_server->route("/ok", Response::json("[]"));
    const auto future = api.getRaw(m_server->url("/ok"));
    TELVORA_AWAIT(future);
    QCOMPARE(future.result(), QStringLiteral("[]"));
}

void TestApiClient::aBusyCallerDoesNotHoldUpTheBody()
{
    // A body of many network reads, asked for by a thread that then does nothing but wait: the
    // body is read and collected on the client's network thread, not on the caller's.
    const QByteArray body = bodyOf(6 * 1024 * 1024);
    m_server->route("/big", Response::withBody(body, "application/octet-stream"));
    const QUrl url = m_server->url("/big");
    // The one variable both threads touch while the caller runs. received and failure are written
    // before it is set and read here only after wait() has returned.
    std::atomic<bool> finished = false;
    QByteArray received;
    FailureInfo failure;
    std::unique_ptr<QThread> caller(QThread::create([&] {
        // Made inside the thread, so this client and its future belong to a thread that handles no
        // events.
        ApiClient api;
        QFuture<HttpBody> future = api.getBody(url);
        QDeadlineTimer deadline(15000);
        // Sleeping and looking is all this thread does. A step of the exchange that needed an
        // event delivered here would leave the future unfinished until the 15 seconds are up.
        while (!future.isFinished() && !deadline.hasExpired())
            QThread::msleep(5); // no event loop runs here
        // A kind of its own for a future that never finished, so running out of time here cannot
        // be taken for a failure the client reported.
        failure = future.isFinished() ? failureOfFuture(future) : FailureInfo{QStringLiteral("unfinished"), QString()};
        if (failure.kind == u"none")
            received = future.result().bytes;
        finished = true;
    }));
    caller->start();
    QTRY_VERIFY_WITH_TIMEOUT(finished, 30000); // the server answers from this thread's loop
    QVERIFY(caller->wait(5000));
    QCOMPARE(failure.kind, QStringLiteral("none"));
    QCOMPARE(received.size(), body.size());
    QVERIFY(received == body);
}

void TestApiClient::progressReachesTheCallersThread()
{
    const QByteArray body = bodyOf(3 * 1024 * 1024);
    m_server->route("/big", Response::withBody(body, "application/octet-stream"));
    QThread *const here = QThread::currentThread();
    // Both flags start true and stay false after the first report that breaks the rule, so one bad
    // report among many is enough to fail the test.
    bool everyReportHere = true;
    qint64 last = 0;
    qint64 lastTotal = 0;
    bool neverBack = true;
    // The reports arrive on this thread, so plain local variables do without a lock. They are
    // captured by reference and must live until the last report, which the wait below the future
    // sees to.
    const auto future = m_api->getBody(m_server->url("/big"), ApiClient::kDefaultTimeout, [&](qint64 received, qint64 total) {
        everyReportHere = everyReportHere && QThread::currentThread() == here;
        // Equal values are allowed: a report may repeat the last count but not fall behind it.
        neverBack = neverBack && received >= last;
        last = received;
        lastTotal = total;
    });
    TELVORA_AWAIT(future);
    QCOMPARE(failureOfFuture(future).kind, QStringLiteral("none"));
    // The last report may still be on its way here when the future finishes.
    QTRY_COMPARE(last, qint64(body.size()));
    QVERIFY(everyReportHere);
    QVERIFY(neverBack);
    // The total comes with the reports too, and at the end it equals the number of bytes received.
    QCOMPARE(lastTotal, qint64(body.size()));
}

void TestApiClient::downloadHoldsItsSinkToTheEnd()
{
    const QByteArray body = bodyOf(2 * 1024 * 1024);
    m_server->route("/guide.xml", Response::withBody(body, "application/xml"));
    // Holds null until a sink is destroyed. The sink shares this variable, so the answer outlives
    // it.
    auto destroyedOn = std::make_shared<QThread *>(nullptr);
    auto sink = std::make_shared<RecordingSink>(destroyedOn);
    QVERIFY(sink->open(QIODevice::ReadWrite));
    // Points at the sink's own buffer, so it may be read only while the sink lives. Both
    // comparisons therefore come before sink.reset().
    const QByteArray *written = &sink->buffer();
    const QFuture<void> future = m_api->download(m_server->url("/guide.xml"), sink);
    // Watches the sink without keeping it alive. Once the test's own hold is gone, it expires when
    // the exchange lets go too.
    std::weak_ptr<RecordingSink> watch = sink;
    // The caller keeps its own hold until the future is done, and reads what was written then.
    TELVORA_AWAIT(future);
    QCOMPARE(failureOfFuture(future).kind, QStringLiteral("none"));
    QCOMPARE(written->size(), body.size());
    QVERIFY(*written == body);
    sink.reset();
    // The exchange's hold goes back to this thread: the device is destroyed here, not on the
    // network thread.
    QTRY_VERIFY(watch.expired());
    QCOMPARE(*destroyedOn, QThread::currentThread());

    // A caller that lets go at once: the exchange still has somewhere to write.
    auto early = std::make_shared<RecordingSink>(destroyedOn);
    QVERIFY(early->open(QIODevice::ReadWrite));
    std::weak_ptr<RecordingSink> earlyWatch = early;
    // The move gives away the test's only hold, so from here the exchange alone keeps the device
    // alive. The weak pointer has to be taken before it.
    const QFuture<void> dropped = m_api->download(m_server->url("/guide.xml"), std::move(early));
    TELVORA_AWAIT(dropped);
    QCOMPARE(failureOfFuture(dropped).kind, QStringLiteral("none"));
    QTRY_VERIFY(earlyWatch.expired());
    QCOMPARE(*destroyedOn, QThread::currentThread());
}

void TestApiClient::exchangesInFlightFailWhenTheClientGoes_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<bool>("ownManager");
    // Three calls with two kinds of manager make six rows, since the client may be destroyed
    // together with its manager or before it.
    for (const bool own : {true, false}) {
        const char *suffix = own ? " (own manager)" : " (given manager)";
        QTest::newRow(qPrintable(QStringLiteral("body") + QLatin1String(suffix))) << "body" << own;
        QTest::newRow(qPrintable(QStringLiteral("json with a failure handler") + QLatin1String(suffix))) << "json" << own;
        QTest::newRow(qPrintable(QStringLiteral("download") + QLatin1String(suffix))) << "download" << own;
    }
}

void TestApiClient::exchangesInFlightFailWhenTheClientGoes()
{
    // Shutting down with requests still out (a channel's short guide, say): each one fails with
    // the cancellation's sentence, and a failure handler down its chain runs as for any failure.
    QFETCH(QString, call);
    QFETCH(bool, ownManager);
    m_server->route("/silent", Response::neverAnswer());
    const QUrl url = m_server->url("/silent" + kSecretQuery);
    // With no manager of its own to give, the test passes null, and the client uses one it makes
    // itself.
    auto manager = ownManager ? nullptr : std::make_unique<QNetworkAccessManager>();
    auto api = std::make_unique<ApiClient>(manager.get());
    QFuture<int> handled;
    QFuture<HttpBody> body;
    QFuture<void> download;
    // Starts one of the three futures declared above. The other two stay unused in this row.
    if (call == u"body") {
        body = api->getBody(url);
    } else if (call == u"json") {
        // The number tells which way the chain went: 1 if an answer came, 2 for the cancellation,
        // 3 for another failure.
        handled = api->getJson(url)
                      .then([](const SafeParse::Document &) { return 1; })
                      .onFailed([](const AppException &error) {
                          return error.message() == QLatin1String("The request was cancelled.") ? 2 : 3;
                      });
    } else {
        auto sink = std::make_shared<QBuffer>();
        QVERIFY(sink->open(QIODevice::ReadWrite));
        // The test's own pointer to the sink ends with this block, so while the request is out the
        // exchange is what holds the sink.
        download = api->download(url, sink);
    }
    // Waits until the request has reached the server, so the client is destroyed in the middle of
    // an exchange and not before it has begun.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests().size(), 1, 5000);
    // Destroying the client must finish the future with a failure. One left open would keep the
    // waits below from ending well.
    api.reset();
    manager.reset(); // a given manager goes after the client, with the exchanges it still runs

    FailureInfo failure;
    if (call == u"body") {
        TELVORA_AWAIT(body);
        failure = failureOfFuture(body);
    } else if (call == u"json") {
        TELVORA_AWAIT(handled);
        // The handler turned the failure into a value, so this future itself succeeds, and 2 shows
        // that the handler saw the cancellation.
        QCOMPARE(failureOfFuture(handled).kind, QStringLiteral("none"));
        QCOMPARE(handled.result(), 2);
        return;
    } else {
        TELVORA_AWAIT(download);
        failure = failureOfFuture(download);
    }
    // Body and download share these checks: without a handler the cancellation arrives as the
    // exception itself.
    QCOMPARE(failure.kind, QStringLiteral("UnknownApiException"));
    QCOMPARE(failure.message, QStringLiteral("The request was cancelled."));
}

QTEST_GUILESS_MAIN(TestApiClient)
#include "tst_api_client.moc"
