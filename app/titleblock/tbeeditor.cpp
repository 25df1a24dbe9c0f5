// The "Title Block Editor" dialog, its Options menu and the command that
// runs it.
#include "app/titleblock/tbeeditor.h"

#include <algorithm>
#include <string>

#include "app/settings/hdrsheets.h"
#include "app/titleblock/tbecanvas.h"
#include "planview/modes/helptopic.h"
#include "geometry/plan_scale.h"
#include "model/gdiobjects.h"
#include "model/settings.h"
#include "model/winutil.h"
#include "objects/objdlgutil.h"
#include "output/titleblock/tbedialogs.h"
#include "output/titleblock/titleblock.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/menu.h"
#include "platform/mousepos.h"
#include "platform/msgbox.h"
#include "platform/user.h"

namespace {

// These must match the control ids in the "TitleBlockEditorDlg" template. The buttons 100 and 101
// differ from the standard IDOK and IDCANCEL, so the dialog procedure handles both pairs.
constexpr int ID_OK = 100, ID_CANCEL = 101, ID_PLOTSIZE = 102, ID_PROMPT = 103, ID_YCOORDS = 104,
              ID_XCOORDS = 105, ID_OPTIONS = 106, ID_ORTHO = 107, ID_ATTACH = 108, ID_PROMPTFRAME = 203,
              ID_YFRAME = 204, ID_XFRAME = 205;
// Smallest window width and height in pixels, held by on_sizing while the user drags an edge.
constexpr int kMinSize = 250;
constexpr const char* kCaption = "Title Block Editor";

// Owned by titleblockeditor_fn, which builds it before the dialog and destroys it afterwards. The
// menu belongs to no window, so closing the dialog does not free it.
HMENU g_menu = nullptr;

// Where the bottom row sits, taken from the template at WM_INITDIALOG: the
// controls that keep their distance from the bottom-right corner, the
// prompt frame's left edge and the gaps.
struct Layout {
    // from_right and from_bottom run from the client's right and bottom edges to the control's
    // left and top. A control at x 500 in a client 600 wide stores 100, and a client 900 wide puts
    // it at 800.
    struct Anchored {
        int id;
        int from_right, from_bottom, width, height;
    };
    std::vector<Anchored> corner;
    // The prompt frame keeps its left edge and stretches: its right edge stays frame_gap pixels
    // before the leftmost corner control.
    int frame_left = 0, frame_gap = 0, frame_from_bottom = 0, frame_height = 0;
    int prompt_inset = 0, prompt_from_bottom = 0, prompt_height = 0;
    bool taken = false;  // read from the template yet
    int top = 0;         // canvas top (below the top row)
    int margin = 0;  // canvas left and right margin
};
Layout g_layout;

// The control's rectangle in the dialog's client coordinates, or all zeros when the dialog has no
// such control.
RECT child_rect(HWND dialog, int id)
{
    RECT r{};
    HWND c = GetDlgItem(dialog, id);
    if (!c)
        return r;
    GetWindowRect(c, &r);
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ScreenToClient(dialog, &a);
    ScreenToClient(dialog, &b);
    return RECT{a.x, a.y, b.x, b.y};
}

// Must run while the controls still stand where the template put them, so before the dialog is
// first resized. on_size later rebuilds the positions from these distances alone.
void take_layout(HWND dialog)
{
    RECT client{};
    GetClientRect(dialog, &client);
    Layout& l = g_layout;
    l.corner.clear();
    int row_left = client.right;
    for (int id : {ID_OK, ID_CANCEL, ID_YFRAME, ID_XFRAME, ID_YCOORDS, ID_XCOORDS}) {
        RECT r = child_rect(dialog, id);
        l.corner.push_back({id, client.right - r.left, client.bottom - r.top, r.right - r.left, r.bottom - r.top});
        row_left = std::min<int>(row_left, r.left);
    }
    RECT f = child_rect(dialog, ID_PROMPTFRAME), p = child_rect(dialog, ID_PROMPT);
    l.frame_left = f.left;
    l.frame_gap = row_left - f.right;
    l.frame_from_bottom = client.bottom - f.top;
    l.frame_height = f.bottom - f.top;
    l.prompt_inset = p.left - f.left;
    l.prompt_from_bottom = client.bottom - p.top;
    l.prompt_height = p.bottom - p.top;
    RECT top = child_rect(dialog, ID_OPTIONS);
    l.margin = f.left;
    // The left margin also serves as the gap between the top row and the canvas.
    l.top = top.bottom + l.margin;
    l.taken = true;
}

// The canvas's place: between the top row and the bottom row.
RECT canvas_area(HWND dialog)
{
    RECT client{};
    GetClientRect(dialog, &client);
    const Layout& l = g_layout;
    // The bottom row starts at the highest top edge among the prompt frame and the corner
    // controls, so the smallest y wins.
    int bottom_row = client.bottom - l.frame_from_bottom;
    for (const auto& a : l.corner)
        bottom_row = std::min(bottom_row, static_cast<int>(client.bottom) - a.from_bottom);
    // In a very small dialog the margins can cross. The rectangle then collapses to zero width or
    // height instead of turning negative.
    RECT r{l.margin, l.top, client.right - l.margin, bottom_row - l.margin};
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    return r;
}

void on_size(HWND dialog)
{
    RECT client{};
    GetClientRect(dialog, &client);
    const Layout& l = g_layout;
    // A WM_SIZE that comes before take_layout would find only zeros here and shrink the controls
    // to nothing.
    if (!l.taken)
        return;
    // The corner controls are moved first because the leftmost of them decides where the prompt
    // frame may end.
    int row_left = client.right;
    for (const auto& a : l.corner) {
        const int x = client.right - a.from_right, y = client.bottom - a.from_bottom;
        if (HWND c = GetDlgItem(dialog, a.id))
            MoveWindow(c, x, y, a.width, a.height, TRUE);
        row_left = std::min(row_left, x);
    }
    // With frame_left 10, row_left 300 and a gap of 8 the frame ends at 292 and is 282 wide. The
    // max keeps the width from going below zero when the corner controls reach the frame.
    const int frame_right = std::max(l.frame_left, row_left - l.frame_gap);
    if (HWND c = GetDlgItem(dialog, ID_PROMPTFRAME))
        MoveWindow(c, l.frame_left, client.bottom - l.frame_from_bottom, frame_right - l.frame_left, l.frame_height,
                   TRUE);
    // The left inset is repeated on the right: a frame 282 wide with an inset of 4 leaves 274 for
    // the prompt.
    if (HWND c = GetDlgItem(dialog, ID_PROMPT))
        MoveWindow(c, l.frame_left + l.prompt_inset, client.bottom - l.prompt_from_bottom,
                   std::max(0, frame_right - l.frame_left - 2 * l.prompt_inset), l.prompt_height, TRUE);
    if (HWND canvas = tbe_canvas().hwnd) {
        RECT r = canvas_area(dialog);
        MoveWindow(canvas, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    }
}

// Changes the proposed window rectangle in place, which Windows then uses. The dragged edge gives
// way and the opposite one stays: dragging the left edge to a width of 200 with right at 700 sets
// left to 450.
void on_sizing(WPARAM edge, RECT* r)
{
    if (!r)
        return;
    if (r->right - r->left < kMinSize) {
        if (edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT)
            r->left = r->right - kMinSize;
        else
            r->right = r->left + kMinSize;
    }
    if (r->bottom - r->top < kMinSize) {
        if (edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT)
            r->top = r->bottom - kMinSize;
        else
            r->bottom = r->top + kMinSize;
    }
}

// The order matters: the layout is read from the untouched template, the canvas is created from
// that layout, and only then is the dialog enlarged, so that on_size finds both ready.
void init_dialog(HWND dialog)
{
    TBE_CANVAS& c = tbe_canvas();
    c.dialog = dialog;
    c.state = TBE_SELECT;
    tbe_prompt();
    static const char* const sizes[] = {"A", "B", "C", "D", "E"};
    // The list index is the plot size, 0 for A to 4 for E. The clamp keeps a stored value outside
    // that range from naming a missing entry.
    combo_set_strings(GetDlgItem(dialog, ID_PLOTSIZE), sizes, 5, std::clamp(tbe_settings().tbe_plotsize, 0, 4));
    CheckDlgButton(dialog, ID_ORTHO, tbe_settings().tbe_ortho ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, ID_ATTACH, tbe_settings().tbe_attach ? BST_CHECKED : BST_UNCHECKED);
    SetFocus(GetDlgItem(dialog, ID_OK));
    take_layout(dialog);
    tbe_create_canvas(dialog, canvas_area(dialog));
    RECT work{};
    get_workarea(work);
    // Nine tenths of the work area, centred: 1920 x 1040 gives 1728 x 936, placed 96 and 52 pixels
    // in from the work area's corner.
    const int w = (work.right - work.left) * 9 / 10, h = (work.bottom - work.top) * 9 / 10;
    MoveWindow(dialog, work.left + (work.right - work.left - w) / 2, work.top + (work.bottom - work.top - h) / 2, w, h,
               TRUE);
    // MoveWindow brings a WM_SIZE only when the size really changes, so the controls are placed
    // here in any case.
    on_size(dialog);
    center_window(dialog);
}

// Flips the setting first and then makes the check box follow it. The menu's check mark comes from
// the same setting in tbe_options_state, so the two agree.
void toggle(int& setting, int id)
{
    setting = setting ? 0 : 1;
    if (HWND d = tbe_canvas().dialog)
        CheckDlgButton(d, id, setting ? BST_CHECKED : BST_UNCHECKED);
}

// Result 1 saves and 0 discards. OK asks even when nothing changed, Cancel only after a change.
// Both early returns come before the canvas is destroyed, so a No or a failed save leaves the
// editor open and usable.
void close_editor(HWND dialog, int result)
{
    tbe_reset_state();
    // Leaving without a change loses nothing: nothing to ask.
    if (result || tbe_changed()) {
        const char* question = result ? "All Title Block Editor changes will be saved.  OK?"
                                      : "All Title Block Editor changes will be lost.  OK?";
        if (MessageBoxA(dialog, question, kCaption, MB_YESNO | MB_TASKMODAL) != IDYES)
            return;
    }
    // Changes that could not be saved stay in the editor (the failure was
    // reported).
    if (result && !tbe_save())
        return;
    // titleblockeditor_fn calls this again once the dialog is gone, so it has to bear a second
    // call.
    tbe_destroy_canvas();
    EndDialog(dialog, result);
}

void on_plotsize(HWND dialog)
{
    const int sel = static_cast<int>(SendDlgItemMessageA(dialog, ID_PLOTSIZE, CB_GETCURSEL, 0, 0));
    // CB_GETCURSEL gives -1 when nothing is selected; the old plot size then stays.
    if (sel < 0 || sel > 4)
        return;
    tbe_settings().tbe_plotsize = sel;
    // Wheel messages go to the focus window. A button passes them up to the dialog, which hands
    // them to the canvas, while a focused combo box would change its own selection.
    SetFocus(GetDlgItem(dialog, ID_OK));
    tbe_reset_state();
    // Header selection bits are not tied to a plot size in tbe_selection_summary, so without this
    // they would carry over to the new sheet.
    tbe_clear_flags();
    tbe_reset_view();
    tbe_paint();
}

// Borders of other plot sizes stay even if their selection bit is set. The caller pushes the undo
// step and repaints.
void remove_selected_borders()
{
    const int size = tbe_settings().tbe_plotsize;
    tbe_list().remove_if([size](const TBE_NODE& n) {
        return n.kind == TBE_BORDER && n.plot_size == size && (n.selection & TBE_SEL_BORDER);
    });
}

}  // namespace

// Builds a new popup menu that the caller must destroy. Ids 500 to 513 have to match the cases of
// tbe_options_command; an entry with id 0 becomes a separator.
HMENU tbe_build_options_menu()
{
    static const struct {
        int id;
        const char* text;
    } entries[] = {{500, "&Add Border..."},
                   {501, "Bord&er Properties..."},
                   {502, "Remove &Borders"},
                   {0, nullptr},
                   {503, "Add &Header..."},
                   {504, "Header &Properties..."},
                   {505, "A&lign Headers..."},
                   {0, nullptr},
                   {506, "&Move..."},
                   {0, nullptr},
                   {507, "De&select All"},
                   {0, nullptr},
                   {508, "Setup &Default Header Layout..."},
                   {0, nullptr},
                   {509, "&Ortho"},
                   {510, "A&ttach"},
                   {0, nullptr},
                   {511, "Settin&gs..."},
                   {0, nullptr},
                   {512, "&Undo"},
                   {513, "&Redo"}};
    HMENU menu = CreatePopupMenu();
    for (const auto& e : entries)
        if (e.id == 0)
            AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        else
            AppendMenuA(menu, MF_STRING, static_cast<UINT_PTR>(e.id), e.text);
    return menu;
}

HMENU tbe_options_menu() { return g_menu; }

// Borders count only on the current plot size, headers on any. One selected border and one header
// with both name and value selected give borders 1, headers 1 and header_parts 2.
TBE_SELECTION tbe_selection_summary()
{
    TBE_SELECTION s;
    const int size = tbe_settings().tbe_plotsize;
    for (const TBE_NODE& n : tbe_list()) {
        if (n.kind == TBE_BORDER) {
            s.borders += n.plot_size == size && (n.selection & TBE_SEL_BORDER) ? 1 : 0;
        } else {
            const int parts = ((n.selection & TBE_SEL_NAME) ? 1 : 0) + ((n.selection & TBE_SEL_VALUE) ? 1 : 0);
            s.headers += parts > 0 ? 1 : 0;
            s.header_parts += parts;
        }
    }
    return s;
}

void tbe_options_state(HMENU menu)
{
    if (!menu)
        return;
    const TBE_SELECTION s = tbe_selection_summary();
    const TBE_UNDO_LABELS u = tbe_undo_labels();
    auto enable = [menu](int id, bool on) {
        EnableMenuItem(menu, static_cast<UINT>(id), MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
    };
    // The properties commands need exactly one target. Aligning needs two parts, which a single
    // header with both its name and value selected already supplies.
    enable(501, s.borders == 1);
    enable(502, s.borders > 0);
    enable(504, s.headers == 1);
    enable(505, s.header_parts > 1);
    enable(506, s.any());
    enable(507, s.any());
    CheckMenuItem(menu, 509, MF_BYCOMMAND | (tbe_settings().tbe_ortho ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(menu, 510, MF_BYCOMMAND | (tbe_settings().tbe_attach ? MF_CHECKED : MF_UNCHECKED));
    const std::string undo = u.can_undo ? "&Undo: " + u.undo_name : "&Undo";
    const std::string redo = u.can_redo ? "&Redo: " + u.redo_name : "&Redo";
    // ModifyMenuA replaces the item's state along with its text, so graying Undo and Redo has to
    // come after it.
    ModifyMenuA(menu, 512, MF_BYCOMMAND | MF_STRING, 512, undo.c_str());
    ModifyMenuA(menu, 513, MF_BYCOMMAND | MF_STRING, 513, redo.c_str());
    enable(512, u.can_undo);
    enable(513, u.can_redo);
}

void tbe_options_command(int id)
{
    if (id < 500 || id > 513)
        return;
    // Ortho, Attach and Settings can be used in the middle of drawing or moving, so they leave the
    // current state alone. The other commands drop it first.
    if (id != 509 && id != 510 && id != 511)
        tbe_reset_state();
    HWND dialog = tbe_canvas().dialog;
    const TBE_SELECTION s = tbe_selection_summary();
    TBE_SETTINGS& set = tbe_settings();
    switch (id) {
    // This only sets the state; the canvas takes the points from the following clicks.
    case 500: tbe_set_state(TBE_BORDERFIRST); break;
    case 501:
        if (tbe_cmd_border_properties(dialog))
            tbe_paint();
        break;
    case 502:
        // The same conditions gray the menu items, but they are tested again so that a direct call
        // with nothing selected does nothing and pushes no undo step.
        if (s.borders > 0) {
            remove_selected_borders();
            tbe_undo_push(502);
            tbe_paint();
        }
        break;
    case 503: tbe_set_state(TBE_HEADERPOINT); break;
    case 504:
        if (tbe_cmd_header_properties(dialog))
            tbe_paint();
        break;
    case 505:
        if (tbe_cmd_align_headers(dialog))
            tbe_paint();
        break;
    case 506:
        if (s.any())
            tbe_set_state(TBE_MOVEFIRST);
        break;
    case 507:
        if (s.any()) {
            tbe_clear_flags();
            tbe_paint();
        }
        break;
    case 508: {
        // The help topic is switched for the time the layout sheet is open and set to the editor's
        // own again whether or not the sheet was accepted.
        set_helptopic(567);
        const int ok = header_layout_sheet(dialog, 1, std::clamp(set.tbe_plotsize, 0, 4), 0, 1);
        set_helptopic(569);
        if (ok) {
            tbe_clear_flags();
            tbe_undo_push(508);
            tbe_paint();
        }
        break;
    }
    case 509: toggle(set.tbe_ortho, ID_ORTHO); break;
    case 510: toggle(set.tbe_attach, ID_ATTACH); break;
    case 511:
        if (tbe_cmd_settings(dialog))
            tbe_paint();
        break;
    case 512:
        if (tbe_undo_labels().can_undo) {
            tbe_undo();
            tbe_paint();
        }
        break;
    case 513:
        if (tbe_undo_labels().can_redo) {
            tbe_redo();
            tbe_paint();
        }
        break;
    default: break;
    }
}

INT_PTR TitleBlockEditorDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    // FALSE tells the dialog manager to keep the focus that init_dialog put on the OK button.
    case WM_INITDIALOG: init_dialog(dialog); return FALSE;
    case WM_SIZE: on_size(dialog); return TRUE;
    case WM_SIZING: on_sizing(wparam, reinterpret_cast<RECT*>(lparam)); return TRUE;
    case WM_MOUSEWHEEL: {
        // The wheel goes to the focus (a button of the dialog): over the
        // canvas it zooms the canvas.
        HWND canvas = tbe_canvas().hwnd;
        RECT r{};
        // Wheel messages carry screen coordinates, the same as GetWindowRect, so no conversion is
        // needed.
        const POINT p = lparam_point(lparam);
        if (!canvas || !GetWindowRect(canvas, &r) || p.x < r.left || p.x >= r.right || p.y < r.top || p.y >= r.bottom)
            return FALSE;
        // The canvas has to handle this message itself: DefWindowProc would pass it up to the
        // dialog, which would send it down again.
        SendMessageA(canvas, WM_MOUSEWHEEL, wparam, lparam);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case ID_PLOTSIZE:
            if (HIWORD(wparam) == CBN_SELCHANGE)
                on_plotsize(dialog);
            return TRUE;
        case ID_OPTIONS: {
            RECT r{};
            GetWindowRect(GetDlgItem(dialog, ID_OPTIONS), &r);
            // The canvas owns the popup, so the menu's messages, including WM_COMMAND with the
            // chosen id, go to the canvas window procedure and not to this one.
            if (g_menu && tbe_canvas().hwnd)
                TrackPopupMenu(g_menu, TPM_LEFTALIGN | TPM_TOPALIGN, r.left, r.bottom, 0, tbe_canvas().hwnd, nullptr);
            return TRUE;
        }
        case ID_ORTHO: toggle(tbe_settings().tbe_ortho, ID_ORTHO); return TRUE;
        case ID_ATTACH: toggle(tbe_settings().tbe_attach, ID_ATTACH); return TRUE;
        // Enter arrives as IDOK, while Escape and the title bar's close button arrive as IDCANCEL;
        // they take the same path as the buttons.
        case IDOK:
        case ID_OK: close_editor(dialog, 1); return TRUE;
        case IDCANCEL:
        case ID_CANCEL: close_editor(dialog, 0); return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}

int titleblockeditor_fn(HWND parent, int guard)
{
    // Everything set up before the dialog is undone after it in this function, so a new step here
    // needs its counterpart below.
    tbe_begin();
    // Forgets the last run's layout, so that on_size waits until take_layout has read the new
    // dialog.
    g_layout = Layout{};
    TBE_CANVAS& c = tbe_canvas();
    HDC screen = GetDC(nullptr);
    c.logpixels = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    // The pen must stand out from the drawing background: white on a black screen colour,
    // otherwise black.
    c.dotted = CreatePen(PS_DOT, 1,
                         program_settings().colors.screen == CI_BLACK ? RGB(255, 255, 255) : RGB(0, 0, 0));
    // The tolerance is shared with the rest of the program, so the old value is kept and put back
    // after the run.
    const double tolerance = point_tolerance();
    set_point_tolerance(1.0);
    g_menu = tbe_build_options_menu();
    c.state = TBE_SELECT;
    c.attached = 0;
    {
        // The inner block ends the guard as soon as the dialog closes, before the cleanup below.
        PlanWindowsGuard windows(guard);
        DialogBoxParamA(nullptr, "TitleBlockEditorDlg", parent, TitleBlockEditorDlgProc, 0);
    }
    // Also covers a dialog that ended without going through close_editor.
    tbe_destroy_canvas();
    // OK saved the list before the dialog ended (or kept it open).
    tbe_end(0);
    DeleteObject(c.dotted);
    c.dotted = nullptr;
    c.dialog = nullptr;
    set_point_tolerance(tolerance);
    DestroyMenu(g_menu);
    g_menu = nullptr;
    return 1;
}
