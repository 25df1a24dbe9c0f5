// "ColorsDlg": the screen colours of eleven kinds of drawing element, each
// one of the 16 COLOR_INDEX colours, with a live sample drawing beside the
// lists. OK stores the choices in the program settings (written to the
// settings file at shutdown).
#include <array>

#include "app/settings/hubdialogs.h"
#include "model/gdiobjects.h"
#include "model/matlistdraw.h"
#include "model/settings.h"
#include "model/winutil.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/user.h"

namespace {

// The ids from OUTLINE to POLYBACK are consecutive, and ColorsDlgProc treats that whole range as
// colour lists. The id of a further colour list has to fall inside the tested range.
enum : int {
    OUTLINE = 100,
    PANEL = 101,
    LOWAREA = 102,
    LETTER = 103,
    DETAIL = 104,
    BACKGROUND = 105,
    IMPORTDXF = 106,
    HELPLINE = 107,
    NULLEDGE = 108,
    BLANK = 109,
    POLYBACK = 110,
    DEFAULTS = 132,
};

// Ties a list in the dialog to its field in the settings through a member pointer, so one loop
// over the table can fill, reset or store all the colours.
struct ColorSetting {
    int id;
    int COLOR_SETTINGS::*field;
    int def;
};
constexpr std::array<ColorSetting, 11> SETTINGS{{
    {BACKGROUND, &COLOR_SETTINGS::screen, CI_WHITE},
    {OUTLINE, &COLOR_SETTINGS::outline, CI_DARKGREEN},
    {BLANK, &COLOR_SETTINGS::blank, CI_LIGHTGRAY},
    {LOWAREA, &COLOR_SETTINGS::lowarea, CI_BLUE},
    {NULLEDGE, &COLOR_SETTINGS::nulledge, CI_LIGHTGRAY},
    {PANEL, &COLOR_SETTINGS::panel, CI_GREEN},
    {DETAIL, &COLOR_SETTINGS::detail, CI_RED},
    {LETTER, &COLOR_SETTINGS::letter, CI_BLACK},
    {HELPLINE, &COLOR_SETTINGS::helpline, CI_LIGHTGRAY},
    {IMPORTDXF, &COLOR_SETTINGS::importdxf, CI_LIGHTGRAY},
    {POLYBACK, &COLOR_SETTINGS::polyback, CI_LIGHTGRAY},
}};

// The colour a list has chosen.
int chosen(HWND dialog, int id)
{
    // The position in the list is itself the colour's index, because init_dialog adds the names in
    // index order. Without a selection Windows returns -1, which becomes colour 0.
    const int sel = static_cast<int>(SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0));
    return sel >= 0 && sel < COLOR_COUNT ? sel : 0;
}

void select(HWND dialog, int id, int index) { SendDlgItemMessageA(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0); }

// Leaves its pen selected in the DC; draw_colors_sample puts the earlier state back at its end.
void line(HDC dc, int colour, int x1, int y1, int x2, int y2)
{
    SelectObject(dc, thin_pen(colour));
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
}

}  // namespace

// The sample, in the dialog's client area: a box from 150 to 10 pixels
// left of the right edge, 10 pixels inside the top and bottom; full
// repaints the frame and the background first.
void draw_colors_sample(HWND dialog, HDC dc, int full)
{
    RECT client{};
    GetClientRect(dialog, &client);
    // The box is 140 pixels wide, so M - L is 70, and h is half its height. A client area of 400
    // by 420 gives L 250, R 390, T 10, B 410, h 200 and M 320.
    const int L = client.right - 150, R = client.right - 10, T = client.top + 10, B = client.bottom - 10;
    const int h = (B - T) / 2, M = (L + R) / 2;
    const int saved = SaveDC(dc);
    // Without full, the lines and the text are drawn over the old ones at the same places, which
    // is enough for any colour but the background.
    if (full) {
        SelectObject(dc, thin_pen(CI_BLACK));
        SelectObject(dc, color_brush(chosen(dialog, BACKGROUND)));
        Rectangle(dc, L - 1, T - 1, R + 1, B + 1);
    }
    // Two crossing diagonals between one third and two thirds of the height: with T 10 and B 410
    // they join y 143 and y 276.
    line(dc, chosen(dialog, IMPORTDXF), L, (B + 2 * T) / 3, R, (T + 2 * B) / 3);
    line(dc, chosen(dialog, HELPLINE), L, (T + 2 * B) / 3, R, (B + 2 * T) / 3);
    // The upper rectangle, its sides in two colours.
    line(dc, chosen(dialog, LOWAREA), L + 5, T + 5, L + 5, T + h - 5);
    line(dc, chosen(dialog, LOWAREA), R - 5, T + 5, R - 5, T + h - 5);
    line(dc, chosen(dialog, NULLEDGE), L + 5, T + h - 5, R - 5, T + h - 5);
    line(dc, chosen(dialog, NULLEDGE), L + 5, T + 5, R - 5, T + 5);
    // The hollow brush keeps the following rectangles from painting over what is already drawn.
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    SelectObject(dc, thin_pen(chosen(dialog, OUTLINE)));
    // Rectangle leaves out its right and bottom edge, so R - 9 puts the side at R - 10, matching L
    // + 10 on the left. The lower rectangle uses R - 4 and B - 4 for the same reason.
    Rectangle(dc, L + 10, T + 10, R - 9, T + h - 9);
    // The lower rectangle with a hip roof in it.
    SelectObject(dc, thin_pen(chosen(dialog, DETAIL)));
    Rectangle(dc, L + 5, T + h + 5, R - 4, B - 4);
    const int outline = chosen(dialog, OUTLINE);
    // The ridge ends lie M - L below the top and above the bottom of the lower half, which gives
    // hips at 45 degrees. With the numbers above the ridge runs from y 280 to y 340.
    const int top_y = T + h + (M - L), bottom_y = B - (M - L);
    line(dc, outline, L + 5, T + h + 5, M, top_y);
    line(dc, outline, R - 5, T + h + 5, M, top_y);
    line(dc, outline, L + 5, B - 5, M, bottom_y);
    line(dc, outline, R - 5, B - 5, M, bottom_y);
    line(dc, outline, M, top_y, M, bottom_y);
    if (M - L - 5 > 4) {
        const int panel = chosen(dialog, PANEL);
        for (int k = 0; k < (M - L - 5) / 5; ++k) {
            for (int x : {L + 10 + 5 * k, R - 10 - 5 * k}) {
                line(dc, panel, x, T + h + 5, x, T + h + 9 + 5 * k);
                line(dc, panel, x, B - 5, x, B - 9 - 5 * k);
            }
        }
    }
    SelectObject(dc, standard_font());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colorindex_torgb(chosen(dialog, LETTER)));
    SIZE size{};
    GetTextExtentPoint32A(dc, "TEXT", 4, &size);
    // Centres the text on M; its top edge lies halfway down the upper half of the box.
    TextOutA(dc, M - size.cx / 2, (B + T - h) / 2, "TEXT", 4);
    RestoreDC(dc, saved);
}

namespace {

// Draws straight into the window without waiting for WM_PAINT, so a new choice shows at once.
void redraw_sample(HWND dialog, int full)
{
    if (HDC dc = GetDC(dialog)) {
        draw_colors_sample(dialog, dc, full);
        ReleaseDC(dialog, dc);
    }
}

void init_dialog(HWND dialog)
{
    center_window(dialog);
    const COLOR_SETTINGS& s = program_settings().colors;
    for (const ColorSetting& c : SETTINGS) {
        for (int i = 0; i < COLOR_COUNT; ++i)
            SendDlgItemMessageA(dialog, c.id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(colorindex_name(i)));
        // A stored value outside the colours shows the key's default.
        const int v = s.*c.field;
        select(dialog, c.id, v >= 0 && v < COLOR_COUNT ? v : c.def);
    }
    SetFocus(GetDlgItem(dialog, BACKGROUND));
}

}  // namespace

INT_PTR ColorsDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_INITDIALOG: init_dialog(dialog); return FALSE;
    case WM_MEASUREITEM: return measure_matlist_item(reinterpret_cast<MEASUREITEMSTRUCT*>(lparam));
    case WM_DRAWITEM:
        // An empty list reports item -1, which as an unsigned number is far beyond COLOR_COUNT and
        // is skipped.
        if (const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
            d && d->itemID < static_cast<UINT>(COLOR_COUNT))
            draw_color_item(*d, false);
        return TRUE;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(dialog, &ps);
        draw_colors_sample(dialog, dc, 1);
        EndPaint(dialog, &ps);
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wparam);
        if (id >= OUTLINE && id <= POLYBACK) {
            if (HIWORD(wparam) == CBN_SELCHANGE)
                redraw_sample(dialog, id == BACKGROUND);
            return TRUE;
        }
        switch (id) {
        case DEFAULTS:
            // Changes the lists only; the settings stay as they are until OK. Selecting by message
            // sends no CBN_SELCHANGE, so the sample is redrawn explicitly.
            for (const ColorSetting& c : SETTINGS)
                select(dialog, c.id, c.def);
            redraw_sample(dialog, 1);
            return TRUE;
        case IDOK:
            for (const ColorSetting& c : SETTINGS)
                program_settings().colors.*c.field = chosen(dialog, c.id);
            EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        default: return FALSE;
        }
    }
    case WM_CLOSE: EndDialog(dialog, 0); return TRUE;
    default: return FALSE;
    }
}

int colors_settingsdlg(HWND owner) { return run_dialog_ok("ColorsDlg", owner, ColorsDlgProc, 0) ? 1 : 0; }
