#pragma once
// Quote templates: the layout of a printed quote, up to ten pages of items
// placed in inches on the report printer's printable area, and its *.QUO
// file.
//
// The *.QUO file, little-endian, no padding:
//   0   4  i16 9, i16 8 (read back without comparing)
//   4  ..  the item records of page 1; then, for each further page, i32 99
//          and that page's records. No marker after the last page, no page
//          count: one empty page is the four header bytes alone.
// An item record: i32 type, f64 x1, y1, x2, y2 (36 bytes), then its data:
//   1 line          i32 colour, i32 width, i32 style                    12
//   2 fixed text    LOGFONT (60), i32 n, n text bytes, i32 size     68 + n
//   3 variable      LOGFONT (60), i32 variable, i32 size                68
//   4 graphic       char[260] path, i32 scale                          264
//   5 3D view       f64 tilt, pan, distance, i32 grid, i32 panel lines  32
//   6 2D view       i32 mode                                             4
//   7 report        char[21] template name, LOGFONT (60), i32 size      85
//   8 text file     char[260] path, LOGFONT (60), i32 size             324
//   9 multi object  i32 n, then n nested records (no markers)   4 + records
//  10 header        LOGFONT (60), char[20] name, i32 size               84
// LOGFONT is the 60 bytes of LOGFONTA field by field (five i32, eight
// bytes, the 32-byte face name). Character fields are stored whole, the
// bytes after their terminator included; read back, each is ended at its
// last byte. A fixed text's n outside 0..256 and a multi object inside a
// multi object are damage: the editor never makes them. So are placements
// that are not numbers or lie past QUOTE_MAX_INCHES (the second corner
// QUOTE_MAX_EXTENT), graphic scales outside 1..QUOTE_MAX_SCALE, text sizes outside
// 1..QUOTE_MAX_POINTS, character widths outside 0..QUOTE_MAX_POINTS and 3D
// views of a tilt or pan past a full turn or a zoom factor outside (0, 100];
// these are named in their own message.
#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/gdi.h"
#include "platform/win32.h"

enum QUOTE_ITEM_TYPE : std::int32_t {
    QUOTE_LINE_ITEM = 1,
    QUOTE_FIXTEXT_ITEM = 2,
    QUOTE_VARTEXT_ITEM = 3,
    QUOTE_GRAPHIC_ITEM = 4,
    QUOTE_VIEW3D_ITEM = 5,
    QUOTE_VIEW2D_ITEM = 6,
    QUOTE_REPORT_ITEM = 7,
    QUOTE_TEXTFILE_ITEM = 8,
    QUOTE_MULTI_ITEM = 9,
    QUOTE_HEADER_ITEM = 10,
};
// In the file, the marker between two pages.
inline constexpr std::int32_t QUOTE_PAGE_MARKER = 99;
inline constexpr int QUOTE_MAX_PAGES = 10;
inline constexpr int QUOTE_MAX_FIXTEXT = 256;
// The largest placement (inches from the printable area's corner) and text
// size (points, also the largest character width) a file may hold; beyond
// them the file is damaged.
inline constexpr double QUOTE_MAX_INCHES = 1000.0;
inline constexpr int QUOTE_MAX_POINTS = 1638;
// The second corner, which the content of a text or graphic sets, may lie
// further out; a graphic's scale is at most QUOTE_MAX_SCALE.
inline constexpr double QUOTE_MAX_EXTENT = 1.0e6;
inline constexpr int QUOTE_MAX_SCALE = 1000;
inline constexpr int QUOTE_PATH_CHARS = 261;  // 260 bytes stored

struct QUOTE_LINE {
    std::int32_t colour = 0;  // COLORREF
    std::int32_t width = 0;   // canvas pixels, 0 one pixel
    std::int32_t style = 0;   // pen style, 0 solid
};
struct QUOTE_FIXTEXT {
    std::string text;
    LOGFONTA font{};
    std::int32_t size = 12;  // points
};
struct QUOTE_VARTEXT {
    std::int32_t variable = 0;  // QUOTE_VARIABLE 0..11
    LOGFONTA font{};
    std::int32_t size = 12;
};
struct QUOTE_GRAPHIC {
    std::array<char, QUOTE_PATH_CHARS> path{};
    std::int32_t scale = 1;  // one image pixel covers scale printer pixels
};
struct QUOTE_VIEW3D {
    double tilt = 45, pan = 45, distance = 1.0;
    std::int32_t show_grid = 0, show_panels = 1;
};
struct QUOTE_VIEW2D {
    // Coverage mode (100..103) in the low 7 bits; 128 draws edge lengths.
    std::int32_t mode = 101;
};
// Reports (the template name, 20 characters at most) and text files (the
// path of a .TXT file).
struct QUOTE_TEXTFILE {
    std::int32_t size = 12;
    std::int32_t resume = 0;  // where the next printed sheet goes on; never stored
    std::array<char, QUOTE_PATH_CHARS> name{};
    LOGFONTA font{};
};
struct QUOTE_HEADER {
    std::array<char, 20> name{};
    LOGFONTA font{};
    std::int32_t size = 12;
};

struct QUOTE_ITEM;
using QUOTE_LIST = std::vector<QUOTE_ITEM>;  // the head (topmost item) first

struct QUOTE_ITEM {
    std::int32_t type = 0;
    // A line's two ends; for the others (x1, y1) the lower-left corner and
    // (x2, y2) the upper-right one, in inches, y growing downward.
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::int32_t done = 0;  // drawn completely on the sheet being printed
    std::variant<std::monostate, QUOTE_LINE, QUOTE_FIXTEXT, QUOTE_VARTEXT, QUOTE_GRAPHIC, QUOTE_VIEW3D,
                 QUOTE_VIEW2D, QUOTE_TEXTFILE, QUOTE_HEADER>
        data;
    QUOTE_LIST items;  // a multi object's nested items

    // The text-like data's font and size (fixed and variable texts,
    // headers, reports, text files); null for other items.
    LOGFONTA* font();
    const LOGFONTA* font() const;
    std::int32_t* font_size();
};

// The one open template.
struct QUOTE_TEMPLATE {
    std::string name = "Quote Template";
    std::array<QUOTE_LIST, QUOTE_MAX_PAGES> pages;
    int page_count = 1;
    int current_page = 1;
    bool modified = false;
    LOGFONTA default_font{};
    std::int32_t default_size = 12;
    std::int32_t line_colour = 0;
    QUOTE_VIEW3D view3d_defaults;
    QUOTE_VIEW2D view2d_defaults;
};
QUOTE_TEMPLATE& quote_template();
// The template as the editor starts it: one empty page, the initial name,
// default font (weight 400, "Courier New", height -16, 12 points) and item
// defaults, not modified.
void quote_template_reset();
// The initial default text font.
LOGFONTA quote_initial_font();

// A stored character field as text, up to its terminator.
template <std::size_t N>
std::string quote_chars(const std::array<char, N>& chars)
{
    std::size_t n = 0;
    while (n < N && chars[n])
        ++n;
    return std::string(chars.data(), n);
}

// The items of the current page.
QUOTE_LIST& quote_current_page();

// ---- The file --------------------------------------------------------------
// Writes the items of a list at offset of out (growing it) and returns the
// offset after them; an item of an unknown type writes its 36 bytes only.
long write_quote_items(std::string& out, const QUOTE_LIST& list, long offset);
long write_quote_line(std::string& out, const QUOTE_LINE& line, long offset);
long write_quote_fixtext(std::string& out, const QUOTE_FIXTEXT& text, long offset);
long write_quote_vartext(std::string& out, const QUOTE_VARTEXT& text, long offset);
long write_quote_graphic(std::string& out, const QUOTE_GRAPHIC& graphic, long offset);
long write_quote_header(std::string& out, const QUOTE_HEADER& header, long offset);
long write_quote_textfile(std::string& out, const QUOTE_TEXTFILE& file, int type, long offset);
long write_quote_view3d(std::string& out, const QUOTE_VIEW3D& view, long offset);
long write_quote_view2d(std::string& out, const QUOTE_VIEW2D& view, long offset);
long write_quote_multi(std::string& out, const QUOTE_LIST& nested, long offset);
// The whole file of a template's pages.
std::string quote_file_bytes(const QUOTE_TEMPLATE& tpl);

// Reads items from offset of the file's bytes and appends them to list;
// count 0 reads up to a page marker or the end, a positive count at most
// that many. at_marker is 1 when reading stopped at a page marker (offset
// then lies after it). Returns 0 when reading stopped at the end of the
// data or at damage ("Error(load_quote)" shown for damage), 1 when count
// items were read. nested: the list is a multi object's.
int read_quote_items(const std::string& bytes, QUOTE_LIST& list, long& offset, int count, int& at_marker,
                     bool nested = false);
// Reads a whole file's pages into the template (at most ten, the rest
// ignored with "ERROR(load_quote): Maximum number of quote sheet pages
// loaded."); the page count and current page 1 are set.
void quote_read_pages(const std::string& bytes, QUOTE_TEMPLATE& tpl);

// Asks for a file name and writes the template; true when it was written.
// The file is replaced only when every byte of the new one was written.
bool save_quote(HWND owner);
// Replaces the template by one read from a file: quick 0 asks for it,
// quick 1 takes path (a Quick Open entry). True when a file was read.
bool load_quote(HWND owner, int quick, const char* path);

// The copy the editor's Copy command places one grid step right of and
// below the item.
QUOTE_ITEM copy_object(const QUOTE_ITEM& item);
void free_quote_items(QUOTE_LIST& list);
// Empties the page slots (reset: without freeing, as the canvas starts;
// free: every item released); one empty page remains, current.
void quote_reset_pages();
void quote_free_pages();
// The name cut to the file name without folder and without its last four
// characters; names of four characters or fewer stay.
void quote_strip_name(std::string& name);
// The default text font and size from the template's first text-like item
// (pages in order, each from its head; inside a multi object its first
// such nested item); the initial font when there is none.
void quote_pick_default_font();

// What the editor window shows of the template, told after a save or a
// load: its title, the page list. Installed by the editor while it is open.
struct QUOTE_EDITOR_HOOKS {
    void (*update_title)() = nullptr;
    void (*refill_pages)() = nullptr;
};
QUOTE_EDITOR_HOOKS& quote_editor_hooks();
