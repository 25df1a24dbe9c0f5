// The mode table: which numbers run a procedure, and which library installs
// each.
#include <gtest/gtest.h>

#include <set>

#include "planview/modes/appmsg.h"
#include "planview/modes/modes.h"
#include "editing/edgeangle.h"
#include "editing/inspect.h"
#include "editing/inspectelev.h"
#include "editing/modetable.h"
#include "editing/offset.h"
#include "editing/scaler.h"
#include "platform/user.h"

namespace {

const std::set<int> WITHOUT_PROCEDURE = {1,  2,  3,  4,  5,  6,  7,  8,  9,  16, 17, 18, 22, 28, 29, 30,
                                         31, 36, 42, 43, 44, 45, 51, 53, 55, 61, 62, 63, 73, 76, 83};

// Modes their own parts install: 14 and 15 the view's, the annotations'
// (annotations_install), 68 and 74 the DXF underlay's (dxf_install), 69
// and 70 the plan image's (planimage_install), 75 to 84 the roof objects'
// (objects_install) and 11, 12 (window adjust, zoom) and 86, the cutout
// wizard, the shell's.
const std::set<int> OWN_INSTALL = {11, 12, 14, 15, 20, 37, 38, 39, 46, 47, 48, 52, 58,
                                   59, 60, 68, 69, 70, 74, 75, 77, 78, 79, 80, 81, 82, 84, 86};

int g_calls = 0;
LRESULT counting(HWND, UINT, WPARAM, LPARAM)
{
    ++g_calls;
    return 0;
}

class ModeTable : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (int mode = 1; mode <= MODE_LAST; ++mode)
            register_modeproc(mode, nullptr);
        set_current_mode(0);
    }
};

TEST_F(ModeTable, EightySevenNumbersThirtyOneWithoutProcedure)
{
    ASSERT_EQ(WITHOUT_PROCEDURE.size(), 31u);
    int count = 0;
    const MODE_ENTRY* table = mode_table(count);
    EXPECT_EQ(count, 87 - 31);
    for (int mode = 0; mode <= MODE_LAST; ++mode)
        EXPECT_EQ(mode_entry(mode) == nullptr, WITHOUT_PROCEDURE.count(mode) == 1) << mode;
    EXPECT_EQ(mode_entry(87), nullptr);
    for (int i = 1; i < count; ++i)
        EXPECT_LT(table[i - 1].mode, table[i].mode);
    EXPECT_STREQ(mode_entry(40)->procedure, "cv_addroof");
    EXPECT_EQ(mode_entry(40)->command, 2000);
    EXPECT_EQ(mode_entry(24)->command, 3003);  // 3008 places its copy with 3003's button
}

TEST_F(ModeTable, EditingModesFillOnlyTheNumbersWithoutAProcedureYet)
{
    register_modeproc(40, counting);
    install_editing_modes();
    EXPECT_EQ(modeproc_of(40), counting);
    for (int mode = 1; mode <= MODE_LAST; ++mode) {
        const bool expected = WITHOUT_PROCEDURE.count(mode) == 0 && OWN_INSTALL.count(mode) == 0;
        EXPECT_EQ(modeproc_of(mode) != nullptr, expected) << mode;
    }
}

TEST_F(ModeTable, NumbersWithoutProcedureAndAbove86DropEveryMessage)
{
    install_editing_modes();
    register_modeproc(87, counting);  // outside the table: refused
    for (int mode : {1, 22, 83, 87, 300}) {
        set_current_mode(mode);
        for (UINT msg : {static_cast<UINT>(UM_STARTMODE), static_cast<UINT>(WM_LBUTTONDOWN),
                         static_cast<UINT>(UM_ENDMODE), static_cast<UINT>(UM_REDRAWTEMP)})
            EXPECT_EQ(dispatch_modeproc(nullptr, msg, 0, 0), 0);
    }
    EXPECT_EQ(g_calls, 0);
}

}  // namespace

namespace {

// The slope, offset and inspection modes run their own procedures.
TEST_F(ModeTable, InstalledModesRunTheirOwnProcedures)
{
    install_editing_modes();
    struct Built {
        int mode;
        MODEPROC proc;
        const char* name;
    };
    const Built built[] = {
        {INSPECT_MODE, cv_inspect, "cv_inspect"},
        {MEASUREDIST_MODE, cv_measuredist, "cv_measuredist"},
        {EDGETOGGLE_MODE, cv_edgetoggle, "cv_edgetoggle"},
        {EDGEANGLE_MODE, cv_edgeangle, "cv_edgeangle"},
        {INSPECTELEV_MODE, cv_inspectelev, "cv_inspectelev"},
        {OFFSET_MODE, cv_offset, "cv_offset"},
        {SCALER_MODE, modeprocedure_scaler, "modeprocedure_scaler"},
    };
    for (const Built& b : built) {
        EXPECT_EQ(modeproc_of(b.mode), b.proc) << b.mode;
        EXPECT_STREQ(mode_entry(b.mode)->procedure, b.name);
    }
}

}  // namespace
