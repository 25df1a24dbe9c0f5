/*
 * Runs the Plot Preview dialog and the plots made from it on a printer, as a DXF drawing or
 * through plotter files. Each preview and each plot goes through plot_pp, which reads the controls
 * into the settings, refuses a bad scale or sheet size, and then draws by the path of the chosen
 * device. PLOT_JOB holds what the dialog, the passes and the hooks share, such as the menus, the
 * scale ratio and whether the last pass got as far as drawing. The drawing export runs the same
 * plot_pp twice without a dialog, under settings that plot_batchsettings puts in and takes out
 * again. Both entries work inside a PLOT_SCOPE, which restores the name list and the current
 * section.
 */
#include "app/plot/plotjob.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/settings/hdrsheets.h"
#include "app/plot/layersdlg.h"
#include "app/settings/projectdlgs.h"
#include "app/settings/settingprocs.h"
#include "planview/modes/helptopic.h"
#include "planview/hooks/plotstate.h"
#include "planview/bars/prompt.h"
#include "planview/draw/viewmap.h"
#include "app/viewing/worldmap.h"
#include "geometry/plan_scale.h"
#include "model/dirs.h"
#include "model/message.h"
#include "model/namelist.h"
#include "model/numtext.h"
#include "model/planview_hooks.h"
#include "model/sections.h"
#include "model/settings.h"
#include "model/units.h"
#include "model/winutil.h"
#include "output/borders.h"
#include "output/plot/plotdraw.h"
#include "output/plot/plotjob_hooks.h"
#include "output/plot/plotout.h"
#include "output/plot/plotport.h"
#include "output/plot/plotsheet.h"
#include "output/plot/preview.h"
#include "output/printing.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/menu.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/user.h"
#include "platform/winspool.h"

namespace {

constexpr int HELP_PLOT = 500;
constexpr UINT_PTR FIRST_PASS_TIMER = 1;
constexpr const char* UPDATE_WARNING =
    "WARNING: The Update Preview button should now be used before using the Print/Export DXF/Plot button.";

enum : int {
    IDC_TYPE = 100,
    IDC_MONOCHROME = 101,
    IDC_BOLD = 102,
    IDC_LINESIZE = 103,
    IDC_SPACE = 104,
    IDC_SCALE = 105,
    IDC_COVERAGE = 106,
    IDC_LAYERS = 107,
    IDC_SIZE = 110,
    IDC_OPTIONS = 114,
    IDC_MOVE = 115,
    IDC_LABELS = 116,
    IDC_DTLMATNUMS = 117,
    IDC_PLANE = 118,
    IDC_ACTION = 120,
    IDC_UPDATE = 150,
    IDC_POLYLENGTHS = 169,
    IDC_SLOPETEXTS = 170,
    IDC_SLOPEARROWS = 171,
    IDC_TOPSTRIP = 200,
    IDC_LINESIZE_LABEL = 201,
    IDC_SPACE_LABEL = 202,
    IDC_SECONDSTRIP = 203,
    IDC_BOTTOMBOX = 204,
    IDC_LEFTBOX = 205,
    IDC_SHOWBOX = 206,
    IDC_SCALE_LABEL = 900,
};

// The state of the plot job, one object for the life of the program. init_dialog resets part of it
// at each opening; ratio is not reset, so the scale chosen last comes back with the next dialog.
struct PLOT_JOB {
    int preview_open = 0;
    int batch = 0;
    int ispreview = 0;
    int passdone = 0;
    int first_pass = 0;
    // The plot scale divided by project_scale(). Kept as a ratio, it follows the project: another
    // project scale shows another number in the scale field.
    double ratio = 1.0;
    int printer_monochrome = 0;  // the check box memories
    int dxf_monochrome = 0;
    bool worldmap_was_shown = false;
    // The sheet sizes whose missing title block has been pointed out since
    // the dialog opened.
    std::array<bool, PLOT_SIZE_COUNT> told{};
    HMENU options = nullptr;
    HMENU move = nullptr;
};
PLOT_JOB& job()
{
    static PLOT_JOB j;
    return j;
}

// The scale at which ratio is 1, in inches per foot. With 12.5 world units per foot it is 0.125,
// so an entered 0.25 gives ratio 2.
double project_scale() { return world_units_per_foot() / 100.0; }

void show_item(HWND dialog, int id, bool show) { ShowWindow(GetDlgItem(dialog, id), show ? SW_SHOW : SW_HIDE); }
void enable_item(HWND dialog, int id, bool on) { EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE); }
int checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 1 : 0; }
void set_check(HWND dialog, int id, int on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }
// Gives -1 (CB_ERR) when nothing is selected, so callers that store the value test for it or
// compare with one wanted index.
int combo_selection(HWND dialog, int id)
{
    return static_cast<int>(SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0));
}
// The old entries are removed first, so filling a box again does not double its list. The order of
// the texts matters: the rest of the dialog works with the indexes.
void combo_fill(HWND dialog, int id, std::initializer_list<const char*> texts, int selection)
{
    SendDlgItemMessageA(dialog, id, CB_RESETCONTENT, 0, 0);
    for (const char* t : texts)
        SendDlgItemMessageA(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
    SendDlgItemMessageA(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(selection), 0);
}

// The type chosen in the box, or the stored type while the box has no usable selection.
int dialog_plottype(HWND dialog)
{
    int t = combo_selection(dialog, IDC_TYPE);
    return t >= 0 && t < PLOT_TYPE_COUNT ? t : program_settings().plot_plottype;
}

bool model_space_chosen(HWND dialog) { return combo_selection(dialog, IDC_SPACE) == 1; }

// The controls of a plot type (its Monochrome memory, action text, size).
void show_type_controls(HWND dialog, int type)
{
    // Printer and DXF share one Monochrome box, so the box is loaded from the memory of the type
    // now shown. on_command keeps these memories up to date, and a change of type and back does
    // not lose a tick.
    const bool printer = type == PLOT_TYPE_PRINTER, dxf = type == PLOT_TYPE_DXF;
    show_item(dialog, IDC_MONOCHROME, printer || dxf);
    show_item(dialog, IDC_BOLD, printer);
    show_item(dialog, IDC_LINESIZE, printer);
    show_item(dialog, IDC_LINESIZE_LABEL, printer);
    show_item(dialog, IDC_SPACE, dxf);
    show_item(dialog, IDC_LAYERS, dxf);
    show_item(dialog, IDC_SPACE_LABEL, dxf);
    SetDlgItemTextA(dialog, IDC_ACTION, plot_type_info(type).action);
    // A DXF plot in model space has a fixed sheet factor (set_sheetfactor_from_scale), so the
    // scale field and Auto Scale, item 702 of the move menu, are both turned off for it.
    enable_item(dialog, IDC_SCALE, !(dxf && model_space_chosen(dialog)));
    if (printer)
        set_check(dialog, IDC_MONOCHROME, job().printer_monochrome);
    else if (dxf)
        set_check(dialog, IDC_MONOCHROME, job().dxf_monochrome);
    // Each type has its own sheet size setting, so the size box changes with the type.
    SendDlgItemMessageA(dialog, IDC_SIZE, CB_SETCURSEL, static_cast<WPARAM>(plot_type_size_setting(type)), 0);
    if (job().move)
        EnableMenuItem(job().move, 702, (dxf && model_space_chosen(dialog)) ? MF_GRAYED : MF_ENABLED);
}

// The entered scale in inches per foot; false when the field does not
// hold a positive number.
bool read_scale(HWND dialog, double& scale)
{
    char text[64] = {};
    GetDlgItemTextA(dialog, IDC_SCALE, text, sizeof text);
    std::string s = text;
    // Blanks are taken off by hand because from_chars does not skip them. " 1:48 " ends up as
    // "48", which is then read as a number in display units.
    while (!s.empty() && s.front() == ' ')
        s.erase(s.begin());
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    if (s.rfind("1:", 0) == 0)
        s = s.substr(2);
    double v = 0.0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be used up, so "0.125x" is refused. isfinite is needed because
    // from_chars accepts "inf" and "nan" as numbers.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v) || v <= 0.0)
        return false;
    scale = from_display_units(v, UT_SCALE);
    // Tested once more after the conversion. The output may already be overwritten when this gives
    // false, so callers use it only after true.
    return std::isfinite(scale) && scale > 0.0;
}

void set_sheetfactor_from_scale(double entered)
{
    PLOT_STATE& s = plot_state();
    s.plot_scale = entered;
    const double ps = project_scale();
    // Ten times the ratio of the entered scale to the project's: 0.25 entered with a project scale
    // of 0.125 gives 20. Without a usable project scale the factor is 10.
    s.sheetfactor = ps > 0.0 ? 10.0 * entered / ps : 10.0;
    // Reads the type and the space from the settings, so pp_readcontrols must have stored both
    // before it calls this.
    if (program_settings().plot_plottype == PLOT_TYPE_DXF && program_settings().plot_space == 1)
        s.sheetfactor = 10.0;
}

HMENU build_options_menu()
{
    HMENU m = CreatePopupMenu();
    const char* texts[] = {"&Also Plot...",
                           "List Roof &Sections...",
                           "Edit Header &Values...",
                           "&Edit Header Notes...",
                           "Edit Header &Layout...",
                           "&Reset Header...",
                           "Save New Positions to &Header Layout...",
                           "&Notes Settings...",
                           "&Dimensions Settings...",
                           "&Printers Settings..."};
    // The command id is 600 plus the position in the list, and on_command handles 600 to 609 by
    // number. A text inserted in the middle would shift the commands after it, and the separators
    // as well.
    for (int i = 0; i < 10; ++i) {
        AppendMenuA(m, MF_STRING, static_cast<UINT_PTR>(600 + i), texts[i]);
        if (i == 1 || i == 6 || i == 8)
            AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
    }
    return m;
}

HMENU build_move_menu()
{
    HMENU m = CreatePopupMenu();
    const char* texts[] = {"Move &Sections",      "&Auto Center",        "A&uto Scale",         "Move &Borders",
                           "Move &Headers",       "Move Cut &List",      "Move &Detail List",   "Move &Comments",
                           "Move &North Arrow",   "Move Header Notes &1", "Move Header Notes &2",
                           "Move Header Notes &3", "Move Header Notes &4", "Move Header Notes &5"};
    // The ids run from 700 to 713 by position. on_command turns 703 and up into a block number, so
    // the order of the texts has to agree with the numbering that pp_startmove takes.
    for (int i = 0; i < 14; ++i) {
        AppendMenuA(m, MF_STRING, static_cast<UINT_PTR>(700 + i), texts[i]);
        if (i == 2 || i == 4 || i == 6 || i == 8)
            AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
    }
    return m;
}

// A popup of the dialog at a button's top right corner.
void popup_at_button(HWND dialog, HMENU menu, int button)
{
    // GetWindowRect gives screen coordinates, which is what TrackPopupMenu wants. The chosen item
    // comes back to the dialog as WM_COMMAND.
    RECT r{};
    GetWindowRect(GetDlgItem(dialog, button), &r);
    TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN, r.right, r.top, 0, dialog, nullptr);
}

// Undoes init_dialog and has to run before EndDialog on each way out. The popup menus belong to no
// window, so Windows would not destroy them with the dialog. Their handles are cleared because the
// menu code elsewhere tests them for null.
void teardown(HWND dialog)
{
    (void)dialog;
    PLOT_JOB& j = job();
    pp_freelists();
    if (pp_window())
        DestroyWindow(pp_window());
    if (j.options)
        DestroyMenu(j.options);
    if (j.move)
        DestroyMenu(j.move);
    j.options = j.move = nullptr;
    // The map comes back only when it was shown before the dialog.
    if (j.worldmap_was_shown)
        worldmap_show(1);
}

// After a preview, says once for each sheet size while the dialog is open
// what its plot lacks: a border while Borders is ticked, and header texts
// that lie off the sheet. Both are made with the Title Block Editor.
void titleblock_notice(HWND dialog)
{
    PLOT_JOB& j = job();
    const int size = plot_size();
    // A refused pass leaves passdone at 0, and nothing is said about a sheet that was not drawn.
    if (!j.passdone || size < 0 || size >= PLOT_SIZE_COUNT || j.told[static_cast<std::size_t>(size)])
        return;
    const std::string sheet = std::string("sheet ") + plot_size_letter(size);
    std::string text;
    if (program_settings().plot_border && read_border_file(size).empty())
        text = "The plot of " + sheet + " has no border: its border file " + border_file_path(size) +
               " is missing or holds no lines. Borders are drawn with Setup > Title Block Editor.";
    if (const int off = plot_offsheet_headers(); off > 0) {
        if (!text.empty())
            text += "\n\n";
        text += std::to_string(off) + (off == 1 ? " header text lies" : " header texts lie") + " outside " +
                sheet + " and will not be on it. Place this project's headers with Options > Edit Header "
                "Layout, and those of new projects with Setup > Title Block Editor.";
    }
    if (text.empty())
        return;
    // Marked only when there was something to say: a size found in order is looked at again after
    // the next pass, in case Borders has been ticked or headers have moved since.
    j.told[static_cast<std::size_t>(size)] = true;
    MessageBoxA(dialog, text.c_str(), "Plot Preview", MB_OK | MB_ICONINFORMATION);
}

// The full preview: the lists of the last pass are dropped, plot_pp draws again from the current
// controls, and the result is centred or redrawn from its blocks.
void preview_pass(HWND dialog)
{
    pp_freelists();
    plot_pp(dialog, 1);
    // Drawn again from the blocks: in the printer's colours, as the page
    // will hold them.
    if (program_settings().plot_autocenter == 1)
        pp_autocenter();
    else
        pp_redraw();
    // The pass fits the preview to the sheet, and the dialog then repaints
    // the room the preview gave up: the preview paints itself again after
    // that, so that the sheet shows from the first pass on.
    if (HWND preview = pp_window())
        InvalidateRect(preview, nullptr, FALSE);
    // Comes last because the message box runs its own message loop, in which the invalidated
    // preview can paint itself.
    titleblock_notice(dialog);
}

// Sets the help topic for the time of one sub-dialog and then goes back to the plot topic. The
// function runs before this returns, so the callers' lambdas may capture by reference.
void with_topic(int topic, const std::function<void()>& run)
{
    set_helptopic(topic);
    run();
    set_helptopic(HELP_PLOT);
}

// Handles the buttons and boxes (ids 100 to 150), the options menu (600 to 609) and the move menu
// (700 to 713). Most of the boxes are not stored here: pp_readcontrols collects them at the next
// pass.
void on_command(HWND dialog, int id, int code)
{
    PROGRAM_SETTINGS& ps = program_settings();
    PLOT_JOB& j = job();
    switch (id) {
    case IDC_TYPE:
        if (code == CBN_SELCHANGE) {
            pp_zerooffsets();
            show_type_controls(dialog, dialog_plottype(dialog));
        }
        return;
    case IDC_MONOCHROME: {
        int type = dialog_plottype(dialog);
        if (type == PLOT_TYPE_PRINTER)
            j.printer_monochrome = checked(dialog, IDC_MONOCHROME);
        else if (type == PLOT_TYPE_DXF)
            j.dxf_monochrome = checked(dialog, IDC_MONOCHROME);
        return;
    }
    case IDC_SPACE:
        if (code == CBN_SELCHANGE) {
            bool model = model_space_chosen(dialog);
            enable_item(dialog, IDC_SCALE, !model);
            if (j.move)
                EnableMenuItem(j.move, 702, model ? MF_GRAYED : MF_ENABLED);
        }
        return;
    case IDC_COVERAGE:
        if (code == CBN_SELCHANGE) {
            // Index 4 is "Outline", stored as plot_grid 104. Its three detail boxes are disabled
            // here as pp_initcontrols does when the dialog opens.
            bool outline = combo_selection(dialog, IDC_COVERAGE) == 4;
            for (int c : {IDC_POLYLENGTHS, IDC_SLOPETEXTS, IDC_SLOPEARROWS})
                enable_item(dialog, c, !outline);
        }
        return;
    case IDC_LAYERS: open_layersdlg(dialog); return;
    case IDC_OPTIONS: popup_at_button(dialog, j.options, IDC_OPTIONS); return;
    case IDC_MOVE: popup_at_button(dialog, j.move, IDC_MOVE); return;
    case IDC_ACTION:
        pp_freelists();
        // The result is 1 only when the prompt was answered with the button that also leaves the
        // dialog. After a cancel, a failure or a plain plot the dialog stays open for another try.
        if (plot_pp(dialog, 0) == 1) {
            teardown(dialog);
            EndDialog(dialog, 1);
        }
        return;
    case IDC_UPDATE: preview_pass(dialog); return;
    case IDCANCEL:
        teardown(dialog);
        EndDialog(dialog, 0);
        return;
    case 600: DialogBoxParamA(nullptr, "AlsoPlotDlg", dialog, AlsoPlotDlgProc, 0); return;
    case 601: with_topic(356, [&] { open_listdlg(dialog, 0); }); return;
    case 602: with_topic(370, [&] { open_hdrvaldlg(dialog, 0); }); return;
    case 603: with_topic(373, [&] { header_notes_sheet(dialog, 0); }); return;
    case 604:
        with_topic(371, [&] {
            if (header_layout_sheet(dialog, 0, plot_size(), 0, 0))
                show_message(UPDATE_WARNING);
        });
        return;
    case 605:
        with_topic(372, [&] {
            if (resetheader(dialog, 0))
                show_message(UPDATE_WARNING);
        });
        return;
    case 606:
        // Positions can be saved only after a pass that drew; after a refused one the command does
        // nothing.
        if (j.passdone && save_headerpositions(dialog) == 1)
            show_message(UPDATE_WARNING);
        return;
    case 607:
        with_topic(1208, [&] { DialogBoxParamA(nullptr, "NoteSettingsDlg", dialog, NoteSettingsDlgProc, 0); });
        return;
    case 608:
        with_topic(1204, [&] { DialogBoxParamA(nullptr, "DimenSettingsDlg", dialog, DimenSettingsDlgProc, 0); });
        return;
    case 609: with_topic(1220, [&] { show_printersetup(dialog, 0); }); return;
    case 700: pp_startmove(PP_PLAN); return;
    case 701: pp_autocenter(); return;
    case 702: pp_autoscale(dialog); return;
    default:
        // Item 703 starts moving block 1 and item 713 block 11. The items 700 to 702 have cases of
        // their own above.
        if (id >= 703 && id <= 713)
            pp_startmove(id - 702);
        (void)ps;
        return;
    }
}

// The order matters. The monochrome memories and the menus must be there before pp_initcontrols,
// which shows the one and grays an item of the other.
void init_dialog(HWND dialog)
{
    PLOT_JOB& j = job();
    PROGRAM_SETTINGS& ps = program_settings();
    j.printer_monochrome = ps.printerplot_monochrome;
    j.dxf_monochrome = ps.exportdxf_monochrome;
    j.passdone = 0;
    j.told = {};
    const PROGRAM_DIRS& d = program_dirs();
    const std::string title = "Plot Preview    Project [" + to_upper(d.projects_dir + d.project_name) + "]";
    SetWindowTextA(dialog, title.c_str());
    pp_layoutdialog(dialog);
    j.options = build_options_menu();
    j.move = build_move_menu();
    pp_initcontrols(dialog);
    pp_createwindow(dialog);
    // Noted before the map is hidden, since teardown shows it again only if it was visible here.
    j.worldmap_was_shown = worldmap_window() && IsWindowVisible(worldmap_window());
    worldmap_show(0);
    j.first_pass = 1;
    // The first pass waits for a timer because WM_INITDIALOG arrives before the dialog is on the
    // screen, and drawing here would hold it back.
    SetTimer(dialog, FIRST_PASS_TIMER, 100, nullptr);
}

// The file of the drawing export.
std::string batch_drawing_path()
{
    // finish_dxf writes to this path and export_brevindaldrawing looks for the file there, so both
    // must take it from here. With projects_dir "/p/" and project "JOB" the file lies in
    // "/p/JOB.DIR/".
    const PROGRAM_DIRS& d = program_dirs();
    return d.projects_dir + d.project_name + ".DIR/" + d.project_name + "_BREVINDAL_DRAWING.DXF";
}

// The files of a DXF plot pass: the temporary file goes to the target.
int finish_dxf(HWND window)
{
    // Moves the closed temporary file to its target: beside the project, in the DXF folder of the
    // settings, or at the batch path. The result is 1 for a batch export or when the dialog is to
    // close, else 0.
    PROGRAM_SETTINGS& ps = program_settings();
    const PROGRAM_DIRS& d = program_dirs();
    const std::string temp = dxf_tempfile_path();
    std::string target;
    if (plot_isbatch()) {
        target = batch_drawing_path();
    } else {
        target = d.projects_dir + d.project_name + ".DXF";
        if (ps.usedxfdir == 1) {
            if (!ps.dxfdir.empty() && dir_exists(ps.dxfdir)) {
                std::string dir = ps.dxfdir;
                if (dir.back() != '/')
                    dir += '/';
                target = dir + d.project_name + ".DXF";
            } else {
                // Without a usable folder the target beside the project stays. The setting is
                // switched off, so later exports do not repeat the message.
                show_stringmsg(606, "Target DXF Directory");
                ps.usedxfdir = 0;
            }
        }
    }
    // A batch run asks nothing and goes on as if the plot-and-leave button (2) had been pressed.
    int choice = plot_isbatch() ? 2 : plot_prompt(window);
    std::error_code ec;
    if (choice == 0) {
        std::filesystem::remove(temp, ec);
        return 0;
    }
    // One rename replaces the old drawing: when it fails both files stay.
    const std::string written = resolve_ci(target);
    std::filesystem::rename(temp, written, ec);
    if (ec) {
        show_stringmsg(MSG_OPEN_FILE, target.c_str());
        return 0;
    }
    if (plot_isbatch())
        return 1;
    // The place is the program's choice (beside the project, or the DXF
    // folder of the settings): named once, in full.
    show_message(("The drawing has been exported to:\n\n" + written).c_str());
    // The file has been written for both answers; 0 only tells the dialog to stay open.
    return choice == 2 ? 1 : 0;
}

// The printer pass; the metafile is played on the plot printer when
// confirmed.
int printer_pass(HWND window, int preview, HDC surface)
{
    // Draws the sheet once. For a plot, the metafile in plot_state().printer_dc is recorded in the
    // same drawing that fills the preview surface, and it is played on the printer only after the
    // prompt. A preview needs no printer at all.
    PROGRAM_SETTINGS& ps = program_settings();
    PLOT_STATE& s = plot_state();
    HDC metafile = nullptr;
    if (!preview) {
        // Recorded against the plot printer, so that its whole area plays
        // back at 1:1.
        HDC reference = GetMyPrinterDC(1, 1);
        if (!reference)
            return 0;
        metafile = CreateEnhMetaFileA(reference, nullptr, nullptr, nullptr);
        DeleteDC(reference);
        if (!metafile)
            return 0;
        printer_createpens();
        SetTextAlign(metafile, TA_BOTTOM);
        s.printer_dc = metafile;
    }
    job().passdone = 1;
    pp_overflow() = 0;
    plotter_init(surface, 0);
    // The page holds the sheet only, as the preview shows it: what lies
    // beyond the sheet's edges (on a paper larger than the sheet) or the
    // printable area is cut.
    if (metafile)
        clip_to_printed_sheet(metafile);
    plot_drawing(surface, ps.plot_grid, ps.plot_labels, ps.plot_plane, ps.plot_notes, ps.plot_dimensions,
                 ps.plot_arrows);
    if (preview)
        return 1;
    // Cleared before CloseEnhMetaFile, which ends the life of this device context.
    s.printer_dc = nullptr;
    // Stock objects take the place of whatever the drawing left selected, so that none of the
    // printer pens is still in use when printer_deletepens runs.
    SelectObject(metafile, GetStockObject(BLACK_PEN));
    SelectObject(metafile, GetStockObject(NULL_BRUSH));
    HENHMETAFILE plot = CloseEnhMetaFile(metafile);
    int result = 0;
    int choice = plot_prompt(window);
    if (choice != 0) {
        // A fresh printer context is opened for the page: the one used as reference was deleted as
        // soon as the metafile existed.
        HDC dc = GetMyPrinterDC(1, 1);
        if (dc) {
            DOCINFOA doc{sizeof(DOCINFOA), "Vantrel Document", nullptr, nullptr, 0};
            StartDocA(dc, &doc);
            StartPage(dc);
            RECT area{0, 0, GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES)};
            PlayEnhMetaFile(dc, plot, &area);
            EndPage(dc);
            EndDoc(dc);
            DeleteDC(dc);
            pp_dpiwarning();
        }
        result = choice == 2 ? 1 : 0;
    }
    DeleteEnhMetaFile(plot);
    printer_deletepens();
    return result;
}

}  // namespace

// These accessors return references into the job, so code outside can change the flags and the
// ratio as well as read them.
int& plotpreview_isopen() { return job().preview_open; }
int& plot_isbatch() { return job().batch; }
int& pp_ispreview() { return job().ispreview; }
int& pp_passdone() { return job().passdone; }
double& plot_scaleratio() { return job().ratio; }

// Fills the controls from the settings and is the counterpart of pp_readcontrols: an offset used
// here, such as line size minus 1 or grid minus 100, must be reversed there.
void pp_initcontrols(HWND dialog)
{
    const PROGRAM_SETTINGS& ps = program_settings();
    const PLOT_JOB& j = job();
    combo_fill(dialog, IDC_TYPE,
               {plot_type_info(0).combo_text, plot_type_info(1).combo_text, plot_type_info(2).combo_text,
                plot_type_info(3).combo_text},
               ps.plot_plottype);
    SetFocus(GetDlgItem(dialog, IDC_TYPE));
    // Loaded from the memories in the job, not from the settings, which change only with a pass.
    set_check(dialog, IDC_MONOCHROME,
              ps.plot_plottype == PLOT_TYPE_DXF ? j.dxf_monochrome : j.printer_monochrome);
    set_check(dialog, IDC_BOLD, ps.printerplot_boldoutline);
    combo_fill(dialog, IDC_LINESIZE, {"1", "2", "3", "4", "5"}, ps.printerplot_linesize - 1);
    combo_fill(dialog, IDC_SPACE, {"Paper Space", "Model Space"}, ps.plot_space);
    const std::string label = std::string("Sc&ale (") + get_unit_label(UT_SCALE) + "):";
    SetDlgItemTextA(dialog, IDC_SCALE_LABEL, label.c_str());
    // The field shows the ratio times the project scale, cut to eight characters: 0.125 appears as
    // "0.125000" and 12.5 as "12.50000".
    const std::string scale =
        c_fixed(to_display_units(j.ratio * project_scale(), UT_SCALE), 6).substr(0, 8);
    SetDlgItemTextA(dialog, IDC_SCALE, scale.c_str());
    combo_fill(dialog, IDC_COVERAGE, {"Grid & Lengths", "Grid", "Plane", "Layout", "Outline"}, ps.plot_grid - 100);
    combo_fill(dialog, IDC_SIZE, {"A", "B", "C", "D", "E"}, plot_type_size_setting(ps.plot_plottype));
    set_check(dialog, IDC_LABELS, ps.plot_labels);
    set_check(dialog, IDC_PLANE, ps.plot_plane);
    set_check(dialog, IDC_DTLMATNUMS, ps.plot_dtlmatnums);
    set_check(dialog, IDC_POLYLENGTHS, ps.plot_polygonlengths);
    set_check(dialog, IDC_SLOPETEXTS, ps.plot_slopetexts);
    set_check(dialog, IDC_SLOPEARROWS, ps.plot_slopearrows);
    for (int c : {IDC_POLYLENGTHS, IDC_SLOPETEXTS, IDC_SLOPEARROWS})
        enable_item(dialog, c, ps.plot_grid != 104);
    // Comes after the combos are filled, because it reads the space box and sets the selection of
    // the size box.
    show_type_controls(dialog, ps.plot_plottype);
}

// Stores the controls in the settings and the plot state; returns 0 when the scale cannot be read,
// though the other controls are stored all the same.
int pp_readcontrols(HWND dialog)
{
    PROGRAM_SETTINGS& ps = program_settings();
    PLOT_JOB& j = job();
    // The type goes first: the size, the monochrome flag and the space below are stored according
    // to it.
    ps.plot_plottype = dialog_plottype(dialog);
    double entered = 0.0;
    const bool scale_ok = read_scale(dialog, entered);
    // An unreadable scale leaves the old ratio alone, so the next dialog opens with the last good
    // scale.
    if (scale_ok && project_scale() > 0.0)
        j.ratio = entered / project_scale();
    int size = combo_selection(dialog, IDC_SIZE);
    if (size >= 0 && size < PLOT_SIZE_COUNT) {
        plot_type_size_setting(ps.plot_plottype) = size;
        set_plot_size(size);
    }
    int grid = combo_selection(dialog, IDC_COVERAGE);
    if (grid >= 0)
        ps.plot_grid = grid + 100;
    if (ps.plot_plottype == PLOT_TYPE_DXF) {
        // For a DXF plot the layer flags decide on notes, dimensions and arrows, and they replace
        // what "AlsoPlotDlg" stored for these three.
        ps.plot_notes = ps.export_layers[DRAW_NOTE];
        ps.plot_dimensions = ps.export_layers[DRAW_DIMENSION];
        ps.plot_arrows = ps.export_layers[DRAW_ARROW];
    }
    ps.plot_labels = checked(dialog, IDC_LABELS);
    ps.plot_plane = checked(dialog, IDC_PLANE);
    ps.plot_dtlmatnums = checked(dialog, IDC_DTLMATNUMS);
    ps.plot_polygonlengths = checked(dialog, IDC_POLYLENGTHS);
    ps.plot_slopetexts = checked(dialog, IDC_SLOPETEXTS);
    ps.plot_slopearrows = checked(dialog, IDC_SLOPEARROWS);
    // Changed for the pass only: plot_pp saved both values before this call and puts them back at
    // its end.
    ps.draw_dtlnums = 0;
    ps.draw_dtlmatnums = ps.plot_dtlmatnums;
    if (ps.plot_plottype == PLOT_TYPE_PRINTER) {
        ps.printerplot_monochrome = checked(dialog, IDC_MONOCHROME);
        ps.printerplot_boldoutline = checked(dialog, IDC_BOLD);
        ps.printerplot_linesize = combo_selection(dialog, IDC_LINESIZE) + 1;
    } else if (ps.plot_plottype == PLOT_TYPE_DXF) {
        ps.exportdxf_monochrome = checked(dialog, IDC_MONOCHROME);
        ps.plot_space = model_space_chosen(dialog) ? 1 : 0;
    }
    if (scale_ok)
        set_sheetfactor_from_scale(entered);
    else
        plot_state().plot_scale = 0.0;
    return scale_ok ? 1 : 0;
}

// Fits the dialog to the work area. The bottom row moves down, the Update button goes midway
// between the boxes above and below it, and the two strips are widened to the right margin.
void pp_layoutdialog(HWND dialog)
{
    RECT work{};
    if (get_workarea(work))
        MoveWindow(dialog, work.left, work.top, work.right - work.left, work.bottom - work.top, TRUE);
    RECT client{};
    GetClientRect(dialog, &client);
    auto child_rect = [&](int id) {
        RECT r{};
        GetWindowRect(GetDlgItem(dialog, id), &r);
        // The count of 2 makes the call convert the rectangle as its two corner points, from
        // screen to dialog coordinates.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    const RECT bottom = child_rect(IDC_BOTTOMBOX);
    const int margin = bottom.left;
    // The left edge of the bottom box serves as the margin. With a client height of 700, a margin
    // of 10 and a box ending at 500, the row moves down by 190 and ends at 690.
    const int dy = client.bottom - margin - bottom.bottom;
    for (int id : {static_cast<int>(IDC_BOTTOMBOX), static_cast<int>(IDC_ACTION), static_cast<int>(IDCANCEL)}) {
        RECT r = child_rect(id);
        MoveWindow(GetDlgItem(dialog, id), r.left, r.top + dy, r.right - r.left, r.bottom - r.top, TRUE);
    }
    // Measured after the row has moved. If the upper box ends at 300, the lower begins at 640 and
    // the button is 24 high, its top is 458, which leaves 158 on either side.
    const RECT show = child_rect(IDC_SHOWBOX), moved = child_rect(IDC_BOTTOMBOX), update = child_rect(IDC_UPDATE);
    const int h = update.bottom - update.top;
    MoveWindow(GetDlgItem(dialog, IDC_UPDATE), update.left, (show.bottom + moved.top - h) / 2,
               update.right - update.left, h, TRUE);
    for (int id : {IDC_TOPSTRIP, IDC_SECONDSTRIP}) {
        RECT r = child_rect(id);
        MoveWindow(GetDlgItem(dialog, id), r.left, r.top, client.right - margin - r.left, r.bottom - r.top, TRUE);
    }
}

// Asks whether to go on with the plot: 0 for no, 1 for yes, 2 for yes and then leave the dialog. A
// dialog that could not be opened (-1) counts as no.
int plot_prompt(HWND window)
{
    INT_PTR r = DialogBoxParamA(nullptr, "PlotPromptDlg", window, PlotPromptDlgProc, 0);
    // The prompt lies over the preview, which is therefore painted again once it has closed.
    if (pp_window())
        InvalidateRect(pp_window(), nullptr, TRUE);
    return r < 0 ? 0 : static_cast<int>(r);
}

// One pass of drawing. A preview returns 1 once the checks are passed; a plot returns 1 when the
// dialog should close or the batch file was written. A refused pass returns 0 and leaves passdone
// at 0.
int plot_pp(HWND window, int preview)
{
    PROGRAM_SETTINGS& ps = program_settings();
    PLOT_JOB& j = job();
    // Taken before pp_readcontrols, which overwrites both flags.
    const int saved_dtlnums = ps.draw_dtlnums, saved_dtlmatnums = ps.draw_dtlmatnums;
    j.ispreview = preview;
    pp_outofmemory() = 0;
    j.passdone = 0;
    bool scale_ok = true;
    // A batch run has no dialog to read; plot_batchsettings has already filled in the settings,
    // the size and the scale.
    if (!j.batch)
        scale_ok = pp_readcontrols(window) == 1;
    // Only a preview drops the block offsets. The plot after it keeps them, so what was moved or
    // centred in the preview is plotted in that place.
    if (preview)
        pp_zerooffsets();
    const int type = ps.plot_plottype;
    const int size = plot_size();
    // Puts back the two draw flags itself, because an early return does not reach the restoring
    // lines at the end.
    auto refuse = [&](const char* text) {
        show_message(text);
        pp_clear();
        ps.draw_dtlnums = saved_dtlnums;
        ps.draw_dtlmatnums = saved_dtlmatnums;
        return 0;
    };
    // Written as "not above 0" so that a scale that is not a number is refused too.
    if (!scale_ok || !(plot_state().plot_scale > 0.0))
        return refuse("ERROR(plot_pp): Invalid scale.");
    if (type == PLOT_TYPE_DMPL && !plot_size_accepted(type, size))
        return refuse("ERROR(plot_pp): Only C and D plot sizes are supported for DMPL Plot.");
    if (type == PLOT_TYPE_HPGL && !plot_size_accepted(type, size))
        return refuse("ERROR(plot_pp): Only A and B plot sizes are supported for Small HPGL Plot.");

    plot_setarea();
    if (!j.batch)
        pp_sizewindow(window);
    pp_clear();
    HCURSOR old_cursor = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    const int kind = plot_type_info(type).outdev_kind;
    int result = preview ? 1 : 0;
    {
        // The braces end the output pass before the flags, the prompt line and the cursor are put
        // back.
        OUTPUT_PASS pass(kind, preview);
        plot_state().batch = j.batch;
        auto take_surface = [&]() {
            // With no preview window the surface is null, and the drawing calls below are made
            // with a null device context.
            HDC hdc = pp_window() ? init_mem_hdc(HDC_PLOTPREVIEW, 10) : nullptr;
            if (hdc) {
                SelectObject(hdc, GetStockObject(BLACK_PEN));
                SetTextAlign(hdc, TA_BOTTOM);
            }
            return hdc;
        };
        auto release_surface = [&](HDC hdc) {
            if (hdc)
                release_mem_hdc(hdc, HDC_PLOTPREVIEW, 10);
            if (pp_outofmemory())
                show_stringmsg(MSG_OUT_OF_MEMORY, "plot_pp");
        };
        if (kind == OUTDEV_PRINTER) {
            HDC hdc = take_surface();
            int r = printer_pass(window, preview, hdc);
            release_surface(hdc);
            if (!preview)
                result = r;
        } else if (kind == OUTDEV_DXF) {
            // The output files are opened for a plot only; a preview draws to the surface and
            // leaves files alone.
            if (!preview && !opfiles()) {
                result = 0;
            } else {
                j.passdone = 1;
                HDC hdc = take_surface();
                plot_drawing(hdc, ps.plot_grid, ps.plot_labels, ps.plot_plane, ps.plot_notes, ps.plot_dimensions,
                             ps.plot_arrows);
                release_surface(hdc);
                if (!preview) {
                    // Must come before finish_dxf, which renames the finished file to its target.
                    dxf_closefile();
                    result = finish_dxf(window);
                }
            }
        } else {
            if (!preview && !opfiles()) {
                close_penfiles(0);
                result = 0;
            } else {
                j.passdone = 1;
                HDC hdc = take_surface();
                plotter_init(hdc, 0);
                plot_drawing(hdc, ps.plot_grid, ps.plot_labels, ps.plot_plane, ps.plot_notes, ps.plot_dimensions,
                             ps.plot_arrows);
                release_surface(hdc);
                if (!preview) {
                    close_penfiles(0);
                    int choice = plot_prompt(window);
                    // Both yes answers send the files to the plotter; only the 2 also closes the
                    // dialog.
                    if (choice != 0)
                        spoolplot();
                    result = choice == 2 ? 1 : 0;
                }
            }
        }
        plot_state().batch = 0;
    }
    ps.draw_dtlnums = saved_dtlnums;
    ps.draw_dtlmatnums = saved_dtlmatnums;
    set_prompt("");
    SetCursor(old_cursor);
    return result;
}

INT_PTR PlotPreviewDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    (void)lparam;
    switch (message) {
    case WM_INITDIALOG: init_dialog(dialog); return FALSE;
    case WM_TIMER:
        // The flag is cleared before the pass because KillTimer does not take back a timer message
        // already queued, and a message box during the pass would deliver it.
        if (wparam == FIRST_PASS_TIMER && job().first_pass) {
            job().first_pass = 0;
            KillTimer(dialog, FIRST_PASS_TIMER);
            preview_pass(dialog);
        }
        return TRUE;
    case WM_COMMAND: on_command(dialog, LOWORD(wparam), HIWORD(wparam)); return TRUE;
    case WM_CLOSE:
        teardown(dialog);
        EndDialog(dialog, 0);
        return TRUE;
    default: return FALSE;
    }
}

// Shows the question and button texts of the current plot type. Button 100 gives 2 (plot and
// leave), 102 gives 1 (plot and stay), and 101 or Esc gives 0.
INT_PTR PlotPromptDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: {
        const PLOT_TYPE_INFO& info = plot_type_info(program_settings().plot_plottype);
        SetDlgItemTextA(dialog, 99, info.question);
        SetDlgItemTextA(dialog, 100, info.exit_action);
        SetDlgItemTextA(dialog, 102, info.action);
        HWND preview = pp_window();
        if (preview) {
            RECT p{}, d{};
            GetWindowRect(preview, &p);
            GetWindowRect(dialog, &d);
            // Placed in the lower left corner of the preview: with the preview ending at 800 and a
            // prompt 120 high, its top is at 680.
            MoveWindow(dialog, p.left, p.bottom - (d.bottom - d.top), d.right - d.left, d.bottom - d.top, TRUE);
        }
        SetFocus(GetDlgItem(dialog, 100));
        return FALSE;
    }
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case 100: EndDialog(dialog, 2); return TRUE;
        case 102: EndDialog(dialog, 1); return TRUE;
        case 101:
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}

// Stores its four ticks only on button 104. They take effect at the next pass, since nothing is
// drawn from here.
INT_PTR AlsoPlotDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    PROGRAM_SETTINGS& ps = program_settings();
    switch (message) {
    case WM_INITDIALOG:
        center_window(dialog);
        set_check(dialog, 100, ps.plot_notes);
        set_check(dialog, 101, ps.plot_dimensions);
        set_check(dialog, 102, ps.plot_arrows);
        set_check(dialog, 103, ps.plot_border);
        SetFocus(GetDlgItem(dialog, 101));
        return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case 104:
            ps.plot_notes = checked(dialog, 100);
            ps.plot_dimensions = checked(dialog, 101);
            ps.plot_arrows = checked(dialog, 102);
            ps.plot_border = checked(dialog, 103);
            EndDialog(dialog, 1);
            return TRUE;
        case 105:
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}

namespace {

// What a plot changes for its time and puts back: name list 0 (saved in
// list 2 and emptied, so that every section is drawn unless chosen) and
// the current section (the root is current while plotting).
class PLOT_SCOPE {
public:
    // The list is copied before it is cleared. With no current section the number stays -1, and
    // the destructor then leaves the root current.
    PLOT_SCOPE()
    {
        namelist_copy(0, 2);
        namelist_clear(0);
        SECT_NODE* current = current_section();
        current_number_ = current ? current->rec.number : -1;
        start_sec(0, 0);
        pp_zerooffsets();
    }
    ~PLOT_SCOPE()
    {
        namelist_copy(2, 0);
        namelist_clear(2);
        if (current_number_ >= 0)
            start_sec(0, current_number_);
    }
    // A copy would run the destructor twice, and the second run would overwrite list 0 with the
    // emptied list 2.
    PLOT_SCOPE(const PLOT_SCOPE&) = delete;
    PLOT_SCOPE& operator=(const PLOT_SCOPE&) = delete;

private:
    int current_number_ = -1;
};

}  // namespace

int plot_fn(HWND main)
{
    if (!project_flags().project_open) {
        show_stringmsg(MSG_NO_PROJECT, nullptr);
        return 0;
    }
    plotpreview_isopen() = 1;
    {
        PLOT_SCOPE scope;
        set_helptopic(HELP_PLOT);
        enable_planwindow(0);
        DialogBoxParamA(nullptr, "PlotPreviewDlg", main, PlotPreviewDlgProc, 0);
        enable_planwindow(1);
    }
    plotpreview_isopen() = 0;
    // Tells only that the dialog was run: cancelling it gives 1 as well.
    return 1;
}

namespace {

// What a batch export must put back: the whole settings object and the plot values kept outside
// it. There is one copy, so a second save before the restore would lose the user's values.
struct BATCH_SAVED {
    PROGRAM_SETTINGS settings;
    double ratio = 1.0;
    int plot_size = 0;
    double plot_scale = 0.0;
    double sheetfactor = 0.0;
};
BATCH_SAVED& batch_saved()
{
    static BATCH_SAVED b;
    return b;
}

}  // namespace

// Any flag other than 1 saves the user's values and sets those of the export; 1 restores them. The
// calls must come in pairs, the save first.
void plot_batchsettings(int flag)
{
    PROGRAM_SETTINGS& ps = program_settings();
    BATCH_SAVED& b = batch_saved();
    if (flag == 1) {
        ps = b.settings;
        job().ratio = b.ratio;
        set_plot_size(b.plot_size);
        plot_state().plot_scale = b.plot_scale;
        plot_state().sheetfactor = b.sheetfactor;
        // The cut lists were counted with the export's own length settings:
        // the user's next report counts them again with theirs.
        project_flags().planes_dirty = 1;
        return;
    }
    b.settings = ps;
    b.ratio = job().ratio;
    b.plot_size = plot_size();
    b.plot_scale = plot_state().plot_scale;
    b.sheetfactor = plot_state().sheetfactor;
    // Keeps the ratio in step with the fixed plot scale of 0.125: a project scale of 0.25 gives
    // 0.5.
    if (project_scale() > 0.0)
        job().ratio = 0.125 / project_scale();
    ps.plot_plottype = PLOT_TYPE_DXF;
    ps.export_plotsize = 3;
    // Index 3 in the size list A to E is sheet D.
    set_plot_size(3);
    ps.plot_grid = 100;
    ps.plot_notes = 1;
    ps.plot_dimensions = 0;
    ps.plot_arrows = 0;
    ps.plot_border = 0;
    ps.plot_labels = 1;
    ps.plot_plane = 1;
    ps.plot_dtlmatnums = 1;
    ps.plot_polygonlengths = 0;
    ps.plot_slopetexts = 1;
    ps.plot_slopearrows = 1;
    ps.draw_dtlmatnums = 0;
    ps.draw_dtlnums = 0;
    ps.draw_dtlabbrevs = 1;
    ps.exportdxf_monochrome = 0;
    ps.plot_space = 1;
    plot_state().plot_scale = 0.125;
    // The factor that set_sheetfactor_from_scale gives for DXF in model space, set directly
    // because a batch pass does not read the controls.
    plot_state().sheetfactor = 10.0;
    ps.panellength_units = 0;
    ps.panellength_round = 0;
    ps.panellength_prec = 5;
    ps.panellength_inchfractions = 1;
    project_flags().planes_dirty = 1;
}

// Draws twice. The preview pass yields the extents of the blocks, the plan is then shifted to the
// middle of the sheet, and the second pass writes the file.
int export_brevindaldrawing()
{
    const VIEW_WINDOW saved_view = view_window();
    int written = 0;
    {
        PLOT_SCOPE scope;
        plot_isbatch() = 1;
        plot_batchsettings(0);
        pp_freelists();
        plot_pp(nullptr, 1);
        double xmin, ymin, xmax, ymax;
        if (pp_blockextents(xmin, ymin, xmax, ymax)) {
            const SHEET_CENTER& c = plot_sheetcenter();
            // Extents of 0 to 40 by 0 to 20 and a sheet centre at (50, 30) give the offset (30,
            // 20). It survives into the next call because a plot pass does not clear offsets.
            pp_blockoffset(PP_PLAN) = {c.x - (xmin + xmax) / 2.0, c.y - (ymin + ymax) / 2.0};
        }
        std::error_code ec;
        // Success needs both the result of the pass and the file in its place.
        written = plot_pp(nullptr, 0) == 1 && std::filesystem::exists(resolve_ci(batch_drawing_path()), ec);
        pp_freelists();
        pp_zerooffsets();
        plot_batchsettings(1);
        plot_isbatch() = 0;
    }
    // The passes set up their own view, so the one saved at the start is put back last. The maxima
    // are passed before the minima.
    set_worldwindow(saved_view.world.xmax, saved_view.world.ymax, saved_view.world.xmin, saved_view.world.ymin);
    set_pixelarea(saved_view.area.left, saved_view.area.top, saved_view.area.right, saved_view.area.bottom);
    return written;
}

namespace {

// A bare preview pass for callers outside: unlike preview_pass, it neither centres nor redraws
// from the blocks and gives no title block notice.
void previewpass_hook(HWND dialog)
{
    pp_freelists();
    plot_pp(dialog, 1);
}

void movepopup_hook(HWND dialog, int x, int y)
{
    // The menu exists only while the dialog is open. The position is in screen coordinates.
    if (job().move)
        TrackPopupMenu(job().move, TPM_LEFTALIGN | TPM_TOPALIGN, x, y, 0, dialog, nullptr);
}

}  // namespace

void install_plot_job() { install_plot_hooks(previewpass_hook, movepopup_hook); }
