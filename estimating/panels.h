#pragma once
// The panel layout of a coverage node: each group of coplanar roof planes
// is divided into parallel strips one panel (or tile course) wide, each
// strip cut out of the group into pieces, and each piece split into panel
// lengths that are drawn on the plan, labelled, or counted into the node's
// cut lists and accessories. The operation code says which.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "estimating/sectlist.h"
#include "geometry/kernel3d.h"
#include "materials/metpan.h"
#include "materials/tileshingle.h"
#include "model/secinfo.h"
#include "platform/win32.h"

// What calculate_panels does with each piece (PANEL_OP).
enum PANEL_OP {
    PANEL_OP_VIEW3D = 0,        // strip seams into the 3-D view's planes
    PANEL_OP_GRID = 4,          // plan: outlines and interval lines
    PANEL_OP_LENGTHS = 5,       // plan: as 4 with split lines and length labels
    PANEL_OP_COUNT = 6,         // cut lists, plane results and accessories
    PANEL_OP_CALLER_PEN = 7,    // outlines and interval lines in the caller's pen
    PANEL_OP_CALLER_PEN2 = 8,
    PANEL_OP_ORIGIN = 9,        // outlines in the material colour, origin marker kept
    PANEL_OP_ORIGIN_TEXT = 10,  // outlines in the current colour
    PANEL_OP_ORIGIN_TILES = 11, // interval lines, origin marker kept
    PANEL_OP_ORIGIN_DASHED = 12 // interval lines dashed in the current colour
};

// Where the cut strip of a plane falls (PARTIAL_PANEL).
enum PARTIAL_PANEL {
    PP_AT_LEFT = 1,
    PP_AT_RIGHT = 2,
    PP_BOTH_SINGLE = 3,
    PP_IN_MIDDLE = 4,
    PP_CUSTOMIZED = 5,
    PP_ARROWED = 7,
    PP_BOTH_DUAL = 8
};

// Half an inch in feet: the slack of the strip rules and the smallest piece.
inline constexpr double HALF_INCH = 0.0416666667;

// Lays the covering of one node by the operation. The plan drawing of a
// layout (operations 4 and 5) is kept for each node: while nothing the
// node was laid from changed (its planes, coverage values and section
// defaults, the plan scale, the length units) it is drawn again as it was
// drawn, without laying the node again; while nothing took the node to
// change since it was laid or drawn so (coverage_node_to_change), it is
// not looked through either. A node laid is taken to change.
void calculate_panels(HDC dc, const V3D_SECTLIST* node, int op);
// Lets go of the kept plan drawings of the layouts (and of what was laid
// ahead).
void forget_panel_layouts();
// Lays ahead, on up to panel_layout_threads() threads at once, the nodes
// given (in their order) that calculate_panels(dc, node, op) would lay for
// the plan drawing (op 4 or 5): roof sections' planar nodes with no kept
// drawing that holds, when there are enough of them (an edit's few are laid
// when drawn). The next calculate_panels of such a node for op, nothing
// having taken it to change meanwhile, draws and keeps what laying it then
// would have drawn and kept, and shows its messages then, without laying
// it: the nodes, drawings and messages are those of laying each in turn on
// one thread, whatever the number of threads. With place_labels, the
// places of each node's plane labels are worked out with its layout (see
// work_out_plane_label_places) and kept when it is drawn.
void lay_panels_ahead(const std::vector<const V3D_SECTLIST*>& nodes, int op, bool place_labels = false);
// Whether lay_panels_ahead may find nodes enough to lay ahead for op among
// those of the coverage list (a quick look: no kept drawing left as laid).
bool panels_to_lay_ahead(int op);
// Lets go of what was laid ahead and not drawn.
void forget_panels_laid_ahead();
// What the plan drawings of the layouts laid ahead and not drawn yet hold:
// their solid lines, their labels and the labels' characters (the room a
// recording of them takes).
struct PANELS_LAID_AHEAD_SIZE {
    std::size_t lines = 0, labels = 0, characters = 0;
};
PANELS_LAID_AHEAD_SIZE panels_laid_ahead_size();
// The laying of lay_panels_ahead begun on the kept helpers, in the nodes'
// order, and left to them while the caller draws: the caller's
// calculate_panels of a node laid ahead takes its layout once laid
// (waiting for the helper laying it, or laying it on the caller's thread
// when no helper took it yet); nothing else may touch a node laid ahead
// before finish_laying_ahead(node) or end_laying_panels_ahead(), which
// lays what is left and waits for the helpers (forget_panels_laid_ahead
// and panels_laid_ahead_size end it too). The nodes laid ahead are taken
// to change at once. Gives about what their drawings hold, told by their
// planes before they are laid. With label_inks besides place_labels, the
// helper that lays a node makes the inks of its labels placed
// (make_plane_label_inks) right after it, and the helpers, once every
// layout is taken, those of the nodes the caller laid and has not taken
// yet, for the screen to take as it writes them; those not taken are let
// go as the laying ends.
PANELS_LAID_AHEAD_SIZE begin_laying_panels_ahead(const std::vector<const V3D_SECTLIST*>& nodes, int op,
                                                 bool place_labels = false, bool label_inks = false);
void finish_laying_ahead(const V3D_SECTLIST& node);
void end_laying_panels_ahead();
// Whether the node is one whose layout is laid ahead by the helpers now
// (from begin_laying_panels_ahead till the laying ends).
bool panels_laying_ahead(const V3D_SECTLIST& node);
// Cuts ahead, on up to panel_layout_threads() threads at once, the strips
// of the nodes given (those lay_panels_ahead would lay), keeping their
// pieces by node for the node's next laying (the count) to take, strip by
// strip while cut from the same planes, instead of cutting them again;
// nothing else of what laying them leaves changes (each laying lays its
// node again from the start). Nothing when there are few.
// forget_panel_strips lets the pieces go; panel_strips_taken counts the
// strips taken so far. beside, when given, runs on the caller's thread
// while the strips are cut on others (before them when they are cut on
// the caller's): it must touch neither the nodes nor the strips. The
// caller's jobs more(i), i in [0, more_count), share the threads with the
// strips (taken after them; with no strips to cut, run beside beside on
// up to panel_layout_threads()): each must touch neither the nodes, the
// strips, what beside touches nor what the other jobs touch.
void cut_panel_strips_ahead(const std::vector<const V3D_SECTLIST*>& nodes,
                            const std::function<void()>& beside = {}, std::size_t more_count = 0,
                            const std::function<void(std::size_t)>& more = {});
void forget_panel_strips();
std::size_t panel_strips_taken();
// How many nodes have strips kept.
std::size_t nodes_with_panel_strips();
// What the count calls once it counted: lets the strips cut ahead go unless
// a KeepPanelStrips lives.
void forget_counted_panel_strips();
// While one made with keep lives (on the program's thread), the strips cut
// ahead for the count stay after it, for the plan drawing's layouts laid
// next (ahead on several threads, or in turn) to take too, strip by strip
// while cut from the same planes; the last to end lets them go.
class KeepPanelStrips {
public:
    explicit KeepPanelStrips(bool keep);
    ~KeepPanelStrips();
    KeepPanelStrips(const KeepPanelStrips&) = delete;
    KeepPanelStrips& operator=(const KeepPanelStrips&) = delete;

private:
    bool keep_;
};
// How many nodes laid ahead were drawn so far.
std::size_t panels_laid_ahead_taken();
// How many of those were drawn on the screen from what was worked out with
// the layout for the view (unchanged since the laying began): the runs of
// lines, the pixels of their ends and the labels, in order.
std::size_t panels_laid_ahead_drawn_from_plans();
// The threads lay_panels_ahead lays on: those of the roofs' build
// (roof_build_threads) unless set (1: nothing is laid ahead, each node is
// laid when drawn; 0 goes back to the roofs').
int panel_layout_threads();
void set_panel_layout_threads(int threads);
// The kept plan drawing (operations 4 and 5) calculate_panels would draw
// again for the node without looking through it, nothing having taken the
// node to change since it was laid or drawn so: a number naming that
// drawing (another drawing, or the same one kept anew, has another), else
// 0 (the node would be laid, or its layout's key compared).
std::uint64_t kept_layout_drawing(const V3D_SECTLIST& node, int op);
// How many kept drawings and seams the layings found their nodes taken to
// change since they were noted, and compared their keys in full, so far.
std::size_t kept_layout_keys_compared();
// Notes each kept drawing (operations 4 and 5) and kept seams of the
// nodes taken to change since the last call that left the node as it
// was, as the node's next laying would find it (the same key, the marks
// and areas it left): that laying then draws it again, or leaves the
// seams, without looking through the node. The nodes are only read; the
// keys are compared on several threads when there are many.
void note_kept_layouts_left();
// How many pen steps the kept drawings drawn again on the screen have
// passed over so far: a step that would have left the screen's pen and
// text colour as they were.
std::size_t kept_layout_pen_steps_passed();
// How many of those replays drew as the replay of the same drawing before
// (each pen step leaving the pen and text colour it left then).
std::size_t kept_layout_replays_as_before();
// The panel counts of the nodes calculate_quantities counts (each with
// the item file open: calculate_panels(nullptr, &node, PANEL_OP_COUNT) and
// its substrate quantities), in the order given. When there are enough of
// them, the pieces of those that may be laid on any thread are laid and
// recorded on several threads when this is made (the checks, and the
// records they are counted with, read on this thread first); count() takes
// in each node's count on the program's thread, its messages shown there
// as one thread counting the nodes in turn shows them.
// The strips of the nodes are cut ahead and kept as
// cut_panel_strips_ahead(nodes, beside, more_count, more) cuts and keeps
// them, in the same round as the counts are laid when there are enough of
// both (a node's count laid as its strips are cut, its pieces recorded as
// those of strips taken), else before them.
class PanelCounts {
public:
    PanelCounts(const std::vector<const V3D_SECTLIST*>& nodes, const std::function<void()>& beside,
                std::size_t more_count, const std::function<void(std::size_t)>& more);
    ~PanelCounts();
    PanelCounts(const PanelCounts&) = delete;
    PanelCounts& operator=(const PanelCounts&) = delete;
    // Counts the node (the next of those given), or takes in its count.
    void count(const V3D_SECTLIST& node);
    struct Job;
    struct Records;

private:
    std::vector<const V3D_SECTLIST*> nodes_;
    std::vector<std::unique_ptr<Job>> jobs_;  // null: counted when taken
    std::unique_ptr<Records> records_;
    std::size_t next_ = 0;
};

// Lays the node's panel seams on the 3-D scene's copies of its planes, as
// calculate_panels(nullptr, &node, PANEL_OP_VIEW3D) does. copies_kept: the
// copies are those the node's last laying drew on (its scene part was not
// built since); then, while nothing the node is laid from changed, the
// copies keep the seams they hold and the node is left as that laying left
// it. Else the copies' seams are taken off and the node laid again.
void lay_view3d_seams(V3D_SECTLIST& node, bool copies_kept);
// The same for each node given (with its copies_kept), in turn: the nodes
// laid again are laid on several threads when there are enough of them and
// the seam hooks may be called on any thread; their messages are shown
// afterwards, node by node, as one thread laying them in turn shows them.
void lay_view3d_seams(const std::vector<std::pair<V3D_SECTLIST*, bool>>& nodes);

// What the layout draws goes through these (dev_pen, dev_line, print_ltr of
// planview) so that its plan drawing can be kept.
struct LTR_LABEL;
struct PNT2D;
void layout_pen(HDC dc, int kind, int colour_index, int pen_index);
void layout_line(HDC dc, const PNT2D& p, const PNT2D& q, int style);
void layout_label(const LTR_LABEL& label);

// Cuts the strip between the planes through p1 and p2 (normal A) out of the
// group starting at `first` and treats every piece.
void cut_strip(HDC dc, V3D_POLYLIST* first, V3D_SECTLIST& node, const V3D_POINT& axis_a, int op,
               const V3D_POINT& p1, const V3D_POINT& p2, const CutlineList* previous,
               CutlineList& current, int run, const METPAN_REC* panel, const TILESHINGLE_REC* tile,
               int alternate);

// Aligns one piece to the interval grid, splits it into lengths along the
// run direction D and draws or records them by the operation.
void record_panel_piece(HDC dc, V3D_SECTLIST& node, const V3D_POLYLIST& piece, int op,
                        const V3D_POINT& run_dir, const CutlineList* previous,
                        CutlineList& current, const V3D_POINT& origin, int run,
                        const METPAN_REC* panel, const TILESHINGLE_REC* tile, int alternate);

// Curved roofs: every cone facet one panel, every dome gore one panel; a
// barrel strip between the planes through p1 and p2 (normal A) gives one
// panel per run of pieces joined along level edges. cut_barrel_strip
// returns the area the strip's runs cover (counting), else 0.
void cut_cone_panels(HDC dc, V3D_SECTLIST& node, int op, const METPAN_REC* panel, const TILESHINGLE_REC* tile);
void cut_dome_panels(HDC dc, V3D_SECTLIST& node, int op, int group, const METPAN_REC* panel,
                     const TILESHINGLE_REC* tile);
double cut_barrel_strip(HDC dc, V3D_SECTLIST& node, const V3D_POINT& axis_a, int op, int group,
                        const V3D_POINT& p1, const V3D_POINT& p2, int run, const METPAN_REC* panel,
                        const TILESHINGLE_REC* tile);
// Counts n tiles of the node's tile size for a covered area (n rounded up
// past 0.05 of a tile) into the result of the group.
void count_curved_tiles(V3D_SECTLIST& node, PLANE_RESULT* result, int group, double covered, int run,
                        const METPAN_REC* panel, const TILESHINGLE_REC* tile);
// Draws a length label of a panel (metal panels only) in drawing kind 5.
void draw_length_label(HDC dc, const V3D_SECTLIST& node, double length, double width, double height,
                       double angle, const V3D_POINT& at);

// A text angle (degrees, 0..360) turned so that the text never reads upside
// down: 90..180 and 180..270 turn half a circle.
double upright_text_angle(double angle);

// The section defaults and material colour of a node; calculate_panels
// keeps those of the node it lays so that its pieces do not read them
// again.
void node_defaults_and_colour(const V3D_SECTLIST& node, INF_REC& defaults, int& colour);

// The colour index (0..15) of the defaults' material; the default colour
// when the record is missing or has no colour of its own. Returns 1.
int get_material_color(const INF_REC& defaults, int& colour);
// The colour of materials without one of their own.
inline constexpr int DEFAULT_MATERIAL_COLOR = 0;

// The arrow of the Arrowed layout along the segment.
void draw_panel_arrow(HDC dc, const V3D_CUTLINE& segment, const V3D_POINT& axis_a, double width,
                      int reversed, int op, int colour);

// The 3-D view's hidden-surface copies are not ours: the 3-D view installs
// these to receive, for every roof plane of a group, the strip seams
// (operation 0: the plane with normal `normal` through `point`, solid) and
// the tile-interval lines (dashed). Without them operation 0 lays nothing.
struct VIEW3D_STRIP_HOOKS {
    std::function<void(V3D_POLYLIST& plane, const V3D_POINT& normal, const V3D_POINT& point)> seam;
    std::function<void(V3D_POLYLIST& plane, const V3D_POINT& normal, const V3D_POINT& point)> interval;
    // Set when the hooks may be called on several threads at once for the
    // planes of different nodes.
    bool on_any_thread = false;
};
VIEW3D_STRIP_HOOKS& view3d_strip_hooks();
