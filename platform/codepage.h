#pragma once
// Text inside the program is single-byte code page 1252; these convert at
// the edges where text leaves it (screen, clipboard, file names shown).
#include <string>
#include <string_view>

std::string cp1252_to_utf8(std::string_view text);
// Characters with no 1252 byte become '?'.
std::string utf8_to_cp1252(std::string_view text);
// The code page 1252 byte of one Unicode character; -1 when it has none.
int cp1252_from_unicode(char32_t cp);
