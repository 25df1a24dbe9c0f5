// ImportObjectsDlg for a person on a real X server (VANTREL_X11_TESTS=1):
// the format is chosen with the arrow key, the material rows appear drawn,
// a material is picked from an owner-drawn list with the mouse and keys,
// and OK keeps it.
#include <filesystem>
#include <string>

#include "model/dirs.h"
#include "model/gdiobjects.h"
#include "objects/importobj.h"
#include "objects/objsettings.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/x11/x11_backend.h"
#include "tests/objects/detail_stock.h"
#include "tests/support/temp_dir.h"
#include "tests/support/x11_session.h"

#include <X11/keysym.h>

namespace {

using x11test::pump_until;

class X11ImportObjects : public x11test::Session {
protected:
    void SetUp() override
    {
        Session::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        create_fonts();
        saved_ = program_dirs();
        program_dirs().auxfiles_dir = dir_.path().string();
        stock_detail_materials({{1, 1, "R"}, {7, 7, "SW"}},
                               {{5, 1, "Ridge cap"}, {9, 7, "Step flashing"}, {10, 7, "Counter flashing"}});
        object_settings() = OBJECT_SETTINGS{};
    }
    void TearDown() override
    {
        user::set_modal_hook({});
        if (!IsSkipped()) {
            free_detailcolor_list();
            object_settings() = OBJECT_SETTINGS{};
            program_dirs() = saved_;
            delete_fonts();
        }
        Session::TearDown();
    }

    TempDir dir_;
    PROGRAM_DIRS saved_;
};

TEST_F(X11ImportObjects, APersonChoosesTheAerialFormatAndASidewallMaterial)
{
    bool first_view = false, rows_hidden = false, rows_drawn = false, filtered = false;
    int picked = -2;
    user::set_modal_hook([&](user::ModalLoop& loop) {
        if (loop.name != "ImportObjectsDlg")
            return;
        HWND dlg = loop.window;
        first_view = pump_until([&] { return shown(dlg); });
        rows_hidden = !IsWindowVisible(GetDlgItem(dlg, 206)) && !IsWindowVisible(GetDlgItem(dlg, 406));
        // The format list has the focus: one press of Down picks "Aerial Imagery".
        type(XK_Down);
        rows_drawn = pump_until([&] { return IsWindowVisible(GetDlgItem(dlg, 206)) != FALSE; }) &&
                     pump_until([&] { return shown(dlg); });
        // The sidewall list shows only sidewall materials while filtered.
        HWND sidewall = GetDlgItem(dlg, 206);
        filtered = SendMessageA(sidewall, CB_GETCOUNT, 0, 0) == 3;
        // Open it with a click, go down to the second material, take it.
        click(center_of(sidewall));
        pump_until([&] { return SendMessageA(sidewall, CB_GETDROPPEDSTATE, 0, 0) != 0; });
        type(XK_Down);
        type(XK_Down);
        type(XK_Return);
        pump_until([&] {
            return SendMessageA(sidewall, CB_GETDROPPEDSTATE, 0, 0) == 0 &&
                   SendMessageA(sidewall, CB_GETCURSEL, 0, 0) == 2;
        });
        picked = static_cast<int>(SendMessageA(sidewall, CB_GETCURSEL, 0, 0));
        EXPECT_TRUE(pump_until([&] { return shown(dlg); }));
        click(center_of(GetDlgItem(dlg, 101)));
        pump_until([&] { return loop.ended; });
    });
    EXPECT_EQ(importobjects_dlg(nullptr), 1);
    EXPECT_TRUE(first_view);
    EXPECT_TRUE(rows_hidden);
    EXPECT_TRUE(rows_drawn);
    EXPECT_TRUE(filtered);
    EXPECT_EQ(picked, 2);
    const OBJECT_SETTINGS& s = object_settings();
    EXPECT_EQ(s.importobjects_xmlfileformat, 1);
    EXPECT_EQ(s.import_materialid[6], 10);
    EXPECT_EQ(s.import_materialid[0], -1);
}

}  // namespace
