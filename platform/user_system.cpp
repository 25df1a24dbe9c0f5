// Monitors, work areas, system metrics, system colours and version.
#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/user_internal.h"

namespace {

// Answers questions about monitors, metrics, system colours and the system version. The monitor
// list is fetched from the backend on each call, and a monitor handle is a position in that list,
// so it holds only while the list keeps its order. The MonitorFrom functions look for a direct hit
// and leave misses to fallback, which applies the caller's flag. Metrics come from fixed numbers
// or from the monitor rectangles.
std::vector<backend::Monitor> monitors() { return backend::current().monitors(); }

// The added one keeps the first monitor's handle from being null; GetMonitorInfoA takes it off
// again.
HMONITOR handle_of(std::size_t index) { return reinterpret_cast<HMONITOR>(static_cast<std::uintptr_t>(index + 1)); }

// Gives 0 when no monitor is marked primary and also for an empty list, so callers check for an
// empty list before indexing.
std::size_t primary_index(const std::vector<backend::Monitor>& ms)
{
    for (std::size_t i = 0; i < ms.size(); ++i)
        if (ms[i].primary)
            return i;
    return 0;
}

// Squared distance, 0 inside. Right and bottom are exclusive: for x from 0 to 1920, a point at
// 1925 on a covered row is 6 away from pixel 1919 and gives 36.
long long distance2(const RECT& r, POINT p)
{
    long long dx = p.x < r.left ? r.left - p.x : p.x >= r.right ? p.x - (r.right - 1) : 0;
    long long dy = p.y < r.top ? r.top - p.y : p.y >= r.bottom ? p.y - (r.bottom - 1) : 0;
    return dx * dx + dy * dy;
}

HMONITOR fallback(const std::vector<backend::Monitor>& ms, POINT p, DWORD flags)
{
    if (ms.empty() || flags == MONITOR_DEFAULTTONULL)
        return nullptr;
    if (flags == MONITOR_DEFAULTTOPRIMARY)
        return handle_of(primary_index(ms));
    // Any flag other than the two above means nearest. The strict comparison lets the earlier
    // monitor win a tie.
    std::size_t best = 0;
    long long best_d = std::numeric_limits<long long>::max();
    for (std::size_t i = 0; i < ms.size(); ++i) {
        long long d = distance2(ms[i].rect, p);
        if (d < best_d) {
            best_d = d;
            best = i;
        }
    }
    return handle_of(best);
}

}  // namespace

HMONITOR MonitorFromPoint(POINT pt, DWORD flags)
{
    auto ms = monitors();
    for (std::size_t i = 0; i < ms.size(); ++i)
        if (PtInRect(&ms[i].rect, pt))
            return handle_of(i);
    return fallback(ms, pt, flags);
}

HMONITOR MonitorFromRect(const RECT* rect, DWORD flags)
{
    if (!rect)
        return nullptr;
    auto ms = monitors();
    long long best_area = 0;
    HMONITOR best = nullptr;
    for (std::size_t i = 0; i < ms.size(); ++i) {
        RECT both;
        if (IntersectRect(&both, &ms[i].rect, rect)) {
            // One factor is widened before multiplying, so the area of a huge rectangle does not
            // overflow.
            long long area = static_cast<long long>(both.right - both.left) * (both.bottom - both.top);
            if (area > best_area) {
                best_area = area;
                best = handle_of(i);
            }
        }
    }
    if (best)
        return best;
    // Reached when nothing overlaps, which includes an empty rectangle: its centre then stands in
    // for it.
    POINT centre{(rect->left + rect->right) / 2, (rect->top + rect->bottom) / 2};
    return fallback(ms, centre, flags);
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags)
{
    // A minimised window belongs to the monitor of its restored place.
    HWND top = user::top_level_of(hwnd);
    // The current rectangle of a minimised window is a parking place far off the screen, so
    // normal_rect is used.
    if (user::Window* t = user::find(top); t && (t->style & WS_MINIMIZE))
        return MonitorFromRect(&t->normal_rect, flags);
    RECT r;
    if (!GetWindowRect(hwnd, &r))
        return flags == MONITOR_DEFAULTTONULL ? nullptr : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    return MonitorFromRect(&r, flags);
}

BOOL GetMonitorInfoA(HMONITOR monitor, LPMONITORINFO info)
{
    auto ms = monitors();
    auto index = reinterpret_cast<std::uintptr_t>(monitor);
    // Valid handles run from 1 to the number of monitors.
    if (!info || index == 0 || index > ms.size())
        return FALSE;
    const backend::Monitor& m = ms[index - 1];
    info->rcMonitor = m.rect;
    info->rcWork = m.work;
    info->dwFlags = m.primary ? MONITORINFOF_PRIMARY : 0;
    return TRUE;
}

BOOL SystemParametersInfoA(UINT action, UINT, LPVOID pv, UINT)
{
    if (action == SPI_GETWORKAREA && pv) {
        auto ms = monitors();
        if (ms.empty())
            return FALSE;
        *static_cast<RECT*>(pv) = ms[primary_index(ms)].work;
        return TRUE;
    }
    return FALSE;
}

int GetSystemMetrics(int index)
{
    auto ms = monitors();
    backend::Monitor primary = ms.empty() ? backend::Monitor{} : ms[primary_index(ms)];
    // Grows from the primary monitor to the box around all monitors. With a 1280 wide monitor to
    // the left of a 1920 wide primary at 0, left is -1280 and the width 3200.
    RECT all = primary.rect;
    for (const auto& m : ms)
        UnionRect(&all, &all, &m.rect);
    switch (index) {
    case SM_CXSCREEN: return primary.rect.right - primary.rect.left;
    case SM_CYSCREEN: return primary.rect.bottom - primary.rect.top;
    case SM_CXVSCROLL: case SM_CYHSCROLL: case SM_CYVSCROLL: case SM_CXHSCROLL: return 17;
    case SM_CYVTHUMB: case SM_CXHTHUMB: return 17;
    case SM_CYCAPTION: return 19;
    case SM_CXBORDER: case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME: case SM_CYFRAME: return 4;
    case SM_CXEDGE: case SM_CYEDGE: return 2;
    case SM_CYMENU: return 19;
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
    case SM_CXSMICON: case SM_CYSMICON: return 16;
    case SM_CXSIZE: case SM_CYSIZE: return 18;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: return 4;
    case SM_CXFULLSCREEN: return primary.work.right - primary.work.left;
    // The 19 is the SM_CYCAPTION height.
    case SM_CYFULLSCREEN: return primary.work.bottom - primary.work.top - 19;
    // The extra 8 is the 4 pixel sizing frame on both sides, matching maximized_rect.
    case SM_CXMAXIMIZED: return primary.work.right - primary.work.left + 8;
    case SM_CYMAXIMIZED: return primary.work.bottom - primary.work.top + 8;
    case SM_XVIRTUALSCREEN: return all.left;
    case SM_YVIRTUALSCREEN: return all.top;
    case SM_CXVIRTUALSCREEN: return all.right - all.left;
    case SM_CYVIRTUALSCREEN: return all.bottom - all.top;
    case SM_CMONITORS: return static_cast<int>(ms.size());
    default: return 0;
    }
}

DWORD GetSysColor(int index)
{
    static const COLORREF colours[] = {
        RGB(212, 208, 200), RGB(58, 110, 165),  RGB(10, 36, 106),   RGB(128, 128, 128), RGB(212, 208, 200),
        RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(255, 255, 255),
        RGB(212, 208, 200), RGB(212, 208, 200), RGB(128, 128, 128), RGB(10, 36, 106),   RGB(255, 255, 255),
        RGB(212, 208, 200), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(212, 208, 200),
        RGB(255, 255, 255), RGB(64, 64, 64),    RGB(212, 208, 200), RGB(0, 0, 0),       RGB(255, 255, 225)};
    // An index outside the table gives 0, which cannot be told from black.
    if (index < 0 || index >= static_cast<int>(sizeof colours / sizeof colours[0]))
        return 0;
    return colours[index];
}

BOOL GetVersionExA(OSVERSIONINFOA* info)
{
    if (!info)
        return FALSE;
    // Programs that ask are told version 5.1, build 2600, with no service pack text.
    info->dwMajorVersion = 5;
    info->dwMinorVersion = 1;
    info->dwBuildNumber = 2600;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
    return TRUE;
}
