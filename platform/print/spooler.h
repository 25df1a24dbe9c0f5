#pragma once
// The printers behind the Win32 spooler calls: CUPS destinations and the
// "PDF File" printer, what sheet each prints on, and where a finished PDF
// goes.
#include <optional>
#include <string>
#include <vector>

#include "platform/winspool.h"

namespace print {

inline constexpr const char* PDF_FILE_PRINTER = "PDF File";

struct Printer {
    std::string name;
    std::string server;    // empty for the local server's printers
    std::string port;      // device URI; the output folder for "PDF File"
    std::string driver;    // make and model
    std::string comment;
    std::string location;
    bool to_file = false;  // writes PDF files ("PDF File", test printers)
    bool is_default = false;
};

// The sheet and resolution a printer prints on unless a device mode says
// otherwise; lengths in hundredths of a millimetre.
struct Sheet {
    int dpi_x = 300, dpi_y = 300;
    int width = 21590, length = 27940;  // Letter
    int left = 635, right = 635, top = 635, bottom = 635;  // a quarter inch
};

// "PDF File": PDF files into the documents folder.
Printer pdf_file_printer();

// Every printer the system offers, the default one first marked; false
// when the list cannot be had (tests only: the system always has "PDF File").
bool list_printers(std::vector<Printer>& out);
// The printer of that name (compared ignoring case), the first of them.
std::optional<Printer> find_printer(const std::string& name);
std::string default_printer_name();
Sheet default_sheet(const Printer& printer);

// A printer's device mode with its default sheet, and a device mode's
// fields merged into another (those `in` names and supports).
DEVMODEA printer_devmode(const Printer& printer, const Sheet& sheet);
void merge_devmode(DEVMODEA& dm, const DEVMODEA& in);

// The driver as a file name: no folder or extension separators, no commas.
std::string driver_file_name(const std::string& driver);

// Hands a finished PDF to the printer: into the documents folder for a
// file printer, else to CUPS. `where` says where it went in a few words,
// `file` is the PDF a file printer wrote (full path; empty for CUPS);
// false with the reason in `error`. The PDF at `pdf` is left in place
// (the caller removes its temporary file).
bool deliver(const Printer& printer, const std::string& pdf, const std::string& title, int copies,
             std::string& where, std::string& file, std::string& error);

// The folder "PDF File" writes into: XDG_DOCUMENTS_DIR, else the home folder.
std::string documents_folder();
// The first free name "<title>.pdf", "<title> (2).pdf", ... in `folder`.
std::string free_pdf_name(const std::string& folder, const std::string& title);

void notify(const std::string& line, bool failed, const std::string& file = {});

}  // namespace print
