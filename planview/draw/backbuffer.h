#pragma once
// The device-context side of the back buffers (HDC_KIND, app/viewmap.h):
// the window and bitmap each surface owns, and opening and closing a
// memory device context on them.
#include <functional>

#include "platform/win32.h"

// Each surface window sets its own window and back-buffer bitmap (a null
// bitmap: drawing goes nowhere, as for the plot preview during a plot
// without its dialog).
void set_backbuffer_surface(int kind, HWND window, HBITMAP bitmap);
// The same with the bitmap made by `make` when it is first needed (drawn
// into, painted to the window, asked for): a buffer nobody draws into or
// looks at is never made. The maker hands the bitmap's ownership back to
// its surface window.
void set_backbuffer_maker(int kind, HWND window, std::function<HBITMAP()> make);
// The surface's bitmap, made now if it was left to its maker; null when
// there is none.
HBITMAP backbuffer_bitmap(int kind);

// A new bitmap compatible with the window, width x height (at least 1 x 1),
// filled with the brush.
HBITMAP create_filled_bitmap(HWND window, int width, int height, HBRUSH brush);

// A memory device context with the surface's back buffer selected, set up
// for drawing (stock black pen, null brush, the standard font, transparent
// background, R2_COPYPEN, TA_BOTTOM); kinds 1 and 2 remember it for the
// paint handlers.
HDC open_backbuffer_dc(int kind);
// Restores the context, deletes it and repaints the surface at once.
void close_backbuffer_dc(HDC hdc, int kind);
// The height of the world map's button strip at the bottom of its client
// area, which a repaint of its picture leaves alone.
inline constexpr int WORLDMAP_BUTTONSTRIP = 24;

// Invalidates the surface window without erasing and updates it at once
// (the world map less its button strip); nothing for a surface without a
// window or bitmap.
void repaint_backbuffer_surface(int kind);

// The WM_PAINT of a surface window: copies the invalid part of its back
// buffer bitmap to the window. While the surface's drawing context holds
// the bitmap, it is swapped out for the copy and back in afterwards.
void paint_backbuffer(HWND hwnd, HBITMAP bitmap, int kind);

// The open memory context of kind 1 or 2, null when none is open.
HDC remembered_mem_hdc(int kind);
