#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>

#include <exception>
#include <stdexcept>
#include <utility>

// Asynchronous operations return QFuture<T>; a failure is the exception stored in the future
// (QFuture rethrows it from result() and hands it to onFailed handlers).
namespace Futures {

template <typename T>
QFuture<T> ready(T value)
{
    QPromise<T> promise;
    promise.start();
    promise.addResult(std::move(value));
    promise.finish();
    return promise.future();
}

inline QFuture<void> readyVoid()
{
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

template <typename T>
QFuture<T> failed(std::exception_ptr error)
{
    QPromise<T> promise;
    promise.start();
    promise.setException(error);
    promise.finish();
    return promise.future();
}

template <typename T, typename E>
QFuture<T> failed(const E &error)
{
    return failed<T>(std::make_exception_ptr(error));
}

// Runs `handler(future)` on the context's thread once `future` has finished, also when it failed;
// not at all when the context is gone by then. A future cancelled without an error (its producer
// went away) reaches the handler as a failed one, so that no step mistakes it for success.
template <typename T, typename Handler>
void whenFinished(const QFuture<T> &future, QObject *context, Handler handler)
{
    auto *watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                     [watcher, handler = std::move(handler)]() mutable {
                         watcher->deleteLater();
                         QFuture<T> finished = watcher->future();
                         if (finished.isCanceled()) {
                             try {
                                 finished.waitForFinished(); // rethrows the error it failed with, if any
                                 finished = failed<T>(
                                     std::runtime_error("The operation was cancelled before it finished."));
                             } catch (...) {
                             }
                         }
                         handler(finished);
                     });
    watcher->setFuture(future);
}

// Moves the result out of a finished future (rethrowing its failure) without copying it.
// QFuture::takeResult() must not be used here: in Qt 6.4 it resets the shared state, so the
// promise behind the future believes it never finished and runs its continuation a second time
// when it is destroyed. This takes the value out of the result store and leaves the state alone;
// only the one consumer of a future may call it.
template <typename T>
T takeResult(QFuture<T> &future)
{
    future.waitForFinished(); // rethrows a stored failure
    if (future.resultCount() == 0)
        throw std::logic_error("future finished without a result");
    return std::move(const_cast<T &>(*future.constBegin()));
}

} // namespace Futures
