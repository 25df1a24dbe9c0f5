/*
 * Reads roof geometry from an XML file into one shared data set and hands out its polygons and
 * typed edge segments by index. geomni_xml_data_initialize drives the work: each line goes to the
 * handler for its tag, which appends an entry, while a READ_STATE remembers the enclosing roof,
 * face and section. The entries refer to each other by id text, so a validity check follows the
 * reading, and then names are given and segments built. A failed check empties the data set. The
 * getters at the end therefore need a successful read before them.
 */
#include "objects/aerial.h"

#include <cstdio>
#include <cstring>

#include "model/message.h"
#include "model/numtext.h"
#include "model/xmlline.h"
#include "objects/objnames.h"
#include "platform/paths.h"

namespace {

// Shared by everything below. The find functions return pointers into its vectors, which hold just
// until that vector grows or the data is freed.
AERIAL_DATA g_data;

// What one read keeps while it goes through the file.
struct READ_STATE {
    // The flags follow the start and end tags; the two ids are not cleared by an end tag, so the
    // handlers test in_roof before they use roof_id.
    bool in_roof = false, in_holes = false, in_lines = false, in_points = false;
    std::string roof_id, face_id;
    int reverse_y = 0;
};

std::string trimmed(std::string_view text)
{
    // Text of nothing but blanks gives an empty string.
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// The comma-separated fields of a text, trimmed.
std::vector<std::string> fields(const std::string& text)
{
    // Empty fields are kept so that positions stay right: "A, B," gives "A", "B" and "". An empty
    // text gives one empty field.
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        out.push_back(trimmed(std::string_view(text).substr(start, comma == std::string::npos ? std::string::npos
                                                                                                 : comma - start)));
        if (comma == std::string::npos)
            return out;
        start = comma + 1;
    }
}

// The line ids of a path (empty elements left out).
std::vector<std::string> path_ids(const std::string& path)
{
    std::vector<std::string> ids;
    for (std::string& f : fields(path))
        if (!f.empty())
            ids.push_back(std::move(f));
    return ids;
}

// The attributes of a tag by name; a name given twice keeps its first value.
struct ATTRS {
    std::vector<std::pair<std::string, std::string>> list;
    // The pointer leads into list and is valid as long as this ATTRS lives; null means that the
    // attribute is absent, which differs from an empty value.
    const std::string* get(const char* name) const
    {
        for (const auto& [n, v] : list)
            if (n == name)
                return &v;
        return nullptr;
    }
};

ATTRS parse_attrs(const std::string& text)
{
    ATTRS a;
    std::string name, value;
    // xml_get_attr returns 0 for the first index past the last attribute, which ends the loop.
    for (int n = 0; xml_get_attr(text, n, name, value); ++n)
        a.list.emplace_back(name, value);
    return a;
}

void on_roof(READ_STATE& st, const ATTRS& a)
{
    // A new roof also ends the faces of the one before.
    st.face_id.clear();
    const std::string* id = a.get("id");
    if (!id)
        return;
    AERIAL_ROOF r;
    r.id = *id;
    g_data.roofs.push_back(std::move(r));
    st.roof_id = *id;
}

void on_face(READ_STATE& st, const ATTRS& a)
{
    const std::string* id = a.get("id");
    if (!st.in_roof || !id)
        return;
    AERIAL_FACE f;
    f.id = *id;
    const std::string* designator = a.get("designator");
    const std::string* name = a.get("name");
    // An empty attribute counts as missing: designator="" with name="Front" gives the label
    // "Front", and with neither filled the id serves.
    f.label = designator && !designator->empty() ? *designator : name && !name->empty() ? *name : *id;
    f.roof_id = st.roof_id;
    g_data.faces.push_back(std::move(f));
    st.face_id = *id;
}

void on_polygon(READ_STATE& st, const ATTRS& a)
{
    const std::string* path = a.get("path");
    if (!st.in_roof || !path)
        return;
    AERIAL_POLYGON p;
    p.hole = st.in_holes ? 1 : 0;
    p.path = *path;
    p.face_id = st.face_id;
    // "slope" wins over "pitch" when both are given. pitch_flag tells a pitch of 0 from none at
    // all.
    const std::string* pitch = a.get("slope");
    if (!pitch)
        pitch = a.get("pitch");
    if (pitch) {
        p.pitch_flag = 1;
        p.pitch = c_atof(*pitch);
    }
    g_data.polygons.push_back(std::move(p));
}

void on_line(READ_STATE& st, const ATTRS& a)
{
    const std::string* id = a.get("id");
    const std::string* path = a.get("path");
    if (!st.in_lines || !id || !path)
        return;
    AERIAL_LINE l;
    // An empty roof_id marks a line read outside every roof; find_in offers such entries to all
    // roofs.
    l.roof_id = st.in_roof ? st.roof_id : std::string();
    l.id = *id;
    l.path = *path;
    const std::string* type = a.get("type");
    const std::string* subtype = a.get("subtype");
    l.type = type ? *type : std::string();
    // The subtype replaces the type just when a type is present; a line without one keeps an empty
    // type, and build_segments passes over it.
    if (type && subtype && iequals(*subtype, "TRANSITION"))
        l.type = "TRANSITION";
    // The path "P1, P2" gives the ends P1 and P2. Further fields are ignored, and a missing one
    // leaves its end empty for the validity check to look up.
    const std::vector<std::string> ends = fields(*path);
    l.first = ends.size() > 0 ? ends[0] : std::string();
    l.second = ends.size() > 1 ? ends[1] : std::string();
    g_data.lines.push_back(std::move(l));
}

void on_point(READ_STATE& st, const ATTRS& a)
{
    const std::string* id = a.get("id");
    const std::string* data = a.get("data");
    if (!st.in_points || !id || !data)
        return;
    AERIAL_POINT p;
    p.roof_id = st.in_roof ? st.roof_id : std::string();
    p.id = *id;
    p.data = *data;
    const std::vector<std::string> xyz = fields(*data);
    // Each coordinate is scaled by 12 and a missing one becomes 0: "1.5, 2" gives x 18, y 24, z 0,
    // and with reverse_y set y becomes -24. The data text itself is kept unscaled.
    auto field = [&](std::size_t i) { return i < xyz.size() ? c_atof(xyz[i]) * 12.0 : 0.0; };
    p.x = field(0);
    p.y = field(1);
    p.z = field(2);
    if (st.reverse_y)
        p.y = -p.y;
    g_data.points.push_back(std::move(p));
}

// Lookups: first in the roof's own list, then among the entries read
// outside every roof.
template <typename T>
const T* find_in(const std::vector<T>& list, const std::string& roof_id, const std::string& id)
{
    // Two full passes, so an entry of the roof itself wins over a roofless one with the same id
    // even when it comes later in the list.
    for (const T& e : list)
        if (e.roof_id == roof_id && e.id == id)
            return &e;
    for (const T& e : list)
        if (e.roof_id.empty() && e.id == id)
            return &e;
    return nullptr;
}
const AERIAL_LINE* find_line(const std::string& roof_id, const std::string& id)
{
    return find_in(g_data.lines, roof_id, id);
}
const AERIAL_POINT* find_point(const std::string& roof_id, const std::string& id)
{
    return find_in(g_data.points, roof_id, id);
}
// Searches by id alone, without the roof, so face ids must be unique in the whole file, while line
// and point ids may repeat from roof to roof.
const AERIAL_FACE* find_face(const std::string& id)
{
    for (const AERIAL_FACE& f : g_data.faces)
        if (f.id == id)
            return &f;
    return nullptr;
}
const AERIAL_ROOF* find_roof(const std::string& id)
{
    for (const AERIAL_ROOF& r : g_data.roofs)
        if (r.id == id)
            return &r;
    return nullptr;
}

// Returns true so that a check can show its message and fail in one statement: "return
// !check_failed(...)" yields 0.
bool check_failed(const char* what)
{
    char text[128];
    std::snprintf(text, sizeof text, "ERROR(geomni_xml_data_validitycheck): %s", what);
    show_message(text);
    return true;
}

template <typename T, typename Same>
bool has_duplicate(const std::vector<T>& list, Same same)
{
    // Starting j at i + 1 compares each pair once and no entry with itself.
    for (std::size_t i = 0; i < list.size(); ++i)
        for (std::size_t j = i + 1; j < list.size(); ++j)
            if (same(list[i], list[j]))
                return true;
    return false;
}

void give_names()
{
    for (std::size_t i = 0; i < g_data.roofs.size(); ++i) {
        // Looks just at the entries before i, which already have their final names, so the first
        // of several equal ids keeps the plain name. Faces are compared with faces alone and may
        // share a name with a roof.
        auto taken = [&](const char* name) {
            for (std::size_t j = 0; j < i; ++j)
                if (iequals(g_data.roofs[j].name, name))
                    return true;
            return false;
        };
        aerialxml_unique_name(g_data.roofs[i].id.c_str(), taken, g_data.roofs[i].name);
    }
    for (std::size_t i = 0; i < g_data.faces.size(); ++i) {
        auto taken = [&](const char* name) {
            for (std::size_t j = 0; j < i; ++j)
                if (iequals(g_data.faces[j].name, name))
                    return true;
            return false;
        };
        aerialxml_unique_name(g_data.faces[i].label.c_str(), taken, g_data.faces[i].name);
    }
}

// Turns the typed lines used by polygons into segments with coordinates. An edge shared by two
// faces is stored once, under the face whose polygon comes first. It copies face names, so
// give_names must run before it.
void build_segments()
{
    for (const AERIAL_POLYGON& poly : g_data.polygons) {
        const AERIAL_FACE* face = find_face(poly.face_id);
        if (!face)
            continue;
        for (const std::string& id : path_ids(poly.path)) {
            const AERIAL_LINE* line = find_line(face->roof_id, id);
            if (!line || line->type.empty())
                continue;
            // The ends are looked up from the face's roof, not the line's, so a line read outside
            // every roof can still meet that roof's own points.
            const AERIAL_POINT* a = find_point(face->roof_id, line->first);
            const AERIAL_POINT* b = find_point(face->roof_id, line->second);
            if (!a || !b)
                continue;
            bool known = false;
            // The same edge counts as known in either direction, but just with the same type; two
            // types on one edge give two segments. The coordinates are compared exactly, without a
            // tolerance.
            for (const AERIAL_SEGMENT& s : g_data.segments) {
                if (!iequals(s.type, line->type))
                    continue;
                const bool forward = s.x1 == a->x && s.y1 == a->y && s.z1 == a->z && s.x2 == b->x && s.y2 == b->y &&
                                     s.z2 == b->z;
                const bool backward = s.x1 == b->x && s.y1 == b->y && s.z1 == b->z && s.x2 == a->x &&
                                      s.y2 == a->y && s.z2 == a->z;
                if (forward || backward) {
                    known = true;
                    break;
                }
            }
            if (known)
                continue;
            AERIAL_SEGMENT s;
            s.type = line->type;
            std::memcpy(s.face_name, face->name, sizeof s.face_name);
            s.x1 = a->x;
            s.y1 = a->y;
            s.z1 = a->z;
            s.x2 = b->x;
            s.y2 = b->y;
            s.z2 = b->z;
            g_data.segments.push_back(std::move(s));
        }
    }
}

// The vertex point ids of a polygon's path.
std::vector<const AERIAL_POINT*> polygon_vertices(const AERIAL_POLYGON& poly, const AERIAL_FACE& face)
{
    // Each line gives the end it does not share with the next line, which is where the walk enters
    // it. Lines (P1,P2), (P3,P2), (P3,P1) give P1, P2, P3, whichever way each line is written.
    std::vector<const AERIAL_POINT*> out;
    const std::vector<std::string> ids = path_ids(poly.path);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const AERIAL_LINE* a = find_line(face.roof_id, ids[i]);
        // The modulo pairs the last line with the first to close the outline; an empty path never
        // gets here.
        const AERIAL_LINE* b = find_line(face.roof_id, ids[(i + 1) % ids.size()]);
        if (!a || !b)
            continue;
        const std::string& vertex = a->first == b->first || a->first == b->second ? a->second : a->first;
        if (const AERIAL_POINT* p = find_point(face.roof_id, vertex))
            out.push_back(p);
    }
    return out;
}

}  // namespace

AERIAL_DATA& aerial_data() { return g_data; }

void aerialxml_free() { g_data = AERIAL_DATA{}; }

// out must have room for OBJ_NAME_SIZE characters. taken is asked about the name as objname_set
// stored it, not about the raw text, so names that become equal there are told apart.
int aerialxml_unique_name(const char* name, const std::function<bool(const char*)>& taken, char* out)
{
    char candidate[OBJ_NAME_SIZE] = {};
    objname_set(candidate, name);
    if (!taken(candidate)) {
        std::memcpy(out, candidate, OBJ_NAME_SIZE);
        return 1;
    }
    const std::string base(candidate);
    for (int n = 1; n <= 9999; ++n) {
        // Stem and number together stay within 20 characters: 19 + 1, 18 + 2, 17 + 3, 16 + 4. A
        // taken 20-character name loses its last character to the digit 1, while a taken "Front"
        // becomes "Front1".
        const std::size_t stem = n < 10 ? 19 : n < 100 ? 18 : n < 1000 ? 17 : 16;
        std::snprintf(candidate, sizeof candidate, "%s%d", base.substr(0, stem).c_str(), n);
        if (!taken(candidate)) {
            std::memcpy(out, candidate, OBJ_NAME_SIZE);
            return 1;
        }
    }
    // With all 9999 numbers taken, out gets this fixed name without asking taken, and the result 0
    // tells the caller.
    std::snprintf(out, OBJ_NAME_SIZE, "KABLOOIE");
    return 0;
}

// Duplicates are looked for first, because the find functions return the first match and would
// hide a second one. The reference checks then go from face to roof, polygon to face and line, and
// line to point. A data set without entries passes.
int geomni_xml_data_validitycheck()
{
    const AERIAL_DATA& d = g_data;
    if (has_duplicate(d.roofs, [](const AERIAL_ROOF& a, const AERIAL_ROOF& b) { return a.id == b.id; }))
        return !check_failed("Duplicate <ROOF> id.");
    if (has_duplicate(d.faces, [](const AERIAL_FACE& a, const AERIAL_FACE& b) { return a.id == b.id; }))
        return !check_failed("Duplicate <FACE> id.");
    // The same id in two different roofs, or in a roof and outside all of them, is no duplicate.
    auto same_place = [](const auto& a, const auto& b) { return a.roof_id == b.roof_id && a.id == b.id; };
    if (has_duplicate(d.lines, same_place))
        return !check_failed("Duplicate <LINE> id.");
    if (has_duplicate(d.points, same_place))
        return !check_failed("Duplicate <POINT> id.");
    for (const AERIAL_FACE& f : d.faces)
        if (!find_roof(f.roof_id))
            return !check_failed("<ROOF> id can't be referenced.");
    for (const AERIAL_POLYGON& p : d.polygons)
        if (!find_face(p.face_id))
            return !check_failed("<FACE> id can't be referenced.");
    for (const AERIAL_POLYGON& p : d.polygons) {
        const AERIAL_FACE* face = find_face(p.face_id);
        if (!face)
            return !check_failed("<LINE> id can't be referenced.");
        for (const std::string& id : path_ids(p.path))
            if (!find_line(face->roof_id, id))
                return !check_failed("<LINE> id can't be referenced.");
    }
    for (const AERIAL_LINE& l : d.lines)
        if (!find_point(l.roof_id, l.first) || !find_point(l.roof_id, l.second))
            return !check_failed("<POINT> id can't be referenced.");
    return 1;
}

int geomni_xml_data_initialize(const char* path, int reverse_y)
{
    // When the file cannot be opened, the data of an earlier read stays, since it is freed further
    // down.
    FILE* file = xml_open(path, 0);
    if (!file) {
        show_message("ERROR(geomni_xml_data_initialize): Could not open XML file.");
        return 0;
    }
    aerialxml_free();
    READ_STATE st;
    st.reverse_y = reverse_y;
    XML_LINE_KIND kind = XML_OTHER;
    std::string name, attributes, text;
    int end = 0;
    for (;;) {
        xml_read_line(file, kind, name, attributes, text, end);
        if (end)
            break;
        // Just a start tag raises a flag, because an element complete on one line has no end tag
        // to lower it again. The flags are set before the handlers run, which test them.
        if (kind == XML_START) {
            if (name == "ROOF")
                st.in_roof = true;
            else if (name == "HOLES")
                st.in_holes = true;
            else if (name == "LINES")
                st.in_lines = true;
            else if (name == "POINTS")
                st.in_points = true;
        }
        if (kind == XML_START || kind == XML_ELEMENT) {
            if (name == "ROOF")
                on_roof(st, parse_attrs(attributes));
            else if (name == "FACE")
                on_face(st, parse_attrs(attributes));
            else if (name == "POLYGON")
                on_polygon(st, parse_attrs(attributes));
            else if (name == "LINE")
                on_line(st, parse_attrs(attributes));
            else if (name == "POINT")
                on_point(st, parse_attrs(attributes));
        } else if (kind == XML_END) {
            if (name == "ROOF")
                st.in_roof = false;
            else if (name == "HOLES")
                st.in_holes = false;
            else if (name == "LINES")
                st.in_lines = false;
            else if (name == "POINTS")
                st.in_points = false;
        }
    }
    xml_close(file);
    if (!geomni_xml_data_validitycheck()) {
        aerialxml_free();
        return 0;
    }
    // This order is needed: the segments copy the face names given here.
    give_names();
    build_segments();
    return 1;
}

// n counts from 0 among the holes (kind 1) or among the other polygons. The result is 1 when
// filled, 0 when there is no such polygon, and -1 when its path has more than OBJ_MAX_POINTS ids;
// in that last case the names and pitch are set but count stays 0.
int aerialxml_get_polygon(int n, int kind, char* name, char* owner, int& count, double* x, double* y, double* z,
                          int& pitch_flag, double& pitch)
{
    count = 0;
    int seen = 0;
    for (const AERIAL_POLYGON& poly : g_data.polygons) {
        if (poly.hole != (kind == 1 ? 1 : 0))
            continue;
        if (seen++ != n)
            continue;
        const AERIAL_FACE* face = find_face(poly.face_id);
        if (!face)
            return 0;
        if (kind == 1) {
            // seen has already been raised past n, so hole 0 is called "Hole1". A hole is owned by
            // its face, another polygon by its roof.
            std::snprintf(name, OBJ_NAME_SIZE, "Hole%d", seen);
            std::memcpy(owner, face->name, OBJ_NAME_SIZE);
        } else {
            std::memcpy(name, face->name, OBJ_NAME_SIZE);
            const AERIAL_ROOF* roof = find_roof(face->roof_id);
            std::snprintf(owner, OBJ_NAME_SIZE, "%s", roof ? roof->name : "");
        }
        pitch_flag = poly.pitch_flag;
        pitch = poly.pitch;
        // A path id yields at most one vertex, so this test also bounds the writes below: x, y and
        // z need room for OBJ_MAX_POINTS values each.
        if (path_ids(poly.path).size() > static_cast<std::size_t>(OBJ_MAX_POINTS))
            return -1;
        for (const AERIAL_POINT* p : polygon_vertices(poly, *face)) {
            x[count] = p->x;
            y[count] = p->y;
            z[count] = p->z;
            ++count;
        }
        return 1;
    }
    return 0;
}

int aerialxml_get_segment(int n, std::string& type, char* face_name, double& x1, double& y1, double& z1,
                          double& x2, double& y2, double& z2)
{
    // An n out of range leaves the outputs untouched, so a caller can count up from 0 until the
    // result is 0.
    if (n < 0 || static_cast<std::size_t>(n) >= g_data.segments.size())
        return 0;
    const AERIAL_SEGMENT& s = g_data.segments[static_cast<std::size_t>(n)];
    type = s.type;
    std::memcpy(face_name, s.face_name, OBJ_NAME_SIZE);
    x1 = s.x1;
    y1 = s.y1;
    z1 = s.z1;
    x2 = s.x2;
    y2 = s.y2;
    z2 = s.z2;
    return 1;
}
