// Printing the current report from the View Reports dialog on the
// "PDF File" printer: its lines in order, a new page after a form feed and
// never more lines than a page holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "estimating/repinfo.h"
#include "model/dirs.h"
#include "output/viewreports.h"
#include "tests/output/print_fixture.h"
#include "tests/support/pdf_tools.h"
#include "tests/support/temp_dir.h"

namespace {

class ReportPrinting : public OutputPrintTest {
protected:
    void SetUp() override
    {
        OutputPrintTest::SetUp();
        dirs_ = program_dirs();
        program_dirs().projects_dir = dir_.path().string() + "/";
        program_dirs().project_name = "JOB";
        std::filesystem::create_directories(dir_.path() / "JOB.DIR");
    }
    void TearDown() override
    {
        program_dirs() = dirs_;
        current_report_name().clear();
        OutputPrintTest::TearDown();
    }
    TempDir dir_;
    PROGRAM_DIRS dirs_;
};

TEST_F(ReportPrinting, TheReportFileGoesToThePdfPrinterPageByPage)
{
    std::ofstream out(dir_.path() / "JOB.DIR" / "JOB_PRICE.TXT");
    for (int i = 1; i <= 70; ++i)
        out << "LINE " << i << "\n";
    out << "\f";
    for (int i = 71; i <= 73; ++i)
        out << "LINE " << i << "\n";
    out.close();
    current_report_name() = "JOB_PRICE";
    print_report_file();

    std::vector<std::vector<std::string>> pages;
    for (const std::string& text : pdf_page_texts(documents() + "/Vantrel Document.pdf")) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            line.erase(0, line.find_first_not_of(' '));
            if (!line.empty())
                lines.push_back(line);
        }
        pages.push_back(lines);
    }
    ASSERT_EQ(pages.size(), 3u);
    int next = 1;
    for (const std::vector<std::string>& page : pages) {
        EXPECT_LE(page.size(), 65u);
        for (const std::string& line : page)
            EXPECT_EQ(line, "LINE " + std::to_string(next++));
    }
    EXPECT_EQ(next, 74);
    EXPECT_EQ(pages[2].front(), "LINE 71");  // the form feed began the last page

    // Without a current report nothing is printed.
    std::filesystem::remove(documents() + "/Vantrel Document.pdf");
    current_report_name().clear();
    print_report_file();
    EXPECT_FALSE(std::filesystem::exists(documents() + "/Vantrel Document.pdf"));
}

}  // namespace
