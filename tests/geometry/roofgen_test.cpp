#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/roofgen.h"
#include "geometry/polyclean.h"
#include "tests/geometry/helpers.h"

namespace {

double pitch_deg(double rise) { return std::atan(rise / 12.0) * 57.29577951308232; }

double plane_area(const V3D_POLYGON& p)
{
    V3D_POINT s{};
    int n = p.count();
    for (int i = 0; i < n; ++i) {
        V3D_POINT c{};
        vec_cross(p[i], p[(i + 1) % n], c);
        s = vec_add(s, c);
    }
    return 0.5 * vec_length(s);
}

double total_area(const PlaneList& l)
{
    double a = 0;
    for (const auto& p : l)
        a += plane_area(*p.polygon);
    return a;
}

// Generating list of a plan outline, every edge at its slope (degrees).
PlaneList gen_list(const std::vector<std::pair<double, double>>& pts, const std::vector<double>& slopes)
{
    PlaneList l;
    auto poly = std::make_unique<V3D_POLYGON>();
    for (std::size_t i = 0; i < pts.size(); ++i)
        poly->vertices.push_back({pts[i].first, pts[i].second, 0.0, slopes[i]});
    create_polylist_node(l, std::move(poly), 1);
    clean_polygon(l.front(), 0);
    return l;
}

}  // namespace

TEST(GenerateRoof, HipRoof)
{
    for (double rise : {6.0, 12.0, 2.0}) {
        double s = pitch_deg(rise);
        PlaneList g = gen_list({{0, 0}, {40, 0}, {40, 20}, {0, 20}}, {s, s, s, s});
        PlaneList r = generate_roof(g, nullptr, {}, 1);
        std::printf("rise %g planes %zu area %.4f\n", rise, r.size(), total_area(r));
        for (auto& p : r) {
            for (auto& v : p.polygon->vertices) std::printf(" (%.3f %.3f %.3f)", v.x, v.y, v.z);
            std::printf("\n");
        }
    }
}
