#pragma once
// The tool windows: button strips ("VANTREL:TOOLWINDOW") docked to the four
// sides of the main window's client area. A strip shows one or more
// toolbars; a toolbar is a named, fixed row of command buttons. A click on
// a button sends its command id to the dispatcher as a menu item does. The
// dispatcher and the modes show their state on the buttons
// (toolbar_setbutton, toolbar_setoptions). The arrangement is kept in the
// settings file's section "TOOLBARS", read at start-up and written at
// shutdown, and edited with a strip's right-click menu or the Toolwindows
// Settings dialog.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32.h"

inline constexpr const char* TOOLWINDOW_CLASS = "VANTREL:TOOLWINDOW";
inline constexpr const char* TOOLBARS_SECTION = "TOOLBARS";
inline constexpr int TOOLBAR_MAX_BUTTONS = 20;
inline constexpr int TOOLWINDOW_MAX_TOOLBARS = 10;
inline constexpr int TOOLWINDOWS_MAX = 9;  // in the settings dialog
inline constexpr int TOOLWINDOW_THICKNESS = 53;
inline constexpr int TOOLWINDOW_PITCH = 52;
inline constexpr int TOOLWINDOW_MENU_SETTINGS = 16;  // menu item: the settings dialog

// Sides of the main window a strip is docked to.
enum TOOLWINDOW_POSITION : int { TW_TOP = 0, TW_BOTTOM = 1, TW_LEFT = 2, TW_RIGHT = 3 };

// One button (one per command that has a button).
struct TOOL_BUTTON {
    std::int32_t command = 0;
    std::int32_t flags = 0;  // bit 0: acts on press (Ortho, Attach)
    std::int32_t state = 0;  // 0 up, 1 pressed, 2 greyed
    std::int32_t tip = 0;    // string-table id of the tip text
    std::string bitmap;      // the up picture's resource name
};

struct TOOLBAR_REC {
    std::int32_t id = 0;  // 0..15; 8 does not exist
    std::string name;     // at most 20 characters
    std::vector<std::int32_t> commands;  // display order, at most 20
};

struct TOOLWINDOW_REC {
    std::int32_t id = 0;  // positive, unique in its list
    HWND hwnd = nullptr;
    std::int32_t position = TW_LEFT;
    std::int32_t tracking = 0;  // a mouse-leave notification is requested
    std::int32_t held = 0;      // the left button holds a button (captured)
    std::int32_t current = -1;  // held or last hovered command, -1 none
    std::vector<std::int32_t> toolbars;  // at most 10
    // The client pixels along the strip that the layout gave it; 0 before
    // the first layout (one lane however long).
    std::int32_t room = 0;
};

// ---- Tables -------------------------------------------------------------------
void init_buttontable();
void init_toolbartable();
// The row of a command id / toolbar id; null when there is none.
TOOL_BUTTON* find_toolbutton(int command);
const TOOLBAR_REC* find_toolbar(int id);
const std::vector<TOOL_BUTTON>& toolbutton_table();
const std::vector<TOOLBAR_REC>& toolbar_table();
// Adds a row, or refreshes the row of the same key (a refreshed button goes
// back to state 0); the name is cut to 20 characters, the buttons to 20.
int add_toolbutton(int command, int flags, int tip, const char* bitmap);
int add_toolbar(int id, const char* name, const std::vector<int>& commands);
// Name to id (ignoring case; -1 when unknown) and id to name (empty).
int toolbar_id_of(const std::string& name);
std::string toolbar_name_of(int id);

// ---- The tool-window lists (0 live, 1 the settings dialog's working copy) ----
std::vector<TOOLWINDOW_REC>& toolwindow_list(int list);
// The show-names flag ("showtoolbarnames") and the dialog's working copy.
int& show_toolbarnames();
int& working_show_toolbarnames();
// Replaces the entry of that id (its window handle, flags and current
// command reset) or appends a new one; at most 10 toolbars, an id outside
// 0..15 stored as 0. Returns 1.
int add_toolwindow(int list, int id, int position, int count, const int* toolbars);
void default_toolwindows(int list);
void free_toolwindows(int list);

// ---- Settings file ----------------------------------------------------------------
void read_toolwindows();
void write_toolwindows();

// ---- Life ----------------------------------------------------------------------------
// Class, tables, the list from the settings file, the strips, the Ortho and
// Attach buttons, the right-click menu; the strips are children of parent
// (null: the main window). Returns 1.
int create_toolwindows(HWND parent = nullptr);
// Writes the section, destroys menu and strips, frees everything. Returns 1.
int destroy_toolwindows();
// One strip window for every tool window of the live list.
void create_toolwindow_windows();
void destroy_toolwindow_windows();
void register_toolwindow_class();

// Places every strip in the client rectangle left..right, top..bottom and
// gives what is left for the rest of the main window.
void layout_toolwindows(int left, int right, int top, int bottom, int& out_left, int& out_top, int& out_right,
                        int& out_bottom);
void repaint_toolwindows();

// ---- Buttons -------------------------------------------------------------------------
// Sets the button of a command up (0) or pressed (1) and repaints; a
// command without a button is ignored. Returns 1.
int toolbar_setbutton(int command, int state);
// kind 1: every button live; otherwise a mode runs: every button is dead
// but the option buttons (Ortho, Attach, Snap, Reference Point) whose
// argument is 1. Returns 1.
int toolbar_setoptions(int kind, int ortho, int attach, int snap, int refpoint);
// 1 when the button of the command takes clicks.
int toolbar_buttonenabled(int command);
// The tip text (at most 79 characters); Undo and Redo name what they undo.
void toolbar_tiptext(int command, std::string& out);

// ---- Geometry ----------------------------------------------------------------------------
// The command of the button under a client point of a strip: 1 with it,
// else 0 and -1.
int toolwindow_hittest(HWND strip, int x, int y, int& command);
// The command of the button under a screen point (any strip), -1 none:
// for the hover tip window.
int toolbar_button_at(POINT screen);
int is_toolwindow(HWND hwnd);
// The record of a strip window (live list), null when it is none.
TOOLWINDOW_REC* toolwindow_of(HWND hwnd);
// The top-left corner of a button (index in its toolbar) of a toolbar at
// index k of a strip, in the strip's client coordinates; the along-strip
// start and end of each toolbar.
POINT toolwindow_buttonpos(const TOOLWINDOW_REC& tw, int toolbar_index, int button_index);
int toolwindow_toolbarend(const TOOLWINDOW_REC& tw, int toolbar_index);
// The lanes of a strip: its toolbars lie one after the other along the
// strip, and one that would run past the strip's room starts a new lane
// beside the others (a column of a left or right strip, a row of a top or
// bottom one). A strip is TOOLWINDOW_THICKNESS thick with one lane, and
// TOOLWINDOW_PITCH more for each further lane.
int toolwindow_lanes(const TOOLWINDOW_REC& tw);
int toolwindow_lane(const TOOLWINDOW_REC& tw, int toolbar_index);
int toolwindow_thickness(const TOOLWINDOW_REC& tw);
// The index of the first toolbar that ends at or beyond the client point
// along the strip, -1 beyond the last.
int toolwindow_dropindex(const TOOLWINDOW_REC& tw, int x, int y);
// Puts toolbar id into the strip at the drop index (replaces; -1 appends,
// refused with a message when the strip is full).
void toolwindow_puttoolbar(TOOLWINDOW_REC& tw, int drop_index, int toolbar);

// F1 over the strips: the help of the button under the cursor (1), else 0.
int toolwindow_help();

LRESULT ToolwindowWndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

// What the strips need of the shell above them, installed at start-up.
struct TOOLWINDOW_HOOKS {
    // The dispatcher (open_pp): a command as a menu item sends it.
    std::function<void(int command)> run_command;
    // "Undo: ..." (kind 1) or "Redo: ..." (kind 2).
    std::function<void(int kind, std::string& out)> undo_text;
    // The help topic of a command id.
    std::function<void(int command)> command_help;
    // Lays the main window out again (after the settings dialog).
    std::function<void()> layout_main;
};
TOOLWINDOW_HOOKS& toolwindow_hooks();

// ---- The Toolwindows Settings dialog -------------------------------------------------------
// Opens the dialog on a working copy and applies it on OK (flag 1 from a
// strip's menu: the world map and plan window are disabled meanwhile).
// Returns 1 (0 when the copy cannot be made).
int toolwindows_settingsdlg(HWND parent, int flag);
INT_PTR ToolwindowsSettingsDlgProc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam);
void toolwindowssettingsdlg_addtoolwindow(HWND dlg);
