// The demo IPTV server seen through the program's own network stack: ApiClient, XtreamService and
// M3uService against `tools/demo-server/serve`, started on a free port for this test. ffprobe and
// plain QNetworkAccessManager requests cover what the services do not do (ranges, live bytes).

#include "core/utils/Futures.h"
#include "core/network/ApiClient.h"
#include "core/network/AppException.h"
#include "data/models/EpgProgram.h"
#include "data/models/LiveChannel.h"
#include "data/models/M3uEntry.h"
#include "data/models/ReplyShapeError.h"
#include "data/services/CatchupAddress.h"
#include "data/services/M3uService.h"
#include "data/services/XtreamService.h"
#include "data/services/xmltv/XmltvGuideReader.h"

#include "support/ArchiveStamp.h"
#include "support/DemoServerProcess.h"
#include "support/TestFutures.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTimeZone>
#include <QtTest>

#include <algorithm>
#include <map>
#include <memory>

using namespace std::chrono_literals;

namespace {

// The sizes of the default ("small") demo catalogue.
constexpr int kChannels = 300;
// Exact totals, not lower bounds: the list, playlist and fault tests compare against these
// numbers, so a change in the default catalogue has to be made here too. Category and episode
// counts come from the server's own /demo/info instead.
constexpr int kMovies = 1200;
constexpr int kSeries = 150;

// Blocks the calling thread without running its event loop, so the tests first let the future
// finish through TELVORA_AWAIT or awaitFinished. After that the wait returns at once and only the
// value is taken out.
template <typename T>
T resultOf(QFuture<T> future)
{
    future.waitForFinished();
    return Futures::takeResult(future);
}

// The failure of a finished future as (kind, message); an empty kind when it succeeded.
template <typename T>
std::pair<QString, QString> failureText(const QFuture<T> &future)
{
    const std::exception_ptr failure = failureOf(future);
    if (!failure)
        return {};
    // An exception_ptr does not tell its type, so the failure is thrown again and sorted by the
    // handlers. They are tried from top to bottom and the first match wins: a type derived from
    // another one listed here must stand above it, and std::exception has to stay last.
    try {
        std::rethrow_exception(failure);
    } catch (const AuthException &e) {
        return {QStringLiteral("auth"), e.message()};
    } catch (const TimeoutExceptionApp &e) {
        return {QStringLiteral("timeout"), e.message()};
    } catch (const ParseException &e) {
        return {QStringLiteral("parse"), e.message()};
    } catch (const UnknownApiException &e) {
        return {QStringLiteral("unknown"), e.message()};
    } catch (const NotFoundException &e) {
        return {QStringLiteral("notfound"), e.message()};
    } catch (const NetworkException &e) {
        return {QStringLiteral("network"), e.message()};
    } catch (const ReplyShapeError &e) {
        return {QStringLiteral("shape"), e.message()};
    } catch (const std::exception &e) {
        return {QStringLiteral("other"), QString::fromUtf8(e.what())};
    }
}

// The mode Telvora reads from the "catchup" value the demo playlist gives (its "timeshift"
// channels carry only the older attribute).
CatchupMode modeOfDemoPlaylist(const QString &name)
{
    if (name == QLatin1String("default"))
        return CatchupMode::Default;
    if (name == QLatin1String("append"))
        return CatchupMode::Append;
    if (name == QLatin1String("shift") || name == QLatin1String("timeshift"))
        return CatchupMode::Shift;
    if (name == QLatin1String("xc"))
        return CatchupMode::Xtream;
    // The prefix takes "flussonic", "flussonic-hls" and "flussonic-ts" together; "fs" is the short
    // spelling of the same mode.
    if (name.startsWith(QLatin1String("flussonic")) || name == QLatin1String("fs"))
        return CatchupMode::Flussonic;
    // A name not listed above ends here, so a mode newly added to the demo playlist must get its
    // own branch before archiveChannels can compare it properly.
    return CatchupMode::None;
}

// Whatever is neither "live" nor "vod" counts as series, so a mistyped kind in a data row would
// run as a series row instead of failing.
ContentKind kindFromName(const QString &name)
{
    return name == QLatin1String("live") ? ContentKind::Live
         : name == QLatin1String("vod")  ? ContentKind::Vod
                                         : ContentKind::Series;
}

} // namespace

// One server process serves the whole run. QtTest calls the private slots in the order they are
// declared, and a slot ending in _data supplies the rows of the test it is named after. The
// injected faults are the state that tests change on the shared server, and cleanup() takes them
// away after each row. Rows of archiveAddresses that need another panel zone start a server of
// their own.
class TestDemoServer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void authenticate_data();
    void authenticate();
    void categoriesAndLists_data();
    void categoriesAndLists();
    void listValuesMatchTheReply();
    void movieDetails();
    void seriesDetails();
    void shortEpg();
    void programmeGuide_data();
    void programmeGuide();
    void playlists_data();
    void playlists();
    void faults_data();
    void faults();
    void rangeRequest();
    void ffprobe_data();
    void ffprobe();
    void liveStream();
    void archiveChannels();
    void archiveAddresses_data();
    void archiveAddresses();
    void archiveRefusals_data();
    void archiveRefusals();
    void archivePathFault_data();
    void archivePathFault();

private:
    // Asked from the server again on each call, because the "media" state in it changes while the
    // files are being generated.
    QJsonObject info();
    // Gives a null document when the request does not finish or the text is not JSON. Reading
    // object() or array() from that yields an empty value, so callers notice it as missing keys or
    // a size of 0.
    QJsonDocument rawJson(const QString &pathAndQuery);
    void setFaults(const QString &specs);
    void waitForMedia();
    // The caller must dispose of the reply, by unique_ptr or deleteLater(); otherwise it stays
    // with m_network until that is destroyed.
    QNetworkReply *get(const QUrl &url, const QByteArray &range = {});
    // The status and content type an address answers with (the body is not waited for).
    std::pair<int, QString> replyHead(const QString &url);
    // The start the archive picture of `url` shows, read from its first frame.
    std::optional<qint64> pictureStart(const QString &url);
    XtreamArchiveAccount archiveAccount();
    // Finds the first channel that the server describes with this mode; an empty object when there
    // is none, whose "stream_id" then reads as 0.
    QJsonObject archivePlaylistChannel(const QString &mode);

    DemoServerProcess m_demo;
    // The base address that paths are appended to, each path bringing its own leading slash. It is
    // set in initTestCase, so helpers that build on it work only after that.
    QString m_url;
    QString m_user;
    QString m_password;
    // Must stay declared above the two services: they are given its address when they are
    // constructed, and as members are destroyed in reverse order it also outlives them.
    ApiClient m_api;
    // Plain requests of the test's own (the client's manager lives on its network thread).
    QNetworkAccessManager m_network;
    XtreamService m_xtream{&m_api};
    M3uService m_m3u{&m_api};
    // What the server says its catalogue holds, read once at the start and used as the expected
    // values where no constant above fits.
    QJsonObject m_counts;
};

void TestDemoServer::initTestCase()
{
    QString error;
    // QVERIFY2 leaves the function on failure, and QtTest runs none of the tests when initTestCase
    // fails, so a server that does not start gives one clear message instead of a failure in each
    // test.
    QVERIFY2(m_demo.start(QStringLiteral(TELVORA_SOURCE_DIR), QStringLiteral(TELVORA_DEMO_CACHE_DIR), &error),
             qPrintable(error));
    m_url = m_demo.url();
    m_user = m_demo.username();
    m_password = m_demo.password();
    // Needs m_url, which info() builds its request from, so this comes after the three
    // assignments.
    m_counts = info().value(QStringLiteral("counts")).toObject();
    // Missing counts would read as 0 in the later comparisons and make them fail in misleading
    // ways, so the run ends here instead.
    QVERIFY(!m_counts.isEmpty());
}

void TestDemoServer::cleanupTestCase()
{
    m_demo.stop();
}

// QtTest calls this after each test function and each data row, also when a check has left the
// test early. A fault set by a failed row therefore does not reach the next one.
void TestDemoServer::cleanup()
{
    setFaults(QString());
}

QJsonDocument TestDemoServer::rawJson(const QString &pathAndQuery)
{
    QFuture<QString> text = m_api.getRaw(QUrl(m_url + pathAndQuery));
    if (!awaitFinished(text))
        return {};
    return QJsonDocument::fromJson(resultOf(text).toUtf8());
}

QJsonObject TestDemoServer::info()
{
    return rawJson(QStringLiteral("/demo/info")).object();
}

void TestDemoServer::setFaults(const QString &specs)
{
    // The specs contain characters that have a meaning in a query, so they are encoded:
    // "slow=4@get_series" is sent as "slow%3D4%40get_series". An empty spec uses a separate
    // command that removes the faults.
    const QString query = specs.isEmpty() ? QStringLiteral("clear=1")
                                          : QStringLiteral("set=") + QString::fromLatin1(QUrl::toPercentEncoding(specs));
    const QJsonObject reply = rawJson(QStringLiteral("/demo/faults?") + query).object();
    // The server answers with the faults now in force. Specs are separated by commas, so "a,b"
    // must give 1 + 1 = 2; the empty string needs its own case because the same sum would give 1.
    // QCOMPARE returns from this helper only: the failure is recorded, but the calling test goes
    // on with its next line.
    QCOMPARE(reply.value(QStringLiteral("faults")).toArray().size(), specs.isEmpty() ? 0 : int(specs.count(u',') + 1));
}

void TestDemoServer::waitForMedia()
{
    // The first run on a machine generates the media files with ffmpeg (about a minute).
    QElapsedTimer clock;
    clock.start();
    QString state;
    // The loop's own limit is 15 * 60 * 1000 = 900,000 ms, far above the usual generating time,
    // for slow machines.
    while (clock.elapsed() < 15 * 60 * 1000) {
        state = info().value(QStringLiteral("media")).toString();
        // A state beginning with "failed" will not turn into "ready", so polling stops at once and
        // the comparison below prints the server's text.
        if (state == QLatin1String("ready") || state.startsWith(QLatin1String("failed")))
            break;
        // qWait keeps the event loop running between two polls, where a plain sleep would stop it.
        QTest::qWait(1000);
    }
    QCOMPARE(state, QStringLiteral("ready"));
}

QNetworkReply *TestDemoServer::get(const QUrl &url, const QByteArray &range)
{
    QNetworkRequest request(url);
    // Without a range no header is sent at all and the server answers with the whole resource.
    if (!range.isEmpty())
        request.setRawHeader("Range", range);
    return m_network.get(request);
}

void TestDemoServer::authenticate_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("fault");
    // Holds the exact message the user would see. The kind needs no column because each refusal in
    // these rows has to be of the kind "auth".
    QTest::addColumn<QString>("error"); // empty: signs in

    QTest::newRow("demo account") << "demo" << "demo" << "" << "";
    // Differs from the right password in one capital letter, so the comparison on the server has
    // to respect case.
    QTest::newRow("wrong password") << "demo" << "Demo" << "" << AppMessages::invalidCredentials();
    QTest::newRow("unknown user") << "nobody" << "demo" << "" << AppMessages::invalidCredentials();
    QTest::newRow("empty password") << "demo" << "" << "" << AppMessages::invalidCredentials();
    // The credentials in this row and the next are right; the refusal comes from the account
    // status that the fault switches on, and the message must name that status.
    QTest::newRow("expired") << "demo" << "demo" << "expired" << AppMessages::accountStatus(QStringLiteral("Expired"));
    QTest::newRow("banned") << "demo" << "demo" << "banned" << AppMessages::accountStatus(QStringLiteral("Banned"));
}

void TestDemoServer::authenticate()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, fault);
    QFETCH(QString, error);
    // Comes before the request, since the fault has to be in force when the sign-in arrives. Rows
    // with an empty fault clear the list.
    setFaults(fault);

    QFuture<XtreamAuthInfo> signIn = m_xtream.authenticate(m_url, user, password);
    TELVORA_AWAIT(signIn);
    const auto [kind, message] = failureText(signIn);
    if (error.isEmpty()) {
        // Compares the message and not the kind, so that an unexpected failure shows its text in
        // the test log.
        QCOMPARE(message, QString());
        const XtreamAuthInfo auth = resultOf(signIn);
        QVERIFY(auth.expDate.has_value());
        // Ten digits are Unix seconds, from 1,000,000,000 to 9,999,999,999. The same moment in
        // milliseconds would have thirteen digits and be turned down here, although it would pass
        // the "in the future" check below.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{10}$")).match(*auth.expDate).hasMatch(), qPrintable(*auth.expDate));
        QVERIFY(auth.expDate->toLongLong() > QDateTime::currentSecsSinceEpoch());
    } else {
        QCOMPARE(kind, QStringLiteral("auth"));
        QCOMPARE(message, error);
    }
}

void TestDemoServer::categoriesAndLists_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("total");
    QTest::newRow("live") << "live" << kChannels;
    QTest::newRow("vod") << "vod" << kMovies;
    QTest::newRow("series") << "series" << kSeries;
}

void TestDemoServer::categoriesAndLists()
{
    QFETCH(QString, kind);
    QFETCH(int, total);
    const ContentKind contentKind = kindFromName(kind);

    // Asks for the list of this row's kind and returns its length. Without a category the whole
    // list is requested. A request that does not finish gives -1, which cannot be mistaken for the
    // 0 of an empty category.
    auto countOf = [&](const std::optional<QString> &category) -> int {
        switch (contentKind) {
        case ContentKind::Live: {
            auto f = m_xtream.getLiveStreams(m_url, m_user, m_password, category);
            return awaitFinished(f) ? int(resultOf(f).size()) : -1;
        }
        case ContentKind::Vod: {
            auto f = m_xtream.getVodStreams(m_url, m_user, m_password, category);
            return awaitFinished(f) ? int(resultOf(f).size()) : -1;
        }
        case ContentKind::Series: {
            auto f = m_xtream.getSeries(m_url, m_user, m_password, category);
            return awaitFinished(f) ? int(resultOf(f).size()) : -1;
        }
        }
        return -1;
    };

    QFuture<std::vector<Category>> categoriesFuture = m_xtream.getCategories(m_url, m_user, m_password, contentKind);
    TELVORA_AWAIT(categoriesFuture);
    const std::vector<Category> categories = resultOf(categoriesFuture);
    QCOMPARE(int(categories.size()), m_counts[QStringLiteral("categories")].toObject()[kind].toInt());
    QVERIFY(categories.size() >= 12);

    QCOMPARE(countOf(std::nullopt), total);

    const QJsonObject expected = m_counts[QStringLiteral("items_per_category")].toObject()[kind].toObject();
    int sum = 0;
    int empty = 0;
    for (const Category &category : categories) {
        QVERIFY(category.kind == contentKind);
        QVERIFY(!category.name.isEmpty());
        const int count = countOf(category.id);
        // toInt(-1) keeps a category the server does not count apart from one it counts as 0, so
        // the empty category must be listed with an explicit 0.
        QCOMPARE(count, expected[category.id].toInt(-1));
        sum += count;
        empty += count == 0;
    }
    // Exactly one category of each kind is empty, so that the case of a category without items is
    // covered for all three lists.
    QCOMPARE(empty, 1);
    // Some live channels belong to no category and turn up in no filtered list. They have to be
    // added before the sum can reach 300; for movies and series the categories alone must make up
    // the total.
    const int uncategorised = kind == QLatin1String("live") ? m_counts[QStringLiteral("live_without_category")].toInt() : 0;
    QCOMPARE(sum + uncategorised, total);
    // An id that no category has must give an empty list, not the unfiltered one.
    QCOMPARE(countOf(QStringLiteral("987654")), 0);
}

void TestDemoServer::listValuesMatchTheReply()
{
    // The same replies read by QJsonDocument: names (escaped non-ASCII and emoji), ids given as
    // numbers or as text, ratings given as text, numbers, "" or null, and movies without "added".
    const QString base = QStringLiteral("/player_api.php?username=demo&password=demo&action=");

    auto channels = m_xtream.getLiveStreams(m_url, m_user, m_password);
    TELVORA_AWAIT(channels);
    const std::vector<LiveChannel> live = resultOf(channels);
    const QJsonArray liveJson = rawJson(base + QStringLiteral("get_live_streams")).array();
    // Also guards the loop: QCOMPARE leaves the test when the sizes differ, so live[i] stays
    // within range.
    QCOMPARE(int(live.size()), liveJson.size());
    QStringList names;
    for (int i = 0; i < liveJson.size(); ++i) {
        const QJsonObject raw = liveJson[i].toObject();
        QCOMPARE(live[i].name, raw[QStringLiteral("name")].toString());
        QCOMPARE(live[i].streamId, QString::number(raw[QStringLiteral("stream_id")].toInteger()));
        QCOMPARE(live[i].categoryId, raw[QStringLiteral("category_id")].toString());
        const QString icon = raw[QStringLiteral("stream_icon")].toString();
        // value_or makes an absent logo and an empty one equal, as the reply's null, missing or ""
        // icon also reads as an empty string.
        QCOMPARE(live[i].logoUrl.value_or(QString()), icon);
        names << live[i].name;
    }
    // One name with an emoji and three in Cyrillic, Arabic and Chinese script. The loop above
    // would also pass if both readers lost such characters in the same way; these literals would
    // not.
    for (const QString &expected : {QStringLiteral("Music 🎵 Hits 24/7"), QStringLiteral("Первый Демо HD"),
                                    QStringLiteral("قناة العرض التجريبية"), QStringLiteral("演示电视台 CCTV-Demo")})
        QVERIFY2(names.contains(expected), qPrintable(expected));

    auto movies = m_xtream.getVodStreams(m_url, m_user, m_password);
    TELVORA_AWAIT(movies);
    const std::vector<VodItem> vod = resultOf(movies);
    const QJsonArray vodJson = rawJson(base + QStringLiteral("get_vod_streams")).array();
    QCOMPARE(int(vod.size()), vodJson.size());
    int textRatings = 0, withoutDate = 0, textIds = 0;
    for (int i = 0; i < vodJson.size(); ++i) {
        const QJsonObject raw = vodJson[i].toObject();
        const QJsonValue id = raw[QStringLiteral("stream_id")];
        textIds += id.isString();
        // An id sent as text has to come through unchanged, while a number is written in decimal,
        // so 200001 and "200001" both end as the same string.
        QCOMPARE(vod[i].streamId, id.isString() ? id.toString() : QString::number(id.toInteger()));
        QCOMPARE(vod[i].name, raw[QStringLiteral("name")].toString());
        const QJsonValue rating = raw[QStringLiteral("rating")];
        textRatings += rating.isString() && !rating.toString().isEmpty();
        // Follows the kinds of rating one by one: "7.5" gives 7.5, the number 7.5 stays as it is,
        // and both "" and null give 0.
        const double expectedRating = rating.isString() ? rating.toString().toDouble() : rating.toDouble();
        QCOMPARE(vod[i].rating, expectedRating);
        const QString ext = raw[QStringLiteral("container_extension")].toString();
        // A movie whose reply names no container is expected to be treated as mp4.
        QCOMPARE(vod[i].containerExtension, ext.isEmpty() ? QStringLiteral("mp4") : ext);
        const QString added = raw[QStringLiteral("added")].toString();
        // toLongLong gives 0 for a missing, empty or unreadable text, so in these cases, and for
        // "0" itself, no date may be set. A date of 1970 would be wrong.
        QCOMPARE(vod[i].added.has_value(), added.toLongLong() > 0);
        if (vod[i].added)
            QCOMPARE(vod[i].added->toSecsSinceEpoch(), added.toLongLong());
        withoutDate += !vod[i].added;
    }
    // These three checks are about the data, not the reader: if the catalogue had no text ratings,
    // undated movies or text ids, the comparisons above would pass without having tried those
    // cases.
    QVERIFY(textRatings > 0);
    QVERIFY(withoutDate > 0);
    QVERIFY(textIds > 0);

    auto seriesFuture = m_xtream.getSeries(m_url, m_user, m_password);
    TELVORA_AWAIT(seriesFuture);
    const std::vector<SeriesItem> series = resultOf(seriesFuture);
    const QJsonArray seriesJson = rawJson(base + QStringLiteral("get_series")).array();
    QCOMPARE(int(series.size()), seriesJson.size());
    for (int i = 0; i < seriesJson.size(); ++i) {
        const QJsonValue backdrop = seriesJson[i].toObject()[QStringLiteral("backdrop_path")];
        // The first picture of a list is the one expected. An empty list gives an empty string, as
        // at(0) is then undefined, and a value that is no list at all must give no backdrop.
        const QString first = backdrop.isArray() ? backdrop.toArray().at(0).toString() : QString();
        QCOMPARE(series[i].backdropUrl.value_or(QString()), first);
    }
}

void TestDemoServer::movieDetails()
{
    auto movies = m_xtream.getVodStreams(m_url, m_user, m_password);
    TELVORA_AWAIT(movies);
    const std::vector<VodItem> vod = resultOf(movies);
    // The indexes 0 to 59 are used below, and the check on trailers counts against the same 60.
    QVERIFY(vod.size() > 60);

    // The requests are all started before the first one is awaited, so replies may overlap and
    // arrive in another order. The position in this vector ties each future to its movie.
    std::vector<QFuture<VodDetails>> details;
    for (size_t i = 0; i < 60; ++i)
        details.push_back(m_xtream.getVodInfo(m_url, m_user, m_password, vod[i]));
    int withTrailer = 0;
    for (size_t i = 0; i < details.size(); ++i) {
        TELVORA_AWAIT(details[i]);
        // The failure is looked at before the value is taken, so a failed request is reported with
        // its message.
        QCOMPARE(failureText(details[i]).second, QString());
        const VodDetails d = resultOf(details[i]);
        QCOMPARE(d.item.streamId, vod[i].streamId);
        QCOMPARE(d.item.containerExtension, vod[i].containerExtension);
        QCOMPARE(d.duration, QStringLiteral("00:03:00"));
        QVERIFY2(!d.plot.isEmpty(), qPrintable(vod[i].name)); // "description" stands in when "plot" is null
        QVERIFY(!d.cast.isEmpty());                           // "actors" stands in when "cast" is null
        QVERIFY(!d.genre.isEmpty());
        withTrailer += d.youtubeTrailer.has_value();
    }
    // Both cases must occur among the 60 movies, with a trailer and without, so the optional field
    // is tried both ways.
    QVERIFY(withTrailer > 0 && withTrailer < 60);

    // An id outside the catalogue. The reply arrives, but without details in it, and this has to
    // surface as a ReplyShapeError rather than as a movie with empty fields.
    VodItem unknown;
    unknown.streamId = QStringLiteral("999");
    unknown.name = QStringLiteral("Not on the server");
    auto missing = m_xtream.getVodInfo(m_url, m_user, m_password, unknown);
    TELVORA_AWAIT(missing);
    QCOMPARE(failureText(missing), std::make_pair(QStringLiteral("shape"), ReplyShapeError::noDetails()));
}

void TestDemoServer::seriesDetails()
{
    auto seriesFuture = m_xtream.getSeries(m_url, m_user, m_password);
    TELVORA_AWAIT(seriesFuture);
    const std::vector<SeriesItem> series = resultOf(seriesFuture);
    QCOMPARE(int(series.size()), kSeries);

    // One request for each series, all started before the first is awaited, so the client has to
    // cope with the whole batch at once.
    std::vector<QFuture<SeriesDetails>> details;
    for (const SeriesItem &item : series)
        details.push_back(m_xtream.getSeriesInfo(m_url, m_user, m_password, item));
    int episodes = 0, specials = 0, skipping = 0;
    for (size_t i = 0; i < details.size(); ++i) {
        TELVORA_AWAIT(details[i]);
        QCOMPARE(failureText(details[i]).second, QString());
        const SeriesDetails d = resultOf(details[i]);
        QCOMPARE(d.series.seriesId, series[i].seriesId);
        QVERIFY(!d.seasons.empty());
        for (size_t s = 0; s < d.seasons.size(); ++s) {
            const Season &season = d.seasons[s];
            // Strictly greater: the seasons have to come in ascending order, and a season number
            // may not appear twice.
            if (s > 0)
                QVERIFY(season.number > d.seasons[s - 1].number);
            QVERIFY(!season.name.isEmpty());
            // Season 0 is the one that holds specials. A bool adds 0 or 1, so this counts such
            // seasons over the whole catalogue.
            specials += season.number == 0;
            qint64 expectedNumber = 1;
            for (const Episode &episode : season.episodes) {
                QVERIFY(!episode.id.isEmpty());
                QVERIFY(!episode.title.isEmpty());
                QVERIFY(episode.containerExtension == QLatin1String("mp4") || episode.containerExtension == QLatin1String("mkv"));
                QVERIFY(episode.duration.isEmpty() || episode.duration == QLatin1String("00:01:00"));
                // Counts breaks in the numbering. For episodes 1, 2, 4, 5 the expected numbers are
                // 1, 2, 3, 5: only the 4 differs, since the next expected number is taken from the
                // episode itself, so one gap counts once.
                skipping += episode.episodeNum != expectedNumber;
                expectedNumber = episode.episodeNum + 1;
                ++episodes;
            }
        }
    }
    QCOMPARE(episodes, m_counts[QStringLiteral("episodes")].toInt());
    // Proves that the catalogue contains specials and gaps in numbering. Without them the loops
    // above would not have tried these cases.
    QVERIFY(specials > 0);
    QVERIFY(skipping > 0);
}

void TestDemoServer::shortEpg()
{
    // Read as raw JSON because the test needs to know which channels have a guide id before it
    // asks the service about them.
    const QJsonArray liveJson =
        rawJson(QStringLiteral("/player_api.php?username=demo&password=demo&action=get_live_streams")).array();
    QStringList withGuide, without;
    for (const QJsonValue &channel : liveJson) {
        const QString id = QString::number(channel[QStringLiteral("stream_id")].toInteger());
        (channel[QStringLiteral("epg_channel_id")].isString() ? withGuide : without) << id;
    }
    // A precondition of what follows: twelve channels are taken from the first list, and first()
    // may not be called on an empty one.
    QVERIFY(withGuide.size() > 12 && !without.isEmpty());

    QSet<QString> titles;
    for (const QString &id : withGuide.mid(0, 12)) {
        auto guide = m_xtream.getShortEpg(m_url, m_user, m_password, id);
        TELVORA_AWAIT(guide);
        const std::vector<EpgProgram> programs = resultOf(guide);
        QCOMPARE(int(programs.size()), 6);
        // Taken after the reply has arrived and used for both checks below, so that they judge the
        // same moment.
        const QDateTime now = QDateTime::currentDateTime();
        const std::optional<EpgProgram> onAir = EpgListX::nowPlayingOrNull(programs, now);
        QVERIFY(onAir.has_value());
        // A programme holds its start but not its end. At the very second when one ends and the
        // next begins, only the later one is on air.
        QVERIFY2(onAir->start <= now && now < onAir->end, qPrintable(onAir->start.toString(Qt::ISODate)));
        // The short guide has to begin with the programme now on air, not with one already over.
        QCOMPARE(onAir->start, programs.front().start);
        // Each programme starts at the moment the one before it ends, so there are neither gaps
        // nor overlaps among the six.
        for (size_t i = 1; i < programs.size(); ++i)
            QCOMPARE(programs[i].start, programs[i - 1].end);
        for (const EpgProgram &program : programs) {
            // The replacement character is what a decoder puts in place of bytes that are not
            // valid UTF-8, so finding one would mean a title was decoded wrongly.
            QVERIFY(!program.title.contains(QChar::ReplacementCharacter));
            titles.insert(program.title);
        }
    }
    QVERIFY(titles.size() > 3);
    QVERIFY2(std::any_of(titles.begin(), titles.end(), [](const QString &t) {
                 return std::any_of(t.begin(), t.end(), [](QChar c) { return c.unicode() > 127; });
             }), "non-ASCII titles come through base64 and UTF-8");

    // A channel without a guide id must give an empty list, not a failure.
    auto none = m_xtream.getShortEpg(m_url, m_user, m_password, without.first());
    TELVORA_AWAIT(none);
    QVERIFY(resultOf(none).empty());
}

void TestDemoServer::programmeGuide_data()
{
    QTest::addColumn<QString>("guidePath");
    QTest::addColumn<bool>("fromPlaylist"); // else the panel's channels, matched by epg_channel_id only
    QTest::newRow("panel guide, panel ids") << "/xmltv.php?username=demo&password=demo" << false;
    QTest::newRow("gzip guide, playlist ids and names") << "/epg.xml.gz" << true;
}

void TestDemoServer::programmeGuide()
{
    QFETCH(QString, guidePath);
    QFETCH(bool, fromPlaylist);

    auto panelList = m_xtream.getLiveStreams(m_url, m_user, m_password);
    TELVORA_AWAIT(panelList);
    const std::vector<LiveChannel> panel = resultOf(panelList);
    QHash<QString, QString> guideIdByName; // panel channel name -> its guide id
    std::vector<GuideChannel> channels;
    for (const LiveChannel &c : panel) {
        if (c.epgChannelId)
            guideIdByName.insert(c.name, *c.epgChannelId);
        // In the playlist row the panel's channels only fill the map of names; the channels to
        // match are then taken from the playlist instead.
        if (!fromPlaylist)
            channels.push_back({c.streamId, c.name, c.epgChannelId});
    }
    QStringList expectedByName; // playlist entries without tvg-id that the guide has under their name
    if (fromPlaylist) {
        auto parsed = m_m3u.fetchAndParse(m_url + QStringLiteral("/playlist/demo.m3u"));
        TELVORA_AWAIT(parsed);
        for (const M3uEntry &e : resultOf(parsed)) {
            // The playlist may also hold movies, which have no place in a programme guide.
            if (e.kind != ContentKind::Live)
                continue;
            channels.push_back({e.id, e.name, e.tvgId});
            // An entry without a guide id of its own, for which the panel knows one under the same
            // name. Only such entries can be required to match by name; for other entries without
            // an id nothing is asserted.
            if (!e.tvgId && guideIdByName.contains(e.name))
                expectedByName << e.id;
        }
        QVERIFY(!expectedByName.isEmpty());
    }

    QNetworkReply *reply = get(QUrl(m_url + guidePath));
    // Runs the event loop while it waits, which the reply needs in order to make progress. The
    // limit is 60 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 60000);
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QByteArray body = reply->readAll();
    reply->deleteLater();
    // The buffer reads straight from this array, which therefore has to stay alive and unchanged
    // until the guide has been read.
    QBuffer source(&body);
    source.open(QIODevice::ReadOnly);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // The window runs from 43,200 seconds before now to 604,800 seconds after it. The matching
    // rule has to fit the way the channel list was built: panel channels match by id alone,
    // playlist entries by id and then by name.
    const XmltvReadResult result = readXmltvGuide(source, channels, fromPlaylist ? GuideMatching::IdThenName : GuideMatching::IdOnly,
                                                  now - 12 * 3600, now + 7 * 86400);
    QVERIFY2(result.complete, qPrintable(result.problem));

    int tagged = 0;
    int onAir = 0;
    for (const GuideChannel &c : channels) {
        // Looked up by stream id, the key under which the channel was handed to the reader, not by
        // guide id.
        const bool hasProgrammes = !result.guide.programmesOf(c.streamId).empty();
        if (c.epgChannelId) {
            QVERIFY2(hasProgrammes, qPrintable(c.name));
            ++tagged;
            onAir += result.guide.onAirAt(c.streamId, now) ? 1 : 0;
        } else if (fromPlaylist) {
            // By name; another channel may share the name once normalised, so only one way.
            if (expectedByName.contains(c.streamId))
                QVERIFY2(hasProgrammes, qPrintable(c.name));
        } else {
            QVERIFY2(!hasProgrammes, qPrintable(c.name)); // panels match by id alone
        }
    }
    // More than half of the channels with an id must have something on now; with 201 of them at
    // least 101. It also fails when there are none, because 0 is not greater than 0.
    QVERIFY(onAir > tagged / 2);
}

void TestDemoServer::playlists_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("countsKey"); // empty: the panel playlist
    QTest::newRow("panel playlist") << "/get.php?username=demo&password=demo&type=m3u_plus&output=ts" << "";
    QTest::newRow("static playlist file") << "/playlist/demo.m3u" << "static_playlist";
}

void TestDemoServer::playlists()
{
    QFETCH(QString, path);
    QFETCH(QString, countsKey);
    auto parsed = m_m3u.fetchAndParse(m_url + path);
    TELVORA_AWAIT(parsed);
    QCOMPARE(failureText(parsed).second, QString());
    const std::vector<M3uEntry> entries = resultOf(parsed);
    // Reading a kind that never occurred gives 0, because operator[] adds a missing key with that
    // value. The check for no series in the plain file relies on it.
    std::map<ContentKind, int> byKind;
    for (const M3uEntry &entry : entries)
        ++byKind[entry.kind];

    if (countsKey.isEmpty()) {
        QCOMPARE(byKind[ContentKind::Live], kChannels);
        QCOMPARE(byKind[ContentKind::Vod], kMovies);
        // A playlist has one entry for each episode, so the number to expect is that of the
        // episodes and not the 150 series.
        QCOMPARE(byKind[ContentKind::Series], m_counts[QStringLiteral("episodes")].toInt());
        // Same channels, same order and the same (UTF-8) names as the player API.
        auto channels = m_xtream.getLiveStreams(m_url, m_user, m_password);
        TELVORA_AWAIT(channels);
        const std::vector<LiveChannel> live = resultOf(channels);
        // Comparing by position requires the channels to come first in the playlist, ahead of the
        // movies and episodes.
        for (int i = 0; i < kChannels; ++i) {
            QCOMPARE(entries[i].name, live[i].name);
            QCOMPARE(entries[i].logoUrl, live[i].logoUrl);
            // The playlist's addresses must equal, letter for letter, those the program builds
            // itself from the account and the stream id.
            QCOMPARE(entries[i].url, XtreamService::liveStreamUrl(m_url, m_user, m_password, live[i].streamId));
        }
    } else {
        const QJsonObject expected = m_counts[countsKey].toObject();
        QCOMPARE(byKind[ContentKind::Live], expected[QStringLiteral("live")].toInt());
        QCOMPARE(byKind[ContentKind::Vod], expected[QStringLiteral("vod")].toInt());
        QCOMPARE(byKind[ContentKind::Series], 0);
        QVERIFY(std::any_of(entries.begin(), entries.end(), [](const M3uEntry &e) {
            return e.groupTitle == QLatin1String("Uncategorized") && e.name.startsWith(QLatin1String("Channel "));
        }));
    }

    // Wrong credentials have to be reported as a sign-in failure; an empty playlist would hide the
    // cause. Neither row's path matters here, the request is the same for both.
    auto refused = m_m3u.fetchAndParse(m_url + QStringLiteral("/get.php?username=demo&password=wrong&type=m3u_plus"));
    TELVORA_AWAIT(refused);
    QCOMPARE(failureText(refused), std::make_pair(QStringLiteral("auth"), AppMessages::invalidCredentials()));
}

void TestDemoServer::faults_data()
{
    // The part after "@" names the one action the fault applies to; without it, as in "error=503",
    // the sign-in is hit as well.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");

    // The kinds differ because the program reacts differently to them: no answer in time, an
    // unexpected status, or an answer that cannot be read.
    QTest::newRow("slow list") << "slow=4@get_series" << "series" << "timeout" << AppMessages::timedOut();
    QTest::newRow("hanging sign-in") << "hang@login" << "login" << "timeout" << AppMessages::timedOut();
    QTest::newRow("status 500") << "500@get_vod_streams" << "vod" << "unknown" << AppMessages::unexpectedStatus(500);
    QTest::newRow("status 503 everywhere") << "error=503" << "login" << "unknown" << AppMessages::unexpectedStatus(503);
    QTest::newRow("broken JSON list") << "invalid-json@get_live_categories" << "categories" << "parse" << AppMessages::unexpectedFormat();
    QTest::newRow("broken JSON details") << "invalid-json@get_vod_info" << "details" << "parse" << AppMessages::unexpectedFormat();
}

void TestDemoServer::faults()
{
    QFETCH(QString, fault);
    QFETCH(QString, call);
    QFETCH(QString, kind);
    QFETCH(QString, message);
    setFaults(fault);

    // Short deadlines so that "slow" and "hang" show as time-outs.
    const XtreamService quick(&m_api, XtreamTimeouts{1500ms, 1500ms});
    std::pair<QString, QString> failure;
    // Generic, because each call returns a future of another type. The 20 seconds lie far above
    // the client's 1500 ms, so a time-out is raised by the client itself, and false here means
    // that not even that happened.
    auto run = [&](auto future) {
        if (!awaitFinished(future, 20000))
            return false;
        failure = failureText(future);
        return true;
    };
    VodItem movie;
    movie.streamId = QStringLiteral("200001");
    bool finished = false;
    if (call == QLatin1String("login"))
        finished = run(quick.authenticate(m_url, m_user, m_password));
    else if (call == QLatin1String("series"))
        finished = run(quick.getSeries(m_url, m_user, m_password));
    else if (call == QLatin1String("vod"))
        finished = run(quick.getVodStreams(m_url, m_user, m_password));
    else if (call == QLatin1String("categories"))
        finished = run(quick.getCategories(m_url, m_user, m_password, ContentKind::Live));
    else
        finished = run(quick.getVodInfo(m_url, m_user, m_password, movie));
    // Checked first, since an unfinished call leaves the failure pair empty and the comparison
    // below would then mislead.
    QVERIFY(finished);
    QCOMPARE(failure, std::make_pair(kind, message));

    // The same call answers again once the fault is lifted.
    setFaults(QString());
    // Goes through the service with the short deadlines, so the full list of 300 channels has to
    // arrive within them.
    auto healthy = quick.getLiveStreams(m_url, m_user, m_password);
    TELVORA_AWAIT(healthy);
    QCOMPARE(int(resultOf(healthy).size()), kChannels);
}

void TestDemoServer::rangeRequest()
{
    waitForMedia();
    const QUrl url(XtreamService::vodStreamUrl(m_url, m_user, m_password, QStringLiteral("200001"), QStringLiteral("mp4")));
    std::unique_ptr<QNetworkReply> whole(get(url));
    QTRY_VERIFY_WITH_TIMEOUT(whole->isFinished(), 60000);
    QCOMPARE(whole->error(), QNetworkReply::NoError);
    const QByteArray all = whole->readAll();
    // The range asked for below begins at byte 1,000,000, so a shorter file would have nothing to
    // send from there.
    QVERIFY(all.size() > 1000000);

    // Both ends of a byte range are included: 1,000,999 - 1,000,000 + 1 = 1000 bytes, the length
    // compared further down.
    std::unique_ptr<QNetworkReply> part(get(url, "bytes=1000000-1000999"));
    QTRY_VERIFY_WITH_TIMEOUT(part->isFinished(), 30000);
    // 206 says that only a part was sent. A server that ignores the header would answer 200 with
    // the whole file.
    QCOMPARE(part->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 206);
    // The number after the slash is the size of the whole file, which players need for seeking,
    // not the size of the part.
    QCOMPARE(part->rawHeader("Content-Range"), QByteArray("bytes 1000000-1000999/") + QByteArray::number(all.size()));
    QCOMPARE(part->readAll(), all.mid(1000000, 1000));

    // Wrong credentials in a stream address: refused, seen by ApiClient as a sign-in problem.
    auto refused = m_api.getRaw(QUrl(XtreamService::vodStreamUrl(m_url, m_user, QStringLiteral("wrong"),
                                                                 QStringLiteral("200001"), QStringLiteral("mp4"))));
    TELVORA_AWAIT(refused);
    QCOMPARE(failureText(refused), std::make_pair(QStringLiteral("auth"), AppMessages::invalidCredentials()));
}

void TestDemoServer::ffprobe_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("extension");
    QTest::newRow("movie mp4") << "movie" << "200001" << "mp4";
    QTest::newRow("movie mkv") << "movie" << "200002" << "mkv";
    QTest::newRow("episode mp4") << "series" << "5000000" << "mp4";
    QTest::newRow("episode mkv") << "series" << "5000001" << "mkv";
}

void TestDemoServer::ffprobe()
{
    QFETCH(QString, kind);
    QFETCH(QString, id);
    QFETCH(QString, extension);
    const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
    // Only a missing tool skips the row, and it does so before the possibly long wait for the
    // media files.
    if (ffprobe.isEmpty())
        QSKIP("ffprobe is not installed");
    waitForMedia();
    const QString url = kind == QLatin1String("movie")
        ? XtreamService::vodStreamUrl(m_url, m_user, m_password, id, extension)
        : XtreamService::seriesEpisodeUrl(m_url, m_user, m_password, id, extension);
    QProcess probe;
    // With "-v error" the tool prints only errors, and these go to standard error, so standard
    // output holds nothing but the JSON.
    probe.start(ffprobe, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_streams"),
                          QStringLiteral("-show_format"), QStringLiteral("-of"), QStringLiteral("json"), url});
    // Also false when the program could not be started. The wait runs no event loop, which does no
    // harm as the server is a separate process.
    QVERIFY(probe.waitForFinished(60000));
    QCOMPARE(probe.exitCode(), 0);
    const QJsonObject result = QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
    int video = 0, subtitles = 0;
    QStringList audioLanguages;
    for (const QJsonValue &stream : result[QStringLiteral("streams")].toArray()) {
        const QString type = stream[QStringLiteral("codec_type")].toString();
        video += type == QLatin1String("video");
        subtitles += type == QLatin1String("subtitle");
        // A track without a language tag adds an empty string, which the check below turns down
        // together with "und", the code for an undetermined language.
        if (type == QLatin1String("audio"))
            audioLanguages << stream[QStringLiteral("tags")][QStringLiteral("language")].toString();
    }
    QCOMPARE(video, 1);
    QVERIFY(subtitles >= 1);
    QCOMPARE(audioLanguages.size(), 2);
    QVERIFY(!audioLanguages.contains(QStringLiteral("und")) && !audioLanguages.contains(QString()));
    // Reading both entries relies on the size check above, which has already left the test unless
    // there are exactly two.
    QVERIFY(audioLanguages[0] != audioLanguages[1]);
    // The duration comes as text, so it is converted. The limits sit a little below the nominal
    // lengths, 170 for a movie of 180 seconds and 55 for an episode of 60, because the cut need
    // not be exact.
    const double seconds = result[QStringLiteral("format")][QStringLiteral("duration")].toString().toDouble();
    QVERIFY2(seconds > (kind == QLatin1String("movie") ? 170 : 55), qPrintable(QString::number(seconds)));
}

void TestDemoServer::liveStream()
{
    const QUrl url(XtreamService::liveStreamUrl(m_url, m_user, m_password, QStringLiteral("1010")));
    std::unique_ptr<QNetworkReply> reply(get(url));
    // "late" counts just the bytes that come after the first four seconds. A server that sent one
    // burst and then stalled would raise the total but not this.
    qint64 total = 0, late = 0;
    QElapsedTimer clock;
    // Each signal takes everything that has arrived, so the bytes are counted once and do not pile
    // up in the reply.
    connect(reply.get(), &QNetworkReply::readyRead, this, [&] {
        const qint64 n = reply->readAll().size();
        total += n;
        if (clock.elapsed() > 4000)
            late += n;
    });
    // Started before the event loop runs in qWait, and data is delivered only from there, so the
    // clock is valid when the first bytes are counted.
    clock.start();
    QTest::qWait(6000);
    // A live channel has no end: a finished reply would mean the server closed the stream or
    // refused it.
    QVERIFY(!reply->isFinished());
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QCOMPARE(reply->header(QNetworkRequest::ContentTypeHeader).toString(), QStringLiteral("video/mp2t"));
    QVERIFY2(late > 20000, qPrintable(QString::number(late)));     // still flowing after 4 s
    // The limit is 2,400,000 bytes in six seconds, an average of 400,000 bytes or 3.2 Mbit per
    // second.
    QVERIFY2(total < 6 * 400000, qPrintable(QString::number(total))); // paced, not a file dump
    reply->abort();

    auto refused = m_api.getRaw(QUrl(XtreamService::liveStreamUrl(m_url, QStringLiteral("demo"), QStringLiteral("x"),
                                                                  QStringLiteral("1010"))));
    TELVORA_AWAIT(refused);
    QCOMPARE(failureText(refused).first, QStringLiteral("auth"));
}

std::pair<int, QString> TestDemoServer::replyHead(const QString &url)
{
    std::unique_ptr<QNetworkReply> reply(get(QUrl(url)));
    QElapsedTimer clock;
    clock.start();
    // Waiting for the end would not work with a stream, so the first bytes of the body are enough:
    // by then status and headers are known. A refusal with an empty body ends the wait by
    // finishing.
    while (!reply->isFinished() && reply->bytesAvailable() == 0 && clock.elapsed() < 30000)
        QTest::qWait(50);
    // Read before abort(). When nothing has come after 30 seconds the status reads as 0, which
    // matches none of the expected values.
    const std::pair<int, QString> head{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                                       reply->header(QNetworkRequest::ContentTypeHeader).toString()};
    reply->abort();
    return head;
}

std::optional<qint64> TestDemoServer::pictureStart(const QString &url)
{
    QProcess ffmpeg;
    // Decodes a single video frame and writes it to standard output as a PNG, so no temporary file
    // is needed.
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                                            QStringLiteral("error"), QStringLiteral("-i"), url,
                                            QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"),
                                            QStringLiteral("image2pipe"), QStringLiteral("-vcodec"),
                                            QStringLiteral("png"), QStringLiteral("-")});
    // Also false when ffmpeg cannot be started. A process that is still running is ended and
    // waited for, so that it is not left behind when the object goes. Callers turn the empty
    // result into -1, which is no possible start.
    if (!ffmpeg.waitForFinished(60000)) {
        ffmpeg.kill();
        ffmpeg.waitForFinished();
        return std::nullopt;
    }
    return readArchiveStart(QImage::fromData(ffmpeg.readAllStandardOutput(), "PNG"));
}

XtreamArchiveAccount TestDemoServer::archiveAccount()
{
    // The zone comes from the server, because the Xtream archive forms write local panel time;
    // with another zone the same text would name another moment.
    const QString zone = info()[QStringLiteral("archive")][QStringLiteral("panel_timezone")].toString();
    return XtreamArchiveAccount{m_url, m_user, m_password, QTimeZone(zone.toUtf8())};
}

QJsonObject TestDemoServer::archivePlaylistChannel(const QString &mode)
{
    for (const QJsonValue &channel : info()[QStringLiteral("archive")][QStringLiteral("playlist")].toArray())
        if (channel[QStringLiteral("mode")].toString() == mode)
            return channel.toObject();
    return {};
}

void TestDemoServer::archiveChannels()
{
    const QJsonObject archive = info()[QStringLiteral("archive")].toObject();
    QCOMPARE(archive[QStringLiteral("days")].toInt(), 3);
    // The server's own statement of which channels have an archive, against which both the player
    // API and the panel playlist are held.
    QSet<QString> archived;
    for (const QJsonValue &id : archive[QStringLiteral("stream_ids")].toArray())
        archived << QString::number(id.toInt());

    // The sign-in names a zone with daylight saving, which the archive times are written in.
    const QJsonObject signIn = rawJson(QStringLiteral("/player_api.php?username=demo&password=demo")).object();
    const QString zone = signIn[QStringLiteral("server_info")][QStringLiteral("timezone")].toString();
    QCOMPARE(zone, archive[QStringLiteral("panel_timezone")].toString());
    QVERIFY2(QTimeZone(zone.toUtf8()).isValid() && QTimeZone(zone.toUtf8()).hasDaylightTime(), qPrintable(zone));

    // About one channel in three, read through the tolerant reader whatever type the reply uses.
    auto channels = m_xtream.getLiveStreams(m_url, m_user, m_password);
    TELVORA_AWAIT(channels);
    const std::vector<LiveChannel> live = resultOf(channels);
    QSet<QString> withArchive;
    for (const LiveChannel &channel : live) {
        if (!channel.archive.exists())
            continue;
        withArchive << channel.streamId;
        QCOMPARE(channel.archive.mode, CatchupMode::Xtream);
        QCOMPARE(channel.archive.days, 3);
    }
    // Equal sets rule out both kinds of mistake: a channel whose archive was not recognised and
    // one that was given an archive it does not have.
    QCOMPARE(withArchive, archived);
    // With 300 channels this allows 76 to 149, so both sorts of channel are well represented.
    QVERIFY(archived.size() > kChannels / 4 && archived.size() < kChannels / 2);

    // The panel playlist names them as the panel form, the plain file with every mode.
    auto panel = m_m3u.fetchAndParse(m_url + QStringLiteral("/get.php?username=demo&password=demo&type=m3u_plus&output=ts"));
    TELVORA_AWAIT(panel);
    const std::vector<M3uEntry> panelEntries = resultOf(panel);
    // The playlist entry and the API channel are paired by position, which rests on both coming in
    // the same order, as the playlists test checks.
    for (int i = 0; i < kChannels; ++i) {
        QCOMPARE(panelEntries[size_t(i)].archive->exists(), archived.contains(live[size_t(i)].streamId));
        if (panelEntries[size_t(i)].archive->exists())
            QCOMPARE(panelEntries[size_t(i)].archive->mode, CatchupMode::Xtream);
    }

    auto file = m_m3u.fetchAndParse(m_url + QStringLiteral("/playlist/demo.m3u"));
    TELVORA_AWAIT(file);
    const std::vector<M3uEntry> entries = resultOf(file);
    // Points into "entries", which therefore must not be changed while the map is in use.
    std::map<QString, const M3uEntry *> byId;
    for (const M3uEntry &entry : entries)
        byId[entry.id] = &entry;
    QSet<QString> modes;
    QSet<QString> described;
    for (const QJsonValue &channel : archive[QStringLiteral("playlist")].toArray()) {
        const QString mode = channel[QStringLiteral("mode")].toString();
        const QString id = channel[QStringLiteral("entry_id")].toString();
        // Must come before the lookup below, because operator[] would add a null pointer for an
        // unknown id and that would then be dereferenced.
        QVERIFY2(byId.count(id), qPrintable(id));
        const M3uEntry &entry = *byId[id];
        QCOMPARE(entry.url, channel[QStringLiteral("url")].toString());
        QVERIFY2(entry.archive->exists(), qPrintable(id + QLatin1Char(' ') + mode));
        QCOMPARE(entry.archive->mode, modeOfDemoPlaylist(mode));
        QCOMPARE(entry.archive->days, 3);
        modes << mode;
        described << id;
    }
    // Makes sure that the playlist covers all nine spellings. If one were dropped, the loop above
    // would still pass.
    QCOMPARE(modes, (QSet<QString>{"default", "append", "shift", "timeshift", "flussonic", "flussonic-hls",
                                   "flussonic-ts", "fs", "xc"}));
    // The opposite direction: an entry the server does not describe may not be read as having an
    // archive.
    for (const M3uEntry &entry : entries)
        QCOMPARE(entry.archive->exists(), described.contains(entry.id));
}

void TestDemoServer::archiveAddresses_data()
{
    QTest::addColumn<QString>("form"); // a mode of the plain playlist, or an Xtream form
    QTest::addColumn<bool>("hls");
    QTest::addColumn<QString>("zone"); // a panel zone of a server of the row's own; empty: the default

    for (const char *mode : {"default", "append", "shift", "timeshift", "flussonic-ts", "fs", "xc"})
        QTest::newRow(mode) << mode << false << "";
    QTest::newRow("flussonic") << "flussonic" << true << "";
    QTest::newRow("flussonic-hls") << "flussonic-hls" << true << "";
    QTest::newRow("xtream path") << "xtream-path" << false << "";
    QTest::newRow("xtream path, hls") << "xtream-path-hls" << true << "";
    QTest::newRow("xtream query") << "xtream-query" << false << "";
    // Far from UTC all year: a time written in the wrong zone names another moment.
    QTest::newRow("xtream path, panel in New York") << "xtream-path" << false << "America/New_York";
    QTest::newRow("xtream query, panel in Tokyo") << "xtream-query" << false << "Asia/Tokyo";
    // A playlist names no zone: the time the player writes in UTC is read as Tokyo's, 9 hours
    // earlier (west of UTC it would lie in the future).
    QTest::newRow("xc, panel in Tokyo") << "xc" << false << "Asia/Tokyo";
}

void TestDemoServer::archiveAddresses()
{
    QFETCH(QString, form);
    QFETCH(bool, hls);
    QFETCH(QString, zone);
    // A programme that began two hours ago, on the minute (the Xtream forms name minutes).
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Integer division cuts to the full minute, and another 7 minutes are taken off. With now =
    // 1,000,000,000 this gives 999,992,800, then 999,992,760, then 999,992,340. The programme ends
    // 2,700 seconds later, at 999,995,040, so it is over by now, which an archive address requires
    // of no row but holds for each.
    const qint64 start = (now - 2 * 3600) / 60 * 60 - 7 * 60;
    const qint64 end = start + 45 * 60;

    // Declared outside the condition so that it lives until the row ends. Rows without a zone
    // never start it and use the shared server.
    DemoServerProcess ownServer;
    QString server = m_url;
    if (!zone.isEmpty()) {
        QString error;
        QVERIFY2(ownServer.start(QStringLiteral(TELVORA_SOURCE_DIR), QStringLiteral(TELVORA_DEMO_CACHE_DIR), &error,
                                 {QStringLiteral("--panel-timezone"), zone}),
                 qPrintable(error));
        server = ownServer.url();
    }
    // Asks the server of this row; info() would ask the shared one, whose panel zone may differ.
    QFuture<QString> infoText = m_api.getRaw(QUrl(server + QStringLiteral("/demo/info")));
    TELVORA_AWAIT(infoText);
    const QJsonObject archive =
        QJsonDocument::fromJson(resultOf(infoText).toUtf8()).object()[QStringLiteral("archive")].toObject();
    // Confirms that the started server took over the zone. Otherwise the row could pass without
    // testing another zone at all.
    if (!zone.isEmpty())
        QCOMPARE(archive[QStringLiteral("panel_timezone")].toString(), zone);
    const XtreamArchiveAccount account{server, m_user, m_password,
                                       QTimeZone(archive[QStringLiteral("panel_timezone")].toString().toUtf8())};

    QString url;
    qint64 expected = start;
    if (form.startsWith(QLatin1String("xtream"))) {
        const QString streamId = QString::number(archive[QStringLiteral("stream_ids")][0].toInt());
        // The query form has no HLS variant, so the flag goes to the path form only.
        url = form == QLatin1String("xtream-query") ? CatchupAddress::xtreamTimeshiftQuery(account, streamId, start, end)
                                                    : CatchupAddress::xtreamTimeshiftPath(account, streamId, start, end, hls);
    } else {
        QJsonObject described;
        // Keeps the first channel of the mode; the second condition stops later ones from
        // replacing it.
        for (const QJsonValue &channel : archive[QStringLiteral("playlist")].toArray())
            if (channel[QStringLiteral("mode")].toString() == form && described.isEmpty())
                described = channel.toObject();
        QVERIFY2(!described.isEmpty(), qPrintable(form));
        auto file = m_m3u.fetchAndParse(server + QStringLiteral("/playlist/demo.m3u"));
        TELVORA_AWAIT(file);
        const std::vector<M3uEntry> entries = resultOf(file);
        const auto entry = std::find_if(entries.begin(), entries.end(), [&](const M3uEntry &e) {
            return e.id == described[QStringLiteral("entry_id")].toString();
        });
        QVERIFY(entry != entries.end());
        // Goes through the program's own conversion from playlist entry to channel, so the archive
        // settings are tested as the player would use them.
        const LiveChannel channel = LiveChannel::fromM3u(*entry);
        const std::optional<QString> address =
            CatchupAddress::playlistAddress(channel.archive, *channel.directUrl, start, end, now);
        QVERIFY2(address, qPrintable(form));
        url = *address;
        // A playlist knows no panel zone: the panel reads the time it names as its own.
        if (form == QLatin1String("xc")) {
            // Takes the UTC clock reading and reads it as panel time. A start at 12:00 UTC is
            // taken for 12:00 in Tokyo, which is 03:00 UTC, so the expected picture lies 32,400
            // seconds before the start.
            const QDateTime utc = QDateTime::fromSecsSinceEpoch(start, QTimeZone::utc());
            expected = QDateTime(utc.date(), utc.time(), account.panelZone).toSecsSinceEpoch();
        }
    }

    const auto [status, type] = replyHead(url);
    QCOMPARE(status, 200);
    QCOMPARE(type, hls ? QStringLiteral("application/vnd.apple.mpegurl") : QStringLiteral("video/mp2t"));
    // The picture shows the moment asked for.
    QCOMPARE(pictureStart(url).value_or(-1), expected);
}

void TestDemoServer::archiveRefusals_data()
{
    QTest::addColumn<QString>("form");
    // "archive": a channel with an archive, "flussonic": one the playlist names the Flussonic way,
    // "plain": one without an archive
    QTest::addColumn<QString>("stream");
    QTest::addColumn<qint64>("ago");     // seconds before now the asked-for start lies

    // A value that is none of the three words is used as the stream id itself.
    QTest::newRow("unknown channel") << "path" << "99999" << qint64(3600);
    QTest::newRow("channel without an archive") << "path" << "plain" << qint64(3600);
    QTest::newRow("older than the archive") << "path" << "archive" << qint64(4 * 86400);
    // A negative value puts the start ahead of now, here by two hours.
    QTest::newRow("in the future") << "path" << "archive" << qint64(-2 * 3600);
    // 262,800 seconds is one hour beyond the three days the archive keeps, so this row tests close
    // to the limit.
    QTest::newRow("query form, older than the archive") << "query" << "archive" << qint64(3 * 86400 + 3600);
    QTest::newRow("query form, channel without an archive") << "query" << "plain" << qint64(3600);
    QTest::newRow("shift form, in the future") << "shift" << "archive" << qint64(-600);
    QTest::newRow("flussonic form, older than the archive") << "flussonic" << "flussonic" << qint64(5 * 86400);
    QTest::newRow("flussonic form, in the future") << "flussonic" << "flussonic" << qint64(-3600);
    // The channel has an archive and the time is within it; the refusal is solely because the
    // playlist does not offer this form for it.
    QTest::newRow("flussonic form of a channel not named so") << "flussonic" << "archive" << qint64(3600);
    // The last two forms carry a fixed text instead of a time, so the value of "ago" plays no part
    // in their addresses.
    QTest::newRow("path form, not a time") << "path-not-a-time" << "archive" << qint64(0);
    QTest::newRow("shift form, not a time") << "shift-not-a-time" << "archive" << qint64(0);
}

void TestDemoServer::archiveRefusals()
{
    QFETCH(QString, form);
    QFETCH(QString, stream);
    QFETCH(qint64, ago);
    const QJsonObject archive = info()[QStringLiteral("archive")].toObject();
    const QJsonArray ids = archive[QStringLiteral("stream_ids")].toArray();
    QString streamId = stream;
    if (stream == QLatin1String("archive"))
        streamId = QString::number(ids[0].toInt());
    else if (stream == QLatin1String("flussonic"))
        streamId = QString::number(archivePlaylistChannel(QStringLiteral("flussonic"))[QStringLiteral("stream_id")].toInt());
    else if (stream == QLatin1String("plain"))
        streamId = QString::number(ids[0].toInt() + 1);
    // Cut to the full minute, because the path and query forms cannot express seconds.
    const qint64 start = (QDateTime::currentSecsSinceEpoch() - ago) / 60 * 60;
    const XtreamArchiveAccount account = archiveAccount();
    const QString live = m_url + QStringLiteral("/live/demo/demo/") + streamId;

    QString url;
    if (form == QLatin1String("path"))
        url = CatchupAddress::xtreamTimeshiftPath(account, streamId, start, start + 1800, false);
    else if (form == QLatin1String("query"))
        url = CatchupAddress::xtreamTimeshiftQuery(account, streamId, start, start + 1800);
    else if (form == QLatin1String("shift"))
        url = live + QStringLiteral(".ts?utc=%1&lutc=%2").arg(start).arg(QDateTime::currentSecsSinceEpoch());
    else if (form == QLatin1String("flussonic"))
        url = live + QStringLiteral("/archive-%1-1800.m3u8").arg(start);
    else if (form == QLatin1String("path-not-a-time"))
        url = m_url + QStringLiteral("/timeshift/demo/demo/30/2026-13-01:10-00/") + streamId + QStringLiteral(".ts");
    else
        url = live + QStringLiteral(".ts?utc=soon");
    // Each refusal must be a plain 404. Answering 200 with the live picture would leave the player
    // showing the wrong programme without noticing.
    QCOMPARE(replyHead(url).first, 404);
}

void TestDemoServer::archivePathFault_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("type");
    QTest::newRow("not found") << "no-timeshift-path" << 404 << "text/plain; charset=utf-8";
    // Here the status is 200 although no stream is sent, so a player can tell only by the content
    // type that the path form does not work.
    QTest::newRow("a page, not a stream") << "no-timeshift-path=page" << 200 << "text/html; charset=utf-8";
}

void TestDemoServer::archivePathFault()
{
    QFETCH(QString, fault);
    QFETCH(int, status);
    QFETCH(QString, type);
    setFaults(fault);
    const qint64 start = (QDateTime::currentSecsSinceEpoch() - 3 * 3600) / 60 * 60;
    const XtreamArchiveAccount account = archiveAccount();
    // Uses the second archived channel of the server's list, with a start three hours back that is
    // well inside the archive.
    const QString streamId = QString::number(info()[QStringLiteral("archive")][QStringLiteral("stream_ids")][1].toInt());
    QCOMPARE(replyHead(CatchupAddress::xtreamTimeshiftPath(account, streamId, start, start + 600, false)),
             std::make_pair(status, type));
    // The older form still answers, from the same moment.
    const QString query = CatchupAddress::xtreamTimeshiftQuery(account, streamId, start, start + 600);
    QCOMPARE(replyHead(query), std::make_pair(200, QStringLiteral("video/mp2t")));
    // The fault may touch the path form alone: the query form has to show the exact start, not
    // merely answer with some stream.
    QCOMPARE(pictureStart(query).value_or(-1), start);
}

// Runs the tests with a QCoreApplication, so no display is needed; decoding pictures with QImage
// works without one. The moc output is included below because the class with Q_OBJECT is defined
// in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDemoServer)
#include "tst_demo_server.moc"
