// PDF pages as plan images: rasterising a page, the PDF test, the page
// dialog of multi-page images and the PDF library's shutdown.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "annotations/planimg.h"
#include "annotations/planimg_lib.h"
#include "annotations/planrec.h"
#include "model/message.h"
#include "model/sections.h"
#include "model/storehooks.h"
#include "model/planview_hooks.h"
#include "model/winutil.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/pdf/fsdk.h"
#include "platform/user.h"

namespace {

// An open document, closed when it goes.
struct PdfDocument {
    FSCRT_DOCUMENT doc = nullptr;
    PdfDocument() = default;
    // A copy would close the same document twice.
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;
    ~PdfDocument() { close(); }
    void close()
    {
        if (doc)
            FSPDF_Doc_Close(doc);
        // Makes a second close harmless: planpage_choose closes by hand and the destructor runs
        // afterwards.
        doc = nullptr;
    }
};

// A page, cleared when it goes.
struct PdfPage {
    FSCRT_PAGE page = nullptr;
    PdfPage() = default;
    PdfPage(const PdfPage&) = delete;
    PdfPage& operator=(const PdfPage&) = delete;
    ~PdfPage()
    {
        if (page)
            FSPDF_Page_Clear(page);
    }
};

// Creates the file object of a path and starts loading it: the library's
// result (0 loaded).
FS_RESULT open_document(const char* path, PdfDocument& out)
{
    // A null or empty path never reaches the library; the callers see this as an ordinary failure
    // to open.
    if (!path || !*path)
        return FSCRT_ERRCODE_PARAM;
    FSCRT_BSTR name;
    FSCRT_BStr_Init(&name);
    // The name is handed over with its byte length, without the terminating zero.
    FSCRT_BStr_Set(&name, path, static_cast<FS_DWORD>(std::strlen(path)));
    FSCRT_FILE file = nullptr;
    FS_RESULT r = FSCRT_File_CreateFromFileName(&name, 1, &file);
    // Cleared before the result is tested, so that it is released on failure too.
    FSCRT_BStr_Clear(&name);
    if (r != FSCRT_ERRCODE_SUCCESS)
        return r;
    // On success the document belongs to `out`, whose destructor closes it.
    return FSPDF_Doc_StartLoad(file, nullptr, &out.doc, 0);
}

// Parses a page to the end: true when it finished.
bool parse_page(FSCRT_PAGE page)
{
    FSCRT_PROGRESS progress = nullptr;
    FS_RESULT r = FSPDF_Page_StartParse(page, 0, &progress);
    // A page that finished at once needs no loop. Otherwise parsing is driven on while the library
    // reports more to do, a pause included.
    if (r != FSCRT_ERRCODE_FINISHED && progress) {
        do
            r = FSCRT_Progress_Continue(progress, nullptr);
        while (r == FSCRT_ERRCODE_TOBECONTINUED || r == FSCRT_ERRCODE_PAUSED);
    }
    // The progress object may exist after a failure as well, so its release does not depend on the
    // result.
    if (progress)
        FSCRT_Progress_Release(progress);
    return r == FSCRT_ERRCODE_FINISHED;
}

// Shared by the load and the dialog's preview, and quoted in the message of a page given up;
// pdf_set_time_limit keeps it at 1 or more.
int g_time_limit_ms = 20'000;

// Renders a parsed page through a renderer with the matrix: FINISHED when
// it was drawn to the end (*content_errors then the errors met in its
// content), else the library's failure, or PAUSED when it was given up
// (more than the time limit, or Esc pressed: *late tells which). The
// library draws in a process of its own, so giving up ends its work at
// once.
FS_RESULT render_page(FSCRT_PAGE page, FSCRT_RENDERER renderer, const FSCRT_MATRIX& matrix, bool* late = nullptr,
                      int* content_errors = nullptr)
{
    FSPDF_RENDERCONTEXT context = nullptr;
    if (FSPDF_RenderContext_Create(&context) != FSCRT_ERRCODE_SUCCESS)
        return FSCRT_ERRCODE_ERROR;
    FSPDF_RenderContext_SetMatrix(context, &matrix);
    FSPDF_RenderContext_SetFlags(context, FSPDF_RENDERCONTEXTFLAG_ANTIALIAS);
    FSCRT_PROGRESS progress = nullptr;
    // A steady clock, so that a change of the system time neither shortens nor stretches the
    // limit.
    const auto start = std::chrono::steady_clock::now();
    const auto limit = std::chrono::milliseconds(g_time_limit_ms);
    FS_RESULT r = FSPDF_RenderContext_StartPage(context, renderer, page, 0, &progress);
    // The limit and the key are tested between two slices of drawing, so a page can overrun the
    // limit by the length of one slice.
    while (r == FSCRT_ERRCODE_TOBECONTINUED) {
        const bool too_long = std::chrono::steady_clock::now() - start > limit;
        // The high bit tells that Esc is down at this moment, whichever window has the focus.
        if (too_long || (GetAsyncKeyState(VK_ESCAPE) & 0x8000)) {
            if (late)
                *late = too_long;
            // PAUSED serves as the mark of a drawing given up. When the limit has passed and Esc
            // is down too, `late` is true and the time limit is named.
            r = FSCRT_ERRCODE_PAUSED;
            break;
        }
        r = FSCRT_Progress_Continue(progress, nullptr);
    }
    // Has to be read before the progress object is released.
    if (content_errors)
        *content_errors = progress ? pdfsdk::content_errors(progress) : 0;
    if (progress)
        FSCRT_Progress_Release(progress);
    FSPDF_RenderContext_Release(context);
    // Both good results become FINISHED, so that callers compare with one value only.
    return r == FSCRT_ERRCODE_SUCCESS ? FSCRT_ERRCODE_FINISHED : r;
}

// The message of a page that was not drawn.
void show_render_failure(FS_RESULT r, bool late)
{
    char text[160];
    switch (r) {
    case FSCRT_ERRCODE_PAUSED:
        // The limit is rounded up to whole seconds: 20000 ms gives 20, 1500 ms gives 2 and 1 ms
        // gives 1, never 0.
        if (late)
            std::snprintf(text, sizeof text,
                          "ERROR(pdf_load): The page took longer than %d seconds to draw and was given up.",
                          (g_time_limit_ms + 999) / 1000);
        else
            std::snprintf(text, sizeof text, "ERROR(pdf_load): Drawing the page was cancelled.");
        break;
    case FSCRT_ERRCODE_OUTOFMEMORY:
        std::snprintf(text, sizeof text, "ERROR(pdf_load): The page needs more memory to draw than a plan image may take.");
        break;
    case FSCRT_ERRCODE_UNDECRYPTABLE:
        std::snprintf(text, sizeof text, "ERROR(pdf_load): The PDF is encrypted and its content could not be decrypted.");
        break;
    case FSCRT_ERRCODE_PASSWORD:
        std::snprintf(text, sizeof text, "ERROR(pdf_load): The PDF needs a password to open.");
        break;
    // A missing drawing program is named for either result. With the program present, ERROR says
    // that it could not be run and FILE keeps the first text. These messages are strings, not the
    // fixed buffer, because the program's path can be long.
    case FSCRT_ERRCODE_FILE:
    case FSCRT_ERRCODE_ERROR: {
        // Pages are drawn by a program of their own, installed beside ours.
        bool found = false;
        const std::string program = pdfsdk::drawing_program(&found);
        std::string message = "ERROR(pdf_load): The PDF could not be opened again to draw its page.";
        if (!found)
            message = "ERROR(pdf_load): The page cannot be drawn: the program that draws PDF pages, \"" + program +
                      "\", is missing. Installing Vantrel again puts it there.";
        else if (r == FSCRT_ERRCODE_ERROR)
            message = "ERROR(pdf_load): The page cannot be drawn: the program that draws PDF pages, \"" + program +
                      "\", could not be run. Installing Vantrel again replaces it.";
        show_message(message.c_str());
        return;
    }
    // Callers pass FORMAT to get here for a page that cannot be read or has no usable size.
    default:
        std::snprintf(text, sizeof text, "ERROR(pdf_load): The page could not be drawn: the PDF is damaged.");
        break;
    }
    show_message(text);
}

// The screen's resolution: that of the main window's device context.
void screen_resolution(int& dpi_x, int& dpi_y)
{
    HWND main = main_window();
    HDC dc = GetDC(main);
    // 96, the standard Windows resolution, stands in when no device context can be had.
    dpi_x = dc ? GetDeviceCaps(dc, LOGPIXELSX) : 96;
    dpi_y = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc)
        ReleaseDC(main, dc);
}

// Half is added to the magnitude, so 2.5 gives 3 and -2.5 gives -3; a plain floor(v + 0.5) would
// give -2 for the latter.
std::int32_t round_half_away(double v) { return static_cast<std::int32_t>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

}  // namespace

// ---- Rasterising a page ----------------------------------------------------------------

PDF_RASTER_SIZE pdf_raster_size(double w_pt, double h_pt, int dpi_x, int dpi_y)
{
    PDF_RASTER_SIZE s;
    const double shorter = std::min(w_pt, h_pt), longer = std::max(w_pt, h_pt);
    // The limits are in points, 72 to the inch: 2592 is 36 inches and 7776 is 108. A page of 612 x
    // 792 gets zoom 2592 / 612, about 4.235, and at 96 dpi becomes 3456 x 4472 pixels. A page
    // whose short side reaches 2592 keeps zoom 1.
    if (shorter > 0 && longer > 0 && shorter < 2592.0) {
        s.zoom = 2592.0 / shorter;
        // Long strips are held by their long side instead: 612 x 3000 would reach about 12706
        // points, so the zoom falls to 7776 / 3000 = 2.592 and the short side stays under 36
        // inches.
        if (s.zoom * longer > 7776.0)
            s.zoom = 7776.0 / longer;
    }
    s.width = round_half_away(dpi_x * w_pt / 72.0 * s.zoom);
    s.height = round_half_away(dpi_y * h_pt / 72.0 * s.zoom);
    return s;
}

PLAN_PIXELS pdf_load(const char* path, int page, std::int32_t* width, std::int32_t* height, double* x_dpi,
                     double* y_dpi, std::int32_t* multi_page, std::int32_t* orientation_normal,
                     std::int32_t* page_choice, std::int32_t* drawn_page)
{
    *width = *height = 0;
    *x_dpi = *y_dpi = 0.0;
    *multi_page = 0;
    *orientation_normal = 1;
    *page_choice = 0;
    // Returned on each path; callers read an empty one as failure, so it must be emptied again
    // when a later step fails.
    PLAN_PIXELS rgb;
    PdfDocument doc;
    if (const FS_RESULT opened = open_document(path, doc); opened != FSCRT_ERRCODE_SUCCESS) {
        show_render_failure(opened == FSCRT_ERRCODE_PARAM ? FSCRT_ERRCODE_FORMAT : opened, false);
        return rgb;
    }
    FS_INT32 count = 0;
    if (FSPDF_Doc_CountPages(doc.doc, &count) != FSCRT_ERRCODE_SUCCESS || count < 1) {
        show_message("ERROR(pdf_load): The PDF has no pages: there is nothing in it to draw.");
        return rgb;
    }
    // Pages count from 1 here. With 5 pages, 0 gives 1, 3 stays 3 and 9 gives 5.
    const int index = page > 0 ? std::min(page, static_cast<int>(count)) : 1;
    // Set before the drawing, so the caller learns the page number even when drawing fails.
    if (drawn_page)
        *drawn_page = index;
    // Declared after the document, so it is cleared before the document is closed.
    PdfPage pg;
    FS_FLOAT w_pt = 0, h_pt = 0;
    // The library counts pages from 0. The order matters: the size is asked for only after the
    // page was fetched and parsed.
    if (FSPDF_Doc_GetPage(doc.doc, index - 1, &pg.page) != FSCRT_ERRCODE_SUCCESS || !parse_page(pg.page) ||
        FSPDF_Page_GetSize(pg.page, &w_pt, &h_pt) != FSCRT_ERRCODE_SUCCESS) {
        show_render_failure(FSCRT_ERRCODE_FORMAT, false);
        return rgb;
    }
    int dpi_x = 96, dpi_y = 96;
    screen_resolution(dpi_x, dpi_y);
    // The resolution reported at the end comes from these rounded pixels rather than from the
    // zoom: 3456 pixels over 612 points is 3456 * 72 / 612, about 406.6 dpi.
    const PDF_RASTER_SIZE size = pdf_raster_size(w_pt, h_pt, dpi_x, dpi_y);
    // Also ensures that neither side in points is zero when the resolution is worked out by
    // division below.
    if (size.width <= 0 || size.height <= 0) {
        show_render_failure(FSCRT_ERRCODE_FORMAT, false);
        return rgb;
    }

    // The page is drawn straight into the picture's own buffer, red, green
    // and blue, so it is held once: the buffer is not touched before the
    // drawing's rows arrive in it (the drawing process lets each band of
    // its own go as it is taken).
    try {
        // Widened before multiplying, so that the product is not formed in 32 bits. A page of 3456
        // x 4472 pixels takes 46,365,696 bytes.
        rgb.resize(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) * 3);
    } catch (const std::bad_alloc&) {
        show_message("ERROR(pdf_load): malloc() failed.");
        return rgb;
    }
    FSCRT_BITMAP bitmap = nullptr;
    // The bitmap works in the vector's memory, so the vector must not be resized while the bitmap
    // exists. The row length is width * 3 without padding, as the record's pixels are laid out.
    if (FSCRT_Bitmap_Create(size.width, size.height, FSCRT_BITMAPFORMAT_24BPP_RGB, rgb.data(), size.width * 3,
                            &bitmap) != FSCRT_ERRCODE_SUCCESS) {
        show_message("ERROR(pdf_load): malloc() failed.");
        // Swapping with an empty vector gives the memory back, while clear() would keep the
        // capacity.
        PLAN_PIXELS().swap(rgb);
        return rgb;
    }
    // No white fill first: the page covers the whole bitmap, paper and all.
    FSCRT_MATRIX matrix;
    // Starts as a failure, so that a matrix or renderer that cannot be made ends in a message as
    // well.
    FS_RESULT drawn = FSCRT_ERRCODE_ERROR;
    bool late = false;
    int content_errors = 0;
    if (FSPDF_Page_GetMatrix(pg.page, 0, 0, size.width, size.height, 0, &matrix) == FSCRT_ERRCODE_SUCCESS) {
        FSCRT_RENDERER renderer = nullptr;
        if (FSCRT_Renderer_CreateOnBitmap(bitmap, &renderer) == FSCRT_ERRCODE_SUCCESS) {
            drawn = render_page(pg.page, renderer, matrix, &late, &content_errors);
            FSCRT_Renderer_Release(renderer);
        }
    }
    // Released before the vector is scanned or emptied, since it points into the vector's memory.
    FSCRT_Bitmap_Release(bitmap);
    // A page that failed to draw is not passed off as a blank sheet, nor
    // is one whose damaged content left nothing of it on the paper.
    const bool blank = drawn == FSCRT_ERRCODE_FINISHED && content_errors > 0 &&
                       std::all_of(rgb.begin(), rgb.end(), [](std::uint8_t v) { return v == 255; });
    // An all-white page without content errors counts as a real blank sheet and is kept. The scan
    // of the bytes runs only when errors were met.
    if (drawn != FSCRT_ERRCODE_FINISHED || blank) {
        if (blank) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "ERROR(pdf_load): Page %d of the PDF is damaged: nothing of it could be drawn.", index);
            show_message(text);
        } else {
            show_render_failure(drawn, late);
        }
        PLAN_PIXELS().swap(rgb);
        return rgb;
    }
    *width = size.width;
    *height = size.height;
    *x_dpi = size.width * 72.0 / w_pt;
    *y_dpi = size.height * 72.0 / h_pt;
    // Set only after a successful drawing; a document of one page leaves both at 0.
    if (count >= 2)
        *multi_page = *page_choice = 1;
    // What the user should know of the page shown, in one message.
    std::string told;
    // `page` is the number asked for and `index` the one drawn. Asking for 9 of 5 pages draws page
    // 5 and says so; a number below 1 becomes page 1 without a warning.
    if (page > count)
        told += "The PDF has " + std::to_string(count) + (count == 1 ? " page" : " pages") + ", so there is no page " +
                std::to_string(page) + ": its last page, page " + std::to_string(index) +
                ", is shown and stored instead.";
    // A space is put in front only when the page warning is already there, so both can share one
    // message.
    if (content_errors > 0)
        told += std::string(told.empty() ? "" : " ") + "Page " + std::to_string(index) +
                " of the PDF is damaged and was drawn only in part: some of it may be missing.";
    if (!told.empty())
        show_message(("WARNING(pdf_load): " + told).c_str());
    return rgb;
}

int pdf_probe(const char* path)
{
    PdfDocument doc;
    // Only opening is tested: a file whose pages turn out to be damaged can still answer 1. The
    // document is closed on return.
    return open_document(path, doc) == FSCRT_ERRCODE_SUCCESS ? 1 : 0;
}

int pdf_open_result(const char* path)
{
    PdfDocument doc;
    return open_document(path, doc);
}

// Zero and negative values become 1 ms, so the limit cannot be switched off this way.
void pdf_set_time_limit(int milliseconds) { g_time_limit_ms = std::max(1, milliseconds); }

void pdf_shutdown()
{
    // The PDF module is taken down before the library manager it runs under.
    FSCRT_PDFModule_Finalize();
    FSCRT_Library_DestroyMgr();
}

// ---- The page dialog --------------------------------------------------------------------

namespace {

// Control numbers of the PlanPageDlg dialog; they have to agree with its template.
enum : int {
    PP_NAME = 100,
    PP_PREVIEW = 101,
    PP_PREVIOUS = 102,
    PP_PAGE = 103,
    PP_NEXT = 104,
    PP_OK = 105,
    PP_CANCEL = 106,
};

constexpr const char* NO_PREVIEW = "Preview Not Available";

struct PAGEDLG_STATE {
    // Borrowed: the PdfDocument in planpage_choose owns it and must outlive the dialog.
    FSCRT_DOCUMENT doc = nullptr;  // null for the own image
    int page_count = 1;
    int start_page = 1;
    std::string name;
    // Owned by this state and freed through delete_preview.
    HBITMAP preview = nullptr;
    int preview_width = 0, preview_height = 0;
    bool rendered = false;  // the preview bitmap holds a page
    // Counted from 1, and meaningful only when the dialog ended with OK.
    int chosen = 1;
};

// How the dialog procedure finds its state; planpage_choose sets it only while the dialog runs.
PAGEDLG_STATE* g_pagedlg = nullptr;

void delete_preview(PAGEDLG_STATE& s)
{
    if (s.preview)
        DeleteObject(s.preview);
    // Makes the call repeatable: the dialog frees the bitmap when it closes, and planpage_choose
    // calls again in case it did not.
    s.preview = nullptr;
}

void write_centred(HDC dc, const RECT& r, const char* text)
{
    const int old_mode = SetBkMode(dc, TRANSPARENT);
    const COLORREF old_colour = SetTextColor(dc, RGB(0, 0, 0));
    // DrawTextA takes a rectangle it may write to, so it gets a copy.
    RECT box = r;
    DrawTextA(dc, text, -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SetTextColor(dc, old_colour);
    SetBkMode(dc, old_mode);
}

// Draws the selected page into the preview bitmap.
void render_preview(HWND dialog, PAGEDLG_STATE& s)
{
    // Without a bitmap there is nothing to draw into; WM_DRAWITEM then writes the notice itself.
    if (!s.preview)
        return;
    HCURSOR old_cursor = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HGDIOBJ old_bitmap = SelectObject(mem, s.preview);
    const RECT all{0, 0, s.preview_width, s.preview_height};
    FillRect(mem, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    s.rendered = false;
    // No selection is reported as -1, which gives page 0 and is skipped below.
    const int page = static_cast<int>(SendDlgItemMessageA(dialog, PP_PAGE, CB_GETCURSEL, 0, 0)) + 1;
    // The program's own image has no document, so its pages can be chosen but the preview shows
    // the notice.
    if (s.doc && page >= 1) {
        PdfPage pg;
        FS_FLOAT w_pt = 0, h_pt = 0;
        if (FSPDF_Doc_GetPage(s.doc, page - 1, &pg.page) == FSCRT_ERRCODE_SUCCESS && parse_page(pg.page) &&
            FSPDF_Page_GetSize(pg.page, &w_pt, &h_pt) == FSCRT_ERRCODE_SUCCESS && w_pt > 0 && h_pt > 0) {
            // Fitted into the area less 20 pixels a side, aspect kept, centred.
            const int W = s.preview_width, H = s.preview_height;
            const double ratio = static_cast<double>(h_pt) / w_pt;
            int width = 0, height = 0;
            // The page's height over width is compared with the area's to find the side that
            // limits it. In an area of 240 x 340, a page of 612 x 792 has ratio 1.294 against 300
            // / 200 = 1.5, so the width becomes 200 and the height 258, placed at (20, 41).
            if (ratio > static_cast<double>(H - 40) / (W - 40)) {
                height = H - 40;
                width = static_cast<int>(height / ratio);
            } else {
                width = W - 40;
                height = static_cast<int>(ratio * width);
            }
            FSCRT_MATRIX matrix;
            FSCRT_RENDERER renderer = nullptr;
            // An area of 40 pixels or less leaves no room inside the margins, and the notice is
            // shown instead.
            if (width > 0 && height > 0 &&
                FSPDF_Page_GetMatrix(pg.page, (W - width) / 2, (H - height) / 2, width, height, 0, &matrix) ==
                    FSCRT_ERRCODE_SUCCESS &&
                FSCRT_Renderer_CreateOnWindowsDC(mem, &renderer) == FSCRT_ERRCODE_SUCCESS) {
                // The load's time limit and Esc apply here too, but the reason for giving up is
                // not asked for: the preview just shows the notice.
                s.rendered = render_page(pg.page, renderer, matrix) == FSCRT_ERRCODE_FINISHED;
                FSCRT_Renderer_Release(renderer);
            }
        }
    }
    if (!s.rendered)
        write_centred(mem, all, NO_PREVIEW);
    // A bitmap can be selected into only one device context at a time. It must be out of this one
    // before UpdateWindow below makes WM_DRAWITEM select it into another.
    SelectObject(mem, old_bitmap);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    // No erasing first, since the bitmap covers the control; UpdateWindow then paints at once
    // rather than when the queue is empty.
    InvalidateRect(GetDlgItem(dialog, PP_PREVIEW), nullptr, FALSE);
    UpdateWindow(dialog);
    SetCursor(old_cursor);
}

void step_page(HWND dialog, PAGEDLG_STATE& s, int delta)
{
    const int sel = static_cast<int>(SendDlgItemMessageA(dialog, PP_PAGE, CB_GETCURSEL, 0, 0));
    const int next = sel + delta;
    // At the first or last page, or with nothing selected, the step does nothing; it does not wrap
    // round.
    if (sel < 0 || next < 0 || next >= s.page_count)
        return;
    SendDlgItemMessageA(dialog, PP_PAGE, CB_SETCURSEL, static_cast<WPARAM>(next), 0);
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the preview has to be drawn by hand.
    render_preview(dialog, s);
}

INT_PTR PlanPageDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam)
{
    PAGEDLG_STATE* s = g_pagedlg;
    // Without a state there is nothing to work on, and the dialog's default handling applies.
    if (!s)
        return FALSE;
    switch (msg) {
    case WM_INITDIALOG: {
        center_window(dialog);
        SetDlgItemTextA(dialog, PP_NAME, s->name.c_str());
        RECT area{};
        GetClientRect(GetDlgItem(dialog, PP_PREVIEW), &area);
        s->preview_width = area.right - area.left;
        s->preview_height = area.bottom - area.top;
        HDC screen = GetDC(nullptr);
        // Made to match the screen: a bitmap made to match a fresh memory context would be
        // monochrome.
        if (s->preview_width > 0 && s->preview_height > 0)
            s->preview = CreateCompatibleBitmap(screen, s->preview_width, s->preview_height);
        ReleaseDC(nullptr, screen);
        for (int i = 1; i <= s->page_count; ++i) {
            char text[16];
            std::snprintf(text, sizeof text, "%d", i);
            SendDlgItemMessageA(dialog, PP_PAGE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        }
        // Brings a stored page number into the list: with 5 pages, 0 starts at 1 and 9 at 5. The
        // combo box counts from 0, hence the 1 taken off below.
        const int start = std::clamp(s->start_page, 1, std::max(1, s->page_count));
        SendDlgItemMessageA(dialog, PP_PAGE, CB_SETCURSEL, static_cast<WPARAM>(start - 1), 0);
        // Posted rather than called, so that the slow first drawing waits until the dialog has
        // been set up.
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(PP_PAGE, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, PP_PAGE)));
        SetFocus(GetDlgItem(dialog, PP_PAGE));
        // FALSE keeps the focus set just above; TRUE would let the dialog manager place it.
        return FALSE;
    }
    case WM_DRAWITEM: {
        const auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
        if (!di || di->CtlID != PP_PREVIEW)
            return FALSE;
        if (s->preview) {
            HDC mem = CreateCompatibleDC(di->hDC);
            HGDIOBJ old = SelectObject(mem, s->preview);
            BitBlt(di->hDC, di->rcItem.left, di->rcItem.top, di->rcItem.right - di->rcItem.left,
                   di->rcItem.bottom - di->rcItem.top, mem, 0, 0, SRCCOPY);
            SelectObject(mem, old);
            DeleteDC(mem);
        } else {
            // Paints the notice straight into the control when no bitmap could be made.
            FillRect(di->hDC, &di->rcItem, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            write_centred(di->hDC, di->rcItem, NO_PREVIEW);
        }
        return TRUE;
    }
    case WM_CLOSE:
        delete_preview(*s);
        EndDialog(dialog, 0);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case PP_PREVIOUS:
            step_page(dialog, *s, -1);
            return TRUE;
        case PP_NEXT:
            step_page(dialog, *s, 1);
            return TRUE;
        case PP_PAGE:
            if (HIWORD(wparam) == CBN_SELCHANGE)
                render_preview(dialog, *s);
            return TRUE;
        case PP_OK:
        // The dialog manager sends IDOK for Enter and IDCANCEL for Esc, so the keys work like the
        // buttons.
        case IDOK:
            // Read while the combo box still exists, and turned from the list's count from 0 into
            // a page number.
            s->chosen = static_cast<int>(SendDlgItemMessageA(dialog, PP_PAGE, CB_GETCURSEL, 0, 0)) + 1;
            delete_preview(*s);
            EndDialog(dialog, 1);
            return TRUE;
        case PP_CANCEL:
        case IDCANCEL:
            delete_preview(*s);
            EndDialog(dialog, 0);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

}  // namespace

int planpage_choose(HWND parent, int* page, int guard)
{
    // 0 means that no dialog was run; once it has been run the answer is 1, even after Cancel.
    if (!page || !project_flags().project_open || !plan_ismultipage())
        return 0;
    PAGEDLG_STATE state;
    PdfDocument doc;
    PLANIMG_REC img;
    // A library image is opened again from its file, since its record keeps the name but no open
    // document. Otherwise the page count and the path come from the program's own image.
    if (image_getstate(&img)) {
        if (open_document(img.name.c_str(), doc) != FSCRT_ERRCODE_SUCCESS)
            return 0;
        FS_INT32 count = 0;
        FSPDF_Doc_CountPages(doc.doc, &count);
        state.doc = doc.doc;
        state.page_count = count;
        state.start_page = *page;
        state.name = img.name;
    } else {
        const PLAN_REC& own = plan_rec();
        state.page_count = own.page_count;
        state.start_page = own.page;
        state.name = own.path;
    }
    // A modal dialog disables only its parent, so the plan window and the world map are switched
    // off separately while it is up.
    if (guard) {
        enable_planwindow(0);
        worldmap_enable(0);
    }
    // The former pointer is kept and put back, so that a dialog opened within another leaves the
    // outer one its state.
    PAGEDLG_STATE* outer = g_pagedlg;
    g_pagedlg = &state;
    const INT_PTR result =
        DialogBoxParamA(reinterpret_cast<HINSTANCE>(1), "PlanPageDlg", parent, PlanPageDlgProc, 0);
    g_pagedlg = outer;
    delete_preview(state);
    if (guard) {
        enable_planwindow(1);
        worldmap_enable(1);
    }
    doc.close();
    // Written only on OK, so after Cancel the caller's page number is unchanged.
    if (result == 1)
        *page = state.chosen;
    return 1;
}
