// The splash screen shown at start-up: a picture and up to three lines of
// text for a few seconds, as the optional SPLASH.TXT of the program
// directory asks. Without that file there is no splash.
//
// SPLASH.TXT, seven text lines (each read up to 79 characters, trimmed; a
// missing line is empty):
//   1 picture file, relative to the program directory ("" or unreadable:
//     the built-in picture "KWTLOGO2016")
//   2..4 text lines 1..3, shown when not empty
//   5 display time in milliseconds: its absolute value, at least 3000, at
//     most 10000 unless line 6 allows closing
//   6 close flag: non-zero shows OK, and OK or Escape closes at once
//   7 fit flag: non-zero always scales the picture to the picture area
#include "app/shell/splash.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "annotations/planimg.h"
#include "model/dirs.h"
#include "model/recfile.h"
#include "model/winutil.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/paths.h"
#include "platform/user.h"

namespace {

enum : int { TEXT_1 = 101, TEXT_2 = 102, TEXT_3 = 103, PICTURE_AREA = 104, TEXT_UPPER = 106, TEXT_LOWER = 107,
             SPLASH_OK = 100 };
constexpr UINT_PTR SPLASH_TIMER = 1;
constexpr int SPLASH_LINE_MAX = 79;

SPLASH_STATE& splash()
{
    static SPLASH_STATE s;
    return s;
}

// One line of the file: at most 79 characters (the rest of the line
// skipped), without its newline and its leading and trailing blanks.
std::string read_line(FILE* f)
{
    std::string line;
    for (int c = safe_fgetc(f); c != EOF && c != '\n'; c = safe_fgetc(f))
        if (static_cast<int>(line.size()) < SPLASH_LINE_MAX)
            line.push_back(static_cast<char>(c));
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!line.empty() && blank(line.back()))
        line.pop_back();
    std::size_t start = 0;
    while (start < line.size() && blank(line[start]))
        ++start;
    return line.substr(start);
}

// The leading whole number of a line, read wide and held within the int
// range so that its absolute value is defined.
long long line_number(const std::string& line)
{
    errno = 0;
    long long v = std::strtoll(line.c_str(), nullptr, 10);
    return std::clamp<long long>(v, -INT_MAX, INT_MAX);
}

void place_texts(HWND dialog)
{
    const SPLASH_STATE& s = splash();
    std::vector<std::string> texts;
    for (const std::string& t : s.texts)
        if (!t.empty())
            texts.push_back(t);
    std::vector<int> at;
    if (texts.size() == 1)
        at = {TEXT_2};
    else if (texts.size() == 2)
        at = {TEXT_UPPER, TEXT_LOWER};
    else if (texts.size() == 3)
        at = {TEXT_1, TEXT_2, TEXT_3};
    for (int id : {TEXT_1, TEXT_2, TEXT_3, TEXT_UPPER, TEXT_LOWER})
        ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
    for (std::size_t i = 0; i < at.size(); ++i) {
        SetDlgItemTextA(dialog, at[i], texts[i].c_str());
        ShowWindow(GetDlgItem(dialog, at[i]), SW_SHOW);
    }
}

void paint_picture(HWND dialog, HDC dc)
{
    const SPLASH_STATE& s = splash();
    RECT area{};
    GetWindowRect(GetDlgItem(dialog, PICTURE_AREA), &area);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&area), 2);
    const int W = area.right - area.left, H = area.bottom - area.top;
    if (W <= 0 || H <= 0)
        return;
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP off = CreateCompatibleBitmap(dc, W, H);
    HGDIOBJ old_bitmap = SelectObject(mem, off);
    SelectObject(mem, GetStockObject(BLACK_PEN));
    SelectObject(mem, GetStockObject(WHITE_BRUSH));
    Rectangle(mem, 0, 0, W, H);
    BITMAP info{};
    if (s.picture && GetObjectA(s.picture, sizeof info, &info) && info.bmWidth > 0 && info.bmHeight > 0) {
        const int w = info.bmWidth, h = info.bmHeight;
        HDC src = CreateCompatibleDC(dc);
        HGDIOBJ old_src = SelectObject(src, s.picture);
        if (s.fit || H < h + 20 || W < w + 20) {
            double f = static_cast<double>(H - 20) / h;
            if (w * f > W - 20)
                f = static_cast<double>(W - 20) / w;
            const int sw = static_cast<int>(w * f), sh = static_cast<int>(h * f);
            SetStretchBltMode(mem, COLORONCOLOR);
            StretchBlt(mem, (W - sw) / 2, (H - sh) / 2, sw, sh, src, 0, 0, w, h, SRCCOPY);
        } else {
            BitBlt(mem, (W - w) / 2, (H - h) / 2, w, h, src, 0, 0, SRCCOPY);
        }
        SelectObject(src, old_src);
        DeleteDC(src);
    }
    BitBlt(dc, area.left, area.top, W, H, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old_bitmap);
    DeleteObject(off);
    DeleteDC(mem);
}

}  // namespace

const SPLASH_STATE& splash_state() { return splash(); }

INT_PTR SplashDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    SPLASH_STATE& s = splash();
    switch (message) {
    case WM_INITDIALOG:
        center_window(dialog);
        place_texts(dialog);
        SetFocus(GetDlgItem(dialog, SPLASH_OK));
        if (!s.close)
            ShowWindow(GetDlgItem(dialog, SPLASH_OK), SW_HIDE);
        SetTimer(dialog, SPLASH_TIMER, s.time, nullptr);
        return FALSE;
    case WM_TIMER:
        if (wparam == SPLASH_TIMER) {
            KillTimer(dialog, SPLASH_TIMER);
            EndDialog(dialog, 1);
        }
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wparam) == SPLASH_OK || LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) {
            if (s.close) {
                KillTimer(dialog, SPLASH_TIMER);
                EndDialog(dialog, 1);
            }
            return TRUE;
        }
        return FALSE;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(dialog, &ps);
        paint_picture(dialog, dc);
        EndPaint(dialog, &ps);
        return TRUE;
    }
    default: return FALSE;
    }
}

int show_splash()
{
    FILE* f = retry_fopen(resolve_ci(program_dirs().program_dir + "SPLASH.TXT").c_str(), "r");
    if (!f)
        return 0;
    std::array<std::string, 7> lines;
    for (std::string& line : lines)
        line = read_line(f);
    retry_fclose(f);

    SPLASH_STATE& s = splash();
    s = SPLASH_STATE{};
    HDC desktop = GetDC(GetDesktopWindow());
    if (lines[0].empty() ||
        !image_read(resolve_ci(program_dirs().program_dir + lines[0]).c_str(), desktop, &s.picture) || !s.picture) {
        s.picture = LoadBitmapA(nullptr, "KWTLOGO2016");
        s.builtin = 1;
    }
    ReleaseDC(GetDesktopWindow(), desktop);
    for (int i = 0; i < 3; ++i)
        s.texts[static_cast<std::size_t>(i)] = lines[static_cast<std::size_t>(i) + 1];
    long long time = line_number(lines[4]);
    time = time < 0 ? -time : time;
    s.close = line_number(lines[5]) != 0 ? 1 : 0;
    s.fit = line_number(lines[6]) != 0 ? 1 : 0;
    if (!s.close && time > 10000)
        time = 10000;
    if (time < 3000)
        time = 3000;
    s.time = static_cast<UINT>(time);

    DialogBoxParamA(nullptr, "SplashDlg", GetDesktopWindow(), SplashDlgProc, 0);
    if (s.picture)
        DeleteObject(s.picture);
    s.picture = nullptr;
    return 1;
}
