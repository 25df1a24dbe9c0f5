// The material link sweep.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "materials/details.h"
#include "materials/items.h"
#include "materials/linksweep.h"
#include "materials/metpan.h"
#include "materials/tileshingle.h"
#include "platform/msgbox.h"
#include "platform/win32.h"
#include "tests/materials/fixture.h"

namespace {

// Each test edits the in-memory vectors that SetUp fills, then calls write_all to put them on
// disk, and only then runs the sweep. The copies in before show afterwards which bytes the sweep
// changed.
class LinkSweep : public MaterialsTest {
protected:
    // Suppliers 1 and 2, items 7 and 8, detail types 0 and 1, and one
    // record of each swept file that needs no repair.
    void SetUp() override
    {
        MaterialsTest::SetUp();
        for (int id : {1, 2}) {
            SUPPLIER_REC s;
            s.id = static_cast<std::int16_t>(id);
            supplier_list().records.push_back(s);
        }
        write_supplierlist();
        for (int id : {7, 8}) {
            ITEM_REC i;
            i.id = static_cast<std::int16_t>(id);
            item_list().records.push_back(i);
        }
        write_itemlist();
        DETAILTYPE_REC t;
        t.id = 0;
        DETAILTYPE_REC u;
        u.id = 1;
        detailtype_list().records = {t, u};
        write_detailtype_list();

        METPAN_REC p;
        p.id = 0;
        pack_supplier_color(&p.supplier_color, SC_SUPPLIER, 2);
        set_accessories(p, {7, 8});
        metpans = {p};
        DETAIL_REC d;
        d.id = 0;
        d.supplier = 1;
        d.detail_type = 1;
        set_accessories(d, {8});
        details = {d};
        FLATSHEETS_REC f;
        f.id = 0;
        // -1 stands for no supplier, so this record is valid and needs no repair.
        f.supplier = -1;
        FLATSHEETS_REC g;
        g.id = 1;
        g.supplier = 2;
        flats = {f, g};
        TILESHINGLE_REC s;
        s.id = 0;
        set_accessories(s, {7});
        tiles = {s};
    }

    // Gives each slot its own quantity and letter, so a test can tell which slot an entry came
    // from: slot 0 gets 10.0 and 'A', slot 2 gets 12.0 and 'C'. The ids must fit the record's
    // fixed arrays.
    template <class Rec>
    static void set_accessories(Rec& rec, std::vector<int> ids)
    {
        rec.accessory_count = static_cast<std::int16_t>(ids.size());
        for (std::size_t k = 0; k < ids.size(); ++k) {
            rec.accessory_ids[k] = static_cast<std::int16_t>(ids[k]);
            rec.accessory_qty[k] = 10.0 + static_cast<double>(k);
            rec.accessory_unit[k] = static_cast<typename decltype(rec.accessory_unit)::value_type>('A' + k);
        }
    }

    // Writes the four swept files and rebuilds the colour list.
    void write_all()
    {
        metpan_list().records = metpans;
        write_metpanlist();
        detail_list().records = details;
        write_detaillist();
        flatsheets_list().records = flats;
        write_flatsheets_list();
        tileshingle_list().records = tiles;
        write_tileshingle_list();
        // Copied after the writes and before any sweep, as the reference for later comparisons.
        for (auto name : {"METPAN.M73", "DETAIL.M72", "FLATSHTS.M95", "SHINGLES.M98"})
            before[name] = bytes_of(name);
        // Emptied so that the sweep starts from the files and not from lists left over from
        // writing.
        free_metpan_list();
        free_detail_list();
        free_flatsheets_list();
        free_tileshingle_list();
        ASSERT_EQ(build_detailcolor_list(), 1);
    }

    std::vector<METPAN_REC> metpans;
    std::vector<DETAIL_REC> details;
    std::vector<FLATSHEETS_REC> flats;
    std::vector<TILESHINGLE_REC> tiles;
    std::map<std::string, std::string> before;
};

}  // namespace

TEST_F(LinkSweep, NothingToRepairShowsNothingAndRewritesNothing)
{
    write_all();
    check_material_links();
    EXPECT_TRUE(msgbox_script::shown().empty());
    for (const auto& [name, bytes] : before)
        EXPECT_EQ(bytes_of(name), bytes) << name;
    // A handle of -1 means closed: the sweep must not leave the files it looked things up in open.
    EXPECT_EQ(supplier_file_handle(), -1);
    EXPECT_EQ(item_file_handle(), -1);
    EXPECT_EQ(metpan_file_handle(), -1);
}

TEST_F(LinkSweep, MissingReferencesAreResetOncePerFile)
{
    METPAN_REC p = metpans[0];
    p.id = 1;
    // The missing 99 sits between two good ids, so item 8 has to move from slot 2 to slot 1.
    set_accessories(p, {7, 99, 8});
    // This 5 is a colour, not a supplier, so it must survive although no supplier 5 exists.
    pack_supplier_color(&p.supplier_color, SC_COLOR, 5);
    METPAN_REC q = metpans[0];
    q.id = 2;
    pack_supplier_color(&q.supplier_color, SC_SUPPLIER, 5);  // no supplier 5
    pack_supplier_color(&q.supplier_color, SC_COLOR, 3);
    metpans.push_back(p);
    metpans.push_back(q);
    DETAIL_REC d = details[0];
    d.id = 1;
    d.supplier = 12;
    d.detail_type = 6;  // deleted type
    // Two missing ids in a row at the front check that dropping one does not skip the next; item 7
    // moves from slot 2 to slot 0.
    set_accessories(d, {99, 98, 7});
    details.push_back(d);
    flats[1].supplier = 12;
    TILESHINGLE_REC t = tiles[0];
    t.id = 1;
    pack_supplier_color(&t.supplier_color, SC_SUPPLIER, 40);
    set_accessories(t, {8, 50});
    tiles.push_back(t);
    write_all();

    // Two metal panel records are bad, yet one box is expected for the file.
    msgbox_script::expect(IDOK, "Bad Metal Panel Data Was Reset.");
    msgbox_script::expect(IDOK, "Bad Detail Data Was Reset.");
    msgbox_script::expect(IDOK, "Bad Flat Sheets Data Was Reset.");
    msgbox_script::expect(IDOK, "Bad Tile/Shingle Data Was Reset.");
    check_material_links();

    std::string m = bytes_of("METPAN.M73");
    // A 4-byte version header, then three records of 2272 bytes.
    ASSERT_EQ(m.size(), 4u + 3u * 2272u);
    EXPECT_EQ(m.substr(0, 4 + 2272), before["METPAN.M73"].substr(0, 4 + 2272));
    std::string r1 = m.substr(4 + 2272, 2272);
    // The count is at 1940, followed by 2-byte ids from 1942; quantities of 8 bytes start at 2002
    // and one-byte letters at 2242.
    EXPECT_EQ(raw_i16(r1, 1940), 2);
    EXPECT_EQ(raw_i16(r1, 1942), 7);
    EXPECT_EQ(raw_i16(r1, 1944), 8);
    EXPECT_EQ(raw_f64(r1, 2002), 10.0);
    EXPECT_EQ(raw_f64(r1, 2010), 12.0);  // the quantity and letter moved with item 8
    EXPECT_EQ(raw_byte(r1, 2242), 'A');
    EXPECT_EQ(raw_byte(r1, 2243), 'C');
    EXPECT_EQ(raw_u16(r1, 35), raw_u16(before["METPAN.M73"].substr(4 + 2272, 2272), 35));
    std::string r2 = m.substr(4 + 2 * 2272, 2272);
    // 0x8C05 is 0x8000 + 3 * 0x400 + 5: the top bit marks no supplier, while the old number 5
    // stays in the low bits.
    EXPECT_EQ(raw_u16(r2, 35), 0x8C05u);  // no supplier; colour 3 kept

    // Detail records are 450 bytes with no header before them, so record 1 starts at 450.
    std::string d1 = bytes_of("DETAIL.M72").substr(450, 450);
    EXPECT_EQ(raw_i16(d1, 35), -1);
    EXPECT_EQ(raw_i16(d1, 100), 1);
    EXPECT_EQ(raw_i16(d1, 102), 7);
    EXPECT_EQ(raw_f64(d1, 162), 12.0);
    EXPECT_EQ(raw_byte(d1, 402), 'C');
    // Type 6 was reset to -1, while record 0 below keeps its valid type 1.
    EXPECT_EQ(raw_i16(d1, 440), -1);
    EXPECT_EQ(raw_i16(bytes_of("DETAIL.M72"), 440), 1);

    std::string f = bytes_of("FLATSHTS.M95");
    EXPECT_EQ(raw_i16(f, 67), -1);
    // The second 90-byte record named supplier 12; the first held -1 from the start.
    EXPECT_EQ(raw_i16(f, 90 + 67), -1);

    std::string t1 = bytes_of("SHINGLES.M98").substr(448);
    // Tests just the no-supplier bit, whatever number remains below it.
    EXPECT_EQ(raw_u16(t1, 93) & 0x8000u, 0x8000u);
    EXPECT_EQ(raw_i16(t1, 116), 1);
    EXPECT_EQ(raw_i16(t1, 118), 8);
}

TEST_F(LinkSweep, MissingFilesAreCreatedBeforeTheyAreSwept)
{
    // write_all is not called here, so none of the four swept files exists yet.
    msgbox_script::expect(IDOK, "Detail File");
    msgbox_script::expect(IDOK, "Metal Panel File");
    build_detailcolor_list();
    check_material_links();
    // Each new file holds exactly one record, here after the 4-byte header.
    EXPECT_EQ(bytes_of("METPAN.M73").size(), 4u + 2272u);
    EXPECT_EQ(bytes_of("DETAIL.M72").size(), 450u);
    EXPECT_EQ(bytes_of("FLATSHTS.M95").size(), 90u);
    EXPECT_EQ(bytes_of("SHINGLES.M98").size(), 448u);
}

TEST_F(LinkSweep, ReferencesAreKeptWhenTheFileTheyNameCannotBeRead)
{
    METPAN_REC p = metpans[0];
    p.id = 1;
    // Item 99 does not exist and would be dropped if the item file could be read.
    set_accessories(p, {7, 99});
    metpans.push_back(p);
    DETAIL_REC d = details[0];
    d.id = 1;
    d.detail_type = 6;
    details.push_back(d);
    write_all();
    // Without the colour list, detail type 6 cannot be told from a valid one, so it must stay.
    free_detailcolor_list();  // as after a failed rebuild
    std::filesystem::remove(aux("ITEM.M73"));
    // A directory under the file's name makes the open fail, which a merely missing file might not
    // do if it were created anew.
    std::filesystem::create_directory(aux("ITEM.M73"));

    msgbox_script::expect(IDOK, "opn_item - Couldn't Open File.");
    check_material_links();
    EXPECT_EQ(bytes_of("METPAN.M73"), before["METPAN.M73"]);
    EXPECT_EQ(bytes_of("DETAIL.M72"), before["DETAIL.M72"]);
}
