// The project menu's header values, header reset, section summary and
// section list dialogs, driven from the shell as a user would.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/settings/projectdlgs.h"
#include "materials/ssgrid.h"
#include "model/dirs.h"
#include "model/header.h"
#include "model/namelist.h"
#include "model/recfile.h"
#include "model/secinfo.h"
#include "model/sections.h"
#include "objects/objlists.h"
#include "platform/controls.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "tests/app/shell_fixture.h"
#include "tests/model/sample_sections.h"
#include "tests/support/temp_dir.h"

namespace {

// Both grid dialogs tested here, the header values and the section summary, hold their spreadsheet
// under this control id.
constexpr int GRID_ID = 300;

// The message is sent, not posted, so the call returns only after the command has been handled,
// modal dialogs included. The dialogs and message boxes it will raise must therefore be registered
// with drv beforehand.
void command(HWND main, int id) { SendMessageA(main, WM_COMMAND, static_cast<WPARAM>(id), 0); }

// Appends a live header record to the project's MULT.HDR.
void append_header(const char* name, const char* value)
{
    // In a void helper a failed ASSERT leaves only the helper, and the calling test goes on. The
    // argument 0 opens the project's own header file; 1 opens the defaults.
    ASSERT_GE(h_opn(0), 0);
    HDR_REC r;
    // The new index also becomes the stored count, so repeated calls take successive slots: from a
    // count of 7, the first call writes record 8 and the second record 9.
    r.index = static_cast<std::int16_t>(h_count() + 1);
    // Keep names under 20 characters and values under 38: strncpy writes no terminator when the
    // text fills its limit.
    std::strncpy(r.name, name, 20);
    std::strncpy(r.value, value, 38);
    unsigned char buf[HDR_REC_SIZE];
    pack_hdr_rec(r, buf);
    put_file_rec(h_handle(), r.index, HDR_REC_SIZE, HDR_FILE_HEADER, buf);
    h_set_count(r.index);
    h_cls();
}

// The live records of the project's MULT.HDR, in file order.
std::vector<HDR_REC> headers(int defaults = 0)
{
    std::vector<HDR_REC> out;
    // EXPECT, because ASSERT holds a plain return and does not compile in a function that returns
    // a value.
    EXPECT_GE(h_opn(defaults), 0);
    unsigned char buf[HDR_REC_SIZE];
    // The first read that does not give a full record ends the loop, so the stored count is not
    // needed. Records that are not live are skipped, so a position in the result can be lower than
    // the record's index in the file.
    for (int i = 0; get_file_rec(h_handle(), i, HDR_REC_SIZE, HDR_FILE_HEADER, buf, RECOPT_HDR) == HDR_REC_SIZE; ++i) {
        HDR_REC r = unpack_hdr_rec(buf);
        if (r.state == HDR_LIVE)
            out.push_back(r);
    }
    h_cls();
    return out;
}

// Returns a pointer into the caller's list, or nullptr when no name matches exactly. A temporary
// list lives just to the end of the full expression, so keep the list in a variable when the
// pointer is used later.
const HDR_REC* find_header(const std::vector<HDR_REC>& list, const char* name)
{
    for (const HDR_REC& r : list)
        if (std::strcmp(r.name, name) == 0)
            return &r;
    return nullptr;
}

std::vector<std::string> column(const SSDATA& sheet, int col)
{
    std::vector<std::string> v;
    // Reads the sheet's data and not the painted grid, so rows scrolled out of view are included.
    for (int r = 0; r < sheet.rows; ++r)
        v.emplace_back(sheet.cell(r, col));
    return v;
}

// Clicks a cell of a grid dialog's grid (scrolling with Tab from column 1
// when the column lies beyond the shown ones) and types text into it.
void type_into_cell(test::DialogModal& d, int row, int col, const std::string& text)
{
    HWND grid = d.item(GRID_ID);
    SSDATA& sheet = *spreadsheet_data(grid);
    int start = col;
    int x = 0;
    // A column that has no position, or whose right edge passes the client area, cannot be
    // clicked. Column 1 is clicked instead and Tab makes up the rest: for column 7 that is six
    // Tabs.
    if (!sscolumn_left(sheet, col, x) || x + sheet.col(col).pixel_width > sheet.client.right)
        start = 1;
    // Computed again because start may have changed, and x would then still belong to the column
    // first asked for.
    sscolumn_left(sheet, start, x);
    d.click(grid, x + sheet.col(start).pixel_width / 2, ssrow_top(sheet, row) + sheet.row_height / 2);
    for (int c = start; c < col; ++c)
        d.key(VK_TAB);
    // Without these two checks a missed click would type the text into another cell and show up
    // later as a puzzling value.
    ASSERT_EQ(sheet.current_row, row);
    ASSERT_EQ(sheet.current_column, col);
    d.type(text);
}

// The test framework builds a new fixture object for each test, so each one works in a temporary
// folder of its own.
class ProjectDialogs : public ShellTest {
protected:
    void open_project()
    {
        start();
        open_new_project(dir.path().string() + "/");
    }
    TempDir dir;
};

TEST_F(ProjectDialogs, HeaderValuesShowAndWriteTheUsersHeadersOnly)
{
    open_project();
    append_header("%SCALE", "1:96");
    append_header("JOB NO", "J-1");
    drv.expect_dialog("Project Header Values", [](test::DialogModal& d) {
        SSDATA& sheet = *spreadsheet_data(d.item(GRID_ID));
        // "%SCALE" has no row, so rows and file records do not line up: "JOB NO" is row 3 although
        // it was appended after the hidden header.
        EXPECT_EQ(column(sheet, 0), (std::vector<std::string>{"PROJECT:", "ADDRESS:", "ARCHITECT:", "JOB NO"}));
        EXPECT_EQ(sheet.col(0).read_only, 1);
        type_into_cell(d, 0, 1, "SMITH HOUSE");
        type_into_cell(d, 3, 1, "J-17");
        d.click(IDOK);
    });
    command(main, 5100);
    EXPECT_EQ(drv.pending(), 0u);
    std::vector<HDR_REC> h = headers();
    EXPECT_STREQ(find_header(h, "PROJECT:")->value, "SMITH HOUSE");
    EXPECT_STREQ(find_header(h, "JOB NO")->value, "J-17");
    // The hidden header must come through the write unchanged, which fails if values are stored by
    // row number.
    EXPECT_STREQ(find_header(h, "%SCALE")->value, "1:96");

    // Cancel writes nothing.
    drv.expect_dialog("Project Header Values", [](test::DialogModal& d) {
        type_into_cell(d, 0, 1, "OTHER");
        d.click(IDCANCEL);
    });
    command(main, 5100);
    EXPECT_STREQ(find_header(headers(), "PROJECT:")->value, "SMITH HOUSE");
}

TEST_F(ProjectDialogs, ResetHeaderKeepsValuesAtTheDefaultPositions)
{
    open_project();
    // The defaults place PROJECT: elsewhere and lack the project's OLD HDR.
    std::vector<HDR_REC> defaults = headers(1);
    ASSERT_GE(h_opn(1), 0);
    // The entry at list position 4 is written back as record 4, which is right only while the
    // records before it are live. The name check guards the choice of entry.
    HDR_REC moved = defaults[4];
    ASSERT_STREQ(moved.name, "PROJECT:");
    // Marker coordinates: finding 4321 and 4400 in the project afterwards proves that the
    // positions came from the defaults file, while the value came from the project.
    moved.name_x.fill(4321);
    moved.value_x.fill(4400);
    unsigned char buf[HDR_REC_SIZE];
    pack_hdr_rec(moved, buf);
    put_file_rec(h_handle(), 4, HDR_REC_SIZE, HDR_FILE_HEADER, buf);
    h_cls();
    h_put_value(4, "SMITH HOUSE");
    append_header("OLD HDR", "GONE");
    retry_remove(project_file_path("HDRNOTE1.TXT").c_str());

    drv.expect_dialog("Reset Header", [](test::DialogModal& d) {
        EXPECT_TRUE(d.checked(100));
        EXPECT_TRUE(d.checked(101));
        d.check(100, false);
        d.check(101, false);
        // With both boxes off there is nothing to reset, so the button is disabled until one is
        // checked again.
        EXPECT_FALSE(d.enabled(102));
        d.check(101, true);
        EXPECT_TRUE(d.enabled(102));
        d.click(102);
    });
    drv.expect_msgbox(IDOK, "Project header has been reset to default header.");
    command(main, 5106);
    EXPECT_EQ(drv.pending(), 0u);
    std::vector<HDR_REC> h = headers();
    const HDR_REC* project = find_header(h, "PROJECT:");
    ASSERT_NE(project, nullptr);
    EXPECT_STREQ(project->value, "SMITH HOUSE");
    EXPECT_EQ(project->name_x[0], 4321);
    EXPECT_EQ(project->value_x[4], 4400);
    EXPECT_EQ(find_header(h, "OLD HDR"), nullptr);
    // The header appended above is gone and no default was lost or doubled.
    EXPECT_EQ(h.size(), defaults.size());
    EXPECT_FALSE(dir_exists(auxfiles_path("RESETHDR.TMP")));
    std::error_code ec;
    // Looks for a plain file as well as a folder of that name; the error code overload keeps a
    // failed lookup from throwing.
    EXPECT_FALSE(std::filesystem::exists(resolve_ci(auxfiles_path("RESETHDR.TMP")), ec));

    // The choice is kept; Cancel changes nothing.
    drv.expect_dialog("Reset Header", [](test::DialogModal& d) {
        EXPECT_FALSE(d.checked(100));
        EXPECT_TRUE(d.checked(101));
        d.click(103);
    });
    h_put_value(4, "CHANGED");
    command(main, 5106);
    EXPECT_STREQ(find_header(headers(), "PROJECT:")->value, "CHANGED");
}

TEST_F(ProjectDialogs, SectionSummaryResetsBadValuesWithOneMessageEach)
{
    open_project();
    sample::build();
    drv.expect_dialog("Section Summary", [](test::DialogModal& d) {
        SSDATA& sheet = *spreadsheet_data(d.item(GRID_ID));
        // Cutouts, interiors and second chain members have no row.
        EXPECT_EQ(column(sheet, 0), (std::vector<std::string>{"PROJECT", "A...", "D...", "CONE1", "BARREL1", "BDORM1",
                                                                sample::LONG_NAME}));
        EXPECT_STREQ(sheet.col(7).heading, "Mtl Grid");
        // Rows 1 and 3, A and CONE1, both get a bad grid style, yet a single message is expected
        // for the two.
        type_into_cell(d, 1, 7, "X");
        type_into_cell(d, 3, 7, "X");
        type_into_cell(d, 0, 2, "1200");
        type_into_cell(d, 4, 3, "19");
        d.click(IDOK);
    });
    drv.expect_msgbox(IDOK, "Bad Metal Panel Grid Style Was Reset.");
    drv.expect_msgbox(IDOK, "WARNING : Valid Metal Panel Material is required.");
    drv.expect_msgbox(IDOK, "Bad Metal Panel Width/Length Was Reset.");
    // Cleared first, so that the 1 found afterwards comes from the dialog's OK.
    project_flags().project_modified = 0;
    command(main, 5400);
    EXPECT_EQ(drv.pending(), 0u);
    EXPECT_EQ(project_flags().project_modified, 1);
    // Goes from the section's name to its record and through info_index to the stored values, so
    // the checks see what was written and not what the grid shows.
    auto inf_of = [](const char* name) {
        INF_REC inf;
        EXPECT_NE(i_get_rec(sample::rec(name).info_index, inf), -1);
        return inf;
    };
    EXPECT_EQ(inf_of("A").grid_orientation, 'V');
    EXPECT_EQ(inf_of("CONE1").grid_orientation, 'V');
    EXPECT_EQ(inf_of("PROJECT").panel_material, -1);
    EXPECT_EQ(inf_of("A").panel_material, 0);
    // A width the panel has not: its first size.
    EXPECT_DOUBLE_EQ(inf_of("BARREL1").panel_width, inf_of("A").panel_width);
}

TEST_F(ProjectDialogs, SectionSummaryPrintAsksForTheLayoutAndCancelStays)
{
    open_project();
    // The print dialog opens from inside this handler, so its expectations are registered here,
    // just before the click that raises it.
    drv.expect_dialog("Section Summary", [&](test::DialogModal& d) {
        drv.expect_dialog("Print Section Summary", [](test::DialogModal& p) {
            EXPECT_TRUE(p.checked(100));
            p.click(IDCANCEL);
        });
        d.click(101);
        // Cancelling the print dialog must return to the summary, not close it too.
        EXPECT_FALSE(d.ended());
        drv.expect_dialog("Print Section Summary", [](test::DialogModal& p) {
            p.check(101);
            p.click(IDOK);
        });
        drv.expect_msgbox(IDOK, "The printout was saved as:\n\n");  // on "PDF File"
        d.click(101);
    });
    clear_records();
    command(main, 5400);
    EXPECT_EQ(drv.pending(), 0u);
    // Expanded: the summary's five blocks each on a page of their own.
    const std::string listing = read_file(program_dirs().program_dir + "pr_sec.txt");
    std::size_t pages = 0;
    // Counts the page headings; each search starts one character past the last hit, or it would
    // find the same one forever.
    for (std::size_t at = listing.find("PROJECT: "); at != std::string::npos; at = listing.find("PROJECT: ", at + 1))
        ++pages;
    EXPECT_EQ(pages, 5u);
    EXPECT_NE(listing.find("SECTION SUMMARY"), std::string::npos);
}

TEST_F(ProjectDialogs, ListRoofSectionsChoosesWhatThePlanShows)
{
    open_project();
    sample::build();
    GROUPOBJ_REC group;
    std::strcpy(group.name, "GARAGE GROUP");
    object_lists().groups.push_back(group);
    drv.expect_dialog("List Roof Sections", [](test::DialogModal& d) {
        EXPECT_EQ(d.items(100), (std::vector<std::string>{"A...", sample::LONG_NAME, "BARREL1", "CONE1", "D...",
                                                           "GARAGE GROUP"}));
        HWND list = d.item(100);
        // The five sections start selected and the group does not.
        EXPECT_EQ(SendMessageA(list, LB_GETSELCOUNT, 0, 0), 5);
        d.click(102);
        EXPECT_EQ(SendMessageA(list, LB_GETSELCOUNT, 0, 0), 0);
        d.click(101);
        EXPECT_EQ(SendMessageA(list, LB_GETSELCOUNT, 0, 0), 6);
        // The list takes several selections, so it is emptied before "D..." is chosen; otherwise
        // the other entries would stay selected.
        d.click(102);
        d.select(100, "D...");
        // The group stood for the list only (the redraw would estimate it).
        object_lists().groups.clear();
        d.click(IDOK);
    });
    command(main, 5600);
    EXPECT_EQ(drv.pending(), 0u);
    EXPECT_EQ(namelist_count(0), 1);
    // The list shows "D...", but the name stored for the plan is plain "D".
    EXPECT_EQ(namelist_contains("D", 0), 1);
}

TEST_F(ProjectDialogs, EachNeedsAnOpenProject)
{
    start();
    // Checking inside the loop, with the id in the output, ties a missing message to the command
    // that failed to give it.
    for (int id : {5100, 5106, 5400, 5600}) {
        drv.expect_msgbox(IDOK, "No Project is currently open.");
        command(main, id);
        EXPECT_EQ(drv.pending(), 0u) << id;
    }
}

}  // namespace
