// Every real playlist and player API reply in the shared data folder goes through the app's own
// paths: nothing throws and every entry comes out. Skips when the folder is not there, except in
// CI (the CI environment variable set), where a missing folder fails.

#include "core/json/SafeParse.h"
#include "core/json/SafeParseDocument.h"
#include "core/network/ApiClient.h"
#include "data/models/ReplyShapeError.h"
#include "data/services/M3uService.h"
#include "data/services/XtreamService.h"

#include "support/AppFailures.h"
#include "support/LocalHttpServer.h"
#include "support/TestFutures.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>

using Response = LocalHttpServer::Response;

namespace {

// TELVORA_SHARED_DATA_DIR has to be a string literal set at build time. cleanPath only tidies the
// text, and whether the folder exists is checked in initTestCase().
QString dataDir()
{
    return QDir::cleanPath(QStringLiteral(TELVORA_SHARED_DATA_DIR));
}

// A file that does not open gives a null array and no error. captured() relies on that to answer
// 404 for a reply that was not captured.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Media lines counted independently of the parser: non-blank lines that are not directives,
// split at every kind of line break.
int mediaLines(const QString &text)
{
    // CR LF stands first in the pattern so that it matches as one break. The object is static, so
    // the pattern is compiled once for all playlists.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    int count = 0;
    for (const QString &line : text.split(breaks)) {
        QString t = line;
        // trimmed() does not treat U+FEFF as a blank. Left in place, it would hide the # of a
        // first #EXTM3U line, which would then be counted as an address.
        t.remove(QChar(0xFEFF));
        t = t.trimmed();
        if (!t.isEmpty() && !t.startsWith(QLatin1Char('#')))
            ++count;
    }
    return count;
}

// Objects in a JSON array, read with Qt's own JSON reader as a reference.
int objectsIn(const QByteArray &json)
{
    // For broken JSON or a reply that is not an array, array() is empty and the count is 0. Array
    // members that are not objects are passed over, so the app's lists must leave them out as
    // well.
    const QJsonDocument document = QJsonDocument::fromJson(json);
    int count = 0;
    for (const QJsonValue &value : document.array())
        if (value.isObject())
            ++count;
    return count;
}

} // namespace

// initTestCase() sets m_root before the other slots and captured_data() read it. QtTest runs it
// first, and when it fails or skips, the remaining slots do not run.
class TestSourcesCorpus : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void playlists();
    void vlcHeadersReachTheirEntries();
    void captured_data();
    void captured();
    void handwritten();

private:
    QString m_root;
};

void TestSourcesCorpus::initTestCase()
{
    m_root = dataDir();
    if (!QFileInfo(m_root).isDir()) {
        // An unset variable and an empty one are treated alike: both lead to the skip below.
        if (!qEnvironmentVariableIsEmpty("CI"))
            QFAIL(qPrintable(QStringLiteral("the shared data folder %1 is not there").arg(m_root)));
        QSKIP("the shared data folder is not there");
    }
}

void TestSourcesCorpus::playlists()
{
    // Subfolders are searched too, so a playlist dropped anywhere under m3u takes part without a
    // change here.
    QDirIterator it(m_root + QStringLiteral("/m3u"), {QStringLiteral("*.m3u"), QStringLiteral("*.m3u8")}, QDir::Files,
                    QDirIterator::Subdirectories);
    int files = 0;
    size_t entries = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        const QByteArray bytes = readFile(path);
        // As a downloaded body without a declared charset, through the app's scanner.
        const QByteArray utf8 = HttpBody{bytes, BodyCharset::Utf8OrLatin1}.toUtf8();
        const std::vector<M3uEntry> parsed = M3uService::parseUtf8(QByteArrayView(utf8));
        // Each address must give exactly one entry. QVERIFY2 is used so that a failure names the
        // playlist, which two bare numbers would not.
        QVERIFY2(int(parsed.size()) == mediaLines(QString::fromUtf8(utf8)), qPrintable(path));
        for (size_t i = 0; i < parsed.size(); ++i) {
            const M3uEntry &e = parsed[i];
            // Holds for entries without an info line too, since the parser fills in a default name
            // and group.
            QVERIFY2(!e.name.isEmpty() && !e.groupTitle.isEmpty() && !e.url.isEmpty(), qPrintable(path));
            QCOMPARE(e.id, QStringLiteral("m3u_%1").arg(i + 1));
            // A logo or guide id is either absent or has text, so code using an entry need not
            // handle a value that is present but empty.
            QVERIFY(!e.logoUrl || !e.logoUrl->isEmpty());
            QVERIFY(!e.tvgId || !e.tvgId->isEmpty());
        }
        entries += parsed.size();
        ++files;
    }
    // Without lower bounds the slot would pass with an empty or moved folder, where the loop above
    // checks nothing.
    QVERIFY(files > 300);
    QVERIFY(entries > 14000);
    qInfo("%d playlists, %zu entries", files, entries);
}

void TestSourcesCorpus::vlcHeadersReachTheirEntries()
{
    // Found independently of the parser: the last "#EXTVLCOPT" user agent or referrer between a
    // channel's info line and its address.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    // Only this directive is scanned for. A user agent or referer given in another way, such as a
    // pipe suffix, would make the parser's value differ from the one found here and fail the slot.
    static const QRegularExpression option(QStringLiteral("^#EXTVLCOPT:(http-user-agent|http-referrer)=(.*)$"));
    QDirIterator it(m_root + QStringLiteral("/m3u/iptv-org"), {QStringLiteral("*.m3u")}, QDir::Files);
    int files = 0;
    int channels = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        const QByteArray utf8 = HttpBody{readFile(path), BodyCharset::Utf8OrLatin1}.toUtf8();
        const std::vector<M3uEntry> parsed = M3uService::parseUtf8(QByteArrayView(utf8));
        QString userAgent;
        QString referrer;
        // Index of the parser's entry that belongs to the next address. It moves on only at
        // address lines, so one entry too many or too few shifts all later comparisons.
        size_t entry = 0;
        bool fileHasHeaders = false;
        for (QString line : QString::fromUtf8(utf8).split(breaks)) {
            line = line.remove(QChar(0xFEFF)).trimmed();
            // Follows the parser's rule that an info line discards the headers written before it.
            if (line.startsWith(QLatin1String("#EXTINF"))) {
                userAgent.clear();
                referrer.clear();
            } else if (const QRegularExpressionMatch m = option.match(line); m.hasMatch()) {
                (m.captured(1) == QLatin1String("http-user-agent") ? userAgent : referrer) = m.captured(2).trimmed();
            } else if (!line.isEmpty() && !line.startsWith(QLatin1Char('#'))) {
                // Keeps the index below inside the vector when the parser returned fewer entries
                // than the scan finds.
                QVERIFY2(entry < parsed.size(), qPrintable(path));
                const StreamHeaders &headers = parsed[entry].headers;
                // When the scan found no option, the value must read as empty, so a header carried
                // over from a neighbouring channel fails here too.
                QVERIFY2(headers.value(StreamHeaders::UserAgent) == userAgent, qPrintable(path + QLatin1Char(' ') + line));
                QVERIFY2(headers.value(StreamHeaders::Referer) == referrer, qPrintable(path + QLatin1Char(' ') + line));
                if (!userAgent.isEmpty() || !referrer.isEmpty()) {
                    ++channels;
                    fileHasHeaders = true;
                }
                // An address uses up its headers. Without this reset, a following address with no
                // info line would be expected to have them as well.
                userAgent.clear();
                referrer.clear();
                ++entry;
            }
        }
        files += fileHasHeaders ? 1 : 0;
    }
    // What the folder holds (2026-02): 63 files, 310 channels.
    QVERIFY2(files >= 60 && channels >= 300, qPrintable(QStringLiteral("%1 files, %2 channels").arg(files).arg(channels)));
}

void TestSourcesCorpus::captured_data()
{
    QTest::addColumn<QString>("provider");
    // Each provider folder becomes a row of its own, so a newly captured provider needs no code,
    // and a failure names the folder.
    QDir captured(m_root + QStringLiteral("/xtream/captured"));
    for (const QString &provider : captured.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        QTest::newRow(qPrintable(provider)) << provider;
}

void TestSourcesCorpus::captured()
{
    QFETCH(QString, provider);
    const QString dir = m_root + QStringLiteral("/xtream/captured/") + provider;

    // A panel that answers each action with the captured reply.
    LocalHttpServer panel;
    QVERIFY(panel.listen());
    panel.route("/player_api.php", [dir](const LocalHttpServer::Request &request) {
        // A request without an action parameter is the sign-in and is answered from auth.json.
        QString action = QStringLiteral("auth");
        for (const QByteArray &pair : request.query().split('&'))
            if (pair.startsWith("action="))
                action = QString::fromLatin1(pair.mid(7));
        // The action doubles as the file name, so get_series is answered from get_series.json in
        // the provider's folder.
        const QByteArray body = readFile(dir + QLatin1Char('/') + action + QStringLiteral(".json"));
        return body.isNull() ? Response::withStatus(404) : Response::json(body);
    });
    // XtreamService is given a pointer to this client. Declared first, the client is destroyed
    // last and outlives the service.
    ApiClient api;
    XtreamService xtream(&api);
    const QString server = panel.baseUrl();
    const QString user = QStringLiteral("user");
    const QString password = QStringLiteral("pass");

    auto signIn = xtream.authenticate(server, user, password);
    TELVORA_AWAIT(signIn);
    const FailureInfo signInFailure = failureInfo(failureOf(signIn));
    // Captured accounts may be expired; a refusal must still be our own sentence.
    QVERIFY2(signInFailure.kind == u"none" || signInFailure.kind == u"AuthException", qPrintable(signInFailure.kind));

    // Reads the same captured file again and counts its objects with Qt's reader, so the expected
    // number does not come from the parser under test.
    const auto expect = [&](const QString &action) { return objectsIn(readFile(dir + QLatin1Char('/') + action + QStringLiteral(".json"))); };

    for (const ContentKind kind : {ContentKind::Live, ContentKind::Vod, ContentKind::Series}) {
        auto categories = xtream.getCategories(server, user, password, kind);
        TELVORA_AWAIT(categories);
        QCOMPARE(failureInfo(failureOf(categories)).kind, QStringLiteral("none"));
        QCOMPARE(int(categories.result().size()), expect(XtreamService::categoriesAction(kind)));
    }
    // All three requests are started before the first is awaited, so the lists may load side by
    // side through one client.
    auto live = xtream.getLiveStreams(server, user, password);
    auto vod = xtream.getVodStreams(server, user, password);
    auto series = xtream.getSeries(server, user, password);
    TELVORA_AWAIT(live);
    TELVORA_AWAIT(vod);
    TELVORA_AWAIT(series);
    // The failures are compared before any result is read, so the counts below come only from
    // requests that succeeded.
    QCOMPARE(failureInfo(failureOf(live)).kind, QStringLiteral("none"));
    QCOMPARE(failureInfo(failureOf(vod)).kind, QStringLiteral("none"));
    QCOMPARE(failureInfo(failureOf(series)).kind, QStringLiteral("none"));
    QCOMPARE(int(live.result().size()), expect(QStringLiteral("get_live_streams")));
    QCOMPARE(int(vod.result().size()), expect(QStringLiteral("get_vod_streams")));
    QCOMPARE(int(series.result().size()), expect(QStringLiteral("get_series")));
    for (const VodItem &m : vod.result())
        QVERIFY(!m.containerExtension.isEmpty());
    qInfo("%s: %zu channels, %zu movies, %zu series", qPrintable(provider), live.result().size(), vod.result().size(),
          series.result().size());
}

void TestSourcesCorpus::handwritten()
{
    const QString dir = m_root + QStringLiteral("/xtream/handwritten/");
    const auto root = [](const QByteArray &json) { return SafeParse::Document::parse(json); };

    // The file is read once for the app's parser and once for the reference count, and both must
    // find the same number of objects.
    QCOMPARE(int(XtreamLists::liveStreams(readFile(dir + "get_live_streams.json")).size()),
             objectsIn(readFile(dir + "get_live_streams.json")));
    QCOMPARE(int(XtreamLists::vodStreams(readFile(dir + "get_vod_streams.json")).size()),
             objectsIn(readFile(dir + "get_vod_streams.json")));
    QCOMPARE(int(XtreamLists::series(readFile(dir + "get_series.json")).size()), objectsIn(readFile(dir + "get_series.json")));
    QCOMPARE(int(XtreamLists::categories(readFile(dir + "get_live_categories.json"), ContentKind::Live).size()),
             objectsIn(readFile(dir + "get_live_categories.json")));

    VodItem movie;
    movie.streamId = QStringLiteral("100000");
    // The document is kept in a local while its root is in use, because simdjson elements point
    // into the parsed document and do not own their data.
    const SafeParse::Document vodInfo = root(readFile(dir + "get_vod_info.json"));
    const VodDetails details = VodDetails::fromXtream(vodInfo.root(), movie);
    QCOMPARE(details.item.name, QStringLiteral("Movie Title"));
    QVERIFY(!details.plot.isEmpty());

    const SafeParse::Document notFound = root(readFile(dir + "get_vod_info_not_found.json"));
    // A movie reply without the expected shape throws, whereas the series reply for "not found"
    // below goes through the normal path and must return.
    QVERIFY_THROWS_EXCEPTION(ReplyShapeError, VodDetails::fromXtream(notFound.root(), movie));

    SeriesItem show;
    show.seriesId = QStringLiteral("16083");
    show.name = QStringLiteral("Opened");
    // The same checks run on a full reply, one without a season list and one for an unknown
    // series.
    for (const char *file : {"get_series_info.json", "get_series_info_no_seasons.json", "get_series_info_not_found.json"}) {
        const QByteArray json = readFile(dir + QLatin1String(file));
        const SafeParse::Document document = root(json);
        const SeriesDetails d = SeriesDetails::fromXtream(document.root(), show);
        // toObject() gives an empty object when episodes is missing or is not an object, so such a
        // reply is expected to have no seasons.
        const QJsonObject episodes = QJsonDocument::fromJson(json).object().value(QStringLiteral("episodes")).toObject();
        // There must be one season for each key under episodes, even when the reply has no list of
        // seasons.
        QCOMPARE(int(d.seasons.size()), int(episodes.size()));
        // Starting at 1 lets each season be compared with the one before it, and the loop is
        // skipped for an empty or single-season list.
        for (size_t i = 1; i < d.seasons.size(); ++i)
            QVERIFY(d.seasons[i - 1].number <= d.seasons[i].number);
    }

    for (const char *file : {"get_short_epg.json", "get_simple_data_table.json"}) {
        const QByteArray json = readFile(dir + QLatin1String(file));
        const SafeParse::Document document = root(json);
        const QJsonArray listings = QJsonDocument::fromJson(json).object().value(QStringLiteral("epg_listings")).toArray();
        int count = 0;
        for (const simdjson::dom::element element : document.root()["epg_listings"].array()) {
            const EpgProgram p = EpgProgram::fromXtream(SafeParse::Value(element));
            QCOMPARE(p.title, QStringLiteral("fake programme"));
            // Validity is checked before the order, so that a time that could not be read is
            // reported as such and not as a wrong order.
            QVERIFY(p.start.isValid() && p.end.isValid());
            QVERIFY(p.start < p.end);
            ++count;
        }
        // The loop proves nothing about listings it did not visit, so its count is compared with
        // the array length Qt reads from the same bytes.
        QCOMPARE(count, int(listings.size()));
    }
}

QTEST_GUILESS_MAIN(TestSourcesCorpus)
#include "tst_sources_corpus.moc"
