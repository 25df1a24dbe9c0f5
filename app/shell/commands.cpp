/*
 * Turns command ids into running code through one table. open_pp first answers the ids that need
 * more than a table row, then the recent projects, and looks up the rest: a row with a nonzero
 * mode sends UM_STARTMODE to the main window, a row with mode 0 calls its handler. Both ways set
 * the help topic and press the toolbar button, but a handler has them reset when it returns, while
 * a started mode keeps them. Project commands test for an open project themselves, because the
 * dispatcher does not.
 */
#include "app/shell/commands.h"

#include <filesystem>
#include <string>

#include "app/shell/about.h"
#include "app/settings/drawdlg.h"
#include "app/settings/hdrsheets.h"
#include "planview/bars/quickmenu.h"
#include "planview/modes/appmsg.h"
#include "annotations/dxfunderlay.h"
#include "annotations/plancmds.h"
#include "app/exchange/exportbrevindal_cmd.h"
#include "app/exchange/exportpanels_cmd.h"
#include "app/exchange/exportreport_cmd.h"
#include "app/plot/plotjob.h"
#include "app/exchange/materialsdlg.h"
#include "app/exchange/matinout.h"
#include "editing/copyroof.h"
#include "editing/erase.h"
#include "editing/inspectelev.h"
#include "app/settings/projectdlgs.h"
#include "app/shell/search.h"
#include "app/sections/secdefaults.h"
#include "app/settings/settingsdlg.h"
#include "planview/bars/toolwindows.h"
#include "app/sections/elevation.h"
#include "app/sections/sectcmds.h"
#include "app/viewing/view3d.h"
#include "app/shell/help.h"
#include "app/shell/mainwnd.h"
#include "app/settings/templatedlg.h"
#include "app/titleblock/tbeeditor.h"
#include "planview/bars/prompt.h"
#include "planview/draw/navigate.h"
#include "planview/bars/selbar.h"
#include "app/viewing/worldmap.h"
#include "materials/details.h"
#include "materials/linksweep.h"
#include "materials/mtldtl.h"
#include "model/dirs.h"
#include "objects/importobj.h"
#include "objects/objdialogs.h"
#include "output/quote/quoteeditor.h"
#include "objects/objmovemodes.h"
#include "model/lifecycle.h"
#include "model/message.h"
#include "model/shellhooks.h"
#include "model/recent.h"
#include "model/runmode.h"
#include "model/sections.h"
#include "model/settings.h"
#include "estimating/calculator.h"
#include "estimating/extrasdlg.h"
#include "output/viewreports.h"
#include "estimating/sectlist.h"
#include "model/storehooks.h"
#include "model/undo.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "platform/user.h"

namespace {

using Handler = int (*)(HWND);

// R enters the command in the recent list, for modes and handlers alike. U is looked at only by
// run_handler_command, so it has no effect on a row that starts a mode.
enum Flags : unsigned { NONE = 0, R = 1, U = 2 };

struct CommandEntry {
    int id;
    int topic;  // -1: none
    unsigned flags;
    int mode;  // 0: handler
    // Handed to mode_value together with mode, so one mode can serve several commands: 3015, 3019
    // and 3020 all start mode 33, with sub 0, 1 and 2. Handler rows leave it 0.
    int sub;
    // May be null even where mode is 0: open_pp answers 1000 and 10000 itself and does not call
    // through their rows.
    Handler handler;
};

// Runs a modal of a later part with the plan image window and the world
// map disabled around it.
template <typename F>
int with_windows_disabled(F run)
{
    // The windows are enabled again in the reverse order, and the result is held until then.
    // Callers can therefore go on to redraw with both windows usable.
    enable_planwindow(0);
    worldmap_enable(0);
    int result = run();
    worldmap_enable(1);
    enable_planwindow(1);
    return result;
}

void redrawtemp_worldmap()
{
    if (worldmap_exists())
        worldmap_redrawtemp();
}

int open_settingsdlg_with_topic(HWND main)
{
    // The earlier topic is put back, whereas run_handler_command clears it. A mode that is running
    // when the dialog opens thus keeps its own help topic. 409 is also the topic of the table's
    // settings row, 6800.
    int saved = get_helptopic();
    set_helptopic(409);
    open_settingsdlg(main);
    set_helptopic(saved);
    return 1;
}

// clang-format off
const CommandEntry COMMANDS[] = {
    // File
    {1000, 50, NONE, 0, 0, nullptr},  // Open Project (special)
    {1100, 51, NONE, 0, 0, save_project_cmd},
    {1200, 52, NONE, 0, 0, [](HWND m) { saveasproj_cmd(m); return 1; }},
    {1300, 53, NONE, 0, 0, [](HWND m) { deleteproj_cmd(m); return 1; }},
    {1400, 54, NONE, 0, 0, backup_project_cmd},
    {1425, 58, NONE, 0, 0, search_project_cmd},
    // Add
    {2000, 100, R, 40, 0, nullptr},
    {3015, 235, R, 33, 0, nullptr},
    {3019, 239, R, 33, 1, nullptr},
    {3020, 258, R, 33, 2, nullptr},
    {2020, 107, R, 86, 0, nullptr},
    {2104, 124, R, 35, 0, nullptr},
    {2400, 140, R, 56, 0, nullptr},
    // Change, roof outline
    {3000, 220, R, 13, 0, nullptr},
    {3001, 221, R, 23, 0, nullptr},
    {3002, 222, R, 21, 0, nullptr},
    {3016, 236, R, 32, 0, nullptr},
    {3003, 223, R, 24, 0, nullptr},
    {3004, 224, R, 25, 0, nullptr},
    {3005, 225, R, 26, 0, nullptr},
    {3008, 228, R, 0, 0, [](HWND m) { return copyroof_fn(m, 0, PNT2D{}, PNT2D{}); }},  // chains into Move (special)
    {3009, 229, R, 34, 0, nullptr},
    {3010, 230, R | U, 0, 0, rename_section_cmd},
    {3011, 231, R | U, 0, 0, change_elevation},
    {3012, 232, R | U, 0, 0, connect_section_cmd},
    {3013, 233, R | U, 0, 0, disconnect_section_cmd},
    {3021, 259, R, 72, 0, nullptr},
    {3017, 237, U, 0, 0, connect_all_sections},
    {3018, 238, U, 0, 0, disconnect_all_sections},
    {3014, 234, U, 0, 0, change_hierarchy_cmd},
    // Change, low area, detail, the rest
    {3100, 240, R, 13, 1, nullptr},
    {3101, 241, R, 27, 0, nullptr},
    {3107, 247, R, 23, 1, nullptr},
    {3108, 248, R, 21, 1, nullptr},
    {3113, 253, R, 65, 0, nullptr},
    {3114, 254, R, 65, 1, nullptr},
    {3111, 256, R, 67, 0, nullptr},
    {3115, 257, R, 67, 1, nullptr},
    {3112, 252, R, 64, 0, nullptr},
    {3300, 260, R, 13, 2, nullptr},
    {3301, 261, R, 49, 0, nullptr},
    {3302, 262, R, 50, 0, nullptr},
    {3303, 263, R, 57, 0, nullptr},
    {3400, 204, R, 41, 0, nullptr},
    {3405, 205, NONE, 0, 0, [](HWND m) { undo_fn(m); return 1; }},
    {3406, 206, NONE, 0, 0, [](HWND m) { redo_fn(m); return 1; }},
    // Erase
    {4000, 300, R | U, 0, 0, erase_section_cmd},
    {4500, -1, NONE, 0, 0, erase_multiple_cmd},  // called directly
    {4300, 303, R, 19, 0, nullptr},
    {4400, 304, R | U, 0, 0, erase_items_cmd},
    // Objects
    {2500, 110, R, 75, 0, nullptr},
    {2501, 111, R, 0, 0, [](HWND) { return objects_erase_fn(); }},
    {2502, 112, R, 77, 77, nullptr},
    {2503, 113, R, 78, 0, nullptr},
    {2504, 114, R, 79, 0, nullptr},
    {2505, 115, R, 80, 0, nullptr},
    {2506, 116, R, 81, 81, nullptr},
    {2507, 117, R, 82, 0, nullptr},
    {2508, 118, R, 0, 0, [](HWND) { return copyobject_fn(); }},  // chains into Move Object (special)
    {2509, 119, R, 84, 0, nullptr},
    {2510, 120, R, 0, 0, importobjects_fn},
    {2511, 121, R, 0, 0, [](HWND m) { return setupobjecttemplates_dlg(m, 1); }},
    // Project
    {5000, 350, U, 0, 0, [](HWND) { return open_titledlg(0); }},
    {5100, 370, NONE, 0, 0, [](HWND m) { return open_hdrvaldlg(m, 1); }},
    {5103, 373, NONE, 0, 0, [](HWND m) { return with_windows_disabled([m] { return header_notes_sheet(m, 0); }); }},
    {5101, 371, NONE, 0, 0, [](HWND m) { return header_layout_sheet(m, 0, -1, 1, 0); }},
    {5106, 372, NONE, 0, 0, [](HWND m) { return resetheader(m, 1); }},
    {5200, 352, R | U, 0, 0, [](HWND m) { return section_defaults_sheet(m, 0); }},
    {5300, 353, U, 0, 0, open_copydfltsdlg},
    {5400, 354, U, 0, 0, open_secsummdlg},
    {5700, 357, NONE, 0, 0, extras_fn},
    {5600, 356, NONE, 0, 0, [](HWND m) { return open_listdlg(m, 1); }},
    // View
    {6000, 400, NONE, 0, 0, [](HWND m) { int r = draw_cmd(m); redrawtemp_worldmap(); return r; }},
    {10004, 1005, NONE, 0, 0, [](HWND) {
         if (!project_is_open()) {
             show_stringmsg(MSG_NO_PROJECT, nullptr);
             return 0;
         }
         // Set before the redraw, so that redraw_view already finds the flag, and only once a
         // project is known to be open.
         project_flags().planes_dirty = 1;
         redraw_view(1, 1);
         return 1;
     }},
    {6900, 1011, NONE, 0, 0, estimate_cmd},
    {6100, 401, NONE, 12, 0, nullptr},
    {6200, 402, NONE, 0, 0, [](HWND m) { return zoomcurrent_fn(m, 1, 0); }},
    {6300, 403, NONE, 0, 0, unzoom_cmd},
    {6700, 408, NONE, 11, 0, nullptr},
    {6950, 1100, NONE, 0, 0, [](HWND m) { return metaldata_to_view3d(0) ? open_view3d(m, 0) : 0; }},
    {6400, 420, R, 10, 0, nullptr},
    {6402, 422, R, 10, 1, nullptr},
    {6403, 423, R, 10, 2, nullptr},
    {6404, 424, R, 54, 0, nullptr},
    {6920, 427, R, 71, 0, nullptr},
    {6405, 425, R, 66, 0, nullptr},
    {6406, 426, NONE, 0, 0, inspect_hierarchy_fn},
    {6500, 430, R, 37, 0, nullptr},
    {6501, 431, R, 37, 1, nullptr},
    {6502, 432, R, 37, 2, nullptr},
    {6503, 433, R, 38, 0, nullptr},
    {6504, 434, R, 39, 0, nullptr},
    {6600, 440, R, 46, 0, nullptr},
    {6601, 441, R, 47, 0, nullptr},
    {6602, 442, R, 48, 0, nullptr},
    {6603, 443, R, 59, 0, nullptr},
    {6604, 444, R, 60, 0, nullptr},
    {6650, 445, R, 52, 0, nullptr},
    {6651, 446, R, 58, 1, nullptr},
    {6652, 104, R, 20, 0, nullptr},
    {6653, 302, R, 58, 0, nullptr},
    {6800, 409, NONE, 0, 0, open_settingsdlg},
    {6910, 410, NONE, 0, 0, open_dxf},
    {6911, 411, NONE, 68, 0, nullptr},
    {6923, -1, NONE, 0, 0, dxfprops_fn},  // called directly
    {6921, 417, NONE, 0, 0, closedxf_fn},
    {6912, 412, NONE, 0, 0, open_tiff},
    {6914, 414, NONE, 69, 0, nullptr},
    {6913, 413, NONE, 70, 0, nullptr},
    {6922, 418, NONE, 0, 0, closeplan_fn},
    // Output
    {7000, 451, NONE, 0, 0, viewreports_fn},
    {8000, 453, NONE, 0, 0, exportreport_fn},
    {8500, 500, NONE, 0, 0, plot_fn},
    {8600, 506, NONE, 0, 0, exportpanels_fn},
    {8400, 505, NONE, 0, 0, [](HWND m) { screenimage_toclipboard(m); return 1; }},
    // Setup
    {9100, 551, NONE, 0, 0, [](HWND m) { int r = materials_fn(m); check_material_links(); return r; }},
    {9101, 557, NONE, 0, 0, matinout_export_fn},
    {9102, 558, NONE, 0, 0, [](HWND m) {
         // The list is freed before the import and built again after it whatever the import
         // returns; returning early on a failure would leave the program without the list. The
         // links are checked last, against the materials as the import left them.
         free_detailcolor_list();
         int r = matinout_import_fn(m);
         build_detailcolor_list();
         check_material_links();
         return r;
     }},
    {9201, 559, NONE, 0, 0, [](HWND m) { return with_windows_disabled([m] { return header_notes_sheet(m, 1); }); }},
    {9200, 567, NONE, 0, 0, [](HWND m) { return header_layout_sheet(m, 1, -1, 1, 0); }},
    {9202, 569, NONE, 0, 0, [](HWND m) { return titleblockeditor_fn(m, 1); }},
    {9350, 570, NONE, 0, 0, [](HWND m) {
         // Written out instead of using with_windows_disabled, because here the world map is
         // hidden and shown again, not merely disabled.
         enable_planwindow(0);
         worldmap_show(0);
         int r = quote_template_editor(m);
         worldmap_show(1);
         enable_planwindow(1);
         return r;
     }},
    {9300, 553, NONE, 0, 0, open_templatedlg},
    {10000, -1, NONE, 0, 0, nullptr},  // Table of Contents (special)
    {10400, 603, NONE, 0, 0, [](HWND m) { return with_windows_disabled([m] { return run_calcdlg(m); }); }},
    {10200, 601, NONE, 0, 0, [](HWND m) { return with_windows_disabled([m] { return about_box(m); }); }},
    {10600, 606, NONE, 0, 0, check_for_updates},
    // Commands without a menu item
    {12000, 2000, NONE, 0, 0, [](HWND) { return exportbrevindal_fn(); }},
    {12001, 2001, NONE, 0, 0, mtldtl_fn},
};
// clang-format on

const CommandEntry* find_command(int id)
{
    // The table is not sorted by id, so it is searched from the top and the first match counts.
    // The pointer refers to the static table and stays valid.
    for (const CommandEntry& c : COMMANDS)
        if (c.id == id)
            return &c;
    return nullptr;
}

// Starts a mode and returns with its button pressed and its topic set, since the mode goes on
// after this call. The order matters: a running mode is ended first, so that its clean-up cannot
// undo the button or topic of the new one.
void start_mode_command(HWND main, int id, int topic, bool recent, int mode, int sub)
{
    // A shortcut into another mode ends the running one properly first.
    if (current_mode() != 0)
        end_running_modes(main);
    // The chained moves pass false here: the copy command has already entered itself, and the list
    // should not gain a move the user did not pick.
    if (recent)
        addto_recentcmds(id);
    set_helptopic(topic);
    toolbar_setbutton(id, 1);
    // SendMessageA returns only after the main window has handled the message, so everything set
    // above is in place when the mode starts. Mode and sub travel together in wparam.
    SendMessageA(main, UM_STARTMODE, mode_value(mode, sub), 0);
}

// Runs a handler to its end between pressing and releasing its button, then takes the undo
// checkpoint if one is due. The handler's result is passed back; open_pp uses it to decide whether
// a copy goes on into a move.
int run_handler_command(HWND main, const CommandEntry& c)
{
    // Entered before the handler runs, so a command the user then cancels is still listed as
    // recent.
    if (c.flags & R)
        addto_recentcmds(c.id);
    // With topic -1 the current topic is left alone here, though it is still cleared after the
    // handler.
    if (c.topic >= 0)
        set_helptopic(c.topic);
    toolbar_setbutton(c.id, 1);
    int result = c.handler ? c.handler(main) : 0;
    toolbar_setbutton(c.id, 0);
    clear_helptopic();
    // The handler's result plays no part: a command that returns 0 after changing something still
    // gets its checkpoint. The open test comes again after the handler and stands before
    // project_flags, because the handler may have changed the state. The checkpoint carries the
    // command id.
    if ((c.flags & U) && project_is_open() && project_flags().checkpoint_due) {
        project_checkpoint(c.id);
        redraw_view(1, 1);
    }
    return result;
}


void snap_command(HWND main)
{
    toolbar_setbutton(10702, 1);
    // As with the settings dialog above, the topic is restored and not cleared, so snapping in the
    // middle of a mode does not lose that mode's help.
    int saved = get_helptopic();
    set_helptopic(HELP_SNAP);
    open_snapdlg(main);
    set_helptopic(saved);
    toolbar_setbutton(10702, 0);
}

void refpoint_command()
{
    int mode = current_mode();
    // Mode 15 is the one started below, so it cannot be started on top of itself. Modes 11 and 70
    // belong to commands 6700 and 6913, and refuse it too.
    if (mode == 15 || mode == 11 || mode == 70)
        return;
    if (submode_active())
        return;
    // Pressed only after both refusals, as nothing here would release it again. start_mode is
    // called directly: start_mode_command would first end the running mode and replace its help
    // topic.
    toolbar_setbutton(10703, 1);
    start_mode(15, 0);
}

}  // namespace

bool command_info(int id, COMMAND_INFO& info)
{
    // For an unknown id info is left as the caller passed it. The answer describes the table row
    // only: 3008 and 2508 report mode 0, although open_pp may start a move after them.
    const CommandEntry* c = find_command(id);
    if (!c)
        return false;
    info.topic = c->topic;
    info.recent = (c->flags & R) != 0;
    info.undo = (c->flags & U) != 0;
    info.mode = c->mode;
    info.sub = c->sub;
    return true;
}

void open_pp(HWND main, WPARAM wparam)
{
    // The high word of a WM_COMMAND tells a menu from an accelerator; dropping it makes both reach
    // the same case.
    const int id = LOWORD(wparam);
    SHELL_STATE& s = shell_state();
    switch (id) {
    case 1000: {
        // Cleared first, so that a request left from an earlier opening cannot bring up the
        // section defaults now.
        open_secdflts_after_open() = 0;
        // The table row for 1000 has no handler, so a temporary entry supplies one. Opening still
        // gets the usual button and topic handling.
        run_handler_command(main, CommandEntry{1000, 50, NONE, 0, 0, [](HWND m) {
                                                   openproj_cmd(m, 1);
                                                   return 1;
                                               }});
        if (open_secdflts_after_open() == 1) {
            // Cleared before the message goes out, because SendMessageA does not return until
            // command 5200 has been handled. Going through WM_COMMAND gives 5200 its own topic,
            // recent entry and checkpoint.
            open_secdflts_after_open() = 0;
            SendMessageA(main, WM_COMMAND, 5200, 0);
        }
        return;
    }
    case 1500:
        // Takes the same path as the window's close box, so whatever the main window does on
        // closing applies here as well.
        SendMessageA(main, WM_SYSCOMMAND, SC_CLOSE, 0);
        return;
    case 3008:
    case 2508: {
        // Both ids have table rows, so the pointer is not null. The rows have mode 0: the copy
        // runs as a handler, and a nonzero result leads on to the move.
        const CommandEntry* c = find_command(id);
        int chained = run_handler_command(main, *c);
        if (chained) {
            // The sub-option tells the chained move from a plain one: 3003 picked by itself starts
            // mode 24 with sub 0, here it is 1; 2506 has sub 81 in the table, here it is 83. Both
            // must agree with what those modes expect.
            if (id == 3008)
                start_mode_command(main, 3003, 223, false, 24, 1);
            else
                start_mode_command(main, 2506, 116, false, 81, 83);
        }
        return;
    }
    case 3405:
    case 3406:
        run_handler_command(main, *find_command(id));
        // The handle can outlast its window, so IsWindow is asked before sending.
        if (s.smartmouse && IsWindow(s.smartmouse))
            SendMessageA(s.smartmouse, UM_TIPHIDE, 0, 0);
        refresh_mousemove(main);
        return;
    case 4500:
        // Called without run_handler_command: no button is pressed, the help topic stays, and no
        // checkpoint is taken here. The same holds for 6923 below. Their table rows still let
        // command_info find them.
        erase_multiple_cmd(main);
        return;
    case 6923:
        dxfprops_fn(main);
        return;
    case 10000:
        toolbar_setbutton(10000, 1);
        open_help(0);
        toolbar_setbutton(10000, 0);
        return;
    case 10700:
    case 11005:
    case 11009:
        toggle_ortho();
        // Three ids lead here but there is one button, 10700. It is set from the setting after the
        // toggle, so it shows the new state whichever id arrived.
        toolbar_setbutton(10700, program_settings().orthomode ? 1 : 0);
        refresh_mousemove(main);
        return;
    case 10701:
    case 11004:
    case 11008:
        toggle_attach();
        toolbar_setbutton(10701, program_settings().attachmode ? 1 : 0);
        // Unlike the ortho switch, this one also has the cursor reset, before the mouse position
        // is refreshed.
        SendMessageA(main, UM_RESETCURSOR, 0, 0);
        refresh_mousemove(main);
        return;
    case 10702:
    case 11006:
        snap_command(main);
        return;
    case 10703:
    case 11007:
        refpoint_command();
        return;
    case 11000:
        giline_focus(0);
        return;
    case 11001:
        giline_focus(6);
        return;
    case 11003:
        open_settingsdlg_with_topic(main);
        return;
    default:
        break;
    }
    // The end is exclusive: ID_RECENT_FIRST + MAX_RECENT_PROJECTS itself is no recent project.
    // These ids have a range of their own instead of table rows.
    if (id >= ID_RECENT_FIRST && id < ID_RECENT_FIRST + MAX_RECENT_PROJECTS) {
        open_recent_project(main, id);
        return;
    }
    const CommandEntry* c = find_command(id);
    if (!c)
        return;  // unknown ids do nothing
    if (c->mode != 0)
        start_mode_command(main, c->id, c->topic, (c->flags & R) != 0, c->mode, c->sub);
    else
        run_handler_command(main, *c);
}

// ---- Handlers ----------------------------------------------------------------

int save_project_cmd(HWND)
{
    if (!project_is_open()) {
        show_stringmsg(MSG_NO_PROJECT, nullptr);
        return 0;
    }
    // A save that failed keeps the history, and the project stays modified.
    if (project_checkpoint(0) != 1)
        return 0;
    // Reached only after the first checkpoint returned 1. The position is set back before
    // project_checkpoint(-1) is called, so that call already sees it as -1.
    undo_list().position = -1;
    project_checkpoint(-1);
    return 1;
}

int backup_project_cmd(HWND main)
{
    if (!project_is_open()) {
        show_stringmsg(MSG_NO_PROJECT, nullptr);
        return 0;
    }
    const PROGRAM_DIRS& d = program_dirs();
    const std::string& backup = program_settings().mtlbkup;
    std::string name = d.project_name;
    std::string target = path_join(backup, name + ".DIR");
    // Upper case is for the question only; the backup itself is given the folder as it stands in
    // the settings.
    std::string shown = path_join(backup, to_upper(name));
    std::string question = "Backing up to " + shown + ".";
    if (GetDriveTypeA(target.c_str()) == DRIVE_REMOVABLE)
        question += "  Make sure disk is in.";
    if (MessageBoxA(main, question.c_str(), "Backup Project", MB_OKCANCEL | MB_TASKMODAL) == IDOK) {
        // The backup folder is made when it is missing (the default one in
        // the program directory on a fresh install).
        std::error_code ec;
        std::filesystem::create_directories(backup, ec);
        // The error_code overload does not throw, and its bool result is false for a folder that
        // already exists, so success is judged by ec and by looking for the folder.
        if (ec || !dir_exists(backup)) {
            std::string text = "The backup folder " + backup + " could not be made: " +
                               (ec ? ec.message() : std::string("it is not a folder")) + ".";
            MessageBoxA(main, text.c_str(), "Backup Project", MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
            set_prompt("");
            return 0;
        }
        SetCursor(LoadCursorA(nullptr, IDC_WAIT));
        // Saving onto itself, asking before overwriting, copying, opening
        // again and the redraw are the life cycle's.
        backup_project(main, backup);
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    }
    set_prompt("");
    // Also reached when the user cancels, so 1 does not mean that a backup was made.
    return 1;
}

int draw_cmd(HWND main)
{
    if (!project_is_open()) {
        show_stringmsg(MSG_NO_PROJECT, nullptr);
        return 0;
    }
    // The windows are enabled again before the drawing is worked out below. Leaving the dialog
    // with 0 skips that work and keeps the present view.
    int ok = with_windows_disabled([main] { return run_drawdlg(main); });
    if (!ok)
        return 0;
    metaldata_to_view3d(1);
    return 1;
}

int estimate_cmd(HWND)
{
    if (!project_is_open()) {
        show_stringmsg(MSG_NO_PROJECT, nullptr);
        return 0;
    }
    // The same routine serves drawing with 1, estimating with 2 and the 3D view with 0. Only the
    // 3D command looks at what it returns.
    metaldata_to_view3d(2);
    redrawtemp_worldmap();
    return 1;
}

int unzoom_cmd(HWND)
{
    if (!project_is_open()) {
        show_stringmsg(MSG_NO_PROJECT, nullptr);
        return 0;
    }
    unzoom_fn();
    // The view is redrawn and the scroll bars are updated after the zoom has been undone, so both
    // follow the restored extent.
    redraw_view(1, 1);
    update_scrollbars(1, 1);
    return 1;
}

// Any nonzero value becomes 0 and 0 becomes 1. Only the setting changes here; the caller has to
// update the button and the mouse display, as open_pp does.
void toggle_ortho() { program_settings().orthomode = program_settings().orthomode ? 0 : 1; }
void toggle_attach() { program_settings().attachmode = program_settings().attachmode ? 0 : 1; }

int check_for_updates(HWND main)
{
    MessageBoxA(main, UPDATES_TEXT, "Check For Updates", MB_OK | MB_ICONINFORMATION);
    return 1;
}
