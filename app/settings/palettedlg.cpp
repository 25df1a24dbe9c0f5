// The "Color Palette Settings" dialog: the colour schemes of COLOR.LST,
// the edited ramp with its bar, and the project's scheme in COLOR.PRJ.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "app/shell/help.h"
#include "app/viewing/view3d.h"
#include "geometry/view3d.h"
#include "model/colorstore.h"
#include "model/dirs.h"
#include "model/message.h"
#include "model/recfile.h"
#include "model/storehooks.h"
#include "model/winutil.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/msgbox.h"
#include "platform/user.h"

namespace {

enum : int {
    IDC_SCHEMES = 120,
    IDC_RED_MIN = 110,
    IDC_RED_MAX = 111,
    IDC_BLUE_MIN = 112,
    IDC_BLUE_MAX = 113,
    IDC_GREEN_MIN = 114,
    IDC_GREEN_MAX = 115,
    IDC_ADD = 100,
    IDC_DELETE = 101,
    IDC_SET_DEFAULT = 102,
};

// position is the scheme's index in the combo box. refill_combo renumbers it, so it holds good
// only until the list changes again.
struct SchemeNode {
    int position = 0;
    COLOR_REC rec;
};

// The dialog's state while it is open.
struct PaletteDialog {
    std::list<SchemeNode> schemes;
    // Preview: red min/max, blue min/max, green min/max.
    std::array<int, 6> preview{};
    int ignore_changes = 0;
    // COLOR.LST could not be read whole: its list is not written over it.
    bool unreadable = false;
    std::string unread_reason;  // the system's reason, when unreadable
};
// One instance outlives the dialog, so the schemes are cleared explicitly when it closes and the
// rest is set anew by on_init.
PaletteDialog& dlg()
{
    static PaletteDialog d;
    return d;
}

// The order is red, blue, green, each as minimum then maximum. values_of, store_values, the
// preview array and clamped_edits rely on the same order, with minimums at even indexes, so a
// change here has to be made in them too.
constexpr std::array<int, 6> EDITS{IDC_RED_MIN, IDC_RED_MAX, IDC_BLUE_MIN, IDC_BLUE_MAX, IDC_GREEN_MIN, IDC_GREEN_MAX};

std::array<int, 6> values_of(const COLOR_REC& r)
{
    return {r.red_low, r.red_high, r.blue_low, r.blue_high, r.green_low, r.green_high};
}

// Expects values in the order of EDITS. The narrowing to 16 bits loses nothing for values from
// clamped_edits, which lie in 0..255. The name is left alone.
void store_values(COLOR_REC& r, const std::array<int, 6>& v)
{
    r.red_low = static_cast<std::int16_t>(v[0]);
    r.red_high = static_cast<std::int16_t>(v[1]);
    r.blue_low = static_cast<std::int16_t>(v[2]);
    r.blue_high = static_cast<std::int16_t>(v[3]);
    r.green_low = static_cast<std::int16_t>(v[4]);
    r.green_high = static_cast<std::int16_t>(v[5]);
}

// The six edit values, each minimum in 0..255, each maximum in min..255.
std::array<int, 6> clamped_edits(HWND dialog)
{
    std::array<int, 6> v{};
    for (std::size_t i = 0; i < EDITS.size(); ++i) {
        char text[16] = {};
        GetDlgItemTextA(dialog, EDITS[i], text, sizeof text);
        // An empty field or one without digits reads as 0.
        v[i] = std::atoi(text);
    }
    // The minimum is settled first because it is the lower bound for its maximum. A pair of 200
    // and 50 becomes 200 and 200, and 300 and 100 becomes 255 and 255. The edit fields themselves
    // are not corrected; they keep what was typed.
    for (std::size_t i = 0; i < 6; i += 2) {
        v[i] = std::clamp(v[i], 0, 255);
        v[i + 1] = std::clamp(std::min(v[i + 1], 255), v[i], 255);
    }
    return v;
}

void fill_edits(HWND dialog, const std::array<int, 6>& v)
{
    for (std::size_t i = 0; i < EDITS.size(); ++i)
        SetDlgItemInt(dialog, EDITS[i], static_cast<UINT>(v[i]), TRUE);
}

void refill_combo(HWND dialog)
{
    HWND combo = GetDlgItem(dialog, IDC_SCHEMES);
    // Emptying the combo also drops its selection and the text in its edit part, so callers set
    // these again where they need them.
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    int pos = 0;
    for (SchemeNode& n : dlg().schemes) {
        // Renumbering keeps position equal to the combo index after a deletion: when entry 1 of 0,
        // 1, 2 goes, the former 2 becomes 1.
        n.position = pos++;
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n.rec.name));
    }
}

// Draws at once, without waiting for WM_PAINT. Both use the values in preview, so a later repaint
// gives the same bar.
void redraw_bar(HWND dialog)
{
    HDC dc = GetDC(dialog);
    const auto& p = dlg().preview;
    draw_palette_preview(dialog, dc, p[0], p[1], p[2], p[3], p[4], p[5]);
    ReleaseDC(dialog, dc);
}

void read_schemes()
{
    dlg().schemes.clear();
    // The counters are noted before the file is opened. get_file_rec gives a short result at the
    // end of the file and on a read error alike, so only a change in the failure count tells a
    // complete list from a broken one.
    const unsigned failures = file_read_failures();
    const int errors = file_failure_count();
    const bool opened = open_color(0, 0) >= 0;
    if (opened) {
        unsigned char buf[COLOR_REC_SIZE];
        for (int i = 0; get_file_rec(color_handle(), i, COLOR_REC_SIZE, 0, buf) == COLOR_REC_SIZE; ++i)
            dlg().schemes.push_back({i, unpack_color_rec(buf)});
        close_color();
    }
    dlg().unreadable = !opened || file_read_failures() != failures;
    // errors, the count from before the opening, lets failure_reason look for a failure of this
    // read; if it finds no text, file_error_text supplies one, so the messages do not show empty
    // brackets.
    dlg().unread_reason = dlg().unreadable ? failure_reason(errors) : std::string();
    if (dlg().unreadable && dlg().unread_reason.empty())
        dlg().unread_reason = file_error_text(0);
    // A file that could not be opened was reported, with its reason, by
    // open_color.
    if (opened && dlg().unreadable) {
        const std::string text = "ERROR(PaletteDlgProc): " + auxfiles_path("COLOR.LST") + " could not be read (" +
                                 dlg().unread_reason + "); the color schemes listed are not saved over it.";
        show_message(text.c_str());
    }
}

// Writes the list to COLOR.LST and scheme to the project's COLOR.PRJ;
// false after the failure was reported. With a list that could not be read
// only COLOR.PRJ is written, and the user told so.
bool write_schemes(const COLOR_REC& scheme)
{
    std::vector<COLOR_REC> list;
    for (const SchemeNode& n : dlg().schemes)
        list.push_back(n.rec);
    // A null list stands for "leave COLOR.LST alone", so schemes that were read only in part do
    // not replace the complete file.
    if (write_color_schemes(dlg().unreadable ? nullptr : &list, scheme) != 1)
        return false;
    if (dlg().unreadable) {
        const std::string text = "WARNING(PaletteDlgProc): The project's color scheme was saved in " +
                                 project_file_path("COLOR.PRJ") + ". The color schemes listed were not saved in " +
                                 auxfiles_path("COLOR.LST") + ", which could not be read (" + dlg().unread_reason +
                                 "); it was left as it is.";
        show_message(text.c_str());
    }
    return true;
}

bool iequal(const char* a, const char* b)
{
    // The loop ends at the shorter string, so the final comparison is true only when both ended
    // together: "Red" equals "RED" but not "Redder". The casts keep characters above 127 from
    // reaching tolower as negative numbers.
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

void on_init(HWND dialog)
{
    center_window(dialog);
    // A reference into the shade table and not a copy. The dialog only reads it until OK has saved
    // the new scheme.
    const COLOR_REC& cur = shade_table().current_scheme;
    for (int id : EDITS)
        SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, 3, 0);
    dlg().ignore_changes = 0;
    fill_edits(dialog, values_of(cur));
    SendDlgItemMessageA(dialog, IDC_SCHEMES, CB_LIMITTEXT, 30, 0);
    SetDlgItemTextA(dialog, IDC_SCHEMES, cur.name);
    read_schemes();
    refill_combo(dialog);
    int selected = -1;
    // The current scheme is looked up by its six values, not by its name, so a listed scheme with
    // the same ramp is selected even when it is called something else. The first one found is
    // taken.
    for (const SchemeNode& n : dlg().schemes)
        if (values_of(n.rec) == values_of(cur)) {
            selected = n.position;
            break;
        }
    // refill_combo has emptied the edit part, so without a match the name is written again. The
    // combo then shows a name with no entry selected, the condition under which IDC_ADD accepts
    // it.
    if (selected >= 0)
        SendDlgItemMessageA(dialog, IDC_SCHEMES, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    else
        SetDlgItemTextA(dialog, IDC_SCHEMES, cur.name);
    SetFocus(GetDlgItem(dialog, IDOK));
    dlg().preview = values_of(cur);
    dlg().ignore_changes = 0;
}

// Returns null when no scheme has the position, which includes the -1 that the combo gives for no
// selection. The pointer is good until the node is deleted or the list cleared.
SchemeNode* scheme_at(int position)
{
    for (SchemeNode& n : dlg().schemes)
        if (n.position == position)
            return &n;
    return nullptr;
}

}  // namespace

void draw_palette_preview(HWND dialog, HDC dc, int red_min, int red_max, int blue_min, int blue_max,
                          int green_min, int green_max)
{
    RECT client;
    GetClientRect(dialog, &client);
    // One strip is drawn for each shade of the palette. The clamp keeps n at 1 or more, so that
    // the divisions below are defined.
    const int n = std::clamp(static_cast<int>(shade_table().palette_size), 1, MAX_SHADES);
    const int k = client.bottom - client.top - 2;
    int count, h, m;
    // With fewer pixels than shades, each strip is one pixel high and only the first k shades'
    // worth of strips is drawn, the ramp being spread over that smaller count.
    if (k < n) {
        count = std::max(k, 0);
        h = 1;
        m = 1;
    } else {
        count = n;
        // The height left over is split above and below the bar. A client area 302 high with 64
        // shades gives k = 300, h = 4, a remainder of 44 and a margin m of 23.
        h = k / n;
        m = (k % n) / 2 + 1;
    }
    // The null brush makes Rectangle draw the outline alone. The previous pen and brush are
    // selected back because the device context belongs to the caller.
    HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    HGDIOBJ old_pen = SelectObject(dc, GetStockObject(BLACK_PEN));
    Rectangle(dc, client.right - 36, client.bottom - count * h - m - 2, client.right - 15, client.bottom - m);
    SelectObject(dc, old_pen);
    SelectObject(dc, old_brush);
    // Steps from low towards high in count parts, so the last strip stops just short of high: for
    // 0..255 and 64 strips, strip 63 gets 251. Taking the smaller and larger end for the clamp
    // lets it work for a falling ramp too, and the lower limit of 1 on the divisor covers count 0.
    auto channel = [count](int i, int low, int high) {
        int v = low + static_cast<int>(static_cast<double>(i) * (high - low) / std::max(count, 1));
        return static_cast<BYTE>(std::clamp(v, std::min(low, high), std::max(low, high)));
    };
    for (int i = 0; i < count; ++i) {
        // Strip 0 is at the bottom, so the minimums are at the foot of the bar. Each strip is h +
        // 1 pixels high and overlaps the next by one, which leaves no gaps. With h = 4 and m = 23,
        // strip 0 covers bottom - 28 to bottom - 23 and strip 1 bottom - 32 to bottom - 27.
        RECT r{client.right - 35, client.bottom - i * h - m - h - 1, client.right - 15, client.bottom - i * h - m};
        HBRUSH b = CreateSolidBrush(
            PALETTERGB(channel(i, red_min, red_max), channel(i, green_min, green_max), channel(i, blue_min, blue_max)));
        FillRect(dc, &r, b);
        // FillRect does not take over the brush; without this, each repaint would leave one GDI
        // object behind per strip.
        DeleteObject(b);
    }
}

INT_PTR PaletteDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM)
{
    PaletteDialog& d = dlg();
    switch (msg) {
    case WM_INITDIALOG:
        on_init(dialog);
        // FALSE keeps the focus that on_init put on the OK button.
        return FALSE;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint and EndPaint mark the area as painted; without them Windows would go on
        // sending WM_PAINT.
        HDC dc = BeginPaint(dialog, &ps);
        const auto& p = d.preview;
        draw_palette_preview(dialog, dc, p[0], p[1], p[2], p[3], p[4], p[5]);
        EndPaint(dialog, &ps);
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wparam), code = HIWORD(wparam);
        HWND combo = GetDlgItem(dialog, IDC_SCHEMES);
        if (id == IDC_SCHEMES && code == CBN_SELCHANGE) {
            int sel = static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0));
            if (SchemeNode* n = scheme_at(sel)) {
                d.ignore_changes = 0;
                fill_edits(dialog, values_of(n->rec));
                d.preview = values_of(n->rec);
                d.ignore_changes = 0;
                redraw_bar(dialog);
            }
            return TRUE;
        }
        if (code == EN_CHANGE && std::find(EDITS.begin(), EDITS.end(), id) != EDITS.end()) {
            if (d.ignore_changes < 6) {
                ++d.ignore_changes;
                return TRUE;
            }
            // Once edited, the values no longer belong to the scheme that was selected. Dropping
            // the selection also makes IDC_ADD possible, since it refuses while an entry is
            // selected.
            SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
            d.preview = clamped_edits(dialog);
            redraw_bar(dialog);
            return TRUE;
        }
        switch (id) {
        case IDC_ADD: {
            // A scheme is added only under a newly typed name: nothing happens while an entry is
            // selected, when the name is empty, or when it is already listed in any mixture of
            // cases.
            if (SendMessageA(combo, CB_GETCURSEL, 0, 0) != CB_ERR)
                return TRUE;
            char name[COLOR_NAME_LEN] = {};
            GetDlgItemTextA(dialog, IDC_SCHEMES, name, sizeof name);
            if (!name[0])
                return TRUE;
            for (const SchemeNode& n : d.schemes)
                if (iequal(n.rec.name, name))
                    return TRUE;
            SchemeNode node;
            std::snprintf(node.rec.name, sizeof node.rec.name, "%s", name);
            store_values(node.rec, clamped_edits(dialog));
            // Appending leaves the positions of the other schemes unchanged and makes the new one
            // the last combo entry, which is then selected. Like deletions, additions stay in
            // memory until OK writes the list.
            d.schemes.push_back(node);
            refill_combo(dialog);
            SendMessageA(combo, CB_SETCURSEL, d.schemes.size() - 1, 0);
            return TRUE;
        }
        case IDC_DELETE: {
            int sel = static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0));
            // Refuses both no selection (-1) and entry 0. The first scheme therefore stays, and it
            // is the one that IDC_SET_DEFAULT changes.
            if (sel <= 0)
                return TRUE;
            // The combo index can be compared with position because refill_combo has kept the two
            // equal. The edit fields and the bar keep the deleted scheme's values, since the
            // refill only touches the combo.
            d.schemes.remove_if([sel](const SchemeNode& n) { return n.position == sel; });
            refill_combo(dialog);
            return TRUE;
        }
        // Gives the first scheme the edited values and keeps its name. This too reaches COLOR.LST
        // only with OK.
        case IDC_SET_DEFAULT:
            if (!d.schemes.empty())
                store_values(d.schemes.front().rec, clamped_edits(dialog));
            return TRUE;
        case IDOK: {
            // Starts from a copy of the current scheme, so fields that the dialog does not edit
            // are carried over and the scheme in use is untouched if saving fails.
            COLOR_REC scheme = shade_table().current_scheme;
            char name[COLOR_NAME_LEN] = {};
            GetDlgItemTextA(dialog, IDC_SCHEMES, name, sizeof name);
            // Clearing the name first leaves no remains of a longer old name behind the new one in
            // the fixed-size field.
            std::memset(scheme.name, 0, sizeof scheme.name);
            std::snprintf(scheme.name, sizeof scheme.name, "%s", name);
            store_values(scheme, clamped_edits(dialog));
            // Schemes that could not be saved stay in the dialog, as edited.
            if (!write_schemes(scheme))
                return TRUE;
            // The scheme in use changes only after the files were written, so the program and
            // COLOR.PRJ do not drift apart when a write fails.
            shade_table().current_scheme = scheme;
            d.schemes.clear();
            EndDialog(dialog, 1);
            return TRUE;
        }
        case IDCANCEL:
            // Additions, deletions and a changed first scheme existed only in this list, so
            // clearing it discards them and the files stay as they were.
            d.schemes.clear();
            EndDialog(dialog, 0);
            return TRUE;
        default:
            return FALSE;
        }
    }
    default:
        return FALSE;
    }
}

void open_palette_dialog(HWND view)
{
    // The caller's help topic is kept and restored after the dialog, so that help opened later
    // refers to what was on the screen before.
    const int previous = get_helptopic();
    set_helptopic(1100);
    enable_planwindow(0);
    worldmap_enable(0);
    INT_PTR result = DialogBoxParamA(reinterpret_cast<HINSTANCE>(1), "PaletteDlg", view, PaletteDlgProc, 0);
    worldmap_enable(1);
    enable_planwindow(1);
    set_helptopic(previous);
    // Only OK has changed the current scheme, and the palette colours are computed again from it
    // before the view is told.
    if (result == 1)
        make_palette_colors();
    // Asks the view to realize its palette again, after Cancel as well as after OK. view may be
    // null, in which case the dialog simply had no owner.
    if (view)
        SendMessageA(view, WM_QUERYNEWPALETTE, 0, 0);
}
