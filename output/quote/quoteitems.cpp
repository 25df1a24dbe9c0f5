// What a quote item gets when it is added and how its data are changed:
// `edit_quote_item`, the line colour, the font choice of text items and
// the fixed and variable text dialogs.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>
#include <string>

#include "planview/modes/helptopic.h"
#include "planview/draw/navigate.h"
#include "planview/hooks/plotstate.h"
#include "estimating/coverdraw.h"
#include "planview/hooks/quotestate.h"
#include "estimating/quote/quoterender.h"
#include "planview/draw/backbuffer.h"
#include "planview/bars/imagetypes.h"
#include "planview/draw/view3d_render.h"
#include "planview/draw/viewmap.h"
#include "estimating/sectlist.h"
#include "estimating/view3d_scene.h"
#include "geometry/view3d.h"
#include "model/hdrnames.h"
#include "platform/commctrl.h"
#include "planview/bars/opendlg.h"
#include "model/settings.h"
#include "platform/controls.h"
#include "platform/menu.h"
#include "estimating/quote/quotesettings.h"
#include "estimating/repinfo.h"
#include "model/gdiobjects.h"
#include "model/header.h"
#include "model/project.h"
#include "model/sections.h"
#include "output/viewreports.h"
#include "model/winutil.h"
#include "output/quote/quoteeditor.h"
#include "platform/commdlg.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/mousepos.h"
#include "platform/user.h"

namespace {

// Gives a new quote item its data and lets the user change an existing one. edit_quote_item
// chooses the way by item type: text kinds run a dialog on a working copy of the item, while
// lines, views, graphics and multi objects are edited in place. Except for the nested-item list,
// the dialogs get a pointer to an edit structure on the caller's stack and keep it in DWLP_USER.
// Fixed and variable texts, headers and graphics also get their second corner here, from a size in
// pixels and the printer's resolution. Accepted fonts, line colours and folders become the
// starting values for later items.
int screen_ppi_y()
{
    HDC screen = GetDC(nullptr);
    int ppi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen)
        ReleaseDC(nullptr, screen);
    return ppi > 0 ? ppi : 96;
}

// The second corner of a text item from its text at canvas size.
void measure_text(QUOTE_ITEM& item, const std::string& text)
{
    // Measures at canvas size rather than printer size, so the frame matches what the editor
    // draws; the zoom then turns canvas pixels back into page pixels.
    const QUOTE_PAGE_METRICS& m = quote_page_metrics();
    if (m.ppi_x <= 0 || m.ppi_y <= 0)
        return;
    const LOGFONTA* f = item.font();
    const std::int32_t* size = item.font_size();
    // An item kind without a font keeps the second corner it had, as does any item while the
    // resolution is unknown.
    if (!f || !size)
        return;
    LOGFONTA lf = *f;
    lf.lfHeight = quote_font_height(*size, true);
    // While no canvas is open the handle is null and GetDC gives the context of the whole screen.
    HDC screen = GetDC(quote_editor_canvas());
    HDC dc = CreateCompatibleDC(screen);
    HFONT font = CreateFontIndirectA(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE s{0, 0};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &s);
    // The font has to be out of the context before it is deleted.
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    ReleaseDC(quote_editor_canvas(), screen);
    const double z = std::max(1, m.zoom);
    // Canvas pixels times the zoom are page pixels, and those divided by the resolution are
    // inches: 120 pixels at zoom 10 and 600 per inch are 2 inches. The y axis points up, so the
    // lower corner is found by subtracting.
    item.x2 = item.x1 + s.cx * z / m.ppi_x;
    item.y2 = item.y1 - s.cy * z / m.ppi_y;
}

// A text dialog's working copy of the font and size.
struct TextEdit {
    // The item under edit, owned by the caller, which keeps it alive until the dialog has closed.
    QUOTE_ITEM* item = nullptr;
    // Font and size are changed here by the font dialog and reach the item only through
    // back_to_item, so Cancel leaves the item's font alone.
    LOGFONTA font{};
    std::int32_t size = 12;
    std::string folder;  // the text file chooser's working folder
};

template <std::size_t N>
void set_field(std::array<char, N>& chars, const std::string& text)
{
    // Text longer than N - 1 characters is cut. Filling with zeros first keeps the array
    // terminated and leaves nothing of an older, longer text behind.
    chars.fill(0);
    text.copy(chars.data(), N - 1);
}

void keep_as_defaults(const TextEdit& t)
{
    QUOTE_TEMPLATE& tpl = quote_template();
    // New text items start with the font and size last accepted.
    tpl.default_font = t.font;
    tpl.default_size = t.size;
}

// Has to run before measure_text, which reads the font from the item. The item must already hold
// one of the text kinds, because the two pointers are used without a test.
void back_to_item(const TextEdit& t)
{
    *t.item->font() = t.font;
    *t.item->font_size() = t.size;
    keep_as_defaults(t);
}

INT_PTR FixTextDlgProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    // Null until WM_INITDIALOG has stored the pointer. Messages that arrive earlier must not use
    // it; those not handled below end in FALSE.
    auto* t = reinterpret_cast<TextEdit*>(GetWindowLongPtrA(hwnd, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        t = reinterpret_cast<TextEdit*>(lparam);
        SetWindowLongPtrA(hwnd, DWLP_USER, lparam);
        center_window(hwnd);
        // The limit fits the buffer read at OK, which has one place more for the terminator.
        SendDlgItemMessageA(hwnd, 110, EM_LIMITTEXT, QUOTE_MAX_FIXTEXT, 0);
        const auto& data = std::get<QUOTE_FIXTEXT>(t->item->data);
        SetDlgItemTextA(hwnd, 110, data.text.c_str());
        SendDlgItemMessageA(hwnd, 110, EM_SETSEL, 0, -1);
        SetFocus(GetDlgItem(hwnd, 110));
        // FALSE keeps the focus on the text box, where the whole text is selected and typing
        // replaces it.
        return FALSE;
    }
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case 120: quote_choose_font(hwnd, t->font, t->size, false); return TRUE;
        case IDOK: {
            char text[QUOTE_MAX_FIXTEXT + 1] = {};
            GetDlgItemTextA(hwnd, 110, text, sizeof text);
            // The font goes into the item first, since the measuring below uses it.
            back_to_item(*t);
            std::get<QUOTE_FIXTEXT>(t->item->data).text = text;
            measure_text(*t->item, text);
            EndDialog(hwnd, 1);
            return TRUE;
        }
        case IDCANCEL: EndDialog(hwnd, 0); return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}

INT_PTR VarTextDlgProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    auto* t = reinterpret_cast<TextEdit*>(GetWindowLongPtrA(hwnd, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        t = reinterpret_cast<TextEdit*>(lparam);
        SetWindowLongPtrA(hwnd, DWLP_USER, lparam);
        center_window(hwnd);
        // The position in the box serves as the variable number, both here and at OK. The labels
        // must therefore stay in this order, and the box must not sort them.
        for (int v = 0; v < QUOTE_VARIABLES; ++v) {
            std::string label = quote_variable_text(v, QUOTE_TEXT_LABEL);
            SendDlgItemMessageA(hwnd, 110, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label.c_str()));
        }
        const auto& data = std::get<QUOTE_VARTEXT>(t->item->data);
        SendDlgItemMessageA(hwnd, 110, CB_SETCURSEL, static_cast<WPARAM>(data.variable), 0);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case 120: quote_choose_font(hwnd, t->font, t->size, false); return TRUE;
        case IDOK: {
            // Nothing is written into the item unless the dialog ends with
            // OK: a variable without a value cannot be placed.
            LRESULT sel = SendDlgItemMessageA(hwnd, 110, CB_GETCURSEL, 0, 0);
            int variable = static_cast<int>(sel);
            // No selection gives -1 and so an empty text, which ends the dialog like Cancel.
            std::string text = sel >= 0 && sel < QUOTE_VARIABLES ? quote_variable_text(variable, QUOTE_TEXT_CANVAS) : "";
            if (text.empty()) {
                EndDialog(hwnd, 0);
                return TRUE;
            }
            back_to_item(*t);
            std::get<QUOTE_VARTEXT>(t->item->data).variable = variable;
            // The text as shown on the canvas is measured, not the label from the box.
            measure_text(*t->item, text);
            EndDialog(hwnd, 1);
            return TRUE;
        }
        case IDCANCEL: EndDialog(hwnd, 0); return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}

bool header_name_listed(HWND combo, const char* name)
{
    // Starting at -1 searches the whole list. The comparison takes full names and ignores case.
    return SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name)) != CB_ERR;
}

bool header_name_offered(const char* name)
{
    // The company name and file name are offered; the other headers of the
    // title block's own are not.
    if (is_title_block_header(name) && !iequals(name, "%COMPANYNAME") && !iequals(name, "%FILENAME"))
        return false;
    // An empty name is not offered either.
    return *name != 0;
}

void add_header_names(HWND combo, int defaults)
{
    // A header file that does not open adds no names and needs no closing.
    if (h_opn(defaults) < 0)
        return;
    // A default header file with a count of -1 gets its default headers first, so that the loop
    // below finds records.
    if (defaults && h_count() == -1)
        h_crt_defaults();
    HDR_REC rec;
    // The walk ends at the first result that is not positive. The last test matters because
    // quote_fill_header_names calls this twice, for the defaults and for the project: a name in
    // both files is listed once.
    for (int ok = h_first_rec(rec); ok > 0; ok = h_next_rec(rec))
        if (rec.index >= 4 && rec.state == HDR_LIVE && header_name_offered(rec.name) &&
            !header_name_listed(combo, rec.name))
            SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(rec.name));
    // The h_ calls take no handle and so share one open file; it is closed before the next pass
    // opens another.
    h_cls();
}

INT_PTR QuoteSheetHeaderDlgProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    auto* t = reinterpret_cast<TextEdit*>(GetWindowLongPtrA(hwnd, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        t = reinterpret_cast<TextEdit*>(lparam);
        SetWindowLongPtrA(hwnd, DWLP_USER, lparam);
        center_window(hwnd);
        // Also moves the focus to the name box, hence the FALSE below.
        quote_fill_header_names(hwnd, quote_chars(std::get<QUOTE_HEADER>(t->item->data).name).c_str());
        return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case 120: quote_choose_font(hwnd, t->font, t->size, false); return TRUE;
        case IDOK: {
            // Room for 19 characters and the terminator, the length that quote_fill_header_names
            // allows in the box.
            char name[20] = {};
            GetDlgItemTextA(hwnd, 110, name, sizeof name);
            back_to_item(*t);
            set_field(std::get<QUOTE_HEADER>(t->item->data).name, name);
            // The frame is measured from the header's name, not from the value it stands for.
            measure_text(*t->item, name);
            EndDialog(hwnd, 1);
            return TRUE;
        }
        case IDCANCEL: EndDialog(hwnd, 0); return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}

// The text file chooser in the working folder; the chosen path, "" when
// cancelled.
std::string choose_text_file(HWND owner, TextEdit& t)
{
    set_helptopic(577);
    int chosen = run_opendlg_dialog(owner, OPENDLG_TEXT, t.folder);
    if (!chosen)
        return {};
    // Remembered for the next choice in this dialog; it goes into the settings only at OK.
    t.folder = project_state().chosen_dir;
    // The parts are joined without a separator, so the folder has to end with one.
    return t.folder + project_state().chosen_name + ".TXT";
}

INT_PTR QuoteTextFileDlgProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    auto* t = reinterpret_cast<TextEdit*>(GetWindowLongPtrA(hwnd, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        t = reinterpret_cast<TextEdit*>(lparam);
        SetWindowLongPtrA(hwnd, DWLP_USER, lparam);
        center_window(hwnd);
        auto& f = std::get<QUOTE_TEXTFILE>(t->item->data);
        // An item without a file asks for it before the dialog appears. Cancelling that choice
        // ends the dialog during WM_INITDIALOG, so it is never shown.
        if (quote_chars(f.name).empty()) {
            std::string path = choose_text_file(hwnd, *t);
            if (path.empty()) {
                EndDialog(hwnd, 0);
                return TRUE;
            }
            set_field(f.name, path);
        }
        SetDlgItemTextA(hwnd, 100, quote_chars(f.name).c_str());
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case 110: {
            std::string path = choose_text_file(hwnd, *t);
            if (!path.empty()) {
                // Written into the item at once, not at OK. The item here is the working copy, and
                // edit_quote_item decides what of it to keep after Cancel.
                set_field(std::get<QUOTE_TEXTFILE>(t->item->data).name, path);
                SetDlgItemTextA(hwnd, 100, path.c_str());
            }
            return TRUE;
        }
        case 120: quote_choose_font(hwnd, t->font, t->size, false); return TRUE;
        case IDOK:
            // Only the font and size are left to store. The second corner is not measured for a
            // file, so the item keeps its frame.
            back_to_item(*t);
            quote_settings().txtfiledir = t->folder;
            EndDialog(hwnd, 1);
            return TRUE;
        case IDCANCEL: EndDialog(hwnd, 0); return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}

// ReportSelectDlg choosing a template for name; false when cancelled.
bool choose_report_template(HWND owner, std::string& name)
{
    read_repinfo();
    // The name is handed to the chooser and back through this shared variable, so it has to be set
    // before the dialog and read after it.
    quote_template_name() = name;
    int ok = run_reportselect_dlg(owner, 0);
    // Written back whether or not a template was chosen; on Cancel only name stays as it was.
    write_repinfo();
    if (ok != 1)
        return false;
    name = quote_template_name();
    return true;
}

INT_PTR QuoteReportDlgProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    auto* t = reinterpret_cast<TextEdit*>(GetWindowLongPtrA(hwnd, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        t = reinterpret_cast<TextEdit*>(lparam);
        SetWindowLongPtrA(hwnd, DWLP_USER, lparam);
        center_window(hwnd);
        // A report keeps its template name in the same data kind as a text file keeps its path.
        auto& f = std::get<QUOTE_TEXTFILE>(t->item->data);
        if (!t->folder.empty()) {  // a new item: the template is chosen first
            std::string name = quote_chars(f.name);
            if (!choose_report_template(hwnd, name)) {
                EndDialog(hwnd, 0);
                return TRUE;
            }
            // At most 20 characters of the template name are kept, here and at a later change.
            set_field(f.name, name.substr(0, 20));
        }
        SetDlgItemTextA(hwnd, 100, quote_chars(f.name).c_str());
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case 110: {
            auto& f = std::get<QUOTE_TEXTFILE>(t->item->data);
            std::string name = quote_chars(f.name);
            if (choose_report_template(hwnd, name)) {
                set_field(f.name, name.substr(0, 20));
                // Shows the stored name, so the user sees it as it was cut.
                SetDlgItemTextA(hwnd, 100, quote_chars(f.name).c_str());
            }
            return TRUE;
        }
        // Reports are limited to fixed pitch fonts, unlike the other text kinds.
        case 120: quote_choose_font(hwnd, t->font, t->size, true); return TRUE;
        case IDOK:
            back_to_item(*t);
            // The next new report starts from this template.
            quote_settings().reporttemp = quote_chars(std::get<QUOTE_TEXTFILE>(t->item->data).name);
            EndDialog(hwnd, 1);
            return TRUE;
        case IDCANCEL: EndDialog(hwnd, 0); return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}

// A new graphic: the image chosen with the Select Graphic chooser, its
// second corner from the image size; 0 when cancelled or unreadable.
int choose_new_graphic(HWND owner, QUOTE_ITEM& item)
{
    set_helptopic(579);
    int chosen = run_opendlg_dialog(owner, OPENDLG_GRAPHIC, quote_settings().bmpdir);
    set_helptopic(570);
    if (!chosen)
        return 0;
    std::string ext;
    image_getextension(program_settings().graphic_extension, ext);
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // characters above 127 can have.
    for (char& c : ext)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string& dir = project_state().chosen_dir;
    auto& g = std::get<QUOTE_GRAPHIC>(item.data);
    // Stored before the image is read, so the path is set even when the size turns out unusable
    // and 0 is returned. BitmapDlgProc relies on this when it looks at the path instead of the
    // result.
    set_field(g.path, dir + project_state().chosen_name + ext);
    quote_settings().bmpdir = dir;
    SIZE size = quote_image_size(g.path.data());
    const QUOTE_PAGE_METRICS& m = quote_page_metrics();
    // Without an image size or a resolution the frame cannot be worked out.
    if (size.cx <= 0 || size.cy <= 0 || m.ppi_x <= 0 || m.ppi_y <= 0)
        return 0;
    // One image pixel covers scale page pixels: 600 pixels at 300 per inch and scale 2 make 4
    // inches. The height is subtracted because y grows upwards.
    item.x2 = item.x1 + static_cast<double>(size.cx) / m.ppi_x * g.scale;
    item.y2 = item.y1 - static_cast<double>(size.cy) / m.ppi_y * g.scale;
    return 1;
}

// Painting a view dialog: its preview bitmap at (7, 7).
void paint_preview(HWND hwnd, HBITMAP preview)
{
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(hwnd, &ps);
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, preview);
    // The bitmap is always 300 by 300; the renderers invalidate 314 by 314, which takes in this
    // square and its 7 pixel border.
    BitBlt(dc, 7, 7, 300, 300, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    EndPaint(hwnd, &ps);
}

// ---- Setup 2D View -------------------------------------------------------------------
struct View2DEdit {
    QUOTE_ITEM* item = nullptr;
    // One of the radio button ids 100 to 103, without the 128 that marks edge lengths in the
    // stored mode.
    int mode = 101;
    HBITMAP preview = nullptr;
    VIEW_WINDOW saved;  // the plan view's mapping while the preview uses it
    // True while the plan view's own mapping waits in saved; it lets restore_plan_mapping be
    // called more than once.
    bool mapped = false;
};

bool project_is_open() { return project_flags().project_open != 0; }

// A 300 x 300 preview bitmap filled white.
HBITMAP create_filled_white(HWND hwnd)
{
    return create_filled_bitmap(hwnd, 300, 300, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}

// The plan in the preview bitmap as the quote page draws it, with the edge
// lengths as check 110 says for this drawing only.
void quote_render_2d_preview(HWND hwnd, int mode, HBITMAP bitmap)
{
    // Without a project the preview stays white.
    if (!project_is_open() || !bitmap)
        return;
    // A reference to the program-wide setting, which draw_roofplan takes no argument for. It is
    // changed for this one drawing and has to be put back before returning, or the plan view would
    // take over the dialog's choice.
    int& lengths = program_settings().draw_polygonlengths;
    const int kept_lengths = lengths;
    lengths = IsDlgButtonChecked(hwnd, 110) == BST_CHECKED ? 1 : 0;
    HDC screen = GetDC(hwnd);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // Stock pens and brushes are not deleted, so they may stay selected when the context goes.
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    SetBkMode(dc, TRANSPARENT);
    SetROP2(dc, R2_COPYPEN);
    RECT all{0, 0, 300, 300};
    FillRect(dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    draw_roofplan(dc, 0, 0, 0, mode, PURPOSE_QUOTE);
    // The bitmap has to leave this context, because paint_preview selects it into another one.
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(hwnd, screen);
    lengths = kept_lengths;
    RECT area{0, 0, 314, 314};
    InvalidateRect(hwnd, &area, FALSE);
}

void restore_plan_mapping(View2DEdit& v)
{
    // OK and Cancel both come here, and edit_quote_item calls again after the dialog; only the
    // first call restores anything.
    if (!v.mapped)
        return;
    set_pixelarea(v.saved.area.left, v.saved.area.top, v.saved.area.right, v.saved.area.bottom);
    // The order is both maxima, then both minima, the same as where the preview sets its window.
    set_worldwindow(v.saved.world.xmax, v.saved.world.ymax, v.saved.world.xmin, v.saved.world.ymin);
    v.mapped = false;
}

int checked_2d_mode(HWND hwnd)
{
    for (int id = 100; id <= 103; ++id)
        if (IsDlgButtonChecked(hwnd, id) == BST_CHECKED)
            return id;
    // The same mode that a new View2DEdit starts with, used if no button is checked.
    return 101;
}

INT_PTR Quote2DViewDlgProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    auto* v = reinterpret_cast<View2DEdit*>(GetWindowLongPtrA(hwnd, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        SetWindowLongPtrA(hwnd, DWLP_USER, lparam);
        v = reinterpret_cast<View2DEdit*>(lparam);
        center_window(hwnd);
        const int mode = std::get<QUOTE_VIEW2D>(v->item->data).mode;
        // The stored mode is a button id plus 128 for edge lengths: 230 is 128 + 102, so 230 & 127
        // gives 102 and k is 2. A value outside 100 to 103 goes to the nearest button.
        int k = std::clamp((mode & 127) - 100, 0, 3);
        v->mode = 100 + k;
        CheckRadioButton(hwnd, 100, 103, 100 + k);
        CheckDlgButton(hwnd, 110, (mode & 128) ? BST_CHECKED : BST_UNCHECKED);
        SetFocus(GetDlgItem(hwnd, 100 + k));
        v->preview = create_filled_white(hwnd);
        if (project_is_open()) {
            metaldata_to_view3d(6);
            // The mapping is shared with the plan view, so it is saved before the preview changes
            // it.
            v->saved = view_window();
            v->mapped = true;
            set_outdev_kind(OUTDEV_SCREEN);
            set_pixelarea(0, 0, 300, 300);
            // Has to come after the pixel area and before planview_window is read, whose limits
            // then become the preview's world window.
            zoomcurrent_fn(hwnd, 0, 1);
            const WORLD_WINDOW& w = planview_window();
            set_worldwindow(w.xmax, w.ymax, w.xmin, w.ymin);
            quote_render_2d_preview(hwnd, v->mode, v->preview);
        }
        return FALSE;
    }
    case WM_PAINT: paint_preview(hwnd, v->preview); return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case 100:
        case 101:
        case 102:
        case 103:
            v->mode = LOWORD(wparam);
            quote_render_2d_preview(hwnd, v->mode, v->preview);
            return TRUE;
        case 110: quote_render_2d_preview(hwnd, v->mode, v->preview); return TRUE;
        case IDOK: {
            // Read from the buttons again, then 128 is added for the edge lengths: button 101 with
            // the box checked is stored as 229.
            int mode = checked_2d_mode(hwnd);
            if (IsDlgButtonChecked(hwnd, 110) == BST_CHECKED)
                mode += 128;
            std::get<QUOTE_VIEW2D>(v->item->data).mode = mode;
            restore_plan_mapping(*v);
            EndDialog(hwnd, 1);
            return TRUE;
        }
        case IDCANCEL:
            // Cancel has to give the mapping back as well; only the item is left alone.
            restore_plan_mapping(*v);
            EndDialog(hwnd, 0);
            return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}

// The multi object whose nested items QUOTEFLOATDLG edits.
QUOTE_ITEM* g_float = nullptr;

INT_PTR QuoteFloatDlgProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

void float_add(HWND hwnd)
{
    HMENU menu = CreatePopupMenu();
    // Lines (651) and multi objects (659) are not offered, so nesting goes one level deep from
    // this menu.
    static const std::pair<int, const char*> kEntries[] = {
        {653, "Add &Variable Text..."}, {652, "Add &Fixed Text..."}, {660, "Add &Header..."},
        {658, "Add &Text File..."},     {657, "Add &Report..."},     {656, "Add &2D View..."},
        {655, "Add &3D View..."},       {654, "Add &Graphic..."}};
    for (const auto& [id, text] : kEntries)
        AppendMenuA(menu, MF_STRING, static_cast<UINT_PTR>(id), text);
    RECT r{};
    GetWindowRect(GetDlgItem(hwnd, 140), &r);
    // TPM_RETURNCMD gives the id back as the result instead of sending WM_COMMAND, so the dialog
    // procedure needs no cases for these ids.
    int id = static_cast<int>(TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD, r.left, r.top, 0,
                                             hwnd, nullptr));
    DestroyMenu(menu);
    // Closing the menu without a choice gives 0 and ends here.
    if (id < 652 || id > 660)
        return;
    QUOTE_ITEM item;
    // The entry ids are 650 plus the item type, so 653 makes an item of type 3.
    item.type = id - 650;
    if (!edit_quote_item(hwnd, item, 1))
        return;
    // The item is built outside the list and moved in only when it got its data, so a cancelled
    // choice leaves no half-made entry.
    g_float->items.push_back(std::move(item));
    quote_fill_nested_list(hwnd, *g_float, static_cast<int>(g_float->items.size()) - 1);
}

INT_PTR QuoteFloatDlgProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        center_window(hwnd);
        quote_fill_nested_list(hwnd, *g_float, 0);
        return TRUE;
    case WM_COMMAND: {
        // Taken anew for each command, -1 when nothing is selected. The list box and the items
        // share their order, so the position serves for both.
        const int sel = quote_selected_nested(hwnd, *g_float);
        QUOTE_LIST& list = g_float->items;
        switch (LOWORD(wparam)) {
        case 100:
            // The list reports every selection and focus change; only a double click goes on to
            // edit, the same as button 110.
            if (HIWORD(wparam) != LBN_DBLCLK)
                return TRUE;
            [[fallthrough]];
        case 110:
            if (sel >= 0) {
                // Edits the nested item in place. This can come back to any dialog of
                // edit_quote_item, with this one as its owner.
                edit_quote_item(hwnd, list[static_cast<std::size_t>(sel)], 0);
                quote_fill_nested_list(hwnd, *g_float, sel);
            }
            return TRUE;
        case 120:
            if (sel > 0) {
                // Moves the item one place towards the front, and the selection goes with it, so
                // repeated presses carry it on.
                std::swap(list[static_cast<std::size_t>(sel)], list[static_cast<std::size_t>(sel - 1)]);
                quote_fill_nested_list(hwnd, *g_float, sel - 1);
            }
            return TRUE;
        case 130:
            if (sel >= 0 && sel + 1 < static_cast<int>(list.size())) {
                std::swap(list[static_cast<std::size_t>(sel)], list[static_cast<std::size_t>(sel + 1)]);
                quote_fill_nested_list(hwnd, *g_float, sel + 1);
            }
            return TRUE;
        case 140: float_add(hwnd); return TRUE;
        case 150:
            if (sel >= 0) {
                list.erase(list.begin() + sel);
                // Selects the item that followed, or the new last one. With an empty list this is
                // -1, which quote_fill_nested_list accepts.
                quote_fill_nested_list(hwnd, *g_float, std::min(sel, static_cast<int>(list.size()) - 1));
            }
            return TRUE;
        case IDOK:
        // Both buttons just close: the changes are already in the multi object, so there is
        // nothing to take back.
        case IDCANCEL: EndDialog(hwnd, 1); return TRUE;
        default: return FALSE;
        }
    }
    default: return FALSE;
    }
}

// ---- Graphic Properties -------------------------------------------------------------
struct GraphicEdit {
    QUOTE_ITEM* item = nullptr;
    // Path and scale are tried out here and in the preview; the item gets them only at OK.
    std::string path;
    std::int32_t scale = 1;
};

// Held at 1 or more because it is used as a divisor and as a limit for the scale.
int quote_zoom() { return std::max(1, quote_page_metrics().zoom); }

void paint_graphic_preview(HWND hwnd, const GraphicEdit& g)
{
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(hwnd, &ps);
    RECT frame{};
    GetWindowRect(GetDlgItem(hwnd, 120), &frame);
    // A RECT is laid out as two points, so a count of 2 converts both corners from screen to
    // dialog coordinates.
    MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&frame), 2);
    HGDIOBJ old_brush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
    HGDIOBJ old_pen = SelectObject(dc, GetStockObject(BLACK_PEN));
    Rectangle(dc, frame.left, frame.top, frame.right, frame.bottom);
    SelectObject(dc, old_pen);
    SelectObject(dc, old_brush);
    // The image cut off at the frame: drawn into a bitmap of its inside.
    const int w = std::max<int>(1, frame.right - frame.left - 2), h = std::max<int>(1, frame.bottom - frame.top - 2);
    // One pixel on each side is left to the frame. A tiny frame still gives a bitmap of at least 1
    // by 1.
    HBITMAP inside = create_filled_bitmap(hwnd, w, h, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, inside);
    // Shown at the size it has on the canvas: scale 3 at zoom 10 draws the image at 0.3 of its
    // pixel size.
    quote_draw_image(mem, g.path.c_str(), 0, 0, static_cast<double>(g.scale) / quote_zoom());
    BitBlt(dc, frame.left + 1, frame.top + 1, w, h, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(inside);
    EndPaint(hwnd, &ps);
}

INT_PTR BitmapDlgProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    auto* g = reinterpret_cast<GraphicEdit*>(GetWindowLongPtrA(hwnd, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        // Stored before the controls are filled, because setting the scale sends EN_CHANGE back
        // into this procedure, which then needs the pointer.
        SetWindowLongPtrA(hwnd, DWLP_USER, lparam);
        g = reinterpret_cast<GraphicEdit*>(lparam);
        center_window(hwnd);
        SetDlgItemTextA(hwnd, 121, g->path.c_str());
        // Two digits at most; the EN_CHANGE case narrows the value further.
        SendDlgItemMessageA(hwnd, 100, EM_LIMITTEXT, 2, 0);
        SetDlgItemInt(hwnd, 100, static_cast<UINT>(g->scale), FALSE);
        SendDlgItemMessageA(hwnd, 100, EM_SETSEL, 0, -1);
        SetFocus(GetDlgItem(hwnd, 100));
        return FALSE;
    case WM_PAINT: paint_graphic_preview(hwnd, *g); return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case 100:
            if (HIWORD(wparam) == EN_CHANGE) {
                int scale = static_cast<int>(GetDlgItemInt(hwnd, 100, nullptr, FALSE));
                // Kept between 1 and twice the zoom, so 1 to 20 at zoom 10. An empty box reads as
                // 0 and becomes 1. The box itself is not rewritten, so the user can go on typing.
                g->scale = std::clamp(scale, 1, 2 * quote_zoom());
                InvalidateRect(hwnd, nullptr, FALSE);
            }
            return TRUE;
        case 110: {
            // The chooser works on a copy with empty graphic data, so the item is untouched until
            // OK. Of the copy only the path is used; its corners are dropped.
            QUOTE_ITEM probe = *g->item;
            probe.data = QUOTE_GRAPHIC{};
            std::get<QUOTE_GRAPHIC>(probe.data).scale = g->scale;
            choose_new_graphic(hwnd, probe);
            std::string chosen = quote_chars(std::get<QUOTE_GRAPHIC>(probe.data).path);
            // A path still empty means that the choice was cancelled, and the old image stays.
            if (!chosen.empty()) {
                g->path = chosen;
                SetDlgItemTextA(hwnd, 121, chosen.c_str());
                InvalidateRect(hwnd, nullptr, FALSE);
            }
            return TRUE;
        }
        case IDOK: {
            auto& data = std::get<QUOTE_GRAPHIC>(g->item->data);
            set_field(data.path, g->path);
            data.scale = g->scale;
            SIZE size = quote_image_size(g->path.c_str());
            const QUOTE_PAGE_METRICS& m = quote_page_metrics();
            QUOTE_ITEM& item = *g->item;
            // Fallback for an image whose size cannot be read: the second corner falls on the
            // first. Otherwise it is worked out below as for a new graphic.
            item.x2 = item.x1;
            item.y2 = item.y1;
            if (size.cx > 0 && size.cy > 0 && m.ppi_x > 0 && m.ppi_y > 0) {
                item.x2 = item.x1 + static_cast<double>(size.cx) / m.ppi_x * g->scale;
                item.y2 = item.y1 - static_cast<double>(size.cy) / m.ppi_y * g->scale;
            }
            EndDialog(hwnd, 1);
            return TRUE;
        }
        case IDCANCEL: EndDialog(hwnd, 0); return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}

// ---- Setup 3D View -------------------------------------------------------------------
struct View3DEdit {
    QUOTE_ITEM* item = nullptr;
    // Tilt and pan are in degrees. The zoom is the user's measure and is stored in the item as a
    // distance of 2.5 minus the zoom, so 1.5 is distance 1.
    double tilt = 45, pan = 45, zoom = 1.5;
    int grid = 0, panels = 1;
    HBITMAP preview = nullptr;
    // The mouse position of the previous message, from which view3d_drag works out the movement.
    POINT last{0, 0};
    // Writing an edit box sends EN_CHANGE as typing does; while this is set, the handler leaves it
    // alone. Otherwise a pan of 44.5, shown as 44, would be read back as 44.
    bool setting = false;  // the dialog writes its own edits
};

void quote_render_3d_preview(HWND hwnd, View3DEdit& v)
{
    if (!project_is_open() || !v.preview)
        return;
    // The view is set before each drawing, since render_view3d gets no angles itself. Zoom 0.5 to
    // 2.0 becomes distance 2.0 to 0.5, so a larger zoom looks from nearer.
    view3d_set_view(v.tilt, v.pan, 2.5 - v.zoom, v.grid, v.panels);
    HDC screen = GetDC(hwnd);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, v.preview);
    RECT all{0, 0, 300, 300};
    // The bitmap is used again for every drawing, so the previous picture is wiped first.
    FillRect(dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    SetBkMode(dc, TRANSPARENT);
    render_view3d(dc, VIEW3D_PICTURE, 150, 150, 300, 1);
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(hwnd, screen);
    RECT area{0, 0, 314, 314};
    InvalidateRect(hwnd, &area, FALSE);
}

void show_3d_values(HWND hwnd, View3DEdit& v)
{
    v.setting = true;
    // The boxes show whole degrees; the fractions that dragging produces stay in v.
    SetDlgItemInt(hwnd, 100, static_cast<UINT>(v.pan), FALSE);
    SetDlgItemInt(hwnd, 110, static_cast<UINT>(v.tilt), FALSE);
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", v.zoom);
    SetDlgItemTextA(hwnd, 120, text);
    SendDlgItemMessageA(hwnd, 101, UDM_SETPOS, 0, static_cast<LPARAM>(v.pan));
    SendDlgItemMessageA(hwnd, 111, UDM_SETPOS, 0, static_cast<LPARAM>(v.tilt));
    // The up-down control holds whole numbers, so the zoom is kept there in tenths: 1.5 is
    // position 15.
    SendDlgItemMessageA(hwnd, 121, UDM_SETPOS, 0, static_cast<LPARAM>(std::trunc(v.zoom * 10)));
    v.setting = false;
}

double dialog_number(HWND hwnd, int id)
{
    char text[32] = {};
    GetDlgItemTextA(hwnd, id, text, sizeof text);
    // An empty box or text that is no number gives 0; the callers bring it into range.
    return std::atof(text);
}

void view3d_drag(HWND hwnd, View3DEdit& v, WPARAM keys, POINT p)
{
    // The preview square, which starts at 7, 7 and is 300 pixels wide.
    const bool inside = p.x > 6 && p.x < 308 && p.y > 6 && p.y < 308;
    const POINT last = v.last;
    // Remembered even outside the square, so that coming back in does not make the view jump by
    // the whole way round.
    v.last = p;
    if (!inside)
        return;
    bool changed = false;
    if (keys & MK_LBUTTON) {
        // Two pixels make one degree: dragging 10 pixels down adds 5 to the tilt, which stops at 0
        // and 90.
        double tilt = std::clamp(v.tilt + (p.y - last.y) / 2.0, 0.0, 90.0);
        double pan = v.pan - (p.x - last.x) / 2.0;
        // The pan goes round instead of stopping: 2 degrees less 5 is -3 and becomes 357. The
        // result is at least 0 and below 360.
        while (pan < 0)
            pan += 360;
        while (pan >= 360)
            pan -= 360;
        changed = tilt != v.tilt || pan != v.pan;
        v.tilt = tilt;
        v.pan = pan;
    } else if (keys & MK_RBUTTON) {
        // 20 pixels down add 0.5 to the zoom, within 0.5 and 2.0. With both buttons down only the
        // left one counts.
        double zoom = std::clamp(v.zoom + (p.y - last.y) * 0.025, 0.5, 2.0);
        changed = zoom != v.zoom;
        v.zoom = zoom;
    } else {
        return;
    }
    // Drawing the scene is skipped when the view stays the same, for instance at the end of the
    // tilt range.
    if (changed) {
        show_3d_values(hwnd, v);
        quote_render_3d_preview(hwnd, v);
    }
}

INT_PTR Quote3DViewDlgProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    auto* v = reinterpret_cast<View3DEdit*>(GetWindowLongPtrA(hwnd, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        SetWindowLongPtrA(hwnd, DWLP_USER, lparam);
        v = reinterpret_cast<View3DEdit*>(lparam);
        center_window(hwnd);
        v->preview = create_filled_white(hwnd);
        // MAKELPARAM takes the upper limit first, then the lower one.
        SendDlgItemMessageA(hwnd, 101, UDM_SETRANGE, 0, MAKELPARAM(359, 0));
        SendDlgItemMessageA(hwnd, 111, UDM_SETRANGE, 0, MAKELPARAM(90, 0));
        // Tenths of the zoom, 0.5 to 2.0.
        SendDlgItemMessageA(hwnd, 121, UDM_SETRANGE, 0, MAKELPARAM(20, 5));
        // Three characters are enough for 359, 90 and 2.0.
        for (int id : {100, 110, 120})
            SendDlgItemMessageA(hwnd, id, EM_LIMITTEXT, 3, 0);
        show_3d_values(hwnd, *v);
        CheckDlgButton(hwnd, 130, v->grid ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(hwnd, 140, v->panels ? BST_CHECKED : BST_UNCHECKED);
        if (project_is_open()) {
            view3d_state().panel_view = 1;
            // The project's data go into the 3D scene and its limits are set before the first
            // drawing.
            metaldata_to_view3d(0);
            view3d_set_limits();
            quote_render_3d_preview(hwnd, *v);
        }
        SetFocus(GetDlgItem(hwnd, 100));
        return FALSE;
    }
    case WM_PAINT: paint_preview(hwnd, v->preview); return TRUE;
    case WM_MOUSEMOVE:
        view3d_drag(hwnd, *v, wparam,
                    lparam_point(lparam));
        return TRUE;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        // A drag starts from here, so its first movement is measured from the button press.
        v->last = lparam_point(lparam);
        return TRUE;
    case WM_NOTIFY: {
        const auto* nm = reinterpret_cast<const NMUPDOWN*>(lparam);
        // Every notification begins with the same header, so the id and code can be read first;
        // iPos and iDelta have a meaning only for this code.
        if (nm->hdr.idFrom == 121 && nm->hdr.code == UDN_DELTAPOS) {
            // The message comes before the control moves, so the new position is the old one plus
            // the step: 15 and 1 give 16, a zoom of 1.6.
            int pos = std::clamp(nm->iPos + nm->iDelta, 5, 20);
            v->zoom = pos / 10.0;
            char text[16];
            std::snprintf(text, sizeof text, "%.1f", v->zoom);
            v->setting = true;
            SetDlgItemTextA(hwnd, 120, text);
            v->setting = false;
            quote_render_3d_preview(hwnd, *v);
        }
        // FALSE lets the up-down control carry out the change.
        return FALSE;
    }
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case 100:
        case 110:
        case 120:
            if (HIWORD(wparam) == EN_CHANGE && !v->setting) {
                // Reads what the user types after each keystroke. The box is not corrected, only
                // the value in v is brought into range.
                double n = dialog_number(hwnd, LOWORD(wparam));
                if (LOWORD(wparam) == 100) {
                    // The doubled fmod also brings negative numbers into range: -30 gives 330 and
                    // 370 gives 10.
                    v->pan = std::fmod(std::fmod(n, 360.0) + 360.0, 360.0);
                } else if (LOWORD(wparam) == 110) {
                    v->tilt = std::clamp(n, 0.0, 90.0);
                } else {
                    // An empty or half-typed box counts as 0 and so as the smallest zoom, 0.5.
                    v->zoom = std::clamp(n, 0.5, 2.0);
                    if (project_is_open())
                        SendDlgItemMessageA(hwnd, 121, UDM_SETPOS, 0, static_cast<LPARAM>(std::trunc(v->zoom * 10)));
                }
                quote_render_3d_preview(hwnd, *v);
            }
            return TRUE;
        case 130:
        case 140:
            v->grid = IsDlgButtonChecked(hwnd, 130) == BST_CHECKED;
            v->panels = IsDlgButtonChecked(hwnd, 140) == BST_CHECKED;
            quote_render_3d_preview(hwnd, *v);
            return TRUE;
        case IDOK: {
            auto& data = std::get<QUOTE_VIEW3D>(v->item->data);
            data.tilt = v->tilt;
            data.pan = v->pan;
            // The inverse of the conversion in edit_quote_item; both have to use the same 2.5.
            data.distance = 2.5 - v->zoom;
            data.show_grid = v->grid;
            data.show_panels = v->panels;
            EndDialog(hwnd, 1);
            return TRUE;
        }
        case IDCANCEL: EndDialog(hwnd, 0); return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}

int run_text_dialog(HWND owner, QUOTE_ITEM& item, const char* name, DLGPROC proc, int topic,
                    const std::string& folder = {})
{
    TextEdit t;
    t.folder = folder;
    t.item = &item;
    // The item must already hold data with a font and size, as the pointers are not tested;
    // edit_quote_item fills in the defaults before it calls.
    t.font = *item.font();
    t.size = *item.font_size();
    set_helptopic(topic);
    // Modal, so the structure on this stack lives as long as the dialog that points to it.
    INT_PTR r = DialogBoxParamA(reinterpret_cast<HINSTANCE>(1), name, owner, proc, reinterpret_cast<LPARAM>(&t));
    set_helptopic(570);
    // Only 1 counts as accepted: Cancel gives 0 and a dialog that could not be created gives -1.
    return r == 1 ? 1 : 0;
}

int edit_line(HWND owner, QUOTE_ITEM& item)
{
    auto& line = std::get<QUOTE_LINE>(item.data);
    COLORREF custom[16];
    // The colour dialog's 16 custom places are filled with the program's first 16 colours.
    // CC_PREVENTFULLOPEN keeps the user from mixing others.
    for (int i = 0; i < 16; ++i)
        custom[i] = colorindex_torgb(i);
    CHOOSECOLORA cc;
    cc.hwndOwner = owner;
    cc.rgbResult = static_cast<COLORREF>(line.colour);
    cc.lpCustColors = custom;
    cc.Flags = CC_RGBINIT | CC_SOLIDCOLOR | CC_PREVENTFULLOPEN;
    set_helptopic(574);
    BOOL ok = ChooseColorA(&cc);
    set_helptopic(570);
    if (!ok)
        return 0;
    line.colour = static_cast<std::int32_t>(cc.rgbResult);
    // New lines start with the colour last chosen.
    quote_template().line_colour = line.colour;
    return 1;
}

}  // namespace

void quote_choose_font(HWND owner, LOGFONTA& font, std::int32_t& size, bool fixed_pitch)
{
    const int screen = screen_ppi_y();
    // The font dialog works in screen pixels, where a negative height means the character height:
    // 12 points at 96 per inch are -16.
    double height = -size * screen / 72.0;
    font.lfHeight = round_nearest(height);
    CHOOSEFONTA cf;
    cf.hwndOwner = owner;
    HDC printer = quote_printer_dc();
    cf.hDC = printer;
    cf.lpLogFont = &font;
    cf.Flags = CF_BOTH | CF_SCALABLEONLY | CF_WYSIWYG | CF_INITTOLOGFONTSTRUCT |
               (fixed_pitch ? CF_FIXEDPITCHONLY : 0);
    // The result is not tested: after Cancel the height set above is still there and is converted
    // back like a chosen one.
    ChooseFontA(&cf);
    if (printer)
        DeleteDC(printer);
    // The way back: 16 * 72 / 96 is 12 points. The size is held at 1 or more.
    double points = -font.lfHeight * 72.0 / screen;
    size = std::max<std::int32_t>(1, round_nearest(points));
    // The font leaves with its canvas height, not the screen height the dialog worked with, so the
    // size in points is the value to rely on.
    font.lfHeight = quote_font_height(size, true);
}

int edit_quote_item(HWND owner, QUOTE_ITEM& item, int fresh)
{
    QUOTE_TEMPLATE& tpl = quote_template();
    int result = 0;
    switch (item.type) {
    case QUOTE_LINE_ITEM:
        if (!std::holds_alternative<QUOTE_LINE>(item.data))
            item.data = QUOTE_LINE{tpl.line_colour, 0, 0};
        // A new line takes the template's colour without a question; only an existing one opens
        // the colour dialog.
        result = fresh ? 1 : edit_line(owner, item);
        break;
    case QUOTE_FIXTEXT_ITEM: {
        bool had = std::holds_alternative<QUOTE_FIXTEXT>(item.data);
        // The dialog works on this copy, and the item is replaced only on success, so Cancel
        // leaves it without data if it had none.
        QUOTE_ITEM work = item;
        // A new item starts with empty text and the template's default font and size.
        if (!had)
            work.data = QUOTE_FIXTEXT{"", tpl.default_font, tpl.default_size};
        result = run_text_dialog(owner, work, "FixTextDlg", FixTextDlgProc, 575);
        if (result)
            item = std::move(work);
        break;
    }
    case QUOTE_VARTEXT_ITEM: {
        bool had = std::holds_alternative<QUOTE_VARTEXT>(item.data);
        QUOTE_ITEM work = item;
        if (!had)
            work.data = QUOTE_VARTEXT{0, tpl.default_font, tpl.default_size};
        result = run_text_dialog(owner, work, "VarTextDlg", VarTextDlgProc, 576);
        if (result)
            item = std::move(work);
        break;
    }
    case QUOTE_HEADER_ITEM: {
        QUOTE_ITEM work = item;
        // Data of another kind, as in a new item, is replaced by an empty header name with the
        // default font.
        if (!std::holds_alternative<QUOTE_HEADER>(work.data))
            work.data = QUOTE_HEADER{{}, tpl.default_font, tpl.default_size};
        result = run_text_dialog(owner, work, "QuoteSheetHeaderDlg", QuoteSheetHeaderDlgProc, 583);
        if (result)
            item = std::move(work);
        break;
    }
    case QUOTE_TEXTFILE_ITEM:
    case QUOTE_REPORT_ITEM: {
        const bool report = item.type == QUOTE_REPORT_ITEM;
        QUOTE_ITEM work = item;
        // Tells an existing item from a new one; it decides both how the dialog starts and what
        // Cancel leaves behind.
        bool had = std::holds_alternative<QUOTE_TEXTFILE>(work.data);
        if (!had) {
            QUOTE_TEXTFILE f;
            f.font = tpl.default_font;
            f.size = tpl.default_size;
            if (report)
                set_field(f.name, quote_settings().reporttemp.substr(0, 20));
            work.data = f;
        }
        // The text file's working folder; for a report, a mark that the
        // template is to be chosen at once.
        std::string folder = report ? (had ? "" : "new") : quote_settings().txtfiledir;
        // The two kinds share their data but not their dialog: the report's reads the folder
        // argument only as a mark, the text file's as a real folder.
        result = report ? run_text_dialog(owner, work, "QUOTEREPORTDLG", QuoteReportDlgProc, 578, folder)
                        : run_text_dialog(owner, work, "QUOTETEXTFILEDLG", QuoteTextFileDlgProc, 577, folder);
        // A file chosen with Select File stays with the item even after
        // Cancel.
        if (result || (!report && had))
            item.data = work.data;
        if (result)
            item = std::move(work);
        break;
    }
    case QUOTE_VIEW3D_ITEM:
        if (!std::holds_alternative<QUOTE_VIEW3D>(item.data)) {
            item.data = QUOTE_VIEW3D{};
            // With the first corner at 0, 0 this is a square one inch wide, reaching downwards
            // because y grows upwards.
            item.x2 = 1;
            item.y2 = -1;
        }
        if (fresh) {
            // A new view is added with its default settings, without a dialog.
            result = 1;
        } else {
            const auto& data = std::get<QUOTE_VIEW3D>(item.data);
            View3DEdit v;
            v.item = &item;
            v.tilt = data.tilt;
            v.pan = data.pan;
            // Turns the stored distance back into the zoom that the dialog shows.
            v.zoom = 2.5 - data.distance;
            v.grid = data.show_grid;
            v.panels = data.show_panels;
            set_helptopic(580);
            result = DialogBoxParamA(reinterpret_cast<HINSTANCE>(1), "QUOTE3DVIEWDLG", owner, Quote3DViewDlgProc,
                                     reinterpret_cast<LPARAM>(&v)) == 1;
            set_helptopic(570);
            // The bitmap is made in WM_INITDIALOG and needed for painting while the dialog is
            // open, so it is deleted only here.
            if (v.preview)
                DeleteObject(v.preview);
        }
        break;
    case QUOTE_VIEW2D_ITEM:
        if (!std::holds_alternative<QUOTE_VIEW2D>(item.data)) {
            item.data = QUOTE_VIEW2D{};
            item.x2 = 1;
            item.y2 = -1;
        }
        if (fresh) {
            result = 1;
        } else {
            View2DEdit v;
            v.item = &item;
            set_helptopic(581);
            result = DialogBoxParamA(reinterpret_cast<HINSTANCE>(1), "QUOTE2DVIEWDLG", owner, Quote2DViewDlgProc,
                                     reinterpret_cast<LPARAM>(&v)) == 1;
            set_helptopic(570);
            // Does nothing after OK or Cancel, which have restored the mapping; it covers a dialog
            // that ended in another way.
            restore_plan_mapping(v);
            if (v.preview)
                DeleteObject(v.preview);
        }
        break;
    case QUOTE_GRAPHIC_ITEM:
        if (!std::holds_alternative<QUOTE_GRAPHIC>(item.data))
            item.data = QUOTE_GRAPHIC{};
        if (fresh) {
            // A new graphic goes straight to the file chooser; the scale is set later through the
            // properties.
            result = choose_new_graphic(owner, item);
        } else {
            GraphicEdit g;
            g.item = &item;
            g.path = quote_chars(std::get<QUOTE_GRAPHIC>(item.data).path);
            g.scale = std::get<QUOTE_GRAPHIC>(item.data).scale;
            set_helptopic(579);
            result = DialogBoxParamA(reinterpret_cast<HINSTANCE>(1), "BITMAPDLG", owner, BitmapDlgProc,
                                     reinterpret_cast<LPARAM>(&g)) == 1;
            set_helptopic(570);
        }
        break;
    case QUOTE_MULTI_ITEM:
        if (fresh) {
            item.x2 = 1;
            item.y2 = -1;
        } else {
            // The previous value is put back afterwards, so that a dialog further out would find
            // its own multi object again.
            QUOTE_ITEM* kept = g_float;
            g_float = &item;
            set_helptopic(582);
            DialogBoxParamA(reinterpret_cast<HINSTANCE>(1), "QUOTEFLOATDLG", owner, QuoteFloatDlgProc, 0);
            set_helptopic(570);
            g_float = kept;
        }
        // The list dialog changes the nested items directly and has no way to cancel, so the multi
        // object counts as changed however it was closed.
        result = 1;
        break;
    default: break;
    }
    // Every kind of item passes here, so the single dialogs need not mark the template. An unknown
    // type keeps the result 0.
    if (result)
        tpl.modified = true;
    return result;
}

void quote_fill_header_names(HWND dialog, const char* current)
{
    HWND combo = GetDlgItem(dialog, 110);
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    // The default names come first; the project's pass then adds only those not yet in the box.
    add_header_names(combo, 1);
    if (project_flags().project_open)
        add_header_names(combo, 0);
    // Set after the reset, which would clear it. The text need not be one of the listed names.
    SetWindowTextA(combo, current);
    // One less than the 20 characters that the header dialog reads at OK.
    SendMessageA(combo, CB_LIMITTEXT, 19, 0);
    SetFocus(combo);
}

void quote_fill_nested_list(HWND dialog, const QUOTE_ITEM& multi, int select)
{
    HWND list = GetDlgItem(dialog, 100);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    // One entry for each nested item in the same order; the positions are used as indexes into the
    // items.
    for (const QUOTE_ITEM& nested : multi.items) {
        std::string d = quote_item_description(nested);
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(d.c_str()));
    }
    // Also catches the -1 that deleting the last remaining item leads to.
    if (select < 0 || select >= static_cast<int>(multi.items.size()))
        select = 0;
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(select), 0);
}

int quote_selected_nested(HWND dialog, const QUOTE_ITEM& multi)
{
    LRESULT sel = SendDlgItemMessageA(dialog, 100, LB_GETCURSEL, 0, 0);
    // Checked against the items as well, so the result can be used as an index without another
    // upper test. An empty list gives -1.
    return sel >= 0 && sel < static_cast<LRESULT>(multi.items.size()) ? static_cast<int>(sel) : -1;
}
