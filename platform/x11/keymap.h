#pragma once
// Keyboard translation of the X11 back end: X keysyms to virtual-key codes
// and to the code page 1252 characters they type. Pure tables, no display.
#include <cstdint>

namespace x11 {

// The virtual-key code of a key: its keysym first (the unshifted keysym of
// the key, or the shifted one for keypad keys), then, for keys a national
// layout puts other characters on, the key's position (evdev keycode).
// 0 when the key has no virtual key (it is ignored).
int vk_from_keysym(std::uint32_t keysym);
int vk_from_keycode(unsigned keycode);

// The keysym a virtual key is typed with (tests driving real input); 0
// when none.
std::uint32_t keysym_from_vk(int vk);

// The character (code page 1252) a keysym types: -1 when none (function,
// cursor and modifier keys), control characters for Return, Tab, Escape
// and BackSpace. `ctrl` held (without AltGr) turns letters into control
// codes (Ctrl+A = 1) and other printable characters into none, as on the
// original system. Characters outside code page 1252 type none.
int cp1252_from_keysym(std::uint32_t keysym, bool ctrl = false);

// The Unicode code point of a keysym, 0 when it has none.
char32_t unicode_from_keysym(std::uint32_t keysym);

}  // namespace x11
