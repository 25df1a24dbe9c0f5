/*
 * Turns BMP data from a CISIO source into newly allocated results: a packed DIB, RGB(A) rows or
 * rows of palette indices. IS40_ReadBMP checks its arguments, lets BMPGetDims parse the headers
 * and then picks one of six readers by header kind (12 or 40 bytes) and wanted result. The
 * source's position is the shared state: headers, masks, colour table and pixels are consumed in
 * file order, so a reader has to run straight after BMPGetDims. Uncompressed rows pass through
 * read_rows and run-length data through decode_rle; both may stop early, and what was converted is
 * still handed out. Failures are reported through ctx.code.
 */
#include "imagelib/isbmp.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "imagelib/imagelib.h"
#include "imagelib/isdib.h"
#include "imagelib/ispixels.h"

namespace ImgSource {

namespace {

// Works byte by byte, so p needs no alignment and the host's byte order does not matter.
std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t le32(const unsigned char* p)
{
    // The top byte is widened to unsigned before the shift: as an int, a value from 0x80 up would
    // run into the sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void put32(unsigned char* p, std::uint32_t v)
{
    // Low byte first: 40 is stored as 28 00 00 00 in hexadecimal.
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void put16(unsigned char* p, std::uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

// Size of the file header ("BM", sizes and the pixel offset at byte 10); the info header starts
// right behind it.
constexpr std::uint32_t kFileHeader = 14;

// Bytes of one stored row.
std::uint64_t stride_of(std::uint64_t width, std::uint32_t bits) { return ISDIBRowBytes(width, bits); }

// Colour-table entries of a 40-byte header at 1 to 8 bits: colours used,
// or 2^bits when 0. More than 2^bits is refused with 6.
bool table_entries(ISCallContext& ctx, const BMPHeaders& h, std::uint32_t& count)
{
    // The depth must already have passed indexed_depth: a shift by 32 would be undefined.
    const std::uint32_t full = 1u << h.bit_count;
    count = h.colours_used ? h.colours_used : full;
    // This limit also keeps read_table inside the callers' 256-entry tables. At 4 bits, 16 colours
    // pass and 17 are refused.
    if (count > full) {
        ctx.code = 6;
        return false;
    }
    return true;
}

// The only depths that carry a colour table here; the others are true colour or refused.
bool indexed_depth(std::uint32_t bits) { return bits == 1 || bits == 4 || bits == 8; }

// Compression and depth must agree: 1 goes with 8 bits, 2 with 4 bits. A mixed pair such as 1 with
// 4 bits is not run-length data here, and the RGB and index readers then refuse it.
bool is_rle(const BMPHeaders& h)
{
    return (h.compression == 1 && h.bit_count == 8) || (h.compression == 2 && h.bit_count == 4);
}

// Reads `count` stored colours (4 or 3 bytes each) into `table`.
bool read_table(ISCallContext& ctx, CISIO* source, RGBQUAD* table, std::uint32_t count, std::uint32_t entry_bytes)
{
    for (std::uint32_t i = 0; i < count; ++i) {
        // Cleared for each entry, so a three-byte entry gets 0 as its fourth byte. The file's
        // blue, green, red order is also the member order of RGBQUAD.
        unsigned char e[4] = {};
        if (!source->read_exact(e, entry_bytes)) {
            ctx.code = 3;
            return false;
        }
        table[i] = RGBQUAD{e[0], e[1], e[2], e[3]};
    }
    return true;
}

// Reads up to n bytes in pieces the source accepts; the count read.
std::uint64_t read_up_to(CISIO* source, unsigned char* to, std::uint64_t n)
{
    std::uint64_t done = 0;
    while (done < n) {
        // At most 1 MiB per call, so the 64-bit remainder always fits the 32-bit count.
        const std::uint32_t piece = static_cast<std::uint32_t>(std::min<std::uint64_t>(n - done, 1u << 20));
        const std::uint32_t got = source->read(to + done, piece);
        done += got;
        // A short piece is taken as the end of the data; without this stop, a source that returns
        // 0 would keep the loop running forever.
        if (got < piece)
            break;
    }
    return done;
}

// Row order: where the k-th stored row goes in a top-down result.
std::uint32_t result_row(const BMPHeaders& h, std::uint32_t k)
{
    // A positive height means the file starts with the bottom row: with 10 rows, stored row 0 goes
    // to row 9 and stored row 9 to row 0. A negative height keeps the stored order.
    return h.height < 0 ? k : h.abs_height() - 1 - k;
}

// The run-length decoder: RLE8 or RLE4 data from the source into a
// top-down result of `row_bytes` a row, one index a byte (`bytes` 1) or
// RGB(A) through the table. Returns false only when the result should be
// dropped (never: a short stream or a stop keeps what was decoded).
void decode_rle(ISCallContext& ctx, CISIO* source, const BMPHeaders& h, unsigned char* out, std::uint64_t row_bytes,
                std::uint32_t bytes, const RGBQUAD* table, std::uint32_t table_count)
{
    // Works as a state machine fed one byte at a time. Callers refuse negative heights first, so
    // rows is positive and decoding starts at the bottom row. The caller also fills the result
    // beforehand, because pixels that the data skips are never written.
    const bool rle8 = h.compression == 1;
    const std::int64_t rows = h.height;
    const std::uint64_t width = static_cast<std::uint32_t>(h.width);
    std::array<unsigned char, 256> run{};
    std::int64_t row = rows - 1;
    std::uint64_t column = 0;
    std::int64_t reported = -1;
    // 0 expects the first byte of a pair, 1 the value of a run, 3 the byte after a zero escape, 4
    // literal pixel bytes, 5 and 6 the right and up distances of a jump.
    int state = 0;
    std::int32_t left = 0;
    bool pad = false;
    std::uint64_t count = 0;
    for (;;) {
        // Reports once per row reached, counting from the bottom: with 10 rows, row 9 reports 0.
        // Below row 0 there is nothing left to report, though reading goes on until the end
        // marker.
        if (row >= 0 && row != reported) {
            reported = row;
            if (!ISProgress(ctx, static_cast<std::uint32_t>(rows - row - 1), static_cast<std::uint32_t>(rows)))
                return;
        }
        unsigned char b = 0;
        // Data that ends without an end marker stops here with code 3; the pixels decoded so far
        // stay in the result.
        if (!source->read_exact(&b, 1)) {
            ctx.code = 3;
            return;
        }
        ++count;
        std::uint32_t ready = 0;
        switch (state) {
        case 0:
            if (b == 0) {
                // Pairs, jumps and padded literals each take an even number of bytes, so the first
                // byte of a pair has an odd count. The pad byte read in state 4 is what keeps this
                // true.
                if (count % 2 == 1)
                    state = 3;
            } else {
                left = b;
                state = 1;
            }
            break;
        case 1:
            // One byte per pixel for RLE8, one per two pixels for RLE4: a run of 5 with value 0x12
            // fills three bytes, of which five 4-bit indices are used. A run has at most 255
            // pixels, so the 256-byte array is large enough.
            std::fill_n(run.begin(), rle8 ? left : (left + 1) / 2, b);
            ready = static_cast<std::uint32_t>(left);
            state = 0;
            break;
        case 3:
            if (b == 0) {
                // End of line: the next stored row lies above, so the row number falls. After the
                // top row it becomes -1, which the write below ignores.
                --row;
                column = 0;
                state = 0;
            } else if (b == 1) {
                // End marker: bytes that follow it are left unread.
                return;
            } else if (b == 2) {
                state = 5;
            } else {
                left = b;
                // Literals are padded to an even byte count. RLE8 needs a pad byte for an odd
                // count. RLE4 packs two pixels a byte, so 5 or 6 pixels take 3 bytes and need one,
                // while 3, 4, 7 or 8 pixels take 2 or 4 bytes and need none.
                pad = rle8 ? (b & 1) : (b % 4 == 1 || b % 4 == 2);
                state = 4;
            }
            break;
        case 4:
            run[0] = b;
            // A literal byte yields one RLE8 pixel or two RLE4 pixels; the last byte of an odd
            // RLE4 count yields only one.
            ready = rle8 ? 1 : (left >= 2 ? 2 : 1);
            left -= static_cast<std::int32_t>(ready);
            if (left <= 0) {
                state = 0;
                if (pad) {
                    unsigned char skip = 0;
                    if (!source->read_exact(&skip, 1)) {
                        ctx.code = 3;
                        return;
                    }
                    ++count;
                }
            }
            break;
        case 5:
            // A jump moves right by this byte and then up by the next one. The pixels passed over
            // keep the caller's fill.
            column += b;
            state = 6;
            break;
        case 6:
            row -= b;
            state = 0;
            break;
        default:
            break;
        }
        // Jumps and extra line ends can take the row below 0; such pixels are dropped while
        // decoding continues.
        if (ready && row >= 0 && row < rows) {
            if (column < width) {
                // Clips at the right edge instead of wrapping: at width 10, a run of 5 from column
                // 8 writes 2 pixels. The column still moves on to 13, so everything up to the next
                // line end is dropped as well.
                const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::uint64_t>(ready, width - column));
                unsigned char* to = out + static_cast<std::uint64_t>(row) * row_bytes + column * bytes;
                if (bytes == 1)
                    ISUnpackIndices(run.data(), to, n, rle8 ? 8 : 4);
                else
                    ISDIBRowToRGB(run.data(), to, n, rle8 ? 8 : 4, table, table_count, nullptr, bytes == 4, 255,
                                  false);
            }
            column += ready;
        }
    }
}

// Rows of the file (bottom-up or top-down) converted one by one; `whole`
// makes a row that cannot be read whole code 3, otherwise only a row of
// which nothing can be read is.
template <class Convert>
void read_rows(ISCallContext& ctx, CISIO* source, const BMPHeaders& h, std::uint64_t stride, bool whole,
               Convert convert)
{
    // One buffer serves all rows, with the file's row padding included in stride.
    std::vector<unsigned char> row(stride);
    const std::uint32_t rows = h.abs_height();
    for (std::uint32_t k = 0; k < rows; ++k) {
        const std::uint32_t r = result_row(h, k);
        if (!ISProgress(ctx, rows - 1 - r, rows))
            return;
        // Clearing keeps the previous row's bytes from showing up in the missing part of a row
        // that is cut short.
        std::fill(row.begin(), row.end(), 0);
        const std::uint64_t got = read_up_to(source, row.data(), stride);
        // For a stride of 12 and 5 bytes read, the row is converted with zeros behind them when
        // whole is false, and dropped with code 3 when it is true. Rows converted earlier remain
        // either way.
        if ((whole && got < stride) || got == 0) {
            ctx.code = 3;
            return;
        }
        convert(row.data(), r);
    }
}

// The colour table of a 12-byte header: 2^bits three-byte entries at 1, 4
// and 8 bits, none at 24; other depths and empty sizes give 6.
bool read_core_table(ISCallContext& ctx, CISIO* source, const BMPHeaders& h, RGBQUAD* table, std::uint32_t& count)
{
    // Stays 0 for 24 bits, which makes the read_table call below succeed without reading anything.
    count = 0;
    if (indexed_depth(h.bit_count))
        count = 1u << h.bit_count;
    else if (h.bit_count != 24) {
        ctx.code = 6;
        return false;
    }
    // Sizes in this header are unsigned 16-bit numbers, so this catches zero. The callers rely on
    // it and do not check the size again.
    if (h.width < 1 || h.height < 1) {
        ctx.code = 6;
        return false;
    }
    return read_table(ctx, source, table, count, 3);
}

// True-colour rows of `row_bytes` from the stored rows at the position.
void* rgb_rows(ISCallContext& ctx, CISIO* source, const BMPHeaders& h, std::uint32_t bits, std::uint64_t row_bytes,
               const RGBQUAD* table, std::uint32_t count, const std::uint32_t* masks, bool keep_order)
{
    CISOutBufAllocator alloc;
    if (!alloc.allocate(row_bytes * h.abs_height())) {
        ctx.code = 1;
        return nullptr;
    }
    unsigned char* out = alloc.data();
    // Reads at the file's padded stride but writes at row_bytes, so the two row lengths may
    // differ. A last row that is cut short is still converted.
    read_rows(ctx, source, h, stride_of(h.width, h.bit_count), false, [&](const unsigned char* row, std::uint32_t r) {
        ISDIBRowToRGB(row, out + r * row_bytes, static_cast<std::uint32_t>(h.width), h.bit_count, table, count, masks,
                      bits == 32, 255, keep_order);
    });
    return alloc.hand_out();
}

std::uint64_t index_row_bytes(const BMPHeaders& h, std::uint32_t bits, std::uint32_t flags)
{
    // A 1-bit result stays packed, a deeper one takes a byte per pixel. Width 10 gives 2 or 10
    // bytes, and 4 or 12 with padding to a multiple of four.
    std::uint64_t row_bytes = bits == 1 ? (static_cast<std::uint64_t>(h.width) + 7) / 8 : h.width;
    if (flags & IS40_BMP_PAD_ROWS)
        row_bytes = (row_bytes + 3) / 4 * 4;
    return row_bytes;
}

// Colour-mapped rows from the stored rows at the position, each read whole.
void* index_rows(ISCallContext& ctx, CISIO* source, const BMPHeaders& h, std::uint32_t bits, std::uint32_t flags)
{
    // Expects the source at the first stored row and a file depth no greater than bits, both
    // arranged by the callers.
    const std::uint64_t row_bytes = index_row_bytes(h, bits, flags);
    CISOutBufAllocator alloc;
    if (!alloc.allocate(row_bytes * h.abs_height())) {
        ctx.code = 1;
        return nullptr;
    }
    unsigned char* out = alloc.data();
    read_rows(ctx, source, h, stride_of(h.width, h.bit_count), true, [&](const unsigned char* row, std::uint32_t r) {
        unsigned char* to = out + r * row_bytes;
        // The callers refuse files deeper than bits, so the file is 1-bit too and its rows can be
        // copied as they are, without their padding. For 8 bits, indices of 1, 4 or 8 bits are
        // spread to one per byte.
        if (bits == 1)
            std::memcpy(to, row, (static_cast<std::size_t>(h.width) + 7) / 8);
        else
            ISUnpackIndices(row, to, static_cast<std::uint32_t>(h.width), h.bit_count);
    });
    return alloc.hand_out();
}

}  // namespace

// Reads in three steps (14 bytes, the 4-byte header size, then the rest), so that a 12-byte header
// is not read past its end. On success the source stands directly behind the info header, where
// the masks, colour table or pixels begin.
bool BMPGetDims(ISCallContext& ctx, CISIO* source, BMPHeaders& h)
{
    unsigned char b[kFileHeader + 40];
    if (!source->read_exact(b, kFileHeader)) {
        ctx.code = 3;
        return false;
    }
    if (b[0] != 'B' || b[1] != 'M') {
        ctx.code = 6;
        return false;
    }
    h.off_bits = le32(b + 10);
    if (!source->read_exact(b + kFileHeader, 4)) {
        ctx.code = 3;
        return false;
    }
    h.header_size = le32(b + kFileHeader);
    // Accepting only these two sizes also bounds the next read: 36 or 8 bytes, which fit in b.
    if (h.header_size != 40 && h.header_size != 12) {
        ctx.code = 6;
        return false;
    }
    if (!source->read_exact(b + kFileHeader + 4, h.header_size - 4)) {
        ctx.code = 3;
        return false;
    }
    const unsigned char* p = b + kFileHeader;
    // This header has only 16-bit sizes, planes and depth; the compression, resolution and colour
    // counts of h are not set from the file.
    if (h.core()) {
        h.width = le16(p + 4);
        h.height = le16(p + 6);
        h.planes = le16(p + 8);
        h.bit_count = le16(p + 10);
        return true;
    }
    // Kept byte for byte because BMPReadDIB copies it into its result.
    std::memcpy(h.raw, p, 40);
    h.width = static_cast<std::int32_t>(le32(p + 4));
    // Signed on purpose: a negative height marks rows stored top-down.
    h.height = static_cast<std::int32_t>(le32(p + 8));
    h.planes = le16(p + 12);
    h.bit_count = le16(p + 14);
    h.compression = le32(p + 16);
    h.size_image = le32(p + 20);
    h.x_per_metre = static_cast<std::int32_t>(le32(p + 24));
    h.y_per_metre = static_cast<std::int32_t>(le32(p + 28));
    h.colours_used = le32(p + 32);
    h.colours_important = le32(p + 36);
    return true;
}

// Expects already_read to count the file header, the 40-byte info header and the colour table, so
// it is at least 54. Colour masks are not part of that count.
bool BMPSeekToPixels(CISIO* source, const BMPHeaders& h, std::uint32_t already_read)
{
    // No offset given: the pixels are taken to follow at the current position.
    if (h.off_bits == 0)
        return true;
    // With 256 colours already_read is 1078, so an offset of 1038 is one that left out the info
    // header; the source already stands at the pixels.
    if (h.off_bits == already_read - 40) {
        ISTrace("BMP read: assuming bfOffBits includes sizeof(BITMAPINFOHEADER)\n");
        return true;
    }
    if (h.off_bits < already_read)
        ISTrace("BMP read: bfOffBits is less than the number of bytes already read!!!\n");
    // seek takes a signed 32-bit offset; a larger value would turn negative in the cast.
    if (h.off_bits > 0x7FFFFFFFu)
        return false;
    return source->seek(static_cast<std::int32_t>(h.off_bits), 0);
}

// Builds the DIB without decoding: the stored header, then the table or masks, then the pixel
// bytes as they are, so run-length data stays compressed and the row order is unchanged. A file
// with too few pixel bytes still succeeds, the rest being zero.
void* BMPReadDIB(ISCallContext& ctx, CISIO* source, const BMPHeaders& h)
{
    std::int32_t source_size = 0;
    if (!source->size(source_size)) {
        ctx.code = 3;
        return nullptr;
    }
    // Run-length data runs bottom-up only.
    if (h.width < 1 || ((h.compression == 1 || h.compression == 2) && h.height < 0)) {
        ctx.code = 6;
        return nullptr;
    }
    std::uint32_t colours = 0;
    std::uint32_t d = 0;
    if (indexed_depth(h.bit_count)) {
        if (!table_entries(ctx, h, colours))
            return nullptr;
        // d is the number of bytes between header and pixels: 4 per colour, or 12 for the three
        // masks.
        d = 4 * colours;
    } else if ((h.bit_count == 15 || h.bit_count == 16 || h.bit_count == 32) && h.compression == 3) {
        d = 12;
    }
    const std::uint64_t rows = h.abs_height();
    // Room for everything after the file header: run-length data may be
    // longer than the rows it codes.
    std::uint64_t size = source_size > static_cast<std::int32_t>(kFileHeader)
                             ? static_cast<std::uint64_t>(source_size) - kFileHeader
                             : 0;
    // Room for all rows even when the file is shorter. A 10 x 10 picture with 8 bits and 256
    // colours needs 40 + 1024 + 12 x 10 = 1184 bytes.
    if (indexed_depth(h.bit_count) || h.bit_count == 24 || h.bit_count == 32)
        size = std::max<std::uint64_t>(size, kISDIBHeaderSize + 4ull * colours + stride_of(h.width, h.bit_count) * rows);
    // The read of the table or masks below must fit even when the file is tiny.
    size = std::max<std::uint64_t>(size, kISDIBHeaderSize + d);
    CISOutBufAllocator alloc;
    if (!alloc.allocate(size)) {
        ctx.code = 1;
        return nullptr;
    }
    unsigned char* buffer = alloc.data();
    std::memset(buffer, 0, size);
    std::memcpy(buffer, h.raw, 40);
    if (d && !source->read_exact(buffer + kISDIBHeaderSize, d)) {
        ctx.code = 3;
        alloc.free();
        return nullptr;
    }
    const std::uint32_t expected = kFileHeader + 40 + d;
    // Offsets of 54 (table or masks not counted) and 14 (info header not counted either) are taken
    // to mean that the pixels follow right here.
    if (h.off_bits != expected && h.off_bits != 54 && h.off_bits != 14) {
        // A gap before the pixels is read and thrown away in pieces: 5000 bytes go as 4096 and
        // 904. If the source ends inside the gap, the read fails with 6.
        if (h.off_bits > expected) {
            unsigned char gap[4096];
            std::uint32_t left = h.off_bits - expected;
            while (left > 0) {
                const std::uint32_t n = std::min<std::uint32_t>(left, sizeof gap);
                if (!source->read_exact(gap, n)) {
                    ctx.code = 6;
                    alloc.free();
                    return nullptr;
                }
                left -= n;
            }
        } else if (!source->seek(static_cast<std::int32_t>(h.off_bits), 0)) {
            ctx.code = 3;
            alloc.free();
            return nullptr;
        }
    }
    const bool rle = h.compression == 1 || h.compression == 2;
    // The header may leave the image size (byte 20) at 0 for uncompressed rows; it is worked out
    // here and capped at what 32 bits hold.
    if (h.size_image == 0 && !rle)
        put32(buffer + 20, static_cast<std::uint32_t>(std::min<std::uint64_t>(
                               stride_of(h.width, h.bit_count) * rows, 0xFFFFFFFFull)));
    // In the result the pixels follow the table directly, whatever gap the file had.
    const std::uint64_t start = kISDIBHeaderSize + d;
    const std::uint64_t got = read_up_to(source, buffer + start, size - start);
    // Run-length data: the size is what the file holds, never more.
    if (rle && (h.size_image == 0 || h.size_image > got))
        put32(buffer + 20, static_cast<std::uint32_t>(got));
    return alloc.hand_out();
}

// Rewrites a 12-byte-header file as a DIB with a 40-byte header: three-byte colours grow to four
// bytes, while the pixel rows keep their bottom-up order and padding. The pixels are taken from
// directly behind the table; off_bits is not consulted.
void* BMPReadCoreDIB(ISCallContext& ctx, CISIO* source, const BMPHeaders& h)
{
    RGBQUAD table[256] = {};
    std::uint32_t colours = 0;
    if (!read_core_table(ctx, source, h, table, colours))
        return nullptr;
    const std::uint64_t stride = stride_of(h.width, h.bit_count);
    const std::uint64_t pixels = stride * static_cast<std::uint32_t>(h.height);
    CISOutBufAllocator alloc;
    if (!alloc.allocate(kISDIBHeaderSize + 4ull * colours + pixels)) {
        ctx.code = 1;
        return nullptr;
    }
    unsigned char* buffer = alloc.data();
    // Clears just the header, which leaves compression and resolution at 0. The table and rows are
    // written in full below, or the buffer is freed.
    std::memset(buffer, 0, kISDIBHeaderSize);
    put32(buffer, 40);
    put32(buffer + 4, static_cast<std::uint32_t>(h.width));
    put32(buffer + 8, static_cast<std::uint32_t>(h.height));
    put16(buffer + 12, 1);
    put16(buffer + 14, h.bit_count);
    put32(buffer + 20, static_cast<std::uint32_t>(pixels));
    put32(buffer + 32, colours);
    put32(buffer + 36, colours);
    for (std::uint32_t i = 0; i < colours; ++i) {
        unsigned char* e = buffer + kISDIBHeaderSize + 4 * i;
        e[0] = table[i].rgbBlue;
        e[1] = table[i].rgbGreen;
        e[2] = table[i].rgbRed;
        e[3] = 0;
    }
    unsigned char* rows = buffer + kISDIBHeaderSize + 4ull * colours;
    for (std::int32_t y = 0; y < h.height; ++y) {
        // Unlike BMPReadDIB, a single short row drops the whole result.
        if (read_up_to(source, rows + y * stride, stride) < stride) {
            ctx.code = 3;
            alloc.free();
            return nullptr;
        }
    }
    return alloc.hand_out();
}

namespace {

// Expects the source at the run-length data and a positive height, both ensured by BMPReadRGB.
void* read_rle_rgb(ISCallContext& ctx, CISIO* source, const BMPHeaders& h, std::uint32_t bits,
                   std::uint32_t flags, const RGBQUAD* table, std::uint32_t count)
{
    const std::uint32_t bytes = bits / 8;
    std::uint64_t row_bytes = static_cast<std::uint64_t>(h.width) * bytes;
    if (flags & IS40_BMP_PAD_ROWS)
        row_bytes = (row_bytes + 3) / 4 * 4;
    CISOutBufAllocator alloc;
    if (!alloc.allocate(row_bytes * static_cast<std::uint32_t>(h.height))) {
        ctx.code = 1;
        return nullptr;
    }
    // Pixels that jumps or an early end leave out show colour 0 of the table, so the picture is
    // filled with it before decoding.
    const RGBQUAD c = count ? table[0] : RGBQUAD{};
    ISFillRect(ctx, alloc.data(), static_cast<std::uint32_t>(h.width), static_cast<std::uint32_t>(h.height),
               static_cast<std::uint32_t>(row_bytes), 0, 0, static_cast<std::uint32_t>(h.width),
               static_cast<std::uint32_t>(h.height),
               c.rgbRed | (c.rgbGreen << 8) | (c.rgbBlue << 16) | (0xFFu << 24), static_cast<int>(bytes), 0);
    decode_rle(ctx, source, h, alloc.data(), row_bytes, bytes, table, count);
    return alloc.hand_out();
}

}  // namespace

// Consumes the parts in file order: masks, colour table, then a move to the pixels. The
// compression checks come first, because they decide whether masks follow the header and whether
// rows or runs are read.
void* BMPReadRGB(ISCallContext& ctx, CISIO* source, const BMPHeaders& h, std::uint32_t bits, std::uint32_t flags)
{
    if (h.width < 1) {
        ctx.code = 6;
        return nullptr;
    }
    std::uint32_t masks[3] = {};
    const bool rle = is_rle(h);
    // Refuses run-length codes that do not match the depth, and every compression value above 3.
    if (!rle && (h.compression == 1 || h.compression == 2 || h.compression > 3)) {
        ctx.code = 6;
        return nullptr;
    }
    if (rle && h.height < 0) {
        ctx.code = 6;  // run-length data runs bottom-up only
        return nullptr;
    }
    if (h.compression == 3) {
        unsigned char m[12];
        if (!source->read_exact(m, 12)) {
            ctx.code = 3;
            return nullptr;
        }
        for (int i = 0; i < 3; ++i)
            masks[i] = le32(m + 4 * i);
    }
    RGBQUAD table[256] = {};
    std::uint32_t count = 0;
    if (indexed_depth(h.bit_count)) {
        if (!table_entries(ctx, h, count) || !read_table(ctx, source, table, count, 4))
            return nullptr;
    } else if (h.bit_count != 16 && h.bit_count != 24 && h.bit_count != 32) {
        ctx.code = 6;
        return nullptr;
    }
    // For true colour count is 0 and the expected position 54. Masks are not included, so an
    // offset of 66 behind them is reached by a seek.
    if (!BMPSeekToPixels(source, h, kFileHeader + 40 + 4 * count)) {
        ctx.code = 3;
        return nullptr;
    }
    if (rle)
        return read_rle_rgb(ctx, source, h, bits, flags, table, count);
    // Three or four bytes a pixel: 5 pixels of 24 bits take 15 bytes, or 16 when rows are padded.
    std::uint64_t row_bytes = static_cast<std::uint64_t>(h.width) * (bits / 8);
    if (flags & IS40_BMP_PAD_ROWS)
        row_bytes = (row_bytes + 3) / 4 * 4;
    // The masks go along only when the file had some; otherwise null is passed rather than three
    // zero masks. The padding flag also asks for the stored colour order.
    return rgb_rows(ctx, source, h, bits, row_bytes, table, count, h.compression == 3 ? masks : nullptr,
                    flags & IS40_BMP_PAD_ROWS);
}

// The pixels are read from directly behind the colour table; off_bits is not consulted for this
// header.
void* BMPReadCoreRGB(ISCallContext& ctx, CISIO* source, const BMPHeaders& h, std::uint32_t bits,
                     std::uint32_t flags)
{
    RGBQUAD table[256] = {};
    std::uint32_t count = 0;
    if (!read_core_table(ctx, source, h, table, count))
        return nullptr;
    return rgb_rows(ctx, source, h, bits, static_cast<std::uint64_t>(h.width) * (bits / 8), table, count, nullptr,
                    flags & IS40_BMP_PAD_ROWS);
}

void* BMPReadIndexed(ISCallContext& ctx, CISIO* source, const BMPHeaders& h, std::uint32_t bits,
                     RGBQUAD* palette, std::uint32_t flags)
{
    // A file can be widened but not reduced: 1-bit data may be read as 8 bits, while a 4-bit file
    // asked for as 1 bit gives 28.
    if (h.bit_count > 8 || h.bit_count > bits) {
        ctx.code = 28;
        return nullptr;
    }
    if (h.width < 1 || !indexed_depth(h.bit_count)) {
        ctx.code = 6;
        return nullptr;
    }
    const bool rle = is_rle(h);
    if (h.compression != 0 && !rle) {
        ctx.code = 6;
        return nullptr;
    }
    if (rle && h.height < 0) {
        ctx.code = 6;
        return nullptr;
    }
    std::uint32_t count = 0;
    // Reads straight into the caller's palette, which must have 256 entries; a failed read can
    // leave it partly filled.
    if (!table_entries(ctx, h, count) || !read_table(ctx, source, palette, count, 4))
        return nullptr;
    // Indices beyond the stored colours then show colour 0. With 200 colours, entries 200 to 255
    // repeat entry 0; the count is at least 1 here.
    for (std::uint32_t i = count; i < 256; ++i)
        palette[i] = palette[0];
    if (!BMPSeekToPixels(source, h, kFileHeader + 40 + 4 * count)) {
        ctx.code = 3;
        return nullptr;
    }
    if (!rle)
        return index_rows(ctx, source, h, bits, flags);
    // Run-length files have 4 or 8 bits, and bits is no smaller, so the result has one index per
    // byte here.
    const std::uint64_t row_bytes = index_row_bytes(h, bits, flags);
    CISOutBufAllocator alloc;
    if (!alloc.allocate(row_bytes * h.abs_height())) {
        ctx.code = 1;
        return nullptr;
    }
    // Pixels that the run-length data skips get index 0.
    std::memset(alloc.data(), 0, row_bytes * h.abs_height());
    decode_rle(ctx, source, h, alloc.data(), row_bytes, 1, palette, count);
    return alloc.hand_out();
}

void* BMPReadCoreIndexed(ISCallContext& ctx, CISIO* source, const BMPHeaders& h, std::uint32_t bits,
                         RGBQUAD* palette, std::uint32_t flags)
{
    if (h.bit_count > 8 || h.bit_count > bits) {
        ctx.code = 28;
        return nullptr;
    }
    if (h.width < 1 || h.height < 1 || !indexed_depth(h.bit_count)) {
        ctx.code = 6;
        return nullptr;
    }
    const std::uint32_t count = 1u << h.bit_count;
    // Reading into a local table first leaves the caller's palette untouched when the read fails.
    // On success just the colours of the first count entries are set; their fourth bytes and the
    // later entries keep the caller's values.
    RGBQUAD table[256] = {};
    if (!read_table(ctx, source, table, count, 3))
        return nullptr;
    for (std::uint32_t i = 0; i < count; ++i) {
        palette[i].rgbBlue = table[i].rgbBlue;
        palette[i].rgbGreen = table[i].rgbGreen;
        palette[i].rgbRed = table[i].rgbRed;
    }
    return index_rows(ctx, source, h, bits, flags);
}

}  // namespace ImgSource

using namespace ImgSource;

BOOL IS40_GetBMPDims(CISIO* source, std::uint32_t* width, std::uint32_t* height, std::uint32_t* bits,
                     IS40_RESOLUTION* resolution, std::uint32_t /*reserved*/)
{
    // Parses the headers and leaves the source behind them; it does not seek back. A top-down
    // height of -10 comes out as 4294967286, to be read as signed by the caller.
    return ISEntry<BOOL>("IS40_GetBMPDims", FALSE, false, [&](ISThreadState&, ISCallContext& ctx) -> BOOL {
        if (!ISSourceReady(ctx, source))
            return FALSE;
        if (!width || !height || !bits) {
            ctx.code = 5;
            return FALSE;
        }
        ISInner inner;
        *width = *height = 0;
        BMPHeaders h;
        if (!BMPGetDims(ctx, source, h))
            return FALSE;
        *width = static_cast<std::uint32_t>(h.width);
        *height = static_cast<std::uint32_t>(h.height);
        *bits = h.bit_count;
        // For a 12-byte header, which holds no resolution, the caller's structure is left
        // unchanged.
        if (resolution && !h.core()) {
            resolution->x = h.x_per_metre;
            resolution->y = h.y_per_metre;
            resolution->unit = 2;
        }
        return TRUE;
    });
}

void* IS40_ReadBMP(CISIO* source, std::uint32_t* width, std::uint32_t* height, std::uint32_t bits,
                   RGBQUAD* palette, std::uint32_t flags)
{
    return ISEntry<void*>("IS40_ReadBMP", nullptr, false, [&](ISThreadState&, ISCallContext& ctx) -> void* {
        if (!ISSourceReady(ctx, source))
            return nullptr;
        if (!width || !height) {
            ctx.code = 5;
            return nullptr;
        }
        ISInner inner;
        const bool dib = flags & IS40_BMP_DIB;
        // For a DIB, bits and palette are ignored, and width and height are written only on
        // success. Otherwise both sizes are zeroed first and stay 0 if the read fails.
        if (!dib) {
            if (bits != 1 && bits != 8 && bits != 24 && bits != 32) {
                ctx.code = 5;
                return nullptr;
            }
            if ((bits == 1 || bits == 8) && !palette) {
                ctx.code = 5;
                return nullptr;
            }
            *width = *height = 0;
        }
        BMPHeaders h;
        if (!BMPGetDims(ctx, source, h))
            return nullptr;
        // Must come before the readers: with no rows, the row arithmetic in result_row would wrap
        // around.
        if (h.height == 0) {
            ctx.code = 6;  // nothing to read
            return nullptr;
        }
        // Runs before anything is allocated. A width below 1 skips the test, since the cast would
        // make a negative one huge; the readers refuse it with 6.
        if (h.width > 0 && ISPictureTooLarge(ctx, static_cast<std::uint32_t>(h.width), h.abs_height()))
            return nullptr;
        void* result = nullptr;
        if (dib) {
            result = h.core() ? BMPReadCoreDIB(ctx, source, h) : BMPReadDIB(ctx, source, h);
            // The size is taken from the finished DIB rather than from h.
            if (result) {
                std::int32_t w = 0, ht = 0;
                IS40_DIBWidth(result, &w);
                IS40_DIBHeight(result, &ht);
                *width = static_cast<std::uint32_t>(w);
                *height = static_cast<std::uint32_t>(ht);
            }
            return result;
        }
        if (bits >= 24)
            result = h.core() ? BMPReadCoreRGB(ctx, source, h, bits, flags) : BMPReadRGB(ctx, source, h, bits, flags);
        else
            result = h.core() ? BMPReadCoreIndexed(ctx, source, h, bits, palette, flags)
                              : BMPReadIndexed(ctx, source, h, bits, palette, flags);
        if (result) {
            *width = static_cast<std::uint32_t>(h.width);
            *height = h.abs_height();
        }
        return result;
    });
}
