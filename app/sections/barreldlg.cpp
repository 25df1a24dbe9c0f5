/*
 * Asks for the curve of a barrel of known width, either as a height or as two elevation angles.
 * barrel_dialog puts the width into the shared barrel_values before the dialog opens, because the
 * proposed height and the conversion read it there. read_dialog leaves two angles in the same
 * place whichever way they were entered, and the caller fetches them from there.
 */
#include "app/sections/barreldlg.h"

#include <cmath>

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

constexpr double RAD_TO_DEG = 180.0 / 3.14159265358979323846;

constexpr int ID_SPECIFY = 100, ID_VALUE1 = 101, ID_VALUE2 = 102, ID_OK = 103, ID_CANCEL = 104, ID_LABEL1 = 200,
              ID_UNIT1 = 201, ID_LABEL2 = 202, ID_UNIT2 = 203;

void show_specify(HWND dialog, int angles)
{
    // Each switch of the entry kind refills the fields, so typed values are lost. The proposed
    // height is half the width, the same half circle as 0 and 180 degrees.
    if (angles) {
        SetDlgItemTextA(dialog, ID_LABEL1, "Elevation Angle &1:");
        SetDlgItemTextA(dialog, ID_LABEL2, "Elevation Angle &2:");
        set_unit_label(GetDlgItem(dialog, ID_UNIT1), UT_ANGLE);
        set_unit_label(GetDlgItem(dialog, ID_UNIT2), UT_ANGLE);
        set_dlg_value(dialog, ID_VALUE1, 0.0, 8, 4, 0, UT_ANGLE);
        set_dlg_value(dialog, ID_VALUE2, 180.0, 8, 4, 0, UT_ANGLE);
    } else {
        SetDlgItemTextA(dialog, ID_LABEL1, "&Height:");
        set_unit_label(GetDlgItem(dialog, ID_UNIT1), UT_FEET);
        set_dlg_value(dialog, ID_VALUE1, barrel_values().width * 0.5, 8, 4, 0, UT_FEET);
    }
    for (int id : {ID_VALUE2, ID_LABEL2, ID_UNIT2})
        ShowWindow(GetDlgItem(dialog, id), angles ? SW_SHOW : SW_HIDE);
}

int specify_of(HWND dialog) { return SendDlgItemMessageA(dialog, ID_SPECIFY, CB_GETCURSEL, 0, 0) == 1 ? 1 : 0; }

void read_dialog(HWND dialog)
{
    BARREL_VALUES& v = barrel_values();
    int angles = specify_of(dialog);
    program_settings().barrel_specify = angles;
    if (angles) {
        v.angle1 = get_dlg_value(dialog, ID_VALUE1, 8, UT_ANGLE);
        v.angle2 = get_dlg_value(dialog, ID_VALUE2, 8, UT_ANGLE);
        return;
    }
    double h = get_dlg_value(dialog, ID_VALUE1, 8, UT_FEET);
    // The failed conversion has already set 0 and 180, so nothing is left to do after the warning.
    if (!barrel_height_angles(v.width, h, v.angle1, v.angle2))
        show_message("WARNING: Bad Height; default angles of 0\xB0 and 180\xB0 will be used.");
}

}  // namespace

BARREL_VALUES& barrel_values()
{
    static BARREL_VALUES v;
    return v;
}

bool barrel_height_angles(double w, double h, double& angle1, double& angle2)
{
    angle1 = 0.0;
    angle2 = 180.0;
    if (h <= 0.0 || h > w / 2.0)
        return false;
    // The radius of the circle through both base ends and the top. With w = 20 and h = 5, r = 125
    // / 10 = 12.5 and acos(10 / 12.5) is about 36.87, so the angles are 36.87 and 143.13. The fmin
    // below keeps rounding from pushing the quotient above 1, where acos has no result.
    double r = (w * w * 0.25 + h * h) / (2.0 * h);
    angle1 = std::acos(std::fmin(1.0, (w / 2.0) / r)) * RAD_TO_DEG;
    angle2 = 180.0 - angle1;
    return true;
}

INT_PTR BarrelDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG: {
        center_window(dialog);
        HWND combo = GetDlgItem(dialog, ID_SPECIFY);
        // The order matters: specify_of and barrel_specify take index 1 as the angles.
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Barrel Height"));
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Barrel Elevation Angles"));
        int angles = program_settings().barrel_specify == 1 ? 1 : 0;
        SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(angles), 0);
        show_specify(dialog, angles);
        SetFocus(GetDlgItem(dialog, ID_VALUE1));
        SendDlgItemMessageA(dialog, ID_VALUE1, EM_SETSEL, 0, -1);
        // FALSE tells Windows to keep the focus set above instead of choosing the first control.
        return FALSE;
    }
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case ID_SPECIFY:
            if (HIWORD(wparam) == CBN_SELCHANGE)
                show_specify(dialog, specify_of(dialog));
            return TRUE;
        default: return dialog_okcancel(dialog, LOWORD(wparam), ID_OK, ID_CANCEL, read_dialog, [] {
                barrel_values().angle1 = 0.0;
                barrel_values().angle2 = 180.0;
            });
        }
    default: return FALSE;
    }
}

int barrel_dialog(HWND main, double width)
{
    barrel_values().width = width;
    INT_PTR r = planlocked_dialog(main, "BarrelDlg", BarrelDlgProc);
    return r == 1 ? 1 : 0;
}
