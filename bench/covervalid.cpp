// Timing of the coverage validation every project open runs
// (run_coverage_validation, installed as validate_coverage) on a project of
// 999 roof sections with outlines and 100 group objects, against a
// materials database of 500 metal panels: every section and group is
// looked up, none is invalid, so no dialog opens.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/shell/covervalid.h"
#include "bench/temp_project.h"
#include "materials/metpan.h"
#include "model/points.h"
#include "model/secinfo.h"
#include "model/sections.h"
#include "objects/grouptemplate.h"
#include "objects/objcreate.h"
#include "objects/objlists.h"
#include "objects/objfile.h"

namespace {

// Fills a project with sections and groups whose panel choices all exist in a stocked list, then
// times the validation over them. The stocked sizes and the values given to sections and groups
// must agree: change one and the others have to follow, or the validation no longer returns 0 and
// the run aborts.
constexpr int kSections = 999;
constexpr int kGroups = 100;
constexpr int kPanels = 500;
constexpr double kCorner = 30000.0;

void stock_panels()
{
    auto& list = metpan_list();
    list.records.clear();
    for (int id = 0; id < kPanels; ++id) {
        METPAN_REC r = default_metpan_rec();
        r.id = static_cast<std::int16_t>(id);
        r.description = "Panel " + std::to_string(id);
        r.size_count = 3;
        // Sections use the first two sizes, groups the third.
        r.sizes[0].width = 1.5;
        r.sizes[0].length = 40;
        r.sizes[1].width = 2;
        r.sizes[1].length = 20;
        r.sizes[2].width = 1.5;
        r.sizes[2].length = 12;
        list.records.push_back(r);
    }
    list.loaded = true;
    write_metpanlist();
    free_metpan_list();
}

void add_section(int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "S%03d", i);
    if (create_section(name, SK_REGULAR) != 1)
        std::abort();
    place_newsect(0, nullptr);
    add_pnt(PL_OUTLINE, 100.0 + i, 100.0, 0, -1, 0, 0, 1, -1, -1);
    SECT_REC rec = current_section()->rec;
    INF_REC inf;
    i_get_rec(rec.info_index, inf);
    // Ids wrap at 500, so section 998 takes panel 498. Even sections take the 1.5 x 40 size, odd
    // ones 2 x 20.
    inf.panel_material = static_cast<std::int16_t>(i % kPanels);
    inf.panel_width = i % 2 ? 2.0 : 1.5;
    inf.panel_length = i % 2 ? 20.0 : 40.0;
    i_put_rec(rec.info_index, inf);
}

void add_group(int i)
{
    int id = -1;
    if (objects_add_group("DEFAULT", id) != 1)
        std::abort();
    GROUPOBJ_REC rec;
    objects_get_group(id, rec);
    // Steps of 7 give the 100 groups different panels: group 72 takes 504 % 500 = 4. The 18 x 144
    // below is twelve times the stocked 1.5 x 12.
    rec.coverage.metalpanel_material = (i * 7) % kPanels;
    rec.coverage.metalpanel_width = 18;
    rec.coverage.metalpanel_length = 144;
    objects_put_group(id, rec);
}

struct Project {
    TempProject files{kCorner};

    Project()
    {
        objects_install();
        stock_panels();
        for (int i = 0; i < kSections; ++i)
            add_section(i);
        for (int i = 0; i < kGroups; ++i)
            add_group(i);
        // The root is current again after the sections were made, before the timing starts.
        start_sec(0, 0);
    }
};

void BM_validate_coverage(benchmark::State& state)
{
    // Static, so that the project is built once, before the timed loop, however often the
    // benchmark function is called.
    static Project project;
    for (auto _ : state) {
        // 0: nothing invalid, no dialog.
        if (run_coverage_validation() != 0)
            std::abort();
    }
    state.counters["sections"] = kSections;
    state.counters["groups"] = kGroups;
}
BENCHMARK(BM_validate_coverage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
