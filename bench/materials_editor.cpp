// Timing of the materials editor's Metal Panels page on the headless back
// end, with the largest list it shows: 1000 metal panels of 20 size rows
// and 30 accessory items each. A page change is leaving the page (the
// pending edit committed, the sheet stored into the list, the grid and
// the sheet freed) and entering it again (a sheet filled from the list, a
// grid made, attached and laid out). OK's write-back writes METPAN.M73
// (sizes sorted, one record at a time, through a temporary file).
//
// And the whole Setup > Materials command as a user runs it on the open
// project of 999 roof sections (section_grid.h): the sheet opened (every
// list loaded, every page made) and closed with Cancel, or with OK and
// nothing changed (every file written back), then the check of the
// material links; beside it, in the same run, the full redraw of the same
// plan for the ratio: opening and cancelling the editor should cost at most
// one full redraw (it rebuilds nothing).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/shell/commands.h"
#include "bench/grid_planview.h"
#include "materials/griddialog.h"
#include "materials/mateditor.h"
#include "materials/metpan.h"
#include "materials/metpanpage.h"
#include "materials/ssgrid.h"
#include "model/dirs.h"
#include "model/gdiobjects.h"
#include "model/shellhooks.h"
#include "platform/commctrl.h"
#include "platform/msgbox.h"
#include "platform/user.h"

namespace {

constexpr int kPanels = 1000;

// 1000 panels with full size rows and accessories, in a fresh
// auxiliary-files directory; the program's one again when it goes.
struct Database {
    std::filesystem::path dir;
    std::string kept_auxfiles = program_dirs().auxfiles_dir;
    HWND page = nullptr;

    Database()
    {
        char name[] = "/tmp/vantrel-bench-XXXXXX";
        dir = mkdtemp(name);
        program_dirs().auxfiles_dir = dir.string();
        create_fonts();
        create_colorbrushes();
        create_thinpens();
        register_spreadsheet_class(nullptr);
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "BenchPage";
        RegisterClassA(&wc);
        page = CreateWindowExA(0, "BenchPage", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 760, 480, nullptr,
                               nullptr, nullptr, nullptr);
        auto& list = metpan_list();
        list.records.clear();
        for (int id = 0; id < kPanels; ++id) {
            METPAN_REC r;
            r.id = static_cast<std::int16_t>(id);
            r.description = "PANEL " + std::to_string(id);
            r.size_count = METPAN_REC::MAX_SIZES;
            for (int k = 0; k < METPAN_REC::MAX_SIZES; ++k) {
                r.sizes[static_cast<std::size_t>(k)].width = 1 + (METPAN_REC::MAX_SIZES - k) * 0.1;
                r.sizes[static_cast<std::size_t>(k)].length = 10 + k;
            }
            r.accessory_count = METPAN_REC::MAX_ACCESSORIES;
            for (int k = 0; k < METPAN_REC::MAX_ACCESSORIES; ++k)
                r.accessory_ids[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(k);
            list.records.push_back(r);
        }
        list.loaded = true;
    }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database()
    {
        DestroyWindow(page);
        free_metpan_list();
        std::filesystem::remove_all(dir);
        program_dirs().auxfiles_dir = kept_auxfiles;
    }

    void enter(GRID_DIALOG& g)
    {
        g.sheet = malloc_ssdata();
        init_metpandata(*g.sheet);
        attach_dialog_grid(page, 200, g, 11);
    }
    void leave(GRID_DIALOG& g)
    {
        if (commit_dialog_grid(g))
            store_metpandata(*g.sheet);
        release_dialog_grid(g);
    }
};

void BM_MetalPanelsPageChange(benchmark::State& state)
{
    Database db;
    GRID_DIALOG g;
    db.enter(g);
    for (auto _ : state) {
        db.leave(g);
        db.enter(g);
    }
    db.leave(g);
}
BENCHMARK(BM_MetalPanelsPageChange)->Unit(benchmark::kMillisecond);

void BM_MetalPanelsWriteBack(benchmark::State& state)
{
    Database db;
    for (auto _ : state)
        write_metpanlist();
}
BENCHMARK(BM_MetalPanelsWriteBack)->Unit(benchmark::kMillisecond);

// The grid project with its plan drawn; the material files a new program
// directory lacks made (and said) once, before any timing.
GridProject& materials_project()
{
    static GridProject& p = [] {
        msgbox_script::begin();
        msgbox_script::set_unexpected_handler([](const msgbox_script::Box&) {});
        GridProject& grid = grid_project();
        user::set_modal_hook([](user::ModalLoop& loop) {
            if (loop.kind == user::ModalKind::PropertySheet)
                SendMessageA(loop.window, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
        });
        open_pp(nullptr, 9100);
        user::set_modal_hook(nullptr);
        return std::ref(grid);
    }();
    return p;
}

void BM_full_redraw(benchmark::State& state)
{
    materials_project();
    for (auto _ : state)
        redraw_view(1, 1);
}
BENCHMARK(BM_full_redraw)->Unit(benchmark::kMillisecond);

// Setup > Materials, the sheet closed with the button given as soon as it
// shows; the command's result must be the button's.
void run_materials_command(benchmark::State& state, WPARAM button)
{
    materials_project();
    static WPARAM pressed = 0;
    static long long shown = 0;
    pressed = button;
    shown = 0;
    user::set_modal_hook([](user::ModalLoop& loop) {
        if (loop.kind == user::ModalKind::PropertySheet && loop.caption == "Setup Materials Database") {
            ++shown;
            SendMessageA(loop.window, PSM_PRESSBUTTON, pressed, 0);
        }
    });
    project_flags().project_modified = 0;
    project_flags().checkpoint_due = 0;
    for (auto _ : state) {
        open_pp(nullptr, 9100);
        msgbox_script::clear_shown();
    }
    user::set_modal_hook(nullptr);
    if (shown != static_cast<long long>(state.iterations()))
        state.SkipWithError("the sheet was not shown each time");
    // Nothing the coverage reads changed: the project was not rebuilt.
    if (project_flags().project_modified || project_flags().checkpoint_due)
        state.SkipWithError("the project was rebuilt");
}

void BM_materials_opened_cancelled(benchmark::State& state) { run_materials_command(state, PSBTN_CANCEL); }
BENCHMARK(BM_materials_opened_cancelled)->Unit(benchmark::kMillisecond);

void BM_materials_opened_ok_unchanged(benchmark::State& state) { run_materials_command(state, PSBTN_OK); }
BENCHMARK(BM_materials_opened_ok_unchanged)->Unit(benchmark::kMillisecond);

// The full redraw once more, after the rest, for the same ratio.
BENCHMARK(BM_full_redraw)->Unit(benchmark::kMillisecond)->Name("BM_full_redraw_again");

}  // namespace

BENCHMARK_MAIN();
