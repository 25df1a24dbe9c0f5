#pragma once
// The X11 back end: one X window per visible top-level window showing the
// window's surface, input from the X server into the window manager's
// queue, the CLIPBOARD selection serving what the program copied.
//
// Captioned top-level windows get the desktop's window-manager frame in
// place of the layer's own caption and border: their X window shows the
// surface without them (menu bar, client area and scroll bars). Windows
// without a caption (menus, drop-downs, tips, splash) are override-redirect
// and show the whole surface. With no window manager running, every window
// shows its whole surface, the layer's caption included.
#include <string>

#include "platform/win32.h"

namespace x11 {

// Opens the display (the DISPLAY variable when name is null) and installs
// the X11 back end in place of the one in force. False, with the reason
// in error, when the display cannot be opened.
bool install(const char* display_name, std::string* error);

// True while the X11 back end is the one in force.
bool active();

// The X window showing a top-level window, 0 when none (tests).
unsigned long window_of(HWND hwnd);

// Copies everything waiting to be shown to the display and waits until the
// server has it (tests, before reading the screen back).
void sync();

}  // namespace x11
