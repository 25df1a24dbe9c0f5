// Listings printed on the "PDF File" printer and read back with
// pdftotext: the Metal Panels page's Print and the section summary.
#include <memory>
#include <string>
#include <vector>

#include "app/exchange/materialsdlg.h"
#include "materials/details.h"
#include "materials/extras.h"
#include "materials/items.h"
#include "materials/tileshingle.h"
#include "materials/tilepage.h"
#include "platform/msgbox.h"
#include "materials/metpan.h"
#include "model/dirs.h"
#include "model/secinfo.h"
#include "model/sections.h"
#include "model/settings.h"
#include "output/listings.h"
#include "output/printing.h"
#include "platform/gdi/fonts.h"
#include "platform/winspool.h"
#include "tests/app/materials_fixture.h"
#include "tests/support/pdf_tools.h"
#include "tests/support/message_boxes.h"
#include "tests/support/print_env.h"

namespace {

// Each test puts its data in the material files or the section lists, prints, and reads the result
// through printed(), which needs exactly one document in the print directory. The fixture switches
// to the FreeType font engine, installs the output code and points the report printer at that
// directory. Settings, section lists and project name are global, so TearDown puts them back or
// empties them before the base class takes its own directory down.
class MaterialsPrint : public MaterialsEditorTest {
protected:
    void SetUp() override
    {
        MaterialsEditorTest::SetUp();
        gdi::set_font_engine(gdi::FontEngineKind::FreeType);
        env = std::make_unique<PrintEnvironment>();
        output_install();
        test::pass_saved_pdf_boxes(env->documents());
        // The whole settings record is copied before the first change and assigned back in
        // TearDown, so a test may overwrite a field, such as the company name, without restoring
        // it.
        saved = program_settings();
        // The value has three comma-separated parts, and the last is the directory where the
        // printed files land. printed() looks in that same directory, so the two must stay in
        // step.
        program_settings().report_printer = "PDF File,PDF," + env->documents();
        program_settings().companylogo.clear();
    }
    void TearDown() override
    {
        program_settings() = saved;
        free_sectlist();
        free_inflist();
        program_dirs().project_name.clear();
        env.reset();
        gdi::set_font_engine(gdi::FontEngineKind::Builtin);
        MaterialsEditorTest::TearDown();
    }
    // The pages of the one document printed so far.
    std::vector<std::string> printed() const
    {
        // The count is checked with EXPECT because ASSERT needs a function returning void. With no
        // file the result is an empty list, so back() is not reached and the caller's own check of
        // the page count fails instead.
        const auto files = PrintEnvironment::files(env->documents());
        EXPECT_EQ(files.size(), 1u);
        return files.empty() ? std::vector<std::string>{} : pdf_page_texts(env->documents() + "/" + files.back());
    }
    static bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

    std::unique_ptr<PrintEnvironment> env;
    PROGRAM_SETTINGS saved;
};

TEST_F(MaterialsPrint, TheMetalPanelsPagePrintsItsListing)
{
    stock({2}, {1, 4}, {});
    METPAN_REC rib;
    rib.id = 1;
    rib.description = "RIB PANEL";
    // Supplier and colour share one packed field, so each call fills in its own half and both are
    // needed.
    pack_supplier_color(&rib.supplier_color, SC_SUPPLIER, 2);
    pack_supplier_color(&rib.supplier_color, SC_COLOR, 8);
    // Sizes are held in feet, while the listing shows the width in inches: 2 by 20 prints as 24.0"
    // X 20.0' and 3 by 40 as 36.0" X 40.0'.
    rib.size_count = 2;
    rib.sizes[0].width = 2;
    rib.sizes[0].length = 20;
    rib.sizes[1].width = 3;
    rib.sizes[1].length = 40;
    for (auto& s : rib.sizes) {
        s.cost = 2;
        s.markup = 0.25;
    }
    rib.accessory_count = 1;
    rib.accessory_ids[0] = 4;
    rib.accessory_qty[0] = 1;
    // This panel is given no sizes, which makes the listing print its error line in place of a
    // size.
    METPAN_REC bare;
    bare.id = 2;
    bare.description = "BARE PANEL";
    metpan_list().records = {rib, bare};
    // The records were assigned by hand rather than loaded, so the flag is set by hand as well.
    // After writing, the list is freed so that the editor starts from the file and not from these
    // records.
    metpan_list().loaded = true;
    write_metpanlist();
    free_metpan_list();
    // The handler is registered first because materials_fn returns only once the sheet is closed.
    // The sheet opens on the Metal Panels page, which has a Print button id of its own, and Cancel
    // afterwards shows that printing needs no save.
    drv.expect_dialog("Setup Materials Database", [](test::DialogModal& d) {
        d.click(IDC_MAT_PRINT_METPAN);
        d.click(IDCANCEL);
    });
    materials_fn(nullptr);
    const auto pages = printed();
    ASSERT_EQ(pages.size(), 1u);
    const std::string& p = pages[0];
    EXPECT_TRUE(contains(p, "METAL PANEL DATA")) << p;
    EXPECT_TRUE(contains(p, "-------")) << p;
    EXPECT_TRUE(contains(p, "RIB PANEL")) << p;
    EXPECT_TRUE(contains(p, "24.0\" X 20.0'")) << p;
    EXPECT_TRUE(contains(p, "36.0\" X 40.0'")) << p;
    EXPECT_TRUE(contains(p, "2.00      0.25")) << p;
    EXPECT_TRUE(contains(p, "Item 4")) << p;
    EXPECT_TRUE(contains(p, "BARE PANEL")) << p;
    EXPECT_TRUE(contains(p, "Error - No panel size specified")) << p;
}

// Every page's Print: a listing of its rows under its title.
TEST_F(MaterialsPrint, EveryPagePrintsItsRows)
{
    stock({2}, {1, 4}, {});
    SUPPLIER_REC supplier;
    supplier.id = 3;
    supplier.company = "ROOF SUPPLY";
    supplier.address1 = "1 MAIN ST";
    supplier.address3 = "SPRINGFIELD";
    supplier.phone = "555-0100";
    // The list is loaded before the push so that writing it back keeps the stocked supplier 2
    // beside the new one.
    load_supplier_list();
    supplier_list().records.push_back(supplier);
    write_supplierlist();
    free_supplier_list();
    TILESHINGLE_REC slate;
    slate.id = 1;
    slate.description = "SLATE";
    slate.reuse_extra = 1;
    slate.cost_unit = 4;
    slate.accessory_count = 2;
    slate.accessory_ids[0] = 9;  // an item that is gone
    slate.accessory_ids[1] = 4;
    // The copy takes over slate's accessory ids, but a count of 0 makes them unused. The check
    // below that "Item 4" is printed once depends on this.
    TILESHINGLE_REC shake = slate;
    shake.id = 2;
    shake.description = "SHAKE";
    shake.reuse_extra = 0;
    shake.cost_unit = 2;
    shake.accessory_count = 0;
    tileshingle_list().records = {slate, shake};
    tileshingle_list().loaded = true;
    write_tileshingle_list();
    free_tileshingle_list();
    open_extrasfile(1, 1);
    put_extras_version(1);
    EXTRA_REC crane;
    crane.description = "Crane";
    crane.unit = "Hours";
    crane.cost = 125.5;
    put_extrarec(0, crane, 1);
    close_extrasfile(1);

    struct Case {
        int page;
        std::vector<std::string> shown;
    };
    // Page 0 is missing because the test above covers it. Rows such as "Default Detail" and
    // "Default Flat Sheet" are not written by this test; they are the ones the editor supplies
    // itself.
    const Case cases[] = {
        {1, {"TILE/SHINGLE DATA", "SLATE", "Yes", "Bundle", "SHAKE", "No", "Sqr Ft", "Item 4"}},
        {2, {"DETAIL DATA", "Default Detail"}},
        {3, {"ITEM DATA", "Item 1", "Item 4"}},
        {4, {"SUPPLIER DATA", "Supplier 2", "ROOF SUPPLY", "1 MAIN ST", "SPRINGFIELD", "Phone: 555-0100"}},
        {5, {"DETAIL TYPE DATA", "High Eave", "Dark Blue"}},
        {6, {"FLAT SHEETS DATA", "Default Flat Sheet"}},
        {7, {"EXTRAS DATA", "Crane", "Hours", "125.5"}},
    };
    for (const Case& c : cases) {
        drv.expect_dialog("Setup Materials Database", [&](test::DialogModal& d) {
            d.show_page(c.page);
            d.click(IDC_MAT_PRINT);
            d.click(IDCANCEL);
        });
        materials_fn(nullptr);
        const auto pages = printed();
        ASSERT_EQ(pages.size(), 1u) << c.page;
        for (const std::string& part : c.shown)
            EXPECT_TRUE(contains(pages[0], part)) << c.page << " " << part << "\n" << pages[0];
        if (c.page == 1) {
            // Equal first and last positions mean a single occurrence. Two failed searches would
            // compare equal too, but the loop above has already required the text to be there.
            EXPECT_EQ(pages[0].find("Item 4"), pages[0].rfind("Item 4"));  // once: item 9 is left out
        }
        if (c.page == 4) {
            EXPECT_EQ(pages[0].find("Phone:"), pages[0].rfind("Phone:"));  // only where set
            EXPECT_FALSE(contains(pages[0], "Fax:"));
        }
        // printed() accepts only one document, so each round clears the directory for the next,
        // and the last round clears it for the print after the loop.
        for (const std::string& f : PrintEnvironment::files(env->documents()))
            std::remove((env->documents() + "/" + f).c_str());
    }

    // A tile width of 0: the listing takes the corrected width, the cell keeps 0.
    drv.expect_dialog("Setup Materials Database", [&](test::DialogModal& d) {
        d.show_page(1);
        HWND grid = grid_of(d.page());
        type_cell(d, grid, 0, TS_WIDTH, "0");
        // Both boxes must be expected before the click, as they come up while Print is running.
        // The width goes from 0 to 12, and only against that corrected width is the step judged.
        drv.expect_msgbox(IDOK, "Bad Width Was Reset.");
        drv.expect_msgbox(IDOK, "Bad Step Was Reset.");  // 18 is more than half of 12
        d.click(IDC_MAT_PRINT);
        EXPECT_EQ(sheet_of(grid).cell(0, TS_WIDTH), std::string("0"));
        d.click(IDCANCEL);
    });
    materials_fn(nullptr);
    const auto pages = printed();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(contains(pages[0], "SLATE                  12.0")) << pages[0];
}

// A project in memory: the root, a 40 x 20 ft hip roof in 3 ft by 40 ft
// panels laid from the left with a dormer in it, and a chain of two
// sections whose first has a 13-letter name.
void build_sections()
{
    // Sections are linked by number, and each number equals the section's place in the list, so
    // the list must start empty.
    free_sectlist();
    free_inflist();
    program_dirs().project_name = "Job";
    auto section = [](int number, const char* name, char kind) {
        auto node = std::make_unique<SECT_NODE>();
        node->rec.number = static_cast<std::int16_t>(number);
        node->rec.kind = kind;
        std::snprintf(node->rec.name, sizeof node->rec.name, "%s", name);
        sec_list().push_back(std::move(node));
        // Each node has its own heap allocation, so the returned pointer stays good while later
        // sections are added.
        return &sec_list().back()->rec;
    };
    INF_REC inf = default_inf_rec();
    const int plain = inf_append(inf);
    inf.panel_width = 3;
    inf.panel_length = 40;
    inf.partial_panel = 1;
    const int hip_inf = inf_append(inf);
    SECT_REC* root = section(0, "PROJECT", SK_REGULAR);
    SECT_REC* hip = section(1, "HIP", SK_REGULAR);
    SECT_REC* first = section(2, "ABCDEFGHIJKLM", SK_REGULAR);
    SECT_REC* second = section(3, "CHAINED", SK_REGULAR);
    SECT_REC* dormer = section(4, "DORM", SK_DORMER);
    root->info_index = static_cast<std::int16_t>(plain);
    // The links make HIP and the two chained sections siblings under the root, with the dormer as
    // HIP's child. CHAINED is both sibling and successor of section 2, and its prev_connected is
    // what marks it as not the first of its chain.
    root->first_child = 1;
    hip->info_index = static_cast<std::int16_t>(hip_inf);
    hip->next_sibling = 2;
    hip->first_child = 4;
    first->info_index = static_cast<std::int16_t>(plain);
    first->next_sibling = 3;
    first->next_connected = 3;
    second->info_index = static_cast<std::int16_t>(plain);
    second->prev_connected = 2;
    dormer->info_index = static_cast<std::int16_t>(plain);
}

TEST_F(MaterialsPrint, TheSectionSummaryListsTheFirstSectionOfEachChain)
{
    build_sections();
    program_settings().cmpnyname = "ACME ROOFING AND SHEET METAL OF THE GREAT LAKES";  // 46 letters
    secsumm_rep(0);
    const auto pages = printed();
    ASSERT_FALSE(pages.empty());
    std::string all;
    for (const auto& p : pages)
        all += p;
    EXPECT_TRUE(contains(all, "SECTION SUMMARY")) << all;
    EXPECT_TRUE(contains(all, "PROJECT: JOB")) << all;
    // The company name is cut after 39 characters, so "GREAT" ends as "GRE". The next check would
    // catch a cut one letter later.
    EXPECT_TRUE(contains(all, "ACME ROOFING AND SHEET METAL OF THE GRE ")) << all;
    EXPECT_FALSE(contains(all, "ACME ROOFING AND SHEET METAL OF THE GREA")) << all;
    EXPECT_TRUE(contains(all, "HIP              0   36.00   40.00    0.00   -1   V    Left")) << all;
    // A 13-letter section name is shortened to its first 10 letters and three dots, which again
    // fill 13 places.
    EXPECT_TRUE(contains(all, "ABCDEFGHIJ...")) << all;
    EXPECT_FALSE(contains(all, "ABCDEFGHIJK")) << all;
    EXPECT_FALSE(contains(all, "CHAINED")) << all;
    // The trailing blank limits the search to the section's name, so a longer word beginning with
    // the same letters does not count.
    EXPECT_FALSE(contains(all, "DORM ")) << all;
}

TEST_F(MaterialsPrint, TheExpandedSectionSummaryPutsEachBlockOnAPage)
{
    build_sections();
    secsumm_rep(1);
    const auto pages = printed();
    // This has to be an ASSERT, since the loop below indexes five pages.
    ASSERT_EQ(pages.size(), 5u);
    const char* columns[5] = {"GRID", "WASTE", "SUBSTRTE", "VALLEY", "FASTENER"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(contains(pages[static_cast<std::size_t>(i)], "SECTION SUMMARY")) << i;
        EXPECT_TRUE(contains(pages[static_cast<std::size_t>(i)], "PROJECT: JOB")) << i;
        EXPECT_TRUE(contains(pages[static_cast<std::size_t>(i)], columns[i])) << i;
    }
}

}  // namespace
