// After project_changed only the roofs that changed are built again: on
// random sequences of edits, undos and redos the list left that way equals
// the list the whole rebuild makes, bit for bit (nodes in order, planes,
// offset planes, group chains, cut lines and the counted results), and the
// plan drawing of the layouts kept from one drawing to the next equals a
// fresh layout's; the 3-D scene kept part by part equals one built from
// nothing, node for node, and so does a quote page, pixel for pixel. After
// every undo and redo (which read only the sections whose stored records
// differ) the stores, the list, the quantities and the report equal a full
// reading of the same snapshot with the whole rebuild.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "planview/draw/dlist.h"
#include "planview/draw/navigate.h"
#include "planview/hooks/quotestate.h"
#include "planview/draw/viewmap.h"
#include "estimating/coverdraw.h"
#include "estimating/exportpanels.h"
#include "estimating/panels.h"
#include "estimating/quote/quote.h"
#include "estimating/quote/quoterender.h"
#include "estimating/quote/quotesettings.h"
#include "estimating/quantitycount.h"
#include "estimating/report.h"
#include "estimating/sectlist.h"
#include "estimating/view3d_scene.h"
#include "geometry/bsptree.h"
#include "materials/matfile.h"
#include "geometry/roofstore.h"
#include "geometry/view3d.h"
#include "model/dimen.h"
#include "model/dirs.h"
#include "model/gdiobjects.h"
#include "model/message.h"
#include "model/points.h"
#include "model/secinfo.h"
#include "model/shellhooks.h"
#include "model/sections.h"
#include "model/storehooks.h"
#include "model/undo.h"
#include "objects/objlists.h"
#include "platform/gdi.h"
#include "platform/gdi/inklayer.h"
#include "platform/paths.h"
#include "platform/user.h"
#include "tests/estimating/fixture.h"
#include "tests/estimating/group_objects.h"
#include "tests/estimating/quote_from_nothing.h"
#include "tests/support/message_boxes.h"
#include "tests/support/quote_items.h"
#include "tests/geometry/generated_project.h"
#include "tests/geometry/plane_bytes.h"

namespace {

using plane_bytes::put;

// Every plane of the list by address, numbered in list order: group chains
// and cut-line partners are written as these numbers.
struct Numbering {
    std::map<const void*, long> planes, cutlines;
    explicit Numbering(const CoverageList& list)
    {
        for (const V3D_SECTLIST& n : list)
            for (const PlaneList* pl : {&n.planes, &n.offset_planes})
                for (const V3D_POLYLIST& p : *pl) {
                    planes.emplace(&p, static_cast<long>(planes.size()));
                    for (const V3D_CUTLINE& c : p.cutlines)
                        cutlines.emplace(&c, static_cast<long>(cutlines.size()));
                }
    }
    long of(const std::map<const void*, long>& m, const void* p) const
    {
        if (!p)
            return -1;
        auto found = m.find(p);
        return found == m.end() ? -2 : found->second;
    }
};

// A plane with its corners, group chain and cut lines (a clone's group_prev
// is the plane it was cloned from).
void put_plane(std::string& out, const V3D_POLYLIST& p, const Numbering& at)
{
    plane_bytes::put_plane_shape(out, p);
    put(out, at.of(at.planes, p.group_prev));
    put(out, at.of(at.planes, p.group_next));
    put(out, p.cutlines.size());
    for (const V3D_CUTLINE& c : p.cutlines) {
        put(out, c.p0);
        put(out, c.p1);
        put(out, c.done);
        put(out, c.style);
        put(out, c.word1);
        put(out, c.word2);
        put(out, at.of(at.cutlines, c.partner));
    }
}

void put_planes(std::string& out, const PlaneList& planes, const Numbering& at)
{
    put(out, planes.size());
    for (const V3D_POLYLIST& p : planes)
        put_plane(out, p, at);
}

// The list as bytes, counted results included.
std::string list_bytes()
{
    calculate_quantities();
    const CoverageList& list = coverage_list_read();
    const Numbering at(list);
    std::string out;
    for (const V3D_SECTLIST& n : list) {
        put(out, n.owner);
        put(out, n.kind);
        out += n.name + '\0';
        put(out, n.section_no);
        put(out, n.family);
        put(out, n.coverage);
        for (double d : {n.waste_factor, n.net_area, n.strip_width, n.piece_length, n.overlap, n.barrel_value,
                         n.cone_value, n.tile_interval, n.start_offset, n.min_length, n.horz_step, n.total_area})
            put(out, d);
        put(out, n.min_action);
        put(out, n.step_action);
        put(out, n.direction);
        put(out, n.overlap_material);
        put_planes(out, n.planes, at);
        put_planes(out, n.offset_planes, at);
        for (const PLANE_RESULT& r : n.results) {
            put(out, r.group);
            put(out, r.net_area);
            put(out, r.overlap_length);
            put(out, r.overlap_count);
            put(out, r.area);
            put(out, r.pitch);
            put(out, r.overlap_items.size());
            put(out, r.substrate_items.size());
            put(out, r.accessory_items.size());
            for (const CUTLIST_NODE& c : r.cuts) {
                put(out, c.waste_factor);
                put(out, c.waste);
                put(out, c.value);
                put(out, c.length);
                put(out, c.net_length);
                put(out, c.count);
                put(out, c.run);
            }
        }
        put(out, n.details.size());
    }
    return out;
}

// The plan drawing (grid and lengths) of every node's layout, as the
// display list records it, as bytes. The nodes are read, not taken to
// change: a layout kept and nothing changed since draws them again.
std::string plan_bytes()
{
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 64, 64);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    set_pixelarea(0, 0, 64, 64);
    set_worldwindow(1e5, 1e5, -1e5, -1e5);
    dlist_record(1);
    for (const V3D_SECTLIST& n : coverage_list_read())
        calculate_panels(dc, &n, PANEL_OP_LENGTHS);
    dlist_record(0);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    std::string out;
    out.reserve(dlist_nodes().size() * 128);
    for (const DLIST_NODE& d : dlist_nodes()) {
        put(out, d.kind);
        put(out, d.colour);
        put(out, d.style);
        put(out, d.centred);
        put(out, d.angle);
        put(out, d.height);
        for (const PNT2D* p : {&d.p, &d.q, &d.c}) {
            put(out, p->x);
            put(out, p->y);
            put(out, p->flag);
        }
        out += d.text;
        out += '\0';
    }
    return out;
}

// The extents of the shown nodes' planes as one pass over every corner
// makes them, as bytes.
std::string extents_of_every_corner()
{
    SCENE_EXTENTS out;
    bool any = false;
    for (const V3D_SECTLIST& node : coverage_list_read()) {
        if (!view3d_node_shown(node))
            continue;
        for (const V3D_POLYLIST& plane : node.planes) {
            if (!plane.polygon)
                continue;
            for (const V3D_POINT& v : plane.polygon->vertices) {
                if (!any) {
                    out = {v.x, v.y, v.z, v.x, v.y, v.z};
                    any = true;
                    continue;
                }
                out.xmax = std::max(out.xmax, v.x);
                out.ymax = std::max(out.ymax, v.y);
                out.zmax = std::max(out.zmax, v.z);
                out.xmin = std::min(out.xmin, v.x);
                out.ymin = std::min(out.ymin, v.y);
                out.zmin = std::min(out.zmin, v.z);
            }
        }
    }
    std::string bytes;
    put(bytes, out);
    return bytes;
}

// The extents view3d_scene_extents gives (kept node by node), as bytes.
std::string scene_extents()
{
    SCENE_EXTENTS e;
    view3d_scene_extents(coverage_list_read(), e);
    std::string bytes;
    put(bytes, e);
    return bytes;
}

// The list as the whole rebuild makes it, as bytes, with the plan drawing
// of layouts made afresh.
std::string whole_rebuild_bytes(bool with_plan = false)
{
    project_flags().planes_dirty = 1;
    EXPECT_EQ(metaldata_to_view3d(6), 1);
    EXPECT_TRUE(last_coverage_rebuild().whole);
    if (!with_plan)
        return list_bytes();
    forget_panel_layouts();
    std::string plan = plan_bytes();
    return plan + list_bytes();
}

// The Export Panels file of the project as it is now.
std::string export_panels_bytes()
{
    HeldMessages held;
    exportpanels_collect();
    EXPECT_EQ(exportpanels_write_xml(), 1);
    exportpanels_free();
    std::ifstream in(exportpanels_xml_path(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The 3-D scene as bytes: its tree from the root, each divider with its
// plane and each node with its plane (corners with their edge tags, the
// seams drawn on it and the coverage plane it was cloned from).
std::string scene_bytes()
{
    const Numbering at(coverage_list_read());
    std::string out;
    put(out, bsp_plane_count());
    std::vector<const V3D_BSPNODE*> stack{bsp_tree().root};
    while (!stack.empty()) {
        const V3D_BSPNODE* n = stack.back();
        stack.pop_back();
        if (!n) {
            out += '-';
            continue;
        }
        if (!n->plane) {
            out += 'D';
            put(out, n->divide_normal);
            put(out, n->divide_offset);
        } else {
            out += 'P';
            put_plane(out, *n->plane, at);
        }
        stack.push_back(n->front);
        stack.push_back(n->back);
    }
    return out;
}

// Where a quote page's 2D view lies on the page, in inches, and its mode;
// with report, the page holds the price report too (its count first), in
// a multi object (below the views) listing the report and the items given,
// the page's last item (drawn first) or with multi_first its head (drawn
// last).
struct ViewBox {
    double x1 = 0.5, y1 = 5, x2 = 4, y2 = 1.5;
    int mode = 101;  // the grid
    bool report = false;
    std::vector<QUOTE_ITEM> listed = {};
    bool multi_first = false;
};

// A quote page with a 2D view of the grid and a 3D view of the panels,
// drawn into a canvas of its size (an 8 x 10 inch page at 600 pixels per
// inch shown at zoom 8), as its pixels: a canvas of its own, or the one
// given (a DC with a bitmap of that size selected, kept from page to page).
constexpr int kQuoteCanvasWidth = 600, kQuoteCanvasHeight = 750;
// The page's metrics while quote_page_pixels draws it.
void quote_canvas_metrics()
{
    QUOTE_PAGE_METRICS& m = quote_page_metrics();
    m.ppi_x = m.ppi_y = 600;
    m.printable_width = 8 * 600;
    m.printable_height = 10 * 600;
    m.zoom = 8;
    set_quote_render_mode(QUOTE_RENDER_EDITOR);
}
// The multi object quote_page_pixels puts on a page with the report.
QUOTE_ITEM quote_canvas_multi() { return quote_placed(QUOTE_MULTI_ITEM, 0.5, 9.5, 7.5, 5.5); }
std::vector<COLORREF> quote_page_pixels(const ViewBox& box = ViewBox{}, HDC canvas = nullptr)
{
    QUOTE_PAGE_METRICS& m = quote_page_metrics();
    const QUOTE_PAGE_METRICS kept = m;
    quote_canvas_metrics();
    QUOTE_ITEM view2d = quote_placed(QUOTE_VIEW2D_ITEM, box.x1, box.y1, box.x2, box.y2);
    view2d.data = QUOTE_VIEW2D{box.mode};
    QUOTE_ITEM view3d = quote_placed(QUOTE_VIEW3D_ITEM, 4.2, 5, 7.7, 1.5);
    view3d.data = QUOTE_VIEW3D{};
    quote_current_page() = {view2d, view3d};
    if (box.report) {
        QUOTE_ITEM report = quote_placed(QUOTE_REPORT_ITEM, 0, 0, 0, 0);
        QUOTE_TEXTFILE r;
        std::strcpy(r.name.data(), "PRICE");
        r.font = quote_initial_font();
        report.data = r;
        QUOTE_ITEM multi = quote_canvas_multi();
        multi.items = {report};
        multi.items.insert(multi.items.end(), box.listed.begin(), box.listed.end());
        QUOTE_LIST& page = quote_current_page();
        page.insert(box.multi_first ? page.begin() : page.end(), multi);
    }
    constexpr int width = kQuoteCanvasWidth, height = kQuoteCanvasHeight;
    HDC dc = canvas;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    if (!canvas) {
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        bitmap = CreateCompatibleBitmap(screen, width, height);
        ReleaseDC(nullptr, screen);
        old = SelectObject(dc, bitmap);
    }
    RECT all{0, 0, width, height};
    FillRect(dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    draw_quote_page(nullptr, dc, 1);
    std::vector<COLORREF> pixels;
    pixels.reserve(static_cast<std::size_t>(width * height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(GetPixel(dc, x, y));
    if (!canvas) {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    quote_current_page().clear();
    m = kept;
    return pixels;
}

// The stores as bytes: every section's record, corners, first ids and
// lists in their order, the current section, the section defaults and the
// group objects.
std::string store_bytes()
{
    std::string out;
    for (const auto& n : sec_list()) {
        unsigned char rec[SECT_REC_SIZE];
        pack_sect_rec(n->rec, rec);
        out.append(reinterpret_cast<const char*>(rec), sizeof rec);
        for (const VIEW_CORNER& c : n->corner) {
            put(out, c.x);
            put(out, c.y);
        }
        put(out, n->first_id);
        for (const auto& list : n->points) {
            put(out, list.size());
            for (const POINT_REC& p : list) {
                unsigned char point[POINT_REC_SIZE];
                pack_point_rec(p, point);
                out.append(reinterpret_cast<const char*>(point), sizeof point);
            }
        }
    }
    put(out, current_section() ? int{current_section()->rec.number} : -1);
    INF_REC inf;
    for (int i = 0; i_get_rec(i, inf) != -1; ++i) {
        unsigned char rec[INF_REC_SIZE];
        pack_inf_rec(inf, rec);
        out.append(reinterpret_cast<const char*>(rec), sizeof rec);
    }
    const OBJECT_LISTS& objects = object_lists();
    auto raw = [&out](const auto& records) {
        put(out, records.size());
        out.append(reinterpret_cast<const char*>(records.data()), records.size() * sizeof records.front());
    };
    raw(objects.groups);
    raw(objects.planes);
    raw(objects.holes);
    raw(objects.details);
    return out;
}

// The report written without its heading.
std::string report_bytes()
{
    EXPECT_EQ(generate_report(nullptr, 0), 1);
    std::ifstream in(report_file_path(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What an undo or redo left: the stores, the list with its plan drawing and
// counted results, and the report.
std::string undo_state_bytes()
{
    std::string out = store_bytes();
    out += plan_bytes();
    out += list_bytes();
    out += report_bytes();
    return out;
}

// The same for a full reading of the snapshot of the entry at the undo
// position and the whole rebuild; the sections and the list the undo left
// are set aside meanwhile and put back after (the stores read are the
// same when the comparison holds).
std::string full_load_state_bytes()
{
    const int slot = undo_list().entries[static_cast<std::size_t>(undo_list().position)].slot;
    EXPECT_GE(slot, 0);
    const int current = current_section() ? current_section()->rec.number : 0;
    std::vector<std::unique_ptr<SECT_NODE>> sections = std::move(sec_list());
    CoverageList list;
    list.swap(coverage_list());
    const std::string tmp = project_tmp_path();
    project_objects_load(1, path_join(tmp, "OBJECTS.OB" + std::to_string(slot)).c_str());
    EXPECT_EQ(readin_sec(0, slot), 1);
    readin_inf(0, slot);
    readin_dimnote(0, slot);
    start_sec(0, current);
    std::string out = store_bytes();
    out += whole_rebuild_bytes(true);
    out += report_bytes();
    sec_list() = std::move(sections);
    set_current_section(sec_list()[static_cast<std::size_t>(current)].get());
    coverage_list().swap(list);
    return out;
}

class RebuildChangedTest : public PricedProjectTest {
protected:
    void SetUp() override
    {
        PricedProjectTest::SetUp();
        install_coverage_rebuild();
        generated::use_generated_world();
        feet_inch_lengths_and_default_panel();
        ASSERT_EQ(generated::add_generated_sections(48), 1);
        start_sec(0, 0);
        project_flags().planes_dirty = 1;
        ASSERT_EQ(metaldata_to_view3d(6), 1);
        reset_undo_list();
        project_checkpoint(-1);
    }
    void TearDown() override
    {
        set_coverage_rebuild(nullptr);
        reset_undo_list();
        PricedProjectTest::TearDown();
    }

    // The top-level roofs and every section below the root.
    std::vector<int> roofs() const
    {
        std::vector<int> out;
        for (const auto& n : sec_list())
            if (n->rec.number != 0 && is_toplevel_kind(n->rec.kind))
                out.push_back(n->rec.number);
        return out;
    }
};

// Moves every outline and low-area point of a section by (dx, dy) world
// units, as Move Roof Section does.
void move_section(int number, double dx, double dy)
{
    SECT_NODE& n = *sec_list()[static_cast<std::size_t>(number)];
    for (int slot : {0, 1})
        for (POINT_REC& p : n.points[static_cast<std::size_t>(slot)])
            if (!is_separator(p)) {
                p.x += dx;
                p.y += dy;
            }
    n.rec.xmin += dx;
    n.rec.xmax += dx;
    n.rec.ymin += dy;
    n.rec.ymax += dy;
}

TEST_F(RebuildChangedTest, RandomEditsUndosAndRedosLeaveTheListTheWholeRebuildMakes)
{
    std::mt19937 rng(79);
    const std::vector<int> tops = roofs();
    // The shades the 3D views paint with, and the panel seams on the
    // scene's planes.
    make_palette_colors();
    create_palette_brushes();
    install_view3d_strip_hooks();
    const int sections = static_cast<int>(sec_list().size()) - 1;
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    std::size_t partial = 0, whole = 0;
    // Changes whose rebuild found the changed roofs' nodes by roof.
    std::size_t by_roof = 0;
    // Sections whose nodes an undo or redo kept, of all it left.
    std::size_t kept = 0, left = 0;
    std::size_t pens_passed_on_pages = 0;
    auto step_history_checked = [&](void (*fn)(HWND), int step) {
        std::set<const SECT_NODE*> before;
        for (const auto& n : sec_list())
            before.insert(n.get());
        fn(nullptr);
        for (const auto& n : sec_list())
            kept += before.count(n.get());
        left += sec_list().size();
        const std::string state = undo_state_bytes();
        ASSERT_EQ(state, full_load_state_bytes()) << "step " << step;
    };
    const SECTION_LISTS_STEADY_COUNT steady_before = section_lists_steady_count();
    for (int step = 0; step < 120; ++step) {
        const int op = pick(10);
        std::optional<SectionListsSteady> steady;
        if (op <= 1 && undo_list().position >= 1) {
            step_history_checked(undo_fn, step);
        } else if (op == 2 && undo_list().position < undo_list().top) {
            step_history_checked(redo_fn, step);
        } else {
            const int any = 1 + pick(sections);
            SECT_NODE& n = *sec_list()[static_cast<std::size_t>(any)];
            switch (op) {
            case 3: {  // a point adjusted
                auto& outline = n.points[0];
                if (!outline.empty())
                    outline[static_cast<std::size_t>(pick(static_cast<int>(outline.size())))].x += 1.5;
                break;
            }
            case 4: {  // a slope adjusted
                auto& low = n.points[1];
                if (!low.empty()) {
                    POINT_REC& p = low[static_cast<std::size_t>(pick(static_cast<int>(low.size())))];
                    if (!is_separator(p))
                        p.angle = p.angle < 0 ? 30.0 : p.angle + 2.5;
                }
                break;
            }
            case 5: {  // section defaults of one section
                INF_REC inf;
                if (i_get_rec(n.rec.info_index, inf) != -1) {
                    inf.ridge_offset += 1.0;
                    inf.eave_offset = 2.0;
                    i_put_rec(n.rec.info_index, inf);
                }
                break;
            }
            case 6: {  // two roofs connected, or a roof disconnected
                const int a = tops[static_cast<std::size_t>(pick(static_cast<int>(tops.size())))];
                const int b = tops[static_cast<std::size_t>(pick(static_cast<int>(tops.size())))];
                SECT_REC ra, rb;
                s_get_rec(a, ra);
                s_get_rec(b, rb);
                if (a != b && ra.next_connected == -1 && rb.prev_connected == -1 && ra.prev_connected == -1 &&
                    rb.next_connected == -1) {
                    store_connect_sections(a, b);
                } else {
                    for (int link : {static_cast<int>(ra.prev_connected), static_cast<int>(ra.next_connected)}) {
                        SECT_REC o;
                        if (s_get_rec(link, o) == -1)
                            continue;
                        if (o.next_connected == a)
                            o.next_connected = -1;
                        if (o.prev_connected == a)
                            o.prev_connected = -1;
                        s_put_rec(link, o);
                    }
                    ra.prev_connected = ra.next_connected = -1;
                    s_put_rec(a, ra);
                }
                break;
            }
            case 7: {  // a section renamed: anew, in other case, or two names swapped
                SECT_REC ra;
                s_get_rec(any, ra);
                const int how = pick(3);
                if (how == 0) {
                    std::snprintf(ra.name, sizeof ra.name, "Renamed %d", step);
                } else if (how == 1) {
                    for (char* c = ra.name; *c; ++c)
                        *c = static_cast<char>(std::islower(static_cast<unsigned char>(*c)) ? std::toupper(*c)
                                                                                             : std::tolower(*c));
                } else {
                    const int other = 1 + pick(sections);
                    SECT_REC rb;
                    s_get_rec(other, rb);
                    std::swap(ra.name, rb.name);
                    s_put_rec(other, rb);
                }
                s_put_rec(any, ra);
                break;
            }
            default:  // a roof moved
                move_section(tops[static_cast<std::size_t>(pick(static_cast<int>(tops.size())))],
                             12.5 * (pick(5) - 2), 12.5 * (pick(5) - 2));
                break;
            }
            project_changed();
            // The checkpoint and the redraw as a mode ends them: each
            // section's lists stamp worked out once (every other change).
            if (step % 2 == 0)
                steady.emplace();
            project_checkpoint(2000);
        }
        by_roof += last_coverage_rebuild().found_by_roof ? 1 : 0;
        if (HasFatalFailure())
            return;
        // The redraw that follows a change finds nothing more to build.
        const std::uint64_t builds = planes_builds();
        ASSERT_EQ(metaldata_to_view3d(6), 1);
        EXPECT_EQ(planes_builds(), builds) << "step " << step;
        // The plan drawn with the lengths (F11) keeps what it laid.
        if (step % 3 == 0)
            plan_bytes();
        steady.reset();
        // The 3-D scene kept part by part, of the whole project or of one
        // roof made current, in either kind of scene, equals one built
        // from nothing (every other step, so that kept parts are kept
        // from kept parts too).
        view3d_state().panel_view = (step / 4) % 2;
        const int shown = step % 5 == 4 ? tops[static_cast<std::size_t>(pick(static_cast<int>(tops.size())))] : 0;
        start_sec(0, shown);
        ASSERT_EQ(scene_extents(), extents_of_every_corner()) << "step " << step;
        ASSERT_EQ(metaldata_to_view3d(0), 1);
        if (step % 2 == 1) {
            const std::string kept_scene = scene_bytes();
            free_bsp_tree();
            ASSERT_EQ(metaldata_to_view3d(0), 1);
            ASSERT_EQ(kept_scene, scene_bytes()) << "step " << step;
        }
        start_sec(0, 0);
        if (last_coverage_rebuild().whole)
            ++whole;
        else
            ++partial;
        // A page the step before the one compared, so that the kept 3D view
        // is drawn again where one change lies.
        if (step % 6 == 4)
            quote_page_pixels();
        // Now and then (so that changes build on changes) the list is
        // compared with the whole rebuild.
        if (step % 6 == 5) {
            // The page of the whole project, or of one roof made current
            // (its views then show that roof alone, large).
            const int page_of = step % 12 == 5 ? tops[static_cast<std::size_t>(pick(static_cast<int>(tops.size())))] : 0;
            // The 2D view where the page before had it, or moved, or
            // smaller (its kept layouts drawn again for another view).
            const ViewBox boxes[] = {ViewBox{}, {1.0, 5, 4.5, 1.5}, {0.5, 4, 3, 1.5}};
            const ViewBox box = boxes[pick(3)];
            start_sec(0, page_of);
            const std::size_t walked = zoomcurrent_lowareas_walked();
            const std::size_t pens_passed = kept_layout_pen_steps_passed();
            const std::vector<COLORREF> kept_page = quote_page_pixels(box);
            // The 2D view of the whole project was fitted around the low
            // areas kept of the sections the step left as they were, and
            // the kept layouts drawn again passed over pen steps.
            if (page_of == 0) {
                EXPECT_LT(zoomcurrent_lowareas_walked() - walked, static_cast<std::size_t>(sections / 4))
                    << "step " << step;
            }
            pens_passed_on_pages += kept_layout_pen_steps_passed() - pens_passed;
            start_sec(0, 0);
            std::string kept = plan_bytes();
            kept += list_bytes();
            ASSERT_EQ(kept, whole_rebuild_bytes(true)) << "step " << step;
            // A quote page drawn from nothing: the list, the layouts, the
            // scene and its picture made afresh.
            forget_panel_layouts();
            free_bsp_tree();
            forget_quote_scene_picture();
            forget_quote_plan_picture();
            forget_zoomcurrent_lowareas();
            start_sec(0, page_of);
            const std::size_t walked_fresh = zoomcurrent_lowareas_walked();
            const std::vector<COLORREF> fresh_page = quote_page_pixels(box);
            if (page_of == 0) {
                EXPECT_GT(zoomcurrent_lowareas_walked() - walked_fresh, static_cast<std::size_t>(sections / 2))
                    << "step " << step;
            }
            start_sec(0, 0);
            ASSERT_TRUE(kept_page == fresh_page) << "step " << step;
            // Both views drew the roofs.
            ASSERT_GT(std::count_if(fresh_page.begin(), fresh_page.end(),
                                    [](COLORREF c) { return c != RGB(255, 255, 255); }),
                      page_of ? 8000 : 3000);
            // Now and then Export Panels lays the kept planes again (no
            // build), and writes what it writes after a whole build.
            if (step % 36 != 35)
                continue;
            const std::uint64_t builds = planes_builds();
            const std::string kept_export = export_panels_bytes();
            EXPECT_EQ(planes_builds(), builds) << "step " << step;
            ASSERT_NE(kept_export.find("<MetalPanel>"), std::string::npos);
            free_view3d_sections();
            ASSERT_TRUE(kept_export == export_panels_bytes()) << "step " << step;
            // Again, with the panels that export laid.
            ASSERT_TRUE(kept_export == export_panels_bytes()) << "step " << step;
        }
    }
    EXPECT_GT(partial, 60u);
    EXPECT_GT(pens_passed_on_pages, 1000u);
    EXPECT_GT(by_roof, 30u);
    // Undo and redo read again only the sections that differ.
    EXPECT_GT(left, 0u);
    EXPECT_GT(kept * 10, left * 9);
    EXPECT_GT(section_lists_steady_count().given, steady_before.given);
    EXPECT_EQ(section_lists_steady_count().breaches, steady_before.breaches);
    view3d_state() = VIEW3D_STATE{};
    view3d_strip_hooks() = VIEW3D_STRIP_HOOKS{};
    free_bsp_tree();
    delete_palette_brushes();
}

// The seams on the scene's planes after a node changed in place (its part
// of the scene kept or built again) equal those of a scene built from
// nothing, and a node laid as it was is left as laying it again leaves it.
TEST_F(RebuildChangedTest, SeamsOfANodeChangedInPlaceAreThoseOfASceneBuiltFromNothing)
{
    install_view3d_strip_hooks();
    view3d_state().panel_view = 1;
    auto seams = [] {
        std::size_t n = 0;
        for (const auto& node : bsp_tree().nodes)
            n += node->plane->cutlines.size();
        return n;
    };
    // What the seams' laying leaves on the nodes.
    auto node_state = [] {
        std::string out;
        for (const V3D_SECTLIST& n : coverage_list_read()) {
            put(out, n.total_area);
            for (const PLANE_RESULT& r : n.results)
                put(out, r.area);
            for (const V3D_POLYLIST& p : n.offset_planes) {
                put(out, p.kind);
                put(out, p.cutlines.size());
            }
        }
        return out;
    };
    // The first planar node with a plane group of several strips.
    auto node = [] {
        for (V3D_SECTLIST& n : coverage_list())
            if ((n.kind == SK_REGULAR || n.kind == SK_DORMER) && !n.offset_planes.empty())
                return &n;
        return static_cast<V3D_SECTLIST*>(nullptr);
    };
    const struct {
        const char* what;
        void (*change)(V3D_SECTLIST&);
        bool seams_change;
    } cases[] = {
        {"nothing", [](V3D_SECTLIST&) {}, false},
        {"narrower strips", [](V3D_SECTLIST& n) { n.strip_width *= 0.6; }, true},
        {"strips the other way", [](V3D_SECTLIST& n) { n.direction = n.direction == 1 ? 0 : 1; }, true},
        {"the cut strip at the right",
         [](V3D_SECTLIST& n) {
             for (V3D_POLYLIST& p : n.offset_planes)
                 p.partial_placement = PP_AT_RIGHT;
         },
         true},
        {"interval lines", [](V3D_SECTLIST& n) { n.tile_interval = 1.25; }, true},
    };
    for (const auto& c : cases) {
        free_bsp_tree();
        ASSERT_EQ(metaldata_to_view3d(0), 1) << c.what;
        const std::size_t before = seams();
        ASSERT_GT(before, 0u) << c.what;
        const std::string before_scene = scene_bytes();
        V3D_SECTLIST* n = node();
        ASSERT_NE(n, nullptr);
        c.change(*n);
        // The planes' build the seams are laid after.
        count_planes_build();
        ASSERT_EQ(metaldata_to_view3d(0), 1) << c.what;
        const std::string kept_scene = scene_bytes();
        const std::string kept_state = node_state();
        EXPECT_EQ(kept_scene != before_scene, c.seams_change) << c.what;
        free_bsp_tree();
        ASSERT_EQ(metaldata_to_view3d(0), 1) << c.what;
        EXPECT_EQ(kept_scene, scene_bytes()) << c.what;
        EXPECT_EQ(kept_state, node_state()) << c.what;
        // The whole rebuild brings the node back.
        project_flags().planes_dirty = 1;
        ASSERT_EQ(metaldata_to_view3d(6), 1);
    }
    view3d_state() = VIEW3D_STATE{};
    view3d_strip_hooks() = VIEW3D_STRIP_HOOKS{};
    free_bsp_tree();
}

// The whole list built anew with its layouts let go, and the strips of
// two of its planar nodes broken: those of the no_width-th without width,
// those of the too_narrow-th too narrow to lay; the offset planes of the
// node between them made level (laid along its section's reference edge,
// read from the store). False (a failure noted) when the list has too few
// planar nodes.
bool rebuild_with_broken_strips(std::size_t no_width, std::size_t too_narrow)
{
    free_view3d_sections();
    project_flags().planes_dirty = 1;
    EXPECT_EQ(metaldata_to_view3d(6), 1);
    forget_panel_layouts();
    std::vector<V3D_SECTLIST*> planar;
    for (V3D_SECTLIST& n : coverage_list())
        if ((n.kind == SK_REGULAR || n.kind == SK_DORMER) && !n.offset_planes.empty())
            planar.push_back(&n);
    EXPECT_GT(planar.size(), std::max(no_width, too_narrow));
    if (planar.size() <= std::max(no_width, too_narrow))
        return false;
    planar[no_width]->strip_width = 0.0;
    planar[too_narrow]->strip_width = 1e-7;
    for (V3D_POLYLIST& p : planar[(no_width + too_narrow) / 2]->offset_planes)
        if (p.polygon)
            for (V3D_POINT& v : p.polygon->vertices)
                v.z = 0.0;
    return true;
}

// The seams of the nodes laid again go on the scene's planes on several
// threads: built from nothing and after a roof moved (its parts built
// again, the others kept), the scene, the list and the messages (of a node
// whose strips have no width and, before it, of one whose strips are too
// narrow to lay) are those one thread leaves.
TEST_F(RebuildChangedTest, SeamsLaidOnSeveralThreadsAreThoseLaidOnOne)
{
    install_view3d_strip_hooks();
    view3d_state().panel_view = 1;
    const std::vector<int> tops = roofs();
    ASSERT_FALSE(tops.empty());
    struct Laid {
        std::string scene, list;
        std::vector<std::string> messages;
    };
    auto lay = [&](int threads) {
        set_panel_layout_threads(threads);
        if (!rebuild_with_broken_strips(9, 3))
            return Laid{};
        free_bsp_tree();
        Laid out;
        HeldMessages held;
        EXPECT_EQ(metaldata_to_view3d(0), 1);
        out.scene = scene_bytes();
        move_section(tops[0], 12.5, 0);
        project_changed();
        EXPECT_EQ(metaldata_to_view3d(0), 1);
        out.scene += scene_bytes();
        out.messages = held.texts();
        out.list = list_bytes();
        move_section(tops[0], -12.5, 0);
        project_changed();
        return out;
    };
    const Laid one = lay(1);
    ASSERT_GE(one.messages.size(), 2u);
    EXPECT_EQ(one.messages.front(), "ERROR:calculate_panels - Incorrect Length.");
    EXPECT_EQ(one.messages.back(), "ERROR:calculate_panels - Incorrect Width.");
    for (int threads : {4, 8}) {
        const Laid several = lay(threads);
        EXPECT_TRUE(several.scene == one.scene) << threads << " threads";
        EXPECT_TRUE(several.list == one.list) << threads << " threads";
        EXPECT_EQ(several.messages, one.messages) << threads << " threads";
    }
    set_panel_layout_threads(0);
    view3d_state() = VIEW3D_STATE{};
    view3d_strip_hooks() = VIEW3D_STRIP_HOOKS{};
    free_bsp_tree();
}

// Every planar node changed by one thing its seams are laid from (its
// planes' parts of the scene kept where they stay), on one thread and on
// several: each is laid again, the scene changes and is the scene built
// from nothing.
TEST_F(RebuildChangedTest, NodesChangedByOneFieldAreLaidAgain)
{
    install_view3d_strip_hooks();
    view3d_state().panel_view = 1;
    const struct {
        const char* what;
        void (*change)(V3D_SECTLIST&);
    } cases[] = {
        {"a corner",
         [](V3D_SECTLIST& n) {
             V3D_POLYLIST& p = n.offset_planes.front();
             if (p.polygon && !p.polygon->vertices.empty())
                 p.polygon->vertices.back().y += 0.5;
         }},
        {"a plane's start of the strips", [](V3D_SECTLIST& n) { n.offset_planes.front().partial_offset += 7.0; }},
        {"the strips' direction", [](V3D_SECTLIST& n) { n.direction = n.direction == 1 ? 0 : 1; }},
        {"the strips' width", [](V3D_SECTLIST& n) { n.strip_width *= 0.75; }},
        {"a plane taken out of its group",
         [](V3D_SECTLIST& n) {
             for (V3D_POLYLIST& p : n.offset_planes)
                 if (p.group_next) {
                     p.group_next->group_prev = nullptr;
                     p.group_next = nullptr;
                     return;
                 }
         }},
    };
    for (int threads : {1, 4}) {
        set_panel_layout_threads(threads);
        for (const auto& c : cases) {
            free_bsp_tree();
            ASSERT_EQ(metaldata_to_view3d(0), 1) << c.what;
            const std::string before = scene_bytes();
            std::size_t changed = 0;
            for (V3D_SECTLIST& n : coverage_list())
                if ((n.kind == SK_REGULAR || n.kind == SK_DORMER) && !n.offset_planes.empty()) {
                    c.change(n);
                    ++changed;
                }
            ASSERT_GE(changed, 16u) << c.what;
            // The planes' build the seams are laid after.
            count_planes_build();
            ASSERT_EQ(metaldata_to_view3d(0), 1) << c.what;
            const std::string kept = scene_bytes();
            free_bsp_tree();
            ASSERT_EQ(metaldata_to_view3d(0), 1) << c.what;
            EXPECT_NE(kept, before) << c.what << ", " << threads << " threads";
            EXPECT_TRUE(kept == scene_bytes()) << c.what << ", " << threads << " threads";
            // The whole rebuild brings the nodes back.
            project_flags().planes_dirty = 1;
            ASSERT_EQ(metaldata_to_view3d(6), 1);
        }
    }
    set_panel_layout_threads(0);
    view3d_state() = VIEW3D_STATE{};
    view3d_strip_hooks() = VIEW3D_STRIP_HOOKS{};
    free_bsp_tree();
}

// The count records the pieces of the roofs on several threads: the list
// it leaves (results and their items), the report and the messages (of a
// roof whose strips have no width, counted on the program's thread, and
// after it of one whose strips are too narrow to lay, counted on another)
// are those one thread leaves.
TEST_F(RebuildChangedTest, CountsRecordedOnSeveralThreadsAreThoseRecordedOnOne)
{
    struct Counted {
        std::string list, items, report;
        std::vector<std::string> messages;
    };
    auto count = [](int threads) {
        set_panel_layout_threads(threads);
        if (!rebuild_with_broken_strips(2, 9))
            return Counted{};
        for (V3D_SECTLIST& n : coverage_list())
            n.results.clear();
        Counted out;
        HeldMessages held;
        calculate_quantities();
        out.messages = held.texts();
        out.list = list_bytes();
        for (const V3D_SECTLIST& n : coverage_list_read())
            for (const PLANE_RESULT& r : n.results)
                for (const ItemList* items : {&r.overlap_items, &r.substrate_items, &r.accessory_items})
                    for (const REPORT_ITEM_NODE& item : *items) {
                        put(out.items, item.item);
                        put(out.items, item.quantity);
                        put(out.items, item.angle);
                    }
        out.report = report_bytes();
        return out;
    };
    // Accessories, clips, fasteners and substrate on every roof.
    store_items({item(1, 'D'), item(2, 'D'), item(3, 'C'), item(4, 'D')});
    METPAN_REC panel = default_metpan_rec();
    panel.accessory_count = 2;
    panel.accessory_ids[0] = 4;
    panel.accessory_qty[0] = 0.5;
    panel.accessory_unit[0] = 'L';
    panel.accessory_ids[1] = 1;
    panel.accessory_qty[1] = 2;
    panel.accessory_unit[1] = 'T';
    store_panels({panel});
    INF_REC inf;
    for (int i = 0; i_get_rec(i, inf) != -1; ++i) {
        add_clips_fasteners_substrate(inf, 1, 2, 3);
        i_put_rec(i, inf);
    }
    const Counted one = count(1);
    ASSERT_GE(one.messages.size(), 2u);
    EXPECT_EQ(one.messages.front(), "ERROR:calculate_panels - Incorrect Width.");
    EXPECT_EQ(one.messages.back(), "ERROR:calculate_panels - Incorrect Length.");
    EXPECT_FALSE(one.items.empty());
    for (int threads : {4, 8}) {
        const Counted several = count(threads);
        EXPECT_TRUE(several.list == one.list) << threads << " threads";
        EXPECT_TRUE(several.items == one.items) << threads << " threads";
        EXPECT_TRUE(several.report == one.report) << threads << " threads";
        EXPECT_EQ(several.messages, one.messages) << threads << " threads";
    }
    set_panel_layout_threads(0);
}

// A layout drawn again as it was kept, after each way to change a node or
// what it is laid from, draws as a layout made afresh (twice: the second
// drawing is of a node left untouched since the first).
TEST_F(RebuildChangedTest, EachWayToChangeANodeOrWhatItIsLaidFromLaysItAgain)
{
    auto nth_node = [](std::size_t n) -> const V3D_SECTLIST& {
        for (const V3D_SECTLIST& node : coverage_list_read())
            if (node.owner == OWNER_SECTION && !node.planes.empty() && n-- == 0)
                return node;
        return coverage_list_read().front();
    };
    // A corner of each plane moved a little: the strips fall otherwise.
    auto move_corners = [](V3D_SECTLIST& node) {
        for (PlaneList* list : {&node.planes, &node.offset_planes})
            for (V3D_POLYLIST& p : *list)
                if (p.polygon && !p.polygon->vertices.empty())
                    p.polygon->vertices.front().x += 0.75;
    };
    struct Change {
        const char* what;
        std::function<void()> make;
    };
    const Change changes[] = {
        {"the writable list",
         [&] {
             for (V3D_SECTLIST& node : coverage_list())
                 if (&node == &nth_node(1))
                     move_corners(node);
         }},
        {"a node by its section number", [&] { move_corners(*find_coverage_node(nth_node(2).section_no)); }},
        {"a node read, then changed", [&] { move_corners(coverage_node_to_change(nth_node(3))); }},
        {"the length units", [&] { program_settings().panellength_units ^= 1; }},
        {"the length precision", [&] { ++program_settings().panellength_prec; }},
        {"the plan's scale", [&] { set_world_units_per_foot(world_units_per_foot() * 2.0); }},
    };
    for (const Change& c : changes) {
        plan_bytes();
        const std::string before = plan_bytes();
        c.make();
        const std::string kept = plan_bytes();
        const std::string again = plan_bytes();
        forget_panel_layouts();
        const std::string fresh = plan_bytes();
        EXPECT_NE(kept, before) << c.what;
        EXPECT_EQ(kept, fresh) << c.what;
        EXPECT_EQ(again, fresh) << c.what;
    }
}

// A layout kept from a quote page's 2D view draws, wherever the view lies
// on the next page and however large it is, as a layout made afresh there,
// and so it does in the view it was kept for.
TEST_F(RebuildChangedTest, KeptLayoutsDrawnInAnotherViewDrawAsLayoutsMadeAfresh)
{
    struct Case {
        const char* what;
        ViewBox box;
    };
    const ViewBox first;
    const Case cases[] = {
        {"moved right", {1.0, 5, 4.5, 1.5}},
        {"moved by a pixel", {0.5 + 1.0 / 75, 5, 4 + 1.0 / 75, 1.5}},
        {"smaller", {0.5, 4, 3, 1.5}},
        {"larger", {0.25, 6, 5, 0.5}},
        {"the same", first},
    };
    for (const Case& c : cases) {
        // The layouts kept, and drawn again as kept in the first view.
        quote_page_pixels(first);
        quote_page_pixels(first);
        const std::vector<COLORREF> kept = quote_page_pixels(c.box);
        forget_panel_layouts();
        forget_quote_scene_picture();
        forget_quote_plan_picture();
        const std::vector<COLORREF> fresh = quote_page_pixels(c.box);
        EXPECT_TRUE(kept == fresh) << c.what;
    }
}

// After each kind of change, the quote page drawn with what was kept from
// the page before (layouts, scene parts, picture) is the page drawn from
// nothing.
TEST_F(RebuildChangedTest, APageAfterEachKindOfChangeIsThePageDrawnFromNothing)
{
    const std::vector<int> tops = roofs();
    ASSERT_GE(tops.size(), 3u);
    SECT_REC erased;
    ASSERT_NE(s_get_rec(tops[1], erased), -1);
    struct Change {
        const char* what;
        std::function<void()> make;
        int mode = 101;  // of the 2D view
        int shown = 0;   // the roof made current for the page (0: the whole)
    };
    const Change changes[] = {
        {"a roof moved", [&] { move_section(tops[0], 12.5, 0); }},
        {"a roof's defaults",
         [&] {
             SECT_REC rec;
             INF_REC inf;
             ASSERT_NE(s_get_rec(tops[2], rec), -1);
             ASSERT_NE(i_get_rec(rec.info_index, inf), -1);
             inf.ridge_offset += 1.0;
             inf.partial_panel = inf.partial_panel == PP_AT_LEFT ? PP_AT_RIGHT : PP_AT_LEFT;
             i_put_rec(rec.info_index, inf);
         },
         101, tops[2]},
        {"a roof erased", [&] { erase_section(nullptr, erased.name, 1); }},
        {"the erased roof back", [] { undo_fn(nullptr); }},
        {"the length units", [] { program_settings().panellength_units ^= 1; }, 100},
        {"the plan's scale", [] { set_world_units_per_foot(world_units_per_foot() * 2.0); }},
    };
    for (const Change& c : changes) {
        ViewBox view;
        view.mode = c.mode;
        auto page = [&] {
            start_sec(0, c.shown);
            std::vector<COLORREF> pixels = quote_page_pixels(view);
            start_sec(0, 0);
            return pixels;
        };
        const std::vector<COLORREF> before = page();
        c.make();
        project_changed();
        project_checkpoint(2000);
        ASSERT_EQ(metaldata_to_view3d(6), 1);
        const std::vector<COLORREF> kept = page();
        forget_panel_layouts();
        free_bsp_tree();
        forget_quote_scene_picture();
        forget_quote_plan_picture();
        const std::vector<COLORREF> fresh = page();
        EXPECT_TRUE(kept == fresh) << c.what;
        EXPECT_FALSE(kept == before) << c.what;
    }
}

// A page's layings take its nodes to change one after the other (the 3D
// view's seams, the count, the 2D view), each leaving them as the layouts
// kept before it left them: the page notes those again, and the next page
// (a roof moved before it) compares the keys of the layouts of no node
// but those built again. A change after
// the first page or after the second (none, a roof moved, a corner of a
// node moved in place, a node's area changed in place) leaves the third
// page and its list those of a page drawn with nothing kept.
TEST_F(RebuildChangedTest, APageNotesTheLayoutsItLeftAsTheyWereForTheNextPage)
{
    install_view3d_strip_hooks();
    const std::vector<int> tops = roofs();
    ASSERT_FALSE(tops.empty());
    ViewBox view;
    view.report = true;
    // The first planar node, taken to change in place (the list's count of
    // changes as it was).
    auto planar = [] {
        for (const V3D_SECTLIST& n : coverage_list_read())
            if ((n.kind == SK_REGULAR || n.kind == SK_DORMER) && !n.offset_planes.empty())
                return &coverage_node_to_change(n);
        return static_cast<V3D_SECTLIST*>(nullptr);
    };
    const struct {
        const char* what;
        std::function<void()> make;
    } changes[] = {
        {"nothing", [] {}},
        {"a roof moved",
         [&] {
             move_section(tops[0], 12.5, 0);
             project_changed();
         }},
        {"a corner moved in place",
         [&] {
             V3D_SECTLIST* n = planar();
             ASSERT_NE(n, nullptr);
             n->offset_planes.front().polygon->vertices.back().y += 0.5;
             n->results.clear();
             // The planes' build the seams are laid after.
             count_planes_build();
         }},
        {"an area changed in place",
         [&] {
             V3D_SECTLIST* n = planar();
             ASSERT_NE(n, nullptr);
             n->total_area += 1.0;
         }},
    };
    set_panel_layout_threads(4);
    for (const auto& c : changes) {
        for (int after : {1, 2}) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(after);
            ASSERT_TRUE(quote_page_from_nothing(4));
            // The first page counts every node.
            for (V3D_SECTLIST& n : coverage_list())
                n.results.clear();
            std::vector<COLORREF> kept;
            for (int page = 1; page <= 3; ++page) {
                // A roof moved before each page after the first: the
                // others' seams are laid again on the parts kept.
                std::size_t built = 0;
                if (page > 1) {
                    std::uint64_t newest = 0;
                    for (const V3D_SECTLIST& n : coverage_list_read())
                        newest = std::max(newest, n.build_stamp);
                    move_section(tops.back(), page == 2 ? 12.5 : -12.5, 0);
                    project_changed();
                    built = static_cast<std::size_t>(
                        std::count_if(coverage_list_read().begin(), coverage_list_read().end(),
                                      [newest](const V3D_SECTLIST& n) { return n.build_stamp > newest; }));
                }
                const std::size_t before = kept_layout_keys_compared();
                kept = quote_page_pixels(view);
                const std::size_t compared = kept_layout_keys_compared() - before;
                // Only the kept drawings of nodes built again in their
                // places are compared, unless the case changed another.
                if (page > 1 && (page != after + 1 || std::strcmp(c.what, "nothing") == 0)) {
                    EXPECT_LE(compared, built) << page;
                }
                if (page == after)
                    c.make();
            }
            const std::string kept_list = list_bytes();
            forget_panel_layouts();
            free_bsp_tree();
            forget_quote_scene_picture();
            forget_quote_plan_picture();
            const std::vector<COLORREF> fresh = quote_page_pixels(view);
            EXPECT_TRUE(kept == fresh);
            EXPECT_EQ(kept_list, list_bytes());
        }
    }
    set_panel_layout_threads(0);
    view3d_strip_hooks() = VIEW3D_STRIP_HOOKS{};
    free_bsp_tree();
}

// The count of a quote page cuts the roofs' strips ahead on several
// threads and the page's 2-D view takes them too: after each change (none,
// a roof moved, every roof's defaults, the length units), the page
// drawn after the change, and the page from a cold start, are the page one
// thread draws from nothing, and leave the nodes as it leaves them. The
// strips go with the page.
TEST_F(RebuildChangedTest, AQuotePagesTwoDViewTakesTheStripsItsCountCutAhead)
{
    const std::vector<int> tops = roofs();
    ASSERT_GE(tops.size(), 3u);
    ViewBox view;
    view.report = true;
    auto from_nothing = [](int threads) { ASSERT_TRUE(quote_page_from_nothing(threads)); };
    struct Change {
        const char* what;
        std::function<void()> make;
    };
    const Change changes[] = {
        {"nothing", [] {}},
        {"a roof moved", [&] { move_section(tops[0], 12.5, 0); }},
        {"every roof's defaults",
         [] {
             INF_REC inf;
             for (int i = 0; i_get_rec(i, inf) != -1; ++i) {
                 inf.ridge_offset += 1.0;
                 inf.partial_panel = inf.partial_panel == PP_AT_LEFT ? PP_AT_RIGHT : PP_AT_LEFT;
                 i_put_rec(i, inf);
             }
         }},
        {"the length units", [] { program_settings().panellength_units ^= 1; }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        set_panel_layout_threads(4);
        c.make();
        project_changed();
        project_checkpoint(2000);
        ASSERT_EQ(metaldata_to_view3d(6), 1);
        const std::vector<COLORREF> after_change = quote_page_pixels(view);
        const std::string after_change_list = list_bytes();

        from_nothing(4);
        std::size_t strips = panel_strips_taken();
        calculate_quantities();
        const std::size_t by_count = panel_strips_taken() - strips;
        from_nothing(4);
        strips = panel_strips_taken();
        const std::vector<COLORREF> ahead = quote_page_pixels(view);
        const std::size_t by_page = panel_strips_taken() - strips;
        EXPECT_EQ(nodes_with_panel_strips(), 0u);
        const std::string ahead_list = list_bytes();

        from_nothing(1);
        const std::vector<COLORREF> fresh = quote_page_pixels(view);
        const std::string fresh_list = list_bytes();
        EXPECT_TRUE(after_change == fresh);
        EXPECT_EQ(after_change_list, fresh_list);
        EXPECT_TRUE(ahead == fresh);
        EXPECT_EQ(ahead_list, fresh_list);
        EXPECT_GT(by_count, 100u);
        EXPECT_EQ(by_page, 2 * by_count);
    }
    set_panel_layout_threads(0);
}

// On the screen a quote page's items drawn first that draw alike whenever
// drawn (its multi object's outline, but for one listing a variable text,
// and its 3D view) are drawn while the count runs: the page is the one
// drawn with the multi object drawn last, after the count and the 2D view
// (the items lie apart), on one thread and on eight; without the multi
// object (nor the count) the page is the same but for the rows of the
// multi object (its outline, its lines of text and its handles). On eight
// threads the 2D view takes its sections' corners from those found among
// the count's jobs (without the count, they are read before its layouts
// are laid; on one thread, with each section's drawing), and the page is
// the one of one thread.
TEST_F(RebuildChangedTest, AQuotePagesItemsDrawnWhileItsCountRunsDrawThePageDrawnAfterIt)
{
    std::vector<COLORREF> one_thread[2];
    // The sections' boxes the kept 2D view found, however it found their
    // corners (ahead of the page, before the laying, or one by one).
    auto boxes = [] {
        std::vector<std::array<LONG, 4>> out;
        for (const RECT& r : quote_plan_section_boxes())
            out.push_back({r.left, r.top, r.right, r.bottom});
        return out;
    };
    std::vector<std::array<LONG, 4>> one_thread_boxes[2];
    const QUOTE_PAGE_METRICS kept = quote_page_metrics();
    quote_canvas_metrics();
    RECT multi = quote_item_rect(quote_canvas_multi(), true);
    quote_page_metrics() = kept;
    InflateRect(&multi, 0, quote_settings().boxsize + 2);
    QUOTE_ITEM company = quote_placed(QUOTE_VARTEXT_ITEM, 0, 0, 0, 0);
    company.data = QUOTE_VARTEXT{0, quote_initial_font(), 12};
    const struct {
        const char* what;
        std::vector<QUOTE_ITEM> listed;
    } cases[] = {
        {"the report", {}},
        {"the report and a variable text", {company}},
    };
    for (const int threads : {1, 8})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(threads) + " threads");
            ViewBox view;
            view.report = true;
            view.listed = c.listed;
            auto page = [&](bool multi_first) {
                EXPECT_TRUE(quote_page_from_nothing(threads));
                view.multi_first = multi_first;
                return quote_page_pixels(view);
            };
            const std::vector<COLORREF> first = page(false);
            const auto first_boxes = boxes();
            EXPECT_GT(first_boxes.size(), 8u);
            EXPECT_EQ(quote_plan_extents_of_page() > 8, threads > 1);
            EXPECT_EQ(quote_plan_extents_of_page(), quote_plan_extents_ahead());
            // (Drawn again from the pixels the first kept.)
            EXPECT_TRUE(first == quote_page_pixels(view));
            EXPECT_TRUE(first == page(true));
            std::vector<COLORREF>& of_one = one_thread[&c - cases];
            if (threads == 1) {
                of_one = first;
                one_thread_boxes[&c - cases] = first_boxes;
            }
            EXPECT_TRUE(first == of_one);
            EXPECT_EQ(first_boxes, one_thread_boxes[&c - cases]);
            EXPECT_TRUE(quote_page_from_nothing(threads));
            const std::vector<COLORREF> without = quote_page_pixels();
            EXPECT_EQ(quote_plan_extents_of_page(), 0u);
            EXPECT_EQ(quote_plan_extents_ahead() > 8, threads > 1);
            EXPECT_EQ(boxes(), first_boxes);
            std::size_t apart = 0, outside = 0;
            for (int y = 0; y < kQuoteCanvasHeight; ++y)
                for (int x = 0; x < kQuoteCanvasWidth; ++x) {
                    const std::size_t at = static_cast<std::size_t>(y * kQuoteCanvasWidth + x);
                    const bool in = y >= multi.top && y < multi.bottom;
                    apart += first[at] != without[at];
                    outside += !in && first[at] != without[at];
                }
            EXPECT_GT(apart, 0u);
            EXPECT_EQ(outside, 0u);
        }
    set_panel_layout_threads(0);
}

// The strips cut ahead for the count, then one plane of a node changed in
// place: the strips of that plane's group are cut anew, the others taken,
// and the count is the one of the changed list counted on one thread.
TEST_F(RebuildChangedTest, StripsCutAheadOfAPlaneChangedSinceAreCutAnew)
{
    const struct {
        const char* what;
        void (*change)(V3D_POLYLIST&);
    } cases[] = {
        {"nothing", [](V3D_POLYLIST&) {}},
        {"a corner moved", [](V3D_POLYLIST& p) { p.polygon->vertices[1].y += 0.5; }},
        {"another sequence", [](V3D_POLYLIST& p) { ++p.sequence; }},
    };
    auto built = [] {
        free_view3d_sections();
        project_flags().planes_dirty = 1;
        ASSERT_EQ(metaldata_to_view3d(6), 1);
        forget_panel_layouts();
    };
    // The offset plane of the fifth planar node whose group is the longest.
    auto plane_changed = []() -> V3D_POLYLIST& {
        std::vector<V3D_SECTLIST*> planar;
        for (V3D_SECTLIST& n : coverage_list())
            if ((n.kind == SK_REGULAR || n.kind == SK_DORMER) && !n.offset_planes.empty())
                planar.push_back(&n);
        V3D_POLYLIST* plane = nullptr;
        std::size_t longest = 0;
        for (V3D_POLYLIST& p : planar.at(5)->offset_planes) {
            std::size_t length = 0;
            for (const V3D_POLYLIST* g = &p; g; g = g->group_next)
                ++length;
            if (p.polygon && p.polygon->vertices.size() >= 3 && length > longest) {
                plane = &p;
                longest = length;
            }
        }
        return *plane;
    };
    std::size_t taken_of_nothing = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        set_panel_layout_threads(4);
        built();
        std::size_t taken = 0;
        std::string kept;
        {
            const KeepPanelStrips keep(true);
            std::vector<const V3D_SECTLIST*> nodes;
            for (const V3D_SECTLIST& n : coverage_list_read())
                nodes.push_back(&n);
            cut_panel_strips_ahead(nodes);
            ASSERT_GT(nodes_with_panel_strips(), 10u);
            c.change(plane_changed());
            const std::size_t before = panel_strips_taken();
            kept = list_bytes();
            taken = panel_strips_taken() - before;
        }
        set_panel_layout_threads(1);
        built();
        c.change(plane_changed());
        EXPECT_TRUE(kept == list_bytes());
        if (taken_of_nothing == 0)
            taken_of_nothing = taken;
        else
            EXPECT_LT(taken, taken_of_nothing);
        EXPECT_GT(taken * 10, taken_of_nothing * 9);
    }
    EXPECT_GT(taken_of_nothing, 100u);
    set_panel_layout_threads(0);
}

// A page's 3D view drawn while the count cuts its strips on other threads
// (from nothing, and after a roof moved: drawn again where it changed) is
// the page drawn in turn on one thread, its seams and all.
TEST_F(RebuildChangedTest, APagesThreeDViewDrawnBesideTheCountIsThePageOfOneThread)
{
    install_view3d_strip_hooks();
    const std::vector<int> tops = roofs();
    ASSERT_GE(tops.size(), 2u);
    ViewBox view;
    view.report = true;
    auto page_from_nothing = [&](int threads) {
        EXPECT_TRUE(quote_page_from_nothing(threads));
        return quote_page_pixels(view);
    };
    const std::vector<COLORREF> beside = page_from_nothing(4);
    EXPECT_TRUE(beside == page_from_nothing(1));
    for (int step = 0; step < 2; ++step) {
        set_panel_layout_threads(4);
        move_section(tops[static_cast<std::size_t>(step)], 12.5, 0);
        project_changed();
        const std::vector<COLORREF> kept = quote_page_pixels(view);
        EXPECT_FALSE(kept == beside) << step;
        EXPECT_TRUE(kept == page_from_nothing(1)) << step;
    }
    set_panel_layout_threads(0);
    view3d_state() = VIEW3D_STATE{};
    view3d_strip_hooks() = VIEW3D_STRIP_HOOKS{};
    free_bsp_tree();
}

// Pages drawn one after the other on one canvas (its DC kept, as the
// editor's back buffer is not) find the DC as the page before found it: the
// 2-D view leaves it as it found it, and keeps its pixels from the first
// page on; the second and third pages draw no section again, and the third
// equals the page drawn from nothing on a canvas of its own in the same
// state.
TEST_F(RebuildChangedTest, PagesOnOneCanvasKeepTheTwoDViewFromTheFirstPageOn)
{
    // The plan's line pens, as the program makes them at start-up.
    create_linepens();
    ViewBox view;
    view.report = true;
    // The pages drawn on one canvas with a pen of its own selected; the
    // sections the last one drew again, and the boxes the first found from
    // corners read ahead.
    std::size_t extents_ahead = 0;
    auto pages_on_one_canvas = [&](int pages, std::size_t& drawn) {
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, kQuoteCanvasWidth, kQuoteCanvasHeight);
        ReleaseDC(nullptr, screen);
        HGDIOBJ old = SelectObject(dc, bitmap);
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
        HGDIOBJ old_pen = SelectObject(dc, pen);
        std::vector<COLORREF> pixels;
        for (int page = 0; page < pages; ++page) {
            const std::string state = gdi_dc_drawing_key(dc, false);
            pixels = quote_page_pixels(view, dc);
            EXPECT_TRUE(gdi_dc_drawing_key(dc, false) == state) << page;
            drawn = quote_plan_sections_drawn();
            EXPECT_EQ(drawn == 0, page >= 1) << page;
            if (page == 0)
                extents_ahead = quote_plan_extents_ahead();
        }
        SelectObject(dc, old_pen);
        DeleteObject(pen);
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        return pixels;
    };
    // On one thread, and with the layouts laid ahead on several (the
    // first page's boxes found from the corners read before the laying).
    for (int threads : {1, 4}) {
        set_panel_layout_threads(threads);
        std::size_t drawn = 0;
        forget_panel_layouts();
        forget_quote_plan_picture();
        const std::vector<COLORREF> third = pages_on_one_canvas(3, drawn);
        EXPECT_EQ(extents_ahead > 8, threads > 1) << threads << " threads";
        forget_quote_plan_picture();
        const std::vector<COLORREF> fresh = pages_on_one_canvas(1, drawn);
        EXPECT_GT(drawn, 8u) << threads << " threads";
        EXPECT_TRUE(third == fresh) << threads << " threads";
    }
    set_panel_layout_threads(0);
    forget_quote_plan_picture();
    delete_linepens();
}

// A quote page's 2D view of the grid drawn from nothing, its layouts laid
// ahead on the helpers while the page draws the sections laid so far, is
// the page one thread lays and draws: its pixels, the list as it leaves it
// and its messages (of a node whose strips are too narrow to lay and one
// whose strips have no width), in the same order.
TEST_F(RebuildChangedTest, AQuotePagesTwoDViewDrawnWhileItsLayoutsAreLaidAheadIsThePageOfOneThread)
{
    struct Page {
        std::vector<COLORREF> pixels;
        std::string list;
        std::vector<std::string> messages;
    };
    // The layouts laid ahead, and the sections' boxes found from corners
    // read before they were laid.
    std::size_t laid_ahead = 0, extents_ahead = 0;
    auto page = [&](int threads) {
        set_panel_layout_threads(threads);
        forget_quote_plan_picture();
        Page out;
        if (!rebuild_with_broken_strips(9, 3))
            return out;
        const std::size_t taken = panels_laid_ahead_taken();
        const HeldMessages held;
        out.pixels = quote_page_pixels();
        out.messages = held.texts();
        out.list = list_bytes();
        laid_ahead = panels_laid_ahead_taken() - taken;
        extents_ahead = quote_plan_extents_ahead();
        return out;
    };
    const Page one = page(1);
    EXPECT_EQ(laid_ahead, 0u);
    EXPECT_EQ(extents_ahead, 0u);
    ASSERT_GE(one.messages.size(), 2u);
    for (int threads : {2, 4, 8}) {
        const Page several = page(threads);
        EXPECT_GT(laid_ahead, 8u) << threads << " threads";
        EXPECT_GT(extents_ahead, 8u) << threads << " threads";
        EXPECT_TRUE(several.pixels == one.pixels) << threads << " threads";
        EXPECT_TRUE(several.list == one.list) << threads << " threads";
        EXPECT_EQ(several.messages, one.messages) << threads << " threads";
    }
    set_panel_layout_threads(0);
    forget_quote_plan_picture();
}

// A quote page's 2D view of the grid keeps its pixels from one page to the
// next (in the same view) and draws again only
// where sections changed: after random moves of roofs, changes of their
// defaults and roofs erased and brought back, pages drawn again from the
// ones before equal the page whose 2D view is drawn from nothing.
TEST_F(RebuildChangedTest, AKeptQuotePlanViewDrawsAsOneDrawnFromNothing)
{
    std::mt19937 rng(23);
    const std::vector<int> tops = roofs();
    ASSERT_GE(tops.size(), 4u);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const ViewBox view;
    quote_page_pixels(view);
    const std::size_t shown = quote_plan_sections_drawn();
    ASSERT_GT(shown, 8u);
    std::size_t in_part = 0;
    for (int step = 0; step < 30; ++step) {
        const int top = tops[static_cast<std::size_t>(1 + pick(static_cast<int>(tops.size()) - 2))];
        switch (pick(4)) {
        case 0: {  // a roof's defaults
            SECT_REC rec;
            INF_REC inf;
            ASSERT_NE(s_get_rec(top, rec), -1);
            ASSERT_NE(i_get_rec(rec.info_index, inf), -1);
            inf.partial_panel = inf.partial_panel == PP_AT_LEFT ? PP_AT_RIGHT : PP_AT_LEFT;
            i_put_rec(rec.info_index, inf);
            break;
        }
        case 1:  // a roof erased, or the last one erased back
            if (undo_list().position >= 1 && pick(2) == 0) {
                undo_fn(nullptr);
            } else {
                SECT_REC rec;
                ASSERT_NE(s_get_rec(top, rec), -1);
                erase_section(nullptr, rec.name, 1);
            }
            break;
        default:  // a roof moved
            move_section(top, 12.5 * (pick(5) - 2), 12.5 * (pick(3) - 1));
            break;
        }
        project_changed();
        project_checkpoint(2000);
        const std::vector<COLORREF> kept = quote_page_pixels(view);
        if (quote_plan_sections_drawn() < shown / 2)
            ++in_part;
        if (step % 5 != 4)
            continue;
        // The nodes as the page left them: those it laid, as the page drawn
        // from nothing lays them.
        const std::string kept_list = list_bytes();
        forget_quote_plan_picture();
        const std::vector<COLORREF> fresh = quote_page_pixels(view);
        ASSERT_TRUE(kept == fresh) << "step " << step;
        ASSERT_EQ(kept_list, list_bytes()) << "step " << step;
    }
    EXPECT_GT(in_part, 6u);
}

// The scene's extents, kept node by node, are those of one pass over every
// corner: after a node changed, with bounds that are equal but for their
// sign (the first corner at a bound gives it) and with corners that are not
// numbers (one first in a node stands for that corner alone).
TEST_F(RebuildChangedTest, TheSceneExtentsAreThoseOfOnePassOverEveryCorner)
{
    start_sec(0, 0);
    std::vector<const V3D_SECTLIST*> nodes;
    for (const V3D_SECTLIST& node : coverage_list_read())
        if (view3d_node_shown(node) && !node.planes.empty() && node.planes.front().polygon &&
            !node.planes.front().polygon->vertices.empty())
            nodes.push_back(&node);
    ASSERT_GT(nodes.size(), 3u);
    auto first_corner = [](const V3D_SECTLIST* node) -> V3D_POINT& {
        return coverage_node_to_change(*node).planes.front().polygon->vertices.front();
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"nothing changed", [] {}},
        {"a corner moved out", [&] { first_corner(nodes[2]).z += 1000.0; }},
        {"zeros of either sign",
         [&] {
             for (std::size_t i = 0; i < nodes.size(); ++i) {
                 V3D_POINT& v = first_corner(nodes[i]);
                 v.x = v.y = v.z = i % 2 ? -0.0 : 0.0;
             }
         }},
        {"not a number first in a later node",
         [&] {
             first_corner(nodes[1]).x = nan;
             coverage_node_to_change(*nodes[1]).planes.front().polygon->vertices.back().x += 1e6;
         }},
        {"not a number first of all", [&] { first_corner(nodes[0]).y = nan; }},
    };
    // The nodes' corners taken on one thread and on several, and by the
    // limits set while this thread does other work beside (run once).
    for (int threads : {1, 8})
        for (bool beside : {false, true})
            for (const Case& c : cases) {
                set_panel_layout_threads(threads);
                scene_extents();
                c.change();
                int ran = 0;
                if (beside)
                    view3d_set_limits([&ran] { ++ran; });
                EXPECT_EQ(ran, beside ? 1 : 0) << c.what << ", " << threads << " threads";
                EXPECT_EQ(scene_extents(), extents_of_every_corner())
                    << c.what << ", " << threads << " threads" << (beside ? ", beside" : "");
            }
    set_panel_layout_threads(0);
}

TEST_F(RebuildChangedTest, AChangeBuildsItsRoofAndTheRoofsConnectedToIt)
{
    struct Case {
        const char* what;
        int section;     // changed by a point moved
        std::size_t roofs;  // built again
    };
    // S0000 is a gable with a dormer, connected to C0000; S0001 a hip
    // alone; K0004 the skylight of S0004.
    SECT_REC rec;
    ASSERT_EQ(s_find_name("S0000", rec), 0);
    const int gable = rec.number;
    ASSERT_EQ(s_find_name("S0001", rec), 0);
    const int hip = rec.number;
    ASSERT_EQ(s_find_name("K0004", rec), 0);
    const int skylight = rec.number;
    ASSERT_EQ(s_find_name("D0000", rec), 0);
    const int dormer = rec.number;
    const Case cases[] = {
        {"a hip alone", hip, 1},
        {"a gable connected to another", gable, 2},
        {"a dormer: its roof and the roof connected to it", dormer, 2},
        {"a skylight: its roof", skylight, 1},
    };
    for (const Case& c : cases) {
        move_section(c.section, 0.0, 5.0);
        project_changed();
        EXPECT_FALSE(last_coverage_rebuild().whole) << c.what;
        EXPECT_EQ(last_coverage_rebuild().roofs, c.roofs) << c.what;
        const std::string kept = list_bytes();
        EXPECT_EQ(kept, whole_rebuild_bytes()) << c.what;
    }
    // What every roof is built or counted with: every roof again.
    ++program_settings().panellength_prec;
    project_changed();
    EXPECT_TRUE(last_coverage_rebuild().whole) << "panel length precision";
    feet_inch_lengths_and_default_panel();
    project_changed();
    EXPECT_TRUE(last_coverage_rebuild().whole) << "metal panels written again";
    project_changed();
    EXPECT_FALSE(last_coverage_rebuild().whole) << "nothing changed";
    // The same size, a later time of change.
    const std::filesystem::path panels = matfile::aux_path("METPAN.M73");
    std::filesystem::last_write_time(panels, std::filesystem::last_write_time(panels) + std::chrono::seconds(1));
    project_changed();
    EXPECT_TRUE(last_coverage_rebuild().whole) << "metal panels touched";
    set_world_units_per_foot(12.0);
    project_changed();
    EXPECT_TRUE(last_coverage_rebuild().whole) << "plan scale";
}

// A name given to two sections (without case) builds the whole list; once
// the names differ again a rename builds its roof alone.
TEST_F(RebuildChangedTest, ANameGivenTwiceBuildsTheWholeListAndOnceMoreItsRoofAlone)
{
    SECT_REC rec;
    ASSERT_EQ(s_find_name("S0001", rec), 0);
    const int hip = rec.number;
    struct Case {
        const char* name;
        bool whole;
    };
    // Sections of the same name are found one for the other by the whole
    // build's passes, which tell of the chains left loose.
    test::pass_missing_file_boxes(
        [](const msgbox_script::Box& box) { return box.text.find("Loose Pointer") != std::string::npos; });
    // After a whole build of a store that cannot be built roof by roof,
    // the next change builds the whole list too.
    const Case cases[] = {{"s0002", true}, {"S0001", true}, {"Hip", false}, {"s0003", true},
                          {"S0001", true}, {"Hip", false}, {"S0001", false}};
    for (const Case& c : cases) {
        ASSERT_NE(s_get_rec(hip, rec), -1);
        std::snprintf(rec.name, sizeof rec.name, "%s", c.name);
        s_put_rec(hip, rec);
        project_changed();
        EXPECT_EQ(last_coverage_rebuild().whole, c.whole) << c.name;
        if (!c.whole) {
            EXPECT_EQ(last_coverage_rebuild().roofs, 1u) << c.name;
        }
        const std::string kept = list_bytes();
        EXPECT_EQ(kept, whole_rebuild_bytes()) << c.name;
    }
}

// With nothing changed the list is kept as the last build left it; a list
// taken to change since (its nodes put in another order here) is checked
// again and built whole.
TEST_F(RebuildChangedTest, AListTakenToChangeSinceTheLastBuildIsCheckedAgain)
{
    project_changed();
    EXPECT_FALSE(last_coverage_rebuild().whole);
    EXPECT_EQ(last_coverage_rebuild().roofs, 0u);
    project_flags().planes_dirty.set_changes_only();
    ASSERT_EQ(metaldata_to_view3d(6), 1);
    EXPECT_FALSE(last_coverage_rebuild().whole);
    const std::string built = list_bytes();
    CoverageList& list = coverage_list();
    ASSERT_GT(list.size(), 2u);
    list.splice(list.begin(), list, std::prev(list.end()));
    ASSERT_NE(list_bytes(), built);
    project_changed();
    EXPECT_TRUE(last_coverage_rebuild().whole);
    EXPECT_EQ(list_bytes(), built);
    EXPECT_EQ(list_bytes(), whole_rebuild_bytes());
}

// After a walk over the list found it in order, the nodes of the roofs
// built again are found by roof while the list is not taken to change; a
// list taken to change is walked again.
TEST_F(RebuildChangedTest, ChangedRoofsAreFoundByRoofWhileTheListWasNotTakenToChange)
{
    const std::vector<int> tops = roofs();
    ASSERT_GE(tops.size(), 5u);
    auto moved = [&](int roof) {
        move_section(tops[static_cast<std::size_t>(roof)], 0.0, 5.0);
        project_changed();
        EXPECT_FALSE(last_coverage_rebuild().whole);
        EXPECT_GE(last_coverage_rebuild().roofs, 1u);
        return last_coverage_rebuild().found_by_roof;
    };
    // Built whole: the first change walks the list.
    EXPECT_FALSE(moved(0));
    EXPECT_TRUE(moved(1));
    EXPECT_TRUE(moved(1));
    EXPECT_TRUE(moved(2));
    // The whole rebuild compared with swaps the list in and out.
    EXPECT_EQ(list_bytes(), whole_rebuild_bytes());
    EXPECT_FALSE(moved(3));
    EXPECT_TRUE(moved(4));
    EXPECT_EQ(list_bytes(), whole_rebuild_bytes());
    // Taken out of order: built whole again, then walked.
    CoverageList& list = coverage_list();
    list.splice(list.begin(), list, std::prev(list.end()));
    project_changed();
    EXPECT_TRUE(last_coverage_rebuild().whole);
    EXPECT_FALSE(moved(0));
    EXPECT_TRUE(moved(3));
    EXPECT_EQ(list_bytes(), whole_rebuild_bytes());
}

TEST_F(RebuildChangedTest, GroupObjectsFollowTheirChangesAndKeepTheirNodesOtherwise)
{
    const int g = objtest::group("GROUP1");
    const int p = objtest::plane(g, "PLANE1", objtest::rect(store_world_x(0), store_world_y(-60), store_world_x(30),
                                                             store_world_y(-40)));
    project_changed();
    const std::string with_group = list_bytes();
    EXPECT_EQ(with_group, whole_rebuild_bytes());
    ASSERT_FALSE(coverage_list().empty());
    const V3D_SECTLIST* group_node = &coverage_list().back();
    EXPECT_EQ(group_node->owner, OWNER_GROUP_OBJECT);
    // A roof changed: the group's node stays as it is.
    move_section(roofs().front(), 0.0, 5.0);
    project_changed();
    EXPECT_EQ(&coverage_list().back(), group_node);
    EXPECT_EQ(list_bytes(), whole_rebuild_bytes());
    // The group's plane changed: its node follows.
    find_plane(p)->slope = 8;
    project_changed();
    const std::string moved = list_bytes();
    EXPECT_NE(moved, with_group);
    EXPECT_EQ(moved, whole_rebuild_bytes());
}

// A group object's node named as a section (without case) would be found in
// the section's place: while there is one, every change builds the whole
// list; once it is gone, changed roofs are built alone again.
TEST_F(RebuildChangedTest, AGroupObjectNamedAsASectionBuildsTheWholeList)
{
    const int top = roofs().front();
    move_section(top, 0.0, 5.0);
    project_changed();
    EXPECT_FALSE(last_coverage_rebuild().whole);
    const int g = objtest::group("s0001");
    objtest::plane(g, "PLANE1", objtest::rect(store_world_x(0), store_world_y(-60), store_world_x(30),
                                              store_world_y(-40)));
    project_changed();
    for (int step = 0; step < 2; ++step) {
        move_section(top, 0.0, 5.0);
        project_changed();
        EXPECT_TRUE(last_coverage_rebuild().whole) << step;
        EXPECT_EQ(list_bytes(), whole_rebuild_bytes()) << step;
    }
    objname_set(find_group(g)->name, "G0001");
    project_changed();
    move_section(top, 0.0, 5.0);
    project_changed();
    EXPECT_FALSE(last_coverage_rebuild().whole);
    EXPECT_EQ(list_bytes(), whole_rebuild_bytes());
}

// With a section current the 3-D scene holds that section's planes alone:
// the scene follows the section made current, and the kind of scene.
TEST_F(RebuildChangedTest, TheSceneFollowsWhatIsShown)
{
    SECT_REC rec;
    ASSERT_EQ(s_find_name("S0000", rec), 0);
    const int gable = rec.number;
    ASSERT_EQ(s_find_name("S0001", rec), 0);
    const int hip = rec.number;
    std::map<std::pair<int, int>, int> fresh;
    auto planes = [&](int panel_view, int section) { return fresh[std::make_pair(panel_view, section)]; };
    for (int panel_view : {0, 1})
        for (int section : {0, gable, hip}) {
            view3d_state().panel_view = panel_view;
            start_sec(0, section);
            view3d_rebuild_request() = 1;
            ASSERT_EQ(metaldata_to_view3d(0), 1);
            fresh[{panel_view, section}] = bsp_plane_count();
        }
    ASSERT_NE(planes(0, gable), planes(0, hip));
    ASSERT_NE(planes(0, 0), planes(0, hip));
    const std::pair<int, int> sequence[] = {{0, gable}, {0, hip}, {0, 0}, {0, gable}, {1, gable}, {1, 0}, {0, hip}};
    for (const auto& shown : sequence) {
        view3d_state().panel_view = shown.first;
        start_sec(0, shown.second);
        // The extents and the scene kept from a pass over other nodes are
        // those of a pass and a scene made from nothing.
        EXPECT_EQ(scene_extents(), extents_of_every_corner()) << shown.first << " " << shown.second;
        ASSERT_EQ(metaldata_to_view3d(0), 1);
        EXPECT_EQ(bsp_plane_count(), planes(shown.first, shown.second)) << shown.first << " " << shown.second;
        const std::string kept = scene_bytes();
        free_bsp_tree();
        ASSERT_EQ(metaldata_to_view3d(0), 1);
        EXPECT_EQ(kept, scene_bytes()) << shown.first << " " << shown.second;
    }
    view3d_state() = VIEW3D_STATE{};
    start_sec(0, 0);
    free_bsp_tree();
}

// Every node taken to change (laid again, say) with one node's planes
// changed in place or not: the parts of the nodes whose planes stayed are
// kept, that node's is built again where its planes changed, and the
// scene is the one built from nothing.
TEST_F(RebuildChangedTest, NodesTakenToChangeKeepTheirScenePartsWhileTheirPlanesStay)
{
    view3d_state().panel_view = 1;
    const struct {
        const char* what;
        void (*change)(V3D_POLYLIST&);
        bool built;
    } cases[] = {
        {"nothing", [](V3D_POLYLIST&) {}, false},
        {"a corner moved", [](V3D_POLYLIST& p) { p.polygon->vertices[1].y += 0.5; }, true},
        {"a corner's weight", [](V3D_POLYLIST& p) { p.polygon->vertices[0].w += 1.0; }, true},
        {"a corner more", [](V3D_POLYLIST& p) { p.polygon->vertices.push_back(p.polygon->vertices[0]); }, true},
        {"another sequence", [](V3D_POLYLIST& p) { ++p.sequence; }, true},
    };
    auto serials = [] {
        std::vector<std::uint64_t> out;
        for (const BSP_PART& part : bsp_tree().parts)
            out.push_back(part.serial);
        std::sort(out.begin(), out.end());
        return out;
    };
    // The nodes' keys written and checked on one thread and on several:
    // the same scenes.
    std::vector<std::string> on_one;
    for (int threads : {1, 8})
        for (const auto& c : cases) {
            set_panel_layout_threads(threads);
            free_bsp_tree();
            ASSERT_EQ(metaldata_to_view3d(0), 1) << c.what;
            const std::vector<std::uint64_t> before = serials();
            ASSERT_GT(before.size(), 10u) << c.what;
            V3D_POLYLIST* plane = nullptr;
            for (V3D_SECTLIST& n : coverage_list()) {
                coverage_node_to_change(n);
                if (!plane && (n.kind == SK_REGULAR || n.kind == SK_DORMER))
                    for (V3D_POLYLIST& p : n.offset_planes)
                        if (!plane && p.polygon && p.polygon->vertices.size() >= 3)
                            plane = &p;
            }
            ASSERT_NE(plane, nullptr);
            c.change(*plane);
            ASSERT_EQ(metaldata_to_view3d(0), 1) << c.what;
            const std::vector<std::uint64_t> after = serials();
            std::vector<std::uint64_t> built;
            std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(built));
            EXPECT_EQ(built.size(), c.built ? 1u : 0u) << c.what;
            EXPECT_EQ(after.size(), before.size()) << c.what;
            const std::string kept = scene_bytes();
            if (threads == 1)
                on_one.push_back(kept);
            else
                EXPECT_TRUE(on_one.at(static_cast<std::size_t>(&c - cases)) == kept) << c.what;
            free_bsp_tree();
            ASSERT_EQ(metaldata_to_view3d(0), 1) << c.what;
            EXPECT_TRUE(kept == scene_bytes()) << c.what;
            // The whole rebuild brings the node back.
            project_flags().planes_dirty = 1;
            ASSERT_EQ(metaldata_to_view3d(6), 1);
        }
    set_panel_layout_threads(0);
    view3d_state() = VIEW3D_STATE{};
    free_bsp_tree();
}

}  // namespace

// The whole rebuild builds its roofs on several threads when there are
// many: the list (planes, offset planes, groups, cut lines and counted
// results) and the messages shown are those of the build on one thread,
// with roofs whose low area crosses itself among the others.
TEST_F(RebuildChangedTest, TheRoofsBuiltOnSeveralThreadsAreThoseBuiltOnOne)
{
    const double s = generated::six_in_twelve();
    for (const char* name : {"CROSSED1", "CROSSED2"}) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%s", name);
        ASSERT_EQ(create_section(buf, SK_REGULAR), 1);
        place_newsect(0, nullptr);
        store_roof_points({{0, 0}, {20, 20}, {20, 0}, {0, 20}}, {s, s, s, s});
    }
    start_sec(0, 0);
    auto build = [](int threads, std::vector<std::string>& messages) {
        set_roof_build_threads(threads);
        HeldMessages held;
        std::string bytes = whole_rebuild_bytes();
        messages = held.texts();
        return bytes;
    };
    std::vector<std::string> one_messages, messages;
    const std::string one = build(1, one_messages);
    ASSERT_FALSE(one_messages.empty());
    EXPECT_EQ(one_messages.front(), "Error - Generate Roof - Low Area Crosses Itself");
    for (int threads : {4, 3, 8}) {
        EXPECT_EQ(build(threads, messages), one) << threads << " threads";
        EXPECT_EQ(messages, one_messages) << threads << " threads";
    }
    set_roof_build_threads(0);
}
