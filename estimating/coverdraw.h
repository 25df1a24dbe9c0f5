#pragma once
// The coverage drawing of the roof plan: section outlines and low areas,
// the panel or tile layout of every covered section, plane outlines, slope
// arrows and texts, plane and section labels and the labels of automatic
// detail segments, on whatever output device is current.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "planview/draw/drawoptions.h"
#include "estimating/sectlist.h"
#include "model/secinfo.h"
#include "estimating/sectlist.h"
#include "model/sections.h"
#include "platform/gdi/textink.h"
#include "platform/win32.h"

// COVERAGE_MODE (planview/draw/drawoptions.h): what each covered section shows.

// ROOFPLAN_PURPOSE: 7 the plan, 8 all sections, 9..12 panel-origin
// drawings, 13 a quote page picture.
inline constexpr int PURPOSE_PLAN = 7;
inline constexpr int PURPOSE_ALL = 8;
inline constexpr int PURPOSE_QUOTE = 13;

// A full drawing of the plan on the screen (recording the display list)
// keeps each section's records with what they were drawn from, and the next
// one draws again only the sections that changed. This lets all of them go:
// the next one draws every section (and indexes the coverage nodes anew).
// The room of the sections' entries stays for that drawing.
void forget_kept_plan_records();
// The same with that room given back too (the project closing).
void release_kept_plan_records();
// A quote page's 2D view of the panel grid drawn on a surface of its own
// pixels keeps what it wrote, and the next one draws again only where the
// sections' drawings changed. This lets it go: the next one draws every
// section (forget_kept_plan_records lets it go too).
void forget_quote_plan_picture();
// How many sections the last such view drew (all those it shows when it
// was drawn whole).
std::size_t quote_plan_sections_drawn();
// How many of the sections' boxes the last such view found from their
// corners read ahead, before their layouts were laid ahead.
std::size_t quote_plan_extents_ahead();
// How many of those were found ahead of its page (QuoteViewCornersAhead).
std::size_t quote_plan_extents_of_page();
// The boxes of the sections the kept view holds, in drawing order (none
// while it keeps no pixels).
std::vector<RECT> quote_plan_section_boxes();
// The corners' extents of the nodes a quote page's count lays (those of the
// list without results), worked out ahead of the page's 2D view in jobs the
// page runs on its threads (among the count's): while one lives, a kept
// 2D view that lays its nodes' layouts ahead takes their extents from it,
// rather than read them on the helpers before the laying, when it holds
// every node laid and the list and its planes are still the ones it was
// made of (the count reads the corners only).
class QuoteViewCornersAhead {
public:
    QuoteViewCornersAhead();
    ~QuoteViewCornersAhead();
    QuoteViewCornersAhead(const QuoteViewCornersAhead&) = delete;
    QuoteViewCornersAhead& operator=(const QuoteViewCornersAhead&) = delete;
    // How many jobs there are, each run once, on any thread.
    std::size_t jobs() const;
    void work(std::size_t job);

    struct Found;

private:
    std::unique_ptr<Found> found_;
};
// How many sections the last full drawing on the screen took from those kept.
std::size_t kept_plan_sections_given();
// How many sections' coverage nodes the last full drawing on the screen
// read to compare them with the kept ones (an unchanged node is not read).
std::size_t kept_plan_nodes_read();
// How many sections the last drawing of the plan drew dimmed from the lines
// their kept outline records hold (their outlines unchanged since).
std::size_t kept_plan_outlines_taken();
// How many places of plane labels the drawings worked out as they drew them
// (those kept for a plane as it is are taken).
std::size_t plane_label_places_worked_out();
// How many nodes' slope arrows drawings of the plan worked out ahead on
// the kept helpers, all told (see draw_roofplan).
std::size_t plan_slope_arrows_ahead();
// How many drawings of the plan found the coverage nodes indexed by name as
// the drawing before left them (the same names in the same order).
std::size_t plan_node_index_reused();
// On (the default), a full drawing keeps and gives the sections' records as
// above; off, every full drawing draws every section. The display list and
// the picture are the same either way (the tests compare the two).
void set_plan_record_keeping(int on);
// A full drawing of many sections reads their inputs and coverage nodes
// (to compare them with the kept ones), and copies what the drawing of
// another context knew of them, on up to this many threads at once (0,
// the default: as many as the roofs are built on; 1: on the program's
// thread alone). What it keeps and draws is the same either way.
void set_plan_reading_threads(int threads);
// Draws the roof plan; returns the result of the objects' last pass.
int draw_roofplan(HDC dc, int section_labels, int plane_labels, int clear, int coverage_mode, int purpose);

// Every edge not tagged hidden of every plane.
void draw_plane_outlines(HDC dc, const PlaneList& planes);
// Slope arrow and slope text of every roof plane of the node.
void draw_plane_slopes(HDC dc, const V3D_SECTLIST& node);
// One "NAME(group)" label per plane group.
void draw_plane_labels(HDC dc, const V3D_SECTLIST& node);
// Where the labels of a planar node's offset planes go, as
// draw_plane_labels places them, each with what it was worked out from
// (its plane's vertices and normal, and the plane's slope axes): a drawing
// takes a place while its plane is still what the place was worked out
// from, and works it out again otherwise.
struct PLANE_LABEL_PLACES {
    struct Place {
        std::vector<V3D_POINT> vertices;
        V3D_POINT normal{}, n{}, h{};
        bool placed = false;      // false: no fall line crosses it, no label
        double x = 0.0, y = 0.0;  // model feet
        int group = 0;            // the plane's group (its label's number)
    };
    std::vector<Place> places;  // the labelled planes in order
    // The node as the places were worked out from it, when known (stamp
    // not 0): while the node's build_stamp and coverage_changes() are
    // these, every place holds for its plane as it is, and a drawing takes
    // them without going through the planes.
    std::uint64_t stamp = 0, changes = 0;
};
// The places of the node's plane labels worked out on any thread; false
// (nothing worked out) for a node whose labels read the store (a level
// plane takes its direction from the section) or may show a message.
bool work_out_plane_label_places(const V3D_SECTLIST& node, PLANE_LABEL_PLACES& out);
// The inks the screen writes the labels placed with, made on any thread
// for the drawing that writes them next under the active window and
// settings to take (see gdi_keep_text_inks_ahead).
std::vector<std::shared_ptr<const gdi::TextInk>> make_plane_label_inks(const V3D_SECTLIST& node,
                                                                       const PLANE_LABEL_PLACES& places);
// Keeps places worked out elsewhere for the node's next drawing.
void keep_plane_label_places(const V3D_SECTLIST& node, PLANE_LABEL_PLACES&& places);
// The section's name (and material line) for pass 0 (dimmed) or 1.
void draw_section_label(HDC dc, const SECT_REC& section, int pass);
// 1 when a material line applies, with the material name in `out`.
int section_material_name(const SECT_REC& section, std::string& out);
// Lines and kind labels of automatic detail segments.
void draw_detail_segments(HDC dc, const DetailSegmentList& segments);

// The plan drawing of a redraw or an estimate (the screen back buffer and
// what else the plan view shows with it) belongs to the plan view: the
// shell installs it at start-up; without it metaldata_to_view3d rebuilds
// only.
using PLAN_DRAWING = std::function<void(const DRAW_OPTIONS& options)>;
void install_plan_drawing(PLAN_DRAWING drawing);
const PLAN_DRAWING& plan_drawing();
