// The Export Panels command: dialog, collection, XML, plot and labels.
#include "app/exchange/exportpanels_cmd.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "planview/bars/prompt.h"
#include "planview/draw/screendraw.h"
#include "planview/draw/viewmap.h"
#include "geometry/plan_scale.h"
#include "materials/listing.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/user.h"
#include "platform/winspool.h"
#include "estimating/exportpanels.h"
#include "model/lengthtext.h"
#include "model/message.h"
#include "model/planview_hooks.h"
#include "model/sections.h"
#include "model/settings.h"
#include "model/winutil.h"
#include "output/printing.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/msgbox.h"

namespace {

bool checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

void fill_combo(HWND dialog, int id, const char* first, const char* second, int on)
{
    HWND combo = GetDlgItem(dialog, id);
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(first));
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(second));
    // The "on" wording is at index 0 and the "off" wording at index 1, the reverse of the flag's
    // own value. exportpanels_dlg_save relies on this order.
    SendMessageA(combo, CB_SETCURSEL, on ? 0 : 1, 0);
}

void enable_combos(HWND dialog)
{
    // The lengths choice for the plot (120) follows check box 101, and that for the labels (130)
    // follows 110.
    EnableWindow(GetDlgItem(dialog, 120), checked(dialog, 101));
    EnableWindow(GetDlgItem(dialog, 130), checked(dialog, 110));
}

HFONT points_font(HDC dc, int points, int escapement)
{
    // A negative height asks for character height without internal leading. A point is 1/72 inch,
    // so 10 points at 600 dpi give -83. Escapement is in tenths of a degree counterclockwise: 2700
    // makes text run down the page.
    return CreateFontA(-MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, escapement, escapement, FW_NORMAL, 0, 0,
                       0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
}

SIZE text_size(HDC dc, const std::string& text)
{
    SIZE s{0, 0};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &s);
    return s;
}

void text_at(HDC dc, int x, int y, const std::string& text)
{
    TextOutA(dc, x, y, text.c_str(), static_cast<int>(text.size()));
}

// Waits with the prompt and the wait cursor for as long as it lives.
class Busy {
public:
    // Tied to scope so that an early return, such as a printer that can't be opened, still clears
    // the prompt and restores the cursor.
    explicit Busy(const char* prompt) : old_(SetCursor(LoadCursorA(nullptr, IDC_WAIT))) { set_prompt(prompt); }
    ~Busy()
    {
        set_prompt("");
        SetCursor(old_);
    }
    // A copy would clear the prompt and restore the cursor a second time.
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    HCURSOR old_;
};

}  // namespace

void exportpanels_dlg_init(HWND dialog)
{
    const PROGRAM_SETTINGS& s = program_settings();
    CheckDlgButton(dialog, 100, s.exportpanels_doxml ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, 101, s.exportpanels_doplot ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, 110, s.exportpanels_dolabels ? BST_CHECKED : BST_UNCHECKED);
    fill_combo(dialog, 120, "Plot", "Don't Plot", s.exportpanels_plotlengths);
    fill_combo(dialog, 130, "Print", "Don't Print", s.exportpanels_labellengths);
    enable_combos(dialog);
}

void exportpanels_dlg_save(HWND dialog)
{
    PROGRAM_SETTINGS& s = program_settings();
    s.exportpanels_doxml = checked(dialog, 100) ? 1 : 0;
    s.exportpanels_doplot = checked(dialog, 101) ? 1 : 0;
    s.exportpanels_dolabels = checked(dialog, 110) ? 1 : 0;
    // Index 1 means off; anything else, including CB_ERR for no selection, is stored as on.
    s.exportpanels_plotlengths = SendMessageA(GetDlgItem(dialog, 120), CB_GETCURSEL, 0, 0) == 1 ? 0 : 1;
    s.exportpanels_labellengths = SendMessageA(GetDlgItem(dialog, 130), CB_GETCURSEL, 0, 0) == 1 ? 0 : 1;
}

INT_PTR ExportPanelsDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        center_window(dialog);
        exportpanels_dlg_init(dialog);
        SetFocus(GetDlgItem(dialog, 102));
        return FALSE;
    case WM_CLOSE:
        EndDialog(dialog, 0);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case 101:
        case 110: enable_combos(dialog); return TRUE;
        case 102:
            // Saved before the dialog ends, while its controls still exist. exportpanels_fn reads
            // these settings to choose its outputs, and Cancel skips this step.
            exportpanels_dlg_save(dialog);
            EndDialog(dialog, 1);
            return TRUE;
        case 103:
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}

// Draws each plane on its own page, reading the list that exportpanels_collect filled. Returns 0
// if the user declines or no printer context is obtained, otherwise 1.
int exportpanels_plot()
{
    if (MessageBoxA(nullptr, "About to plot panels information to plot printer.\n\nPlease ensure paper is loaded.",
                    "Export Panels", MB_OKCANCEL | MB_TASKMODAL) != IDOK)
        return 0;
    Busy busy("Plotting panel information; please wait...");
    // Taken by value because the world window and pixel area are shared with the plan view; both
    // are pointed at the printer page below and put back at the end.
    const VIEW_WINDOW saved = view_window();
    PrintedFiles printed;
    HDC dc = GetMyPrinterDC(1, 1);
    if (!dc)
        return 0;
    DOCINFOA doc{sizeof doc, "Vantrel Document", nullptr, nullptr, 0};
    StartDocA(dc, &doc);
    set_pixelarea(0, 0, GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES));
    HFONT font = points_font(dc, 10, 0);
    HFONT down = points_font(dc, 10, 2700);
    const bool lengths = program_settings().exportpanels_plotlengths != 0;
    // Run-rotated feet of a plane to world units, as the plan places model
    // points: x and y grow away from the digitizer-area corner.
    const double s = world_units_per_foot(), corner_x = world_corner_x(), corner_y = world_corner_y();
    const ExportPanelList& list = exportpanels_list();
    bool page_open = false;
    for (auto it = list.begin(); it != list.end(); ++it) {
        const EXPORTPANEL_NODE& n = it->second;
        // A page starts when the name or plane differs from the previous entry, so the panels of
        // one plane must be adjacent in the list. The begin() test comes first because std::prev
        // must not be applied to the first entry.
        if (it == list.begin() || std::prev(it)->first.name != it->first.name ||
            std::prev(it)->first.plane != it->first.plane) {
            if (page_open)
                EndPage(dc);
            StartPage(dc);
            page_open = true;
            SetBkMode(dc, TRANSPARENT);
            // The plane's panels with a margin of 3.2 ft, in the page's proportions.
            double x0, y0, x1, y1;
            exportpanels_plane_extents(it, x0, y0, x1, y1);
            // Subtracting from the corner flips the axes, so the smallest x0 gives xmax. With
            // corner 100, scale 2, x0 = 10 and x1 = 30, xmax is 100 - 20 + 6.4 = 86.4 and xmin is
            // 100 - 60 - 6.4 = 33.6.
            double xmax = corner_x - s * x0 + 3.2 * s, ymax = corner_y - s * y0 + 3.2 * s;
            double xmin = corner_x - s * x1 - 3.2 * s, ymin = corner_y - s * y1 - 3.2 * s;
            fixaspect(xmax, ymax, xmin, ymin, 0);
            set_worldwindow(xmax, ymax, xmin, ymin);
            SelectObject(dc, font);
            const std::string title = strprintf("Plane: %s(%d)", n.section_name.c_str(), n.plane_number);
            text_at(dc, 0, text_size(dc, title).cy, title);
        }
        // Tested after the page is opened, so a plane still gets its titled page. It also keeps
        // the modulo below from dividing by zero.
        if (n.plan.empty())
            continue;
        double left = std::numeric_limits<double>::max(), top = left;
        double right = -left, bottom = -left;
        // Runs one step past the last corner to close the outline: with four corners, i = 4 wraps
        // to corner 0.
        for (std::size_t i = 0; i <= n.plan.size(); ++i) {
            const PNT2D& v = n.plan[i % n.plan.size()];
            const PNT2D q = exportpanels_run_rotate(n.run_direction, v.x, v.y);
            const double wx = corner_x - s * q.x, wy = corner_y - s * q.y;
            if (i == 0)
                world_moveto(dc, wx, wy);
            else
                world_lineto(dc, wx, wy);
            left = std::min(left, wx);
            right = std::max(right, wx);
            top = std::min(top, wy);
            bottom = std::max(bottom, wy);
        }
        std::int32_t cx = 0, cy = 0;
        // The text is centred on the outline's bounding box, which for an irregular panel need not
        // be its centre of area.
        worldtoscreen((left + right) / 2.0, (top + bottom) / 2.0, cx, cy);
        SelectObject(dc, font);
        const std::string number = std::to_string(n.panel_number);
        const SIZE ns = text_size(dc, number);
        if (!lengths) {
            text_at(dc, cx - ns.cx / 2, cy - ns.cy / 2, number);
            continue;
        }
        const std::string length = length_to_text(n.piece_length);
        const SIZE ls = text_size(dc, length);
        // The number, a gap of one line and the downward length are centred as one stack; ls.cx is
        // the length's extent down the page. With cy = 1000, ns.cy = 80 and ls.cx = 240 the stack
        // is 400 high: the number starts at 800 and the length runs from 960 to 1200.
        const int number_top = cy - (ls.cx + 2 * ns.cy) / 2;
        text_at(dc, cx - ns.cx / 2, number_top, number);
        SelectObject(dc, down);
        // Turned text has its top edge facing right, so its starting point lies half a line height
        // right of the centre.
        text_at(dc, cx + ls.cy / 2, number_top + 2 * ns.cy, length);
    }
    if (page_open)
        EndPage(dc);
    EndDoc(dc);
    DeleteObject(font);
    DeleteObject(down);
    DeleteDC(dc);
    // Without this the plan view would go on mapping with the printer page's window and area.
    set_worldwindow(saved.world.xmax, saved.world.ymax, saved.world.xmin, saved.world.ymin);
    set_pixelarea(saved.area.left, saved.area.top, saved.area.right, saved.area.bottom);
    show_message(("Panels information has been plotted." + printed.saved_as()).c_str());
    return 1;
}

// Prints one label per list entry, three across and ten down. An empty list returns 0 before the
// user is asked to load paper.
int exportpanels_print_labels()
{
    const ExportPanelList& list = exportpanels_list();
    if (list.empty())
        return 0;
    if (MessageBoxA(nullptr,
                    "About to print panel labels to report printer.\n\nPlease ensure Avery 5160 labels are loaded.",
                    "Export Panels", MB_OKCANCEL | MB_TASKMODAL) != IDOK)
        return 0;
    Busy busy("Printing panel labels; please wait...");
    PrintedFiles printed;
    HDC dc = GetMyPrinterDC(0, 0);
    if (!dc)
        return 0;  // the printer's own message said why; nothing was printed
    // Printer coordinates start at the printable area, while label positions are measured from the
    // paper's edge; subtracting the physical offset reconciles them.
    const int ox = GetDeviceCaps(dc, PHYSICALOFFSETX), oy = GetDeviceCaps(dc, PHYSICALOFFSETY);
    const int dx = GetDeviceCaps(dc, LOGPIXELSX), dy = GetDeviceCaps(dc, LOGPIXELSY);
    HFONT font = CreateFontA(-MulDiv(12, dy, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    DOCINFOA doc{sizeof doc, "Vantrel Document", nullptr, nullptr, 0};
    StartDocA(dc, &doc);
    const bool lengths = program_settings().exportpanels_labellengths != 0;
    int label = 0;
    for (const auto& [key, n] : list) {
        // Label 0 opens the first page with none to end; label 30 ends that page and opens the
        // next.
        if (label % 30 == 0) {
            if (label)
                EndPage(dc);
            StartPage(dc);
            SetBkMode(dc, TRANSPARENT);
            SelectObject(dc, font);
        }
        // Labels fill each row from left to right: label 34 is fifth on its page, so row 4 / 3 = 1
        // and column 34 % 3 = 1. The column can use the running count because 30 is a multiple of
        // 3.
        const int row = (label % 30) / 3, column = label % 3;
        // In inches, a left margin of 0.19, labels 2.625 wide and gaps of 0.13. At 600 dpi with ox
        // = 100, column 1 starts at 1653 + 114 - 100 = 1667.
        const double left = column * (0.13 * dx + 2.625 * dx) + 0.19 * dx - ox;
        // Rows are one inch apart below a half-inch top margin.
        const double top = row * dy + 0.5 * dy - oy;
        const int centre_x = static_cast<int>(std::lround(left + 1.3125 * dx));
        const int middle = static_cast<int>(std::lround(top + 0.5 * dy));
        const std::string id = exportpanels_panel_id(n);
        const SIZE is = text_size(dc, id);
        if (!lengths) {
            text_at(dc, centre_x - is.cx / 2, middle - is.cy / 2, id);
        } else {
            const std::string length = length_to_text(n.piece_length);
            const SIZE ls = text_size(dc, length);
            // Leaves one blank line between the two texts: with a line height of 50, the id covers
            // 75 to 25 above the middle and the length 25 to 75 below it.
            text_at(dc, centre_x - is.cx / 2, middle - is.cy * 3 / 2, id);
            text_at(dc, centre_x - ls.cx / 2, middle + ls.cy / 2, length);
        }
        ++label;
    }
    // The list isn't empty here, so a page is open.
    EndPage(dc);
    EndDoc(dc);
    DeleteObject(font);
    DeleteDC(dc);
    show_message(("Panel labels have been printed." + printed.saved_as()).c_str());
    return 1;
}

int exportpanels_fn(HWND main)
{
    if (!project_flags().project_open) {
        show_stringmsg(MSG_NO_PROJECT, "");
        return 0;
    }
    const INT_PTR answer = planlocked_dialog(main, "ExportPanelsDlg", ExportPanelsDlgProc);
    if (answer != 1)
        return 0;
    {
        // The block ends this prompt and wait cursor before the outputs, which show message boxes
        // and prompts of their own.
        Busy busy("Generating panel information; please wait...");
        exportpanels_collect();
    }
    const PROGRAM_SETTINGS& s = program_settings();
    // The outputs are independent and their results are ignored, so declining the plot still lets
    // the labels print and the command returns 1.
    if (s.exportpanels_doxml)
        exportpanels_write_xml();
    if (s.exportpanels_doplot)
        exportpanels_plot();
    if (s.exportpanels_dolabels)
        exportpanels_print_labels();
    // Must follow the outputs, since plotting and label printing read the collected list.
    exportpanels_free();
    return 1;
}
