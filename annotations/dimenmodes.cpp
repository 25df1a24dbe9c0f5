// The modes of dimensions (37 to 39), notes (46 to 48) and arrows (59, 60).
#include <cmath>
#include <cstring>
#include <memory>

#include "annotations/annotmodes.h"
#include "annotations/dimens.h"
#include "annotations/helplines.h"
#include "annotations/modecommon.h"
#include "planview/modes/appmsg.h"
#include "planview/draw/dimenfont.h"
#include "planview/draw/drawobjects.h"
#include "planview/modes/inputpnt.h"
#include "planview/modes/modes.h"
#include "planview/modes/outline_entry.h"
#include "planview/modes/picking.h"
#include "planview/bars/prompt.h"
#include "planview/modes/repeatflag.h"
#include "planview/draw/rubberband.h"
#include "planview/bars/toolwindows.h"
#include "planview/modes/walks.h"
#include "geometry/plan_scale.h"
#include "model/message.h"
#include "model/numtext.h"
#include "model/points.h"
#include "model/sections.h"
#include "model/settings.h"
#include "model/units.h"
#include "platform/mousepos.h"
#include "platform/user.h"

namespace {

constexpr int REFPOINT_BUTTON = 10703;
// The first of three commands: finish_mode gets this plus the kind, so 6500 is horizontal, 6501
// vertical and 6502 sloped. The three numbers must stay together.
constexpr int CMD_ADDDIMEN = 6500;
constexpr int CMD_DELDIMEN = 6503;
constexpr int CMD_CHNGDIMEN = 6504;
constexpr int CMD_ADDNOTE = 6600;
constexpr int CMD_DELNOTE = 6601;
constexpr int CMD_CHNGNOTE = 6602;
constexpr int CMD_ADDARROW = 6603;
constexpr int CMD_DELARROW = 6604;

// Turns on the display of the kind just edited, since a hidden kind would drop the change from
// view at the next redraw. Any kind other than dimension and note counts as an arrow.
void set_shown(int kind)
{
    PROGRAM_SETTINGS& s = program_settings();
    if (kind == DK_DIMENSION)
        s.show_dimensions = 1;
    else if (kind == DK_NOTE)
        s.show_notes = 1;
    else
        s.show_arrows = 1;
}

// Units 2 to 4 are shown in metres, so 10 feet become 3.048; for the other units the length stays
// in feet.
double shown_length(double feet)
{
    const int unit = program_settings().dimen_unittype;
    return unit >= 2 && unit <= 4 ? feet * 0.3048 : feet;
}

// ---- Add dimension ----

struct ADDDIMEN_STATE {
    // 0 waits for the first point, 1 for the second, and at 2 the figure follows the mouse until a
    // click stores it.
    int step = 0;
    int kind = 0;  // 0 horizontal, 1 vertical, 2 sloped
    // The list chosen with F2, kept while a detail is being selected, so that UM_SELDONE knows
    // what to walk.
    int walk_list = 0;
    double bearing = 0;
    PNT2D first, second;
    PNT2D end1, end2;
    // The sloped kind's two perpendiculars: entries 0 and 1 are the ends of the one through the
    // first point, 2 and 3 of the one through the second.
    PNT2D rays[4];
    char text[DIMEN_TEXT_LEN] = {};
};
// Exists only between UM_STARTMODE and UM_ENDMODE; the mode ignores other messages while it is
// null.
std::unique_ptr<ADDDIMEN_STATE> g_dimen;

// Mode 6 draws the temporary figure and takes it away when repeated at the same place. Each move
// therefore draws with 6 before and after the ends change. Mode 13 draws the figure that is to
// stay.
void dimen_figure(ADDDIMEN_STATE& s, int mode)
{
    auto font = create_dimenfont(0);
    RubberDC dc;
    draw_dimen(dc.get(), *font, s.end1.x, s.end1.y, s.end2.x, s.end2.y, s.text, mode);
}

// Works out the ends of the dimension line for a cursor position. A horizontal one keeps the x of
// each point and takes the cursor's y: points (0,0) and (10,4) with the cursor at y 7 give (0,7)
// and (10,7). The vertical kind does the same with x and y exchanged.
void dimen_setline(ADDDIMEN_STATE& s, const PNT2D& cursor)
{
    if (s.kind == 0) {
        s.end1 = PNT2D{s.first.x, cursor.y, 0};
        s.end2 = PNT2D{s.second.x, cursor.y, 0};
    } else if (s.kind == 1) {
        s.end1 = PNT2D{cursor.x, s.first.y, 0};
        s.end2 = PNT2D{cursor.x, s.second.y, 0};
    } else {
        // The sloped line runs through the cursor parallel to the two points and ends where it
        // meets the perpendiculars. An end without a crossing keeps its previous place.
        const HLP_NODE along = helpline_through(cursor, s.bearing);
        const PNT2D a = along.p1, b = along.p2;
        PNT2D x;
        if (line_crossing(x, a, b, s.rays[0], s.rays[1]))
            s.end1 = x;
        if (line_crossing(x, a, b, s.rays[2], s.rays[3]))
            s.end2 = x;
    }
}

void dimen_position(ADDDIMEN_STATE& s, PNT2D cursor)
{
    snap_point(cursor.x, cursor.y, s.first.x, s.first.y);
    dimen_setline(s, cursor);
    coorddisp_points(s.end1.x, s.end1.y, s.first.x, s.first.y, 0);
    coorddisp_points(s.end1.x, s.end1.y, s.first.x, s.first.y, 1);
}

// Goes back to the first point for another dimension of the same kind; kind is left as it was.
void dimen_restart(ADDDIMEN_STATE& s)
{
    s.step = 0;
    set_modecursor(CURSOR_SELECT);
    set_prompt("SELECT FIRST POINT (F2 to walk through list)");
}

// DimenDlg for the two points; false when cancelled.
bool new_dimen(HWND main, ADDDIMEN_STATE& s)
{
    s.step = 2;
    // The length is measured along the dimension's own direction: for points (0,0) and (10,4), a
    // horizontal one measures 10 and a vertical one 4, before scaling to feet.
    PNT2D a = s.first, b = s.second;
    if (s.kind == 0)
        b = PNT2D{s.second.x, s.first.y, 0};
    else if (s.kind == 1)
        b = PNT2D{s.first.x, s.second.y, 0};
    const double feet = scl_num(pnt_distance(a, b));
    DIMEN_DIALOG_VALUES& v = dimen_dialog_values();
    v.length = shown_length(feet);
    v.dimen_text = format_length(feet, program_settings().dimen_unittype);
    // Leaves room for the terminating zero in the fixed text field.
    if (v.dimen_text.size() > DIMEN_TEXT_LEN - 1)
        v.dimen_text.resize(DIMEN_TEXT_LEN - 1);
    if (run_annotation_dialog(main, "DimenDlg", DimenDlgProc, 0) != 1)
        return false;
    // The field is zeroed and at most DIMEN_TEXT_LEN - 1 characters are copied, so the last byte
    // stays zero and the text is terminated however long it is.
    std::memset(s.text, 0, sizeof s.text);
    std::strncpy(s.text, v.dimen_text.c_str(), DIMEN_TEXT_LEN - 1);
    // end1 serves as the first cursor position below, so the figure starts out at the first point.
    s.end1 = s.first;
    s.bearing = pnt_bearing(s.first, s.second);
    // The perpendiculars through both points, end to end across the
    // drawing area.
    const HLP_NODE across1 = helpline_through(s.first, s.bearing + 90);
    const HLP_NODE across2 = helpline_through(s.second, s.bearing + 90);
    s.rays[0] = across1.p1;
    s.rays[1] = across1.p2;
    s.rays[2] = across2.p1;
    s.rays[3] = across2.p2;
    dimen_position(s, s.end1);
    dimen_figure(s, 6);
    set_modecursor(CURSOR_CROSS2);
    set_prompt("POSITION DIMENSION");
    set_cursor_world(main, s.first.x, s.first.y);
    return true;
}

// Takes a point from a click or from a walk alike. The second point opens the dialog at once, and
// cancelling that ends the whole mode.
void dimen_point(HWND main, ADDDIMEN_STATE& s, const PNT2D& p)
{
    if (s.step == 0) {
        s.first = p;
        s.step = 1;
        set_prompt("SELECT SECOND POINT (F2 to walk through list)");
        return;
    }
    s.second = p;
    if (!new_dimen(main, s))
        end_mode();
}

}  // namespace

LRESULT cv_adddimen(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (msg == UM_STARTMODE) {
        g_dimen = std::make_unique<ADDDIMEN_STATE>();
        // The kind comes in the high word of wparam; anything above 2 is taken as sloped.
        g_dimen->kind = std::min<int>(HIWORD(wparam), 2);
        if (annot::common_start(CURSOR_SELECT, "SELECT FIRST POINT (F2 to walk through list)"))
            g_dimen->step = 0;
        return 0;
    }
    if (msg == UM_ENDMODE) {
        // Read before the state is freed, because the command number depends on it.
        const int kind = g_dimen ? g_dimen->kind : 0;
        g_dimen.reset();
        annot::finish_mode(CMD_ADDDIMEN + kind);
        return 0;
    }
    ADDDIMEN_STATE* s = g_dimen.get();
    if (!s)
        return 0;
    switch (msg) {
    case WM_LBUTTONDOWN: {
        POINT px = lparam_point(lparam);
        if (s->step < 2) {
            POINT_REC a, b;
            if (pick_point(px.x, px.y, PICK_ANY, a, b, 0))
                dimen_point(main, *s, PNT2D{a.x, a.y, 0});
            break;
        }
        // The temporary figure must be removed at its old place before the click's position
        // replaces the ends; afterwards it can no longer be found. The final figure is then drawn
        // and the record appended with the same ends.
        dimen_figure(*s, 6);
        dimen_position(*s, annot::pixel_world(px));
        dimen_figure(*s, 13);
        append_dimen(DK_DIMENSION, s->end1, s->end2, s->text);
        set_shown(DK_DIMENSION);
        project_changed();
        // The repeat flag is asked for with the kind as well, where the other modes here pass -1.
        if (get_repeatflag(37, s->kind))
            dimen_restart(*s);
        else
            end_mode();
        break;
    }
    case WM_MOUSEMOVE:
        if (s->step == 2) {
            dimen_figure(*s, 6);
            dimen_position(*s, annot::pixel_world(lparam_point(lparam)));
            dimen_figure(*s, 6);
            annot::update_planwindow(s->end1);
        }
        break;
    case WM_RBUTTONDOWN:
        if (s->step == 2)
            dimen_figure(*s, 6);
        end_mode();
        break;
    case WM_KEYDOWN:
        if (wparam == VK_F2 && s->step < 2) {
            int list = 0;
            if (!selectdlg_getlist(main, 15, list)) {
                end_mode();
                break;
            }
            s->walk_list = list;
            // Walking a detail's points needs a current detail. Without one the user selects it
            // first, and the walk starts from UM_SELDONE.
            if (list == PL_DETAILS && current_detail() < 0)
                start_selectdetail();
            else
                walklist_start(list, 0, 0);
            break;
        }
        mode_defaultkeys(main, static_cast<int>(wparam), ref_point().x, ref_point().y);
        break;
    case UM_SELDONE:
        // A detail run chosen for the walk: its points are walked now.
        if (LOWORD(wparam) == 1 && s->step < 2)
            walklist_start(s->walk_list, 0, 0);
        break;
    case UM_WALKDONE:
        // A walk that ends without a point leaves the mode waiting at the same step.
        if (LOWORD(wparam) != 0 && s->step < 2) {
            POINT_REC p;
            walklist_get_point(p);
            dimen_point(main, *s, PNT2D{p.x, p.y, 0});
        }
        break;
    // Puts the temporary figure back after a redraw. The next mouse move begins by drawing over
    // the old place, which would leave a stray figure if it were missing.
    case UM_REDRAWTEMP:
        if (s->step == 2)
            dimen_figure(*s, 6);
        break;
    case UM_RESETCURSOR: set_modecursor(s->step == 2 ? CURSOR_CROSS2 : CURSOR_SELECT); break;
    default: break;
    }
    return 0;
}

// ---- Delete dimension, note, arrow ----

namespace {

// What sets the three delete modes apart, so that delete_mode can serve them all. kind also names
// the list that F2 walks, mode is the number for the repeat flag, and pick returns nonzero when it
// has found a record.
struct DELETE_KIND {
    int kind;
    int mode;
    int command;
    const char* none;
    const char* prompt;
    int (*pick)(int, int, DIMEN_REC&);
};

constexpr DELETE_KIND DEL_DIMEN{DK_DIMENSION, 38, CMD_DELDIMEN, "No Dimensions in Project.",
                                "SELECT DIMENSION (F2 to walk through list)", pick_dimen};
constexpr DELETE_KIND DEL_NOTE{DK_NOTE, 47, CMD_DELNOTE, "No Notes in Project.",
                               "SELECT NOTE (F2 to walk through list)", pick_note};
constexpr DELETE_KIND DEL_ARROW{DK_ARROW, 60, CMD_DELARROW, "No Arrows in Project.",
                                "SELECT ARROW (F2 to walk through list)", pick_arrow};

// Works on a copy of the record, so the entry in the list is found by its index. The figure is
// painted out first, while its data is at hand, and the RubberDC is gone before the list changes.
void delete_record(const DIMEN_REC& rec)
{
    {
        RubberDC dc;
        draw_dimen_rec(dc.get(), rec, 16);
    }
    auto& list = dimen_list();
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->index == rec.index) {
            // erase invalidates the iterator, so the loop has to stop here.
            list.erase(it);
            break;
        }
    set_shown(rec.kind);
    project_changed();
}

// Keeps no state between messages: each click or walk brings its own record, which is deleted at
// once without a question.
LRESULT delete_mode(const DELETE_KIND& k, HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    switch (msg) {
    case UM_STARTMODE: {
        if (!project_flags().project_open) {
            show_stringmsg(MSG_NO_PROJECT, nullptr);
            end_mode();
            break;
        }
        // Looks only whether a record of the kind exists; any itself is not used further.
        DIMEN_REC any;
        if (!d_first_rec(k.kind, any)) {
            show_message(k.none);
            end_mode();
            break;
        }
        annot::common_start(CURSOR_SELECT, k.prompt);
        break;
    }
    case UM_ENDMODE: annot::finish_mode(k.command); break;
    case WM_MOUSEMOVE: annot::update_planwindow(annot::pixel_world(lparam_point(lparam))); break;
    case WM_LBUTTONDOWN: {
        POINT px = lparam_point(lparam);
        DIMEN_REC rec;
        // A click that hits nothing leaves the mode waiting.
        if (!k.pick(px.x, px.y, rec))
            break;
        delete_record(rec);
        if (!get_repeatflag(k.mode, -1))
            end_mode();
        break;
    }
    case UM_WALKDONE:
        if (LOWORD(wparam) != 0) {
            DIMEN_REC rec;
            get_walked_dimnote(rec);
            delete_record(rec);
            // After a walk the cursor and prompt are set again for the next choice. With no
            // repeat, or a walk that ended without a record, control drops through to end_mode.
            if (get_repeatflag(k.mode, -1)) {
                set_modecursor(CURSOR_SELECT);
                set_prompt(k.prompt);
                break;
            }
        }
        end_mode();
        break;
    case WM_RBUTTONDOWN: end_mode(); break;
    case WM_KEYDOWN:
        if (wparam == VK_F2) {
            walklist_start(k.kind, 0, 0);
            break;
        }
        mode_defaultkeys(main, static_cast<int>(wparam), ref_point().x, ref_point().y);
        break;
    case UM_RESETCURSOR: set_modecursor(CURSOR_SELECT); break;
    default: break;
    }
    return 0;
}

// ---- Change dimension text ----

void change_dimen(HWND main, DIMEN_REC rec)
{
    DIMEN_DIALOG_VALUES& v = dimen_dialog_values();
    // The ends of the dimension line already lie along its direction, so their plain distance is
    // right for horizontal, vertical and sloped ones alike.
    v.length = shown_length(scl_num(pnt_distance(PNT2D{rec.x1, rec.y1, 0}, PNT2D{rec.x2, rec.y2, 0})));
    char text[DIMEN_TEXT_LEN + 1] = {};
    copy_dimentext(text, rec.text, DK_DIMENSION);
    v.dimen_text = text;
    if (run_annotation_dialog(main, "DimenDlg", DimenDlgProc, 0) != 1) {
        end_mode();
        return;
    }
    {
        RubberDC dc;
        // The old figure has to be painted out before its text is overwritten, because drawing
        // uses the text in rec.
        draw_dimen_rec(dc.get(), rec, 16);
        // Clears what a longer old text would otherwise leave behind the new one.
        std::memset(rec.text, 0, sizeof rec.text);
        copy_dimentext(rec.text, v.dimen_text.c_str(), DK_DIMENSION);
        draw_dimen_rec(dc.get(), rec, 13);
    }
    d_put_mem_rec(rec.index, rec);
    set_shown(DK_DIMENSION);
    project_changed();
    // change_dimen is also reached from a walk, so the selection cursor and prompt are set again
    // here.
    if (get_repeatflag(39, -1)) {
        set_modecursor(CURSOR_SELECT);
        set_prompt("SELECT DIMENSION (F2 to walk through list)");
    } else {
        end_mode();
    }
}

}  // namespace

LRESULT cv_deldimen(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    return delete_mode(DEL_DIMEN, main, msg, wparam, lparam);
}
LRESULT cv_delnote(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    return delete_mode(DEL_NOTE, main, msg, wparam, lparam);
}
LRESULT cv_delarrow(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    return delete_mode(DEL_ARROW, main, msg, wparam, lparam);
}

LRESULT cv_chngdimen(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    switch (msg) {
    case UM_STARTMODE: annot::common_start(CURSOR_SELECT, "SELECT DIMENSION (F2 to walk through list)"); break;
    case UM_ENDMODE: annot::finish_mode(CMD_CHNGDIMEN); break;
    case WM_MOUSEMOVE: annot::update_planwindow(annot::pixel_world(lparam_point(lparam))); break;
    case WM_LBUTTONDOWN: {
        POINT px = lparam_point(lparam);
        DIMEN_REC rec;
        if (pick_dimen(px.x, px.y, rec))
            change_dimen(main, rec);
        break;
    }
    case UM_WALKDONE:
        if (LOWORD(wparam) != 0) {
            DIMEN_REC rec;
            get_walked_dimnote(rec);
            change_dimen(main, rec);
        } else {
            end_mode();
        }
        break;
    case WM_RBUTTONDOWN: end_mode(); break;
    case WM_KEYDOWN:
        if (wparam == VK_F2) {
            walklist_start(DK_DIMENSION, 0, 0);
            break;
        }
        mode_defaultkeys(main, static_cast<int>(wparam), ref_point().x, ref_point().y);
        break;
    case UM_RESETCURSOR: set_modecursor(CURSOR_SELECT); break;
    default: break;
    }
    return 0;
}

// ---- Add note ----

namespace {

// The note being placed; it exists only while the mode runs.
std::unique_ptr<DIMEN_REC> g_note;

void note_box(const DIMEN_REC& rec, int mode)
{
    auto font = create_dimenfont(1);
    RubberDC dc;
    draw_note(dc.get(), *font, rec, mode);
}

// A note's angle lies in the direction from its first point to its second, so the second must be
// worked out again each time the first moves.
void note_to(DIMEN_REC& rec, const PNT2D& p)
{
    rec.x1 = p.x;
    rec.y1 = p.y;
    note_setdirection(rec, dimen_dialog_values().note_angle);
}

// Starts with empty text, angle 0 and multiple off, so nothing carries over from the previous
// note. After the dialog the box is drawn once at the cursor, ready for the first mouse move to
// take away.
void new_note(HWND main)
{
    DIMEN_DIALOG_VALUES& v = dimen_dialog_values();
    v.note_text.clear();
    v.note_angle = 0;
    v.note_multiple = 0;
    if (run_annotation_dialog(main, "NoteDlg", NoteDlgProc, 0) != 1) {
        end_mode();
        return;
    }
    DIMEN_REC& rec = *g_note;
    std::memset(rec.text, 0, sizeof rec.text);
    copy_dimentext(rec.text, v.note_text.c_str(), DK_NOTE);
    note_to(rec, annot::cursor_world(main));
    note_box(rec, 6);
    set_modecursor(CURSOR_CROSS2);
    set_prompt("POSITION NOTE");
}

void note_repeat(HWND main)
{
    if (get_repeatflag(46, -1))
        new_note(main);
    else
        end_mode();
}

}  // namespace

LRESULT cv_addnote(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (msg == UM_STARTMODE) {
        g_note = std::make_unique<DIMEN_REC>();
        g_note->kind = DK_NOTE;
        if (annot::common_start(CURSOR_CROSS2, ""))
            new_note(main);
        return 0;
    }
    if (msg == UM_ENDMODE) {
        g_note.reset();
        annot::finish_mode(CMD_ADDNOTE);
        return 0;
    }
    DIMEN_REC* rec = g_note.get();
    if (!rec)
        return 0;
    switch (msg) {
    case WM_MOUSEMOVE: {
        note_box(*rec, 6);
        note_to(*rec, annot::pixel_world(lparam_point(lparam)));
        note_box(*rec, 6);
        annot::update_planwindow(PNT2D{rec->x1, rec->y1, 0});
        break;
    }
    case WM_LBUTTONDOWN: {
        // The box is removed at its old place before the note moves to the click, then drawn for
        // good and stored.
        note_box(*rec, 6);
        note_to(*rec, annot::pixel_world(lparam_point(lparam)));
        note_box(*rec, 13);
        append_dimen(DK_NOTE, PNT2D{rec->x1, rec->y1, 0}, PNT2D{rec->x2, rec->y2, 0}, rec->text);
        set_shown(DK_NOTE);
        project_changed();
        // With multiple set, the same text can be placed again without the dialog. The extra mode
        // 6 draw gives the next mouse move a box to remove.
        if (dimen_dialog_values().note_multiple) {
            note_box(*rec, 6);
            break;
        }
        note_repeat(main);
        break;
    }
    case WM_RBUTTONDOWN:
        note_box(*rec, 6);
        // With multiple set, a right click ends just this series, and the repeat flag decides
        // whether a new text is asked for. Otherwise it ends the mode.
        if (dimen_dialog_values().note_multiple)
            note_repeat(main);
        else
            end_mode();
        break;
    case WM_KEYDOWN: mode_defaultkeys(main, static_cast<int>(wparam), ref_point().x, ref_point().y); break;
    case UM_REDRAWTEMP: note_box(*rec, 6); break;
    case UM_RESETCURSOR: set_modecursor(CURSOR_CROSS2); break;
    default: break;
    }
    return 0;
}

// ---- Change note ----

namespace {

// before keeps the note as it was picked: it is needed to paint out the old figure and to restore
// the old place on a right click. positioning is 0 while a note is being chosen and 1 while it
// follows the mouse.
struct CHNGNOTE_STATE {
    int positioning = 0;
    DIMEN_REC note;
    DIMEN_REC before;
};
std::unique_ptr<CHNGNOTE_STATE> g_chng;

void chngnote_select(CHNGNOTE_STATE& s)
{
    s.positioning = 0;
    set_modecursor(CURSOR_SELECT);
    set_prompt("SELECT NOTE (F2 to walk through list)");
}

void change_note(HWND main, CHNGNOTE_STATE& s, const DIMEN_REC& rec)
{
    s.note = s.before = rec;
    DIMEN_DIALOG_VALUES& v = dimen_dialog_values();
    char text[DIMEN_TEXT_LEN + 1] = {};
    copy_dimentext(text, rec.text, DK_NOTE);
    v.note_text = text;
    // The record holds no angle of its own, so the dialog's value is derived from the two points.
    v.note_angle = pnt_bearing(PNT2D{rec.x1, rec.y1, 0}, PNT2D{rec.x2, rec.y2, 0});
    if (run_annotation_dialog(main, "NoteDlg", NoteDlgProc, 1) != 1) {
        end_mode();
        return;
    }
    std::memset(s.note.text, 0, sizeof s.note.text);
    copy_dimentext(s.note.text, v.note_text.c_str(), DK_NOTE);
    PNT2D p1{s.note.x1, s.note.y1, 0};
    // The cursor is moved to the note so that it starts from its old place; if that fails, the
    // note starts at the cursor instead.
    if (!set_cursor_world(main, p1.x, p1.y))
        p1 = annot::cursor_world(main);
    note_to(s.note, p1);
    // Done only after the dialog is accepted, so a cancelled change leaves the drawing untouched.
    note_box(s.before, 16);
    note_box(s.note, 6);
    s.positioning = 1;
    set_modecursor(CURSOR_CROSS2);
    set_prompt("REPOSITION NOTE");
}

// Expects that the caller has already removed the temporary box. The direction is set again
// because the right click restores only the first point, and the second must follow it.
void chngnote_store(CHNGNOTE_STATE& s)
{
    note_setdirection(s.note, dimen_dialog_values().note_angle);
    note_box(s.before, 16);
    note_box(s.note, 13);
    d_put_mem_rec(s.note.index, s.note);
    set_shown(DK_NOTE);
    project_changed();
    if (get_repeatflag(48, -1))
        chngnote_select(s);
    else
        end_mode();
}

}  // namespace

LRESULT cv_chngnote(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (msg == UM_STARTMODE) {
        g_chng = std::make_unique<CHNGNOTE_STATE>();
        annot::common_start(CURSOR_SELECT, "SELECT NOTE (F2 to walk through list)");
        return 0;
    }
    if (msg == UM_ENDMODE) {
        g_chng.reset();
        annot::finish_mode(CMD_CHNGNOTE);
        return 0;
    }
    CHNGNOTE_STATE* s = g_chng.get();
    if (!s)
        return 0;
    switch (msg) {
    case WM_MOUSEMOVE: {
        PNT2D p = annot::pixel_world(lparam_point(lparam));
        if (s->positioning) {
            note_box(s->note, 6);
            note_to(s->note, p);
            note_box(s->note, 6);
        }
        // The plan window follows the mouse while a note is being chosen as well as while it is
        // moved.
        annot::update_planwindow(p);
        break;
    }
    case WM_LBUTTONDOWN: {
        POINT px = lparam_point(lparam);
        if (!s->positioning) {
            DIMEN_REC rec;
            if (pick_note(px.x, px.y, rec))
                change_note(main, *s, rec);
            break;
        }
        note_box(s->note, 6);
        note_to(s->note, annot::pixel_world(px));
        chngnote_store(*s);
        break;
    }
    case WM_RBUTTONDOWN:
        // While a note is being placed, a right click does not cancel the change: the new text and
        // angle are kept and stored at the old place. While choosing, it ends the mode.
        if (!s->positioning) {
            end_mode();
            break;
        }
        note_box(s->note, 6);
        s->note.x1 = s->before.x1;
        s->note.y1 = s->before.y1;
        chngnote_store(*s);
        break;
    case UM_WALKDONE:
        // A walked note is ignored while another is being placed; a walk without a result ends the
        // mode.
        if (LOWORD(wparam) != 0 && !s->positioning) {
            DIMEN_REC rec;
            get_walked_dimnote(rec);
            change_note(main, *s, rec);
        } else if (LOWORD(wparam) == 0) {
            end_mode();
        }
        break;
    case WM_KEYDOWN:
        if (wparam == VK_F2 && !s->positioning) {
            walklist_start(DK_NOTE, 0, 0);
            break;
        }
        mode_defaultkeys(main, static_cast<int>(wparam), ref_point().x, ref_point().y);
        break;
    case UM_REDRAWTEMP:
        if (s->positioning)
            note_box(s->note, 6);
        break;
    case UM_RESETCURSOR: set_modecursor(s->positioning ? CURSOR_CROSS2 : CURSOR_SELECT); break;
    default: break;
    }
    return 0;
}

// ---- Add arrow ----

namespace {

// step 0 waits for the head, 1 for the tail.
struct ADDARROW_STATE {
    int step = 0;
    PNT2D head, tail;
};
std::unique_ptr<ADDARROW_STATE> g_arrow;

// Drawn with mode 6, so a second call with the same ends takes the arrow away again. Callers must
// not change head or tail between the two.
void arrow_band(ADDARROW_STATE& s)
{
    RubberDC dc;
    draw_arrow(dc.get(), s.head.x, s.head.y, s.tail.x, s.tail.y, 6);
}

// Snapping and ortho work from the reference point in both steps, for the tail too, not from the
// arrow's head.
PNT2D arrow_input(LPARAM lparam)
{
    POINT px = lparam_point(lparam);
    PNT2D r = annot::refpnt(), p;
    get_inputpoint(px.x, px.y, p.x, p.y, PICK_ANY, IS_ORTHO | IS_SNAP_XY, r.x, r.y);
    return p;
}

// Drawing at the old place, moving and drawing at the new one keeps a single marker on view; the
// order matters.
void arrow_marker(const PNT2D& p)
{
    RubberDC dc;
    snapmarker_draw(dc.get());
    snapmarker_set(1, p.x, p.y);
    snapmarker_draw(dc.get());
}

// The tail starts on the head, so the first band has no length, yet it must be drawn: in step 1
// each mouse move begins by removing a band.
void arrow_head_fixed(HWND main, ADDARROW_STATE& s, const PNT2D& p)
{
    s.head = s.tail = p;
    arrow_band(s);
    set_cursor_world(main, p.x, p.y);
    PNT2D r = annot::refpnt();
    coorddisp_points(p.x, p.y, r.x, r.y, 0);
    // From here on the second display measures from the head, so it starts at zero.
    coorddisp_points(p.x, p.y, p.x, p.y, 1);
    s.step = 1;
    set_prompt("INPUT ARROW TAIL     A (Adjust)     R (Reference)");
}

void arrow_store(HWND main, ADDARROW_STATE& s, const PNT2D& p)
{
    // Must come before s.tail changes, since the band can be removed only with the ends it was
    // drawn with.
    arrow_band(s);
    {
        RubberDC dc;
        snapmarker_draw(dc.get());
    }
    snapmarker_off();
    s.tail = p;
    {
        RubberDC dc;
        draw_arrow(dc.get(), s.head.x, s.head.y, s.tail.x, s.tail.y, 13);
    }
    // An arrow has no text, hence the null.
    append_dimen(DK_ARROW, s.head, s.tail, nullptr);
    set_shown(DK_ARROW);
    project_changed();
    if (get_repeatflag(59, -1) == 1) {
        s.step = 0;
        set_prompt("INPUT ARROW HEAD     A (Adjust)     R (Reference)");
        // Brings up the marker for the next head without waiting for the user to move the mouse.
        refresh_mousemove(main);
    } else {
        end_mode();
    }
}

}  // namespace

LRESULT cv_addarrow(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (msg == UM_STARTMODE) {
        g_arrow = std::make_unique<ADDARROW_STATE>();
        snapmarker_off();
        if (annot::common_start(CURSOR_CROSS2, "INPUT ARROW HEAD     A (Adjust)     R (Reference)"))
            refresh_mousemove(main);
        return 0;
    }
    if (msg == UM_ENDMODE) {
        snapmarker_off();
        g_arrow.reset();
        annot::finish_mode(CMD_ADDARROW);
        return 0;
    }
    ADDARROW_STATE* s = g_arrow.get();
    if (!s)
        return 0;
    // Fetched for each message, so a changed reference point counts from the next one.
    PNT2D r = annot::refpnt();
    switch (msg) {
    case WM_MOUSEMOVE: {
        PNT2D p = arrow_input(lparam);
        arrow_marker(p);
        if (s->step == 0) {
            s->head = p;
            coorddisp_points(p.x, p.y, r.x, r.y, 0);
            coorddisp_points(p.x, p.y, r.x, r.y, 1);
        } else {
            arrow_band(*s);
            s->tail = p;
            arrow_band(*s);
            coorddisp_points(p.x, p.y, r.x, r.y, 0);
            coorddisp_points(p.x, p.y, s->head.x, s->head.y, 1);
        }
        annot::update_planwindow(p);
        break;
    }
    case WM_LBUTTONDOWN:
        if (s->step == 0)
            arrow_head_fixed(main, *s, arrow_input(lparam));
        else
            arrow_store(main, *s, arrow_input(lparam));
        break;
    case WM_RBUTTONDOWN: {
        // A band is on the screen only in step 1; drawing it in step 0 would leave one behind.
        if (s->step == 1)
            arrow_band(*s);
        RubberDC dc;
        snapmarker_draw(dc.get());
        snapmarker_off();
        end_mode();
        break;
    }
    case WM_KEYDOWN: {
        const int key = static_cast<int>(wparam);
        if (key == 'A') {
            PNT2D p;
            // The offset applies to the point now being entered, the head or the tail. When no
            // point comes back, nothing changes; otherwise it is handled like a click there.
            if (!annot::ask_offset(main, s->step == 0 ? s->head : s->tail, r, p))
                break;
            if (s->step == 0)
                arrow_head_fixed(main, *s, p);
            else
                arrow_store(main, *s, p);
        } else if (key == 'R') {
            toolbar_setbutton(REFPOINT_BUTTON, 1);
            start_mode(MODE_REFPOINT, 0);
        } else {
            mode_defaultkeys(main, key, r.x, r.y);
        }
        break;
    }
    case UM_RESETCURSOR: set_modecursor(CURSOR_CROSS2); break;
    // Draws the band and the marker anew, so that the next mouse move finds both to remove.
    case UM_REDRAWTEMP: {
        if (s->step == 1)
            arrow_band(*s);
        RubberDC dc;
        snapmarker_draw(dc.get());
        break;
    }
    default: break;
    }
    return 0;
}

// The numbers are repeated in the get_repeatflag calls and the DELETE_KIND entries above, and must
// be changed together with them.
void install_dimension_modes()
{
    register_modeproc(37, cv_adddimen);
    register_modeproc(38, cv_deldimen);
    register_modeproc(39, cv_chngdimen);
    register_modeproc(46, cv_addnote);
    register_modeproc(47, cv_delnote);
    register_modeproc(48, cv_chngnote);
    register_modeproc(59, cv_addarrow);
    register_modeproc(60, cv_delarrow);
}
