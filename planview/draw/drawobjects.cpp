/*
 * Picks the mouse cursor for the plan and paints the bevelled frames of panels and buttons. A
 * cursor kind becomes a resource name according to the settings, the name is kept in one static
 * string, and the loaded handle goes to the window class. The frame painters share no state and
 * put back the pen and brush they replaced.
 */
#include "planview/draw/drawobjects.h"

#include <array>
#include <cstring>

#include "planview/draw/viewmap.h"
#include "model/settings.h"
#include "model/storehooks.h"
#include "platform/user.h"

namespace {

// The resource name of the plan cursor set last.
std::string& cursor_name_set()
{
    static std::string name;
    return name;
}

}  // namespace

std::string modecursor_name(int kind)
{
    const PROGRAM_SETTINGS& s = program_settings();
    std::string name;
    if (kind == CURSOR_CROSS || kind == CURSOR_CROSS2) {
        name = "CrossCursor";
    } else if (kind == CURSOR_SELECT) {
        // A size outside 0 to 4 falls back to 3, so size 7 on a black background with the
        // dichromatic setting at 1 gives "SelectCursor3_+".
        int size = s.selectboxsize >= 0 && s.selectboxsize <= 4 ? s.selectboxsize : 3;
        name = "SelectCursor" + std::to_string(size);
    } else {
        return name;
    }
    if (s.colors.screen == CI_BLACK)
        name += "_";
    if (s.dichromatic_cursor == 1)
        name += "+";
    return name;
}

namespace {

// Any instance but null names the program's own resources to LoadCursorA.
const HINSTANCE kProgramResources = reinterpret_cast<HINSTANCE>(1);


HCURSOR load_modecursor(const std::string& name)
{
    // An empty name, or one that fails to load, ends at the system arrow.
    if (!name.empty())
        if (HCURSOR own = LoadCursorA(kProgramResources, name.c_str()))
            return own;
    return LoadCursorA(nullptr, IDC_ARROW);
}

}  // namespace

void set_modecursor(int kind)
{
    std::string& name = cursor_name_set();
    // Stored before the window checks, so plan_cursor_name reports the choice even when there is
    // no main window yet.
    name = modecursor_name(kind);
    HCURSOR cursor = load_modecursor(name);
    HWND main = main_window();
    if (!main)
        return;
    // The class cursor serves later mouse moves but leaves the one on screen as it is, hence the
    // SetCursor below.
    SetClassLongPtrA(main, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(cursor));
    POINT pt{};
    if (!GetCursorPos(&pt) || WindowFromPoint(pt) != main)
        return;
    ScreenToClient(main, &pt);
    const PIXEL_AREA& plan = view_window().area;
    if (pt.x >= plan.left && pt.x <= plan.right && pt.y >= plan.top && pt.y <= plan.bottom)
        SetCursor(cursor);
}

const std::string& plan_cursor_name() { return cursor_name_set(); }

void draw_sunkenframe(HDC hdc, int left, int top, int right, int bottom, int dx, int dy)
{
    // FillRect leaves out the right and bottom edges, so one is added to cover both.
    RECT r{left, top, right + 1, bottom + 1};
    FillRect(hdc, &r, reinterpret_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
    HGDIOBJ old_pen = SelectObject(hdc, thin_pen(CI_DARKGRAY));
    MoveToEx(hdc, left + dx, bottom - dy - 1, nullptr);
    LineTo(hdc, left + dx, top + dy);
    // LineTo stops short of its end pixel, so the extra one paints column right - dx; the white
    // line ends just below and leaves that corner dark.
    LineTo(hdc, right - dx + 1, top + dy);
    SelectObject(hdc, GetStockObject(WHITE_PEN));
    MoveToEx(hdc, left + dx, bottom - dy, nullptr);
    LineTo(hdc, right - dx, bottom - dy);
    LineTo(hdc, right - dx, top + dy);
    SelectObject(hdc, old_pen);
}

void draw_buttonframe(HDC hdc, int left, int top, int right, int bottom, int pressed)
{
    HGDIOBJ old_pen = SelectObject(hdc, GetStockObject(BLACK_PEN));
    HGDIOBJ face = pressed == 1 ? reinterpret_cast<HGDIOBJ>(color_brush(CI_CYAN)) : GetStockObject(LTGRAY_BRUSH);
    HGDIOBJ old_brush = SelectObject(hdc, face);
    Rectangle(hdc, left, top, right, bottom);
    if (pressed == 1) {
        SelectObject(hdc, thin_pen(CI_DARKGRAY));
        MoveToEx(hdc, left + 1, bottom - 2, nullptr);
        LineTo(hdc, left + 1, top + 1);
        LineTo(hdc, right - 1, top + 1);
    } else {
        SelectObject(hdc, GetStockObject(WHITE_PEN));
        MoveToEx(hdc, left + 1, bottom - 3, nullptr);
        LineTo(hdc, left + 1, top + 1);
        LineTo(hdc, right - 3, top + 1);
        // Two nested dark lines make the shadow two pixels wide: with right at 20 the black border
        // is at 19 and the shadow at 18 and 17.
        SelectObject(hdc, thin_pen(CI_DARKGRAY));
        MoveToEx(hdc, left + 1, bottom - 2, nullptr);
        LineTo(hdc, right - 2, bottom - 2);
        LineTo(hdc, right - 2, top);
        MoveToEx(hdc, left + 2, bottom - 3, nullptr);
        LineTo(hdc, right - 3, bottom - 3);
        LineTo(hdc, right - 3, top + 1);
    }
    SelectObject(hdc, old_brush);
    SelectObject(hdc, old_pen);
}

