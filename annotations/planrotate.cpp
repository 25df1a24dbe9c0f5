// The turned page is made by mapping every new pixel back into the old
// page (nearest pixel), so that areas turned by odd angles have no holes.
#include "annotations/planrotate.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "planview/bars/prompt.h"
#include "platform/user.h"
#include "planview/draw/viewmap.h"
#include "model/message.h"

namespace {
constexpr double PI = 3.14159265358979323846;

// Tiles are stored row by row, cols to a row, so the index is tile row times cols plus tile
// column. A 0 bit is black and the leftmost pixel is the highest bit of its byte: x = 10 reads
// byte 1 shifted right by 5. c and r must already lie inside the page.
bool black_at(const PLAN_TILES& tiles, std::int32_t cols, std::int64_t c, std::int64_t r)
{
    const PLAN_TILE& t = tiles[static_cast<std::size_t>((r / PLAN_TILE_SIZE) * cols + c / PLAN_TILE_SIZE)];
    const std::int64_t x = c - t.x0, y = r - t.y0;
    const std::size_t rb = static_cast<std::size_t>(mono_rowbytes(t.x1 - t.x0 + 1));
    return !((t.bits[static_cast<std::size_t>(y) * rb + static_cast<std::size_t>(x / 8)] >> (7 - x % 8)) & 1);
}
}  // namespace

// Turns about pixel (0, 0) with rows growing downwards: at 90 degrees (1, 0) becomes (0, -1).
// Results can be negative; plan_rotatedsize gives the shift that brings them back to 0 and above.
void plan_rotatepixel(std::int32_t column, std::int32_t row, double angle, std::int32_t& out_column,
                      std::int32_t& out_row)
{
    const double a = angle * PI / 180.0;
    double x = column * std::cos(a) + row * std::sin(a);
    double y = -column * std::sin(a) + row * std::cos(a);
    out_column = round_nearest(x);
    out_row = round_nearest(y);
}

// Turning the four corner pixels is enough, because a turned rectangle has its extremes there.
// new_w1 and new_h1 are the last column and row, one less than the size: 100 by 50 at 90 degrees
// spans x 0..49 and y -99..0, which gives 49, 99 and the shifts 0, 99.
void plan_rotatedsize(double angle, std::int32_t width, std::int32_t height, std::int32_t& new_w1,
                      std::int32_t& new_h1, std::int32_t& shift_x, std::int32_t& shift_y)
{
    const std::int32_t cx[4] = {0, width - 1, 0, width - 1};
    const std::int32_t cy[4] = {0, 0, height - 1, height - 1};
    std::int32_t minx = 0, maxx = 0, miny = 0, maxy = 0;
    for (int i = 0; i < 4; ++i) {
        std::int32_t x = 0, y = 0;
        plan_rotatepixel(cx[i], cy[i], angle, x, y);
        if (i == 0 || x < minx)
            minx = x;
        if (i == 0 || x > maxx)
            maxx = x;
        if (i == 0 || y < miny)
            miny = y;
        if (i == 0 || y > maxy)
            maxy = y;
    }
    shift_x = -minx;
    shift_y = -miny;
    new_w1 = maxx - minx;
    new_h1 = maxy - miny;
}

int planimage_rotate_tiles(double angle)
{
    PLAN_REC& rec = plan_rec();
    if (!rec.loaded || rec.tiles.empty())
        return -1;
    // Turning mixes columns with rows, which keeps shapes true only when both have the same
    // resolution.
    if (rec.x_dpi != rec.y_dpi)
        return -2;
    const std::int32_t width = rec.width, height = rec.height;
    const std::int32_t old_cols = (width + PLAN_TILE_SIZE - 1) / PLAN_TILE_SIZE;
    std::int32_t w1 = 0, h1 = 0, sx = 0, sy = 0;
    plan_rotatedsize(angle, width, height, w1, h1, sx, sy);
    // The last indices become sizes here, in 64 bits so that adding one cannot overflow.
    const std::int64_t nw = static_cast<std::int64_t>(w1) + 1, nh = static_cast<std::int64_t>(h1) + 1;
    if (nw > 0x7FFFFFFE || nh > 0x7FFFFFFE ||
        static_cast<std::uint64_t>(mono_rowbytes(nw)) * static_cast<std::uint64_t>(nh) > plan_buffer_limit())
        return -4;
    // The new list first, white, by the tiling rule.
    PLAN_TILES fresh;
    switch (plan_layouttiles(nw, nh, fresh)) {
    case 0: break;
    case 1: return -3;
    default: return -4;
    }
    const std::int32_t new_cols = static_cast<std::int32_t>((nw + PLAN_TILE_SIZE - 1) / PLAN_TILE_SIZE);
    // Backwards: new pixel (X, Y) less the shift, turned back by -angle.
    const double a = angle * PI / 180.0;
    const double ca = std::cos(a), sa = std::sin(a);
    for (std::int64_t Y = 0; Y < nh; ++Y) {
        const double ty = static_cast<double>(Y - sy);
        // The columns whose source can lie in the old page: c and r are
        // linear in X, each bounded to [-1, size] (a pixel of margin).
        double lo = 0.0, hi = static_cast<double>(nw - 1);
        // Both calls narrow the same lo..hi, so the loop below skips the X that either the column
        // or the row rules out.
        auto bound = [&](double slope, double at0, double size) {
            // at0 + slope * (X - sx) within [-1, size]
            if (std::fabs(slope) < 1e-12) {
                if (at0 < -1.0 || at0 > size)
                    hi = -1.0;
                return;
            }
            double x1 = (-1.0 - at0) / slope + sx, x2 = (size - at0) / slope + sx;
            if (x1 > x2)
                std::swap(x1, x2);
            lo = std::max(lo, std::floor(x1));
            hi = std::min(hi, std::ceil(x2));
        };
        bound(ca, -ty * sa, width);
        bound(sa, ty * ca, height);
        for (std::int64_t X = static_cast<std::int64_t>(lo); X <= static_cast<std::int64_t>(hi); ++X) {
            const double tx = static_cast<double>(X - sx);
            const double c = std::round(tx * ca - ty * sa);
            const double r = std::round(tx * sa + ty * ca);
            // The margin lets pixels just outside the page through, so the exact test stays
            // necessary before black_at.
            if (c < 0 || r < 0 || c >= width || r >= height)
                continue;
            if (!black_at(rec.tiles, old_cols, static_cast<std::int64_t>(c), static_cast<std::int64_t>(r)))
                continue;
            PLAN_TILE& t = fresh[static_cast<std::size_t>((Y / PLAN_TILE_SIZE) * new_cols + X / PLAN_TILE_SIZE)];
            const std::int64_t x = X - t.x0, y = Y - t.y0;
            // Clearing the bit makes the pixel black; white ones need no write. In the 100 by 50
            // page at 90 degrees, new pixel (0, 0) has ty = -99 and so takes old column 99, row 0.
            t.bits[static_cast<std::size_t>(y * t.row_bytes + x / 8)] &= static_cast<std::uint8_t>(~(0x80u >> (x % 8)));
        }
    }
    // Every bitmap before the old tiles go: a failure keeps the image.
    for (PLAN_TILE& t : fresh) {
        t.bitmap = plan_createbitmap(t.width, t.height, t.bits.data());
        if (!t.bitmap)
            return -5;
    }
    // Tiles and size change together, since the tile columns are worked out from rec.width at the
    // next turn.
    rec.tiles.swap(fresh);
    rec.width = static_cast<std::int32_t>(nw);
    rec.height = static_cast<std::int32_t>(nh);
    return 0;
}

// Wraps planimage_rotate_tiles with a wait cursor and a prompt, both put back before a message can
// appear, and turns its 0 for success into 1.
int planimage_rotate_fn(double angle, int* destroyed)
{
    if (destroyed)
        *destroyed = 0;
    HCURSOR old_cursor = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    set_prompt("Rotating plan image; please wait...");
    const int result = planimage_rotate_tiles(angle);
    set_prompt("");
    SetCursor(old_cursor);
    switch (result) {
    case 0: return 1;
    case -1: show_message("ERROR(planimage_rotate_fn): No plan image is currently imported."); break;
    case -2: show_message("ERROR(planimage_rotate_fn): Plan image has differing x/y resolutions."); break;
    case -3: show_message("ERROR(planimage_rotate_fn): Could not allocate memory for bitmap list."); break;
    case -4: show_message("ERROR(planimage_rotate_fn): Could not allocate memory for bitmap."); break;
    default: show_message("ERROR(planimage_rotate_fn): Could not create bitmap."); break;
    }
    return 0;
}
