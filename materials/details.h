#pragma once
// Detail materials (DETAIL.M72: flashings and trims laid along roof edges)
// and detail types (DTLTYPE.M77: named classes of details with an
// abbreviation, a plan colour and a kind), and the detail-material colour
// list that joins the two in memory for drawing and labelling.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "materials/matfile.h"

// DETAIL.M72: no header, 450-byte records.
struct DETAIL_REC {
    static constexpr int SIZE = 450;
    static constexpr int HEADER = 0;
    static constexpr int MAX_ACCESSORIES = 30;

    std::int16_t index = 0;
    std::int16_t id = 0;
    std::string description;   // at most 30 characters
    std::int16_t supplier = -1;
    double length = 3.0;       // feet
    double width = 1.0;        // feet (shown in inches)
    double overlap = 0.0;      // feet (shown in inches)
    char reuse_extra = 'Y';    // 'Y' or 'N'
    char cost_unit = 'L';      // 'L' ln ft, 'P' piece, 'Q' square, 'S' sq ft; other: 'L'
    double cost = 1.0;
    double markup = 0.0;
    std::string order_info;    // at most 20 characters
    std::int16_t accessory_count = 0;  // 0..30
    std::array<std::int16_t, MAX_ACCESSORIES> accessory_ids{};
    std::array<double, MAX_ACCESSORIES> accessory_qty{};
    std::array<std::uint8_t, MAX_ACCESSORIES> accessory_unit{};  // see get_detailitem_unit
    double reuse_length = 0.0;     // feet
    std::int16_t detail_type = -1;

    DETAIL_REC();
    // Reading keeps the accessory count within its arrays.
    static DETAIL_REC from_bytes(const unsigned char* p);
    void to_bytes(unsigned char* p) const;
};

// DTLTYPE.M77: no header, 125-byte records.
struct DETAILTYPE_REC {
    static constexpr int SIZE = 125;
    static constexpr int HEADER = 0;

    std::int16_t index = 0;
    std::int16_t id = 0;
    std::string description;   // at most 49 characters
    std::string abbreviation;  // at most 14 characters
    std::int16_t color = 4;    // COLOR_INDEX 0..15; readers use 4 for any other
    std::int16_t kind = 0;     // DETAIL_KIND 0..9

    static DETAILTYPE_REC from_bytes(const unsigned char* p);
    void to_bytes(unsigned char* p) const;
};

// DETAIL_KIND: code, letter of the exchange file and listings, name in the
// editor, and the automatic detail pseudo-material (-1 when none: 0 is a
// real material number).
struct DETAIL_KIND {
    int code;
    const char* letter;
    const char* name;
    int auto_material;
    const char* auto_name;
};
inline constexpr int DETAIL_KIND_COUNT = 10;
extern const std::array<DETAIL_KIND, DETAIL_KIND_COUNT> detail_kinds;

// The nine detail types of a new DTLTYPE.M77.
std::vector<DETAILTYPE_REC> default_detailtype_recs();
// The default detail material of a new DETAIL.M72.
DETAIL_REC default_detail_rec();

// Accessory unit byte: the low nibble is the unit (12 per linear foot,
// kind 1; 3 per square foot, kind 2; 1 per square, kind 3; anything else
// per piece, kind 0); bit 0x20 clear means the detail angle is ignored.
int get_detailitem_unit(std::uint8_t unit, int& kind);
void set_detailitem_unit(std::uint8_t* unit, int kind);
void get_detailitem_angleflag(std::uint8_t unit, int& flag);
void set_detailitem_angleflag(std::uint8_t* unit, int flag);

// The kind whose letter equals the whole text, ignoring case: writes the
// code and returns 1; otherwise writes 0 and returns 0.
int detailkind_from_letter(std::string_view text, int& code);
// The letter of a kind code; "M" for a code outside 0..9.
std::string detailkind_letter(int code);

// Detail materials. Lookups return 1 found, -1 not found.
void opn_detail();
int crt_detail();
int cls_detail();
int get_detail_rec(int id, DETAIL_REC& rec);
int get_next_detail_rec(DETAIL_REC& rec);
bool write_detaillist();  // true when the file was written
void load_detail_list();
void free_detail_list();
MaterialList<DETAIL_REC>& detail_list();
int detail_file_handle();

// Detail types: no lookup of their own; users load the list, whose loader
// closes the file again. close_detailtype_file returns 1, or 0 after a
// reported failure.
int open_detailtype_file();
int close_detailtype_file();
bool write_detailtype_list();  // true when the file was written
int load_detailtype_list();
void free_detailtype_list();
MaterialList<DETAILTYPE_REC>& detailtype_list();

// The detail-material colour list: one node per detail material whose
// detail type exists, in DETAIL.M72 order.
struct DETAILCOLOR_NODE {
    std::int16_t material = 0;
    std::string abbreviation;
    std::int16_t color = 4;
    std::int16_t kind = 0;
};
// Returns 1, or 0 when the detail types cannot be loaded or memory ran out
// (the list is then empty).
int build_detailcolor_list();
void free_detailcolor_list();
// True from a successful build until the list is freed.
bool detailcolor_list_built();
const std::vector<DETAILCOLOR_NODE>& detailcolor_list();
// The abbreviation, colour and kind of a detail material's type; 1 when the
// colour list holds the material, else 0 with "", the plan colour setting
// `detail` (4 when outside 0..15) and kind 0.
int get_detail_typeinfo(int material, std::string& abbreviation, int& color, std::int16_t& kind);
// The kind alone (0 when the colour list does not hold the material).
int get_detail_kind(int material);
