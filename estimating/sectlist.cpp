#include "estimating/sectlist.h"

#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "estimating/lengthtext.h"
#include "estimating/rebuild_seams.h"
#include "geometry/conventions.h"
#include "geometry/curvedroof.h"
#include "geometry/cutouts.h"
#include "geometry/planegroups.h"
#include "geometry/plantests.h"
#include "geometry/roofgen.h"
#include "geometry/roofstore.h"
#include "geometry/plan_scale.h"
#include "geometry/polyclean.h"
#include "materials/metpan.h"
#include "materials/tileshingle.h"
#include "model/message.h"
#include "model/namelist.h"
#include "model/points.h"
#include "model/secinfo.h"
#include "model/store_seams.h"
#include "platform/paths.h"
#include "platform/user.h"

namespace {

CoverageList g_list;
int g_view3d_rebuild = 0;

constexpr double ROW_MATCH = 0.01;

template <typename... Args>
std::string printf_text(const char* format, Args... args)
{
    char buffer[200];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

bool is_child_kind(char kind)
{
    return kind == SK_CUTOUT || kind == SK_INTERIOR || kind == SK_DORMER || kind == SK_BARREL_DORMER;
}

// A section's point list in its id order, up to its first separator for
// lists 0 and 1. Grows as needed; a damaged chain ends at its first repeat.
std::vector<POINT_REC> read_point_chain(int list)
{
    std::vector<POINT_REC> out;
    SECT_NODE* cur = current_section();
    int slot = point_list_slot(list);
    if (!cur || slot < 0)
        return out;
    std::set<int> seen;
    POINT_REC rec;
    int id = cur->first_id[static_cast<std::size_t>(slot)];
    while (id != -1 && seen.insert(id).second && get_mem_rec(list, id, rec) != -1) {
        if (list != PL_DETAILS && is_separator(rec))
            break;
        out.push_back(rec);
        id = rec.next_id;
    }
    return out;
}

V3D_POINT model_point(const POINT_REC& p, double z, double w)
{
    V3D_POINT m{0.0, 0.0, z, w};
    plan_to_model(PNT2D{p.x, p.y, 0}, m.x, m.y);
    return m;
}

PolygonPtr polygon_of(const std::vector<V3D_POINT>& points)
{
    PolygonPtr poly = create_polygon(static_cast<int>(points.size()), 0);
    if (poly)
        poly->vertices = points;
    return poly;
}

// The coverage values of the table of section defaults and materials.
struct LayoutValues {
    int partial_panel = 1;
};

void panel_row_values(V3D_SECTLIST& node, const INF_REC& inf)
{
    if (inf.panel_width <= 0)
        show_message("WARNING: Zero width metal panels.");
    if (inf.panel_length <= 0)
        show_message("WARNING: Zero length metal panels.");
    opn_metpan();
    METPAN_REC rec;
    int found = get_metpan_rec(inf.panel_material, rec);
    cls_metpan();
    int row = -1;
    if (found == 1)
        row = find_panel_size(inf.panel_width, inf.panel_length, rec.size_count, rec.sizes);
    if (row < 0) {
        if (!seam::planes_regression_active())
            show_message(printf_text("WARNING: Length or width in section %s defaults does not match materials database.",
                                     node.name.c_str())
                             .c_str());
        return;
    }
    const PANEL_SIZE& size = rec.sizes[static_cast<std::size_t>(row)];
    node.tile_interval = size.tile_interval / 12.0;
    node.start_offset = size.start_offset / 12.0;
    node.min_length = round_length_feet(std::fabs(size.min_length));
    node.horz_step = size.horz_step;
    node.min_action = size.min_action;
    node.step_action = size.step_action;
}

// Writes the node's coverage values from its defaults record; returns the
// layout partial-panel type carried to the planes.
int coverage_values(V3D_SECTLIST& node, const INF_REC& inf, bool size_row)
{
    node.coverage = inf.coverage_type == COVERAGE_TILES ? COVERAGE_TILES : COVERAGE_PANELS;
    if (node.coverage == COVERAGE_TILES) {
        double exposure = 0, width = 0, step = 0;
        char action = 'S';
        get_tileshingle_values(OWNER_SECTION, inf.tile_material, node.name.c_str(), exposure, width, step, action);
        node.waste_factor = inf.waste_factor;
        node.strip_width = exposure;
        node.piece_length = width;
        node.overlap = 0.0;
        node.horz_step = step;
        node.min_action = 'A';
        node.step_action = action;
        node.direction = 1;
        node.overlap_material = -1;
        return 1;
    }
    node.waste_factor = 0.0;
    node.strip_width = inf.panel_width;
    node.piece_length = inf.panel_length;
    node.overlap = inf.overlap;
    node.direction = inf.grid_orientation == 'H' ? 1 : 0;
    node.overlap_material = inf.overlap_material;
    if (size_row)
        panel_row_values(node, inf);
    return inf.partial_panel;
}

// The low-area polygon of the current section as a plane with its
// attributes; the section's partial-panel type overrides each edge's unless
// it is Customized.
bool lowarea_plane(PlaneList& list, AttrArray& attrs, int partial_panel, std::int16_t id)
{
    LOWAREA_POLYGON low = lowarea_to_polygon(world_corner_x(), world_corner_y(), world_units_per_foot());
    if (low.vertices.size() < 3) {
        // A low area beyond the work arrays is refused with its message.
        geom::refuse_oversize("metaldata_to_view3d", read_point_chain(PL_LOWAREA).size());
        return false;
    }
    std::vector<V3D_POINT> points;
    for (const auto& v : low.vertices)
        points.push_back({v[0], v[1], v[2], v[3]});
    attrs.assign(low.attributes.begin(), low.attributes.end());
    if (partial_panel != 5) {
        for (auto& a : attrs)
            a[0] = partial_panel;
    }
    PolygonPtr poly = polygon_of(points);
    if (!poly)
        return false;
    V3D_POLYLIST* plane = create_polylist_node(list, std::move(poly), id);
    if (!plane)
        return false;
    clean_polygon(*plane, 0, &attrs);
    return plane->polygon != nullptr;
}

// The outline of the current section as a flat plane (z 0, w 0).
bool outline_plane(PlaneList& list, std::int16_t id, int want_ccw)
{
    std::vector<V3D_POINT> points;
    for (const POINT_REC& p : read_point_chain(PL_OUTLINE))
        points.push_back(model_point(p, 0.0, 0.0));
    PolygonPtr poly = polygon_of(points);
    if (!poly)
        return false;
    V3D_POLYLIST* plane = create_polylist_node(list, std::move(poly), id);
    if (!plane)
        return false;
    clean_polygon(*plane, want_ccw);
    return plane->polygon != nullptr;
}

// A child's outline at z 0 without its straight-through points, every w
// the child's slope in degrees.
std::vector<V3D_POINT> child_outline(double w)
{
    std::vector<V3D_POINT> raw;
    for (const POINT_REC& p : read_point_chain(PL_OUTLINE))
        raw.push_back(model_point(p, 0.0, w));
    std::vector<V3D_POINT> out;
    const std::size_t n = raw.size();
    for (std::size_t i = 0; i < n; ++i) {
        V3D_POINT in = vec_unit(vec_sub(raw[i], raw[(i + n - 1) % n]));
        V3D_POINT away = vec_unit(vec_sub(raw[(i + 1) % n], raw[i]));
        if (n >= 3 && std::fabs(vec_dot(in, away)) > geom::PARALLEL_COS)
            continue;
        out.push_back(raw[i]);
    }
    return out;
}

// The first count outline points of the current section with their z; w
// their own edge value, or the first point's for every vertex.
std::vector<POINT_REC> first_outline_points(std::size_t count)
{
    std::vector<POINT_REC> pts = read_point_chain(PL_OUTLINE);
    if (pts.size() < count)
        return {};
    pts.resize(count);
    return pts;
}

struct SectionBuild {
    SECT_REC sect;
    INF_REC inf;
    V3D_SECTLIST node;
    int layout_partial = 1;
    CoverageList dormers;  // the dormer chain, newest first
    std::vector<DORMER_CUT> dormer_cuts;
    PlaneList cutouts;
    PlaneList interiors;
};

void build_dormer(SectionBuild& b, const SECT_REC& child, const INF_REC& child_inf)
{
    V3D_SECTLIST dormer;
    dormer.owner = OWNER_SECTION;
    dormer.kind = child.kind;
    dormer.name = child.name;
    dormer.section_no = child.number;
    coverage_values(dormer, child_inf, false);
    dormer.min_action = 'A';
    if (dormer.coverage == COVERAGE_PANELS) {
        dormer.tile_interval = b.node.tile_interval;
        dormer.start_offset = b.node.start_offset;
        dormer.min_length = 0.0;
        dormer.horz_step = 0.0;
        dormer.step_action = 'S';
    }
    dormer.direction = b.node.direction;
    dormer.cone_value = 0.0;
    dormer.barrel_value = 0.0;

    if (child.kind == SK_DORMER) {
        PlaneList outline;
        if (!outline_plane(outline, child.number, 0))
            return;
        PlaneList low;
        AttrArray attrs;
        if (!lowarea_plane(low, attrs, b.layout_partial, child.number))
            return;
        PlaneList planes = generate_roof(low, nullptr, attrs, child.number);
        planes = clip_planes_to_outline(planes, outline);
        split_self_touching_tagged(planes);
        if (planes.empty())
            return;
        dormer.planes = std::move(planes);
    } else {
        std::vector<POINT_REC> pts = first_outline_points(4);
        if (pts.empty())
            return;
        std::vector<V3D_POINT> points;
        for (const POINT_REC& p : pts)
            points.push_back(model_point(p, p.z, p.angle));
        PolygonPtr poly = polygon_of(points);
        if (!poly) {
            show_stringmsg(MSG_OUT_OF_MEMORY, "metaldata_to_view3d");
            return;
        }
        double radius = 0.0;
        dormer.planes = create_barrel_planes(poly, dormer.strip_width, radius, pts[0].partial_panel,
                                                   pts[0].panel_offset, child.number);
        dormer.barrel_value = radius;
    }
    b.dormers.push_front(std::move(dormer));
    b.dormer_cuts.insert(b.dormer_cuts.begin(),
                         DORMER_CUT{&b.dormers.front().planes, child_inf.dormer_side_overhang,
                                          child_inf.dormer_front_overhang});
}

void read_children(SectionBuild& b)
{
    SECT_REC child = b.sect;
    if (s_first_child(child) == -1)
        return;
    std::set<int> seen;
    do {
        if (!seen.insert(child.number).second)
            break;
        const bool pushed = fd_push(current_section()) != 0;
        if (start_sec(0, child.number) && !read_point_chain(PL_OUTLINE).empty()) {
            INF_REC child_inf;
            if (i_get_rec(child.info_index, child_inf) == -1)
                child_inf = b.inf;
            const double w = std::atan(child_inf.outline_slope / 12.0) * geom::RAD_TO_DEG;
            if (child.kind == SK_CUTOUT || child.kind == SK_INTERIOR) {
                PlaneList& target = child.kind == SK_CUTOUT ? b.cutouts : b.interiors;
                PolygonPtr poly = polygon_of(child_outline(w));
                if (!poly) {
                    show_stringmsg(MSG_OUT_OF_MEMORY, "metaldata_to_view3d");
                } else if (V3D_POLYLIST* plane = create_polylist_node(target, std::move(poly), b.sect.number)) {
                    clean_polygon(*plane, 1);
                    if (!plane->polygon)
                        target.pop_front();
                }
            } else if (child.kind == SK_DORMER || child.kind == SK_BARREL_DORMER) {
                build_dormer(b, child, child_inf);
            }
        }
        if (pushed)
            fd_pop();
    } while (s_next_sibling(child) != -1);
}

PlaneList section_planes(SectionBuild& b)
{
    const std::int16_t id = b.sect.number;
    V3D_SECTLIST& node = b.node;
    switch (b.sect.kind) {
    case SK_REGULAR: {
        PlaneList low;
        AttrArray attrs;
        if (!lowarea_plane(low, attrs, b.layout_partial, id))
            return {};
        PlaneList outline;
        outline_plane(outline, id, 0);
        if (has_untagged_edge(low)) {
            V3D_POLYLIST& plane = low.front();
            V3D_POLYGON& poly = *plane.polygon;
            for (int k = 0; k < poly.count(); ++k) {
                if (poly[k].w != -1.0) {
                    const auto& a = attrs[static_cast<std::size_t>(k)];
                    plane.partial_placement = static_cast<std::int32_t>(a[0]);
                    plane.partial_offset = a[1];
                    poly[k].w = EDGE_FLAT_REFERENCE;
                    break;
                }
            }
            return low;
        }
        PlaneList planes = generate_roof(low, &b.interiors, attrs, id);
        planes = clip_planes_to_outline(planes, outline);
        split_self_touching_tagged(planes);
        return planes;
    }
    case SK_CONE:
    case SK_DOME: {
        std::vector<POINT_REC> pts = first_outline_points(3);
        if (pts.empty())
            return {};
        std::vector<V3D_POINT> points;
        for (const POINT_REC& p : pts)
            points.push_back(model_point(p, p.z, b.sect.kind == SK_CONE ? pts[0].angle : p.angle));
        PolygonPtr poly = polygon_of(points);
        const int mode = static_cast<int>(b.inf.cone_partial_panel);
        if (b.sect.kind == SK_CONE)
            return create_cone_planes(poly, b.inf.cone_panel_width, mode, id, node.cone_value);
        return create_dome_planes(poly, b.inf.cone_panel_width, mode, node.barrel_value, id, node.cone_value);
    }
    case SK_BARREL: {
        std::vector<POINT_REC> pts = first_outline_points(4);
        if (pts.empty())
            return {};
        std::vector<V3D_POINT> points;
        for (const POINT_REC& p : pts)
            points.push_back(model_point(p, p.z, p.angle));
        PolygonPtr poly = polygon_of(points);
        return create_barrel_planes(poly, node.strip_width, node.barrel_value, pts[0].partial_panel,
                                          pts[0].panel_offset, id);
    }
    default:
        return {};
    }
}

void cut_all(PlaneList& planes)
{
    for (auto it = planes.begin(); it != planes.end();)
        it = cutout_in_place(planes, it);
}

void build_section(const SECT_REC& sect)
{
    if (!start_sec(0, sect.number) || read_point_chain(PL_OUTLINE).empty())
        return;
    SectionBuild b;
    b.sect = sect;
    b.node.owner = OWNER_SECTION;
    b.node.kind = sect.kind;
    b.node.name = sect.name;
    b.node.section_no = sect.number;
    if (i_get_rec(sect.info_index, b.inf) == -1)
        b.inf = default_inf_rec();
    b.layout_partial = coverage_values(b.node, b.inf, true);

    read_children(b);
    start_sec(0, sect.number);

    PlaneList planes = section_planes(b);
    remove_covered_planes(planes, b.cutouts);
    project_cutout_lines(planes, b.cutouts);
    free_polylist(b.cutouts);
    cut_all(planes);
    PlaneList loops = cut_dormers_into_roof(planes, b.dormer_cuts);
    if (!loops.empty()) {
        project_cutout_lines(planes, loops);
        free_polylist(loops);
        cut_all(planes);
    }
    for (V3D_POLYLIST& p : planes)
        orient_polygon(p.polygon.get(), 0);
    b.node.planes = std::move(planes);

    CoverageList built;
    built.push_back(std::move(b.node));
    built.splice(built.end(), b.dormers);
    purge_empty_sections(built);
    g_list.splice(g_list.begin(), built);
}

// The passes of the geometry engine over the list: type 3 groups coplanar
// planes only; every other type assigns eaves, merges connected sections
// and dormers into their nodes, groups and numbers the planes, tags the
// edges and makes the offset planes. The passes work on the engine's own
// node form; the planes travel there and back without copying.
void run_node_passes(CoverageList& list, int type)
{
    const RoofSectionCatalogue sections = roof_section_catalogue();
    RoofNodeList nodes;
    for (V3D_SECTLIST& n : list) {
        ROOF_NODE r;
        r.owner_kind = n.owner;
        r.sect_kind = n.kind;
        r.name = n.name;
        r.number = n.section_no;
        r.grid_horizontal = n.direction;
        r.planes = std::move(n.planes);
        r.offset_planes = std::move(n.offset_planes);
        r.arc_radius = n.barrel_value;
        r.facet_width = n.cone_value;
        nodes.push_back(std::move(r));
    }
    if (type == 3) {
        group_coplanar_planes(nodes, sections);
    } else {
        for (ROOF_NODE& r : nodes)
            assign_eaves(r, nodes, sections);
        merge_connected_sections(nodes, sections);
        group_coplanar_planes(nodes, sections);
        std::vector<PlaneGroupSection> groups;
        for (ROOF_NODE& r : nodes)
            groups.push_back({r.sect_kind, &r.planes});
        number_plane_groups(groups);
        for (ROOF_NODE& r : nodes) {
            tag_plane_edges(r, nodes, sections);
            r.offset_planes = create_offset_polylist(r, sections);
        }
    }
    // Nodes merged into others come back without planes and go.
    for (ROOF_NODE& r : nodes) {
        for (V3D_SECTLIST& n : list) {
            if (n.owner == r.owner_kind && iequals(n.name, r.name)) {
                n.planes = std::move(r.planes);
                n.offset_planes = std::move(r.offset_planes);
                break;
            }
        }
    }
    purge_empty_sections(list);
}

void rebuild_list(int type)
{
    free_view3d_sections();
    SECT_REC root;
    if (s_get_rec(0, root) != -1) {
        SECT_REC sect = root;
        std::set<int> seen;
        if (s_first_child(sect) != -1) {
            do {
                if (!seen.insert(sect.number).second)
                    break;
                build_section(sect);
            } while (s_next_sibling(sect) != -1);
        }
    }
    seam::objects_compute_planes(g_list);

    run_node_passes(g_list, type);
}

void build_view3d()
{
    if (g_view3d_rebuild)
        seam::free_bsp_tree();
    if (seam::bsp_tree_exists())
        return;
    seam::build_view3d_scene();
    seam::clear_edge_tags();
    seam::mark_shared_edges();
    for (V3D_SECTLIST& node : g_list)
        seam::calculate_panels(nullptr, node, 0);
    g_view3d_rebuild = 0;
}

int rebuild_hook(int type) { return metaldata_to_view3d(type); }

}  // namespace

CoverageList& coverage_list() { return g_list; }
int& view3d_rebuild_request() { return g_view3d_rebuild; }

void free_view3d_sections()
{
    g_list.clear();
    seam::free_bsp_tree();
}

void purge_empty_sections(CoverageList& nodes)
{
    for (auto it = nodes.begin(); it != nodes.end();) {
        if (it->planes.empty())
            it = nodes.erase(it);
        else
            ++it;
    }
}

V3D_SECTLIST* find_coverage_node(int section_no)
{
    for (V3D_SECTLIST& node : g_list) {
        if (node.owner == OWNER_SECTION && node.section_no == section_no)
            return &node;
    }
    return nullptr;
}

int coverage_node_defaults(const V3D_SECTLIST& node, INF_REC& rec)
{
    if (node.owner == OWNER_GROUP_OBJECT)
        return seam::objects_group_to_secinfo(node.object_id, rec);
    SECT_REC sect;
    if (s_get_rec(node.section_no, sect) == -1)
        return 0;
    get_sect_inf(sect, rec);
    return 1;
}

int metaldata_to_view3d(int type)
{
    SECT_REC current;
    if (get_current_section(current, 1) != 0) {
        show_stringmsg(MSG_NO_PROJECT, nullptr);
        return 0;
    }
    SECT_NODE* saved = current_section();
    const bool pushed = fd_push(saved) != 0;
    set_current_section(nullptr);
    auto restore_section = [&] {
        if (pushed)
            fd_pop();
        else
            set_current_section(saved);
    };
    if (type == 1 || type == 2)
        seam::start_display_list();
    HCURSOR old_cursor = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    const seam::DRAW_OPTIONS options = seam::get_drawoptions();

    if (type == 1 && options.coverage_mode == 104) {
        seam::draw_plan(options);
        seam::stop_display_list();
        restore_section();
        SetCursor(old_cursor);
        return 1;
    }

    PROJECT_FLAGS& flags = project_flags();
    if (g_list.empty())
        flags.planes_dirty = 1;
    if (flags.planes_dirty || seam::exportpanels_active()) {
        rebuild_list(type);
        set_current_section(nullptr);
    }
    restore_section();

    if (type == 0)
        build_view3d();
    else if (type == 1)
        seam::draw_plan(options);
    else if (type == 2)
        seam::draw_plan(seam::DRAW_OPTIONS{100, 1, 1, 1});

    flags.planes_dirty = 0;
    if (type == 1 || type == 2)
        seam::stop_display_list();
    SetCursor(old_cursor);
    return 1;
}

void install_coverage_rebuild() { set_coverage_rebuild(&rebuild_hook); }

void get_tileshingle_values(int owner_kind, int material, const char* name, double& exposure,
                            double& width, double& step, char& step_action)
{
    TILESHINGLE_REC rec;
    open_tileshingle_file();
    const int found = get_tileshingle_rec(material, rec);
    close_tileshingle_file();
    const char* shown = name ? name : "";
    if (found != 1) {
        exposure = 1.0;
        width = 3.0;
        step = 0.0;
        step_action = 'S';
        show_message((owner_kind == OWNER_GROUP_OBJECT
                          ? printf_text("WARNING: Could not find tile/shingle material %d in group object %s.",
                                        material, shown)
                          : printf_text("WARNING: Could not find tile/shingle material %d in section %s defaults.",
                                        material, shown))
                         .c_str());
        return;
    }
    exposure = rec.exposure / 12.0;
    if (exposure <= 0)
        show_message("WARNING: Zero exposure tile/shingle.");
    width = rec.width / 12.0;
    if (width <= 0)
        show_message("WARNING: Zero width tile/shingle.");
    step = rec.step / 12.0;
    step_action = rec.step_action != 0 ? 'S' : 'A';
}

namespace {

// The first section of the connection chain the section belongs to, after
// moving from a child kind to its parent.
bool family_head(SECT_REC& rec)
{
    if (is_child_kind(rec.kind)) {
        SECT_REC parent;
        if (s_find_parent(rec.number, parent, 1) != 0)
            return false;
        rec = parent;
    }
    std::set<int> seen{rec.number};
    while (rec.prev_connected != -1 && seen.insert(rec.prev_connected).second) {
        SECT_REC prev;
        if (s_get_rec(rec.prev_connected, prev) == -1)
            break;
        rec = prev;
    }
    return true;
}

bool is_root(const SECT_REC& rec) { return rec.number == 0; }

}  // namespace

int section_is_selected(const SECT_REC& rec)
{
    if (namelist_contains(rec.name, 0))
        return 1;
    SECT_REC r;
    if (s_get_rec(rec.number, r) == -1 || is_root(r))
        return 0;
    if (!family_head(r))
        return 0;
    return namelist_contains(r.name, 0) ? 1 : 0;
}

int section_in_current(const SECT_REC& rec, int default_value)
{
    SECT_REC cur;
    if (get_current_section(cur, 0) != 0 || is_root(cur))
        return default_value;
    if (!family_head(cur))
        return 0;
    std::set<int> seen;
    while (seen.insert(cur.number).second) {
        if (iequals(cur.name, rec.name))
            return 1;
        SECT_REC child = cur;
        std::set<int> seen_children;
        if (s_first_child(child) != -1) {
            do {
                if (!seen_children.insert(child.number).second)
                    break;
                if (iequals(child.name, rec.name))
                    return 1;
            } while (s_next_sibling(child) != -1);
        }
        if (cur.next_connected == -1 || s_get_rec(cur.next_connected, cur) == -1)
            break;
    }
    return 0;
}
