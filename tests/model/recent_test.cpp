#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/dirs.h"
#include "model/recent.h"
#include "model/settings.h"

namespace {

class RecentList : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = program_settings();
        saved_dirs_ = program_dirs();
        program_settings().recent_projects = {};
        program_settings().max_pp = 9;
    }
    void TearDown() override
    {
        program_settings() = saved_;
        program_dirs() = saved_dirs_;
    }
    static std::vector<std::string> entries()
    {
        std::vector<std::string> out;
        for (const std::string& e : program_settings().recent_projects)
            out.push_back(e);
        while (!out.empty() && out.back().empty())
            out.pop_back();
        return out;
    }
    void open(const std::string& name)
    {
        program_dirs().projects_dir = "/data/Roofs/";
        program_dirs().project_name = name;
        add_recent_project();
    }

private:
    PROGRAM_SETTINGS saved_;
    PROGRAM_DIRS saved_dirs_;
};

}  // namespace

TEST_F(RecentList, KeepsItsOrderAndLimit)
{
    program_settings().max_pp = 3;
    open("P");
    open("Q");
    open("R");
    EXPECT_EQ(entries(), (std::vector<std::string>{"/data/Roofs/R", "/data/Roofs/Q", "/data/Roofs/P"}));
    open("p");  // the same project, another case
    EXPECT_EQ(entries(), (std::vector<std::string>{"/data/Roofs/P", "/data/Roofs/R", "/data/Roofs/Q"}));
    open("S");
    EXPECT_EQ(entries(), (std::vector<std::string>{"/data/Roofs/S", "/data/Roofs/P", "/data/Roofs/R"}));
    open("S");
    EXPECT_EQ(entries(), (std::vector<std::string>{"/data/Roofs/S", "/data/Roofs/P", "/data/Roofs/R"}));
}

TEST_F(RecentList, DirectoriesKeepTheirCaseAndOnlyNamesAreUpperCased)
{
    add_recent_path("/data/Roofs/smith");
    add_recent_path("/data/roofs/SMITH");
    EXPECT_EQ(entries(), (std::vector<std::string>{"/data/roofs/SMITH", "/data/Roofs/SMITH"}));
    EXPECT_TRUE(same_recent_entry("/data/Roofs/SMITH", "/data/Roofs/smith"));
    EXPECT_FALSE(same_recent_entry("/data/Roofs/SMITH", "/data/roofs/SMITH"));
}

TEST_F(RecentList, ZeroSwitchesTheListOff)
{
    program_settings().max_pp = 0;
    open("Q");
    EXPECT_TRUE(entries().empty());
}

TEST_F(RecentList, RemovingAnEntryClosesTheGap)
{
    open("P");
    open("Q");
    open("R");
    remove_recent_project("/data/Roofs/q");
    EXPECT_EQ(entries(), (std::vector<std::string>{"/data/Roofs/R", "/data/Roofs/P"}));
    remove_recent_project("/data/Roofs/NONE");
    EXPECT_EQ(entries().size(), 2u);
    remove_recent_project("/data/Roofs/R");
    remove_recent_project("/data/Roofs/P");
    EXPECT_TRUE(entries().empty());
}

TEST_F(RecentList, CompactionAndLabels)
{
    program_settings().recent_projects[1] = "/x/A&B";
    program_settings().recent_projects[4] = "/x/c";
    build_recent_menu(nullptr);
    EXPECT_EQ(entries(), (std::vector<std::string>{"/x/A&B", "/x/C"}));
    EXPECT_EQ(recent_menu_label(0), "&1 /x/A&&B");
    EXPECT_EQ(recent_menu_label(1), "&2 /x/C");
    EXPECT_EQ(recent_menu_label(9), "");
}
