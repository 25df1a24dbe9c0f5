/*
 * Hand-encodes tiny pages bit by bit and wraps them in TIFF or CALS containers, built in memory as
 * strings. One Group 4 strip serves both containers. The fuzz targets hand the results to
 * fuzz::write_seeds_if_asked.
 */
#pragma once
// Small bilevel pages of every kind the plan image readers take, written
// by hand, as seeds of their fuzz targets.
#include <string>
#include <vector>

#include "tests/annotations/planimage_fixture.h"

namespace planseeds {

// Row 0: H W2 B2, V0; row 1: V0 (the same row again); EOFB.
inline std::string group4_rows()
{
    planfix::BitWriter w;
    w.put("001"), w.put("0111"), w.put("11"), w.put("1"), w.put("1"), w.put("1");
    w.put("000000000001000000000001");
    return w.bytes;
}

inline std::vector<std::string> tiff_files()
{
    using planfix::bilevel;
    using planfix::build_tiff;
    planfix::BitWriter mh;
    mh.put("0111"), mh.put("11"), mh.put("0111");
    // Rows of compression 2 start on byte boundaries: 4 + 2 + 4 bits leave two in the second byte,
    // so six zeros fill it.
    mh.put(0, 8 - mh.used);
    mh.put("0111"), mh.put("11"), mh.put("0111");
    planfix::BitWriter lzw;
    // 258 arrives before the decoder has defined it, so it stands for 0F 0F; the codes expand to
    // 0F 0F 0F F0.
    for (unsigned c : {256u, 0x0Fu, 258u, 0xF0u, 257u})
        lzw.put(c, 9);
    planfix::Ifd rows = bilevel(8, 4, 1, std::string("\x80\x40\x20\x10", 4));
    rows.entries.push_back({278, 4, 1, {2}});
    rows.entries[4] = {273, 4, 2, {0xFFFFFFFFu, 0xFFFFFFFFu}};
    rows.entries[5] = {279, 4, 2, {2, 2}};
    std::string packbits;
    // -3 repeats the next byte four times and 1 copies two literals: six bytes, or three rows of
    // 16 pixels.
    packbits += static_cast<char>(-3);
    packbits += '\x5A';
    packbits += '\x01';
    packbits += "\xAA\x55";
    return {
        build_tiff({bilevel(8, 4, 1, std::string("\x80\x40\x20\x10", 4))}),
        build_tiff({bilevel(6, 2, 2, mh.bytes)}),
        build_tiff({bilevel(8, 2, 4, group4_rows())}),
        build_tiff({bilevel(24, 2, 5, lzw.bytes, 1)}),
        build_tiff({bilevel(16, 3, 32773, packbits)}),
        build_tiff({rows}),
        build_tiff({bilevel(8, 2, 4, group4_rows()), bilevel(8, 4, 1, std::string("\x01\x02\x03\x04", 4))}),
    };
}

inline std::string cals_file(const std::string& size = "8,2")
{
    const char* records[] = {"srcdocid: NONE", "rtype: 1", "rorient: 000,270", nullptr, "rdensty: 0200"};
    std::string header;
    for (const char* r : records) {
        std::string rec = r ? r : ("rpelcnt: " + size);
        rec.resize(128, ' ');
        header += rec;
    }
    // The five records take 640 bytes; spaces fill the rest, so the image data starts at 2048.
    header.resize(2048, ' ');
    return header + group4_rows();
}

}  // namespace planseeds
