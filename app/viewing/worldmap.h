#pragma once
// The world map: a small popup "Map" over the main window that shows the
// whole drawing (the scroll range) at one uniform scale with the plan
// view's window marked. A left click centres the plan view there (mode
// Pan) or starts a zoom rectangle (mode Zoom); the strip "Zoom" / "Pan" at
// its bottom chooses; the right button opens its corner menu.
#include <cstddef>

#include "platform/win32.h"

inline constexpr int WORLDMAP_STRIP = 24;

LRESULT WorldmapWndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT WorldmapbuttonsWndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
void register_worldmapbuttons();

void worldmap_show(int on);
// After the main window changed its size or place (old_frame: its screen
// rectangle before): a map that lay over the main window is kept inside
// the plan area (screen rectangle), moved as little as it needs; every map
// stays on the work area.
void worldmap_follow_main(const RECT& old_frame, const RECT& plan_area);
// The map window, null while closed.
HWND worldmap_window();
// Installs the map's operations into the project store's hooks (with the
// scroll bars' update) at start-up.
void install_worldmap_hooks();

// Redraws the map into its back buffer and the window. The picture under
// the plan view's outline is drawn from the plan's records only when they,
// the map's size or scale or the colours changed since it was drawn last
// (or a plan image lies under it); otherwise the kept picture is copied.
void worldmap_draw();
// Lets the kept picture go: the next drawing draws it afresh.
void worldmap_forget_picture();
// How many times the map's picture was drawn from the plan's records.
std::size_t worldmap_pictures_drawn();
// Centres the plan view on the world point of a map pixel.
void worldmap_center(int px, int py);
// The plan view shows the rectangle between two map pixels.
void worldmap_zoomrect(int x1, int y1, int x2, int y2);

// The map geometry: the map area's size (client less the strip) and the
// world units per pixel; false when the map is closed or empty.
bool worldmap_geometry(int& width, int& height, double& scale);
// The popup menu's command ids: corners 100..103, "&Close" 104.
inline constexpr int WORLDMAP_CMD_FIRSTCORNER = 100;
inline constexpr int WORLDMAP_CMD_CLOSE = 104;
