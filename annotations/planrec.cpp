/*
 * Keeps one bilevel plan image as monochrome tiles of at most 512 x 512 pixels, places it in world
 * coordinates and draws it under the plan. A decoded MONO_PAGE is cut by plan_maketiles into tiles
 * that own their bitmaps, and draw_planimage stretches the visible ones onto the device. The
 * record and its placement are shared through plan_rec() and plan_place(). Drawing reads the
 * stored extents, so plan_computeextents must run after a change of size, resolution, scale or
 * offset. Where a library image is loaded, queries and drawing go to it first.
 */
#include "annotations/planrec.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "annotations/planimg.h"
#include "planview/draw/viewmap.h"
#include "model/settings.h"

namespace {
PLAN_BITMAP_MAKER g_maker;
}

PLAN_TILE::PLAN_TILE(PLAN_TILE&& o) noexcept
    : first_in_row(o.first_in_row), x0(o.x0), y0(o.y0), x1(o.x1), y1(o.y1), width(o.width), height(o.height),
      row_bytes(o.row_bytes), bits(std::move(o.bits)), bitmap(o.bitmap)
{
    // The source must let go of the handle, or both destructors would delete the same bitmap.
    o.bitmap = nullptr;
}

PLAN_TILE& PLAN_TILE::operator=(PLAN_TILE&& o) noexcept
{
    // Without this test a self-assignment would delete the tile's own bitmap and then clear the
    // handle.
    if (this != &o) {
        if (bitmap)
            DeleteObject(bitmap);
        first_in_row = o.first_in_row;
        x0 = o.x0, y0 = o.y0, x1 = o.x1, y1 = o.y1;
        width = o.width, height = o.height, row_bytes = o.row_bytes;
        bits = std::move(o.bits);
        bitmap = o.bitmap;
        o.bitmap = nullptr;
    }
    return *this;
}

PLAN_TILE::~PLAN_TILE()
{
    if (bitmap)
        DeleteObject(bitmap);
}

PLAN_REC& plan_rec()
{
    static PLAN_REC rec;
    return rec;
}

PLAN_PLACE& plan_place()
{
    static PLAN_PLACE place;
    return place;
}

double& plan_import_scalefactor()
{
    static double factor = 1.0;
    return factor;
}

std::uint64_t& plan_buffer_limit()
{
    static std::uint64_t limit = 1ull << 30;
    return limit;
}

int plan_isloaded() { return plan_rec().loaded ? 1 : 0; }

// World x runs against the columns: column 0 lies at xmax, row 0 at ymin. With x extents 100 to
// 600 and 1000 columns, x = 350 gives (600 - 350) * 1000 / 500 = column 500. The result is not
// limited to the image: x = xmin gives column 1000, one past the last.
int plan_markerpixel(double x, double y, std::int32_t& column, std::int32_t& row)
{
    double xmax = 0, ymax = 0, xmin = 0, ymin = 0;
    std::int32_t width = 0, height = 0;
    if (image_isloaded()) {
        PLANIMG_REC state;
        if (!image_getstate(&state) || !image_getextents(&xmax, &ymax, &xmin, &ymin))
            return 0;
        width = state.width;
        height = state.height;
    } else {
        const PLAN_REC& r = plan_rec();
        const PLAN_PLACE& p = plan_place();
        if (!r.loaded)
            return 0;
        xmax = p.xmax, ymax = p.ymax, xmin = p.xmin, ymin = p.ymin;
        width = r.width;
        height = r.height;
    }
    // Empty extents, such as those left by a zero resolution, would make the divisions below
    // divide by zero.
    if (xmax <= xmin || ymax <= ymin)
        return 0;
    const double c = std::trunc((xmax - x) * width / (xmax - xmin));
    const double w = std::trunc((y - ymin) * height / (ymax - ymin));
    // The clamp keeps a point far outside the image within 32 bits, since converting a larger
    // double to an integer is undefined.
    column = static_cast<std::int32_t>(std::clamp(c, -2147483647.0, 2147483647.0));
    row = static_cast<std::int32_t>(std::clamp(w, -2147483647.0, 2147483647.0));
    return 1;
}

int plan_ismultipage()
{
    if (image_isloaded()) {
        PLANIMG_REC state;
        return image_getstate(&state) && state.page_choice == 1 ? 1 : 0;
    }
    return plan_rec().loaded && plan_rec().page_count > 1 ? 1 : 0;
}

// The image starts at world (100, 100) plus the offsets and spans 100 units per inch times the
// scale factor: 1000 pixels at 200 dpi and scale 1 give 500 units, so xmax is 600. A resolution of
// zero or less collapses that axis to its minimum, which plan_markerpixel rejects.
void plan_computeextents()
{
    const PLAN_REC& r = plan_rec();
    PLAN_PLACE& p = plan_place();
    p.xmin = 100.0 + p.offset_x;
    p.ymin = 100.0 + p.offset_y;
    p.xmax = r.x_dpi > 0.0 ? r.width * r.scale_factor * 100.0 / r.x_dpi + 100.0 + p.offset_x : p.xmin;
    p.ymax = r.y_dpi > 0.0 ? r.height * r.scale_factor * 100.0 / r.y_dpi + 100.0 + p.offset_y : p.ymin;
    planbackground_setdirty();
}

int plan_getextents(double* xmax, double* ymax, double* xmin, double* ymin)
{
    // A library image whose extents fail (a lost resolution) has none:
    // zero extents would pass for a real place on the plan.
    if (image_isloaded())
        return image_getextents(xmax, ymax, xmin, ymin);
    if (!plan_isloaded())
        return 0;
    const PLAN_PLACE& p = plan_place();
    *xmax = p.xmax;
    *ymax = p.ymax;
    *xmin = p.xmin;
    *ymin = p.ymin;
    return 1;
}

// Path, rotation, inversion and scale factor keep their values, and the background is not marked
// dirty here.
void plan_resetrecord(PLAN_REC& rec)
{
    rec.x_dpi = rec.y_dpi = 0.0;
    rec.loaded = 0;
    rec.multi_page = 0;
    rec.orientation_normal = 1;
    rec.page_count = 1;
    rec.page = 1;
    rec.width = rec.height = 0;
    rec.tiles.clear();
}

void plan_freetiles()
{
    // Clearing the list runs each tile's destructor, which deletes its bitmap.
    plan_rec().tiles.clear();
    plan_rec().loaded = 0;
    planbackground_setdirty();
}

bool MONO_PAGE::allocate(std::uint32_t w, std::uint32_t h)
{
    // The 64-bit constants keep w + 15 from wrapping near the 32-bit limit, and the product with h
    // fits as well. A width of 17 gives 2 * (32 / 16) = 4 bytes.
    const std::uint64_t rb = 2ull * ((w + 15ull) / 16);
    if (w == 0 || h == 0 || rb * h > plan_buffer_limit())
        return false;
    try {
        // The page starts all white, padding bits included. The size fields are set only after
        // this succeeds.
        bits.assign(static_cast<std::size_t>(rb * h), 0xFF);
    } catch (const std::bad_alloc&) {
        return false;
    }
    width = w;
    height = h;
    row_bytes = static_cast<std::uint32_t>(rb);
    return true;
}

void set_plan_bitmapmaker(PLAN_BITMAP_MAKER maker) { g_maker = std::move(maker); }

HBITMAP plan_createbitmap(int width, int height, const void* bits)
{
    if (g_maker)
        return g_maker(width, height, bits);
    return CreateBitmap(width, height, 1, 1, bits);
}

// Edge tiles are cut to the page: a width of 1300 gives columns 0-511, 512-1023 and 1024-1299, the
// last 276 pixels wide with 36 row bytes. On failure the list is left empty.
int plan_layouttiles(std::int64_t width, std::int64_t height, PLAN_TILES& out)
{
    out.clear();
    try {
        out.reserve(static_cast<std::size_t>(((width + PLAN_TILE_SIZE - 1) / PLAN_TILE_SIZE) *
                                             ((height + PLAN_TILE_SIZE - 1) / PLAN_TILE_SIZE)));
    } catch (const std::bad_alloc&) {
        return 1;
    }
    for (std::int64_t y0 = 0; y0 < height; y0 += PLAN_TILE_SIZE)
        for (std::int64_t x0 = 0; x0 < width; x0 += PLAN_TILE_SIZE) {
            PLAN_TILE t;
            t.first_in_row = x0 == 0 ? 1 : 0;
            t.x0 = static_cast<std::int32_t>(x0);
            t.y0 = static_cast<std::int32_t>(y0);
            t.x1 = static_cast<std::int32_t>(std::min<std::int64_t>(x0 + PLAN_TILE_SIZE - 1, width - 1));
            t.y1 = static_cast<std::int32_t>(std::min<std::int64_t>(y0 + PLAN_TILE_SIZE - 1, height - 1));
            t.width = t.x1 - t.x0 + 1;
            t.height = t.y1 - t.y0 + 1;
            t.row_bytes = mono_rowbytes(t.width);
            try {
                t.bits.assign(static_cast<std::size_t>(t.row_bytes) * t.height, 0xFF);
            } catch (const std::bad_alloc&) {
                out.clear();
                return 2;
            }
            // The reserve above already made room for every tile, so this does not reallocate and
            // cannot run out of memory outside the try blocks.
            out.push_back(std::move(t));
        }
    return 0;
}

int plan_maketiles(const MONO_PAGE& page, PLAN_TILES& out)
{
    const int laid = plan_layouttiles(page.width, page.height, out);
    if (laid != 0)
        return laid;
    for (PLAN_TILE& t : out) {
        // x0 is a multiple of 512, so x0 / 8 is a whole byte and rows copy without bit shifts. The
        // last tile's row ends exactly at the page row's end: for width 1300, 128 + 36 = 164
        // bytes.
        for (std::int32_t r = 0; r < t.height; ++r)
            std::memcpy(t.bits.data() + static_cast<std::size_t>(r) * t.row_bytes,
                        page.bits.data() + static_cast<std::size_t>(t.y0 + r) * page.row_bytes + t.x0 / 8,
                        static_cast<std::size_t>(t.row_bytes));
        t.bitmap = plan_createbitmap(t.width, t.height, t.bits.data());
        if (!t.bitmap) {
            out.clear();
            return 3;
        }
    }
    return 0;
}

int draw_planunderlay(HDC dc) { return program_settings().show_importplan ? draw_planimage(dc) : 0; }

int draw_planimage(HDC dc)
{
    if (image_isloaded())
        return image_draw(dc);
    const PLAN_REC& rec = plan_rec();
    if (!rec.loaded || rec.width <= 0 || rec.height <= 0)
        return 0;
    const PLAN_PLACE& p = plan_place();
    const WORLD_WINDOW& win = view_window().world;
    // An image one pixel wide or high spans its whole extent with that one
    // pixel: the divisor is taken as 1.
    const double wd = rec.width > 1 ? rec.width - 1 : 1;
    const double hd = rec.height > 1 ? rec.height - 1 : 1;
    HDC src = CreateCompatibleDC(dc);
    // BLACKONWHITE combines dropped pixels with AND, so thin black lines survive when the image is
    // shrunk.
    const int old_mode = SetStretchBltMode(dc, BLACKONWHITE);
    // A tile's 0 bits are black and its 1 bits white, whatever colours
    // the surface held.
    const COLORREF old_text = SetTextColor(dc, RGB(0, 0, 0));
    const COLORREF old_bk = SetBkColor(dc, RGB(255, 255, 255));
    bool have_last = false;
    std::int32_t last_dx2 = 0, last_dy1 = 0, last_dy2 = 0, last_y0 = 0;
    for (const PLAN_TILE& t : rec.tiles) {
        // Columns run from xmax down to xmin, so left is the larger world x and the window tests
        // and clips below are mirrored in x.
        const double left = p.xmax - (p.xmax - p.xmin) * t.x0 / wd;
        double right = p.xmax - (p.xmax - p.xmin) * t.x1 / wd;
        const double top = p.ymin + (p.ymax - p.ymin) * t.y0 / hd;
        double bottom = p.ymin + (p.ymax - p.ymin) * t.y1 / hd;
        if (rec.width == 1)
            right = p.xmin;
        if (rec.height == 1)
            bottom = p.ymax;
        if (!(left >= win.xmin && bottom >= win.ymin && right <= win.xmax && top <= win.ymax))
            continue;
        const double cl = std::min(left, win.xmax);
        const double ct = std::max(top, win.ymin);
        const double cr = std::max(right, win.xmin);
        const double cb = std::min(bottom, win.ymax);
        std::int32_t dx1 = 0, dy1 = 0, dx2 = 0, dy2 = 0;
        worldtoscreen(cl, ct, dx1, dy1);
        worldtoscreen(cr, cb, dx2, dy2);
        // Tile extents run from first to last pixel, which leaves a one-pixel step between
        // neighbours. Each tile therefore starts right after the previous drawn one on screen,
        // closing seams. The y0 test catches a new row whose first tile was skipped as outside the
        // window.
        if (have_last) {
            if (t.first_in_row || t.y0 != last_y0) {
                dy1 = last_dy2 + 1;
            } else {
                dx1 = last_dx2 + 1;
                dy1 = last_dy1;
            }
        }
        const std::int32_t tw = t.x1 - t.x0, th = t.y1 - t.y0;
        // A tile one pixel wide or high has no span to divide: its only
        // column or row is the source.
        const double span_x = left - right, span_y = bottom - top;
        std::int32_t sx = 0, sy = 0, ex = tw, ey = th;
        if (tw > 0 && span_x != 0.0) {
            // Rounding outward keeps partly visible source pixels. With tw = 511 over 511 world
            // units, a clip 210.5 units from left gives sx = 210, and one at 410.8 gives ex = 411,
            // so sw is 202.
            sx = static_cast<std::int32_t>(std::floor(tw * (left - cl) / span_x));
            ex = static_cast<std::int32_t>(std::ceil(tw * (left - cr) / span_x));
        }
        if (th > 0 && span_y != 0.0) {
            sy = static_cast<std::int32_t>(std::floor(th * (ct - top) / span_y));
            ey = static_cast<std::int32_t>(std::ceil(th * (cb - top) / span_y));
        }
        const std::int32_t sw = std::min(ex - sx + 1, tw - sx + 1);
        const std::int32_t sh = std::min(ey - sy + 1, th - sy + 1);
        HGDIOBJ old = SelectObject(src, t.bitmap);
        StretchBlt(dc, dx1, dy1, dx2 - dx1 + 1, dy2 - dy1 + 1, src, sx, sy, sw, sh,
                   rec.invert_colors ? NOTSRCCOPY : SRCCOPY);
        // The tile's bitmap must leave the memory DC, because GDI does not delete a bitmap that is
        // still selected.
        SelectObject(src, old);
        have_last = true;
        last_dx2 = dx2;
        last_dy1 = dy1;
        last_dy2 = dy2;
        last_y0 = t.y0;
    }
    SetBkColor(dc, old_bk);
    SetTextColor(dc, old_text);
    SetStretchBltMode(dc, old_mode);
    DeleteDC(src);
    // The result is also 1 when no tile met the window.
    return 1;
}
