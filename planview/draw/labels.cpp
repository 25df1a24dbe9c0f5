/*
 * Keeps the anchors taken by labels in one list and chooses the place of each new label against
 * it. draw_label gets its anchor from place_label, which tests its candidates with
 * labelpoint_taken and records the one it picks with add_labelpoint; the text then goes to the
 * screen or to a plot device. The list carries over from call to call until free_labelpoints
 * empties it.
 */
#include "planview/draw/dlist.h"
#include "planview/draw/labels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <forward_list>
#include <new>

#include "planview/draw/devtext.h"
#include "planview/draw/drawobjects.h"
#include "planview/hooks/quotestate.h"
#include "planview/hooks/plotstate.h"
#include "planview/draw/screendraw.h"

namespace {

std::forward_list<LABEL_POINT>& anchors()
{
    static std::forward_list<LABEL_POINT> list;
    return list;
}

}  // namespace

void free_labelpoints() { anchors().clear(); }

int labelpoint_taken(const PNT2D& point)
{
    for (const LABEL_POINT& a : anchors())
        if (pnts_equal(PNT2D{a.x, a.y, 0}, point))
            return 1;
    return 0;
}

const LABEL_POINT* add_labelpoint(double x, double y)
{
    try {
        anchors().push_front(LABEL_POINT{x, y});
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // A list node stays where it is while others are added, so the pointer holds until
    // free_labelpoints.
    return &anchors().front();
}

std::vector<PNT2D> labelpoints_taken()
{
    std::vector<PNT2D> out;
    for (const LABEL_POINT& a : anchors())
        out.push_back(PNT2D{a.x, a.y, 0});
    std::reverse(out.begin(), out.end());
    return out;
}

int labelpoint_count()
{
    int n = 0;
    for (auto it = anchors().begin(); it != anchors().end(); ++it)
        ++n;
    return n;
}

void place_label(PNT2D& anchor, const PNT2D& p1, const PNT2D& p2)
{
    auto mid = [](const PNT2D& a, const PNT2D& b) { return PNT2D{(a.x + b.x) / 2, (a.y + b.y) / 2, 0}; };
    PNT2D m = mid(p1, p2);
    PNT2D q1 = mid(m, p1), q3 = mid(m, p2);
    // With p1 at 0 and p2 at 80 the order is 40, 20, 60, 0, 80, 30, 50, 10, 70, so a second label
    // on the same segment lands at 20, on the side of p1.
    const PNT2D candidates[9] = {m, q1, q3, p1, p2, mid(q1, m), mid(q3, m), mid(p1, q1), mid(p2, q3)};
    for (const PNT2D& c : candidates) {
        if (!labelpoint_taken(c)) {
            anchor.x = c.x;
            anchor.y = c.y;
            // The result is not looked at: when memory runs out the label is still placed, but its
            // spot counts as free for the next one.
            add_labelpoint(c.x, c.y);
            return;
        }
    }
    anchor.x = m.x;
    anchor.y = m.y;
}

void draw_label(HDC hdc, const char* text, const PNT2D& p1, const PNT2D& p2, int colour_index, int mode)
{
    if (!text)
        return;
    PNT2D anchor;
    place_label(anchor, p1, p2);
    if (outdev_kind() != OUTDEV_SCREEN) {
        LTR_LABEL label;
        label.hdc = hdc;
        label.text = text;
        label.width = 3.0 * static_cast<double>(std::strlen(text));
        label.height = 3.0;
        label.angle = 0.0;
        label.x = anchor.x;
        label.y = anchor.y;
        label.fit = 0;
        label.align = 6;
        label.font_kind = 2;
        print_ltr(label);
        return;
    }
    // Alignment and colour belong to the caller's context, so the old values are kept and put back
    // after the text.
    UINT old_align = SetTextAlign(hdc, mode == 1 ? (TA_LEFT | TA_BOTTOM) : (TA_LEFT | TA_TOP));
    COLORREF old_colour = SetTextColor(hdc, colorindex_torgb(colour_index));
    if (get_quote_render_mode() != 0)
        quote_set_textcolor(hdc, colour_index);
    draw_worldtext(hdc, text, anchor.x, anchor.y, mode == 1 ? 0 : 3);
    SetTextColor(hdc, old_colour);
    SetTextAlign(hdc, old_align);
}
