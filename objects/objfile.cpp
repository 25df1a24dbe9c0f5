// The objects file and the group-template files: XML text through the
// program's XML line layer, one element a line.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "planview/bars/opendlg.h"
#include "planview/bars/previewlist.h"
#include "model/dirs.h"
#include "model/message.h"
#include "model/numtext.h"
#include "model/shellhooks.h"
#include "model/recfile.h"
#include "model/settings.h"
#include "model/savetx.h"
#include "model/xmlline.h"
#include "objects/grouptemplate.h"
#include "objects/objfile.h"
#include "objects/objlists.h"
#include "objects/objmodes.h"
#include "objects/objnames.h"
#include "objects/objsettings.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace {

// Objects files that exist but could not be read: the project's file is
// not written over while it is one of them, so that its objects are not
// replaced by the empty set the failed read left.
std::set<std::string> g_unreadable;

int to_int(const std::string& text) { return c_atoi(text); }
double to_real(const std::string& text) { return c_atof(text); }

// A directory of that name counts as existing too; open_existing then refuses it, so a directory
// in place of the file is treated as unreadable and not as missing.
bool file_exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Opens an existing file for reading; null when it cannot be (a directory
// of that name cannot be read either).
FILE* open_existing(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return nullptr;
    return xml_open(path.c_str(), 0);
}

// ---- Coverage elements, shared by GroupObject and GroupObjectTemplate ----

struct CoverageField {
    // Matched exactly against the tag name on reading and written as the tag on saving, so both
    // sides of the file format hang on this one string.
    const char* element;
    // A row sets either i or r. The code tests i alone and otherwise goes through r, so a row with
    // neither would dereference a null member pointer.
    std::int32_t GROUPTEMPLATE_REC::*i = nullptr;
    double GROUPTEMPLATE_REC::*r = nullptr;
};

// Row order is the order in which the elements are written; reading looks them up by name and
// accepts them in any order. A real field needs nullptr in the second place so that its pointer
// lands in r. A row added here is at once saved and loaded for both groups and templates.
const CoverageField COVERAGE_FIELDS[] = {
    {"GroupObjectCoverageType", &GROUPTEMPLATE_REC::coverage_type},
    {"GroupObjectMetalPanelMaterialID", &GROUPTEMPLATE_REC::metalpanel_material},
    {"GroupObjectMetalPanelWidth", nullptr, &GROUPTEMPLATE_REC::metalpanel_width},
    {"GroupObjectMetalPanelLength", nullptr, &GROUPTEMPLATE_REC::metalpanel_length},
    {"GroupObjectTileShingleMaterialID", &GROUPTEMPLATE_REC::tileshingle_material},
    {"GroupObjectTileShingleWasteFactor", nullptr, &GROUPTEMPLATE_REC::tileshingle_waste},
    {"GroupObjectOverlap", nullptr, &GROUPTEMPLATE_REC::overlap},
    {"GroupObjectOverlapMaterialID", &GROUPTEMPLATE_REC::overlap_material},
    {"GroupObjectSubstrateMaterialID", &GROUPTEMPLATE_REC::substrate_material},
    {"GroupObjectFlatSheetMaterialID", &GROUPTEMPLATE_REC::flatsheet_material},
    {"GroupObjectGridOrientation", &GROUPTEMPLATE_REC::grid_orientation},
    {"GroupObjectPartialPanelType", &GROUPTEMPLATE_REC::partial_type},
    {"GroupObjectPanelSequenceType", &GROUPTEMPLATE_REC::sequence_type},
    {"GroupObjectClipMaterialID", &GROUPTEMPLATE_REC::clip_material},
    {"GroupObjectClipAmount", nullptr, &GROUPTEMPLATE_REC::clip_amount},
    {"GroupObjectFastenerMaterialID", &GROUPTEMPLATE_REC::fastener_material},
    {"GroupObjectFastenerAmount", nullptr, &GROUPTEMPLATE_REC::fastener_amount},
    {"GroupObjectFastenerUnitOfMeasure", &GROUPTEMPLATE_REC::fastener_unit},
};

int write_coverage(FILE* f, int level, const GROUPTEMPLATE_REC& c)
{
    // Results are gathered with &=, which does not short-circuit: the remaining rows are still
    // written after one fails, and the failure stays in ok.
    int ok = 1;
    for (const CoverageField& field : COVERAGE_FIELDS)
        ok &= field.i ? xml_int_element(f, level, field.element, c.*field.i)
                      : xml_real_element(f, level, field.element, c.*field.r);
    return ok;
}

// 1 when the element named a coverage field (and it was taken).
int read_coverage(const std::string& name, const std::string& text, GROUPTEMPLATE_REC& c)
{
    // A linear search by exact name. An element that occurs twice overwrites the first value, and
    // values are stored as read; objects_load_group applies its limits afterwards.
    for (const CoverageField& field : COVERAGE_FIELDS) {
        if (name == field.element) {
            if (field.i)
                c.*field.i = to_int(text);
            else
                c.*field.r = to_real(text);
            return 1;
        }
    }
    return 0;
}

// Taking the array by reference fixes its size at compile time, so only a full name field can be
// passed; objname_set cuts longer text to OBJ_NAME_LEN.
void set_name(char (&name)[OBJ_NAME_SIZE], const std::string& text) { objname_set(name, text.c_str()); }

// ---- Polygons ----

void write_polygon(FILE* f, const char* element, int level, int count, const PNT2D* points, int& ok)
{
    // ok is the caller's running result and is only ever lowered here, so one flag covers a whole
    // record and its polygon.
    ok &= xml_start_tag(f, level, element, 0);
    for (int i = 0; i < count; ++i) {
        // The attribute list takes plain character pointers, so the three texts need named strings
        // that outlive the call. The id is the array index, which lets the reader restore the
        // point order.
        std::string id = xml_int_to_str(i), x = xml_real_to_str(points[i].x), y = xml_real_to_str(points[i].y);
        ok &= xml_start_tag(f, level + 1, "Point", 1, {{"id", id.c_str()}, {"x", x.c_str()}, {"y", y.c_str()}});
    }
    ok &= xml_end_tag(f, level, element);
}

}  // namespace

int objects_write_polygon(FILE* f, const char* element, int level, int count, const PNT2D* points)
{
    // Starts a result of its own, for callers that have no running ok to pass in.
    int ok = 1;
    write_polygon(f, element, level, count, points, ok);
    return ok;
}

// The polygon's start tag must have been read already. Lines are taken up to and including the
// matching end tag, and points must have room for as many entries as the kind's limit.
int objects_read_polygon(FILE* f, int kind, int& count, PNT2D* points)
{
    // A kind other than plane or hole is read as a detail. The names must equal those the save
    // routines pass to write_polygon, otherwise the loop would run past the polygon to the end of
    // the file.
    const char* end_name = kind == OBJ_PLANE ? "PlaneObjectPolygon"
                           : kind == OBJ_HOLE ? "HoleObjectPolygon"
                                              : "DetailObjectPolygon";
    const int limit = kind == OBJ_DETAIL ? OBJ_DETAIL_POINTS : OBJ_MAX_POINTS;
    // Points by id: a repeated id replaces the earlier point; the polygon is
    // the points in id order without gaps.
    std::map<int, PNT2D> by_id;
    XML_LINE_KIND lk;
    std::string name, attrs, text;
    int end = 0;
    for (;;) {
        xml_read_line(f, lk, name, attrs, text, end);
        // The end of the file stops the loop as well, so a polygon without its end tag yields the
        // points read so far.
        if (end || (lk == XML_END && name == end_name))
            break;
        if (lk != XML_ELEMENT || name != "Point")
            continue;
        bool has_id = false;
        int id = -1;
        // Begins afresh for each Point, so a missing x or y keeps its initial value and does not
        // inherit the one from the point before.
        PNT2D p{};
        std::string an, av;
        for (int n = 0; xml_get_attr(attrs, n, an, av); ++n) {
            if (an == "id") {
                has_id = true;
                id = to_int(av);
            } else if (an == "x") {
                p.x = to_real(av);
            } else if (an == "y") {
                p.y = to_real(av);
            }
        }
        // Keys are confined to 0..limit-1, so the map can never hold more than limit points and
        // the copy below stays inside the caller's array. A Point without an id is dropped.
        if (has_id && id >= 0 && id < limit)
            by_id[id] = p;
    }
    // The map iterates in rising key order, which closes gaps: ids 0, 5 and 2 come out as points
    // 0, 1 and 2, taken from ids 0, 2 and 5, with count 3.
    count = 0;
    for (auto& [id, p] : by_id)
        points[count++] = p;
    return 1;
}

namespace {

// Reads lines up to end_name; f(name, text) takes one-line elements and
// polygon(start name) hands polygon start tags over.
template <class Element, class Polygon>
void read_element(FILE* f, const char* end_name, Element element, Polygon polygon)
{
    XML_LINE_KIND lk;
    std::string name, attrs, text;
    int end = 0;
    for (;;) {
        // A callback may read on from the same file, as objects_read_polygon does; the loop then
        // resumes after the nested end tag. If polygon ignores a start tag, the lines nested in it
        // pass through this loop and its one-line elements reach element.
        xml_read_line(f, lk, name, attrs, text, end);
        if (end || (lk == XML_END && name == end_name))
            return;
        if (lk == XML_ELEMENT)
            element(name, text);
        else if (lk == XML_START)
            polygon(name);
    }
}

// Callers use the returned pointer only as a success test and address the record by index, since a
// pointer into the vector would not survive its next growth.
template <class Rec>
Rec* append_rec(std::vector<Rec>& list, const char* routine)
{
    try {
        list.emplace_back();
    } catch (const std::bad_alloc&) {
        show_stringmsg(MSG_OUT_OF_MEMORY, routine);
        return nullptr;
    }
    return &list.back();
}

// Used when a record could not be appended: the element's lines are still consumed, so the file
// stands after the end tag just as it does after a successful load.
void skip_element(FILE* f, const char* end_name)
{
    read_element(f, end_name, [](const std::string&, const std::string&) {}, [](const std::string&) {});
}

// One plane, hole or detail element: the record is appended at once (with
// its defaults), filled by element(name, text) and its polygon, then put
// in place with its bounding box.
template <class Rec, class Element>
int load_member(FILE* f, std::vector<Rec>& list, Rec rec, int kind, const char* routine, const char* end_name,
                const char* polygon_name, Element element)
{
    // rec is the caller's set of defaults, taken by value and filled on the side; the appended
    // entry is only a reserved place until the end of this function.
    if (!append_rec(list, routine)) {
        skip_element(f, end_name);
        return 0;
    }
    const std::size_t index = list.size() - 1;
    read_element(f, end_name, [&](const std::string& n, const std::string& t) { element(rec, n, t); },
                 [&](const std::string& n) {
                     // Only the polygon name belonging to this kind is accepted. The reader resets
                     // count, so a second polygon in the same element replaces the first.
                     if (n == polygon_name)
                         objects_read_polygon(f, kind, rec.count, rec.points.data());
                 });
    // The box is not stored in the file and has to be derived once the final points are known.
    // Without points it stays at the OBJ_BOX defaults.
    rec.box = polygon_extents(rec.count, rec.points.data());
    list[index] = rec;
    return 1;
}

}  // namespace

int objects_load_plane(FILE* f)
{
    PLANEOBJ_REC defaults;
    set_name(defaults.name, "PLANE");
    // A plane whose element carries no PlaneObjectSlope takes the slope from the program's object
    // settings at the time of loading.
    defaults.slope = object_settings().defaultslope;
    return load_member(f, object_lists().planes, defaults, OBJ_PLANE, "objects_load_plane", "PlaneObject",
                       "PlaneObjectPolygon", [](PLANEOBJ_REC& rec, const std::string& n, const std::string& t) {
                           // The tag names must match those in objects_save_planes. A name not in
                           // this chain is ignored and leaves the record as it was.
                           if (n == "PlaneObjectID") rec.id = to_int(t);
                           else if (n == "PlaneObjectOwnerGroupID") rec.owner_group = to_int(t);
                           else if (n == "PlaneObjectName") set_name(rec.name, t);
                           else if (n == "PlaneObjectSlope") rec.slope = to_real(t);
                           else if (n == "PlaneObjectSlopeDirection") rec.slope_direction = to_real(t);
                           else if (n == "PlaneObjectElevation") rec.elevation = to_real(t);
                           else if (n == "PlaneObjectPartialPanelType") rec.partial_type = to_int(t);
                           else if (n == "PlaneObjectPartialPanelOffset") rec.partial_offset = to_real(t);
                           else if (n == "PlaneObjectPanelSequenceType") rec.sequence_type = to_int(t);
                           else if (n == "PlaneObjectPanelSequenceIndex") rec.sequence_index = to_int(t);
                           else if (n == "PlaneObjectTileOffset") rec.tile_offset = to_real(t);
                           // This runs after every one-line element, not just after the type
                           // itself. A PlaneObjectPartialPanelType of 7, for example, is 0 again
                           // before the next line is read; 0 to 5 are kept.
                           if (rec.partial_type < 0 || rec.partial_type > 5)
                               rec.partial_type = 0;
                           // The same rule with the range 0 to 2, so a sequence type of 3 becomes
                           // 0.
                           if (rec.sequence_type < 0 || rec.sequence_type > 2)
                               rec.sequence_type = 0;
                       });
}

int objects_load_hole(FILE* f)
{
    HOLEOBJ_REC defaults;
    set_name(defaults.name, "CUTOUT");
    return load_member(f, object_lists().holes, defaults, OBJ_HOLE, "objects_load_hole", "HoleObject",
                       "HoleObjectPolygon", [](HOLEOBJ_REC& rec, const std::string& n, const std::string& t) {
                           // The owner is stored as a bare id without looking for the plane, so a
                           // hole may stand before its plane in the file.
                           if (n == "HoleObjectID") rec.id = to_int(t);
                           else if (n == "HoleObjectOwnerPlaneID") rec.owner_plane = to_int(t);
                           else if (n == "HoleObjectName") set_name(rec.name, t);
                       });
}

int objects_load_detail(FILE* f)
{
    DETAILOBJ_REC defaults;
    set_name(defaults.name, "DETAIL");
    return load_member(f, object_lists().details, defaults, OBJ_DETAIL, "objects_load_detail", "DetailObject",
                       "DetailObjectPolygon", [](DETAILOBJ_REC& rec, const std::string& n, const std::string& t) {
                           // As with holes, the owner plane need not be loaded yet. OBJ_DETAIL
                           // above also selects the smaller point limit in objects_read_polygon.
                           if (n == "DetailObjectID") rec.id = to_int(t);
                           else if (n == "DetailObjectOwnerPlaneID") rec.owner_plane = to_int(t);
                           else if (n == "DetailObjectDetailMaterialID") rec.detail_material = to_int(t);
                           else if (n == "DetailObjectName") set_name(rec.name, t);
                       });
}

int objects_load_group(FILE* f)
{
    auto& list = object_lists().groups;
    // A group has neither points nor a box, which load_member requires, so the same steps are
    // written out here: reserve a place, fill a local record, store it by index.
    if (!append_rec(list, "objects_load_group")) {
        skip_element(f, "GroupObject");
        return 0;
    }
    const std::size_t index = list.size() - 1;
    GROUPOBJ_REC rec;
    set_name(rec.name, "GROUP");
    read_element(
        f, "GroupObject",
        [&](const std::string& n, const std::string& t) {
            // Only what is neither id nor name is offered to the coverage table; its result is not
            // needed, because an unknown element is simply passed over.
            if (n == "GroupObjectID") rec.id = to_int(t);
            else if (n == "GroupObjectName") set_name(rec.name, t);
            else read_coverage(n, t, rec.coverage);
        },
        [](const std::string&) {});
    GROUPTEMPLATE_REC& c = rec.coverage;
    // The coverage limits are applied once, after the end tag, so elements missing from the file
    // are covered too: the record's defaults go through the same checks.
    if (c.coverage_type != 0 && c.coverage_type != 1)
        c.coverage_type = 0;
    // Negative amounts are raised to zero, so a waste factor of -0.25 loads as 0, while zero and
    // positive values pass unchanged.
    c.tileshingle_waste = std::max(c.tileshingle_waste, 0.0);
    c.overlap = std::max(c.overlap, 0.0);
    c.clip_amount = std::max(c.clip_amount, 0.0);
    c.fastener_amount = std::max(c.fastener_amount, 0.0);
    if (c.grid_orientation != 0 && c.grid_orientation != 1)
        c.grid_orientation = 0;
    // The same ranges as for a plane in objects_load_plane; they have to stay equal, since
    // objects_group_push_partialtype and objects_group_push_sequence copy these values into
    // planes.
    if (c.partial_type < 0 || c.partial_type > 5)
        c.partial_type = 0;
    if (c.sequence_type < 0 || c.sequence_type > 2)
        c.sequence_type = 0;
    // Units 0 to 4 are kept; a 5 or a negative number falls back to 0.
    if (c.fastener_unit < 0 || c.fastener_unit > 4)
        c.fastener_unit = 0;
    list[index] = rec;
    return 1;
}

int objects_save_groups(FILE* f)
{
    // Groups stand at level 1 below the root, and their fields at level 2. A failed write does not
    // end the loop; it only clears ok, which objects_save then uses to reject the whole file.
    int ok = 1;
    for (const auto& g : object_lists().groups) {
        ok &= xml_start_tag(f, 1, "GroupObject", 0);
        ok &= xml_int_element(f, 2, "GroupObjectID", g.id);
        ok &= xml_text_element(f, 2, "GroupObjectName", g.name);
        ok &= write_coverage(f, 2, g.coverage);
        ok &= xml_end_tag(f, 1, "GroupObject");
    }
    return ok;
}

int objects_save_planes(FILE* f)
{
    // Every field that load_member's callback understands is written under the same name. The
    // bounding box is left out because it is recomputed on loading.
    int ok = 1;
    for (const auto& p : object_lists().planes) {
        ok &= xml_start_tag(f, 1, "PlaneObject", 0);
        ok &= xml_int_element(f, 2, "PlaneObjectID", p.id);
        ok &= xml_int_element(f, 2, "PlaneObjectOwnerGroupID", p.owner_group);
        ok &= xml_text_element(f, 2, "PlaneObjectName", p.name);
        ok &= xml_real_element(f, 2, "PlaneObjectSlope", p.slope);
        ok &= xml_real_element(f, 2, "PlaneObjectSlopeDirection", p.slope_direction);
        ok &= xml_real_element(f, 2, "PlaneObjectElevation", p.elevation);
        ok &= xml_int_element(f, 2, "PlaneObjectPartialPanelType", p.partial_type);
        ok &= xml_real_element(f, 2, "PlaneObjectPartialPanelOffset", p.partial_offset);
        ok &= xml_int_element(f, 2, "PlaneObjectPanelSequenceType", p.sequence_type);
        ok &= xml_int_element(f, 2, "PlaneObjectPanelSequenceIndex", p.sequence_index);
        ok &= xml_real_element(f, 2, "PlaneObjectTileOffset", p.tile_offset);
        // Takes ok by reference, unlike the element writers around it, which return their result.
        write_polygon(f, "PlaneObjectPolygon", 2, p.count, p.points.data(), ok);
        ok &= xml_end_tag(f, 1, "PlaneObject");
    }
    return ok;
}

int objects_save_holes(FILE* f)
{
    int ok = 1;
    for (const auto& h : object_lists().holes) {
        ok &= xml_start_tag(f, 1, "HoleObject", 0);
        ok &= xml_int_element(f, 2, "HoleObjectID", h.id);
        ok &= xml_int_element(f, 2, "HoleObjectOwnerPlaneID", h.owner_plane);
        ok &= xml_text_element(f, 2, "HoleObjectName", h.name);
        // This name is also the end tag objects_read_polygon waits for with OBJ_HOLE, so the two
        // have to be changed together.
        write_polygon(f, "HoleObjectPolygon", 2, h.count, h.points.data(), ok);
        ok &= xml_end_tag(f, 1, "HoleObject");
    }
    return ok;
}

int objects_save_details(FILE* f)
{
    int ok = 1;
    for (const auto& d : object_lists().details) {
        ok &= xml_start_tag(f, 1, "DetailObject", 0);
        ok &= xml_int_element(f, 2, "DetailObjectID", d.id);
        ok &= xml_int_element(f, 2, "DetailObjectOwnerPlaneID", d.owner_plane);
        ok &= xml_int_element(f, 2, "DetailObjectDetailMaterialID", d.detail_material);
        ok &= xml_text_element(f, 2, "DetailObjectName", d.name);
        // Must agree with the name objects_read_polygon uses for kinds other than plane and hole.
        write_polygon(f, "DetailObjectPolygon", 2, d.count, d.points.data(), ok);
        ok &= xml_end_tag(f, 1, "DetailObject");
    }
    return ok;
}

int objects_save(int to_project, int slot)
{
    // The slot becomes a single digit in the file name, hence 0 to 9. It is not looked at when the
    // project's own file is written.
    if (!to_project && (slot < 0 || slot > 9))
        return 0;
    const std::string path = to_project ? objects_file_path() : objects_undofile_path(slot);
    // The set holds names as resolve_ci returned them in objects_load, so the path goes through
    // the same call before the comparison. Undo copies are not held back by the mark.
    if (to_project && g_unreadable.count(resolve_ci(path))) {
        show_message("ERROR: The Objects file could not be read and is not overwritten.");
        return 0;
    }
    // The file is written whole and then put in the place of the old one,
    // with the rest of the project when it is being saved.
    SaveScope save(path_dir(path));
    // The name returned here is the one to write to, not path itself. Each begin_file is paired
    // with an end_file on the same path, whose flag tells whether the written file is good.
    const std::string out = save.begin_file(path);
    FILE* f = xml_open(out.c_str(), 2);
    if (!f) {
        save.end_file(path, false);
        save.finish();
        show_message("ERROR: Could not open Objects file.");
        return 0;
    }
    // The setting takes no file argument, so it is made again before each write and not relied on
    // from an earlier writer.
    xml_set_decimals(10);
    int ok = xml_prolog(f, 0);
    // Owners come before what they own: groups, planes, then holes and details. The loader does
    // not depend on this order.
    ok &= xml_start_tag(f, 0, "VantrelObjects", 0);
    ok &= objects_save_groups(f);
    ok &= objects_save_planes(f);
    ok &= objects_save_holes(f);
    ok &= objects_save_details(f);
    ok &= xml_end_tag(f, 0, "VantrelObjects");
    // Buffered output can fail as late as the close, so the close result counts towards the
    // verdict passed to end_file.
    const bool closed = xml_close(f) == 0;
    save.end_file(path, ok && closed);
    if (!ok) {
        save.finish();
        show_message("ERROR: Could not write Objects file.");
        return 0;
    }
    if (!closed || !save.finish()) {
        if (closed)
            show_message("ERROR: Could not write Objects file.");
        return 0;
    }
    return 1;
}

namespace {

// Reads an objects file into the lists. With report 1 a file that exists
// but cannot be read is reported and marked, so that the project's file
// is not written over; the preview of another project reads quietly.
int load_objects_file(const std::string& file, int report)
{
    // Emptied before anything else, so a missing or unreadable file leaves an empty set and never
    // the objects of the previous load.
    objects_free();
    if (!file_exists(file)) {
        // With the file gone there is nothing left to protect, so the mark is lifted and the next
        // save may create it.
        if (report)
            g_unreadable.erase(file);
        return 1;
    }
    FILE* f = open_existing(file);
    if (!f) {
        if (report) {
            note_read_failure(file);
            show_message("ERROR: Could not read Objects file.");
            g_unreadable.insert(file);
        }
        // The result is 1 even though nothing was read; the failure lives on in g_unreadable,
        // which makes objects_save refuse the project's file.
        return 1;
    }
    XML_LINE_KIND lk;
    std::string name, attrs, text;
    int end = 0;
    for (;;) {
        xml_read_line(f, lk, name, attrs, text, end);
        if (end)
            break;
        // Only start tags matter at this level. The root tag matches none of the names below and
        // is passed over, and each loader consumes its own element up to the end tag.
        if (lk != XML_START)
            continue;
        if (name == "PlaneObject")
            objects_load_plane(f);
        else if (name == "HoleObject")
            objects_load_hole(f);
        else if (name == "DetailObject")
            objects_load_detail(f);
        else if (name == "GroupObject")
            objects_load_group(f);
    }
    // The loop ends alike on the end of the file and on a read error, and only the stream's error
    // flag tells them apart. It must be asked before xml_close, which ends the life of the stream.
    const bool failed = std::ferror(f) != 0;
    xml_close(f);
    if (report) {
        if (failed) {
            show_message("ERROR: Could not read Objects file.");
            g_unreadable.insert(file);
        } else {
            // A complete read lifts an earlier mark, so the project's file can be saved again.
            g_unreadable.erase(file);
        }
    }
    set_currentobject(-1, OBJ_NONE);
    return 1;
}

}  // namespace

int objects_load(int from_path, const char* path)
{
    // from_path with a null path falls back to the project's file. The resolved name is what gets
    // stored in g_unreadable, in the form objects_save looks up.
    return load_objects_file(resolve_ci(from_path && path ? std::string(path) : objects_file_path()), 1);
}

int readin_previewobjects(const char* project_dir, double& xmin, double& ymin, double& xmax, double& ymax)
{
    // The open project's objects and its current object are set aside
    // while the other project's file is read.
    int current_id = -1, current_kind = OBJ_NONE;
    // Read before the swap, because the current object is part of the struct that is about to be
    // parked.
    get_currentobject(current_id, current_kind);
    // load_objects_file begins with objects_free, which empties only the active lists; parking
    // keeps the open project's objects out of its reach. Every path from here must get to the
    // restoring swap below.
    objects_swap_lists(0);
    load_objects_file(resolve_ci(path_join(project_dir ? project_dir : "", OBJECTS_FILE)), 0);
    int any = 0;
    auto& l = object_lists();
    auto add_outline = [&](const auto& r) {
        for (int i = 0; i < r.count; ++i) {
            const PNT2D& a = r.points[i];
            // The modulo closes the outline: with 4 points, i = 3 joins point 3 to point 0.
            const PNT2D& b = r.points[(i + 1) % r.count];
            addto_previewlist(0, program_settings().colors.outline, a, b, PNT2D{});
        }
        // The first outline sets the extents outright, so whatever the caller's variables held
        // does not leak in. If nothing is found they keep their old values.
        if (!any) {
            xmin = r.box.xmin;
            ymin = r.box.ymin;
            xmax = r.box.xmax;
            ymax = r.box.ymax;
        } else {
            xmin = std::min(xmin, r.box.xmin);
            ymin = std::min(ymin, r.box.ymin);
            xmax = std::max(xmax, r.box.xmax);
            ymax = std::max(ymax, r.box.ymax);
        }
        any = 1;
    };
    // Details are loaded along with the rest but neither drawn nor counted in the extents.
    for (const auto& p : l.planes)
        add_outline(p);
    for (const auto& h : l.holes)
        add_outline(h);
    // Drops the other project's lists and brings the parked ones back.
    objects_swap_lists(1);
    set_currentobject(current_id, current_kind);
    return any;
}

// ---- Group templates ----

int objects_grouptemplate_save(const char* path, const GROUPTEMPLATE_REC& rec)
{
    FILE* f = xml_open(path, 1);
    if (!f) {
        show_message("ERROR(objects_grouptemplate_save): Could not open file.");
        return 0;
    }
    xml_set_decimals(10);
    int ok = xml_prolog(f, 0);
    ok &= xml_start_tag(f, 0, "GroupObjectTemplate", 0);
    ok &= write_coverage(f, 1, rec);
    ok &= xml_end_tag(f, 0, "GroupObjectTemplate");
    // The close stands first in the condition so that it also runs when ok is 0; the other way
    // round, a failed write would leave the file open.
    return (xml_close(f) == 0 && ok) ? 1 : 0;
}

int objects_grouptemplate_load(const char* path, GROUPTEMPLATE_REC& rec)
{
    // Set before any return can happen, so rec is usable in every outcome, and elements absent
    // from the file keep their default.
    rec = grouptemplate_defaults();
    const std::string file = resolve_ci(path ? path : "");
    if (!file_exists(file)) {
        // A missing template is created with the defaults. Whether that succeeds does not change
        // the result, since rec already holds them.
        objects_grouptemplate_save(path, rec);
        return 1;
    }
    // A template that exists but cannot be read is reported and left as it
    // is: the defaults are used without writing over it.
    const std::string unreadable = "ERROR: Could not read group template " + file + ".";
    FILE* f = open_existing(file);
    if (!f) {
        show_message(unreadable.c_str());
        return 1;
    }
    XML_LINE_KIND lk;
    std::string name, attrs, text;
    int end = 0;
    // Coverage elements count only after the template's own start tag. A file with another root
    // therefore changes nothing and leaves the defaults.
    bool inside = false;
    for (;;) {
        xml_read_line(f, lk, name, attrs, text, end);
        if (end || (lk == XML_END && name == "GroupObjectTemplate"))
            break;
        if (lk == XML_START && name == "GroupObjectTemplate")
            inside = true;
        else if (inside && lk == XML_ELEMENT)
            read_coverage(name, text, rec);
    }
    // Values taken before a read error are discarded, so the caller gets the plain defaults and
    // not a mixture. The flag has to be read before the close.
    if (std::ferror(f)) {
        rec = grouptemplate_defaults();
        show_message(unreadable.c_str());
    }
    xml_close(f);
    return 1;
}

// ---- Paths and undo copies ----

std::string objects_file_path() { return project_file_path(OBJECTS_FILE); }

std::string objects_undofile_path(int slot)
{
    // Slot 3 gives OBJECTS.OB3. The arithmetic holds for one digit only (slot 10 would give a
    // colon), so objects_save and objects_delete_undofile check the slot first.
    return path_join(project_tmp_path(), std::string("OBJECTS.OB") + static_cast<char>('0' + slot));
}

int objects_delete_undofile(int slot)
{
    if (slot < 0 || slot > 9)
        return 0;
    std::string path = resolve_ci(objects_undofile_path(slot));
    // A copy that is not there is no error: the result 1 says only that the slot was in range.
    if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES)
        retry_remove(path.c_str());
    return 1;
}

// ---- Start-up ----

void objects_install()
{
    // The first use of object_lists() makes this call too, so the name check is set up even if the
    // lists are touched before this function runs.
    objects_install_namecheck();
    objects_install_settings();
    install_object_modes();
    OBJECT_STORE store;
    store.save = objects_save;
    store.load = objects_load;
    store.delete_undofile = objects_delete_undofile;
    // Hands out copies of the names, so the caller's vector stays valid when groups are later
    // deleted or reloaded.
    store.group_names = [] {
        std::vector<std::string> names;
        for (const GROUPOBJ_REC& g : object_lists().groups)
            names.emplace_back(g.name);
        return names;
    };
    // A closed project's unreadable file is read again when it is opened.
    store.free = [] {
        objects_free();
        g_unreadable.clear();
    };
    install_object_store(store);
    install_objects_startdir([] {
        int use_path = 0;
        std::string directory;
        // The stored directory is used only when use_path is exactly 1; any other value gives an
        // empty string.
        get_importobjects_path(use_path, directory);
        return use_path == 1 ? directory : std::string();
    });
}
