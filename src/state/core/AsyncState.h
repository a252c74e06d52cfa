#pragma once

#include "core/utils/Futures.h"
#include "state/core/LoadState.h"
#include "state/core/StateNode.h"

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <type_traits>
#include <vector>

// An asynchronous state: computes its value with a function that yields a future, passes through
// loading (keeping the previous value) while it recomputes, and ignores a late result of an older
// computation. Whoever creates it connects what it depends on to refresh().
template <typename T>
class AsyncState : public StateNode {
public:
    using Compute = std::function<QFuture<T>()>;
    using State = LoadState<T>;

    explicit AsyncState(Compute compute, QObject *parent = nullptr)
        : StateNode(parent), m_compute(std::move(compute))
    {
    }

    const State &state() const { return m_state; }

    // Recompute now. A future that is already finished settles the state at once, without a
    // loading step in between.
    void refresh()
    {
        const quint64 generation = ++m_generation;
        QFuture<T> future;
        try {
            future = m_compute();
        } catch (...) {
            set(State::failure(std::current_exception(), m_state.valuePtr()));
            return;
        }
        if (future.isFinished()) {
            settle(generation, future);
            return;
        }
        set(State::loading(m_state.valuePtr()));
        future.then(this, [this, generation](QFuture<T> done) { settle(generation, done); });
    }

    // Which computation the state is at: changes with every refresh() and replace().
    quint64 generation() const { return m_generation; }

    // Sets a value worked out outside the state's computation (a refresh in the background),
    // unless the state has been computed again since `generation`: then the newer one stands.
    // A computation still running for `generation` no longer counts.
    void replace(quint64 generation, std::shared_ptr<const T> value)
    {
        if (generation != m_generation)
            return;
        ++m_generation;
        set(State::data(std::move(value)));
    }

private:
    void settle(quint64 generation, QFuture<T> &done)
    {
        if (generation != m_generation)
            return;
        try {
            set(State::data(std::make_shared<const T>(Futures::takeResult(done))));
        } catch (...) {
            set(State::failure(std::current_exception(), m_state.valuePtr()));
        }
    }

    void set(State next)
    {
        State previous = std::move(m_state);
        m_state = std::move(next);
        Q_EMIT changed();
        releaseOffThread(std::move(previous));
    }

    // A list of 150,000 records takes tens of milliseconds to free: the last hold on a replaced
    // list is let go on a worker, away from the frames. Lists are plain immutable values.
    static void releaseOffThread(State previous)
    {
        if constexpr (IsList<T>::value) {
            typename State::Value value = previous.valuePtr();
            previous = State();
            if (value && value.use_count() == 1 && value->size() >= kReleaseOffThreadFrom)
                (void)QtConcurrent::run([value = std::move(value)]() mutable {
                    value.reset();
#ifdef __GLIBC__
                    // The allocator keeps what a big list freed; hand it back to the system.
                    malloc_trim(0);
#endif
                });
        }
    }

    template <typename U>
    struct IsList : std::false_type {};
    template <typename U, typename A>
    struct IsList<std::vector<U, A>> : std::true_type {};
    static constexpr size_t kReleaseOffThreadFrom = 5000;

    Compute m_compute;
    State m_state;
};
