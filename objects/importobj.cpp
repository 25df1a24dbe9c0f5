/*
 * Turns a roof file into plan objects in stages that importobjects_from_file runs in a fixed
 * order. A reader fills g_staged from the XML; the fit gives an item its slope, direction and
 * elevation and converts its points to plan units; placing centres the set in the view; creation
 * then makes groups, planes, and finally cutouts and details. g_names links owner names from the
 * file to the ids of created objects, which is how later items find their owners. Items that fail
 * the fit stay staged but are passed over by placing and creation.
 */
#include "objects/importobj.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>

#include "planview/bars/opendlg.h"
#include "planview/bars/selbar.h"
#include "geometry/kernel3d.h"
#include "geometry/planemeasure.h"
#include "geometry/plan_scale.h"
#include "model/message.h"
#include "model/numtext.h"
#include "model/planview_hooks.h"
#include "model/points.h"
#include "model/project.h"
#include "model/shellhooks.h"
#include "model/sections.h"
#include "model/settings.h"
#include "model/storehooks.h"
#include "model/undo.h"
#include "model/units.h"
#include "model/xmlline.h"
#include "objects/aerial.h"
#include "objects/grouptemplate.h"
#include "objects/objcreate.h"
#include "objects/objlists.h"
#include "objects/objnames.h"
#include "objects/objsettings.h"
#include "platform/paths.h"

namespace {

constexpr int IMPORTOBJECTS_COMMAND = 2510;

std::vector<IMPORTOBJ_REC> g_staged;
// Holds the names as the file spells them, not the unique names the created objects may have
// received.
std::vector<IMPORTNAME_REC> g_names;

// The aerial line types of the eight import rows.
struct LINE_TYPE {
    const char* word;
    int row;
};
constexpr LINE_TYPE AERIAL_TYPES[] = {
    {"RIDGE", 0}, {"HIP", 1},       {"VALLEY", 2}, {"EAVE", 3},     {"TRANSITION", 4},
    {"RAKE", 5},  {"STEPFLASH", 6}, {"FLASH", 7},  {"FLASHING", 7},
};

// Compares ignoring case and returns the material chosen for the type's row. An unlisted type
// gives -1, which makes the caller leave the segment out.
int line_type_material(const std::string& type)
{
    for (const LINE_TYPE& t : AERIAL_TYPES)
        if (iequals(type, t.word))
            return object_settings().import_materialid[static_cast<std::size_t>(t.row)];
    return -1;
}

// Appends one staged item; message 501 naming the routine when memory ran
// out.
int stage_item(int kind, const char* name, const char* owner, int detail_material, int count,
               const IMPORT_POINT* points, int pitch_flag, double pitch, const char* routine)
{
    try {
        // The record is completed before it joins the list, so running out of memory leaves the
        // items staged earlier as they were.
        IMPORTOBJ_REC r;
        r.kind = kind;
        objname_set(r.name, name ? name : "");
        objname_set(r.owner, owner ? owner : "");
        r.detail_material = detail_material;
        r.pitch_flag = pitch_flag;
        r.pitch = pitch;
        // A negative count gives an empty list, and a count above OBJ_MAX_POINTS keeps the first
        // OBJ_MAX_POINTS points.
        r.points.assign(points, points + std::clamp(count, 0, OBJ_MAX_POINTS));
        g_staged.push_back(std::move(r));
        return 1;
    } catch (const std::bad_alloc&) {
        show_stringmsg(MSG_OUT_OF_MEMORY, routine);
        return 0;
    }
}

// The attributes of a Point element.
void point_attrs(const std::string& attributes, int& id, IMPORT_POINT& p)
{
    // Without an id attribute the -1 remains, and read_points drops the point.
    id = -1;
    p = IMPORT_POINT{};
    std::string name, value;
    for (int n = 0; xml_get_attr(attributes, n, name, value); ++n) {
        if (name == "id")
            id = c_atoi(value);
        else if (name == "x")
            p.x = c_atof(value);
        else if (name == "y")
            p.y = c_atof(value);
        else if (name == "z")
            p.z = c_atof(value);
    }
}

struct LINE {
    XML_LINE_KIND kind = XML_OTHER;
    std::string name, attributes, text;
    int end = 0;
    // False at the end of the file, so the loops built on it also stop when a closing tag never
    // comes.
    bool read(FILE* f)
    {
        xml_read_line(f, kind, name, attributes, text, end);
        return !end;
    }
};

// Points up to the end tag `closing`: by id, a repeated id replacing its
// point; the polygon takes them in id order.
void read_points(FILE* f, const char* closing, std::vector<IMPORT_POINT>& points)
{
    std::map<int, IMPORT_POINT> by_id;
    LINE l;
    while (l.read(f)) {
        if (l.kind == XML_END && l.name == closing)
            break;
        if ((l.kind == XML_ELEMENT || l.kind == XML_START) && l.name == "Point") {
            int id = -1;
            IMPORT_POINT p;
            point_attrs(l.attributes, id, p);
            // The range test limits the map to OBJ_MAX_POINTS entries, so the clamp in stage_item
            // never shortens this list. Gaps close up: ids 0, 2 and 5 become the first three
            // vertices.
            if (id >= 0 && id < OBJ_MAX_POINTS)
                by_id[id] = p;
        }
    }
    points.clear();
    for (const auto& [id, p] : by_id)
        points.push_back(p);
}

// One PolygonObject or HoleObject, its start tag just read.
int import_element(FILE* f, int kind)
{
    const bool polygon = kind == IMPORT_POLYGON;
    const char* closing = polygon ? "PolygonObject" : "HoleObject";
    const char* name_tag = polygon ? "PolygonName" : "HoleName";
    const char* owner_tag = polygon ? "PolygonOwnerGroupName" : "HoleOwnerPolygonName";
    const char* points_tag = polygon ? "PolygonPoints" : "HolePoints";
    std::string name, owner;
    std::vector<IMPORT_POINT> points;
    LINE l;
    while (l.read(f)) {
        if (l.kind == XML_END && l.name == closing)
            break;
        if (l.kind == XML_ELEMENT && l.name == name_tag)
            name = l.text;
        else if (l.kind == XML_ELEMENT && l.name == owner_tag)
            owner = l.text;
        else if (l.kind == XML_START && l.name == points_tag)
            read_points(f, points_tag, points);
    }
    return stage_item(kind, name.c_str(), owner.c_str(), -1, static_cast<int>(points.size()), points.data(), 0, 0.0,
                      polygon ? "importobjects_import_polygon" : "importobjects_import_hole");
}

// The test handed to aerialxml_unique_name: a candidate counts as taken as soon as one of the two
// checks turns it down.
bool name_taken(const char* name) { return !check_uniquename(name, 0) || !objects_name_unused(name); }

const char* kind_of_item(int kind) { return kind == IMPORT_HOLE ? "hole" : "polygon"; }

}  // namespace

std::vector<IMPORTOBJ_REC>& importobjects_staged() { return g_staged; }
std::vector<IMPORTNAME_REC>& importobjects_names() { return g_names; }
// Swapping with an empty temporary releases the memory too; clear() would keep the capacity.
void importobjects_free() { std::vector<IMPORTOBJ_REC>().swap(g_staged); }
void importobjects_free_names() { std::vector<IMPORTNAME_REC>().swap(g_names); }

int importobjects_geomni_add(int kind, const char* name, const char* owner, int detail_material, int count,
                             const IMPORT_POINT* points, int pitch_flag, double pitch)
{
    return stage_item(kind, name, owner, detail_material, count, points, pitch_flag, pitch, "importobjects_geomni_add");
}

// Returns 0 only when the file cannot be opened. A file without polygons still gives 1, and the
// caller notices it when no item can be fitted.
int importobjects_read_polygonfile(const char* path)
{
    FILE* f = xml_open(path, 0);
    if (!f)
        return 0;
    LINE l;
    while (l.read(f)) {
        if (l.kind != XML_START)
            continue;
        if (l.name == "PolygonObject")
            import_element(f, IMPORT_POLYGON);
        else if (l.name == "HoleObject")
            import_element(f, IMPORT_HOLE);
    }
    xml_close(f);
    return 1;
}

int importobjects_geomni_create(const char* path, int reverse_y)
{
    if (!geomni_xml_data_initialize(path, reverse_y))
        return 0;
    char name[OBJ_NAME_SIZE], owner[OBJ_NAME_SIZE];
    // Sized for the most vertices aerialxml_get_polygon may write, since that call is not told the
    // buffer length.
    std::vector<double> x(OBJ_MAX_POINTS), y(OBJ_MAX_POINTS), z(OBJ_MAX_POINTS);
    for (int kind : {0, 1}) {
        for (int n = 0;; ++n) {
            int count = 0, pitch_flag = 0;
            double pitch = 0.0;
            const int got =
                aerialxml_get_polygon(n, kind, name, owner, count, x.data(), y.data(), z.data(), pitch_flag, pitch);
            if (got == 0)
                break;
            // The counter still advances, so one oversized outline does not end the import of
            // those after it.
            if (got < 0) {
                char text[160];
                std::snprintf(text, sizeof text,
                              "The %s of face %s has more than %d lines; it was left out of the import.",
                              kind_of_item(kind), kind == 0 ? name : owner, OBJ_MAX_POINTS);
                show_message(text);
                continue;
            }
            std::vector<IMPORT_POINT> points;
            for (int i = 0; i < count; ++i)
                points.push_back({x[static_cast<std::size_t>(i)], y[static_cast<std::size_t>(i)],
                                  z[static_cast<std::size_t>(i)]});
            // Pitch is passed on for faces alone; holes are staged with flag 0 and pitch 0. A
            // failed staging ends the loop for this kind, not the whole read.
            if (!importobjects_geomni_add(kind == 0 ? IMPORT_POLYGON : IMPORT_HOLE, name, owner, -1, count,
                                          points.data(), kind == 0 ? pitch_flag : 0, kind == 0 ? pitch : 0.0))
                break;
        }
    }
    std::string type;
    for (int n = 0;; ++n) {
        IMPORT_POINT ends[2];
        if (!aerialxml_get_segment(n, type, owner, ends[0].x, ends[0].y, ends[0].z, ends[1].x, ends[1].y,
                                   ends[1].z))
            break;
        const int material = line_type_material(type);
        if (material == -1)
            continue;
        // The number follows the position in the segment list, not the count of staged details: if
        // segment 0 is skipped, segment 1 is still "Detail2".
        std::snprintf(name, sizeof name, "Detail%d", n + 1);
        if (!importobjects_geomni_add(IMPORT_DETAIL, name, owner, material, 2, ends, 0, 0.0))
            break;
    }
    // The staged items hold their own copies of names and points, so the report's lists can go
    // now.
    aerialxml_free();
    return 1;
}

// Works on the points in place, first to feet and then to plan units, so it must run once per
// item. Returns 0 and leaves the points untouched when anything but a detail has fewer than three.
int importobjects_fit_plane(int kind, int polygon_file, std::vector<IMPORT_POINT>& points, double& slope,
                            double& direction, double& elevation)
{
    const int count = static_cast<int>(points.size());
    if (kind != IMPORT_DETAIL && count < 3)
        return 0;
    // File units per foot: a metric polygon file is divided by 304.8, so 3048 becomes 10 feet;
    // other input is taken as inches, so 120 becomes 10 feet.
    const double u = polygon_file && is_metric() ? 304.8 : 12.0;
    for (IMPORT_POINT& p : points) {
        p.x /= u;
        p.y /= u;
        p.z /= u;
    }
    slope = 0.0;
    direction = 0.0;
    if (kind != IMPORT_DETAIL) {
        PolygonPtr poly = create_polygon(count, 0);
        // Straight down, the normal of a level plane. It stays in force when the polygon cannot be
        // created or has no usable average normal, giving slope 0.
        V3D_POINT n{0.0, 0.0, -1.0, 1.0};
        if (poly) {
            for (int i = 0; i < count; ++i)
                update_polygon(poly.get(), i, points[static_cast<std::size_t>(i)].x,
                               points[static_cast<std::size_t>(i)].y, points[static_cast<std::size_t>(i)].z, 0.0);
            if (!polygon_avg_normal(poly.get(), n))
                n = {0.0, 0.0, -1.0, 1.0};
        }
        // The sign of the normal depends on the order of the vertices. Turning it downward makes
        // both orders give the same slope and direction: (0.5, 0, 0.8) becomes (-0.5, 0, -0.8).
        if (n.z > 0.0)
            n = {-n.x, -n.y, -n.z, n.w};
        // Level and upright planes are settled here without the pitch functions: no horizontal
        // part means slope 0, no vertical part means slope 12, both with direction 0.
        if (std::fabs(n.x) < 0.0001 && std::fabs(n.y) < 0.0001) {
            slope = 0.0;
            direction = 0.0;
        } else if (std::fabs(n.z) < 0.0001) {
            slope = 12.0;
            direction = 0.0;
        } else {
            slope = get_plane_pitch(n);
            direction = get_plane_direction(n);
        }
    }
    // The lowest vertex, taken while z is still in feet; it stays in feet although the points are
    // converted next.
    elevation = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i)
        elevation = i == 0 ? points[i].z : std::min(elevation, points[i].z);
    const double s = world_units_per_foot();
    // Negating x and y turns the outline half a turn about the origin, which keeps its shape
    // without mirroring it. At 10 units per foot, (3, 4, 9) becomes (-30, -40, 90).
    for (IMPORT_POINT& p : points) {
        p.x = -s * p.x;
        p.y = -s * p.y;
        p.z = s * p.z;
    }
    return 1;
}

// Shifts the fitted items together, so their positions relative to one another are kept. It needs
// the points already in plan units.
void importobjects_place()
{
    bool any = false;
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0, zmin = 0;
    for (const IMPORTOBJ_REC& r : g_staged) {
        if (!r.fitted)
            continue;
        for (const IMPORT_POINT& p : r.points) {
            // The first point seeds the bounds; starting from the zeros would wrongly draw the
            // origin into them.
            if (!any) {
                xmin = xmax = p.x;
                ymin = ymax = p.y;
                zmin = p.z;
                any = true;
                continue;
            }
            xmin = std::min(xmin, p.x);
            xmax = std::max(xmax, p.x);
            ymin = std::min(ymin, p.y);
            ymax = std::max(ymax, p.y);
            zmin = std::min(zmin, p.z);
        }
    }
    if (!any)
        return;
    // The view window is the main section's saved pair of corners.
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    const int depth = sect_stack_depth();
    start_sec(1, -1);
    get_mem_org(0, x0, y0);
    get_mem_org(1, x1, y1);
    // Pops only if start_sec pushed a section, leaving the stack at the depth it had before.
    if (sect_stack_depth() > depth)
        fd_pop();
    // Moves the centre of the bounds to the centre of the view: with a view from 0 to 1000 and
    // items from -300 to -100, dx is 500 + 200 = 700 and they land at 400 to 600.
    double dx = (x0 + x1) / 2.0 - (xmin + xmax) / 2.0;
    double dy = (y0 + y1) / 2.0 - (ymin + ymax) / 2.0;
    // The lower edge may not fall below 100. If centring would put it at 40, dx grows by 60, and
    // the set is then off centre.
    if (xmin + dx < 100.0)
        dx = 100.0 - xmin;
    if (ymin + dy < 100.0)
        dy = 100.0 - ymin;
    const double s = world_units_per_foot();
    for (IMPORTOBJ_REC& r : g_staged) {
        if (!r.fitted)
            continue;
        for (IMPORT_POINT& p : r.points) {
            p.x += dx;
            p.y += dy;
            p.z -= zmin;
        }
        // Points are in plan units but elevation is in feet, hence the division. At 10 units per
        // foot and zmin 90, an elevation of 12 becomes 3, and the lowest item sits at 0.
        r.elevation -= zmin / s;
    }
}

// A blank name is first replaced by the automatic name for the object kind; the result is then
// numbered if it is taken. out must hold 21 bytes.
int importobjects_unique_name(const char* name, int object_kind, char* out)
{
    char base[OBJ_NAME_SIZE] = {};
    objname_set(base, name ? name : "");
    if (!base[0])
        objects_autoname(object_kind, base);
    return aerialxml_unique_name(base, name_taken, out);
}

int importobjects_find_name(int kind, const char* name, int& id)
{
    for (const IMPORTNAME_REC& r : g_names)
        if (r.kind == kind && iequals(r.name, name)) {
            id = r.id;
            return 1;
        }
    id = -1;
    return 0;
}

// The first id recorded for a name is kept. When two polygons share a name, cutouts and details
// naming it therefore go to the plane created first.
int importobjects_add_name(int kind, int id, const char* name)
{
    int existing = -1;
    if (importobjects_find_name(kind, name, existing))
        return 1;
    try {
        IMPORTNAME_REC r;
        r.kind = kind;
        r.id = id;
        objname_set(r.name, name);
        g_names.insert(g_names.begin(), r);
        return 1;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

// Returns the number of objects made. The passes must keep this order, because planes look up
// their group, and cutouts and details their plane, in g_names. An item whose owner is not found
// there is skipped.
int importobjects_create()
{
    int made = 0;
    auto plan_points = [](const IMPORTOBJ_REC& r) {
        std::vector<PNT2D> pts;
        for (const IMPORT_POINT& p : r.points)
            pts.push_back({p.x, p.y, 0});
        return pts;
    };
    // Groups: one per distinct owner name of the polygons.
    for (const IMPORTOBJ_REC& r : g_staged) {
        int id = -1;
        if (!r.fitted || r.kind != IMPORT_POLYGON || importobjects_find_name(OBJ_GROUP, r.owner, id))
            continue;
        // Names are chosen before the object exists: its automatic name
        // would take one of them.
        char name[OBJ_NAME_SIZE];
        importobjects_unique_name(r.owner, OBJ_GROUP, name);
        if (!objects_add_group(object_settings().group_templatename.c_str(), id))
            continue;
        objname_set(find_group(id)->name, name);
        // Recorded under the file's name, because the polygons refer to that one. If "Roof" is
        // taken and the group becomes "Roof1", the owner "Roof" still leads to it.
        importobjects_add_name(OBJ_GROUP, id, r.owner);
        ++made;
    }
    // Planes.
    for (const IMPORTOBJ_REC& r : g_staged) {
        int group = -1;
        if (!r.fitted || r.kind != IMPORT_POLYGON || !importobjects_find_name(OBJ_GROUP, r.owner, group))
            continue;
        const std::vector<PNT2D> pts = plan_points(r);
        char name[OBJ_NAME_SIZE];
        importobjects_unique_name(r.name, OBJ_PLANE, name);
        int id = -1;
        if (!objects_add_plane(static_cast<int>(pts.size()), pts.data(), id))
            continue;
        PLANEOBJ_REC* p = find_plane(id);
        objname_set(p->name, name);
        p->owner_group = group;
        p->slope = r.slope;
        p->slope_direction = r.direction;
        p->elevation = r.elevation;
        importobjects_add_name(OBJ_PLANE, id, r.name);
        ++made;
    }
    // Cutouts and details on the planes they name.
    for (int kind : {IMPORT_HOLE, IMPORT_DETAIL}) {
        for (const IMPORTOBJ_REC& r : g_staged) {
            int plane = -1;
            if (!r.fitted || r.kind != kind || !importobjects_find_name(OBJ_PLANE, r.owner, plane))
                continue;
            const std::vector<PNT2D> pts = plan_points(r);
            int id = -1;
            char name[OBJ_NAME_SIZE];
            importobjects_unique_name(r.name, kind == IMPORT_HOLE ? OBJ_HOLE : OBJ_DETAIL, name);
            if (kind == IMPORT_HOLE) {
                if (!objects_add_hole(static_cast<int>(pts.size()), pts.data(), id))
                    continue;
                HOLEOBJ_REC* h = find_hole(id);
                objname_set(h->name, name);
                h->owner_plane = plane;
            } else {
                if (pts.size() < 2 || !objects_add_detail(2, pts.data(), id))
                    continue;
                DETAILOBJ_REC* d = find_detail(id);
                objname_set(d->name, name);
                d->owner_plane = plane;
                d->detail_material = r.detail_material;
            }
            ++made;
        }
    }
    return made;
}

int importobjects_fn(HWND window)
{
    if (!project_flags().project_open) {
        show_stringmsg(MSG_NO_PROJECT, nullptr);
        return 0;
    }
    if (importobjects_dlg(window) != 1)
        return 0;
    importobjects_free();
    importobjects_free_names();
    objects_grouptemplate_default();

    // A reference into the program settings: the preview is switched off for the dialog and
    // restored before the result is tested, so cancelling restores it as well.
    int& preview = program_settings().windows.preview_show;
    const int saved_preview = preview;
    preview = 0;
    const int chosen = run_opendlg_dialog(window, OPENDLG_OBJECTS);
    preview = saved_preview;
    if (chosen != 1)
        return 0;
    const PROJECT_STATE& ps = project_state();
    return importobjects_from_file(resolve_ci(ps.chosen_dir + ps.chosen_name + ".XML"),
                                   object_settings().importobjects_xmlfileformat);
}

// Formats 1 and 2 read the aerial report, 2 with y negated; other values read a polygon file.
// Returns 1 once at least one item could be fitted, even if creation then skips some of them.
int importobjects_from_file(const std::string& path, int format)
{
    importobjects_free();
    importobjects_free_names();
    const bool aerial = format == 1 || format == 2;
    if (aerial) {
        // No message is needed here, since the aerial reader reports its own failures; the polygon
        // reader leaves that to the branch below.
        if (!importobjects_geomni_create(path.c_str(), format == 2 ? 1 : 0))
            return 0;
    } else if (!importobjects_read_polygonfile(path.c_str())) {
        show_stringmsg(MSG_OPEN_FILE, path.c_str());
        return 0;
    }
    bool any = false;
    for (IMPORTOBJ_REC& r : g_staged) {
        r.fitted = importobjects_fit_plane(r.kind, aerial ? 0 : 1, r.points, r.slope, r.direction, r.elevation) == 1;
        any = any || r.fitted;
    }
    if (!any) {
        importobjects_free();
        show_message("The file holds no roof faces to import.");
        return 0;
    }
    // Placing waits until the whole list is fitted, because the shift comes from the bounds of the
    // fitted items together.
    importobjects_place();
    importobjects_create();
    importobjects_free();
    importobjects_free_names();
    project_changed();
    giline_fill_objects();
    giline_select_object();
    // A single checkpoint, taken after the objects exist, covers the whole import.
    project_checkpoint(IMPORTOBJECTS_COMMAND);
    redraw_view(1, 1);
    return 1;
}
