#pragma once
// The plan view's display list: what the last full drawing pass put on the
// screen, in drawing order, so that a zoom or scroll can repaint the plan
// under the new world window without recomputing it. Records are appended
// only while recording is on (the plan drawing pass switches it on and
// off); pens are kept by handle, not copied: a change that recreates the
// shared pens is always followed by a full redraw, which records anew.
//
// The list's code lies in dlist_*.cpp, one file for each step (recording,
// kept records, replay, kept ink, step matching); dlist_internal.h says
// which holds what.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "geometry/plangeom.h"
#include "platform/gdi.h"
#include "platform/win32.h"

enum DLIST_KIND : std::int32_t {
    DLIST_POINT = 0,
    DLIST_LINE = 1,
    DLIST_ARC = 2,
    DLIST_TEXT = 3,
    DLIST_SCALEDTEXT = 4,
    DLIST_DIMENSION = 5,
};

// The rule by which a scaled text's font is sized under the view (kept in
// its record's `centred`): by the world window's width, as a centred label
// (by the letter size settings), as a note's or dimension's text (the plan
// area holds as many lines as whole texts fit in the window's height), as a
// DXF underlay's text (each side by as many whole texts as fit across the
// window that way). Only a label is written centred on its anchor; the
// others are written from it.
enum DLIST_TEXT_RULE : std::int32_t {
    DLIST_TEXT_BY_WIDTH = 0,
    DLIST_TEXT_LABEL = 1,
    DLIST_TEXT_NOTE = 2,
    DLIST_TEXT_DXF = 3,
};

// One record as it is read back (or made by hand to be drawn alone). Which
// fields count depends on the kind:
// point: pen, p, style (1 a five-pixel cross, else a dot with four arms);
// line: pen, p, q, style (0 solid, 1 dotted in the pen's colour, -1 dotted
// in the background colour); arc: pen, p (start), q (end), c (centre);
// text: colour, code, text, p; scaled text: colour, centred (its sizing
// rule, DLIST_TEXT_RULE), angle (tenths of a degree), height (world units),
// text, p (anchor); dimension: style (its drawing mode), text, p and q (its
// ends), its look (DLIST_DIMENSION_LOOK: c.x the unit, height the text's
// height, centred the arrow type, colour the background), drawn whole by
// the drawing set_dlist_dimension_drawing installs.
struct DLIST_NODE {
    std::int32_t kind = DLIST_LINE;
    HPEN pen = nullptr;
    COLORREF colour = 0;
    std::int32_t style = 0;   // point and line style, text code
    std::int32_t centred = 0;  // a scaled text's rule (DLIST_TEXT_RULE)
    std::int32_t angle = 0;
    double height = 0.0;
    PNT2D p{}, q{}, c{};
    std::string text;
};

// on 1: recording starts over (the old list's room is reused); 0: recording
// stops.
void dlist_record(int on);
int dlist_recording();
// Room for a recording of about this many solid lines and scaled texts
// (with their runs and texts) made ready, while the recording holds
// nothing yet and its room is less: made at once, where the room would
// otherwise be grown and moved as
// the records come (a drawing that records a large plan from nothing). The
// characters of the texts, where not given, are taken to be a few to the
// text; figures are the records other than lines and scaled texts (texts
// in the screen's font, styled lines). A recording of more grows its room
// as it comes.
void dlist_room_for(std::size_t lines, std::size_t scaled_texts, std::size_t characters = 0,
                    std::size_t figures = 0);
void dlist_add_point(HDC hdc, const PNT2D& point, int style);
void dlist_add_line(HDC hdc, const PNT2D& p, const PNT2D& q, int style);
void dlist_add_arc(HDC hdc, const PNT2D& start, const PNT2D& end, const PNT2D& centre);
// Absent or empty texts are not recorded.
void dlist_add_text(HDC hdc, const PNT2D& point, const char* text, int code);
void dlist_add_scaledtext(HDC hdc, const PNT2D& anchor, const char* text, double height, int angle, int rule);
// As above, the text's length (up to its NUL) given by a caller that
// measured it.
void dlist_add_scaledtext(HDC hdc, const PNT2D& anchor, const char* text, std::size_t length, double height,
                          int angle, int rule);
// Writes the scaled text dlist_add_scaledtext recorded last, with these
// arguments, on `hdc` as the list's replay writes it (the same pixels, the
// DC's modes and current position left as they are), keeping its font,
// anchor and ink for the recording's first replay under the same view.
// False, with nothing written, where the list cannot (not recording, the
// last record another, or a view's window no replay draws in): the caller
// writes the text itself.
bool dlist_write_scaledtext(HDC hdc, const PNT2D& anchor, const char* text, double height, int angle, int rule);
// Records a scaled text as dlist_add_scaledtext does (its length given),
// then writes it on `hdc` as dlist_write_scaledtext would write it then,
// in one step. False, with nothing written, where that would be false (or
// nothing was recorded): the caller writes the text itself.
bool dlist_add_write_scaledtext(HDC hdc, const PNT2D& anchor, const char* text, std::size_t length, double height,
                                int angle, int rule);
// Readies the writing of a scaled text (dlist_write_scaledtext) to come
// soon after, its ink's place in the kept inks brought to the cache where
// its font is kept already: a drawing of many readies the next few before
// it writes them. Changes nothing that is drawn or kept.
void dlist_ready_scaledtext(const char* text, std::size_t length, double height, int angle, int rule);
// Writes a label (code 12 to 20) as draw_labeltext writes it on `hdc` (the
// same pixels, the DC's font, modes and current position left as they
// are) from the ink the list keeps for the labels alike, its replay's
// too. False, with nothing written, where it is not one or nothing would
// be written (another device, a drawing left unpainted): the caller draws
// it itself.
bool dlist_write_label(HDC hdc, const char* text, double x, double y, int code);
// What drawing a dimension reads besides its ends, text and mode: world
// units to the foot, its text's height (world units), its arrow type and
// the background's colour index.
struct DLIST_DIMENSION_LOOK {
    double unit = 0.0, text_height = 0.0;
    int arrow_type = 0, background = 0;
};
// A dimension from p to q with its text (absent or empty: none) drawn in
// `mode`: recorded whole, so that its replay under any view draws it as
// drawing it there does (its text's width under the view decides its form
// and where its lines end). The drawing that records it records none of
// its parts.
void dlist_add_dimension(const PNT2D& p, const PNT2D& q, const char* text, int mode,
                         const DLIST_DIMENSION_LOOK& look);
// How a dimension record is drawn (the annotations' draw_dimen_as), and the
// box of every pixel its drawing can write under the view (right and bottom
// excluded; false when it cannot be told): installed by the library that
// draws dimensions; without them none is replayed. The drawing reads
// nothing but the record, the view and the fonts.
using DLIST_DIMENSION_DRAW = void (*)(HDC hdc, const PNT2D& p, const PNT2D& q, const char* text, int mode,
                                      const DLIST_DIMENSION_LOOK& look);
using DLIST_DIMENSION_BOX = bool (*)(HDC hdc, const PNT2D& p, const PNT2D& q, const char* text,
                                     const DLIST_DIMENSION_LOOK& look, RECT& box);
void set_dlist_dimension_drawing(DLIST_DIMENSION_DRAW draw, DLIST_DIMENSION_BOX box);
// Nothing is recorded while one lives (a figure recorded whole, drawn by
// parts that would record themselves).
class DLIST_HOLD {
public:
    DLIST_HOLD();
    ~DLIST_HOLD();
    DLIST_HOLD(const DLIST_HOLD&) = delete;
    DLIST_HOLD& operator=(const DLIST_HOLD&) = delete;

private:
    bool was_;
};
// The one rule by which a scaled text reaches the screen, written as it is
// drawn or replayed from the list under any view: the drawing that records
// it sizes and places it by these as the replay does, so that its pixels
// never depend on which of them wrote it. The cell of its font (pixels)
// under the active view, for a text `height` world units high by `rule`
// (DLIST_TEXT_RULE; a label held between the smallest letter size and
// `max_lettersize`).
struct DLIST_TEXT_CELL {
    int height = 1, width = 1;
};
DLIST_TEXT_CELL dlist_scaledtext_cell(double height, int rule, int max_lettersize);
// The logical font a scaled text of that height, angle (tenths of a
// degree) and rule is written in under the active window and settings (its
// cell, which it gives, as dlist_scaledtext_cell gives it at the largest
// letter size set). It reads no state of the display list.
DLIST_TEXT_CELL dlist_scaledtext_logfont(double height, int angle, int rule, LOGFONTA& lf);
// The world point a scaled text is written from (its left bottom corner) in
// the font selected in hdc, its anchor placed as a label's alignment code
// says (row = align / 3: top, middle, bottom; column = align % 3: left,
// centre, right) along its angle (tenths of a degree): a centred text
// (4) is moved back by half its extent, one written from its anchor (6)
// not at all.
PNT2D dlist_scaledtext_origin(HDC hdc, const PNT2D& anchor, const char* text, int length, int angle, int align);
// The same for a text whose extent in that font is known.
PNT2D dlist_scaledtext_origin(const PNT2D& anchor, SIZE extent, int angle, int align);
// Appends a record as it was read back from the list (a record kept from
// an earlier recording, given again without drawing it); only while
// recording is on. The list then holds what recording its drawing again
// would have made.
void dlist_add_node(const DLIST_NODE& node);
// The same for a solid line kept with its pen.
void dlist_add_solid_line(HPEN pen, const PNT2D& p, const PNT2D& q);
// Solid lines with one pen, given as `lines` pairs of ends (ends[2i] to
// ends[2i + 1]): the records dlist_add_solid_line gives for each in turn.
void dlist_add_solid_lines(HPEN pen, const PNT2D* ends, std::size_t lines);
// The same for lines whose ends have no flag, each given as its four
// coordinates in a row (x and y of its start, then of its end), the rows
// `stride` bytes apart from `first` (the lines of a larger record read in
// place).
void dlist_add_solid_line_rows(HPEN pen, const void* first, std::size_t stride, std::size_t lines);
// The next solid line recorded starts a run of its own (a stretch of
// records to be copied out whole starts here).
void dlist_cut_run();
// A stretch of the list's records copied out in the list's own form (a
// section's records kept from one recording to the next), appended again
// in one piece. Empty by default.
struct DLIST_SEGMENT_DATA;
// Where a stretch's records lie in the list: its first step, line, figure
// and scaled text, and (when it was appended there) its first record, line
// flag and text: `appended` then tells that the list held the stretch's
// records there as appending it makes them.
struct DLIST_STRETCH_PLACE {
    std::uint32_t step = 0, line = 0, figure = 0, scaled = 0;
    std::uint32_t node = 0, flag = 0, text = 0;
    bool appended = false;
};
// What giving a stretch again reads and notes, kept with the handle (apart
// from its records, which a stretch taken from the room of a recording
// before leaves untouched): how many records, steps, lines, line flags,
// figures, scaled texts and text characters it holds, the lines of its
// last step (0: not a run of lines), and where its records last lay in the
// list: in recording `placed_in` (0: never), at `place`. Each handle (a
// copy too) notes where it was given last.
struct DLIST_SEGMENT_HEAD {
    std::uint32_t count = 0;
    std::uint32_t steps = 0, lines = 0, flags = 0, figures = 0, scaled = 0, texts = 0;
    std::uint32_t last_lines = 0;
    std::uint64_t placed_in = 0;
    DLIST_STRETCH_PLACE place;
};
namespace dlist {
struct SEGMENT_MAKER;
}
class DLIST_SEGMENT {
public:
    std::size_t size() const { return head_.count; }
    bool empty() const { return size() == 0; }

private:
    friend struct dlist::SEGMENT_MAKER;
    friend void dlist_append_segment(const DLIST_SEGMENT& segment);
    friend bool dlist_segment_lines(const DLIST_SEGMENT& segment, std::vector<PNT2D>& ends);
    friend bool dlist_segments_same(const DLIST_SEGMENT& a, const DLIST_SEGMENT& b);
    // The head, once the copying of the records (where it went on behind
    // the caller) has ended.
    DLIST_SEGMENT_HEAD& head() const;
    std::shared_ptr<const DLIST_SEGMENT_DATA> data_;
    mutable DLIST_SEGMENT_HEAD head_;
    // Where the copying behind the caller writes the head (its count is
    // known at once); taken into head_ once it has ended.
    mutable std::shared_ptr<const DLIST_SEGMENT_HEAD> behind_;
};
// Records first to last (not included) of the list, in drawing order.
DLIST_SEGMENT dlist_copy_segment(std::size_t first, std::size_t last);
// The stretches of records first to last copied out together, in one room
// made at once for them all (the room stays while any of them is held).
std::vector<DLIST_SEGMENT> dlist_copy_segments(const std::vector<std::pair<std::size_t, std::size_t>>& stretches);
// The same, the records copied on threads of their own while the caller
// goes on (a drawing that keeps every section it drew then ends without
// waiting for their copies, which are made while the plan is looked at);
// where they are few, or no other thread can be had, copied at once. The
// copies' sizes are known at once; anything that writes the list's records
// next (a recording begun, a record added, the list let go), or reads a
// copy, waits for the copying to end (taking its share of what is left).
// The copies are the same either way.
std::vector<DLIST_SEGMENT> dlist_copy_segments_behind(
    const std::vector<std::pair<std::size_t, std::size_t>>& stretches);
// Whether stretches are being copied behind the caller (for tests).
bool dlist_copying_behind();
// Whether two copied stretches are the same byte for byte: their records,
// and what giving them again reads (for checks).
bool dlist_segments_same(const DLIST_SEGMENT& a, const DLIST_SEGMENT& b);
// Room for copying out together as many records as the list holds now, or
// has room for where that is more (and a quarter more), made ahead where
// the larger room kept for the next large copies is less (that room is
// made anew at the larger size): a drawing that will copy out nearly every
// record it makes (none of its sections kept before) then finds its room
// made. The copies are the same either way.
void dlist_copy_room_ahead();
// How many times a large copy found no room made for it and made its own,
// since the program started.
std::size_t dlist_copy_blocks_made();
// Appends a copied stretch (only while recording is on), its first solid
// lines in a run of their own: the list then holds what recording its
// records one by one after dlist_cut_run would have made.
void dlist_append_segment(const DLIST_SEGMENT& segment);
// The solid lines a copied stretch holds, in the order recorded, as pairs of
// ends (ends[2i] to ends[2i + 1], each with its point's flag), when it holds
// solid lines and nothing else; false (ends emptied) when it holds another
// record or none.
bool dlist_segment_lines(const DLIST_SEGMENT& segment, std::vector<PNT2D>& ends);
// How the stretches given in the last recording (or the one going on) were
// taken: those whose records were taken from the room of one of the two
// recordings before, where they lay there as given (at the place they take
// now, or moved with the stretches given next to them, which are then taken
// together), of them those from the recording before that one (a drawing
// recorded in turn with another); the runs of moved stretches; and the
// stretches copied record by record. A recording that gives stretches where
// they lay in the room they are taken from, with records recorded anew
// between them, is written over that room and keeps it: `kept_room` tells
// which (1 or 2; 0 when none). `steps_moved` counts the steps taken out of
// the rooms, or moved within the room kept, to stand where the list has
// them (none when every stretch stands where it stood).
struct DLIST_TAKEN {
    std::size_t from_room = 0, from_two_before = 0, moved_runs = 0, copied = 0;
    int kept_room = 0;
    std::size_t steps_moved = 0;
};
DLIST_TAKEN dlist_stretches_taken();
// The list's steps as kept, for checks: a run of solid lines drawn with one
// pen, or one other record; the hash of what each draws and its world
// extent before its pen's width (unbounded for texts). A stretch given
// again makes the steps that recording its records anew after
// dlist_cut_run makes.
struct DLIST_STEP {
    std::int32_t kind = DLIST_LINE;
    std::uint32_t node = 0;   // its first record
    std::uint32_t lines = 0;  // a run of solid lines: how many (0: one other record)
    std::uint64_t hash = 0;
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
};
std::vector<DLIST_STEP> dlist_steps();
// Recording goes on where it stopped (the list is kept), after a pause
// taken with dlist_record(0).
void dlist_record_resume();
// Drops the list: every record, kept drawing and note of it. Its room is
// kept, cleared, for the next recording and replay (a drawing made anew
// then writes in memory already in use).
void dlist_free();
// Drops the list as dlist_free does and gives its room back (the plan
// view's window closing).
void dlist_release();

// The records in drawing order. The list keeps them in a compact form of its
// own; each is read as a DLIST_NODE made for the reader (a copy). An
// iterator is valid until the list changes.
class DLIST_NODES {
public:
    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = DLIST_NODE;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = DLIST_NODE;

        iterator() = default;
        DLIST_NODE operator*() const;
        iterator& operator++();
        iterator operator++(int)
        {
            iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const iterator&) const = default;

    private:
        friend class DLIST_NODES;
        iterator(std::size_t step, std::size_t line) : step_(step), line_(line) {}
        std::size_t step_ = 0;  // the list's step
        std::size_t line_ = 0;  // the line within a run of lines
    };

    std::size_t size() const;
    bool empty() const { return size() == 0; }
    DLIST_NODE operator[](std::size_t i) const;
    iterator begin() const;
    iterator end() const;
};
DLIST_NODES dlist_nodes();
// Names the records the list holds: the same name while they stay the same
// (replays at other views included), a new one with every change to them.
std::uint64_t dlist_content();

// Draws every record on a screen context under the active world window.
void dlist_replay(HDC hdc);
// On (the default), a replay passes over the records that lie wholly
// outside the drawing context's clip box, which keeps a zoomed or scrolled
// replay of a large plan cheap; off, every record is drawn. The picture is
// the same either way (the tests compare the two).
void set_dlist_culling(int on);
int dlist_culling();
// How many times a vector of the list was moved to more room as it was
// written, since the program started.
std::size_t dlist_rooms_grown();
// The calls the last replay drew its runs of solid lines in. A second
// replay under the same list and view draws runs with one pen that have
// only scaled texts between them in one call where they do not touch the
// texts' pixels (the texts then written after them).
std::size_t dlist_replay_line_calls();
// The scaled texts whose font, anchor and ink the last replay worked out
// (the others it found worked out under the view, letter sizes and fonts
// now).
std::size_t dlist_replay_texts_worked();
// On (the default), the pixels such a replay writes are kept, when they do
// not depend on the picture below, and a replay under the same list, view,
// fonts and drawing context writes them again instead of drawing; off, it
// draws (the picture is the same either way).
void set_dlist_kept_ink(int on);
// Whether the last replay wrote kept pixels (1) or drew (0).
int dlist_kept_ink_written();
// What the last replay did. A replay of records that differ in a few steps
// from those the kept ink stands for (under the same view, fonts and
// drawing context) writes the kept ink outside the areas those steps can
// touch and draws inside them only the steps that can touch them: the
// picture is the one drawing every record gives, and the kept ink then
// stands for the records drawn.
struct DLIST_REPAINT {
    int partial = 0;               // 1: painted in part
    std::size_t areas = 0;         // the areas drawn in
    long long area_pixels = 0;     // their pixels
    std::size_t steps_drawn = 0;   // the steps drawn in them (a step drawn in two counts twice)
    std::size_t records_drawn = 0; // their records
};
DLIST_REPAINT dlist_last_repaint();
// Draws one record.
void dlist_replay_node(HDC hdc, const DLIST_NODE& node);
