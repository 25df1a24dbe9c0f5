#include "annotations/planimg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <new>

#include "annotations/planimg_lib.h"
#include "annotations/planrec.h"
#include "planview/draw/viewmap.h"
#include "geometry/plangeom.h"
#include "imagelib/imagelib.h"
#include "model/message.h"
#include "model/secinfo.h"
#include "model/settings.h"
#include "platform/kernel.h"
#include "platform/pdf/fsdk.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Lets go of the image's stretch kept for the screen (below, with the drawing).
void free_kept_stretch();

// The image source of a path, closed whatever way the caller leaves.
struct Source {
    CISIO* io = nullptr;
    explicit Source(const char* path) : io(IS40_OpenFileSource(path)) {}
    ~Source()
    {
        if (io)
            IS40_CloseSource(io);
    }
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;
};

const char* unsupported_message(std::int32_t type)
{
    switch (type) {
    case IS40_TYPE_UNKNOWN: return "ERROR(image_open): Unknown file type not supported.";
    case IS40_TYPE_BMP: return "ERROR(image_open): BMP not supported";
    case IS40_TYPE_GIF: return "ERROR(image_open): GIF not supported.";
    case IS40_TYPE_PNG: return "ERROR(image_open): PNG not supported.";
    case IS40_TYPE_PCX: return "ERROR(image_open): PCX not supported.";
    case IS40_TYPE_TIFF: return "ERROR(image_open): TIFF not supported.";
    case IS40_TYPE_WMF: return "ERROR(image_open): WMF not supported.";
    case IS40_TYPE_EMF: return "ERROR(image_open): EMF not supported.";
    case IS40_TYPE_PAX: return "ERROR(image_open): PAX not supported.";
    case IS40_TYPE_PSD: return "ERROR(image_open): PSD not supported.";
    case IS40_TYPE_TLA_PROTECTED: return "ERROR(image_open): TLA (encrypted) not supported.";
    case IS40_TYPE_TLA: return "ERROR(image_open): TLA (unencrypted) not supported.";
    case IS40_TYPE_WBMP: return "ERROR(image_open): WBMP not supported.";
    case IS40_TYPE_TGA: return "ERROR(image_open): TGA not supported.";
    case IS40_TYPE_PCD_OVERVIEW: return "ERROR(image_open): PCD (Index/Overview) not supported.";
    case IS40_TYPE_PCD: return "ERROR(image_open): PCD not supported.";
    case IS40_TYPE_JP2: return "ERROR(image_open): JPEG 2000 not supported.";
    case IS40_TYPE_JP2_PREFIXED: return "ERROR(image_open): JPEG 2000 Data Stream not supported.";
    case IS40_TYPE_FLASHPIX: return "ERROR(image_open): FlashPix not supported.";
    case IS40_TYPE_PBM: return "ERROR(image_open): PBM not supported.";
    case IS40_TYPE_PGM: return "ERROR(image_open): PGM not supported.";
    case IS40_TYPE_PPM: return "ERROR(image_open): PPM not supported.";
    default: return "ERROR(image_open): Unknown (2) file type not supported.";
    }
}

// Why a file that begins as a PDF does (its first kilobyte holds "%PDF-")
// was not opened as one; null when it is no PDF.
const char* pdf_refusal(const char* path)
{
    std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f)
        return nullptr;
    char head[1024];
    const std::size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    const std::string_view text(head, n);
    if (text.find("%PDF-") == std::string_view::npos)
        return nullptr;
    return pdf_open_result(path) == FSCRT_ERRCODE_PASSWORD
               ? "ERROR(image_open): The PDF is protected by a password and cannot be opened."
               : "ERROR(image_open): The PDF is damaged and cannot be read.";
}

// Draws the pixels of the source rectangle (columns from sx, rows from
// sy, sw x sh) onto the destination rectangle in the record's stretch mode
// (with the halftone palette for HALFTONE).
int draw_pixels(HDC dc, const PLANIMG_REC& r, int sx, int sy, int sw, int sh, int x, int y, int width, int height)
{
    const int old_mode = SetStretchBltMode(dc, r.stretch_mode);
    POINT old_origin{};
    HPALETTE palette = nullptr;
    HPALETTE old_palette = nullptr;
    if (r.stretch_mode == HALFTONE) {
        SetBrushOrgEx(dc, 0, 0, &old_origin);
        palette = CreateHalftonePalette(dc);
        if (palette) {
            old_palette = SelectPalette(dc, palette, TRUE);
            RealizePalette(dc);
        }
    }
    const std::size_t first = (static_cast<std::size_t>(sy) * static_cast<std::size_t>(r.width) + sx) * 3;
    IS40_StretchDrawRGB(dc, r.pixels.data() + first, sw, sh, r.width * 3, x, y, width, height);
    // Invert Colors shows the picture's negative, as the own image's tiles
    // are drawn (the pixels themselves stay as read).
    if (r.invert_colors == 1)
        PatBlt(dc, width < 0 ? x + width + 1 : x, height < 0 ? y + height + 1 : y, std::abs(width), std::abs(height),
               DSTINVERT);
    if (palette) {
        SelectPalette(dc, old_palette, TRUE);
        DeleteObject(palette);
    }
    if (r.stretch_mode == HALFTONE)
        SetBrushOrgEx(dc, old_origin.x, old_origin.y, nullptr);
    SetStretchBltMode(dc, old_mode);
    return 1;
}

// Turns the pixels by quarters (1 to 3) of a turn in the rotation's own
// sense, a pixel to a pixel: a quarter turn swaps the sides exactly, where
// the general rotation's rounded sine and cosine would add a blank row and
// column.
int quarter_turn(PLANIMG_REC& r, int quarters)
{
    const std::int64_t w = r.width, h = r.height;
    const std::int64_t w2 = quarters == 2 ? w : h, h2 = quarters == 2 ? h : w;
    PLAN_PIXELS turned;
    try {
        turned.resize(static_cast<std::size_t>(w2 * h2 * 3));
    } catch (const std::bad_alloc&) {
        show_message("ERROR(image_rotate): Could not allocate memory.");
        return 0;
    }
    // (x, y) goes to (x cos - y sin, x sin + y cos), moved into the picture.
    const int c = quarters == 2 ? -1 : 0, s = quarters == 1 ? 1 : quarters == 3 ? -1 : 0;
    const std::int64_t shift_x = quarters == 1 ? h - 1 : quarters == 2 ? w - 1 : 0;
    const std::int64_t shift_y = quarters == 2 ? h - 1 : quarters == 3 ? w - 1 : 0;
    for (std::int64_t y = 0; y < h; ++y)
        for (std::int64_t x = 0; x < w; ++x) {
            const std::int64_t nx = x * c - y * s + shift_x, ny = x * s + y * c + shift_y;
            const std::uint8_t* from = &r.pixels[static_cast<std::size_t>((y * w + x) * 3)];
            std::uint8_t* to = &turned[static_cast<std::size_t>((ny * w2 + nx) * 3)];
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
        }
    r.pixels = std::move(turned);
    r.width = static_cast<std::int32_t>(w2);
    r.height = static_cast<std::int32_t>(h2);
    return 1;
}

}  // namespace

PLANIMG_REC& planimg_rec()
{
    static PLANIMG_REC rec;
    return rec;
}

// ---- The record ----------------------------------------------------------------------

int image_isloaded() { return planimg_rec().loaded ? 1 : 0; }

int image_getstate(PLANIMG_REC* out)
{
    const PLANIMG_REC& r = planimg_rec();
    if (!r.loaded || !out)
        return 0;
    PLANIMG_REC copy;
    copy.loaded = r.loaded;
    copy.multi_page = r.multi_page;
    copy.orientation_normal = r.orientation_normal;
    copy.invert_colors = r.invert_colors;
    copy.page_choice = r.page_choice;
    copy.stretch_mode = r.stretch_mode;
    copy.page = r.page;
    copy.width = r.width;
    copy.height = r.height;
    copy.x_dpi = r.x_dpi;
    copy.y_dpi = r.y_dpi;
    copy.offset_x = r.offset_x;
    copy.offset_y = r.offset_y;
    copy.scale_factor = r.scale_factor;
    copy.rotation_angle = r.rotation_angle;
    copy.name = r.name;
    *out = std::move(copy);
    return 1;
}

// ---- Loading -------------------------------------------------------------------------

int image_open(HWND parent, const char* path, double scale_factor, int page_choice, int page)
{
    PLANIMG_REC& r = planimg_rec();
    r.loaded = 0;
    if (pdf_probe(path)) {
        if (!image_pdf_load(path, scale_factor, page))
            return 0;
    } else if (const char* why = pdf_refusal(path)) {
        // A PDF the library would not open is not any other kind of file.
        show_message(why);
        return 0;
    } else {
        Source source(path);
        if (!source.io) {
            show_message("ERROR(image_open): Could not open file.");
            return 0;
        }
        IS40_Seek(source.io, 0, 0);
        const std::int32_t type = IS40_GuessFileType(source.io);
        if (type != IS40_TYPE_JPEG) {
            show_message(unsupported_message(type));
            return 0;
        }
        if (!image_jpg_load(source.io, scale_factor))
            return 0;
    }
    r.loaded = 1;
    r.name = path;
    planbackground_setdirty();
    if (page_choice && plan_ismultipage()) {
        int chosen = r.page;
        if (planpage_choose(parent, &chosen, 1) && chosen != r.page) {
            image_close();
            return image_open(parent, path, scale_factor, 0, chosen);
        }
    }
    return 1;
}

int image_jpg_load(CISIO* source, double scale_factor)
{
    PLANIMG_REC& r = planimg_rec();
    IS40_Seek(source, 0, 0);
    std::uint32_t width = 0, height = 0, bits = 0, colours = 0, markers = 0;
    IS40_RESOLUTION res;
    if (!IS40_GetJPGDims(source, &width, &height, &bits, &colours, &markers, &res, 0)) {
        show_message("ERROR(image_jpg_load): Could not read JPG.");
        return 0;
    }
    if (bits != 24) {
        show_message("ERROR(image_jpg_load): Only JPG bit depths of 24 are supported.");
        return 0;
    }
    IS40_Seek(source, 0, 0);
    void* buffer = IS40_ReadJPG(source, &width, &height, 24, 0);
    if (!buffer) {
        show_message(ISGetLastErrorCode() == IS40_ERR_TOO_MANY_PIXELS
                         ? "ERROR(image_jpg_load): The JPG has more than 150 million pixels."
                         : "ERROR(image_jpg_load): Could not read JPG.");
        return 0;
    }
    const std::size_t bytes = static_cast<std::size_t>(width) * height * 3;
    try {
        const auto* p = static_cast<const std::uint8_t*>(buffer);
        r.pixels.assign(p, p + bytes);
    } catch (const std::bad_alloc&) {
        GlobalFree(buffer);
        r.pixels.clear();
        show_message("ERROR(image_jpg_load): Could not allocate memory.");
        return 0;
    }
    GlobalFree(buffer);
    r.width = static_cast<std::int32_t>(width);
    r.height = static_cast<std::int32_t>(height);
    r.scale_factor = scale_factor;
    r.rotation_angle = 0.0;
    r.offset_x = 100.0;
    r.offset_y = 100.0;
    // A unit with a zero density carries no resolution either: such an
    // image would have no size on the plan.
    const bool has_density = res.x > 0.0 && res.y > 0.0;
    if (res.unit == 1 && has_density) {
        r.x_dpi = res.x;
        r.y_dpi = res.y;
    } else if (res.unit == 2 && has_density) {
        r.x_dpi = res.x * 2.540005083;
        r.y_dpi = res.y * 2.540005083;
    } else {
        r.x_dpi = 300.0;
        r.y_dpi = 300.0;
        show_message("WARNING: JPG has unknown resolution; make sure to confirm scale.");
    }
    r.orientation_normal = 1;
    r.page = 1;
    r.invert_colors = program_settings().importplan_invertcolors;
    r.multi_page = 0;
    r.page_choice = 0;
    r.stretch_mode = COLORONCOLOR;
    return 1;
}

int image_pdf_load(const char* path, double scale_factor, int page)
{
    PLANIMG_REC& r = planimg_rec();
    std::int32_t width = 0, height = 0, multi = 0, normal = 1, choice = 0;
    double x_dpi = 0.0, y_dpi = 0.0;
    std::int32_t drawn = page;
    // A page not drawn has been told, in words saying why.
    PLAN_PIXELS rgb = pdf_load(path, page, &width, &height, &x_dpi, &y_dpi, &multi, &normal, &choice, &drawn);
    if (rgb.empty())
        return 0;
    r.pixels = std::move(rgb);
    r.width = width;
    r.height = height;
    r.x_dpi = x_dpi;
    r.y_dpi = y_dpi;
    r.multi_page = multi;
    r.orientation_normal = normal;
    r.page_choice = choice;
    r.scale_factor = scale_factor;
    r.invert_colors = program_settings().importplan_invertcolors;
    // The page drawn, so that the page shown and stored is the one seen
    // (a page past the end draws the last).
    r.page = drawn;
    r.rotation_angle = 0.0;
    r.stretch_mode = HALFTONE;
    r.offset_x = 100.0;
    r.offset_y = 100.0;
    return 1;
}

int plan_islibrarytype(const char* path)
{
    if (pdf_probe(path))
        return 1;
    Source source(path);
    if (!source.io)
        return 0;
    IS40_Seek(source.io, 0, 0);
    return IS40_GuessFileType(source.io) == IS40_TYPE_JPEG ? 1 : 0;
}

// ---- Changing ------------------------------------------------------------------------

int image_rotate(double delta)
{
    PLANIMG_REC& r = planimg_rec();
    if (!r.loaded)
        return 0;
    const double degrees = normalize_angle(360.0 - delta);
    if (degrees == 0.0)
        return 1;
    if (degrees == 90.0 || degrees == 180.0 || degrees == 270.0)
        return quarter_turn(r, static_cast<int>(degrees) / 90);
    const double radians = degrees * kPi / 180.0;
    std::uint32_t w2 = 0, h2 = 0;
    if (!IS40_GetRotatedPixelSize(radians, static_cast<std::uint32_t>(r.width), static_cast<std::uint32_t>(r.height),
                                  &w2, &h2)) {
        show_message("ERROR(image_rotate): Could not computed rotated size.");
        return 0;
    }
    PLAN_PIXELS turned;
    try {
        turned.assign(static_cast<std::size_t>(w2) * h2 * 3, r.invert_colors == 1 ? 0 : 255);
    } catch (const std::bad_alloc&) {
        show_message("ERROR(image_rotate): Could not allocate memory.");
        return 0;
    }
    if (!IS40_RotateImage(r.pixels.data(), static_cast<std::uint32_t>(r.width), static_cast<std::uint32_t>(r.height), 3,
                          static_cast<std::uint32_t>(r.width) * 3, turned.data(), w2 * 3, nullptr, 0, radians, 0)) {
        show_message("ERROR(image_rotate): Could not rotate image.");
        return 0;
    }
    r.pixels = std::move(turned);
    r.width = static_cast<std::int32_t>(w2);
    r.height = static_cast<std::int32_t>(h2);
    return 1;
}

int image_setprops(HWND parent, double scale_factor, double rotation, int invert_colors, int page)
{
    PLANIMG_REC& r = planimg_rec();
    if (!r.loaded)
        return 0;
    if (page != r.page) {
        const std::string name = r.name;
        const double current_scale = r.scale_factor;
        r.pixels.clear();
        r.pixels.shrink_to_fit();
        r.loaded = 0;
        // A page that no longer loads leaves no image behind.
        if (!image_open(parent, name.c_str(), current_scale, 0, page))
            return 0;
    }
    r.scale_factor = scale_factor;
    r.invert_colors = invert_colors;
    r.offset_x = 100.0;
    r.offset_y = 100.0;
    if (rotation != r.rotation_angle && image_rotate(normalize_angle(rotation - r.rotation_angle)))
        r.rotation_angle = rotation;
    planbackground_setdirty();
    return 1;
}

int image_rescale(double previous_scale)
{
    PLANIMG_REC& r = planimg_rec();
    const double scale = project_scale();
    if (!r.loaded || previous_scale == scale)
        return 0;
    r.scale_factor = previous_scale == 0.0 ? 1.0 : r.scale_factor * scale / previous_scale;
    r.offset_x = 100.0;
    r.offset_y = 100.0;
    planbackground_setdirty();
    return 1;
}

int image_setoffsets(double x, double y)
{
    PLANIMG_REC& r = planimg_rec();
    if (!r.loaded)
        return 0;
    r.offset_x = x;
    r.offset_y = y;
    planbackground_setdirty();
    return 1;
}

int image_moveby(double dx, double dy)
{
    PLANIMG_REC& r = planimg_rec();
    if (!r.loaded)
        return 0;
    r.offset_x += dx;
    r.offset_y += dy;
    planbackground_setdirty();
    return 1;
}

void image_close()
{
    free_kept_stretch();
    PLANIMG_REC& r = planimg_rec();
    r.loaded = 0;
    r.pixels.clear();
    r.pixels.shrink_to_fit();
    planbackground_setdirty();
}

// ---- Extents and drawing -------------------------------------------------------------

int image_getextents(double* xmax, double* ymax, double* xmin, double* ymin)
{
    const PLANIMG_REC& r = planimg_rec();
    *xmax = *ymax = *xmin = *ymin = 0.0;
    if (!r.loaded)
        return 0;
    if (!(r.x_dpi > 0.0) || !(r.y_dpi > 0.0)) {
        show_message("ERROR(image_getextents): Bad resolution.");
        return 0;
    }
    *xmin = r.offset_x;
    *ymin = r.offset_y;
    *xmax = r.width / r.x_dpi * r.scale_factor * 100.0 + r.offset_x;
    *ymax = r.height / r.y_dpi * r.scale_factor * 100.0 + r.offset_y;
    return 1;
}

namespace {

// The image stretched to the size it has on the screen, kept while that
// size and the image stay the same: a scroll copies it to its new place
// instead of stretching the whole page again. The stretch of each pixel
// depends only on its place within the stretched picture, so the copy is
// the very picture a stretch in place makes.
struct KEPT_STRETCH {
    HBITMAP bitmap = nullptr;
    const void* pixels = nullptr;
    std::size_t bytes = 0;
    std::int32_t width = 0, height = 0, stretch_mode = 0, invert = 0;
    int dest_width = 0, dest_height = 0;
    unsigned changes = 0;

    bool same(const PLANIMG_REC& r, int dw, int dh) const
    {
        return bitmap && pixels == r.pixels.data() && bytes == r.pixels.size() && width == r.width &&
               height == r.height && stretch_mode == r.stretch_mode && invert == r.invert_colors &&
               dest_width == dw && dest_height == dh && changes == planbackground_changes();
    }
};

KEPT_STRETCH& kept_stretch()
{
    static KEPT_STRETCH k;
    return k;
}

void free_kept_stretch()
{
    KEPT_STRETCH& k = kept_stretch();
    if (k.bitmap)
        DeleteObject(k.bitmap);
    k = KEPT_STRETCH();
}

// Whether a stretch of dw x dh pixels into dc is kept: on a colour raster
// screen surface (a memory context with its bitmap), and no larger than
// four times that surface, so that a page zoomed far in is not stretched
// whole for the small part that shows.
bool keeps_stretch(HDC dc, int dw, int dh)
{
    if (dw <= 0 || dh <= 0 || GetDeviceCaps(dc, TECHNOLOGY) != DT_RASDISPLAY || GetDeviceCaps(dc, BITSPIXEL) < 24)
        return false;
    BITMAP bm{};
    HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
    if (!bitmap || !GetObjectA(bitmap, sizeof bm, &bm) || bm.bmBitsPixel < 24)
        return false;
    const std::int64_t surface = static_cast<std::int64_t>(bm.bmWidth) * bm.bmHeight;
    return static_cast<std::int64_t>(dw) * dh <= 4 * std::max<std::int64_t>(surface, 1);
}

// Draws the kept stretch at (x, y), made first when it is not the image's
// at that size; false when it cannot be made.
bool draw_kept_stretch(HDC dc, const PLANIMG_REC& r, int x, int y, int dw, int dh)
{
    KEPT_STRETCH& k = kept_stretch();
    HDC mem = CreateCompatibleDC(dc);
    if (!mem)
        return false;
    if (!k.same(r, dw, dh)) {
        free_kept_stretch();
        k.bitmap = CreateCompatibleBitmap(dc, dw, dh);
        if (!k.bitmap) {
            DeleteDC(mem);
            return false;
        }
        HGDIOBJ old = SelectObject(mem, k.bitmap);
        const int drawn = draw_pixels(mem, r, 0, 0, r.width, r.height, 0, 0, dw, dh);
        SelectObject(mem, old);
        if (!drawn) {
            DeleteDC(mem);
            free_kept_stretch();
            return false;
        }
        k.pixels = r.pixels.data();
        k.bytes = r.pixels.size();
        k.width = r.width;
        k.height = r.height;
        k.stretch_mode = r.stretch_mode;
        k.invert = r.invert_colors;
        k.dest_width = dw;
        k.dest_height = dh;
        k.changes = planbackground_changes();
    }
    HGDIOBJ old = SelectObject(mem, k.bitmap);
    const BOOL copied = BitBlt(dc, x, y, dw, dh, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    return copied != FALSE;
}

}  // namespace

int image_draw(HDC dc)
{
    const PLANIMG_REC& r = planimg_rec();
    if (!r.loaded || r.pixels.empty())
        return 0;
    double xmax = 0, ymax = 0, xmin = 0, ymin = 0;
    if (!image_getextents(&xmax, &ymax, &xmin, &ymin))
        return 0;
    std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    worldtoscreen(xmax, ymin, x1, y1);
    worldtoscreen(xmin, ymax, x2, y2);
    const int dw = x2 - x1 + 1, dh = y2 - y1 + 1;
    if (keeps_stretch(dc, dw, dh) && draw_kept_stretch(dc, r, x1, y1, dw, dh))
        return 1;
    return draw_pixels(dc, r, 0, 0, r.width, r.height, x1, y1, dw, dh);
}

int image_draw_unscaled(HDC dc, int x, int y)
{
    const PLANIMG_REC& r = planimg_rec();
    if (!r.loaded || r.pixels.empty())
        return 0;
    // One screen pixel an image pixel: only the part inside the clip box
    // is converted and drawn (the magnifier shows a few of a page's
    // millions of pixels at every mouse move).
    RECT clip{};
    std::int64_t left = 0, top = 0, right = r.width, bottom = r.height;
    if (GetClipBox(dc, &clip) != 0) {
        left = std::max<std::int64_t>(left, static_cast<std::int64_t>(clip.left) - x);
        top = std::max<std::int64_t>(top, static_cast<std::int64_t>(clip.top) - y);
        right = std::min<std::int64_t>(right, static_cast<std::int64_t>(clip.right) - x);
        bottom = std::min<std::int64_t>(bottom, static_cast<std::int64_t>(clip.bottom) - y);
    }
    if (left >= right || top >= bottom)
        return 1;
    const int sw = static_cast<int>(right - left), sh = static_cast<int>(bottom - top);
    return draw_pixels(dc, r, static_cast<int>(left), static_cast<int>(top), sw, sh, static_cast<int>(x + left),
                       static_cast<int>(y + top), sw, sh);
}

// ---- Exit ----------------------------------------------------------------------------

void image_shutdown()
{
    image_close();
    IS40_Shutdown();
}
