// The drawers of the plane, hole and detail objects and of the group
// labels, object labels on the screen and on plots, the detail objects of
// a group in their materials' colours, and the highlight of the current
// object.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "planview/draw/devdraw.h"
#include "planview/draw/devtext.h"
#include "planview/draw/dlist.h"
#include "planview/draw/labels.h"
#include "planview/draw/navigate.h"
#include "planview/hooks/plotstate.h"
#include "planview/draw/screendraw.h"
#include "planview/draw/viewmap.h"
#include "geometry/plan_scale.h"
#include "materials/covername.h"
#include "materials/details.h"
#include "materials/program_settings.h"
#include "model/gdiobjects.h"
#include "model/sections.h"
#include "model/settings.h"
#include "objects/objdraw.h"
#include "objects/objlists.h"
#include "objects/objpropsmode.h"

namespace {

bool on_screen() { return outdev_kind() == OUTDEV_SCREEN; }

// The pen and text colour of a stage on the screen: stage 0 the dimmed
// background colour, stage 1 the colour given.
void stage_colour(HDC dc, int stage, int foreground)
{
    chng_col(dc, DRAW_DETAIL, stage == 0 ? program_settings().colors.blank : foreground, 0);
}

// The outline pen of a kind: the stage's colour on the screen, the drawing
// kind's pen elsewhere.
void outline_pen(HDC dc, int stage, int kind)
{
    // Off the screen the stage plays no part in the colour, since the pen comes from the drawing
    // kind alone.
    const COLOR_SETTINGS& c = program_settings().colors;
    if (on_screen())
        stage_colour(dc, stage, kind == OBJ_DETAIL ? c.detail : c.outline);
    else
        dev_pen(dc, kind == OBJ_DETAIL ? DRAW_DETAIL : DRAW_OUTLINE, 0, 0);
}

// A closed polygon (count >= 2) or a single line (detail).
void draw_points(HDC dc, int count, const PNT2D* points, bool closed)
{
    if (count < 2)
        return;
    if (!closed) {
        dev_line(dc, points[0], points[1], 0);
        return;
    }
    // The remainder brings the last point back to the first: with 4 points the edges are 0-1, 1-2,
    // 2-3 and 3-0, so the first point need not be stored twice.
    for (int i = 0; i < count; ++i)
        dev_line(dc, points[i], points[(i + 1) % count], 0);
}

// The outline or label pass of one list of records.
template <typename List>
void draw_kind(HDC dc, const List& list, int kind, int subpass, int not_root, int stage, int labels,
               int operation)
{
    // Names of planes, holes and details are drawn on the screen only; on other devices sub-pass 1
    // ends here whatever labels says.
    if (subpass == 1 && (!labels || !on_screen()))
        return;
    // The pen is chosen at the first record that passes the filter, so a pass that draws nothing
    // leaves the device context as it was.
    bool pen_set = false;
    for (const auto& rec : list) {
        if (!objects_draw_filter(rec.id, kind, not_root, stage, operation, 0))
            continue;
        if (subpass == 0 && kind == OBJ_PLANE && stage == 0 && !on_screen())
            continue;
        if (!pen_set) {
            if (subpass == 0)
                outline_pen(dc, stage, kind);
            else
                stage_colour(dc, stage, program_settings().colors.outline);
            pen_set = true;
        }
        if (subpass == 0)
            draw_points(dc, rec.count, rec.points.data(), kind != OBJ_DETAIL);
        else
            draw_objectlabel_at(dc, rec.name, "", kind, rec.box);
    }
}

// The line height of the selected font in pixels.
int line_height(HDC dc)
{
    TEXTMETRICA tm{};
    if (GetTextMetricsA(dc, &tm) && tm.tmHeight > 0)
        return tm.tmHeight;
    // Stands in when the metrics cannot be read, so that labels are still lifted by a usable
    // distance.
    return 14;
}

}  // namespace

void draw_planeobjects(HDC dc, int subpass, int not_root, int stage, int labels, int operation)
{
    draw_kind(dc, object_lists().planes, OBJ_PLANE, subpass, not_root, stage, labels, operation);
}

void draw_holeobjects(HDC dc, int subpass, int not_root, int stage, int labels, int operation)
{
    draw_kind(dc, object_lists().holes, OBJ_HOLE, subpass, not_root, stage, labels, operation);
}

void draw_detailobjects(HDC dc, int subpass, int not_root, int stage, int labels, int operation)
{
    draw_kind(dc, object_lists().details, OBJ_DETAIL, subpass, not_root, stage, labels, operation);
}

std::string objects_group_materialname(const GROUPOBJ_REC& group)
{
    const GROUPTEMPLATE_REC& c = group.coverage;
    return coverage_material_name(c.coverage_type, c.tileshingle_material, c.metalpanel_material);
}

void draw_grouplabels(HDC dc, int not_root, int stage, int labels, int operation)
{
    if (!labels)
        return;
    for (const GROUPOBJ_REC& g : object_lists().groups) {
        if (!objects_draw_filter(g.id, OBJ_GROUP, not_root, stage, operation, 0))
            continue;
        PNT2D lo{}, hi{};
        // A group for which no extents are found has no place to put a label, so it is passed over
        // on every device.
        if (!objects_group_extents(g.id, lo, hi))
            continue;
        if (on_screen()) {
            stage_colour(dc, stage, program_settings().colors.outline);
            std::string material;
            // Left empty when the setting is off, which makes draw_objectlabel_at choose the
            // single-line form and its code.
            if (program_settings().roofname_appendmaterial == 1)
                material = "[" + objects_group_materialname(g) + "]";
            draw_objectlabel_at(dc, g.name, material.c_str(), OBJ_GROUP, OBJ_BOX{lo.x, lo.y, hi.x, hi.y});
            continue;
        }
        dev_pen(dc, DRAW_OUTLINE, 0, 0);
        LTR_LABEL label;
        label.hdc = dc;
        label.text = g.name;
        // The width grows with the name, 5.0 for each character: an 8-character name gets 40.0,
        // against a fixed height of 5.0.
        label.width = 5.0 * static_cast<double>(std::strlen(g.name));
        label.height = 5.0;
        label.x = (lo.x + hi.x) / 2.0;
        // The label stands 4 feet above the group's top edge, as the smaller y is the upper one.
        label.y = lo.y - 4.0 * world_units_per_foot();
        label.align = 4;
        print_ltr(label);
    }
}

void draw_objectlabel_at(HDC dc, const char* name, const char* second, int kind, const OBJ_BOX& box)
{
    // For a box from (0, 10) to (40, 30) a plane's label goes to (20, 20) and a group's to (20,
    // 10).
    const double x = (box.xmin + box.xmax) / 2.0;
    const double y = kind == OBJ_GROUP ? box.ymin : (box.ymin + box.ymax) / 2.0;
    const PNT2D at{x, y, 0};
    // Recording and drawing go together so that a replay finds each label that was drawn. Both
    // lines of a group are recorded at the same world point; only the code tells them apart.
    auto put = [&](const char* text, int code) {
        dlist_add_text(dc, at, text, code);
        draw_objectlabel(dc, text, kind, x, y, code);
    };
    switch (kind) {
    case OBJ_PLANE: put(name, OBJLABEL_PLANE); break;
    case OBJ_HOLE: put(name, OBJLABEL_HOLE); break;
    case OBJ_DETAIL: put(name, OBJLABEL_DETAIL); break;
    case OBJ_GROUP:
        if (second && *second) {
            put(name, OBJLABEL_GROUP_TWOLINES);
            put(second, OBJLABEL_GROUP_MATERIAL);
        } else {
            put(name, OBJLABEL_GROUP);
        }
        break;
    default: break;
    }
}

void draw_objectlabel(HDC dc, const char* text, int kind, double x, double y, int code)
{
    if (!dc || !text || !*text)
        return;
    // The font must be selected before line_height is called, because the height measured is that
    // of the selected font, and the lifts below depend on it.
    HFONT font = kind == OBJ_PLANE ? label_font() : kind == OBJ_GROUP ? largelabel_font() : standard_font();
    HGDIOBJ old_font = font ? SelectObject(dc, font) : nullptr;
    const int h = line_height(dc);
    std::int32_t sx = 0, sy = 0;
    worldtoscreen(x, y, sx, sy);
    UINT align = TA_CENTER | TA_TOP;
    switch (kind) {
    case OBJ_PLANE: align = TA_CENTER | TA_BOTTOM; break;
    case OBJ_HOLE: break;
    case OBJ_DETAIL:
        align = TA_LEFT | TA_TOP;
        sy -= h;
        break;
    case OBJ_GROUP: sy -= code == OBJLABEL_GROUP_TWOLINES ? 2 * h : h; break;
    default: break;
    }
    // Alignment, background mode and font are put back afterwards, so the caller's device context
    // comes out unchanged.
    const UINT old_align = SetTextAlign(dc, align);
    const int old_mode = SetBkMode(dc, TRANSPARENT);
    TextOutA(dc, sx, sy, text, static_cast<int>(std::strlen(text)));
    SetBkMode(dc, old_mode);
    SetTextAlign(dc, old_align);
    if (old_font)
        SelectObject(dc, old_font);
}

std::string objects_detail_label(int screen, int material, const std::string& abbreviation)
{
    const PROGRAM_SETTINGS& s = program_settings();
    const bool abbrev = s.draw_dtlabbrevs == 1 && !abbreviation.empty();
    std::string text;
    if (screen) {
        if (s.draw_dtlmatnums == 1)
            text = std::to_string(material);
        if (abbrev)
            text += (text.empty() ? "(" : " (") + abbreviation + ")";
        return text;
    }
    // On plots the material number decides alone: with it off, the abbreviation is not shown
    // either, unlike on the screen.
    if (s.plot_dtlmatnums != 1)
        return text;
    text = std::to_string(material);
    if (abbrev)
        text += " (" + abbreviation + ")";
    return text;
}

void draw_group_detailobjects(HDC dc, int group_id)
{
    const bool screen = on_screen();
    for (const DETAILOBJ_REC& d : object_lists().details) {
        const PLANEOBJ_REC* plane = find_plane(d.owner_plane);
        // Details are matched to the group through their plane, so one whose plane cannot be found
        // is left out, as is one without both end points.
        if (!plane || plane->owner_group != group_id || d.count < 2)
            continue;
        std::string abbreviation;
        // The colour starts as the general detail colour, which stays in use if the lookup below
        // does not set another.
        int colour = detail_color_setting();
        std::int16_t type = 0;
        get_detail_typeinfo(d.detail_material, abbreviation, colour, type);
        dev_pen(dc, DRAW_DETAIL, colour, 0);
        dev_line(dc, d.points[0], d.points[1], 0);
        const std::string text = objects_detail_label(screen, d.detail_material, abbreviation);
        // The condition is the one under which objects_detail_label puts a number on a plot, so
        // the list collects just the materials whose numbers appear there.
        if (!screen && program_settings().plot_dtlmatnums == 1)
            addto_dtlmatnumlist(d.detail_material);
        if (!text.empty())
            draw_label(dc, text.c_str(), d.points[0], d.points[1], colour, 1);
    }
    free_labelpoints();
}

namespace {

// The part of the segment a-b inside the area (edges inclusive); 0 when
// none of it is.
int clip_pixel_segment(const PIXEL_AREA& area, POINT& a, POINT& b)
{
    // Insetting a very small view can turn its bounds round; such an area holds nothing.
    if (area.left > area.right || area.top > area.bottom)
        return 0;
    const double dx = b.x - a.x, dy = b.y - a.y;
    // The visible part is kept as a range t0 to t1 along a-b, narrowed by one edge at a time. For
    // x from 10 to 100 and a line from (0, 50) to (200, 50), the left edge gives t0 = 10/200 =
    // 0.05 and the right edge t1 = 100/200 = 0.5, so the ends become (10, 50) and (100, 50).
    double t0 = 0.0, t1 = 1.0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {static_cast<double>(a.x - area.left), static_cast<double>(area.right - a.x),
                         static_cast<double>(a.y - area.top), static_cast<double>(area.bottom - a.y)};
    for (int k = 0; k < 4; ++k) {
        // The segment runs parallel to this edge: it is either wholly outside it, or the edge sets
        // no limit. This also keeps the division below from having a zero divisor.
        if (p[k] == 0.0) {
            if (q[k] < 0.0)
                return 0;
            continue;
        }
        const double t = q[k] / p[k];
        // A negative p means the line enters across this edge and can only raise t0; a positive
        // one means it leaves and can only lower t1.
        if (p[k] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
    }
    if (t0 > t1)
        return 0;
    // Both new ends are measured from the original start, which must be kept because a may be
    // overwritten before b is worked out.
    const POINT from = a;
    if (t0 > 0.0)
        a = POINT{static_cast<LONG>(std::lround(from.x + t0 * dx)), static_cast<LONG>(std::lround(from.y + t0 * dy))};
    if (t1 < 1.0)
        b = POINT{static_cast<LONG>(std::lround(from.x + t1 * dx)), static_cast<LONG>(std::lround(from.y + t1 * dy))};
    return 1;
}

}  // namespace

void highlight_currentobject(HDC dc)
{
    const PROGRAM_SETTINGS& s = program_settings();
    if (!dc || !s.hilitecurrentsection || !project_flags().project_open || is_winadjmode() ||
        objectprops_hides_highlight())
        return;
    int id = -1, kind = OBJ_NONE;
    get_currentobject(id, kind);
    if (id < 0)
        return;
    std::vector<PNT2D> ring;
    bool closed = true;
    switch (kind) {
    case OBJ_PLANE:
        // Only the first count points belong to the outline, so the rest of the record's array is
        // not copied.
        if (const PLANEOBJ_REC* p = find_plane(id))
            ring.assign(p->points.begin(), p->points.begin() + p->count);
        break;
    case OBJ_HOLE:
        if (const HOLEOBJ_REC* h = find_hole(id))
            ring.assign(h->points.begin(), h->points.begin() + h->count);
        break;
    case OBJ_DETAIL:
        if (const DETAILOBJ_REC* d = find_detail(id))
            ring.assign(d->points.begin(), d->points.begin() + d->count);
        closed = false;
        break;
    case OBJ_GROUP: {
        // A group has no outline of its own, so the rectangle around its extents is highlighted
        // instead.
        PNT2D lo{}, hi{};
        if (objects_group_extents(id, lo, hi))
            ring = {{lo.x, lo.y, 0}, {hi.x, lo.y, 0}, {hi.x, hi.y, 0}, {lo.x, hi.y, 0}};
        break;
    }
    default: break;
    }
    if (ring.size() < 2)
        return;
    // The highlight reaches hilite_thickness beyond the normal line on either side: a thickness of
    // 2 with a highlight of 3 gives a pen 8 wide, and the inset below becomes 5.
    const int width = s.line_thickness + 2 * s.hilite_thickness;
    HPEN pen = CreatePen(PS_SOLID, width, RGB(255, 255, 0));
    HGDIOBJ old_pen = SelectObject(dc, pen);
    // Erasing works only if the second call meets the same object, view and thickness settings as
    // the first; otherwise other pixels are inverted and the old lines stay.
    const int old_rop = SetROP2(dc, R2_NOTXORPEN);
    // Kept inside the view's pixel area by the pen's half width: outside it
    // no repaint clears the back buffer, so an inverting line there would
    // come and go with every redraw.
    const PIXEL_AREA& area = view_window().area;
    const int inset = width / 2 + 1;
    const PIXEL_AREA inside{area.left + inset, area.top + inset, area.right - inset, area.bottom - inset};
    // A closed ring has as many edges as points. A detail with 2 points has one edge, so the
    // remainder in the loop never leads back to its start.
    const std::size_t edges = closed ? ring.size() : ring.size() - 1;
    for (std::size_t i = 0; i < edges; ++i) {
        POINT a{}, b{};
        worldtoscreen(ring[i].x, ring[i].y, a.x, a.y);
        worldtoscreen(ring[(i + 1) % ring.size()].x, ring[(i + 1) % ring.size()].y, b.x, b.y);
        if (!clip_pixel_segment(inside, a, b))
            continue;
        MoveToEx(dc, a.x, a.y, nullptr);
        LineTo(dc, b.x, b.y);
    }
    // The pen has to be out of the device context before DeleteObject, since GDI does not delete a
    // pen properly while it is selected.
    SetROP2(dc, old_rop);
    SelectObject(dc, old_pen);
    DeleteObject(pen);
}
