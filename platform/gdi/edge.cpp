// DrawEdge: the 3-D borders of buttons, fields and frames, one pixel per
// border layer, in the system colours.
#include "platform/gdi/internal.h"
#include "platform/user.h"

namespace {

// Fills a rectangle with a system colour (a no-op when empty).
void fill(HDC hdc, LONG l, LONG t, LONG r, LONG b, int colour_index)
{
    if (r <= l || b <= t)
        return;
    HBRUSH brush = CreateSolidBrush(GetSysColor(colour_index));
    RECT rc{l, t, r, b};
    FillRect(hdc, &rc, brush);
    DeleteObject(brush);
}

// One border layer: the top and left sides in `light`, the bottom and
// right sides in `dark`; the dark sides own the corners they share.
void layer(HDC hdc, RECT& r, UINT flags, int light, int dark)
{
    if (flags & BF_BOTTOM)
        fill(hdc, r.left, r.bottom - 1, r.right, r.bottom, dark);
    if (flags & BF_RIGHT)
        fill(hdc, r.right - 1, r.top, r.right, r.bottom, dark);
    LONG right = (flags & BF_RIGHT) ? r.right - 1 : r.right;
    LONG bottom = (flags & BF_BOTTOM) ? r.bottom - 1 : r.bottom;
    if (flags & BF_TOP)
        fill(hdc, r.left, r.top, right, r.top + 1, light);
    if (flags & BF_LEFT)
        fill(hdc, r.left, r.top, r.left + 1, bottom, light);
    if (flags & BF_LEFT)
        ++r.left;
    if (flags & BF_TOP)
        ++r.top;
    if (flags & BF_RIGHT)
        --r.right;
    if (flags & BF_BOTTOM)
        --r.bottom;
}

}  // namespace

BOOL DrawEdge(HDC hdc, LPRECT rect, UINT edge, UINT flags)
{
    if (!rect || !gdi::find_dc(hdc) || (flags & BF_DIAGONAL))
        return FALSE;
    RECT r = *rect;
    UINT outer = edge & BDR_OUTER, inner = edge & BDR_INNER;
    if (flags & BF_MONO) {
        if (outer)
            layer(hdc, r, flags, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME);
        if (inner)
            layer(hdc, r, flags, COLOR_WINDOW, COLOR_WINDOW);
    } else if (flags & BF_FLAT) {
        if (outer)
            layer(hdc, r, flags, COLOR_BTNSHADOW, COLOR_BTNSHADOW);
        if (inner)
            layer(hdc, r, flags, COLOR_BTNFACE, COLOR_BTNFACE);
    } else {
        // Raised: light above and left; sunken: the same colours swapped.
        if (outer == BDR_RAISEDOUTER)
            layer(hdc, r, flags, (flags & BF_SOFT) ? COLOR_BTNHIGHLIGHT : COLOR_3DLIGHT, COLOR_3DDKSHADOW);
        else if (outer == BDR_SUNKENOUTER)
            layer(hdc, r, flags, (flags & BF_SOFT) ? COLOR_3DDKSHADOW : COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
        if (inner == BDR_RAISEDINNER)
            layer(hdc, r, flags, (flags & BF_SOFT) ? COLOR_3DLIGHT : COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
        else if (inner == BDR_SUNKENINNER)
            layer(hdc, r, flags, (flags & BF_SOFT) ? COLOR_BTNSHADOW : COLOR_3DDKSHADOW, COLOR_3DLIGHT);
    }
    if (flags & BF_MIDDLE)
        fill(hdc, r.left, r.top, r.right, r.bottom, (flags & BF_MONO) ? COLOR_WINDOW : COLOR_BTNFACE);
    if (flags & BF_ADJUST)
        *rect = r;
    return TRUE;
}
