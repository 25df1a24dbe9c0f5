#pragma once
// The quote page the benchmarks draw on the editor's canvas: a 2D view, a
// 3D view and a multi object with the price report, as a roofer's standard
// quote holds them, on a letter page at 600 dpi shown at zoom 5.
#include <cstring>

#include "estimating/quote/quote.h"
#include "estimating/quote/quoterender.h"
#include "output/quote/quoteeditor.h"

inline void quote_standard_page()
{
    QUOTE_PAGE_METRICS& m = quote_page_metrics();
    m.ppi_x = m.ppi_y = 600;
    m.printable_width = 8 * 600;
    m.printable_height = 10 * 600;
    m.zoom = 5;
    set_quote_render_mode(QUOTE_RENDER_EDITOR);
    quote_template_reset();

    QUOTE_ITEM view2d;
    view2d.type = QUOTE_VIEW2D_ITEM;
    view2d.x1 = 0.5, view2d.y1 = 5, view2d.x2 = 4, view2d.y2 = 1.5;
    view2d.data = QUOTE_VIEW2D{101};
    QUOTE_ITEM view3d = view2d;
    view3d.type = QUOTE_VIEW3D_ITEM;
    view3d.x1 = 4.2, view3d.x2 = 7.7;
    view3d.data = QUOTE_VIEW3D{};
    QUOTE_ITEM report;
    report.type = QUOTE_REPORT_ITEM;
    QUOTE_TEXTFILE r;
    std::strcpy(r.name.data(), "PRICE");
    r.font = quote_initial_font();
    report.data = r;
    QUOTE_ITEM multi;
    multi.type = QUOTE_MULTI_ITEM;
    multi.x1 = 0.5, multi.y1 = 9.5, multi.x2 = 7.5, multi.y2 = 5.5;
    multi.items = {report};
    quote_current_page() = {view2d, view3d, multi};
}
