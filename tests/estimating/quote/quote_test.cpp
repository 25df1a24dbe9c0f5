// Quote templates: the .QUO file, the [QUOTE] settings and the recent
// templates, the variable and header texts, and the page drawing.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "planview/hooks/quotestate.h"
#include "planview/draw/viewmap.h"
#include "estimating/quote/quote.h"
#include "estimating/quote/quoterender.h"
#include "estimating/quote/quotesettings.h"
#include "estimating/sectlist.h"
#include "estimating/view3d_scene.h"
#include "geometry/bsptree.h"
#include "geometry/view3d.h"
#include "model/dirs.h"
#include "model/gdiobjects.h"
#include "model/header.h"
#include "model/recfile.h"
#include "model/sections.h"
#include "model/settings.h"
#include "model/units.h"
#include "platform/commdlg.h"
#include "platform/gdi.h"
#include "platform/gdi/fonts.h"
#include "platform/menu.h"
#include "platform/msgbox.h"
#include "tests/estimating/fixture.h"
#include "tests/support/driver.h"
#include "tests/support/file_faults.h"
#include "tests/support/python_tool.h"
#include "tests/support/quote_items.h"
#include "tests/support/temp_dir.h"

namespace {

// Builds a font for the items below. The braces zero the whole structure, so the bytes after the
// face name are 0 and a memcmp of the complete name field is meaningful. Height stays 0 because
// the items carry their size in a field of their own. The face must fit in LF_FACESIZE with its
// terminator, which means 31 characters at the longest.
LOGFONTA font_named(const char* face, LONG weight = 400)
{
    LOGFONTA f{};
    f.lfWeight = weight;
    // A value other than zero, so that a round trip which dropped the italic flag would show up in
    // same_font.
    f.lfItalic = 1;
    std::strcpy(f.lfFaceName, face);
    return f;
}

// Items placed as the editor places them.
constexpr auto make = quote_placed;

// The colour is a parameter so that pages can be told apart: every_type passes its page number
// here. The width of 2 and style of 1 are both different from 0 and from each other, so a lost or
// swapped field is noticed.
QUOTE_ITEM line_item(int colour = 0xFF)
{
    QUOTE_ITEM i = make(QUOTE_LINE_ITEM, 1, 2, 3, 4);
    i.data = QUOTE_LINE{colour, 2, 1};
    return i;
}

// The text takes no fixed space in the file: its record is 104 bytes plus the length of the text.
// Tests that cut or patch a file rely on that, for instance "abc" gives 107 bytes and "hello"
// gives 109.
QUOTE_ITEM fixtext(const std::string& text, const char* face = "Arial", int size = 10)
{
    QUOTE_ITEM i = make(QUOTE_FIXTEXT_ITEM, 1, 2, 0, 0);
    i.data = QUOTE_FIXTEXT{text, font_named(face), size};
    return i;
}

// Fills a fixed character field the way a loaded record holds it. N is deduced from the array, so
// the same helper serves the short name fields and the long path fields.
template <std::size_t N>
void set_chars(std::array<char, N>& a, const std::string& s)
{
    // Clearing first leaves zeros behind the text, so the field is terminated and does not depend
    // on what it held before.
    a.fill('\0');
    // At most N - 1 characters are copied, which keeps the last byte as the terminator; a longer
    // string is cut without notice.
    std::memcpy(a.data(), s.data(), std::min(s.size(), N - 1));
}

// One item of every type: a page of the round trip.
QUOTE_LIST every_type(int n)
{
    // The items vary with n, the line through its colour and the fixed text through its words and
    // size. For n = 1 the text is "Page 1" at size 10, for n = 10 it is "Page 10" at size 19.
    // Pages loaded in the wrong order therefore compare as different.
    QUOTE_LIST page;
    page.push_back(line_item(n));
    page.push_back(fixtext("Page " + std::to_string(n), "Times New Roman", 9 + n));
    QUOTE_ITEM v = make(QUOTE_VARTEXT_ITEM, 0.5, 1, 2, 0.8);
    v.data = QUOTE_VARTEXT{7, font_named("Verdana", 700), 14};
    page.push_back(v);
    QUOTE_ITEM g = make(QUOTE_GRAPHIC_ITEM, 1, 5, 3, 4);
    QUOTE_GRAPHIC gd;
    set_chars(gd.path, "/home/ann/logo.png");
    gd.path[200] = 'x';  // bytes after the terminator travel too
    gd.scale = 3;
    g.data = gd;
    page.push_back(g);
    QUOTE_ITEM v3 = make(QUOTE_VIEW3D_ITEM, 1, 9, 4, 6);
    v3.data = QUOTE_VIEW3D{30, 120, 1.5, 1, 0};
    page.push_back(v3);
    QUOTE_ITEM v2 = make(QUOTE_VIEW2D_ITEM, 4, 9, 7, 6);
    v2.data = QUOTE_VIEW2D{230};
    page.push_back(v2);
    QUOTE_ITEM h = make(QUOTE_HEADER_ITEM, 5, 1, 6, 0.5);
    QUOTE_HEADER hd;
    set_chars(hd.name, "PROJECT");
    hd.font = font_named("Courier New");
    hd.size = 11;
    h.data = hd;
    page.push_back(h);
    // The multi object has to stay the last item of the page, since the copy test takes it with
    // back(). Its first child must also stay the report, because that test sets the resume
    // position through items[0].
    QUOTE_ITEM m = make(QUOTE_MULTI_ITEM, 0.5, 10, 7.5, 9);
    QUOTE_ITEM rep = make(QUOTE_REPORT_ITEM, 0, 0, 0, 0);
    QUOTE_TEXTFILE rd;
    set_chars(rd.name, "PRICE");
    rd.font = font_named("Lucida Console");
    rd.size = 8;
    // Report and text file items share the QUOTE_TEXTFILE data type, so the item's type field is
    // what tells them apart. The stored records differ in size all the same, 121 bytes against
    // 360.
    rep.data = rd;
    QUOTE_ITEM txt = make(QUOTE_TEXTFILE_ITEM, 0, 0, 0, 0);
    QUOTE_TEXTFILE td;
    set_chars(td.name, "/home/ann/TERMS.TXT");
    td.font = font_named("Arial");
    td.size = 9;
    txt.data = td;
    m.items = {rep, fixtext("nested"), txt};
    page.push_back(m);
    return page;
}

// Compares the fields that font_named sets, plus the height, and not the full LOGFONTA. The face
// is compared over its whole field, so bytes after the terminator count as well.
bool same_font(const LOGFONTA& a, const LOGFONTA& b)
{
    return a.lfHeight == b.lfHeight && a.lfWeight == b.lfWeight && a.lfItalic == b.lfItalic &&
           std::memcmp(a.lfFaceName, b.lfFaceName, LF_FACESIZE) == 0;
}

// Compares two item lists in depth. Numbers are compared with exact equality, doubles included,
// because the file stores their binary form and nothing should be rounded on the way.
void expect_same_items(const QUOTE_LIST& a, const QUOTE_LIST& b)
{
    // Has to be an ASSERT: the loop indexes b with the positions of a, so a shorter b would be
    // read past its end.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t k = 0; k < a.size(); ++k) {
        const QUOTE_ITEM& x = a[k];
        const QUOTE_ITEM& y = b[k];
        EXPECT_EQ(x.type, y.type);
        EXPECT_EQ(x.x1, y.x1);
        EXPECT_EQ(x.y1, y.y1);
        EXPECT_EQ(x.x2, y.x2);
        EXPECT_EQ(x.y2, y.y2);
        // Reports a differing data type as a readable failure first. The std::get calls below
        // would then throw std::bad_variant_access, since they expect y to hold the same
        // alternative as x.
        EXPECT_EQ(x.data.index(), y.data.index());
        if (auto* l = std::get_if<QUOTE_LINE>(&x.data)) {
            auto& m = std::get<QUOTE_LINE>(y.data);
            EXPECT_EQ(std::tie(l->colour, l->width, l->style), std::tie(m.colour, m.width, m.style));
        } else if (auto* t = std::get_if<QUOTE_FIXTEXT>(&x.data)) {
            auto& u = std::get<QUOTE_FIXTEXT>(y.data);
            EXPECT_EQ(t->text, u.text);
            EXPECT_EQ(t->size, u.size);
            EXPECT_TRUE(same_font(t->font, u.font));
        } else if (auto* v = std::get_if<QUOTE_VARTEXT>(&x.data)) {
            auto& u = std::get<QUOTE_VARTEXT>(y.data);
            EXPECT_EQ(v->variable, u.variable);
            EXPECT_EQ(v->size, u.size);
            EXPECT_TRUE(same_font(v->font, u.font));
        } else if (auto* g = std::get_if<QUOTE_GRAPHIC>(&x.data)) {
            auto& u = std::get<QUOTE_GRAPHIC>(y.data);
            // memcmp over the full 260 bytes, where a string comparison would stop at the
            // terminator and miss the 'x' that every_type puts at position 200.
            EXPECT_EQ(std::memcmp(g->path.data(), u.path.data(), 260), 0);
            EXPECT_EQ(g->scale, u.scale);
        } else if (auto* v3 = std::get_if<QUOTE_VIEW3D>(&x.data)) {
            auto& u = std::get<QUOTE_VIEW3D>(y.data);
            EXPECT_EQ(std::tie(v3->tilt, v3->pan, v3->distance, v3->show_grid, v3->show_panels),
                      std::tie(u.tilt, u.pan, u.distance, u.show_grid, u.show_panels));
        } else if (auto* v2 = std::get_if<QUOTE_VIEW2D>(&x.data)) {
            EXPECT_EQ(v2->mode, std::get<QUOTE_VIEW2D>(y.data).mode);
        } else if (auto* f = std::get_if<QUOTE_TEXTFILE>(&x.data)) {
            auto& u = std::get<QUOTE_TEXTFILE>(y.data);
            EXPECT_STREQ(f->name.data(), u.name.data());
            EXPECT_EQ(f->size, u.size);
            EXPECT_TRUE(same_font(f->font, u.font));
        } else if (auto* h = std::get_if<QUOTE_HEADER>(&x.data)) {
            auto& u = std::get<QUOTE_HEADER>(y.data);
            EXPECT_STREQ(h->name.data(), u.name.data());
            EXPECT_EQ(h->size, u.size);
        }
        // Recurses into the children, which is how the contents of a multi object are checked. For
        // other items both lists are empty and the call ends after the size check.
        expect_same_items(x.items, y.items);
    }
}

// Gives each test an empty template, default quote settings, inch units and a program directory
// inside a temporary folder. The template, settings and directories are program-wide state, so
// whatever a test changes there has to be put back in TearDown or the next test would start from
// it.
class QuoteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The directories are copied before the next line overwrites program_dir; the other way
        // round, TearDown would restore the temporary folder.
        kept_ = program_dirs();
        // The closing slash belongs to the value. Saved templates are expected in this folder, and
        // the settings test compares the text file directory with this exact string.
        program_dirs().program_dir = dir_.path().string() + "/";
        quote_template_reset();
        quote_settings() = QUOTE_SETTINGS{};
        set_metric(0);
    }
    void TearDown() override
    {
        program_dirs() = kept_;
        quote_template_reset();
        set_quote_render_mode(QUOTE_RENDER_NONE);
        set_metric(0);
        // Removes what the settings and recent-list tests wrote to the INI section. Left in place,
        // those keys would be read by a later test that expects the defaults of an empty section.
        ini_clear_section(QUOTE_SECTION);
    }
    std::string file(const std::string& name) const { return dir_.file(name); }

    // Saves through the file dialog under name.
    bool save_as(const std::string& name)
    {
        // The dialog is scripted before save_quote is called, because the save runs it modally and
        // needs the answers ready. Control 1152 takes the file name, given without an extension:
        // "ROUND" ends up as ROUND.QUO in the test's folder.
        test::driver().expect_dialog("SaveFileDlg", [name](test::DialogModal& d) {
            d.set_text(1152, name);
            d.ok();
        });
        return save_quote(nullptr);
    }

    TempDir dir_;
    PROGRAM_DIRS kept_;
};

std::string bytes_of(const QUOTE_TEMPLATE& t) { return quote_file_bytes(t); }

}  // namespace

// ---- The file --------------------------------------------------------------------------

TEST_F(QuoteTest, OneEmptyPageIsTheHeaderAloneAndAnEmptyMiddlePageSitsBetweenTwoMarkers)
{
    EXPECT_EQ(bytes_of(quote_template()), std::string("\x09\x00\x08\x00", 4));

    // Pages are indexed from 0 while their count starts at 1, so with a count of 3 the page left
    // empty is pages[1]. It has no record of its own, only the page marker on either side of it.
    QUOTE_TEMPLATE t;
    t.page_count = 3;
    t.pages[0] = {line_item()};
    t.pages[2] = {fixtext("abc")};
    std::string b = bytes_of(t);
    std::string path = file("THREE.QUO");
    write_file(path, b);
    // Python reads page 1's line, the two markers, then page 3's fixed text.
    std::string out = python_output(
        "import struct,sys\n"
        "b=open(sys.argv[1],'rb').read()\n"
        "print(struct.unpack_from('<hh',b,0))\n"
        "o=4\n"
        "t=struct.unpack_from('<i',b,o)[0]; print('line',t,len(b))\n"
        "o+=48\n"
        "print(struct.unpack_from('<ii',b,o))\n"
        "o+=8\n"
        "t,=struct.unpack_from('<i',b,o); n,=struct.unpack_from('<i',b,o+36+60)\n"
        "print('text',t,n,b[o+100:o+100+n].decode(), o+104+n==len(b))\n",
        {path});
    // The length adds up as 4 for the header, 48 for the line, 2 markers of 4 and 104 + 3 for the
    // text, 167 in all. Reading the bytes with Python checks the layout on its own; a matching
    // mistake in the C++ writer and reader would cancel out in a round trip.
    EXPECT_EQ(out, "(9, 8)\nline 1 167\n(99, 99)\ntext 2 3 abc True\n");

    QUOTE_TEMPLATE back;
    quote_read_pages(b, back);
    EXPECT_EQ(back.page_count, 3);
    EXPECT_EQ(back.pages[0].size(), 1u);
    EXPECT_TRUE(back.pages[1].empty());
    EXPECT_EQ(back.pages[2].size(), 1u);

    // Other values than 9 and 8 in the header load the same.
    b[0] = 7;
    // The header is two 16-bit numbers with the low byte first, so bytes 0 and 2 change the pair
    // from 9 and 8 to 7 and 1.
    b[2] = 1;
    QUOTE_TEMPLATE other;
    quote_read_pages(b, other);
    EXPECT_EQ(other.page_count, 3);
    expect_same_items(other.pages[2], back.pages[2]);
}

TEST_F(QuoteTest, EveryRecordHasItsStoredSize)
{
    QUOTE_LIST page = every_type(1);
    // line, fixed text "Page 1", variable, graphic, 3D, 2D, header, multi.
    std::vector<long> want = {48, 104 + 6, 104, 300, 68, 40, 120, 40 + 121 + (104 + 6) + 360};
    for (std::size_t k = 0; k < page.size(); ++k) {
        std::string out;
        // The string is new for each item and the offset is 0, so the returned value and the
        // length of the string must both equal the size of that one record.
        EXPECT_EQ(write_quote_items(out, {page[k]}, 0), want[k]) << "item " << k;
        EXPECT_EQ(static_cast<long>(out.size()), want[k]);
    }
    // A fixed text of no characters stores n = 0; an empty multi object 0.
    std::string out;
    EXPECT_EQ(write_quote_items(out, {fixtext("")}, 0), 104);
    QUOTE_ITEM empty_multi = make(QUOTE_MULTI_ITEM, 0, 1, 1, 0);
    out.clear();
    EXPECT_EQ(write_quote_items(out, {empty_multi}, 0), 40);
}

// Takes the full path through the save dialog, the file and load_quote. The variable t refers to
// the program's template, so it shows the emptied and then the reloaded contents without being
// fetched again; original is a true copy and keeps the values to compare with.
TEST_F(QuoteTest, TenPagesOfEveryTypeComeBackFieldByField)
{
    QUOTE_TEMPLATE& t = quote_template();
    t.page_count = 10;
    for (int p = 0; p < 10; ++p)
        t.pages[static_cast<std::size_t>(p)] = every_type(p + 1);
    t.modified = true;
    QUOTE_TEMPLATE original = t;
    ASSERT_TRUE(save_as("ROUND"));
    EXPECT_FALSE(t.modified);
    EXPECT_EQ(t.name, "ROUND");
    // A successful save also puts the full path at the top of the recent templates.
    EXPECT_EQ(quote_settings().recent[0], file("ROUND.QUO"));

    quote_template_reset();
    ASSERT_TRUE(load_quote(nullptr, 1, file("ROUND.QUO").c_str()));
    EXPECT_EQ(t.page_count, 10);
    EXPECT_EQ(t.current_page, 1);
    for (int p = 0; p < 10; ++p)
        expect_same_items(t.pages[static_cast<std::size_t>(p)], original.pages[static_cast<std::size_t>(p)]);
    // The default text font: page 1's fixed text, the first text-like item.
    EXPECT_STREQ(t.default_font.lfFaceName, "Times New Roman");
    // Page 1 was made by every_type(1), whose fixed text has size 9 + 1 = 10. The line in front of
    // it carries no font and is passed over.
    EXPECT_EQ(t.default_size, 10);
    // Saved again, the file is the same to the byte.
    EXPECT_EQ(bytes_of(t), read_file(file("ROUND.QUO")));
}

TEST_F(QuoteTest, ElevenPagesKeepTenAndACutFileKeepsTheItemsBeforeTheCut)
{
    QUOTE_TEMPLATE t;
    t.page_count = 10;
    for (auto& page : t.pages)
        page = {line_item()};
    std::string b = bytes_of(t);
    std::string eleven = b;
    long off = static_cast<long>(eleven.size());
    // Adds an eleventh page by hand, as a template holds ten. The four new bytes are zero and the
    // first becomes 99, which read low byte first is the page marker 99. The text is then written
    // right behind it, at off + 4.
    eleven.resize(eleven.size() + 4);
    eleven[static_cast<std::size_t>(off)] = 99;
    write_quote_items(eleven, {fixtext("page 11")}, off + 4);
    // The message is announced before the read, since the reader shows it while it works. The ten
    // pages already read are kept and the eleventh is dropped.
    msgbox_script::expect(IDOK, "ERROR(load_quote): Maximum number of quote sheet pages loaded.");
    QUOTE_TEMPLATE back;
    quote_read_pages(eleven, back);
    EXPECT_EQ(back.page_count, 10);
    EXPECT_EQ(back.pages[9].size(), 1u);

    // Cut inside the second item of page 1: the first stays, no later page.
    QUOTE_TEMPLATE two;
    two.pages[0] = {line_item(), fixtext("hello")};
    two.pages[1] = {line_item()};
    two.page_count = 2;
    // Keeps the header, the whole line and 50 of the 109 bytes of "hello". That is past the 36
    // bytes of placement, so the record has begun and its loss is reported. Page 2 lies behind the
    // cut, which is why the count comes back as 1.
    std::string cut = bytes_of(two).substr(0, 4 + 48 + 50);
    msgbox_script::expect(IDOK, "Error(load_quote)");
    QUOTE_TEMPLATE part;
    quote_read_pages(cut, part);
    EXPECT_EQ(part.page_count, 1);
    ASSERT_EQ(part.pages[0].size(), 1u);
    EXPECT_EQ(part.pages[0][0].type, QUOTE_LINE_ITEM);
    // Cut inside an item's placement: the list just ends, without a word.
    QUOTE_TEMPLATE short_head;
    // Only 20 of the 36 placement bytes are left here, too few to begin an item, so no message is
    // expected. An unannounced one is not scripted.
    quote_read_pages(bytes_of(two).substr(0, 4 + 48 + 20), short_head);
    EXPECT_EQ(short_head.pages[0].size(), 1u);
}

// Damage in the second item must leave the first in place and produce a message. Every case
// therefore begins with an intact line, and the checks look for exactly that one item.
TEST_F(QuoteTest, DamagedRecordsLoadWithoutACrash)
{
    struct Case {
        const char* what;
        std::string bytes;
    };
    auto with_n = [](std::int32_t n) {
        std::string b = quote_file_bytes(QUOTE_TEMPLATE{});
        write_quote_items(b, {line_item(), fixtext("abc")}, 4);
        // Points at the text length inside the second record: 4 for the header, 48 for the line,
        // 36 for the placement and 60 for the font, offset 148. The stored length is replaced
        // while the three characters stay as they are, so only the number is wrong.
        unsigned char* p = reinterpret_cast<unsigned char*>(b.data()) + 4 + 48 + 36 + 60;
        // Copied as bytes because the position inside the string has no guaranteed alignment for a
        // 32-bit number.
        std::memcpy(p, &n, 4);
        return b;
    };
    // A multi object inside a multi object: the editor never makes one.
    std::string nested = quote_file_bytes(QUOTE_TEMPLATE{});
    QUOTE_ITEM inner = make(QUOTE_MULTI_ITEM, 0, 1, 1, 0);
    inner.items = {fixtext("deep")};
    QUOTE_ITEM outer = make(QUOTE_MULTI_ITEM, 0, 1, 1, 0);
    outer.items = {inner};
    write_quote_items(nested, {line_item(), outer}, 4);
    std::string unknown = quote_file_bytes(QUOTE_TEMPLATE{});
    write_quote_items(unknown, {line_item(), make(11, 0, 0, 0, 0)}, 4);
    for (const Case& c : {Case{"n below 0", with_n(-1)}, Case{"n above 256", with_n(257)},
                          Case{"nested multi object", nested}, Case{"type 11", unknown}}) {
        SCOPED_TRACE(c.what);
        msgbox_script::expect(IDOK, "Error(load_quote)");
        QUOTE_TEMPLATE t;
        quote_read_pages(c.bytes, t);
        ASSERT_EQ(t.pages[0].size(), 1u);
        EXPECT_EQ(t.pages[0][0].type, QUOTE_LINE_ITEM);
    }
    // An empty fixed text stores n = 0 and reads back empty.
    std::string empty = quote_file_bytes(QUOTE_TEMPLATE{});
    write_quote_items(empty, {line_item(), fixtext("")}, 4);
    QUOTE_TEMPLATE t;
    quote_read_pages(empty, t);
    ASSERT_EQ(t.pages[0].size(), 2u);
    EXPECT_EQ(std::get<QUOTE_FIXTEXT>(t.pages[0][1].data).text, "");
}

// Fields filled to the brim have no terminator in the file. On loading, the last byte gives way to
// one: the 20-byte name comes back as 19 letters and the 32-byte face as 31. Without this, reading
// the name as a C string would run on into the next field.
TEST_F(QuoteTest, CharacterFieldsEndAtTheirLastByte)
{
    QUOTE_ITEM h = make(QUOTE_HEADER_ITEM, 0, 1, 1, 0);
    QUOTE_HEADER hd;
    hd.name.fill('A');
    std::memset(hd.font.lfFaceName, 'F', LF_FACESIZE);
    h.data = hd;
    std::string b = quote_file_bytes(QUOTE_TEMPLATE{});
    write_quote_items(b, {h}, 4);
    QUOTE_TEMPLATE t;
    quote_read_pages(b, t);
    const auto& back = std::get<QUOTE_HEADER>(t.pages[0][0].data);
    EXPECT_EQ(std::string(back.name.data()), std::string(19, 'A'));
    EXPECT_EQ(std::string(back.font.lfFaceName), std::string(31, 'F'));
}

// Both corners move by the grid interval, so the copy keeps its size and does not hide the
// original. With a grid of 0 there is no step and the copy lies exactly on top.
TEST_F(QuoteTest, ACopyLiesOneGridStepRightAndBelow)
{
    QUOTE_ITEM m = every_type(1).back();
    // The resume position records progress within a text, so it must not be carried over. The copy
    // has to start at 0 although the original stands at 500.
    std::get<QUOTE_TEXTFILE>(m.items[0].data).resume = 500;
    quote_settings().gridsize = 0.125;
    QUOTE_ITEM c = copy_object(m);
    EXPECT_EQ(c.x1, m.x1 + 0.125);
    EXPECT_EQ(c.y1, m.y1 + 0.125);
    EXPECT_EQ(c.x2, m.x2 + 0.125);
    EXPECT_EQ(c.y2, m.y2 + 0.125);
    ASSERT_EQ(c.items.size(), 3u);
    EXPECT_EQ(std::get<QUOTE_TEXTFILE>(c.items[0].data).resume, 0);
    quote_settings().gridsize = 0;
    QUOTE_ITEM on = copy_object(m);
    EXPECT_EQ(on.x1, m.x1);
    EXPECT_EQ(on.y2, m.y2);
}

TEST_F(QuoteTest, AFailedSaveKeepsTheOldFileAndTheModifiedFlag)
{
    quote_template().pages[0] = {line_item()};
    ASSERT_TRUE(save_as("KEEP"));
    std::string before = read_file(file("KEEP.QUO"));

    quote_template().pages[0] = every_type(2);
    quote_template().modified = true;
    quote_template().name = "KEEP";
    {
        // The failure is in force only within this block, and it is set after the first save,
        // which has to succeed so that there is an old file to protect.
        DiesAt dies(crt::FileCall::Write, "");
        msgbox_script::expect(IDYES, "already exists");
        msgbox_script::expect(IDOK, "save_quote - Couldn't Open File.");
        // The dialog is confirmed without typing a name, so it uses the template's name KEEP. That
        // file exists, hence the question about replacing it, answered with Yes before the write
        // fails.
        test::driver().expect_dialog("SaveFileDlg", [](test::DialogModal& d) { d.ok(); });
        EXPECT_FALSE(save_quote(nullptr));
    }
    EXPECT_EQ(read_file(file("KEEP.QUO")), before);
    EXPECT_TRUE(quote_template().modified);
}

// An unsaved template may be replaced only after a completed save or a clear No. A cancelled save
// dialog counts as no save, so the load must stop and leave the items and the modified flag alone.
TEST_F(QuoteTest, LoadAsksToSaveAndASaveThatDidNotHappenKeepsTheTemplate)
{
    quote_template().pages[0] = {line_item()};
    ASSERT_TRUE(save_as("OTHER"));
    quote_template().pages[0] = {fixtext("unsaved work")};
    quote_template().modified = true;

    // Yes, then the save dialog cancelled: the load ends.
    msgbox_script::expect(IDYES, "Do you wish to save current quote template?");
    test::driver().expect_dialog("SaveFileDlg", [](test::DialogModal& d) { d.cancel(); });
    EXPECT_FALSE(load_quote(nullptr, 1, file("OTHER.QUO").c_str()));
    ASSERT_EQ(quote_template().pages[0].size(), 1u);
    EXPECT_EQ(quote_template().pages[0][0].type, QUOTE_FIXTEXT_ITEM);
    EXPECT_TRUE(quote_template().modified);

    // Cancel ends it too; No loads.
    msgbox_script::expect(IDCANCEL, "Do you wish to save");
    EXPECT_FALSE(load_quote(nullptr, 1, file("OTHER.QUO").c_str()));
    msgbox_script::expect(IDNO, "Do you wish to save");
    EXPECT_TRUE(load_quote(nullptr, 1, file("OTHER.QUO").c_str()));
    EXPECT_EQ(quote_template().pages[0][0].type, QUOTE_LINE_ITEM);
    EXPECT_FALSE(quote_template().modified);

    // A Quick Open entry whose file has gone leaves the list.
    quote_recent_add(file("GONE.QUO"));
    msgbox_script::expect(IDOK, "ERROR(load_quote): Quote Template doesn't exist!");
    // No question about saving comes first, because the load before this left the template
    // unmodified. GONE.QUO was put on top of the list, pushing OTHER.QUO down; once it is removed,
    // OTHER.QUO is first again.
    EXPECT_FALSE(load_quote(nullptr, 1, file("GONE.QUO").c_str()));
    EXPECT_EQ(quote_settings().recent[0], file("OTHER.QUO"));
}

// The directory and the extension go. A name that begins with its dot is kept whole, so ".QUO"
// does not become empty, and a name without a dot is unchanged.
TEST_F(QuoteTest, StripNameKeepsTheFileNameWithoutItsExtension)
{
    for (auto [in, out] : std::vector<std::pair<std::string, std::string>>{
             {"/home/ann/Quotes/MAIN.QUO", "MAIN"}, {"ABC.QUO", "ABC"}, {".QUO", ".QUO"}, {"QUO", "QUO"}}) {
        std::string name = in;
        quote_strip_name(name);
        EXPECT_EQ(name, out) << in;
    }
}

// ---- Settings and recent templates ---------------------------------------------------

TEST_F(QuoteTest, AnEmptySectionGivesTheDefaultsAndKeysOutsideTheirRangesAreBroughtIn)
{
    quote_read_settings();
    // A reference to the settings in use, so the checks after each further quote_read_settings see
    // the new values.
    const QUOTE_SETTINGS& s = quote_settings();
    EXPECT_EQ(s.bmpdir, "/");
    EXPECT_EQ(s.txtfiledir, program_dirs().program_dir);
    EXPECT_EQ(s.reporttemp, "PRICE");
    EXPECT_DOUBLE_EQ(s.gridsize, 0.125);
    EXPECT_EQ(s.boxsize, 3);
    EXPECT_EQ(s.qs_monochrome, 0);
    EXPECT_EQ(s.qs_linesize, 2);
    set_metric(1);
    quote_read_settings();
    // The default grid is 5 mm in metric units, kept in inches: 5 / 25.4 = 0.1968503937. Writing
    // it rounds to four decimals, which is why the INI text below is 0.1969.
    EXPECT_DOUBLE_EQ(s.gridsize, 0.1968503937);
    quote_write_settings();
    std::string text;
    ini_get_string(QUOTE_SECTION, "gridsize", "", 80, text);
    EXPECT_EQ(text, "0.1969");
    ini_get_string(QUOTE_SECTION, "bmpdir", "", 80, text);
    EXPECT_EQ(text, "/");

    // A user's edit of the file: the loop of grid dots stays bounded.
    ini_put_string(QUOTE_SECTION, "gridsize", "0.0001");
    ini_put_string(QUOTE_SECTION, "boxsize", "9");
    ini_put_string(QUOTE_SECTION, "qs_linesize", "0");
    quote_read_settings();
    // A grid that is too fine becomes 0, which draws no dots, whereas one that is too coarse is
    // lowered to 1 inch, as with the 12 below. Box and line sizes outside their range fall back to
    // their defaults, 3 and 2.
    EXPECT_EQ(s.gridsize, 0.0);
    EXPECT_EQ(s.boxsize, 3);
    EXPECT_EQ(s.qs_linesize, 2);
    ini_put_string(QUOTE_SECTION, "gridsize", "12");
    quote_read_settings();
    EXPECT_EQ(s.gridsize, 1.0);
}

TEST_F(QuoteTest, SettingsDialogConvertsTheGridInterval)
{
    struct Case {
        int metric;
        const char* typed;
        double grid;
    };
    // Inch users type thousandths of an inch and metric users millimetres, while the setting is
    // kept in inches. So 32 gives 0.032, 31 lies below the smallest interval and gives 0, 2000
    // would be 2 inches and is held at 1, and 5 mm gives 5 / 25.4.
    for (const Case& c : {Case{0, "31", 0.0}, Case{0, "32", 0.032}, Case{0, "2000", 1.0}, Case{1, "5", 5 / 25.4}}) {
        SCOPED_TRACE(c.typed);
        set_metric(c.metric);
        quote_settings().gridsize = 0.125;
        test::driver().expect_dialog("QuoteSettingsDlg", [&](test::DialogModal& d) {
            EXPECT_EQ(d.caption(), "Quote Template Settings");
            // The 0.125 inch set above shows as 125 thousandths, or as 3 in metric, since 0.125 *
            // 25.4 = 3.175 is shown as a whole number.
            EXPECT_EQ(d.text(120), c.metric ? "3" : "125");
            d.set_text(120, c.typed);
            // List positions start at 0 and the sizes at 1, so position 4 stores a box size of 5
            // and position 0 of the other list stores a line size of 1.
            d.select(130, 4);
            d.check(150);
            d.select(160, 0);
            d.ok();
        });
        EXPECT_EQ(quote_settings_dialog(nullptr), 1);
        EXPECT_NEAR(quote_settings().gridsize, c.grid, 1e-9);
        EXPECT_EQ(quote_settings().boxsize, 5);
        EXPECT_EQ(quote_settings().qs_monochrome, 1);
        EXPECT_EQ(quote_settings().qs_linesize, 1);
    }
    // 5 mm shows as 5 again.
    set_metric(1);
    // Relies on the last case of the loop, which left the grid at 5 / 25.4. Cases added after it
    // would change what is shown here.
    test::driver().expect_dialog("QuoteSettingsDlg", [](test::DialogModal& d) {
        EXPECT_EQ(d.text(120), "5");
        d.cancel();
    });
    EXPECT_EQ(quote_settings_dialog(nullptr), 0);
}

TEST_F(QuoteTest, RecentTemplatesMoveToTheTopAndShowTheirAmpersands)
{
    // Each addition goes to the top, so adding E first and A last gives the order A, B, C, D, E.
    for (const char* p : {"/q/E.QUO", "/q/D.QUO", "/q/C.QUO", "/q/B.QUO", "/q/A.QUO"})
        quote_recent_add(p);
    auto& r = quote_settings().recent;
    EXPECT_EQ(r[2], "/q/C.QUO");
    // Paths are matched without regard to case. This one is taken for /q/C.QUO, so the old entry
    // leaves the middle and the new spelling goes on top: c, A, B, D, E. No duplicate is made.
    quote_recent_add("/Q/c.quo");
    EXPECT_EQ(r[0], "/Q/c.quo");
    EXPECT_EQ(r[1], "/q/A.QUO");
    EXPECT_EQ(r[2], "/q/B.QUO");
    EXPECT_EQ(r[3], "/q/D.QUO");
    // A sixth path pushes out the last of the five. The list is now Smith, c, A, B, D, and E is
    // gone.
    quote_recent_add("/q/Smith & Sons.QUO");
    EXPECT_EQ(r[4], "/q/D.QUO");
    quote_write_recent();
    // Emptied between writing and reading, so that the entry checked afterwards can only have come
    // from the INI file.
    r = {};
    quote_read_recent();
    EXPECT_EQ(r[0], "/q/Smith & Sons.QUO");

    HMENU menu = quote_build_recent_menu();
    ASSERT_EQ(GetMenuItemCount(menu), 5);
    char text[300] = {};
    // Command 550 is the first entry. An ampersand in a menu text marks the access key, so the one
    // in the path is doubled to appear as a character, while the single one before the 1 makes
    // that digit the key.
    GetMenuStringA(menu, 550, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "&1 /Q/SMITH && SONS.QUO");
    quote_recent_remove("/q/a.quo");
    // Removing an entry moves the rest up, which leaves the fifth place empty.
    EXPECT_EQ(r[4], "");
    quote_free_recent_menu();
}

// ---- Texts -------------------------------------------------------------------------------

TEST_F(QuoteTest, VariableTextsWithoutAProject)
{
    project_flags().project_open = 0;
    program_settings().cmpnyname = "";
    // The same variable gives different results by purpose. The canvas shows a placeholder when
    // there is no project, so that the item can still be seen and selected, while paper gets an
    // empty text and not the placeholder.
    EXPECT_EQ(quote_variable_text(6, QUOTE_TEXT_CANVAS), "Project Title");
    EXPECT_EQ(quote_variable_text(6, QUOTE_TEXT_PAPER), "");
    EXPECT_EQ(quote_variable_text(6, QUOTE_TEXT_LABEL), "Project Title");
    EXPECT_EQ(quote_variable_text(0, QUOTE_TEXT_LABEL), " (Company Name)");
    EXPECT_EQ(quote_variable_text(0, QUOTE_TEXT_CANVAS), "");
    EXPECT_EQ(quote_variable_text(0, QUOTE_TEXT_PAPER), "");
    EXPECT_EQ(quote_variable_text(5, QUOTE_TEXT_LABEL), "(Page Number)");
    // Numbers outside the known variables, 12 and -1 here, give an empty text. A template can hold
    // such a number, as the variable is read from the file.
    EXPECT_EQ(quote_variable_text(12, QUOTE_TEXT_CANVAS), "");
    EXPECT_EQ(quote_variable_text(-1, QUOTE_TEXT_LABEL), "");
    set_quote_page_number(3);
    EXPECT_EQ(quote_variable_text(5, QUOTE_TEXT_CANVAS), "3");
    EXPECT_EQ(quote_variable_text(1, QUOTE_TEXT_PAPER).size(), 10u);  // mm/dd/yyyy
    program_settings().cmpnyname = "Anytown Roofing";
    EXPECT_EQ(quote_variable_text(0, QUOTE_TEXT_LABEL), "Anytown Roofing (Company Name)");

    QUOTE_HEADER h;
    set_chars(h.name, "%companyname");
    EXPECT_EQ(quote_header_text(h, false), "Anytown Roofing");
    // With the second argument true the stored name itself comes back; with false it is replaced
    // by its value.
    EXPECT_EQ(quote_header_text(h, true), "%companyname");
    set_chars(h.name, "%filename");
    EXPECT_EQ(quote_header_text(h, false), "");
}

// ---- Geometry ----------------------------------------------------------------------------

namespace {

// An 8 x 10 inch printable area at 600 pixels per inch, the canvas a
// quarter of it, the editor open.
void letter_page_at_600_ppi()
{
    QUOTE_PAGE_METRICS& m = quote_page_metrics();
    m.ppi_x = m.ppi_y = 600;
    m.printable_width = 8 * 600;
    m.printable_height = 10 * 600;
    // The canvas has a quarter of the printer's resolution, 150 pixels per inch. The 4800 by 6000
    // pixel page becomes 1200 by 1500, which are the default sizes of render below.
    m.zoom = 4;
    set_quote_render_mode(QUOTE_RENDER_EDITOR);
}

// Adds known page metrics to the quote fixture. They are shared by the program too, so the earlier
// ones are kept and put back before the base class cleans up.
class QuotePageTest : public QuoteTest {
protected:
    void SetUp() override
    {
        QuoteTest::SetUp();
        kept_metrics_ = quote_page_metrics();
        letter_page_at_600_ppi();
        project_flags().project_open = 0;
    }
    void TearDown() override
    {
        quote_page_metrics() = kept_metrics_;
        QuoteTest::TearDown();
    }
    // The page drawn into a white canvas of the page's size.
    std::vector<COLORREF> render(int width = 1200, int height = 1500)
    {
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
        HGDIOBJ old = SelectObject(dc, bitmap);
        RECT all{0, 0, width, height};
        // A new bitmap has no white background of its own. Painting it first gives the pixels that
        // the page leaves alone a known colour.
        FillRect(dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        draw_quote_page(nullptr, dc, 1);
        std::vector<COLORREF> pixels(static_cast<std::size_t>(width * height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels[static_cast<std::size_t>(y * width + x)] = GetPixel(dc, x, y);
        // The pixels are already copied out at this point. The bitmap has to be taken out of the
        // device context before it is deleted, as GDI does not delete a bitmap that is still
        // selected.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
        width_ = width;
        return pixels;
    }
    // Pixels are stored row by row, so (x, y) is found at y * width_ + x. The width is that of the
    // latest render, which must therefore come first; before it the width is 0.
    COLORREF at(const std::vector<COLORREF>& p, int x, int y) const
    {
        return p[static_cast<std::size_t>(y * width_ + x)];
    }
    QUOTE_PAGE_METRICS kept_metrics_;
    int width_ = 0;
};

}  // namespace

TEST_F(QuotePageTest, PagePointsAndTextHeightsAtSixHundredPixelsPerInch)
{
    EXPECT_EQ(quote_to_device(1, 2, true).x, 150);
    EXPECT_EQ(quote_to_device(1, 2, false).x, 600);
    EXPECT_EQ(quote_to_device(1, 2, true).y, 300);
    // A point is 1/72 inch: 10 * 600 / 72 = 83.33, rounded to 83. It is negative because GDI takes
    // a negative height as the height of the characters and a positive one as that of the cell.
    EXPECT_EQ(quote_font_height(10, false), -83);
    EXPECT_EQ(quote_font_height(10, true), -21);  // -20.83 rounds to -21
    // The first corner is the lower left and the second the upper right, with y counted downward
    // from the top of the page. So y1 = 3 becomes the bottom at 1800 and y2 = 1 the top at 600.
    QUOTE_ITEM box = make(QUOTE_VIEW3D_ITEM, 1, 3, 4, 1);
    RECT r = quote_item_rect(box, false);
    EXPECT_EQ(r.left, 600);
    EXPECT_EQ(r.top, 600);
    EXPECT_EQ(r.right, 2400);
    EXPECT_EQ(r.bottom, 1800);
}

TEST_F(QuotePageTest, GridDotsStopBeforeThePrintableEdge)
{
    quote_settings().gridsize = 1.0;
    auto p = render();
    const COLORREF grey = RGB(192, 192, 192);
    // A grid of 1 inch is 150 canvas pixels, which puts dots at 150, 300 and so on up to 1050.
    for (int i = 1; i <= 7; ++i)
        EXPECT_EQ(at(p, i * 150, 150), grey) << i;
    EXPECT_NE(at(p, 8 * 150, 150), grey);
    // The pixel beside a dot is not grey, so the grid is made of single dots and not of lines.
    EXPECT_NE(at(p, 150 + 1, 150), grey);
    quote_settings().gridsize = 0;
    p = render();
    EXPECT_NE(at(p, 150, 150), grey);
}

TEST_F(QuotePageTest, HandlesAndTheViewPlaceholderWithoutAProject)
{
    quote_settings().gridsize = 0;
    quote_settings().boxsize = 3;
    QUOTE_ITEM line = make(QUOTE_LINE_ITEM, 1, 1, 3, 1);  // 150..450 at y 150
    line.data = QUOTE_LINE{static_cast<std::int32_t>(RGB(255, 0, 0)), 0, 0};
    QUOTE_ITEM view = make(QUOTE_VIEW3D_ITEM, 1, 5, 4, 3);  // 3 x 2 inches
    view.data = QUOTE_VIEW3D{};
    // Placed on the page that draw_quote_page draws. The view comes after the line and lies below
    // it, from y 450 to 750, so that neither covers the other's test pixels.
    quote_current_page() = {line, view};
    auto p = render();
    // A line has three handles (white inside, black frame): at its ends and
    // its middle.
    for (int x : {150, 300, 450}) {
        EXPECT_EQ(at(p, x, 150), RGB(255, 255, 255)) << x;
        // With a box size of 3 the frame of a handle lies 3 pixels from its centre.
        EXPECT_EQ(at(p, x - 3, 150), RGB(0, 0, 0)) << x;
    }
    // Between the handles at 150 and 300 the line itself shows in its own colour.
    EXPECT_EQ(at(p, 220, 150), RGB(255, 0, 0));
    // Without a project the view is a grey box with its label.
    EXPECT_EQ(at(p, 160, 460), RGB(192, 192, 192));
    EXPECT_EQ(at(p, 150 + 1, 450 + 1), RGB(192, 192, 192));
}

TEST_F(QuotePageTest, MonochromePrintingBlackensPensAndTextsButNotTheCanvas)
{
    // Turns on monochrome printing with a line width of 2. The test sets it back at its end, as
    // the option would otherwise hold for later drawing.
    set_quote_print_options(1, 2);
    create_quote_pens();
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    set_quote_render_mode(QUOTE_RENDER_PRINTING);
    quote_set_textcolor(dc, 4);
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
    // The previous pen is kept so that it can be selected again before delete_quote_pens; a pen
    // still selected in a device context must not be deleted.
    HGDIOBJ before = quote_select_pen(dc, 4);
    LOGPEN pen{};
    GetObjectA(GetCurrentObject(dc, OBJ_PEN), sizeof pen, &pen);
    EXPECT_EQ(pen.lopnColor, RGB(0, 0, 0));
    EXPECT_EQ(pen.lopnWidth.x, 2);
    SelectObject(dc, before);
    set_quote_render_mode(QUOTE_RENDER_EDITOR);
    quote_set_textcolor(dc, 4);
    // The option is still on here. Only the render mode has changed, so the colour returns on the
    // canvas.
    EXPECT_EQ(GetTextColor(dc), colorindex_torgb(4));
    QUOTE_PAGE_METRICS m;
    EXPECT_EQ(get_quote_page_metrics(m), 1);
    EXPECT_EQ(m.ppi_y, 600);
    set_quote_render_mode(QUOTE_RENDER_NONE);
    // Outside of editing and printing there is no page to measure, and the result is 0.
    EXPECT_EQ(get_quote_page_metrics(m), 0);
    delete_quote_pens();
    set_quote_print_options(0, 2);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}

// Values no editor makes are refused where they are read, with a message
// that names them; what came before them stays.
TEST_F(QuoteTest, PlacementsAndSizesOutOfRangeAreRefusedByName)
{
    struct Case {
        const char* what;
        QUOTE_ITEM item;
        const char* message;
    };
    auto at = [](double x1, double y1) {
        QUOTE_ITEM i = line_item();
        i.x1 = x1;
        i.y1 = y1;
        return i;
    };
    auto sized = [](int size, LONG width) {
        QUOTE_ITEM i = fixtext("big", "Arial", size);
        std::get<QUOTE_FIXTEXT>(i.data).font.lfWidth = width;
        return i;
    };
    QUOTE_ITEM view = make(QUOTE_VIEW3D_ITEM, 1, 2, 3, 1);
    // A NaN compares false with everything, so a check written as "too small or too large" would
    // let it through. The tilt stands in for the view's angles here.
    view.data = QUOTE_VIEW3D{std::nan(""), 45, 1, 0, 1};
    QUOTE_ITEM multi = make(QUOTE_MULTI_ITEM, 0, 1, 1, 0);
    // The oversized text is wrapped in a multi object to show that children get the same checks,
    // with the same message, as items directly on the page.
    multi.items = {sized(5000, 0)};
    QUOTE_ITEM graphic = make(QUOTE_GRAPHIC_ITEM, 1, 2, 3, 1);
    graphic.data = QUOTE_GRAPHIC{{}, 1001};
    QUOTE_ITEM corner = line_item();
    corner.x2 = 2e6;
    const char* off_page = "an item lies off the page";
    const char* size = "a text asks for a size outside 1 to 1638 points";
    for (const Case& c : {Case{"NaN", at(std::nan(""), 1), off_page}, Case{"1e300", at(1, 1e300), off_page},
                          Case{"infinity", at(1, -HUGE_VAL), off_page}, Case{"size 0", sized(0, 0), size},
                          Case{"size 1639", sized(1639, 0), size},
                          Case{"width", sized(12, 1639), "a text asks for a character width outside 0 to 1638"},
                          Case{"3D view", view, "a 3D view asks for a tilt, pan or zoom out of range"},
                          Case{"nested", multi, size}, Case{"second corner", corner, off_page},
                          Case{"graphic scale", graphic, "a graphic asks for a scale outside 1 to 1000"}}) {
        SCOPED_TRACE(c.what);
        std::string b = quote_file_bytes(QUOTE_TEMPLATE{});
        // The faulty item sits between two good ones. The text before it must stay and the line
        // after it must not be loaded, so exactly one item remains.
        write_quote_items(b, {fixtext("kept"), c.item, line_item()}, 4);
        msgbox_script::expect(IDOK, std::string("ERROR(load_quote): The Quote Template is damaged: ") + c.message);
        QUOTE_TEMPLATE t;
        quote_read_pages(b, t);
        // Zero pending messages means that the announced one was really shown, with the reason
        // that belongs to this case.
        EXPECT_EQ(msgbox_script::pending(), 0u);
        ASSERT_EQ(t.pages[0].size(), 1u);
        EXPECT_EQ(std::get<QUOTE_FIXTEXT>(t.pages[0][0].data).text, "kept");
    }
    // The largest values kept are read back as they were.
    QUOTE_TEMPLATE most;
    // Values at the limits must pass: a corner at -1e6, sizes of 1 and 1638, a width of 1638 and a
    // graphic scale of 1000. Together with the refused 1639 and 1001 this pins those upper limits
    // to the exact number.
    QUOTE_ITEM far = at(-1000, 1000);
    far.x2 = -1e6;
    QUOTE_ITEM big = make(QUOTE_GRAPHIC_ITEM, 1, 2, 3, 1);
    big.data = QUOTE_GRAPHIC{{}, 1000};
    most.pages[0] = {far, sized(1638, 1638), sized(1, 0), big};
    QUOTE_TEMPLATE back;
    quote_read_pages(bytes_of(most), back);
    expect_same_items(most.pages[0], back.pages[0]);
}

// The inputs that once hung the page or met undefined behaviour: each is
// read and its page drawn on the canvas and on paper, with either font
// engine, well within a second.
TEST_F(QuotePageTest, FoundInputsAreReadAndDrawnAtOnce)
{
    // Every file is tried with both font engines, six runs in all, because text is measured and
    // drawn by the engine in use.
    for (const char* name : {"nan-coordinate.QUO", "huge-font.QUO", "large-turned-text.QUO"})
        for (auto engine : {gdi::FontEngineKind::Builtin, gdi::FontEngineKind::FreeType}) {
            SCOPED_TRACE(name);
            gdi::set_font_engine(engine);
            std::string bytes;
            ASSERT_TRUE(read_whole_file(std::string(VANTREL_FINDINGS_DIR) + "/quote/" + name, bytes));
            HDC screen = GetDC(nullptr);
            HDC dc = CreateCompatibleDC(screen);
            HBITMAP sheet = CreateCompatibleBitmap(screen, 1200, 1500);
            HGDIOBJ old = SelectObject(dc, sheet);
            // A steady clock cannot be moved by a change of the system time. It starts after the
            // bitmap is made, so the second covers reading, measuring and both drawings.
            const auto start = std::chrono::steady_clock::now();
            msgbox_script::expect(IDOK, "ERROR(load_quote): The Quote Template is damaged");
            // Reads into the program's own template, since that is what quote_update_extents and
            // draw_quote_page work on.
            quote_read_pages(bytes, quote_template());
            quote_update_extents();
            draw_quote_page(nullptr, dc, 1);
            // The paper drawing needs the printing mode, and the editor mode is set again for the
            // next run.
            set_quote_render_mode(QUOTE_RENDER_PRINTING);
            draw_quote_page(nullptr, dc, 0);
            set_quote_render_mode(QUOTE_RENDER_EDITOR);
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
            SelectObject(dc, old);
            DeleteObject(sheet);
            DeleteDC(dc);
            ReleaseDC(nullptr, screen);
            EXPECT_EQ(msgbox_script::pending(), 0u);
        }
    // The engine is a program-wide choice, so the built-in one is selected again for the tests
    // that follow.
    gdi::set_font_engine(gdi::FontEngineKind::Builtin);
}

// ---- With a project --------------------------------------------------------------------

namespace {

// Runs the quote drawing on an open project with one hip section, 320 by 160 units in the plan. It
// builds on the coverage fixture and not on QuoteTest, so it empties the template and sets the
// page metrics itself.
class QuoteProjectTest : public CoverageTest {
protected:
    void SetUp() override
    {
        CoverageTest::SetUp();
        new_project();
        add_section("HIP", 'R', {100, 100, 420, 100, 420, 260, 100, 260});
        feet_inch_lengths_and_default_panel();
        kept_metrics_ = quote_page_metrics();
        letter_page_at_600_ppi();
        quote_template_reset();
    }
    void TearDown() override
    {
        quote_page_metrics() = kept_metrics_;
        set_quote_render_mode(QUOTE_RENDER_NONE);
        quote_template_reset();
        CoverageTest::TearDown();
    }
    QUOTE_PAGE_METRICS kept_metrics_;
};

}  // namespace

TEST_F(QuoteProjectTest, TheRenderedTwoDViewLeavesThePlanViewsWindowAsItWas)
{
    // The plan view's own window and the current drawing window get the same unusual numbers,
    // which a quote view fitted to its box would hardly arrive at by itself. Both are copied
    // before drawing, so a window left changed is found afterwards.
    planview_window() = WORLD_WINDOW{900, 700, 50, 60};
    set_worldwindow(900, 700, 50, 60);
    set_pixelarea(0, 0, 640, 480);
    const VIEW_WINDOW before = view_window();
    const WORLD_WINDOW plan_before = planview_window();

    QUOTE_ITEM v2 = make(QUOTE_VIEW2D_ITEM, 1, 4, 5, 1);
    v2.data = QUOTE_VIEW2D{101 | 128};
    QUOTE_ITEM fixed = fixtext("Roof");
    quote_current_page() = {fixed, v2};
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 1200, 1500);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // Drawing a 2D view may switch this setting for the time of the picture; it has to read the
    // same afterwards, as the plan view uses it too.
    int lengths = program_settings().draw_polygonlengths;
    draw_quote_page(nullptr, dc, 1);
    EXPECT_EQ(program_settings().draw_polygonlengths, lengths);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);

    // Compares opposite sides of each window, which catches a shift as well as a change of size.
    const VIEW_WINDOW& after = view_window();
    EXPECT_EQ(after.world.xmax, before.world.xmax);
    EXPECT_EQ(after.world.ymin, before.world.ymin);
    EXPECT_EQ(after.area.right, before.area.right);
    EXPECT_EQ(after.area.bottom, before.area.bottom);
    EXPECT_EQ(planview_window().xmax, plan_before.xmax);
    EXPECT_EQ(planview_window().ymin, plan_before.ymin);
    // The project's title on the canvas: the header record of PROJECT.
    ASSERT_GE(h_opn(0), 0);
    // Fills the header record from the defaults while the file is open. The title shown next is
    // then the default text of PROJECT, where a closed project would give the "Project Title"
    // placeholder.
    h_copy_defaults();
    h_cls();
    EXPECT_EQ(quote_variable_text(6, QUOTE_TEXT_CANVAS), "PROJECT:");
}

TEST_F(QuoteProjectTest, AQuotesThreeDViewLeavesTheUsersThreeDViewAndSceneAsTheyWere)
{
    // The user's 3D window: the underlay scene, seen from a view of their own;
    // the quote's view is of the panels.
    VIEW3D_STATE& v = view3d_state();
    // Tilt, pan, zoom, grid and panel lines all differ from the 45, 45, 1.0, 0, 1 of the quote's
    // view below, so any of them left behind by the drawing would be noticed.
    view3d_set_view(20, 110, 1.7, 1, 0);
    v.panel_view = 0;
    // Asks for the scene to be built anew, so that the state recorded below does not stem from an
    // earlier test.
    view3d_rebuild_request() = 1;
    ASSERT_EQ(metaldata_to_view3d(0), 1);
    view3d_set_limits();
    // Collects the polygons' sources in a set, which ignores order and repeats. The eye point
    // therefore only decides the order of the walk and has no effect on the result.
    auto scene = [] {
        std::set<const V3D_POLYLIST*> sources;
        walk_back_to_front(V3D_POINT{0, 0, 1000, 1}, [&](V3D_POLYLIST& p) { sources.insert(p.group_prev); });
        return sources;
    };
    const std::set<const V3D_POLYLIST*> scene_before = scene();  // the hip has no underlay: empty
    // A copy, while v goes on referring to the live state. The checks after the drawing compare
    // the two.
    const VIEW3D_STATE before = v;

    QUOTE_ITEM v3 = make(QUOTE_VIEW3D_ITEM, 1, 4, 5, 1);
    v3.data = QUOTE_VIEW3D{45, 45, 1.0, 0, 1};
    quote_current_page() = {v3};
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 1200, 1500);
    HGDIOBJ old = SelectObject(dc, bitmap);
    draw_quote_page(nullptr, dc, 1);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);

    EXPECT_EQ(v.panel_view, 0);
    EXPECT_EQ(v.tilt, before.tilt);
    EXPECT_EQ(v.pan, before.pan);
    EXPECT_EQ(v.zoom, before.zoom);
    EXPECT_EQ(v.grid, before.grid);
    EXPECT_EQ(v.panel_lines, before.panel_lines);
    EXPECT_EQ(v.view_span, before.view_span);
    EXPECT_EQ(v.base_distance, before.base_distance);
    // Goes through the same call as the user's window would. If the quote's panels were still
    // taken for the current scene, the walk would find them and the set would no longer be empty.
    ASSERT_EQ(metaldata_to_view3d(0), 1);
    EXPECT_EQ(scene(), scene_before);
}
