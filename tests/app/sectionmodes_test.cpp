// Whole-section edits driven through the whole shell on hips of 40 x 20 ft
// at 6 in 12: Copy with Move placing it, Move, Rotate, Mirror, Stretch with
// "StretchDlg" and Match Edge with "MatchEdgeDlg".
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/shell/mainwnd.h"
#include "planview/modes/inputpnt.h"
#include "planview/modes/modes.h"
#include "planview/bars/prompt.h"
#include "planview/modes/walks.h"
#include "editing/copyroof.h"
#include "editing/matchedge.h"
#include "editing/mirrorroof.h"
#include "editing/moveroof.h"
#include "editing/rotateroof.h"
#include "editing/stretch.h"
#include "estimating/planeresults.h"
#include "objects/editpoints.h"
#include "objects/objlists.h"
#include "estimating/sectlist.h"
#include "geometry/plan_scale.h"
#include "model/dirs.h"
#include "model/namelist.h"
#include "model/points.h"
#include "model/project.h"
#include "model/shellhooks.h"
#include "model/secinfo.h"
#include "model/sectnames.h"
#include "model/sections.h"
#include "model/settings.h"
#include "model/undo.h"
#include "platform/msgbox.h"
#include "tests/app/addroof_script.h"
#include "tests/app/hip_script.h"
#include "tests/app/shell_fixture.h"
#include "tests/geometry/store_roof.h"
#include "tests/support/plan_check.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace addroof_script;
using namespace hip_script;

// Plan feet grow to the right and upward while world x and y shrink in those directions, so a
// shift of 12 ft right and 6 ft up shows in stored points as -12 * u_ and -6 * u_.
constexpr double O = 200;  // model feet of the first hip's first corner

// Runs the real window procedure against a project in a temporary directory. A test stores its
// sections, makes one current, enters a mode with begin, then feeds it clicks, keys and queued
// dialog answers, and finally reads the section store, the undo list and the saved files. Many
// modes work on the current section, so it has to be set before begin.
class SectionModes : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The shell has to be running before a project is opened in it, and the mode procedures
        // are registered last, ahead of any command that enters one of them.
        start();
        open_new_project(dir_.path().string() + "/");
        prepare_detail_modes();
        for (auto [mode, proc] : std::vector<std::pair<int, MODEPROC>>{{MOVEROOF_MODE, cv_moveroof},
                                                                      {ROTATEROOF_MODE, cv_rotateroof},
                                                                      {MIRRORROOF_MODE, cv_mirrorroof},
                                                                      {STRETCH_MODE, cv_stretch},
                                                                      {MATCHEDGE_MODE, cv_matchedge}})
            register_modeproc(mode, proc);
        // The view is centred on the middle of the first hip, 20 ft along and 10 ft up from its
        // corner, so that the clicks of the tests fall inside the plan window.
        u_ = world_units_per_foot();
        view_about(store_world_x(O + 20), store_world_y(O + 10), 120);
    }

    // SendMessageA returns only after the command has been handled, and a modal dialog opened by
    // it runs inside that call. An answer to such a dialog must therefore be queued before begin;
    // the same holds for key.
    void begin(int command)
    {
        SendMessageA(main, WM_COMMAND, static_cast<WPARAM>(command), 0);
        drv.pump();
    }
    void key(int vk)
    {
        SendMessageA(main, WM_KEYDOWN, static_cast<WPARAM>(vk), 0);
        drv.pump();
    }
    // Only queues the answer: the lambda runs when the next CmdlineDlg opens. It captures the
    // strings by value because this function has returned by then. The first field is feet to the
    // right, the second feet upward.
    void answer_values(const std::string& h, const std::string& v)
    {
        drv.expect_dialog("CmdlineDlg", [h, v](test::DialogModal& d) {
            d.set_text(100, h);
            d.set_text(101, v);
            d.ok();
        });
    }
    void answer_value(const std::string& value)
    {
        drv.expect_dialog("CmdlineDlg", [value](test::DialogModal& d) {
            d.set_text(100, value);
            d.ok();
        });
    }
    // Needed just where a mode asks for the new name. Copying or mirroring a member of a chain
    // asks for none, and the copies get numbered names instead.
    void answer_name(const std::string& name)
    {
        drv.expect_dialog("RoofNameDlg", [name](test::DialogModal& d) {
            d.set_text(100, name);
            d.ok();
        });
    }
    // Gives -1 when no section has the name. Numbers are looked up afresh on each call, so a test
    // can go on using names after a mode has added or removed sections.
    static int number_of(const char* name)
    {
        const SECT_NODE* n = sect_node_named(name);
        return n ? n->rec.number : -1;
    }
    static void make_current(const char* name) { set_current_section(sect_node_named(name)); }
    static std::vector<POINT_REC> points(const char* name, int list) { return list_of(number_of(name), list); }
    // The areas of a section's planes, largest first (sq ft).
    static std::vector<double> areas(const char* name)
    {
        // The planes are derived data, so they are marked dirty and rebuilt from the stored points
        // first; otherwise the areas could be those from before the edit. They are measured on the
        // slope, not on the plan.
        project_flags().planes_dirty = 1;
        metaldata_to_view3d(0);
        std::vector<double> out;
        if (V3D_SECTLIST* node = find_coverage_node(number_of(name)))
            for (const V3D_POLYLIST& p : node->planes)
                out.push_back(plane_area(&p));
        // Sorting through reverse iterators puts the largest first, which lets two sections be
        // compared without regard to the order in which their planes were built.
        std::sort(out.rbegin(), out.rend());
        return out;
    }
    static double total(const std::vector<double>& a)
    {
        double t = 0;
        for (double v : a)
            t += v;
        return t;
    }
    std::string last_undo() const { return undo_label(undo_index()); }
    // Compares the plan as the mode left it with the same plan after a redraw. One differing pixel
    // means the mode left something behind, such as a drag outline, or failed to draw a change.
    void expect_fresh_plan()
    {
        const auto after = plancheck::plan_pixels();
        redraw_view(1, 1);
        EXPECT_EQ(plancheck::differing(after, plancheck::plan_pixels()), 0u);
    }
    // The stored files of the project, by name.
    std::map<std::string, std::string> saved_files()
    {
        // Saves the project first, so the bytes read below reflect the store as it is now. Every
        // call therefore writes the files again.
        begin(1100);
        std::map<std::string, std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(project_dir_path())) {
            const std::string name = e.path().filename().string();
            // rfind with position 0 is a prefix test. SECINFO.VNI does not begin with SECT and so
            // has to be named by itself.
            if (name == "FILE00.SEC" || name == "SECINFO.VNI" || name.rfind("SECT", 0) == 0) {
                // Binary mode keeps the bytes as they are; in text mode Windows would turn CR LF
                // into LF and stop at a Ctrl-Z byte.
                std::ifstream in(e.path(), std::ios::binary);
                out[name] = std::string(std::istreambuf_iterator<char>(in), {});
            }
        }
        return out;
    }
    // Every file saved before is saved again byte for byte.
    void expect_same_files(const std::map<std::string, std::string>& before)
    {
        // Saves a second time and looks up each earlier file by name. The ASSERT ends only this
        // helper, not the test that called it.
        const auto after = saved_files();
        for (const auto& [name, bytes] : before) {
            auto it = after.find(name);
            ASSERT_NE(it, after.end()) << name;
            EXPECT_EQ(it->second, bytes) << name;
        }
    }

    TempDir dir_;
    double u_ = 0;
};

// Takes dx and dy in world units and compares exactly, without tolerance, so the shift must be a
// plain addition to each coordinate. Heights and angles must not change. A size mismatch ends the
// helper before it can index past the shorter list.
void expect_shifted(const std::vector<POINT_REC>& moved, const std::vector<POINT_REC>& source, double dx, double dy)
{
    ASSERT_EQ(moved.size(), source.size());
    for (std::size_t i = 0; i < moved.size(); ++i) {
        // A separator record marks a break in the list and is no place on the plan: its x must
        // still be SEPARATOR_X after a move, because a shifted value would no longer be recognised
        // as a break.
        if (source[i].x == SEPARATOR_X) {
            EXPECT_EQ(moved[i].x, SEPARATOR_X);
            continue;
        }
        EXPECT_EQ(moved[i].x, source[i].x + dx) << i;
        EXPECT_EQ(moved[i].y, source[i].y + dy) << i;
        EXPECT_EQ(moved[i].z, source[i].z) << i;
        EXPECT_EQ(moved[i].angle, source[i].angle) << i;
    }
}

// Pairs the areas by position, which works because areas() returns them sorted. The tolerance of
// 0.01 sq ft covers expected values written with two decimals.
void expect_areas(const std::vector<double>& got, const std::vector<double>& want, double tol = 0.01)
{
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], tol) << i;
}

// At 6 in 12 a slope is sqrt(1.25) = 1.1180 times its plan area. Each long side covers (40 + 20) /
// 2 * 10 = 300 sq ft of plan, giving 335.41, and each hip end 20 * 10 / 2 = 100, giving 111.80.
const std::vector<double> HIP_AREAS = {335.41, 335.41, 111.80, 111.80};

// Copy makes the new section and then hands over to Move to place it, so the test follows both
// halves and expects them to count as a single undo entry.
TEST_F(SectionModes, CopyPlacedFiftyFeetRightWithItsCutout)
{
    store_hip("ROOF1", O, O);
    store_cutout("ROOF1C1", "ROOF1", O + 10, O + 2);
    make_current("ROOF1");
    // The plain hip has 894.43 sq ft. The cutout takes away 17.89, which is 16 sq ft of plan times
    // 1.1180, so this total also shows that the child section is counted.
    EXPECT_NEAR(total(areas("ROOF1")), 876.54, 0.01);
    const auto before = saved_files();
    const int entries = undo_count();

    // Queued ahead of the command because the name is asked while the command is still being
    // handled, before Move takes over.
    answer_name("ROOF2");
    begin(COPYROOF_COMMAND);
    ASSERT_EQ(current_mode(), MOVEROOF_MODE);
    ASSERT_NE(moveroof_state(), nullptr);
    EXPECT_EQ(moveroof_state()->sub, 1);
    EXPECT_EQ(prompt_text(), "POSITION ROOF SECTION    A (Adjust), R (Reference), L (Locator Point)");
    answer_values("50", "0");
    key('A');
    EXPECT_EQ(current_mode(), 0);

    ASSERT_NE(sect_node_named("ROOF2"), nullptr);
    // The child is reached through the link in the copied parent, which shows that the copy has a
    // child of its own and does not share the original's cutout.
    const SECT_NODE* child = sect_node_numbered(sect_node_named("ROOF2")->rec.first_child);
    ASSERT_NE(child, nullptr);
    EXPECT_STREQ(child->rec.name, "ROOF2C1");
    for (int list : {PL_OUTLINE, PL_LOWAREA, PL_DETAILS}) {
        // The copy lies 50 ft to the right, so its world x is smaller. All three point lists must
        // shift by the same amount, for the parent and the child alike.
        expect_shifted(points("ROOF2", list), points("ROOF1", list), -50 * u_, 0);
        expect_shifted(points("ROOF2C1", list), points("ROOF1C1", list), -50 * u_, 0);
    }
    expect_areas(areas("ROOF2"), areas("ROOF1"));
    EXPECT_NEAR(total(areas("ROOF2")), 876.54, 0.01);
    EXPECT_EQ(undo_count(), entries + 1);
    EXPECT_EQ(last_undo(), "Change Roof Outline Copy...");
    expect_fresh_plan();

    // Undone, the project is stored as it was.
    namelist_add("ROOF2", 0);
    // Both names are put in the list before the undo. ROOF2 stops existing with the undo and has
    // to leave the list, while ROOF1 stays, so one name remains.
    namelist_add("ROOF1", 0);
    begin(3405);
    EXPECT_EQ(sect_node_named("ROOF2"), nullptr);
    EXPECT_EQ(namelist_count(0), 1);
    EXPECT_EQ(namelist_contains("ROOF1", 0), 1);
    EXPECT_TRUE(namelist_is_empty(2));
    expect_same_files(before);
}

TEST_F(SectionModes, CopyLeftInPlaceWarnsAndAChainCopiesWhole)
{
    const int a = store_hip("A", O, O);
    const int b = store_hip("B", O + 40, O);
    store_connect_sections(a, b);
    make_current("B");
    begin(COPYROOF_COMMAND);  // a chain member: no name asked
    ASSERT_EQ(current_mode(), MOVEROOF_MODE);
    // The message must be announced before the click, since the click ends the placing with a
    // shift of zero and opens the box while it is handled.
    msgbox_script::expect(IDOK, "WARNING: Copy of roof section now exists in same place as original.");
    right_click_at(main, at(O + 20, O + 40).x, at(O + 20, O + 40).y);
    EXPECT_EQ(current_mode(), 0);
    EXPECT_EQ(msgbox_script::pending(), 0u);
    const SECT_NODE* ca = sect_node_named("A1");
    const SECT_NODE* cb = sect_node_named("B1");
    ASSERT_NE(ca, nullptr);
    ASSERT_NE(cb, nullptr);
    // The copies must be linked to each other. If the links were copied as plain numbers, A1 would
    // point at B, and a later move of one chain would reach into the other.
    EXPECT_EQ(ca->rec.next_connected, cb->rec.number);
    EXPECT_EQ(cb->rec.prev_connected, ca->rec.number);
    EXPECT_EQ(ca->rec.prev_connected, -1);
    // B was current when the copy began, so its counterpart B1 is current afterwards, not the head
    // of the new chain.
    EXPECT_EQ(current_section(), cb);
    expect_shifted(points("B1", PL_OUTLINE), points("B", PL_OUTLINE), 0, 0);

    // Copied again: a second whole chain.
    make_current("A");
    begin(COPYROOF_COMMAND);
    answer_values("0", "30");
    key('A');
    // A1 and B1 are taken by the first copy, so the second chain gets the next free number.
    ASSERT_NE(sect_node_named("A2"), nullptr);
    ASSERT_NE(sect_node_named("B2"), nullptr);
    EXPECT_EQ(sect_node_named("A2")->rec.next_connected, sect_node_named("B2")->rec.number);
}

// The parent's name at the start of the child's name is replaced by the new parent's name. If that
// result is taken, too long or impossible, the name becomes the new parent's name with a number.
// An empty parent name matches any child, so HOLE becomes ROOF3HOLE.
TEST_F(SectionModes, CopyChildNames)
{
    store_hip("ROOF1", O, O);
    store_hip("ROOF2", O, O + 40);
    store_cutout("ROOF2C1", "ROOF2", O + 10, O + 42);
    struct Case {
        const char *parent, *name, *fresh, *want;
    };
    // In the last case the 17 characters after A and the 5 of ROOF3 would make 22, more than the
    // 20 that out can hold besides its terminator, so ROOF31 is expected.
    const Case cases[] = {
        {"ROOF1", "ROOF1C1", "ROOF2", "ROOF21"},   // ROOF2C1 is taken
        {"ROOF1", "ROOF1C1", "ROOF3", "ROOF3C1"},
        {"ROOF1", "HOLE", "ROOF3", "ROOF31"},        // not the parent's name after all
        {"", "HOLE", "ROOF3", "ROOF3HOLE"},
        {"A", "A12345678901234567", "ROOF3", "ROOF31"},  // too long
    };
    for (const Case& c : cases) {
        char out[21] = {};
        copy_childname(c.parent, c.name, c.fresh, out);
        EXPECT_STREQ(out, c.want) << c.name << " under " << c.fresh;
    }
}

TEST_F(SectionModes, MoveByTypedFeetTakesChainAndChildren)
{
    const int a = store_hip("A", O, O);
    const int b = store_hip("B", O + 40, O);
    store_connect_sections(a, b);
    store_cutout("AC1", "A", O + 10, O + 2);
    // One list each from the chain's other member, the current section and the child is enough to
    // show that all three moved together.
    const auto src_a = points("A", PL_OUTLINE), src_b = points("B", PL_LOWAREA), src_c = points("AC1", PL_OUTLINE);
    // B is the second member of the chain, so A has to be found by following the chain backward,
    // and AC1 through A.
    make_current("B");
    begin(MOVEROOF_COMMAND);
    ASSERT_EQ(current_mode(), MOVEROOF_MODE);
    answer_values("12", "6");
    key('A');
    EXPECT_EQ(current_mode(), 0);
    expect_shifted(points("A", PL_OUTLINE), src_a, -12 * u_, -6 * u_);
    expect_shifted(points("B", PL_LOWAREA), src_b, -12 * u_, -6 * u_);
    expect_shifted(points("AC1", PL_OUTLINE), src_c, -12 * u_, -6 * u_);
    EXPECT_EQ(last_undo(), "Change Roof Outline Move...");
    expect_fresh_plan();

    // A cutout moves alone.
    const auto moved_a = points("A", PL_OUTLINE), moved_c = points("AC1", PL_OUTLINE);
    // Moving goes down from a section to its children but not up: with the cutout current, its
    // roof stays where it is.
    make_current("AC1");
    begin(MOVEROOF_COMMAND);
    answer_values("2", "0");
    key('A');
    expect_shifted(points("AC1", PL_OUTLINE), moved_c, -2 * u_, 0);
    expect_shifted(points("A", PL_OUTLINE), moved_a, 0, 0);
}

// Move and Rotate have to test the points of all lists, not just the outline, before anything is
// stored. A refusal halfway through would leave some lists shifted, which the byte comparison
// would show.
TEST_F(SectionModes, MoveRefusesANegativeDetailPointAndChangesNoByte)
{
    store_hip("A", O, O);
    store_cutout("AC1", "A", O + 10, O + 2);
    make_current("A");
    // A run far to the right: 230 ft more to the right keeps the outline
    // positive but would take the run below zero.
    append_detail_run(at(440, O), at(470, O), 7);
    project_changed();
    const auto before = saved_files();
    const int entries = undo_count();
    make_current("A");
    begin(MOVEROOF_COMMAND);
    // The outline's right edge would go from 240 to 470 ft, where the run already ends now, but
    // the run's right end would go from 470 to 700 ft, beyond the left-hand limit of world x at
    // zero.
    answer_values("230", "0");
    msgbox_script::expect(IDOK, "Negative point not accepted.");
    key('A');
    EXPECT_EQ(msgbox_script::pending(), 0u);
    EXPECT_EQ(current_mode(), 0);
    // A refused edit adds no undo entry, so the next Undo does not appear to do nothing.
    EXPECT_EQ(undo_count(), entries);
    expect_same_files(before);
    // Rotating it about a point far to the right is refused alike.
    move_refpoint_marked(at(470, O).x, at(470, O).y);
    make_current("A");
    begin(ROTATEROOF_COMMAND);
    answer_value("180");
    msgbox_script::expect(IDOK, "Negative point not accepted.");
    key('A');
    EXPECT_EQ(msgbox_script::pending(), 0u);
    EXPECT_EQ(undo_count(), entries);
    expect_same_files(before);
}

TEST_F(SectionModes, RotateKeepsAreasAndFourQuarterTurnsReturn)
{
    store_hip("ROOF1", O, O);
    store_cutout("ROOF1C1", "ROOF1", O + 10, O + 2);
    const auto src = points("ROOF1", PL_OUTLINE), src_c = points("ROOF1C1", PL_OUTLINE);
    const auto src_areas = areas("ROOF1");
    make_current("ROOF1");
    // The section turns about the marked reference point. It stays at the same corner for every
    // turn in this test, otherwise four quarter turns would not end where they began.
    move_refpoint_marked(at(O, O).x, at(O, O).y);
    begin(ROTATEROOF_COMMAND);
    ASSERT_EQ(current_mode(), ROTATEROOF_MODE);
    EXPECT_EQ(prompt_text(), "POSITION ROOF SECTION    A (Angle), L (Locator Point), R (Reference)");
    answer_value("90");
    key('A');
    EXPECT_EQ(current_mode(), 0);
    expect_areas(areas("ROOF1"), src_areas);
    // The 40 ft eave runs vertically now.
    const auto turned = points("ROOF1", PL_OUTLINE);
    // The first two outline points are the ends of the 40 ft eave; equal x means the eave is now
    // vertical. Rotation goes through sine and cosine, hence the tolerance instead of exact
    // equality.
    EXPECT_NEAR(turned[0].x, turned[1].x, 1e-6);
    EXPECT_NEAR(std::fabs(turned[0].y - turned[1].y), 40 * u_, 1e-6);
    EXPECT_EQ(last_undo(), "Change Roof Outline Rotate...");
    expect_fresh_plan();
    auto turn = [&](const char* angle) {
        make_current("ROOF1");
        begin(ROTATEROOF_COMMAND);
        answer_value(angle);
        key('A');
    };
    // With the turn above these make 4 * 90 = 360 degrees.
    for (int i = 0; i < 3; ++i)
        turn("90");
    // Four quarter turns: every point back within 1e-6.
    const auto back = points("ROOF1", PL_OUTLINE), back_c = points("ROOF1C1", PL_OUTLINE);
    for (std::size_t i = 0; i < src.size(); ++i) {
        EXPECT_NEAR(back[i].x, src[i].x, 1e-6);
        EXPECT_NEAR(back[i].y, src[i].y, 1e-6);
    }
    for (std::size_t i = 0; i < src_c.size(); ++i) {
        EXPECT_NEAR(back_c[i].x, src_c[i].x, 1e-6);
        EXPECT_NEAR(back_c[i].y, src_c[i].y, 1e-6);
    }
    // -90 turns by 270.
    turn("-90");
    const auto minus = points("ROOF1", PL_OUTLINE);
    // After the full circle the section is back at src, so the expected place is src turned by 270
    // about the same corner.
    for (std::size_t i = 0; i < src.size(); ++i) {
        PNT2D p{src[i].x, src[i].y, 0};
        rotate_pnt(p, at(O, O), 270);
        EXPECT_NEAR(minus[i].x, p.x, 1e-6);
        EXPECT_NEAR(minus[i].y, p.y, 1e-6);
    }
}

TEST_F(SectionModes, MirrorRightThenLeftGivesTheOriginalBack)
{
    // A box from x 3000 to 4000.
    const double x0 = (world_corner_x() - 4000) / u_;
    store_hip("ROOF1", x0, O);
    append_detail_run(at(x0 + 4, O + 4), at(x0 + 20, O + 4), -23);
    make_current("ROOF1");
    ASSERT_DOUBLE_EQ(current_section()->rec.xmin, 3500);
    ASSERT_DOUBLE_EQ(current_section()->rec.xmax, 4000);
    begin(MIRRORROOF_COMMAND);
    ASSERT_EQ(current_mode(), MIRRORROOF_MODE);
    answer_name("MIRROR1");
    // The right arrow mirrors about the right edge, x = 3500: a point at 4000 goes to 2 * 3500 -
    // 4000 = 3000, so the copy fills 3000 to 3500.
    key(VK_RIGHT);
    ASSERT_EQ(current_mode(), MOVEROOF_MODE);
    // Mirror also hands over to Move for the placing, but with sub 2 where Copy uses 1; this is
    // how the placing knows which of them it is finishing.
    EXPECT_EQ(moveroof_state()->sub, 2);
    right_click_at(main, at(x0, O + 40).x, at(x0, O + 40).y);  // no warning for a mirrored copy
    EXPECT_EQ(current_mode(), 0);
    const SECT_NODE* copy = sect_node_named("MIRROR1");
    ASSERT_NE(copy, nullptr);
    EXPECT_DOUBLE_EQ(copy->rec.xmin, 3000);
    EXPECT_DOUBLE_EQ(copy->rec.xmax, 3500);
    expect_areas(areas("MIRROR1"), HIP_AREAS);
    EXPECT_EQ(last_undo(), "Change Roof Outline Mirror...");

    make_current("MIRROR1");
    begin(MIRRORROOF_COMMAND);
    answer_name("MIRROR2");
    // The left arrow mirrors about the copy's left edge, again x = 3500, which brings the points
    // back exactly onto the original.
    key(VK_LEFT);
    right_click_at(main, at(x0, O + 40).x, at(x0, O + 40).y);
    const SECT_NODE* back = sect_node_named("MIRROR2");
    ASSERT_NE(back, nullptr);
    const auto src = points("ROOF1", PL_OUTLINE), got = points("MIRROR2", PL_OUTLINE);
    ASSERT_EQ(got.size(), src.size());
    for (std::size_t i = 0; i < src.size(); ++i) {
        EXPECT_EQ(got[i].x, src[i].x);
        EXPECT_EQ(got[i].y, src[i].y);
        EXPECT_EQ(got[i].z, src[i].z);
        EXPECT_EQ(got[i].angle, src[i].angle);
    }
    const auto low = points("ROOF1", PL_LOWAREA), low_back = points("MIRROR2", PL_LOWAREA);
    ASSERT_EQ(low_back.size(), low.size());
    for (std::size_t i = 0; i < low.size(); ++i) {
        unsigned char x[POINT_REC_SIZE], y[POINT_REC_SIZE];
        POINT_REC p = low[i], q = low_back[i];
        // The number and links of a record depend on where it sits in the store and differ between
        // copies, so they are cleared. Everything else is compared as packed bytes, which covers
        // fields not named here.
        p.id = q.id = 0;
        p.next_id = q.next_id = p.prev_id = q.prev_id = 0;
        pack_point_rec(p, x);
        pack_point_rec(q, y);
        EXPECT_EQ(std::string(x, x + POINT_REC_SIZE), std::string(y, y + POINT_REC_SIZE)) << i;
    }
    // Each section has its own defaults record, reached by info_index. Packing both compares every
    // stored field without touching padding bytes of the struct.
    INF_REC i1, i2;
    i_get_rec(sect_node_named("ROOF1")->rec.info_index, i1);
    i_get_rec(back->rec.info_index, i2);
    unsigned char b1[INF_REC_SIZE], b2[INF_REC_SIZE];
    pack_inf_rec(i1, b1);
    pack_inf_rec(i2, b2);
    EXPECT_EQ(std::string(b1, b1 + INF_REC_SIZE), std::string(b2, b2 + INF_REC_SIZE));
    const auto d1 = points("ROOF1", PL_DETAILS), d2 = points("MIRROR2", PL_DETAILS);
    ASSERT_EQ(d1.size(), d2.size());
    for (std::size_t i = 0; i < d1.size(); ++i) {
        EXPECT_EQ(d1[i].x, d2[i].x);
        EXPECT_EQ(d1[i].y, d2[i].y);
    }
}

// An angle selects both a corner of the section's box and the direction of the axis through it: 0
// gives the vertical line at the right edge, 90 the horizontal line at the top edge, and so on
// around the box.
TEST_F(SectionModes, MirrorAxesOfTheAnglesAndArrows)
{
    store_hip("ROOF1", O, O);
    make_current("ROOF1");
    const SECT_REC& r = current_section()->rec;
    // World x grows to the left and y downward: (xmin, ymin) is the box's
    // top-right corner on the plan.
    struct Case {
        double angle;
        PNT2D a;
        double dx, dy;  // the axis direction, either way round
        int key;
    };
    // The two axis points lie 100 units apart, so at 45 degrees each component is 100 / 1.41421 =
    // 70.71.
    const double d = 100 / std::sqrt(2.0);
    const Case cases[] = {
        {0, {r.xmin, r.ymin, 0}, 0, 100, VK_RIGHT},   {90, {r.xmax, r.ymin, 0}, 100, 0, VK_UP},
        {180, {r.xmax, r.ymax, 0}, 0, 100, VK_LEFT},  {270, {r.xmin, r.ymax, 0}, 100, 0, VK_DOWN},
        {45, {r.xmin, r.ymin, 0}, d, d, 0},
    };
    for (const Case& c : cases) {
        PNT2D a, b;
        mirrorroof_angle_axis(c.angle, a, b);
        EXPECT_DOUBLE_EQ(a.x, c.a.x) << c.angle;
        EXPECT_DOUBLE_EQ(a.y, c.a.y) << c.angle;
        EXPECT_NEAR(std::fabs(b.x - a.x), c.dx, 1e-9) << c.angle;
        EXPECT_NEAR(std::fabs(b.y - a.y), c.dy, 1e-9) << c.angle;
        // No arrow corresponds to 45 degrees, so its key is 0. For the others the arrow must start
        // at the same corner and run in the same direction; the length is not compared.
        if (c.key) {
            mirrorroof_arrow_axis(c.key, a, b);
            EXPECT_DOUBLE_EQ(a.x, c.a.x) << c.key;
            EXPECT_DOUBLE_EQ(a.y, c.a.y) << c.key;
            EXPECT_EQ(b.x == a.x, c.dx == 0) << c.key;
        }
    }
}

TEST_F(SectionModes, StretchAWholeSideTenFeetOutward)
{
    store_hip("ROOF1", O, O);
    // The cutout lies inside the stretch box used below, so it would be carried along unless the
    // dialog turned children off.
    store_cutout("ROOF1C1", "ROOF1", O + 34, O + 8);
    const auto cutout = points("ROOF1C1", PL_OUTLINE);
    make_current("ROOF1");
    const int entries = undo_count();
    begin(STRETCH_COMMAND);
    ASSERT_EQ(current_mode(), STRETCH_MODE);
    EXPECT_EQ(prompt_text(), "SELECT FIRST STRETCH BOX CORNER");
    // "&Child Section" off: the cutout in the box stays.
    drv.expect_dialog("StretchDlg", [](test::DialogModal& d) {
        EXPECT_TRUE(d.checked(103));
        d.check(103, false);
        d.click(110);
    });
    click_at(main, at(O + 30, O - 2).x, at(O + 30, O - 2).y);
    click_at(main, at(O + 42, O + 22).x, at(O + 42, O + 22).y);
    ASSERT_EQ(stretch_state()->step, 2);
    // The dialog can be opened once both corners of the box are set, which is step 2. Its setting
    // must be in the state before the shift is typed.
    key('S');
    EXPECT_EQ(stretch_state()->stretch_children, 0);
    answer_values("10", "0");
    key('A');
    EXPECT_EQ(current_mode(), 0);
    // Only points inside the box move: corners 1 and 2 go from 40 to 50 ft, while 0 and 3 at the
    // left end stay.
    const auto out = points("ROOF1", PL_OUTLINE);
    EXPECT_EQ(out[0].x, at(O, O).x);
    EXPECT_EQ(out[1].x, at(O + 50, O).x);
    EXPECT_EQ(out[2].x, at(O + 50, O + 20).x);
    EXPECT_EQ(out[3].x, at(O, O + 20).x);
    expect_shifted(points("ROOF1C1", PL_OUTLINE), cutout, 0, 0);
    EXPECT_EQ(undo_count(), entries + 1);
    EXPECT_EQ(last_undo(), "Change Stretch...");
    expect_fresh_plan();
}

TEST_F(SectionModes, StretchAreasAndAnEmptyBox)
{
    store_hip("ROOF1", O, O);
    make_current("ROOF1");
    // With this flag set, Stretch starts over at step 0 after each shift instead of ending.
    program_settings().repeat_flags[13] = 1;
    const int entries = undo_count();
    begin(STRETCH_COMMAND);
    click_at(main, at(O + 38, O - 2).x, at(O + 38, O - 2).y);
    click_at(main, at(O + 42, O + 22).x, at(O + 42, O + 22).y);
    answer_values("5", "0");
    key('A');
    // Repeat: a second stretch in the same run.
    ASSERT_EQ(current_mode(), STRETCH_MODE);
    EXPECT_EQ(stretch_state()->step, 0);
    // The side now stands at 45 ft, so the second box has to be set around that place and not
    // around 40.
    click_at(main, at(O + 43, O - 2).x, at(O + 43, O - 2).y);
    click_at(main, at(O + 47, O + 22).x, at(O + 47, O + 22).y);
    answer_values("5", "0");
    key('A');
    // An empty box ends the mode.
    msgbox_script::expect(IDOK, "No Points could be found in Stretch Box!");
    click_at(main, at(O + 60, O + 60).x, at(O + 60, O + 60).y);
    click_at(main, at(O + 62, O + 62).x, at(O + 62, O + 62).y);
    EXPECT_EQ(msgbox_script::pending(), 0u);
    EXPECT_EQ(current_mode(), 0);
    const auto a = areas("ROOF1");
    // The roof is 50 ft long now: (50 + 30) / 2 * 10 = 400 sq ft of plan for a long side, times
    // 1.1180 is 447.21. The hip ends do not depend on the length and stay at 111.80.
    expect_areas(a, {447.21, 447.21, 111.80, 111.80});
    EXPECT_NEAR(total(a), 1118.03, 0.01);
    // Both stretches belong to one run of the mode and share one undo entry, so a single Undo
    // takes back the full 10 ft.
    EXPECT_EQ(undo_count(), entries + 1);
    EXPECT_EQ(last_undo(), "Change Stretch...");
    expect_fresh_plan();
}

// ROOF1 at elevation 0 and HIGH at 10 ft whose 40 ft eave lies 10 ft
// beyond ROOF1's on the plan.
TEST_F(SectionModes, MatchEdgeRaisesAndLinesUpTheFacingEaves)
{
    store_hip("ROOF1", O, O);
    store_hip("HIGH", O, O + 30);
    make_current("HIGH");
    {
        SECT_NODE* high = current_section();
        // The heights are written straight into the store, past the editing modes, so the project
        // has to be told of the change afterwards. Separators are left out because they hold no
        // point.
        for (POINT_REC& p : high->points[1])
            if (p.x != SEPARATOR_X)
                p.z = 10;
        project_changed();
    }
    const auto src = points("ROOF1", PL_OUTLINE), src_low = points("ROOF1", PL_LOWAREA);
    const auto src_areas = areas("ROOF1");
    make_current("ROOF1");
    begin(MATCHEDGE_COMMAND);
    ASSERT_EQ(current_mode(), MATCHEDGE_MODE);
    EXPECT_EQ(prompt_text(), "SELECT FIRST SECTION EDGE    S (Select Point)");
    // The first click, on the eave of ROOF1, opens the list of roofs, so its answer is queued
    // before it. HIGH is the only other roof here, and the default choice will do.
    drv.expect_dialog("RoofListDlg", [](test::DialogModal& d) { d.ok(); });
    click_at(main, at(O + 20, O + 20).x, at(O + 20, O + 20).y);
    ASSERT_EQ(matchedge_state()->step, 1);
    EXPECT_EQ(prompt_text(), "SELECT SECOND SECTION EDGE    S (Select Point)");
    drv.expect_dialog("MatchEdgeDlg", [](test::DialogModal& d) {
        EXPECT_EQ(d.caption(), "Select Action");
        EXPECT_TRUE(d.checked(100));
        EXPECT_TRUE(d.checked(110));
        EXPECT_TRUE(d.enabled(110));
        d.ok();
    });
    click_at(main, at(O + 20, O + 30).x, at(O + 20, O + 30).y);
    EXPECT_EQ(current_mode(), 0);
    // ROOF1's upper eave goes from 20 to 30 ft, where HIGH begins. The outline keeps its heights;
    // the raise of 10 ft is found in the low-area list, checked next.
    expect_shifted(points("ROOF1", PL_OUTLINE), src, 0, -10 * u_);
    const auto low = points("ROOF1", PL_LOWAREA);
    ASSERT_EQ(low.size(), src_low.size());
    for (std::size_t i = 0; i < low.size(); ++i)
        if (low[i].x != SEPARATOR_X) {
            EXPECT_EQ(low[i].z, src_low[i].z + 10) << i;
        }
    expect_areas(areas("ROOF1"), src_areas);
    EXPECT_EQ(last_undo(), "Change Roof Outline Match Edge...");
}

// The eaves are 10 ft apart on the plan but equally high. With box 110 off they are not lined up,
// only the elevations are matched, and a difference of zero must leave neither an undo entry nor a
// changed byte.
TEST_F(SectionModes, MatchingEqualElevationsChangesNothing)
{
    store_hip("ROOF1", O, O);
    store_hip("OTHER", O, O + 30);
    const auto before = saved_files();
    const int entries = undo_count();
    make_current("ROOF1");
    begin(MATCHEDGE_COMMAND);
    drv.expect_dialog("RoofListDlg", [](test::DialogModal& d) { d.ok(); });
    click_at(main, at(O + 20, O + 20).x, at(O + 20, O + 20).y);
    drv.expect_dialog("MatchEdgeDlg", [](test::DialogModal& d) {
        d.check(110, false);
        d.ok();
    });
    click_at(main, at(O + 20, O + 30).x, at(O + 20, O + 30).y);
    EXPECT_EQ(current_mode(), 0);
    EXPECT_EQ(undo_count(), entries);
    expect_same_files(before);
}

// Barrel Dormer points never move, nor what lies below them; a dormer
// picked first in Match Edge moves the whole roof it belongs to.
TEST_F(SectionModes, BarrelDormersStayAndADormerMovesItsRoof)
{
    store_hip("ROOF1", O, O);
    char name[] = "BD1";
    ASSERT_EQ(create_section(name, SK_BARREL_DORMER), 1);
    int prev = -1;
    // Each point is added after the one before it, with prev carrying its id; -1 starts the list.
    // The resulting box lies within the stretch box below, so only its kind keeps it out.
    for (auto [dx, dy] : std::vector<std::pair<double, double>>{{36, 8}, {38, 8}, {38, 12}, {36, 12}})
        prev = add_pnt(PL_OUTLINE, at(O + dx, O + dy).x, at(O + dx, O + dy).y, 2, -1, 0, 0, 1, prev, -1);
    place_newsect(1, "ROOF1");
    const auto barrel = points("BD1", PL_OUTLINE);
    make_current("ROOF1");
    STRETCH_STATE s;
    s.section = current_section()->rec.number;
    // The top-right plan corner comes first, because in world units it has the smaller x and the
    // smaller y.
    collect_stretchtree(s.found, at(O + 42, O + 22).x, at(O + 42, O + 22).y, at(O + 30, O - 2).x,
                        at(O + 30, O - 2).y);
    EXPECT_EQ(s.found.size(), 4u);  // the hip's two outline and two low-area corners
    for (const STRETCH_PNT& e : s.found)
        EXPECT_EQ(e.section, s.section);
    s.locator = PNT2D{s.found[0].x, s.found[0].y, 0};
    // Locator and current position together give the shift: 5 ft to the right is 5 * u_ less in
    // world x, whichever found point serves as the locator.
    s.current = PNT2D{s.locator.x - 5 * u_, s.locator.y, 0};
    ASSERT_EQ(store_stretchpnts(nullptr, s), 1);
    expect_shifted(points("BD1", PL_OUTLINE), barrel, 0, 0);
    EXPECT_EQ(points("ROOF1", PL_OUTLINE)[1].x, at(O + 45, O).x);

    // The dormer's roof and the roof's chain move.
    const int b = store_hip("ROOF2", O + 45, O);
    store_connect_sections(number_of("ROOF1"), b);
    char dormer[] = "D1";
    ASSERT_EQ(create_section(dormer, SK_DORMER), 1);
    place_newsect(1, "ROOF1");
    MATCHEDGE_STATE m;
    m.first_section = sect_node_named("D1")->rec;
    // The dormer leads to its parent ROOF1 and from there to the chained ROOF2. The list holds
    // just the roofs of the chain, not the dormer itself.
    EXPECT_EQ(matchedge_roof(m), (std::vector<int>{number_of("ROOF1"), b}));
}

TEST_F(SectionModes, PruningKeepsTheNamesOfSectionsAndGroupsThatExist)
{
    store_hip("ROOF1", O, O);
    GROUPOBJ_REC group;
    // The group makes GRP1 a name in use although no section has it.
    group.id = 7;
    objname_set(group.name, "GRP1");
    object_lists().groups.push_back(group);
    for (const char* n : {"GONE", "GRP1", "ROOF1", "OLD"})
        namelist_add(n, 0);
    namelist_add("STALE", 2);
    EXPECT_EQ(prune_namelist(), 1);
    EXPECT_EQ(namelist_count(0), 2);
    char first[32] = {}, second[32] = {};
    namelist_get(0, 0, first);
    namelist_get(0, 1, second);
    // The name added last stands first: ROOF1 was added after GRP1, and pruning keeps that order.
    EXPECT_STREQ(first, "ROOF1");
    EXPECT_STREQ(second, "GRP1");
    EXPECT_TRUE(namelist_is_empty(2));
    // The object lists are shared by the whole program, so the group is taken out again rather
    // than left behind for other tests.
    object_lists().groups.clear();
}

// Save, run a mode that changes the project, Undo, save: every stored
// file as it was, for each mode.
TEST_F(SectionModes, UndoAfterEachModeRestoresEveryByte)
{
    const int a = store_hip("A", O, O);
    const int b = store_hip("B", O + 40, O);
    store_connect_sections(a, b);
    store_cutout("AC1", "A", O + 10, O + 2);
    store_hip("HIGH", O, O + 30);
    make_current("A");
    append_detail_run(at(O + 4, O + 4), at(O + 20, O + 4), 7);
    project_changed();
    move_refpoint_marked(at(O, O).x, at(O, O).y);
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    const std::vector<Case> cases = {
        {"move",
         [&] {
             begin(MOVEROOF_COMMAND);
             answer_values("6", "4");
             key('A');
         }},
        {"rotate",
         [&] {
             begin(ROTATEROOF_COMMAND);
             // A turn by 30 degrees gives coordinates that cannot be turned back without rounding,
             // so identical files mean that Undo restores the stored values instead of reversing
             // the rotation.
             answer_value("30");
             key('A');
         }},
        {"copy",
         [&] {
             // A belongs to a chain, so no name is asked here or for the mirror. Sixty feet up
             // puts the copy clear of HIGH, which ends at 50 ft.
             begin(COPYROOF_COMMAND);
             answer_values("0", "60");
             key('A');
         }},
        {"mirror",
         [&] {
             begin(MIRRORROOF_COMMAND);
             key(VK_DOWN);
             answer_values("0", "0");
             key('A');
         }},
        {"stretch",
         [&] {
             begin(STRETCH_COMMAND);
             click_at(main, at(O + 38, O - 2).x, at(O + 38, O - 2).y);
             click_at(main, at(O + 42, O + 22).x, at(O + 42, O + 22).y);
             answer_values("4", "0");
             key('A');
         }},
        {"match edge",
         [&] {
             begin(MATCHEDGE_COMMAND);
             drv.expect_dialog("RoofListDlg", [](test::DialogModal& d) {
                 // Several other roofs are listed in this project, so HIGH has to be picked by
                 // name. It is as high as A, and the change comes from lining up the eaves, 10 ft
                 // apart.
                 d.select(100, "HIGH");
                 d.ok();
             });
             click_at(main, at(O + 20, O + 20).x, at(O + 20, O + 20).y);
             drv.expect_dialog("MatchEdgeDlg", [](test::DialogModal& d) { d.ok(); });
             click_at(main, at(O + 20, O + 30).x, at(O + 20, O + 30).y);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make_current("A");
        // The reference point is set again before the files are saved, so every case starts from
        // the same mark and the snapshot already includes it.
        move_refpoint_marked(at(O, O).x, at(O, O).y);
        const auto before = saved_files();
        const int entries = undo_count();
        make_current("A");
        c.run();
        EXPECT_EQ(current_mode(), 0);
        // Exactly one new entry is required before the undo. With none, Undo would take back an
        // earlier edit, and with two it would leave half of this one in place.
        ASSERT_EQ(undo_count(), entries + 1);
        begin(3405);
        expect_same_files(before);
    }
}

}  // namespace
