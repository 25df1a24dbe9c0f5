// Timing of the 3D view for a project of 200 sections (hips, gables,
// L-shapes, cones and domes on a 20 x 10 grid): the scene rebuild (tree,
// edge tags, shared edges) and one full frame at 1920 x 1080.
#include <benchmark/benchmark.h>

#include <cmath>

#include "app/view/view3d_render.h"
#include "geometry/bsptree.h"
#include "geometry/curvedroof.h"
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

void rebuild_scene()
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
}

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

void BM_frame_1920x1080(benchmark::State& state)
{
    rebuild_scene();
    SCENE_EXTENTS e{1180, 580, 20, 0, 0, 0};
    view3d_limits_from_extents(e);
    VIEW3D_STATE& v = view3d_state();
    v.tilt = 45;
    v.pan = 315;
    v.view_rect = RECT{0, 0, 1920, 1080};
    make_palette_colors();
    create_palette_brushes();
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, 1920, 1080);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bmp);
    RECT all{0, 0, 1920, 1080};
    for (auto _ : state) {
        FillRect(dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        render_view3d(dc, VIEW3D_SCREEN, 960, 540, 1080, 1);
    }
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
    delete_palette_brushes();
}
BENCHMARK(BM_frame_1920x1080)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
