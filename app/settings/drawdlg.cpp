/*
 * Edits the drawing options and keeps named sets of them as templates. run_drawdlg publishes a
 * state through g_state and runs the modal dialog, whose WM_INITDIALOG loads the templates and
 * shows the program settings. Picking a template changes only the controls; the settings are
 * written from the controls on OK. Saving or deleting a template changes the list in g_state,
 * which end_drawdlg writes on OK and on Cancel alike. The Save As dialog hands its answer back
 * through g_saveas_name.
 */
#include "app/settings/drawdlg.h"

#include <cstdio>
#include <new>
#include <string>

#include "annotations/dxfunderlay.h"
#include "planview/draw/drawoptions.h"
#include "model/winutil.h"
#include "model/message.h"
#include "model/settings.h"
#include "model/winutil.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/user.h"

namespace {

enum : int {
    IDC_TEMPLATES = 150,
    IDC_SAVEAS = 151,
    IDC_DELETE = 152,
    IDC_DXFLAYERS = 450,
    IDC_TEMPLATENAME = 100,
};

// The check box of each template flag, in record order.
constexpr int FLAG_BOXES[DT_FLAGS] = {113, 116, 135, 136, 134, 130, 131, 132, 110, 111, 112, 115, 114, 133};

struct DrawDlgState {
    DrawingTemplates templates;
    bool dxflayers_changed = false;
};
// Points at the state on run_drawdlg's stack, so it is valid only while that call runs.
// DrawDlgProc uses it without a null test.
DrawDlgState* g_state = nullptr;

// What the Save As dialog answers.
std::string g_saveas_name;

LRESULT item(HWND dlg, int id, UINT msg, WPARAM wparam = 0, LPARAM lparam = 0)
{
    return SendDlgItemMessageA(dlg, id, msg, wparam, lparam);
}

void enable(HWND dlg, int id, bool on) { EnableWindow(GetDlgItem(dlg, id), on ? TRUE : FALSE); }

// Greys what the coverage mode (a radio id) does not draw.
void apply_enabling(HWND dlg, int coverage)
{
    const bool outline = coverage == COVERAGE_OUTLINE, planes = coverage == COVERAGE_PLANES;
    const bool layout = coverage == COVERAGE_LAYOUT;
    // Greying leaves a box's check mark alone, and read_drawdlg_options reads greyed boxes too, so
    // a hidden choice survives a change of mode.
    enable(dlg, 116, !outline);
    enable(dlg, 134, !outline);
    enable(dlg, 135, layout);
    enable(dlg, 136, layout);
    for (int id : {130, 131, 132})
        enable(dlg, id, !planes);
}

void set_coverage(HWND dlg, int coverage)
{
    CheckRadioButton(dlg, COVERAGE_GRID_LENGTHS, COVERAGE_OUTLINE, coverage);
    apply_enabling(dlg, coverage);
}

void show_drawoptions(HWND dlg)
{
    item(dlg, IDC_TEMPLATES, LB_RESETCONTENT);
    for (const DRAWING_TEMPLATE& t : g_state->templates)
        item(dlg, IDC_TEMPLATES, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.name.c_str()));
    // With no row selected the boxes stand for the program settings and not for a template.
    item(dlg, IDC_TEMPLATES, LB_SETCURSEL, static_cast<WPARAM>(-1));
    set_coverage(dlg, program_settings().draw_coverage);
    for (int f = 0; f < DT_FLAGS; ++f)
        CheckDlgButton(dlg, FLAG_BOXES[f], drawoption_flag(f) ? BST_CHECKED : BST_UNCHECKED);
    enable(dlg, IDC_DXFLAYERS, dxf_underlay_loaded() != 0);
    SetFocus(GetDlgItem(dlg, IDC_TEMPLATES));
}

std::string selected_name(HWND dlg)
{
    int sel = static_cast<int>(item(dlg, IDC_TEMPLATES, LB_GETCURSEL));
    if (sel < 0)
        return {};
    char text[DRAWINGTEMPLATE_NAME_MAX + 2] = {};
    // LB_GETTEXT takes no buffer size, so the length is tested first. A longer text gives an empty
    // name, the same answer as no selection.
    if (item(dlg, IDC_TEMPLATES, LB_GETTEXTLEN, static_cast<WPARAM>(sel)) > DRAWINGTEMPLATE_NAME_MAX)
        return {};
    item(dlg, IDC_TEMPLATES, LB_GETTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(text));
    return text;
}

void select_drawingtemplate(HWND dlg)
{
    const DRAWING_TEMPLATE* t = find_drawingtemplate(g_state->templates, selected_name(dlg));
    if (!t)
        return;
    // A template stores its mode as the distance back from COVERAGE_OUTLINE: 0 is the outline
    // mode, 1 the radio id just before it. saveas_drawingtemplate does the same subtraction the
    // other way.
    set_coverage(dlg, COVERAGE_OUTLINE - t->coverage);
    for (int f = DT_SECTIONLABELS; f <= DT_HELPLINES; ++f)
        CheckDlgButton(dlg, FLAG_BOXES[f], t->flags[static_cast<std::size_t>(f)] ? BST_CHECKED : BST_UNCHECKED);
}

void saveas_drawingtemplate(HWND dlg)
{
    // Cleared first so that a name from an earlier Save As cannot be taken for this one's answer.
    // OK with an empty name field counts as a cancel.
    g_saveas_name.clear();
    if (DialogBoxParamA(nullptr, "DrawingTemplateDlg", dlg, DrawingTemplateDlgProc, 0) != 1 || g_saveas_name.empty())
        return;
    DRAWING_TEMPLATE* t = find_drawingtemplate(g_state->templates, g_saveas_name);
    // An existing name is reused in place after a confirmation, so the list box needs no new row.
    // The message shows the stored spelling, not the one just typed.
    if (t) {
        std::string text = "About to overwrite " + t->name + " drawing template.";
        if (MessageBoxA(dlg, text.c_str(), "Drawing Templates", MB_OKCANCEL) != IDOK)
            return;
    } else {
        try {
            DRAWING_TEMPLATE fresh;
            fresh.name = g_saveas_name;
            // The template enters the list before its row enters the list box, so running out of
            // memory leaves both unchanged. It goes to the front, and t must be fetched after the
            // insertion.
            g_state->templates.insert(g_state->templates.begin(), std::move(fresh));
        } catch (const std::bad_alloc&) {
            show_message("ERROR(saveas_drawingtemplate): Could not allocate memory.");
            return;
        }
        t = &g_state->templates.front();
        item(dlg, IDC_TEMPLATES, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t->name.c_str()));
    }
    t->coverage = COVERAGE_OUTLINE - get_checked_radio(dlg, COVERAGE_GRID_LENGTHS, COVERAGE_OUTLINE);
    for (int f = 0; f < DT_FLAGS; ++f)
        t->flags[static_cast<std::size_t>(f)] = IsDlgButtonChecked(dlg, FLAG_BOXES[f]) == BST_CHECKED ? 1 : 0;
}

void delete_drawingtemplate(HWND dlg)
{
    int sel = static_cast<int>(item(dlg, IDC_TEMPLATES, LB_GETCURSEL));
    if (sel < 0)
        return;
    // The template is looked up by name because a list box row is no index into the list: new
    // templates go to the front there, while LB_ADDSTRING appends or sorts.
    const std::string name = selected_name(dlg);
    std::string text = "About to delete " + name + " drawing template.";
    if (MessageBoxA(dlg, text.c_str(), "Drawing Templates", MB_OKCANCEL) != IDOK)
        return;
    DrawingTemplates& list = g_state->templates;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (iequals(it->name, name)) {
            list.erase(it);
            // The erase invalidates the iterator, so the loop must end here.
            break;
        }
    item(dlg, IDC_TEMPLATES, LB_DELETESTRING, static_cast<WPARAM>(sel));
}

void read_drawdlg_options(HWND dlg)
{
    program_settings().draw_coverage = get_checked_radio(dlg, COVERAGE_GRID_LENGTHS, COVERAGE_OUTLINE);
    for (int f = 0; f < DT_FLAGS; ++f)
        set_drawoption_flag(f, IsDlgButtonChecked(dlg, FLAG_BOXES[f]) == BST_CHECKED ? 1 : 0);
}

void end_drawdlg(HWND dlg, INT_PTR result)
{
    // The list must be written before it is cleared. Since Cancel also comes through here, it
    // undoes neither a saved nor a deleted template.
    write_drawingtemplates(g_state->templates);
    g_state->templates.clear();
    EndDialog(dlg, result);
}

}  // namespace

INT_PTR DrawingTemplateDlgProc(HWND dlg, UINT msg, WPARAM wparam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        center_window(dlg);
        item(dlg, IDC_TEMPLATENAME, CB_LIMITTEXT, DRAWINGTEMPLATE_NAME_MAX);
        // Without a running Drawing Options dialog there are no templates to offer, and the combo
        // box stays empty.
        if (g_state)
            for (const DRAWING_TEMPLATE& t : g_state->templates)
                item(dlg, IDC_TEMPLATENAME, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.name.c_str()));
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wparam) == IDOK) {
            char text[DRAWINGTEMPLATE_NAME_MAX + 1] = {};
            GetDlgItemTextA(dlg, IDC_TEMPLATENAME, text, sizeof text);
            // The name must be stored before the dialog ends, since saveas_drawingtemplate reads
            // it as soon as DialogBoxParamA returns.
            g_saveas_name = text;
            EndDialog(dlg, 1);
            return TRUE;
        }
        if (LOWORD(wparam) == IDCANCEL) {
            EndDialog(dlg, 0);
            return TRUE;
        }
        break;
    default:
        break;
    }
    return FALSE;
}

INT_PTR DrawDlgProc(HWND dlg, UINT msg, WPARAM wparam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        center_window(dlg);
        g_state->dxflayers_changed = false;
        g_state->templates = read_drawingtemplates();
        show_drawoptions(dlg);
        return FALSE;  // the focus is set
    case WM_COMMAND: {
        const int id = LOWORD(wparam), code = HIWORD(wparam);
        // The radio id is itself the coverage mode, so it can be passed on directly. The setting
        // changes only on OK.
        if (id >= COVERAGE_GRID_LENGTHS && id <= COVERAGE_OUTLINE && code == BN_CLICKED) {
            apply_enabling(dlg, id);
            return TRUE;
        }
        switch (id) {
        case IDC_TEMPLATES:
            // A double click sends this procedure an IDOK, so it stores what the controls show at
            // that moment and closes the dialog.
            if (code == LBN_SELCHANGE)
                select_drawingtemplate(dlg);
            else if (code == LBN_DBLCLK)
                SendMessageA(dlg, WM_COMMAND, IDOK, 0);
            return TRUE;
        case IDC_SAVEAS:
            saveas_drawingtemplate(dlg);
            return TRUE;
        case IDC_DELETE:
            delete_drawingtemplate(dlg);
            return TRUE;
        case IDC_DXFLAYERS:
            if (dxflayers_dialog(dlg) == 1)
                g_state->dxflayers_changed = true;
            return TRUE;
        case IDOK:
            read_drawdlg_options(dlg);
            end_drawdlg(dlg, 1);
            return TRUE;
        case IDCANCEL:
            // Layer changes were made in their own dialog and Cancel does not take them back, so
            // the plan still needs a redraw if the DXF is shown.
            end_drawdlg(dlg, g_state->dxflayers_changed && program_settings().show_importdxf ? 1 : 0);
            return TRUE;
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
    return FALSE;
}

int run_drawdlg(HWND owner)
{
    DrawDlgState state;
    // The former pointer is put back afterwards, so a nested run does not leave the outer dialog
    // with a dangling g_state.
    DrawDlgState* outer = g_state;
    g_state = &state;
    INT_PTR result = DialogBoxParamA(nullptr, "DrawDlg", owner, DrawDlgProc, 0);
    g_state = outer;
    // A dialog that could not be created returns 0 or -1, and both become 0 here: no redraw.
    return result == 1 ? 1 : 0;
}
