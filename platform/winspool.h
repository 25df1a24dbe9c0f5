#pragma once
// Printing, with Win32 names and semantics: the printers the system offers,
// their device modes and drivers, printer device contexts and documents.
//
// The printers are the CUPS destinations of the CUPS server in force
// (CUPS_SERVER or the client's configuration) and, always, "PDF File",
// which writes each document as a PDF file into the user's documents
// folder (XDG_DOCUMENTS_DIR, else the home folder), named after the
// document and never overwriting one: "Report.pdf", "Report (2).pdf", ...
//
// A printer DC records each page (StartPage .. EndPage) in the layer's own
// metafile recording and, at EndPage, plays it as vectors onto a PDF page:
// lines, arcs, polygons and fills as paths, text as text in the same face
// the screen uses, bitmaps as images. EndDoc hands the PDF to CUPS or moves
// it into place; until then it is a temporary file, removed by AbortDoc,
// by a failure, or when the DC is deleted with the document still open.
//
// A printer DC's coordinates are device pixels of the printable area:
// GetDeviceCaps answers LOGPIXELSX/Y (the destination's resolution, 300
// dpi when it names none), HORZRES/VERTRES (the printable area),
// PHYSICALWIDTH/HEIGHT (the sheet) and PHYSICALOFFSETX/Y (the printable
// area's corner on the sheet). The sheet is the destination's default
// media (the system's paper size for "PDF File"; Letter when none is
// known), turned by the device mode's orientation.
//
// Talking to CUPS never waits long: an unreachable server answers as one
// with no printers (connections give up after a few seconds).
#include <functional>
#include <string>
#include <vector>

#include "platform/win32.h"

// ---- Printer records ----------------------------------------------------------------
inline constexpr int CCHDEVICENAME = 32;
inline constexpr int CCHFORMNAME = 32;

// The fields of a device mode this layer reads and writes.
struct DEVMODEA {
    BYTE dmDeviceName[CCHDEVICENAME];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    WORD dmSize;
    WORD dmDriverExtra;
    DWORD dmFields;
    short dmOrientation;
    short dmPaperSize;
    short dmPaperLength;  // tenths of a millimetre
    short dmPaperWidth;   // tenths of a millimetre
    short dmScale;
    short dmCopies;
    short dmDefaultSource;
    short dmPrintQuality;  // dots per inch (horizontal) when positive
    short dmColor;
    short dmDuplex;
    short dmYResolution;   // dots per inch (vertical)
    short dmTTOption;
    short dmCollate;
    BYTE dmFormName[CCHFORMNAME];
};
using PDEVMODEA = DEVMODEA*;
using LPDEVMODEA = DEVMODEA*;

inline constexpr DWORD DM_ORIENTATION = 0x00000001;
inline constexpr DWORD DM_PAPERSIZE = 0x00000002;
inline constexpr DWORD DM_PAPERLENGTH = 0x00000004;
inline constexpr DWORD DM_PAPERWIDTH = 0x00000008;
inline constexpr DWORD DM_COPIES = 0x00000100;
inline constexpr DWORD DM_PRINTQUALITY = 0x00000400;
inline constexpr DWORD DM_COLOR = 0x00000800;
inline constexpr DWORD DM_YRESOLUTION = 0x00002000;
inline constexpr DWORD DM_FORMNAME = 0x00010000;

inline constexpr short DMORIENT_PORTRAIT = 1;
inline constexpr short DMORIENT_LANDSCAPE = 2;
inline constexpr short DMPAPER_LETTER = 1;
inline constexpr short DMPAPER_LEGAL = 5;
inline constexpr short DMPAPER_A4 = 9;
inline constexpr short DMCOLOR_MONOCHROME = 1;
inline constexpr short DMCOLOR_COLOR = 2;

// DocumentPropertiesA modes.
inline constexpr DWORD DM_UPDATE = 1;
inline constexpr DWORD DM_COPY = 2;
inline constexpr DWORD DM_PROMPT = 4;
inline constexpr DWORD DM_MODIFY = 8;
inline constexpr DWORD DM_OUT_BUFFER = DM_COPY;
inline constexpr DWORD DM_IN_PROMPT = DM_PROMPT;
inline constexpr DWORD DM_IN_BUFFER = DM_MODIFY;

struct PRINTER_INFO_2A {
    LPSTR pServerName;  // null for a printer of the local server
    LPSTR pPrinterName;
    LPSTR pShareName;
    LPSTR pPortName;    // the CUPS device URI; the documents folder for "PDF File"
    LPSTR pDriverName;  // make and model
    LPSTR pComment;     // description
    LPSTR pLocation;
    DEVMODEA* pDevMode;
    LPSTR pSepFile;
    LPSTR pPrintProcessor;
    LPSTR pDatatype;
    LPSTR pParameters;
    LPVOID pSecurityDescriptor;
    DWORD Attributes;
    DWORD Priority;
    DWORD DefaultPriority;
    DWORD StartTime;
    DWORD UntilTime;
    DWORD Status;
    DWORD cJobs;
    DWORD AveragePPM;
};
using PPRINTER_INFO_2A = PRINTER_INFO_2A*;

struct DRIVER_INFO_2A {
    DWORD cVersion;
    LPSTR pName;         // make and model
    LPSTR pEnvironment;
    LPSTR pDriverPath;   // the make and model as a file name (no folder, no extension)
    LPSTR pDataFile;
    LPSTR pConfigFile;
};

struct PRINTER_DEFAULTSA {
    LPSTR pDatatype;
    DEVMODEA* pDevMode;
    DWORD DesiredAccess;
};

inline constexpr DWORD PRINTER_ENUM_DEFAULT = 0x00000001;
inline constexpr DWORD PRINTER_ENUM_LOCAL = 0x00000002;
inline constexpr DWORD PRINTER_ENUM_CONNECTIONS = 0x00000004;
inline constexpr DWORD PRINTER_ATTRIBUTE_DEFAULT = 0x00000004;
inline constexpr DWORD PRINTER_ATTRIBUTE_NETWORK = 0x00000010;
inline constexpr DWORD PRINTER_ATTRIBUTE_LOCAL = 0x00000040;

inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr DWORD ERROR_INVALID_PRINTER_NAME = 1801;
inline constexpr DWORD ERROR_INVALID_LEVEL = 124;
inline constexpr DWORD ERROR_PRINT_CANCELLED = 63;

// ---- The spooler ------------------------------------------------------------------
// Fills `buffer` with `*returned` PRINTER_INFO_2A records and their texts
// (level 2 only). Too small a buffer: FALSE, ERROR_INSUFFICIENT_BUFFER and
// the size needed in *needed.
BOOL EnumPrintersA(DWORD flags, LPSTR name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                   LPDWORD returned);
// Opens a printer by name (compared ignoring case); FALSE with
// ERROR_INVALID_PRINTER_NAME when there is none.
BOOL OpenPrinterA(LPCSTR name, HANDLE* printer, PRINTER_DEFAULTSA* defaults);
BOOL ClosePrinter(HANDLE printer);
// Mode 0: the size of the printer's device mode. DM_IN_BUFFER merges the
// fields `in` names into the printer's defaults; DM_OUT_BUFFER writes the
// result to `out`. IDOK, or a negative value on failure.
LONG DocumentPropertiesA(HWND owner, HANDLE printer, LPSTR device, DEVMODEA* out, DEVMODEA* in, DWORD mode);
// Level 2 only; too small a buffer as EnumPrintersA.
BOOL GetPrinterDriverA(HANDLE printer, LPSTR environment, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed);
// The default printer's name: the CUPS default destination, else "PDF File".
BOOL GetDefaultPrinterA(LPSTR buffer, LPDWORD size);

// ---- Printer device contexts and documents -----------------------------------------
// A printer DC for `device` (driver and port are ignored) with the device
// mode's orientation, paper and resolution; "DISPLAY" gives a screen DC.
// Null when there is no such printer.
HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR port, const DEVMODEA* mode);

struct DOCINFOA {
    int cbSize;
    LPCSTR lpszDocName;
    LPCSTR lpszOutput;  // ignored
    LPCSTR lpszDatatype;
    DWORD fwType;
};

inline constexpr int SP_ERROR = -1;
inline constexpr int SP_APPABORT = -2;
inline constexpr int SP_USERABORT = -3;
inline constexpr int SP_OUTOFDISK = -4;
inline constexpr int SP_OUTOFMEMORY = -5;

// A positive job number, or SP_ERROR (no printer DC, a document already open,
// no temporary file).
int StartDocA(HDC hdc, const DOCINFOA* doc);
// Clears the page; the DC's selected objects and modes carry over.
int StartPage(HDC hdc);
// Adds the page to the document; SP_APPABORT when the abort procedure
// stops the job (the document is then aborted).
int EndPage(HDC hdc);
// Hands the document over (see above); SP_ERROR when that fails (the
// failure is reported to the notice handler, nothing is left behind).
// A document without pages prints nothing.
int EndDoc(HDC hdc);
int AbortDoc(HDC hdc);
using ABORTPROC = BOOL (*)(HDC, int);
// Called with each page before it is added; FALSE stops the job.
int SetAbortProc(HDC hdc, ABORTPROC proc);

// ---- Beyond Win32 ---------------------------------------------------------------------
// What a printer device context reports of its page, in device pixels:
// the printable area (HORZRES x VERTRES), its corner on the paper
// (PHYSICALOFFSETX/Y), the paper (PHYSICALWIDTH/HEIGHT) and the
// resolution (LOGPIXELSX/Y).
struct PRINTER_PAGE {
    int horzres = 0, vertres = 0;
    int offset_x = 0, offset_y = 0;
    int paper_width = 0, paper_height = 0;
    int dpi_x = 0, dpi_y = 0;
};
PRINTER_PAGE printer_page(HDC dc);

// The default printer as a printer setting: "name,driver,where" with the
// driver file name and the server (or, without one, the port).
std::string default_printer_device();

// Where each finished or failed document went, in one line ("Saved
// Report.pdf in /home/ann/Documents", "Could not print ...: ..."); the
// program shows it. `failed` is true for a failure; `file` is the PDF a
// file printer ("PDF File") wrote, by its full path, else empty.
using PrintNotice = std::function<void(const std::string& line, bool failed, const std::string& file)>;
void set_print_notice(PrintNotice notice);

// For tests: replaces the system's printers (CUPS and "PDF File") by the
// given records (the first is the default); they print as "PDF File"
// does. `fail_enumeration` makes EnumPrintersA fail. Null restores the
// system's printers.
struct FAKE_PRINTER {
    std::string server, name, port, driver, comment, location;
};
struct FAKE_PRINTERS {
    std::vector<FAKE_PRINTER> printers;
    bool fail_enumeration = false;
};
void set_fake_printers(const FAKE_PRINTERS* printers);
