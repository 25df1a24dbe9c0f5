// Timing of the spreadsheet grid on the headless back end, with sheets of
// 100 rows and of 1000 rows (the most a materials file holds of a kind),
// 40 columns each: filling and attaching the sheet, painting the window,
// Page Down from the first row to the last, a thumb drag to the end and
// back, moving the last row before the first by its markers, deleting
// row 0.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "materials/sheet.h"
#include "materials/ssgrid.h"
#include "model/gdiobjects.h"
#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/user.h"

namespace {

constexpr int kColumns = 40;
// The number of rows handed to SSM_SETLAYOUT, and so the offset that brings the last page into
// view: with 1000 rows the thumb goes to 989, which leaves rows 989 to 999 showing.
constexpr int kVisibleRows = 11;

// Owns the sheet, while the grid window is handed only a raw pointer to it through SSM_SETDATA.
// The sheet must therefore outlive its attachment: attach() detaches the old one before freeing
// it, and the destructor destroys the owner, and its child grid with it, before it frees the
// sheet.
struct Grid {
    HWND owner = nullptr;
    HWND grid = nullptr;
    std::unique_ptr<SSDATA> sheet;

    Grid()
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "BenchOwner";
        RegisterClassA(&wc);
        register_spreadsheet_class(nullptr);
        owner = CreateWindowExA(0, "BenchOwner", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 900, 600, nullptr,
                                nullptr, nullptr, nullptr);
        grid = CreateWindowExA(0, SPREADSHEET_CLASS, "",
                               WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_BORDER | WS_VSCROLL | WS_HSCROLL, 0, 0, 10,
                               10, owner, nullptr, nullptr, nullptr);
    }
    Grid(const Grid&) = delete;
    Grid& operator=(const Grid&) = delete;
    ~Grid()
    {
        DestroyWindow(owner);
        free_ssdata(sheet);
    }

    void fill_row(int r)
    {
        malloc_ssline(*sheet, r);
        for (int c = 0; c < kColumns; ++c)
            set_sscell(*sheet, r, c, "r" + std::to_string(r) + "c" + std::to_string(c));
    }
    // A new sheet of rows x 40 with row markers, attached and laid out.
    void attach(int rows)
    {
        // Detaches the old sheet first, or the window would be left with a pointer to freed
        // memory. On the first call the sheet is still null.
        SendMessageA(grid, SSM_SETDATA, 0, 0);
        free_ssdata(sheet);
        sheet = malloc_ssdata();
        sheet->columns = kColumns;
        sheet->row_marker = 1;
        for (int c = 0; c < kColumns; ++c)
            set_sscolumn(sheet->col(c), ("Column " + std::to_string(c)).c_str(), 20, 8, 0, 0, SSCELL_TEXT, "");
        for (int r = 0; r < rows; ++r)
            fill_row(r);
        // The count is set once every row has its line and cells, and before the window is given
        // the sheet.
        sheet->rows = rows;
        SendMessageA(grid, SSM_SETDATA, reinterpret_cast<WPARAM>(sheet.get()), 0);
        SSLAYOUT layout{10, 10, 860, kVisibleRows};
        // The layout is a local variable; its address is good here because SendMessageA returns
        // only after the message has been handled.
        SendMessageA(grid, SSM_SETLAYOUT, reinterpret_cast<WPARAM>(&layout), 0);
    }
    // Client position of a cell, or of the row's marker when col is -1: x then stays at 3,
    // otherwise it is 5 pixels inside the column's left edge. y is half a row height below the
    // row's top. Callers scroll the row into view first.
    LPARAM at(int row, int col) const
    {
        int x = 3;
        if (col >= 0) {
            sscolumn_left(*sheet, col, x);
            x += 5;
        }
        int y = ssrow_top(*sheet, row) + sheet->row_height / 2;
        return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
    }
    void click(int row, int col) { SendMessageA(grid, WM_LBUTTONDOWN, MK_LBUTTON, at(row, col)); }
    void thumb(int position) { SendMessageA(grid, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, position), 0); }
    void paint()
    {
        // UpdateWindow paints only when something is invalid, and does so before it returns, so
        // the whole paint falls inside the timed loop.
        InvalidateRect(grid, nullptr, FALSE);
        UpdateWindow(grid);
    }
};

Grid& the_grid()
{
    // Made on first use and shared by the benchmarks, each of which attaches a sheet of its own
    // size. It is never deleted. The 0 passed to setenv keeps a value already set in the
    // environment.
    static Grid* g = [] {
        setenv("VANTREL_FONT_ENGINE", "builtin", 0);
        create_fonts();
        create_colorbrushes();
        create_thinpens();
        return new Grid();
    }();
    return *g;
}

void BM_fill_and_attach(benchmark::State& state)
{
    Grid& g = the_grid();
    // Each pass also pays for detaching and freeing the sheet of the pass before.
    for (auto _ : state)
        g.attach(static_cast<int>(state.range(0)));
}
BENCHMARK(BM_fill_and_attach)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_paint(benchmark::State& state)
{
    Grid& g = the_grid();
    g.attach(static_cast<int>(state.range(0)));
    for (auto _ : state)
        g.paint();
}
BENCHMARK(BM_paint)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_page_down_through(benchmark::State& state)
{
    Grid& g = the_grid();
    int rows = static_cast<int>(state.range(0));
    g.attach(rows);
    int pages = 0;
    for (auto _ : state) {
        g.thumb(0);
        g.click(0, 0);
        // Ends only when the current row reaches the last one, so it depends on Page Down moving
        // current_row that far.
        while (g.sheet->current_row < rows - 1) {
            SendMessageA(g.grid, SSM_MOVE, SSMOVE_PAGE_DOWN, 0);
            ++pages;
        }
    }
    state.counters["pages"] = benchmark::Counter(pages, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_page_down_through)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_thumb_drag_to_the_end(benchmark::State& state)
{
    Grid& g = the_grid();
    int rows = static_cast<int>(state.range(0));
    g.attach(rows);
    for (auto _ : state) {
        g.thumb(rows - kVisibleRows);
        g.thumb(0);
    }
}
BENCHMARK(BM_thumb_drag_to_the_end)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_move_last_row_before_the_first(benchmark::State& state)
{
    Grid& g = the_grid();
    int rows = static_cast<int>(state.range(0));
    g.attach(rows);
    for (auto _ : state) {
        // The last row has to be in view before its marker is clicked, and row 0 again before the
        // drop. The row count stays the same, so each pass does equal work.
        g.thumb(rows - kVisibleRows);
        g.click(rows - 1, -1);  // picked up by its marker
        g.thumb(0);
        g.click(0, -1);  // dropped on the first row's marker
    }
}
BENCHMARK(BM_move_last_row_before_the_first)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_delete_row_0(benchmark::State& state)
{
    Grid& g = the_grid();
    int rows = static_cast<int>(state.range(0));
    g.attach(rows);
    for (auto _ : state) {
        g.click(0, 0);
        SendMessageA(g.grid, SSM_DELLINE, 0, 0);
        // Refilling the last line and restoring the count is left out of the time; without it the
        // sheet would shrink with each pass.
        state.PauseTiming();
        g.fill_row(rows - 1);  // the sheet full again
        g.sheet->rows = rows;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_delete_row_0)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
