// Export Materials Database run headless: the exchange files against
// hand-written text, the folder as typed, and the refusals.
#include <filesystem>
#include <fstream>
#include <string>

#include "app/exchange/matinout.h"
#include "materials/details.h"
#include "materials/extras.h"
#include "materials/items.h"
#include "materials/matexport.h"
#include "materials/metpan.h"
#include "materials/tileshingle.h"
#include "model/dirs.h"
#include "model/units.h"
#include "platform/msgbox.h"
#include "tests/app/matinout_fixture.h"

namespace {

// Adds to the import and export fixture a way to read an exported file back as text, and a panel
// whose values make each field of its lines recognisable.
class MatExport : public MatInOutTest {
protected:
    std::string exported(const std::string& name) const { return read_file(out_ + "/" + name); }
    // The RIB panel of the format example, with a tile interval of interval inches.
    static void stock_rib(double interval)
    {
        METPAN_REC rib;
        rib.id = 3;
        // The comma is there on purpose: it separates fields in the exchange file, so the export
        // has to turn it into a colon.
        rib.description = "RIB, 36";
        rib.unit = 'L';
        // Supplier and color share one packed field, so each part is set by its own call and must
        // leave the other alone.
        pack_supplier_color(&rib.supplier_color, SC_SUPPLIER, 2);
        pack_supplier_color(&rib.supplier_color, SC_COLOR, 8);
        rib.size_count = 1;
        PANEL_SIZE& s = rib.sizes[0];
        s = PANEL_SIZE{};
        s.width = 3;
        s.eff_width = 3;
        s.length = 40;
        // The sign carries the round-up choice: -6 is exported as 6.000000 with N, and 6 as the
        // same number with Y.
        s.tile_interval = interval;
        s.cost = 2;
        s.markup = 0.25;
        s.order_info = "RIB-36";
        rib.accessory_count = 1;
        rib.accessory_ids[0] = 4;
        rib.accessory_qty[0] = 2;
        rib.accessory_unit[0] = 'S';
        metpan_list().records = {rib};
        metpan_list().loaded = true;
        write_metpanlist();
        // Freeing the list after the write makes the export take the panel from the file and not
        // from memory.
        free_metpan_list();
    }
};

TEST_F(MatExport, APanelIsWrittenFieldForFieldWithCrLf)
{
    stock({2}, {4}, {});
    stock_rib(-6);
    drv.expect_msgbox(IDOK, "Materials Database has been successfully exported.");
    EXPECT_EQ(run_export(out_), 1);
    // The head line ends with the number of size lines and item lines that follow, here 1 and 1.
    // The order is head, sizes, items.
    EXPECT_EQ(exported("METPAN.TXT"),
              "3,RIB: 36,L,2,8,1,1\r\n"
              "3.000000,3.000000,40.000000,0.000000,A,0.000000,S,6.000000,N,0.000000,2.000000,0.250000,RIB-36\r\n"
              "4,2.000000,S\r\n");
    EXPECT_EQ(exported("ITEM.TXT"), "4,Item 4,,D,2,2.000000,0.000000,\r\n");
    // A supplier takes five lines: id and name, three address lines, then phone and fax separated
    // by a comma.
    EXPECT_EQ(exported("SUPPLIER.TXT"), "2,Supplier 2\r\n\r\n\r\n\r\n,\r\n");

    // Round up on, a supplier address with a comma, metric display, a
    // folder typed with a trailing separator.
    stock_rib(6);
    load_supplier_list();
    supplier_list().records[0].address1 = "1 MAIN ST, SUITE 2";
    write_supplierlist();
    free_supplier_list();
    // With metric display on, lengths are written in metres: 3 feet become 0.9144 and 40 feet
    // become 12.192.
    set_metric(1);
    drv.expect_msgbox(IDOK, "Materials Database has been successfully exported.");
    EXPECT_EQ(run_export(out_ + "/"), 1);
    // The setting is global and would change the numbers of whatever runs next, so it is put back
    // at once.
    set_metric(0);
    const std::string panel = exported("METPAN.TXT");
    EXPECT_NE(panel.find("0.914400,0.914400,12.192000,"), std::string::npos) << panel;
    EXPECT_NE(panel.find(",Y,"), std::string::npos) << panel;
    EXPECT_EQ(exported("SUPPLIER.TXT"), "2,Supplier 2\r\n1 MAIN ST, SUITE 2\r\n\r\n\r\n,\r\n");
}

TEST_F(MatExport, EveryKindHasItsLines)
{
    stock({2}, {4}, {});
    TILESHINGLE_REC slate;
    slate.id = 1;
    slate.description = "SLATE";
    // The codes are exported as letters: step action 0 as A, reuse 1 as Y, cost unit 2 as S and
    // item unit 1 as L. The sizes of 36, 12 and 18 are the record's own defaults.
    slate.step_action = 0;
    slate.reuse_extra = 1;
    slate.cost_unit = 2;
    slate.cost = 1.5;
    slate.accessory_count = 1;
    slate.accessory_ids[0] = 4;
    slate.accessory_qty[0] = 3;
    slate.accessory_unit[0] = 1;
    tileshingle_list().records = {slate};
    tileshingle_list().loaded = true;
    write_tileshingle_list();
    free_tileshingle_list();
    open_extrasfile(1, 1);
    // The version goes in first; the records follow it in the file.
    put_extras_version(1);
    EXTRA_REC crane;
    crane.description = "Crane, big";
    crane.unit = "Hours";
    crane.cost = 125.5;
    // The quantity has no field in the exchange line, so the 3 does not appear in the expected
    // text.
    crane.quantity = 3;
    put_extrarec(0, crane, 1);
    close_extrasfile(1);
    drv.expect_msgbox(IDOK, "successfully exported");
    EXPECT_EQ(run_export(out_), 1);
    EXPECT_EQ(exported("SHINGLES.TXT"),
              "1,SLATE,36.000000,12.000000,18.000000,A,Y,0.000000,1,S,1.500000,0.000000,-1,-1,,1\r\n"
              "4,3.000000,L\r\n");
    EXPECT_EQ(exported("EXTRAS.TXT"), "Crane: big,Hours,125.500000,0.000000,\r\n");
    // The defaults of the other files.
    EXPECT_EQ(exported("FLATSHTS.TXT"), "0,Default Flat Sheet,48.000000,120.000000,0.000000,0.000000,-1,\r\n");
    EXPECT_EQ(exported("DTLTYPE.TXT").substr(0, 16), "0,Ridge,R,Ridge,");
    EXPECT_EQ(exported("DETAIL.TXT").substr(0, 17), "0,Default Detail,");
}

TEST_F(MatExport, AnEmptyDatabaseGivesEightEmptyFiles)
{
    stock({}, {}, {});
    // Details, detail types and flat sheets come with default records, as the previous test shows,
    // so lists without records have to be written explicitly to get empty exports.
    detail_list().records.clear();
    detail_list().loaded = true;
    write_detaillist();
    free_detail_list();
    detailtype_list().records.clear();
    detailtype_list().loaded = true;
    write_detailtype_list();
    free_detailtype_list();
    flatsheets_list().records.clear();
    flatsheets_list().loaded = true;
    write_flatsheets_list();
    free_flatsheets_list();
    tileshingle_list().records.clear();
    tileshingle_list().loaded = true;
    write_tileshingle_list();
    free_tileshingle_list();
    drv.expect_msgbox(IDOK, "successfully exported");
    EXPECT_EQ(run_export(out_), 1);
    for (const char* name : {"METPAN.TXT", "SHINGLES.TXT", "DETAIL.TXT", "ITEM.TXT", "SUPPLIER.TXT", "DTLTYPE.TXT",
                             "FLATSHTS.TXT", "EXTRAS.TXT"}) {
        // A kind without records still gets its file; the file is not left out.
        ASSERT_TRUE(std::filesystem::exists(out_ + "/" + name)) << name;
        EXPECT_EQ(exported(name), "") << name;
    }
}

TEST_F(MatExport, RefusalsWriteNothingOrClaimNoSuccess)
{
    stock({2}, {4}, {});
    // A missing folder.
    drv.expect_msgbox(IDOK, "Export Materials Database Directory Does Not Exist.");
    EXPECT_EQ(run_export(out_ + "/missing"), 0);
    EXPECT_TRUE(std::filesystem::is_empty(out_));
    // Cancel.
    drv.expect_dialog("Export Materials Database", [](test::DialogModal& d) { d.click(IDC_MATINOUT_CANCEL); });
    // Cancel gives the same result as a refusal, 0, but without a message.
    EXPECT_EQ(matinout_export_fn(nullptr), 0);
    EXPECT_TRUE(std::filesystem::is_empty(out_));
    // METPAN.TXT cannot be made: the others are written, no success.
    std::filesystem::create_directory(out_ + "/METPAN.TXT");
    // A directory of that name makes the open for writing fail. The result is 0, although the
    // seven other kinds are still exported.
    drv.expect_msgbox(IDOK, "METPAN.TXT - Couldn't Open File.");
    EXPECT_EQ(run_export(out_), 0);
    for (const char* name : {"SHINGLES.TXT", "DETAIL.TXT", "ITEM.TXT", "SUPPLIER.TXT", "DTLTYPE.TXT", "FLATSHTS.TXT",
                             "EXTRAS.TXT"})
        EXPECT_TRUE(std::filesystem::is_regular_file(out_ + "/" + name)) << name;
}

}  // namespace
