// The "Setup Quote Template" dialog: its layout for the report printer's
// page, the canvas window apart from its mouse handling, the dialog's
// buttons and the page commands.
#include "output/quote/quoteeditor.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "planview/draw/backbuffer.h"
#include "planview/modes/helptopic.h"
#include "planview/hooks/quotestate.h"
#include "planview/draw/viewmap.h"
#include "estimating/quote/quoteflow.h"
#include "estimating/quote/quoterender.h"
#include "estimating/quote/quotesettings.h"
#include "geometry/view3d.h"
#include "model/message.h"
#include "model/winutil.h"
#include "output/printing.h"
#include "output/quote/quotecanvas_state.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/msgbox.h"
#include "platform/menu.h"
#include "platform/user.h"

namespace {

// Runs the modal template editor: a dialog whose button column stands beside a child window
// showing the current page. One shared state, g_editor, holds the window handles, menus, back
// buffer and palette; the canvas makes its resources in WM_CREATE and gives them up in WM_DESTROY.
// Buttons go through dialog_command, while entries of the Add and Pages menus are sent to the
// canvas window and on to quote_canvas_command. Page commands change the template, then refresh
// the title, drawing and page list. Opening needs the page metrics, the layout, the canvas and the
// fonts in that order, since each takes its size from the one before.
constexpr const char* kCanvasClass = "VANTREL:QUOTETEMPLATE";

// There is one instance for the process, so only one editor can be open at a time. Functions here
// test its handles for null to see whether there is anything to work on.
QUOTE_EDITOR_STATE g_editor;

// An id of 0 makes a separator, so no command may use it. The caller owns the returned menu;
// destroy_menus frees the three that are kept in g_editor.
HMENU build_menu(std::initializer_list<std::pair<int, const char*>> entries)
{
    HMENU menu = CreatePopupMenu();
    for (const auto& [id, text] : entries)
        if (id == 0)
            AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        else
            AppendMenuA(menu, MF_STRING, static_cast<UINT_PTR>(id), text);
    return menu;
}

void build_menus()
{
    QUOTE_EDITOR_STATE& e = g_editor;
    // The ids are QUOTE_CMD_ADD plus the item type, so 603 is 600 + 3. If a type number changes,
    // the entry here has to change with it.
    e.add_menu = build_menu({{603, "Add &Variable Text..."},
                             {602, "Add &Fixed Text..."},
                             {610, "Add &Header..."},
                             {608, "Add &Text File..."},
                             {607, "Add &Report..."},
                             {606, "Add &2D View..."},
                             {605, "Add &3D View..."},
                             {604, "Add &Graphic..."},
                             {601, "Add &Line..."},
                             {609, "Add &Mult Object..."}});
    // The same types counted from QUOTE_CMD_INSERT: 653 means the same type as 603. Line (601) and
    // multi object (609) have no counterpart, so neither can be put into a multi object from this
    // menu.
    e.insert_menu = build_menu({{653, "Add &Variable Text..."},
                                {652, "Add &Fixed Text..."},
                                {660, "Add &Header..."},
                                {658, "Add &Text File..."},
                                {657, "Add &Report..."},
                                {656, "Add &2D View..."},
                                {655, "Add &3D View..."},
                                {654, "Add &Graphic..."}});
    e.pages_menu = build_menu({{QUOTE_CMD_ADDPAGE, "&Add Page..."},
                               {QUOTE_CMD_DELETEPAGE, "De&lete Current Page..."},
                               {0, nullptr},
                               {QUOTE_CMD_PREVPAGE, "Go To &Previous Page"},
                               {QUOTE_CMD_NEXTPAGE, "Go To &Next Page"},
                               {0, nullptr},
                               {QUOTE_CMD_PAGEUP, "Move Current Page &Up"},
                               {QUOTE_CMD_PAGEDOWN, "Move Current Page &Down"}});
}

void destroy_menus()
{
    for (HMENU* m : {&g_editor.add_menu, &g_editor.insert_menu, &g_editor.pages_menu})
        if (*m) {
            // The handle is cleared after the menu is destroyed, so a second call does nothing.
            DestroyMenu(*m);
            *m = nullptr;
        }
}

// The width and height of a dialog control in pixels.
SIZE control_size(HWND dialog, int id)
{
    // For an id the dialog does not have, the rectangle stays zeroed and the size is 0 by 0.
    RECT r{};
    if (HWND c = GetDlgItem(dialog, id))
        GetWindowRect(c, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// The Close button sets the width of the whole column: the zoom, the page outline and the canvas
// position are all worked out from it.
int close_width(HWND dialog) { return control_size(dialog, IDCANCEL).cx; }

// Only the position changes, the size is kept; an id that the dialog lacks is passed over.
void place_control(HWND dialog, int id, int x, int y)
{
    if (HWND c = GetDlgItem(dialog, id)) {
        SIZE s = control_size(dialog, id);
        MoveWindow(c, x, y, s.cx, s.cy, TRUE);
    }
}

// The canvas over the printable part of the page outline.
RECT canvas_rect(HWND dialog)
{
    const QUOTE_PAGE_METRICS& m = quote_page_metrics();
    // A zoom of 0 would divide by zero below, so it counts as 1.
    const int z = std::max(1, m.zoom);
    RECT c{};
    GetClientRect(dialog, &c);
    // The outline drawn by paint_dialog starts at this x and keeps 5 pixels from the other edges.
    // The offsets and margins are in page pixels and shrink with the zoom: an offset of 150 at
    // zoom 10 moves the canvas in by 15.
    int left0 = c.left + close_width(dialog) + 10;
    return RECT{left0 + m.offset_x / z, c.top + 5 + m.offset_y / z, c.right - 5 - m.right_margin / z,
                c.bottom - 5 - m.bottom_margin / z};
}

void open_menu_at_button(HWND dialog, int button, HMENU menu, HWND target)
{
    RECT r{};
    GetWindowRect(GetDlgItem(dialog, button), &r);
    // The chosen entry arrives as WM_COMMAND at target, not necessarily at the window with the
    // button: at the canvas for the Add and Pages menus, at the dialog for the recent templates.
    TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN, r.right, r.top, 0, target, nullptr);
}

int ask(HWND owner, const char* text, const char* caption)
{
    return MessageBoxA(owner, text, caption, MB_YESNO | MB_ICONQUESTION);
}

void after_printer_setup(HWND dialog)
{
    set_helptopic(1220);
    show_printersetup(dialog, 0);
    set_helptopic(570);
    // The device context is opened only to see whether there is a printer; without one the
    // previous page metrics stay in use.
    HDC dc = quote_printer_dc();
    if (dc) {
        DeleteDC(dc);
        quote_read_page_metrics();
    }
    // Another page may need another zoom, so the dialog is laid out first: canvas_rect reads both
    // the zoom and the new client area.
    quote_layout_dialog(dialog);
    if (g_editor.canvas) {
        RECT r = canvas_rect(dialog);
        // A changed size sends WM_SIZE, which makes a back buffer to match.
        MoveWindow(g_editor.canvas, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    }
    quote_update_extents();
    RECT client{};
    GetClientRect(g_editor.canvas, &client);
    // The fonts depend on the canvas height, so they are made between the move and the redraw.
    create_quote_fonts(client.bottom);
    quote_redraw();
    quote_reset_canvas(dialog);
    InvalidateRect(dialog, nullptr, TRUE);
}

bool close_editor(HWND dialog)
{
    QUOTE_TEMPLATE& tpl = quote_template();
    // Only Yes saves; No goes on and drops the changes. An unmodified template closes without a
    // question.
    if (tpl.modified && ask(dialog, "Do you wish to save current Quote Template?", "Save") == IDYES) {
        // A save that did not happen keeps the editor open: nothing is lost.
        if (!save_quote(dialog))
            return false;
    }
    quote_close();
    delete_quote_fonts();
    // WM_DESTROY runs inside this call and frees the pages, the bitmap, the palette and the menus.
    quote_destroy_canvas();
    quote_free_recent_menu();
    // The hooks from init_dialog are taken back, so that later template changes do not call into a
    // closed editor.
    quote_editor_hooks() = QUOTE_EDITOR_HOOKS{};
    set_quote_render_mode(QUOTE_RENDER_NONE);
    // From here on quote_show_title and the page list functions return at once.
    g_editor.dialog = nullptr;
    EndDialog(dialog, 1);
    return true;
}

void paint_dialog(HWND dialog)
{
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(dialog, &ps);
    RECT c{};
    GetClientRect(dialog, &c);
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    FillRect(dc, &c, face);
    DeleteObject(face);
    HBRUSH grey = CreateSolidBrush(RGB(0x90, 0x90, 0x90));
    HGDIOBJ old_brush = SelectObject(dc, grey);
    HGDIOBJ old_pen = SelectObject(dc, GetStockObject(BLACK_PEN));
    // The layout made the client area as wide as the scaled page plus the column plus 15 pixels.
    // The 10 pixels left out on the left and 5 on the right leave exactly the page's width.
    Rectangle(dc, c.left + close_width(dialog) + 10, c.top + 5, c.right - 5, c.bottom - 5);
    // The old pen and brush go back first, because a brush must not be deleted while it is
    // selected.
    SelectObject(dc, old_pen);
    SelectObject(dc, old_brush);
    DeleteObject(grey);
    EndPaint(dialog, &ps);
}

void init_dialog(HWND dialog)
{
    QUOTE_EDITOR_STATE& e = g_editor;
    // Set before anything else: the title and page list functions do nothing while this handle is
    // null.
    e.dialog = dialog;
    quote_init_settings();
    set_quote_print_options(quote_settings().qs_monochrome, quote_settings().qs_linesize);
    set_quote_render_mode(QUOTE_RENDER_EDITOR);
    quote_editor_hooks().update_title = quote_show_title;
    // Refilling the box drops its selection, so the current page is selected again each time.
    quote_editor_hooks().refill_pages = [] {
        quote_fill_page_list();
        quote_select_page_entry(quote_template().current_page);
    };
    quote_layout_dialog(dialog);
    create_quote_canvas(dialog);
    RECT client{};
    GetClientRect(e.canvas, &client);
    create_quote_fonts(client.bottom);
    quote_reset_canvas(dialog);
    // Creating the canvas has reset the pages through WM_CREATE, so the list is filled only
    // afterwards.
    quote_fill_page_list();
    quote_select_page_entry(quote_template().current_page);
    quote_show_title();
    SetFocus(dialog);
}

void dialog_command(HWND dialog, int id, int code)
{
    QUOTE_EDITOR_STATE& e = g_editor;
    // A command ends an unfinished mouse gesture, with two exceptions: the snap box, which may be
    // switched in the middle of one, and notifications of the page box other than a new selection,
    // such as its list opening.
    if (id != 110 && !(id == 180 && code != CBN_SELCHANGE))
        quote_cancel_drag();
    switch (id) {
    case 110:
        quote_settings().snap = IsDlgButtonChecked(dialog, 110) == BST_CHECKED ? 1 : 0;
        if (e.drag == QUOTE_DRAG_NONE)
            quote_redraw();
        break;
    case 150: open_menu_at_button(dialog, 150, e.add_menu, e.canvas); break;
    case 190: open_menu_at_button(dialog, 190, e.pages_menu, e.canvas); break;
    case 145: open_menu_at_button(dialog, 145, quote_build_recent_menu(), dialog); break;
    case 140:
        load_quote(dialog, 0, "");
        quote_redraw();
        break;
    case 130: save_quote(dialog); break;
    case 120: print_quote(e.canvas); break;
    case 170:
        set_helptopic(573);
        if (quote_settings_dialog(dialog) == 1) {
            set_helptopic(570);
            quote_redraw();
        } else {
            set_helptopic(570);
        }
        break;
    case 160: after_printer_setup(dialog); break;
    case 180:
        if (code == CBN_SELCHANGE) {
            // Entries count from 0 and pages from 1, so entry 2 is page 3. Without a selection
            // page 1 is shown.
            LRESULT sel = SendDlgItemMessageA(dialog, 180, CB_GETCURSEL, 0, 0);
            quote_goto_page(sel == CB_ERR ? 1 : static_cast<int>(sel) + 1);
        }
        break;
    case IDCANCEL: close_editor(dialog); break;
    default:
        // The recent templates take QUOTE_RECENT consecutive ids; the distance from the first is
        // the position in the list.
        if (id >= QUOTE_RECENT_FIRST_ID && id < QUOTE_RECENT_FIRST_ID + QUOTE_RECENT) {
            // A copy of the path, so that it stays whole if the list changes while the template
            // loads.
            std::string path = quote_settings().recent[static_cast<std::size_t>(id - QUOTE_RECENT_FIRST_ID)];
            if (!path.empty())
                load_quote(dialog, 1, path.c_str());
            quote_redraw();
        }
        break;
    }
}

}  // namespace

QUOTE_EDITOR_STATE& quote_editor_state() { return g_editor; }

HWND quote_editor_dialog() { return g_editor.dialog; }
HWND quote_editor_canvas() { return g_editor.canvas; }

// ---- Layout --------------------------------------------------------------------------
int quote_zoom_divisor(int page_width, int page_height, int avail_width, int avail_height)
{
    if (page_width <= avail_width && page_height <= avail_height)
        return 1;
    // With negative room the loop below would never end, since even a quotient of 0 is larger. The
    // longer side is returned instead, which shrinks the page to a pixel at most.
    if (avail_width <= 0 || avail_height <= 0)
        return std::max(1, std::max(page_width, page_height));
    int z = 2;
    // For a page of 5100 by 6600 and room for 900 by 700 this stops at 10: 6600 / 9 is 733, still
    // too high, while 6600 / 10 is 660 and 5100 / 10 is 510.
    while (page_width / z > avail_width || page_height / z > avail_height)
        ++z;
    return z;
}

void quote_layout_dialog(HWND dialog)
{
    QUOTE_PAGE_METRICS& m = quote_page_metrics();
    RECT work{};
    get_workarea(work);
    const int button_w = close_width(dialog);
    // The client area holds the page and the column; the window's caption
    // and borders lie around it, so the room the page may take is the work
    // area less those too (the whole window on the screen, its Close button
    // at the bottom of the column reachable).
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrA(dialog, GWL_STYLE));
    RECT frame{0, 0, 0, 0};
    // An empty client area grown by the window style leaves just the caption and borders.
    AdjustWindowRect(&frame, style, FALSE);
    // The 15 and 20 pixels are the same ones added to the page size below; the two places have to
    // change together.
    const int avail_w = (work.right - work.left) - (frame.right - frame.left) - button_w - 15;
    const int avail_h = (work.bottom - work.top) - (frame.bottom - frame.top) - 20;
    m.zoom = quote_zoom_divisor(m.physical_width, m.physical_height, avail_w, avail_h);
    const int z = m.zoom;

    RECT size{0, 0, m.physical_width / z + button_w + 15, m.physical_height / z + 20};
    AdjustWindowRect(&size, style, FALSE);
    SetWindowPos(dialog, nullptr, 0, 0, size.right - size.left, size.bottom - size.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    center_window(dialog);

    CheckDlgButton(dialog, 110, quote_settings().snap ? BST_CHECKED : BST_UNCHECKED);
    const int slot = control_size(dialog, IDCANCEL).cy + 5;
    int y = 5;
    // The position and the prompt (two lines: "Select Second Point" whole)
    // take the height they need.
    for (int id : {100, 101, 110, 150}) {
        place_control(dialog, id, 5, y);
        // Each control takes at least one slot, the Close button's height plus 5. A taller one
        // pushes those below it down by its own height plus 5.
        y += std::max(slot, static_cast<int>(control_size(dialog, id).cy) + 5);
    }
    place_control(dialog, 181, 5, y);
    place_control(dialog, 180, 5 + control_size(dialog, 181).cx + 2, y);
    y += slot;
    place_control(dialog, 190, 5, y);
    RECT c{};
    GetClientRect(dialog, &c);
    // The second group is stacked upwards from the bottom edge, beginning with Close; each 0 in
    // the list leaves one slot empty between groups.
    y = c.bottom - slot;
    for (int id : {IDCANCEL, 0, 120, 160, 170, 0, 130, 145, 140}) {
        if (id)
            place_control(dialog, id, 5, y);
        y -= slot;
    }
}

// ---- The canvas window -------------------------------------------------------------
void register_quote_canvas()
{
    WNDCLASSA wc{};
    // A class can be registered only once, so every later opening of the editor finds it here and
    // returns.
    if (GetClassInfoA(nullptr, kCanvasClass, &wc))
        return;
    // No background brush is given, so Windows does not erase the canvas before WM_PAINT copies
    // the back buffer over it.
    wc.lpfnWndProc = QuoteCanvasWndProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kCanvasClass;
    RegisterClassA(&wc);
}

HWND create_quote_canvas(HWND dialog)
{
    register_quote_canvas();
    RECT r = canvas_rect(dialog);
    // WM_CREATE arrives before this call returns and has already stored the handle, because
    // functions called during creation need it.
    g_editor.canvas = CreateWindowExA(0, kCanvasClass, "", WS_CHILD | WS_VISIBLE, r.left, r.top,
                                      r.right - r.left, r.bottom - r.top, dialog, nullptr, nullptr, nullptr);
    return g_editor.canvas;
}

void quote_destroy_canvas()
{
    if (g_editor.canvas)
        DestroyWindow(g_editor.canvas);
    g_editor.canvas = nullptr;
}

void quote_reset_canvas(HWND dialog)
{
    // Only the state is cleared: an item that the gesture made is not removed here.
    g_editor.drag = QUOTE_DRAG_NONE;
    if (g_editor.canvas) {
        InvalidateRect(g_editor.canvas, nullptr, FALSE);
        // Paints at once instead of waiting for the message queue to run empty.
        UpdateWindow(g_editor.canvas);
    }
    SetDlgItemTextA(dialog, 100, "");
    SetDlgItemTextA(dialog, 101, "");
}

void quote_redraw()
{
    // Both exist only between WM_CREATE and WM_DESTROY; a call at another time does nothing.
    if (!g_editor.canvas || !g_editor.back)
        return;
    HDC dc = init_mem_hdc(HDC_QUOTECANVAS, 5);
    draw_quote_page(g_editor.canvas, dc, 1);
    release_mem_hdc(dc, HDC_QUOTECANVAS, 5);
}

namespace {

void make_back(HWND hwnd, int width, int height)
{
    HBITMAP fresh =
        create_filled_bitmap(hwnd, width, height, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // The new bitmap is registered before the old one is deleted, so the buffer slot is not left
    // with a deleted bitmap. g_editor.back owns the bitmap.
    set_backbuffer_surface(HDC_QUOTECANVAS, hwnd, fresh);
    if (g_editor.back)
        DeleteObject(g_editor.back);
    g_editor.back = fresh;
}

// On a palette display: the 3D palette made afresh and realised in the
// canvas, the previous one deleted. Nothing on other displays.
void realise_canvas_palette(HWND hwnd)
{
    if (!shade_table().palette_mode)
        return;
    HPALETTE fresh = create_view3d_palette();
    // When no palette can be made, the one in use is kept.
    if (!fresh)
        return;
    HDC dc = GetDC(hwnd);
    SelectPalette(dc, fresh, FALSE);
    RealizePalette(dc);
    ReleaseDC(hwnd, dc);
    if (g_editor.palette)
        DeleteObject(g_editor.palette);
    g_editor.palette = fresh;
}

}  // namespace

LRESULT QuoteCanvasWndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    QUOTE_EDITOR_STATE& e = g_editor;
    switch (msg) {
    case WM_CREATE:
        e.canvas = hwnd;
        quote_reset_pages();
        // A small bitmap stands in until WM_SIZE brings the real size.
        make_back(hwnd, 10, 10);
        realise_canvas_palette(hwnd);
        set_quote_canvas(hwnd);
        build_menus();
        e.drag = QUOTE_DRAG_NONE;
        e.saved = QUOTE_PLACEMENT{-1, -1, -1, -1};
        return 0;
    case WM_SIZE: {
        int w = LOWORD(static_cast<std::uintptr_t>(lparam)), h = HIWORD(static_cast<std::uintptr_t>(lparam));
        // A side of 0 is raised to 1 so that a bitmap can be made. The new one is blank, so the
        // page has to be drawn again.
        make_back(hwnd, std::max(1, w), std::max(1, h));
        quote_redraw();
        return 0;
    }
    case WM_PAINT: paint_backbuffer(hwnd, e.back, HDC_QUOTECANVAS); return 0;
    case WM_KILLFOCUS:
        // If a gesture has confined the cursor or taken the mouse, losing the focus frees both;
        // the capture is released only when this window holds it.
        ClipCursor(nullptr);
        if (GetCapture() == hwnd)
            ReleaseCapture();
        return 0;
    case WM_DESTROY:
        ClipCursor(nullptr);
        if (GetCapture() == hwnd)
            ReleaseCapture();
        quote_free_pages();
        // The slot is emptied before its bitmap is deleted.
        set_backbuffer_surface(HDC_QUOTECANVAS, nullptr, nullptr);
        if (e.back)
            DeleteObject(e.back);
        e.back = nullptr;
        if (e.palette)
            DeleteObject(e.palette);
        e.palette = nullptr;
        destroy_menus();
        set_quote_canvas(nullptr);
        e.canvas = nullptr;
        return 0;
    case WM_QUERYNEWPALETTE:
        // The result tells Windows whether a palette was realised: 0 here, 1 below.
        if (!shade_table().palette_mode)
            return 0;
        realise_canvas_palette(hwnd);
        create_palette_brushes();
        quote_redraw();
        return 1;
    case WM_COMMAND: quote_canvas_command(hwnd, LOWORD(wparam)); return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: quote_canvas_mouse(hwnd, msg, lparam); return 0;
    default: break;
    }
    return DefWindowProcA(hwnd, msg, wparam, lparam);
}

// ---- The dialog ------------------------------------------------------------------------
INT_PTR QuoteTempDlgProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM)
{
    switch (msg) {
    // FALSE because init_dialog sets the focus itself; TRUE would let the dialog manager give it
    // to a control.
    case WM_INITDIALOG: init_dialog(hwnd); return FALSE;
    case WM_PAINT: paint_dialog(hwnd); return TRUE;
    case WM_COMMAND: dialog_command(hwnd, LOWORD(wparam), HIWORD(wparam)); return TRUE;
    case WM_CLOSE: close_editor(hwnd); return TRUE;
    default: return FALSE;
    }
}

int quote_template_editor(HWND owner)
{
    // Without a page size nothing can be laid out (and every pointer
    // position would divide by zero).
    if (!quote_read_page_metrics() &&
        (quote_page_metrics().physical_width <= 0 || quote_page_metrics().ppi_x <= 0))
        return 0;
    // Coming here after a failed reading means that an earlier page size is still held, and it is
    // used again.
    quote_read_recent();
    // Returns only after EndDialog, to which close_editor passes 1; a dialog that cannot be
    // created gives -1.
    return static_cast<int>(
        DialogBoxParamA(reinterpret_cast<HINSTANCE>(1), "QuoteTempDlg", owner, QuoteTempDlgProc, 0));
}

// ---- Pages ---------------------------------------------------------------------------------
void quote_show_title()
{
    if (!g_editor.dialog)
        return;
    const QUOTE_TEMPLATE& tpl = quote_template();
    char text[400];
    // A long template name is cut to the buffer and the text stays terminated.
    std::snprintf(text, sizeof text, "Setup Quote Template - %s [Page %d of %d]", tpl.name.c_str(),
                  tpl.current_page, tpl.page_count);
    SetWindowTextA(g_editor.dialog, text);
}

void quote_fill_page_list()
{
    if (!g_editor.dialog)
        return;
    // This also drops the selection, so callers select the current page afterwards.
    SendDlgItemMessageA(g_editor.dialog, 180, CB_RESETCONTENT, 0, 0);
    for (int i = 1; i <= quote_template().page_count; ++i) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", i);
        SendDlgItemMessageA(g_editor.dialog, 180, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
}

void quote_select_page_entry(int page)
{
    if (!g_editor.dialog)
        return;
    int count = static_cast<int>(SendDlgItemMessageA(g_editor.dialog, 180, CB_GETCOUNT, 0, 0));
    // Page 3 is entry 2. A page outside the list goes to the nearest entry, and an empty list
    // gives entry 0.
    int entry = std::clamp(page - 1, 0, std::max(0, count - 1));
    // CB_SETCURSEL sends no CBN_SELCHANGE, so this does not lead back into quote_goto_page.
    SendDlgItemMessageA(g_editor.dialog, 180, CB_SETCURSEL, static_cast<WPARAM>(entry), 0);
}

void quote_goto_page(int page)
{
    QUOTE_TEMPLATE& tpl = quote_template();
    // Callers may pass a page that no longer exists, as quote_delete_page does after removing the
    // last one. The page box is not touched here; callers select its entry where needed.
    tpl.current_page = std::clamp(page, 1, std::max(1, tpl.page_count));
    quote_show_title();
    quote_redraw();
}

void quote_page_list_changed()
{
    quote_fill_page_list();
    quote_select_page_entry(quote_template().current_page);
}

void quote_add_page()
{
    QUOTE_TEMPLATE& tpl = quote_template();
    if (tpl.page_count >= QUOTE_MAX_PAGES) {
        show_message("WARNING: Maximum number of pages reached.");
        return;
    }
    if (ask(g_editor.dialog, "Do you wish to create a new page?", "Add Page") != IDYES)
        return;
    // The old count is the index, from 0, of the first unused slot. The count has to grow before
    // quote_goto_page, which would otherwise stop at the old last page.
    tpl.pages[static_cast<std::size_t>(tpl.page_count)].clear();
    ++tpl.page_count;
    quote_goto_page(tpl.page_count);
    quote_page_list_changed();
    tpl.modified = true;
}

void quote_delete_page()
{
    if (ask(g_editor.dialog, "Do you wish to delete the current page?", "Delete Page") != IDYES)
        return;
    QUOTE_TEMPLATE& tpl = quote_template();
    const int current = tpl.current_page;
    auto first = tpl.pages.begin() + (current - 1);
    free_quote_items(*first);
    // Closes the gap by moving the emptied page behind the others: with pages A B C D and page 2
    // deleted the order becomes A C D B, then the last slot is cleared and the count falls to 3.
    std::rotate(first, first + 1, tpl.pages.begin() + tpl.page_count);
    tpl.pages[static_cast<std::size_t>(tpl.page_count - 1)].clear();
    // A sole page is emptied rather than removed, so the count does not fall below 1.
    tpl.page_count = std::max(1, tpl.page_count - 1);
    // The same number now shows the page that followed; after deleting the last page it is held at
    // the new last one.
    quote_goto_page(current);
    quote_page_list_changed();
    tpl.modified = true;
}

void quote_prev_page()
{
    if (quote_template().current_page > 1) {
        quote_goto_page(quote_template().current_page - 1);
        quote_select_page_entry(quote_template().current_page);
    }
}

void quote_next_page()
{
    if (quote_template().current_page < quote_template().page_count) {
        quote_goto_page(quote_template().current_page + 1);
        quote_select_page_entry(quote_template().current_page);
    }
}

namespace {

void swap_pages(int step)
{
    QUOTE_TEMPLATE& tpl = quote_template();
    const int current = tpl.current_page;
    const int other = current + step;
    // At either end there is no neighbour, and the template is not marked modified.
    if (other < 1 || other > tpl.page_count)
        return;
    std::swap(tpl.pages[static_cast<std::size_t>(current - 1)], tpl.pages[static_cast<std::size_t>(other - 1)]);
    // The view follows the moved page, so repeating the command carries the same page further.
    quote_goto_page(other);
    quote_select_page_entry(other);
    tpl.modified = true;
}

}  // namespace

void quote_move_page_up() { swap_pages(-1); }
void quote_move_page_down() { swap_pages(1); }
