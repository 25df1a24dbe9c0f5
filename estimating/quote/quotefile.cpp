// The quote template in memory and its *.QUO file (layout in quote.h).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "estimating/quote/quote.h"
#include "estimating/quote/quoterender.h"
#include "estimating/quote/quotesettings.h"
#include "model/bytes.h"
#include "model/dirs.h"
#include "model/message.h"
#include "model/recfile.h"
#include "model/savetx.h"
#include "planview/modes/helptopic.h"
#include "platform/commdlg.h"
#include "platform/paths.h"
#include "platform/msgbox.h"
#include "platform/user.h"

namespace {

// The type and four coordinates of a record: 4 + 4 * 8 = 36 bytes.
constexpr int ITEM_HEAD = 36;
// The stored width of a path. The path arrays hold QUOTE_PATH_CHARS, one byte more, so a full
// field fits in them.
constexpr int QUOTE_FILE_CHARS = 260;

// The struct's own default_font is all zeroes, so the initial font has to be put in here, as
// quote_template_reset does for later resets.
QUOTE_TEMPLATE g_template = [] {
    QUOTE_TEMPLATE t;
    t.default_font = quote_initial_font();
    return t;
}();
QUOTE_EDITOR_HOOKS g_hooks;

// ---- Writing at absolute offsets ------------------------------------------------
unsigned char* at(std::string& out, long offset, int size)
{
    // Grows the buffer with zeroes to hold size bytes at offset, then hands back the buffer's
    // start, not the place at offset: le::put_* take the offset themselves and put_chars adds it.
    // The pointer must be used at once, since the next call may grow the string and move its
    // bytes.
    if (out.size() < static_cast<std::size_t>(offset + size))
        out.resize(static_cast<std::size_t>(offset + size), '\0');
    return reinterpret_cast<unsigned char*>(out.data());
}
long put_i32(std::string& out, long offset, std::int32_t v)
{
    le::put_i32(at(out, offset, 4), static_cast<int>(offset), v);
    return offset + 4;
}
long put_f64(std::string& out, long offset, double v)
{
    le::put_f64(at(out, offset, 8), static_cast<int>(offset), v);
    return offset + 8;
}
long put_chars(std::string& out, long offset, const char* chars, int width)
{
    std::memcpy(at(out, offset, width) + offset, chars, static_cast<std::size_t>(width));
    return offset + width;
}
// Writes 5 * 4 + 8 + 32 = 60 bytes, field by field. Reader::logfont takes them back in the same
// order, so the two must change together.
long put_logfont(std::string& out, long offset, const LOGFONTA& f)
{
    offset = put_i32(out, offset, f.lfHeight);
    offset = put_i32(out, offset, f.lfWidth);
    offset = put_i32(out, offset, f.lfEscapement);
    offset = put_i32(out, offset, f.lfOrientation);
    offset = put_i32(out, offset, f.lfWeight);
    const BYTE bytes[8] = {f.lfItalic,        f.lfUnderline,     f.lfStrikeOut, f.lfCharSet,
                           f.lfOutPrecision, f.lfClipPrecision, f.lfQuality,   f.lfPitchAndFamily};
    offset = put_chars(out, offset, reinterpret_cast<const char*>(bytes), 8);
    return put_chars(out, offset, f.lfFaceName, LF_FACESIZE);
}

// ---- Reading from the file's bytes ---------------------------------------------
struct Reader {
    // Both members refer to the caller's variables, so each successful take moves the caller's
    // offset. A multi object's nested read shares that offset, and the outer reader goes on where
    // the nested one ended.
    const std::string& bytes;
    long& offset;
    // Once false it stays false: later takes give null and the number readers 0. A run of fields
    // can therefore be read without checks and ok tested once after them.
    bool ok = true;

    // The whole span is checked before the offset moves, so a failed take leaves it where it was:
    // with 10 bytes and offset 8, take(4) fails and the offset stays 8. The size must not be
    // negative; a length read from the file has to be checked first.
    const unsigned char* take(int size)
    {
        if (!ok || offset < 0 || static_cast<std::size_t>(offset) + static_cast<std::size_t>(size) > bytes.size()) {
            ok = false;
            return nullptr;
        }
        const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data()) + offset;
        offset += size;
        return p;
    }
    std::int32_t i32()
    {
        const unsigned char* p = take(4);
        return p ? le::get_i32(p, 0) : 0;
    }
    double f64()
    {
        const unsigned char* p = take(8);
        return p ? le::get_f64(p, 0) : 0.0;
    }
    // width bytes into a buffer of at least width + 1, ended at its last
    // stored byte.
    void chars(char* buffer, int width, int capacity)
    {
        // When the data ends too soon the buffer is left untouched, so callers pass buffers that
        // are already zeroed.
        const unsigned char* p = take(width);
        if (!p)
            return;
        std::memcpy(buffer, p, static_cast<std::size_t>(width));
        buffer[std::min(width, capacity) - 1] = '\0';
    }
    LOGFONTA logfont()
    {
        LOGFONTA f{};
        f.lfHeight = i32();
        f.lfWidth = i32();
        f.lfEscapement = i32();
        f.lfOrientation = i32();
        f.lfWeight = i32();
        if (const unsigned char* p = take(8)) {
            f.lfItalic = p[0];
            f.lfUnderline = p[1];
            f.lfStrikeOut = p[2];
            f.lfCharSet = p[3];
            f.lfOutPrecision = p[4];
            f.lfClipPrecision = p[5];
            f.lfQuality = p[6];
            f.lfPitchAndFamily = p[7];
        }
        chars(f.lfFaceName, LF_FACESIZE, LF_FACESIZE);
        return f;
    }
};

void show_load_damage() { show_message("Error(load_quote)"); }

// Values no editor makes and the page could not draw: placements past
// QUOTE_MAX_INCHES or not numbers at all, text sizes past the font
// dialog's largest. What the last refused value was, for the message.
const char* g_refusal = nullptr;

// The limit itself passes, on either side of zero: with most 1000, both -1000 and 1000 are
// accepted.
bool placement_ok(double v, double most) { return std::isfinite(v) && std::fabs(v) <= most; }

// Returns false so that a check can note its reason and fail in one statement. Only the pointer is
// kept, so the text must outlive the load; the callers pass literals.
bool refuse(const char* why)
{
    g_refusal = why;
    return false;
}

// A text item's stored size and font as the page can draw them.
bool text_ok(const LOGFONTA& font, std::int32_t size)
{
    if (size < 1 || size > QUOTE_MAX_POINTS)
        return refuse("a text asks for a size outside 1 to 1638 points");
    // Width 0 is valid: it leaves the character width to the font mapper.
    if (font.lfWidth < 0 || font.lfWidth > QUOTE_MAX_POINTS)
        return refuse("a text asks for a character width outside 0 to 1638");
    return true;
}

void show_refusal()
{
    // Needs g_refusal to be set, which read_quote_items tests before calling. A longer reason
    // would be cut at the end of the buffer, not written past it.
    char text[200];
    std::snprintf(text, sizeof text, "ERROR(load_quote): The Quote Template is damaged: %s. The items from there on were not loaded.",
                  g_refusal);
    show_message(text);
}

// Reads what follows an item's 36-byte head; the order of the reads must mirror the write_quote_*
// function of the same type. False means the item is to be dropped: either refuse has noted a
// reason, or g_refusal is still null and the caller reports general damage.
bool read_quote_data(Reader& r, QUOTE_ITEM& item, bool nested)
{
    switch (item.type) {
    case QUOTE_LINE_ITEM: {
        QUOTE_LINE l;
        l.colour = r.i32();
        l.width = r.i32();
        l.style = r.i32();
        item.data = l;
        break;
    }
    case QUOTE_FIXTEXT_ITEM: {
        QUOTE_FIXTEXT t;
        t.font = r.logfont();
        std::int32_t n = r.i32();
        // The length is checked before it is used as a size, because take expects no negative one.
        // Without the r.ok test a cut file would pass as a text of length 0.
        if (!r.ok || n < 0 || n > QUOTE_MAX_FIXTEXT)
            return false;
        if (const unsigned char* p = r.take(n))
            t.text.assign(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n));
        // Cuts the text at its first null byte, so that its size agrees with what C functions see.
        // The offset has already passed all n bytes, so the next field is still read from the
        // right place.
        t.text.resize(std::strlen(t.text.c_str()));
        t.size = r.i32();
        // The size is judged only while r.ok holds. In a file that ends early the missing size
        // reads as 0, which would otherwise be reported as a bad text size instead of as damage.
        if (r.ok && !text_ok(t.font, t.size))
            return false;
        item.data = std::move(t);
        break;
    }
    case QUOTE_VARTEXT_ITEM: {
        QUOTE_VARTEXT t;
        t.font = r.logfont();
        t.variable = r.i32();
        t.size = r.i32();
        if (r.ok && !text_ok(t.font, t.size))
            return false;
        item.data = t;
        break;
    }
    case QUOTE_GRAPHIC_ITEM: {
        QUOTE_GRAPHIC g;
        r.chars(g.path.data(), QUOTE_FILE_CHARS, QUOTE_FILE_CHARS);
        g.scale = r.i32();
        if (r.ok && (g.scale < 1 || g.scale > QUOTE_MAX_SCALE))
            return refuse("a graphic asks for a scale outside 1 to 1000");
        item.data = g;
        break;
    }
    case QUOTE_VIEW3D_ITEM: {
        QUOTE_VIEW3D v;
        v.tilt = r.f64();
        v.pan = r.f64();
        v.distance = r.f64();
        v.show_grid = r.i32();
        v.show_panels = r.i32();
        // The end values pass, except that a zoom of 0 is refused: a tilt of -360 and a zoom of
        // 100 are accepted.
        if (r.ok && !(std::isfinite(v.tilt) && std::isfinite(v.pan) && std::isfinite(v.distance) &&
                      std::fabs(v.tilt) <= 360 && std::fabs(v.pan) <= 360 && v.distance > 0 && v.distance <= 100))
            return refuse("a 3D view asks for a tilt, pan or zoom out of range");
        item.data = v;
        break;
    }
    case QUOTE_VIEW2D_ITEM: {
        QUOTE_VIEW2D v;
        v.mode = r.i32();
        item.data = v;
        break;
    }
    case QUOTE_REPORT_ITEM:
    case QUOTE_TEXTFILE_ITEM: {
        QUOTE_TEXTFILE f;
        // Both types share one struct but not one stored width. The wrong width here would shift
        // the font and every record after it.
        int width = item.type == QUOTE_REPORT_ITEM ? 21 : QUOTE_FILE_CHARS;
        r.chars(f.name.data(), width, width);
        f.font = r.logfont();
        f.size = r.i32();
        if (r.ok && !text_ok(f.font, f.size))
            return false;
        item.data = f;
        break;
    }
    case QUOTE_MULTI_ITEM: {
        if (nested)
            return false;  // the editor never nests multi objects
        std::int32_t n = r.i32();
        if (!r.ok)
            return false;
        // A count of 0 must not reach read_quote_items, where it means reading up to a page marker
        // or the end of the data. The items that follow the multi object would then be taken as
        // its own.
        if (n > 0) {
            int at_marker = 0;
            if (read_quote_items(r.bytes, item.items, r.offset, n, at_marker, true) == 0)
                return false;
        }
        break;
    }
    case QUOTE_HEADER_ITEM: {
        QUOTE_HEADER h;
        h.font = r.logfont();
        r.chars(h.name.data(), 20, 20);
        h.size = r.i32();
        if (r.ok && !text_ok(h.font, h.size))
            return false;
        item.data = h;
        break;
    }
    // A record carries no length, so an unknown type cannot be stepped over and reading has to
    // stop here.
    default:
        return false;
    }
    // Catches data that ran out in any of the cases above; the half-filled item is then not added
    // to the list.
    return r.ok;
}

const char* const kFilter = "Quote Template (*.QUO)\0*.QUO\0\0";

// The system file dialog over the template name (260 characters), in the
// program folder; false when cancelled.
bool quote_file_dialog(HWND owner, bool save, std::string& path)
{
    // Zeroed and one byte longer than the copy below, so the name stays terminated even when all
    // 260 characters are used.
    char name[QUOTE_FILE_CHARS + 1] = {};
    std::strncpy(name, g_template.name.c_str(), QUOTE_FILE_CHARS);
    // The dialog structure holds only a pointer to this text, so the string has to live until the
    // dialog has returned.
    std::string initial = program_dirs().program_dir;
    OPENFILENAMEA ofn{};
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = kFilter;
    ofn.lpstrFile = name;
    ofn.nMaxFile = QUOTE_FILE_CHARS;
    ofn.lpstrInitialDir = initial.c_str();
    ofn.lpstrDefExt = "QUO";
    // Saving asks before an existing file is chosen for replacement; loading accepts only a file
    // that exists.
    ofn.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
    BOOL chosen = save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
    if (!chosen)
        return false;
    path = name;
    return true;
}

// The hooks are null while no editor has installed them, so saving and loading work without an
// editor window.
void tell_editor()
{
    if (g_hooks.refill_pages)
        g_hooks.refill_pages();
    if (g_hooks.update_title)
        g_hooks.update_title();
}

}  // namespace

// Goes through the const overload so that the choice of types is written once. Casting const away
// is sound here because this overload is called on a non-const item.
LOGFONTA* QUOTE_ITEM::font() { return const_cast<LOGFONTA*>(static_cast<const QUOTE_ITEM*>(this)->font()); }

const LOGFONTA* QUOTE_ITEM::font() const
{
    if (auto* t = std::get_if<QUOTE_FIXTEXT>(&data))
        return &t->font;
    if (auto* v = std::get_if<QUOTE_VARTEXT>(&data))
        return &v->font;
    if (auto* h = std::get_if<QUOTE_HEADER>(&data))
        return &h->font;
    if (auto* f = std::get_if<QUOTE_TEXTFILE>(&data))
        return &f->font;
    return nullptr;
}

// Covers the same alternatives as font(), so for one item both are null or neither is.
// quote_pick_default_font relies on this when it tests font() alone and then reads the size; a new
// text-like type has to be added to both.
std::int32_t* QUOTE_ITEM::font_size()
{
    if (auto* t = std::get_if<QUOTE_FIXTEXT>(&data))
        return &t->size;
    if (auto* v = std::get_if<QUOTE_VARTEXT>(&data))
        return &v->size;
    if (auto* h = std::get_if<QUOTE_HEADER>(&data))
        return &h->size;
    if (auto* f = std::get_if<QUOTE_TEXTFILE>(&data))
        return &f->size;
    return nullptr;
}

QUOTE_TEMPLATE& quote_template() { return g_template; }
QUOTE_EDITOR_HOOKS& quote_editor_hooks() { return g_hooks; }

LOGFONTA quote_initial_font()
{
    LOGFONTA f{};
    f.lfWeight = FW_NORMAL;
    std::strcpy(f.lfFaceName, "Courier New");
    // A negative height asks for the character height without internal leading. At 96 pixels per
    // inch, 12 points are 12 * 96 / 72 = 16 pixels.
    f.lfHeight = -16;
    return f;
}

void quote_template_reset()
{
    // Replaces everything at once, the pages and the modified mark included. The font must be set
    // afterwards, since the fresh struct brings a zeroed one.
    g_template = QUOTE_TEMPLATE{};
    g_template.default_font = quote_initial_font();
}

QUOTE_LIST& quote_current_page()
{
    // Pages are numbered from 1 but stored from 0, so page 1 is slot 0. A number out of range
    // gives the nearest slot: 0 leads to the first page and 11 to the tenth.
    int page = std::clamp(g_template.current_page, 1, QUOTE_MAX_PAGES);
    return g_template.pages[static_cast<std::size_t>(page - 1)];
}

// ---- Writing ------------------------------------------------------------------
long write_quote_line(std::string& out, const QUOTE_LINE& line, long offset)
{
    offset = put_i32(out, offset, line.colour);
    offset = put_i32(out, offset, line.width);
    return put_i32(out, offset, line.style);
}

long write_quote_fixtext(std::string& out, const QUOTE_FIXTEXT& text, long offset)
{
    offset = put_logfont(out, offset, text.font);
    // The stored length is held to the limit the reader accepts; a text of 300 bytes is written as
    // its first 256 with n = 256.
    auto n = static_cast<std::int32_t>(std::min<std::size_t>(text.text.size(), QUOTE_MAX_FIXTEXT));
    offset = put_i32(out, offset, n);
    offset = put_chars(out, offset, text.text.data(), n);
    return put_i32(out, offset, text.size);
}

long write_quote_vartext(std::string& out, const QUOTE_VARTEXT& text, long offset)
{
    offset = put_logfont(out, offset, text.font);
    offset = put_i32(out, offset, text.variable);
    return put_i32(out, offset, text.size);
}

long write_quote_graphic(std::string& out, const QUOTE_GRAPHIC& graphic, long offset)
{
    offset = put_chars(out, offset, graphic.path.data(), QUOTE_FILE_CHARS);
    return put_i32(out, offset, graphic.scale);
}

long write_quote_header(std::string& out, const QUOTE_HEADER& header, long offset)
{
    // Here the font comes before the name, while write_quote_textfile puts the name first; the
    // reader follows the same two orders.
    offset = put_logfont(out, offset, header.font);
    offset = put_chars(out, offset, header.name.data(), 20);
    return put_i32(out, offset, header.size);
}

long write_quote_textfile(std::string& out, const QUOTE_TEXTFILE& file, int type, long offset)
{
    offset = put_chars(out, offset, file.name.data(), type == QUOTE_REPORT_ITEM ? 21 : QUOTE_FILE_CHARS);
    offset = put_logfont(out, offset, file.font);
    return put_i32(out, offset, file.size);
}

long write_quote_view3d(std::string& out, const QUOTE_VIEW3D& view, long offset)
{
    offset = put_f64(out, offset, view.tilt);
    offset = put_f64(out, offset, view.pan);
    offset = put_f64(out, offset, view.distance);
    offset = put_i32(out, offset, view.show_grid);
    return put_i32(out, offset, view.show_panels);
}

long write_quote_view2d(std::string& out, const QUOTE_VIEW2D& view, long offset)
{
    return put_i32(out, offset, view.mode);
}

long write_quote_multi(std::string& out, const QUOTE_LIST& nested, long offset)
{
    offset = put_i32(out, offset, static_cast<std::int32_t>(nested.size()));
    return nested.empty() ? offset : write_quote_items(out, nested, offset);
}

long write_quote_items(std::string& out, const QUOTE_LIST& list, long offset)
{
    for (const QUOTE_ITEM& item : list) {
        // These calls write at fixed distances from the start of the record and their results are
        // dropped; offset moves past the whole head in one step afterwards.
        put_i32(out, offset, item.type);
        put_f64(out, offset + 4, item.x1);
        put_f64(out, offset + 12, item.y1);
        put_f64(out, offset + 20, item.x2);
        put_f64(out, offset + 28, item.y2);
        offset += ITEM_HEAD;
        // Data is written only when the variant's content agrees with the type. Both are tested
        // because reports and text files share one struct, and because the reader goes by the type
        // alone when it decides how many bytes follow the head.
        if (auto* l = std::get_if<QUOTE_LINE>(&item.data); l && item.type == QUOTE_LINE_ITEM)
            offset = write_quote_line(out, *l, offset);
        else if (auto* t = std::get_if<QUOTE_FIXTEXT>(&item.data); t && item.type == QUOTE_FIXTEXT_ITEM)
            offset = write_quote_fixtext(out, *t, offset);
        else if (auto* v = std::get_if<QUOTE_VARTEXT>(&item.data); v && item.type == QUOTE_VARTEXT_ITEM)
            offset = write_quote_vartext(out, *v, offset);
        else if (auto* g = std::get_if<QUOTE_GRAPHIC>(&item.data); g && item.type == QUOTE_GRAPHIC_ITEM)
            offset = write_quote_graphic(out, *g, offset);
        else if (auto* v3 = std::get_if<QUOTE_VIEW3D>(&item.data); v3 && item.type == QUOTE_VIEW3D_ITEM)
            offset = write_quote_view3d(out, *v3, offset);
        else if (auto* v2 = std::get_if<QUOTE_VIEW2D>(&item.data); v2 && item.type == QUOTE_VIEW2D_ITEM)
            offset = write_quote_view2d(out, *v2, offset);
        else if (auto* f = std::get_if<QUOTE_TEXTFILE>(&item.data);
                 f && (item.type == QUOTE_REPORT_ITEM || item.type == QUOTE_TEXTFILE_ITEM))
            offset = write_quote_textfile(out, *f, item.type, offset);
        else if (item.type == QUOTE_MULTI_ITEM)
            offset = write_quote_multi(out, item.items, offset);
        else if (auto* h = std::get_if<QUOTE_HEADER>(&item.data); h && item.type == QUOTE_HEADER_ITEM)
            offset = write_quote_header(out, *h, offset);
    }
    return offset;
}

std::string quote_file_bytes(const QUOTE_TEMPLATE& tpl)
{
    std::string out;
    long offset = 0;
    // The pointer is used up before the next write, which may grow the string and leave it
    // dangling.
    unsigned char* p = at(out, 0, VERSION_HDR_SIZE);
    le::put_i16(p, 0, VERSION_HDR_FIRST);
    le::put_i16(p, 2, VERSION_HDR_SECOND);
    offset = VERSION_HDR_SIZE;
    // At least one page and at most the ten slots are written, whatever page_count says, so the
    // indexing below stays inside the array.
    int count = std::clamp(tpl.page_count, 1, QUOTE_MAX_PAGES);
    for (int page = 0; page < count; ++page) {
        // The marker goes in front of each page but the first, so three pages have two markers.
        // One page with a single line item takes 4 + 36 + 12 = 52 bytes; a second, empty page adds
        // only its marker and makes it 56.
        if (page > 0)
            offset = put_i32(out, offset, QUOTE_PAGE_MARKER);
        offset = write_quote_items(out, tpl.pages[static_cast<std::size_t>(page)], offset);
    }
    return out;
}

// ---- Reading --------------------------------------------------------------------
int read_quote_items(const std::string& bytes, QUOTE_LIST& list, long& offset, int count, int& at_marker,
                     bool nested)
{
    at_marker = 0;
    // With count 0 the loop has no end of its own and leaves through one of the returns inside.
    // The final return of 1 is thus reached only with a positive count.
    for (int n = 0; count == 0 || n < count; ++n) {
        Reader r{bytes, offset};
        // Running out of data here is the normal end of the last page, so no message is shown. For
        // a multi object the caller takes the 0 as damage, since its count promised more items.
        std::int32_t type = r.i32();
        if (!r.ok)
            return 0;
        // Page markers count only between top-level items. Inside a multi object the value is
        // treated as an item type, which read_quote_data does not know and refuses.
        if (type == QUOTE_PAGE_MARKER && !nested) {
            at_marker = 1;
            return 0;
        }
        QUOTE_ITEM item;
        item.type = type;
        item.x1 = r.f64();
        item.y1 = r.f64();
        item.x2 = r.f64();
        item.y2 = r.f64();
        if (!r.ok)
            return 0;
        // The reason is cleared only for a top-level item. A nested item's refusal must survive
        // the return to its multi object, because the outer call is the one that shows it.
        if (!nested)
            g_refusal = nullptr;
        // The second corner of a text or graphic follows from its content
        // and may reach further than the anchor.
        if (!(placement_ok(item.x1, QUOTE_MAX_INCHES) && placement_ok(item.y1, QUOTE_MAX_INCHES) &&
              placement_ok(item.x2, QUOTE_MAX_EXTENT) && placement_ok(item.y2, QUOTE_MAX_EXTENT)))
            refuse("an item lies off the page (a placement not a number or past 1000 inches)");
        // A refused placement stops the item before its data is read. Testing g_refusal first also
        // keeps its reason from being replaced by a later one.
        if (g_refusal || !read_quote_data(r, item, nested)) {
            // A multi object's items report through the multi object.
            if (!nested) {
                if (g_refusal)
                    show_refusal();
                else
                    show_load_damage();
            }
            return 0;
        }
        // Only a complete item is added. After damage, the items read before it stay in the list.
        list.push_back(std::move(item));
    }
    return 1;
}

void quote_read_pages(const std::string& bytes, QUOTE_TEMPLATE& tpl)
{
    // Every slot is emptied, not just those in use, because read_quote_items appends to the list
    // it is given.
    for (QUOTE_LIST& page : tpl.pages)
        page.clear();
    // Starts behind the header, whose values are not compared. A file no longer than the header
    // gives one empty page.
    long offset = VERSION_HDR_SIZE;
    int count = 0;
    for (int slot = 0; slot < QUOTE_MAX_PAGES; ++slot) {
        int at_marker = 0;
        read_quote_items(bytes, tpl.pages[static_cast<std::size_t>(slot)], offset, 0, at_marker);
        ++count;
        // No marker means the data ended or was damaged, so no further page can be found. With two
        // pages, the first read stops at the marker and the second at the end, which gives a count
        // of 2.
        if (!at_marker)
            break;
        // Reached only when a marker follows the tenth page, that is when the file goes on beyond
        // the last slot.
        if (slot == QUOTE_MAX_PAGES - 1)
            show_message("ERROR(load_quote): Maximum number of quote sheet pages loaded.");
    }
    tpl.page_count = std::max(count, 1);
    tpl.current_page = 1;
}

bool save_quote(HWND owner)
{
    // The help topic is switched for the time of the dialog and set back before the result is
    // looked at, so cancelling restores it too.
    set_helptopic(572);
    std::string path;
    bool chosen = quote_file_dialog(owner, true, path);
    set_helptopic(570);
    if (!chosen)
        return false;
    std::string bytes = quote_file_bytes(g_template);
    // Takes the folder part of the path for the save scope; a bare file name has none and uses the
    // current folder.
    std::string dir = path.substr(0, path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/'));
    if (dir.empty())
        dir = ".";
    // Written beside the old file; it takes the old one's place only when
    // every byte went well.
    SaveScope scope(dir);
    scope.put_file(path, std::move(bytes));
    // Nothing in the template has changed up to here, so after a failed save it keeps its name and
    // its modified mark.
    if (!scope.finish()) {
        show_stringmsg(504, "save_quote");
        return false;
    }
    // The recent list gets the full path, while the template's name is cut down to the bare file
    // name just below.
    quote_recent_add(path);
    g_template.name = path;
    g_template.modified = false;
    quote_strip_name(g_template.name);
    tell_editor();
    return true;
}

bool load_quote(HWND owner, int quick, const char* path)
{
    // Runs before a file is chosen or anything is replaced. Answering no goes on and gives up the
    // changes; cancel, or a save that fails or is itself cancelled, ends the load.
    if (g_template.modified) {
        int answer = MessageBoxA(owner, "Do you wish to save current quote template?", "Save",
                                 MB_YESNOCANCEL | MB_ICONQUESTION | MB_TASKMODAL);
        if (answer == IDCANCEL)
            return false;
        // A save that did not happen keeps the template: nothing is lost.
        if (answer == IDYES && !save_quote(owner))
            return false;
    }
    std::string file;
    if (quick) {
        file = path ? path : "";
        // An entry that no longer leads to a file is taken off the recent list, so it is not
        // offered again.
        if (file.empty() || file_access(file.c_str(), 0) != 0) {
            quote_recent_remove(file);
            show_message("ERROR(load_quote): Quote Template doesn't exist!");
            return false;
        }
    } else {
        set_helptopic(571);
        bool chosen = quote_file_dialog(owner, false, file);
        set_helptopic(570);
        if (!chosen)
            return false;
    }
    std::string bytes;
    // The file is read completely before the template is touched, so a file that cannot be read
    // leaves the open template as it was.
    if (!read_whole_file(file, bytes)) {
        show_stringmsg(504, "load_quote");
        return false;
    }
    g_template.name = file;
    quote_recent_add(file);
    quote_free_pages();
    // Reports damage by message only. The load still counts as done, with the items before the
    // damage kept, and the function returns true.
    quote_read_pages(bytes, g_template);
    quote_update_extents();
    // Must come after the pages are read, since it searches them for the font.
    quote_pick_default_font();
    g_template.modified = false;
    quote_strip_name(g_template.name);
    tell_editor();
    return true;
}

// ---- Items ----------------------------------------------------------------------
QUOTE_ITEM copy_object(const QUOTE_ITEM& item)
{
    // Copies the nested items as well, so the copy shares nothing with the original. Only the
    // outer corners are moved below; nested items keep their stored coordinates.
    QUOTE_ITEM copy = item;
    double step = quote_settings().gridsize;
    copy.x1 += step;
    copy.y1 += step;
    copy.x2 += step;
    copy.y2 += step;
    copy.done = 0;
    // Clears printing progress: a text file copied halfway through a print would otherwise go on
    // at the original's resume position instead of at its beginning.
    auto restart = [](QUOTE_ITEM& i) {
        if (auto* f = std::get_if<QUOTE_TEXTFILE>(&i.data))
            f->resume = 0;
        i.done = 0;
    };
    restart(copy);
    // One level is enough, as multi objects are not nested in one another.
    for (QUOTE_ITEM& nested : copy.items)
        restart(nested);
    return copy;
}

// Swapping with an empty temporary releases the list's memory, which clear() alone need not do.
void free_quote_items(QUOTE_LIST& list) { QUOTE_LIST().swap(list); }

void quote_reset_pages()
{
    for (QUOTE_LIST& page : g_template.pages)
        page.clear();
    g_template.page_count = 1;
    g_template.current_page = 1;
}

void quote_free_pages()
{
    for (QUOTE_LIST& page : g_template.pages)
        free_quote_items(page);
    g_template.page_count = 1;
    g_template.current_page = 1;
}

void quote_strip_name(std::string& name)
{
    std::size_t slash = name.find_last_of('/');
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    // Takes four characters to be a dot and a three-letter extension, without looking at them:
    // "jobs/Barn.QUO" becomes "Barn", and a bare name "Roof" stays.
    if (name.size() > 4)
        name.resize(name.size() - 4);
}

void quote_pick_default_font()
{
    auto text_like = [](const QUOTE_ITEM& i) { return i.font() != nullptr; };
    // Goes through the pages in use only; slots past page_count are not searched.
    for (int page = 0; page < g_template.page_count; ++page) {
        for (QUOTE_ITEM& item : g_template.pages[static_cast<std::size_t>(page)]) {
            QUOTE_ITEM* found = nullptr;
            if (text_like(item))
                found = &item;
            else if (item.type == QUOTE_MULTI_ITEM) {
                auto it = std::find_if(item.items.begin(), item.items.end(), text_like);
                if (it != item.items.end())
                    found = &*it;
            }
            if (found) {
                // Font and size are copied, so later changes to the item do not alter the
                // defaults.
                g_template.default_font = *found->font();
                g_template.default_size = *found->font_size();
                return;
            }
        }
    }
    g_template.default_font = quote_initial_font();
    g_template.default_size = 12;
}
