#include "geometry/roofstore.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <strings.h>

#include "geometry/conventions.h"
#include "geometry/plan_scale.h"
#include "geometry/plantests.h"
#include "materials/tileshingle.h"
#include "model/jobthreads.h"
#include "model/message.h"
#include "model/points.h"
#include "model/secinfo.h"
#include "model/sections.h"
#include "platform/paths.h"

namespace {

// The index of the sections by lower-case name while a SectionsByNameScope
// lives (null otherwise).
std::unordered_map<std::string, SECT_NODE*>* g_sections_by_name = nullptr;

SECT_NODE* section_node(const char* name)
{
    if (g_sections_by_name) {
        auto found = g_sections_by_name->find(to_lower(name ? name : ""));
        return found == g_sections_by_name->end() ? nullptr : found->second;
    }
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

// The points of a list of the current section in chain order up to its
// first separator. The buffer grows as needed (the plane operations refuse
// what is beyond their work arrays, with their message); a damaged chain
// ends at its first repeat.
std::vector<V3D_POINT> read_polygon(int list)
{
    std::vector<V3D_POINT> out;
    std::set<int> seen;
    POINT_REC p;
    for (int id = get_mem_rec(list, get_mem_list(list), p); id != -1 && seen.insert(id).second && !is_separator(p);
         id = next_mem_rec(list, p))
        out.push_back(model_point(p));
    return out;
}

// A child's outline without its straight-through points (the edges into
// and out of a point parallel), every w the child's slope.
std::vector<V3D_POINT> child_outline(double w)
{
    const std::vector<V3D_POINT> raw = read_polygon(PL_OUTLINE);
    std::vector<V3D_POINT> out;
    const std::size_t n = raw.size();
    for (std::size_t i = 0; i < n; ++i) {
        V3D_POINT in = vec_unit(vec_sub(raw[i], raw[(i + n - 1) % n]));
        V3D_POINT away = vec_unit(vec_sub(raw[(i + 1) % n], raw[i]));
        if (n >= 3 && std::fabs(vec_dot(in, away)) > geom::PARALLEL_COS)
            continue;
        out.push_back({raw[i].x, raw[i].y, 0.0, w});
    }
    return out;
}

// The first `count` points of the outline of the current section, each
// with its stored angle in w; `first` gets the first point's record.
std::vector<V3D_POINT> read_curve_points(std::size_t count, POINT_REC& first)
{
    std::vector<V3D_POINT> out;
    POINT_REC p;
    for (int id = get_mem_rec(PL_OUTLINE, get_mem_list(PL_OUTLINE), p);
         id != -1 && !is_separator(p) && out.size() < count; id = next_mem_rec(PL_OUTLINE, p)) {
        if (out.empty())
            first = p;
        V3D_POINT m = model_point(p);
        m.w = p.angle;
        out.push_back(m);
    }
    return out;
}

// The low area of the current section as generation points.
std::vector<ROOF_GEN_POINT> read_low_area()
{
    std::vector<ROOF_GEN_POINT> out;
    LOWAREA_POLYGON low = lowarea_to_polygon(world_corner_x(), world_corner_y(), world_units_per_foot());
    if (low.vertices.empty())
        // A low area beyond the work arrays is refused with its message.
        geom::refuse_oversize("read_roof_section", read_polygon(PL_LOWAREA).size());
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
        out.push_back(p);
    }
    return out;
}

// The width (feet) a barrel's facets are covered in: the strip width of
// its coverage, the panel width, or for Tiles/Shingles the tile's exposure
// (1 ft when the tile is not in the materials database).
double barrel_coverage_width(const INF_REC& inf)
{
    if (inf.coverage_type != 1)
        return inf.panel_width;
    const TILESHINGLE_REC* t = find_tileshingle_rec(inf.tile_material);
    return t ? t->exposure / 12.0 : 1.0;
}

// The curved-roof input of the current section of the kind: a barrel's
// first four outline points with their arc angles, a cone's three points
// all at the first point's slope, a dome's three points with their own
// angles.
ROOF_CURVED_INPUT read_curved(char kind, const INF_REC& inf)
{
    ROOF_CURVED_INPUT c;
    POINT_REC first;
    bool barrel = kind == SK_BARREL || kind == SK_BARREL_DORMER;
    c.polygon = read_curve_points(barrel ? 4 : 3, first);
    if (barrel) {
        c.width = barrel_coverage_width(inf);
        c.placement = first.partial_panel;
        c.offset = first.panel_offset;
    } else {
        c.width = inf.cone_panel_width;
        c.placement = static_cast<int>(inf.cone_partial_panel);
        if (kind == SK_CONE && !c.polygon.empty())
            for (V3D_POINT& v : c.polygon)
                v.w = first.angle;
    }
    return c;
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

// The parents of all sections when known (found for all in one pass), else
// the section's own is sought.
void fill_info(SECT_NODE* node, const INF_REC& inf, ROOF_SECTION_INFO& info,
               const SECT_PARENTS* parents = nullptr, bool eaves = true)
{
    const SECT_REC& rec = node->rec;
    info.name = rec.name;
    info.number = rec.number;
    info.kind = rec.kind;
    SECT_REC parent;
    bool found;
    if (parents) {
        const SECT_REC* at = parents->find(rec.number);
        found = at != nullptr;
        if (found)
            parent = *at;
    } else {
        found = s_find_parent(rec.number, parent, 1) != -1;
    }
    info.parent = found ? std::string(parent.name) : std::string();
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
    if (!eaves)
        return;
    info.eaves.outline = read_polygon(PL_OUTLINE);
    info.eaves.details = read_details();
    info.eaves.eave_material = inf.detail_material[ADI_EAVE];
    info.eaves.detail_material = [node](double code) {
        CurrentSection use(node);
        return read_detail_code(code).material;
    };
}

// A node of the section of that name, its grid orientation from the
// section's defaults.
ROOF_NODE section_roof_node(const std::string& name, std::int16_t number, char kind,
                            PlaneList planes, double radius, double facet_width)
{
    ROOF_NODE n;
    n.name = name;
    n.number = number;
    n.sect_kind = kind;
    SECT_NODE* sn = section_node(name.c_str());
    INF_REC inf;
    if (sn && get_sect_inf(sn->rec, inf) != -1)
        n.grid_horizontal = inf.grid_orientation == 'H' ? 1 : 0;
    n.planes = std::move(planes);
    n.arc_radius = radius;
    n.facet_width = facet_width;
    return n;
}

bool finite_point(const V3D_POINT& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(p.w);
}

bool finite_points(const std::vector<V3D_POINT>& pts)
{
    for (const V3D_POINT& p : pts)
        if (!finite_point(p))
            return false;
    return true;
}

bool finite_low_area(const std::vector<ROOF_GEN_POINT>& pts)
{
    for (const ROOF_GEN_POINT& p : pts)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || !std::isfinite(p.slope) ||
            !std::isfinite(p.panel_offset) || !std::isfinite(p.tile_offset))
            return false;
    return true;
}

bool finite_curved(const ROOF_CURVED_INPUT& c)
{
    return finite_points(c.polygon) && std::isfinite(c.width) && std::isfinite(c.offset);
}

// Every coordinate, height, slope and offset the roof is built from is a
// finite number (a damaged shape file or defaults record may hold others).
bool finite_input(const ROOF_SECTION_INPUT& in)
{
    if (!finite_low_area(in.low_area) || !finite_points(in.outline) || !finite_curved(in.curved))
        return false;
    for (const ROOF_INTERIOR& i : in.interiors)
        if (!finite_points(i.outline) || !std::isfinite(i.slope))
            return false;
    for (const std::vector<V3D_POINT>& c : in.cutouts)
        if (!finite_points(c))
            return false;
    for (const ROOF_DORMER_INPUT& d : in.dormers)
        if (!finite_low_area(d.low_area) || !finite_points(d.outline) || !finite_curved(d.barrel) ||
            !std::isfinite(d.side_overhang) || !std::isfinite(d.front_overhang))
            return false;
    return true;
}

// read_roof_section with the parents of all sections when known; with
// an empty table the info names no parent.
int read_section(const char* name, ROOF_SECTION_INPUT& input, ROOF_SECTION_INFO& info,
                 const SECT_PARENTS* parents)
{
    SECT_NODE* node = section_node(name);
    if (!node)
        return 0;
    CurrentSection use(node);
    // The planes are built from the section's own defaults record; the
    // pass values from the defaults that govern it (get_sect_inf).
    INF_REC inf;
    if (i_get_rec(node->rec.info_index, inf) == -1)
        inf = default_inf_rec();
    input = ROOF_SECTION_INPUT{};
    input.id = node->rec.number;
    input.kind = node->rec.kind;
    input.partial_panel = inf.partial_panel;
    input.tile_coverage = inf.coverage_type == 1;
    const char kind = node->rec.kind;
    const bool curved = kind == SK_CONE || kind == SK_BARREL || kind == SK_DOME || kind == SK_BARREL_DORMER;
    if (curved) {
        input.curved = read_curved(kind, inf);
    } else {
        input.low_area = read_low_area();
        input.outline = read_polygon(PL_OUTLINE);
    }
    fill_info(node, inf, info, parents);

    SECT_REC child = node->rec;
    std::set<int> seen;
    for (int r = s_first_child(child); r != -1 && seen.insert(child.number).second; r = s_next_sibling(child)) {
        SECT_NODE* c = section_node(child.name);
        if (!c)
            continue;
        CurrentSection use_child(c);
        // A child without outline points is left out.
        if (read_polygon(PL_OUTLINE).empty())
            continue;
        INF_REC ci;
        if (i_get_rec(child.info_index, ci) == -1)
            ci = inf;
        const double slope = std::atan(ci.outline_slope / 12.0) * geom::RAD_TO_DEG;
        switch (child.kind) {
        case SK_CUTOUT:
            input.cutouts.push_back(child_outline(slope));
            break;
        case SK_INTERIOR:
            // A curved roof has no generated planes for an interior to rise in.
            if (!curved)
                input.interiors.push_back({child_outline(slope), slope});
            break;
        case SK_DORMER:
        case SK_BARREL_DORMER: {
            ROOF_DORMER_INPUT d;
            d.kind = child.kind;
            d.name = child.name;
            d.id = child.number;
            // A dormer's low area takes the partial-panel placement of the
            // section it stands on.
            d.partial_panel = input.partial_panel;
            d.tile_coverage = input.tile_coverage;
            d.side_overhang = ci.dormer_side_overhang;
            d.front_overhang = ci.dormer_front_overhang;
            if (child.kind == SK_DORMER) {
                d.low_area = read_low_area();
                d.outline = read_polygon(PL_OUTLINE);
            } else {
                d.barrel = read_curved(SK_BARREL_DORMER, ci);
            }
            input.dormers.push_back(std::move(d));
            break;
        }
        default:
            break;
        }
    }
    if (!finite_input(input)) {
        std::string text = std::string("ERROR(read_roof_section): Section ") + node->rec.name +
                           " holds a point, height or slope that is not a number; its roof is not built.";
        show_message(text.c_str());
        input = ROOF_SECTION_INPUT{};
        return 0;
    }
    return 1;
}

}  // namespace

int read_roof_section(const char* name, ROOF_SECTION_INPUT& input, ROOF_SECTION_INFO& info)
{
    return read_section(name, input, info, nullptr);
}

namespace {

// Whether the section has an entry in the catalogue.
bool in_catalogue(const std::unique_ptr<SECT_NODE>& n) { return n && !n->rec.deleted() && n->rec.number != 0; }

// The section's name in lower case.
void lower_section_name(const SECT_NODE& n, std::string& lowered)
{
    lowered.assign(n.rec.name, ::strnlen(n.rec.name, sizeof n.rec.name));
    for (char& c : lowered)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// The section's entry of the catalogue (parents: those of every section,
// null to seek the section's own).
ROOF_SECTION_INFO catalogue_entry(SECT_NODE* n, const SECT_PARENTS* parents, bool eaves)
{
    CurrentSection use(n);
    // The passes over the planes read each section's own defaults
    // record: a connected section keeps its own partial panel (which
    // decides grouping with the chain) and its own offsets.
    INF_REC inf;
    if (i_get_rec(n->rec.info_index, inf) == -1)
        get_sect_inf(n->rec, inf);
    ROOF_SECTION_INFO info;
    fill_info(n, inf, info, parents, eaves);
    return info;
}

// The catalogue; with `eave_names` (lower case) only the sections of those
// names get their eave outline and details.
RoofSectionCatalogue section_catalogue(const std::unordered_set<std::string>* eave_names)
{
    RoofSectionCatalogue out;
    out.reserve(sec_list().size());
    const SECT_PARENTS parents = s_find_parents();
    std::string lowered;
    for (auto& n : sec_list()) {
        if (!in_catalogue(n))
            continue;
        bool eaves = true;
        if (eave_names) {
            lower_section_name(*n, lowered);
            eaves = eave_names->count(lowered) != 0;
        }
        out.push_back(catalogue_entry(n.get(), &parents, eaves));
    }
    return out;
}

// The lower-case names of the nodes.
std::unordered_set<std::string> node_names(const RoofNodeList& nodes)
{
    std::unordered_set<std::string> names;
    for (const ROOF_NODE& n : nodes)
        names.insert(to_lower(n.name));
    return names;
}

}  // namespace

RoofSectionCatalogue roof_section_catalogue() { return section_catalogue(nullptr); }

RoofSectionCatalogue roof_section_catalogue(const RoofNodeList& nodes)
{
    // The passes read a section's eaves only for the node named after it
    // (found without case); the outlines of the others are not read.
    const std::unordered_set<std::string> names = node_names(nodes);
    return section_catalogue(&names);
}

void KeptRoofCatalogue::forget()
{
    valid_ = false;
    sections_.clear();
    entry_.clear();
    with_eaves_.clear();
    index_.reset();
}

void KeptRoofCatalogue::read_all()
{
    forget();
    static const std::unordered_set<std::string> no_eaves;
    sections_ = section_catalogue(&no_eaves);
    const auto& list = sec_list();
    entry_.assign(list.size(), -1);
    place_.clear();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (in_catalogue(list[i])) {
            entry_[i] = static_cast<int>(place_.size());
            place_.push_back(i);
        }
    index_ = index_roof_catalogue(sections_);
    valid_ = true;
}

void KeptRoofCatalogue::read(const std::vector<int>& numbers, const RoofNodeList& nodes)
{
    drop_eaves();
    const auto& list = sec_list();
    // The entries stand for the same sections at the same places of the
    // list, each numbered as its place.
    bool same_sections = valid_ && entry_.size() == list.size();
    for (std::size_t i = 0; same_sections && i < list.size(); ++i)
        same_sections = list[i] && list[i]->rec.number == static_cast<int>(i) &&
                        (entry_[i] != -1) == in_catalogue(list[i]);
    if (!same_sections)
        read_all();
    // The parents found in one pass over the store (a section seeking its
    // own walks the whole store).
    const SECT_PARENTS parents = s_find_parents();
    bool index_holds = true;
    auto read_entry = [&](std::size_t entry, bool eaves) {
        sections_[entry] = catalogue_entry(list[place_[entry]].get(), &parents, eaves);
        if (eaves)
            with_eaves_.push_back(entry);
        else if (index_holds)
            index_holds = roof_catalogue_index_holds(*index_, sections_, entry);
    };
    if (same_sections)
        for (int number : numbers)
            if (number >= 0 && static_cast<std::size_t>(number) < entry_.size() &&
                entry_[static_cast<std::size_t>(number)] != -1)
                read_entry(static_cast<std::size_t>(entry_[static_cast<std::size_t>(number)]), false);
    if (!index_holds)
        index_ = index_roof_catalogue(sections_);
    // The nodes' own sections again with their eaves (a section's name is
    // the same with or without them).
    for (const std::string& name : node_names(nodes))
        for (std::size_t entry : roof_catalogue_entries_named(*index_, sections_, name))
            read_entry(entry, true);
}

void KeptRoofCatalogue::drop_eaves()
{
    for (std::size_t entry : with_eaves_)
        if (entry < sections_.size())
            sections_[entry].eaves = EAVE_INPUT{};
    with_eaves_.clear();
}

namespace {

int g_roof_build_threads = 0;

// A pass that touches one node alone (reading what the passes share: the
// catalogue and the dormer index), over every node: on several threads
// when there are many, its messages then shown after, in node order, as
// one thread shows them.
void pass_over_nodes(RoofNodeList& nodes, const std::function<void(ROOF_NODE&)>& pass)
{
    constexpr std::size_t kNodesPerThread = 16;
    const int threads = nodes.size() < 2 * kNodesPerThread
                            ? 1
                            : std::min(roof_build_threads(), static_cast<int>(nodes.size() / kNodesPerThread));
    if (threads < 2) {
        for (ROOF_NODE& n : nodes)
            pass(n);
        return;
    }
    std::vector<ROOF_NODE*> each;
    each.reserve(nodes.size());
    for (ROOF_NODE& n : nodes)
        each.push_back(&n);
    std::vector<std::vector<std::function<void()>>> messages(each.size());
    run_jobs_on_threads(each.size(), static_cast<std::size_t>(threads), [&](std::size_t at) {
        DeferredMessages deferred;
        pass(*each[at]);
        messages[at] = deferred.take();
    });
    for (auto& kept : messages)
        for (const auto& show : kept)
            show();
}

// Builds one job's planes, its messages kept.
void build_job(SECTION_NODES_JOB& job)
{
    DeferredMessages deferred;
    job.built = build_section(job.input);
    job.messages = deferred.take();
}

}  // namespace

SectionsByNameScope::SectionsByNameScope() : outer_(g_sections_by_name)
{
    index_.reserve(sec_list().size());
    for (auto& n : sec_list())
        if (n && !n->rec.deleted())
            index_.emplace(to_lower(std::string_view(n->rec.name, ::strnlen(n->rec.name, sizeof n->rec.name))),
                           n.get());
    g_sections_by_name = &index_;
}

SectionsByNameScope::~SectionsByNameScope() { g_sections_by_name = outer_; }

int read_section_nodes_job(const char* name, SECTION_NODES_JOB& job)
{
    // Only the section's name, number and kind are used here: its parent
    // is not sought (a walk over the whole store for every section).
    static const SECT_PARENTS no_parents;
    return read_section(name, job.input, job.info, &no_parents);
}

void build_section_nodes_jobs(const std::vector<SECTION_NODES_JOB*>& jobs, int threads)
{
    run_jobs_on_threads(jobs.size(), static_cast<std::size_t>(std::max(threads, 1)),
                        [&jobs](std::size_t at) { build_job(*jobs[at]); });
}

void take_section_nodes(SECTION_NODES_JOB& job, RoofNodeList& nodes)
{
    for (const auto& show : job.messages)
        show();
    job.messages.clear();
    ROOF_SECTION_PLANES& built = job.built;
    const ROOF_SECTION_INFO& info = job.info;
    nodes.push_back(section_roof_node(info.name, info.number, info.kind, std::move(built.planes),
                                      built.arc_radius, built.facet_width));
    for (ROOF_DORMER_PLANES& d : built.dormers)
        nodes.push_back(section_roof_node(d.name, d.id, d.kind, std::move(d.planes), d.arc_radius, 0.0));
}

int roof_build_threads()
{
    return g_roof_build_threads > 0 ? g_roof_build_threads : static_cast<int>(job_threads::most_threads());
}

void set_roof_build_threads(int threads) { g_roof_build_threads = std::max(threads, 0); }

int build_section_nodes(const char* name, RoofNodeList& nodes)
{
    SECTION_NODES_JOB job;
    if (!read_section_nodes_job(name, job))
        return 0;
    build_job(job);
    take_section_nodes(job, nodes);
    return 1;
}

void run_roof_node_passes(RoofNodeList& nodes, const RoofSectionCatalogue& sections)
{
    RoofCatalogueScope indexed(sections);
    // The dormer planes are the same throughout: they move between nodes
    // but keep their points.
    const std::shared_ptr<const RoofDormerIndex> dormers = index_roof_dormers(nodes, sections);
    for (ROOF_NODE& n : nodes)
        assign_eaves(n, sections, dormers);
    merge_connected_sections(nodes, sections);
    group_coplanar_planes(nodes, sections);
    std::vector<PlaneGroupSection> numbering;
    for (ROOF_NODE& n : nodes)
        numbering.push_back({n.sect_kind, &n.planes});
    number_plane_groups(numbering);
    pass_over_nodes(nodes, [&](ROOF_NODE& n) {
        tag_plane_edges(n, dormers);
        n.offset_planes = create_offset_polylist(n, sections);
    });
}

int rebuild_roof_nodes(const char* name, RoofNodeList& out)
{
    RoofNodeList nodes;
    if (!build_section_nodes(name, nodes))
        return 0;
    run_roof_node_passes(nodes, roof_section_catalogue(nodes));
    out.splice(out.end(), nodes);
    return 1;
}

int rebuild_roof_node(const char* name, ROOF_NODE& node)
{
    RoofNodeList nodes;
    if (!rebuild_roof_nodes(name, nodes))
        return 0;
    node = std::move(nodes.front());
    return 1;
}
