#pragma once
// Point lists of the current section and the shape files SECT<n>.SHP.
// Every list operation works on current_section(); without one it shows
// message 505 with its name where that is its contract, and fails.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "geometry/plangeom.h"  // PNT2D
#include "model/sections.h"

// AUTO_DETAIL_CODE: detail markers standing for a default detail material.
enum AUTO_DETAIL_CODE : int {
    AD_RIDGE = -10,
    AD_HIP = -11,
    AD_VALLEY = -12,
    AD_EAVE = -13,
    AD_TRANSITION = -14,
    AD_RAKE = -15,
    AD_SIDEWALL = -16,
    AD_HEADWALL = -17,
    AD_NOAUTO_OFFSET = -10,  // -20 .. -27: the same, marked NO-AUTO
};


inline constexpr int MAX_POLY_PNTS = 500;

// SHP_HEADER: the start of a shape file.
inline constexpr int SHP_CORNER0_OFFSET = 4;
inline constexpr int SHP_CORNER1_OFFSET = 24;
inline constexpr int SHP_CORNER_SIZE = 20;
inline constexpr int SHP_FIRSTIDS_OFFSET = 44;
inline constexpr int SHP_HEADER_SIZE = 50;
// The older FILE<nn>.SHP layout.
inline constexpr int OLDSHP_FIRSTIDS_OFFSET = 2;
inline constexpr int OLDSHP_CORNER_OFFSET = 256;
inline constexpr int OLDSHP_HEADER_SIZE = 512;
inline constexpr int OLDSHP_POINT_SIZE = 48;

// ---- Reading and stepping -------------------------------------------------------
int get_mem_list(int list);
int get_mem_rec(int list, int id, POINT_REC& rec);
int next_mem_rec(int list, POINT_REC& rec);
int prev_mem_rec(int list, POINT_REC& rec);
void put_mem_rec(int list, int id, const POINT_REC& rec);
int next_pnt_wrap(int list, POINT_REC& rec);
int prev_pnt_wrap(int list, POINT_REC& rec);

// ---- Changing ----------------------------------------------------------------------
// Returns the new point's id, -1 when nothing was added.
int add_pnt(int list, double x, double y, double z, double angle, double tile_offset,
            double panel_offset, int partial_panel, int prev_id, int next_id);
void delete_pnt(int list, int id);
int new_pnt_id();

// ---- Runs, details and arrays --------------------------------------------------------
int get_last_pnt(int list);
int get_first_last_pnt(int list, POINT_REC& first, POINT_REC& last);
int get_detail_start(int n);
int count_details();
int count_lowarea_pnts();
void delete_detail_pnts(int n);
int get_outline_xy(int count, double* array);
int get_pnt_array(int list, PNT2D* array, int n);
int get_lowarea_array(double (*array)[4]);
bool is_auto_detail(int value);
bool is_auto_detail_b(int value);
int get_auto_detail_material(int value);

// ---- Detail codes ------------------------------------------------------------------
// A detail run's closer carries its code in y:
//   -1            no material (counts as overriding)
//   -10 .. -17    the section's automatic material of ridge, hip, valley, eave,
//                 transition, rake, sidewall, headwall (AUTO_DETAIL_CODE)
//   -20 .. -27    the same eight, override flag set
//   m > -100      detail material m (truncated), flag clear
//   -100 - m      detail material m, flag set
// These two are the only places that read and write that encoding.
struct DETAIL_CODE {
    int choice = -1;        // -1 none, -10..-17 an automatic entry, else a material number
    bool override = true;   // "Override Automatic Details"
    int material = -1;      // the material the run stands for (the section default
                            // for an automatic choice, of the current section)
};
DETAIL_CODE read_detail_code(double code);
// The code of a choice (-1, -10..-17 or a material number) and flag.
double write_detail_code(int choice, bool override);
// Appends a run a -> b with its code after the last point of the current
// section's detail list (the current detail is forgotten first); z, edge
// angle, offsets and end type 0. 1 when the three points were added.
int append_detail_run(const PNT2D& a, const PNT2D& b, double code);

// The selected detail of the current section, -1 for none.
int current_detail();
void set_current_detail(int index);

// The first low-area polygon in model feet (at least 3 and at most 500
// points, else empty): x = (corner_x - x) / units_per_foot, y likewise, z
// and angle as stored; per vertex the partial panel value, the panel offset,
// the tile offset and 0. A stored partial panel value of 6 is rewritten to 5.
struct LOWAREA_POLYGON {
    std::vector<std::array<double, 4>> vertices;    // x, y, z, angle
    std::vector<std::array<double, 4>> attributes;  // partial, panel off, tile off, 0
};
LOWAREA_POLYGON lowarea_to_polygon(double corner_x, double corner_y, double units_per_foot);
// The same of a given section, read as it is stored (partial panel values
// too) and nothing written: the current section and the section stack are
// left alone, so that threads beside the program's may ask.
LOWAREA_POLYGON lowarea_polygon_of(const SECT_NODE& section, double corner_x, double corner_y,
                                   double units_per_foot);

// ---- Extents -----------------------------------------------------------------------------
void grow_extents(SECT_REC& rec, double x, double y);
void update_sect_extents();

// ---- Shape files and the saved view ---------------------------------------------------------
int f_crt(const char* path);
int f_opn(const char* path);
int f_cls();
int f_get_rec(int list, int id, POINT_REC& rec);
int f_next_rec(int list, POINT_REC& rec);
int f_get_oldrec(int list, int id, POINT_REC& rec);
int f_next_oldrec(int list, POINT_REC& rec);
// The handle of the open shape file, -1 when none.
int shape_file_handle();
void get_mem_org(int corner, double& x, double& y);
void put_mem_org(int corner, double x, double y);
// Writes one section's shape file (the node's lists, its corners for the
// root) over its present content (records of points deleted since stay);
// 1 on success, 0 after message 504.
int write_shape_file(const SECT_NODE& node, const char* path);
// The bytes of a section's shape file written over image, the file's
// present content ("" for a new file, which gets f_crt's header).
std::string shape_file_bytes(const SECT_NODE& node, std::string image);
// Whether shape_file_bytes(node, image) would give image unchanged.
bool shape_file_holds(const SECT_NODE& node, const std::string& image);
// The same for the node at that place of the list and a content shared
// with a snapshot's known file (never written into): a content found to
// hold the node's lists as they are still (section_lists_stamp) is not
// compared again.
bool shape_file_holds_at(std::size_t position, const SECT_NODE& node, const std::shared_ptr<const std::string>& image);
// The bytes of the section's shape file written over image
// (shape_file_bytes) for a snapshot: taken as holding the node at that
// place of the list while its lists stay as they are (shape_file_holds_at
// finds so without comparing them).
std::shared_ptr<const std::string> made_shape_file_at(std::size_t position, const SECT_NODE& node, std::string image);
int readin_sec(int from_project, int slot);
// The same with the files' contents taken from read (false when a file
// could not be read, as read_whole_file). With keep, a node of the present
// list whose lists are exactly what its shape file gives is kept (its
// shape file is compared, not read again; it takes the record read): the
// list equals what the reading alone makes. keep counts the nodes kept and
// those read.
using SECT_FILE_READER = std::function<bool(const std::string& path, std::shared_ptr<const std::string>& bytes)>;
struct SECT_READ_KEPT {
    std::size_t kept = 0;
    std::size_t read = 0;
    // Of those kept, the ones found unchanged since they were last found to
    // read as the same bytes (not compared with the file again).
    std::size_t unchanged = 0;
};
int readin_sec(int from_project, int slot, const SECT_FILE_READER& read, SECT_READ_KEPT* keep = nullptr);
// Forgets what the nodes were last found to read as and which shape-file
// contents were found to hold them (the files of the project's undo history
// are gone): no reading's stamp is given again. The first ids, lists and
// corners last seen at each place of the list keep their stamps (a stamp
// names those bytes, whatever file they came from or went to), so that what
// was built or drawn from them before is still found to stand for them.
void forget_section_files();
// The same, and the lists last seen forgotten too: every stamp given from
// here on is one never given before.
void forget_section_readings();
// A number naming the first ids, lists and corners the node at that place
// of the list held when it was last found to read as its shape file, when
// it holds exactly those still (compared byte for byte); 0 when not. Two
// equal numbers other than 0 stand for the same first ids, lists and
// corners.
std::uint64_t section_reading_stamp(std::size_t position, const SECT_NODE& node);
// A number naming the first ids, lists and corners the node at that place
// of the list holds now: its reading's stamp (section_reading_stamp) when it
// holds that, else the stamp of what was last seen at that place when it
// holds exactly that still (compared byte for byte), else a number never
// given before. Never 0. Two equal numbers stand for the same first ids,
// lists and corners.
std::uint64_t section_lists_stamp(std::size_t position, const SECT_NODE& node);
// A scope in which no section's first ids, lists or corners are written
// (the steps that end an edit or an undo step: the checkpoint, the rebuild
// and the redraw): inside it section_lists_stamp works out the stamp of
// each place once and gives it again while the same node is asked for.
// Scopes nest; a reading of the list (readin_sec) inside one gives the
// nodes it read their readings' stamps. With checks on (the environment's
// VANTREL_CHECK_STEADY_SECTIONS=1, which every test sets) the end of the
// outermost scope compares every stamp given with its node as it is then,
// and stops the program when a node was written or taken from the list.
class SectionListsSteady {
public:
    SectionListsSteady();
    ~SectionListsSteady();
    SectionListsSteady(const SectionListsSteady&) = delete;
    SectionListsSteady& operator=(const SectionListsSteady&) = delete;
};
// Stamps given again inside steady scopes, those worked out there, and the
// stamps found not to hold at a scope's end (with checks on).
struct SECTION_LISTS_STEADY_COUNT {
    std::size_t given = 0;
    std::size_t worked_out = 0;
    std::size_t breaches = 0;
};
const SECTION_LISTS_STEADY_COUNT& section_lists_steady_count();
// 0: no checks; 1: a stamp that does not hold stops the program; 2: it is
// only counted (a test that writes inside a scope on purpose).
void set_section_lists_steady_checks(int checks);
