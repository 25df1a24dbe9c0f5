/*
 * Gives a test a running shell with a project in a temporary directory, WEST on the plan and an
 * undo checkpoint to measure from. The input helpers turn world points into pixels, send them
 * through the driver and pump the queue, so a test can check state straight after a call. Answers
 * to dialogs and message boxes are queued before the key or click that raises them. Saved files
 * and plan pixels are compared with copies taken earlier in the test.
 */
#pragma once
// The shell with the roofer's objects (objmodes_script.h) for the headless
// object mode tests: mouse, keys, the prompt-line questions and what a
// mode leaves behind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/shell/mainwnd.h"
#include "planview/modes/appmsg.h"
#include "planview/modes/inputpnt.h"
#include "planview/modes/modes.h"
#include "planview/bars/prompt.h"
#include "planview/draw/redraw.h"
#include "planview/bars/toolwindows.h"
#include "app/viewing/worldmap.h"
#include "geometry/plan_scale.h"
#include "model/sections.h"
#include "model/settings.h"
#include "model/undo.h"
#include "objects/objfile.h"
#include "objects/objlists.h"
#include "objects/objmodes.h"
#include "objects/objmovemodes.h"
#include "objects/objpointmodes.h"
#include "objects/objpropsmode.h"
#include "objects/objwalk.h"
#include "platform/msgbox.h"
#include "tests/app/objmodes_script.h"
#include "tests/app/shell_fixture.h"
#include "tests/support/plan_check.h"
#include "tests/support/temp_dir.h"

namespace objmodes_fixture {

using namespace objmodes_script;

inline std::string file_bytes(const std::string& path)
{
    // Binary mode keeps line ends as stored, so two saves compare byte for byte. A file that
    // cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ObjModes : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        start();
        open_new_project(dir_.path().string() + "/");
        west_ = prepare_fixture(shell_state().plan_area);
        // The world map would take the clicks over the fixture.
        ShowWindow(worldmap_window(), SW_HIDE);
        // Off every fixture corner, so a test can tell that a mode moved the reference point to
        // the picked one.
        ref_point() = REF_POINT{X0 - 50, Y0 - 50};
        // Taken after WEST is built: an undo must come back to the finished fixture, not to an
        // empty project.
        project_checkpoint(-1);
        project_flags().checkpoint_due = 0;
        SetFocus(main);
        planview_redraw(1, 1);
        msgbox_script::clear_shown();
    }
    void TearDown() override
    {
        // prepare_fixture installed these modes; they are taken out again before the shell goes
        // down.
        for (int mode : {MODE_OBJECTPROPS, MODE_ADJUSTOBJECTPOINT, MODE_ADDOBJECTPOINT, MODE_REMOVEOBJECTPOINT, MODE_MOVEOBJECT,
                         MODE_ROTATEOBJECT, MODE_MIRROROBJECT})
            register_modeproc(mode, nullptr);
        register_submode(SUBMODE_OBJECTWALK, nullptr);
        objectwalk_setflag(0);
        objects_free();
        ShellTest::TearDown();
    }
    void move(const PNT2D& p)
    {
        // The system cursor and the message get the same point, one in screen and one in client
        // pixels.
        POINT px = pixel(p), s = px;
        ClientToScreen(main, &s);
        SetCursorPos(s.x, s.y);
        drv.mouse_move(main, px.x, px.y);
        drv.pump();
    }
    void click(const PNT2D& p, int button = VK_LBUTTON)
    {
        move(p);
        drv.click(main, pixel(p).x, pixel(p).y, button);
        drv.pump();
    }
    void key(int vk, unsigned mods = test::NoMods)
    {
        drv.key(vk, mods);
        drv.pump();
    }
    void begin(int mode)
    {
        start_mode(mode, 0);
        drv.pump();
        ASSERT_EQ(current_mode(), mode);
    }
    void answer_offsets(const std::string& h, const std::string& v)
    {
        // The strings are captured by value because the handler runs later, when key('A') opens
        // the dialog. The offsets carry no side: the cursor's side of the reference point gives
        // it.
        drv.expect_dialog("CmdlineDlg", [h, v](test::DialogModal& d) {
            d.set_text(100, h);
            d.set_text(101, v);
            d.ok();
        });
    }
    std::string last_undo_label() const
    {
        const UNDO_LIST& u = undo_list();
        return u.entries[static_cast<std::size_t>(u.position)].label;
    }
    // The mode ended properly: idle mode, its tool button up, the menus back.
    void expect_ended(int command)
    {
        EXPECT_EQ(current_mode(), 0);
        ASSERT_NE(find_toolbutton(command), nullptr);
        EXPECT_EQ(find_toolbutton(command)->state, 0);
        EXPECT_EQ(prompt_text(), "");
        EXPECT_EQ(objectwalk_active(), 0);
    }
    // The id must name a plane in the list, as the result is dereferenced unchecked.
    const PLANEOBJ_REC& plane(int id) { return *find_plane(id); }
    // The pixels about p (3 x 3) that differ from a picture of the plan.
    static int changed_around(const std::vector<std::uint32_t>& before, POINT p)
    {
        const std::vector<std::uint32_t> now = plancheck::plan_pixels();
        const int width = plancheck::plan_width();
        int n = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                // A negative index turns into a huge unsigned one, which the size test below
                // drops.
                const std::size_t at = static_cast<std::size_t>((p.y + dy) * width + p.x + dx);
                if (at < now.size() && at < before.size())
                    n += now[at] != before[at];
            }
        return n;
    }

    TempDir dir_;
    West west_;
};

}  // namespace objmodes_fixture
