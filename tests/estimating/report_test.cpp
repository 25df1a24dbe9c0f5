// Reports of roofs built through the project store: golden reports and
// their tab twins, the heading with its report headers and sections line,
// the coverage groupings and totals, where the files go, and the report
// templates with their file and dialog.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "estimating/flatsheets.h"
#include "estimating/quantitycount.h"
#include "estimating/repinfo.h"
#include "estimating/report.h"
#include "estimating/reportheaders.h"
#include "geometry/plan_scale.h"
#include "materials/details.h"
#include "materials/extras.h"
#include "materials/items.h"
#include "materials/listing.h"
#include "materials/metpan.h"
#include "materials/sheet.h"
#include "materials/ssgrid.h"
#include "materials/tileshingle.h"
#include "model/header.h"
#include "model/namelist.h"
#include "model/secinfo.h"
#include "model/settings.h"
#include "model/units.h"
#include "platform/controls.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "tests/estimating/fixture.h"
#include "tests/estimating/report_golden.h"
#include "tests/estimating/report_golden_sections.h"
#include "tests/geometry/store_roof.h"
#include "tests/support/driver.h"
#include "tests/support/python_tool.h"

namespace {

// The goldens end their lines in LF and the report files in CR LF. Both go through here, so they
// compare equal. A final newline adds no empty last line, and empty text gives an empty list.
std::vector<std::string> split_lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();  // text files end their lines with CR LF
        out.push_back(line);
    }
    return out;
}

// A file that cannot be opened reads as empty, so it gives an empty list and no exception. A
// missing report therefore shows up as a line count of 0 in expect_golden.
std::vector<std::string> file_lines(const std::string& path)
{
    // Binary mode leaves the line ends as they are on disk; split_lines takes the CR off.
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return split_lines(ss.str());
}

// The time stamp of a heading varies: it is masked in both forms.
std::string mask_stamp(std::string line)
{
    // The mask has the 19 characters of the stamp and replaces the last 19 of the line. This fits
    // both forms because the stamp ends the line whether blanks or a tab stand before it. A
    // shorter line is returned unchanged.
    const std::string mask = "YYYY/MM/DD HH:MM.SS";
    if (line.size() >= mask.size())
        line.replace(line.size() - mask.size(), mask.size(), mask);
    return line;
}

// Only the first line carries a time stamp, so only that line is masked. The size check is an
// ASSERT because the loop indexes both lists by the golden's length; when it fails it leaves this
// helper, not the calling test.
void expect_golden(const std::vector<std::string>& actual, const char* golden, const std::string& what)
{
    SCOPED_TRACE(what);
    std::vector<std::string> want = split_lines(golden);
    ASSERT_EQ(actual.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(i == 0 ? mask_stamp(actual[i]) : actual[i], want[i]) << "line " << i + 1;
}

// One generated report as lines: text is the fixed-width file and twin the tab-separated one.
struct Report {
    std::vector<std::string> text, twin;
    // Compares whole lines, leading and trailing blanks included, so a hit also proves the column
    // positions. The twin is not searched.
    bool has(const std::string& line) const
    {
        for (const std::string& l : text)
            if (l == line)
                return true;
        return false;
    }
};

// The report code takes its choices from the global current options, report name and settings, so
// the helpers here set those before generate_report runs. options and groupings change different
// fields of the same record and may be called in either order.
class ReportTest : public PricedProjectTest {
protected:
    // Starts from the current record so that what groupings set survives. The flags are replaced,
    // not added to: a call without them clears those of the report before.
    static void options(int coverage, int type, int flags = 0)
    {
        REPINFO_REC r = current_report_options();
        r.coverage = static_cast<std::int16_t>(coverage);
        r.report_type = static_cast<std::int16_t>(type);
        r.flags = flags;
        set_current_report_options(r);
    }
    // Writes the report JOB_<name> with its twin and checks the width of
    // every line: 79 characters, 80 for a wrapped sections line.
    Report report(const std::string& name, int coverage, int type, int flags = 0)
    {
        // Coverage, type and flags are set anew for each report, while the groupings carry over
        // from one report to the next within a test.
        options(coverage, type, flags);
        current_report_name() = "JOB_" + name;
        program_settings().tabtext = 1;
        // The second argument asks for the heading. ReportAndTwinGoWhereTheSettingsSay passes 0
        // and gets a file that starts with the coverage title.
        EXPECT_EQ(generate_report(nullptr, 1), 1);
        Report r{file_lines(project_file("JOB_" + name + ".TXT")),
                 file_lines(project_file("JOB_" + name + "_TAB.TXT"))};
        // The sections line may wrap, so the wider limit holds from the line starting with SECTION
        // or SECTIONS down to the next rule of dashes. The "Section NAME" titles further down are
        // in mixed case and do not switch it on.
        bool in_sections = false;
        for (const std::string& line : r.text) {
            if (line.rfind("SECTION", 0) == 0)
                in_sections = true;
            else if (line.rfind("---", 0) == 0)
                in_sections = false;
            EXPECT_LE(line.size(), in_sections ? 80u : 79u) << name << ": " << line;
        }
        // With this variable set, each report and its twin are also copied to that directory
        // without the JOB_ prefix, replacing earlier copies. The directory must exist, since
        // copy_file throws when it cannot write.
        if (const char* dir = std::getenv("VANTREL_DUMP_REPORTS")) {
            std::filesystem::copy_file(project_file("JOB_" + name + ".TXT"), std::string(dir) + "/" + name + ".TXT",
                                       std::filesystem::copy_options::overwrite_existing);
            std::filesystem::copy_file(project_file("JOB_" + name + "_TAB.TXT"),
                                       std::string(dir) + "/" + name + "_TAB.TXT",
                                       std::filesystem::copy_options::overwrite_existing);
        }
        return r;
    }

    // Items, details, a flat sheet and two extras for the section: clips
    // and screws per panel, underlayment, a ridge and hip cap with a
    // closure per piece at its angle and an eave trim priced per piece,
    // both cut from 48 in flat sheets.
    void stock(int number)
    {
        // Builds an item from the fixture's item() and fills in the fields that a priced report
        // prints.
        auto it = [](int id, char type, const char* name, const char* unit, double cost, double markup,
                     const char* order) {
            ITEM_REC r = item(id, type);
            r.description = name;
            r.report_units = unit;
            r.unit_cost = cost;
            r.markup = markup;
            r.order_info = order;
            return r;
        };
        store_items({it(1, 'D', "PANEL CLIP", "EACH", 0.35, 0.2, "CL-1"),
                     it(2, 'D', "WOOD SCREW #10 X 1-1/2", "EACH", 0.08, 0.25, "WS-2"),
                     it(3, 'C', "SYNTHETIC UNDERLAYMENT", "SQ FT", 0.045, 0.3, "UL-3"),
                     it(4, 'D', "RIDGE CLOSURE", "EACH", 1.15, 0.2, "RC-4")});
        // The cap is 1.5 ft wide, so two 18 in strips fit side by side on a 48 in sheet with 1 ft
        // left over.
        DETAIL_REC cap;
        cap.id = 11;
        cap.description = "RIDGE CAP";
        cap.length = 10.0;
        cap.width = 1.5;
        cap.overlap = 0.0;
        cap.reuse_extra = 'N';
        // 'L' prices by the linear foot and 'P', used by the eave trim, by the whole piece;
        // DetailQuantitiesByUnitLetter shows the arithmetic of each letter.
        cap.cost_unit = 'L';
        cap.cost = 2.75;
        cap.markup = 0.3;
        cap.order_info = "RC-11";
        cap.accessory_count = 1;
        // Item 4 is the ridge closure stored above, one for each piece of cap.
        cap.accessory_ids[0] = 4;
        cap.accessory_qty[0] = 1.0;
        cap.accessory_unit[0] = 0x20;  // per piece, at the detail's angle
        // The copy takes over the cap's length, overlap and accessory slots. Setting
        // accessory_count to 0 below is what keeps the closure off the eave trim, although slot 0
        // still names item 4.
        DETAIL_REC eave = cap;
        eave.id = 12;
        eave.description = "EAVE TRIM";
        eave.width = 0.5;
        eave.cost_unit = 'P';
        eave.cost = 9.5;
        eave.markup = 0.25;
        eave.order_info = "ET-12";
        eave.accessory_count = 0;
        detail_list().records = {cap, eave};
        detail_list().loaded = true;
        write_detaillist();
        free_detail_list();
        FLATSHEETS_REC sheet;
        // Zero is a real flat sheet id, and flat_sheet_material below refers to it. A material of
        // -1 is the one flatsheets_add turns down.
        sheet.id = 0;
        sheet.description = "24 GA FLAT SHEET";
        sheet.cost = 42.5;
        sheet.markup = 0.2;
        sheet.order_info = "FS-0";
        flatsheets_list().records = {sheet};
        write_flatsheets_list();
        free_flatsheets_list();

        // The section record only leads to its information record: the materials live in the
        // INF_REC at info_index, which is read, changed and put back whole.
        SECT_REC rec;
        s_get_rec(number, rec);
        INF_REC inf;
        i_get_rec(rec.info_index, inf);
        // The ids 1, 2 and 3 are the clip, the screw and the underlayment stored above.
        add_clips_fasteners_substrate(inf, 1, 2, 3);
        // Ridge and hip use the same cap, so one detail material turns up at more than one angle
        // on a hip roof.
        inf.detail_material[ADI_RIDGE] = 11;
        inf.detail_material[ADI_HIP] = 11;
        inf.detail_material[ADI_EAVE] = 12;
        inf.flat_sheet_material = 0;
        i_put_rec(rec.info_index, inf);
        // Set after the record is stored, because the materials change once roof() has already
        // built the section.
        project_flags().planes_dirty = 1;

        // The version goes in before the first record. A failed ASSERT leaves stock() early and
        // the calling test goes on with the extras incomplete.
        ASSERT_EQ(open_extrasfile(0, 1), 1);
        ASSERT_EQ(put_extras_version(0), 1);
        ASSERT_EQ(put_extrarec(0, EXTRA_REC{"CRANE RENTAL", 1.0, "DAY", 350.0, 0.1, "RENT"}, 0), 1);
        // The unit cost has half a cent, so the order of rounding shows: 2 x 125.555 is 251.11,
        // while rounding the unit price first would give 2 x 125.56 = 251.12. The empty last field
        // covers an extra without order information.
        ASSERT_EQ(put_extrarec(1, EXTRA_REC{"DUMPSTER", 2.0, "EACH", 125.555, 0.15, ""}, 0), 1);
        close_extrasfile(0);
    }
    // Every section of the options set: coverage by section, items by
    // section, details by section, substrate and overlap by section.
    static void groupings(int items, int details, int detail_items, int substrate, int overlap)
    {
        // Changes the five grouping fields and leaves coverage, type and flags to options().
        REPINFO_REC r = current_report_options();
        r.coverage_items = static_cast<std::int16_t>(items);
        r.details = static_cast<std::int16_t>(details);
        r.detail_items = static_cast<std::int16_t>(detail_items);
        r.substrate = static_cast<std::int16_t>(substrate);
        r.overlap = static_cast<std::int16_t>(overlap);
        set_current_report_options(r);
    }

};

// One roof is reported as cut list, price and bid, so differences between the goldens come from
// the report type alone.
TEST_F(ReportTest, GableReportsOfEveryType)
{
    roof("GABLE", false);
    Report cut = report("GABLE_CUT", RPT_COVERAGE_BY_SECTION, RPT_TYPE_CUTLIST);
    expect_golden(cut.text, GABLE_CUT, "cut list");
    expect_golden(cut.twin, GABLE_CUT_TAB, "cut list twin");
    Report price = report("GABLE_PRICE", RPT_COVERAGE_BY_SECTION, RPT_TYPE_PRICE);
    expect_golden(price.text, GABLE_PRICE, "price");
    expect_golden(price.twin, GABLE_PRICE_TAB, "price twin");
    Report bid = report("GABLE_BID", RPT_COVERAGE_BY_SECTION, RPT_TYPE_BID);
    expect_golden(bid.text, GABLE_BID, "bid");
    expect_golden(bid.twin, GABLE_BID_TAB, "bid twin");
}

// The same hip roof goes through four coverage groupings. The twin is compared for the first and
// the last; for the other two only the fixed-width text is.
TEST_F(ReportTest, HipReportsByGrouping)
{
    roof("HIP", true);
    Report section = report("HIP_SECTION", RPT_COVERAGE_BY_SECTION, RPT_TYPE_CUTLIST);
    expect_golden(section.text, HIP_SECTION, "by section");
    expect_golden(section.twin, HIP_SECTION_TAB, "by section twin");
    Report plane = report("HIP_PLANE", RPT_COVERAGE_BY_PLANE, RPT_TYPE_CUTLIST);
    expect_golden(plane.text, HIP_PLANE, "by plane");
    Report slopes = report("HIP_SLOPES", RPT_COVERAGE_SLOPE_SUMMARY, RPT_TYPE_PRICE);
    expect_golden(slopes.text, HIP_SLOPES, "slope summary");
    Report totals = report("HIP_TOTALS", RPT_COVERAGE_SUMMARY, RPT_TYPE_PRICE, RPT_FLAG_TOTALS_ONLY);
    expect_golden(totals.text, HIP_TOTALS, "totals only summary");
    expect_golden(totals.twin, HIP_TOTALS_TAB, "totals only summary twin");
}

// Fills the project header with its defaults. Both callers run it before h_put_value, so that
// their own values are not replaced. A failed ASSERT here ends this function and not the test.
void new_header_values()
{
    ASSERT_GE(h_opn(0), 0);
    h_copy_defaults();
    ASSERT_EQ(h_cls(), 0);
}

TEST_F(ReportTest, FirstReportWritesTheDefaultReportHeaders)
{
    roof("GABLE", false);
    new_header_values();
    // Header value 4 comes back under PROJECT and value 5 under ADDRESS in the heading checked
    // below.
    h_put_value(4, "BARN");
    h_put_value(5, "1 MILL LANE");
    groupings(RPT_COVITEMS_NONE, RPT_DETAILS_NONE, RPT_DETITEMS_NONE, RPT_SUBSTRATE_NONE, RPT_OVERLAP_NONE);
    Report r = report("HEAD", RPT_COVERAGE_NONE, RPT_TYPE_CUTLIST, RPT_FLAG_NO_EXTRAS);
    // Every section None, no extras: no section title, totals or surface area.
    ASSERT_EQ(r.text.size(), 9u);
    // The nine lines are the company line, the report title, a rule, four header lines, the
    // sections line and a closing rule.
    const std::string& heading = r.text[0];
    ASSERT_EQ(heading.size(), 79u);
    // The left margin mirrors the 19 columns of the stamp and the company name is centred in the
    // 41 between them: 15 characters with 13 blanks on each side. 19 + 41 + 19 makes the full 79.
    EXPECT_EQ(heading.substr(0, 60), std::string(19 + 13, ' ') + "Anytown Roofing" + std::string(13, ' '));
    const std::string stamp = heading.substr(60);
    ASSERT_EQ(stamp.size(), 19u);
    // A character passes as a digit or as the separator the pattern has at that place: slashes at
    // 4 and 7, the blank at 10, the colon at 13 and the full stop at 16.
    for (std::size_t i = 0; i < stamp.size(); ++i)
        EXPECT_TRUE(std::string("0123456789").find(stamp[i]) != std::string::npos ||
                    (stamp[i] == "    /  /     :  .  "[i]))
            << stamp;
    // The title has no stamp to make room for and is centred on the whole line: 32 + 15 + 32 = 79.
    EXPECT_EQ(r.text[1], std::string(32, ' ') + "CUT LIST REPORT" + std::string(32, ' '));
    EXPECT_EQ(r.text[2], std::string(79, '-'));
    // The longest title (9) is wider than "SECTIONS" (8).
    EXPECT_EQ(r.text[3], "PROJECT:   BARN");
    EXPECT_EQ(r.text[4], "ADDRESS:   1 MILL LANE");
    // A header without a value keeps its line and the padding after the title, so the trailing
    // blank is part of the expected text.
    EXPECT_EQ(r.text[5], "ARCHITECT: ");
    // This value comes from %FILENAME, which gives the project's file name without its extension.
    EXPECT_EQ(r.text[6], "FILENAME:  JOB");
    EXPECT_EQ(r.text[7], "SECTIONS:  ALL");
    EXPECT_EQ(r.text[8], std::string(79, '-'));
    // The twin is neither centred nor padded: one tab parts the fields, and each rule of dashes
    // becomes an empty line.
    EXPECT_EQ(r.twin[0], "Anytown Roofing\t" + stamp);
    EXPECT_EQ(std::vector<std::string>(r.twin.begin() + 1, r.twin.end()),
              (std::vector<std::string>{"CUT LIST REPORT", "", "PROJECT:\tBARN", "ADDRESS:\t1 MILL LANE",
                                        "ARCHITECT:\t", "FILENAME:\tJOB", "SECTIONS:\tALL", ""}));

    // The ini file is read by a second parser, independent of the program's own. Interpolation is
    // off because the value %FILENAME would otherwise be taken as a reference, strict mode raises
    // on a repeated key, and optionxform keeps the case of the keys.
    const std::string keys = python_output(
        "import configparser, sys\n"
        "p = configparser.ConfigParser(interpolation=None, strict=True)\n"
        "p.optionxform = str\n"
        "p.read(sys.argv[1], encoding='cp1252')\n"
        "for k, v in p['REPORT HEADERS'].items():\n"
        "    print(k + '=' + v)\n",
        {ini_file_path()});
    // The report stored the four defaults itself, as no list had been written before. The printed
    // order is the order in the file, with the count after the rows.
    EXPECT_EQ(keys,
              "rh_0_title=PROJECT\nrh_0_name=PROJECT:\nrh_1_title=ADDRESS\nrh_1_name=ADDRESS:\n"
              "rh_2_title=ARCHITECT\nrh_2_name=ARCHITECT:\nrh_3_title=FILENAME\nrh_3_name=%FILENAME\n"
              "numreportheaders=4\n");
}

// The heading lines written into a stream, with the twin on.
std::vector<std::string> heading_lines(int min_width, int& longest, std::vector<std::string>* twin = nullptr)
{
    // Report and twin each get a temporary file, so the heading can be checked without generating
    // a whole report.
    std::FILE* f = std::tmpfile();
    std::FILE* t = std::tmpfile();
    program_settings().tabtext = 1;
    report_state().tab = t;
    reportheaders_write(f, min_width, &longest);
    // The global twin pointer is reset before the streams are closed below; otherwise later report
    // output would go to a closed file.
    report_state().tab = nullptr;
    // Rewinds, reads and closes the stream, so each one can be read once. The rewind is also what
    // the C library requires between writing to a stream and reading from it.
    auto read = [](std::FILE* s) {
        std::string all;
        std::rewind(s);
        int c;
        while ((c = std::fgetc(s)) != EOF)
            all += static_cast<char>(c);
        std::fclose(s);
        return split_lines(all);
    };
    // Read even when the caller does not want the twin, since reading is what closes its file.
    std::vector<std::string> twin_lines = read(t);
    if (twin)
        *twin = twin_lines;
    return read(f);
}

TEST_F(ReportTest, ReportHeaderTitlesShareOneColumn)
{
    new_header_values();
    h_put_value(4, "BARN");
    // The first row names its value in lower case and still finds the header value PROJECT, so
    // names are matched without regard to case.
    reportheaders_list() = {{"PROJECT", "project:"}, {"JOB", "%FILENAME"}};
    reportheaders_list_store(1);
    // Storing empties the list in memory, so the heading written next depends on what was stored.
    EXPECT_TRUE(reportheaders_list().empty());
    int longest = 0;
    // Titles are padded to the longest, here 7, and the colon and one blank are added: both values
    // start after 9 columns. JOB with its colon takes 4, so 5 blanks follow it.
    EXPECT_EQ(heading_lines(7, longest), (std::vector<std::string>{"PROJECT: BARN", "JOB:     JOB"}));
    EXPECT_EQ(longest, 7);

    // A title of 40 leaves 37 characters of the value; the twin has it all.
    const std::string title(40, 'T');
    program_settings().cmpnyname = std::string(50, 'C');
    reportheaders_list() = {{title, "%companyname"}};
    reportheaders_list_store(1);
    std::vector<std::string> twin;
    // The line is held to 79: 40 for the title and 2 for the colon and blank leave 37 of the 50
    // characters.
    std::vector<std::string> lines = heading_lines(8, longest, &twin);
    EXPECT_EQ(lines, (std::vector<std::string>{title + ": " + std::string(37, 'C')}));
    EXPECT_EQ(twin, (std::vector<std::string>{title + ":\t" + std::string(50, 'C')}));
    EXPECT_EQ(longest, 40);

    // Every row deleted: no lines, and the defaults do not come back.
    reportheaders_list_initialize();
    reportheaders_list().clear();
    reportheaders_list_store(1);
    int count = -1;
    // A stored count of 0 is what tells a list the user emptied from one never written. The
    // default of -1 would come back if the key were absent.
    EXPECT_EQ(ini_get_int(REPORT_HEADERS_SECTION, "numreportheaders", -1, count), 0);
    EXPECT_TRUE(heading_lines(7, longest).empty());
    // The length is set even without rows; it does not keep the 40 of the call before.
    EXPECT_EQ(longest, 0);
}

TEST_F(ReportTest, SectionsLineOfSpecifiedAndCurrentSections)
{
    reportheaders_list() = {{"CONTRACTNAME", "%FILENAME"}};  // 12: an indent of 4 after "SECTIONS: "
    reportheaders_list_store(1);
    // With this choice the names come from name list 1, not from the sections of the project. No
    // roof is built yet, and the heading still lists them.
    report_sections_choice() = RPT_SECTIONS_SPECIFY;
    std::vector<std::string> names;
    for (int i = 1; i <= 6; ++i) {
        // Each name is 20 characters long, or 22 with its comma and blank. After the 14 columns of
        // the title three names give exactly 14 + 3 x 22 = 80, the one case where a line may pass
        // 79.
        names.push_back("SPECIFIEDSECTION0" + std::to_string(i) + "XX");
        namelist_add(names.back().c_str(), 1);
    }
    Report r = report("SPECIFY", RPT_COVERAGE_NONE, RPT_TYPE_CUTLIST);
    ASSERT_GE(r.text.size(), 7u);
    EXPECT_EQ(r.text[3], "CONTRACTNAME: JOB");
    EXPECT_EQ(r.text[4], "SECTIONS:     " + names[0] + ", " + names[1] + ", " + names[2] + ", ");
    EXPECT_EQ(r.text[4].size(), 80u);
    // The wrapped part starts at the left margin without an indent, and the last name has no comma
    // after it.
    EXPECT_EQ(r.text[5], names[3] + ", " + names[4] + ", " + names[5]);
    // The twin does not wrap: the six names stay on one line, a tab before each.
    EXPECT_EQ(r.twin[4], "SECTIONS:\t" + names[0] + "\t" + names[1] + "\t" + names[2] + "\t" + names[3] + "\t" +
                             names[4] + "\t" + names[5]);
    namelist_clear(1);
    namelist_add(names[0].c_str(), 1);
    r = report("SPECIFY", RPT_COVERAGE_NONE, RPT_TYPE_CUTLIST);
    // A single name turns the title into the singular.
    EXPECT_EQ(r.text[4], "SECTION:      " + names[0]);  // minimum 7: indent 5

    // Current: the first section of the current section's chain.
    int b = roof("B", false);
    int a = roof("A", true);
    // B is connected as the head of the chain, so it is the one reported, and A gets no block of
    // its own.
    store_connect_sections(b, a);
    report_sections_choice() = RPT_SECTIONS_CURRENT;
    r = report("CURRENT", RPT_COVERAGE_BY_SECTION, RPT_TYPE_CUTLIST);
    EXPECT_EQ(r.text[4], "SECTION:      B");
    EXPECT_EQ(r.twin[4], "SECTION:\tB");
    EXPECT_TRUE(r.has("Section B - 40.00' X 36.00\" RIB PANEL"));
    EXPECT_FALSE(r.has("Section A - 40.00' X 36.00\" RIB PANEL"));
    // The choice is global and not part of the options that report() sets, so the test puts it
    // back.
    report_sections_choice() = RPT_SECTIONS_ALL;
}

TEST_F(ReportTest, ReportAndTwinGoWhereTheSettingsSay)
{
    roof("GABLE", false);
    PROGRAM_SETTINGS& s = program_settings();
    // Only the report directory is made here. TABS stays absent so that opening the twin fails
    // while the report itself can be written.
    std::filesystem::create_directories(dir_.path() / "REPORTS");
    s.usereportdir = 1;
    s.reportdir = dir_.file("REPORTS");
    s.usetabtextdir = 1;
    s.tabtextdir = dir_.file("TABS");  // missing
    s.tabtext = 1;
    options(RPT_COVERAGE_BY_SECTION, RPT_TYPE_CUTLIST);
    current_report_name() = "JOB_PLACES";
    // The box has to be queued before the call, because it comes up while generate_report is
    // running.
    msgbox_script::expect(IDOK, "generate_report - Couldn't Open File.");
    // A twin that cannot be opened costs a message but not the report: the result is still 1.
    EXPECT_EQ(generate_report(nullptr, 0), 1);
    // The user's setting is still on after the failure, which lets the later report write its twin
    // without being told to.
    EXPECT_EQ(s.tabtext, 1);
    EXPECT_TRUE(std::filesystem::exists(dir_.file("REPORTS/JOB_PLACES.TXT")));
    // The twin does not fall back to the report directory or the project directory.
    EXPECT_FALSE(std::filesystem::exists(dir_.file("REPORTS/JOB_PLACES_TAB.TXT")));
    EXPECT_FALSE(std::filesystem::exists(project_file("JOB_PLACES_TAB.TXT")));
    // Without a heading the report begins with the coverage title.
    EXPECT_EQ(file_lines(dir_.file("REPORTS/JOB_PLACES.TXT")).front(), "Coverage Summarized by Section");

    // The next report tries the twin again.
    std::filesystem::create_directories(dir_.path() / "TABS");
    EXPECT_EQ(generate_report(nullptr, 0), 1);
    EXPECT_TRUE(std::filesystem::exists(dir_.file("TABS/JOB_PLACES_TAB.TXT")));
    // Without its own directory the twin goes to the project directory, even though the report
    // still goes to the report directory.
    s.usetabtextdir = 0;
    EXPECT_EQ(generate_report(nullptr, 0), 1);
    EXPECT_TRUE(std::filesystem::exists(project_file("JOB_PLACES_TAB.TXT")));
    EXPECT_FALSE(std::filesystem::exists(project_file("JOB_PLACES.TXT")));

    // A report that cannot be opened writes nothing, not even its twin.
    s.reportdir = dir_.file("GONE");
    // The twin would go to the project directory, which exists. Its absence afterwards shows that
    // the report is opened first and that a failure there stops everything.
    current_report_name() = "JOB_NOWHERE";
    msgbox_script::expect(IDOK, "generate_report - Couldn't Open File.");
    EXPECT_EQ(generate_report(nullptr, 0), 0);
    EXPECT_FALSE(std::filesystem::exists(project_file("JOB_NOWHERE_TAB.TXT")));
}

TEST_F(ReportTest, AnUnmatchedPanelSizeSkipsOnlyItsSection)
{
    roof("GABLE", false);
    // The width of 2.5 ft is the 30 in of the message below, a size the stored panel does not come
    // in.
    roof("WIDE", false, 6.0, 0, 2.5);
    // Two boxes are expected for the one section, in this order; the second text also appears as a
    // line in the report.
    msgbox_script::expect(IDOK, "WARNING: Length or width in section WIDE defaults does not match");
    msgbox_script::expect(IDOK, "Could not find 40.000000' X 30.000000\" for RIB PANEL");
    Report r = report("UNMATCHED", RPT_COVERAGE_BY_SECTION, RPT_TYPE_PRICE);
    EXPECT_TRUE(r.has("Could not find 40.000000' X 30.000000\" for RIB PANEL"));
    EXPECT_TRUE(r.has("Section GABLE - 40.00' X 36.00\" RIB PANEL"));
    // These are the figures of the gable alone: 28 panels come to 315.0 ft at 1.00 a foot, and the
    // markup of a quarter gives 315.00 x 1.25 = 393.75.
    EXPECT_TRUE(r.has("METAL TOTAL      28 Panels      315.0 LN FT                   315.00    393.75"));
    EXPECT_TRUE(r.has("GRAND TOTAL                                                   315.00    393.75"));
    EXPECT_TRUE(r.has("Total Surface Area = 894.43 SQR FT"));  // the skipped section's area is not counted
}

TEST_F(ReportTest, ASectionWithoutCutListsStillCountsItsArea)
{
    roof("GABLE", false);
    // The quantities are worked out before the report and then altered. This works because
    // generate_report uses results that are already there; if it calculated them afresh, the
    // cleared cut lists would come back.
    ASSERT_EQ(metaldata_to_view3d(6), 1);
    calculate_quantities();
    for (PLANE_RESULT& p : coverage_list().front().results)
        p.cuts.clear();
    Report r = report("NOCUTS", RPT_COVERAGE_BY_SECTION, RPT_TYPE_CUTLIST);
    // Without cuts the section has no title line at all, yet the total line is still written with
    // zeros.
    for (const std::string& line : r.text)
        EXPECT_EQ(line.rfind("Section ", 0), std::string::npos) << line;
    EXPECT_TRUE(r.has("METAL TOTAL       0 Panels              0'0\"       0.0"));
    // The area belongs to the planes and not to the cut lists, so it is the same as in a complete
    // report.
    EXPECT_EQ(r.text.back(), "Total Surface Area = 894.43 SQR FT");
}

TEST_F(ReportTest, SlopeLinesAndMixedUnits)
{
    // Two panels that differ in id and in cost unit. The first three roofs use the first one; the
    // second comes into play for the mixed total at the end.
    store_panels({rib_panel(0, 'L'), rib_panel(1, 'S')});
    roof("LOW", false, 4.0);
    roof("LOWER", false, 4.005);
    roof("STEEP", false, 6.0);
    Report r = report("SLOPES", RPT_COVERAGE_SLOPE_SUMMARY, RPT_TYPE_CUTLIST);
    std::vector<std::string> slopes;
    // Collects the text before the first " - " of each slope line, such as 6:12.
    for (const std::string& line : r.text)
        if (line.find(":12 - ") != std::string::npos)
            slopes.push_back(line.substr(0, line.find(" - ")));
    // 4.000 and 4.005 share one line (under the slope of the plane merged
    // first), after the steeper 6.
    ASSERT_EQ(slopes.size(), 2u);
    EXPECT_EQ(slopes[0], "6:12");
    // Only the first digit is checked, because either of the two merged slopes may supply the
    // label.
    EXPECT_EQ(slopes[1].rfind("4", 0), 0u);
    // The other groupings write within the width too.
    report("BYSLOPE", RPT_COVERAGE_BY_SLOPE, RPT_TYPE_BID);
    // These results are dropped: report() itself checks that the report is generated and that its
    // lines keep the width.
    report("SEQUENCE", RPT_COVERAGE_SEQUENTIAL, RPT_TYPE_PRICE);
    report("BYSLOPE_TOTALS", RPT_COVERAGE_BY_SLOPE, RPT_TYPE_PRICE, RPT_FLAG_TOTALS_ONLY);
    report("PLANE_TOTALS", RPT_COVERAGE_BY_PLANE, RPT_TYPE_CUTLIST, RPT_FLAG_TOTALS_ONLY);

    // This roof takes material 1, priced by another unit than the rest. Quantities in different
    // units cannot be added, so the total line says MIXED where the quantity would stand.
    roof("OTHER", false, 6.0, 1);
    Report mixed = report("MIXED", RPT_COVERAGE_BY_SECTION, RPT_TYPE_PRICE);
    bool found = false;
    for (const std::string& line : mixed.text)
        if (line.rfind("METAL TOTAL", 0) == 0)
            found = line.find(" MIXED ") != std::string::npos;
    EXPECT_TRUE(found);
}

TEST_F(ReportTest, SummaryNodesMergeWidthsWithinAHundredthOfAFoot)
{
    // 2.005 is within 0.01 of the first width and joins it; 2.02 is 0.02 away and gets a node of
    // its own.
    for (double width : {2.0, 2.005, 2.02}) {
        V3D_SECTLIST& n = coverage_list().emplace_back();
        n.name = "W" + std::to_string(width);
        n.section_no = 99;  // no section: no material
        n.strip_width = width;
        n.piece_length = 40;
        n.total_area = 100;
        PLANE_RESULT& p = n.results.emplace_back();
        p.group = 1;
        CUTLIST_NODE c;
        c.value = c.length = 10;
        c.count = 2;
        p.cuts.push_back(c);
    }
    // The merged node keeps the width of the first section and adds up the rest: 100 + 100 of
    // area, and 2 + 2 panels in a single entry because both are 10 long.
    CoverageSummaryList list = add_panels(nullptr, 0);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.front().width, 2.0);
    EXPECT_EQ(list.front().area, 200.0);
    ASSERT_EQ(list.front().long_list.size(), 1u);
    EXPECT_EQ(list.front().long_list.front().count, 4);
    EXPECT_EQ(list.back().width, 2.02);
    EXPECT_EQ(list.back().area, 100.0);
}

// The fields not set here keep the record's defaults. They show up in the file dump of
// TemplatesAreKeptInTheirFile as 121, 143, 152, 172, 182 and 130.
REPINFO_REC template_of(const char* name, int coverage, int flags = 0)
{
    REPINFO_REC r;
    r.name = name;
    r.coverage = static_cast<std::int16_t>(coverage);
    r.flags = flags;
    return r;
}

// A killed save of the report templates leaves its temporary file: the
// next save removes those a quarter of an hour old, and only its own.
TEST_F(ReportTest, ATemplateSaveRemovesTheStaleTemporariesOfAKilledOne)
{
    namespace fs = std::filesystem;
    for (const char* name : {"RPT1A2B.TMP", "RPT0001.TMP", "MPN0002.TMP", "RPTNOTE.TMP"})
        write_file(aux_file(name), "left");
    // Twenty minutes is past the limit of a quarter of an hour. RPT0001.TMP is left out of the
    // loop below and keeps the time of its creation.
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(20);
    for (const char* name : {"RPT1A2B.TMP", "MPN0002.TMP", "RPTNOTE.TMP"})
        fs::last_write_time(aux_file(name), old);
    repinfo_list() = {template_of("ROOFS", 112)};
    EXPECT_TRUE(write_repinfo());
    EXPECT_FALSE(fs::exists(aux_file("RPT1A2B.TMP")));
    EXPECT_TRUE(fs::exists(aux_file("RPT0001.TMP")));  // young: maybe another copy's
    EXPECT_TRUE(fs::exists(aux_file("MPN0002.TMP")));  // a catalogue's
    EXPECT_TRUE(fs::exists(aux_file("RPTNOTE.TMP")));  // not a temporary name
}

TEST_F(ReportTest, TemplatesAreKeptInTheirFile)
{
    // Without a file the list is simply empty, and writing an empty list still makes a file with
    // its header.
    read_repinfo();
    EXPECT_TRUE(repinfo_list().empty());
    EXPECT_TRUE(write_repinfo());
    // The header is two little-endian 16-bit numbers, 9 and 8. The length of 4 is given because
    // the literal contains zero bytes, at which a plain string would end.
    EXPECT_EQ(read_file(aux_file("REPINFO.IRT")), std::string("\x09\x00\x08\x00", 4));

    // SAME and AGAIN have equal options on purpose: the combo has to choose between them further
    // down.
    repinfo_list() = {template_of("ROOFS", 112, RPT_FLAG_TOTALS_ONLY), template_of("SAME", 114),
                      template_of("AGAIN", 114)};
    EXPECT_TRUE(write_repinfo());
    // Writing empties the list in memory, as storing the report headers does, so the read below
    // really comes from the file.
    EXPECT_TRUE(repinfo_list().empty());
    const std::string file = read_file(aux_file("REPINFO.IRT"));
    // A record is packed without gaps: 21 bytes of name, seven 16-bit numbers and a 32-bit flag
    // word, 21 + 14 + 4 = 39.
    EXPECT_EQ(file.size(), 4u + 3 * 39);
    // Unpacks the file outside the program to fix the layout. The "<" means little-endian without
    // padding, and the range stops where a whole record no longer fits.
    const std::string records = python_output(
        "import struct, sys\n"
        "data = open(sys.argv[1], 'rb').read()\n"
        "print(struct.unpack_from('<2h', data, 0))\n"
        "for off in range(4, len(data) - 38, 39):\n"
        "    r = struct.unpack_from('<21s7hi', data, off)\n"
        "    print(r[0].split(b'\\0')[0].decode(), r[1:])\n",
        {aux_file("REPINFO.IRT")});
    EXPECT_EQ(records,
              "(9, 8)\n"
              "ROOFS (112, 121, 143, 152, 172, 182, 130, 1)\n"
              "SAME (114, 121, 143, 152, 172, 182, 130, 0)\n"
              "AGAIN (114, 121, 143, 152, 172, 182, 130, 0)\n");

    // A record cut short is left out; the others come back as written.
    write_file(aux_file("REPINFO.IRT"), file + std::string(20, 'x'));
    // The 20 extra bytes are fewer than the 39 of a record, so there is nothing whole to read
    // after the third.
    read_repinfo();
    ASSERT_EQ(repinfo_list().size(), 3u);
    EXPECT_EQ(repinfo_list().front().name, "ROOFS");
    EXPECT_EQ(repinfo_list().front().coverage, 112);
    EXPECT_EQ(repinfo_list().front().flags, RPT_FLAG_TOTALS_ONLY);

    // The combo selects the last template with the current options.
    controls::ensure_classes();
    // Plain hidden windows take the place of the dialog. The tested functions find their controls
    // by child id, here 102 for the template combo and 200 for the extras box.
    HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    HWND combo = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | CBS_DROPDOWN, 0, 0, 300, 200, parent,
                                 reinterpret_cast<HMENU>(102), nullptr, nullptr);
    options(114, RPT_TYPE_CUTLIST);
    fill_template_combo(combo);
    // One entry stands ahead of the three templates. Both SAME and AGAIN match the current
    // options, and index 3 is the later of them.
    EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 4);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 3);
    // No template has coverage 111, so the selection falls back to the first entry.
    options(111, RPT_TYPE_CUTLIST);
    fill_template_combo(combo);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 0);

    // Deleting "none" or nothing changes nothing; a name in any case goes.
    for (const char* text : {"none", ""}) {
        // The template to delete is taken from the text in the combo, not from its selected index.
        SetWindowTextA(combo, text);
        EXPECT_EQ(delete_template(parent), 0);
    }
    EXPECT_EQ(repinfo_list().size(), 3u);
    SetWindowTextA(combo, "same");
    EXPECT_EQ(delete_template(parent), 1);
    EXPECT_EQ(repinfo_list().size(), 2u);
    EXPECT_EQ(find_template("SAME"), nullptr);

    // Extras ticked: flag 2 clear; the group without a checked button takes
    // its last id.
    HWND extras = CreateWindowExA(0, "BUTTON", "", WS_CHILD | BS_AUTOCHECKBOX, 0, 0, 10, 10, parent,
                                  reinterpret_cast<HMENU>(200), nullptr, nullptr);
    SendMessageA(extras, BM_SETCHECK, BST_CHECKED, 0);
    // The flag is the reverse of the tick: a ticked box leaves it clear and an empty one sets
    // RPT_FLAG_NO_EXTRAS. No coverage button exists in this window, hence the 116.
    REPINFO_REC from_dialog = options_from_dialog(parent);
    EXPECT_EQ(from_dialog.flags, 0);
    EXPECT_EQ(from_dialog.coverage, 116);
    SendMessageA(extras, BM_SETCHECK, BST_UNCHECKED, 0);
    EXPECT_EQ(options_from_dialog(parent).flags, RPT_FLAG_NO_EXTRAS);
    DestroyWindow(parent);

    // A file that cannot be written is reported and the templates stay.
    EXPECT_TRUE(write_repinfo());
    // Keeps the bytes of the last good file to compare with after the failed write.
    const std::string kept = read_file(aux_file("REPINFO.IRT"));
    program_dirs().auxfiles_dir = dir_.file("GONE");
    repinfo_list() = {template_of("LOST", 113)};
    msgbox_script::expect(IDOK, "write_repinfo - Couldn't Open File.");
    EXPECT_FALSE(write_repinfo());
    // The directory is put back before the file is read, as aux_file and the later code depend on
    // it.
    program_dirs().auxfiles_dir = dir_.file("AUX");
    EXPECT_EQ(read_file(aux_file("REPINFO.IRT")), kept);
}

TEST_F(ReportTest, ReportFromTemplate)
{
    roof("GABLE", false);
    repinfo_list() = {template_of("QUOTE", 113)};
    repinfo_list().front().report_type = RPT_TYPE_PRICE;
    // Writing empties the list, so report_from_template has to load the template from the file.
    ASSERT_TRUE(write_repinfo());
    // Set to something other than ALL, so that the reset is visible. It happens even for a
    // template name that is not found.
    report_sections_choice() = RPT_SECTIONS_CURRENT;
    program_settings().tabtext = 1;
    EXPECT_EQ(report_from_template("MISSING"), 0);
    EXPECT_EQ(report_sections_choice(), RPT_SECTIONS_ALL);
    EXPECT_FALSE(std::filesystem::exists(project_file("JOB_MISSING.TXT")));
    // The name is matched in any case, and the report takes the template's own spelling,
    // JOB_QUOTE.
    EXPECT_EQ(report_from_template("quote"), 1);
    // The twin was wanted by the settings and is still not written for a template report; the
    // setting is nevertheless on again afterwards.
    EXPECT_EQ(program_settings().tabtext, 1);
    EXPECT_EQ(current_report_name(), "JOB_QUOTE");
    EXPECT_EQ(current_report_options().report_type, RPT_TYPE_PRICE);
    EXPECT_TRUE(repinfo_list().empty());
    const std::vector<std::string> lines = file_lines(project_file("JOB_QUOTE.TXT"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Coverage Summarized by Section");
    EXPECT_EQ(lines.back(), "Total Surface Area = 894.43 SQR FT");
    EXPECT_FALSE(std::filesystem::exists(project_file("JOB_QUOTE_TAB.TXT")));
}

TEST_F(ReportTest, TemplateNameDlgRefusesNoneAndExistingNames)
{
    test::Driver& drv = test::driver();
    repinfo_list() = {template_of("ROOFS", 113)};
    // The steps are registered first and run while the modal dialog is open inside
    // run_templatename_dlg.
    drv.expect_dialog("TemplateNameDlg", [&](test::DialogModal& d) {
        EXPECT_EQ(d.text(100), "REPORT");
        EXPECT_TRUE(d.enabled(IDOK));
        // Typed text is put in capitals, loses its full stop and is cut to 20 characters, which
        // with a closing zero fill the 21-byte name of the file. OK is off for NONE, for a name
        // already in the list and for an empty field.
        struct Case {
            const char* typed;
            const char* shown;
            bool ok;
        } cases[] = {
            {"none", "NONE", false},
            {"roofs", "ROOFS", false},
            {"roofs.2", "ROOFS2", true},
            {"a very long template name", "A VERY LONG TEMPLATE", true},
            {"", "", false},
            {"flat", "FLAT", true},
        };
        for (const Case& c : cases) {
            d.set_text(100, c.typed);
            EXPECT_EQ(d.text(100), c.shown) << c.typed;
            EXPECT_EQ(d.enabled(IDOK), c.ok) << c.typed;
        }
        // Accepts what the last case typed, so that case must stay a valid one: FLAT is the name
        // returned below.
        d.click(IDOK);
    });
    std::string name;
    EXPECT_EQ(run_templatename_dlg(nullptr, name), 1);
    EXPECT_EQ(name, "FLAT");
    drv.expect_dialog("TemplateNameDlg", [&](test::DialogModal& d) { d.click(IDCANCEL); });
    // Cancel returns 0 and leaves the caller's string alone.
    name = "KEPT";
    EXPECT_EQ(run_templatename_dlg(nullptr, name), 0);
    EXPECT_EQ(name, "KEPT");
    repinfo_list().clear();
}

TEST(ListingHelpers, CentringAndTheRootSection)
{
    // The text is centred in width less both margins and keeps at least a blank at each end. 79 -
    // 19 - 19 = 41 holds 31 characters with 5 blanks on each side; 40 characters in 41 are cut to
    // 39. An odd blank goes to the right, as with abc in 10: 3 before and 4 after.
    struct Case {
        int width, left, right;
        std::string text, want;
    } cases[] = {
        {79, 19, 19, std::string(31, 'N'), std::string(5, ' ') + std::string(31, 'N') + std::string(5, ' ')},
        {41, 0, 0, std::string(40, 'x'), " " + std::string(39, 'x') + " "},
        {10, 0, 0, "abc", "   abc    "},
        {10, 2, 2, "", "      "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(centred_text(c.width, c.left, c.right, c.text.c_str()), c.want) << c.text;
    SECT_REC rec;
    // The root section is known by its whole name in any case, so PROJECTS is an ordinary section.
    std::strcpy(rec.name, "project");
    EXPECT_EQ(not_project_sect(rec), 0);
    std::strcpy(rec.name, "PROJECTS");
    EXPECT_EQ(not_project_sect(rec), 1);
    // A page break: a form feed in the report, an empty line in the twin.
    std::FILE* f = std::tmpfile();
    std::FILE* t = std::tmpfile();
    // This test has no fixture, so it saves the global setting and restores it itself.
    const int saved = program_settings().tabtext;
    program_settings().tabtext = 1;
    report_state().tab = t;
    print_newline(f, 0, 1);
    // Without a report stream the call can add to the twin only.
    print_newline(nullptr, 0, 0);
    report_state().tab = nullptr;
    program_settings().tabtext = saved;
    EXPECT_EQ(std::ftell(f), 2);
    EXPECT_EQ(std::ftell(t), 2);
    std::fclose(f);
    std::fclose(t);
}

// The lines panel_lines writes into a stream.
std::vector<std::string> stream_lines(const std::function<void(std::FILE*)>& write)
{
    // The temporary file is a binary stream, so the text comes back just as it was written.
    std::FILE* f = std::tmpfile();
    write(f);
    std::string all;
    std::rewind(f);
    int c;
    while ((c = std::fgetc(f)) != EOF)
        all += static_cast<char>(c);
    std::fclose(f);
    return split_lines(all);
}

// The three lengths are set alike, so a test gives one number and gets a piece whose net length
// equals its cut length.
CUTLIST_NODE cut(double length, int count, double waste = 0.0)
{
    CUTLIST_NODE n;
    n.value = n.length = n.net_length = length;
    n.count = count;
    n.waste = waste;
    return n;
}

TEST_F(ReportTest, PanelLinesBreakOutShortPiecesIntoMinimumLengthPanels)
{
    options(RPT_COVERAGE_BY_SECTION, RPT_TYPE_CUTLIST);
    const METPAN_REC panel = rib_panel(0, 'L');
    const CutList cuts{cut(12, 2)};
    // The short pieces are passed by value, which gives each run a list of its own. The totals are
    // cleared first because panel_lines adds to the global ones.
    auto block = [&](char action, CutList shorts) {
        coverage_totals() = COVERAGE_TOTALS{};
        return stream_lines([&](std::FILE* f) { panel_lines(f, &cuts, 3.0, panel, 0, "", shorts, 12.0, action); });
    };
    // The short pieces go into two 12 ft panels as 8 + 3 = 11 and 5 + 4 = 9. That uses 20 of 24
    // ft, and the 4 left over are the 16.7 % of waste on the starred line. Each line is 2 x 12 ft
    // x 3 ft wide = 72.0.
    EXPECT_EQ(block('A', {cut(8, 1), cut(5, 1), cut(4, 1), cut(3, 1)}),
              (std::vector<std::string>{
                  "        12'0\"     2     0.0            24'0\"      72.0",
                  "*       12'0\"     2    16.7            24'0\"      72.0",
                  "               ----                 --------  --------",
                  "SUBTOTAL          4 Panels             48'0\"     144.0",
                  "* Minimum Length Panel Breakout:",
                  "1 X ((1 X 8'0\") + (1 X 3'0\"))",
                  "1 X ((1 X 5'0\") + (1 X 4'0\"))",
                  "",
              }));
    // Two panels from the cut list and two from the breakout.
    EXPECT_EQ(coverage_totals().metal_count, 4);
    // Another action: the short pieces are in neither the lines nor the totals.
    EXPECT_EQ(block('D', {cut(8, 1), cut(5, 1)}), (std::vector<std::string>{
                                                      "        12'0\"     2     0.0            24'0\"      72.0",
                                                      "               ----                 --------  --------",
                                                      "SUBTOTAL          2 Panels             24'0\"      72.0",
                                                      "",
                                                  }));
    EXPECT_EQ(coverage_totals().metal_count, 2);
    EXPECT_EQ(coverage_totals().metal_cost, 72.0);  // a cut list sums the area there

    // Waste percentages stay within 0 and 99.
    const CutList wasteful{cut(10, 1, 0.002), cut(5, 1, 1000.0)};
    CutList none;
    const std::vector<std::string> lines =
        stream_lines([&](std::FILE* f) { panel_lines(f, &wasteful, 3.0, panel, 0, "", none, 0.0, 'A'); });
    // Guards the two indexed lines that follow.
    ASSERT_GE(lines.size(), 2u);
    // The first 27 columns hold length, quantity and waste; the rest of the line is not of
    // interest here.
    EXPECT_EQ(lines[0].substr(0, 27), "        10'0\"     1     0.0");
    EXPECT_EQ(lines[1].substr(0, 27), "         5'0\"     1    99.0");
}

TEST_F(ReportTest, TileSectionsCountPiecesAndBundles)
{
    // The material is priced by the piece at 2.00 with a markup of a tenth, and ten pieces make a
    // bundle.
    TILESHINGLE_REC t;
    t.id = 3;
    t.description = "SLATE";
    t.width = 36;
    t.exposure = 12;
    t.pieces_per_bundle = 10;
    t.cost_unit = 0;
    t.cost = 2.0;
    t.markup = 0.1;
    tileshingle_list().records = {t};
    tileshingle_list().loaded = true;
    write_tileshingle_list();
    free_tileshingle_list();
    int gable = roof("GABLE", false);
    SECT_REC rec;
    s_get_rec(gable, rec);
    INF_REC inf;
    i_get_rec(rec.info_index, inf);
    // Turns the section built with metal panels into a tile section; tile_material refers to the
    // record with id 3.
    inf.coverage_type = 1;
    inf.tile_material = 3;
    i_put_rec(rec.info_index, inf);
    Report r = report("TILES", RPT_COVERAGE_BY_SECTION, RPT_TYPE_PRICE);
    EXPECT_TRUE(r.has("Section GABLE - 36.00\" X 12.00\" SLATE"));
    // The counts are read from the report and checked against each other, so the test does not
    // depend on the exact number of pieces. The -1 makes a missing line fail.
    int pieces = -1, bundles = -1;
    double cost = 0, bid = 0;
    for (const std::string& line : r.text)
        if (line.rfind("             ", 0) == 0 && line.find(" PIECE ") != std::string::npos)
            std::sscanf(line.c_str(), "%d %d PIECE @ %*f = %lf %lf", &pieces, &bundles, &cost, &bid);
    ASSERT_GT(pieces, 0);
    // Begun bundles count as whole ones. Taking off 0.05 absorbs rounding noise without losing a
    // piece: 300 pieces give 29.95 and so 30 bundles, 301 give 30.05 and so 31.
    EXPECT_EQ(bundles, static_cast<int>(std::ceil(pieces / 10.0 - 0.05)));
    EXPECT_NEAR(cost, 2.0 * pieces, 0.005);
    EXPECT_NEAR(bid, 2.2 * pieces, 0.005);
    EXPECT_TRUE(r.has(
        strprintf("TILE TOTAL   %6d Pieces     %6d Bundles              %9.2f %9.2f", pieces, bundles, cost, bid)));
    EXPECT_TRUE(r.has(strprintf("GRAND TOTAL                                                %9.2f %9.2f", cost, bid)));
}

TEST_F(ReportTest, TemplatesFromTheReportDialogs)
{
    controls::ensure_classes();
    HWND dialog = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    // The child id of the button is itself the option value, so checking 112 gives the template
    // coverage 112.
    HWND by_plane = CreateWindowExA(0, "BUTTON", "", WS_CHILD | BS_AUTORADIOBUTTON, 0, 0, 10, 10, dialog,
                                    reinterpret_cast<HMENU>(112), nullptr, nullptr);
    SendMessageA(by_plane, BM_SETCHECK, BST_CHECKED, 0);
    repinfo_list() = {template_of("OLD", 113)};
    test::driver().expect_dialog("TemplateNameDlg", [&](test::DialogModal& d) {
        d.set_text(100, "plans");
        d.click(IDOK);
    });
    // The new template goes to the front of the list with its name in capitals, and its options
    // also become the current ones.
    EXPECT_EQ(save_as_template(dialog), 1);
    ASSERT_EQ(repinfo_list().size(), 2u);
    EXPECT_EQ(repinfo_list().front().name, "PLANS");
    EXPECT_EQ(repinfo_list().front().coverage, 112);
    EXPECT_EQ(current_report_options().name, "PLANS");
    EXPECT_EQ(current_report_options().coverage, 112);
    test::driver().expect_dialog("TemplateNameDlg", [&](test::DialogModal& d) { d.click(IDCANCEL); });
    // Cancelling the name dialog saves nothing.
    EXPECT_EQ(save_as_template(dialog), 0);
    EXPECT_EQ(repinfo_list().size(), 2u);

    // View Reports applies the template its combo selects.
    DestroyWindow(dialog);
    // A new window is needed because id 112 was the coverage button in the first dialog and is the
    // template combo in this one.
    HWND view = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    HWND combo = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 300, 200, view,
                                 reinterpret_cast<HMENU>(112), nullptr, nullptr);
    fill_template_combo(combo);
    // The first entry is no template, so there is nothing to apply.
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
    EXPECT_EQ(viewreports_apply_template(view), 0);
    // Index 2 is the second template, as one entry comes before them: PLANS is 1 and OLD is 2.
    SendMessageA(combo, CB_SETCURSEL, 2, 0);
    EXPECT_EQ(viewreports_apply_template(view), 1);
    EXPECT_EQ(current_report_options().coverage, 113);
    EXPECT_EQ(current_report_name(), "JOB_OLD");
    DestroyWindow(view);
    repinfo_list().clear();
}

TEST_F(ReportTest, MetricReportsShowMetresAndSquareMetres)
{
    roof("GABLE", false);
    set_metric(1);
    Report r = report("METRIC", RPT_COVERAGE_BY_PLANE, RPT_TYPE_PRICE);
    // Put back before the checks, since the unit setting is global. The report is already in
    // memory by then.
    set_metric(0);
    EXPECT_TRUE(r.has("Surface Area = 83.09 SQR M"));
    EXPECT_TRUE(r.has("Plane GABLE(1) - 41.547 sqr m"));
    EXPECT_TRUE(r.has("      LENGTH  QUANTITY   %       UNIT UNIT OF      COST        COST       BID"));
    EXPECT_EQ(r.text.back(), "Total Surface Area = 83.09 SQR M");
    // Lengths as shown (3.5 m) are priced per metre.
    EXPECT_TRUE(r.has("        3.5 m    14     4.6      49.0 LN M     @   3.2808 =   160.76    200.95"));
    // Both planes have 14 panels of 3.5 m, together 2 x 49.0 = 98.0 m. At 3.2808 a metre that is
    // 321.52, and with the markup of a quarter 401.90.
    bool total = false;
    for (const std::string& line : r.text)
        if (line.rfind("METAL TOTAL", 0) == 0)
            total =
                line.find("   98.0 LN M ") != std::string::npos && line.find("321.52    401.90") != std::string::npos;
    EXPECT_TRUE(total);
}
}  // namespace

// ---- Items, details, flat sheets and extras ----

// The money of a total line: its last one or two amounts.
std::vector<double> amounts(const std::string& line)
{
    // The first 56 columns hold the name, counts and units, whose numbers must not be read as
    // money. A price line gives cost and bid, a bid line one amount. A line shorter than 56 makes
    // substr throw.
    std::vector<double> out;
    std::istringstream in(line.substr(56));
    double v;
    while (in >> v)
        out.push_back(v);
    return out;
}

// The grand total equals the sum of the section totals to the cent (with
// Totals Only the coverage total is that of metal and tiles).
void expect_grand_total_adds_up(const Report& r, std::size_t columns)
{
    // This has to be known before adding up: where a COVERAGE TOTAL line exists it already
    // contains metal and tiles, and counting their lines as well would count them twice.
    bool coverage_line = false;
    for (const std::string& line : r.text)
        coverage_line = coverage_line || line.rfind("COVERAGE TOTAL", 0) == 0;
    std::vector<const char*> heads{"ITEM TOTAL", "DETAIL TOTAL", "EXTRAS TOTAL"};
    if (coverage_line)
        heads.push_back("COVERAGE TOTAL");
    else
        heads.insert(heads.end(), {"METAL TOTAL", "TILE TOTAL"});
    std::vector<double> sum(columns, 0.0), grand;
    for (const std::string& line : r.text) {
        for (const char* head : heads)
            if (line.rfind(head, 0) == 0) {
                std::vector<double> a = amounts(line);
                ASSERT_EQ(a.size(), columns) << line;
                for (std::size_t i = 0; i < columns; ++i)
                    sum[i] += a[i];
            }
        if (line.rfind("GRAND TOTAL", 0) == 0)
            grand = amounts(line);
    }
    // The list stays empty when no GRAND TOTAL line was found, so a report without one fails here.
    ASSERT_EQ(grand.size(), columns);
    // Compared in whole cents, as sums of binary fractions may differ in their last digits.
    for (std::size_t i = 0; i < columns; ++i)
        EXPECT_EQ(std::lround(grand[i] * 100), std::lround(sum[i] * 100)) << i;
}

TEST_F(ReportTest, WholeReportsOfTheGableAndHip)
{
    // roof() returns the section number that stock() needs to attach the materials.
    stock(roof("GABLE", false));
    groupings(142, RPT_DETAILS_BY_SECTION, 151, 172, 182);
    Report cut = report("FULL_GABLE_CUT", RPT_COVERAGE_BY_SECTION, RPT_TYPE_CUTLIST, RPT_FLAG_FLATSHEETS);
    expect_golden(cut.text, FULL_GABLE_CUT, "gable cut list");
    expect_golden(cut.twin, FULL_GABLE_CUT_TAB, "gable cut list twin");
    Report price = report("FULL_GABLE_PRICE", RPT_COVERAGE_BY_SECTION, RPT_TYPE_PRICE, RPT_FLAG_FLATSHEETS);
    expect_golden(price.text, FULL_GABLE_PRICE, "gable price");
    expect_golden(price.twin, FULL_GABLE_PRICE_TAB, "gable price twin");
    expect_grand_total_adds_up(price, 2);
    // This bid is made without the flat sheet flag, unlike the two reports before it.
    Report bid = report("FULL_GABLE_BID", RPT_COVERAGE_BY_SECTION, RPT_TYPE_BID);
    expect_golden(bid.text, FULL_GABLE_BID, "gable bid");
    expect_grand_total_adds_up(bid, 1);
    // Flag 2: no extras section, and the grand total leaves them out.
    Report no_extras = report("FULL_GABLE_NOEXTRAS", RPT_COVERAGE_BY_SECTION, RPT_TYPE_BID, RPT_FLAG_NO_EXTRAS);
    EXPECT_FALSE(no_extras.has("Extras Summary"));
    expect_grand_total_adds_up(no_extras, 1);
}

TEST_F(ReportTest, WholeReportsOfTheHipByOption)
{
    stock(roof("HIP", true));
    // The groupings hold for the reports that follow until they are set again, so their order in
    // this test matters.
    groupings(141, RPT_DETAILS_SUMMARY, 152, 171, 181);
    Report plane = report("FULL_HIP_PLANE", RPT_COVERAGE_BY_PLANE, RPT_TYPE_PRICE);
    expect_golden(plane.text, FULL_HIP_PLANE, "hip by plane");
    expect_grand_total_adds_up(plane, 2);
    groupings(142, RPT_DETAILS_BY_SECTION, 151, 172, 182);
    Report totals = report("FULL_HIP_TOTALS", RPT_COVERAGE_BY_SECTION, RPT_TYPE_PRICE, RPT_FLAG_TOTALS_ONLY);
    expect_golden(totals.text, FULL_HIP_TOTALS, "hip totals only");
    expect_golden(totals.twin, FULL_HIP_TOTALS_TAB, "hip totals only twin");
    expect_grand_total_adds_up(totals, 2);
    Report combine = report("FULL_HIP_COMBINE", RPT_COVERAGE_SUMMARY, RPT_TYPE_CUTLIST, RPT_FLAG_COMBINE_DETAILS);
    expect_golden(combine.text, FULL_HIP_COMBINE, "hip combine details");
    groupings(RPT_COVITEMS_ALL_SUMMARY, RPT_DETAILS_SUMMARY, RPT_DETITEMS_ALL_SUMMARY, RPT_SUBSTRATE_ALL_SUMMARY,
              RPT_OVERLAP_ALL_SUMMARY);
    Report all = report("FULL_HIP_ALL", RPT_COVERAGE_SUMMARY, RPT_TYPE_BID, RPT_FLAG_FLATSHEETS);
    expect_golden(all.text, FULL_HIP_ALL, "hip all summary");
    expect_grand_total_adds_up(all, 1);
    // Totals Only with a cut list: no item, detail or extras section.
    Report none = report("FULL_HIP_NONE", RPT_COVERAGE_SUMMARY, RPT_TYPE_CUTLIST, RPT_FLAG_TOTALS_ONLY);
    // The words are looked for anywhere in a line, in titles and total lines alike.
    for (const std::string& line : none.text)
        for (const char* head : {"Item", "Detail", "Extras", "ITEM", "DETAIL", "DESCRIPTION"})
            EXPECT_EQ(line.find(head), std::string::npos) << line;
}

// What a section writer writes into a stream (the twin off).
template <typename F>
std::vector<std::string> written(F write)
{
    std::FILE* f = std::tmpfile();
    // The twin pointer is cleared and stays so, to keep the section writers from writing to a twin
    // as well.
    report_state().tab = nullptr;
    write(f);
    std::string all;
    std::rewind(f);
    int c;
    while ((c = std::fgetc(f)) != EOF)
        all += static_cast<char>(c);
    std::fclose(f);
    return split_lines(all);
}

TEST(ItemQuantities, WholeUnitsPastAHundredth)
{
    // A quantity goes up to the next whole unit only when it passes the last one by more than a
    // hundredth: 4.005 stays 4, 4.02 becomes 5, and 0.011 is already 1.
    const struct {
        double quantity;
        int units;
    } cases[] = {{4.005, 4}, {4.02, 5}, {4.0, 4}, {0.0, 0}, {0.011, 1}, {12.5, 13}};
    for (const auto& c : cases)
        EXPECT_EQ(item_units(c.quantity), c.units) << c.quantity;
}

TEST_F(ReportTest, ItemAnglesMergeWithinADegreeAndCombineDetailsDropsThem)
{
    store_items({item(7, 'D'), item(9, 'D')});
    // 30.2 and 30.9 are less than a degree apart and become one line under the first angle; 30.2
    // and 31.5 stay apart, with the later one on top. With details combined the angle column is
    // blank, and 2.5 is shown as 3 units.
    const struct {
        std::vector<REPORT_ITEM_NODE> nodes;
        int flags;
        std::vector<std::string> lines;
    } cases[] = {
        {{{7, 1, 30.2}, {7, 1, 30.9}}, 0, {"Item 7                              2             30.2\xB0 "}},
        {{{7, 1, 30.2}, {7, 1, 31.5}},
         0,
         {"Item 7                              1             31.5\xB0 ", "Item 7                              1             30.2\xB0 "}},
        {{{7, 1, 30.2}, {7, 1, 31.5}, {9, 2.5, -1}},
         RPT_FLAG_COMBINE_DETAILS,
         {"Item 9                              3                   ", "Item 7                              2                   "}},
    };
    for (const auto& c : cases) {
        options(RPT_COVERAGE_BY_SECTION, RPT_TYPE_CUTLIST, c.flags);
        groupings(143, RPT_DETAILS_SUMMARY, 152, 173, 183);
        ItemList list;
        for (const REPORT_ITEM_NODE& n : c.nodes)
            merge_items(list, n);
        // item_lines needs the item file open for its descriptions, so it is opened and closed
        // around each case.
        opn_item();
        std::vector<std::string> lines = written([&](std::FILE* f) { item_lines(f, list, "", 1); });
        cls_item();
        EXPECT_EQ(lines, c.lines);
    }
    ItemList combined;
    // The two entries of item 7 join whatever their angle: 1 + 2 = 3. New items go in at the
    // front, which leaves 9 first. An angle of -1 means that none applies.
    conglomerate_items({{7, 1, 30.2}, {9, 1, 10}, {7, 2, 50}}, combined);
    ASSERT_EQ(combined.size(), 2u);
    EXPECT_EQ(combined.front().item, 9);
    EXPECT_EQ(combined.back().quantity, 3.0);
    EXPECT_EQ(combined.back().angle, -1.0);
}

TEST_F(ReportTest, DetailQuantitiesByUnitLetter)
{
    // One detail, 20 ft long and 1.5 ft wide in 2.2 pieces, is charged by each letter: P rounds up
    // to 3 pieces, L takes the 20 ft, S takes 20 x 1.5 = 30 square feet and Q a hundredth of that,
    // 0.3. An unknown letter prints ERROR with a quantity of 0.
    const struct {
        char unit;
        double length, pieces;
        const char* line;
    } cases[] = {
        {'P', 20.0, 2.2, "D                                 3.0 PIECES   @   2.0000 =     6.00      7.50"},
        {'L', 20.0, 2.2, "D                                20.0 LN FT    @   2.0000 =    40.00     50.00"},
        {'Q', 20.0, 2.2, "D                                 0.3 SQUARE   @   2.0000 =     0.60      0.75"},
        {'S', 20.0, 2.2, "D                                30.0 SQR FT   @   2.0000 =    60.00     75.00"},
        {'X', 20.0, 2.2, "D                                 0.0 ERROR    @   2.0000 =     0.00      0.00"},
    };
    for (const auto& c : cases) {
        DETAIL_REC d;
        d.id = 5;
        d.description = "D";
        d.width = 1.5;
        d.cost_unit = c.unit;
        d.cost = 2.0;
        d.markup = 0.25;
        detail_list().records = {d};
        detail_list().loaded = true;
        write_detaillist();
        free_detail_list();
        options(RPT_COVERAGE_BY_SECTION, RPT_TYPE_PRICE);
        groupings(143, RPT_DETAILS_SUMMARY, 152, 173, 183);
        // The detail file and the flat sheet state are set up before detail_lines runs and are
        // taken down in the reverse order.
        opn_detail();
        flatsheets_init();
        std::vector<std::string> lines =
            written([&](std::FILE* f) { detail_lines(f, {{5, c.length, c.pieces, 30.0}}, "", -1); });
        flatsheets_free();
        cls_detail();
        ASSERT_EQ(lines.size(), 1u) << c.unit;
        EXPECT_EQ(lines[0], c.line);
    }
    DetailList combined;
    // Lengths and pieces are added without rounding, 10 + 5 and 1 + 1.5. Unlike items, combined
    // details get an angle of 0 and not -1.
    conglomerate_details({{5, 10, 1, 30}, {6, 4, 2, 10}, {5, 5, 1.5, 90}}, combined);
    ASSERT_EQ(combined.size(), 2u);
    EXPECT_EQ(combined.front().material, 6);
    EXPECT_EQ(combined.back().length, 15.0);
    EXPECT_EQ(combined.back().pieces, 2.5);
    EXPECT_EQ(combined.back().angle, 0.0);
}

// Keeps the detail and flat sheet files open for the whole of each test, so the tests can call the
// flatsheets functions directly. Their results build up in the global flatsheet_state, which must
// be emptied between cases.
class FlatSheetTest : public ReportTest {
protected:
    // Detail materials 1 to 12: 18 in strips of material i, and flat sheets
    // 0 to 11, 48 in wide.
    void SetUp() override
    {
        ReportTest::SetUp();
        std::vector<DETAIL_REC> details;
        for (int i = 1; i <= 12; ++i) {
            DETAIL_REC d;
            d.id = static_cast<std::int16_t>(i);
            d.description = "STRIP " + std::to_string(i);
            // The last material is 5 ft wide, more than the 4 ft of a sheet, for the case of a
            // strip that does not fit.
            d.width = i == 12 ? 5.0 : 1.5;
            details.push_back(d);
        }
        detail_list().records = details;
        detail_list().loaded = true;
        write_detaillist();
        free_detail_list();
        std::vector<FLATSHEETS_REC> sheets;
        for (int i = 0; i < 12; ++i) {
            FLATSHEETS_REC s;
            s.id = static_cast<std::int16_t>(i);
            s.description = "SHEET " + std::to_string(i);
            s.cost = 10.0;
            sheets.push_back(s);
        }
        flatsheets_list().records = sheets;
        write_flatsheets_list();
        free_flatsheets_list();
        // Comes after both catalogues are written and freed, so the files opened here hold the
        // test's records.
        opn_detail();
        open_flatsheets_file();
        flatsheets_init();
    }
    void TearDown() override
    {
        // Empties the state a test leaves behind before the files are closed.
        flatsheets_init();
        close_flatsheets_file();
        cls_detail();
        ReportTest::TearDown();
    }
    // Adds up the strips on the sheets of one material. A FLATSHEET_SHEET is a cutting pattern, so
    // its counts are multiplied by the number of sheets cut that way. The index is the place in
    // the state's list and not the flat sheet's id.
    static int strips(int material_index)
    {
        int n = 0;
        for (const FLATSHEET_SHEET& s : flatsheet_state().sheets[material_index])
            for (int c : s.counts)
                n += c * s.multiplicity;
        return n;
    }
};

TEST_F(FlatSheetTest, ThreeStripsOnFourFootSheetsMakeTwoPatterns)
{
    options(RPT_COVERAGE_BY_SECTION, RPT_TYPE_CUTLIST, RPT_FLAG_FLATSHEETS);
    // Two strips of 1.5 ft take 3 ft of the sheet, and the 1 ft left is too narrow for the third.
    // It goes on a second sheet, which makes two patterns.
    ASSERT_EQ(flatsheets_add(0, {{1, 30.0, 3.0, 45.0}}, 0), 1);
    EXPECT_EQ(flatsheets_add(-1, {{1, 30.0, 3.0, 45.0}}, 0), 0);
    ASSERT_EQ(flatsheets_compute(0), 1);
    // The -1 shows that flatsheets_write sets the amounts itself; for a cut list the cost is 0.
    double cost = -1, bid = -1;
    std::vector<std::string> lines = written([&](std::FILE* f) { EXPECT_EQ(flatsheets_write(f, cost, bid), 1); });
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "", "FLAT SHEET                         UNITS                ORDER INFO",
                         "SHEET 0                             2 SHEETS            " + std::string(20, ' '),
                         "1 SHEET @ ((2 PIECES OF 18.00\"))", "1 SHEET @ ((1 PIECE OF 18.00\"))"}));
    EXPECT_EQ(cost, 0.0);
}

TEST_F(FlatSheetTest, PiecesAtTwoAnglesRoundUpEachOrTogether)
{
    // Rounded up by angle, 2.2 and 2.3 are 3 strips each, 6 in all. Combined they are 4.5 and need
    // only 5.
    const DetailList two_angles{{1, 10.0, 2.2, 30.0}, {1, 10.0, 2.3, 60.0}};
    const struct {
        int combine;
        int strips;
    } cases[] = {{0, 6}, {1, 5}};
    for (const auto& c : cases) {
        // Without this the strips of the case before would still be counted.
        flatsheets_init();
        flatsheets_add(0, two_angles, c.combine);
        ASSERT_EQ(flatsheets_compute(c.combine), 1);
        EXPECT_EQ(strips(0), c.strips) << c.combine;
    }
    // A strip wider than its sheet takes a sheet of its own.
    flatsheets_init();
    flatsheets_add(0, {{12, 10.0, 2.0, 0.0}}, 0);
    ASSERT_EQ(flatsheets_compute(0), 1);
    // Both wide strips need the same pattern, so there is one entry with a multiplicity of 2. Its
    // remaining width is negative, 4 - 5 ft.
    ASSERT_EQ(flatsheet_state().sheets[0].size(), 1u);
    EXPECT_EQ(flatsheet_state().sheets[0].front().multiplicity, 2);
    EXPECT_LT(flatsheet_state().sheets[0].front().remaining, 0.0);
    flatsheets_init();
    // With nothing added there is nothing to compute, and the result says so.
    EXPECT_EQ(flatsheets_compute(0), 0);
}

TEST_F(FlatSheetTest, AnEleventhMaterialIsLeftOutWithTheWarning)
{
    options(RPT_COVERAGE_BY_SECTION, RPT_TYPE_PRICE);
    // Detail ids start at 1 and flat sheet ids at 0, so strip m + 1 is paired with sheet m.
    for (int m = 0; m < 11; ++m)
        flatsheets_add(m, {{m + 1, 10.0, 1.0, 0.0}}, 0);
    ASSERT_EQ(flatsheet_state().materials.size(), 10u);
    ASSERT_EQ(flatsheets_compute(0), 1);
    EXPECT_EQ(strips(0), 1);  // the first material keeps only its own strip
    double cost = 0, bid = 0;
    written([&](std::FILE* f) { flatsheets_write(f, cost, bid); });
    // Ten materials with one sheet each at 10.00; the eleventh adds nothing.
    EXPECT_DOUBLE_EQ(cost, 100.0);
    // The warning is held back until flatsheets_free, so it is queued only here. An earlier box
    // would have come up unexpected.
    msgbox_script::expect(IDOK, "Warning: Flat Sheets not computed properly due to memory allocation error.");
    flatsheets_free();
    EXPECT_EQ(msgbox_script::pending(), 0u);
}

TEST_F(ReportTest, ReportHeadersDialogEditsTheList)
{
    // The window class of the grid must be registered before the dialog that contains one is
    // created.
    register_spreadsheet_class(nullptr);
    auto& drv = test::driver();
    drv.expect_dialog("ReportHeadersDlg", [](test::DialogModal& d) {
        SSDATA* sheet = spreadsheet_data(d.item(200));
        ASSERT_NE(sheet, nullptr);
        ASSERT_EQ(sheet->rows, 4);  // the defaults
        EXPECT_STREQ(sheet->cell(3, 1), "%FILENAME");
        // Button 101 adds a row at the end and makes it the current one, as the typed title below
        // lands there.
        d.click(101);
        ASSERT_EQ(sheet->rows, 5);
        // Typed into the new row: the current cell through the grid's editor.
        SetWindowTextA(spreadsheet_edit(d.item(200)), "JOB NUMBER");
        // The title is still in the grid's editor when button 100 is pressed, while the name is
        // set in the cell directly. The saved row must contain both.
        set_sscell(*sheet, 4, 1, "%COMPANYNAME");
        d.click(100);
    });
    EXPECT_EQ(reportheaders_dlg(nullptr, 0), 1);
    EXPECT_EQ(drv.pending(), 0u);
    // Loads the list afresh from where it is stored, so the checks see what the dialog saved and
    // not what it left in memory.
    reportheaders_list_initialize();
    ASSERT_EQ(reportheaders_list().size(), 5u);
    EXPECT_EQ(reportheaders_list().back().title, "JOB NUMBER");
    EXPECT_EQ(reportheaders_list().back().name, "%COMPANYNAME");
    reportheaders_list_store(0);

    // A deletion then Cancel keeps the stored list.
    drv.expect_dialog("ReportHeadersDlg", [](test::DialogModal& d) {
        // 102 deletes a row and 103 cancels the dialog.
        d.click(102);
        d.click(103);
    });
    // The result is 1 after Cancel as well, so it does not tell whether anything was saved; the
    // reloaded list does.
    EXPECT_EQ(reportheaders_dlg(nullptr, 0), 1);
    reportheaders_list_initialize();
    EXPECT_EQ(reportheaders_list().size(), 5u);
    reportheaders_list_store(0);
}
