#pragma once
// The three-dimensional kernel of the roof geometry: homogeneous points and
// vectors, plane polygons, the roof-plane lists with their cut lines, 4 x 4
// matrices and the operations on them. Model coordinates in feet; see
// geometry/conventions.h for the tolerances and orientation rules.
#include <array>
#include <cmath>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// A homogeneous point or vector. As a vector w is 1; as a polygon vertex w
// is the tag of the edge from this vertex to the next (V3D_EDGE_TAG).
struct V3D_POINT {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double w = 0.0;
};

// Edge tags held in a vertex's w: positive values are the slope in degrees
// of the outline edge that generated the plane.
using V3D_EDGE_TAG = double;
inline constexpr V3D_EDGE_TAG EDGE_NONE = 0.0;
inline constexpr V3D_EDGE_TAG EDGE_HIDDEN = -1.0;
inline constexpr V3D_EDGE_TAG EDGE_RIDGE = -2.0;
inline constexpr V3D_EDGE_TAG EDGE_HIP = -3.0;
inline constexpr V3D_EDGE_TAG EDGE_VALLEY = -4.0;
inline constexpr V3D_EDGE_TAG EDGE_EAVE = -5.0;
inline constexpr V3D_EDGE_TAG EDGE_TRANSITION = -6.0;
inline constexpr V3D_EDGE_TAG EDGE_RAKE = -7.0;
inline constexpr V3D_EDGE_TAG EDGE_FLAT_REFERENCE = -8.0;
inline constexpr V3D_EDGE_TAG EDGE_CONSTRUCTION_WALL = -9.0;
inline constexpr V3D_EDGE_TAG EDGE_SIDEWALL = -10.0;
inline constexpr V3D_EDGE_TAG EDGE_HEADWALL = -11.0;

// A plane polygon, closed implicitly (the last vertex joins the first).
struct V3D_POLYGON {
    std::vector<V3D_POINT> vertices;
    int count() const { return static_cast<int>(vertices.size()); }
    V3D_POINT& operator[](int i) { return vertices[static_cast<std::size_t>(i)]; }
    const V3D_POINT& operator[](int i) const { return vertices[static_cast<std::size_t>(i)]; }
};
using PolygonPtr = std::unique_ptr<V3D_POLYGON>;

// Per-vertex attributes carried in step with a polygon's vertices.
using VertexAttrs = std::array<double, 4>;
using AttrArray = std::vector<VertexAttrs>;

// 4 x 4 matrix in row order (element 4r + c); points are row vectors
// multiplied on the left, translation in the last row.
struct V3D_MATRIX {
    std::array<double, 16> m{};
};

// A 3-D segment owned by a plane. partner is the same line held by the
// other plane it was cut from; partners point at each other, and a line
// that goes away (or is copied) unlinks itself from its partner.
struct V3D_CUTLINE {
    V3D_POINT p0;
    V3D_POINT p1;
    V3D_CUTLINE* partner = nullptr;
    std::int32_t done = 0;
    std::int32_t style = 0;
    std::int32_t word1 = 0;
    std::int32_t word2 = 0;

    V3D_CUTLINE() = default;
    V3D_CUTLINE(const V3D_POINT& a, const V3D_POINT& b) : p0(a), p1(b) {}
    V3D_CUTLINE(const V3D_CUTLINE& other);
    V3D_CUTLINE& operator=(const V3D_CUTLINE& other);
    ~V3D_CUTLINE() { unlink_partner(); }

    // Clears both partner links.
    void unlink_partner();
    // Makes a and b partners of each other.
    static void link(V3D_CUTLINE& a, V3D_CUTLINE& b);
};
// A plane's cut lines; the front is the head of the list.
using CutlineList = std::list<V3D_CUTLINE>;
// The two ends of a cut line alone (no partner, no marks).
struct CutSegment {
    V3D_POINT p0;
    V3D_POINT p1;
};

// One roof plane, a node of a plane list. The front of a PlaneList is the
// list's head; new nodes are put at the head.
struct V3D_POLYLIST {
    std::int16_t id = 0;
    std::int32_t kind = 0;
    std::int32_t group = 0;
    double partial_offset = 0.0;
    double tile_offset = 0.0;
    std::int32_t partial_placement = 0;
    std::int32_t sequence = 1;
    std::int32_t sequence_index = 1;
    PolygonPtr polygon;
    V3D_POINT normal{0.0, 0.0, -1.0, 1.0};
    CutlineList cutlines;
    V3D_POLYLIST* group_prev = nullptr;
    V3D_POLYLIST* group_next = nullptr;

    V3D_POLYLIST() = default;
    V3D_POLYLIST(const V3D_POLYLIST&) = delete;
    V3D_POLYLIST& operator=(const V3D_POLYLIST&) = delete;
    // Moving takes over the group-chain place of the source.
    V3D_POLYLIST(V3D_POLYLIST&& other) noexcept;
    V3D_POLYLIST& operator=(V3D_POLYLIST&&) = delete;
    // A plane that goes away leaves its group chain joined around it.
    ~V3D_POLYLIST();

    // Copies id, placement attributes and sequence (not kind, group, links).
    void copy_attributes_from(const V3D_POLYLIST& other);
};
using PlaneList = std::list<V3D_POLYLIST>;

// ---- Vectors and angles --------------------------------------------------
// The small vector operations are defined here, so that the geometry's
// loops do without a call for each (the same operations in the same order:
// the same bits).
inline double vec_dot(const V3D_POINT& a, const V3D_POINT& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline void vec_cross(const V3D_POINT& a, const V3D_POINT& b, V3D_POINT& out)
{
    V3D_POINT r;
    r.x = a.y * b.z - a.z * b.y;
    r.y = a.z * b.x - a.x * b.z;
    r.z = a.x * b.y - a.y * b.x;
    r.w = 1.0;
    out = r;
}

inline double vec_length(const V3D_POINT& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

inline void vec_normalize(V3D_POINT& a)
{
    double len = vec_length(a);
    if (len == 0.0)
        return;
    a.x /= len;
    a.y /= len;
    a.z /= len;
}

void vec_copy(const V3D_POINT& src, V3D_POINT& dst);
void vec_transform(V3D_POINT& p, const V3D_MATRIX& m);
double sin_deg(double a);
double cos_deg(double a);
double tan_deg(double a);

// Small helpers on x, y, z (w of the result 1).
inline V3D_POINT vec_sub(const V3D_POINT& a, const V3D_POINT& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z, 1.0};
}

inline V3D_POINT vec_add(const V3D_POINT& a, const V3D_POINT& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z, 1.0};
}

inline V3D_POINT vec_scale(const V3D_POINT& a, double s) { return {a.x * s, a.y * s, a.z * s, 1.0}; }

inline double vec_distance(const V3D_POINT& a, const V3D_POINT& b) { return vec_length(vec_sub(a, b)); }
V3D_POINT vec_unit(const V3D_POINT& a);

// ---- Polygons and planes -------------------------------------------------
// n zero vertices; null when n <= 0, or n <= 2 without allow_small.
PolygonPtr create_polygon(int n, int allow_small);
int update_polygon(V3D_POLYGON* poly, int i, double x, double y, double z, double w);
void free_polygon(PolygonPtr& poly);
void polygon_normal(const V3D_POLYGON* poly, V3D_POINT& out);
int polygon_avg_normal(const V3D_POLYGON* poly, V3D_POINT& out);
void plane_normal(const V3D_POLYLIST& plane, V3D_POINT& out);
void horizontal_dir(const V3D_POINT& n, V3D_POINT& out);
void plane_horizontal_dir(const V3D_POLYLIST& plane, V3D_POINT& normal_out, V3D_POINT& dir_out);
// plane_horizontal_dir of a plane with the normal and polygon given.
void polygon_horizontal_dir(const V3D_POINT& normal, const V3D_POLYGON* polygon, V3D_POINT& normal_out,
                            V3D_POINT& dir_out);
double plane_z_at(const V3D_POINT& n, const V3D_POINT& p, double x, double y);
// 0 in front, 1 behind or on, 2 spanning; -1 (message 507) for no polygon.
int planar_position(const V3D_POLYGON* poly, const V3D_POINT& n, const V3D_POINT& p);
// Reverses the polygon when it does not turn the wanted way; every edge
// keeps its tag and attrs (when given) is reordered with the tags.
// With settled given, it is set to whether the polygon as left is left as
// it is by a call after (with the same want_ccw, however it is rotated):
// so when its corners all turn one way (or none), not when the angles had
// to be summed or it was refused.
void orient_polygon(V3D_POLYGON* poly, int want_ccw, AttrArray* attrs = nullptr, bool* settled = nullptr);
void plane_extents(const V3D_POLYLIST* plane, double& xmax, double& ymax, double& xmin,
                   double& ymin, double& zmin);
int count_planes(const PlaneList& planes);
// The height factor that makes the least positive edge slope under 10
// degrees as steep as 10 degrees while planes are cut; at most
// MAX_SLOPE_EXAGGERATION (a damaged, all but level slope).
inline constexpr int MAX_SLOPE_EXAGGERATION = 1000000;
void slope_exaggeration(const V3D_POLYGON* poly, const PlaneList& planes, int& factor_out);
int arc_facet_division(double width_in, double radius, double sweep, int mode, double& full_out,
                       double& part_out, int& count_out, int& part_index_out,
                       int& part_index2_out);

// ---- Segments and cut lines ----------------------------------------------
std::optional<V3D_CUTLINE> make_cutline(const V3D_POLYLIST& plane, const V3D_POINT& n,
                                        const V3D_POINT& p);
int clip_line_to_plane(V3D_CUTLINE& line, const V3D_POINT& n, const V3D_POINT& p,
                       int keep_below);
void merge_plane_lines(PlaneList& planes);
void orient_segments(CutlineList& lines, int against, const V3D_POINT& dir);
void orient_segments(std::vector<CutSegment>& lines, int against, const V3D_POINT& dir);
void orient_plane_lines(V3D_POLYLIST& plane, int flag);
int segments_opposed(const V3D_CUTLINE& a, const V3D_CUTLINE& b);
int segments_same(const V3D_CUTLINE& a, const V3D_CUTLINE& b);
int seg_intersect3d(const V3D_POINT& da, const V3D_POINT& oa, const V3D_POINT& db,
                    const V3D_POINT& ob, V3D_POINT& out);
double pnt_on_segment(const V3D_POINT& d, const V3D_POINT& o, const V3D_POINT& p);
void sort_points_by_axis(V3D_POINT* points, int n, int axis);

// ---- Lists ---------------------------------------------------------------
V3D_POLYLIST* create_polylist_node(PlaneList& head, PolygonPtr poly, std::int16_t id);
V3D_POLYLIST* last_polylist(PlaneList& planes);
V3D_CUTLINE* last_segment(CutlineList& lines);
// Takes the plane out of its group chain, joining its neighbours.
void leave_group_chain(V3D_POLYLIST& plane);
void insert_in_group_chain(V3D_POLYLIST* plane, V3D_POLYLIST* member, const V3D_POINT& dir);
// One section as plane numbering sees it: its SECT_KIND character and its
// roof planes.
struct PlaneGroupSection {
    char sect_kind = '0';
    PlaneList* planes = nullptr;
};
void number_plane_groups(const std::vector<PlaneGroupSection>& sections);
void purge_empty_planes(PlaneList& planes);
void free_segments(CutlineList& lines);
void free_polylist(PlaneList& planes);

// ---- Matrices ------------------------------------------------------------
void matrix_translate(double tx, double ty, double tz, V3D_MATRIX& out);
void matrix_rotate_x(double s, double c, V3D_MATRIX& out);
void matrix_rotate_y(double s, double c, V3D_MATRIX& out);
void matrix_rotate_z(double s, double c, V3D_MATRIX& out);
void matrix_flip_z(V3D_MATRIX& out);
void matrix_perspective(double d, V3D_MATRIX& out);
void matrix_multiply(V3D_MATRIX& a, const V3D_MATRIX& b);
