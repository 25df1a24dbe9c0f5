// The file preview beside the chooser: another project's plan read
// without touching it, text and picture previews, the close box.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/shell/preview.h"
#include "planview/bars/opendlg.h"
#include "planview/bars/previewlist.h"
#include "planview/draw/viewmap.h"
#include "model/winutil.h"
#include "model/bytes.h"
#include "model/dirs.h"
#include "model/project.h"
#include "model/settings.h"
#include "platform/controls.h"
#include "platform/gdi.h"
#include "tests/app/preview_project.h"
#include "tests/app/shell_fixture.h"
#include "tests/model/le_files.h"
#include "tests/support/picture_files.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// One expected preview node: its kind, its colour and its first two points in project coordinates.
// The shift of the preview is added at the comparison.
struct Seen {
    int kind;
    int colour;
    double x1, y1, x2, y2;
};

// Keeps the projects in a temporary folder of its own and opens them through the shell. Tests of
// the chooser do their checks in a handler that runs while the dialog is up; others call
// preview_create, preview_show and preview_destroy directly.
class Preview : public ShellTest {
protected:
    void open(const char* name, bool fresh)
    {
        program_dirs().projects_dir = dir.path().string() + "/";
        program_dirs().project_name = name;
        // A new project asks for its title while it is opened, so the answer is registered before
        // openproj is called.
        if (fresh)
            drv.expect_dialog("TitleDlg", [](test::DialogModal& d) { d.ok(); });
        // A failure here returns from this helper only; the calling test goes on and reports it.
        ASSERT_EQ(openproj(main), 1);
    }
    // JOB saved with its shapes, then OTHER open with a section of its own.
    void prepare_projects()
    {
        start();
        // The popup opens together with the chooser only if this setting is on.
        program_settings().windows.preview_show = 1;
        open("JOB", true);
        previewtest::build_and_close(main);
        // JOB is closed by now, so the preview has to read it from its files while OTHER stays the
        // open project.
        open("OTHER", true);
        previewtest::add_section("MINE", SK_REGULAR, {100, 100, 200, 100, 200, 200});
    }
    TempDir dir;
};

// The preview nodes hold coordinates moved by this amount on both axes.
constexpr double S = PREVIEW_SHIFT;

TEST_F(Preview, AnotherProjectsPlanIsReadWithoutTouchingEither)
{
    prepare_projects();
    // The bytes of every file of JOB, so that a write anywhere in its folder would show.
    const auto before = previewtest::folder_bytes(dir.path() / "JOB.DIR");
    const std::string current = current_section()->rec.name;
    const std::size_t sections = sec_list().size();
    const VIEW_WINDOW view = view_window();
    // Cleared so that a flag set by the preview would be noticed at the end.
    project_flags().project_modified = 0;

    // A failed ASSERT in the handler leaves only the handler, and a dialog that does not come up
    // would skip it altogether. This flag shows that it ran to its end.
    bool checked = false;
    drv.expect_dialog("Open Project", [&](test::DialogModal& d) {
        PREVIEW_STATE_VIEW st = preview_state();
        ASSERT_NE(st.window, nullptr);
        EXPECT_TRUE(d.checked(150));
        char title[64] = {};
        GetWindowTextA(st.window, title, sizeof title);
        EXPECT_STREQ(title, "Preview:");
        // Typing the name is enough: title, panel lines and plan are renewed as the text changes,
        // without a button.
        d.set_text(101, "JOB");
        GetWindowTextA(st.window, title, sizeof title);
        EXPECT_STREQ(title, "Preview: JOB");
        st = preview_state();
        EXPECT_EQ(st.lines[0], "SMITH HOUSE");
        EXPECT_EQ(st.lines[1], "");
        // The cone's circle is in the extents.
        EXPECT_DOUBLE_EQ(st.xmin, 1000);
        // Hip and barrel end at 1800 and 1200, so both upper limits come from the cone, 2000 plus
        // its radius of 100. The extents are in project coordinates, without the shift.
        EXPECT_DOUBLE_EQ(st.xmax, 2100);
        EXPECT_DOUBLE_EQ(st.ymin, 1000);
        EXPECT_DOUBLE_EQ(st.ymax, 2100);
        const COLOR_SETTINGS& c = program_settings().colors;
        // The order counts as well as the content, since nodes are compared by index: 4 outline
        // and 3 low-area lines of the hip, 4 of the barrel, 2 radii and 1 arc make 14.
        const Seen want[] = {
            // The hip's outline, then its low area (the first edge has no slope).
            {PREVIEW_LINE, c.outline, 1000, 1000, 1400, 1000},
            {PREVIEW_LINE, c.outline, 1400, 1000, 1400, 1200},
            {PREVIEW_LINE, c.outline, 1400, 1200, 1000, 1200},
            {PREVIEW_LINE, c.outline, 1000, 1200, 1000, 1000},
            {PREVIEW_LINE, c.nulledge, 1000, 1000, 1400, 1000},
            {PREVIEW_LINE, c.lowarea, 1400, 1000, 1200, 1100},
            {PREVIEW_LINE, c.lowarea, 1200, 1100, 1000, 1000},
            // The barrel alternates, starting with the low-area colour.
            {PREVIEW_LINE, c.lowarea, 1600, 1000, 1800, 1000},
            {PREVIEW_LINE, c.outline, 1800, 1000, 1800, 1200},
            {PREVIEW_LINE, c.lowarea, 1800, 1200, 1600, 1200},
            {PREVIEW_LINE, c.outline, 1600, 1200, 1600, 1000},
            // The quarter cone: its two radii and its arc.
            {PREVIEW_LINE, c.outline, 2100, 2000, 2000, 2000},
            {PREVIEW_LINE, c.outline, 2000, 2000, 2000, 2100},
            {PREVIEW_ARC, c.outline, 2100, 2000, 2000, 2100},
        };
        const auto& nodes = preview_nodes();
        ASSERT_EQ(nodes.size(), std::size(want));
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            EXPECT_EQ(nodes[i].kind, want[i].kind) << i;
            EXPECT_EQ(nodes[i].colour, want[i].colour) << i;
            EXPECT_DOUBLE_EQ(nodes[i].p[0].x, want[i].x1 + S) << i;
            EXPECT_DOUBLE_EQ(nodes[i].p[0].y, want[i].y1 + S) << i;
            EXPECT_DOUBLE_EQ(nodes[i].p[1].x, want[i].x2 + S) << i;
            EXPECT_DOUBLE_EQ(nodes[i].p[1].y, want[i].y2 + S) << i;
        }
        // An arc needs a third point, its centre; the first two are its ends.
        EXPECT_DOUBLE_EQ(nodes.back().p[2].x, 2000 + S);
        EXPECT_DOUBLE_EQ(nodes.back().p[2].y, 2000 + S);
        // A name that is no project empties it.
        d.set_text(101, "NOSUCH");
        EXPECT_TRUE(preview_nodes().empty());
        GetWindowTextA(st.window, title, sizeof title);
        EXPECT_STREQ(title, "Preview:");
        checked = true;
        d.cancel();
    });
    EXPECT_EQ(run_opendlg_dialog(main, OPENDLG_OPEN), 0);
    EXPECT_TRUE(checked);
    // The popup and its nodes go away with the chooser, also when it is cancelled.
    EXPECT_EQ(preview_state().window, nullptr);
    EXPECT_TRUE(preview_nodes().empty());
    // Nothing of either project changed.
    EXPECT_EQ(previewtest::folder_bytes(dir.path() / "JOB.DIR"), before);
    EXPECT_EQ(program_dirs().project_name, "OTHER");
    EXPECT_EQ(current_section()->rec.name, current);
    EXPECT_EQ(sec_list().size(), sections);
    EXPECT_EQ(project_flags().project_modified, 0);
    // The preview has extents of its own, and the window of the main plan must not have moved to
    // them.
    EXPECT_EQ(std::memcmp(&view_window(), &view, sizeof view), 0);
}

TEST_F(Preview, SaveAsShowsTheOpenProject)
{
    prepare_projects();
    // OTHER is closed first, and JOB is then opened as an existing project, without a title
    // dialog.
    ASSERT_EQ(closeproj(main, CLOSE_SAVE), 1);
    open("JOB", false);
    drv.expect_dialog("Save Project As...", [](test::DialogModal& d) {
        // The name is filled in when the dialog comes up, and the preview already shows that
        // project before anything is typed.
        EXPECT_EQ(d.text(101), "JOB");
        EXPECT_EQ(preview_state().lines[0], "SMITH HOUSE");
        EXPECT_FALSE(preview_nodes().empty());
        d.cancel();
    });
    EXPECT_EQ(run_opendlg_dialog(main, OPENDLG_SAVEAS), 0);
}

// The chain of points is turned into a ring inside the saved file. A walk that waits for the end
// mark of -1 would not finish on it.
TEST_F(Preview, ACyclicPointChainEndsTheWalk)
{
    start();
    open("JOB", true);
    previewtest::add_section("HIP", SK_REGULAR, {1000, 1000, 1400, 1000, 1400, 1200, 1000, 1200});
    SECT_NODE* hip = current_section();
    const std::string shape = std::string(hip->rec.shape_name) + ".SHP";
    // The end of the chain is the point whose next_id is -1. Its id also gives the place of its
    // record in the file.
    int first = hip->first_id[0], last = -1;
    for (const POINT_REC& p : hip->points[0])
        if (p.next_id == -1)
            last = p.id;
    ASSERT_GE(last, 0);
    // Closing with save writes the shape file, which is then patched while no project is open.
    ASSERT_EQ(closeproj(main, CLOSE_SAVE), 1);
    // The last outline point leads back to the first.
    const fs::path file = dir.path() / "JOB.DIR" / shape;
    {
        std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
        ASSERT_TRUE(f.is_open());
        unsigned char rec[58];
        // Records of 58 bytes follow a header of 50, so id 3 would start at 50 + 174 = 224 and
        // have its next id at 278.
        f.seekg(50 + 58 * last);
        f.read(reinterpret_cast<char*>(rec), 58);
        // Makes sure that this is the corner (1000, 1200) with an open end before anything is
        // overwritten; a wrong offset fails here and not in the preview.
        ASSERT_EQ(le::get_f64(rec, 2), 1000);
        ASSERT_EQ(le::get_f64(rec, 10), 1200);
        ASSERT_EQ(le::get_i16(rec, 54), -1);
        unsigned char id[2];
        le::put_i16(id, 0, static_cast<std::int16_t>(first));
        f.seekp(50 + 58 * last + 54);
        f.write(reinterpret_cast<const char*>(id), 2);
    }
    preview_create(main, OPENDLG_OPEN);
    preview_show((dir.path().string() + "/").c_str(), "JOB", 0);
    // The walk ends after one round, with the same four edges that the undamaged outline has.
    EXPECT_EQ(preview_nodes().size(), 4u);
    preview_destroy();
}

TEST_F(Preview, TextLinesAreCutAtThePopupsWidth)
{
    std::istringstream text("short\n" + std::string(300, 'x') + "\r\nthird\nfourth\n");
    // The long line is cut to 10 characters and its rest dropped, not wrapped into a second line.
    // A carriage return does not show up in the result, and the limit of 3 leaves out the fourth
    // line.
    EXPECT_EQ(preview_textlines(text, 10, 3), (std::vector<std::string>{"short", std::string(10, 'x'), "third"}));
    std::istringstream stop(std::string("one\ntw") + '\xff' + "o\n");
    // The byte 0xFF ends the text. What came before it on the line is kept, and the rest is not
    // read although the limit of 9 lines is far off.
    EXPECT_EQ(preview_textlines(stop, 10, 9), (std::vector<std::string>{"one", "tw"}));

    // The text mode draws without reading past what fits.
    start();
    // The stream is a temporary, so the file is written and closed by the end of this statement,
    // before the preview opens it.
    std::ofstream(dir.path() / "NOTES.TXT") << "a line\n" << std::string(500, 'y') << "\n";
    preview_create(main, OPENDLG_TEXT);
    preview_show((dir.path().string() + "/").c_str(), "NOTES", 0);
    char title[64] = {};
    GetWindowTextA(preview_state().window, title, sizeof title);
    EXPECT_STREQ(title, "Preview: NOTES");
    preview_destroy();
}

TEST_F(Preview, APictureIsReadOnceAndReusedWhenThePopupIsResized)
{
    start();
    write_bmp24((dir.path() / ("PIC" + chooser_extension(OPENDLG_GRAPHIC))).string(), 40, 20);
    preview_create(main, OPENDLG_GRAPHIC);
    HWND w = preview_state().window;
    // The counter is compared with its value before the picture is shown, so loads made earlier do
    // not matter.
    const int loads = preview_state().image_loads;
    preview_show((dir.path().string() + "/").c_str(), "PIC", 0);
    EXPECT_EQ(preview_state().image_loads, loads + 1);
    EXPECT_TRUE(preview_state().has_image);
    // The popup handles its new size before the call returns. The picture has to be drawn again
    // from what is already loaded.
    SetWindowPos(w, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(preview_state().image_loads, loads + 1);
    EXPECT_TRUE(preview_state().has_image);
    preview_destroy();
    EXPECT_FALSE(preview_state().has_image);
}

TEST_F(Preview, TheCloseBoxTurnsThePreviewOffAndKeepsThePlacement)
{
    start();
    program_settings().windows.preview_show = 1;
    drv.expect_dialog("Open Project", [](test::DialogModal& d) {
        HWND w = preview_state().window;
        ASSERT_NE(w, nullptr);
        // Moves and sizes the popup in one step, to values that differ from each other, so that a
        // mixed-up setting would be seen below.
        SetWindowPos(w, nullptr, 30, 40, 150, 270, SWP_NOZORDER);
        // Closing the popup itself also clears check box 150 of the chooser, which keeps the box
        // and the window in step.
        SendMessageA(w, WM_CLOSE, 0, 0);
        EXPECT_EQ(preview_state().window, nullptr);
        EXPECT_FALSE(d.checked(150));
        // The box turns it on again.
        d.check(150, true);
        EXPECT_NE(preview_state().window, nullptr);
        d.check(150, false);
        EXPECT_EQ(preview_state().window, nullptr);
        d.cancel();
    });
    run_opendlg_dialog(main, OPENDLG_OPEN);
    const WINDOW_SETTINGS& s = program_settings().windows;
    EXPECT_EQ(s.preview_show, 0);
    // The placement outlasts closing, opening again and closing once more, and is there after the
    // preview has been turned off.
    EXPECT_EQ(s.preview_x, 30);
    EXPECT_EQ(s.preview_y, 40);
    EXPECT_EQ(s.preview_width, 150);
    EXPECT_EQ(s.preview_height, 270);
}

// Such a project is recognised and marked by le_project, but no plan is drawn for it and the first
// panel line stays empty.
TEST_F(Preview, ALightEditionProjectShowsOnlyItsPanel)
{
    start();
    const fs::path le_dir = dir.path() / "OLDJOB.DIR";
    fs::create_directories(le_dir);
    for (const auto& [name, bytes] : le_files::project())
        std::ofstream(le_dir / name, std::ios::binary) << bytes;
    // Taken after the files are written and compared after the popup is gone, since looking at the
    // folder must not convert or add anything.
    const auto before = previewtest::folder_bytes(le_dir);
    preview_create(main, OPENDLG_OPEN);
    preview_show((dir.path().string() + "/").c_str(), "OLDJOB", 0);
    EXPECT_EQ(preview_state().le_project, 1);
    EXPECT_TRUE(preview_nodes().empty());
    EXPECT_EQ(preview_state().lines[0], "");
    preview_destroy();
    EXPECT_EQ(previewtest::folder_bytes(le_dir), before);
}

}  // namespace

TEST_F(Preview, FirstOpensBesideTheChooserInsideTheWorkArea)
{
    start();
    WINDOW_SETTINGS& s = program_settings().windows;
    s.preview_show = 1;
    // A position of 0, 0 stands for no placement yet, so the popup has to find its own place next
    // to the chooser.
    s.preview_x = s.preview_y = 0;
    s.preview_width = 140;
    s.preview_height = 260;
    drv.expect_dialog("Open Project", [](test::DialogModal& d) {
        HWND w = preview_state().window;
        ASSERT_NE(w, nullptr);
        RECT dialog{}, preview{}, work{};
        GetWindowRect(d.hwnd(), &dialog);
        GetWindowRect(w, &preview);
        get_workarea(work);
        // Not over the chooser, and within the work area.
        EXPECT_TRUE(preview.left >= dialog.right || preview.right <= dialog.left);
        EXPECT_GE(preview.left, work.left);
        EXPECT_GE(preview.top, work.top);
        EXPECT_LE(preview.right, work.right);
        EXPECT_LE(preview.bottom, work.bottom);
        // The popup is at least as tall as the chooser, even where that is more than the 260 of
        // the settings.
        EXPECT_GE(preview.bottom - preview.top, dialog.bottom - dialog.top);
        d.cancel();
    });
    run_opendlg_dialog(main, OPENDLG_OPEN);
}
