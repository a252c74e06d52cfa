/*
 * Ties a QML element to one state node: once the element is complete, rebinding swaps in the
 * handle for the current arguments, and each change of the node runs a sync that updates the
 * element.
 */
#include "state/core/WatchElement.h"

WatchElement::WatchElement(QObject *parent) : QObject(parent) {}

WatchElement::~WatchElement()
{
    release();
}

void WatchElement::componentComplete()
{
    m_complete = true;
    rebind();
}

void WatchElement::argumentChanged()
{
    // Arguments set while QML still builds the element wait for componentComplete(), which binds
    // once with the final values.
    if (m_complete)
        rebind();
}

StateContext *WatchElement::context() const
{
    return StateContext::current();
}

void WatchElement::invalidate()
{
    if (m_refresh)
        m_refresh();
}

void WatchElement::holdNode(std::shared_ptr<StateNode> node, std::function<void()> refresh, std::function<void()> sync)
{
    // Take the new handle before dropping the old one, so a state both argument values share
    // is not dropped and rebuilt in between.
    std::shared_ptr<StateNode> previous = std::move(m_handle);
    disconnect(m_connection);
    m_handle = std::move(node);
    m_refresh = std::move(refresh);
    m_connection = connect(m_handle.get(), &StateNode::changed, this, sync);
    // The signal reports only later changes, so the state the node already has is read here.
    sync();
    previous.reset();
}

void WatchElement::release()
{
    disconnect(m_connection);
    // The callback may hold a raw pointer to the node, so it goes together with the handle.
    m_refresh = nullptr;
    m_handle.reset();
}

void WatchElement::setStatus(bool loading, const QString &error, bool hasValue)
{
    if (loading == m_loading && error == m_error && hasValue == m_hasValue)
        return;
    m_loading = loading;
    m_error = error;
    m_hasValue = hasValue;
    Q_EMIT statusChanged();
}
