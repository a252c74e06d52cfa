#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>

#include <memory>

class CurrentPlayerSession;
class GuideNowNextStateElement;
class PlayerSession;
class QWindow;

// The desktop's media controls (media keys, the desktop's media widget, phone remotes) over
// MPRIS 2: the object /org/mpris/MediaPlayer2 of org.mpris.MediaPlayer2.telvora on the session
// bus, with the root and the player interface. What it reports and does goes through the open
// player screen's session, so it works with the screen's controls hidden; with no player open it
// reports "Stopped" and can do nothing. Every change of a property is signalled with
// PropertiesChanged, apart from Position, which is read when asked and signalled by Seeked.
class MprisService : public QObject, protected QDBusContext {
    Q_OBJECT

public:
    static QString serviceName() { return QStringLiteral("org.mpris.MediaPlayer2.telvora"); }
    static QString objectPath() { return QStringLiteral("/org/mpris/MediaPlayer2"); }
    static QString rootInterface() { return QStringLiteral("org.mpris.MediaPlayer2"); }
    static QString playerInterface() { return QStringLiteral("org.mpris.MediaPlayer2.Player"); }

    explicit MprisService(CurrentPlayerSession &player, QObject *parent = nullptr);
    ~MprisService() override;

    // The window Raise, Quit and Fullscreen act on.
    void setWindow(QWindow *window);
    // Claims the name and exports the object; false, with nothing left claimed, when the bus
    // refuses either.
    bool registerOn(QDBusConnection bus);

    PlayerSession *session() const;

    // Root interface.
    bool fullscreen() const;
    void setFullscreen(bool fullscreen);
    void raise();
    void quit();

    // Player interface.
    QString playbackStatus() const;
    QVariantMap metadata() const;
    qint64 position() const; // microseconds
    double volume() const;   // 0..1
    void setVolume(double volume);
    bool canControl() const;
    bool canSeek() const;
    bool canGoNext() const;
    bool canGoPrevious() const;
    void next();
    void previous();
    void play();
    void pause();
    void playPause();
    void stop();
    void seek(qint64 offsetUs);
    void setPosition(const QDBusObjectPath &track, qint64 positionUs);

    // Answers the call being served with "not supported" (the adaptors' calls carry the
    // service's context).
    void refuseCall(const QString &why);

    // The values each interface signals changes of, by D-Bus name.
    QVariantMap rootProperties() const;
    QVariantMap playerProperties() const;

    // The track id of a playback: its last element holds only letters, digits and "_".
    static QDBusObjectPath trackIdFor(const QString &kind, const QString &playbackId);

Q_SIGNALS:
    void seeked(qint64 positionUs);

private:
    void followSession();
    void followEngine();
    void schedulePublish();
    void publishChanges();
    void publish(const QString &interface, const QVariantMap &now, QVariantMap &sent);

    CurrentPlayerSession &m_player;
    QPointer<QWindow> m_window;
    QDBusConnection m_bus{QString()};
    bool m_registered = false;
    // What is on air on the live channel playing, for its title.
    std::unique_ptr<GuideNowNextStateElement> m_guide;
    QList<QMetaObject::Connection> m_sessionConnections;
    QList<QMetaObject::Connection> m_engineConnections;
    QMetaObject::Connection m_windowConnection;
    QTimer m_publishTimer;
    QVariantMap m_sentRoot;
    QVariantMap m_sentPlayer;
};
