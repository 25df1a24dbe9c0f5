/*
 * Handles the messages of two mouse modes, in which two left clicks give the corners of a
 * rectangle. UM_STARTMODE creates a mode's state, the clicks advance its step and UM_ENDMODE frees
 * it, so the mouse handlers test the pointer first. The rectangle is drawn by inversion and has to
 * be erased with its old corners before they change. Zoom makes the rectangle the plan view's
 * window; Window Adjust also stores it as the home window, and puts the section, detail, object
 * and coverage mode it found at the start back at the end.
 */
#include "app/viewing/viewmodes.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "planview/modes/appmsg.h"
#include "planview/draw/backbuffer.h"
#include "planview/draw/drawobjects.h"
#include "planview/hooks/dxfhooks.h"
#include "planview/modes/modes.h"
#include "planview/bars/toolwindows.h"
#include "planview/draw/navigate.h"
#include "planview/hooks/plotstate.h"
#include "planview/bars/prompt.h"
#include "planview/draw/rubberband.h"
#include "planview/draw/screendraw.h"
#include "planview/bars/selbar.h"
#include "planview/bars/toolwindows.h"
#include "annotations/planrec.h"
#include "planview/hooks/viewhooks.h"
#include "app/viewing/worldmap.h"
#include "estimating/coverdraw.h"
#include "estimating/sectlist.h"
#include "model/secinfo.h"
#include "geometry/plan_scale.h"
#include "model/gdiobjects.h"
#include "model/message.h"
#include "model/planview_hooks.h"
#include "model/shellhooks.h"
#include "model/points.h"
#include "model/sections.h"
#include "model/settings.h"
#include "model/storehooks.h"
#include "model/undo.h"
#include "platform/gdi.h"
#include "platform/mousepos.h"
#include "platform/user.h"

namespace {

std::unique_ptr<ZOOM_STATE> g_zoom;
std::unique_ptr<WINADJ_STATE> g_winadj;

bool project_open() { return project_flags().project_open != 0; }

PNT2D cursor_world(LPARAM lparam)
{
    PNT2D p{};
    screentoworld(GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam), p.x, p.y);
    return p;
}

// The rubber rectangle, inverting in the line-width black pen; drawn
// twice it is gone.
void xor_rect(const PNT2D& a, const PNT2D& b, int erase)
{
    HDC dc = init_mem_hdc(HDC_PLANVIEW, 12);
    if (!dc)
        return;
    // R2_NOT inverts the pixels under the line whatever the pen's colour, so the pen matters for
    // its width alone.
    int old_rop = SetROP2(dc, R2_NOT);
    HGDIOBJ old_pen = SelectObject(dc, line_pen(CI_BLACK) ? reinterpret_cast<HGDIOBJ>(line_pen(CI_BLACK))
                                                          : GetStockObject(BLACK_PEN));
    rubber_rect(dc, a, b, erase);
    SelectObject(dc, old_pen);
    SetROP2(dc, old_rop);
    release_mem_hdc(dc, HDC_PLANVIEW, 12);
}

// Puts two corners clicked in either order into max and min sides: (10, 40) and (30, 5) give xmax
// 30, ymax 40, xmin 10, ymin 5.
WORLD_WINDOW spanned(const PNT2D& a, const PNT2D& b)
{
    return WORLD_WINDOW{std::max(a.x, b.x), std::max(a.y, b.y), std::min(a.x, b.x), std::min(a.y, b.y)};
}

// The plan view's window and the world window used for mapping are two separate records; both are
// set here so that they agree.
void make_active(const WORLD_WINDOW& w)
{
    planview_window() = w;
    set_worldwindow(w.xmax, w.ymax, w.xmin, w.ymin);
}

// The old rectangle is erased before `moving` takes the new point, because inversion removes it
// only with the same corners. At step 0 there is no rectangle yet and just the cursor position is
// reported.
void follow_cursor(PNT2D& moving, int step, LPARAM lparam, const PNT2D& first)
{
    PNT2D at = cursor_world(lparam);
    if (step == 1) {
        xor_rect(first, moving, 1);
        moving = at;
        xor_rect(first, moving, 0);
    }
    if (view_hooks().update_planwindow)
        view_hooks().update_planwindow(at.x, at.y);
}

// Finds the section by its name, "PROJECT"; with none in the list the caller leaves the current
// section as it is.
SECT_NODE* root_node_of_list()
{
    for (auto& n : sec_list())
        if (n && std::strcmp(n->rec.name, "PROJECT") == 0)
            return n.get();
    return nullptr;
}

// Deleted sections stay in the list, so they are passed over here; null means that the number no
// longer has a live section.
SECT_NODE* node_numbered(int number)
{
    for (auto& n : sec_list())
        if (n && !n->rec.deleted() && n->rec.number == number)
            return n.get();
    return nullptr;
}

}  // namespace

const ZOOM_STATE* zoom_mode_state() { return g_zoom.get(); }
const WINADJ_STATE* winadj_mode_state() { return g_winadj.get(); }

LRESULT cv_zoom(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    switch (msg) {
    case UM_STARTMODE:
        try {
            g_zoom = std::make_unique<ZOOM_STATE>();
        } catch (const std::bad_alloc&) {
            // Without a state there is nothing for UM_ENDMODE to free, so the mode number and the
            // toolbar button are reset directly.
            show_stringmsg(MSG_OUT_OF_MEMORY, "cv_zoom");
            set_current_mode(0);
            toolbar_setbutton(6100, 0);
            return 0;
        }
        if (!project_open()) {
            show_stringmsg(MSG_NO_PROJECT, nullptr);
            end_mode();
            return 0;
        }
        disable_menubar();
        giline_disable();
        toolbar_setoptions(0, 1, 1, 1, 1);
        set_modecursor(CURSOR_CROSS);
        g_zoom->step = 0;
        set_prompt("ENTER FIRST ZOOM CORNER");
        return 0;
    case WM_MOUSEMOVE:
        if (g_zoom && g_zoom->step < 2)
            follow_cursor(g_zoom->second, g_zoom->step, lparam, g_zoom->first);
        return 0;
    case WM_LBUTTONDOWN:
        if (!g_zoom)
            return 0;
        if (g_zoom->step == 0) {
            // Both corners start at the same point, so the rectangle erased by the first mouse
            // move has no extent.
            g_zoom->first = g_zoom->second = cursor_world(lparam);
            g_zoom->step = 1;
            set_prompt("ENTER SECOND ZOOM CORNER");
        } else if (g_zoom->step == 1) {
            set_prompt("");
            xor_rect(g_zoom->first, g_zoom->second, 1);
            set_modecursor(CURSOR_ARROW);
            g_zoom->second = cursor_world(lparam);
            WORLD_WINDOW w = spanned(g_zoom->first, g_zoom->second);
            fixaspect(w.xmax, w.ymax, w.xmin, w.ymin, 1);
            // Step 2 comes before the redraw: mouse moves and UM_REDRAWTEMP then no longer draw
            // the rectangle, which was erased above.
            g_zoom->step = 2;
            make_active(w);
            set_outdev_kind(OUTDEV_SCREEN);
            redraw_view(1, 1);
            end_mode();
        }
        return 0;
    case WM_RBUTTONDOWN:
        if (!g_zoom)
            return 0;
        // A right click goes one step back: from the second corner to the first, and from the
        // first out of the mode.
        if (g_zoom->step == 0) {
            end_mode();
        } else if (g_zoom->step == 1) {
            xor_rect(g_zoom->first, g_zoom->second, 1);
            g_zoom->step = 0;
            set_prompt("ENTER FIRST ZOOM CORNER");
        }
        return 0;
    case WM_KEYDOWN:
        mode_defaultkeys(main, static_cast<int>(wparam), 0.0, 0.0);
        return 0;
    case UM_REDRAWTEMP:
        // After a redraw the inverted rectangle is gone from the picture, so it is drawn once
        // without erasing; the next move can then erase it.
        if (g_zoom && g_zoom->step == 1)
            xor_rect(g_zoom->first, g_zoom->second, 0);
        return 0;
    case UM_ENDMODE:
        g_zoom.reset();
        mode_finish_ui(0, 6100);
        update_scrollbars(1, 1);
        return 0;
    default:
        return 0;
    }
}

// Finds the farthest x and y of the sections, objects, home window, digitizer area, imported
// drawing and plan image, and makes a window that holds them. It runs at the start of the mode and
// again on UM_REDRAWTEMP.
void winadj_overview(HWND, WINADJ_STATE& st)
{
    planview_window() = st.view;
    double lx = 0, ly = 0;
    for (auto& node : sec_list()) {
        if (!node || node->rec.deleted())
            continue;
        lx = std::max(lx, node->rec.xmax);
        ly = std::max(ly, node->rec.ymax);
    }
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (view_hooks().objects_extents && view_hooks().objects_extents(x0, y0, x1, y1)) {
        lx = std::max(lx, x1);
        ly = std::max(ly, y1);
    }
    double hx = 0, hy = 0;
    if (!sec_list().empty())
        get_mem_org(0, hx, hy);
    // The starting view is used here, not the overview now active, so a repeated call does not add
    // the margin on top of the last one.
    lx = std::max({lx, hx, st.view.xmax, world_corner_x()});
    ly = std::max({ly, hy, st.view.ymax, world_corner_y()});
    if (planview_dxf_extents(x0, y0, x1, y1)) {
        lx = std::max(lx, x1);
        ly = std::max(ly, y1);
    }
    // This call fills the far corner first, unlike the two extents calls above; it still arrives
    // in x1, y1.
    if (plan_getextents(&x1, &y1, &x0, &y0)) {
        lx = std::max(lx, x1);
        ly = std::max(ly, y1);
    }
    double m = 3.2 * world_units_per_foot();
    const PIXEL_AREA& a = view_window().area;
    // At least one pixel each way, since both sizes are divisors below.
    double pw = std::max(1, a.right - a.left), ph = std::max(1, a.bottom - a.top);
    WORLD_WINDOW o;
    // The direction that needs more units per pixel sets the scale, and the other is widened to
    // the area's proportions. With 100 x 100 units on 800 x 400 pixels, 0.125 is less than 0.25,
    // so ymax stays 100 and xmax becomes 200.
    if ((lx + m) / pw < (ly + m) / ph) {
        o.xmax = pw * (ly + m) / ph;
        o.ymax = ly + m;
    } else {
        o.xmax = lx + m;
        o.ymax = ph * (lx + m) / pw;
    }
    st.overview = o;
    make_active(o);
    run_coverage_rebuild(1);
    // Set again so that the frames below are drawn in the overview, whatever window the rebuild
    // left active.
    make_active(o);
    HDC dc = init_mem_hdc(HDC_PLANVIEW, 11);
    if (!dc)
        return;
    // On a dark gray screen the frame takes light gray, as dark gray would not show.
    bool dark = program_settings().colors.screen == CI_DARKGRAY;
    draw_limitframe(dc, world_corner_x(), world_corner_y(), dark ? CI_LIGHTGRAY : CI_DARKGRAY, CI_LIGHTGRAY,
                    "DIGITIZER", 0);
    double h0x = 0, h0y = 0, h1x = 0, h1y = 0;
    if (!sec_list().empty()) {
        get_mem_org(0, h0x, h0y);
        get_mem_org(1, h1x, h1y);
    }
    mark_window_outline(dc, h0x, h0y, h1x, h1y);
    release_mem_hdc(dc, HDC_PLANVIEW, 11);
}

LRESULT cv_winadj(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    switch (msg) {
    case UM_STARTMODE: {
        try {
            g_winadj = std::make_unique<WINADJ_STATE>();
        } catch (const std::bad_alloc&) {
            show_stringmsg(MSG_OUT_OF_MEMORY, "cv_winadj");
            set_current_mode(0);
            toolbar_setbutton(6700, 0);
            return 0;
        }
        set_winadjmode(1);
        if (!project_open()) {
            show_stringmsg(MSG_NO_PROJECT, nullptr);
            end_mode();
            return 0;
        }
        WINADJ_STATE& st = *g_winadj;
        update_scrollbars(0, 0);
        worldmap_show(0);
        disable_menubar();
        giline_disable();
        toolbar_setoptions(0, 1, 1, 1, 0);
        set_modecursor(CURSOR_CROSS);
        SECT_NODE* cur = current_section();
        // The section is kept by number, not by pointer, so one deleted in the meantime is simply
        // not found at the end.
        st.section = cur ? cur->rec.number : 0;
        st.detail = current_detail();
        if (view_hooks().get_currentobject)
            view_hooks().get_currentobject(st.object_id, st.object_kind);
        if (SECT_NODE* root = root_node_of_list())
            set_current_section(root);
        set_current_detail(-1);
        if (view_hooks().set_currentobject)
            view_hooks().set_currentobject(-1, 0);
        // The user's coverage mode is saved before the outline mode replaces it in the program
        // settings, which outlive this mode.
        st.coverage_mode = program_settings().draw_coverage;
        program_settings().draw_coverage = COVERAGE_OUTLINE;
        st.view = planview_window();
        winadj_overview(main, st);
        st.step = 0;
        set_prompt("ENTER FIRST WINDOW CORNER");
        return 0;
    }
    case WM_MOUSEMOVE:
        if (g_winadj)
            follow_cursor(g_winadj->second, g_winadj->step, lparam, g_winadj->first);
        return 0;
    case WM_LBUTTONDOWN: {
        if (!g_winadj)
            return 0;
        WINADJ_STATE& st = *g_winadj;
        if (st.step == 0) {
            st.first = st.second = cursor_world(lparam);
            st.step = 1;
            set_prompt("ENTER SECOND WINDOW CORNER");
            return 0;
        }
        set_prompt("");
        set_modecursor(CURSOR_ARROW);
        st.second = cursor_world(lparam);
        WORLD_WINDOW w = spanned(st.first, st.second);
        fixaspect(w.xmax, w.ymax, w.xmin, w.ymin, 1);
        // Slot 0 holds the max corner and slot 1 the min corner; winadj_overview reads them back
        // in that order for the home outline.
        put_mem_org(0, w.xmax, w.ymax);
        put_mem_org(1, w.xmin, w.ymin);
        make_active(w);
        // Tells UM_ENDMODE that the window is settled; otherwise it would put the starting view
        // back over the new one.
        st.view_set = true;
        project_changed();
        set_outdev_kind(OUTDEV_SCREEN);
        end_mode();
        return 0;
    }
    case WM_RBUTTONDOWN: {
        if (!g_winadj)
            return 0;
        WINADJ_STATE& st = *g_winadj;
        if (st.step == 1) {
            xor_rect(st.first, st.second, 1);
            st.step = 0;
            set_prompt("ENTER FIRST WINDOW CORNER");
            return 0;
        }
        // At the first corner a right click cancels: the starting view becomes active again and
        // the home window is not touched.
        set_modecursor(CURSOR_ARROW);
        set_outdev_kind(OUTDEV_SCREEN);
        WORLD_WINDOW w = st.view;
        fixaspect(w.xmax, w.ymax, w.xmin, w.ymin, 1);
        make_active(w);
        st.view_set = true;
        end_mode();
        redraw_view(1, 1);
        return 0;
    }
    case WM_KEYDOWN:
        mode_defaultkeys(main, static_cast<int>(wparam), 0.0, 0.0);
        return 0;
    case UM_REDRAWTEMP:
        if (g_winadj) {
            winadj_overview(main, *g_winadj);
            if (g_winadj->step == 1)
                xor_rect(g_winadj->first, g_winadj->second, 0);
        }
        return 0;
    case UM_ENDMODE: {
        // With no project open the start returned before saving anything, so the state holds just
        // its defaults and is not restored.
        if (g_winadj && project_open()) {
            WINADJ_STATE& st = *g_winadj;
            if (SECT_NODE* n = node_numbered(st.section))
                set_current_section(n);
            set_current_detail(st.detail);
            if (view_hooks().set_currentobject)
                view_hooks().set_currentobject(st.object_id, st.object_kind);
            program_settings().draw_coverage = st.coverage_mode;
            if (!st.view_set) {
                // Ended from outside: the plan view gets its window back.
                WORLD_WINDOW w = st.view;
                make_active(w);
            }
        }
        g_winadj.reset();
        set_winadjmode(0);
        mode_finish_ui(0, 6700);
        update_scrollbars(1, 1);
        worldmap_show(1);
        if (project_flags().checkpoint_due) {
            project_checkpoint(6700);
            redraw_view(1, 1);
        }
        return 0;
    }
    default:
        return 0;
    }
}

// Enters both handlers in the mode table; without this the mode numbers have no procedure from
// here.
void install_view_modes()
{
    register_modeproc(MODE_WINADJ, cv_winadj);
    register_modeproc(MODE_ZOOM, cv_zoom);
}
