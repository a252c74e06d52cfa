#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFuture>
#include <QtTest>

#include <exception>
#include <optional>

// Waits for a future that completes on this thread's event loop, keeping the loop running.
// Fails the current test when it does not finish within `timeoutMs`.
template <typename T>
bool awaitFinished(const QFuture<T> &future, int timeoutMs = 30000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!future.isFinished() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return future.isFinished();
}

// The exception a finished future failed with, or null when it succeeded.
template <typename T>
std::exception_ptr failureOf(QFuture<T> future)
{
    try {
        future.waitForFinished();
        if constexpr (!std::is_void_v<T>)
            (void)future.result();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

#define TELVORA_AWAIT(future) QVERIFY2(awaitFinished(future), "the operation did not finish in time")
