// The title block editor: the sheet-to-pixel map and the view, snapping,
// the canvas's states driven by mouse messages, the Options menu and
// commands, and what leaving with OK or Cancel does to the files.
#include "app/titleblock/tbeeditor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "output/printerfonts.h"
#include "app/settings/hdrsheets.h"
#include "app/titleblock/tbecanvas.h"
#include "annotations/planwindow.h"
#include "geometry/plan_scale.h"
#include "model/bytes.h"
#include "model/dirs.h"
#include "model/settings.h"
#include "output/plot/plotsheet.h"
#include "output/printing.h"
#include "output/titleblock/titleblock.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/menu.h"
#include "platform/paths.h"
#include "tests/app/export_faults.h"
#include "tests/app/shell_fixture.h"
#include "tests/support/message_boxes.h"
#include "tests/support/print_env.h"
#include "tests/support/python_tool.h"

namespace {

namespace fs = std::filesystem;

// ---- The map and snapping (no window) ----------------------------------------------------

TEST(TbeMap, FullExtentsFitTheCanvasAndMapTheSheetCorners)
{
    // The maps below take the sheet's width and height from these fixed values, so they have to be
    // set before the first call to tbe_full_extents.
    set_fixed_values(program_settings().fixed);  // the sheet sizes
    // Size A is 11000 by 8500, and a margin of 500 on each side makes 12000 by 9500. The height
    // limits the fit: 9500 units over 900 pixels, so 1200 pixels show 12666.67 units, centred on
    // 5500, from -833.33 to 11833.33.
    const TBE_WINDOW f = tbe_full_extents(0, 1200, 900);
    EXPECT_NEAR(f.xlo, -833.33, 0.01);
    EXPECT_NEAR(f.xhi, 11833.33, 0.01);
    EXPECT_DOUBLE_EQ(f.ylo, -500);
    EXPECT_DOUBLE_EQ(f.yhi, 9000);
    // Sheet x grows to the left on screen and y grows downwards. For x = 0 the pixel is 11833.33 /
    // 12666.67 * 1200 = 1121.05, and for y = 0 it is 500 / 9500 * 900 = 47.4. The far corner lands
    // at 79 and 853 in the same way.
    struct Case {
        double x, y;
        LONG px, py;
    } cases[] = {{0, 0, 1121, 47}, {11000, 8500, 79, 853}};
    for (const Case& c : cases) {
        POINT p = tbe_to_pixel(f, 1200, 900, c.x, c.y);
        EXPECT_EQ(p.x, c.px) << c.x;
        EXPECT_EQ(p.y, c.py) << c.y;
    }
    double bx = 0, by = 0;
    // The way back takes fractional pixels, so a half pixel survives the trip to sheet units and
    // only the forward map's rounding shows in the result.
    tbe_to_sheet(f, 1200, 900, 600.5, 450.25, bx, by);  // the inverse is exact
    POINT back = tbe_to_pixel(f, 1200, 900, bx, by);
    EXPECT_EQ(back.x, 601);  // 600.5 rounds away from zero
    EXPECT_EQ(back.y, 450);
    // Much wider than the sheet: centred across, the 500 margin above and below.
    const TBE_WINDOW w = tbe_full_extents(0, 4000, 900);
    // Here 900 pixels of height again show 9500 units, so 4000 pixels of width show about 42222.
    // The check on x is therefore only that the sheet's middle, 5500, is the middle of the view.
    EXPECT_DOUBLE_EQ(w.ylo, -500);
    EXPECT_DOUBLE_EQ(w.yhi, 9000);
    EXPECT_NEAR((w.xlo + w.xhi) / 2, 5500, 1e-6);
    // Much taller: across exactly, centred down.
    const TBE_WINDOW t = tbe_full_extents(4, 300, 2000);
    // Sheet sizes come in inches and the map works in thousandths, hence the factor 1000. The
    // factor 500 used for the height below gives half the sheet, which is its middle.
    EXPECT_DOUBLE_EQ(t.xlo, -500);
    EXPECT_DOUBLE_EQ(t.xhi, plot_sheet_width(4) * 1000 + 500);
    EXPECT_NEAR((t.ylo + t.yhi) / 2, plot_sheet_height(4) * 500, 1e-6);
    // A window of zero span maps to (0, 0); a canvas of zero size to the point (0, 0).
    POINT z = tbe_to_pixel(TBE_WINDOW{5, 5, 0, 10}, 100, 100, 7, 7);
    EXPECT_EQ(z.x, 0);
    EXPECT_EQ(z.y, 0);
    // The values start at 9 so that the zeros expected below can only come from the call having
    // written them.
    double x = 9, y = 9;
    tbe_to_sheet(f, 0, 0, 10, 10, x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST(TbeMap, TheViewStaysInsideAndTheScrollBarsFollowIt)
{
    // The full window spans 12000 across and 9500 down, the base of the percentages further down.
    const TBE_WINDOW full{-500, 11500, -500, 9000};
    struct Case {
        TBE_WINDOW in, out;
    } cases[] = {
        {{-900, 5100, 0, 4000}, {-500, 5500, 0, 4000}},        // shifted back on the left
        {{8000, 14000, 6000, 10000}, {5500, 11500, 5000, 9000}},  // and on the right and bottom
        {{-9000, 20000, 100, 200}, {-500, 11500, 100, 200}},      // larger: the full span
    };
    // The second case is 6000 wide and ends 2500 past the right limit, so both ends move by 2500
    // to 5500 and 11500. Its height of 4000 ends 1000 too low and moves up by 1000. A shift keeps
    // the span; only a window larger than the full one loses some of it.
    for (const Case& c : cases) {
        TBE_WINDOW v = tbe_keep_inside(c.in, full);
        EXPECT_DOUBLE_EQ(v.xlo, c.out.xlo);
        EXPECT_DOUBLE_EQ(v.xhi, c.out.xhi);
        EXPECT_DOUBLE_EQ(v.ylo, c.out.ylo);
        EXPECT_DOUBLE_EQ(v.yhi, c.out.yhi);
    }
    // Pages are the share of the full span in view: 6000 / 12000 is 50 percent and 3800 / 9500 is
    // 40. The horizontal position is measured from xhi, because sheet x runs leftwards on screen,
    // while the vertical one is measured from ylo.
    TBE_SCROLL s = tbe_scroll_metrics(TBE_WINDOW{2500, 8500, 1400, 5200}, full);
    EXPECT_EQ(s.h_page, 50);
    EXPECT_EQ(s.h_pos, 25);  // (11500 - 8500) / 12000
    EXPECT_EQ(s.v_page, 40);
    EXPECT_EQ(s.v_pos, 20);  // (1400 + 500) / 9500
    s = tbe_scroll_metrics(full, full);
    EXPECT_EQ(s.h_page, 100);
    EXPECT_EQ(s.v_page, 100);
}

TEST(TbeSnap, LengthsRoundToTheStepWithAnExactHalfStayingDown)
{
    // An exact half goes towards zero on both sides: 250 gives 200 and -150 gives -100. With a
    // step of 0 the value goes to the nearest whole number instead, and there a half goes away
    // from zero: 12.5 gives 13. A value of 50.4 still gives 0, so it counts as 50, an exact half,
    // and not as past the middle.
    struct Case {
        double in;
        int snap;
        double out;
    } cases[] = {
        {149, 100, 100}, {250, 100, 200}, {151, 100, 200}, {-150, 100, -100}, {-151, 100, -200},
        {12.5, 0, 13},   {-12.5, 0, -13}, {250, -100, 200}, {149, -100, 100},  // a negative step: its size
        {49.6, 100, 0},  {50.4, 100, 0},  {51, 100, 100},  {3, 118, 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(tbe_snap(c.in, c.snap), c.out) << c.in << " by " << c.snap;
    // Snapping is applied to the distance from the start and not to the position: 3060 - 1037 is
    // 2023, which snaps to 2000, and 1037 + 2000 is 3037. A line that starts off the grid thus
    // gets a length in whole steps.
    EXPECT_DOUBLE_EQ(tbe_snap_from(1037, 3060, 100), 3037);
    // Ortho keeps the larger of the two distances and sets the other coordinate back to the start.
    // Here 300 across beats 100 up, so y returns to 1000; in the second case 400 down beats 100
    // across, so x does.
    double x = 1300, y = 900;
    tbe_ortho(1000, 1000, x, y);  // 300 right and 100 up: on the start's line
    EXPECT_DOUBLE_EQ(x, 1300);
    EXPECT_DOUBLE_EQ(y, 1000);
    x = 1100, y = 1400;
    tbe_ortho(1000, 1000, x, y);
    EXPECT_DOUBLE_EQ(x, 1000);
    EXPECT_DOUBLE_EQ(y, 1400);
}

// ---- The editor -----------------------------------------------------------------------------

std::string border_bytes(int x1, int y1, int x2, int y2, unsigned char fill)
{
    // A border record is 48 bytes: four little-endian 32-bit coordinates and then 32 reserved
    // bytes. The fill makes the reserved part recognisable, so a test can tell whether a save
    // carried it over.
    unsigned char b[BORDER_REC_SIZE];
    le::put_i32(b, 0, x1);
    le::put_i32(b, 4, y1);
    le::put_i32(b, 8, x2);
    le::put_i32(b, 12, y2);
    std::memset(b + 16, fill, 32);
    return std::string(reinterpret_cast<char*>(b), sizeof b);
}

std::string read_all(const std::string& path)
{
    // A file that can't be opened reads as an empty string, the same as an empty file. Where the
    // difference matters, the caller has to ask fs::exists as well.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_all(const std::string& path, const std::string& data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
}

// Null while no editor is open, which with_editor uses to check that the canvas is gone after the
// dialog has closed.
HWND canvas() { return tbe_canvas().hwnd; }

POINT pix(double x, double y)
{
    // The view is read afresh on each call, so tests can go on naming sheet coordinates after a
    // zoom, a pan or a resize has changed the mapping.
    const TBE_CANVAS& c = tbe_canvas();
    return tbe_to_pixel(c.view, c.width, c.height, x, y);
}

void send(UINT msg, POINT p, WPARAM w = 0)
{
    // SendMessageA returns after the canvas has handled the message, so state can be checked on
    // the next line without pumping. The casts to WORD keep the low 16 bits, which lets negative
    // client coordinates through.
    SendMessageA(canvas(), msg, w, MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
}
void move(double x, double y) { send(WM_MOUSEMOVE, pix(x, y)); }
// Moves first, as a real pointer does, so that the canvas has tracked the position before the
// press arrives. No release is sent: the editor's moves and drags are made of two separate clicks,
// not of a button held down.
void left(double x, double y)
{
    move(x, y);
    send(WM_LBUTTONDOWN, pix(x, y), MK_LBUTTON);
}
void right(double x, double y) { send(WM_RBUTTONDOWN, pix(x, y), MK_RBUTTON); }
// The ids used below are the Options menu's: 500 Add Border, 501 Border Properties, 502 Remove
// Borders, 503 Add Header, 506 the move of the selection, 507 clears the selection, 508 the
// default header layout, 510 Attach, 512 Undo and 513 Redo.
void command(int id) { SendMessageA(canvas(), WM_COMMAND, static_cast<WPARAM>(id), 0); }
void wheel(int delta, POINT client)
{
    // WM_MOUSEWHEEL carries screen coordinates, unlike the button and move messages, so the client
    // point is converted first. The delta goes through short so that a negative one keeps its sign
    // in the high word.
    POINT s = client;
    ClientToScreen(canvas(), &s);
    SendMessageA(canvas(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(delta))),
                 MAKELPARAM(static_cast<WORD>(s.x), static_cast<WORD>(s.y)));
}

// Counts the borders of one plot size, 0 being size A. Borders of other sizes stay on the same
// list and are left out.
int count_borders(int size = 0)
{
    int n = 0;
    for (const TBE_NODE& node : tbe_list())
        n += node.kind == TBE_BORDER && node.plot_size == size;
    return n;
}
// The index runs over borders of every size in list order, unlike count_borders, and headers in
// between don't use up a number. Returns null when there are fewer borders than asked for.
TBE_NODE* border_at(int index)
{
    int i = 0;
    for (TBE_NODE& n : tbe_list())
        if (n.kind == TBE_BORDER && i++ == index)
            return &n;
    return nullptr;
}
// Same rule as border_at, for headers: the index is a place among the headers on the list, not the
// position number a header was added with.
TBE_NODE* header_at(int index)
{
    int i = 0;
    for (TBE_NODE& n : tbe_list())
        if (n.kind == TBE_HEADER && i++ == index)
            return &n;
    return nullptr;
}
int count_headers()
{
    int n = 0;
    for (const TBE_NODE& node : tbe_list())
        n += node.kind == TBE_HEADER;
    return n;
}

// An ordinary header shown on size A with its name and value at the points.
HDR_REC header_rec(const char* name, int nx, int ny, int vx, int vy)
{
    // Index 0 in the coordinate arrays is size A, and it is the only size given points here. A
    // name too long for the field is cut and still ends in a null.
    HDR_REC r;
    std::snprintf(r.name, sizeof r.name, "%s", name);
    r.name_x[0] = nx;
    r.name_y[0] = ny;
    r.value_x[0] = vx;
    r.value_y[0] = vy;
    return r;
}

std::string menu_text(HMENU menu, int id)
{
    // The buffer starts zeroed, so an item whose text isn't delivered compares as an empty string.
    char buf[128] = {};
    GetMenuStringA(menu, static_cast<UINT>(id), buf, sizeof buf, MF_BYCOMMAND);
    return buf;
}
// Tests the grayed bit alone; the other state bits, such as a check mark, don't affect the answer.
bool menu_enabled(HMENU menu, int id) { return !(GetMenuState(menu, static_cast<UINT>(id), MF_BYCOMMAND) & MF_GRAYED); }

// Opens the editor through the program's own entry point, with the shell running and a PDF printer
// set up. The node list, the undo chain and the settings are shared by the whole process, so each
// test has to hand them back empty or at their defaults.
class TbeEditor : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The print environment has to exist before the printer setting, which contains its
        // documents folder, and the setting has to be in place before start() brings up the shell.
        env_ = std::make_unique<PrintEnvironment>();
        output_install();
        program_settings().plot_printer = "PDF File,PDF," + env_->documents();
        start();
        test::pass_saved_pdf_boxes(env_->documents());
    }
    void TearDown() override
    {
        // The editor's lists and settings outlive the dialog, so a test that left nodes or undo
        // steps behind would change what the next one counts.
        free_fontlist();
        tbe_list_free();
        tbe_undo_free();
        tbe_settings() = TBE_SETTINGS{};
        ShellTest::TearDown();
        // Goes last, because the shell torn down on the line before was started with a printer
        // that writes into this environment's folder.
        env_.reset();
    }
    // Runs body in the open editor (snap 100, no Ortho or Attach, size A),
    // then leaves it with Cancel (and Yes, when asked: only after a change)
    // unless the body ended it.
    void with_editor(const std::function<void(test::DialogModal&)>& body)
    {
        // Written before each opening and not just once per test: leaving the editor saves its
        // settings, so a second run in the same test would otherwise start with what the first one
        // left.
        ini_put_int(INI_SECTION, "tbe_plotsize", 0);
        ini_put_int(INI_SECTION, "tbe_snapvalue", 100);
        ini_put_int(INI_SECTION, "tbe_ortho", 0);
        ini_put_int(INI_SECTION, "tbe_attach", 0);
        bool seen = false;
        // The handler has to be registered before the editor is started, since titleblockeditor_fn
        // returns only once the dialog has ended and the body must run in between.
        drv.expect_dialog("TitleBlockEditorDlg", [&](test::DialogModal& d) {
            seen = true;
            ASSERT_NE(canvas(), nullptr);
            // A failed ASSERT inside the body returns from the body alone, so the lines below
            // still close the dialog and the test doesn't hang in it.
            body(d);
            if (!d.ended()) {
                // The box is scripted only if it will come. One scripted for an unchanged editor
                // would stay unused and fail the pending() check below.
                if (tbe_changed())
                    drv.expect_msgbox(IDYES, "All Title Block Editor changes will be lost.  OK?");
                d.click(101);
            }
        });
        EXPECT_EQ(titleblockeditor_fn(main, 1), 1);
        // Without this a dialog that never opened would let every check in the body pass unrun.
        EXPECT_TRUE(seen);
        EXPECT_EQ(drv.pending(), 0u);
        EXPECT_EQ(canvas(), nullptr);
    }
    // Puts these headers in place of the editor's and repaints.
    static void use_headers(std::initializer_list<std::pair<int, HDR_REC>> headers)
    {
        // The headers loaded with the editor go first, so header_at(0) is the first one given
        // here. Position 0 is used for the Cut List and 4 and up for ordinary headers.
        tbe_free_headers();
        for (const auto& [pos, rec] : headers)
            tbe_add_headerrec(pos, rec);
        tbe_paint();
    }
    std::string aux(const std::string& name) const { return auxfiles_path(name); }

    // Held by pointer so that it can be made after the shell's own SetUp and destroyed after its
    // TearDown.
    std::unique_ptr<PrintEnvironment> env_;
};

TEST_F(TbeEditor, TheDialogShowsTheStateAndResizesItsCanvas)
{
    // Taken before the editor opens, because the editor sets the shared point tolerance to 1.0
    // while it is up and must put the old value back when it leaves.
    const double tolerance = point_tolerance();
    with_editor([&](test::DialogModal& d) {
        EXPECT_EQ(d.caption(), "Title Block Editor");
        EXPECT_EQ(d.items(102), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
        EXPECT_EQ(d.selection(102), 0);
        EXPECT_EQ(d.text(103),
                  "SELECT: Select/deselect header/border, select handle, or enter first point of selection rectangle.");
        EXPECT_EQ(point_tolerance(), 1.0);
        RECT work{}, frame{};
        get_workarea(work);
        GetWindowRect(d.hwnd(), &frame);
        // The dialog opens at nine tenths of the work area; two pixels are allowed for rounding.
        EXPECT_NEAR(frame.right - frame.left, (work.right - work.left) * 0.9, 2);
        EXPECT_NEAR(frame.bottom - frame.top, (work.bottom - work.top) * 0.9, 2);
        RECT ok{}, cv{};
        GetWindowRect(d.item(100), &ok);
        GetWindowRect(canvas(), &cv);
        EXPECT_LT(cv.bottom, ok.top);
        // A smaller dialog: the bottom row follows, the canvas gets a new view.
        MoveWindow(d.hwnd(), frame.left, frame.top, 600, 400, TRUE);
        RECT ok2{}, client{};
        GetWindowRect(d.item(100), &ok2);
        GetClientRect(d.hwnd(), &client);
        // The distance from the button's right edge to the dialog's right edge must be the same
        // before and after, which means the row is anchored to that corner and not to the left.
        EXPECT_EQ(frame.right - ok.right, frame.left + 600 - ok2.right);
        const TBE_CANVAS& c = tbe_canvas();
        const TBE_WINDOW f = tbe_full_extents(0, c.width, c.height);
        // A resize goes back to the full extents computed for the new canvas size. One bound for
        // each axis is enough to show it.
        EXPECT_DOUBLE_EQ(c.view.xlo, f.xlo);
        EXPECT_DOUBLE_EQ(c.view.yhi, f.yhi);
        // Never below 250 pixels: the dragged edge gives way.
        RECT r{100, 100, 200, 150};
        // WM_SIZING lets the dialog change the proposed rectangle in place. This one is 100 by 50,
        // so with the top left corner dragged the left edge goes to -50 and the top to -100, while
        // the bottom right corner stays where it is.
        SendMessageA(d.hwnd(), WM_SIZING, WMSZ_TOPLEFT, reinterpret_cast<LPARAM>(&r));
        EXPECT_EQ(r.left, 200 - 250);
        EXPECT_EQ(r.top, 150 - 250);
        r = RECT{100, 100, 200, 150};
        SendMessageA(d.hwnd(), WM_SIZING, WMSZ_BOTTOMRIGHT, reinterpret_cast<LPARAM>(&r));
        EXPECT_EQ(r.right, 350);
        EXPECT_EQ(r.bottom, 350);
        // The plot size: a new view of its sheet, selection cleared.
        tbe_add_border(0, 0, 100, 100).selection = TBE_SEL_BORDER;
        d.select(102, "C");
        EXPECT_EQ(tbe_settings().tbe_plotsize, 2);
        EXPECT_EQ(tbe_canvas().view.xhi, tbe_full_extents(2, c.width, c.height).xhi);
        EXPECT_EQ(border_at(0)->selection, 0);
        // Ortho and Attach by their check boxes and by the menu.
        d.click(107);
        // The check box and the menu command are two routes to the same setting; each must leave
        // both the setting and the box in agreement.
        EXPECT_EQ(tbe_settings().tbe_ortho, 1);
        EXPECT_TRUE(d.checked(107));
        command(510);
        EXPECT_EQ(tbe_settings().tbe_attach, 1);
        EXPECT_TRUE(d.checked(108));
    });
    EXPECT_EQ(point_tolerance(), tolerance);
}

TEST_F(TbeEditor, WheelZoomKeepsThePointUnderTheCursorAndPanningStaysInside)
{
    with_editor([&](test::DialogModal&) {
        TBE_CANVAS& c = tbe_canvas();
        // A copy, whereas c is a reference and follows the canvas through the zooms and pans
        // below.
        const TBE_WINDOW full = c.full;
        // Ten pixels off the centre each way, so a zoom that merely kept the middle of the view in
        // place would fail the comparison.
        const POINT at{c.width / 2 + 10, c.height / 2 - 10};
        double x0 = 0, y0 = 0;
        tbe_to_sheet(c.view, c.width, c.height, at.x, at.y, x0, y0);
        // The zoom value is the percentage of the full span in view, and one notch takes off 10,
        // so nine notches go from 100 to 10. The sheet point under the cursor is compared after
        // every notch, so an error can't cancel out over the series.
        for (int i = 1; i <= 9; ++i) {
            wheel(WHEEL_DELTA, at);
            EXPECT_EQ(c.zoom, 100 - 10 * i);
            double x = 0, y = 0;
            tbe_to_sheet(c.view, c.width, c.height, at.x, at.y, x, y);
            EXPECT_NEAR(x, x0, 1e-6);
            EXPECT_NEAR(y, y0, 1e-6);
        }
        const TBE_WINDOW at10 = c.view;
        // A tenth notch would reach 0 and an empty view, so the zoom must stop at 10 and leave the
        // window exactly where it was.
        wheel(WHEEL_DELTA, at);
        EXPECT_EQ(c.zoom, 10);
        EXPECT_DOUBLE_EQ(c.view.xlo, at10.xlo);
        EXPECT_NEAR(c.view.xhi - c.view.xlo, (full.xhi - full.xlo) / 10, 1e-6);
        const TBE_SCROLL s = tbe_scroll_metrics(c.view, c.full);
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_ALL;
        // The window's real scroll bar is read back and compared with the computed metrics, which
        // shows that zooming also updates the bar.
        GetScrollInfo(canvas(), SB_HORZ, &si);
        EXPECT_EQ(static_cast<int>(si.nPage), s.h_page);
        EXPECT_EQ(si.nPos, s.h_pos);
        // a page right on the horizontal bar
        SendMessageA(canvas(), WM_HSCROLL, SB_PAGEDOWN, 0);
        // At zoom 10 a page is a tenth of the full span, so the position moves by 10.
        EXPECT_EQ(tbe_scroll_metrics(c.view, c.full).h_pos, s.h_pos + s.h_page);
        // middle-button pan far away: the window stays inside the extents
        send(WM_MBUTTONDOWN, at, MK_MBUTTON);
        // 30000 pixels plus half a canvas still fits a signed 16-bit coordinate at ordinary window
        // sizes; a larger number would wrap and reverse the pan. Dragging right raises x, since x
        // is mirrored, and dragging up raises y, so both upper limits are reached.
        send(WM_MOUSEMOVE, POINT{at.x + 30000, at.y - 30000}, MK_MBUTTON);
        EXPECT_DOUBLE_EQ(c.view.xhi, full.xhi);
        EXPECT_DOUBLE_EQ(c.view.yhi, full.yhi);
        send(WM_MOUSEMOVE, POINT{at.x - 30000, at.y + 30000}, MK_MBUTTON);
        EXPECT_DOUBLE_EQ(c.view.xlo, full.xlo);
        EXPECT_DOUBLE_EQ(c.view.ylo, full.ylo);
        send(WM_MBUTTONUP, at);
        EXPECT_EQ(c.panning, 0);
        for (int i = 0; i < 9; ++i)
            wheel(-WHEEL_DELTA, at);
        // The pan left the view in a corner, yet at zoom 100 only one window fits inside the full
        // extents, so all four bounds must be back whatever happened before.
        EXPECT_EQ(c.zoom, 100);
        EXPECT_DOUBLE_EQ(c.view.xlo, full.xlo);
        EXPECT_DOUBLE_EQ(c.view.xhi, full.xhi);
        EXPECT_DOUBLE_EQ(c.view.ylo, full.ylo);
        EXPECT_DOUBLE_EQ(c.view.yhi, full.yhi);
    });
}

TEST_F(TbeEditor, BordersAreDrawnWithSnapOrthoAndAttach)
{
    with_editor([&](test::DialogModal& d) {
        // Its ends are off the 100 grid on purpose, so that an attached point can be told from a
        // snapped one.
        tbe_add_border(1037, 1013, 9000, 1013);
        const int before = count_borders();
        // snapped first point, readout and prompts
        command(500);
        EXPECT_EQ(d.text(103), "ADD BORDER: Enter first point.");
        // The readout shows the snapped position even before the first click: 130 becomes 100 and
        // 230 becomes 200.
        move(130, 230);
        EXPECT_EQ(d.text(105), "X: 100");
        EXPECT_EQ(d.text(104), "Y: 200");
        left(170, -130);
        EXPECT_EQ(d.text(103), "ADD BORDER: Enter second point.");
        // A point in the margin outside the sheet is accepted: 170 and -130 snap to 200 and -100.
        EXPECT_DOUBLE_EQ(tbe_canvas().sx, 200);
        EXPECT_DOUBLE_EQ(tbe_canvas().sy, -100);
        // a right click abandons it: no border, no snapshot
        right(3000, 3000);
        EXPECT_EQ(tbe_canvas().state, TBE_SELECT);
        EXPECT_EQ(count_borders(), before);
        EXPECT_FALSE(tbe_undo_labels().can_undo);
        // Ortho: 300 right and 100 up of the first point lies on its line
        tbe_settings().tbe_ortho = 1;
        command(500);
        left(4000, 4000);
        left(4000 - 300, 4000 - 100);
        tbe_settings().tbe_ortho = 0;
        // New borders are added at the end, so the old count is the index of the new one. That
        // holds as long as the list has no borders of other sizes, which border_at would count
        // too.
        TBE_NODE* b = border_at(before);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->border.y2, 4000);
        EXPECT_EQ(b->border.x2, 3700);
        EXPECT_EQ(tbe_undo_labels().undo_name, "Add Border");
        // Attach: the end itself, not snapped
        tbe_settings().tbe_attach = 1;
        command(500);
        // This click would snap to 1100 and 1000. With Attach on, the nearby end at 1037, 1013 is
        // taken instead and the snap is skipped.
        left(1037 + 20, 1013 + 25);
        EXPECT_EQ(tbe_canvas().attached, 1);
        left(3000, 3000);
        tbe_settings().tbe_attach = 0;
        b = border_at(before + 1);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->border.x1, 1037);
        EXPECT_EQ(b->border.y1, 1013);
    });
}

TEST_F(TbeEditor, ClicksAndRectanglesSelectAndHandlesDrag)
{
    with_editor([&](test::DialogModal& d) {
        // Drops any borders loaded from the files, so that indexes 0 and 1 are the two added next.
        tbe_list().remove_if([](const TBE_NODE& n) { return n.kind == TBE_BORDER; });
        tbe_add_border(1000, 1000, 5000, 1000);
        tbe_add_border(1000, 6000, 1000, 8000);
        // For the Cut List the name and value points are two corners of one box, so a move has to
        // change both by the same amount.
        HDR_REC cut = header_rec("Cut List", 2000, 3000, 4000, 4000);
        use_headers({{0, cut}, {4, header_rec("OWNER:", 6000, 6000, 7000, 7000)}});
        // a click on empty sheet starts a rectangle; the second corner selects
        left(500, 500);
        EXPECT_EQ(tbe_canvas().state, TBE_SELECTRECT);
        EXPECT_EQ(d.text(103), "SELECT: Enter second point of selection rectangle.");
        // The rectangle from 500, 500 to 5500, 1500 holds the whole horizontal border and none of
        // the vertical one.
        left(5500, 1500);
        EXPECT_EQ(border_at(0)->selection, TBE_SEL_BORDER);
        EXPECT_EQ(border_at(1)->selection, 0);
        // a second rectangle adds and keeps the first
        left(500, 5500);
        left(1500, 8500);
        EXPECT_EQ(border_at(0)->selection, TBE_SEL_BORDER);
        EXPECT_EQ(border_at(1)->selection, TBE_SEL_BORDER);
        // a click on a line toggles it
        left(1000, 6500);
        EXPECT_EQ(border_at(1)->selection, 0);
        EXPECT_EQ(tbe_canvas().state, TBE_SELECT);
        // the middle handle drags the whole line
        left(3000, 1000);
        EXPECT_EQ(tbe_canvas().state, TBE_MOVESECOND);
        EXPECT_EQ(border_at(0)->drag, TBE_DRAG_LINE);
        left(3000, 1500);
        EXPECT_EQ(border_at(0)->border.y1, 1500);
        EXPECT_EQ(border_at(0)->border.y2, 1500);
        EXPECT_EQ(border_at(0)->border.x1, 1000);
        // The drag mark must be cleared on the drop, or the next move would still carry this line
        // along.
        EXPECT_EQ(border_at(0)->drag, 0);
        EXPECT_EQ(tbe_undo_labels().undo_name, "Move");
        // an end handle drags that end only
        left(5000, 1500);
        left(5000, 2500);
        EXPECT_EQ(border_at(0)->border.y1, 1500);
        EXPECT_EQ(border_at(0)->border.y2, 2500);
        // the Cut List's handle moves its whole box
        command(507);
        EXPECT_EQ(border_at(0)->selection, 0);
        // The Cut List is selected through its value flag and the drag is reported as a value
        // drag, although the handle clicked below sits at the name point.
        header_at(0)->selection = TBE_SEL_VALUE;
        left(2000, 3000);
        EXPECT_EQ(header_at(0)->drag, TBE_DRAG_VALUE);
        left(2500, 3000);
        const HDR_REC& r = header_at(0)->header;
        EXPECT_EQ(r.name_x[0], 2500);
        EXPECT_EQ(r.name_y[0], 3000);
        EXPECT_EQ(r.value_x[0], 4500);
        EXPECT_EQ(r.value_y[0], 4000);
    });
}

TEST_F(TbeEditor, OverlappingHandlesAskWhichHeaderAndCancelChangesNothing)
{
    with_editor([&](test::DialogModal&) {
        // The names lie apart but both values share the point 6000, 6000, so one click there hits
        // two handles.
        use_headers({{4, header_rec("ONE", 1000, 1000, 6000, 6000)}, {5, header_rec("TWO", 2000, 2000, 6000, 6000)}});
        header_at(0)->selection = TBE_SEL_VALUE;
        header_at(1)->selection = TBE_SEL_VALUE;
        const TBE_LIST before = tbe_list();
        bool asked = false;
        // Must be expected before the click: the picker runs inside the handling of the button
        // message, so left() returns only after it has closed.
        drv.expect_dialog("TBE_HeaderPickerDlg", [&](test::DialogModal& p) {
            asked = true;
            EXPECT_EQ(p.caption(), "Select Header");
            EXPECT_EQ(p.items(102), (std::vector<std::string>{"value(ONE)", "value(TWO)"}));
            p.cancel();
        });
        left(6000, 6000);
        EXPECT_TRUE(asked);
        // Cancel has to leave no trace: no drag begun, no coordinate changed, and both headers
        // still selected for another try.
        EXPECT_EQ(tbe_canvas().state, TBE_SELECT);
        EXPECT_EQ(header_at(0)->drag, 0);
        EXPECT_EQ(header_at(1)->drag, 0);
        EXPECT_EQ(header_at(0)->header.value_x[0], 6000);
        EXPECT_EQ(header_at(1)->selection, TBE_SEL_VALUE);
        EXPECT_EQ(tbe_list().size(), before.size());
    });
}

TEST_F(TbeEditor, TheOptionsMenuFollowsTheSelectionAndTheUndoChain)
{
    with_editor([&](test::DialogModal& d) {
        HMENU menu = tbe_options_menu();
        ASSERT_NE(menu, nullptr);
        tbe_list().remove_if([](const TBE_NODE& n) { return n.kind == TBE_BORDER; });
        // Texts and enabled states change only when this is called, so it is repeated before each
        // group of checks on the menu.
        tbe_options_state(menu);
        EXPECT_EQ(menu_text(menu, 512), "&Undo");
        EXPECT_FALSE(menu_enabled(menu, 512));
        EXPECT_EQ(menu_text(menu, 513), "&Redo");
        EXPECT_FALSE(menu_enabled(menu, 506));
        for (int i = 0; i < 11; ++i) {
            command(500);
            left(1000, 1000 + 100 * i);
            left(5000, 1000 + 100 * i);
        }
        EXPECT_EQ(count_borders(), 11);
        border_at(0)->selection = TBE_SEL_BORDER;
        border_at(1)->selection = TBE_SEL_BORDER;
        tbe_options_state(menu);
        EXPECT_EQ(menu_text(menu, 501), "Bord&er Properties...");
        // Properties needs exactly one selected border, while Remove Borders and the move accept
        // several.
        EXPECT_FALSE(menu_enabled(menu, 501));
        EXPECT_TRUE(menu_enabled(menu, 502));
        EXPECT_TRUE(menu_enabled(menu, 506));
        EXPECT_FALSE(menu_enabled(menu, 505));
        border_at(1)->selection = 0;
        tbe_options_state(menu);
        EXPECT_TRUE(menu_enabled(menu, 501));
        EXPECT_EQ(menu_text(menu, 512), "&Undo: Add Border");
        // eleven changes leave nine steps back
        int steps = 0;
        // The limit of 20 ends the loop if undo never runs out. Nine steps back from eleven
        // borders leave the two oldest, which can no longer be undone.
        for (; tbe_undo_labels().can_undo && steps < 20; ++steps)
            command(512);
        EXPECT_EQ(steps, 9);
        EXPECT_EQ(count_borders(), 2);
        tbe_options_state(menu);
        EXPECT_EQ(menu_text(menu, 513), "&Redo: Add Border");
        EXPECT_FALSE(menu_enabled(menu, 512));
        // One redo brings back the third border and leaves eight more to redo, which the removal
        // below must throw away.
        command(513);
        EXPECT_EQ(count_borders(), 3);
        // Remove Borders takes the selected ones of the size
        border_at(0)->selection = TBE_SEL_BORDER;
        command(502);
        EXPECT_EQ(count_borders(), 2);
        EXPECT_EQ(tbe_undo_labels().undo_name, "Remove Borders");
        // A new change ends the redo chain, because the steps on it belong to a state that no
        // longer exists.
        EXPECT_FALSE(tbe_undo_labels().can_redo);
        // the right button in state 0 opens the menu on the canvas
        drv.expect_menu([&](test::MenuModal& m) {
            EXPECT_EQ(menu_text(m.menu(), 512), "&Undo: Remove Borders");
            m.choose(503);
        });
        right(3000, 3000);
        d.pump();  // the command the menu posted
        EXPECT_EQ(tbe_canvas().state, TBE_HEADERPOINT);
        // While a command waits for its point, the right button abandons it and opens no menu, so
        // none is expected here.
        right(3000, 3000);
        EXPECT_EQ(tbe_canvas().state, TBE_SELECT);
    });
}

TEST_F(TbeEditor, UndoAfterTheDefaultHeaderLayoutRestoresTheHeaders)
{
    with_editor([&](test::DialogModal&) {
        const int before = count_headers();
        // The layout dialog changes the headers through its own window, yet the whole visit must
        // count as one undo step in the editor.
        drv.expect_dialog("Setup Default Header Layout", [&](test::DialogModal& s) {
            s.click(100);  // a new header line
            s.click(IDOK);
        });
        command(508);
        EXPECT_EQ(count_headers(), before + 1);
        EXPECT_EQ(tbe_undo_labels().undo_name, "Setup Default Header Layout");
        command(512);
        EXPECT_EQ(count_headers(), before);
    });
}

TEST_F(TbeEditor, OkWritesTheFilesAndCancelLeavesThem)
{
    write_all(aux("A.BDR"), border_bytes(10, 20, 30, 40, 0xAB));
    // Cancel and Yes: every file byte for byte, the settings written
    with_editor([&](test::DialogModal&) {});
    // Read after one visit has been opened and cancelled, so anything the program creates on first
    // opening is already part of the baseline.
    const std::string defmult = read_all(aux("DEFMULT.HDR"));
    // Declared outside the editor runs, since it carries the header as edited out of the last one
    // for the check on the file.
    HDR_REC first;
    with_editor([&](test::DialogModal&) {
        command(500);
        left(1000, 1000);
        left(5000, 1000);
        // Changes the header directly, without a snapshot, so that both kinds of node differ from
        // the files when the editor is cancelled.
        header_at(4)->header.name_x[0] += 100;
    });
    EXPECT_EQ(read_all(aux("A.BDR")), border_bytes(10, 20, 30, 40, 0xAB));
    for (char c : std::string("BCDE"))
        EXPECT_FALSE(fs::exists(aux(std::string(1, c) + ".BDR")));
    // Compared inside EXPECT_TRUE so that a failure doesn't print the whole binary file.
    EXPECT_TRUE(read_all(aux("DEFMULT.HDR")) == defmult);
    // Python's configparser reads the file independently of the program's own ini code. It lowers
    // the case of keys, so the expected text is in lower case whatever the file holds.
    const std::string keys = python_output(R"(import configparser, sys
p = configparser.ConfigParser()
p.read(sys.argv[1])
print(' '.join(k + '=' + p['VANTREL'][k] for k in sorted(p['VANTREL']) if k.startswith('tbe_')))
)",
                                           {ini_file_path()});
    EXPECT_EQ(keys, "tbe_attach=0 tbe_handlesize=2 tbe_ortho=0 tbe_plotsize=0 tbe_snapvalue=100\n");

    // OK: No leaves it open and unchanged; Yes saves
    with_editor([&](test::DialogModal& d) {
        command(500);
        left(1000, 1000);
        left(5000, 1000);
        TBE_NODE* h = header_at(4);
        ASSERT_NE(h, nullptr);
        // Puts the name at a known place, visible and selected, so that the move below has one
        // predictable result.
        h->header.name_x[0] = 3000;
        h->header.name_y[0] = 2000;
        h->header.show_name[0] = 'Y';
        h->selection = TBE_SEL_NAME;
        command(506);
        // The two clicks give only a distance: 500 to the right. The name starts at 3000, not
        // under the first click, and so ends at 3500.
        left(2000, 2000);
        left(2500, 2000);
        first = h->header;
        const TBE_LIST kept = tbe_list();
        drv.expect_msgbox(IDNO, "All Title Block Editor changes will be saved.  OK?");
        d.click(100);
        EXPECT_FALSE(d.ended());
        // After No, neither the list nor the moved header may have changed, so the second attempt
        // saves the same edits.
        EXPECT_EQ(tbe_list().size(), kept.size());
        EXPECT_EQ(header_at(4)->header.name_x[0], 3500);
        drv.expect_msgbox(IDYES, "All Title Block Editor changes will be saved.  OK?");
        d.click(100);
    });
    EXPECT_EQ(first.name_x[0], 3500);
    // The upper limit len(d) - 47 lets through whole 48-byte records only; for two records the
    // offsets are 0 and 48.
    const std::string borders = python_output(R"(import struct, sys
d = open(sys.argv[1], 'rb').read()
for off in range(0, len(d) - 47, 48):
    print(*struct.unpack_from('<4i', d, off), d[off + 16:off + 48].hex())
)",
                                              {aux("A.BDR")});
    std::string reserved;
    for (int i = 0; i < 32; ++i)
        reserved += "ab";
    // The old record keeps its reserved bytes of AB through loading and saving, and the new one
    // gets 32 zero bytes, printed as 64 digits.
    EXPECT_EQ(borders, "10 20 30 40 " + reserved + "\n1000 1000 5000 1000 " + std::string(64, '0') + "\n");
    // The records of 436 bytes start after the first 2 bytes of the file. The fifth one begins at
    // 2 + 4 * 436 = 1746, and its name_x for size A is 76 bytes in, at 1822.
    const std::string name_x = python_output(R"(import struct, sys
d = open(sys.argv[1], 'rb').read()
print(struct.unpack_from('<i', d, 2 + 4 * 436 + 76)[0])
)",
                                             {aux("DEFMULT.HDR")});
    EXPECT_EQ(name_x, "3500\n");
    EXPECT_TRUE(read_all(aux("DEFMULT.HDR")) != defmult);
}

// Cancel asks only when something would be lost: not at once, nor after
// a change undone. A save that fails keeps the editor open with its edits,
// and OK saves them once it can.
TEST_F(TbeEditor, CancelAsksOnlyAfterAChangeAndAFailedSaveKeepsTheEdits)
{
    with_editor([&](test::DialogModal& d) {
        // No box is scripted, as nothing has changed and Cancel should end the dialog directly.
        d.click(101);
        EXPECT_TRUE(d.ended());
    });
    with_editor([&](test::DialogModal& d) {
        command(500);
        left(1000, 1000);
        left(5000, 1000);
        // Undo takes the editor back to the loaded state, so Cancel must treat it as unchanged
        // although a border was drawn.
        command(512);
        d.click(101);
        EXPECT_TRUE(d.ended());
    });
    // The file need not exist yet; the empty string then stands for it here and in the comparisons
    // below.
    const std::string before = fs::exists(aux("A.BDR")) ? read_all(aux("A.BDR")) : std::string();
    with_editor([&](test::DialogModal& d) {
        const std::size_t items = tbe_list().size();
        command(500);
        left(1000, 1000);
        left(5000, 1000);
        drv.expect_msgbox(IDNO, "All Title Block Editor changes will be lost.  OK?");
        d.click(101);
        EXPECT_FALSE(d.ended());
        {
            // The simulated full disk lasts until the end of this block, so the later save in the
            // same editor finds room again.
            FullDiskFor full("A.BDR");
            drv.expect_msgbox(IDYES, "All Title Block Editor changes will be saved.  OK?");
            // The boxes are scripted in the order they appear: first the confirmation, then the
            // report of the failure, both set off by the one click on OK.
            drv.expect_msgbox(IDOK, "The title block could not be saved (No space left on device): the border files "
                                    "A.BDR to E.BDR and the header layout DEFMULT.HDR in " +
                                        path_dir(aux("A.BDR")) +
                                        " were left as they were. The editor stays open with your changes.");
            d.click(100);
        }
        EXPECT_FALSE(d.ended());
        // An ASSERT, because the next line reads the last node and relies on the new border being
        // there.
        ASSERT_EQ(tbe_list().size(), items + 1);
        EXPECT_EQ(tbe_list().back().border.x2, 5000);
        EXPECT_EQ(fs::exists(aux("A.BDR")) ? read_all(aux("A.BDR")) : std::string(), before);
        drv.expect_msgbox(IDYES, "All Title Block Editor changes will be saved.  OK?");
        d.click(100);
        EXPECT_TRUE(d.ended());
    });
    // The saved file is the old content with one 48-byte record added behind it, its reserved
    // bytes zero. This also shows that the failed attempt left no partial record.
    EXPECT_EQ(read_all(aux("A.BDR")), before + border_bytes(1000, 1000, 5000, 1000, 0));
}

}  // namespace
