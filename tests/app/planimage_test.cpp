// The plan image driven headless through the shell: a scanned rectangle
// imported as G4 TIFF and as CALS, its scale measured and typed, moved by
// the mouse and by typed offsets, its direction measured, saved, closed
// and opened again (SETTINGS.G80 read back by Python), an image out of
// reach when its project opens, the project scale changed; the same
// rectangle as a JPEG and as a PDF page read through the image library and
// the PDF library, and a PDF of three pages.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "annotations/ccitt.h"
#include "annotations/planimg.h"
#include "annotations/plancmds.h"
#include "annotations/planrec.h"
#include "app/sections/addroof.h"
#include "app/shell/mainwnd.h"
#include "planview/modes/inputpnt.h"
#include "planview/modes/modes.h"
#include "planview/bars/prompt.h"
#include "planview/draw/viewmap.h"
#include "geometry/plan_scale.h"
#include "model/dirs.h"
#include "model/lifecycle.h"
#include "model/project.h"
#include "model/projset.h"
#include "model/secinfo.h"
#include "model/sections.h"
#include "model/settings.h"
#include "model/undo.h"
#include "platform/crt.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "tests/annotations/planimage_fixture.h"
#include "tests/app/addroof_script.h"
#include "tests/app/ini_readback.h"
#include "tests/app/shell_fixture.h"
#include "app/viewing/worldmap.h"
#include "model/planview_hooks.h"
#include "tests/support/temp_dir.h"

namespace {

using addroof_script::click_at;
using addroof_script::move_to;

// A 1000 x 500 pixel page with a one-pixel black frame: the rectangle a
// roofer traces, 5 x 2.5 in at 200 dpi.
planfix::Page rectangle_page()
{
    planfix::Page p{1000, 500, std::vector<std::uint8_t>(1000u * 500u, 0)};
    for (int x = 0; x < 1000; ++x)
        p.set(x, 0), p.set(x, 499);
    for (int y = 0; y < 500; ++y)
        p.set(0, y), p.set(999, y);
    return p;
}

// The rectangle as the PostScript ps2pdf makes a 5 x 2.5 in page of: the
// frame one 200th of an inch wide along the edges, as the scanned frame.
constexpr const char* RECT_PS = "%!PS\n<< /PageSize [360 180] >> setpagedevice\n"
                                "0 setgray 0.36 setlinewidth 0.18 0.18 359.64 179.64 rectstroke showpage\n";
// Three pages of different sizes: 5 x 2.5, 3 x 2 and 2 x 2 in.
constexpr const char* THREE_PS = "%!PS\n<< /PageSize [360 180] >> setpagedevice\n"
                                 "0 setgray 0.18 0.18 359.64 179.64 rectstroke showpage\n"
                                 "<< /PageSize [216 144] >> setpagedevice\n"
                                 "0 setgray 0.18 0.18 215.64 143.64 rectstroke showpage\n"
                                 "<< /PageSize [144 144] >> setpagedevice\n"
                                 "0 setgray 0.18 0.18 143.64 143.64 rectstroke showpage\n";

// One file of the rectangle: its chooser type, its file, the pixels it
// loads with and which back end reads it. A PDF page is rasterised with
// its short side 36 in at the headless 96 dpi: 6912 x 3456 pixels.
struct Scan {
    int type;
    const char* file;
    int width, height;
    int library;
};
constexpr Scan TIFF{1, "RECT.TIF", 1000, 500, 0};
constexpr Scan CALS{5, "RECT.CAL", 1000, 500, 0};
constexpr Scan JPEG{7, "RECT.JPG", 1000, 500, 1};
constexpr Scan PDF{9, "RECT.PDF", 6912, 3456, 1};
constexpr Scan ALL_SCANS[] = {TIFF, CALS, JPEG, PDF};

// The extents of whichever image is loaded.
struct Extents {
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
};
Extents extents()
{
    Extents e;
    EXPECT_EQ(plan_getextents(&e.xmax, &e.ymax, &e.xmin, &e.ymin), 1);
    return e;
}
PLAN_SUMMARY summary()
{
    PLAN_SUMMARY s;
    EXPECT_EQ(plan_summary(s), 1);
    return s;
}
// The move of an image from its home corner (100, 100) as the back end
// keeps it: the library image its corner, the own image the move.
double home_offset(const Scan& scan) { return scan.library ? 100.0 : 0.0; }

class PlanImage : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        start();
        open_new_project(dir_.path().string() + "/");
        ASSERT_DOUBLE_EQ(project_scale(), 0.125);
        register_modeproc(MODE_MOVEPLAN, cv_moveplan);
        register_modeproc(MODE_SCALEPLAN, cv_scaleplan);
        std::filesystem::create_directories(scans_.path());
        PROGRAM_SETTINGS& s = program_settings();
        s.plan_usepath = 2;
        s.importplan_previouspath = scans_.path().string();
        s.auto_importplan = 1;
        s.importplan_invertcolors = 0;
        s.rotateplan_specifyhorizontal = 1;
        s.snapval = 12.0;
        SetFocus(main);
    }
    void TearDown() override
    {
        image_close();
        ShellTest::TearDown();
    }

    // The rectangle as a G4 TIFF (RECT.TIF), a CALS raster (RECT.CAL), a
    // 24-bit JPEG at 200 dpi (RECT.JPG) and a PDF page (RECT.PDF), and a PDF
    // of three pages (THREE.PDF), made once for the suite (ImageMagick and
    // Ghostscript take their time).
    static void SetUpTestSuite()
    {
        made_ = std::make_unique<TempDir>();
        write_file(made_->file("rect.pbm"), planfix::pbm_bytes(rectangle_page()));
        write_file(made_->file("rect.ps"), RECT_PS);
        write_file(made_->file("three.ps"), THREE_PS);
        made_ok_ = planfix::run("/usr/bin/pamtotiff -g4 -xresolution 200 -yresolution 200 " + made_->file("rect.pbm") +
                                " > " + made_->file("RECT.TIF")) &&
                   planfix::run("/usr/bin/convert " + made_->file("rect.pbm") + " CALS:" + made_->file("RECT.CAL")) &&
                   planfix::run("/usr/bin/convert " + made_->file("rect.pbm") +
                                " -type TrueColor -units PixelsPerInch -density 200 -quality 100 JPG:" +
                                made_->file("RECT.JPG")) &&
                   planfix::run("/usr/bin/ps2pdf " + made_->file("rect.ps") + " " + made_->file("RECT.PDF")) &&
                   planfix::run("/usr/bin/ps2pdf " + made_->file("three.ps") + " " + made_->file("THREE.PDF"));
    }
    static void TearDownTestSuite() { made_.reset(); }
    void write_scans()
    {
        ASSERT_TRUE(made_ok_);
        for (const char* name : {"RECT.TIF", "RECT.CAL", "RECT.JPG", "RECT.PDF", "THREE.PDF"})
            std::filesystem::copy_file(made_->file(name), scans_.file(name));
    }

    // Import Plan Image through the chooser at the drawing scale given.
    void import(const Scan& scan) { import(scan.type); }
    // `then` queues the dialogs the import opens after the chooser.
    void import(int type, const char* name = "RECT", const char* scale = "0.25",
                const std::function<void()>& then = {})
    {
        program_settings().plan_extension = type;
        drv.expect_dialog("OpenDlg", [=](test::DialogModal& d) {
            EXPECT_EQ(d.caption(), "Import Plan Image");
            d.set_text(101, name);
            d.set_text(201, scale);
            d.ok();
        });
        if (then)
            then();
        SendMessageA(main, WM_COMMAND, 6912, 0);
    }

    // World units a pixel of the plan view.
    static double pixel_size()
    {
        const RECT& a = shell_state().plan_area;
        const WORLD_WINDOW& w = planview_window();
        return std::max((w.xmax - w.xmin) / (a.right - a.left), (w.ymax - w.ymin) / (a.bottom - a.top));
    }

    void save() { ASSERT_EQ(project_checkpoint(0), 1); }
    void reopen()
    {
        project_state().chosen_dir = dir_.path().string() + "/";
        project_state().chosen_name = "JOB";
        openproj_cmd(main, 0);
        ASSERT_EQ(project_flags().project_open, 1);
    }
    std::map<std::string, std::string> stored() const { return project_settings_by_python(); }

    TempDir dir_;
    TempDir scans_;
    static inline std::unique_ptr<TempDir> made_;
    static inline bool made_ok_ = false;
};

// Imported at 1/4 in per ft into a 1/8 in per ft project, the 5 in long
// side measured and typed as 40 ft: the image then stands at full size,
// whichever file holds the rectangle; Add Roof Section clicked at the
// frame's corners then traces 40 x 20 ft.
TEST_F(PlanImage, TheWorldMapIsHiddenWhileTheChooserIsOpen)
{
    program_settings().windows.worldmap_show = 1;
    update_scrollbars(1, 0);
    HWND map = worldmap_window();
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(IsWindowVisible(map));
    bool hidden = false;
    drv.expect_dialog("OpenDlg", [&](test::DialogModal& d) {
        hidden = !IsWindowVisible(map);
        d.cancel();
    });
    SendMessageA(main, WM_COMMAND, 6912, 0);
    EXPECT_EQ(drv.pending(), 0u);
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(IsWindowVisible(map));
}

TEST_F(PlanImage, TracedScaleFromAMeasuredSide)
{
    write_scans();
    addroof_script::prepare_drawing();
    for (const Scan& scan : ALL_SCANS) {
        SCOPED_TRACE(scan.file);
        program_settings().snapval = 12.0;
        import(scan);
        ASSERT_EQ(planimage_loaded(), 1);
        EXPECT_EQ(image_isloaded(), scan.library);
        EXPECT_EQ(plan_isloaded(), 1 - scan.library);
        PLAN_SUMMARY s = summary();
        EXPECT_EQ(s.library, scan.library);
        EXPECT_EQ(s.width, scan.width);
        EXPECT_EQ(s.height, scan.height);
        EXPECT_DOUBLE_EQ(s.scale_factor, 0.5);
        EXPECT_EQ(program_settings().show_importplan, 1);
        Extents e = extents();
        EXPECT_NEAR(e.xmin, 100.0, 1e-9);
        EXPECT_NEAR(e.xmax, 350.0, 1e-9);
        EXPECT_NEAR(e.ymax, 225.0, 1e-9);
        // The view frames the image with 3.2 ft of drawing around it.
        const WORLD_WINDOW& w = planview_window();
        EXPECT_LE(w.xmin, 100.0);
        EXPECT_GE(w.xmax, 350.0 + 40.0 - 1e-6);
        EXPECT_GE(w.ymax, 225.0 + 40.0 - 1e-6);

        // Plan Image Properties shows 1/4 in per ft; Specify Scale.
        drv.expect_dialog("PlanPropsDlg", [&](test::DialogModal& d) {
            EXPECT_EQ(d.caption(), "Plan Image Properties");
            EXPECT_EQ(d.text(101), std::to_string(scan.width));
            EXPECT_EQ(d.text(102), std::to_string(scan.height));
            EXPECT_EQ(d.text(104), "True");
            EXPECT_FALSE(d.enabled(151));
            EXPECT_NEAR(std::atof(d.text(105).c_str()), 0.25, 1e-9);
            d.click(109);
        });
        SendMessageA(main, WM_COMMAND, 6913, 0);
        ASSERT_EQ(current_mode(), MODE_SCALEPLAN);
        EXPECT_EQ(prompt_text(), "INPUT FIRST POINT");
        // The long side: the frame's top corners (pixel column 0 lies at
        // the largest x).
        const double tol = 2 * pixel_size();
        click_at(main, e.xmax, e.ymin);
        EXPECT_EQ(prompt_text(), "INPUT SECOND POINT");
        drv.expect_dialog("CmdlineDlg", [&](test::DialogModal& d) {
            EXPECT_NEAR(std::atof(d.text(100).c_str()), 20.0, tol / 12.5 + 0.01);
            d.set_text(100, "40");
            d.ok();
        });
        // The dialog opens again on the measured scale; OK applies it.
        drv.expect_dialog("PlanPropsDlg", [&](test::DialogModal& d) {
            EXPECT_NEAR(std::atof(d.text(105).c_str()), 0.125, 0.125 * tol / 250 + 1e-6);
            d.ok();
        });
        click_at(main, e.xmin, e.ymin);
        EXPECT_EQ(current_mode(), 0);
        s = summary();
        e = extents();
        EXPECT_NEAR(s.scale_factor, 1.0, tol / 250);
        EXPECT_DOUBLE_EQ(s.offset_x, home_offset(scan));
        EXPECT_NEAR(e.xmax - e.xmin, 500.0, 2 * tol);
        EXPECT_NEAR((e.xmax - e.xmin) / world_units_per_foot(), 40.0, 0.2);
        EXPECT_EQ(drv.pending(), 0u);

        // Add Roof Section clicked at the frame's corners (the centres of
        // its 200 dpi pixels), without snapping: 40 x 20 ft within an image
        // pixel and the clicks.
        const double px = (e.xmax - e.xmin) / 1000.0, roof_tol = px + 2 * pixel_size();
        const auto corner = [&](double column, double row) {
            return PNT2D{e.xmax - column * px, e.ymin + row * px, 0};
        };
        program_settings().snapval = 0.0;
        frame_planimage();
        redraw_view(1, 1);
        addroof_script::answer_addroof(drv, '0', 6.0);
        SendMessageA(main, WM_COMMAND, ADDROOF_COMMAND, 0);
        ASSERT_EQ(current_mode(), ADDROOF_MODE);
        for (const PNT2D& c : {corner(0.5, 0.5), corner(999.5, 0.5), corner(999.5, 499.5), corner(0.5, 499.5)})
            click_at(main, c.x, c.y);
        addroof_script::answer_close(drv, "&Sloped");
        addroof_script::right_click_at(main, corner(0.5, 499.5).x, corner(0.5, 499.5).y);
        ASSERT_EQ(current_mode(), 0);
        const std::vector<POINT_REC> outline = addroof_script::list_of(sec_list().back()->rec.number, 0);
        ASSERT_GE(outline.size(), 4u);
        double xmin = 1e9, xmax = -1e9, ymin = 1e9, ymax = -1e9;
        for (const POINT_REC& r : outline) {
            xmin = std::min(xmin, r.x), xmax = std::max(xmax, r.x);
            ymin = std::min(ymin, r.y), ymax = std::max(ymax, r.y);
        }
        const double u = world_units_per_foot();
        EXPECT_NEAR(xmax - xmin, 40.0 * u - px, roof_tol);
        EXPECT_NEAR(ymax - ymin, 20.0 * u - px, roof_tol);
        EXPECT_EQ(drv.pending(), 0u);
    }
}

// Move Plan Image: a locator on the image's corner, a click 100 x 50
// units away moves it there (snapped to the 12 in step), a second click
// moves it again from the same locator; A with typed feet puts it at those
// distances from the reference point on the cursor's side.
TEST_F(PlanImage, MovedByALocatorAndByTypedOffsets)
{
    write_scans();
    for (const Scan& scan : {TIFF, JPEG, PDF}) {
        SCOPED_TRACE(scan.file);
        import(scan);
        ASSERT_EQ(planimage_loaded(), 1);
        const Extents start = extents();
        const PNT2D corner{start.xmax, start.ymin, 0};
        SendMessageA(main, WM_COMMAND, 6914, 0);
        ASSERT_EQ(current_mode(), MODE_MOVEPLAN);
        EXPECT_EQ(prompt_text(), "SELECT LOCATOR POINT");
        click_at(main, corner.x, corner.y);
        EXPECT_EQ(prompt_text(), "POSITION PLAN IMAGE    A (Adjust)    R (Reference)");
        click_at(main, corner.x + 100, corner.y + 50);
        EXPECT_EQ(current_mode(), MODE_MOVEPLAN);
        Extents e = extents();
        const double moved_x = e.xmax - corner.x, moved_y = e.ymin - corner.y;
        EXPECT_NEAR(moved_x, 100.0, pixel_size());
        EXPECT_NEAR(moved_y, 50.0, pixel_size());
        EXPECT_DOUBLE_EQ(summary().offset_x, home_offset(scan) + moved_x);
        EXPECT_DOUBLE_EQ(e.xmin, 100.0 + moved_x);
        // A with the values proposed leaves the target at the cursor.
        move_to(main, corner.x - 50, corner.y + 25);
        drv.expect_dialog("CmdlineDlg", [](test::DialogModal& d) { d.ok(); });
        SendMessageA(main, WM_KEYDOWN, 'A', 0);
        e = extents();
        EXPECT_NEAR(e.xmax, corner.x + moved_x - 50, 1e-6);
        EXPECT_NEAR(e.ymin, corner.y + moved_y + 25, 1e-6);
        SendMessageA(main, WM_RBUTTONDOWN, 0, addroof_script::pixel_of(corner.x, corner.y));
        EXPECT_EQ(current_mode(), 0);

        // A fresh run: typed 10 ft across and 5 ft down from the locator,
        // towards the cursor's side.
        const PNT2D at{e.xmax, e.ymin, 0};
        SendMessageA(main, WM_COMMAND, 6914, 0);
        click_at(main, at.x, at.y);
        const PNT2D locator{ref_point().x, ref_point().y, 0};
        const double sx = e.xmax - locator.x, sy = e.ymin - locator.y;
        move_to(main, locator.x - 60, locator.y + 60);
        drv.expect_dialog("CmdlineDlg", [](test::DialogModal& d) {
            d.set_text(100, "10");
            d.set_text(101, "5");
            d.ok();
        });
        SendMessageA(main, WM_KEYDOWN, 'A', 0);
        e = extents();
        EXPECT_NEAR(e.xmax, locator.x + sx - 125.0, 1e-6);
        EXPECT_NEAR(e.ymin, locator.y + sy + 62.5, 1e-6);
        SendMessageA(main, WM_RBUTTONDOWN, 0, addroof_script::pixel_of(at.x, at.y));
        EXPECT_EQ(current_mode(), 0);
        EXPECT_EQ(drv.pending(), 0u);
    }
}

// A line drawn straight up: 270 degrees for a horizontal line, 0 for a
// vertical one; T toggles and the choice is kept in the INI.
TEST_F(PlanImage, DirectionOfALineStraightUp)
{
    EXPECT_DOUBLE_EQ(plan_screen_direction({100, 100, 0}, {100, 50, 0}), 90.0);
    EXPECT_DOUBLE_EQ(plan_screen_direction({100, 100, 0}, {50, 100, 0}), 0.0);
    EXPECT_DOUBLE_EQ(plan_screen_direction({100, 100, 0}, {150, 100, 0}), 180.0);
    EXPECT_DOUBLE_EQ(plan_screen_direction({100, 100, 0}, {100, 150, 0}), 270.0);
    EXPECT_NEAR(plan_screen_direction({100, 100, 0}, {90, 90, 0}), 45.0, 1e-12);
    EXPECT_DOUBLE_EQ(plan_screen_direction({100, 100, 0}, {100, 100, 0}), -1.0);

    write_scans();
    import(1);
    ASSERT_EQ(plan_isloaded(), 1);
    const PLAN_PLACE& p = plan_place();
    const double cx = (p.xmin + p.xmax) / 2, cy = (p.ymin + p.ymax) / 2;
    for (int horizontal : {1, 0}) {
        SCOPED_TRACE(horizontal);
        drv.expect_dialog("PlanPropsDlg", [](test::DialogModal& d) { d.click(140); });
        SendMessageA(main, WM_COMMAND, 6913, 0);
        EXPECT_EQ(prompt_text(), "INPUT FIRST POINT OF HORIZONTAL DIRECTION    T (Toggle Direction)");
        if (!horizontal) {
            SendMessageA(main, WM_KEYDOWN, 'T', 0);
            EXPECT_EQ(prompt_text(), "INPUT FIRST POINT OF VERTICAL DIRECTION    T (Toggle Direction)");
        }
        click_at(main, cx, cy + 40);
        EXPECT_EQ(prompt_text(), horizontal
                                     ? "INPUT SECOND POINT IN POSITIVE HORIZONTAL DIRECTION    T (Toggle Direction)"
                                     : "INPUT SECOND POINT IN POSITVE VERTICAL DIRECTION    T (Toggle Direction)");
        std::string shown;
        drv.expect_dialog("PlanPropsDlg", [&](test::DialogModal& d) {
            shown = d.text(106);
            d.cancel();
        });
        click_at(main, cx, cy - 40);
        EXPECT_EQ(current_mode(), 0);
        EXPECT_DOUBLE_EQ(plan_pending().rotation, horizontal ? 270.0 : 0.0);
        EXPECT_NEAR(std::atof(shown.c_str()), horizontal ? 270.0 : 0.0, 1e-9);
        // Cancel applied nothing.
        EXPECT_EQ(plan_rec().rotation_angle, 0.0);
    }
    // The vertical choice stays for the next run and goes into the INI.
    save_program_settings();
    int kept = -1;
    ini_get_int("VANTREL", "rotateplan_specifyhorizontal", 1, kept);
    EXPECT_EQ(kept, 0);
    // T back to horizontal, then a right click returns to the dialog.
    drv.expect_dialog("PlanPropsDlg", [](test::DialogModal& d) { d.click(140); });
    SendMessageA(main, WM_COMMAND, 6913, 0);
    SendMessageA(main, WM_KEYDOWN, 'T', 0);
    EXPECT_EQ(program_settings().rotateplan_specifyhorizontal, 1);
    drv.expect_dialog("PlanPropsDlg", [](test::DialogModal& d) { d.cancel(); });
    addroof_script::right_click_at(main, cx, cy);
    EXPECT_EQ(current_mode(), 0);
    EXPECT_EQ(drv.pending(), 0u);
}

// Save, close, open again: the own image stores its move from (100, 100)
// and comes back at the same place; an old plan_rotation 2 turns it by 270
// degrees; Close asks first.
TEST_F(PlanImage, SavedClosedAndReopenedWhereItWas)
{
    write_scans();
    import(1);
    ASSERT_EQ(plan_isloaded(), 1);
    plan_moveby(30, -20);
    const PLAN_PLACE before = plan_place();
    save();
    auto keys = stored();
    EXPECT_EQ(keys["plan_name"], scans_.file("RECT.TIF"));
    EXPECT_NEAR(std::atof(keys["plan_offsetx"].c_str()), 30.0, 1e-9);
    EXPECT_NEAR(std::atof(keys["plan_offsety"].c_str()), -20.0, 1e-9);
    EXPECT_NEAR(std::atof(keys["plan_scalefactor"].c_str()), 0.5, 1e-9);
    EXPECT_NEAR(std::atof(keys["plan_rotationangle"].c_str()), 0.0, 1e-9);
    EXPECT_EQ(std::atoi(keys["plan_pagenumber"].c_str()), 1);
    EXPECT_EQ(keys.count("plan_rotation"), 0u);

    reopen();
    ASSERT_EQ(plan_isloaded(), 1);
    EXPECT_DOUBLE_EQ(plan_place().xmin, before.xmin);
    EXPECT_DOUBLE_EQ(plan_place().ymax, before.ymax);
    EXPECT_DOUBLE_EQ(plan_rec().scale_factor, 0.5);

    // An unchanged scale rescales nothing; a changed one keeps the feet.
    EXPECT_EQ(rescale_planimage(project_scale()), 0);
    EXPECT_DOUBLE_EQ(plan_place().xmin, before.xmin);
    EXPECT_EQ(rescale_planimage(0.25), 1);
    EXPECT_DOUBLE_EQ(plan_rec().scale_factor, 0.25);
    EXPECT_DOUBLE_EQ(plan_place().xmin, 100.0);
    EXPECT_DOUBLE_EQ(plan_place().xmax, 225.0);

    // Saved, moved and closed without a save: the close's keys stay (the
    // save's journal never puts its older keys back).
    save();
    plan_moveby(40, 10);
    const PLAN_PLACE moved = plan_place();
    ASSERT_EQ(closeproj(main, CLOSE_DISCARD), 1);
    reopen();
    ASSERT_EQ(plan_isloaded(), 1);
    EXPECT_DOUBLE_EQ(plan_place().xmin, moved.xmin);
    EXPECT_DOUBLE_EQ(plan_place().ymax, moved.ymax);

    // An older project: plan_rotation 2 and no plan_rotationangle.
    save();
    const std::string settings_path = project_file_path(PRJSET_FILE);
    ASSERT_EQ(closeproj(main, CLOSE_SAVE), 1);
    {
        std::string bytes = read_file(settings_path);
        std::string kept;
        for (std::size_t at = 0; at + PRJSET_REC_SIZE <= bytes.size(); at += PRJSET_REC_SIZE) {
            const PRJSET_REC r = prjset_from_bytes(reinterpret_cast<const unsigned char*>(bytes.data() + at));
            if (r.key != "plan_rotationangle")
                kept += bytes.substr(at, PRJSET_REC_SIZE);
        }
        unsigned char rec[PRJSET_REC_SIZE];
        prjset_to_bytes(PRJSET_REC{"plan_rotation", "2"}, rec);
        kept.append(reinterpret_cast<const char*>(rec), PRJSET_REC_SIZE);
        write_file(settings_path, kept);
    }
    reopen();
    ASSERT_EQ(plan_isloaded(), 1);
    EXPECT_DOUBLE_EQ(plan_rec().rotation_angle, 270.0);
    EXPECT_EQ(plan_rec().width, 500);
    EXPECT_EQ(plan_rec().height, 1000);

    // Close Plan Image asks; Cancel keeps it, OK closes it.
    drv.expect_msgbox(IDCANCEL, "About to Close Plan Image.");
    EXPECT_EQ(closeplan_fn(main), 0);
    EXPECT_EQ(plan_isloaded(), 1);
    drv.expect_msgbox(IDOK, "About to Close Plan Image.");
    SendMessageA(main, WM_COMMAND, 6922, 0);
    EXPECT_EQ(plan_isloaded(), 0);
    EXPECT_EQ(program_settings().show_importplan, 0);
    save();
    keys = stored();
    EXPECT_EQ(keys["plan_name"], "");
    EXPECT_NEAR(std::atof(keys["plan_scalefactor"].c_str()), 1.0, 1e-9);
    drv.expect_msgbox(IDOK, "No Plan Image is Currently Imported.");
    EXPECT_EQ(closeplan_fn(main), 0);
    // Neither mode runs without an image.
    for (int command : {6913, 6914}) {
        drv.expect_msgbox(IDOK, "No Plan Image is Currently Imported.");
        SendMessageA(main, WM_COMMAND, static_cast<WPARAM>(command), 0);
        EXPECT_EQ(current_mode(), 0) << command;
    }
    EXPECT_EQ(drv.pending(), 0u);
}

// An image renamed away while its project was closed keeps its keys
// through a save and comes back once it is restored; Close Plan Image
// then unlinks it.
TEST_F(PlanImage, AnImageOutOfReachKeepsItsKeys)
{
    write_scans();
    import(5);
    ASSERT_EQ(plan_isloaded(), 1);
    plan_moveby(12.5, 25);
    save();
    ASSERT_EQ(closeproj(main, CLOSE_SAVE), 1);
    std::filesystem::rename(scans_.file("RECT.CAL"), scans_.file("AWAY.CAL"));
    drv.expect_msgbox(IDOK, "RECT.CAL");
    reopen();
    EXPECT_EQ(plan_isloaded(), 0);
    save();
    auto keys = stored();
    EXPECT_EQ(keys["plan_name"], scans_.file("RECT.CAL"));
    EXPECT_NEAR(std::atof(keys["plan_offsetx"].c_str()), 12.5, 1e-9);
    EXPECT_NEAR(std::atof(keys["plan_offsety"].c_str()), 25.0, 1e-9);

    ASSERT_EQ(closeproj(main, CLOSE_SAVE), 1);
    std::filesystem::rename(scans_.file("AWAY.CAL"), scans_.file("RECT.CAL"));
    reopen();
    ASSERT_EQ(plan_isloaded(), 1);
    EXPECT_DOUBLE_EQ(plan_place().xmin, 112.5);
    EXPECT_DOUBLE_EQ(plan_place().ymin, 125.0);

    // Out of reach again: Close Plan Image unlinks it.
    ASSERT_EQ(closeproj(main, CLOSE_SAVE), 1);
    std::filesystem::remove(scans_.file("RECT.CAL"));
    drv.expect_msgbox(IDOK, "RECT.CAL");
    reopen();
    drv.expect_msgbox(IDOK, "About to Close Plan Image.");
    EXPECT_EQ(closeplan_fn(main), 1);
    save();
    EXPECT_EQ(stored()["plan_name"], "");
    EXPECT_EQ(drv.pending(), 0u);
}

// Properties where only Invert Colors changed keep the image where it was
// aligned; a change of scale sends it home.
TEST_F(PlanImage, InvertingAloneKeepsTheOffsets)
{
    write_scans();
    import(1);
    plan_moveby(50, 50);
    plan_pending() = PLAN_PENDING{plan_rec().scale_factor, 0.0, 1, 1};
    EXPECT_EQ(plan_applyprops(main), 1);
    EXPECT_EQ(plan_rec().invert_colors, 1);
    EXPECT_DOUBLE_EQ(plan_place().offset_x, 50.0);
    EXPECT_DOUBLE_EQ(plan_place().xmin, 150.0);
    EXPECT_EQ(plan_applyprops(main), 0);  // nothing changed
    plan_pending().scale_factor = 1.0;
    EXPECT_EQ(plan_applyprops(main), 1);
    EXPECT_DOUBLE_EQ(plan_place().offset_x, 0.0);
    EXPECT_DOUBLE_EQ(plan_place().xmax, 600.0);
}

// A TIFF of three pages asks for the page; choosing page 2 loads it.
TEST_F(PlanImage, AMultiPageTiffOffersItsPages)
{
    write_file(scans_.file("rect.pbm"), planfix::pbm_bytes(rectangle_page()));
    write_file(scans_.file("small.pbm"), planfix::pbm_bytes(planfix::drawing(300, 200)));
    ASSERT_TRUE(planfix::run("/usr/bin/pamtotiff -g4 -xresolution 200 -yresolution 200 " + scans_.file("rect.pbm") +
                             " > " + scans_.file("a.tif")));
    ASSERT_TRUE(planfix::run("/usr/bin/pamtotiff -g4 -xresolution 200 -yresolution 200 " + scans_.file("small.pbm") +
                             " > " + scans_.file("b.tif")));
    ASSERT_TRUE(planfix::run("/usr/bin/tiffcp " + scans_.file("a.tif") + " " + scans_.file("b.tif") + " " +
                             scans_.file("a.tif") + " " + scans_.file("PAGES.TIF")));
    // The page dialog: Next from page 1 and OK.
    import(1, "PAGES", "0.25", [&] {
        drv.expect_dialog("PlanPageDlg", [](test::DialogModal& d) {
            d.click(104);
            d.click(105);
        });
    });
    ASSERT_EQ(plan_isloaded(), 1);
    EXPECT_EQ(plan_rec().page, 2);
    EXPECT_EQ(plan_rec().width, 300);
    EXPECT_EQ(plan_ismultipage(), 1);
    save();
    EXPECT_EQ(std::atoi(stored()["plan_pagenumber"].c_str()), 2);
    reopen();
    EXPECT_EQ(plan_rec().page, 2);
    EXPECT_EQ(plan_rec().width, 300);
}

// Save, close, open again with a library image: the keys hold its
// absolute corner and it comes back there, turned and inverted as it was;
// an unchanged scale rescales nothing, a changed one keeps its feet;
// inverting alone keeps its offsets; closed, it leaves the "none" keys.
TEST_F(PlanImage, ALibraryImageSavedClosedAndReopenedWhereItWas)
{
    write_scans();
    // The PDF's re-import has its own test (three pages) below.
    for (const Scan& scan : {JPEG}) {
        SCOPED_TRACE(scan.file);
        import(scan);
        ASSERT_EQ(image_isloaded(), 1);
        plan_moveby(30, -20);
        const Extents before = extents();
        EXPECT_DOUBLE_EQ(before.xmin, 130.0);
        save();
        auto keys = stored();
        EXPECT_EQ(keys["plan_name"], scans_.file(scan.file));
        EXPECT_NEAR(std::atof(keys["plan_offsetx"].c_str()), 130.0, 1e-9);
        EXPECT_NEAR(std::atof(keys["plan_offsety"].c_str()), 80.0, 1e-9);
        EXPECT_NEAR(std::atof(keys["plan_scalefactor"].c_str()), 0.5, 1e-9);
        EXPECT_NEAR(std::atof(keys["plan_rotationangle"].c_str()), 0.0, 1e-9);
        EXPECT_EQ(keys["plan_invertcolors"], "0");
        EXPECT_EQ(std::atoi(keys["plan_pagenumber"].c_str()), 1);

        reopen();
        ASSERT_EQ(image_isloaded(), 1);
        EXPECT_EQ(plan_isloaded(), 0);
        Extents e = extents();
        EXPECT_DOUBLE_EQ(e.xmin, before.xmin);
        EXPECT_DOUBLE_EQ(e.ymin, before.ymin);
        EXPECT_NEAR(e.xmax, before.xmax, 1e-9);
        EXPECT_NEAR(e.ymax, before.ymax, 1e-9);
        EXPECT_DOUBLE_EQ(summary().scale_factor, 0.5);
        EXPECT_EQ(program_settings().show_importplan, 1);

        // Inverting alone keeps the offsets; a quarter turn goes home and
        // swaps the sides.
        plan_pending() = PLAN_PENDING{0.5, 0.0, 1, 1};
        EXPECT_EQ(plan_applyprops(main), 1);
        EXPECT_EQ(summary().invert_colors, 1);
        EXPECT_DOUBLE_EQ(extents().xmin, 130.0);
        EXPECT_EQ(plan_applyprops(main), 0);  // nothing changed
        plan_pending().rotation = 90.0;
        EXPECT_EQ(plan_applyprops(main), 1);
        PLAN_SUMMARY s = summary();
        EXPECT_EQ(s.width, scan.height);
        EXPECT_EQ(s.height, scan.width);
        EXPECT_DOUBLE_EQ(s.offset_x, 100.0);
        plan_moveby(-40, 10);
        save();
        keys = stored();
        EXPECT_NEAR(std::atof(keys["plan_rotationangle"].c_str()), 90.0, 1e-9);
        EXPECT_EQ(keys["plan_invertcolors"], "1");
        EXPECT_NEAR(std::atof(keys["plan_offsetx"].c_str()), 60.0, 1e-9);
        reopen();
        ASSERT_EQ(image_isloaded(), 1);
        s = summary();
        EXPECT_DOUBLE_EQ(s.rotation, 90.0);
        EXPECT_EQ(s.invert_colors, 1);
        EXPECT_EQ(s.width, scan.height);
        EXPECT_DOUBLE_EQ(s.offset_x, 60.0);
        EXPECT_DOUBLE_EQ(s.offset_y, 110.0);

        // An unchanged scale rescales nothing; a changed one keeps the feet
        // and sends the image home.
        EXPECT_EQ(rescale_planimage(project_scale()), 0);
        EXPECT_DOUBLE_EQ(extents().xmin, 60.0);
        EXPECT_EQ(rescale_planimage(0.25), 1);
        EXPECT_DOUBLE_EQ(summary().scale_factor, 0.25);
        e = extents();
        EXPECT_DOUBLE_EQ(e.xmin, 100.0);
        EXPECT_NEAR(e.ymax, 225.0, 1e-9);  // the long side, now upright

        // Close Plan Image asks, then the project stores the "none" keys.
        drv.expect_msgbox(IDOK, "About to Close Plan Image.");
        SendMessageA(main, WM_COMMAND, 6922, 0);
        EXPECT_EQ(image_isloaded(), 0);
        EXPECT_EQ(planimage_loaded(), 0);
        save();
        EXPECT_EQ(stored()["plan_name"], "");
        EXPECT_EQ(drv.pending(), 0u);
    }
}

// A library image renamed away while its project was closed keeps its keys
// through a save and comes back once restored.
TEST_F(PlanImage, ALibraryImageOutOfReachKeepsItsKeys)
{
    write_scans();
    for (const Scan& scan : {JPEG}) {
        SCOPED_TRACE(scan.file);
        import(scan);
        ASSERT_EQ(image_isloaded(), 1);
        plan_moveby(12.5, 25);
        save();
        ASSERT_EQ(closeproj(main, CLOSE_SAVE), 1);
        std::filesystem::rename(scans_.file(scan.file), scans_.file("AWAY"));
        drv.expect_msgbox(IDOK, scan.file);
        reopen();
        EXPECT_EQ(planimage_loaded(), 0);
        save();
        auto keys = stored();
        EXPECT_EQ(keys["plan_name"], scans_.file(scan.file));
        EXPECT_NEAR(std::atof(keys["plan_offsetx"].c_str()), 112.5, 1e-9);

        ASSERT_EQ(closeproj(main, CLOSE_SAVE), 1);
        std::filesystem::rename(scans_.file("AWAY"), scans_.file(scan.file));
        reopen();
        ASSERT_EQ(image_isloaded(), 1);
        EXPECT_DOUBLE_EQ(extents().xmin, 112.5);
        EXPECT_DOUBLE_EQ(extents().ymin, 125.0);
        drv.expect_msgbox(IDOK, "About to Close Plan Image.");
        EXPECT_EQ(closeplan_fn(main), 1);
        EXPECT_EQ(drv.pending(), 0u);
    }
}

// A PDF of three pages: the import asks for the page (Next to page 2), the
// project stores it and re-imports that page without asking; Plan Image
// Properties offers the pages too, and page 3 is applied.
TEST_F(PlanImage, AThreePagePdfReimportsItsStoredPage)
{
    write_scans();
    import(9, "THREE", "0.25", [&] {
        drv.expect_dialog("PlanPageDlg", [&](test::DialogModal& d) {
            EXPECT_EQ(d.text(100), scans_.file("THREE.PDF"));
            d.click(104);
            d.click(105);
        });
    });
    ASSERT_EQ(image_isloaded(), 1);
    EXPECT_EQ(drv.pending(), 0u);
    PLAN_SUMMARY s = summary();
    EXPECT_EQ(s.page, 2);
    EXPECT_EQ(s.multi_page, 1);
    EXPECT_EQ(s.width, 5184);  // 3 x 2 in: the short side 36 in at 96 dpi
    EXPECT_EQ(s.height, 3456);
    plan_moveby(10, 10);
    save();
    EXPECT_EQ(std::atoi(stored()["plan_pagenumber"].c_str()), 2);

    reopen();
    ASSERT_EQ(image_isloaded(), 1);
    s = summary();
    EXPECT_EQ(s.page, 2);
    EXPECT_EQ(s.width, 5184);
    EXPECT_DOUBLE_EQ(s.offset_x, 110.0);

    // Plan Image Properties offers the pages: Specify Page, Next to page 3
    // in the page dialog, and OK loads it.
    drv.expect_dialog("PlanPropsDlg", [&](test::DialogModal& d) {
        EXPECT_EQ(d.text(150), "2");
        EXPECT_TRUE(d.enabled(151));
        drv.expect_dialog("PlanPageDlg", [](test::DialogModal& p) {
            EXPECT_EQ(p.text(103), "2");
            p.click(104);
            p.click(105);
        });
        d.click(151);
        EXPECT_EQ(d.text(150), "3");
        d.click(107);  // Enter would press Specify Page again, which has the focus
    });
    SendMessageA(main, WM_COMMAND, 6913, 0);
    EXPECT_EQ(current_mode(), 0);
    s = summary();
    EXPECT_EQ(s.page, 3);
    EXPECT_EQ(s.width, 3456);
    EXPECT_EQ(s.height, 3456);
    save();
    EXPECT_EQ(std::atoi(stored()["plan_pagenumber"].c_str()), 3);
    EXPECT_EQ(drv.pending(), 0u);
}

// A name typed with its extension, as it stands in a file manager, is the
// file of that name, in any case.
TEST_F(PlanImage, ANameTypedWithItsExtensionIsImported)
{
    write_scans();
    const struct {
        int type;
        const char* typed;
        const char* file;
    } cases[] = {{9, "RECT.PDF", "RECT.PDF"}, {7, "rect.jpg", "RECT.JPG"}, {1, "Rect.Tif", "RECT.TIF"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        close_planimage();
        import(c.type, c.typed);
        EXPECT_EQ(drv.pending(), 0u);
        ASSERT_EQ(planimage_loaded(), 1);
        EXPECT_EQ(summary().name, scans_.file(c.file));
    }
}

// A stored page the PDF no longer has (the file replaced by a shorter one
// while the project was closed): the project opens with the last page,
// where the image was, and says so once.
TEST_F(PlanImage, APageNoLongerInThePdfIsToldOnceWhenTheProjectOpens)
{
    write_scans();
    import(9, "THREE", "0.25", [&] {
        drv.expect_dialog("PlanPageDlg", [](test::DialogModal& d) {
            d.click(104);
            d.click(104);
            d.click(105);
        });
    });
    ASSERT_EQ(image_isloaded(), 1);
    ASSERT_EQ(summary().page, 3);
    plan_moveby(10, 20);
    save();
    ASSERT_EQ(closeproj(main, CLOSE_SAVE), 1);
    std::filesystem::copy_file(scans_.file("RECT.PDF"), scans_.file("THREE.PDF"),
                               std::filesystem::copy_options::overwrite_existing);
    const std::string text = "WARNING(pdf_load): The PDF has 1 page, so there is no page 3: its last page, page 1, "
                             "is shown and stored instead.";
    msgbox_script::clear_shown();
    drv.expect_msgbox(IDOK, text);
    reopen();
    ASSERT_EQ(image_isloaded(), 1);
    EXPECT_EQ(drv.pending(), 0u);
    std::vector<std::string> texts;
    for (const msgbox_script::Box& b : msgbox_script::shown())
        texts.push_back(b.text);
    EXPECT_EQ(texts, std::vector<std::string>{text});
    const PLAN_SUMMARY s = summary();
    EXPECT_EQ(s.page, 1);
    EXPECT_EQ(s.width, PDF.width);
    EXPECT_EQ(s.height, PDF.height);
    EXPECT_DOUBLE_EQ(s.offset_x, 110.0);
    EXPECT_DOUBLE_EQ(s.offset_y, 120.0);
}

// The code trees are built when the main window is made and freed at
// exit; without them neither import runs.
TEST_F(PlanImage, ImportsNeedTheCodeTrees)
{
    EXPECT_EQ(plan_codetrees_built(), 1);
    EXPECT_EQ(huffmantree_ready(), 1);
    write_scans();
    import(1);
    ASSERT_EQ(plan_isloaded(), 1);
    save();
    free_plandata();
    EXPECT_EQ(plan_isloaded(), 0);
    EXPECT_EQ(huffmantree_ready(), 0);
    drv.expect_msgbox(IDOK, "ERROR(open_tiff): Huffman tree could not be generated.");
    EXPECT_EQ(open_tiff(main), 0);
    drv.expect_msgbox(IDOK, "ERROR(autoimportplan_fn): Huffman tree could not be generated.");
    EXPECT_EQ(autoimportplan_fn(main), 0);
    init_plandata();
    EXPECT_EQ(plan_codetrees_built(), 1);
    EXPECT_EQ(autoimportplan_fn(main), 1);
    EXPECT_EQ(plan_isloaded(), 1);
    EXPECT_EQ(drv.pending(), 0u);
}

// Without a project both commands only say so.
TEST(PlanImageCommands, NeedAProject)
{
    test::Driver& drv = test::driver();
    project_flags().project_open = 0;
    drv.expect_msgbox(IDOK, "No Project is Currently Open.");
    EXPECT_EQ(closeplan_fn(nullptr), 0);
    drv.expect_msgbox(IDOK, "No Project is Currently Open.");
    EXPECT_EQ(open_tiff(nullptr), 0);
    EXPECT_EQ(drv.pending(), 0u);
}

}  // namespace

// The plan image keys written on their own (outside a save of the
// project, which reports for them): a failure to write them is reported,
// and SETTINGS.G80 keeps all of its old keys.
TEST_F(PlanImage, KeysThatCannotBeWrittenOnTheirOwnAreReported)
{
    save();
    const std::string settings = resolve_ci(project_file_path("SETTINGS.G80"));
    const std::string before = read_file(settings);
    ASSERT_FALSE(before.empty());
    program_settings().importplan_invertcolors = 1;  // a key to change: no image is loaded
    crt::set_file_call_hook([](crt::FileCall call, const char*) { return call == crt::FileCall::Write ? ENOSPC : 0; });
    drv.expect_msgbox(IDOK, "ERROR(write_plansettings): The plan image settings could not be saved in");
    write_plansettings();
    crt::set_file_call_hook({});
    EXPECT_EQ(drv.pending(), 0u);
    EXPECT_EQ(read_file(settings), before);
}
