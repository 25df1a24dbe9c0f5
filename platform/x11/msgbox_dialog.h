#pragma once
// Message boxes on a display: a dialog the dialog manager builds from a
// template made for the box (text, one push button per answer).
#include <string>

#include "platform/resource.h"
#include "platform/win32.h"

namespace x11 {

// The template of a box: its size follows from the text (dialog units,
// about 4 per character and 8 per line, wrapped at 280), the buttons
// centred below it, the default one by MB_DEFBUTTONn.
rc::DialogTemplate message_box_template(const std::string& text, const std::string& caption, UINT type);

// Shows the box, modal to owner's top-level window, and returns the button
// chosen (the presenter the X11 back end installs).
int present_message_box(HWND owner, const std::string& text, const std::string& caption, UINT type);

}  // namespace x11
