// Printer device contexts and their documents: pages are recorded, played
// into a temporary PDF at EndPage, and the PDF is delivered at EndDoc.
#include <fcntl.h>
#include <stdlib.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/print/pdf.h"
#include "platform/print/spooler.h"
#include "platform/winspool.h"

namespace gdi {

// What a printer DC carries besides its drawing state. The printer, size, copies and abort
// procedure last as long as the DC; the rest belongs to one document. discard() resets that part,
// so the same DC can start another document.
struct PrinterJob {
    print::Printer printer;
    print::PageSize size;
    int copies = 1;
    ABORTPROC abort = nullptr;
    // The open document.
    bool open = false;
    bool page_open = false;
    int pages = 0;
    std::string title;
    std::string temp;  // the PDF being written
    std::unique_ptr<print::PdfWriter> pdf;

    ~PrinterJob() { discard(); }
    // Ends the document, leaving nothing behind.
    void discard()
    {
        // The writer goes before the file is removed, since cairo may still write to the file
        // while its surface is destroyed. An empty temp means there is no file to remove, or that
        // it was already moved to its destination.
        pdf.reset();
        if (!temp.empty())
            unlink(temp.c_str());
        temp.clear();
        open = page_open = false;
        pages = 0;
    }
};

}  // namespace gdi

using namespace gdi;

namespace {

int g_last_job = 0;

// An inch is 2540 hundredths of a millimetre: 21000 (210 mm) at 600 dots an inch is 4960.6,
// rounded to 4961.
int px(long long hundredths_mm, int dpi) { return static_cast<int>(std::llround(hundredths_mm * dpi / 2540.0)); }

print::PageSize page_size(const print::Sheet& sheet, const DEVMODEA& dm)
{
    // DEVMODE gives paper sizes in tenths of a millimetre and the sheet in hundredths, hence the
    // factor of 10. Zero or negative fields fall back to the sheet; a negative dmPrintQuality is
    // one of the named qualities, not a resolution.
    long long w = dm.dmPaperWidth > 0 ? dm.dmPaperWidth * 10LL : sheet.width;
    long long h = dm.dmPaperLength > 0 ? dm.dmPaperLength * 10LL : sheet.length;
    int dpi_x = dm.dmPrintQuality > 0 ? dm.dmPrintQuality : sheet.dpi_x;
    int dpi_y = dm.dmYResolution > 0 ? dm.dmYResolution : dpi_x;
    long long left = sheet.left, top = sheet.top, right = sheet.right, bottom = sheet.bottom;
    if (dm.dmOrientation == DMORIENT_LANDSCAPE) {
        // The sheet turned a quarter to the left: its right edge on top.
        std::swap(w, h);
        // Copies are needed because each margin is overwritten while another still has to read it.
        // The upright top margin becomes the left one, and the left becomes the bottom.
        long long l = left, t = top, r = right, b = bottom;
        left = t;
        top = r;
        right = b;
        bottom = l;
        std::swap(dpi_x, dpi_y);
    }
    print::PageSize size;
    DeviceCaps& c = size.caps;
    c.technology = DT_RASPRINTER;
    c.logpixelsx = dpi_x;
    c.logpixelsy = dpi_y;
    c.physical_width = px(w, dpi_x);
    c.physical_height = px(h, dpi_y);
    c.physical_offset_x = px(left, dpi_x);
    c.physical_offset_y = px(top, dpi_y);
    // Never below 1, even when the margins are wider than the paper. A sheet 4961 pixels wide with
    // margins of 100 on each side leaves 4761.
    c.horzres = std::max(1, c.physical_width - c.physical_offset_x - px(right, dpi_x));
    c.vertres = std::max(1, c.physical_height - c.physical_offset_y - px(bottom, dpi_y));
    c.bitspixel = 24;
    c.rastercaps = RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB | RC_SCALING;
    // Taken from the paper size rather than the rounded pixels: 21000 gives 595.28 points.
    size.width_pt = w * 72.0 / 2540.0;
    size.height_pt = h * 72.0 / 2540.0;
    return size;
}

std::shared_ptr<EnhMetaFile> blank_page(const DeviceCaps& caps)
{
    auto page = std::make_shared<EnhMetaFile>();
    page->caps = caps;
    page->frame = RECT{0, 0, caps.horzres, caps.vertres};
    return page;
}

// Null for an unknown handle and for a DC without a printer. dc_out is filled in either way. The
// pointer is borrowed from the DC.
PrinterJob* job_of(HDC hdc, Dc** dc_out = nullptr)
{
    Dc* dc = find_dc(hdc);
    if (dc_out)
        *dc_out = dc;
    return dc && dc->printer ? dc->printer.get() : nullptr;
}

// A new page starts from the DC's state as it is: selected objects, colours,
// modes and position become the page's first records.
void record_state(HDC hdc, const Dc& dc)
{
    // A copy, because dc refers to the live DC that the calls below change through hdc.
    DcState s = dc.state;
    SelectObject(hdc, reinterpret_cast<HGDIOBJ>(s.pen));
    SelectObject(hdc, reinterpret_cast<HGDIOBJ>(s.brush));
    SelectObject(hdc, reinterpret_cast<HGDIOBJ>(s.font));
    SetTextColor(hdc, s.text_colour);
    SetBkColor(hdc, s.bk_colour);
    SetBkMode(hdc, s.bk_mode);
    SetROP2(hdc, s.rop2);
    SetTextAlign(hdc, s.text_align);
    SetStretchBltMode(hdc, s.stretch_mode);
    SetPolyFillMode(hdc, s.poly_fill_mode);
    SetBrushOrgEx(hdc, s.brush_org.x, s.brush_org.y, nullptr);
    MoveToEx(hdc, s.pos.x, s.pos.y, nullptr);
}

// Tells the user, then drops the document with its temporary file. The callers only have to return
// SP_ERROR.
void fail(PrinterJob& job, const std::string& reason)
{
    print::notify("Could not print \"" + job.title + "\" on " + job.printer.name + ": " + reason, true);
    job.discard();
}

}  // namespace

HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR, const DEVMODEA* mode)
{
    if (driver && strcasecmp(driver, "DISPLAY") == 0)
        return gdi_create_screen_dc();
    auto printer = print::find_printer(device ? device : "");
    if (!printer) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return nullptr;
    }
    print::Sheet sheet = print::default_sheet(*printer);
    // The printer's own settings come first and the caller's are merged over them. Both lines read
    // *printer, so they must stay ahead of the move into the job.
    DEVMODEA dm = print::printer_devmode(*printer, sheet);
    if (mode)
        print::merge_devmode(dm, *mode);
    auto job = std::make_shared<PrinterJob>();
    job->printer = std::move(*printer);
    job->size = page_size(sheet, dm);
    job->copies = std::max<int>(1, dm.dmCopies);
    auto dc = std::make_unique<Dc>();
    dc->kind = DcKind::Device;
    dc->caps = job->size.caps;
    // Drawing done outside a page lands in this recording, which StartPage replaces, so it is not
    // printed.
    dc->recording = blank_page(dc->caps);
    dc->printer = std::move(job);
    return new_dc(std::move(dc));
}

int StartDocA(HDC hdc, const DOCINFOA* doc)
{
    PrinterJob* job = job_of(hdc);
    if (!job || job->open)
        return SP_ERROR;
    // Set before anything can fail, since fail() names the document in its message.
    job->title = doc && doc->lpszDocName && *doc->lpszDocName ? doc->lpszDocName : "Document";
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vantrel-print-XXXXXX.pdf";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // The 4 is the length of ".pdf", which must stay behind the random part. The call writes the
    // chosen name into the buffer. Only the name is needed, so the descriptor is closed and cairo
    // opens the file by its path.
    int fd = mkostemps(name.data(), 4, O_CLOEXEC);
    if (fd < 0) {
        fail(*job, std::string("no temporary file: ") + std::strerror(errno));
        return SP_ERROR;
    }
    close(fd);
    // Stored before the PDF is created, so that a failure there still removes the file.
    job->temp = name.data();
    job->pdf = print::PdfWriter::create(job->temp, job->size, job->title);
    if (!job->pdf) {
        fail(*job, "cannot write a PDF");
        return SP_ERROR;
    }
    job->open = true;
    job->pages = 0;
    return ++g_last_job;
}

int StartPage(HDC hdc)
{
    Dc* dc = nullptr;
    PrinterJob* job = job_of(hdc, &dc);
    if (!job || !job->open)
        return SP_ERROR;
    // The fresh recording must be in place before record_state, or the state would go into the old
    // one.
    dc->recording = blank_page(dc->caps);
    record_state(hdc, *dc);
    job->page_open = true;
    return 1;
}

int EndPage(HDC hdc)
{
    Dc* dc = nullptr;
    PrinterJob* job = job_of(hdc, &dc);
    if (!job || !job->open || !job->page_open)
        return SP_ERROR;
    job->page_open = false;
    // Takes the finished recording and gives the DC a blank one, so anything the abort procedure
    // draws stays out of this page.
    auto page = dc->recording;
    dc->recording = blank_page(dc->caps);
    if (job->abort && !job->abort(hdc, 0)) {
        job->discard();
        return SP_APPABORT;
    }
    // One page that cannot be written ends the whole document.
    if (!job->pdf->add_page(*page, job->size)) {
        fail(*job, "cannot write the PDF");
        return SP_ERROR;
    }
    ++job->pages;
    return 1;
}

int EndDoc(HDC hdc)
{
    PrinterJob* job = job_of(hdc);
    if (!job || !job->open)
        return SP_ERROR;
    // A page left open is ended here. If that fails, EndPage has already discarded the document.
    if (job->page_open && EndPage(hdc) <= 0)
        return SP_ERROR;
    std::string error;
    // The PDF is complete only after finish(), so delivery has to wait for it.
    if (!job->pdf->finish(error)) {
        fail(*job, error);
        return SP_ERROR;
    }
    job->pdf.reset();
    // A document without pages is not delivered, but it counts as success for the caller.
    if (job->pages == 0) {
        print::notify("Nothing printed: \"" + job->title + "\" has no pages.", false);
        job->discard();
        return 1;
    }
    std::string where, file;
    if (!print::deliver(job->printer, job->temp, job->title, job->copies, where, file, error)) {
        fail(*job, error);
        return SP_ERROR;
    }
    // Clearing the name keeps discard() from deleting the delivered file. For other printers the
    // temporary file is removed once deliver() has returned.
    if (job->printer.to_file)
        job->temp.clear();  // moved into place
    print::notify(where, false, file);
    job->discard();
    return 1;
}

int AbortDoc(HDC hdc)
{
    PrinterJob* job = job_of(hdc);
    if (!job || !job->open)
        return SP_ERROR;
    job->discard();
    return 1;
}

int SetAbortProc(HDC hdc, ABORTPROC proc)
{
    PrinterJob* job = job_of(hdc);
    if (!job)
        return SP_ERROR;
    // Stays set for later documents on this DC; EndPage calls it once a page, and a zero result
    // cancels the document.
    job->abort = proc;
    return 1;
}

// All sizes and offsets are in device pixels: horzres and vertres cover the printable area, the
// paper sizes the whole sheet.
PRINTER_PAGE printer_page(HDC dc)
{
    PRINTER_PAGE p;
    p.horzres = GetDeviceCaps(dc, HORZRES);
    p.vertres = GetDeviceCaps(dc, VERTRES);
    p.offset_x = GetDeviceCaps(dc, PHYSICALOFFSETX);
    p.offset_y = GetDeviceCaps(dc, PHYSICALOFFSETY);
    p.paper_width = GetDeviceCaps(dc, PHYSICALWIDTH);
    p.paper_height = GetDeviceCaps(dc, PHYSICALHEIGHT);
    p.dpi_x = GetDeviceCaps(dc, LOGPIXELSX);
    p.dpi_y = GetDeviceCaps(dc, LOGPIXELSY);
    return p;
}
