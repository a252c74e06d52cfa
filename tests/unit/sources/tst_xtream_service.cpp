/*
 * Checks XtreamService from both ends: the query a call sends to player_api.php, and the value or
 * failure it makes of the reply. A local HTTP server plays the panel; a test sets the reply,
 * starts the call, awaits the future and then looks at the failure kind, the result or the logged
 * request. init() puts a new server in place for each test function and data row, while the
 * ApiClient and the default service last as long as the class. That works because the server
 * address and the account are passed with every call. The stream address functions are static and
 * need no reply.
 */
#include "core/network/ApiClient.h"
#include "core/network/AppException.h"
#include "data/models/ReplyShapeError.h"
#include "data/services/XtreamService.h"

#include "support/AppFailures.h"
#include "support/LocalHttpServer.h"
#include "support/TestFutures.h"

#include <QUrlQuery>
#include <QtTest>

#include <memory>

using namespace std::chrono_literals;
using Response = LocalHttpServer::Response;
using Request = LocalHttpServer::Request;

class TestXtreamService : public QObject {
    Q_OBJECT

private slots:
    void init();

    void requestForm_data();
    void requestForm();
    void serverPathIsKept();
    void listRepliesOfOtherShapesAreEmpty_data();
    void listRepliesOfOtherShapesAreEmpty();
    void listsKeepReplyOrderAndKinds();
    void listFailuresPassThrough();
    void signIn_data();
    void signIn();
    void detailsReplies();
    void shortEpg();
    void shortEpgSwallowsOnlyAppExceptions_data();
    void shortEpgSwallowsOnlyAppExceptions();
    void eachCallUsesItsTimeout();
    void streamUrls_data();
    void streamUrls();

private:
    // Valid only once init() has run, and different for each row, so a data function cannot use
    // it.
    QString server() const { return m_server->baseUrl(); }
    // Answers every API call with `body` as JSON.
    void answer(const QByteArray &body, int status = 200)
    {
        // The action in the query plays no part, so calls of different kinds get the same reply.
        // Answering again replaces the reply, which lets one test go through several in turn.
        m_server->route("/player_api.php", Response::json(body, status));
    }

    std::unique_ptr<LocalHttpServer> m_server;
    // Must stay above m_xtream, which is built from this pointer: members are created in order of
    // declaration and destroyed in reverse, so the client outlives the service.
    std::unique_ptr<ApiClient> m_api = std::make_unique<ApiClient>();
    std::unique_ptr<XtreamService> m_xtream = std::make_unique<XtreamService>(m_api.get());
};

void TestXtreamService::init()
{
    m_server = std::make_unique<LocalHttpServer>();
    QVERIFY2(m_server->listen(), qPrintable(m_server->errorString()));
}

void TestXtreamService::requestForm_data()
{
    // Names the call to make, with an optional argument after a colon: "live" asks for all live
    // streams, "live:5" for those of category 5.
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("query");

    // The form-encoded account of requestForm(): a blank becomes +, a real + becomes %2B, and é
    // becomes its two UTF-8 bytes, %C3%A9. Sent as they are, the & and # in the password would cut
    // the query apart.
    const QByteArray credentials = "username=al+ice&password=p%26%3D%2B+x%2F%C3%A9%3F%23";
    QTest::newRow("authenticate") << "authenticate" << QByteArray(R"({"user_info": {"auth": 1}})") << credentials;
    QTest::newRow("live categories") << "categories:live" << QByteArray("[]")
                                     << credentials + "&action=get_live_categories";
    QTest::newRow("vod categories") << "categories:vod" << QByteArray("[]") << credentials + "&action=get_vod_categories";
    QTest::newRow("series categories") << "categories:series" << QByteArray("[]")
                                       << credentials + "&action=get_series_categories";
    QTest::newRow("live without category") << "live" << QByteArray("[]") << credentials + "&action=get_live_streams";
    QTest::newRow("live with category") << "live:5" << QByteArray("[]")
                                        << credentials + "&action=get_live_streams&category_id=5";
    // The category is encoded like the account. Its own & would otherwise start a new parameter.
    QTest::newRow("vod with category") << "vod:News & Sport" << QByteArray("[]")
                                       << credentials + "&action=get_vod_streams&category_id=News+%26+Sport";
    QTest::newRow("series without category") << "series" << QByteArray("[]") << credentials + "&action=get_series";
    // An empty info object is enough for the details calls to succeed, so these two rows test the
    // request alone.
    QTest::newRow("vod info") << "vodInfo" << QByteArray(R"({"info": {}})")
                              << credentials + "&action=get_vod_info&vod_id=935703";
    QTest::newRow("series info") << "seriesInfo" << QByteArray(R"({"info": {}})")
                                 << credentials + "&action=get_series_info&series_id=15120";
    // The test passes just the stream id. The limit of 6 is what the service adds by itself.
    QTest::newRow("short EPG") << "epg" << QByteArray(R"({"epg_listings": []})")
                               << credentials + "&action=get_short_epg&stream_id=42&limit=6";
}

void TestXtreamService::requestForm()
{
    QFETCH(QString, operation);
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, query);
    answer(reply);

    const QString user = QStringLiteral("al ice");
    const QString password = QStringLiteral("p&=+ x/é?#");
    // Takes the text before the first colon. The argument is everything after it, so it could hold
    // colons of its own.
    const QString kind = operation.section(QLatin1Char(':'), 0, 0);
    const bool hasArgument = operation.contains(QLatin1Char(':'));
    // Without an argument this is nullopt and not an empty text, and the query must then have no
    // category_id at all.
    const std::optional<QString> category =
        hasArgument ? std::optional<QString>(operation.section(QLatin1Char(':'), 1)) : std::nullopt;
    VodItem movie;
    movie.streamId = QStringLiteral("935703");
    SeriesItem series;
    series.seriesId = QStringLiteral("15120");

    // The futures have different result types, so each branch awaits its own and only the
    // exception is carried out of it.
    std::exception_ptr failure;
    if (kind == u"authenticate") {
        auto f = m_xtream->authenticate(server(), user, password);
        TELVORA_AWAIT(f);
        failure = failureOf(f);
    } else if (kind == u"categories") {
        // The rows for categories all have a colon, so there is a value to read here. Anything
        // other than live or vod counts as series.
        const ContentKind k = *category == u"live" ? ContentKind::Live
                                                   : (*category == u"vod" ? ContentKind::Vod : ContentKind::Series);
        auto f = m_xtream->getCategories(server(), user, password, k);
        TELVORA_AWAIT(f);
        failure = failureOf(f);
    } else if (kind == u"live") {
        auto f = m_xtream->getLiveStreams(server(), user, password, category);
        TELVORA_AWAIT(f);
        failure = failureOf(f);
    } else if (kind == u"vod") {
        auto f = m_xtream->getVodStreams(server(), user, password, category);
        TELVORA_AWAIT(f);
        failure = failureOf(f);
    } else if (kind == u"series") {
        auto f = m_xtream->getSeries(server(), user, password, category);
        TELVORA_AWAIT(f);
        failure = failureOf(f);
    } else if (kind == u"vodInfo") {
        auto f = m_xtream->getVodInfo(server(), user, password, movie);
        TELVORA_AWAIT(f);
        failure = failureOf(f);
    } else if (kind == u"seriesInfo") {
        auto f = m_xtream->getSeriesInfo(server(), user, password, series);
        TELVORA_AWAIT(f);
        failure = failureOf(f);
    } else {
        // Takes whatever is left, so a misspelt operation in a row lands here and shows up as a
        // wrong query.
        auto f = m_xtream->getShortEpg(server(), user, password, QStringLiteral("42"));
        TELVORA_AWAIT(f);
        failure = failureOf(f);
    }
    QCOMPARE(failureInfo(failure).kind, QStringLiteral("none"));
    const QList<Request> requests = m_server->requests();
    // One call must cause exactly one request, with no sign-in before it.
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].path(), QByteArray("/player_api.php"));
    // Compared as raw bytes, so the order of the parameters and their encoding count as well.
    QCOMPARE(requests[0].query(), query);
}

void TestXtreamService::serverPathIsKept()
{
    // The one route lies below /panel/v2, so a call that dropped this prefix would not get the
    // reply. The null password must still be sent as an empty field.
    m_server->route("/panel/v2/player_api.php", Response::json("[]"));
    auto f = m_xtream->getLiveStreams(server() + QStringLiteral("/panel/v2"), QStringLiteral("u"), QString());
    TELVORA_AWAIT(f);
    QCOMPARE(failureInfo(failureOf(f)).kind, QStringLiteral("none"));
    QCOMPARE(m_server->requests().value(0).target, QByteArray("/panel/v2/player_api.php?username=u&password=&action=get_live_streams"));
}

void TestXtreamService::listRepliesOfOtherShapesAreEmpty_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("object") << QByteArray(R"({"user_info": {"auth": 0}})");
    QTest::newRow("null") << QByteArray("null");
    QTest::newRow("text") << QByteArray(R"("no access")");
    QTest::newRow("number") << QByteArray("0");
    QTest::newRow("empty array") << QByteArray("[]");
    // The only object here sits one level down, in an inner array, and so does not count as an
    // entry.
    QTest::newRow("array without objects") << QByteArray(R"([1, "a", null, [{}]])");
}

void TestXtreamService::listRepliesOfOtherShapesAreEmpty()
{
    QFETCH(QByteArray, reply);
    answer(reply);
    // One stream list and one category list are requested from the same reply, as both have to put
    // up with these shapes.
    auto live = m_xtream->getLiveStreams(server(), QStringLiteral("u"), QStringLiteral("p"));
    auto categories = m_xtream->getCategories(server(), QStringLiteral("u"), QStringLiteral("p"), ContentKind::Series);
    TELVORA_AWAIT(live);
    TELVORA_AWAIT(categories);
    QCOMPARE(failureInfo(failureOf(live)).kind, QStringLiteral("none"));
    QVERIFY(live.result().empty());
    QVERIFY(categories.result().empty());
}

void TestXtreamService::listsKeepReplyOrderAndKinds()
{
    // Ids come both as text and as numbers, with a 3 and a null between the objects. The same
    // reply goes to all four calls, and each reads the fields that belong to its own kind.
    answer(R"([3, {"stream_id": 2, "name": "B", "category_id": "1", "category_name": "News"}, null,
               {"stream_id": 1, "name": "A", "category_id": 1, "series_id": 9}])");
    auto live = m_xtream->getLiveStreams(server(), QStringLiteral("u"), QStringLiteral("p"));
    auto vod = m_xtream->getVodStreams(server(), QStringLiteral("u"), QStringLiteral("p"));
    auto series = m_xtream->getSeries(server(), QStringLiteral("u"), QStringLiteral("p"));
    auto categories = m_xtream->getCategories(server(), QStringLiteral("u"), QStringLiteral("p"), ContentKind::Vod);
    TELVORA_AWAIT(live);
    TELVORA_AWAIT(vod);
    TELVORA_AWAIT(series);
    TELVORA_AWAIT(categories);

    const std::vector<LiveChannel> channels = live.result();
    // The 3 and the null are dropped and the two objects keep their places: stream 2 stays ahead
    // of stream 1, with no sorting by id or name.
    QCOMPARE(channels.size(), size_t(2));
    QCOMPARE(channels[0].streamId, QStringLiteral("2"));
    QCOMPARE(channels[1].streamId, QStringLiteral("1"));
    // The reply has the number 1 here, which comes out as the same text as the "1" of the first
    // object.
    QCOMPARE(channels[1].categoryId, QStringLiteral("1"));
    QCOMPARE(vod.result().size(), size_t(2));
    // The first object has no series_id but still makes an entry, which is why 9 is found at index
    // 1.
    QCOMPARE(series.result().at(1).seriesId, QStringLiteral("9"));
    const std::vector<Category> cats = categories.result();
    QCOMPARE(cats.size(), size_t(2));
    QCOMPARE(cats[0].name, QStringLiteral("News"));
    // The second object has no category_name and gets the fallback. The kind below is not in the
    // reply either: it is the one passed to the call.
    QCOMPARE(cats[1].name, QStringLiteral("Uncategorized"));
    QCOMPARE(cats[1].kind, ContentKind::Vod);
}

void TestXtreamService::listFailuresPassThrough()
{
    // A body that is not JSON is a failure, whereas JSON of the wrong shape gives an empty list,
    // as the rows above show.
    m_server->route("/player_api.php", Response::withBody("<html>maintenance</html>", "text/html"));
    auto notJson = m_xtream->getVodStreams(server(), QStringLiteral("u"), QStringLiteral("p"));
    TELVORA_AWAIT(notJson);
    QCOMPARE(failureInfo(failureOf(notJson)).kind, QStringLiteral("ParseException"));

    // The body alone would pass as an empty list, so it is the status 403 that makes this call
    // fail.
    answer("[]", 403);
    auto forbidden = m_xtream->getSeries(server(), QStringLiteral("u"), QStringLiteral("p"));
    TELVORA_AWAIT(forbidden);
    const FailureInfo failure = failureInfo(failureOf(forbidden));
    QCOMPARE(failure.kind, QStringLiteral("AuthException"));
    QCOMPARE(failure.message, QStringLiteral("Invalid server URL, username, or password."));
}

void TestXtreamService::signIn_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message"); // or the expected expDate on success

    const QString invalid = QStringLiteral("Invalid server URL, username, or password.");
    QTest::newRow("active") << QByteArray(R"({"user_info": {"auth": 1, "status": "Active", "exp_date": "1767542400"}})")
                            << 200 << "none" << "1767542400";
    QTest::newRow("no expiry") << QByteArray(R"({"user_info": {"auth": 1, "status": "Active", "exp_date": null}})")
                               << 200 << "none" << "";
    // Text and numbers are accepted for either field: "1" passes as auth, and a numeric expiry
    // comes out as text.
    QTest::newRow("expiry as number") << QByteArray(R"({"user_info": {"auth": "1", "exp_date": 1550619710}})")
                                      << 200 << "none" << "1550619710";
    // An active status, in any letter case, lets the account in even though auth is 0.
    QTest::newRow("auth 0, status ACTIVE") << QByteArray(R"({"user_info": {"auth": 0, "status": "ACTIVE"}})")
                                           << 200 << "none" << "";
    QTest::newRow("auth 0, status Banned") << QByteArray(R"({"user_info": {"auth": 0, "status": "Banned"}})")
                                           << 200 << "AuthException" << "Account status: Banned";
    QTest::newRow("auth text 0, status Disabled") << QByteArray(R"({"user_info": {"auth": "0", "status": "Disabled"}})")
                                                  << 200 << "AuthException" << "Account status: Disabled";
    // The reverse case: with auth 1, the status Expired does not stop the sign-in. The next row
    // has the same status without auth and is refused.
    QTest::newRow("auth 1, status Expired") << QByteArray(R"({"user_info": {"auth": 1, "status": "Expired"}})")
                                            << 200 << "none" << "";
    QTest::newRow("auth absent, status Expired") << QByteArray(R"({"user_info": {"status": "Expired"}})")
                                                 << 200 << "AuthException" << "Account status: Expired";
    QTest::newRow("auth 0, no status") << QByteArray(R"({"user_info": {"auth": 0}})") << 200 << "AuthException" << invalid;
    QTest::newRow("auth text 0, no status") << QByteArray(R"({"user_info": {"auth": "0"}})")
                                            << 200 << "AuthException" << invalid;
    // An empty status is treated like a missing one. The general sentence is used, not "Account
    // status: " with nothing behind it.
    QTest::newRow("auth false, empty status") << QByteArray(R"({"user_info": {"auth": false, "status": ""}})")
                                              << 200 << "AuthException" << invalid;
    QTest::newRow("auth 2, no status") << QByteArray(R"({"user_info": {"auth": 2}})") << 200 << "none" << "";
    // An empty user_info lets the account in, as nothing in it speaks against it. A missing or
    // null user_info is refused, as the next two rows show.
    QTest::newRow("auth absent, no status") << QByteArray(R"({"user_info": {}})") << 200 << "none" << "";
    QTest::newRow("no user_info") << QByteArray(R"({"server_info": {}})") << 200 << "AuthException" << invalid;
    QTest::newRow("user_info null") << QByteArray(R"({"user_info": null})") << 200 << "AuthException" << invalid;
    // A list in place of the account is a reply of the wrong shape and not a refusal, so the user
    // is not told that the password is wrong. If the whole reply is a list, the failure is a
    // ParseException instead.
    QTest::newRow("user_info list") << QByteArray(R"({"user_info": []})") << 200
                                    << "ReplyShapeError" << "The server sent the account details in an unexpected format.";
    QTest::newRow("reply is a list") << QByteArray("[]") << 200 << "ParseException"
                                     << "The server returned data in an unexpected format.";
    QTest::newRow("401") << QByteArray("{}") << 401 << "AuthException" << invalid;
}

void TestXtreamService::signIn()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, status);
    QFETCH(QString, kind);
    QFETCH(QString, message);
    answer(reply, status);
    auto f = m_xtream->authenticate(server(), QStringLiteral("u"), QStringLiteral("p"));
    TELVORA_AWAIT(f);
    const FailureInfo failure = failureInfo(failureOf(f));
    QCOMPARE(failure.kind, kind);
    // The message column has two uses: the failure text here, the expected expiry below. The
    // return keeps refused rows away from result(), where there is nothing to read.
    if (kind != u"none") {
        QCOMPARE(failure.message, message);
        return;
    }
    const XtreamAuthInfo info = f.result();
    // An absent expiry compares as empty text, which is what the successful rows without an
    // exp_date expect.
    QCOMPARE(info.expDate.value_or(QString()), message);
    QCOMPARE(m_server->requests().value(0).query(), QByteArray("username=u&password=p"));
}

void TestXtreamService::detailsReplies()
{
    // The movie has an id and a name, the show below just an id, so the name checked for the show
    // at the end has to come from the reply.
    VodItem movie;
    movie.streamId = QStringLiteral("1");
    movie.name = QStringLiteral("Opened");
    SeriesItem show;
    show.seriesId = QStringLiteral("2");

    // Details need an object, so the same [] that list calls accept as empty is a ParseException
    // here.
    answer("[]");
    auto notObject = m_xtream->getVodInfo(server(), QStringLiteral("u"), QStringLiteral("p"), movie);
    TELVORA_AWAIT(notObject);
    QCOMPARE(failureInfo(failureOf(notObject)).kind, QStringLiteral("ParseException"));

    // The reply is an object as it should be, but its info is not. That is taken as a title
    // without details, and it has a sentence of its own.
    answer(R"({"info": []})");
    auto missing = m_xtream->getVodInfo(server(), QStringLiteral("u"), QStringLiteral("p"), movie);
    TELVORA_AWAIT(missing);
    const FailureInfo failure = failureInfo(failureOf(missing));
    QCOMPARE(failure.kind, QStringLiteral("ReplyShapeError"));
    QCOMPARE(failure.message, QStringLiteral("This title has no details on the server."));

    // The keys are out of order on purpose, and as text "10" would come before "2". The seasons
    // have to be ordered by number, as 1, 2, 10, and are made from these keys alone, since the
    // reply has no list of seasons.
    answer(R"({"info": {"name": "Show", "cast": "C"}, "episodes": {"10": [{"id": "a"}], "2": [{"id": "b"}], "1": [{"id": "c"}]}})");
    auto info = m_xtream->getSeriesInfo(server(), QStringLiteral("u"), QStringLiteral("p"), show);
    TELVORA_AWAIT(info);
    const SeriesDetails details = info.result();
    QCOMPARE(details.series.name, QStringLiteral("Show"));
    QCOMPARE(details.cast, QStringLiteral("C"));
    QCOMPARE(details.seasons.size(), size_t(3));
    QCOMPARE(details.seasons[0].number, qint64(1));
    QCOMPARE(details.seasons[1].number, qint64(2));
    QCOMPARE(details.seasons[2].number, qint64(10));
}

void TestXtreamService::shortEpg()
{
    // Three listings of different form: the first has an encoded title and an end in Unix seconds,
    // the second is no object and is skipped, the third has a plain title and both times as date
    // text.
    answer(R"({"epg_listings": [
        {"title": "ZmFrZSBwcm9ncmFtbWU=", "start": "2025-03-03 13:57:02", "end": "1741012393", "now_playing": 1},
        "junk",
        {"title": "Plain Title", "start": "2025-03-03 14:33:13", "end": "2025-03-03 15:05:59"}]})");
    auto f = m_xtream->getShortEpg(server(), QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("42"));
    TELVORA_AWAIT(f);
    const std::vector<EpgProgram> programs = f.result();
    QCOMPARE(programs.size(), size_t(2));
    QCOMPARE(programs[0].title, QStringLiteral("fake programme"));
    QVERIFY(programs[0].nowPlaying);
    // Compared in seconds since the epoch, so the result does not depend on the time zone of the
    // machine.
    QCOMPARE(programs[0].end.toSecsSinceEpoch(), qint64(1741012393));
    QCOMPARE(programs[1].title, QStringLiteral("Plain Title"));
    // Date text without a zone is read as local time. The expected value is built the same way, so
    // this holds in any zone.
    QCOMPARE(programs[1].end, QDateTime(QDate(2025, 3, 3), QTime(15, 5, 59), Qt::LocalTime));

    // A reply that is no object, listings of the wrong type and no listings at all give an empty
    // guide. getVodInfo() fails on the first of these.
    for (const QByteArray &reply : {QByteArray("[]"), QByteArray(R"({"epg_listings": {}})"), QByteArray("{}")}) {
        answer(reply);
        auto empty = m_xtream->getShortEpg(server(), QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("42"));
        TELVORA_AWAIT(empty);
        QVERIFY(empty.result().empty());
    }
}

void TestXtreamService::shortEpgSwallowsOnlyAppExceptions_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    // Other calls report such replies as failures: a 401 fails the sign-in, and a page that is not
    // JSON fails a list. For the guide they just mean that there is nothing to show.
    QTest::newRow("404") << 404 << QByteArray("{}");
    QTest::newRow("500") << 500 << QByteArray();
    QTest::newRow("not JSON") << 200 << QByteArray("<html/>");
    QTest::newRow("401") << 401 << QByteArray();
}

void TestXtreamService::shortEpgSwallowsOnlyAppExceptions()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    answer(body, status);
    auto f = m_xtream->getShortEpg(server(), QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("42"));
    TELVORA_AWAIT(f);
    // Both checks are needed: the future must end without an exception, and it must still hold a
    // usable, empty list.
    QCOMPARE(failureInfo(failureOf(f)).kind, QStringLiteral("none"));
    QVERIFY(f.result().empty());
}

void TestXtreamService::eachCallUsesItsTimeout()
{
    // The first limit applies to the sign-in and the guide, the second to the lists. A reply after
    // 900 ms is too late for 300 ms but well within 5000 ms.
    XtreamService xtream(m_api.get(), XtreamTimeouts{300ms, 5000ms});
    m_server->route("/player_api.php", Response::delayed(Response::json("[]"), 900));

    // The three calls start together, so the delay is waited out once. The list is awaited last
    // because it is the one that lasts until the reply arrives.
    auto list = xtream.getLiveStreams(server(), QStringLiteral("u"), QStringLiteral("p"));
    auto signIn = xtream.authenticate(server(), QStringLiteral("u"), QStringLiteral("p"));
    auto epg = xtream.getShortEpg(server(), QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("1"));
    TELVORA_AWAIT(signIn);
    TELVORA_AWAIT(epg);
    QCOMPARE(failureInfo(failureOf(signIn)).kind, QStringLiteral("TimeoutExceptionApp"));
    QVERIFY(epg.result().empty()); // a time-out there is just no guide
    TELVORA_AWAIT(list);
    QCOMPARE(failureInfo(failureOf(list)).kind, QStringLiteral("none"));

    // The limits are swapped, so the list now times out on the same slow reply. This shows that it
    // follows the second value and not some longer limit of its own.
    XtreamService impatient(m_api.get(), XtreamTimeouts{5000ms, 300ms});
    auto slowList = impatient.getVodStreams(server(), QStringLiteral("u"), QStringLiteral("p"));
    TELVORA_AWAIT(slowList);
    QCOMPARE(failureInfo(failureOf(slowList)).kind, QStringLiteral("TimeoutExceptionApp"));
}

void TestXtreamService::streamUrls_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("expected");
    // The empty extension stands for a call without that argument, which has to give .ts.
    QTest::newRow("live default") << "live" << "" << "http://h:8080/live/al ice/p&=+ x/42.ts";
    QTest::newRow("live m3u8") << "live" << "m3u8" << "http://h:8080/live/al ice/p&=+ x/42.m3u8";
    // The kind vod has the path segment movie, the one the playlist parser also reads as vod. User
    // and password go in as written, with blanks and & left alone, unlike in the query of an API
    // call.
    QTest::newRow("movie") << "vod" << "mkv" << "http://h:8080/movie/al ice/p&=+ x/42.mkv";
    QTest::newRow("episode") << "series" << "mp4" << "http://h:8080/series/al ice/p&=+ x/42.mp4";
}

void TestXtreamService::streamUrls()
{
    QFETCH(QString, kind);
    QFETCH(QString, extension);
    QFETCH(QString, expected);
    const QString base = QStringLiteral("http://h:8080");
    const QString user = QStringLiteral("al ice");
    const QString password = QStringLiteral("p&=+ x");
    const QString id = QStringLiteral("42");
    QString url;
    // The argument is left out for the empty extension, so that the function's own default is what
    // gets tested.
    if (kind == u"live")
        url = extension.isEmpty() ? XtreamService::liveStreamUrl(base, user, password, id)
                                  : XtreamService::liveStreamUrl(base, user, password, id, extension);
    else if (kind == u"vod")
        url = XtreamService::vodStreamUrl(base, user, password, id, extension);
    else
        url = XtreamService::seriesEpisodeUrl(base, user, password, id, extension);
    QCOMPARE(url, expected);
}

// Starts the tests with a QCoreApplication, which provides the event loop that network calls need
// without requiring a display.
QTEST_GUILESS_MAIN(TestXtreamService)
#include "tst_xtream_service.moc"
