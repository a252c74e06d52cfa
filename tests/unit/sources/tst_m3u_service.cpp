/*
 * Runs M3uService::fetchAndParse() against a local HTTP server and checks whether the future ends
 * in entries or in a failure of the expected kind. Qt Test calls init() before each test function
 * and each data row, so the routes and the request log start afresh, while one ApiClient serves
 * the whole class. A test sets its route first, then starts the fetch, and awaits the future
 * before it looks at the failure or the result.
 */
#include "core/network/ApiClient.h"
#include "core/network/AppException.h"
#include "data/services/M3uService.h"

#include "support/AppFailures.h"
#include "support/LocalHttpServer.h"
#include "support/TestFutures.h"

#include <QtTest>

#include <memory>

using namespace std::chrono_literals;
using Response = LocalHttpServer::Response;

class TestM3uService : public QObject {
    Q_OBJECT

private slots:
    void init();
    void refusesAddressesThatAreNotAbsolute_data();
    void refusesAddressesThatAreNotAbsolute();
    void downloadsAndParses();
    void bodyCharsets_data();
    void bodyCharsets();
    void downloadFailuresPassThrough();
    void usesItsTimeout();

private:
    // Null until init() has run. Each new server destroys the one before it, so addresses must not
    // be kept from one row to the next.
    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<ApiClient> m_api = std::make_unique<ApiClient>();
};

void TestM3uService::init()
{
    m_server = std::make_unique<LocalHttpServer>();
    QVERIFY2(m_server->listen(), qPrintable(m_server->errorString()));
}

void TestM3uService::refusesAddressesThatAreNotAbsolute_data()
{
    QTest::addColumn<QString>("suffix"); // appended to the server's address, or a whole address after "!"
    // The path in the two fragment rows is one that the server does answer, so the fragment alone
    // is the reason for the refusal. A bare # counts as a fragment too.
    QTest::newRow("fragment") << "/list.m3u#top";
    QTest::newRow("empty fragment") << "/list.m3u#";
    QTest::newRow("no scheme") << "!example.com/list.m3u";
    QTest::newRow("relative path") << "!/list.m3u";
    QTest::newRow("blank") << "!   ";
    QTest::newRow("broken") << "!http://[::1/list.m3u";
}

void TestM3uService::refusesAddressesThatAreNotAbsolute()
{
    QFETCH(QString, suffix);
    M3uService m3u(m_api.get());
    // The data function runs before init(), so a row cannot hold the server's address.
    // "/list.m3u#top" is appended to it here, while "!/list.m3u" is used as "/list.m3u".
    const QString url = suffix.startsWith(QLatin1Char('!')) ? suffix.mid(1) : m_server->baseUrl() + suffix;
    // With a good playlist behind the route, an address wrongly let through would end in success
    // and fail the test.
    m_server->route("/list.m3u", Response::withBody("#EXTINF:-1,A\nhttp://h/1.ts", "audio/x-mpegurl"));
    auto f = m3u.fetchAndParse(url);
    TELVORA_AWAIT(f);
    const FailureInfo failure = failureInfo(failureOf(f));
    QCOMPARE(failure.kind, QStringLiteral("ParseException"));
    QCOMPARE(failure.message, QStringLiteral("That playlist URL doesn't look valid."));
    // The refusal has to come before anything is sent, so the log is still empty.
    QVERIFY(m_server->requests().isEmpty());
}

void TestM3uService::downloadsAndParses()
{
    M3uService m3u(m_api.get());
    // The content type says nothing of a playlist, and the body must be parsed all the same.
    m_server->route("/get.php", Response::withBody("#EXTM3U\r\n#EXTINF:-1 group-title=\"News\",A\r\nhttp://h/1.ts\r\n"
                                                   "#EXTINF:-1 group-title=\"Films\",B\r\nhttp://h/movie/u/p/2.mkv\r\n",
                                                   "application/octet-stream"));
    // Surrounding blanks are trimmed before the address is read.
    auto f = m3u.fetchAndParse(QStringLiteral("  ") + m_server->baseUrl() + QStringLiteral("/get.php?username=u&type=m3u_plus  "));
    TELVORA_AWAIT(f);
    // Checked before result() is read, so a failed fetch is reported by its kind.
    QCOMPARE(failureInfo(failureOf(f)).kind, QStringLiteral("none"));
    const std::vector<M3uEntry> entries = f.result();
    QCOMPARE(entries.size(), size_t(2));
    QCOMPARE(entries[0].groupTitle, QStringLiteral("News"));
    QCOMPARE(entries[1].kind, ContentKind::Vod);
    // value(0) gives a default request if the log is empty, so the comparison fails instead of
    // reading out of range.
    QCOMPARE(m_server->requests().value(0).query(), QByteArray("username=u&type=m3u_plus"));
}

void TestM3uService::bodyCharsets_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("name");

    const QByteArray utf8 = "#EXTINF:-1,Caf\xc3\xa9 \xd0\x9c\xd0\xb8\xd1\x80\nhttp://h/1.ts"; // Café Мир
    QTest::newRow("UTF-8 served as text/plain") << QByteArray("text/plain") << utf8 << QStringLiteral("Café Мир");
    QTest::newRow("UTF-8 without content type") << QByteArray() << utf8 << QStringLiteral("Café Мир");
    // The byte e9 followed by a line break is not valid UTF-8, so the body is read as Latin-1,
    // where e9 is é.
    QTest::newRow("Latin-1 bytes without charset") << QByteArray("audio/x-mpegurl") << QByteArray("#EXTINF:-1,Caf\xe9\nhttp://h/1.ts")
                                                   << QStringLiteral("Café");
    // A declared charset beats what the bytes look like: c3 a9 becomes two characters instead of
    // one é, and that garbled name is the expected one.
    QTest::newRow("declared Latin-1 is honoured") << QByteArray("text/plain; charset=iso-8859-1") << utf8
                                                  << QString::fromLatin1("Caf\xc3\xa9 \xd0\x9c\xd0\xb8\xd1\x80");
}

void TestM3uService::bodyCharsets()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, name);
    M3uService m3u(m_api.get());
    m_server->route("/list.m3u", Response::withBody(body, contentType));
    auto f = m3u.fetchAndParse(m_server->baseUrl() + QStringLiteral("/list.m3u"));
    TELVORA_AWAIT(f);
    QCOMPARE(failureInfo(failureOf(f)).kind, QStringLiteral("none"));
    QCOMPARE(f.result().at(0).name, name);
}

void TestM3uService::downloadFailuresPassThrough()
{
    M3uService m3u(m_api.get());
    m_server->route("/gone.m3u", Response::withStatus(404));
    auto notFound = m3u.fetchAndParse(m_server->baseUrl() + QStringLiteral("/gone.m3u"));
    TELVORA_AWAIT(notFound);
    QCOMPARE(failureInfo(failureOf(notFound)).kind, QStringLiteral("NotFoundException"));

    // The same lone e9 as in the charset rows, but UTF-8 is declared here, so there is no fallback
    // to Latin-1 and the fetch fails.
    m_server->route("/bad.m3u", Response::withBody("#EXTINF:-1,Caf\xe9", "text/plain; charset=utf-8"));
    auto broken = m3u.fetchAndParse(m_server->baseUrl() + QStringLiteral("/bad.m3u"));
    TELVORA_AWAIT(broken);
    QCOMPARE(failureInfo(failureOf(broken)).kind, QStringLiteral("UnknownApiException"));

    // An empty playlist is not an error here.
    m_server->route("/empty.m3u", Response::withBody("#EXTM3U\n", "audio/x-mpegurl"));
    auto empty = m3u.fetchAndParse(m_server->baseUrl() + QStringLiteral("/empty.m3u"));
    TELVORA_AWAIT(empty);
    QCOMPARE(failureInfo(failureOf(empty)).kind, QStringLiteral("none"));
    QVERIFY(empty.result().empty());
}

void TestM3uService::usesItsTimeout()
{
    // The route never answers, so the time limit alone can end this fetch. 300 ms keeps the test
    // short.
    M3uService m3u(m_api.get(), 300ms);
    m_server->route("/slow.m3u", Response::neverAnswer());
    auto f = m3u.fetchAndParse(m_server->baseUrl() + QStringLiteral("/slow.m3u"));
    TELVORA_AWAIT(f);
    QCOMPARE(failureInfo(failureOf(f)).kind, QStringLiteral("TimeoutExceptionApp"));
}

QTEST_GUILESS_MAIN(TestM3uService)
#include "tst_m3u_service.moc"
