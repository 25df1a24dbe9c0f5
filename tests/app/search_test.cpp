// "Search For Project": folders of projects searched by name, header
// values and comments while the dialog stays usable, and the found project
// opened.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/shell/preview.h"
#include "app/shell/search.h"
#include "model/dirs.h"
#include "model/lifecycle.h"
#include "model/project.h"
#include "model/sections.h"
#include "model/settings.h"
#include "platform/controls.h"
#include "platform/paths.h"
#include "tests/app/shell_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps each byte as given, so the "\r\n" endings and the NUL-filled headers reach the
// disk unchanged. An existing file is replaced.
void write_text(const fs::path& p, const std::string& text)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

// A MULT.HDR of six live records with the given values.
std::string mult_hdr(const std::vector<std::string>& values)
{
    // The layout is a two-byte count followed by 436-byte records, all zero to begin with. Six
    // values give 2 + 6 * 436 = 2618 bytes. Only the low count byte is set, so the helper suits at
    // most 255 values.
    std::string b(2 + 436 * values.size(), '\0');
    b[0] = static_cast<char>(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::size_t at = 2 + 436 * i;
        b[at + 2] = '0';
        // Replacing exactly as many bytes as are inserted keeps the buffer length, so later
        // records stay at their offsets. The value of record 4 starts at 2 + 4 * 436 + 23 = 1769.
        // A value longer than 436 - 23 = 413 bytes would run into the next record.
        b.replace(at + 23, values[i].size(), values[i]);
    }
    return b;
}

// Each test gets its own folder tree, in which "smith" can be found by folder name, by header
// value or in a comments file, next to entries that must not be listed. The tests add their
// settings and dialog handlers on top of it.
class ProjectSearch : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        const fs::path root = dir_.path();
        fs::create_directories(root / "SMITHJOB.DIR");
        // "Smith House" sits at index 4, the first record after the program's own four, so this
        // project matches by header value as well as by name.
        write_text(root / "SMITHJOB.DIR" / "MULT.HDR", mult_hdr({"", "", "", "", "Smith House", "Main St"}));
        // "smith" only in the program's own first four records.
        fs::create_directories(root / "OTHER.DIR");
        write_text(root / "OTHER.DIR" / "MULT.HDR", mult_hdr({"SMITH", "smith", "Smith", "SMITHS", "x", "y"}));
        // A plain file whose name has the project suffix, so the walk also meets a .DIR entry that
        // is not a folder.
        write_text(root / "NOTAPROJ.DIR", "a file");
        fs::create_directories(root / "sub" / "SMITH2.DIR");
        fs::create_directories(root / "sub" / "deeper" / "JONES.DIR");
        write_text(root / "sub" / "deeper" / "JONES.DIR" / "COMMENTS.TXT", "Call Mr. SMITH first.\r\n");
        // A project folder is never walked into.
        fs::create_directories(root / "OTHER.DIR" / "INNER.DIR");
        // A link back up would never end.
        fs::create_directory_symlink(root, root / "sub" / "loop");
    }
    // Searches from the dialog; the results and the status line.
    std::pair<std::vector<std::string>, std::string> search(const std::string& text, bool names_only, bool subdirs)
    {
        std::vector<std::string> results;
        std::string status;
        const std::string root = dir_.path().string();
        // The handler is only registered here and runs once the command below opens the dialog. It
        // writes to this function's locals by reference, so it has to be finished before search
        // returns.
        drv.expect_dialog("Search For Project", [&](test::DialogModal& d) {
            d.set_text(100, text);
            d.check(101, true);
            d.check(102, !names_only);
            d.check(103, false);
            d.check(104, !names_only);
            d.set_text(105, root + "/");
            d.check(106, subdirs);
            d.click(110);
            // The search advances while the dialog is idle, so results are read only once the
            // status starts with "Done searching."; the project count after it varies.
            EXPECT_TRUE(d.idle_until([&] { return d.text(109).rfind("Done searching.", 0) == 0; }));
            EXPECT_EQ(d.text(110), "&Search");
            results = d.items(108);
            status = d.text(109);
            d.click(112);
        });
        SendMessageA(main, WM_COMMAND, 1425, 0);
        EXPECT_EQ(drv.pending(), 0u);
        // Cutting off the temporary root leaves paths that are the same on every run, such as
        // "/SMITHJOB". Each result must therefore begin with root.
        for (std::string& r : results)
            r = r.substr(root.size());
        return {results, status};
    }
    TempDir dir_;
};

TEST_F(ProjectSearch, ByNameOnlyInOneFolder)
{
    start();
    auto [results, status] = search("Smith", true, false);
    EXPECT_EQ(results, (std::vector<std::string>{"/SMITHJOB"}));
    EXPECT_EQ(status, "Done searching.  1 project found.");
    // The folder was typed with a trailing slash, but the remembered setting has none.
    EXPECT_EQ(search_settings().search_path, dir_.path().string());
}

TEST_F(ProjectSearch, EverythingThroughSubfoldersEachProjectOnce)
{
    start();
    auto [results, status] = search("smith", false, true);
    // Name and header value both match SMITHJOB: listed once. OTHER's
    // values lie in the program's own records; INNER.DIR lies in a project.
    EXPECT_EQ(results, (std::vector<std::string>{"/SMITHJOB", "/sub/SMITH2", "/sub/deeper/JONES"}));
    EXPECT_EQ(status, "Done searching.  3 projects found.");
    // A second run in the same test shows that the earlier hits and count are not carried over.
    std::tie(results, status) = search("zzz", false, true);
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(status, "Done searching.  0 projects found.");
}

TEST_F(ProjectSearch, AWaitingMessageEndsAStretchAndStopKeepsTheCount)
{
    start();
    drv.expect_dialog("Search For Project", [&](test::DialogModal& d) {
        d.set_text(100, "smith");
        d.set_text(105, dir_.path().string());
        d.check(106, true);
        d.click(110);
        // The click only starts the search; it is still running when click returns, before any
        // idle turn.
        EXPECT_EQ(search_is_running(), 1);
        // Input waiting: one step, then the dialog has its turn.
        PostMessageA(d.item(100), WM_NULL, 0, 0);
        dosearch();
        EXPECT_EQ(d.text(110), "&Stop");
        EXPECT_EQ(d.text(109).rfind("Searching ", 0), 0u);
        // Control 110 both starts and stops the search, so this second click stops it.
        d.click(110);
        EXPECT_EQ(search_is_running(), 0);
        EXPECT_EQ(d.text(109), "Search stopped.  0 projects found.");
        d.click(112);
    });
    SendMessageA(main, WM_COMMAND, 1425, 0);
    EXPECT_EQ(drv.pending(), 0u);
}

TEST_F(ProjectSearch, OpenOpensTheProjectFound)
{
    start();
    TempDir projects;
    open_new_project(projects.path().string() + "/");
    ASSERT_EQ(closeproj(main, CLOSE_SAVE), 1);
    // Points the current projects folder away from where JOB lies, so the last check proves that
    // opening the result switched it back.
    program_dirs().projects_dir = dir_.path().string() + "/";
    drv.expect_dialog("Search For Project", [&](test::DialogModal& d) {
        d.set_text(100, "job");
        d.check(101, true);
        d.set_text(105, projects.path().string());
        d.check(106, false);
        d.click(110);
        EXPECT_TRUE(d.idle_until([&] { return !search_is_running(); }));
        // A failed ASSERT inside the handler leaves only the lambda; the test body after
        // SendMessageA still runs.
        ASSERT_EQ(d.items(108).size(), 1u);
        d.select(108, 0);
        // The preview beside the dialog shows the project chosen.
        HWND preview = preview_state().window;
        ASSERT_NE(preview, nullptr);
        char title[64] = {};
        GetWindowTextA(preview, title, sizeof title);
        EXPECT_STREQ(title, "Preview: JOB");
        // Its close box turns the dialog's preview box off.
        SendMessageA(preview, WM_CLOSE, 0, 0);
        EXPECT_FALSE(d.checked(113));
        EXPECT_EQ(program_settings().windows.preview_show, 0);
        d.click(111);
    });
    // Set before the command opens the dialog, because the handler above expects the preview
    // window to exist.
    program_settings().windows.preview_show = 1;
    SendMessageA(main, WM_COMMAND, 1425, 0);
    EXPECT_EQ(drv.pending(), 0u);
    EXPECT_EQ(project_flags().project_open, 1);
    EXPECT_EQ(program_dirs().project_name, "JOB");
    EXPECT_EQ(program_dirs().projects_dir, projects.path().string() + "/");
}

TEST(SearchText, ContainsIgnoringCase)
{
    EXPECT_EQ(text_contains("Smith House", "HOUSE"), 1);
    EXPECT_EQ(text_contains("Smith House", "houses"), 0);
    EXPECT_EQ(text_contains("", "a"), 0);
    EXPECT_EQ(text_contains("abc", ""), 0);
    // The match at the first "a" fails on the second letter, so the scan must start again one
    // character on to find "ab".
    EXPECT_EQ(text_contains("aab", "ab"), 1);
    TempDir dir;
    // The last line has no line ending, yet its text must still be searched.
    write_text(dir.path() / "N.TXT", "first line\r\nends with roof");
    EXPECT_EQ(file_contains((dir.path() / "N.TXT").string(), "ROOF"), 1);
    EXPECT_EQ(file_contains((dir.path() / "N.TXT").string(), "roofs"), 0);
    EXPECT_EQ(file_contains((dir.path() / "MISSING.TXT").string(), "roof"), 0);
}

}  // namespace

namespace {

TEST_F(ProjectSearch, BrowseChoosesTheSearchFolder)
{
    start();
    program_dirs().projects_dir = dir_.path().string() + "/";
    // Two dialogs nest here: the click on 107 opens the folder browser, whose own handler runs to
    // its end before the click returns. The chosen path can then be read at once.
    drv.expect_dialog("Search For Project", [&](test::DialogModal& d) {
        d.click(107);
        EXPECT_EQ(d.text(105), dir_.path().string() + "/sub");
        d.click(112);
    });
    drv.expect_dialog("Directory Browser", [&](test::DialogModal& d) {
        EXPECT_EQ(d.text(103), "Search For Project &Directory:");
        std::vector<std::string> dirs = d.items(110);
        // The listing may show the folder in another letter case, so the entry is matched ignoring
        // case and then double-clicked by its index.
        auto it = std::find_if(dirs.begin(), dirs.end(), [](const std::string& s) { return iequals(s, "[sub]"); });
        ASSERT_NE(it, dirs.end());
        d.double_click_item(110, static_cast<int>(it - dirs.begin()));
        EXPECT_EQ(d.text(100), dir_.path().string() + "/sub");  // as on disk
        d.click(IDOK);
    });
    SendMessageA(main, WM_COMMAND, 1425, 0);
    EXPECT_EQ(drv.pending(), 0u);
}

}  // namespace

TEST_F(ProjectSearch, TypingGoesIntoTheSearchTextWithThePreviewOn)
{
    start();
    program_settings().windows.preview_show = 1;
    drv.expect_dialog("Search For Project", [&](test::DialogModal& d) {
        ASSERT_NE(preview_state().window, nullptr);
        // The preview window exists by now, but it must not have taken the focus from the search
        // text.
        EXPECT_EQ(GetFocus(), d.item(100));
        d.type("HIP");
        EXPECT_EQ(d.text(100), "HIP");
        d.click(112);
    });
    SendMessageA(main, WM_COMMAND, 1425, 0);
    EXPECT_EQ(drv.pending(), 0u);
}
