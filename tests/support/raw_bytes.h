#pragma once
// Raw little-endian access to file bytes held in a string, independent of
// the program's record code: tests check the record layouts with these.
#include <cstdint>
#include <cstring>
#include <string>

inline std::int16_t raw_i16(const std::string& b, std::size_t off)
{
    return static_cast<std::int16_t>(static_cast<unsigned char>(b.at(off)) |
                                     (static_cast<unsigned char>(b.at(off + 1)) << 8));
}
inline unsigned raw_u16(const std::string& b, std::size_t off) { return static_cast<std::uint16_t>(raw_i16(b, off)); }
inline std::int32_t raw_i32(const std::string& b, std::size_t off)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b.at(off + static_cast<std::size_t>(i)));
    return static_cast<std::int32_t>(v);
}
inline double raw_f64(const std::string& b, std::size_t off)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b.at(off + static_cast<std::size_t>(i)));
    double d;
    std::memcpy(&d, &v, sizeof d);
    return d;
}
// A text field: up to its first zero byte, or the whole width.
inline std::string raw_text(const std::string& b, std::size_t off, std::size_t width)
{
    std::string s = b.substr(off, width);
    return s.substr(0, s.find('\0'));
}
inline unsigned char raw_byte(const std::string& b, std::size_t off) { return static_cast<unsigned char>(b.at(off)); }

// Builders for fixture files; the string grows as needed.
inline void set_i16(std::string& b, std::size_t off, int v)
{
    if (b.size() < off + 2)
        b.resize(off + 2, '\0');
    b[off] = static_cast<char>(v & 0xFF);
    b[off + 1] = static_cast<char>((v >> 8) & 0xFF);
}
inline void set_f64(std::string& b, std::size_t off, double d)
{
    if (b.size() < off + 8)
        b.resize(off + 8, '\0');
    std::uint64_t v;
    std::memcpy(&v, &d, sizeof v);
    for (int i = 0; i < 8; ++i)
        b[off + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
// Writes the text and a terminating zero.
inline void set_text(std::string& b, std::size_t off, const std::string& t)
{
    if (b.size() < off + t.size() + 1)
        b.resize(off + t.size() + 1, '\0');
    std::memcpy(&b[off], t.data(), t.size());
    b[off + t.size()] = '\0';
}
