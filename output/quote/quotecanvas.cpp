// Editing a quote page with the mouse: pointer positions in page inches
// with grid snapping, the handles, the constraints that keep items on the
// canvas, the XOR rubber band, the gestures, the context menus and the add
// and item commands.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "planview/draw/backbuffer.h"
#include "planview/hooks/quotestate.h"
#include "planview/draw/viewmap.h"
#include "estimating/quote/quoterender.h"
#include "estimating/quote/quotesettings.h"
#include "model/message.h"
#include "model/units.h"
#include "output/quote/quotecanvas_state.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/menu.h"
#include "platform/mousepos.h"
#include "platform/user.h"

namespace {

// Shared editor state: drag holds the running gesture, saved holds what a cancel puts back, and
// the gesture's item is the head of the current page's list, so nothing may reorder that list
// while a gesture runs.
QUOTE_EDITOR_STATE& ed() { return quote_editor_state(); }

const QUOTE_PAGE_METRICS& metrics() { return quote_page_metrics(); }
// Zoom works as a divisor: inches = pixels * zoom / ppi, so at 96 ppi and zoom 2, pixel 96 lies at
// 2 inches. The floor of 1 keeps the reverse conversion from dividing by zero, and the double
// result keeps both in floating point.
double zoom() { return std::max(1, metrics().zoom); }

// These types have a second corner the user can drag; other types except lines are placed with one
// click.
bool is_box(int type)
{
    return type == QUOTE_VIEW3D_ITEM || type == QUOTE_VIEW2D_ITEM || type == QUOTE_MULTI_ITEM;
}

QUOTE_PLACEMENT placement_of(const QUOTE_ITEM& item) { return {item.x1, item.y1, item.x2, item.y2}; }
void set_placement(QUOTE_ITEM& item, const QUOTE_PLACEMENT& p)
{
    item.x1 = p.x1;
    item.y1 = p.y1;
    item.x2 = p.x2;
    item.y2 = p.y2;
}
// Tells an item that had no earlier placement from one being changed. The exact comparison works
// because the mark is stored as the literal -1 and never computed.
bool is_new_mark(const QUOTE_PLACEMENT& p) { return p.x1 == -1 && p.y1 == -1 && p.x2 == -1 && p.y2 == -1; }

// The second point is shifted first, because the shift is measured from the old first point;
// setting x1 and y1 earlier would make it zero.
void move_item_to(QUOTE_ITEM& item, double x, double y)
{
    item.x2 += x - item.x1;
    item.y2 += y - item.y1;
    item.x1 = x;
    item.y1 = y;
}

RECT client_of(HWND canvas)
{
    RECT r{};
    GetClientRect(canvas, &r);
    return r;
}

// Canvas extent in page inches, with y growing downward from the top. A box has its first point at
// the lower left and its second at the upper right, so y2 is less than y1.
struct Limits {
    double min_x = 0, max_x = 0, min_y = 0, max_y = 0;
};

// A resolution of zero or less leaves that maximum at 0 instead of dividing by it.
Limits canvas_limits(HWND canvas)
{
    RECT c = client_of(canvas);
    const QUOTE_PAGE_METRICS& m = metrics();
    Limits l;
    if (m.ppi_x > 0)
        l.max_x = (c.right - c.left - 1) * zoom() / m.ppi_x;
    if (m.ppi_y > 0)
        l.max_y = (c.bottom - c.top) * zoom() / m.ppi_y;
    return l;
}

void set_prompt(const char* text)
{
    if (ed().dialog)
        SetDlgItemTextA(ed().dialog, 101, text);
}

// The arguments are page inches; metric users see converted values with one decimal, others see
// inches with three.
void show_position(double x, double y)
{
    if (!ed().dialog)
        return;
    char text[64];
    if (is_metric())
        std::snprintf(text, sizeof text, "%.1f, %.1f", to_display_units(x, 6), to_display_units(y, 6));
    else
        std::snprintf(text, sizeof text, "%.3f\", %.3f\"", x, y);
    SetDlgItemTextA(ed().dialog, 100, text);
}

// ClipCursor wants screen coordinates, so both client corners are converted first. Each call has
// to be matched by release_pointer, or the cursor stays confined to the canvas.
void take_pointer(HWND canvas)
{
    RECT c = client_of(canvas);
    POINT a{c.left, c.top}, b{c.right, c.bottom};
    ClientToScreen(canvas, &a);
    ClientToScreen(canvas, &b);
    RECT screen{a.x, a.y, b.x, b.y};
    ClipCursor(&screen);
    SetCapture(canvas);
}

void release_pointer()
{
    ClipCursor(nullptr);
    ReleaseCapture();
}

// Borrows the handle conversion to turn page inches into pixels: a placement whose two points
// coincide has its handle 1 exactly there.
void cursor_to(HWND canvas, double x, double y)
{
    POINT p = quote_handle_point(QUOTE_PLACEMENT{x, y, x, y}, 1);
    ClientToScreen(canvas, &p);
    SetCursorPos(p.x, p.y);
}

// The band inverts pixels, so a second call with the same coordinates erases it. Callers draw once
// before and once after changing the item; a missed or extra call leaves a stray outline.
void rubber_band(const QUOTE_ITEM& item)
{
    HDC dc = init_mem_hdc(HDC_QUOTECANVAS, 6);
    if (dc)
        quote_draw_rubber_band(dc, item);
    release_mem_hdc(dc, HDC_QUOTECANVAS, 6);
}

// Leaves the item and the saved placement alone, so the caller must have stored the final position
// already.
void end_gesture()
{
    ed().drag = QUOTE_DRAG_NONE;
    set_prompt("");
    release_pointer();
}

// Starts a gesture on the head item: state 3 moves it by its first corner,
// state 2 sets its second point.
void begin_gesture(HWND canvas, int state, bool fresh)
{
    QUOTE_LIST& page = quote_current_page();
    if (page.empty())
        return;
    QUOTE_ITEM& head = page.front();
    // For a fresh item the mark makes quote_cancel_drag delete it; otherwise the old placement is
    // kept for restoring.
    ed().saved = fresh ? QUOTE_PLACEMENT{-1, -1, -1, -1} : placement_of(head);
    ed().drag = state;
    set_prompt(state == QUOTE_DRAG_MOVE ? "Select New Location" : "Select Second Point");
    // Puts the cursor on the point being dragged, so the item does not jump at the first mouse
    // move.
    if (state == QUOTE_DRAG_MOVE)
        cursor_to(canvas, head.x1, head.y1);
    else
        cursor_to(canvas, head.x2, head.y2);
    // This first outline is the one the next mouse move erases by drawing it again.
    rubber_band(head);
    take_pointer(canvas);
}

// Brings one item to the front and keeps the order of the others: index 2 in A B C D gives C A B
// D. Index 0 or one past the end changes nothing.
void to_head(QUOTE_LIST& page, std::size_t index)
{
    if (index > 0 && index < page.size())
        std::rotate(page.begin(), page.begin() + static_cast<std::ptrdiff_t>(index),
                    page.begin() + static_cast<std::ptrdiff_t>(index) + 1);
}

// The y test runs from y2 up to y1 because y2 is the upper, smaller value. Points exactly on an
// edge do not count.
bool inside_box(double x, double y, const QUOTE_ITEM& item)
{
    return item.x1 < x && x < item.x2 && item.y2 < y && y < item.y1;
}

// ---- Mouse messages ------------------------------------------------------------------
void on_mouse_move(HWND canvas, POINT pixel)
{
    QUOTE_PLACEMENT p;
    if (!get_coords(canvas, pixel, p))
        return;
    QUOTE_LIST& page = quote_current_page();
    double x = p.x1, y = p.y1;
    if (ed().drag != QUOTE_DRAG_NONE && !page.empty()) {
        QUOTE_ITEM& head = page.front();
        if (ed().drag == QUOTE_DRAG_PLACE) {
            // A line has no outline until its first point is clicked, so there is nothing to erase
            // or move yet.
            if (head.type != QUOTE_LINE_ITEM) {
                quote_constrain_point(canvas, head, x, y);
                // Erase at the old place, move, draw at the new one; the order is what keeps the
                // canvas clean.
                rubber_band(head);
                move_item_to(head, x, y);
                rubber_band(head);
            }
        } else if (ed().drag == QUOTE_DRAG_SECOND) {
            quote_constrain_point(canvas, head, x, y);
            rubber_band(head);
            head.x2 = x;
            head.y2 = y;
            rubber_band(head);
        } else {
            quote_constrain_point(canvas, head, x, y);
            rubber_band(head);
            move_item_to(head, x, y);
            rubber_band(head);
        }
    } else if (quote_settings().snap) {
        // get_coords snaps only during a gesture, so the position shown for an idle pointer is
        // snapped here.
        quote_snap_to_grid(canvas, p, client_of(canvas));
        x = p.x1;
        y = p.y1;
    }
    show_position(x, y);
}

// Starts a gesture on the first item in list order with a handle under the pointer. The head is
// tested first, so the item last worked on wins where handles overlap.
void pick(HWND canvas, double x, double y)
{
    QUOTE_LIST& page = quote_current_page();
    for (std::size_t i = 0; i < page.size(); ++i) {
        QUOTE_ITEM& item = page[i];
        QUOTE_PLACEMENT pl = placement_of(item);
        int state = QUOTE_DRAG_NONE;
        if (item.type == QUOTE_LINE_ITEM) {
            if (quote_hit_handle(x, y, pl, 1)) {
                // The second-point gesture changes only x2 and y2, so grabbing a line's first end
                // swaps the ends and makes it the second.
                std::swap(item.x1, item.x2);
                std::swap(item.y1, item.y2);
                state = QUOTE_DRAG_SECOND;
            } else if (quote_hit_handle(x, y, pl, 0)) {
                state = QUOTE_DRAG_SECOND;
            } else if (quote_hit_handle(x, y, pl, 2)) {
                // The midpoint handle moves the whole line; begin_gesture then puts the cursor on
                // its first point.
                state = QUOTE_DRAG_MOVE;
            }
        } else if (quote_hit_handle(x, y, pl, 1)) {
            state = QUOTE_DRAG_MOVE;
        } else if (is_box(item.type) && quote_hit_handle(x, y, pl, 0)) {
            state = QUOTE_DRAG_SECOND;
        }
        if (state == QUOTE_DRAG_NONE)
            continue;
        // Must come before begin_gesture, which works on the head. The rotation also leaves item
        // referring to a different entry when the index is not 0.
        to_head(page, i);
        begin_gesture(canvas, state, false);
        return;
    }
}

void on_left_down(HWND canvas, POINT pixel)
{
    QUOTE_PLACEMENT p;
    if (!get_coords(canvas, pixel, p))
        return;
    QUOTE_LIST& page = quote_current_page();
    double x = p.x1, y = p.y1;
    // With no gesture running a click can only pick up a handle; otherwise it completes the
    // current step.
    if (ed().drag == QUOTE_DRAG_NONE) {
        pick(canvas, x, y);
        return;
    }
    if (page.empty()) {
        end_gesture();
        return;
    }
    QUOTE_ITEM& head = page.front();
    QUOTE_TEMPLATE& tpl = quote_template();
    switch (ed().drag) {
    case QUOTE_DRAG_PLACE:
        // The constraint depends on the drag state, so it has to run before the state changes to
        // the second point below.
        quote_constrain_point(canvas, head, x, y);
        move_item_to(head, x, y);
        if (head.type == QUOTE_LINE_ITEM) {
            // The line starts with zero length, and its second end then follows the pointer.
            head.x2 = head.x1;
            head.y2 = head.y1;
        } else if (is_box(head.type)) {
            // A box starts one inch square, up and to the right: a first click at (2, 5) puts the
            // second corner at (3, 4), and the cursor is moved there.
            head.x2 = head.x1 + 1;
            head.y2 = head.y1 - 1;
            cursor_to(canvas, head.x2, head.y2);
        } else {
            // The remaining types have no second point to set, so this click finishes them.
            tpl.modified = true;
            end_gesture();
            quote_redraw();
            return;
        }
        quote_redraw();
        ed().drag = QUOTE_DRAG_SECOND;
        set_prompt("Select Second Point");
        // Drawn after the redraw and only once, so that the next mouse move's first draw erases
        // it.
        rubber_band(head);
        take_pointer(canvas);
        break;
    case QUOTE_DRAG_SECOND:
        quote_constrain_point(canvas, head, x, y);
        head.x2 = x;
        head.y2 = y;
        // Drops an item under 1/16 inch in both directions: a line from (2, 3) to (2.05, 3.02)
        // goes, one to (2.5, 3) stays. Boxes are held to at least an inch by the constraint. An
        // existing line shrunk this far is deleted too.
        if (std::fabs(head.x2 - head.x1) < 0.0625 && std::fabs(head.y1 - head.y2) < 0.0625) {
            page.erase(page.begin());
        }
        tpl.modified = true;
        end_gesture();
        quote_redraw();
        break;
    case QUOTE_DRAG_MOVE:
        tpl.modified = true;
        // Has to precede end_gesture, which clears the drag state the constraint reads.
        quote_constrain_point(canvas, head, x, y);
        move_item_to(head, x, y);
        end_gesture();
        quote_redraw();
        break;
    default: break;
    }
}

// Builds the menu for one item; the caller owns it. It is kept in context_menu and destroyed when
// one of its commands arrives.
HMENU item_menu(const QUOTE_ITEM& item)
{
    static const char* const kNames[] = {"",        "Line",    "Fixed Text",   "Variable Text", "Graphic", "3D View",
                                         "2D View", "Report",  "Text File",    "Multi Object",  "Header"};
    // The type indexes the table directly, so the range check guards against reading outside it;
    // an unknown type gets an empty name.
    const char* name = item.type >= 1 && item.type <= 10 ? kNames[item.type] : "";
    HMENU menu = CreatePopupMenu();
    char text[64];
    if (item.type == QUOTE_MULTI_ITEM)
        AppendMenuA(menu, MF_STRING, QUOTE_CMD_INSERTNEW, "&Insert New Object...");
    std::snprintf(text, sizeof text, "&Copy %s...", name);
    AppendMenuA(menu, MF_STRING, QUOTE_CMD_COPY, text);
    std::snprintf(text, sizeof text, "&Move %s...", name);
    AppendMenuA(menu, MF_STRING, QUOTE_CMD_MOVE, text);
    if (is_box(item.type)) {
        std::snprintf(text, sizeof text, "&Resize %s...", name);
        AppendMenuA(menu, MF_STRING, QUOTE_CMD_RESIZE, text);
    }
    std::snprintf(text, sizeof text, "&Delete %s", name);
    AppendMenuA(menu, MF_STRING, QUOTE_CMD_DELETE, text);
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, QUOTE_CMD_PROPERTIES, "&Properties");
    return menu;
}

void on_right_down(HWND canvas, POINT pixel)
{
    // The pointer is freed before anything else, so a popup menu is not confined by the clip or
    // the capture.
    release_pointer();
    // During a gesture a right click only cancels it; no menu opens.
    if (ed().drag != QUOTE_DRAG_NONE) {
        quote_cancel_drag();
        return;
    }
    const QUOTE_PAGE_METRICS& m = metrics();
    if (m.ppi_x <= 0 || m.ppi_y <= 0) {
        show_stringmsg(MSG_DIVIDE_BY_ZERO, "get_coords");
        return;
    }
    RECT c = client_of(canvas);
    double x = std::clamp<LONG>(pixel.x, c.left, c.right - 1) * zoom() / m.ppi_x;
    double y = std::clamp<LONG>(pixel.y, c.top, c.bottom - 1) * zoom() / m.ppi_y;
    QUOTE_LIST& page = quote_current_page();
    // The hit tests use client pixels converted to inches, but the popup menu needs screen
    // coordinates.
    POINT screen = pixel;
    ClientToScreen(canvas, &screen);
    for (std::size_t i = 0; i < page.size(); ++i) {
        const QUOTE_ITEM& item = page[i];
        QUOTE_PLACEMENT pl = placement_of(item);
        // Broader than the left-button test: anywhere inside a box or text item counts, not only
        // its handles. Lines still need one of their three handles.
        bool hit;
        if (item.type == QUOTE_LINE_ITEM)
            hit = quote_hit_handle(x, y, pl, 0) || quote_hit_handle(x, y, pl, 1) || quote_hit_handle(x, y, pl, 2);
        else if (is_box(item.type))
            hit = quote_hit_handle(x, y, pl, 0) || inside_box(x, y, item) || quote_hit_handle(x, y, pl, 1);
        else
            hit = inside_box(x, y, item) || quote_hit_handle(x, y, pl, 1);
        if (!hit)
            continue;
        to_head(page, i);
        // The menu's commands act on the head, so the item was moved there first. The menu is
        // built from front() because item may now refer to another entry.
        ed().context_menu = item_menu(page.front());
        TrackPopupMenu(ed().context_menu, TPM_LEFTALIGN | TPM_TOPALIGN, screen.x, screen.y, 0, canvas, nullptr);
        return;
    }
    TrackPopupMenu(ed().add_menu, TPM_LEFTALIGN | TPM_TOPALIGN, screen.x, screen.y, 0, canvas, nullptr);
}

// Asks for the new item's properties, then either puts it into the multi object at the head or
// starts placing it on the page. The item type is the command id less the base of its group.
void add_item(HWND canvas, int id)
{
    const bool insert = id > QUOTE_CMD_INSERT;
    QUOTE_ITEM item;
    item.type = insert ? id - QUOTE_CMD_INSERT : id - QUOTE_CMD_ADD;
    // Until the dialog is accepted the item exists only locally, so a refusal leaves the page
    // untouched.
    if (!edit_quote_item(canvas, item, 1)) {
        end_gesture();
        return;
    }
    QUOTE_LIST& page = quote_current_page();
    if (insert) {
        // The target is the multi object whose menu was opened, still at the head; with any other
        // head the new item is discarded.
        if (!page.empty() && page.front().type == QUOTE_MULTI_ITEM)
            page.front().items.push_back(std::move(item));
        ed().drag = QUOTE_DRAG_NONE;
        set_prompt("");
        quote_redraw();
        return;
    }
    // Reports and text files are placed inside a multi object of their own, which supplies the box
    // to place and resize. Its y2 of -1 against y1 of 0 makes it one inch high with the second
    // corner on top.
    if (item.type == QUOTE_REPORT_ITEM || item.type == QUOTE_TEXTFILE_ITEM) {
        QUOTE_ITEM multi;
        multi.type = QUOTE_MULTI_ITEM;
        multi.x1 = 0;
        multi.y1 = 0;
        multi.x2 = 1;
        multi.y2 = -1;
        multi.items.push_back(std::move(item));
        item = std::move(multi);
    }
    page.insert(page.begin(), std::move(item));
    // Marks the item as new, so cancelling either placing step removes it from the page.
    ed().saved = QUOTE_PLACEMENT{-1, -1, -1, -1};
    ed().drag = QUOTE_DRAG_PLACE;
    set_prompt("Select Point");
    if (page.front().type != QUOTE_LINE_ITEM)
        rubber_band(page.front());
    take_pointer(canvas);
}

}  // namespace

int quote_drag_state() { return ed().drag; }

// ---- Conversions -------------------------------------------------------------------
bool get_coords(HWND canvas, POINT pixel, QUOTE_PLACEMENT& out)
{
    const QUOTE_PAGE_METRICS& m = metrics();
    // On a zero resolution the message is shown and out stays unchanged, so callers must test the
    // result.
    if (m.ppi_x == 0 || m.ppi_y == 0) {
        show_stringmsg(MSG_DIVIDE_BY_ZERO, "get_coords");
        return false;
    }
    RECT c = client_of(canvas);
    // The inner max keeps the clamp range valid when the client area has no width or height.
    LONG px = std::clamp<LONG>(pixel.x, c.left, std::max(c.left, c.right - 1));
    LONG py = std::clamp<LONG>(pixel.y, c.top, std::max(c.top, c.bottom - 1));
    // At 96 ppi and zoom 2, pixel 144 becomes 144 * 2 / 96 = 3 inches.
    double x = px * zoom() / m.ppi_x;
    double y = py * zoom() / m.ppi_y;
    out = QUOTE_PLACEMENT{x, y, x, y};
    // Snapping is limited to gestures, so that picking compares the true pointer position and can
    // reach handles that lie off the grid.
    if (ed().drag != QUOTE_DRAG_NONE && quote_settings().snap)
        quote_snap_to_grid(canvas, out, c);
    return true;
}

void quote_snap_to_grid(HWND, QUOTE_PLACEMENT& p, const RECT& client)
{
    const double g = quote_settings().gridsize;
    const QUOTE_PAGE_METRICS& m = metrics();
    // A grid size of 0 leaves the point as it is.
    if (g == 0 || m.ppi_x == 0 || m.ppi_y == 0)
        return;
    // Rounds to the nearest grid line, with an exact half going down. With a grid of 0.25, 0.7
    // gives 2.8 steps and becomes 0.75, while 0.375 gives 1.5 steps and becomes 0.25.
    auto snap = [g](double v) {
        double n = std::trunc(v / g);
        if (v / g - n > 0.5)
            n += 1;
        return n * g;
    };
    double max_x = (client.right - client.left - 1) * zoom() / m.ppi_x;
    double max_y = (client.bottom - client.top - 1) * zoom() / m.ppi_y;
    // The clamp follows the rounding, since rounding up can step past the canvas; a point at the
    // far edge may therefore lie off the grid.
    double x = std::clamp(snap(p.x1), 0.0, std::max(0.0, max_x));
    double y = std::clamp(snap(p.y1), 0.0, std::max(0.0, max_y));
    p = QUOTE_PLACEMENT{x, y, x, y};
}

// Handle 0 is the second point, 1 the first, and other values the midpoint. This is the inverse of
// get_coords, cut to whole pixels: 1.5 inches at 96 ppi and zoom 1 is pixel 144.
POINT quote_handle_point(const QUOTE_PLACEMENT& p, int handle)
{
    const QUOTE_PAGE_METRICS& m = metrics();
    double x = handle == 0 ? p.x2 : handle == 1 ? p.x1 : (p.x1 + p.x2) / 2;
    double y = handle == 0 ? p.y2 : handle == 1 ? p.y1 : (p.y1 + p.y2) / 2;
    return POINT{static_cast<LONG>(std::trunc(x * m.ppi_x / zoom())),
                 static_cast<LONG>(std::trunc(y * m.ppi_y / zoom()))};
}

// Both points go through the same conversion and are compared in pixels, so the tolerance on
// screen is the same at every zoom. The limit is inclusive: a boxsize of 4 accepts a square 9
// pixels wide.
int quote_hit_handle(double x, double y, const QUOTE_PLACEMENT& p, int handle)
{
    POINT h = quote_handle_point(p, handle);
    POINT q = quote_handle_point(QUOTE_PLACEMENT{x, y, x, y}, 1);
    const int b = quote_settings().boxsize;
    return std::abs(h.x - q.x) <= b && std::abs(h.y - q.y) <= b ? 1 : 0;
}

// Adjusts x and y in place and leaves the item alone. What it allows depends on the current drag
// state, and with no gesture running it changes nothing.
void quote_constrain_point(HWND canvas, const QUOTE_ITEM& item, double& x, double& y)
{
    const Limits r = canvas_limits(canvas);
    const int state = ed().drag;
    if (state == QUOTE_DRAG_PLACE || state == QUOTE_DRAG_MOVE) {
        if (item.type == QUOTE_LINE_ITEM && state == QUOTE_DRAG_MOVE) {
            // The pointer holds the first end, so the second end's new position is what gets
            // checked. Moving a line from (2, 2)-(5, 2) to x = 6 would put its end at 9; with a
            // limit of 8, x becomes 5.
            double ex = x - item.x1 + item.x2, ey = y - item.y1 + item.y2;
            if (ex < r.min_x)
                x += r.min_x - ex;
            else if (ex > r.max_x)
                x -= ex - r.max_x;
            if (ey < r.min_y)
                y += r.min_y - ey;
            else if (ey > r.max_y)
                y -= ey - r.max_y;
        } else if (item.type == QUOTE_LINE_ITEM) {
            x = std::min(x, r.max_x);
            y = std::max(y, r.min_y);
            x = std::max(x, r.min_x);
            y = std::min(y, r.max_y);
        } else {
            // The box extends right and up from the point, so its right edge is x + w and its top
            // y - h. A box 3 wide at x = 6 with a limit of 8 is pushed back to 5.
            const double w = item.x2 - item.x1, h = item.y1 - item.y2;
            if (x + w >= r.max_x)
                x = r.max_x - w;
            if (y - h < r.min_y)
                y = r.min_y + h;
            // Applied last, so a box larger than the canvas is held at the left and bottom edges
            // and sticks out at the right or top.
            x = std::max(x, r.min_x);
            y = std::min(y, r.max_y);
        }
    } else if (state == QUOTE_DRAG_SECOND) {
        if (item.type == QUOTE_VIEW3D_ITEM || item.type == QUOTE_VIEW2D_ITEM) {
            double dx = x - item.x1, dy = item.y1 - y;
            // These views stay square, with the larger pointer distance as the side. From (2, 6)
            // with the pointer at (5, 4) the distances are 3 and 2, so the corner goes to (5, 3).
            double side = (dx > 1 || dy > 1) ? std::max(dx, dy) : 1;
            side = std::min(side, r.max_x - item.x1);
            side = std::min(side, item.y1 - r.min_y);
            // The one-inch minimum comes after the canvas limits and overrides them near an edge.
            side = std::max(side, 1.0);
            x = item.x1 + side;
            y = item.y1 - side;
        } else if (item.type == QUOTE_MULTI_ITEM) {
            // Width and height are limited separately here, again with at least one inch each. A
            // line's second point has no rule in this branch and stays where get_coords put it.
            double w = std::max(1.0, std::min(x - item.x1, r.max_x - item.x1));
            double h = std::max(1.0, std::min(item.y1 - y, item.y1 - r.min_y));
            x = item.x1 + w;
            y = item.y1 - h;
        }
    }
}

void quote_draw_rubber_band(HDC dc, const QUOTE_ITEM& item)
{
    // R2_NOT inverts what is on the canvas, which is why drawing the same outline twice restores
    // it.
    int old_rop = SetROP2(dc, R2_NOT);
    HGDIOBJ old_pen = SelectObject(dc, GetStockObject(BLACK_PEN));
    POINT a = quote_handle_point(placement_of(item), 1);
    POINT b = quote_handle_point(placement_of(item), 0);
    MoveToEx(dc, a.x, a.y, nullptr);
    if (item.type == QUOTE_LINE_ITEM) {
        LineTo(dc, b.x, b.y);
    } else {
        LineTo(dc, a.x, b.y);
        LineTo(dc, b.x, b.y);
        LineTo(dc, b.x, a.y);
        LineTo(dc, a.x, a.y);
    }
    // The context is shared with other drawing, so its pen and raster mode are put back.
    SelectObject(dc, old_pen);
    SetROP2(dc, old_rop);
}

void quote_cancel_drag()
{
    release_pointer();
    if (ed().drag == QUOTE_DRAG_NONE)
        return;
    QUOTE_LIST& page = quote_current_page();
    if (!page.empty()) {
        // A new item is removed, an existing one gets its old placement back. A line picked by its
        // first end keeps its swapped ends, which draws the same line.
        if (is_new_mark(ed().saved))
            page.erase(page.begin());
        else
            set_placement(page.front(), ed().saved);
    }
    ed().drag = QUOTE_DRAG_NONE;
    set_prompt("");
    quote_redraw();
}

// ---- The canvas's messages ------------------------------------------------------------
void quote_canvas_mouse(HWND canvas, UINT msg, LPARAM lparam)
{
    POINT pixel = lparam_point(lparam);
    switch (msg) {
    case WM_MOUSEMOVE: on_mouse_move(canvas, pixel); break;
    case WM_LBUTTONDOWN: on_left_down(canvas, pixel); break;
    case WM_RBUTTONDOWN: on_right_down(canvas, pixel); break;
    default: break;
    }
}

void quote_canvas_command(HWND canvas, int id)
{
    // A command from the item menu means that menu is finished. Clearing the pointer keeps a later
    // command from destroying it twice.
    if (ed().context_menu && id >= QUOTE_CMD_COPY && id <= QUOTE_CMD_INSERTNEW) {
        DestroyMenu(ed().context_menu);
        ed().context_menu = nullptr;
    }
    QUOTE_LIST& page = quote_current_page();
    // The first range adds to the page and the others insert into a multi object; 651 and 659 are
    // not accepted.
    if ((id >= 601 && id <= 610) || (id >= 652 && id <= 658) || id == 660) {
        add_item(canvas, id);
        return;
    }
    switch (id) {
    // The page commands come before the empty-page test because they must also work on a page
    // without items.
    case QUOTE_CMD_ADDPAGE: quote_add_page(); return;
    case QUOTE_CMD_DELETEPAGE: quote_delete_page(); return;
    case QUOTE_CMD_PREVPAGE: quote_prev_page(); return;
    case QUOTE_CMD_NEXTPAGE: quote_next_page(); return;
    case QUOTE_CMD_PAGEUP: quote_move_page_up(); return;
    case QUOTE_CMD_PAGEDOWN: quote_move_page_down(); return;
    default: break;
    }
    if (page.empty())
        return;
    switch (id) {
    case QUOTE_CMD_COPY:
        // The copy becomes the head and is moved at once; passing true makes a cancel delete the
        // copy and leave the original.
        page.insert(page.begin(), copy_object(page.front()));
        begin_gesture(canvas, QUOTE_DRAG_MOVE, true);
        break;
    case QUOTE_CMD_MOVE: begin_gesture(canvas, QUOTE_DRAG_MOVE, false); break;
    case QUOTE_CMD_RESIZE: begin_gesture(canvas, QUOTE_DRAG_SECOND, false); break;
    case QUOTE_CMD_DELETE:
        page.erase(page.begin());
        quote_template().modified = true;
        quote_redraw();
        break;
    case QUOTE_CMD_PROPERTIES:
        if (edit_quote_item(canvas, page.front(), 0))
            quote_redraw();
        break;
    // Opens a second menu at the cursor. Its choice comes back here as a separate command and
    // reaches add_item, with the multi object still at the head.
    case QUOTE_CMD_INSERTNEW: {
        POINT p{};
        GetCursorPos(&p);
        TrackPopupMenu(ed().insert_menu, TPM_LEFTALIGN | TPM_TOPALIGN, p.x, p.y, 0, canvas, nullptr);
        break;
    }
    default: break;
    }
}
