// The [QUOTE] keys, the recent templates with their Quick Open menu, and
// the "Quote Template Settings" dialog.
#include "estimating/quote/quotesettings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "estimating/quote/quote.h"
#include "model/dirs.h"
#include "model/settings.h"
#include "model/strhelp.h"
#include "model/units.h"
#include "model/winutil.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/menu.h"
#include "platform/paths.h"
#include "platform/user.h"

namespace {

// Keeps one shared settings object for the quote template editor and moves it between the ini
// section, memory and a dialog. quote_init_settings fills it at the start, callers reach it
// through quote_settings(), and quote_save_settings writes it back at the close. Values are
// brought into range when read from the ini or taken from the dialog, not when written. The recent
// paths live in the same object, filled slots first, an order the menu builder relies on.
QUOTE_SETTINGS g_settings;
// Owned here; null while no menu is built.
HMENU g_recent_menu = nullptr;

// Grid intervals the dialog can give: from 1/32 inch to 1 inch, or none.
constexpr double GRID_MIN = 0.03125;
constexpr double GRID_MAX = 1.0;
// The settings dialog's length type: thousandths of an inch or millimetres.
constexpr int GRID_UNIT_TYPE = 7;

constexpr int IDC_GRID = 120;
constexpr int IDC_GRID_UNITS = 900;
constexpr int IDC_BOXSIZE = 130;
constexpr int IDC_BOXSIZE_LABEL = 131;
constexpr int IDC_MONOCHROME = 150;
constexpr int IDC_LINESIZE = 160;

// A tiny or negative interval, an infinity or a NaN turns the grid off, while a large one is cut:
// 0.02 gives 0, 3.0 gives 1.0.
double grid_in_range(double grid)
{
    if (!std::isfinite(grid) || grid < GRID_MIN)
        return 0.0;
    return std::min(grid, GRID_MAX);
}

// Replaces an outlier by the fallback instead of clamping it: 9 with fallback 3 gives 3, not 5.
int in_range(int value, int fallback) { return value >= 1 && value <= 5 ? value : fallback; }

std::string default_bmpdir() { return "/"; }

void read_folder(const char* key, const std::string& fallback, std::string& folder)
{
    ini_get_string(QUOTE_SECTION, key, fallback.c_str(), 261, folder);
    fix_backslash(folder, 1);
}

// Takes the folder by value because only the stored text loses its trailing separator; the copy in
// g_settings keeps it.
void write_folder(const char* key, std::string folder)
{
    fix_backslash(folder, 0);
    if (folder.empty())
        folder = "/";  // the file-system root keeps its one separator
    ini_put_string(QUOTE_SECTION, key, folder.c_str());
}

// ---- The dialog -------------------------------------------------------------------
void paint_handle_sample(HWND dialog, HDC dc)
{
    HWND label = GetDlgItem(dialog, IDC_BOXSIZE_LABEL);
    RECT r{};
    if (!label || !GetWindowRect(label, &r))
        return;
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    // GetWindowRect answers in screen coordinates, while the dialog's paint DC works in client
    // ones.
    MapWindowPoints(nullptr, dialog, corners, 2);
    int cx = corners[1].x + 18;
    int cy = (corners[0].y + corners[1].y) / 2;
    int entry = static_cast<int>(SendDlgItemMessageA(dialog, IDC_BOXSIZE, CB_GETCURSEL, 0, 0));
    // CB_GETCURSEL gives -1 when nothing is selected; that counts as the first entry.
    if (entry < 0)
        entry = 0;
    int half = entry + 1;  // the handle is 2 x half + 1 pixels wide
    HGDIOBJ old_pen = SelectObject(dc, GetStockObject(BLACK_PEN));
    HGDIOBJ old_brush = SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
    // Rectangle leaves out the right and bottom edges, so the extra 1 keeps both squares centred
    // on (cx, cy): this one covers 27 pixels, 13 on each side of the centre.
    Rectangle(dc, cx - 13, cy - 13, cx + 14, cy + 14);
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    Rectangle(dc, cx - half, cy - half, cx + half + 1, cy + half + 1);
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
}

// The callers turn an entry's index into a value, so the combo must keep the order of adding;
// sorted as text, 11 would come before 3.
void fill_numbers(HWND combo, int first, int last, int step)
{
    for (int n = first; n <= last; n += step) {
        char text[8];
        std::snprintf(text, sizeof text, "%d", n);
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
}

void settings_init(HWND dialog)
{
    center_window(dialog);
    const QUOTE_SETTINGS& s = g_settings;
    // The grid is held in inches but edited in whole thousandths or millimetres: 0.125 shows as
    // 125, and 0.1968503937 shows as 5 in metric.
    double shown = to_display_units(s.gridsize * 1000.0, GRID_UNIT_TYPE);
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(std::lround(shown)));
    SendDlgItemMessageA(dialog, IDC_GRID, EM_LIMITTEXT, 5, 0);
    SetDlgItemTextA(dialog, IDC_GRID, text);
    set_unit_label(GetDlgItem(dialog, IDC_GRID_UNITS), GRID_UNIT_TYPE);
    HWND box = GetDlgItem(dialog, IDC_BOXSIZE);
    fill_numbers(box, 3, 11, 2);
    // The index is boxsize - 1, the text 2 x boxsize + 1: boxsize 3 selects index 2, which reads
    // 7.
    SendMessageA(box, CB_SETCURSEL, static_cast<WPARAM>(in_range(s.boxsize, 3) - 1), 0);
    CheckDlgButton(dialog, IDC_MONOCHROME, s.qs_monochrome ? BST_CHECKED : BST_UNCHECKED);
    HWND line = GetDlgItem(dialog, IDC_LINESIZE);
    fill_numbers(line, 1, 5, 1);
    SendMessageA(line, CB_SETCURSEL, static_cast<WPARAM>(in_range(s.qs_linesize, 2) - 1), 0);
}

// Changes g_settings in memory only; the ini keeps the old values until quote_write_settings runs.
void settings_read(HWND dialog)
{
    QUOTE_SETTINGS& s = g_settings;
    s.boxsize = static_cast<int>(SendDlgItemMessageA(dialog, IDC_BOXSIZE, CB_GETCURSEL, 0, 0)) + 1;
    // Without a selection the sum above is 0, which becomes the default here.
    s.boxsize = in_range(s.boxsize, 3);
    char text[16] = {};
    GetDlgItemTextA(dialog, IDC_GRID, text, sizeof text);
    // Text that does not start with a number reads as 0 and so switches the grid off; decimals are
    // dropped.
    double typed = std::atoi(text);
    s.gridsize = grid_in_range(from_display_units(typed, GRID_UNIT_TYPE) * 0.001);
    s.qs_monochrome = IsDlgButtonChecked(dialog, IDC_MONOCHROME) == BST_CHECKED ? 1 : 0;
    s.qs_linesize = static_cast<int>(SendDlgItemMessageA(dialog, IDC_LINESIZE, CB_GETCURSEL, 0, 0)) + 1;
    s.qs_linesize = in_range(s.qs_linesize, 2);
}

}  // namespace

QUOTE_SETTINGS& quote_settings() { return g_settings; }

void quote_read_settings()
{
    QUOTE_SETTINGS& s = g_settings;
    read_folder("bmpdir", default_bmpdir(), s.bmpdir);
    read_folder("txtfiledir", program_dirs().program_dir, s.txtfiledir);
    ini_get_string(QUOTE_SECTION, "reporttemp", "PRICE", 20, s.reporttemp);
    double grid = 0;
    // The default follows the unit system: 5 mm (5 / 25.4 inch) or 1/8 inch.
    ini_get_double(QUOTE_SECTION, "gridsize", is_metric() ? "0.1968503937" : "0.125", grid);
    s.gridsize = grid_in_range(grid);
    int value = 0;
    s.boxsize = in_range(ini_get_int(QUOTE_SECTION, "boxsize", 3, value), 3);
    s.qs_monochrome = ini_get_bool(QUOTE_SECTION, "qs_monochrome", 0, value) ? 1 : 0;
    s.qs_linesize = in_range(ini_get_int(QUOTE_SECTION, "qs_linesize", 2, value), 2);
}

void quote_write_settings()
{
    const QUOTE_SETTINGS& s = g_settings;
    SettingsBatch batch;
    write_folder("bmpdir", s.bmpdir);
    write_folder("txtfiledir", s.txtfiledir);
    ini_put_string(QUOTE_SECTION, "reporttemp", s.reporttemp.c_str());
    ini_put_double(QUOTE_SECTION, "gridsize", s.gridsize);
    ini_put_int(QUOTE_SECTION, "boxsize", s.boxsize);
    ini_put_bool(QUOTE_SECTION, "qs_monochrome", s.qs_monochrome);
    ini_put_int(QUOTE_SECTION, "qs_linesize", s.qs_linesize);
}

void quote_init_settings()
{
    quote_template_reset();
    g_settings.snap = 1;
    quote_read_settings();
    quote_read_recent();
}

void quote_save_settings()
{
    SettingsBatch batch;
    quote_write_settings();
    quote_write_recent();
    quote_free_recent_menu();
}

// ---- Recent templates -----------------------------------------------------------
void quote_read_recent()
{
    for (int i = 0; i < QUOTE_RECENT; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "qs_previous%d", i + 1);
        ini_get_string(QUOTE_SECTION, key, "", 261, g_settings.recent[static_cast<std::size_t>(i)]);
    }
    // The filled slots come first.
    std::stable_partition(g_settings.recent.begin(), g_settings.recent.end(),
                          [](const std::string& p) { return !p.empty(); });
}

// Empty slots are written too, so a path dropped from the list does not keep its old key.
void quote_write_recent()
{
    SettingsBatch batch;
    for (int i = 0; i < QUOTE_RECENT; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "qs_previous%d", i + 1);
        ini_put_string(QUOTE_SECTION, key, g_settings.recent[static_cast<std::size_t>(i)].c_str());
    }
}

// Compares without regard to case and closes the gap, so the filled slots stay in front; an
// unknown path changes nothing.
void quote_recent_remove(const std::string& path)
{
    auto& r = g_settings.recent;
    auto it = std::find_if(r.begin(), r.end(), [&](const std::string& p) {
        return !p.empty() && iequals(p, path);
    });
    if (it == r.end())
        return;
    std::move(it + 1, r.end(), it);
    r.back().clear();
}

// Removing first means a known path moves to the front instead of appearing twice: c added to a,
// b, c, d, e gives c, a, b, d, e. A new path pushes out the last one when all five slots are
// filled.
void quote_recent_add(const std::string& path)
{
    quote_recent_remove(path);
    auto& r = g_settings.recent;
    std::move_backward(r.begin(), r.end() - 1, r.end());
    r.front() = path.substr(0, 260);
}

// The menu stays owned here: the returned handle is good only until the next build or
// quote_free_recent_menu.
HMENU quote_build_recent_menu()
{
    quote_free_recent_menu();
    g_recent_menu = CreatePopupMenu();
    for (int i = 0; i < QUOTE_RECENT; ++i) {
        const std::string& path = g_settings.recent[static_cast<std::size_t>(i)];
        if (path.empty())
            break;
        std::string doubled;
        // A single & in a path would be taken as a mnemonic mark and not be shown. Only the &
        // before the slot number is meant as one, which makes the digits the menu keys.
        double_ampersands(path, doubled);
        std::string text = "&" + std::to_string(i + 1) + " " + doubled;
        for (char& c : text)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        AppendMenuA(g_recent_menu, MF_STRING, static_cast<UINT_PTR>(QUOTE_RECENT_FIRST_ID + i), text.c_str());
    }
    return g_recent_menu;
}

// Clearing the handle lets this be called again, or before a menu was ever built, without
// destroying anything twice.
void quote_free_recent_menu()
{
    if (g_recent_menu)
        DestroyMenu(g_recent_menu);
    g_recent_menu = nullptr;
}

// ---- "QuoteSettingsDlg" -----------------------------------------------------------
INT_PTR QuoteSettingsDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        settings_init(dialog);
        return TRUE;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(dialog, &ps);
        paint_handle_sample(dialog, dc);
        EndPaint(dialog, &ps);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDC_BOXSIZE:
            // WM_PAINT takes the sample's size from the combo itself, so a repaint is enough to
            // show the new choice before OK.
            if (HIWORD(wparam) == CBN_SELCHANGE)
                InvalidateRect(dialog, nullptr, TRUE);
            return TRUE;
        case IDOK:
            settings_read(dialog);
            EndDialog(dialog, 1);
            return TRUE;
        // The controls are read on OK only, so leaving this way keeps g_settings as it was.
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

// DialogBoxParamA returns -1 when the dialog cannot be created, so callers should test for 1, not
// for nonzero.
int quote_settings_dialog(HWND owner)
{
    return static_cast<int>(
        DialogBoxParamA(reinterpret_cast<HINSTANCE>(1), "QuoteSettingsDlg", owner, QuoteSettingsDlgProc, 0));
}
