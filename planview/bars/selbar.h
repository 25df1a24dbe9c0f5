#pragma once
// The selection bar ("VANTREL:GILINE", the main window's top row): the
// current roof section, detail and object, each in a combo box, and four
// painted buttons: "Section:", "Detail:" and "Object:" start the picking
// mode 14 for that thing; "Quick Draw" opens the drawing templates and
// underlay switches. While a mode runs the bar is disabled.
#include <string>

#include "platform/win32.h"

// Control ids of the boxes.
inline constexpr int GI_SECTIONBOX = 50;
inline constexpr int GI_DETAILBOX = 51;
inline constexpr int GI_OBJECTBOX = 52;
inline constexpr int GI_BUTTONS = 4;

LRESULT GilineWndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
// The bar once created (null before and after).
HWND giline_window();

void giline_enable();
void giline_disable();
// Focus to the section box's edit field (0) or the detail box (6).
void giline_focus(int which);

// Refill a box from the project (empty with none open).
void giline_fill_sections();
void giline_fill_details();
void giline_fill_objects();
// Select the current section, detail (none for -1) and object.
void giline_select_section();
void giline_select_detail();
void giline_select_object();
// All three boxes filled and selected again.
void giline_refill();

// Makes a section current by name (trimmed, ignoring case): a different
// one becomes current and highlighted, with no detail; redraw 1 redraws.
// Returns 0.
int giline_apply_section(const char* name, int redraw);

// For every window that takes a click while an edit of the bar may be
// open: 1 when none is open (the click goes on); otherwise the bar accepts
// (flag 0, a left click) or cancels (flag 1, a right click) the edit, the
// focus goes to the main window, and 0 (the click is used).
int giline_finish_edit(int flag);

// The entry text of a section: kind prefix ("[P] " for the root, "[R] "
// regular ...) and the name.
std::string giline_section_entry(char kind, const char* name, bool root);

// State the tests and the painting read.
struct GILINE_STATE {
    int edit_open = 0;
    int detail_dropped = 0;
    int object_dropped = 0;
    int disabled = 0;
    int pressed[10] = {};
    int pressed_count = 0;
    int held = -1;       // the button pressed with the mouse
    int held_down = 0;   // drawn pressed
    int hovered = -1;
};
const GILINE_STATE& giline_state();
// 1 when the button is in the pressed set.
int giline_button_pressed(int index);
// A button's rectangle in the bar's client area.
RECT giline_button_rect(int index);
// The button under a client point of the bar, -1 for none.
int giline_button_at(POINT client);
// The name of a button (source -3: string id 35 + index, at most 79
// characters); empty for any other source.
void giline_buttontext(char* out, int source, int index);
