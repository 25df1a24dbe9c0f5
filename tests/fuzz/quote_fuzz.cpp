// A quote template file (*.QUO), damaged: read as the editor loads it, its
// items measured, every page drawn on the editor's canvas, and written back.
// The input is the file itself, so the inputs that once broke the reader
// serve as seeds as they are.
#include <cstdint>
#include <cstring>
#include <string>

#include "estimating/quote/quote.h"
#include "estimating/quote/quoterender.h"
#include "platform/gdi.h"
#include "platform/user.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/quote_items.h"

namespace {

LOGFONTA face(const char* name)
{
    LOGFONTA f = quote_initial_font();
    std::strncpy(f.lfFaceName, name, LF_FACESIZE - 1);
    return f;
}

// A template of every item type on two pages, as the editor saves it.
std::string seed_template()
{
    QUOTE_TEMPLATE t;
    QUOTE_ITEM line = quote_placed(QUOTE_LINE_ITEM, 1, 1, 7, 1);
    line.data = QUOTE_LINE{0xFF, 0, 0};
    QUOTE_ITEM fixed = quote_placed(QUOTE_FIXTEXT_ITEM, 1, 2, 0, 0);
    fixed.data = QUOTE_FIXTEXT{"Quotation", face("Arial"), 14};
    QUOTE_ITEM turned = quote_placed(QUOTE_FIXTEXT_ITEM, 7, 8, 0, 0);
    QUOTE_FIXTEXT up{"Valid for 30 days", face("Courier New"), 10};
    up.font.lfEscapement = 900;
    turned.data = up;
    QUOTE_ITEM variable = quote_placed(QUOTE_VARTEXT_ITEM, 5, 2, 0, 0);
    variable.data = QUOTE_VARTEXT{4, face("Courier New"), 10};
    QUOTE_ITEM header = quote_placed(QUOTE_HEADER_ITEM, 1, 3, 0, 0);
    QUOTE_HEADER h;
    std::strcpy(h.name.data(), "PROJECT");
    h.font = face("Times New Roman");
    header.data = h;
    QUOTE_ITEM graphic = quote_placed(QUOTE_GRAPHIC_ITEM, 5, 3, 0, 0);
    QUOTE_GRAPHIC g;
    std::strcpy(g.path.data(), "LOGO.BMP");
    graphic.data = g;
    QUOTE_ITEM view3d = quote_placed(QUOTE_VIEW3D_ITEM, 1, 7, 4, 4);
    view3d.data = QUOTE_VIEW3D{};
    QUOTE_ITEM view2d = quote_placed(QUOTE_VIEW2D_ITEM, 4, 7, 7, 4);
    view2d.data = QUOTE_VIEW2D{101 | 128};
    QUOTE_ITEM multi = quote_placed(QUOTE_MULTI_ITEM, 1, 9.5, 7, 7.5);
    QUOTE_ITEM report = quote_placed(QUOTE_REPORT_ITEM, 0, 0, 0, 0);
    QUOTE_TEXTFILE rd;
    std::strcpy(rd.name.data(), "PRICE");
    rd.font = face("Courier New");
    report.data = rd;
    QUOTE_ITEM text = quote_placed(QUOTE_TEXTFILE_ITEM, 0, 0, 0, 0);
    QUOTE_TEXTFILE td;
    std::strcpy(td.name.data(), "TERMS.TXT");
    td.font = face("Arial");
    text.data = td;
    multi.items = {report, fixed, text};
    t.pages[0] = {line, fixed, turned, variable, header, graphic, view3d, view2d, multi};
    t.pages[1] = {fixed, line};
    t.page_count = 2;
    return quote_file_bytes(t);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::init_program();
    QUOTE_PAGE_METRICS& m = quote_page_metrics();
    m.ppi_x = m.ppi_y = 600;
    m.printable_width = 8 * 600;
    m.printable_height = 10 * 600;
    m.zoom = 4;
    set_quote_render_mode(QUOTE_RENDER_EDITOR);
    fuzz::write_seeds_if_asked({seed_template()});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    quote_template_reset();
    QUOTE_TEMPLATE& t = quote_template();
    quote_read_pages(bytes, t);
    quote_update_extents();
    quote_pick_default_font();
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP canvas = CreateCompatibleBitmap(screen, 300, 375);
    HGDIOBJ old = SelectObject(dc, canvas);
    for (int page = 1; page <= t.page_count; ++page) {
        t.current_page = page;
        draw_quote_page(nullptr, dc, 1);
    }
    SelectObject(dc, old);
    DeleteObject(canvas);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    // What was read is written back and reads back the same.
    const std::string again = quote_file_bytes(t);
    QUOTE_TEMPLATE back;
    quote_read_pages(again, back);
    if (quote_file_bytes(back) != again)
        __builtin_trap();
    fuzz::forget_boxes();
    return 0;
}
