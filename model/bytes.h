#pragma once
// Little-endian field access for fixed-size records. Every record type is
// read and written field by field through these, never by copying structs.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace le {

inline std::uint8_t get_u8(const unsigned char* p, int off) { return p[off]; }
inline std::int16_t get_i16(const unsigned char* p, int off)
{
    return static_cast<std::int16_t>(p[off] | (p[off + 1] << 8));
}
inline std::uint16_t get_u16(const unsigned char* p, int off)
{
    return static_cast<std::uint16_t>(p[off] | (p[off + 1] << 8));
}
inline std::uint32_t get_u32(const unsigned char* p, int off)
{
    return static_cast<std::uint32_t>(p[off]) | (static_cast<std::uint32_t>(p[off + 1]) << 8) |
           (static_cast<std::uint32_t>(p[off + 2]) << 16) | (static_cast<std::uint32_t>(p[off + 3]) << 24);
}
inline std::int32_t get_i32(const unsigned char* p, int off) { return static_cast<std::int32_t>(get_u32(p, off)); }
inline double get_f64(const unsigned char* p, int off)
{
    std::uint64_t bits = static_cast<std::uint64_t>(get_u32(p, off)) |
                         (static_cast<std::uint64_t>(get_u32(p, off + 4)) << 32);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}
inline float get_f32(const unsigned char* p, int off)
{
    std::uint32_t bits = get_u32(p, off);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
// A text field of width bytes: up to the first zero, or all width bytes.
inline std::string get_text(const unsigned char* p, int off, int width)
{
    const char* s = reinterpret_cast<const char*>(p + off);
    std::size_t n = 0;
    while (n < static_cast<std::size_t>(width) && s[n] != '\0')
        ++n;
    return std::string(s, n);
}

inline void put_u8(unsigned char* p, int off, std::uint8_t v) { p[off] = v; }
inline void put_u16(unsigned char* p, int off, std::uint16_t v)
{
    p[off] = static_cast<unsigned char>(v & 0xFF);
    p[off + 1] = static_cast<unsigned char>(v >> 8);
}
inline void put_i16(unsigned char* p, int off, std::int16_t v) { put_u16(p, off, static_cast<std::uint16_t>(v)); }
inline void put_u32(unsigned char* p, int off, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[off + i] = static_cast<unsigned char>((v >> (8 * i)) & 0xFF);
}
inline void put_i32(unsigned char* p, int off, std::int32_t v) { put_u32(p, off, static_cast<std::uint32_t>(v)); }
inline void put_f64(unsigned char* p, int off, double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    put_u32(p, off, static_cast<std::uint32_t>(bits & 0xFFFFFFFF));
    put_u32(p, off + 4, static_cast<std::uint32_t>(bits >> 32));
}
inline void put_f32(unsigned char* p, int off, float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    put_u32(p, off, bits);
}
// Writes text into a field of width bytes, zero-filled after the text; a
// text of width characters or more fills the field without a terminator.
inline void put_text(unsigned char* p, int off, int width, std::string_view text)
{
    std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(width));
    std::memcpy(p + off, text.data(), n);
    std::memset(p + off + n, 0, static_cast<std::size_t>(width) - n);
}

}  // namespace le
