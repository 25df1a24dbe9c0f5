// The plain and record files that title blocks, reports and quotes show,
// damaged: the input's first byte chooses the reader, the rest is the file.
//   0  a header note (HDRNOTE1.TXT) in the Header Notes sheet
//   1  the default header layout (DEFMULT.HDR) in the Header Layout sheet
//   2  a report file in the View Reports list
//   3  the text file of a quote's text-file item, flowed over printed sheets
#include <cstdint>
#include <cstring>
#include <string>

#include "app/settings/hdrsheets.h"
#include "estimating/quote/quote.h"
#include "estimating/quote/quoteflow.h"
#include "estimating/repinfo.h"
#include "estimating/reportview.h"
#include "model/dirs.h"
#include "model/header.h"
#include "model/settings.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/user.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

std::string g_home;

INT_PTR ReportListProc(HWND dialog, UINT message, WPARAM, LPARAM)
{
    if (message == WM_INITDIALOG) {
        viewreports_load(dialog, 1);
        return TRUE;
    }
    return FALSE;
}

// The text file flowed down a 7 x 2 inch box of 600 pixels an inch, sheet
// after sheet, as printing does; at most 100 sheets.
void flow_textfile(const std::string& path)
{
    QUOTE_ITEM item;
    item.type = QUOTE_TEXTFILE_ITEM;
    QUOTE_TEXTFILE f;
    std::strncpy(f.name.data(), path.c_str(), f.name.size() - 1);
    f.font = quote_initial_font();
    f.size = 10;
    item.data = f;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP sheet = CreateCompatibleBitmap(screen, 600, 400);
    HGDIOBJ old = SelectObject(dc, sheet);
    const RECT box{0, 0, 4200, 1200};
    for (int n = 0; n < 100; ++n) {
        int p = box.top;
        if (draw_textfile(dc, item, box, 1, p))
            break;
    }
    SelectObject(dc, old);
    DeleteObject(sheet);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_home = fuzz::init_program();
    program_dirs().auxfiles_dir = g_home + "AUX";
    fuzz::fresh_dir(g_home + "AUX");
    program_dirs().projects_dir = g_home;
    program_dirs().project_name = "FUZZ";
    fuzz::fresh_dir(g_home + "FUZZ.DIR");
    program_settings().usereportdir = 0;
    if (h_opn(1) >= 0) {
        h_crt_defaults();
        h_cls();
    }
    const std::string note = "PROJECT NOTES\nAll flashings 24 ga.\n" + std::string(300, 'x') + "\n\nlast line";
    const std::string report = "Roof Report\r\n\r\nSection  Area\r\nMAIN     1200.5\r\n\f\r\nPage 2\r\n";
    fuzz::write_seeds_if_asked(
        fuzz::selector_seeds({note, fuzz::read_file(auxfiles_path("DEFMULT.HDR")), report, report}));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::optional<fuzz::Choice> in = fuzz::choose(data, size, 4);
    if (!in)
        return 0;
    switch (in->which) {
    case 0:
        fuzz::write_file(auxfiles_path("HDRNOTE1.TXT"), in->content);
        header_notes_sheet(nullptr, 1);
        break;
    case 1:
        fuzz::write_file(auxfiles_path("DEFMULT.HDR"), in->content);
        header_layout_sheet(nullptr, 1, 0, 0, 0);
        break;
    case 2:
        fuzz::write_file(g_home + "FUZZ.DIR/FUZZ_PRICE.TXT", in->content);
        current_report_name() = "FUZZ_PRICE";
        DialogBoxParamA(reinterpret_cast<HINSTANCE>(1), "ViewReportsDlg", nullptr, ReportListProc, 0);
        break;
    default:
        fuzz::write_file(g_home + "TERMS.TXT", in->content);
        flow_textfile(g_home + "TERMS.TXT");
        break;
    }
    fuzz::forget_boxes();
    return 0;
}
