// Setup Object Templates and the template namer: open (creating a new
// template), edit in the coverage sheet, copy, delete and choose the
// current template.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "objects/grouptemplate.h"
#include "objects/objdialogs.h"
#include "objects_fixture.h"
#include "platform/controls.h"
#include "platform/crt.h"
#include "platform/dialog.h"
#include "platform/msgbox.h"
#include "tests/materials/stock.h"
#include "tests/support/driver.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the comparison exact to the byte. A file that cannot be opened gives an empty
// string.
std::string read_bytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The text xmllint's XPath gives for an expression; empty when xmllint
// is missing.
std::string xpath(const std::string& path, const std::string& expr)
{
    // The expression and the path stand between single quotes in the shell command, so neither may
    // contain one. Error output is discarded, which leaves an empty result on failure.
    const std::string cmd = "xmllint --xpath 'string(" + expr + ")' '" + path + "' 2>/dev/null";
    // The deleter closes the pipe on return; unique_ptr does not call it for a null pointer, and
    // the loop below checks for null as well.
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
    std::string out;
    char buf[256];
    while (p && std::fgets(buf, sizeof buf, p.get()))
        out += buf;
    // xmllint ends its output with a line break that is not part of the value.
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

// Fills the material tables the coverage sheet works with before each test. The base setup has to
// come first, as the stock functions add to the project it prepares.
class ObjectTemplates : public ObjectsTest {
protected:
    void SetUp() override
    {
        ObjectsTest::SetUp();
        stock_metpan(0, {{2, 20}});
        stock_items({5});
        stock_flatsheets({8});
        stock_tiles({0});
    }
    static std::string path(const char* name) { return grouptemplate_path(name); }
    // Types a name into combo 100 as the user would.
    static void name(test::DialogModal& d, const std::string& text) { d.set_text(100, text); }
};

TEST_F(ObjectTemplates, OpenCreatesTheTemplateEvenWhenTheSheetIsCancelled)
{
    test::driver().expect_dialog("Setup Object Templates", [](test::DialogModal& d) {
        // Before anything is typed, DEFAULT is already listed. The name combo 100 has no
        // selection, while list 104 shows the current template.
        EXPECT_EQ(d.items(100), std::vector<std::string>{"DEFAULT"});
        EXPECT_EQ(d.selection(100), -1);
        EXPECT_EQ(d.text(104), "DEFAULT");
        name(d, "newt");  // the name edit makes it upper case
        // The handler for the inner dialog is queued before the click that opens it, because the
        // click does not return until that dialog has closed. The other tests follow the same
        // order.
        test::driver().expect_dialog("Group Object Template: NEWT", [](test::DialogModal& s) { s.cancel(); });
        d.click(102);
        // The new name is listed although the sheet was cancelled: the template is created before
        // the sheet opens, and cancelling only drops the edits.
        EXPECT_EQ(d.items(104).size(), 2u);
        d.click(1);
    });
    EXPECT_EQ(setupobjecttemplates_dlg(nullptr, 0), 1);
    ASSERT_TRUE(fs::exists(path("NEWT")));
    // The file must hold exactly the defaults, which shows that it was written by the creation and
    // not by the cancelled sheet.
    GROUPTEMPLATE_REC rec;
    objects_grouptemplate_load(path("NEWT").c_str(), rec);
    EXPECT_EQ(rec, grouptemplate_defaults());
}

TEST_F(ObjectTemplates, OkOnTheSheetSavesTheTemplate)
{
    test::driver().expect_dialog("Setup Object Templates", [](test::DialogModal& d) {
        name(d, "WEST");
        test::driver().expect_dialog("Group Object Template: WEST", [](test::DialogModal& s) {
            // 150 is more than the sheet accepts here: the record read back below holds 120, half
            // the panel length of 240.
            s.set_text(104, "150");
            s.ok();
        });
        d.click(102);
        d.cancel();  // Esc closes as Close does
    });
    setupobjecttemplates_dlg(nullptr, 0);
    GROUPTEMPLATE_REC rec;
    objects_grouptemplate_load(path("WEST").c_str(), rec);
    EXPECT_EQ(rec.metalpanel_length, 240.0);
    EXPECT_EQ(rec.overlap, 120.0);
    // The check comes after the record comparison, so a machine without xmllint still tests the
    // saving and skips only the look at the XML text.
    if (std::system("command -v xmllint >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
    // Numbers are stored with ten decimals, and the comparison is on the text, so a change of
    // format fails here too.
    EXPECT_EQ(xpath(path("WEST"), "/GroupObjectTemplate/GroupObjectOverlap"), "120.0000000000");
    EXPECT_EQ(xpath(path("WEST"), "/GroupObjectTemplate/GroupObjectMetalPanelLength"), "240.0000000000");
}

TEST_F(ObjectTemplates, CopyMakesAByteIdenticalTemplate)
{
    GROUPTEMPLATE_REC rec = grouptemplate_defaults();
    // Two values differ from the defaults, so a copy that merely created a default template would
    // not match.
    rec.overlap = 3;
    rec.fastener_unit = 2;
    objects_grouptemplate_save(path("TEMPLATE1").c_str(), rec);
    fs::permissions(path("TEMPLATE1"), fs::perms::owner_read);  // a read-only source is copied all the same
    const std::string before = read_bytes(path("TEMPLATE1"));

    test::driver().expect_dialog("Setup Object Templates", [](test::DialogModal& d) {
        name(d, "TEMPLATE1");
        // Cancelled: nothing copied.
        test::driver().expect_dialog("Copy Group Object Template", [](test::DialogModal& n) {
            EXPECT_EQ(n.text(200), "&New Group Template Name:");
            n.set_text(100, "TEMPLATE2");
            n.cancel();
        });
        d.click(160);
        // The list still holds DEFAULT and TEMPLATE1: cancelling the namer adds no entry, even
        // though a name was typed.
        EXPECT_EQ(d.items(104).size(), 2u);
        // An existing name is refused.
        test::driver().expect_dialog("Copy Group Object Template", [](test::DialogModal& n) {
            // The lower-case name counts as the existing TEMPLATE1, so the copy is refused and the
            // source is not overwritten.
            n.set_text(100, "template1");
            test::driver().expect_msgbox(IDOK, "WARNING: Object template name already exists.");
            n.click(101);
        });
        d.click(160);
        EXPECT_EQ(d.items(104).size(), 2u);
        test::driver().expect_dialog("Copy Group Object Template", [](test::DialogModal& n) {
            n.set_text(100, "TEMPLATE2");
            n.click(101);
        });
        d.click(160);
        // The copy appears in the list at once, while the dialog is still open.
        EXPECT_EQ(d.items(104).size(), 3u);
        d.click(1);
    });
    setupobjecttemplates_dlg(nullptr, 0);
    // Both files are compared with the bytes read beforehand, so a change to the source would be
    // noticed as well as a faulty copy.
    EXPECT_EQ(read_bytes(path("TEMPLATE1")), before);
    EXPECT_EQ(read_bytes(path("TEMPLATE2")), before);
    // Write permission is given back before the fixture clears its folder.
    fs::permissions(path("TEMPLATE1"), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(ObjectTemplates, ACopyThatCannotBeWrittenWholeIsReportedAndRemoved)
{
    objects_grouptemplate_save(path("TEMPLATE1").c_str(), grouptemplate_defaults());
    // The hook is global. Tying it to an object removes it when the test ends, also when it
    // returns early.
    struct NoSpace {
        NoSpace()
        {
            // The target, or the temporary file it is written to first.
            crt::set_file_call_hook([](crt::FileCall call, const char* p) {
                const std::string s = p ? p : "";
                // Only writes to a path containing the target's name fail, with the error for a
                // full disk; 0 lets the other calls through, so the source can still be read and
                // the dialog works as usual.
                return call == crt::FileCall::Write && s.find("TEMPLATE2.OTG") != std::string::npos ? ENOSPC : 0;
            });
        }
        ~NoSpace() { crt::set_file_call_hook({}); }
    } full;
    test::driver().expect_dialog("Setup Object Templates", [](test::DialogModal& d) {
        name(d, "TEMPLATE1");
        test::driver().expect_dialog("Copy Group Object Template", [](test::DialogModal& n) {
            n.set_text(100, "TEMPLATE2");
            test::driver().expect_msgbox(IDOK, "ERROR(setupobjecttemplates_dlg_copy): Could not write target file.");
            n.click(101);
        });
        d.click(160);
        EXPECT_EQ(d.items(104).size(), 2u);  // DEFAULT and TEMPLATE1 only
        d.click(1);
    });
    setupobjecttemplates_dlg(nullptr, 0);
    // No partial target may stay behind, as it would be listed as a template the next time.
    EXPECT_FALSE(fs::exists(path("TEMPLATE2")));
    EXPECT_TRUE(fs::exists(path("TEMPLATE1")));
}

TEST_F(ObjectTemplates, NamesThatAreNoPlainFileNameAreRefused)
{
    objects_grouptemplate_default();
    objects_grouptemplate_save(path("ONE").c_str(), grouptemplate_defaults());
    // The subfolder must exist. Without it "SUB/X" could not be written anyway, and the missing
    // file checked below would prove nothing.
    fs::create_directories(fs::path(path("ONE")).parent_path() / "SUB");
    test::driver().expect_dialog("Setup Object Templates", [](test::DialogModal& d) {
        // A pasted name bypasses the name edit's filter.
        for (const char* bad : {"../OUT", "SUB/X"}) {
            SetDlgItemTextA(d.hwnd(), 100, bad);
            test::driver().expect_msgbox(IDOK, "WARNING: Object template name is invalid.");
            d.click(102);
        }
        name(d, "ONE");
        test::driver().expect_dialog("Copy Group Object Template", [](test::DialogModal& n) {
            // The namer applies the same rule to the target of a copy as the main dialog does to a
            // name being opened.
            SetDlgItemTextA(n.hwnd(), 100, "../STOLEN");
            test::driver().expect_msgbox(IDOK, "WARNING: Object template name is invalid.");
            n.click(101);
        });
        d.click(160);
        d.click(1);
    });
    setupobjecttemplates_dlg(nullptr, 0);
    const fs::path aux = fs::path(path("ONE")).parent_path();
    EXPECT_FALSE(fs::exists(aux.parent_path() / "OUT.OTG"));
    EXPECT_FALSE(fs::exists(aux.parent_path() / "STOLEN.OTG"));
    EXPECT_FALSE(fs::exists(aux / "SUB" / "X.OTG"));
    // The two names are DEFAULT and ONE, so none of the refused names left a template in the
    // folder either.
    EXPECT_EQ(grouptemplate_names().size(), 2u);
}

TEST_F(ObjectTemplates, DeleteRefusesDefaultAndCloseChoosesTheCurrentTemplate)
{
    objects_grouptemplate_default();
    objects_grouptemplate_save(path("GONE").c_str(), grouptemplate_defaults());
    objects_grouptemplate_save(path("KEPT").c_str(), grouptemplate_defaults());
    // The stored name is in lower case, yet the dialog finds the template and shows it as GONE.
    object_settings().group_templatename = "gone";
    test::driver().expect_dialog("Setup Object Templates", [](test::DialogModal& d) {
        EXPECT_EQ(d.text(104), "GONE");
        name(d, "DEFAULT");
        test::driver().expect_msgbox(IDOK, "WARNING: Cannot delete default group object template.");
        d.click(103);
        name(d, "GONE");
        // Cancelling the question keeps all three templates; the same click answered with OK
        // removes one.
        test::driver().expect_msgbox(IDCANCEL, "About to Delete Group Object Template: GONE");
        d.click(103);
        EXPECT_EQ(d.items(104).size(), 3u);
        test::driver().expect_msgbox(IDOK, "About to Delete Group Object Template: GONE");
        d.click(103);
        EXPECT_EQ(d.items(104).size(), 2u);
        // Deleting the template that list 104 was showing moves the selection to the first entry,
        // so a valid one stays selected.
        EXPECT_EQ(d.selection(104), 0);  // the shown template is gone
        d.select(104, "KEPT");
        // Closing stores the name selected in list 104 as the current template, which the last
        // check reads from the settings.
        d.click(1);
    });
    setupobjecttemplates_dlg(nullptr, 0);
    EXPECT_FALSE(fs::exists(path("GONE")));
    EXPECT_TRUE(fs::exists(path("DEFAULT")));
    EXPECT_EQ(object_settings().group_templatename, "KEPT");
}

}  // namespace
