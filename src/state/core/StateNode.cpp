/*
 * Counts live nodes in an atomic, raised by the constructor and lowered by the destructor.
 */
#include "state/core/StateNode.h"

#include <atomic>

namespace {
std::atomic<int> g_liveStates{0};
}

StateNode::StateNode(QObject *parent) : QObject(parent)
{
    ++g_liveStates;
}

StateNode::~StateNode()
{
    --g_liveStates;
}

int StateNode::liveCount()
{
    return g_liveStates.load();
}
