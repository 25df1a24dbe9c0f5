#pragma once
// Shared helpers of the roof tests: areas, tagged edges and the generated
// outlines of the property test.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "geometry/edgetags.h"
#include "geometry/kernel3d.h"
#include "geometry/plangeom.h"
#include "geometry/plantests.h"
#include "geometry/roofsection.h"

inline double pitch_deg(double rise) { return std::atan(rise / 12.0) * 57.29577951308232; }

// A section (number 3) whose low area and outline are the points, with the
// slopes in degrees (-1 unsloped) of the edges from each point to the next.
inline ROOF_SECTION_INPUT section_of(const std::vector<std::pair<double, double>>& pts,
                                     const std::vector<double>& slopes)
{
    ROOF_SECTION_INPUT s;
    s.id = 3;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        ROOF_GEN_POINT p;
        p.x = pts[i].first;
        p.y = pts[i].second;
        p.slope = slopes[i];
        s.low_area.push_back(p);
        s.outline.push_back({p.x, p.y, 0.0, 0.0});
    }
    return s;
}

inline double plane_area(const V3D_POLYGON& p)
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

inline double total_area(const PlaneList& l)
{
    double a = 0;
    for (const auto& p : l)
        if (p.polygon)
            a += plane_area(*p.polygon);
    return a;
}

inline std::vector<std::pair<V3D_POINT, V3D_POINT>> edges_tagged(const PlaneList& l, double tag)
{
    std::vector<std::pair<V3D_POINT, V3D_POINT>> out;
    for (const auto& p : l) {
        const V3D_POLYGON& v = *p.polygon;
        for (int i = 0; i < v.count(); ++i)
            if (v[i].w == tag)
                out.push_back({v[i], v[(i + 1) % v.count()]});
    }
    return out;
}

inline double shoelace(const std::vector<std::pair<double, double>>& pts)
{
    double a = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const auto& p = pts[i];
        const auto& q = pts[(i + 1) % pts.size()];
        a += p.first * q.second - q.first * p.second;
    }
    return std::fabs(a) / 2;
}

// Builds and tags as the rebuild does.
inline PlaneList build_tagged(const ROOF_SECTION_INPUT& s)
{
    PlaneList planes = build_section_planes(s);
    EAVE_INPUT eaves;
    eaves.outline = s.outline;
    assign_eaves(planes, eaves, {});
    tag_plane_edges(planes, {});
    return planes;
}

// A rectangle with rectangular notches cut at some of its corners
// (counter-clockwise).
inline std::vector<std::pair<double, double>> random_orthogonal_outline(std::mt19937& rng)
{
    auto uni = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    auto coin = [&]() { return std::uniform_int_distribution<int>(0, 1)(rng) == 1; };
    double W = std::round(uni(20, 60)), H = std::round(uni(15, 40));
    std::vector<std::pair<double, double>> pts;
    auto notch = [&](double x, double y, double dx, double dy, bool first_x) {
        // Corner (x, y); dx, dy point into the rectangle.
        if (!coin()) {
            pts.push_back({x, y});
            return;
        }
        double nx = std::round(uni(0.2, 0.4) * W), ny = std::round(uni(0.2, 0.4) * H);
        if (first_x) {
            pts.push_back({x, y + dy * ny});
            pts.push_back({x + dx * nx, y + dy * ny});
            pts.push_back({x + dx * nx, y});
        } else {
            pts.push_back({x + dx * nx, y});
            pts.push_back({x + dx * nx, y + dy * ny});
            pts.push_back({x, y + dy * ny});
        }
    };
    notch(0, 0, 1, 1, true);
    notch(W, 0, -1, 1, false);
    notch(W, H, -1, -1, true);
    notch(0, H, 1, -1, false);
    return pts;
}

// A star-shaped outline about the origin with 5 to 9 points
// (counter-clockwise).
inline std::vector<std::pair<double, double>> random_star_outline(std::mt19937& rng)
{
    auto uni = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    int n = std::uniform_int_distribution<int>(5, 9)(rng);
    std::vector<double> ang;
    for (int i = 0; i < n; ++i)
        ang.push_back((i + uni(0.15, 0.85)) * 2 * M_PI / n);
    std::vector<std::pair<double, double>> pts;
    for (double a : ang) {
        double r = uni(12, 30);
        pts.push_back({std::round(r * std::cos(a) * 100) / 100, std::round(r * std::sin(a) * 100) / 100});
    }
    return pts;
}

inline std::string describe_outline(const std::vector<std::pair<double, double>>& pts, double rise)
{
    std::string s = std::to_string(static_cast<int>(rise)) + " in 12:";
    char buf[64];
    for (const auto& p : pts) {
        std::snprintf(buf, sizeof buf, " (%g,%g)", p.first, p.second);
        s += buf;
    }
    return s;
}

inline double plan_distance_to_segment(double x, double y, const PNT2D& a, const PNT2D& b)
{
    double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? std::clamp(((x - a.x) * dx + (y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(x - (a.x + t * dx), y - (a.y + t * dy));
}

// Empty when the planes cover the outline's plan once at the pitch; else
// what fails.
inline std::string check_roof_property(const PlaneList& planes,
                                       const std::vector<std::pair<double, double>>& pts,
                                       double rise)
{
    char buf[160];
    if (planes.empty())
        return "no planes";
    double want = shoelace(pts) * std::sqrt(1 + (rise / 12) * (rise / 12));
    double got = total_area(planes);
    if (std::fabs(got - want) > 1e-4 * want) {
        std::snprintf(buf, sizeof buf, "area %.4f, closed form %.4f", got, want);
        return buf;
    }
    double pitch = pitch_deg(rise);
    for (const auto& p : planes) {
        double a = std::acos(std::fabs(p.normal.z)) * 57.29577951308232;
        if (std::fabs(a - pitch) > 1e-4) {
            std::snprintf(buf, sizeof buf, "plane at %.4f degrees, pitch %.4f", a, pitch);
            return buf;
        }
    }
    // Plan sampling: no point of the outline covered twice or left bare.
    std::vector<PNT2D> outline;
    double xmin = 1e9, xmax = -1e9, ymin = 1e9, ymax = -1e9;
    for (const auto& p : pts) {
        outline.push_back({p.first, p.second, 0});
        xmin = std::min(xmin, p.first);
        xmax = std::max(xmax, p.first);
        ymin = std::min(ymin, p.second);
        ymax = std::max(ymax, p.second);
    }
    std::vector<std::vector<PNT2D>> plans;
    for (const auto& p : planes) {
        std::vector<PNT2D> v;
        for (const auto& q : p.polygon->vertices)
            v.push_back({q.x, q.y, 0});
        plans.push_back(v);
    }
    for (int i = 0; i < 47; ++i)
        for (int j = 0; j < 43; ++j) {
            double x = xmin + (xmax - xmin) * (i + 0.5123) / 47;
            double y = ymin + (ymax - ymin) * (j + 0.4871) / 43;
            if (!pnt_in_polygon(x, y, outline.data(), static_cast<int>(outline.size())))
                continue;
            // A point on a plane's edge belongs to both planes there.
            bool on_edge = false;
            for (const auto& v : plans)
                for (std::size_t k = 0; k < v.size() && !on_edge; ++k)
                    on_edge = plan_distance_to_segment(x, y, v[k], v[(k + 1) % v.size()]) <= 1e-4;
            if (on_edge)
                continue;
            int cover = 0;
            for (const auto& v : plans)
                cover += pnt_in_polygon(x, y, v.data(), static_cast<int>(v.size()));
            if (cover != 1) {
                std::snprintf(buf, sizeof buf, "plan point (%.3f, %.3f) covered %d times", x, y, cover);
                return buf;
            }
        }
    return {};
}

// Outlines of the property test known to fail; the count may only go down.
inline int known_property_failures() { return 0; }
// The same for the wider sample (300 outlines): star outlines with a
// corner within a degree of straight, which the section's clean-up drops,
// so that the planes cover a low area a little different from the points
// drawn.
inline int known_wider_sample_failures() { return 6; }
// Their indices in the samples; only failures outside these are printed.
inline std::vector<int> known_property_failure_indices() { return {}; }
inline std::vector<int> known_wider_sample_failure_indices() { return {96, 108, 154, 236, 260, 292}; }
