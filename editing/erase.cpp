// Erase Detail, Erase Roof Section and Erase Multiple Roof Sections.
#include "editing/erase.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "planview/modes/appmsg.h"
#include "planview/draw/drawobjects.h"
#include "planview/modes/helptopic.h"
#include "planview/modes/inputpnt.h"
#include "planview/modes/modes.h"
#include "planview/modes/outline_entry.h"
#include "planview/bars/prompt.h"
#include "planview/bars/quickmenu.h"
#include "planview/modes/repeatflag.h"
#include "planview/modes/sectchoose.h"
#include "planview/bars/selbar.h"
#include "planview/bars/toolwindows.h"
#include "planview/hooks/viewhooks.h"
#include "planview/draw/viewmap.h"
#include "planview/modes/walks.h"
#include "editing/modeparts.h"
#include "editing/modetable.h"
#include "model/message.h"
#include "model/planview_hooks.h"
#include "model/points.h"
#include "model/shellhooks.h"
#include "model/storehooks.h"
#include "model/undo.h"
#include "model/sections.h"
#include "model/settings.h"
#include "model/winutil.h"
#include "platform/controls.h"
#include "platform/mousepos.h"
#include "platform/msgbox.h"
#include "platform/dialog.h"
#include "platform/user.h"

namespace {

// Erases details and roof sections, asking for confirmation before anything is removed. Two
// message handlers run the interactive modes, while erasing the current section is a single call
// without a mode. The multiple erase alternates between a dialog and picking on the plan, and the
// multisel_ selection carries the choice across, since the dialog is built anew on each start of
// the mode. Ticked rows reach the erasing code as names, which are looked up again one by one,
// because one erase can take later sections with it.
constexpr int ALL_SECTION_KINDS = 255;
constexpr int ERASEMULTIPLE_TOPIC = 305;

// Strips blanks from both ends and turns the rest to upper case, so "  Main roof " becomes "MAIN
// ROOF". Blanks inside stay, and a null pointer or a text of blanks gives an empty string.
std::string trimmed(const char* text)
{
    std::string s = text ? text : "";
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    s = s.substr(first, s.find_last_not_of(' ') - first + 1);
    // The cast to unsigned char matters because toupper is undefined for negative values, which a
    // signed char holds for characters above 127.
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The live section of that name (ignoring case), null when none.
SECT_NODE* section_named(const std::string& name)
{
    // The list can still hold sections marked deleted until it is compacted, so they are skipped.
    // If several live sections share a name, the first in list order is taken.
    for (auto& n : sec_list())
        if (!n->rec.deleted() && strcasecmp(trimmed(n->rec.name).c_str(), name.c_str()) == 0)
            return n.get();
    return nullptr;
}

// What follows erasing sections: the highlight, the selection bar and the
// reference point as for the new current section.
void after_sections_erased()
{
    set_hilitesection();
    giline_refill();
    reset_refpoint_marked();
}

// ---- Erase Detail ----

void erasedetail_select()
{
    // The outcome of the pick comes back to cv_erasedetail as UM_SELDONE, where the erase itself
    // takes place.
    set_modecursor(CURSOR_SELECT);
    start_selectdetail();
}

void erasedetail_start()
{
    if (!detail_mode_may_start())
        return;
    // A detail that is already current is erased at once, without a pick. The mode then goes on to
    // picking only if the user confirmed and the repeat flag is set; a cancelled prompt ends it.
    // The redraw comes before the next pick starts.
    if (current_detail() != -1) {
        if (!erase_current_detail() || !get_repeatflag(ERASEDETAIL_MODE, -1)) {
            end_mode();
            return;
        }
        redraw_view(1, 1);
    }
    disable_menubar();
    giline_disable();
    toolbar_setoptions(0, 1, 1, 1, 1);
    erasedetail_select();
}

// ---- Erase Multiple Roof Sections ----

constexpr int MS_LIST = 100, MS_ALL = 103, MS_NONE = 104, MS_SPECIFY = 110;

// Reads the rows back in display order, so an index into the result is also the row number that
// ticked expects.
std::vector<std::string> list_entries(HWND list)
{
    std::vector<std::string> out;
    const int n = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        char text[64] = {};
        SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        out.emplace_back(text);
    }
    return out;
}

// LB_GETSEL answers LB_ERR, which is -1, for a bad row, so the test is for above 0 and not just
// for nonzero.
bool ticked(HWND list, int index) { return SendMessageA(list, LB_GETSEL, static_cast<WPARAM>(index), 0) > 0; }

void erasems_init(HWND dialog)
{
    center_window(dialog);
    HWND list = GetDlgItem(dialog, MS_LIST);
    subclass_rangelistbox(list);
    const auto& sections = sec_list();
    // Starts at 1, so entry 0 of the section list is not offered for erasing.
    for (std::size_t i = 1; i < sections.size(); ++i) {
        if (sections[i]->rec.deleted())
            continue;
        const std::string name = trimmed(sections[i]->rec.name);
        const int at = static_cast<int>(SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str())));
        // The tick goes to the row that LB_ADDSTRING returned, not to i. The two differ because i
        // starts at 1 and deleted sections add no row: with section 2 of 3 deleted, section 3 is
        // at most row 1. This is how a selection made on the plan shows up again in the dialog.
        if (multisel_contains(sections[i]->rec.number))
            SendMessageA(list, LB_SETSEL, TRUE, at);
    }
    SendMessageA(list, LB_SETCARETINDEX, 0, 0);
    SetFocus(list);
}

// Copies the ticks into the multiple selection before the dialog closes, so that picking on the
// plan starts from them. Unticked rows are removed as well, otherwise a section picked earlier and
// then cleared in the list would stay selected.
void erasems_specify(HWND dialog)
{
    HWND list = GetDlgItem(dialog, MS_LIST);
    const std::vector<std::string> names = list_entries(list);
    for (std::size_t i = 0; i < names.size(); ++i)
        if (SECT_NODE* node = section_named(names[i])) {
            if (ticked(list, static_cast<int>(i)))
                multisel_add(node->rec.number);
            else
                multisel_remove(node->rec.number);
        }
}

void erasems_ok(HWND dialog)
{
    HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    HWND list = GetDlgItem(dialog, MS_LIST);
    // The names are collected before the warning and before any erase, so the erasing works from
    // its own copies and not from the list box.
    const std::vector<std::string> names = list_entries(list);
    std::vector<std::string> chosen;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (ticked(list, static_cast<int>(i)))
            chosen.push_back(names[i]);
    // With nothing ticked the test stops at the first condition and no warning appears. The
    // refresh and the cursor restore below run in every case, also after a refusal.
    if (!chosen.empty() &&
        MessageBoxA(dialog, "WARNING: About to erase all selected roof sections (including all internal sections).",
                    "Erase Multiple Roof Sections", MB_OKCANCEL | MB_TASKMODAL) == IDOK) {
        erase_sections_named(chosen);
    }
    after_sections_erased();
    SetCursor(old);
}

void erasemultiple_start(HWND main)
{
    if (!project_flags().project_open) {
        show_stringmsg(MSG_NO_PROJECT, nullptr);
        end_mode();
        return;
    }
    toolbar_setbutton(ERASEMULTIPLE_COMMAND, 1);
    // A modal dialog disables just its owner window, so the plan window and the world map are
    // switched off separately and must both be switched on again once it returns.
    enable_planwindow(0);
    worldmap_enable(0);
    const INT_PTR r = DialogBoxParamA(nullptr, "EraseMSDlg", main, EraseMSDlgProc, 0);
    enable_planwindow(1);
    worldmap_enable(1);
    InvalidateRect(main, nullptr, TRUE);
    UpdateWindow(main);
    // Result 2 means the user wants to pick on the plan. The mode stays active and returns without
    // end_mode; multisel_set_mode(1) is what makes cv_erasemultiple react to mouse and keys from
    // here on. Other results, including -1 when the dialog could not be created, fall through to
    // the end of the mode.
    if (r == 2) {
        disable_menubar();
        giline_disable();
        toolbar_setoptions(0, 1, 1, 1, 1);
        set_modecursor(CURSOR_CROSS2);
        multisel_set_mode(1);
        redraw_view(0, 0);
        multisel_prompt();
        multisel_forget_hover();
        HDC dc = init_mem_hdc(HDC_PLANVIEW, -1);
        multisel_draw(dc);
        if (dc)
            release_mem_hdc(dc, HDC_PLANVIEW, -1);
        return;
    }
    // The checkpoint is taken here, after the dialog has done its erasing, since the UM_ENDMODE
    // case of this mode takes none itself.
    if (project_flags().checkpoint_due) {
        project_checkpoint(ERASEMULTIPLE_COMMAND);
        redraw_view(1, 0);
    }
    end_mode();
}

}  // namespace

// ---- Erase Detail ----

int erase_current_detail()
{
    const int n = current_detail();
    if (n == -1)
        return 0;
    char text[64];
    std::snprintf(text, sizeof text, "About to Erase Detail: %d", n);
    if (MessageBoxA(main_window_handle(), text, "Erase Detail", MB_OKCANCEL | MB_TASKMODAL) != IDOK)
        return 0;
    std::vector<PNT2D> pts(MAX_POLY_PNTS + 1);
    const int count = get_pnt_array(PL_DETAILS, pts.data(), n);
    // The outline has to be drawn over before delete_detail_pnts, because its points can't be read
    // afterwards. The modulo closes the run: with 4 points the edges are 0-1, 1-2, 2-3 and 3-0.
    if (count > 0) {
        HDC dc = init_mem_hdc(HDC_PLANVIEW, -1);
        const int screen = program_settings().colors.screen;
        for (int i = 0; i < count; ++i)
            draw_fixed_edge(dc, pts[static_cast<std::size_t>(i)], pts[static_cast<std::size_t>((i + 1) % count)],
                            screen, 0);
        if (dc)
            release_mem_hdc(dc, HDC_PLANVIEW, -1);
    }
    delete_detail_pnts(n);
    // The current detail is reset to -1 before the selection bar is refilled, so the number of the
    // erased detail is no longer current at that point.
    set_current_detail(-1);
    giline_fill_details();
    giline_select_detail();
    project_changed();
    return 1;
}

LRESULT cv_erasedetail(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    switch (msg) {
    case UM_STARTMODE: erasedetail_start(); break;
    case UM_SELDONE:
        set_modecursor(CURSOR_ARROW);
        // The order of the conditions counts: the erase happens first, and the repeat flag is
        // looked at only when it succeeded. A missing pick, a cancelled prompt or a cleared flag
        // all end the mode.
        if (wparam == 1 && erase_current_detail() && get_repeatflag(ERASEDETAIL_MODE, -1)) {
            redraw_view(1, 1);
            erasedetail_select();
        } else {
            end_mode();
        }
        break;
    case WM_KEYDOWN:
        if (wparam == VK_F2)
            walklist_start(PL_DETAILS, 0, 0);
        else
            mode_defaultkeys(main, static_cast<int>(wparam), 0.0, 0.0);
        break;
    case UM_WALKDONE: end_mode(); break;
    case WM_MOUSEMOVE: update_planwindow_at(lparam); break;
    case WM_RBUTTONDOWN: end_mode(); break;
    case UM_ENDMODE:
        mode_finish_ui(0, ERASEDETAIL_COMMAND);
        mode_end_checkpoint(ERASEDETAIL_COMMAND);
        break;
    default: break;
    }
    return 0;
}

int erase_sections_named(const std::vector<std::string>& names)
{
    HDC dc = init_mem_hdc(HDC_PLANVIEW, -1);
    int erased = 0;
    // Each name is looked up just before its erase and not all in advance, as a node found earlier
    // could be gone. With names A and B where B lies inside A, A is erased, B is no longer found,
    // and the result is 1.
    for (const std::string& name : names)
        if (SECT_NODE* node = section_named(name)) {
            // A section erased with an earlier one's subtree is gone by now.
            const std::string stored = node->rec.name;
            // The name is passed from a copy, so the text doesn't sit in the record being erased.
            // The last argument is 0 here, with compaction and project_changed done once below;
            // erase_section_cmd passes 1 and makes neither call itself.
            erase_section(dc, stored.c_str(), 0);
            ++erased;
        }
    if (dc)
        release_mem_hdc(dc, HDC_PLANVIEW, -1);
    // One compaction and one rebuild of the planes for them all.
    if (erased) {
        s_compact_list();
        project_changed();
    }
    return erased;
}

// ---- Erase Roof Section ----

int erase_section_cmd(HWND main)
{
    // The project is tested first, and a missing current section gives the same message. Both must
    // hold before the section's record is read below.
    if (!project_flags().project_open || !current_section()) {
        show_stringmsg(MSG_NO_PROJECT, nullptr);
        return 0;
    }
    if (require_section_kind(ALL_SECTION_KINDS) == 0)
        return 0;
    const std::string name = current_section()->rec.name;
    char text[128];
    // The size limit cuts the text at 127 characters, so a long name shortens the message instead
    // of running past the buffer.
    std::snprintf(text, sizeof text, "About to Erase Roof Section: %s (including all internal sections)",
                  name.c_str());
    if (MessageBoxA(main, text, "Erase Roof Section", MB_OKCANCEL | MB_TASKMODAL) != IDOK)
        return 0;
    HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    HDC dc = init_mem_hdc(HDC_PLANVIEW, -1);
    draw_refpoint(dc);
    erase_section(dc, name.c_str(), 1);
    if (dc)
        release_mem_hdc(dc, HDC_PLANVIEW, -1);
    // These follow the erase because the highlight, the selection bar and the reference point must
    // be set for whichever section is current now.
    set_hilitesection();
    giline_refill();
    reset_refpoint();
    SetCursor(old);
    return 1;
}

// ---- Erase Multiple Roof Sections ----

int erase_multiple_cmd(HWND)
{
    addto_recentcmds(ERASEMULTIPLE_COMMAND);
    set_helptopic(ERASEMULTIPLE_TOPIC);
    toolbar_setbutton(ERASEMULTIPLE_COMMAND, 1);
    // The selection is cleared here, on the command, and not at the start of the mode. The mode
    // restarts itself after picking on the plan and then needs the selection it just collected.
    multisel_clear();
    start_mode(ERASEMULTIPLE_MODE, 0);
    return 1;
}

LRESULT cv_erasemultiple(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    switch (msg) {
    case UM_STARTMODE: erasemultiple_start(main); break;
    case WM_MOUSEMOVE: {
        // Selection mode is off until the dialog has handed over to the plan, so mouse and key
        // messages arriving before that do nothing.
        if (!multisel_mode())
            break;
        const POINT p = lparam_point(lparam);
        multisel_hover(main, p.x, p.y);
        update_planwindow_at(lparam);
        break;
    }
    case WM_LBUTTONDOWN: {
        if (!multisel_mode())
            break;
        const POINT p = lparam_point(lparam);
        multisel_toggle(main, p.x, p.y);
        break;
    }
    case WM_KEYDOWN:
        if (!multisel_mode())
            break;
        // WM_KEYDOWN carries a virtual key code, so 'T' matches the T key with or without Shift.
        if (wparam == 'T')
            multisel_refresh(main);
        else
            mode_defaultkeys(main, static_cast<int>(wparam), 0.0, 0.0);
        break;
    case UM_REDRAWTEMP:
        if (multisel_mode()) {
            HDC dc = init_mem_hdc(HDC_PLANVIEW, -1);
            multisel_draw(dc);
            if (dc)
                release_mem_hdc(dc, HDC_PLANVIEW, -1);
        }
        break;
    case WM_RBUTTONDOWN: {
        if (!multisel_mode())
            break;
        HDC dc = init_mem_hdc(HDC_PLANVIEW, -1);
        multisel_draw(dc);
        if (dc)
            release_mem_hdc(dc, HDC_PLANVIEW, -1);
        // A right click ends the picking, not the whole command. The mode is ended and started
        // again, which leads back through erasemultiple_start to the dialog, and erasems_init
        // ticks the sections now selected. Selection mode has to be off first, so the handlers
        // above stay quiet while the dialog is up.
        multisel_set_mode(0);
        redraw_view(0, 0);
        end_mode();
        set_helptopic(ERASEMULTIPLE_TOPIC);
        start_mode(ERASEMULTIPLE_MODE, 0);
        break;
    }
    case UM_ENDMODE: mode_finish_ui(0, ERASEMULTIPLE_COMMAND); break;
    default: break;
    }
    return 0;
}

INT_PTR EraseMSDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM)
{
    switch (msg) {
    // FALSE keeps Windows from moving the focus, which erasems_init has already put on the list.
    case WM_INITDIALOG: erasems_init(dialog); return FALSE;
    case WM_COMMAND: {
        HWND list = GetDlgItem(dialog, MS_LIST);
        switch (LOWORD(wparam)) {
        // Row -1 tells LB_SETSEL to change all rows at once.
        case MS_ALL: SendMessageA(list, LB_SETSEL, TRUE, -1); return TRUE;
        case MS_NONE: SendMessageA(list, LB_SETSEL, FALSE, -1); return TRUE;
        case MS_SPECIFY:
            erasems_specify(dialog);
            EndDialog(dialog, 2);
            return TRUE;
        case IDOK:
            // The dialog closes with 0 even when the warning inside erasems_ok was refused.
            erasems_ok(dialog);
            EndDialog(dialog, 0);
            return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        default: return FALSE;
        }
    }
    default: return FALSE;
    }
}
