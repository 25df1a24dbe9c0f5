/*
 * Sends pen files to a plotter port and checks the bytes, the line settings and the message boxes
 * that result. A pseudo-terminal stands for the plotter: the port under test opens the slave end
 * by the path in an environment variable, and the test reads what arrives on the master. The usual
 * course is to write pen files 1 to 5, set the shared port settings, call spoolplot, then drain
 * the master and read the slave's termios. Message boxes are queued before the call that raises
 * them, and a pending count of zero proves they came up.
 */
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "output/plot/plotout.h"
#include "output/plot/plotport.h"
#include "platform/serial.h"
#include "tests/output/plot/plot_fixture.h"

class PlotPortTest : public PlotFilesTest {
protected:
    void SetUp() override
    {
        PlotFilesTest::SetUp();
        char name[256];
        // The fixture holds its own slave descriptor for the whole test. The terminal and its
        // settings therefore outlive the port's own open and close, which lets tcgetattr see
        // afterwards what spoolplot had set.
        ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
        slave_name_ = name;
        setenv("VANTREL_COM2", slave_name_.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("VANTREL_COM2");
        unsetenv("VANTREL_LPT2");
        close(master_);
        close(slave_);
        PlotFilesTest::TearDown();
    }
    // Pen file n holds text.
    void write_pen(int n, const std::string& text) const
    {
        std::ofstream(penfile_path(n), std::ios::binary) << text;
    }
    // Everything waiting on the master.
    std::string drain() const
    {
        std::string got;
        char buf[4096];
        pollfd p{master_, POLLIN, 0};
        // Nobody marks the end of the data, so 50 ms of silence counts as the end. A failed or
        // empty read stops the loop too.
        while (poll(&p, 1, 50) > 0) {
            ssize_t n = read(master_, buf, sizeof buf);
            if (n <= 0)
                break;
            got.append(buf, static_cast<std::size_t>(n));
        }
        return got;
    }
    int master_ = -1, slave_ = -1;
    std::string slave_name_;
};

TEST_F(PlotPortTest, PenFilesReachThePlotterByteForByteAtTheChosenLineSettings)
{
    std::string all;
    for (int n = 1; n <= 5; ++n) {
        // Every file differs in its pen number, fill letter and length (101 to 105 letters), so a
        // lost, repeated or reordered file changes the result. The five come to 700 bytes, little
        // enough to wait in the terminal until drain runs after spoolplot. The new lines must
        // arrive without an added CR.
        std::string text = "SP" + std::to_string(n) + ";\nPU;PA1.0000,2.0000;\n\x1b.@7040;3:\n" +
                           std::string(100 + n, static_cast<char>('a' + n)) + "\n";
        write_pen(n, text);
        all += text;
    }
    plotport_settings().plotparity = 1;
    plotport_settings().plotstopbits = 1;
    spoolplot();
    EXPECT_EQ(drain(), all);
    termios t{};
    ASSERT_EQ(tcgetattr(slave_, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    EXPECT_TRUE(t.c_cflag & PARODD);
    EXPECT_TRUE(t.c_cflag & CRTSCTS);
}

TEST_F(PlotPortTest, LineSettingsReachTheTerminal)
{
    // A pseudo-terminal keeps eight bits and no parity whatever is set; the
    // odd-parity flag and the stop bits show what was asked.
    struct Case {
        int parity, wordlen, stopbits;
        bool parodd, cstopb;
    };
    // Order matters, as the terminal keeps its flags from one case to the next: the third case
    // shows that odd parity is cleared again, the fourth that the second stop bit is. Parity 7
    // must leave the odd flag off, just as 0 does.
    const Case cases[] = {
        {0, 1, 0, false, false},
        {1, 0, 1, true, true},
        {2, 0, 1, false, true},
        {7, 1, 0, false, false},
    };
    for (const Case& c : cases) {
        plotport_settings().plotparity = c.parity;
        plotport_settings().plotwordlen = c.wordlen;
        plotport_settings().plotstopbits = c.stopbits;
        for (int n = 1; n <= 5; ++n)
            write_pen(n, "SP" + std::to_string(n) + ";");
        spoolplot();
        EXPECT_EQ(drain(), "SP1;SP2;SP3;SP4;SP5;") << c.parity;
        termios t{};
        ASSERT_EQ(tcgetattr(slave_, &t), 0);
        EXPECT_EQ((t.c_cflag & PARODD) != 0, c.parodd) << c.parity;
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.cstopb) << c.stopbits;
        EXPECT_TRUE(t.c_cflag & CRTSCTS);
        EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));
    }
}

TEST_F(PlotPortTest, BusyPortIsReported)
{
    // Share mode 0 makes this handle exclusive, so the open inside spoolplot must fail for as long
    // as it is held.
    HANDLE other = CreateFileA("COM2", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    test::driver().expect_msgbox(IDOK, "open_plotter - Could Not Access Port.");
    spoolplot();
    EXPECT_EQ(test::driver().pending(), 0u);
    CloseHandle(other);
}

TEST_F(PlotPortTest, UnreadPlotterTimesOutAndYesAbandons)
{
    // Far more than the pseudo-terminal holds.
    write_pen(1, std::string(1 << 20, 'x'));
    for (int n = 2; n <= 5; ++n)
        write_pen(n, "SP" + std::to_string(n) + ";\n");
    DWORD start = GetTickCount();
    // Answers are used in order: No keeps the job waiting for another round, Yes ends it.
    test::driver().expect_msgbox(IDNO, "Plotter timed out.  Quit Plotting?");
    test::driver().expect_msgbox(IDYES, "Plotter timed out.  Quit Plotting?");
    spoolplot();
    EXPECT_EQ(test::driver().pending(), 0u);
    EXPECT_GE(GetTickCount() - start, 60000u);  // No waited another 30 seconds
    std::string got = drain();
    EXPECT_LT(got.size(), std::size_t{1} << 20);
    // Yes abandons the whole job, not just the file that stalled, so the last pen file is never
    // sent.
    EXPECT_EQ(got.find("SP5"), std::string::npos);
}

TEST_F(PlotPortTest, PortNamesAndParallelPorts)
{
    EXPECT_EQ(plotport_name(2), "COM2");
    EXPECT_EQ(plotport_name(9), "COM9");
    EXPECT_EQ(plotport_name(11), "LPT2");
    EXPECT_EQ(serial_device_path(1), "/dev/ttyS0");
    // Without the variable the name falls back to the system device, which counts from zero: LPT2
    // is lp1, as COM1 is ttyS0.
    unsetenv("VANTREL_LPT2");
    EXPECT_EQ(parallel_device_path(2), "/dev/lp1");
    // LPT2 through the pseudo-terminal: sent as it is, no serial settings.
    termios before{};
    ASSERT_EQ(tcgetattr(slave_, &before), 0);
    setenv("VANTREL_LPT2", slave_name_.c_str(), 1);
    plotport_settings().plotport = 11;
    // Asks for a second stop bit, so that serial settings wrongly applied to a parallel port would
    // show up as a changed c_cflag.
    plotport_settings().plotstopbits = 1;
    for (int n = 1; n <= 5; ++n)
        write_pen(n, "P" + std::to_string(n) + "\n");
    spoolplot();
    // The terminal's own output processing stays on (new lines become CR LF).
    EXPECT_EQ(drain(), "P1\r\nP2\r\nP3\r\nP4\r\nP5\r\n");
    termios after{};
    ASSERT_EQ(tcgetattr(slave_, &after), 0);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
}

TEST_F(PlotPortTest, PortThatCannotBeOpenedIsReported)
{
    setenv("VANTREL_COM2", dir_.file("no-such-port").c_str(), 1);
    test::driver().expect_msgbox(IDOK, "open_plotter - Could Not Access Port.");
    spoolplot();
    EXPECT_EQ(test::driver().pending(), 0u);
}

TEST_F(PlotPortTest, PortSettingsReadAndWrittenWithTheProgramSettings)
{
    load_plotport_settings();  // no keys: the defaults
    EXPECT_EQ(plotport_settings().plotport, 2);
    EXPECT_EQ(plotport_settings().hpgl_size, 1);
    plotport_settings().plotport = 11;
    plotport_settings().singlepen = 1;
    save_plotport_settings();
    // Wiping the settings in memory makes sure the values checked below come from the saved ones.
    plotport_settings() = PLOTPORT_SETTINGS{};
    load_plotport_settings();
    EXPECT_EQ(plotport_settings().plotport, 11);
    EXPECT_EQ(plotport_settings().singlepen, 1);
    EXPECT_EQ(plotport_settings().plotparity, 0);
}
