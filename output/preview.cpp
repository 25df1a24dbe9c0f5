/*
 * Keeps the printable rectangle of the sheet and shades the preview area around it in grey; until
 * a rectangle is set, nothing is shaded.
 */
#include "output/preview.h"

#include <optional>

#include "app/view/viewmap.h"
#include "platform/gdi.h"

namespace {

struct PREVIEW_STATE {
    std::optional<RECT> printable;
};
PREVIEW_STATE& pp()
{
    static PREVIEW_STATE s;
    return s;
}

}  // namespace

void pp_setprintable(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
{
    pp().printable = RECT{left, top, right, bottom};
}

void pp_drawmargins(HDC preview)
{
    if (!preview || !pp().printable)
        return;
    const RECT p = *pp().printable;
    const PIXEL_AREA& a = view_window().area;
    HBRUSH brush = CreateSolidBrush(RGB(192, 192, 192));
    // The area's right and bottom pixels are inclusive while FillRect leaves them out, hence the +
    // 1. The side bands run only between the top and bottom ones, so none overlap.
    const RECT bands[4] = {
        {a.left, a.top, a.right + 1, p.top},
        {a.left, p.top, p.left, p.bottom},
        {p.right, p.top, a.right + 1, p.bottom},
        {a.left, p.bottom, a.right + 1, a.bottom + 1},
    };
    for (const RECT& band : bands)
        if (band.right > band.left && band.bottom > band.top)
            FillRect(preview, &band, brush);
    DeleteObject(brush);
}
