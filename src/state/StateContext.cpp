/*
 * Keeps one global, unowned pointer to the context, null until set.
 */
#include "state/StateContext.h"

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
