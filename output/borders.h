#pragma once
// The border lines of each sheet size: A.BDR .. E.BDR in the
// auxiliary-files directory, nothing but 48-byte records one after the
// other (no header, no count). Their number is the file length / 48; a
// shorter tail is ignored; a missing or empty file means no borders.
#include <array>
#include <cstdint>
#include <forward_list>
#include <string>
#include <vector>

inline constexpr int BORDER_REC_SIZE = 48;

struct BORDER_REC {
    std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // sheet thousandths
    std::array<std::uint8_t, 32> reserved{};    // zeros for a new border, kept as read
};
void pack_border_rec(const BORDER_REC& rec, unsigned char* out);
BORDER_REC unpack_border_rec(const unsigned char* in);

// The border file of a plot size ("<auxiliary files>/A.BDR" ...).
std::string border_file_path(int plot_size);
// The whole records of a size's border file (none when it cannot be read).
std::vector<BORDER_REC> read_border_file(int plot_size);

// ---- The borders of one size for the plot drawing ----
struct BORDER_NODE {
    std::int32_t number = 0;  // the record's position in the file
    std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
// Newest first: the file's records in reverse order.
using BORDER_LIST = std::forward_list<BORDER_NODE>;
BORDER_LIST& border_list();
// Empties the list and reads the border file of the size into it (nothing
// for a file that cannot be opened).
void readin_borderlist(int plot_size);
void addto_borderlist(std::int32_t number, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
void free_borderlist();
