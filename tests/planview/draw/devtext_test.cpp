// Texts on the output devices and print_ltr.
#include "planview/draw/devtext.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "planview/draw/devdraw.h"
#include "planview/draw/dlist.h"
#include "platform/msgbox.h"
#include "tests/planview/draw/draw_fixture.h"

namespace {

class DeviceText : public PlotTest {
protected:
    // The bounding box of the ink on the plan view.
    RECT ink() const
    {
        RECT r{W + 1, H + 1, -1, -1};
        for (int y = 0; y <= H; ++y)
            for (int x = 0; x <= W; ++x)
                if (at(x, y) != 0xFFFFFFu) {
                    r.left = std::min<LONG>(r.left, x);
                    r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x + 1);
                    r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
        return r;
    }
};

LTR_LABEL label(HDC hdc, const char* text, double x, double y, int align, int fit = 0)
{
    LTR_LABEL l;
    l.hdc = hdc;
    l.text = text;
    l.width = 3.0 * static_cast<double>(std::strlen(text));
    l.height = 3.0;
    l.x = x;
    l.y = y;
    l.align = align;
    l.fit = fit;
    return l;
}

}  // namespace

TEST_F(DeviceText, HeaderLinesRunDownTheirBlock)
{
    set_worldwindow(11000, 8500, 0, 0);
    {
        OUTPUT_PASS pass(OUTDEV_DMPL, 0);
        dev_hdrstr(nullptr, 1000, 2000, 2, "TITLE_1", 12, 0, "Arial");
    }
    EXPECT_EQ(take(), "U 1000,2500,\nS34 TITLE-1_ \n");  // 250 sheet units a line
    {
        OUTPUT_PASS pass(OUTDEV_DXF, 0);
        plot_state().dxf_layer = "HEADER";
        // 72.27 points are an inch: line 1 lies 1000 sheet units further
        // along the block's angle + 270.
        dev_hdrstr(nullptr, 1000, 2000, 1, "T", 72.27, 0, "");
        dev_hdrstr(nullptr, 1000, 2000, 1, "U", 72.27, 90, "");
    }
    EXPECT_EQ(take(),
              "  0\nTEXT\n  8\nHEADER\n 40\n0.650000\n 50\n0.000000\n  1\nT\n 10\n10.000000\n 20\n5.500000\n"
              "  0\nTEXT\n  8\nHEADER\n 40\n0.650000\n 50\n90.000000\n  1\nU\n 10\n11.000000\n 20\n6.500000\n");
    {
        OUTPUT_PASS pass(OUTDEV_HPGL, 0);
        // Line 1 of size A: the window height x 0.5 x 0.02.
        dev_hdrstr(nullptr, 1000, 2000, 1, "T", 12, 0, "");
    }
    EXPECT_EQ(take(), "PU;PA1000.0000,2085.0000;\nDI1,0;SR0.6000,0.5000;\nLBT\x03\n");
}

TEST_F(DeviceText, NoteAndDimensionPreviewsTakeTheirPlottedSize)
{
    PROGRAM_SETTINGS& s = program_settings();
    s.dimen_textsize = 2.0;
    plot_state().plot_scale = 0.125;  // inches per foot: a 2 ft text is 0.25 in
    set_worldwindow(11000, 8500, 0, 0);
    echo_notedimen_str(dc_, "N", 30, 1000, 1000, 10);  // the screen: nothing
    EXPECT_TRUE(feed_.calls.empty());
    {
        OUTPUT_PASS pass(OUTDEV_DXF, 0);
        echo_notedimen_str(dc_, "N", 30, 1000, 1000, 10);
        echo_notedimen_str(dc_, "D", 30, 1000, 1000, 9);
    }
    // Heights on the 300-pixel preview of an 8.5 in sheet, widths on 400
    // pixels of 11 in.
    EXPECT_EQ(feed_.calls, (std::vector<std::string>{"pos 1000,1000", "text 1000,1000 'N' 30 4x4 Courier New",
                                                     "pos 1000,1000", "text 1000,1000 'D' 30 8x9 Courier New"}));
}

TEST_F(DeviceText, ScreenLabelIsPlacedByItsAlignmentCode)
{
    set_worldwindow(600, 450, 0, 0);  // 1.5 world units a pixel
    const int ax = 200, ay = 150;
    double x = (W - ax) * 1.5, y = ay * 1.5;
    struct Case {
        int align;
        int column;  // 0 text starts at the anchor, 1 centred, 2 ends there
        int row;     // 0 text hangs from it, 1 centred, 2 stands on it
    } cases[] = {{6, 0, 2}, {4, 1, 1}, {0, 0, 0}, {8, 2, 2}, {2, 2, 0}};
    for (const Case& c : cases) {
        fill(0xFFFFFFu);
        EXPECT_EQ(print_ltr(label(dc_, "MMM", x, y, c.align)), 1);
        RECT r = ink();
        ASSERT_LT(r.left, r.right) << c.align;
        int cx = c.column == 0 ? r.left : c.column == 1 ? (r.left + r.right) / 2 : r.right;
        EXPECT_NEAR(cx, ax, 3) << c.align;
        if (c.row == 2)
            EXPECT_LE(r.bottom, ay + 1) << c.align;
        else if (c.row == 0)
            EXPECT_GE(r.top, ay - 1) << c.align;
        else
            EXPECT_TRUE(r.top < ay && r.bottom > ay) << c.align;
    }
    EXPECT_EQ(print_ltr(label(dc_, "", x, y, 4)), 0);
}

// A screen label is written in its own font, copy mode, transparent
// background and bottom-left alignment whatever the DC holds, and leaves
// the DC's font and modes as it found them, also where the DC already holds
// some of the label's modes.
TEST_F(DeviceText, ScreenLabelLeavesTheDcAsItFoundIt)
{
    set_worldwindow(600, 450, 0, 0);
    const HGDIOBJ own = reinterpret_cast<HGDIOBJ>(CreateFontA(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, ""));
    struct Case {
        UINT align;
        int bk, rop;
        HGDIOBJ font;
    } cases[] = {
        {TA_LEFT | TA_TOP, OPAQUE, R2_COPYPEN, GetStockObject(SYSTEM_FONT)},
        {TA_LEFT | TA_BOTTOM, TRANSPARENT, R2_COPYPEN, own},  // the label's modes
        {TA_CENTER | TA_BASELINE, OPAQUE, R2_XORPEN, own},
        {TA_LEFT | TA_BOTTOM, OPAQUE, R2_NOTCOPYPEN, GetStockObject(SYSTEM_FONT)},
        {TA_RIGHT | TA_TOP, TRANSPARENT, R2_COPYPEN, own},
    };
    std::vector<std::uint32_t> first;
    for (const Case& c : cases) {
        fill(0xFFFFFFu);
        SetTextAlign(dc_, c.align);
        SetBkMode(dc_, c.bk);
        SetBkColor(dc_, RGB(0, 0, 255));
        SetROP2(dc_, c.rop);
        SelectObject(dc_, c.font);
        for (double angle : {0.0, 33.5}) {
            LTR_LABEL l = label(dc_, "M4", 300, 225, 4);
            l.angle = angle;
            EXPECT_EQ(print_ltr(l), 1);
        }
        EXPECT_EQ(GetTextAlign(dc_), c.align);
        EXPECT_EQ(GetBkMode(dc_), c.bk);
        EXPECT_EQ(GetROP2(dc_), c.rop);
        EXPECT_EQ(GetCurrentObject(dc_, OBJ_FONT), c.font);
        if (first.empty())
            first = pixels();
        else
            EXPECT_TRUE(pixels() == first) << c.align << " " << c.bk << " " << c.rop;
    }
    EXPECT_GT(std::count(first.begin(), first.end(), 0u), 0);
    SelectObject(dc_, GetStockObject(SYSTEM_FONT));
    SetTextAlign(dc_, TA_LEFT | TA_TOP);
    SetBkMode(dc_, OPAQUE);
    SetROP2(dc_, R2_COPYPEN);
    DeleteObject(own);
}

// A screen label written while unpainted is on and the display list
// records writes no pixel, and records and leaves in the DC what writing
// it does, at every alignment and angle.
TEST_F(DeviceText, AnUnpaintedScreenLabelRecordsAndLeavesWhatAPaintedOneDoes)
{
    set_worldwindow(600, 450, 0, 0);
    for (int align : {0, 2, 4, 6, 8})
        for (double angle : {0.0, 33.5, 270.0}) {
            auto draw = [&](bool unpainted) {
                fill(0xFFFFFFu);
                dlist_free();
                dlist_record(1);
                SetTextAlign(dc_, TA_LEFT | TA_TOP);
                SetBkMode(dc_, OPAQUE);
                MoveToEx(dc_, 11, 12, nullptr);
                LTR_LABEL l = label(dc_, "6:12", 300, 225, align);
                l.angle = angle;
                {
                    DEV_LINES_UNPAINTED scope(unpainted);
                    EXPECT_EQ(print_ltr(l), 1);
                }
                dlist_record(0);
                std::string left;
                for (const DLIST_NODE& n : dlist_nodes())
                    left += std::to_string(n.kind) + " " + std::to_string(n.angle) + " " + std::to_string(n.height) +
                            " " + std::to_string(n.centred) + " " + std::to_string(n.p.x) + "," +
                            std::to_string(n.p.y) + " " + n.text + "\n";
                POINT at{};
                GetCurrentPositionEx(dc_, &at);
                left += std::to_string(at.x) + "," + std::to_string(at.y) + " " + std::to_string(GetTextAlign(dc_)) +
                        " " + std::to_string(GetBkMode(dc_)) + " " + std::to_string(GetROP2(dc_)) + " " +
                        std::to_string(reinterpret_cast<std::uintptr_t>(GetCurrentObject(dc_, OBJ_FONT)));
                return std::make_pair(left, pixels());
            };
            const auto painted = draw(false), unpainted = draw(true);
            EXPECT_EQ(unpainted.first, painted.first) << align << " " << angle;
            EXPECT_NE(painted.first.find("6:12"), std::string::npos);
            const std::vector<std::uint32_t> blank(painted.second.size(), 0xFFFFFFu);
            EXPECT_NE(painted.second, blank) << align << " " << angle;
            EXPECT_EQ(unpainted.second, blank) << align << " " << angle;
        }
    dlist_free();
    SetTextAlign(dc_, TA_LEFT | TA_TOP);
}

TEST_F(DeviceText, FitSizesAShortLabelAsIfItHadSixCharacters)
{
    set_worldwindow(600, 450, 0, 0);
    std::array<LONG, 2> heights{};
    for (int fit : {0, 1}) {
        fill(0xFFFFFFu);
        print_ltr(label(dc_, "MMM", 300, 225, 4, fit));
        RECT r = ink();
        heights[static_cast<std::size_t>(fit)] = r.bottom - r.top;
    }
    EXPECT_NEAR(static_cast<double>(heights[1]) / heights[0], 0.5, 0.15);
}

TEST_F(DeviceText, PlotterLabelsWithoutAWindowReportDivideByZero)
{
    set_worldwindow(1000, 1000, 1000, 0);
    OUTPUT_PASS pass(OUTDEV_HPGL, 0);
    msgbox_script::expect(IDOK, "print_ltr - Divide by Zero.");
    EXPECT_EQ(print_ltr(label(nullptr, "AB", 0, 0, 6)), 0);
    EXPECT_EQ(msgbox_script::pending(), 0u);
    EXPECT_EQ(take(), "");
}

TEST_F(DeviceText, PlotterLabelSizeAndDirection)
{
    // HPGL: a 3 ft character (2.7 ft after the 0.9 margin) is written half
    // as high, in plotter centimetres over the window's width.
    set_worldwindow(11000, 8500, 0, 0);
    PLOT_STATE& s = plot_state();
    s.device_left = -4416;
    s.device_right = 4416;
    {
        OUTPUT_PASS pass(OUTDEV_HPGL, 0);
        print_ltr(label(nullptr, "AB", 5000, 4000, 6));
    }
    double u = 3 * 12.5 * 0.9 * 0.5;
    char expected[200];
    std::snprintf(expected, sizeof expected, "PU;PA5000.0000,4000.0000;\nSI%.4f,%.4f;\nDI100.0000,0.0000;\nLBAB\x03\n",
                  0.8 * 8832 * u * 0.0025 / 11000, 8832 * u * 0.0025 / 11000);
    EXPECT_EQ(take(), expected);
    // DMPL: size number from the sheet factor; too small a size writes no
    // text (the move stays).
    s.sheetfactor = 7;
    {
        OUTPUT_PASS pass(OUTDEV_DMPL, 0);
        print_ltr(label(nullptr, "AB", 500, 400, 6));
        s.sheetfactor = 1;
        print_ltr(label(nullptr, "AB", 500, 400, 6));
    }
    // 33.75 world units x 7 / 14: size 16, a cell of 32 world units, the
    // text 64 long (448 sheet units).
    EXPECT_EQ(take(), "U 3500,2800,\nS(S16,X-448,Y0,)AB_ \nU 500,400,\n");
}

TEST_F(DeviceText, PrinterNoteIsWrittenOnlyWhenItFitsTheSheet)
{
    PLOT_STATE& s = plot_state();
    set_device_range(1100, 850);
    set_worldwindow(11000, 8500, 0, 0);  // 10 world units a device unit
    auto records = [&](double x, double y) {
        s.printer_dc = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
        {
            OUTPUT_PASS pass(OUTDEV_PRINTER, 0);
            printplot_str(20, 0, "NOTE", x, y);
        }
        HENHMETAFILE picture = CloseEnhMetaFile(s.printer_dc);
        s.printer_dc = nullptr;
        ENHMETAHEADER header{};
        GetEnhMetaFileHeader(picture, sizeof header, &header);
        DeleteEnhMetaFile(picture);
        return header.nRecords;
    };
    // The text is measured on the printer's context in any case.
    UINT measured_only = records(300, 4000);  // runs off the right edge (text goes toward lower x)
    EXPECT_EQ(records(8000, 100), measured_only);  // its top above the sheet
    EXPECT_GT(records(8000, 4000), measured_only);
}
