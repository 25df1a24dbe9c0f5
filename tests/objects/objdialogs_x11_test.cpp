// The object dialogs for a person on a real X server (VANTREL_X11_TESTS=1):
// a plane renamed and sloped by typing and tabbing, a group's coverage sheet
// paged by its tab, AddObjectDlg's radios, and the group templates opened,
// copied and chosen.
#include <filesystem>
#include <string>

#include "model/dirs.h"
#include "materials/details.h"
#include "model/gdiobjects.h"
#include "objects/grouptemplate.h"
#include "objects/objcreate.h"
#include "objects/objdialogs.h"
#include "objects/objlists.h"
#include "objects/objsettings.h"
#include "platform/commctrl.h"
#include "platform/controls.h"
#include "platform/ctl_internal.h"
#include "platform/dialog.h"
#include "platform/x11/x11_backend.h"
#include "tests/materials/stock.h"
#include "tests/support/temp_dir.h"
#include "tests/support/x11_session.h"

#include <X11/keysym.h>

namespace {

using x11test::pump_modal_until;

// Reads through a fixed 256-byte buffer, so a longer text comes back cut at 255 characters and a
// window without text gives an empty string.
std::string text_of(HWND window)
{
    char buffer[256] = {};
    GetWindowTextA(window, buffer, sizeof buffer);
    return buffer;
}

// Drives the object dialogs with real clicks and key presses on top of the X session. SetUp stocks
// a small set of materials, empties the object lists and points the auxiliary files at a temporary
// directory, so templates written by a test land there; TearDown puts the program's directories
// and settings back.
class X11ObjectDialogs : public x11test::Session {
protected:
    void SetUp() override
    {
        Session::SetUp();
        // A skipped or failed session leaves nothing to build on, so none of the shared state
        // below is touched.
        if (IsSkipped() || HasFatalFailure())
            return;
        create_fonts();
        // Taken before auxfiles_dir is redirected on the next line; TearDown restores the whole
        // record from this copy.
        saved_ = program_dirs();
        program_dirs().auxfiles_dir = dir_.path().string();
        stock_metpan(0, {{2, 20}});
        stock_items({5});
        stock_flatsheets({8});
        stock_tiles({0});
        objects_free();
        object_settings() = OBJECT_SETTINGS{};
    }
    void TearDown() override
    {
        // The hooks capture locals of the test body by reference, and those are gone by now, so
        // the hook is dropped before anything else runs.
        user::set_modal_hook({});
        // After a skip saved_ was never filled, and copying it back would wipe the program's
        // directories.
        if (!IsSkipped()) {
            objects_free();
            object_settings() = OBJECT_SETTINGS{};
            program_dirs() = saved_;
            delete_fonts();
        }
        Session::TearDown();
    }

    // Replaces the text of an edit by clicking into it and erasing it.
    void retype(HWND edit, const std::string& text)
    {
        // Keys go to the window with the focus, so the typing waits until the click has really
        // moved it to this edit.
        click(center_of(edit));
        pump_modal_until([&] { return GetFocus() == edit; });
        type(XK_End);
        // The length is read once, with the caret at the end, and one BackSpace is sent per
        // character. For a slope shown as "6" that is one key; an empty edit gets none.
        for (int i = GetWindowTextLengthA(edit); i > 0; --i)
            type(XK_BackSpace);
        type_text(text);
        // The outcome of this wait is not returned. A text that did not arrive shows up later, in
        // the checks on the dialog's result.
        pump_modal_until([&] { return text_of(edit) == text; });
    }
    TempDir dir_;
    PROGRAM_DIRS saved_;
};

// Runs the properties dialogs of a plane, a group, a cutout and a detail, then the Add Object
// dialog, on one set of objects that later steps build on. Each dialog call blocks in its modal
// loop, so the hook that plays the person is installed before the call and the results are checked
// after it.
TEST_F(X11ObjectDialogs, APersonEditsAPlaneAGroupsCoverageAndWhatToAdd)
{
    int group = -1;
    ASSERT_EQ(objects_add_group("DEFAULT", group), 1);
    objname_set(find_group(group)->name, "WEST");
    const std::vector<PNT2D> pts{{100, 100, 0}, {400, 100, 0}, {400, 300, 0}, {100, 300, 0}};
    int plane = -1;
    ASSERT_EQ(objects_add(OBJ_PLANE, "DEFAULT", 4, pts.data(), plane), 1);
    find_plane(plane)->owner_group = group;
    objname_set(find_plane(plane)->name, "PLANE_A");
    // Differs from the 4 typed below, so the final check can't pass on an untouched slope.
    find_plane(plane)->slope = 6;

    // The plane: a new name typed over the selected one, the slope retyped,
    // Tab to the direction (its text selected) and a new one typed.
    bool drawn = false, ok_enabled = false, redrawn = false, typed = false;
    std::string direction_text;
    user::set_modal_hook([&](user::ModalLoop& loop) {
        if (loop.name != "PlaneObjectPropsDlg")
            return;
        HWND dlg = loop.window;
        drawn = pump_modal_until([&] { return shown(dlg); });
        // Typed without a click: the name edit is expected to have the focus and its text selected
        // when the dialog opens, so the first letter replaces PLANE_A.
        type_text("ridge");
        ok_enabled = pump_modal_until([&] { return IsWindowEnabled(GetDlgItem(dlg, 110)) != FALSE; });
        retype(GetDlgItem(dlg, 103), "4");
        type(XK_Tab);
        // Waiting for the focus here keeps the digits of the direction from landing in the slope
        // edit.
        pump_modal_until([&] { return GetFocus() == GetDlgItem(dlg, 104); });
        type_text("-90");
        typed = pump_modal_until([&] { return text_of(GetDlgItem(dlg, 104)) == "-90"; });
        // Kept for the failure message only, to show what the edit really held.
        direction_text = text_of(GetDlgItem(dlg, 104));
        redrawn = pump_modal_until([&] { return shown(dlg); });
        click(center_of(GetDlgItem(dlg, 110)));
        // The hook stays until the loop has ended, so the click on OK is handled before control
        // goes back to the dialog.
        pump_modal_until([&] { return loop.ended; });
    });
    OBJECTPROPS_STATE s;
    s.object_id = plane;
    s.kind = OBJ_PLANE;
    // The dialog works on this copy of the record, and the checks below read the edits from s, not
    // from the object lists.
    objects_get_plane(plane, s.plane);
    EXPECT_EQ(objectprops_dialog(nullptr, 0, s), OBJPROPS_OK);
    EXPECT_TRUE(drawn);
    EXPECT_TRUE(ok_enabled);
    EXPECT_TRUE(redrawn);
    EXPECT_TRUE(typed) << direction_text;
    EXPECT_STREQ(s.plane.name, "ridge");
    EXPECT_EQ(s.plane.slope, 4.0);
    // The typed -90 comes back as the same direction within a full turn: -90 + 360 = 270.
    EXPECT_EQ(s.plane.slope_direction, 270.0);

    // The group: "Materials..." opens the sheet; the second tab clicked,
    // the clip amount typed, Enter is OK; then the group's OK.
    bool sheet_drawn = false, page_drawn = false, sheet_closed = false;
    // This hook is entered twice, one call inside the other. The click on "Materials..." starts
    // the sheet's own loop while the group's call is still waiting, and the inner call sets
    // sheet_closed, which lets the outer one go on to its OK button.
    user::set_modal_hook([&](user::ModalLoop& loop) {
        HWND dlg = loop.window;
        if (loop.name == "GroupObjectPropsDlg") {
            pump_modal_until([&] { return shown(dlg); });
            click(center_of(GetDlgItem(dlg, 108)));
            // The sheet's end alone is not enough: a click on the group's OK counts only once that
            // dialog is enabled again and redrawn.
            pump_modal_until([&] { return sheet_closed && IsWindowEnabled(dlg) != FALSE && shown(dlg); });
            click(center_of(GetDlgItem(dlg, 110)));
            pump_modal_until([&] { return loop.ended; });
            return;
        }
        sheet_drawn = pump_modal_until([&] { return shown(dlg); });
        click(tab_point(dlg, 1));
        page_drawn = pump_modal_until([&] {
            // The page window is looked up on each pass and may be null at first, hence the test
            // before it is used.
            HWND page = propsheet::page_window(dlg, 1);
            return page && IsWindowVisible(page) && shown(dlg);
        });
        retype(GetDlgItem(propsheet::page_window(dlg, 1), 161), "12");
        type(XK_Return);
        sheet_closed = pump_modal_until([&] { return loop.ended; });
    });
    // Starts from a fresh state so nothing of the plane's run carries over into the group's.
    s = OBJECTPROPS_STATE{};
    s.object_id = group;
    s.kind = OBJ_GROUP;
    objects_get_group(group, s.group);
    EXPECT_EQ(objectprops_dialog(nullptr, 0, s), OBJPROPS_OK);
    EXPECT_TRUE(sheet_drawn);
    EXPECT_TRUE(page_drawn);
    EXPECT_TRUE(sheet_closed);
    EXPECT_EQ(s.group.coverage.clip_amount, 12.0);

    // The cutout's owner and the detail's material: each list opened with
    // a click, one entry down, Enter.
    int other = -1;
    // A second plane in the same group gives the cutout's owner list a second entry to move to.
    ASSERT_EQ(objects_add(OBJ_PLANE, "DEFAULT", 4, pts.data(), other), 1);
    find_plane(other)->owner_group = group;
    objname_set(find_plane(other)->name, "PLANE_B");
    int hole = -1;
    ASSERT_EQ(objects_add(OBJ_HOLE, "DEFAULT", 4, pts.data(), hole), 1);
    find_hole(hole)->owner_plane = plane;
    // Two detail materials, 4 and 7. The detail starts with 4, so one entry down must give 7.
    stock_details({{1, 1}}, {{4, 1}, {7, 1}});
    const PNT2D line[2] = {{120, 120, 0}, {180, 120, 0}};
    int detail = -1;
    ASSERT_EQ(objects_add(OBJ_DETAIL, "DEFAULT", 2, line, detail), 1);
    find_detail(detail)->owner_plane = plane;
    find_detail(detail)->detail_material = 4;
    int lists_drawn = 0;
    // Shared by the cutout and the detail dialogs: opens the combo with the given id, moves one
    // entry down, accepts it and presses OK.
    auto next_entry = [&](user::ModalLoop& loop, int id) {
        HWND dlg = loop.window;
        HWND combo = GetDlgItem(dlg, id);
        pump_modal_until([&] { return shown(dlg); });
        click(center_of(combo));
        // Down and Return are meant for the open list, so they wait until it has dropped.
        pump_modal_until([&] { return SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0) != 0; });
        type(XK_Down);
        type(XK_Return);
        pump_modal_until([&] {
            // Expects the list to start on entry 0: one step down must leave entry 1 selected and
            // the list closed.
            return SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0) == 0 && SendMessageA(combo, CB_GETCURSEL, 0, 0) == 1;
        });
        if (pump_modal_until([&] { return shown(dlg); }))
            ++lists_drawn;
        click(center_of(GetDlgItem(dlg, 110)));
        pump_modal_until([&] { return loop.ended; });
    };
    user::set_modal_hook([&](user::ModalLoop& loop) {
        // The two dialogs keep their list under different ids, and the caption tells them apart:
        // 101 for the cutout's owner, 103 for the detail's material.
        next_entry(loop, loop.caption == "Cutout Object Properties" ? 101 : 103);
    });
    s = OBJECTPROPS_STATE{};
    s.object_id = hole;
    s.kind = OBJ_HOLE;
    objects_get_hole(hole, s.hole);
    EXPECT_EQ(objectprops_dialog(nullptr, 0, s), OBJPROPS_OK);
    EXPECT_EQ(s.hole.owner_plane, other);
    s = OBJECTPROPS_STATE{};
    s.object_id = detail;
    s.kind = OBJ_DETAIL;
    objects_get_detail(detail, s.detail);
    EXPECT_EQ(objectprops_dialog(nullptr, 0, s), OBJPROPS_OK);
    EXPECT_EQ(s.detail.detail_material, 7);
    EXPECT_EQ(lists_drawn, 2);
    free_detailcolor_list();

    // Add Object: Cutout greys the template list, Group brings it back.
    bool greyed = false, listed = false;
    user::set_modal_hook([&](user::ModalLoop& loop) {
        HWND dlg = loop.window;
        pump_modal_until([&] { return shown(dlg); });
        click(center_of(GetDlgItem(dlg, 202)));
        // Button 202 is the Cutout radio and 301 the template list; the wait also asks for a
        // finished redraw in the greyed state.
        greyed = pump_modal_until([&] { return !IsWindowEnabled(GetDlgItem(dlg, 301)) && shown(dlg); });
        click(center_of(GetDlgItem(dlg, 200)));
        listed = pump_modal_until([&] {
            // The single entry is the DEFAULT template, the name expected from the dialog below.
            // The redraw is waited for only once the list is back.
            return IsWindowEnabled(GetDlgItem(dlg, 301)) && SendDlgItemMessageA(dlg, 301, CB_GETCOUNT, 0, 0) == 1;
        }) && pump_modal_until([&] { return shown(dlg); });
        click(center_of(GetDlgItem(dlg, 110)));
        pump_modal_until([&] { return loop.ended; });
    });
    // Both start at -1, so a kind the dialog failed to set can't pass for a real one.
    int kind = -1, snap = -1;
    std::string name;
    EXPECT_EQ(addobject_dlg(nullptr, 0, kind, name, snap), 1);
    EXPECT_TRUE(greyed);
    EXPECT_TRUE(listed);
    EXPECT_EQ(kind, OBJ_GROUP);
    EXPECT_EQ(name, "DEFAULT");
}

// One hook plays three windows: the template setup dialog, the sheet of a new template and the
// namer for a copy. The last two open from the first, so their calls of the hook run while the
// setup dialog's call is waiting.
TEST_F(X11ObjectDialogs, APersonMakesCopiesAndChoosesAGroupTemplate)
{
    bool sheet_drawn = false, namer_drawn = false;
    std::string chosen;
    user::set_modal_hook([&](user::ModalLoop& loop) {
        HWND dlg = loop.window;
        if (loop.name == "SetupObjectTemplatesDlg") {
            pump_modal_until([&] { return shown(dlg); });
            // The name combo has the focus; the name edit makes it upper case.
            type_text("newt");
            pump_modal_until([&] { return text_of(GetDlgItem(dlg, 100)) == "NEWT"; });
            click(center_of(GetDlgItem(dlg, 102)));
            // The setup dialog is disabled while a sheet or the namer is up, so being enabled
            // again with one more entry shows that the step is complete: 2 entries after NEWT, 3
            // after COPY2.
            auto listed = [&](int count) {
                return IsWindowEnabled(dlg) != FALSE && SendDlgItemMessageA(dlg, 104, CB_GETCOUNT, 0, 0) == count;
            };
            pump_modal_until([&] { return listed(2); });
            click(center_of(GetDlgItem(dlg, 160)));
            pump_modal_until([&] { return listed(3); });
            // The default template: open the list, one down, Enter.
            HWND def = GetDlgItem(dlg, 104);
            click(center_of(def));
            pump_modal_until([&] { return SendMessageA(def, CB_GETDROPPEDSTATE, 0, 0) != 0; });
            // The starting entry is remembered rather than assumed, so the test needs only a move
            // and not a certain order of the templates.
            const LRESULT before = SendMessageA(def, CB_GETCURSEL, 0, 0);
            type(XK_Down);
            type(XK_Return);
            pump_modal_until([&] {
                return SendMessageA(def, CB_GETDROPPEDSTATE, 0, 0) == 0 &&
                       SendMessageA(def, CB_GETCURSEL, 0, 0) != before;
            });
            // Read before OK closes the dialog, for comparison with the stored setting at the end.
            chosen = text_of(def);
            pump_modal_until([&] { return shown(dlg); });
            click(center_of(GetDlgItem(dlg, 1)));
            pump_modal_until([&] { return loop.ended; });
            return;
        }
        if (loop.caption == "Copy Group Object Template") {
            namer_drawn = pump_modal_until([&] { return shown(dlg); });
            // The namer's edit is a child, 1001, of its combo 100, so it takes two lookups.
            retype(GetDlgItem(GetDlgItem(dlg, 100), 1001), "COPY2");
            click(center_of(GetDlgItem(dlg, 101)));
            pump_modal_until([&] { return loop.ended; });
            return;
        }
        // The sheet of NEWT: the overlap typed, Enter is OK.
        sheet_drawn = pump_modal_until([&] { return shown(dlg); });
        retype(GetDlgItem(propsheet::page_window(dlg, 0), 104), "6");
        type(XK_Return);
        pump_modal_until([&] { return loop.ended; });
    });
    EXPECT_EQ(setupobjecttemplates_dlg(nullptr, 0), 1);
    EXPECT_TRUE(sheet_drawn);
    EXPECT_TRUE(namer_drawn);
    GROUPTEMPLATE_REC rec;
    objects_grouptemplate_get(1, "NEWT", rec);
    // The 6 typed into the sheet must have reached the stored template.
    EXPECT_EQ(rec.overlap, 6.0);
    GROUPTEMPLATE_REC copy;
    // Stops the test here if the copy was never written, so the comparison below reads a real
    // file.
    ASSERT_TRUE(std::filesystem::exists(grouptemplate_path("COPY2")));
    objects_grouptemplate_get(1, "COPY2", copy);
    // The copy was made after the overlap was set, so it must carry the 6 as well.
    EXPECT_EQ(copy, rec);
    // Keeps the next check from passing on two empty strings.
    EXPECT_FALSE(chosen.empty());
    EXPECT_EQ(object_settings().group_templatename, chosen);
}

}  // namespace
