#include "planview/draw/screendraw.h"

#include <set>
#include <utility>
#include <vector>
#include <string>

#include "planview/draw/devdraw.h"
#include "planview/draw/dlist.h"
#include "planview/draw/rubberband.h"
#include "model/sections.h"
#include "platform/msgbox.h"
#include "tests/planview/draw/draw_fixture.h"

namespace {

using ScreenDraw = DrawTest;

std::set<std::pair<int, int>> set_pixels(const gdi::Surface& s, std::uint32_t colour)
{
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            if (s.at(x, y) == colour)
                out.insert({x, y});
    return out;
}

}  // namespace

TEST_F(ScreenDraw, DottedLineSetsEveryStepthPixelButNeverTheEnd)
{
    struct Case {
        int x1, y1, x2, y2, step;
        std::set<std::pair<int, int>> expected;
    } cases[] = {
        {0, 0, 10, 0, 3, {{0, 0}, {3, 0}, {6, 0}, {9, 0}}},
        {10, 0, 0, 0, 3, {{0, 0}, {3, 0}, {6, 0}, {9, 0}}},  // ends ordered so x grows
        {5, 5, 5, 5, 3, {}},
        {0, 0, 0, 7, 2, {{0, 0}, {0, 2}, {0, 4}, {0, 6}}},
        {0, 0, 6, 3, 2, {{0, 0}, {2, 1}, {4, 2}}},  // y starts at y1 + 0.5, truncated
    };
    for (const Case& c : cases) {
        fill(0xFFFFFFu);
        draw_dottedline(dc_, c.x1, c.y1, c.x2, c.y2, RGB(255, 0, 0), c.step);
        EXPECT_EQ(set_pixels(*surface_, 0xFF0000u), c.expected) << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2;
    }
}

TEST_F(ScreenDraw, ArcEndsOnOnePixelDrawNothingUnlessTheBearingsAreEqual)
{
    SelectObject(dc_, GetStockObject(BLACK_PEN));
    // A very short arc whose two ends (taken 1000 units out) share a pixel.
    draw_arc(dc_, 3000, 2250, 600, 30.0, 30.001);
    EXPECT_EQ(inked(), 0);
    // The full circle of a closed cone: start and end bearing the same.
    draw_arc(dc_, 3000, 2250, 600, 30.0, 30.0);
    // Ink near the four extreme points of the circle (radius 40 pixels).
    auto inked_near = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (at(x + dx, y + dy) != 0xFFFFFFu)
                    return true;
        return false;
    };
    EXPECT_TRUE(inked_near(200 - 40, 150));
    EXPECT_TRUE(inked_near(200 + 40, 150));
    EXPECT_TRUE(inked_near(200, 150 - 40));
    EXPECT_TRUE(inked_near(200, 150 + 40));
    // A quarter arc from 0 (right) to 90 (up) draws only the upper right.
    fill(0xFFFFFFu);
    draw_arc(dc_, 3000, 2250, 600, 0.0, 90.0);
    EXPECT_NE(at(200 + 28, 150 - 28), 0xFFFFFFu);
    EXPECT_EQ(at(200 - 28, 150 + 28), 0xFFFFFFu);
    EXPECT_EQ(at(200 - 28, 150 - 28), 0xFFFFFFu);
}

TEST_F(ScreenDraw, LargeArcChordsAre32UnitsAndEndOnTheEndBearing)
{
    PNT2D centre{0, 0, 0};
    // Radius 1000 units measuring 20000 device units: a chord of 32 units
    // spans about 0.0917 degrees.
    std::vector<PNT2D> chord = arc_chord_points(centre, 1000.0, 350.0, 10.0, 20000.0);
    ASSERT_GE(chord.size(), 3u);
    PNT2D end;
    pnt_at_bearing(end, centre, 1000.0, 10.0);
    EXPECT_DOUBLE_EQ(chord.back().x, end.x);
    EXPECT_DOUBLE_EQ(chord.back().y, end.y);
    std::size_t n = chord.size() - 1;
    EXPECT_EQ(n, 219u);  // 20 degrees in steps of at most 0.0917
    double longest = 0;
    for (std::size_t i = 1; i < chord.size(); ++i)
        longest = std::max(longest, pnt_distance(chord[i - 1], chord[i]) * 20.0);
    EXPECT_LE(longest, 32.0);
    // Equal bearings: the whole circle; a zero radius: the two ends.
    EXPECT_NEAR(pnt_distance(arc_chord_points(centre, 1000, 40, 40, 20000).front(),
                             arc_chord_points(centre, 1000, 40, 40, 20000).back()),
                0.0, 1e-9);
    EXPECT_EQ(arc_chord_points(centre, 1000, 0, 90, 0).size(), 2u);
}

TEST_F(ScreenDraw, LabelTextPositionCodes)
{
    TEXTMETRICA tm{};
    HGDIOBJ old = SelectObject(dc_, label_font());
    GetTextMetricsA(dc_, &tm);
    SelectObject(dc_, old);
    int h = tm.tmHeight;
    struct Case {
        int code;
        int top;  // the text's top row relative to the point's pixel
    } cases[] = {{12, -2 * h}, {14, h}, {15, -3 * h}, {16, -h}, {19, 0}, {20, 2 * h}, {13, -h / 2}};
    for (const Case& c : cases) {
        fill(0xFFFFFFu);
        draw_labeltext(dc_, "MMMM", wx(200), wy(150), c.code);
        int top = -1;
        for (int y = 0; y <= H && top < 0; ++y)
            for (int x = 0; x <= W; ++x)
                if (at(x, y) != 0xFFFFFFu) {
                    top = y;
                    break;
                }
        // Glyph ink starts at or a little below the cell's top.
        EXPECT_GE(top - 150, c.top) << c.code;
        EXPECT_LT(top - 150, c.top + h) << c.code;
        EXPECT_EQ(GetTextAlign(dc_), static_cast<UINT>(TA_LEFT | TA_BOTTOM)) << c.code;
    }
}

// A label written while unpainted is on and the display list records
// writes no pixel and leaves the context as writing it does; a label that
// moves the current position is written for the position it leaves.
TEST_F(ScreenDraw, AnUnpaintedLabelTextLeavesTheStateOfAPaintedOne)
{
    struct Left {
        UINT align;
        HGDIOBJ font;
        COLORREF text;
        POINT at;
        bool operator==(const Left& o) const
        {
            return align == o.align && font == o.font && text == o.text && at.x == o.at.x && at.y == o.at.y;
        }
    };
    struct Case {
        int code;
        UINT align;  // the context's alignment before
    } cases[] = {{12, TA_LEFT | TA_TOP},     {13, TA_LEFT | TA_TOP},  {14, TA_LEFT | TA_TOP},
                 {15, TA_LEFT | TA_TOP},     {16, TA_LEFT | TA_TOP},  {17, TA_LEFT | TA_TOP},
                 {18, TA_LEFT | TA_TOP},     {19, TA_LEFT | TA_TOP},  {20, TA_LEFT | TA_TOP},
                 {14, TA_UPDATECP},          {0, TA_RIGHT | TA_BASELINE}, {0, TA_UPDATECP}};
    for (const Case& c : cases) {
        auto draw = [&](bool unpainted) {
            fill(0xFFFFFFu);
            dlist_free();
            dlist_record(1);
            SetTextAlign(dc_, c.align);
            SetTextColor(dc_, RGB(200, 0, 0));
            MoveToEx(dc_, 30, 40, nullptr);
            {
                DEV_LINES_UNPAINTED scope(unpainted);
                draw_labeltext(dc_, "GABLE", wx(200), wy(150), c.code);
            }
            dlist_record(0);
            Left left{GetTextAlign(dc_), GetCurrentObject(dc_, OBJ_FONT), GetTextColor(dc_), {}};
            GetCurrentPositionEx(dc_, &left.at);
            return std::make_pair(left, pixels());
        };
        const auto painted = draw(false), unpainted = draw(true);
        const std::vector<std::uint32_t> blank(painted.second.size(), 0xFFFFFFu);
        const bool moves = c.code == 0 && (c.align & TA_UPDATECP) != 0;
        EXPECT_TRUE(painted.first == unpainted.first) << c.code << " " << c.align;
        EXPECT_NE(painted.second, blank) << c.code << " " << c.align;
        EXPECT_EQ(unpainted.second == blank, !moves) << c.code << " " << c.align;
        if (moves) {
            EXPECT_NE(painted.first.at.x, 30);
        }
    }
    dlist_free();
    SetTextAlign(dc_, TA_LEFT | TA_TOP);
}

TEST_F(ScreenDraw, ChngColSelectsTheKindsPenAndTextColour)
{
    PROGRAM_SETTINGS& s = program_settings();
    struct Case {
        int kind, colour, pen;
        COLORREF line, text;
    } cases[] = {
        {0, 9, 9, colorindex_torgb(s.colors.outline), colorindex_torgb(s.colors.outline)},
        {1, 9, 9, colorindex_torgb(s.colors.lowarea), colorindex_torgb(s.colors.lowarea)},
        {2, 9, 10, colorindex_torgb(10), colorindex_torgb(s.colors.letter)},
        {6, 13, 9, colorindex_torgb(13), colorindex_torgb(13)},
        {9, 13, 9, colorindex_torgb(s.colors.letter), colorindex_torgb(s.colors.letter)},
        {20, 13, 9, colorindex_torgb(0), colorindex_torgb(0)},
    };
    for (const Case& c : cases) {
        SelectObject(dc_, GetStockObject(WHITE_PEN));
        chng_col(dc_, c.kind, c.colour, c.pen);
        LOGPEN lp{};
        GetObjectA(GetCurrentObject(dc_, OBJ_PEN), sizeof lp, &lp);
        EXPECT_EQ(lp.lopnColor, c.line) << c.kind;
        EXPECT_EQ(GetTextColor(dc_), c.text) << c.kind;
    }
    // Kind 3 keeps the pen and takes the low-area text colour.
    SelectObject(dc_, GetStockObject(WHITE_PEN));
    chng_col(dc_, 3, 9, 9);
    EXPECT_EQ(GetCurrentObject(dc_, OBJ_PEN), GetStockObject(WHITE_PEN));
    EXPECT_EQ(GetTextColor(dc_), colorindex_torgb(s.colors.lowarea));
    // Only for the screen.
    OUTPUT_PASS pass(OUTDEV_PRINTER, 0);
    msgbox_script::expect(IDOK, "ERROR(chng_col): called by plot");
    chng_col(dc_, 0, 9, 9);
    EXPECT_EQ(msgbox_script::pending(), 0u);
    EXPECT_EQ(GetCurrentObject(dc_, OBJ_PEN), GetStockObject(WHITE_PEN));
}

TEST_F(ScreenDraw, DetailRunLabels)
{
    PROGRAM_SETTINGS& s = program_settings();
    struct Case {
        int nums, matnums, abbrevs, plotnums, screen, run, material;
        const char* abbreviation;
        bool starred;
        const char* label;
    } cases[] = {
        {0, 1, 1, 0, 1, 3, 5, "", true, "5*"},
        {1, 0, 1, 0, 1, 0, 5, "", false, "0"},
        {1, 1, 1, 0, 1, 2, 17, "RC", false, "17-2 (RC)"},
        {0, 0, 1, 0, 1, 2, 17, "RC", true, "(RC)*"},
        {0, 0, 1, 0, 1, 2, 17, "", true, ""},  // nothing to show: no star alone
        {1, 1, 0, 0, 1, 2, 17, "RC", false, "17-2"},
        {1, 1, 1, 0, 0, 2, 17, "RC", true, ""},  // plots label only with plot numbers on
        {1, 1, 1, 1, 0, 2, 17, "RC", true, "17 (RC)"},
        {1, 1, 0, 1, 0, 2, 17, "RC", true, "17"},
    };
    for (const Case& c : cases) {
        s.draw_dtlnums = c.nums;
        s.draw_dtlmatnums = c.matnums;
        s.draw_dtlabbrevs = c.abbrevs;
        s.plot_dtlmatnums = c.plotnums;
        EXPECT_EQ(detail_run_label(c.screen, c.run, c.material, c.abbreviation, c.starred), c.label) << c.label;
    }
}

TEST_F(ScreenDraw, DetailMaterialNumbersStaySortedAndDistinct)
{
    clear_dtlmatnumlist();
    for (int m : {7, 3, 7, 12, 1, 3})
        addto_dtlmatnumlist(m);
    auto& list = dtlmatnum_list();
    EXPECT_EQ(std::vector<int>(list.begin(), list.begin() + 5), (std::vector<int>{1, 3, 7, 12, -1}));
    // A full list drops its largest number for a smaller one.
    for (int i = 0; i < DTLMATNUM_MAX; ++i)
        list[static_cast<std::size_t>(i)] = 10 + i;
    addto_dtlmatnumlist(5);
    EXPECT_EQ(list[0], 5);
    EXPECT_EQ(list[DTLMATNUM_MAX - 1], 10 + DTLMATNUM_MAX - 2);
    clear_dtlmatnumlist();
    EXPECT_EQ(list[0], -1);
}

TEST_F(ScreenDraw, DrawingLimitIsLabelledOnlyWithRoomForTheLabel)
{
    // The limit line x = 15000 inside a window reaching past it; the
    // label needs its width + 20 pixels along the line.
    set_worldwindow(18000, 4500, 12000, 0);  // 15 units a pixel; x 15000 at column 200
    HGDIOBJ old = SelectObject(dc_, GetStockObject(BLACK_PEN));
    draw_limitframe(dc_, 15000, 10000, CI_RED, CI_YELLOW, "DRAWING LIMIT", 0);
    SelectObject(dc_, old);
    // Two columns (200 and 202) with a gap in the middle holding the text.
    EXPECT_EQ(at(200, 5), 0xFF0000u);
    EXPECT_EQ(at(202, 5), 0xFF0000u);
    EXPECT_EQ(at(201, 5), 0xFFFFFFu);
    EXPECT_EQ(at(200, 99), 0xFFFFFFu);  // the gap: label width + 10 pixels on each side
    EXPECT_EQ(at(200, 94), 0xFF0000u);
    int text = 0;
    for (int x = 190; x <= 212; ++x)
        for (int y = 100; y <= 200; ++y)
            text += at(x, y) == 0xFF0000u && x != 200 && x != 202;
    EXPECT_GT(text, 0);

    // A short visible line has no room: both lines run through, no label.
    fill(0xFFFFFFu);
    set_pixelarea(0, 0, W, 10);
    set_worldwindow(18000, 150, 12000, 0);
    draw_limitframe(dc_, 15000, 10000, CI_RED, CI_YELLOW, "DRAWING LIMIT", 0);
    for (int y = 0; y < 10; ++y) {
        EXPECT_EQ(at(200, y), 0xFF0000u) << y;
        EXPECT_EQ(at(201, y), 0xFFFFFFu) << y;
    }
    // On a red background the frame turns yellow.
    program_settings().colors.screen = CI_RED;
    fill(0xFFFFFFu);
    draw_limitframe(dc_, 15000, 10000, CI_RED, CI_YELLOW, "DRAWING LIMIT", 0);
    EXPECT_EQ(at(200, 3), 0xFFFF00u);
}

TEST_F(ScreenDraw, ShadingCoversTheWorldBeyondTheLimitOnly)
{
    set_worldwindow(18000, 12000, 12000, 7500);  // 15 units a pixel: x 15000 at column 200, y 10000 at row 167
    set_pixelarea(0, 0, W, H);
    shade_beyondlimit(dc_, 15000, 10000);
    const std::uint32_t shade = 0xA8A8A8u;
    EXPECT_EQ(at(0, 0), shade);      // x beyond 15000 (left of column 200)
    EXPECT_EQ(at(200, 0), shade);    // the limit column itself
    EXPECT_EQ(at(201, 0), 0xFFFFFFu);
    EXPECT_EQ(at(300, 167), shade);  // y beyond 10000
    EXPECT_EQ(at(300, 166), 0xFFFFFFu);
    EXPECT_EQ(at(W, H), shade);
    program_settings().colors.screen = CI_LIGHTGRAY;
    shade_beyondlimit(dc_, 15000, 10000);
    EXPECT_EQ(at(0, 0), 0x787878u);
}

// The plan's background under the shade beyond the drawing limit, painted
// each pixel once: the pixels of the background painted whole and shaded
// over, with the limit inside the view, across each edge, beyond it and
// in a corner, on light and dark backgrounds; and with a background pen
// of another colour than its brush (painted whole then).
TEST_F(ScreenDraw, TheBackgroundUnderTheShadeIsAsPaintedWholeAndShadedOver)
{
    project_flags().project_open = 1;
    struct Case {
        WORLD_WINDOW window;
        const char* what;
    } cases[] = {
        {{18000, 12000, 12000, 7500}, "the limit's corner inside the view"},
        {{18000, 9000, 12000, 4500}, "only the x limit in the view"},
        {{14000, 12000, 8000, 7500}, "only the y limit in the view"},
        {{14000, 9000, 8000, 4500}, "the whole view inside the limit"},
        {{30000, 30000, 20000, 20000}, "the whole view beyond the limit"},
        {{15000.01, 10000.01, 9000, 5500}, "the limit on the view's corner"},
    };
    auto expect_as_painted_whole = [&](int background, const WORLD_WINDOW& w, const std::string& what) {
        program_settings().colors.screen = background;
        set_worldwindow(w.xmax, w.ymax, w.xmin, w.ymin);
        fill(0x123456u);
        fill_planbackground(dc_);
        draw_outsidelimit(dc_);
        draw_drawinglimit(dc_);
        const std::vector<std::uint32_t> want = surface_->pixels;
        fill(0x123456u);
        clear_planview(dc_);
        EXPECT_TRUE(surface_->pixels == want) << what << " on background " << background;
    };
    for (const int background : {CI_WHITE, CI_LIGHTGRAY, CI_BLACK})
        for (const Case& c : cases)
            expect_as_painted_whole(background, c.window, c.what);
    // Without the thin pens a black background has a white outline.
    delete_thinpens();
    expect_as_painted_whole(CI_BLACK, WORLD_WINDOW{14000, 9000, 8000, 4500}, "a white outline");
    EXPECT_EQ(at(0, 0), 0xFFFFFFu);
    create_thinpens();
    project_flags().project_open = 0;
}

TEST_F(ScreenDraw, DeviceLineStylesOnTheScreen)
{
    fill(0x808080u);
    SelectObject(dc_, line_pen(CI_RED));
    // Row 100 solid, row 150 dotted in the pen's colour, row 200 dotted in
    // the background colour (an erase).
    const int rows[] = {100, 150, 200};
    const int styles[] = {0, 1, -1};
    for (int i = 0; i < 3; ++i)
        dev_line(dc_, PNT2D{wx(100), wy(rows[i]), 0}, PNT2D{wx(200), wy(rows[i]), 0}, styles[i]);
    for (int x = 100; x < 110; ++x) {
        EXPECT_EQ(at(x, 100), 0xFF0000u) << x;
        EXPECT_EQ(at(x, 150), (x - 100) % 3 == 0 ? 0xFF0000u : 0x808080u) << x;
        EXPECT_EQ(at(x, 200), (x - 100) % 3 == 0 ? 0xFFFFFFu : 0x808080u) << x;
    }
}
