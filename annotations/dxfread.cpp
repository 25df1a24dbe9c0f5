/*
 * Reads the ENTITIES section of an ASCII DXF file into a flat list of lines, points, circles, arcs
 * and texts, and then places, draws and picks that list. read_dxf feeds pairs of lines to
 * EntityReader, which gathers one entity at a time and turns it into nodes in world units when it
 * ends. The layer names go into a table, and entities refer to it by id. The underlay on the plan
 * is one shared image with its settings, while the preview reads into an image of its own. Fitting
 * and moving also update the shared offsets, which follow the first entity.
 */
#include "annotations/dxfread.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "planview/draw/dlist.h"
#include "planview/modes/picking.h"
#include "planview/draw/screendraw.h"
#include "planview/draw/viewmap.h"
#include "geometry/plan_scale.h"
#include "model/gdiobjects.h"
#include "model/message.h"
#include "model/numtext.h"
#include "model/planview_hooks.h"
#include "model/shellhooks.h"
#include "model/settings.h"
#include "platform/gdi.h"
#include "platform/paths.h"

namespace {

constexpr double PI = 3.14159265358979323846;

// Brings an angle into [0, 360): -30 becomes 330 and 725 becomes 5. fmod keeps the sign of its
// argument, hence the added turn.
double normalize_degrees(double a)
{
    a = std::fmod(a, 360.0);
    if (a < 0.0)
        a += 360.0;
    // A tiny negative angle plus 360 can round to exactly 360, which would leave the range.
    return a >= 360.0 ? 0.0 : a;
}

// The world point at a bearing from p (bearing 0 on the screen's right,
// which is world -x; 90 upward, world -y).
PNT2D at_bearing(const PNT2D& p, double distance, double bearing)
{
    // From (100, 50) a distance of 10 at bearing 0 gives (90, 50), and at bearing 90 it gives
    // (100, 40).
    const double r = bearing * PI / 180.0;
    return PNT2D{p.x - distance * std::cos(r), p.y - distance * std::sin(r), 0};
}

// The counter-clockwise sweep from start to end, (0, 360].
double sweep_of(double start, double end)
{
    // From 350 to 10 the sweep is 20. Equal ends mean a full circle and not an empty arc.
    double s = normalize_degrees(end - start);
    return s == 0.0 ? 360.0 : s;
}

// ---- Reading --------------------------------------------------------------------

// One line of at most 255 characters, without its line end (CR LF or LF);
// the rest of a longer line is skipped. false at the end of the file.
bool read_line(std::FILE* f, std::string& out)
{
    out.clear();
    int c = std::fgetc(f);
    // Only a file with nothing left ends the reading; an empty line is returned as an empty string
    // with true, so that the pairs of code and value stay in step.
    if (c == EOF)
        return false;
    while (c != EOF && c != '\n') {
        if (out.size() < 255)
            out.push_back(static_cast<char>(c));
        c = std::fgetc(f);
    }
    if (!out.empty() && out.back() == '\r')
        out.pop_back();
    return true;
}

// A group code: a line that is no number counts as code 0.
int group_code(const std::string& line) { return c_atoi(line); }

// Strips blanks and tabs at both ends; a string with nothing else in it becomes empty.
std::string trimmed(const std::string& s)
{
    std::size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos)
        return {};
    std::size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

// None also stands while an entity of another kind is passed over. Polyline stays pending across
// its VERTEX records until SEQEND or the end of the section.
enum class Pending { None, Line, Polyline, LwPolyline, Point, Circle, Arc, Text };

// Collects the groups of one entity at a time. The caller flushes the pending entity when a new
// one begins, then calls start with its name and group with each value that follows. It holds
// references to the image and the warning flag, so both must outlive it.
struct EntityReader {
    EntityReader(DXF_IMAGE& image_, double scale_, bool take_text_, int& warning_)
        : image(image_), scale(scale_), take_text(take_text_), warning(warning_)
    {
    }

    DXF_IMAGE& image;
    // Drawing units per foot. It must not be 0, because add_single divides by it; read_dxf
    // replaces a 0 beforehand.
    double scale;
    bool take_text;
    int& warning;

    Pending pending = Pending::None;
    std::string layer;
    // LINE ends, POINT, CIRCLE, ARC and TEXT values.
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0, radius = 0, angle1 = 0, angle2 = 0;
    std::string text;
    // Polyline vertices: one room more than the limit for the closing one.
    std::vector<double> xs, ys, bulges;
    bool closed = false;
    // Set by the first VERTEX of a POLYLINE; until then, the coordinates in the header are not
    // taken as a vertex.
    bool vertices_begun = false;
    // True when the latest x was refused at the limit, so that the bulge following it is not given
    // to the vertex before.
    bool vertex_dropped = false;
    // Set when memory ran out, and never cleared; read_dxf stops reading on it.
    bool failed = false;
    std::map<std::string, int>* skipped = nullptr;  // entities of other kinds, by name

    // The entity of another kind being passed over: counted when it ends,
    // once its groups have told whether it is one the user drew.
    struct Passing {
        std::string name;  // empty: none
        std::string handle;
        bool paper_space = false;  // group 67 is 1
        bool in_columns = false;   // inside an MTEXT's list of its later columns
    } passing;
    // The handles of the MTEXTs passed over ("" for one without), and those
    // of the MTEXTs that are the later columns of another: a text of three
    // columns is one MTEXT, written as three.
    std::vector<std::string> mtexts;
    // Kept apart from mtexts because a column may be read before or after the text that lists it;
    // the two are compared only at the end of the file.
    std::set<std::string> mtext_columns;

    void clear_vertices()
    {
        xs.clear();
        ys.clear();
        bulges.clear();
        closed = false;
        vertices_begun = false;
        vertex_dropped = false;
    }

    // An x opens a new vertex and gives it a bulge of 0, so bulges stays as long as xs even when
    // the file has no bulge groups.
    void add_x(double v)
    {
        if (static_cast<int>(xs.size()) >= DXF_MAX_VERTICES) {
            warning = 1;
            vertex_dropped = true;
            return;
        }
        vertex_dropped = false;
        xs.push_back(v);
        bulges.push_back(0.0);
    }
    void add_y(double v)
    {
        // Checked on its own count, as x and y arrive in separate groups; flush evens out a
        // difference.
        if (static_cast<int>(ys.size()) >= DXF_MAX_VERTICES) {
            warning = 1;
            return;
        }
        ys.push_back(v);
    }
    void set_bulge(double v)
    {
        // The bulge of a vertex that was dropped is dropped with it; one
        // before the first vertex belongs to none.
        if (vertex_dropped) {
            warning = 1;
            return;
        }
        // A bulge belongs to the vertex whose x came last, and it bends the segment from that
        // vertex to the next.
        if (!xs.empty())
            bulges.back() = v;
    }

    // The pending entity becomes nodes.
    void flush()
    {
        const Pending p = pending;
        pending = Pending::None;
        bool ok = true;
        switch (p) {
        case Pending::None:
            return;
        case Pending::Line: {
            // A LINE goes through the polyline path as two vertices without bulge, which yields a
            // single line node.
            const double lx[2] = {x1, x2}, ly[2] = {y1, y2}, lb[2] = {0.0, 0.0};
            ok = addto_dxfpolyline(image, lx, ly, lb, 2, scale, layer) == 1;
            break;
        }
        case Pending::Polyline:
        case Pending::LwPolyline: {
            // A closed polyline repeats its first vertex: a square of 4 vertices becomes 5 and
            // gives 4 segments. The last real vertex keeps its bulge for the closing segment, and
            // the 0 added here is never read.
            if (closed && !xs.empty() && !ys.empty()) {
                xs.push_back(xs.front());
                ys.push_back(ys.front());
                bulges.push_back(0.0);
            }
            // A last vertex may have its x without a y; taking the shorter count keeps the reading
            // inside both arrays.
            const int count = static_cast<int>(std::min(xs.size(), ys.size()));
            ok = addto_dxfpolyline(image, xs.data(), ys.data(), bulges.data(), count, scale, layer) == 1;
            clear_vertices();
            break;
        }
        case Pending::Point:
        case Pending::Circle:
        case Pending::Arc:
        case Pending::Text:
            ok = add_single(p);
            break;
        }
        if (!ok)
            failed = true;
    }

    bool add_single(Pending p)
    {
        // Converts drawing units to world units. With a scale of 12, a drawing in inches, a
        // coordinate of 24 becomes 2 feet in world units. Positions are also negated, since the
        // world axes run the other way, while radii and heights stay positive.
        const double k = world_units_per_foot() / scale;
        DXF_LIST node;
        node.x = -x1 * k;
        node.y = -y1 * k;
        if (p == Pending::Point) {
            node.kind = DXF_POINT;
        } else if (p == Pending::Circle) {
            node.kind = DXF_CIRCLE;
            node.value1 = radius * k;
        } else if (p == Pending::Arc) {
            node.kind = DXF_ARC;
            node.value1 = radius * k;
            node.start_angle = angle1;
            node.end_angle = angle2;
        } else {
            // A text of blanks and tabs only is no text.
            if (text.find_first_not_of(" \t") == std::string::npos)
                return true;
            node.kind = DXF_TEXT;
            // A text borrows the fields of the other kinds: group 40 in radius is its height and
            // group 50 in angle1 its rotation.
            node.value1 = radius * k;
            node.value2 = angle1;
            try {
                node.text = text;
            } catch (const std::bad_alloc&) {
                show_message("ERROR(addto_dxflist): Couldn't allocate memory!");
                return false;
            }
        }
        try {
            // The layer is entered first so that its id can be found. If it could not be stored,
            // the id is -1, which dxflayer_visible treats as shown.
            add_dxflayer(image, layer);
            node.layer = dxflayer_id(image, layer);
            image.entities.push_back(std::move(node));
        } catch (const std::bad_alloc&) {
            if (p == Pending::Text)
                show_message("ERROR(addto_dxflist): Couldn't allocate memory!");
            else
                show_stringmsg(MSG_OUT_OF_MEMORY, "addto_dxflist");
            return false;
        }
        return true;
    }

    // A group of the entity passed over.
    void note_passing(int code, const std::string& value)
    {
        if (passing.name.empty())
            return;
        if (code == 5) {
            // Handles are hexadecimal text, so they are brought to upper case here and in the
            // column list to compare equal.
            passing.handle = to_upper(trimmed(value));
        } else if (code == 67) {
            passing.paper_space = c_atoi(value) == 1;
        } else if (passing.name == "MTEXT" && code == 1000) {
            // The extended data of a text in columns names its later columns by handle (group
            // 1005) between these two marks. Handles outside the marks mean something else and are
            // not collected.
            const std::string mark = trimmed(value);
            if (mark == "ACAD_MTEXT_COLUMNS_BEGIN")
                passing.in_columns = true;
            else if (mark == "ACAD_MTEXT_COLUMNS_END")
                passing.in_columns = false;
        } else if (passing.in_columns && code == 1005) {
            mtext_columns.insert(to_upper(trimmed(value)));
        }
    }

    // The entity passed over has ended: counted unless the user never drew
    // it (a layout's viewport onto the drawing in paper space).
    void end_passing()
    {
        if (!passing.name.empty() && skipped) {
            // An MTEXT is only noted here, since whether it is a column of another text is known
            // for certain at the end of the file.
            if (passing.name == "MTEXT")
                mtexts.push_back(passing.handle);
            else if (!(passing.name == "VIEWPORT" && passing.paper_space))
                ++(*skipped)[passing.name];
        }
        passing = Passing{};
    }

    // At the end of the file: the MTEXTs counted, each text once.
    void count_mtexts()
    {
        end_passing();
        int texts = 0;
        // Three MTEXTs 1A, 1B and 1C, where 1A lists 1B and 1C as its columns, count as one text.
        // One without a handle cannot be matched and counts by itself.
        for (const std::string& handle : mtexts)
            texts += handle.empty() || mtext_columns.count(handle) == 0;
        if (texts > 0 && skipped)
            (*skipped)["MTEXT"] += texts;
        mtexts.clear();
        mtext_columns.clear();
    }

    // An entity name at group 0 (after the flush).
    void start(const std::string& raw)
    {
        // The name that starts here also ends an entity being passed over, so that one is counted
        // before its data is replaced.
        end_passing();
        const std::string name = to_upper(trimmed(raw));
        const bool polyline_open = pending == Pending::Polyline;
        // The vertices belong to the open POLYLINE, so the pending kind and the points gathered so
        // far stay as they are.
        if (name == "VERTEX" && polyline_open) {
            vertices_begun = true;
            return;
        }
        // SEQEND is what completes a POLYLINE; read_dxf does not flush one at each group 0 as it
        // does for other kinds.
        if (name == "SEQEND" && polyline_open) {
            flush();
            return;
        }
        if (polyline_open && name != "LINE" && name != "POLYLINE" && name != "LWPOLYLINE" && name != "POINT" &&
            name != "CIRCLE" && name != "ARC" && !(name == "TEXT" && take_text))
            return;  // passed over inside a POLYLINE
        // Cleared for each entity, so a group left out by the file reads as 0 and not as the value
        // of the entity before.
        x1 = y1 = x2 = y2 = radius = angle1 = angle2 = 0.0;
        if (name == "LINE" || name == "POLYLINE" || name == "LWPOLYLINE") {
            clear_vertices();
            pending = name == "LINE" ? Pending::Line : name == "POLYLINE" ? Pending::Polyline : Pending::LwPolyline;
        } else if (name == "POINT") {
            pending = Pending::Point;
        } else if (name == "CIRCLE") {
            pending = Pending::Circle;
        } else if (name == "ARC") {
            pending = Pending::Arc;
        } else if (name == "TEXT" && take_text) {
            pending = Pending::Text;
            angle1 = 0.0;
            text.clear();
        } else {
            pending = Pending::None;
            // The attributes of a block reference and the end of its
            // sequence are parts of the INSERT, not entities of their own.
            if (name != "TEXT" && !name.empty() && name != "ATTRIB" && name != "SEQEND" && name != "VERTEX")
                passing.name = name.substr(0, 32);
        }
    }

    // Takes one group other than 0 and stores it by the pending kind. Codes that a kind does not
    // use are ignored.
    void group(int code, const std::string& value)
    {
        // Cut to the same length as the names in the layer table.
        if (code == 8) {
            layer = value.substr(0, DXF_LAYERNAME_MAX);
            return;
        }
        auto real = [&] { return c_atof(value); };
        switch (pending) {
        case Pending::None:
            note_passing(code, value);
            return;
        case Pending::Line:
            if (code == 10) x1 = real();
            else if (code == 20) y1 = real();
            else if (code == 11) x2 = real();
            else if (code == 21) y2 = real();
            return;
        case Pending::Point:
            if (code == 10) x1 = real();
            else if (code == 20) y1 = real();
            return;
        case Pending::Circle:
        case Pending::Arc:
            // Circles and arcs share centre and radius. The angles, 50 and 51, are read for an arc
            // alone, in degrees.
            if (code == 10) x1 = real();
            else if (code == 20) y1 = real();
            else if (code == 40) radius = real();
            else if (code == 50 && pending == Pending::Arc) angle1 = real();
            else if (code == 51 && pending == Pending::Arc) angle2 = real();
            return;
        case Pending::Text:
            if (code == 1) text = value;
            else if (code == 10) x1 = real();
            else if (code == 20) y1 = real();
            else if (code == 40) radius = real();
            else if (code == 50) angle1 = real();
            return;
        case Pending::Polyline:
            if (!vertices_begun) {
                // In the header of a POLYLINE only the closed bit of group 70 counts; its
                // coordinates are no vertex.
                if (code == 70)
                    closed = (c_atoi(value) & 1) != 0;
                return;
            }
            [[fallthrough]];
        case Pending::LwPolyline:
            // A VERTEX has a group 70 with flags of its own, so once vertices have begun only an
            // LWPOLYLINE takes the closed bit from here.
            if (code == 70 && pending == Pending::LwPolyline) closed = (c_atoi(value) & 1) != 0;
            else if (code == 10) add_x(real());
            else if (code == 20) add_y(real());
            else if (code == 42) set_bulge(real());
            return;
        }
    }
};

// A file the reader may open: an existing regular file (a device or pipe
// named by a damaged project would block or never end).
std::FILE* open_dxf_file(const std::string& path)
{
    const std::string found = resolve_ci(path);
    struct stat st {};
    if (::stat(found.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;
    // Opened in binary mode so that the bytes arrive unchanged for the test of the sentinel;
    // read_line removes the carriage returns itself.
    return std::fopen(found.c_str(), "rb");
}

// The one underlay of the plan. Functions here without an image parameter work on this one.
DXF_IMAGE g_image;
DXF_UNDERLAY g_underlay;

}  // namespace

DXF_UNDERLAY& dxf_underlay() { return g_underlay; }
DXF_IMAGE& dxf_image() { return g_image; }
// Tells whether the underlay is switched on, which says nothing of its content; drawing and
// picking therefore also ask whether there are entities.
int dxf_loaded() { return program_settings().show_importdxf; }
void set_dxf_loaded(int on) { program_settings().show_importdxf = on ? 1 : 0; }

// Adds the file's entities to whatever the image already holds. Returns 0 only when the file
// cannot be opened; a binary, empty or cut-off file returns 1 and is told apart by the notes.
int read_dxf(const std::string& path, DXF_IMAGE& image, double scale, int skip_text, int ignore_text, int& warning,
             DXF_READ_NOTES* notes)
{
    warning = 0;
    std::FILE* f = open_dxf_file(path);
    if (!f) {
        show_stringmsg(MSG_OPEN_FILE, "readin_dxffile");
        return 0;
    }
    DXF_READ_NOTES kept;
    // Callers that want no notes get a local record, so the code below can write to n without
    // asking.
    DXF_READ_NOTES& n = notes ? *notes : kept;
    n = DXF_READ_NOTES{};
    // A binary DXF begins with its own sentinel; its groups are no lines.
    static const char kBinary[] = "AutoCAD Binary DXF\r\n\x1a";
    // Sized without the terminating NUL of the literal, which the file does not contain.
    char head[sizeof kBinary - 1] = {};
    const std::size_t got = std::fread(head, 1, sizeof head, f);
    n.empty = got == 0;
    if (got == sizeof head && std::memcmp(head, kBinary, sizeof head) == 0) {
        n.binary = true;
        std::fclose(f);
        return 1;
    }
    // The bytes just tested are also the first lines of an ASCII file, so the reading starts over.
    std::rewind(f);
    const std::size_t before = image.entities.size();
    // A scale of 0 falls back to 12, the value for a drawing in inches. Texts are taken only when
    // neither flag asks to leave them out.
    EntityReader r(image, scale == 0.0 ? 12.0 : scale, skip_text == 0 && ignore_text == 0, warning);
    r.skipped = &n.skipped;
    bool section_armed = false;
    bool in_entities = false;
    std::string code_line, value;
    // The file is a series of line pairs, a code and its value. A code without a value line at the
    // end of the file is dropped.
    while (!r.failed && read_line(f, code_line) && read_line(f, value)) {
        const int code = group_code(code_line);
        if (in_entities) {
            if (code == 0) {
                const std::string name = to_upper(trimmed(value));
                if (name == "ENDSEC") {
                    // The last entity has no following name to complete it, so the end of the
                    // section does, even for a POLYLINE without SEQEND.
                    r.flush();
                    r.end_passing();
                    in_entities = false;
                    continue;
                }
                // The group 0 records inside a POLYLINE are its vertices; flushing at each would
                // cut it into pieces. start decides what the name means for it.
                if (r.pending != Pending::Polyline)
                    r.flush();
                r.start(value);
            } else {
                r.group(code, value);
            }
            continue;
        }
        if (code == 0 && iequals(trimmed(value), "EOF")) {
            n.ended = true;
            break;
        }
        // The section name counts only in the pair right after SECTION, so an ENTITIES that
        // appears elsewhere as a value does not start the reading.
        if (section_armed && code == 2 && iequals(trimmed(value), "ENTITIES")) {
            in_entities = true;
            section_armed = false;
            continue;
        }
        // Set anew for each pair, so the expectation lasts for exactly one pair.
        section_armed = code == 0 && iequals(trimmed(value), "SECTION");
    }
    // An entity cut off by the end of the file is left out: its groups
    // may be missing.
    r.count_mtexts();
    std::fclose(f);
    // Counts only what this call added, as the image may have held entities before.
    n.entities = static_cast<int>(image.entities.size() - before);
    return 1;
}

// Puts the notes into one message for the user. A binary or empty file is an error by itself;
// other remarks are strung together behind the file name. An empty string means there is nothing
// to report.
std::string dxf_read_message(const std::string& path, const DXF_READ_NOTES& n)
{
    const std::string name = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    if (n.binary)
        return "ERROR(readin_dxffile): " + name +
               " is a binary DXF file, which is not read. Save the drawing as an ASCII DXF file and import that.";
    if (n.empty)
        return "ERROR(readin_dxffile): " + name + " is empty: it holds no drawing.";
    std::string text;
    if (!n.ended)
        text += " The file ends before its end marker (EOF): it may have been cut off, and only what came before the "
                "cut was read.";
    int count = 0;
    std::string kinds;
    // The map is sorted by name, so two hatches and one block reference read "2 HATCH, 1 INSERT",
    // with a total of 3.
    for (const auto& [kind, k] : n.skipped) {
        count += k;
        kinds += (kinds.empty() ? "" : ", ") + std::to_string(k) + " " + kind;
    }
    if (count > 0)
        text += " " + std::to_string(count) + (count == 1 ? " entity was" : " entities were") +
                " not drawn, being of kinds the underlay does not show (" + kinds + ")" +
                (n.skipped.count("INSERT") ? "; block references (INSERT) are not expanded." : ".");
    if (n.entities == 0)
        text += " Nothing in it can be shown: the underlay is empty.";
    return text.empty() ? std::string() : "WARNING(readin_dxffile): " + name + ":" + text;
}

int readin_dxffile(const std::string& path, int& warning, int skip_text, DXF_READ_NOTES* notes)
{
    // Reads into the shared underlay with its own import scale. Entities already there stay;
    // free_dxflist is what empties it.
    return read_dxf(path, g_image, g_underlay.import_scale, skip_text, program_settings().import_ignoretext,
                    warning, notes);
}

DXF_BULGEARC dxf_bulge_arc(double px, double py, double qx, double qy, double bulge)
{
    // The centre lies on the chord's perpendicular bisector, at the signed
    // radius from p turned from the chord by a quarter turn less half the
    // included angle: over a half circle (|bulge| > 1) it falls behind the
    // chord, and the arc is the long one.
    DXF_BULGEARC arc;
    const double chord = std::hypot(qx - px, qy - py);
    // From (0, 0) to (2, 0) with bulge 1, the chord is 2 and the radius 2 x 2 / 4 = 1. The
    // direction is 90 - 90 = 0 degrees, so the centre is (1, 0), a half circle. The bulge must not
    // be 0 because it is divided by; addto_dxfpolyline makes a straight line in that case.
    const double signed_radius = chord * (1.0 + bulge * bulge) / (4.0 * bulge);
    const double direction = std::atan2(qy - py, qx - px) + (PI / 2.0 - 2.0 * std::atan(bulge));
    arc.cx = px + signed_radius * std::cos(direction);
    arc.cy = py + signed_radius * std::sin(direction);
    arc.radius = std::fabs(signed_radius);
    const double to_p = normalize_degrees(std::atan2(py - arc.cy, px - arc.cx) * 180.0 / PI);
    const double to_q = normalize_degrees(std::atan2(qy - arc.cy, qx - arc.cx) * 180.0 / PI);
    // A negative bulge runs clockwise from p to q. Arcs are stored counter-clockwise, so the ends
    // trade places.
    arc.start_angle = bulge < 0.0 ? to_q : to_p;
    arc.end_angle = bulge < 0.0 ? to_p : to_q;
    return arc;
}

int addto_dxfpolyline(DXF_IMAGE& image, const double* xs, const double* ys, const double* bulges, int count,
                      double scale, const std::string& layer)
{
    // Fewer than two vertices make no segment. That is no failure, so the reading goes on.
    if (count < 2)
        return 1;
    // The fallback for a scale of 0 is repeated here, since this function can also be called
    // without going through read_dxf.
    const double k = world_units_per_foot() / (scale == 0.0 ? 12.0 : scale);
    try {
        add_dxflayer(image, layer);
        const int id = dxflayer_id(image, layer);
        // A run of count vertices gives count - 1 nodes, and bulge i belongs to the segment from
        // vertex i to i + 1.
        for (int i = 0; i + 1 < count; ++i) {
            DXF_LIST node;
            node.layer = id;
            const double b = bulges ? bulges[i] : 0.0;
            if (b == 0.0) {
                node.kind = DXF_LINE;
                node.x = -xs[i] * k;
                node.y = -ys[i] * k;
                node.value1 = -xs[i + 1] * k;
                node.value2 = -ys[i + 1] * k;
            } else {
                // The arc is computed in drawing coordinates and converted afterwards. Negating
                // both axes leaves the angles valid, because at_bearing measures bearing 0 along
                // world -x.
                const DXF_BULGEARC arc = dxf_bulge_arc(xs[i], ys[i], xs[i + 1], ys[i + 1], b);
                node.kind = DXF_ARC;
                node.x = -arc.cx * k;
                node.y = -arc.cy * k;
                node.value1 = arc.radius * k;
                node.start_angle = arc.start_angle;
                node.end_angle = arc.end_angle;
            }
            image.entities.push_back(std::move(node));
        }
    } catch (const std::bad_alloc&) {
        show_stringmsg(MSG_OUT_OF_MEMORY, "addto_dxflist");
        // Segments added before memory ran out stay in the image; the 0 makes the reader stop.
        return 0;
    }
    return 1;
}

void free_dxflist()
{
    g_image.entities.clear();
    // clear alone would keep the memory of a large drawing allocated.
    g_image.entities.shrink_to_fit();
    g_image.layers.clear();
}

// ---- Layers -----------------------------------------------------------------------

void add_dxflayer(DXF_IMAGE& image, const std::string& name)
{
    // Names are compared without regard to case, so "Walls" and "WALLS" share one layer under the
    // spelling that came first.
    if (dxflayer_id(image, name) != -1)
        return;
    DXFLAYER_LIST layer;
    // Layers are only appended, and cleared all together, so the index at entry serves as a unique
    // id.
    layer.id = static_cast<std::int32_t>(image.layers.size());
    layer.name = name.substr(0, DXF_LAYERNAME_MAX);
    try {
        image.layers.push_back(std::move(layer));
    } catch (const std::bad_alloc&) {
        // Skipped: the entity then has no layer and is always drawn.
    }
}

int dxflayer_id(const DXF_IMAGE& image, const std::string& name)
{
    // Cut like the stored names; a longer name would otherwise never match its own entry and be
    // added again.
    const std::string key = name.substr(0, DXF_LAYERNAME_MAX);
    for (const DXFLAYER_LIST& l : image.layers)
        if (iequals(l.name, key))
            return l.id;
    return -1;
}

void set_dxflayer_visible(DXF_IMAGE& image, int id, int visible)
{
    for (DXFLAYER_LIST& l : image.layers)
        if (l.id == id)
            l.visible = visible ? 1 : 0;
}

int dxflayer_visible(const DXF_IMAGE& image, int id)
{
    for (const DXFLAYER_LIST& l : image.layers)
        if (l.id == id)
            return l.visible;
    // An id that is not in the table, such as the -1 of an entity without a layer, counts as
    // visible.
    return 1;
}

// ---- Extents and placement ----------------------------------------------------------

namespace {

// Whether a bearing lies on the arc (counter-clockwise from start to end).
bool bearing_on_arc(double bearing, double start, double end)
{
    // Measured from the start of the arc so that crossing 0 needs no special case: on an arc from
    // 350 to 20, bearing 0 lies 10 into a sweep of 30, while bearing 90 lies 100 in and is off.
    return normalize_degrees(bearing - start) <= sweep_of(start, end);
}

// Hands add enough points of the entity that their bounding box encloses it.
template <class F>
void for_each_extent_point(const DXF_LIST& e, F&& add)
{
    const PNT2D c{e.x, e.y, 0};
    switch (e.kind) {
    case DXF_LINE:
        add(e.x, e.y);
        add(e.value1, e.value2);
        break;
    case DXF_POINT:
        add(e.x, e.y);
        break;
    case DXF_CIRCLE:
        // Two opposite corners of the surrounding square are enough for a bounding box.
        add(e.x - e.value1, e.y - e.value1);
        add(e.x + e.value1, e.y + e.value1);
        break;
    case DXF_ARC: {
        // The ends alone do not bound an arc: one from 45 to 135 reaches furthest at 90, which is
        // why the quadrant points follow.
        const PNT2D s = at_bearing(c, e.value1, e.start_angle), t = at_bearing(c, e.value1, e.end_angle);
        add(s.x, s.y);
        add(t.x, t.y);
        // The quadrant points the arc passes through.
        for (double b : {0.0, 90.0, 180.0, 270.0})
            if (bearing_on_arc(b, e.start_angle, e.end_angle)) {
                const PNT2D q = at_bearing(c, e.value1, b);
                add(q.x, q.y);
            }
        break;
    }
    case DXF_TEXT: {
        // The length is an estimate that takes each character to be as wide as the text is high.
        // The corners are turned with the text.
        const double length = e.value1 * static_cast<double>(e.text.size());
        const PNT2D along = at_bearing(c, length, e.value2);
        const PNT2D up = at_bearing(c, e.value1, e.value2 + 90.0);
        add(c.x, c.y);
        add(along.x, along.y);
        add(up.x, up.y);
        add(along.x + up.x - c.x, along.y + up.y - c.y);
        break;
    }
    default:
        break;
    }
}

}  // namespace

// Covers the entities on hidden layers too. With nothing to measure it returns 0 and sets all four
// values to 0.
int dxf_image_extents(const DXF_IMAGE& image, double& xmin, double& ymin, double& xmax, double& ymax)
{
    xmin = ymin = xmax = ymax = 0.0;
    bool first = true;
    for (const DXF_LIST& e : image.entities)
        for_each_extent_point(e, [&](double x, double y) {
            if (first) {
                xmin = xmax = x;
                ymin = ymax = y;
                first = false;
                return;
            }
            xmin = std::min(xmin, x);
            xmax = std::max(xmax, x);
            ymin = std::min(ymin, y);
            ymax = std::max(ymax, y);
        });
    return first ? 0 : 1;
}

int dxf_getextents(double& xmin, double& ymin, double& xmax, double& ymax)
{
    if (!dxf_loaded() || g_image.entities.empty())
        return 0;
    return dxf_image_extents(g_image, xmin, ymin, xmax, ymax);
}

void shift_dxfimage(DXF_IMAGE& image, double dx, double dy)
{
    for (DXF_LIST& e : image.entities) {
        e.x += dx;
        e.y += dy;
        // value1 and value2 are a second position only for a line. For the other kinds they hold a
        // radius, a height or a rotation, which a shift must not touch.
        if (e.kind == DXF_LINE) {
            e.value1 += dx;
            e.value2 += dy;
        }
    }
}

void scale_dxfimage(DXF_IMAGE& image, double k)
{
    for (DXF_LIST& e : image.entities) {
        e.x *= k;
        e.y *= k;
        e.value1 *= k;
        // Scaling is about the world origin. value2 scales only for a line, as for a text it is
        // the rotation angle.
        if (e.kind == DXF_LINE)
            e.value2 *= k;
    }
}

PNT2D dxf_first_position(const DXF_IMAGE& image)
{
    if (image.entities.empty())
        return PNT2D{};
    // This point stands for the position of the whole underlay: the saved offsets are taken from
    // it.
    return PNT2D{image.entities.front().x, image.entities.front().y, 0};
}

namespace {

// Every position becomes origin + (value - corner) x factor; line ends
// likewise; radii and heights x factor.
void map_dxfimage(DXF_IMAGE& image, double x0, double y0, double factor, double origin)
{
    for (DXF_LIST& e : image.entities) {
        // With x0 = 200, factor 2 and origin 1000, an x of 250 becomes 1000 + 50 x 2 = 1100.
        e.x = origin + (e.x - x0) * factor;
        e.y = origin + (e.y - y0) * factor;
        if (e.kind == DXF_LINE) {
            e.value1 = origin + (e.value1 - x0) * factor;
            e.value2 = origin + (e.value2 - y0) * factor;
        } else {
            e.value1 *= factor;
        }
    }
}

}  // namespace

// With flag 1 the image is scaled into a square of 10000 units starting at origin. Otherwise its
// size stays and it is only shifted into the world area.
void fit_dxfimage(DXF_IMAGE& image, int flag, double origin)
{
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    dxf_image_extents(image, xmin, ymin, xmax, ymax);
    const double w = xmax - xmin, h = ymax - ymin;
    if (flag == 1) {
        const double size = std::max(w, h);
        // All points coincide, so there is no size to divide by; everything goes to the middle of
        // the square.
        if (size == 0.0) {
            for (DXF_LIST& e : image.entities) {
                e.x = e.y = origin + 5000.0;
                if (e.kind == DXF_LINE)
                    e.value1 = e.value2 = origin + 5000.0;
                else
                    e.value1 = 0.0;
            }
            return;
        }
        // The box grows on its shorter side, centred, to a square.
        const double x0 = xmin - (size - w) / 2.0, y0 = ymin - (size - h) / 2.0;
        map_dxfimage(image, x0, y0, 10000.0 / size, origin);
        return;
    }
    const double cx = world_corner_x(), cy = world_corner_y();
    // In a world 1000 wide an image of 400 starts at 300, which centres it. One that is wider than
    // the world starts at 100.
    const double nx = w <= cx ? (cx - w) / 2.0 : 100.0;
    const double ny = h <= cy ? (cy - h) / 2.0 : 100.0;
    shift_dxfimage(image, nx - xmin, ny - ymin);
}

void fit_dxfimage(int flag, double origin)
{
    fit_dxfimage(g_image, flag, origin);
    // The fit into the square leaves the saved offsets and the view untouched.
    if (flag == 1)
        return;
    const PNT2D first = dxf_first_position(g_image);
    g_underlay.offset_x = first.x;
    g_underlay.offset_y = first.y;
    frame_dxfimage();
}

// Sets the view to the extents of the underlay with a margin of 3.2 feet on each side and switches
// the underlay on before the redraw, so that it appears.
void frame_dxfimage()
{
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    dxf_image_extents(g_image, xmin, ymin, xmax, ymax);
    const double m = 3.2 * world_units_per_foot();
    set_plan_window(xmax + m, ymax + m, xmin - m, ymin - m);
    set_dxf_loaded(1);
    redraw_view(1, 1);
    update_scrollbars(1, 0);
}

// ---- Drawing ------------------------------------------------------------------------

void draw_pointcross(HDC hdc, double x, double y)
{
    std::int32_t sx = 0, sy = 0;
    worldtoscreen(x, y, sx, sy);
    // LineTo does not draw its end pixel, so -2 to +3 gives 5 pixels centred on the point.
    MoveToEx(hdc, sx - 2, sy, nullptr);
    LineTo(hdc, sx + 3, sy);
    MoveToEx(hdc, sx, sy - 2, nullptr);
    LineTo(hdc, sx, sy + 3);
}

namespace {

void draw_cross(HDC hdc, const PNT2D& p, bool record)
{
    if (record)
        dlist_add_point(hdc, p, 1);
    draw_pointcross(hdc, p.x, p.y);
}

void draw_entity_arc(HDC hdc, const PNT2D& c, double r, double start, double end)
{
    const PNT2D s = at_bearing(c, r, start), t = at_bearing(c, r, end);
    dlist_add_arc(hdc, s, t, c);
    draw_arc(hdc, c.x, c.y, r, start, end);
}

void draw_entity_text(HDC hdc, const DXF_LIST& e, const PNT2D& p, int mode)
{
    // Sized by the rule the display list replays it by.
    const DLIST_TEXT_CELL cell = dlist_scaledtext_cell(e.value1, DLIST_TEXT_DXF, 0);
    LOGFONTA lf;
    init_logfont(lf);
    lf.lfHeight = cell.height;
    lf.lfWidth = cell.width;
    // Windows counts the escapement in tenths of a degree, so 45 degrees become 450. The
    // orientation is set to the same value so that the letters turn with the line.
    lf.lfEscapement = static_cast<LONG>(std::lround(e.value2 * 10.0));
    lf.lfOrientation = lf.lfEscapement;
    HFONT font = CreateFontIndirectA(&lf);
    // If no font could be made, the text is drawn in the font the context already has.
    HGDIOBJ old_font = font ? SelectObject(hdc, font) : nullptr;
    const PROGRAM_SETTINGS& s = program_settings();
    COLORREF old_colour =
        SetTextColor(hdc, colorindex_torgb(mode == 16 ? s.colors.screen : s.colors.importdxf));
    int old_bk = SetBkMode(hdc, TRANSPARENT);
    // The entity's position is the bottom-left corner of its text.
    UINT old_align = SetTextAlign(hdc, TA_BOTTOM | TA_LEFT);
    dlist_add_scaledtext(hdc, p, e.text.c_str(), e.value1, static_cast<int>(lf.lfEscapement), DLIST_TEXT_DXF);
    std::int32_t sx = 0, sy = 0;
    worldtoscreen(p.x, p.y, sx, sy);
    TextOutA(hdc, sx, sy, e.text.c_str(), static_cast<int>(e.text.size()));
    SetTextAlign(hdc, old_align);
    SetBkMode(hdc, old_bk);
    SetTextColor(hdc, old_colour);
    // The old font goes back in first, since a font must not be deleted while it is selected into
    // a context.
    if (old_font)
        SelectObject(hdc, old_font);
    if (font)
        DeleteObject(font);
}

}  // namespace

// Draws the entities on visible layers, displaced by (dx, dy) without changing the image. Mode 6
// inverts for the rubber image, 16 uses the screen colour to erase, and other modes use the
// underlay's colour.
void draw_dxfimage(HDC hdc, const DXF_IMAGE& image, double dx, double dy, int mode)
{
    if (!hdc)
        return;
    const PROGRAM_SETTINGS& s = program_settings();
    HPEN pen = nullptr;
    if (mode == 6)
        pen = reinterpret_cast<HPEN>(GetStockObject(BLACK_PEN));
    else
        pen = thin_pen(mode == 16 ? s.colors.screen : s.colors.importdxf);
    HGDIOBJ old_pen = pen ? SelectObject(hdc, pen) : nullptr;
    // Inverting makes a second identical drawing undo the first, whatever lies beneath.
    const int old_rop = mode == 6 ? SetROP2(hdc, R2_NOT) : 0;
    // The rubber image is no part of the plan's display list.
    const bool record = mode != 6;
    for (const DXF_LIST& e : image.entities) {
        if (!dxflayer_visible(image, e.layer))
            continue;
        const PNT2D p{e.x + dx, e.y + dy, 0};
        switch (e.kind) {
        case DXF_LINE: {
            const PNT2D q{e.value1 + dx, e.value2 + dy, 0};
            if (record)
                dlist_add_line(hdc, p, q, 0);
            world_moveto(hdc, p.x, p.y);
            world_lineto(hdc, q.x, q.y);
            break;
        }
        case DXF_POINT:
            draw_cross(hdc, p, record);
            break;
        case DXF_CIRCLE: {
            const double r = e.value1;
            // The circle is drawn as two half arcs that meet at bearings 0 and 180.
            draw_entity_arc(hdc, p, r, 180.0, 0.0);
            draw_entity_arc(hdc, p, r, 0.0, 180.0);
            draw_cross(hdc, p, record);
            // The crosses mark the points that snap_points_of offers for a circle, so the user
            // sees what can be picked.
            draw_cross(hdc, PNT2D{p.x + r, p.y, 0}, record);
            draw_cross(hdc, PNT2D{p.x - r, p.y, 0}, record);
            draw_cross(hdc, PNT2D{p.x, p.y + r, 0}, record);
            draw_cross(hdc, PNT2D{p.x, p.y - r, 0}, record);
            break;
        }
        case DXF_ARC: {
            if (record) {
                draw_entity_arc(hdc, p, e.value1, e.start_angle, e.end_angle);
            } else {
                draw_arc(hdc, p.x, p.y, e.value1, e.start_angle, e.end_angle);
            }
            draw_cross(hdc, p, record);
            // Half the sweep is added to the start because an average of the angles fails across
            // 0: from 350 to 10 the middle is 360, not 180.
            const double mid = e.start_angle + sweep_of(e.start_angle, e.end_angle) / 2.0;
            draw_cross(hdc, at_bearing(p, e.value1, mid), record);
            break;
        }
        case DXF_TEXT:
            if (mode != 6)
                draw_entity_text(hdc, e, p, mode);
            break;
        default:
            break;
        }
    }
    if (mode == 6)
        SetROP2(hdc, old_rop);
    if (old_pen)
        SelectObject(hdc, old_pen);
}

void draw_dxfimage(HDC hdc, double dx, double dy, int mode) { draw_dxfimage(hdc, g_image, dx, dy, mode); }

int draw_dxfunderlay(HDC hdc)
{
    if (!dxf_loaded() || g_image.entities.empty())
        return 0;
    draw_dxfimage(hdc, 0.0, 0.0, 13);
    return 1;
}

// Erases the underlay in the background colour at its old place, shifts it, and draws it at the
// new one. The erasing must come first, as it relies on the old coordinates.
void move_dxfimage(HDC hdc, double dx, double dy)
{
    draw_dxfimage(hdc, 0.0, 0.0, 16);
    shift_dxfimage(g_image, dx, dy);
    // The saved offsets have to follow the first entity after each shift.
    const PNT2D first = dxf_first_position(g_image);
    g_underlay.offset_x = first.x;
    g_underlay.offset_y = first.y;
    draw_dxfimage(hdc, 0.0, 0.0, 13);
}

// Reads the file into an image of its own, so the underlay on the plan is not disturbed. Returns 0
// when the file cannot be read or has nothing to show.
int draw_dxfpreview(HDC hdc, const std::string& path)
{
    DXF_IMAGE preview;
    int warning = 0;
    // The preview's drawing keeps the size of one in inches.
    if (!read_dxf(path, preview, 12.0, 1, 1, warning) || preview.entities.empty())
        return 0;
    fit_dxfimage(preview, 1, 100000.0);
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    dxf_image_extents(preview, xmin, ymin, xmax, ymax);
    // The margin is a tenth of the longer side, applied on all four sides.
    const double m = std::max(xmax - xmin, ymax - ymin) / 10.0;
    double wxmax = xmax + m, wymax = ymax + m, wxmin = xmin - m, wymin = ymin - m;
    fixaspect(wxmax, wymax, wxmin, wymin, 1);
    // The window has to be set before the drawing, because world points are converted to pixels
    // through it.
    set_worldwindow(wxmax, wymax, wxmin, wymin);
    draw_dxfimage(hdc, preview, 0.0, 0.0, 13);
    return 1;
}

// ---- Snapping -------------------------------------------------------------------------

namespace {

POINT_REC as_rec(const PNT2D& p)
{
    POINT_REC r;
    r.x = p.x;
    r.y = p.y;
    return r;
}

// The snap points of one entity, in the order a pick tries them.
std::vector<PNT2D> snap_points_of(const DXF_LIST& e)
{
    const PNT2D c{e.x, e.y, 0};
    switch (e.kind) {
    case DXF_LINE:
        return {c, PNT2D{e.value1, e.value2, 0}};
    case DXF_POINT:
        return {c};
    case DXF_ARC: {
        // The middle of the arc is found as in draw_dxfimage, so the cross drawn there and the
        // snap point agree.
        const double mid = e.start_angle + sweep_of(e.start_angle, e.end_angle) / 2.0;
        return {c, at_bearing(c, e.value1, e.start_angle), at_bearing(c, e.value1, e.end_angle),
                at_bearing(c, e.value1, mid)};
    }
    case DXF_CIRCLE: {
        const double r = e.value1;
        return {c, PNT2D{c.x + r, c.y, 0}, PNT2D{c.x, c.y - r, 0}, PNT2D{c.x - r, c.y, 0}, PNT2D{c.x, c.y + r, 0}};
    }
    // Texts offer no snap points.
    default:
        return {};
    }
}

}  // namespace

// Finds a snap point under the pixel, or a line when edge is set. The first match in file order
// wins, not the nearest one. On 0, a and b are left unchanged.
int dxf_pickpoint(int px, int py, PNT2D& a, PNT2D& b, int edge)
{
    if (!dxf_loaded() || g_image.entities.empty())
        return 0;
    for (const DXF_LIST& e : g_image.entities) {
        if (!dxflayer_visible(g_image, e.layer))
            continue;
        if (edge) {
            // Only straight lines count as edges; arcs and circles are picked by their points
            // alone.
            if (e.kind != DXF_LINE)
                continue;
            const PNT2D p{e.x, e.y, 0}, q{e.value1, e.value2, 0};
            if (pick_pointoredge(px, py, as_rec(p), as_rec(q), 1)) {
                a = p;
                b = q;
                return 1;
            }
            continue;
        }
        for (const PNT2D& p : snap_points_of(e))
            if (pick_pointoredge(px, py, as_rec(p), as_rec(p), 0)) {
                // A point is returned in both outputs, while an edge gives its two ends.
                a = p;
                b = p;
                return 1;
            }
    }
    return 0;
}

// Collects in one pass what dxf_pickpoint would test one by one: the snap points and the lines of
// the visible layers. The result is empty while the underlay is switched off.
DXF_SNAPGEOMETRY dxf_snap_geometry()
{
    DXF_SNAPGEOMETRY g;
    if (!dxf_loaded())
        return g;
    for (const DXF_LIST& e : g_image.entities) {
        if (!dxflayer_visible(g_image, e.layer))
            continue;
        for (const PNT2D& p : snap_points_of(e))
            g.points.push_back(p);
        if (e.kind == DXF_LINE)
            g.lines.emplace_back(PNT2D{e.x, e.y, 0}, PNT2D{e.value1, e.value2, 0});
    }
    return g;
}
