// The roof objects on the plan: which objects each stage draws on the
// screen and on plots, the group coverage by display mode, detail labels,
// object labels replayed from the display list, the highlight of the
// current object and the rubber-band segment list. Drawing goes to a
// vector device context that records every figure.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "planview/draw/dlist.h"
#include "planview/draw/rubberband.h"
#include "planview/hooks/viewhooks.h"
#include "planview/draw/viewmap.h"
#include "estimating/coverdraw.h"
#include "estimating/objdraw.h"
#include "materials/details.h"
#include "model/gdiobjects.h"
#include "model/namelist.h"
#include "model/sections.h"
#include "objects/objcreate.h"
#include "objects/objdraw.h"
#include "objects/objlists.h"
#include "platform/gdi/vector.h"
#include "tests/planview/draw/draw_fixture.h"
#include "tests/estimating/fixture.h"
#include "tests/estimating/group_objects.h"
#include "tests/objects/detail_stock.h"
#include "tests/support/recording_sink.h"

namespace {

using namespace objtest;

// The default panel is stored in this colour, so strokes of coverage can be told from the outlines
// by colour alone.
constexpr int PANEL_COLOUR = CI_MAGENTA;

// Sets up one scene for every test: group A owns plane PA, with hole HA and detail DA, and plane
// PA2; group B owns plane PB. No two objects share an edge, so a stroke found by its end points
// belongs to one object. The helpers draw the scene into a recording sink and search what was
// recorded.
class ObjectDrawing : public DrawTestOn<CoverageTest> {
protected:
    void SetUp() override
    {
        DrawTestOn<CoverageTest>::SetUp();
        objects_free();
        namelist_clear(0);
        feet_inch_lengths_and_default_panel(PANEL_COLOUR);
        a_ = group("A");
        b_ = group("B");
        pa_ = plane(a_, "PA", rect(600, 600, 1500, 1500));
        ha_ = add(OBJ_HOLE, "HA", rect(800, 800, 1000, 1000));
        // add makes the object without an owner, so the hole and the detail are tied to PA here.
        // The stage tests depend on this link, since both follow PA to the front.
        find_hole(ha_)->owner_plane = pa_;
        da_ = add(OBJ_DETAIL, "DA", {{1100, 1300, 0}, {1400, 1300, 0}});
        find_detail(da_)->owner_plane = pa_;
        find_detail(da_)->detail_material = 12;
        pa2_ = plane(a_, "PA2", rect(600, 2000, 1500, 2900));
        pb_ = plane(b_, "PB", rect(3000, 600, 3900, 1500));
    }
    void TearDown() override
    {
        // The label hook, the recording switch and the lists are global. They are reset even when
        // a test stops halfway, so the next test does not inherit them.
        view_hooks().draw_objectlabel = nullptr;
        dlist_record(0);
        dlist_free();
        objects_free();
        namelist_clear(0);
        free_view3d_sections();
        DrawTestOn<CoverageTest>::TearDown();
    }

    // Serves holes and details only: a kind other than OBJ_HOLE is looked up as a detail.
    static int add(int kind, const char* name, const std::vector<PNT2D>& pts)
    {
        int id = -1;
        EXPECT_EQ(objects_add(kind, "DEFAULT", static_cast<int>(pts.size()), pts.data(), id), 1);
        if (kind == OBJ_HOLE)
            objname_set(find_hole(id)->name, name);
        else
            objname_set(find_detail(id)->name, name);
        return id;
    }
    static void rebuild()
    {
        // Setting the flag marks the planes as out of date, so the coverage is made from the
        // objects as they now stand. A failed ASSERT leaves just this function, and the calling
        // test goes on.
        project_flags().planes_dirty = 1;
        ASSERT_EQ(metaldata_to_view3d(6), 1);
    }

    // One draw_objects call onto a recording vector context.
    static std::shared_ptr<RecordingSink> draw(int stage, int not_root, int mode = COVERAGE_OUTLINE, int labels = 0,
                                               int operation = PURPOSE_PLAN)
    {
        auto sink = std::make_shared<RecordingSink>();
        gdi::DeviceCaps caps;
        caps.horzres = W;
        caps.vertres = H;
        HDC dc = gdi_create_vector_dc(sink, caps);
        EXPECT_EQ(draw_objects(dc, not_root, stage, labels, 0, mode, operation), 1);
        DeleteDC(dc);
        return sink;
    }
    // Uses the current world window, so the result changes once a test has moved that window.
    static POINT pixel(const PNT2D& p)
    {
        std::int32_t x = 0, y = 0;
        worldtoscreen(p.x, p.y, x, y);
        return POINT{x, y};
    }
    // The colour of the stroke from a to b, when one was drawn.
    static std::optional<COLORREF> stroke(const RecordingSink& sink, const PNT2D& a, const PNT2D& b)
    {
        const POINT pa = pixel(a), pb = pixel(b);
        auto near = [](double x, double y, POINT p) { return std::abs(x - p.x) <= 1.0 && std::abs(y - p.y) <= 1.0; };
        for (const RecordingSink::Path& p : sink.paths) {
            const auto& ops = p.path.ops;
            for (std::size_t i = 0; i + 1 < ops.size(); ++i)
                if (ops[i + 1].kind == gdi::VectorPath::Op::Line && near(ops[i].x, ops[i].y, pa) &&
                    near(ops[i + 1].x, ops[i + 1].y, pb) && p.stroke)
                    return p.stroke->colour;
        }
        return std::nullopt;
    }
    static int strokes_in(const RecordingSink& sink, COLORREF colour)
    {
        // Counts paths and not single segments, so an outline drawn as one path adds 1 however
        // many edges it has.
        int n = 0;
        for (const RecordingSink::Path& p : sink.paths)
            n += p.stroke && p.stroke->colour == colour;
        return n;
    }
    static std::vector<std::string> texts(const RecordingSink& sink)
    {
        std::vector<std::string> out;
        for (const gdi::VectorGlyphRun& r : sink.runs)
            out.push_back(r.text);
        return out;
    }
    // Compares whole runs, so looking for A does not match the label PA.
    static bool has_text(const RecordingSink& sink, const std::string& text)
    {
        for (const gdi::VectorGlyphRun& r : sink.runs)
            if (r.text == text)
                return true;
        return false;
    }
    // The first edge of an object.
    static void first_edge(int id, int kind, PNT2D& a, PNT2D& b) { ASSERT_EQ(objects_get_edge(id, kind, 0, a, b), 1); }

    int a_ = -1, b_ = -1, pa_ = -1, ha_ = -1, da_ = -1, pa2_ = -1, pb_ = -1;
};

// Draws the scene once per stage for each case and checks in which of the two drawings an object's
// first edge turns up. Stage 0 holds the dimmed objects and stage 1 those in front; NONE means the
// edge is in neither. On the screen the choice follows the current object and the listed names, on
// a plot the name list alone.
TEST_F(ObjectDrawing, StagesOfEachObjectOnTheScreenAndOnPlots)
{
    enum { NONE = 0, DIM = 1, FRONT = 2 };
    struct Case {
        const char* what;
        int output;
        int not_root;
        int current;  // index into the objects below; -1 none
        bool list_a;  // name list 0 = {A}
        int expected[5];
    };
    // Objects: plane PA, its hole HA and detail DA, plane PA2 (group A), plane PB (group B).
    const Case cases[] = {
        {"root current, no current object: all in front", OUTDEV_SCREEN, 0, -1, false, {FRONT, FRONT, FRONT, FRONT, FRONT}},
        {"a section current: all dimmed", OUTDEV_SCREEN, 1, -1, false, {DIM, DIM, DIM, DIM, DIM}},
        {"current plane PA dims the rest", OUTDEV_SCREEN, 0, 0, false, {FRONT, FRONT, FRONT, DIM, DIM}},
        {"current detail: only itself", OUTDEV_SCREEN, 0, 2, false, {DIM, DIM, FRONT, DIM, DIM}},
        {"current group A", OUTDEV_SCREEN, 0, 5, false, {FRONT, FRONT, FRONT, FRONT, DIM}},
        {"listed group stays in front", OUTDEV_SCREEN, 0, 4, true, {FRONT, FRONT, FRONT, FRONT, FRONT}},
        {"plot, empty name list: all", OUTDEV_PRINTER, 1, 0, false, {FRONT, FRONT, FRONT, FRONT, FRONT}},
        {"plot, name list 0 = {A}: only A", OUTDEV_PRINTER, 0, -1, true, {FRONT, FRONT, FRONT, FRONT, NONE}},
    };
    // The sixth entry, group A, is there only to be made current; the checks below run over the
    // first five.
    const int ids[] = {pa_, ha_, da_, pa2_, pb_, a_};
    const int kinds[] = {OBJ_PLANE, OBJ_HOLE, OBJ_DETAIL, OBJ_PLANE, OBJ_PLANE, OBJ_GROUP};
    const COLOR_SETTINGS& colours = program_settings().colors;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_outdev_kind(c.output);
        // Name list and current object persist between cases, so both are set afresh each time.
        namelist_clear(0);
        if (c.list_a)
            namelist_add("A", 0);
        set_currentobject(c.current < 0 ? -1 : ids[c.current], c.current < 0 ? OBJ_NONE : kinds[c.current]);
        const auto back = draw(0, c.not_root);
        const auto front = draw(1, c.not_root);
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            PNT2D p, q;
            first_edge(ids[i], kinds[i], p, q);
            const auto dimmed = stroke(*back, p, q);
            const auto shown = stroke(*front, p, q);
            // Each edge is checked in both drawings, so an object drawn in both stages fails as
            // surely as a missing one.
            EXPECT_EQ(dimmed.has_value(), c.expected[i] == DIM);
            EXPECT_EQ(shown.has_value(), c.expected[i] == FRONT);
            // The expected colours below are those of the screen; on plots only presence is
            // checked.
            if (c.output != OUTDEV_SCREEN)
                continue;
            if (dimmed) {
                EXPECT_EQ(*dimmed, colorindex_torgb(colours.blank));
            }
            if (shown) {
                EXPECT_EQ(*shown, colorindex_torgb(kinds[i] == OBJ_DETAIL ? colours.detail : colours.outline));
            }
        }
    }
    // The output kind is global, so it goes back to the screen for the tests that follow.
    set_outdev_kind(OUTDEV_SCREEN);
}

TEST_F(ObjectDrawing, OutlineModeDrawsNoCoverageButOutlinesAndLabels)
{
    rebuild();
    const COLORREF panel = colorindex_torgb(PANEL_COLOUR);
    const auto layout = draw(1, 0, COVERAGE_LAYOUT, 1);
    // The modes that do draw coverage are checked first. Without them, the zero count in outline
    // mode would also pass if no coverage had been built.
    EXPECT_GT(strokes_in(*layout, panel), 0);
    for (int mode : {COVERAGE_GRID_LENGTHS, COVERAGE_PLANES})
        EXPECT_GT(strokes_in(*draw(1, 0, mode, 1), panel), 0) << mode;
    // Made after rebuild, and given no planes so that its name must not appear in the drawing.
    group("EMPTY");  // no planes: no label
    const auto outline = draw(1, 0, COVERAGE_OUTLINE, 1);
    EXPECT_FALSE(has_text(*outline, "EMPTY"));
    EXPECT_EQ(strokes_in(*outline, panel), 0);
    PNT2D p, q;
    first_edge(pa_, OBJ_PLANE, p, q);
    EXPECT_TRUE(stroke(*outline, p, q).has_value());
    for (const char* label : {"A", "B", "PA", "PA2", "PB", "HA", "DA"})
        EXPECT_TRUE(has_text(*outline, label)) << label;
}

// Plots the same scene twice, before and after A enters name list 0, and compares the two texts.
// The second must have lost B's label and some lines but still hold A's.
TEST_F(ObjectDrawing, DxfPlotWithNameListAShowsOnlyGroupA)
{
    rebuild();
    auto plot = [&] {
        std::ostringstream out;
        // The plot state keeps a bare pointer to this local stream. The inner block ends the pass
        // while the stream is still attached, and the pointer is cleared before the stream goes
        // away.
        plot_state().out = &out;
        {
            OUTPUT_PASS pass(OUTDEV_DXF, 0);
            for (int stage : {0, 1})
                draw_objects(nullptr, 0, stage, 1, 0, COVERAGE_LAYOUT, PURPOSE_PLAN);
        }
        plot_state().out = nullptr;
        return out.str();
    };
    // In DXF a text's value follows a line with group code 1. Matching the line breaks on both
    // sides keeps PA from being taken for A.
    auto has = [](const std::string& dxf, const char* text) {
        return dxf.find(std::string("\n  1\n") + text + "\n") != std::string::npos;
    };
    const std::string all = plot();
    EXPECT_TRUE(has(all, "A"));
    EXPECT_TRUE(has(all, "B"));
    namelist_add("A", 0);
    const std::string only_a = plot();
    EXPECT_TRUE(has(only_a, "A"));
    EXPECT_FALSE(has(only_a, "B"));
    // B's outline and coverage are gone too: fewer lines, none where B lies.
    auto lines = [](const std::string& dxf) {
        // Counts each place where LINE ends a line of the file, so names that end in it, such as
        // POLYLINE, count too. The two plots are only compared with each other, so that does no
        // harm.
        int n = 0;
        for (std::size_t at = dxf.find("LINE\n"); at != std::string::npos; at = dxf.find("LINE\n", at + 1))
            ++n;
        return n;
    };
    EXPECT_LT(lines(only_a), lines(all));
    EXPECT_GT(lines(only_a), 0);
}

TEST_F(ObjectDrawing, DetailLabelsByMaterialNumberAndAbbreviation)
{
    // Detail material 12 of a type abbreviated R.
    stock_detail_materials({{3, 1, "R"}}, {{12, 3, "Ridge cap"}});
    // The materials are stocked before the rebuild, with number 12 matching the one that SetUp
    // gave DA.
    rebuild();

    struct Case {
        int numbers, abbreviations;
        const char* label;  // "" none
    } const cases[] = {{1, 1, "12 (R)"}, {0, 1, "(R)"}, {0, 0, ""}, {1, 0, "12"}};
    PROGRAM_SETTINGS& s = program_settings();
    // Slope texts are switched off and object labels are not asked for, so the detail label is the
    // one text left. The count below can then be exactly 1 or 0.
    s.draw_slopetext = 0;
    for (const Case& c : cases) {
        // The number and the abbreviation are switched separately. Both give "12 (R)", the
        // abbreviation alone keeps its brackets, and with both off there is no text.
        s.draw_dtlmatnums = c.numbers;
        s.draw_dtlabbrevs = c.abbreviations;
        const auto sink = draw(1, 0, COVERAGE_LAYOUT);  // object labels off
        SCOPED_TRACE(c.label);
        EXPECT_EQ(texts(*sink).size(), *c.label ? 1u : 0u);
        if (*c.label) {
            EXPECT_TRUE(has_text(*sink, c.label));
        }
    }
    free_detailcolor_list();
}

TEST_F(ObjectDrawing, LabelsReplayFromTheDisplayListUnderAMovedWindow)
{
    // Keeps the labels to the bare names, which the expected list relies on.
    program_settings().roofname_appendmaterial = 0;
    // Recording covers this one drawing; the later fresh drawing must not add to the list that is
    // replayed.
    dlist_record(1);
    draw(1, 0, COVERAGE_OUTLINE, 1);
    dlist_record(0);
    std::vector<std::pair<std::string, int>> recorded;
    for (const DLIST_NODE& n : dlist_nodes())
        if (n.kind == DLIST_TEXT)
            recorded.emplace_back(n.text, n.style);
    // Labels are recorded kind by kind: details, planes, holes, then groups. The replay is
    // compared run by run, so this order matters as well.
    const std::vector<std::pair<std::string, int>> expected = {
        {"DA", OBJLABEL_DETAIL}, {"PA", OBJLABEL_PLANE}, {"PA2", OBJLABEL_PLANE}, {"PB", OBJLABEL_PLANE},
        {"HA", OBJLABEL_HOLE},   {"A", OBJLABEL_GROUP},  {"B", OBJLABEL_GROUP}};
    EXPECT_EQ(recorded, expected);

    // Scroll by 100 pixels each way: the replay puts every label where a
    // fresh drawing under the new window puts it.
    set_worldwindow(4500, 3000, -1500, -1500);
    // The hook passes the kind after the position while draw_objectlabel takes it before, so the
    // arguments are reordered here.
    view_hooks().draw_objectlabel = [](HDC hdc, const char* text, double x, double y, int kind, int code) {
        draw_objectlabel(hdc, text, kind, x, y, code);
    };
    auto replayed = std::make_shared<RecordingSink>();
    gdi::DeviceCaps caps;
    caps.horzres = W;
    caps.vertres = H;
    HDC dc = gdi_create_vector_dc(replayed, caps);
    dlist_replay(dc);
    DeleteDC(dc);
    const auto fresh = draw(1, 0, COVERAGE_OUTLINE, 1);
    ASSERT_EQ(replayed->runs.size(), fresh->runs.size());
    // Equal sizes alone would also hold for two empty drawings, so the count is tied to the seven
    // expected labels.
    ASSERT_EQ(replayed->runs.size(), expected.size());
    for (std::size_t i = 0; i < fresh->runs.size(); ++i) {
        EXPECT_EQ(replayed->runs[i].text, fresh->runs[i].text);
        EXPECT_DOUBLE_EQ(replayed->runs[i].x, fresh->runs[i].x);
        EXPECT_DOUBLE_EQ(replayed->runs[i].y, fresh->runs[i].y);
    }
    // The plane label sits centred over its box's centre, now 100 pixels
    // further right and down than before the scroll.
    for (const gdi::VectorGlyphRun& r : fresh->runs)
        if (r.text == "PA") {
            // PA spans 600 to 1500 both ways, so its centre is at 1050, 1050.
            EXPECT_NEAR(r.y, pixel({1050, 1050, 0}).y - 1, 8.0);
        }
}

// Drawing the highlight a second time must undo the first, pixel for pixel. Each kind of object is
// tried in turn on the same buffer, so a leftover from one would also show up in the next.
TEST_F(ObjectDrawing, HighlightDrawnTwiceRestoresTheBackBuffer)
{
    project_flags().project_open = 1;
    PROGRAM_SETTINGS& s = program_settings();
    s.hilitecurrentsection = 1;
    s.line_thickness = 1;
    s.hilite_thickness = 2;
    // A plain fill gives a known background, and the copy taken of it is what every later
    // comparison uses.
    fill(0x336699u);
    const std::vector<std::uint32_t> before = pixels();
    const int ids[] = {pa_, ha_, da_, a_};
    const int kinds[] = {OBJ_PLANE, OBJ_HOLE, OBJ_DETAIL, OBJ_GROUP};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(kinds[i]);
        set_currentobject(ids[i], kinds[i]);
        highlight_currentobject(dc_);
        // Shows that the first call did draw; otherwise a highlight that does nothing would pass
        // the restore check.
        EXPECT_NE(pixels(), before);
        highlight_currentobject(dc_);
        EXPECT_EQ(pixels(), before);
    }
    // Switched off, or no current object: nothing drawn.
    s.hilitecurrentsection = 0;
    highlight_currentobject(dc_);
    EXPECT_EQ(pixels(), before);
    s.hilitecurrentsection = 1;
    set_currentobject(-1, OBJ_NONE);
    highlight_currentobject(dc_);
    EXPECT_EQ(pixels(), before);
}

TEST_F(ObjectDrawing, SharedRubberBandEdgeIsDrawnOnce)
{
    // A second plane sharing PA's right edge (1500, 600)-(1500, 1500),
    // written the other way round.
    const int next = plane(a_, "PC", {{1500, 1500, 0}, {1500, 600, 0}, {2400, 600, 0}, {2400, 1500, 0}});
    // Starts from an empty segment list, so the count below covers these two planes alone.
    free_xorlinelist();
    int drawn = 0;
    for (int id : {pa_, next})
        for (int i = 0; i < 4; ++i) {
            PNT2D p, q;
            ASSERT_EQ(objects_get_edge(id, OBJ_PLANE, i, p, q), 1);
            if (addto_xorlinelist(p.x, p.y, q.x, q.y))
                ++drawn;
        }
    // Two planes with four edges make eight, and the shared one is refused the second time even
    // though its ends are swapped.
    EXPECT_EQ(drawn, 7);
    // Once the list is cleared, an edge refused before counts as new again.
    clear_xorlinelist();
    EXPECT_EQ(addto_xorlinelist(1500, 600, 1500, 1500), 1);
    free_xorlinelist();
}

}  // namespace
