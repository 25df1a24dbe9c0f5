// The plan view's display list and its replay, and the redraw's choice
// between a full drawing pass and a replay.
#include <algorithm>
#include <numeric>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <memory>
#include <random>
#include <string>

#include "planview/draw/devdraw.h"
#include "planview/draw/devtext.h"
#include "planview/draw/dlist.h"
#include "planview/draw/dlist_internal.h"
#include "planview/draw/redraw.h"
#include "planview/draw/screendraw.h"
#include "planview/draw/viewmap.h"
#include "geometry/plangeom.h"
#include "geometry/roofstore.h"
#include "tests/planview/draw/draw_fixture.h"
#include "model/gdiobjects.h"
#include "model/jobthreads.h"
#include "model/sections.h"
#include "model/storehooks.h"
#include "platform/gdi/fonts.h"
#include "platform/gdi/surface.h"
#include "tests/support/process_threads.h"

namespace {

class DisplayList : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        dlist_record(0);
        dlist_release();
    }
    void TearDown() override
    {
        dlist_record(0);
        dlist_release();
        set_dlist_kept_ink(1);
        set_dlist_culling(1);
        DrawTest::TearDown();
    }
    // The pixels of the display list replayed on a white area: whole, and
    // record by record.
    std::vector<std::uint32_t> replayed_whole()
    {
        fill(0xFFFFFFu);
        dlist_replay(dc_);
        return pixels();
    }
    std::vector<std::uint32_t> replayed_node_by_node()
    {
        fill(0xFFFFFFu);
        for (const DLIST_NODE& n : dlist_nodes())
            dlist_replay_node(dc_, n);
        return pixels();
    }
    // Texts written alone at `at` in more sizes than the list keeps fonts
    // for (`first` high, each `step` higher): the kept fonts, and the inks
    // made in them, are let go and made again.
    void make_kept_fonts_again(const PNT2D& at, double first, double step)
    {
        DLIST_NODE n;
        n.kind = DLIST_SCALEDTEXT;
        n.text = "S";
        n.p = at;
        for (int size = 0; size < 80; ++size) {
            n.height = first + step * size;
            dlist_replay_node(dc_, n);
        }
    }
    // Part i of a drawing of many parts, each a stretch of its own: a run of
    // five lines (two with flagged ends), a scaled text, a text and a point;
    // with `more`, now and then a dashed line, a longer scaled text and an
    // arc too. Returns where the part starts in the list.
    std::size_t draw_part(int i, bool more)
    {
        const std::size_t start = dlist_nodes().size();
        const HPEN red = line_pen(CI_RED), blue = thin_pen(CI_BLUE);
        const double x = 300.0 + 1400 * (i % 4) + (i / 4) % 7, y = 20.0 * (i / 28);
        dlist_cut_run();
        for (int k = 0; k < 5; ++k) {
            SelectObject(dc_, k < 3 ? red : blue);
            dlist_add_line(dc_, PNT2D{x + 200 * k, y + 400, k == 1 ? 1 : 0},
                           PNT2D{x + 100 + 200 * k, y + 1900, k == 2 ? 2 : 0}, more && i % 9 == 4 && k == 4 ? 1 : 0);
        }
        SetTextColor(dc_, RGB(0, 60 * (i % 4), 0));
        dlist_add_scaledtext(dc_, PNT2D{x + 200, y + 2200, 0}, more && i % 3 == 0 ? "7' 11 3/4\"" : "12'6\"", 80.0,
                             450 * (i % 4), i % 2);
        dlist_add_text(dc_, PNT2D{x + 100, y + 2600, 0}, ("S" + std::to_string(i)).c_str(), 12 + i % 4);
        dlist_add_point(dc_, PNT2D{x + 300, y + 3000, 0}, i % 2);
        if (more && i % 5 == 2)
            dlist_add_arc(dc_, PNT2D{x, y + 3100, 0}, PNT2D{x + 80, y + 3180, 0}, PNT2D{x + 40, y + 3140, 0});
        return start;
    }
    // Leftmost and rightmost inked columns.
    std::pair<int, int> ink_columns() const
    {
        int lo = W, hi = -1;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (at(x, y) != 0xFFFFFFu) {
                    lo = std::min(lo, x);
                    hi = std::max(hi, x);
                }
        return {lo, hi};
    }
};

TEST_F(DisplayList, RecordsOnlyWhileOnAndDropsEmptyTexts)
{
    dev_line(dc_, PNT2D{100, 100, 0}, PNT2D{900, 900, 0}, 0);
    EXPECT_TRUE(dlist_nodes().empty());

    dlist_record(1);
    SelectObject(dc_, line_pen(CI_BLACK));
    dev_line(dc_, PNT2D{100, 100, 0}, PNT2D{900, 900, 0}, 1);
    dev_arc(dc_, PNT2D{2000, 1000, 0}, PNT2D{1000, 1000, 0}, PNT2D{1000, 2000, 0});
    draw_worldtext(dc_, "", 500, 500, 0);
    dlist_add_text(dc_, PNT2D{500, 500, 0}, nullptr, 0);
    dlist_add_scaledtext(dc_, PNT2D{0, 0, 0}, "", 10.0, 0, 1);
    draw_worldtext(dc_, "A", 500, 500, 3);
    dlist_add_point(dc_, PNT2D{10, 20, 0}, 1);
    dlist_record(0);
    dev_line(dc_, PNT2D{0, 0, 0}, PNT2D{1, 1, 0}, 0);

    const auto& n = dlist_nodes();
    ASSERT_EQ(n.size(), 4u);
    EXPECT_EQ(n[0].kind, DLIST_LINE);
    EXPECT_EQ(n[0].style, 1);
    EXPECT_EQ(n[0].pen, line_pen(CI_BLACK));
    EXPECT_EQ(n[1].kind, DLIST_ARC);
    EXPECT_EQ(n[2].kind, DLIST_TEXT);
    EXPECT_EQ(n[2].text, "A");
    EXPECT_EQ(n[2].style, 3);
    EXPECT_EQ(n[3].kind, DLIST_POINT);

    // Starting a new pass frees the old list.
    dlist_record(1);
    EXPECT_TRUE(dlist_nodes().empty());
}

TEST_F(DisplayList, ReplayDrawsWhatWasDrawn)
{
    SelectObject(dc_, line_pen(CI_BLACK));
    dlist_record(1);
    dev_line(dc_, PNT2D{300, 300, 0}, PNT2D{3000, 2400, 0}, 0);
    dev_line(dc_, PNT2D{300, 2400, 0}, PNT2D{3000, 300, 0}, 1);
    dev_arc(dc_, PNT2D{4500, 2000, 0}, PNT2D{4000, 2000, 0}, PNT2D{4000, 2500, 0});
    dlist_record(0);
    const std::vector<std::uint32_t> drawn = pixels();

    fill(0xFFFFFFu);
    SelectObject(dc_, GetStockObject(WHITE_PEN));
    dlist_replay(dc_);
    EXPECT_EQ(pixels(), drawn);
}

TEST_F(DisplayList, PointMarkers)
{
    dlist_record(1);
    dlist_add_point(dc_, PNT2D{wx(100), wy(100), 0}, 0);
    dlist_add_point(dc_, PNT2D{wx(200), wy(100), 0}, 1);
    dlist_record(0);
    SelectObject(dc_, line_pen(CI_BLACK));
    dlist_replay(dc_);
    // The dot with a one-pixel gap and arms from 2 to 4 pixels.
    EXPECT_NE(at(100, 100), 0xFFFFFFu);
    EXPECT_EQ(at(101, 100), 0xFFFFFFu);
    for (int d = 2; d <= 4; ++d) {
        EXPECT_NE(at(100 + d, 100), 0xFFFFFFu) << d;
        EXPECT_NE(at(100 - d, 100), 0xFFFFFFu) << d;
        EXPECT_NE(at(100, 100 + d), 0xFFFFFFu) << d;
        EXPECT_NE(at(100, 100 - d), 0xFFFFFFu) << d;
    }
    EXPECT_EQ(at(105, 100), 0xFFFFFFu);
    // The cross: its centre and neighbours drawn.
    EXPECT_NE(at(200, 100), 0xFFFFFFu);
    EXPECT_NE(at(201, 100), 0xFFFFFFu);
    EXPECT_NE(at(200, 101), 0xFFFFFFu);
}

TEST_F(DisplayList, ZoomKeepsANotesWorldSizeAndALabelsPixelSize)
{
    program_settings().max_lettersize = 200;
    auto width_under = [&](double scale, const DLIST_NODE& node) {
        fill(0xFFFFFFu);
        set_worldwindow(3000 + 3000 * scale, 2250 + 2250 * scale, 3000 - 3000 * scale, 2250 - 2250 * scale);
        dlist_replay_node(dc_, node);
        auto [lo, hi] = ink_columns();
        return hi - lo;
    };
    DLIST_NODE note;
    note.kind = DLIST_SCALEDTEXT;
    note.height = 300.0;  // 20 pixels under the fixture's window
    note.text = "NOTE";
    note.p = PNT2D{3600, 2250, 0};
    DLIST_NODE label;
    label.kind = DLIST_TEXT;
    label.style = 12;
    label.text = "NOTE";
    label.p = PNT2D{3600, 2250, 0};

    int note_wide = width_under(1.0, note), note_zoomed = width_under(0.5, note);
    EXPECT_GT(note_wide, 0);
    EXPECT_NEAR(note_zoomed, 2 * note_wide, note_wide / 4 + 2);
    int label_wide = width_under(1.0, label), label_zoomed = width_under(0.5, label);
    EXPECT_GT(label_wide, 0);
    EXPECT_EQ(label_zoomed, label_wide);
}

// A label reaches the screen by one rule, drawn or replayed: labels at
// angles of no whole tenth of a degree, recorded under one view and
// replayed under others (zoomed, and moved by a fraction of a pixel), are
// the pixels drawing them under that view gives.
TEST_F(DisplayList, LabelsReplayedUnderAnyViewAreThePixelsTheirDrawingGives)
{
    auto draw = [&](bool record) {
        fill(0xFFFFFFu);
        if (record)
            dlist_record(1);
        SetTextColor(dc_, RGB(0, 0, 0));
        std::mt19937 rng(93);
        std::uniform_real_distribution<double> angle(0.0, 360.0), jitter(0.0, 15.0);
        const char* texts[] = {"12'6\"", "S07", "40'"};
        for (int i = 0; i < 400; ++i) {
            LTR_LABEL l;
            l.hdc = dc_;
            l.text = texts[i % 3];
            l.width = 12.0;
            l.height = 1.0 + 0.53 * (i % 5);
            l.angle = angle(rng);
            l.x = 300 + 270.0 * (i % 20) + jitter(rng);
            l.y = 300 + 200.0 * (i / 20) + jitter(rng);
            l.align = 4;
            EXPECT_EQ(print_ltr(l), 1);
        }
        if (record)
            dlist_record(0);
        return pixels();
    };
    draw(true);
    const WORLD_WINDOW views[] = {{6000, 4500, 0, 0},          {5400, 4050, 600, 450}, {6004.5, 4505.5, 4.5, 5.5},
                                  {4811.3, 3700.1, 1100.7, 917.3}, {7000, 5250, -1000, -750}};
    for (const WORLD_WINDOW& v : views) {
        SCOPED_TRACE(v.xmax);
        set_worldwindow(v.xmax, v.ymax, v.xmin, v.ymin);
        const std::vector<std::uint32_t> replayed = replayed_whole();
        EXPECT_GT(inked(), 1000);
        const std::vector<std::uint32_t> drawn = draw(false);
        std::size_t differ = 0;
        for (std::size_t i = 0; i < drawn.size(); ++i)
            differ += drawn[i] != replayed[i] ? 1 : 0;
        EXPECT_EQ(differ, 0u);
    }
}

// Labels written while the list records them are written as its replay
// writes them, their font, anchor and ink kept for the recording's first
// replay: the pixels are those drawn without recording, and that replay
// finds the labels worked out. Where what the work depends on changed
// before the replay (the view, the letter sizes), where a stretch was
// given in the recording and where the next recording gives the labels
// again, every replay draws what the records draw alone. Labels readied
// before they are written (ready_screen_label, with one never written),
// and labels of a list given room ahead for them from nothing
// (dlist_room_for), write, keep and give the same.
TEST_F(DisplayList, LabelsWrittenAsRecordedGiveTheirWorkToTheFirstReplay)
{
    program_settings().max_lettersize = 60;
    SetTextColor(dc_, RGB(0, 0, 0));
    const char* texts[] = {"12'6\"", "S07", "40'", "7'1\""};
    bool readied = false, room_ahead = false;
    // Part i: a line and four labels, one of them told apart by `changed`.
    auto draw_part = [&](int i, int changed = 0) {
        dlist_add_line(dc_, PNT2D{300 + 700.0 * i, 300, 0}, PNT2D{600 + 700.0 * i, 4000, 0}, 0);
        std::array<LTR_LABEL, 4> labels;
        for (int k = 0; k < 4; ++k) {
            LTR_LABEL& l = labels[static_cast<std::size_t>(k)];
            l.hdc = dc_;
            l.text = k == 1 && changed ? "WWW" : texts[(i + k) % 4];
            l.width = 12.0;
            l.height = 1.0 + 0.53 * ((i + k) % 3);
            l.angle = 37.0 * i + 90.0 * k;
            l.x = 400 + 700.0 * i;
            l.y = 500 + 900.0 * k;
            l.align = 4;
        }
        if (readied) {
            LTR_LABEL never = labels[0];
            never.text = "99'9\"";
            never.height = 7.0;
            ready_screen_label(never);
            for (const LTR_LABEL& l : labels)
                ready_screen_label(l);
        }
        for (const LTR_LABEL& l : labels)
            EXPECT_EQ(print_ltr(l), 1);
    };
    constexpr int PARTS = 8, LABELS = 4 * PARTS;
    // In modes of the DC's own that labels do not write in, found as they
    // were afterwards.
    SetROP2(dc_, R2_NOTXORPEN);
    SetBkMode(dc_, OPAQUE);
    SetTextAlign(dc_, TA_RIGHT | TA_BASELINE);
    auto draw_all = [&] {
        fill(0xFFFFFFu);
        for (int i = 0; i < PARTS; ++i)
            draw_part(i);
        EXPECT_EQ(GetROP2(dc_), R2_NOTXORPEN);
        EXPECT_EQ(GetBkMode(dc_), OPAQUE);
        EXPECT_EQ(GetTextAlign(dc_), static_cast<UINT>(TA_RIGHT | TA_BASELINE));
        return pixels();
    };
    const std::vector<std::uint32_t> unrecorded = draw_all();
    EXPECT_GT(inked(), 300);
    auto record_all = [&] {
        if (room_ahead)
            dlist_release();
        dlist_record(1);
        if (room_ahead)
            dlist_room_for(std::size_t{PARTS}, std::size_t{LABELS});
        const std::vector<std::uint32_t> drawn = draw_all();
        dlist_record(0);
        return drawn;
    };
    // The first replay works out from `least` to `most` labels.
    auto replays_as_alone = [&](std::size_t least, std::size_t most, const char* what) {
        const std::vector<std::uint32_t> alone = replayed_node_by_node();
        EXPECT_EQ(replayed_whole(), alone) << what;
        EXPECT_GE(dlist_replay_texts_worked(), least) << what;
        EXPECT_LE(dlist_replay_texts_worked(), most) << what;
        EXPECT_EQ(replayed_whole(), alone) << what;  // with the first replay's work
        EXPECT_EQ(dlist_replay_texts_worked(), 0u) << what;
    };
    const WORLD_WINDOW whole{6000, 4500, 0, 0}, zoomed{5400, 4050, 600, 450};
    struct Case {
        const char* what;
        std::function<void()> before_replay;
        std::size_t worked;  // by the first replay
    } cases[] = {
        {"the same view", [] {}, 0},
        {"zoomed in", [&] { set_worldwindow(zoomed.xmax, zoomed.ymax, zoomed.xmin, zoomed.ymin); }, LABELS},
        {"larger letters", [] { program_settings().letter_scale *= 1.5; }, LABELS},
        {"the kept fonts made again", [&] { make_kept_fonts_again(PNT2D{3000, 2000, 0}, 40.0, 15.0); }, LABELS},
    };
    const PROGRAM_SETTINGS settings = program_settings();
    struct Way {
        bool ready, room_ahead;
        const char* what;
    };
    for (const Way way : {Way{false, false, ""}, Way{true, false, ", readied"}, Way{false, true, ", room ahead"}})
        for (const Case& c : cases) {
            readied = way.ready;
            room_ahead = way.room_ahead;
            const std::string what = std::string(c.what) + way.what;
            set_worldwindow(whole.xmax, whole.ymax, whole.xmin, whole.ymin);
            EXPECT_EQ(record_all(), unrecorded) << what;
            c.before_replay();
            replays_as_alone(c.worked, c.worked, what.c_str());
            program_settings() = settings;
        }
    readied = room_ahead = false;

    // The parts kept, then given again with one drawn anew: their labels'
    // work goes with them, the one drawn anew is worked out.
    set_worldwindow(whole.xmax, whole.ymax, whole.xmin, whole.ymin);
    dlist_record(1);
    fill(0xFFFFFFu);
    std::vector<std::size_t> starts;
    for (int i = 0; i < PARTS; ++i) {
        starts.push_back(dlist_nodes().size());
        draw_part(i);
    }
    starts.push_back(dlist_nodes().size());
    dlist_record(0);
    std::vector<DLIST_SEGMENT> parts;
    for (int i = 0; i < PARTS; ++i)
        parts.push_back(dlist_copy_segment(starts[i], starts[i + 1]));
    dlist_record(1);
    for (int i = 0; i < PARTS; ++i) {
        if (i == 3)
            draw_part(i, 1);
        else
            dlist_append_segment(parts[static_cast<std::size_t>(i)]);
    }
    dlist_record(0);
    // (Those the recording before held alike at the same place take
    // theirs from it.)
    replays_as_alone(1, 4, "parts given again, one drawn anew");

    // Labels written before and after a stretch given: none keeps the work
    // done in writing it (the stretch may lie in the room of another
    // recording); those the recording before held at the same place take
    // theirs.
    dlist_record(1);
    draw_part(0, 1);
    dlist_append_segment(parts[1]);
    draw_part(2, 1);
    dlist_record(0);
    replays_as_alone(2, 8, "a stretch given between labels written");

    // A replay within the recording, then more labels.
    dlist_record(1);
    draw_part(0);
    dlist_record(0);
    replays_as_alone(0, 0, "before the replay within");
    dlist_record_resume();
    draw_part(1);
    draw_part(2, 1);
    dlist_record(0);
    replays_as_alone(0, 0, "after the replay within");
}

// The pixels of runs of lines kept for one view are not taken under
// another whose pixel stamp comes round to the same low half.
TEST_F(DisplayList, RunPixelsOfAnotherViewAreNotTakenWhenTheirStampComesRound)
{
    dlist_record(1);
    SelectObject(dc_, line_pen(CI_RED));
    for (int i = 0; i < 20; ++i)
        dlist_add_line(dc_, PNT2D{300 + 250.0 * i, 400, 0}, PNT2D{500 + 250.0 * i, 4000, 0}, 0);
    dlist_record(0);
    set_worldwindow(6000, 4500, 0, 0);
    const std::vector<std::uint32_t> first = replayed_whole();
    EXPECT_EQ(first, replayed_node_by_node());
    // The next view's stamp: the same low half, another high one.
    dlist::state().pixel_stamp += (std::uint64_t{1} << 32) - 1;
    set_worldwindow(5000, 3750, 500, 375);
    const std::vector<std::uint32_t> zoomed = replayed_whole();
    EXPECT_NE(zoomed, first);
    EXPECT_EQ(zoomed, replayed_node_by_node());
}

// A list of every kind, lines of two pens in runs broken by texts and by
// dotted lines, replayed whole and record by record alone: the same pixels
// and the same current position, under the first window, after a zoom and
// a scroll, and after the letter sizes change.
TEST_F(DisplayList, ReplayDrawsEveryRecordAsItDrawsAlone)
{
    program_settings().max_lettersize = 60;
    HPEN red = line_pen(CI_RED), blue = thin_pen(CI_BLUE);
    dlist_record(1);
    for (int i = 0; i < 30; ++i) {
        double x = 300 + 180.0 * i, y = 200 + 130.0 * (i % 7);
        SelectObject(dc_, i % 3 ? red : blue);
        for (int k = 0; k < 4; ++k)  // a closed outline, one record a side
            dlist_add_line(dc_, PNT2D{x + (k == 1 || k == 2) * 150.0, y + (k >= 2) * 120.0, 0},
                           PNT2D{x + (k == 0 || k == 1) * 150.0, y + (k == 1 || k == 2) * 120.0, 0}, 0);
        // Starting on the column where the outline ends, lower down.
        dlist_add_line(dc_, PNT2D{x, y + 40, 0}, PNT2D{x + 150, y + 2000, 0}, i % 5 == 0 ? 1 : 0);
        if (i % 4 == 0) {
            SetTextColor(dc_, RGB(0, 120, 0));
            dlist_add_scaledtext(dc_, PNT2D{x + 75, y + 60, 0}, "12'6\"", 90.0, (i * 397) % 3600, i % 8 == 0);
            dlist_add_scaledtext(dc_, PNT2D{x + 75, y + 160, 0}, "R", 60.0, 0, 1);
        }
        if (i % 6 == 0)
            dlist_add_point(dc_, PNT2D{x, y + 300, 0}, i % 12 == 0);
        if (i % 9 == 0)
            dlist_add_arc(dc_, PNT2D{x + 200, y, 0}, PNT2D{x, y + 200, 0}, PNT2D{x, y, 0});
    }
    dlist_record(0);
    SelectObject(dc_, GetStockObject(BLACK_PEN));

    struct Case {
        WORLD_WINDOW window;
        double letter_scale;
        std::string what;
    };
    std::vector<Case> cases = {
        {{6000, 4500, 0, 0}, 1.0, "the first window"},
        {{4000, 3000, 1000, 750}, 1.0, "zoomed in"},
        {{4300, 3200, 1300, 950}, 1.0, "scrolled"},
        {{4300, 3200, 1300, 950}, 1.5, "larger letters"},
        {{9000, 6750, -1500, -1125}, 1.5, "zoomed out past the edges"},
        {{6000, 4500, 0, 0}, 1.0, "the first window again"},
        {{4300, 3200, 1300, 950}, 1.0, "scrolled again, the letters as they were"},
    };
    // Many windows one after the other, then the first again.
    for (int i = 1; i <= 10; ++i)
        cases.push_back({{6000.0 - 150 * i, 4500.0 - 100 * i, 0, 0}, 1.0, "zoom " + std::to_string(i)});
    cases.push_back({{6000, 4500, 0, 0}, 1.0, "the first window after many"});
    for (const Case& c : cases) {
        set_worldwindow(c.window.xmax, c.window.ymax, c.window.xmin, c.window.ymin);
        program_settings().letter_scale = c.letter_scale;
        fill(0xFFFFFFu);
        MoveToEx(dc_, 1, 1, nullptr);
        for (const DLIST_NODE& n : dlist_nodes())
            dlist_replay_node(dc_, n);
        const std::vector<std::uint32_t> alone = pixels();
        POINT alone_at{};
        GetCurrentPositionEx(dc_, &alone_at);

        fill(0xFFFFFFu);
        MoveToEx(dc_, 1, 1, nullptr);
        dlist_replay(dc_);
        EXPECT_GT(inked(), 500) << c.what;
        EXPECT_EQ(pixels(), alone) << c.what;
        POINT at{};
        GetCurrentPositionEx(dc_, &at);
        EXPECT_EQ(at.x, alone_at.x) << c.what;
        EXPECT_EQ(at.y, alone_at.y) << c.what;
        EXPECT_EQ(GetCurrentObject(dc_, OBJ_PEN), GetStockObject(BLACK_PEN)) << c.what;
    }
}

// Labels of every placing code, written again under zooms and scrolls that
// put some across the edges, and after the label font has changed: as each
// draws alone, with the context's colour and alignment left as they were.
TEST_F(DisplayList, LabelsReplayAsTheyDrawAlone)
{
    dlist_record(1);
    for (int i = 0; i < 40; ++i) {
        const int code = i % 2 ? 12 + i % 9 : i % 6;
        SetTextColor(dc_, RGB(40 * (i % 6), 0, 200 - 4 * i));
        const std::string text = i % 3 ? "Section " + std::to_string(i) : "gjW|" + std::to_string(i);
        dlist_add_text(dc_, PNT2D{200 + 140.0 * i, 300 + 97.0 * (i % 11), 0}, text.c_str(), code);
    }
    dlist_record(0);
    SetTextColor(dc_, RGB(1, 2, 3));
    SetTextAlign(dc_, TA_RIGHT | TA_BASELINE);

    const WORLD_WINDOW windows[] = {{6000, 4500, 0, 0}, {4000, 3000, 1000, 750}, {4033, 3011, 1033, 761},
                                    {9000, 6750, -1500, -1125}};
    for (const bool fonts : {true, false, true}) {
        if (!fonts)
            delete_fonts();
        else
            create_fonts();
        for (const WORLD_WINDOW& w : windows) {
            set_worldwindow(w.xmax, w.ymax, w.xmin, w.ymin);
            const std::vector<std::uint32_t> alone = replayed_node_by_node();
            EXPECT_GT(inked(), 300) << w.xmin << (fonts ? " label font" : " system font");
            EXPECT_EQ(replayed_whole(), alone) << w.xmin << (fonts ? " label font" : " system font");
            EXPECT_EQ(GetTextColor(dc_), RGB(1, 2, 3));
            EXPECT_EQ(GetTextAlign(dc_), static_cast<UINT>(TA_RIGHT | TA_BASELINE));
        }
    }
}

// What a record reads back as, field by field.
void expect_node(const DLIST_NODE& got, const DLIST_NODE& want, std::size_t i)
{
    EXPECT_EQ(got.kind, want.kind) << i;
    EXPECT_EQ(got.pen, want.pen) << i;
    EXPECT_EQ(got.colour, want.colour) << i;
    EXPECT_EQ(got.style, want.style) << i;
    EXPECT_EQ(got.centred, want.centred) << i;
    EXPECT_EQ(got.angle, want.angle) << i;
    EXPECT_EQ(got.height, want.height) << i;
    for (auto [a, b] : {std::pair{got.p, want.p}, std::pair{got.q, want.q}, std::pair{got.c, want.c}}) {
        EXPECT_EQ(a.x, b.x) << i;
        EXPECT_EQ(a.y, b.y) << i;
        EXPECT_EQ(a.flag, b.flag) << i;
    }
    EXPECT_EQ(got.text, want.text) << i;
}

// Records of every kind, runs of solid lines under two pens broken by the
// others, read back in order by walking and by number, every field as
// given; a second, shorter pass over the first one's room reads only its
// own records.
// A line record as read back from the list.
DLIST_NODE line_record(HPEN pen, PNT2D p, PNT2D q, int style = 0)
{
    DLIST_NODE n;
    n.kind = DLIST_LINE;
    n.pen = pen;
    n.p = p;
    n.q = q;
    n.style = style;
    return n;
}

// A step's hash sums up what it draws: the same records give the same
// hashes, and a record differing in any field the drawing reads (an end's
// coordinate by its least bit, ends or lines swapped, a pen, a text's
// anchor, height, angle, rule, colour or text) gives its step another.
TEST_F(DisplayList, StepHashesTellApartWhatTheStepsDraw)
{
    HPEN red = line_pen(CI_RED), blue = thin_pen(CI_BLUE);
    auto text = [](PNT2D p, const char* t, double height, int angle, int rule, COLORREF colour) {
        DLIST_NODE n;
        n.kind = DLIST_SCALEDTEXT;
        n.p = p;
        n.text = t;
        n.height = height;
        n.angle = angle;
        n.centred = rule;
        n.colour = colour;
        return n;
    };
    // The steps' hashes of a recording of the records.
    auto hashes = [&](const std::vector<DLIST_NODE>& nodes) {
        dlist_record(1);
        for (const DLIST_NODE& n : nodes) {
            if (n.kind == DLIST_LINE && n.style == 0) {
                dlist_add_solid_line(n.pen, n.p, n.q);
                continue;
            }
            SelectObject(dc_, n.pen ? n.pen : red);
            SetTextColor(dc_, n.colour);
            if (n.kind == DLIST_LINE)
                dlist_add_line(dc_, n.p, n.q, n.style);
            else
                dlist_add_scaledtext(dc_, n.p, n.text.c_str(), n.height, n.angle, n.centred);
        }
        dlist_record(0);
        std::vector<std::uint64_t> out;
        for (const DLIST_STEP& s : dlist_steps())
            out.push_back(s.hash);
        return out;
    };
    const double x = 12.5, least = std::nextafter(x, 1e9);
    const std::vector<DLIST_NODE> run = {line_record(red, {x, 2}, {3, 4}), line_record(red, {5, 6}, {7, 8}),
                                         text({1, 1}, "6/12", 2.5, 450, DLIST_TEXT_LABEL, RGB(0, 0, 255)),
                                         line_record(red, {9, 1}, {2, 3}, 1)};
    const std::vector<std::uint64_t> base = hashes(run);
    ASSERT_EQ(base.size(), 3u);
    EXPECT_EQ(hashes(run), base);
    // A scaled text's step hash is that of the figure it draws (taken in
    // field by field, the ones it leaves 0 too), read back as recorded:
    // whichever fields its recording mixes.
    for (const DLIST_NODE& t : {run[2], text({-3.5, 1e6}, "A", -0.0, -900, DLIST_TEXT_NOTE, RGB(255, 1, 2)),
                                text({0, 0}, "a text longer than two words", 1e-9, 0, DLIST_TEXT_DXF, 0)}) {
        const std::vector<std::uint64_t> h = hashes({t});
        ASSERT_EQ(h.size(), 1u) << t.text;
        const DLIST_NODES nodes = dlist_nodes();
        ASSERT_EQ(nodes.size(), 1u) << t.text;
        const DLIST_NODE back = *nodes.begin();
        EXPECT_EQ(h[0], dlist::figure_hash(dlist::figure_of(back), back.text)) << t.text;
    }
    const std::vector<std::pair<const char*, std::function<void(std::vector<DLIST_NODE>&)>>> changes = {
        {"an end's x by its least bit", [&](auto& r) { r[0].p.x = least; }},
        {"an end's y", [](auto& r) { r[1].q.y = 8.25; }},
        {"a line's ends swapped", [](auto& r) { std::swap(r[0].p, r[0].q); }},
        {"the lines swapped", [](auto& r) { std::swap(r[0], r[1]); }},
        {"the x and y of an end swapped", [](auto& r) { std::swap(r[1].p.x, r[1].p.y); }},
        {"the ends' x swapped", [](auto& r) { std::swap(r[1].p.x, r[1].q.x); }},
        {"an end's x and the other's y swapped", [](auto& r) { std::swap(r[1].p.x, r[1].q.y); }},
        {"both coordinates of an end by their least bit", [&](auto& r) {
             r[0].p.x = least;
             r[0].p.y = std::nextafter(2.0, 0.0);
         }},
        {"the run's pen", [&](auto& r) { r[0].pen = r[1].pen = blue; }},
        {"a text's anchor", [](auto& r) { r[2].p.y = 1.5; }},
        {"a text's height", [](auto& r) { r[2].height = 2.75; }},
        {"a text's angle", [](auto& r) { r[2].angle = 451; }},
        {"a text's rule", [](auto& r) { r[2].centred = DLIST_TEXT_NOTE; }},
        {"a text's colour", [](auto& r) { r[2].colour = RGB(0, 0, 254); }},
        {"a text", [](auto& r) { r[2].text = "6/13"; }},
        {"a dotted line's pen", [&](auto& r) { r[3].pen = blue; }},
        {"a dotted line's style", [](auto& r) { r[3].style = -1; }},
        {"a dotted line's end", [](auto& r) { r[3].q.x = 2.5; }},
    };
    for (const auto& [what, change] : changes) {
        std::vector<DLIST_NODE> changed = run;
        change(changed);
        const std::vector<std::uint64_t> h = hashes(changed);
        ASSERT_EQ(h.size(), base.size()) << what;
        std::size_t differ = 0;
        for (std::size_t i = 0; i < h.size(); ++i)
            differ += h[i] != base[i] ? 1 : 0;
        EXPECT_EQ(differ, 1u) << what;
    }
}

TEST_F(DisplayList, ReadsBackEveryRecordAsRecorded)
{
    HPEN red = line_pen(CI_RED), blue = thin_pen(CI_BLUE);
    auto record = [&](const std::vector<DLIST_NODE>& nodes) {
        dlist_record(1);
        for (const DLIST_NODE& n : nodes) {
            if (n.pen)
                SelectObject(dc_, n.pen);
            SetTextColor(dc_, n.colour);
            switch (n.kind) {
            case DLIST_LINE: dlist_add_line(dc_, n.p, n.q, n.style); break;
            case DLIST_POINT: dlist_add_point(dc_, n.p, n.style); break;
            case DLIST_ARC: dlist_add_arc(dc_, n.p, n.q, n.c); break;
            case DLIST_TEXT: dlist_add_text(dc_, n.p, n.text.c_str(), n.style); break;
            default: dlist_add_scaledtext(dc_, n.p, n.text.c_str(), n.height, n.angle, n.centred); break;
            }
        }
        dlist_record(0);
    };
    auto expect_read = [](const std::vector<DLIST_NODE>& want) {
        ASSERT_EQ(dlist_nodes().size(), want.size());
        std::size_t i = 0;
        for (const DLIST_NODE& n : dlist_nodes()) {
            ASSERT_LT(i, want.size());
            expect_node(n, want[i], i);
            ++i;
        }
        EXPECT_EQ(i, want.size());
        for (std::size_t k = want.size(); k-- > 0;)
            expect_node(dlist_nodes()[k], want[k], k);
    };

    std::vector<DLIST_NODE> first;
    for (int i = 0; i < 3; ++i)
        first.push_back(line_record(red, PNT2D{10.0 * i, 20, i}, PNT2D{10.0 * i + 5, 25.5, -i}, 0));
    first.push_back(line_record(blue, PNT2D{1, 2, 7}, PNT2D{3, 4, 8}, 0));
    first.push_back(line_record(blue, PNT2D{3, 4, 0}, PNT2D{5, 6, 0}, 1));
    first.push_back(line_record(blue, PNT2D{5, 6, 0}, PNT2D{7, 8, 0}, 0));
    first.push_back(line_record(blue, PNT2D{7, 8, 0}, PNT2D{9, 1, 0}, -1));
    DLIST_NODE point;
    point.kind = DLIST_POINT;
    point.pen = red;
    point.p = PNT2D{40, 50, 3};
    point.style = 1;
    first.push_back(point);
    DLIST_NODE arc;
    arc.kind = DLIST_ARC;
    arc.pen = blue;
    arc.p = PNT2D{200, 100, 0};
    arc.q = PNT2D{100, 200, 0};
    arc.c = PNT2D{100, 100, 2};
    first.push_back(arc);
    DLIST_NODE label;
    label.kind = DLIST_TEXT;
    label.colour = RGB(1, 2, 3);
    label.style = 12;
    label.p = PNT2D{300, 400, 0};
    label.text = "A label longer than a short string keeps";
    first.push_back(label);
    DLIST_NODE note;
    note.kind = DLIST_SCALEDTEXT;
    note.colour = RGB(0, 120, 0);
    note.centred = 1;
    note.angle = 2700;
    note.height = 62.5;
    note.p = PNT2D{500, 600, 0};
    note.text = "12'6\"";
    first.push_back(note);
    first.push_back(line_record(red, PNT2D{0, 0, 0}, PNT2D{1, 1, 0}, 0));
    // The pen of the lines before the texts, then another run under it.
    first.push_back(line_record(blue, PNT2D{2, 2, 0}, PNT2D{3, 3, 0}, 0));
    record(first);
    expect_read(first);

    std::vector<DLIST_NODE> second = {note, line_record(red, PNT2D{8, 9, 1}, PNT2D{10, 11, 2}, 0), label};
    second[0].text = "B";
    second[2].text = "C";
    record(second);
    expect_read(second);
}

// The replay keeps each scaled text's font and anchor between replays; a
// new recording with as many texts, elsewhere and in other sizes, replays
// its own.
TEST_F(DisplayList, ANewRecordingsScaledTextsReplayWhereTheyNowAre)
{
    program_settings().max_lettersize = 60;
    auto record_texts = [&](double x, double height, const char* text) {
        dlist_record(1);
        SetTextColor(dc_, RGB(0, 0, 0));
        for (int i = 0; i < 4; ++i)
            dlist_add_scaledtext(dc_, PNT2D{x, 600.0 + 900 * i, 0}, text, height, 0, i % 2);
        dlist_record(0);
    };
    record_texts(1500, 150.0, "OLD");
    const std::vector<std::uint32_t> first = replayed_whole();
    EXPECT_EQ(first, replayed_node_by_node());
    record_texts(4000, 90.0, "NEW TEXT");
    const std::vector<std::uint32_t> second = replayed_whole();
    EXPECT_NE(second, first);
    EXPECT_EQ(second, replayed_node_by_node());
}

// Two drawings recorded in turn, each drawn anew every time (no stretch
// given): the scaled texts of one take their work from its last recording
// where they are the same, and where a text moved, changed or the view
// changed they are worked out again; every replay draws as the records draw
// alone.
TEST_F(DisplayList, ScaledTextsRecordedAgainInTurnReplayAsTheyDrawAlone)
{
    program_settings().max_lettersize = 60;
    auto record = [&](int kind, int step) {
        dlist_record(1);
        SetTextColor(dc_, RGB(0, 0, 0));
        for (int i = 0; i < 12; ++i) {
            const double x = 400 + 450.0 * i + (kind == 0 && step == 2 && i == 3 ? 300 : 0);
            const std::string text = kind == 0 && step == 3 && i == 7 ? "WWWWW" : "12'6\"";
            dlist_add_scaledtext(dc_, PNT2D{x, 800.0 + 1200 * kind + 90 * (i % 4), 0}, text.c_str(), 240.0 + 60 * kind,
                                 200 * i, i % 2);
        }
        dlist_record(0);
    };
    const char* steps[] = {"the first time", "the same again", "a text moved", "a text changed", "zoomed in"};
    for (int step = 0; step < 5; ++step) {
        if (step == 4)
            set_worldwindow(5000, 3750, 500, 375);
        for (int kind = 0; kind < 2; ++kind) {
            record(kind, step);
            const std::vector<std::uint32_t> alone = replayed_node_by_node();
            EXPECT_GT(inked(), 200) << steps[step] << " " << kind;
            EXPECT_EQ(replayed_whole(), alone) << steps[step] << " " << kind;
        }
    }
}

// Scaled texts in more sizes than the kept fonts hold (so that the fonts
// are deleted and made again while a replay works them out, their handles
// given again to other sizes), each written twice, upright and turned,
// centred and not, under each font engine in turn: every replay, the first
// of a recording and the next, draws as the records draw alone.
TEST_F(DisplayList, ScaledTextsInMoreSizesThanTheKeptFontsReplayAsTheyDrawAlone)
{
    program_settings().max_lettersize = 60;
    const gdi::FontEngineKind engines[] = {gdi::FontEngineKind::FreeType, gdi::FontEngineKind::Builtin,
                                           gdi::FontEngineKind::FreeType};
    int round = 0;
    for (const gdi::FontEngineKind engine : engines) {
        gdi::set_font_engine(engine);
        dlist_record(1);
        SetTextColor(dc_, RGB(0, 0, 0));
        for (int i = 0; i < 160; ++i) {
            const int size = 4 + (i / 2 * 37 + round * 11) % 80;  // 80 sizes, each twice
            const std::string text = i % 3 ? "12'6\"" : "S" + std::to_string(size % 7);
            const PNT2D at{300.0 + 370 * (i % 16), 300.0 + 420 * (i / 16), 0};
            dlist_add_scaledtext(dc_, at, text.c_str(), 15.0 * size, i % 5 ? 0 : 300 * (i % 12), i % 2 ? 0 : 1);
        }
        dlist_record(0);
        for (int r = 0; r < 2; ++r) {
            const std::vector<std::uint32_t> alone = replayed_node_by_node();
            EXPECT_GT(inked(), 2000) << round << " " << r;
            EXPECT_EQ(replayed_whole(), alone) << static_cast<int>(engine) << " " << round << " " << r;
        }
        ++round;
    }
    gdi::set_font_engine(gdi::FontEngineKind::Builtin);
}

// Scaled texts whose heights all differ (labels sized by their rooms), a
// few apart on either side of the heights where their letters grow by a
// pixel, at a few angles, centred and not, each height written again at
// another angle by the other rule: the replays, the first and the next,
// write each in the font it draws in alone.
TEST_F(DisplayList, ScaledTextsOfEveryHeightReplayInTheFontsTheyDrawAloneIn)
{
    program_settings().max_lettersize = 60;
    dlist_record(1);
    SetTextColor(dc_, RGB(0, 0, 0));
    for (int i = 0; i < 400; ++i) {
        // Heights a hundredth of a letter apart around whole letters.
        const double height = 15.0 * (6 + i % 25) + 0.15 * ((i / 25) % 16 - 8) + 0.001 * i;
        const PNT2D at{300.0 + 370 * (i % 16), 300.0 + 230 * (i / 16), 0};
        dlist_add_scaledtext(dc_, at, i % 3 ? "12'6\"" : "S7", height, 450 * (i % 3), i % 2 ? 0 : 1);
        const int turned = 450 * (i % 3) + 900 * (i / 2 % 2);
        dlist_add_scaledtext(dc_, PNT2D{at.x + 90, at.y + 110, 0}, "R", height, turned, i % 2 ? 1 : 0);
    }
    dlist_record(0);
    for (int r = 0; r < 2; ++r) {
        const std::vector<std::uint32_t> alone = replayed_node_by_node();
        EXPECT_GT(inked(), 2000) << r;
        EXPECT_EQ(replayed_whole(), alone) << r;
    }
}

// A replay draws the lines as they are now recorded and seen, not as an
// earlier replay saw them: after a new recording of as many lines, after
// lines added to a run since, and after the pixel area alone changed.
TEST_F(DisplayList, ReplayedLinesFollowTheRecordingAndTheView)
{
    auto record_lines = [&](double shift, int lines) {
        SelectObject(dc_, line_pen(CI_RED));
        for (int i = 0; i < lines; ++i)
            dlist_add_line(dc_, PNT2D{400.0 + 150 * i + shift, 300, 0}, PNT2D{600.0 + 150 * i, 3000 + shift, 0}, 0);
        SelectObject(dc_, GetStockObject(BLACK_PEN));
    };
    auto check = [&](const char* what, const std::vector<std::uint32_t>& before) {
        const std::vector<std::uint32_t> now = replayed_whole();
        EXPECT_NE(now, before) << what;
        EXPECT_EQ(now, replayed_node_by_node()) << what;
        return now;
    };
    dlist_record(1);
    record_lines(0, 6);
    std::vector<std::uint32_t> before = replayed_whole();  // while recording
    record_lines(70, 3);
    dlist_record(0);
    before = check("lines added to the run", before);
    dlist_record(1);
    record_lines(400, 9);
    dlist_record(0);
    before = check("a new recording of as many lines", before);
    set_pixelarea(0, 0, W / 2, H);
    check("a narrower pixel area", before);
}

// Runs of lines with one pen and scaled texts between them: from the
// second replay under the same list and view on, the runs are drawn in one
// call where no line drawn after a text touches it, and every replay draws
// as the records draw alone.
TEST_F(DisplayList, RunsAcrossTextsTheyDoNotTouchGoInOneCall)
{
    set_dlist_kept_ink(0);  // each replay draws
    program_settings().max_lettersize = 60;
    HPEN red = line_pen(CI_RED), blue = thin_pen(CI_BLUE);
    // Six boxes with a text in each; boxes 1 and 4 start with a line across
    // the text before theirs, box 5 has another pen.
    const bool across[] = {false, true, false, false, true, false};
    dlist_record(1);
    for (int i = 0; i < 6; ++i) {
        const double x = 300 + 900.0 * i;
        SelectObject(dc_, i == 5 ? blue : red);
        if (across[i])
            dlist_add_line(dc_, PNT2D{x - 850, 560, 0}, PNT2D{x - 350, 640, 0}, 0);
        for (int k = 0; k < 4; ++k)
            dlist_add_line(dc_, PNT2D{x + (k == 1 || k == 2) * 600.0, 300 + (k >= 2) * 600.0, 0},
                           PNT2D{x + (k == 0 || k == 1) * 600.0, 300 + (k == 1 || k == 2) * 600.0, 0}, 0);
        SetTextColor(dc_, RGB(0, 140, 0));
        dlist_add_scaledtext(dc_, PNT2D{x + 300, 600, 0}, "12'6\"", 90.0, 0, 1);
    }
    dlist_record(0);
    SelectObject(dc_, GetStockObject(BLACK_PEN));
    const std::vector<std::uint32_t> alone = replayed_node_by_node();
    EXPECT_GT(inked(), 500);
    // The runs one by one, then in four calls: boxes 0, 1 to 3, 4 and 5.
    for (std::size_t calls : {6u, 4u, 4u}) {
        EXPECT_EQ(replayed_whole(), alone) << calls;
        EXPECT_EQ(dlist_replay_line_calls(), calls);
    }
    // Under another view (the whole list still in it) the order is worked
    // out again.
    set_worldwindow(7000, 5250, -500, -375);
    const std::vector<std::uint32_t> moved = replayed_node_by_node();
    for (std::size_t calls : {6u, 4u}) {
        EXPECT_EQ(replayed_whole(), moved) << calls;
        EXPECT_EQ(dlist_replay_line_calls(), calls);
    }
}

// A list a kept ink can stand for: outlines in a solid and a dashed pen,
// scaled texts across them, labels, points and arcs. Variants 1 to 7 differ from it in
// one thing each: a line's end moved (the outline around it as it was), a
// text's colour, a label's placing, the last label left out, a line more
// at the end, two outlines' pens swapped, a label's text.
void record_inkable_list(HDC dc, HPEN dashed, int variant = 0, HPEN markers = nullptr)
{
    dlist_record(1);
    for (int i = 0; i < 8; ++i) {
        const double x = 300 + 700.0 * i, y = 400 + 350.0 * (i % 3);
        const bool swapped = variant == 6 && (i == 2 || i == 4);
        SelectObject(dc, (i % 3 == 1) != swapped ? dashed : line_pen(CI_RED));
        for (int k = 0; k < 4; ++k)
            dlist_add_line(dc, PNT2D{x + (k == 1 || k == 2) * 500.0, y + (k >= 2) * 900.0, 0},
                           PNT2D{x + (k == 0 || k == 1) * 500.0, y + (k == 1 || k == 2) * 900.0, 0}, 0);
        dlist_add_line(dc, PNT2D{x, y, 0}, PNT2D{x + (variant == 1 && i == 3 ? 440 : 500), y + 900, 0}, 0);
        SetTextColor(dc, RGB(0, 90 + 20 * i, variant == 2 && i == 5 ? 1 : 0));
        dlist_add_scaledtext(dc, PNT2D{x + 250, y + 450, 0}, "12'6\"", 90.0, 150 * i, i % 2);
        SetTextColor(dc, RGB(0, 0, 160));
        if (!(variant == 4 && i == 7))
            dlist_add_text(dc, PNT2D{x + 250, y + 1100, 0},
                           ("S" + std::to_string(variant == 7 && i == 2 ? 9 : i)).c_str(),
                           variant == 3 && i == 2 ? 19 : 12 + i);
    }
    SelectObject(dc, markers ? markers : line_pen(CI_BLUE));
    dlist_add_point(dc, PNT2D{700, 3600, 0}, 0);
    dlist_add_point(dc, PNT2D{1300, 3600, 0}, 1);
    dlist_add_arc(dc, PNT2D{2600, 3600, 0}, PNT2D{2000, 4200, 0}, PNT2D{2000, 3600, 0});
    if (variant == 5)
        dlist_add_line(dc, PNT2D{200, 200, 0}, PNT2D{5800, 4300, 0}, 0);
    dlist_record(0);
    SelectObject(dc, GetStockObject(BLACK_PEN));
}

// A picture for a replay to draw over: a plain colour and bars of others.
void paint_below(HDC dc, int k)
{
    const std::shared_ptr<gdi::Surface> surface = gdi_dc_surface(dc);
    std::fill(surface->pixels.begin(), surface->pixels.end(), 0x102030u * static_cast<std::uint32_t>(k + 1));
    for (int i = 0; i < 6; ++i) {
        HBRUSH brush = CreateSolidBrush(RGB(40 * i, 255 - 30 * k, 17 * i * k));
        const RECT bar{13 * i * (k + 1), 0, 13 * i * (k + 1) + 20 + 7 * k, 300};
        FillRect(dc, &bar, brush);
        DeleteObject(brush);
    }
}

// The pixels of a replay over picture k, with the list drawn record by
// record over it: both.
std::pair<std::vector<std::uint32_t>, std::vector<std::uint32_t>> replay_and_alone(HDC dc, int k)
{
    const std::shared_ptr<gdi::Surface> surface = gdi_dc_surface(dc);
    paint_below(dc, k);
    MoveToEx(dc, 1, 1, nullptr);
    for (const DLIST_NODE& n : dlist_nodes())
        dlist_replay_node(dc, n);
    POINT alone_at{};
    GetCurrentPositionEx(dc, &alone_at);
    std::vector<std::uint32_t> alone = surface->pixels;
    paint_below(dc, k);
    MoveToEx(dc, 1, 1, nullptr);
    dlist_replay(dc);
    POINT at{};
    GetCurrentPositionEx(dc, &at);
    EXPECT_EQ(at.x, alone_at.x);
    EXPECT_EQ(at.y, alone_at.y);
    return {surface->pixels, std::move(alone)};
}

// The replay, counted from the first after a change, from which on the
// kept ink is written: the one before it takes the ink, once the same
// drawing has come round three times in a row.
constexpr int INK_WRITTEN_FROM = 4;

// From the fourth replay under the same list, view and context on, what a
// replay writes is kept; from the fifth on it is written again, over any
// picture, as the records draw alone over it.
TEST_F(DisplayList, KeptInkIsWrittenOverAnyPictureAsTheRecordsDraw)
{
    program_settings().max_lettersize = 60;
    HPEN dashed = CreatePen(PS_DASH, 1, RGB(0, 0, 200));
    record_inkable_list(dc_, dashed);
    SetBkColor(dc_, RGB(250, 250, 0));
    for (int k = 0; k < INK_WRITTEN_FROM + 3; ++k) {
        const auto [replayed, alone] = replay_and_alone(dc_, k);
        EXPECT_EQ(replayed, alone) << k;
        EXPECT_EQ(dlist_kept_ink_written(), k >= INK_WRITTEN_FROM ? 1 : 0) << k;
        EXPECT_EQ(GetCurrentObject(dc_, OBJ_PEN), GetStockObject(BLACK_PEN)) << k;
    }
    DeleteObject(dashed);
}

// Scaled texts between runs of solid and dashed lines, on a context whose
// own drawing and background modes are not those texts are written in:
// every replay (the first, which works the texts out, and those after,
// which draw in their worked-out order) draws as the records draw alone,
// and leaves the context's modes and font as they were.
TEST_F(DisplayList, TextsBetweenLinesReplayAsTheyDrawAloneInTheContextsOwnModes)
{
    program_settings().max_lettersize = 60;
    set_dlist_kept_ink(0);  // each replay draws
    HPEN dashed = CreatePen(PS_DASH, 1, RGB(0, 0, 200));
    struct Modes {
        int rop, bk;
    };
    const Modes cases[] = {{R2_COPYPEN, OPAQUE}, {R2_NOTXORPEN, OPAQUE}, {R2_NOTXORPEN, TRANSPARENT},
                           {R2_COPYPEN, TRANSPARENT}};
    // Outlines in a dashed and a solid pen in turn, each followed by texts
    // written across it and the next.
    auto record = [&](int variant) {
        dlist_record(1);
        for (int i = 0; i < 10; ++i) {
            const double x = 300 + 520.0 * i, y = 500 + 300.0 * (i % 4);
            SelectObject(dc_, i % 2 ? dashed : line_pen(CI_RED));
            for (int c = 0; c < 4; ++c)
                dlist_add_line(dc_, PNT2D{x + (c == 1 || c == 2) * 600.0, y + (c >= 2) * 1500.0, 0},
                               PNT2D{x + (c == 0 || c == 1) * 600.0, y + (c == 1 || c == 2) * 1500.0, 0}, 0);
            SetTextColor(dc_, RGB(0, 60 + 15 * i, 0));
            dlist_add_scaledtext(dc_, PNT2D{x + 600, y + 700, 0}, "12'6\"", 150.0, 300 * (i % 3), i % 2);
            dlist_add_scaledtext(dc_, PNT2D{x + 300, y + 1200, 0}, variant ? "S7" : "S12", 120.0, 0, 1);
        }
        dlist_record(0);
        SelectObject(dc_, GetStockObject(BLACK_PEN));
    };
    int k = 0;
    for (const Modes& m : cases) {
        record(k % 2);
        SetROP2(dc_, m.rop);
        SetBkMode(dc_, m.bk);
        SetBkColor(dc_, RGB(250, 200, 0));
        SetTextAlign(dc_, TA_RIGHT | TA_TOP);
        SetTextColor(dc_, RGB(1, 2, 3));
        HGDIOBJ font = GetCurrentObject(dc_, OBJ_FONT);
        for (int r = 0; r < 3; ++r, ++k) {
            const auto [replayed, alone] = replay_and_alone(dc_, k);
            EXPECT_EQ(replayed, alone) << m.rop << " " << m.bk << " " << r;
            EXPECT_EQ(GetROP2(dc_), m.rop);
            EXPECT_EQ(GetBkMode(dc_), m.bk);
            EXPECT_EQ(GetTextAlign(dc_), static_cast<UINT>(TA_RIGHT | TA_TOP));
            EXPECT_EQ(GetTextColor(dc_), RGB(1, 2, 3));
            EXPECT_EQ(GetCurrentObject(dc_, OBJ_FONT), font);
        }
        SetROP2(dc_, R2_COPYPEN);
        SetBkMode(dc_, OPAQUE);
        SetTextAlign(dc_, TA_LEFT | TA_TOP);
    }
    DeleteObject(dashed);
}

// New recordings of the same records (redraws that changed nothing) keep
// the ink of their replay once it has come round, and the recording after
// it, of the same records again, writes it; a recording that differs in one
// record draws.
TEST_F(DisplayList, KeptInkStandsForTheSameRecordsInTheNextRecording)
{
    program_settings().max_lettersize = 60;
    HPEN dashed = CreatePen(PS_DASH, 1, RGB(0, 0, 200));
    int k = 0;
    for (int variant = 1; variant <= 7; ++variant) {
        for (int again = 0; again <= INK_WRITTEN_FROM; ++again) {
            record_inkable_list(dc_, dashed);
            const auto [replayed, alone] = replay_and_alone(dc_, k++);
            EXPECT_EQ(replayed, alone) << variant << " " << again;
            if (again == INK_WRITTEN_FROM) {
                EXPECT_EQ(dlist_kept_ink_written(), 1) << variant;
            }
        }
        record_inkable_list(dc_, dashed, variant);
        const auto [replayed, alone] = replay_and_alone(dc_, k++);
        EXPECT_EQ(replayed, alone) << variant;
        EXPECT_EQ(dlist_kept_ink_written(), 0) << variant;
    }
    DeleteObject(dashed);
}

// Undo and Redo in turn, each followed by a redraw (the same records
// recorded again): the first change under the view keeps the drawing's ink
// at once; from then on each change is painted in part from it and the
// redraw after the change writes it. Without kept ink, a drawing is kept
// once it has come round, and what is written from then on is what the
// records draw from nothing, in the recording and view it was taken under
// and the recordings after it.
TEST_F(DisplayList, KeptInkWaitsForADrawingToComeRound)
{
    program_settings().max_lettersize = 60;
    HPEN dashed = CreatePen(PS_DASH, 1, RGB(0, 0, 200));
    int k = 0;
    for (int turn = 0; turn < 4; ++turn) {
        for (int redraw = 0; redraw < 2; ++redraw) {
            record_inkable_list(dc_, dashed, turn % 2);
            const auto [replayed, alone] = replay_and_alone(dc_, k++);
            EXPECT_EQ(replayed, alone) << turn << " " << redraw;
            EXPECT_EQ(dlist_kept_ink_written(), turn > 0 && redraw == 1 ? 1 : 0) << turn << " " << redraw;
            EXPECT_EQ(dlist_last_repaint().partial, turn > 1 && redraw == 0 ? 1 : 0) << turn << " " << redraw;
        }
    }
    // The kept inks let go.
    set_dlist_kept_ink(0);
    set_dlist_kept_ink(1);
    // Replays of one recording and recordings of the same records, in turn.
    for (int i = 0; i < INK_WRITTEN_FROM + 3; ++i) {
        if (i % 2 == 0)
            record_inkable_list(dc_, dashed, 0);
        const auto [replayed, alone] = replay_and_alone(dc_, k++);
        EXPECT_EQ(replayed, alone) << i;
        EXPECT_EQ(dlist_kept_ink_written(), i >= INK_WRITTEN_FROM ? 1 : 0) << i;
    }
    // A drawing that went away and came back is painted in part from the
    // ink of the drawing before, which then stands for it: it is written
    // from the next replay on.
    record_inkable_list(dc_, dashed, 1);
    replay_and_alone(dc_, k++);
    EXPECT_EQ(dlist_last_repaint().partial, 1);
    for (int i = 0; i <= INK_WRITTEN_FROM; ++i) {
        record_inkable_list(dc_, dashed, 0);
        const auto [replayed, alone] = replay_and_alone(dc_, k++);
        EXPECT_EQ(replayed, alone) << i;
        EXPECT_EQ(dlist_last_repaint().partial, i == 0 ? 1 : 0) << i;
        EXPECT_EQ(dlist_kept_ink_written(), i >= 1 ? 1 : 0) << i;
    }
    DeleteObject(dashed);
}

// Each thing a replay's pixels depend on, changed: the next replay draws
// (as the records now draw alone), and the ink kept after it is that of
// the new state. A raster operation that combines with the picture below
// keeps no ink.
TEST_F(DisplayList, KeptInkIsTakenAgainAfterEachChangeItDependsOn)
{
    program_settings().max_lettersize = 60;
    HPEN dashed = CreatePen(PS_DASH, 1, RGB(0, 0, 200));
    HPEN markers = CreatePen(PS_SOLID, 1, RGB(200, 0, 200));
    record_inkable_list(dc_, dashed, 0, markers);
    HPEN green = CreatePen(PS_SOLID, 1, RGB(0, 160, 0));
    HBITMAP taller = CreateCompatibleBitmap(screen_, W + 1, H + 11);
    HGDIOBJ own_bitmap = nullptr;
    struct Change {
        const char* what;
        std::function<void()> make;
        bool kept;  // ink kept after it
    } changes[] = {
        {"a line added", [&] {
             dlist_record_resume();
             SelectObject(dc_, line_pen(CI_BLUE));
             dlist_add_line(dc_, PNT2D{500, 2500, 0}, PNT2D{4000, 300, 0}, 0);
             SelectObject(dc_, GetStockObject(BLACK_PEN));
             dlist_record(0);
         }, true},
        {"the view zoomed out", [&] { set_worldwindow(6600, 4950, -300, -225); }, true},
        {"the pixel area", [&] { set_pixelarea(0, 0, W - 20, H); }, true},
        {"larger letters", [&] { program_settings().letter_scale = 1.4; }, true},
        {"the background colour", [&] { SetBkColor(dc_, RGB(200, 0, 0)); }, true},
        {"the background mode", [&] { SetBkMode(dc_, GetBkMode(dc_) == OPAQUE ? TRANSPARENT : OPAQUE); }, true},
        {"a pen of the list's lines deleted", [&] { DeleteObject(dashed); }, true},
        {"the pen of the list's points and arc deleted", [&] { DeleteObject(markers); }, true},
        {"the context's own pen", [&] { SelectObject(dc_, green); }, true},
        {"the text alignment", [&] { SetTextAlign(dc_, TA_RIGHT | TA_BASELINE); }, true},
        {"another frame size", [&] { own_bitmap = SelectObject(dc_, taller); }, true},
        {"the font engine", [] { gdi::set_font_engine(gdi::FontEngineKind::Builtin); }, true},
        {"printing", [] { set_outdev_kind(OUTDEV_HPGL); }, false},
        {"a raster operation over the picture", [&] {
             set_outdev_kind(OUTDEV_SCREEN);
             SetROP2(dc_, R2_XORPEN);
         }, false},
    };
    int k = 0;
    for (int i = 0; i <= INK_WRITTEN_FROM; ++i)
        replay_and_alone(dc_, k++);
    ASSERT_EQ(dlist_kept_ink_written(), 1);
    for (const Change& c : changes) {
        c.make();
        for (int i = 0; i <= INK_WRITTEN_FROM; ++i) {
            const auto [replayed, alone] = replay_and_alone(dc_, k++);
            EXPECT_EQ(replayed, alone) << c.what << " " << i;
            // Drawn right after the change; kept again once the drawing
            // has come round.
            if (i == 0 || i == INK_WRITTEN_FROM) {
                EXPECT_EQ(dlist_kept_ink_written(), i == INK_WRITTEN_FROM && c.kept ? 1 : 0) << c.what << " " << i;
            }
        }
    }
    gdi::set_font_engine(gdi::FontEngineKind::Builtin);
    SetROP2(dc_, R2_COPYPEN);
    SelectObject(dc_, own_bitmap);
    SelectObject(dc_, GetStockObject(BLACK_PEN));
    DeleteObject(taller);
    DeleteObject(green);
}

// A label written from the list's kept ink is the pixels draw_labeltext
// writes, at every position code, in a transparent or an opaque background,
// the first time and again from the kept ink, under each font engine; the
// DC's font and modes are left as they are. Nothing is written where
// draw_labeltext would write nothing.
TEST_F(DisplayList, LabelsWrittenFromKeptInkAreThePixelsTheirDrawingGives)
{
    const gdi::FontEngineKind engines[] = {gdi::FontEngineKind::FreeType, gdi::FontEngineKind::Builtin};
    create_fonts();
    const HGDIOBJ own_font = GetCurrentObject(dc_, OBJ_FONT);
    const char* const texts[] = {"Section 12", "[Asphalt shingles]", "S7"};
    for (const gdi::FontEngineKind engine : engines) {
        gdi::set_font_engine(engine);
        for (const int bk : {TRANSPARENT, OPAQUE}) {
            SetBkMode(dc_, bk);
            SetBkColor(dc_, RGB(200, 220, 255));
            SetTextAlign(dc_, TA_LEFT | TA_TOP);
            for (int round = 0; round < 2; ++round) {
                for (int code = 12; code <= 20; ++code) {
                    const char* text = texts[code % 3];
                    const double x = 700.0 + 37 * code, y = 1500.0 + 23 * code;
                    SetTextColor(dc_, RGB(20 * code, 0, 90));
                    fill(0xFFFFFFu);
                    draw_labeltext(dc_, text, x, y, code);
                    const std::vector<std::uint32_t> drawn = pixels();
                    EXPECT_GT(inked(), 20) << code;
                    fill(0xFFFFFFu);
                    ASSERT_TRUE(dlist_write_label(dc_, text, x, y, code)) << code;
                    EXPECT_EQ(pixels(), drawn) << static_cast<int>(engine) << " " << bk << " " << round << " " << code;
                    EXPECT_EQ(GetCurrentObject(dc_, OBJ_FONT), own_font) << code;
                    EXPECT_EQ(GetTextAlign(dc_), static_cast<UINT>(TA_LEFT | TA_TOP)) << code;
                    EXPECT_EQ(GetBkMode(dc_), bk) << code;
                    EXPECT_EQ(GetTextColor(dc_), RGB(20 * code, 0, 90)) << code;
                }
            }
        }
    }
    SetBkMode(dc_, TRANSPARENT);
    // Not a label, no text: nothing written, left to the caller.
    fill(0xFFFFFFu);
    const std::vector<std::uint32_t> blank = pixels();
    EXPECT_FALSE(dlist_write_label(dc_, "S7", 900.0, 1500.0, 5));
    EXPECT_FALSE(dlist_write_label(dc_, "", 900.0, 1500.0, 14));
    EXPECT_FALSE(dlist_write_label(dc_, nullptr, 900.0, 1500.0, 14));
    EXPECT_FALSE(dlist_write_label(nullptr, "S7", 900.0, 1500.0, 14));
    EXPECT_EQ(pixels(), blank);
    gdi::set_font_engine(gdi::FontEngineKind::Builtin);
}

// Labels alike (the same text in the same alignment) share their ink: a
// drawing of labels written at several places, in several alignments, in
// each font engine in turn (the labels recorded anew each time), replays as
// its records drawn one by one.
TEST_F(DisplayList, LabelsAlikeShareTheirInkAsDrawnAlone)
{
    const gdi::FontEngineKind engines[] = {gdi::FontEngineKind::FreeType, gdi::FontEngineKind::Builtin,
                                           gdi::FontEngineKind::FreeType};
    create_fonts();
    int k = 0;
    for (const gdi::FontEngineKind engine : engines) {
        gdi::set_font_engine(engine);
        dlist_record(1);
        for (int i = 0; i < 6; ++i) {
            SetTextColor(dc_, RGB(40 * i, 0, 120));
            dlist_add_text(dc_, PNT2D{400.0 + 700 * i, 900.0 + 300 * (i % 3), 0}, i % 3 == 2 ? "S13" : "S12",
                           i < 3 ? 12 : 15);
        }
        dlist_record(0);
        for (int r = 0; r < 2; ++r) {
            const auto [replayed, alone] = replay_and_alone(dc_, k++);
            EXPECT_GT(std::count_if(alone.begin(), alone.end(), [front = alone.front()](std::uint32_t p) { return p != front; }),
                      50)
                << k;
            EXPECT_EQ(replayed, alone) << static_cast<int>(engine) << " " << r;
        }
    }
    delete_fonts();
    gdi::set_font_engine(gdi::FontEngineKind::Builtin);
}

// On a window's context: its origin, clip and the parts left out of it.
TEST_F(DisplayList, KeptInkFollowsAWindowContextsOriginAndClip)
{
    program_settings().max_lettersize = 60;
    set_dlist_culling(0);  // every record drawn whatever the clip
    HPEN dashed = CreatePen(PS_DASH, 1, RGB(0, 0, 200));
    record_inkable_list(dc_, dashed);
    HDC win = gdi_create_window_dc(surface_, POINT{0, 0}, RECT{0, 0, W + 1, H + 1});
    HDC moved = gdi_create_window_dc(surface_, POINT{7, 5}, RECT{0, 0, W + 1, H + 1});
    struct Change {
        const char* what;
        HDC dc;
        std::function<void()> make;
    } changes[] = {
        {"the whole window", win, [] {}},
        {"a narrower clip", win, [&] { gdi_set_window_dc_clip(win, RECT{10, 20, W - 30, H - 10}); }},
        {"a part left out", win, [&] { gdi_exclude_window_dc_rect(win, RECT{100, 50, 180, 200}); }},
        {"another origin", moved, [] {}},
    };
    int k = 0;
    for (const Change& c : changes) {
        c.make();
        for (int i = 0; i <= INK_WRITTEN_FROM; ++i) {
            const auto [replayed, alone] = replay_and_alone(c.dc, k++);
            EXPECT_EQ(replayed, alone) << c.what << " " << i;
            if (i == 0 || i == INK_WRITTEN_FROM) {
                EXPECT_EQ(dlist_kept_ink_written(), i == INK_WRITTEN_FROM ? 1 : 0) << c.what << " " << i;
            }
        }
    }
    gdi_release_window_dc(moved);
    gdi_release_window_dc(win);
    DeleteObject(dashed);
}

// Stretches copied out and given again in the recordings that follow, in
// another order, twice, between new records and cut out of runs of lines:
// each replay draws every record as it draws alone, under the view of the
// recording before and under others.
TEST_F(DisplayList, StretchesGivenAgainReplayAsTheyDrawAlone)
{
    program_settings().max_lettersize = 60;
    HPEN red = line_pen(CI_RED), blue = thin_pen(CI_BLUE);
    // A part of the plan: an outline, a line from it, texts of both kinds
    // and a marker, `shift` across.
    auto draw_part = [&](double shift, int i) {
        SelectObject(dc_, i % 2 ? red : blue);
        for (int k = 0; k < 4; ++k)
            dlist_add_line(dc_, PNT2D{shift + (k == 1 || k == 2) * 400.0, 300 + (k >= 2) * 300.0, 0},
                           PNT2D{shift + (k == 0 || k == 1) * 400.0, 300 + (k == 1 || k == 2) * 300.0, 0}, 0);
        dlist_add_line(dc_, PNT2D{shift, 300, 0}, PNT2D{shift + 250, 2900, 0}, 0);
        SetTextColor(dc_, RGB(0, 100 + 30 * i, 0));
        dlist_add_scaledtext(dc_, PNT2D{shift + 200, 1200, 0}, "12'6\"", 80.0, 300 * i, i % 2);
        dlist_add_text(dc_, PNT2D{shift + 100, 2000, 0}, ("Part " + std::to_string(i)).c_str(), 12 + 2 * i);
        dlist_add_point(dc_, PNT2D{shift + 300, 2500, 0}, i % 2);
    };
    auto same_as_alone = [&](const char* what) {
        const std::vector<std::uint32_t> alone = replayed_node_by_node();
        EXPECT_GT(inked(), 1000) << what;
        EXPECT_EQ(replayed_whole(), alone) << what;
    };
    const WORLD_WINDOW whole{6000, 4500, 0, 0}, zoomed{3000, 2250, 500, 400};
    set_worldwindow(whole.xmax, whole.ymax, whole.xmin, whole.ymin);

    // Four parts; the stretches copied out start and end inside runs.
    dlist_record(1);
    std::vector<std::size_t> starts;
    for (int i = 0; i < 4; ++i) {
        starts.push_back(dlist_nodes().size());
        draw_part(300 + 1400.0 * i, i);
    }
    starts.push_back(dlist_nodes().size());
    dlist_record(0);
    std::vector<DLIST_SEGMENT> parts;
    for (int i = 0; i < 4; ++i)
        parts.push_back(dlist_copy_segment(starts[i] + (i == 2 ? 2 : 0), starts[i + 1] - (i == 1 ? 1 : 0)));
    same_as_alone("the first recording");

    struct Step {
        std::vector<int> given;  // parts given, in order; -1: a part drawn anew
        bool zoom;
        const char* what;
    } steps[] = {
        {{3, 0, -1, 1, 2}, false, "given in another order"},
        {{0, 0, 1, -1, 2, 3}, false, "a part given twice"},
        {{1, 2, 3, 0}, true, "zoomed in"},
        {{1, 2, 3, 0}, false, "the whole view again"},
        {{2, -1, 1}, false, "parts left out"},
    };
    for (const Step& step : steps) {
        dlist_record(1);
        int drawn = 0;
        for (int g : step.given) {
            if (g < 0)
                draw_part(200 + 900.0 * drawn++, 5);
            else
                dlist_append_segment(parts[static_cast<std::size_t>(g)]);
        }
        dlist_record(0);
        const WORLD_WINDOW& w = step.zoom ? zoomed : whole;
        set_worldwindow(w.xmax, w.ymax, w.xmin, w.ymin);
        same_as_alone(step.what);
        same_as_alone(step.what);  // with the work of the first replay
    }
}

bool same_node(const DLIST_NODE& a, const DLIST_NODE& b)
{
    auto same_point = [](const PNT2D& p, const PNT2D& q) { return p.x == q.x && p.y == q.y && p.flag == q.flag; };
    return a.kind == b.kind && a.pen == b.pen && a.colour == b.colour && a.style == b.style &&
           a.centred == b.centred && a.angle == b.angle && a.height == b.height && same_point(a.p, b.p) &&
           same_point(a.q, b.q) && same_point(a.c, b.c) && a.text == b.text;
}

std::vector<DLIST_NODE> list_nodes()
{
    std::vector<DLIST_NODE> out;
    for (const DLIST_NODE& n : dlist_nodes())
        out.push_back(n);
    return out;
}

// Parts of a plan kept as the plan's redraw keeps its sections: each
// drawn once and copied out, with the records it gives.
struct KeptParts {
    static constexpr int COUNT = 12;
    HPEN red = line_pen(CI_RED), blue = thin_pen(CI_BLUE);
    std::vector<DLIST_SEGMENT> parts;
    std::vector<std::vector<DLIST_NODE>> nodes;

    explicit KeptParts(HDC dc)
    {
        dlist_record(1);
        for (int i = 0; i < COUNT; ++i) {
            const std::size_t first = dlist_nodes().size();
            dlist_cut_run();
            draw(dc, i);
            parts.push_back(dlist_copy_segment(first, dlist_nodes().size()));
            std::vector<DLIST_NODE> given;
            for (std::size_t k = first; k < dlist_nodes().size(); ++k)
                given.push_back(dlist_nodes()[k]);
            nodes.push_back(std::move(given));
        }
        dlist_record(0);
    }
    // Part i: an outline, texts of both kinds and a marker (some parts),
    // a last run of lines in the part's pen.
    void draw(HDC dc, int i) const
    {
        const double x = 200 + 700.0 * (i % 8), y = 300 + 1800.0 * (i / 8);
        HPEN pen = i % 2 ? red : blue;
        SelectObject(dc, pen);
        for (int k = 0; k < 4; ++k)
            dlist_add_line(dc, PNT2D{x + (k == 1 || k == 2) * 500.0, y + (k >= 2) * 700.0, k == 0 ? 1 : 0},
                           PNT2D{x + (k == 0 || k == 1) * 500.0, y + (k == 1 || k == 2) * 700.0, 0}, 0);
        SetTextColor(dc, RGB(0, 80 + 10 * i, 0));
        dlist_add_scaledtext(dc, PNT2D{x + 250, y + 350, 0}, "12'6\"", 80.0, 150 * i, i % 2);
        if (i % 3 != 1) {
            dlist_add_text(dc, PNT2D{x + 250, y + 900, 0}, ("S" + std::to_string(i)).c_str(), 12 + i % 9);
            dlist_add_point(dc, PNT2D{x + 100, y + 100, 0}, i % 2);
        }
        SelectObject(dc, pen);
        for (int k = 0; k < 1 + i % 3; ++k)
            dlist_add_line(dc, PNT2D{x + 60.0 * k, y, 0}, PNT2D{x + 60.0 * k + 30, y + 600, 0}, 0);
        SelectObject(dc, GetStockObject(BLACK_PEN));
    }
    // Line i across the plan, in the pen of the parts it follows when i is
    // odd: drawn after such a part, it grows the part's last run.
    void draw_line(HDC dc, int i) const
    {
        SelectObject(dc, i % 2 ? red : blue);
        dlist_add_line(dc, PNT2D{100.0 + 37 * i, 4000, 0}, PNT2D{5000.0 - 53 * i, 200.0 + 11 * i, 0}, 0);
        SelectObject(dc, GetStockObject(BLACK_PEN));
    }
    // A redraw giving the parts of `order` (a negative element -1 - i: line
    // i drawn).
    void record(HDC dc, const std::vector<int>& order) const
    {
        dlist_record(1);
        for (int e : order) {
            if (e >= 0)
                dlist_append_segment(parts[static_cast<std::size_t>(e)]);
            else
                draw_line(dc, -1 - e);
        }
        dlist_record(0);
    }
};

// Redraws as the plan makes them, in a random walk: stretches kept from
// earlier recordings given again, mostly as the recording before gave
// them (where their records are taken from its room), sometimes in
// another order, fewer or more of them, with records drawn between them
// (some growing the run of lines a stretch ends with) and records added
// after the replay (as annotations are). After each recording the list
// reads back every record given and drawn, in order, and each replay
// (kept ink written from the fifth replay of the same drawing on) draws as
// the records drawn one by one.
TEST_F(DisplayList, RedrawsGivingKeptStretchesHoldAndDrawWhatTheyGive)
{
    program_settings().max_lettersize = 60;
    const WORLD_WINDOW whole{6000, 4500, 0, 0}, zoomed{3000, 2250, 500, 400};
    set_worldwindow(whole.xmax, whole.ymax, whole.xmin, whole.ymin);
    const KeptParts kept(dc_);
    std::vector<std::vector<DLIST_NODE>> line_nodes;
    for (int i = 0; i < 8; ++i) {
        dlist_record(1);
        kept.draw_line(dc_, i);
        dlist_record(0);
        line_nodes.push_back(list_nodes());
    }
    std::vector<int> order{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    std::mt19937 random(79);
    int k = 0, inks = 0;
    for (int redraw = 0; redraw < 150; ++redraw) {
        const int choice = static_cast<int>(random() % 15);
        if (choice == 0 && order.size() > 1) {
            order.pop_back();
        } else if (choice == 1) {
            order.push_back(static_cast<int>(random() % KeptParts::COUNT));
        } else if (choice == 2) {
            order[random() % order.size()] = static_cast<int>(random() % KeptParts::COUNT);
        } else if (choice == 3) {
            order.insert(order.begin() + static_cast<std::ptrdiff_t>(random() % (order.size() + 1)),
                         -1 - static_cast<int>(random() % 8));
        } else if (choice == 4) {
            std::swap(order[random() % order.size()], order[random() % order.size()]);
        }
        // Else (two redraws in three) the same redraw as the one before.
        const bool annotate = random() % 4 == 0;
        const bool zoom = random() % 9 == 0;
        std::vector<DLIST_NODE> expected;
        for (int e : order) {
            const std::vector<DLIST_NODE>& nodes =
                e >= 0 ? kept.nodes[static_cast<std::size_t>(e)] : line_nodes[static_cast<std::size_t>(-1 - e)];
            expected.insert(expected.end(), nodes.begin(), nodes.end());
        }
        kept.record(dc_, order);
        const std::string what = "redraw " + std::to_string(redraw);
        std::vector<DLIST_NODE> got = list_nodes();
        ASSERT_EQ(got.size(), expected.size()) << what;
        for (std::size_t i = 0; i < got.size(); ++i)
            ASSERT_TRUE(same_node(got[i], expected[i])) << what << " record " << i;
        const WORLD_WINDOW& w = zoom ? zoomed : whole;
        set_worldwindow(w.xmax, w.ymax, w.xmin, w.ymin);
        for (int replay = 0; replay < 2; ++replay) {
            const auto [replayed, alone] = replay_and_alone(dc_, k++ % 5);
            ASSERT_EQ(replayed, alone) << what << " replay " << replay;
            inks += dlist_kept_ink_written();
        }
        if (annotate) {
            dlist_record_resume();
            kept.draw_line(dc_, redraw % 8);
            dlist_record(0);
            ASSERT_EQ(dlist_nodes().size(), expected.size() + line_nodes[static_cast<std::size_t>(redraw % 8)].size())
                << what;
        }
    }
    EXPECT_GT(inks, 30);
}

// A redraw giving the stretches the redraw before gave writes the ink kept
// for them, also when a record was added after that redraw's replay; one
// giving fewer or more, or the same stretches after a line that grew a
// stretch's last run, draws. Each replay draws as the records drawn one by
// one.
TEST_F(DisplayList, KeptInkAfterARedrawOfKeptStretchesStandsForTheSameRecordsOnly)
{
    program_settings().max_lettersize = 60;
    set_worldwindow(6000, 4500, 0, 0);
    const KeptParts kept(dc_);
    const std::vector<int> parts{0, 1, 2, 3, 4, 5};
    struct Case {
        const char* what;
        std::vector<int> before, now;
        int annotated;  // line annotated - 1 recorded after the replays before
        int ink;        // the replay after writes kept ink
    } cases[] = {
        {"the same stretches", parts, parts, 0, 1},
        {"the same, a line added after the replay before", parts, parts, 3, 1},
        {"the same, a line growing the last run added after the replay before", parts, parts, 4, 1},
        {"the last stretch left out", parts, {0, 1, 2, 3, 4}, 0, 0},
        {"the last left out, a line added before", parts, {0, 1, 2, 3, 4}, 3, 0},
        {"a stretch more", parts, {0, 1, 2, 3, 4, 5, 6}, 0, 0},
        {"a line growing the last run before", {0, 1, 2, 3, 4, 5, -4}, parts, 0, 0},
        {"a line growing the last run now", parts, {0, 1, 2, 3, 4, 5, -4}, 0, 0},
    };
    int k = 0;
    for (const Case& c : cases) {
        for (int redraw = 0; redraw < 3; ++redraw) {
            kept.record(dc_, c.before);
            for (int replay = 0; replay < 2; ++replay)
                replay_and_alone(dc_, k++ % 5);
        }
        ASSERT_EQ(dlist_kept_ink_written(), 1) << c.what;
        if (c.annotated) {
            dlist_record_resume();
            kept.draw_line(dc_, c.annotated - 1);
            dlist_record(0);
        }
        kept.record(dc_, c.now);
        const auto [replayed, alone] = replay_and_alone(dc_, k++ % 5);
        EXPECT_EQ(replayed, alone) << c.what;
        EXPECT_EQ(dlist_kept_ink_written(), c.ink) << c.what;
    }
}

// A stretch copied from the records just drawn, where it lies in the list
// as its own steps (from the start of one to the end of one), is taken
// from that recording's room when the next recording gives it; one that
// does not lie so (ended within a run of lines, or its last run grown
// after the copy) is copied. Either way the list reads back and
// draws what was copied, as the records drawn one by one.
TEST_F(DisplayList, AStretchCopiedFromTheRecordsDrawnIsTakenFromTheirRoomNextTime)
{
    program_settings().max_lettersize = 60;
    set_worldwindow(6000, 4500, 0, 0);
    const HPEN red = line_pen(CI_RED), blue = thin_pen(CI_BLUE);
    struct Case {
        const char* what;
        std::size_t first, last;  // of the six lines: three red, then three blue
        bool grown;               // a blue line more after the copy
        std::size_t from_room;
    } cases[] = {
        {"both runs", 0, 6, false, 1},
        {"the second run", 3, 6, false, 1},
        {"ended within a run", 0, 4, false, 0},
        {"its last run grown after the copy", 0, 6, true, 0},
    };
    int k = 0;
    for (const Case& c : cases) {
        dlist_record(1);
        dlist_cut_run();
        for (int i = 0; i < 6; ++i) {
            SelectObject(dc_, i < 3 ? red : blue);
            dlist_add_line(dc_, PNT2D{300.0 + 200 * i, 400, i == 1 ? 1 : 0}, PNT2D{400.0 + 200 * i, 1900, 0}, 0);
        }
        const DLIST_SEGMENT copy = dlist_copy_segment(c.first, c.last);
        std::vector<DLIST_NODE> expected;
        for (std::size_t i = c.first; i < c.last; ++i)
            expected.push_back(dlist_nodes()[i]);
        if (c.grown)
            dlist_add_line(dc_, PNT2D{1600, 400, 0}, PNT2D{1700, 1900, 0}, 0);
        dlist_record(0);
        replay_and_alone(dc_, k++ % 5);
        dlist_record(1);
        dlist_append_segment(copy);
        dlist_record(0);
        EXPECT_EQ(dlist_stretches_taken().from_room, c.from_room) << c.what;
        EXPECT_EQ(dlist_stretches_taken().copied, 1 - c.from_room) << c.what;
        const std::vector<DLIST_NODE> got = list_nodes();
        ASSERT_EQ(got.size(), expected.size()) << c.what;
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(same_node(got[i], expected[i])) << c.what << " record " << i;
        const auto [replayed, alone] = replay_and_alone(dc_, k++ % 5);
        EXPECT_EQ(replayed, alone) << c.what;
    }
    // Begun within a run of lines: copied (taken from the room, the whole
    // run would come with it).
    dlist_record(1);
    dlist_cut_run();
    for (int i = 0; i < 6; ++i) {
        SelectObject(dc_, i < 3 ? red : blue);
        dlist_add_line(dc_, PNT2D{300.0 + 200 * i, 400, 0}, PNT2D{400.0 + 200 * i, 1900, 0}, 0);
    }
    const DLIST_SEGMENT tail = dlist_copy_segment(2, 6);
    std::vector<DLIST_NODE> expected;
    for (std::size_t i = 2; i < 6; ++i)
        expected.push_back(dlist_nodes()[i]);
    dlist_record(0);
    dlist_record(1);
    dlist_append_segment(tail);
    dlist_record(0);
    EXPECT_EQ(dlist_stretches_taken().copied, 1u);
    const std::vector<DLIST_NODE> got = list_nodes();
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_TRUE(same_node(got[i], expected[i])) << "record " << i;
}

// Stretches copied out together (one room for them all, for many records
// a block of its own), beginning and ending within runs, one of them empty,
// given again recordings later (so copied record by record) in another
// order: the list reads back and draws the records drawn, as stretches
// copied one by one give them.
TEST_F(DisplayList, StretchesCopiedTogetherGiveTheRecordsDrawn)
{
    program_settings().max_lettersize = 60;
    set_worldwindow(6000, 4500, 0, 0);
    auto later = [] {
        for (int r = 0; r < 3; ++r) {
            dlist_record(1);
            dlist_record(0);
        }
    };
    // Four parts, or many (whose copies take over a megabyte).
    for (const int count : {4, 2400}) {
        dlist_record(1);
        std::vector<std::size_t> starts;
        for (int i = 0; i < count; ++i)
            starts.push_back(draw_part(i, false));
        starts.push_back(dlist_nodes().size());
        std::vector<std::pair<std::size_t, std::size_t>> stretches = {
            {starts[0], starts[1]}, {starts[1] + 2, starts[2] - 1}, {starts[2], starts[2]}, {starts[3] + 4, starts[4]}};
        for (int i = 4; i < count; ++i)
            stretches.emplace_back(starts[static_cast<std::size_t>(i)], starts[static_cast<std::size_t>(i) + 1]);
        std::vector<std::vector<DLIST_NODE>> drawn;
        std::vector<DLIST_SEGMENT> alone;
        for (const auto& [first, last] : stretches) {
            drawn.emplace_back();
            for (std::size_t i = first; i < last; ++i)
                drawn.back().push_back(dlist_nodes()[i]);
            alone.push_back(dlist_copy_segment(first, last));
        }
        const std::vector<DLIST_SEGMENT> together = dlist_copy_segments(stretches);
        ASSERT_EQ(together.size(), stretches.size());
        dlist_record(0);
        later();
        std::vector<std::size_t> order = {3, 1, 2, 0, 1};
        for (std::size_t i = stretches.size(); i-- > 4;)
            order.push_back(i);
        std::vector<DLIST_NODE> want;
        for (std::size_t i : order)
            want.insert(want.end(), drawn[i].begin(), drawn[i].end());
        std::vector<std::uint32_t> pictures[2];
        for (int way = 0; way < 2; ++way) {
            dlist_record(1);
            for (std::size_t i : order)
                dlist_append_segment(way == 0 ? together[i] : alone[i]);
            dlist_record(0);
            EXPECT_EQ(dlist_stretches_taken().copied, order.size() - 1) << count << " " << way;
            const std::vector<DLIST_NODE> got = list_nodes();
            ASSERT_EQ(got.size(), want.size()) << count << " " << way;
            for (std::size_t i = 0; i < got.size(); ++i)
                EXPECT_TRUE(same_node(got[i], want[i])) << count << " " << way << " record " << i;
            const auto [replayed, by_node] = replay_and_alone(dc_, 1);
            EXPECT_EQ(replayed, by_node) << count << " " << way;
            pictures[way] = replayed;
            later();  // the rooms no longer hold them for the other way
        }
        EXPECT_EQ(pictures[0], pictures[1]) << count;
    }
}

// Stretches of every kind of record (texts, markers, flagged lines), each
// copied as it was drawn, given again in the order drawn: all of them are
// taken from the room, read back and drawn as drawn.
// A stretch copied out reads back as the solid lines recorded in it (in
// their order, across runs and pens, with their points' flags) while it
// holds solid lines alone; one holding any other record, or none, does not.
TEST_F(DisplayList, AStretchOfSolidLinesAloneReadsBackAsItsLines)
{
    set_worldwindow(6000, 4500, 0, 0);
    const HPEN red = line_pen(CI_RED), blue = thin_pen(CI_BLUE);
    struct Case {
        const char* what;
        int lines;        // solid lines, the pen changing every 7th
        int other;        // then: 0 nothing, 1 a dashed line, 2 a text, 3 a point
        bool lines_only;  // the stretch reads back as lines
    };
    const Case cases[] = {
        {"no record", 0, 0, false},      {"one line", 1, 0, true},        {"runs of many", 75, 0, true},
        {"a dashed line after", 5, 1, false}, {"a text after", 5, 2, false}, {"a point alone", 0, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dlist_record(1);
        dlist_add_line(dc_, PNT2D{10, 10, 0}, PNT2D{20, 20, 0}, 0);
        const std::size_t first = dlist_nodes().size();
        dlist_cut_run();
        std::vector<PNT2D> drawn;
        for (int i = 0; i < c.lines; ++i) {
            const PNT2D p{100.0 + i, 200.0 + 3 * i, i % 5 == 1 ? 1 : 0}, q{150.0 + 2 * i, 400.0 - i, i % 4 == 2 ? 2 : 0};
            dlist_add_solid_line((i / 7) % 2 ? red : blue, p, q);
            drawn.push_back(p);
            drawn.push_back(q);
        }
        if (c.other == 1)
            dlist_add_line(dc_, PNT2D{1, 2, 0}, PNT2D{3, 4, 0}, 2);
        else if (c.other == 2)
            dlist_add_text(dc_, PNT2D{5, 6, 0}, "T", 12);
        else if (c.other == 3)
            dlist_add_point(dc_, PNT2D{7, 8, 0}, 0);
        const std::size_t last = dlist_nodes().size();
        dlist_add_line(dc_, PNT2D{30, 30, 0}, PNT2D{40, 40, 0}, 0);
        dlist_record(0);
        const DLIST_SEGMENT segment = dlist_copy_segment(first, last);
        std::vector<PNT2D> ends{PNT2D{1, 1, 1}};
        ASSERT_EQ(dlist_segment_lines(segment, ends), c.lines_only);
        if (!c.lines_only) {
            EXPECT_TRUE(ends.empty());
            continue;
        }
        ASSERT_EQ(ends.size(), drawn.size());
        for (std::size_t i = 0; i < ends.size(); ++i) {
            EXPECT_EQ(ends[i].x, drawn[i].x) << i;
            EXPECT_EQ(ends[i].y, drawn[i].y) << i;
            EXPECT_EQ(ends[i].flag, drawn[i].flag) << i;
        }
    }
}

TEST_F(DisplayList, StretchesOfEveryKindCopiedAsDrawnAreTakenFromTheirRoomNextTime)
{
    program_settings().max_lettersize = 60;
    set_worldwindow(6000, 4500, 0, 0);
    int k = 0;
    const KeptParts kept(dc_);
    std::vector<int> all(KeptParts::COUNT);
    std::iota(all.begin(), all.end(), 0);
    kept.record(dc_, all);
    EXPECT_EQ(dlist_stretches_taken().from_room, all.size());
    EXPECT_EQ(dlist_stretches_taken().copied, 0u);
    const std::vector<DLIST_NODE> got = list_nodes();
    std::size_t i = 0;
    for (const std::vector<DLIST_NODE>& part : kept.nodes)
        for (const DLIST_NODE& n : part) {
            ASSERT_LT(i, got.size());
            EXPECT_TRUE(same_node(got[i++], n)) << "record " << i - 1;
        }
    EXPECT_EQ(i, got.size());
    const auto [replayed, alone] = replay_and_alone(dc_, k++ % 5);
    EXPECT_EQ(replayed, alone);
}

int g_rebuilds = 0;
int fake_rebuild(int)
{
    ++g_rebuilds;
    return 1;
}

TEST_F(DisplayList, PlanesDirtyMakesAReplayFull)
{
    struct Case {
        int full, dirty, rebuilds;
    } cases[] = {{1, 0, 1}, {0, 1, 1}, {0, 0, 0}};
    set_coverage_rebuild(fake_rebuild);
    // The redraw opens the back buffer itself.
    release_mem_hdc(dc_, HDC_PLANVIEW, -1);
    planview_window() = WORLD_WINDOW{6000, 4500, 0, 0};
    project_flags().project_open = 1;
    for (const Case& c : cases) {
        g_rebuilds = 0;
        project_flags().planes_dirty = c.dirty;
        planview_redraw(c.full, 0);
        EXPECT_EQ(g_rebuilds, c.rebuilds) << c.full << c.dirty;
    }
    project_flags() = PROJECT_FLAGS{};
    set_coverage_rebuild(nullptr);
    dc_ = init_mem_hdc(HDC_PLANVIEW, -1);
}

// The redraws of an open project with the counting rebuild; the redraw
// opens the back buffer itself.
void start_counted_redraws(HDC dc)
{
    set_coverage_rebuild(fake_rebuild);
    release_mem_hdc(dc, HDC_PLANVIEW, -1);
    planview_window() = WORLD_WINDOW{6000, 4500, 0, 0};
    project_flags().project_open = 1;
}
HDC end_counted_redraws()
{
    project_flags() = PROJECT_FLAGS{};
    set_coverage_rebuild(nullptr);
    return init_mem_hdc(HDC_PLANVIEW, -1);
}

// Planes built after the list was recorded (a project opened, a report's
// rebuild) make the next light redraw a full one; the one after it replays.
TEST_F(DisplayList, PlanesBuiltSinceTheRecordingMakeAReplayFull)
{
    start_counted_redraws(dc_);
    planview_redraw(1, 0);
    EXPECT_TRUE(planview_dlist_current());
    count_planes_build();
    EXPECT_FALSE(planview_dlist_current());
    g_rebuilds = 0;
    planview_redraw(0, 0);
    EXPECT_EQ(g_rebuilds, 1);
    EXPECT_TRUE(planview_dlist_current());
    planview_redraw(0, 0);
    EXPECT_EQ(g_rebuilds, 1);
    dc_ = end_counted_redraws();
}

}  // namespace

namespace {

// The pens the edited drawings below draw with: red, dashed blue, wide
// green and purple.
struct TestPens {
    std::array<HPEN, 4> pen{CreatePen(PS_SOLID, 1, RGB(200, 0, 0)), CreatePen(PS_DASH, 1, RGB(0, 0, 200)),
                            CreatePen(PS_SOLID, 3, RGB(0, 140, 0)), CreatePen(PS_SOLID, 1, RGB(120, 0, 120))};
    TestPens() = default;
    ~TestPens()
    {
        for (HPEN p : pen)
            DeleteObject(p);
    }
    TestPens(const TestPens&) = delete;
    TestPens& operator=(const TestPens&) = delete;
    HPEN operator[](int i) const { return pen[static_cast<std::size_t>(i)]; }
};

}  // namespace

// A plan's sections as the redraw keeps them: each drawn once for each
// state it takes (an outline, a scaled text, a label, a marker, an arc for
// some), copied out and given again while it stays in that state; lines
// across the whole plan drawn anew by every redraw, in the middle of the
// sections and after them.
struct EditedPlan {
    struct Section {
        int id = 0;
        double x = 0, y = 0, w = 0, h = 0;
        double corner = 0;  // the outline's third corner moved along x
        int angle = 0;      // the text's angle, in tenths of a degree
        int pen = 0;
        bool operator==(const Section&) const = default;
        std::string name() const
        {
            return std::to_string(id) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
                   std::to_string(w) + " " + std::to_string(h) + " " + std::to_string(corner) + " " +
                   std::to_string(angle) + " " + std::to_string(pen);
        }
    };
    TestPens pens;
    // Let go before the pens.
    std::map<std::string, DLIST_SEGMENT> kept;

    void draw(HDC dc, const Section& s) const
    {
        SelectObject(dc, pens[s.pen]);
        const PNT2D c[4] = {{s.x, s.y, 0}, {s.x + s.w, s.y, 0}, {s.x + s.w + s.corner, s.y + s.h, 0}, {s.x, s.y + s.h, 0}};
        for (int k = 0; k < 4; ++k)
            dlist_add_line(dc, c[k], c[(k + 1) % 4], 0);
        dlist_add_line(dc, c[0], c[2], 0);
        SetTextColor(dc, RGB(0, 60 + 9 * (s.id % 20), 0));
        dlist_add_scaledtext(dc, PNT2D{s.x + s.w / 2, s.y + s.h / 2, 0}, s.angle % 300 ? "12'6\"" : "4/12", 90.0,
                             s.angle, s.id % 2);
        SetTextColor(dc, RGB(0, 0, 160));
        dlist_add_text(dc, PNT2D{s.x + s.w, s.y + s.h, 0}, ("S" + std::to_string(s.id)).c_str(), 12 + s.id % 9);
        dlist_add_point(dc, c[2], s.id % 2);
        if (s.id % 3 == 0)
            dlist_add_arc(dc, PNT2D{s.x + 200, s.y, 0}, PNT2D{s.x, s.y + 200, 0}, PNT2D{s.x, s.y, 0});
        SelectObject(dc, GetStockObject(BLACK_PEN));
    }
    void cross(HDC dc, int i) const
    {
        SelectObject(dc, pens[i % 2 ? 0 : 3]);
        dlist_add_line(dc, PNT2D{-400.0 + 90 * i, 4700, 0}, PNT2D{6300.0 - 70 * i, -150.0 + 40 * i, 0}, 0);
        SelectObject(dc, GetStockObject(BLACK_PEN));
    }
    // A redraw of the plan: sections in their states kept are given, the
    // others drawn and kept.
    void record(HDC dc, const std::vector<Section>& sections)
    {
        dlist_record(1);
        for (std::size_t i = 0; i < sections.size(); ++i) {
            if (i == sections.size() / 2)
                cross(dc, 0);
            const std::string name = sections[i].name();
            if (auto it = kept.find(name); it != kept.end()) {
                dlist_append_segment(it->second);
                continue;
            }
            dlist_cut_run();
            const std::size_t first = dlist_nodes().size();
            draw(dc, sections[i]);
            kept[name] = dlist_copy_segment(first, dlist_nodes().size());
        }
        cross(dc, 1);
        cross(dc, 2);
        // A marker and a label in a corner end the drawing: a replay leaves
        // the current position where the marker's drawing ends.
        SelectObject(dc, pens[3]);
        dlist_add_point(dc, PNT2D{5800, 150, 0}, 0);
        SelectObject(dc, GetStockObject(BLACK_PEN));
        SetTextColor(dc, RGB(0, 0, 160));
        dlist_add_text(dc, PNT2D{5700, 300, 0}, "N", 12);
        dlist_record(0);
    }
};

// Random edits of a plan (sections moved, a corner moved, a text turned, a
// section added or deleted, undone and redone; sections overlapping, texts
// and labels across the areas drawn again, long lines across them), a
// picture below each time, the view zoomed or scrolled now and then: after
// every redraw the picture is the one drawing every record gives, also
// where the replay painted in part (which it did, drawing fewer records
// than the list holds) and where it could not.
TEST_F(DisplayList, RedrawsAfterEditsPaintedInPartDrawAsTheWholeListDraws)
{
    program_settings().max_lettersize = 60;
    const WORLD_WINDOW whole{6000, 4500, 0, 0}, zoomed{3000, 2250, 500, 400}, scrolled{6500, 4500, 500, 0};
    set_worldwindow(whole.xmax, whole.ymax, whole.xmin, whole.ymin);
    EditedPlan plan;
    std::mt19937 random(7979);
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    std::vector<EditedPlan::Section> sections;
    int ids = 0;
    auto new_section = [&] {
        EditedPlan::Section s;
        s.id = ids++;
        s.x = std::round(uniform(0, 5200));
        s.y = std::round(uniform(0, 3800));
        s.w = std::round(uniform(200, 900));
        s.h = std::round(uniform(200, 700));
        s.angle = 150 * static_cast<int>(random() % 12);
        s.pen = static_cast<int>(random() % 4);
        return s;
    };
    for (int i = 0; i < 24; ++i)
        sections.push_back(new_section());
    std::vector<std::vector<EditedPlan::Section>> undo, redo;
    int k = 0, partial = 0, fewer = 0;
    std::set<double> views_shown;
    // The ink is taken once the same drawing has come round.
    for (int i = 0; i < 2 * INK_WRITTEN_FROM && !dlist_kept_ink_written(); ++i) {
        plan.record(dc_, sections);
        replay_and_alone(dc_, k++ % 5);
    }
    ASSERT_EQ(dlist_kept_ink_written(), 1);
    for (int step = 0; step < 120; ++step) {
        const int choice = static_cast<int>(random() % 10);
        const std::size_t at = random() % sections.size();
        WORLD_WINDOW view = whole;
        if (choice <= 5 || (choice == 6 && undo.empty()) || (choice == 7 && redo.empty())) {
            undo.push_back(sections);
            redo.clear();
            EditedPlan::Section& s = sections[at];
            switch (choice) {
            case 0: s.x += std::round(uniform(-300, 300)); s.y += std::round(uniform(-300, 300)); break;
            case 1: s.corner = std::round(uniform(-150, 150)); break;
            case 2: s.angle += 150; break;
            case 3: sections.insert(sections.begin() + static_cast<std::ptrdiff_t>(at), new_section()); break;
            case 4:
                if (sections.size() > 4)
                    sections.erase(sections.begin() + static_cast<std::ptrdiff_t>(at));
                break;
            default: s.pen = (s.pen + 1) % 4; break;
            }
        } else if (choice == 6) {
            redo.push_back(sections);
            sections = undo.back();
            undo.pop_back();
        } else if (choice == 7) {
            undo.push_back(sections);
            sections = redo.back();
            redo.pop_back();
        } else if (choice == 8) {
            view = random() % 2 ? zoomed : scrolled;
        }
        // Else the same plan again.
        set_worldwindow(view.xmax, view.ymax, view.xmin, view.ymin);
        plan.record(dc_, sections);
        const std::string what = "step " + std::to_string(step) + " choice " + std::to_string(choice);
        const auto [replayed, alone] = replay_and_alone(dc_, k++ % 5);
        ASSERT_EQ(replayed, alone) << what;
        const DLIST_REPAINT done = dlist_last_repaint();
        if (done.partial) {
            ++partial;
            fewer += done.records_drawn < dlist_nodes().size() / 2 ? 1 : 0;
            // At most a third of the view (the plan's bitmap, a pixel wider
            // and higher than the area the plan is drawn in).
            EXPECT_LE(3 * done.area_pixels, static_cast<long long>(W + 1) * (H + 1)) << what;
        }
        if (choice == 8) {
            // A view shown for the first time is drawn whole.
            if (views_shown.insert(view.xmin).second) {
                EXPECT_EQ(done.partial, 0) << what;
            }
            // Back to the plan's own view: the ink kept is that of the plan there.
            set_worldwindow(whole.xmax, whole.ymax, whole.xmin, whole.ymin);
            plan.record(dc_, sections);
            const auto [again, again_alone] = replay_and_alone(dc_, k++ % 5);
            ASSERT_EQ(again, again_alone) << what << " back";
        }
    }
    EXPECT_GT(partial, 40);
    EXPECT_GT(fewer, 30);
}

// A run of lines changed under the view of the kept ink is painted in part
// within the boxes of what it drew before and draws now: wherever its reach
// lies (its first line, one in the middle or its last, in runs of any
// length), the pixels it drew there are painted over, and the picture is
// the one drawing every record gives.
TEST_F(DisplayList, RunsChangedArePaintedInPartWhereverTheirLinesReach)
{
    set_worldwindow(6000, 4500, 0, 0);
    const HPEN red = line_pen(CI_RED);
    struct Case {
        int lines, far;  // how many lines, and which reaches far
    };
    const std::vector<Case> cases{{1, 0}, {2, 1},  {3, 2},  {4, 3},   {5, 4},   {5, 0},   {7, 6},
                                  {8, 3}, {9, 8}, {13, 12}, {13, 0}, {16, 15}, {17, 16}};
    std::vector<double> reach(cases.size(), 1500.0);
    auto record = [&] {
        dlist_record(1);
        SelectObject(dc_, red);
        for (std::size_t c = 0; c < cases.size(); ++c) {
            dlist_cut_run();
            const double y = 150.0 + 320.0 * static_cast<double>(c);
            for (int k = 0; k < cases[c].lines; ++k) {
                const double x = 300.0 + 40.0 * k;
                const bool far = k == cases[c].far;
                dlist_add_line(dc_, PNT2D{x, y, 0}, PNT2D{far ? x + reach[c] : x + 30, y + (far ? 150 : 60), 0}, 0);
            }
        }
        dlist_record(0);
        SelectObject(dc_, GetStockObject(BLACK_PEN));
    };
    int k = 0;
    for (int i = 0; i < 2 * INK_WRITTEN_FROM && !dlist_kept_ink_written(); ++i) {
        record();
        replay_and_alone(dc_, k++ % 5);
    }
    ASSERT_EQ(dlist_kept_ink_written(), 1);
    int partial = 0;
    for (std::size_t c = 0; c < cases.size(); ++c) {
        reach[c] = 400.0;  // drawn shorter: the pixels it reached are painted over
        record();
        const auto [replayed, alone] = replay_and_alone(dc_, k++ % 5);
        ASSERT_EQ(replayed, alone) << cases[c].lines << " lines, line " << cases[c].far << " far";
        partial += dlist_last_repaint().partial ? 1 : 0;
    }
    EXPECT_GT(partial, static_cast<int>(cases.size()) / 2);
}

// Two drawings in turn, each under its own view (the plan and the estimate
// views), each edited between its redraws: after the first rounds both are
// painted in part, each from its own kept ink, and every picture is the
// one drawing every record gives.
TEST_F(DisplayList, TwoDrawingsInTurnArePaintedInPartEachFromItsOwnInk)
{
    program_settings().max_lettersize = 60;
    const WORLD_WINDOW views[2] = {{6000, 4500, 0, 0}, {4000, 3000, 800, 600}};
    EditedPlan plan;
    std::mt19937 random(797);
    std::vector<EditedPlan::Section> drawings[2];
    for (int d = 0; d < 2; ++d)
        for (int i = 0; i < 16; ++i) {
            EditedPlan::Section s;
            s.id = 100 * d + i;
            s.x = 300.0 * i + 100 * d;
            s.y = 250.0 * (i % 5) + 700 * d;
            s.w = 500 + 20.0 * i;
            s.h = 400;
            s.angle = 150 * (i % 4);
            s.pen = (i + d) % 4;
            drawings[d].push_back(s);
        }
    int k = 0, partial[2] = {0, 0};
    for (int round = 0; round < 24; ++round) {
        for (int d = 0; d < 2; ++d) {
            std::vector<EditedPlan::Section>& sections = drawings[d];
            if (round > 0) {
                const std::size_t at = random() % sections.size();
                EditedPlan::Section& s = sections[at];
                if (round % 5 == 2) {
                    // A section added: the records after it move on.
                    EditedPlan::Section added = s;
                    added.id += 1000 + round;
                    added.y += 150;
                    sections.insert(sections.begin() + static_cast<std::ptrdiff_t>(at), added);
                } else if (round % 5 == 4) {
                    sections.erase(sections.begin() + static_cast<std::ptrdiff_t>(at));
                } else if (round % 3 == 0) {
                    s.angle += 150;
                } else {
                    s.x += round % 2 ? 60 : -60;
                }
            }
            set_worldwindow(views[d].xmax, views[d].ymax, views[d].xmin, views[d].ymin);
            plan.record(dc_, sections);
            const auto [replayed, alone] = replay_and_alone(dc_, k++ % 5);
            ASSERT_EQ(replayed, alone) << "round " << round << " drawing " << d;
            // A section added or deleted moves the line across the plan
            // drawn amid the sections: that line is drawn again, which the
            // whole drawing does.
            if (round >= 3 && round % 5 != 2 && round % 5 != 4) {
                EXPECT_EQ(dlist_last_repaint().partial, 1) << "round " << round << " drawing " << d;
            }
            partial[d] += dlist_last_repaint().partial;
        }
    }
    EXPECT_GE(partial[0], 13);
    EXPECT_GE(partial[1], 13);
}

// Blocks of sections added, moved and taken away at once, each of more
// steps than a matching looks ahead at first (at the start, amid and at
// the end of the plan, one or two at a time): every redraw is painted in
// part and gives the picture drawing every record gives.
TEST_F(DisplayList, BlocksOfSectionsChangedAtOnceArePaintedInPart)
{
    program_settings().max_lettersize = 60;
    set_worldwindow(6000, 4500, 0, 0);
    EditedPlan plan;
    std::vector<EditedPlan::Section> grid;
    for (int i = 0; i < 120; ++i)
        grid.push_back(EditedPlan::Section{i, 100.0 + 480 * (i % 12), 100.0 + 430 * (i / 12), 220, 180, 0,
                                           150 * (i % 4), i % 4});
    // A block of sections heaped in a small part of the plan, moved by dx.
    auto block = [](int first, double dx) {
        std::vector<EditedPlan::Section> b;
        for (int i = 0; i < 24; ++i)
            b.push_back(EditedPlan::Section{first + i, 2500 + dx + 10.0 * i, 2000 + 8.0 * i, 200, 160, 0, 0, i % 4});
        return b;
    };
    auto with = [&](std::size_t at, const std::vector<EditedPlan::Section>& b,
                    std::vector<EditedPlan::Section> sections) {
        sections.insert(sections.begin() + static_cast<std::ptrdiff_t>(at), b.begin(), b.end());
        return sections;
    };
    auto record = [&](const std::vector<EditedPlan::Section>& sections) {
        dlist_record(1);
        for (const EditedPlan::Section& s : sections)
            plan.draw(dc_, s);
        dlist_record(0);
    };
    int k = 0;
    for (int i = 0; i < 2 * INK_WRITTEN_FROM && !dlist_kept_ink_written(); ++i) {
        record(grid);
        replay_and_alone(dc_, k++ % 5);
    }
    ASSERT_EQ(dlist_kept_ink_written(), 1);
    const std::vector<std::vector<EditedPlan::Section>> redraws = {
        with(40, block(500, 0), grid),   with(40, block(500, 60), grid),
        grid,                            with(0, block(600, 0), grid),
        grid,                            with(120, block(700, 0), grid),
        with(120, block(700, -90), grid), grid,
        with(90, block(800, 0), with(20, block(900, 30), grid)),
        grid,
    };
    for (std::size_t r = 0; r < redraws.size(); ++r) {
        record(redraws[r]);
        const auto [replayed, alone] = replay_and_alone(dc_, k++ % 5);
        ASSERT_EQ(replayed, alone) << "redraw " << r;
        EXPECT_EQ(dlist_last_repaint().partial, 1) << "redraw " << r;
        EXPECT_LT(dlist_last_repaint().records_drawn, dlist_nodes().size() / 2) << "redraw " << r;
    }
}

namespace {

// A drawing of parts whose kept stretches grow and shrink with their
// state: each part an outline with flagged corners, a scaled text, a label,
// a marker, in some states a dotted line, a label in the label font and an
// arc, and a last run of lines as long as its state asks. Lines drawn after
// a part in its pen join that run (across the border of its stretch).
struct GrowingParts {
    struct Part {
        int id = 0;
        int lines = 1;   // the last run's lines, 1 to 5
        int pen = 0;
        int joined = 0;  // lines drawn after the part in its pen
        std::string name() const
        {
            return std::to_string(id) + " " + std::to_string(lines) + " " + std::to_string(pen);
        }
    };
    TestPens pens;
    // Let go before the pens.
    std::map<std::string, DLIST_SEGMENT> kept;

    void draw(HDC dc, const Part& p) const
    {
        const double x = 150 + 720.0 * (p.id % 8), y = 250 + 1450.0 * (p.id / 8 % 3);
        SelectObject(dc, pens[p.pen]);
        for (int k = 0; k < 4; ++k)
            dlist_add_line(dc, PNT2D{x + (k == 1 || k == 2) * 500.0, y + (k >= 2) * 700.0, k == 0 ? 1 : 0},
                           PNT2D{x + (k == 0 || k == 1) * 500.0, y + (k == 1 || k == 2) * 700.0, k == 2 ? 2 : 0}, 0);
        SetTextColor(dc, RGB(0, 60 + 3 * (p.id % 60), 0));
        dlist_add_scaledtext(dc, PNT2D{x + 250, y + 350, 0}, p.lines % 2 ? "12'6\"" : "4/12", 80.0, 150 * (p.id % 6),
                             p.id % 2);
        const std::string label = "P" + std::to_string(10 + p.id % 90);
        SetTextColor(dc, RGB(0, 0, 160));
        dlist_add_text(dc, PNT2D{x + 250, y + 900, 0}, label.c_str(), 12 + p.id % 9);
        if (p.lines >= 3)
            dlist_add_line(dc, PNT2D{x, y + 700, 0}, PNT2D{x + 500, y, 0}, 1);
        if (p.lines >= 4)
            dlist_add_text(dc, PNT2D{x + 60, y + 60, 0}, label.c_str(), 1);
        if (p.id % 3 == 0)
            dlist_add_arc(dc, PNT2D{x + 200, y, 0}, PNT2D{x, y + 200, 0}, PNT2D{x, y, 0});
        dlist_add_point(dc, PNT2D{x + 100, y + 100, 0}, p.id % 2);
        SelectObject(dc, pens[p.pen]);
        for (int k = 0; k < p.lines; ++k)
            dlist_add_line(dc, PNT2D{x + 60.0 * k, y, k == 1 ? 3 : 0}, PNT2D{x + 60.0 * k + 30, y + 600, 0}, 0);
        SelectObject(dc, GetStockObject(BLACK_PEN));
    }
    void join(HDC dc, const Part& p) const
    {
        SelectObject(dc, pens[p.pen]);
        for (int k = 0; k < p.joined; ++k)
            dlist_add_line(dc, PNT2D{100.0 + 37 * p.id, 4000.0 - 90 * k, 0}, PNT2D{5000.0 - 53 * p.id, 200.0 + 11 * k, 0},
                           0);
        SelectObject(dc, GetStockObject(BLACK_PEN));
    }
    // A redraw of the parts: with `keeping`, parts in a state kept are
    // given, the others drawn and kept; else every part is drawn.
    void record(HDC dc, const std::vector<Part>& parts, bool keeping)
    {
        dlist_record(1);
        for (const Part& p : parts) {
            const auto it = keeping ? kept.find(p.name()) : kept.end();
            if (it != kept.end()) {
                dlist_append_segment(it->second);
            } else {
                dlist_cut_run();
                const std::size_t first = dlist_nodes().size();
                draw(dc, p);
                if (keeping)
                    kept[p.name()] = dlist_copy_segment(first, dlist_nodes().size());
            }
            join(dc, p);
        }
        dlist_record(0);
    }
};

bool same_steps(const std::vector<DLIST_STEP>& a, const std::vector<DLIST_STEP>& b, std::string& what)
{
    if (a.size() != b.size()) {
        what = "steps " + std::to_string(a.size()) + " against " + std::to_string(b.size());
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const DLIST_STEP &x = a[i], &y = b[i];
        if (x.kind != y.kind || x.node != y.node || x.lines != y.lines || x.hash != y.hash ||
            std::memcmp(&x.xmin, &y.xmin, sizeof x.xmin) != 0 || std::memcmp(&x.ymin, &y.ymin, sizeof x.ymin) != 0 ||
            std::memcmp(&x.xmax, &y.xmax, sizeof x.xmax) != 0 || std::memcmp(&x.ymax, &y.ymax, sizeof x.ymax) != 0) {
            what = "step " + std::to_string(i);
            return false;
        }
    }
    return true;
}

// Whether the list holds these records and steps (as a recording from
// nothing made them).
testing::AssertionResult holds_as_recorded(const std::vector<DLIST_NODE>& nodes, const std::vector<DLIST_STEP>& steps)
{
    const std::vector<DLIST_NODE> got = list_nodes();
    if (got.size() != nodes.size())
        return testing::AssertionFailure() << got.size() << " records against " << nodes.size();
    for (std::size_t i = 0; i < got.size(); ++i)
        if (!same_node(got[i], nodes[i]))
            return testing::AssertionFailure() << "record " << i;
    std::string differs;
    if (!same_steps(dlist_steps(), steps, differs))
        return testing::AssertionFailure() << differs;
    return testing::AssertionSuccess();
}

}  // namespace

// Two drawings of parts, recorded one after the other or in turn, their
// parts changed at the start, in the middle and at the end so that their
// stretches grow or shrink, parts added, deleted, given twice and joined by
// the lines drawn after them: the stretches given after a changed one are
// taken from the room of the recording that last gave them, moved (the
// list mostly written over that room and keeping it), and after each
// redraw the list holds the records, steps (hashes and extents)
// a recording made from nothing holds, and draws the same picture.
TEST_F(DisplayList, StretchesMovedByAChangeBeforeThemAreTakenInBulkAsARecordingFromNothingMakesThem)
{
    program_settings().max_lettersize = 60;
    const WORLD_WINDOW views[2] = {{6000, 4500, 0, 0}, {5200, 3900, 400, 300}};
    std::mt19937 random(7911);
    // The redraws: which drawing, and its parts.
    std::vector<GrowingParts::Part> drawings[2];
    int ids[2] = {0, 50};
    for (int d = 0; d < 2; ++d)
        for (int i = 0; i < 12; ++i)
            drawings[d].push_back(GrowingParts::Part{ids[d]++, 1 + i % 5, i % 3, 0});
    std::vector<std::pair<int, std::vector<GrowingParts::Part>>> redraws;
    for (int step = 0; step < 90; ++step) {
        const int d = step < 6 ? step % 2 : static_cast<int>(random() % 2);
        std::vector<GrowingParts::Part>& parts = drawings[d];
        const std::size_t where[3] = {0, parts.size() - 1, random() % parts.size()};
        const std::size_t at = where[random() % 3];
        GrowingParts::Part& p = parts[at];
        switch (step < 6 ? 8 : random() % 9) {
        case 0:
        case 1: p.lines = 1 + (p.lines + static_cast<int>(random() % 4)) % 5; break;
        case 2: p.pen = (p.pen + 1) % 3; break;
        case 3: p.joined = static_cast<int>(random() % 3); break;
        case 4:
            if (ids[d] < 50 + 50 * d)
                parts.insert(parts.begin() + static_cast<std::ptrdiff_t>(at),
                             GrowingParts::Part{ids[d]++, 1 + static_cast<int>(random() % 5), 0, 0});
            break;
        case 5:
            if (parts.size() > 4)
                parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(at));
            break;
        case 6: {
            // Given twice.
            GrowingParts::Part again = p;
            again.joined = 0;
            parts.insert(parts.begin() + static_cast<std::ptrdiff_t>(at + 1), again);
            break;
        }
        case 7:
            // Two parts in the other order.
            std::swap(p, parts[at + 1 < parts.size() ? at + 1 : at - 1]);
            break;
        default: break;
        }
        redraws.emplace_back(d, parts);
    }

    // Each redraw recorded from nothing: its records, steps and picture.
    GrowingParts plan;
    std::vector<std::vector<DLIST_NODE>> nodes;
    std::vector<std::vector<DLIST_STEP>> steps;
    std::vector<std::vector<std::uint32_t>> frames;
    for (const auto& [d, parts] : redraws) {
        set_worldwindow(views[d].xmax, views[d].ymax, views[d].xmin, views[d].ymin);
        plan.record(dc_, parts, false);
        nodes.push_back(list_nodes());
        steps.push_back(dlist_steps());
        frames.push_back(replayed_whole());
    }

    dlist_release();
    DLIST_TAKEN taken;
    // The redraws that kept no room, the room of the recording before, the
    // one before that.
    int kept_rooms[3] = {0, 0, 0};
    for (std::size_t r = 0; r < redraws.size(); ++r) {
        const auto& [d, parts] = redraws[r];
        const std::string what = "redraw " + std::to_string(r) + " drawing " + std::to_string(d);
        set_worldwindow(views[d].xmax, views[d].ymax, views[d].xmin, views[d].ymin);
        plan.record(dc_, parts, true);
        const DLIST_TAKEN now = dlist_stretches_taken();
        taken.from_room += now.from_room;
        taken.from_two_before += now.from_two_before;
        taken.moved_runs += now.moved_runs;
        taken.copied += now.copied;
        kept_rooms[now.kept_room] += 1;
        ASSERT_TRUE(holds_as_recorded(nodes[r], steps[r])) << what;
        for (int replay = 0; replay < 2; ++replay)
            ASSERT_EQ(replayed_whole(), frames[r]) << what << " replay " << replay;
    }
    // The stretches were taken in bulk, also from two recordings before and
    // moved; joined runs and parts given twice were copied.
    EXPECT_GT(taken.from_room, 400u);
    EXPECT_GT(taken.from_two_before, 150u);
    EXPECT_GT(taken.moved_runs, 40u);
    EXPECT_GT(taken.copied, 20u);
    // Most redraws were written over the room they took their stretches
    // from, of either recording before, and kept it.
    EXPECT_GT(kept_rooms[1], 20);
    EXPECT_GT(kept_rooms[2], 10);
}

// Redraws of a drawing of parts, alone or in turn with a second drawing
// under its own view (as the plan and the estimate are drawn), each giving
// the parts kept from the drawing's redraw before and drawing the parts
// changed anew, changed back and forth as an edit undone and redone is
// (the state changed back is given from its kept stretch, copied). Where
// every changed part keeps its sizes (its pen changed), every other
// stretch stands where it stood: the list is written over the room of the
// drawing's redraw before and keeps it, no step copied out or moved. Where
// one grows or shrinks (its last run and its text), the list still keeps
// that room and only the steps after it are moved. After each redraw the
// list holds the records and steps (hashes and extents) a recording from
// nothing holds, and its replays draw the same picture.
TEST_F(DisplayList, ARedrawChangingPartsIsWrittenOverTheRoomOfTheRedrawBefore)
{
    program_settings().max_lettersize = 60;
    const WORLD_WINDOW views[2] = {{6000, 4500, 0, 0}, {5200, 3900, 400, 300}};
    struct Change {
        std::size_t part;
        bool grows;  // its last run, else its pen
    };
    struct Case {
        const char* what;
        std::vector<Change> changes;
        bool in_turn;
    } cases[] = {
        {"the first part's pen", {{0, false}}, false},
        {"a middle part's pen", {{5, false}}, false},
        {"the last part's pen", {{11, false}}, false},
        {"two parts' pens", {{2, false}, {9, false}}, false},
        {"the first part grown", {{0, true}}, false},
        {"a middle part grown", {{5, true}}, false},
        {"the last part grown", {{11, true}}, false},
        {"a part grown before a pen changed", {{3, true}, {8, false}}, false},
        {"a pen changed before a part grown", {{3, false}, {8, true}}, false},
        {"a middle part's pen, in turn", {{5, false}}, true},
        {"a middle part grown, in turn", {{5, true}}, true},
        {"a part grown before a pen changed, in turn", {{3, true}, {8, false}}, true},
    };
    for (const Case& c : cases) {
        std::vector<GrowingParts::Part> drawings[2];
        for (int d = 0; d < 2; ++d)
            for (int i = 0; i < 12; ++i)
                drawings[d].push_back(GrowingParts::Part{50 * d + i, 1 + i % 5, i % 3, 0});
        // The redraws: which drawing, its parts, whether parts of it were
        // changed.
        struct Redraw {
            int drawing;
            std::vector<GrowingParts::Part> parts;
            bool changed;
        };
        std::vector<Redraw> redraws;
        for (int round = 0; round < 6; ++round) {
            // Drawn and kept, given again; then changed and changed back.
            if (round >= 2)
                for (const Change& change : c.changes) {
                    GrowingParts::Part& p = drawings[0][change.part];
                    if (change.grows)
                        p.lines = p.lines == 1 ? 2 : 1;
                    else
                        p.pen = p.pen == 0 ? 1 : 0;
                }
            redraws.push_back(Redraw{0, drawings[0], round >= 2});
            if (c.in_turn)
                redraws.push_back(Redraw{1, drawings[1], false});
        }

        // Each redraw recorded from nothing: its records, steps and
        // picture; and the steps the parts after the first part that grows
        // record (as many as a redraw giving the parts may move).
        GrowingParts plan;
        std::vector<std::vector<DLIST_NODE>> nodes;
        std::vector<std::vector<DLIST_STEP>> steps;
        std::vector<std::vector<std::uint32_t>> frames;
        std::vector<std::size_t> moved_at_most;
        for (const Redraw& r : redraws) {
            set_worldwindow(views[r.drawing].xmax, views[r.drawing].ymax, views[r.drawing].xmin,
                            views[r.drawing].ymin);
            std::size_t after = 0;
            bool grown = false;
            for (const GrowingParts::Part& p : r.parts) {
                if (grown) {
                    plan.record(dc_, {p}, false);
                    after += dlist_steps().size();
                }
                const std::size_t at = static_cast<std::size_t>(&p - r.parts.data());
                grown = grown || std::any_of(c.changes.begin(), c.changes.end(),
                                             [&](const Change& change) { return change.grows && change.part == at; });
            }
            moved_at_most.push_back(after);
            plan.record(dc_, r.parts, false);
            nodes.push_back(list_nodes());
            steps.push_back(dlist_steps());
            frames.push_back(replayed_whole());
        }

        dlist_release();
        for (std::size_t i = 0; i < redraws.size(); ++i) {
            const Redraw& r = redraws[i];
            const std::string what = std::string(c.what) + ", redraw " + std::to_string(i);
            set_worldwindow(views[r.drawing].xmax, views[r.drawing].ymax, views[r.drawing].xmin,
                            views[r.drawing].ymin);
            plan.record(dc_, r.parts, true);
            const DLIST_TAKEN taken = dlist_stretches_taken();
            if (r.changed) {
                EXPECT_EQ(taken.kept_room, c.in_turn ? 2 : 1) << what;
                EXPECT_LE(taken.steps_moved, moved_at_most[i]) << what;
            }
            ASSERT_TRUE(holds_as_recorded(nodes[i], steps[i])) << what;
            for (int replay = 0; replay < 2; ++replay)
                ASSERT_EQ(replayed_whole(), frames[i]) << what << " replay " << replay;
        }
        dlist_release();
    }
}

// A text is written as recorded only when it is the list's last record as
// given: the same anchor, height, angle, rule and text (not a text the
// recorded one begins with, nor one that begins with it).
TEST_F(DisplayList, TextsAreWrittenAsRecordedOnlyAsGiven)
{
    const PNT2D p{1500, 1200, 0};
    const char* recorded = "12'6\"";
    struct Case {
        const char* what;
        PNT2D p;
        const char* text;
        double height;
        int angle, rule;
        bool written;
    } cases[] = {
        {"as recorded", p, recorded, 2.0, 450, DLIST_TEXT_LABEL, true},
        {"a shorter text", p, "12'6", 2.0, 450, DLIST_TEXT_LABEL, false},
        {"a longer text", p, "12'6\"x", 2.0, 450, DLIST_TEXT_LABEL, false},
        {"an empty text", p, "", 2.0, 450, DLIST_TEXT_LABEL, false},
        {"another letter", p, "12'7\"", 2.0, 450, DLIST_TEXT_LABEL, false},
        {"another anchor", PNT2D{1500, 1201, 0}, recorded, 2.0, 450, DLIST_TEXT_LABEL, false},
        {"another height", p, recorded, 2.5, 450, DLIST_TEXT_LABEL, false},
        {"another angle", p, recorded, 2.0, 451, DLIST_TEXT_LABEL, false},
        {"another rule", p, recorded, 2.0, 450, DLIST_TEXT_NOTE, false},
    };
    for (const Case& c : cases) {
        dlist_record(1);
        dlist_add_scaledtext(dc_, p, recorded, 2.0, 450, DLIST_TEXT_LABEL);
        EXPECT_EQ(dlist_write_scaledtext(dc_, c.p, c.text, c.height, c.angle, c.rule), c.written) << c.what;
        dlist_record(0);
    }
}

// A scaled text recorded and written in one step is the text recorded and
// then written as recorded: the same answer, pixels, records, step hashes
// and DC, and the same first replay (its pixels and the texts it works
// out), in every state the list can be in when texts come (recording or
// not, without a DC, after a stretch given, under a window no replay draws
// in, after a replay within the recording, with room made ahead), texts
// of every rule, in colours, and one given again at its place.
TEST_F(DisplayList, TextsRecordedAndWrittenInOneStepAreThoseRecordedThenWritten)
{
    struct Text {
        PNT2D p;
        const char* text;
        double height;
        int angle, rule;
        COLORREF colour;
    };
    const Text texts[] = {
        {{1500, 1200, 0}, "12'6\"", 80.0, 0, DLIST_TEXT_LABEL, RGB(0, 0, 0)},
        {{2500, 2200, 0}, "S07", 120.0, 450, DLIST_TEXT_LABEL, RGB(200, 0, 0)},
        {{3500, 1700, 0}, "a text longer than two words", 60.0, 2700, DLIST_TEXT_NOTE, RGB(0, 0, 255)},
        {{4500, 3200, 0}, "7' 11 3/4\"", 90.0, -300, DLIST_TEXT_DXF, RGB(0, 128, 0)},
        {{1500, 1200, 0}, "12'6\"", 80.0, 0, DLIST_TEXT_LABEL, RGB(0, 0, 0)},
    };
    // A part given as a stretch kept from a recording before.
    auto stretch = [&] {
        dlist_record(1);
        dlist_add_line(dc_, PNT2D{300, 300, 0}, PNT2D{900, 4000, 0}, 0);
        dlist_add_scaledtext(dc_, PNT2D{700, 900, 0}, "40'", 70.0, 900, DLIST_TEXT_LABEL);
        dlist_record(0);
        return dlist_copy_segment(0, dlist_nodes().size());
    };
    struct Case {
        const char* what;
        std::function<void()> before;
        bool no_dc = false, written = true;
    } cases[] = {
        {"recording", [] { dlist_record(1); }},
        {"not recording", [] {}, false, false},
        {"without a DC", [] { dlist_record(1); }, true, false},
        {"after a stretch given",
         [&] {
             const DLIST_SEGMENT part = stretch();
             dlist_record(1);
             dlist_append_segment(part);
         },
         false, false},
        {"under a window of no width",
         [] {
             set_worldwindow(3000, 4500, 3000, 0);
             dlist_record(1);
         },
         false, false},
        {"after a replay within the recording",
         [&] {
             dlist_record(1);
             dlist_add_scaledtext(dc_, PNT2D{700, 900, 0}, "40'", 70.0, 900, DLIST_TEXT_LABEL);
             dlist_record(0);
             replayed_whole();
             dlist_record_resume();
         }},
        {"with room made ahead",
         [] {
             dlist_record(1);
             dlist_room_for(std::size_t{4}, std::size_t{8});
         }},
    };
    for (const Case& c : cases) {
        auto draw = [&](bool one_step) {
            dlist_release();
            set_worldwindow(6000, 4500, 0, 0);
            fill(0xFFFFFFu);
            c.before();
            SetTextAlign(dc_, TA_RIGHT | TA_BASELINE);
            SetBkMode(dc_, OPAQUE);
            HDC dc = c.no_dc ? nullptr : dc_;
            std::string got;
            for (const Text& t : texts) {
                SetTextColor(dc_, t.colour);
                bool written = false;
                if (one_step) {
                    written = dlist_add_write_scaledtext(dc, t.p, t.text, std::strlen(t.text), t.height, t.angle,
                                                         t.rule);
                } else {
                    dlist_add_scaledtext(dc, t.p, t.text, t.height, t.angle, t.rule);
                    written = dlist_write_scaledtext(dc, t.p, t.text, t.height, t.angle, t.rule);
                }
                got += written ? "written " : "not written ";
            }
            got += std::to_string(GetTextAlign(dc_)) + " " + std::to_string(GetBkMode(dc_)) + " " +
                   std::to_string(GetROP2(dc_)) + " " +
                   std::to_string(reinterpret_cast<std::uintptr_t>(GetCurrentObject(dc_, OBJ_FONT))) + "\n";
            const std::vector<std::uint32_t> drawn = pixels();
            dlist_record(0);
            set_worldwindow(6000, 4500, 0, 0);
            for (const DLIST_NODE& n : dlist_nodes())
                got += std::to_string(n.kind) + " " + n.text + " " + std::to_string(n.colour) + "\n";
            for (const DLIST_STEP& step : dlist_steps())
                got += std::to_string(step.hash) + "\n";
            const std::vector<std::uint32_t> replayed = replayed_whole();
            got += "worked " + std::to_string(dlist_replay_texts_worked()) + "\n";
            SetTextAlign(dc_, TA_LEFT | TA_TOP);
            return std::make_tuple(got, drawn, replayed);
        };
        const auto [apart_got, apart_drawn, apart_replayed] = draw(false);
        const auto [one_got, one_drawn, one_replayed] = draw(true);
        EXPECT_EQ(one_got, apart_got) << c.what;
        EXPECT_TRUE(one_drawn == apart_drawn) << c.what;
        EXPECT_TRUE(one_replayed == apart_replayed) << c.what;
        EXPECT_EQ(apart_got.find("not written") == std::string::npos, c.written) << c.what;
    }
    dlist_release();
}

// Labels written as they are recorded while the view, the letter sizes or
// the kept fonts change between them (and back) are the pixels drawing
// them without recording gives, and the recording's replay those of its
// records drawn alone.
TEST_F(DisplayList, LabelsWrittenAsRecordedAsTheirConditionsChangeAreThePixelsTheirDrawingGives)
{
    program_settings().max_lettersize = 60;
    const PROGRAM_SETTINGS settings = program_settings();
    const WORLD_WINDOW whole{600, 450, 0, 0};
    auto view = [](const WORLD_WINDOW& w) { set_worldwindow(w.xmax, w.ymax, w.xmin, w.ymin); };
    struct Case {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"larger letters", [] { program_settings().letter_scale *= 1.5; }},
        {"a larger least letter size", [] { program_settings().min_lettersize = 30; }},
        {"a smaller largest letter size", [] { program_settings().max_lettersize = 14; }},
        {"zoomed in", [&] { view({540, 405, 60, 45}); }},
        {"zoomed in across only", [&] { view({540, 450, 60, 0}); }},
        {"zoomed in down only", [&] { view({600, 405, 0, 45}); }},
        {"moved", [&] { view({610, 460, 10, 10}); }},
        {"a smaller pixel area", [] { set_pixelarea(0, 0, W / 2, H / 2); }},
        {"the kept fonts made again", [&] { make_kept_fonts_again(PNT2D{300, 200, 0}, 4.0, 1.5); }},
    };
    const char* texts[] = {"12'6\"", "S07", "40'", "7'1\""};
    // Five labels to a row, each row's alike in size and angle (the fonts
    // found for a size and angle under one view and letter sizes are kept).
    auto label = [&](int i) {
        LTR_LABEL l;
        l.hdc = dc_;
        l.text = texts[i % 4];
        l.width = 30.0;
        l.height = 3.0 + 0.71 * (i % 5 % 3);
        l.angle = 37.0 * (i % 5);
        l.x = 70 + 110.0 * (i % 5);
        l.y = 50 + 80.0 * (i / 5);
        l.align = 4;
        return l;
    };
    for (const Case& c : cases) {
        auto draw = [&](bool record) {
            program_settings() = settings;
            view(whole);
            set_pixelarea(0, 0, W, H);
            fill(0xFFFFFFu);
            SetTextColor(dc_, RGB(0, 0, 0));
            if (record) {
                dlist_release();
                dlist_record(1);
            }
            // Under the conditions before, changed, back, changed again
            // and back again, a row each.
            for (int i = 0; i < 25; ++i) {
                if (i % 10 == 5)
                    c.change();
                if (i % 10 == 0) {
                    program_settings() = settings;
                    view(whole);
                    set_pixelarea(0, 0, W, H);
                }
                EXPECT_EQ(print_ltr(label(i)), 1);
            }
            if (record)
                dlist_record(0);
            return pixels();
        };
        const std::vector<std::uint32_t> unrecorded = draw(false);
        EXPECT_GT(inked(), 1000) << c.what;
        EXPECT_TRUE(draw(true) == unrecorded) << c.what;
        EXPECT_TRUE(replayed_whole() == replayed_node_by_node()) << c.what;
    }
    program_settings() = settings;
    dlist_release();
}

// A text's origin at any angle is its anchor stepped along the bearings of
// its alignment, as pnt_at_bearing steps: the bearings kept for the angles
// met lately (each angle in every alignment in turn, then angles either
// side of 0 in an order that meets many in turn) and the cosines and sines
// kept for the angles met lately (more angles here than are kept, met
// twice) change no bit of it.
TEST_F(DisplayList, TextOriginsAtEveryAngleAreStepsAlongTheirBearings)
{
    HFONT font = CreateFontA(-17, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "");
    HGDIOBJ old = SelectObject(dc_, font);
    const char* text = "12'6 3/4\"";
    const int length = static_cast<int>(std::strlen(text));
    SIZE ext{0, 0};
    GetTextExtentPoint32A(dc_, text, length, &ext);
    double tw = 0, th = 0;
    convert_toworld(ext.cx, tw);
    convert_toworld(ext.cy, th);
    ASSERT_GT(tw, 0.0);
    const PNT2D anchor{123.25, 456.5, 0};
    auto check = [&](int angle, int align) {
        const int row = align / 3, column = align % 3;
        const double degrees = angle * 0.1;
        PNT2D mid = anchor;
        if (row < 2)
            pnt_at_bearing(mid, anchor, row == 0 ? th : th / 2.0, normalize_angle(degrees + 270.0));
        PNT2D want = mid;
        if (column > 0)
            pnt_at_bearing(want, mid, column == 2 ? tw : tw / 2.0, opposite_angle(normalize_angle(degrees)));
        const PNT2D got = dlist_scaledtext_origin(dc_, anchor, text, length, angle, align);
        return std::memcmp(&got.x, &want.x, sizeof got.x) == 0 && std::memcmp(&got.y, &want.y, sizeof got.y) == 0;
    };
    for (int pass = 0; pass < 2; ++pass)
        for (int angle = 0; angle < 3600; ++angle)
            for (int align = 0; align < 9; ++align)
                ASSERT_TRUE(check(angle, align)) << "angle " << angle << " align " << align;
    for (unsigned k = 0; k < 9 * 7200; ++k) {
        const int angle = static_cast<int>(k * 7919u % 7200u) - 3600, align = static_cast<int>(k * 5u % 9u);
        ASSERT_TRUE(check(angle, align)) << "angle " << angle << " align " << align;
    }
    SelectObject(dc_, old);
    DeleteObject(font);
}

// The room the next recording is written in is made ready when a recording
// ends: a list a little longer than the last one is recorded without its
// vectors being moved to more room, and holds what it was given, whether
// none of its lines, a few or all have flags (kept for those only).
TEST_F(DisplayList, TheNextRecordingFindsItsRoomReady)
{
    SelectObject(dc_, line_pen(CI_BLACK));
    for (std::size_t flag_every : {0u, 7u, 1u}) {
        SCOPED_TRACE(flag_every);
        auto flag_of = [&](std::size_t i, int end) {
            return flag_every != 0 && i % flag_every == 0 ? static_cast<std::int32_t>(1 + (i + end) % 2) : 0;
        };
        std::vector<PNT2D> ends;
        auto record = [&](std::size_t lines) {
            ends.assign(2 * lines, PNT2D{});
            for (std::size_t i = 0; i < lines; ++i) {
                const double x = 10.0 + static_cast<double>(i % 900), y = 10.0 + static_cast<double>(i / 900 % 900);
                ends[2 * i] = PNT2D{x, y, flag_of(i, 0)};
                ends[2 * i + 1] = PNT2D{x + 3, y + 5, flag_of(i, 1)};
            }
            dlist_record(1);
            for (std::size_t at = 0; at < lines; at += 5000)
                dlist_add_solid_lines(line_pen(CI_BLACK), ends.data() + 2 * at, std::min<std::size_t>(5000, lines - at));
            dlist_record(0);
        };
        record(50000);
        const std::size_t grown = dlist_rooms_grown();
        record(60000);
        EXPECT_EQ(dlist_rooms_grown(), grown);
        ASSERT_EQ(dlist_nodes().size(), 60000u);
        for (std::size_t i : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{4999}, std::size_t{5000},
                              std::size_t{59997}}) {
            const DLIST_NODE n = dlist_nodes()[i];
            EXPECT_EQ(n.p.flag, ends[2 * i].flag) << i;
            EXPECT_EQ(n.q.flag, ends[2 * i + 1].flag) << i;
        }
        dlist_release();
    }
}

// Solid lines given in one call, as pairs of points or as rows of their
// coordinates read in place from larger records, record what recording
// each in turn records: the same records and steps, the runs' hashes and
// extents bit for bit (signed zeros, infinities and NaN ends among them),
// a first line growing the run before it and runs longer than a step holds.
TEST_F(DisplayList, SolidLinesGivenTogetherRecordWhatEachInTurnRecords)
{
    struct Row {
        double x0, y0, x1, y1;
        std::int32_t other[4];
    };
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<Row> rows;
    for (int i = 0; i < 90; ++i)
        rows.push_back(Row{10.0 + i % 7, 20.0 - i % 5, 30.0 + i * 0.25, -4.0 + i % 3, {i, -i, 7, 9}});
    rows[3] = Row{-0.0, 0.0, 0.0, -0.0, {}};
    rows[40] = Row{inf, -inf, 5.0, nan, {}};
    rows[41] = Row{nan, 2.0, -inf, 1.0, {}};
    HPEN pen = line_pen(CI_BLACK), other = line_pen(CI_RED);
    auto recorded = [&](int way) {
        dlist_record(1);
        dlist_add_solid_line(pen, PNT2D{1.0, 2.0, 0}, PNT2D{3.0, 4.0, 0});
        for (std::size_t from : {std::size_t{0}, std::size_t{50}}) {
            const std::size_t n = from == 0 ? 50 : rows.size() - from;
            const HPEN with = from == 0 ? pen : other;
            std::vector<PNT2D> ends;
            for (std::size_t i = from; i < from + n; ++i) {
                ends.push_back(PNT2D{rows[i].x0, rows[i].y0, 0});
                ends.push_back(PNT2D{rows[i].x1, rows[i].y1, 0});
            }
            if (way == 0)
                for (std::size_t i = 0; i < n; ++i)
                    dlist_add_solid_line(with, ends[2 * i], ends[2 * i + 1]);
            else if (way == 1)
                dlist_add_solid_lines(with, ends.data(), n);
            else
                dlist_add_solid_line_rows(with, &rows[from].x0, sizeof(Row), n);
        }
        dlist_record(0);
        std::string out;
        auto put = [&](const auto& v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); };
        for (const DLIST_STEP& st : dlist_steps()) {
            put(st.kind);
            put(st.node);
            put(st.lines);
            put(st.hash);
            for (double v : {st.xmin, st.ymin, st.xmax, st.ymax})
                put(v);
        }
        for (const DLIST_NODE& n : list_nodes()) {
            put(n.pen);
            for (double v : {n.p.x, n.p.y, n.q.x, n.q.y})
                put(v);
            put(n.p.flag);
            put(n.q.flag);
        }
        dlist_release();
        return out;
    };
    const std::string each = recorded(0);
    EXPECT_FALSE(each.empty());
    for (int way : {1, 2})
        EXPECT_TRUE(recorded(way) == each) << way;
}

// So is the room of a recording's replay work (its texts' fonts and
// anchors, its lines' pixels): the first replay of a list recorded anew
// moves none of its vectors to more room, and draws what its records
// drawn one by one draw.
TEST_F(DisplayList, TheFirstReplayFindsItsWorkRoomReady)
{
    program_settings().max_lettersize = 60;
    HPEN pen = line_pen(CI_BLACK);
    SelectObject(dc_, pen);
    auto record = [&](int sections) {
        dlist_record(1);
        for (int i = 0; i < sections; ++i) {
            const double x = 40.0 + (i % 40) * 140.0, y = 40.0 + (i / 40) * 110.0;
            const PNT2D ends[] = {{x, y, 0}, {x + 100, y, 0}, {x + 100, y, 0}, {x + 100, y + 80, 0}};
            dlist_add_solid_lines(pen, ends, 2);
            dlist_add_scaledtext(dc_, PNT2D{x + 50, y + 40, 0}, i % 3 ? "12'6\"" : "7' 11 3/4\"", 40.0,
                                 (i * 397) % 3600, i % 2);
        }
        dlist_record(0);
    };
    record(1600);
    const std::size_t grown = dlist_rooms_grown();
    const std::vector<std::uint32_t> first = replayed_whole();
    EXPECT_EQ(dlist_rooms_grown(), grown);
    EXPECT_GT(std::count_if(first.begin(), first.end(), [](std::uint32_t p) { return (p & 0xFFFFFFu) != 0xFFFFFFu; }),
              20000);
    EXPECT_TRUE(first == replayed_node_by_node());
    EXPECT_TRUE(replayed_whole() == first);
}

// Stretches copied out together on several threads at once are byte for
// byte those copied on one: runs of lines (whole and in part, their points'
// flags), dashed lines, points, arcs, texts and scaled texts, stretches
// within a part, across parts, empty and past the list's end.
TEST_F(DisplayList, StretchesCopiedOnSeveralThreadsAreThoseCopiedOnOne)
{
    program_settings().max_lettersize = 60;
    set_worldwindow(6000, 4500, 0, 0);
    dlist_record(1);
    std::vector<std::size_t> starts;
    constexpr int PARTS = 2400;  // their copies take over a megabyte
    for (int i = 0; i < PARTS; ++i)
        starts.push_back(draw_part(i, true));
    starts.push_back(dlist_nodes().size());
    const auto at = [&](int i) { return starts[static_cast<std::size_t>(i)]; };
    std::vector<std::pair<std::size_t, std::size_t>> stretches = {
        {at(3) + 2, at(3) + 2}, {at(10) + 1, at(14) + 3}, {at(PARTS) - 3, at(PARTS) + 10}};
    for (int i = 0; i < PARTS; ++i)
        stretches.emplace_back(at(i) + (i % 5 == 1 ? 2 : 0), at(i + 1) - (i % 7 == 3 ? 1 : 0));
    set_roof_build_threads(1);
    const std::vector<DLIST_SEGMENT> one = dlist_copy_segments(stretches);
    set_roof_build_threads(8);
    const std::vector<DLIST_SEGMENT> many = dlist_copy_segments(stretches);
    set_roof_build_threads(0);
    dlist_record(0);
    ASSERT_EQ(one.size(), stretches.size());
    ASSERT_EQ(many.size(), stretches.size());
    EXPECT_TRUE(one[0].empty());
    for (std::size_t i = 0; i < stretches.size(); ++i) {
        EXPECT_EQ(one[i].size(), std::min(stretches[i].second, at(PARTS)) - stretches[i].first) << i;
        EXPECT_TRUE(dlist_segments_same(one[i], many[i])) << "stretch " << i;
    }
    EXPECT_FALSE(dlist_segments_same(one[3], one[4]));
}

namespace {

// Records part k of a grid of parts, `across` by `down` apart: a run of 60
// lines in a box of `w` by `h` (every fifth with a style where `styled`),
// then its number as a scaled text of `size`.
void record_grid_part(HDC dc, int k, double across, double down, double w, double h, double size, bool styled)
{
    const double x = 10.0 + across * (k % 40), y = 10.0 + down * (k / 40);
    dlist_cut_run();
    std::vector<PNT2D> ends;
    for (int i = 0; i < 60; ++i) {
        ends.push_back(PNT2D{x + i % 7, y + i % 11, styled && i % 5 == 0 ? 1 : 0});
        ends.push_back(PNT2D{x + w - i % 3, y + h - i % 13, 0});
    }
    dlist_add_solid_lines(line_pen(CI_BLACK), ends.data(), ends.size() / 2);
    dlist_add_scaledtext(dc, PNT2D{x + 5, y + 5, 0}, ("S" + std::to_string(k)).c_str(), size, 0, 1);
}

// Gives copies again in a recording of their own: the list then holds the
// records drawn.
void expect_given_again_as_drawn(const std::vector<DLIST_SEGMENT>& copies, const std::vector<DLIST_NODE>& drawn)
{
    dlist_record(1);
    for (const DLIST_SEGMENT& c : copies)
        dlist_append_segment(c);
    dlist_record(0);
    const std::vector<DLIST_NODE> got = list_nodes();
    ASSERT_EQ(got.size(), drawn.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        ASSERT_TRUE(same_node(got[i], drawn[i])) << "record " << i;
}

}  // namespace

// Stretches copied behind the caller are those copied at once, their sizes
// known at once: the copying goes on past the recording's end and a
// replay, and ends when a copy is read, another copy is made, a recording
// begins or a record is added. Given again, they give the records drawn.
// Few records, or one thread, are copied at once.
TEST_F(DisplayList, StretchesCopiedBehindAreThoseCopiedAtOnce)
{
    program_settings().max_lettersize = 60;
    set_worldwindow(6000, 4500, 0, 0);
    // Parts recorded, each a stretch (some cut at either end), and one
    // running past the list's end; the parts' starts in `starts`.
    std::vector<std::size_t> starts;
    const auto record = [&](int parts) {
        dlist_record(1);
        starts.clear();
        std::vector<std::pair<std::size_t, std::size_t>> stretches;
        for (int i = 0; i < parts; ++i) {
            starts.push_back(draw_part(i, true));
            stretches.emplace_back(starts.back() + (i % 5 == 1 ? 2 : 0),
                                   dlist_nodes().size() - (i % 7 == 3 ? 1 : 0));
        }
        starts.push_back(dlist_nodes().size());
        stretches.emplace_back(dlist_nodes().size() - 3, dlist_nodes().size() + 10);
        return stretches;
    };
    const auto expect_same = [](const std::vector<DLIST_SEGMENT>& a, const std::vector<DLIST_SEGMENT>& b) {
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i)
            EXPECT_TRUE(dlist_segments_same(a[i], b[i])) << "stretch " << i;
    };
    constexpr int PARTS = 2400;  // their copies take over a megabyte
    set_roof_build_threads(8);
    struct Case {
        const char* name;
        std::function<void(const std::vector<std::pair<std::size_t, std::size_t>>&)> end;
    };
    const std::vector<Case> ends = {
        {"a copy read", nullptr},
        {"another copy made",
         [](const auto& stretches) { dlist_copy_segments(std::vector(stretches.begin(), stretches.begin() + 5)); }},
        {"a recording begun", [](const auto&) { dlist_record(1); }},
        {"a record added",
         [](const auto&) {
             dlist_record_resume();
             dlist_add_solid_line(line_pen(CI_BLACK), PNT2D{1, 1, 0}, PNT2D{9, 9, 0});
         }},
    };
    for (const Case& c : ends) {
        SCOPED_TRACE(c.name);
        const auto stretches = record(PARTS);
        const std::vector<DLIST_SEGMENT> at_once = dlist_copy_segments(stretches);
        const std::vector<DLIST_SEGMENT> behind = dlist_copy_segments_behind(stretches);
        ASSERT_EQ(behind.size(), stretches.size());
        EXPECT_TRUE(dlist_copying_behind());
        for (std::size_t i = 0; i < stretches.size(); ++i)
            EXPECT_EQ(behind[i].size(), at_once[i].size()) << "stretch " << i;
        dlist_record(0);
        dlist_replay(dc_);
        EXPECT_TRUE(dlist_copying_behind());
        if (c.end) {
            c.end(stretches);
            EXPECT_FALSE(dlist_copying_behind());
        }
        expect_same(behind, at_once);
        EXPECT_FALSE(dlist_copying_behind());
        dlist_record(0);
    }
    {
        record(PARTS);
        const std::vector<DLIST_NODE> drawn = list_nodes();
        std::vector<std::pair<std::size_t, std::size_t>> whole;
        for (std::size_t i = 0; i + 1 < starts.size(); ++i)
            whole.emplace_back(starts[i], starts[i + 1]);
        const std::vector<DLIST_SEGMENT> behind = dlist_copy_segments_behind(whole);
        EXPECT_TRUE(dlist_copying_behind());
        dlist_record(0);
        expect_given_again_as_drawn(behind, drawn);
    }
    for (const auto& [parts, threads] : {std::pair{40, 8}, std::pair{PARTS, 1}}) {
        set_roof_build_threads(threads);
        const auto stretches = record(parts);
        const std::vector<DLIST_SEGMENT> at_once = dlist_copy_segments(stretches);
        const std::vector<DLIST_SEGMENT> behind = dlist_copy_segments_behind(stretches);
        EXPECT_FALSE(dlist_copying_behind()) << parts << " parts on " << threads << " threads";
        expect_same(behind, at_once);
        dlist_record(0);
    }
    set_roof_build_threads(0);
}

// Copying behind runs on the program's helpers, no thread of its own: a
// copy ended while its helpers are in it (at once, with other rounds of
// jobs sharing the helpers meanwhile, or with the helpers stopped as a
// project closes) is the one-thread copy, byte for byte.
TEST_F(DisplayList, CopyingBehindEndedWhileUnderWayIsTheOneThreadCopy)
{
    program_settings().max_lettersize = 60;
    set_worldwindow(6000, 4500, 0, 0);
    job_threads::set_most_threads(4);
    constexpr int PARTS = 2400;  // their copies take over a megabyte
    struct Case {
        const char* name;
        std::function<void()> meanwhile;
    };
    std::atomic<std::size_t> done{0};
    const std::vector<Case> cases = {
        {"ended at once", [] {}},
        {"other rounds meanwhile",
         [&] {
             KeptJobs kept(64, 4, [&](std::size_t) { ++done; });
             run_jobs_on_threads(64, 4, [&](std::size_t) { ++done; });
             dlist::end_copies_behind();
             kept.end();
         }},
        {"helpers stopped meanwhile", [] { job_threads::stop_helpers(); }},
    };
    // (The helpers started before threads are counted: a thread that comes
    // with the first started, as a sanitizer's, is not taken for the copy's.)
    run_jobs_on_threads(8, 4, [](std::size_t) {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dlist_record(1);
        std::vector<std::pair<std::size_t, std::size_t>> stretches;
        for (int i = 0; i < PARTS; ++i) {
            const std::size_t start = draw_part(i, true);
            stretches.emplace_back(start, dlist_nodes().size());
        }
        set_roof_build_threads(1);
        const std::vector<DLIST_SEGMENT> one_thread = dlist_copy_segments(stretches);
        set_roof_build_threads(8);
        const std::size_t others = process_threads() - job_threads::helpers();
        const std::vector<DLIST_SEGMENT> behind = dlist_copy_segments_behind(stretches);
        EXPECT_TRUE(dlist_copying_behind());
        EXPECT_GE(job_threads::helpers(), 1u);
        EXPECT_EQ(process_threads(), others + job_threads::helpers());
        c.meanwhile();
        dlist::end_copies_behind();
        EXPECT_FALSE(dlist_copying_behind());
        EXPECT_EQ(process_threads(), others + job_threads::helpers());
        ASSERT_EQ(behind.size(), one_thread.size());
        for (std::size_t i = 0; i < behind.size(); ++i)
            EXPECT_TRUE(dlist_segments_same(behind[i], one_thread[i])) << "stretch " << i;
        dlist_record(0);
    }
    EXPECT_EQ(done.load(), 128u);
    set_roof_build_threads(0);
    job_threads::set_most_threads(0);
}

// A drawing that copies out every record it makes finds its room made
// ahead once the list is long (more than a megabyte of records here): the
// copy makes no block of its own, and its records are those drawn.
TEST_F(DisplayList, CopiesOfEveryRecordTakeTheRoomMadeAhead)
{
    const std::size_t made = dlist_copy_blocks_made();
    dlist_record(1);
    SelectObject(dc_, line_pen(CI_BLACK));
    std::vector<std::pair<std::size_t, std::size_t>> stretches;
    for (int k = 0; k < 800; ++k) {
        const std::size_t first = dlist_nodes().size();
        record_grid_part(dc_, k, 37, 41, 20, 25, 8.0, true);
        stretches.emplace_back(first, dlist_nodes().size());
    }
    dlist_copy_room_ahead();
    const std::vector<DLIST_NODE> drawn = list_nodes();
    const std::vector<DLIST_SEGMENT> copies = dlist_copy_segments(stretches);
    dlist_record(0);
    EXPECT_EQ(dlist_copy_blocks_made(), made);
    expect_given_again_as_drawn(copies, drawn);
}

// A drawing given room ahead for what it will record finds the room for
// its copies made from that room at its start, before it records anything
// (grown from the smaller room kept from a drawing before): the copy of
// every record it makes takes no block of its own, and holds those drawn.
TEST_F(DisplayList, CopiesOfEveryRecordTakeTheRoomMadeAtTheDrawingsStart)
{
    SelectObject(dc_, line_pen(CI_BLACK));
    const auto draw = [&](int parts, bool at_start) {
        dlist_release();
        dlist_record(1);
        if (at_start) {
            dlist_room_for(std::size_t(parts) * 60, std::size_t(parts));
            dlist_copy_room_ahead();
        }
        const std::size_t made = dlist_copy_blocks_made();
        std::vector<std::pair<std::size_t, std::size_t>> stretches;
        for (int k = 0; k < parts; ++k) {
            const std::size_t first = dlist_nodes().size();
            record_grid_part(dc_, k, 37, 41, 20, 25, 8.0, false);
            stretches.emplace_back(first, dlist_nodes().size());
        }
        if (!at_start)
            dlist_copy_room_ahead();
        const std::vector<DLIST_NODE> drawn = list_nodes();
        std::vector<DLIST_SEGMENT> copies = dlist_copy_segments(stretches);
        dlist_record(0);
        EXPECT_EQ(dlist_copy_blocks_made(), made) << parts << " parts";
        SCOPED_TRACE(std::to_string(parts) + " parts");
        expect_given_again_as_drawn(copies, drawn);
    };
    // (The first drawing's room made at its end, from the list it holds.)
    draw(800, false);
    draw(2500, true);
    draw(5000, true);
}

// A drawing that copies out every section into a room larger than the one
// before, that room let go at its end: the next, smaller copy (the few
// sections a change draws again, the large room still in use) takes the
// room let go rather than making a block of its own, and holds what was
// drawn.
TEST_F(DisplayList, ASmallerCopyAfterALargerTakesTheRoomTheLargerLetGo)
{
    SelectObject(dc_, line_pen(CI_BLACK));
    const auto draw = [&](int parts) {
        dlist_release();
        dlist_record(1);
        std::vector<std::pair<std::size_t, std::size_t>> stretches;
        for (int k = 0; k < parts; ++k) {
            const std::size_t first = dlist_nodes().size();
            record_grid_part(dc_, k, 37, 41, 20, 25, 8.0, false);
            stretches.emplace_back(first, dlist_nodes().size());
        }
        dlist_copy_room_ahead();
        std::pair<std::vector<DLIST_NODE>, std::vector<DLIST_SEGMENT>> drawn{list_nodes(),
                                                                            dlist_copy_segments(stretches)};
        dlist_record(0);
        return drawn;
    };
    auto before = draw(1500);
    const auto larger = draw(3000);
    before = {};
    const std::size_t made = dlist_copy_blocks_made();
    const auto [nodes, copies] = draw(700);
    EXPECT_EQ(dlist_copy_blocks_made(), made);
    expect_given_again_as_drawn(copies, nodes);
}

// A recording from nothing given room ahead for as many records as it
// makes records them without moving its vectors, and holds and replays
// what a recording grown as it came holds.
TEST_F(DisplayList, ARecordingGivenRoomAheadHoldsWhatItWasGivenWithoutGrowing)
{
    SelectObject(dc_, line_pen(CI_BLACK));
    const auto record = [&](bool ahead) {
        dlist_release();
        dlist_record(1);
        if (ahead)
            dlist_room_for(60000, 1000);
        const std::size_t grown = dlist_rooms_grown();
        for (int k = 0; k < 1000; ++k)
            record_grid_part(dc_, k, 23, 29, 15, 20, 6.0, false);
        dlist_record(0);
        return std::make_pair(dlist_rooms_grown() - grown, list_nodes());
    };
    const auto [grown_as_it_came, as_it_came] = record(false);
    const std::vector<std::uint32_t> picture = replayed_whole();
    const auto [grown_ahead, ahead] = record(true);
    EXPECT_GT(grown_as_it_came, 0u);
    EXPECT_EQ(grown_ahead, 0u);
    ASSERT_EQ(ahead.size(), as_it_came.size());
    for (std::size_t i = 0; i < ahead.size(); ++i)
        ASSERT_TRUE(same_node(ahead[i], as_it_came[i])) << "record " << i;
    EXPECT_EQ(replayed_whole(), picture);
}

// A list dropped by dlist_free keeps its room: the same drawing recorded
// again from nothing grows none of it, and holds and replays what it held;
// dlist_release gives the room back (the drawing again grows it).
TEST_F(DisplayList, ADroppedListKeepsItsRoomAndAReleasedOneGivesItBack)
{
    SelectObject(dc_, line_pen(CI_BLACK));
    const auto record = [&] {
        dlist_record(1);
        const std::size_t grown = dlist_rooms_grown();
        for (int k = 0; k < 400; ++k)
            record_grid_part(dc_, k, 23, 29, 15, 20, 6.0, false);
        dlist_record(0);
        return std::make_pair(dlist_rooms_grown() - grown, list_nodes());
    };
    const auto [grown_first, first] = record();
    const std::vector<std::uint32_t> picture = replayed_whole();
    dlist_free();
    EXPECT_TRUE(list_nodes().empty());
    const auto [grown_dropped, dropped] = record();
    dlist_release();
    const auto [grown_released, released] = record();
    EXPECT_GT(grown_first, 0u);
    EXPECT_EQ(grown_dropped, 0u);
    EXPECT_GT(grown_released, 0u);
    ASSERT_EQ(dropped.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i)
        ASSERT_TRUE(same_node(dropped[i], first[i])) << "record " << i;
    EXPECT_EQ(replayed_whole(), picture);
}

