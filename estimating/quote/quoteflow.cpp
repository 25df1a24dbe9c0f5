// Quote printing: the print job over the template's pages, and the flow of
// multi objects, whose nested items run down the box and on to
// continuation sheets.
#include "estimating/quote/quoteflow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "planview/hooks/quotestate.h"
#include "planview/draw/screendraw.h"
#include "estimating/quote/quoterender.h"
#include "estimating/reportview.h"
#include "model/dirs.h"
#include "model/gdiobjects.h"
#include "model/message.h"
#include "model/sections.h"
#include "platform/gdi.h"
#include "platform/msgbox.h"
#include "platform/winspool.h"
#include "platform/paths.h"
#include "platform/user.h"

namespace {

// Runs the print job for the open template and places the items of a multi object one below the
// other. print_quote has draw_quote_page draw each template page, and that calls
// draw_quote_multi_flow for every unfinished multi object, again on each new sheet while it
// returns 0. The flow position p passes by reference from item to item, while the done flags and a
// text file's resume offset carry progress over a sheet break. Cut lines gather in g_cuts during
// the job and are reported after it, so a job must start with that list empty.
int g_printed_page = 1;

// Lines printed cut because they were wider than their box: counted per
// box and nested item while a quote prints, told once at the end.
struct QUOTE_CUT {
    // The template page, not the printed sheet: lines cut on a page's continuation sheets add to
    // the same entry.
    int page = 0;
    // Both pointers lead into the open template, so entries hold only while its items stay where
    // they are. A null box means the line was cut outside draw_quote_multi_flow.
    const QUOTE_ITEM* box = nullptr;
    const QUOTE_ITEM* item = nullptr;
    int lines = 0;
};
std::vector<QUOTE_CUT> g_cuts;
const QUOTE_ITEM* g_flow_box = nullptr;  // the multi object flowing now

void count_cut(const QUOTE_ITEM& item)
{
    int page = quote_template().current_page;
    for (QUOTE_CUT& c : g_cuts)
        if (c.page == page && c.box == g_flow_box && c.item == &item) {
            ++c.lines;
            return;
        }
    g_cuts.push_back(QUOTE_CUT{page, g_flow_box, &item, 1});
}

// Whether a line drawn in `width` pixels with the selected font is cut.
bool wider_than(HDC dc, const std::string& text, int width)
{
    // A text exactly as wide as the box is not cut: only a greater extent counts.
    SIZE extent{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    return extent.cx > width;
}

// "Page 1, Multi Object at 1.00 in, 2.00 in (left, top): 2 lines of
// Report - BID, 10 pnt Arial" for every box that cut a line.
std::string cuts_text()
{
    std::string text = "Some lines were wider than their box and were printed cut:\n";
    for (const QUOTE_CUT& c : g_cuts) {
        char line[400];
        std::string what = quote_item_description(*c.item);
        // x1 and y2 are the box's left and top edges in inches, as quote_item_rect takes them.
        if (c.box)
            std::snprintf(line, sizeof line, "\nPage %d, Multi Object at %.2f in, %.2f in (left, top): %d line%s of %s",
                          c.page, c.box->x1, c.box->y2, c.lines, c.lines == 1 ? "" : "s", what.c_str());
        else
            std::snprintf(line, sizeof line, "\nPage %d: %d line%s of %s", c.page, c.lines, c.lines == 1 ? "" : "s",
                          what.c_str());
        text += line;
    }
    return text + "\n\nWiden the box or choose a smaller font to print them whole.";
}

bool project_open() { return project_flags().project_open != 0; }

// Builds the item's font at printer resolution, with 12 points when the item has no size. At 600
// pixels per inch, 12 points give a height of -12 * 600 / 72 = -100. The caller must delete the
// font; null means the item has none or it could not be made.
HFONT printer_font(const QUOTE_ITEM& item)
{
    const LOGFONTA* f = item.font();
    if (!f)
        return nullptr;
    LOGFONTA lf = *f;
    const std::int32_t* size = const_cast<QUOTE_ITEM&>(item).font_size();
    lf.lfHeight = quote_font_height(size ? *size : 12, false);
    return CreateFontIndirectA(&lf);
}

// A text line of the item's font drawn in the box from p; 0 when it did
// not fit (mode 2).
int flow_text(HDC dc, const QUOTE_ITEM& item, const std::string& text, const RECT& r, int mode, int& p)
{
    // An empty text is complete and takes no height, so the next item moves up into its place.
    if (text.empty())
        return 1;
    HFONT font = printer_font(item);
    if (!font)
        return 1;
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    int height = tm.tmHeight;
    // Only a later item is put off to the next sheet. The first one is drawn even when taller than
    // the box, since it would fit no better there and the sheets would never end.
    if (mode == 2 && r.bottom < p + height) {
        SelectObject(dc, old);
        DeleteObject(font);
        return 0;
    }
    RECT line{r.left, p, r.right, p + height};
    if (wider_than(dc, text, r.right - r.left))
        count_cut(item);
    // DrawTextA needs top alignment to place text in its rectangle, while quote_sheet_setup leaves
    // the DC aligned to the bottom.
    UINT old_align = SetTextAlign(dc, TA_LEFT | TA_TOP);
    int old_mode = SetBkMode(dc, TRANSPARENT);
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &line, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    SetBkMode(dc, old_mode);
    SetTextAlign(dc, old_align);
    // The font must be out of the DC before it is deleted.
    SelectObject(dc, old);
    DeleteObject(font);
    p += height + 1;
    return 1;
}

// The height of a placeholder text in quote font 0.
int placeholder_height(HDC dc)
{
    HFONT font = get_quote_font(0);
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    if (old)
        SelectObject(dc, old);
    // At least one pixel, so that p moves on even if the metrics could not be read.
    return std::max<int>(1, tm.tmHeight);
}

// Without a project the view is a grey strip one text line high across the box. With one it is a
// square whose side is the box's shorter side: a box of 900 by 600 pixels gives 600 by 600 at the
// left edge.
int flow_view(HDC dc, QUOTE_ITEM& item, const RECT& r, int mode, int& p, bool three_d)
{
    if (!project_open()) {
        int h = placeholder_height(dc);
        if (mode == 2 && r.bottom < p + h)
            return 0;
        RECT box{r.left, p, r.right, p + h};
        if (three_d)
            draw_quote_view3d(dc, item, box, 0);
        else
            draw_quote_view2d(dc, item, box, 0);
        p += h + 1;
        return 1;
    }
    int w = std::min(std::abs(r.right - r.left), std::abs(r.bottom - r.top));
    if (mode == 2 && r.bottom < p + w)
        return 0;
    RECT square{r.left, p, r.left + w, p + w};
    if (three_d) {
        draw_quote_view3d(dc, item, square, 0);
        p += w + 1;
    } else {
        draw_quote_view2d(dc, item, square, 0);
        p += w;
    }
    return 1;
}

int flow_graphic(HDC dc, QUOTE_ITEM& item, const RECT& r, int mode, int& p)
{
    const auto* g = std::get_if<QUOTE_GRAPHIC>(&item.data);
    if (!g)
        return 1;
    // An unreadable picture has size (0, 0) and counts as complete, leaving p where it is.
    SIZE size = quote_image_size(g->path.data());
    if (size.cx <= 0 || size.cy <= 0)
        return 1;
    // Truncated just as stretch_picture does, so the space taken matches the picture drawn: 100
    // rows at scale 3 take 300 pixels, and p moves on by 301.
    int height = static_cast<int>(std::trunc(static_cast<double>(size.cy) * g->scale));
    if (mode == 2 && r.bottom < p + height)
        return 0;
    quote_draw_image(dc, g->path.data(), r.left, p, g->scale);
    p += height + 1;
    return 1;
}

// The file a report or text file item prints; "" for none.
std::string textfile_path(const QUOTE_ITEM& item, const QUOTE_TEXTFILE& f)
{
    if (item.type == QUOTE_TEXTFILE_ITEM)
        return quote_chars(f.name);
    if (!project_open())
        return {};
    const std::string& project = program_dirs().project_name;
    // For project "Tower" and report "BID" the name is Tower_BID.TXT in the report folder.
    // draw_quote_page calls report_from_template for each nested report before the flow reads
    // these files.
    return resolve_ci(report_folder() + project + "_" + quote_chars(f.name) + ".TXT");
}

struct FileCloser {
    std::FILE* f;
    ~FileCloser()
    {
        if (f)
            std::fclose(f);
    }
};

}  // namespace

int quote_printed_page() { return g_printed_page; }
void set_quote_printed_page(int page) { g_printed_page = page; }

int draw_textfile(HDC dc, QUOTE_ITEM& item, const RECT& r, int mode, int& p)
{
    auto* f = std::get_if<QUOTE_TEXTFILE>(&item.data);
    if (!f)
        return 1;
    HFONT font = printer_font(item);
    if (!font)
        return 1;
    HGDIOBJ old_font = SelectObject(dc, font);
    // Every return from here on goes through finish, which takes the font out of the DC and
    // deletes it.
    auto finish = [&](int result) {
        SelectObject(dc, old_font);
        DeleteObject(font);
        return result;
    };
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    const int line_height = std::max<int>(1, tm.tmHeight);
    if (mode == 2 && r.bottom < p + line_height)
        return finish(0);

    std::string path = textfile_path(item, *f);
    if (path.empty())
        return finish(1);
    // Opened as binary so that the ftell offset kept in resume is a plain byte position for the
    // next sheet's fseek.
    FileCloser file{std::fopen(path.c_str(), "rb")};
    if (!file.f)
        return finish(1);
    if (f->resume != 0 && std::fseek(file.f, f->resume, SEEK_SET) != 0) {
        f->resume = 0;
        return finish(1);
    }

    // Caps the characters held for a line by the average width: 600 pixels at 12 per character
    // keep 50. Narrow letters may leave space over, wide ones are clipped by DrawTextA.
    const int n = std::max(1, std::abs(r.right - r.left) / std::max<int>(1, tm.tmAveCharWidth));
    RECT line{r.left + 2, p, r.right - 2, p + line_height};
    std::string text;
    text.reserve(static_cast<std::size_t>(n));
    UINT old_align = SetTextAlign(dc, TA_LEFT | TA_TOP);
    int old_mode = SetBkMode(dc, TRANSPARENT);
    bool complete = true;
    bool dropped = false;  // characters past the width limit
    for (;;) {
        int c = std::fgetc(file.f);
        if (c == 0)
            break;
        if (c == '\n' || c == '\r' || c == EOF) {
            // Blank lines print nothing and take no height. This also makes a CR LF pair end one
            // line, not two.
            if (!text.empty()) {
                // The kept text may measure narrow enough though characters were dropped, so
                // either sign counts as a cut.
                if (dropped || wider_than(dc, text, line.right - line.left))
                    count_cut(item);
                DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &line,
                          DT_LEFT | DT_TOP | DT_SINGLELINE);
                text.clear();
                dropped = false;
                OffsetRect(&line, 0, line_height);
                // The room is tested after a line is drawn, so each call that finds text prints at
                // least one line and the sheets come to an end. With lines of 40 pixels from 102
                // and a bottom of 200, two are drawn; the third would end at 222 and waits.
                if (line.bottom > r.bottom && c != EOF) {
                    complete = false;
                    break;
                }
            }
            if (c == EOF)
                break;
            continue;
        }
        if (static_cast<int>(text.size()) < n)
            text.push_back(static_cast<char>(c));
        else
            dropped = true;
    }
    SetBkMode(dc, old_mode);
    SetTextAlign(dc, old_align);
    if (complete) {
        p = line.bottom + 1;
        // Back to the start, so that the next printing reads the file from its beginning.
        f->resume = 0;
    } else {
        f->resume = static_cast<std::int32_t>(std::ftell(file.f));
    }
    return finish(complete ? 1 : 0);
}

int flow_quote_item(HDC dc, QUOTE_ITEM& item, const RECT& r, int mode, int& p)
{
    switch (item.type) {
    case QUOTE_FIXTEXT_ITEM:
        if (const auto* t = std::get_if<QUOTE_FIXTEXT>(&item.data))
            return flow_text(dc, item, t->text, r, mode, p);
        return 1;
    case QUOTE_VARTEXT_ITEM:
        if (const auto* v = std::get_if<QUOTE_VARTEXT>(&item.data))
            return flow_text(dc, item, quote_variable_text(v->variable, QUOTE_TEXT_PAPER), r, mode, p);
        return 1;
    case QUOTE_HEADER_ITEM:
        if (const auto* h = std::get_if<QUOTE_HEADER>(&item.data))
            return flow_text(dc, item, quote_header_text(*h, false), r, mode, p);
        return 1;
    case QUOTE_GRAPHIC_ITEM: return flow_graphic(dc, item, r, mode, p);
    case QUOTE_VIEW3D_ITEM: return flow_view(dc, item, r, mode, p, true);
    case QUOTE_VIEW2D_ITEM: return flow_view(dc, item, r, mode, p, false);
    case QUOTE_REPORT_ITEM:
    case QUOTE_TEXTFILE_ITEM: return draw_textfile(dc, item, r, mode, p);
    // Lines and nested multi objects do not flow; counting them complete keeps them from holding
    // up the items after them.
    default: return 1;
    }
}

int draw_quote_multi_flow(HDC dc, QUOTE_ITEM& multi, const RECT& r)
{
    // Finished on an earlier sheet: continuation sheets leave this box empty. draw_quote_page
    // clears the done flags when it begins a page.
    if (multi.done)
        return 1;
    int p = r.top + 2;
    bool first = true;
    g_flow_box = &multi;
    for (QUOTE_ITEM& nested : multi.items) {
        if (nested.done)
            continue;
        // The first item still open on this sheet gets mode 1. If the second of three items did
        // not fit, the next sheet skips the first and starts with the second, now without a fit
        // test.
        int mode = first ? 1 : 2;
        first = false;
        if (!flow_quote_item(dc, nested, r, mode, p)) {
            g_flow_box = nullptr;
            return 0;
        }
        nested.done = 1;
    }
    g_flow_box = nullptr;
    multi.done = 1;
    return 1;
}

void quote_sheet_setup(HDC dc)
{
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
    SelectObject(dc, standard_font());
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_BOTTOM | TA_LEFT);
    SetROP2(dc, R2_COPYPEN);
}

void print_quote(HWND canvas)
{
    if (!project_open() &&
        MessageBoxA(canvas ? GetParent(canvas) : nullptr, "No Project is currently open.  Do you want to print?",
                    "Print", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    HDC dc = quote_printer_dc();
    if (!dc)
        return;
    set_quote_render_mode(QUOTE_RENDER_PRINTING);
    create_quote_pens();
    char time_text[32] = {};
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(time_text, sizeof time_text, "%I:%M.%S %p", &local);
    // Taken once, so every sheet of the job shows the same time; 14:05:09 reads "02:05.09 PM".
    set_quote_page_time(time_text);
    g_printed_page = 1;
    g_cuts.clear();
    DOCINFOA doc{sizeof(DOCINFOA), "Vantrel Document", nullptr, nullptr, 0};
    StartDocA(dc, &doc);
    QUOTE_TEMPLATE& tpl = quote_template();
    // The loop moves current_page, which count_cut reads too; the user's page is put back
    // afterwards.
    const int kept = tpl.current_page;
    for (int page = 1; page <= tpl.page_count; ++page) {
        tpl.current_page = page;
        StartPage(dc);
        quote_sheet_setup(dc);
        draw_quote_page(canvas, dc, 0);
        SelectObject(dc, GetStockObject(NULL_PEN));
        SelectObject(dc, GetStockObject(NULL_BRUSH));
        SelectObject(dc, GetStockObject(SYSTEM_FONT));
        EndPage(dc);
        // draw_quote_page has already counted the continuation sheets. If page 1 takes three
        // sheets, they are numbered 1 to 3 and page 2 starts at 4.
        ++g_printed_page;
    }
    tpl.current_page = kept;
    EndDoc(dc);
    DeleteDC(dc);
    set_quote_render_mode(QUOTE_RENDER_EDITOR);
    // Deleted after the printer DC, so that none of the pens can still be selected into it.
    delete_quote_pens();
    set_quote_page_time("");
    if (!g_cuts.empty()) {
        // The text is built before the list is cleared, because its entries point to the items
        // described.
        std::string text = cuts_text();
        g_cuts.clear();
        MessageBoxA(canvas ? GetParent(canvas) : nullptr, text.c_str(), "Print", MB_OK | MB_ICONWARNING);
    }
}
