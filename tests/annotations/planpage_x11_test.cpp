// The page dialog of a multi-page PDF for a person on a real X server
// (VANTREL_X11_TESTS=1): the first page shows in the preview, a click on
// Next shows the second, OK takes it.
#include <cstdlib>
#include <fstream>
#include <string>

#include "annotations/planimg.h"
#include "model/sections.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "tests/support/temp_dir.h"
#include "tests/support/x11_session.h"

namespace {

using x11test::pump_until;

class X11PlanPage : public x11test::Session {
protected:
    void TearDown() override
    {
        user::set_modal_hook({});
        image_close();
        project_flags().project_open = 0;
        Session::TearDown();
    }
    TempDir dir_;
};

TEST_F(X11PlanPage, APersonLooksThroughThePagesAndTakesTheSecond)
{
    // Three strip pages, red, green and blue.
    const std::string ps = dir_.file("plans.ps"), pdf = dir_.file("plans.pdf");
    {
        std::ofstream out(ps);
        out << "%!PS\n<< /PageSize [100 1000] >> setpagedevice\n";
        for (const char* rgb : {"1 0 0", "0 1 0", "0 0 1"})
            out << rgb << " setrgbcolor 0 0 100 1000 rectfill showpage\n";
    }
    ASSERT_EQ(std::system(("ps2pdf -dDEVICEWIDTHPOINTS=100 -dDEVICEHEIGHTPOINTS=1000 '" + ps + "' '" + pdf + "'").c_str()), 0);
    project_flags().project_open = 1;

    bool first_view = false, red_shown = false, green_shown = false;
    user::set_modal_hook([&](user::ModalLoop& loop) {
        if (loop.name != "PlanPageDlg")
            return;
        HWND dlg = loop.window;
        first_view = pump_until([&] { return shown(dlg); });
        HWND preview = GetDlgItem(dlg, 101);
        RECT area;
        GetWindowRect(preview, &area);
        red_shown = count_screen_pixels(area, RGB(255, 0, 0)) > 500;
        click(center_of(GetDlgItem(dlg, 104)));  // Next >
        green_shown = pump_until([&] { return count_screen_pixels(area, RGB(0, 255, 0)) > 500; });
        click(center_of(GetDlgItem(dlg, 105)));  // OK
        pump_until([&] { return loop.ended; });
    });
    ASSERT_EQ(image_open(nullptr, pdf.c_str(), 1.0, 1, 1), 1);
    EXPECT_TRUE(first_view);
    EXPECT_TRUE(red_shown);
    EXPECT_TRUE(green_shown);
    PLANIMG_REC rec;
    ASSERT_EQ(image_getstate(&rec), 1);
    EXPECT_EQ(rec.page, 2);
}

}  // namespace
