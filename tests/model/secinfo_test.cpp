/*
 * Checks how section defaults are read, written and created: a list of INF_REC records in memory
 * with one project scale, kept on disk as a 12-byte header followed by packed 159-byte records.
 * Older layouts are built byte by byte, converted by readin_inf, then compared both in memory and
 * in the rewritten file. Other tests drive write_inflist, i_crt and get_sect_inf and inspect the
 * bytes or records that result. The list, the scale and the template name are reached through free
 * functions, so each step depends on what earlier steps left there. Expected dialogs are scripted
 * before the call that raises them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "model/recfile.h"
#include "platform/msgbox.h"
#include "tests/model/store_fixture.h"

namespace {

// An older record with recognisable values at the offsets of its layout.
struct OldCase {
    // Becomes the suffix of the generated test name, so it must be unique in the table and hold
    // only characters googletest accepts there.
    const char* name;
    const char* file;      // file name in the project directory
    int first, second;     // version words (file with a 12-byte header)
    int size;              // record size
    int header;            // 12, or 2 for FILE00.INF
};

// Builds one record of exactly c.size bytes, with fields at unaligned byte offsets. The size alone
// selects the layout among the files with a 12-byte header. The values set here are the ones
// ConvertsToTheCurrentLayout expects back, so the two have to change together.
std::string old_record(const OldCase& c)
{
    // Bytes that no setter touches stay zero. In the 139-byte record that includes the last eight,
    // since its final field is the word at 129.
    std::string r(static_cast<std::size_t>(c.size), '\0');
    if (c.header == 2) {  // FILE00.INF
        set_f64(r, 0, 8.0);    // feet per drawing inch: scale 1/8
        set_f64(r, 25, 3.0);   // outline slope
        set_f64(r, 33, 2.0);   // panel width
        set_f64(r, 41, 30.0);  // panel length
        set_f64(r, 49, 4.0);
        set_f64(r, 57, 5.0);
        set_f64(r, 65, 6.0);   // overlap
        set_i16(r, 73, 7);     // panel material
        set_i16(r, 75, 3);     // partial panel
        set_i16(r, 77, 11);    // substrate
        set_i16(r, 79, 21);    // ridge .. eave
        set_i16(r, 81, 22);
        set_i16(r, 83, 23);
        set_i16(r, 85, 24);
        set_i16(r, 87, 12);    // overlap material
        set_i16(r, 97, 25);    // transition, rake
        set_i16(r, 99, 26);
        r[101] = 'H';
        return r;
    }
    set_f64(r, 8, 3.0);
    set_f64(r, 16, 2.0);
    set_f64(r, 24, 30.0);
    set_f64(r, 32, 4.0);
    set_f64(r, 40, 5.0);
    set_f64(r, 48, 6.0);
    set_f64(r, 56, 1.0);   // ridge offset
    set_f64(r, 80, 1.5);   // eave offset
    set_i16(r, 88, 7);
    set_i16(r, 90, 3);
    set_i16(r, 92, 11);
    set_i16(r, 94, 12);
    // Six consecutive words at 96 to 106 receive 21 to 26. FILE00.INF holds the same six values in
    // two groups, at 79 to 85 and at 97 to 99.
    for (int i = 0; i < 6; ++i)
        set_i16(r, static_cast<std::size_t>(96 + 2 * i), 21 + i);
    // From 143 bytes on, two more material words sit at 108 and 110. They push the orientation
    // letter from 108 to 112 and each clip and fastener field four bytes further, for example the
    // clip amount from 111 to 115.
    if (c.size >= 143) {
        set_f64(r, 0, 20.0);
        set_i16(r, 108, 27);
        set_i16(r, 110, 28);
        r[112] = 'H';
        set_i16(r, 113, 13);
        set_f64(r, 115, 24.0);
        set_i16(r, 123, 14);
        set_f64(r, 125, 2.0);
        set_i16(r, 133, 3);
        set_f64(r, 135, 2.0);
        // The word at 143 ends at byte 145, so it would run past the end of a 143-byte record.
        if (c.size >= 145)
            set_i16(r, 143, 15);
    } else {
        r[108] = 'H';
        // A 109-byte record ends with the letter at 108. The clip and fastener fields need the
        // bytes up to 131, where the word at 129 ends.
        if (c.size >= 131) {
            set_i16(r, 109, 13);
            set_f64(r, 111, 24.0);
            set_i16(r, 119, 14);
            set_f64(r, 121, 2.0);
            set_i16(r, 129, 3);
        }
    }
    return r;
}

// Writes a header and then the same record the given number of times: two records of 139 bytes
// make 12 + 278 = 290 bytes. The scale goes only into the 12-byte header; for FILE00.INF the
// argument is unused, because there each record carries its own at offset 0.
void write_old_file(const std::string& path, const OldCase& c, int records, double scale)
{
    std::string b;
    if (c.header == 12) {
        set_i16(b, 0, c.first);
        set_i16(b, 2, c.second);
        set_f64(b, 4, scale);
    } else {
        // The two-byte header holds the record count less one, so a file of two records starts
        // with 1.
        set_i16(b, 0, records - 1);
    }
    for (int i = 0; i < records; ++i)
        b += old_record(c);
    write_file(path, b);
}

// The three SECINFO.VNI layouts share a file name and differ in their version words; the others
// have names of their own. ConversionBackupAndCancel takes the 145-byte case by its index 2, so a
// new row belongs after it.
const OldCase OLD_CASES[] = {
    {"v75", "SECINFO.VNI", 7, 5, 139, 12}, {"v92", "SECINFO.VNI", 9, 2, 143, 12},
    {"v95", "SECINFO.VNI", 9, 5, 145, 12}, {"ifo", "SECINFO.IFO", 0, 0, 131, 12},
    {"cvi", "SECINFO.CVI", 0, 0, 109, 12}, {"inf", "FILE00.INF", 0, 0, 102, 2},
};

}  // namespace

// Adds the parameter through WithParamInterface because StoreTest already brings in the googletest
// base class; TestWithParam would bring in a second one.
class OldSecinfoTest : public StoreTest, public ::testing::WithParamInterface<OldCase> {};

TEST_P(OldSecinfoTest, ConvertsToTheCurrentLayout)
{
    const OldCase& c = GetParam();
    write_old_file(project_file(c.file), c, 2, 8.0);
    // Answering No declines the backup but still converts, which is why the end of the test finds
    // no OLDJOB.DIR.
    msgbox_script::expect(IDNO, "JOB is in the old file format.");
    // A record packed before the reading is not given for the one read.
    inf_append(INF_REC{});
    // Two records are needed so that place 1 exists before the reading as well as after it. Asking
    // for its packed form now gives a stale copy the chance to show up later.
    inf_append(INF_REC{});
    ASSERT_NE(packed_inf_rec(1), nullptr);
    ASSERT_EQ(readin_inf(1, 0), 1);
    ASSERT_EQ(inf_count(), 2);
    {
        INF_REC read;
        i_get_rec(1, read);
        unsigned char packed[INF_REC_SIZE];
        pack_inf_rec(read, packed);
        EXPECT_EQ(std::memcmp(packed_inf_rec(1), packed, INF_REC_SIZE), 0);
    }
    // Both kinds of file store 8.0, FILE00.INF in the record and the others in the header, and
    // both must come out as 1/8.
    EXPECT_DOUBLE_EQ(project_scale(), 0.125);
    INF_REC r;
    i_get_rec(1, r);
    EXPECT_EQ(r.outline_slope, 3.0);
    EXPECT_EQ(r.panel_width, 2.0);
    EXPECT_EQ(r.panel_length, 30.0);
    EXPECT_EQ(r.dormer_side_overhang, 4.0);
    EXPECT_EQ(r.dormer_front_overhang, 5.0);
    EXPECT_EQ(r.overlap, 6.0);
    EXPECT_EQ(r.panel_material, 7);
    EXPECT_EQ(r.partial_panel, 3);
    EXPECT_EQ(r.substrate_material, 11);
    EXPECT_EQ(r.overlap_material, 12);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(r.detail_material[static_cast<std::size_t>(i)], 21 + i) << i;
    EXPECT_EQ(r.grid_orientation, 'H');
    // The older records have no values for these three fields, so they come back as zero.
    EXPECT_EQ(r.coverage_type, 0);
    EXPECT_EQ(r.tile_material, 0);
    EXPECT_EQ(r.waste_factor, 0);
    // FILE00.INF is the only layout here without ridge and eave offsets; they read as zero from
    // it.
    bool has_offsets = c.header == 12;
    EXPECT_EQ(r.ridge_offset, has_offsets ? 1.0 : 0.0);
    EXPECT_EQ(r.eave_offset, has_offsets ? 1.5 : 0.0);
    if (c.size >= 143) {
        EXPECT_EQ(r.cone_panel_width, 20.0);
        EXPECT_EQ(r.detail_material[ADI_SIDEWALL], 27);
        EXPECT_EQ(r.detail_material[ADI_HEADWALL], 28);
        EXPECT_EQ(r.cone_partial_panel, 2.0);
        // A material that the old layout did not store comes back as -1, not 0. The 143-byte
        // record stops just before this word.
        EXPECT_EQ(r.flat_sheet_material, c.size >= 145 ? 15 : -1);
    } else {
        // The shorter records leave offset 0 empty, so the cone width is derived from the panel
        // width: 12 x 2.0 = 24.
        EXPECT_EQ(r.cone_panel_width, 24.0);  // 12 x the panel width in feet
        EXPECT_EQ(r.detail_material[ADI_SIDEWALL], -1);
        EXPECT_EQ(r.detail_material[ADI_HEADWALL], -1);
        EXPECT_EQ(r.cone_partial_panel, 0);
        EXPECT_EQ(r.flat_sheet_material, -1);
    }
    bool has_clips = c.size >= 131;
    EXPECT_EQ(r.clip_material, has_clips ? 13 : -1);
    EXPECT_EQ(r.clip_amount, has_clips ? 24.0 : 0.0);
    EXPECT_EQ(r.fastener_material, has_clips ? 14 : -1);
    EXPECT_EQ(r.fastener_amount, has_clips ? 2.0 : 0.0);
    EXPECT_EQ(r.fastener_unit, has_clips ? 3 : 0);

    // Rewritten in the current layout; an old file of another name is gone.
    std::string vni = read_file(project_file("SECINFO.VNI"));
    // Two records give 12 + 318 = 330 bytes, whatever the old record size was.
    ASSERT_EQ(vni.size(), 12u + 2 * 159);
    EXPECT_EQ(raw_i16(vni, 0), 9);
    EXPECT_EQ(raw_i16(vni, 2), 8);
    EXPECT_EQ(raw_f64(vni, 4), 0.125);
    if (std::string(c.file) != "SECINFO.VNI") {
        EXPECT_FALSE(std::filesystem::exists(project_file(c.file)));
    }
    EXPECT_FALSE(std::filesystem::exists(dir_.file("OLDJOB.DIR")));
}

INSTANTIATE_TEST_SUITE_P(Layouts, OldSecinfoTest, ::testing::ValuesIn(OLD_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Follows one 145-byte file through Cancel and then Yes. Cancel must return 0 and leave every byte
// alone, since the second half converts that same file.
TEST_F(StoreTest, ConversionBackupAndCancel)
{
    const OldCase& v95 = OLD_CASES[2];
    write_old_file(project_file("SECINFO.VNI"), v95, 1, 0.25);
    write_file(project_file("REPORT.TXT"), "report");
    write_file(project_file("COMMENTS.TXT"), "comments");
    std::string before = read_file(project_file("SECINFO.VNI"));

    msgbox_script::expect(IDCANCEL, "old file format");
    EXPECT_EQ(readin_inf(1, 0), 0);
    EXPECT_EQ(read_file(project_file("SECINFO.VNI")), before);

    // With OLDJOB.DIR already taken, the backup has to go to the next free name, OLDJOB2.DIR.
    std::filesystem::create_directory(dir_.file("OLDJOB.DIR"));
    msgbox_script::expect(IDYES, "old file format");
    msgbox_script::expect(IDOK, "Old format project saved as " + dir_.file("OLDJOB2.DIR") + ".");
    ASSERT_EQ(readin_inf(1, 0), 1);
    // The copy must equal the bytes from before the conversion, so it has to hold the old file and
    // not the rewritten one. Of the two text files only COMMENTS.TXT goes along.
    EXPECT_EQ(read_file(dir_.file("OLDJOB2.DIR/SECINFO.VNI")), before);
    EXPECT_EQ(read_file(dir_.file("OLDJOB2.DIR/COMMENTS.TXT")), "comments");
    EXPECT_FALSE(std::filesystem::exists(dir_.file("OLDJOB2.DIR/REPORT.TXT")));
    EXPECT_DOUBLE_EQ(project_scale(), 0.25);
    // A second read finds the current layout and asks nothing.
    ASSERT_EQ(readin_inf(1, 0), 1);
    EXPECT_EQ(inf_count(), 1);
}

TEST_F(StoreTest, MissingDefaultsWithNoOldFileReport504)
{
    msgbox_script::expect(IDOK, "readin_inf - Couldn't Open File.");
    EXPECT_EQ(readin_inf(1, 0), 0);
    EXPECT_EQ(readin_inf(0, 4), 0);  // a missing undo copy: no message
}

TEST_F(StoreTest, TheProjectScaleIsCorrectedInTheFile)
{
    // The scale put in the file, the scale in force after reading, and the scale the file then
    // holds. Zero becomes 0.125, a negative value loses its sign, and 0.5 passes unchanged.
    struct Case {
        double stored, read, written;
    };
    for (Case c : {Case{8, 0.125, 0.125}, Case{0, 0.125, 0.125}, Case{-0.25, 0.25, 0.25}, Case{0.5, 0.5, 0.5}}) {
        std::string b;
        set_i16(b, 0, 9);
        set_i16(b, 2, 8);
        set_f64(b, 4, c.stored);
        b += std::string(159, '\0');
        write_file(project_file("SECINFO.VNI"), b);
        ASSERT_EQ(readin_inf(1, 0), 1);
        EXPECT_DOUBLE_EQ(project_scale(), c.read) << c.stored;
        EXPECT_DOUBLE_EQ(raw_f64(read_file(project_file("SECINFO.VNI")), 4), c.written) << c.stored;
    }
    // The last case left 0.5 both in force and in the file, so this 0.125 comes from neither.
    EXPECT_EQ(get_project_scale(-1), 0.125);
}

TEST_F(StoreTest, WriteInflistLeavesNoStaleRecords)
{
    new_project();
    inf_append(INF_REC{});
    inf_append(INF_REC{});
    ASSERT_EQ(write_inflist(1, 0), 1);
    // new_project leaves one record in the list, and the two appended make three: 12 + 477 = 489
    // bytes.
    ASSERT_EQ(read_file(project_file("SECINFO.VNI")).size(), 12u + 3 * 159);
    ASSERT_EQ(readin_inf(1, 0), 1);
    free_inflist();
    inf_append(INF_REC{});
    ASSERT_EQ(write_inflist(1, 0), 1);
    // The file must shrink from 489 to 171 bytes. Overwriting without cutting it off would leave
    // two old records behind, and the next reading would count them.
    EXPECT_EQ(read_file(project_file("SECINFO.VNI")).size(), 12u + 159);
    ASSERT_EQ(readin_inf(1, 0), 1);
    EXPECT_EQ(inf_count(), 1);
    // With 0 as first argument the list goes to a numbered copy in the temporary directory, here
    // SECINFO.VN2, and not to the project file.
    ASSERT_EQ(write_inflist(0, 2), 1);
    EXPECT_TRUE(std::filesystem::exists(tmp_file("SECINFO.VN2")));
    delete_inf_snapshot(2);
    EXPECT_FALSE(std::filesystem::exists(tmp_file("SECINFO.VN2")));
}

// The packed record of a place of the list is that of the record there
// after every kind of change of the list.
TEST_F(StoreTest, APackedDefaultsRecordFollowsEveryWriterOfTheList)
{
    new_project();
    // Packs the record afresh from the list, as the reference for packed_kept. A place outside the
    // list gives "none" in both, so the two can be compared at any index.
    auto packed_now = [](int index) {
        INF_REC r;
        if (i_get_rec(index, r) == -1)
            return std::string("none");
        unsigned char b[INF_REC_SIZE];
        pack_inf_rec(r, b);
        return std::string(reinterpret_cast<const char*>(b), sizeof b);
    };
    auto packed_kept = [](int index) {
        const unsigned char* p = packed_inf_rec(index);
        return p ? std::string(reinterpret_cast<const char*>(p), INF_REC_SIZE) : std::string("none");
    };
    INF_REC a, b, other;
    b.panel_width = 2.5;
    other.panel_width = 3.5;
    other.waste_factor = 0.125;
    // The file read holds other records.
    free_inflist();
    for (const INF_REC& r : {a, other, other})
        inf_append(r);
    ASSERT_EQ(write_inflist(1, 0), 1);
    // ASSERT_EQ returns from the function it stands in, so a failure in the last entry leaves only
    // that lambda and the comparison after it still runs.
    const struct {
        const char* what;
        std::function<void()> write;
    } cases[] = {
        {"a record put", [&] { i_put_rec(1, other); }},
        {"a record appended", [&] { inf_append(other); }},
        {"the list freed", [] { free_inflist(); }},
        {"the list read", [] { ASSERT_EQ(readin_inf(1, 0), 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        free_inflist();
        inf_append(a);
        inf_append(b);
        // The range covers places outside the two-record list: -1, 2 and 3. This first pass also
        // requests the packed records before the change, so that one kept too long would differ in
        // the second pass. Place 2 comes into use after an append or the reading of the
        // three-record file.
        for (int i = -1; i < 4; ++i)
            ASSERT_EQ(packed_kept(i), packed_now(i));
        c.write();
        for (int i = -1; i < 4; ++i)
            EXPECT_EQ(packed_kept(i), packed_now(i)) << i;
    }
}

TEST_F(StoreTest, NewProjectsStartFromTheirTemplate)
{
    // No template at all: DEFAULT.VNI is made with the factory defaults.
    new_project();
    EXPECT_EQ(inf_count(), 1);
    std::string def = read_file(aux_file("DEFAULT.VNI"));
    ASSERT_EQ(def.size(), 12u + 159);
    // Byte 16 of the first record, counted after the 12-byte header.
    EXPECT_EQ(raw_f64(def, 16 + 12), 1.5);

    // A named template's record, not its scale.
    INF_REC t;
    t.panel_material = 77;
    unsigned char rec[INF_REC_SIZE];
    pack_inf_rec(t, rec);
    std::string b;
    set_i16(b, 0, 9);
    set_i16(b, 2, 8);
    set_f64(b, 4, 0.5);
    b += std::string(reinterpret_cast<char*>(rec), INF_REC_SIZE);
    write_file(aux_file("METAL.VNI"), b);
    template_name() = "METAL";
    // Differs from the 0.5 in the template's header, so the check below can tell which scale
    // survived i_crt.
    set_project_scale(0.25);
    ASSERT_EQ(i_crt(), 1);
    INF_REC got;
    ASSERT_EQ(i_get_rec(0, got), INF_REC_SIZE);
    EXPECT_EQ(got.panel_material, 77);
    EXPECT_EQ(project_scale(), 0.25);

    // A missing template falls back to DEFAULT.VNI as the user left it.
    write_file(aux_file("DEFAULT.VNI"), b);
    template_name() = "GONE";
    ASSERT_EQ(i_crt(), 1);
    i_get_rec(0, got);
    EXPECT_EQ(got.panel_material, 77);
    EXPECT_EQ(read_file(aux_file("DEFAULT.VNI")), b);
    // A template name that is no plain name is not followed out of the
    // directory: DEFAULT.VNI again.
    INF_REC o = t;
    // A third value, 55, marks the record outside the directory. Reading it would show as 55,
    // while DEFAULT.VNI gives 77; b already holds its own copy of the earlier bytes, so reusing
    // rec does not alter it.
    o.panel_material = 55;
    pack_inf_rec(o, rec);
    write_file(dir_.file("OUTSIDE.VNI"), b.substr(0, 12) + std::string(reinterpret_cast<char*>(rec), INF_REC_SIZE));
    template_name() = "../OUTSIDE";
    ASSERT_EQ(i_crt(), 1);
    i_get_rec(0, got);
    EXPECT_EQ(got.panel_material, 77);
    msgbox_script::expect(IDOK, "crt_defaultinf");
    EXPECT_EQ(crt_defaultinf("../OUTSIDE2"), -1);
    EXPECT_FALSE(std::filesystem::exists(dir_.file("OUTSIDE2.VNI")));
}

// Gives each defaults record the material 100 plus its index, so the value get_sect_inf returns
// names the record it chose. SECOND and the cutout under it both resolve to record 1 of FIRST,
// while the cutout under the cone keeps its own record, 5.
TEST_F(StoreTest, AConnectionChainSharesTheDefaultsOfItsFirstSection)
{
    new_project();
    add_section("FIRST", SK_REGULAR, {100, 100, 900, 100, 900, 900});
    add_section("SECOND", SK_REGULAR, {1000, 100, 1900, 100, 1900, 900});
    // The two sections are linked by list index in both directions; place 0 is already taken after
    // new_project, so FIRST is 1 and SECOND is 2.
    sec_list()[1]->rec.next_connected = 2;
    sec_list()[2]->rec.prev_connected = 1;
    // A cutout under the second roof of the chain.
    char name[] = "HOLE";
    create_section(name, SK_CUTOUT);
    place_newsect(1, "SECOND");
    add_section("CONE", SK_CONE, {3000, 3000, 3100, 3000});
    char hole2[] = "CONEHOLE";
    create_section(hole2, SK_CUTOUT);
    place_newsect(1, "CONE");
    for (int i = 0; i < inf_count(); ++i) {
        INF_REC r;
        i_get_rec(i, r);
        r.panel_material = static_cast<std::int16_t>(100 + i);
        i_put_rec(i, r);
    }
    // Returns a value, so it has to use EXPECT; the ASSERT macros need a function returning void.
    auto governing = [](const char* n) {
        SECT_REC s;
        EXPECT_EQ(s_find_name(n, s), 0);
        INF_REC r;
        EXPECT_EQ(get_sect_inf(s, r), 1);
        return r.panel_material;
    };
    EXPECT_EQ(governing("FIRST"), 101);
    EXPECT_EQ(governing("SECOND"), 101);
    EXPECT_EQ(governing("HOLE"), 101);
    EXPECT_EQ(governing("CONE"), 104);
    EXPECT_EQ(governing("CONEHOLE"), 105);
}

// The section defaults file written after every kind of change of the
// list, and of the scale alone (and written twice without one), holds the
// version, the scale and every record as they are then.
TEST_F(StoreTest, TheDefaultsFileFollowsEveryWriterOfTheListAndTheScale)
{
    new_project();
    // Builds the whole file from the list and scale at the moment of the call, so it must be
    // called after the change under test.
    auto expected = [] {
        std::string b;
        set_i16(b, 0, VERSION_HDR_FIRST);
        set_i16(b, 2, VERSION_HDR_SECOND);
        set_f64(b, INF_SCALE_OFFSET, project_scale());
        INF_REC r;
        for (int i = 0; i < inf_count(); ++i) {
            i_get_rec(i, r);
            unsigned char packed[INF_REC_SIZE];
            pack_inf_rec(r, packed);
            b.append(reinterpret_cast<const char*>(packed), INF_REC_SIZE);
        }
        return b;
    };
    INF_REC a, other;
    other.panel_width = 3.5;
    other.waste_factor = 0.125;
    const struct {
        const char* what;
        std::function<void()> write;
    } cases[] = {
        {"nothing", [] {}},
        {"a record put", [&] { i_put_rec(1, other); }},
        {"a record appended", [&] { inf_append(other); }},
        {"the list freed and made again as long", [&] {
             // Taken before the list is freed, as the loop would otherwise find a count of zero
             // and append nothing.
             const int count = inf_count();
             free_inflist();
             for (int i = 0; i < count; ++i)
                 inf_append(a);
         }},
        {"the scale", [] { set_project_scale(0.5); }},
        {"the scale by its last bit", [] { project_scale() = std::nextafter(project_scale(), 1.0); }},
        {"the list read", [] { ASSERT_EQ(readin_inf(1, 0), 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        free_inflist();
        inf_append(a);
        inf_append(a);
        // Writes the numbered copy in its state before the change. The same copy is written again
        // afterwards, so a write wrongly skipped would leave these old bytes to be found. The
        // project file written next is what the last case reads back.
        ASSERT_EQ(write_inflist(0, 3), 1);
        ASSERT_EQ(write_inflist(1, 0), 1);
        EXPECT_EQ(read_file(project_file("SECINFO.VNI")), expected());
        c.write();
        ASSERT_EQ(write_inflist(0, 3), 1);
        EXPECT_EQ(read_file(tmp_file("SECINFO.VN3")), expected());
    }
}
