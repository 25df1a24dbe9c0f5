// The report and plot printers and the "Printers Settings" dialog.
#include <gtest/gtest.h>

#include "model/settings.h"
#include "output/printing.h"
#include "platform/gdi.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "platform/user.h"
#include "platform/winspool.h"
#include "tests/output/print_fixture.h"
#include "tests/support/driver.h"
#include "tests/support/private_cups.h"

namespace {

using Printers = OutputPrintTest;

// Checks how the report and plot printer settings are listed, chosen, stored and opened, against a
// fake printer list, the "PDF File" printer and the queues of a private CUPS. office() supplies
// the fake list, which a test hands over with set_fake_printers() before the call that reads it.
// Message boxes and dialogs come up inside the call under test, so their answers are queued on
// test::driver() beforehand. A printer setting is one string of name, driver and a third part: the
// server when the printer has one, otherwise the port.
FAKE_PRINTERS office()
{
    FAKE_PRINTERS f;
    // The list is unsorted, so a position here is not a row of the dialog: beta is entry 0 here
    // and row 2 there. The two HP entries share name, port and driver and are told apart by their
    // server, and Alpha and alpha have names that differ in case alone.
    f.printers = {
        {"", "beta", "file:///dev/null", "Raw", "Office laser", "Room 1"},
        {"", "Alpha", "ipp://a.example/ipp/print", "HP LaserJet 4.2", "", ""},
        {"srv1", "HP", "hp-port", "HP 4250", "north", ""},
        {"srv2", "HP", "hp-port", "HP 4250", "south", "Annex"},
        {"", "alpha", "usb://x", "Zebra", "", ""},
    };
    return f;
}

TEST_F(Printers, EnumerationFailuresShowTheirMessage)
{
    struct Case {
        const char* what;
        bool fail_enumeration;
        bool no_printers;
        // Counts allocations from 1: 1 fails the probe buffer, 2 the record buffer and 3 the index
        // array. With 0 none fails.
        int failing_allocation;
        const char* message;
    };
    const Case cases[] = {
        {"enumeration", true, false, 0, "ERROR(get_printerinfo 4): Could not get printer info."},
        {"no printer", false, true, 0, "WARNING: No printers have been installed."},
        {"probe buffer", false, false, 1, "ERROR(get_printerinfo 1): Could not get printer info."},
        {"record buffer", false, false, 2, "ERROR(get_printerinfo 3): Could not get printer info."},
        {"index array", false, false, 3, "ERROR(get_printerinfo 5): Could not get printer info."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FAKE_PRINTERS f = office();
        f.fail_enumeration = c.fail_enumeration;
        // An empty list is not a failed enumeration: it gives the warning, not one of the numbered
        // errors.
        if (c.no_printers)
            f.printers.clear();
        set_fake_printers(&f);
        set_printerinfo_allocation_failure(c.failing_allocation);
        test::driver().expect_msgbox(IDOK, c.message);
        EXPECT_EQ(show_printersetup(nullptr, 0), 0);  // no dialog
    }
    set_printerinfo_allocation_failure(0);
    EXPECT_EQ(get_printerinfo(), 1);
    free_printerinfo();
}

TEST_F(Printers, DialogListsSortedShowsDetailsAndStoresTheChoice)
{
    FAKE_PRINTERS f = office();
    set_fake_printers(&f);
    // The report printer is the second "HP": the third part tells them apart.
    program_settings().report_printer = "HP,HP 4250,SRV2";
    program_settings().plot_printer = "beta,Raw,file:///dev/null";
    test::driver().expect_dialog("PrinterSetupDlg", [](test::DialogModal& d) {
        EXPECT_EQ(d.caption(), "Printers Settings");
        // The order ignores case. Plain byte order would put both HP entries before alpha and
        // beta.
        const std::vector<std::string> sorted = {"Alpha", "alpha", "beta", "HP", "HP"};
        EXPECT_EQ(d.items(IDC_PRINTER_REPORT), sorted);
        EXPECT_EQ(d.items(IDC_PRINTER_PLOT), sorted);
        // Row 4 is the HP on srv2. The setting spells it SRV2, so the third part is matched
        // whatever its case.
        EXPECT_EQ(d.selection(IDC_PRINTER_REPORT), 4);
        // Controls 102 to 105 describe the chosen report printer: driver, server or port, then its
        // two free texts. 202 to 205 do the same for the plot printer.
        EXPECT_EQ(d.text(102), "HP 4250");
        EXPECT_EQ(d.text(103), "srv2");
        EXPECT_EQ(d.text(104), "south");
        EXPECT_EQ(d.text(105), "Annex");
        EXPECT_EQ(d.selection(IDC_PRINTER_PLOT), 2);
        EXPECT_EQ(d.text(202), "Raw");
        EXPECT_EQ(d.text(203), "file:///dev/null");  // no server: the port
        EXPECT_EQ(d.text(204), "Office laser");
        EXPECT_EQ(d.text(205), "Room 1");
        // A new choice shows its own details at once.
        d.select(IDC_PRINTER_REPORT, 3);
        EXPECT_EQ(d.text(103), "srv1");
        // This HP has no such text, so the field must be emptied and not go on showing Annex from
        // the row before.
        EXPECT_EQ(d.text(105), "");
        d.select(IDC_PRINTER_PLOT, 0);
        // The dialog shows the driver with its dot; the underscore appears in the stored setting
        // checked further down.
        EXPECT_EQ(d.text(202), "HP LaserJet 4.2");
        d.ok();
    });
    // The result is 1 when OK stored the choices, and 0 when the dialog was cancelled or did not
    // come up.
    EXPECT_EQ(show_printersetup(nullptr, 1), 1);
    EXPECT_EQ(program_settings().report_printer, "HP,HP 4250,srv1");
    // The driver as a file name: what would read as an extension is kept.
    EXPECT_EQ(program_settings().plot_printer, "Alpha,HP LaserJet 4_2,ipp://a.example/ipp/print");
}

TEST_F(Printers, PrintersNotFoundAreReportedAndCancelKeepsTheSettings)
{
    FAKE_PRINTERS f = office();
    set_fake_printers(&f);
    // Raw is the driver of beta, yet the printer still counts as not found: a matching driver
    // alone is not enough.
    program_settings().report_printer = "Gone,Raw,";
    program_settings().plot_printer = ",,";
    test::driver().expect_msgbox(IDOK, "ERROR(init_printersetup): Could not find report printer.");
    test::driver().expect_msgbox(IDOK, "ERROR(init_printersetup): Could not find plot printer.");
    test::driver().expect_dialog("PrinterSetupDlg", [](test::DialogModal& d) {
        // The first printer (beta), wherever the sorting put it.
        EXPECT_EQ(d.selection(IDC_PRINTER_REPORT), 2);
        EXPECT_EQ(d.selection(IDC_PRINTER_PLOT), 2);
        // Moves the choice before cancelling, so the checks below also prove that a changed
        // selection is dropped.
        d.select(IDC_PRINTER_REPORT, 0);
        d.cancel();
    });
    EXPECT_EQ(show_printersetup(nullptr, 0), 0);
    EXPECT_EQ(program_settings().report_printer, "Gone,Raw,");
    EXPECT_EQ(program_settings().plot_printer, ",,");
}

TEST_F(Printers, PrinterDeviceContextsFollowTheSettings)
{
    struct Case {
        std::string setting;
        int landscape;
        bool opens;
    };
    const Case cases[] = {
        {pdf_file, 0, true},
        {"pdf file", 1, true},  // names compare ignoring case; the device alone opens it
        {"Gone,winspool,LPT1:", 0, false},
        {",,", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        program_settings().report_printer = c.setting;
        // The argument 0 stands for the report printer, the one setting each case changes;
        // GetMyPrinterDC() takes the same number second.
        EXPECT_EQ(printer_exists(0), c.opens ? 1 : 0);
        if (!c.opens)
            test::driver().expect_msgbox(IDOK, "ERROR(GetMyPrinterDC): Could not open printer.");
        HDC dc = GetMyPrinterDC(c.landscape, 0);
        ASSERT_EQ(dc != nullptr, c.opens);
        if (!dc)
            continue;
        // Landscape must make the page wider than high, and portrait must not.
        EXPECT_EQ(GetDeviceCaps(dc, HORZRES) > GetDeviceCaps(dc, VERTRES), c.landscape == 1);
        EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 300);
        // The caller owns the context it was given and deletes it before the next case opens
        // another.
        DeleteDC(dc);
    }
}

class CupsPrinters : public OutputPrintTest {
protected:
    void SetUp() override
    {
        OutputPrintTest::SetUp();
        cups = std::make_unique<PrivateCups>();
        // A skip here ends SetUp and the test body does not run, but gtest still calls TearDown,
        // which must cope with a CUPS that did not start.
        if (!cups->started())
            GTEST_SKIP() << cups->why();
        ASSERT_TRUE(cups->add_queue("beta", "Office laser", "Room 1"));
        ASSERT_TRUE(cups->add_queue("Alpha"));
        ASSERT_TRUE(cups->set_default("Alpha"));
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp: the print service stops while the fixture's
        // environment is still there.
        cups.reset();
        OutputPrintTest::TearDown();
    }
    std::unique_ptr<PrivateCups> cups;
};

TEST_F(CupsPrinters, QueuesListSortedAndOkStoresNameDriverAndPort)
{
    test::driver().expect_dialog("PrinterSetupDlg", [](test::DialogModal& d) {
        // No fake list is set, so these are the real queues, with "PDF File" sorted in among them.
        EXPECT_EQ(d.items(IDC_PRINTER_REPORT), (std::vector<std::string>{"Alpha", "beta", "PDF File"}));
        d.select(IDC_PRINTER_REPORT, "beta");
        EXPECT_EQ(d.text(102), "Local Raw Printer");
        EXPECT_EQ(d.text(103), "file:///dev/null");
        EXPECT_EQ(d.text(104), "Office laser");
        EXPECT_EQ(d.text(105), "Room 1");
        d.ok();
    });
    EXPECT_EQ(show_printersetup(nullptr, 0), 1);
    EXPECT_EQ(program_settings().report_printer, "beta,Local Raw Printer,file:///dev/null");
    EXPECT_EQ(program_settings().plot_printer, pdf_file);
}

TEST_F(CupsPrinters, AVanishedPrinterIsResetToTheDefaultWhenPrintingFirstLooks)
{
    // Starts from no file, so the printers loaded below are the ones written here.
    std::remove(ini_file_path().c_str());
    ini_put_string(INI_SECTION, "snapval", "12.0");
    ini_put_string(INI_SECTION, "report_printer", "gone,Local Raw Printer,file:///dev/null");
    ini_put_string(INI_SECTION, "plot_printer", "beta,Local Raw Printer,file:///dev/null");
    load_program_settings();
    // Loading asks the print service nothing.
    EXPECT_EQ(program_settings().report_printer, "gone,Local Raw Printer,file:///dev/null");
    // Asking about the plot printer checks both settings: the missing report printer becomes the
    // default queue Alpha, while beta exists and stays.
    EXPECT_EQ(printer_exists(1), 1);
    EXPECT_EQ(program_settings().report_printer, "Alpha,Local Raw Printer,file:///dev/null");
    EXPECT_EQ(program_settings().plot_printer, "beta,Local Raw Printer,file:///dev/null");
    // Without the default queue "PDF File" is the default.
    ASSERT_TRUE(cups->remove_queue("Alpha"));
    // The setting now names the removed default queue itself, so the reset has to find another
    // printer.
    ini_put_string(INI_SECTION, "report_printer", "Alpha,Local Raw Printer,file:///dev/null");
    load_program_settings();
    check_printers();
    EXPECT_EQ(program_settings().report_printer, pdf_file);
    // A setting the user changed after the load is the user's: kept.
    load_program_settings();
    program_settings().report_printer = "gone,Local Raw Printer,file:///dev/null";
    // The same missing name was reset when it came from the file. Here it was assigned after the
    // load, so the check leaves it alone.
    check_printers();
    EXPECT_EQ(program_settings().report_printer, "gone,Local Raw Printer,file:///dev/null");
    std::remove(ini_file_path().c_str());
}

}  // namespace
