// Every path that writes the project, the materials catalogues or the
// settings file, run again and again with one file call failing: the Nth
// call of the platform's file layer, for every N the path reaches, in four
// ways (one EIO; three EIOs in a row; a full disk from N on; the program
// killed before N, which the layer simulates by letting no call from N on
// reach the disk). After each run the files judged must be exactly the old
// ones or exactly the new ones (those the same path writes without a fault)
// once the next start has recovered them; a run that reported success must
// have written the new ones; a failure must have been reported; and the
// same path run again without faults must succeed.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/settings/hdrsheets.h"
#include "estimating/exportreport.h"
#include "materials/details.h"
#include "materials/extras.h"
#include "materials/items.h"
#include "materials/mateditor.h"
#include "materials/metpan.h"
#include "materials/tileshingle.h"
#include "model/colorstore.h"
#include "model/dimen.h"
#include "model/header.h"
#include "model/dxfproject_hooks.h"
#include "model/leconvert.h"
#include "model/lifecycle.h"
#include "model/message.h"
#include "model/planimage_hooks.h"
#include "model/shellhooks.h"
#include "model/project.h"
#include "model/projset.h"
#include "model/savetx.h"
#include "model/settings.h"
#include "model/templates.h"
#include "model/undo.h"
#include "objects/grouptemplate.h"
#include "objects/objcreate.h"
#include "objects/objfile.h"
#include "objects/objlists.h"
#include "output/titleblock/titleblock.h"
#include "platform/crt.h"
#include "platform/dialog.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "tests/materials/close_all.h"
#include "tests/model/le_files.h"
#include "tests/model/lifecycle_fixture.h"
#include "tests/support/driver.h"
#include "tests/support/raw_bytes.h"

namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::string>;

// The regular files of dir by name (none when it is missing), without the
// leftovers named by skip.
Files files_in(const fs::path& dir, const std::function<bool(const std::string&)>& skip = {})
{
    Files files;
    std::error_code ec;
    if (!fs::is_directory(dir, ec))
        return files;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        if (e.is_regular_file() && !(skip && skip(name)))
            files[name] = read_file(e.path().string());
    }
    return files;
}

// Makes dir hold exactly files (those it holds already are left alone).
void put_files(const fs::path& dir, const Files& files)
{
    Files present = files_in(dir);
    if (!fs::is_directory(dir)) {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    for (const auto& e : fs::directory_iterator(dir))
        if (!e.is_regular_file() || !files.count(e.path().filename().string()))
            fs::remove_all(e.path());
    for (const auto& [name, bytes] : files) {
        auto it = present.find(name);
        if (it == present.end() || it->second != bytes)
            write_file((dir / name).string(), bytes);
    }
}

// Where the runs keep their files: memory when the machine has such a file
// system (the runs are many), else the temporary directory.
fs::path fast_base()
{
    std::error_code ec;
    if (fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0)
        return "/dev/shm";
    return fs::temp_directory_path();
}

bool work_name(const std::string& name) { return is_save_work_name(name); }

enum class Fault { OneEio, ThreeEio, DiskFull, Kill };
const char* fault_name(Fault f)
{
    switch (f) {
    case Fault::OneEio: return "one EIO";
    case Fault::ThreeEio: return "three EIOs";
    case Fault::DiskFull: return "full disk";
    case Fault::Kill: return "kill";
    }
    return "";
}

// Between the runs: every call goes through, but no flush is made (no test
// here survives a power cut, and flushes would only make it slow).
void no_flushes()
{
    crt::set_file_call_hook([](crt::FileCall call, const char*) {
        return call == crt::FileCall::Sync ? crt::FILE_CALL_SKIP : 0;
    });
}

// The interposed file layer: counts the calls and fails the chosen ones.
class FaultLayer {
public:
    FaultLayer(Fault fault, long at) : fault_(fault), at_(at)
    {
        crt::set_file_call_hook([this](crt::FileCall call, const char* path) { return strike(call, path); });
    }
    ~FaultLayer() { no_flushes(); }
    FaultLayer(const FaultLayer&) = delete;
    FaultLayer& operator=(const FaultLayer&) = delete;

    long calls() const { return calls_; }
    // The first call that was failed: its kind and path.
    const std::string& struck() const { return struck_; }
    // The renames of files whose temporary name is given (counted always).
    int renames_of(const std::string& from) const
    {
        auto it = renames_.find(from);
        return it == renames_.end() ? 0 : it->second;
    }

private:
    int strike(crt::FileCall call, const char* path)
    {
        long n = ++calls_;
        if (call == crt::FileCall::Rename)
            ++renames_[fs::path(path).filename().string()];
        int error = 0;
        if (at_ > 0) {
            switch (fault_) {
            case Fault::OneEio: error = n == at_ ? EIO : 0; break;
            case Fault::ThreeEio: error = n >= at_ && n < at_ + 3 ? EIO : 0; break;
            case Fault::DiskFull:
                error = n >= at_ && (call == crt::FileCall::Write || call == crt::FileCall::Sync ||
                                     call == crt::FileCall::MakeDir)
                            ? ENOSPC
                            : 0;
                break;
            case Fault::Kill: error = n >= at_ ? EIO : 0; break;
            }
        }
        if (error && struck_.empty())
            struck_ = std::string(call_name(call)) + " " + fs::path(path).filename().string();
        if (!error && call == crt::FileCall::Sync)
            return crt::FILE_CALL_SKIP;
        return error;
    }
    static const char* call_name(crt::FileCall call)
    {
        static const char* names[] = {"open",   "read",   "write",  "seek",  "close", "sync",
                                      "rename", "remove", "mkdir",  "rmdir", "list",  "query"};
        return names[static_cast<int>(call)];
    }

    Fault fault_;
    long at_;
    long calls_ = 0;
    std::map<std::string, int> renames_;
    std::string struck_;
};

// One path that writes files.
struct WritePath {
    std::string name;
    // The starting state on disk and in memory, made without faults.
    std::function<void()> prepare;
    // The path itself; true when it reported success.
    std::function<bool()> run;
    // The files judged.
    std::function<Files()> observe;
    // What the next start of the program does before anything reads them.
    std::function<void()> restart;
    // Runs the path again without faults after a reported failure, where
    // that still can be done (false when it failed).
    std::function<bool()> again;
    // Further checks after a run (kill tells whether the program died).
    std::function<void(bool kill)> check;
};

bool is_error_text(const std::string& text)
{
    std::string t = to_upper(text);
    return t.find("ERROR") != std::string::npos || t.find("COULD NOT") != std::string::npos ||
           t.find("COULDN'T") != std::string::npos;
}

bool error_shown()
{
    for (const msgbox_script::Box& b : msgbox_script::shown())
        if (b.caption == "Error" || is_error_text(b.text))
            return true;
    return false;
}

std::string describe(const Files& f)
{
    std::string s;
    for (const auto& [name, bytes] : f)
        s += name + "(" + std::to_string(bytes.size()) + ") ";
    return s;
}

// Runs the path without faults (the new files), then with every fault at
// every call it reaches.
void exercise(const WritePath& p)
{
    SCOPED_TRACE(p.name);
    msgbox_script::set_unexpected_handler([](const msgbox_script::Box&) {});
    p.prepare();
    const Files old_files = p.observe();
    long total = 0;
    {
        FaultLayer count(Fault::OneEio, 0);
        msgbox_script::clear_shown();
        ASSERT_TRUE(p.run()) << "without faults";
        ASSERT_FALSE(error_shown()) << "without faults";
        total = count.calls();
    }
    const Files new_files = p.observe();
    ASSERT_GT(total, 0);
    std::printf("%s: %ld calls\n", p.name.c_str(), total);
    for (Fault fault : {Fault::OneEio, Fault::ThreeEio, Fault::DiskFull, Fault::Kill}) {
        for (long at = 1; at <= total; ++at) {
            SCOPED_TRACE(std::string(fault_name(fault)) + " at call " + std::to_string(at) + " of " +
                         std::to_string(total));
            p.prepare();
            msgbox_script::clear_shown();
            bool ok;
            std::string struck;
            {
                FaultLayer layer(fault, at);
                ok = p.run();
                struck = layer.struck();
            }
            SCOPED_TRACE("failed call: " + struck);
            bool reported = error_shown();
            Files after = p.observe();
            bool kill = fault == Fault::Kill;
            if (!kill && ok) {
                EXPECT_TRUE(after == new_files) << "reported success: " << describe(after);
            } else {
                EXPECT_TRUE(kill || reported) << "a failure that was not reported";
                p.restart();
                after = p.observe();
                EXPECT_TRUE(after == old_files || after == new_files)
                    << "neither old nor new: " << describe(after) << "| old " << describe(old_files) << "| new "
                    << describe(new_files);
                if (!kill && p.again) {
                    msgbox_script::clear_shown();
                    EXPECT_TRUE(p.again()) << "the path run again without faults";
                    EXPECT_TRUE(p.observe() == new_files) << "after the path ran again: " << describe(p.observe());
                }
            }
            if (p.check)
                p.check(kill);
            if (::testing::Test::HasFailure())
                return;  // one failing run tells enough
        }
    }
}

// ---- Saves of several files together ----------------------------------------

// A power cut at the Nth call: the program stops there as when killed, and
// cut() then undoes what no flush made durable in the folders watched: the
// content a file was given after its last flush (a file never flushed
// comes back empty) and the names made, renamed or removed in a folder
// after the folder's last flush. A flush of a folder is taken for no more
// than that, also where it flushes the whole file system.
class PowerCut {
public:
    PowerCut(long at, std::vector<fs::path> watched) : at_(at)
    {
        for (const fs::path& watched_dir : watched) {
            const fs::path dir = watched_dir.lexically_normal();
            Names& names = names_[dir];
            take_names(dir, names);
            for (const auto& [name, ino] : names)
                content_[ino] = read_file((dir / name).string());
        }
        crt::set_file_call_hook([this](crt::FileCall call, const char* path) { return strike(call, path); });
    }
    ~PowerCut() { no_flushes(); }
    PowerCut(const PowerCut&) = delete;
    PowerCut& operator=(const PowerCut&) = delete;
    long calls() const { return calls_; }

    // The folders as the disk holds them after the cut.
    void cut() const
    {
        crt::set_file_call_hook({});
        for (const auto& [dir, names] : names_) {
            Files files;
            for (const auto& [name, ino] : names) {
                auto it = content_.find(ino);
                files[name] = it == content_.end() ? std::string() : it->second;
            }
            put_files(dir, files);
        }
        no_flushes();
    }

private:
    using Names = std::map<std::string, ino_t>;
    static void take_names(const fs::path& dir, Names& names)
    {
        names.clear();
        std::error_code ec;
        if (!fs::is_directory(dir, ec))
            return;
        for (const auto& e : fs::directory_iterator(dir)) {
            struct stat st;
            if (e.is_regular_file() && ::stat(e.path().c_str(), &st) == 0)
                names[e.path().filename().string()] = st.st_ino;
        }
    }
    int strike(crt::FileCall call, const char* path)
    {
        if (++calls_ >= at_)
            return EIO;
        if (call != crt::FileCall::Sync)
            return 0;
        const fs::path p = fs::path(without_trailing_sep(path)).lexically_normal();
        struct stat st;
        if (::stat(p.c_str(), &st) != 0)
            return crt::FILE_CALL_SKIP;
        if (S_ISDIR(st.st_mode)) {
            auto it = names_.find(p);
            if (it != names_.end())
                take_names(p, it->second);
        } else if (names_.count(p.parent_path())) {
            content_[st.st_ino] = read_file(p.string());
        }
        return crt::FILE_CALL_SKIP;
    }

    long at_;
    long calls_ = 0;
    std::map<fs::path, Names> names_;
    std::map<ino_t, std::string> content_;
};

// One save of several files that must be kept together.
struct SaveTogether {
    std::string name;
    // The folders its files are in.
    std::vector<fs::path> dirs;
    // The starting state on disk and in memory, made without faults.
    std::function<void()> prepare;
    // The save; true when it reported success.
    std::function<bool()> run;
    // Every file of the save, by folder and name.
    std::function<Files()> observe;
    // What the next start of the program does before the files are used.
    std::function<void()> restart;
};

// The texts of the error boxes shown since the last clear.
std::vector<std::string> errors_shown()
{
    std::vector<std::string> errors;
    for (const msgbox_script::Box& b : msgbox_script::shown())
        if (b.caption == "Error" || is_error_text(b.text))
            errors.push_back(b.text);
    return errors;
}

// The save run without faults (the new files), then at every file call it
// reaches with one EIO, three EIOs, a full disk, a kill and a power cut.
// After each run, and the next start's recovery, every file of the save is
// old or every one new; a failure is reported by exactly one box, which
// gives the system's reason; a success by none.
void exercise_together(const SaveTogether& s)
{
    SCOPED_TRACE(s.name);
    msgbox_script::set_unexpected_handler([](const msgbox_script::Box&) {});
    s.prepare();
    const Files old_files = s.observe();
    long total = 0;
    {
        FaultLayer count(Fault::OneEio, 0);
        msgbox_script::clear_shown();
        ASSERT_TRUE(s.run()) << "without faults";
        ASSERT_TRUE(errors_shown().empty()) << "without faults: " << errors_shown().front();
        total = count.calls();
    }
    const Files new_files = s.observe();
    ASSERT_NE(old_files, new_files);
    auto judge = [&](const char* after) {
        s.restart();
        const Files now = s.observe();
        EXPECT_TRUE(now == old_files || now == new_files)
            << after << ": neither old nor new: " << describe(now) << "| old " << describe(old_files) << "| new "
            << describe(new_files);
    };
    for (Fault fault : {Fault::OneEio, Fault::ThreeEio, Fault::DiskFull, Fault::Kill}) {
        for (long at = 1; at <= total; ++at) {
            SCOPED_TRACE(std::string(fault_name(fault)) + " at call " + std::to_string(at) + " of " +
                         std::to_string(total));
            s.prepare();
            msgbox_script::clear_shown();
            bool ok;
            std::string struck;
            {
                FaultLayer layer(fault, at);
                ok = s.run();
                struck = layer.struck();
            }
            SCOPED_TRACE("failed call: " + struck);
            const std::vector<std::string> errors = errors_shown();
            if (fault != Fault::Kill) {
                if (ok) {
                    EXPECT_TRUE(errors.empty()) << errors.front();
                    EXPECT_TRUE(s.observe() == new_files) << "reported success: " << describe(s.observe());
                } else {
                    EXPECT_EQ(errors.size(), 1u) << (errors.empty() ? "none" : errors.front() + " | " + errors.back());
                    const char* reason = fault == Fault::DiskFull ? "No space left on device" : "Input/output error";
                    if (!errors.empty()) {
                        EXPECT_NE(errors.front().find(reason), std::string::npos) << errors.front();
                    }
                }
            }
            judge("after the fault");
            if (::testing::Test::HasFailure())
                return;  // one failing run tells enough
        }
    }
    for (long at = 1; at <= total; ++at) {
        SCOPED_TRACE("power cut at call " + std::to_string(at) + " of " + std::to_string(total));
        s.prepare();
        {
            PowerCut layer(at, s.dirs);
            s.run();
            layer.cut();
        }
        judge("after the power cut");
        if (::testing::Test::HasFailure())
            return;
    }
}

constexpr std::initializer_list<double> SQUARE = {1000, 1000, 2000, 1000, 2000, 2000, 1000, 2000};

class SaveFaults : public ClosedProjectTest {
protected:
    void SetUp() override
    {
        ClosedProjectTest::SetUp();
        no_flushes();
        program_dirs().projects_dir = projects();
        program_dirs().auxfiles_dir = (root() / "AUX").string();
        fs::create_directories(root() / "AUX");
        objects_install();
        objects_free();
        // The saved project: two sections, a dimension and an object.
        open_job();
        for (const char* name : {"A", "B"})
            add_section(name, SK_REGULAR, SQUARE);
        DIMEN_REC d;
        d.x1 = 1000;
        d.x2 = 2000;
        dimen_list().push_back(d);
        add_plane({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
        project_changed();
        ASSERT_EQ(closeproj(nullptr, CLOSE_SAVE), 1);
        saved_ = files_in(job_dir());
        ASSERT_TRUE(saved_.count("SETTINGS.G80"));
    }
    void TearDown() override
    {
        crt::set_file_call_hook({});
        if (project_flags().project_open)
            closeproj(nullptr, CLOSE_DISCARD);
        install_object_store(OBJECT_STORE{});
        objects_free();
        ClosedProjectTest::TearDown();
    }

    const fs::path& root() const { return fast_.path(); }
    fs::path job_dir() const { return root() / "JOB.DIR"; }
    fs::path job_tmp() const { return root() / "JOB.TMP"; }
    std::string projects() const { return root().string() + "/"; }

    void open_job()
    {
        program_dirs().projects_dir = projects();
        program_dirs().project_name = "JOB";
        ASSERT_EQ(openproj(nullptr), 1);
    }
    static void add_plane(std::vector<PNT2D> pts)
    {
        int id = -1;
        objects_add(OBJ_PLANE, "DEFAULT", static_cast<int>(pts.size()), pts.data(), id);
    }
    // The program ends without closing the project.
    static void crash()
    {
        reset_store();
        reset_undo_list();
        objects_free();
        project_flags() = PROJECT_FLAGS{};
        program_dirs().project_name = "JOB";
    }
    // The saved project, opened (with its undo base) and changed: a new
    // section, dimension and object, with the change's undo checkpoint
    // taken when checkpoint is set.
    void open_changed(bool checkpoint = true)
    {
        crash();
        put_files(job_dir(), saved_);
        fs::remove_all(job_tmp());
        fs::remove_all(root() / "JOB2.DIR");
        fs::remove_all(root() / "JOB2.TMP");
        open_job();
        add_section("C", SK_REGULAR, SQUARE);
        DIMEN_REC d;
        d.x1 = 3000;
        dimen_list().push_back(d);
        add_plane({{20, 20, 0}, {30, 20, 0}, {30, 30, 0}});
        project_changed();
        if (checkpoint) {
            ASSERT_EQ(project_checkpoint(2000), 1);
        }
    }
    Files project_files() const { return files_in(job_dir(), work_name); }
    void recover_job() const { recover_saved_dir(job_dir().string()); }
    // After a kill: the next start opens the project offering its Auto
    // Backup, which is restored (the box's default answer): the project
    // holds the sections of a complete state, the saved or the changed one.
    void reopen_after_kill()
    {
        crash();
        msgbox_script::clear_shown();
        if (openproj(nullptr) != 1) {
            ADD_FAILURE() << "the project did not open after the kill";
            return;
        }
        std::vector<std::string> names = section_names();
        EXPECT_TRUE(names == (std::vector<std::string>{"A", "B"}) ||
                    names == (std::vector<std::string>{"A", "B", "C"}))
            << names.size() << " sections";
        closeproj(nullptr, CLOSE_DISCARD);
    }

    TempDir fast_{fast_base()};
    Files saved_;
};

}  // namespace

TEST_F(SaveFaults, SaveAfterAChange)
{
    exercise({"save", [&] { open_changed(); }, [] { return project_checkpoint(0) == 1; },
              [&] { return project_files(); }, [&] { recover_job(); }, [] { return project_checkpoint(0) == 1; },
              [&](bool kill) {
                  if (kill)
                      reopen_after_kill();
              }});
}

TEST_F(SaveFaults, ObjectsSave)
{
    exercise({"objects save", [&] { open_changed(false); }, [] { return objects_save(1, -1) == 1; },
              [&] { return project_files(); }, [&] { recover_job(); }, [] { return objects_save(1, -1) == 1; }, {}});
}

TEST_F(SaveFaults, CloseWithSave)
{
    exercise({"close with save", [&] { open_changed(); }, [] { return closeproj(nullptr, CLOSE_SAVE) == 1; },
              [&] { return project_files(); }, [&] { recover_job(); },
              [&] {
                  // The changes wait in the Auto Backup: restored at the next
                  // opening (the box's default answer) and saved.
                  crash();
                  return openproj(nullptr) == 1 && project_checkpoint(0) == 1;
              },
              [&](bool kill) {
                  if (kill)
                      reopen_after_kill();
              }});
}

TEST_F(SaveFaults, SaveAs)
{
    fs::path target = root() / "JOB2.DIR";
    auto save_as = [&] {
        if (!project_flags().project_open)
            return false;
        project_state().chosen_dir = projects();
        project_state().chosen_name = "JOB2";
        saveasproj_cmd(nullptr);
        return project_flags().project_open && program_dirs().project_name == "JOB2";
    };
    exercise({"Save As", [&] { open_changed(); }, save_as,
              [&] { return files_in(target, work_name); },
              [&] {
                  recover_saved_dir(target.string());
                  // Never a folder that would open as a new, empty project.
                  EXPECT_TRUE(!fs::exists(target) || is_saved_project_dir(target.string()))
                      << describe(files_in(target));
              },
              [&] {
                  // Where the copy was saved but not opened, it opens.
                  if (!project_flags().project_open) {
                      program_dirs().project_name = "JOB2";
                      return openproj(nullptr) == 1;
                  }
                  return program_dirs().project_name == "JOB2" || save_as();
              },
              [&](bool) {
                  // The old project's directory is never written.
                  EXPECT_EQ(files_in(job_dir()), saved_);
              }});
}

TEST_F(SaveFaults, Open)
{
    auto open = [&] {
        program_dirs().project_name = "JOB";
        bool ok = openproj(nullptr) == 1;
        if (ok) {
            EXPECT_EQ(section_names(), (std::vector<std::string>{"A", "B"}));
        }
        return ok;
    };
    exercise({"open",
              [&] {
                  crash();
                  put_files(job_dir(), saved_);
                  fs::remove_all(job_tmp());
              },
              open, [&] { return files_in(job_dir()); }, [] {},
              [&] {
                  if (project_flags().project_open)
                      return true;
                  return open();
              },
              {}});
}

TEST_F(SaveFaults, UndoCheckpoint)
{
    // The complete snapshots of the undo directory, file by file.
    auto complete_snapshots = [&] {
        Files files;
        for (int slot = 0; slot < UNDO_SLOTS; ++slot) {
            std::vector<std::string> names;
            if (!snapshot_complete(job_tmp().string(), slot, &names))
                continue;
            for (const std::string& n : names)
                files[n] = read_file((job_tmp() / n).string());
        }
        return files;
    };
    exercise({"undo checkpoint", [&] { open_changed(false); }, [] { return project_checkpoint(2000) == 1; },
              complete_snapshots, [] {}, [] { return project_checkpoint(2000) == 1; },
              [&](bool kill) {
                  if (kill)
                      reopen_after_kill();
              }});
}

TEST_F(SaveFaults, ExtrasFiles)
{
    // The project's list and the default list, each rewritten with three
    // lines where one was, as the Extras dialog and the materials editor
    // do; their callers report a file that could not be opened.
    auto rewrite = [](int deflt) {
        if (!open_extrasfile(deflt, 1)) {
            show_message("ERROR(save_extrasdata): Could not open Extras file.");
            return false;
        }
        bool ok = put_extras_version(deflt) == 1;
        for (int i = 0; i < 3; ++i) {
            EXTRA_REC r;
            r.description = "Line " + std::to_string(i);
            r.quantity = i + 1;
            ok = put_extrarec(i, r, deflt) == 1 && ok;
        }
        return close_extrasfile(deflt) == 1 && ok;
    };
    const std::string one_line = std::string("\x01\0\0\0", 4) + std::string(EXTRA_REC::SIZE, 'x');
    fs::path aux = root() / "AUX";
    for (int deflt : {0, 1}) {
        fs::path dir = deflt ? aux : job_dir();
        Files start = deflt ? Files{} : saved_;
        start["EXTRAS.XTR"] = one_line;
        exercise({deflt ? "default extras" : "project extras",
                  [&] {
                      crash();
                      put_files(dir, start);
                  },
                  [&] { return rewrite(deflt); }, [&] { return files_in(dir, work_name); },
                  [&] { recover_saved_dir(dir.string()); }, [&] { return rewrite(deflt); }, {}});
    }
}

TEST_F(SaveFaults, LightEditionConversion)
{
    // An old project converted whole, or left old: never part of each.
    fs::path old = root() / "OLD.DIR";
    exercise({"LE conversion",
              [&] {
                  crash();
                  put_files(old, le_files::project());
              },
              [&] { return convert_le_project(old.string()) == 1; }, [&] { return files_in(old, work_name); },
              [&] { recover_saved_dir(old.string()); },
              [&] {
                  // As the Open Project command: only a project still LE.
                  return is_le_project(old.string()) == 0 || convert_le_project(old.string()) == 1;
              },
              [&](bool) {
                  // A project left old is still recognised as LE, a new
                  // one no longer: it is never converted twice.
                  bool converted = !fs::exists(old / "SECINFO.CVI");
                  EXPECT_EQ(is_le_project(old.string()), converted ? 0 : 1);
              }});
}

class CatalogueFaults : public SaveFaults {
protected:
    fs::path aux_dir() const { return root() / "AUX"; }
    // The catalogues, without the temporary files a killed rewrite leaves
    // (the save's, and those of earlier versions' rewrites).
    Files catalogues() const
    {
        return files_in(aux_dir(), [](const std::string& n) {
            return (n.size() > 4 && n.substr(n.size() - 4) == ".TMP") || work_name(n);
        });
    }
    // A metal panel catalogue of two records (ids 0 and 5), written as it is.
    void stock_two_panels() const
    {
        close_all_materials();
        fs::create_directories(aux_dir());
        metpan_list().records = {METPAN_REC{}, METPAN_REC{}};
        metpan_list().records[1].id = 5;
        metpan_list().loaded = true;
        write_metpanlist();
    }
    void start(const Files& files)
    {
        close_all_materials();
        put_files(aux_dir(), files);
    }
    static std::string metpan_record(int id, std::size_t size)
    {
        std::string r(size, '\0');
        r[2] = static_cast<char>(id);
        std::memcpy(&r[4], "Panel", 5);
        r[37] = 'L';
        return r;
    }
};

TEST_F(CatalogueFaults, RewriteOfAList)
{
    Files start_files;
    {
        stock_two_panels();
        start_files = files_in(aux_dir());
    }
    exercise({"metal panel list",
              [&] {
                  start(start_files);
                  load_metpan_list();
                  metpan_list().records[1].description = "Changed";
              },
              [] {
                  write_metpanlist();
                  return !error_shown();
              },
              [&] { return catalogues(); }, [] {},
              [] {
                  write_metpanlist();
                  return !error_shown();
              },
              {}});
}

// The editor's OK: two lists in one save. After any fault the catalogues
// are all old or all new once a catalogue has been opened again.
TEST_F(CatalogueFaults, TheEditorsListsInOneSave)
{
    Files start_files;
    {
        stock_two_panels();
        item_list().records = {ITEM_REC{}};
        item_list().loaded = true;
        write_itemlist();
        close_all_materials();
        start_files = files_in(aux_dir());
    }
    auto save = [] { return save_material_lists() == 1 && !error_shown(); };
    exercise({"materials editor's lists",
              [&] {
                  start(start_files);
                  load_metpan_list();
                  load_item_list();
                  metpan_list().records[1].description = "Changed";
                  item_list().records[0].description = "Changed too";
              },
              save, [&] { return catalogues(); },
              [] {
                  opn_item();
                  cls_item();
              },
              save, {}});
}

TEST_F(CatalogueFaults, Conversions)
{
    auto convert = [] {
        opn_metpan();
        bool ok = metpan_file_handle() >= 0;
        cls_metpan();
        return ok && !error_shown();
    };
    std::string m72 = metpan_record(3, METPAN_M72_SIZE) + metpan_record(4, METPAN_M72_SIZE);
    std::string layout_a = std::string("\x07\x00\x03\x00", 4) + metpan_record(7, METPAN_A_SIZE);
    for (const Files& files : {Files{{"METPAN.M72", m72}}, Files{{"METPAN.M73", layout_a}}})
        exercise({"metal panel conversion", [&] { start(files); }, convert, [&] { return catalogues(); }, [] {},
                  convert, {}});
    std::string items(ITEM_M72_SIZE * 2, '\0');
    items[2] = 1;
    items[ITEM_M72_SIZE + 2] = 2;
    auto upgrade = [] {
        opn_item();
        bool ok = item_file_handle() >= 0;
        cls_item();
        return ok && !error_shown();
    };
    exercise({"item upgrade", [&] { start({{"ITEM.M72", items}}); }, upgrade, [&] { return catalogues(); }, [] {},
              upgrade, {}});
}

TEST_F(SaveFaults, SettingsFile)
{
    const PROGRAM_DIRS saved_dirs = program_dirs();
    program_dirs().program_dir = root().string() + "/";
    std::string ini = ini_file_path();
    // A settings file with every key, as the program writes it.
    profile_forget_all();
    program_settings() = PROGRAM_SETTINGS{};
    save_program_settings();
    worldmap_write_settings();
    const std::string full = read_file(ini);
    std::vector<std::string> keys;
    for (std::size_t at = 0; (at = full.find("\r\n", at)) != std::string::npos; at += 2) {
        std::size_t start = full.rfind("\r\n", at - 1);
        std::string line = full.substr(start == std::string::npos ? 0 : start + 2, at - (start == std::string::npos ? 0 : start + 2));
        if (line.find('=') != std::string::npos)
            keys.push_back(line.substr(0, line.find('=')));
    }
    ASSERT_GT(keys.size(), 200u);

    // A run of the program: the settings read, one changed, the exit.
    auto run = [] {
        load_program_settings();
        program_settings().snapval = 6.0;
        {
            SettingsBatch exit;
            save_program_settings();
            worldmap_write_settings();
        }
        return !error_shown();
    };
    auto prepare = [&] {
        profile_forget_all();
        program_settings() = PROGRAM_SETTINGS{};
        write_file(ini, full);
    };
    exercise({"settings", prepare, run, [&] { return Files{{"VANTREL.INI", read_file(ini)}}; },
              [] { profile_forget_all(); },
              [&] {
                  profile_forget_all();
                  return run();
              },
              [&](bool) {
                  std::string now = read_file(ini);
                  for (const std::string& k : keys)
                      EXPECT_NE(now.find("\r\n" + k + "="), std::string::npos) << k << " lost";
              }});

    // The exit writes the file once.
    prepare();
    FaultLayer count(Fault::OneEio, 0);
    run();
    EXPECT_EQ(count.renames_of("VANTREL.INI.$$$"), 1);
    program_dirs() = saved_dirs;
    profile_forget_all();
}

namespace {
// The keys the plan image and the DXF image write at every save and close.
std::string g_plan_offset;
std::string g_dxf_name;
}  // namespace

TEST_F(SaveFaults, KeysAtCloseAfterASave)
{
    // A save whose journal still stands for its files, then the keys of
    // each kind changed and the project closed without another save: the
    // keys go into SETTINGS.G80 together and the journal is settled.
    PLANIMAGE_PROJECT_HOOKS plan;
    plan.write_settings = [] { projsettings_put("plan_offsetx", g_plan_offset); };
    install_planimage_project_hooks(plan);
    DXF_PROJECT_HOOKS dxf;
    dxf.write_settings = [] { projsettings_put("dxf_name", g_dxf_name); };
    install_dxf_project_hooks(dxf);
    auto prepare = [&] {
        g_plan_offset = "12.5";
        g_dxf_name = "FIRST.DXF";
        open_changed(false);
        ASSERT_EQ(project_checkpoint(0), 1);
        ASSERT_TRUE(fs::exists(job_dir() / "SAVE.JNL"));
        g_plan_offset = "40.25";
        g_dxf_name = "MOVED.DXF";
        project_state().project_time += 90;
    };
    auto close = [] {
        closeproj(nullptr, CLOSE_DISCARD);
        return !error_shown();
    };
    exercise({"keys at close", prepare, close, [&] { return project_files(); }, [&] { recover_job(); }, {},
              [&](bool) { crash(); }});
    install_planimage_project_hooks({});
    install_dxf_project_hooks({});
}

TEST_F(SaveFaults, BorderFiles)
{
    // A.BDR..E.BDR rewritten by the title block editor: a border added to
    // A, B's removed, the others as they were.
    const fs::path aux = root() / "AUX";
    Files start;
    for (char letter : std::string("ABCDE"))
        start[std::string(1, letter) + ".BDR"] = std::string(48, letter) + std::string(48, static_cast<char>(letter + 1));
    auto prepare = [&] {
        put_files(aux, start);
        tbe_list_free();
        tbe_info_read_borders();
        tbe_list().remove_if([](const TBE_NODE& n) { return n.kind == TBE_BORDER && n.plot_size == 1; });
        tbe_settings().tbe_plotsize = 0;
        tbe_add_border(10, 20, 300, 400);
    };
    // Each file judged by itself: complete old or complete new.
    auto write = [] { return tbe_write_borders() == 1 && !error_shown(); };
    for (char letter : std::string("ABCDE")) {
        const std::string name = std::string(1, letter) + ".BDR";
        auto border = [&] { return files_in(aux, [&](const std::string& n) { return n != name; }); };
        exercise({"border file " + name, prepare, write, border, [] {}, write, {}});
    }
    tbe_list_free();
    tbe_settings() = TBE_SETTINGS{};
}

// The title block editor's OK: the five border files and DEFMULT.HDR are
// one save (a border added to A and to D, B's removed, a header moved).
TEST_F(SaveFaults, TitleBlockFilesSavedTogether)
{
    msgbox_script::set_unexpected_handler([](const msgbox_script::Box&) {});
    const fs::path aux = root() / "AUX";
    Files start;
    for (char letter : std::string("ABCDE"))
        start[std::string(1, letter) + ".BDR"] = std::string(48, letter) + std::string(48, static_cast<char>(letter + 1));
    put_files(aux, start);
    tbe_list_free();
    tbe_info_read_headers();  // DEFMULT.HDR made with its fixed records
    start = files_in(aux, work_name);
    ASSERT_TRUE(start.count("DEFMULT.HDR"));
    auto prepare = [&] {
        put_files(aux, start);
        tbe_list_free();
        tbe_info_read_borders();
        tbe_info_read_headers();
        tbe_list().remove_if([](const TBE_NODE& n) { return n.kind == TBE_BORDER && n.plot_size == 1; });
        for (int size : {0, 3}) {
            tbe_settings().tbe_plotsize = size;
            tbe_add_border(10, 20, 300, 400);
        }
        for (TBE_NODE& n : tbe_list())
            if (n.kind == TBE_HEADER) {
                n.header.name_x[0] += 250;
                break;
            }
    };
    auto files = [&] {
        return files_in(aux, [](const std::string& n) {
            return n != "DEFMULT.HDR" && (n.size() != 5 || n.substr(1) != ".BDR");
        });
    };
    exercise_together({"title block", {aux}, prepare, [] { return tbe_save() == 1; }, files,
                       [] { read_border_file(0); }});
    tbe_list_free();
    tbe_settings() = TBE_SETTINGS{};
}

// The 3D palette's OK: COLOR.LST and the project's COLOR.PRJ are one save.
TEST_F(SaveFaults, ColorSchemesSavedTogether)
{
    const fs::path aux = root() / "AUX";
    std::vector<COLOR_REC> schemes(8);
    for (std::size_t i = 0; i < schemes.size(); ++i) {
        std::snprintf(schemes[i].name, sizeof schemes[i].name, "Scheme %zu", i);
        schemes[i].red_high = static_cast<std::int16_t>(100 + i);
    }
    std::string seven;
    for (std::size_t i = 0; i < 7; ++i) {
        unsigned char buf[COLOR_REC_SIZE];
        pack_color_rec(schemes[i], buf);
        seven.append(reinterpret_cast<const char*>(buf), COLOR_REC_SIZE);
    }
    auto prepare = [&] {
        put_files(aux, {{"COLOR.LST", seven}});
        open_changed(false);
        write_file((job_dir() / "COLOR.PRJ").string(), seven.substr(0, COLOR_REC_SIZE));
    };
    auto files = [&] {
        Files f;
        for (const auto& [dir, name] : {std::pair{aux, "COLOR.LST"}, std::pair{job_dir(), "COLOR.PRJ"}})
            for (const auto& [n, bytes] : files_in(dir, [&](const std::string& o) { return o != name; }))
                f[dir.filename().string() + "/" + n] = bytes;
        return f;
    };
    // The next start reads the list, then opens the project (and the other
    // way round: both complete the save).
    for (bool list_first : {true, false}) {
        auto restart = [&, list_first] {
            auto read_list = [] {
                open_color(0, 0);
                close_color();
            };
            if (list_first)
                read_list();
            recover_job();
            if (!list_first)
                read_list();
        };
        exercise_together({list_first ? "color schemes, the list read first" : "color schemes, the project first",
                           {aux, job_dir()}, prepare, [&] { return write_color_schemes(&schemes, schemes[5]) == 1; },
                           files, restart});
    }
}

// The default header notes' OK: every note the sheet shows is one save.
TEST_F(SaveFaults, HeaderNotesSavedTogether)
{
    const fs::path aux = root() / "AUX";
    Files old_notes;
    for (int n = 1; n <= 5; ++n)
        old_notes["HDRNOTE" + std::to_string(n) + ".TXT"] = "old note " + std::to_string(n) + "\n";
    auto notes = [&] { return files_in(aux, [](const std::string& n) { return n.rfind("HDRNOTE", 0) != 0; }); };
    auto save = [] {
        test::driver().expect_dialog("Setup Default Header Notes", [](test::DialogModal& d) {
            for (int page = 0; page < 5; ++page) {
                d.show_page(page);
                SetDlgItemTextA(d.page(), 100, ("new note " + std::to_string(page + 1)).c_str());
            }
            d.click(IDOK);
        });
        header_notes_sheet(nullptr, 1);
        return test::driver().pending() == 0 && errors_shown().empty();
    };
    exercise_together({"header notes", {aux}, [&] { put_files(aux, old_notes); }, save, notes,
                       [] { settle_saved_file(auxfiles_path("HDRNOTE1.TXT")); }});
}

// The Title dialog's OK: the project's header values and its comments are
// one save.
TEST_F(SaveFaults, TitleFilesSavedTogether)
{
    auto prepare = [&] {
        open_changed(false);
        ASSERT_GE(h_opn(0), 0);
        if (h_count() == -1)
            h_copy_defaults();
        ASSERT_EQ(h_cls(), 0);
        write_file((job_dir() / "COMMENTS.TXT").string(), "old comment");
    };
    auto files = [&] {
        return files_in(job_dir(), [](const std::string& n) { return n != "MULT.HDR" && n != "COMMENTS.TXT"; });
    };
    auto save = [] {
        bool ended = false;
        test::driver().expect_dialog("TitleDlg", [&](test::DialogModal& d) {
            d.set_text(101, "BARN");
            d.set_text(110, "new comment");
            d.click(IDOK);
            ended = d.ended();
            if (!ended)
                d.cancel();
        });
        run_titledlg(0);
        return ended && errors_shown().empty();
    };
    exercise_together({"title", {job_dir()}, prepare, save, files, [&] { recover_job(); }});
}

TEST_F(SaveFaults, Templates)
{
    // The user's templates are never made anew after a failure to open
    // them; a missing DEFAULT is made whole; a copy is whole or absent.
    const fs::path aux = root() / "AUX";
    INF_REC users = default_inf_rec();
    users.outline_slope = 7;
    const std::string user_default = inf_file_bytes(0.25, users);
    auto templates = [&] {
        return files_in(aux, [](const std::string& n) { return n.size() < 4 || n.substr(n.size() - 4) != ".VNI"; });
    };
    auto read_default = [&] {
        INF_REC rec;
        return read_template_rec("DEFAULT", rec) == 1 && !error_shown();
    };
    exercise({"the user's DEFAULT read", [&] { put_files(aux, {{"DEFAULT.VNI", user_default}}); }, read_default,
              templates, [] {}, read_default, {}});
    exercise({"a missing DEFAULT made", [&] { put_files(aux, {}); }, read_default, templates, [] {}, read_default,
              {}});
    auto copy = [] { return copy_template_file("DEFAULT", "COPY") == 1; };
    exercise({"template copy", [&] { put_files(aux, {{"DEFAULT.VNI", user_default}}); }, copy, templates, [] {},
              copy, {}});
    // A new project's defaults: the chosen template missing, the user's
    // DEFAULT read and never written.
    auto new_defaults = [&] {
        template_name() = "GONE";
        bool ok = i_crt() == 1 && !error_shown();
        template_name() = "DEFAULT";
        return ok;
    };
    exercise({"a new project's defaults",
              [&] {
                  crash();
                  put_files(aux, {{"DEFAULT.VNI", user_default}});
              },
              new_defaults, templates, [] {}, {}, {}});
}

// A full disk from any call on: each operation shows one message, which
// names the system's reason (and never a cascade of its parts' reports).
TEST_F(SaveFaults, AFullDiskShowsOneMessagePerOperation)
{
    msgbox_script::set_unexpected_handler([](const msgbox_script::Box&) {});
    auto one_message_each = [&](const char* what, const std::function<void()>& prepare,
                                const std::function<void()>& run) {
        SCOPED_TRACE(what);
        prepare();
        long total = 0;
        {
            FaultLayer count(Fault::OneEio, 0);
            run();
            total = count.calls();
        }
        for (long at = 1; at <= total; ++at) {
            SCOPED_TRACE("full disk from call " + std::to_string(at));
            prepare();
            msgbox_script::clear_shown();
            {
                FaultLayer layer(Fault::DiskFull, at);
                run();
            }
            std::vector<std::string> errors;
            for (const msgbox_script::Box& b : msgbox_script::shown())
                if (b.caption == "Error" || is_error_text(b.text))
                    errors.push_back(b.text);
            ASSERT_LE(errors.size(), 1u) << errors.front() << " | " << errors.back();
            if (!errors.empty()) {
                EXPECT_NE(errors[0].find("No space left on device"), std::string::npos) << errors[0];
            }
        }
    };
    one_message_each("save", [&] { open_changed(); }, [] { project_checkpoint(0); });
    one_message_each("close with save", [&] { open_changed(); }, [] { closeproj(nullptr, CLOSE_SAVE); });
    one_message_each(
        "Save As",
        [&] {
            open_changed();
            project_state().chosen_dir = projects();
            project_state().chosen_name = "JOB2";
        },
        [] { saveasproj_cmd(nullptr); });
    one_message_each(
        "open",
        [&] {
            crash();
            put_files(job_dir(), saved_);
            fs::remove_all(job_tmp());
        },
        [&] {
            program_dirs().project_name = "JOB";
            openproj(nullptr);
        });
}

// Files written anew outside a project save, each whole or as it was: the
// header notes copied into a project (a file written from its content)
// and a group template (an XML file written as a stream).
TEST_F(SaveFaults, HeaderNotesCopiedIntoAProject)
{
    const fs::path aux = root() / "AUX";
    auto prepare = [&] {
        put_files(aux, {{"HDRNOTE1.TXT", "first note\nof the defaults"}, {"HDRNOTE2.TXT", "second"}});
        Files job = saved_;
        job["HDRNOTE1.TXT"] = "the project's own first note";
        put_files(job_dir(), job);
    };
    auto copy = [] {
        create_project_hdrnotes();
        return !error_shown();
    };
    for (const char* file : {"HDRNOTE1.TXT", "HDRNOTE2.TXT"}) {
        const std::string name = file;
        auto note = [&, name] { return files_in(job_dir(), [&](const std::string& n) { return n != name; }); };
        exercise({"header note " + name, prepare, copy, note, [&] { recover_job(); }, copy, {}});
    }
}

TEST_F(SaveFaults, GroupTemplateWrittenAnew)
{
    const fs::path aux = root() / "AUX";
    const std::string path = (aux / "ROOF.OTG").string();
    const GROUPTEMPLATE_REC rec = grouptemplate_defaults();
    auto prepare = [&] { put_files(aux, {{"ROOF.OTG", "<?xml version=\"1.0\"?>\n<Old/>\n"}}); };
    auto save = [&] { return objects_grouptemplate_save(path.c_str(), rec) == 1 && !error_shown(); };
    auto templates = [&] { return files_in(aux, work_name); };
    exercise({"group template", prepare, save, templates, [&] { recover_saved_dir(aux.string()); }, save, {}});
}

// The colour schemes: COLOR.LST and the project's COLOR.PRJ written anew
// by the palette's OK, and both made at the opening of a project that has
// neither; each file judged by itself, whole old or whole new.
TEST_F(SaveFaults, ColorSchemeFiles)
{
    const fs::path aux = root() / "AUX";
    std::vector<COLOR_REC> schemes(8);
    for (std::size_t i = 0; i < schemes.size(); ++i) {
        std::snprintf(schemes[i].name, sizeof schemes[i].name, "Scheme %zu", i);
        schemes[i].red_high = static_cast<std::int16_t>(100 + i);
    }
    COLOR_REC chosen = schemes[5];
    auto seven = [&] {
        std::string bytes;
        unsigned char buf[COLOR_REC_SIZE];
        for (std::size_t i = 0; i < 7; ++i) {
            pack_color_rec(schemes[i], buf);
            bytes.append(reinterpret_cast<const char*>(buf), COLOR_REC_SIZE);
        }
        return bytes;
    }();
    auto only = [](const fs::path& dir, const std::string& name) {
        return [dir, name] { return files_in(dir, [&](const std::string& n) { return n != name; }); };
    };
    // What an earlier run's save left in AUX (the two files are saved
    // together, with a journal there) goes first.
    auto clear_aux_work = [&] {
        for (const auto& [name, bytes] : files_in(aux, [](const std::string& n) { return !work_name(n); }))
            fs::remove(aux / name);
    };
    auto prepare = [&] {
        clear_aux_work();
        open_changed(false);
        write_file((aux / "COLOR.LST").string(), seven);
        write_file((job_dir() / "COLOR.PRJ").string(), seven.substr(0, COLOR_REC_SIZE));
    };
    auto save = [&] { return write_color_schemes(&schemes, chosen) == 1; };
    exercise({"COLOR.LST written anew", prepare, save, only(aux, "COLOR.LST"),
              [&] { recover_saved_dir(aux.string()); }, save, {}});
    exercise({"COLOR.PRJ written anew", prepare, save, only(job_dir(), "COLOR.PRJ"), [&] { recover_job(); }, save,
              {}});

    // Made when missing: the standard schemes, the project's the first.
    auto made = [] {
        const bool opened = open_color(0, 1) >= 0;
        close_color();  // a file opened to be read
        return opened;
    };
    auto none = [&] {
        clear_aux_work();
        open_changed(false);
        fs::remove(aux / "COLOR.LST");
        fs::remove(job_dir() / "COLOR.PRJ");
    };
    exercise({"COLOR.LST made", none, made, only(aux, "COLOR.LST"), [] {}, made, {}});
    exercise({"COLOR.PRJ made", none, made, only(job_dir(), "COLOR.PRJ"), [] {}, made, {}});
}

// The header values: a project's MULT.HDR made from DEFMULT.HDR (itself
// made with the fixed records when missing), as the Title dialog and
// Export Report make it; the Title dialog's values written into it; and
// DEFMULT.HDR written anew by the title block editor. Each file whole old
// or whole new, never a record lost or a file cut short.
TEST_F(SaveFaults, HeaderFiles)
{
    const fs::path aux = root() / "AUX";
    auto only = [](const fs::path& dir, const std::string& name) {
        return [dir, name] { return files_in(dir, [&](const std::string& n) { return n != name; }); };
    };
    // DEFMULT.HDR with its fixed records and two more.
    std::string defaults;
    {
        crash();
        fs::remove(aux / "DEFMULT.HDR");
        open_job();
        ASSERT_GE(h_opn(1), 0);
        ASSERT_EQ(h_crt_defaults(), 1);
        HDR_REC r;
        for (int i : {7, 8}) {
            r.index = static_cast<std::int16_t>(i);
            std::snprintf(r.name, sizeof r.name, "EXTRA %d", i);
            unsigned char buf[HDR_REC_SIZE];
            pack_hdr_rec(r, buf);
            ASSERT_EQ(h_put_rec(i, buf), 1);
        }
        h_set_count(8);
        ASSERT_EQ(h_cls(), 0);
        defaults = read_file((aux / "DEFMULT.HDR").string());
        ASSERT_EQ(defaults.size(), 2u + 9 * HDR_REC_SIZE);
    }
    auto make = [] {
        if (h_opn(0) < 0)
            return false;
        const bool copied = h_count() != -1 || h_copy_defaults() == 1;
        return h_cls() == 0 && copied;
    };
    // defaults_there: DEFMULT.HDR as above, else missing.
    auto without = [&](bool defaults_there) {
        return [&, defaults_there] {
            open_changed(false);
            fs::remove(job_dir() / "MULT.HDR");
            if (defaults_there)
                write_file((aux / "DEFMULT.HDR").string(), defaults);
            else
                fs::remove(aux / "DEFMULT.HDR");
        };
    };
    exercise({"MULT.HDR made", without(true), make, only(job_dir(), "MULT.HDR"), [&] { recover_job(); }, make, {}});
    exercise({"MULT.HDR made with new defaults: MULT.HDR", without(false), make, only(job_dir(), "MULT.HDR"),
              [&] { recover_job(); }, make, {}});
    exercise({"MULT.HDR made with new defaults: DEFMULT.HDR", without(false), make, only(aux, "DEFMULT.HDR"),
              [&] { recover_saved_dir(aux.string()); }, make, {}});

    auto values = [] {
        return h_put_values(4, {"BARN", "1 MILL LANE", "SMITH"}) == 1 && !error_shown();
    };
    auto with_mult = [&] {
        without(true)();
        ASSERT_TRUE(make());
    };
    exercise({"header values", with_mult, values, only(job_dir(), "MULT.HDR"), [&] { recover_job(); }, values, {}});

    // The editor's headers: one removed (stale in the file), one moved.
    auto edited = [&] {
        crash();
        write_file((aux / "DEFMULT.HDR").string(), defaults);
        tbe_list_free();
        tbe_info_read_headers();
        tbe_list().erase(std::next(tbe_list().begin(), 5));
        std::next(tbe_list().begin(), 6)->header.name_x[0] += 250;
    };
    auto write = [] { return tbe_write_headers() == 1; };
    exercise({"DEFMULT.HDR written anew", edited, write, only(aux, "DEFMULT.HDR"),
              [&] { recover_saved_dir(aux.string()); }, write, {}});
    tbe_list_free();
}

// Export Report reads the project's header values and extras while it
// writes: a file it could not read whole ends the export, which says so
// once, with the file and the reason, and leaves the earlier report as it
// was (never a report short of a section, reported as written).
TEST_F(SaveFaults, ExportReportReadsItsFilesWholeOrWritesNothing)
{
    const std::string report = (job_dir() / "JOB_EXPORTREPORT.XML").string();
    msgbox_script::set_unexpected_handler([](const msgbox_script::Box&) {});
    {
        // A header value of the project's own and two extras.
        crash();
        program_dirs().project_name = "JOB";
        ASSERT_GE(h_opn(0), 0);
        HDR_REC r;
        r.index = static_cast<std::int16_t>(h_count() + 1);
        std::snprintf(r.name, sizeof r.name, "ROOFER");
        std::snprintf(r.value, sizeof r.value, "ANN");
        unsigned char buf[HDR_REC_SIZE];
        pack_hdr_rec(r, buf);
        ASSERT_EQ(h_put_rec(r.index, buf), 1);
        h_set_count(r.index);
        ASSERT_EQ(h_cls(), 0);
        ASSERT_EQ(open_extrasfile(0, 1), 1);
        ASSERT_EQ(put_extras_version(0), 1);
        for (int i = 0; i < 2; ++i) {
            EXTRA_REC e;
            e.description = "Extra " + std::to_string(i);
            ASSERT_EQ(put_extrarec(i, e, 0), 1);
        }
        ASSERT_EQ(close_extrasfile(0), 1);
        write_file(report, "an earlier report\n");
        saved_ = files_in(job_dir());
        // The catalogues the report reads are there from the start.
        opn_metpan();
        cls_metpan();
        open_tileshingle_file();
        close_tileshingle_file();
        opn_detail();
        cls_detail();
        opn_item();
        cls_item();
    }
    program_settings().usetabtextdir = 0;
    auto export_report = [] { return exportreport_write() == 1; };
    auto restore = [&] {
        crash();
        put_files(job_dir(), saved_);
        program_dirs().project_name = "JOB";
    };
    // The errors shown by the run that failed.
    std::vector<std::string> errors;
    exercise({"Export Report",
              [&] {
                  restore();
                  errors.clear();
              },
              export_report, [&] { return project_files(); },
              [&] {
                  // An unopened report file is also announced by the XML layer.
                  for (const msgbox_script::Box& b : msgbox_script::shown())
                      if ((b.caption == "Error" || is_error_text(b.text)) &&
                          b.text != "ERROR(xml_open): Could not open XML file.")
                          errors.push_back(b.text);
                  recover_job();
              },
              export_report,
              [&](bool kill) {
                  if (!kill) {
                      EXPECT_LE(errors.size(), 1u) << errors.front() << " | " << errors.back();
                  }
              }});
    restore();
    ASSERT_TRUE(export_report());
    const std::string written = read_file(report);
    EXPECT_NE(written.find("<HeaderName>ROOFER</HeaderName>"), std::string::npos);
    EXPECT_NE(written.find("<ExtraDescription>Extra 1</ExtraDescription>"), std::string::npos);
}
