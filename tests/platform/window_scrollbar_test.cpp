// The scroll bars of WS_HSCROLL / WS_VSCROLL windows: drawn in the frame,
// answering clicks and a dragged thumb with WM_VSCROLL / WM_HSCROLL.
#include <gtest/gtest.h>

#include "platform/backend.h"
#include "platform/commctrl.h"
#include "platform/controls.h"
#include "platform/gdi/surface.h"
#include "tests/platform/window_fixture.h"

namespace {

using namespace wintest;

class WindowScrollBars : public WindowTest {};

std::vector<std::pair<WORD, int>> scrolls(HWND hwnd, UINT msg)
{
    std::vector<std::pair<WORD, int>> out;
    for (const Seen& s : of(hwnd, msg))
        out.emplace_back(LOWORD(s.wparam), static_cast<SHORT>(HIWORD(s.wparam)));
    return out;
}

TEST_F(WindowScrollBars, DrawnInTheFrameWithTheThumbWhereThePositionIs)
{
    HWND w = top(10, 10, 200, 200, WS_POPUP | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL);
    RECT c;
    GetClientRect(w, &c);
    EXPECT_EQ(c.right, 183);
    EXPECT_EQ(c.bottom, 183);
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 0, 0};
    SetScrollInfo(w, SB_VERT, &si, TRUE);
    auto surface = top_level_surface(w);
    ASSERT_TRUE(surface);
    auto colour = [&](int x, int y) { return surface->at(x, y); };
    std::uint32_t face = gdi::pixel_from_colorref(GetSysColor(COLOR_BTNFACE));
    std::uint32_t track = gdi::pixel_from_colorref(GetSysColor(COLOR_SCROLLBAR));
    // Thumb (16 px) right below the top arrow; the track under it.
    EXPECT_EQ(colour(191, 25), face);
    EXPECT_EQ(colour(191, 60), track);
    SetScrollPos(w, SB_VERT, 91, TRUE);
    EXPECT_EQ(colour(191, 25), track);
    EXPECT_EQ(colour(191, 160), face);
    // The horizontal bar has no range: no thumb.
    EXPECT_EQ(colour(100, 191), track);
}

TEST_F(WindowScrollBars, ClicksScrollAndTheThumbDrags)
{
    HWND w = top(0, 0, 200, 200, WS_POPUP | WS_VISIBLE | WS_VSCROLL);
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 0, 0};
    SetScrollInfo(w, SB_VERT, &si, TRUE);
    // Client coordinates of the bar: x 183..200, arrows 17 px, thumb 17..33.
    drv.click(w, 190, 190);
    drv.click(w, 190, 100);
    EXPECT_EQ(scrolls(w, WM_VSCROLL), (std::vector<std::pair<WORD, int>>{
                                          {SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}, {SB_PAGEDOWN, 0}, {SB_ENDSCROLL, 0}}));
    log().clear();
    drv.mouse_down(w, 190, 20);
    drv.mouse_move(w, 190, 95);  // 75 px of 150 px of travel: about half of 0..91
    drv.mouse_move(w, 190, 95);  // no move, no message
    drv.mouse_move(w, 260, 400);  // beyond the end: the last position
    drv.mouse_up(w, 260, 400);
    EXPECT_EQ(scrolls(w, WM_VSCROLL), (std::vector<std::pair<WORD, int>>{
                                          {SB_THUMBTRACK, 45}, {SB_THUMBTRACK, 91}, {SB_THUMBPOSITION, 91}, {SB_ENDSCROLL, 0}}));
    EXPECT_EQ(GetCapture(), nullptr);
    // The window's procedure saw no client mouse messages during the drag.
    EXPECT_EQ(count(w, WM_MOUSEMOVE), 0);
    EXPECT_EQ(count(w, WM_LBUTTONUP), 0);
    // Moves after the drag scroll nothing.
    log().clear();
    drv.mouse_move(w, 190, 60);
    EXPECT_TRUE(of(w, WM_VSCROLL).empty());
}

TEST_F(WindowScrollBars, TheScrollBarControlReportsToItsParentWithItsHandle)
{
    InitCommonControls();
    HWND w = top(0, 0, 300, 300, WS_POPUP | WS_VISIBLE);
    HWND bar = CreateWindowExA(0, "SCROLLBAR", "", WS_CHILD | WS_VISIBLE | SBS_VERT, 10, 10, 17, 200, w,
                               reinterpret_cast<HMENU>(7), nullptr, nullptr);
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 0, 0};
    SetScrollInfo(bar, SB_CTL, &si, TRUE);
    drv.click(bar, 8, 100);
    // Arrows 16 px: thumb 16..32, 152 px of travel.
    drv.mouse_down(bar, 8, 20);
    drv.mouse_move(bar, 8, 95);
    drv.mouse_up(bar, 8, 95);
    EXPECT_EQ(scrolls(w, WM_VSCROLL), (std::vector<std::pair<WORD, int>>{{SB_PAGEDOWN, 0},
                                                                        {SB_ENDSCROLL, 0},
                                                                        {SB_THUMBTRACK, 44},
                                                                        {SB_THUMBPOSITION, 44},
                                                                        {SB_ENDSCROLL, 0}}));
    for (const Seen& s : of(w, WM_VSCROLL))
        EXPECT_EQ(reinterpret_cast<HWND>(s.lparam), bar);
    EXPECT_EQ(GetCapture(), nullptr);
}

}  // namespace
