// The Reports command: which report the View Reports dialog shows, the
// report options dialog keeping its groups consistent, the sections
// chooser, generating from the dialogs, and copying lines.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "estimating/repinfo.h"
#include "estimating/reportview.h"
#include "materials/details.h"
#include "materials/items.h"
#include "materials/metpan.h"
#include "model/dirs.h"
#include "model/gdiobjects.h"
#include "model/namelist.h"
#include "model/settings.h"
#include "output/viewreports.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/kernel.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "geometry/plan_scale.h"
#include "tests/geometry/store_roof.h"
#include "tests/materials/close_all.h"
#include "tests/model/store_fixture.h"
#include "estimating/sectlist.h"
#include "tests/support/driver.h"
#include "tests/support/pdf_tools.h"
#include "tests/support/print_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/x11_session.h"
#include "output/printing.h"
#include "platform/backend.h"
#include "platform/gdi/fonts.h"
#include "platform/x11/x11_backend.h"

namespace fs = std::filesystem;

namespace {

// Gives each test a fresh project with one gable roof, material files on disk, default program
// settings and no current report. Most of this state is global, so TearDown puts back or clears
// what SetUp and the tests changed.
class ViewReportsTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        close_all_materials();
        new_project();
        // Saved before the reset to defaults, so that TearDown can restore what was there.
        saved_ = program_settings();
        program_settings() = PROGRAM_SETTINGS{};
        program_dirs().program_dir = dir_.path().string() + "/";
        profile_forget_all();
        // Material files, so that writing a report creates none.
        item_list().records.clear();
        // The list is filled by hand rather than read, so it is marked as loaded before writing;
        // freeing it afterwards leaves only the file.
        item_list().loaded = true;
        write_itemlist();
        free_item_list();
        detail_list().records.clear();
        detail_list().loaded = true;
        write_detaillist();
        free_detail_list();
        metpan_list().records = {default_metpan_rec()};
        metpan_list().loaded = true;
        write_metpanlist();
        free_metpan_list();
        flatsheets_list().records = {default_flatsheet_rec()};
        write_flatsheets_list();
        free_flatsheets_list();
        current_report_name().clear();
        namelist_clear(1);
        report_sections_choice() = RPT_SECTIONS_ALL;
        saved_units_ = world_units_per_foot();
        set_world_units_per_foot(10.0);
        set_world_corner(6000.0, 4400.0);
        // The angle whose tangent is 6/12, in degrees.
        const double a = 26.56505117707799;  // 6 in 12
        ASSERT_NE(store_roof_section("GABLE", SK_REGULAR, {{0, 0}, {40, 0}, {40, 20}, {0, 20}}, {a, -1, a, -1}), -1);
        project_flags().planes_dirty = 1;
    }
    void TearDown() override
    {
        program_settings() = saved_;
        set_world_units_per_foot(saved_units_);
        profile_forget_all();
        current_report_name().clear();
        // A test may have put a template in this list; left there, it would steer the next test's
        // search for a report.
        repinfo_list().clear();
        free_view3d_sections();
        close_all_materials();
        StoreTest::TearDown();
    }
    // Ends in a slash, so that a file name can be appended directly.
    std::string folder() const { return dir_.path().string() + "/JOB.DIR/"; }
    // Sets the file's time back by age_seconds, so which report is newest depends on the ages
    // given and not on the order or speed of writing.
    void write(const std::string& name, const std::string& text, int age_seconds)
    {
        // The temporary stream is closed at the end of this statement. The time must be set after
        // that, or the final write would make the file new again.
        std::ofstream(folder() + name) << text;
        fs::last_write_time(folder() + name,
                            fs::file_time_type::clock::now() - std::chrono::seconds(age_seconds));
    }
    PROGRAM_SETTINGS saved_;
    double saved_units_ = 0.0;
};

std::vector<std::string> list_lines(HWND list)
{
    std::vector<std::string> out;
    const int n = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        // LB_GETTEXT is given no buffer size, so the lines read here must stay under 128
        // characters.
        char buf[128] = {};
        SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
        out.push_back(buf);
    }
    return out;
}

TEST_F(ViewReportsTest, TheNewestReportIsFoundNeverATabTwin)
{
    std::string path, name;
    // The last argument picks the way to search: 0 looks through the project's reports, 1 goes by
    // the current report name. Both return 0 when they have nothing to go on.
    EXPECT_EQ(find_report_file(path, name, 0), 0);
    EXPECT_EQ(find_report_file(path, name, 1), 0);  // no current name
    write("JOB_PRICE.TXT", "old\n", 100);
    write("JOB_CUTLIST.TXT", "newer\n", 50);
    write("JOB_CUTLIST_TAB.TXT", "newest twin\n", 1);
    // The youngest file of all, but without the JOB_ prefix. With the _TAB twin passed over as
    // well, the cut list at 50 seconds beats the price report at 100.
    write("OTHER_BID.TXT", "another project\n", 0);
    ASSERT_EQ(find_report_file(path, name, 0), 1);
    EXPECT_EQ(name, "JOB_CUTLIST.TXT");
    EXPECT_EQ(path, folder() + "JOB_CUTLIST.TXT");
    // A template of the current options names its own file first.
    REPINFO_REC t = current_report_options();
    t.name = "PRICE";
    repinfo_list() = {t};
    ASSERT_EQ(find_report_file(path, name, 0), 1);
    EXPECT_EQ(name, "JOB_PRICE.TXT");
    // No JOB_X.TXT was written: in this mode the path is made from the name alone, whether or not
    // the file is there.
    current_report_name() = "JOB_X";
    ASSERT_EQ(find_report_file(path, name, 1), 1);
    EXPECT_EQ(path, folder() + "JOB_X.TXT");
}

TEST_F(ViewReportsTest, GeneratePriceListsTheNewReportAndCopyAllUsesCrLf)
{
    auto& drv = test::driver();
    // Dialog callbacks run while viewreports_fn is still inside its modal loop. Any dialog or
    // message box that a click will open must be expected before that click.
    drv.expect_dialog("ViewReportsDlg", [&](test::DialogModal& d) {
        EXPECT_EQ(list_lines(d.item(120)), std::vector<std::string>{"Report has not been generated."});
        // 131 stands for all sections and 132 for chosen ones; 133 stays disabled as long as all
        // are taken.
        EXPECT_TRUE(d.checked(131));
        EXPECT_FALSE(d.enabled(133));
        test::driver().expect_dialog("ReportSelectDlg", [](test::DialogModal& r) {
            EXPECT_EQ(r.caption(), "Generate Report");
            EXPECT_EQ(r.text(100), "JOB_");
            // Picking the price option fills in the second half of the name. With the fixed "JOB_"
            // before it, this gives the JOB_PRICE checked below.
            r.click(131);
            EXPECT_EQ(r.text(101), "PRICE");
            r.click(1);
        });
        d.click(110);
        const std::vector<std::string> lines = list_lines(d.item(120));
        ASSERT_GT(lines.size(), 5u);
        EXPECT_NE(lines[1].find("PRICE REPORT"), std::string::npos);
        EXPECT_EQ(current_report_name(), "JOB_PRICE");
        test::driver().expect_msgbox(IDOK, "Report Has Been Copied To The Clipboard.");
        d.click(103);
        std::string want;
        for (const std::string& l : lines)
            want += l + "\r\n";
        EXPECT_EQ(clipboard::contents().text, want);
        EXPECT_FALSE(d.enabled(104));  // nothing selected
        d.click(2);
    });
    ASSERT_EQ(viewreports_fn(nullptr), 1);
    // Nothing pending means that each expected dialog and message box really came up.
    EXPECT_EQ(drv.pending(), 0u);
    EXPECT_TRUE(fs::exists(folder() + "JOB_PRICE.TXT"));

    // Reopened after another option set: the newest report, never its twin.
    write("JOB_PRICE_TAB.TXT", "twin\n", 0);
    current_report_name().clear();
    drv.expect_dialog("ViewReportsDlg", [&](test::DialogModal& d) {
        const std::vector<std::string> lines = list_lines(d.item(120));
        ASSERT_GT(lines.size(), 1u);
        EXPECT_NE(lines[1].find("PRICE REPORT"), std::string::npos);
        EXPECT_EQ(d.caption(), "View Reports - JOB_PRICE.TXT");
        d.click(2);
    });
    ASSERT_EQ(viewreports_fn(nullptr), 1);
}

TEST_F(ViewReportsTest, TheViewerShowsAReportsColumnsAndIsResizable)
{
    auto& drv = test::driver();
    // The dialog's list is measured in its real font, so the fonts must exist before it opens and
    // may go only after it has closed.
    create_fonts();
    drv.expect_dialog("ViewReportsDlg", [&](test::DialogModal& d) {
        HWND dialog = d.hwnd(), list = d.item(120);
        EXPECT_TRUE(GetWindowLongA(dialog, GWL_STYLE) & WS_THICKFRAME);
        // 79 columns of the list's font fit beside its scroll bar.
        HDC dc = GetDC(list);
        // A new device context starts with the system font; without this the columns would be
        // measured in the wrong one.
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(list, WM_GETFONT, 0, 0)));
        SIZE line{};
        const std::string columns(79, '8');
        GetTextExtentPoint32A(dc, columns.c_str(), 79, &line);
        ReleaseDC(list, dc);
        RECT client{}, frame{};
        GetClientRect(list, &client);  // without the scroll bar when it shows
        GetWindowRect(list, &frame);
        EXPECT_NE(SendMessageA(list, WM_GETFONT, 0, 0), 0);
        EXPECT_GE(client.right, line.cx);
        // The frame must leave room for the scroll bar even while the bar is hidden; the client
        // width alone would not show that.
        EXPECT_GE(frame.right - frame.left, line.cx + GetSystemMetrics(SM_CXVSCROLL));
        // Made larger: the list takes the room, the buttons follow the bottom.
        RECT before{}, list_before{}, close_before{};
        GetWindowRect(dialog, &before);
        GetWindowRect(list, &list_before);
        GetWindowRect(d.item(2), &close_before);
        // 50 wider and 30 lower in height. SWP_NOMOVE keeps the top left corner in place, so
        // differences between the screen rectangles come from the new layout alone: the list gains
        // 50 and loses 30, and the Close button rises by 30.
        SetWindowPos(dialog, nullptr, 0, 0, before.right - before.left + 50, before.bottom - before.top - 30,
                     SWP_NOMOVE | SWP_NOZORDER);
        RECT list_after{}, close_after{};
        GetWindowRect(list, &list_after);
        GetWindowRect(d.item(2), &close_after);
        EXPECT_EQ(list_after.right - list_after.left, list_before.right - list_before.left + 50);
        EXPECT_EQ(list_after.bottom - list_after.top, list_before.bottom - list_before.top - 30);
        EXPECT_EQ(close_after.top - close_before.top, -30);
        d.click(2);
    });
    ASSERT_EQ(viewreports_fn(nullptr), 1);
    delete_fonts();
}

TEST_F(ViewReportsTest, SpecifyWithoutSectionsAsksAndCancelReturnsToAll)
{
    auto& drv = test::driver();
    drv.expect_dialog("ViewReportsDlg", [&](test::DialogModal& d) {
        test::driver().expect_dialog("SelectSectionDlg", [](test::DialogModal& s) {
            EXPECT_FALSE(s.enabled(1));  // no sections chosen yet
            s.click(2);
        });
        // With no sections chosen, asking for chosen ones opens the chooser at once. Cancelling it
        // must not leave 132 checked with nothing behind it, so the choice falls back to 131.
        d.click(132);
        EXPECT_TRUE(d.checked(131));
        EXPECT_FALSE(d.checked(132));
        EXPECT_FALSE(d.enabled(133));
        d.click(2);
    });
    ASSERT_EQ(viewreports_fn(nullptr), 1);
    EXPECT_EQ(drv.pending(), 0u);
    EXPECT_EQ(report_sections_choice(), RPT_SECTIONS_ALL);
}

TEST_F(ViewReportsTest, ReportOptionsKeepTheirGroupsConsistent)
{
    // Longer than the dialog shows: the 40 letters come out in capitals, cut to 29 and followed by
    // dots, with the underscore still at the end.
    program_dirs().project_name = std::string(40, 'a');
    auto& drv = test::driver();
    drv.expect_dialog("ReportSelectDlg", [](test::DialogModal& r) {
        EXPECT_EQ(r.text(100), std::string(29, 'A') + "..._");
        // All Summary moves the four item groups together.
        r.click(174);
        for (int id : {144, 153, 174, 184})
            EXPECT_TRUE(r.checked(id)) << id;
        // Leaving Summary in one group takes the other three out of it too: 144, 153 and 174 give
        // way to 143, 152 and 173.
        r.click(181);
        for (int id : {143, 152, 173})
            EXPECT_TRUE(r.checked(id)) << id;
        EXPECT_TRUE(r.checked(181));
        // Six None groups: OK and both template buttons off.
        for (int id : {110, 120, 140, 150, 170, 180})
            r.click(id);
        EXPECT_FALSE(r.enabled(1));
        EXPECT_FALSE(r.enabled(103));
        EXPECT_FALSE(r.enabled(104));
        r.click(121);
        EXPECT_TRUE(r.enabled(1));
        EXPECT_TRUE(r.enabled(103));
        r.click(2);
    });
    // Closed with Cancel, so the options are not confirmed and the result is 0.
    EXPECT_EQ(run_reportselect_dlg(nullptr, 1), 0);
    EXPECT_EQ(drv.pending(), 0u);
}

}  // namespace

// On a real X server a person generates a cut list, copies it (another
// client reads it back with the degree sign in UTF-8) and prints it.
class X11ViewReports : public ViewReportsTest {
protected:
    void SetUp() override
    {
        // Both skips come before env is created, and TearDown uses that to tell whether the base
        // SetUp was reached.
        if (std::string why = x11test::start_server(server, xtest); !why.empty())
            GTEST_SKIP() << why;
        if (!x11test::have_program("xclip"))
            GTEST_SKIP() << "xclip is not installed";
        std::string error;
        ASSERT_TRUE(x11::install(server->name().c_str(), &error)) << error;
        // The font engine is a process-wide choice; TearDown sets the built-in one again for the
        // tests that follow.
        gdi::set_font_engine(gdi::FontEngineKind::FreeType);
        env = std::make_unique<PrintEnvironment>();
        output_install();
        ViewReportsTest::SetUp();
        // Must come after the base SetUp, which resets the program settings to their defaults and
        // would wipe the printer.
        program_settings().report_printer = "PDF File,PDF," + env->documents();
        program_settings().companylogo.clear();
    }
    void TearDown() override
    {
        if (!env)
            return;
        ViewReportsTest::TearDown();
        // The backend is removed while the server is still running, since it holds a connection to
        // it.
        if (x11::active())
            backend::install(nullptr);
        server.reset();
        env.reset();
        gdi::set_font_engine(gdi::FontEngineKind::Builtin);
    }
    void click(HWND control) { x11test::click_window(server->display(), xtest, control); }
    std::unique_ptr<x11test::Xvfb> server;
    x11test::XTest xtest;
    std::unique_ptr<PrintEnvironment> env;
};

TEST_F(X11ViewReports, AReportIsGeneratedCopiedAndPrinted)
{
    // The degree sign is the single byte B0 here. The clipboard check at the end expects it as C2
    // B0, its UTF-8 form.
    write("JOB_CUTLIST.TXT", "CUT LIST\nRIDGE CAP                        40.0 LN FT      30.0\xB0 RC-11\n", 10);
    std::string clip;
    std::vector<std::string> generated;
    bool shown = false;
    // Called for every modal loop, also for one opened by a click made in here: Generate starts a
    // second loop, which enters this hook again while the outer call is still waiting. The caption
    // tells which dialog it is, and other loops are left alone.
    user::set_modal_hook([&](user::ModalLoop& loop) {
        HWND dialog = loop.window;
        if (!dialog)
            return;
        char caption[64] = {};
        GetWindowTextA(dialog, caption, sizeof caption);
        if (std::string(caption) == "Generate Report") {  // the options as they are: a cut list
            x11test::pump_until([&] { return x11::window_of(dialog) != 0; });
            click(GetDlgItem(dialog, 1));
            x11test::pump_until([&] { return loop.ended; });
            return;
        }
        if (std::string(caption).rfind("View Reports", 0) != 0)
            return;
        shown = x11test::pump_until([&] { return x11::window_of(dialog) != 0; });
        // Scripted before the click; once it is no longer pending, the box has come up and the
        // copy is done.
        msgbox_script::expect(IDOK, "Report Has Been Copied To The Clipboard.");
        click(GetDlgItem(dialog, 103));
        x11test::pump_until([&] { return msgbox_script::pending() == 0; });
        TempDir dir;
        const std::string out = dir.file("clip.txt");
        // The text is read by a separate client, as another program would paste it. DISPLAY is
        // changed in the child only.
        pid_t pid = fork();
        if (pid == 0) {
            setenv("DISPLAY", server->name().c_str(), 1);
            FILE* f = freopen(out.c_str(), "w", stdout);
            (void)f;
            execlp("xclip", "xclip", "-o", "-selection", "clipboard", nullptr);
            // Reached only if xclip could not be started. _exit leaves without running the exit
            // handlers and stream flushes inherited from the test program.
            _exit(127);
        }
        int status = -1;
        // This process owns the clipboard and must answer xclip's request for the text. A blocking
        // waitpid would stop the pumping, and both sides would wait for each other.
        x11test::pump_until([&] { return waitpid(pid, &status, WNOHANG) == pid; });
        std::ifstream in(out, std::ios::binary);
        clip.assign(std::istreambuf_iterator<char>(in), {});
        // Generate: the new cut list is listed, then printed.
        click(GetDlgItem(dialog, 110));
        // The name and the file may already match, because a JOB_CUTLIST.TXT was written at the
        // start. That one has only two lines, so more than five in the list prove that the new
        // report is loaded.
        x11test::pump_until([&] { return current_report_name() == "JOB_CUTLIST" && fs::exists(folder() + "JOB_CUTLIST.TXT") &&
                                         SendDlgItemMessageA(dialog, 120, LB_GETCOUNT, 0, 0) > 5; });
        generated = list_lines(GetDlgItem(dialog, 120));
        // Printed on "PDF File": the file is named where it went.
        msgbox_script::expect(IDOK, "The printout was saved as:\n\n" + env->documents() + "/Vantrel Document.pdf");
        click(GetDlgItem(dialog, 105));
        // Printing is followed by the file appearing, so the dialog is closed only after that.
        x11test::pump_until([&] { return fs::exists(env->documents() + "/Vantrel Document.pdf"); });
        click(GetDlgItem(dialog, 2));
        x11test::pump_until([&] { return loop.ended; });
    });
    EXPECT_EQ(viewreports_fn(nullptr), 1);
    // The hook refers to locals of this test and must not outlive them.
    user::set_modal_hook({});
    EXPECT_EQ(msgbox_script::pending(), 0u);
    EXPECT_TRUE(shown);
    EXPECT_EQ(clip, "CUT LIST\nRIDGE CAP                        40.0 LN FT      30.0\xC2\xB0 RC-11\n");
    const std::vector<std::string> pages = pdf_page_texts(env->documents() + "/Vantrel Document.pdf");
    ASSERT_EQ(pages.size(), 1u);
    // Guards the index below: an ASSERT ends the test here instead of reading past a short list.
    ASSERT_GT(generated.size(), 5u);
    EXPECT_NE(generated[1].find("CUT LIST REPORT"), std::string::npos);
    EXPECT_NE(pages[0].find("CUT LIST REPORT"), std::string::npos);
    EXPECT_NE(pages[0].find("METAL TOTAL"), std::string::npos);
}
