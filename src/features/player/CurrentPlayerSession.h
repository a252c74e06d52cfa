#pragma once

#include <QObject>
#include <QPointer>

class PlayerSession;

// The session of the player screen that is open, for what follows playback from outside the
// screen (the desktop's media controls). A session announces itself when it starts; it is let
// go when it asks to leave, closes or is destroyed. At most one at a time: the newest wins.
class CurrentPlayerSession : public QObject {
    Q_OBJECT

public:
    explicit CurrentPlayerSession(QObject *parent = nullptr) : QObject(parent) {}

    // Null while no player screen is open.
    PlayerSession *session() const;
    void open(PlayerSession *session);

Q_SIGNALS:
    void changed();

private:
    void letGo(PlayerSession *session);

    QPointer<PlayerSession> m_session;
    QList<QMetaObject::Connection> m_connections;
};
