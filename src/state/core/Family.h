#pragma once

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <vector>

// One state per argument, alive exactly as long as something holds a handle to it. Watching
// creates the state (and computes it) when no live one exists for the argument; when the last
// handle goes, the state is dropped. The family must outlive every handle it gave out, or know
// that it did not: handles released after the family is gone only delete their state.
template <typename Key, typename State>
class Family {
public:
    using Handle = std::shared_ptr<State>;
    using Factory = std::function<State *(const Key &)>;

    explicit Family(Factory factory = {}) : m_factory(std::move(factory)), m_alive(std::make_shared<Family *>(this)) {}
    ~Family() { *m_alive = nullptr; }
    Family(const Family &) = delete;
    Family &operator=(const Family &) = delete;

    Handle watch(const Key &key)
    {
        return watchWith(key, [this, &key] { return m_factory(key); });
    }

    // Like watch(), with the state built by `make` when none is alive: for arguments that carry
    // more than their key (a details state needs the whole item, found by its id).
    template <typename Make>
    Handle watchWith(const Key &key, Make &&make)
    {
        if (auto it = m_instances.find(key); it != m_instances.end()) {
            if (Handle existing = it->second.lock())
                return existing;
        }
        State *raw = make();
        std::weak_ptr<Family *> alive = m_alive;
        Handle handle(raw, [alive, key](State *state) {
            if (auto family = alive.lock(); family && *family)
                (*family)->forget(key, state);
            // Deferred: the last handle may go while the state is emitting a signal.
            state->deleteLater();
        });
        m_instances[key] = handle;
        m_states[key] = raw;
        raw->refresh();
        return handle;
    }

    // The live state for `key`, without creating one.
    Handle peek(const Key &key) const
    {
        const auto it = m_instances.find(key);
        return it == m_instances.end() ? Handle() : it->second.lock();
    }

    // Recomputes every live instance; instances nobody watches no longer exist.
    void invalidateAll()
    {
        for (const Handle &state : liveStates())
            state->refresh();
    }

    void invalidate(const Key &key)
    {
        if (Handle state = peek(key))
            state->refresh();
    }

    std::vector<Handle> liveStates() const
    {
        std::vector<Handle> out;
        for (const auto &[key, weak] : m_instances) {
            if (Handle state = weak.lock())
                out.push_back(std::move(state));
        }
        return out;
    }

    // Calls `visit(key, handle)` for every live instance.
    template <typename Visit>
    void forEachLive(Visit &&visit) const
    {
        for (const auto &[key, weak] : m_instances) {
            if (Handle state = weak.lock())
                visit(key, state);
        }
    }

    size_t size() const { return m_instances.size(); }

private:
    void forget(const Key &key, State *state)
    {
        const auto it = m_states.find(key);
        if (it != m_states.end() && it->second == state) {
            m_states.erase(it);
            m_instances.erase(key);
        }
    }

    Factory m_factory;
    std::map<Key, std::weak_ptr<State>> m_instances;
    std::map<Key, State *> m_states;
    std::shared_ptr<Family *> m_alive;
};

// A state without an argument that is also dropped when nothing watches it.
struct NoArgument {
    friend bool operator<(NoArgument, NoArgument) { return false; }
};
