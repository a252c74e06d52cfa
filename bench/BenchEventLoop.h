#pragma once

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

namespace Bench {

// Runs an event loop until `ready` holds or the time is up: a real loop, so that objects deleted
// later (the watchers of finished downloads, QML items) go as they do in the program.
template <typename Ready>
bool waitUntil(Ready ready, int timeoutMs = 180000)
{
    QDeadlineTimer deadline(timeoutMs);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (ready() || deadline.hasExpired())
            loop.quit();
    });
    poll.start(2);
    if (!ready())
        loop.exec();
    return ready();
}

} // namespace Bench
