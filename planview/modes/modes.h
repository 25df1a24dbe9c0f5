#pragma once
// Interactive modes: every drawing and editing command runs as a mode, a
// procedure that receives the plan view's mouse, key and digitizer input
// from the main window until it ends.
//
// The mode table: MODE_NUM 0..86, one procedure per number (0 is the idle
// mode, built here). The owners of the modes register their procedures at
// start-up (the shell installs them); a number without a procedure, and
// any number above 86, drops its messages. Three sub-modes take all input
// while they run, in this order: select detail, select (the F2 walk), the
// object walk.
//
// Starting: a command sends UM_STARTMODE (LOWORD mode, HIWORD sub-option)
// to the main window, which calls modes_on_startmode; the mode's procedure
// then starts. Ending: the procedure calls end_mode; the main window calls
// modes_on_endmode, which forwards UM_ENDMODE (the procedure frees its
// state and calls mode_finish_ui) and makes the idle mode current again,
// or gives the plan back to the mode the Reference Point mode interrupted.
#include <cstdint>
#include <string>
#include <string_view>

#include "model/sections.h"
#include "platform/win32.h"

// ---- The mode table --------------------------------------------------------
inline constexpr int MODE_IDLE = 0;
inline constexpr int MODE_REFPOINT = 15;
inline constexpr int MODE_LAST = 86;

using MODEPROC = LRESULT (*)(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);

// Sets the procedure of a mode number (1..86; null removes it). The idle
// mode's procedure is idle_mode_proc and cannot be replaced.
void register_modeproc(int mode, MODEPROC proc);
// The procedure of a mode number, null when it has none.
MODEPROC modeproc_of(int mode);

// ---- Sub-modes ---------------------------------------------------------------
enum SUBMODE : int {
    SUBMODE_SELECTDETAIL = 0,  // cv_selectdetail
    SUBMODE_SELECT = 1,        // cv_selectmode: the F2 walk and Tab selection
    SUBMODE_OBJECTWALK = 2,    // the object walk of the roof objects
};
// The procedure of a sub-mode (null: its messages are dropped while it is
// active).
void register_submode(SUBMODE which, MODEPROC proc);
// The flags of select detail and select (set by their start routines,
// cleared when they answer); the object walk's flag belongs to the roof
// objects, read through the installed reader (none: never active).
int selectdetail_active();
int selectmode_active();
void set_selectdetail_flag(int on);
void set_selectmode_flag(int on);
void set_objectwalk_reader(int (*active)());
int objectwalk_running();
// 1 while any of the three sub-modes is active.
int submode_active();

// ---- The current mode --------------------------------------------------------
struct MODE_STATE {
    std::int32_t mode_num = 0;         // MODE_NUM, 0 idle
    std::int32_t pushed_mode = 0;      // the mode mode 15 interrupted, 0 none
    std::int32_t refpoint_active = 0;  // 1 while mode 15 runs
    // What the interrupted mode had: its class cursor and help topic (its
    // prompt is kept by prompt_save).
    HCURSOR saved_cursor = nullptr;
    int saved_topic = 0;
};
MODE_STATE& mode_state();
int current_mode();
void set_current_mode(int mode);

// The router: the message goes to the active sub-mode, else to the current
// mode's procedure; the result is the procedure's (0 when dropped).
LRESULT dispatch_modeproc(HWND window, UINT msg, WPARAM wparam, LPARAM lparam);

// start_mode sends UM_REFPOINTENTER first for mode 15, then UM_STARTMODE
// ((sub << 16) | mode) to the main window; the result of the last send.
LRESULT start_mode(int mode, int sub);
// Sends UM_ENDMODE to the main window.
void end_mode();

// The main window's handling of UM_STARTMODE and UM_ENDMODE. Starting a
// mode other than 15 while another runs ends the running one (and one it
// interrupted) first, keeping the new command's help topic; mode 15 pushes
// the running mode instead (its prompt, class cursor and topic saved, topic
// 1004). Ending: the object walk's end leaves the mode running; mode 15
// pops back to the pushed mode (prompt, cursor and topic restored, then
// UM_RESETCURSOR, UM_REFPOINTLEAVE and a fresh mouse move) or to idle;
// any other mode returns to idle with no topic.
void modes_on_startmode(HWND main, WPARAM wparam, LPARAM lparam);
void modes_on_endmode(HWND main, WPARAM wparam, LPARAM lparam);
// Ends the running mode, and a mode it interrupted, before another starts.
void end_running_modes(HWND main);

// ---- Around a mode -----------------------------------------------------------
// Greys and enables every top-level item of the main menu.
void disable_menubar();
void enable_menubar();
// The user-interface half of ending a mode: arrow cursor (shown at once
// over the plan), empty prompt, menus, selection bar and tool buttons
// enabled; kind 0 releases the command's tool button id, kind 1 the
// selection-bar button id.
void mode_finish_ui(int kind, int id);
// Sends the window a mouse move at the cursor's client position, so that
// the mode redraws its figures after a key, dialog or digitizer change.
void refresh_mousemove(HWND window);
// Moves the mouse cursor to a world point when its pixel lies inside the
// plan area (1); else leaves it (0).
int set_cursor_world(HWND window, double x, double y);
// The keys every mode shares (13 to 40): Enter clicks at the cursor (in
// the plan area), Esc right-clicks, arrows, Home, End, PgUp and PgDn move
// the cursor by whole snap steps (one inch with snap 0) from the snapped
// cursor point relative to the origin, at least one pixel.
void mode_defaultkeys(HWND window, int key, double origin_x, double origin_y);

// ---- The idle mode -------------------------------------------------------------
LRESULT idle_mode_proc(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);

// ---- The F2 walk request ----------------------------------------------------------
struct WALKLIST_REQUEST {
    std::int32_t kind = 0;
    std::int32_t value = 0;
    std::int32_t option = 0;
    std::int32_t result = 0;   // 0 at start; set by the walk
    POINT_REC point;           // the chosen point
    POINT_REC partner;         // its partner
};
WALKLIST_REQUEST& walklist_request();
// Stores the request, clears its result, sets the select sub-mode flag and
// sends UM_WALKLIST to the main window.
void walklist_start(int kind, int value, int option);
void walklist_get_point(POINT_REC& out);
void walklist_get_partnerpoint(POINT_REC& out);

// ---- Control subclasses for dialogs ---------------------------------------------
// The edit field of a combo box (the child at client point 5,5) turns
// lower case to upper case and takes only the characters of names (the
// period only with allow_period 1; with 2, a path: periods and slashes).
void subclass_nameedit(HWND combo, int allow_period);
// True when text is not empty and each of its characters is one a name
// edit with allow_period takes (letters of either case).
bool is_name_text(std::string_view text, int allow_period);
// The same filter on an edit control itself.
void subclass_nameedit_control(HWND edit, int allow_period);
// Shift+click on a multiple-selection list box selects (or clears, as the
// caret item is) the range from the caret item to the clicked one.
void subclass_rangelistbox(HWND listbox);
