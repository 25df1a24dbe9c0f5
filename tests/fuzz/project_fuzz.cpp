// A project directory with one damaged store, opened and rebuilt as the
// planes regression run does. The input's first byte chooses the store,
// the rest is its content; the other stores are those of a project the
// program made and saved.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "annotations/helplines.h"
#include "app/shell/regress.h"
#include "model/dirs.h"
#include "model/lifecycle.h"
#include "model/points.h"
#include "model/sections.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/shell_start.h"
#include "tests/geometry/store_roof.h"

namespace {

const char* const kStores[] = {"FILE00.SEC", "SECT00.SHP", "SECT01.SHP", "SECT02.SHP", "SECT03.SHP",
                               "SECINFO.VNI", "DIMEN.DAT",  "MULT.HDR",   "COLOR.PRJ",  "SETTINGS.G80",
                               "OBJECTS.OBI", "HLPPNT.HPT"};
constexpr std::size_t kStoreCount = sizeof kStores / sizeof kStores[0];

std::map<std::string, std::string> g_project;  // the saved project's files
std::string g_runs;                             // the folder the run goes over
HWND g_main = nullptr;

// A hip roof with a skylight, a gable connected to it, and a dormer; help
// lines and a help point over them.
void make_project(const std::string& folder)
{
    program_dirs().projects_dir = folder;
    program_dirs().project_name = "SEED";
    openproj(g_main);
    const double s = std::atan(0.5) * 57.29577951308232;
    int main_no = store_roof_section("MAIN", SK_REGULAR, {{0, 0}, {40, 0}, {40, 20}, {0, 20}}, {s, s, s, s});
    char hole[] = "SKYLIGHT";
    create_section(hole, SK_CUTOUT);
    place_newsect(1, "MAIN");
    int prev = -1;
    for (auto [x, y] : {std::pair{10.0, 3.0}, {14.0, 3.0}, {14.0, 7.0}, {10.0, 7.0}})
        prev = add_pnt(PL_OUTLINE, store_world_x(x), store_world_y(y), 0, -1, 0, 0, 1, prev, -1);
    int wing_no = store_roof_section("WING", SK_REGULAR, {{40, 0}, {60, 0}, {60, 20}, {40, 20}}, {s, -1, s, -1});
    store_connect_sections(main_no, wing_no);
    // Help lines across both roofs and a help point.
    insert_helpline(store_world_x(-5), store_world_y(10), store_world_x(65), store_world_y(10));
    insert_helpline(store_world_x(30), store_world_y(-5), store_world_x(30), store_world_y(25));
    insert_helpline(store_world_x(12), store_world_y(5), -1, -1);
    project_changed();
    closeproj(g_main, CLOSE_SAVE);
    for (const auto& e : std::filesystem::directory_iterator(folder + "SEED.DIR"))
        g_project[e.path().filename().string()] = fuzz::read_file(e.path().string());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string home = fuzz::init_program();
    g_main = fuzz::start_shell();
    fuzz::fresh_dir(home + "MADE");
    make_project(home + "MADE/");
    g_runs = home + "RUNS/";
    std::vector<std::string> contents;
    for (const char* store : kStores)
        contents.push_back(g_project[store]);
    fuzz::write_seeds_if_asked(fuzz::selector_seeds(contents));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::optional<fuzz::Choice> in = fuzz::choose(data, size, kStoreCount);
    if (!in)
        return 0;
    fuzz::fresh_dir(g_runs);
    fuzz::fresh_dir(g_runs + "P.DIR");
    for (const auto& [name, bytes] : g_project)
        fuzz::write_file(g_runs + "P.DIR/" + name, bytes);
    fuzz::write_file(g_runs + "P.DIR/" + kStores[in->which], in->content);
    do_regressiontests(g_main, g_runs.c_str());
    fuzz::forget_boxes();
    return 0;
}
