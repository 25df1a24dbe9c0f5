/*
 * Moves and sizes the world window through which the plan is seen, by scroll bars, keys, zoom
 * steps and fitting to sections. The window from planview_window() and the SCROLL_STATE are shared
 * by these paths. Zooming and fitting change the window, correct it with fixaspect and make it
 * active before a redraw. compute_scrollbars turns the window into bar positions in percent of a
 * range, and scroll_by turns a position back into a window with the stored range, so the range
 * must be filled before scrolling. Helpers place tool windows at the plan's corners and draw a
 * window's outline.
 */
#include "planview/draw/navigate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "planview/hooks/annothooks.h"
#include "planview/hooks/dxfhooks.h"
#include "planview/modes/modes.h"
#include "planview/hooks/plotstate.h"
#include "planview/hooks/viewhooks.h"
#include "planview/draw/viewmap.h"
#include "geometry/plan_scale.h"
#include "model/gdiobjects.h"
#include "model/message.h"
#include "model/planview_hooks.h"
#include "model/shellhooks.h"
#include "model/points.h"
#include "model/sections.h"
#include "model/settings.h"
#include "model/winutil.h"
#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/menu.h"
#include "platform/user.h"

SCROLL_STATE& scroll_state()
{
    static SCROLL_STATE s;
    return s;
}

namespace {

int g_winadj = 0;

bool project_open() { return project_flags().project_open != 0; }

void repaint(HWND hwnd)
{
    if (hwnd && IsWindow(hwnd))
        InvalidateRect(hwnd, nullptr, TRUE);
}

// A box that grows by points and boxes; empty until the first.
struct Box {
    // These values mean nothing while any is false; the first add overwrites them, so the zeros
    // never pull the box towards the origin.
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    bool any = false;
    void add(double x0, double y0, double x1, double y1)
    {
        if (!any) {
            xmin = x0, ymin = y0, xmax = x1, ymax = y1;
            any = true;
            return;
        }
        xmin = std::min(xmin, x0);
        ymin = std::min(ymin, y0);
        xmax = std::max(xmax, x1);
        ymax = std::max(ymax, y1);
    }
};

// The first low-area polygon of a section (at most 500 points), read
// through room kept for it (a list may hold the most points a polygon
// takes).
void lowarea_of(SECT_NODE* node, std::vector<PNT2D>& points)
{
    static std::vector<PNT2D> room;
    room.resize(MAX_POLY_PNTS + 1);
    // get_pnt_array is given no section, so the wanted one is made current for the call and the
    // caller's is put back at once.
    SECT_NODE* saved = current_section();
    set_current_section(node);
    const int n = get_pnt_array(PL_LOWAREA, room.data(), MAX_POLY_PNTS);
    set_current_section(saved);
    // A negative count is taken as no points, which leaves the result empty.
    points.assign(room.begin(), room.begin() + std::max(0, n));
}

void add_points(Box& box, const std::vector<PNT2D>& points)
{
    for (const PNT2D& p : points)
        box.add(p.x, p.y, p.x, p.y);
}

// The low areas of the sections last fitted, by place in the list, with
// the list they were read from (its first id and its points, byte for
// byte): the low area of a section whose list is still that one is the
// one kept.
struct KeptLowArea {
    bool made = false;
    std::int16_t first = -1;
    std::vector<POINT_REC> list;
    std::vector<PNT2D> points;
};
std::vector<KeptLowArea> g_kept_lowareas;
// Counts the low areas actually read, with or without a kept place; those served from the kept
// ones don't add to it.
std::size_t g_lowareas_walked = 0;

// The reference points into g_kept_lowareas and holds only until that vector grows or is emptied,
// so it must be used before the next call. Since the list itself is compared, a position that now
// holds another section with a different list is read again.
const std::vector<PNT2D>& lowarea_at(std::size_t position, SECT_NODE* node)
{
    if (g_kept_lowareas.size() <= position)
        g_kept_lowareas.resize(position + 1);
    KeptLowArea& kept = g_kept_lowareas[position];
    const auto slot = static_cast<std::size_t>(point_list_slot(PL_LOWAREA));
    const std::vector<POINT_REC>& list = node->points[slot];
    // The sizes are compared before the bytes, so memcmp stays within both lists, and empty lists
    // skip it altogether.
    if (!kept.made || kept.first != node->first_id[slot] || kept.list.size() != list.size() ||
        (!list.empty() && std::memcmp(kept.list.data(), list.data(), list.size() * sizeof(POINT_REC)) != 0)) {
        // Not made until all of it is (an allocation may fail on the way).
        kept.made = false;
        lowarea_of(node, kept.points);
        kept.first = node->first_id[slot];
        kept.list.assign(list.begin(), list.end());
        kept.made = true;
        ++g_lowareas_walked;
    }
    return kept.points;
}

// A section's box: a Regular or Dormer section by its low area when that
// has at least min_points points, any other by its stored extents. With
// its place in the list, the low area may be one kept.
void add_section(Box& box, SECT_NODE* node, bool any_lowarea_kind, std::size_t min_points,
                 std::size_t position = SIZE_MAX)
{
    char kind = node->rec.kind;
    // With any_lowarea_kind off only a Dormer section goes by its low area, and a Regular one
    // falls through to its stored extents.
    bool lowarea_kind = any_lowarea_kind ? (kind == SK_REGULAR || kind == SK_DORMER) : kind == SK_DORMER;
    if (lowarea_kind) {
        std::vector<PNT2D> walked;
        // SIZE_MAX stands for no place in the list: the polygon is read into a local vector and
        // nothing is kept.
        if (position == SIZE_MAX) {
            lowarea_of(node, walked);
            ++g_lowareas_walked;
        }
        const std::vector<PNT2D>& low = position == SIZE_MAX ? walked : lowarea_at(position, node);
        if (low.size() >= min_points) {
            add_points(box, low);
            return;
        }
    }
    box.add(node->rec.xmin, node->rec.ymin, node->rec.xmax, node->rec.ymax);
}

SECT_NODE* node_of(int number)
{
    for (auto& n : sec_list())
        if (n && n->rec.number == number && !n->rec.deleted())
            return n.get();
    return nullptr;
}

bool is_root(const SECT_NODE* node) { return node && std::strcmp(node->rec.name, "PROJECT") == 0; }

int underlay_extents(Box& box)
{
    int any = 0;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (planview_dxf_extents(x0, y0, x1, y1)) {
        box.add(x0, y0, x1, y1);
        any = 1;
    }
    if (planview_plan_extents(x0, y0, x1, y1)) {
        box.add(x0, y0, x1, y1);
        any = 1;
    }
    return any;
}

// The bars' ranges for the present window.
void ranges(double& range_x, double& range_y, double& extent_x, double& extent_y)
{
    compute_extent(extent_x, extent_y);
    const WORLD_WINDOW& w = planview_window();
    // The range covers the window's far edge as well as the extent, so a window lying beyond the
    // extent still gets a bar position from 0 to 100.
    range_x = std::max(extent_x, w.xmax);
    range_y = std::max(extent_y, w.ymax);
}

void make_active(const WORLD_WINDOW& w) { set_worldwindow(w.xmax, w.ymax, w.xmin, w.ymin); }

bool same(const WORLD_WINDOW& a, const WORLD_WINDOW& b)
{
    return a.xmax == b.xmax && a.ymax == b.ymax && a.xmin == b.xmin && a.ymin == b.ymin;
}

// A widened window moved back inside the range; (0, 0)-(extent) when it
// no longer fits.
void keep_inside(WORLD_WINDOW& w, double range_x, double range_y, double extent_x, double extent_y)
{
    // The window is shifted, not resized: -20 to 80 becomes 0 to 100. The low edges go first, then
    // the high ones.
    if (w.xmin < 0) {
        w.xmax -= w.xmin;
        w.xmin = 0;
    }
    if (w.ymin < 0) {
        w.ymax -= w.ymin;
        w.ymin = 0;
    }
    if (w.xmax > range_x) {
        w.xmin -= w.xmax - range_x;
        w.xmax = range_x;
    }
    if (w.ymax > range_y) {
        w.ymin -= w.ymax - range_y;
        w.ymax = range_y;
    }
    // A low edge below zero after both shifts means the window is larger than the range: -20 to
    // 180 in a range of 150 becomes 0 to 200, then -50 to 150, and is replaced on both axes.
    if (w.xmin < 0 || w.ymin < 0)
        w = WORLD_WINDOW{extent_x, extent_y, 0.0, 0.0};
}

void scroll_by(bool horizontal, WORD code, int thumb)
{
    SCROLL_STATE& s = scroll_state();
    HWND bar = horizontal ? s.hbar : s.vbar;
    int p = horizontal ? s.hpos : s.vpos;
    // A live bar's own position is taken before the stored one, which serves when there is no bar
    // window.
    if (bar && IsWindow(bar))
        p = GetScrollPos(bar, SB_CTL);
    int page = std::max(1, horizontal ? s.hpage : s.vpage);
    int np = p;
    switch (code) {
    case SB_LINEUP: np = std::max(0, p - 1); break;
    // The last position is 100 - page: with a page of 30 the bar stops at 70, where the window
    // reaches the end of the range.
    case SB_LINEDOWN: np = std::min(100 - page, p + 1); break;
    case SB_PAGEUP: np = std::max(0, p - page); break;
    case SB_PAGEDOWN: np = std::min(100 - page, p + page); break;
    case SB_THUMBTRACK: np = thumb; break;
    // Other codes, among them the end of a drag, change nothing; the drag has already been
    // followed through SB_THUMBTRACK.
    default: return;
    }
    if (np == p)
        return;
    WORLD_WINDOW& w = planview_window();
    if (horizontal) {
        double width = w.xmax - w.xmin;
        // World x grows to the left, so the position counts down from the range's far end:
        // position 20 in a range of 500 puts xmax at 400, and a width of 100 puts xmin at 300.
        w.xmax = (100 - np) * s.range_x * 0.01;
        w.xmin = w.xmax - width;
        // The position is a whole percent, so the computed low edge can fall below zero; the
        // window then starts at zero with its width unchanged.
        if (w.xmin < 0) {
            w.xmin = 0;
            w.xmax = width;
        }
        s.hpos = np;
    } else {
        double height = w.ymax - w.ymin;
        // World y grows downward, so the position gives the top edge directly: 20 in a range of
        // 500 puts ymin at 100.
        w.ymin = np * s.range_y * 0.01;
        w.ymax = w.ymin + height;
        s.vpos = np;
    }
    if (bar && IsWindow(bar))
        SetScrollPos(bar, SB_CTL, np, TRUE);
    redraw_view(0, 1);
}

}  // namespace

void compute_extent(double& extent_x, double& extent_y)
{
    double lx = 0.0, ly = 0.0;
    for (auto& node : sec_list()) {
        if (!node || node->rec.deleted())
            continue;
        lx = std::max(lx, node->rec.xmax);
        ly = std::max(ly, node->rec.ymax);
    }
    double cx = 0.0, cy = 0.0;
    if (!sec_list().empty())
        get_mem_org(0, cx, cy);
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (view_hooks().objects_extents && view_hooks().objects_extents(x0, y0, x1, y1)) {
        lx = std::max(lx, x1);
        ly = std::max(ly, y1);
    }
    // Sections and drawn objects get 100 world units of room beyond their far edge, so 450 gives
    // 550; the underlays added below get none. The extent is never less than the world corner.
    extent_x = std::max({world_corner_x(), lx + 100.0, cx});
    extent_y = std::max({world_corner_y(), ly + 100.0, cy});
    if (planview_dxf_extents(x0, y0, x1, y1)) {
        extent_x = std::max(extent_x, x1);
        extent_y = std::max(extent_y, y1);
    }
    if (planview_plan_extents(x0, y0, x1, y1)) {
        extent_x = std::max(extent_x, x1);
        extent_y = std::max(extent_y, y1);
    }
}

void compute_scrollbars(int on, int notify)
{
    SCROLL_STATE& s = scroll_state();
    if (!on || !project_open()) {
        for (HWND bar : {s.hbar, s.vbar})
            if (bar && IsWindow(bar))
                EnableScrollBar(bar, SB_CTL, ESB_DISABLE_BOTH);
        // These flags also stop idle_viewkeys, so the keys rest while the bars are off.
        s.hgreyed = s.vgreyed = 1;
        repaint(s.hframe);
        repaint(s.vframe);
        return;
    }
    ranges(s.range_x, s.range_y, s.extent_x, s.extent_y);
    const WORLD_WINDOW& w = planview_window();
    // A damaged project's window or extents may be no number at all: such
    // a bar shows nothing rather than an undefined position.
    auto percent = [](double v) {
        return std::isfinite(v) ? static_cast<int>(std::clamp(v, -1.0e6, 1.0e6)) : 0;
    };
    int hpage = percent((w.xmax - w.xmin) / s.range_x * 100.0);
    // The inverse of the horizontal step in scroll_by: xmax 400 in a range of 500 gives 100 - 80 =
    // 20.
    int hpos = 100 - percent(w.xmax / s.range_x * 100.0);
    int vpage = percent((w.ymax - w.ymin) / s.range_y * 100.0);
    int vpos = percent(w.ymin / s.range_y * 100.0);
    // The stored page is at least 1 so that a page step still moves a very narrow window; the bar
    // itself is given the unraised value.
    s.hpage = hpage > 0 ? hpage : 1;
    s.vpage = vpage > 0 ? vpage : 1;
    s.hpos = hpos;
    s.vpos = vpos;
    auto set_bar = [](HWND bar, int page, int pos) {
        if (!bar || !IsWindow(bar))
            return;
        EnableScrollBar(bar, SB_CTL, ESB_ENABLE_BOTH);
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
        si.nMin = 0;
        // Positions 0 to 99 make 100 units, and the system stops the thumb at nMax - page + 1 =
        // 100 - page, the same limit scroll_by uses.
        si.nMax = 99;
        si.nPage = static_cast<UINT>(std::max(0, page));
        si.nPos = pos;
        SetScrollInfo(bar, SB_CTL, &si, TRUE);
    };
    set_bar(s.hbar, hpage, hpos);
    set_bar(s.vbar, vpage, vpos);
    s.hgreyed = s.vgreyed = 0;
    repaint(s.hframe);
    repaint(s.vframe);
    // An existing map is only told of the change when notify is set, while a missing one that the
    // settings want shown is created whatever notify says.
    if (worldmap_exists()) {
        if (notify)
            worldmap_redrawtemp();
    } else if (program_settings().windows.worldmap_show) {
        worldmap_create();
    }
}

void scroll_view(WPARAM request, HWND bar)
{
    SCROLL_STATE& s = scroll_state();
    // Messages from other bars are ignored, and so is a null handle, which would otherwise match a
    // bar that has not been created.
    if (!bar || (bar != s.hbar && bar != s.vbar))
        return;
    scroll_by(bar == s.hbar, LOWORD(request), HIWORD(request));
}

// Each side moves by a tenth of the old size, so a width of 100 becomes 80 going in and 120 going
// out. The steps don't cancel: out and then in gives 100, 120, 96.
void zoom_step(int in, int about_cursor, int px, int py)
{
    WORLD_WINDOW& w = planview_window();
    const WORLD_WINDOW old = w;
    double range_x = 0, range_y = 0, extent_x = 0, extent_y = 0;
    ranges(range_x, range_y, extent_x, extent_y);
    double x0 = 0, y0 = 0;
    if (about_cursor) {
        // The cursor's world point is read with the old window active, before the size changes,
        // and serves as the fixed point below.
        make_active(w);
        screentoworld(px, py, x0, y0);
    }
    double dx = 0.1 * (w.xmax - w.xmin), dy = 0.1 * (w.ymax - w.ymin);
    if (!in) {
        w.xmax += dx;
        w.ymax += dy;
        w.xmin -= dx;
        w.ymin -= dy;
        keep_inside(w, range_x, range_y, extent_x, extent_y);
    } else {
        w.xmax -= dx;
        w.ymax -= dy;
        w.xmin += dx;
        w.ymin += dy;
        // A window without width or height cannot be shown, so it is replaced by one of 20 by 20
        // units around the old centre.
        if (w.xmax <= w.xmin || w.ymax <= w.ymin) {
            double cx = (old.xmax + old.xmin) / 2, cy = (old.ymax + old.ymin) / 2;
            w = WORLD_WINDOW{cx + 10, cy + 10, cx - 10, cy - 10};
        }
    }
    fixaspect(w.xmax, w.ymax, w.xmin, w.ymin, 1);
    if (about_cursor) {
        make_active(w);
        double x1 = 0, y1 = 0;
        screentoworld(px, py, x1, y1);
        // Shifts the window so that the point under the cursor stays there: if it was 250 and now
        // reads 240, both x edges move by +10. The size does not change.
        w.xmax += x0 - x1;
        w.xmin += x0 - x1;
        w.ymax += y0 - y1;
        w.ymin += y0 - y1;
        // The shift may have pushed a widened window out of the range again; near the range's
        // edge, staying inside wins over holding the cursor's point.
        if (!in)
            keep_inside(w, range_x, range_y, extent_x, extent_y);
        fixaspect(w.xmax, w.ymax, w.xmin, w.ymin, 1);
    }
    make_active(w);
    // A step that ends at the old window, such as zooming out when the whole extent is already
    // shown, causes no redraw.
    if (!same(w, old)) {
        update_scrollbars(1, 0);
        redraw_view(0, 1);
    }
}

std::size_t zoomcurrent_lowareas_walked() { return g_lowareas_walked; }

void forget_zoomcurrent_lowareas() { g_kept_lowareas = {}; }

int zoomcurrent_fn(HWND, int redraw, int extents_only)
{
    SECT_NODE* cur = current_section();
    if (!project_open() || !cur) {
        show_stringmsg(MSG_NO_PROJECT, nullptr);
        return 0;
    }
    Box box;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    const VIEW_HOOKS& hooks = view_hooks();
    // Asked before the branches because both use it: it widens the box of an ordinary section and
    // replaces the whole-project box for the root.
    bool object = hooks.objects_current_extents && hooks.objects_current_extents(x0, y0, x1, y1);
    if (!is_root(cur)) {
        add_section(box, cur, true, 3);
        std::vector<int> seen;
        for (int child = cur->rec.first_child; child >= 0;) {
            if (std::find(seen.begin(), seen.end(), child) != seen.end())
                break;  // a damaged chain stops at its first repeat
            seen.push_back(child);
            SECT_NODE* c = node_of(child);
            // A number that leads to no live section ends the walk, since there is no next_sibling
            // to follow from it.
            if (!c)
                break;
            add_section(box, c, false, 3);
            child = c->rec.next_sibling;
        }
        if (object)
            box.add(x0, y0, x1, y1);
    } else if (object) {
        box.add(x0, y0, x1, y1);
    } else {
        const auto& list = sec_list();
        for (std::size_t i = 0; i < list.size(); ++i) {
            SECT_NODE* node = list[i].get();
            if (!node || node->rec.deleted() || is_root(node))
                continue;
            // The index i lets repeated fits of the whole project reuse kept low areas, where the
            // calls for a single section and its children read theirs anew.
            add_section(box, node, true, 3, i);
        }
        if (hooks.objects_extents && hooks.objects_extents(x0, y0, x1, y1))
            box.add(x0, y0, x1, y1);
        if (!extents_only)
            underlay_extents(box);
    }
    // With nothing to fit, the window stays as it was and the caller gets 0.
    if (!box.any)
        return 0;
    // The margin scales with the plan: at 10 world units per foot it is 32 units on each of the
    // four sides.
    double m = 3.2 * world_units_per_foot();
    WORLD_WINDOW w{box.xmax + m, box.ymax + m, box.xmin - m, box.ymin - m};
    fixaspect(w.xmax, w.ymax, w.xmin, w.ymin, extents_only ? 0 : 1);
    // The window is set even when redraw is 0; the caller then has to bring the picture and the
    // bars up to date.
    planview_window() = w;
    make_active(w);
    if (redraw) {
        set_outdev_kind(OUTDEV_SCREEN);
        redraw_view(1, 1);
        update_scrollbars(1, 1);
    }
    return 1;
}

// Sets the window from the two stored corners, or from the defaults of WORLD_WINDOW when there are
// no sections. It repaints nothing, so the caller must redraw.
void restore_view()
{
    WORLD_WINDOW w;
    if (!sec_list().empty()) {
        get_mem_org(0, w.xmax, w.ymax);
        get_mem_org(1, w.xmin, w.ymin);
    }
    fixaspect(w.xmax, w.ymax, w.xmin, w.ymin, 1);
    planview_window() = w;
    make_active(w);
    set_outdev_kind(OUTDEV_SCREEN);
}

void unzoom_fn() { restore_view(); }

void change_linewidth(int up)
{
    int& t = program_settings().line_thickness;
    int old = t;
    // The thickness stays between 1 and 10; a step at either limit leaves it unchanged and returns
    // before the pens are touched.
    t = up ? std::min(10, t + 1) : std::max(1, t - 1);
    if (t == old)
        return;
    // The pens are made anew before the redraw, which would otherwise still use those of the old
    // thickness.
    delete_linepens();
    create_linepens();
    if (project_open())
        redraw_view(1, 1);
}

void toggle_highlight()
{
    int& h = program_settings().hilitecurrentsection;
    h = h ? 0 : 1;
    if (project_open())
        redraw_view(1, 1);
}

void idle_viewkeys(int key)
{
    SCROLL_STATE& s = scroll_state();
    // Keys are ignored while the bars are off or while a zoom or map action is held, so they can't
    // move the window under it.
    if (s.hgreyed || s.vgreyed || s.zoom_held || s.map_held)
        return;
    bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    switch (key) {
    // Shift turns the page keys to the horizontal bar; the arrows have one axis each and ignore
    // it.
    case VK_PRIOR: scroll_by(shift, SB_PAGEUP, 0); break;
    case VK_NEXT: scroll_by(shift, SB_PAGEDOWN, 0); break;
    case VK_END: zoom_step(0, 0, 0, 0); break;
    case VK_HOME: zoom_step(1, 0, 0, 0); break;
    case VK_LEFT: scroll_by(true, SB_LINEUP, 0); break;
    case VK_RIGHT: scroll_by(true, SB_LINEDOWN, 0); break;
    case VK_UP:
        if (ctrl) {
            // With Ctrl the key changes the line width and returns, so it neither scrolls nor
            // reaches the mouse refresh at the end.
            change_linewidth(1);
            return;
        }
        scroll_by(false, SB_LINEUP, 0);
        break;
    case VK_DOWN:
        if (ctrl) {
            change_linewidth(0);
            return;
        }
        scroll_by(false, SB_LINEDOWN, 0);
        break;
    case 'H':
        if (ctrl)
            toggle_highlight();
        return;
    default: return;
    }
    // Reached only after a scroll or zoom key: the plan may have moved under a mouse that did not.
    refresh_mousemove(main_window());
}

void planbutton_update(int loaded)
{
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    SCROLL_STATE& s = scroll_state();
    s.plan_greyed = (loaded == 1 && planview_plan_extents(x0, y0, x1, y1)) ? 0 : 1;
    repaint(s.vframe);
}

RECT plan_area_screen()
{
    const PIXEL_AREA& a = view_window().area;
    RECT r{a.left, a.top, a.right, a.bottom};
    if (HWND main = main_window()) {
        // Left and top lie next to each other in a RECT, as do right and bottom, so each pair can
        // be converted in place as one POINT.
        ClientToScreen(main, reinterpret_cast<POINT*>(&r.left));
        ClientToScreen(main, reinterpret_cast<POINT*>(&r.right));
    }
    return r;
}

// Corners are 0 upper right, 1 lower right, 2 upper left and 3 lower left; any other value acts as
// 0. The window keeps its size.
void move_to_plancorner(HWND window, int corner)
{
    if (!window || !IsWindow(window))
        return;
    RECT r{};
    GetWindowRect(window, &r);
    int width = r.right - r.left, height = r.bottom - r.top;
    RECT plan = plan_area_screen();
    // The added 1 puts the window's right edge one pixel past the plan's: with the plan's right at
    // 1000 and a width of 200, x is 801.
    int x = (corner == 2 || corner == 3) ? plan.left : plan.right - width + 1;
    int y = (corner == 1 || corner == 3) ? plan.bottom - height + 1 : plan.top;
    MoveWindow(window, x, y, width, height, TRUE);
}

HMENU create_plancorner_menu()
{
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return nullptr;
    const char* items[] = {"Upper-&Right", "L&ower-Right", "Upper-&Left", "Lo&wer-Left", "&Close"};
    // The identifiers run from 100 to 104 in the order of the items, so for the first four the
    // identifier less 100 is the corner move_to_plancorner takes.
    for (int i = 0; i < 5; ++i)
        AppendMenuA(menu, MF_STRING, static_cast<UINT_PTR>(100 + i), items[i]);
    return menu;
}

int is_winadjmode() { return g_winadj; }
void set_winadjmode(int on) { g_winadj = on ? 1 : 0; }

int planimage_shown()
{
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!planview_plan_extents(x0, y0, x1, y1))
        return 0;
    // The image must have extents and the hook must report it shown; without the hook it counts as
    // not shown.
    return view_hooks().underlay_shown ? view_hooks().underlay_shown(1) : 0;
}

// Both drawing modes undo themselves, so a second call with the same window erases the outline,
// provided planimage_shown gives the same answer and the view has not changed in between.
void mark_window_outline(HDC hdc, double xmax, double ymax, double xmin, double ymin)
{
    if (!hdc)
        return;
    std::int32_t l = 0, t = 0, r = 0, b = 0;
    // World x grows to the left, y downward.
    worldtoscreen(xmax, ymin, l, t);
    worldtoscreen(xmin, ymax, r, b);
    bool image = planimage_shown() != 0;
    int colour = image ? CI_YELLOW : (program_settings().colors.screen == CI_BLACK ? CI_WHITE : CI_BLACK);
    HPEN pen = CreatePen(image ? PS_SOLID : PS_DOT, 1, colorindex_torgb(colour));
    HGDIOBJ old_pen = SelectObject(hdc, pen);
    HGDIOBJ old_brush = SelectObject(hdc, GetStockObject(NULL_BRUSH));
    int old_rop = SetROP2(hdc, image ? R2_NOTXORPEN : R2_NOT);
    if (image) {
        // Rectangle leaves out its right and bottom edges, so 1 is added to bring the outline onto
        // r and b.
        Rectangle(hdc, l, t, r + 1, b + 1);
    } else {
        MoveToEx(hdc, l, t, nullptr);
        LineTo(hdc, r, t);
        LineTo(hdc, r, b);
        LineTo(hdc, l, b);
        LineTo(hdc, l, t);
    }
    SetROP2(hdc, old_rop);
    // The old objects go back first, because a pen must not be deleted while it is selected in a
    // context.
    SelectObject(hdc, old_brush);
    SelectObject(hdc, old_pen);
    DeleteObject(pen);
}
