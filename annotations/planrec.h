#pragma once
// The plan image of the program's own bilevel readers (TIFF and CALS): its
// record, its 512 x 512 monochrome tiles, the page buffer the readers
// decode into, the world extents and the drawing under the plan.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/win32.h"

inline constexpr int PLAN_TILE_SIZE = 512;

// One tile of the page: pixels x0..x1, y0..y1 (inclusive), one bit a pixel,
// most significant bit leftmost, 1 = white, rows padded to 16 bits.
struct PLAN_TILE {
    std::int32_t first_in_row = 0;
    std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::int32_t width = 0, height = 0, row_bytes = 0;
    std::vector<std::uint8_t> bits;
    HBITMAP bitmap = nullptr;

    PLAN_TILE() = default;
    PLAN_TILE(const PLAN_TILE&) = delete;
    PLAN_TILE& operator=(const PLAN_TILE&) = delete;
    PLAN_TILE(PLAN_TILE&& other) noexcept;
    PLAN_TILE& operator=(PLAN_TILE&& other) noexcept;
    ~PLAN_TILE();
};
using PLAN_TILES = std::vector<PLAN_TILE>;

struct PLAN_REC {
    std::string path;
    std::int32_t loaded = 0;
    std::int32_t multi_page = 0;
    std::int32_t orientation_normal = 1;
    std::int32_t page_count = 1;
    std::int32_t page = 1;
    std::int32_t width = 0;
    std::int32_t height = 0;
    double rotation_angle = 0.0;
    std::int32_t invert_colors = 0;
    double x_dpi = 0.0;
    double y_dpi = 0.0;
    double scale_factor = 1.0;
    PLAN_TILES tiles;  // row-major
};

// The one plan image of the own readers, and its accumulated moves and
// current world extents.
PLAN_REC& plan_rec();
struct PLAN_PLACE {
    double offset_x = 0.0, offset_y = 0.0;
    double xmax = 0.0, ymax = 0.0, xmin = 0.0, ymin = 0.0;
};
PLAN_PLACE& plan_place();
// The scale factor the open dialog gave last (1 until it gives one).
double& plan_import_scalefactor();

int plan_isloaded();
// 1 and the extents when a plan image is loaded (the library image tested
// first, annotations/planimg.h); else 0, outputs untouched (zeroed for a
// library image whose extents fail).
int plan_getextents(double* xmax, double* ymax, double* xmin, double* ymin);
// The image pixel under world point (x, y), the marker of the magnifier:
// 1 with it, 0 when no image is loaded or its extents are empty.
int plan_markerpixel(double x, double y, std::int32_t& column, std::int32_t& row);
// 1 when the loaded plan image offers a choice of pages: a library image
// of a multi-page document, or the own image with two or more pages.
int plan_ismultipage();
// Recomputes the kept extents from the record and the offsets.
void plan_computeextents();
// The fields a reader resets before it reads: resolutions and size 0,
// not loaded, one normal page, no tiles.
void plan_resetrecord(PLAN_REC& rec);
// Frees the tiles and marks the record unloaded.
void plan_freetiles();

// The decoded page: height rows of row_bytes = 2 x ceil(width / 16) bytes,
// 1 = white. allocate fails (false) past the allocation limit or without
// memory.
struct MONO_PAGE {
    std::uint32_t width = 0, height = 0, row_bytes = 0;
    std::vector<std::uint8_t> bits;
    bool allocate(std::uint32_t w, std::uint32_t h);
    std::uint32_t data_bytes() const { return (width + 7) / 8; }
    std::uint8_t* row(std::uint32_t r) { return bits.data() + static_cast<std::size_t>(r) * row_bytes; }
};
// The largest page buffer a reader or the rotation allocates, in bytes
// (1 GiB; the fuzz targets lower it).
std::uint64_t& plan_buffer_limit();
// Row bytes of a monochrome bitmap row of width pixels.
inline std::int32_t mono_rowbytes(std::int64_t width) { return static_cast<std::int32_t>(2 * ((width + 15) / 16)); }

// Lays out white tiles (bits 0xFF, no bitmap) for a page of width x
// height by the tiling rule: 0, or 1 without memory for the list, 2
// without memory for the bits.
int plan_layouttiles(std::int64_t width, std::int64_t height, PLAN_TILES& out);
// Cuts the page into tiles (512 x 512, row-major). 0 done; else the
// failure: 1 list memory, 2 bitmap memory, 3 bitmap creation; the tiles
// made so far are freed.
int plan_maketiles(const MONO_PAGE& page, PLAN_TILES& out);

// Makes a tile's monochrome bitmap; tests replace it to inject failures
// (an empty function restores CreateBitmap).
using PLAN_BITMAP_MAKER = std::function<HBITMAP(int width, int height, const void* bits)>;
void set_plan_bitmapmaker(PLAN_BITMAP_MAKER maker);
HBITMAP plan_createbitmap(int width, int height, const void* bits);

// What the plan view's redraw calls: draw_planimage while the "Imported
// Plan Image" layer is shown (show_importplan).
int draw_planunderlay(HDC dc);

// Draws the plan image under the plan in the active world window (a
// library image first, else the own image); 1 when drawn, 0 when nothing
// is loaded.
int draw_planimage(HDC dc);

// The plan view's background (screen colour, shading beyond the drawing
// limit, the plan image) from a cache, drawn anew only when the plan area,
// the screen colour, the world window or the image changed or the cache was
// marked dirty; then copied to the plan area of dc and the drawing limit
// with its label drawn over it.
void paint_planbackground(HDC dc);
// What the full redraw draws under the plan up to the image (screen colour,
// shading, image) from the same cache, with the image's pixels beyond the
// plan area: 1 when copied, 0 when the cache cannot stand for it (nothing
// drawn then).
int paint_planpicture(HDC dc);
// The image changed (loaded, moved, rescaled, turned, closed): the next
// paint draws the cache anew.
void planbackground_setdirty();
// How many times it was marked dirty: what is kept of the image's drawing
// elsewhere is drawn anew when this changed.
unsigned planbackground_changes();
// Frees the cache's bitmap (at exit).
void free_planbackground();
