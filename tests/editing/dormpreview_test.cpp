// The preview sketch of "DORMERDLG", read from the dialog's pixels: the
// frame and the cell size, the highlight of the focused field, "on slope"
// where the value is measured on the slope, the walls.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "editing/dormerdlg.h"
#include "editing/dormpreview.h"
#include "model/gdiobjects.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/user.h"
#include "tests/editing/dormer_fixture.h"

namespace {

using namespace dormertest;

// The walls, the dimension lines and their labels are all this grey.
constexpr COLORREF GREY = RGB(144, 144, 144);

TEST(DormPreviewLayout, CellSizeAndMargins)
{
    struct Case {
        RECT client;
        int label_left;
        int x, margin_x, margin_y, x0, y0, vertical_at, horizontal_at;
    };
    const Case cases[] = {
        // Tall: 30-pixel side margins, the height left over shared.
        {{0, 0, 400, 600}, 300, 105, 30, 127, 45, 142, 30, 522},
        // Short: 30-pixel top and bottom margins, the sketch narrowed.
        {{0, 0, 576, 357}, 277, 89, 34, 30, 49, 45, 32, 327},
    };
    for (const Case& c : cases) {
        DORMPREVIEW_LAYOUT l = dormpreview_layout(c.client, c.label_left);
        EXPECT_EQ(l.c, 15);
        EXPECT_EQ(l.t, 15);
        EXPECT_EQ(l.r, c.label_left - 15);
        EXPECT_EQ(l.b, c.client.bottom - 15);
        EXPECT_EQ(l.x, c.x);
        EXPECT_EQ(l.margin_x, c.margin_x);
        EXPECT_EQ(l.margin_y, c.margin_y);
        EXPECT_EQ(l.x0, c.x0);
        EXPECT_EQ(l.y0, c.y0);
        EXPECT_EQ(l.vertical_at, c.vertical_at);
        EXPECT_EQ(l.horizontal_at, c.horizontal_at);
    }
}

class DormPreview : public DormerProject {
protected:
    void SetUp() override
    {
        DormerProject::SetUp();
        gable();
        dormer_kept() = DORMER_KEPT{};
        PROGRAM_SETTINGS& s = program_settings();
        s.dorm_type = 0;
        s.dorm_specify = 0;
        s.dorm_widthtype = 0;
        s.dutchgable_specify = 0;
        s.eaveextension_specify = 0;
    }
    void open(int kind, std::function<void(test::DialogModal&)> handler)
    {
        new_dormer_state()->kind = kind;
        drv.expect_dialog("DORMERDLG", [&](test::DialogModal& d) {
            dialog_ = d.hwnd();
            RECT client{};
            GetClientRect(dialog_, &client);
            RECT label{};
            GetWindowRect(GetDlgItem(dialog_, DD_STYLE_LABEL), &label);
            MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT*>(&label), 2);
            l_ = dormpreview_layout(client, label.left);
            handler(d);
            d.cancel();
        });
        DialogBoxParamA(nullptr, "DORMERDLG", main, DormerDlgProc, DORMERDLG_FRESH);
        EXPECT_EQ(drv.pending(), 0u);
    }
    COLORREF pixel(int x, int y)
    {
        HDC dc = GetDC(dialog_);
        COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(dialog_, dc);
        return c;
    }
    // Pixels of a colour inside the rectangle (right and bottom excluded).
    int count(COLORREF colour, int left, int top, int right, int bottom)
    {
        HDC dc = GetDC(dialog_);
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                n += GetPixel(dc, x, y) == colour;
        ReleaseDC(dialog_, dc);
        return n;
    }
    int inside(COLORREF colour) { return count(colour, l_.c + 1, l_.t + 1, l_.r - 1, l_.b - 1); }
    // Grey in the margins where the dimension lines stand: left of the
    // sketch, and below it.
    int margin_grey()
    {
        return count(GREY, l_.c + 1, l_.t + 1, l_.x0 - 5, l_.b - 1) +
               count(GREY, l_.c + 1, py(3) + 6, l_.r - 1, l_.b - 1);
    }
    // Grey in the margins off the dimension lines (more than their ticks'
    // reach): a label.
    int label_grey()
    {
        return count(GREY, l_.c + 1, l_.t + 1, l_.vertical_at - 5, l_.b - 1) +
               count(GREY, l_.vertical_at + 6, l_.t + 1, l_.x0 - 5, l_.b - 1) +
               count(GREY, l_.c + 1, l_.horizontal_at + 6, l_.r - 1, l_.b - 1) +
               count(GREY, l_.c + 1, py(3) + 6, l_.r - 1, l_.horizontal_at - 5);
    }
    int px(double a) const { return l_.x0 + static_cast<int>(a * l_.x + 0.5); }
    int py(double b) const { return l_.y0 + static_cast<int>(b * l_.x + 0.5); }

    HWND dialog_ = nullptr;
    DORMPREVIEW_LAYOUT l_;
};

const COLORREF YELLOW = colorindex_torgb(CI_YELLOW);
const COLORREF BLACK = colorindex_torgb(CI_BLACK);
const COLORREF WHITE = colorindex_torgb(CI_WHITE);

TEST_F(DormPreview, FrameSketchAndWidthHighlight)
{
    open(DK_DORMER, [this](test::DialogModal& d) {
        // This dialog is short: 30-pixel margins above and below.
        EXPECT_EQ(l_.margin_y, 30);
        EXPECT_EQ(l_.x, (l_.b - l_.t - 60) / 3);
        EXPECT_EQ(pixel(l_.c, l_.t + 10), BLACK);
        EXPECT_EQ(pixel(l_.r - 1, l_.t + 10), BLACK);
        EXPECT_EQ(pixel(l_.c + 10, l_.b - 1), BLACK);
        EXPECT_EQ(pixel(l_.c + 3, l_.t + 3), WHITE);
        // The gable's front and its ridge's top, the walls dotted.
        EXPECT_EQ(pixel(px(0.5), py(3)), BLACK);
        EXPECT_EQ(pixel(px(1), py(0)), BLACK);
        EXPECT_EQ(pixel(px(1), py(0) - 1), WHITE);
        EXPECT_GT(count(GREY, px(0) + 19, py(1), px(0) + 22, py(3) - 20), 0);
        // The name field marks nothing.
        EXPECT_EQ(inside(YELLOW), 0);
        EXPECT_EQ(margin_grey(), 0);

        d.focus(DD_WIDTH);
        EXPECT_EQ(pixel(px(0.5), py(3) + 2), YELLOW);
        EXPECT_EQ(pixel(px(0.5), py(3)), BLACK);  // the sketch over the box
        EXPECT_EQ(pixel(px(1), l_.horizontal_at), GREY);
        EXPECT_EQ(pixel(px(1), l_.horizontal_at - 3), WHITE);
        EXPECT_EQ(label_grey(), 0);

        // On slope: half the front, labelled.
        d.select(DD_WIDTHTYPE, 1);
        d.focus(DD_WIDTH);
        EXPECT_EQ(pixel(px(0.5), py(3) + 2), YELLOW);
        EXPECT_NE(pixel(px(1.5), py(3) + 2), YELLOW);
        EXPECT_EQ(pixel(px(0.5), l_.horizontal_at), GREY);
        EXPECT_NE(pixel(px(1.5), l_.horizontal_at), GREY);
        EXPECT_GT(label_grey(), 0);

        // OK, Cancel and a Specify... button clear the highlight.
        for (int id : {IDOK, IDCANCEL, 603}) {
            d.focus(DD_WIDTH);
            ASSERT_GT(inside(YELLOW), 0);
            d.focus(id);
            EXPECT_EQ(inside(YELLOW), 0) << id;
            EXPECT_EQ(margin_grey(), 0) << id;
        }
    });
}

TEST_F(DormPreview, EachFocusedFieldMarksItsDimension)
{
    struct Case {
        const char* what;
        int kind;
        std::function<void(test::DialogModal&)> set;
        int focus;
        int vertical;     // the dimension line's direction
        double a, b;      // a point on the highlighted line, P(a, b)
        bool labelled;
    };
    auto dormer = [](const char* style, int specify) {
        return [style, specify](test::DialogModal& d) {
            d.select(DD_STYLE, style);
            d.select(DD_SPECIFY, specify);
        };
    };
    auto specify = [](int position) { return [position](test::DialogModal& d) { d.select(DD_SPECIFY, position); }; };
    auto on_slope = [](const char* style) {
        return [style](test::DialogModal& d) {
            d.select(DD_STYLE, style);
            d.select(DD_WIDTHTYPE, 1);
        };
    };
    const Case cases[] = {
        {"gable width on slope", DK_DORMER, on_slope("Gable"), DD_WIDTH, 0, 0.5, 3, true},
        {"hip width on slope", DK_DORMER, on_slope("Hip"), DD_WIDTH, 0, 0.5, 1.5, true},
        {"edge length", DK_DORMER, dormer("Gable", 1), DD_VALUE, 1, 0, 2, false},
        {"shed length on slope", DK_DORMER, dormer("Shed", 2), DD_VALUE, 1, 0, 0.5, true},
        {"ridge length", DK_DORMER, dormer("Gable", 2), DD_VALUE, 1, 1, 2.5, false},
        {"hip ridge length", DK_DORMER, dormer("Hip", 2), DD_VALUE, 1, 1, 1.5, false},
        {"side overhang", DK_DORMER, dormer("Gable", 0), DD_SIDE, 0, 0.05, 1.5, false},
        {"front overhang", DK_DORMER, dormer("Gable", 0), DD_FRONT, 1, 1, 2.95, false},
        {"dutch width", DK_DUTCHGABLE, specify(0), DD_VALUE, 0, 1.25, 2.5, false},
        {"dutch width on slope", DK_DUTCHGABLE, specify(1), DD_VALUE, 0, 0.75, 2.5, true},
        {"dutch up", DK_DUTCHGABLE, specify(2), DD_VALUE, 1, 1, 2.75, false},
        {"dutch up on slope", DK_DUTCHGABLE, specify(3), DD_VALUE, 1, 1, 2.75, true},
        {"dutch front overhang", DK_DUTCHGABLE, specify(0), DD_FRONT, 1, 1, 2.45, false},
        {"extension length", DK_EAVEEXTENSION, specify(0), DD_VALUE, 1, 0.5, 2.75, false},
        {"extension length on slope", DK_EAVEEXTENSION, specify(1), DD_VALUE, 1, 0.5, 2.75, true},
        {"extension width", DK_EAVEEXTENSION, specify(0), DD_WIDTH, 0, 1, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(c.kind, [&](test::DialogModal& d) {
            c.set(d);
            d.focus(c.focus);
            int x = px(c.a), y = py(c.b);
            // The box around the line, beside it.
            EXPECT_EQ(pixel(c.vertical ? x + 2 : x, c.vertical ? y : y + 2), YELLOW);
            // The dimension line in its margin, and its label.
            int along = c.vertical ? y : x;
            EXPECT_EQ(c.vertical ? pixel(l_.vertical_at, along) : pixel(along, l_.horizontal_at), GREY);
            EXPECT_EQ(label_grey() > 0, c.labelled);
        });
    }
}

TEST_F(DormPreview, BarrelHasNoWalls)
{
    open(DK_DORMER, [this](test::DialogModal& d) {
        EXPECT_GT(inside(GREY), 0);
        d.select(DD_STYLE, "Barrel");
        EXPECT_EQ(inside(GREY), 0);
        // The arc's top and the front.
        EXPECT_EQ(pixel(px(1), py(0)), BLACK);
        EXPECT_EQ(pixel(px(1), py(3)), BLACK);
        // No overhang rows, so nothing to mark.
        d.focus(DD_WIDTH);
        EXPECT_GT(inside(YELLOW), 0);
    });
}

}  // namespace
