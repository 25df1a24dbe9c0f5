/*
 * Turns an open polyline into the closed outline of a band beside it. close_mansard checks the
 * point count, runs the dialog, reads the width and side back from the program settings and lets
 * mansard_band compute the second edge. The result replaces the entered points, moved as a whole
 * if it reaches below zero. The slope setting is the one the hip roof dialog also edits, so a
 * change in either shows in both.
 */
#include "app/sections/mansard.h"

#include <algorithm>
#include <cmath>

#include "app/sections/addroof.h"
#include "geometry/plan_scale.h"
#include "materials/picklists.h"
#include "model/message.h"
#include "model/planview_hooks.h"
#include "model/settings.h"
#include "model/storehooks.h"
#include "model/units.h"
#include "model/winutil.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/user.h"

namespace {

constexpr double DEG_TO_RAD = 3.14159265358979323846 / 180.0;

constexpr int ID_SPECIFY = 100, ID_WIDTH_LABEL = 101, ID_WIDTH = 102, ID_SLOPE = 103, ID_DIRECTION = 104,
              ID_OK = 105, ID_CANCEL = 106, ID_ENTERED = 107, ID_WIDTH_UNIT = 900, ID_SLOPE_UNIT = 901;

int combo_choice(HWND dialog, int id)
{
    // A combo without a selection gives -1 and counts as the first entry. The result is stored
    // directly as a setting, so the order of the strings passed to fill_combo fixes the meaning of
    // 0 and 1.
    return SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0) == 1 ? 1 : 0;
}

void fill_combo(HWND dialog, int id, const char* first, const char* second, int selected)
{
    HWND combo = GetDlgItem(dialog, id);
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(first));
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(second));
    SendMessageA(combo, CB_SETCURSEL, selected ? 1 : 0, 0);
}

void show_width_label(HWND dialog)
{
    SetDlgItemTextA(dialog, ID_WIDTH_LABEL, combo_choice(dialog, ID_SPECIFY) ? "&Width On Slope:" : "&Width:");
}

void init_dialog(HWND dialog)
{
    const PROGRAM_SETTINGS& st = program_settings();
    center_window(dialog);
    fill_combo(dialog, ID_SPECIFY, "Width", "Width On Slope", st.mansard_specify);
    // Needs the combo filled first, because the label is chosen from its selection.
    show_width_label(dialog);
    set_dlg_value(dialog, ID_WIDTH, st.mansard_width, 8, 4, 0, UT_FEET);
    set_unit_label(GetDlgItem(dialog, ID_WIDTH_UNIT), UT_FEET);
    set_dlg_value(dialog, ID_SLOPE, st.addroof_slope, 8, 4, 0, UT_SLOPE);
    set_unit_label(GetDlgItem(dialog, ID_SLOPE_UNIT), UT_SLOPE);
    fill_combo(dialog, ID_DIRECTION, "Clockwise", "Counterclockwise", st.mansard_direction);
    fill_combo(dialog, ID_ENTERED, "Low Edges", "High Edges", st.mansard_edgetype);
    SetFocus(GetDlgItem(dialog, ID_WIDTH));
    SendDlgItemMessageA(dialog, ID_WIDTH, EM_SETSEL, 0, -1);
}

void read_dialog(HWND dialog)
{
    PROGRAM_SETTINGS& st = program_settings();
    st.mansard_specify = combo_choice(dialog, ID_SPECIFY);
    st.mansard_width = get_dlg_value(dialog, ID_WIDTH, 8, UT_FEET);
    double slope = get_dlg_value(dialog, ID_SLOPE, 8, UT_SLOPE);
    st.addroof_slope = slope < 0.0 ? 0.0 : slope;
    st.mansard_direction = combo_choice(dialog, ID_DIRECTION);
    st.mansard_edgetype = combo_choice(dialog, ID_ENTERED);
}

}  // namespace

INT_PTR MansardDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG: init_dialog(dialog); return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case ID_SPECIFY:
            if (HIWORD(wparam) == CBN_SELCHANGE)
                show_width_label(dialog);
            return TRUE;
        default: return dialog_okcancel(dialog, LOWORD(wparam), ID_OK, ID_CANCEL, read_dialog);
        }
    default: return FALSE;
    }
}

std::vector<PNT2D> mansard_band(const std::vector<PNT2D>& pts, double w, int direction)
{
    const int n = static_cast<int>(pts.size());
    std::vector<PNT2D> band(pts);
    band.resize(static_cast<std::size_t>(2 * n));
    if (n < 2)
        return band;
    const bool clockwise = direction == 0;
    auto at = [&](int i) -> const PNT2D& { return pts[static_cast<std::size_t>(i)]; };
    for (int i = 0; i < n; ++i) {
        double g = 0.0, f = w;
        if (i == 0 || i == n - 1) {
            double b = i == 0 ? pnt_bearing(at(0), at(1)) : pnt_bearing(at(n - 2), at(n - 1));
            // An end point has one neighbour, so its offset is square to that single segment.
            g = normalize_angle(b + (clockwise ? 270.0 : 90.0));
        } else {
            double l = pnt_bearing(at(i), at(i - 1));
            double o = pnt_bearing(at(i), at(i + 1));
            // The angle swept from one neighbour to the other on the band's side. On a straight
            // run with the neighbours at bearings 0 and 180, clockwise gives t = 180 and g = 90,
            // the same direction the end points use for travel at 180.
            double t = normalize_angle(clockwise ? o - l + 360.0 : l - o + 360.0);
            g = normalize_angle(clockwise ? l + t / 2.0 : o + t / 2.0);
            // Dividing by the sine keeps both band edges w away from their segments: a right angle
            // gives w / sin 45, about 1.41 w. Near 0 or 180 degrees the sine would throw the point
            // far out, already about 11.5 w at 5 degrees, so there it stays on the corner.
            f = t / 2.0 <= 5.0 || t / 2.0 >= 175.0 ? 0.0 : w / std::sin(t / 2.0 * DEG_TO_RAD);
        }
        // Filling from the back makes the outline go out along the polyline and return along the
        // offsets: for three points, the offset of point 2 goes to index 3 and that of point 0 to
        // index 5.
        PNT2D& out = band[static_cast<std::size_t>(2 * n - 1 - i)];
        pnt_at_bearing(out, at(i), f, g);
        out.flag = 0;
    }
    return band;
}

int close_mansard(HWND main, ADDROOF_STATE& s)
{
    int n = s.count;
    if (n <= 1) {
        show_message("ERROR(close_mansard): Not enough points have been entered for mansard.");
        return 0;
    }
    if (2 * n > OUTLINE_MAX_PNTS) {
        show_message("ERROR(close_mansard): Not enough room for mansard points.");
        return 0;
    }
    INT_PTR r = planlocked_dialog(main, "MansardDlg", MansardDlgProc);
    if (r != 1)
        return 0;
    const PROGRAM_SETTINGS& st = program_settings();
    double w = st.mansard_width * world_units_per_foot();
    // The plan width is what the band needs: 13 on a slope of 5 in 12 becomes 12.
    if (st.mansard_specify == 1)
        w *= std::cos(std::atan(std::max(st.addroof_slope, 0.0) / 12.0));
    std::vector<PNT2D> band =
        mansard_band(std::vector<PNT2D>(s.points.begin(), s.points.begin() + n), w, st.mansard_direction);
    double xmin = band[0].x, ymin = band[0].y;
    for (const PNT2D& p : band) {
        xmin = std::min(xmin, p.x);
        ymin = std::min(ymin, p.y);
    }
    bool shift = xmin < 0.0 || ymin < 0.0;
    for (PNT2D& p : band) {
        // Each axis is shifted on its own, by the minimum found beforehand. An xmin of -30 adds
        // 130 to every x, which puts the leftmost point at 100.
        if (xmin < 0.0)
            p.x += 100.0 - xmin;
        if (ymin < 0.0)
            p.y += 100.0 - ymin;
    }
    std::copy(band.begin(), band.end(), s.points.begin());
    s.count = 2 * n;
    // The entry just past count repeats the last band point, so points must have room for 2 * n +
    // 1 entries.
    s.points[static_cast<std::size_t>(s.count)] = band.back();
    if (shift)
        show_message("WARNING: Roof section has been shifted out of negative coordinates.");
    return 1;
}

int mansard_entered() { return program_settings().mansard_edgetype; }
