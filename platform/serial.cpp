/*
 * Carries Win32-style port calls over to Linux device files. CreateFileA turns a port name into a
 * device path, opens and locks the device, and enters it in a table under a number that serves as
 * the handle. The other calls look that number up first, so a handle is of use only between
 * CreateFileA and CloseHandle. Line settings live in the device's termios state, while time-outs
 * live in the table entry and are applied by ReadFile and WriteFile with poll on a non-blocking
 * descriptor. Failed system calls reach the caller as Win32 codes through to_error.
 */
#include "platform/serial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

// The table entry behind one open handle. The time-outs start at their defaults of 0, so until
// SetCommTimeouts is called a read waits without limit for all the bytes asked for.
struct Port {
    int fd = -1;
    bool parallel = false;  // "LPT<n>": no line settings
    COMMTIMEOUTS timeouts;
};

std::map<std::uintptr_t, Port>& ports()
{
    static std::map<std::uintptr_t, Port> table;
    return table;
}

// Counts up with each open and is not wound back by a close, so a closed handle is refused instead
// of reaching a port opened later.
std::uintptr_t g_next_port = 0x5E000000;

// A handle is only a key here and must not be dereferenced. The pointer returned stays good while
// other ports are opened or closed, as map entries do not move, but ends when this port's entry is
// erased.
Port* port_of(HANDLE handle)
{
    auto it = ports().find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == ports().end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return &it->second;
}

// The port number of "COM<n>" or "\\.\COM<n>" (and of "LPT<n>", with
// parallel set; letters in any case); 0 when the name is no port.
int port_number(const char* name, bool& parallel)
{
    // A null name becomes an empty one and is refused by the length test below; the shortest valid
    // name, "COM1", has four characters.
    std::string s = name ? name : "";
    if (s.rfind("\\\\.\\", 0) == 0)
        s.erase(0, 4);
    if (s.size() < 4)
        return 0;
    std::string prefix = s.substr(0, 3);
    for (char& c : prefix)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (prefix != "COM" && prefix != "LPT")
        return 0;
    parallel = prefix == "LPT";
    int n = 0;
    for (std::size_t i = 3; i < s.size(); ++i) {
        // The limit is tested before the next digit is added, so n cannot overflow: "COM12345"
        // gives 12345, while a sixth digit finds n above 9999 and the name is refused. Anything
        // after the digits, as in "COM1:", is refused too.
        if (!std::isdigit(static_cast<unsigned char>(s[i])) || n > 9999)
            return 0;
        n = n * 10 + (s[i] - '0');
    }
    return n;
}

// Pairs a rate in bits per second with its termios constant, which need not be the same number.
// GetCommState searches by code and SetCommState by rate, so a speed has to be in this table to
// pass either way.
struct Speed {
    DWORD baud;
    speed_t code;
};
constexpr Speed SPEEDS[] = {
    {110, B110},     {300, B300},     {600, B600},       {1200, B1200},     {2400, B2400},
    {4800, B4800},   {9600, B9600},   {19200, B19200},   {38400, B38400},   {57600, B57600},
    {115200, B115200}, {230400, B230400},
};

// Groups errno values by what the caller can act on: no such device, device in use or not
// permitted, and everything else. EBUSY is what opening a terminal in exclusive mode gives.
DWORD to_error(int err)
{
    switch (err) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
    case ENOTTY:
        return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EBUSY:
    case EWOULDBLOCK:
        return ERROR_ACCESS_DENIED;
    default:
        return ERROR_GEN_FAILURE;
    }
}

// The port of a read or write, its count of bytes moved set to 0; null
// (with the error set) for a bad handle or arguments.
Port* transfer_port(HANDLE port, LPCVOID buffer, DWORD count, LPDWORD done, void* overlapped)
{
    // Cleared before the handle is checked, so a refused call also reports 0 bytes.
    if (done)
        *done = 0;
    Port* p = port_of(port);
    // A null buffer is accepted when count is 0, since nothing is then moved.
    if (p && (overlapped || (!buffer && count > 0))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return p;
}

// Rounds down to whole milliseconds and stops at 0: a negative result would make poll wait without
// limit instead of reporting that the time is up.
int remaining_ms(std::chrono::steady_clock::time_point end)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<long long>(0, left.count()));
}

}  // namespace

namespace {

// Windows counts ports from 1 and the Linux devices from 0, so COM3 is /dev/ttyS2 unless the
// variable ending in 3 is set. The environment is read on each call, so a change counts from the
// next open.
std::string device_path(const char* variable, const char* device, int port)
{
    if (port < 1)
        return {};
    std::string key = variable + std::to_string(port);
    if (const char* over = std::getenv(key.c_str()); over && *over)
        return over;
    return device + std::to_string(port - 1);
}

}  // namespace

std::string serial_device_path(int port) { return device_path("VANTREL_COM", "/dev/ttyS", port); }
std::string parallel_device_path(int port) { return device_path("VANTREL_LPT", "/dev/lp", port); }

HANDLE CreateFileA(LPCSTR name, DWORD, DWORD, void*, DWORD disposition, DWORD, HANDLE)
{
    bool parallel = false;
    int n = port_number(name, parallel);
    if (n < 1) {
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    if (disposition != OPEN_EXISTING) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string path = parallel ? parallel_device_path(n) : serial_device_path(n);
    // O_NONBLOCK keeps the open from waiting for a modem's carrier and leaves all later waiting to
    // poll; O_NOCTTY keeps the port from becoming the program's controlling terminal. The
    // direction follows the kind of port, not the access argument.
    int fd = ::open(path.c_str(), (parallel ? O_WRONLY : O_RDWR) | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        SetLastError(to_error(errno));
        return INVALID_HANDLE_VALUE;
    }
    if (parallel) {
        // Used as it is: the printer port's own settings stay.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            SetLastError(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        Port p;
        p.fd = fd;
        p.parallel = true;
        std::uintptr_t id = g_next_port++;
        ports()[id] = p;
        return reinterpret_cast<HANDLE>(id);
    }
    termios t{};
    // Tested before the lock and before any setting is changed, so a path that names something
    // other than a terminal is left as it was. The settings read into t are the base for the raw
    // mode below.
    if (!::isatty(fd) || ::tcgetattr(fd, &t) != 0) {
        ::close(fd);
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // One handle at a time: a lock every program following this rule
    // honours, and the terminal's own exclusive mode.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    ::ioctl(fd, TIOCEXCL);
    // A serial port passes bytes as they come: no line editing, echo or
    // translation, whatever the device was set to before.
    ::cfmakeraw(&t);
    t.c_cflag |= CREAD | CLOCAL;
    // With both at 0 a read returns at once with whatever has arrived, so the time-outs are
    // decided by ReadFile alone and not by the terminal driver.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &t);
    // Entered in the table only after the checks above, so their failure paths have just the
    // descriptor to close.
    Port p;
    p.fd = fd;
    std::uintptr_t id = g_next_port++;
    ports()[id] = p;
    return reinterpret_cast<HANDLE>(id);
}

BOOL CloseHandle(HANDLE handle)
{
    Port* p = port_of(handle);
    if (!p)
        return FALSE;
    // Exclusive mode belongs to the terminal, not to this descriptor, so it is switched off while
    // the descriptor is still open. The table entry goes last because p points into it.
    if (!p->parallel)
        ::ioctl(p->fd, TIOCNXCL);
    ::flock(p->fd, LOCK_UN);
    ::close(p->fd);
    ports().erase(reinterpret_cast<std::uintptr_t>(handle));
    return TRUE;
}

BOOL GetCommState(HANDLE port, LPDCB dcb)
{
    Port* p = port_of(port);
    if (!p || !dcb)
        return FALSE;
    if (p->parallel) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    termios t{};
    if (::tcgetattr(p->fd, &t) != 0) {
        SetLastError(to_error(errno));
        return FALSE;
    }
    // Starts from the DCB defaults; fields with no termios counterpart here, such as fRtsControl,
    // are returned with those. A speed missing from the table leaves BaudRate at 0, which
    // SetCommState would refuse.
    DCB d;
    speed_t code = ::cfgetospeed(&t);
    for (const Speed& s : SPEEDS)
        if (s.code == code)
            d.BaudRate = s.baud;
    switch (t.c_cflag & CSIZE) {
    case CS5: d.ByteSize = 5; break;
    case CS6: d.ByteSize = 6; break;
    case CS7: d.ByteSize = 7; break;
    default: d.ByteSize = 8; break;
    }
    d.fParity = (t.c_cflag & PARENB) ? 1 : 0;
    // PARODD has a meaning only while PARENB is set, so PARENB is tested first.
    d.Parity = !(t.c_cflag & PARENB) ? NOPARITY : (t.c_cflag & PARODD) ? ODDPARITY : EVENPARITY;
    d.StopBits = (t.c_cflag & CSTOPB) ? TWOSTOPBITS : ONESTOPBIT;
    d.fOutxCtsFlow = (t.c_cflag & CRTSCTS) ? 1 : 0;
    d.fOutX = (t.c_iflag & IXON) ? 1 : 0;
    d.fInX = (t.c_iflag & IXOFF) ? 1 : 0;
    d.XonChar = static_cast<char>(t.c_cc[VSTART]);
    d.XoffChar = static_cast<char>(t.c_cc[VSTOP]);
    *dcb = d;
    return TRUE;
}

BOOL SetCommState(HANDLE port, LPDCB dcb)
{
    Port* p = port_of(port);
    if (!p || !dcb)
        return FALSE;
    if (p->parallel) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    const Speed* speed = nullptr;
    for (const Speed& s : SPEEDS)
        if (s.baud == dcb->BaudRate)
            speed = &s;
    tcflag_t size = 0;
    switch (dcb->ByteSize) {
    case 5: size = CS5; break;
    case 6: size = CS6; break;
    case 7: size = CS7; break;
    case 8: size = CS8; break;
    default: break;
    }
    bool parity_ok = dcb->Parity == NOPARITY || dcb->Parity == ODDPARITY || dcb->Parity == EVENPARITY;
    bool stop_ok = dcb->StopBits == ONESTOPBIT || dcb->StopBits == TWOSTOPBITS;
    // The device has not been touched up to here, so a refused block leaves the line as it was.
    if (!speed || size == 0 || !parity_ok || !stop_ok) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    termios t{};
    if (::tcgetattr(p->fd, &t) != 0) {
        SetLastError(to_error(errno));
        return FALSE;
    }
    ::cfmakeraw(&t);
    // Old bits must be cleared before new ones are added: the data size is a field of several
    // bits, and adding seven data bits over eight would still read as eight.
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    t.c_cflag |= size | CREAD | CLOCAL;
    if (dcb->Parity != NOPARITY) {
        t.c_cflag |= PARENB;
        if (dcb->Parity == ODDPARITY)
            t.c_cflag |= PARODD;
        // PARENB gives the line a parity bit; INPCK is what has it checked on input.
        t.c_iflag |= INPCK;
    }
    if (dcb->StopBits == TWOSTOPBITS)
        t.c_cflag |= CSTOPB;
    if (dcb->fOutxCtsFlow)
        t.c_cflag |= CRTSCTS;
    if (dcb->fOutX)
        t.c_iflag |= IXON;
    if (dcb->fInX)
        t.c_iflag |= IXOFF;
    t.c_cc[VSTART] = static_cast<cc_t>(dcb->XonChar);
    t.c_cc[VSTOP] = static_cast<cc_t>(dcb->XoffChar);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    ::cfsetispeed(&t, speed->code);
    ::cfsetospeed(&t, speed->code);
    if (::tcsetattr(p->fd, TCSANOW, &t) != 0) {
        SetLastError(to_error(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL GetCommTimeouts(HANDLE port, LPCOMMTIMEOUTS timeouts)
{
    Port* p = port_of(port);
    if (!p || !timeouts)
        return FALSE;
    *timeouts = p->timeouts;
    return TRUE;
}

BOOL SetCommTimeouts(HANDLE port, LPCOMMTIMEOUTS timeouts)
{
    Port* p = port_of(port);
    if (!p || !timeouts)
        return FALSE;
    // Kept as a copy and not sent to the device. It takes effect with the next read or write, and
    // works for parallel ports too.
    p->timeouts = *timeouts;
    return TRUE;
}

BOOL ReadFile(HANDLE port, LPVOID buffer, DWORD count, LPDWORD read, void* overlapped)
{
    Port* p = transfer_port(port, buffer, count, read, overlapped);
    if (!p)
        return FALSE;
    const COMMTIMEOUTS& t = p->timeouts;
    // These exact values ask for a poll of the port: take what is there and do not wait, even if
    // that is nothing.
    bool at_once = t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == 0 &&
                   t.ReadTotalTimeoutConstant == 0;
    // Computed in 64 bits because the product can exceed a DWORD. A multiplier of 10, 20 bytes and
    // a constant of 500 give 700 ms. The deadline is set once, so arriving bytes do not extend it.
    std::uint64_t total_ms = static_cast<std::uint64_t>(t.ReadTotalTimeoutMultiplier) * count +
                             t.ReadTotalTimeoutConstant;
    bool has_total = total_ms > 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(total_ms);
    auto* out = static_cast<unsigned char*>(buffer);
    DWORD got = 0;
    // Each round reads before it waits, so bytes already queued are taken first and poll is
    // reached only when the queue is empty.
    while (got < count) {
        ssize_t n = ::read(p->fd, out + got, count - got);
        if (n > 0) {
            got += static_cast<DWORD>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            if (read)
                *read = got;
            SetLastError(to_error(errno));
            return FALSE;
        }
        if (at_once)
            break;
        // Wait for more: the total limit, and the gap after a first byte.
        int wait = -1;
        // The shorter limit wins: with 300 ms left in all and an interval of 50, the wait is 50
        // once a byte has come; with 20 ms left it is 20. If neither limit applies, wait stays -1
        // and poll has no limit.
        if (has_total)
            wait = remaining_ms(end);
        if (got > 0 && t.ReadIntervalTimeout != 0 && t.ReadIntervalTimeout != MAXDWORD)
            wait = wait < 0 ? static_cast<int>(t.ReadIntervalTimeout)
                            : std::min(wait, static_cast<int>(t.ReadIntervalTimeout));
        // An interval of MAXDWORD together with a total means: wait for the first bytes, then
        // return with what has come.
        if (got > 0 && t.ReadIntervalTimeout == MAXDWORD)
            break;
        if (wait == 0)
            break;
        pollfd pf{p->fd, POLLIN, 0};
        int r = ::poll(&pf, 1, wait);
        if (r == 0)
            break;
        if (r < 0 && errno != EINTR)
            break;
    }
    if (read)
        *read = got;
    // Running out of time is a success with fewer bytes, so callers must compare the count read
    // with the count asked for.
    return TRUE;
}

BOOL WriteFile(HANDLE port, LPCVOID buffer, DWORD count, LPDWORD written, void* overlapped)
{
    Port* p = transfer_port(port, buffer, count, written, overlapped);
    if (!p)
        return FALSE;
    const COMMTIMEOUTS& t = p->timeouts;
    std::uint64_t total_ms = static_cast<std::uint64_t>(t.WriteTotalTimeoutMultiplier) * count +
                             t.WriteTotalTimeoutConstant;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(total_ms);
    const auto* in = static_cast<const unsigned char*>(buffer);
    DWORD put = 0;
    while (put < count) {
        ssize_t n = ::write(p->fd, in + put, count - put);
        if (n > 0) {
            // The device may take only part of the data, so the next round goes on from the first
            // byte not yet taken.
            put += static_cast<DWORD>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            if (written)
                *written = put;
            SetLastError(to_error(errno));
            return FALSE;
        }
        // A total of 0 means no limit. When a limit runs out, the call still returns TRUE, with
        // the bytes handed over so far in written.
        int wait = total_ms > 0 ? remaining_ms(end) : -1;
        if (wait == 0)
            break;
        pollfd pf{p->fd, POLLOUT, 0};
        if (::poll(&pf, 1, wait) == 0)
            break;
    }
    if (written)
        *written = put;
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE port)
{
    Port* p = port_of(port);
    if (!p)
        return FALSE;
    // tcdrain works on terminals only; a device that is not one, such as a printer port, gets
    // fsync.
    if (::isatty(p->fd))
        ::tcdrain(p->fd);
    else
        ::fsync(p->fd);
    return TRUE;
}

BOOL PurgeComm(HANDLE port, DWORD flags)
{
    Port* p = port_of(port);
    if (!p)
        return FALSE;
    bool rx = (flags & PURGE_RXCLEAR) != 0;
    bool tx = (flags & PURGE_TXCLEAR) != 0;
    // tcflush takes a single queue selector, so clearing both directions needs its own constant.
    // With neither clear flag set nothing is discarded and the call still succeeds.
    if (rx || tx)
        ::tcflush(p->fd, rx && tx ? TCIOFLUSH : rx ? TCIFLUSH : TCOFLUSH);
    return TRUE;
}

BOOL ClearCommError(HANDLE port, LPDWORD errors, LPCOMSTAT status)
{
    Port* p = port_of(port);
    if (!p)
        return FALSE;
    if (errors)
        *errors = 0;
    if (status) {
        COMSTAT s;
        // A device that does not answer one of these queries leaves that count at 0, and the call
        // still succeeds.
        int in = 0, out = 0;
        if (::ioctl(p->fd, FIONREAD, &in) == 0 && in > 0)
            s.cbInQue = static_cast<DWORD>(in);
        if (::ioctl(p->fd, TIOCOUTQ, &out) == 0 && out > 0)
            s.cbOutQue = static_cast<DWORD>(out);
        *status = s;
    }
    return TRUE;
}

bool serial_wait_readable(HANDLE port, unsigned ms)
{
    Port* p = port_of(port);
    if (!p)
        return false;
    // Only waits and takes no bytes; a following ReadFile fetches them. A time-out gives false, as
    // does an event without POLLIN.
    pollfd pf{p->fd, POLLIN, 0};
    return ::poll(&pf, 1, static_cast<int>(ms)) > 0 && (pf.revents & POLLIN);
}
