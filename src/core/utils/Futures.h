#pragma once

#include <QFuture>
#include <QPromise>

#include <exception>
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

} // namespace Futures
