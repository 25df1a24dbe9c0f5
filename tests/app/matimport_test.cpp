// Import Materials Database run headless: the field reader as a table, the
// round trip through the exchange files checked with Python's struct,
// appending a database onto itself, the limits and the refusals.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/exchange/matinout.h"
#include "materials/details.h"
#include "materials/extras.h"
#include "materials/items.h"
#include "materials/matexport.h"
#include "materials/matimport.h"
#include "materials/metpan.h"
#include "materials/tileshingle.h"
#include "model/dirs.h"
#include "platform/crt.h"
#include "platform/msgbox.h"
#include "tests/app/matinout_fixture.h"
#include "tests/materials/close_all.h"
#include "tests/support/python_tool.h"
#include "tests/support/temp_dir.h"

namespace {

// ---- the field reader ----

struct FieldCase {
    // Printed with a failed comparison, since the cases share one loop.
    const char* name;
    std::string bytes;
    // Per field: its length limit and line flag.
    std::vector<std::pair<int, int>> reads;
    // One entry for each read, with "<end>" where the reader reports that nothing is left.
    std::vector<std::string> fields;
};

// The reader works on a stream, so the bytes go through a temporary file. All reads of a case
// share that stream, so each one also checks where the one before it stopped.
std::vector<std::string> read_fields(const std::string& bytes, const std::vector<std::pair<int, int>>& reads)
{
    std::FILE* f = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    // Goes back to the start, and is also required between writing to a stream and reading from
    // it.
    std::rewind(f);
    std::vector<std::string> out;
    for (const auto& [n, line] : reads) {
        std::string field;
        if (!matinout_read_field(f, field, n, line))
            field = "<end>";
        out.push_back(field);
    }
    std::fclose(f);
    return out;
}

TEST(MatImportFields, ReadAsTheFilesAreWritten)
{
    // In each pair the first number is the longest text kept and the second tells whether the
    // field runs to the end of the line. With the flag set, "ACME, ROOF, INC." is one field;
    // without it the field ends at the comma. With a limit of 3, "ABCDEFG" gives "ABC" and the
    // next read starts after the comma.
    const FieldCase cases[] = {
        {"a 0xFF byte is an empty field", "\xFF" "ABC,D\r\n", {{30, 0}, {30, 0}, {30, 0}}, {"", "ABC", "D"}},
        {"a supplier name keeps its commas", "7,ACME, ROOF, INC.\r\nNEXT\r\n", {{79, 0}, {30, 1}, {40, 1}},
         {"7", "ACME, ROOF, INC.", "NEXT"}},
        {"a phone with a comma is cut there", "555,1234,555-9999\r\n", {{20, 0}, {20, 0}}, {"555", "1234"}},
        {"colons stay colons", "RIB: 36,X\r\n", {{30, 0}, {30, 0}}, {"RIB: 36", "X"}},
        {"a long field is cut, the rest dropped", "ABCDEFG,X\n", {{3, 0}, {3, 0}}, {"ABC", "X"}},
        {"CR LF ends a line", "A,B\r\nC\r\n", {{9, 0}, {9, 0}, {9, 0}, {9, 0}}, {"A", "B", "C", "<end>"}},
        {"LF ends a line", "A,B\nC\n", {{9, 0}, {9, 0}, {9, 0}, {9, 0}}, {"A", "B", "C", "<end>"}},
        {"a CR inside a line stays", "A\rB,C", {{9, 0}, {9, 0}}, {"A\rB", "C"}},
        {"the last line without its end", "A,B", {{9, 0}, {9, 0}, {9, 0}}, {"A", "B", "<end>"}},
        {"an empty stream", "", {{9, 0}}, {"<end>"}},
    };
    for (const FieldCase& c : cases)
        EXPECT_EQ(read_fields(c.bytes, c.reads), c.fields) << c.name;
}

// ---- the command and its files ----

// Every record of the seven material files and of EXTRAS.XTR in a
// directory, field by field within every count, as Python's struct reads
// them: one line per record part.
const char* const dump_materials = R"(import struct, sys, os
d = sys.argv[1]
names = {f.upper(): os.path.join(d, f) for f in os.listdir(d)}
def recs(name, hdr, size):
    data = open(names[name], 'rb').read() if name in names else b''
    data = data[hdr:]
    return [data[i:i + size] for i in range(0, len(data) - size + 1, size)]
def s(b): return b.split(b'\0')[0].decode('latin-1')
def clean(t): return tuple(s(v) if isinstance(v, bytes) and len(v) > 1 else v for v in t)
def acc(r, count_at, ids, qty, units, fmt):
    n, = struct.unpack_from('<h', r, count_at)
    return [n] + [(struct.unpack_from('<h', r, ids + 2 * k)[0], struct.unpack_from('<d', r, qty + 8 * k)[0],
                   struct.unpack_from(fmt, r, units + k)[0]) for k in range(n)]
for r in recs('METPAN.M73', 4, 2272):
    head = clean(struct.unpack_from('<hh31sHch', r, 0))
    print('METPAN', head)
    for k in range(head[-1]):
        print('  size', clean(struct.unpack_from('<9dcc21s', r, 40 + 95 * k)))
    print('  acc', acc(r, 1940, 1942, 2002, 2242, '<c'))
for r in recs('SHINGLES.M98', 0, 448):
    print('SHINGLE', clean(struct.unpack_from('<hh31s3dihdhhddH21s', r, 0)), acc(r, 116, 118, 178, 418, '<B'))
for r in recs('DETAIL.M72', 0, 450):
    print('DETAIL', clean(struct.unpack_from('<hh31shdddccdd21s', r, 0)), struct.unpack_from('<dh', r, 432),
          acc(r, 100, 102, 162, 402, '<B'))
for r in recs('ITEM.M73', 4, 91):
    print('ITEM', clean(struct.unpack_from('<hh31sh16scdd21s', r, 0)))
for r in recs('SUPPLIER.M72', 0, 200):
    print('SUPPLIER', clean(struct.unpack_from('<hh31s41s41s41s21s21s', r, 0)))
for r in recs('DTLTYPE.M77', 0, 125):
    print('DTLTYPE', clean(struct.unpack_from('<hh50s15shh', r, 0)))
for r in recs('FLATSHTS.M95', 0, 90):
    print('FLATSHEET', clean(struct.unpack_from('<hh31sddddh21s', r, 0)))
x = open(names['EXTRAS.XTR'], 'rb').read() if 'EXTRAS.XTR' in names else b''
print('EXTRAS', len(x), struct.unpack_from('<i', x, 0) if len(x) >= 4 else None)
for r in recs('EXTRAS.XTR', 4, 125):
    print('EXTRA', clean(struct.unpack_from('<31sd21sdd21s', r, 0)))
)";

// The files are read by a separate description of their layout, so a mistake shared by the
// program's own reader and writer still shows. An absent file adds no record lines, but the length
// of the extras is always printed.
std::string dump(const std::string& dir) { return python_output(dump_materials, {dir}); }

// A database with every kind and every field set, as the editor leaves
// it; values that six decimals hold, and commas only in supplier texts
// (elsewhere a comma comes back as a colon).
void stock_everything()
{
    // Suppliers 2 and 5 and items 0, 1 and 4 have gaps between their ids, which gives the
    // renumbering something to do when the database is appended.
    MaterialsEditorTest::stock({2, 5}, {0, 1, 4}, {});
    load_supplier_list();
    // Commas go into an address line here and into a company name below, the two kinds of text
    // that keep them.
    supplier_list().records[0].address1 = "1 MAIN ST, SUITE 2";
    supplier_list().records[0].address2 = "BOX 9";
    supplier_list().records[0].address3 = "SPRINGFIELD";
    supplier_list().records[0].phone = "555-1234";
    supplier_list().records[0].fax = "555-9999";
    supplier_list().records[1].company = "Tin, Copper & Co";
    write_supplierlist();
    free_supplier_list();
    load_item_list();
    item_list().records[1].type = 'C';
    item_list().records[1].report_units = "LN FT";
    item_list().records[1].order_info = "IT-1";
    item_list().records[1].markup = 0.125;
    // Item 4 is moved to supplier 5 while the others stay with supplier 2, so a copy that refers
    // to the wrong supplier can be noticed.
    item_list().records[2].supplier = 5;
    write_itemlist();
    free_item_list();

    METPAN_REC rib;
    rib.id = 3;
    rib.description = "RIB PANEL";
    rib.unit = 'S';
    // Supplier and color are both set in the packed field: an append has to change the supplier to
    // its new id and keep color 8.
    pack_supplier_color(&rib.supplier_color, SC_SUPPLIER, 5);
    pack_supplier_color(&rib.supplier_color, SC_COLOR, 8);
    const double widths[] = {1.5, 2.0, 3.0};
    // One letter for each size, so that every minimum action used here makes the round trip.
    const char actions[] = {'A', 'D', 'S'};
    rib.size_count = 3;
    for (int k = 0; k < 3; ++k) {
        PANEL_SIZE& s = rib.sizes[static_cast<std::size_t>(k)];
        s.width = widths[k];
        s.eff_width = widths[k] - 0.25;
        s.length = 10.0 + k;
        s.min_length = 2.5;
        s.min_action = actions[k];
        s.horz_step = 0.5;
        s.step_action = k == 1 ? 'A' : 'S';
        // Gives -6, 6 and 0 in turn: an interval without round-up, one with it, and none at all.
        s.tile_interval = k == 0 ? -6.0 : k == 1 ? 6.0 : 0.0;
        s.start_offset = 1.5;
        s.cost = 2.75;
        s.markup = 0.25;
        s.order_info = "RIB-" + std::to_string(k);
    }
    const char acc_units[] = {'S', 'L', 'P', 'Q', 'I', 'T'};
    rib.accessory_count = 6;
    for (int k = 0; k < 6; ++k) {
        // The rows alternate between items 4 and 1, so neighbouring rows need different new ids
        // when the items are renumbered.
        rib.accessory_ids[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(k % 2 ? 1 : 4);
        rib.accessory_qty[static_cast<std::size_t>(k)] = 0.5 * (k + 1);
        rib.accessory_unit[static_cast<std::size_t>(k)] = acc_units[k];
    }
    // This panel has neither sizes nor items, so its record consists of the head line alone.
    METPAN_REC plain;
    plain.id = 7;
    plain.description = "PLAIN FLAT";
    plain.unit = 'P';
    metpan_list().records = {rib, plain};
    metpan_list().loaded = true;
    write_metpanlist();
    free_metpan_list();

    std::vector<TILESHINGLE_REC> tiles;
    // Codes 0 to 4 are used both as the cost unit and as the item's unit, so each code has to
    // survive its change into a letter and back.
    for (int code = 0; code <= 4; ++code) {
        TILESHINGLE_REC t;
        t.id = static_cast<std::int16_t>(10 + code);
        t.description = "TILE " + std::to_string(code);
        t.step_action = code % 2;
        t.reuse_extra = static_cast<std::int16_t>(code % 2);
        t.reuse_width = 4.5;
        t.pieces_per_bundle = static_cast<std::int16_t>(code + 20);
        t.cost_unit = static_cast<std::int16_t>(code);
        t.cost = 3.5;
        t.markup = 0.1;
        pack_supplier_color(&t.supplier_color, SC_SUPPLIER, 2);
        // Code 0 leaves the color unset, so that the value for no color has to come back as well.
        if (code)
            pack_supplier_color(&t.supplier_color, SC_COLOR, code);
        t.order_info = "T" + std::to_string(code);
        t.accessory_count = 1;
        t.accessory_ids[0] = 0;
        t.accessory_qty[0] = 1.25;
        t.accessory_unit[0] = static_cast<std::uint8_t>(code);
        tiles.push_back(t);
    }
    tileshingle_list().records = tiles;
    tileshingle_list().loaded = true;
    write_tileshingle_list();
    free_tileshingle_list();

    // The default detail types stay in the list and the new one is added after them, so both sorts
    // take part in the round trip.
    load_detailtype_list();
    DETAILTYPE_REC gutter;
    gutter.id = 20;
    gutter.description = "Gutter box";
    gutter.abbreviation = "GUT";
    gutter.color = 12;
    gutter.kind = 8;
    detailtype_list().records.push_back(gutter);
    write_detailtype_list();
    free_detailtype_list();

    load_detail_list();
    DETAIL_REC flashing;
    flashing.id = 4;
    flashing.description = "Flashing step";
    flashing.supplier = 5;
    // The detail refers to supplier 5 and to the detail type 20 added above, two references that
    // an append has to follow.
    flashing.detail_type = 20;
    flashing.length = 10;
    flashing.width = 0.5;
    flashing.overlap = 0.25;
    flashing.reuse_extra = 'N';
    flashing.reuse_length = 1.5;
    flashing.cost_unit = 'Q';
    flashing.order_info = "FL-4";
    flashing.accessory_count = 4;
    for (int kind = 0; kind < 4; ++kind) {
        const auto k = static_cast<std::size_t>(kind);
        flashing.accessory_ids[k] = static_cast<std::int16_t>(kind % 2 ? 4 : 0);
        flashing.accessory_qty[k] = 2.5;
        std::uint8_t unit = 0;
        // One byte holds the unit and the angle flag, each set by its own call. Kinds 0 to 3 are
        // paired with the flag off, on, off, on.
        set_detailitem_unit(&unit, kind);
        set_detailitem_angleflag(&unit, kind % 2);
        flashing.accessory_unit[k] = unit;
    }
    detail_list().records.push_back(flashing);
    write_detaillist();
    free_detail_list();

    load_flatsheets_list();
    FLATSHEETS_REC sheet;
    sheet.id = 3;
    sheet.description = "Copper 16 oz";
    sheet.width = 36;
    sheet.length = 96;
    sheet.cost = 45.5;
    sheet.markup = 0.2;
    sheet.supplier = 5;
    sheet.order_info = "CU16";
    flatsheets_list().records.push_back(sheet);
    write_flatsheets_list();
    free_flatsheets_list();

    open_extrasfile(1, 1);
    put_extras_version(1);
    EXTRA_REC crane;
    crane.description = "Crane";
    crane.unit = "Hours";
    crane.cost = 125.5;
    crane.markup = 0.15;
    crane.order_info = "CR";
    put_extrarec(0, crane, 1);
    EXTRA_REC permit;
    permit.description = "Permit";
    permit.unit = "Each";
    permit.cost = 80;
    put_extrarec(1, permit, 1);
    close_extrasfile(1);
    // The commands under test are to start from the files, so nothing is left loaded here.
    close_all_materials();
}

const char* const EXCHANGE_FILES[] = {"METPAN.TXT", "SHINGLES.TXT", "DETAIL.TXT", "ITEM.TXT",
                                      "SUPPLIER.TXT", "DTLTYPE.TXT", "FLATSHTS.TXT", "EXTRAS.TXT"};

class MatImport : public MatInOutTest {
protected:
    // The export, confirmed.
    int export_to(const std::string& folder)
    {
        drv.expect_msgbox(IDOK, "Materials Database has been successfully exported.");
        return run_export(folder);
    }
    // The command with the folder typed, the option chosen (0 append, 1
    // overwrite) and the question answered; the messages that follow it.
    int run_import(const std::string& folder, int overwrite, int answer = IDYES,
                   const std::vector<std::string>& after = {"Materials Database has been successfully imported."})
    {
        drv.expect_dialog("Import Materials Database", [&](test::DialogModal& d) {
            // The folder and the option are checked before they are changed: the dialog opens on
            // the program's own folder with append chosen.
            EXPECT_EQ(d.text(IDC_MATINOUT_DIR), program_dirs().auxfiles_dir);
            EXPECT_EQ(d.selection(IDC_MATINOUT_OPTION), 0);
            d.set_text(IDC_MATINOUT_DIR, folder);
            d.select(IDC_MATINOUT_OPTION, overwrite);
            d.click(IDC_MATINOUT_GO);
        });
        // The boxes are queued in the order in which the command shows them: first the question,
        // then the texts in after.
        drv.expect_msgbox(answer, overwrite ? "About to destroy the current materials database and overwrite it "
                                              "with imported information.  OK?"
                                            : "About to append imported information to the materials database.  OK?");
        for (const std::string& text : after)
            drv.expect_msgbox(IDOK, text);
        // The result is 1 once the question has been answered with yes, even if the import is then
        // refused. The tests therefore judge by the messages and the files.
        return matinout_import_fn(nullptr);
    }
    void write(const std::string& name, const std::string& text) const
    {
        // Binary mode keeps the line ends exactly as the test gives them, CR LF or LF.
        std::ofstream(out_ + "/" + name, std::ios::binary) << text;
    }
};

TEST_F(MatImport, RoundTripGivesTheSameFilesAndTheSameExport)
{
    stock_everything();
    const std::string original = dump(aux(""));
    // Two known records must be in the dump. Without this check two dumps with nothing in them
    // would also count as equal.
    ASSERT_NE(original.find("METPAN (0, 3, 'RIB PANEL'"), std::string::npos) << original;
    ASSERT_NE(original.find("EXTRA ('Permit'"), std::string::npos) << original;
    EXPECT_EQ(export_to(out_), 1);

    // An empty program directory.
    TempDir fresh;
    const std::string saved = program_dirs().auxfiles_dir;
    // The program is pointed at an empty folder, so everything found there afterwards must have
    // come from the exchange files.
    program_dirs().auxfiles_dir = fresh.path().string();
    // Closes what was read from the old folder, so that it cannot stand in for the import.
    close_all_materials();
    EXPECT_EQ(run_import(out_, 1), 1);
    EXPECT_EQ(drv.pending(), 0u);
    EXPECT_EQ(dump(fresh.path().string()), original);

    // Exporting what was imported and comparing the bytes shows that a second trip loses nothing
    // either.
    const std::string again = fresh.file("again");
    std::filesystem::create_directory(again);
    EXPECT_EQ(export_to(again), 1);
    for (const char* name : EXCHANGE_FILES)
        EXPECT_EQ(read_file(again + "/" + name), read_file(out_ + "/" + name)) << name;
    // The fresh folder goes away with this test, so the program's folder is set back to the
    // stocked one.
    program_dirs().auxfiles_dir = saved;
}

TEST_F(MatImport, AppendingADatabaseOntoItselfRenumbersEveryCopy)
{
    stock_everything();
    EXPECT_EQ(export_to(out_), 1);
    EXPECT_EQ(run_import(out_, 0), 1);

    // Per kind the ids of the copies, which no original holds, and the
    // original id each copy was made from.
    auto renamed = [](const auto& records) {
        std::map<int, int> to_copy;
        const std::size_t n = records.size() / 2;
        std::set<int> originals;
        for (std::size_t i = 0; i < n; ++i)
            originals.insert(records[i].id);
        for (std::size_t i = 0; i < n; ++i) {
            EXPECT_FALSE(originals.count(records[n + i].id)) << records[n + i].id;
            to_copy[records[i].id] = records[n + i].id;
        }
        return to_copy;
    };
    // All the lists are loaded together, because the references between them are followed below.
    load_item_list();
    load_supplier_list();
    load_detailtype_list();
    load_metpan_list();
    load_tileshingle_list();
    load_detail_list();
    load_flatsheets_list();
    const auto items = renamed(item_list().records);
    const auto suppliers = renamed(supplier_list().records);
    const auto types = renamed(detailtype_list().records);
    renamed(metpan_list().records);
    renamed(tileshingle_list().records);
    renamed(detail_list().records);
    renamed(flatsheets_list().records);
    // Existing 0, 1, 4 and imported 0, 1, 4: the copies take 2, 3, 5.
    EXPECT_EQ(items, (std::map<int, int>{{0, 2}, {1, 3}, {4, 5}}));
    // Suppliers 2 and 5 leave 0 and 1 free, and these are the lowest ids, so the copies get them.
    EXPECT_EQ(suppliers, (std::map<int, int>{{2, 0}, {5, 1}}));

    // A copied row must name the copy of its item: where the original has 4, the copy has to have
    // 5. An id that was not renumbered would still point to the original item.
    auto copies_refer_to_copies = [&](const auto& records) {
        const std::size_t n = records.size() / 2;
        for (std::size_t i = 0; i < n; ++i) {
            const auto& a = records[i];
            const auto& b = records[n + i];
            for (int k = 0; k < a.accessory_count; ++k)
                EXPECT_EQ(b.accessory_ids[static_cast<std::size_t>(k)],
                          items.at(a.accessory_ids[static_cast<std::size_t>(k)]));
        }
    };
    copies_refer_to_copies(metpan_list().records);
    copies_refer_to_copies(tileshingle_list().records);
    copies_refer_to_copies(detail_list().records);
    const auto& panels = metpan_list().records;
    // Panels 0 and 1 are the originals, so index 2 is the copy of the first. Its supplier goes
    // from 5 to 1; the color in the same packed field stays 8.
    EXPECT_EQ(unpack_supplier_color(panels[2].supplier_color, SC_SUPPLIER), suppliers.at(5));
    EXPECT_EQ(unpack_supplier_color(panels[2].supplier_color, SC_COLOR), 8);
    const auto& details = detail_list().records;
    const std::size_t nd = details.size() / 2;
    for (std::size_t i = 0; i < nd; ++i) {
        // A negative id means no reference. It has no entry in the map, and at() would throw for
        // it.
        if (details[i].detail_type >= 0) {
            EXPECT_EQ(details[nd + i].detail_type, types.at(details[i].detail_type));
        }
        if (details[i].supplier >= 0) {
            EXPECT_EQ(details[nd + i].supplier, suppliers.at(details[i].supplier));
        }
    }
    const auto& item_recs = item_list().records;
    // Indexes 3 and 5 are the copies of items 0 and 4, which belong to suppliers 2 and 5.
    EXPECT_EQ(item_recs[3].supplier, suppliers.at(2));
    EXPECT_EQ(item_recs[5].supplier, suppliers.at(5));
    EXPECT_EQ(flatsheets_list().records.back().supplier, suppliers.at(5));
    close_all_materials();
    free_item_list();
    free_supplier_list();
    free_detailtype_list();
    free_metpan_list();
    free_tileshingle_list();
    free_detail_list();
    free_flatsheets_list();
    // The extras are appended too.
    EXTRA_REC r;
    ASSERT_TRUE(open_extrasfile(1, 0));
    int extras = 0;
    // Extras have no ids to renumber, so they are only counted: two originals and two copies.
    for (int more = get_first_extrarec(r, 1); more; more = get_next_extrarec(r, 1))
        ++extras;
    close_extrasfile(1);
    EXPECT_EQ(extras, 4);
}

TEST_F(MatImport, CollidingIdsTakeTheLowestFreeOnesAndReferencesFollow)
{
    // The existing items 0, 1 and 2 collide with the first three of the five imported ones.
    stock({}, {0, 1, 2}, {});
    write("ITEM.TXT", "0,A,,D,-1,1.000000,0.000000,\r\n1,B,,D,-1,1.000000,0.000000,\r\n"
                      "2,C,,D,-1,1.000000,0.000000,\r\n3,D,,D,-1,1.000000,0.000000,\r\n"
                      "4,E,,D,-1,1.000000,0.000000,\r\n");
    // The panel's item 1 means the item 1 of the exchange files, not the one already in the
    // database.
    write("METPAN.TXT", "9,P,L,-1,-1,0,1\r\n1,2.000000,S\r\n");
    EXPECT_EQ(run_import(out_, 0), 1);
    load_item_list();
    std::vector<int> ids;
    for (const ITEM_REC& r : item_list().records)
        ids.push_back(r.id);
    // Imported 3 and 4 are free and stay as they are. The colliding 0, 1 and 2 may not take those
    // two either, so they become 5, 6 and 7.
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 2, 5, 6, 7, 3, 4}));
    free_item_list();
    load_metpan_list();
    ASSERT_EQ(metpan_list().records.size(), 1u);
    // Imported item 1 has become 6, and the panel's row follows it.
    EXPECT_EQ(metpan_list().records[0].accessory_ids[0], 6);
    free_metpan_list();
}

TEST_F(MatImport, FieldsComeBackAsTheFormatSays)
{
    stock({}, {}, {});
    // The same records with CR LF and with LF line ends.
    const std::string tiles = "1,SLATE: GREY,36.000000,12.000000,18.000000,S,Y,0.000000,1,S,1.500000,0.000000,"
                              "-1,-1,,1\r\n4,3.000000,L\r\n"
                              "2,CEDAR,36.000000,12.000000,18.000000,A,N,0.000000,1,B,1.500000,0.000000,-1,3,,0\r\n";
    const std::string extras = "Crane: big,Hours,125.500000,0.000000,\r\n";
    std::string lf_tiles = tiles;
    std::erase(lf_tiles, '\r');
    // Each pass overwrites the database, so the second set of checks sees only what the text with
    // LF ends has produced.
    for (const std::string& text : {tiles, lf_tiles}) {
        write("SHINGLES.TXT", text);
        write("EXTRAS.TXT", extras);
        EXPECT_EQ(run_import(out_, 1), 1);
        ASSERT_EQ(load_tileshingle_list(), 1);
        const auto& t = tileshingle_list().records;
        ASSERT_EQ(t.size(), 2u);
        EXPECT_EQ(t[0].description, "SLATE: GREY");
        EXPECT_EQ(t[0].step_action, 1);
        EXPECT_EQ(t[0].reuse_extra, 1);
        EXPECT_EQ(t[0].cost_unit, 2);
        EXPECT_EQ(t[0].accessory_count, 1);
        EXPECT_EQ(t[0].accessory_unit[0], 1);
        EXPECT_EQ(t[1].step_action, 0);
        EXPECT_EQ(t[1].reuse_extra, 0);
        EXPECT_EQ(t[1].cost_unit, 4);
        EXPECT_EQ(unpack_supplier_color(t[1].supplier_color, SC_COLOR), 3);
        // The -1 in the file stands for no supplier and has to come out of the packed field as -1,
        // next to color 3.
        EXPECT_EQ(unpack_supplier_color(t[1].supplier_color, SC_SUPPLIER), -1);
        free_tileshingle_list();
        EXTRA_REC r;
        ASSERT_TRUE(open_extrasfile(1, 0));
        ASSERT_TRUE(get_first_extrarec(r, 1));
        EXPECT_EQ(r.description, "Crane: big");
        // The exchange line has no field for a quantity, so it is 0 after an import.
        EXPECT_EQ(r.quantity, 0.0);
        EXPECT_EQ(r.cost, 125.5);
        // One record and no more: the second pass has replaced the crane, not added another.
        EXPECT_FALSE(get_next_extrarec(r, 1));
        close_extrasfile(1);
    }
}

TEST_F(MatImport, LimitsOfRecordsAndRows)
{
    stock({}, {}, {});
    // 25 size rows keep 20, a count of -3 reads as none, and the next panel
    // reads whole.
    std::string panels = "1,BIG,L,-1,-1,25,1\r\n";
    // All 25 rows have to be read although only 20 are kept; otherwise the item line after them
    // would be taken for a size.
    for (int k = 0; k < 25; ++k)
        panels += std::to_string(k + 1) + ".000000,1.000000,10.000000,0.000000,A,0.000000,S,0.000000,N,0.000000,"
                                          "1.000000,0.000000,\r\n";
    panels += "4,1.000000,S\r\n2,NONE,L,-1,-1,-3,0\r\n3,NEXT,P,-1,-1,0,0\r\n";
    write("METPAN.TXT", panels);
    EXPECT_EQ(run_import(out_, 1), 1);
    load_metpan_list();
    ASSERT_EQ(metpan_list().records.size(), 3u);
    EXPECT_EQ(metpan_list().records[0].size_count, 20);
    EXPECT_EQ(metpan_list().records[0].accessory_count, 1);
    // When overwriting, item ids are kept as the file has them. This one stays 4 although the test
    // provides no item file.
    EXPECT_EQ(metpan_list().records[0].accessory_ids[0], 4);
    EXPECT_EQ(metpan_list().records[1].size_count, 0);
    EXPECT_EQ(metpan_list().records[2].description, "NEXT");
    EXPECT_EQ(metpan_list().records[2].unit, 'P');
    free_metpan_list();

    // 1005 panels into an empty database keep 1000.
    panels.clear();
    // Panels 0 to 999 fit and the last five are dropped. The limit is reported, but the import
    // still goes through and reports its success.
    for (int k = 0; k < 1005; ++k)
        panels += std::to_string(k) + ",P" + std::to_string(k) + ",L,-1,-1,0,0\r\n";
    write("METPAN.TXT", panels);
    EXPECT_EQ(run_import(out_, 1, IDYES, {"Maximum number of Metal Panels reached.", "successfully imported"}), 1);
    load_metpan_list();
    EXPECT_EQ(metpan_list().records.size(), 1000u);
    EXPECT_EQ(metpan_list().records.back().description, "P999");
    free_metpan_list();
    // The imports below read the same folder and would otherwise take in the panels again.
    std::filesystem::remove(out_ + "/METPAN.TXT");

    // 990 detail types and a file of 10: all 10, and still the message.
    load_detailtype_list();
    auto& types = detailtype_list().records;
    types.clear();
    for (int k = 0; k < 990; ++k) {
        DETAILTYPE_REC t;
        t.id = static_cast<std::int16_t>(k);
        types.push_back(t);
    }
    write_detailtype_list();
    free_detailtype_list();
    std::string ten;
    // Ids 0 to 9 are all taken by the 990 existing types, so the first imported type gets 990, the
    // lowest free id.
    for (int k = 0; k < 10; ++k)
        ten += std::to_string(k) + ",T" + std::to_string(k) + ",r,T,4\r\n";
    write("DTLTYPE.TXT", ten);
    EXPECT_EQ(run_import(out_, 0, IDYES, {"Maximum number of Detail Types reached.", "successfully imported"}), 1);
    load_detailtype_list();
    ASSERT_EQ(detailtype_list().records.size(), 1000u);
    EXPECT_EQ(detailtype_list().records[990].id, 990);
    // The expected kind is looked up from its letter. It starts at 0 and is checked to have
    // changed, so a lookup that found nothing could not pass.
    int ridge = 0;
    detailkind_from_letter("R", ridge);
    EXPECT_NE(ridge, 0);
    EXPECT_EQ(detailtype_list().records[990].kind, ridge);  // "r", case ignored
    free_detailtype_list();
    // With the database full, another append imports none.
    EXPECT_EQ(run_import(out_, 0, IDYES, {"Maximum number of Detail Types reached.", "successfully imported"}), 1);
    load_detailtype_list();
    EXPECT_EQ(detailtype_list().records.size(), 1000u);
    free_detailtype_list();
}

TEST_F(MatImport, OverwritingFromOnlyItemsEmptiesTheRest)
{
    stock_everything();
    // The folder is to hold the item file alone, because when overwriting, a kind without an
    // exchange file ends up without records.
    for (const auto& e : std::filesystem::directory_iterator(out_))
        std::filesystem::remove(e.path());
    write("ITEM.TXT", "8,ONLY,,D,-1,1.000000,0.000000,\n");
    EXPECT_EQ(run_import(out_, 1), 1);
    const std::string after = dump(aux(""));
    // One item line, and extras of four bytes that hold version 1 and no record. The other kinds
    // print nothing, so the panels, details and default records are gone too.
    EXPECT_EQ(after, "ITEM (0, 8, 'ONLY', -1, '', b'D', 1.0, 0.0, '')\nEXTRAS 4 (1,)\n") << after;
}

TEST_F(MatImport, AFileThatCannotBeWrittenClaimsNoSuccessAndWritesNothing)
{
    stock({2}, {4}, {});
    // A METPAN.M73 of a version this program does not know is never
    // overwritten: neither is any other file, and no success is claimed.
    const std::string unknown("\x07\x00\x09\x00", 4);
    write_file(aux("METPAN.M73"), unknown);
    // Taken after the unknown file has been put in place, so the comparison covers that file as
    // well.
    const auto before = snapshot();
    write("ITEM.TXT", "8,ONLY,,D,-1,1.000000,0.000000,\r\n");
    // Only the error is expected. A success message after it would have no answer queued.
    EXPECT_EQ(run_import(out_, 1, IDYES, {"ERROR(write_metpanlist): METPAN.M73 has the unknown version 7.9"}), 1);
    EXPECT_EQ(drv.pending(), 0u);
    EXPECT_EQ(snapshot(), before);
}

// The kind's material file cannot be opened (every time, or only for the
// first open with its retries): its ids are not known, so nothing is
// imported.
TEST_F(MatImport, AppendingOntoAFileThatCannotBeOpenedWritesNothing)
{
    // With 1000 every open fails. With 3 a later open would work again, but that must not let the
    // import go on once the ids could not be read.
    for (int failing_opens : {1000, 3}) {
        SCOPED_TRACE(failing_opens);
        stock({2}, {0, 4}, {0, 100, 101});
        const auto before = snapshot();
        write("ITEM.TXT", "8,NEW,,D,-1,1.000000,0.000000,\r\n");
        // The imported ids are the same as the existing ones, so appending without knowing those
        // would put each id into the file twice.
        write("METPAN.TXT", "0,A,L,-1,-1,0,0\r\n100,B,L,-1,-1,0,0\r\n101,C,L,-1,-1,0,0\r\n");
        int opens = 0;
        crt::set_file_call_hook([&](crt::FileCall call, const char* path) {
            const std::string p = path ? path : "";
            // Matches the end of the path only, and checks the length first, because size() - 10
            // would wrap around for a shorter one.
            const bool metpan = p.size() >= 10 && p.compare(p.size() - 10, 10, "METPAN.M73") == 0;
            // The counter stands last in the condition, so it goes up only for opens of METPAN.M73
            // and not for those of other files.
            return call == crt::FileCall::Open && metpan && opens++ < failing_opens ? EACCES : 0;
        });
        EXPECT_EQ(run_import(out_, 0, IDYES,
                             {"opn_metpan - Couldn't Open File.",
                              "ERROR(matinout_import_metalpanels): The existing Metal Panels could not be read; "
                              "nothing was imported."}),
                  1);
        // The hook refers to variables of this pass of the loop, so it is removed before they go
        // out of scope.
        crt::set_file_call_hook({});
        EXPECT_EQ(drv.pending(), 0u);
        EXPECT_EQ(snapshot(), before);
        close_all_materials();
    }
}

// A default EXTRAS.XTR that cannot be read is never replaced by an
// append; with no extras to import it is left alone and the rest goes in.
TEST_F(MatImport, AppendingOntoExtrasThatCannotBeReadWritesNothing)
{
    stock({}, {0}, {});
    // Version 2 in the same four-byte form as the known version 1, which is enough for the open to
    // refuse the file.
    const std::string other_version("\2\0\0\0", 4);
    write_file(aux("EXTRAS.XTR"), other_version);
    const auto before = snapshot();
    write("EXTRAS.TXT", "Crane,Hours,125.500000,0.000000,\r\n");
    write("ITEM.TXT", "8,NEW,,D,-1,1.000000,0.000000,\r\n");
    EXPECT_EQ(run_import(out_, 0, IDYES,
                         {"ERROR(open_extrasfile): Unknown version.",
                          "ERROR(matinout_import_extras): " + aux("EXTRAS.XTR") +
                              " could not be read; nothing was imported."}),
              1);
    EXPECT_EQ(drv.pending(), 0u);
    EXPECT_EQ(snapshot(), before);

    // Without an extras file there is nothing to append to EXTRAS.XTR, so its unknown version no
    // longer stands in the way of the items.
    std::filesystem::remove(out_ + "/EXTRAS.TXT");
    EXPECT_EQ(run_import(out_, 0), 1);
    EXPECT_EQ(read_file(aux("EXTRAS.XTR")), other_version);
    load_item_list();
    // Item 0 was there and item 8 came in. A third record would mean that the refused run had left
    // something behind.
    EXPECT_EQ(item_list().records.size(), 2u);
    free_item_list();
}

// One write of the set fails: no file changes, and the import run again
// appends every record once.
TEST_F(MatImport, AFailedWriteLeavesEveryFileAndARetryAppendsOnce)
{
    stock_everything();
    EXPECT_EQ(export_to(out_), 1);
    const auto before = snapshot();
    const std::string once = dump(aux(""));
    // Shows that the failing write was really reached; files that were left alone for another
    // reason would look the same.
    bool struck = false;
    crt::set_file_call_hook([&](crt::FileCall call, const char* path) {
        const std::string p = path ? path : "";
        // Every call but a write to DETAIL.M72 goes through, so the other files of the set could
        // have been written.
        if (call != crt::FileCall::Write || p.find("DETAIL.M72") == std::string::npos)
            return 0;
        struck = true;
        return EIO;
    });
    EXPECT_EQ(run_import(out_, 0, IDYES, {"ERROR(write_detaillist): Could not write file."}), 1);
    crt::set_file_call_hook({});
    EXPECT_TRUE(struck);
    EXPECT_EQ(drv.pending(), 0u);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(run_import(out_, 0), 1);
    load_item_list();
    EXPECT_EQ(item_list().records.size(), 6u);  // 0, 1, 4 and their three copies
    free_item_list();
    // The files must differ from the first state now, which shows that the retry has done its
    // work.
    EXPECT_NE(dump(aux("")), once);
}

// A line with fewer or more fields than its record's format, or a file that
// ends inside a record, stops the import there: the message names the
// file and the line, and nothing is written.
TEST_F(MatImport, AMalformedLineStopsTheImportAndNamesIt)
{
    stock_everything();
    const auto before = snapshot();
    struct Case {
        const char* file;
        std::string text;
        // The expected message from the closing bracket on, with $ in place of the path, which is
        // known only when the test runs.
        std::string what;
    };
    // A whole item line has eight fields. The shortened line below has six and the lengthened one
    // nine; a blank line counts as one with too few.
    const std::string item = "0,A,,D,-1,1.000000,0.000000,X\r\n";
    const Case cases[] = {
        {"ITEM.TXT", item + "1,B,,D,-1,1.000000\r\n" + item + item, "): Line 2 of $ has too few fields"},
        {"ITEM.TXT", item + item + "2,C,,D,-1,1.000000,0.000000,X,Y\r\n", "): Line 3 of $ has too many fields"},
        {"ITEM.TXT", item + "\r\n" + item, "): Line 2 of $ has too few fields"},
        {"METPAN.TXT", "1,P,L,-1,-1,2,0\r\n1.0,1.0,10.0,0.0,A,0.0,S,0.0,N,0.0,1.0,0.0,\r\n",
         "): $ ends inside the record of line 1"},
        {"METPAN.TXT", "1,P,L,-1,-1,0,1\r\n4,2.000000\r\n2,Q,L,-1,-1,0,0\r\n", "): Line 2 of $ has too few fields"},
        {"SUPPLIER.TXT", "1,ACME, INC.\r\nA1\r\nA2\r\nA3\r\n555,0199,0200\r\n",
         "): Line 5 of $ has too many fields"},
        {"SUPPLIER.TXT", "1,ACME\r\nA1\r\n", "): $ ends inside the record of line 1"},
        {"EXTRAS.TXT", "Crane,Hours,125.5\r\nPermit,Each,80,0,\r\n", "): Line 1 of $ has too few fields"},
    };
    // The message begins with the routine that read the file, so each file has its own expected
    // start.
    const std::map<std::string, std::string> routines = {{"ITEM.TXT", "ERROR(matinout_import_items"},
                                                         {"METPAN.TXT", "ERROR(matinout_import_metalpanels"},
                                                         {"SUPPLIER.TXT", "ERROR(matinout_import_suppliers"},
                                                         {"EXTRAS.TXT", "ERROR(matinout_import_extras"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The file of the previous case must go first, or it would be read again and could stop
        // the import before this one.
        for (const auto& e : std::filesystem::directory_iterator(out_))
            std::filesystem::remove(e.path());
        write(c.file, c.text);
        std::string what = c.what;
        what.replace(what.find('$'), 1, out_ + "/" + c.file);
        // The line must be refused in both modes. Since nothing is written, the overwrite starts
        // from the same files as the append before it.
        for (int overwrite : {0, 1}) {
            EXPECT_EQ(run_import(out_, overwrite, IDYES, {routines.at(c.file) + what + "; nothing was imported."}), 1);
            EXPECT_EQ(drv.pending(), 0u);
            EXPECT_EQ(snapshot(), before);
        }
    }
}

// Every free text, with commas in it, comes back from an export and an
// import as it was exported: a comma as a colon, except in a supplier's name
// and address lines, which keep theirs.
TEST_F(MatImport, EveryTextComesBackAsExported)
{
    stock({}, {}, {});
    // The texts are as long as their fields allow, so a reader with a limit one too small would
    // lose the last character, which here is often a comma.
    const std::string c30 = "a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,";  // 30 characters
    const std::string c20 = c30.substr(0, 20), c40 = c30 + "0123456789";
    // Builds the expected text. One character is exchanged for one other, so lengths and positions
    // stay the same.
    auto colons = [](std::string t) {
        std::replace(t.begin(), t.end(), ',', ':');
        return t;
    };
    load_metpan_list();
    METPAN_REC panel;
    panel.id = 1;
    panel.description = c30;
    panel.size_count = 1;
    panel.sizes[0].order_info = c20;
    metpan_list().records = {panel};
    write_metpanlist();
    free_metpan_list();
    TILESHINGLE_REC tile;
    tile.description = c30;
    tile.order_info = c20;
    tileshingle_list().records = {tile};
    tileshingle_list().loaded = true;
    write_tileshingle_list();
    free_tileshingle_list();
    DETAIL_REC detail;
    detail.description = c30;
    detail.order_info = c20;
    detail_list().records = {detail};
    detail_list().loaded = true;
    write_detaillist();
    free_detail_list();
    ITEM_REC item;
    item.description = c30;
    item.report_units = c30.substr(0, 15);
    item.order_info = c20;
    item_list().records = {item};
    item_list().loaded = true;
    write_itemlist();
    free_item_list();
    SUPPLIER_REC supplier;
    supplier.id = 3;
    supplier.company = c30;
    supplier.address1 = c40;
    // The blank at the end and the line consisting of a single comma below must both come back
    // exactly as they are.
    supplier.address2 = "2, ";
    supplier.address3 = ",";
    // Phone and fax share a line and are separated by a comma, so a comma inside either of them
    // has to become a colon, unlike in the address lines.
    supplier.phone = "555,0199";
    supplier.fax = c20;
    supplier_list().records = {supplier};
    supplier_list().loaded = true;
    write_supplierlist();
    free_supplier_list();
    load_detailtype_list();
    // Forty characters and nine commas make 49, which fills the 50 bytes of this field together
    // with the closing zero.
    detailtype_list().records[0].description = c40 + ",,,,,,,,,";
    detailtype_list().records[0].abbreviation = c30.substr(0, 14);
    write_detailtype_list();
    free_detailtype_list();
    load_flatsheets_list();
    flatsheets_list().records[0].description = c30;
    flatsheets_list().records[0].order_info = c20;
    write_flatsheets_list();
    free_flatsheets_list();
    open_extrasfile(1, 1);
    put_extras_version(1);
    EXTRA_REC extra;
    extra.description = c30;
    extra.unit = c20;
    extra.order_info = c20;
    put_extrarec(0, extra, 1);
    close_extrasfile(1);

    // The answer is checked with ASSERT on the next line, because the import below would have
    // nothing sound to read after a failed export.
    drv.expect_msgbox(IDOK, "successfully exported");
    ASSERT_EQ(run_export(out_), 1);
    EXPECT_EQ(run_import(out_, 1), 1);
    EXPECT_EQ(drv.pending(), 0u);
    const std::string t30 = colons(c30), t20 = colons(c20);
    load_metpan_list();
    ASSERT_EQ(metpan_list().records.size(), 1u);
    EXPECT_EQ(metpan_list().records[0].description, t30);
    EXPECT_EQ(metpan_list().records[0].sizes[0].order_info, t20);
    free_metpan_list();
    load_tileshingle_list();
    ASSERT_EQ(tileshingle_list().records.size(), 1u);
    EXPECT_EQ(tileshingle_list().records[0].description, t30);
    EXPECT_EQ(tileshingle_list().records[0].order_info, t20);
    free_tileshingle_list();
    load_detail_list();
    ASSERT_EQ(detail_list().records.size(), 1u);
    EXPECT_EQ(detail_list().records[0].description, t30);
    EXPECT_EQ(detail_list().records[0].order_info, t20);
    free_detail_list();
    load_item_list();
    ASSERT_EQ(item_list().records.size(), 1u);
    EXPECT_EQ(item_list().records[0].description, t30);
    // The report units were cut from the first 15 characters before the export, so the expected
    // text is cut at the same place.
    EXPECT_EQ(item_list().records[0].report_units, t30.substr(0, 15));
    EXPECT_EQ(item_list().records[0].order_info, t20);
    free_item_list();
    load_supplier_list();
    ASSERT_EQ(supplier_list().records.size(), 1u);
    const SUPPLIER_REC& s = supplier_list().records[0];
    EXPECT_EQ(s.id, 3);
    EXPECT_EQ(s.company, c30);
    EXPECT_EQ(s.address1, c40);
    EXPECT_EQ(s.address2, "2, ");
    EXPECT_EQ(s.address3, ",");
    EXPECT_EQ(s.phone, "555:0199");
    EXPECT_EQ(s.fax, t20);
    free_supplier_list();
    load_detailtype_list();
    // The list held the nine default types with the first one altered, and all nine come back.
    ASSERT_EQ(detailtype_list().records.size(), 9u);
    EXPECT_EQ(detailtype_list().records[0].description, colons(c40 + ",,,,,,,,,"));
    EXPECT_EQ(detailtype_list().records[0].abbreviation, t30.substr(0, 14));
    free_detailtype_list();
    load_flatsheets_list();
    ASSERT_EQ(flatsheets_list().records.size(), 1u);
    EXPECT_EQ(flatsheets_list().records[0].description, t30);
    EXPECT_EQ(flatsheets_list().records[0].order_info, t20);
    free_flatsheets_list();
    EXTRA_REC back;
    ASSERT_TRUE(open_extrasfile(1, 0));
    ASSERT_TRUE(get_first_extrarec(back, 1));
    EXPECT_EQ(back.description, t30);
    EXPECT_EQ(back.unit, t20);
    EXPECT_EQ(back.order_info, t20);
    // The database held a single extra, so no other may follow it after the import.
    EXPECT_FALSE(get_next_extrarec(back, 1));
    close_extrasfile(1);
}

// A panel whose accessory count is two thousand million, in a file of one
// line (a finding kept with the fuzz target's seeds), is refused at once.
TEST_F(MatImport, ACountPastTheEndOfTheFileIsRefusedAtOnce)
{
    stock_everything();
    const auto before = snapshot();
    // The file is copied into the test's own folder, so the import runs on it like on any other
    // exchange file.
    std::filesystem::copy_file(std::string(VANTREL_FINDINGS_DIR) + "/exchange/METPAN.TXT", out_ + "/METPAN.TXT");
    // Half a second covers both modes together. That leaves no time to work through the whole
    // count, so the reader has to notice that the file has ended.
    const auto start = std::chrono::steady_clock::now();
    for (int overwrite : {0, 1})
        EXPECT_EQ(run_import(out_, overwrite, IDYES,
                             {"ERROR(matinout_import_metalpanels): " + out_ +
                              "/METPAN.TXT ends inside the record of line 1; nothing was imported."}),
                  1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_EQ(drv.pending(), 0u);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(MatImport, RefusalsReadAndWriteNothing)
{
    stock_everything();
    // The folder holds valid exchange files, so it is the refusals and not a lack of input that
    // leave the database unchanged.
    EXPECT_EQ(export_to(out_), 1);
    const auto before = snapshot();
    // A missing folder.
    drv.expect_dialog("Import Materials Database", [&](test::DialogModal& d) {
        // The dialog takes any text; the folder is checked after the button, and the question
        // whether to go on does not come up.
        d.set_text(IDC_MATINOUT_DIR, out_ + "/missing");
        d.click(IDC_MATINOUT_GO);
    });
    drv.expect_msgbox(IDOK, "Import Materials Database Directory Does Not Exist.");
    EXPECT_EQ(matinout_import_fn(nullptr), 0);
    // Cancel.
    drv.expect_dialog("Import Materials Database", [](test::DialogModal& d) { d.click(IDC_MATINOUT_CANCEL); });
    EXPECT_EQ(matinout_import_fn(nullptr), 0);
    // No to either question.
    EXPECT_EQ(run_import(out_, 1, IDNO, {}), 0);
    // An empty list says that no message may follow the question. After a no, the result is 0.
    EXPECT_EQ(run_import(out_, 0, IDNO, {}), 0);
    EXPECT_EQ(drv.pending(), 0u);
    EXPECT_EQ(snapshot(), before);
}

}  // namespace
