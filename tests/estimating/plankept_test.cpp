// A full redraw of the plan draws again only the sections that changed and
// gives the records kept of the others: on random sequences of edits (points,
// slopes, moves, defaults, detail runs, sections added and deleted), undos,
// redos and changes of the view, the options, the settings and the current
// section, the display list, the picture and the picks equal those of a
// drawing of every section.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "planview/draw/dlist.h"
#include "planview/draw/drawoptions.h"
#include "planview/modes/picking.h"
#include "planview/draw/viewmap.h"
#include "estimating/coverdraw.h"
#include "estimating/panels.h"
#include "estimating/planekey.h"
#include "estimating/quantitycount.h"
#include "estimating/sectlist.h"
#include "geometry/roofstore.h"
#include "materials/matfile.h"
#include "model/gdiobjects.h"
#include "model/message.h"
#include "model/namelist.h"
#include "model/points.h"
#include "model/secinfo.h"
#include "model/sections.h"
#include "model/settings.h"
#include "model/storehooks.h"
#include "model/undo.h"
#include "model/units.h"
#include "platform/gdi/textink.h"
#include "tests/estimating/fixture.h"
#include "tests/geometry/generated_project.h"
#include "tests/planview/draw/draw_fixture.h"

namespace {

template <class T>
void put(std::string& out, const T& value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// The display list as bytes (pens by handle: the pens live on).
std::string records_bytes()
{
    std::string out;
    for (const DLIST_NODE& d : dlist_nodes()) {
        put(out, d.kind);
        put(out, d.pen);
        put(out, d.colour);
        put(out, d.style);
        put(out, d.centred);
        put(out, d.angle);
        put(out, d.height);
        for (const PNT2D* p : {&d.p, &d.q, &d.c}) {
            put(out, p->x);
            put(out, p->y);
            put(out, p->flag);
        }
        out += d.text + '\0';
    }
    return out;
}

class PlanKeptTest : public DrawTestOn<PricedProjectTest> {
protected:
    void SetUp() override
    {
        DrawTestOn<PricedProjectTest>::SetUp();
        install_coverage_rebuild();
        generated::use_generated_world();
        feet_inch_lengths_and_default_panel();
        ASSERT_EQ(generated::add_generated_sections(36), 1);
        start_sec(0, 0);
        project_flags().planes_dirty = 1;
        ASSERT_EQ(metaldata_to_view3d(6), 1);
        reset_undo_list();
        project_checkpoint(-1);
        // The plan drawing as the plan view makes it: cleared, then drawn.
        install_plan_drawing([this](const DRAW_OPTIONS& o) {
            set_outdev_kind(OUTDEV_SCREEN);
            draw_roofplan(dc_, o.section_labels, o.plane_labels, 1, o.coverage_mode, PURPOSE_PLAN);
        });
        set_drawoptions(COVERAGE_GRID_LENGTHS, 1, 1, 1);
        whole_view();
    }
    void TearDown() override
    {
        install_plan_drawing(nullptr);
        set_coverage_rebuild(nullptr);
        reset_undo_list();
        forget_kept_plan_records();
        DrawTestOn<PricedProjectTest>::TearDown();
    }

    // The window over every section, zoomed by a factor about its middle.
    void whole_view(double zoom = 1.0, double shift = 0.0)
    {
        double xmin = 1e300, ymin = 1e300, xmax = -1e300, ymax = -1e300;
        for (const auto& n : sec_list())
            if (n->rec.number != 0 && !n->rec.deleted())
                for (const POINT_REC& p : n->points[0])
                    if (!is_separator(p)) {
                        xmin = std::min(xmin, p.x);
                        xmax = std::max(xmax, p.x);
                        ymin = std::min(ymin, p.y);
                        ymax = std::max(ymax, p.y);
                    }
        const double cx = (xmin + xmax) / 2 + shift * (xmax - xmin), cy = (ymin + ymax) / 2;
        const double half = std::max(xmax - xmin, (ymax - ymin) * W / H) * 0.55 / zoom;
        const double half_y = half * H / W;
        set_worldwindow(cx + half, cy + half_y, cx - half, cy - half_y);
        planview_window() = view_window().world;
    }

    struct Picture {
        std::string records;
        std::vector<std::uint32_t> pixels;
        std::string picks;
    };
    // A full redraw as the plan view makes it.
    // The plan drawn again with none of its records kept.
    Picture drawn_from_nothing()
    {
        forget_kept_plan_records();
        return full_redraw();
    }
    // Expects the picture (records, pixels and picks) of the plan drawn
    // again from nothing: `forget_layouts` has the layouts laid anew too.
    void expect_as_from_nothing(const Picture& drawn, bool forget_layouts)
    {
        if (forget_layouts)
            forget_panel_layouts();
        const Picture fresh = drawn_from_nothing();
        EXPECT_EQ(drawn.records, fresh.records);
        EXPECT_TRUE(drawn.pixels == fresh.pixels);
        EXPECT_EQ(drawn.picks, fresh.picks);
    }
    Picture full_redraw()
    {
        fill(0x808080u);
        EXPECT_EQ(metaldata_to_view3d(1), 1);
        Picture p;
        p.records = records_bytes();
        p.pixels = pixels();
        for (int y = 10; y < H; y += 40)
            for (int x = 10; x < W; x += 40) {
                char name[SECT_NAME_LEN + 8] = "";
                pick_section(x, y, name, 0);
                p.picks += name;
                p.picks += '|';
            }
        return p;
    }

    // A full redraw's records, pixels and picks, with how many sections it
    // gave and nodes it read, in one string.
    std::string redrawn_in_full()
    {
        const Picture p = full_redraw();
        std::string out = p.records;
        out.append(reinterpret_cast<const char*>(p.pixels.data()), p.pixels.size() * sizeof p.pixels[0]);
        out += p.picks;
        out += std::to_string(kept_plan_sections_given()) + ' ' + std::to_string(kept_plan_nodes_read()) + '\n';
        return out;
    }

    // Enough sections for eight threads (a hundred squares), the change
    // taken in.
    static void add_sections_for_eight_threads()
    {
        for (int i = 0; i < 100; ++i)
            add_square_section("M", i, 25.0 * (i % 10), -40.0 - 20.0 * (i / 10));
        project_changed();
        project_checkpoint(2000);
    }

    // A section of 20 by 16 feet added with its corner at (x, y).
    static void add_square_section(const char* prefix, int number, double x, double y)
    {
        char name[24];
        std::snprintf(name, sizeof name, "%s%03d", prefix, number);
        store_roof_section(name, SK_REGULAR, {{x, y}, {x + 20, y}, {x + 20, y + 16}, {x, y + 16}},
                           {generated::six_in_twelve(), -1, generated::six_in_twelve(), -1});
    }

    // Drawings that lay every node again and leave it as it was, the grid
    // with lengths drawn after them: the grid without lengths (for its own
    // operation) and the 3-D scene (for its seams).
    struct LayingAgain {
        const char* name;
        std::function<void()> lay_again;
    };
    std::vector<LayingAgain> layings_again()
    {
        return {{"the grid",
                 [this] {
                     set_drawoptions(COVERAGE_GRID, 1, 1, 1);
                     full_redraw();
                     set_drawoptions(COVERAGE_GRID_LENGTHS, 1, 1, 1);
                 }},
                {"the 3-D scene", [] { EXPECT_EQ(metaldata_to_view3d(0), 1); }}};
    }

    // A regular section alone in its roof, with another after it; -1 when
    // none is.
    int section_alone_in_its_roof() const
    {
        const std::vector<int> live = live_sections();
        for (std::size_t i = 0; i + 1 < live.size(); ++i) {
            const SECT_NODE& n = *sec_list()[static_cast<std::size_t>(live[i])];
            bool alone = n.rec.prev_connected == -1;
            for (int other : live)
                alone = alone && sec_list()[static_cast<std::size_t>(other)]->rec.prev_connected != live[i];
            if (alone && n.rec.kind == SK_REGULAR)
                return live[i];
        }
        return -1;
    }

    // The section moved along x, the change taken in and checkpointed.
    static void move_section_by(int number, double dx)
    {
        SECT_NODE& s = *sec_list()[static_cast<std::size_t>(number)];
        for (int slot : {0, 1})
            for (POINT_REC& p : s.points[static_cast<std::size_t>(slot)])
                if (!is_separator(p))
                    p.x += dx;
        s.rec.xmin += dx;
        s.rec.xmax += dx;
        project_changed();
        project_checkpoint(2000);
    }

    std::vector<int> live_sections() const
    {
        std::vector<int> out;
        for (const auto& n : sec_list())
            if (n->rec.number != 0 && !n->rec.deleted())
                out.push_back(n->rec.number);
        return out;
    }
};

// Whichever section is current and whatever is selected, the sections
// drawn dimmed are those neither in the current section's family nor
// selected, the others in the outline's colour.
TEST_F(PlanKeptTest, TheSectionsDimmedAreThoseOutsideTheCurrentFamilyAndTheSelection)
{
    const COLOR_SETTINGS& colours = program_settings().colors;
    ASSERT_NE(colours.blank, colours.outline);
    const std::vector<int> live = live_sections();
    std::mt19937 rng(7911);
    int dimmed = 0, shown = 0;
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        namelist_clear(0);
        for (int k = 0; k < round % 3; ++k)
            namelist_add(sec_list()[static_cast<std::size_t>(live[rng() % live.size()])]->rec.name, 0);
        start_sec(0, round == 0 ? 0 : live[rng() % live.size()]);
        std::vector<bool> expect_dimmed;
        for (int number : live) {
            const SECT_REC& rec = sec_list()[static_cast<std::size_t>(number)]->rec;
            expect_dimmed.push_back(!section_in_current(rec, 1) && !section_is_selected(rec));
        }
        if (round % 2 == 0)
            forget_kept_plan_records();
        full_redraw();
        for (std::size_t i = 0; i < live.size(); ++i) {
            // The pens the section's first outline edge is drawn with.
            const std::vector<POINT_REC>& outline = sec_list()[static_cast<std::size_t>(live[i])]->points[0];
            ASSERT_GE(outline.size(), 2u);
            const POINT_REC& a = outline.front();
            const auto b = std::find_if(outline.begin(), outline.end(),
                                        [&](const POINT_REC& p) { return p.id == a.next_id; });
            ASSERT_NE(b, outline.end());
            std::vector<HPEN> pens;
            for (const DLIST_NODE& n : dlist_nodes())
                if (n.kind == DLIST_LINE && n.p.x == a.x && n.p.y == a.y && n.q.x == b->x && n.q.y == b->y)
                    pens.push_back(n.pen);
            const HPEN want = line_pen(expect_dimmed[i] ? colours.blank : colours.outline);
            EXPECT_NE(std::find(pens.begin(), pens.end(), want), pens.end()) << sec_list()[static_cast<std::size_t>(live[i])]->rec.name;
            ++(expect_dimmed[i] ? dimmed : shown);
        }
    }
    namelist_clear(0);
    start_sec(0, 0);
    EXPECT_GT(dimmed, 0);
    EXPECT_GT(shown, 0);
}

TEST_F(PlanKeptTest, AFullRedrawOfChangedSectionsEqualsADrawingOfEverySection)
{
    std::mt19937 rng(7901);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // The first drawing after the planes were built leaves the layouts' marks
    // on them; from the second on, an unchanged plan gives every section's
    // records.
    full_redraw();
    full_redraw();
    full_redraw();
    EXPECT_EQ(kept_plan_sections_given(), live_sections().size());
    int added = 0;
    std::size_t given = 0, reused = 0;
    // The drawings whose display list was written over the one before.
    int kept_rooms = 0;
    const std::size_t steady_given = section_lists_steady_count().given;
    for (int step = 0; step < 60; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        const int op = pick(15);
        const std::vector<int> live = live_sections();
        SECT_NODE& n = *sec_list()[static_cast<std::size_t>(live[static_cast<std::size_t>(pick(static_cast<int>(live.size())))])];
        bool changed = true;
        switch (op) {
        case 0:
            if (undo_list().position >= 1)
                undo_fn(nullptr);
            changed = false;
            break;
        case 1:
            if (undo_list().position < undo_list().top)
                redo_fn(nullptr);
            changed = false;
            break;
        case 2: {  // a point adjusted
            auto& outline = n.points[0];
            if (!outline.empty() && !is_separator(outline.front()))
                outline[static_cast<std::size_t>(pick(static_cast<int>(outline.size())))].x += 1.5;
            break;
        }
        case 3: {  // a slope adjusted
            auto& low = n.points[1];
            if (!low.empty()) {
                POINT_REC& p = low[static_cast<std::size_t>(pick(static_cast<int>(low.size())))];
                if (!is_separator(p))
                    p.angle = p.angle < 0 ? 30.0 : p.angle + 2.5;
            }
            break;
        }
        case 4: {  // a roof moved
            for (int slot : {0, 1})
                for (POINT_REC& p : n.points[static_cast<std::size_t>(slot)])
                    if (!is_separator(p))
                        p.x += 12.5;
            n.rec.xmin += 12.5;
            n.rec.xmax += 12.5;
            break;
        }
        case 5: {  // a section added
            const double ox = 55.0 * pick(6), oy = 50.0 * pick(3) + 25.0;
            add_square_section("N", added++, ox, oy);
            break;
        }
        case 6:  // a section deleted
            if (live.size() > 10) {
                const std::string name = n.rec.name;
                erase_section(nullptr, name.c_str(), 1);
            }
            break;
        case 7:  // another current section
            start_sec(0, pick(3) == 0 ? 0 : n.rec.number);
            changed = false;
            break;
        case 8:  // zoomed or scrolled
            whole_view(1.0 + pick(3), 0.1 * (pick(3) - 1));
            changed = false;
            break;
        case 9: {  // the drawing options
            static const int modes[] = {COVERAGE_GRID_LENGTHS, COVERAGE_GRID, COVERAGE_PLANES, COVERAGE_LAYOUT};
            set_drawoptions(modes[pick(4)], 1, pick(2), pick(2));
            changed = false;
            break;
        }
        case 10:  // display settings
            program_settings().draw_slopetext ^= 1;
            program_settings().roofname_position = pick(3);
            program_settings().draw_polygonlengths = pick(3) == 0;
            program_settings().draw_dtlmatnums = pick(2);
            changed = false;
            break;
        case 11: {  // section defaults of one section
            INF_REC inf;
            if (i_get_rec(n.rec.info_index, inf) != -1) {
                inf.ridge_offset += 1.0;
                inf.eave_offset = 2.0;
                i_put_rec(n.rec.info_index, inf);
            }
            break;
        }
        case 12: {  // a detail run drawn along a low-area edge (it stands in for the edge's own detail),
                    // mostly of a section connected after another (the chain's first section draws it)
            SECT_NODE* on = &n;
            for (int number : live)
                if (sec_list()[static_cast<std::size_t>(number)]->rec.prev_connected != -1 && pick(3) != 0)
                    on = sec_list()[static_cast<std::size_t>(number)].get();
            const auto& low = on->points[1];
            if (low.size() >= 2 && !is_separator(low[0]) && !is_separator(low[1])) {
                start_sec(0, on->rec.number);
                const int a = add_pnt(PL_DETAILS, low[0].x, low[0].y, 0, -1, 0, 0, 0, -1, -1);
                const int b = add_pnt(PL_DETAILS, low[1].x, low[1].y, 0, -1, 0, 0, 0, a, -1);
                add_pnt(PL_DETAILS, SEPARATOR_X, 7, 0, -1, 0, 0, 0, b, -1);
                start_sec(0, 0);
            }
            break;
        }
        default:  // nothing changed
            changed = false;
            break;
        }
        // The checkpoint and the redraw as a mode ends them, each
        // section's lists stamp worked out once, or apart.
        const std::size_t index_reused = plan_node_index_reused();
        std::optional<SectionListsSteady> steady;
        if (step % 2 == 0)
            steady.emplace();
        if (changed) {
            project_changed();
            project_checkpoint(2000);
        }
        const Picture kept = full_redraw();
        steady.reset();
        given += kept_plan_sections_given();
        kept_rooms += dlist_stretches_taken().kept_room != 0 ? 1 : 0;
        reused += plan_node_index_reused() - index_reused;
        forget_kept_plan_records();
        forget_panel_layouts();
        const Picture fresh = full_redraw();
        ASSERT_EQ(kept.records, fresh.records);
        ASSERT_EQ(kept.picks, fresh.picks);
        ASSERT_TRUE(kept.pixels == fresh.pixels);
        // The next step starts from records kept over a drawing again.
        full_redraw();
    }
    EXPECT_GT(given, 600u);
    // Most drawings after an edit kept the display list where it was.
    EXPECT_GT(kept_rooms, 25);
    // The coverage nodes' index of the drawing before served most drawings.
    EXPECT_GT(reused, 20u);
    EXPECT_GT(section_lists_steady_count().given, steady_given);
    EXPECT_EQ(section_lists_steady_count().breaches, 0u);
}

}  // namespace

namespace {

// A drawing of many sections reads their inputs and nodes on several
// threads: from nothing, after the planes were built again (every node
// read and compared with the kept one) and after each kind of edit, with
// nothing changed since and after the change was undone, in the grid's and
// the layout's drawing, it keeps, gives, reads and draws what a drawing
// reading them on the program's thread alone does.
TEST_F(PlanKeptTest, SectionsReadOnSeveralThreadsKeepAndGiveWhatOneThreadDoes)
{
    add_sections_for_eight_threads();
    // (The first drawing after the planes were built leaves the layouts'
    // marks on them.)
    full_redraw();
    const int section = live_sections()[3];
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"the planes built again", [&] { project_flags().planes_dirty = 1; ASSERT_EQ(metaldata_to_view3d(6), 1); }},
        {"a point", [&] { sec_list()[static_cast<std::size_t>(section)]->points[0][1].x += 1.5; }},
        {"a slope",
         [&] {
             for (POINT_REC& p : sec_list()[static_cast<std::size_t>(section)]->points[1])
                 if (!is_separator(p))
                     p.angle = p.angle < 0 ? 30.0 : p.angle + 2.5;
         }},
        {"the defaults",
         [&] {
             INF_REC inf;
             ASSERT_NE(i_get_rec(sec_list()[static_cast<std::size_t>(section)]->rec.info_index, inf), -1);
             inf.eave_offset += 2.0;
             i_put_rec(sec_list()[static_cast<std::size_t>(section)]->rec.info_index, inf);
         }},
    };
    auto run = [&](int threads) {
        set_plan_reading_threads(threads);
        forget_kept_plan_records();
        std::string out;
        auto drawn = [&] { out += redrawn_in_full(); };
        drawn();
        for (const auto& [what, change] : changes) {
            SCOPED_TRACE(what);
            change();
            project_changed();
            project_checkpoint(2000);
            drawn();
            drawn();
            undo_fn(nullptr);
            drawn();
        }
        return out;
    };
    // (A drawing of the layout from nothing reads its sections while it
    // draws. The first run in a drawing mode leaves the layouts' marks and
    // the undo list as the next runs find them.)
    for (int mode : {COVERAGE_GRID_LENGTHS, COVERAGE_LAYOUT}) {
        set_drawoptions(mode, 1, 1, 1);
        run(1);
        const std::string one = run(1);
        for (int threads : {2, 4, 8})
            EXPECT_TRUE(run(threads) == one) << threads << " threads, mode " << mode;
    }
    set_plan_reading_threads(0);
}

// The slope arrows of a drawing of the layout from nothing, after the planes
// were built, are worked out ahead on the helpers as its sections are read:
// on several threads it draws, keeps and gives what one thread does.
TEST_F(PlanKeptTest, SlopeArrowsWorkedOutAheadDrawAsOnOneThread)
{
    add_sections_for_eight_threads();
    set_drawoptions(COVERAGE_LAYOUT, 1, 1, 1);
    PROGRAM_SETTINGS& s = program_settings();
    const int arrows = s.draw_slopearrow, texts = s.draw_slopetext;
    s.draw_slopearrow = s.draw_slopetext = 1;
    std::size_t ahead = 0;
    auto run = [&](int threads) {
        set_plan_reading_threads(threads);
        const std::size_t before = plan_slope_arrows_ahead();
        std::string out;
        for (const double zoom : {1.0, 2.5}) {
            whole_view(zoom);
            project_flags().planes_dirty = 1;
            EXPECT_EQ(metaldata_to_view3d(6), 1);
            forget_kept_plan_records();
            out += redrawn_in_full();
            out += redrawn_in_full();
        }
        ahead = plan_slope_arrows_ahead() - before;
        return out;
    };
    // (The first run's second drawings draw a section more again than
    // those of the runs after it: these are compared with the second.)
    run(1);
    const std::string one = run(1);
    EXPECT_EQ(ahead, 0u);
    for (int threads : {2, 8}) {
        EXPECT_TRUE(run(threads) == one) << threads << " threads";
        EXPECT_GT(ahead, 0u) << threads << " threads";
    }
    set_plan_reading_threads(0);
    s.draw_slopearrow = arrows;
    s.draw_slopetext = texts;
    whole_view();
}

// A drawing in another context (a moved view, the other drawing mode)
// takes what the drawing before knew of each section, copied on several
// threads for many sections: it reads no node that did not change, and it
// and the drawings after it read, keep, give and draw what they do with
// the copying on the program's thread alone.
TEST_F(PlanKeptTest, SectionsKnownFromAnotherContextOnSeveralThreadsAreKnownAsOnOne)
{
    add_sections_for_eight_threads();
    full_redraw();
    const int section = live_sections()[3];
    auto run = [&](int threads) {
        set_plan_reading_threads(threads);
        forget_kept_plan_records();
        std::string out;
        auto drawn = [&] { out += redrawn_in_full(); };
        whole_view();
        drawn();
        whole_view(1.0, 0.0007);
        drawn();
        EXPECT_EQ(kept_plan_nodes_read(), 0u) << threads;
        drawn();
        // One section changed, then the view moved back and the other mode
        // drawn: its node is read, no other.
        sec_list()[static_cast<std::size_t>(section)]->points[0][1].x += 1.5;
        project_changed();
        project_checkpoint(2000);
        whole_view();
        drawn();
        EXPECT_GT(kept_plan_nodes_read(), 0u) << threads;
        EXPECT_LT(kept_plan_nodes_read(), 4u) << threads;
        set_drawoptions(COVERAGE_LAYOUT, 1, 1, 1);
        drawn();
        EXPECT_EQ(kept_plan_nodes_read(), 0u) << threads;
        set_drawoptions(COVERAGE_GRID_LENGTHS, 1, 1, 1);
        drawn();
        undo_fn(nullptr);
        drawn();
        return out;
    };
    // (The first run leaves the layouts' marks and the undo list as the
    // next runs find them.)
    run(1);
    const std::string one = run(1);
    for (int threads : {2, 8})
        EXPECT_TRUE(run(threads) == one) << threads << " threads";
    set_plan_reading_threads(0);
}

// The coverage nodes are found by name through an index kept from one
// drawing to the next: sections renamed (two names swapped, one given a
// new name) draw as from nothing, and the index stood for every drawing
// in between.
// A redraw after every kept drawing was dropped (the sections' kept records,
// the display list with its room, kept pixels and replay work) draws the
// frame the redraws before it showed, pixel for pixel, with the same
// records and picks; so do the redraws after it, which give the records
// it kept, and after a second drop.
TEST_F(PlanKeptTest, ARedrawWithEveryKeptDrawingDroppedShowsTheFrameBefore)
{
    full_redraw();
    full_redraw();
    const Picture before = full_redraw();
    EXPECT_EQ(kept_plan_sections_given(), live_sections().size());
    for (int drop = 0; drop < 2; ++drop) {
        SCOPED_TRACE("drop " + std::to_string(drop));
        forget_kept_plan_records();
        dlist_free();
        const Picture after = full_redraw();
        EXPECT_EQ(kept_plan_sections_given(), 0u);
        EXPECT_EQ(after.records, before.records);
        EXPECT_EQ(after.pixels, before.pixels);
        EXPECT_EQ(after.picks, before.picks);
        const Picture again = full_redraw();
        EXPECT_EQ(kept_plan_sections_given(), live_sections().size());
        EXPECT_EQ(again.records, before.records);
        EXPECT_EQ(again.pixels, before.pixels);
    }
}

// A section dimmed when another becomes current draws its outline from the
// lines its kept outline records hold, unless its outline changed since
// they were drawn: after every change of the current section, some with a
// dimmed section's point or low-area edge changed in between, and with a
// barrel (a shape of other records) in the plan, the records, the picture
// and the picks are those of a drawing of every section.
TEST_F(PlanKeptTest, SectionsDimmedDrawTheOutlinesTheirKeptRecordsHoldAsFromNothing)
{
    add_square_section("B", 0, 0.0, -40.0);
    const int barrel = current_section()->rec.number;
    current_section()->rec.kind = SK_BARREL;
    project_changed();
    std::mt19937 rng(7933);
    std::size_t taken = 0;
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::vector<int> live = live_sections();
        start_sec(0, 0);
        full_redraw();
        full_redraw();
        // The dimmed section whose outline changes, and the one made current.
        SECT_NODE& changed = *sec_list()[static_cast<std::size_t>(round == 0 ? barrel : live[rng() % live.size()])];
        if (round % 2 == 1) {
            if (round % 4 == 1)
                changed.points[0].front().x += 1.5;
            else if (!changed.points[1].empty())
                changed.points[1].front().angle = changed.points[1].front().angle < 0 ? 30.0 : -1.0;
            project_changed();
            project_checkpoint(2000);
        }
        int current = live[rng() % live.size()];
        if (current == changed.rec.number)
            current = live.front() == current ? live.back() : live.front();
        start_sec(0, current);
        const Picture kept = full_redraw();
        const std::size_t now = kept_plan_outlines_taken();
        taken += now;
        EXPECT_LT(now, live.size());
        forget_kept_plan_records();
        const Picture fresh = full_redraw();
        EXPECT_EQ(kept_plan_outlines_taken(), 0u);
        ASSERT_EQ(kept.records, fresh.records);
        ASSERT_EQ(kept.picks, fresh.picks);
        ASSERT_TRUE(kept.pixels == fresh.pixels);
    }
    EXPECT_GT(taken, 8 * live_sections().size() / 2);
    start_sec(0, 0);
}

TEST_F(PlanKeptTest, RenamedSectionsDrawAsFromNothing)
{
    full_redraw();
    const std::size_t reused = plan_node_index_reused();
    full_redraw();
    EXPECT_EQ(plan_node_index_reused(), reused + 1);
    // Three roofs, each with a coverage node of its own.
    std::vector<SECT_REC*> roofs;
    for (const auto& n : sec_list())
        if (n->rec.number != 0 && n->rec.kind == SK_REGULAR)
            roofs.push_back(&n->rec);
    ASSERT_GE(roofs.size(), 3u);
    SECT_REC& a = *roofs[0];
    SECT_REC& b = *roofs[1];
    SECT_REC& c = *roofs[2];
    auto drawn_as_from_nothing = [&] {
        project_changed();
        expect_as_from_nothing(full_redraw(), false);
    };
    {
        SCOPED_TRACE("two names swapped");
        std::swap(a.name, b.name);
        drawn_as_from_nothing();
    }
    {
        SCOPED_TRACE("a new name");
        std::snprintf(c.name, sizeof c.name, "%s", "RENAMED");
        drawn_as_from_nothing();
    }
}

TEST_F(PlanKeptTest, ThePlanAndTheEstimateDrawingEachKeepTheirOwnRecords)
{
    const std::size_t all = live_sections().size();
    auto settled = [&](int mode) {
        set_drawoptions(mode, 1, 1, 1);
        full_redraw();
        full_redraw();
        return full_redraw();
    };
    // The estimate's drawing leaves the panel layouts' marks on the planes:
    // once both were drawn, the plan and it follow each other without
    // drawing a section again.
    settled(COVERAGE_LAYOUT);
    settled(COVERAGE_GRID_LENGTHS);
    const Picture plan = settled(COVERAGE_LAYOUT);
    const Picture estimate = settled(COVERAGE_GRID_LENGTHS);
    for (int round = 0; round < 2; ++round) {
        set_drawoptions(COVERAGE_LAYOUT, 1, 1, 1);
        const Picture again = full_redraw();
        EXPECT_EQ(kept_plan_sections_given(), all);
        EXPECT_EQ(again.records, plan.records);
        EXPECT_TRUE(again.pixels == plan.pixels);
        set_drawoptions(COVERAGE_GRID_LENGTHS, 1, 1, 1);
        const Picture estimate_again = full_redraw();
        EXPECT_EQ(kept_plan_sections_given(), all);
        EXPECT_EQ(estimate_again.records, estimate.records);
    }
    // A third kind of drawing takes the place of the one used least lately.
    settled(COVERAGE_PLANES);
    set_drawoptions(COVERAGE_GRID_LENGTHS, 1, 1, 1);
    full_redraw();
    EXPECT_EQ(kept_plan_sections_given(), all);
    set_drawoptions(COVERAGE_LAYOUT, 1, 1, 1);
    full_redraw();
    EXPECT_EQ(kept_plan_sections_given(), 0u);
}

TEST_F(PlanKeptTest, FreeingTheCoverageListAtACloseLetsTheKeptRecordsGo)
{
    full_redraw();
    full_redraw();
    const Picture before = full_redraw();
    EXPECT_EQ(kept_plan_sections_given(), live_sections().size());
    free_view3d_sections();
    project_flags().planes_dirty = 1;
    const Picture after = full_redraw();
    EXPECT_EQ(kept_plan_sections_given(), 0u);
    EXPECT_EQ(after.records, before.records);
}

}  // namespace

namespace {

// A section's drawing reads what the other sections of its roof hold: a
// detail run that stands in for an edge's own detail, drawn on the second
// section of a chain, takes the edge's detail off the chain's drawing (which
// the chain's first section makes), its planes unchanged.
TEST_F(PlanKeptTest, AnEdgeDetailRunOnAChainsSecondSectionDrawsTheWholeChainAgain)
{
    full_redraw();
    full_redraw();
    full_redraw();
    int checked = 0;
    for (int number : live_sections()) {
        SECT_NODE& n = *sec_list()[static_cast<std::size_t>(number)];
        const auto& low = n.points[1];
        if (n.rec.prev_connected == -1 || low.size() < 2 || is_separator(low[0]) || is_separator(low[1]))
            continue;
        SCOPED_TRACE(n.rec.name);
        const Picture before = full_redraw();
        start_sec(0, number);
        const int a = add_pnt(PL_DETAILS, low[0].x, low[0].y, 0, -1, 0, 0, 0, -1, -1);
        const int b = add_pnt(PL_DETAILS, low[1].x, low[1].y, 0, -1, 0, 0, 0, a, -1);
        add_pnt(PL_DETAILS, SEPARATOR_X, -1, 0, -1, 0, 0, 0, b, -1);
        start_sec(0, 0);
        project_changed();
        const Picture kept = full_redraw();
        const Picture fresh = drawn_from_nothing();
        // The run took the edge's detail off.
        EXPECT_NE(fresh.records, before.records);
        ASSERT_EQ(kept.records, fresh.records);
        ASSERT_TRUE(kept.pixels == fresh.pixels);
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

}  // namespace

namespace {

// A node is read again only when it may have changed: every way to change
// a node outside the rebuild of its roof makes the next drawing read it and
// draw its section again when it differs.
TEST_F(PlanKeptTest, EachWayToChangeANodeMakesTheNextDrawingReadIt)
{
    set_drawoptions(COVERAGE_PLANES, 1, 1, 1);
    const std::size_t all = live_sections().size();
    std::size_t with_nodes = 0;
    for (const V3D_SECTLIST& node : coverage_list_read())
        with_nodes += node.owner == OWNER_SECTION && !node.offset_planes.empty() ? 1 : 0;
    ASSERT_GT(with_nodes, 4u);
    // The offset planes' first corner moved: the section's outline moves.
    auto move_corner = [](V3D_SECTLIST& node) {
        for (V3D_POLYLIST& p : node.offset_planes)
            if (p.polygon && !p.polygon->vertices.empty()) {
                p.polygon->vertices.front().x += 1.25;
                return;
            }
        ADD_FAILURE() << "no offset plane";
    };
    auto nth_node = [](std::size_t n) -> const V3D_SECTLIST& {
        for (const V3D_SECTLIST& node : coverage_list_read())
            if (node.owner == OWNER_SECTION && !node.offset_planes.empty() && n-- == 0)
                return node;
        return coverage_list_read().front();
    };
    struct Writer {
        const char* name;
        std::function<void(std::size_t)> change;  // changes the nth node with offset planes
        bool reads_all;                            // every node is read again
    };
    const Writer writers[] = {
        {"the writable list",
         [&](std::size_t n) {
             CoverageList& list = coverage_list();
             for (V3D_SECTLIST& node : list)
                 if (&node == &nth_node(n))
                     move_corner(node);
         },
         true},
        {"a node by its section number",
         [&](std::size_t n) { move_corner(*find_coverage_node(nth_node(n).section_no)); }, true},
        {"a node read, then changed", [&](std::size_t n) { move_corner(coverage_node_to_change(nth_node(n))); },
         false},
    };
    std::size_t n = 0;
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        full_redraw();
        full_redraw();
        full_redraw();
        ASSERT_EQ(kept_plan_sections_given(), all);
        // Nothing changed: no node is read.
        EXPECT_EQ(kept_plan_nodes_read(), 0u);
        w.change(n++ % with_nodes);
        const Picture kept = full_redraw();
        EXPECT_EQ(kept_plan_sections_given(), all - 1);
        EXPECT_EQ(kept_plan_nodes_read(), w.reads_all ? with_nodes : 1u);
        const Picture fresh = drawn_from_nothing();
        ASSERT_EQ(kept.records, fresh.records);
        ASSERT_TRUE(kept.pixels == fresh.pixels);
    }
    // An undo and a redo read the nodes of the roof built again only.
    SECT_NODE& s = *sec_list()[static_cast<std::size_t>(nth_node(0).section_no)];
    for (POINT_REC& p : s.points[0])
        if (!is_separator(p))
            p.y += 3.0;
    project_changed();
    project_checkpoint(2000);
    full_redraw();
    full_redraw();
    for (int step : {-1, 1}) {
        step < 0 ? undo_fn(nullptr) : redo_fn(nullptr);
        const Picture kept = full_redraw();
        EXPECT_GT(kept_plan_nodes_read(), 0u);
        EXPECT_LT(kept_plan_nodes_read(), 4u);
        const Picture fresh = drawn_from_nothing();
        ASSERT_EQ(kept.records, fresh.records);
        full_redraw();
    }
}

// A node's planes key made again apart from the one kept: words equal to the
// kept ones are found equal (the section's records given); words differing
// in the last one only, under the same fingerprint, are told apart (the
// section drawn again).
TEST_F(PlanKeptTest, APlanesKeyMadeAgainIsToldApartByItsWordsNotItsFingerprint)
{
    const std::size_t all = live_sections().size();
    int section = -1;
    for (const V3D_SECTLIST& node : coverage_list_read())
        if (node.owner == OWNER_SECTION && node.planes_key.made && node.planes_key.size() > 1) {
            section = node.section_no;
            break;
        }
    ASSERT_GE(section, 0);
    for (bool last_differs : {false, true, false}) {
        SCOPED_TRACE(last_differs ? "the last word differs" : "the same words");
        full_redraw();
        full_redraw();
        full_redraw();
        ASSERT_EQ(kept_plan_sections_given(), all);
        const V3D_SECTLIST* read = nullptr;
        for (const V3D_SECTLIST& n : coverage_list_read())
            if (n.owner == OWNER_SECTION && n.section_no == section)
                read = &n;
        ASSERT_NE(read, nullptr);
        V3D_SECTLIST& node = coverage_node_to_change(*read);
        std::vector<std::uint64_t> words = *node.planes_key.words;
        if (last_differs)
            words.back() ^= 1;
        node.planes_key.words = std::make_shared<const std::vector<std::uint64_t>>(std::move(words));
        const Picture kept = full_redraw();
        EXPECT_EQ(kept_plan_nodes_read(), 1u);
        EXPECT_EQ(kept_plan_sections_given(), last_differs ? all - 1 : all);
        ASSERT_EQ(kept.records, drawn_from_nothing().records);
    }
}

TEST(PlanesKey, KeysAreEqualByTheirWordsSharedOrMadeApart)
{
    auto key = [](std::vector<std::uint64_t> words, std::uint64_t fingerprint = 77) {
        PLANES_KEY k;
        k.made = true;
        k.fingerprint = fingerprint;
        k.words = std::make_shared<const std::vector<std::uint64_t>>(std::move(words));
        return k;
    };
    const PLANES_KEY a = key({3, 1, 4, 1, 5});
    PLANES_KEY shared = a;
    EXPECT_TRUE(shared == a);
    EXPECT_TRUE(key({3, 1, 4, 1, 5}) == a);
    EXPECT_FALSE(key({3, 1, 4, 1, 6}) == a);  // the last word differs
    EXPECT_FALSE(key({2, 1, 4, 1, 5}) == a);  // the first
    EXPECT_FALSE(key({3, 1, 4, 1}) == a);
    EXPECT_FALSE(key({3, 1, 4, 1, 5}, 78) == a);
    PLANES_KEY none;
    none.made = true;
    none.fingerprint = 77;
    EXPECT_TRUE(key({}) == none);
    EXPECT_FALSE(none == a);
    EXPECT_FALSE(PLANES_KEY{} == none);
}

}  // namespace

namespace {

// A section moved, the move undone and redone: the next drawing draws only
// that section again. The section after it in the drawing starts where the
// moved outline ended, not where it ended before; its records do not depend
// on that, and it is given. The display list keeps the records where they
// stand, the moved section's written over its own.
TEST_F(PlanKeptTest, AnUndoneMoveOfOneSectionDrawsOnlyThatSectionAgain)
{
    const std::vector<int> live = live_sections();
    const int moved = section_alone_in_its_roof();
    ASSERT_GT(moved, 0);
    move_section_by(moved, 125.0);
    full_redraw();
    full_redraw();
    for (int step : {-1, 1, -1, 1}) {
        SCOPED_TRACE(step);
        step < 0 ? undo_fn(nullptr) : redo_fn(nullptr);
        const Picture kept = full_redraw();
        EXPECT_EQ(kept_plan_sections_given(), live.size() - 1);
        // The moved section's records are as many as before: the display
        // list is written over the one before where they stand, no other
        // section's records copied or moved.
        EXPECT_EQ(dlist_stretches_taken().kept_room, 1);
        EXPECT_EQ(dlist_stretches_taken().steps_moved, 0u);
        const Picture fresh = drawn_from_nothing();
        ASSERT_EQ(kept.records, fresh.records);
        ASSERT_TRUE(kept.pixels == fresh.pixels);
        full_redraw();
    }
}

}  // namespace

namespace {

// A roof moved is built again alone: the other roofs' nodes stay where
// they are, with the places of their plane labels. The grid drawn in a
// zoomed view after it (every section drawn again) works out none of those
// places again, and draws as from nothing.
TEST_F(PlanKeptTest, ARebuildOfOneRoofKeepsThePlacesOfTheOtherRoofsPlaneLabels)
{
    const int moved = section_alone_in_its_roof();
    ASSERT_GT(moved, 0);
    full_redraw();
    move_section_by(moved, 125.0);
    // (The moved roof's places worked out again as its section is drawn.)
    full_redraw();
    const std::size_t before = plane_label_places_worked_out();
    whole_view(1.25, 0.1);
    const Picture kept = full_redraw();
    EXPECT_EQ(kept_plan_sections_given(), 0u);
    EXPECT_EQ(plane_label_places_worked_out(), before);
    const Picture fresh = drawn_from_nothing();
    EXPECT_EQ(kept.records, fresh.records);
    EXPECT_TRUE(kept.pixels == fresh.pixels);
}

// An edit after a scroll (the view's scale the same, bit for bit) gives
// the sections kept in the view before, all but those the edit changed
// and a few drawn after them, and draws as from nothing.
TEST_F(PlanKeptTest, AnEditAfterAScrollGivesTheSectionsKeptInTheViewBefore)
{
    const int moved = section_alone_in_its_roof();
    ASSERT_GT(moved, 0);
    auto scale = [] {
        const WORLD_WINDOW& w = view_window().world;
        return std::pair{w.xmax - w.xmin, w.ymax - w.ymin};
    };
    whole_view(2.5, 0.1);
    full_redraw();
    const auto before = scale();
    whole_view(2.5, -0.2);
    ASSERT_TRUE(scale() == before);
    move_section_by(moved, 125.0);
    const Picture kept = full_redraw();
    EXPECT_GT(kept_plan_sections_given(), live_sections().size() * 3 / 4);
    expect_as_from_nothing(kept, false);
}

// A view of another scale draws every section again, but reads no node and
// no inputs the drawing before found unchanged; a view of a scale drawn
// before gives every section, wherever it lies (its window's width and
// height the same, bit for bit: a move that leaves them a bit apart draws
// every section again). An edit in between reads only the nodes built
// again.
TEST_F(PlanKeptTest, AViewOfAnotherScaleDrawsEverySectionAgainWithoutReadingTheUnchangedNodes)
{
    const std::size_t all = live_sections().size();
    struct View {
        const char* name;
        double zoom, shift;
        std::size_t given;
    };
    const View views[] = {
        {"moved by about a pixel (its width a bit apart)", 1.0, 0.0007, 0},
        {"back where it was", 1.0, 0.0, all},
        {"zoomed in", 2.5, 0.1, 0},
        {"moved", 2.5, -0.2, all},
        {"zoomed out", 0.5, 0.0, 0},
        {"moved back", 2.5, -0.2, all},
    };
    // Each view drawn from nothing.
    std::vector<Picture> drawn_anew;
    for (const View& v : views) {
        whole_view(v.zoom, v.shift);
        full_redraw();
        forget_kept_plan_records();
        drawn_anew.push_back(full_redraw());
    }
    whole_view();
    full_redraw();
    full_redraw();
    ASSERT_EQ(kept_plan_sections_given(), all);
    ASSERT_EQ(kept_plan_nodes_read(), 0u);
    for (std::size_t i = 0; i < std::size(views); ++i) {
        const View& v = views[i];
        SCOPED_TRACE(v.name);
        whole_view(v.zoom, v.shift);
        const Picture kept = full_redraw();
        EXPECT_EQ(kept_plan_sections_given(), v.given);
        EXPECT_EQ(kept_plan_nodes_read(), 0u);
        ASSERT_EQ(kept.records, drawn_anew[i].records);
        ASSERT_TRUE(kept.pixels == drawn_anew[i].pixels);
        ASSERT_EQ(full_redraw().records, kept.records);
        EXPECT_EQ(kept_plan_sections_given(), all);
    }
    // One section's outline changed, then the view moved: its roof's nodes
    // are read, no other.
    whole_view();
    full_redraw();
    full_redraw();
    SECT_NODE& s = *sec_list()[static_cast<std::size_t>(live_sections()[3])];
    for (POINT_REC& p : s.points[0])
        if (!is_separator(p))
            p.y += 2.0;
    project_changed();
    project_checkpoint(2000);
    whole_view(1.0, 0.0007);
    const Picture kept = full_redraw();
    EXPECT_EQ(kept_plan_sections_given(), 0u);
    EXPECT_GT(kept_plan_nodes_read(), 0u);
    EXPECT_LT(kept_plan_nodes_read(), 4u);
    const Picture fresh = drawn_from_nothing();
    ASSERT_EQ(kept.records, fresh.records);
    ASSERT_TRUE(kept.pixels == fresh.pixels);
    // Another section selected and no longer, in one view and then in
    // another: its node is not read, yet it is drawn as it is shown now.
    const std::vector<int> live = live_sections();
    start_sec(0, live[0]);
    full_redraw();
    full_redraw();
    const SECT_REC& other = sec_list()[static_cast<std::size_t>(live[5])]->rec;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        namelist_add(other.name, 0);
        const Picture selected = full_redraw();
        EXPECT_EQ(kept_plan_nodes_read(), 0u);
        namelist_remove(other.name, 0);
        const Picture unselected = full_redraw();
        EXPECT_EQ(kept_plan_nodes_read(), 0u);
        EXPECT_NE(selected.records, unselected.records);
        forget_kept_plan_records();
        ASSERT_EQ(full_redraw().records, unselected.records);
        namelist_add(other.name, 0);
        ASSERT_EQ(full_redraw().records, selected.records);
        namelist_remove(other.name, 0);
        whole_view(2.0, 0.1);
        full_redraw();
    }
}

// Random edits with the view moved, zoomed or put back to one seen before
// between them (no drawing in the view before the change): the drawing after
// each equals a drawing from nothing.
TEST_F(PlanKeptTest, EditsBetweenMovesAndZoomsOfTheViewDrawAsFromNothing)
{
    std::mt19937 rng(7904);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const double views[][2] = {{1.0, 0.0}, {1.0, 0.0007}, {2.0, 0.1}, {1.5, -0.1}, {3.0, 0.2}, {0.7, 0.0}};
    full_redraw();
    full_redraw();
    int added = 0, compared = 0;
    for (int step = 0; step < 60; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        const std::vector<int> live = live_sections();
        SECT_NODE& n = *sec_list()[static_cast<std::size_t>(live[static_cast<std::size_t>(pick(static_cast<int>(live.size())))])];
        bool changed = true;
        switch (pick(9)) {
        case 0: {  // a point adjusted
            auto& outline = n.points[0];
            if (!outline.empty() && !is_separator(outline.front()))
                outline[static_cast<std::size_t>(pick(static_cast<int>(outline.size())))].x += 1.5;
            break;
        }
        case 1: {  // a slope adjusted
            auto& low = n.points[1];
            if (!low.empty() && !is_separator(low.front()))
                low.front().angle = low.front().angle < 0 ? 30.0 : low.front().angle + 2.5;
            break;
        }
        case 2: {  // a section added
            const double ox = 55.0 * pick(6), oy = 50.0 * pick(3) + 25.0;
            add_square_section("V", added++, ox, oy);
            break;
        }
        case 3:  // a section deleted
            if (live.size() > 10) {
                const std::string name = n.rec.name;
                erase_section(nullptr, name.c_str(), 1);
            }
            break;
        case 4:  // undone
            changed = false;
            if (undo_list().position >= 1)
                undo_fn(nullptr);
            break;
        case 5:  // another current section (dims the others)
            changed = false;
            start_sec(0, pick(4) == 0 ? 0 : n.rec.number);
            break;
        case 6: {  // labels and lengths shown otherwise
            changed = false;
            static const int modes[] = {COVERAGE_GRID_LENGTHS, COVERAGE_LAYOUT};
            set_drawoptions(modes[pick(2)], 1, pick(2), 1);
            program_settings().draw_polygonlengths = pick(2);
            break;
        }
        case 7:  // a section selected or no longer
            changed = false;
            if (namelist_contains(n.rec.name, 0))
                namelist_remove(n.rec.name, 0);
            else
                namelist_add(n.rec.name, 0);
            break;
        default:
            changed = false;
            break;
        }
        if (changed) {
            project_changed();
            project_checkpoint(2000);
        }
        const auto& v = views[pick(6)];
        whole_view(v[0], v[1]);
        const Picture kept = full_redraw();
        // Half the steps go on from what this drawing kept.
        if (pick(2) == 0)
            continue;
        forget_kept_plan_records();
        forget_panel_layouts();
        const Picture fresh = full_redraw();
        ASSERT_EQ(kept.records, fresh.records);
        ASSERT_EQ(kept.picks, fresh.picks);
        ASSERT_TRUE(kept.pixels == fresh.pixels);
        ++compared;
        // The next step moves on from records kept over a drawing again,
        // in this view or another.
        if (pick(2) == 0) {
            const auto& w = views[pick(6)];
            whole_view(w[0], w[1]);
        }
        full_redraw();
    }
    EXPECT_GT(compared, 20);
}

}  // namespace

namespace {

// What the layouts and the count leave on the coverage nodes, as bytes: the
// marks of the planes and offset planes, the areas and the plane results
// with their cut lists.
std::string nodes_bytes()
{
    std::string out;
    for (const V3D_SECTLIST& n : coverage_list_read()) {
        out += n.name + '\0';
        put(out, n.total_area);
        put(out, n.net_area);
        for (const PlaneList* list : {&n.planes, &n.offset_planes})
            for (const V3D_POLYLIST& p : *list) {
                put(out, p.kind);
                put(out, p.cutlines.size());
            }
        for (const PLANE_RESULT& r : n.results) {
            put(out, r.group);
            put(out, r.area);
            put(out, r.net_area);
            put(out, r.overlap_length);
            put(out, r.overlap_count);
            for (const CUTLIST_NODE& c : r.cuts) {
                put(out, c.length);
                put(out, c.value);
                put(out, c.net_length);
                put(out, c.waste);
                put(out, c.count);
                put(out, c.run);
            }
        }
    }
    return out;
}

// The roofs' planes built anew (every node's layout then laid again).
void build_planes_anew()
{
    free_view3d_sections();
    project_flags().planes_dirty = 1;
    EXPECT_EQ(metaldata_to_view3d(0), 1);
}

// The planes built from nothing, two roofs' layouts then given a partial
// panel type out of range (each reports an error when laid).
void rebuild_with_two_faulty_layouts()
{
    build_planes_anew();
    int seen = 0;
    for (V3D_SECTLIST& n : coverage_list())
        if (n.kind == SK_REGULAR && !n.offset_planes.empty() && (seen++ == 3 || seen == 20))
            n.offset_planes.front().partial_placement = 99;
}

// The panels laid ahead on several threads draw, leave the nodes, count and
// report as laying each node in turn on the program's own thread does, from
// a cold start and in either order of the drawings: F11's grid and lengths
// and the quote page's grid, then the count. Two roofs' layouts report an
// error (a partial panel type out of range), in the order they are drawn.
TEST_F(PlanKeptTest, PanelsLaidAheadOnSeveralThreadsAreThoseLaidInTurnOnOne)
{
    // The count takes the strips it cut ahead. The layouts laid ahead are
    // drawn while the display list records, passing over the pen steps
    // that leave the DC as it is.
    std::size_t laid_ahead = 0, strips_taken = 0, pens_passed = 0;
    auto run = [&](int threads, bool grid_first) {
        set_panel_layout_threads(threads);
        forget_kept_plan_records();
        rebuild_with_two_faulty_layouts();
        std::string out;
        const std::size_t taken = panels_laid_ahead_taken(), strips = panel_strips_taken();
        const std::size_t pens = kept_layout_pen_steps_passed();
        {
            const HeldMessages messages;
            const int first = grid_first ? COVERAGE_GRID : COVERAGE_GRID_LENGTHS;
            for (int mode : {first, COVERAGE_GRID + COVERAGE_GRID_LENGTHS - first}) {
                set_drawoptions(mode, 1, 1, 1);
                const Picture p = full_redraw();
                out += p.records;
                out.append(reinterpret_cast<const char*>(p.pixels.data()), p.pixels.size() * sizeof p.pixels[0]);
                out += p.picks;
                out += nodes_bytes();
            }
            calculate_quantities();
            out += nodes_bytes();
            // Each of the two at each drawing and at the count.
            EXPECT_EQ(messages.texts().size(), 6u);
            for (const std::string& text : messages.texts())
                out += text + '\n';
        }
        laid_ahead = panels_laid_ahead_taken() - taken;
        strips_taken = panel_strips_taken() - strips;
        pens_passed = kept_layout_pen_steps_passed() - pens;
        return out;
    };
    for (bool grid_first : {true, false}) {
        forget_panel_strips();
        const std::string one = run(1, grid_first);
        EXPECT_EQ(laid_ahead, 0u);
        EXPECT_EQ(strips_taken, 0u);
        for (int threads : {2, 4, 8}) {
            EXPECT_TRUE(run(threads, grid_first) == one) << threads << " threads";
            EXPECT_GT(laid_ahead, 40u) << threads << " threads";
            EXPECT_GT(strips_taken, 100u) << threads << " threads";
            EXPECT_GT(pens_passed, 0u) << threads << " threads";
        }
    }
    set_panel_layout_threads(0);
}

// The estimate (F11) from a cold start, the roofs built and the panels laid
// ahead on several threads, draws the grid with lengths as one thread
// draws it, whatever the plan showed before.
TEST_F(PlanKeptTest, TheEstimateOnSeveralThreadsDrawsAsOnOne)
{
    set_drawoptions(COVERAGE_GRID, 1, 1, 1);
    std::size_t laid_ahead = 0;
    auto estimate = [&](int threads) {
        set_roof_build_threads(threads);
        set_panel_layout_threads(threads);
        forget_kept_plan_records();
        forget_panel_layouts();
        free_view3d_sections();
        project_flags().planes_dirty = 1;
        fill(0x808080u);
        const std::size_t taken = panels_laid_ahead_taken();
        EXPECT_EQ(metaldata_to_view3d(2), 1);
        laid_ahead = panels_laid_ahead_taken() - taken;
        std::string out = records_bytes();
        const std::vector<std::uint32_t> p = pixels();
        out.append(reinterpret_cast<const char*>(p.data()), p.size() * sizeof p[0]);
        return out;
    };
    const std::string one = estimate(1);
    EXPECT_EQ(laid_ahead, 0u);
    for (int threads : {2, 4}) {
        EXPECT_TRUE(estimate(threads) == one) << threads << " threads";
        EXPECT_GT(laid_ahead, 20u) << threads << " threads";
    }
    set_roof_build_threads(0);
    set_panel_layout_threads(0);
}

// The layouts laid ahead for the screen are drawn from what their helpers
// worked out with them for the view (the runs of lines, the pixels of
// their ends and the labels, in order, and the places of their pens'
// values): whatever the view (lines running off the window among them),
// in the grid and the lengths drawings, with the labels' colour the
// panels' or another (the label's pen steps then select pens the lines'
// pen steps do not pass over), the records and pixels are those of the
// layouts laid in turn on the program's own thread.
TEST_F(PlanKeptTest, LayoutsLaidAheadDrawnFromTheirPlansDrawAsLaidInTurn)
{
    int& letter = program_settings().colors.letter;
    const int kept_letter = letter;
    const struct {
        int mode;
        double zoom, shift;
        int letter;
    } cases[] = {
        {COVERAGE_GRID_LENGTHS, 1.0, 0.0, kept_letter}, {COVERAGE_GRID, 1.0, 0.0, kept_letter},
        {COVERAGE_GRID_LENGTHS, 3.0, 0.1, kept_letter}, {COVERAGE_GRID, 0.4, -0.3, kept_letter},
        {COVERAGE_GRID_LENGTHS, 7.0, 0.45, kept_letter}, {COVERAGE_GRID_LENGTHS, 1.0, 0.0, CI_DARKMAGENTA},
        {COVERAGE_GRID, 3.0, 0.1, CI_DARKMAGENTA},
    };
    for (const auto& c : cases) {
        set_drawoptions(c.mode, 1, 1, 1);
        letter = c.letter;
        // The drawing from a cold start, and how many layouts it drew from plans.
        auto draw = [&](int threads) {
            set_panel_layout_threads(threads);
            forget_kept_plan_records();
            build_planes_anew();
            whole_view(c.zoom, c.shift);
            const std::size_t plans = panels_laid_ahead_drawn_from_plans();
            const Picture p = full_redraw();
            std::string out = p.records;
            out.append(reinterpret_cast<const char*>(p.pixels.data()), p.pixels.size() * sizeof p.pixels[0]);
            return std::make_pair(out, panels_laid_ahead_drawn_from_plans() - plans);
        };
        const auto one = draw(1);
        EXPECT_EQ(one.second, 0u) << c.mode << ' ' << c.zoom;
        // Most of the layouts are drawn from their plans: the program's
        // thread lays those no helper took yet, without one, and a machine
        // busy with other programs may hold the helpers up for a drawing or
        // two (each drawing is compared whatever it took).
        std::size_t from_plans = 0;
        for (int tries = 0; tries < 5 && from_plans <= 20; ++tries) {
            const auto eight = draw(8);
            from_plans = eight.second;
            EXPECT_TRUE(eight.first == one.first) << c.mode << ' ' << c.zoom << ' ' << c.letter;
        }
        EXPECT_GT(from_plans, 20u) << c.mode << ' ' << c.zoom;
    }
    letter = kept_letter;
    set_panel_layout_threads(0);
}

// The helpers that lay layouts ahead are kept from one drawing to the next,
// each keeping the length texts it made: drawings of the lengths, each
// laid ahead from a cold start, with the length settings changed between
// them, are those laid in turn on the program's own thread, and each
// setting gives texts of its own.
TEST_F(PlanKeptTest, LengthsLaidAheadOnKeptHelpersFollowTheSettingsOfEachDrawing)
{
    const struct {
        const char* what;
        int metric, units, round, prec, fractions;
    } cases[] = {
        {"feet and inches", 0, 0, 0, 1, 0}, {"decimal feet", 0, 1, 0, 1, 0}, {"inch fractions", 0, 0, 0, 1, 1},
        {"rounded to the nearest", 0, 0, 1, 1, 0}, {"metres", 1, 0, 0, 1, 0}, {"centimetres", 1, 1, 0, 3, 0},
        {"feet and inches again", 0, 0, 0, 1, 0},
    };
    PROGRAM_SETTINGS& s = program_settings();
    const PROGRAM_SETTINGS saved = s;
    const int metric = is_metric();
    std::size_t laid_ahead = 0;
    auto run = [&](int threads) {
        set_panel_layout_threads(threads);
        set_drawoptions(COVERAGE_GRID_LENGTHS, 1, 1, 1);
        const std::size_t taken = panels_laid_ahead_taken();
        std::vector<std::string> out;
        for (const auto& c : cases) {
            set_metric(c.metric);
            s.panellength_units = c.units;
            s.panellength_round = c.round;
            s.panellength_prec = c.prec;
            s.panellength_inchfractions = c.fractions;
            forget_kept_plan_records();
            rebuild_with_two_faulty_layouts();
            const HeldMessages messages;
            out.push_back(full_redraw().records);
        }
        laid_ahead = panels_laid_ahead_taken() - taken;
        set_metric(metric);
        s = saved;
        return out;
    };
    const std::vector<std::string> one = run(1);
    EXPECT_EQ(laid_ahead, 0u);
    for (std::size_t i = 0; i + 1 < one.size(); ++i)
        EXPECT_FALSE(one[i] == one[i + 1]) << cases[i].what << ", " << cases[i + 1].what;
    EXPECT_TRUE(one.front() == one.back());
    for (int threads : {4, 8}) {
        const std::vector<std::string> several = run(threads);
        ASSERT_EQ(several.size(), one.size());
        for (std::size_t i = 0; i < one.size(); ++i)
            EXPECT_TRUE(several[i] == one[i]) << cases[i].what << ", " << threads << " threads";
        EXPECT_GE(laid_ahead, 20u * one.size()) << threads << " threads";
    }
    set_panel_layout_threads(0);
}

// The plane labels of the layouts laid ahead are written in inks the
// helpers made as they laid them (those the drawing has not come to yet),
// from a cold start (no ink kept, no font made): the estimate
// drawn at three views (the labels' fonts differ) records and shows what
// laying each in turn on the program's own thread does, which makes every
// ink itself.
TEST_F(PlanKeptTest, PlaneLabelsInInksMadeAheadAreThoseMadeInTurn)
{
    std::size_t inks_taken = 0;
    auto run = [&](int threads) {
        set_panel_layout_threads(threads);
        const std::size_t inks = gdi_text_inks_ahead_taken();
        std::string out;
        for (const double zoom : {1.0, 2.5, 0.6}) {
            whole_view(zoom);
            dlist_free();
            forget_kept_plan_records();
            rebuild_with_two_faulty_layouts();
            const HeldMessages messages;
            const Picture p = full_redraw();
            out += p.records;
            out.append(reinterpret_cast<const char*>(p.pixels.data()), p.pixels.size() * sizeof p.pixels[0]);
        }
        inks_taken = gdi_text_inks_ahead_taken() - inks;
        return out;
    };
    const std::string one = run(1);
    EXPECT_EQ(inks_taken, 0u);
    for (int threads : {2, 8}) {
        EXPECT_TRUE(run(threads) == one) << threads << " threads";
        EXPECT_GT(inks_taken, 0u) << threads << " threads";
    }
    set_panel_layout_threads(0);
    whole_view();
}

}  // namespace

namespace {

// Laid ahead before the sections' records are prepared, the layouts leave
// the first drawing of the estimate keeping its sections' records: the
// second gives them (laid one by one in the planes pass, the first drawing
// changes the nodes it draws, and only the second keeps them).
TEST_F(PlanKeptTest, TheSecondEstimateDrawingGivesTheSectionsWhosePanelsWereLaidAhead)
{
    set_drawoptions(COVERAGE_GRID_LENGTHS, 1, 1, 1);
    std::size_t given[2] = {};
    Picture second[2];
    for (int threads : {1, 4}) {
        set_panel_layout_threads(threads);
        free_view3d_sections();
        forget_kept_plan_records();
        project_flags().planes_dirty = 1;
        ASSERT_EQ(metaldata_to_view3d(0), 1);
        const Picture first = full_redraw();
        second[threads / 4] = full_redraw();
        given[threads / 4] = kept_plan_sections_given();
        EXPECT_EQ(second[threads / 4].records, first.records);
        EXPECT_TRUE(second[threads / 4].pixels == first.pixels);
    }
    EXPECT_EQ(given[1], live_sections().size());
    EXPECT_LT(given[0], given[1]);
    EXPECT_EQ(second[1].records, second[0].records);
    EXPECT_TRUE(second[1].pixels == second[0].pixels);
    set_panel_layout_threads(0);
}

}  // namespace

namespace {

// Built again by the plan's drawing, the nodes are laid by it first (their
// areas summed then, as no 3-D scene summed them before); then another
// drawing lays them again (the grid without lengths for its own
// operation, the 3-D scene for its seams) and leaves them as they were. The
// next drawing of the grid with lengths gives every section's kept records,
// whether its first drawing laid the layouts ahead or in turn.
TEST_F(PlanKeptTest, ASectionIsGivenAfterAnotherDrawingLaidItsNodeAgain)
{
    for (const LayingAgain& between : layings_again())
        for (int threads : {1, 4}) {
            SCOPED_TRACE(between.name);
            SCOPED_TRACE(threads);
            set_panel_layout_threads(threads);
            forget_kept_plan_records();
            free_view3d_sections();
            project_flags().planes_dirty = 1;
            const std::size_t taken = panels_laid_ahead_taken();
            full_redraw();
            EXPECT_EQ(panels_laid_ahead_taken() > taken, threads > 1);
            full_redraw();
            full_redraw();
            ASSERT_EQ(kept_plan_sections_given(), live_sections().size());
            between.lay_again();
            const Picture kept = full_redraw();
            EXPECT_EQ(kept_plan_sections_given(), live_sections().size());
            ASSERT_EQ(kept.records, drawn_from_nothing().records);
        }
    set_panel_layout_threads(0);
}

// After another drawing laid the nodes again and left them as they were
// (the grid without lengths, the 3-D scene for its seams), the next drawing
// of the grid with lengths goes through the kept layouts' keys, lays
// nothing and notes the layouts as left: the drawings after it take them
// without going through the keys again. Each draws as from nothing.
TEST_F(PlanKeptTest, LayoutsFoundKeptAfterAnotherDrawingAreNotCheckedAgain)
{
    set_panel_layout_threads(4);
    for (const LayingAgain& between : layings_again()) {
        SCOPED_TRACE(between.name);
        forget_kept_plan_records();
        forget_panel_layouts();
        free_view3d_sections();
        project_flags().planes_dirty = 1;
        full_redraw();
        EXPECT_FALSE(panels_to_lay_ahead(PANEL_OP_LENGTHS));
        between.lay_again();
        EXPECT_TRUE(panels_to_lay_ahead(PANEL_OP_LENGTHS));
        const std::size_t taken = panels_laid_ahead_taken();
        const Picture checked = full_redraw();
        EXPECT_EQ(panels_laid_ahead_taken(), taken);
        EXPECT_FALSE(panels_to_lay_ahead(PANEL_OP_LENGTHS));
        const Picture after = full_redraw();
        EXPECT_EQ(after.records, checked.records);
        EXPECT_TRUE(after.pixels == checked.pixels);
        expect_as_from_nothing(checked, true);
    }
    set_panel_layout_threads(0);
}

// A drawing that gives most sections their kept records while their
// layouts are not kept (every roof was built again as it was, after a
// material file was written) lays every node first and takes the layouts
// of the sections it draws; the others are kept all the same, so that the
// drawings after it lay nothing again (every one of them laid every node
// before). Each draws as from nothing.
TEST_F(PlanKeptTest, LayoutsLaidAheadThatNoDrawingTookAreKept)
{
    set_panel_layout_threads(4);
    const int moved = section_alone_in_its_roof();
    ASSERT_GT(moved, 0);
    forget_kept_plan_records();
    forget_panel_layouts();
    full_redraw();
    // A material file written (the same bytes): every roof is built again
    // as it was, the sections' records kept, the layouts kept of nodes gone.
    const std::string items = matfile::aux_path("ITEM.M73");
    {
        std::FILE* f = std::fopen(items.c_str(), "ab");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
        namespace fs = std::filesystem;
        fs::last_write_time(items, fs::last_write_time(items) + std::chrono::seconds(1));
    }
    move_section_by(moved, 125.0);
    full_redraw();
    EXPECT_GT(kept_plan_sections_given(), 0u);
    EXPECT_FALSE(panels_to_lay_ahead(PANEL_OP_LENGTHS));
    move_section_by(moved, -125.0);
    const std::size_t taken = panels_laid_ahead_taken();
    const Picture after = full_redraw();
    EXPECT_EQ(panels_laid_ahead_taken(), taken);
    EXPECT_FALSE(panels_to_lay_ahead(PANEL_OP_LENGTHS));
    expect_as_from_nothing(after, true);
    set_panel_layout_threads(0);
}

// A drawing of the grid from nothing, its layouts laid ahead, records them
// in the room made for them without growing it, and records and paints
// what the drawing that lays them in turn (its room grown as the records
// come) records and paints.
TEST_F(PlanKeptTest, AGridDrawingFromNothingRecordsItsLayoutsInTheRoomMadeAhead)
{
    for (int mode : {COVERAGE_GRID, COVERAGE_GRID_LENGTHS}) {
        SCOPED_TRACE(mode);
        set_drawoptions(mode, 1, 1, 1);
        std::size_t grown[2] = {};
        Picture drawn[2];
        for (int threads : {1, 4}) {
            set_panel_layout_threads(threads);
            forget_panel_layouts();
            forget_kept_plan_records();
            dlist_release();
            const std::size_t taken = panels_laid_ahead_taken(), before = dlist_rooms_grown();
            drawn[threads / 4] = full_redraw();
            grown[threads / 4] = dlist_rooms_grown() - before;
            EXPECT_EQ(panels_laid_ahead_taken() > taken, threads > 1);
        }
        EXPECT_GT(grown[0], 0u);
        EXPECT_EQ(grown[1], 0u);
        EXPECT_EQ(drawn[1].records, drawn[0].records);
        EXPECT_TRUE(drawn[1].pixels == drawn[0].pixels);
        EXPECT_EQ(drawn[1].picks, drawn[0].picks);
    }
    set_panel_layout_threads(0);
}

}  // namespace

namespace {

// The count from a cold start, its strips cut ahead on several threads,
// counts and reports as the count on the program's own thread.
TEST_F(PlanKeptTest, StripsCutAheadForTheCountCountAsOnOneThread)
{
    std::size_t strips_taken = 0;
    auto run = [&](int threads) {
        set_panel_layout_threads(threads);
        forget_panel_strips();
        rebuild_with_two_faulty_layouts();
        const std::size_t strips = panel_strips_taken();
        std::string out;
        {
            const HeldMessages messages;
            calculate_quantities();
            out += nodes_bytes();
            EXPECT_EQ(messages.texts().size(), 2u);
            for (const std::string& text : messages.texts())
                out += text + '\n';
        }
        strips_taken = panel_strips_taken() - strips;
        return out;
    };
    const std::string one = run(1);
    EXPECT_EQ(strips_taken, 0u);
    for (int threads : {2, 4, 8}) {
        EXPECT_TRUE(run(threads) == one) << threads << " threads";
        EXPECT_GT(strips_taken, 100u) << threads << " threads";
    }
    set_panel_layout_threads(0);
}

}  // namespace

namespace {

// A strip whose cutting raises a message (a plane of more than 500 corners,
// its edges cut into many points along them) is cut again by the count,
// which shows the message as the count on one thread does; the strips after
// it are still taken.
TEST_F(PlanKeptTest, AStripWhoseCuttingRaisesAMessageIsCutAgainByTheCount)
{
    std::size_t strips_taken = 0;
    auto run = [&](int threads) {
        set_panel_layout_threads(threads);
        forget_panel_strips();
        build_planes_anew();
        int seen = 0;
        for (V3D_SECTLIST& n : coverage_list())
            if (n.kind == SK_REGULAR && !n.offset_planes.empty() && seen++ == 5) {
                V3D_POLYLIST& plane = n.offset_planes.front();
                const std::vector<V3D_POINT> corners = plane.polygon->vertices;
                std::vector<V3D_POINT> many;
                constexpr int kSteps = 200;
                for (std::size_t i = 0; i < corners.size(); ++i) {
                    const V3D_POINT& a = corners[i];
                    const V3D_POINT& b = corners[(i + 1) % corners.size()];
                    for (int k = 0; k < kSteps; ++k) {
                        const double t = static_cast<double>(k) / kSteps;
                        many.push_back(V3D_POINT{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y),
                                                 a.z + t * (b.z - a.z), a.w});
                    }
                }
                plane.polygon->vertices = std::move(many);
            }
        const std::size_t strips = panel_strips_taken();
        std::string out;
        {
            const HeldMessages messages;
            calculate_quantities();
            out += nodes_bytes();
            EXPECT_FALSE(messages.texts().empty());
            for (const std::string& text : messages.texts())
                out += text + '\n';
        }
        strips_taken = panel_strips_taken() - strips;
        return out;
    };
    const std::string one = run(1);
    EXPECT_NE(one.find("ERROR(make_cutlines): More than 500 vertices."), std::string::npos);
    for (int threads : {2, 4}) {
        EXPECT_TRUE(run(threads) == one) << threads << " threads";
        EXPECT_GT(strips_taken, 100u) << threads << " threads";
    }
    set_panel_layout_threads(0);
}

}  // namespace
