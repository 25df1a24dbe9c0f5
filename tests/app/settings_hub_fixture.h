#pragma once
// The shell started for tests of the dialogs the Settings hub opens.
#include <gtest/gtest.h>

#include <functional>

#include "app/settings/settingsdlg.h"
#include "tests/app/shell_fixture.h"
#include "tests/support/driver.h"

class SettingsHubTest : public ShellTest {
protected:
    // Runs one dialog of the hub (opened by button) and closes the hub.
    void through_hub(int button, const char* dialog, std::function<void(test::DialogModal&)> handler)
    {
        drv.expect_dialog("SettingsDlg", [&](test::DialogModal& hub) {
            drv.expect_dialog(dialog, handler);
            hub.click(button);
            hub.click(IDOK);
        });
        EXPECT_EQ(open_settingsdlg(main), 1);
        EXPECT_EQ(drv.pending(), 0u);
    }
};
