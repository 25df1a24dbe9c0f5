#pragma once
// The 3D view window: a top-level window showing the shaded roof planes,
// its toolbar of drawn buttons, keys, mouse and the 110 ms tick; its copy
// to the clipboard, printing and the colour palette dialog.
#include "estimating/view3d_scene.h"  // install_view3d_strip_hooks
#include "platform/win32.h"

// Menu and toolbar command ids.
enum VIEW3D_COMMAND : int {
    V3D_CMD_CLIPBOARD = 220,
    V3D_CMD_PRINT = 221,
    V3D_CMD_CLOSE = 222,
    V3D_CMD_PALETTE = 223,
    V3D_CMD_GRID = 224,
    V3D_CMD_PANEL_LINES = 225,
    V3D_CMD_PANEL_VIEW = 226,
    V3D_CMD_DISPLAY_MODE = 227,
    V3D_CMD_FULL_ROTATION = 228,
    V3D_CMD_TOP = 214,
    V3D_CMD_OBLIQUE = 215,
    V3D_CMD_FRONT = 216,
    V3D_CMD_BACK = 217,
    V3D_CMD_LEFT = 218,
    V3D_CMD_RIGHT = 219,
};
inline constexpr UINT_PTR VIEW3D_TIMER = 2;
inline constexpr int VIEW3D_TOOLBAR_HEIGHT = 33;

int open_view3d(HWND owner, int display_mode);
HWND view3d_window();
// Destroys the view window when open.
void close_view3d_window();
void register_view3d();
void register_view3d_toolbar();
LRESULT View3DWndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT View3DToolbarWndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

// Sets the palette mode and size from the display and builds the shades.
void init_view3d_shading(HDC screen);

// One frame into the back buffer; the drawn part is invalidated.
void redraw_view3d(HWND hwnd);
void init_view3d_hdcs(HWND hwnd);
void release_view3d_hdcs(HWND hwnd);
void print_view3d(HWND hwnd);
void copy_view3d_to_clipboard(HWND hwnd);

// The colour palette dialog "PaletteDlg".
void open_palette_dialog(HWND view);
INT_PTR PaletteDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam);
void draw_palette_preview(HWND dialog, HDC dc, int red_min, int red_max, int blue_min, int blue_max,
                          int green_min, int green_max);
