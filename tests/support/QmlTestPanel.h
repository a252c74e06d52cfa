#pragma once

#include "support/LocalHttpServer.h"

#include <QHash>
#include <QObject>
#include <QVariantMap>

class CatalogueStates;
class ContinueWatchingNotifier;

// A local IPTV service for Qt Quick Tests, exposed as `TestPanel` (import TelvoraTest): a fake
// Xtream Codes panel at `url` that accepts user / pass (one live channel, no movies, twelve
// series) and a small playlist at `playlistUrl`. Answers can be slowed down and the series
// list made to fail, so a test can watch states load and fail.
class QQuickItem;

class QmlTestPanel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString url READ url CONSTANT)
    Q_PROPERTY(QString playlistUrl READ playlistUrl CONSTANT)
    // Holds every answer back this long.
    Q_PROPERTY(int delayMs MEMBER m_delayMs NOTIFY changed)
    // Holds the panel's list answers back this long (on top of delayMs); a failing series list
    // is not held back.
    Q_PROPERTY(int listDelayMs MEMBER m_listDelayMs NOTIFY changed)
    Q_PROPERTY(bool failSeries MEMBER m_failSeries NOTIFY changed)
    Q_PROPERTY(int playlistDownloads READ playlistDownloads)

public:
    explicit QmlTestPanel(QObject *parent = nullptr);
    QString url() const;
    QString playlistUrl() const;
    int playlistDownloads() const;

    // Requests that reached the server so far, and those of one panel action.
    Q_INVOKABLE int requestCount() const;
    Q_INVOKABLE int requestsFor(const QString &action) const;
    // The answer to one list action from now on: a JSON text, or a failure with `status`.
    Q_INVOKABLE void setAnswer(const QString &action, const QString &json);
    Q_INVOKABLE void failAction(const QString &action, int status = 500);
    // Back to the panel's own answers.
    Q_INVOKABLE void resetAnswers();
    // Fetches the watched catalogue lists again in the background, as a start does when its
    // kept catalogue is old. False without the catalogue states.
    Q_INVOKABLE bool refreshCatalogueInBackground();
    // The XMLTV document /xmltv.php answers with from now on (404 while empty).
    Q_INVOKABLE void setGuide(const QString &xml);
    // Where the panel's streams (/live/..., both archive forms) are sent on to from now on, a
    // demo server's stream; empty: they answer 404.
    Q_INVOKABLE void setStreamUrl(const QString &url);
    // The requests whose path starts with `prefix`, path and query as sent, oldest first.
    Q_INVOKABLE QStringList requestTargets(const QString &prefix) const;

    // Saves a playback position as the player would on leaving, so a screen can be tested
    // against saved positions. `entry` holds the roles of the Continue Watching model (kind by
    // name: "vod", "series"; `updatedAt` defaults to now). False without the state to save into.
    Q_INVOKABLE bool saveProgress(const QVariantMap &entry);

    // Presses and releases a key no keyboard types (a remote's Info, Guide, ...) on the window
    // of `item`, as Qt delivers it.
    Q_INVOKABLE void remoteKey(QQuickItem *item, int key);
    void setContinueWatching(ContinueWatchingNotifier *continueWatching) { m_continueWatching = continueWatching; }
    void setCatalogue(CatalogueStates *catalogue) { m_catalogue = catalogue; }

Q_SIGNALS:
    void changed();

private:
    LocalHttpServer::Response answerPanel(const LocalHttpServer::Request &request) const;
    LocalHttpServer::Response answerList(const QString &action) const;
    LocalHttpServer::Response delayed(LocalHttpServer::Response response, int extraMs = 0) const;

    LocalHttpServer m_server;
    CatalogueStates *m_catalogue = nullptr;
    int m_delayMs = 0;
    int m_listDelayMs = 0;
    bool m_failSeries = false;
    QHash<QString, QByteArray> m_answers;
    QHash<QString, int> m_failures;
    QByteArray m_guide;
    QByteArray m_streamUrl;
    ContinueWatchingNotifier *m_continueWatching = nullptr;
};
