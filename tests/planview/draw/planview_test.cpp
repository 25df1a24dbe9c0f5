// The plan view's drawing of the current section's point lists, details and
// highlight, and the store's erasing through the installed plan view.
#include <sstream>

#include "planview/draw/screendraw.h"
#include "model/planview_hooks.h"
#include "tests/planview/draw/draw_fixture.h"
#include "tests/model/store_fixture.h"

namespace {

class PlanView : public DrawTestOn<StoreTest> {
protected:
    void SetUp() override
    {
        DrawTestOn<StoreTest>::SetUp();
        new_project();
        install_planview_drawing();
    }
    void TearDown() override
    {
        install_planview_drawing_hooks(PLANVIEW_DRAWING{});
        DrawTestOn<StoreTest>::TearDown();
    }
    static double x(int sx) { return wx(sx); }
    static double y(int sy) { return wy(sy); }
    static void append(int list, double px, double py, double angle = -1)
    {
        add_pnt(list, px, py, 0, angle, 0, 0, 0, get_last_pnt(list), -1);
    }
    // A regular section over the pixels (100, 100) - (300, 200).
    int square(const char* name)
    {
        return add_section(name, SK_REGULAR, {x(100), y(100), x(300), y(100), x(300), y(200), x(100), y(200)});
    }
    // The store opens the plan view's back buffer itself: the test's own
    // context is released around it.
    template <typename F>
    void with_store_drawing(F f)
    {
        release_mem_hdc(dc_, HDC_PLANVIEW, -1);
        f();
        dc_ = init_mem_hdc(HDC_PLANVIEW, -1);
    }
};

constexpr std::uint32_t kWhite = 0xFFFFFFu, kBlue = 0x0000FFu, kLightGray = 0xC0C0C0u, kRed = 0xFF0000u;

}  // namespace

TEST_F(PlanView, LowAreaEdgesWithoutSlopeTakeTheNullEdgeColour)
{
    square("A");
    double angles[] = {30, -1, 30, 30};
    int corners[][2] = {{100, 100}, {300, 100}, {300, 200}, {100, 200}};
    for (int i = 0; i < 4; ++i)
        append(PL_LOWAREA, x(corners[i][0]), y(corners[i][1]), angles[i]);
    draw_pointlist(dc_, PL_LOWAREA, 0, 1);
    EXPECT_EQ(at(200, 100), kBlue);       // first edge: low-area colour
    EXPECT_EQ(at(300, 150), kLightGray);  // second edge: no slope
    EXPECT_EQ(at(200, 200), kBlue);       // back to the low-area colour
    EXPECT_EQ(at(100, 150), kBlue);
    draw_pointlist(dc_, PL_LOWAREA, 0, 0);
    EXPECT_EQ(inked(), 0);
}

TEST_F(PlanView, StoreErasingWipesItsContentsFromThePlanView)
{
    square("A");
    for (auto [px, py] : {std::pair{100, 100}, {300, 100}, {300, 200}, {100, 200}})
        append(PL_LOWAREA, x(px), y(py), 30);
    append(PL_DETAILS, x(120), y(120));
    append(PL_DETAILS, x(280), y(120));
    append(PL_DETAILS, SEPARATOR_X, 7);
    append(PL_DETAILS, x(120), y(180));
    append(PL_DETAILS, x(280), y(180));
    append(PL_DETAILS, SEPARATOR_X, 8);
    draw_pointlist(dc_, PL_OUTLINE, 0, 1);
    draw_pointlist(dc_, PL_LOWAREA, 0, 1);
    draw_pointlist(dc_, PL_DETAILS, 0, 1);
    draw_pointlist(dc_, PL_DETAILS, 1, 1);
    EXPECT_EQ(at(200, 120), kRed);
    EXPECT_EQ(at(200, 180), kRed);

    with_store_drawing([] { erase_items(nullptr, 0, 1, 1, 0, 0, 0); });
    EXPECT_EQ(at(200, 120), kWhite);
    EXPECT_EQ(at(200, 180), kWhite);
    EXPECT_EQ(at(200, 100), kWhite);  // the low area lay over the outline
    EXPECT_EQ(count_details(), -1);

    draw_pointlist(dc_, PL_OUTLINE, 0, 1);
    EXPECT_NE(inked(), 0);
    erase_section(dc_, "A", 1);
    EXPECT_EQ(inked(), 0);
}

TEST_F(PlanView, HighlightDrawnTwiceLeavesThePlanAsItWas)
{
    for (std::size_t i = 0; i < surface_->pixels.size(); ++i)
        surface_->pixels[i] = static_cast<std::uint32_t>(i * 40503u) & 0xFFFFFFu;
    square("A");
    // A cone closed as a full circle: centre, first point, second point on it.
    add_section("CONE", SK_CONE, {x(200), y(150), x(240), y(150), x(240), y(150)});
    struct Case {
        const char* name;
        int pixel_x, pixel_y;  // a pixel the highlight covers
    } cases[] = {{"A", 200, 100}, {"CONE", 160, 150}};
    for (const Case& c : cases) {
        SECT_REC rec;
        ASSERT_EQ(s_find_name(c.name, rec), 0);
        start_sec(0, rec.number);
        set_hilitesection();
        std::vector<std::uint32_t> before = pixels();
        draw_hilitesection(dc_);
        EXPECT_NE(at(c.pixel_x, c.pixel_y), before[static_cast<std::size_t>(c.pixel_y * (W + 1) + c.pixel_x)])
            << c.name;
        draw_hilitesection(dc_);
        EXPECT_EQ(pixels(), before) << c.name;
    }
    // Nothing for the root, nor with the highlight switched off.
    std::vector<std::uint32_t> before = pixels();
    program_settings().hilitecurrentsection = 0;
    draw_hilitesection(dc_);
    EXPECT_EQ(pixels(), before);
    program_settings().hilitecurrentsection = 1;
    start_sec(0, 0);
    set_hilitesection();
    draw_hilitesection(dc_);
    EXPECT_EQ(pixels(), before);
}

TEST_F(PlanView, ClearingPaintsBackgroundShadingAndHighlight)
{
    square("A");
    set_hilitesection();
    set_worldwindow(15000 + 100 * 15.0, 4500, 15000 - 300 * 15.0, 0);  // the limit at column 100
    fill(0x123456u);
    with_store_drawing([] { planview_clear(); });
    EXPECT_EQ(at(300, 250), kWhite);
    EXPECT_EQ(at(50, 250), 0xA8A8A8u);  // beyond x 15000
    EXPECT_EQ(at(100, 20), kRed);       // the limit's frame line
    EXPECT_EQ(at(W, H), kWhite);        // the whole area, edges included
    // Over the section its highlight shows in yellow on white.
    set_worldwindow(6000, 4500, 0, 0);
    clear_planview(dc_);
    EXPECT_EQ(at(200, 100), 0xFFFF00u);
    EXPECT_EQ(at(200, 150), kWhite);
}

TEST_F(PlanView, DetailRunsAreDrawnAndLabelledByTheirMaterialMarker)
{
    square("A");
    append(PL_DETAILS, x(120), y(120));
    append(PL_DETAILS, x(280), y(120));
    append(PL_DETAILS, SEPARATOR_X, -105);  // material 5, marked NO-AUTO
    append(PL_DETAILS, x(120), y(180));
    append(PL_DETAILS, x(280), y(180));
    append(PL_DETAILS, SEPARATOR_X, -1);    // no material: screen only
    PROGRAM_SETTINGS& s = program_settings();
    s.draw_dtlmatnums = 1;

    draw_details(dc_);
    EXPECT_EQ(at(150, 120), kRed);  // the detail colour of an unknown material
    EXPECT_EQ(at(150, 180), kRed);
    // Labels stand on their anchors, the middles of the runs.
    int label_ink = 0;
    for (int py = 100; py < 120; ++py)
        for (int px = 200; px < 230; ++px)
            label_ink += at(px, py) != kWhite;
    EXPECT_GT(label_ink, 0);

    // On a DXF plot: only the material run, its label the material number.
    std::ostringstream dxf;
    plot_state().out = &dxf;
    plot_state().sheetfactor = 1.0;
    s.plot_dtlmatnums = 1;
    clear_dtlmatnumlist();
    free_labelpoints();
    {
        OUTPUT_PASS pass(OUTDEV_DXF, 0);
        draw_details(nullptr);
    }
    std::string text = dxf.str();
    std::size_t lines = 0;
    for (std::size_t at = text.find("\nLINE\n"); at != std::string::npos; at = text.find("\nLINE\n", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u);
    EXPECT_NE(text.find("  8\nDETAIL\n"), std::string::npos);
    EXPECT_NE(text.find("\n  1\n5\n"), std::string::npos);
    EXPECT_EQ(dtlmatnum_list()[0], 5);
    EXPECT_EQ(dtlmatnum_list()[1], -1);
}
