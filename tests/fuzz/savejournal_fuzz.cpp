// The recovery of a folder's save: any "SAVE.JNL" (or group journal
// "SAVE.JN$") in a folder that holds files, a sub-folder and a link to a
// file outside, recovered. Nothing outside the folder may change.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "model/dirs.h"
#include "model/savetx.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

std::string g_dir, g_outside;
const char* const VICTIM = "the file outside";

// The folder as each input finds it.
void make_folder()
{
    fuzz::fresh_dir(g_dir);
    fuzz::write_file(g_dir + "/A.DAT", "old a");
    fuzz::write_file(g_dir + "/B.DAT", "old b");
    std::filesystem::create_directory(g_dir + "/SUB");
    std::filesystem::create_symlink(g_outside + "/VICTIM", g_dir + "/LINK.DAT");
    fuzz::fresh_dir(g_outside);
    fuzz::write_file(g_outside + "/VICTIM", VICTIM);
}

// Whatever the journal said, the folder outside holds its file alone.
void check_outside()
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(g_outside))
        names.push_back(e.path().filename().string());
    if (names != std::vector<std::string>{"VICTIM"} || fuzz::read_file(g_outside + "/VICTIM") != VICTIM)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::string home = fuzz::init_program();
    g_dir = home + "JOB.DIR";
    g_outside = home + "OUTSIDE";
    program_dirs().projects_dir = home;
    program_dirs().project_name = "JOB";
    // The seeds: journals a save leaves (a lazy one keeps its journal), of
    // new contents and of a removal.
    make_folder();
    std::vector<std::string> seeds;
    {
        SaveTransaction save(g_dir);
        save.set_lazy(true);
        save.put("A.DAT", "new a");
        save.put("C.DAT", "new c");
        save.remove("B.DAT");
        save.commit();
    }
    const std::string journal = fuzz::read_file(save_journal_path(g_dir));
    seeds = fuzz::selector_seeds({journal, journal});
    fuzz::write_seeds_if_asked(seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::optional<fuzz::Choice> choice = fuzz::choose(data, size, 2);
    if (!choice)
        return 0;
    make_folder();
    fuzz::write_file(g_dir + (choice->which == 0 ? "/SAVE.JNL" : "/SAVE.JN$"), choice->content);
    recover_saved_dir(g_dir);
    settle_saved_file(g_dir + "/A.DAT");
    check_outside();
    fuzz::forget_boxes();
    return 0;
}
