/*
 * Decodes wireless bitmaps into a newly allocated buffer: a packed DIB, 1-bit rows or one byte a
 * pixel. The exported functions check their pointers and the source, then run inside ISEntry. Both
 * paths read the fixed bytes and the size through WBMPGetDims, and WBMPRead goes on to the rows,
 * so the source must stand at the start of the image. Failures travel as a code in the call
 * context plus a false or null result.
 */
#include "imagelib/iswbmp.h"

#include <cstring>

#include "imagelib/isdib.h"

namespace ImgSource {

namespace {

constexpr RGBQUAD kBlack{0, 0, 0, 0};
constexpr RGBQUAD kWhite{255, 255, 255, 255};

}  // namespace

bool WBMPReadInt(CISIO* source, std::uint32_t& value)
{
    // The sum is 64 bits wide so that the range test sees an overflow instead of a wrapped value.
    // The bytes 0x81 0x00 give 1 * 128 + 0 = 128.
    std::uint64_t v = 0;
    unsigned char byte = 0x80;
    while (byte & 0x80) {
        if (!source->read_exact(&byte, 1))
            return false;
        v = v * 128 + (byte & 0x7F);
        if (v > 0xFFFFFFFFull)
            return false;
    }
    value = static_cast<std::uint32_t>(v);
    return true;
}

bool WBMPGetDims(ISCallContext& ctx, CISIO* source, std::uint32_t& width, std::uint32_t& height)
{
    unsigned char fixed[2];
    if (!source->read_exact(fixed, 2) || fixed[0] != 0 || fixed[1] != 0 || !WBMPReadInt(source, width) ||
        !WBMPReadInt(source, height))
    {
        ctx.code = 53;
        return false;
    }
    return true;
}

void* WBMPRead(ISCallContext& ctx, CISIO* source, std::uint32_t* width_out, std::uint32_t* height_out,
               RGBQUAD* palette, std::uint32_t bits, std::uint32_t flags)
{
    ISInner inner;
    const bool dib = flags & IS40_WBMP_DIB;
    const bool pad = flags & IS40_WBMP_PAD_ROWS;
    // Padded rows exclude a DIB and need a palette; without padding the palette may be null just
    // for a DIB, which carries its own colours.
    if (pad ? (dib || !palette) : (!dib && !palette)) {
        ctx.code = 5;
        return nullptr;
    }
    if (dib)
        bits = 1;
    std::uint32_t width = 0, height = 0;
    if (!WBMPGetDims(ctx, source, width, height))
        return nullptr;
    // WBMPGetDims lets a zero size through, so it is refused here.
    if (width == 0 || height == 0) {
        ctx.code = 53;
        return nullptr;
    }
    if (ISPictureTooLarge(ctx, width, height))
        return nullptr;
    // A width of 10 packs into 2 bytes; at a byte a pixel the row takes 10, or 12 when padded.
    const std::uint64_t packed = (static_cast<std::uint64_t>(width) + 7) / 8;
    std::uint64_t row_bytes = 0;
    if (bits == 1)
        row_bytes = dib || pad ? ISDIBRowBytes(width, 1) : packed;
    else
        row_bytes = pad ? (static_cast<std::uint64_t>(width) + 3) / 4 * 4 : width;
    const std::uint64_t head = dib ? kISDIBHeaderSize + 8 : 0;
    CISOutBufAllocator alloc;
    if (!alloc.allocate(row_bytes * height + head)) {
        ctx.code = 1;
        return nullptr;
    }
    unsigned char* buffer = alloc.data();
    if (dib) {
        ISWriteDIBHeader(buffer, width, height, 1, static_cast<std::uint32_t>(row_bytes * height), 2);
        auto* colours = reinterpret_cast<RGBQUAD*>(buffer + kISDIBHeaderSize);
        colours[0] = kBlack;
        colours[1] = kWhite;
    } else {
        palette[0] = kBlack;
        palette[1] = kWhite;
    }
    ISBuffer packed_row;
    if (bits != 1 && !packed_row.resize(static_cast<std::int32_t>(packed))) {
        alloc.free();
        ctx.code = 1;
        return nullptr;
    }
    unsigned char* pixels = buffer + head;
    for (std::uint32_t y = 0; y < height; ++y) {
        // A DIB is stored bottom-up: with height 3, source row 0 lands in row 2.
        unsigned char* row = pixels + (dib ? height - 1 - y : y) * row_bytes;
        if (bits == 1) {
            if (!source->read_exact(row, static_cast<std::uint32_t>(packed))) {
                // A short read ends the loop but not the call: the buffer and size are still
                // returned, with code 3 telling the caller that rows are missing.
                ctx.code = 3;
                break;
            }
        } else {
            if (!source->read_exact(packed_row.data(), static_cast<std::uint32_t>(packed))) {
                ctx.code = 3;
                break;
            }
            // The leftmost pixel is the top bit: x = 10 takes byte 1 shifted right by 5.
            for (std::uint32_t x = 0; x < width; ++x)
                row[x] = (packed_row.data()[x / 8] >> (7 - x % 8)) & 1;
        }
        if (!ISProgress(ctx, y, height))
            break;
    }
    *width_out = width;
    *height_out = height;
    return alloc.hand_out();
}

}  // namespace ImgSource

using namespace ImgSource;

BOOL IS40_GetWBMPDims(CISIO* source, std::uint32_t* width, std::uint32_t* height, std::uint32_t /*reserved*/)
{
    return ISEntry<BOOL>("IS40_GetWBMPDims", FALSE, false, [&](ISThreadState&, ISCallContext& ctx) -> BOOL {
        if (!width || !height) {
            ctx.code = 5;
            return FALSE;
        }
        if (!ISSourceReady(ctx, source))
            return FALSE;
        ISInner inner;
        *width = *height = 0;
        // Locals keep a width read before a failing height from reaching the caller, who then sees
        // 0 for both.
        std::uint32_t w = 0, h = 0;
        if (!WBMPGetDims(ctx, source, w, h))
            return FALSE;
        *width = w;
        *height = h;
        return TRUE;
    });
}

void* IS40_ReadWBMP(CISIO* source, std::uint32_t* width, std::uint32_t* height, RGBQUAD* palette,
                    std::uint32_t bits, std::uint32_t flags)
{
    return ISEntry<void*>("IS40_ReadWBMP", nullptr, false, [&](ISThreadState&, ISCallContext& ctx) -> void* {
        if (!width || !height) {
            ctx.code = 5;
            return nullptr;
        }
        if (!ISSourceReady(ctx, source))
            return nullptr;
        return WBMPRead(ctx, source, width, height, palette, bits, flags);
    });
}
