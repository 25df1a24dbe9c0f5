#pragma once
#include "model/gdiobjects.h"
#include "model/winutil.h"
// The plan cursor by mode, the frames of bars and buttons, and (through
// model/gdiobjects.h) the shared colours, brushes, pens and fonts.
#include <string>

#include "platform/gdi.h"
#include "platform/win32.h"

// CURSOR_KIND: the plan cursor of set_modecursor.
enum CURSOR_KIND : int {
    CURSOR_ARROW = 0,
    CURSOR_CROSS = 2,
    CURSOR_SELECT = 3,
    CURSOR_CROSS2 = 4,
};
// The cursor resource of kind ("CrossCursor", "SelectCursor3_+", ...) for
// the plan background and cursor settings; empty for the system arrow.
std::string modecursor_name(int kind);
// Makes the cursor of kind the main window class's cursor and shows it at
// once when the mouse is over the main window's plan area (the pixel area
// of the view window, edges inclusive). The named cursor comes from the
// program's resources (resources/app_cursors.rc); other kinds get the
// system arrow. plan_cursor_name is the resource chosen (empty for the
// arrow).
void set_modecursor(int kind);
const std::string& plan_cursor_name();

// A read-out panel and a push-button face, drawn with the shared objects;
// the device context keeps the pen and brush it had.
void draw_sunkenframe(HDC hdc, int left, int top, int right, int bottom, int dx, int dy);
void draw_buttonframe(HDC hdc, int left, int top, int right, int bottom, int pressed);

