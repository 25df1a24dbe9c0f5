// GDI objects: the handle table, stock objects, pens, brushes, bitmaps,
// palettes, SelectObject/DeleteObject/GetObjectA.
#include <algorithm>
#include <array>
#include <cstring>

#include "platform/gdi/handles.h"
#include "platform/gdi/internal.h"

namespace gdi {
namespace {

// Every drawing call looks its pen, brush or font up here.
ObjectTable& objects()
{
    // The table is built on the first call, so a static initialiser elsewhere can register objects
    // without caring about the order in which source files are initialised.
    static ObjectTable table(0x10000);
    // The comma expression stores the table's address in g_object_table and yields true for the
    // flag. As a static initialiser it runs once, after the table is constructed. Until objects()
    // has been called once, this code has not set the pointer.
    static const bool noted = (g_object_table = &table, true);
    (void)noted;
    return table;
}

// The stock handles, indexed by the constants that GetStockObject takes. The array starts out
// null, and index 9, which has no constant, stays null. The default bitmap has no stock index
// either, so it has its own field and is reached through default_bitmap().
struct Stock {
    std::array<HGDIOBJ, 18> handles{};
    HBITMAP default_bitmap = nullptr;
};

// Marks the object before it gets a handle. The flag is what the rest of the file tests:
// DeleteObject reports success but keeps the object, select_bitmap lets several DCs share it,
// SetPaletteEntries refuses to change it and RealizePalette counts no entries for it.
HGDIOBJ make_stock(std::shared_ptr<Object> object)
{
    object->stock = true;
    return static_cast<HGDIOBJ>(register_object(std::move(object)));
}

HGDIOBJ stock_pen(int style, COLORREF colour)
{
    auto pen = std::make_shared<Pen>();
    pen->style = style;
    pen->colour = colour;
    return make_stock(pen);
}

HGDIOBJ stock_brush(UINT style, COLORREF colour)
{
    auto brush = std::make_shared<Brush>();
    brush->style = style;
    brush->colour = colour;
    return make_stock(brush);
}

// A positive height is a cell height and a negative one a character height, as in any LOGFONT. A
// face name too long for the field is cut to LF_FACESIZE - 1 characters and still terminated.
HGDIOBJ stock_font(LONG height, BYTE pitch, const char* face, LONG weight)
{
    auto font = std::make_shared<Font>();
    font->lf.lfHeight = height;
    font->lf.lfWeight = weight;
    font->lf.lfCharSet = ANSI_CHARSET;
    font->lf.lfPitchAndFamily = pitch;
    std::snprintf(font->lf.lfFaceName, LF_FACESIZE, "%s", face);
    return make_stock(font);
}

// Builds the whole set on first use and returns the same one afterwards. The initialiser must not
// call GetStockObject or default_bitmap(), because both come back here while the static is still
// being constructed.
const Stock& stock()
{
    static const Stock s = [] {
        Stock st;
        st.handles[WHITE_BRUSH] = stock_brush(BS_SOLID, RGB(255, 255, 255));
        st.handles[LTGRAY_BRUSH] = stock_brush(BS_SOLID, RGB(192, 192, 192));
        st.handles[GRAY_BRUSH] = stock_brush(BS_SOLID, RGB(128, 128, 128));
        st.handles[DKGRAY_BRUSH] = stock_brush(BS_SOLID, RGB(64, 64, 64));
        st.handles[BLACK_BRUSH] = stock_brush(BS_SOLID, RGB(0, 0, 0));
        st.handles[NULL_BRUSH] = stock_brush(BS_NULL, 0);
        st.handles[WHITE_PEN] = stock_pen(PS_SOLID, RGB(255, 255, 255));
        st.handles[BLACK_PEN] = stock_pen(PS_SOLID, RGB(0, 0, 0));
        st.handles[NULL_PEN] = stock_pen(PS_NULL, 0);
        st.handles[OEM_FIXED_FONT] = stock_font(12, FIXED_PITCH | FF_MODERN, "Terminal", FW_NORMAL);
        st.handles[ANSI_FIXED_FONT] = stock_font(12, FIXED_PITCH | FF_MODERN, "Courier", FW_NORMAL);
        st.handles[ANSI_VAR_FONT] = stock_font(12, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif", FW_NORMAL);
        st.handles[SYSTEM_FONT] = stock_font(16, VARIABLE_PITCH | FF_SWISS, "System", FW_BOLD);
        st.handles[DEVICE_DEFAULT_FONT] = stock_font(16, VARIABLE_PITCH | FF_SWISS, "System", FW_BOLD);
        st.handles[SYSTEM_FIXED_FONT] = stock_font(16, FIXED_PITCH | FF_MODERN, "Fixedsys", FW_NORMAL);
        st.handles[DEFAULT_GUI_FONT] = stock_font(-11, VARIABLE_PITCH | FF_SWISS, "MS Shell Dlg", FW_NORMAL);
        // The default palette: the 20 static colours.
        auto palette = std::make_shared<Palette>();
        // The order matters: halftone_entries() puts the first ten of these at the start of its
        // palette and the last ten at the end.
        static const BYTE statics[20][3] = {
            {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
            {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
            {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
            {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
        for (const auto& c : statics)
            palette->entries.push_back(PALETTEENTRY{c[0], c[1], c[2], 0});
        st.handles[DEFAULT_PALETTE] = make_stock(palette);
        // The 1 x 1 monochrome bitmap every new memory DC starts with.
        auto bitmap = std::make_shared<Bitmap>();
        bitmap->surface = std::make_shared<Surface>(1, 1, 0);
        bitmap->bpp = 1;
        // Being stock, this bitmap is never tied to one DC, so any number of memory DCs can hold
        // it at the same time.
        st.default_bitmap = reinterpret_cast<HBITMAP>(make_stock(bitmap));
        return st;
    }();
    return s;
}

}  // namespace

// The table takes a share of the object, and the handle returned is the key for the lookups below.
// The object stays registered until unregister_object is called with that handle.
void* register_object(std::shared_ptr<Object> object)
{
    return reinterpret_cast<void*>(objects().add(std::move(object)));
}

// Returns a share of the object, not just a pointer, so it stays alive for the caller even if its
// handle is deleted meanwhile. An unknown handle gives null.
std::shared_ptr<Object> find_object(const void* handle)
{
    const std::shared_ptr<Object>* slot = objects().slot(handle);
    return slot ? *slot : nullptr;
}

// The cheap lookup: a bare pointer that keeps nothing alive. Use it only while nothing can remove
// the handle; otherwise take find_object.
Object* object_of_first(const void* handle) { return objects().find(handle); }

// Drops the table's share only. Anyone still holding a shared_ptr from find_object, such as a DC
// with a section bitmap, keeps the object.
void unregister_object(const void* handle) { objects().erase(handle); }

HBITMAP default_bitmap() { return stock().default_bitmap; }

// DeleteObject does not refuse a pen that is still selected, so the handle in the DC may no longer
// lead to a pen. Drawing then goes on with the black stock pen. The reference points into the
// table, so don't keep it across a deletion.
const Pen& pen_of(const Dc& dc)
{
    if (const Pen* p = find_ptr<Pen>(dc.state.pen))
        return *p;
    return *find_ptr<Pen>(GetStockObject(BLACK_PEN));
}

// Same fallback as pen_of, here to the white stock brush, so a caller gets a usable brush even
// after the selected one was deleted.
const Brush& brush_of(const Dc& dc)
{
    if (const Brush* b = find_ptr<Brush>(dc.state.brush))
        return *b;
    return *find_ptr<Brush>(GetStockObject(WHITE_BRUSH));
}

// Same fallback as pen_of, here to the system font. The caller can resolve() the result without
// testing it.
const Font& font_of(const Dc& dc)
{
    if (const Font* f = find_ptr<Font>(dc.state.font))
        return *f;
    return *find_ptr<Font>(GetStockObject(SYSTEM_FONT));
}

// Opens the face on first use and keeps it in the font. The engine it came from is remembered too,
// and the face is opened again once font_engine() returns a different one. A later change to lf is
// not noticed, so a font with other metrics has to be a new Font.
const FontFace& Font::resolve() const
{
    const FontEngine& engine = font_engine();
    if (!face || face_engine != &engine) {
        face = engine.open(lf);
        face_engine = &engine;
    }
    return *face;
}

// Selects a bitmap into a memory DC (dc.cpp uses it for RestoreDC too).
HBITMAP select_bitmap(Dc& dc, HBITMAP handle)
{
    auto bitmap = find<Bitmap>(handle);
    if (!bitmap || dc.kind != DcKind::Memory)
        return nullptr;
    // Stock bitmaps are exempt, and so is a bitmap already selected into this same DC, which may
    // be selected again.
    if (bitmap->selected_in && bitmap->selected_in != &dc && !bitmap->stock)
        return nullptr;  // a bitmap lives in one DC at a time
    HBITMAP previous = dc.state.bitmap;
    // The old bitmap must be freed before the new one is marked. When the same bitmap is selected
    // again, the mark is cleared here and set again below; the other way round it would end up
    // unmarked and could be deleted while in use.
    if (auto old = find<Bitmap>(previous); old && old->selected_in == &dc)
        old->selected_in = nullptr;
    if (!bitmap->stock)
        bitmap->selected_in = &dc;
    dc.state.bitmap = handle;
    // These fields are derived from the bitmap and have to change together with state.bitmap. The
    // DC shares the bitmap's surface, so drawing lands directly in its pixels. The section pointer
    // is set only for bitmaps that have one, and also keeps that bitmap alive.
    dc.surface = bitmap->surface;
    dc.section = bitmap->section ? bitmap : nullptr;
    touch_section(*bitmap);
    dc.mono = bitmap->monochrome();
    return previous;
}

// Removes this DC's mark from the current bitmap and from those in its saved states, after which
// DeleteObject accepts them. Bitmaps marked by another DC are left alone. The DC's own handles and
// surface are not changed.
void release_bitmap(Dc& dc)
{
    if (auto bitmap = find<Bitmap>(dc.state.bitmap); bitmap && bitmap->selected_in == &dc)
        bitmap->selected_in = nullptr;
    for (const auto& s : dc.saved)
        if (auto bitmap = find<Bitmap>(s.bitmap); bitmap && bitmap->selected_in == &dc)
            bitmap->selected_in = nullptr;
}

// Creates the bitmap without a handle; the caller registers it. Null means failure, with the last
// error set.
std::shared_ptr<Bitmap> make_bitmap(int width, int height, int bpp)
{
    // The product is taken in 64 bits so that two large ints cannot overflow. The limit is
    // 268,435,456 pixels: 16384 x 16384 just passes, 16385 x 16384 fails with error 8.
    if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > (1LL << 28)) {
        SetLastError(width <= 0 || height <= 0 ? 87 : 8);  // ERROR_INVALID_PARAMETER / NOT_ENOUGH_MEMORY
        return nullptr;
    }
    auto bitmap = std::make_shared<Bitmap>();
    bitmap->surface = std::make_shared<Surface>();
    Surface& s = *bitmap->surface;
    s.width = width;
    s.height = height;
    // One element per pixel whatever the depth. The bpp field only records the format to report,
    // so a monochrome bitmap takes as much memory as a colour one.
    s.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    bitmap->bpp = bpp;
    return bitmap;
}

}  // namespace gdi

using namespace gdi;

// Valid indices run from 0 to 17. An index in range without an object, such as 9, also gives null.
// The handles belong to the process and may be passed to DeleteObject, which leaves them in place.
HGDIOBJ GetStockObject(int index)
{
    if (index < 0 || index >= static_cast<int>(stock().handles.size()))
        return nullptr;
    return stock().handles[static_cast<std::size_t>(index)];
}

// DCs are looked up separately from the object table, so they are tried first. A handle found in
// neither place gives 0.
DWORD GetObjectType(HGDIOBJ h)
{
    if (auto* dc = find_dc(reinterpret_cast<HDC>(h)))
        return dc->kind == DcKind::Memory ? OBJ_MEMDC : dc->kind == DcKind::Metafile ? OBJ_ENHMETADC : OBJ_DC;
    auto object = find_object(h);
    if (!object)
        return 0;
    switch (object->kind) {
    case Kind::Pen: return OBJ_PEN;
    case Kind::Brush: return OBJ_BRUSH;
    case Kind::Font: return OBJ_FONT;
    case Kind::Bitmap: return OBJ_BITMAP;
    case Kind::Palette: return OBJ_PAL;
    case Kind::EnhMetaFile: return OBJ_ENHMETAFILE;
    case Kind::MetaFile: return OBJ_METAFILE;
    }
    return 0;
}

// Only the style bits are looked at, and a style above PS_INSIDEFRAME gives null. A width of 0 or
// less becomes 1. A dashed pen asked for with width 5 also gets 1, and GetObjectA then reports 1.
HPEN CreatePen(int style, int width, COLORREF colour)
{
    int s = style & PS_STYLE_MASK;
    if (s > PS_INSIDEFRAME)
        return nullptr;
    auto pen = std::make_shared<Pen>();
    pen->style = s;
    pen->width = std::max(1, width);
    // Styled lines are cosmetic: one pixel wide.
    if (s >= PS_DASH && s <= PS_DASHDOTDOT)
        pen->width = 1;
    pen->colour = colour;
    return static_cast<HPEN>(register_object(pen));
}

// Only the x member of the width counts, as LOGPEN defines it.
HPEN CreatePenIndirect(const LOGPEN* pen)
{
    return pen ? CreatePen(static_cast<int>(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor) : nullptr;
}

HBRUSH CreateSolidBrush(COLORREF colour)
{
    auto brush = std::make_shared<Brush>();
    brush->colour = colour;
    return static_cast<HBRUSH>(register_object(brush));
}

// The six hatch patterns are numbered from HS_HORIZONTAL to HS_DIAGCROSS without gaps, so a range
// check is enough.
HBRUSH CreateHatchBrush(int hatch, COLORREF colour)
{
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS)
        return nullptr;
    auto brush = std::make_shared<Brush>();
    brush->style = BS_HATCHED;
    brush->hatch = hatch;
    brush->colour = colour;
    return static_cast<HBRUSH>(register_object(brush));
}

// Handles solid, hatched and null brushes; any other style, pattern brushes included, gives null.
// For BS_NULL the colour is ignored.
HBRUSH CreateBrushIndirect(const LOGBRUSH* lb)
{
    if (!lb)
        return nullptr;
    switch (lb->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(lb->lbColor);
    case BS_HATCHED: return CreateHatchBrush(static_cast<int>(lb->lbHatch), lb->lbColor);
    case BS_NULL: {
        auto brush = std::make_shared<Brush>();
        brush->style = BS_NULL;
        return static_cast<HBRUSH>(register_object(brush));
    }
    default: return nullptr;
    }
}

// The depth follows the DC: monochrome if its mono flag is set, otherwise 32 bits. select_bitmap
// sets that flag, so a memory DC that still holds the default 1 x 1 bitmap gives a monochrome
// result. For a colour bitmap pass the screen DC or one with a colour bitmap selected.
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height)
{
    Dc* dc = find_dc(hdc);
    if (!dc)
        return nullptr;
    // A zero size is not an error but gives a 1 x 1 monochrome bitmap. Negative sizes go on to
    // make_bitmap, which rejects them with error 87.
    if (width == 0 || height == 0)
        return CreateBitmap(1, 1, 1, 1, nullptr);
    auto bitmap = make_bitmap(width, height, dc->mono ? 1 : 32);
    return bitmap ? static_cast<HBITMAP>(register_object(bitmap)) : nullptr;
}

// Accepts one plane of 1, 24 or 32 bits. 24-bit input is stored and later reported as 32-bit.
// Without bits the pixels stay as make_bitmap left them.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bpp, const void* bits)
{
    if (planes != 1 || (bpp != 1 && bpp != 24 && bpp != 32))
        return nullptr;
    auto bitmap = make_bitmap(width, height, bpp == 1 ? 1 : 32);
    if (!bitmap)
        return nullptr;
    if (bits) {
        // Device-dependent layout: rows top-down, each padded to 16 bits.
        const auto* src = static_cast<const BYTE*>(bits);
        // Rounds the row up to whole 16-bit words. Three pixels at 24 bpp are 72 bits, so (72 +
        // 15) / 16 = 5 words or 10 bytes; 17 pixels at 1 bpp take 4 bytes. The caller's buffer
        // must hold this many bytes for each row.
        std::size_t stride = ((static_cast<std::size_t>(width) * bpp + 15) / 16) * 2;
        for (int y = 0; y < height; ++y) {
            const BYTE* row = src + stride * y;
            for (int x = 0; x < width; ++x) {
                std::uint32_t p;
                // The leftmost pixel is the top bit: x = 10 reads byte 1 with mask 0x20, and a set
                // bit becomes white. Colour bytes come blue first and are packed as 0xRRGGBB; the
                // fourth byte of a 32-bit pixel is dropped.
                if (bpp == 1)
                    p = (row[x >> 3] & (0x80 >> (x & 7))) ? 0xFFFFFF : 0;
                else if (bpp == 24)
                    p = row[x * 3] | (row[x * 3 + 1] << 8) | (row[x * 3 + 2] << 16);
                else
                    p = (row[x * 4] | (row[x * 4 + 1] << 8) | (row[x * 4 + 2] << 16));
                bitmap->surface->at(x, y) = p;
            }
        }
    }
    return static_cast<HBITMAP>(register_object(bitmap));
}

// The kind of the object decides which slot of the DC changes, and the handle that was there is
// returned so that the caller can restore it. Null means a bad DC or object, or a bitmap that
// select_bitmap turned down.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h)
{
    Dc* dc = find_dc(hdc);
    Object* object = object_of(h);
    if (!dc || !object)
        return nullptr;
    HGDIOBJ previous = nullptr;
    switch (object->kind) {
    case Kind::Pen:
        previous = reinterpret_cast<HGDIOBJ>(dc->state.pen);
        dc->state.pen = reinterpret_cast<HPEN>(h);
        break;
    case Kind::Brush:
        previous = reinterpret_cast<HGDIOBJ>(dc->state.brush);
        dc->state.brush = reinterpret_cast<HBRUSH>(h);
        break;
    case Kind::Font:
        previous = reinterpret_cast<HGDIOBJ>(dc->state.font);
        dc->state.font = reinterpret_cast<HFONT>(h);
        break;
    // Bitmaps and palettes return from here, so only pens, brushes and fonts reach the recording
    // below.
    case Kind::Bitmap: return reinterpret_cast<HGDIOBJ>(select_bitmap(*dc, reinterpret_cast<HBITMAP>(h)));
    case Kind::Palette: return reinterpret_cast<HGDIOBJ>(SelectPalette(hdc, reinterpret_cast<HPALETTE>(h), FALSE));
    case Kind::EnhMetaFile:
    case Kind::MetaFile: return nullptr;
    }
    if (dc->recording_only()) {
        // The metafile keeps its own copy: the caller may delete the object.
        std::shared_ptr<Object> copy;
        if (object->kind == Kind::Pen)
            copy = std::make_shared<Pen>(*static_cast<const Pen*>(object));
        else if (object->kind == Kind::Brush)
            copy = std::make_shared<Brush>(*static_cast<const Brush*>(object));
        else {
            // Only the LOGFONT is copied. The face cached by resolve() stays behind, and the copy
            // opens its own when first used.
            auto font = std::make_shared<Font>();
            font->lf = static_cast<const Font*>(object)->lf;
            copy = font;
        }
        // A copy of a stock object must lose the flag; otherwise DeleteObject would report success
        // for the handle made at playback and leave it in the table.
        copy->stock = false;
        // The lambda shares ownership of the copy, so the record can be played any number of
        // times. Each playback registers a fresh handle. Under a scaled mapping it changes a new
        // object and never the copy, so scales do not add up from one playback to the next.
        dc->record([copy](HDC t) {
            // Sizes follow the playback's scale: fonts by their cell, wide pens by their width.
            std::shared_ptr<Object> played = copy;
            const PlayMap& m = play_map();
            if (!m.identity()) {
                if (copy->kind == Kind::Pen) {
                    auto pen = std::make_shared<Pen>(*std::static_pointer_cast<Pen>(copy));
                    pen->width = m.pen_width(pen->width);
                    played = pen;
                } else if (copy->kind == Kind::Font) {
                    auto font = std::make_shared<Font>();
                    font->lf = std::static_pointer_cast<Font>(copy)->lf;
                    font->lf.lfHeight = m.len_y(font->lf.lfHeight);
                    // A height of 0 would ask for the default size instead of a tiny one. If a
                    // height of -3 scales down to 0 it becomes -1, and 3 becomes 1; the sign is
                    // kept because it tells character height from cell height.
                    if (font->lf.lfHeight == 0 && std::static_pointer_cast<Font>(copy)->lf.lfHeight != 0)
                        font->lf.lfHeight = std::static_pointer_cast<Font>(copy)->lf.lfHeight < 0 ? -1 : 1;
                    font->lf.lfWidth = m.len_x(font->lf.lfWidth);
                    played = font;
                }
            }
            // Nothing here deletes this handle, so it is reported to note_playback_object before
            // use. If the target DC is itself recording, the SelectObject call below records the
            // selection there with a copy of its own.
            HGDIOBJ temp = static_cast<HGDIOBJ>(register_object(played));
            note_playback_object(temp);
            SelectObject(t, temp);
        });
    }
    return previous;
}

// Returns the handle as stored, without looking it up. It may name a pen, brush or font that was
// deleted while selected.
HGDIOBJ GetCurrentObject(HDC hdc, UINT type)
{
    Dc* dc = find_dc(hdc);
    if (!dc)
        return nullptr;
    switch (type) {
    case OBJ_PEN: return reinterpret_cast<HGDIOBJ>(dc->state.pen);
    case OBJ_BRUSH: return reinterpret_cast<HGDIOBJ>(dc->state.brush);
    case OBJ_FONT: return reinterpret_cast<HGDIOBJ>(dc->state.font);
    case OBJ_BITMAP: return reinterpret_cast<HGDIOBJ>(dc->state.bitmap);
    case OBJ_PAL: return reinterpret_cast<HGDIOBJ>(dc->state.palette);
    default: return nullptr;
    }
}

// Metafile handles are refused here. Deleting a stock object succeeds without effect. Pens,
// brushes, fonts and palettes go even while selected; for the first three, pen_of, brush_of and
// font_of then supply a stock object.
BOOL DeleteObject(HGDIOBJ h)
{
    auto object = find_object(h);
    if (!object || object->kind == Kind::EnhMetaFile || object->kind == Kind::MetaFile)
        return FALSE;
    if (object->stock)
        return TRUE;
    if (object->kind == Kind::Bitmap && std::static_pointer_cast<Bitmap>(object)->selected_in)
        return FALSE;  // still selected into a DC
    unregister_object(h);
    return TRUE;
}

int GetObjectA(HGDIOBJ h, int size, LPVOID out)
{
    const Object* object = object_of(h);
    if (!object)
        return 0;
    // The common ending of all cases: a null buffer asks for the size needed, a buffer that is too
    // small gets nothing and gives 0, otherwise the structure is copied and its size returned.
    auto give = [&](const void* data, int n) {
        if (!out)
            return n;
        if (size < n)
            return 0;
        std::memcpy(out, data, static_cast<std::size_t>(n));
        return n;
    };
    switch (object->kind) {
    case Kind::Pen: {
        const auto& pen = static_cast<const Pen&>(*object);
        LOGPEN lp{static_cast<UINT>(pen.style), POINT{pen.width, 0}, pen.colour};
        return give(&lp, sizeof lp);
    }
    case Kind::Brush: {
        const auto& brush = static_cast<const Brush&>(*object);
        LOGBRUSH lb{brush.style, brush.colour, static_cast<ULONG_PTR>(brush.hatch)};
        return give(&lb, sizeof lb);
    }
    case Kind::Font: return give(&static_cast<const Font&>(*object).lf, sizeof(LOGFONTA));
    case Kind::Bitmap: {
        const auto& bitmap = static_cast<const Bitmap&>(*object);
        BITMAP bm{};
        bm.bmWidth = bitmap.surface->width;
        bm.bmHeight = bitmap.surface->height;
        bm.bmPlanes = 1;
        bm.bmBitsPixel = static_cast<WORD>(bitmap.bpp);
        // Rows are padded to 16 bits as in CreateBitmap: 10 pixels at 1 bpp give 2 bytes, at 32
        // bpp 40 bytes.
        bm.bmWidthBytes = static_cast<LONG>(((static_cast<long>(bm.bmWidth) * bitmap.bpp + 15) / 16) * 2);
        // For a section the real layout replaces these values: its own depth and stride, and a
        // pointer to the live bits rather than a copy.
        if (const auto& s = bitmap.section) {
            bm.bmBitsPixel = s->header.biBitCount;
            bm.bmWidthBytes = static_cast<LONG>(s->stride);
            bm.bmBits = s->bits.data();
            // The caller's size selects the structure. With room for a DIBSECTION it gets the full
            // one; with less, or when only asking for the size, it gets the plain BITMAP.
            if (out && size >= static_cast<int>(sizeof(DIBSECTION))) {
                DIBSECTION ds{};
                ds.dsBm = bm;
                ds.dsBmih = s->header;
                std::copy(std::begin(s->masks), std::end(s->masks), ds.dsBitfields);
                return give(&ds, sizeof ds);
            }
        }
        return give(&bm, sizeof bm);
    }
    case Kind::Palette: {
        // For a palette the result is the number of entries as a WORD; the colours themselves come
        // from GetPaletteEntries.
        WORD count = static_cast<WORD>(static_cast<const Palette&>(*object).entries.size());
        return give(&count, sizeof count);
    }
    case Kind::EnhMetaFile:
    case Kind::MetaFile: return 0;
    }
    return 0;
}

// ---- Palettes: true colour underneath; the calls keep their results ----------

HPALETTE CreatePalette(const LOGPALETTE* lp)
{
    // The version must be 0x300 and the count between 1 and 1024. The entries follow the header in
    // memory, so the caller's block must really hold palNumEntries of them.
    if (!lp || lp->palVersion != 0x300 || lp->palNumEntries == 0 || lp->palNumEntries > 1024)
        return nullptr;
    auto palette = std::make_shared<Palette>();
    palette->entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
    return static_cast<HPALETTE>(register_object(palette));
}

namespace gdi {
std::vector<PALETTEENTRY> halftone_entries()
{
    // 20 static colours around a 6 x 6 x 6 colour cube and a grey ramp.
    auto def = find<Palette>(GetStockObject(DEFAULT_PALETTE));
    // The default palette is stock and cannot be changed, so it has its 20 entries whenever this
    // runs, and both halves can be taken without a check.
    std::vector<PALETTEENTRY> e(def->entries.begin(), def->entries.begin() + 10);
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                e.push_back(PALETTEENTRY{static_cast<BYTE>(r * 51), static_cast<BYTE>(g * 51),
                                         static_cast<BYTE>(b * 51), 0});
    // Ten static colours and 216 cube colours make 226, so this adds 20 greys, from 8 to 160 in
    // steps of 8. The last ten statics then bring the total to 256.
    for (int i = 0; e.size() < 246; ++i) {
        BYTE v = static_cast<BYTE>(8 + i * 8);
        e.push_back(PALETTEENTRY{v, v, v, 0});
    }
    e.insert(e.end(), def->entries.begin() + 10, def->entries.end());
    return e;
}
}  // namespace gdi

// The DC is not used. The palette is an ordinary object: SetPaletteEntries may change it and the
// caller deletes it.
HPALETTE CreateHalftonePalette(HDC)
{
    auto palette = std::make_shared<Palette>();
    palette->entries = halftone_entries();
    return static_cast<HPALETTE>(register_object(palette));
}

HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL)
{
    Dc* dc = find_dc(hdc);
    if (!dc || !find<Palette>(palette))
        return nullptr;
    // A DC without a palette reports the default one, so the caller has a valid handle to select
    // back later.
    HPALETTE previous = dc->state.palette ? dc->state.palette : reinterpret_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    dc->state.palette = palette;
    return previous;
}

// Returns the number of entries for a palette of the program's own, 0 for a stock palette or none,
// and GDI_ERROR for a bad DC.
UINT RealizePalette(HDC hdc)
{
    Dc* dc = find_dc(hdc);
    if (!dc)
        return GDI_ERROR;
    auto palette = find<Palette>(dc->state.palette);
    // True colour: every entry is available as it is.
    return palette && !palette->stock ? static_cast<UINT>(palette->entries.size()) : 0;
}

UINT GetPaletteEntries(HPALETTE h, UINT start, UINT count, PALETTEENTRY* entries)
{
    auto palette = find<Palette>(h);
    if (!palette)
        return 0;
    UINT n = static_cast<UINT>(palette->entries.size());
    if (!entries)
        return n;
    if (start >= n)
        return 0;
    // The test above guarantees start < n, so the unsigned subtraction cannot wrap. With 256
    // entries, start 250 and count 20, six are copied and 6 is returned.
    count = std::min(count, n - start);
    std::copy_n(palette->entries.begin() + start, count, entries);
    return count;
}

UINT SetPaletteEntries(HPALETTE h, UINT start, UINT count, const PALETTEENTRY* entries)
{
    auto palette = find<Palette>(h);
    // The stock palette is shared by all DCs and is the source for halftone_entries(), so it is
    // read-only.
    if (!palette || palette->stock || !entries)
        return 0;
    UINT n = static_cast<UINT>(palette->entries.size());
    if (start >= n)
        return 0;
    count = std::min(count, n - start);
    std::copy_n(entries, count, palette->entries.begin() + start);
    return count;
}

UINT GetSystemPaletteEntries(HDC hdc, UINT start, UINT count, PALETTEENTRY* entries)
{
    // The DC only has to exist; the answer is the same for each one.
    if (!find_dc(hdc))
        return 0;
    // What an 8-bit display would hold: the halftone palette.
    static const std::vector<PALETTEENTRY> system = halftone_entries();
    UINT n = static_cast<UINT>(system.size());
    if (!entries)
        return n;
    if (start >= n)
        return 0;
    count = std::min(count, n - start);
    std::copy_n(system.begin() + start, count, entries);
    return count;
}

// Compares by squared distance in RGB. For RGB(100, 0, 0), black is at 10000 and (128, 0, 0) at
// 784, so the latter wins. On a tie the lower index stays, because only a smaller distance
// replaces it.
UINT GetNearestPaletteIndex(HPALETTE h, COLORREF colour)
{
    auto palette = find<Palette>(h);
    if (!palette || palette->entries.empty())
        return CLR_INVALID;
    UINT best = 0;
    // -1 means that nothing has been compared yet, so the first entry is taken whatever its
    // distance.
    long best_d = -1;
    for (UINT i = 0; i < palette->entries.size(); ++i) {
        const auto& e = palette->entries[i];
        long dr = e.peRed - GetRValue(colour), dg = e.peGreen - GetGValue(colour), db = e.peBlue - GetBValue(colour);
        long d = dr * dr + dg * dg + db * db;
        if (best_d < 0 || d < best_d) {
            best_d = d;
            best = i;
        }
    }
    return best;
}

// Turns the colour into a pixel for this DC and back again, so the answer follows the same
// conversion as device_pixel.
COLORREF GetNearestColor(HDC hdc, COLORREF colour)
{
    Dc* dc = find_dc(hdc);
    if (!dc)
        return CLR_INVALID;
    return colorref_from_pixel(device_pixel(*dc, colour));
}
