#include "support/QmlTestPanel.h"

QmlTestPanel::QmlTestPanel(QObject *parent) : QObject(parent)
{
    m_server.listen();
    m_server.route("/list.m3u", [this](const LocalHttpServer::Request &) {
        auto response = LocalHttpServer::Response::withBody(
            "#EXTM3U\n#EXTINF:-1 tvg-logo=\"\" group-title=\"News\",Morning News\nhttp://127.0.0.1:9/live/1.ts\n"
            "#EXTINF:-1 group-title=\"Sport\",Match Day\nhttp://127.0.0.1:9/live/2.ts\n"
            "#EXTINF:-1 group-title=\"Films\",Old Movie\nhttp://127.0.0.1:9/movie/u/p/3.mp4\n",
            "audio/x-mpegurl");
        return m_delayMs > 0 ? LocalHttpServer::Response::delayed(response, m_delayMs) : response;
    });
}

QString QmlTestPanel::playlistUrl() const
{
    return m_server.baseUrl() + QStringLiteral("/list.m3u");
}

int QmlTestPanel::playlistDownloads() const
{
    int n = 0;
    for (const auto &request : m_server.requests())
        n += request.path() == "/list.m3u" ? 1 : 0;
    return n;
}
