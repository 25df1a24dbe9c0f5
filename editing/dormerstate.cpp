// The one state block of the dormer wizards.
#include "editing/dormerstate.h"

#include <new>

namespace {
std::unique_ptr<DORMER_STATE> g_state;
}  // namespace

DORMER_STATE* dormer_state() { return g_state.get(); }

DORMER_STATE* new_dormer_state()
{
    g_state.reset(new (std::nothrow) DORMER_STATE{});
    return g_state.get();
}

void free_dormer_state() { g_state.reset(); }
