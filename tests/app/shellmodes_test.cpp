// The plan view's own modes in the running shell: the selection bar's pick
// mode 14, the Reference Point mode 15 over a drawing mode, the two-point
// pick, the list walk and detail selection, "SelectDlg" and the end of a
// mode with its undo entry.
#include <string>
#include <vector>

#include "planview/modes/appmsg.h"
#include "planview/draw/drawobjects.h"
#include "planview/modes/inputpnt.h"
#include "planview/modes/pickdist.h"
#include "planview/bars/prompt.h"
#include "planview/draw/rubberband.h"
#include "planview/draw/screendraw.h"
#include "planview/bars/selbar.h"
#include "planview/modes/shellmodes.h"
#include "planview/hooks/viewhooks.h"
#include "planview/modes/walks.h"
#include "editing/modetable.h"
#include "geometry/plan_scale.h"
#include "geometry/view3d.h"
#include "model/dimen.h"
#include "model/points.h"
#include "model/shellhooks.h"
#include "model/settings.h"
#include "model/undo.h"
#include "platform/dialog.h"
#include "platform/menu.h"
#include "tests/app/shell_fixture.h"
#include "tests/model/store_fixture.h"
#include "tests/support/plan_check.h"
#include "tests/support/temp_dir.h"

namespace {

class ShellModes : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        saved_ = program_settings();
    }
    void TearDown() override
    {
        for (SUBMODE s : {SUBMODE_SELECTDETAIL, SUBMODE_SELECT, SUBMODE_OBJECTWALK})
            register_submode(s, nullptr);
        view_hooks() = VIEW_HOOKS{};
        ref_point() = REF_POINT{};
        program_settings() = saved_;
        ShellTest::TearDown();
    }
    // A project with the plan at 10 world units a pixel, the real modes
    // 14 and 15 and the walks.
    void start_with_project()
    {
        start();
        open_new_project(dir_.path().string() + "/");
        const RECT& a = shell_state().plan_area;
        WORLD_WINDOW w{1000 + 10.0 * (a.right - a.left), 1000 + 10.0 * (a.bottom - a.top), 1000, 1000};
        planview_window() = w;
        set_worldwindow(w.xmax, w.ymax, w.xmin, w.ymin);
        set_plan_scale(0.125);
        install_shellmodes();
        program_settings().attachmode = 0;
        SetFocus(main);
        planview_redraw(1, 1);
    }
    // A click on the plan at a client pixel, straight to the main window
    // (the tool strips may lie over the plan's edge in a small window).
    void click_plan(POINT p, int button = VK_LBUTTON)
    {
        LPARAM at = MAKELPARAM(p.x, p.y);
        SendMessageA(main, WM_MOUSEMOVE, 0, at);
        UINT down = button == VK_RBUTTON ? WM_RBUTTONDOWN : WM_LBUTTONDOWN;
        UINT up = button == VK_RBUTTON ? WM_RBUTTONUP : WM_LBUTTONUP;
        SendMessageA(main, down, button == VK_RBUTTON ? MK_RBUTTON : MK_LBUTTON, at);
        SendMessageA(main, up, 0, at);
        drv.pump();
    }
    static POINT pixel(double x, double y)
    {
        std::int32_t sx = 0, sy = 0;
        worldtoscreen(x, y, sx, sy);
        return POINT{sx, sy};
    }
    // The plan drawn afresh (as after opening) with the running mode told.
    static void settle() { planview_redraw(1, 1); }
    std::string current_name() const { return current_section()->rec.name; }
    HCURSOR class_cursor() const { return reinterpret_cast<HCURSOR>(GetClassLongPtrA(main, GCLP_HCURSOR)); }
    bool menus_enabled() const
    {
        HMENU bar = GetMenu(main);
        for (int i = 0; i < GetMenuItemCount(bar); ++i)
            if (GetMenuState(bar, static_cast<UINT>(i), MF_BYPOSITION) & MF_GRAYED)
                return false;
        return true;
    }

    TempDir dir_;
    PROGRAM_SETTINGS saved_;
};

TEST_F(ShellModes, SectionPickSelectsTheRoofUnderTheClickOrTheProject)
{
    start_with_project();
    add_outline_section("BARN", SK_REGULAR, {1500, 1500, 2500, 1500, 2500, 2500, 1500, 2500});
    add_outline_section("SHED", SK_REGULAR, {3000, 1200, 4000, 1200, 4000, 2000});
    // Clicking the current section changes nothing.
    start_mode(14, 0);
    EXPECT_EQ(current_mode(), 14);
    EXPECT_EQ(prompt_text(), "SELECT ROOF SECTION");
    EXPECT_FALSE(menus_enabled());
    POINT shed = pixel(3900, 1300);
    click_plan(shed);
    EXPECT_EQ(current_mode(), 0);
    EXPECT_EQ(current_name(), "SHED");
    EXPECT_TRUE(menus_enabled());
    EXPECT_EQ(prompt_text(), "");
    // Another roof becomes current, the reference point at its first point.
    start_mode(14, 0);
    POINT barn = pixel(2000, 2000);
    click_plan(barn);
    EXPECT_EQ(current_name(), "BARN");
    EXPECT_EQ(ref_point().x, 1500);
    EXPECT_EQ(ref_point().y, 1500);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
    // Off every roof: the project.
    start_mode(14, 0);
    POINT off = pixel(5000, 3000);
    click_plan(off);
    EXPECT_EQ(current_name(), "PROJECT");
    // A right click backs out.
    start_mode(14, 0);
    click_plan(barn, VK_RBUTTON);
    EXPECT_EQ(current_mode(), 0);
    EXPECT_EQ(current_name(), "PROJECT");
}

TEST_F(ShellModes, DetailPickWithoutDetailsEndsWithItsMessage)
{
    start_with_project();
    add_outline_section("BARN", SK_REGULAR, {1500, 1500, 2500, 1500, 2500, 2500});
    drv.expect_msgbox(IDOK, "No Details Exist for the Current Section!");
    start_mode(14, 1);
    EXPECT_EQ(drv.pending(), 0u);
    EXPECT_EQ(current_mode(), 0);
    EXPECT_TRUE(menus_enabled());
    EXPECT_EQ(giline_button_pressed(1), 0);
}

TEST_F(ShellModes, DetailPickOffersTheSectionChooserOverTheProject)
{
    start_with_project();
    add_outline_section("BARN", SK_REGULAR, {1500, 1500, 2500, 1500, 2500, 2500});
    add_outline_section("SHED", SK_REGULAR, {3000, 1200, 4000, 1200, 4000, 2000});
    start_sec(0, 0);  // the project itself: no details of its own
    drv.expect_dialog("RoofListDlg", [](test::DialogModal& d) {
        EXPECT_EQ(d.items(100).size(), 2u);
        d.cancel();
    });
    start_mode(14, 1);
    EXPECT_EQ(drv.pending(), 0u);
    EXPECT_EQ(current_mode(), 0);
    EXPECT_EQ(current_name(), "PROJECT");
}

TEST_F(ShellModes, AFullRedrawTellsThe3DViewItsSceneIsOld)
{
    start_with_project();
    add_outline_section("BARN", SK_REGULAR, {1500, 1500, 2500, 1500, 2500, 2500});
    view3d_state().rebuild_requested = 0;
    planview_redraw(0, 0);  // a replay: the plan did not change
    EXPECT_EQ(view3d_state().rebuild_requested, 0);
    planview_redraw(1, 0);
    EXPECT_EQ(view3d_state().rebuild_requested, 1);
}

TEST_F(ShellModes, DetailPickTakesTheRunClickedThroughTheSelection)
{
    start_with_project();
    add_outline_section("SHED", SK_REGULAR, {3000, 1200, 4000, 1200, 4000, 2000});
    int prev = -1;
    for (double x : {3200.0, 3600.0}) {
        int a = add_pnt(PL_DETAILS, x, 1300, 0, -1, 0, 0, 0, prev, -1);
        int b = add_pnt(PL_DETAILS, x, 1700, 0, -1, 0, 0, 0, a, -1);
        prev = add_pnt(PL_DETAILS, SEPARATOR_X, -1, 0, -1, 0, 0, 0, b, -1);
    }
    settle();
    start_mode(14, 1);
    EXPECT_EQ(selectdetail_active(), 1);
    EXPECT_EQ(prompt_text(), "SELECT DETAIL (F2 to walk through list)");
    // Beside every run: nothing changes, the selection goes on.
    POINT beside = pixel(3400, 1500);
    drv.click(main, beside.x, beside.y);
    EXPECT_EQ(selectdetail_active(), 1);
    EXPECT_EQ(current_mode(), 14);
    POINT run = pixel(3600, 1500);
    drv.click(main, run.x, run.y);
    EXPECT_EQ(current_detail(), 1);
    EXPECT_EQ(selectdetail_active(), 0);
    EXPECT_EQ(current_mode(), 0);
    // The F2 walk of the runs wraps both ways.
    start_mode(14, 1);
    drv.key(VK_F2);
    drv.key(VK_TAB, test::Shift);  // 0 back to 1
    drv.key(VK_TAB);                // and on to 0
    drv.key(VK_TAB, test::Shift);
    drv.key(VK_RETURN);
    EXPECT_EQ(current_detail(), 1);
    EXPECT_EQ(current_mode(), 0);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

// A drawing mode with a rubber line from the first point to the cursor,
// as the drawing modes keep one.
PNT2D g_first{0, 0, 0}, g_end{0, 0, 0};
void rubber_mode(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    auto toggle = [] {
        if (HDC dc = init_mem_hdc(HDC_PLANVIEW, -1)) {
            xor_line(dc, g_first.x, g_first.y, g_end.x, g_end.y, 0);
            release_mem_hdc(dc, HDC_PLANVIEW, -1);
        }
    };
    switch (msg) {
    case UM_STARTMODE:
    case UM_RESETCURSOR:
        set_modecursor(CURSOR_CROSS);
        if (msg == UM_STARTMODE) {
            set_prompt("INPUT SECOND POINT");
            toggle();
        }
        break;
    case WM_MOUSEMOVE:
        toggle();
        screentoworld(static_cast<std::int16_t>(LOWORD(lparam)), static_cast<std::int16_t>(HIWORD(lparam)), g_end.x,
                      g_end.y);
        toggle();
        break;
    case UM_REDRAWTEMP: toggle(); break;
    case WM_KEYDOWN:
        if (wparam == 'R')
            start_mode(15, 0);
        break;
    case UM_ENDMODE:
        toggle();
        mode_finish_ui(0, 2000);
        break;
    default: break;
    }
}

TEST_F(ShellModes, ReferencePointOverADrawingModeGivesItBackWithItsRubberBand)
{
    start_with_project();
    add_outline_section("BARN", SK_REGULAR, {1500, 1500, 2500, 1500, 2500, 2500, 1500, 2500});
    modetest::react(40, rubber_mode);
    SetFocus(main);
    g_first = PNT2D{2000, 2000, 0};
    g_end = g_first;
    POINT c = pixel(3000, 3000);
    drv.mouse_move(main, c.x, c.y);
    SendMessageA(main, WM_COMMAND, 2000, 0);
    ASSERT_EQ(current_mode(), 40);
    drv.mouse_move(main, c.x, c.y);
    const HCURSOR cross = class_cursor();
    settle();  // the plan afresh, the band drawn again by the mode
    const REF_POINT before = ref_point();
    const auto with_band = plancheck::plan_pixels();
    drv.key('R');
    ASSERT_EQ(current_mode(), 15);
    EXPECT_EQ(prompt_text(), "SELECT REFERENCE POINT (F2 to walk through list)");
    // A click away from every point does nothing.
    drv.click(main, c.x, c.y);
    EXPECT_EQ(current_mode(), 15);
    // A click on a corner takes it: the reference point, the cursor on it,
    // and the drawing mode back with prompt, cursor and rubber band.
    POINT corner = pixel(2500, 2500);
    drv.click(main, corner.x + 3, corner.y - 2);
    EXPECT_EQ(ref_point().x, 2500);
    EXPECT_EQ(ref_point().y, 2500);
    EXPECT_EQ(current_mode(), 40);
    EXPECT_EQ(prompt_text(), "INPUT SECOND POINT");
    EXPECT_EQ(class_cursor(), cross);
    POINT cursor{};
    GetCursorPos(&cursor);
    ScreenToClient(main, &cursor);
    EXPECT_EQ(cursor.x, corner.x);
    EXPECT_EQ(cursor.y, corner.y);
    // The band follows the cursor again: back where it was, the plan is as
    // it was before mode 15 apart from the reference point marker.
    drv.mouse_move(main, c.x, c.y);
    move_refpoint_marked(before.x, before.y);
    EXPECT_EQ(plancheck::differing(plancheck::plan_pixels(), with_band), 0u);
    end_mode();
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
    // A right click in mode 15 leaves the reference point where it was.
    ref_point() = REF_POINT{1500, 1500};
    SendMessageA(main, WM_COMMAND, 10703, 0);
    ASSERT_EQ(current_mode(), 15);
    drv.click(main, corner.x, corner.y, VK_RBUTTON);
    EXPECT_EQ(current_mode(), 0);
    EXPECT_EQ(ref_point().x, 1500);
    EXPECT_TRUE(menus_enabled());
}

TEST_F(ShellModes, TwoPointPick)
{
    start_with_project();
    const std::string long_caption(90, 'W');
    pickdist_start(long_caption.c_str(), PICKDIST_LINE);
    EXPECT_EQ(pickdist_state().caption.size(), 79u);
    EXPECT_EQ(prompt_text(), "INPUT FIRST POINT OF " + std::string(79, 'W'));
    // Whole feet from the first point (12.5 world units, 1.25 pixels).
    program_settings().snapval = 12;
    struct Case {
        int kind;
        double x1, y1, x2, y2;  // feet from (1000, 1000) world
        double a, b;
    };
    const Case cases[] = {
        {PICKDIST_LINE, 100, 100, 103, 104, 5, 0},
        {PICKDIST_RECT, 103, 104, 100, 100, 3, 4},  // lower right to upper left
        {PICKDIST_RECT, 100, 100, 100, 100, 0, 0},
    };
    for (const Case& c : cases) {
        pickdist_start("WIDTH", c.kind);
        POINT p = pixel(1000 + 12.5 * c.x1, 1000 + 12.5 * c.y1);
        POINT q = pixel(1000 + 12.5 * c.x2, 1000 + 12.5 * c.y2);
        double a = -1, b = -1;
        EXPECT_EQ(pickdist_click(p.x, p.y, a, b), 0);
        EXPECT_EQ(prompt_text(), "INPUT SECOND POINT OF WIDTH");
        pickdist_mousemove(q.x, q.y);
        ASSERT_EQ(pickdist_click(q.x, q.y, a, b), 1);
        EXPECT_NEAR(a, c.a, 1e-9);
        EXPECT_NEAR(b, c.b, 1e-9);
        EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
    }
    // A right click in step 1 leaves no figure and no marker.
    program_settings().attachmode = 1;
    add_outline_section("BARN", SK_REGULAR, {1500, 1500, 2500, 1500, 2500, 2500});
    settle();
    const auto clean = plancheck::plan_pixels();
    pickdist_start("RECTANGLE", PICKDIST_RECT);
    POINT p = pixel(2500, 1500);
    double a = 0, b = 0;
    pickdist_click(p.x + 2, p.y, a, b);
    EXPECT_EQ(pickdist_state().x1, 2500);  // attached to the corner
    pickdist_mousemove(p.x + 40, p.y + 30);
    EXPECT_GT(plancheck::differing(plancheck::plan_pixels(), clean), 0u);
    pickdist_erase();
    EXPECT_EQ(plancheck::differing(plancheck::plan_pixels(), clean), 0u);
}

TEST_F(ShellModes, SelectDlgLaysOutTheButtonsOfTheMask)
{
    start();
    drv.expect_dialog("SelectDlg", [](test::DialogModal& d) {
        HWND dlg = GetParent(d.item(IDCANCEL));
        // Where a control stands, in pixels of the dialog's client area,
        // against the place given in dialog units.
        auto at = [&](int id) {
            RECT r{};
            GetWindowRect(d.item(id), &r);
            POINT tl{r.left, r.top};
            ScreenToClient(dlg, &tl);
            return tl;
        };
        auto units = [&](int x, int y) {
            RECT r{x, y, x, y};
            MapDialogRect(dlg, &r);
            return POINT{r.left, r.top};
        };
        EXPECT_FALSE(d.exists(100));
        EXPECT_EQ(d.text(102), "&Low Area");
        EXPECT_EQ(at(102).x, units(20, 20).x);
        EXPECT_EQ(at(102).y, units(20, 20).y);
        EXPECT_EQ(at(103).y, units(20, 40).y);
        EXPECT_EQ(at(IDCANCEL).x, units(50, 66).x);
        EXPECT_EQ(at(IDCANCEL).y, units(50, 66).y);
        RECT client{};
        GetClientRect(dlg, &client);
        EXPECT_EQ(client.right, units(140, 114).x);
        EXPECT_EQ(client.bottom, units(140, 114).y);
        d.click(103);
    });
    int list = -1;
    EXPECT_EQ(selectdlg_getlist(main, 6, list), 1);
    EXPECT_EQ(list, PL_DETAILS);
    drv.expect_dialog("SelectDlg", [](test::DialogModal& d) { d.cancel(); });
    EXPECT_EQ(selectdlg_getlist(main, 0xF, list), 0);
}

// A mode that walks the outline's edges with F2 and keeps the answer.
int g_walk_answer = -1;
void walking_mode(HWND, UINT msg, WPARAM wparam, LPARAM)
{
    if (msg == WM_KEYDOWN && wparam == VK_F2)
        walklist_start(PL_OUTLINE, 1, 0);
    else if (msg == UM_WALKDONE)
        g_walk_answer = static_cast<int>(LOWORD(wparam));
}

TEST_F(ShellModes, EdgeWalkMarksTheClosingEdgeFirstAndWrapsBothWays)
{
    start_with_project();
    add_outline_section("BARN", SK_REGULAR, {1500, 1500, 2500, 1500, 2500, 2500, 1500, 2500});
    settle();
    modetest::react(56, walking_mode);
    SetFocus(main);
    SendMessageA(main, WM_COMMAND, 2400, 0);
    ASSERT_EQ(current_mode(), 56);
    struct Step {
        int key;
        unsigned mods;
        double x, px;  // the walked point's and its partner's x
        double y, py;
    };
    // Forwards from the closing edge (last to first), back over the start.
    const Step steps[] = {
        {0, 0, 1500, 1500, 1500, 2500},       {VK_TAB, 0, 2500, 1500, 1500, 1500},
        {VK_TAB, test::Shift, 1500, 1500, 1500, 2500}, {VK_TAB, test::Shift, 1500, 2500, 2500, 2500},
    };
    for (const Step& s : steps) {
        g_walk_answer = -1;
        drv.key(VK_F2);
        ASSERT_EQ(selectmode_active(), 1);
        EXPECT_EQ(prompt_text(), "[<Shift>] <Tab> Next Point, <Enter> Accept, <Esc> Quit");
        // Replay the steps up to this one.
        for (const Step& t : steps) {
            if (&t == &s + 1)
                break;
            if (t.key)
                drv.key(t.key, t.mods);
        }
        drv.key(VK_RETURN);
        EXPECT_EQ(g_walk_answer, 1);
        EXPECT_EQ(selectmode_active(), 0);
        POINT_REC p, q;
        walklist_get_point(p);
        walklist_get_partnerpoint(q);
        EXPECT_EQ(p.x, s.x);
        EXPECT_EQ(p.y, s.y);
        EXPECT_EQ(q.x, s.px);
        EXPECT_EQ(q.y, s.py);
    }
    // Esc answers 0; a redraw, then the end of the mode, leave a clean plan.
    drv.key(VK_F2);
    planview_redraw(0, 1);
    drv.key(VK_ESCAPE);
    EXPECT_EQ(g_walk_answer, 0);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
    // Ending the mode under a running walk ends the walk with it.
    drv.key(VK_F2);
    ASSERT_EQ(walk_running(), 1);
    end_mode();
    EXPECT_EQ(walk_running(), 0);
    EXPECT_EQ(selectmode_active(), 0);
    EXPECT_EQ(current_mode(), 0);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

// A mode that changes the project (or not) and ends.
bool g_changes = false;
void editing_mode(HWND, UINT msg, WPARAM, LPARAM)
{
    if (msg == UM_STARTMODE) {
        if (g_changes) {
            add_pnt(PL_OUTLINE, 3000, 3000, 0, -1, 0, 0, 0, get_last_pnt(PL_OUTLINE), -1);
            project_changed();
        }
        end_mode();
    } else if (msg == UM_ENDMODE) {
        mode_finish_ui(0, 3001);
        mode_end_checkpoint(3001);
    }
}

TEST_F(ShellModes, AChangingModeLeavesOneUndoEntryWithItsMenuText)
{
    start_with_project();
    add_outline_section("BARN", SK_REGULAR, {1500, 1500, 2500, 1500, 2500, 2500});
    project_checkpoint(-1);
    settle();
    modetest::react(23, editing_mode);
    for (bool changes : {false, true, false}) {
        g_changes = changes;
        const int before = undo_list().position;
        SendMessageA(main, WM_COMMAND, 3001, 0);
        EXPECT_EQ(current_mode(), 0);
        EXPECT_EQ(undo_list().position, before + (changes ? 1 : 0)) << changes;
        if (changes) {
            EXPECT_EQ(undo_label(), "Change Roof Outline Add Point...");
        }
        EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
    }
}

}  // namespace

namespace {

// A mode whose F2 walks what g_walk_kind names, with the edge flag and the
// Shift option given.
int g_walk_kind = 0, g_walk_edge = 0, g_walk_shift = 0;
void any_walking_mode(HWND, UINT msg, WPARAM wparam, LPARAM)
{
    if (msg == WM_KEYDOWN && wparam == VK_F2)
        walklist_start(g_walk_kind, g_walk_edge, g_walk_shift);
    else if (msg == UM_WALKDONE)
        g_walk_answer = static_cast<int>(LOWORD(wparam));
}

TEST_F(ShellModes, WalksOfNotesDimensionsAndSinglePoints)
{
    start_with_project();
    // A note, two dimensions and a deleted dimension between them.
    auto add = [](DIMEN_KIND kind, char state, double x) {
        DIMEN_REC r;
        r.kind = kind;
        r.state = state;
        r.index = static_cast<std::int16_t>(dimen_list().size());
        r.x1 = x;
        r.y1 = 2000;
        r.x2 = x + 300;
        r.y2 = 2000;
        dimen_list().push_back(r);
    };
    add(DK_DIMENSION, DIMEN_LIVE, 1500);
    add(DK_NOTE, DIMEN_LIVE, 1800);
    add(DK_DIMENSION, DIMEN_DELETED, 2100);
    add(DK_DIMENSION, DIMEN_LIVE, 2400);
    // The plan shows them.
    settle();
    modetest::react(37, any_walking_mode);
    SendMessageA(main, WM_COMMAND, 6500, 0);
    ASSERT_EQ(current_mode(), 37);
    struct Case {
        int kind;
        std::vector<int> keys;  // Tab forwards, -Tab backwards
        double x1;
    };
    const Case cases[] = {
        {DK_DIMENSION, {}, 1500},        {DK_DIMENSION, {1}, 2400},   {DK_DIMENSION, {1, 1}, 1500},
        {DK_DIMENSION, {-1}, 2400},      {DK_NOTE, {1, 1}, 1800},
    };
    for (const Case& c : cases) {
        g_walk_kind = c.kind;
        g_walk_answer = -1;
        drv.key(VK_F2);
        EXPECT_EQ(prompt_text(), c.kind == DK_NOTE ? "[<Shift>] <Tab> Next Note, <Enter> Accept, <Esc> Quit"
                                                   : "[<Shift>] <Tab> Next Dimension, <Enter> Accept, <Esc> Quit");
        for (int k : c.keys)
            drv.key(VK_TAB, k < 0 ? test::Shift : test::NoMods);
        drv.key(VK_RETURN);
        EXPECT_EQ(g_walk_answer, 1);
        DIMEN_REC got;
        get_walked_dimnote(got);
        EXPECT_EQ(got.x1, c.x1);
        EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
    }
    // Nothing of the kind: an answer of 0 at once.
    g_walk_kind = DK_ARROW;
    g_walk_answer = -1;
    drv.key(VK_F2);
    EXPECT_EQ(g_walk_answer, 0);
    EXPECT_EQ(selectmode_active(), 0);

    // A one-point list: the partner is the point itself. Shift counts only
    // with the Shift option.
    add_outline_section("POST", SK_REGULAR, {3000, 3000});
    for (int option : {0, 1}) {
        g_walk_kind = PL_OUTLINE;
        g_walk_edge = 1;
        g_walk_shift = option;
        drv.key(VK_F2);
        drv.key(VK_RETURN, test::Shift);
        EXPECT_EQ(g_walk_answer, 1);
        POINT_REC p, q;
        walklist_get_point(p);
        walklist_get_partnerpoint(q);
        EXPECT_EQ(p.x, 3000);
        EXPECT_EQ(q.x, 3000);
        EXPECT_EQ(walklist_get_shift(), option);
    }
    // A detail walk with no current detail answers 0.
    g_walk_kind = PL_DETAILS;
    g_walk_answer = -1;
    drv.key(VK_F2);
    EXPECT_EQ(g_walk_answer, 0);
    dimen_list().clear();
    g_walk_edge = g_walk_shift = 0;
}

TEST_F(ShellModes, ReferencePointByAnOutlineWalk)
{
    start_with_project();
    add_outline_section("BARN", SK_REGULAR, {1500, 1500, 2500, 1500, 2500, 2500});
    settle();
    SendMessageA(main, WM_COMMAND, 10703, 0);
    ASSERT_EQ(current_mode(), 15);
    drv.expect_dialog("SelectDlg", [](test::DialogModal& d) { d.click(100); });
    drv.key(VK_F2);
    EXPECT_EQ(selectmode_active(), 1);
    drv.key(VK_TAB);
    drv.key(VK_RETURN);
    EXPECT_EQ(ref_point().x, 2500);
    EXPECT_EQ(ref_point().y, 1500);
    EXPECT_EQ(current_mode(), 0);
    EXPECT_TRUE(menus_enabled());
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
    // Cancelling the list choice ends the mode; the point stays.
    SendMessageA(main, WM_COMMAND, 10703, 0);
    drv.expect_dialog("SelectDlg", [](test::DialogModal& d) { d.cancel(); });
    drv.key(VK_F2);
    EXPECT_EQ(current_mode(), 0);
    EXPECT_EQ(ref_point().x, 2500);
}

TEST_F(ShellModes, ObjectPickMakesTheObjectCurrent)
{
    start_with_project();
    int current = -5;
    view_hooks().objects_pick = [](int, int, int& id, int& kind) {
        id = 9;
        kind = 2;
        return 1;
    };
    view_hooks().set_currentobject = [&](int id, int) { current = id; };
    start_mode(14, 2);
    EXPECT_EQ(prompt_text(), "SELECT OBJECT");
    POINT p = pixel(2000, 2000);
    drv.click(main, p.x, p.y);
    EXPECT_EQ(current, 9);
    EXPECT_EQ(current_mode(), 0);
    EXPECT_EQ(giline_button_pressed(2), 0);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

}  // namespace
