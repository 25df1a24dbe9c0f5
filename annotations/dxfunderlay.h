#pragma once
// The user's side of the DXF underlay: importing a DXF file, re-importing
// it when its project opens again, closing it, its keys in the project
// settings, its scale (by a number or by two measured points, mode 74),
// moving it (mode 68), its visible layers, and keeping its size in feet
// when the project scale changes.
#include <string>

#include "platform/win32.h"

// Command 6910 "Import DXF Image...".
int open_dxf(HWND main);
// Re-imports the open project's underlay from its settings (when the
// setting auto_importdxf is on): 1 when it did.
int autoimportdxf_fn(HWND window);
// Command 6921 "Close DXF Image...": 1 when the underlay was closed.
int closedxf_fn(HWND main);
// The underlay's keys of the project settings ("dxf_name", "dxf_importtext",
// "dxf_scale", "dxf_offsetx", "dxf_offsety"); the defaults without one.
void write_dxfsettings();
// Applies the properties scale: every coordinate times the current scale
// over it, the underlay placed and framed again. Always 1.
int update_dxfprops(HWND window);
// After a change of the project scale: every coordinate times new / old,
// in place, so that the underlay keeps its size in feet and its place
// under the plan. 1 when it rescaled.
int rescale_dxfimage(HWND window, double old_scale);
// Command 6923 "DXF Image Properties...": starts mode 74.
int dxfprops_fn(HWND main);
// Frees the underlay, forgets its file and hides it (before another
// project opens, at close and at exit).
void free_dxfimage();
// 1 while an underlay is imported (DrawDlg enables its layers button).
int dxf_underlay_loaded();
// "DXFLayersDlg": the visible layers; 1 when confirmed.
int dxflayers_dialog(HWND owner);
INT_PTR DXFLayersDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam);
// "DXFPropsDlg": 1 OK, 2 Specify Scale, 0 Cancel.
INT_PTR DXFPropsDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam);
int run_dxfpropsdlg(HWND owner);

// A "dxf_name" read from the project settings that the re-import may
// open: an absolute path without ".." or control characters whose file
// name ends in ".DXF". Anything else (a damaged or hostile settings file)
// is not followed.
bool is_dxf_underlay_path(const std::string& path);

// The modes (68 Move DXF Image, 74 DXF Image Properties).
LRESULT cv_movedxf(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT cv_dxfprops(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);
inline constexpr int MODE_MOVEDXF = 68;
inline constexpr int MODE_DXFPROPS = 74;

// Joins the underlay to the project life cycle, the plan view and the
// mode table (the shell calls it at start-up).
void dxf_install();
