#pragma once
// Tiles and shingles (SHINGLES.M98): one piece's width, exposure and course
// step, the reuse and bundling rules, the price, a packed supplier/colour
// word (see metpan.h) and up to 30 accessory items.
#include <array>
#include <cstdint>
#include <string>

#include "materials/matfile.h"

// SHINGLES.M98: no header, 448-byte records.
struct TILESHINGLE_REC {
    static constexpr int SIZE = 448;
    static constexpr int HEADER = 0;
    static constexpr int MAX_ACCESSORIES = 30;

    std::int16_t index = 0;
    std::int16_t id = 0;
    std::string description;       // at most 30 characters
    double width = 36.0;           // inches
    double exposure = 12.0;        // inches
    double step = 18.0;            // inches
    std::int32_t step_action = 1;  // 0 ALT, any other STAIR
    std::int16_t reuse_extra = 0;  // 1 yes, any other no
    double reuse_width = 0.0;      // inches
    std::int16_t pieces_per_bundle = 1;
    std::int16_t cost_unit = 0;    // 0 piece, 1 ln ft, 2 sq ft, 3 square, 4 bundle; other: piece
    double cost = 1.0;
    double markup = 0.0;
    std::uint16_t supplier_color = 0xFFFF;
    std::string order_info;        // at most 20 characters
    std::int16_t accessory_count = 0;  // 0..30
    std::array<std::int16_t, MAX_ACCESSORIES> accessory_ids{};
    std::array<double, MAX_ACCESSORIES> accessory_qty{};
    std::array<std::uint8_t, MAX_ACCESSORIES> accessory_unit{};  // codes as cost_unit

    TILESHINGLE_REC();
    // Reading keeps the accessory count within its arrays.
    static TILESHINGLE_REC from_bytes(const unsigned char* p);
    void to_bytes(unsigned char* p) const;
};

// The default record of a new file (metric lengths when the metric
// interface is on).
TILESHINGLE_REC default_tileshingle_rec();

// The file family: open, close and load return 1, or 0 after a reported
// failure; lookups 1 found, 0 not found.
int open_tileshingle_file();
int close_tileshingle_file();
int get_tileshingle_rec(int id, TILESHINGLE_REC& rec);
// Opens the file, reads the record of the material number and closes it
// again: 1 found, 0 not found (or the file could not be opened).
int read_tileshingle_rec(int id, TILESHINGLE_REC& rec);
// The record read_tileshingle_rec would find, kept in memory while the file
// stays as it was read (reccache.h); nullptr when there is none. Valid until
// the next lookup.
const TILESHINGLE_REC* find_tileshingle_rec(int id);
int get_first_tileshingle_rec(TILESHINGLE_REC& rec);
int get_next_tileshingle_rec(TILESHINGLE_REC& rec);
bool write_tileshingle_list();  // true when the file was written
int load_tileshingle_list();
void free_tileshingle_list();
MaterialList<TILESHINGLE_REC>& tileshingle_list();
int tileshingle_file_handle();
