#pragma once
// What the editor's dialog, its canvas window and the canvas's mouse
// handling share while the editor is open.
#include "output/quote/quoteeditor.h"
#include "platform/win32.h"

struct QUOTE_EDITOR_STATE {
    HWND dialog = nullptr;
    HWND canvas = nullptr;
    HBITMAP back = nullptr;  // the canvas back buffer
    HPALETTE palette = nullptr;  // the 3D palette on a palette display
    HMENU add_menu = nullptr, insert_menu = nullptr, pages_menu = nullptr;
    HMENU context_menu = nullptr;  // the item menu on show
    int drag = QUOTE_DRAG_NONE;
    // The head item's placement when the gesture began; all -1 when the
    // gesture made the item (cancelling removes it).
    QUOTE_PLACEMENT saved{-1, -1, -1, -1};
};
QUOTE_EDITOR_STATE& quote_editor_state();

// The canvas's mouse messages and commands.
void quote_canvas_mouse(HWND canvas, UINT msg, LPARAM lparam);
void quote_canvas_command(HWND canvas, int id);
