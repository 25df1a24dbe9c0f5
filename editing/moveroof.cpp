// Mode 24: Move Roof Section, and the placing of copies.
#include "editing/moveroof.h"

#include <cmath>
#include <memory>
#include <new>

#include "planview/modes/appmsg.h"
#include "planview/draw/drawobjects.h"
#include "planview/modes/inputpnt.h"
#include "planview/modes/modes.h"
#include "planview/modes/outline_entry.h"
#include "planview/modes/picking.h"
#include "planview/bars/prompt.h"
#include "planview/draw/rubberband.h"
#include "planview/draw/screendraw.h"
#include "planview/modes/sectchoose.h"
#include "planview/bars/selbar.h"
#include "planview/bars/toolwindows.h"
#include "planview/hooks/viewhooks.h"
#include "planview/draw/viewmap.h"
#include "editing/modetable.h"
#include "editing/pointedit.h"
#include "editing/sectmove.h"
#include "geometry/plan_scale.h"
#include "model/gdiobjects.h"
#include "model/message.h"
#include "model/points.h"
#include "model/shellhooks.h"
#include "model/sectnames.h"
#include "model/sections.h"
#include "model/settings.h"
#include "model/units.h"
#include "objects/objmodes.h"
#include "platform/gdi.h"
#include "platform/mousepos.h"
#include "platform/user.h"

namespace {

constexpr int ALL_KINDS = 0xff;
constexpr int MSG_NEGATIVE_POINT = 601;
constexpr const char* POSITION_PROMPT = "POSITION ROOF SECTION    A (Adjust), R (Reference), L (Locator Point)";
constexpr const char* SAME_PLACE = "WARNING: Copy of roof section now exists in same place as original.";

// Created by on_start and released by on_end. A null pointer is how cv_moveroof knows that there
// is nothing to act on.
std::unique_ptr<MOVEROOF_STATE> g_state;

void readouts(const MOVEROOF_STATE& s, const PNT2D& p)
{
    coorddisp_points(p.x, p.y, ref_point().x, ref_point().y, 0);
    coorddisp_points(p.x, p.y, s.locator.x, s.locator.y, 1);
}

// Preview and snap marker together (inverting: twice erases).
void toggle_figures(const MOVEROOF_STATE& s, bool marker = true)
{
    RubberDC dc;
    // Inverts the whole chain of outlines at the current offset. Erasing works only with the
    // offset used for drawing, so offset_x and offset_y must not change while a preview is on
    // screen.
    draw_movepreview(dc.get(), s.preview, s.offset_x, s.offset_y, MP_RUBBER);
    if (marker)
        snapmarker_draw(dc.get());
}

void warn_copy_in_place(const MOVEROOF_STATE& s)
{
    if (s.sub == 1)
        show_message(SAME_PLACE);
}

// Shared end of a click and a typed offset. Callers erase the preview first, since moveroof_apply
// may leave the offset as it is but the mode is over afterwards.
void apply_and_end(MOVEROOF_STATE& s)
{
    int in_place = 0;
    HDC dc = init_mem_hdc(HDC_PLANVIEW, -1);
    moveroof_apply(dc, s, in_place);
    if (dc)
        release_mem_hdc(dc, HDC_PLANVIEW, -1);
    snapmarker_off();
    // Also true when a copy was refused for a negative point, because it then still lies on its
    // source.
    if (in_place)
        show_message(SAME_PLACE);
    end_mode();
}

void to_positioning(HWND main, MOVEROOF_STATE& s, bool cursor_to_locator)
{
    s.step = 0;
    set_modecursor(CURSOR_CROSS2);
    set_prompt(POSITION_PROMPT);
    toggle_figures(s, false);
    if (cursor_to_locator)
        set_cursor_world(main, s.locator.x, s.locator.y);
    refresh_mousemove(main);
}

void step0_key(HWND main, MOVEROOF_STATE& s, int key)
{
    switch (key) {
    case 'A': {
        // The dialog is offered the place where the locator would land now, and its answer is
        // turned back into an offset from the locator. Locator x 20 and offset 5 offer 25; an
        // answer of 30 gives an offset of 10.
        const PNT2D moved{s.locator.x + s.offset_x, s.locator.y + s.offset_y, 0};
        PNT2D at;
        const int ok = objmode_typed_offset(main, moved, at);
        // Comes before both the cancel branch and the new offset, so the preview is removed with
        // the values it was drawn with.
        toggle_figures(s, false);
        if (!ok) {
            warn_copy_in_place(s);
            end_mode();
            return;
        }
        s.offset_x = at.x - s.locator.x;
        s.offset_y = at.y - s.locator.y;
        apply_and_end(s);
        return;
    }
    case 'L':
        toggle_figures(s);
        snapmarker_off();
        s.step = 1;
        set_modecursor(CURSOR_SELECT);
        set_prompt("SELECT LOCATOR POINT (F2 to walk through list)");
        return;
    case 'R': objmode_refpoint_key(); return;
    default: mode_defaultkeys(main, key, ref_point().x, ref_point().y); return;
    }
}

void on_mousemove(MOVEROOF_STATE& s, LPARAM lparam)
{
    if (s.step == 0) {
        const POINT px = lparam_point(lparam);
        const PNT2D p = input_from_ref(px.x, px.y);
        // The old figures go before the offset and marker change, and the new ones are drawn
        // after. For a locator at (20, 10) and an input at (26, 7) the offset is 6 and -3.
        toggle_figures(s);
        s.offset_x = p.x - s.locator.x;
        s.offset_y = p.y - s.locator.y;
        snapmarker_set(1, p.x, p.y);
        toggle_figures(s);
        readouts(s, p);
    }
    update_planwindow_at(lparam);
}

void on_lbutton(HWND main, MOVEROOF_STATE& s, LPARAM lparam)
{
    const POINT px = lparam_point(lparam);
    if (s.step == 0) {
        const PNT2D p = input_from_ref(px.x, px.y);
        toggle_figures(s);
        snapmarker_off();
        s.offset_x = p.x - s.locator.x;
        s.offset_y = p.y - s.locator.y;
        apply_and_end(s);
        return;
    }
    if (s.step != 1)
        return;
    // Picking works on the current section, so each section of the moving chain is made current in
    // turn and the user's own is restored afterwards, hit or not. The first section with a hit
    // supplies the locator.
    SECT_NODE* saved = current_section();
    bool hit = false;
    for (const MOVE_OUTLINE& node : s.preview) {
        set_current_section(sect_node_numbered(node.number));
        POINT_REC a, b;
        if (current_section() && pick_point(px.x, px.y, PICK_OUTLINE, a, b, 0)) {
            s.locator = PNT2D{a.x, a.y, 0};
            hit = true;
            break;
        }
    }
    set_current_section(saved);
    if (hit)
        to_positioning(main, s, true);
}

void on_rbutton(HWND main, MOVEROOF_STATE& s)
{
    if (s.step == 1) {
        to_positioning(main, s, false);
        return;
    }
    if (s.step != 0)
        return;
    // The sections are not altered while dragging, so giving up needs no restoring: the figures
    // are erased and the mode ends. For a copy, the duplicate remains where it was made.
    toggle_figures(s);
    snapmarker_off();
    warn_copy_in_place(s);
    end_mode();
}

void on_start(HWND main, int sub)
{
    try {
        g_state = std::make_unique<MOVEROOF_STATE>();
    } catch (const std::bad_alloc&) {
        // Without a state the mode is reset directly. A copy already exists by this time, so its
        // user is told where it lies.
        show_stringmsg(MSG_OUT_OF_MEMORY, "cv_moveroof");
        if (sub == 1)
            show_message(SAME_PLACE);
        set_current_mode(0);
        toolbar_setbutton(MOVEROOF_COMMAND, 0);
        return;
    }
    MOVEROOF_STATE& s = *g_state;
    snapmarker_off();
    s.step = -1;
    if (!project_flags().project_open || !current_section()) {
        show_stringmsg(MSG_NO_PROJECT, nullptr);
        end_mode();
        return;
    }
    // The current section is tested again after the kind check because its record number is read
    // below without a further test.
    if (require_section_kind(ALL_KINDS) == 0 || !current_section()) {
        end_mode();
        return;
    }
    disable_menubar();
    giline_disable();
    toolbar_setoptions(0, 1, 1, 1, 1);
    set_modecursor(CURSOR_CROSS2);
    s.sub = sub;
    // Sub 0 is a plain move; with other values the old outlines are not painted out when the
    // offset is applied.
    s.is_move = sub == 0 ? 1 : 0;
    s.section = current_section()->rec.number;
    s.preview = build_preview(moving_chain(s.section));
    // Empty when no section of the chain was found or when one of them has no outline points.
    // There is then nothing to drag, and the front() calls below would be invalid.
    if (s.preview.empty()) {
        end_mode();
        return;
    }
    s.step = 0;
    set_prompt(POSITION_PROMPT);
    // Both front() calls hold because build_preview does not return a section with an empty
    // outline.
    s.locator = s.preview.front().outline.front();
    move_refpoint_marked(s.locator.x, s.locator.y);
    PNT2D at = s.locator;
    // When the cursor cannot be moved to the locator, the first offset is taken from its real
    // position, so the preview does not jump at the first mouse move.
    if (!set_cursor_world(main, s.locator.x, s.locator.y)) {
        POINT c{};
        GetCursorPos(&c);
        ScreenToClient(main, &c);
        at = input_from_ref(c.x, c.y);
    }
    readouts(s, at);
    s.offset_x = at.x - s.locator.x;
    s.offset_y = at.y - s.locator.y;
    toggle_figures(s, false);
}

void on_end()
{
    int command = MOVEROOF_COMMAND;
    // Must be read before the reset below. The undo entry is then named after the command the user
    // gave: sub 1 the copy, sub 2 the mirror, otherwise the move.
    if (g_state)
        command = g_state->sub == 1 ? COPYROOF_COMMAND : g_state->sub == 2 ? MIRRORROOF_COMMAND : MOVEROOF_COMMAND;
    snapmarker_off();
    g_state.reset();
    mode_end_checkpoint(command);
    mode_finish_ui(0, MOVEROOF_COMMAND);
}

}  // namespace

MOVEROOF_STATE* moveroof_state() { return g_state.get(); }

MOVE_OUTLINES build_preview(const std::vector<int>& sections)
{
    MOVE_OUTLINES out;
    SECT_NODE* saved = current_section();
    for (int n : sections) {
        // A number without a section is skipped, whereas a section without outline points discards
        // the whole result below.
        SECT_NODE* node = sect_node_numbered(n);
        if (!node)
            continue;
        set_current_section(node);
        MOVE_OUTLINE p;
        p.number = n;
        p.kind = node->rec.kind;
        POINT_REC rec;
        // Follows next_id to the end of the list. The size limit stops the loop if the links
        // should run in a circle.
        for (int id = get_mem_list(PL_OUTLINE); id != -1 && p.outline.size() <= 100000; id = rec.next_id) {
            if (get_mem_rec(PL_OUTLINE, id, rec) == -1)
                break;
            p.outline.push_back(PNT2D{rec.x, rec.y, 0});
        }
        if (p.outline.empty()) {
            set_current_section(saved);
            return {};
        }
        out.push_back(std::move(p));
    }
    set_current_section(saved);
    return out;
}

// Draws each outline shifted by ox and oy, so the stored points stay at their original places. The
// rubber kind inverts with the pen already in the DC; the others paint with the outline or the
// background colour.
void draw_movepreview(HDC dc, const MOVE_OUTLINES& preview, double ox, double oy, int kind)
{
    if (!dc)
        return;
    HPEN pen = nullptr;
    HGDIOBJ old_pen = nullptr;
    int old_rop = 0;
    if (kind == MP_RUBBER) {
        old_rop = SetROP2(dc, R2_NOT);
    } else {
        const int colour = kind == MP_ERASE ? program_settings().colors.screen : program_settings().colors.outline;
        pen = line_pen(colour);
        old_pen = SelectObject(dc, pen ? reinterpret_cast<HGDIOBJ>(pen) : GetStockObject(BLACK_PEN));
        old_rop = SetROP2(dc, R2_COPYPEN);
    }
    for (const MOVE_OUTLINE& node : preview) {
        if (node.kind < '0' || node.kind > '7' || node.outline.empty())
            continue;
        auto at = [&](std::size_t i) { return PNT2D{node.outline[i].x + ox, node.outline[i].y + oy, 0}; };
        // Here point 0 is the centre and points 1 and 2 are the ends of the arc, with the radius
        // taken from point 1. With fewer than 3 points the shape falls through to the plain
        // outline below.
        if ((node.kind == SK_CONE || node.kind == SK_DOME) && node.outline.size() >= 3) {
            const PNT2D c = at(0), p1 = at(1), p2 = at(2);
            draw_arc(dc, c.x, c.y, pnt_distance(c, p1), pnt_bearing(c, p1), pnt_bearing(c, p2));
            // The two radii are drawn when the arc's ends lie apart. If they coincide within
            // 0.0001, the arc alone is the figure.
            if (pnt_distance(p1, p2) > 0.0001) {
                world_moveto(dc, p1.x, p1.y);
                world_lineto(dc, c.x, c.y);
                world_lineto(dc, p2.x, p2.y);
            }
            continue;
        }
        const PNT2D first = at(0);
        world_moveto(dc, first.x, first.y);
        for (std::size_t i = 1; i < node.outline.size(); ++i) {
            const PNT2D p = at(i);
            world_lineto(dc, p.x, p.y);
        }
        // The stored outline does not repeat its first point: 4 points give 3 lines in the loop,
        // and this one closes the shape.
        world_lineto(dc, first.x, first.y);
    }
    // The pen is taken out of the DC but not deleted here.
    if (old_pen)
        SelectObject(dc, old_pen);
    SetROP2(dc, kind == MP_RUBBER ? old_rop : R2_COPYPEN);
}

int moveroof_apply(HDC dc, MOVEROOF_STATE& s, int& copy_in_place)
{
    copy_in_place = 0;
    std::vector<int> chain;
    for (const MOVE_OUTLINE& n : s.preview)
        chain.push_back(n.number);
    const double dx = s.offset_x, dy = s.offset_y;
    // The whole chain is tried with the offset before anything is painted or written, so a refusal
    // leaves all its sections unchanged.
    if (!mapped_points_positive(chain, [dx, dy](PNT2D& p) {
            p.x += dx;
            p.y += dy;
        })) {
        show_stringmsg(MSG_NEGATIVE_POINT, nullptr);
        copy_in_place = s.sub == 1 ? 1 : 0;
        return 0;
    }
    // Offset 0 paints over the outlines at their old place. For a copy this is left out, as the
    // original still lies there.
    if (s.is_move)
        draw_movepreview(dc, s.preview, 0, 0, MP_ERASE);
    transform_sections(chain, dx, dy, 0, 0);
    // The section the mode started with is made current again, looked up by number and not through
    // a kept pointer.
    set_current_section(sect_node_numbered(s.section));
    project_reset_refpoint();
    project_changed();
    // Concerns a copy with an offset of exactly zero in both directions; an offset of 0 and 0.5
    // counts as placed.
    if (s.sub == 1 && dx == 0.0 && dy == 0.0)
        copy_in_place = 1;
    return 1;
}

LRESULT cv_moveroof(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (msg == UM_STARTMODE) {
        on_start(main, HIWORD(wparam));
        return 0;
    }
    if (msg == UM_ENDMODE) {
        on_end();
        return 0;
    }
    MOVEROOF_STATE* s = g_state.get();
    // Besides a missing state this drops messages during start-up, while step is still -1 and no
    // preview has been built.
    if (!s || s->step < 0)
        return 0;
    switch (msg) {
    case WM_MOUSEMOVE: on_mousemove(*s, lparam); break;
    case WM_LBUTTONDOWN: on_lbutton(main, *s, lparam); break;
    case WM_RBUTTONDOWN: on_rbutton(main, *s); break;
    case WM_KEYDOWN:
        if (s->step == 0)
            step0_key(main, *s, static_cast<int>(wparam));
        else if (s->step == 1 && wparam == VK_F2)
            walklist_start(PL_OUTLINE, 0, 0);
        else
            mode_defaultkeys(main, static_cast<int>(wparam), ref_point().x, ref_point().y);
        break;
    case UM_WALKDONE:
        if (s->step != 1)
            break;
        if (LOWORD(wparam) == 1) {
            POINT_REC p;
            walklist_get_point(p);
            s->locator = PNT2D{p.x, p.y, 0};
        }
        // The cursor goes to the locator if the walk chose one; otherwise the old locator and the
        // cursor position are kept.
        to_positioning(main, *s, LOWORD(wparam) == 1);
        break;
    case UM_RESETCURSOR:
        if (s->step == 0)
            set_modecursor(CURSOR_CROSS2);
        break;
    case UM_REDRAWTEMP:
        // The redraw has wiped the inverted figures, so one toggle puts them back; at step 1 none
        // are on screen and nothing is drawn.
        if (s->step == 0)
            toggle_figures(*s);
        break;
    default: break;
    }
    return 0;
}
