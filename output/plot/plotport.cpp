/*
 * Sends finished pen files to a pen plotter, one character at a time, over a serial or parallel
 * port. One shared settings object picks the port and line format, and one shared handle stands
 * for the open port. Opening has to succeed before characters are written, and closing gives the
 * handle back. The spooler runs that whole sequence over five files and carries the user's
 * decision to quit from the write loop through to the close.
 */
#include "planview/bars/prompt.h"
#include "output/plot/plotport.h"

#include <cstdio>

#include "model/message.h"
#include "model/recfile.h"
#include "model/settings.h"
#include "output/plot/plotout.h"
#include "platform/msgbox.h"
#include "platform/serial.h"
#include "platform/user.h"

namespace {

constexpr DWORD PLOTTER_TIMEOUT_MS = 30000;
// One write waits at most PLOTTER_WRITE_MS for room; between tries the
// plotter gets PLOTTER_RETRY_MS, and the 30-second question counts the
// program's own clock over them.
constexpr DWORD PLOTTER_WRITE_MS = 1;
constexpr DWORD PLOTTER_RETRY_MS = 50;

// The single open port, shared by opening, writing and closing. INVALID_HANDLE_VALUE means closed,
// and the functions below test for it, so it must be put back whenever the handle is closed.
HANDLE& port()
{
    static HANDLE p = INVALID_HANDLE_VALUE;
    return p;
}

// Drops unsent and unread bytes and ends transfers still in progress, so nothing left from an
// earlier plot reaches the plotter or holds up the close.
void purge(HANDLE h) { PurgeComm(h, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR); }

// "Plotter timed out.  Quit Plotting?": 1 for Yes (the queues are emptied).
int ask_quit(HANDLE h)
{
    if (MessageBoxA(nullptr, "Plotter timed out.  Quit Plotting?", "Plotter Error", MB_YESNO | MB_TASKMODAL) !=
        IDYES)
        return 0;
    purge(h);
    return 1;
}

// Takes the handle by reference so that port() itself becomes invalid; resetting a copy would
// leave later calls using a closed handle.
void close_port(HANDLE& h)
{
    CloseHandle(h);
    h = INVALID_HANDLE_VALUE;
}

}  // namespace

// The settings in memory that open_plotter and the sheet size check use. They hold the struct's
// defaults until load_plotport_settings runs.
PLOTPORT_SETTINGS& plotport_settings()
{
    static PLOTPORT_SETTINGS s;
    return s;
}

// The untouched object d supplies the default for each key, so the defaults are kept in one place,
// the struct itself.
PLOTPORT_SETTINGS read_plotport_settings()
{
    PLOTPORT_SETTINGS s;
    const PLOTPORT_SETTINGS d;
    ini_get_int(INI_SECTION, "plotport", d.plotport, s.plotport);
    ini_get_int(INI_SECTION, "plotparity", d.plotparity, s.plotparity);
    ini_get_int(INI_SECTION, "plotwordlen", d.plotwordlen, s.plotwordlen);
    ini_get_int(INI_SECTION, "plotstopbits", d.plotstopbits, s.plotstopbits);
    ini_get_int(INI_SECTION, "singlepen", d.singlepen, s.singlepen);
    ini_get_int(INI_SECTION, "hpgl_size", d.hpgl_size, s.hpgl_size);
    return s;
}

void write_plotport_settings(const PLOTPORT_SETTINGS& s)
{
    ini_put_int(INI_SECTION, "plotport", s.plotport);
    ini_put_int(INI_SECTION, "plotparity", s.plotparity);
    ini_put_int(INI_SECTION, "plotwordlen", s.plotwordlen);
    ini_put_int(INI_SECTION, "plotstopbits", s.plotstopbits);
    ini_put_int(INI_SECTION, "singlepen", s.singlepen);
    ini_put_int(INI_SECTION, "hpgl_size", s.hpgl_size);
}

void load_plotport_settings() { plotport_settings() = read_plotport_settings(); }

void save_plotport_settings() { write_plotport_settings(plotport_settings()); }

// Numbers up to 9 are serial and higher ones parallel: 2 gives "COM2", 10 gives "LPT1" and 11
// gives "LPT2". open_plotter makes the same split at 9.
std::string plotport_name(int plotport)
{
    return plotport > 9 ? "LPT" + std::to_string(plotport - 9) : "COM" + std::to_string(plotport);
}

int open_plotter()
{
    const PLOTPORT_SETTINGS& s = plotport_settings();
    HANDLE& h = port();
    // A port still open from an earlier call is closed first; it was opened without sharing, so a
    // second open of the same port could fail.
    if (h != INVALID_HANDLE_VALUE)
        close_port(h);
    h = CreateFileA(plotport_name(s.plotport).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                    nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        show_stringmsg(MSG_ACCESS_PORT, "open_plotter");
        return 0;
    }
    purge(h);
    if (s.plotport <= 9) {
        // A serial plotter: 9600 baud, the chosen parity, word length and
        // stop bits, output held while the plotter lowers its
        // clear-to-send or data-set-ready line.
        DCB dcb;
        // The driver's present state is the starting point, so the fields not set below keep their
        // values. On failure the port is closed again and port() reads as closed.
        if (!GetCommState(h, &dcb)) {
            close_port(h);
            show_stringmsg(MSG_GETCOMMSTATE, "open_plotter");
            return 0;
        }
        dcb.BaudRate = CBR_9600;
        dcb.ByteSize = s.plotwordlen != 0 ? 8 : 7;
        dcb.Parity = s.plotparity == 0 ? NOPARITY : (s.plotparity == 1 ? ODDPARITY : EVENPARITY);
        dcb.fParity = s.plotparity != 0 ? 1 : 0;
        dcb.StopBits = s.plotstopbits != 0 ? TWOSTOPBITS : ONESTOPBIT;
        dcb.fOutxCtsFlow = 1;
        dcb.fOutxDsrFlow = 1;
        if (!SetCommState(h, &dcb)) {
            close_port(h);
            show_message("ERROR(open_plotter): SetCommState() failed.");
            return 0;
        }
    }
    COMMTIMEOUTS timeouts;
    timeouts.WriteTotalTimeoutConstant = PLOTTER_WRITE_MS;
    SetCommTimeouts(h, &timeouts);
    return 1;
}

// An abandoned plot skips the flush, which would otherwise wait for a plotter that has stopped
// taking data. Calling this with no port open does nothing.
void close_plotter(int abandoned)
{
    HANDLE& h = port();
    if (h == INVALID_HANDLE_VALUE)
        return;
    if (!abandoned) {
        // Everything written has gone out after the drain; only what came
        // back from the plotter is left to discard.
        FlushFileBuffers(h);
        PurgeComm(h, PURGE_RXCLEAR);
    }
    close_port(h);
}

// Tries until the character is taken or the user quits, and also returns 0 at once when no port is
// open. The 30 seconds start anew for each character, so a slow plotter that keeps accepting data
// never brings up the question.
int write_plotter(char c)
{
    HANDLE h = port();
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    DWORD start = GetTickCount();
    for (;;) {
        DWORD written = 0;
        if (WriteFile(h, &c, 1, &written, nullptr) && written == 1)
            return 1;
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to
        // 0x00000010 it is 32 ms.
        if (GetTickCount() - start >= PLOTTER_TIMEOUT_MS) {
            if (ask_quit(h))
                return 0;
            // After No, the clock restarts and the same character is tried again, so nothing is
            // lost from the plot.
            start = GetTickCount();
            continue;
        }
        Sleep(PLOTTER_RETRY_MS);
    }
}

void spoolplot()
{
    if (!open_plotter())
        return;
    HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    int gave_up = 0;
    // Once the user has quit, the remaining files are still opened and closed but nothing is read
    // from them. A file that can't be opened ends the whole run.
    for (int n = 1; n <= 5; ++n) {
        FILE* f = retry_fopen(penfile_path(n).c_str(), "r");
        if (!f) {
            show_stringmsg(MSG_OPEN_FILE, "spoolplot");
            SetCursor(old);
            close_plotter(1);
            return;
        }
        char piece[80];
        // A piece holds at most 79 characters. A longer line simply continues in the next piece,
        // because the characters are sent one by one and line ends don't matter here.
        while (!gave_up && std::fgets(piece, sizeof piece, f)) {
            for (const char* c = piece; *c && !gave_up; ++c)
                gave_up = !write_plotter(*c);
        }
        if (retry_fclose(f) != 0) {
            show_stringmsg(MSG_OPEN_FILE, "spoolplot");
            SetCursor(old);
            close_plotter(1);
            return;
        }
    }
    // The quit flag doubles as the abandoned argument: a completed plot is drained before the port
    // closes, a given-up one is not.
    close_plotter(gave_up);
    set_prompt("");
    SetCursor(old);
}
