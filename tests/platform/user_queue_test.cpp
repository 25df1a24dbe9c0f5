// The queue: priorities, peek, translate, timers on the virtual clock and
// the modal loop.
#include <gtest/gtest-spi.h>

#include "platform/headless/headless.h"
#include "platform/msgbox.h"
#include "tests/platform/window_fixture.h"

using namespace wintest;

namespace {

// Exercises the message queue: the order in which posted messages, input, paints and timers come
// out, and the modal loops that run on top of it. Time is virtual: headless::advance() moves the
// clock without reading the queue, while drv.advance_time() also delivers the timers that fall due
// on the way. Modal loops are answered by a script registered beforehand with expect_dialog(), and
// the script has to end its loop. Failures that the harness itself is expected to raise are caught
// with EXPECT_NONFATAL_FAILURE.
constexpr UINT UM_POSTED = WM_APP + 5;

class Queue : public WindowTest {};

TEST_F(Queue, PostedBeforeInputBeforePaintBeforeTimer)
{
    HWND w = top(0, 0, 200, 200);
    drv.pump();
    log().clear();
    // The four sources are made ready in exactly the reverse of the expected order, so only
    // priority, not arrival, can explain the result. The clock is moved without a pump, which
    // leaves the 50 ms timer due but not yet delivered.
    SetTimer(w, 1, 50, nullptr);
    headless::advance(60);
    InvalidateRect(w, nullptr, FALSE);
    backend::InputEvent key;
    key.kind = backend::InputEvent::KeyDown;
    key.vk = 'Q';
    user_push_input(key);
    PostMessageA(w, UM_POSTED, 0, 0);

    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, UM_POSTED);  // looking does not take it
    std::vector<UINT> order;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        order.push_back(m.message);
        // Needed for the loop to end: PM_REMOVE does not take a WM_PAINT away, which goes only
        // once the window has painted.
        DispatchMessageA(&m);
        // Stops the test from hanging should a message keep coming back.
        if (order.size() > 10)
            break;
    }
    EXPECT_EQ(order, (std::vector<UINT>{UM_POSTED, WM_KEYDOWN, WM_PAINT, WM_TIMER}));
}

TEST_F(Queue, TimersCoalesceAndFollowTheVirtualClock)
{
    HWND w = top(0, 0, 100, 100);
    SetTimer(w, 2, 110, nullptr);
    drv.pump();
    EXPECT_EQ(count(w, WM_TIMER), 0);
    // One short of the 110 ms period; the single step after it reaches the boundary.
    drv.advance_time(109);
    EXPECT_EQ(count(w, WM_TIMER), 0);
    drv.advance_time(1);
    ASSERT_EQ(count(w, WM_TIMER), 1);
    EXPECT_EQ(of(w, WM_TIMER)[0].wparam, 2u);
    drv.advance_time(1100);  // fired at each period on the way
    // 1100 / 110 = 10 more firings on top of the first.
    EXPECT_EQ(count(w, WM_TIMER), 11);
    // A late queue gets one WM_TIMER however many periods passed.
    headless::advance(1000);
    // 1000 ms hold nine whole periods, yet only one message comes out: 11 + 1 = 12.
    drv.pump();
    EXPECT_EQ(count(w, WM_TIMER), 12);
    KillTimer(w, 2);
    drv.advance_time(1000);
    EXPECT_EQ(count(w, WM_TIMER), 12);
    EXPECT_FALSE(KillTimer(w, 2));

    // A thread timer set again with its id is reset, not doubled.
    static int fired = 0;
    // Static because a TIMERPROC carries no context and its lambda cannot capture; set to 0 again
    // so that a repeated run starts afresh.
    fired = 0;
    TIMERPROC proc = [](HWND, UINT, UINT_PTR, DWORD) { ++fired; };
    UINT_PTR id = SetTimer(nullptr, 0, 100, proc);
    ASSERT_NE(id, 0u);
    // Were a second timer made here, fired would be 2 after the 100 ms below.
    EXPECT_EQ(SetTimer(nullptr, id, 100, proc), id);
    drv.advance_time(100);
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(KillTimer(nullptr, id));
    drv.advance_time(500);
    EXPECT_EQ(fired, 1);

    // GetMessage for one window does not spin on another window's due
    // timer: it waits for its own messages (none will come here).
    HWND other = top(200, 0, 100, 100);
    drv.pump();
    SetTimer(w, 3, 50, nullptr);
    headless::advance(100);
    MSG m{};
    BOOL got = TRUE;
    // With nothing left to wait for, the harness reports a failure instead of blocking, and
    // GetMessage then returns FALSE as it does on a quit.
    EXPECT_NONFATAL_FAILURE(got = GetMessageA(&m, other, 0, 0), "waits for input the test never gives");
    EXPECT_FALSE(got);
    KillTimer(w, 3);
}

TEST_F(Queue, GetMessageEndsOnQuitAndTranslateMakesCharacters)
{
    HWND w = top(0, 0, 100, 100);
    drv.pump();
    log().clear();
    backend::InputEvent ev;
    auto press = [&](int vk, bool down) {
        ev.kind = down ? backend::InputEvent::KeyDown : backend::InputEvent::KeyUp;
        ev.vk = vk;
        user_push_input(ev);
    };
    // Everything is queued before anything is read, so characters must come from the key state at
    // each message: Shift has already been released by the time 'B' is translated, and it must
    // still be upper case.
    press('A', true), press('A', false);
    press(VK_SHIFT, true), press('B', true), press('B', false), press('1', true), press('1', false), press(VK_SHIFT, false);
    press(VK_CONTROL, true), press('C', true), press('C', false), press(VK_CONTROL, false);
    MSG m;
    int guard = 0;
    // guard ends the loop after about 100 messages if no quit comes. On a quit, GetMessage fills
    // in m before it returns 0, and the checks below read it.
    while (GetMessageA(&m, nullptr, 0, 0) && guard++ < 100) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
        // The release of Ctrl is the last key queued, so all the others have been translated by
        // then.
        if (m.message == WM_KEYUP && m.wParam == VK_CONTROL)
            PostQuitMessage(3);
    }
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
    std::string chars;
    for (const Seen& s : of(w, WM_CHAR))
        chars.push_back(static_cast<char>(s.wparam));
    // 'A' without Shift, 'B' and '1' with it, and Ctrl+C as control character 3.
    EXPECT_EQ(chars, std::string("aB!\x03"));
}

TEST_F(Queue, WindowDestroyedInsideItsOwnHandlerDoesNotUpsetTheLoop)
{
    HWND w = top(0, 0, 100, 100);
    set_handler([](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == UM_POSTED) {
            DestroyWindow(h);
            SendMessageA(h, WM_USER, 0, 0);  // already gone: nothing happens
            return 0;
        }
        return std::nullopt;
    });
    PostMessageA(w, UM_POSTED, 0, 0);
    // This second post, the timer and the update are still outstanding when the first message
    // destroys the window, and have to vanish with it.
    PostMessageA(w, UM_POSTED, 0, 0);
    SetTimer(w, 1, 10, nullptr);
    InvalidateRect(w, nullptr, TRUE);
    drv.advance_time(100);
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(count(w, UM_POSTED), 1);
    EXPECT_EQ(count(w, WM_TIMER), 0);
}

// Runs a modal loop owned by owner, the way dialog boxes will.
INT_PTR run_modal(HWND owner, const char* name, HWND window = nullptr)
{
    // Lives in this stack frame, and cancel refers to it, so neither may be used once
    // run_modal_loop has returned.
    user::ModalLoop loop;
    loop.kind = user::ModalKind::Dialog;
    loop.name = name;
    loop.owner = owner;
    loop.window = window;
    // Gives a loop that the harness has to close the result IDCANCEL, which the tests of
    // unexpected dialogs look for.
    loop.cancel = [&] { user::end_modal(loop, IDCANCEL); };
    return user::run_modal_loop(loop);
}

TEST_F(Queue, ModalLoopSendsEnterIdleEachTimeItsQueueEmptiesAndKeepsTimers)
{
    HWND owner = top(0, 0, 300, 300);
    HWND other = top(400, 0, 100, 100);
    drv.pump();
    log().clear();
    int stretches = 3;
    set_handler([&](HWND h, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_ENTERIDLE && h == owner && stretches > 0) {
            --stretches;
            PostMessageA(h, UM_POSTED, 0, 0);  // more work: the loop empties again later
        }
        return std::nullopt;
    });
    SetTimer(owner, 9, 100, nullptr);
    int idles_at_start = -1;
    drv.expect_dialog("SearchDlg", [&](test::Modal& m) {
        idles_at_start = count(owner, WM_ENTERIDLE);
        EXPECT_FALSE(IsWindowEnabled(owner));
        // A window that has nothing to do with the dialog is disabled too, and both are enabled
        // again once the loop has returned.
        EXPECT_FALSE(IsWindowEnabled(other));
        m.idle();
        m.advance_time(250);
        // 250 ms hold two periods of the 100 ms timer. A disabled window gets no input but still
        // gets its timers.
        EXPECT_EQ(count(owner, WM_TIMER), 2);
        EXPECT_TRUE(m.idle_until([&] { return count(owner, WM_ENTERIDLE) >= 10; }));
        user::end_modal(m.loop(), IDOK);
    });
    EXPECT_EQ(run_modal(owner, "SearchDlg"), IDOK);
    // One idle when the queue first ran empty and one after each of the three posts, all before
    // the script was started.
    EXPECT_EQ(idles_at_start, 4);
    EXPECT_EQ(of(owner, WM_ENTERIDLE)[0].wparam, MSGF_DIALOGBOX);
    EXPECT_EQ(count(owner, UM_POSTED), 3);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_TRUE(IsWindowEnabled(other));
}

TEST_F(Queue, ModalLoopsNestAndRunInsideCreate)
{
    set_handler([](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_CREATE) {
            // A first-run dialog inside WM_CREATE, which opens a box.
            EXPECT_EQ(run_modal(h, "InterfaceDlg"), 5);
            return 0;
        }
        return std::nullopt;
    });
    // Has to be registered before top(), since WM_CREATE runs the dialog inside that call.
    drv.expect_dialog("InterfaceDlg", [](test::Modal& outer) {
        // The inner loop sets a caption but no name, so its expectation is matched by the caption.
        test::driver().expect_dialog("Inner caption", [](test::Modal& inner) {
            EXPECT_EQ(inner.name(), "");
            MessageBoxA(inner.owner(), "TextFace actually being used: Arial", "Vantrel", MB_OK);
            user::end_modal(inner.loop(), 1);
        });
        // Registered before the inner loop runs, because the inner script opens the box. A part of
        // the box's text is enough to match it.
        test::driver().expect_msgbox(IDOK, "TextFace actually being used");
        user::ModalLoop loop;
        loop.kind = user::ModalKind::CommonDialog;
        loop.caption = "Inner caption";
        loop.owner = outer.owner();
        user::run_modal_loop(loop);
        user::end_modal(outer.loop(), 5);
    });
    HWND w = top(0, 0, 100, 100);
    EXPECT_TRUE(IsWindow(w));
    EXPECT_EQ(msgbox_script::shown().size(), 1u);
}

TEST_F(Queue, AnUnexpectedModalOrOneLeftOpenFailsTheTest)
{
    HWND owner = top(0, 0, 100, 100);
    INT_PTR result = 0;
    EXPECT_NONFATAL_FAILURE(result = run_modal(owner, "SurpriseDlg"), "unexpected dialog 'SurpriseDlg'");
    EXPECT_EQ(result, IDCANCEL);
    // A script that returns without ending its loop: the harness must report it and cancel the
    // loop, or run_modal would not return.
    drv.expect_dialog("LazyDlg", [](test::Modal&) {});
    EXPECT_NONFATAL_FAILURE(result = run_modal(owner, "LazyDlg"), "left the dialog 'LazyDlg' open");
    EXPECT_EQ(result, IDCANCEL);
    // A mismatch leaves the expectation for the modal it names.
    drv.expect_dialog("OtherDlg", [](test::Modal& m) { user::end_modal(m.loop(), 1); });
    EXPECT_NONFATAL_FAILURE(run_modal(owner, "WrongDlg"), "expected dialog 'OtherDlg'");
    EXPECT_EQ(run_modal(owner, "OtherDlg"), 1);
}

TEST_F(Queue, QueueStatusSeesPostedAndInput)
{
    HWND w = top(0, 0, 100, 100);
    drv.pump();
    // The low word holds the kinds of message that have arrived since the last call; the high word
    // tells what is in the queue now.
    EXPECT_EQ(GetQueueStatus(QS_ALLINPUT) & 0xFFFF, 0u);
    PostMessageA(w, UM_POSTED, 0, 0);
    EXPECT_TRUE(GetQueueStatus(QS_ALLINPUT) & QS_POSTMESSAGE);
    EXPECT_FALSE(GetInputState());
    SetCursorPos(20, 20);  // a move is not input a user waits on
    EXPECT_TRUE(GetQueueStatus(QS_ALLINPUT) & QS_MOUSEMOVE);
    EXPECT_FALSE(GetInputState());
    backend::InputEvent ev;
    ev.kind = backend::InputEvent::KeyDown;
    ev.vk = VK_ESCAPE;
    user_push_input(ev);
    EXPECT_TRUE(GetInputState());
    drv.pump();
    EXPECT_FALSE(GetInputState());
}

TEST_F(Queue, TickCountAdvancesInBusyWaits)
{
    // Each reading moves the clock on by 5, so the wait of 30000 ends after some 6000 spins. On a
    // clock that stood still it would run into the limit of 100000.
    headless::set_tick_autoadvance(5);
    DWORD start = GetTickCount();
    int spins = 0;
    while (GetTickCount() - start < 30000 && spins < 100000)
        ++spins;
    EXPECT_LT(spins, 100000);
    DWORD before = GetTickCount();
    Sleep(100);
    EXPECT_GE(GetTickCount() - before, 100u);
}

}  // namespace
