// Mode 86: placing rectangular cutouts with the cutout wizard.
#include "app/sections/cutoutwizard.h"

#include <cmath>
#include <memory>
#include <new>

#include "app/sections/addroof.h"
#include "app/shell/mainwnd.h"
#include "app/sections/materialcheck.h"
#include "planview/modes/appmsg.h"
#include "planview/draw/drawobjects.h"
#include "planview/modes/inputpnt.h"
#include "planview/modes/modes.h"
#include "planview/modes/pickdist.h"
#include "planview/bars/prompt.h"
#include "planview/draw/rubberband.h"
#include "planview/modes/outline_entry.h"
#include "planview/draw/screendraw.h"
#include "planview/modes/sectchoose.h"
#include "planview/bars/selbar.h"
#include "planview/bars/toolwindows.h"
#include "planview/hooks/viewhooks.h"
#include "planview/draw/viewmap.h"
#include "editing/modetable.h"
#include "geometry/plan_scale.h"
#include "materials/picklists.h"
#include "model/matlistdraw.h"
#include "model/message.h"
#include "model/planview_hooks.h"
#include "model/points.h"
#include "model/shellhooks.h"
#include "model/secinfo.h"
#include "model/sections.h"
#include "model/sectnames.h"
#include "model/settings.h"
#include "model/storehooks.h"
#include "model/units.h"
#include "model/winutil.h"
#include "platform/dialog.h"
#include "platform/mousepos.h"
#include "platform/user.h"

namespace {

constexpr int PICK_ALL = 0xFFFF;
constexpr const char* PLACE_PROMPT =
    "PLACE CUTOUT    A (Adjust)    R (Reference)    T (Toggle Locator Point)    P (Properties)";

// Created at mode start and freed at mode end. Since the end handler destroys the object, code
// that calls end_mode() returns at once without touching its state reference again.
std::unique_ptr<CUTOUTWIZARD_STATE> g_state;

PNT2D refpnt() { return PNT2D{ref_point().x, ref_point().y, 0}; }

// The input point of a client pixel, with every snap option against the
// reference point.
PNT2D input_at(int px, int py)
{
    double x = 0, y = 0;
    get_inputpoint(px, py, x, y, PICK_ALL, IS_ORTHO | IS_SNAP_XY, ref_point().x, ref_point().y);
    return PNT2D{x, y, 0};
}
PNT2D input_at(LPARAM lparam)
{
    POINT p = lparam_point(lparam);
    return input_at(p.x, p.y);
}
PNT2D input_at_cursor(HWND main)
{
    POINT c{};
    GetCursorPos(&c);
    ScreenToClient(main, &c);
    return input_at(c.x, c.y);
}

// The preview rectangle at the placement point, inverting: drawn twice it
// is gone.
void draw_preview(HDC dc, const CUTOUTWIZARD_STATE& s)
{
    const CUTOUTWIZARD_VALUES& v = cutoutwizard_values();
    auto c = cutoutwizard_corners(s.place, s.locator, v.width, v.height);
    // Starting at the last corner lets the four strokes of the loop close the rectangle.
    world_moveto(dc, c[3].x, c[3].y);
    for (const PNT2D& p : c)
        world_lineto(dc, p.x, p.y);
}

// Erases (or draws) the preview and the snap marker in one pass.
void toggle_figures(const CUTOUTWIZARD_STATE& s, bool marker)
{
    HDC dc = init_mem_hdc(HDC_PLANVIEW, 86);
    if (!dc)
        return;
    // With a black pen this mode inverts the pixels under the line, so a second identical pass
    // restores them. Place, locator, width and height must therefore be the same when erasing as
    // when drawing; change them only between an erase and the next draw.
    int rop = SetROP2(dc, R2_NOTXORPEN);
    HGDIOBJ pen = SelectObject(dc, GetStockObject(BLACK_PEN));
    draw_preview(dc, s);
    SelectObject(dc, pen);
    SetROP2(dc, rop);
    if (marker)
        snapmarker_draw(dc);
    release_mem_hdc(dc, HDC_PLANVIEW, 86);
}

// Draws the marker once more to take it off the screen, then switches it off. The order matters,
// because the drawing needs the marker still set. Without a device context it is still switched
// off.
void forget_marker()
{
    HDC dc = init_mem_hdc(HDC_PLANVIEW, 86);
    if (dc) {
        snapmarker_draw(dc);
        release_mem_hdc(dc, HDC_PLANVIEW, 86);
    }
    snapmarker_off();
}

void read_wizard_values()
{
    CUTOUTWIZARD_VALUES& v = cutoutwizard_values();
    ini_get_int(INI_SECTION, "cutoutwizard_type", 0, v.type);
    if (v.type < 0 || v.type > 2)
        v.type = 0;
    ini_get_double(INI_SECTION, "cutoutwizard_width", "4.0", v.width);
    ini_get_double(INI_SECTION, "cutoutwizard_height", "4.0", v.height);
    // Loads the rows of all three types at once, so switching the type in the dialog needs no
    // further read from the project.
    for (int k = 0; k < 3; ++k) {
        auto& r = v.rows[static_cast<std::size_t>(k)];
        cutoutdetails_get(k, r[0].add, r[0].material, r[1].add, r[1].material, r[2].add, r[2].material);
    }
}

void write_wizard_values()
{
    const CUTOUTWIZARD_VALUES& v = cutoutwizard_values();
    {
        // The inner block ends the batch's lifetime before the project values are written below,
        // keeping the settings file writes apart from the project's.
        SettingsBatch batch;
        ini_put_int(INI_SECTION, "cutoutwizard_type", v.type);
        ini_put_double(INI_SECTION, "cutoutwizard_width", v.width);
        ini_put_double(INI_SECTION, "cutoutwizard_height", v.height);
    }
    for (int k = 0; k < 3; ++k) {
        const auto& r = v.rows[static_cast<std::size_t>(k)];
        cutoutdetails_put(k, r[0].add, r[0].material, r[1].add, r[1].material, r[2].add, r[2].material);
    }
}

void start_placing(HWND main, CUTOUTWIZARD_STATE& s)
{
    s.step = 1;
    set_prompt(PLACE_PROMPT);
    set_modecursor(CURSOR_CROSS2);
    // The placement point must be set before the first draw, because the first mouse move erases
    // the preview at exactly this point. No marker is drawn yet, as none has been set.
    s.place = input_at_cursor(main);
    toggle_figures(s, false);
    refresh_mousemove(main);
}

// Opens the dialog and goes on by its answer.
void wizard_dialog(HWND main, CUTOUTWIZARD_STATE& s)
{
    set_prompt("");
    worldmap_enable(0);
    enable_planwindow(0);
    INT_PTR result = DialogBoxParamA(nullptr, "CutoutWizardDlg", main, CutoutWizardDlgProc, 0);
    worldmap_enable(1);
    enable_planwindow(1);
    // Repaints at once what the dialog covered. A paint left pending until the preview is up would
    // wipe it, and the next erasing pass would then draw a stray rectangle instead.
    InvalidateRect(main, nullptr, TRUE);
    UpdateWindow(main);
    if (result >= 2 && result <= 4) {
        static constexpr const char* CAPTIONS[3] = {"WIDTH", "HEIGHT", "RECTANGLE"};
        // Maps the Specify results 2, 3 and 4 to the measure targets 0, 1 and 2: result 3 becomes
        // 1, with the caption "HEIGHT". The values typed so far stay in memory and reappear when
        // the dialog reopens.
        s.measure = static_cast<int>(result) - 2;
        s.step = CUTOUTWIZARD_MEASURING;
        pickdist_start(CAPTIONS[s.measure], s.measure == 2 ? PICKDIST_RECT : PICKDIST_LINE);
        return;
    }
    // Cancel (1) ends the mode, and so does -1 from a dialog that could not be created. Only OK
    // goes on to store the values and start placing.
    if (result != 0) {
        end_mode();
        return;
    }
    write_wizard_values();
    start_placing(main, s);
}

void on_start(HWND main)
{
    try {
        g_state = std::make_unique<CUTOUTWIZARD_STATE>();
    } catch (const std::bad_alloc&) {
        show_stringmsg(MSG_OUT_OF_MEMORY, "cv_cutoutwizard");
        // There is no state object at this point, so the mode is reset and its button released
        // directly instead of through end_mode().
        set_current_mode(0);
        toolbar_setbutton(CUTOUTWIZARD_COMMAND, 0);
        return;
    }
    if (!project_flags().project_open) {
        show_stringmsg(MSG_NO_PROJECT, nullptr);
        end_mode();
        return;
    }
    if (require_section_kind(SKM_REGULAR | SKM_BARREL | SKM_CONE | SKM_DOME) == 0) {
        end_mode();
        return;
    }
    snapmarker_off();
    disable_menubar();
    giline_disable();
    toolbar_setoptions(0, 1, 1, 1, 1);
    CUTOUTWIZARD_STATE& s = *g_state;
    s.locator = 0;
    read_wizard_values();
    // Step 0 makes the mode procedure ignore input while the dialog is up; a modal dialog's
    // message loop still delivers messages to the main window.
    s.step = 0;
    wizard_dialog(main, s);
}

void on_end()
{
    snapmarker_off();
    g_state.reset();
    mode_finish_ui(0, CUTOUTWIZARD_COMMAND);
    mode_end_checkpoint(CUTOUTWIZARD_COMMAND);
}

// ---- Step 1031: measuring ----

void measuring(HWND main, CUTOUTWIZARD_STATE& s, UINT msg, WPARAM wparam, LPARAM lparam)
{
    double a = 0, b = 0;
    int answer = pickdist_message(main, msg, wparam, lparam, a, b);
    if (answer == PICKDIST_GOING_ON)
        return;
    // Only a completed measurement changes the size: one distance for width or height, two for the
    // rectangle. With any other final answer the old values stay, and in both cases the dialog
    // opens again showing the current ones.
    if (answer == PICKDIST_TAKEN) {
        CUTOUTWIZARD_VALUES& v = cutoutwizard_values();
        if (s.measure == 2) {
            v.width = a;
            v.height = b;
        } else if (s.measure == 1) {
            v.height = a;
        } else {
            v.width = a;
        }
    }
    s.step = 0;
    wizard_dialog(main, s);
}

// ---- Step 1: placing ----

void adjust_key(HWND main, CUTOUTWIZARD_STATE& s)
{
    forget_marker();
    set_modecursor(CURSOR_ARROW);
    PNT2D ref = refpnt();
    double u = world_units_per_foot();
    // Turns the world distance from the reference point into feet for the input fields: at 10
    // world units per foot, a point 25 units away shows 2.5. The absolute value drops the
    // direction, so the old point is handed to offset_by_scaled together with the typed distances.
    double h = std::fabs(s.place.x - ref.x) / u, v = std::fabs(s.place.y - ref.y) / u;
    // The preview is taken off before the values are asked for, so nothing is left on the plan if
    // the entry is cancelled, and cutoutwizard_place starts with a clean view.
    toggle_figures(s, false);
    if (!cmdline_getvalues(main, "HORIZONTAL:", "VERTICAL:", h, v, UT_FEET, UT_FEET)) {
        end_mode();
        return;
    }
    PNT2D p;
    offset_by_scaled(s.place, ref, h, v, p);
    s.place = p;
    cutoutwizard_place(main, s);
}

void placing_key(HWND main, CUTOUTWIZARD_STATE& s, int key)
{
    switch (key) {
    case 'A': adjust_key(main, s); return;
    case 'P':
        // Both figures are erased here because the dialog may change the size, after which the old
        // rectangle could no longer be matched.
        toggle_figures(s, true);
        snapmarker_off();
        s.step = 0;
        wizard_dialog(main, s);
        return;
    case 'T':
        toggle_figures(s, false);
        // Steps through 0, 1, 2, 3, 4 and back to 0; a value outside that range continues at 1.
        // The preview is erased with the old locator and drawn with the new one, while the marker
        // stays put because the point itself does not move.
        s.locator = s.locator >= 0 && s.locator < 4 ? s.locator + 1 : s.locator == 4 ? 0 : 1;
        toggle_figures(s, false);
        return;
    case 'R':
        toolbar_setbutton(10703, 1);
        start_mode(MODE_REFPOINT, 0);
        return;
    default: mode_defaultkeys(main, key, ref_point().x, ref_point().y); return;
    }
}

void placing(HWND main, CUTOUTWIZARD_STATE& s, UINT msg, WPARAM wparam, LPARAM lparam)
{
    switch (msg) {
    case WM_MOUSEMOVE: {
        PNT2D p = input_at(lparam);
        // The old figures are erased before the point and the marker change, then drawn at the new
        // position. Swapping these steps would leave a trail of rectangles behind the mouse.
        toggle_figures(s, true);
        s.place = p;
        snapmarker_set(1, p.x, p.y);
        toggle_figures(s, true);
        if (view_hooks().update_planwindow)
            view_hooks().update_planwindow(p.x, p.y);
        coorddisp_points(p.x, p.y, ref_point().x, ref_point().y, 0);
        coorddisp_points(p.x, p.y, ref_point().x, ref_point().y, 1);
        return;
    }
    case WM_LBUTTONDOWN: {
        // The point comes from the click itself, not from the last mouse move, but the erase must
        // still use the stored point, so it is assigned afterwards.
        PNT2D p = input_at(lparam);
        toggle_figures(s, true);
        s.place = p;
        snapmarker_off();
        cutoutwizard_place(main, s);
        return;
    }
    case WM_RBUTTONDOWN:
        toggle_figures(s, true);
        snapmarker_off();
        end_mode();
        return;
    case WM_KEYDOWN: placing_key(main, s, static_cast<int>(wparam)); return;
    case UM_RESETCURSOR: set_modecursor(CURSOR_CROSS2); return;
    case UM_REDRAWTEMP: toggle_figures(s, true); return;
    default: return;
    }
}

// ---- The dialog ----

constexpr int WZ_TYPE = 100, WZ_WIDTH = 101, WZ_HEIGHT = 102, WZ_OK = 110, WZ_CANCEL = 111, WZ_SPECIFY_WIDTH = 120,
              WZ_SPECIFY_HEIGHT = 121, WZ_SPECIFY_RECT = 122, WZ_WIDTH_UNIT = 130, WZ_HEIGHT_UNIT = 131,
              WZ_GROUP = 500;
// Row r: check box 160 + r, label 150 + r, material combo 103 + r.
constexpr int row_check(int r) { return 160 + r; }
constexpr int row_label(int r) { return 150 + r; }
// The row ids (103 to 105, 150 to 152, 160 to 162) must stay clear of the WZ_ ids, because the
// command handler tests the rows before the buttons and would swallow a shared id.
constexpr int row_combo(int r) { return 103 + r; }

// The type whose rows the controls show now. It follows the type list at once, whereas the stored
// type changes only when the dialog is read, so row edits are filed under this one.
int g_shown_type = 0;

void layout_rows(HWND dialog, int type)
{
    // Also catches the -1 that the type list gives when nothing is selected.
    g_shown_type = type >= 0 && type <= 2 ? type : 0;
    bool plain = g_shown_type == 0;
    static constexpr const char* GROUPS[3] = {"Cutout Details", "Door Cutout Details", "Window Cutout Details"};
    SetDlgItemTextA(dialog, WZ_GROUP, GROUPS[g_shown_type]);
    SetDlgItemTextA(dialog, row_label(0), plain ? "Sidew&all:" : "J&amb:");
    SetDlgItemTextA(dialog, row_label(1), plain ? "H&eadwall:" : "H&eader:");
    SetDlgItemTextA(dialog, row_label(2), "&Sill:");
    const auto& rows = cutoutwizard_values().rows[static_cast<std::size_t>(g_shown_type)];
    for (int r = 0; r < 3; ++r) {
        // Rows are shown as well as hidden, since switching from a plain cutout to a door or
        // window has to bring the sill row back.
        bool shown = !(plain && r == 2);
        for (int id : {row_check(r), row_label(r), row_combo(r)})
            ShowWindow(GetDlgItem(dialog, id), shown ? SW_SHOW : SW_HIDE);
        if (shown)
            init_materialcheck(dialog, row_combo(r), rows[static_cast<std::size_t>(r)].material, row_check(r),
                               rows[static_cast<std::size_t>(r)].add);
    }
}

void init_wizarddlg(HWND dialog)
{
    center_window(dialog);
    const CUTOUTWIZARD_VALUES& v = cutoutwizard_values();
    HWND type = GetDlgItem(dialog, WZ_TYPE);
    for (const char* t : {"Cutout", "Door Cutout", "Window Cutout"})
        SendMessageA(type, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
    // The list index doubles as the type number, so the strings above must stay in the order 0, 1,
    // 2.
    SendMessageA(type, CB_SETCURSEL, static_cast<WPARAM>(v.type >= 0 && v.type <= 2 ? v.type : 0), 0);
    SetFocus(type);
    set_dlg_value(dialog, WZ_WIDTH, v.width, 12, 4, 0, UT_FEET);
    set_unit_label(GetDlgItem(dialog, WZ_WIDTH_UNIT), UT_FEET);
    set_dlg_value(dialog, WZ_HEIGHT, v.height, 12, 4, 0, UT_FEET);
    set_unit_label(GetDlgItem(dialog, WZ_HEIGHT_UNIT), UT_FEET);
    layout_rows(dialog, v.type);
}

// Reads only type and size. The detail rows are not collected here because the command handler
// stores each change as it is made.
void read_wizarddlg(HWND dialog)
{
    CUTOUTWIZARD_VALUES& v = cutoutwizard_values();
    int type = static_cast<int>(SendDlgItemMessageA(dialog, WZ_TYPE, CB_GETCURSEL, 0, 0));
    v.type = type >= 0 && type <= 2 ? type : 0;
    v.width = get_dlg_value(dialog, WZ_WIDTH, 12, UT_FEET);
    v.height = get_dlg_value(dialog, WZ_HEIGHT, 12, UT_FEET);
}

}  // namespace

CUTOUTWIZARD_STATE* cutoutwizard_state() { return g_state.get(); }

CUTOUTWIZARD_VALUES& cutoutwizard_values()
{
    static CUTOUTWIZARD_VALUES values;
    return values;
}

std::array<PNT2D, 4> cutoutwizard_corners(const PNT2D& p, int locator, double width, double height)
{
    double u = world_units_per_foot();
    double w = width * u, h = height * u;
    PNT2D c1 = p;
    // Finds C1 from the locator; 0 and unknown values take p itself. With 10 units per foot, 4 by
    // 3 feet and p at (100, 100), locator 2 gives C1 (140, 70), which puts C3 at (100, 100), the
    // given point. Locator 4 gives C1 (120, 85) and C3 (80, 115), centred on it.
    switch (locator) {
    case 1: c1 = PNT2D{p.x + w, p.y, 0}; break;
    case 2: c1 = PNT2D{p.x + w, p.y - h, 0}; break;
    case 3: c1 = PNT2D{p.x, p.y - h, 0}; break;
    case 4: c1 = PNT2D{p.x + w / 2.0, p.y - h / 2.0, 0}; break;
    default: break;
    }
    return {c1, PNT2D{c1.x - w, c1.y, 0}, PNT2D{c1.x - w, c1.y + h, 0}, PNT2D{c1.x, c1.y + h, 0}};
}

// Expects the preview to be off the screen already, as both callers see to. Each exit goes through
// back_to_placing, which draws it once; a preview still showing would be inverted away instead.
int cutoutwizard_place(HWND main, CUTOUTWIZARD_STATE& s)
{
    const CUTOUTWIZARD_VALUES& v = cutoutwizard_values();
    auto c = cutoutwizard_corners(s.place, s.locator, v.width, v.height);
    auto back_to_placing = [&] {
        s.step = 1;
        toggle_figures(s, false);
        set_prompt(PLACE_PROMPT);
        set_modecursor(CURSOR_CROSS2);
        refresh_mousemove(main);
    };
    // A corner at a negative coordinate would read as a list marker.
    for (const PNT2D& p : c)
        if (p.x < 0.0 || p.y < 0.0) {
            show_stringmsg(601, nullptr);
            back_to_placing();
            return 0;
        }
    HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    if (HDC dc = init_mem_hdc(HDC_PLANVIEW, 87)) {
        draw_refpoint(dc);
        // The modulo closes the outline: the fourth edge runs from corner 3 back to corner 0.
        for (int i = 0; i < 4; ++i)
            draw_fixed_edge(dc, c[static_cast<std::size_t>(i)], c[static_cast<std::size_t>((i + 1) % 4)],
                            program_settings().colors.outline, 0);
        draw_refpoint(dc);
        release_mem_hdc(dc, HDC_PLANVIEW, 87);
    }
    SECT_REC parent;
    if (get_current_section(parent, 1) != 0) {
        SetCursor(previous);
        back_to_placing();
        return 0;
    }
    char name[SECT_NAME_LEN + 1] = {};
    make_unique_name(name, parent.name);
    set_current_detail(-1);
    if (create_section(name, SK_CUTOUT) != 1) {
        SetCursor(previous);
        back_to_placing();
        return 0;
    }
    // Each call's result is passed to the next as its predecessor, chaining the four corners in
    // order; -1 marks the first as having none.
    int prev = -1;
    for (const PNT2D& p : c)
        prev = add_pnt(PL_OUTLINE, p.x, p.y, 0.0, -1.0, 0.0, 0.0, 0, prev, -1);
    place_newsect(1, parent.name);
    SECT_REC rec;
    INF_REC info;
    // The record is fetched again because parent was read before the section was created. If
    // either read fails, the slope is left as it is.
    if (get_current_section(rec, 1) == 0 && i_get_rec(rec.info_index, info) != -1) {
        info.outline_slope = 0.0;
        i_put_rec(rec.info_index, info);
    }
    start_sec(0, parent.number);

    ADDROOF_STATE outline;
    outline.count = 4;
    for (std::size_t i = 0; i < 4; ++i)
        outline.points[i] = c[i];
    // A copy on purpose: filling the plain cutout's bottom from its top must not alter the
    // wizard's stored rows.
    auto rows = v.rows[static_cast<std::size_t>(v.type >= 0 && v.type <= 2 ? v.type : 0)];
    if (v.type != 1 && v.type != 2)
        rows[2] = rows[1];
    add_cutoutdetails(outline, v.type, rows[0].add, rows[0].material, rows[1].add, rows[1].material, rows[2].add,
                      rows[2].material);

    set_hilitesection();
    refill_selection_bar();
    project_changed();
    SetCursor(previous);
    // In this step the mode procedure drops messages that arrive during the redraw. A
    // UM_REDRAWTEMP handled there would draw the preview, and the draw in back_to_placing would
    // then remove it.
    s.step = CUTOUTWIZARD_REDRAWING;
    redraw_view(1, 1);
    back_to_placing();
    return 1;
}

INT_PTR CutoutWizardDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_INITDIALOG: init_wizarddlg(dialog); return FALSE;
    case WM_MEASUREITEM: return measure_matlist_item(reinterpret_cast<MEASUREITEMSTRUCT*>(lparam));
    case WM_DRAWITEM: return draw_matlist_item(reinterpret_cast<const DRAWITEMSTRUCT*>(lparam), 0);
    case WM_COMMAND: {
        int id = LOWORD(wparam);
        int code = HIWORD(wparam);
        // Looked up anew for each command, so an edit lands in the type on display. Edits stay in
        // memory even after Cancel, but the next mode start reads all rows from the project again.
        auto& rows = cutoutwizard_values().rows[static_cast<std::size_t>(g_shown_type)];
        if (id == WZ_TYPE) {
            if (code == CBN_SELCHANGE)
                layout_rows(dialog, static_cast<int>(SendDlgItemMessageA(dialog, WZ_TYPE, CB_GETCURSEL, 0, 0)));
            return TRUE;
        }
        for (int r = 0; r < 3; ++r) {
            if (id == row_combo(r)) {
                if (code == CBN_SELCHANGE) {
                    int m = get_material_entry(GetDlgItem(dialog, id), 1);
                    // Numbers outside -1 to 999 become -1, the same range valid_cutout_material
                    // keeps.
                    rows[static_cast<std::size_t>(r)].material = m < -1 || m > 999 ? -1 : m;
                }
                return TRUE;
            }
            if (id == row_check(r)) {
                if (code == BN_CLICKED) {
                    rows[static_cast<std::size_t>(r)].add = IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 1 : 0;
                    enable_bycheck(dialog, row_combo(r), id);
                }
                return TRUE;
            }
        }
        switch (id) {
        // 0 means OK here, so Cancel needs a code of its own, 1. The Specify buttons read the
        // fields first, so that typed values survive the trip to the plan; Cancel skips that.
        case WZ_OK: read_wizarddlg(dialog); EndDialog(dialog, 0); return TRUE;
        case WZ_SPECIFY_WIDTH: read_wizarddlg(dialog); EndDialog(dialog, 2); return TRUE;
        case WZ_SPECIFY_HEIGHT: read_wizarddlg(dialog); EndDialog(dialog, 3); return TRUE;
        case WZ_SPECIFY_RECT: read_wizarddlg(dialog); EndDialog(dialog, 4); return TRUE;
        case WZ_CANCEL:
        case IDCANCEL: EndDialog(dialog, 1); return TRUE;
        default: break;
        }
        break;
    }
    default: break;
    }
    return FALSE;
}

LRESULT cv_cutoutwizard_proc(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    // Start and end are handled ahead of the null check, because the start is what creates the
    // state.
    if (msg == UM_STARTMODE) {
        on_start(main);
        return 0;
    }
    if (msg == UM_ENDMODE) {
        on_end();
        return 0;
    }
    CUTOUTWIZARD_STATE* s = g_state.get();
    if (!s)
        return 0;
    // Steps 0 and 666 match neither branch, which is how input is ignored during the dialog and
    // the redraw.
    if (s->step == CUTOUTWIZARD_MEASURING)
        measuring(main, *s, msg, wparam, lparam);
    else if (s->step == 1)
        placing(main, *s, msg, wparam, lparam);
    return 0;
}

void install_cutoutwizard_mode() { register_modeproc(CUTOUTWIZARD_MODE, cv_cutoutwizard_proc); }
