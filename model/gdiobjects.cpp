/*
 * Creates the program's brushes, pens and fonts and hands out their handles by colour index or by
 * role. One Objects holder keeps them: the create functions fill it, and the delete functions
 * release the handles and set them to null, so a second delete does nothing. Creating overwrites
 * what is held without releasing it, so delete must come before creating again. Brushes and pens
 * take their colours from kColors through colorindex_torgb, while create_fonts and
 * load_fonts_ahead share kSharedFonts and so ask for the same fonts.
 */
#include "model/gdiobjects.h"

#include <array>
#include <cstring>

#include "model/settings.h"
#include "platform/gdi/fonts.h"

namespace {

struct ColorDef {
    const char* name;
    BYTE r, g, b;
};

// The position in the table is the COLOR_INDEX. Settings and files store that number, so moving an
// entry would change the colours of existing projects.
constexpr std::array<ColorDef, COLOR_COUNT> kColors = {{
    {"Black", 0, 0, 0},
    {"White", 255, 255, 255},
    {"Light Gray", 192, 192, 192},
    {"Dark Gray", 144, 144, 144},
    {"Red", 255, 0, 0},
    {"Dark Red", 128, 0, 0},
    {"Green", 0, 255, 0},
    {"Dark Green", 0, 128, 0},
    {"Blue", 0, 0, 255},
    {"Dark Blue", 0, 0, 128},
    {"Magenta", 255, 0, 255},
    {"Dark Magenta", 128, 0, 128},
    {"Cyan", 0, 255, 255},
    {"Dark Cyan", 0, 128, 128},
    {"Yellow", 255, 255, 0},
    {"Brown", 128, 128, 0},
}};

bool in_table(int index) { return index >= 0 && index < COLOR_COUNT; }

struct Objects {
    std::array<HBRUSH, COLOR_COUNT> brushes{};
    std::array<HPEN, COLOR_COUNT> thin_pens{};
    std::array<HPEN, COLOR_COUNT> line_pens{};
    HFONT standard = nullptr, label = nullptr, largelabel = nullptr, fixed = nullptr, list = nullptr;
};

Objects& objects()
{
    static Objects o;
    return o;
}

template <typename H, std::size_t N>
void delete_all(std::array<H, N>& handles)
{
    for (H& h : handles) {
        if (h)
            DeleteObject(h);
        // Nulling the entry keeps color_brush, thin_pen and line_pen from handing out a deleted
        // handle.
        h = nullptr;
    }
}

void make_pens(std::array<HPEN, COLOR_COUNT>& pens, int width)
{
    for (int i = 0; i < COLOR_COUNT; ++i)
        pens[static_cast<std::size_t>(i)] = CreatePen(PS_SOLID, width, colorindex_torgb(i));
}

// The five shared fonts' faces and cells, in the order of Objects' fonts.
struct SharedFont {
    const char* face;
    int height, width;
};
// create_fonts picks the entries by position, so a change of order gives the fonts to the wrong
// roles. A width of 0 leaves the width to the face's own proportions.
constexpr std::array<SharedFont, 5> kSharedFonts = {{
    {"MS Sans Serif", 14, 7},
    {"MS Sans Serif", 22, 11},
    {"MS Sans Serif", 30, 14},
    {"Courier New", 14, 7},
    {"Courier New", 16, 0},
}};

LOGFONTA shared_logfont(const SharedFont& f)
{
    LOGFONTA lf;
    init_logfont(lf);
    // A positive height asks for the cell height, internal leading included, unlike the negative
    // heights used for point sizes.
    lf.lfHeight = f.height;
    lf.lfWidth = f.width;
    // strncpy fills the rest of the field with zeros, so nothing of the face set by init_logfont
    // remains, and the last byte stays zero as the terminator.
    std::strncpy(lf.lfFaceName, f.face, LF_FACESIZE - 1);
    return lf;
}

HFONT make_font(const SharedFont& f)
{
    const LOGFONTA lf = shared_logfont(f);
    return CreateFontIndirectA(&lf);
}

void delete_font(HFONT& font)
{
    if (font)
        DeleteObject(font);
    font = nullptr;
}

}  // namespace

COLORREF colorindex_torgb(int index)
{
    if (index < 1 || index >= COLOR_COUNT)
        return RGB(0, 0, 0);
    const ColorDef& c = kColors[static_cast<std::size_t>(index)];
    return RGB(c.r, c.g, c.b);
}

int rgb_tocolorindex(COLORREF colour)
{
    // The match must be exact: (144, 144, 144) gives 3, but (143, 144, 144) gives 0, the same
    // answer as for black.
    for (int i = 0; i < COLOR_COUNT; ++i)
        if (colorindex_torgb(i) == colour)
            return i;
    return 0;
}

const char* colorindex_name(int index) { return in_table(index) ? kColors[static_cast<std::size_t>(index)].name : ""; }

void create_colorbrushes()
{
    for (int i = 0; i < COLOR_COUNT; ++i)
        objects().brushes[static_cast<std::size_t>(i)] = CreateSolidBrush(colorindex_torgb(i));
}

void delete_colorbrushes() { delete_all(objects().brushes); }

void create_thinpens() { make_pens(objects().thin_pens, 1); }

void delete_thinpens() { delete_all(objects().thin_pens); }

// The width is read when the pens are made, so a changed line_thickness shows only after
// delete_linepens and another create_linepens.
void create_linepens() { make_pens(objects().line_pens, program_settings().line_thickness); }

void delete_linepens() { delete_all(objects().line_pens); }

HBRUSH color_brush(int index) { return in_table(index) ? objects().brushes[static_cast<std::size_t>(index)] : nullptr; }

HPEN thin_pen(int index) { return in_table(index) ? objects().thin_pens[static_cast<std::size_t>(index)] : nullptr; }

HPEN line_pen(int index) { return in_table(index) ? objects().line_pens[static_cast<std::size_t>(index)] : nullptr; }

void init_logfont(LOGFONTA& font)
{
    // Clearing everything first gives the fields not set here their default of 0 and leaves the
    // face name terminated after the copy below.
    std::memset(&font, 0, sizeof font);
    font.lfWeight = FW_NORMAL;
    std::strncpy(font.lfFaceName, "Courier New", LF_FACESIZE - 1);
}

void create_fonts()
{
    // The face the system really chose for the standard font stays
    // available through GetTextFaceA; it is not shown at start-up.
    Objects& o = objects();
    o.standard = make_font(kSharedFonts[0]);
    o.label = make_font(kSharedFonts[1]);
    o.largelabel = make_font(kSharedFonts[2]);
    o.fixed = make_font(kSharedFonts[3]);
    o.list = make_font(kSharedFonts[4]);
}

void load_fonts_ahead()
{
    // The engine keeps the faces it opened last and the face files it
    // opened: the shared fonts are ready at their cells, and the texts the
    // plan scales (init_logfont's face) need only their size made.
    const gdi::FontEngine& engine = gdi::font_engine();
    for (const SharedFont& f : kSharedFonts)
        engine.open(shared_logfont(f));
    LOGFONTA scaled;
    init_logfont(scaled);
    engine.open(scaled);
}

void delete_fonts()
{
    Objects& o = objects();
    delete_font(o.standard);
    delete_font(o.label);
    delete_font(o.largelabel);
    delete_font(o.fixed);
    delete_font(o.list);
}

HFONT standard_font() { return objects().standard; }
HFONT label_font() { return objects().label; }
HFONT largelabel_font() { return objects().largelabel; }
HFONT fixed_font() { return objects().fixed; }
HFONT list_font() { return objects().list; }
