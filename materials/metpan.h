#pragma once
// Metal panels (METPAN.M73): a panel profile with its supplier and colour,
// up to 20 size rows and up to 30 accessory items; the packed
// supplier/colour word that tile and shingle records share; the size-row
// lookup and order; the upgrade of the older layouts of the file.
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "materials/matfile.h"

// One size row (95 bytes in the record).
struct PANEL_SIZE {
    static constexpr int SIZE = 95;

    double width = 0.0;          // nominal width, feet; first key of find_panel_size
    double eff_width = 0.0;      // covering width, feet
    double length = 0.0;         // stock length, feet; second key
    double min_length = 0.0;     // feet; readers use its absolute value
    double tile_interval = 0.0;  // inches; > 0 means Round Up
    double start_offset = 0.0;   // inches
    double horz_step = 0.0;      // feet
    double cost = 0.0;           // per unit of the record's unit letter
    double markup = 0.0;         // a fraction
    char min_action = 'A';       // 'A' ACCUM, 'D' DISCARD, 'S' STRETCH
    char step_action = 'S';      // 'A' ALT, any other STAIR
    std::string order_info;      // at most 20 characters

    static PANEL_SIZE from_bytes(const unsigned char* p);
    void to_bytes(unsigned char* p) const;
};

// METPAN.M73: VERSION_HDR, then 2272-byte records.
struct METPAN_REC {
    static constexpr int SIZE = 2272;
    static constexpr int HEADER = VERSION_HDR_SIZE;
    static constexpr int MAX_SIZES = 20;
    static constexpr int MAX_ACCESSORIES = 30;

    std::int16_t index = 0;
    std::int16_t id = 0;
    std::string description;              // at most 30 characters
    std::uint16_t supplier_color = 0xFFFF;  // packed supplier/colour word
    char unit = 'L';                      // 'P' panel, 'Q' square, 'S' square foot, other linear foot
    std::int16_t size_count = 0;          // 0..20
    std::array<PANEL_SIZE, MAX_SIZES> sizes{};
    std::int16_t accessory_count = 0;     // 0..30
    std::array<std::int16_t, MAX_ACCESSORIES> accessory_ids{};
    std::array<double, MAX_ACCESSORIES> accessory_qty{};
    std::array<char, MAX_ACCESSORIES> accessory_unit{};  // 'I' 'P' 'T' 'Q' 'S' 'L' ...

    METPAN_REC();
    // Reading keeps the two counts within their arrays.
    static METPAN_REC from_bytes(const unsigned char* p);
    void to_bytes(unsigned char* p) const;
};

// The default record of a new file (metric sizes and cost when the metric
// interface is on).
METPAN_REC default_metpan_rec();

// The packed supplier/colour word: bits 0-9 supplier id, 10-13 colour
// index, 14 set: no colour, 15 set: no supplier.
inline constexpr int SC_SUPPLIER = 0;
inline constexpr int SC_COLOR = 1;
// Sets the supplier (kind 0) or colour (kind 1); an out-of-range value
// sets the "none" bit only. Returns 1.
int pack_supplier_color(std::uint16_t* field, int kind, int value);
// The supplier (kind 0) or colour (kind 1), -1 for none.
int unpack_supplier_color(std::uint16_t field, int kind);

// The first of the first count rows whose width and length both lie less
// than 0.01 from the arguments (feet); -1 when none does.
int find_panel_size(double width, double length, int count, std::span<const PANEL_SIZE> sizes);
// Sorts the record's size rows by width, then length; returns the count.
int sort_panel_sizes(METPAN_REC& rec);

// The older layouts that opn_metpan upgrades.
enum class MetpanLayout { M72, A, B };
inline constexpr int METPAN_M72_SIZE = 2242;
inline constexpr int METPAN_A_SIZE = 1912;
inline constexpr int METPAN_B_SIZE = 2072;
int metpan_layout_size(MetpanLayout layout);
// Converts one record of an older layout.
METPAN_REC metpan_from_old(const unsigned char* p, MetpanLayout layout);

// The file family. Lookups return 1 found, -1 not found; callers walking
// the file read record 0 with get_file_rec on metpan_file_handle().
void opn_metpan();
int crt_metpan();
int cls_metpan();
int get_metpan_rec(int id, METPAN_REC& rec);
// The record get_metpan_rec would find in the file opn_metpan opens, kept in
// memory while the file stays as it was read (reccache.h); nullptr when
// there is none. Valid until the next lookup.
const METPAN_REC* find_metpan_rec(int id);
int get_next_metpan_rec(METPAN_REC& rec);
bool write_metpanlist();  // true when the file was written
void load_metpan_list();
void free_metpan_list();
MaterialList<METPAN_REC>& metpan_list();
int metpan_file_handle();
