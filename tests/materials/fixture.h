#pragma once
// A fresh auxiliary-files directory for each test, every material file
// closed and every list freed before and after it, and byte readers that
// take files apart without the record code.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "tests/support/temp_dir.h"

class MaterialsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A file of the auxiliary-files directory.
    std::string aux(const std::string& name) const { return dir_.file(name); }
    std::string bytes_of(const std::string& name) const { return read_file(aux(name)); }

private:
    TempDir dir_;
    std::string saved_aux_;
};

// Little-endian fields of a byte string, read byte by byte.
inline int i16_at(const std::string& b, std::size_t off)
{
    auto v = static_cast<std::uint16_t>(static_cast<unsigned char>(b.at(off)) |
                                        (static_cast<unsigned char>(b.at(off + 1)) << 8));
    return static_cast<std::int16_t>(v);
}
inline unsigned u16_at(const std::string& b, std::size_t off) { return static_cast<std::uint16_t>(i16_at(b, off)); }
inline std::int32_t i32_at(const std::string& b, std::size_t off)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b.at(off + static_cast<std::size_t>(i)));
    return static_cast<std::int32_t>(v);
}
inline double f64_at(const std::string& b, std::size_t off)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b.at(off + static_cast<std::size_t>(i)));
    double d;
    std::memcpy(&d, &v, sizeof d);
    return d;
}
inline std::string text_at(const std::string& b, std::size_t off, std::size_t width)
{
    std::string s = b.substr(off, width);
    return s.substr(0, s.find('\0'));
}
inline unsigned char byte_at(const std::string& b, std::size_t off) { return static_cast<unsigned char>(b.at(off)); }

// Little-endian writers for fixtures of older layouts.
inline void put16(std::string& b, std::size_t off, int v)
{
    b.at(off) = static_cast<char>(v & 0xFF);
    b.at(off + 1) = static_cast<char>((v >> 8) & 0xFF);
}
inline void put64(std::string& b, std::size_t off, double d)
{
    std::uint64_t v;
    std::memcpy(&v, &d, sizeof v);
    for (int i = 0; i < 8; ++i)
        b.at(off + static_cast<std::size_t>(i)) = static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void puttext(std::string& b, std::size_t off, const std::string& s) { b.replace(off, s.size(), s); }

// The version header 9, 8 of ITEM.M73 and METPAN.M73.
inline std::string version_hdr() { return std::string("\x09\x00\x08\x00", 4); }
