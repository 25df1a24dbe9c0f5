// Export Panels: collection through the layout's hooks, production order
// and the per-panel XML file.
#include "estimating/exportpanels.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>
#include <optional>
#include <unordered_map>
#include <utility>

#include "planview/bars/prompt.h"
#include "platform/user.h"
#include "estimating/accessories.h"
#include "estimating/panels.h"
#include "estimating/planeresults.h"
#include "estimating/sectlist.h"
#include "model/secinfo.h"
#include "geometry/edgetags.h"
#include "materials/items.h"
#include "materials/listing.h"
#include "materials/metpan.h"
#include "materials/reccache.h"
#include "model/dirs.h"
#include "model/message.h"
#include "model/recfile.h"
#include "model/secinfo.h"
#include "model/settings.h"
#include "model/storehooks.h"
#include "model/xmlline.h"
#include "objects/objestimate.h"
#include "platform/paths.h"
#include "platform/win32.h"

namespace {

// The counting, ordering and writing code walks runs of neighbouring entries, so it depends on
// this list keeping equal names together and, within a name, equal planes.
ExportPanelList g_list;
int g_active = 0;

// The plane being laid.
struct CurrentPlane {
    int material = 0;
    double width = 0.0, length = 0.0;
    std::string name;
    int plane = 0;
    V3D_POINT normal{0.0, 0.0, -1.0, 1.0};
    V3D_POINT run{1.0, 0.0, 0.0, 1.0};
    // Only 0 lets exportpanels_addpanel take panels; any other value turns the plane's panels
    // away.
    int direction = 0;
    int next_panel = 1;
};
CurrentPlane g_plane;

// The panels each node's layout gave the last export, in the order they
// arrived, while no plane has been built since: a node counted then is
// not laid again. The list's own entries go over to them when the list is
// freed, and back into the next list.
struct LaidExport {
    // Starts at all ones, a value no build count reaches in practice, so the first export finds
    // nothing to reuse.
    std::uint64_t builds = ~std::uint64_t{0};
    // The node's address serves only as a key. An empty vector still means something: the node was
    // laid and gave no panels.
    std::unordered_map<const V3D_SECTLIST*, std::vector<ExportPanelList::node_type>> nodes;
    // The entries of the list being collected, by the node that gave them.
    std::unordered_map<const V3D_SECTLIST*, std::vector<ExportPanelIt>> collected;
};
LaidExport g_laid;
// The entries of the node being laid, null when none are kept.
std::vector<ExportPanelIt>* g_laying = nullptr;

std::string upper(std::string s)
{
    // The cast matters because toupper is undefined for negative char values, which accented
    // letters can have.
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Leaves the panel number out, so it marks where one plane's run of entries ends.
bool same_plane(const EXPORTPANEL_KEY& a, const EXPORTPANEL_KEY& b) { return a.name == b.name && a.plane == b.plane; }

}  // namespace

ExportPanelList& exportpanels_list() { return g_list; }

int exportpanels_active() { return g_active; }
void exportpanels_set_active(int on) { g_active = on; }

// Uses the section name as given, not the upper-case key: section Main, plane 2, panel 14 gives
// Main_2_14.
std::string exportpanels_panel_id(const EXPORTPANEL_NODE& node)
{
    return strprintf("%s_%d_%d", node.section_name.c_str(), node.plane_number, node.panel_number);
}

// Turns a plan point so that the run direction points along negative x. For run (3, 4), the point
// (3, 4) comes out as (-5, 0). A run without plan length leaves the point as it is.
PNT2D exportpanels_run_rotate(const V3D_POINT& run, double x, double y)
{
    const double l = std::hypot(run.x, run.y);
    if (l == 0.0)
        return PNT2D{x, y, 0};
    const double s = run.y / l, c = -run.x / l;
    return PNT2D{x * c - y * s, x * s + y * c, 0};
}

void exportpanels_setplane(int material, double width, double length, const std::string& section_name,
                           int plane_number, const V3D_POINT& normal, const V3D_POINT& run_direction, int direction)
{
    g_plane.material = material;
    g_plane.width = width;
    g_plane.length = length;
    // The name is cut to 20 characters here, before it reaches the keys, the panel ids and the
    // file.
    g_plane.name = section_name.substr(0, 20);
    g_plane.plane = plane_number;
    g_plane.normal = normal;
    g_plane.run = run_direction;
    g_plane.direction = direction;
    // Panel numbers start again on each plane, so this has to be called before the plane's first
    // panel.
    g_plane.next_panel = 1;
}

void exportpanels_setplane(const V3D_SECTLIST& node, const V3D_POLYLIST& plane)
{
    INF_REC inf;
    // Without coverage defaults the material is -1 and the sizes come from the node's own strip
    // width and piece length.
    const int material = coverage_node_defaults(node, inf) ? inf.panel_material : -1;
    const double width = coverage_node_defaults(node, inf) ? inf.panel_width : node.strip_width;
    const double length = coverage_node_defaults(node, inf) ? inf.panel_length : node.piece_length;
    V3D_POINT normal = plane.normal, run{1.0, 0.0, 0.0, 1.0};
    if (plane.polygon && plane.polygon->count() >= 3) {
        plane_horizontal_dir(plane, normal, run);
        // A flat plane has no slope to take a run direction from, so it comes from the object's
        // slope vector or the section's reference edge.
        if (is_flat_plane(&plane)) {
            run = {1.0, 0.0, 0.0, 1.0};
            if (node.owner == OWNER_GROUP_OBJECT) {
                // Sets the default again, since the failed call may have written to run.
                if (!objects_plane_slopevector(plane.id, run))
                    run = {1.0, 0.0, 0.0, 1.0};
            } else {
                section_reference_edge(node.section_no, run);
            }
        }
    }
    // Only regular sections, dormers and group objects with pieces down the
    // slope lay exported panels.
    int direction = node.direction;
    // -1 makes exportpanels_addpanel return 0 for every piece of this plane.
    if (node.kind != SK_REGULAR && node.kind != SK_DORMER)
        direction = -1;
    exportpanels_setplane(material, width, length, node.name, plane.group, normal, run, direction);
}

int exportpanels_addpanel(const V3D_POLYLIST& piece, double piece_length)
{
    if (!piece.polygon)
        return 0;
    return exportpanels_addpanel(piece.polygon->vertices, piece_length);
}

// Lays a piece flat with two rotations: about z until the run points along negative x, then about
// x until the plane's normal points along negative z. Lengths on the slope are kept, so the 2-D
// outlines have the panel's true size. A piece turned away before the outlines are stored uses up
// no panel number.
int exportpanels_addpanel(const std::vector<V3D_POINT>& piece, double piece_length)
{
    if (piece.empty() || g_plane.direction != 0)
        return 0;
    const V3D_POINT& d = g_plane.run;
    const double l = std::hypot(d.x, d.y);
    // Written as a negated comparison so that NaN is turned away along with zero, before the
    // divisions below.
    if (!(l > 0.0) || !std::isfinite(l))
        return 0;
    const double s1 = d.y / l, c1 = -d.x / l;
    auto r1 = [&](V3D_POINT p) { return V3D_POINT{p.x * c1 - p.y * s1, p.x * s1 + p.y * c1, p.z, 1.0}; };
    const V3D_POINT n = r1(g_plane.normal);
    const double r = std::hypot(n.y, n.z);
    if (!(r > 0.0) || !std::isfinite(r))
        return 0;
    // For run (1, 0, 0) and normal (0, -0.6, -0.8) the first turn gives n = (0, 0.6, -0.8), so s2
    // = -0.6 and c2 = 0.8, and n itself lands on (0, 0, -1).
    const double s2 = -n.y / r, c2 = -n.z / r;
    std::vector<PNT2D> plan, aligned;
    try {
        plan.reserve(piece.size());
        aligned.reserve(piece.size());
    } catch (const std::bad_alloc&) {
        show_message("ERROR(exportpanels_addpanel): Could not allocate memory.");
        return 0;
    }
    double min_x = std::numeric_limits<double>::max(), min_y = min_x;
    double max_x = -min_x, max_y = -min_x;
    for (const V3D_POINT& v : piece) {
        V3D_POINT p = r1(v);
        p = V3D_POINT{p.x, p.y * c2 - p.z * s2, p.y * s2 + p.z * c2, 1.0};
        // Back through the inverse run rotation to the plan orientation.
        plan.push_back(PNT2D{p.x * c1 + p.y * s1, -p.x * s1 + p.y * c1, 0});
        aligned.push_back(PNT2D{p.x, p.y, 0});
        min_x = std::min(min_x, p.x);
        min_y = std::min(min_y, p.y);
    }
    // The maxima are taken after the shift to zero, so they are the sizes of the bounding box. A
    // piece from x = -12 to -9 gets offset -12, outline 0 to 3 and max_x 3; adding the offset
    // gives back its place on the plane.
    for (PNT2D& a : aligned) {
        a.x -= min_x;
        a.y -= min_y;
        max_x = std::max(max_x, a.x);
        max_y = std::max(max_y, a.y);
    }
    const std::array<PNT2D, 4> extents{PNT2D{0.0, 0.0, 0}, PNT2D{0.0, max_y, 0}, PNT2D{max_x, max_y, 0},
                                       PNT2D{max_x, 0.0, 0}};
    const int done =
        exportpanels_addinfo(piece, std::move(plan), std::move(aligned), extents, min_x, min_y, piece_length);
    // Moves on even when storing failed, so a lost panel leaves a gap and its number is not given
    // to the next one.
    ++g_plane.next_panel;
    return done;
}

// Stores one panel under the current plane's data. The 3-D corners are copied, as they belong to
// the caller, while the two outlines are moved in. Returns 0 after a message when memory runs out.
int exportpanels_addinfo(const std::vector<V3D_POINT>& laid, std::vector<PNT2D> plan, std::vector<PNT2D> aligned,
                         const std::array<PNT2D, 4>& extents, double x_offset, double y_offset, double piece_length)
{
    EXPORTPANEL_NODE node;
    try {
        node.laid = laid;
        node.plan = std::move(plan);
        node.aligned = std::move(aligned);
    } catch (const std::bad_alloc&) {
        show_message("ERROR(exportpanels_addinfo): Could not allocate memory for points.");
        return 0;
    }
    node.material = g_plane.material;
    node.width = g_plane.width;
    node.length = g_plane.length;
    node.piece_length = piece_length;
    node.section_name = g_plane.name;
    node.plane_number = g_plane.plane;
    node.panel_number = g_plane.next_panel;
    node.aligned_x_offset = x_offset;
    node.aligned_y_offset = y_offset;
    node.run_direction = g_plane.run;
    node.extents = extents;
    // Built before node is moved into the list, because it reads node's section name. Upper case
    // puts names that differ only in case into one roof.
    EXPORTPANEL_KEY key{upper(node.section_name), node.plane_number, node.panel_number};
    try {
        // Arrivals come mostly in order: hint at the end.
        auto at = g_list.emplace_hint(g_list.upper_bound(key), std::move(key), std::move(node));
        // Notes which coverage node gave the entry, so that exportpanels_free can keep it for that
        // node.
        if (g_laying)
            g_laying->push_back(at);
    } catch (const std::bad_alloc&) {
        show_message("ERROR(exportpanels_addinfo): Could not allocate memory for info.");
        return 0;
    }
    return 1;
}

// Numbers the panels of each plane from 1 along the run. The run points along negative x in the
// rotated frame, so the largest x comes first. Needs the whole list, as one added panel can shift
// the numbers of its plane.
void exportpanels_compute_panelorder()
{
    struct Entry {
        int panel;
        double key1, key2;
    };
    for (auto first = g_list.begin(); first != g_list.end();) {
        auto end = first;
        while (end != g_list.end() && same_plane(end->first, first->first))
            ++end;
        // One run direction serves the whole plane, so the keys of its panels can be compared.
        const V3D_POINT run = first->second.run_direction;
        std::vector<Entry> table;
        std::vector<std::size_t> order, placed;
        std::vector<int> position;
        try {
            const auto count = static_cast<std::size_t>(std::distance(first, end));
            // All memory is taken here, inside the try: the later push_back and insert calls stay
            // within the reserved room and allocate nothing.
            table.reserve(count);
            order.resize(count);
            placed.reserve(count);
            position.resize(count);
        } catch (const std::bad_alloc&) {
            // This plane's panels keep order 0.
            show_message("ERROR(exportpanels_compute_panelorder): Could not allocate memory for panel ordering.");
            first = end;
            continue;
        }
        for (auto it = first; it != end; ++it) {
            double key1 = -std::numeric_limits<double>::max(), key2 = std::numeric_limits<double>::max();
            for (const PNT2D& p : it->second.plan) {
                const PNT2D q = exportpanels_run_rotate(run, p.x, p.y);
                key1 = std::max(key1, q.x);
                key2 = std::min(key2, q.y);
            }
            table.push_back(Entry{it->second.panel_number, key1, key2});
        }
        // Key1 descending; within 0.01, key2 ascending; ties keep arrival order.
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // Insertion instead of std::sort, because nearness within 0.01 is not transitive (0,
        // 0.008, 0.016) and so gives no valid sort comparison. Example: keys (10, 5), (10.005, 2),
        // (4, 0). The second is near the first with a lower key2 and goes before it; the third
        // goes to the end.
        for (std::size_t i : order) {
            const Entry& e = table[i];
            auto at = std::find_if(placed.begin(), placed.end(), [&](std::size_t j) {
                const Entry& f = table[j];
                const bool near = std::fabs(e.key1 - f.key1) <= 0.01;
                return (near && e.key2 < f.key2) || (!near && e.key1 > f.key1);
            });
            placed.insert(at, i);
        }
        // Turns the list of indices around: placed {1, 0, 2} becomes position {2, 1, 3}, the order
        // number for each table row.
        for (std::size_t p = 0; p < placed.size(); ++p)
            position[placed[p]] = static_cast<int>(p) + 1;
        std::size_t k = 0;
        // The table was filled in list order, so k keeps step with the iterator.
        for (auto it = first; it != end; ++it, ++k)
            const_cast<EXPORTPANEL_NODE&>(it->second).panel_order = position[k];
        first = end;
    }
}

// Empties the list but hands the entries noted in collected over to g_laid.nodes, without copying
// the panels. Entries not noted there are destroyed by the clear.
void exportpanels_free()
{
    for (auto& [node, entries] : g_laid.collected) {
        auto& kept = g_laid.nodes[node];
        kept.clear();
        for (ExportPanelIt it : entries) {
            kept.push_back(g_list.extract(it));
            // The order belongs to one export; exportpanels_compute_panelorder sets it again after
            // reuse.
            kept.back().mapped().panel_order = 0;
        }
    }
    g_laid.collected.clear();
    g_list.clear();
    g_active = 0;
}

// Counts changes of name between neighbours, which is enough because the list keeps equal names
// together.
int exportpanels_count_roofs()
{
    int n = 0;
    const std::string* last = nullptr;
    for (const auto& [key, node] : g_list) {
        if (!last || *last != key.name)
            ++n;
        last = &key.name;
    }
    return n;
}

// Counts from the given entry to the end of its roof, so it has to be the roof's first entry for a
// full count.
int exportpanels_count_planes(ExportPanelIt node)
{
    if (node == g_list.end())
        return 0;
    const std::string name = node->first.name;
    int n = 0;
    int last = 0;
    // Needed because last starts at 0, which could itself be a plane number.
    bool any = false;
    for (auto it = node; it != g_list.end() && it->first.name == name; ++it) {
        if (!any || it->first.plane != last)
            ++n;
        any = true;
        last = it->first.plane;
    }
    return n;
}

// Counts forward only, so the entry has to be the plane's first panel. The end of the list gives
// 0.
int exportpanels_count_panels(ExportPanelIt node)
{
    int n = 0;
    for (auto it = node; it != g_list.end() && same_plane(it->first, node->first); ++it)
        ++n;
    return n;
}

// Gives the plane's box in the same rotated frame as the panel ordering, using the first panel's
// run direction. A plane without points gives zeros, not the huge starting values.
void exportpanels_plane_extents(ExportPanelIt first, double& min_x, double& min_y, double& max_x, double& max_y)
{
    min_x = min_y = std::numeric_limits<double>::max();
    max_x = max_y = -std::numeric_limits<double>::max();
    bool any = false;
    for (auto it = first; it != g_list.end() && same_plane(it->first, first->first); ++it)
        for (const PNT2D& p : it->second.plan) {
            const PNT2D q = exportpanels_run_rotate(first->second.run_direction, p.x, p.y);
            min_x = std::min(min_x, q.x);
            min_y = std::min(min_y, q.y);
            max_x = std::max(max_x, q.x);
            max_y = std::max(max_y, q.y);
            any = true;
        }
    if (!any)
        min_x = min_y = max_x = max_y = 0.0;
}

std::string exportpanels_xml_path()
{
    const PROGRAM_SETTINGS& s = program_settings();
    const PROGRAM_DIRS& d = program_dirs();
    if (s.exportpanels_usepath)
        return path_join(s.exportpanels_path, d.project_name + "_EXPORTPANELS.XML");
    // The name is appended directly, so projects_dir has to end in its separator.
    return d.projects_dir + d.project_name + "_EXPORTPANELS.XML";
}

namespace {

// The name of a corner's coordinate element: the stem ("X2D") and the
// corner's number.
class NumberedName {
public:
    // Returns its own buffer, which the next call overwrites, so a name has to be used before
    // another is made. "X2D" with 12 gives "X2D12".
    const char* operator()(const char* stem, int number)
    {
        const std::size_t n = std::strlen(stem);
        std::memcpy(text_, stem, n);
        *std::to_chars(text_ + n, text_ + sizeof text_ - 1, number).ptr = '\0';
        return text_;
    }

private:
    // Room for a three-letter stem, the 11 characters of the longest int and the terminator.
    char text_[24];
};

void write_points(std::FILE* f, const char* name, const std::vector<PNT2D>& points)
{
    xml_start_tag(f, 4, name, 0);
    NumberedName element;
    int i = 1;
    for (const PNT2D& p : points) {
        xml_real_element(f, 5, element("X2D", i), p.x);
        xml_real_element(f, 5, element("Y2D", i), p.y);
        ++i;
    }
    xml_end_tag(f, 4, name);
}

void write_panel(std::FILE* f, const EXPORTPANEL_NODE& n)
{
    xml_start_tag(f, 3, "MetalPanel", 0);
    xml_text_element(f, 4, "PanelID", exportpanels_panel_id(n).c_str());
    xml_int_element(f, 4, "PanelOrder", n.panel_order);
    xml_real_element(f, 4, "AlignedXOffset", n.aligned_x_offset);
    xml_real_element(f, 4, "AlignedYOffset", n.aligned_y_offset);
    xml_start_tag(f, 4, "Original3DPolygon", 0);
    NumberedName element;
    int i = 1;
    for (const V3D_POINT& p : n.laid) {
        xml_real_element(f, 5, element("X3D", i), p.x);
        xml_real_element(f, 5, element("Y3D", i), p.y);
        xml_real_element(f, 5, element("Z3D", i), p.z);
        ++i;
    }
    xml_end_tag(f, 4, "Original3DPolygon");
    write_points(f, "Original2DPolygon", n.plan);
    write_points(f, "Aligned2DPolygon", n.aligned);
    write_points(f, "Extents2DPolygon", {n.extents.begin(), n.extents.end()});
    xml_end_tag(f, 3, "MetalPanel");
}

void write_roof_material(std::FILE* f, const EXPORTPANEL_NODE& n)
{
    const METPAN_REC* rec = find_metpan_rec(n.material);
    // The coil width falls back to the panel width when the material or its size row is not found.
    double coil = n.width;
    if (rec) {
        const int row = find_panel_size(n.width, n.length, rec->size_count, rec->sizes);
        if (row >= 0)
            coil = rec->sizes[static_cast<std::size_t>(row)].eff_width;
    }
    xml_text_element(f, 2, "MaterialDescription", rec ? rec->description.c_str() : "");
    xml_real_element(f, 2, "MaterialWidth", n.width);
    xml_real_element(f, 2, "MaterialCoilWidth", coil);
    xml_real_element(f, 2, "MaterialLength", n.length);
}

}  // namespace

int exportpanels_write_xml()
{
    set_prompt("Exporting panel information; please wait...");
    const std::string path = exportpanels_xml_path();
    std::FILE* f = xml_open(path.c_str(), 1);
    if (!f) {
        set_prompt("");
        show_message("ERROR: Could not open Export Panels file.");
        return 0;
    }
    xml_set_decimals(10);
    // The metal panels are looked up in the file once for the whole export.
    const matfile::ReadScope materials_read;
    xml_prolog(f, 0);
    xml_start_tag(f, 0, "VantrelPanels", 0);
    xml_text_element(f, 1, "ProjectName", program_dirs().project_name.c_str());
    xml_int_element(f, 1, "NumberOfRoofs", exportpanels_count_roofs());
    for (auto roof = g_list.cbegin(); roof != g_list.cend();) {
        xml_start_tag(f, 1, "Roof", 0);
        xml_text_element(f, 2, "RoofName", roof->second.section_name.c_str());
        xml_int_element(f, 2, "NumberOfPlanes", exportpanels_count_planes(roof));
        // The material and sizes come from the roof's first panel and stand for the whole roof.
        write_roof_material(f, roof->second);
        auto plane = roof;
        // Each inner loop stops at the first entry outside its group, and that entry starts the
        // next plane or roof, so the list is walked once for the output.
        while (plane != g_list.cend() && plane->first.name == roof->first.name) {
            xml_start_tag(f, 2, "Plane", 0);
            xml_int_element(f, 3, "PlaneNumber", plane->second.plane_number);
            xml_text_element(
                f, 3, "PlaneName",
                strprintf("%s(%d)", plane->second.section_name.c_str(), plane->second.plane_number).c_str());
            xml_int_element(f, 3, "NumberOfPanels", exportpanels_count_panels(plane));
            auto it = plane;
            for (; it != g_list.cend() && same_plane(it->first, plane->first); ++it)
                write_panel(f, it->second);
            xml_end_tag(f, 2, "Plane");
            plane = it;
        }
        xml_end_tag(f, 1, "Roof");
        roof = plane;
    }
    xml_end_tag(f, 0, "VantrelPanels");
    // A write that failed fails the stream and its close: the part written
    // is no export file.
    if (xml_close(f) != 0) {
        // Removes the incomplete file, so that it cannot be taken for a finished export.
        retry_remove(path.c_str());
        set_prompt("");
        show_message("ERROR: Could not write Export Panels file.");
        return 0;
    }
    set_prompt("");
    show_message(strprintf("Panels information has been exported to:\n\n%s", path.c_str()).c_str());
    return 1;
}

// Fills the list afresh, node by node, either from the panels kept by the last export or by laying
// the node again, and then numbers the panels. When the metal data cannot be brought over, the
// list stays empty.
void exportpanels_collect()
{
    // Has to come first: it moves the last export's entries to g_laid.nodes, where the loop below
    // looks for them.
    exportpanels_free();
    exportpanels_set_active(1);
    // The material files stand still while the panels are laid: each is
    // looked at on the disk once.
    const matfile::ReadScope materials_read;
    if (metaldata_to_view3d(6)) {
        // The item file is opened once for every section (an open file is
        // left as it is).
        bool opened = false;
        // The panels kept from the last export stand while no plane has
        // been built since (a changed section, setting or material file
        // builds planes).
        if (g_laid.builds != planes_builds())
            g_laid.nodes.clear();
        g_laid.builds = planes_builds();
        for (V3D_SECTLIST& node : coverage_list()) {
            auto kept = g_laid.nodes.find(&node);
            // The reference, and g_laying below, stay good while other nodes are added, as
            // unordered_map does not move its elements. The entry is made even for a node that
            // gives no panels.
            std::vector<ExportPanelIt>& entries = g_laid.collected[&node];
            // Both are needed: cleared results mean the node must be counted again, and results
            // without kept panels come from a count made outside the export.
            if (!node.results.empty() && kept != g_laid.nodes.end()) {
                // Counted on these planes by the last export: its panels
                // again, in the order they came.
                for (ExportPanelList::node_type& panel : kept->second)
                    entries.push_back(g_list.insert(g_list.upper_bound(panel.key()), std::move(panel)));
                g_laid.nodes.erase(kept);
                continue;
            }
            // Counts made without the export (for a quote) leave no
            // panels: the node is counted again.
            node.results.clear();
            if (kept != g_laid.nodes.end())
                g_laid.nodes.erase(kept);
            opn_item();
            opened = true;
            std::optional<HeldMessages> messages;
            messages.emplace();
            // Set only around this node's layout, so that its panels are noted under this node and
            // no other.
            g_laying = &entries;
            calculate_panels(nullptr, &node, PANEL_OP_COUNT);
            g_laying = nullptr;
            // The counts stay with the node for the quantities, which
            // count no node with results again: they take the substrate as
            // a count of the quantities does.
            add_substrate_quantities(node);
            // A layout that said something is laid again next time, to say
            // it again.
            const std::vector<std::string> texts = messages->texts();
            messages.reset();
            for (const std::string& text : texts)
                show_message(text.c_str());
            if (!texts.empty())
                g_laid.collected.erase(&node);
        }
        if (opened)
            cls_item();
    }
    // Runs after all nodes are in, since reused panels come back with order 0.
    exportpanels_compute_panelorder();
}
