// The main window's clipboard copies: a text file and the plan area.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/shell/mainwnd.h"
#include "model/message.h"
#include "platform/crt.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/user.h"

namespace {

struct WaitCursor {
    // SetCursor returns the cursor it replaces, or null if there was none; the destructor then
    // falls back to the arrow.
    HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    ~WaitCursor() { SetCursor(old ? old : LoadCursorA(nullptr, IDC_ARROW)); }
};

}  // namespace

int textfile_toclipboard(const char* file_name)
{
    FILE* f = crt::fopen(file_name ? file_name : "", "rt");
    if (!f) {
        show_message("ERROR(textfile_toclipboard): Could not open file.");
        return 0;
    }
    WaitCursor wait;
    std::size_t size = 0;
    char buffer[4096];
    // The first pass only counts. Text mode turns CR LF into LF, so the size on disk could differ
    // from what is read.
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        size += got;
    // One byte more for the terminator. The clipboard needs a moveable block.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size + 1);
    if (!block) {
        std::fclose(f);
        return 0;
    }
    std::rewind(f);
    char* text = static_cast<char*>(GlobalLock(block));
    std::size_t read = std::fread(text, 1, size, f);
    // Placed after what the second pass really read, which may be less than size.
    text[read] = '\0';
    GlobalUnlock(block);
    std::fclose(f);
    if (!OpenClipboard(shell_state().main)) {
        // Still owned here, as the clipboard has not taken it.
        GlobalFree(block);
        show_message("ERROR(textfile_toclipboard): Could not open Clipboard!");
        return 0;
    }
    EmptyClipboard();
    // Once this succeeds the system owns the block, so it is not freed here.
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
    return 1;
}

void screenimage_toclipboard(HWND hwnd)
{
    const SHELL_STATE& s = shell_state();
    const RECT& a = s.plan_area;
    // Both edges count as inside: 10 to 19 is 10 pixels.
    int width = a.right - a.left + 1, height = a.bottom - a.top + 1;
    HBITMAP plan = plan_backbuffer();
    if (!plan || width <= 0 || height <= 0)
        return;
    HBITMAP copy = nullptr;
    {
        WaitCursor wait;
        HDC dc = GetDC(hwnd);
        copy = CreateCompatibleBitmap(dc, width, height);
        HDC from = CreateCompatibleDC(dc);
        HDC to = CreateCompatibleDC(dc);
        HGDIOBJ old_from = SelectObject(from, plan);
        HGDIOBJ old_to = SelectObject(to, copy);
        BitBlt(to, 0, 0, width, height, from, a.left, a.top, SRCCOPY);
        // Both bitmaps must leave their DCs before these are deleted and the copy goes to the
        // clipboard.
        SelectObject(from, old_from);
        SelectObject(to, old_to);
        DeleteDC(from);
        DeleteDC(to);
        ReleaseDC(hwnd, dc);
    }
    if (!OpenClipboard(hwnd)) {
        show_stringmsg(610, nullptr);
        DeleteObject(copy);
        return;
    }
    EmptyClipboard();
    SetClipboardData(CF_BITMAP, copy);
    CloseClipboard();
    show_stringmsg(609, "Screen Image");
}
