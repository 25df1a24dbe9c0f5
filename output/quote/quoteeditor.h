#pragma once
// The quote template editor: the "Setup Quote Template" dialog with its
// button column, the canvas window "VANTREL:QUOTETEMPLATE" on which the
// current page is drawn and edited with the mouse, the page commands and
// the item properties entry point.
#include "estimating/quote/quote.h"
#include "platform/win32.h"

// ---- Command ids -------------------------------------------------------------------
// Add menu: 600 + the item type; Insert menu (into a multi object): 650 +
// the type; Pages menu 670..675; item commands of the context menus.
inline constexpr int QUOTE_CMD_ADD = 600;
inline constexpr int QUOTE_CMD_INSERT = 650;
inline constexpr int QUOTE_CMD_ADDPAGE = 670;
inline constexpr int QUOTE_CMD_DELETEPAGE = 671;
inline constexpr int QUOTE_CMD_PREVPAGE = 672;
inline constexpr int QUOTE_CMD_NEXTPAGE = 673;
inline constexpr int QUOTE_CMD_PAGEUP = 674;
inline constexpr int QUOTE_CMD_PAGEDOWN = 675;
inline constexpr int QUOTE_CMD_COPY = 700;
inline constexpr int QUOTE_CMD_MOVE = 701;
inline constexpr int QUOTE_CMD_RESIZE = 702;
inline constexpr int QUOTE_CMD_DELETE = 703;
inline constexpr int QUOTE_CMD_PROPERTIES = 704;
inline constexpr int QUOTE_CMD_INSERTNEW = 705;

// ---- The dialog ------------------------------------------------------------------------
// Opens the editor modally; 0 (and message 510) without any page size.
int quote_template_editor(HWND owner);
INT_PTR QuoteTempDlgProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

// The zoom divisor: 1 when the page fits the available area, else the
// smallest whole number that makes both sides fit.
int quote_zoom_divisor(int page_width, int page_height, int avail_width, int avail_height);
// Chooses the zoom divisor for the work area, sizes and centres the
// dialog and stacks its left column.
void quote_layout_dialog(HWND dialog);

// The canvas window.
void register_quote_canvas();
HWND create_quote_canvas(HWND dialog);
void quote_destroy_canvas();
void quote_reset_canvas(HWND dialog);
LRESULT QuoteCanvasWndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
// The open editor's dialog and canvas (null while it is closed).
HWND quote_editor_dialog();
HWND quote_editor_canvas();
// Renders the current page into the canvas back buffer and repaints it.
void quote_redraw();

// ---- Pages ------------------------------------------------------------------------------
void quote_goto_page(int page);
void quote_page_list_changed();
void quote_add_page();
void quote_delete_page();
void quote_prev_page();
void quote_next_page();
void quote_move_page_up();
void quote_move_page_down();
void quote_fill_page_list();
void quote_select_page_entry(int page);
void quote_show_title();

// ---- Canvas editing -----------------------------------------------------------------
enum QUOTE_DRAG_STATE : int {
    QUOTE_DRAG_NONE = 0,
    QUOTE_DRAG_PLACE = 1,   // "Select Point"
    QUOTE_DRAG_SECOND = 2,  // "Select Second Point"
    QUOTE_DRAG_MOVE = 3,    // "Select New Location"
};
int quote_drag_state();
// A placement: the four values of an item, in inches.
struct QUOTE_PLACEMENT {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
// The page point of a canvas pixel, in both corners of out; false (after
// "get_coords - Divide by Zero.") without page resolution.
bool get_coords(HWND canvas, POINT pixel, QUOTE_PLACEMENT& out);
void quote_snap_to_grid(HWND canvas, QUOTE_PLACEMENT& p, const RECT& client);
// Handle 0 the second corner, 1 the first corner, 2 the middle.
POINT quote_handle_point(const QUOTE_PLACEMENT& p, int handle);
int quote_hit_handle(double x, double y, const QUOTE_PLACEMENT& p, int handle);
void quote_constrain_point(HWND canvas, const QUOTE_ITEM& item, double& x, double& y);
void quote_draw_rubber_band(HDC dc, const QUOTE_ITEM& item);
void quote_cancel_drag();

// ---- Item properties -------------------------------------------------------------
// Gives a new item (fresh 1) its data, with or without a dialog, or edits
// an item's data; 1 when it got or changed it (the template then
// modified), 0 when cancelled.
int edit_quote_item(HWND owner, QUOTE_ITEM& item, int fresh);
// The font dialog on a copy of a text item's font: the size in points and
// the canvas height of the font afterwards.
void quote_choose_font(HWND owner, LOGFONTA& font, std::int32_t& size, bool fixed_pitch);
// Fills the header-name box (110) of a dialog with the names of the default
// header file and, with a project, the project's, and shows current.
void quote_fill_header_names(HWND dialog, const char* current);
// The nested-item list (100) of QUOTEFLOATDLG: the description of every
// nested item, entry select selected (0 when there is none such); the
// selected position, -1 for none.
void quote_fill_nested_list(HWND dialog, const QUOTE_ITEM& multi, int select);
int quote_selected_nested(HWND dialog, const QUOTE_ITEM& multi);
