// What a quote item gets when it is added and how its data are changed:
// `edit_quote_item`, the line colour, the font choice of text items and
// the fixed and variable text dialogs.
#include <algorithm>
#include <cmath>
#include <string>

#include "app/view/helptopic.h"
#include "app/view/quotestate.h"
#include "estimating/quoterender.h"
#include "model/gdiobjects.h"
#include "model/winutil.h"
#include "output/quoteeditor.h"
#include "platform/commdlg.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/user.h"

namespace {

// Halves go away from zero, so a height and its negative round to the same size: 13.5 gives 14 and
// -13.5 gives -14.
long round_half_away(double v) { return static_cast<long>(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5)); }

// The result is above zero whatever the device reports, so quote_choose_font can divide by it
// unchecked.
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
    // Both resolutions are divisors below; while either is not positive the item keeps the corner
    // it has.
    const QUOTE_PAGE_METRICS& m = quote_page_metrics();
    if (m.ppi_x <= 0 || m.ppi_y <= 0)
        return;
    const LOGFONTA* f = item.font();
    const std::int32_t* size = item.font_size();
    if (!f || !size)
        return;
    // The canvas height goes into a copy, so measuring leaves the item's own font as it is.
    LOGFONTA lf = *f;
    lf.lfHeight = quote_font_height(*size, true);
    HDC screen = GetDC(quote_editor_canvas());
    HDC dc = CreateCompatibleDC(screen);
    HFONT font = CreateFontIndirectA(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE s{0, 0};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &s);
    // GDI will not delete a font that is still selected, so the old one goes back in first.
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    ReleaseDC(quote_editor_canvas(), screen);
    // The pixel extent times the zoom over the resolution gives page units: 200 by 20 pixels at
    // zoom 2 and 100 ppi put x2 at x1 + 4 and y2 at y1 - 0.4. Page y falls going down, hence the
    // minus.
    const double z = std::max(1, m.zoom);
    item.x2 = item.x1 + s.cx * z / m.ppi_x;
    item.y2 = item.y1 - s.cy * z / m.ppi_y;
}

// A text dialog's working copy of the font and size.
struct TextEdit {
    QUOTE_ITEM* item = nullptr;
    LOGFONTA font{};
    std::int32_t size = 12;
};

// These defaults seed the next new text item in edit_quote_item.
void keep_as_defaults(const TextEdit& t)
{
    QUOTE_TEMPLATE& tpl = quote_template();
    tpl.default_font = t.font;
    tpl.default_size = t.size;
}

// Both pointers are used unchecked, so the item must already hold text data; edit_quote_item sees
// to that before the dialog opens.
void back_to_item(const TextEdit& t)
{
    *t.item->font() = t.font;
    *t.item->font_size() = t.size;
    keep_as_defaults(t);
}

INT_PTR FixTextDlgProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    // This is null until WM_INITDIALOG stores it. Messages such as WM_SETFONT come earlier and
    // reach the default branch, which does not use it.
    auto* t = reinterpret_cast<TextEdit*>(GetWindowLongPtrA(hwnd, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        t = reinterpret_cast<TextEdit*>(lparam);
        SetWindowLongPtrA(hwnd, DWLP_USER, lparam);
        center_window(hwnd);
        // The limit matches the buffer read on IDOK, which has one byte more for the terminator.
        SendDlgItemMessageA(hwnd, 110, EM_LIMITTEXT, QUOTE_MAX_FIXTEXT, 0);
        const auto& data = std::get<QUOTE_FIXTEXT>(t->item->data);
        SetDlgItemTextA(hwnd, 110, data.text.c_str());
        SendDlgItemMessageA(hwnd, 110, EM_SETSEL, 0, -1);
        SetFocus(GetDlgItem(hwnd, 110));
        // FALSE keeps the dialog manager from moving the focus set just above.
        return FALSE;
    }
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        // The choice changes the working copy alone, so Cancel drops it.
        case 120: quote_choose_font(hwnd, t->font, t->size, false); return TRUE;
        case IDOK: {
            char text[QUOTE_MAX_FIXTEXT + 1] = {};
            GetDlgItemTextA(hwnd, 110, text, sizeof text);
            // The font must be in the item before measure_text, which reads it from there.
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
        // The list index is used as the variable number when selecting and on OK, so the list has
        // to keep this order.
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
            // With nothing selected CB_GETCURSEL gives -1, which becomes an empty text and ends
            // the dialog like Cancel.
            std::string text = sel >= 0 && sel < QUOTE_VARIABLES ? quote_variable_text(variable, QUOTE_TEXT_CANVAS) : "";
            if (text.empty()) {
                EndDialog(hwnd, 0);
                return TRUE;
            }
            back_to_item(*t);
            std::get<QUOTE_VARTEXT>(t->item->data).variable = variable;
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

// Only a dialog ended with 1 counts as OK; a cancel (0) and a dialog that could not be opened (-1)
// both give 0. The item must have a font and size on entry.
int run_text_dialog(HWND owner, QUOTE_ITEM& item, const char* name, DLGPROC proc, int topic)
{
    TextEdit t;
    t.item = &item;
    t.font = *item.font();
    t.size = *item.font_size();
    set_helptopic(topic);
    INT_PTR r = DialogBoxParamA(reinterpret_cast<HINSTANCE>(1), name, owner, proc, reinterpret_cast<LPARAM>(&t));
    set_helptopic(570);
    return r == 1 ? 1 : 0;
}

int edit_line(HWND owner, QUOTE_ITEM& item)
{
    auto& line = std::get<QUOTE_LINE>(item.data);
    COLORREF custom[16];
    // The custom colours are filled afresh for each call, so changes made to them in the dialog
    // are not kept.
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
    // The next new line starts with this colour.
    quote_template().line_colour = line.colour;
    return 1;
}

}  // namespace

void quote_choose_font(HWND owner, LOGFONTA& font, std::int32_t& size, bool fixed_pitch)
{
    const int screen = screen_ppi_y();
    // A negative height means character height without internal leading. At 96 ppi, 12 points give
    // -16 and 10 points give -13.
    font.lfHeight = round_half_away(-size * screen / 72.0);
    CHOOSEFONTA cf;
    cf.hwndOwner = owner;
    HDC printer = quote_printer_dc();
    cf.hDC = printer;
    cf.lpLogFont = &font;
    cf.Flags = CF_BOTH | CF_SCALABLEONLY | CF_WYSIWYG | CF_INITTOLOGFONTSTRUCT |
               (fixed_pitch ? CF_FIXEDPITCHONLY : 0);
    ChooseFontA(&cf);
    if (printer)
        DeleteDC(printer);
    // The way back from pixels: -13 at 96 ppi is 9.75 points and becomes 10 again, so an unchanged
    // choice keeps its size. The result is at least 1.
    size = std::max<std::int32_t>(1, static_cast<std::int32_t>(round_half_away(-font.lfHeight * 72.0 / screen)));
    // The screen height served the dialog only; the font leaves with its canvas height.
    font.lfHeight = quote_font_height(size, true);
}

// Gives 1 when the item was accepted or changed, and 0 on cancel, for an unknown type or when an
// existing view has nothing to edit. A fresh line or view is accepted without a dialog, but text
// items open theirs in either case.
int edit_quote_item(HWND owner, QUOTE_ITEM& item, int fresh)
{
    QUOTE_TEMPLATE& tpl = quote_template();
    int result = 0;
    switch (item.type) {
    case QUOTE_LINE_ITEM:
        if (!std::holds_alternative<QUOTE_LINE>(item.data))
            item.data = QUOTE_LINE{tpl.line_colour, 0, 0};
        result = fresh ? 1 : edit_line(owner, item);
        break;
    case QUOTE_FIXTEXT_ITEM: {
        bool had = std::holds_alternative<QUOTE_FIXTEXT>(item.data);
        // The dialog works on a copy, so a cancel leaves the item's data, font and corners
        // untouched.
        QUOTE_ITEM work = item;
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
    // Data of another kind are replaced and the second corner is set one unit right and one down,
    // at (1, -1).
    case QUOTE_VIEW3D_ITEM:
        if (!std::holds_alternative<QUOTE_VIEW3D>(item.data)) {
            item.data = QUOTE_VIEW3D{};
            item.x2 = 1;
            item.y2 = -1;
        }
        result = fresh ? 1 : 0;
        break;
    case QUOTE_VIEW2D_ITEM:
        if (!std::holds_alternative<QUOTE_VIEW2D>(item.data)) {
            item.data = QUOTE_VIEW2D{};
            item.x2 = 1;
            item.y2 = -1;
        }
        result = fresh ? 1 : 0;
        break;
    case QUOTE_MULTI_ITEM:
        if (fresh) {
            item.x2 = 1;
            item.y2 = -1;
        }
        // This holds for existing items too, so the template counts as modified each time.
        result = 1;
        break;
    default: break;
    }
    if (result)
        tpl.modified = true;
    return result;
}
