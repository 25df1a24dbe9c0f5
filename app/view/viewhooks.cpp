/*
 * Hands out the program's one VIEW_HOOKS, built on first use.
 */
#include "app/view/viewhooks.h"

VIEW_HOOKS& view_hooks()
{
    static VIEW_HOOKS h;
    return h;
}
