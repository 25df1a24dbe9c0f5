#pragma once
// The "Plan Image" window: a small popup over the main window that shows
// the plan image at one image pixel per screen pixel around the pixel
// under the cursor (the marker), with a cross-hair through its centre.
// Every mode moves the marker on mouse moves; the right button opens its
// corner menu.
#include <cstdint>

#include "platform/win32.h"

inline constexpr const char* PLANWINDOW_CLASS = "VANTREL:PLAN";
// The popup menu's command ids: corners 100..103, "&Close" 104.
inline constexpr int PLANWINDOW_CMD_FIRSTCORNER = 100;
inline constexpr int PLANWINDOW_CMD_CLOSE = 104;

// Registers the window class (start-up).
void register_planwindow(HINSTANCE instance);
// Creates the (hidden) window at its stored place, owned by the main
// window, when there is none; the main window stays active.
void create_planwindow();
// Destroys it; its place and size go to the settings (exit).
void destroy_planwindow();
// 1: shows it without activating it, kept on the work area, when
// "planwindow_show" is 1 and a plan image is loaded; 0 hides it. Nothing
// without the window.
void show_planwindow(int show);
// Enables or disables it (around modal dialogs); nothing without it.
void planwindow_enable(int enable);
// Moves the marker to the image pixel under world point (x, y) and
// repaints; 0 when the window does not exist.
int update_planwindow(double x, double y);

LRESULT PlanWndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
// Paints the magnifier into dc (the window's client area).
void paint_planwindow(HWND hwnd, HDC dc);

// The window, null while there is none; its marker pixel.
HWND planwindow_handle();
void planwindow_marker(std::int32_t& column, std::int32_t& row);
