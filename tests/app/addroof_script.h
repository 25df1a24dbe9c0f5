#pragma once
// The roofer's script: a 40 x 20 ft rectangle drawn with Add Roof Section
// by clicks or by typed distances, shared by the headless and the X11
// tests. World x grows to the left and y downward.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/sections/addroof.h"
#include "planview/modes/modes.h"
#include "planview/draw/viewmap.h"
#include "geometry/plan_scale.h"
#include "model/points.h"
#include "model/secinfo.h"
#include "model/shellhooks.h"
#include "model/sections.h"
#include "model/settings.h"
#include "platform/user.h"
#include "tests/support/driver.h"

namespace addroof_script {

inline LPARAM pixel_of(double x, double y)
{
    std::int32_t sx = 0, sy = 0;
    worldtoscreen(x, y, sx, sy);
    return MAKELPARAM(static_cast<WORD>(sx), static_cast<WORD>(sy));
}

// The mouse cursor onto a world point, and the mouse move there.
inline void move_to(HWND main, double x, double y, WPARAM keys = 0)
{
    LPARAM at = pixel_of(x, y);
    POINT p{static_cast<std::int16_t>(LOWORD(at)), static_cast<std::int16_t>(HIWORD(at))};
    ClientToScreen(main, &p);
    SetCursorPos(p.x, p.y);
    SendMessageA(main, WM_MOUSEMOVE, keys, at);
}

// A mouse move and a left click at a world point (Shift-click with shift).
inline void click_at(HWND main, double x, double y, bool shift = false)
{
    LPARAM at = pixel_of(x, y);
    move_to(main, x, y, shift ? MK_SHIFT : 0);
    SendMessageA(main, WM_LBUTTONDOWN, MK_LBUTTON | (shift ? MK_SHIFT : 0), at);
}

inline void right_click_at(HWND main, double x, double y)
{
    LPARAM at = pixel_of(x, y);
    move_to(main, x, y);
    SendMessageA(main, WM_RBUTTONDOWN, 0, at);
}

// A plan window about the world point, width feet wide, fitted to the plan.
inline void view_about(double x, double y, double width_feet)
{
    double half = width_feet * world_units_per_foot() / 2.0;
    set_plan_window(x + half, y + half, x - half, y - half);
    redraw_view(1, 1);
}

// Mode 40 as the program installs it (the shell tests record every mode),
// snapping by 12 in, no Ortho or Attach, no zoom after a section was
// added, and an 80 ft view about the middle of the drawing area, whose
// world point is returned.
inline PNT2D prepare_drawing()
{
    register_modeproc(ADDROOF_MODE, cv_addroof);
    PROGRAM_SETTINGS& s = program_settings();
    s.snapval = 12.0;
    s.orthomode = 0;
    s.attachmode = 0;
    s.horizvert_input = 0;
    s.postaddroof_dozoomcurrent = 0;
    PNT2D centre{0.5 * world_corner_x(), 0.5 * world_corner_y(), 0};
    view_about(centre.x, centre.y, 80);
    return centre;
}

// The point list `list` of a section as stored, the current section kept.
inline std::vector<POINT_REC> list_of(int number, int list)
{
    SECT_NODE* saved = current_section();
    start_sec(0, number);
    std::vector<POINT_REC> out;
    POINT_REC rec;
    for (int id = get_mem_list(list); id != -1; id = rec.next_id) {
        if (get_mem_rec(list, id, rec) == -1)
            break;
        out.push_back(rec);
    }
    set_current_section(saved);
    return out;
}

// Answers AddRoofDlg: the type's button ('0'..'9', cutouts '1'), the slope
// in 12 where the type takes one and, when given, the name.
inline void answer_addroof(test::Driver& drv, char type, double slope, const std::string& name = {})
{
    drv.expect_dialog("AddRoofDlg", [type, slope, name](test::DialogModal& d) {
        static const int buttons[] = {102, 104, 103, 105, 106, 107, 108, 109, 110, 111};
        if (!name.empty())
            d.set_text(100, name);
        d.check(buttons[type - '0']);
        if (d.enabled(133))
            d.set_text(133, std::to_string(slope));
        d.ok();
    });
}

// Answers "CLOSE:" with the button of that label.
inline void answer_close(test::Driver& drv, const std::string& label)
{
    drv.expect_dialog("CmdlineDlg", [label](test::DialogModal& d) {
        for (int id = 100; id < 105; ++id)
            if (d.exists(id) && d.text(id) == label) {
                d.click(id);
                return;
            }
        ADD_FAILURE() << "no " << label;
        d.cancel();
    });
}

// Types one value into the prompt-line question.
inline void answer_value(test::Driver& drv, const std::string& value)
{
    drv.expect_dialog("CmdlineDlg", [value](test::DialogModal& d) {
        d.set_text(100, value);
        d.ok();
    });
}

// The rectangle by clicks from the first corner (x, y): right 40, down 20,
// left 40, then a right click and "&Sloped".
inline PNT2D first_corner(HWND main, double x, double y)
{
    click_at(main, x, y);
    ADDROOF_STATE* s = addroof_state();
    return s ? s->points[0] : PNT2D{x, y, 0};
}

// Returns the first corner as snapped.
inline PNT2D rectangle_by_clicks(HWND main, test::Driver& drv, double x0, double y0)
{
    double u = world_units_per_foot();
    PNT2D f = first_corner(main, x0, y0);
    double x = f.x, y = f.y;
    click_at(main, x - 40 * u, y);
    click_at(main, x - 40 * u, y + 20 * u);
    click_at(main, x, y + 20 * u);
    answer_close(drv, "&Sloped");
    right_click_at(main, x, y + 20 * u);
    return f;
}

// The same typed after the first click: R 40, D 20, L 40, Q, Sloped.
inline PNT2D rectangle_by_typing(HWND main, test::Driver& drv, double x, double y)
{
    PNT2D f = first_corner(main, x, y);
    for (auto [key, value] : {std::pair<int, const char*>{'R', "40"}, {'D', "20"}, {'L', "40"}}) {
        answer_value(drv, value);
        SendMessageA(main, WM_KEYDOWN, static_cast<WPARAM>(key), 0);
    }
    answer_close(drv, "&Sloped");
    SendMessageA(main, WM_KEYDOWN, 'Q', 0);
    return f;
}

// The rectangle as the storage API writes it, first corner f and u world
// units a foot: outline and low area of the four corners at 6 in 12, the
// closer, the slope in its defaults. Returns the section number.
inline int store_rectangle_section(const char* name, const PNT2D& f, double u)
{
    constexpr double slope6 = 26.565051177077990;  // atan(6 / 12) in degrees
    std::vector<PNT2D> c = {f, {f.x - 40 * u, f.y, 0}, {f.x - 40 * u, f.y + 20 * u, 0}, {f.x, f.y + 20 * u, 0}};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s", name);
    EXPECT_EQ(create_section(buf, SK_REGULAR), 1);
    int number = current_section()->rec.number;
    int prev = -1;
    for (const PNT2D& p : c)
        prev = add_pnt(PL_OUTLINE, p.x, p.y, 0, slope6, 0, 0, 0, prev, -1);
    prev = -1;
    for (const PNT2D& p : c)
        prev = add_pnt(PL_LOWAREA, p.x, p.y, 0, slope6, 0, 0, 1, prev, -1);
    add_pnt(PL_LOWAREA, SEPARATOR_X, -2, 0, 0, 0, 0, 0, prev, -1);
    place_newsect(0, nullptr);
    INF_REC info;
    i_get_rec(current_section()->rec.info_index, info);
    info.outline_slope = 6.0;
    i_put_rec(current_section()->rec.info_index, info);
    return number;
}

}  // namespace addroof_script
