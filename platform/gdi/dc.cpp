// Device contexts: the DC table, memory/window/screen/device DCs, DC state,
// SaveDC/RestoreDC and GetDeviceCaps.
#include <algorithm>

#include "platform/gdi/handles.h"
#include "platform/gdi/internal.h"

namespace gdi {
namespace {

// Every drawing call looks its DC up here.
HandleTable<std::unique_ptr<Dc>>& dcs()
{
    // Built on first use, so it exists by the time any caller reaches it. It owns every Dc through
    // unique_ptr, which means a raw Dc pointer is good only until delete_dc() erases the entry.
    static HandleTable<std::unique_ptr<Dc>> table(0x40000000);
    return table;
}

// Holds null until gdi_set_screen_surface() fills it or gdi_screen_surface() creates a surface.
// Readers must cope with null.
std::shared_ptr<Surface>& screen_surface_slot()
{
    static std::shared_ptr<Surface> surface;
    return surface;
}

}  // namespace

// Reports the size of the current screen surface without creating one. While the slot is empty,
// the defaults of DeviceCaps stand.
DeviceCaps screen_caps()
{
    DeviceCaps caps;
    if (auto s = screen_surface_slot()) {
        caps.horzres = s->width;
        caps.vertres = s->height;
    }
    return caps;
}

// Searches the table itself. A hit becomes the cached pair g_last_hdc and g_last_dc; a miss
// returns null and leaves the pair as it was.
Dc* look_up_dc(HDC hdc)
{
    Dc* dc = dcs().find(hdc);
    if (!dc)
        return nullptr;
    g_last_hdc = hdc;
    g_last_dc = dc;
    if (dc->section)
        touch_section(*dc->section);  // every use of the DC may read or draw the bits
    return dc;
}

// Reverse lookup by walking the whole table, so its cost grows with the number of DCs. Gives null
// if the Dc is not in the table.
HDC handle_of(const Dc* dc)
{
    HDC found = nullptr;
    dcs().each([&](std::uintptr_t handle, const std::unique_ptr<Dc>& value) {
        if (value.get() == dc)
            found = reinterpret_cast<HDC>(handle);
    });
    return found;
}

DcState default_state()
{
    DcState state;
    state.pen = reinterpret_cast<HPEN>(GetStockObject(BLACK_PEN));
    state.brush = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    state.font = reinterpret_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    state.palette = reinterpret_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    return state;
}

// Takes ownership and replaces the whole state with the defaults. Anything a creator wants in
// dc->state must therefore be set after this call, as CreateCompatibleDC does with its bitmap.
HDC new_dc(std::unique_ptr<Dc> dc)
{
    dc->state = default_state();
    return reinterpret_cast<HDC>(dcs().add(std::move(dc)));
}

void delete_dc(HDC hdc)
{
    Dc* dc = find_dc(hdc);
    if (!dc)
        return;
    // The bitmap is let go while the Dc still exists; the erase below destroys it.
    release_bitmap(*dc);
    // The cached pointer would dangle after the erase, so the pair is cleared together.
    if (hdc == g_last_hdc) {
        g_last_hdc = nullptr;
        g_last_dc = nullptr;
    }
    dcs().erase(hdc);
}

// Computes the drawable rectangle in surface pixels: the surface bounds, cut by the caller's clip
// rectangle and then by the window clip. The rectangles in `excluded` are not subtracted here.
RECT Dc::limits() const
{
    if (!draw_surface())
        return RECT{0, 0, 0, 0};
    RECT r{0, 0, surface->width, surface->height};
    if (state.clip_rect) {
        // clip_rect is stored relative to the DC origin, so it is shifted first. With origin (100,
        // 20), a clip of {10, 10, 50, 50} becomes {110, 30, 150, 70}.
        const RECT& c = *state.clip_rect;
        r.left = std::max<LONG>(r.left, c.left + origin.x);
        r.top = std::max<LONG>(r.top, c.top + origin.y);
        r.right = std::min<LONG>(r.right, c.right + origin.x);
        r.bottom = std::min<LONG>(r.bottom, c.bottom + origin.y);
        // Rectangles that don't overlap would leave right below left; pulling it up to left gives
        // an empty rectangle instead of an inverted one.
        r.right = std::max(r.right, r.left);
        r.bottom = std::max(r.bottom, r.top);
    }
    // This clip is already in surface pixels and gets no origin shift.
    if (has_clip) {
        r.left = std::max(r.left, clip.left);
        r.top = std::max(r.top, clip.top);
        r.right = std::min(r.right, clip.right);
        r.bottom = std::min(r.bottom, clip.bottom);
        if (r.right < r.left)
            r.right = r.left;
        if (r.bottom < r.top)
            r.bottom = r.top;
    }
    return r;
}

std::uint32_t device_pixel(const Dc& dc, COLORREF colour)
{
    std::uint32_t p = pixel_from_colorref(plain_colour(colour));
    if (!dc.mono)
        return p;
    // The weights add up to 1000, so 127500 is the middle of 0 to 255 scaled by 1000. Grey 128
    // gives 128000 and turns white, grey 127 gives 127000 and turns black; pure red gives 76245
    // and turns black.
    int luma = GetRValue(colour) * 299 + GetGValue(colour) * 587 + GetBValue(colour) * 114;
    return luma >= 127500 ? 0xFFFFFF : 0;
}

}  // namespace gdi

using namespace gdi;

// ---- Hand-over to the window manager -------------------------------------------

namespace {

// Shared part of both gdi_create_window_dc() overloads. It leaves the surface unset: the caller
// must fill in either `surface` or `pending` before new_dc().
std::unique_ptr<Dc> window_dc(POINT origin, RECT clip)
{
    auto dc = std::make_unique<Dc>();
    dc->kind = DcKind::Window;
    dc->origin = origin;
    dc->has_clip = true;
    dc->clip = clip;
    dc->caps = screen_caps();
    return dc;
}

}  // namespace

HDC gdi_create_window_dc(std::shared_ptr<gdi::Surface> surface, POINT origin, RECT clip)
{
    if (!surface)
        return nullptr;
    auto dc = window_dc(origin, clip);
    dc->surface = std::move(surface);
    return new_dc(std::move(dc));
}

// Variant that stores a function in `pending` in place of a ready surface, so creating the DC does
// not yet call for one. An empty function is refused like a null surface.
HDC gdi_create_window_dc(std::function<std::shared_ptr<gdi::Surface>()> surface, POINT origin, RECT clip)
{
    if (!surface)
        return nullptr;
    auto dc = window_dc(origin, clip);
    dc->pending = std::move(surface);
    return new_dc(std::move(dc));
}

// Replaces the window clip instead of intersecting with it. The clip lies in the Dc and not in its
// DcState, so SaveDC and RestoreDC leave it alone.
void gdi_set_window_dc_clip(HDC hdc, RECT clip)
{
    if (Dc* dc = find_dc(hdc)) {
        dc->has_clip = true;
        dc->clip = clip;
    }
}

// Adds to the rectangles already excluded. Empty or inverted ones are dropped here and don't enter
// the list.
void gdi_exclude_window_dc_rect(HDC hdc, RECT part)
{
    Dc* dc = find_dc(hdc);
    if (dc && part.right > part.left && part.bottom > part.top)
        dc->excluded.push_back(part);
}

// Also accepts screen and device DCs; memory and metafile DCs are refused and stay alive.
BOOL gdi_release_window_dc(HDC hdc)
{
    Dc* dc = find_dc(hdc);
    if (!dc || dc->kind == DcKind::Memory || dc->kind == DcKind::Metafile)
        return FALSE;
    delete_dc(hdc);
    return TRUE;
}

// DCs that already exist keep the caps they copied at creation, even if the new surface has
// another size.
void gdi_set_screen_surface(std::shared_ptr<gdi::Surface> surface) { screen_surface_slot() = std::move(surface); }

std::shared_ptr<gdi::Surface> gdi_screen_surface()
{
    // The fallback is a white 1024 x 768 surface. It is stored in the slot, so later callers share
    // the same pixels until another surface is set.
    auto& slot = screen_surface_slot();
    if (!slot)
        slot = std::make_shared<Surface>(1024, 768, 0xFFFFFF);
    return slot;
}

HDC gdi_create_screen_dc()
{
    auto dc = std::make_unique<Dc>();
    dc->kind = DcKind::Screen;
    // Asks for the surface late, so making a screen DC does not force the fallback surface into
    // being. The caps below are a snapshot taken now.
    dc->pending = [] { return gdi_screen_surface(); };
    dc->caps = screen_caps();
    return new_dc(std::move(dc));
}

HDC gdi_create_device_dc(std::shared_ptr<gdi::Surface> surface, const gdi::DeviceCaps& caps)
{
    if (!surface)
        return nullptr;
    auto dc = std::make_unique<Dc>();
    dc->kind = DcKind::Device;
    dc->surface = std::move(surface);
    dc->caps = caps;
    return new_dc(std::move(dc));
}

std::shared_ptr<gdi::Surface> gdi_dc_surface(HDC hdc)
{
    Dc* dc = find_dc(hdc);
    if (!dc)
        return nullptr;
    // Whoever has the pixels may read them.
    if (dc->draw_surface())
        surface_read(*dc->draw_surface());
    return dc->draw_surface();
}

// A bad handle gives (0, 0), the same answer as a DC whose origin is the surface corner.
POINT gdi_dc_origin(HDC hdc)
{
    Dc* dc = find_dc(hdc);
    return dc ? dc->origin : POINT{0, 0};
}

std::shared_ptr<gdi::Surface> gdi_bitmap_surface(HBITMAP bitmap)
{
    auto b = find<Bitmap>(bitmap);
    if (!b)
        return nullptr;
    // For a DIB section, bytes the application wrote must reach the surface before it is handed
    // out. The call also marks the surface as ahead, since the receiver may draw on it.
    touch_section(*b);
    // Whoever has the pixels may read them.
    if (b->surface)
        surface_read(*b->surface);
    return b->surface;
}

// ---- DCs ------------------------------------------------------------------------

HDC CreateCompatibleDC(HDC hdc)
{
    auto dc = std::make_unique<Dc>();
    dc->kind = DcKind::Memory;
    // A null handle means compatible with the screen; a handle that is not null but unknown makes
    // the call fail.
    if (hdc) {
        Dc* ref = find_dc(hdc);
        if (!ref)
            return nullptr;
        dc->caps = ref->caps;
    } else {
        dc->caps = screen_caps();
    }
    HDC h = new_dc(std::move(dc));
    // Must follow new_dc(), which resets the state and would wipe out an earlier selection.
    select_bitmap(*find_dc(h), default_bitmap());
    return h;
}

BOOL DeleteDC(HDC hdc)
{
    Dc* dc = find_dc(hdc);
    if (!dc)
        return FALSE;
    delete_dc(hdc);
    return TRUE;
}

int GetDeviceCaps(HDC hdc, int index)
{
    Dc* dc = find_dc(hdc);
    if (!dc)
        return 0;
    const DeviceCaps& c = dc->caps;
    // Pixels to millimetres at 25.4 mm per inch, in integers and rounded to nearest: 1024 pixels
    // at 96 dpi give (260096 + 480) / 960 = 271. A dpi of zero or less yields 0.
    auto mm = [](int pixels, int dpi) { return dpi > 0 ? (pixels * 254 + dpi * 5) / (dpi * 10) : 0; };
    switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return c.technology;
    case HORZSIZE: return mm(c.horzres, c.logpixelsx);
    case VERTSIZE: return mm(c.vertres, c.logpixelsy);
    case HORZRES: return c.horzres;
    case VERTRES: return c.vertres;
    case BITSPIXEL: return c.bitspixel;
    case PLANES: return 1;
    case NUMBRUSHES:
    case NUMPENS:
    case NUMCOLORS: return -1;
    case NUMFONTS: return 0;
    case RASTERCAPS: return c.rastercaps;
    case LOGPIXELSX: return c.logpixelsx;
    case LOGPIXELSY: return c.logpixelsy;
    case SIZEPALETTE: return (c.rastercaps & RC_PALETTE) ? 256 : 0;
    case NUMRESERVED: return 20;
    case COLORRES: return 24;
    // A physical size of 0 means none was given, and the printable size is reported instead.
    case PHYSICALWIDTH: return c.physical_width ? c.physical_width : c.horzres;
    case PHYSICALHEIGHT: return c.physical_height ? c.physical_height : c.vertres;
    case PHYSICALOFFSETX: return c.physical_offset_x;
    case PHYSICALOFFSETY: return c.physical_offset_y;
    default: return 0;
    }
}

int SaveDC(HDC hdc)
{
    Dc* dc = find_dc(hdc);
    if (!dc)
        return 0;
    if (dc->recording_only())
        dc->record([](HDC t) { SaveDC(t); });
    // The level is the stack size after the push, so the first save returns 1 and 0 is left to
    // mean failure.
    dc->saved.push_back(dc->state);
    return static_cast<int>(dc->saved.size());
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    Dc* dc = find_dc(hdc);
    if (!dc)
        return 0;
    // The original coordinates are recorded and mapped through play_map() when the call is played,
    // because the scale belongs to the playback.
    if (dc->recording_only())
        dc->record([=](HDC t) {
            const PlayMap& m = play_map();
            IntersectClipRect(t, static_cast<int>(m.x(left)), static_cast<int>(m.y(top)),
                              static_cast<int>(m.x(right)), static_cast<int>(m.y(bottom)));
        });
    // Corners may come in either order.
    RECT r{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
    if (const auto& old = dc->state.clip_rect) {
        r.left = std::max(r.left, old->left);
        r.top = std::max(r.top, old->top);
        // Clamping to left and top keeps a miss empty but well-formed: {20, 20, 30, 30} against an
        // old {0, 0, 10, 10} becomes {20, 20, 20, 20}, reported as NULLREGION.
        r.right = std::max(r.left, std::min(r.right, old->right));
        r.bottom = std::max(r.top, std::min(r.bottom, old->bottom));
    }
    dc->state.clip_rect = r;
    return r.right > r.left && r.bottom > r.top ? SIMPLEREGION : NULLREGION;
}

BOOL RestoreDC(HDC hdc, int saved)
{
    Dc* dc = find_dc(hdc);
    if (!dc)
        return FALSE;
    int n = static_cast<int>(dc->saved.size());
    // Negative values count back from the newest save. With three levels saved, -1 gives 3 and -3
    // gives 1; 0 and anything outside 1 to 3 fail.
    int level = saved < 0 ? n + 1 + saved : saved;
    if (level < 1 || level > n)
        return FALSE;
    if (dc->recording_only()) {
        // Played back onto a DC whose own levels lie below, the same
        // number of levels are dropped: record the level relative.
        int relative = level - (n + 1);
        dc->record([relative](HDC t) { RestoreDC(t, relative); });
    }
    DcState state = dc->saved[static_cast<std::size_t>(level - 1)];
    // Drops the restored level and all those above it, so a level can be restored once.
    dc->saved.resize(static_cast<std::size_t>(level - 1));
    HBITMAP bitmap = state.bitmap;
    // The restored state first keeps the bitmap that is really selected. select_bitmap() below
    // then does the exchange from a true starting point; DCs other than memory DCs keep their
    // current bitmap.
    state.bitmap = dc->state.bitmap;
    dc->state = state;
    if (dc->kind == DcKind::Memory && bitmap && bitmap != dc->state.bitmap)
        select_bitmap(*dc, bitmap);
    return TRUE;
}

// Defines a setter that stores any value without a range check and returns the previous one. On a
// recording DC it also records a call to itself, so playback takes the same public path.
#define GDI_STATE_SETTER(Name, Type, field)                                    \
    Type Name(HDC hdc, Type value)                                             \
    {                                                                          \
        Dc* dc = find_dc(hdc);                                                 \
        if (!dc)                                                               \
            return 0;                                                          \
        if (dc->recording_only())                                              \
            dc->record([value](HDC t) { Name(t, value); });                    \
        Type previous = dc->state.field;                                       \
        dc->state.field = value;                                               \
        return previous;                                                       \
    }

namespace {
// Sets one int mode of a DC when it lies in [lo, hi]; 0 for a bad DC or mode.
int set_mode(HDC hdc, int mode, int lo, int hi, int DcState::*field, int (*setter)(HDC, int))
{
    Dc* dc = find_dc(hdc);
    if (!dc || mode < lo || mode > hi)
        return 0;
    // The public setter is passed in so that playback repeats the range check and, if the target
    // records too, the recording.
    if (dc->recording_only())
        dc->record([mode, setter](HDC t) { setter(t, mode); });
    int previous = dc->state.*field;
    dc->state.*field = mode;
    return previous;
}
}  // namespace

// The mode constants of each setter run without gaps and start at 1, so a range check is enough
// and a return of 0 can mean failure.
int SetROP2(HDC hdc, int mode) { return set_mode(hdc, mode, R2_BLACK, R2_WHITE, &DcState::rop2, SetROP2); }
int SetBkMode(HDC hdc, int mode) { return set_mode(hdc, mode, TRANSPARENT, OPAQUE, &DcState::bk_mode, SetBkMode); }
int SetStretchBltMode(HDC hdc, int mode)
{
    return set_mode(hdc, mode, BLACKONWHITE, HALFTONE, &DcState::stretch_mode, SetStretchBltMode);
}
int SetPolyFillMode(HDC hdc, int mode)
{
    return set_mode(hdc, mode, ALTERNATE, WINDING, &DcState::poly_fill_mode, SetPolyFillMode);
}
GDI_STATE_SETTER(SetBkColor, COLORREF, bk_colour)
GDI_STATE_SETTER(SetTextColor, COLORREF, text_colour)
GDI_STATE_SETTER(SetTextAlign, UINT, text_align)

int GetROP2(HDC hdc) { Dc* dc = find_dc(hdc); return dc ? dc->state.rop2 : 0; }
int GetBkMode(HDC hdc) { Dc* dc = find_dc(hdc); return dc ? dc->state.bk_mode : 0; }
COLORREF GetBkColor(HDC hdc) { Dc* dc = find_dc(hdc); return dc ? dc->state.bk_colour : CLR_INVALID; }
COLORREF GetTextColor(HDC hdc) { Dc* dc = find_dc(hdc); return dc ? dc->state.text_colour : CLR_INVALID; }
UINT GetTextAlign(HDC hdc) { Dc* dc = find_dc(hdc); return dc ? dc->state.text_align : GDI_ERROR; }
int GetStretchBltMode(HDC hdc) { Dc* dc = find_dc(hdc); return dc ? dc->state.stretch_mode : 0; }
int GetPolyFillMode(HDC hdc) { Dc* dc = find_dc(hdc); return dc ? dc->state.poly_fill_mode : 0; }

BOOL SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT old)
{
    Dc* dc = find_dc(hdc);
    if (!dc)
        return FALSE;
    if (old)
        *old = dc->state.brush_org;
    // Playback passes null for the old origin: the caller's pointer may be long gone by then.
    if (dc->recording_only())
        dc->record([x, y](HDC t) { SetBrushOrgEx(t, play_map().x(x), play_map().y(y), nullptr); });
    dc->state.brush_org = POINT{x, y};
    return TRUE;
}

BOOL GetBrushOrgEx(HDC hdc, LPPOINT out)
{
    Dc* dc = find_dc(hdc);
    if (!dc || !out)
        return FALSE;
    *out = dc->state.brush_org;
    return TRUE;
}

// Only MM_TEXT exists on our DCs.
int SetMapMode(HDC hdc, int mode) { return find_dc(hdc) && mode == MM_TEXT ? MM_TEXT : 0; }
int GetMapMode(HDC hdc) { return find_dc(hdc) ? MM_TEXT : 0; }
// Counterclockwise is the one supported direction; asking for another returns 0 and changes
// nothing.
int SetArcDirection(HDC hdc, int direction)
{
    return find_dc(hdc) && direction == AD_COUNTERCLOCKWISE ? AD_COUNTERCLOCKWISE : 0;
}

int GetClipBox(HDC hdc, LPRECT out)
{
    Dc* dc = find_dc(hdc);
    if (!dc || !out)
        return 0;  // ERROR
    RECT r = dc->limits();
    // For a DC that only records or has a sink, the box is the full device area from the caps,
    // whatever clip is set. The subtraction below turns surface pixels into DC coordinates.
    if (dc->recording_only() || dc->sink)
        r = RECT{0, 0, dc->caps.horzres, dc->caps.vertres};
    *out = RECT{r.left - dc->origin.x, r.top - dc->origin.y, r.right - dc->origin.x, r.bottom - dc->origin.y};
    return (r.right > r.left && r.bottom > r.top) ? 2 : 1;  // SIMPLEREGION : NULLREGION
}

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT old)
{
    Dc* dc = find_dc(hdc);
    if (!dc)
        return FALSE;
    if (old)
        *old = dc->state.pos;
    if (dc->recording_only())
        dc->record([x, y](HDC t) { MoveToEx(t, play_map().x(x), play_map().y(y), nullptr); });
    // Kept as the caller gave it, without the DC origin, so GetCurrentPositionEx hands back the
    // same numbers.
    dc->state.pos = POINT{x, y};
    return TRUE;
}

BOOL GetCurrentPositionEx(HDC hdc, LPPOINT out)
{
    Dc* dc = find_dc(hdc);
    if (!dc || !out)
        return FALSE;
    *out = dc->state.pos;
    return TRUE;
}
