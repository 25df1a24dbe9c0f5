// The planes regression run over two projects whose results are kept with
// the sources: a generated project of 200 sections (hips, gables,
// L-shapes, skylights, dormers, connected chains) and one of the sample
// roofs of the roof tests (stepped and star outlines, a dormer, a
// skylight). Every rebuild must write exactly the kept files; beside the
// regression file, a full-precision listing of every plane's vertices,
// edge tags, group and offset plane is kept too.
//
// After a deliberate change of the results, VANTREL_WRITE_GOLDEN=1 writes
// the files anew into tests/app/golden.
#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "app/shell/regress.h"
#include "estimating/sectlist.h"
#include "geometry/plan_scale.h"
#include "model/units.h"
#include "platform/msgbox.h"
#include "tests/geometry/generated_project.h"
#include "tests/geometry/outline_samples.h"
#include "tests/model/store_fixture.h"
#include "tests/support/message_boxes.h"

#ifndef VANTREL_GOLDEN_DIR
#error "VANTREL_GOLDEN_DIR names the folder of the kept results"
#endif

namespace {

using generated::Outline;

// The roofs of the roof tests, side by side.
void add_sample_sections()
{
    const double s = generated::six_in_twelve();
    int slot = 0;
    auto place = [&](const Outline& pts) {
        const double ox = 400.0 * (slot % 6) + 200.0, oy = 400.0 * (slot / 6) + 200.0;
        ++slot;
        return generated::shifted(pts, ox, oy);
    };
    char name[24];
    for (int shape = 0; shape < 2; ++shape) {
        for (int corners : {8, 32, 128}) {
            std::mt19937 rng(1000u + static_cast<unsigned>(corners));
            Outline pts = shape == 0 ? stepped_outline(rng, corners) : star_outline(rng, corners);
            std::snprintf(name, sizeof name, "%s%d", shape == 0 ? "STEP" : "STAR", corners);
            store_roof_section(name, SK_REGULAR, place(pts), std::vector<double>(pts.size(), s));
        }
    }
    store_roof_section("HIP", SK_REGULAR, place({{0, 0}, {40, 0}, {40, 20}, {0, 20}}), {s, s, s, s});
    const Outline gable = place({{0, 0}, {40, 0}, {40, 20}, {0, 20}});
    store_roof_section("GABLE", SK_REGULAR, gable, {s, -1, s, -1});
    const double gx = gable[0].first, gy = gable[0].second;
    generated::child_section("DORM", SK_DORMER, "GABLE",
                             generated::shifted({{15, 0}, {15, 12}, {25, 12}, {25, 0}}, gx, gy), {s, -1, s, -1});
    const Outline main = place({{0, 0}, {40, 0}, {40, 20}, {0, 20}});
    store_roof_section("MAIN", SK_REGULAR, main, {s, -1, s, -1});
    generated::child_section("SKY", SK_CUTOUT, "MAIN",
                             generated::shifted({{10, 3}, {14, 3}, {14, 7}, {10, 7}}, main[0].first, main[0].second),
                             {});
    store_roof_section("ELL", SK_REGULAR, place({{0, 0}, {40, 0}, {40, 10}, {20, 10}, {20, 25}, {0, 25}}),
                       {s, s, s, s, s, s});
}

// A full-precision listing of the coverage list: every node, plane and
// vertex with its edge tag, then the offset planes.
std::string coverage_listing()
{
    std::ostringstream out;
    char line[160];
    auto planes = [&](const char* what, const PlaneList& list) {
        for (const V3D_POLYLIST& p : list) {
            std::snprintf(line, sizeof line, " %s id %d kind %d group %d normal %.9f %.9f %.9f\n", what, p.id,
                          static_cast<int>(p.kind), static_cast<int>(p.group), p.normal.x, p.normal.y,
                          p.normal.z);
            out << line;
            if (!p.polygon)
                continue;
            for (const V3D_POINT& v : p.polygon->vertices) {
                std::snprintf(line, sizeof line, "  %.9f %.9f %.9f %g\n", v.x, v.y, v.z, v.w);
                out << line;
            }
        }
    };
    for (const V3D_SECTLIST& node : coverage_list()) {
        out << "node " << node.name << ' ' << node.section_no << '\n';
        planes("plane", node.planes);
        planes("offset", node.offset_planes);
    }
    return out.str();
}

std::string read_all(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class RegressionGolden : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        set_metric(0);
        free_view3d_sections();
        saved_units_ = world_units_per_foot();
        saved_x_ = world_corner_x();
        saved_y_ = world_corner_y();
        generated::use_generated_world();
        folder_ = program_dirs().projects_dir;
        // Only the two projects below are in the folder.
        std::filesystem::remove_all(folder_ + "JOB.DIR");
        std::filesystem::remove_all(folder_ + "JOB.TMP");
        REGRESS_HOOKS& h = regress_hooks();
        // Opening a project makes it anew in the store (it is generated
        // the same way every time); closing only marks it closed.
        h.open_project = [this](HWND, const std::string&, const std::string& name) {
            make_project(name);
            return project_flags().project_open;
        };
        h.close_project = [](HWND) { project_flags().project_open = 0; };
        test::pass_missing_file_boxes();
    }
    void TearDown() override
    {
        test::fail_unexpected_boxes();
        reset_regress_hooks();
        free_view3d_sections();
        set_world_units_per_foot(saved_units_);
        set_world_corner(saved_x_, saved_y_);
        StoreTest::TearDown();
    }
    void make_project(const std::string& name)
    {
        free_view3d_sections();
        reset_store();
        program_dirs().project_name = name;
        std::filesystem::create_directories(folder_ + name + ".DIR");
        std::filesystem::create_directories(folder_ + name + ".TMP");
        ASSERT_EQ(s_crt(), 1);
        ASSERT_EQ(i_crt(), 1);
        generated::use_generated_world();
        if (name == "GEN200")
            ASSERT_EQ(generated::add_generated_sections(200), 1);
        else
            add_sample_sections();
        project_flags().project_open = 1;
        project_flags().planes_dirty = 1;
    }
    void check(const std::string& kept, const std::string& made)
    {
        const std::string path = std::string(VANTREL_GOLDEN_DIR) + "/" + kept;
        if (std::getenv("VANTREL_WRITE_GOLDEN")) {
            std::ofstream(path, std::ios::binary) << made;
            return;
        }
        const std::string want = read_all(path);
        ASSERT_FALSE(want.empty()) << path;
        // Reported by first difference: the files are long.
        std::size_t at = 0;
        while (at < want.size() && at < made.size() && want[at] == made[at])
            ++at;
        EXPECT_TRUE(at == want.size() && at == made.size())
            << kept << " differs at byte " << at << ": kept \"" << want.substr(at > 80 ? at - 80 : 0, 200)
            << "\" made \"" << made.substr(at > 80 ? at - 80 : 0, 200) << "\"";
    }
    std::string folder_;
    double saved_units_ = 0, saved_x_ = 0, saved_y_ = 0;
};

TEST_F(RegressionGolden, GeneratedAndSampleProjectsWriteTheKeptPlanes)
{
    for (const char* name : {"GEN200", "SAMPLES"}) {
        make_project(name);
        ASSERT_EQ(write_sections(1, -1), 1);  // a saved project on disk
        // The full listing, from the program's own rebuild.
        ASSERT_EQ(metaldata_to_view3d(0), 1);
        check(std::string(name) + "_PLANES.txt", coverage_listing());
        free_view3d_sections();
        project_flags().project_open = 0;
    }
    ASSERT_EQ(do_regressiontests(nullptr, folder_.c_str()), 1);
    for (const char* name : {"GEN200", "SAMPLES"})
        check(std::string(name) + "_REGRESSION.txt", read_all(regress_previousfile(folder_, name)));
}

}  // namespace
