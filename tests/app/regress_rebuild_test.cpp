// The regression run over a project of the store with the program's own
// plane rebuild and coverage list: the hip roof's four planes are written,
// and a second run over the unchanged project passes.
#include <cmath>

#include "app/shell/regress.h"
#include "estimating/sectlist.h"
#include "geometry/plan_scale.h"
#include "model/units.h"
#include "platform/msgbox.h"
#include "tests/geometry/store_roof.h"
#include "tests/model/store_fixture.h"
#include "tests/support/message_boxes.h"

namespace {

class RegressionRebuild : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        set_metric(0);
        free_view3d_sections();
        saved_units_ = world_units_per_foot();
        set_world_units_per_foot(10.0);
        set_world_corner(6000.0, 4400.0);
        new_project();
        double s = std::atan(0.5) * 57.29577951308232;  // 6 in 12
        ASSERT_NE(store_roof_section("HIP", SK_REGULAR, {{0, 0}, {40, 0}, {40, 20}, {0, 20}}, {s, s, s, s}), -1);
        ASSERT_EQ(write_sections(1, -1), 1);  // a saved project on disk
        project_flags().project_open = 0;
        // The project is in the store already: opening only marks it open,
        // closing only marks it closed; the rebuild and the list are the
        // program's own.
        REGRESS_HOOKS& h = regress_hooks();
        h.open_project = [](HWND, const std::string&, const std::string& name) {
            project_flags().project_open = name == "JOB";
            return project_flags().project_open;
        };
        h.close_project = [](HWND) { project_flags().project_open = 0; };
        // A fresh materials directory says what it creates.
        test::pass_missing_file_boxes();
    }
    void TearDown() override
    {
        test::fail_unexpected_boxes();
        reset_regress_hooks();
        free_view3d_sections();
        set_world_units_per_foot(saved_units_);
        StoreTest::TearDown();
    }
    double saved_units_ = 0;
};

TEST_F(RegressionRebuild, HipRoofPlanesPassOnTheSecondRun)
{
    std::string folder = program_dirs().projects_dir;
    ASSERT_EQ(do_regressiontests(nullptr, folder.c_str()), 1);
    std::string planes = read_file(regress_previousfile(folder, "JOB"));
    EXPECT_EQ(planes.rfind("BEGIN PLANES REGRESSION TEST\r\nPlane HIP.0\r\r\n(", 0), 0u) << planes;
    EXPECT_NE(planes.find("Plane HIP.3\r\r\n"), std::string::npos);
    EXPECT_EQ(planes.find("Plane HIP.4"), std::string::npos);
    // Every vertex line: "(%8.3f, %8.3f, %8.3f)" and CR CR LF.
    std::size_t vertices = 0;
    for (std::size_t at = planes.find("\r\n("); at != std::string::npos; at = planes.find("\r\n(", at + 1)) {
        EXPECT_EQ(planes.substr(at + 2 + 30, 3), "\r\r\n");
        ++vertices;
    }
    EXPECT_EQ(vertices, 14u);  // two triangles and two trapezoids
    std::string summary = read_file(regress_summaryfile(folder));
    EXPECT_NE(summary.find("[INITIAL      ]  " + folder + "JOB.DIR\r\n"), std::string::npos) << summary;

    ASSERT_EQ(do_regressiontests(nullptr, folder.c_str()), 1);
    summary = read_file(regress_summaryfile(folder));
    EXPECT_NE(summary.find("[PASS         ]  " + folder + "JOB.DIR\r\n"), std::string::npos) << summary;
    EXPECT_EQ(read_file(regress_previousfile(folder, "JOB")), planes);
}

}  // namespace

#include "app/shell/winmain.h"
#include "model/lifecycle.h"
#include "model/settings.h"
#include "model/undo.h"
#include "tests/app/shell_fixture.h"

namespace {

// The whole path: projects made and saved through the program, then
// "/rp FOLDER" twice with the program's own opening, rebuild and closing.
class RegressionCommandLine : public ShellTest {};

TEST_F(RegressionCommandLine, SecondRunOverUnchangedProjectsPasses)
{
    test::pass_missing_file_boxes();
    start();
    TempDir dir;
    std::string folder = dir.path().string() + "/";
    double s = std::atan(0.5) * 57.29577951308232;
    for (const char* name : {"HOUSE", "GARAGE"}) {
        program_dirs().projects_dir = folder;
        program_dirs().project_name = name;
        drv.expect_dialog("TitleDlg", [](test::DialogModal& d) { d.ok(); });
        ASSERT_EQ(openproj(main), 1);
        ASSERT_NE(store_roof_section("MAIN", SK_REGULAR, {{0, 0}, {40, 0}, {40, 20}, {0, 20}}, {s, s, s, s}), -1);
        project_changed();
        ASSERT_EQ(closeproj(main, CLOSE_SAVE), 1);
    }
    SendMessageA(main, WM_CLOSE, 0, 0);
    drv.pump();
    shell_shutdown();
    main = nullptr;

    std::string line = "/rp " + folder;
    ASSERT_EQ(WinMain(nullptr, nullptr, line.data(), 0), 0);
    std::string summary = read_file(regress_summaryfile(folder));
    EXPECT_NE(summary.find("     [INITIAL      ]  " + folder + "GARAGE.DIR\r\n"), std::string::npos) << summary;
    EXPECT_NE(summary.find("     [INITIAL      ]  " + folder + "HOUSE.DIR\r\n"), std::string::npos) << summary;
    std::string planes = read_file(regress_previousfile(folder, "HOUSE"));
    EXPECT_NE(planes.find("Plane MAIN.3\r\r\n"), std::string::npos) << planes;

    ASSERT_EQ(WinMain(nullptr, nullptr, line.data(), 0), 0);
    summary = read_file(regress_summaryfile(folder));
    EXPECT_NE(summary.find("NUMBER OF PROJECTS: 2\r\nPASS:               2\r\n"), std::string::npos) << summary;
    EXPECT_EQ(read_file(regress_previousfile(folder, "HOUSE")), planes);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "HOUSE.TMP"));
    test::fail_unexpected_boxes();
}

}  // namespace
