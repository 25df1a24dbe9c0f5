// The Header Layout and Header Notes sheets as a user drives them: the
// grids of the five plot sizes kept in step, the records written back with
// their stale tail and count word, the title block editor's list, the start
// page; the note files read and written line for line.
#include "app/settings/hdrsheets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "output/printerfonts.h"
#include "materials/ssgrid.h"
#include "model/dirs.h"
#include "model/header.h"
#include "model/settings.h"
#include "output/printing.h"
#include "output/titleblock/titleblock.h"
#include "platform/dialog.h"
#include "tests/app/shell_fixture.h"
#include "tests/support/message_boxes.h"
#include "tests/support/print_env.h"
#include "tests/support/python_tool.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Runs each test on the shell with a printing environment of its own. Sheets are modal, so a test
// queues the expected dialogs and boxes with drv first and then makes the call that opens them;
// the lambda works the sheet while that call waits.
class HeaderSheets : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        env_ = std::make_unique<PrintEnvironment>();
        output_install();
        test::pass_saved_pdf_boxes(env_->documents());
        program_settings().plot_printer = "PDF File,PDF," + env_->documents();
    }
    void TearDown() override
    {
        // The reverse of SetUp: the font list and the title block editor's list are freed while
        // the shell still stands, and the print environment goes last, after ShellTest has closed
        // down.
        free_fontlist();
        tbe_list_free();
        ShellTest::TearDown();
        env_.reset();
    }
    // SendMessageA returns when the command has been handled, so a sheet or box it opens has come
    // and gone by then.
    void command(int id) { SendMessageA(main, WM_COMMAND, static_cast<WPARAM>(id), 0); }

    static HWND grid_of(test::DialogModal& d) { return GetDlgItem(d.page(), 200); }
    // The reference belongs to the grid of the page now shown. Fetch it anew after show_page
    // rather than keeping it.
    static SSDATA& sheet_of(test::DialogModal& d) { return *spreadsheet_data(grid_of(d)); }
    // Clicks a cell of the current page's grid.
    void click_cell(test::DialogModal& d, int row, int col)
    {
        HWND grid = grid_of(d);
        SSDATA& s = *spreadsheet_data(grid);
        // Scrolls the row into view with three rows above it where there are that many: row 9 puts
        // row 6 at the top, rows 0 to 3 put row 0 there.
        SendMessageA(grid, SSM_MOVE, MAKEWPARAM(SSMOVE_TOP_ROW, row > 3 ? row - 3 : 0), 0);
        int x = 0;
        // When the column is out of view no left edge is found, so the grid is scrolled to begin
        // with that column and the edge is asked for again.
        if (!sscolumn_left(s, col, x)) {
            SendMessageA(grid, SSM_MOVE, MAKEWPARAM(SSMOVE_LEFT_COLUMN, col), 0);
            sscolumn_left(s, col, x);
        }
        // Aims at the middle of the cell, away from the grid lines. The row's top is taken after
        // the scrolling above, since it depends on the top row.
        d.click(grid, x + s.col(col).pixel_width / 2, ssrow_top(s, row) + s.row_height / 2);
    }
    void type_cell(test::DialogModal& d, int row, int col, const std::string& text)
    {
        click_cell(d, row, col);
        d.type(text);
        // Tab leaves the cell, so the checks that follow see the entry as the grid took it, such
        // as "x" turned into "X".
        d.press(VK_TAB);
    }
    static std::string cell(test::DialogModal& d, int row, int col) { return sheet_of(d).cell(row, col); }

    std::unique_ptr<PrintEnvironment> env_;
    TempDir dir_;
};

// The records of a header file as Python's struct reads them:
// "count" then per record "index state name show_name0 show_value0 ... font0 value_x0".
std::string python_records(const std::string& path)
{
    // Walks the file by its length and not by the count word, so records beyond the count are
    // printed too. Records are 436 bytes after the 2-byte count; for ten records the last offset
    // is 2 + 9 * 436 = 3926, just below the range's end of 4362 - 435 = 3927. Blanks in names
    // print as underscores and an empty name as a dash, which keeps the fields apart.
    const char* script = R"(import struct, sys
data = open(sys.argv[1], 'rb').read()
print('count', struct.unpack_from('<h', data, 0)[0])
for off in range(2, len(data) - 435, 436):
    idx, = struct.unpack_from('<h', data, off)
    state = chr(data[off + 2])
    name = data[off + 3:off + 23].split(b'\0')[0].decode()
    sn = chr(data[off + 61]); sv = data[off + 66]
    vx, = struct.unpack_from('<i', data, off + 116)
    font = data[off + 236:off + 268].split(b'\0')[0].decode()
    print(idx, state, name.replace(' ', '_') or '-', sn, sv, vx, font.replace(' ', '_') or '-')
)";
    return python_output(script, {path});
}

}  // namespace

TEST_F(HeaderSheets, LayoutKeepsThePagesInStepAndWritesTheFile)
{
    start();
    open_new_project(dir_.path().string() + "/");
    const std::string mult = project_file_path("MULT.HDR");
    fs::remove(mult);  // the sheet makes it anew from DEFMULT.HDR
    // With -1 as the page argument the sheet opens at this plot size, here page A.
    program_settings().header_plotsize = 0;
    drv.expect_dialog("Project Header Layout", [&](test::DialogModal& d) {
        EXPECT_EQ(d.page_index(), 0);
        ASSERT_EQ(sheet_of(d).rows, 7);
        EXPECT_EQ(cell(d, 0, 0), "Cut List");
        EXPECT_EQ(cell(d, 4, 0), "PROJECT:");
        EXPECT_EQ(cell(d, 0, 9), "Courier New");
        type_cell(d, 4, 0, "OWNER:");
        d.show_page(2);
        EXPECT_EQ(cell(d, 4, 0), "OWNER:");  // the name typed on A
        d.show_page(1);
        // Three presses of the add button take the seven fixed rows to ten, the new ones at rows
        // 7, 8 and 9.
        d.click(100);
        d.click(100);
        d.click(100);
        EXPECT_EQ(sheet_of(d).rows, 10);
        EXPECT_EQ(cell(d, 9, 1), "Y");
        EXPECT_EQ(cell(d, 9, 7), "9");
        d.show_page(0);
        EXPECT_EQ(sheet_of(d).rows, 10);  // the lines added on B end A too
        EXPECT_EQ(cell(d, 9, 9), "Courier New");
        type_cell(d, 7, 0, "FIRST");
        type_cell(d, 8, 0, "SECOND");
        type_cell(d, 9, 0, "THIRD");
        d.press(VK_RETURN);  // Enter in the grid presses OK
        d.pump();
    });
    EXPECT_EQ(header_layout_sheet(main, 0, -1, 1, 0), 1);
    // Index 9, state 0 (in use), the name, show name "Y" and show value 3, which stands for yes.
    EXPECT_NE(python_records(mult).find("9 0 THIRD Y 3"), std::string::npos) << python_records(mult);

    drv.expect_dialog("Project Header Layout", [&](test::DialogModal& d) {
        ASSERT_EQ(sheet_of(d).rows, 10);
        d.show_page(2);
        EXPECT_EQ(cell(d, 8, 0), "SECOND");
        d.show_page(0);
        // Row 8 goes from every page shown; row 7 is refused.
        click_cell(d, 7, 0);
        // Deletes FIRST at row 7; SECOND moves up from row 8 to 7 and THIRD from row 9 to 8.
        d.click(101);
        EXPECT_EQ(sheet_of(d).rows, 9);
        EXPECT_EQ(cell(d, 7, 0), "SECOND");
        // Row 6 is the seventh record, the last of the fixed ones. The box is queued before the
        // click because it comes up during it.
        click_cell(d, 6, 0);
        drv.expect_msgbox(IDOK, "WARNING: Cannot delete first 7 header records!");
        d.click(101);
        EXPECT_EQ(sheet_of(d).rows, 9);
        // Typed in small letters on purpose: the file must hold the font's own spelling, "Times
        // New Roman".
        type_cell(d, 7, 9, "times new roman");
        // The grid takes the letter and makes it a capital; that it is neither Y nor N is dealt
        // with at OK, where the record goes back to "Y".
        type_cell(d, 7, 1, "x");
        EXPECT_EQ(cell(d, 7, 1), "X");
        // The negative number must not reach the file: the record read back below has 0 as its
        // value_x0.
        type_cell(d, 7, 5, "-5");
        type_cell(d, 8, 4, "N");
        d.show_page(2);
        EXPECT_EQ(sheet_of(d).rows, 9);
        EXPECT_EQ(cell(d, 7, 0), "SECOND");
        // A font that does not exist, on page C alone. OK resets it to Courier New there and
        // leaves the Times New Roman of page A.
        type_cell(d, 7, 9, "No Such Font");
        // THIRD is deleted from page C, and page A must lose it as well, along with the "N" just
        // typed there.
        click_cell(d, 8, 0);
        d.click(101);
        // Going back to page A also makes it the page OK remembers, hence the 0 expected in
        // header_plotsize below.
        d.show_page(0);
        EXPECT_EQ(sheet_of(d).rows, 8);
        drv.expect_msgbox(IDOK, "Bad Show Name Was Reset.");
        drv.expect_msgbox(IDOK, "WARNING: Bad Font Name was reset.");
        d.click(IDOK);
    });
    EXPECT_EQ(header_layout_sheet(main, 0, -1, 1, 0), 1);
    // Nothing left pending means that every dialog and box queued above did come up.
    EXPECT_EQ(drv.pending(), 0u);
    EXPECT_EQ(program_settings().header_plotsize, 0);

    // The file keeps its length of ten records: the count says 8, records 8 and 9 carry state 1,
    // and there is no index 10.
    const std::string out = python_records(mult);
    // Eight records written, the two deleted ones left stale after them.
    EXPECT_NE(out.find("count 8\n"), std::string::npos) << out;
    EXPECT_NE(out.find("4 0 OWNER: Y 3"), std::string::npos) << out;
    EXPECT_NE(out.find("7 0 SECOND Y 3 0 Times_New_Roman"), std::string::npos) << out;
    EXPECT_NE(out.find("8 1 "), std::string::npos) << out;
    EXPECT_NE(out.find("9 1 "), std::string::npos) << out;
    EXPECT_EQ(out.find("10 "), std::string::npos) << out;

    // Page C kept its own values; the "N" typed for THIRD went with it.
    h_opn(0);
    HDR_REC r;
    std::vector<HDR_REC> recs;
    // Reading through the header functions must give the eight live records and pass over the
    // stale ones that python_records shows.
    for (int ok = h_first_rec(r); ok == 1; ok = h_next_rec(r))
        recs.push_back(r);
    h_cls();
    // An assertion that ends the test, as recs[7] is used next.
    ASSERT_EQ(recs.size(), 8u);
    EXPECT_EQ(recs[7].show_value[2], 3);
    EXPECT_EQ(recs[7].show_value[0], 3);
    EXPECT_EQ(std::string(recs[7].font[2].data()), "Courier New");
}

TEST_F(HeaderSheets, LayoutStartPageAfterCancelAndOk)
{
    start();
    open_new_project(dir_.path().string() + "/");
    program_settings().header_plotsize = 1;
    drv.expect_dialog("Project Header Layout", [](test::DialogModal& d) {
        EXPECT_EQ(d.page_index(), 1);
        // Turning to another page is not enough to change the start page: after Cancel the setting
        // is still 1, after OK in the next run it is 3.
        d.show_page(3);
        d.click(IDCANCEL);
    });
    EXPECT_EQ(header_layout_sheet(main, 0, -1, 1, 0), 0);
    EXPECT_EQ(program_settings().header_plotsize, 1);
    drv.expect_dialog("Project Header Layout", [](test::DialogModal& d) {
        EXPECT_EQ(d.page_index(), 1);
        d.show_page(3);
        d.click(IDOK);
    });
    EXPECT_EQ(header_layout_sheet(main, 0, -1, 1, 0), 1);
    EXPECT_EQ(program_settings().header_plotsize, 3);
    drv.expect_dialog("Project Header Layout", [](test::DialogModal& d) {
        EXPECT_EQ(d.page_index(), 3);
        d.click(IDCANCEL);
    });
    EXPECT_EQ(header_layout_sheet(main, 0, -1, 1, 0), 0);
    // A page given opens there; Cancel puts the start page back.
    drv.expect_dialog("Project Header Layout", [](test::DialogModal& d) {
        EXPECT_EQ(d.page_index(), 4);
        d.click(IDCANCEL);
    });
    // The page argument 4 overrides the stored start page 3 for this one call.
    EXPECT_EQ(header_layout_sheet(main, 0, 4, 1, 0), 0);
    EXPECT_EQ(program_settings().header_plotsize, 3);

    // Without a project only the defaults can be edited.
    drv.expect_dialog("Setup Default Header Layout", [](test::DialogModal& d) { d.click(IDCANCEL); });
    EXPECT_EQ(header_layout_sheet(main, 1, -1, 1, 0), 0);
}

TEST_F(HeaderSheets, LayoutWithoutAProjectRefusesTheProjectForm)
{
    start();
    drv.expect_msgbox(IDOK, "No Project is currently open.");
    // The project form stops at the box; no layout dialog is expected here.
    command(5101);
    EXPECT_EQ(drv.pending(), 0u);
    // The defaults of command 9200: DEFMULT.HDR made with the fixed records.
    fs::remove(auxfiles_path("DEFMULT.HDR"));
    drv.expect_dialog("Setup Default Header Layout", [&](test::DialogModal& d) {
        EXPECT_EQ(sheet_of(d).rows, 7);
        d.click(IDOK);
    });
    command(9200);
    EXPECT_EQ(drv.pending(), 0u);
    EXPECT_NE(python_records(auxfiles_path("DEFMULT.HDR")).find("count 7\n"), std::string::npos);
}

TEST_F(HeaderSheets, LayoutEditsTheTitleBlockEditorsList)
{
    start();
    // Starts from an empty list, so the two records added below are numbers 0 and 1.
    tbe_list_free();
    HDR_REC a;
    std::snprintf(a.name, sizeof a.name, "ONE");
    // One value for each plot size: 3 shows the line and 0 hides it, so ONE reads "Y" on page 2
    // and "N" on page 1.
    a.show_value = {3, 0, 3, 3, 3};
    HDR_REC b = a;
    std::snprintf(b.name, sizeof b.name, "TWO");
    b.show_value = {'N', 'Y', 0, 0, 0};  // the older form: 'Y' counts with show name 'Y'
    tbe_add_headerrec(0, a);
    tbe_add_headerrec(1, b);
    drv.expect_dialog("Setup Default Header Layout", [&](test::DialogModal& d) {
        EXPECT_EQ(d.page_index(), 2);
        ASSERT_EQ(sheet_of(d).rows, 2);
        EXPECT_EQ(cell(d, 1, 0), "TWO");
        EXPECT_EQ(cell(d, 0, 4), "Y");
        d.show_page(1);
        EXPECT_EQ(cell(d, 0, 4), "N");
        EXPECT_EQ(cell(d, 1, 4), "Y");
        type_cell(d, 1, 0, "TWO B");
        d.click(100);
        EXPECT_EQ(sheet_of(d).rows, 3);
        d.click(IDOK);
    });
    // The last argument 1 makes the sheet work on the title block editor's list, and page 2 is
    // where it opens.
    EXPECT_EQ(header_layout_sheet(main, 1, 2, 0, 1), 1);
    HDR_REC r;
    ASSERT_EQ(tbe_get_headerrec(2, r), 1);
    EXPECT_EQ(tbe_get_headerrec(3, r), 0);
    // Record 1 is fetched last because r is reused and the checks below read it.
    ASSERT_EQ(tbe_get_headerrec(1, r), 1);
    EXPECT_STREQ(r.name, "TWO B");
    EXPECT_EQ(r.show_value[0], 3);  // 'N' with show name 'Y': the older form's yes
    EXPECT_EQ(r.show_value[1], 3);
    EXPECT_EQ(r.show_value[2], 0);
}

// ---- Header Notes ----------------------------------------------------------------------

namespace {

// The files count from 1 and the pages from 0: page 2 edits HDRNOTE3.TXT.
std::string note_file(int n) { return project_file_path("HDRNOTE" + std::to_string(n) + ".TXT"); }

}  // namespace

TEST_F(HeaderSheets, NotesAreReadAndWrittenLineForLine)
{
    start();
    open_new_project(dir_.path().string() + "/");
    // Longer than the 250 characters a line may have, so it is shown and saved as pieces of 250
    // and 50.
    const std::string long_line(300, 'q');
    struct Case {
        const char* what;
        std::string stored;
        std::string shown;
        // An empty string is a real entry here, the emptied field, so "-" has to stand for leaving
        // the text alone.
        std::string typed;  // replaces the field when not "-"
        std::string written;
    } cases[] = {
        {"three lines", "one\ntwo\nthree\n", "one\r\ntwo\r\nthree", "-", "one\ntwo\nthree"},
        {"a long line", long_line + "\nend", std::string(250, 'q') + "\r\n" + std::string(50, 'q') + "\r\nend", "-",
         std::string(250, 'q') + "\n" + std::string(50, 'q') + "\nend"},
        {"a long line typed", "", "", std::string(260, 'w'), std::string(250, 'w') + "\n" + std::string(10, 'w')},
        {"an emptied field", "words\n", "words", "", ""},
        {"an empty file", "", "", "-", ""},
    };
    for (const Case& c : cases) {
        write_file(note_file(2), c.stored);
        drv.expect_dialog("Project Header Notes", [&](test::DialogModal& d) {
            EXPECT_EQ(d.page_index(), 0);
            // The file under test is number 2, and a page that was not shown is not written at OK.
            d.show_page(1);
            EXPECT_EQ(d.text(100), c.shown) << c.what;
            if (c.typed != "-")
                d.set_text(100, c.typed);
            d.click(IDOK);
        });
        EXPECT_EQ(header_notes_sheet(main, 0), 1);
        // Lines end in a bare newline in the file, and the last one gets none even when the stored
        // text had it.
        EXPECT_EQ(read_file(note_file(2)), c.written) << c.what;
    }
}

// A note larger than the memory can hold (a sparse file of 8 TiB) shows
// the message, an empty page, and is left as it is at OK.
TEST_F(HeaderSheets, ANoteTooLargeForTheMemoryIsReportedAndKept)
{
    // If the file cannot be read, overcommit stays -1 and the test goes on. With the value 1 Linux
    // grants any request, so the failure could not be brought about.
    std::ifstream policy("/proc/sys/vm/overcommit_memory");
    int overcommit = -1;
    policy >> overcommit;
    if (overcommit == 1)
        GTEST_SKIP() << "every allocation is granted here";
    start();
    open_new_project(dir_.path().string() + "/");
    // resize_file needs a file that exists. Growing it to 2 to the 43rd bytes leaves a hole that
    // takes next to no disk space.
    write_file(note_file(3), "");
    std::error_code ec;
    std::filesystem::resize_file(note_file(3), std::uintmax_t{1} << 43, ec);
    if (ec)
        GTEST_SKIP() << "no sparse file of 8 TiB here: " << ec.message();
    drv.expect_msgbox(IDOK, "Sorry, header notes memory could not be allocated.");
    drv.expect_dialog("Project Header Notes", [&](test::DialogModal& d) {
        d.show_page(2);
        EXPECT_EQ(d.text(100), "");
        d.click(IDOK);
    });
    EXPECT_EQ(header_notes_sheet(main, 0), 1);
    EXPECT_EQ(drv.pending(), 0u);
    // The unchanged size shows that OK did not write the empty page over the note.
    EXPECT_EQ(std::filesystem::file_size(note_file(3)), std::uintmax_t{1} << 43);
    std::filesystem::remove(note_file(3));
}

TEST_F(HeaderSheets, NotesRewriteOnlyThePagesShown)
{
    start();
    open_new_project(dir_.path().string() + "/");
    for (int n = 1; n <= 5; ++n)
        write_file(note_file(n), "note " + std::to_string(n) + "\n");
    drv.expect_dialog("Project Header Notes", [&](test::DialogModal& d) {
        d.show_page(2);
        d.click(IDOK);
    });
    EXPECT_EQ(header_notes_sheet(main, 0), 1);
    // The lost final newline betrays a rewrite: file 1 was the opening page and file 3 was turned
    // to, while 2, 4 and 5 keep theirs.
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(read_file(note_file(n)), "note " + std::to_string(n) + (n == 1 || n == 3 ? "" : "\n")) << n;

    // Escape in the field cancels the whole sheet: nothing is written.
    drv.expect_dialog("Project Header Notes", [&](test::DialogModal& d) {
        d.show_page(3);
        SetDlgItemTextA(d.page(), 100, "changed");
        d.focus(100);
        d.press(VK_ESCAPE);
        d.pump();
    });
    // The notes sheet returns 1 after a cancel too, so the file and not the result tells that
    // nothing was saved.
    EXPECT_EQ(header_notes_sheet(main, 0), 1);
    EXPECT_EQ(read_file(note_file(4)), "note 4\n");
}

TEST_F(HeaderSheets, DefaultNotesAreTheAuxiliaryDirectorysFiles)
{
    start();
    write_file(auxfiles_path("HDRNOTE5.TXT"), "default\n");
    drv.expect_dialog("Setup Default Header Notes", [&](test::DialogModal& d) {
        d.show_page(4);
        EXPECT_EQ(d.page_index(), 4);
        EXPECT_EQ(d.text(100), "default");
        // The field parts its lines with a carriage return and newline; the file checked below has
        // the newline alone.
        SetDlgItemTextA(d.page(), 100, "first\r\nsecond");
        d.click(IDOK);
    });
    command(9201);
    EXPECT_EQ(drv.pending(), 0u);
    EXPECT_EQ(read_file(auxfiles_path("HDRNOTE5.TXT")), "first\nsecond");
    drv.expect_msgbox(IDOK, "No Project is Currently Open.");
    // The project form without a project gives the box and returns 0, with no sheet opened.
    EXPECT_EQ(header_notes_sheet(main, 0), 0);
}
