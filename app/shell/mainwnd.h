#pragma once
#include "model/winutil.h"
// The main window: frame of the program and the plan view at once. It
// lays out the fixed bars, builds the shell at creation and tears it down
// at destruction, and routes plan-view input to the running mode through
// the mode framework (planview/modes/modes.h); commands go to open_pp
// (app/shell/commands.h).
#include <array>
#include <cstdint>
#include <string>

#include "planview/modes/modes.h"
#include "planview/draw/viewmap.h"
#include "platform/mousepos.h"
#include "platform/win32.h"

inline constexpr const char* MAIN_CLASS = "VANTREL:MAIN";
inline constexpr const char* PRODUCT_NAME = "Vantrel";
inline constexpr const char* VERSION_TEXT = "9.18";
inline constexpr int BUILD_NUMBER = 418;

// The program-wide state of the shell.
struct SHELL_STATE {
    HINSTANCE instance = nullptr;
    // Window handles.
    HWND main = nullptr;
    HWND cmdline = nullptr;
    HWND upcoord = nullptr;
    HWND lowcoord = nullptr;
    HWND giline = nullptr;
    HWND smartmouse = nullptr;
    HWND hscrollback = nullptr;
    HWND vscrollback = nullptr;
    // The plan view's back buffer (null until it is first needed: see
    // plan_backbuffer) and the plan area (client pixels).
    HBITMAP backbuffer = nullptr;
    RECT plan_area{};
    RECT laid_frame{};  // the main window's screen rectangle at the last layout
    std::int32_t f1_on_menu = 0;
    // Drag-pan state.
    bool panning = false;
    WORLD_WINDOW pan_window{};
    std::int16_t pan_x0 = 0;
    std::int16_t pan_y0 = 0;
    // Mouse-wheel accumulator.
    std::int16_t wheel_accum = 0;
    // The saved placement of the secondary windows is still to be read.
    int window_settings_due = 1;
    int is_nt = 1;
    COLORREF windowtext_color = 0;
    COLORREF btnface_color = 0;
    HBRUSH btnface_brush = nullptr;
    // The plot preview is open: no layout.
    int plot_preview_open = 0;
    // Layouts done (the first show lays the window out).
    int layouts = 0;
    // The main window is being destroyed.
    int destroying = 0;
};
SHELL_STATE& shell_state();
// The plan view's back buffer, made now when it was not yet needed.
HBITMAP plan_backbuffer();

LRESULT MainWndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

// The WM_SIZE layout of the bars, the plan area and the back buffer.
void layout_mainwindow(HWND hwnd, int size_type);
// The title: "Vantrel" [" 9.18 (Build 00418)"] ["    Project [DIR/NAME]"],
// set on the main window by set_maintitle (model/shellhooks.h, which
// the main window installs).
std::string main_title_text();
void update_maintitle();
// The main window's saved placement ("window_show", "window_x", ...).
void read_windowplacement(int& show, RECT& rect);
void write_windowplacement(HWND hwnd);
// The undo history as the menus show it: the position, the last entry and
// an entry's label.
int undo_index();
int undo_count();
std::string undo_label(int entry);
// The tooltips of the Undo (kind 1) and Redo buttons.
void undo_redo_text(int kind, std::string& out);
// Sets the Undo and Redo items of a menu; popup 1 for the right-click menu.
void set_undo_redo_items(HMENU menu, int popup);

// Copies a text file to the clipboard as CF_TEXT; 1 when copied.
int textfile_toclipboard(const char* file_name);
// Copies the plan area of the back buffer to the clipboard as CF_BITMAP.
void screenimage_toclipboard(HWND hwnd);

// Whether a project is open (the store's flag).
bool project_is_open();
