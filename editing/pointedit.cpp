// Shared pieces of the point and edge editing modes.
#include "editing/pointedit.h"

#include <cstdint>

#include "app/view/inputpnt.h"
#include "app/view/outline_entry.h"
#include "app/view/picking.h"
#include "app/view/viewmap.h"
#include "model/points.h"
#include "model/settings.h"
#include "platform/gdi.h"
#include "platform/user.h"

POINT mouse_pixel(LPARAM lparam)
{
    return POINT{static_cast<std::int16_t>(LOWORD(lparam)), static_cast<std::int16_t>(HIWORD(lparam))};
}

int shift_held(WPARAM wparam) { return ((wparam & MK_SHIFT) || (GetKeyState(VK_SHIFT) & 0x8000)) ? 1 : 0; }

PNT2D input_from_ref(int px, int py, int& attached)
{
    double x = 0, y = 0;
    attached = get_inputpoint(px, py, x, y, PICK_ANY, IS_ORTHO | IS_SNAP_XY, ref_point().x, ref_point().y);
    return PNT2D{x, y, 0};
}

PNT2D cursor_point_from_ref(HWND window)
{
    POINT c{};
    GetCursorPos(&c);
    ScreenToClient(window, &c);
    double x = 0, y = 0;
    screentoworld(c.x, c.y, x, y);
    ortho_point(x, y, ref_point().x, ref_point().y);
    snap_point(x, y, ref_point().x, ref_point().y);
    return PNT2D{x, y, 0};
}

bool negative_position(const PNT2D& p) { return p.x < 0.0 || p.y < 0.0; }

void wipe_edge(HDC hdc, const PNT2D& p, const PNT2D& q)
{
    draw_fixed_edge(hdc, p, q, program_settings().colors.screen, 0);
}

PlanDC::PlanDC() : dc_(init_mem_hdc(HDC_PLANVIEW, -1)) {}

PlanDC::~PlanDC()
{
    if (dc_)
        release_mem_hdc(dc_, HDC_PLANVIEW, -1);
}

bool find_on_spot(int list, const PNT2D& p, POINT_REC& out)
{
    POINT_REC first, last;
    if (get_first_last_pnt(list, first, last) == -1)
        return false;
    POINT_REC r = first;
    for (int guard = 0; guard <= 30000; ++guard) {
        if (!is_separator(r) && pnts_equal(pnt_of(r), p)) {
            out = r;
            return true;
        }
        if (r.id == last.id || get_mem_rec(list, r.next_id, r) == -1)
            return false;
    }
    return false;
}
