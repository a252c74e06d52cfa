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

// The value of a future that finished in time, or nothing (with the failure in the test log).
template <typename T>
std::optional<T> outcome(QFuture<T> future, int timeoutMs = 30000)
{
    if (!awaitFinished(future, timeoutMs)) {
        qWarning("the operation did not finish in time");
        return std::nullopt;
    }
    try {
        return future.result();
    } catch (const std::exception &e) {
        qWarning("%s", e.what());
        return std::nullopt;
    }
}

// Whether a future without a value finished in time and succeeded (a failure goes to the log).
inline bool done(QFuture<void> future, int timeoutMs = 30000)
{
    if (!awaitFinished(future, timeoutMs)) {
        qWarning("the operation did not finish in time");
        return false;
    }
    try {
        future.waitForFinished();
        return true;
    } catch (const std::exception &e) {
        qWarning("%s", e.what());
        return false;
    }
}

#define TELVORA_AWAIT(future) QVERIFY2(awaitFinished(future), "the operation did not finish in time")
