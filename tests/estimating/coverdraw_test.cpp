// The coverage drawing of a stored gable project: panel lines on the plan
// view's back buffer, length labels and slopes on a DXF pass, and the
// estimate drawn through the installed plan drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "planview/hooks/plotstate.h"
#include "estimating/coverdraw.h"
#include "estimating/panels.h"
#include "planview/draw/devdraw.h"
#include "planview/draw/dlist.h"
#include "planview/draw/drawoptions.h"
#include "planview/draw/screendraw.h"
#include "materials/metpan.h"
#include "model/gdiobjects.h"
#include "model/points.h"
#include "model/secinfo.h"
#include "model/settings.h"
#include "model/storehooks.h"
#include "model/units.h"
#include "tests/planview/draw/draw_fixture.h"
#include "tests/estimating/fixture.h"
#include "tests/geometry/store_roof.h"

namespace {

constexpr int PANEL_COLOUR = CI_MAGENTA;  // details are red

class CoverageDrawing : public DrawTestOn<CoverageTest> {
protected:
    void SetUp() override
    {
        DrawTestOn<CoverageTest>::SetUp();
        feet_inch_lengths_and_default_panel(PANEL_COLOUR);
        // The gable about the plan view: model (0, 0)-(40, 20) ft at 12.5
        // world units a foot, 1.5 world units a pixel.
        set_worldwindow(6050, 4450, 5450, 4000);
        const double s6 = six_in_twelve();
        gable_ = store_roof_section("GABLE", SK_REGULAR, {{0, 0}, {40, 0}, {40, 20}, {0, 20}}, {s6, -1, s6, -1});
        ASSERT_EQ(metaldata_to_view3d(6), 1);
        ASSERT_EQ(coverage_list().size(), 1u);
        V3D_SECTLIST& node = coverage_list().front();
        node.strip_width = 3.0;
        node.piece_length = 40.0;
        node.overlap = 0.0;
        node.direction = 0;
        for (V3D_POLYLIST& p : node.offset_planes)
            p.partial_placement = PP_AT_LEFT;
    }
    void TearDown() override
    {
        install_plan_drawing(nullptr);
        plot_state() = PLOT_STATE{};
        DrawTestOn<CoverageTest>::TearDown();
    }
    // Pixel of a model point.
    static int sx(double x) { return static_cast<int>(std::lround(400 - (550 - 12.5 * x) / 1.5)); }
    static int sy(double y) { return static_cast<int>(std::lround((400 - 12.5 * y) / 1.5)); }
    static std::uint32_t rgb(int index)
    {
        COLORREF c = colorindex_torgb(index);
        return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    }
    bool inked_near(int x, int y, std::uint32_t pixel) const
    {
        for (int dx = -1; dx <= 1; ++dx)
            if (at(x + dx, y) == pixel)
                return true;
        return false;
    }
    // The DXF text of a drawing pass.
    std::string dxf_pass(int mode, int purpose = PURPOSE_PLAN, int labels = 0)
    {
        std::ostringstream out;
        plot_state().out = &out;
        {
            OUTPUT_PASS pass(OUTDEV_DXF, 0);
            draw_roofplan(nullptr, labels, labels, 0, mode, purpose);
        }
        plot_state().out = nullptr;
        return out.str();
    }
    static int count(const std::string& text, const std::regex& re)
    {
        return static_cast<int>(std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator()));
    }
    // Sets the angles of a section's low-area edges in order (-1 unsloped).
    static void set_lowarea_angles(int section, const std::vector<double>& angles)
    {
        ASSERT_NE(start_sec(0, section), 0);
        int id = get_mem_list(PL_LOWAREA);
        for (double angle : angles) {
            POINT_REC rec;
            ASSERT_NE(get_mem_rec(PL_LOWAREA, id, rec), -1);
            rec.angle = angle;
            put_mem_rec(PL_LOWAREA, id, rec);
            id = rec.next_id;
        }
    }
    // The text angles (DXF group 50) of the labels reading text.
    static std::vector<std::string> text_angles(const std::string& dxf, const std::string& text)
    {
        std::vector<std::string> out;
        const std::regex re("\n 50\n([^\n]*)\n  1\n" + text + "\n");
        for (auto it = std::sregex_iterator(dxf.begin(), dxf.end(), re); it != std::sregex_iterator(); ++it)
            out.push_back((*it)[1]);
        return out;
    }

    int gable_ = -1;
};

TEST_F(CoverageDrawing, EstimateDrawsPanelLinesEveryThreeFeetInThePanelColour)
{
    int drawn = 0;
    install_plan_drawing([&](const DRAW_OPTIONS& o) {
        ++drawn;
        EXPECT_EQ(o.coverage_mode, 100);
        draw_roofplan(dc_, o.section_labels, o.plane_labels, 0, o.coverage_mode, PURPOSE_PLAN);
    });
    ASSERT_EQ(metaldata_to_view3d(2), 1);
    EXPECT_EQ(drawn, 1);
    const std::uint32_t panel = rgb(PANEL_COLOUR);
    // Strip edges cross the south plane 2 ft up, from one end every 3 ft.
    int from_left = 0, from_right = 0;
    for (int k = 0; k <= 13; ++k) {
        from_left += inked_near(sx(3.0 * k), sy(2.0), panel);
        from_right += inked_near(sx(40.0 - 3.0 * k), sy(2.0), panel);
    }
    EXPECT_EQ(std::max(from_left, from_right), 14);
    // Halfway between two strip edges there is no panel line.
    EXPECT_NE(at(sx(from_left >= from_right ? 19.5 : 20.5), sy(2.0)), panel);
}

TEST_F(CoverageDrawing, LengthLabelsOfEveryStripAt270Degrees)
{
    const std::string dxf = dxf_pass(100);
    EXPECT_EQ(count(dxf, std::regex("TEXT\n(?:[^\n]*\n)*? 50\n270\\.0+\n  1\n11'3\"\n")), 28);
    EXPECT_EQ(count(dxf, std::regex("\n  1\n[^\n]*\n")), 28);  // no other texts
}

// The length labels follow the unit system and the panel length settings
// from one drawing to the next, and come back with them (the texts of the
// lengths laid are kept by the settings they were made with).
TEST_F(CoverageDrawing, LengthLabelsFollowTheLengthSettings)
{
    auto texts = [&] {
        const std::string dxf = dxf_pass(100);
        const std::regex label("\n  1\n([^\n]*)\n");
        std::set<std::string> out;
        for (auto it = std::sregex_iterator(dxf.begin(), dxf.end(), label); it != std::sregex_iterator(); ++it)
            out.insert((*it)[1]);
        return out;
    };
    const std::set<std::string> feet_inches = texts();
    EXPECT_EQ(feet_inches, (std::set<std::string>{"11'3\""}));
    PROGRAM_SETTINGS& s = program_settings();
    const int units = s.panellength_units;
    s.panellength_units = 1;  // decimal feet
    const std::set<std::string> decimal = texts();
    ASSERT_EQ(decimal.size(), 1u);
    EXPECT_NE(decimal.begin()->find('.'), std::string::npos) << *decimal.begin();
    s.panellength_units = units;
    EXPECT_EQ(texts(), feet_inches);
    set_metric(1);
    const std::set<std::string> metric = texts();
    set_metric(0);
    ASSERT_EQ(metric.size(), 1u);
    EXPECT_NE(metric.begin()->find(" m"), std::string::npos) << *metric.begin();
    EXPECT_EQ(texts(), feet_inches);
}

TEST_F(CoverageDrawing, LayoutModeShowsSlopes)
{
    PROGRAM_SETTINGS& s = program_settings();
    s.plot_slopetexts = 1;
    s.plot_slopearrows = 1;
    const std::string dxf = dxf_pass(103);
    EXPECT_EQ(count(dxf, std::regex("\n  1\n6:12\n")), 2);
    EXPECT_EQ(count(dxf, std::regex("LWPOLYLINE|POLYLINE")), 2);
    s.plot_slopetexts = 0;
    s.plot_slopearrows = 0;
    const std::string quiet = dxf_pass(103);
    EXPECT_EQ(count(quiet, std::regex("6:12")), 0);
}

TEST_F(CoverageDrawing, PlaneAndSectionLabels)
{
    const std::string dxf = dxf_pass(102, PURPOSE_PLAN, 1);
    EXPECT_EQ(count(dxf, std::regex("\n  1\nGABLE\\(1\\)\n")), 1);
    EXPECT_EQ(count(dxf, std::regex("\n  1\nGABLE\\(2\\)\n")), 1);
    EXPECT_EQ(count(dxf, std::regex("\n  1\nGABLE\n")), 1);
    EXPECT_EQ(count(dxf_pass(102, PURPOSE_PLAN, 0), std::regex("GABLE")), 0);
}

TEST_F(CoverageDrawing, QuotePictureLeavesTheSlopeSettings)
{
    PROGRAM_SETTINGS& s = program_settings();
    s.draw_slopetext = 0;
    s.draw_slopearrow = 0;
    draw_roofplan(dc_, 0, 0, 0, 103, PURPOSE_QUOTE);
    EXPECT_EQ(s.draw_slopetext, 0);
    EXPECT_EQ(s.draw_slopearrow, 0);
    s.draw_slopetext = 1;
    s.draw_slopearrow = 1;
    draw_roofplan(dc_, 0, 0, 0, 103, PURPOSE_QUOTE);
    EXPECT_EQ(s.draw_slopetext, 1);
    EXPECT_EQ(s.draw_slopearrow, 1);
}

TEST_F(CoverageDrawing, SlopesFollowPlaneRebuildsAndTheUnitSystem)
{
    PROGRAM_SETTINGS& s = program_settings();
    s.plot_slopetexts = 1;
    s.plot_slopearrows = 1;
    EXPECT_EQ(count(dxf_pass(103), std::regex("\n  1\n6:12\n")), 2);
    // The same planes in the other unit system, and back.
    set_metric(1);
    const std::string metric = dxf_pass(103);
    set_metric(0);
    EXPECT_EQ(count(metric, std::regex("\n  1\n26\\.57\xB0\n")), 2);
    EXPECT_EQ(count(metric, std::regex(":12")), 0);
    EXPECT_EQ(count(dxf_pass(103), std::regex("\n  1\n6:12\n")), 2);
    // Steeper roof sides, the planes built again: the next drawing shows them.
    const double s8 = std::atan(8.0 / 12.0) * 57.29577951308232;
    set_lowarea_angles(gable_, {s8, -1, s8, -1});
    project_flags().planes_dirty = 1;
    ASSERT_EQ(metaldata_to_view3d(6), 1);
    const std::string steeper = dxf_pass(103);
    EXPECT_EQ(count(steeper, std::regex("\n  1\n8:12\n")), 2);
    EXPECT_EQ(count(steeper, std::regex("6:12")), 0);
    EXPECT_EQ(count(steeper, std::regex("LWPOLYLINE|POLYLINE")), 2);
}

TEST_F(CoverageDrawing, LevelPlaneSlopeTextTurnsWithTheSectionReferenceEdge)
{
    PROGRAM_SETTINGS& s = program_settings();
    s.plot_slopetexts = 1;
    s.plot_slopearrows = 1;
    const int flat = store_roof_section("FLAT", SK_REGULAR, {{0, 30}, {40, 30}, {40, 50}, {0, 50}}, {0, 0, 0, 0});
    ASSERT_GT(flat, 0);
    project_flags().planes_dirty = 1;
    ASSERT_EQ(metaldata_to_view3d(6), 1);
    const std::vector<std::string> along = text_angles(dxf_pass(103), "0:12");
    ASSERT_EQ(along.size(), 1u);
    // The first sloped edge of the low area gives the level plane's
    // direction: with two edges unsloped it is one across the first. The
    // planes stay as they were built.
    set_lowarea_angles(flat, {0, 0, -1, -1});
    const std::vector<std::string> across = text_angles(dxf_pass(103), "0:12");
    ASSERT_EQ(across.size(), 1u);
    EXPECT_NE(along[0], across[0]);
    set_lowarea_angles(flat, {0, 0, 0, 0});
    EXPECT_EQ(text_angles(dxf_pass(103), "0:12"), along);
}

// A section's outline on the screen, its low area after it: each line
// recorded with the pen it is drawn in (the low area's unsloped edges in
// their own), in the outline's and the low area's order, and painted as
// the list paints them.
TEST_F(CoverageDrawing, OutlineAndLowAreaLinesKeepTheirPensInOrder)
{
    const COLOR_SETTINGS& colours = program_settings().colors;
    const double s6 = six_in_twelve();
    set_lowarea_angles(gable_, {s6, -1, -1, s6});
    PNT2D outline[MAX_POLY_PNTS + 1];
    static double low[MAX_POLY_PNTS + 1][4];
    ASSERT_NE(start_sec(0, gable_), 0);
    const int n = get_pnt_array(PL_OUTLINE, outline, 0), m = get_lowarea_array(low);
    ASSERT_EQ(n, 4);
    ASSERT_EQ(m, 4);
    // The lines one by one: each end, and the pen.
    std::vector<std::string> want;
    auto line = [&](double x1, double y1, double x2, double y2, int colour) {
        want.push_back(std::to_string(x1) + "," + std::to_string(y1) + " " + std::to_string(x2) + "," +
                       std::to_string(y2) + " " + std::to_string(reinterpret_cast<std::uintptr_t>(line_pen(colour))));
    };
    for (int i = 0; i < n; ++i)
        line(outline[i].x, outline[i].y, outline[(i + 1) % n].x, outline[(i + 1) % n].y, colours.outline);
    for (int i = 0; i < m; ++i)
        line(low[i][0], low[i][1], low[(i + 1) % m][0], low[(i + 1) % m][1],
             low[i][3] == -1.0 ? colours.nulledge : colours.lowarea);
    dlist_record(1);
    draw_roofplan(dc_, 0, 0, 1, COVERAGE_OUTLINE, PURPOSE_PLAN);
    dlist_record(0);
    std::vector<std::string> got;
    for (const DLIST_NODE& node : dlist_nodes())
        if (node.kind == DLIST_LINE)
            got.push_back(std::to_string(node.p.x) + "," + std::to_string(node.p.y) + " " + std::to_string(node.q.x) +
                          "," + std::to_string(node.q.y) + " " +
                          std::to_string(reinterpret_cast<std::uintptr_t>(node.pen)));
    EXPECT_EQ(got, want);
    const std::vector<std::uint32_t> drawn = pixels();
    EXPECT_TRUE(inked_near(sx(20), sy(0), rgb(colours.nulledge)) || inked_near(sx(20), sy(20), rgb(colours.nulledge)));
    clear_planview(dc_);
    dlist_replay(dc_);
    EXPECT_TRUE(pixels() == drawn);
    dlist_free();
}

// A section's label drawn while unpainted is on and the display list
// records writes no pixel, and records and leaves in the context what
// drawing it does, wherever it stands and with its material or not.
TEST_F(CoverageDrawing, AnUnpaintedSectionLabelRecordsAndLeavesWhatAPaintedOneDoes)
{
    PROGRAM_SETTINGS& s = program_settings();
    ASSERT_NE(start_sec(0, gable_), 0);
    const SECT_REC rec = current_section()->rec;
    for (int position : {0, 1, 2})
        for (int material : {0, 1})
            for (int pass : {0, 1}) {
                s.roofname_position = position;
                s.roofname_appendmaterial = material;
                auto draw = [&](bool unpainted) {
                    fill(0xFFFFFFu);
                    dlist_free();
                    dlist_record(1);
                    MoveToEx(dc_, 5, 6, nullptr);
                    {
                        DEV_LINES_UNPAINTED scope(unpainted);
                        draw_section_label(dc_, rec, pass);
                    }
                    dlist_record(0);
                    std::string left;
                    for (const DLIST_NODE& n : dlist_nodes())
                        left += std::to_string(n.kind) + " " + std::to_string(n.style) + " " +
                                std::to_string(n.p.x) + "," + std::to_string(n.p.y) + " " + n.text + "\n";
                    POINT at{};
                    GetCurrentPositionEx(dc_, &at);
                    left += std::to_string(at.x) + "," + std::to_string(at.y) + " " +
                            std::to_string(GetTextAlign(dc_)) + " " + std::to_string(GetTextColor(dc_)) + " " +
                            std::to_string(reinterpret_cast<std::uintptr_t>(GetCurrentObject(dc_, OBJ_FONT))) + " " +
                            std::to_string(reinterpret_cast<std::uintptr_t>(GetCurrentObject(dc_, OBJ_PEN))) + " " +
                            std::to_string(labelpoint_count());
                    return std::make_pair(left, pixels());
                };
                const std::string what = std::to_string(position) + " " + std::to_string(material) + " " +
                                         std::to_string(pass);
                const auto painted = draw(false), unpainted = draw(true);
                EXPECT_EQ(unpainted.first, painted.first) << what;
                EXPECT_NE(painted.first.find("GABLE"), std::string::npos) << what;
                const std::vector<std::uint32_t> blank(painted.second.size(), 0xFFFFFFu);
                EXPECT_NE(painted.second, blank) << what;
                EXPECT_EQ(unpainted.second, blank) << what;
            }
    dlist_free();
}

// The plane labels' TEXT entities of a DXF pass with their places, in order.
std::vector<std::string> plane_label_texts(const std::string& dxf, const std::string& section)
{
    std::vector<std::string> out;
    const std::regex re("TEXT\n(?:(?!TEXT\n)[^\n]*\n)*?  1\n" + section + "\\([0-9]+\\)\n 10\n[^\n]*\n 20\n[^\n]*\n");
    for (auto it = std::sregex_iterator(dxf.begin(), dxf.end(), re); it != std::sregex_iterator(); ++it)
        out.push_back(it->str());
    return out;
}

// Every offset plane of the node moved by dx feet along x.
void move_offset_planes(V3D_SECTLIST& node, double dx)
{
    for (V3D_POLYLIST& p : node.offset_planes)
        if (p.polygon)
            for (V3D_POINT& v : p.polygon->vertices)
                v.x += dx;
}

// The places of the plane labels kept from one drawing to the next, or
// worked out elsewhere and kept for the next drawing, follow the planes:
// moved planes, or places worked out before the move, show the labels
// where a drawing of the moved planes from nothing puts them.
TEST_F(CoverageDrawing, PlaneLabelsKeptFollowTheirPlanes)
{
    V3D_SECTLIST& node = coverage_list().front();
    PLANE_LABEL_PLACES before;
    ASSERT_TRUE(work_out_plane_label_places(node, before));
    ASSERT_EQ(before.places.size(), 2u);
    const std::vector<std::string> first = plane_label_texts(dxf_pass(102, PURPOSE_PLAN, 1), "GABLE");
    ASSERT_EQ(first.size(), 2u);
    move_offset_planes(node, 2.0);
    const std::vector<std::string> moved = plane_label_texts(dxf_pass(102, PURPOSE_PLAN, 1), "GABLE");
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_NE(moved[0], first[0]);
    EXPECT_NE(moved[1], first[1]);
    PLANE_LABEL_PLACES after;
    ASSERT_TRUE(work_out_plane_label_places(node, after));
    for (PLANE_LABEL_PLACES* kept : {&before, &after}) {
        keep_plane_label_places(node, std::move(*kept));
        EXPECT_EQ(plane_label_texts(dxf_pass(102, PURPOSE_PLAN, 1), "GABLE"), moved);
    }
    move_offset_planes(node, -2.0);
    EXPECT_EQ(plane_label_texts(dxf_pass(102, PURPOSE_PLAN, 1), "GABLE"), first);
}

// Places worked out with the node as it is are taken as they are while the
// node stays so (its stamp and the list's count of changes the same): the
// labels where a drawing from nothing puts them. Once the node may have
// changed (taken to change, or the list taken), its planes are read again
// and the labels follow them.
TEST_F(CoverageDrawing, PlaneLabelsPlacedForTheNodeAsItIsFollowItsChanges)
{
    const V3D_SECTLIST& read = coverage_list_read().front();
    const std::vector<std::string> first = plane_label_texts(dxf_pass(102, PURPOSE_PLAN, 1), "GABLE");
    ASSERT_EQ(first.size(), 2u);
    struct Change {
        const char* name;
        std::function<V3D_SECTLIST&()> node;
    };
    const Change changes[] = {
        {"taken to change", [&]() -> V3D_SECTLIST& { return coverage_node_to_change(read); }},
        {"the list taken", []() -> V3D_SECTLIST& { return coverage_list().front(); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        PLANE_LABEL_PLACES places;
        ASSERT_TRUE(work_out_plane_label_places(read, places));
        places.stamp = read.build_stamp;
        places.changes = coverage_changes();
        ASSERT_NE(places.stamp, 0u);
        keep_plane_label_places(read, std::move(places));
        EXPECT_EQ(plane_label_texts(dxf_pass(102, PURPOSE_PLAN, 1), "GABLE"), first);
        // Placed again for the node as it is, then moved.
        ASSERT_TRUE(work_out_plane_label_places(read, places));
        places.stamp = read.build_stamp;
        places.changes = coverage_changes();
        keep_plane_label_places(read, std::move(places));
        move_offset_planes(change.node(), 2.0);
        const std::vector<std::string> moved = plane_label_texts(dxf_pass(102, PURPOSE_PLAN, 1), "GABLE");
        ASSERT_EQ(moved.size(), 2u);
        EXPECT_NE(moved, first);
        move_offset_planes(change.node(), -2.0);
        EXPECT_EQ(plane_label_texts(dxf_pass(102, PURPOSE_PLAN, 1), "GABLE"), first);
    }
}

// A level plane's label is placed along its section's reference edge: the
// label kept moves with the edge (the planes stay as they were built), and
// no place of it is worked out away from the drawing.
TEST_F(CoverageDrawing, LevelPlaneLabelsFollowTheSectionReferenceEdge)
{
    const int flat = store_roof_section("FLAT", SK_REGULAR, {{0, 30}, {40, 30}, {40, 50}, {0, 50}}, {0, 0, 0, 0});
    ASSERT_GT(flat, 0);
    project_flags().planes_dirty = 1;
    ASSERT_EQ(metaldata_to_view3d(6), 1);
    for (const V3D_SECTLIST& node : coverage_list()) {
        PLANE_LABEL_PLACES places;
        EXPECT_EQ(work_out_plane_label_places(node, places), node.name == "GABLE") << node.name;
    }
    const std::vector<std::string> along = plane_label_texts(dxf_pass(102, PURPOSE_PLAN, 1), "FLAT");
    ASSERT_EQ(along.size(), 1u);
    set_lowarea_angles(flat, {0, 0, -1, -1});
    const std::vector<std::string> across = plane_label_texts(dxf_pass(102, PURPOSE_PLAN, 1), "FLAT");
    ASSERT_EQ(across.size(), 1u);
    EXPECT_NE(along, across);
    set_lowarea_angles(flat, {0, 0, 0, 0});
    EXPECT_EQ(plane_label_texts(dxf_pass(102, PURPOSE_PLAN, 1), "FLAT"), along);
}

TEST(TextAngle, NeverUpsideDown)
{
    struct Case {
        double in, out;
    };
    for (const Case& c : {Case{0, 0}, Case{45, 45}, Case{90, 270}, Case{135, 315}, Case{180, 0}, Case{200, 20},
                          Case{270, 270}, Case{300, 300}})
        EXPECT_EQ(upright_text_angle(c.in), c.out) << c.in;
}

}  // namespace
