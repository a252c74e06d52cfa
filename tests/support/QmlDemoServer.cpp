/*
 * Launches the demo server and waits for its media; after a failure, another start() tries again.
 */
#include "support/QmlDemoServer.h"

bool QmlDemoServer::start()
{
    if (m_running)
        return true;
    m_error.clear();
    m_running = m_process.start(QStringLiteral(TELVORA_SOURCE_DIR), QStringLiteral(TELVORA_DEMO_CACHE_DIR), &m_error)
                && m_process.waitForMedia(&m_error);
    Q_EMIT started();
    return m_running;
}
