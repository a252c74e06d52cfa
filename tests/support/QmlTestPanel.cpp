/*
 * Plays the provider's side for QML tests from a local HTTP server: a catalogue API with sign-in,
 * a programme guide, a playlist and redirects for streams. Each request reads the panel's current
 * members, so what a test sets applies from the next request on. API calls pass the credential
 * check in answerPanel, then answerList picks a set failure, a set answer or a built-in list, in
 * that order. The last methods act on the app itself, through notifiers or key events.
 */
#include "support/QmlTestPanel.h"

#include "state/catalogue/CatalogueStates.h"
#include "state/local/ContinueWatchingNotifier.h"
#include "state/core/RecordRoles.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrlQuery>

using Response = LocalHttpServer::Response;

QmlTestPanel::QmlTestPanel(QObject *parent) : QObject(parent)
{
    // The tests can do nothing without the panel, so a failure to listen ends the process with the
    // reason.
    if (!m_server.listen())
        qFatal("the test panel cannot listen: %s", qPrintable(m_server.errorString()));
    m_server.route("/player_api.php", [this](const LocalHttpServer::Request &request) { return answerPanel(request); });
    m_server.route("/xmltv.php", [this](const LocalHttpServer::Request &) {
        // Without a guide the 404 goes out at once; only a real guide gets the delay.
        return m_guide.isEmpty() ? Response::withStatus(404) : delayed(Response::withBody(m_guide, "application/xml"));
    });
    m_server.setFallback([this](const LocalHttpServer::Request &request) {
        const QByteArray path = request.path();
        // Only live and timeshift paths are redirected, and only once a stream URL is set. Film
        // and series paths get the 404.
        const bool stream = path.startsWith("/live/") || path.startsWith("/timeshift/") ||
                            path == "/streaming/timeshift.php";
        return stream && !m_streamUrl.isEmpty() ? Response::redirect(m_streamUrl) : Response::withStatus(404);
    });
    m_server.route("/list.m3u", [this](const LocalHttpServer::Request &) {
        // The entries name port 9 rather than this server's port, so playing one does not reach
        // the stream redirect above.
        return delayed(Response::withBody(
            "#EXTM3U\n#EXTINF:-1 tvg-logo=\"\" group-title=\"News\",Morning News\nhttp://127.0.0.1:9/live/1.ts\n"
            "#EXTINF:-1 group-title=\"Sport\",Match Day\nhttp://127.0.0.1:9/live/2.ts\n"
            "#EXTINF:-1 group-title=\"Films\",Old Movie\nhttp://127.0.0.1:9/movie/u/p/3.mp4\n",
            "audio/x-mpegurl"));
    });
}

QString QmlTestPanel::url() const
{
    return m_server.baseUrl();
}

QString QmlTestPanel::playlistUrl() const
{
    return m_server.baseUrl() + QStringLiteral("/list.m3u");
}

int QmlTestPanel::playlistDownloads() const
{
    // Counts from the start of the server, so a test that wants the downloads of one step must
    // compare the numbers before and after it.
    int n = 0;
    for (const auto &request : m_server.requests())
        n += request.path() == "/list.m3u" ? 1 : 0;
    return n;
}

void QmlTestPanel::setStreamUrl(const QString &url)
{
    m_streamUrl = url.toUtf8();
}

QStringList QmlTestPanel::requestTargets(const QString &prefix) const
{
    QStringList targets;
    for (const auto &request : m_server.requests()) {
        // The prefix is compared with the path alone, but the target returned includes the query.
        if (request.path().startsWith(prefix.toUtf8()))
            targets << QString::fromUtf8(request.target);
    }
    return targets;
}

int QmlTestPanel::requestCount() const
{
    return int(m_server.requests().size());
}

int QmlTestPanel::requestsFor(const QString &action) const
{
    int n = 0;
    for (const auto &request : m_server.requests()) {
        const QUrlQuery query(QString::fromUtf8(request.query()));
        // An empty `action` matches every request without that parameter, playlist and guide
        // downloads included.
        n += query.queryItemValue(QStringLiteral("action")) == action ? 1 : 0;
    }
    return n;
}

Response QmlTestPanel::answerPanel(const LocalHttpServer::Request &request) const
{
    const QUrlQuery query(QString::fromUtf8(request.query()));
    // Wrong credentials get a normal 200 answer with auth 0, not an HTTP error, so the client has
    // to read the body to notice.
    if (query.queryItemValue(QStringLiteral("username")) != QLatin1String("user") ||
        query.queryItemValue(QStringLiteral("password")) != QLatin1String("pass"))
        return delayed(Response::json(R"({"user_info":{"auth":0}})"));
    const QString action = query.queryItemValue(QStringLiteral("action"));
    if (action.isEmpty())
        return delayed(Response::json(
            R"({"user_info":{"auth":1,"status":"Active","exp_date":"1893456000"},"server_info":{}})"));
    // A failing series list answers at once, so it fails while the other lists still load.
    if (action == QLatin1String("get_series") && m_failSeries)
        return delayed(Response::withStatus(500, "down"));
    // Lists wait for both delays: with 100 ms general and 400 ms for lists, a list takes 500 ms
    // and the sign-in answer 100.
    return delayed(answerList(action), m_listDelayMs);
}

void QmlTestPanel::setAnswer(const QString &action, const QString &json)
{
    // Failures are looked up before answers, so an old one would hide the new answer if it stayed.
    m_failures.remove(action);
    m_answers.insert(action, json.toUtf8());
}

void QmlTestPanel::failAction(const QString &action, int status)
{
    // A stored answer is kept but hidden until setAnswer or resetAnswers removes the failure.
    // Unlike the failing series switch, this failure waits for the list delay too.
    m_failures.insert(action, status);
}

void QmlTestPanel::resetAnswers()
{
    // Brings back the built-in lists; the delays, guide, stream URL and series switch keep their
    // values.
    m_answers.clear();
    m_failures.clear();
}

Response QmlTestPanel::answerList(const QString &action) const
{
    if (m_failures.contains(action))
        return Response::withStatus(m_failures.value(action), "down");
    if (m_answers.contains(action))
        return Response::json(m_answers.value(action));
    if (action == QLatin1String("get_live_categories"))
        return Response::json(R"([{"category_id":"5","category_name":"News"}])");
    if (action == QLatin1String("get_vod_categories") || action == QLatin1String("get_series_categories"))
        return Response::json(R"([{"category_id":"7","category_name":"Drama"}])");
    if (action == QLatin1String("get_live_streams"))
        return Response::json(R"([{"stream_id":1,"name":"News One","category_id":"5"}])");
    if (action == QLatin1String("get_series")) {
        // Builds twelve entries, from id "1" named "Series 1" to id "12" named "Series 12", all in
        // category 7 to match the Drama category above.
        QByteArray items = "[";
        for (int i = 1; i <= 12; ++i)
            items += (i > 1 ? "," : "") + QByteArray(R"({"series_id":")") + QByteArray::number(i) +
                     R"(","name":"Series )" + QByteArray::number(i) + R"(","category_id":"7"})";
        return Response::json(items + "]");
    }
    // Any other action, such as a film list, gets an empty list rather than an error.
    return Response::json("[]");
}

Response QmlTestPanel::delayed(Response response, int extraMs) const
{
    const int ms = m_delayMs + extraMs;
    return ms > 0 ? Response::delayed(std::move(response), ms) : response;
}

bool QmlTestPanel::saveProgress(const QVariantMap &entry)
{
    // False means no notifier has been set, so nothing was saved.
    if (!m_continueWatching)
        return false;
    m_continueWatching->saveProgress(RecordFromVariant::continueWatchingItem(entry));
    return true;
}

void QmlTestPanel::setGuide(const QString &xml)
{
    m_guide = xml.toUtf8();
}

bool QmlTestPanel::refreshCatalogueInBackground()
{
    if (!m_catalogue)
        return false;
    // True says only that the refresh was asked for, so a test must still wait for its result.
    m_catalogue->refreshWatchedInBackground();
    return true;
}

void QmlTestPanel::remoteKey(QQuickItem *item, int key)
{
    // The item only selects the window; the keys go to whatever has focus there.
    QQuickWindow *window = item ? item->window() : nullptr;
    if (!window)
        return;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    // sendEvent delivers directly, so both events have been handled when this returns, without the
    // window needing the system's keyboard focus.
    QCoreApplication::sendEvent(window, &press);
    QCoreApplication::sendEvent(window, &release);
}
