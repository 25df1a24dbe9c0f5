/*
 * Sends the five pen files to a plotter on a serial or parallel device, one character at a time.
 * The port settings, read from and written to the ini section, give a port name; the name gives a
 * device path, and a serial device is then set to the line built from the same settings. Opening,
 * writing and closing share one static port record, so nothing can be written before open_plotter
 * has succeeded. spoolplot runs the whole sequence and carries a user's decision to quit through
 * to the close.
 */
#include "app/view/prompt.h"
#include "output/plotport.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>

#include "model/message.h"
#include "model/recfile.h"
#include "model/settings.h"
#include "output/output_seams.h"
#include "output/plotout.h"
#include "output/plotport_line.h"
#include "platform/msgbox.h"
#include "platform/user.h"

namespace {

constexpr DWORD PLOTTER_TIMEOUT_MS = 30000;
constexpr DWORD PLOTTER_RETRY_MS = 50;

// An fd of -1 means closed. The serial flag is remembered from the opening so that close_plotter
// knows whether exclusive use has to be given up.
struct PORT {
    int fd = -1;
    bool serial = false;
};
PORT& port()
{
    static PORT p;
    return p;
}

std::map<std::string, std::string>& device_overrides()
{
    static std::map<std::string, std::string> m;
    return m;
}

void purge(int fd) { tcflush(fd, TCIOFLUSH); }

// "Plotter timed out.  Quit Plotting?": 1 for Yes (the queues are emptied).
int ask_quit(int fd)
{
    if (MessageBoxA(nullptr, "Plotter timed out.  Quit Plotting?", "Plotter Error", MB_YESNO | MB_TASKMODAL) !=
        IDYES)
        return 0;
    purge(fd);
    return 1;
}

}  // namespace

PLOTPORT_SETTINGS& plotport_settings()
{
    static PLOTPORT_SETTINGS s;
    return s;
}

// Defaults come from a freshly constructed settings object, so they are kept in one place only.
void load_plotport_settings()
{
    PLOTPORT_SETTINGS& s = plotport_settings();
    const PLOTPORT_SETTINGS d;
    ini_get_int(INI_SECTION, "plotport", d.plotport, s.plotport);
    ini_get_int(INI_SECTION, "plotparity", d.plotparity, s.plotparity);
    ini_get_int(INI_SECTION, "plotwordlen", d.plotwordlen, s.plotwordlen);
    ini_get_int(INI_SECTION, "plotstopbits", d.plotstopbits, s.plotstopbits);
    ini_get_int(INI_SECTION, "singlepen", d.singlepen, s.singlepen);
    ini_get_int(INI_SECTION, "hpgl_size", d.hpgl_size, s.hpgl_size);
}

void save_plotport_settings()
{
    const PLOTPORT_SETTINGS& s = plotport_settings();
    ini_put_int(INI_SECTION, "plotport", s.plotport);
    ini_put_int(INI_SECTION, "plotparity", s.plotparity);
    ini_put_int(INI_SECTION, "plotwordlen", s.plotwordlen);
    ini_put_int(INI_SECTION, "plotstopbits", s.plotstopbits);
    ini_put_int(INI_SECTION, "singlepen", s.singlepen);
    ini_put_int(INI_SECTION, "hpgl_size", s.hpgl_size);
}

// Numbers up to 9 are COM ports and those above are LPT ports counted from 1: 9 gives COM9, 10
// gives LPT1.
std::string plotport_name(int plotport)
{
    return plotport > 9 ? "LPT" + std::to_string(plotport - 9) : "COM" + std::to_string(plotport);
}

// An override for the exact name wins. Otherwise the number from the fourth character on is
// counted down by one, since device nodes start at 0: COM3 becomes /dev/ttyS2 and LPT1 /dev/lp0.
std::string plotport_device(const std::string& name)
{
    auto it = device_overrides().find(name);
    if (it != device_overrides().end())
        return it->second;
    bool lpt = name.rfind("LPT", 0) == 0;
    int n = std::atoi(name.c_str() + 3);
    return (lpt ? "/dev/lp" : "/dev/ttyS") + std::to_string(n > 0 ? n - 1 : 0);
}

void set_plotport_device(const std::string& name, const std::string& path)
{
    if (path.empty())
        device_overrides().erase(name);
    else
        device_overrides()[name] = path;
}

PLOTPORT_LINE plotport_line(const PLOTPORT_SETTINGS& s)
{
    PLOTPORT_LINE line;
    line.parity = s.plotparity == 0 ? PORT_PARITY_NONE : (s.plotparity == 1 ? PORT_PARITY_ODD : PORT_PARITY_EVEN);
    line.bytesize = s.plotwordlen != 0 ? 8 : 7;
    line.two_stopbits = s.plotstopbits != 0;
    return line;
}

void plotport_termios(const PLOTPORT_LINE& line, termios& t)
{
    cfmakeraw(&t);
    cfsetispeed(&t, B9600);
    cfsetospeed(&t, B9600);
    // cfmakeraw has set CS8, and or-ing CS7 over it would leave 8 bits, so the size bits are
    // cleared first.
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    t.c_cflag |= CLOCAL | CREAD | (line.bytesize == 7 ? CS7 : CS8);
    if (line.parity != PORT_PARITY_NONE)
        t.c_cflag |= PARENB | (line.parity == PORT_PARITY_ODD ? PARODD : 0);
    if (line.two_stopbits)
        t.c_cflag |= CSTOPB;
    // Output waits for the plotter's clear-to-send; its data-set-ready line
    // has no separate control here.
    if (line.cts_flow)
        t.c_cflag |= CRTSCTS;
}

int open_plotter()
{
    const PLOTPORT_SETTINGS& s = plotport_settings();
    std::string name = plotport_name(s.plotport);
    std::string path = plotport_device(name);
    PORT& p = port();
    if (p.fd >= 0)
        close(p.fd);
    // Without O_NONBLOCK a write to a stalled plotter would block, and write_plotter could never
    // reach its timeout.
    p.fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    p.serial = s.plotport <= 9;
    if (p.fd < 0 || (p.serial && ioctl(p.fd, TIOCEXCL) != 0)) {
        if (p.fd >= 0)
            close(p.fd);
        p.fd = -1;
        show_stringmsg(MSG_ACCESS_PORT, "open_plotter");
        return 0;
    }
    purge(p.fd);
    if (!p.serial)
        return 1;
    termios t{};
    if (tcgetattr(p.fd, &t) != 0) {
        // Exclusive use belongs to the terminal and not to this descriptor, so it is given up
        // before the close.
        ioctl(p.fd, TIOCNXCL);
        close(p.fd);
        p.fd = -1;
        show_stringmsg(MSG_GETCOMMSTATE, "open_plotter");
        return 0;
    }
    plotport_termios(plotport_line(s), t);
    if (tcsetattr(p.fd, TCSANOW, &t) != 0) {
        ioctl(p.fd, TIOCNXCL);
        close(p.fd);
        p.fd = -1;
        show_message("ERROR(open_plotter): SetCommState() failed.");
        return 0;
    }
    return 1;
}

// An abandoned plot skips the drain, which could wait without end for a plotter that no longer
// takes data.
void close_plotter(int abandoned)
{
    PORT& p = port();
    if (p.fd < 0)
        return;
    if (!abandoned) {
        // Everything written has gone out after the drain; only what came
        // back from the plotter is left to discard.
        tcdrain(p.fd);
        tcflush(p.fd, TCIFLUSH);
    }
    if (p.serial)
        ioctl(p.fd, TIOCNXCL);
    close(p.fd);
    p.fd = -1;
}

// Returns 1 once the character is accepted, 0 without an open port or when the user quits. A full
// queue is tried again every 50 ms.
int write_plotter(char c)
{
    PORT& p = port();
    if (p.fd < 0)
        return 0;
    DWORD start = GetTickCount();
    for (;;) {
        ssize_t n = ::write(p.fd, &c, 1);
        if (n == 1)
            return 1;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            tcflow(p.fd, TCOON);  // a stopped or failing port: start output again and retry
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // is 32 ms.
        if (GetTickCount() - start >= PLOTTER_TIMEOUT_MS) {
            if (ask_quit(p.fd))
                return 0;
            // Answering No gives the same character another 30 seconds.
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
    for (int n = 1; n <= 5; ++n) {
        FILE* f = retry_fopen(penfile_path(n).c_str(), "r");
        if (!f) {
            show_stringmsg(MSG_OPEN_FILE, "spoolplot");
            SetCursor(old);
            close_plotter(1);
            return;
        }
        char piece[80];
        // Pieces hold at most 79 characters, so longer lines simply take several rounds. After the
        // user quits, the remaining files are still opened and closed but nothing more is sent.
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
    close_plotter(gave_up);
    set_prompt("");
    SetCursor(old);
}
