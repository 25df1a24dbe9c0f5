#include "geometry/roofstore.h"

#include <cmath>
#include <cstring>
#include <strings.h>

#include "geometry/conventions.h"
#include "geometry/plan_scale.h"
#include "geometry/plantests.h"
#include "model/points.h"
#include "model/secinfo.h"
#include "model/sections.h"

namespace {

SECT_NODE* section_node(const char* name)
{
    for (auto& n : sec_list())
        if (n && !n->rec.deleted() && strcasecmp(n->rec.name, name ? name : "") == 0)
            return n.get();
    return nullptr;
}

// Makes a section current for the point-list reads and puts the previous
// one back when it goes.
class CurrentSection {
public:
    explicit CurrentSection(SECT_NODE* node) : saved_(current_section()) { set_current_section(node); }
    ~CurrentSection() { set_current_section(saved_); }
    CurrentSection(const CurrentSection&) = delete;
    CurrentSection& operator=(const CurrentSection&) = delete;

private:
    SECT_NODE* saved_;
};

V3D_POINT model_point(const POINT_REC& p)
{
    double x = 0.0, y = 0.0;
    plan_to_model(PNT2D{p.x, p.y, 0}, x, y);
    return {x, y, p.z, 0.0};
}

// The points of a list in chain order up to its first separator (at most
// the work-array size), of the current section.
std::vector<V3D_POINT> read_polygon(int list)
{
    std::vector<V3D_POINT> out;
    POINT_REC p;
    for (int id = get_mem_rec(list, get_mem_list(list), p);
         id != -1 && !is_separator(p) && out.size() < geom::MAX_VERTICES; id = next_mem_rec(list, p))
        out.push_back(model_point(p));
    return out;
}

std::vector<DETAIL_POINT> read_details()
{
    std::vector<DETAIL_POINT> out;
    POINT_REC p;
    std::size_t guard = 0;
    for (int id = get_mem_rec(PL_DETAILS, get_mem_list(PL_DETAILS), p); id != -1 && ++guard < 100000;
         id = next_mem_rec(PL_DETAILS, p)) {
        if (is_separator(p)) {
            out.push_back({true, 0.0, 0.0, p.y});
        } else {
            V3D_POINT m = model_point(p);
            out.push_back({false, m.x, m.y, -1.0});
        }
    }
    return out;
}

std::string section_name(int number)
{
    SECT_REC r;
    if (number < 0 || s_get_rec(number, r) == -1)
        return {};
    return r.name;
}

void fill_info(SECT_NODE* node, const INF_REC& inf, ROOF_SECTION_INFO& info)
{
    const SECT_REC& rec = node->rec;
    info.name = rec.name;
    info.number = rec.number;
    info.kind = rec.kind;
    SECT_REC parent;
    info.parent = s_find_parent(rec.number, parent, 1) == -1 ? std::string() : std::string(parent.name);
    if (info.parent == "PROJECT" || parent.number == 0)
        info.parent.clear();
    info.prev_connected = section_name(rec.prev_connected);
    info.next_connected = section_name(rec.next_connected);
    info.partial_panel = inf.partial_panel;
    info.ridge_offset = inf.ridge_offset;
    info.hip_offset = inf.hip_offset;
    info.valley_offset = inf.valley_offset;
    info.eave_offset = inf.eave_offset;
    info.dormer_side_overhang = inf.dormer_side_overhang;
    info.dormer_front_overhang = inf.dormer_front_overhang;
    info.eaves.outline = read_polygon(PL_OUTLINE);
    info.eaves.details = read_details();
    info.eaves.eave_material = inf.detail_material[ADI_EAVE];
    info.eaves.is_auto_detail = [](double code) { return is_auto_detail(static_cast<int>(code)); };
    info.eaves.auto_detail_material = [node](double code) {
        CurrentSection use(node);
        return get_auto_detail_material(static_cast<int>(code));
    };
}

}  // namespace

int read_roof_section(const char* name, ROOF_SECTION_INPUT& input, ROOF_SECTION_INFO& info)
{
    SECT_NODE* node = section_node(name);
    if (!node)
        return 0;
    CurrentSection use(node);
    INF_REC inf;
    get_sect_inf(node->rec, inf);
    input = ROOF_SECTION_INPUT{};
    input.id = node->rec.number;
    input.partial_panel = inf.partial_panel;
    input.tile_coverage = inf.coverage_type == 1;
    LOWAREA_POLYGON low = lowarea_to_polygon(world_corner_x(), world_corner_y(), world_units_per_foot());
    for (std::size_t i = 0; i < low.vertices.size(); ++i) {
        const auto& v = low.vertices[i];
        const auto& a = low.attributes[i];
        ROOF_GEN_POINT p;
        p.x = v[0];
        p.y = v[1];
        p.z = v[2];
        p.slope = v[3];
        p.partial_placement = static_cast<int>(a[0]);
        p.panel_offset = a[1];
        p.tile_offset = a[2];
        input.low_area.push_back(p);
    }
    input.outline = read_polygon(PL_OUTLINE);
    fill_info(node, inf, info);

    SECT_REC child = node->rec;
    std::size_t guard = 0;
    for (int r = s_first_child(child); r != -1 && ++guard < 100000; r = s_next_sibling(child)) {
        SECT_NODE* c = section_node(child.name);
        if (!c || (child.kind != SK_CUTOUT && child.kind != SK_INTERIOR))
            continue;
        CurrentSection use_child(c);
        std::vector<V3D_POINT> outline = read_polygon(PL_OUTLINE);
        if (child.kind == SK_CUTOUT) {
            input.cutouts.push_back(std::move(outline));
        } else {
            INF_REC ci;
            get_sect_inf(child, ci);
            input.interiors.push_back({std::move(outline), std::atan(ci.outline_slope / 12.0) * geom::RAD_TO_DEG});
        }
    }
    return 1;
}

RoofSectionCatalogue roof_section_catalogue()
{
    RoofSectionCatalogue out;
    for (auto& n : sec_list()) {
        if (!n || n->rec.deleted() || n->rec.number == 0)
            continue;
        CurrentSection use(n.get());
        INF_REC inf;
        get_sect_inf(n->rec, inf);
        ROOF_SECTION_INFO info;
        fill_info(n.get(), inf, info);
        out.push_back(std::move(info));
    }
    return out;
}

int rebuild_roof_node(const char* name, ROOF_NODE& node)
{
    ROOF_SECTION_INPUT input;
    ROOF_SECTION_INFO info;
    if (!read_roof_section(name, input, info))
        return 0;
    node = ROOF_NODE{};
    node.name = info.name;
    node.number = info.number;
    node.sect_kind = info.kind;
    SECT_NODE* sn = section_node(name);
    INF_REC inf;
    get_sect_inf(sn->rec, inf);
    node.grid_horizontal = inf.grid_orientation == 'H' ? 1 : 0;
    node.planes = build_section_planes(input);
    RoofNodeList nodes;
    nodes.push_back(std::move(node));
    RoofSectionCatalogue sections = roof_section_catalogue();
    ROOF_NODE& n = nodes.front();
    assign_eaves(n, nodes, sections);
    group_coplanar_planes(nodes, sections);
    tag_plane_edges(n, nodes, sections);
    n.offset_planes = create_offset_polylist(n, sections);
    node = std::move(n);
    return 1;
}
