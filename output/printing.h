#pragma once
// Printing: the program's two printers, the "Printers Settings" dialog,
// text listings on paper and the company logo. Every report, listing, plot,
// quote page and 3D view reaches paper through here; nothing else prints.
//
// How a caller prints (a plot page, the 3D view, a quote page ...):
//
//   HDC dc = GetMyPrinterDC(1, 1);       // the plot printer, landscape
//   if (!dc) return;                      // the failure was shown
//   int w = GetDeviceCaps(dc, HORZRES), h = GetDeviceCaps(dc, VERTRES);
//   DOCINFOA doc{sizeof doc, "Vantrel Document", nullptr, nullptr, 0};
//   StartDocA(dc, &doc);
//   StartPage(dc);
//   ... GDI drawing in device pixels: (0, 0) .. (w, h) is the printable
//   ... area, LOGPIXELSX/Y pixels an inch (300 unless the printer says
//   ... otherwise); or PlayEnhMetaFile(dc, plot, &area)
//   EndPage(dc);                          // more pages: StartPage again
//   EndDoc(dc);                           // off to CUPS or a PDF file
//   DeleteDC(dc);
//
// The printer calls are the platform's (platform/winspool.h). The page is
// recorded and becomes a vector PDF page: lines, arcs and fills stay
// sharp, text stays text in the screen's face, bitmaps become images. A
// document goes to CUPS, or for the "PDF File" printer into the user's
// documents folder; where it went is shown on the prompt line, a failure
// in a message box (output_install), and a PDF file by its full path in a
// box of its own, "The printout was saved as:\n\n<path>", unless a
// PrintedFiles takes it for the operation's closing message. Nothing is
// left behind by a failure.
//
// Plain text (reports, listings): write the text to a stream and pass it
// to print_textfile.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/win32.h"

// While one lives, the PDF files the "PDF File" printer writes are kept
// here instead of each being shown in a box of its own: the operation
// names them in the message with which it ends (saved_as). Scopes nest:
// the files go to the innermost one.
class PrintedFiles {
public:
    PrintedFiles();
    ~PrintedFiles();
    PrintedFiles(const PrintedFiles&) = delete;
    PrintedFiles& operator=(const PrintedFiles&) = delete;
    const std::vector<std::string>& files() const { return files_; }
    void add(std::string file) { files_.push_back(std::move(file)); }
    // "\n\nSaved as:\n<path>" (a line per file), or "" when none.
    std::string saved_as() const;

private:
    std::vector<std::string> files_;
    PrintedFiles* outer_;
};

// ---- The printers ------------------------------------------------------------------
// The settings report_printer (which 0) and plot_printer (which 1) hold
// "device,driver,port"; only the device opens the printer, the rest picks
// the same printer again in the dialog.

// 1 when the device the setting names can be opened, else 0.
int printer_exists(int which);

// A device context for the report (0) or plot (1) printer, turned to
// landscape when `landscape` is 1 and the printer can turn; null (after
// its message) when the printer cannot be opened. The caller deletes it.
HDC GetMyPrinterDC(int landscape, int which);

// Enumerates the printers and runs "PrinterSetupDlg" for both settings;
// with `flag` 1 the plan image window and the world map are disabled while
// it is open. The dialog's result (1 OK, 0 Cancel), or get_printerinfo's 0.
int show_printersetup(HWND owner, int flag);

// The pieces of the dialog.
int get_printerinfo();
void init_printersetup(HWND dialog);
void printersetup_showinfo(HWND dialog, int combo);
void save_printersetup(HWND dialog);
INT_PTR PrinterSetupDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
// Frees the printer list get_printerinfo made.
void free_printerinfo();
// For tests: the n-th allocation of the next get_printerinfo fails (0: none).
void set_printerinfo_allocation_failure(int n);

// Dialog ids: combo 100 (report) and 200 (plot); statics n+2 "Type:",
// n+3 "Where:", n+4 "Comments:", n+5 "Location:"; OK 150, Cancel 151.
enum : int {
    IDC_PRINTER_REPORT = 100,
    IDC_PRINTER_PLOT = 200,
    IDC_PRINTER_OK = 150,
    IDC_PRINTER_CANCEL = 151,
};

// ---- Text printing ------------------------------------------------------------------
// Prints a text stream from its start on the report printer in a 12-point
// font as "Vantrel Document": a form feed starts a new page, the company
// logo tops the first page and each page that starts after a form feed.
// Nothing happens without a report printer.
void print_textfile(std::FILE* stream);
// The page loop of print_textfile on an open document, `lines_per_page`
// lines of `line_height` pixels a page; the font to select at each page.
void print_textpages(HDC dc, std::FILE* stream, int lines_per_page, int line_height, HFONT font);
// Lines a page holds: printable height / line height - 1, within 30..65;
// 55 when the line height is 0.
int text_lines_per_page(int printable_height, int line_height);
// 1 when the line held a form feed; the line loses every newline and form feed.
int strip_formfeed(char* line);
// Draws the company logo (setting companylogo) at the page's top left
// corner, fitted into 10 x 2 line heights; 1 drawn, 0 not.
int print_companylogo(HDC dc, int line_height);

// ---- Start-up -----------------------------------------------------------------------
// Joins printing to the program: the settings' printer test, the notices
// of finished documents (prompt line) and failures (message box), and the
// plot preview's lists as the drawing primitives' preview feed.
void output_install();
