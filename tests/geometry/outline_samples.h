#pragma once
// Seeded outlines of a chosen size for the roof property tests and the
// benchmark: stepped rectilinear outlines with many equal widths and
// star-shaped ones, both counter-clockwise, with no corner that the
// section's clean-up would drop as collinear.
#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

using OutlineXY = std::vector<std::pair<double, double>>;

// A strip stepped along its bottom and its top: `corners` (even, 4 or
// more) corners on whole feet, step widths of 2, 4 or 6 ft and heights from
// four values each, so that many steps are equally wide and deep and many
// events of the roof happen at one time and place.
inline OutlineXY stepped_outline(std::mt19937& rng, int corners)
{
    std::uniform_int_distribution<int> width(1, 3), level(0, 3);
    int steps = std::max(0, (corners - 4) / 2);
    int top = (steps + 1) / 2, bottom = steps / 2;
    auto heights = [&](int count, int base, int sign) {
        std::vector<int> h;
        for (int i = 0; i < count; ++i) {
            int v;
            do
                v = base + sign * 2 * level(rng);
            while (!h.empty() && v == h.back());
            h.push_back(v);
        }
        return h;
    };
    std::vector<int> top_h = heights(top + 1, 20, 1), bottom_h = heights(bottom + 1, 0, -1);
    std::vector<int> top_w, bottom_w;
    for (int i = 0; i <= top; ++i)
        top_w.push_back(2 * width(rng));
    for (int i = 0; i <= bottom; ++i)
        bottom_w.push_back(2 * width(rng));
    int top_len = 0, bottom_len = 0;
    for (int w : top_w)
        top_len += w;
    for (int w : bottom_w)
        bottom_len += w;
    if (top_len < bottom_len)
        top_w.back() += bottom_len - top_len;
    else
        bottom_w.back() += top_len - bottom_len;
    int length = std::max(top_len, bottom_len);
    OutlineXY pts;
    int x = 0;
    for (std::size_t i = 0; i < bottom_h.size(); ++i) {
        pts.push_back({x, bottom_h[i]});
        x += bottom_w[i];
        pts.push_back({x, bottom_h[i]});
    }
    x = length;
    for (std::size_t i = top_h.size(); i-- > 0;) {
        pts.push_back({x, top_h[i]});
        x -= top_w[i];
        pts.push_back({x, top_h[i]});
    }
    return pts;
}

// `corners` points (3 or more) round the origin at jittered angles and
// radii between 12 and 30 ft (scaled with the count so that the edges stay
// a few feet long), rounded to 0.01 ft; a point that would make a corner
// within a degree of straight is drawn again.
inline double corner_cosine(const std::pair<double, double>& o, const std::pair<double, double>& q,
                            const std::pair<double, double>& p)
{
    double ux = q.first - o.first, uy = q.second - o.second;
    double vx = p.first - q.first, vy = p.second - q.second;
    return (ux * vx + uy * vy) / (std::hypot(ux, uy) * std::hypot(vx, vy));
}

inline OutlineXY star_outline(std::mt19937& rng, int corners)
{
    std::uniform_real_distribution<double> jitter(0.15, 0.85), radius(12.0, 30.0);
    double scale = std::sqrt(std::max(1.0, corners / 8.0));
    for (;;) {
        OutlineXY pts;
        for (int i = 0; i < corners; ++i) {
            double a = (i + jitter(rng)) * 2.0 * M_PI / corners;
            for (int tries = 0;; ++tries) {
                double r = radius(rng) * scale;
                std::pair<double, double> p{std::round(r * std::cos(a) * 100.0) / 100.0,
                                            std::round(r * std::sin(a) * 100.0) / 100.0};
                if (pts.size() < 2 || tries > 20 ||
                    std::fabs(corner_cosine(pts[pts.size() - 2], pts.back(), p)) < 0.9998) {
                    pts.push_back(p);
                    break;
                }
            }
        }
        bool straight = false;
        std::size_t n = pts.size();
        for (std::size_t k = 0; k < n; ++k)
            straight = straight || std::fabs(corner_cosine(pts[(k + n - 1) % n], pts[k], pts[(k + 1) % n])) >= 0.9998;
        if (!straight)
            return pts;
    }
}

// True when both corners of edge i (from point i to i + 1) turn the way the
// outline runs: an edge such as a wing's end, which can be a gable.
inline bool convex_ends(const OutlineXY& p, std::size_t i)
{
    std::size_t n = p.size();
    double area = 0.0;
    for (std::size_t k = 0; k < n; ++k)
        area += p[k].first * p[(k + 1) % n].second - p[(k + 1) % n].first * p[k].second;
    auto turn = [&](std::size_t k) {
        const auto& a = p[(k + n - 1) % n];
        const auto& b = p[k];
        const auto& c = p[(k + 1) % n];
        return (b.first - a.first) * (c.second - b.second) - (b.second - a.second) * (c.first - b.first);
    };
    return turn(i) * area > 0.0 && turn((i + 1) % n) * area > 0.0;
}
