// A project of the older LE edition with one damaged file: recognised,
// converted in place and then opened and rebuilt as the planes regression
// run does. The input's first byte chooses the file.
#include <cstdint>
#include <map>
#include <string>

#include "app/shell/regress.h"
#include "model/leconvert.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/shell_start.h"
#include "tests/model/le_files.h"

namespace {

std::map<std::string, std::string> g_files;
std::string g_runs;
HWND g_main = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string home = fuzz::init_program();
    g_main = fuzz::start_shell();
    g_runs = home + "RUNS/";
    g_files = le_files::project();
    std::vector<std::string> contents;
    for (const auto& [name, bytes] : g_files)
        contents.push_back(bytes);
    fuzz::write_seeds_if_asked(fuzz::selector_seeds(contents));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::optional<fuzz::Choice> in = fuzz::choose(data, size, g_files.size());
    if (!in)
        return 0;
    fuzz::fresh_dir(g_runs);
    std::string dir = g_runs + "OLD.DIR";
    fuzz::fresh_dir(dir);
    auto chosen = std::next(g_files.begin(), static_cast<std::ptrdiff_t>(in->which));
    for (const auto& [name, bytes] : g_files)
        fuzz::write_file(dir + "/" + name, &name == &chosen->first ? in->content : bytes);
    if (is_le_project(dir) && convert_le_project(dir))
        do_regressiontests(g_main, g_runs.c_str());
    fuzz::forget_boxes();
    return 0;
}
