/*
 * Builds a regular polygon roof from dialog values that outlive the dialog. compute_hiproofpnts
 * turns them into corner offsets from a first corner at (0, 0) and, when asked, a smaller polygon
 * for the cutout. After that points[0] serves as the position of the roof, while the other entries
 * stay offsets until place_hiproof makes them all world points. Preview and placement both
 * subtract the locator corner's offset, so the placed roof matches the one drawn. Lengths are in
 * feet until compute_hiproofpnts scales them to world units.
 */
#include "app/sections/hiproof.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/sections/addroof.h"
#include "planview/draw/screendraw.h"
#include "geometry/plan_scale.h"
#include "materials/picklists.h"
#include "model/message.h"
#include "model/numtext.h"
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

constexpr int ID_SLOPE = 100, ID_EAVES = 101, ID_LENGTH = 102, ID_ADDCUTOUT = 103, ID_SPECIFY = 104,
              ID_CUTOUT = 105, ID_OK = 106, ID_CANCEL = 107, ID_ELEVATION = 108, ID_CUTOUT_LABEL = 200,
              ID_LENGTH_UNIT = 900, ID_ELEV_UNIT = 901, ID_CUTOUT_UNIT = 902, ID_SLOPE_UNIT = 903;

// The list index is stored as HIPROOF_VALUES::specify, so the order here, in SPECIFY_LABELS and in
// the cases of compute_hiproofpnts must stay the same.
const char* const SPECIFY_ITEMS[] = {"Cutout Edge Length", "Distance to Cutout", "On Slope Distance to Cutout"};
const char* const SPECIFY_LABELS[] = {"&Cutout Edge Length:", "Distance to &Cutout:",
                                      "On Slope Distance to &Cutout:"};

void show_specify_label(HWND dialog)
{
    LRESULT sel = SendDlgItemMessageA(dialog, ID_SPECIFY, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL gives -1 when nothing is selected, which must not index the labels.
    if (sel < 0 || sel > 2)
        sel = 0;
    SetDlgItemTextA(dialog, ID_CUTOUT_LABEL, SPECIFY_LABELS[sel]);
}

void enable_cutout(HWND dialog)
{
    BOOL on = IsDlgButtonChecked(dialog, ID_ADDCUTOUT) == BST_CHECKED;
    EnableWindow(GetDlgItem(dialog, ID_SPECIFY), on);
    EnableWindow(GetDlgItem(dialog, ID_CUTOUT), on);
}

void init_dialog(HWND dialog)
{
    const HIPROOF_VALUES& v = hiproof_values();
    center_window(dialog);
    SendDlgItemMessageA(dialog, ID_EAVES, EM_LIMITTEXT, 4, 0);
    SetDlgItemTextA(dialog, ID_EAVES, std::to_string(v.eaves).c_str());
    set_dlg_value(dialog, ID_LENGTH, v.eave_length, 8, 4, 0, UT_FEET);
    set_unit_label(GetDlgItem(dialog, ID_LENGTH_UNIT), UT_FEET);
    set_dlg_value(dialog, ID_SLOPE, program_settings().addroof_slope, 8, 4, 0, UT_SLOPE);
    set_unit_label(GetDlgItem(dialog, ID_SLOPE_UNIT), UT_SLOPE);
    const ADDROOF_STATE* s = addroof_state();
    // Without a running Add Roof Section the elevation shows as 0, and read_dialog then has
    // nowhere to store it.
    set_dlg_value(dialog, ID_ELEVATION, s ? s->values.elevation : 0.0, 8, 4, 0, UT_FEET);
    set_unit_label(GetDlgItem(dialog, ID_ELEV_UNIT), UT_FEET);
    CheckDlgButton(dialog, ID_ADDCUTOUT, v.add_cutout ? BST_CHECKED : BST_UNCHECKED);
    HWND combo = GetDlgItem(dialog, ID_SPECIFY);
    for (const char* item : SPECIFY_ITEMS)
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(v.specify >= 0 && v.specify <= 2 ? v.specify : 0), 0);
    // The label follows the combo's selection, so it is set after CB_SETCURSEL.
    show_specify_label(dialog);
    set_dlg_value(dialog, ID_CUTOUT, v.cutout_value, 8, 4, 0, UT_FEET);
    set_unit_label(GetDlgItem(dialog, ID_CUTOUT_UNIT), UT_FEET);
    enable_cutout(dialog);
    SetFocus(GetDlgItem(dialog, ID_EAVES));
    SendDlgItemMessageA(dialog, ID_EAVES, EM_SETSEL, 0, -1);
}

void read_dialog(HWND dialog)
{
    HIPROOF_VALUES& v = hiproof_values();
    char buf[16] = {};
    GetDlgItemTextA(dialog, ID_EAVES, buf, sizeof buf);
    v.eaves = c_atoi(buf);
    v.eave_length = get_dlg_value(dialog, ID_LENGTH, 8, UT_FEET);
    double slope = get_dlg_value(dialog, ID_SLOPE, 8, UT_SLOPE);
    program_settings().addroof_slope = slope < 0.0 ? 0.0 : slope;
    if (ADDROOF_STATE* s = addroof_state())
        s->values.elevation = get_dlg_value(dialog, ID_ELEVATION, 8, UT_FEET);
    if (IsDlgButtonChecked(dialog, ID_ADDCUTOUT) == BST_CHECKED) {
        v.add_cutout = 1;
        LRESULT sel = SendDlgItemMessageA(dialog, ID_SPECIFY, CB_GETCURSEL, 0, 0);
        v.specify = sel >= 0 && sel <= 2 ? static_cast<int>(sel) : 0;
        v.cutout_value = get_dlg_value(dialog, ID_CUTOUT, 8, UT_FEET);
    } else {
        // The cutout kind and value keep their earlier settings, so they are shown again the next
        // time the dialog opens.
        v.add_cutout = 0;
    }
}

// The corners of the regular polygon from first: bearing 180 first, each
// corner turning by the corner angle a (degrees), sides of `side` world
// units.
void polygon_corners(PNT2D* out, int n, const PNT2D& first, double side, double a)
{
    out[0] = first;
    double d = 180.0;
    for (int i = 1; i < n; ++i) {
        pnt_at_bearing(out[i], out[i - 1], side, d);
        out[i].flag = 0;
        // Adding a + 180 is the same as turning back by 180 - a, the polygon's outer angle. For
        // four eaves a is 90 and the sides run at bearings 180, 90 and 0; the fourth side is
        // implied by the return to the first corner.
        d = normalize_angle(d + a + 180.0);
    }
}

// Reports a cutout that cannot be built and turns it off in the kept values. The roof itself
// remains usable, which is why the callers still return 1, and hiproof_cutout_count then gives 0,
// so stale cutout_points are not used.
void cutout_refused(const char* text)
{
    show_message(text);
    hiproof_values().add_cutout = 0;
}

// The corner that sits on the cursor, relative to points[0].
PNT2D locator_offset(const ADDROOF_STATE& s)
{
    // Locator 0 needs no offset, and points[0] could not supply one anyway: it holds the roof's
    // position rather than an offset.
    if (s.locator <= 0 || s.locator >= s.count)
        return PNT2D{};
    return s.points[static_cast<std::size_t>(s.locator)];
}

}  // namespace

HIPROOF_VALUES& hiproof_values()
{
    static HIPROOF_VALUES v;
    return v;
}

INT_PTR HipRoofDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM)
{
    switch (msg) {
    // FALSE keeps the focus that init_dialog has put on the eaves field.
    case WM_INITDIALOG: init_dialog(dialog); return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case ID_ADDCUTOUT: enable_cutout(dialog); return TRUE;
        case ID_SPECIFY:
            if (HIWORD(wparam) == CBN_SELCHANGE)
                show_specify_label(dialog);
            return TRUE;
        default: return dialog_okcancel(dialog, LOWORD(wparam), ID_OK, ID_CANCEL, read_dialog);
        }
    default: return FALSE;
    }
}

int hiproof_dialog(HWND main)
{
    INT_PTR r = planlocked_dialog(main, "HipRoofDlg", HipRoofDlgProc);
    return r == 1 ? 1 : 0;
}

int compute_hiproofpnts(ADDROOF_STATE& s)
{
    HIPROOF_VALUES& v = hiproof_values();
    int n = v.eaves;
    double L = v.eave_length;
    double k = world_units_per_foot();
    // These checks come before any corner is written, since polygon_corners fills n entries
    // through a bare pointer. They leave 3 to 500 eaves, which also keeps a / 2 between 30 and 90
    // degrees, where the tangent below is finite and positive.
    if (n <= 2) {
        show_message("ERROR(compute_hiproofpnts): Too few eaves.");
        return 0;
    }
    if (n >= 501) {
        show_message("ERROR(compute_hiproofpnts): Too many eaves.");
        return 0;
    }
    if (L <= 0.0) {
        show_message("ERROR(compute_hiproofpnts): Eave length is too small.");
        return 0;
    }
    // The inner angle of a regular polygon: 60 degrees for 3 eaves, 90 for 4, 120 for 6.
    double a = (n - 2) * 180.0 / n;
    polygon_corners(s.points.data(), n, PNT2D{}, L * k, a);
    s.count = n;
    s.locator = 0;
    if (!v.add_cutout)
        return 1;
    double c = v.cutout_value;
    if (c <= 0.0) {
        cutout_refused("ERROR(compute_hiproofpnts): Cutout is too small.");
        return 1;
    }
    double half_tan = std::tan(a / 2.0 * DEG_TO_RAD);
    PNT2D first;
    double side = 0.0;
    if (v.specify == 0) {
        if (c >= L) {
            cutout_refused("ERROR(compute_hiproofpnts): Cutout is too large.");
            return 1;
        }
        // The eave length left over is split evenly between both ends. With four eaves of 20 and a
        // cutout edge of 10, w is 5 and half_tan is 1, so the cutout starts at (5, -5) feet.
        double w = (L - c) / 2.0;
        first = PNT2D{w * k, -w * half_tan * k, 0};
        side = c;
    } else {
        double slope = std::max(program_settings().addroof_slope, 0.0);
        // A distance along the slope is reduced to its plan length: 13 on a slope of 5 in 12 gives
        // 13 * 12 / 13 = 12.
        double f = v.specify == 2 ? c * std::cos(std::atan(slope / 12.0)) : c;
        first = PNT2D{f * k / half_tan, -f * k, 0};
        // Each end of the eave loses f / half_tan. Four eaves of 20 with a distance of 5 leave an
        // edge of 10; a distance of 10 leaves 0 and is refused.
        side = L - 2.0 * f / half_tan;
        if (side <= 0.0) {
            cutout_refused("ERROR(compute_hiproofpnts): Cutout is too small.");
            return 1;
        }
    }
    polygon_corners(s.cutout_points.data(), n, first, side * k, a);
    return 1;
}

int hiproof_cutout_count(const ADDROOF_STATE& s) { return hiproof_values().add_cutout ? s.count : 0; }

void draw_hiproofpreview(HDC dc, const ADDROOF_STATE& s)
{
    int n = s.count;
    if (n < 2)
        return;
    const PNT2D p = s.points[0];
    const PNT2D o = locator_offset(s);
    auto corner = [&](const std::vector<PNT2D>& pts, int j, bool roof) {
        // The roof's entry 0 is the position itself, so adding it to p would count it twice. The
        // cutout's entry 0 is an ordinary offset like its others.
        PNT2D c = roof && j == 0 ? p : PNT2D{p.x + pts[static_cast<std::size_t>(j)].x, p.y + pts[static_cast<std::size_t>(j)].y, 0};
        return PNT2D{c.x - o.x, c.y - o.y, 0};
    };
    auto outline = [&](const std::vector<PNT2D>& pts, bool roof) {
        PNT2D first = corner(pts, 0, roof);
        world_moveto(dc, first.x, first.y);
        // Running to n with j % n draws the closing side: for four corners the targets are 1, 2,
        // 3, 0.
        for (int j = 1; j <= n; ++j) {
            PNT2D c = corner(pts, j % n, roof);
            world_lineto(dc, c.x, c.y);
        }
    };
    outline(s.points, true);
    if (hiproof_cutout_count(s) > 0)
        outline(s.cutout_points, false);
}

// Call it once for each computed roof: afterwards the points are world positions, and a second
// call would add points[0] to them again.
int place_hiproof(ADDROOF_STATE& s)
{
    int n = s.count;
    const PNT2D p = s.points[0];
    const PNT2D o = locator_offset(s);
    // The corners are collected apart from the state, so a refusal halfway through leaves the
    // offsets and the position as they were.
    std::vector<PNT2D> placed(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const PNT2D& r = s.points[static_cast<std::size_t>(i)];
        // With the position at (100, 200) and a locator offset of (30, 0), corner 0 goes to (70,
        // 200) and the locator corner lands on (100, 200).
        PNT2D c = i == 0 ? PNT2D{p.x - o.x, p.y - o.y, 0} : PNT2D{p.x + r.x - o.x, p.y + r.y - o.y, 0};
        if (c.x < 0.0 || c.y < 0.0) {
            show_stringmsg(601, nullptr);
            return 0;
        }
        placed[static_cast<std::size_t>(i)] = c;
    }
    std::copy(placed.begin(), placed.end(), s.points.begin());
    if (hiproof_cutout_count(s) > 0)
        for (int j = 0; j < n; ++j) {
            PNT2D& c = s.cutout_points[static_cast<std::size_t>(j)];
            // p and o are copies taken before points was overwritten, so the cutout moves by the
            // same amount as the roof.
            c = PNT2D{p.x + c.x - o.x, p.y + c.y - o.y, 0};
        }
    return 1;
}
