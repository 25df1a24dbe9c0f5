// The title dialog: a bad scale is reset, and a new scale is the open
// project's until it is saved.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "model/dirs.h"
#include "model/header.h"
#include "model/lifecycle.h"
#include "model/shellhooks.h"
#include "model/secinfo.h"
#include "platform/crt.h"
#include "platform/msgbox.h"
#include "tests/model/lifecycle_fixture.h"
#include "tests/support/driver.h"

namespace {

std::string bytes_of(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class TitleDlgTest : public ClosedProjectTest {
protected:
    void open_saved_job()
    {
        program_dirs().projects_dir = dir_.path().string() + "/";
        program_dirs().project_name = "JOB";
        ASSERT_EQ(openproj(nullptr), 1);
        ASSERT_EQ(closeproj(nullptr, CLOSE_SAVE), 1);
        ASSERT_EQ(openproj(nullptr), 1);
    }
    void title(const char* scale)
    {
        test::driver().expect_dialog("TitleDlg", [=](test::DialogModal& d) {
            EXPECT_TRUE(d.enabled(IDCANCEL));
            EXPECT_FALSE(d.visible(107));
            d.set_text(100, scale);
            d.ok();
        });
        EXPECT_EQ(run_titledlg(0), 1);
    }
};

TEST_F(TitleDlgTest, ZeroScaleIsResetWithAMessage)
{
    open_saved_job();
    set_project_scale(0.25);
    msgbox_script::expect(IDOK, "Bad Scale Was Reset.");
    title("0");
    EXPECT_DOUBLE_EQ(project_scale(), 0.125);
}

TEST_F(TitleDlgTest, NewScaleIsNotWrittenUntilTheProjectIsSaved)
{
    open_saved_job();
    const std::string secinfo = project_dir_path() + "/SECINFO.VNI";
    const std::string before = bytes_of(secinfo);
    ASSERT_FALSE(before.empty());
    title("1:48");
    EXPECT_DOUBLE_EQ(project_scale(), 0.25);
    EXPECT_EQ(project_flags().project_modified, 1);
    ASSERT_EQ(closeproj(nullptr, CLOSE_DISCARD), 1);
    EXPECT_EQ(bytes_of(secinfo), before);
}

TEST_F(TitleDlgTest, ANewProjectOffersTheDefaultTemplateOnAFreshInstall)
{
    open_saved_job();
    // No template yet, as on a fresh program directory: DEFAULT is made
    // before the list is filled.
    const std::string def = auxfiles_path("DEFAULT.VNI");
    std::filesystem::remove(def);
    test::driver().expect_dialog("TitleDlg", [](test::DialogModal& d) {
        EXPECT_EQ(d.items(107), std::vector<std::string>{"DEFAULT"});
        EXPECT_EQ(d.selection(107), 0);
        d.ok();
    });
    EXPECT_EQ(run_titledlg(1), 1);
    EXPECT_TRUE(std::filesystem::exists(def));
    // One that is there is left as it is.
    std::ofstream(def, std::ios::binary | std::ios::app) << "kept";
    const std::string before = bytes_of(def);
    test::driver().expect_dialog("TitleDlg", [](test::DialogModal& d) { d.ok(); });
    EXPECT_EQ(run_titledlg(1), 1);
    EXPECT_EQ(bytes_of(def), before);
}

// A full disk: the dialog opens without a message, even where the
// project's header values are still to be made; OK then says once that the
// title cannot be saved and why, and keeps the dialog open with the user's
// text, having changed nothing. Once there is room, OK saves.
TEST_F(TitleDlgTest, AFullDiskSaysOnceThatTheTitleCannotBeSaved)
{
    open_saved_job();
    const std::string mult = project_dir_path() + "/MULT.HDR";
    const std::string comments = project_dir_path() + "/COMMENTS.TXT";
    std::filesystem::remove(mult);
    std::ofstream(comments, std::ios::binary) << "old comment";
    set_project_scale(0.25);
    crt::set_file_call_hook([](crt::FileCall call, const char*) {
        return call == crt::FileCall::Write || call == crt::FileCall::Sync ? ENOSPC : 0;
    });
    test::driver().expect_dialog("TitleDlg", [](test::DialogModal& d) {
        EXPECT_EQ(msgbox_script::shown().size(), 0u);
        d.set_text(100, "1:48");
        d.set_text(101, "BARN");
        d.set_text(110, "new comment");
        // In words, with the files and the reason.
        msgbox_script::expect(IDOK, "The project's title could not be saved (No space left on device): MULT.HDR and "
                                    "COMMENTS.TXT in " +
                                        project_dir_path() + " were left as they were. The dialog stays open.");
        d.click(IDOK);
        EXPECT_FALSE(d.ended());
        EXPECT_EQ(d.text(101), "BARN");
        d.cancel();
    });
    msgbox_script::clear_shown();
    EXPECT_EQ(run_titledlg(0), 0);
    crt::set_file_call_hook({});
    EXPECT_EQ(msgbox_script::shown().size(), 1u);
    EXPECT_EQ(msgbox_script::pending(), 0u);
    EXPECT_DOUBLE_EQ(project_scale(), 0.25);
    EXPECT_FALSE(std::filesystem::exists(mult));
    EXPECT_EQ(bytes_of(comments), "old comment");

    test::driver().expect_dialog("TitleDlg", [](test::DialogModal& d) {
        d.set_text(101, "BARN");
        d.set_text(110, "new comment");
        d.click(IDOK);
    });
    EXPECT_EQ(run_titledlg(0), 1);
    char value[64] = {};
    h_get_value(4, value);
    EXPECT_STREQ(value, "BARN");
    EXPECT_EQ(bytes_of(comments), "new comment");
}

}  // namespace
