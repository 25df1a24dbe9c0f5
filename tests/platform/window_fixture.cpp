/*
 * Keeps one message log and one replaceable handler, shared by all windows of the two classes
 * registered here. Each message is logged, offered to the handler, and passed to DefWindowProcA if
 * the handler returns nullopt. The queries copy matches out of the log, so their results outlast a
 * clear.
 */
#include "tests/platform/window_fixture.h"

namespace wintest {

std::vector<Seen>& log()
{
    static std::vector<Seen> l;
    return l;
}

namespace {
Handler& handler()
{
    static Handler h;
    return h;
}
}  // namespace

void set_handler(Handler h) { handler() = std::move(h); }

LRESULT record_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    // Logged before the handler runs, so messages it sends in turn come later in the log.
    log().push_back(Seen{hwnd, msg, wparam, lparam});
    if (handler()) {
        Handler h = handler();  // the handler may replace itself
        if (auto r = h(hwnd, msg, wparam, lparam))
            return *r;
    }
    return DefWindowProcA(hwnd, msg, wparam, lparam);
}

void register_classes()
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = record_proc;
    wc.cbWndExtra = 8;
    wc.hCursor = LoadCursorA(nullptr, IDC_CROSS);
    wc.lpszClassName = "TestWnd";
    RegisterClassA(&wc);
    // The other fields carry over, so both classes share record_proc.
    wc.style = CS_DBLCLKS;
    wc.lpszClassName = "TestDbl";
    RegisterClassA(&wc);
}

std::vector<Seen> of(HWND hwnd, UINT msg)
{
    std::vector<Seen> out;
    for (const Seen& s : log())
        if (s.hwnd == hwnd && s.msg == msg)
            out.push_back(s);
    return out;
}

std::vector<UINT> messages(HWND hwnd)
{
    std::vector<UINT> out;
    for (const Seen& s : log())
        if (s.hwnd == hwnd)
            out.push_back(s.msg);
    return out;
}

int count(HWND hwnd, UINT msg) { return static_cast<int>(of(hwnd, msg).size()); }

}  // namespace wintest
