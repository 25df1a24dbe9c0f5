// The world map (scale, pan, zoom rectangles, corner menu, settings across
// a restart) and the hint window beside selection bar buttons.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>

#include "app/viewing/plandrawing.h"
#include "app/viewing/scrollframes.h"
#include "app/viewing/smartmouse.h"
#include "planview/modes/appmsg.h"
#include "planview/draw/dlist.h"
#include "model/gdiobjects.h"
#include "planview/modes/modes.h"
#include "planview/draw/navigate.h"
#include "planview/bars/selbar.h"
#include "planview/draw/viewmap.h"
#include "app/viewing/worldmap.h"
#include "estimating/coverdraw.h"
#include "geometry/plan_scale.h"
#include "model/lifecycle.h"
#include "model/project.h"
#include "model/sectnames.h"
#include "model/sections.h"
#include "model/planview_hooks.h"
#include "model/points.h"
#include "model/settings.h"
#include "model/shellhooks.h"
#include "model/winutil.h"
#include "platform/menu.h"
#include "platform/profile.h"
#include "tests/app/shell_fixture.h"
#include "tests/model/store_fixture.h"
#include "tests/support/plan_check.h"
#include "tests/support/temp_dir.h"

namespace {

class WorldMap : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The map opens at its default place and size.
        for (const char* key : {"worldmap_x", "worldmap_y", "worldmap_width", "worldmap_height"})
            WritePrivateProfileStringA(INI_SECTION, key, nullptr, ini_file_path().c_str());
        ini_put_bool(INI_SECTION, "worldmap_show", 1);
        ini_put_int(INI_SECTION, "worldmap_mode", 0);
        set_placement(10, 10, 800, 600);
        start();
    }
    void open_project()
    {
        open_new_project(dir_.path().string() + "/");
        set_world_corner(6000, 4000);
        update_scrollbars(1, 0);
    }
    // A square map area of side pixels.
    void square_map(int side)
    {
        HWND m = worldmap_window();
        RECT w{}, c{};
        GetWindowRect(m, &w);
        GetClientRect(m, &c);
        int fx = (w.right - w.left) - c.right, fy = (w.bottom - w.top) - c.bottom;
        SetWindowPos(m, nullptr, 0, 0, side + fx, side + WORLDMAP_STRIP + fy, SWP_NOMOVE | SWP_NOZORDER);
        drv.pump();
    }
    static void set_view(const WORLD_WINDOW& w)
    {
        planview_window() = w;
        set_worldwindow(w.xmax, w.ymax, w.xmin, w.ymin);
        update_scrollbars(1, 0);
    }

    // Counts the plan's full drawings from now on.
    void count_plan_drawings()
    {
        PLAN_DRAWING real = plan_drawing();
        install_plan_drawing([this, real](const DRAW_OPTIONS& options) {
            ++plan_drawings_;
            real(options);
        });
    }
    // The map's pixels as a fresh full drawing of the plan leaves them (the
    // map is drawn from the plan's drawing).
    static std::vector<std::uint32_t> map_after_fresh_drawing()
    {
        project_flags().planes_dirty = 1;
        worldmap_forget_picture();
        redraw_view(1, 1);
        return plancheck::backbuffer_pixels(HDC_WORLDMAP);
    }
    // The pixels of a picture that are not the screen's background.
    static int inked(const std::vector<std::uint32_t>& pixels)
    {
        const COLORREF bg = colorindex_torgb(program_settings().colors.screen);
        const std::uint32_t background = (GetRValue(bg) << 16) | (GetGValue(bg) << 8) | GetBValue(bg);
        int n = 0;
        for (std::uint32_t p : pixels)
            n += (p & 0xFFFFFF) != background;
        return n;
    }

    TempDir dir_;
    int plan_drawings_ = 0;
};

bool near(double a, double b, double tolerance = 1e-6) { return std::fabs(a - b) <= tolerance; }

}  // namespace

TEST_F(WorldMap, OpensWithAProjectAndClosesForGood)
{
    EXPECT_FALSE(worldmap_exists());
    open_project();
    ASSERT_TRUE(worldmap_exists());
    char title[16] = {};
    GetWindowTextA(worldmap_window(), title, sizeof title);
    EXPECT_STREQ(title, "Map");
    // Its default place: the plan area's top-right corner, 130 x 130, or
    // wider with the right edge kept when its title needs more.
    RECT r{};
    GetWindowRect(worldmap_window(), &r);
    RECT plan = plan_area_screen();
    EXPECT_GE(r.right - r.left, 130);
    EXPECT_EQ(r.bottom - r.top, 130);
    EXPECT_EQ(r.right, plan.right + 1);
    EXPECT_EQ(r.top, plan.top);
    // The corner menu moves it.
    SendMessageA(worldmap_window(), WM_COMMAND, 103, 0);
    GetWindowRect(worldmap_window(), &r);
    EXPECT_EQ(r.left, plan.left);
    EXPECT_EQ(r.bottom - 1, plan.bottom);
    // Around a modal dialog it is disabled.
    worldmap_enable(0);
    EXPECT_FALSE(IsWindowEnabled(worldmap_window()));
    worldmap_enable(1);
    EXPECT_TRUE(IsWindowEnabled(worldmap_window()));
    // "&Close" from its menu, by the right button.
    drv.expect_menu([](test::MenuModal& menu) { menu.choose(WORLDMAP_CMD_CLOSE); });
    drv.mouse_down(worldmap_window(), 20, 20, VK_RBUTTON);
    EXPECT_FALSE(worldmap_exists());
    drv.mouse_up(main, 20, 20, VK_RBUTTON);
    EXPECT_EQ(drv.pending(), 0u);
    EXPECT_EQ(program_settings().windows.worldmap_show, 0);
    // Updating the bars does not bring it back; the map button does.
    update_scrollbars(1, 0);
    EXPECT_FALSE(worldmap_exists());

    // After a restart it stays closed.
    shelltest::finish(main);
    shelltest::prepare();
    main = shelltest::start();
    EXPECT_EQ(program_settings().windows.worldmap_show, 0);
    open_fake_project("/p/", "HOUSE");
    update_scrollbars(1, 0);
    EXPECT_FALSE(worldmap_exists());
    RECT b = mapbutton_rect(scroll_state().vframe);
    drv.click(scroll_state().vframe, b.left + 3, b.top + 3);
    EXPECT_TRUE(worldmap_exists());
    EXPECT_EQ(program_settings().windows.worldmap_show, 1);
    drv.click(scroll_state().vframe, b.left + 3, b.top + 3);
    EXPECT_FALSE(worldmap_exists());
}

// The map shows the plan view's drawing. Opening a project makes the map
// before the plan is drawn: it is drawn when first painted, so an opening
// that shows nothing (the planes regression run) draws no plan for it, and
// one that shows the plan draws it once.
TEST_F(WorldMap, AfterOpeningTheMapShowsThePlanDrawnOnce)
{
    save_generated_project(dir_.path().string() + "/", 8);
    count_plan_drawings();
    for (bool by_command : {true, false}) {
        SCOPED_TRACE(by_command ? "opened by the command" : "opened as the regression run opens");
        plan_drawings_ = 0;
        if (by_command) {
            project_state().chosen_dir = dir_.path().string() + "/";
            project_state().chosen_name = "JOB";
            openproj_cmd(main, 0);
        } else {
            program_dirs().project_name = "JOB";
            ASSERT_EQ(openproj(main), 1);
        }
        ASSERT_EQ(project_flags().project_open, 1);
        ASSERT_TRUE(worldmap_exists());
        EXPECT_EQ(plan_drawings_, by_command ? 1 : 0);
        drv.pump();  // painted
        EXPECT_EQ(plan_drawings_, 1);
        const std::vector<std::uint32_t> shown = plancheck::backbuffer_pixels(HDC_WORLDMAP);
        EXPECT_GT(inked(shown), 100);
        EXPECT_EQ(plancheck::differing(shown, map_after_fresh_drawing()), 0u);
        ASSERT_EQ(closeproj(main, CLOSE_DISCARD), 1);
    }
    install_coverage_drawing();
}

// The map's picture is kept while the plan's records, the map's size and
// the colours stay the same: zooms and scrolls of the plan view only move
// its outline. Whether kept or drawn again, every picture is the one a
// fresh drawing of the map shows.
TEST_F(WorldMap, ItsKeptPictureIsTheFreshOneAfterZoomsScrollsEditsAndColours)
{
    save_generated_project(dir_.path().string() + "/", 8);
    program_dirs().project_name = "JOB";
    ASSERT_EQ(openproj(main), 1);
    drv.pump();
    square_map(120);
    redraw_view(1, 1);
    const WORLD_WINDOW start = planview_window();
    const double w = start.xmax - start.xmin, h = start.ymax - start.ymin;
    struct Step {
        const char* what;
        std::function<void()> change;
        int drawn_again;  // the picture is drawn from the records again (-1: either)
    } steps[] = {
        {"zoom in", [&] { set_view(WORLD_WINDOW{start.xmax - w / 4, start.ymax - h / 4, start.xmin + w / 4,
                                                start.ymin + h / 4}); redraw_view(0, 1); }, 0},
        {"scroll", [&] { set_view(WORLD_WINDOW{start.xmax - w / 8, start.ymax - h / 2, start.xmin + w * 3 / 8,
                                               start.ymin}); redraw_view(0, 1); }, 0},
        {"full redraw of the same plan", [] { redraw_view(1, 1); }, -1},
        {"a section moved", [] {
             SECT_NODE* node = sect_node_numbered(3);
             ASSERT_NE(node, nullptr);
             for (POINT_REC& p : node->points[0])
                 p.x += 500;
             project_changed();
             redraw_view(1, 1); }, 1},
        {"zoom out", [&] { set_view(start); redraw_view(0, 1); }, 0},
        {"the map made larger", [&] { square_map(150); worldmap_draw(); }, 1},
        {"the screen colour", [] { program_settings().colors.screen = CI_BLACK; worldmap_draw(); }, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const std::size_t drawn = worldmap_pictures_drawn();
        step.change();
        if (step.drawn_again >= 0) {
            EXPECT_EQ(worldmap_pictures_drawn() > drawn, step.drawn_again == 1);
        }
        const std::vector<std::uint32_t> shown = plancheck::backbuffer_pixels(HDC_WORLDMAP);
        ASSERT_FALSE(shown.empty());
        EXPECT_GT(inked(shown), 50);
        worldmap_forget_picture();
        worldmap_draw();
        EXPECT_EQ(plancheck::differing(shown, plancheck::backbuffer_pixels(HDC_WORLDMAP)), 0u);
    }
}

TEST_F(WorldMap, SettingsReadBackWithConfigparser)
{
    if (std::system("/usr/bin/python3 -c 'import configparser' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no python3";
    open_project();
    ASSERT_TRUE(worldmap_exists());
    SetWindowPos(worldmap_window(), nullptr, 77, 66, 150, 140, SWP_NOZORDER);
    program_settings().windows.worldmap_mode = 1;
    shelltest::finish(main);
    main = nullptr;
    std::string out = dir_.file("map.txt");
    std::string script = dir_.file("read.py");
    std::ofstream(script) << "import configparser, sys\n"
                             "p = configparser.ConfigParser(interpolation=None, strict=True)\n"
                             "p.optionxform = str\n"
                             "with open(sys.argv[1], encoding='cp1252') as f:\n"
                             "    p.read_file(f)\n"
                             "with open(sys.argv[2], 'w') as o:\n"
                             "    for k, v in p['VANTREL'].items():\n"
                             "        if k.startswith('worldmap_'):\n"
                             "            o.write(k + ' ' + v + '\\n')\n";
    std::string command = "/usr/bin/python3 '" + script + "' '" + ini_file_path() + "' '" + out + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::map<std::string, std::string> keys;
    std::ifstream in(out);
    std::string k, v;
    while (in >> k >> v)
        keys[k] = v;
    // Main window destruction keeps the map wanted and writes where it was.
    EXPECT_EQ(keys["worldmap_show"], "1");
    EXPECT_EQ(keys["worldmap_x"], "77");
    EXPECT_EQ(keys["worldmap_y"], "66");
    EXPECT_EQ(keys["worldmap_width"], "150");
    EXPECT_EQ(keys["worldmap_height"], "140");
    EXPECT_EQ(keys["worldmap_mode"], "1");
}

TEST_F(WorldMap, UniformScaleFromTheWiderSide)
{
    open_project();
    // The drawing twice as wide as high: 8000 x 4000.
    set_world_corner(8000, 4000);
    set_view(WORLD_WINDOW{3000, 2000, 1000, 1000});
    ASSERT_DOUBLE_EQ(scroll_state().range_x, 8000.0);
    ASSERT_DOUBLE_EQ(scroll_state().range_y, 4000.0);
    square_map(100);
    int w = 0, h = 0;
    double s = 0;
    ASSERT_TRUE(worldmap_geometry(w, h, s));
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 100);
    EXPECT_DOUBLE_EQ(s, 80.0);
    // The lower half lies beyond the drawing: row 50 is y 4000.
    EXPECT_DOUBLE_EQ(50 * s, 4000.0);
    // The map replays the solid lines of the display list in thin pens:
    // a red solid line across the drawing shows, a dotted one and a text
    // do not, and the lower half stays empty.
    HDC mem = CreateCompatibleDC(nullptr);
    SelectObject(mem, line_pen(CI_RED));
    dlist_record(1);
    dlist_add_line(mem, PNT2D{7900, 1000, 0}, PNT2D{100, 1000, 0}, 0);
    dlist_add_line(mem, PNT2D{7900, 3000, 0}, PNT2D{100, 3000, 0}, 1);
    dlist_add_text(mem, PNT2D{4000, 2000, 0}, "ROOF", 5);
    dlist_record(0);
    DeleteDC(mem);
    WORLD_WINDOW active = view_window().world;
    worldmap_draw();
    EXPECT_EQ(view_window().world.xmax, active.xmax);  // the plan's mapping kept
    HDC dc = GetDC(worldmap_window());
    COLORREF background = colorindex_torgb(program_settings().colors.screen);
    auto red_in_row = [&](int y) {
        int n = 0;
        for (int x = 0; x < w; ++x)
            n += GetPixel(dc, x, y) == colorindex_torgb(CI_RED);
        return n;
    };
    int row_solid = static_cast<int>(1000 / s + 0.5), row_dotted = static_cast<int>(3000 / s + 0.5);
    EXPECT_GT(red_in_row(row_solid) + red_in_row(row_solid - 1) + red_in_row(row_solid + 1), 80);
    EXPECT_EQ(red_in_row(row_dotted) + red_in_row(row_dotted - 1) + red_in_row(row_dotted + 1), 0);
    int marked = 0;
    for (int y = 52; y < h; ++y)
        for (int x = 0; x < w; ++x)
            marked += GetPixel(dc, x, y) != background;
    EXPECT_EQ(marked, 0);
    ReleaseDC(worldmap_window(), dc);
    dlist_free();
}

TEST_F(WorldMap, PanningStopsAtTheRangesEdge)
{
    open_project();
    square_map(100);
    set_view(WORLD_WINDOW{3000, 2000, 2000, 1500});
    program_settings().windows.worldmap_mode = 1;  // Pan
    HWND m = worldmap_window();
    int w = 0, h = 0;
    double s = 0;
    ASSERT_TRUE(worldmap_geometry(w, h, s));
    // Pressed at the map's top-right corner (world 0, 0), dragged along.
    drv.mouse_down(m, w - 1, 0);
    EXPECT_DOUBLE_EQ(planview_window().xmin, 0.0);
    EXPECT_DOUBLE_EQ(planview_window().ymin, 0.0);
    EXPECT_DOUBLE_EQ(planview_window().xmax, 1000.0);  // width kept
    drv.mouse_move(m, 0, h - 1);  // the far corner
    EXPECT_DOUBLE_EQ(planview_window().xmax, w * s);
    EXPECT_DOUBLE_EQ(planview_window().ymax, h * s);
    EXPECT_DOUBLE_EQ(planview_window().ymax - planview_window().ymin, 500.0);
    drv.mouse_up(m, 0, h - 1);
    program_settings().windows.worldmap_mode = 0;
}

TEST_F(WorldMap, ZoomRectanglesBothWaysAndCancelled)
{
    open_project();
    square_map(100);
    set_view(WORLD_WINDOW{3000, 2000, 2000, 1500});
    HWND m = worldmap_window();
    drv.click(m, 30, 20);
    drv.mouse_move(m, 60, 45);
    drv.click(m, 60, 45);
    WORLD_WINDOW forward = planview_window();
    set_view(WORLD_WINDOW{3000, 2000, 2000, 1500});
    drv.click(m, 60, 45);
    drv.click(m, 30, 20);
    WORLD_WINDOW backward = planview_window();
    EXPECT_TRUE(near(forward.xmax, backward.xmax) && near(forward.ymin, backward.ymin));
    int w = 0, h = 0;
    double s = 0;
    ASSERT_TRUE(worldmap_geometry(w, h, s));
    EXPECT_LE(forward.xmin, (1.0 - 60.0 / w) * w * s + 1e-6);
    EXPECT_GE(forward.xmax, (1.0 - 30.0 / w) * w * s - 1e-6);
    // A right click during a rectangle cancels it (no menu), and the next
    // left click starts a fresh one.
    set_view(WORLD_WINDOW{3000, 2000, 2000, 1500});
    drv.click(m, 30, 20);
    drv.click(m, 50, 50, VK_RBUTTON);
    EXPECT_DOUBLE_EQ(planview_window().xmax, 3000.0);
    drv.click(m, 10, 10);
    EXPECT_DOUBLE_EQ(planview_window().xmin, 2000.0);
    drv.click(m, 10, 10, VK_RBUTTON);
    EXPECT_DOUBLE_EQ(planview_window().xmax, 3000.0);
}

TEST_F(WorldMap, WithoutAProjectClicksDoNothing)
{
    ASSERT_FALSE(worldmap_exists());
    worldmap_create();
    ASSERT_TRUE(worldmap_exists());
    WORLD_WINDOW before = planview_window();
    drv.click(worldmap_window(), 30, 30);
    drv.click(worldmap_window(), 40, 40);
    drv.click(worldmap_window(), 40, 40, VK_RBUTTON);  // no menu either
    EXPECT_EQ(planview_window().xmax, before.xmax);
    // The strip's halves choose the mode.
    HWND strip = GetWindow(worldmap_window(), GW_CHILD);
    ASSERT_NE(strip, nullptr);
    RECT c{};
    GetClientRect(strip, &c);
    drv.click(strip, c.right - 5, 5);
    EXPECT_EQ(program_settings().windows.worldmap_mode, 1);
    drv.click(strip, 5, 5);
    EXPECT_EQ(program_settings().windows.worldmap_mode, 0);
    worldmap_destroy();
}

// ---- The hint window ----

TEST_F(WorldMap, HintsBesideSelectionBarButtons)
{
    HWND hint = shell_state().smartmouse;
    HWND bar = giline_window();
    const SMARTMOUSE_STATE& s = smartmouse_state();
    RECT b0 = giline_button_rect(0), b1 = giline_button_rect(1);
    auto hover = [&](HWND w, int x, int y) {
        SendMessageA(hint, UM_TIPHOVER, reinterpret_cast<WPARAM>(w), MAKELPARAM(x, y));
    };
    hover(bar, b0.left + 3, b0.top + 3);
    ASSERT_EQ(s.hidden, 0);
    EXPECT_TRUE(IsWindowVisible(hint));
    EXPECT_EQ(s.source, HINT_SELBAR);
    EXPECT_EQ(s.text, "Select Section");
    POINT at{b0.left + 3, b0.top + 3};
    ClientToScreen(bar, &at);
    RECT r{};
    GetWindowRect(hint, &r);
    EXPECT_EQ(r.left, at.x + 20);
    EXPECT_EQ(r.top, at.y + 20);
    // Within the button nothing moves or repaints; the next one at once.
    int shows = s.shows;
    hover(bar, b0.left + 6, b0.top + 5);
    EXPECT_EQ(s.shows, shows);
    hover(bar, b1.left + 3, b1.top + 3);
    EXPECT_EQ(s.shows, shows + 1);
    EXPECT_EQ(s.index, 1);
    // Off the buttons, over another window, or touched: gone.
    hover(main, 5, 5);
    EXPECT_EQ(s.hidden, 1);
    EXPECT_FALSE(IsWindowVisible(hint));
    hover(bar, b0.left + 3, b0.top + 3);
    SendMessageA(hint, WM_SETCURSOR, reinterpret_cast<WPARAM>(hint), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(s.hidden, 1);

    // A mode starting takes a showing hint away; none while it runs, nor
    // with the setting off.
    hover(bar, b0.left + 3, b0.top + 3);
    ASSERT_EQ(s.hidden, 0);
    start_mode(40, 0);
    EXPECT_EQ(s.hidden, 1);
    EXPECT_FALSE(IsWindowVisible(hint));
    set_current_mode(40);
    hover(bar, b0.left + 3, b0.top + 3);
    EXPECT_EQ(s.hidden, 1);
    set_current_mode(0);
    program_settings().smartmouse = 0;
    hover(bar, b0.left + 3, b0.top + 3);
    EXPECT_EQ(s.hidden, 1);
    program_settings().smartmouse = 1;
    hover(bar, b0.left + 3, b0.top + 3);
    EXPECT_EQ(s.hidden, 0);
    SendMessageA(hint, UM_TIPHIDE, 0, 0);
    EXPECT_EQ(s.hidden, 1);
}

TEST_F(WorldMap, HintNearTheBottomGoesAboveTheCursor)
{
    HWND hint = shell_state().smartmouse;
    HWND bar = giline_window();
    RECT work{};
    get_workarea(work);
    // The bar's button as if the cursor stood 10 pixels above the work
    // area's bottom.
    RECT b0 = giline_button_rect(0);
    SendMessageA(hint, UM_TIPHOVER, reinterpret_cast<WPARAM>(bar), MAKELPARAM(b0.left + 3, b0.top + 3));
    ASSERT_EQ(smartmouse_state().hidden, 0);
    RECT r{};
    GetWindowRect(hint, &r);
    int text_height = (r.bottom - r.top) - 6;
    POINT low{b0.left + 3, 0};
    ClientToScreen(bar, &low);
    POINT client{b0.left + 3, work.bottom - 10 - low.y};
    smartmouse_show(hint, bar, client);
    GetWindowRect(hint, &r);
    EXPECT_EQ(r.top, work.bottom - 10 - text_height - 26);
}
