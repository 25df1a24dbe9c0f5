#pragma once
// What the X11 back end serves for the program's clipboard contents. Pure
// conversions, no display.
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32.h"

namespace x11 {

// CF_TEXT (code page 1252, CR LF lines) as UTF8_STRING: UTF-8 with LF
// lines, as other programs on the desktop expect.
std::string clipboard_utf8(std::string_view cp1252);
// The same as STRING (ISO Latin-1, LF lines); characters Latin-1 lacks
// become '?'.
std::string clipboard_latin1(std::string_view cp1252);
// CF_BITMAP as a PNG file; false for a bitmap that is gone or empty.
bool clipboard_png(HANDLE bitmap, std::vector<unsigned char>& png);

}  // namespace x11
