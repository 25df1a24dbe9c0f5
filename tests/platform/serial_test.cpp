// Serial ports on pseudo-terminal pairs: the program's side opens the
// slave as COM1, the test plays the device on the master.
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/serial.h"

namespace {

// SetUp makes a terminal pair and points VANTREL_COM1 at the slave, so opening COM1 lands on it.
// The fixture keeps its own slave descriptor open: the tests read the terminal's settings through
// it, and on Linux reads on the master fail once the last slave descriptor is closed.
class SerialPort : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[128] = {};
        ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
        slave_name_ = name;
        // This must come before open_com1(), which relies on the variable to reach the slave.
        setenv("VANTREL_COM1", name, 1);
    }
    void TearDown() override
    {
        // This runs after a failed assertion too. A test that closes the port itself must set
        // port_ back to INVALID_HANDLE_VALUE, or the handle is closed twice.
        if (port_ != INVALID_HANDLE_VALUE)
            CloseHandle(port_);
        unsetenv("VANTREL_COM1");
        ::close(slave_);
        ::close(master_);
    }
    HANDLE open_com1()
    {
        // The handle is kept in port_, so the other helpers use it and TearDown closes it.
        port_ = CreateFileA("COM1", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        return port_;
    }
    // The length comes from the string, so zero bytes are sent too. A failed ASSERT leaves only
    // this helper; the calling test goes on.
    void device_sends(const std::string& bytes) { ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
    // What arrives on the device's side within a short wait.
    std::string device_reads()
    {
        std::string got;
        char buf[256];
        for (int i = 0; i < 50; ++i) {
            ssize_t n = ::read(master_, buf, sizeof buf);
            // The first read that brings bytes ends the loop, so the caller sees what came in that
            // one read.
            if (n > 0)
                return got.append(buf, static_cast<std::size_t>(n));
            usleep(2000);
        }
        return got;
    }
    void set_9600()
    {
        DCB dcb;
        // The current settings are read first, so that only the speed changes.
        GetCommState(port_, &dcb);
        dcb.BaudRate = CBR_9600;
        SetCommState(port_, &dcb);
    }
    // Waits until the port reports count bytes waiting.
    DWORD waiting(DWORD count)
    {
        COMSTAT st;
        // Up to 200 tries with a pause of 1 ms each. The last count is returned even if it is too
        // low, or higher than asked for, so callers compare it themselves.
        for (int i = 0; i < 200; ++i) {
            ClearCommError(port_, nullptr, &st);
            if (st.cbInQue >= count)
                break;
            usleep(1000);
        }
        return st.cbInQue;
    }

    int master_ = -1, slave_ = -1;
    std::string slave_name_;
    HANDLE port_ = INVALID_HANDLE_VALUE;
};

TEST(SerialPath, PortNumbersMapToDevicesUnlessOverridden)
{
    // A value left in the environment would override the default path checked next.
    unsetenv("VANTREL_COM3");
    // Port numbers start at 1 and ttyS numbers at 0, so COM3 is ttyS2. Port 0 has no device and
    // gives an empty path.
    EXPECT_EQ(serial_device_path(1), "/dev/ttyS0");
    EXPECT_EQ(serial_device_path(3), "/dev/ttyS2");
    EXPECT_EQ(serial_device_path(0), "");
    setenv("VANTREL_COM3", "/dev/ttyUSB0", 1);
    EXPECT_EQ(serial_device_path(3), "/dev/ttyUSB0");
    // A variable that is set but empty counts as not set.
    setenv("VANTREL_COM3", "", 1);
    EXPECT_EQ(serial_device_path(3), "/dev/ttyS2");
    unsetenv("VANTREL_COM3");
}

TEST(SerialPath, NamesThatAreNoPortOrNoDeviceFail)
{
    struct Case {
        const char* name;
        DWORD error;
    };
    setenv("VANTREL_COM7", "/nonexistent/tty", 1);
    setenv("VANTREL_COM8", "/dev/null", 1);  // a device, but no terminal
    setenv("VANTREL_LPT7", "/nonexistent/lp", 1);
    // A name of the wrong form gives ERROR_INVALID_NAME; a well-formed one without a usable device
    // gives ERROR_FILE_NOT_FOUND. The \\.\com8 case therefore also shows that the prefix and small
    // letters are accepted.
    const Case cases[] = {
        {"COM", ERROR_INVALID_NAME},          {"LPTx", ERROR_INVALID_NAME},
        {"LPT7", ERROR_FILE_NOT_FOUND},
        {"COM1x", ERROR_INVALID_NAME},        {"/tmp/file", ERROR_INVALID_NAME},
        {"COM7", ERROR_FILE_NOT_FOUND},       {"\\\\.\\com8", ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        // Clears the code left by the case before, which could otherwise pass for this one's.
        SetLastError(0);
        HANDLE h = CreateFileA(c.name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(h, INVALID_HANDLE_VALUE) << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
    unsetenv("VANTREL_COM7");
    unsetenv("VANTREL_COM8");
    unsetenv("VANTREL_LPT7");
    // A value that CreateFileA did not hand out is refused.
    EXPECT_FALSE(CloseHandle(reinterpret_cast<HANDLE>(0x1234)));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(SerialPort, OpensOnceAndNotShared)
{
    ASSERT_NE(open_com1(), INVALID_HANDLE_VALUE);
    // Asking for read access alone does not help: the port is refused while the first handle is
    // open.
    HANDLE second = CreateFileA("COM1", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(second, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(CloseHandle(port_));
    port_ = INVALID_HANDLE_VALUE;
    // Closed, it opens again.
    EXPECT_NE(open_com1(), INVALID_HANDLE_VALUE);
}

TEST_F(SerialPort, LineSettingsReadBackFromTheTerminal)
{
    ASSERT_NE(open_com1(), INVALID_HANDLE_VALUE);
    // Of cflags only PARODD and CSTOPB are compared below; the size bits play no part.
    struct Case {
        DWORD baud;
        BYTE bits, parity, stop;
        tcflag_t cflags;
    };
    // A pseudo-terminal keeps speed, stop bits and the odd-parity choice
    // but always passes 8 bits without parity: what it holds is checked,
    // and the port reports what the terminal really does.
    const Case cases[] = {
        {CBR_9600, 8, NOPARITY, ONESTOPBIT, CS8},
        {CBR_9600, 7, ODDPARITY, TWOSTOPBITS, PARODD | CSTOPB},
        {CBR_19200, 7, EVENPARITY, ONESTOPBIT, 0},
    };
    for (const Case& c : cases) {
        DCB dcb;
        // Starting from the port's own settings leaves the fields that the case does not name as
        // they are.
        ASSERT_TRUE(GetCommState(port_, &dcb));
        dcb.BaudRate = c.baud;
        dcb.ByteSize = c.bits;
        dcb.Parity = c.parity;
        dcb.StopBits = c.stop;
        ASSERT_TRUE(SetCommState(port_, &dcb));
        DCB back;
        ASSERT_TRUE(GetCommState(port_, &back));
        EXPECT_EQ(back.BaudRate, c.baud);
        EXPECT_EQ(back.StopBits, c.stop);
        termios t{};
        ASSERT_EQ(tcgetattr(slave_, &t), 0);
        EXPECT_EQ(t.c_cflag & (PARODD | CSTOPB), c.cflags & (PARODD | CSTOPB));
        if ((t.c_cflag & CSIZE) == CS7) {
            // A terminal that holds everything (not a pseudo-terminal).
            EXPECT_EQ(back.ByteSize, c.bits);
            EXPECT_EQ(back.Parity, c.parity);
        }
        EXPECT_EQ(cfgetospeed(&t), c.baud == CBR_9600 ? static_cast<speed_t>(B9600) : static_cast<speed_t>(B19200));
        // Line mode would hold input back until a newline, and echo would send the device's bytes
        // back to it, so both must be off.
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
    }
    // What cannot be set is refused, and the port keeps its settings.
    for (auto change : {+[](DCB& d) { d.BaudRate = 12345; }, +[](DCB& d) { d.ByteSize = 9; },
                        +[](DCB& d) { d.Parity = MARKPARITY; }, +[](DCB& d) { d.StopBits = ONE5STOPBITS; }}) {
        // Settings are fetched anew for each change, so the one bad field is the only reason for
        // the refusal. The plus signs turn the lambdas into plain function pointers, which gives
        // the list a single type.
        DCB dcb;
        GetCommState(port_, &dcb);
        change(dcb);
        EXPECT_FALSE(SetCommState(port_, &dcb));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    DCB last;
    GetCommState(port_, &last);
    // This is the speed of the last accepted case, so none of the four refused changes got
    // through.
    EXPECT_EQ(last.BaudRate, CBR_19200);
}

TEST_F(SerialPort, ReadReturnsAtOnceWithWhatArrived)
{
    ASSERT_NE(open_com1(), INVALID_HANDLE_VALUE);
    set_9600();
    // Under Win32 an interval of MAXDWORD with both read totals zero makes a read return at once
    // with whatever has arrived, even nothing.
    COMMTIMEOUTS t{MAXDWORD, 0, 0, 0, 0};
    ASSERT_TRUE(SetCommTimeouts(port_, &t));
    char buf[64];
    // Starts at a value other than zero, so the check below shows that ReadFile sets the count
    // itself.
    DWORD got = 99;
    auto before = std::chrono::steady_clock::now();
    ASSERT_TRUE(ReadFile(port_, buf, sizeof buf, &got, nullptr));
    EXPECT_EQ(got, 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(100));

    // The length is given because the second byte is zero; without it the string would end after
    // one byte.
    device_sends(std::string("\xC4\x00\x01", 3));
    // The read does not wait under these timeouts, so all three bytes must be in the queue first.
    EXPECT_EQ(waiting(3), 3u);
    ASSERT_TRUE(ReadFile(port_, buf, sizeof buf, &got, nullptr));
    ASSERT_EQ(got, 3u);
    EXPECT_EQ(std::string(buf, 3), std::string("\xC4\x00\x01", 3));

    // Waiting for bytes: none come, the wait ends; some come, it says so.
    EXPECT_FALSE(serial_wait_readable(port_, 5));
    device_sends("1");
    EXPECT_TRUE(serial_wait_readable(port_, 1000));

    // Purged input is gone.
    EXPECT_EQ(waiting(1), 1u);
    ASSERT_TRUE(PurgeComm(port_, PURGE_RXCLEAR | PURGE_TXCLEAR));
    ASSERT_TRUE(ReadFile(port_, buf, sizeof buf, &got, nullptr));
    EXPECT_EQ(got, 0u);
}

TEST_F(SerialPort, TimedReadsWaitForTheTotalAndTheGap)
{
    ASSERT_NE(open_com1(), INVALID_HANDLE_VALUE);
    char buf[8];
    DWORD got = 0;
    // A total limit: nothing comes, the read returns empty after it.
    COMMTIMEOUTS total{0, 0, 30, 0, 0};
    SetCommTimeouts(port_, &total);
    auto before = std::chrono::steady_clock::now();
    ASSERT_TRUE(ReadFile(port_, buf, sizeof buf, &got, nullptr));
    auto took = std::chrono::steady_clock::now() - before;
    EXPECT_EQ(got, 0u);
    EXPECT_GE(took, std::chrono::milliseconds(25));
    // A gap after the first bytes ends it before the count is full.
    COMMTIMEOUTS gap{20, 0, 0, 0, 0};
    SetCommTimeouts(port_, &gap);
    device_sends("ab");
    ASSERT_TRUE(ReadFile(port_, buf, sizeof buf, &got, nullptr));
    EXPECT_EQ(std::string(buf, got), "ab");
}

TEST_F(SerialPort, ParallelPortIsWrittenAsItIs)
{
    unsetenv("VANTREL_LPT2");
    EXPECT_EQ(parallel_device_path(2), "/dev/lp1");
    EXPECT_EQ(parallel_device_path(0), "");
    // LPT2 leads to the same slave, so device_reads() can pick up the output on the master.
    setenv("VANTREL_LPT2", slave_name_.c_str(), 1);
    termios before{};
    ASSERT_EQ(tcgetattr(slave_, &before), 0);
    HANDLE lpt = CreateFileA("lpt2", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lpt, INVALID_HANDLE_VALUE);
    // "lpt2" and "LPT2" are one port, so the second open is refused like a second COM1.
    EXPECT_EQ(CreateFileA("LPT2", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    DCB dcb;
    // A parallel port has no line settings: reading and setting them both fail.
    EXPECT_FALSE(GetCommState(lpt, &dcb));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    EXPECT_FALSE(SetCommState(lpt, &dcb));
    DWORD put = 0;
    ASSERT_TRUE(WriteFile(lpt, "PU;", 3, &put, nullptr));
    EXPECT_EQ(put, 3u);
    EXPECT_TRUE(FlushFileBuffers(lpt));
    EXPECT_EQ(device_reads(), "PU;");
    termios after{};
    ASSERT_EQ(tcgetattr(slave_, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);  // no line settings made
    EXPECT_TRUE(CloseHandle(lpt));
    unsetenv("VANTREL_LPT2");
}

TEST_F(SerialPort, WritesReachTheDevice)
{
    ASSERT_NE(open_com1(), INVALID_HANDLE_VALUE);
    set_9600();
    DWORD put = 0;
    ASSERT_TRUE(WriteFile(port_, "IN;PA0,0;", 9, &put, nullptr));
    EXPECT_EQ(put, 9u);
    EXPECT_EQ(device_reads(), "IN;PA0,0;");
    // A null buffer is refused even though the port is open.
    EXPECT_FALSE(ReadFile(port_, nullptr, 1, &put, nullptr));
}

}  // namespace
