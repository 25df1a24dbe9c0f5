// Plain text on the report printer, page by page, with the company logo.
#include <algorithm>
#include <cstring>

#include "planview/draw/drawobjects.h"
#include "model/message.h"
#include "model/settings.h"
#include "annotations/planimg.h"
#include "output/printing.h"
#include "platform/gdi.h"
#include "platform/user.h"
#include "platform/winspool.h"

namespace {

constexpr int LINE_CHARS = 99;  // characters read into one printed line

void start_page(HDC dc, HFONT font)
{
    StartPage(dc);
    SelectObject(dc, font);
}

// The widest line of the stream in dc's selected font (the lines as they
// are printed: form feeds and line ends dropped).
int widest_line(HDC dc, std::FILE* stream)
{
    std::rewind(stream);
    char line[LINE_CHARS + 1];
    int widest = 0;
    while (std::fgets(line, sizeof line, stream)) {
        strip_formfeed(line);
        SIZE size{};
        if (line[0] && GetTextExtentPoint32A(dc, line, static_cast<int>(std::strlen(line)), &size))
            widest = std::max(widest, static_cast<int>(size.cx));
    }
    std::rewind(stream);
    return widest;
}

}  // namespace

int strip_formfeed(char* line)
{
    int formfeed = 0;
    char* out = line;
    for (const char* in = line; *in; ++in) {
        if (*in == '\f')
            formfeed = 1;
        // A text stream read on the program's first platform had its
        // carriage returns dropped too.
        else if (*in != '\n' && *in != '\r')
            *out++ = *in;
    }
    *out = '\0';
    return formfeed;
}

int text_lines_per_page(int printable_height, int line_height)
{
    if (line_height == 0)
        return 55;
    int lines = printable_height / line_height - 1;
    return lines < 30 ? 30 : lines > 65 ? 65 : lines;
}

void print_textpages(HDC dc, std::FILE* stream, int lines_per_page, int line_height, HFONT font)
{
    std::rewind(stream);
    char line[LINE_CHARS + 1];
    int page_line = 0;      // the line on the page
    int since_formfeed = 0;  // lines since the start or the last form feed
    bool page_open = false, page_logo = false;
    auto open_page = [&] {
        start_page(dc, font);
        page_open = true;
        page_logo = since_formfeed == 0;
    };
    auto close_page = [&] {
        if (page_logo)
            print_companylogo(dc, line_height);
        EndPage(dc);
        page_open = false;
    };
    while (std::fgets(line, sizeof line, stream)) {
        if (!page_open)
            open_page();
        bool formfeed = strip_formfeed(line) != 0;
        if (formfeed || page_line >= lines_per_page) {
            close_page();
            page_line = 0;
            if (formfeed)
                since_formfeed = 0;
            if (line[0])
                open_page();
        }
        if (line[0])
            TextOutA(dc, 0, page_line * line_height, line, static_cast<int>(std::strlen(line)));
        ++page_line;
        ++since_formfeed;
    }
    if (page_open)
        close_page();
}

void print_textfile(std::FILE* stream)
{
    HCURSOR old_cursor = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    HDC dc = GetMyPrinterDC(0, 0);
    if (!dc) {
        SetCursor(old_cursor);
        return;
    }
    LOGFONTA lf;
    init_logfont(lf);
    lf.lfHeight = -(12 * GetDeviceCaps(dc, LOGPIXELSY) / 72);
    HFONT font = CreateFontIndirectA(&lf);
    HGDIOBJ old_font = SelectObject(dc, font);
    // Nothing printed may be cut: lines wider than the printable width (a
    // report's 79 columns on A4) get a font small enough for the widest.
    const int printable = GetDeviceCaps(dc, HORZRES);
    for (int widest = stream ? widest_line(dc, stream) : 0; widest > printable && lf.lfHeight < -1;
         widest = widest_line(dc, stream)) {
        LONG smaller = static_cast<LONG>(static_cast<long long>(lf.lfHeight) * printable / widest);
        lf.lfHeight = std::max(smaller, static_cast<LONG>(lf.lfHeight + 1));
        SelectObject(dc, old_font);
        DeleteObject(font);
        font = CreateFontIndirectA(&lf);
        SelectObject(dc, font);
    }
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    int line_height = tm.tmHeight;
    DOCINFOA doc{sizeof(DOCINFOA), "Vantrel Document", nullptr, nullptr, 0};
    StartDocA(dc, &doc);
    if (stream)
        print_textpages(dc, stream, text_lines_per_page(GetDeviceCaps(dc, VERTRES), line_height), line_height, font);
    EndDoc(dc);
    SelectObject(dc, old_font);
    DeleteObject(font);
    DeleteDC(dc);
    SetCursor(old_cursor);
}

int print_companylogo(HDC dc, int a)
{
    const std::string& path = program_settings().companylogo;
    if (path.empty())
        return 0;
    HBITMAP logo = nullptr;
    if (!image_read(path.c_str(), dc, &logo)) {
        show_message("ERROR(print_companylogo): Could not create company logo bitmap.");
        return 0;
    }
    BITMAP info{};
    GetObjectA(logo, sizeof info, &info);
    if (info.bmWidth <= 0 || info.bmHeight <= 0) {
        DeleteObject(logo);
        return 0;
    }
    // Into 10 a wide by 2 a high, the aspect ratio kept.
    long long w = info.bmWidth, h = info.bmHeight;
    long long height = h * 10 * a / w, width = 10LL * a;
    if (height > 2LL * a) {
        height = 2LL * a;
        width = w * 2 * a / h;
    }
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, logo);
    int old_mode = SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, 0, 0, static_cast<int>(width), static_cast<int>(height), mem, 0, 0, info.bmWidth, info.bmHeight,
               SRCCOPY);
    SetStretchBltMode(dc, old_mode);
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(logo);
    return 1;
}
