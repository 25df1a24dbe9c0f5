// The callback shared by the program's property sheets.
#include <gtest/gtest.h>

#include "model/winutil.h"
#include "platform/commctrl.h"
#include "platform/dialog.h"
#include "platform/user.h"

TEST(PropsheetCallback, TakesOnlyTheContextHelpStyleOffBeforeCreation)
{
    DLGTEMPLATE dt{};
    dt.style = DS_MODALFRAME | DS_CONTEXTHELP | WS_POPUP | WS_CAPTION;
    EXPECT_EQ(propsheet_callback(nullptr, PSCB_PRECREATE, reinterpret_cast<LPARAM>(&dt)), 0);
    // The whole style is compared, so a callback that cleared another bit along with
    // DS_CONTEXTHELP would fail here.
    EXPECT_EQ(dt.style, DS_MODALFRAME | WS_POPUP | WS_CAPTION);

    // Other notifications leave the template alone.
    dt.style |= DS_CONTEXTHELP;
    EXPECT_EQ(propsheet_callback(nullptr, PSCB_INITIALIZED, reinterpret_cast<LPARAM>(&dt)), 0);
    EXPECT_TRUE(dt.style & DS_CONTEXTHELP);
    // A zero lParam brings no template: the callback must check for it before touching the style,
    // and still answer 0.
    EXPECT_EQ(propsheet_callback(nullptr, PSCB_PRECREATE, 0), 0);
}
