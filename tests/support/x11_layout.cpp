/*
 * Checks on a picture of the X screen that a window's controls are drawn whole, and collects what
 * is wrong as lines of text. check_window compares the window with the screen, takes one Shot of
 * it and walks its visible children. Each goes to check_control, which decides by control class
 * what must be seen: enough ink for the text, drawn edges and, with fit, a measured text size
 * within the room. Coordinates are screen pixels throughout. The picture is taken once, so the
 * window must be painted before the call.
 */
#include "tests/support/x11_layout.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "platform/controls.h"
#include "platform/ctl_internal.h"
#include "platform/gdi/fonts.h"

#include <X11/Xutil.h>

namespace x11test {

// The area is clipped to the screen because XGetImage fails with an X error for a rectangle that
// reaches outside the root window. When nothing is left of it, or no image comes back, px_ stays
// empty and at() answers CLR_INVALID.
Shot::Shot(Display* d, RECT r, SIZE size)
{
    RECT screen{0, 0, size.cx, size.cy};
    IntersectRect(&area_, &r, &screen);
    const int w = area_.right - area_.left, h = area_.bottom - area_.top;
    if (w <= 0 || h <= 0)
        return;
    // Has the server carry out the requests queued on d before the picture is read.
    XSync(d, False);
    XImage* img = XGetImage(d, DefaultRootWindow(d), area_.left, area_.top, static_cast<unsigned>(w),
                            static_cast<unsigned>(h), AllPlanes, ZPixmap);
    if (!img)
        return;
    px_.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The shifts read a pixel as 0xRRGGBB; RGB() then packs it with red in the lowest
            // byte, as COLORREF has it.
            unsigned long p = XGetPixel(img, x, y);
            px_[static_cast<std::size_t>(y * w + x)] = RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
        }
    XDestroyImage(img);
}

// Takes screen coordinates, not offsets into the shot. With an area 200 wide starting at (100,
// 50), the pixel (103, 52) is at index 2 * 200 + 3 = 403.
COLORREF Shot::at(int x, int y) const
{
    if (x < area_.left || x >= area_.right || y < area_.top || y >= area_.bottom || px_.empty())
        return CLR_INVALID;
    return px_[static_cast<std::size_t>((y - area_.top) * (area_.right - area_.left) + (x - area_.left))];
}

// Writes r as a binary PPM, but only when VANTREL_X11_SHOTS names a folder. Pixels of r outside
// the shot read as CLR_INVALID and come out white, so the file keeps the full size its header
// gives.
void keep_shot(const Shot& shot, RECT r, const std::string& name)
{
    const char* dir = std::getenv("VANTREL_X11_SHOTS");
    if (!dir)
        return;
    FILE* f = std::fopen((std::string(dir) + "/" + name + ".ppm").c_str(), "wb");
    if (!f)
        return;
    std::fprintf(f, "P6\n%ld %ld\n255\n", static_cast<long>(r.right - r.left), static_cast<long>(r.bottom - r.top));
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const COLORREF c = shot.at(x, y);
            const unsigned char rgb[3] = {GetRValue(c), GetGValue(c), GetBValue(c)};
            std::fwrite(rgb, 1, 3, f);
        }
    std::fclose(f);
}

// The size a text needs in a font (the window's own when none), wrapped at
// width with DT_WORDBREAK.
SIZE text_extent(HWND c, const std::string& text, int width, UINT flags, HGDIOBJ font)
{
    HDC dc = GetDC(c);
    HGDIOBJ old = SelectObject(dc, font ? font : reinterpret_cast<HGDIOBJ>(SendMessageA(c, WM_GETFONT, 0, 0)));
    // DT_CALCRECT draws nothing and adjusts this rectangle; as it starts at 0, 0, its right and
    // bottom become the width and height.
    RECT r{0, 0, width, 0};
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, flags | DT_CALCRECT | DT_EXPANDTABS);
    // The old font goes back into the DC before the DC is released.
    SelectObject(dc, old);
    ReleaseDC(c, dc);
    return SIZE{r.right, r.bottom};
}

void LayoutProblems::add(const std::string& where, HWND c, const std::string& what)
{
    char buf[512] = {};
    GetWindowTextA(c, buf, sizeof buf);
    list.push_back(where + ": control " + std::to_string(GetDlgCtrlID(c)) + " \"" + buf + "\" " + what);
}

std::string LayoutProblems::text() const
{
    std::string all;
    for (const std::string& p : list)
        all += "  " + p + "\n";
    return all;
}

bool is_group_box(HWND c)
{
    // The button type is a number in the low style bits, not a flag of its own, so it is masked
    // out and compared whole.
    return controls::class_of(c) == controls::Button && (GetWindowLongA(c, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
}

namespace {

// A pixel that stands out from the dialog's face: text, a line, a field.
bool stands_out(COLORREF p, COLORREF face)
{
    // Pixels outside the shot count as blank, so a control that lies off the screen has no ink.
    if (p == CLR_INVALID)
        return false;
    // The differences of the three channels are added up and must exceed 60. Against a face of
    // (192, 192, 192), a grey of 171 stands out with 63, while 172 gives exactly 60 and does not.
    return std::abs(GetRValue(p) - GetRValue(face)) + std::abs(GetGValue(p) - GetGValue(face)) +
               std::abs(GetBValue(p) - GetBValue(face)) >
           60;
}

int ink(const Shot& shot, RECT r, COLORREF face)
{
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            n += stands_out(shot.at(x, y), face);
    return n;
}

// The least ink a text leaves: a few pixels a letter or digit, one a
// stop or other mark ('&' marks the mnemonic unless shown as it is).
int least_ink(const std::string& text, bool prefix)
{
    // With prefix, "&Save 2." needs 4 * 3 + 3 + 1 = 16 pixels: the single '&' is skipped and the
    // blank adds nothing. In "A && B" one of the pair counts, giving 3 + 1 + 3 = 7.
    int n = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The character functions are undefined for negative values, which a plain char above 127
        // can have.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (prefix && c == '&' && i + 1 < text.size() && text[i + 1] != '&')
            continue;
        n += std::isalnum(c) ? 3 : std::isgraph(c) ? 1 : 0;
    }
    return n;
}

// The share of a side's pixels that stand out, in either of its two
// outermost lines.
double side_drawn(const Shot& shot, RECT r, int side, COLORREF face)
{
    // Sides are numbered 0 top, 1 left, 2 bottom, 3 right, the order of the names in
    // check_control's expect_frame.
    const bool across = side == 0 || side == 2;  // top, bottom
    const int from = across ? r.left : r.top, to = across ? r.right : r.bottom;
    int drawn = 0;
    for (int i = from; i < to; ++i) {
        bool any = false;
        // k steps one pixel inwards from the edge. A position counts once, whichever of the two
        // lines is drawn there.
        for (int k = 0; k < 2 && !any; ++k) {
            int x = side == 1 ? r.left + k : side == 3 ? r.right - 1 - k : i;
            int y = side == 0 ? r.top + k : side == 2 ? r.bottom - 1 - k : i;
            any = stands_out(shot.at(x, y), face);
        }
        drawn += any;
    }
    // An empty side gives 0 and so counts as not drawn.
    return to > from ? static_cast<double>(drawn) / (to - from) : 0;
}

std::string text_of(HWND c)
{
    char buf[512] = {};
    GetWindowTextA(c, buf, sizeof buf);
    return buf;
}




}  // namespace

// Checks a control as the screen shows it; with fit, also that its text
// fits its rectangle (measured in the faces a person sees).
void check_control(const Shot& shot, SIZE screen, HWND c, COLORREF face, bool fit, const std::string& where,
                   LayoutProblems& out)
{
    RECT r, parent;
    GetWindowRect(c, &r);
    if (IsRectEmpty(&r))
        return;
    GetClientRect(GetParent(c), &parent);
    // Treats the rectangle as two points and moves them from the parent's client coordinates to
    // the screen's, where r already is.
    MapWindowPoints(GetParent(c), nullptr, reinterpret_cast<POINT*>(&parent), 2);
    RECT inside;
    IntersectRect(&inside, &r, &parent);
    if (!EqualRect(&inside, &r))
        out.add(where, c, "is cut by its parent's edge");
    if (r.left < 0 || r.top < 0 || r.right > screen.cx || r.bottom > screen.cy)
        out.add(where, c, "is cut by the screen's edge");

    const DWORD style = static_cast<DWORD>(GetWindowLongA(c, GWL_STYLE));
    const int w = r.right - r.left, h = r.bottom - r.top;
    const std::string text = text_of(c);
    auto expect_ink = [&](RECT area, bool prefix) {
        // Without text, or with blanks alone, the least is 0 and no ink is asked for.
        const int least = least_ink(text, prefix);
        if (least && ink(shot, area, face) < least)
            out.add(where, c, "shows no text");
    };
    auto expect_frame = [&] {
        static const char* const sides[] = {"top", "left", "bottom", "right"};
        for (int side = 0; side < 4; ++side)
            if (side_drawn(shot, r, side, face) < 0.8)
                out.add(where, c, std::string("lacks its ") + sides[side] + " edge");
    };
    auto expect_fit = [&](int room_w, int room_h, UINT flags) {
        if (!fit || text.empty())
            return;
        // The text is measured at the room's width. With DT_WORDBREAK too long a text grows in
        // height, and the width is exceeded only by a word that is too wide by itself.
        SIZE need = text_extent(c, text, room_w, flags);
        if (need.cx > room_w || need.cy > room_h)
            out.add(where, c,
                    "needs " + std::to_string(need.cx) + " x " + std::to_string(need.cy) + " pixels for its text, has " +
                        std::to_string(room_w) + " x " + std::to_string(room_h));
    };
    switch (controls::class_of(c)) {
    case controls::Static: {
        const DWORD type = style & SS_TYPEMASK;
        // SS_LEFT, SS_CENTER and SS_RIGHT are the types 0 to 2 and wrap their text; the two others
        // let through here keep it on one line.
        if (type > SS_RIGHT && type != SS_SIMPLE && type != SS_LEFTNOWORDWRAP)
            break;  // pictures, frames and owner-drawn fields
        // The same choice goes into the ink count and the measuring, so an '&' is either a
        // mnemonic in both or a character in both.
        const bool prefix = !(style & SS_NOPREFIX);
        expect_ink(r, prefix);
        const bool wrap = type <= SS_RIGHT;
        expect_fit(w, h, (wrap ? DT_WORDBREAK : DT_SINGLELINE) | (prefix ? 0 : DT_NOPREFIX));
        break;
    }
    case controls::Button: {
        const DWORD type = style & BS_TYPEMASK;
        const bool multiline = (style & BS_MULTILINE) != 0;
        const UINT lines = multiline ? DT_WORDBREAK : DT_SINGLELINE;
        if (type == BS_OWNERDRAW)
            break;
        if (type == BS_GROUPBOX) {
            const int line = controls::line_height(c);
            // Only the caption's line is searched, so that controls inside the box do not count as
            // its text.
            expect_ink(RECT{r.left + 2, r.top, r.right - 2, r.top + line}, true);
            expect_fit(w - 16, line, DT_SINGLELINE);
            // The frame's top line runs through the middle of the caption: with a line height of
            // 16 it starts 8 pixels below r.top.
            const RECT frame{r.left, r.top + line / 2, r.right, r.bottom};
            // The top is left out because the caption interrupts it. The other sides are looked at
            // from 2 pixels below the frame's top.
            for (int side : {1, 2, 3})
                if (side_drawn(shot, RECT{frame.left, frame.top + 2, frame.right, frame.bottom}, side, face) < 0.8)
                    out.add(where, c, "lacks part of its frame");
        } else if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) {
            expect_frame();
            // The inset of 3 pixels keeps the button's edges from counting as ink of its text.
            expect_ink(RECT{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3}, true);
            expect_fit(w - 6, h - 4, lines);
        } else {  // check boxes and radio buttons: the box, then the text
            expect_ink(r, true);
            // 16 pixels of the width are kept for the box and its gap.
            expect_fit(w - 16, h, lines);
        }
        break;
    }
    case controls::Edit:
        // An edit field needs a frame only when its style asks for one; its text is not checked,
        // as it may well be empty or scrolled.
        if (style & WS_BORDER || GetWindowLongA(c, GWL_EXSTYLE) & WS_EX_CLIENTEDGE)
            expect_frame();
        break;
    case controls::ListBox:
    case controls::ComboBox:
    case controls::ScrollBar:
        expect_frame();
        break;
    default:
        break;
    }
}


namespace {

void check_children(const Shot& shot, SIZE screen, HWND parent, COLORREF face, bool fit, const std::string& where,
                    LayoutProblems& out)
{
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        // Skipping a hidden control also skips everything inside it.
        if (!IsWindowVisible(c))
            continue;
        check_control(shot, screen, c, face, fit, where, out);
        // Goes down into nested children, each of which is compared with its own parent's client
        // area.
        check_children(shot, screen, c, face, fit, where, out);
    }
}

}  // namespace

void check_window(Display* d, SIZE screen, HWND top, bool fit, const std::string& where, LayoutProblems& out)
{
    RECT r;
    GetWindowRect(top, &r);
    // Reported once for the window, and the checks go on. The shot is clipped to the screen, so
    // controls in the part cut off can be reported again for missing text or edges.
    if (r.left < 0 || r.top < 0 || r.right > screen.cx || r.bottom > screen.cy)
        out.list.push_back(where + ": the window (" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
                           std::to_string(r.right) + ", " + std::to_string(r.bottom) + ") is cut by the screen's edge");
    const Shot shot(d, r, screen);
    check_children(shot, screen, top, GetSysColor(COLOR_BTNFACE), fit, where, out);
}

}  // namespace x11test
