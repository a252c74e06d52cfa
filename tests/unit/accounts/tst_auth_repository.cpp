/*
 * Runs AuthRepository on real services (store, keyring, HTTP client) and fakes only the remote
 * side, with a server on the loopback address. init() builds a new set of services before each
 * test function and data row, while the server, its routes and the temporary parent folder last
 * for the whole run. A test shapes the next sign-in answer through m_expDate and m_serverInfo and
 * reads what the panel received from m_signIns. It then compares the returned profile with the
 * stored one, the active account id and the keyring entry.
 */
#include "core/network/ApiClient.h"
#include "core/network/AppException.h"
#include "data/models/RecordFields.h"
#include "data/repositories/AuthRepository.h"
#include "data/services/M3uService.h"
#include "data/services/SecureStorageService.h"
#include "data/services/SettingsKeys.h"
#include "data/services/StorageService.h"
#include "data/services/XtreamService.h"
#include "data/services/box/BoxCodec.h"

#include "support/AppFailures.h"
#include "support/LocalHttpServer.h"
#include "support/TestFutures.h"

#include <QDir>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUuid>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/resource.h>

using Response = LocalHttpServer::Response;

namespace {

// Holds the characters that have a meaning in a query string. Sent without encoding, the value
// would end at the "&" and its "+" would arrive as a blank, so a sign-in succeeds only if the
// client encodes it properly.
const QString kPassword = QStringLiteral("pw &+= ok");
// Stands for a keyring read that failed, so that a failure cannot pass for "no password stored".
const QString kNotFound = QStringLiteral("<failed>");

// Plus signs become blanks before the percent codes are decoded: "a%2Bb+c" gives "a+b c". In the
// other order the plus that came from %2B would be turned into a blank too.
QString formDecode(QByteArray component)
{
    component.replace('+', ' ');
    return QUrl::fromPercentEncoding(component);
}

// Splits first and decodes afterwards, so an encoded "&" or "=" inside a value does not separate
// anything. A pair without "=" or with an empty name is skipped, "a=" gives an empty value, and of
// a repeated name the last value stays.
QMap<QString, QString> queryOf(const LocalHttpServer::Request &request)
{
    QMap<QString, QString> params;
    for (const QByteArray &pair : request.query().split('&')) {
        const qsizetype eq = pair.indexOf('=');
        if (eq > 0)
            params.insert(formDecode(pair.left(eq)), formDecode(pair.mid(eq + 1)));
    }
    return params;
}

// Waits with the event loop running before it asks for the failure. failureOf() blocks the thread,
// and a future that completes on this thread would then never finish. A timeout gives a kind of
// its own, which equals none of the expected kinds.
template <typename T>
FailureInfo failureOfFinished(QFuture<T> future)
{
    if (!awaitFinished(future))
        return {QStringLiteral("did not finish"), QString()};
    return failureInfo(failureOf(future));
}

// A restore that succeeded and found no active account.
std::optional<std::optional<ActiveSource>> signedOut()
{
    // The outer optional says that the restore succeeded, the inner one that it found no account.
    // Returning a plain std::nullopt would leave the outer one empty, which is how outcome()
    // reports a failure.
    return std::optional<std::optional<ActiveSource>>(std::in_place, std::nullopt);
}

// Accepts lower-case text with the version digit 4 and a variant digit of 8, 9, a or b, as a
// random UUID has them.
bool isUuidV4(const QString &id)
{
    static const QRegularExpression re(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    return re.match(id).hasMatch();
}

// A file-size limit that makes every append to a box file fail, as a full disk would.
class DiskFull {
public:
    // The limit holds for the whole process and for regular files, not for sockets, so the local
    // server still answers while it is in force. Keep the object's scope as short as the operation
    // under test.
    DiskFull()
    {
        // By default SIGXFSZ ends the process. Ignored, it lets the write return an error instead,
        // which the store can report. It stays ignored after the object is gone.
        std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit none = m_saved;
        // Only the soft limit drops to zero. The hard limit keeps its value, so the destructor can
        // raise the soft one again without privileges.
        none.rlim_cur = 0;
        ::setrlimit(RLIMIT_FSIZE, &none);
    }
    ~DiskFull() { ::setrlimit(RLIMIT_FSIZE, &m_saved); }

private:
    rlimit m_saved {};
};

} // namespace

class TestAuthRepository : public QObject {
    Q_OBJECT

private:
    // An Xtream Codes panel and a few playlists. Every user whose password is kPassword signs in
    // ("banned" is refused by status); the expiry it reports is m_expDate (a JSON value, or
    // nothing for no member at all).
    LocalHttpServer m_server;
    // Put into the answer as raw JSON, so quotes are part of the value: "\"0\"" sends a text and
    // "0" a number. A null QByteArray leaves the member out, which is not the same as an empty
    // text.
    QByteArray m_expDate = "\"1700000000\"";
    QByteArray m_serverInfo = "{\"url\":\"127.0.0.1\"}";
    // The decoded query parameters of the requests panel() answered, refused ones included, since
    // the last init().
    QList<QMap<QString, QString>> m_signIns;

    QTemporaryDir m_dir;
    // Members are destroyed in reverse order, so the repository goes before the services it was
    // built on, and those before the store and its folder.
    std::unique_ptr<StorageService> m_storage;
    std::unique_ptr<SecureStorageService> m_secure;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<XtreamService> m_xtream;
    std::unique_ptr<M3uService> m_m3u;
    std::unique_ptr<AuthRepository> m_repo;
    int m_installation = 0;

    // Records the request before judging it. The password is checked first, so "banned" with a
    // wrong password gets the plain refusal without a status; with kPassword it gets auth 0 and
    // "Banned".
    Response panel(const LocalHttpServer::Request &request)
    {
        const QMap<QString, QString> q = queryOf(request);
        m_signIns.append(q);
        if (q.value(QStringLiteral("password")) != kPassword)
            return Response::json("{\"user_info\":{\"auth\":0}}");
        if (q.value(QStringLiteral("username")) == QLatin1String("banned"))
            return Response::json("{\"user_info\":{\"auth\":0,\"status\":\"Banned\"}}");
        QByteArray userInfo = "{\"auth\":1,\"status\":\"Active\"";
        // Tests for null and not for empty, because only a null value means that the member is
        // absent.
        if (!m_expDate.isNull())
            userInfo += ",\"exp_date\":" + m_expDate;
        userInfo += "}";
        QByteArray reply = "{\"user_info\":" + userInfo;
        if (!m_serverInfo.isNull())
            reply += ",\"server_info\":" + m_serverInfo;
        return Response::json(reply + "}");
    }

    QString base() const { return m_server.baseUrl(); }
    QString playlist(const char *name) const { return base() + QLatin1Char('/') + QLatin1String(name); }

    // Three results: the stored password, nothing when the keyring answered that it has none, and
    // kNotFound when the read failed or timed out.
    std::optional<QString> passwordOf(const QString &id)
    {
        return outcome(m_secure->getPassword(id)).value_or(std::optional<QString>(kNotFound));
    }

    // A null serverUrl means the panel at the server's root. On failure the result is a default
    // Profile, which callers recognise by its empty id. A successful add also makes the new
    // account the active one, so the order of these calls decides who is signed in.
    Profile addXtream(const QString &name, const QString &username, const QString &serverUrl = {})
    {
        const auto added = outcome(m_repo->addXtreamProfile(name, kPassword, serverUrl.isNull() ? base() : serverUrl, username));
        if (!added)
            qWarning("adding an Xtream Codes account failed");
        return added.value_or(Profile());
    }

    // Adds without a guide address. As with addXtream(), the new account becomes the active one.
    Profile addPlaylist(const QString &name, const char *file = "list.m3u")
    {
        const auto added = outcome(m_repo->addM3uProfile(std::nullopt, playlist(file), name));
        if (!added)
            qWarning("adding a playlist account failed");
        return added.value_or(Profile());
    }

private slots:
    void initTestCase()
    {
        // Matches the end of the path, so the panel answers under any prefix: "/player_api.php"
        // and "/panel/player_api.php" both sign in. A test that needs another answer under a
        // prefix has to set a route for it.
        m_server.setFallback([this](const LocalHttpServer::Request &request) {
            if (request.path().endsWith("/player_api.php"))
                return panel(request);
            return Response::withStatus(404);
        });
        const QByteArray channels = "#EXTM3U\n#EXTINF:-1 group-title=\"News\",One\nhttp://127.0.0.1/1.ts\n"
                                    "#EXTINF:-1,Two\nhttp://127.0.0.1/2.ts\n";
        m_server.route("/list.m3u", Response::withBody(channels, "audio/x-mpegurl"));
        // No #EXTM3U header, only an address; updatePlaylistKeepsIdentity() expects this to be
        // accepted as a playlist.
        m_server.route("/other.m3u", Response::withBody("http://127.0.0.1/x.ts\n", "text/plain"));
        // A valid header and a comment but no address, which has to be refused as a playlist
        // without channels.
        m_server.route("/empty.m3u", Response::withBody("#EXTM3U\n# nothing here\n\n", "audio/x-mpegurl"));
        QVERIFY2(m_server.listen(), qPrintable(m_server.errorString()));
    }

    // A fresh installation for every test: an empty store and a keyring service of its own.
    void init()
    {
        // The repository was built on the services replaced below, so it goes first.
        m_repo.reset();
        // The counter gives the folders "1", "2", "3" and so on below the one temporary directory,
        // so no row opens the box files of an earlier one.
        m_storage = std::make_unique<StorageService>(m_dir.filePath(QString::number(++m_installation)));
        QVERIFY(QDir().mkpath(m_storage->directory()));
        m_storage->init();
        // The random name keeps passwords left in the keyring by earlier rows or runs out of this
        // one's sight.
        m_secure = std::make_unique<SecureStorageService>(QStringLiteral("Telvora-test-") +
                                                          QUuid::createUuid().toString(QUuid::Id128));
        m_api = std::make_unique<ApiClient>();
        m_xtream = std::make_unique<XtreamService>(m_api.get());
        m_m3u = std::make_unique<M3uService>(m_api.get());
        m_repo = std::make_unique<AuthRepository>(*m_xtream, *m_m3u, *m_storage, *m_secure);
        // Rows and tests change these two, so the defaults are put back here.
        m_expDate = "\"1700000000\"";
        m_serverInfo = "{\"url\":\"127.0.0.1\"}";
        m_signIns.clear();
    }

    void addXtreamAccount_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("urlSuffix"); // added to the server's address as typed
        QTest::addColumn<QString>("urlPrefix"); // blanks typed before it
        QTest::addColumn<QString>("expectedName");
        QTest::addColumn<QString>("expectedPath"); // of the storedUrl, after the server's address

        QTest::newRow("empty name takes the username") << "" << "alice" << "" << "" << "alice" << "";
        QTest::newRow("blank name takes the username") << "   " << "alice" << "" << "" << "alice" << "";
        QTest::newRow("name is trimmed") << "  Living room \t" << "alice" << "" << "" << "Living room" << "";
        // Unlike a typed name, the username is not trimmed, neither as the credential nor when it
        // stands in for the missing name.
        QTest::newRow("username kept as typed") << "" << " Al ice " << "" << "" << " Al ice " << "";
        // The typed text is two blanks, the address, "//" and two more blanks. The blanks have to
        // go before the slashes: taken the other way round, the trailing blanks would shield the
        // slashes from removal.
        QTest::newRow("blanks and two trailing slashes") << "Home" << "alice" << "//  " << "  " << "Home" << "";
        QTest::newRow("path kept, slashes dropped") << "Home" << "alice" << "/panel///" << "" << "Home" << "/panel";
    }

    void addXtreamAccount()
    {
        QFETCH(QString, name);
        QFETCH(QString, username);
        QFETCH(QString, urlSuffix);
        QFETCH(QString, urlPrefix);
        QFETCH(QString, expectedName);
        QFETCH(QString, expectedPath);

        const QDateTime before = QDateTime::currentDateTime();
        const auto added = outcome(m_repo->addXtreamProfile(name, kPassword, urlPrefix + base() + urlSuffix, username));
        QVERIFY(added);
        const Profile &p = *added;

        QVERIFY2(isUuidV4(p.id), qPrintable(p.id));
        QCOMPARE(p.name, expectedName);
        QCOMPARE(p.sourceTypeIndex, 0);
        QCOMPARE(p.serverUrl, base() + expectedPath);
        QCOMPARE(p.username, username);
        QCOMPARE(p.m3uUrl, std::optional<QString>());
        QCOMPARE(p.epgUrl, std::optional<QString>());
        // The lower bound gives the creation stamp one millisecond of slack against the clock read
        // above.
        QVERIFY(p.createdAt >= before.addMSecs(-1) && p.createdAt <= QDateTime::currentDateTime());
        QVERIFY(p.lastUsedAt && *p.lastUsedAt >= p.createdAt);
        QCOMPARE(p.avatarColorHex, std::optional<QString>());

        // The server saw the normalised address and the credentials exactly as typed.
        QCOMPARE(m_signIns.size(), 1);
        QCOMPARE(m_signIns.front().value(QStringLiteral("username")), username);
        QCOMPARE(m_signIns.front().value(QStringLiteral("password")), kPassword);
        // For "/panel///" the request has to go to "/panel/player_api.php", with a single slash at
        // the joint.
        QCOMPARE(m_server.requests().last().path(), (expectedPath + QStringLiteral("/player_api.php")).toUtf8());

        // Stored, made active, password in the keyring (the profile read back is the one returned).
        QCOMPARE(m_storage->getProfiles(), std::vector<Profile>{p});
        QCOMPARE(m_storage->getActiveProfileId(), std::optional<QString>(p.id));
        QCOMPARE(passwordOf(p.id), std::optional<QString>(kPassword));
    }

    void expiryFromTheServer_data()
    {
        QTest::addColumn<QByteArray>("expDate"); // JSON value; null QByteArray: member absent
        QTest::addColumn<qint64>("expected");    // seconds since 1970; -1: no expiry

        // This moment lies in November 2023, so the row also shows that an expiry in the past does
        // not refuse the account.
        QTest::newRow("text seconds") << QByteArray("\"1700000000\"") << qint64(1700000000);
        QTest::newRow("number seconds") << QByteArray("1893456000") << qint64(1893456000);
        // Zero is a real date here and not a sign for "no expiry".
        QTest::newRow("zero is 1970") << QByteArray("\"0\"") << qint64(0);
        QTest::newRow("missing") << QByteArray() << qint64(-1);
        QTest::newRow("null") << QByteArray("null") << qint64(-1);
        QTest::newRow("empty") << QByteArray("\"\"") << qint64(-1);
        QTest::newRow("garbage") << QByteArray("\"unlimited\"") << qint64(-1);
        QTest::newRow("not an integer") << QByteArray("\"1700000000.5\"") << qint64(-1);
        // So many seconds are more than 31 million years; the value is a valid number but gives no
        // expiry.
        QTest::newRow("beyond the year 9999") << QByteArray("\"999999999999999\"") << qint64(-1);
    }

    void expiryFromTheServer()
    {
        QFETCH(QByteArray, expDate);
        QFETCH(qint64, expected);
        m_expDate = expDate;
        const Profile p = addXtream(QStringLiteral("Home"), QStringLiteral("alice"));
        // An expiry that cannot be read must not fail the sign-in, so the account is expected in
        // the rows without one as well.
        QVERIFY(!p.id.isEmpty());
        const Profile stored = m_storage->getProfiles().front();
        if (expected < 0) {
            QCOMPARE(p.expiresAt, std::optional<QDateTime>());
            QCOMPARE(stored.expiresAt, std::optional<QDateTime>());
        } else {
            QVERIFY(p.expiresAt);
            QCOMPARE(p.expiresAt->toSecsSinceEpoch(), expected);
            // The instant is the server's; only its representation is local time.
            QCOMPARE(p.expiresAt->timeSpec(), Qt::LocalTime);
            QVERIFY(stored.expiresAt);
            QCOMPARE(stored.expiresAt->toSecsSinceEpoch(), expected);
        }
    }

    void panelTimeZoneFromTheServer_data()
    {
        QTest::addColumn<QByteArray>("serverInfo"); // JSON value; null QByteArray: member absent
        QTest::addColumn<QString>("expected");      // empty: none (UTC)
        QTest::newRow("named") << QByteArray(R"({"timezone":"Europe/London"})") << "Europe/London";
        QTest::newRow("no timezone") << QByteArray(R"({"url":"127.0.0.1"})") << "";
        QTest::newRow("no server_info") << QByteArray() << "";
        // The zone name itself in place of the object: valid JSON of the wrong shape, which counts
        // as no zone.
        QTest::newRow("server_info not an object") << QByteArray(R"("Europe/London")") << "";
        // Well formed as a name but no known time zone. It is dropped and the sign-in still
        // succeeds.
        QTest::newRow("unknown zone") << QByteArray(R"({"timezone":"Middle/Earth"})") << "";
        QTest::newRow("null") << QByteArray(R"({"timezone":null})") << "";
    }
    void panelTimeZoneFromTheServer()
    {
        QFETCH(QByteArray, serverInfo);
        QFETCH(QString, expected);
        m_serverInfo = serverInfo;
        const Profile p = addXtream(QStringLiteral("Home"), QStringLiteral("alice"));
        QVERIFY(!p.id.isEmpty());
        QCOMPARE(p.panelTimeZone.value_or(QString()), expected);
        // Compares the optionals themselves, so the store has to agree on "none" as well as on the
        // name.
        QCOMPARE(m_storage->getProfiles().front().panelTimeZone, p.panelTimeZone);

        // Each sign-in reads it again: the panel moved, or stopped naming its zone.
        m_serverInfo = R"({"timezone":"America/New_York"})";
        const auto moved = outcome(m_repo->updateXtreamProfile(p, QStringLiteral("Home"), kPassword, base(),
                                                               QStringLiteral("alice"), QString()));
        QVERIFY(moved);
        QCOMPARE(moved->panelTimeZone, std::optional<QString>(QStringLiteral("America/New_York")));
        m_serverInfo = QByteArray();
        // Starts from the profile that already carries America/New_York. An update that merely
        // kept the old value when the server sends none would fail here.
        const auto silent = outcome(m_repo->updateXtreamProfile(*moved, QStringLiteral("Home"), kPassword, base(),
                                                                QStringLiteral("alice"), QString()));
        QVERIFY(silent);
        QCOMPARE(silent->panelTimeZone, std::optional<QString>());
        QCOMPARE(m_storage->getProfiles().front().panelTimeZone, std::optional<QString>());
    }

    void parseExpiry_data()
    {
        QTest::addColumn<QString>("text"); // null: none
        QTest::addColumn<qint64>("expected");

        QTest::newRow("none") << QString() << qint64(-1);
        // Empty but not null, so unlike the row above it reaches the parser as a text.
        QTest::newRow("empty") << QString("") << qint64(-1);
        QTest::newRow("decimal") << QString("1700000000") << qint64(1700000000);
        QTest::newRow("blanks around") << QString(" 42 ") << qint64(42);
        QTest::newRow("plus sign") << QString("+42") << qint64(42);
        // One day before 1970. Negative seconds are valid, so the marker -1 works only because no
        // row expects that very second.
        QTest::newRow("before 1970") << QString("-86400") << qint64(-86400);
        // The text is read as decimal only; a reading that detected the base would give 16.
        QTest::newRow("hexadecimal") << QString("0x10") << qint64(-1);
        QTest::newRow("fraction") << QString("1.5") << qint64(-1);
        QTest::newRow("beyond 64 bits") << QString("99999999999999999999999") << qint64(-1);
    }

    void parseExpiry()
    {
        QFETCH(QString, text);
        QFETCH(qint64, expected);
        // Only a null QString becomes "no value"; QString("") is passed on as a present, empty
        // text.
        const auto parsed = AuthRepository::parseExpiry(text.isNull() ? std::nullopt : std::optional<QString>(text));
        QCOMPARE(parsed ? parsed->toSecsSinceEpoch() : qint64(-1), expected);
    }

    void failedSignInStoresNothing_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("serverPath"); // after the server's address; "unreachable": a closed port
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");

        QTest::newRow("wrong password") << "alice" << "nope" << "" << "AuthException"
                                        << "Invalid server URL, username, or password.";
        QTest::newRow("account banned") << "banned" << kPassword << "" << "AuthException" << "Account status: Banned";
        QTest::newRow("not a panel") << "alice" << kPassword << "/nothing" << "NotFoundException"
                                     << "That content could not be found on the server.";
        // "unreachable" is a marker that the test replaces with a whole address; it is not
        // appended like the other paths.
        QTest::newRow("unreachable") << "alice" << kPassword << "unreachable" << "NetworkException"
                                     << "Couldn't reach the server. Check the address and your connection.";
    }

    void failedSignInStoresNothing()
    {
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(QString, serverPath);
        QFETCH(QString, kind);
        QFETCH(QString, message);

        // Without this route the fallback would accept "/nothing/player_api.php" as a panel,
        // because it looks only at the end of the path.
        m_server.route("/nothing/player_api.php", Response::withStatus(404));
        QString url = base() + serverPath;
        if (serverPath == QLatin1String("unreachable")) {
            // Listening for a moment yields a port number that was free. The socket closes at the
            // end of this block, before the request is sent, so the connection finds no listener.
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            url = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
        }
        const FailureInfo failure = failureOfFinished(m_repo->addXtreamProfile(QStringLiteral("Home"), password, url, username));
        QCOMPARE(failure.kind, kind);
        QCOMPARE(failure.message, message);

        QVERIFY(m_storage->getProfiles().empty());
        QCOMPARE(m_storage->getActiveProfileId(), std::optional<QString>());
        // The export is checked too, so that a leftover record would not go unnoticed there.
        QCOMPARE(m_storage->exportAll().profiles.size(), qsizetype(0));
    }

    void storeFailureAfterThePasswordIsPassedOn()
    {
        // The password is written first; a profile write that fails then reaches the caller as
        // it is, and nothing is made active.
        QString id;
        // A failed add returns no profile, so the id generator notes the id for the keyring check
        // below. The lambda refers to a local variable, so this repository must not create
        // accounts once the function has returned; init() replaces it.
        m_repo = std::make_unique<AuthRepository>(*m_xtream, *m_m3u, *m_storage, *m_secure,
                                                  [&id] { return id = AuthRepository::randomUuid(); });
        FailureInfo failure;
        {
            // failureOfFinished() waits inside this block, so the limit is in force for the whole
            // operation and lifted before the store and the keyring are read.
            DiskFull full;
            failure = failureOfFinished(m_repo->addXtreamProfile(QStringLiteral("Home"), kPassword, base(), "alice"));
        }
        QVERIFY2(failure.kind.contains(QLatin1String("BoxException")), qPrintable(failure.kind));
        QVERIFY(m_storage->getProfiles().empty());
        QCOMPARE(m_storage->getActiveProfileId(), std::optional<QString>());
        // The password written before the failure stays in the keyring; the repository does not
        // take it back.
        QCOMPARE(passwordOf(id), std::optional<QString>(kPassword));
    }

    // The agent typed in the form is the account's from its first request on, and an edit
    // changes or removes it.
    void accountUserAgentIsStoredAndSent()
    {
        // The blanks around the agent are trimmed before it is stored and sent. The last request
        // is the sign-in itself, so the header shows that the agent was in use before the account
        // was saved.
        const auto xtream = outcome(m_repo->addXtreamProfile(QStringLiteral("Home"), kPassword, base(),
                                                             QStringLiteral("alice"), QStringLiteral("  Kodi/20.2  ")));
        QVERIFY(xtream);
        QCOMPARE(xtream->userAgent, std::optional<QString>(QStringLiteral("Kodi/20.2")));
        QCOMPARE(m_server.requests().last().header("User-Agent"), QByteArray("Kodi/20.2"));
        QCOMPARE(m_storage->getProfiles().front().userAgent, xtream->userAgent);

        const auto playlistAccount = outcome(m_repo->addM3uProfile(std::nullopt, playlist("list.m3u"), QString(),
                                                                   QStringLiteral("VLC/3.0 (Linux, X11)")));
        QVERIFY(playlistAccount);
        QCOMPARE(m_server.requests().last().path(), QByteArray("/list.m3u"));
        QCOMPARE(m_server.requests().last().header("User-Agent"), QByteArray("VLC/3.0 (Linux, X11)"));

        // A blank agent removes the stored one, and the download that checks the playlist already
        // goes out with the program's default agent.
        const auto cleared = outcome(m_repo->updateM3uProfile(std::nullopt, *playlistAccount, playlist("list.m3u"),
                                                              QString(), QStringLiteral("   ")));
        QVERIFY(cleared);
        QCOMPARE(cleared->userAgent, std::optional<QString>());
        QCOMPARE(m_server.requests().last().header("User-Agent"), QByteArray("Telvora/1.0"));
        const auto changed = outcome(m_repo->updateXtreamProfile(*xtream, QStringLiteral("Home"), kPassword, base(),
                                                                 QStringLiteral("alice"), QStringLiteral("Other/1")));
        QVERIFY(changed);
        QCOMPARE(changed->userAgent, std::optional<QString>(QStringLiteral("Other/1")));
        QCOMPARE(m_server.requests().last().header("User-Agent"), QByteArray("Other/1"));
    }

    void addPlaylistAccount_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("epgUrl"); // null: none given
        QTest::addColumn<QString>("expectedName");
        QTest::addColumn<QString>("expectedEpg"); // null: none stored

        QTest::newRow("empty name") << "" << QString() << "My Playlist" << QString();
        // A guide address of blanks alone is stored as none and not as an empty text.
        QTest::newRow("blank name, blank guide") << "  " << "   " << "My Playlist" << QString();
        QTest::newRow("name and guide trimmed") << " Sports " << " http://127.0.0.1/epg.xml " << "Sports"
                                                << "http://127.0.0.1/epg.xml";
    }

    void addPlaylistAccount()
    {
        QFETCH(QString, name);
        QFETCH(QString, epgUrl);
        QFETCH(QString, expectedName);
        QFETCH(QString, expectedEpg);

        // The playlist address is given with two blanks before it and one after; the stored one
        // has to come out without them.
        const auto added = outcome(m_repo->addM3uProfile(epgUrl.isNull() ? std::nullopt : std::optional<QString>(epgUrl),
                                                         QStringLiteral("  ") + playlist("list.m3u") + QStringLiteral(" "),
                                                         name));
        QVERIFY(added);
        const Profile &p = *added;
        QVERIFY(isUuidV4(p.id));
        QCOMPARE(p.name, expectedName);
        QCOMPARE(p.sourceTypeIndex, 1);
        QCOMPARE(p.serverUrl, QString());
        QCOMPARE(p.username, QString());
        QCOMPARE(p.m3uUrl, std::optional<QString>(playlist("list.m3u")));
        QCOMPARE(p.epgUrl, expectedEpg.isNull() ? std::optional<QString>() : std::optional<QString>(expectedEpg));
        QCOMPARE(p.expiresAt, std::optional<QDateTime>());
        QVERIFY(p.lastUsedAt);

        QCOMPARE(m_storage->getProfiles(), std::vector<Profile>{p});
        QCOMPARE(m_storage->getActiveProfileId(), std::optional<QString>(p.id));
        // Expects nothing, not kNotFound: the keyring was read and holds no entry for a playlist
        // account.
        QCOMPARE(passwordOf(p.id), std::optional<QString>());
    }

    void playlistThatCannotBeUsedIsRefused_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");

        QTest::newRow("empty playlist") << "/empty.m3u" << "ParseException"
                                        << "That playlist loaded but contained no channels.";
        QTest::newRow("missing playlist") << "/missing.m3u" << "NotFoundException"
                                          << "That content could not be found on the server.";
        // Has no leading slash, so the test passes it on as it stands instead of adding the
        // server's address.
        QTest::newRow("not a URL") << "relative/list.m3u" << "ParseException" << "That playlist URL doesn't look valid.";
    }

    void playlistThatCannotBeUsedIsRefused()
    {
        QFETCH(QString, url);
        QFETCH(QString, kind);
        QFETCH(QString, message);
        const QString address = url.startsWith(QLatin1Char('/')) ? base() + url : url;

        const FailureInfo failure = failureOfFinished(m_repo->addM3uProfile(std::nullopt, address, QStringLiteral("x")));
        QCOMPARE(failure.kind, kind);
        QCOMPARE(failure.message, message);
        QVERIFY(m_storage->getProfiles().empty());
        QCOMPARE(m_storage->getActiveProfileId(), std::optional<QString>());

        // Editing an account to such a playlist changes nothing either.
        const Profile p = addPlaylist(QStringLiteral("Kept"));
        // The good account is added only now, after the checks for an empty store. Comparing the
        // whole record afterwards shows that the new name was not applied either.
        const FailureInfo edit = failureOfFinished(m_repo->updateM3uProfile(std::nullopt, p, address, QStringLiteral("New")));
        QCOMPARE(edit.kind, kind);
        QCOMPARE(m_storage->getProfiles(), std::vector<Profile>{p});
    }

    void updateXtreamKeepsIdentity()
    {
        const Profile first = addXtream(QStringLiteral("First"), QStringLiteral("alice"));
        Profile edited = addXtream(QStringLiteral("Edited"), QStringLiteral("bob"));
        QVERIFY(!first.id.isEmpty() && !edited.id.isEmpty());
        // Carried through an update though the program never sets it.
        edited.avatarColorHex = QStringLiteral("#123456");
        // Written straight into the store, because the repository's own calls offer no way to set
        // the colour.
        m_storage->saveProfile(edited);
        // Makes the other account active, so the update below is of an inactive one. It also
        // stamps the first account, which is why the list is read only afterwards.
        QVERIFY(done(m_repo->switchProfile(first.id)));
        const std::vector<Profile> orderBefore = m_storage->getProfiles();

        // Differs from the expiry of the first sign-in, so the new value can only come from the
        // sign-in the update makes.
        m_expDate = "\"1893456000\"";
        const auto updated = outcome(m_repo->updateXtreamProfile(edited, QStringLiteral(" Renamed "), kPassword,
                                                                  base() + QStringLiteral("/panel/"),
                                                                  QStringLiteral("carol")));
        QVERIFY(updated);
        QCOMPARE(updated->id, edited.id);
        QCOMPARE(updated->createdAt, edited.createdAt);
        // Editing signs in to the server but does not count as using the account.
        QCOMPARE(updated->lastUsedAt, edited.lastUsedAt);
        QCOMPARE(updated->avatarColorHex, std::optional<QString>(QStringLiteral("#123456")));
        QCOMPARE(updated->name, QStringLiteral("Renamed"));
        QCOMPARE(updated->serverUrl, base() + QStringLiteral("/panel"));
        QCOMPARE(updated->username, QStringLiteral("carol"));
        QCOMPARE(updated->expiresAt->toSecsSinceEpoch(), qint64(1893456000));

        // Same place in the list, same active account, the record replaced in place.
        const std::vector<Profile> after = m_storage->getProfiles();
        QCOMPARE(after.size(), orderBefore.size());
        for (size_t i = 0; i < after.size(); ++i)
            QCOMPARE(after[i].id, orderBefore[i].id);
        // Finds the record by comparing it whole, so the store has to hold what the update
        // returned, field for field.
        QVERIFY(std::find(after.begin(), after.end(), *updated) != after.end());
        QCOMPARE(m_storage->getActiveProfileId(), std::optional<QString>(first.id));

        // A failed update changes nothing.
        const FailureInfo failure = failureOfFinished(
            m_repo->updateXtreamProfile(*updated, QStringLiteral("Again"), QStringLiteral("wrong"), base(), "carol"));
        QCOMPARE(failure.kind, QStringLiteral("AuthException"));
        QCOMPARE(m_storage->getProfiles(), after);
        // The refused password was not saved: the sign-in has to succeed before the keyring entry
        // is replaced.
        QCOMPARE(passwordOf(edited.id), std::optional<QString>(kPassword));
    }

    void updateXtreamStoresTheNewPassword()
    {
        const Profile p = addXtream(QStringLiteral("Home"), QStringLiteral("alice"));
        // The panel accepts only kPassword; have it accept another one for this update.
        const QString newPassword = QStringLiteral(" new one ");
        // Accepts any password and sends no exp_date. The expiry from the first sign-in therefore
        // has to disappear in the update instead of being carried over.
        m_server.route("/changed/player_api.php", [](const LocalHttpServer::Request &) {
            return Response::json("{\"user_info\":{\"auth\":1,\"status\":\"Active\"}}");
        });
        const auto updated = outcome(m_repo->updateXtreamProfile(p, QString(), newPassword,
                                                                  base() + QStringLiteral("/changed"), p.username));
        QVERIFY(updated);
        // An empty name falls back to the username on an update too.
        QCOMPARE(updated->name, QStringLiteral("alice"));
        QCOMPARE(updated->expiresAt, std::optional<QDateTime>());
        // The blanks around the password belong to it and are kept.
        QCOMPARE(passwordOf(p.id), std::optional<QString>(newPassword));
    }

    void updatePlaylistKeepsIdentity()
    {
        const Profile p = addPlaylist(QStringLiteral("List"));
        const Profile other = addPlaylist(QStringLiteral("Other"));
        // The playlist added last is the active one, so the update below is of an inactive
        // account.
        QCOMPARE(m_storage->getActiveProfileId(), std::optional<QString>(other.id));

        // A guide address of one blank counts as none, and an empty name gives the default name
        // instead of keeping "List".
        const auto updated = outcome(m_repo->updateM3uProfile(std::optional<QString>(QStringLiteral(" ")), p,
                                                               playlist("other.m3u"), QString()));
        QVERIFY(updated);
        QCOMPARE(updated->id, p.id);
        QCOMPARE(updated->createdAt, p.createdAt);
        QCOMPARE(updated->lastUsedAt, p.lastUsedAt);
        QCOMPARE(updated->name, QStringLiteral("My Playlist"));
        QCOMPARE(updated->m3uUrl, std::optional<QString>(playlist("other.m3u")));
        QCOMPARE(updated->epgUrl, std::optional<QString>());
        QCOMPARE(m_storage->getProfiles().size(), size_t(2));
        QCOMPARE(m_storage->getActiveProfileId(), std::optional<QString>(other.id));
    }

    void deleteActiveOrOther()
    {
        const Profile a = addXtream(QStringLiteral("A"), QStringLiteral("alice"));
        const Profile b = addXtream(QStringLiteral("B"), QStringLiteral("bob"));
        const Profile c = addPlaylist(QStringLiteral("C"));
        // A favourite belongs to the store and to no account here; it has to survive the deletion
        // of every account.
        MediaRef favorite;
        favorite.id = QStringLiteral("5");
        favorite.name = QStringLiteral("Kept");
        m_storage->addFavorite(favorite);
        // Adding C made it the active account, so B has to be chosen before the deletions.
        QVERIFY(done(m_repo->switchProfile(b.id)));

        // Another account: the active one stays.
        QVERIFY(done(m_repo->deleteProfile(a.id)));
        QCOMPARE(m_storage->getActiveProfileId(), std::optional<QString>(b.id));
        // The keyring entry goes with the account, while the one of B stays.
        QCOMPARE(passwordOf(a.id), std::optional<QString>());
        QCOMPARE(passwordOf(b.id), std::optional<QString>(kPassword));
        QCOMPARE(m_storage->getProfiles().size(), size_t(2));

        // A playlist account (no password to remove) that is not active.
        QVERIFY(done(m_repo->deleteProfile(c.id)));
        QCOMPARE(m_storage->getActiveProfileId(), std::optional<QString>(b.id));

        // The active account: signed out afterwards.
        QVERIFY(done(m_repo->deleteProfile(b.id)));
        QCOMPARE(m_storage->getActiveProfileId(), std::optional<QString>());
        QVERIFY(m_storage->getProfiles().empty());
        QVERIFY(m_storage->isFavorite(favorite.favoriteKey()));
        QCOMPARE(outcome(m_repo->restoreActiveSource()), signedOut());
    }

    void switchStampsLastUsed()
    {
        const Profile a = addXtream(QStringLiteral("A"), QStringLiteral("alice"));
        const Profile b = addPlaylist(QStringLiteral("B"));
        // Puts the clock past the stamps of both additions. Without the pause the old stamp of A
        // could equal "before" and pass the check even if the switch stamped nothing.
        QTest::qWait(5);
        const QDateTime before = QDateTime::currentDateTime();
        QVERIFY(done(m_repo->switchProfile(a.id)));

        QCOMPARE(m_storage->getActiveProfileId(), std::optional<QString>(a.id));
        const std::vector<Profile> profiles = m_storage->getProfiles();
        const auto storedA = std::find_if(profiles.begin(), profiles.end(), [&](const Profile &p) { return p.id == a.id; });
        const auto storedB = std::find_if(profiles.begin(), profiles.end(), [&](const Profile &p) { return p.id == b.id; });
        QVERIFY(storedA->lastUsedAt && *storedA->lastUsedAt >= before);
        QCOMPARE(storedA->createdAt, a.createdAt);
        // B was active until the switch; leaving an account changes nothing in its record.
        QCOMPARE(*storedB, b);
    }

    void switchToDeletedAccountThenRestore()
    {
        const Profile a = addXtream(QStringLiteral("A"), QStringLiteral("alice"));
        const Profile b = addXtream(QStringLiteral("B"), QStringLiteral("bob"));
        QVERIFY(done(m_repo->deleteProfile(a.id)));

        // The switch succeeds for an id without a profile: the id is stored as active and no
        // record is created for it.
        QVERIFY(done(m_repo->switchProfile(a.id)));
        QCOMPARE(m_storage->getActiveProfileId(), std::optional<QString>(a.id));
        QCOMPARE(m_storage->getProfiles(), std::vector<Profile>{b});
        // An active id that matches no profile counts as signed out; the restore does not fall
        // back to the remaining account B.
        QCOMPARE(outcome(m_repo->restoreActiveSource()), signedOut());
    }

    void restoreAndResolve()
    {
        // Signed out at first start.
        QCOMPARE(outcome(m_repo->restoreActiveSource()), signedOut());

        const Profile x = addXtream(QStringLiteral("X"), QStringLiteral("alice"));
        auto restored = outcome(m_repo->restoreActiveSource());
        // The first test is for a restore that finished without failure, the second for an account
        // found by it.
        QVERIFY(restored && *restored);
        QCOMPARE((*restored)->profile, x);
        QCOMPARE((*restored)->password, std::optional<QString>(kPassword));
        QVERIFY((*restored)->isXtream() && !(*restored)->isM3u());

        const Profile m = addPlaylist(QStringLiteral("M"));
        // Adding the playlist moved the active account from X to M, so the second restore has to
        // give the other kind of source.
        restored = outcome(m_repo->restoreActiveSource());
        QVERIFY(restored && *restored);
        QCOMPARE((*restored)->profile, m);
        QCOMPARE((*restored)->password, std::optional<QString>());
        QVERIFY((*restored)->isM3u());

        // A password the keyring lost resolves to none.
        QVERIFY(done(m_secure->deletePassword(x.id)));
        const auto resolved = outcome(m_repo->resolveSource(x));
        QVERIFY(resolved);
        QCOMPARE(resolved->password, std::optional<QString>());

        // Sign-out keeps the account and its password.
        QVERIFY(done(m_secure->savePassword(x.id, kPassword)));
        QVERIFY(done(m_repo->signOutActiveProfile()));
        QCOMPARE(m_storage->getActiveProfileId(), std::optional<QString>());
        // Signing out leaves no value under the key; an empty id in its place would still read as
        // a valid one.
        QVERIFY(!m_storage->getRawSetting(SettingsKeys::activeProfileId).isValid());
        QCOMPARE(outcome(m_repo->restoreActiveSource()), signedOut());
        QCOMPARE(m_repo->savedProfiles().size(), size_t(2));
        QCOMPARE(passwordOf(x.id), std::optional<QString>(kPassword));
    }

    void keyringGoneMidwayIsAFailureNotAnEmptyPassword()
    {
        const Profile x = addXtream(QStringLiteral("X"), QStringLiteral("alice"));
        QFuture<ActiveSource> resolved = m_repo->resolveSource(x);
        // No event has been processed since the call above, so the read cannot have completed yet.
        m_secure.reset(); // the keyring service goes away with the read still queued
        const FailureInfo failure = failureOfFinished(resolved);
        // Compares only the start of the kind; the message below is compared in full.
        QVERIFY2(failure.kind.startsWith(QLatin1String("other:")), qPrintable(failure.kind));
        QCOMPARE(failure.message, QStringLiteral("The operation was cancelled before it finished."));
        // This repository was built on the service destroyed above, so it is dropped here instead
        // of waiting for the next init().
        m_repo.reset();
    }

    void activeIdOfAnotherTypeMeansSignedOut()
    {
        // Only a hand-edited backup can store this; it must not keep the app from starting.
        addXtream(QStringLiteral("X"), QStringLiteral("alice"));
        // A number stands where the id's text belongs. The account X exists, so the result comes
        // from the bad id and not from an empty store.
        m_storage->setSetting(SettingsKeys::activeProfileId, qint64(5));
        QCOMPARE(outcome(m_repo->restoreActiveSource()), signedOut());
    }

    void savedProfilesNewestFirst()
    {
        const Profile a = addXtream(QStringLiteral("A"), QStringLiteral("alice"));
        // The pauses keep the stamps of the three accounts at least some milliseconds apart, so
        // their order is certain.
        QTest::qWait(5);
        const Profile b = addPlaylist(QStringLiteral("B"));
        QTest::qWait(5);
        const Profile c = addXtream(QStringLiteral("C"), QStringLiteral("carol"));
        const std::vector<Profile> saved = m_repo->savedProfiles();
        QCOMPARE(saved.size(), size_t(3));
        // The accounts were added as A, B, C, so the expected order is the reverse of insertion; a
        // list returned in that order would fail.
        QCOMPARE(saved[0].id, c.id);
        QCOMPARE(saved[1].id, b.id);
        QCOMPARE(saved[2].id, a.id);
        QVERIFY(a.id != b.id && b.id != c.id && a.id != c.id);
    }
};

// Creates a QCoreApplication, which gives the network and the futures their event loop without
// needing a display.
QTEST_GUILESS_MAIN(TestAuthRepository)
#include "tst_auth_repository.moc"
