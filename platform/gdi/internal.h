#pragma once
// GDI internals: the object and DC tables, DC state and the pieces the
// drawing, blitting, text and metafile code share.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/gdi/fonts.h"
#include "platform/gdi/handles.h"
#include "platform/gdi/surface.h"
#include "platform/gdi/vector.h"

namespace gdi {

enum class Kind { Pen, Brush, Font, Bitmap, Palette, EnhMetaFile, MetaFile };

struct Object {
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
    Kind kind;
    bool stock = false;
};

struct Pen : Object {
    static constexpr Kind kind_of = Kind::Pen;
    Pen() : Object(Kind::Pen) {}
    int style = PS_SOLID;
    int width = 1;
    COLORREF colour = 0;
};

struct Brush : Object {
    static constexpr Kind kind_of = Kind::Brush;
    Brush() : Object(Kind::Brush) {}
    UINT style = BS_SOLID;
    COLORREF colour = 0;
    int hatch = 0;
};

struct Font : Object {
    static constexpr Kind kind_of = Kind::Font;
    Font() : Object(Kind::Font) {}
    LOGFONTA lf{};
    // Resolved lazily by the font engine in force (and again when it changes).
    mutable std::shared_ptr<const FontFace> face;
    mutable const FontEngine* face_engine = nullptr;
    const FontFace& resolve() const;
};

struct Dc;

// The pixel memory of a DIB section, in the DIB's own layout, which the
// caller reads and writes directly. GDI draws into the bitmap's surface;
// the two meet at sync points: any GDI use of the bitmap first takes in
// what the caller changed since the last sync (pixel by pixel, against
// `shadow`), and GdiFlush writes GDI's drawing out to `bits` (as on
// Windows, call GdiFlush before reading the bits after drawing).
struct DibSection {
    BITMAPINFOHEADER header{};      // biHeight < 0: rows top-down
    std::vector<std::uint32_t> table;  // colour table as pixels (1..8 bpp)
    std::uint32_t masks[3] = {0, 0, 0};
    std::size_t stride = 0;
    std::vector<BYTE> bits;    // what the caller sees (never reallocated)
    std::vector<BYTE> shadow;  // `bits` as of the last sync
    bool surface_ahead = false;  // GDI may have drawn since the last flush
};

struct Bitmap : Object {
    static constexpr Kind kind_of = Kind::Bitmap;
    Bitmap() : Object(Kind::Bitmap) {}
    std::shared_ptr<Surface> surface;
    int bpp = 32;  // 1: monochrome (pixels are 0 or 0xFFFFFF)
    Dc* selected_in = nullptr;
    std::shared_ptr<DibSection> section;  // DIB sections only
    bool monochrome() const { return bpp == 1; }
    int bits_per_pixel() const { return section ? section->header.biBitCount : bpp; }
};

struct Palette : Object {
    static constexpr Kind kind_of = Kind::Palette;
    Palette() : Object(Kind::Palette) {}
    std::vector<PALETTEENTRY> entries;
};

struct MetaRecord;
// A metafile read from a file (or from Windows-metafile bytes): its bytes,
// checked record by record as they are played.
struct MetafileFile {
    bool wmf = false;           // Windows-metafile records (else enhanced)
    std::vector<BYTE> bytes;    // the whole file (a WMF without a placeable header)
    ENHMETAHEADER header{};     // as read, or made for a WMF
    // The reference device: pixels and millimetres (EMF: szlDevice and
    // szlMillimeters) that turn hundredths of a millimetre into pixels.
    double device_w = 1024, device_h = 768, mm_w = 271, mm_h = 203;
    // WMF: the picture's frame in reference pixels when given (the window
    // maps onto it), else 0.
    double picture_w = 0, picture_h = 0;
};

struct EnhMetaFile : Object {
    static constexpr Kind kind_of = Kind::EnhMetaFile;
    EnhMetaFile() : Object(Kind::EnhMetaFile) {}
    std::vector<std::function<void(HDC)>> records;
    RECT frame{};  // in device pixels
    DeviceCaps caps;
    std::shared_ptr<const MetafileFile> file;  // read from a file: played by its records
};

// A Windows metafile (GetMetaFileA): its bytes only.
struct WinMetaFile : Object {
    static constexpr Kind kind_of = Kind::MetaFile;
    WinMetaFile() : Object(Kind::MetaFile) {}
    std::vector<BYTE> bytes;
};

// Registry of GDI objects by handle value.
void* register_object(std::shared_ptr<Object> object);
std::shared_ptr<Object> find_object(const void* handle);
// The object itself, without taking a share of it (drawing calls), found
// in the table of objects without a call once the table is made.
using ObjectTable = HandleTable<std::shared_ptr<Object>>;
inline ObjectTable* g_object_table = nullptr;  // objects.cpp makes the table and sets it
Object* object_of_first(const void* handle);   // makes the table when it is not made yet
inline Object* object_of(const void* handle)
{
    return g_object_table ? g_object_table->find(handle) : object_of_first(handle);
}
template <class T>
std::shared_ptr<T> find(const void* handle)
{
    std::shared_ptr<Object> object = find_object(handle);
    if (!object || object->kind != T::kind_of)
        return nullptr;
    return std::static_pointer_cast<T>(std::move(object));
}
template <class T>
T* find_ptr(const void* handle)
{
    Object* object = object_of(handle);
    return object && object->kind == T::kind_of ? static_cast<T*>(object) : nullptr;
}
void unregister_object(const void* handle);

struct DcState {
    HPEN pen = nullptr;
    HBRUSH brush = nullptr;
    HFONT font = nullptr;
    HBITMAP bitmap = nullptr;
    HPALETTE palette = nullptr;
    POINT pos{0, 0};
    COLORREF text_colour = 0;
    COLORREF bk_colour = 0xFFFFFF;
    int bk_mode = OPAQUE;
    int rop2 = R2_COPYPEN;
    UINT text_align = TA_LEFT | TA_TOP;
    int stretch_mode = BLACKONWHITE;
    int poly_fill_mode = ALTERNATE;
    POINT brush_org{0, 0};
    // IntersectClipRect's rectangle, device pixels (without the origin).
    std::optional<RECT> clip_rect;
};

enum class DcKind { Memory, Window, Screen, Device, Metafile, Vector };

struct PrinterJob;  // platform/print: the document a printer DC makes

struct Dc {
    DcKind kind = DcKind::Memory;
    // Null for a metafile DC. Window and screen DCs get theirs from
    // `pending` when something is first drawn (or read): a DC taken only to
    // make compatible bitmaps and DCs makes no window surface.
    mutable std::shared_ptr<Surface> surface;
    mutable std::function<std::shared_ptr<Surface>()> pending;
    const std::shared_ptr<Surface>& draw_surface() const
    {
        if (!surface && pending) {
            auto make = std::move(pending);
            pending = nullptr;
            surface = make();
        }
        return surface;
    }
    bool mono = false;                 // a monochrome bitmap is selected
    POINT origin{0, 0};
    bool has_clip = false;  // window DCs: clip in surface pixels
    RECT clip{};
    // Window DCs: parts of the clip left untouched (surface pixels), the
    // child and sibling windows the window's painting must not cover.
    std::vector<RECT> excluded;
    DeviceCaps caps;
    DcState state;
    std::vector<DcState> saved;
    std::shared_ptr<EnhMetaFile> recording;  // metafile DCs
    std::shared_ptr<Bitmap> section;  // the selected bitmap when it is a DIB section
    RECT recorded_bounds{0, 0, 0, 0};
    std::shared_ptr<VectorSink> sink;    // vector DCs
    std::shared_ptr<PrinterJob> printer;  // printer DCs (which also record)

    // The rectangle (surface pixels, exclusive) drawing may touch.
    RECT limits() const;
    // True for a surface pixel inside limits() that drawing must skip.
    bool masked(long long x, long long y) const
    {
        for (const RECT& r : excluded)
            if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
                return true;
        return false;
    }
    bool recording_only() const { return recording != nullptr; }
    void record(std::function<void(HDC)> call) { recording->records.push_back(std::move(call)); }
};

// The DC of a handle, or null (defined below).
inline Dc* find_dc(HDC hdc);
DcState default_state();  // stock objects, default modes
void reset_state(Dc& dc);  // default_state, keeping the selected bitmap and palette
HDC new_dc(std::unique_ptr<Dc> dc);  // registers a DC with default objects
void delete_dc(HDC hdc);
HDC handle_of(const Dc* dc);

// Selected objects (never null: the defaults are stock objects).
const Pen& pen_of(const Dc& dc);
const Brush& brush_of(const Dc& dc);
const Font& font_of(const Dc& dc);

// Pixel value of a colour on this DC (mapped to black or white on a mono bitmap).
std::uint32_t device_pixel(const Dc& dc, COLORREF colour);
// COLORREF with palette flags removed.
constexpr COLORREF plain_colour(COLORREF c) { return c & 0x00FFFFFF; }

// Cosmetic line styles (PS_DASH ...): on/off run lengths in pixels; empty
// for solid pens.
const std::vector<int>& style_runs(int style);
// Whether style_runs(style) has runs: a dashed or dotted cosmetic style.
constexpr bool styled_pen(int style) { return style >= PS_DASH && style <= PS_DASHDOTDOT; }

// Binary raster operation (R2_*) on 24-bit pixels.
std::uint32_t apply_rop2(int rop2, std::uint32_t pen, std::uint32_t dst);
// Ternary raster operation (ROP3 index byte) on 24-bit pixels.
std::uint32_t apply_rop3(std::uint8_t rop, std::uint32_t pat, std::uint32_t src, std::uint32_t dst);
// Whether a binary or ternary raster operation's result depends on the
// pixel it lands on (R2_NOP counts: it leaves that pixel).
constexpr bool rop2_reads_destination(int rop2)
{
    const auto t = static_cast<unsigned>(rop2 - 1);
    return t > 15 || ((t ^ (t >> 1)) & 5u) != 0;
}
constexpr bool rop3_reads_destination(std::uint8_t rop) { return ((rop ^ (rop >> 1)) & 0x55) != 0; }

// Ink taken in one run (inklayer.cpp): while a drawing runs for its ink,
// the pixels of its surface carry a mark in their top byte, which every
// write of a colour clears. Whatever reads a surface's pixels while a
// drawing call runs (a raster operation reading the destination, a blit
// from it, GetPixel, its pixels handed out) calls surface_read first: the
// marks are taken off that surface (the taking then falls back to running
// the drawing twice).
class MarkedSurface;
inline thread_local MarkedSurface* marked_surfaces = nullptr;
void unmark_surface(const Surface& surface);
inline void surface_read(const Surface& surface)
{
    if (marked_surfaces)
        unmark_surface(surface);
}

// The pattern pixel of a brush at surface position (x, y), or false when the
// brush leaves the pixel untouched there (null brush, hatch gaps in TRANSPARENT).
bool brush_pixel(const Dc& dc, const Brush& brush, int x, int y, std::uint32_t& out);

// Fills a logical rectangle with a brush through a ROP3 (FillRect, PatBlt).
void fill_rect_rop3(Dc& dc, RECT logical, const Brush* brush, std::uint8_t rop);

// Bitmaps (objects.cpp).
HBITMAP default_bitmap();
HBITMAP select_bitmap(Dc& dc, HBITMAP bitmap);
void release_bitmap(Dc& dc);
std::shared_ptr<Bitmap> make_bitmap(int width, int height, int bpp);
std::vector<PALETTEENTRY> halftone_entries();

// Plays a recording onto a DC (PlayEnhMetaFile without the handle).
bool play_metafile(HDC hdc, const EnhMetaFile& metafile, const RECT* rect);

// Plays a metafile read from a file with its frame mapped onto `rect`
// (metafile_file.cpp); a record running past the data ends playback.
bool play_metafile_file(HDC hdc, const MetafileFile& file, const RECT* rect);

// Metafile playback: a temporary object made by a record, deleted after play.
void note_playback_object(void* temp);

// Where a record being played puts its coordinates: the metafile's frame
// mapped onto the rectangle given to PlayEnhMetaFile (identity outside
// playback). Coordinates round to the nearest pixel; both edges of a
// rectangle map through the same function, so abutting figures still abut.
struct PlayMap {
    long long frame_x = 0, frame_y = 0, frame_w = 1, frame_h = 1;
    long long rect_x = 0, rect_y = 0, rect_w = 1, rect_h = 1;

    LONG x(long long v) const { return static_cast<LONG>(rect_x + scaled(v - frame_x, rect_w, frame_w)); }
    LONG y(long long v) const { return static_cast<LONG>(rect_y + scaled(v - frame_y, rect_h, frame_h)); }
    POINT point(POINT p) const { return POINT{x(p.x), y(p.y)}; }
    RECT rect(const RECT& r) const { return RECT{x(r.left), y(r.top), x(r.right), y(r.bottom)}; }
    // A horizontal or vertical length (font cells, advances); a mirrored
    // rectangle scales sizes by the same amount as an upright one.
    LONG len_x(long long v) const { return static_cast<LONG>(scaled(v, rect_w < 0 ? -rect_w : rect_w, frame_w)); }
    LONG len_y(long long v) const { return static_cast<LONG>(scaled(v, rect_h < 0 ? -rect_h : rect_h, frame_h)); }
    // A pen width: the mean of both scales; never below one pixel.
    int pen_width(int w) const;
    bool identity() const { return rect_w == frame_w && rect_h == frame_h; }

    // v * num / den rounded to the nearest integer (halves away from minus infinity).
    static long long scaled(long long v, long long num, long long den)
    {
        long long n = 2 * v * num + den, d = 2 * den;
        long long q = n / d;
        return (n % d != 0 && ((n < 0) != (d < 0))) ? q - 1 : q;
    }
};
const PlayMap& play_map();

// DIBs (blit.cpp): a parsed DIB header with its colour table and masks.
struct Dib {
    int width = 0, height = 0;
    bool top_down = false;
    int bpp = 0;
    std::size_t stride = 0;
    std::vector<std::uint32_t> table;  // pixels
    std::uint32_t masks[3] = {0, 0, 0};
    const BYTE* bits = nullptr;
    std::shared_ptr<std::vector<BYTE>> decoded;  // run-length DIBs: their pixels as 8-bit indices
};
// With `allow_rle`, RLE8 and RLE4 DIBs (bottom-up) are decoded, reading no
// more than biSizeImage bytes of `bits`; without it they are refused.
bool parse_dib(const Dc* dc, const BITMAPINFO* info, const void* bits, UINT usage, Dib& dib,
               bool allow_rle = false);
// A whole DIB decoded into a top-down surface (run-length DIBs too).
bool decode_dib(const Dc* dc, const BITMAPINFO* info, const void* bits, UINT usage, Surface& out);
std::uint32_t dib_pixel(const Dib& dib, int x, int row);  // row counted from the top
// Pixel x of the stored row that starts at r.
std::uint32_t dib_row_pixel(const Dib& dib, const BYTE* r, int x);
// The first `count` pixels of the stored row that starts at r.
void dib_row_pixels(const Dib& dib, const BYTE* r, int count, std::uint32_t* out);

// DIB sections (dibsection.cpp).
// Before GDI uses a DIB section's surface: takes in the caller's changes.
// Does nothing for other bitmaps.
void touch_section(Bitmap& bitmap);

// The DC found last (dc.cpp keeps it; deleting the DC clears it).
inline HDC g_last_hdc = nullptr;
inline Dc* g_last_dc = nullptr;
// The DC of a handle, looked up in the table of DCs. find_dc answers
// without a call for the DC asked for last, as every drawing call mostly is.
Dc* look_up_dc(HDC hdc);
inline Dc* find_dc(HDC hdc)
{
    if (!hdc || hdc != g_last_hdc)
        return look_up_dc(hdc);
    Dc* dc = g_last_dc;
    if (dc->section)
        touch_section(*dc->section);  // every use of the DC may read or draw the bits
    return dc;
}
void flush_sections();  // writes GDI's drawing out to every section's bits
// Index of the table entry nearest to a pixel (exact matches first).
std::size_t nearest_index(const std::vector<std::uint32_t>& table, std::uint32_t pixel);

// Figures on a vector DC (vector.cpp), in the DC's logical coordinates.
void vector_outline(Dc& dc, const std::vector<POINT>& points, bool closed);
void vector_polygon(Dc& dc, const std::vector<POINT>& points);
void vector_rectangle(Dc& dc, int left, int top, int right, int bottom);
enum class EllipsePart { Whole, Arc, Chord, Pie };
void vector_ellipse(Dc& dc, EllipsePart part, int left, int top, int right, int bottom, int xs, int ys, int xe,
                    int ye);
void vector_pixel(Dc& dc, int x, int y, COLORREF colour);
// A rectangle through a ROP3 that uses no source (FillRect, PatBlt).
void vector_fill_rect(Dc& dc, RECT logical, const Brush* brush, std::uint8_t rop);
// Source pixels (final colours) stretched onto the logical rectangle.
void vector_image(Dc& dc, long long x, long long y, long long width, long long height, Surface pixels,
                  bool mirror_x, bool mirror_y, std::uint8_t rop);
// A text run laid out by ExtTextOutA: its frame (text_width x cell_height
// with the baseline at `ascent`), placed at the surface point (X, Y) with
// the alignment offset (ox, oy) and the escapement's direction (cs, sn).
struct TextFrame {
    double X = 0, Y = 0, cs = 1, sn = 0;
    int ox = 0, oy = 0, width = 0, height = 0, ascent = 0;
};
void vector_text(Dc& dc, const TextFrame& frame, const std::string& text, const std::vector<int>& advances,
                 const Font& font, const RECT* clip_rect);

// Text drawing (text.cpp) used by DrawTextA.
SIZE text_extent(const Dc& dc, const std::string& text);

// Code page 1252 byte to Unicode.
char32_t cp1252_to_unicode(unsigned char c);

}  // namespace gdi
