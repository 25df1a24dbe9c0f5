#pragma once
// Message boxes. Where a box goes depends on the back end in force:
//  - the scripted back end of the tests records every box and answers it
//    from the answers a test queued (see msgbox_script below);
//  - an unattended run (no display, the regression run) writes the caption
//    and text to standard error and takes the box's default button;
//  - the windowed back end shows a real box.
#include <functional>
#include <string>
#include <vector>

#include "platform/win32.h"

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

namespace msgbox {

// The button a box returns when nobody answers it: the button picked by
// its MB_DEFBUTTONn flag among the buttons of its type.
int default_button(UINT type);

// The buttons of a box type, left to right (IDOK, IDCANCEL, IDYES, ...).
std::vector<int> buttons(UINT type);

// Shows a box and returns the id of the button chosen.
using Presenter = std::function<int(HWND owner, const std::string& text,
                                    const std::string& caption, UINT type)>;

// The window a box belongs to: the top-level window of the one given, or,
// when none is given, the active window or else the program's main window
// (null when the program shows none). The box is owned by it: above it,
// and it disabled while the box is up.
HWND owner_of_box(HWND given);

// Installs the presenter of a windowed back end; an empty one restores the
// unattended behaviour (standard error, default button).
void set_presenter(Presenter presenter);

}  // namespace msgbox

// The tests' hooks: while scripting is on, MessageBoxA shows nothing; it
// records the box and returns the next queued answer.
namespace msgbox_script {

struct Box {
    std::string caption;
    std::string text;
    UINT type = 0;
    int result = 0;
    HWND owner = nullptr;  // the window the box belongs to (owner_of_box)
};

// Turns scripting on (clearing the record and the queue) or off.
void begin();
void end();
bool active();

// Queues the answer of the next box. When text_part is not empty the box's
// text must contain it, or the box is reported as unexpected.
void expect(int answer, std::string text_part = {});

// Boxes shown since begin(), oldest first; clear_shown() forgets them.
const std::vector<Box>& shown();
void clear_shown();

// Answers queued and not yet taken.
std::size_t pending();

// Called for a box that no queued answer was meant for (none left, or the
// text did not match); the box then returns its default button.
void set_unexpected_handler(std::function<void(const Box&)> handler);
std::function<void(const Box&)> unexpected_handler();

}  // namespace msgbox_script
