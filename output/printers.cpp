// The report and plot printers: opening them, and the "Printers Settings"
// dialog that chooses them.
#include <strings.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "model/message.h"
#include "model/settings.h"
#include "model/storehooks.h"
#include "model/winutil.h"
#include "planview/bars/prompt.h"
#include "estimating/quote/quoterender.h"
#include "output/printing.h"
#include "output/plot/preview.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "platform/winspool.h"

namespace {

constexpr std::size_t SETTING_SIZE = 259;  // characters of a printer setting

// The printer list while "PrinterSetupDlg" is open.
struct PrinterList {
    // Owns the memory that records points into, including the strings of each record, so the two
    // have to be replaced together.
    std::unique_ptr<BYTE[]> buffer;
    const PRINTER_INFO_2A* records = nullptr;
    DWORD count = 0;
    std::unique_ptr<int[]> index;  // combo position -> record
};

PrinterList& printer_list()
{
    static PrinterList list;
    return list;
}

// Allocations of get_printerinfo, one of which a test may make fail.
int g_allocation = 0;
// Allocations count from 1, so 0 makes none fail.
int g_fail_allocation = 0;

// Gives zeroed memory, or null instead of an exception, so that callers can show their own
// message.
template <class T>
std::unique_ptr<T[]> allocate(std::size_t count)
{
    if (++g_allocation == g_fail_allocation)
        return nullptr;
    return std::unique_ptr<T[]>(new (std::nothrow) T[count]());
}

// Runs check_printers before every access and returns the setting itself, so save_printersetup can
// assign through it. Any nonzero value selects the plot printer.
std::string& setting_of(int which)
{
    check_printers();
    PROGRAM_SETTINGS& s = program_settings();
    return which ? s.plot_printer : s.report_printer;
}

// A setting without a comma is taken whole as the device name.
std::string device_of(const std::string& setting) { return setting.substr(0, setting.find(',')); }

// Where a printer is: its server, or without one its port.
const char* where_of(const PRINTER_INFO_2A& p) { return p.pServerName ? p.pServerName : p.pPortName; }

bool same(const char* a, const std::string& b) { return a && strcasecmp(a, b.c_str()) == 0; }

// Always returns 0, so that a caller can show the message, restore the cursor and fail in one
// statement.
int wait_and_fail(HCURSOR old, const char* message)
{
    show_message(message);
    SetCursor(old);
    return 0;
}

}  // namespace

// The count restarts here and in each get_printerinfo, where 1 is the probe, 2 the record buffer
// and 3 the combo index.
void set_printerinfo_allocation_failure(int n)
{
    g_fail_allocation = n;
    g_allocation = 0;
}

int printer_exists(int which)
{
    HANDLE printer = nullptr;
    std::string device = device_of(setting_of(which));
    if (!OpenPrinterA(device.c_str(), &printer, nullptr))
        return 0;
    ClosePrinter(printer);
    return 1;
}

// Starts from the printer's own default settings, changes the orientation if asked and makes the
// device context from the result. The caller has to delete the context; on null the message has
// already been shown.
HDC GetMyPrinterDC(int landscape, int which)
{
    std::string device = device_of(setting_of(which));
    HANDLE printer = nullptr;
    if (!OpenPrinterA(device.c_str(), &printer, nullptr)) {
        show_message("ERROR(GetMyPrinterDC): Could not open printer.");
        return nullptr;
    }
    // With a size of 0 the call returns the bytes needed, which include the driver's private data
    // after the DEVMODEA. An error result is negative, so no storage is made and the check below
    // reports it.
    LONG size = DocumentPropertiesA(main_window(), printer, device.data(), nullptr, nullptr, 0);
    std::unique_ptr<BYTE[]> storage;
    if (size >= static_cast<LONG>(sizeof(DEVMODEA)))
        storage.reset(new (std::nothrow) BYTE[static_cast<std::size_t>(size)]());
    auto* mode = reinterpret_cast<DEVMODEA*>(storage.get());
    if (!mode || DocumentPropertiesA(main_window(), printer, device.data(), mode, nullptr, DM_OUT_BUFFER) != IDOK) {
        show_message("ERROR(GetMyPrinterDC): Could not get DEVMODE info.");
        ClosePrinter(printer);
        return nullptr;
    }
    // Drivers that do not list orientation among their fields keep their default. Passing the
    // structure as both input and output lets the driver merge the change into its private data.
    if (landscape && (mode->dmFields & DM_ORIENTATION)) {
        mode->dmOrientation = DMORIENT_LANDSCAPE;
        DocumentPropertiesA(main_window(), printer, device.data(), mode, mode, DM_IN_BUFFER | DM_OUT_BUFFER);
    }
    ClosePrinter(printer);
    HDC dc = CreateDCA("WINSPOOL", device.c_str(), nullptr, mode);
    if (!dc)
        show_message("ERROR(GetMyPrinterDC): Could not create printer HDC.");
    return dc;
}

// Fills local buffers first and hands them to the shared list only when every step has succeeded.
// As the old list is freed at the start, any failure leaves it empty. The result must be released
// with free_printerinfo.
int get_printerinfo()
{
    HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    free_printerinfo();
    g_allocation = 0;
    const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    DWORD needed = 0, count = 0;
    {
        auto probe = allocate<BYTE>(1);
        if (!probe)
            return wait_and_fail(old, "ERROR(get_printerinfo 1): Could not get printer info.");
        if (EnumPrintersA(flags, nullptr, 2, probe.get(), 1, &needed, &count)) {
            // Only an empty list fits into one byte.
            return wait_and_fail(old, count == 0 ? "WARNING: No printers have been installed."
                                                 : "ERROR(get_printerinfo 2): Could not get printer info.");
        }
    }
    auto buffer = allocate<BYTE>(needed);
    if (!buffer)
        return wait_and_fail(old, "ERROR(get_printerinfo 3): Could not get printer info.");
    if (!EnumPrintersA(flags, nullptr, 2, buffer.get(), needed, &needed, &count))
        return wait_and_fail(old, "ERROR(get_printerinfo 4): Could not get printer info.");
    if (count == 0)
        return wait_and_fail(old, "WARNING: No printers have been installed.");
    auto index = allocate<int>(count);
    if (!index)
        return wait_and_fail(old, "ERROR(get_printerinfo 5): Could not get printer info.");
    PrinterList& list = printer_list();
    // Taken before the move, after which the local buffer pointer is null.
    list.records = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.get());
    list.buffer = std::move(buffer);
    list.count = count;
    list.index = std::move(index);
    SetCursor(old);
    return 1;
}

void free_printerinfo() { printer_list() = PrinterList{}; }

// Needs the list filled by get_printerinfo. Both combos get the same names in the same order, so
// one index array maps a position in either of them to its record.
void init_printersetup(HWND dialog)
{
    PrinterList& list = printer_list();
    const int combos[2] = {IDC_PRINTER_REPORT, IDC_PRINTER_PLOT};
    for (int id : combos)
        SendDlgItemMessageA(dialog, id, CB_RESETCONTENT, 0, 0);
    // Sorted without regard to case, a name after those equal to it.
    for (DWORD i = 0; i < list.count; ++i) {
        const char* name = list.records[i].pPrinterName;
        DWORD at = 0;
        // An insertion sort of record numbers: for beta, Alpha, alpha the index grows from {0} to
        // {1, 0} to {1, 2, 0}. CB_INSERTSTRING puts the name at the same position, which keeps
        // combo and index in step.
        while (at < i && strcasecmp(list.records[list.index[at]].pPrinterName, name) <= 0)
            ++at;
        for (DWORD k = i; k > at; --k)
            list.index[k] = list.index[k - 1];
        list.index[at] = static_cast<int>(i);
        for (int id : combos)
            SendDlgItemMessageA(dialog, id, CB_INSERTSTRING, at, reinterpret_cast<LPARAM>(name));
    }
    for (int which = 0; which < 2; ++which) {
        const std::string& setting = setting_of(which);
        // A setting is device, driver and port parted by commas. In "Laser,drv,LPT1:" the commas
        // are at 5 and 9, giving the device "Laser" and the port "LPT1:". With fewer than two
        // commas the port stays empty.
        std::size_t c1 = setting.find(','), c2 = c1 == std::string::npos ? c1 : setting.find(',', c1 + 1);
        std::string device = setting.substr(0, c1);
        std::string port = c2 == std::string::npos ? "" : setting.substr(c2 + 1);
        int chosen = -1;
        // Name and port together are tried first, because printers on different servers or ports
        // may share a name. Only when that finds nothing does the name alone decide.
        if (!device.empty() && !port.empty())
            for (DWORD i = 0; i < list.count && chosen < 0; ++i)
                if (same(list.records[i].pPrinterName, device) && same(where_of(list.records[i]), port))
                    chosen = static_cast<int>(i);
        for (DWORD i = 0; i < list.count && chosen < 0 && !device.empty(); ++i)
            if (same(list.records[i].pPrinterName, device))
                chosen = static_cast<int>(i);
        // The fallback is record 0, the first one enumerated, which need not be first in the
        // sorted combo.
        if (chosen < 0) {
            show_message(which ? "ERROR(init_printersetup): Could not find plot printer."
                               : "ERROR(init_printersetup): Could not find report printer.");
            chosen = 0;
        }
        // Turns the record number back into a combo position: with the index {1, 2, 0}, record 0
        // is selected at position 2.
        int position = 0;
        for (DWORD k = 0; k < list.count; ++k)
            if (list.index[k] == chosen)
                position = static_cast<int>(k);
        SendDlgItemMessageA(dialog, combos[which], CB_SETCURSEL, static_cast<WPARAM>(position), 0);
    }
    printersetup_showinfo(dialog, IDC_PRINTER_REPORT);
    printersetup_showinfo(dialog, IDC_PRINTER_PLOT);
    SetFocus(GetDlgItem(dialog, IDC_PRINTER_REPORT));
}

// Each combo's four text fields have the ids 2 to 5 above its own. Without a selection they are
// emptied, and a null string in the record shows as empty text.
void printersetup_showinfo(HWND dialog, int combo)
{
    PrinterList& list = printer_list();
    LRESULT sel = SendDlgItemMessageA(dialog, combo, CB_GETCURSEL, 0, 0);
    const PRINTER_INFO_2A* p = sel >= 0 && static_cast<DWORD>(sel) < list.count ? &list.records[list.index[sel]] : nullptr;
    auto text = [](const char* s) { return s ? s : ""; };
    SetDlgItemTextA(dialog, combo + 2, p ? text(p->pDriverName) : "");
    SetDlgItemTextA(dialog, combo + 3, p ? text(where_of(*p)) : "");
    SetDlgItemTextA(dialog, combo + 4, p ? text(p->pComment) : "");
    SetDlgItemTextA(dialog, combo + 5, p ? text(p->pLocation) : "");
}

// The two printers are handled separately: one that fails is reported and keeps its old setting
// while the other can still be saved.
void save_printersetup(HWND dialog)
{
    PrinterList& list = printer_list();
    const int combos[2] = {IDC_PRINTER_REPORT, IDC_PRINTER_PLOT};
    for (int which = 0; which < 2; ++which) {
        LRESULT sel = SendDlgItemMessageA(dialog, combos[which], CB_GETCURSEL, 0, 0);
        if (sel < 0 || static_cast<DWORD>(sel) >= list.count)
            continue;
        const PRINTER_INFO_2A& p = list.records[list.index[sel]];
        HANDLE printer = nullptr;
        if (!OpenPrinterA(p.pPrinterName, &printer, nullptr)) {
            show_message(which ? "ERROR(save_printersetup): Could not open plot printer."
                               : "ERROR(save_printersetup): Could not open report printer.");
            continue;
        }
        // This call only asks for the size, so its result is not looked at. If it leaves needed at
        // 0, no buffer is made and the error below is shown.
        DWORD needed = 0;
        BYTE probe[1];
        GetPrinterDriverA(printer, nullptr, 2, probe, 1, &needed);
        std::unique_ptr<BYTE[]> buffer(needed ? new (std::nothrow) BYTE[needed]() : nullptr);
        if (!buffer || !GetPrinterDriverA(printer, nullptr, 2, buffer.get(), needed, &needed)) {
            show_message(which ? "ERROR(save_printersetup): Could not get driver info for plot printer."
                               : "ERROR(save_printersetup): Could not get driver info for report printer.");
            ClosePrinter(printer);
            continue;
        }
        // The driver: the file name of its path, without folder and extension.
        std::string driver = reinterpret_cast<const DRIVER_INFO_2A*>(buffer.get())->pDriverPath;
        // The folder goes first so that a dot in its name cannot be taken for the extension:
        // "/a.b/plot" gives "plot", and "/x/plot.drv" gives "plot" too.
        if (auto slash = driver.find_last_of("/\\"); slash != std::string::npos)
            driver.erase(0, slash + 1);
        if (auto dot = driver.rfind('.'); dot != std::string::npos)
            driver.erase(dot);
        std::string value = std::string(p.pPrinterName) + "," + driver + "," + where_of(p);
        // An overlong value loses characters from its end, so the port suffers before the device
        // name does.
        if (value.size() > SETTING_SIZE)
            value.resize(SETTING_SIZE);
        setting_of(which) = value;
        ClosePrinter(printer);
    }
}

// OK saves before the dialog ends, while the printer list still exists. Choosing a printer only
// refreshes the texts under its combo, so cancelling leaves the settings as they were.
INT_PTR PrinterSetupDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        center_window(dialog);
        init_printersetup(dialog);
        return FALSE;  // the focus is set
    case WM_COMMAND: {
        int id = LOWORD(wparam);
        if ((id == IDC_PRINTER_REPORT || id == IDC_PRINTER_PLOT) && HIWORD(wparam) == CBN_SELCHANGE) {
            printersetup_showinfo(dialog, id);
            return TRUE;
        }
        if (id == IDC_PRINTER_OK || id == IDOK) {
            save_printersetup(dialog);
            EndDialog(dialog, 1);
            return TRUE;
        }
        if (id == IDC_PRINTER_CANCEL || id == IDCANCEL) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        break;
    }
    }
    return FALSE;
}

// Returns 1 only when the dialog ended with OK; cancelling and a failed printer list both give 0.
// The list has to outlive the dialog, whose procedure reads it. A nonzero flag keeps the plan
// window and world map disabled meanwhile.
int show_printersetup(HWND owner, int flag)
{
    if (!get_printerinfo())
        return 0;
    if (flag) {
        enable_planwindow(0);
        worldmap_enable(0);
    }
    INT_PTR result = DialogBoxParamA(reinterpret_cast<HINSTANCE>(1), "PrinterSetupDlg", owner, PrinterSetupDlgProc, 0);
    if (flag) {
        enable_planwindow(1);
        worldmap_enable(1);
    }
    free_printerinfo();
    return result == 1 ? 1 : 0;
}

namespace {

// Points to the innermost living PrintedFiles, or null when there is none.
PrintedFiles*& printed_files()
{
    static PrintedFiles* innermost = nullptr;
    return innermost;
}

}  // namespace

// Objects form a chain through outer_: the newest collects the files, and its destructor hands the
// role back. They therefore have to be destroyed in reverse order of creation, as local variables
// are.
PrintedFiles::PrintedFiles() : outer_(printed_files()) { printed_files() = this; }
PrintedFiles::~PrintedFiles() { printed_files() = outer_; }

// Gives text to append to a message: for a.pdf and b.pdf, a blank line, "Saved as:" and each name
// on its own line. Without files it is empty, so it can be appended unconditionally.
std::string PrintedFiles::saved_as() const
{
    if (files_.empty())
        return {};
    std::string text = "\n\nSaved as:";
    for (const std::string& f : files_)
        text += "\n" + f;
    return text;
}

void output_install()
{
    set_printer_exists(printer_exists);
    // A failure is shown in a message box and its file is ignored; a success goes to the prompt
    // line.
    set_print_notice([](const std::string& line, bool failed, const std::string& file) {
        if (failed) {
            show_message(line.c_str());
            return;
        }
        set_prompt(line.c_str());
        // A file in a folder the user did not choose: named once, in full.
        if (file.empty())
            return;
        // An active PrintedFiles collects the name for its owner to report, which spares the user
        // one message box per file.
        if (PrintedFiles* taker = printed_files())
            taker->add(file);
        else
            show_message(("The printout was saved as:\n\n" + file).c_str());
    });
    pp_install();
    // Quote pages are measured and printed on the report printer.
    install_quote_printer(GetMyPrinterDC);
}
