#pragma once
// The program's resources (string table, menus, accelerators, dialog
// templates) are kept as text in resources/*.rc, in a small .rc-like format:
//
//   // comment, /* comment */, and lines starting with '#' are ignored
//   STRINGTABLE
//   BEGIN
//     500, "No Project is currently open."
//   END
//   <name> <TYPE> [options] BEGIN ... END     (MENU, ACCELERATORS, DIALOG ...)
//
// Strings are in double quotes; "" and \" stand for a quote, \n \t \\ and
// \xNN (a code page 1252 byte) are escapes. BEGIN/END and { } are the same.
// The texts are compiled into the program and parsed once, on first use.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32.h"

namespace rc {

struct Token {
    enum Kind { Ident, Number, String, Punct, End };
    Kind kind = End;
    std::string text;  // identifier, string contents or punctuation
    long value = 0;    // numbers
    int line = 0;
};

class Lexer {
public:
    Lexer(std::string_view text, std::string file);
    Token next();
    const Token& peek();
    // Consumes the next token when it is the punctuation/identifier given.
    bool accept(std::string_view word);
    // True for BEGIN or '{' (and consumes it).
    bool accept_begin();
    bool accept_end();
    const std::string& file() const { return file_; }

private:
    Token scan();
    std::string_view text_;
    std::size_t pos_ = 0;
    int line_ = 1;
    std::string file_;
    bool peeked_ = false;
    Token peek_;
};

// One item of a MENU resource:
//   POPUP "text" [, GRAYED ...] BEGIN ... END
//   MENUITEM "text", id [, GRAYED | INACTIVE | CHECKED | MENUBREAK | MENUBARBREAK | HELP ...]
//   MENUITEM SEPARATOR
struct MenuTemplateItem {
    std::string text;
    UINT id = 0;
    UINT flags = 0;  // MF_POPUP, MF_SEPARATOR, MF_GRAYED, MF_DISABLED, MF_CHECKED, ...
    std::vector<MenuTemplateItem> popup;
};

// DIALOG / DIALOGEX:
//   name DIALOG[EX] x, y, cx, cy
//   STYLE ... | ...     EXSTYLE ...     CAPTION "text"     FONT 8, "MS Sans Serif"
//   MENU name           CLASS "name"
//   BEGIN
//     LTEXT | RTEXT | CTEXT | PUSHBUTTON | DEFPUSHBUTTON | CHECKBOX | AUTOCHECKBOX |
//     RADIOBUTTON | AUTORADIOBUTTON | GROUPBOX | ICON   "text", id, x, y, cx, cy [, style [, exstyle]]
//     EDITTEXT | LISTBOX | COMBOBOX | SCROLLBAR          id, x, y, cx, cy [, style [, exstyle]]
//     CONTROL "text", id, "class", style, x, y, cx, cy [, exstyle]
//   END
// Styles are names (WS_, DS_, BS_, SS_, ES_, LBS_, CBS_, SBS_, UDS_) or
// numbers joined with '|'; "NOT name" takes a default style away. Each
// statement adds its class's usual styles, as the Windows resource
// compiler does (WS_TABSTOP on buttons and edits, WS_BORDER on edits and
// list boxes, ...).
struct DialogItem {
    std::string class_name;  // "BUTTON", "EDIT", ..., or a registered class
    std::string text;
    int id = 0;
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    DWORD style = 0;
    DWORD ex_style = 0;
};

struct DialogTemplate {
    std::string name;  // as written in the resource
    DWORD style = 0;
    DWORD ex_style = 0;
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    std::string caption;
    int font_points = 8;
    std::string font_face = "MS Sans Serif";
    std::string menu;
    std::string class_name;
    std::vector<DialogItem> items;
};

// ACCELERATORS entries:  event, id [, ASCII | VIRTKEY] [, NOINVERT] [, ALT] [, SHIFT] [, CONTROL]
// where event is "A" (with VIRTKEY the key A; else the character), "^A"
// (Ctrl+A as a character), a number or a VK_ name.
//
// File references:  name CURSOR "file", name ICON "file", name BITMAP "file".
//
// Cursor pictures, inline:
//   name CURSOR hot_x, hot_y
//   BEGIN
//     "....XX...."      one string a row, all rows as wide,
//     "...XooX..."      '.' transparent, 'X' black, 'o' white
//   END
// The hot spot is a pixel of the picture (column, row from the top left).
// A name holding other characters than letters, digits and '_' ("CrossCursor_+")
// is written in quotes.
//
// Bitmap pictures, inline (toolbar buttons):
//   name BITMAP
//   BEGIN
//     "..XXgg.."        one string a row, all rows as wide, one letter a
//   END                 pixel of the fixed palette (BITMAP_PALETTE)
//   name BITMAP PRESSED base    the base picture drawn pushed in
//   name BITMAP GREYED base     the base picture drawn greyed
// The derived pictures are made from the base when loaded; the base's
// outermost two rows and columns are its frame.
inline constexpr const char* BITMAP_PALETTE_CHARS = ".XogwrRbBGlynmcO";
// 0xRRGGBB of each palette letter: '.' button face, 'X' black, 'o' white,
// 'g' dark grey, 'w' light grey, 'r' dark red, 'R' red, 'b' dark blue,
// 'B' light blue, 'G' dark green, 'l' light green, 'y' yellow, 'n' brown,
// 'm' magenta, 'c' cyan, 'O' orange.
inline constexpr unsigned BITMAP_PALETTE[16] = {0xC0C0C0, 0x000000, 0xFFFFFF, 0x808080, 0xE0E0E0, 0x800000,
                                                0xFF0000, 0x000080, 0x3090FF, 0x008000, 0x30E030, 0xFFFF00,
                                                0x804000, 0xC000C0, 0x00C0C0, 0xFF8000};

struct BitmapImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned> pixels;  // 0xRRGGBB row by row from the top

    unsigned at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

struct CursorImage {
    enum Pixel : unsigned char { Transparent, Black, White };
    int width = 0;
    int height = 0;
    int hot_x = 0;
    int hot_y = 0;
    std::vector<Pixel> pixels;  // row by row from the top

    Pixel at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Resource names are identifiers or numbers, compared case-insensitively.
struct Resources {
    std::map<UINT, std::string> strings;
    std::map<std::string, std::vector<MenuTemplateItem>> menus;  // by resource_key
    std::map<std::string, std::vector<ACCEL>> accelerators;
    std::map<std::string, DialogTemplate> dialogs;  // by resource_key
    std::map<std::string, std::map<std::string, std::string>> files;  // type -> key -> file
    std::map<std::string, CursorImage> cursors;  // inline cursor pictures by resource_key
    std::map<std::string, BitmapImage> bitmaps;  // inline bitmap pictures by resource_key
    // Derived bitmaps: key -> (PRESSED or GREYED, the base's key).
    std::map<std::string, std::pair<std::string, std::string>> derived_bitmaps;
    std::vector<std::string> errors;  // "file:line: message"
};

// The key a resource is kept under: its name upper-cased, "#n" for a
// numeric name (MAKEINTRESOURCE or a number in the text).
std::string resource_key(LPCSTR name);

// The file a CURSOR/ICON/BITMAP resource refers to, or null.
const std::string* find_file_resource(const std::string& type, LPCSTR name);

// The inline picture of a CURSOR resource, or null.
const CursorImage* find_cursor_image(LPCSTR name);

// The picture of a BITMAP resource (inline or derived), false when there
// is none.
bool find_bitmap_image(LPCSTR name, BitmapImage& out);

// The value of a style name ("WS_CHILD", "BS_AUTOCHECKBOX"); false when
// unknown.
bool style_by_name(const std::string& name, DWORD& value);

// The virtual-key code of a VK_ name ("VK_F1"), 0 when unknown.
int virtual_key_by_name(const std::string& name);

// All resources, parsed once.
const Resources& resources();

// Parses one resource text into res (used by resources() and by tests).
void parse(std::string_view text, const std::string& file, Resources& res);

}  // namespace rc

// Copies string-table text id into buffer (at most size - 1 characters and
// a terminating zero); returns the number of characters copied, 0 when the
// id does not exist.
int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size);

// A bitmap of the BITMAP resource name (an inline or derived picture, 32
// bits a pixel); null when there is none. DeleteObject releases it.
HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name);
