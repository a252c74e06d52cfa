/*
 * Holds at most one player session through a guarded pointer and tells listeners when it is
 * replaced or goes away. Opening a session drops the connections to the one before; leaving,
 * closing and destruction of the new one lead to the same release, which cuts all three
 * connections so that it is announced once.
 */
#include "features/player/CurrentPlayerSession.h"

#include "features/player/PlayerSession.h"

PlayerSession *CurrentPlayerSession::session() const
{
    return m_session;
}

void CurrentPlayerSession::open(PlayerSession *session)
{
    // A closed session has already sent its closedChanged, so it would stay here until destroyed.
    if (!session || session == m_session || session->isClosed())
        return;
    for (const auto &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_session = session;
    m_connections << connect(session, &PlayerSession::exitRequested, this, [this, session] { letGo(session); });
    m_connections << connect(session, &PlayerSession::closedChanged, this, [this, session] { letGo(session); });
    m_connections << connect(session, &QObject::destroyed, this, [this, session] { letGo(session); });
    Q_EMIT changed();
}

void CurrentPlayerSession::letGo(PlayerSession *session)
{
    // A QPointer is already null inside destroyed(): compare the raw address.
    if (m_session && m_session.data() != session)
        return;
    for (const auto &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_session.clear();
    Q_EMIT changed();
}
