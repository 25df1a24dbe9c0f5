#pragma once
// Helpers of the plan image tests: drawing-like pages, the tools that turn
// them into TIFF and CALS files, and a writer of small hand-made TIFFs.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "annotations/planrec.h"

namespace planfix {

// A page of pixels, true = black.
struct Page {
    int width = 0, height = 0;
    std::vector<std::uint8_t> black;
    bool at(int x, int y) const { return black[static_cast<std::size_t>(y) * width + x] != 0; }
    void set(int x, int y) { black[static_cast<std::size_t>(y) * width + x] = 1; }
};

// Lines, boxes, long runs (past 2560 pixels when the page is wide enough)
// and specks, like a scanned drawing.
inline Page drawing(int width, int height, unsigned seed = 7)
{
    Page p{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height, 0)};
    for (int x = 0; x < width; ++x)
        p.set(x, 0), p.set(x, height - 1);
    for (int y = 0; y < height; ++y)
        p.set(0, y), p.set(width - 1, y);
    for (int y = 10; y < height - 10; y += 37)
        for (int x = 5; x < width - 5; ++x)
            if ((x / 97) % 3 != 1)
                p.set(x, y);
    for (int y = 20; y < height / 2; ++y)
        for (int x = width / 3; x < width / 3 + width / 4; ++x)
            p.set(x, y);
    for (int i = 0; i < std::min(width, height); ++i)
        p.set(i, i);
    unsigned s = seed;
    for (int i = 0; i < width * height / 50; ++i) {
        s = s * 1103515245u + 12345u;
        const int x = static_cast<int>((s >> 8) % static_cast<unsigned>(width));
        s = s * 1103515245u + 12345u;
        const int y = static_cast<int>((s >> 8) % static_cast<unsigned>(height));
        p.set(x, y);
    }
    return p;
}

inline std::string pbm_bytes(const Page& p)
{
    std::string out = "P4\n" + std::to_string(p.width) + " " + std::to_string(p.height) + "\n";
    const int rb = (p.width + 7) / 8;
    for (int y = 0; y < p.height; ++y) {
        std::string row(static_cast<std::size_t>(rb), '\0');
        for (int x = 0; x < p.width; ++x)
            if (p.at(x, y))
                row[static_cast<std::size_t>(x / 8)] = static_cast<char>(row[static_cast<std::size_t>(x / 8)] | (0x80 >> (x % 8)));
        out += row;
    }
    return out;
}

inline bool run(const std::string& command) { return std::system(("(" + command + ") >/dev/null 2>&1").c_str()) == 0; }

// The pixel of the loaded tiles, true = black.
inline bool tile_black(const PLAN_REC& rec, int x, int y)
{
    for (const PLAN_TILE& t : rec.tiles)
        if (x >= t.x0 && x <= t.x1 && y >= t.y0 && y <= t.y1) {
            const int rb = mono_rowbytes(t.x1 - t.x0 + 1);
            const int cx = x - t.x0;
            return !((t.bits[static_cast<std::size_t>((y - t.y0) * rb + cx / 8)] >> (7 - cx % 8)) & 1);
        }
    return false;
}

// The first pixel where the loaded image and the page differ, as text;
// "" when they are equal.
inline std::string compare(const PLAN_REC& rec, const Page& p)
{
    if (rec.width != p.width || rec.height != p.height)
        return "size " + std::to_string(rec.width) + "x" + std::to_string(rec.height);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (tile_black(rec, x, y) != p.at(x, y))
                return "pixel " + std::to_string(x) + "," + std::to_string(y);
    return "";
}

// A little-endian TIFF of one IFD (or several), written entry by entry.
struct Entry {
    std::uint16_t tag, type;
    std::uint32_t count;
    std::vector<std::uint32_t> values;  // SHORT/LONG values, or numerator/denominator pairs
};
struct Ifd {
    std::vector<Entry> entries;
    std::string strip;  // placed before the IFD; tag 273 gets its offset when present with value 0xFFFFFFFF
};

// Builds the file: header, each IFD's strip then the IFD and its outside
// values. next_override >= 0 replaces the last IFD's next offset.
inline std::string build_tiff(const std::vector<Ifd>& ifds, long next_override = -1)
{
    std::string out = "II";
    auto put16 = [](std::string& s, std::uint32_t v) { s += static_cast<char>(v & 0xFF); s += static_cast<char>(v >> 8 & 0xFF); };
    auto put32 = [&](std::string& s, std::uint32_t v) { put16(s, v & 0xFFFF); put16(s, v >> 16); };
    auto set32 = [](std::string& s, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            s[at + i] = static_cast<char>(v >> (8 * i) & 0xFF);
    };
    put16(out, 42);
    std::size_t link = out.size();
    put32(out, 0);
    for (const Ifd& ifd : ifds) {
        const std::uint32_t strip_at = static_cast<std::uint32_t>(out.size());
        out += ifd.strip;
        if (out.size() % 2)
            out += '\0';
        set32(out, link, static_cast<std::uint32_t>(out.size()));
        const std::size_t ifd_at = out.size();
        const std::size_t n = ifd.entries.size();
        put16(out, static_cast<std::uint32_t>(n));
        out.append(n * 12 + 4, '\0');
        link = ifd_at + 2 + n * 12;
        for (std::size_t i = 0; i < n; ++i) {
            const Entry& e = ifd.entries[i];
            std::string value;
            for (std::uint32_t v : e.values) {
                std::uint32_t vv = (e.tag == 273 && v == 0xFFFFFFFFu) ? strip_at : v;
                if (e.type == 3)
                    put16(value, vv);
                else
                    put32(value, vv);
            }
            std::string field;
            put16(field, e.tag);
            put16(field, e.type);
            put32(field, e.count);
            if (value.size() <= 4) {
                value.resize(4, '\0');
                field += value;
            } else {
                put32(field, static_cast<std::uint32_t>(out.size()));
                out += value;
            }
            out.replace(ifd_at + 2 + i * 12, 12, field);
        }
    }
    if (next_override >= 0)
        set32(out, link, static_cast<std::uint32_t>(next_override));
    return out;
}

// The usual tags of a one-strip bilevel page.
inline Ifd bilevel(std::uint32_t width, std::uint32_t height, std::uint32_t compression, const std::string& strip,
                   std::uint32_t photometric = 0)
{
    Ifd ifd;
    ifd.strip = strip;
    ifd.entries = {
        {256, 4, 1, {width}},
        {257, 4, 1, {height}},
        {259, 3, 1, {compression}},
        {262, 3, 1, {photometric}},
        {273, 4, 1, {0xFFFFFFFFu}},
        {279, 4, 1, {static_cast<std::uint32_t>(strip.size())}},
        {282, 5, 1, {300, 1}},
        {283, 5, 1, {300, 1}},
    };
    return ifd;
}

// Writes codes MSB first.
struct BitWriter {
    std::string bytes;
    int used = 0;
    void put(std::uint32_t code, int width)
    {
        for (int i = width - 1; i >= 0; --i) {
            if (used == 0)
                bytes += '\0';
            if (code >> i & 1)
                bytes.back() = static_cast<char>(bytes.back() | (0x80 >> used));
            used = (used + 1) % 8;
        }
    }
    void put(const char* bits)
    {
        for (const char* c = bits; *c; ++c)
            put(*c == '1' ? 1u : 0u, 1);
    }
};

// The page as the readers' decoded buffer.
inline MONO_PAGE page_of(const Page& p)
{
    MONO_PAGE m;
    EXPECT_TRUE(m.allocate(static_cast<std::uint32_t>(p.width), static_cast<std::uint32_t>(p.height)));
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (p.at(x, y))
                m.row(static_cast<std::uint32_t>(y))[x / 8] &= static_cast<std::uint8_t>(~(0x80 >> (x % 8)));
    return m;
}

// The page loaded as the own image at scale 1, offsets 0.
inline void load_page(const Page& p, double xdpi = 300, double ydpi = 300)
{
    PLAN_REC& rec = plan_rec();
    rec = PLAN_REC();
    ASSERT_EQ(plan_maketiles(page_of(p), rec.tiles), 0);
    rec.loaded = 1;
    rec.width = p.width;
    rec.height = p.height;
    rec.x_dpi = xdpi;
    rec.y_dpi = ydpi;
    rec.scale_factor = 1.0;
    plan_place() = PLAN_PLACE();
    plan_computeextents();
}

}  // namespace planfix
