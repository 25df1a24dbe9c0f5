#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "model/message.h"
#include "model/recfile.h"
#include "platform/msgbox.h"
#include "tests/model/store_fixture.h"

namespace {

// The ids of a list in chain order.
std::vector<int> walk(int list)
{
    std::vector<int> ids;
    POINT_REC p;
    for (int id = get_mem_rec(list, get_mem_list(list), p); id != -1; id = next_mem_rec(list, p))
        ids.push_back(id);
    return ids;
}

// Appends after the very last point of the chain, separators included.
int append(int list, double x, double y)
{
    std::vector<int> ids = walk(list);
    return add_pnt(list, x, y, 0, -1, 0, 0, 0, ids.empty() ? -1 : ids.back(), -1);
}

}  // namespace

TEST_F(StoreTest, PointIdsAreTheSmallestFreeAndLinksFollowInsertAndDelete)
{
    new_project();
    add_section("A", SK_REGULAR, {100, 100, 900, 100, 900, 900});  // ids 0, 1, 2
    add_pnt(PL_LOWAREA, 150, 150, 0, 30, 0, 0, 1, -1, -1);          // 3
    add_pnt(PL_LOWAREA, 850, 150, 0, 30, 0, 0, 1, 3, -1);           // 4
    delete_pnt(PL_OUTLINE, 1);
    EXPECT_EQ(walk(PL_OUTLINE), (std::vector<int>{0, 2}));
    EXPECT_EQ(new_pnt_id(), 1);
    // Inserted between 0 and 2, and in front of the list.
    EXPECT_EQ(add_pnt(PL_OUTLINE, 500, 50, 0, 45, 0, 0, 1, 0, 2), 1);
    EXPECT_EQ(walk(PL_OUTLINE), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(add_pnt(PL_OUTLINE, 80, 80, 0, 45, 0, 0, 1, -1, 0), 5);
    EXPECT_EQ(walk(PL_OUTLINE), (std::vector<int>{5, 0, 1, 2}));
    POINT_REC p;
    get_mem_rec(PL_OUTLINE, 0, p);
    EXPECT_EQ(p.prev_id, 5);
    EXPECT_EQ(prev_mem_rec(PL_OUTLINE, p), 5);
    EXPECT_EQ(current_section()->rec.xmin, 80);
    EXPECT_EQ(current_section()->rec.ymin, 50);

    // Deleting the first of several makes the second first with no previous.
    delete_pnt(PL_LOWAREA, 3);
    EXPECT_EQ(get_mem_list(PL_LOWAREA), 4);
    get_mem_rec(PL_LOWAREA, 4, p);
    EXPECT_EQ(p.prev_id, -1);
    delete_pnt(PL_LOWAREA, 4);
    EXPECT_EQ(get_mem_list(PL_LOWAREA), -1);
    msgbox_script::expect(IDOK, "attempt to delete from empty list");
    delete_pnt(PL_LOWAREA, 4);
    EXPECT_EQ(sec_list().size(), 2u);  // low-area deletions keep the section
}

// The detail code of a run's closer, read and written as a table; the
// automatic entries take the current section's defaults.
TEST_F(StoreTest, DetailCodesReadAndWriteAsATable)
{
    new_project();
    INF_REC zero;
    i_get_rec(0, zero);
    zero.detail_material[ADI_VALLEY] = 31;
    zero.detail_material[ADI_EAVE] = 44;
    i_put_rec(0, zero);
    add_section("A", SK_REGULAR, {100, 100, 900, 100, 900, 900});

    struct Read {
        double code;
        int choice;
        bool override;
        int material;
    };
    for (const Read& r : std::vector<Read>{{-1, -1, true, -1},
                                           {-12, -12, false, 31},
                                           {-22, -12, true, 31},
                                           {-13, -13, false, 44},
                                           {-23, -13, true, 44},
                                           {7, 7, false, 7},
                                           {0, 0, false, 0},
                                           {-107, 7, true, 7},
                                           {-100, 0, true, 0}}) {
        SCOPED_TRACE(r.code);
        const DETAIL_CODE d = read_detail_code(r.code);
        EXPECT_EQ(d.choice, r.choice);
        EXPECT_EQ(d.override, r.override);
        EXPECT_EQ(d.material, r.material);
        // Writing back what was read gives the code again.
        EXPECT_EQ(write_detail_code(d.choice, d.override), r.code);
    }
    struct Write {
        int choice;
        bool override;
        double code;
    };
    for (const Write& w : std::vector<Write>{{-1, true, -1}, {-1, false, -1}, {7, true, -107}, {7, false, 7},
                                             {0, true, -100}, {-12, true, -22}, {-12, false, -12}, {-17, true, -27}})
        EXPECT_EQ(write_detail_code(w.choice, w.override), w.code) << w.choice << " " << w.override;
}

TEST_F(StoreTest, DeletingTheLastOutlinePointErasesTheSection)
{
    new_project();
    add_section("A", SK_REGULAR, {100, 100, 900, 100});
    add_section("B", SK_REGULAR, {100, 100, 900, 100});
    start_sec(0, 1);
    delete_pnt(PL_OUTLINE, 0);
    EXPECT_EQ(sec_list().size(), 3u);
    delete_pnt(PL_OUTLINE, 1);
    ASSERT_EQ(sec_list().size(), 2u);
    EXPECT_STREQ(sec_list()[1]->rec.name, "B");
    EXPECT_EQ(sec_list()[1]->rec.number, 1);
    EXPECT_EQ(current_section(), sec_list()[0].get());
}

TEST_F(StoreTest, DetailsAndLowAreaRunsAreSeparatedByMarkers)
{
    new_project();
    INF_REC zero;
    i_get_rec(0, zero);
    zero.detail_material[ADI_VALLEY] = 31;
    i_put_rec(0, zero);
    add_section("A", SK_REGULAR, {100, 100, 900, 100, 900, 900});
    for (auto [x, y] : std::vector<std::pair<double, double>>{{100, 100}, {900, 100}, {SEPARATOR_X, AD_VALLEY},
                                                             {900, 900}, {100, 900}, {SEPARATOR_X, 5}})
        append(PL_DETAILS, x, y);
    EXPECT_EQ(count_details(), 2);
    PNT2D arr[3];
    ASSERT_EQ(get_pnt_array(PL_DETAILS, arr, 0), 2);
    EXPECT_EQ(arr[1].x, 900);
    EXPECT_EQ(arr[2].x, -2);
    EXPECT_EQ(arr[2].y, AD_VALLEY);
    EXPECT_EQ(get_auto_detail_material(static_cast<int>(arr[2].y)), 31);
    EXPECT_EQ(get_auto_detail_material(-22), 31);  // NO-AUTO valley
    EXPECT_EQ(get_auto_detail_material(5), -1);
    ASSERT_EQ(get_pnt_array(PL_DETAILS, arr, 1), 2);
    EXPECT_EQ(arr[0].y, 900);
    EXPECT_EQ(arr[2].y, 5);
    EXPECT_EQ(get_pnt_array(PL_DETAILS, arr, 2), -1);
    EXPECT_EQ(get_detail_start(1), 6);

    set_current_detail(1);
    EXPECT_EQ(get_last_pnt(PL_DETAILS), 7);
    POINT_REC f, l;
    ASSERT_EQ(get_first_last_pnt(PL_DETAILS, f, l), 1);
    EXPECT_EQ(f.id, 6);
    EXPECT_EQ(l.id, 7);
    delete_detail_pnts(0);
    EXPECT_EQ(count_details(), 1);
    EXPECT_EQ(get_detail_start(0), 6);
    set_current_detail(-1);

    // Two low-area runs: stepping wraps within a run.
    for (auto [x, y] : std::vector<std::pair<double, double>>{
             {100, 100}, {400, 100}, {400, 400}, {SEPARATOR_X, 0}, {500, 500}, {800, 500}, {800, 800}})
        append(PL_LOWAREA, x, y);
    EXPECT_EQ(count_lowarea_pnts(), 6);
    POINT_REC p;
    std::vector<int> ids = walk(PL_LOWAREA);
    ASSERT_EQ(ids.size(), 7u);
    get_mem_rec(PL_LOWAREA, ids[6], p);
    EXPECT_EQ(next_pnt_wrap(PL_LOWAREA, p), ids[4]);
    EXPECT_EQ(prev_pnt_wrap(PL_LOWAREA, p), ids[6]);
    get_mem_rec(PL_LOWAREA, ids[2], p);
    EXPECT_EQ(next_pnt_wrap(PL_LOWAREA, p), ids[0]);
    EXPECT_EQ(get_last_pnt(PL_LOWAREA), ids[6]);
    PNT2D low[MAX_POLY_PNTS];
    EXPECT_EQ(get_pnt_array(PL_LOWAREA, low, 0), 3);
    EXPECT_EQ(low[0].flag, 1);  // angle -1
    double la[MAX_POLY_PNTS][4];
    EXPECT_EQ(get_lowarea_array(la), 3);

    // Round trip of markers and separators through the shape file.
    ASSERT_EQ(write_sections(1, 0), 1);
    ASSERT_EQ(readin_sec(1, 0), 1);
    start_sec(0, 1);
    EXPECT_EQ(walk(PL_LOWAREA), ids);
    EXPECT_EQ(count_details(), 1);
    ASSERT_EQ(get_pnt_array(PL_DETAILS, arr, 0), 2);
    EXPECT_EQ(arr[2].y, 5);
}

// An outline whose links come back to a point read before (a damaged list)
// is read up to that point, each point once, from wherever the loop closes.
TEST_F(StoreTest, AnOutlineLinkedBackOnItselfIsReadUpToThePointItComesBackTo)
{
    new_project();
    add_section("A", SK_REGULAR, {100, 100, 900, 100, 900, 900, 100, 900});
    const std::vector<int> ids = walk(PL_OUTLINE);
    ASSERT_EQ(ids.size(), 4u);
    auto& outline = current_section()->points[0];
    for (std::size_t back : {1u, 3u, 0u}) {
        SCOPED_TRACE("the last point linked to point " + std::to_string(back));
        for (POINT_REC& p : outline)
            if (p.id == ids[3])
                p.next_id = static_cast<std::int16_t>(ids[back]);
        PNT2D pts[MAX_POLY_PNTS];
        ASSERT_EQ(get_pnt_array(PL_OUTLINE, pts, 0), 4);
        const double xs[] = {100, 900, 900, 100}, ys[] = {100, 100, 900, 900};
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(pts[i].x, xs[i]);
            EXPECT_EQ(pts[i].y, ys[i]);
        }
    }
    // Linked to itself from the second point: two points.
    for (POINT_REC& p : outline)
        if (p.id == ids[1])
            p.next_id = static_cast<std::int16_t>(ids[1]);
    PNT2D pts[MAX_POLY_PNTS];
    EXPECT_EQ(get_pnt_array(PL_OUTLINE, pts, 0), 2);
}

namespace {

// A list as stored: each record's id and next id, in the vector's order.
struct Links {
    int first;
    std::vector<std::pair<int, int>> id_next;
};

// The places of the records of a list in chain order, walked the plain way:
// each next record the first of its id in the list, up to a record met
// before.
std::vector<int> plain_walk(const Links& l)
{
    auto find = [&](int id) {
        for (std::size_t i = 0; i < l.id_next.size(); ++i)
            if (id >= 0 && l.id_next[i].first == id)
                return static_cast<int>(i);
        return -1;
    };
    std::vector<int> out;
    for (int at = find(l.first); at >= 0; at = find(l.id_next[static_cast<std::size_t>(at)].second)) {
        if (std::find(out.begin(), out.end(), at) != out.end())
            break;
        out.push_back(at);
    }
    return out;
}

// The places of the records of the current section's outline and low
// area as the store reads them (every way it does), both lists stored from
// l with x the place in the list.
std::vector<int> store_walk(const Links& l)
{
    SECT_NODE* cur = current_section();
    for (std::size_t slot : {0u, 1u}) {
        cur->first_id[slot] = static_cast<std::int16_t>(l.first);
        cur->points[slot].clear();
        for (std::size_t i = 0; i < l.id_next.size(); ++i) {
            POINT_REC p;
            p.id = static_cast<std::int16_t>(l.id_next[i].first);
            p.next_id = static_cast<std::int16_t>(l.id_next[i].second);
            p.x = static_cast<double>(i);
            cur->points[slot].push_back(p);
        }
    }
    std::vector<double> xy(2 * l.id_next.size() + 2);
    const int n = get_outline_xy(static_cast<int>(l.id_next.size()) + 1, xy.data());
    std::vector<int> out;
    for (int i = 0; i < n; ++i)
        out.push_back(static_cast<int>(xy[2 * static_cast<std::size_t>(i)]));
    // The arrays of points read the same places, -1 for none.
    std::vector<PNT2D> pts(MAX_POLY_PNTS + 1);
    static double low[MAX_POLY_PNTS + 1][4];
    for (int list : {PL_OUTLINE, PL_LOWAREA}) {
        const int m = get_pnt_array(list, pts.data(), 0);
        EXPECT_EQ(m, out.empty() ? -1 : n) << list;
        for (int i = 0; i < m; ++i)
            EXPECT_EQ(pts[static_cast<std::size_t>(i)].x, out[static_cast<std::size_t>(i)]) << list;
    }
    const int m = get_lowarea_array(low);
    EXPECT_EQ(m, out.empty() ? -1 : n);
    for (int i = 0; i < m; ++i)
        EXPECT_EQ(low[i][0], out[static_cast<std::size_t>(i)]);
    return out;
}

}  // namespace

// However its links run, a list is read in the order of its links, each
// next point the first of its id, up to a point met before.
TEST_F(StoreTest, AListIsReadInTheOrderOfItsLinksHoweverTheyRun)
{
    new_project();
    add_section("A", SK_REGULAR, {100, 100, 900, 100, 900, 900});
    const Links cases[] = {
        {0, {{0, 1}, {1, 2}, {2, -1}}},                     // in order
        {7, {{3, 5}, {7, 3}, {5, 9}, {9, -1}}},             // ids out of order
        {0, {{0, 1}, {1, 4}, {2, -1}}},                     // broken chain
        {5, {{0, 1}, {1, -1}}},                             // first id missing
        {-1, {{0, 1}, {1, -1}}},                            // no first id
        {0, {{0, 1}, {1, 1}, {1, 2}, {2, -1}}},             // duplicate id: the first taken
        {0, {{0, 1}, {1, 2}, {1, 3}, {2, 1}, {3, -1}}},     // back to a duplicate id
        {2, {{0, 1}, {1, 2}, {2, 0}}},                      // ring
        {0, {{0, 0}}},                                      // linked to itself
        {0, {{0, -5}, {-5, 1}, {1, -1}}},                   // negative id
        {32767, {{32767, 0}, {0, 32767}}},                  // the largest id
        {0, {}},                                            // empty
        {0, {{0, 1}, {1, 2}, {2, 0}}},                      // in order, back to the first
        {0, {{0, 2}, {2, 1}, {1, -1}}},                     // in order, then back down the list
        {0, {{0, 1}, {1, 2}, {2, 3}, {0, 9}, {3, -1}}},     // in order, then on past a repeated id
        {1, {{1, 3}, {3, 4}, {4, 2}, {2, -1}}},             // in order, then a lower id next
    };
    for (const Links& l : cases) {
        SCOPED_TRACE(::testing::PrintToString(l.id_next));
        EXPECT_EQ(store_walk(l), plain_walk(l));
    }
    // Lists of few ids, many repeated, linked at random.
    std::mt19937 random(96);
    for (int round = 0; round < 300; ++round) {
        Links l;
        const int n = static_cast<int>(random() % 12);
        auto any_id = [&] { return static_cast<int>(random() % 10) - 1; };
        l.first = any_id();
        for (int i = 0; i < n; ++i)
            l.id_next.emplace_back(any_id(), any_id());
        SCOPED_TRACE(::testing::PrintToString(l.id_next) + " from " + std::to_string(l.first));
        EXPECT_EQ(store_walk(l), plain_walk(l));
    }
}

TEST_F(StoreTest, ConeAndDomeExtentsComeFromCentreAndRadius)
{
    new_project();
    // Full circle: second and third points less than a degree apart.
    add_section("CONE", SK_CONE, {1000, 1000, 1100, 1000, 1100, 1001});
    SECT_REC r = current_section()->rec;
    EXPECT_DOUBLE_EQ(r.xmin, 900);
    EXPECT_DOUBLE_EQ(r.xmax, 1100);
    EXPECT_DOUBLE_EQ(r.ymin, 900);
    EXPECT_DOUBLE_EQ(r.ymax, 1100);
    // A quarter sector from bearing 90 (smaller y) to 180 (larger x): the
    // box holds the centre and both arc ends.
    add_section("DOME", SK_DOME, {1000, 1000, 1000, 900, 1100, 1000});
    r = current_section()->rec;
    EXPECT_DOUBLE_EQ(r.xmin, 1000);
    EXPECT_DOUBLE_EQ(r.xmax, 1100);
    EXPECT_DOUBLE_EQ(r.ymin, 900);
    EXPECT_DOUBLE_EQ(r.ymax, 1000);
    // From 180 round through 270 and 0 to 90: three quarters.
    add_section("DOME2", SK_DOME, {1000, 1000, 1100, 1000, 1000, 900});
    r = current_section()->rec;
    EXPECT_DOUBLE_EQ(r.xmin, 900);
    EXPECT_DOUBLE_EQ(r.xmax, 1100);
    EXPECT_DOUBLE_EQ(r.ymin, 900);
    EXPECT_DOUBLE_EQ(r.ymax, 1100);
}

TEST_F(StoreTest, OldShapeFilesAreConvertedAndRemoved)
{
    new_project();
    add_section("A", SK_REGULAR, {100, 100, 900, 100, 900, 900});
    ASSERT_EQ(write_sections(1, 0), 1);
    // Rename the section's shape to FILE03 and write the old layout.
    std::string sec = read_file(project_file("FILE00.SEC"));
    set_text(sec, 2 + 88 + 63, "FILE03");
    write_file(project_file("FILE00.SEC"), sec);
    std::filesystem::remove(project_file("SECT01.SHP"));
    std::string old(512, '\0');
    set_i16(old, 2, 0);
    set_i16(old, 4, -1);
    set_i16(old, 6, -1);
    const double xs[] = {100, 900, 500};
    for (int i = 0; i < 3; ++i) {
        std::size_t at = 512 + static_cast<std::size_t>(i) * 48;
        set_i16(old, at, i);
        set_f64(old, at + 2, xs[i]);
        set_f64(old, at + 10, 200);
        set_f64(old, at + 18, 1.5);
        set_f64(old, at + 26, 45);
        set_f64(old, at + 34, 3);
        set_i16(old, at + 42, 2);
        set_i16(old, at + 44, i < 2 ? i + 1 : -1);
        set_i16(old, at + 46, i - 1);
    }
    write_file(project_file("FILE03.SHP"), old);

    ASSERT_EQ(readin_sec(1, 0), 1);
    EXPECT_FALSE(std::filesystem::exists(project_file("FILE03.SHP")));
    EXPECT_TRUE(std::filesystem::exists(project_file("SECT03.SHP")));
    sec = read_file(project_file("FILE00.SEC"));
    EXPECT_EQ(raw_text(sec, 2 + 88 + 63, 21), "SECT03");
    start_sec(0, 1);
    EXPECT_EQ(walk(PL_OUTLINE), (std::vector<int>{0, 1, 2}));
    POINT_REC p;
    get_mem_rec(PL_OUTLINE, 2, p);
    EXPECT_EQ(p.x, 500);
    EXPECT_EQ(p.z, 1.5);
    EXPECT_EQ(p.panel_offset, 3);
    EXPECT_EQ(p.partial_panel, 2);
    EXPECT_EQ(p.tile_offset, 0);
}

TEST_F(StoreTest, AShapeFileWithALoopedChainIsReadUpToTheLoop)
{
    new_project();
    add_section("A", SK_REGULAR, {100, 100, 900, 100, 900, 900});
    ASSERT_EQ(write_sections(1, 0), 1);
    std::string shp = read_file(project_file("SECT01.SHP"));
    set_i16(shp, 50 + 2 * 58 + 54, 0);  // point 2 leads back to point 0
    write_file(project_file("SECT01.SHP"), shp);
    msgbox_script::expect(IDOK, "SECT01.SHP is damaged");
    ASSERT_EQ(readin_sec(1, 0), 1);
    start_sec(0, 1);
    EXPECT_EQ(walk(PL_OUTLINE), (std::vector<int>{0, 1, 2}));
    POINT_REC p;
    get_mem_rec(PL_OUTLINE, 2, p);
    EXPECT_EQ(p.next_id, -1);

    // A link to a point the file does not hold.
    set_i16(shp, 50 + 2 * 58 + 54, 40);
    write_file(project_file("SECT01.SHP"), shp);
    msgbox_script::expect(IDOK, "SECT01.SHP is damaged");
    ASSERT_EQ(readin_sec(1, 0), 1);
    start_sec(0, 1);
    EXPECT_EQ(walk(PL_OUTLINE), (std::vector<int>{0, 1, 2}));
}

// A section file that names no shape file is reported with the name it
// holds, its unprintable bytes shown as "?"; nothing is read.
TEST_F(StoreTest, ADamagedShapeNameIsShownInPrintableCharacters)
{
    new_project();
    add_section("A", SK_REGULAR, {100, 100, 900, 100, 900, 900});
    ASSERT_EQ(write_sections(1, 0), 1);
    std::string sec = read_file(project_file("FILE00.SEC"));
    const char name[] = {'S', 'E', '\x01', '\x8f', '.', '.', '/', 'X', '\x7f', '\0'};
    set_text(sec, 2 + 88 + 63, name);
    write_file(project_file("FILE00.SEC"), sec);
    msgbox_script::clear_shown();
    msgbox_script::expect(IDOK, "it names the shape file \"SE??../X?\", which is not a shape-file name. Nothing was read.");
    EXPECT_EQ(readin_sec(1, 0), -1);
    EXPECT_EQ(msgbox_script::pending(), 0u);
    for (const auto& box : msgbox_script::shown())
        for (char c : box.text)
            EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << box.text;
}

// A sections file's content given again (as a snapshot's known file is) is
// looked through for names that are no shape file's until it was found
// sound: a damaged one is refused each time it is read.
TEST_F(StoreTest, ASectionsFileGivenAgainIsRefusedWhileItNamesNoShapeFile)
{
    new_project();
    add_section("A", SK_REGULAR, {100, 100, 900, 100, 900, 900});
    ASSERT_EQ(write_sections(1, 0), 1);
    const auto sound = std::make_shared<const std::string>(read_file(project_file("FILE00.SEC")));
    std::string bytes = *sound;
    set_text(bytes, 2 + 88 + 63, "../X");
    const auto damaged = std::make_shared<const std::string>(bytes);
    std::shared_ptr<const std::string> given;
    const SECT_FILE_READER reader = [&](const std::string& path, std::shared_ptr<const std::string>& out) {
        if (path.size() >= 10 && path.compare(path.size() - 10, 10, "FILE00.SEC") == 0) {
            out = given;
            return true;
        }
        auto image = std::make_shared<std::string>();
        if (!read_whole_file(path, *image))
            return false;
        out = std::move(image);
        return true;
    };
    for (const auto* content : {&damaged, &damaged, &sound, &sound, &damaged}) {
        given = *content;
        if (given == damaged) {
            msgbox_script::expect(IDOK, "which is not a shape-file name. Nothing was read.");
            EXPECT_EQ(readin_sec(1, 0, reader), -1);
        } else {
            ASSERT_EQ(readin_sec(1, 0, reader), 1);
            SECT_REC rec;
            EXPECT_EQ(s_find_name("A", rec), 0);
        }
        EXPECT_EQ(msgbox_script::pending(), 0u);
    }
}

// A shape file too short for its header: the section is kept without
// points, and the message names the file and what is wrong with it.
TEST_F(StoreTest, AShapeFileEndingInsideItsHeaderIsNamed)
{
    new_project();
    add_section("A", SK_REGULAR, {100, 100, 900, 100, 900, 900});
    ASSERT_EQ(write_sections(1, 0), 1);
    write_file(project_file("SECT01.SHP"), std::string(10, '\0'));
    msgbox_script::expect(IDOK, "readin_sec - Couldn't Open File.\n\n" + project_file_path("SECT01.SHP") +
                                    ": the file ends inside its header.");
    ASSERT_EQ(readin_sec(1, 0), 1);
    EXPECT_EQ(msgbox_script::pending(), 0u);
    start_sec(0, 1);
    EXPECT_EQ(get_mem_list(PL_OUTLINE), -1);
}

TEST_F(StoreTest, ListOperationsWithoutACurrentSectionReport505)
{
    set_current_section(nullptr);
    POINT_REC p;
    msgbox_script::expect(IDOK, "get_mem_list - Current Section NULL.");
    EXPECT_EQ(get_mem_list(PL_OUTLINE), -1);
    msgbox_script::expect(IDOK, "add_pnt - Current Section NULL.");
    EXPECT_EQ(add_pnt(PL_OUTLINE, 1, 1, 0, -1, 0, 0, 0, -1, -1), -1);
    msgbox_script::expect(IDOK, "get_mem_rec - Current Section NULL.");
    EXPECT_EQ(get_mem_rec(PL_OUTLINE, 0, p), -1);
}

TEST_F(StoreTest, LowAreaPolygonInModelFeet)
{
    new_project();
    add_section("A", SK_REGULAR, {100, 100, 900, 100, 900, 900});
    add_pnt(PL_LOWAREA, 6000, 4400, 2, 30, 1.5, 0.5, 6, -1, -1);
    add_pnt(PL_LOWAREA, 4750, 4400, 2, 30, 0, 0, 1, 0 + 3, -1);
    EXPECT_TRUE(lowarea_to_polygon(6000, 4400, 12.5).vertices.empty());  // two points
    add_pnt(PL_LOWAREA, 4750, 3150, 2, -1, 0, 0, 1, 4, -1);
    LOWAREA_POLYGON poly = lowarea_to_polygon(6000, 4400, 12.5);
    ASSERT_EQ(poly.vertices.size(), 3u);
    EXPECT_DOUBLE_EQ(poly.vertices[1][0], 100);
    EXPECT_DOUBLE_EQ(poly.vertices[2][1], 100);
    EXPECT_EQ(poly.attributes[0][0], 5);  // 6 is read as 5 and kept so
    POINT_REC p;
    get_mem_rec(PL_LOWAREA, 3, p);
    EXPECT_EQ(p.partial_panel, 5);
}

TEST_F(StoreTest, AShapeFileHoldsASectionOnlyWhereWritingItOverTheFileChangesNothing)
{
    new_project();
    add_section("A", SK_REGULAR, {100, 100, 900, 100, 900, 900, 100, 900});
    add_pnt(PL_LOWAREA, 150, 150, 0, 30, 0, 0, 1, -1, -1);
    const SECT_NODE section = *current_section();
    ASSERT_EQ(start_sec(0, 0), 1);
    const SECT_NODE root = *current_section();
    ASSERT_STREQ(root.rec.shape_name, "SECT00");
    // Another section's file (the pieces written over it differ).
    const std::string other_file = shape_file_bytes(root, "");
    struct Case {
        const char* what;
        bool holds;
        std::function<void(SECT_NODE&, std::string&)> change;
        bool of_root = false;
    };
    auto first_point = [](SECT_NODE& n) -> POINT_REC& { return n.points[0].front(); };
    const std::vector<Case> cases = {
        {"as written", true, [](SECT_NODE&, std::string&) {}},
        {"a coordinate in its last bit", false,
         [&](SECT_NODE& n, std::string&) { first_point(n).x = std::nextafter(first_point(n).x, 1e9); }},
        {"a link", false, [&](SECT_NODE& n, std::string&) { first_point(n).next_id = 3; }},
        {"a first id", false, [](SECT_NODE& n, std::string&) { n.first_id[1] = -1; }},
        {"a point whose record lies past the file's end", false,
         [](SECT_NODE& n, std::string&) { n.points[0].back().id = 40; }},
        {"a point of no id (not written)", true,
         [](SECT_NODE& n, std::string&) {
             POINT_REC none;
             none.id = -1;
             n.points[2].push_back(none);
         }},
        {"the file's version", false, [](SECT_NODE&, std::string& f) { f[0] = 8; }},
        {"the file cut inside its last record", false, [](SECT_NODE&, std::string& f) { f.pop_back(); }},
        {"the file cut inside its header", false, [](SECT_NODE&, std::string& f) { f.resize(SHP_HEADER_SIZE - 1); }},
        {"bytes after the last record", true, [](SECT_NODE&, std::string& f) { f += "tail"; }},
        {"a record no point uses", true,
         [](SECT_NODE&, std::string& f) { f.append(POINT_REC_SIZE, '\x01'); }},
        {"another section's file", false, [&](SECT_NODE&, std::string& f) { f = other_file; }},
        {"the root as written", true, [](SECT_NODE&, std::string&) {}, true},
        {"the root's corner", false, [](SECT_NODE& n, std::string&) { n.corner[1].x += 1; }, true},
        {"corners in a file of another section", true,
         [](SECT_NODE& n, std::string& f) {
             // Only the root's file holds them.
             std::strcpy(n.rec.shape_name, "SECT07");
             f[SHP_CORNER0_OFFSET] = '\x55';
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SECT_NODE node = c.of_root ? root : section;
        std::string file = shape_file_bytes(node, "");
        // Found to hold the node as written, at a place of the list.
        const auto written = std::make_shared<const std::string>(file);
        ASSERT_TRUE(shape_file_holds_at(7, node, written));
        c.change(node, file);
        EXPECT_EQ(shape_file_holds(node, file), c.holds);
        EXPECT_EQ(shape_file_bytes(node, file) == file, c.holds);
        // The same there after the change: the content found to hold before
        // (when the file did not change) or another one.
        const auto changed = file == *written ? written : std::make_shared<const std::string>(file);
        EXPECT_EQ(shape_file_holds_at(7, node, changed), c.holds);
        EXPECT_EQ(shape_file_holds_at(7, node, changed), c.holds);
    }    // Another section's file with other corners holds the root's lists only
    // while the node is not the root's.
    SECT_NODE renamed = root;
    std::strcpy(renamed.rec.shape_name, "SECT07");
    std::string other_corners = shape_file_bytes(root, "");
    other_corners[SHP_CORNER0_OFFSET] = '\x55';
    const auto shared = std::make_shared<const std::string>(other_corners);
    EXPECT_TRUE(shape_file_holds_at(8, renamed, shared));
    std::strcpy(renamed.rec.shape_name, "SECT00");
    EXPECT_FALSE(shape_file_holds_at(8, renamed, shared));
}
