// Timing of the 3D view for a project of 200 sections (hips, gables,
// L-shapes, cones and domes on a 20 x 10 grid): the scene rebuild (tree,
// edge tags, shared edges), the scene built part by part from nothing and
// with one section changed, and one full frame at 1920 x 1080, bare, with
// panel seams and tile intervals on every plane, and a turn round the roof
// from above and below. Each frame benchmark reports a checksum of its
// last frame's pixels ("pixels"): two builds that draw alike report the same.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "planview/draw/view3d_render.h"
#include "geometry/bsptree.h"
#include "geometry/curvedroof.h"
#include "geometry/planecut.h"
#include "geometry/polyclean.h"
#include "geometry/roofsection.h"
#include "geometry/view3d.h"
#include "platform/gdi.h"
#include "platform/user.h"

namespace {

ROOF_SECTION_INPUT outline_section(const std::vector<std::pair<double, double>>& pts, bool gable, double dx,
                                   double dy)
{
    ROOF_SECTION_INPUT s;
    s.id = 1;
    const double slope = std::atan(0.5) * 57.29577951308232;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        ROOF_GEN_POINT p;
        p.x = pts[i].first + dx;
        p.y = pts[i].second + dy;
        p.slope = gable && i % 2 == 1 ? -1 : slope;
        s.low_area.push_back(p);
        s.outline.push_back({p.x, p.y, 0.0, 0.0});
    }
    return s;
}

struct Project {
    std::vector<PlaneList> sections;
    std::vector<int> kinds;
};

Project make_project()
{
    Project p;
    for (int i = 0; i < 200; ++i) {
        const double dx = (i % 20) * 60.0, dy = (i / 20) * 60.0;
        PlaneList planes;
        int kind = SCENE_REGULAR;
        if (i % 20 == 7) {
            auto poly = std::make_unique<V3D_POLYGON>();
            poly->vertices = {{dx + 20, dy + 20, 0, 0}, {dx + 35, dy + 20, 0, 0}, {dx + 35, dy + 20, 0, 0}};
            double radius = 0, fw = 0;
            planes = create_dome_planes(poly, 24.0, 0, radius, 1, fw);
            kind = SCENE_DOME;
        } else if (i % 10 == 3) {
            auto poly = std::make_unique<V3D_POLYGON>();
            poly->vertices = {{dx + 20, dy + 20, 0, 30}, {dx + 35, dy + 20, 0, 30}, {dx + 35, dy + 20, 0, 30}};
            double fw = 0;
            planes = create_cone_planes(poly, 24.0, 0, 1, fw);
            kind = SCENE_CONE;
        } else if (i % 3 == 0) {
            planes = build_section_planes(
                outline_section({{0, 0}, {40, 0}, {40, 20}, {20, 20}, {20, 40}, {0, 40}}, false, dx, dy));
        } else {
            planes = build_section_planes(outline_section({{0, 0}, {40, 0}, {40, 20}, {0, 20}}, i % 3 == 2, dx, dy));
        }
        p.sections.push_back(std::move(planes));
        p.kinds.push_back(kind);
    }
    return p;
}

Project& project()
{
    static Project p = make_project();
    return p;
}

void rebuild_scene(bool panels = false)
{
    ScenePlanes scene;
    Project& p = project();
    for (std::size_t s = 0; s < p.sections.size(); ++s)
        for (V3D_POLYLIST& plane : p.sections[s]) {
            auto clone = std::make_unique<V3D_POLYLIST>(copy_plane(plane));
            clone->kind = p.kinds[s];
            scene.push_front(std::move(clone));
        }
    set_bsp_scene(std::move(scene));
    clear_edge_tags();
    mark_shared_edges();
    if (!panels)
        return;
    // Seams (solid) every 2 units across x and tile intervals (dashed)
    // every 3 units up y, as the panel layout puts them on the planes.
    for (auto& node : bsp_tree().nodes) {
        V3D_POLYLIST& plane = *node->plane;
        if (!plane.polygon || plane.polygon->count() < 3)
            continue;
        double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
        for (const V3D_POINT& q : plane.polygon->vertices) {
            lo[0] = std::min(lo[0], q.x);
            hi[0] = std::max(hi[0], q.x);
            lo[1] = std::min(lo[1], q.y);
            hi[1] = std::max(hi[1], q.y);
        }
        for (int axis = 0; axis < 2; ++axis) {
            const double step = axis == 0 ? 2.0 : 3.0;
            const V3D_POINT n{axis == 0 ? 1.0 : 0.0, axis == 1 ? 1.0 : 0.0, 0.0, 1.0};
            for (double c = std::ceil(lo[axis] / step) * step + 0.5; c < hi[axis]; c += step) {
                const V3D_POINT at{axis == 0 ? c : 0.0, axis == 1 ? c : 0.0, 0.0, 1.0};
                for (V3D_CUTLINE& line : make_cutlines(plane, n, at, 1)) {
                    plane.cutlines.emplace_back(line.p0, line.p1);
                    plane.cutlines.back().style = axis;
                }
            }
        }
    }
}

// FNV-1a of the bitmap's pixels, folded to 32 bits.
double pixel_checksum(HDC dc, HBITMAP bmp, int w, int h)
{
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = w;
    bmi.bmiHeader.biHeight = -h;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    std::vector<std::uint32_t> bits(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    GetDIBits(dc, bmp, 0, static_cast<UINT>(h), bits.data(), &bmi, DIB_RGB_COLORS);
    std::uint64_t hash = 1469598103934665603ull;
    for (std::uint32_t p : bits) {
        hash ^= p & 0xFFFFFF;
        hash *= 1099511628211ull;
    }
    return static_cast<double>(static_cast<std::uint32_t>(hash ^ (hash >> 32)));
}

// A 1920 x 1080 back buffer with the shades made, as the window keeps one.
struct Frame {
    HDC dc = nullptr;
    HBITMAP bmp = nullptr;
    HGDIOBJ old = nullptr;
    Frame()
    {
        SCENE_EXTENTS e{1180, 580, 20, 0, 0, 0};
        view3d_limits_from_extents(e);
        VIEW3D_STATE& v = view3d_state();
        v.tilt = 45;
        v.pan = 315;
        v.grid = 1;
        v.panel_lines = 1;
        v.full_rotation = 1;
        v.view_rect = RECT{0, 0, 1920, 1080};
        make_palette_colors();
        create_palette_brushes();
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        bmp = CreateCompatibleBitmap(screen, 1920, 1080);
        ReleaseDC(nullptr, screen);
        old = SelectObject(dc, bmp);
    }
    ~Frame()
    {
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
        delete_palette_brushes();
    }
    void draw()
    {
        RECT all{0, 0, 1920, 1080};
        FillRect(dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        render_view3d(dc, VIEW3D_SCREEN, 960, 540, 1080, 1);
    }
    double checksum() { return pixel_checksum(dc, bmp, 1920, 1080); }
};

void BM_scene_rebuild(benchmark::State& state)
{
    int planes = 0;
    for (auto _ : state) {
        rebuild_scene();
        planes = bsp_plane_count();
    }
    state.counters["tree_planes"] = planes;
    int source = 0;
    for (const PlaneList& l : project().sections)
        source += static_cast<int>(l.size());
    state.counters["section_planes"] = source;
}
BENCHMARK(BM_scene_rebuild)->Unit(benchmark::kMillisecond);

// The scene part by part, a part a section: keyed by the section's number
// and, for the section changed, a mark that each change turns.
std::vector<BSP_PART_INPUT> scene_parts(std::uint64_t mark)
{
    Project& p = project();
    std::vector<BSP_PART_INPUT> parts;
    for (std::size_t s = 0; s < p.sections.size(); ++s) {
        BSP_PART_INPUT in;
        in.key = {s, s == 100 ? mark : 0};
        bool any = false;
        for (const V3D_POLYLIST& plane : p.sections[s])
            if (plane.polygon)
                for (const V3D_POINT& v : plane.polygon->vertices) {
                    const double c[3] = {v.x, v.y, v.z};
                    for (int a = 0; a < 3; ++a) {
                        in.lo[a] = any ? std::min(in.lo[a], c[a]) : c[a];
                        in.hi[a] = any ? std::max(in.hi[a], c[a]) : c[a];
                    }
                    any = true;
                }
        in.planes = [&p, s](ScenePlanes& scene) {
            for (V3D_POLYLIST& plane : p.sections[s]) {
                auto clone = std::make_unique<V3D_POLYLIST>(copy_plane(plane));
                clone->kind = p.kinds[s];
                scene.push_front(std::move(clone));
            }
        };
        parts.push_back(std::move(in));
    }
    return parts;
}

// The scene of parts built from nothing, and with one section changed
// (the rest kept): beside BM_scene_rebuild, one tree of every plane.
void BM_scene_parts_from_nothing(benchmark::State& state)
{
    for (auto _ : state) {
        free_bsp_tree();
        set_bsp_scene_parts(scene_parts(0));
    }
    state.counters["tree_planes"] = bsp_plane_count();
}
BENCHMARK(BM_scene_parts_from_nothing)->Unit(benchmark::kMillisecond);

void BM_scene_parts_one_changed(benchmark::State& state)
{
    free_bsp_tree();
    set_bsp_scene_parts(scene_parts(0));
    std::uint64_t mark = 0;
    std::size_t built = 0;
    for (auto _ : state)
        built = set_bsp_scene_parts(scene_parts(++mark));
    state.counters["parts_built"] = static_cast<double>(built);
    state.counters["tree_planes"] = bsp_plane_count();
}
BENCHMARK(BM_scene_parts_one_changed)->Unit(benchmark::kMillisecond);

void BM_frame_1920x1080(benchmark::State& state)
{
    rebuild_scene();
    Frame frame;
    for (auto _ : state)
        frame.draw();
    state.counters["pixels"] = frame.checksum();
}
BENCHMARK(BM_frame_1920x1080)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_frame_panels_1920x1080(benchmark::State& state)
{
    rebuild_scene(true);
    Frame frame;
    int lines = 0;
    for (auto& node : bsp_tree().nodes)
        lines += static_cast<int>(node->plane->cutlines.size());
    for (auto _ : state)
        frame.draw();
    state.counters["pixels"] = frame.checksum();
    state.counters["cut_lines"] = lines;
}
BENCHMARK(BM_frame_panels_1920x1080)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Eight views a turn: pans 0..315 at tilts 30 and 300 (from below), every
// third zoomed in to half the span; the checksum folds every view's pixels.
void BM_frame_turn_1920x1080(benchmark::State& state)
{
    rebuild_scene(true);
    Frame frame;
    double sum = 0;
    for (auto _ : state) {
        sum = 0;
        for (int i = 0; i < 8; ++i) {
            VIEW3D_STATE& v = view3d_state();
            v.pan = 45.0 * i;
            v.tilt = i % 2 == 0 ? 30.0 : 300.0;
            v.panel_lines = i % 4 != 3;
            v.grid = i % 3 != 2;
            view3d_set_distance((i % 3 == 1 ? 0.5 : 1.0) * v.base_distance);
            frame.draw();
            state.PauseTiming();
            sum = std::fmod(sum * 31 + frame.checksum(), 4294967296.0);
            state.ResumeTiming();
        }
    }
    view3d_set_distance(view3d_state().base_distance);
    state.counters["pixels"] = sum;
}
BENCHMARK(BM_frame_turn_1920x1080)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
