#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <climits>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "model/dxfproject_hooks.h"
#include "model/jobthreads.h"
#include "model/lifecycle.h"
#include "model/planimage_hooks.h"
#include "model/project.h"
#include "model/projset.h"
#include "model/recent.h"
#include "model/settings.h"
#include "model/savetx.h"
#include "model/undo.h"
#include "platform/crt.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "tests/model/lifecycle_fixture.h"
#include "tests/support/file_faults.h"
#include "tests/support/hostile_journal.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

class LifecycleTest : public ClosedProjectTest {
protected:
    // The folder that holds the projects.
    virtual const fs::path& root() const { return dir_.path(); }
    std::string projects() const { return root().string() + "/"; }
    // Opens project name, made new when missing.
    void open(const std::string& name)
    {
        program_dirs().projects_dir = projects();
        program_dirs().project_name = name;
        ASSERT_EQ(openproj(nullptr), 1);
    }
    // A saved project JOB with the sections given, closed.
    void make_saved_project(std::initializer_list<const char*> names)
    {
        open("JOB");
        for (const char* n : names)
            change(n);
        ASSERT_EQ(closeproj(nullptr, CLOSE_SAVE), 1);
    }
    void change(const std::string& name)
    {
        add_section(name.c_str(), SK_REGULAR, {1000, 1000, 2000, 1000, 2000, 2000});
        project_changed();
        project_checkpoint(2000);
    }
    // The program ends without closing the project.
    static void crash()
    {
        reset_store();
        reset_undo_list();
        project_flags() = PROJECT_FLAGS{};
    }
    std::map<std::string, std::string> contents(const std::string& dir) const
    {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::directory_iterator(root() / dir))
            files[e.path().filename().string()] = read_file(e.path().string());
        return files;
    }
    void touch(const std::string& file, int seconds_ago)
    {
        fs::last_write_time(root() / file, fs::file_time_type::clock::now() - std::chrono::seconds(seconds_ago));
    }
};

}  // namespace

TEST_F(LifecycleTest, ANewProjectIsModifiedAndDiscardedOnNo)
{
    open("NEWJOB");
    EXPECT_TRUE(fs::exists(dir_.path() / "NEWJOB.DIR" / "SECINFO.VNI"));
    EXPECT_TRUE(fs::exists(dir_.path() / "NEWJOB.TMP"));
    EXPECT_TRUE(project_state().project_new);
    EXPECT_EQ(project_flags().project_modified, 1);
    add_recent_project();
    ASSERT_EQ(program_settings().recent_projects[0], projects() + "NEWJOB");

    msgbox_script::expect(IDNO, "Save " + projects() + "NEWJOB?");
    EXPECT_EQ(closeproj(nullptr, CLOSE_ASK), 1);
    EXPECT_FALSE(fs::exists(dir_.path() / "NEWJOB.DIR"));
    EXPECT_FALSE(fs::exists(dir_.path() / "NEWJOB.TMP"));
    EXPECT_EQ(program_settings().recent_projects[0], "");
    EXPECT_EQ(project_flags().project_open, 0);
    EXPECT_TRUE(sec_list().empty());
}

TEST_F(LifecycleTest, SavedProjectsReopenWithTheirSectionsAndAskBeforeSavingChanges)
{
    make_saved_project({"A", "B"});
    EXPECT_FALSE(fs::exists(dir_.path() / "JOB.TMP"));
    open("JOB");
    EXPECT_FALSE(project_state().project_new);
    EXPECT_EQ(project_flags().project_modified, 0);
    EXPECT_EQ(section_names(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(undo_list().position, 0);
    change("C");
    msgbox_script::expect(IDNO, "Save changes to " + projects() + "JOB?");
    closeproj(nullptr, CLOSE_ASK);
    open("JOB");
    EXPECT_EQ(section_names(), (std::vector<std::string>{"A", "B"}));
}

// A damaged or hostile FILE00.SEC naming a shape file outside the project
// directory: the project is reported with its path and not opened, and
// nothing is written anywhere.
TEST_F(LifecycleTest, AShapeFileNameThatIsNoShapeFileNameLeavesTheProjectUnopened)
{
    const char* names[] = {"../ESCAPE", "../../ESCAPE", "SECT01/../../X", "/tmp/ESCAPE", "", "SECT1", "SECTAB"};
    for (const char* bad : names) {
        make_saved_project({"A"});
        const std::string sec = dir_.file("JOB.DIR/FILE00.SEC");
        std::string bytes = read_file(sec);
        std::string field(21, '\0');
        std::memcpy(field.data(), bad, std::strlen(bad));
        bytes.replace(2 + 88 + 63, 21, field);  // the second record's shape name
        write_file(sec, bytes);
        const auto before = contents("JOB.DIR");

        msgbox_script::expect(IDOK, sec + " is damaged: it names the shape file");
        program_dirs().projects_dir = projects();
        program_dirs().project_name = "JOB";
        EXPECT_EQ(openproj(nullptr), 0) << bad;
        EXPECT_EQ(project_flags().project_open, 0);
        EXPECT_EQ(contents("JOB.DIR"), before) << bad;
        EXPECT_FALSE(fs::exists(dir_.path() / "ESCAPE.SHP")) << bad;
        EXPECT_FALSE(fs::exists(dir_.path().parent_path() / "ESCAPE.SHP")) << bad;
        fs::remove_all(dir_.path() / "JOB.DIR");
        fs::remove_all(dir_.path() / "JOB.TMP");
    }
}

// The keys a close writes (the project time, the plan image's and the DXF
// image's keys) after a save whose journal still stands for its files:
// each kind, changed after the save, is found changed when the project
// opens again (the journal's older SETTINGS.G80 never comes back).
namespace {
std::string g_plan_offset = "0";
std::string g_dxf_name;
}  // namespace

TEST_F(LifecycleTest, KeysWrittenAtCloseAfterASaveAreKept)
{
    PLANIMAGE_PROJECT_HOOKS plan;
    plan.write_settings = [] { projsettings_put("plan_offsetx", g_plan_offset); };
    install_planimage_project_hooks(plan);
    DXF_PROJECT_HOOKS dxf;
    dxf.write_settings = [] { projsettings_put("dxf_name", g_dxf_name); };
    install_dxf_project_hooks(dxf);
    g_plan_offset = "10.5";
    g_dxf_name = "FIRST.DXF";

    open("JOB");
    change("A");
    ASSERT_EQ(project_checkpoint(0), 1);
    ASSERT_TRUE(fs::exists(dir_.path() / "JOB.DIR" / "SAVE.JNL"));  // a lazy save: the journal stays
    g_plan_offset = "40.25";
    g_dxf_name = "MOVED.DXF";
    project_state().project_time += 90;
    ASSERT_EQ(closeproj(nullptr, CLOSE_DISCARD), 1);
    EXPECT_FALSE(fs::exists(dir_.path() / "JOB.DIR" / "SAVE.JNL"));

    open("JOB");
    std::string offset, name;
    projsettings_get("plan_offsetx", offset, "", 260);
    projsettings_get("dxf_name", name, "", 260);
    int minutes = 0;
    projsettings_get_int("projecttime", minutes, 0);
    EXPECT_EQ(offset, "40.25");
    EXPECT_EQ(name, "MOVED.DXF");
    EXPECT_GE(minutes, 90);
    install_planimage_project_hooks({});
    install_dxf_project_hooks({});
}

// A Save As into a new folder killed before its journal was in place
// leaves only its temporary files: the folder is reported as incomplete,
// never opened as a new empty project, and left as it is.
TEST_F(LifecycleTest, AFolderOfAnUnfinishedSaveAsIsNotOpenedAsANewProject)
{
    fs::create_directories(dir_.path() / "COPY.DIR");
    write_file(dir_.file("COPY.DIR/FILE00.SEC.$SV"), "part");
    write_file(dir_.file("COPY.DIR/SECT00.SHP.$SV"), "");
    const auto before = contents("COPY.DIR");
    msgbox_script::expect(IDOK, "COPY.DIR holds no complete project: a save into it was interrupted");
    program_dirs().projects_dir = projects();
    program_dirs().project_name = "COPY";
    EXPECT_EQ(openproj(nullptr), 0);
    EXPECT_EQ(project_flags().project_open, 0);
    EXPECT_EQ(contents("COPY.DIR"), before);
    EXPECT_EQ(msgbox_script::pending(), 0u);
}

// A project on read-only media: the open is refused with a message that
// says so and how to open it, and nothing there is written.
TEST_F(LifecycleTest, AProjectOnAReadOnlyFileSystemSaysSo)
{
    make_saved_project({"A"});
    fs::remove_all(dir_.path() / "JOB.TMP");
    const auto before = contents("JOB.DIR");
    crt::set_file_call_hook([](crt::FileCall call, const char* path) {
        bool writes = call == crt::FileCall::MakeDir || call == crt::FileCall::Write ||
                      call == crt::FileCall::Rename || call == crt::FileCall::Remove;
        return writes && std::string(path).find("/JOB.") != std::string::npos ? EROFS : 0;
    });
    msgbox_script::expect(IDOK, "is read-only (Read-only file system): project JOB cannot be opened there");
    program_dirs().project_name = "JOB";
    EXPECT_EQ(openproj(nullptr), 0);
    crt::set_file_call_hook({});
    EXPECT_EQ(project_flags().project_open, 0);
    EXPECT_EQ(msgbox_script::pending(), 0u);
    EXPECT_EQ(contents("JOB.DIR"), before);
    EXPECT_FALSE(fs::exists(dir_.path() / "JOB.TMP"));
}

// A new project whose folder cannot be made: the message names the folder
// and the system's reason.
TEST_F(LifecycleTest, ANewProjectFolderThatCannotBeMadeIsNamedWithTheReason)
{
    crt::set_file_call_hook([](crt::FileCall call, const char* path) {
        return call == crt::FileCall::MakeDir && std::string(path).find("/NEWJOB.DIR") != std::string::npos ? ENOSPC
                                                                                                          : 0;
    });
    program_dirs().project_name = "NEWJOB";
    msgbox_script::expect(IDOK, "openproj - Couldn't Open File.\n\n" + project_dir_path() + ": No space left on device.");
    EXPECT_EQ(openproj(nullptr), 0);
    crt::set_file_call_hook({});
    EXPECT_EQ(project_flags().project_open, 0);
    EXPECT_EQ(msgbox_script::pending(), 0u);
}

// A project folder spelled in another case (copied from other media)
// opens, and the files it must make go into that folder.
TEST_F(LifecycleTest, AProjectFolderInAnotherCaseSavesNewFiles)
{
    make_saved_project({"A"});
    fs::rename(dir_.path() / "JOB.DIR", dir_.path() / "job.Dir");
    open("JOB");
    change("B");
    projsettings_put_int("projecttime", 5);
    ASSERT_EQ(closeproj(nullptr, CLOSE_SAVE), 1);
    EXPECT_TRUE(fs::exists(dir_.path() / "job.Dir" / "SECT02.SHP"));
    EXPECT_TRUE(fs::exists(dir_.path() / "job.Dir" / "SETTINGS.G80"));
    EXPECT_FALSE(fs::exists(dir_.path() / "JOB.DIR"));
    open("JOB");
    EXPECT_EQ(section_names(), (std::vector<std::string>{"A", "B"}));
}

TEST_F(LifecycleTest, AnUncleanEndOffersTheNewestSnapshot)
{
    make_saved_project({"A"});
    open("JOB");
    change("B");  // slot 1
    change("C");  // slot 2
    undo_fn(nullptr);
    undo_fn(nullptr);
    change("D");  // slot 1 again, now the newest
    crash();
    // The time its mark was written tells the newest complete snapshot.
    touch("JOB.TMP/UNDO0.CHK", 30);
    touch("JOB.TMP/UNDO1.CHK", 10);

    msgbox_script::expect(IDYES, "JOB was not saved properly.  Restore from Auto Backup file?");
    open("JOB");
    EXPECT_EQ(section_names(), (std::vector<std::string>{"A", "D"}));
    EXPECT_FALSE(project_state().project_new);
    // The snapshots were used up; the new history starts from this state.
    EXPECT_EQ(undo_list().position, 0);
    EXPECT_FALSE(fs::exists(dir_.path() / "JOB.TMP" / "FILE00.SE2"));
}

TEST_F(LifecycleTest, OnlyACompleteSnapshotIsRestored)
{
    make_saved_project({"A"});
    open("JOB");
    change("B");  // slot 1
    change("C");  // slot 2
    crash();
    // Slot 2 lost part of a file (a crash while it was written): the
    // older, complete state is what is offered.
    std::string shape = (dir_.path() / "JOB.TMP" / "SECT03.SH2").string();
    std::string bytes = read_file(shape);
    write_file(shape, bytes.substr(0, bytes.size() - 10));
    msgbox_script::expect(IDYES, "Restore from Auto Backup file?");
    open("JOB");
    EXPECT_EQ(section_names(), (std::vector<std::string>{"A", "B"}));
}

// An Auto Backup that holds what the project holds (the state it was
// opened or saved in) has nothing to restore: no question.
TEST_F(LifecycleTest, AnAutoBackupWithoutChangesIsNotOffered)
{
    make_saved_project({"A"});
    open("JOB");
    change("B");
    crash();
    fs::remove(dir_.path() / "JOB.TMP" / snapshot_mark_name(1));  // the change's snapshot, cut short
    open("JOB");
    EXPECT_EQ(section_names(), (std::vector<std::string>{"A"}));
    EXPECT_FALSE(fs::exists(dir_.path() / "JOB.TMP" / "FILE00.SE1"));
}

TEST_F(LifecycleTest, AnAutoBackupOfAnEarlierVersionIsKeptAsAProjectOfItsOwn)
{
    make_saved_project({"A"});
    open("JOB");
    change("B");  // slot 1
    crash();
    // An earlier version marked no snapshot complete: what it left cannot
    // be checked, so it is not offered over the project but kept aside.
    for (int slot = 0; slot < UNDO_SLOTS; ++slot)
        fs::remove(dir_.path() / "JOB.TMP" / snapshot_mark_name(slot));
    touch("JOB.TMP/FILE00.SE0", 30);
    touch("JOB.TMP/FILE00.SE1", 10);
    msgbox_script::expect(IDOK, "earlier version of Vantrel, which cannot be checked for completeness. It was kept "
                                "as the project JOB_AUTOBACKUP; JOB opens as last saved.");
    open("JOB");
    EXPECT_EQ(section_names(), (std::vector<std::string>{"A"}));
    EXPECT_FALSE(fs::exists(dir_.path() / "JOB.TMP" / "FILE00.SE1"));
    ASSERT_EQ(closeproj(nullptr, CLOSE_DISCARD), 1);
    open("JOB_AUTOBACKUP");
    EXPECT_EQ(section_names(), (std::vector<std::string>{"A", "B"}));
    ASSERT_EQ(closeproj(nullptr, CLOSE_DISCARD), 1);

    // A snapshot this version left unmarked (a kill while it was written)
    // is only dropped.
    open("JOB");
    change("C");
    change("D");
    crash();
    fs::remove(dir_.path() / "JOB.TMP" / snapshot_mark_name(2));
    msgbox_script::expect(IDNO, "Restore from Auto Backup file?");
    open("JOB");
    EXPECT_FALSE(fs::exists(dir_.path() / "JOB2_AUTOBACKUP.DIR"));
}

TEST_F(LifecycleTest, DecliningTheRestoreOpensTheProjectAsLastSaved)
{
    make_saved_project({"A"});
    open("JOB");
    change("B");
    crash();
    msgbox_script::expect(IDNO, "Restore from Auto Backup file?");
    open("JOB");
    EXPECT_EQ(section_names(), (std::vector<std::string>{"A"}));
}

TEST_F(LifecycleTest, OpeningNeverDeletesTheFilesOfADamagedProject)
{
    make_saved_project({"A"});
    fs::remove(dir_.path() / "JOB.DIR" / "SECT00.SHP");
    auto before = contents("JOB.DIR");
    program_dirs().project_name = "JOB";
    msgbox_script::expect(IDOK, "Project JOB is damaged");
    EXPECT_EQ(openproj(nullptr), 0);
    EXPECT_EQ(project_flags().project_open, 0);
    EXPECT_EQ(contents("JOB.DIR"), before);
    EXPECT_FALSE(fs::exists(dir_.path() / "JOB.TMP"));

    // Section defaults without the section file are no new project either.
    fs::create_directory(dir_.path() / "HALF.DIR");
    write_file(dir_.file("HALF.DIR/SECINFO.VNI"), "defaults");
    program_dirs().project_name = "HALF";
    msgbox_script::expect(IDOK, "Project HALF is damaged");
    EXPECT_EQ(openproj(nullptr), 0);
    EXPECT_EQ(read_file(dir_.file("HALF.DIR/SECINFO.VNI")), "defaults");

    // A directory without any project file is a new project.
    fs::create_directory(dir_.path() / "EMPTY.DIR");
    write_file(dir_.file("EMPTY.DIR/OLD.TXT"), "x");
    open("EMPTY");
    EXPECT_TRUE(project_state().project_new);
    EXPECT_FALSE(fs::exists(dir_.path() / "EMPTY.DIR" / "OLD.TXT"));
}

// A folder holding only a section file, under any case of its name: empty
// (or with a size that cannot be asked: a dangling link) it is a new
// project left before its first save; with something in it, damaged.
TEST_F(LifecycleTest, ASectionFileAloneIsANewProjectOnlyWhenEmpty)
{
    struct Case {
        const char* project;
        const char* name;
        const char* content;  // nullptr: a link to a missing file
        bool link;            // a link to a file of that content
        bool is_new;
    };
    const Case cases[] = {
        {"UPPER", "FILE00.SEC", "", false, true},
        {"LOWER", "file00.sec", "", false, true},
        {"MIXED", "File00.Sec", "sections", false, false},
        {"FULL", "FILE00.SEC", "sections", false, false},
        {"LINKED", "FILE00.SEC", "", true, true},
        {"LINKEDFULL", "file00.SEC", "sections", true, false},
        {"DANGLING", "FILE00.SEC", nullptr, true, true},
    };
    for (const Case& c : cases) {
        const fs::path folder = dir_.path() / (std::string(c.project) + ".DIR");
        fs::create_directory(folder);
        const std::string target = dir_.file(std::string(c.project) + ".TARGET");
        if (c.link) {
            if (c.content)
                write_file(target, c.content);
            fs::create_symlink(target, folder / c.name);
        } else {
            write_file((folder / c.name).string(), c.content);
        }
        program_dirs().projects_dir = projects();
        program_dirs().project_name = c.project;
        if (!c.is_new)
            msgbox_script::expect(IDOK, std::string("Project ") + c.project + " is damaged");
        ASSERT_EQ(openproj(nullptr), c.is_new ? 1 : 0) << c.project;
        EXPECT_EQ(project_flags().project_open, c.is_new ? 1 : 0) << c.project;
        if (c.is_new) {
            EXPECT_TRUE(project_state().project_new) << c.project;
            ASSERT_EQ(closeproj(nullptr, CLOSE_DISCARD), 1) << c.project;
        }
    }
}

TEST_F(LifecycleTest, ANewProjectLeftBeforeItsFirstSaveOpensAgain)
{
    open("JOB");
    change("A");
    crash();
    // Declined: the project is new again (its files held nothing saved).
    msgbox_script::expect(IDNO, "Restore");
    open("JOB");
    EXPECT_TRUE(project_state().project_new);
    EXPECT_TRUE(section_names().empty());
    change("B");
    crash();
    msgbox_script::expect(IDYES, "Restore");
    open("JOB");
    EXPECT_EQ(section_names(), (std::vector<std::string>{"B"}));
}

TEST_F(LifecycleTest, SaveAsLeavesTheOldDirectoryUnchanged)
{
    make_saved_project({"A"});
    write_file(dir_.file("JOB.DIR/REPORT.TXT"), "report");
    write_file(dir_.file("JOB.DIR/COMMENTS.TXT"), "comments");
    open("JOB");
    change("B");
    auto before = contents("JOB.DIR");

    project_state().chosen_dir = projects();
    project_state().chosen_name = "copy";
    msgbox_script::expect(IDOK, "About to Save Project As: " + projects() + "COPY");
    saveasproj_cmd(nullptr);

    EXPECT_EQ(contents("JOB.DIR"), before);
    EXPECT_FALSE(fs::exists(dir_.path() / "JOB.TMP"));
    EXPECT_EQ(program_dirs().project_name, "COPY");
    EXPECT_EQ(project_flags().project_open, 1);
    EXPECT_EQ(project_flags().project_modified, 0);
    EXPECT_EQ(section_names(), (std::vector<std::string>{"A", "B"}));
    auto copy = contents("COPY.DIR");
    EXPECT_EQ(copy.count("REPORT.TXT"), 0u);
    EXPECT_EQ(copy["COMMENTS.TXT"], "comments");
    EXPECT_EQ(program_settings().recent_projects[0], projects() + "COPY");

    // Onto an existing project only after the overwrite question.
    project_state().chosen_name = "JOB";
    change("C");
    msgbox_script::expect(IDOK, "About to Save Project As");
    msgbox_script::expect(IDCANCEL, "WARNING: Project " + projects() + "JOB already exists.  Overwrite?");
    saveasproj_cmd(nullptr);
    EXPECT_EQ(contents("JOB.DIR"), before);
    EXPECT_EQ(program_dirs().project_name, "COPY");
}

TEST_F(LifecycleTest, SaveAsOverAProjectDropsThatProjectsAutoBackup)
{
    make_saved_project({"A"});
    // OTHER ended uncleanly once: its snapshots are still there.
    fs::create_directory(dir_.path() / "OTHER.DIR");
    fs::create_directory(dir_.path() / "OTHER.TMP");
    write_file(dir_.file("OTHER.TMP/FILE00.SE3"), "stale");
    open("JOB");
    change("B");
    project_state().chosen_dir = projects();
    project_state().chosen_name = "OTHER";
    msgbox_script::expect(IDOK, "About to Save Project As");
    msgbox_script::expect(IDOK, "already exists.  Overwrite?");
    saveasproj_cmd(nullptr);  // no restore question for the overwritten project
    EXPECT_EQ(program_dirs().project_name, "OTHER");
    EXPECT_EQ(section_names(), (std::vector<std::string>{"A", "B"}));
    EXPECT_FALSE(fs::exists(dir_.path() / "OTHER.TMP" / "FILE00.SE3"));
}

TEST_F(LifecycleTest, SaveAsOntoItselfSavesAndRestartsTheHistory)
{
    make_saved_project({"A"});
    open("JOB");
    change("B");
    project_state().chosen_dir = projects();
    project_state().chosen_name = "job";
    msgbox_script::expect(IDOK, "About to Save Project As");
    msgbox_script::expect(IDOK, "Target directory is same as Source directory");
    saveasproj_cmd(nullptr);
    EXPECT_EQ(project_flags().project_modified, 0);
    EXPECT_EQ(undo_list().position, 0);
    EXPECT_EQ(undo_list().top, 0);

    // A save that failed keeps the project modified and its history.
    change("C");
    fs::remove_all(dir_.path() / "JOB.DIR");
    msgbox_script::expect(IDOK, "About to Save Project As");
    msgbox_script::expect(IDOK, "Target directory is same as Source directory");
    msgbox_script::expect(IDOK, "The project could not be saved; its files were left as they were.");
    saveasproj_cmd(nullptr);
    EXPECT_EQ(project_flags().project_modified, 1);
    EXPECT_EQ(undo_list().position, 1);
    EXPECT_EQ(undo_list().top, 1);
}

TEST_F(LifecycleTest, AFailedSaveAtCloseKeepsTheChangesForRestore)
{
    make_saved_project({"A"});
    open("JOB");
    change("B");
    fs::remove_all(dir_.path() / "JOB.DIR");
    // One message for the close: the save's own is part of it.
    msgbox_script::expect(IDOK, "ERROR(closeproj): The project could not be saved (No such file or directory). Its "
                                "changes are kept in the Auto Backup files");
    EXPECT_EQ(closeproj(nullptr, CLOSE_SAVE), 0);
    EXPECT_EQ(msgbox_script::pending(), 0u);
    EXPECT_EQ(project_flags().project_open, 0);
    EXPECT_TRUE(fs::exists(dir_.path() / "JOB.TMP"));

    msgbox_script::expect(IDYES, "Restore");
    open("JOB");
    EXPECT_EQ(section_names(), (std::vector<std::string>{"A", "B"}));
}

// A project closed while the links of its last checkpoint are made on a
// helper and while jobs are left to the helpers: once it is closed no
// helper is left and nothing writes in its folders (what they hold stays
// as the close left it), whether the close drops its undo directory or
// keeps it for a restore (a save that failed).
TEST_F(LifecycleTest, NoThreadWritesInAProjectOnceItIsClosed)
{
    // What the projects' folder holds, file by file.
    auto holds = [&] {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(root()))
            if (e.is_regular_file())
                files[e.path().string()] = read_file(e.path().string());
        return files;
    };
    job_threads::set_most_threads(4);
    for (bool save_fails : {false, true}) {
        if (save_fails)
            make_saved_project({"A"});
        open("JOB");
        // Every section's file of the second checkpoint is a link to the
        // first's, made behind it.
        for (int i = 0; i < 300; ++i)
            add_section(("S" + std::to_string(i)).c_str(), SK_REGULAR, {1000, 1000, 2000, 1000, 2000, 2000});
        project_changed();
        ASSERT_EQ(project_checkpoint(2000), 1);
        change("B");
        const UNDO_LIST& undo = undo_list();
        EXPECT_TRUE(snapshot_links_pending(project_tmp_path(),
                                           undo.entries[static_cast<std::size_t>(undo.position)].slot));
        std::atomic<int> running{0}, ran{0};
        KeptJobs jobs(200, 4, [&](std::size_t) {
            ++running;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            ++ran;
            --running;
        });
        if (save_fails) {
            fs::remove_all(dir_.path() / "JOB.DIR");
            msgbox_script::expect(IDOK, "ERROR(closeproj): The project could not be saved");
            EXPECT_EQ(closeproj(nullptr, CLOSE_SAVE), 0);
            EXPECT_EQ(msgbox_script::pending(), 0u);
            EXPECT_TRUE(fs::exists(dir_.path() / "JOB.TMP"));
        } else {
            EXPECT_EQ(closeproj(nullptr, CLOSE_DISCARD), 1);
            EXPECT_FALSE(fs::exists(dir_.path() / "JOB.TMP"));
        }
        EXPECT_EQ(job_threads::helpers(), 0u);
        EXPECT_EQ(running.load(), 0);
        const int ran_at_close = ran.load();
        const std::map<std::string, std::string> closed = holds();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(holds(), closed) << (save_fails ? "kept for a restore" : "dropped");
        EXPECT_EQ(ran.load(), ran_at_close);
        // The jobs no helper took are the caller's.
        jobs.end();
        EXPECT_EQ(ran.load(), 200);
        crash();
        fs::remove_all(dir_.path() / "JOB.TMP");
        fs::remove_all(dir_.path() / "JOB.DIR");
    }
    job_threads::set_most_threads(0);
}

TEST_F(LifecycleTest, OpeningCompletesASaveThatWasInterrupted)
{
    // Opened directly, and by the Open Project command, which completes
    // the save before it opens the project.
    for (bool command : {false, true}) {
        SCOPED_TRACE(command ? "Open Project command" : "opening");
        fs::remove_all(dir_.path() / "JOB.DIR");
        make_saved_project({"A"});
        open("JOB");
        change("B");
        change("C");
        undo_fn(nullptr);  // the newest snapshot is now a state after the saved one
        {
            // The program dies once the save's journal is in place, before
            // the first new file took its place.
            DiesAt death(crt::FileCall::Write, "SECT02.SHP");
            msgbox_script::expect(IDOK, "could not be saved completely");
            project_checkpoint(0);
            ASSERT_TRUE(death.dead());
        }
        crash();
        EXPECT_TRUE(fs::exists(dir_.path() / "JOB.DIR" / "SAVE.JNL"));
        ASSERT_TRUE(fs::exists(dir_.path() / "JOB.TMP" / snapshot_mark_name(2)));
        // The snapshots were taken before the save: no restore is offered.
        if (command) {
            project_state().chosen_dir = projects();
            project_state().chosen_name = "JOB";
            openproj_cmd(nullptr, 0);
        } else {
            open("JOB");
        }
        EXPECT_EQ(project_flags().project_open, 1);
        EXPECT_EQ(section_names(), (std::vector<std::string>{"A", "B"}));
        EXPECT_FALSE(fs::exists(dir_.path() / "JOB.DIR" / "SAVE.JNL"));
        ASSERT_EQ(closeproj(nullptr, CLOSE_DISCARD), 1);
    }
}

// A project folder received from someone else may hold a journal made to
// harm: opening it writes and renames nothing outside the folder, neither
// hangs nor aborts, sets aside (with one box naming where it is kept) a
// journal it cannot apply, and the project opens, then and the next time.
TEST_F(LifecycleTest, AHostileJournalHarmsNothingOutsideAndTheProjectOpens)
{
    const fs::path job = dir_.path() / "JOB.DIR";
    const fs::path outside = dir_.path() / "OUTSIDE";
    for (const test::HostileJournal& c : test::hostile_journals()) {
        SCOPED_TRACE(c.name);
        fs::remove_all(job);
        fs::remove_all(dir_.path() / "JOB.TMP");
        fs::remove_all(outside);
        fs::create_directories(outside);
        make_saved_project({"A"});
        const std::vector<test::JournalData> files{{"SETTINGS.G80", read_file((job / "SETTINGS.G80").string())}};
        c.make(job, outside, files);
        crash();
        const std::string wrong = test::read_hostile(c, job, outside, files, [] {
            program_dirs().project_name = "JOB";
            return openproj(nullptr) == 1;
        });
        EXPECT_EQ(wrong, "");
        if (!wrong.empty())
            continue;
        msgbox_script::clear_shown();
        open("JOB");
        EXPECT_EQ(section_names(), (std::vector<std::string>{"A"}));
        EXPECT_TRUE(test::journal_boxes().empty());
        ASSERT_EQ(closeproj(nullptr, CLOSE_DISCARD), 1);
    }
}

TEST_F(LifecycleTest, AStoreThatCannotBeReadKeepsTheProjectClosedAndUntouched)
{
    make_saved_project({"A"});
    auto before = contents("JOB.DIR");
    crt::set_file_call_hook([](crt::FileCall call, const char* path) {
        return call == crt::FileCall::Read && std::string(path).find("DIMEN.DAT") != std::string::npos ? EIO : 0;
    });
    msgbox_script::expect(IDOK, "DIMEN.DAT could not be read. The project was not opened and was left as it is.");
    program_dirs().project_name = "JOB";
    EXPECT_EQ(openproj(nullptr), 0);
    crt::set_file_call_hook({});
    EXPECT_EQ(project_flags().project_open, 0);
    EXPECT_TRUE(sec_list().empty());
    EXPECT_EQ(contents("JOB.DIR"), before);
}

TEST_F(LifecycleTest, DeletingTheOpenProjectClosesIt)
{
    make_saved_project({"A"});
    open("JOB");
    add_recent_project();
    project_state().chosen_dir = projects();
    project_state().chosen_name = "JOB";
    msgbox_script::expect(IDOK, "About to Delete Project: " + projects() + "JOB");
    deleteproj_cmd(nullptr);
    EXPECT_EQ(project_flags().project_open, 0);
    EXPECT_EQ(program_dirs().project_name, "");
    EXPECT_FALSE(fs::exists(dir_.path() / "JOB.DIR"));
    EXPECT_FALSE(fs::exists(dir_.path() / "JOB.TMP"));
    EXPECT_EQ(program_settings().recent_projects[0], "");
}

TEST_F(LifecycleTest, OpenCommandClosesTheCurrentProjectFirst)
{
    make_saved_project({"A"});
    open("OTHER");
    project_state().chosen_dir = projects();
    project_state().chosen_name = "job";
    msgbox_script::expect(IDNO, "Save " + projects() + "OTHER?");
    openproj_cmd(nullptr, 1);
    EXPECT_EQ(program_dirs().project_name, "JOB");
    EXPECT_EQ(section_names(), (std::vector<std::string>{"A"}));
    EXPECT_FALSE(fs::exists(dir_.path() / "OTHER.DIR"));
    EXPECT_EQ(program_settings().recent_projects[0], projects() + "JOB");

    // Without a chosen name nothing happens (no project ".DIR" is made).
    project_state().chosen_name.clear();
    openproj_cmd(nullptr, 0);
    EXPECT_EQ(program_dirs().project_name, "JOB");
    EXPECT_EQ(project_flags().project_open, 1);
    EXPECT_FALSE(fs::exists(dir_.path() / ".DIR"));
}

TEST_F(LifecycleTest, RecentEntriesOpenOrAreDroppedWhenGone)
{
    make_saved_project({"A"});
    program_settings().recent_projects[0] = projects() + "GONE";
    program_settings().recent_projects[1] = projects() + "JOB";
    program_dirs().projects_dir = "/elsewhere/";
    open_recent_project(nullptr, 1502);
    ASSERT_EQ(project_flags().project_open, 1);
    EXPECT_EQ(program_dirs().projects_dir, projects());
    EXPECT_EQ(section_names(), (std::vector<std::string>{"A"}));
    EXPECT_EQ(program_settings().recent_projects[0], projects() + "JOB");

    msgbox_script::expect(IDOK, "Could not open " + projects() + "GONE");
    open_recent_project(nullptr, 1502);
    EXPECT_EQ(program_settings().recent_projects[1], "");
    EXPECT_EQ(program_dirs().project_name, "JOB");
}

TEST_F(LifecycleTest, BackupSavesAndCopiesTheWholeProject)
{
    make_saved_project({"A"});
    write_file(dir_.file("JOB.DIR/REPORT.TXT"), "report");
    open("JOB");
    change("B");
    fs::create_directory(dir_.path() / "BACKUP");
    backup_project(nullptr, dir_.file("BACKUP"));
    EXPECT_EQ(project_flags().project_open, 1);
    EXPECT_EQ(project_flags().project_modified, 0);
    EXPECT_EQ(contents("BACKUP/JOB.DIR"), contents("JOB.DIR"));
    EXPECT_EQ(read_file(dir_.file("BACKUP/JOB.DIR/REPORT.TXT")), "report");

    change("C");
    msgbox_script::expect(IDCANCEL, "WARNING: Project " + dir_.file("BACKUP/JOB") + " already exists.  Overwrite?");
    backup_project(nullptr, dir_.file("BACKUP"));
    EXPECT_EQ(project_flags().project_modified, 1);
}

namespace {

// While it lives, flushes are not made (and succeed): the runs below are
// many, and what a power cut would undo is worked out by CutAt.
class NoFlushes {
public:
    NoFlushes() { install(); }
    ~NoFlushes() { crt::set_file_call_hook({}); }
    NoFlushes(const NoFlushes&) = delete;
    NoFlushes& operator=(const NoFlushes&) = delete;
    static void install()
    {
        crt::set_file_call_hook([](crt::FileCall call, const char*) {
            return call == crt::FileCall::Sync ? crt::FILE_CALL_SKIP : 0;
        });
    }
};

// The program stops at the Nth call of the platform's file layer: from
// there on no call reaches the disk, as when it is killed. A power cut
// also undoes what no flush made durable; bring_back_removals() undoes the
// removals of files from the undo folders watched that no flush of their
// folder followed (and a folder's own removal that no flush of the folder
// holding it followed), the files coming back with their times. Used
// within a NoFlushes.
class CutAt {
public:
    CutAt(long at, const std::vector<fs::path>& watched) : at_(at)
    {
        for (const fs::path& f : watched)
            folders_.push_back({f, false, {}});
        crt::set_file_call_hook([this](crt::FileCall call, const char* path) { return strike(call, path); });
    }
    ~CutAt() { NoFlushes::install(); }
    CutAt(const CutAt&) = delete;
    CutAt& operator=(const CutAt&) = delete;
    long calls() const { return calls_; }
    // The first call that put a save's journal in place (its commit), the
    // first removal of a file from a watched folder, and the last call that
    // flushed or removed (from a watched folder) anything: 0 when none.
    long commit_call() const { return commit_call_; }
    long first_removal_call() const { return first_removal_call_; }
    long last_flush_or_removal_call() const { return last_event_call_; }

    void bring_back_removals() const
    {
        for (const Folder& f : folders_) {
            if (f.gone_for_good)
                continue;
            fs::create_directories(f.path);
            for (const auto& [name, file] : f.removed) {
                if (fs::exists(f.path / name))
                    continue;
                write_file((f.path / name).string(), file.bytes);
                fs::last_write_time(f.path / name, file.time);
            }
        }
    }

private:
    struct Removed {
        std::string bytes;
        fs::file_time_type time;
    };
    struct Folder {
        fs::path path;
        bool gone_for_good;
        std::map<std::string, Removed> removed;
    };
    int strike(crt::FileCall call, const char* path)
    {
        if (++calls_ >= at_)
            return EIO;
        const fs::path p = without_trailing_sep(path);
        if (call == crt::FileCall::Rename && p.filename() == "SAVE.JN$" && commit_call_ == 0)
            commit_call_ = calls_;
        if (call == crt::FileCall::Sync)
            last_event_call_ = calls_;
        std::error_code ec;
        for (Folder& f : folders_) {
            if (call == crt::FileCall::Remove && p.parent_path() == f.path && fs::is_regular_file(p, ec)) {
                if (first_removal_call_ == 0)
                    first_removal_call_ = calls_;
                last_event_call_ = calls_;
                std::string name = p.filename().string();
                if (!f.removed.count(name))
                    f.removed[name] = {read_file(p.string()), fs::last_write_time(p)};
            } else if (call == crt::FileCall::Sync && p == f.path) {
                f.removed.clear();
            } else if (call == crt::FileCall::Sync && p == f.path.parent_path() && !fs::exists(f.path, ec)) {
                f.gone_for_good = true;
                f.removed.clear();
            }
        }
        return call == crt::FileCall::Sync ? crt::FILE_CALL_SKIP : 0;
    }

    long at_;
    long calls_ = 0;
    long commit_call_ = 0;
    long first_removal_call_ = 0;
    long last_event_call_ = 0;
    std::vector<Folder> folders_;
};

// The Save command: the save, then a new history from the saved state.
void save_command()
{
    if (project_checkpoint(0) != 1)
        return;
    undo_list().position = -1;
    project_checkpoint(-1);
}

bool restore_offered()
{
    for (const msgbox_script::Box& b : msgbox_script::shown())
        if (b.caption == "Restore")
            return true;
    return false;
}

using Sections = std::vector<std::string>;

}  // namespace

namespace {

// A save, a close with save or a Save As, cut at every one of its file
// calls from the one before its commit to the end of its clean-up, as by a
// kill and as by a power cut. JOB is saved with section A and opened with changes B and C; OTHER
// ended uncleanly with a change in its Auto Backup (X saved, Y not).
class CutSaveTest : public LifecycleTest {
protected:
    struct Operation {
        const char* project;  // the one opened again
        bool undo_one;        // the save comes after an Undo (C is a redo state)
        std::function<void()> run;
        Sections offered;  // what the restore brings back
        Sections saved;
    };

    void SetUp() override
    {
        LifecycleTest::SetUp();
        msgbox_script::set_unexpected_handler([](const msgbox_script::Box&) {});
        NoFlushes::install();
        make_saved_project({"A"});
        open("OTHER");
        change("X");
        ASSERT_EQ(closeproj(nullptr, CLOSE_SAVE), 1);
        open("OTHER");
        change("Y");
        crash();
        fs::create_directory(pristine());
        for (const std::string& f : folders_)
            if (fs::exists(root() / f))
                fs::copy(root() / f, pristine() / f, fs::copy_options::recursive);
    }
    void TearDown() override
    {
        crt::set_file_call_hook({});
        LifecycleTest::TearDown();
    }
    fs::path pristine() const { return root() / "PRISTINE"; }
    // The newest snapshot is told by its mark's time: each made plainly
    // older than the next.
    void age_marks(const std::string& tmp, int count)
    {
        for (int slot = 0; slot < count; ++slot)
            touch(tmp + "/" + snapshot_mark_name(slot), 10 * (count - slot) + 10);
    }
    void start(bool undo_one)
    {
        crash();
        for (const std::string& f : folders_) {
            fs::remove_all(root() / f);
            if (fs::exists(pristine() / f))
                fs::copy(pristine() / f, root() / f, fs::copy_options::recursive);
        }
        age_marks("OTHER.TMP", 2);
        open("JOB");
        change("B");
        change("C");
        age_marks("JOB.TMP", 3);
        if (undo_one)
            undo_fn(nullptr);
    }
    // At the next opening the restore is offered exactly when the
    // project's files are still the old ones (the save had not committed),
    // and the project opens with the newest state either way: a snapshot
    // that the save overtook is never offered, even where the removals of
    // its clean-up did not reach the disk.
    void cut_at_every_call(const Operation& op)
    {
        const fs::path project = root() / (std::string(op.project) + ".DIR");
        auto project_files = [&] {
            std::map<std::string, std::string> files;
            for (const auto& e : fs::directory_iterator(project))
                if (!is_save_work_name(e.path().filename().string()))
                    files[e.path().filename().string()] = read_file(e.path().string());
            return files;
        };
        const std::vector<fs::path> watched = {root() / "JOB.TMP", root() / "OTHER.TMP"};
        start(op.undo_one);
        long total = 0, commit = 0, first_removal = 0, last = 0;
        {
            CutAt count(LONG_MAX, watched);
            op.run();
            total = count.calls();
            commit = count.commit_call();
            first_removal = count.first_removal_call();
            // After the last flush or removal nothing more is cleaned up
            // (a Save As goes on to open the copy).
            last = count.last_flush_or_removal_call() + 1;
        }
        ASSERT_GT(commit, 1);
        const auto new_files = project_files();
        for (bool power_cut : {false, true}) {
            // Before the first removal a power cut undoes no more than a kill.
            for (long at = power_cut ? std::max(commit, first_removal + 1) : commit - 1; at <= last; ++at) {
                SCOPED_TRACE(std::string(power_cut ? "power cut" : "kill") + " at call " + std::to_string(at) +
                             " of " + std::to_string(total));
                start(op.undo_one);
                {
                    CutAt cut(at, watched);
                    op.run();
                    crash();
                    if (power_cut)
                        cut.bring_back_removals();
                }
                const bool committed = fs::exists(project / "SAVE.JNL") || project_files() == new_files;
                msgbox_script::clear_shown();
                open(op.project);
                EXPECT_EQ(restore_offered(), !committed);
                EXPECT_EQ(section_names(), committed ? op.saved : op.offered);
                closeproj(nullptr, CLOSE_DISCARD);
                if (HasFailure())
                    return;  // one failing run tells enough
            }
        }
    }

    const fs::path& root() const override { return fast_.path(); }

private:
    // The runs are many: in memory where the machine has such a folder.
    static fs::path fast_base()
    {
        std::error_code ec;
        return fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm")
                                                                                      : fs::temp_directory_path();
    }
    TempDir fast_{fast_base()};
    const std::vector<std::string> folders_ = {"JOB.DIR", "JOB.TMP", "OTHER.DIR", "OTHER.TMP"};
};

}  // namespace

TEST_F(CutSaveTest, Save) { cut_at_every_call({"JOB", false, save_command, {"A", "B", "C"}, {"A", "B", "C"}}); }

TEST_F(CutSaveTest, SaveAfterAnUndo)
{
    // The redo state C was the newest snapshot before the save.
    cut_at_every_call({"JOB", true, save_command, {"A", "B", "C"}, {"A", "B"}});
}

TEST_F(CutSaveTest, CloseWithSave)
{
    cut_at_every_call({"JOB", false, [] { closeproj(nullptr, CLOSE_SAVE); }, {"A", "B", "C"}, {"A", "B", "C"}});
}

TEST_F(CutSaveTest, SaveAsOverAProjectWithAnAutoBackup)
{
    // Not committed, OTHER still offers its own newer state.
    cut_at_every_call({"OTHER", false,
                       [this] {
                           project_state().chosen_dir = projects();
                           project_state().chosen_name = "OTHER";
                           saveasproj_cmd(nullptr);
                       },
                       {"X", "Y"}, {"A", "B", "C"}});
}

// Changes made after a save live only in the Auto Backup: after a power
// cut that also brought back snapshots from before the save (whatever
// their times say), the newer changes are offered and restored.
TEST_F(LifecycleTest, ChangesAfterASaveAreStillOfferedAfterAPowerCut)
{
    NoFlushes no_flushes;
    make_saved_project({"A"});
    open("JOB");
    change("B");  // slot 1
    change("C");  // slot 2
    {
        CutAt cut(LONG_MAX, {dir_.path() / "JOB.TMP"});
        save_command();  // a new history: the saved state in slot 0
        change("D");     // slot 1
        crash();
        cut.bring_back_removals();
    }
    ASSERT_TRUE(fs::exists(dir_.path() / "JOB.TMP" / snapshot_mark_name(2)));
    touch("JOB.TMP/" + snapshot_mark_name(2), -60);
    msgbox_script::expect(IDYES, "JOB was not saved properly.  Restore from Auto Backup file?");
    open("JOB");
    EXPECT_EQ(section_names(), (Sections{"A", "B", "C", "D"}));
}

// A checkpoint killed at any of its file calls leaves the snapshot before
// it or its own complete, so the next opening restores one of the two
// states: both where the new snapshot shares the files of the one before
// (a slot not used yet) and where it takes the oldest slot again (a full
// history).
TEST_F(LifecycleTest, ACheckpointCutAtAnyFileCallLeavesTheOldOrTheNewSnapshot)
{
    for (int changes : {2, UNDO_SLOTS - 1}) {
        Sections before{"A"};
        for (int i = 1; i <= changes; ++i)
            before.push_back("B" + std::to_string(i));
        Sections after = before;
        after.push_back("D");
        auto start = [&] {
            crash();
            msgbox_script::begin();
            msgbox_script::set_unexpected_handler([](const msgbox_script::Box&) {});
            NoFlushes::install();
            fs::remove_all(root() / "JOB.DIR");
            fs::remove_all(root() / "JOB.TMP");
            make_saved_project({"A"});
            open("JOB");
            for (int i = 1; i <= changes; ++i)
                change("B" + std::to_string(i));
            // The newest snapshot is told by its mark's time: each plainly
            // older than the next.
            for (int i = 0; i <= undo_list().position; ++i)
                touch("JOB.TMP/" + snapshot_mark_name(undo_list().entries[static_cast<std::size_t>(i)].slot),
                      100 - 5 * i);
        };
        start();
        long total = 0;
        {
            CutAt count(LONG_MAX, {root() / "JOB.TMP"});
            change("D");
            total = count.calls();
        }
        ASSERT_GT(total, 3);
        for (long at = 1; at <= total; ++at) {
            SCOPED_TRACE(std::to_string(changes) + " changes before, cut at call " + std::to_string(at) + " of " +
                         std::to_string(total));
            start();
            {
                CutAt cut(at, {root() / "JOB.TMP"});
                change("D");
                crash();
            }
            msgbox_script::begin();
            msgbox_script::expect(IDYES, "Restore from Auto Backup file?");
            open("JOB");
            const Sections names = section_names();
            EXPECT_TRUE(names == before || names == after) << ::testing::PrintToString(names);
            closeproj(nullptr, CLOSE_DISCARD);
            if (HasFailure())
                return;
        }
    }
}

// The Auto Backup taken when the project opens, and the one taken on the
// state a save wrote, hold what the project's files hold: a crash with no
// change since then offers no restore. The plan window moves between the
// making of the shape files, the opening and the save (a section's own file
// keeps the window it was made under), and a section's file holds records
// past its lists (points deleted since it was made).
TEST_F(LifecycleTest, NoRestoreIsOfferedAfterACrashWithNoChangeSinceTheOpeningOrTheSave)
{
    double window = 5000;
    struct GetterGoes {
        ~GetterGoes() { install_planview_window_getter(nullptr); }
    } getter_goes;
    install_planview_window_getter([&window](double& xmax, double& ymax, double& xmin, double& ymin) {
        xmax = window;
        ymax = window * 0.75;
        xmin = window / 10;
        ymin = window / 20;
    });
    make_saved_project({"A", "B"});
    const fs::path b = root() / "JOB.DIR" / "SECT02.SHP";
    ASSERT_TRUE(fs::exists(b));
    write_file(b.string(), read_file(b.string()) + std::string(58, '\x11'));
    auto project_files = [&] {
        auto files = contents("JOB.DIR");
        std::erase_if(files, [](const auto& f) { return is_save_work_name(f.first); });
        return files;
    };
    msgbox_script::set_unexpected_handler([](const msgbox_script::Box&) {});

    struct Case {
        const char* what;
        std::function<void()> after_opening;
    };
    const Case cases[] = {
        {"opened", [] {}},
        {"a section added, then saved",
         [&] {
             window = 9000;
             change("C");
             window = 11000;
             save_command();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window = 7000;
        open("JOB");
        c.after_opening();
        const auto project = project_files();
        crash();
        msgbox_script::clear_shown();
        open("JOB");
        EXPECT_FALSE(restore_offered());
        EXPECT_EQ(project_files(), project);
        closeproj(nullptr, CLOSE_DISCARD);
    }
}

// A Save As into a new name, cut at every one of its file calls, as by a
// kill and as by a power cut (which also undoes the folder's taking of its
// name when no flush of the projects folder followed): the chosen name is
// then no folder at all or the whole saved project, never a folder that
// opens as a new, empty project.
TEST_F(LifecycleTest, ASaveAsIntoANewNameCutAtAnyCallLeavesNoHalfProject)
{
    NoFlushes no_flushes;
    msgbox_script::set_unexpected_handler([](const msgbox_script::Box&) {});
    make_saved_project({"A"});
    const fs::path target = root() / "NEW.DIR";
    const fs::path work = root() / "NEW.$SV";
    auto start = [&] {
        crash();
        for (const char* f : {"NEW.DIR", "NEW.TMP", "NEW.$SV", "JOB.TMP"})
            fs::remove_all(root() / f);
        open("JOB");
        change("B");
    };
    auto save_as = [&] {
        project_state().chosen_dir = projects();
        project_state().chosen_name = "NEW";
        saveasproj_cmd(nullptr);
    };
    long total = 0;
    start();
    {
        CutAt count(LONG_MAX, {});
        save_as();
        total = count.calls();
    }
    ASSERT_EQ(section_names(), (Sections{"A", "B"}));
    for (bool power_cut : {false, true}) {
        for (long at = 1; at <= total; ++at) {
            SCOPED_TRACE(std::string(power_cut ? "power cut" : "kill") + " at call " + std::to_string(at) + " of " +
                         std::to_string(total));
            start();
            long calls = 0;
            bool named = false, name_flushed = false;
            crt::set_file_call_hook([&](crt::FileCall call, const char* path) {
                if (++calls >= at)
                    return EIO;
                const fs::path p = without_trailing_sep(path);
                if (call == crt::FileCall::Rename && p == work / "NEW.DIR")
                    named = true;
                if (call == crt::FileCall::Sync && p == without_trailing_sep(root().string()) && named)
                    name_flushed = true;
                return call == crt::FileCall::Sync ? crt::FILE_CALL_SKIP : 0;
            });
            save_as();
            NoFlushes::install();
            crash();
            if (power_cut && named && !name_flushed && fs::exists(target)) {
                fs::create_directories(work);
                fs::rename(target, work / "NEW.DIR");
            }
            if (fs::exists(target)) {
                open("NEW");
                EXPECT_EQ(section_names(), (Sections{"A", "B"}));
                closeproj(nullptr, CLOSE_DISCARD);
            }
            if (HasFailure())
                return;
        }
    }
}
