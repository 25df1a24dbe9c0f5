// The file chooser: what it lists in each mode, its orders, its folders
// and volumes, and what it returns.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "planview/bars/opendlg.h"
#include "model/dirs.h"
#include "model/project.h"
#include "model/settings.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "tests/support/driver.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

namespace {

// Each test gets its own temporary directory as the projects folder. The listing functions and the
// dialog take their defaults from the global directories, settings and project state and leave
// their result there, so SetUp saves all three and TearDown puts them back. Without that, a test
// that changes an extension or a folder would alter the next one.
class OpenDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_dirs_ = program_dirs();
        saved_settings_ = program_settings();
        saved_state_ = project_state();
        // The trailing slash belongs to the value: root() builds the same string, and the tests
        // compare chosen directories with it character by character.
        program_dirs().projects_dir = dir_.path().string() + "/";
        program_dirs().project_name = "JOB";
    }
    void TearDown() override
    {
        program_dirs() = saved_dirs_;
        program_settings() = saved_settings_;
        project_state() = saved_state_;
    }
    // The one byte of content has no bearing on the lists, which go by name, kind and time. With
    // `when` null the entry keeps the moment of its creation.
    void file(const std::string& name, const char* when = nullptr)
    {
        std::ofstream(dir_.path() / name) << "x";
        if (when)
            stamp(name, when);
    }
    void folder(const std::string& name, const char* when = nullptr)
    {
        fs::create_directories(dir_.path() / name);
        if (when)
            stamp(name, when);
    }
    // Sets the modification time through the shell's touch, which reads the date as local time.
    // The ASSERT leaves only this helper when it fails, so the calling test still runs on after
    // the failure is recorded.
    void stamp(const std::string& name, const char* when)
    {
        std::string cmd = "touch -d '" + std::string(when) + "' '" + (dir_.path() / name).string() + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    std::string root() const { return dir_.path().string() + "/"; }

    TempDir dir_;
    PROGRAM_DIRS saved_dirs_;
    PROGRAM_SETTINGS saved_settings_;
    PROJECT_STATE saved_state_;
    test::Driver& drv = test::driver();
};

TEST_F(OpenDlgTest, ListsTheFilesOfEachMode)
{
    // JOB1.DIR is a folder and JOB2.DIR a plain file. Open lists only the folder, while Save As
    // and Delete list both. JOB1.TMP must turn up in none of the lists.
    folder("JOB1.DIR");
    file("JOB2.DIR");
    folder("JOB1.TMP");
    file("JOB_SUMMARY.TXT");
    file("JOB_SUMMARY_TAB.TXT");
    // Does not begin with the project name JOB that SetUp gives, so the text mode lists it and the
    // report mode leaves it out.
    file("OTHER_X.TXT");
    file("PLAN.TIF");
    file("PLAN.TIFF");
    file("ROOF.dxf");
    file("THINGS.XML");
    struct Case {
        int mode;
        int plan_extension;
        Names names;
    };
    const Case cases[] = {
        {OPENDLG_OPEN, 0, {"JOB1"}},
        {OPENDLG_SAVEAS, 0, {"JOB1", "JOB2"}},
        {OPENDLG_DELETE, 0, {"JOB1", "JOB2"}},
        {OPENDLG_DXF, 0, {"ROOF"}},
        {OPENDLG_TEXT, 0, {"JOB_SUMMARY", "JOB_SUMMARY_TAB", "OTHER_X"}},
        {OPENDLG_OBJECTS, 0, {"THINGS"}},
        {OPENDLG_PLAN, 1, {"PLAN"}},   // *.TIF: not PLAN.TIFF
        {OPENDLG_PLAN, 3, {"PLAN"}},   // *.TIFF
        {OPENDLG_PLAN, 9, {}},
    };
    for (const Case& c : cases) {
        // The listing takes no extension argument but reads this setting, so it has to be set
        // before the call. 1 picks .TIF, 3 picks .TIFF, and 9 gives an empty list here.
        program_settings().plan_extension = c.plan_extension;
        EXPECT_EQ(list_chooser_files(root(), c.mode, true), c.names) << c.mode << " " << c.plan_extension;
    }
    // Reports: the project's own, without the "_TAB" ones.
    EXPECT_EQ(list_chooser_files(root(), OPENDLG_REPORT, true), Names{"JOB_SUMMARY"});
}

TEST_F(OpenDlgTest, SelectGraphicListsTheFilesOfTheChosenImageType)
{
    file("LOGO.BMP");
    file("photo.jpg");
    file("SCAN.JPEG");
    file("MARK.PNG");
    program_settings().graphic_extension = 0;
    // The dialog is modal: this callback is stored now and runs inside run_opendlg_dialog below,
    // so it must be registered first. An ASSERT in it leaves the callback, not the test.
    drv.expect_dialog("OpenDlg", [&](test::DialogModal& d) {
        EXPECT_EQ(d.caption(), "Select Graphic");
        ASSERT_TRUE(d.visible(204));
        const Names types = d.items(204);
        ASSERT_EQ(types.size(), 20u);
        EXPECT_EQ(d.text(204), "BMP Document (*.BMP)");
        EXPECT_EQ(d.items(101), Names{"LOGO"});
        d.select(204, "JPEG Document (*.JPG)");
        EXPECT_EQ(d.items(101), Names{"PHOTO"});  // not SCAN.JPEG: the extension exactly
        d.select(204, "PNG Document (*.PNG)");
        EXPECT_EQ(d.items(101), Names{"MARK"});
        // Typed in lower case, the name comes back as MARK in chosen_name.
        d.set_text(101, "mark");
        d.ok();
    });
    EXPECT_EQ(run_opendlg_dialog(nullptr, OPENDLG_GRAPHIC), 1);
    EXPECT_EQ(project_state().chosen_name, "MARK");
    // The picked type is kept as a number, 0 for BMP and 4 for PNG, and chooser_extension turns
    // that number back into the suffix.
    EXPECT_EQ(program_settings().graphic_extension, 4);  // kept for the next time
    EXPECT_EQ(chooser_extension(OPENDLG_GRAPHIC), ".PNG");
    program_settings().graphic_extension = 0;
}

TEST_F(OpenDlgTest, DateOrderIsNewestFirstAndEqualTimesByName)
{
    // A and B share one time and B is made first, so creation order cannot give the expected A, B.
    // By date C leads with May 2024, then the pair by name, then d from 2023, listed as D.
    folder("B.DIR", "2024-03-01 10:00");
    folder("C.DIR", "2024-05-01 10:00");
    folder("A.DIR", "2024-03-01 10:00");
    folder("d.DIR", "2023-01-01 10:00");
    EXPECT_EQ(list_chooser_files(root(), OPENDLG_OPEN, false), (Names{"C", "A", "B", "D"}));
    EXPECT_EQ(list_chooser_files(root(), OPENDLG_OPEN, true), (Names{"A", "B", "C", "D"}));
}

TEST_F(OpenDlgTest, DirectoryListAndMoves)
{
    folder("JOB1.DIR");
    folder("JOB1.TMP");
    folder("plans");
    // Open hides JOB1.DIR here because it already stands among the projects, while the text mode
    // shows it as a folder to enter. JOB1.TMP is hidden in both.
    EXPECT_EQ(list_chooser_dirs(root(), OPENDLG_OPEN), (Names{"[..]", "[plans]"}));
    EXPECT_EQ(list_chooser_dirs(root(), OPENDLG_TEXT), (Names{"[..]", "[JOB1.DIR]", "[plans]"}));
    // The root has no parent, so its list must not start with the parent entry. rfind with
    // position 0 matches only at the start of the string.
    EXPECT_EQ(list_chooser_dirs("/", OPENDLG_OPEN).front().rfind("[..]", 0), std::string::npos);
    struct Move {
        const char* dir;
        const char* entry;
        const char* to;
    };
    // The moves are worked out on the path text, as the test makes none of these folders. "[..]"
    // cuts the last part, so /a/b/ becomes /a/ and /a/ becomes /. Any other entry loses its
    // brackets and is added with a closing slash.
    for (const Move& m : {Move{"/a/b/", "[..]", "/a/"}, Move{"/a/", "[..]", "/"}, Move{"/a/", "[plans]", "/a/plans/"},
                          Move{"/", "[home]", "/home/"}})
        EXPECT_EQ(change_dir_path(m.dir, m.entry), m.to) << m.dir << " " << m.entry;
}

TEST_F(OpenDlgTest, TheProjectsVolumeLeadsBackToTheProjectsDirectory)
{
    Names vols = chooser_volumes();
    ASSERT_FALSE(vols.empty());
    EXPECT_EQ(vols.front(), "/");
    // The temporary projects directory lies on "/" (or the home folder).
    std::string home_or_root = "/";
    // Looks for a volume other than "/" whose path is a prefix of the projects directory. The root
    // is a prefix of every absolute path, so it stands only when no other one fits.
    for (const std::string& v : vols)
        if (v != "/" && root().rfind(v, 0) == 0)
            home_or_root = v;
    // Choosing the volume that holds the projects directory opens that directory. Another volume
    // opens at its own top, even "/" when a deeper volume is the holder.
    EXPECT_EQ(volume_start_dir(home_or_root, root()), root());
    if (home_or_root != "/") {
        EXPECT_EQ(volume_start_dir("/", root()), "/");
    }
}

TEST_F(OpenDlgTest, DialogModesEndWithTheChosenName)
{
    folder("JOB1.DIR");
    folder("plans");
    struct Case {
        int mode;
        const char* typed;
        int result;
        const char* chosen;
    };
    // Open accepts a project that does not exist yet, trimmed and upper-cased. Delete needs an
    // existing one, so "nothere" gives 0 and "job1" finds JOB1. Save As refuses an empty name.
    const Case cases[] = {
        {OPENDLG_OPEN, "  new one  ", 1, "NEW ONE"},
        {OPENDLG_DELETE, "nothere", 0, ""},
        {OPENDLG_DELETE, "job1", 1, "JOB1"},
        {OPENDLG_SAVEAS, "", 0, ""},
    };
    for (const Case& c : cases) {
        drv.expect_dialog("OpenDlg", [&](test::DialogModal& d) {
            EXPECT_EQ(d.caption(), c.mode == OPENDLG_DELETE ? "Delete Project" : c.mode == OPENDLG_OPEN ? "Open Project" : "Save Project As...");
            EXPECT_EQ(d.items(101), Names{"JOB1"});
            EXPECT_FALSE(d.visible(201));
            if (c.mode == OPENDLG_SAVEAS) {
                EXPECT_EQ(d.text(101), "JOB");
            }
            d.set_text(101, c.typed);
            d.ok();
        });
        EXPECT_EQ(run_opendlg_dialog(nullptr, c.mode), c.result) << c.typed;
        // A refusal empties the name: after the first case left NEW ONE here, the second must
        // leave nothing.
        EXPECT_EQ(project_state().chosen_name, c.chosen);
        EXPECT_EQ(project_state().chosen_dir, root());
    }
    // Into a folder and back by the directory list; sorting by date is kept.
    drv.expect_dialog("OpenDlg", [&](test::DialogModal& d) {
        EXPECT_EQ(d.items(104), (Names{"[..]", "[plans]"}));
        d.double_click_item(104, 1);
        EXPECT_EQ(d.text(107), root() + "plans");  // as on disk, not upper-cased
        // The new folder holds no project, so the name list empties. The way back through "[..]"
        // must fill it again, now under date order.
        EXPECT_TRUE(d.items(101).empty());
        d.select(800, "Date");
        d.double_click_item(104, 0);
        EXPECT_EQ(d.items(101), Names{"JOB1"});
        d.cancel();
    });
    EXPECT_EQ(run_opendlg_dialog(nullptr, OPENDLG_OPEN), 0);
    // The order picked in the Open dialog is read here for Save As, so these modes share it, and
    // it outlives a cancelled dialog. The function returns a reference, through which the next
    // line puts name order back.
    EXPECT_EQ(filelist_sortbyname(OPENDLG_SAVEAS), 0);
    filelist_sortbyname(OPENDLG_OPEN) = 1;
}

}  // namespace

TEST_F(OpenDlgTest, ThePlanImageChooserIsWider)
{
    struct Layout {
        int width = 0;
        RECT dirtext{}, name{}, ok{}, sort{};
    };
    // Runs the chooser once in the given mode and measures it from inside the callback, as the
    // windows exist only while the dialog runs. The rectangles are in screen coordinates, so only
    // differences between them can be compared across two runs.
    auto layout_of = [&](int mode) {
        Layout l;
        drv.expect_dialog("OpenDlg", [&](test::DialogModal& d) {
            RECT frame{};
            GetWindowRect(d.hwnd(), &frame);
            l.width = frame.right - frame.left;
            GetWindowRect(d.item(107), &l.dirtext);
            GetWindowRect(d.item(101), &l.name);
            GetWindowRect(d.item(IDOK), &l.ok);
            GetWindowRect(d.item(800), &l.sort);
            d.cancel();
        });
        run_opendlg_dialog(nullptr, mode);
        return l;
    };
    Layout text = layout_of(OPENDLG_TEXT), plan = layout_of(OPENDLG_PLAN);
    EXPECT_EQ(plan.width, text.width + 80);
    // Against the dialog's left edge: the right column moves 80 pixels, the
    // name field grows 80, what stands below the name stays.
    auto from_left = [](const RECT& r, const RECT& anchor) { return r.left - anchor.left; };
    EXPECT_EQ(from_left(plan.dirtext, plan.sort), from_left(text.dirtext, text.sort) + 80);
    EXPECT_EQ(from_left(plan.ok, plan.sort), from_left(text.ok, text.sort) + 80);
    EXPECT_EQ(plan.name.right - plan.name.left, text.name.right - text.name.left + 80);
    EXPECT_EQ(from_left(plan.name, plan.sort), from_left(text.name, text.sort));
}

TEST_F(OpenDlgTest, ATypedPathNamesTheFolderAndTheProject)
{
    // The mixed case matters: the cases type JOBS/OLD in capitals and expect the folder as spelled
    // on disk, Jobs/Old/, while the project name is upper-cased.
    folder("Jobs/Old");
    const std::string saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";
    // Makes "~" stand for the temporary directory, so "~/JOBS/OLD/HIP40" ends in Jobs/Old/ under
    // root().
    setenv("HOME", dir_.path().c_str(), 1);
    struct Case {
        int mode;
        std::string typed;
        std::string dir;   // the chosen directory, "" when refused
        std::string name;  // the chosen name
        std::string message;
    } cases[] = {
        {OPENDLG_OPEN, "JOBS/HIP40", root() + "Jobs/", "HIP40", ""},
        {OPENDLG_OPEN, "~/JOBS/OLD/HIP40", root() + "Jobs/Old/", "HIP40", ""},
        {OPENDLG_OPEN, to_upper(root()) + "JOBS/OLD/../HIP40", root() + "Jobs/", "HIP40", ""},
        {OPENDLG_SAVEAS, "jobs/Copy 2 ", root() + "Jobs/", "COPY 2", ""},
        {OPENDLG_OPEN, "HIP40", root(), "HIP40", ""},
        {OPENDLG_OPEN, "NOPE/HIP40", "", "", "The folder " + root() + "NOPE does not exist."},
        {OPENDLG_OPEN, "HIP40.DIR", "", "", "\"HIP40.DIR\" cannot be a project name."},
        {OPENDLG_SAVEAS, "JOBS/", "", "", "\"\" cannot be a project name."},
        {OPENDLG_OPEN, "JOBS/..", "", "", "\"..\" cannot be a project name."},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so a directory left by the one before cannot pass for this one's
        // result.
        project_state().chosen_dir.clear();
        // The message box opens inside d.ok(), so its answer has to be queued before the dialog
        // starts.
        if (!c.message.empty())
            msgbox_script::expect(IDOK, c.message);
        drv.expect_dialog("OpenDlg", [&](test::DialogModal& d) {
            d.set_text(101, c.typed);
            d.ok();
            // A refused path leaves the dialog open for another try. The callback must then cancel
            // it, or the modal call would not return, and that cancel is the 0 expected below.
            EXPECT_EQ(d.ended(), c.message.empty()) << c.typed;
            if (!d.ended())
                d.cancel();
        });
        EXPECT_EQ(run_opendlg_dialog(nullptr, c.mode), c.message.empty() ? 1 : 0) << c.typed;
        if (c.message.empty()) {
            EXPECT_EQ(project_state().chosen_dir, c.dir) << c.typed;
            EXPECT_EQ(project_state().chosen_name, c.name) << c.typed;
        }
    }
    setenv("HOME", saved_home.c_str(), 1);
}

TEST_F(OpenDlgTest, TypingAPathKeepsItsSlashesAndTheChooserStartsInTheProjectsFolder)
{
    folder("Jobs");
    program_dirs().projects_dir = "relative/";
    drv.expect_dialog("OpenDlg", [&](test::DialogModal& d) {
        // A relative projects folder never means the working folder.
        EXPECT_EQ(d.text(107), without_trailing_sep(program_dirs().program_dir));
        d.cancel();
    });
    run_opendlg_dialog(nullptr, OPENDLG_OPEN);
    program_dirs().projects_dir = root();
    drv.expect_dialog("OpenDlg", [&](test::DialogModal& d) {
        d.focus(101);
        // Goes through the field key by key, unlike set_text, so the filter on typed characters is
        // what is tested. Open keeps the slash and the dot, while Delete drops both and gives
        // JOBSHIP40.
        d.type("jobs/hip.40");
        EXPECT_EQ(d.text(101), "JOBS/HIP.40");
        d.cancel();
    });
    run_opendlg_dialog(nullptr, OPENDLG_OPEN);
    drv.expect_dialog("OpenDlg", [&](test::DialogModal& d) {
        d.focus(101);
        d.type("jobs/hip.40");
        EXPECT_EQ(d.text(101), "JOBSHIP40");  // Delete Project takes names only
        d.cancel();
    });
    run_opendlg_dialog(nullptr, OPENDLG_DELETE);
}
