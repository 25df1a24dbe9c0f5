// "CommDlg", the digitizer and plotter settings: whether a tablet is used,
// its active area, report format and COM port, and the plotter's port with
// its line settings, HPGL format and single-pen plotting. The values live
// in the settings file only: read when the dialog opens, written on OK.
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "app/shell/digitizer.h"
#include "app/settings/hubdialogs.h"
#include "model/message.h"
#include "model/units.h"
#include "model/winutil.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/user.h"

namespace {

enum : int {
    USE_DIGITIZER = 100,
    DIG_SIZE = 101,
    DIG_FORMAT = 102,
    DIG_PORT = 103,
    BAUD_RATE = 104,
    PARITY = 105,
    WORD_LENGTH = 106,
    STOP_BITS = 107,
    PLOT_PORT = 108,
    SINGLE_PEN = 109,
    HPGL_FORMAT = 112,
    SIZE_UNITS = 900,
};
constexpr int LPT1_INDEX = 9;  // plotter port list: COM1..COM9, LPT1, LPT2

LRESULT item(HWND dialog, int id, UINT msg, WPARAM wparam = 0, LPARAM lparam = 0)
{
    return SendDlgItemMessageA(dialog, id, msg, wparam, lparam);
}

void add_string(HWND dialog, int id, const std::string& text)
{
    item(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// Appends the texts and selects one. A position outside the list falls back to the first entry: a
// stored port of 0 arrives as -1 and shows COM1.
void fill(HWND dialog, int id, std::initializer_list<const char*> texts, int selected)
{
    for (const char* t : texts)
        add_string(dialog, id, t);
    const int count = static_cast<int>(item(dialog, id, CB_GETCOUNT));
    item(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(selected >= 0 && selected < count ? selected : 0));
}

// With nothing selected Windows returns -1, which is read as the first entry.
int selection(HWND dialog, int id)
{
    const int sel = static_cast<int>(item(dialog, id, CB_GETCURSEL));
    return sel < 0 ? 0 : sel;
}

// "44 x 60", or the same in whole millimetres.
std::string size_entry(int index)
{
    int height = 0, width = 0;
    digitizer_size_of(index, height, width);
    // Only the label is converted. The position in the list still identifies the size, so store
    // saves the same values in either unit; 44 x 60 inches reads 1118 x 1524.
    if (is_metric()) {
        height = static_cast<int>(std::lround(height * MM_PER_IN));
        width = static_cast<int>(std::lround(width * MM_PER_IN));
    }
    return std::to_string(height) + " x " + std::to_string(width);
}

void enable_line_settings(HWND dialog)
{
    // The entries from LPT1 on are parallel ports, for which baud rate, parity, word length and
    // stop bits have no meaning.
    const BOOL com = selection(dialog, PLOT_PORT) < LPT1_INDEX;
    for (int id : {BAUD_RATE, PARITY, WORD_LENGTH, STOP_BITS})
        EnableWindow(GetDlgItem(dialog, id), com);
}

void init_dialog(HWND dialog)
{
    center_window(dialog);
    const PORT_SETTINGS s = read_portsettings();
    CheckDlgButton(dialog, USE_DIGITIZER, s.usedig == 1 ? BST_CHECKED : BST_UNCHECKED);
    // The sizes are added in index order, because store passes the chosen position straight back
    // to digitizer_size_of.
    for (int i = 0; i < 12; ++i)
        add_string(dialog, DIG_SIZE, size_entry(i));
    item(dialog, DIG_SIZE, CB_SETCURSEL, static_cast<WPARAM>(digitizer_size_index(s.digheight, s.digwidth)));
    // Position and stored value run opposite ways: a stored 1 is the first entry, and any other
    // value shows the second and is saved as 0.
    fill(dialog, DIG_FORMAT, {"GTCO or KURTA", "GP-9"}, s.digformat == 1 ? 0 : 1);
    fill(dialog, DIG_PORT, {"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9"}, s.digport - 1);
    // The baud rate has a single entry, and store does not read it back.
    fill(dialog, BAUD_RATE, {"9600"}, 0);
    fill(dialog, PARITY, {"None", "Odd", "Even"}, s.plot.plotparity);
    fill(dialog, WORD_LENGTH, {"Seven", "Eight"}, s.plot.plotwordlen);
    fill(dialog, STOP_BITS, {"One", "Two"}, s.plot.plotstopbits);
    fill(dialog, PLOT_PORT,
         {"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2"}, s.plot.plotport - 1);
    fill(dialog, HPGL_FORMAT, {"Small", "Large"}, s.plot.hpgl_size);
    CheckDlgButton(dialog, SINGLE_PEN, s.plot.singlepen == 1 ? BST_CHECKED : BST_UNCHECKED);
    set_unit_label(GetDlgItem(dialog, SIZE_UNITS), UT_INCHES_MM);
    enable_line_settings(dialog);
    SetFocus(GetDlgItem(dialog, USE_DIGITIZER));
}

// The reverse of init_dialog's mappings. Ports are stored from 1, so position 0 is COM1 and
// position 9, LPT1, becomes 10. Greyed line settings are still read and saved, so they survive a
// switch to an LPT port.
void store(HWND dialog)
{
    PORT_SETTINGS s;
    s.usedig = IsDlgButtonChecked(dialog, USE_DIGITIZER) == BST_CHECKED ? 1 : 0;
    digitizer_size_of(selection(dialog, DIG_SIZE), s.digheight, s.digwidth);
    s.digformat = selection(dialog, DIG_FORMAT) == 0 ? 1 : 0;
    s.digport = selection(dialog, DIG_PORT) + 1;
    s.plot.plotparity = selection(dialog, PARITY);
    s.plot.plotwordlen = selection(dialog, WORD_LENGTH);
    s.plot.plotstopbits = selection(dialog, STOP_BITS);
    s.plot.plotport = selection(dialog, PLOT_PORT) + 1;
    s.plot.hpgl_size = selection(dialog, HPGL_FORMAT);
    s.plot.singlepen = IsDlgButtonChecked(dialog, SINGLE_PEN) == BST_CHECKED ? 1 : 0;
    write_portsettings(s);
}

// After OK and Cancel alike: a digitizer on the plotter's COM port is
// pointed out (the values stay as stored).
void end_dialog(HWND dialog, int result)
{
    // Reads the file again, not the controls: after OK this sees what store has just written, so
    // store must run first, and after Cancel it sees the earlier values.
    const PORT_SETTINGS s = read_portsettings();
    // Both ports use the same numbering, so they can be compared directly. The digitizer list ends
    // at COM9, or 9, so one of its choices cannot match an LPT port, stored as 10 or 11.
    if (s.usedig == 1 && s.digport == s.plot.plotport) {
        char text[80];
        std::snprintf(text, sizeof text, "WARNING: Both Digitizer and Plotter using COM%d.", s.digport);
        show_message(text);
    }
    EndDialog(dialog, result);
}

}  // namespace

INT_PTR CommDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: init_dialog(dialog); return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case PLOT_PORT:
            // The line settings follow each new choice of port; init_dialog sets their first
            // state.
            if (HIWORD(wparam) == CBN_SELCHANGE)
                enable_line_settings(dialog);
            return TRUE;
        case IDOK:
            store(dialog);
            end_dialog(dialog, 1);
            return TRUE;
        case IDCANCEL: end_dialog(dialog, 0); return TRUE;
        default: return FALSE;
        }
    // Closing the window counts as Cancel: nothing is stored, but the port check still runs.
    case WM_CLOSE: end_dialog(dialog, 0); return TRUE;
    default: return FALSE;
    }
}

int comm_settingsdlg(HWND owner) { return run_dialog_ok("CommDlg", owner, CommDlgProc, 0) ? 1 : 0; }
