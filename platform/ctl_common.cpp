// Pieces every standard control uses: class registration, item order,
// the clipboard, notifications, fonts and the classic 3-D look.
#include <cctype>
#include <tuple>

#include "platform/ctl_internal.h"
#include "platform/user_internal.h"

namespace controls {

// Gives the controls one shared way to register their window class, compare text in code page
// 1252, talk to the parent and draw. Measuring and label drawing go through control_font, so sizes
// and painted text use the same font. Case-insensitive matching rests on upper_1252, which works
// byte by byte. The drawing helpers select their GDI objects, put the old ones back and then
// delete their own. The one piece of lasting state is a single clipboard string for the whole
// process.
void register_system_class(const char* name, WNDPROC proc, UINT style, int colour_background, int wnd_extra)
{
    // A second registration under the same name does nothing, so the class found first keeps its
    // procedure and style.
    if (user::find_class(name))
        return;
    WNDCLASSA wc{};
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = wnd_extra;
    wc.lpszClassName = name;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // A class background may be a system colour index plus one, so that index 0 differs from a
    // null brush; COLOR_WINDOW, 5, is stored as 6. A negative index leaves the class without a
    // background brush.
    if (colour_background >= 0)
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(colour_background + 1));
    RegisterClassA(&wc);
    // The flag can only be set on the registered entry, hence the second lookup; if registration
    // failed there is nothing to mark.
    if (user::WindowClass* c = user::find_class(name))
        c->system = true;
}

char upper_1252(char c)
{
    auto u = static_cast<unsigned char>(c);
    if (u >= 'a' && u <= 'z')
        return static_cast<char>(u - 32);
    // Accented letters also lie 32 above their capitals, so 0xE9 becomes 0xC9. 0xF7 is the
    // division sign and has no capital.
    if (u >= 0xE0 && u <= 0xFE && u != 0xF7)
        return static_cast<char>(u - 32);
    // These three letters sit 16 above their capitals: 0x9A becomes 0x8A.
    if (u == 0x9A || u == 0x9C || u == 0x9E)
        return static_cast<char>(u - 16);
    if (u == 0xFF)
        return static_cast<char>(0x9F);
    return c;
}

// Orders by upper-cased byte value, not by locale, so '_' (0x5F) sorts after every plain letter.
// When one string is the start of the other, the shorter comes first: "ab" before "ABC".
int compare_items(const std::string& a, const std::string& b)
{
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // The unsigned casts keep bytes from 0x80 up above ASCII; as signed chars they would sort
        // first.
        auto x = static_cast<unsigned char>(upper_1252(a[i]));
        auto y = static_cast<unsigned char>(upper_1252(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool equal_ci(const std::string& a, const std::string& b) { return a.size() == b.size() && compare_items(a, b) == 0; }

// An empty prefix matches any text.
bool prefix_ci(const std::string& prefix, const std::string& text)
{
    return prefix.size() <= text.size() && compare_items(prefix, text.substr(0, prefix.size())) == 0;
}

namespace {
std::string& clipboard()
{
    static std::string text;
    return text;
}
}  // namespace

// This is a reference to the live string, so a caller that needs the text beyond the next
// set_clipboard_text must copy it.
const std::string& clipboard_text() { return clipboard(); }
void set_clipboard_text(std::string text) { clipboard() = std::move(text); }

// The message is sent, not posted: the parent's handler has finished when this returns, and may
// have changed the control meanwhile.
void notify_parent(HWND control, WORD code)
{
    HWND parent = GetParent(control);
    // For a popup window GetParent returns the owner, which must not get control notifications, so
    // WS_CHILD is checked too.
    if (!parent || !(GetWindowLongA(control, GWL_STYLE) & WS_CHILD))
        return;
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(control)), code),
                 reinterpret_cast<LPARAM>(control));
}

HFONT control_font(HWND control)
{
    auto f = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
    return f ? f : reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

int line_height(HWND hwnd)
{
    HDC dc = GetDC(hwnd);
    // Used when no device context or metrics can be had.
    int h = 13;
    if (dc) {
        HGDIOBJ old = SelectObject(dc, control_font(hwnd));
        TEXTMETRICA tm{};
        if (GetTextMetricsA(dc, &tm))
            h = tm.tmHeight;
        SelectObject(dc, old);
        ReleaseDC(hwnd, dc);
    }
    return h;
}

int text_width(HWND hwnd, const std::string& text)
{
    if (text.empty())
        return 0;
    HDC dc = GetDC(hwnd);
    // The fallback guesses 6 pixels a character, so "abc" counts as 18.
    int w = static_cast<int>(text.size()) * 6;
    if (dc) {
        HGDIOBJ old = SelectObject(dc, control_font(hwnd));
        SIZE sz{};
        if (GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &sz))
            w = sz.cx;
        SelectObject(dc, old);
        ReleaseDC(hwnd, dc);
    }
    return w;
}

void fill_sys(HDC dc, const RECT& r, int colour_index)
{
    HBRUSH b = CreateSolidBrush(GetSysColor(colour_index));
    FillRect(dc, &r, b);
    DeleteObject(b);
}

namespace {
// LineTo leaves out its end point, and the second pen carries on where the first stopped. For a 10
// by 10 rectangle at 0,0 the first pen runs from (0,9) through (0,0) to (8,0), the second from
// (9,0) through (9,9) to (0,9). The lower left corner thus ends in the second colour.
void edge_lines(HDC dc, RECT r, int top_left, int bottom_right)
{
    HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(top_left));
    HPEN dark = CreatePen(PS_SOLID, 1, GetSysColor(bottom_right));
    HGDIOBJ old = SelectObject(dc, light);
    MoveToEx(dc, r.left, r.bottom - 1, nullptr);
    LineTo(dc, r.left, r.top);
    LineTo(dc, r.right - 1, r.top);
    SelectObject(dc, dark);
    LineTo(dc, r.right - 1, r.bottom - 1);
    LineTo(dc, r.left - 1, r.bottom - 1);
    SelectObject(dc, old);
    DeleteObject(light);
    DeleteObject(dark);
}
}  // namespace

void draw_raised(HDC dc, RECT r)
{
    edge_lines(dc, r, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW);
    // r is a copy, so the caller's rectangle stays as it was.
    InflateRect(&r, -1, -1);
    edge_lines(dc, r, COLOR_3DLIGHT, COLOR_BTNSHADOW);
}

void draw_sunken(HDC dc, RECT r)
{
    edge_lines(dc, r, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
    InflateRect(&r, -1, -1);
    edge_lines(dc, r, COLOR_3DDKSHADOW, COLOR_3DLIGHT);
}

void draw_sunken_round(HDC dc, RECT r, int face)
{
    // The face, then two rings: the upper left half of each in the shadow
    // colours, the lower right half in the light ones.
    HBRUSH brush = CreateSolidBrush(GetSysColor(face));
    // Ellipse outlines with the current pen; a face-coloured one keeps a stray outline from
    // showing.
    HPEN face_pen = CreatePen(PS_SOLID, 1, GetSysColor(face));
    HGDIOBJ old_brush = SelectObject(dc, brush);
    HGDIOBJ old_pen = SelectObject(dc, face_pen);
    Ellipse(dc, r.left, r.top, r.right, r.bottom);
    auto ring = [dc](RECT e, int upper_left, int lower_right) {
        // Arc runs counter-clockwise by default, so top right to bottom left covers the upper left
        // half and the swapped points cover the rest.
        for (auto [colour, from, to] : {std::tuple{upper_left, POINT{e.right, e.top}, POINT{e.left, e.bottom}},
                                        std::tuple{lower_right, POINT{e.left, e.bottom}, POINT{e.right, e.top}}}) {
            HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(colour));
            HGDIOBJ old = SelectObject(dc, pen);
            Arc(dc, e.left, e.top, e.right, e.bottom, from.x, from.y, to.x, to.y);
            SelectObject(dc, old);
            DeleteObject(pen);
        }
    };
    ring(r, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
    InflateRect(&r, -1, -1);
    ring(r, COLOR_3DDKSHADOW, COLOR_3DLIGHT);
    SelectObject(dc, old_pen);
    SelectObject(dc, old_brush);
    DeleteObject(face_pen);
    DeleteObject(brush);
}

// Disabled text is drawn twice, a highlight copy one pixel down and right and then the grey text
// over it. The font is restored, but the text colour and background mode stay changed on dc.
void draw_label(HDC dc, HWND hwnd, const std::string& text, RECT r, UINT format, bool enabled)
{
    HGDIOBJ old = SelectObject(dc, control_font(hwnd));
    // With an opaque background the second pass would wipe out the highlight copy.
    SetBkMode(dc, TRANSPARENT);
    if (!enabled) {
        RECT shadow = r;
        OffsetRect(&shadow, 1, 1);
        SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
        DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &shadow, format);
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    } else {
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    }
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
    SelectObject(dc, old);
}

// Returns the upper-cased character after the first single '&', or 0 if there is none. In "A &&
// &b" the doubled pair is skipped and the result is 'B'. A trailing '&' has nothing after it and
// is ignored.
char mnemonic_of(const std::string& text)
{
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return upper_1252(text[i + 1]);
    }
    return 0;
}

int class_of(HWND hwnd)
{
    char name[64];
    if (!GetClassNameA(hwnd, name, sizeof name))
        return Other;
    std::string n = name;
    if (equal_ci(n, "BUTTON")) return Button;
    if (equal_ci(n, "STATIC")) return Static;
    if (equal_ci(n, "EDIT")) return Edit;
    // ComboLBox is the class of a combo box's drop-down list, so it counts as a list box.
    if (equal_ci(n, "LISTBOX") || equal_ci(n, "ComboLBox")) return ListBox;
    if (equal_ci(n, "COMBOBOX")) return ComboBox;
    if (equal_ci(n, "SCROLLBAR")) return ScrollBar;
    if (n == "#32770") return Dialog;
    return Other;
}

}  // namespace controls
