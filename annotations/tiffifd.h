#pragma once
// The image file directories of a TIFF file as the own reader keeps them.
#include <cstdint>
#include <vector>

enum TIFF_FIELD : std::uint16_t { TIFF_BYTE = 1, TIFF_ASCII = 2, TIFF_SHORT = 3, TIFF_LONG = 4, TIFF_RATIONAL = 5 };

struct TIFF_ENTRY {
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    std::vector<std::uint8_t> bytes;     // BYTE; ASCII with its terminating zero
    std::vector<std::uint32_t> values;   // SHORT and LONG
    std::vector<double> rationals;       // RATIONAL: integer quotients
};
struct TIFF_IFD {
    std::vector<TIFF_ENTRY> entries;  // file order
};

// The first value of a SHORT or LONG tag; a tag of another type counts as
// missing. Missing: the default when use_default, else 0.
int tiff_getvalue(const TIFF_IFD& ifd, std::uint16_t tag, std::uint32_t& out, bool use_default,
                  std::uint32_t default_value);
// The SHORT or LONG entry of tag, or null.
const TIFF_ENTRY* tiff_getarray(const TIFF_IFD& ifd, std::uint16_t tag);
// The first value of a RATIONAL tag; 0 when missing or of another type.
double tiff_getrational(const TIFF_IFD& ifd, std::uint16_t tag);
