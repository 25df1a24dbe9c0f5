// The digitizer tablet: report detection and decoding on the buffer, and
// the whole road from a tablet on a pseudo-terminal (COM1) through the
// message loop to the cursor, clicks, keys and commands.
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/shell/digitizer.h"
#include "planview/draw/viewmap.h"
#include "app/shell/winmain.h"
#include "geometry/plan_scale.h"
#include "model/settings.h"
#include "platform/msgbox.h"
#include "platform/serial.h"
#include "tests/app/shell_fixture.h"

namespace {

using bytes = std::string;

// Loads raw port bytes as if they had just been read. They go in at the start and dig_count is
// replaced, so nothing left from an earlier case is seen. digitizer_state is not touched, so a
// button held in one call is still held in the next.
void fill(const bytes& b, int format)
{
    port_settings().digformat = format;
    DIGITIZER_BUFFER& d = digitizer_buffer();
    d.dig_count = static_cast<int>(b.size());
    std::memcpy(d.dig_buffer.data(), b.data(), b.size());
}

// Works on the buffer alone, without a port or a shell. State, buffer and port settings are
// globals, so they are put back on both sides of a test; otherwise a button held by one test would
// swallow the first press of the next.
class Tablet : public ::testing::Test {
protected:
    void SetUp() override
    {
        digitizer_state() = DIGITIZER_STATE{};
        digitizer_buffer().dig_count = 0;
    }
    void TearDown() override
    {
        digitizer_state() = DIGITIZER_STATE{};
        digitizer_buffer().dig_count = 0;
        port_settings() = PORT_SETTINGS{};
    }
};

// digitizer_report_ready also trims the buffer: what stands before a byte with the top bit set is
// dropped, so the count left is checked along with the answer.
TEST_F(Tablet, BinaryReportsAreFoundAfterJunk)
{
    struct Case {
        bytes buffer;
        int ready;
        int left;  // bytes kept
    };
    const Case cases[] = {
        {bytes("\xC4\x00\x01\x00\x00\x02", 6), 1, 6},
        {bytes("\x12\x34\xC4\x00\x01\x00\x00\x02", 8), 1, 6},  // two junk bytes dropped
        {bytes("\xC4\x00\x01", 3), 0, 3},                       // wait for the rest
        {bytes("\xC4\x00\xC4\x00\x01\x00\x00\x02", 8), 1, 6},   // a broken report gives way
        {bytes("\x01\x02\x03", 3), 0, 0},
        {bytes(), 0, 0},
    };
    // The buffer size serves as the failure label because the bytes are not printable. A buffer
    // without a start byte ends empty, while a report that has begun is kept for the next read.
    for (const Case& c : cases) {
        fill(c.buffer, 1);
        EXPECT_EQ(digitizer_report_ready(), c.ready) << c.buffer.size();
        EXPECT_EQ(digitizer_buffer().dig_count, c.left) << c.buffer.size();
    }
}

// The cases form one sequence and must stay in this order, since each expected button depends on
// the state the previous report left. A press is reported when the button changes: 15 straight
// after 0 counts without a release between them, while the same button again gives -1.
TEST_F(Tablet, BinaryDecodingWithTheButtonEdges)
{
    struct Case {
        bytes report;
        int x, y, button;
    };
    // Each coordinate is 2 + 7 + 7 bits. In the fourth report, x is 1 * 128 + 0 = 128, and y is 3
    // * 16384 + 127 * 128 + 127 = 65535. The button sits in bits 2 to 5 of the first byte, so C4
    // is button 1 and FF is button 15.
    const Case cases[] = {
        {bytes("\xC4\x00\x01\x00\x00\x02", 6), 1, 2, 1},
        {bytes("\xC4\x00\x01\x00\x00\x02", 6), 1, 2, -1},  // held: reported once
        {bytes("\x80\x00\x05\x00\x00\x06", 6), 5, 6, -1},  // released
        {bytes("\xC0\x01\x00\x03\x7F\x7F", 6), 128, 65535, 0},  // flag alone: button 0
        {bytes("\xFF\x7F\x7F\x03\x00\x00", 6), 65535, 49152, 15},
        {bytes("\xC4\x00\x01\x00\x00\x02", 6), 1, 2, 1},
    };
    port_settings().digformat = 1;
    for (const Case& c : cases) {
        fill(c.report, 1);
        int x = 0, y = 0, button = 0;
        EXPECT_EQ(digitizer_decode(x, y, button), 1);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(button, c.button);
        EXPECT_EQ(digitizer_buffer().dig_count, 0);
    }
}

// A full line is one button character, five digits of x and five of y, so 10100002000 reads as 1,
// 01000, 02000. With ten characters the button is missing and counts as up. These cases too share
// the button state from line to line.
TEST_F(Tablet, TextReportsAndLinesOfAWrongLength)
{
    struct Case {
        bytes line;
        int result, x, y, button;
    };
    const Case cases[] = {
        {"10100002000\r", 1, 1000, 2000, 1},
        {"10100002000\r", 1, 1000, 2000, -1},  // still down
        {"0100002000\r", 1, 1000, 2000, -1},   // up
        {"00123400056\r", 1, 1234, 56, -1},
        {"1X100002000\r", 0, 0, 0, 1},         // no position
        {"123456789\r", 0, 0, 0, -1},          // nine characters
        {"1234567890123\r", 0, 0, 0, -1},
    };
    for (const Case& c : cases) {
        fill(c.line, 0);
        // A line of the wrong length still counts as ready, as its carriage return has come. It is
        // digitizer_decode that refuses it, and it has to remove the line as well or the buffer
        // would stay stuck on it.
        ASSERT_EQ(digitizer_report_ready(), 1) << c.line;
        int x = 0, y = 0, button = 0;
        EXPECT_EQ(digitizer_decode(x, y, button), c.result) << c.line;
        // x and y are compared just for a decoded position. The button is checked either way,
        // because the line with the X has no usable position and still delivers its press.
        if (c.result) {
            EXPECT_EQ(x, c.x) << c.line;
            EXPECT_EQ(y, c.y) << c.line;
        }
        EXPECT_EQ(button, c.button) << c.line;
        EXPECT_EQ(digitizer_buffer().dig_count, 0) << c.line;
    }
}

TEST_F(Tablet, TextWithoutCarriageReturnsIsDroppedNotKept)
{
    // Up to eleven bytes may still become a report.
    fill("10100002000", 0);
    EXPECT_EQ(digitizer_report_ready(), 0);
    EXPECT_EQ(digitizer_buffer().dig_count, 11);
    // More cannot: the line is dropped up to its carriage return, and the
    // report after it acts.
    fill(bytes(40, 'x'), 0);
    EXPECT_EQ(digitizer_report_ready(), 0);
    EXPECT_EQ(digitizer_buffer().dig_count, 0);
    // The overrun of the previous step still holds, since fill leaves the state alone. The tail
    // xxx is therefore skipped inside digitizer_report_ready, and the first decode already yields
    // the good report instead of failing on a short line.
    fill("xxx\r10100002000\r", 0);
    ASSERT_EQ(digitizer_report_ready(), 1);
    int x = 0, y = 0, button = 0;
    EXPECT_EQ(digitizer_decode(x, y, button), 1);
    EXPECT_EQ(button, 1);
    EXPECT_EQ(x, 1000);
}

TEST(TabletSizes, IndexFromTheTwoKeysAndBack)
{
    struct Case {
        int height, width, index;
    };
    // Height is matched first, then width. A width that the height does not have falls to the
    // wider entry: 12 x 99 gives 2, the same as 12 x 17. A height not in the table, such as 50,
    // gives the last index, 11.
    const Case cases[] = {{9, 12, 0},  {12, 12, 1}, {12, 17, 2}, {18, 24, 3}, {20, 24, 4}, {24, 24, 5},
                          {24, 36, 6}, {30, 36, 7}, {30, 42, 8}, {36, 48, 9}, {40, 60, 10}, {44, 60, 11},
                          {12, 99, 2}, {30, 99, 8}, {50, 50, 11}};
    for (const Case& c : cases)
        EXPECT_EQ(digitizer_size_index(c.height, c.width), c.index) << c.height << "x" << c.width;
    // Going from index to size and back must return the same index, so no two of the twelve
    // entries may share both height and width.
    for (int i = 0; i < 12; ++i) {
        int h = 0, w = 0;
        digitizer_size_of(i, h, w);
        EXPECT_EQ(digitizer_size_index(h, w), i);
    }
}

// The shell with a tablet on COM1, the slave of a pseudo-terminal.
class TabletPort : public ShellTest {
protected:
    void SetUp() override
    {
        // The shell fixture is set up first, and the port's name and keys are in place before a
        // test calls start(), which opens the port from them.
        ShellTest::SetUp();
        char name[128] = {};
        ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
        setenv("VANTREL_COM1", name, 1);
        ini_put_int(INI_SECTION, "usedig", 1);
        ini_put_int(INI_SECTION, "digport", 1);
        ini_put_int(INI_SECTION, "digwidth", 60);
        ini_put_int(INI_SECTION, "digheight", 44);
    }
    void TearDown() override
    {
        // The shell goes down before the pseudo-terminal is closed and before the keys change, so
        // the program is not left running on a port that has vanished.
        ShellTest::TearDown();
        ini_put_int(INI_SECTION, "usedig", 0);
        ini_put_int(INI_SECTION, "digformat", 1);
        unsetenv("VANTREL_COM1");
        ::close(slave_);
        ::close(master_);
        digitizer_state() = DIGITIZER_STATE{};
        // ButtonsActByMode installs hooks that hold references to its local variables, so they
        // must not outlive the test.
        digitizer_mode_hooks() = DIGITIZER_MODE_HOOKS{};
    }
    // Starts the shell with the given report format, 1 for binary and 0 for text. The key is
    // written before start() because the port is opened there with that format's line settings.
    void start_with(int format)
    {
        ini_put_int(INI_SECTION, "digformat", format);
        start();
        ASSERT_NE(digitizer_buffer().dig_handle, -1);
        // A project, and a view of the tablet's far corner: 10 world units
        // a pixel from world (4000, 3000).
        open_fake_project("/p/", "HOUSE");
        const RECT& a = shell_state().plan_area;
        // The maxima come first in this structure, as the set_worldwindow call below shows. Both
        // the plan view and the conversion get the same window, so the pixels the tests compute
        // agree with where the program puts the cursor.
        WORLD_WINDOW w{4000 + 10.0 * (a.right - a.left), 3000 + 10.0 * (a.bottom - a.top), 4000, 3000};
        planview_window() = w;
        set_worldwindow(w.xmax, w.ymax, w.xmin, w.ymin);
        set_current_mode(40);
    }
    void send(const bytes& b) { ASSERT_EQ(::write(master_, b.data(), b.size()), static_cast<ssize_t>(b.size())); }
    // Runs the program's loop until the port is drained and nothing waits.
    void run_loop()
    {
        int quiet = 0;
        for (int i = 0; i < 400 && quiet < 5; ++i) {
            COMSTAT st;
            ClearCommError(digitizer_port(), nullptr, &st);
            MSG m;
            bool idle = st.cbInQue == 0 && !PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
            quiet = idle ? quiet + 1 : 0;
            message_loop_iteration();
        }
    }
    // Counts what has reached the mode since the list was last cleared, so totals grow over
    // several sends within a test.
    int count(UINT msg) const
    {
        int n = 0;
        for (const auto& m : modetest::messages())
            n += m.msg == msg;
        return n;
    }
    // Uses the world window in force at the call, so it is meant for after start_with. The result
    // is in client pixels, the same as cursor() returns.
    POINT cursor_world_pixel(double x, double y) const
    {
        std::int32_t sx = 0, sy = 0;
        worldtoscreen(x, y, sx, sy);
        return POINT{sx, sy};
    }
    POINT cursor() const
    {
        POINT p{};
        GetCursorPos(&p);
        ScreenToClient(main, &p);
        return p;
    }

    // Both ends stay open for the whole test: bytes written to master_ arrive at the program's
    // port, and slave_ lets a test read the line settings the program has made.
    int master_ = -1, slave_ = -1;
};

TEST_F(TabletPort, OpensAt9600WithTheFormatsLineSettings)
{
    for (int format : {1, 0}) {
        ini_put_int(INI_SECTION, "digformat", format);
        reload_portsettings();
        ASSERT_NE(digitizer_port(), nullptr) << format;
        termios t{};
        ASSERT_EQ(tcgetattr(slave_, &t), 0);
        EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B9600));
        // 8N1, or 7O2 (a pseudo-terminal keeps the stop bits and the odd
        // parity choice; it always carries 8 bits without parity).
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, format == 0) << format;
        EXPECT_EQ((t.c_cflag & PARODD) != 0, format == 0) << format;
        if (format == 1) {
            EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
            EXPECT_EQ(t.c_cflag & PARENB, 0u);
        }
        COMMTIMEOUTS to{};
        GetCommTimeouts(digitizer_port(), &to);
        // MAXDWORD with zero total timeouts is the Win32 setting for a read that returns at once
        // with what has arrived, so polling the tablet does not hold up the message loop.
        EXPECT_EQ(to.ReadIntervalTimeout, MAXDWORD);
        EXPECT_EQ(to.ReadTotalTimeoutConstant, 0u);
    }
    // A port that is not there: message 512, no port, the loop blocks.
    setenv("VANTREL_COM1", "/nonexistent/tty", 1);
    msgbox_script::expect(IDOK, "open_digitizer - Could Not Access Port.");
    reload_portsettings();
    EXPECT_EQ(digitizer_port(), nullptr);
    EXPECT_EQ(digitizer_buffer().dig_handle, -1);
    EXPECT_EQ(msgbox_script::pending(), 0u);
    // Switched off: closed.
    ini_put_int(INI_SECTION, "usedig", 0);
    // COM1 still points at the missing path and no message box is scripted, so this also shows
    // that a tablet switched off is not opened at all.
    reload_portsettings();
    EXPECT_EQ(digitizer_port(), nullptr);
}

TEST_F(TabletPort, BinaryReportsMoveTheCursorAndClickOnce)
{
    start_with(1);
    const bytes report("\xC4\x00\x01\x00\x00\x02", 6);
    send(report);
    run_loop();
    // 60 x 44 in: world (6000 - 0.1, 4400 - 0.2).
    POINT expect = cursor_world_pixel(5999.9, 4399.8);
    EXPECT_EQ(cursor().x, expect.x);
    EXPECT_EQ(cursor().y, expect.y);
    ASSERT_EQ(count(WM_LBUTTONDOWN), 1);
    EXPECT_EQ(modetest::messages().back().lparam, MAKELPARAM(expect.x, expect.y));
    // The same report again means the button is still held, so the click count stays at one.
    send(report);
    run_loop();
    EXPECT_EQ(count(WM_LBUTTONDOWN), 1);
    // Two junk bytes, a release, then the button again: a second click.
    send(bytes("\x12\x34\x80\x00\x01\x00\x00\x02", 8) + report);
    run_loop();
    EXPECT_EQ(count(WM_LBUTTONDOWN), 2);
    EXPECT_EQ(digitizer_buffer().dig_count, 0);
}

TEST_F(TabletPort, TextReportsAndDroppedLines)
{
    start_with(0);
    // One report in two writes: the carriage return ends a report, not the border between writes.
    send("1");
    send("0100002000\r");
    run_loop();
    ASSERT_EQ(count(WM_LBUTTONDOWN), 1);
    POINT expect = cursor_world_pixel(6000 - 100, 4400 - 200);
    EXPECT_EQ(cursor().x, expect.x);
    EXPECT_EQ(cursor().y, expect.y);
    // A nine-character line, and a long run without a carriage return: the
    // report after them still acts.
    send("0123456789\r");  // button up, position 01234/56789
    send("123456789\r");
    send(bytes(1100, '7'));  // more than the loop's buffer holds
    run_loop();
    EXPECT_EQ(count(WM_LBUTTONDOWN), 1);
    // Up to eleven bytes may wait as the start of a report; anything longer has been dropped.
    EXPECT_LT(digitizer_buffer().dig_count, 12);
    // The leading carriage return ends the long run of sevens. The press after it counts as new
    // because the ten-character line above had let the button go.
    send("\r10100002000\r");
    run_loop();
    EXPECT_EQ(count(WM_LBUTTONDOWN), 2);
}

// Builds the binary report of a pressed button. n must be 0 to 15 and x and y 0 to 65535. Button 1
// at 20000, 10000 gives C5 1C 20 00 4E 10: 20000 is 1 * 16384 + 28 * 128 + 32, and the 1 lands in
// the low bits of the first byte.
bytes button_report(int n, int x = 1, int y = 2)
{
    bytes r(6, '\0');
    r[0] = static_cast<char>(0xC0 | (n << 2) | ((x >> 14) & 3));
    r[1] = static_cast<char>((x >> 7) & 0x7F);
    r[2] = static_cast<char>(x & 0x7F);
    r[3] = static_cast<char>((y >> 14) & 3);
    r[4] = static_cast<char>((y >> 7) & 0x7F);
    r[5] = static_cast<char>(y & 0x7F);
    return r;
}
// The length is given because the report contains zero bytes. It carries position 1, 2, the
// default of button_report.
const bytes RELEASE("\x80\x00\x01\x00\x00\x02", 6);

TEST_F(TabletPort, ButtonFifteenPausesAndResumes)
{
    start_with(1);
    // The release matters: without it the second button 15 would count as still held and would not
    // end the pause.
    send(button_report(15) + RELEASE);
    run_loop();
    EXPECT_EQ(digitizer_state().paused, 1);
    POINT before = cursor();
    send(button_report(1, 20000, 10000) + RELEASE);
    run_loop();
    EXPECT_EQ(cursor().x, before.x);
    EXPECT_EQ(count(WM_LBUTTONDOWN), 0);
    // No release follows the last report, so the final position is the one checked below and not
    // the 1, 2 of RELEASE.
    send(button_report(15) + RELEASE + button_report(1, 20000, 10000));
    run_loop();
    EXPECT_EQ(digitizer_state().paused, 0);
    EXPECT_EQ(count(WM_LBUTTONDOWN), 1);
    POINT moved = cursor_world_pixel(6000 - 2000, 4400 - 1000);
    EXPECT_EQ(cursor().x, moved.x);
}

TEST_F(TabletPort, ButtonsActByMode)
{
    start_with(1);
    // -1 stands for "hook not called", since 0 is a code that button 6 really sets. Both variables
    // are captured by reference, so the test can change the step later.
    int code = -1;
    int entering = 1;
    digitizer_mode_hooks().addroof_entering = [&] { return entering; };
    digitizer_mode_hooks().addroof_setcode = [&](int c) { code = c; };
    struct Case {
        int mode, button;
        UINT msg;   // what reaches the mode, 0 nothing
        WPARAM wparam;
        int code;
    };
    const Case cases[] = {
        {40, 1, WM_LBUTTONDOWN, 0, -1}, {40, 2, WM_RBUTTONDOWN, 0, -1}, {40, 5, WM_RBUTTONDOWN, 0, 1},
        {40, 6, WM_RBUTTONDOWN, 0, 0},  {40, 7, WM_RBUTTONDOWN, 0, 2},  {40, 11, WM_RBUTTONDOWN, 0, 4},
        {40, 10, WM_RBUTTONDOWN, 0, 3}, {40, 8, WM_KEYDOWN, 'B', -1},   {40, 12, 0, 0, -1},
        {40, 9, 0, 0, -1},              {35, 5, 0, 0, -1},
    };
    for (const Case& c : cases) {
        set_current_mode(c.mode);
        code = -1;
        modetest::messages().clear();
        send(button_report(c.button) + RELEASE);
        run_loop();
        UINT got = 0;
        WPARAM wparam = 0;
        // Every report may also move the cursor, so moves are skipped and the last other message
        // is what the button did. The list is cleared for each case.
        for (const auto& m : modetest::messages())
            if (m.msg != WM_MOUSEMOVE) {
                got = m.msg;
                wparam = m.wparam;
            }
        EXPECT_EQ(got, c.msg) << c.mode << " button " << c.button;
        if (c.msg == WM_KEYDOWN) {
            EXPECT_EQ(wparam, c.wparam);
        }
        EXPECT_EQ(code, c.code) << c.mode << " button " << c.button;
    }
    // Not in the point-entry step: the closing buttons do nothing.
    entering = 0;
    set_current_mode(40);
    modetest::messages().clear();
    send(button_report(5) + RELEASE);
    run_loop();
    EXPECT_EQ(count(WM_RBUTTONDOWN), 0);
    // Idle: button 12 starts Add Roof Section, button 0 toggles Attach.
    set_current_mode(0);
    send(button_report(12) + RELEASE);
    run_loop();
    EXPECT_EQ(current_mode(), 40);
    // Button 12 has left a mode running, and button 0 toggles Attach from the idle state.
    end_running_modes(main);
    int attach = program_settings().attachmode;
    send(button_report(0) + RELEASE);
    run_loop();
    EXPECT_NE(program_settings().attachmode, attach);
    program_settings().attachmode = attach;
}

TEST_F(TabletPort, WithoutAProjectReportsAreConsumedOnly)
{
    start_with(1);
    // The project is closed by its flag after start_with opened it, so view and mode stay as in
    // the other tests and just the missing project makes the difference.
    project_flags().project_open = 0;
    POINT before = cursor();
    send(button_report(1, 20000, 10000) + RELEASE);
    run_loop();
    EXPECT_EQ(cursor().x, before.x);
    EXPECT_EQ(count(WM_LBUTTONDOWN), 0);
    EXPECT_EQ(digitizer_buffer().dig_count, 0);
}

TEST_F(TabletPort, ClosingTheWindowFreesThePort)
{
    start_with(1);
    project_flags().project_open = 0;
    set_current_mode(0);
    SendMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(digitizer_buffer().dig_handle, -1);
    // Share mode 0 asks for the port exclusively, so success shows that the program has let go of
    // it.
    HANDLE again = CreateFileA("COM1", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(again, INVALID_HANDLE_VALUE);
    CloseHandle(again);
}

}  // namespace
