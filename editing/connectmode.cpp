// Mode 72: connecting the chains the user picks on the plan.
#include "editing/connectmode.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "planview/modes/appmsg.h"
#include "planview/draw/drawobjects.h"
#include "planview/modes/inputpnt.h"
#include "planview/modes/modes.h"
#include "planview/bars/toolwindows.h"
#include "planview/draw/planmarks.h"
#include "planview/bars/prompt.h"
#include "planview/draw/screendraw.h"
#include "planview/modes/sectchoose.h"
#include "planview/bars/selbar.h"
#include "planview/bars/toolwindows.h"
#include "planview/modes/picking.h"
#include "editing/modetable.h"
#include "planview/hooks/viewhooks.h"
#include "planview/draw/viewmap.h"
#include "model/message.h"
#include "model/points.h"
#include "model/shellhooks.h"
#include "model/sectchains.h"
#include "model/sectnames.h"
#include "model/sections.h"
#include "platform/gdi.h"
#include "platform/mousepos.h"
#include "platform/user.h"

namespace {

// Runs an interactive mode in which clicks gather section chains and Enter joins them.
// UM_STARTMODE creates the state object and UM_ENDMODE destroys it; mouse and key messages in
// between change it. The outlines are drawn by inverting pixels, so a change to the hover or the
// selection is bracketed by two calls of redraw_figures: the first wipes the old figures, the
// second shows the new ones. The selection holds chain heads in picking order, and that order
// decides how the chains are joined.
std::unique_ptr<CONNECTMODE_STATE> g_state;
POINT g_cursor{};

// The head of the Regular chain under a client pixel, -1 for none.
int head_at(POINT p, int cycle)
{
    int number = -1;
    if (!pick_sections_cycle(p.x, p.y, cycle, number) || number < 0)
        return -1;
    const SECT_NODE* n = sect_node_numbered(number);
    // A section of another kind counts as no hit, so it can be neither hovered nor selected, even
    // when a Regular one lies under it at another cycle value.
    if (!n || n->rec.kind != SK_REGULAR)
        return -1;
    return chain_head_number(number);
}

// The outline of a section (at most MAX_POLY_PNTS points).
std::vector<PNT2D> outline_of(int number)
{
    std::vector<PNT2D> pts(MAX_POLY_PNTS + 1);
    // The 1 pairs with the fd_pop below, which brings the previous section back, so reading an
    // outline leaves the current section as it was. A failed start returns without a pop.
    if (!start_sec(1, number))
        return {};
    int count = get_pnt_array(PL_OUTLINE, pts.data(), 0);
    fd_pop();
    pts.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    return pts;
}

void redraw_figures() { connectmode_draw(*g_state); }

LRESULT start(HWND main)
{
    auto fail = [] {
        set_current_mode(0);
        toolbar_setbutton(CONNECT_CMD, 0);
        return 0;
    };
    if (!project_flags().project_open) {
        show_stringmsg(MSG_NO_PROJECT, nullptr);
        return fail();
    }
    try {
        g_state = std::make_unique<CONNECTMODE_STATE>();
    } catch (const std::bad_alloc&) {
        show_stringmsg(MSG_OUT_OF_MEMORY, "cv_connectmultipleroofs");
        return fail();
    }
    set_connectmode_active(1);
    redraw_view(0, 0);
    disable_menubar();
    giline_disable();
    toolbar_setoptions(0, 1, 1, 1, 1);
    set_modecursor(2);
    set_prompt("SELECT ROOF SECTIONS    T (Toggle Roof to Background)    Enter (Connect Selected Roofs)");
    (void)main;
    return 0;
}

void finish()
{
    // With the state gone first, a UM_REDRAWTEMP arriving during the redraw below finds no g_state
    // and draws no figures.
    g_state.reset();
    set_connectmode_active(0);
    if (!mode_end_checkpoint(CONNECT_CMD))
        redraw_view(0, 0);
    mode_finish_ui(0, CONNECT_CMD);
}

}  // namespace

const CONNECTMODE_STATE* connectmode_state() { return g_state.get(); }

void connectmode_draw(const CONNECTMODE_STATE& state)
{
    HDC dc = init_mem_hdc(HDC_PLANVIEW, -1);
    if (!dc)
        return;
    HPEN pen = create_hilitepen();
    HGDIOBJ old_pen = SelectObject(dc, pen);
    int old_rop = SetROP2(dc, R2_NOTXORPEN);
    for (int i = 0; i < state.count; ++i)
        for (int n : chain_members(state.selected[static_cast<std::size_t>(i)])) {
            std::vector<PNT2D> pts = outline_of(n);
            for (std::size_t k = 0; k < pts.size(); ++k) {
                const PNT2D& a = pts[k];
                // The modulo closes the figure: with 4 points, k = 3 draws from point 3 back to
                // point 0.
                const PNT2D& b = pts[(k + 1) % pts.size()];
                world_moveto(dc, a.x, a.y);
                world_lineto(dc, b.x, b.y);
            }
        }
    SetROP2(dc, old_rop);
    // The old pen goes back in first, because GDI must not delete a pen that is still selected
    // into a device context.
    SelectObject(dc, old_pen);
    DeleteObject(pen);
    if (state.hover_head != -1)
        for (int n : chain_members(state.hover_head))
            for (const PNT2D& p : outline_of(n))
                draw_pntmarker(dc, p.x, p.y);
    release_mem_hdc(dc, HDC_PLANVIEW, -1);
}

void connectmode_toggle(CONNECTMODE_STATE& state, int section)
{
    int head = chain_head_number(section);
    if (head < 0)
        return;
    auto begin = state.selected.begin();
    auto end = begin + state.count;
    auto it = std::find(begin, end, head);
    // Removal shifts the later heads down, so picking order survives: 4, 9, 12 with 9 toggled
    // becomes 4, 12 and count 2. Slots from count on hold leftovers and must not be read. When the
    // array is full, a new pick is ignored.
    if (it != end) {
        std::copy(it + 1, end, it);
        --state.count;
    } else if (state.count < static_cast<int>(state.selected.size())) {
        state.selected[static_cast<std::size_t>(state.count++)] = head;
    }
}

void connect_selected_sections(const CONNECTMODE_STATE& state)
{
    if (state.count < 2)
        return;
    // Neighbours are joined pair by pair: heads 4, 9, 12 give append_chain(4, 9), then
    // append_chain(9, 12). By the second call 9 already belongs to the chain of 4.
    for (int i = 0; i + 1 < state.count; ++i)
        append_chain(state.selected[static_cast<std::size_t>(i)], state.selected[static_cast<std::size_t>(i + 1)]);
    show_message("Selected sections are now connected.");
    project_changed();
}

LRESULT cv_connectmultipleroofs(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (msg == UM_STARTMODE)
        return start(main);
    if (!g_state)
        return 0;
    CONNECTMODE_STATE& st = *g_state;
    switch (msg) {
    case WM_MOUSEMOVE: {
        g_cursor = lparam_point(lparam);
        int head = head_at(g_cursor, st.cycle);
        // An unchanged head skips both redraws, so moving within one chain does not make the
        // figures flicker.
        if (head != st.hover_head) {
            redraw_figures();
            st.hover_head = head;
            redraw_figures();
        }
        double x = 0, y = 0;
        screentoworld(g_cursor.x, g_cursor.y, x, y);
        if (view_hooks().update_planwindow)
            view_hooks().update_planwindow(x, y);
        return 0;
    }
    case WM_LBUTTONDOWN: {
        g_cursor = lparam_point(lparam);
        int head = head_at(g_cursor, st.cycle);
        if (head != -1) {
            redraw_figures();
            connectmode_toggle(st, head);
            redraw_figures();
        }
        return 0;
    }
    case WM_KEYDOWN:
        if (wparam == 'T') {
            st.cycle = st.cycle >= 99999 ? 0 : st.cycle + 1;
            refresh_mousemove(main);
        } else if (wparam == VK_RETURN) {
            // The figures must be wiped before the join: afterwards chain_members would return
            // other sections for the same heads, and the second drawing would no longer cancel the
            // first. With fewer than two chains nothing is joined, but the mode still ends.
            redraw_figures();
            connect_selected_sections(st);
            end_mode();
        } else {
            double x = 0, y = 0;
            screentoworld(g_cursor.x, g_cursor.y, x, y);
            mode_defaultkeys(main, static_cast<int>(wparam), x, y);
        }
        return 0;
    case WM_RBUTTONDOWN:
        redraw_figures();
        end_mode();
        return 0;
    case UM_REDRAWTEMP:
        redraw_figures();
        return 0;
    case UM_ENDMODE:
        finish();
        return 0;
    default:
        return 0;
    }
}
