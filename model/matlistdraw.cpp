/*
 * Paints the rows of owner-drawn combo and list boxes when a dialog passes on their measure and
 * draw messages. No row text is kept here: each paint asks the control for it by item index. A row
 * is painted from back to front, first the background, then the text and last the focus rectangle.
 * The device context belongs to the caller, so the text colour and background mode changed on it
 * are put back before returning.
 */
#include "model/matlistdraw.h"

#include <string>

#include "model/gdiobjects.h"
#include "model/winutil.h"
#include "platform/gdi.h"

namespace {

std::string item_text(const DRAWITEMSTRUCT& d)
{
    // An empty list can still be sent a draw message, with item number -1, and that must not be
    // used as an index. Returning an empty text lets the caller go on to paint the background and
    // the focus rectangle.
    if (d.itemID == static_cast<UINT>(-1) || !d.hwndItem)
        return {};
    int index = static_cast<int>(d.itemID);
    return d.CtlType == ODT_COMBOBOX ? combo_item_text(d.hwndItem, index) : list_item_text(d.hwndItem, index);
}

void fill(HDC dc, const RECT& r, COLORREF colour)
{
    HBRUSH b = CreateSolidBrush(colour);
    FillRect(dc, &r, b);
    // Every paint creates its own brushes, so each must be freed here or the process would run out
    // of GDI handles.
    DeleteObject(b);
}

// A text left-aligned at x, centred vertically in r, clipped to r.
void draw_text(HDC dc, const RECT& r, int x, const std::string& text)
{
    if (text.empty())
        return;
    SIZE size{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    // Half the spare height goes above the text: in an item 15 high, a text 13 high starts 1 pixel
    // down.
    int y = r.top + ((r.bottom - r.top) - size.cy) / 2;
    ExtTextOutA(dc, x, y, ETO_CLIPPED, &r, text.c_str(), static_cast<UINT>(text.size()), nullptr);
}

}  // namespace

BOOL measure_matlist_item(MEASUREITEMSTRUCT* measure)
{
    if (measure)
        measure->itemHeight = 15;
    return TRUE;
}

BOOL draw_matlist_item(const DRAWITEMSTRUCT* draw, int plain)
{
    if (!draw || !draw->hDC)
        return TRUE;
    const DRAWITEMSTRUCT& d = *draw;
    HDC dc = d.hDC;
    bool selected = (d.itemState & ODS_SELECTED) != 0;
    bool disabled = (d.itemState & (ODS_DISABLED | ODS_GRAYED)) != 0;
    std::string text = item_text(d);
    // The background is already filled, so the text must not paint its own box over it.
    int old_mode = SetBkMode(dc, TRANSPARENT);
    COLORREF old_colour = GetTextColor(dc);
    COLORREF face = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    COLORREF ink = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    RECT r = d.rcItem;
    if (plain == 1) {
        fill(dc, r, face);
        SetTextColor(dc, ink);
        draw_text(dc, r, r.left + 4, text);
    } else {
        SIZE column{};
        // Measured with the font now in the context, so the column follows the dialog's font and
        // stays the same width on each row.
        GetTextExtentPoint32A(dc, "99999", 5, &column);
        std::size_t blank = text.find(' ');
        // "12 Oak beam" splits into "12" and "Oak beam". Without a blank, find gives npos: the
        // whole text becomes the number and the rest is empty.
        std::string number = text.substr(0, blank);
        std::string rest = blank == std::string::npos ? std::string() : text.substr(blank + 1);
        RECT left{r.left, r.top, r.left + column.cx, r.bottom};
        RECT right{left.right, r.top, r.right, r.bottom};
        fill(dc, left, disabled ? GetSysColor(COLOR_BTNFACE) : RGB(192, 192, 192));
        SetTextColor(dc, disabled ? GetSysColor(COLOR_GRAYTEXT) : RGB(0, 0, 0));
        draw_text(dc, left, left.left + 2, number);
        fill(dc, right, face);
        SetTextColor(dc, disabled ? GetSysColor(COLOR_GRAYTEXT) : ink);
        draw_text(dc, right, right.left + 2, rest);
    }
    // Comes last, because DrawFocusRect inverts the pixels already there; a later fill would wipe
    // it out. It spans the whole row, both columns included.
    if (d.itemState & ODS_FOCUS)
        DrawFocusRect(dc, &r);
    SetTextColor(dc, old_colour);
    SetBkMode(dc, old_mode);
    return TRUE;
}

void draw_color_item(const DRAWITEMSTRUCT& d, bool with_default)
{
    if (d.itemID == static_cast<UINT>(-1))
        return;
    HDC dc = d.hDC;
    bool selected = (d.itemState & ODS_SELECTED) != 0;
    HBRUSH face = CreateSolidBrush(GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    FillRect(dc, &d.rcItem, face);
    DeleteObject(face);
    std::string name = combo_item_text(d.hwndItem, static_cast<int>(d.itemID));
    // Remembers the pen, brush, colours and mode together, so that one RestoreDC undoes all the
    // changes below.
    int saved = SaveDC(dc);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    SIZE size{};
    GetTextExtentPoint32A(dc, name.c_str(), static_cast<int>(name.size()), &size);
    int y = d.rcItem.top + ((d.rcItem.bottom - d.rcItem.top) - size.cy) / 2;
    ExtTextOutA(dc, d.rcItem.left + 18, y, ETO_CLIPPED, &d.rcItem, name.c_str(), static_cast<UINT>(name.size()), nullptr);
    // A swatch of the colour ("Default" has none).
    int index = static_cast<int>(d.itemID) - (with_default ? 1 : 0);
    // With a "Default" entry the items are shifted by one: item 0 gives -1 and no swatch, item 3
    // gives colour 2.
    HBRUSH swatch = index >= 0 ? CreateSolidBrush(colorindex_torgb(index)) : nullptr;
    if (swatch) {
        SelectObject(dc, GetStockObject(BLACK_PEN));
        SelectObject(dc, swatch);
        // Rectangle leaves out its right and bottom edges, so the last column painted is left +
        // 16.
        Rectangle(dc, d.rcItem.left + 5, d.rcItem.top + 2, d.rcItem.left + 17, d.rcItem.bottom - 2);
    }
    RestoreDC(dc, saved);
    // The brush may be deleted only now, after RestoreDC has taken it out of the context.
    if (swatch)
        DeleteObject(swatch);
    if (d.itemState & ODS_FOCUS)
        DrawFocusRect(dc, &d.rcItem);
}
