/*
 * Keeps one process-wide pointer to the context in use; the pointer is borrowed, so whoever sets
 * it must clear it before the context dies.
 */
#include "state/core/StateContext.h"

#include "state/local/ActiveSourceNotifier.h"

namespace {
StateContext *g_current = nullptr;
}

StateContext *StateContext::current()
{
    return g_current;
}

void StateContext::setCurrent(StateContext *context)
{
    g_current = context;
}

const ActiveSource *StateContext::currentSource()
{
    return g_current && g_current->activeSource ? g_current->activeSource->current() : nullptr;
}
