#include <gtest/gtest.h>

#include "platform/msgbox.h"
#include "platform/resource.h"

TEST(MessageBoxes, ScriptedAnswersAreTakenInOrderAndRecorded)
{
    msgbox_script::expect(IDNO, "Save changes");
    msgbox_script::expect(IDCANCEL);
    EXPECT_EQ(MessageBoxA(nullptr, "Save changes to X?", "Vantrel", MB_YESNO), IDNO);
    EXPECT_EQ(MessageBoxA(nullptr, "Go on?", "Vantrel", MB_OKCANCEL | MB_ICONQUESTION), IDCANCEL);
    ASSERT_EQ(msgbox_script::shown().size(), 2u);
    EXPECT_EQ(msgbox_script::shown()[1].caption, "Vantrel");
    EXPECT_EQ(msgbox_script::shown()[1].type, MB_OKCANCEL | MB_ICONQUESTION);
    EXPECT_EQ(msgbox_script::pending(), 0u);
}

TEST(MessageBoxes, UnexpectedBoxIsReportedAndTakesItsDefaultButton)
{
    std::vector<std::string> unexpected;
    msgbox_script::set_unexpected_handler([&](const msgbox_script::Box& b) { unexpected.push_back(b.text); });
    msgbox_script::expect(IDOK, "other text");
    EXPECT_EQ(MessageBoxA(nullptr, "Delete?", "Vantrel", MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(unexpected, std::vector<std::string>{"Delete?"});
    EXPECT_EQ(MessageBoxA(nullptr, "other text here", "Vantrel", MB_OK), IDOK);
    EXPECT_EQ(MessageBoxA(nullptr, "third", "Vantrel", MB_YESNOCANCEL), IDYES);
    EXPECT_EQ(unexpected.size(), 2u);
}

TEST(MessageBoxes, UnattendedBoxesTakeTheDefaultButton)
{
    struct Case {
        UINT type;
        int result;
    } cases[] = {{MB_OK, IDOK},           {MB_OKCANCEL, IDOK},          {MB_YESNO | MB_DEFBUTTON2, IDNO},
                 {MB_YESNOCANCEL, IDYES}, {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL}};
    msgbox_script::end();
    for (const Case& c : cases)
        EXPECT_EQ(MessageBoxA(nullptr, "unattended", "Vantrel", c.type), c.result) << c.type;
    msgbox_script::begin();
}

TEST(Resources, AllResourceTextsParseWithoutErrors)
{
    EXPECT_TRUE(rc::resources().errors.empty()) << rc::resources().errors.front();
}

TEST(Resources, StringTableSyntaxAndLoadString)
{
    rc::Resources res;
    rc::parse("// c\nSTRINGTABLE\nBEGIN\n 1, \"a \"\"q\"\" \\n b\\xB0\"\n 2 \"two\"\nEND\n", "t.rc", res);
    ASSERT_TRUE(res.errors.empty()) << res.errors.front();
    EXPECT_EQ(res.strings[1], "a \"q\" \n b\xB0");
    EXPECT_EQ(res.strings[2], "two");

    char buf[80];
    EXPECT_EQ(LoadStringA(nullptr, 500, buf, sizeof buf), 29);
    EXPECT_STREQ(buf, "No Project is currently open.");
    EXPECT_EQ(LoadStringA(nullptr, 99999, buf, sizeof buf), 0);
    char small[5];
    EXPECT_EQ(LoadStringA(nullptr, 500, small, sizeof small), 4);
    EXPECT_STREQ(small, "No P");
}
