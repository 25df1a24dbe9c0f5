/*
 * Runs the bars around the plan: the prompt line with its busy display, two coordinate read-outs,
 * and a modal bar laid over the prompt line to ask for a button or for one or two numbers. One
 * shared state holds the texts, values and window handles. Setters store there first and then
 * message the window concerned, and the paint code builds what it shows from that state. The
 * window procedures enter their handle on creation and take it out on destruction, so a setter
 * called without a window still keeps its value for the next paint.
 */
#include "planview/bars/prompt.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "planview/modes/appmsg.h"
#include "planview/draw/drawobjects.h"
#include "planview/bars/selbar.h"
#include "geometry/plan_scale.h"
#include "geometry/plangeom.h"
#include "model/numtext.h"
#include "model/settings.h"
#include "model/storehooks.h"
#include "model/units.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/menu.h"
#include "platform/resource.h"
#include "platform/user.h"

namespace {

// low_kind decides how low_a and low_b are read (see lowcoord_text), so the three are set
// together. The upper read-out has just one form and needs no kind. dialog is set only while a
// command-line bar is open.
struct Bars {
    std::string text;
    std::string saved;
    PROMPT_BUSY busy;
    HWND prompt = nullptr;
    HWND up = nullptr;
    HWND low = nullptr;
    HWND hovertip = nullptr;
    double up_dx = 0, up_dy = 0;
    int low_kind = 0;
    double low_a = 0, low_b = 0;
    HWND dialog = nullptr;
};

Bars& bars()
{
    static Bars b;
    return b;
}

constexpr COLORREF LIGHT_GREY = RGB(192, 192, 192);

// Sent rather than posted, so the receiver has finished drawing when this returns; the busy
// display moves on even while its caller runs no message loop. A missing or destroyed window is
// skipped.
void send_if(HWND hwnd, UINT msg, WPARAM wparam = 0, LPARAM lparam = 0)
{
    if (hwnd && IsWindow(hwnd))
        SendMessageA(hwnd, msg, wparam, lparam);
}

// The inside of a bar: the client area less 5 pixels left and right and
// 3 at the top and bottom.
RECT inner_rect(HWND hwnd)
{
    RECT c{};
    GetClientRect(hwnd, &c);
    return RECT{c.left + 5, c.top + 3, c.right - 5, c.bottom - 3};
}

void draw_frame(HWND hwnd, HDC dc)
{
    RECT c{};
    GetClientRect(hwnd, &c);
    draw_sunkenframe(dc, c.left, c.top, c.right - 1, c.bottom - 1, 2, 1);
}

// The prompt line's content; clear 1 empties the inside first.
void paint_prompt(HWND hwnd, HDC dc, int clear)
{
    Bars& b = bars();
    RECT in = inner_rect(hwnd);
    HGDIOBJ old_font = SelectObject(dc, standard_font());
    HGDIOBJ old_pen = SelectObject(dc, GetStockObject(BLACK_PEN));
    HGDIOBJ old_brush = SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
    COLORREF old_bk = SetBkColor(dc, LIGHT_GREY);
    int old_mode = SetBkMode(dc, TRANSPARENT);
    if (clear)
        Rectangle(dc, in.left, in.top, in.right, in.bottom);
    // While busy, the text is not drawn at all; a prompt set meanwhile is kept and appears when
    // the busy state ends.
    if (!b.busy.busy) {
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        // One pixel inside the rectangle drawn above: the opaque fill wipes the old text but
        // leaves the black outline, so a new text needs no clearing first.
        RECT box{in.left + 1, in.top + 1, in.right - 1, in.bottom - 1};
        int y = in.top + (in.bottom - in.top - tm.tmHeight) / 2;
        ExtTextOutA(dc, 10, y, ETO_OPAQUE | ETO_CLIPPED, &box, b.text.c_str(), static_cast<UINT>(b.text.size()),
                    nullptr);
    } else {
        // Each step adds a line beside the earlier ones, so the bar fills from the left. With an
        // inside 200 wide, marker 201 empties it and starts again at 1. A repaint with clear 1 has
        // already emptied it and draws just the current line.
        if (!clear && b.busy.marker > in.right - in.left) {
            Rectangle(dc, in.left, in.top, in.right, in.bottom);
            b.busy.marker = 1;
        }
        MoveToEx(dc, in.left + b.busy.marker, in.bottom - 1, nullptr);
        LineTo(dc, in.left + b.busy.marker, in.top);
    }
    // The caller's drawing state goes back before the device context is released.
    SetBkMode(dc, old_mode);
    SetBkColor(dc, old_bk);
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
    SelectObject(dc, old_font);
}

void prompt_repaint(int clear)
{
    send_if(bars().prompt, UM_PROMPTPAINT, static_cast<WPARAM>(clear));
}

// A setting of 0 to 3 is used as it is; anything else, such as -1 or 7, gives 4 decimals.
int readout_decimals()
{
    int d = program_settings().cb_accuracy;
    return d >= 0 && d <= 3 ? d : 4;
}

std::string length_pair(const char* first, double a, const char* second, double b)
{
    int d = readout_decimals();
    char text[96];
    std::snprintf(text, sizeof text, "%s %.*f %s %.*f", first, d, to_display_units(a, UT_FEET), second, d,
                  to_display_units(b, UT_FEET));
    return text;
}

// Rounds to a whole number; \xB0 is the degree sign in the Western Windows code page, which suits
// the ANSI text calls used here.
std::string angle_text(double degrees)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.0f\xB0", to_display_units(degrees, UT_ANGLE));
    return text;
}

void paint_readout(HWND hwnd, HDC dc, const std::string& text)
{
    draw_frame(hwnd, dc);
    RECT in = inner_rect(hwnd);
    HGDIOBJ old_font = SelectObject(dc, standard_font());
    int old_mode = SetBkMode(dc, TRANSPARENT);
    // DT_VCENTER takes effect only together with DT_SINGLELINE.
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &in, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SetBkMode(dc, old_mode);
    SelectObject(dc, old_font);
}

// What every bar does with the mouse: tell the hover tip and the selection
// bar, and let a click finish an open edit of the selection bar.
bool bar_mouse(HWND hwnd, UINT msg, LPARAM lparam)
{
    // True means the message is used up and the window procedure returns at once, so this runs
    // ahead of each bar's own handling. Left and right clicks differ only in the 0 or 1 passed on.
    switch (msg) {
    case WM_MOUSEMOVE:
        send_if(bars().hovertip, UM_TIPHOVER, reinterpret_cast<WPARAM>(hwnd), lparam);
        send_if(giline_window(), UM_GIHOVEROFF);
        return true;
    case WM_LBUTTONDOWN:
        giline_finish_edit(0);
        return true;
    case WM_RBUTTONDOWN:
        giline_finish_edit(1);
        return true;
    default:
        return false;
    }
}

// Shared by both read-outs: self is the handle's place in the shared state, and text is built anew
// by the caller for each message, so a paint shows the current values.
LRESULT readout_proc(HWND& self, const std::string& text, HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (bar_mouse(hwnd, msg, lparam))
        return 0;
    switch (msg) {
    case WM_CREATE:
        self = hwnd;
        return 0;
    case WM_DESTROY:
        // Cleared only if it still names this window, so a late destroy cannot wipe the handle of
        // a newer one.
        if (self == hwnd)
            self = nullptr;
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        HDC dc = BeginPaint(hwnd, &ps);
        paint_readout(hwnd, dc, text);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case UM_COORDPAINT:
        // UpdateWindow paints right away instead of waiting for the queue, so the figures keep up
        // with a moving cursor.
        InvalidateRect(hwnd, nullptr, FALSE);
        UpdateWindow(hwnd);
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    }
}

// ---- The command-line bar ----

inline constexpr int LABEL_MAX = 20;
// Starting at 100 keeps the buttons and edit boxes clear of IDOK (1) and IDCANCEL (2), which the
// dialog procedure handles separately.
inline constexpr int FIRST_ID = 100;

// Belongs to the function that opens the bar and is reached by pointer while the dialog runs.
// values carries the starting numbers in and, after IDOK, the entered ones out, both in internal
// units.
struct CmdlineRequest {
    bool choice = true;
    std::string prompt;
    std::vector<std::string> labels;
    double values[2] = {};
    int units[2] = {};
    int count = 0;  // buttons of a choice, values of a value form
};

int text_width(HDC dc, const std::string& text)
{
    SIZE s{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &s);
    return s.cx;
}

// For a child window the menu argument carries the control id. The font is set explicitly because
// the layouts measure their texts in standard_font.
HWND make_control(HWND dialog, const char* cls, const std::string& text, DWORD style, int id, int x, int y, int w,
                  int h)
{
    HWND c = CreateWindowExA(0, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, x, y, w, h, dialog,
                             reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)), nullptr, nullptr);
    SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(standard_font()), 0);
    return c;
}

std::string value_text(double value, int unit)
{
    return format_number(to_display_units(value, unit), 10, 3);
}

// Reverses value_text: the unit picks the parser for a scale, a slope or a plain length, and the
// result is turned back into internal units. At most 63 characters are read.
double value_read(HWND dialog, int id, int unit)
{
    char text[64] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    double shown = unit == UT_SCALE ? parse_scale_ratio(text)
                   : unit == UT_SLOPE ? parse_slope_suffix(text)
                                      : parse_length(text);
    return from_display_units(shown, unit);
}

// Places the buttons in a row after the prompt. A prompt 100 pixels wide with three labels puts
// them at 125, 220 and 315; from five labels on, both buttons and gaps shrink, giving 120, 205 and
// so on.
void layout_choice(HWND dialog, HDC dc, const CmdlineRequest& r, int ch, TEXTMETRICA& tm)
{
    int tw = text_width(dc, r.prompt);
    make_control(dialog, "STATIC", r.prompt, SS_LEFT, -1, 5, (ch - tm.tmHeight) / 2, tw, tm.tmHeight);
    int n = static_cast<int>(r.labels.size());
    int width = n < 5 ? 75 : 70;
    int gap = n < 5 ? 20 : 15;
    int x = tw + gap + 5;
    HWND first = nullptr;
    for (int i = 0; i < n; ++i) {
        HWND b = make_control(dialog, "BUTTON", r.labels[static_cast<std::size_t>(i)],
                              WS_TABSTOP | (i == 0 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), FIRST_ID + i, x, 2, width,
                              ch - 4);
        if (i == 0)
            first = b;
        x += width + gap;
    }
    // Makes Enter press the first button, whose id is FIRST_ID.
    SendMessageA(dialog, DM_SETDEFID, FIRST_ID, 0);
    if (first)
        SetFocus(first);
}

// Runs label, edit box and unit from left to right. A first label 60 wide puts the box at 85 and
// its unit at 187; a unit 14 wide then starts the second label at 223, and with no unit it starts
// at 205. labels must hold an entry for each value.
void layout_values(HWND dialog, HDC dc, const CmdlineRequest& r, int ch, TEXTMETRICA& tm)
{
    int lw = text_width(dc, r.labels[0]);
    int text_y = (ch - tm.tmHeight) / 2;
    make_control(dialog, "STATIC", r.labels[0], SS_LEFT, -1, 5, text_y, lw, tm.tmHeight);
    HWND box = make_control(dialog, "EDIT", value_text(r.values[0], r.units[0]), WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL,
                            FIRST_ID, lw + 25, 2, 100, ch - 4);
    std::string unit1 = get_unit_label(r.units[0]);
    int uw = text_width(dc, unit1);
    if (!unit1.empty())
        make_control(dialog, "STATIC", unit1, SS_LEFT, -1, lw + 127, ch - 2 - tm.tmHeight, uw, tm.tmHeight);
    if (r.count == 2) {
        int x2 = (unit1.empty() ? 0 : uw + 4) + lw + 145;
        int lw2 = text_width(dc, r.labels[1]);
        make_control(dialog, "STATIC", r.labels[1], SS_LEFT, -1, x2, text_y, lw2, tm.tmHeight);
        int bx = x2 + lw2 + 20;
        make_control(dialog, "EDIT", value_text(r.values[1], r.units[1]), WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL,
                     FIRST_ID + 1, bx, 2, 100, ch - 4);
        std::string unit2 = get_unit_label(r.units[1]);
        if (!unit2.empty())
            make_control(dialog, "STATIC", unit2, SS_LEFT, -1, bx + 102, ch - 2 - tm.tmHeight, text_width(dc, unit2),
                         tm.tmHeight);
    }
    SetFocus(box);
    // Selects the whole number, so that typing replaces it.
    SendMessageA(box, EM_SETSEL, 0, -1);
}

void place_over_prompt(HWND dialog)
{
    HWND prompt = bars().prompt;
    if (!dialog || !prompt || !IsWindow(prompt))
        return;
    RECT r{};
    GetWindowRect(prompt, &r);
    SetWindowPos(dialog, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// A choice ends with the button's index or -1 on cancel; a value form ends with 1 or 0. The
// callers depend on these results.
INT_PTR CmdlineDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam)
{
    // Null until WM_INITDIALOG has stored the request, since some messages arrive earlier;
    // WM_COMMAND tests for it.
    auto* r = reinterpret_cast<CmdlineRequest*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        r = reinterpret_cast<CmdlineRequest*>(lparam);
        SetWindowLongPtrA(dialog, DWLP_USER, lparam);
        bars().dialog = dialog;
        // Must come before the client area is measured, because the controls take their height
        // from the bar's final size.
        place_over_prompt(dialog);
        RECT c{};
        GetClientRect(dialog, &c);
        HDC dc = GetDC(dialog);
        HGDIOBJ old = SelectObject(dc, standard_font());
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        if (r->choice)
            layout_choice(dialog, dc, *r, c.bottom, tm);
        else
            layout_values(dialog, dc, *r, c.bottom, tm);
        SelectObject(dc, old);
        ReleaseDC(dialog, dc);
        // FALSE keeps the focus the layout has just set; TRUE would let Windows choose the
        // control.
        return FALSE;
    }
    case WM_WINDOWPOSCHANGING: {
        // The bar stays exactly over the prompt line.
        auto* wp = reinterpret_cast<WINDOWPOS*>(lparam);
        HWND prompt = bars().prompt;
        // Whatever position a move asks for is replaced by the prompt line's corner; a pure resize
        // passes unchanged.
        if (wp && !(wp->flags & SWP_NOMOVE) && prompt && IsWindow(prompt)) {
            RECT pr{};
            GetWindowRect(prompt, &pr);
            wp->x = pr.left;
            wp->y = pr.top;
        }
        return FALSE;
    }
    case WM_COMMAND: {
        int id = LOWORD(wparam);
        if (!r)
            return FALSE;
        if (id == IDCANCEL) {
            EndDialog(dialog, r->choice ? -1 : 0);
            return TRUE;
        }
        if (r->choice && id >= FIRST_ID && id < FIRST_ID + static_cast<int>(r->labels.size())) {
            EndDialog(dialog, id - FIRST_ID);
            return TRUE;
        }
        // The form creates no buttons of its own; Enter in an edit box arrives as IDOK. The values
        // are read here, while the edit boxes still exist.
        if (!r->choice && id == IDOK) {
            for (int i = 0; i < r->count; ++i)
                r->values[i] = value_read(dialog, FIRST_ID + i, r->units[i]);
            EndDialog(dialog, 1);
            return TRUE;
        }
        return FALSE;
    }
    case WM_DESTROY:
        if (bars().dialog == dialog)
            bars().dialog = nullptr;
        return FALSE;
    default:
        return FALSE;
    }
}

// The plan window and the world map are switched off for the whole modal run and on again
// afterwards, whatever their state was before. DialogBoxParamA returns only once the bar has
// closed, so the request may be a caller's local. Its failure result of -1 counts as a cancel in
// both forms.
INT_PTR run_cmdline(HWND window, CmdlineRequest& r)
{
    enable_planwindow(0);
    worldmap_enable(0);
    INT_PTR result = DialogBoxParamA(nullptr, "CmdlineDlg", window, CmdlineDlgProc, reinterpret_cast<LPARAM>(&r));
    worldmap_enable(1);
    enable_planwindow(1);
    return result;
}

// A null label becomes an empty one, and longer labels are cut to LABEL_MAX characters.
std::string label_text(const char* text) { return std::string(text ? text : "").substr(0, LABEL_MAX); }

// The value forms: count 1 (value1) or 2.
int get_values(HWND window, const char* label1, const char* label2, double& value1, double& value2, int unit_type1,
               int unit_type2, int count)
{
    CmdlineRequest r;
    r.choice = false;
    r.count = count;
    r.labels = {label_text(label1), label_text(label2)};
    r.values[0] = value1;
    r.values[1] = value2;
    r.units[0] = unit_type1;
    r.units[1] = unit_type2;
    // Empties the prompt line under the bar; the former text is not put back afterwards.
    set_prompt("");
    if (run_cmdline(window, r) != 1)
        return 0;
    value1 = r.values[0];
    // For a single value both references name the same variable, so writing value2 as well would
    // overwrite the new number with the old one.
    if (count == 2)
        value2 = r.values[1];
    return 1;
}

}  // namespace

// ---- Prompt line ----

void set_prompt(const char* text)
{
    // Null empties the line, and longer text is cut to PROMPT_MAX. The text is copied, so the
    // caller's buffer may go afterwards.
    bars().text = std::string(text ? text : "").substr(0, PROMPT_MAX);
    prompt_repaint(0);
}

const std::string& prompt_text() { return bars().text; }

// There is one place to save to: a second save before the restore replaces the first.
void prompt_save() { bars().saved = bars().text; }

void prompt_restore() { set_prompt(bars().saved.c_str()); }

const PROMPT_BUSY& prompt_busy() { return bars().busy; }

void prompt_busy_begin()
{
    bars().busy = PROMPT_BUSY{1, 1};
    prompt_repaint(1);
}

void prompt_busy_step()
{
    ++bars().busy.marker;
    prompt_repaint(0);
}

// Meant for tight loops: it steps at most once every 100 ms, and the first call always steps. The
// unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x60 is 112, so it
// steps.
void prompt_busy_tick()
{
    static bool ticked = false;
    static DWORD last = 0;
    const DWORD now = GetTickCount();
    if (ticked && now - last < 100)
        return;
    ticked = true;
    last = now;
    prompt_busy_step();
}

// Clears the inside, because the lines drawn so far would otherwise remain around the returning
// text.
void prompt_busy_end()
{
    bars().busy.busy = 0;
    prompt_repaint(1);
}

void prompt_menuhint(UINT item, UINT flags, HMENU menu)
{
    // Flags of 0xFFFF with no menu report that the menu has closed. For a popup, item is a
    // position and not a command id, so it must not reach the lookups below.
    if ((flags == 0xFFFF && !menu) || (flags & MF_POPUP)) {
        set_prompt("");
        return;
    }
    // A greyed item leaves the previous hint standing.
    if (flags & (MF_GRAYED | MF_DISABLED))
        return;
    const auto& recent = program_settings().recent_projects;
    int shown = static_cast<int>(std::count_if(recent.begin(), recent.end(), [](const std::string& e) { return !e.empty(); }));
    // Three filled entries make 1501 to 1503 valid, and 1502 names recent[1]. This relies on the
    // filled entries standing at the front of the list.
    if (item >= 1501 && static_cast<int>(item) <= 1500 + shown) {
        std::string text = "Open Project " + recent[item - 1501];
        set_prompt(text.c_str());
        return;
    }
    switch (item) {
    case 1500: set_prompt("Quit Vantrel"); return;
    case 10000: set_prompt("Vantrel Help Table of Contents"); return;
    case 10200: set_prompt("Vantrel Information"); return;
    default: break;
    }
    char text[PROMPT_MAX + 1] = {};
    // The other hints are string resources numbered like their menu commands; an item without one
    // empties the line.
    if (LoadStringA(nullptr, item, text, sizeof text) <= 0)
        text[0] = '\0';
    set_prompt(text);
}

// ---- Read-outs ----

void coorddisp_setvalues(int kind, double a, double b)
{
    Bars& s = bars();
    s.low_kind = kind;
    s.low_a = a;
    s.low_b = b;
    send_if(s.low, UM_COORDPAINT);
}

void coorddisp_points(double x1, double y1, double x2, double y2, int kind)
{
    // A zero scale would divide by zero; that or an unknown kind leaves the read-outs as they
    // were. The first point is the cursor, the second the origin: at 10 units per foot, cursor
    // (470, 260) and origin (500, 300) give 3 and 4, and kind 2 shows the distance 5.
    double w = world_units_per_foot();
    if (w == 0.0 || kind < 0 || kind > 2)
        return;
    // World x grows to the left and y downward: the cursor right of and
    // above the origin reads positive.
    double dx = (x2 - x1) / w, dy = (y2 - y1) / w;
    if (kind == 0) {
        bars().up_dx = dx;
        bars().up_dy = dy;
        send_if(bars().up, UM_COORDPAINT);
    } else if (kind == 1) {
        coorddisp_setvalues(0, dx, dy);
    } else {
        double bearing = pnt_bearing(PNT2D{x2, y2, 0}, PNT2D{x1, y1, 0});
        coorddisp_setvalues(3, std::sqrt(dx * dx + dy * dy), bearing);
    }
}

std::string upcoord_text() { return length_pair("X:", bars().up_dx, "Y:", bars().up_dy); }

// Kinds 0 and 3 are what coorddisp_points sets; the others come straight through
// coorddisp_setvalues. Kinds 1 and 2 ignore low_b, and an unknown kind gives an empty text.
std::string lowcoord_text()
{
    const Bars& s = bars();
    int d = readout_decimals();
    char text[96];
    switch (s.low_kind) {
    case 0: return length_pair("X:", s.low_a, "Y:", s.low_b);
    case 1:
        std::snprintf(text, sizeof text, "Distance: %.*f", d, to_display_units(s.low_a, UT_FEET));
        return text;
    case 2: return "Angle: " + angle_text(s.low_a);
    case 3:
        std::snprintf(text, sizeof text, "Dist: %.*f Angle: ", d, to_display_units(s.low_a, UT_FEET));
        return text + angle_text(s.low_b);
    case 4: return length_pair("Acr:", s.low_a, "Aw:", s.low_b);
    default: return {};
    }
}

// ---- The bar windows ----

LRESULT CmdlineWndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (bar_mouse(hwnd, msg, lparam))
        return 0;
    switch (msg) {
    case WM_CREATE:
        bars().prompt = hwnd;
        return 0;
    case WM_DESTROY:
        if (bars().prompt == hwnd)
            bars().prompt = nullptr;
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        HDC dc = BeginPaint(hwnd, &ps);
        draw_frame(hwnd, dc);
        paint_prompt(hwnd, dc, 1);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case UM_PROMPTPAINT: {
        HDC dc = GetDC(hwnd);
        paint_prompt(hwnd, dc, wparam == 1 ? 1 : 0);
        ReleaseDC(hwnd, dc);
        return 0;
    }
    case WM_WINDOWPOSCHANGED:
        // Carries an open command-line bar along when the prompt line moves or changes size.
        // DefWindowProcA must still run, as it sends WM_SIZE and WM_MOVE from this message.
        cmdline_follow_prompt();
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    default:
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    }
}

LRESULT UpcoordWndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    return readout_proc(bars().up, upcoord_text(), hwnd, msg, wparam, lparam);
}

LRESULT LowcoordWndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    return readout_proc(bars().low, lowcoord_text(), hwnd, msg, wparam, lparam);
}

HWND prompt_window() { return bars().prompt; }
HWND upcoord_window() { return bars().up; }
HWND lowcoord_window() { return bars().low; }
void set_hovertip_window(HWND hwnd) { bars().hovertip = hwnd; }
HWND hovertip_window() { return bars().hovertip; }

// ---- The command-line bar ----

int cmdline_choose(HWND window, const char* prompt, const char* const* labels, int count)
{
    // Returns the index of the chosen label, so the third gives 2, or -1 on cancel. The prompt is
    // not shortened as the labels are; with null labels the bar has no buttons.
    CmdlineRequest r;
    r.choice = true;
    r.prompt = prompt ? prompt : "";
    for (int i = 0; labels && i < count; ++i)
        r.labels.push_back(label_text(labels[i]));
    return static_cast<int>(run_cmdline(window, r));
}

int cmdline_getvalue(HWND window, const char* label, double& value, int unit_type)
{
    return get_values(window, label, nullptr, value, value, unit_type, unit_type, 1);
}

int cmdline_getvalues(HWND window, const char* label1, const char* label2, double& value1, double& value2,
                      int unit_type1, int unit_type2)
{
    return get_values(window, label1, label2, value1, value2, unit_type1, unit_type2, 2);
}

HWND cmdline_dialog() { return bars().dialog; }

void cmdline_follow_prompt()
{
    if (HWND d = bars().dialog; d && IsWindow(d))
        place_over_prompt(d);
}
