#pragma once
// The files of a project of the older LE edition, built byte by byte in
// their old layouts: the converter's tests and its fuzz target start from
// them.
#include <map>
#include <string>

#include "tests/support/raw_bytes.h"

namespace le_files {

inline std::string sized(std::string b, std::size_t n)
{
    b.resize(n, '\0');
    return b;
}

// An old section record (96 bytes).
inline std::string old_sec(int number, int next_sibling, int first_child, int kind, const std::string& name,
                           const std::string& shape)
{
    std::string r;
    set_i16(r, 0, number);
    set_i16(r, 2, 0);
    set_i16(r, 4, next_sibling);
    set_i16(r, 6, first_child);
    set_i16(r, 8, kind);
    set_f64(r, 16, 10);
    set_f64(r, 24, 20);
    set_f64(r, 32, 30);
    set_f64(r, 40, 40);
    set_text(r, 49, name);
    set_text(r, 70, shape);
    set_i16(r, 92, -1);
    set_i16(r, 94, -1);
    return sized(r, 96);
}

// An old shape file: 58-byte header and 48-byte points (a triangle).
inline std::string old_shape()
{
    std::string b;
    set_f64(b, 4, 9000);
    set_f64(b, 12, 8000);
    set_f64(b, 28, 100);
    set_f64(b, 36, 200);
    set_i16(b, 52, 0);
    set_i16(b, 54, -1);
    set_i16(b, 56, -1);
    b = sized(b, 58);
    const double xy[3][2] = {{1000, 1000}, {2000, 1000}, {2000, 2000}};
    for (int i = 0; i < 3; ++i) {
        std::string p;
        set_i16(p, 0, i);  // points are addressed by id
        set_f64(p, 8, xy[i][0]);
        set_f64(p, 16, xy[i][1]);
        set_f64(p, 24, 0);
        set_f64(p, 32, 45);
        set_i16(p, 40, i < 2 ? i + 1 : -1);
        set_i16(p, 42, i - 1);
        b += sized(p, 48);
    }
    return b;
}

// SECINFO.CVI with version words (first, second), a scale and n records.
inline std::string old_cvi(int first, int second, int record_size, int n)
{
    std::string b;
    set_i16(b, 0, first);
    set_i16(b, 2, second);
    set_f64(b, 4, 0.25);
    b = sized(b, 12);
    for (int i = 0; i < n; ++i) {
        std::string r;
        set_f64(r, 4, 4.0 + i);  // slope
        set_f64(r, 12, 7.5);     // waste factor
        set_f64(r, 20, 1.0);
        set_f64(r, 28, 2.0);
        set_f64(r, 36, 3.0);
        set_f64(r, 60, 6.0);
        if (record_size == 112)
            set_f64(r, 100, 0.5);
        b += sized(r, static_cast<std::size_t>(record_size));
    }
    return b;
}

// A whole project: two sections (the root and EAST, a triangle), its
// defaults, two headers, colours, two dimension records, a help point,
// an extra and a report.
inline std::map<std::string, std::string> project()
{
    std::map<std::string, std::string> files;
    std::string sec;
    set_i16(sec, 0, 1);
    files["FILE00.SEC"] =
        sec + old_sec(0, -1, 1, 1, "PROJECT", "SECT00") + old_sec(1, -1, -1, 9, "EAST", "SECT01");
    std::string root = sized(old_shape(), 58);
    set_i16(root, 52, -1);
    files["SECT00.SHP"] = root;
    files["SECT01.SHP"] = old_shape();
    files["SECINFO.CVI"] = old_cvi(8, 0, 96, 1);
    std::string hdr;
    set_i16(hdr, 0, 1);
    hdr = sized(hdr, 2);
    for (int i = 0; i < 2; ++i) {
        std::string r;
        set_i16(r, 0, i);
        r[2] = '1';
        set_text(r, 3, i == 0 ? "Whatever" : "Customer");
        set_text(r, 23, "Smith & Sons");
        set_f64(r, 56, 1.5);
        r = sized(r, 440);
        r[64] = 'Y';
        r[78] = 'N';
        set_i16(r, 80, 77);
        set_text(r, 240, "Arial");
        set_f64(r, 432, 9.5);
        hdr += r;
    }
    files["MULT.HDR"] = hdr;
    std::string color;
    set_text(color, 0, "Autumn");
    set_i16(color, 32, 1);
    set_i16(color, 42, 6);
    files["COLOR.PRJ"] = sized(color, 44);
    std::string dim = sized("", 4);
    for (int kind : {1, 2}) {
        std::string r;
        set_i16(r, 0, kind);
        r = sized(r, 4);
        r[2] = '0';
        set_i16(r, 4, kind - 1);  // its own position
        set_f64(r, 8, 11);
        set_f64(r, 40, 44);
        r = sized(r, 80);
        for (int k = 0; k < 20; ++k)
            r[56 + static_cast<std::size_t>(k)] = kind == 2 ? static_cast<char>(k + 1) : (k < 4 ? 'N' : '\0');
        dim += r;
    }
    files["DIMEN.DAT"] = dim;
    std::string help;
    set_f64(help, 24, 3.5);
    files["HLPPNT.HPT"] = sized(help, 48);
    std::string extras = sized("", 4);
    std::string x;
    set_text(x, 0, "Skylight");
    set_f64(x, 32, 2);
    set_text(x, 40, "EA");
    set_f64(x, 64, 150);
    x = sized(x, 136);
    files["EXTRAS.XTR"] = extras + x;
    files["REPORT.TXT"] = "report";
    return files;
}

}  // namespace le_files
