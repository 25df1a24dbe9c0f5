// The 3D view's scene: roofs stored as sections, rebuilt into the
// hidden-surface tree, drawn back to front and compared with a z-buffer;
// shared edges; shading of the planes.
#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <random>
#include <utility>
#include <vector>

#include "planview/draw/view3d_render.h"
#include "estimating/quote/quote.h"
#include "estimating/quote/quoterender.h"
#include "estimating/view3d_scene.h"
#include "geometry/bsptree.h"
#include "geometry/conventions.h"
#include "geometry/plan_scale.h"
#include "geometry/planecut.h"
#include "geometry/polyclean.h"
#include "geometry/roofstore.h"
#include "geometry/view3d.h"
#include "materials/metpan.h"
#include "model/gdiobjects.h"
#include "model/sections.h"
#include "model/settings.h"
#include "platform/gdi.h"
#include "platform/gdi/surface.h"
#include "platform/msgbox.h"
#include "platform/user.h"
#include "tests/estimating/fixture.h"
#include "tests/geometry/roof_helpers.h"
#include "tests/geometry/store_roof.h"

namespace {

constexpr int W = 240, H = 240;

class View3DTest : public CoverageTest {
protected:
    void SetUp() override
    {
        CoverageTest::SetUp();
        saved_units_ = world_units_per_foot();
        set_world_units_per_foot(10.0);
        set_world_corner(6000.0, 4400.0);
        metpan_list().records = {default_metpan_rec()};
        metpan_list().loaded = true;
        write_metpanlist();
        free_metpan_list();
        view3d_state() = VIEW3D_STATE{};
        shade_table() = SHADE_TABLE{};
        create_colorbrushes();
        create_thinpens();
        HDC screen = GetDC(nullptr);
        dc_ = CreateCompatibleDC(screen);
        bitmap_ = CreateCompatibleBitmap(screen, W, H);
        ReleaseDC(nullptr, screen);
        old_ = SelectObject(dc_, bitmap_);
    }
    void TearDown() override
    {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
        delete_palette_brushes();
        delete_thinpens();
        delete_colorbrushes();
        free_bsp_tree();
        set_world_units_per_foot(saved_units_);
        CoverageTest::TearDown();
    }
    void clear_white()
    {
        RECT r{0, 0, W, H};
        FillRect(dc_, &r, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    // Every tree plane.
    static std::vector<V3D_POLYLIST*> tree_planes()
    {
        std::vector<V3D_POLYLIST*> out;
        for (auto& node : bsp_tree().nodes)
            out.push_back(node->plane.get());
        return out;
    }

    double saved_units_ = 0.0;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

// Point in polygon (even-odd) in pixel coordinates.
bool inside(const std::vector<V3D_POINT>& poly, double x, double y)
{
    bool in = false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const V3D_POINT &a = poly[i], &b = poly[j];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
            in = !in;
    }
    return in;
}

double segment_distance(const V3D_POINT& a, const V3D_POINT& b, double x, double y)
{
    double dx = b.x - a.x, dy = b.y - a.y;
    double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? std::clamp(((x - a.x) * dx + (y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(a.x + t * dx - x, a.y + t * dy - y);
}

COLORREF plane_colour(std::size_t i)
{
    return RGB(static_cast<BYTE>(20 + (i * 37) % 200), static_cast<BYTE>(10 + (i * 91) % 230),
               static_cast<BYTE>(5 + i % 240));
}

// Paints every tree plane back to front in a colour of its own and checks
// each pixel away from the edges against a z-buffer of the same planes.
// Returns the number of pixels compared.
int compare_with_zbuffer(HDC dc, const char* eye_name)
{
    const VIEW3D_PROJECTION proj = view3d_begin_frame(W / 2, H / 2, std::min(W, H));
    V3D_MATRIX view;
    view3d_view_matrix(view);
    const VIEW3D_STATE& v = view3d_state();

    std::vector<V3D_POLYLIST*> planes;
    for (auto& node : bsp_tree().nodes)
        planes.push_back(node->plane.get());
    std::map<const V3D_POLYLIST*, std::size_t> index;
    for (std::size_t i = 0; i < planes.size(); ++i)
        index[planes[i]] = i;

    walk_back_to_front(v.eye, [&](V3D_POLYLIST& plane) {
        std::vector<POINT> pts;
        for (const V3D_POINT& p : plane.polygon->vertices)
            pts.push_back(proj(p));
        COLORREF c = plane_colour(index[&plane]);
        HBRUSH brush = CreateSolidBrush(c);
        HPEN pen = CreatePen(PS_SOLID, 1, c);
        HGDIOBJ ob = SelectObject(dc, brush), op = SelectObject(dc, pen);
        Polygon(dc, pts.data(), static_cast<int>(pts.size()));
        SelectObject(dc, ob);
        SelectObject(dc, op);
        DeleteObject(brush);
        DeleteObject(pen);
    });

    // Projected outlines and view-space planes (a x + b y + c z = d).
    struct Face {
        std::vector<V3D_POINT> screen;
        double a, b, c, d;
    };
    std::vector<Face> faces;
    for (V3D_POLYLIST* plane : planes) {
        Face f;
        std::vector<V3D_POINT> vs;
        for (const V3D_POINT& p : plane->polygon->vertices) {
            f.screen.push_back(proj.exact(p));
            V3D_POINT q{p.x, p.y, p.z, 1.0};
            vec_transform(q, view);
            vs.push_back(q);
        }
        V3D_POINT n{};
        for (std::size_t i = 0; i < vs.size(); ++i) {
            const V3D_POINT &p = vs[i], &q = vs[(i + 1) % vs.size()];
            n.x += (p.y - q.y) * (p.z + q.z);
            n.y += (p.z - q.z) * (p.x + q.x);
            n.z += (p.x - q.x) * (p.y + q.y);
        }
        f.a = n.x, f.b = n.y, f.c = n.z;
        f.d = n.x * vs[0].x + n.y * vs[0].y + n.z * vs[0].z;
        faces.push_back(f);
    }
    int compared = 0;
    const double k = v.view_span / (proj.size * v.eye_distance);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            bool near_edge = false;
            for (const Face& f : faces)
                for (std::size_t i = 0; i < f.screen.size() && !near_edge; ++i)
                    near_edge = segment_distance(f.screen[i], f.screen[(i + 1) % f.screen.size()], px, py) <= 2.0;
            if (near_edge)
                continue;
            // The ray through the pixel: X = rx Z, Y = ry Z in view space.
            const double rx = (px - proj.cx) * k, ry = -(py - proj.cy) * k;
            int best = -1;
            double best_z = 0.0;
            for (std::size_t i = 0; i < faces.size(); ++i) {
                const Face& f = faces[i];
                if (!inside(f.screen, px, py))
                    continue;
                double den = f.a * rx + f.b * ry + f.c;
                if (std::fabs(den) < 1e-12)
                    continue;
                double z = f.d / den;
                if (best < 0 || z < best_z) {
                    best = static_cast<int>(i);
                    best_z = z;
                }
            }
            COLORREF want = best < 0 ? RGB(255, 255, 255) : plane_colour(static_cast<std::size_t>(best));
            COLORREF got = GetPixel(dc, x, y);
            if (got != want) {
                ADD_FAILURE() << eye_name << ": pixel " << x << "," << y << " shows " << std::hex << got
                              << " where the nearest plane is " << best << " (" << want << ")";
                return compared;
            }
            ++compared;
        }
    return compared;
}

TEST_F(View3DTest, BackToFrontMatchesAZBufferFromEveryEye)
{
    const double s = six_in_twelve();
    store_roof_section("HIP", SK_REGULAR, {{0, 0}, {40, 0}, {40, 20}, {0, 20}}, {s, s, s, s});
    store_roof_section("ELL", SK_REGULAR, {{0, 30}, {40, 30}, {40, 50}, {20, 50}, {20, 70}, {0, 70}},
                       {s, s, s, s, s, s});
    store_roof_section("LOW", SK_REGULAR, {{50, 0}, {70, 0}, {70, 20}, {50, 20}}, {s, s, s, s});
    store_roof_section("HIGH", SK_REGULAR, {{60, 10}, {80, 10}, {80, 30}, {60, 30}}, {s, s, s, s});
    ASSERT_EQ(metaldata_to_view3d(0), 1);
    ASSERT_EQ(bsp_tree_exists(), 1);
    view3d_set_limits();
    view3d_state().grid = 0;
    view3d_state().panel_lines = 0;

    struct Eye {
        const char* name;
        double tilt, pan;
    } eyes[] = {{"Top", 90, 270},   {"Oblique", 45, 315}, {"Front", 0, 270}, {"Back", 0, 90},
                {"Left", 0, 180},   {"Right", 0, 0},      {"low south-west", 20, 225},
                {"steep north-east", 70, 40}, {"from below", 330, 120}};
    for (const Eye& e : eyes) {
        view3d_state().tilt = e.tilt;
        view3d_state().pan = e.pan;
        clear_white();
        int compared = compare_with_zbuffer(dc_, e.name);
        EXPECT_GT(compared, 1000) << e.name;
    }
}

// Two planes that cross each other: the tree splits one, and the pieces'
// common edge is not outlined while their other edges are.
TEST(SharedEdges, SplitPiecesShareNoOutline)
{
    ScenePlanes scene;
    auto add = [&](std::vector<V3D_POINT> pts) {
        auto p = std::make_unique<V3D_POLYLIST>();
        p->polygon = std::make_unique<V3D_POLYGON>();
        p->polygon->vertices = std::move(pts);
        polygon_normal(p->polygon.get(), p->normal);
        scene.push_back(std::move(p));
    };
    add({{0, 0, 2}, {0, 10, 2}, {10, 10, 2}, {10, 0, 2}});
    add({{0, 0, 0}, {0, 10, 4}, {10, 10, 4}, {10, 0, 0}});
    set_bsp_scene(std::move(scene));
    ASSERT_EQ(bsp_plane_count(), 3);
    clear_edge_tags();
    mark_shared_edges();
    int hidden = 0, edges = 0;
    for (auto& node : bsp_tree().nodes)
        for (const V3D_POINT& v : node->plane->polygon->vertices) {
            hidden += v.w == EDGE_HIDDEN;
            ++edges;
        }
    EXPECT_EQ(hidden, 2);
    EXPECT_GE(edges, 12);
    free_bsp_tree();
}

TEST(SharedEdges, OverlapIsTaggedTouchingIsNot)
{
    struct Case {
        const char* name;
        std::vector<V3D_POINT> second;
        bool tagged;
    } cases[] = {
        {"same edge", {{10, 0, 0}, {20, 0, 0}, {20, 10, 0}, {10, 10, 0}}, true},
        {"partial overlap", {{10, 5, 0}, {20, 5, 0}, {20, 15, 0}, {10, 15, 0}}, true},
        {"touching at a corner", {{10, 10, 0}, {20, 10, 0}, {20, 20, 0}, {10, 20, 0}}, false},
        {"not coplanar", {{10, 0, 0}, {20, 0, 5}, {20, 10, 5}, {10, 10, 0}}, false},
    };
    for (const Case& c : cases) {
        ScenePlanes scene;
        for (const auto* pts : {&c.second}) {
            auto q = std::make_unique<V3D_POLYLIST>();
            q->polygon = std::make_unique<V3D_POLYGON>();
            q->polygon->vertices = *pts;
            polygon_normal(q->polygon.get(), q->normal);
            scene.push_back(std::move(q));
        }
        auto p = std::make_unique<V3D_POLYLIST>();
        p->polygon = std::make_unique<V3D_POLYGON>();
        p->polygon->vertices = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
        polygon_normal(p->polygon.get(), p->normal);
        scene.push_back(std::move(p));
        set_bsp_scene(std::move(scene));
        clear_edge_tags();
        mark_shared_edges();
        int hidden = 0;
        for (auto& node : bsp_tree().nodes)
            for (const V3D_POINT& v : node->plane->polygon->vertices)
                hidden += v.w == EDGE_HIDDEN;
        EXPECT_EQ(hidden, c.tagged ? 2 : 0) << c.name;
        free_bsp_tree();
    }
}

// The tree as bytes: the nodes' planes in the list's order (their corners
// with their edge tags, their normals and cut lines), then the tree from
// the root (dividers by their planes, nodes by their places in the list).
std::vector<double> bsp_tree_bytes()
{
    const BSP_TREE& tree = bsp_tree();
    std::map<const V3D_BSPNODE*, std::size_t> place;
    std::vector<double> out;
    for (const auto& node : tree.nodes) {
        place[node.get()] = place.size();
        const V3D_POLYLIST& plane = *node->plane;
        for (const V3D_POINT& v : plane.polygon->vertices)
            out.insert(out.end(), {v.x, v.y, v.z, v.w});
        out.insert(out.end(), {plane.normal.x, plane.normal.y, plane.normal.z, plane.normal.w});
        for (const V3D_CUTLINE& line : plane.cutlines)
            out.insert(out.end(), {line.p0.x, line.p0.y, line.p1.x, line.p1.y, static_cast<double>(line.style)});
        out.push_back(-1e300);
    }
    std::vector<const V3D_BSPNODE*> stack{tree.root};
    while (!stack.empty()) {
        const V3D_BSPNODE* n = stack.back();
        stack.pop_back();
        if (!n) {
            out.push_back(-2e300);
            continue;
        }
        if (n->plane)
            out.push_back(static_cast<double>(place.at(n)));
        else
            out.insert(out.end(), {n->divide_normal.x, n->divide_normal.y, n->divide_normal.z, n->divide_offset});
        stack.push_back(n->back);
        stack.push_back(n->front);
    }
    return out;
}

// A scene of parts is the same tree, edge tags and messages whether its
// parts are built (and cloned, where they may be) on one thread or on
// several: roofs on a grid, some meeting (made one part), with seams, and
// planes of too many corners whose splitting each part's build refuses
// with a message.
TEST(BspTree, PartsBuiltOnSeveralThreadsMakeTheTreeOfOne)
{
    constexpr int kParts = 40;
    std::vector<V3D_POLYLIST> sources(kParts);
    auto inputs = [&sources] {
        std::vector<BSP_PART_INPUT> parts;
        for (int i = 0; i < kParts; ++i) {
            // Every fifth roof reaches into the next: the two are one part.
            const double x = (i % 8) * 50.0, y = (i / 8) * 40.0, wide = i % 5 == 0 ? 60.0 : 40.0;
            const double slope = pitch_deg(3 + i % 6);
            std::vector<std::pair<double, double>> outline = {
                {x, y}, {x + wide, y}, {x + wide, y + 20 + i % 3 * 5}, {x, y + 20 + i % 3 * 5}};
            BSP_PART_INPUT in;
            in.key = {static_cast<std::uint64_t>(i)};
            in.lo[0] = x, in.lo[1] = y, in.lo[2] = -1;
            in.hi[0] = x + wide, in.hi[1] = y + 30, in.hi[2] = 40;
            auto planes = std::make_shared<PlaneList>(
                build_section_planes(section_of(outline, std::vector<double>(outline.size(), slope))));
            in.planes = [planes, i, x, y, source = &sources[static_cast<std::size_t>(i)]](ScenePlanes& scene) {
                for (const V3D_POLYLIST& plane : *planes) {
                    auto clone = std::make_unique<V3D_POLYLIST>(copy_plane(plane));
                    clone->kind = SCENE_REGULAR;
                    clone->group_prev = source;
                    for (V3D_CUTLINE& line : make_cutlines(*clone, {1, 0, 0, 1}, {x + 15.0, 0, 0, 1}, 1))
                        clone->cutlines.emplace_back(line.p0, line.p1);
                    scene.push_front(std::move(clone));
                }
                // A level disc of too many corners through the roof of
                // every seventh part: splitting it is refused.
                if (i % 7 == 3) {
                    auto disc = std::make_unique<V3D_POLYLIST>();
                    disc->polygon = std::make_unique<V3D_POLYGON>();
                    for (int k = 0; k < 520; ++k) {
                        const double a = -k * 6.283185307179586 / 520;
                        disc->polygon->vertices.push_back({x + 20 + 15 * std::cos(a), y + 12 + 9 * std::sin(a), 2.0});
                    }
                    polygon_normal(disc->polygon.get(), disc->normal);
                    disc->kind = SCENE_REGULAR;
                    disc->group_prev = source;
                    scene.push_front(std::move(disc));
                }
            };
            // Half the parts are cloned where they are built.
            in.clones_on_any_thread = i % 2 == 0;
            parts.push_back(std::move(in));
        }
        return parts;
    };
    struct Built {
        std::size_t parts = 0;
        std::vector<double> bytes;
        std::vector<std::string> messages;
    };
    auto build_on = [&inputs](int threads) {
        set_roof_build_threads(threads);
        msgbox_script::clear_shown();
        msgbox_script::set_unexpected_handler([](const msgbox_script::Box&) {});
        free_bsp_tree();
        Built b;
        b.parts = set_bsp_scene_parts(inputs());
        b.bytes = bsp_tree_bytes();
        for (const msgbox_script::Box& box : msgbox_script::shown())
            b.messages.push_back(box.text);
        return b;
    };
    const auto unexpected = msgbox_script::unexpected_handler();
    const Built one = build_on(1);
    const Built several = build_on(4);
    msgbox_script::set_unexpected_handler(unexpected);
    set_roof_build_threads(0);
    free_bsp_tree();
    EXPECT_LT(one.parts, static_cast<std::size_t>(kParts));
    EXPECT_GT(one.parts, static_cast<std::size_t>(kParts / 2));
    EXPECT_EQ(one.parts, several.parts);
    ASSERT_FALSE(one.messages.empty());
    EXPECT_NE(one.messages.front().find("More than 500 vertices."), std::string::npos);
    EXPECT_EQ(one.messages, several.messages);
    EXPECT_TRUE(one.bytes == several.bytes);
    // Some edges are tagged hidden.
    EXPECT_NE(std::count(one.bytes.begin(), one.bytes.end(), static_cast<double>(EDGE_HIDDEN)), 0);
}

// The tree's root is the splitter the rule gives its list: of the first
// six planes, the one that the fewest others cross (their corners on both
// of its sides, not parallel to it), the first of those. Lists of leaning
// squares, some of which cross, others not; among them lists whose root is
// not their first plane.
TEST(BspTree, TheRootIsTheFirstOfTheFirstSixThatTheFewestCross)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> place(0.0, 40.0), lean(-1.0, 1.0), size(2.0, 14.0);
    int first_root = 0, later_root = 0;
    for (int list = 0; list < 120; ++list) {
        const int count = 2 + list % 11;
        std::vector<std::unique_ptr<V3D_POLYLIST>> planes;
        for (int i = 0; i < count; ++i) {
            const V3D_POINT c{place(random), place(random), place(random) / 4, 0};
            V3D_POINT n{lean(random), lean(random), 0.3 + std::fabs(lean(random)), 0};
            const double len = std::sqrt(vec_dot(n, n));
            n = {n.x / len, n.y / len, n.z / len, 0};
            // Two directions across the normal.
            V3D_POINT u{-n.y, n.x, 0, 0};
            const double ulen = std::sqrt(vec_dot(u, u));
            u = {u.x / ulen, u.y / ulen, 0, 0};
            const V3D_POINT v{n.y * u.z - n.z * u.y, n.z * u.x - n.x * u.z, n.x * u.y - n.y * u.x, 0};
            const double a = size(random), b = size(random);
            auto plane = std::make_unique<V3D_POLYLIST>();
            plane->polygon = std::make_unique<V3D_POLYGON>();
            for (const auto& [su, sv] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}})
                plane->polygon->vertices.push_back(
                    {c.x + su * a * u.x + sv * b * v.x, c.y + su * a * u.y + sv * b * v.y, c.z + su * a * u.z + sv * b * v.z, 0});
            polygon_normal(plane->polygon.get(), plane->normal);
            plane->id = static_cast<std::int16_t>(i);
            planes.push_back(std::move(plane));
        }
        int expected = 0, fewest = 0;
        for (int i = 0; i < std::min(count, 6); ++i) {
            const V3D_POLYLIST& s = *planes[static_cast<std::size_t>(i)];
            int crossed = 0;
            for (const auto& other : planes)
                crossed += other.get() != &s && std::fabs(vec_dot(s.normal, other->normal)) < geom::PARALLEL_COS &&
                           planar_position(other->polygon.get(), s.normal, s.polygon->vertices[0]) == 2;
            if (i == 0 || crossed < fewest) {
                expected = i;
                fewest = crossed;
            }
        }
        ScenePlanes scene;
        for (auto& plane : planes)
            scene.push_back(std::move(plane));
        const V3D_BSPNODE* root = build_bsp_tree(nullptr, std::move(scene));
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->plane->id, expected) << "list " << list;
        (expected == 0 ? first_root : later_root) += 1;
        free_bsp_tree();
    }
    EXPECT_GT(first_root, 0);
    EXPECT_GT(later_root, 0);
}

// The copies of a section plane found through the tree's index are the
// ones a walk over the tree finds (a split plane has two), and a new scene
// is indexed anew.
TEST(BspTree, CopiesOfASectionPlaneComeFromTheIndex)
{
    V3D_POLYLIST level, slope;
    auto scene_of = [&](double z) {
        ScenePlanes scene;
        auto add = [&](V3D_POLYLIST& source, std::vector<V3D_POINT> pts) {
            auto p = std::make_unique<V3D_POLYLIST>();
            p->polygon = std::make_unique<V3D_POLYGON>();
            p->polygon->vertices = std::move(pts);
            polygon_normal(p->polygon.get(), p->normal);
            p->group_prev = &source;
            scene.push_back(std::move(p));
        };
        add(level, {{0, 0, z}, {0, 10, z}, {10, 10, z}, {10, 0, z}});
        add(slope, {{0, 0, 0}, {0, 10, 4}, {10, 10, 4}, {10, 0, 0}});
        return scene;
    };
    auto copies = [](const V3D_POLYLIST& source) {
        const std::span<V3D_POLYLIST* const> found = bsp_copies_of(source);
        return std::vector<V3D_POLYLIST*>(found.begin(), found.end());
    };
    auto walked = [](const V3D_POLYLIST& source) {
        std::vector<V3D_POLYLIST*> out;
        for (auto& node : bsp_tree().nodes)
            if (node->plane->group_prev == &source)
                out.push_back(node->plane.get());
        return out;
    };
    set_bsp_scene(scene_of(2));
    ASSERT_EQ(bsp_plane_count(), 3);
    EXPECT_EQ(copies(level), walked(level));
    EXPECT_EQ(copies(slope), walked(slope));
    EXPECT_EQ(copies(level).size() + copies(slope).size(), 3u);
    // Raised above the slope's reach: nothing is split any more.
    set_bsp_scene(scene_of(20));
    ASSERT_EQ(bsp_plane_count(), 2);
    EXPECT_EQ(copies(level), walked(level));
    EXPECT_EQ(copies(slope).size(), 1u);
    free_bsp_tree();
    EXPECT_TRUE(bsp_copies_of(level).empty());
}

// A scene of parts: parts whose boxes keep apart are divided, parts whose
// boxes meet (or that no axis-parallel plane divides, as in a pinwheel)
// are made one; a part of the same key is kept, node for node, and one of
// another key built; a walk draws every plane once and no divider.
TEST(BspTree, PartsAreKeptByTheirKeysAndDividedWhereTheirBoxesAllow)
{
    struct Square {
        double x0, y0, x1, y1;
    };
    auto inputs = [](const std::vector<Square>& squares, std::uint64_t changed) {
        std::vector<BSP_PART_INPUT> parts;
        for (std::size_t i = 0; i < squares.size(); ++i) {
            const Square q = squares[i];
            BSP_PART_INPUT in;
            in.key = {i, i == 0 ? changed : 0};
            in.lo[0] = q.x0, in.lo[1] = q.y0, in.lo[2] = 0;
            in.hi[0] = q.x1, in.hi[1] = q.y1, in.hi[2] = 0;
            in.planes = [q](ScenePlanes& scene) {
                auto p = std::make_unique<V3D_POLYLIST>();
                p->polygon = std::make_unique<V3D_POLYGON>();
                p->polygon->vertices = {{q.x0, q.y0, 0}, {q.x0, q.y1, 0}, {q.x1, q.y1, 0}, {q.x1, q.y0, 0}};
                polygon_normal(p->polygon.get(), p->normal);
                scene.push_front(std::move(p));
            };
            parts.push_back(std::move(in));
        }
        return parts;
    };
    const struct {
        const char* name;
        std::vector<Square> squares;
        std::size_t parts;
    } cases[] = {
        {"apart", {{0, 0, 1, 1}, {2, 0, 3, 1}, {0, 2, 1, 3}, {2, 2, 3, 3}}, 4},
        {"two meet", {{0, 0, 1, 1}, {0.5, 0.5, 1.5, 1.5}, {3, 0, 4, 1}}, 2},
        {"touching", {{0, 0, 1, 1}, {1, 0, 2, 1}}, 1},
        {"pinwheel", {{0, 0, 1.9, 0.9}, {2, 0, 2.9, 1.9}, {1, 2, 2.9, 2.9}, {0, 1, 0.9, 2.9}}, 1},
    };
    for (const auto& c : cases) {
        free_bsp_tree();
        EXPECT_EQ(set_bsp_scene_parts(inputs(c.squares, 0)), c.parts) << c.name;
        ASSERT_EQ(bsp_tree().parts.size(), c.parts) << c.name;
        ASSERT_EQ(bsp_plane_count(), static_cast<int>(c.squares.size())) << c.name;
        int drawn = 0;
        walk_back_to_front({0.5, 0.5, 100, 1}, [&](V3D_POLYLIST&) { ++drawn; });
        EXPECT_EQ(drawn, bsp_plane_count()) << c.name;
        // The parts in the order the walk draws their planes, from eyes on
        // either side of the dividers; a walk with some parts left out
        // draws the others' planes alone, in the same order.
        for (const V3D_POINT eye :
             {V3D_POINT{0.5, 0.5, 100, 1}, V3D_POINT{-50, 40, 20, 1}, V3D_POINT{60, -30, -5, 1}}) {
            auto part_of = [](const V3D_POLYLIST& plane) {
                const std::vector<BSP_PART>& parts = bsp_tree().parts;
                for (std::size_t i = 0; i < parts.size(); ++i) {
                    auto node = parts[i].first;
                    for (std::size_t k = 0; k < parts[i].count; ++k, ++node)
                        if ((*node)->plane.get() == &plane)
                            return i;
                }
                return parts.size();
            };
            auto walked = [&] {
                std::vector<std::size_t> order;
                walk_back_to_front(eye, [&](V3D_POLYLIST& plane) {
                    const std::size_t i = part_of(plane);
                    if (order.empty() || order.back() != i)
                        order.push_back(i);
                });
                return order;
            };
            const std::vector<std::size_t> order = walked();
            EXPECT_EQ(bsp_parts_back_to_front(eye), order) << c.name;
            std::vector<bool> shown(bsp_tree().parts.size());
            for (std::size_t i = 0; i < shown.size(); ++i)
                shown[i] = i % 2 == 1;
            std::vector<std::size_t> expected;
            for (std::size_t i : order)
                if (shown[i])
                    expected.push_back(i);
            {
                const BspPartsShown only(shown);
                EXPECT_EQ(walked(), expected) << c.name;
            }
            EXPECT_EQ(walked(), order) << c.name;
        }
        std::vector<std::uint64_t> serials;
        for (const BSP_PART& part : bsp_tree().parts)
            serials.push_back(part.serial);
        std::vector<const V3D_BSPNODE*> before;
        for (auto& node : bsp_tree().nodes)
            before.push_back(node.get());
        // The same keys: every part kept as it was.
        EXPECT_EQ(set_bsp_scene_parts(inputs(c.squares, 0)), 0u) << c.name;
        std::vector<const V3D_BSPNODE*> kept;
        for (auto& node : bsp_tree().nodes)
            kept.push_back(node.get());
        EXPECT_EQ(kept, before) << c.name;
        std::vector<std::uint64_t> kept_serials;
        for (const BSP_PART& part : bsp_tree().parts)
            kept_serials.push_back(part.serial);
        EXPECT_EQ(kept_serials, serials) << c.name;
        // The first square's key changed: its part alone is built.
        EXPECT_EQ(set_bsp_scene_parts(inputs(c.squares, 1)), 1u) << c.name;
        std::size_t same = 0;
        for (auto& node : bsp_tree().nodes)
            same += std::count(before.begin(), before.end(), node.get());
        EXPECT_EQ(same, c.squares.size() - bsp_tree().parts.front().count) << c.name;
        // A part built gets a serial no part had; a part kept keeps its own.
        for (std::size_t i = 0; i < bsp_tree().parts.size(); ++i)
            EXPECT_EQ(bsp_tree().parts[i].serial == serials[i], i > 0) << c.name << " part " << i;
    }
    // A part of no planes, and no parts at all.
    std::vector<BSP_PART_INPUT> empty(1);
    empty[0].planes = [](ScenePlanes&) {};
    EXPECT_EQ(set_bsp_scene_parts(std::move(empty)), 1u);
    EXPECT_EQ(bsp_plane_count(), 0);
    EXPECT_EQ(set_bsp_scene_parts(inputs({{0, 0, 1, 1}}, 0)), 1u);
    EXPECT_EQ(set_bsp_scene_parts({}), 0u);
    EXPECT_FALSE(bsp_tree_exists());
    free_bsp_tree();
}

// The copies of each source plane in the tree of parts, in the order of its
// parts and of their nodes.
std::map<const V3D_POLYLIST*, std::vector<V3D_POLYLIST*>> copies_in_the_tree()
{
    std::map<const V3D_POLYLIST*, std::vector<V3D_POLYLIST*>> in_tree;
    for (const BSP_PART& part : bsp_tree().parts) {
        auto node = part.first;
        for (std::size_t k = 0; k < part.count; ++k, ++node)
            if ((*node)->plane && (*node)->plane->group_prev)
                in_tree[(*node)->plane->group_prev].push_back((*node)->plane.get());
    }
    return in_tree;
}

// Parts kept from scene to scene, whether they stay in the order they were
// in or not (squares added, taken away, moved and given new keys at random,
// so that the dividers order the parts anew): the tree's nodes lie part by
// part in the parts' order, and the tree equals one built from nothing.
TEST(BspTree, KeptPartsInAnyOrderMakeTheTreeBuiltFromNothing)
{
    struct Square {
        double x, y;
        std::uint64_t id, version;
    };
    // The planes the parts' planes are copied from: two for each square,
    // and one that the squares of even ids copy as well (its copies
    // lie in many parts).
    std::map<std::uint64_t, std::array<V3D_POLYLIST, 2>> sources;
    V3D_POLYLIST shared;
    auto inputs = [&sources, &shared](const std::vector<Square>& squares) {
        std::vector<BSP_PART_INPUT> parts;
        for (const Square& q : squares) {
            BSP_PART_INPUT in;
            in.key = {q.id, q.version};
            in.lo[0] = q.x, in.lo[1] = q.y, in.lo[2] = 0;
            in.hi[0] = q.x + 1, in.hi[1] = q.y + 1, in.hi[2] = 1;
            std::array<V3D_POLYLIST, 2>& from = sources[q.id];
            in.planes = [q, &from, &shared](ScenePlanes& scene) {
                // Two crossing planes: the part's tree splits one.
                for (const double lift : {0.0, 1.0}) {
                    auto p = std::make_unique<V3D_POLYLIST>();
                    p->group_prev = q.id % 2 == 0 && lift > 0 ? &shared : &from[lift > 0 ? 1 : 0];
                    p->polygon = std::make_unique<V3D_POLYGON>();
                    p->polygon->vertices = {{q.x, q.y, lift},
                                            {q.x, q.y + 1, 1 - lift},
                                            {q.x + 1, q.y + 1, 1 - lift},
                                            {q.x + 1, q.y, lift}};
                    polygon_normal(p->polygon.get(), p->normal);
                    scene.push_front(std::move(p));
                }
            };
            parts.push_back(std::move(in));
        }
        return parts;
    };
    auto tree_bytes = [] { return bsp_tree_bytes(); };
    // The parts' runs one after the other are the list.
    auto runs_are_the_list = [] {
        const BSP_TREE& tree = bsp_tree();
        auto at = tree.nodes.begin();
        for (const BSP_PART& part : tree.parts) {
            auto node = part.first;
            for (std::size_t k = 0; k < part.count; ++k, ++node, ++at)
                if (at == tree.nodes.end() || node != at)
                    return false;
        }
        return at == tree.nodes.end();
    };
    // The copies of every source are those in the tree, in the order of
    // its parts and of their nodes.
    auto copies_are_those_in_the_tree = [&sources, &shared] {
        std::map<const V3D_POLYLIST*, std::vector<V3D_POLYLIST*>> in_tree = copies_in_the_tree();
        std::vector<const V3D_POLYLIST*> all{&shared};
        for (const auto& [id, two] : sources)
            all.insert(all.end(), {&two[0], &two[1]});
        for (const V3D_POLYLIST* source : all) {
            const auto copies = bsp_copies_of(*source);
            if (std::vector<V3D_POLYLIST*>(copies.begin(), copies.end()) != in_tree[source])
                return false;
        }
        return true;
    };
    std::mt19937 random(79);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    std::vector<Square> squares;
    std::uint64_t ids = 0;
    for (int i = 0; i < 12; ++i)
        squares.push_back({2.0 * pick(8), 2.0 * pick(8), ++ids, 0});
    free_bsp_tree();
    set_bsp_scene_parts(inputs(squares));
    int out_of_order = 0;
    for (int step = 0; step < 60; ++step) {
        switch (pick(4)) {
        case 0: squares.insert(squares.begin() + pick(static_cast<int>(squares.size()) + 1), {2.0 * pick(8), 2.0 * pick(8), ++ids, 0}); break;
        case 1:
            if (squares.size() > 2)
                squares.erase(squares.begin() + pick(static_cast<int>(squares.size())));
            break;
        case 2: {
            Square& q = squares[static_cast<std::size_t>(pick(static_cast<int>(squares.size())))];
            q.x = 2.0 * pick(8);
            q.y = 2.0 * pick(8);
            ++q.version;
            break;
        }
        default: ++squares[static_cast<std::size_t>(pick(static_cast<int>(squares.size())))].version; break;
        }
        std::map<std::uint64_t, std::size_t> was;
        for (const BSP_PART& part : bsp_tree().parts)
            was[part.serial] = was.size();
        set_bsp_scene_parts(inputs(squares));
        ASSERT_TRUE(runs_are_the_list()) << "step " << step;
        ASSERT_TRUE(copies_are_those_in_the_tree()) << "step " << step;
        std::size_t last = 0;
        bool first = true, in_order = true;
        for (const BSP_PART& part : bsp_tree().parts)
            if (auto found = was.find(part.serial); found != was.end()) {
                in_order = in_order && (first || found->second > last);
                last = found->second;
                first = false;
            }
        out_of_order += in_order ? 0 : 1;
        const std::vector<double> kept = tree_bytes();
        free_bsp_tree();
        set_bsp_scene_parts(inputs(squares));
        ASSERT_EQ(kept, tree_bytes()) << "step " << step;
        // The index is made of this tree, and kept in part by the next.
        ASSERT_TRUE(copies_are_those_in_the_tree()) << "step " << step;
    }
    // Both ways were taken.
    EXPECT_GT(out_of_order, 0);
    EXPECT_LT(out_of_order, 60);
    free_bsp_tree();
}

// The index of a scene of many parts, gone through and sorted on several
// threads, finds every source's copies as the tree holds them (in the
// order of its parts and of their nodes), whether made whole or in part
// (half the parts kept from the scene before), as one thread's does: the
// copies handed out, by their places in the tree, are the same on 1, 4 and
// 8 threads, for a scene of many nodes a run and for one of a few runs.
TEST(BspTree, TheIndexOfManyPartsMadeOnSeveralThreadsFindsTheCopiesInTheTree)
{
    struct Case {
        int side;  // squares a side: 3 nodes each
        int more_than;  // nodes
    };
    for (const Case c : {Case{80, 4 * 4096}, Case{24, 2 * 512}}) {
        const int squares = c.side * c.side;
        std::vector<std::array<V3D_POLYLIST, 2>> sources(static_cast<std::size_t>(squares));
        V3D_POLYLIST shared;
        auto inputs = [&](std::uint64_t version) {
            std::vector<BSP_PART_INPUT> parts;
            for (int i = 0; i < squares; ++i) {
                const double x = 2.0 * (i % c.side), y = 2.0 * (i / c.side);
                BSP_PART_INPUT in;
                in.key = {static_cast<std::uint64_t>(i), i % 2 == 0 ? 0 : version};
                in.lo[0] = x, in.lo[1] = y, in.lo[2] = 0;
                in.hi[0] = x + 1, in.hi[1] = y + 1, in.hi[2] = 1;
                std::array<V3D_POLYLIST, 2>& from = sources[static_cast<std::size_t>(i)];
                in.planes = [x, y, i, &from, &shared](ScenePlanes& scene) {
                    for (const double lift : {0.0, 1.0}) {
                        auto p = std::make_unique<V3D_POLYLIST>();
                        p->group_prev = i % 3 == 0 && lift > 0 ? &shared : &from[lift > 0 ? 1 : 0];
                        p->polygon = std::make_unique<V3D_POLYGON>();
                        p->polygon->vertices = {
                            {x, y, lift}, {x, y + 1, 1 - lift}, {x + 1, y + 1, 1 - lift}, {x + 1, y, lift}};
                        polygon_normal(p->polygon.get(), p->normal);
                        scene.push_front(std::move(p));
                    }
                };
                parts.push_back(std::move(in));
            }
            return parts;
        };
        auto copies_are_those_in_the_tree = [&] {
            std::map<const V3D_POLYLIST*, std::vector<V3D_POLYLIST*>> in_tree = copies_in_the_tree();
            if (in_tree.size() != 2 * sources.size() + 1 - (sources.size() + 2) / 3)
                return false;
            for (const auto& [source, copies] : in_tree) {
                const auto found = bsp_copies_of(*source);
                if (std::vector<V3D_POLYLIST*>(found.begin(), found.end()) != copies)
                    return false;
            }
            return true;
        };
        // The copies handed out for every source, each by its part's place
        // and its own place in the part.
        auto copies_handed_out = [&] {
            std::map<const V3D_POLYLIST*, std::pair<std::size_t, std::size_t>> place;
            const BSP_TREE& tree = bsp_tree();
            for (std::size_t i = 0; i < tree.parts.size(); ++i) {
                auto node = tree.parts[i].first;
                for (std::size_t k = 0; k < tree.parts[i].count; ++k, ++node)
                    place[(*node)->plane.get()] = {i, k};
            }
            std::vector<std::vector<std::pair<std::size_t, std::size_t>>> out;
            auto add = [&](const V3D_POLYLIST& source) {
                out.emplace_back();
                for (V3D_POLYLIST* copy : bsp_copies_of(source))
                    out.back().push_back(place.at(copy));
            };
            add(shared);
            for (const auto& two : sources)
                for (const V3D_POLYLIST& source : two)
                    add(source);
            return out;
        };
        std::vector<std::vector<std::pair<std::size_t, std::size_t>>> whole_alone, in_part_alone;
        for (const int threads : {1, 4, 8}) {
            set_roof_build_threads(threads);
            free_bsp_tree();
            set_bsp_scene_parts(inputs(1));
            EXPECT_GT(bsp_plane_count(), c.more_than) << c.side;
            EXPECT_TRUE(copies_are_those_in_the_tree()) << c.side << " a side, " << threads << " threads, whole";
            const auto whole = copies_handed_out();
            set_bsp_scene_parts(inputs(2));
            EXPECT_TRUE(copies_are_those_in_the_tree()) << c.side << " a side, " << threads << " threads, in part";
            const auto in_part = copies_handed_out();
            if (threads == 1) {
                whole_alone = whole;
                in_part_alone = in_part;
            }
            EXPECT_EQ(whole, whole_alone) << c.side << " a side, " << threads << " threads";
            EXPECT_EQ(in_part, in_part_alone) << c.side << " a side, " << threads << " threads";
        }
    }
    set_roof_build_threads(0);
    free_bsp_tree();
}

// Thousands of stacked planes make a tree as deep as the plane count: it is
// built and walked in a thread with a small stack.
TEST(BspTree, DepthDoesNotDependOnTheStack)
{
    constexpr int N = 1500;
    struct Result {
        int nodes = 0, drawn = 0;
        double last_z = 0;
    } result;
    auto run = [](void* arg) -> void* {
        auto* r = static_cast<Result*>(arg);
        ScenePlanes scene;
        for (int i = 0; i < N; ++i) {
            auto p = std::make_unique<V3D_POLYLIST>();
            p->polygon = std::make_unique<V3D_POLYGON>();
            const double z = i;
            p->polygon->vertices = {{0, 0, z}, {0, 10, z}, {10, 10, z}, {10, 0, z}};
            p->normal = {0, 0, -1, 1};
            scene.push_back(std::move(p));
        }
        set_bsp_scene(std::move(scene));
        r->nodes = bsp_plane_count();
        walk_back_to_front({5, 5, 1e6, 1}, [r](V3D_POLYLIST& plane) {
            // From high above, lower planes come first.
            if (r->drawn > 0 && (*plane.polygon)[0].z < r->last_z)
                r->drawn = -1000000;
            r->last_z = (*plane.polygon)[0].z;
            ++r->drawn;
        });
        free_bsp_tree();
        return nullptr;
    };
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 64 * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attr, run, &result), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(result.nodes, N);
    EXPECT_EQ(result.drawn, N);
}

class ShadingTest : public View3DTest {
protected:
    // The hip roof seen from the top with the shades 0..235 in red.
    void SetUp() override
    {
        View3DTest::SetUp();
        const double s = six_in_twelve();
        store_roof_section("HIP", SK_REGULAR, {{0, 0}, {40, 0}, {40, 20}, {0, 20}}, {s, s, s, s});
        ASSERT_EQ(metaldata_to_view3d(0), 1);
        view3d_set_limits();
        VIEW3D_STATE& v = view3d_state();
        v.grid = 0;
        v.panel_lines = 0;
        SHADE_TABLE& t = shade_table();
        t.current_scheme.red_low = 0;
        t.current_scheme.red_high = 236;
        make_palette_colors();
        create_palette_brushes();
    }
    // The shade index whose colour the pixel shows; -1 for none.
    int shade_at(POINT p)
    {
        COLORREF c = GetPixel(dc_, p.x, p.y);
        const SHADE_TABLE& t = shade_table();
        for (int i = 0; i < t.palette_size; ++i)
            if (RGB(t.red[i], t.green[i], t.blue[i]) == c)
                return i;
        return -1;
    }
    POINT centre_of(const V3D_POLYLIST& plane, const VIEW3D_PROJECTION& proj)
    {
        V3D_POINT c{};
        for (const V3D_POINT& v : plane.polygon->vertices)
            c = vec_add(c, v);
        return proj(vec_scale(c, 1.0 / plane.polygon->count()));
    }
};

TEST_F(ShadingTest, DiffuseAndSpecularFromTheTop)
{
    clear_white();
    render_view3d(dc_, VIEW3D_SCREEN, W / 2, H / 2, W, 1);
    const VIEW3D_PROJECTION proj = view3d_begin_frame(W / 2, H / 2, W);
    const V3D_POINT light = view3d_light_direction();
    const V3D_POINT eye = view3d_state().eye;
    std::map<long, double> diffuse;  // by the normal's y (south +0.447 ...)
    for (V3D_POLYLIST* plane : tree_planes()) {
        const V3D_POINT& n = plane->normal;
        const double d = vec_dot(n, light);
        diffuse[std::lround(n.y * 1000) + 10000 * std::lround(n.x * 1000)] = d;
        // The index from plane, eye and light.
        V3D_POINT view = vec_unit(vec_sub(eye, (*plane->polygon)[0]));
        V3D_POINT r = vec_sub(vec_scale(n, 2 * d), light);
        double s = std::clamp(-vec_dot(view, r), 0.0, 1.0);
        int want = static_cast<int>(std::trunc((0.2 * s * s + 0.8 * d) * 236));
        EXPECT_EQ(shade_at(centre_of(*plane, proj)), want) << "normal " << n.x << "," << n.y << "," << n.z;
    }
    ASSERT_EQ(diffuse.size(), 4u);
    EXPECT_NEAR(diffuse[447], 0.9487, 5e-5);               // south plane
    EXPECT_NEAR(diffuse[-447], 0.3162, 5e-5);              // north plane
    EXPECT_NEAR(diffuse[10000 * 447], 0.6325, 5e-5);       // west end
    EXPECT_NEAR(diffuse[-10000 * 447], 0.6325, 5e-5);      // east end
}

TEST_F(ShadingTest, UndersideGetsThePolybackColourAndAFlatSchemeOneColour)
{
    VIEW3D_STATE& v = view3d_state();
    v.full_rotation = 1;
    v.tilt = 300;  // below the roof
    clear_white();
    render_view3d(dc_, VIEW3D_SCREEN, W / 2, H / 2, W, 1);
    VIEW3D_PROJECTION proj = view3d_begin_frame(W / 2, H / 2, W);
    for (V3D_POLYLIST* plane : tree_planes())
        EXPECT_EQ(GetPixel(dc_, centre_of(*plane, proj).x, centre_of(*plane, proj).y),
                  colorindex_torgb(program_settings().colors.polyback));

    SHADE_TABLE& t = shade_table();
    t.current_scheme.red_low = t.current_scheme.red_high = 90;
    t.current_scheme.green_low = t.current_scheme.green_high = 20;
    make_palette_colors();
    for (int i = 0; i < t.palette_size; ++i)
        ASSERT_EQ(RGB(t.red[i], t.green[i], t.blue[i]), RGB(90, 20, 0)) << i;
}

// A cone facet is outlined only with the panel lines on; its panel line is
// drawn with them.
TEST_F(View3DTest, ConeFacetsGoWithoutOutlinesWhenPanelLinesAreOff)
{
    auto facet = std::make_unique<V3D_POLYLIST>();
    facet->polygon = std::make_unique<V3D_POLYGON>();
    facet->polygon->vertices = {{0, 0, 0}, {0, 10, 2}, {10, 10, 2}, {10, 0, 0}};
    polygon_normal(facet->polygon.get(), facet->normal);
    facet->kind = SCENE_CONE;
    facet->cutlines.emplace_back(V3D_POINT{5, 0, 0, 1}, V3D_POINT{5, 10, 2, 1});
    ScenePlanes scene;
    scene.push_back(std::move(facet));
    set_bsp_scene(std::move(scene));
    clear_edge_tags();
    view3d_limits_from_extents({10, 10, 2, 0, 0, 0});
    make_palette_colors();
    create_palette_brushes();
    VIEW3D_STATE& v = view3d_state();
    v.grid = 0;
    auto black_pixels = [&] {
        clear_white();
        render_view3d(dc_, VIEW3D_PICTURE, W / 2, H / 2, W, 1);
        int n = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                n += GetPixel(dc_, x, y) == RGB(0, 0, 0);
        return n;
    };
    v.panel_lines = 0;
    EXPECT_EQ(black_pixels(), 0);
    v.panel_lines = 1;
    const int with_lines = black_pixels();
    // The outline's four sides and the panel line across.
    const VIEW3D_PROJECTION proj = view3d_begin_frame(W / 2, H / 2, W);
    const POINT a = proj({0, 0, 0, 1}), c = proj({10, 10, 2, 1});
    EXPECT_GT(with_lines, 2 * (std::abs(c.x - a.x) + std::abs(c.y - a.y)) + std::abs(c.y - a.y) / 2);
}

// The screen frame sends whole outlines, runs of edges and cut lines as
// single calls and leaves out what lies off the bitmap; the printer draws
// edge by edge. Both must set the same pixels: shared (hidden) edges, solid
// cut lines, cone facets with and without panel lines, from above and
// below, zoomed in so that planes and lines leave the bitmap.
TEST_F(View3DTest, ScreenFrameSetsThePixelsOfDrawingEdgeByEdge)
{
    // Hips, gables and L-shapes on a 3 x 3 grid, some overlapping.
    ScenePlanes scene;
    const double slope = pitch_deg(6);
    for (int i = 0; i < 9; ++i) {
        const double dx = (i % 3) * 35.0, dy = (i / 3) * 35.0;
        const bool ell = i % 3 == 0, gable = i % 3 == 2;
        std::vector<std::pair<double, double>> outline =
            ell ? std::vector<std::pair<double, double>>{{0, 0}, {40, 0}, {40, 20}, {20, 20}, {20, 40}, {0, 40}}
                : std::vector<std::pair<double, double>>{{0, 0}, {40, 0}, {40, 20}, {0, 20}};
        std::vector<double> slopes;
        for (auto& [x, y] : outline) {
            x += dx;
            y += dy;
            slopes.push_back(gable && slopes.size() % 2 == 1 ? -1 : slope);
        }
        for (V3D_POLYLIST& plane : build_section_planes(section_of(outline, slopes))) {
            auto clone = std::make_unique<V3D_POLYLIST>(copy_plane(plane));
            clone->kind = SCENE_REGULAR;
            scene.push_front(std::move(clone));
        }
    }
    set_bsp_scene(std::move(scene));
    clear_edge_tags();
    mark_shared_edges();
    view3d_limits_from_extents({110, 110, 10, 0, 0, 0});
    make_palette_colors();
    create_palette_brushes();
    int planes = 0;
    for (V3D_POLYLIST* plane : tree_planes()) {
        // Edges left out of outlines: the first, the last but one, all.
        std::vector<V3D_POINT>& vs = plane->polygon->vertices;
        if (planes % 3 == 1)
            vs.front().w = EDGE_HIDDEN;
        if (planes % 3 == 2 && vs.size() > 2)
            vs[vs.size() - 2].w = EDGE_HIDDEN;
        if (planes % 7 == 6)
            for (V3D_POINT& p : vs)
                p.w = EDGE_HIDDEN;
        // Solid seams across x; every fifth plane drawn as a cone facet.
        double lo = 1e300, hi = -1e300;
        for (const V3D_POINT& p : plane->polygon->vertices) {
            lo = std::min(lo, p.x);
            hi = std::max(hi, p.x);
        }
        for (double x = lo + 1.5; x < hi; x += 3.0)
            for (V3D_CUTLINE& line : make_cutlines(*plane, {1, 0, 0, 1}, {x, 0, 0, 1}, 1))
                plane->cutlines.emplace_back(line.p0, line.p1);
        if (++planes % 5 == 0)
            plane->kind = SCENE_CONE;
    }
    ASSERT_GT(planes, 20);

    HDC screen = GetDC(nullptr);
    HDC other = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, W, H);
    // A picture (a quote page's view), drawn whole and then again through
    // a DC clipped to a part of it.
    HDC picture = CreateCompatibleDC(screen);
    HBITMAP picture_bitmap = CreateCompatibleBitmap(screen, W, H);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(other, bitmap);
    HGDIOBJ old_picture = SelectObject(picture, picture_bitmap);
    auto frame = [&](HDC dc, int target, int cx) {
        RECT r{0, 0, W, H};
        FillRect(dc, &r, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        render_view3d(dc, target, cx, H / 2, W, 1);
    };
    struct View {
        double tilt, pan, zoom;
        int panel_lines, grid, cx;
    } views[] = {{45, 315, 1.0, 1, 1, W / 2},  {90, 270, 1.0, 0, 0, W / 2}, {20, 225, 0.5, 1, 1, W / 2},
                 {330, 120, 1.0, 1, 1, W / 2}, {60, 40, 0.5, 1, 0, W},     {10, 150, 0.5, 0, 1, 0}};
    VIEW3D_STATE& v = view3d_state();
    v.full_rotation = 1;
    for (const View& view : views) {
        v.tilt = view.tilt;
        v.pan = view.pan;
        v.panel_lines = view.panel_lines;
        v.grid = view.grid;
        view3d_set_distance(view.zoom * v.base_distance);
        frame(dc_, VIEW3D_SCREEN, view.cx);
        frame(other, VIEW3D_PRINTER, view.cx);
        frame(picture, VIEW3D_PICTURE, view.cx);
        int differ = 0, inked = 0, picture_differs = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const COLORREF c = GetPixel(dc_, x, y);
                differ += c != GetPixel(other, x, y);
                picture_differs += GetPixel(picture, x, y) != GetPixel(other, x, y);
                inked += c != RGB(255, 255, 255);
            }
        EXPECT_EQ(differ, 0) << "tilt " << view.tilt << " pan " << view.pan;
        EXPECT_EQ(picture_differs, 0) << "tilt " << view.tilt << " pan " << view.pan;
        // Drawn again inside clip boxes (through the middle, at the edges):
        // inside, the same pixels; outside, none touched.
        for (const RECT clip :
             {RECT{W / 3, H / 4, W / 3 + 57, H / 4 + 41}, RECT{0, 0, 23, H}, RECT{W - 9, H - 30, W, H}}) {
            RECT all{0, 0, W, H};
            FillRect(picture, &all, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            HDC clipped = gdi_create_window_dc(gdi_bitmap_surface(picture_bitmap), POINT{0, 0}, clip);
            frame(clipped, VIEW3D_PICTURE, view.cx);
            gdi_release_window_dc(clipped);
            int wrong = 0;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const bool inside = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
                    wrong += GetPixel(picture, x, y) != (inside ? GetPixel(other, x, y) : RGB(0, 0, 0));
                }
            EXPECT_EQ(wrong, 0) << "tilt " << view.tilt << " pan " << view.pan << " clip " << clip.left;
        }
        EXPECT_GT(inked, W * H / 10) << "tilt " << view.tilt << " pan " << view.pan;
    }
    SelectObject(other, old);
    DeleteObject(bitmap);
    DeleteDC(other);
    SelectObject(picture, old_picture);
    DeleteObject(picture_bitmap);
    DeleteDC(picture);
}

}  // namespace

namespace {

// The pixels of a quote page's 3D view of the scene as it is now, drawn
// with the view kept from the last one, or from nothing.
std::vector<COLORREF> quote_view_pixels(HDC dc, bool from_nothing)
{
    if (from_nothing)
        forget_quote_scene_picture();
    RECT all{0, 0, W, H};
    FillRect(dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    QUOTE_ITEM item;
    item.type = QUOTE_VIEW3D_ITEM;
    item.data = QUOTE_VIEW3D{50, 300, 1.0, 1, 1};
    draw_quote_view3d(dc, item, RECT{0, 0, W, H}, 1);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            pixels.push_back(GetPixel(dc, x, y));
    return pixels;
}

}  // namespace

// A quote page's 3D view kept from one page to the next draws again only
// where parts of the scene changed: random changes of sections on a grid
// (moves, slopes, seams, sections gone and back, seams drawn again on the
// planes of a part kept) give the pixels of the view drawn from nothing.
TEST_F(View3DTest, AKeptQuoteViewDrawsAsOneDrawnFromNothing)
{
    struct Section {
        double x, y, slope;
        int seams;
        bool shown = true;
        std::uint64_t version = 0;
    };
    std::vector<Section> sections;
    for (int i = 0; i < 16; ++i)
        sections.push_back({(i % 4) * 45.0, (i / 4) * 45.0, pitch_deg(4 + i % 5), 2 + i % 3});
    // The plane each section's clones are copied from, as a coverage
    // node's plane is.
    std::vector<V3D_POLYLIST> sources(sections.size());
    auto scene = [&] {
        std::vector<BSP_PART_INPUT> parts;
        for (std::size_t i = 0; i < sections.size(); ++i) {
            const Section s = sections[i];
            if (!s.shown)
                continue;
            std::vector<std::pair<double, double>> outline = {
                {s.x, s.y}, {s.x + 40, s.y}, {s.x + 40, s.y + 20 + i % 3 * 5}, {s.x, s.y + 20 + i % 3 * 5}};
            BSP_PART_INPUT in;
            in.key = {i, s.version};
            in.lo[0] = s.x, in.lo[1] = s.y, in.lo[2] = -1;
            in.hi[0] = s.x + 40, in.hi[1] = s.y + 30, in.hi[2] = 40;
            in.planes = [outline, s, source = &sources[i]](ScenePlanes& planes) {
                for (V3D_POLYLIST& plane :
                     build_section_planes(section_of(outline, std::vector<double>(outline.size(), s.slope)))) {
                    auto clone = std::make_unique<V3D_POLYLIST>(copy_plane(plane));
                    clone->kind = SCENE_REGULAR;
                    clone->group_prev = source;
                    for (int k = 1; k <= s.seams; ++k)
                        for (V3D_CUTLINE& line :
                             make_cutlines(*clone, {1, 0, 0, 1}, {s.x + 40.0 * k / (s.seams + 1), 0, 0, 1}, 1)) {
                            clone->cutlines.emplace_back(line.p0, line.p1);
                            clone->cutlines.back().style = k % 2;
                        }
                    planes.push_front(std::move(clone));
                }
            };
            parts.push_back(std::move(in));
        }
        set_bsp_scene_parts(std::move(parts));
    };
    project_flags().project_open = 1;
    make_palette_colors();
    create_palette_brushes();
    view3d_limits_from_extents({180, 180, 20, 0, 0, 0});
    scene();
    ASSERT_EQ(bsp_tree().parts.size(), sections.size());
    std::vector<COLORREF> before = quote_view_pixels(dc_, true);
    std::mt19937 rng(79);
    int changed = 0;
    int in_place = 0;
    for (int step = 0; step < 30; ++step) {
        const std::size_t i = rng() % sections.size();
        Section& s = sections[i];
        if (rng() % 5 == 0 && s.shown) {
            // The seams of a part kept drawn again on its planes, as the
            // 3D scene's seams are after a coverage node changed.
            const double at = s.x + 1.0 + static_cast<double>(rng() % 38);
            for (V3D_POLYLIST* copy : bsp_copies_of(sources[i])) {
                copy->cutlines.clear();
                for (V3D_CUTLINE& line : make_cutlines(*copy, {1, 0, 0, 1}, {at, 0, 0, 1}, 1))
                    copy->cutlines.emplace_back(line.p0, line.p1);
            }
            const std::vector<COLORREF> kept = quote_view_pixels(dc_, false);
            const std::vector<COLORREF> fresh = quote_view_pixels(dc_, true);
            ASSERT_TRUE(kept == fresh) << "step " << step;
            in_place += kept != before;
            before = fresh;
            continue;
        }
        switch (rng() % 4) {
        case 0:
            s.x += static_cast<int>(rng() % 7) - 3;
            s.y += static_cast<int>(rng() % 5) - 2;
            break;
        case 1:
            s.slope = pitch_deg(3 + static_cast<int>(rng() % 8));
            break;
        case 2:
            s.seams = static_cast<int>(rng() % 4);
            break;
        default:
            s.shown = !s.shown;
            break;
        }
        ++s.version;
        scene();
        const std::vector<COLORREF> kept = quote_view_pixels(dc_, false);
        const std::vector<COLORREF> fresh = quote_view_pixels(dc_, true);
        ASSERT_TRUE(kept == fresh) << "step " << step;
        changed += kept != before;
        before = fresh;
    }
    EXPECT_GT(changed, 18);
    EXPECT_GT(in_place, 2);
    forget_quote_scene_picture();
    project_flags().project_open = 0;
}
