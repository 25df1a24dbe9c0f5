#pragma once
// The section store: the project's tree of roof sections (SEC_LIST), kept in
// memory and stored in FILE00.SEC, the current section with its stack of
// saved current sections, and the point lists each section owns (outline,
// low area, details) with their shape files SECT<n>.SHP.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <unordered_map>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/win32.h"

// ---- Section kinds -------------------------------------------------------
// SECT_KIND: the section kind character.
enum SECT_KIND : char {
    SK_REGULAR = '0',
    SK_CUTOUT = '1',
    SK_INTERIOR = '2',
    SK_DORMER = '3',
    SK_CONE = '4',
    SK_BARREL = '5',
    SK_DOME = '6',
    SK_BARREL_DORMER = '7',
};

// SECT_KIND_MASK: bits of section kinds in section choosers.
enum SECT_KIND_MASK : int {
    SKM_REGULAR = 0x01,
    SKM_BARREL = 0x02,
    SKM_CONE = 0x04,
    SKM_DOME = 0x08,
    SKM_DORMER = 0x10,
    SKM_CUTOUT = 0x20,
    SKM_INTERIOR = 0x40,
    SKM_BARREL_DORMER = 0x80,
};

// Top-level roofs ('0', '4', '5', '6') hang under the root; the other kinds
// hang under a top-level roof.
bool is_toplevel_kind(char kind);

// ---- SECT_REC --------------------------------------------------------------
inline constexpr int SECT_REC_SIZE = 88;
inline constexpr int SECT_NAME_LEN = 20;    // characters, plus terminator
inline constexpr int SECT_FLAG_DELETED = 0x01;
inline constexpr int SEC_FILE_HEADER = 2;   // FILE00.SEC: count word

struct SECT_REC {
    std::int16_t number = 0;
    std::int16_t info_index = 0;
    std::int16_t next_sibling = -1;
    std::int16_t first_child = -1;
    double xmin = -1, ymin = -1, xmax = -1, ymax = -1;
    char kind = SK_REGULAR;
    std::uint8_t flags = 0;
    char name[21] = {};
    char shape_name[21] = {};
    std::int16_t prev_connected = -1;
    std::int16_t next_connected = -1;

    bool deleted() const { return (flags & SECT_FLAG_DELETED) != 0; }
};

// Record bytes <-> record, field by field (88 bytes, little-endian).
void pack_sect_rec(const SECT_REC& rec, unsigned char* out);
SECT_REC unpack_sect_rec(const unsigned char* in);

// ---- POINT_REC -------------------------------------------------------------
inline constexpr int POINT_REC_SIZE = 58;

struct POINT_REC {
    std::int16_t id = 0;
    double x = 0, y = 0, z = 0;
    double angle = -1;
    double panel_offset = 0;
    double tile_offset = 0;
    std::int16_t partial_panel = 0;
    std::int16_t reserved = 0;
    std::int16_t next_id = -1;
    std::int16_t prev_id = -1;
};

void pack_point_rec(const POINT_REC& rec, unsigned char* out);
POINT_REC unpack_point_rec(const unsigned char* in);

// POINT_LIST: list numbers within a section.
enum POINT_LIST : int {
    PL_OUTLINE = 0,
    PL_LOWAREA = 1,
    PL_DETAILS = 6,
    PL_OTHER_SECTION = 13,  // choosers only: "another roof section"
};

// A point with x exactly SEPARATOR_X closes a run of list 1 or a detail.
inline constexpr double SEPARATOR_X = -2.0;
inline bool is_separator(const POINT_REC& p) { return p.x == SEPARATOR_X; }

// ---- SEC_LIST node -----------------------------------------------------------
// One view corner saved with the root: (x, y); -1 when unknown.
struct VIEW_CORNER {
    double x = -1;
    double y = -1;
};

// The points of one list of a section: a vector of POINT_REC that notes
// every way it may be written. Each access that could write it (any
// non-const access, copying or moving into it) gives it a write tick, a
// number never given before in the run: while its tick is the same, the
// list holds the bytes it held when the tick was read, whoever wrote the
// program's other lists (a pointer or reference into it kept from an
// earlier access and written through later goes unnoticed: take one anew
// for each change). Reading through a const list leaves its tick alone.
class SECT_POINTS {
public:
    using value_type = POINT_REC;
    using size_type = std::vector<POINT_REC>::size_type;
    using difference_type = std::vector<POINT_REC>::difference_type;
    using reference = POINT_REC&;
    using const_reference = const POINT_REC&;
    using pointer = POINT_REC*;
    using const_pointer = const POINT_REC*;
    using iterator = std::vector<POINT_REC>::iterator;
    using const_iterator = std::vector<POINT_REC>::const_iterator;
    using reverse_iterator = std::vector<POINT_REC>::reverse_iterator;
    using const_reverse_iterator = std::vector<POINT_REC>::const_reverse_iterator;

    SECT_POINTS() : tick_(next_tick()) {}
    SECT_POINTS(std::vector<POINT_REC> points) : points_(std::move(points)), tick_(next_tick()) {}
    SECT_POINTS(std::initializer_list<POINT_REC> points) : points_(points), tick_(next_tick()) {}
    SECT_POINTS(const SECT_POINTS& other) : points_(other.points_), tick_(next_tick()) {}
    SECT_POINTS(SECT_POINTS&& other) noexcept : points_(std::move(other.points_)), tick_(next_tick())
    {
        other.tick_ = next_tick();
    }
    SECT_POINTS& operator=(const SECT_POINTS& other)
    {
        points_ = other.points_;
        tick_ = next_tick();
        return *this;
    }
    SECT_POINTS& operator=(SECT_POINTS&& other) noexcept
    {
        points_ = std::move(other.points_);
        tick_ = next_tick();
        other.tick_ = next_tick();
        return *this;
    }
    SECT_POINTS& operator=(std::vector<POINT_REC> points)
    {
        points_ = std::move(points);
        tick_ = next_tick();
        return *this;
    }

    // The tick of the list's last possible write.
    std::uint64_t write_tick() const { return tick_; }
    // The points for reading.
    const std::vector<POINT_REC>& read() const { return points_; }
    operator const std::vector<POINT_REC>&() const { return points_; }
    // The points to change (counted as written).
    std::vector<POINT_REC>& write()
    {
        tick_ = next_tick();
        return points_;
    }

    size_type size() const { return points_.size(); }
    bool empty() const { return points_.empty(); }
    size_type capacity() const { return points_.capacity(); }
    const POINT_REC& operator[](size_type i) const { return points_[i]; }
    POINT_REC& operator[](size_type i) { return write()[i]; }
    const POINT_REC& at(size_type i) const { return points_.at(i); }
    POINT_REC& at(size_type i) { return write().at(i); }
    const POINT_REC& front() const { return points_.front(); }
    POINT_REC& front() { return write().front(); }
    const POINT_REC& back() const { return points_.back(); }
    POINT_REC& back() { return write().back(); }
    const POINT_REC* data() const { return points_.data(); }
    POINT_REC* data() { return write().data(); }
    const_iterator begin() const { return points_.begin(); }
    const_iterator end() const { return points_.end(); }
    const_iterator cbegin() const { return points_.cbegin(); }
    const_iterator cend() const { return points_.cend(); }
    const_reverse_iterator rbegin() const { return points_.rbegin(); }
    const_reverse_iterator rend() const { return points_.rend(); }
    iterator begin() { return write().begin(); }
    iterator end() { return write().end(); }
    reverse_iterator rbegin() { return write().rbegin(); }
    reverse_iterator rend() { return write().rend(); }

    void push_back(const POINT_REC& p) { write().push_back(p); }
    template <class... Args>
    POINT_REC& emplace_back(Args&&... args)
    {
        return write().emplace_back(std::forward<Args>(args)...);
    }
    void pop_back() { write().pop_back(); }
    template <class... Args>
    iterator insert(const_iterator at, Args&&... args)
    {
        const auto offset = at - points_.cbegin();
        return write().insert(points_.cbegin() + offset, std::forward<Args>(args)...);
    }
    iterator erase(const_iterator at)
    {
        const auto offset = at - points_.cbegin();
        return write().erase(points_.cbegin() + offset);
    }
    iterator erase(const_iterator from, const_iterator to)
    {
        const auto a = from - points_.cbegin(), b = to - points_.cbegin();
        return write().erase(points_.cbegin() + a, points_.cbegin() + b);
    }
    template <class... Args>
    void assign(Args&&... args)
    {
        write().assign(std::forward<Args>(args)...);
    }
    void clear() { write().clear(); }
    void resize(size_type n) { write().resize(n); }
    void resize(size_type n, const POINT_REC& p) { write().resize(n, p); }
    void reserve(size_type n) { write().reserve(n); }
    void shrink_to_fit() { write().shrink_to_fit(); }
    void swap(SECT_POINTS& other) noexcept
    {
        points_.swap(other.points_);
        tick_ = next_tick();
        other.tick_ = next_tick();
    }

private:
    static std::uint64_t next_tick();

    std::vector<POINT_REC> points_;
    std::uint64_t tick_;
};

struct SECT_NODE {
    SECT_REC rec;
    // First ids and points of lists 0, 1 and 6 (slots 0, 1, 2). The vector
    // order is the order of insertion only; a list's order is its id chain.
    std::array<std::int16_t, 3> first_id{-1, -1, -1};
    std::array<SECT_POINTS, 3> points;
    // Corner 0 = (xmax, ymax), corner 1 = (xmin, ymin) of the plan view.
    std::array<VIEW_CORNER, 2> corner;
};

// Slot of a list number in SECT_NODE (0, 1, 2), -1 for an unknown list.
int point_list_slot(int list);

// ---- Program-wide state of the store ---------------------------------------
// The planes-dirty flag: non-zero while the roof planes may not match the
// store. Set by project_changed it also allows the rebuild to take only the
// sections whose stored records differ from what their planes were built
// from; set to 1 any other way (opening, a setting or material every
// section depends on) it asks for every section again.
class PLANES_DIRTY_FLAG {
public:
    PLANES_DIRTY_FLAG(int value = 0) : value_(value) {}
    PLANES_DIRTY_FLAG& operator=(int value)
    {
        value_ = value;
        changes_only_ = false;
        return *this;
    }
    operator int() const { return value_; }
    // Dirty, for the sections changed since the last build only.
    void set_changes_only()
    {
        value_ = 1;
        changes_only_ = true;
    }
    bool changes_only() const { return value_ != 0 && changes_only_; }

private:
    int value_ = 0;
    bool changes_only_ = false;
};

struct PROJECT_FLAGS {
    int project_open = 0;
    int project_modified = 0;
    int checkpoint_due = 0;
    PLANES_DIRTY_FLAG planes_dirty = 0;
};
PROJECT_FLAGS& project_flags();

// The sections in number order; the root ("PROJECT") first.
std::vector<std::unique_ptr<SECT_NODE>>& sec_list();
// The node every point-list operation works on, or null.
SECT_NODE* current_section();
void set_current_section(SECT_NODE* node);

inline constexpr int SECT_STACK_SIZE = 50;

// ---- Walking and copying -----------------------------------------------------
int s_first_rec(SECT_REC& rec);
int s_next_rec(SECT_REC& rec);
int s_get_rec(int position, SECT_REC& rec);
void s_put_rec(int position, const SECT_REC& rec);
int s_next_sibling(SECT_REC& rec);
int s_first_child(SECT_REC& rec);
int s_find_name(const char* name, SECT_REC& rec);
int s_find_parent(int number, SECT_REC& rec, int skip_root);
// The parents of sections by section number, as s_find_parents found them.
class SECT_PARENTS {
public:
    // The parent's record, null when the section's parent was not found.
    const SECT_REC* find(int number) const;
    std::size_t size() const { return found_.size(); }
    void add(int number, const SECT_REC& parent) { found_.emplace_back(number, parent); }

private:
    std::vector<std::pair<int, SECT_REC>> found_;  // by number, ascending
};
// The parent of every section as s_find_parent(number, rec, 1) finds it,
// in one pass over the list; a section whose parent is not found is left
// out.
SECT_PARENTS s_find_parents();
// Moves the record back along its chain of connected sections to the
// chain's first member (a damaged chain stops at its first repeat).
void s_chain_head(SECT_REC& rec);
int get_current_section(SECT_REC& rec, int option);

// ---- Current section and stack ------------------------------------------------
int fd_push(SECT_NODE* node);
void fd_pop();
int start_sec(int push, int number);
void clear_sect_stack();
int sect_stack_depth();

// ---- Creating sections ---------------------------------------------------------
int s_add_rec(int with_info, SECT_REC& rec);
int create_section(char* name, char kind);
int add_named_section(HWND window, int given, char* name, char kind);
int s_crt();
void place_newsect(int mode, const char* parent_name);
void find_sect_at(const SECT_REC& new_rec, SECT_REC& cursor);

// ---- Deleting and compacting -----------------------------------------------------
void s_compact_list();
void free_sectlist();
void erase_section(HDC dc, const char* name, int compact);

// ---- Writing -----------------------------------------------------------------------
// 1 when every file was written, 0 after a reported failure.
int write_sections(int to_project, int slot);
void delete_sect_snapshot(int slot);

// ---- Bulk erase and change notification ----------------------------------------------
void erase_items(HWND window, int helplines, int lowarea, int details, int dimensions, int notes,
                 int arrows);
void project_changed();

// What a section's planes are built from, as bytes to compare: its record,
// the first ids and points of its three lists and its section-defaults
// record, appended to out.
void append_section_inputs(const SECT_NODE& node, std::string& out);
// The number of bytes append_section_inputs appends for the node.
std::size_t section_inputs_size(const SECT_NODE& node);
// Whether the section_inputs_size(node) bytes at `bytes` are those
// append_section_inputs appends, given that their first ids and points are
// known to be the node's: only its record and section defaults are
// compared.
bool section_inputs_hold_record_and_defaults(const SECT_NODE& node, const char* bytes);

// The file names of the store: "<dir>/FILE00.SEC" or "<tmp>/FILE00.SE<slot>".
std::string sec_file_path(int to_project, int slot);
// A shape file: "<dir>/<shape>.SHP" or "<tmp>/<shape>.SH<slot>".
std::string shape_file_path(const char* shape_name, int to_project, int slot);
// Its name alone: "<shape>.SHP" or "<shape>.SH<slot>".
std::string shape_file_name(const char* shape_name, int to_project, int slot);
// The undo copy of a project file: the last character of its extension
// replaced by the slot digit, in the project's .TMP directory.
std::string snapshot_path(const char* project_file_name, int slot);

// A shape-file base name as the program makes them: "SECT", or "FILE" of
// the older layout, and two or three digits, in any case. A name read from
// a stored file becomes a path only when it is one.
bool is_shape_file_name(std::string_view name);
// The first shape-file name of a live or deleted record of the section file
// at path that is not one ("" when every name is one, or the file cannot be
// read: its reader reports that).
std::string bad_shape_file_name(const std::string& sec_path);
// The same for the content of such a file.
std::string bad_shape_file_name_in(const std::string& sec_image);

// Reports a section file that names something other than a shape file.
void report_bad_shape_file_name(const char* routine, const std::string& sec_path, const std::string& bad);

// Shows the damaged-file report of a reader that stopped at a broken link.
void report_damaged_file(const char* routine, const std::string& file);
