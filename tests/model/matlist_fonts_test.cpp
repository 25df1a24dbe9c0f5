// The owner-drawn material list items and the font chooser.
#include <gtest/gtest.h>

#include <string>

#include "model/fontlist.h"
#include "model/matlistdraw.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "tests/support/driver.h"

namespace {

// Draws into a memory bitmap exactly the size of one item, 200 by 15, so the result can be read
// back pixel by pixel without showing a window.
class MaterialListItems : public ::testing::Test {
protected:
    void SetUp() override
    {
        controls::ensure_classes();
        parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 300, 100, nullptr, nullptr, nullptr, nullptr);
        // CBS_HASSTRINGS makes the owner-drawn combo keep the item's text itself; id 5 must match
        // the one in item().
        combo = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 0,
                                0, 200, 100, parent, reinterpret_cast<HMENU>(5), nullptr, nullptr);
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("12 Ridge Cap"));
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        // Made from the screen DC: a new memory DC holds a monochrome bitmap, and one compatible
        // with that would lose the colours compared later.
        bitmap = CreateCompatibleBitmap(screen, 200, 15);
        ReleaseDC(nullptr, screen);
        SelectObject(dc, bitmap);
    }
    void TearDown() override
    {
        // The DC goes first, because a bitmap still selected into a DC cannot be deleted.
        // Destroying parent takes its child combo along.
        DeleteDC(dc);
        DeleteObject(bitmap);
        DestroyWindow(parent);
    }
    DRAWITEMSTRUCT item(UINT id, UINT state) const
    {
        return DRAWITEMSTRUCT{ODT_COMBOBOX, 5, id, ODA_DRAWENTIRE, state, combo, dc, RECT{0, 0, 200, 15}, 0};
    }
    // Dark pixels in a column band: where text was drawn.
    int ink(int x0, int x1, COLORREF face) const
    {
        // Any colour other than face counts, so face must be the exact background of the band;
        // column x1 is left out.
        int n = 0;
        for (int x = x0; x < x1; ++x)
            for (int y = 0; y < 15; ++y)
                if (GetPixel(dc, x, y) != face)
                    ++n;
        return n;
    }
    HWND parent = nullptr, combo = nullptr;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
};

TEST_F(MaterialListItems, NumberColumnAndText)
{
    MEASUREITEMSTRUCT m{ODT_COMBOBOX, 5, 0, 0, 0, 0};
    EXPECT_TRUE(measure_matlist_item(&m));
    EXPECT_EQ(m.itemHeight, 15u);

    SIZE column{};
    // The number column is expected to be as wide as five nines in the DC's font; the samples at
    // cx - 1 and cx + 1 lie on either side of its edge.
    GetTextExtentPoint32A(dc, "99999", 5, &column);
    DRAWITEMSTRUCT d = item(0, 0);
    EXPECT_TRUE(draw_matlist_item(&d, 0));
    // The number on light grey, the text on the window colour.
    EXPECT_EQ(GetPixel(dc, column.cx - 1, 1), RGB(192, 192, 192));
    EXPECT_EQ(GetPixel(dc, column.cx + 1, 1), GetSysColor(COLOR_WINDOW));
    EXPECT_GT(ink(0, column.cx, RGB(192, 192, 192)), 0);
    EXPECT_GT(ink(column.cx, 200, GetSysColor(COLOR_WINDOW)), 0);

    // Selected and plain: the whole text on the highlight.
    d = item(0, ODS_SELECTED);
    draw_matlist_item(&d, 1);
    EXPECT_EQ(GetPixel(dc, 1, 1), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(GetPixel(dc, 199, 14), GetSysColor(COLOR_HIGHLIGHT));

    // No item: empty texts.
    d = item(static_cast<UINT>(-1), 0);
    // The bitmap still holds the highlight from the step above, so zero ink also shows that both
    // backgrounds are repainted.
    draw_matlist_item(&d, 0);
    EXPECT_EQ(ink(0, column.cx, RGB(192, 192, 192)), 0);
    EXPECT_EQ(ink(column.cx, 200, GetSysColor(COLOR_WINDOW)), 0);
}

class FontChooser : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The font list outlives a single test, so it is emptied before filling as well as
        // afterwards.
        free_fontlist();
        for (const char* name : {"Courier New", "Lucida Console", "courier new", "Andale Mono"})
            add_fontname(name);
    }
    void TearDown() override { free_fontlist(); }
    test::Driver& drv = test::driver();
};

TEST_F(FontChooser, ListWithoutDuplicatesNewestFirst)
{
    // "courier new" differs from the first name only in case, so it adds no entry and the first
    // spelling stays.
    EXPECT_EQ(font_names(), (std::vector<std::string>{"Andale Mono", "Lucida Console", "Courier New"}));
    std::string name = "LUCIDA console";
    // The search ignores case and rewrites name to the stored spelling; a miss returns 0 and
    // leaves name alone.
    EXPECT_EQ(find_fontname(name), 1);
    EXPECT_EQ(name, "Lucida Console");
    name = "Arial";
    EXPECT_EQ(find_fontname(name), 0);
    EXPECT_EQ(name, "Arial");
}

TEST_F(FontChooser, SelectFontOpensOnTheNameAndReturnsTheChoice)
{
    // kind decides the caption. The start name is matched without case; an empty one opens on
    // Courier New, an unknown one on the first sorted entry.
    struct Case {
        const char* start;
        int kind;
        const char* caption;
        const char* opened;
    } cases[] = {
        {"andale mono", 1, "Font Name", "Andale Mono"},
        {"", 2, "Column Change", "Courier New"},
        {"Unknown", 0, "Select Font", "Andale Mono"},  // sorted: the first
    };
    for (const Case& c : cases) {
        // The handler is set up before select_font, which returns only once the dialog has been
        // closed; here button 102 accepts the choice.
        drv.expect_dialog("SelectFontDlg", [&](test::DialogModal& d) {
            char caption[40] = {};
            GetWindowTextA(d.hwnd(), caption, sizeof caption);
            EXPECT_STREQ(caption, c.caption);
            EXPECT_EQ(d.items(100), (std::vector<std::string>{"Andale Mono", "Courier New", "Lucida Console"}));
            EXPECT_EQ(d.items(100)[static_cast<std::size_t>(d.selection(100))], c.opened);
            // The sample shows the chosen face.
            LOGFONTA lf{};
            // lf starts zeroed, so a sample without a font of its own would give an empty face
            // name and fail.
            GetObjectA(reinterpret_cast<HFONT>(SendMessageA(d.item(101), WM_GETFONT, 0, 0)), sizeof lf, &lf);
            EXPECT_STREQ(lf.lfFaceName, c.opened);
            d.select(100, "Lucida Console");
            d.click(102);
        });
        std::string name = c.start;
        EXPECT_EQ(select_font(nullptr, name, c.kind), 1);
        EXPECT_EQ(name, "Lucida Console");
    }
    // Button 103 leaves without a choice: the result is 0 and name keeps its value.
    drv.expect_dialog("SelectFontDlg", [](test::DialogModal& d) { d.click(103); });
    std::string name = "Courier New";
    EXPECT_EQ(select_font(nullptr, name, 1), 0);
    EXPECT_EQ(name, "Courier New");
}

}  // namespace
