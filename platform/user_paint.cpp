// Update regions, WM_PAINT/WM_ERASEBKGND and window DCs.
#include <algorithm>

#include "platform/ctl_internal.h"
#include "platform/gdi.h"
#include "platform/user_internal.h"

namespace user {

namespace {

RECT client_box(const Window& w)
{
    RECT c = client_rect_in_window(w);
    return RECT{0, 0, c.right - c.left, c.bottom - c.top};
}

// The surface of the top-level window holding hwnd, sized to its window
// rectangle.
std::shared_ptr<gdi::Surface> surface_of_top(HWND top)
{
    Window* t = find(top);
    if (!t || t->parent)
        return nullptr;
    int width = std::max<LONG>(0, t->rect.right - t->rect.left);
    int height = std::max<LONG>(0, t->rect.bottom - t->rect.top);
    if (!t->surface || t->surface->width != width || t->surface->height != height) {
        t->surface = std::make_shared<gdi::Surface>(width, height, gdi::pixel_from_colorref(RGB(255, 255, 255)));
        auto made = t->surface;
        paint_nonclient(top);
        return made;
    }
    return t->surface;
}

// Clips visible (top-level surface coordinates) to the client areas of
// from and its parents.
void clip_to_client_areas(Window* from, const RECT& top_rect, RECT& visible)
{
    for (Window* a = from; a; a = find(a->parent)) {
        POINT o = client_origin(*a);
        RECT c = client_rect_in_window(*a);
        RECT area{o.x - top_rect.left, o.y - top_rect.top, o.x - top_rect.left + (c.right - c.left),
                  o.y - top_rect.top + (c.bottom - c.top)};
        if (!IntersectRect(&visible, &visible, &area))
            visible = RECT{0, 0, 0, 0};
    }
}

// Leaves out of a window's DC the windows drawn over it: the children of
// a WS_CLIPCHILDREN window (client DCs), and the siblings above the window
// and above each of its parents that has WS_CLIPSIBLINGS.
void exclude_covering_windows(HDC dc, const Window& w, bool client, const RECT& top_rect)
{
    auto exclude = [&](HWND h) {
        Window* o = find(h);
        if (!o || !(o->style & WS_VISIBLE))
            return;
        RECT r = window_rect_on_screen(*o);
        OffsetRect(&r, -top_rect.left, -top_rect.top);
        gdi_exclude_window_dc_rect(dc, r);
    };
    if (client && (w.style & WS_CLIPCHILDREN))
        for (HWND c : w.children)
            exclude(c);
    for (const Window* a = &w; a && a->parent; a = find(a->parent)) {
        if (!(a->style & WS_CLIPSIBLINGS))
            continue;
        for (HWND s : siblings_of(*a)) {
            if (s == a->handle)
                break;
            exclude(s);
        }
    }
}

// The DC of a window: draws into the window's area of its top-level
// surface. With a clip (client coordinates): origin at the window's client
// corner, clipped to clip and to the client areas of the window and its
// parents. Without: the whole window, frame included, origin at its
// corner, clipped to its parents' client areas.
HDC window_dc_for(HWND hwnd, const RECT* clip)
{
    Window* w = find(hwnd);
    HWND top = top_level_of(hwnd);
    Window* t = find(top);
    if (!w || !t || t->parent)
        return nullptr;
    RECT top_rect = window_rect_on_screen(*find(top));
    RECT visible;
    POINT origin;
    if (clip) {
        origin = client_origin(*w);
        origin.x -= top_rect.left;
        origin.y -= top_rect.top;
        visible = *clip;
        OffsetRect(&visible, origin.x, origin.y);
    } else {
        visible = window_rect_on_screen(*w);
        OffsetRect(&visible, -top_rect.left, -top_rect.top);
        origin = POINT{visible.left, visible.top};
    }
    clip_to_client_areas(clip ? w : find(w->parent), top_rect, visible);
    // The top-level surface is made (and its frame painted) when the DC
    // first draws.
    HDC dc = gdi_create_window_dc([top] { return surface_of_top(top); }, origin, visible);
    if (dc)
        exclude_covering_windows(dc, *w, clip != nullptr, top_rect);
    return dc;
}

void release_window_dc(HWND, HDC dc)
{
    if (dc)
        gdi_release_window_dc(dc);
}

}  // namespace

// Fills the erased area with the window's class brush (DefWindowProc's
// WM_ERASEBKGND). Needs the GDI surfaces, like window_dc_for; true when
// the class has a brush, so the background counts as erased.
bool paint_class_background(HWND hwnd, HDC dc)
{
    Window* w = find(hwnd);
    if (!w || !w->cls->background)
        return false;
    RECT all = client_box(*w);
    auto value = reinterpret_cast<std::uintptr_t>(w->cls->background);
    if (value <= COLOR_INFOBK + 1) {
        // COLOR_xxx + 1 stands for the system colour.
        HBRUSH brush = CreateSolidBrush(GetSysColor(static_cast<int>(value) - 1));
        FillRect(dc, &all, brush);
        DeleteObject(brush);
    } else {
        FillRect(dc, &all, w->cls->background);
    }
    return true;
}

namespace {

HWND find_paint_in(HWND hwnd)
{
    Window* w = find(hwnd);
    if (!w || !(w->style & WS_VISIBLE))
        return nullptr;
    if (w->update_pending && !w->in_paint)
        return hwnd;
    for (HWND c : w->children)
        if (HWND h = find_paint_in(c))
            return h;
    return nullptr;
}

}  // namespace

void invalidate(HWND hwnd, const RECT* rect, bool erase, bool children)
{
    Window* w = find(hwnd);
    if (!w)
        return;
    RECT box = client_box(*w);
    RECT r = box;
    if (rect && !IntersectRect(&r, rect, &box))
        return;
    if (!IsRectEmpty(&r)) {
        if (w->update_pending)
            UnionRect(&w->update, &w->update, &r);
        else
            w->update = r;
        w->update_pending = true;
        w->erase_pending = w->erase_pending || erase;
    }
    if (children) {
        for (HWND c : std::vector<HWND>(w->children))
            invalidate(c, nullptr, erase, true);
    } else if (!(w->style & WS_CLIPCHILDREN) && !IsRectEmpty(&r)) {
        // Without WS_CLIPCHILDREN the window's painting covers its children
        // there: they paint again after it.
        POINT o = client_origin(*w);
        for (HWND c : std::vector<HWND>(w->children)) {
            Window* cw = find(c);
            if (!cw || !(cw->style & WS_VISIBLE))
                continue;
            RECT part = r;
            OffsetRect(&part, o.x, o.y);
            RECT cr = window_rect_on_screen(*cw);
            if (!IntersectRect(&part, &part, &cr))
                continue;
            POINT co = client_origin(*cw);
            OffsetRect(&part, -co.x, -co.y);
            invalidate(c, &part, erase, false);
        }
    }
}

namespace {

// Invalidates the part of the screen rectangle that the window and its
// visible children show.
void invalidate_area_tree(HWND hwnd, const RECT& screen)
{
    Window* w = find(hwnd);
    if (!w || !(w->style & WS_VISIBLE))
        return;
    RECT wr = window_rect_on_screen(*w), part;
    if (!IntersectRect(&part, &wr, &screen))
        return;
    POINT o = client_origin(*w);
    OffsetRect(&part, -o.x, -o.y);
    invalidate(hwnd, &part, true, false);
    for (HWND c : std::vector<HWND>(w->children))
        invalidate_area_tree(c, screen);
}

}  // namespace

void invalidate_uncovered(HWND hwnd)
{
    Window* w = find(hwnd);
    if (!w)
        return;
    Window* p = find(w->parent);
    if (!p)
        return;
    RECT gone = window_rect_on_screen(*w);
    HWND parent = p->handle;
    invalidate(parent, nullptr, true, false);
    if (Window* again = find(parent))
        for (HWND s : std::vector<HWND>(again->children))
            if (s != hwnd)
                invalidate_area_tree(s, gone);
}

HWND find_paint_window()
{
    for (HWND h : state().top_levels) {
        Window* w = find(h);
        if (!w || (w->style & WS_MINIMIZE))
            continue;
        if (HWND p = find_paint_in(h))
            return p;
    }
    return nullptr;
}

PaintRecord paint_record(HWND hwnd)
{
    Window* w = find(hwnd);
    return w ? w->paint : PaintRecord{};
}

}  // namespace user

using namespace user;

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    if (!hwnd) {
        for (HWND h : std::vector<HWND>(state().top_levels))
            invalidate(h, nullptr, erase != FALSE, true);
        return TRUE;
    }
    if (!find(hwnd))
        return FALSE;
    invalidate(hwnd, rect, erase != FALSE, false);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect)
{
    Window* w = find(hwnd);
    if (!w)
        return FALSE;
    // The update region is kept as its bounding box: a rectangle that
    // covers it validates it all, a smaller one leaves it as it is.
    RECT both;
    if (!rect || (IntersectRect(&both, rect, &w->update) && EqualRect(&both, &w->update))) {
        w->update_pending = false;
        w->erase_pending = false;
        w->update = RECT{0, 0, 0, 0};
    }
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase)
{
    Window* w = find(hwnd);
    if (!w)
        return FALSE;
    if (rect)
        *rect = w->update_pending ? w->update : RECT{0, 0, 0, 0};
    return w->update_pending ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND hwnd)
{
    Window* w = find(hwnd);
    if (!w)
        return FALSE;
    if (w->update_pending && visible_on_screen(hwnd) && !w->in_paint) {
        send(hwnd, WM_PAINT, 0, 0);
        if (Window* after = find(hwnd); after && after->update_pending && !after->in_paint)
            ValidateRect(hwnd, nullptr);  // the procedure did not paint
    }
    if (Window* again = find(hwnd))
        for (HWND c : std::vector<HWND>(again->children))
            UpdateWindow(c);
    return TRUE;
}

void user::present_window(HWND hwnd)
{
    Window* w = find(hwnd);
    Window* t = find(top_level_of(hwnd));
    if (!w || !t)
        return;
    RECT area = window_rect_on_screen(*w);
    RECT tr = window_rect_on_screen(*t);
    OffsetRect(&area, -tr.left, -tr.top);
    backend::current().present(t->handle, area);
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps)
{
    Window* w = find(hwnd);
    if (!w || !ps)
        return nullptr;
    if (w->style & (WS_HSCROLL | WS_VSCROLL)) {
        // The frame's scroll bars are drawn with the client area.
        controls::draw_window_scrollbars(hwnd);
        if (!(w = find(hwnd)))
            return nullptr;
    }
    if (w->parent && w->erase_pending) {
        paint_child_frame(hwnd);
        if (!(w = find(hwnd)))
            return nullptr;
    }
    *ps = PAINTSTRUCT{};
    ps->rcPaint = w->update_pending ? w->update : RECT{0, 0, 0, 0};
    bool erase = w->erase_pending;
    w->update_pending = false;
    w->erase_pending = false;
    w->update = RECT{0, 0, 0, 0};
    w->in_paint = true;
    ++w->paint.begin_paint_count;
    w->paint.last_paint = ps->rcPaint;
    HDC dc = window_dc_for(hwnd, &ps->rcPaint);
    ps->hdc = dc;
    if (erase) {
        ++w->paint.erase_count;
        ps->fErase = send(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    }
    return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps)
{
    Window* w = find(hwnd);
    if (!w)
        return FALSE;
    w->in_paint = false;
    if (ps)
        release_window_dc(hwnd, ps->hdc);
    HWND top = top_level_of(hwnd);
    if (Window* t = find(top); t && ps) {
        RECT area = ps->rcPaint;
        POINT o = client_origin(*w);
        RECT tr = window_rect_on_screen(*t);
        OffsetRect(&area, o.x - tr.left, o.y - tr.top);
        backend::current().present(top, area);
    }
    return TRUE;
}

HDC GetWindowDC(HWND hwnd)
{
    if (!hwnd || hwnd == GetDesktopWindow())
        return gdi_create_screen_dc();
    return window_dc_for(hwnd, nullptr);
}

HDC GetDC(HWND hwnd)
{
    if (!hwnd || hwnd == GetDesktopWindow())
        return gdi_create_screen_dc();
    Window* w = find(hwnd);
    if (!w)
        return nullptr;
    RECT box = client_box(*w);
    return window_dc_for(hwnd, &box);
}

int ReleaseDC(HWND hwnd, HDC dc)
{
    if (!dc)
        return 0;
    release_window_dc(hwnd, dc);
    // What was drawn outside a paint shows at once, as a paint would.
    if (hwnd && hwnd != GetDesktopWindow() && find(hwnd))
        user::present_window(hwnd);
    return 1;
}

std::shared_ptr<gdi::Surface> top_level_surface(HWND hwnd) { return surface_of_top(hwnd); }
