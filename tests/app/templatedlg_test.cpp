// "Setup Default Templates" and "Copy Defaults", driven from the shell as a
// user would.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "model/dirs.h"
#include "model/secinfo.h"
#include "model/sections.h"
#include "model/settings.h"
#include "model/templates.h"
#include "platform/controls.h"
#include "platform/crt.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "tests/app/shell_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// A file that can't be opened gives an empty string, so two missing files would compare equal. The
// caller checks that the copy exists before it compares bytes.
std::string bytes_of(const std::string& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

bool contains(const std::vector<std::string>& items, const std::string& s)
{
    return std::find(items.begin(), items.end(), s) != items.end();
}

// SendMessageA returns only when the command is done, and the command runs its dialogs and message
// boxes before that. A test therefore queues every answer, in the order the boxes appear, before
// it calls command, and then checks that none is left pending.
class TemplateDialogs : public ShellTest {
protected:
    void command(int id) { SendMessageA(main, WM_COMMAND, static_cast<WPARAM>(id), 0); }
    // The template dialog answered by handler, then closed the next time.
    void then_close()
    {
        drv.expect_dialog("Setup Default Templates", [](test::DialogModal& d) { d.click(IDOK); });
    }
};

// Two runs of command 9300, each with its whole chain of answers queued first. The setup dialog
// comes back after every copy or delete, done or refused, and only IDOK ends the run. Control 104
// chooses the template for new projects; control 100 names the one that button 160 copies or
// button 103 deletes.
TEST_F(TemplateDialogs, CopyChooseAndDeleteATemplate)
{
    start();
    // Differs from the 0.125 expected below, so that result can't be the old value left in place.
    program_settings().default_scale = 0.25;
    // "default" cannot be deleted.
    drv.expect_dialog("Setup Default Templates", [](test::DialogModal& d) {
        EXPECT_TRUE(contains(d.items(104), "DEFAULT"));
        EXPECT_EQ(d.text(104), "DEFAULT");
        d.set_text(100, "default");
        d.click(103);
    });
    drv.expect_msgbox(IDOK, "Cannot delete DEFAULT template.");
    // Copying a template that does not exist is refused in the dialog;
    // DEFAULT is then copied to MYROOF.
    drv.expect_dialog("Setup Default Templates", [](test::DialogModal& d) {
        // The refusal leaves this dialog open, so the same handler goes on with a second name. The
        // blanks around DEFAULT are ignored.
        d.set_text(100, "NOSUCH");
        d.click(160);
        d.set_text(100, " DEFAULT ");
        d.click(160);
    });
    drv.expect_msgbox(IDOK, "WARNING: Cannot copy non-existent template.");
    drv.expect_dialog("Copy Project Template", [](test::DialogModal& d) {
        EXPECT_EQ(d.text(200), "&New Project Template Name:");
        EXPECT_TRUE(contains(d.items(100), "DEFAULT"));
        d.set_text(100, "MYROOF");
        d.click(101);
    });
    // MYROOF becomes the template of new projects; a scale of 0 is reset.
    drv.expect_dialog("Setup Default Templates", [](test::DialogModal& d) {
        EXPECT_TRUE(contains(d.items(100), "MYROOF"));
        d.select(104, "MYROOF");
        d.set_text(106, "0");
        d.click(IDOK);
    });
    drv.expect_msgbox(IDOK, "WARNING: Bad Default Scale was reset.");
    command(9300);
    EXPECT_EQ(drv.pending(), 0u);
    EXPECT_EQ(program_settings().templatename, "MYROOF");
    EXPECT_DOUBLE_EQ(program_settings().default_scale, 0.125);
    ASSERT_TRUE(fs::exists(template_path("MYROOF")));
    EXPECT_EQ(bytes_of(template_path("MYROOF")), bytes_of(template_path("DEFAULT")));
    // Read back from the ini file, to show that the choice was stored and not just set in
    // program_settings.
    std::string kept;
    ini_get_string(INI_SECTION, "templatename", "", 256, kept);
    EXPECT_EQ(kept, "MYROOF");

    // Copying onto an existing name and onto an empty one is refused.
    drv.expect_dialog("Setup Default Templates", [](test::DialogModal& d) {
        d.set_text(100, "DEFAULT");
        d.click(160);
    });
    drv.expect_dialog("Copy Project Template", [](test::DialogModal& d) {
        // Lower case on purpose: template names match without regard to case, so this collides
        // with MYROOF.
        d.set_text(100, "myroof");
        d.click(101);
    });
    drv.expect_msgbox(IDOK, "WARNING: Cannot overwrite an already existing template.");
    drv.expect_dialog("Setup Default Templates", [](test::DialogModal& d) {
        d.set_text(100, "DEFAULT");
        d.click(160);
    });
    drv.expect_dialog("Copy Project Template", [](test::DialogModal& d) {
        d.set_text(100, "   ");
        d.click(101);
    });
    drv.expect_msgbox(IDOK, "WARNING: Cannot copy template due to invalid name.");
    // A delete that fails is reported and the template stays chosen.
    drv.expect_dialog("Setup Default Templates", [](test::DialogModal& d) {
        d.set_text(100, "myroof");
        d.click(103);
    });
    drv.expect_msgbox(IDOK, "About to Delete Template: MYROOF");
    drv.expect_msgbox(IDOK, "MYROOF.VNI could not be deleted (Permission denied).");
    drv.expect_dialog("Setup Default Templates", [](test::DialogModal& d) {
        // Still listed, because the failed delete left the file and the choice as they were.
        EXPECT_TRUE(contains(d.items(104), "MYROOF"));
        d.set_text(100, "myroof");
        d.click(103);
    });
    // Deleting the chosen template puts DEFAULT back in its place.
    drv.expect_msgbox(IDOK, "About to Delete Template: MYROOF");
    then_close();
    // The hook refuses the first three removals of MYROOF.VNI and lets later ones through. The
    // first delete uses up all three tries and reports the error once; the second finds the file
    // free to go.
    int refused = 0;
    crt::set_file_call_hook([&refused](crt::FileCall call, const char* path) {
        std::string p = path;
        // The size test comes first because substr would throw on a path shorter than the ten
        // characters compared.
        bool mine = call == crt::FileCall::Remove && p.size() >= 10 && p.substr(p.size() - 10) == "MYROOF.VNI";
        if (!mine || refused == 3)
            return 0;
        ++refused;
        return EACCES;
    });
    command(9300);
    // The hook refers to a local of this test, so it is taken out as soon as the command returns.
    crt::set_file_call_hook({});
    EXPECT_EQ(refused, 3);
    EXPECT_EQ(drv.pending(), 0u);
    EXPECT_FALSE(fs::exists(template_path("MYROOF")));
    EXPECT_EQ(program_settings().templatename, "DEFAULT");
}

// Sections B, E and F form a chain and A stands alone. Copying A's defaults to the chain must
// reach all three members, yet leave each its own slope and overhangs. Then a template is the
// source and A the target, first cancelled and then confirmed.
TEST_F(TemplateDialogs, CopyDefaultsAlongAChainKeepingEachSectionsOwnFields)
{
    start();
    TempDir dir;
    open_new_project(dir.path().string() + "/");
    // create_section gets a writable copy of the name. The new section is current once placed,
    // which is where its number comes from.
    auto make = [](const char* name) {
        char buf[32];
        std::strcpy(buf, name);
        EXPECT_EQ(create_section(buf, SK_REGULAR), 1);
        place_newsect(0, nullptr);
        return current_section()->rec.number;
    };
    const int a = make("A"), b = make("B"), e = make("E"), f = make("F");
    // Chain B-E-F.
    auto link = [](int from, int to) {
        SECT_REC r;
        s_get_rec(from, r);
        r.next_connected = static_cast<std::int16_t>(to);
        s_put_rec(from, r);
        s_get_rec(to, r);
        r.prev_connected = static_cast<std::int16_t>(from);
        s_put_rec(to, r);
    };
    link(b, e);
    link(e, f);
    // A's defaults, and each chain member's own slope and overhangs.
    auto inf_of = [](int number) {
        SECT_REC r;
        s_get_rec(number, r);
        INF_REC inf;
        i_get_rec(r.info_index, inf);
        return std::make_pair(r.info_index, inf);
    };
    INF_REC source = inf_of(a).second;
    source.panel_length = 33;
    source.overlap = 6;
    source.outline_slope = 3;
    i_put_rec(inf_of(a).first, source);
    int n = 0;
    // Every member gets different values, so mixed-up records would show: slopes 7, 8 and 9, side
    // overhangs 1, 2 and 3, front overhangs 2, 3 and 4.
    for (int s : {b, e, f}) {
        INF_REC own = inf_of(s).second;
        own.outline_slope = 7 + n;
        own.dormer_side_overhang = 1 + n;
        own.dormer_front_overhang = 2 + n;
        i_put_rec(inf_of(s).first, own);
        ++n;
    }

    drv.expect_dialog("Copy Defaults", [](test::DialogModal& d) {
        // The chain is a single row named after its first section, so choosing row 2 means B, E
        // and F together.
        EXPECT_EQ(d.items(100), (std::vector<std::string>{"PROJECT", "A", "B..."}));
        std::vector<std::string> sources = d.items(103);
        ASSERT_GE(sources.size(), 4u);
        EXPECT_EQ(sources[3], "(T) DEFAULT");
        EXPECT_EQ(d.selection(103), 0);
        // Source row 1 is section A, as the question that follows confirms.
        d.select(103, 1);
        SendMessageA(d.item(100), LB_SETSEL, TRUE, 2);
        d.click(IDOK);
    });
    drv.expect_msgbox(IDOK, "About to use Section A Defaults.");
    // Cleared first, so that the 1 found afterwards comes from the copy and not from making the
    // sections.
    project_flags().project_modified = 0;
    command(5300);
    EXPECT_EQ(drv.pending(), 0u);
    EXPECT_EQ(project_flags().project_modified, 1);
    n = 0;
    for (int s : {b, e, f}) {
        INF_REC got = inf_of(s).second;
        // Panel length and overlap now come from A, while the slope is still 7 + n and not A's 3.
        EXPECT_DOUBLE_EQ(got.panel_length, 33) << s;
        EXPECT_DOUBLE_EQ(got.overlap, 6) << s;
        EXPECT_DOUBLE_EQ(got.outline_slope, 7 + n) << s;
        EXPECT_DOUBLE_EQ(got.dormer_side_overhang, 1 + n) << s;
        EXPECT_DOUBLE_EQ(got.dormer_front_overhang, 2 + n) << s;
        ++n;
    }

    // Cancel at the question changes nothing; a template as the source.
    INF_REC before = inf_of(a).second;
    drv.expect_dialog("Copy Defaults", [](test::DialogModal& d) {
        d.select(103, "(T) DEFAULT");
        SendMessageA(d.item(100), LB_SETSEL, TRUE, 1);
        d.click(IDOK);
    });
    drv.expect_msgbox(IDCANCEL, "About to use Template DEFAULT Defaults.");
    command(5300);
    EXPECT_EQ(inf_differs(inf_of(a).second, before), 0);
    drv.expect_dialog("Copy Defaults", [](test::DialogModal& d) {
        d.select(103, "(T) DEFAULT");
        SendMessageA(d.item(100), LB_SETSEL, TRUE, 1);
        d.click(IDOK);
    });
    drv.expect_msgbox(IDOK, "About to use Template DEFAULT Defaults.");
    command(5300);
    INF_REC from_template;
    ASSERT_EQ(read_template_rec("DEFAULT", from_template), 1);
    // A keeps its own slope here too, so that value is put into the template's record before the
    // two are compared.
    from_template.outline_slope = before.outline_slope;
    EXPECT_EQ(inf_differs(inf_of(a).second, from_template), 0);
}

TEST_F(TemplateDialogs, CopyDefaultsWithoutAProjectSaysSo)
{
    start();
    // Only this box is queued, since the command has to stop before it opens its dialog.
    drv.expect_msgbox(IDOK, "No Project is currently open.");
    command(5300);
    EXPECT_EQ(drv.pending(), 0u);
}

}  // namespace
