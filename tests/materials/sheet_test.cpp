// The sheet record: rows, cells, column definitions and row moves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "materials/sheet.h"
#include "platform/msgbox.h"

namespace {

// Checks the sheet record on its own, without a window. Most sheets come from sheet_of, which
// defines the columns, allocates each line before filling its cells and sets the row count last.
// Each cell holds its row's starting number as text, so order() can read back where the rows went
// after a move, and texts() spells the expected order.
std::unique_ptr<SSDATA> sheet_of(int rows, int columns = 2)
{
    auto s = malloc_ssdata();
    s->columns = columns;
    for (int c = 0; c < columns; ++c)
        set_sscolumn(s->col(c), "Name", 10, 8, 0, 0, SSCELL_TEXT, "");
    for (int r = 0; r < rows; ++r) {
        malloc_ssline(*s, r);
        for (int c = 0; c < columns; ++c)
            set_sscell(*s, r, c, std::to_string(r));
    }
    s->rows = rows;
    return s;
}

std::vector<std::string> order(const SSDATA& s, int col = 0)
{
    std::vector<std::string> out;
    for (int r = 0; r < s.rows; ++r)
        out.emplace_back(s.cell(r, col));
    return out;
}

std::vector<std::string> texts(std::initializer_list<int> rows)
{
    std::vector<std::string> out;
    for (int r : rows)
        out.push_back(std::to_string(r));
    return out;
}

TEST(Sheet, InsertMovesRowsBeforeTheTarget)
{
    // Both numbers count rows as they stood before the move. {5, 2} takes row 2 out and puts it
    // ahead of old row 5, so it ends at index 4, because the rows between move up by one.
    struct Case {
        int before, row;
        std::vector<std::string> order;
    } cases[] = {
        {2, 5, texts({0, 1, 5, 2, 3, 4, 6})},
        {5, 2, texts({0, 1, 3, 4, 2, 5, 6})},
        {3, 3, texts({0, 1, 2, 3, 4, 5, 6})},  // before itself
        {4, 3, texts({0, 1, 2, 3, 4, 5, 6})},  // before its successor
        {0, 6, texts({6, 0, 1, 2, 3, 4, 5})},
        {7, 0, texts({1, 2, 3, 4, 5, 6, 0})},  // after the last row
    };
    for (const Case& c : cases) {
        auto s = sheet_of(7);
        insert_ssdata(*s, c.before, c.row);
        EXPECT_EQ(order(*s, 0), c.order) << c.before << " " << c.row;
        // The second column is checked too: a row must move with all its cells.
        EXPECT_EQ(order(*s, 1), c.order) << c.before << " " << c.row;
    }
}

TEST(Sheet, CellsHoldAtMostTheirColumnsLength)
{
    auto s = malloc_ssdata();
    s->columns = 2;
    set_sscolumn(s->col(0), "Show Name", 1, 4, 0, 1, SSCELL_SHOW_HEADER_NAME, "");
    // A column longer than a cell can ever be is kept to 49 characters.
    set_sscolumn(s->col(1), "A heading far longer than the fifty characters of its field", 80, 4, 0, 0, SSCELL_TEXT,
                 "inches!!!!");
    EXPECT_EQ(s->col(1).max_length, SS_MAX_TEXT);
    // The heading keeps 49 characters plus the closing zero; the units keep nine of the ten given.
    EXPECT_EQ(std::string(s->col(1).heading).size(), 49u);
    EXPECT_STREQ(s->col(1).units, "inches!!!");
    ASSERT_EQ(malloc_ssline(*s, 0), 1);
    s->rows = 1;
    // New cells are empty texts.
    EXPECT_STREQ(s->cell(0, 0), "");
    EXPECT_STREQ(s->cell(0, 1), "");
    set_sscell(*s, 0, 0, "Y");
    EXPECT_STREQ(s->cell(0, 0), "Y");
    // Column 0 has length 1, so "NO" is cut to "N" and not refused.
    set_sscell(*s, 0, 0, "NO");
    EXPECT_STREQ(s->cell(0, 0), "N");
    set_sscell(*s, 0, 1, std::string(60, 'x'));
    EXPECT_EQ(std::string(s->cell(0, 1)), std::string(49, 'x'));
}

TEST(Sheet, RowsBeyondTheSheetAreRefused)
{
    auto s = sheet_of(0, 3);
    ASSERT_EQ(malloc_ssline(*s, 999), 1);
    EXPECT_NE(s->cell(999, 2), nullptr);
    msgbox_script::expect(IDOK, "Maximum number of spreadsheet lines reached.");
    EXPECT_EQ(malloc_ssline(*s, 1000), 0);
    msgbox_script::expect(IDOK, "Maximum number of spreadsheet lines reached.");
    EXPECT_EQ(malloc_ssline(*s, -1), 0);
    free_ssline(s.get(), 999);
    EXPECT_EQ(s->cell(999, 0), nullptr);
    // A null sheet is accepted and nothing happens.
    free_ssline(nullptr, 0);
}

TEST(Sheet, FreeingLeavesTheOwnersVariableEmpty)
{
    auto s = sheet_of(3);
    // The call clears the caller's own pointer, which is why a second call finds nothing to free.
    free_ssdata(s);
    EXPECT_EQ(s, nullptr);
    free_ssdata(s);  // already empty: nothing
    EXPECT_EQ(s, nullptr);
}

}  // namespace
