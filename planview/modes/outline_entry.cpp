/*
 * Turns typed distances, angles and dialog answers into outline points and draws the figures that
 * go with them. A typed code becomes a world point, which the low area mode appends to its array
 * before moving the rubber band on; closing then adjusts the array, paints the last edges and
 * copies the points into a point list. Arcs work on the same kind of array, swapping a chord for
 * points along the curve. Rubber figures are inverted onto the plan, so they must be drawn again
 * with the same coordinates before those change, while settled edges are painted in copy mode.
 */
#include "planview/modes/outline_entry.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "planview/bars/closepreview.h"
#include "planview/draw/drawmath.h"
#include "planview/draw/drawobjects.h"
#include "planview/modes/inputpnt.h"
#include "planview/modes/modes.h"
#include "planview/draw/planmarks.h"
#include "planview/bars/prompt.h"
#include "planview/draw/rubberband.h"
#include "planview/draw/screendraw.h"
#include "planview/draw/viewmap.h"
#include "geometry/outlinegeom.h"
#include "geometry/plan_scale.h"
#include "materials/tileshingle.h"
#include "model/message.h"
#include "model/numtext.h"
#include "model/planview_hooks.h"
#include "model/points.h"
#include "model/secinfo.h"
#include "model/settings.h"
#include "model/storehooks.h"
#include "model/units.h"
#include "model/winutil.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/user.h"

// The previous raster operation and pen are kept for the destructor. Without a device context
// nothing is selected and get() gives null, which the drawing functions here that take an HDC
// accept by returning early.
RubberDC::RubberDC() : dc_(init_mem_hdc(HDC_PLANVIEW, 40))
{
    if (!dc_)
        return;
    rop_ = SetROP2(dc_, R2_NOT);
    pen_ = SelectObject(dc_, GetStockObject(BLACK_PEN));
}

RubberDC::~RubberDC()
{
    if (!dc_)
        return;
    // The old pen and raster operation go back before the release, while the handle may still be
    // used.
    SelectObject(dc_, pen_);
    SetROP2(dc_, rop_);
    release_mem_hdc(dc_, HDC_PLANVIEW, 40);
}

namespace {
// One coordinate below zero is enough; a point exactly on 0 passes.
bool negative(const PNT2D& p) { return p.x < 0.0 || p.y < 0.0; }

int lowarea_colour() { return program_settings().colors.lowarea; }

// The id of the last point of a list's chain (separators included), -1 for
// an empty list.
int list_tail_id(int list)
{
    POINT_REC rec;
    int last = -1;
    // The guard ends the walk after 30001 records, so a chain that loops back on itself cannot
    // hang the program. A record that cannot be read also ends it, and the last readable id is
    // returned.
    for (int id = get_mem_list(list), guard = 0; id != -1 && guard <= 30000; ++guard) {
        if (get_mem_rec(list, id, rec) == -1)
            break;
        last = id;
        id = rec.next_id;
    }
    return last;
}

}  // namespace

// ---- Typed points ----

int typed_outline_point(int code, const PNT2D& last, const PNT2D& floating, double v1, double v2, PNT2D& out)
{
    double u = world_units_per_foot();
    bool sided = program_settings().horizvert_input == 1;
    // The plan run of a distance measured along the slope: atan(v2 / 12) is the slope angle and
    // its cosine shortens v1. With v1 = 10 and v2 = 12 the angle is 45 degrees and the run about
    // 7.07. A negative rise counts as 0, which leaves the run equal to v1.
    double run = v1 * std::cos(std::atan(std::max(v2, 0.0) / 12.0));
    // Starting from a copy of the last point lets the single-axis codes below change one
    // coordinate and keep the other.
    out = last;
    out.flag = 0;
    switch (code) {
    case 'A': pnt_at_bearing(out, last, v1 * u, v2); break;
    case 'C':
    case 'S': offset_by_scaled(floating, last, v1, v2, out); break;
    // World y grows downwards and world x grows to the left, so down and left add while up and
    // right subtract. A negative distance goes the opposite way.
    case 'D': out.y = last.y + v1 * u; break;
    case 'U': out.y = last.y - v1 * u; break;
    case 'L': out.x = last.x + v1 * u; break;
    case 'R': out.x = last.x - v1 * u; break;
    case 'H':
        // In the sided mode the sign of v1 is dropped and the floating point decides the
        // direction. Otherwise 'H' works like 'R' and 'V' like 'U', with a negative value going
        // left or down.
        if (sided)
            offset_by_scaled(floating, last, std::fabs(v1), 0.0, out);
        else
            out.x = last.x - v1 * u;
        break;
    case 'V':
        if (sided)
            offset_by_scaled(floating, last, 0.0, std::fabs(v1), out);
        else
            out.y = last.y - v1 * u;
        break;
    case 'W': out.y = last.y - run * u; break;
    case 'X': out.y = last.y + run * u; break;
    case 'Y': out.x = last.x - run * u; break;
    case 'Z': out.x = last.x + run * u; break;
    // For an unknown code out has already been set to the last point.
    default: return 0;
    }
    out.flag = 0;
    return 1;
}

// ---- Drawing ----

void draw_fixed_edge(HDC hdc, const PNT2D& p, const PNT2D& q, int colour_index, int label)
{
    if (!hdc)
        return;
    HPEN pen = line_pen(colour_index);
    HGDIOBJ old_pen = SelectObject(hdc, pen ? reinterpret_cast<HGDIOBJ>(pen) : GetStockObject(BLACK_PEN));
    // Callers such as RubberDC leave the context inverting, which would flip the pixels under the
    // edge instead of painting them. The old operation is put back afterwards so that rubber
    // figures drawn next still invert.
    int old_rop = SetROP2(hdc, R2_COPYPEN);
    world_moveto(hdc, p.x, p.y);
    world_lineto(hdc, q.x, q.y);
    // An edge of no length gets no label.
    if (label == 1 && !pnts_equal(p, q))
        paint_lengthlabel(hdc, lengthlabel_layout(hdc, p, q, LENGTHLABEL_SEGMENT));
    SetROP2(hdc, old_rop);
    SelectObject(hdc, old_pen);
}

void erase_polyline(HDC hdc, int count, const PNT2D* points)
{
    // A chain of count points has count - 1 edges, so 0 or 1 point draws nothing. The edge from
    // the last point back to the first is not part of it.
    for (int i = 0; i + 1 < count; ++i)
        draw_fixed_edge(hdc, points[i], points[i + 1], program_settings().colors.screen, 0);
}

// ---- Closing ----

CLOSE_OFFER close_offers(int rightangle, int mansard)
{
    // The two vectors run in parallel: the index chosen among the labels picks the kind at the
    // same place, so each label must be pushed together with its kind.
    CLOSE_OFFER o;
    o.labels = {"&Sloped", "&Horizontal", "&Vertical"};
    o.kinds = {CK_SLOPED, CK_HORIZONTAL, CK_VERTICAL};
    if (rightangle) {
        o.labels.push_back("&Right Angle");
        o.kinds.push_back(CK_RIGHTANGLE);
    }
    if (mansard) {
        o.labels.push_back("&Mansard");
        o.kinds.push_back(CK_MANSARD);
    }
    return o;
}

void apply_closing(int kind, int& count, PNT2D* points, const PNT2D& rightangle_pnt)
{
    if (count < 1)
        return;
    switch (kind) {
    // The first point moves, not the last. With the first at (10, 4) and the last at (30, 9),
    // horizontal makes the first (10, 9), so the closing edge runs along y = 9. The edge from the
    // first to the second point changes with it, and draw_closing has to repaint that one too.
    case CK_HORIZONTAL: points[0].y = points[count - 1].y; break;
    case CK_VERTICAL: points[0].x = points[count - 1].x; break;
    case CK_RIGHTANGLE:
        // The array has OUTLINE_MAX_PNTS + 1 entries, so a full outline of 500 points can still
        // take the corner in its last entry. Beyond that nothing is appended.
        if (count < OUTLINE_MAX_PNTS + 1) {
            points[count] = rightangle_pnt;
            ++count;
        }
        break;
    default: break;
    }
}

void draw_closing(HDC hdc, int kind, int count, const PNT2D* points, const PNT2D& old_first, int colour_index)
{
    // Expects the points as apply_closing left them, with a right-angle corner already counted.
    if (!hdc || count < 2)
        return;
    switch (kind) {
    case CK_SLOPED: draw_fixed_edge(hdc, points[count - 1], points[0], colour_index, 1); break;
    case CK_RIGHTANGLE:
        // The corner is now the last point, so count - 2 is the last one that was entered.
        draw_fixed_edge(hdc, points[count - 2], points[count - 1], colour_index, 1);
        draw_fixed_edge(hdc, points[count - 1], points[0], colour_index, 1);
        break;
    case CK_HORIZONTAL:
    case CK_VERTICAL:
        // The first edge was painted from the old position of the first point, which the array no
        // longer holds; the caller passes it in so that the edge can be wiped before the new ones
        // are painted.
        draw_fixed_edge(hdc, old_first, points[1], program_settings().colors.screen, 0);
        draw_fixed_edge(hdc, points[count - 1], points[0], colour_index, 1);
        draw_fixed_edge(hdc, points[0], points[1], colour_index, 1);
        break;
    default: break;
    }
}

// ---- Add Low Area ----

void addlow_typedpnt(HWND window, int code, ADDLOW_STATE& state, double value1, double value2)
{
    // A last fixed point must exist, and the slot after the new point must still be inside the
    // array for the floating end.
    if (state.count >= OUTLINE_MAX_PNTS || state.count < 1)
        return;
    // This mode takes fewer codes than typed_outline_point knows: 'C' and 'W' to 'Z' are turned
    // away here.
    if (std::string("ADHLRSUV").find(static_cast<char>(code)) == std::string::npos)
        return;
    PNT2D& last = state.points[static_cast<std::size_t>(state.count - 1)];
    PNT2D& floating = state.points[static_cast<std::size_t>(state.count)];
    PNT2D p;
    // Computed while the floating slot still holds the cursor's point, because the sided codes
    // take their direction from it.
    typed_outline_point(code, last, floating, value1, value2, p);
    {
        // Removes the band from its old place while both of its ends are unchanged. The scope
        // closes before a message can appear, so the plan is repainted by then.
        RubberDC dc;
        rubber_line(dc.get(), last, floating, 1);
    }
    if (negative(p)) {
        // Refused like every typed outline point: the band stays on the last point.
        show_stringmsg(601, nullptr);
        RubberDC dc;
        rubber_line(dc.get(), last, floating, 0);
        return;
    }
    PNT2D from = last;
    // The new point goes into the fixed slot and also into the floating slot after it, so the next
    // band starts with no length. With count 3, points[3] and points[4] receive it and count
    // becomes 4.
    state.points[static_cast<std::size_t>(state.count)] = p;
    ++state.count;
    state.points[static_cast<std::size_t>(state.count)] = p;
    {
        RubberDC dc;
        draw_fixed_edge(dc.get(), from, p, lowarea_colour(), 0);
    }
    set_cursor_world(window, p.x, p.y);
    {
        RubberDC dc;
        rubber_line(dc.get(), state.points[static_cast<std::size_t>(state.count - 1)],
                    state.points[static_cast<std::size_t>(state.count)], 0);
    }
    // With 500 points the floating end sits in the last entry of the array and no further point
    // would fit. The mode ends whichever way the closing is answered.
    if (state.count >= OUTLINE_MAX_PNTS) {
        addlow_close(window, state);
        end_mode();
        return;
    }
    set_prompt("SELECT NEXT POINT    U, D, R, L, H, V, S, A, B, Q (Quit)");
}

int addlow_close(HWND window, ADDLOW_STATE& state)
{
    set_prompt("");
    set_modecursor(CURSOR_ARROW);
    auto& pts = state.points;
    // A rectangle (step 8) is already closed, so it skips the band, the choice and the closing
    // edges and goes straight to storing.
    if (state.step != 8) {
        {
            RubberDC dc;
            // The marker and the band are inverting, so this drawing takes them off the plan
            // before the choice is offered.
            snapmarker_draw(dc.get());
            if (state.count >= 1)
                rubber_line(dc.get(), pts[static_cast<std::size_t>(state.count - 1)],
                            pts[static_cast<std::size_t>(state.count)], 1);
        }
        snapmarker_off();
        PNT2D right;
        // Whether a right angle is possible is settled first, since it decides both the offers and
        // the preset 4. Fewer than 3 points are not tried.
        int can_right = state.count >= 3 &&
                        compute_rightangle_closepnt(pts.data(), state.count, right, OUTLINE_MAX_PNTS);
        // Stays -1 for fewer than 3 points and for a cancelled choice, and both then wipe the
        // entered edges and store nothing.
        int kind = -1;
        if (state.count >= 3) {
            if (state.close_code == -1) {
                CLOSE_OFFER o = close_offers(can_right, 0);
                closepreview_update(static_cast<int>(o.kinds.size()), o.kinds.data(), state.count, pts.data());
                int chosen = cmdline_choose(window, "CLOSE:", o.labels.data(), static_cast<int>(o.labels.size()));
                closepreview_destroy();
                kind = chosen < 0 ? -1 : o.kinds[static_cast<std::size_t>(chosen)];
            } else if (state.close_code == 4) {
                // A preset right angle falls back to the sloped closing when no corner can be
                // computed.
                kind = can_right ? CK_RIGHTANGLE : CK_SLOPED;
            } else if (state.close_code >= 0 && state.close_code <= 2) {
                // The preset is used directly as the closing kind, so presets 0 to 2 and the
                // values of CLOSE_KIND have to agree.
                kind = state.close_code;
            } else {
                kind = CK_SLOPED;
            }
        }
        if (kind == -1) {
            HDC dc = init_mem_hdc(HDC_PLANVIEW, 41);
            erase_polyline(dc, state.count, pts.data());
            release_mem_hdc(dc, HDC_PLANVIEW, 41);
            return 0;
        }
        // Must be copied before apply_closing, which may move the first point.
        PNT2D old_first = pts[0];
        apply_closing(kind, state.count, pts.data(), right);
        HDC dc = init_mem_hdc(HDC_PLANVIEW, 41);
        draw_closing(dc, kind, state.count, pts.data(), old_first, lowarea_colour());
        release_mem_hdc(dc, HDC_PLANVIEW, 41);
    }
    int prev = -1;
    // The first point is linked behind the current end of the list and each later one behind the
    // id just returned, which keeps the entry order and leaves outlines already in the list in
    // place.
    for (int i = 0; i < state.count; ++i) {
        const PNT2D& p = pts[static_cast<std::size_t>(i)];
        prev = add_pnt(state.list, p.x, p.y, 0.0, state.edge_angle, 0.0, 0.0, 1,
                       i == 0 ? list_tail_id(state.list) : prev, -1);
    }
    // The separator ends this outline, so that the next one appended to the list does not join on
    // to it.
    add_pnt(state.list, SEPARATOR_X, -2.0, 0.0, 0.0, 0.0, 0.0, 0, prev, -1);
    project_changed();
    return 1;
}

// ---- Arcs ----

void compute_arctip(const PNT2D& a, const PNT2D& e, const PNT2D& cursor, int snap, PNT2D& out)
{
    PNT2D mid{(a.x + e.x) / 2.0, (a.y + e.y) / 2.0, 0};
    double dx = e.x - a.x, dy = e.y - a.y;
    double len2 = dx * dx + dy * dy;
    PNT2D foot = mid;
    if (len2 > 0.0) {
        // Projects the cursor on to the chord's line. For a = (0, 0), e = (10, 0) and the cursor
        // at (2, 3), t is 0.2, the foot (2, 0) and the distance 3, so the tip becomes (5, 3). When
        // both ends coincide there is no line, and the midpoint serves as the foot.
        double t = ((cursor.x - a.x) * dx + (cursor.y - a.y) * dy) / len2;
        foot = PNT2D{a.x + t * dx, a.y + t * dy, 0};
    }
    double d = pnt_distance(foot, cursor);
    if (snap == 1)
        d = snapto(d);
    out = mid;
    // With the cursor on the chord's line there is no bearing to follow, so the tip stays at the
    // midpoint.
    if (d != 0.0 && !pnts_equal(foot, cursor))
        pnt_at_bearing(out, mid, d, pnt_bearing(foot, cursor));
    out.flag = 0;
}

void draw_arcpreview(HDC hdc, const PNT2D& a, const PNT2D& e, const PNT2D& tip, int erase)
{
    if (!hdc)
        return;
    int old_rop = SetROP2(hdc, R2_NOT);
    PNT2D centre;
    // Points in a straight line have no circle through them; the chord is then drawn without the
    // rise line.
    if (!circle_3pnts(centre, a, tip, e)) {
        world_moveto(hdc, a.x, a.y);
        world_lineto(hdc, e.x, e.y);
        SetROP2(hdc, old_rop);
        return;
    }
    PNT2D mid{(a.x + e.x) / 2.0, (a.y + e.y) / 2.0, 0};
    double radius = pnt_distance(centre, a);
    rubber_line(hdc, mid, tip, erase);
    // The side of the chord on which the tip lies decides the order of the end angles, so that the
    // arc drawn is the one through the tip and not the rest of the circle.
    if (arc_tip_side(a, e, tip))
        draw_arc(hdc, centre.x, centre.y, radius, vector_angle(centre, e), vector_angle(centre, a));
    else
        draw_arc(hdc, centre.x, centre.y, radius, vector_angle(centre, a), vector_angle(centre, e));
    SetROP2(hdc, old_rop);
}

namespace {
// Read while the dialog fills its fields, which is why it has to be set before the dialog opens.
int g_arc_source = 2;

// The default maximum segment length in feet of a defaults record: the
// panel width, or the tile or shingle width for tiles and shingles.
double arc_default_length(const INF_REC& rec)
{
    if (rec.coverage_type == 1) {
        TILESHINGLE_REC tile;
        // Tile widths are divided by 12 to give feet: a width of 18 becomes 1.5. If the tile
        // record cannot be read, the panel width is used.
        if (read_tileshingle_rec(rec.tile_material, tile) == 1)
            return tile.width / 12.0;
    }
    return rec.panel_width;
}

// Sources 0 and 1 fall back to the stored setting when there is no section or its defaults cannot
// be read.
double arc_source_length()
{
    INF_REC rec;
    if (g_arc_source == 0) {
        if (!sec_list().empty() && i_get_rec(sec_list().front()->rec.info_index, rec) != -1)
            return arc_default_length(rec);
    } else if (g_arc_source == 1) {
        SECT_NODE* cur = current_section();
        if (cur && get_sect_inf(cur->rec, rec) != -1)
            return arc_default_length(rec);
    }
    return program_settings().addarc_numberorlength;
}

constexpr int ID_ARC_SPECIFY = 100;
constexpr int ID_ARC_VALUE = 101;
constexpr int ID_ARC_LABEL = 200;
constexpr int ID_ARC_UNIT = 201;

void arc_show_mode(HWND dialog, int by_number)
{
    // One setting holds either a count or a length. The count is shown as it is, while the length
    // comes from the chosen source and is converted to display units.
    if (by_number) {
        SetDlgItemTextA(dialog, ID_ARC_LABEL, "Number of Se&gments:");
        SetDlgItemTextA(dialog, ID_ARC_UNIT, "");
        SetDlgItemTextA(dialog, ID_ARC_VALUE,
                        format_number(program_settings().addarc_numberorlength, 8, 4).c_str());
    } else {
        SetDlgItemTextA(dialog, ID_ARC_LABEL, "Maximum Length of Se&gment:");
        set_unit_label(GetDlgItem(dialog, ID_ARC_UNIT), UT_FEET);
        SetDlgItemTextA(dialog, ID_ARC_VALUE,
                        format_number(to_display_units(arc_source_length(), UT_FEET), 8, 4).c_str());
    }
}

std::string item_text(HWND dialog, int id)
{
    // Zero-filled, so a failed read gives an empty string; longer text is cut at 63 characters.
    char buf[64] = {};
    GetDlgItemTextA(dialog, id, buf, sizeof buf);
    return buf;
}
}  // namespace

void set_addarc_source(int source) { g_arc_source = source; }

INT_PTR AddArcDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG: {
        center_window(dialog);
        HWND combo = GetDlgItem(dialog, ID_ARC_SPECIFY);
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Maximum Length of Segment"));
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Number of Segments"));
        // The strings are added in this order so that the combo's index equals the flag: 0 for
        // length, 1 for number.
        int by_number = program_settings().addarc_knownumsegments ? 1 : 0;
        SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(by_number), 0);
        arc_show_mode(dialog, by_number);
        SetFocus(GetDlgItem(dialog, ID_ARC_VALUE));
        SendDlgItemMessageA(dialog, ID_ARC_VALUE, EM_SETSEL, 0, -1);
        // FALSE tells Windows that the focus has been set here; TRUE would move it to the default
        // control.
        return FALSE;
    }
    case WM_COMMAND:
        if (LOWORD(wparam) == ID_ARC_SPECIFY && HIWORD(wparam) == CBN_SELCHANGE) {
            arc_show_mode(dialog, SendDlgItemMessageA(dialog, ID_ARC_SPECIFY, CB_GETCURSEL, 0, 0) == 1 ? 1 : 0);
            return TRUE;
        }
        if (LOWORD(wparam) == IDOK) {
            PROGRAM_SETTINGS& s = program_settings();
            // The flag is stored first because it decides how the text is read: as a plain number,
            // or as a length turned into feet. Cancel leaves both settings alone.
            s.addarc_knownumsegments = SendDlgItemMessageA(dialog, ID_ARC_SPECIFY, CB_GETCURSEL, 0, 0) == 1 ? 1 : 0;
            std::string text = item_text(dialog, ID_ARC_VALUE);
            s.addarc_numberorlength = s.addarc_knownumsegments ? c_atof(text)
                                                               : from_display_units(parse_length(text), UT_FEET);
            EndDialog(dialog, 1);
            return TRUE;
        }
        if (LOWORD(wparam) == IDCANCEL) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        return FALSE;
    default: return FALSE;
    }
}

int addarc_tosegments(int source, int& count, PNT2D* points, int max)
{
    if (count < 2)
        return 1;
    // Copies, because the loop below overwrites the slots of the arc end and the tip.
    PNT2D a = points[count - 2];
    PNT2D e = points[count - 1];
    PNT2D t = points[count];
    set_addarc_source(source);
    INT_PTR r = planlocked_dialog(main_window(), "AddArcDlg", AddArcDlgProc);
    if (r != 1) {
        // With count 7 the arc runs from points[5] to points[6]; count becomes 5, which leaves the
        // arc's start in the floating slot.
        count -= 2;
        return 1;
    }
    ARC_SPAN span;
    if (arc_span(a, t, e, span)) {
        const PROGRAM_SETTINGS& s = program_settings();
        int n = arc_segment_count(span, s.addarc_knownumsegments, s.addarc_numberorlength, world_units_per_foot(),
                                  max);
        if (n > 0) {
            for (const PNT2D& p : arc_inner_points(span, n)) {
                if (count >= max)
                    break;
                // The inner points start in the slot of the arc end. With count 7 and three inner
                // points, points[6] to points[8] are filled, count reaches 10 and the end goes to
                // points[9]; the final decrement gives 9, so the end is the floating point. Inner
                // points that do not fit below max are dropped, but the end is kept.
                points[count - 1] = p;
                ++count;
            }
            if (count <= max)
                points[count - 1] = e;
        }
    }
    // Without a usable arc or segment count the points are untouched, and this alone turns the end
    // into the floating point of a straight chord.
    count -= 1;
    return 1;
}

// ---- Edge arrow ----

std::vector<PNT2D> edgearrow_outline(const PNT2D& a, const PNT2D& b, double bearing, int flip)
{
    // Sizes are given in pixels and converted to world units, so the arrow looks equally large at
    // any zoom.
    auto px = [](int pixels) {
        double w = 0.0;
        convert_toworld(pixels, w);
        return w;
    };
    auto at = [](const PNT2D& from, double d, double angle) {
        PNT2D out;
        pnt_at_bearing(out, from, d, normalize_angle(angle));
        return out;
    };
    PNT2D mid{(a.x + b.x) / 2.0, (a.y + b.y) / 2.0, 0};
    // The arrow spans 20 to 120 pixels from the edge's midpoint. Flipping swaps tip and tail, so
    // the same stretch is covered in the other direction.
    PNT2D p = at(mid, px(20), bearing);
    PNT2D q = at(p, px(100), bearing);
    if (flip == 1) {
        std::swap(p, q);
        bearing += 180.0;
    }
    // t: from the tip towards the tail.
    double t = pnt_bearing(p, q);
    PNT2D base = at(p, px(20), t);
    PNT2D s1 = at(base, px(4), t + 90.0), s2 = at(base, px(4), t - 90.0);
    PNT2D f1 = at(q, px(4), t + 90.0), f2 = at(q, px(4), t - 90.0);
    // Each barb leaves the shaft corner at 70 degrees to the axis, so it ends about 5 pixels
    // further back and 18 pixels out from the axis. The shaft itself is 8 pixels wide.
    PNT2D b1 = at(s1, px(15), t + 70.0), b2 = at(s2, px(15), t - 70.0);
    return {p, b1, s1, f1, f2, s2, b2, p};
}

int draw_edgearrow(HDC hdc, const PNT2D& a, const PNT2D& b, double bearing, int flip)
{
    if (!hdc)
        return 1;
    // The outline depends on the current view scale, so the erasing call must come before the zoom
    // changes.
    std::vector<PNT2D> outline = edgearrow_outline(a, b, bearing, flip);
    HPEN pen = thin_pen(CI_BLACK);
    HGDIOBJ old_pen = SelectObject(hdc, pen ? reinterpret_cast<HGDIOBJ>(pen) : GetStockObject(BLACK_PEN));
    int old_rop = SetROP2(hdc, R2_NOT);
    world_moveto(hdc, outline[0].x, outline[0].y);
    for (std::size_t i = 1; i < outline.size(); ++i)
        world_lineto(hdc, outline[i].x, outline[i].y);
    draw_pntmarker(hdc, a.x, a.y);
    draw_pntmarker(hdc, b.x, b.y);
    SetROP2(hdc, old_rop);
    SelectObject(hdc, old_pen);
    return 1;
}
