/*
 * Keeps the one shared hook record and forwards mouse positions to the plan image window's marker.
 */
#include "planview/hooks/viewhooks.h"

#include <cstdint>

#include "planview/draw/viewmap.h"

VIEW_HOOKS& view_hooks()
{
    static VIEW_HOOKS h;
    return h;
}

void update_planwindow_at(LPARAM lparam)
{
    if (!view_hooks().update_planwindow)
        return;
    double x = 0, y = 0;
    // The signed 16-bit casts keep positions left of or above the client area negative: 0xFFFB is
    // -5, not 65531.
    screentoworld(static_cast<std::int16_t>(LOWORD(lparam)), static_cast<std::int16_t>(HIWORD(lparam)), x, y);
    view_hooks().update_planwindow(x, y);
}
