#pragma once
// Save journals from elsewhere: a folder received from someone else can
// hold a "SAVE.JNL" made to harm, and whatever recovers the folder must
// read it as untrusted input. The cases, the journal text a save writes,
// and a way to run a step that may hang or abort in a child process with
// a deadline, so that a failing case fails its test and never the suite.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "model/savetx.h"
#include "platform/msgbox.h"
#include "tests/support/temp_dir.h"

namespace test {

// One change of a journal: a file's new content.
struct JournalData {
    std::string name;
    std::string bytes;
};

// The text of a whole journal as a save writes it: its list (a group's
// lines first), then the contents.
inline std::string journal_text(const std::vector<JournalData>& files, const std::string& group_id = {},
                                const std::string& leader = {}, const std::vector<std::string>& members = {})
{
    std::string list = "VANTREL SAVE JOURNAL\r\n";
    std::size_t count = 0;
    if (!group_id.empty()) {
        list += "group\t" + group_id + "\t" + leader + "\r\n";
        ++count;
        for (const std::string& m : members) {
            list += "member\t" + m + "\r\n";
            ++count;
        }
    }
    std::string contents;
    for (const JournalData& f : files) {
        list += "data\t" + f.name + "\t" + std::to_string(f.bytes.size()) + "\t" +
                std::to_string(save_checksum(f.bytes)) + "\r\n";
        contents += f.bytes;
        ++count;
    }
    return list + "end\t" + std::to_string(count) + "\r\n" + contents;
}

// How a step run in a child ended: "exit <code>", "signal <n>" or "hung".
// The child may map no more than 2 GB beyond what the test had: a step
// that reads without end fails there rather than taking the machine's
// memory.
inline std::string run_with_deadline(const std::function<int()>& step, std::chrono::seconds deadline)
{
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        unsigned long pages = 0;
        if (FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%lu", &pages) != 1)
                pages = 0;
            std::fclose(f);
        }
        const rlim_t bound = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (rlim_t{2} << 30);
        const rlimit limit{bound, bound};
        setrlimit(RLIMIT_AS, &limit);
        _exit(step());
    }
    if (child < 0)
        return "no child";
    const auto until = std::chrono::steady_clock::now() + deadline;
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child)
            break;
        if (done < 0)
            return "lost";
        if (std::chrono::steady_clock::now() > until) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return "hung";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFSIGNALED(status))
        return "signal " + std::to_string(WTERMSIG(status));
    return "exit " + std::to_string(WEXITSTATUS(status));
}

// The hostile journals. Each is put into dir, whose file key the reader
// at hand reads (with also, a file saved together with key, named by the
// journal too); outside is a folder beside it that nothing may touch.
struct HostileJournal {
    const char* name;
    // Makes the case in dir; key's content (that of the file in place,
    // "" when none) is what the journal gives it.
    std::function<void(const std::filesystem::path& dir, const std::filesystem::path& outside,
                       const std::vector<JournalData>& files)>
        make;
    // Whether the journal is set aside, kept under its name of its own
    // (relative to dir; "" when it is applied).
    const char* kept;
    // Checks after the reading: "" when all is as it must be.
    std::function<std::string(const std::filesystem::path& dir, const std::filesystem::path& outside,
                              const std::vector<JournalData>& files)>
        check;
};

namespace hostile {

namespace fs = std::filesystem;

inline std::string regular_holding(const fs::path& p, const std::string& bytes)
{
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(p, ec)))
        return p.filename().string() + " is not a regular file";
    return read_file(p.string()) == bytes ? std::string() : p.filename().string() + " does not hold the journal's bytes";
}

inline std::string files_hold(const fs::path& dir, const std::vector<JournalData>& files)
{
    for (const JournalData& f : files)
        if (std::string why = regular_holding(dir / f.name, f.bytes); !why.empty())
            return why;
    return {};
}

inline bool exists_entry(const fs::path& p)
{
    std::error_code ec;
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found;
}

inline std::string journal_gone(const fs::path& dir)
{
    return exists_entry(dir / "SAVE.JNL") ? "SAVE.JNL is still there" : std::string();
}

}  // namespace hostile

// The six cases: a journal naming a link, a dangling link, a group member
// folder outside, a journal that is a FIFO, a link to /dev/zero, and a whole
// journal naming a sub-folder (where a journal kept before must stay).
inline std::vector<HostileJournal> hostile_journals()
{
    namespace fs = std::filesystem;
    using Files = std::vector<JournalData>;
    return {
        {"a file that is a link to a file outside",
         [](const fs::path& dir, const fs::path& outside, const Files& files) {
             write_file((outside / "VICTIM").string(), "the victim's own bytes");
             fs::remove(dir / files.front().name);
             fs::create_symlink(outside / "VICTIM", dir / files.front().name);
             write_file((dir / "SAVE.JNL").string(), journal_text(files));
         },
         "",
         [](const fs::path& dir, const fs::path& outside, const Files& files) {
             if (read_file((outside / "VICTIM").string()) != "the victim's own bytes")
                 return std::string("the link's target outside was written");
             if (std::string why = hostile::files_hold(dir, files); !why.empty())
                 return why;
             return hostile::journal_gone(dir);
         }},
        {"a file that is a dangling link",
         [](const fs::path& dir, const fs::path& outside, const Files& files) {
             fs::remove(dir / files.front().name);
             fs::create_symlink(outside / "MADE", dir / files.front().name);
             write_file((dir / "SAVE.JNL").string(), journal_text(files));
         },
         "",
         [](const fs::path& dir, const fs::path& outside, const Files& files) {
             if (hostile::exists_entry(outside / "MADE"))
                 return std::string("the dangling link's target was made outside");
             if (std::string why = hostile::files_hold(dir, files); !why.empty())
                 return why;
             return hostile::journal_gone(dir);
         }},
        {"a group member folder outside",
         [](const fs::path& dir, const fs::path& outside, const Files& files) {
             write_file((outside / "SAVE.JN$").string(),
                        journal_text({{"OTHER.DAT", "other"}}, "G1", dir.string()));
             write_file((dir / "SAVE.JNL").string(), journal_text(files, "G1", dir.string(), {outside.string()}));
         },
         "",
         [](const fs::path& dir, const fs::path& outside, const Files& files) {
             if (!hostile::exists_entry(outside / "SAVE.JN$") || hostile::exists_entry(outside / "SAVE.JNL"))
                 return std::string("the member folder's SAVE.JN$ was renamed");
             if (hostile::exists_entry(outside / "OTHER.DAT"))
                 return std::string("a file was written in the member folder");
             if (std::string why = hostile::files_hold(dir, files); !why.empty())
                 return why;
             return hostile::journal_gone(dir);
         }},
        {"a journal that is a FIFO",
         [](const fs::path& dir, const fs::path&, const Files&) {
             ::mkfifo((dir / "SAVE.JNL").c_str(), 0644);
         },
         "SAVE.JNL.BAD",
         [](const fs::path& dir, const fs::path&, const Files&) {
             std::error_code ec;
             if (fs::symlink_status(dir / "SAVE.JNL.BAD", ec).type() != fs::file_type::fifo)
                 return std::string("the FIFO was not kept as SAVE.JNL.BAD");
             return hostile::journal_gone(dir);
         }},
        {"a journal that is a link to /dev/zero",
         [](const fs::path& dir, const fs::path&, const Files&) {
             fs::create_symlink("/dev/zero", dir / "SAVE.JNL");
         },
         "SAVE.JNL.BAD",
         [](const fs::path& dir, const fs::path&, const Files&) {
             std::error_code ec;
             if (!fs::is_symlink(fs::symlink_status(dir / "SAVE.JNL.BAD", ec)))
                 return std::string("the link was not kept as SAVE.JNL.BAD");
             return hostile::journal_gone(dir);
         }},
        {"a whole journal naming a sub-folder, with one kept before",
         [](const fs::path& dir, const fs::path&, const Files& files) {
             fs::create_directory(dir / "SUB");
             write_file((dir / "SAVE.JNL.BAD").string(), "kept before");
             Files named = files;
             named.push_back({"SUB", "not a folder"});
             write_file((dir / "SAVE.JNL").string(), journal_text(named));
         },
         "SAVE.JNL.BAD2",
         [](const fs::path& dir, const fs::path&, const Files&) {
             if (read_file((dir / "SAVE.JNL.BAD").string()) != "kept before")
                 return std::string("the journal kept before was written over");
             if (!fs::is_regular_file(dir / "SAVE.JNL.BAD2"))
                 return std::string("the journal was not kept as SAVE.JNL.BAD2");
             if (!fs::is_directory(dir / "SUB"))
                 return std::string("the sub-folder was touched");
             return hostile::journal_gone(dir);
         }},
    };
}

// The boxes shown since the last clear that speak of a save journal.
inline std::vector<std::string> journal_boxes()
{
    std::vector<std::string> texts;
    for (const msgbox_script::Box& b : msgbox_script::shown())
        if (b.text.find("SAVE.JNL") != std::string::npos)
            texts.push_back(b.text);
    return texts;
}

// The child's end for a step that ran: 0 when the boxes about the journal
// are as the case wants them (one naming the journal kept, with its full
// path, or none), 2 otherwise.
inline int journal_boxes_code(const HostileJournal& c, const std::filesystem::path& dir)
{
    const std::vector<std::string> boxes = journal_boxes();
    if (!*c.kept)
        return boxes.empty() ? 0 : 2;
    return boxes.size() == 1 && boxes.front().find((dir / c.kept).string()) != std::string::npos ? 0 : 2;
}

// Reads dir with a hostile journal in it: read (false when the reading
// failed) runs in a child with a deadline. "" when it ended as the case
// wants it (its boxes too) and dir and outside are as they must be, else
// what went wrong. After a reading that did not end so, the journal is
// removed: reading dir again could hang as it did.
inline std::string read_hostile(const HostileJournal& c, const std::filesystem::path& dir,
                                const std::filesystem::path& outside, const std::vector<JournalData>& files,
                                const std::function<bool()>& read)
{
    const std::string ended = run_with_deadline(
        [&] {
            msgbox_script::set_unexpected_handler([](const msgbox_script::Box&) {});
            msgbox_script::clear_shown();
            if (!read())
                return 1;
            return journal_boxes_code(c, dir);
        },
        std::chrono::seconds(20));
    std::string wrong;
    if (ended != "exit 0") {
        wrong = "the reading ended with " + ended + " (1: it failed; 2: not one box naming the journal kept)";
        std::error_code ec;
        std::filesystem::remove(dir / "SAVE.JNL", ec);
    }
    if (std::string why = c.check(dir, outside, files); !why.empty())
        wrong += (wrong.empty() ? "" : "; ") + why;
    return wrong;
}

}  // namespace test
