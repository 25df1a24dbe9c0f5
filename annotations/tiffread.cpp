// The own reader of bilevel TIFF pages: uncompressed, Modified Huffman,
// Group 4, LZW and PackBits data at one bit a sample.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "annotations/ccitt.h"
#include "annotations/planread.h"
#include "annotations/tiffifd.h"
#include "model/message.h"
#include "model/recfile.h"
#include "model/settings.h"

namespace {

// Closes the file on each way out of load_tiff, including the early returns and a thrown TiffFail.
// A failed open leaves a negative fd, which is not closed.
struct Handle {
    int fd = -1;
    ~Handle()
    {
        if (fd >= 0)
            retry_close(fd);
    }
};

// A failed step: its message was not shown yet.
struct TiffFail {
    // Not owned: the callers pass string literals, which outlive the throw.
    const char* message;
};
// Ends the load from any depth; load_tiff catches it and shows the message. Being noreturn, it
// also lets switch cases end in a call to it without a break.
[[noreturn]] void fail(const char* message) { throw TiffFail{message}; }

// Reads numbers from the file in its own byte order. It borrows the descriptor and does not close
// it.
class TiffFile {
public:
    TiffFile(int fd, long size) : fd_(fd), size_(size) {}
    // Set by read_ifds from the first two bytes, before the first u16 or u32 call depends on it.
    bool little = true;
    long size() const { return size_; }

    // A short read counts as failure, so callers never go on with half a value.
    bool read(void* out, unsigned n) { return retry_read(fd_, out, n) == static_cast<int>(n); }
    bool u16(std::uint16_t& v)
    {
        std::uint8_t b[2];
        if (!read(b, 2))
            return false;
        // The bytes 2A 00 give 42 in little order, and 00 2A give 42 in big order.
        v = little ? static_cast<std::uint16_t>(b[0] | b[1] << 8) : static_cast<std::uint16_t>(b[1] | b[0] << 8);
        return true;
    }
    bool u32(std::uint32_t& v)
    {
        std::uint8_t b[4];
        if (!read(b, 4))
            return false;
        // The top byte is widened to unsigned before its shift, since 0x80 or more shifted by 24
        // does not fit a signed int.
        v = little ? (b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24)
                   : (b[3] | b[2] << 8 | b[1] << 16 | static_cast<std::uint32_t>(b[0]) << 24);
        return true;
    }
    bool seek(std::uint64_t offset)
    {
        // An offset equal to the size is accepted, and a read from there then fails. The test also
        // keeps the cast to long in range.
        if (offset > static_cast<std::uint64_t>(size_))
            return false;
        return retry_lseek(fd_, static_cast<long>(offset), SEEK_SET) == static_cast<long>(offset);
    }
    long tell() { return retry_lseek(fd_, 0, SEEK_CUR); }

private:
    int fd_;
    long size_;
};

// Expects the file position at the entry's four-byte value field and leaves it just behind that
// field, wherever the values themselves were. read_ifds relies on this to find the next entry.
void read_entry_values(TiffFile& f, TIFF_ENTRY& e)
{
    // Bytes per value, indexed by field type. read_ifds lets only types 1 to 5 through, so the
    // index stays within the table.
    static const unsigned SIZES[6] = {0, 1, 1, 2, 4, 8};
    // Worked out in 64 bits, because a count near the 32-bit limit times 8 would wrap and look
    // small.
    const std::uint64_t bytes = static_cast<std::uint64_t>(SIZES[e.type]) * e.count;
    // Up to four bytes sit in the field itself, more are reached through an offset: two SHORT
    // values are inline, three take 6 bytes and are not.
    const bool inline_value = bytes <= 4;
    long back = f.tell();
    if (back < 0)
        fail("ERROR(load_tiff): Could not get current file position.");
    // Steps over the whole field even when an inline value fills less of it, such as a single
    // SHORT.
    back += 4;
    if (!inline_value) {
        std::uint32_t offset = 0;
        if (!f.u32(offset))
            fail("ERROR(load_tiff): Could not read IFD offset.");
        if (!f.seek(offset))
            fail("ERROR(load_tiff): Could not go to offset.");
    }
    // Values that would lie past the end of the file cannot be read: no
    // memory is asked for them.
    const bool fits = bytes <= static_cast<std::uint64_t>(f.size());
    switch (e.type) {
    case TIFF_BYTE:
    case TIFF_ASCII:
        if (!fits)
            fail(e.type == TIFF_BYTE ? "ERROR(load_tiff): Could not read byte value."
                                     : "ERROR(load_tiff): Could not read ascii value.");
        e.bytes.resize(e.count);
        if (e.count && !f.read(e.bytes.data(), e.count))
            fail(e.type == TIFF_BYTE ? "ERROR(load_tiff): Could not read byte value."
                                     : "ERROR(load_tiff): Could not read ascii value.");
        // Added beyond count, so the text ends in a zero even when the file's own text does not.
        if (e.type == TIFF_ASCII)
            e.bytes.push_back(0);
        break;
    case TIFF_SHORT:
        if (!fits)
            fail("ERROR(load_tiff): Could not read short value.");
        e.values.resize(e.count);
        for (std::uint32_t i = 0; i < e.count; ++i) {
            std::uint16_t v = 0;
            if (!f.u16(v))
                fail("ERROR(load_tiff): Could not read short value.");
            e.values[i] = v;
        }
        break;
    case TIFF_LONG:
        if (!fits)
            fail("ERROR(load_tiff): Could not read long value.");
        e.values.resize(e.count);
        for (std::uint32_t i = 0; i < e.count; ++i)
            if (!f.u32(e.values[i]))
                fail("ERROR(load_tiff): Could not read long value.");
        break;
    case TIFF_RATIONAL:
        if (!fits)
            fail("ERROR(load_tiff): Could not read rational numerator value.");
        e.rationals.resize(e.count);
        for (std::uint32_t i = 0; i < e.count; ++i) {
            // Numerator first, then denominator, both unsigned. 2005 over 10 is kept as 200.0, not
            // 200.5.
            std::uint32_t num = 0, den = 0;
            if (!f.u32(num))
                fail("ERROR(load_tiff): Could not read rational numerator value.");
            if (!f.u32(den))
                fail("ERROR(load_tiff): Could not read rational denominator value.");
            if (den == 0)
                fail("ERROR(load_tiff): Rational value with 0 denominator.");
            // The integer quotient: stored scales were made with it.
            e.rationals[i] = static_cast<double>(num / den);
        }
        break;
    default: break;
    }
    if (!f.seek(static_cast<std::uint64_t>(back)))
        fail("ERROR(load_tiff): Could not go back to after value/offset.");
}

// Expects the file at position 0. Reads the header, then follows the chain of directories, loading
// the values of every entry with a known type, so that load_page needs the file only for the
// strips.
std::vector<TIFF_IFD> read_ifds(TiffFile& f)
{
    std::uint8_t order[2];
    if (!f.read(order, 2))
        fail("ERROR(load_tiff): Could not read byte order.");
    if (order[0] == 'I' && order[1] == 'I')
        f.little = true;
    else if (order[0] == 'M' && order[1] == 'M')
        f.little = false;
    else
        fail("ERROR(load_tiff): Invalid byte order.");
    std::uint16_t constant = 0;
    if (!f.u16(constant))
        fail("ERROR(load_tiff): Could not read constant.");
    // Also confirms the byte order: read the wrong way round, 42 would come out as 10752.
    if (constant != 42)
        fail("ERROR(load_tiff): Invalid constant.");
    std::uint32_t offset = 0;
    if (!f.u32(offset))
        fail("ERROR(load_tiff): Could not read IFD offset.");
    std::vector<TIFF_IFD> ifds;
    // Offsets already visited. Without them a chain that loops would never end.
    std::set<std::uint32_t> seen;
    // A chain that comes back to an IFD already read ends there.
    while (offset != 0 && seen.insert(offset).second) {
        ifds.emplace_back();
        if (!f.seek(offset))
            fail("ERROR(load_tiff): Could not offset to IFD.");
        std::uint16_t entries = 0;
        if (!f.u16(entries))
            fail("ERROR(load_tiff): Could not read number of IFD entries.");
        for (unsigned i = 0; i < entries; ++i) {
            TIFF_ENTRY e;
            std::uint32_t skip = 0;
            if (!f.u16(e.tag))
                fail("ERROR(load_tiff): Could not read IFD tag number.");
            if (!f.u16(e.type))
                fail("ERROR(load_tiff): Could not read IFD data type.");
            if (!f.u32(e.count))
                fail("ERROR(load_tiff): Could not read IFD count.");
            // An unknown type is dropped, but its value field must still be consumed, or the next
            // entry would be read four bytes too early.
            if (e.type == 0 || e.type > TIFF_RATIONAL) {
                if (!f.u32(skip))
                    fail("ERROR(load_tiff): Could not read IFD offset.");
                continue;
            }
            read_entry_values(f, e);
            ifds.back().entries.push_back(std::move(e));
        }
        // The offset of the next directory follows the last entry directly; 0 ends the chain.
        if (!f.u32(offset))
            fail("ERROR(load_tiff): Could not read IFD offset.");
    }
    // Reached when the header's first offset is 0.
    if (ifds.empty())
        fail("ERROR(load_tiff): No IFD found.");
    return ifds;
}

// Swaps the half bytes, then pairs of bits, then neighbouring bits: 0x01 becomes 0x10, 0x40 and
// finally 0x80.
std::uint8_t reverse_bits(std::uint8_t b)
{
    b = static_cast<std::uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<std::uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return static_cast<std::uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

// The bytes of one strip (at most those the file holds), bit-reversed for
// FillOrder 2; pad extra zero bytes after them.
std::vector<std::uint8_t> read_strip(TiffFile& f, std::uint32_t offset, std::uint32_t count, bool reverse,
                                     unsigned pad = 1)
{
    if (!f.seek(offset))
        fail("ERROR(load_tiff): Could not go to offset.");
    // Cannot go below zero, as seek has already refused an offset beyond the file's size.
    const std::uint64_t available = static_cast<std::uint64_t>(f.size()) - offset;
    // A byte count running past the end of the file is cut, not refused: 500 bytes asked for with
    // 300 left gives 300.
    const std::size_t n = static_cast<std::size_t>(count < available ? count : available);
    std::vector<std::uint8_t> data;
    try {
        data.assign(n + pad, 0);
    } catch (const std::bad_alloc&) {
        fail("ERROR(load_tiff): Could not allocate memory for data.");
    }
    for (std::size_t got = 0; got < n;) {
        // Reads at most 1 GiB at a time, because TiffFile::read compares the length as an int.
        const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(n - got, 1u << 30));
        if (!f.read(data.data() + got, chunk))
            fail("ERROR(load_tiff): Could not read data.");
        got += chunk;
    }
    // Only the bytes from the file are turned round; the padding is zero either way.
    if (reverse)
        for (std::size_t i = 0; i < n; ++i)
            data[i] = reverse_bits(data[i]);
    data.resize(n + pad);
    return data;
}

// Flips data_bytes() bytes of each row. load_page uses it when photometric is 0, where a 0 bit
// means white, because the tiles take a 0 bit as black.
void invert_page(MONO_PAGE& page)
{
    const std::uint32_t n = page.data_bytes();
    for (std::uint32_t r = 0; r < page.height; ++r) {
        std::uint8_t* row = page.row(r);
        for (std::uint32_t i = 0; i < n; ++i)
            row[i] = static_cast<std::uint8_t>(~row[i]);
    }
}

// LZW with early change (codes grow one code before the table needs them).
class LzwDecoder {
public:
    explicit LzwDecoder(MONO_PAGE& page) : page_(page) {}
    // Decodes one strip into the page from the current output position on.
    void decode(const std::uint8_t* data, std::size_t size)
    {
        // Bit position, code width and table start afresh with every strip, while the output
        // position in row_ and col_ carries on from the strip before.
        std::size_t bitpos = 0;
        const std::uint64_t total_bits = static_cast<std::uint64_t>(size) * 8;
        int width = 9;
        // Codes 0..255 are single bytes, 256 clears the table and 257 ends the data, so 258 is the
        // first free entry.
        std::uint32_t next = 258;
        std::int32_t old = -1;
        for (;;) {
            if (bitpos + width > total_bits)
                return;  // the strip's data end without end-of-information
            // Codes are packed with the highest bit first and may cross byte borders.
            std::uint32_t code = 0;
            for (int i = 0; i < width; ++i, ++bitpos)
                code = code << 1 | ((data[bitpos / 8] >> (7 - bitpos % 8)) & 1);
            if (code == 256) {
                next = 258;
                width = 9;
                old = -1;
                continue;
            }
            if (code == 257)
                return;
            // The first code after a clear must be a plain byte. It adds no table entry, as there
            // is no earlier string to extend.
            if (old < 0) {
                if (code > 255)
                    fail("ERROR(load_tiff): Invalid LZW code.");
                if (!emit(code))
                    return;
                old = static_cast<std::int32_t>(code);
                continue;
            }
            // code may equal next, the entry about to be made; anything above it has no meaning
            // yet.
            if (code > next)
                fail("ERROR(load_tiff): Invalid LZW code.");
            // The tables hold 4096 entries, so writing another one would run past their end.
            if (next >= 4096)
                fail("ERROR(load_tiff): LZW code table full without Clear code.");
            std::uint8_t first;
            bool more;
            if (code < next) {
                more = emit(code);
                first = first_[code];
            } else {
                // The code names the entry still being built: the old string followed by its own
                // first byte. After a clear, 65 and then 258 write one byte 65 and then two more.
                first = first_[old];
                more = emit(static_cast<std::uint32_t>(old)) && put(first);
            }
            // The new entry is the previous string plus the first byte of the current one, stored
            // as a link to the previous code and one byte.
            prefix_[next] = static_cast<std::uint32_t>(old);
            suffix_[next] = first;
            first_[next] = first_[old];
            ++next;
            // The width grows one entry early: once next is 511 codes are read with 10 bits,
            // although 511 itself would still fit in 9.
            if (next == 511)
                width = 10;
            else if (next == 1023)
                width = 11;
            else if (next == 2047)
                width = 12;
            old = static_cast<std::int32_t>(code);
            if (!more)
                return;  // the page is full
        }
    }
    // Must run once before the first decode. Only the single-byte entries need filling, since
    // decode writes each higher entry before it accepts a code that refers to it.
    void init()
    {
        for (std::uint32_t i = 0; i < 256; ++i) {
            suffix_[i] = static_cast<std::uint8_t>(i);
            first_[i] = static_cast<std::uint8_t>(i);
        }
    }

private:
    // Writes code's string; false once the page is full.
    bool emit(std::uint32_t code)
    {
        // Following the prefix links yields the string from its last byte to its first, so it is
        // gathered on the stack and written in reverse. The length test keeps the walk within the
        // stack.
        std::uint32_t n = 0;
        for (std::uint32_t c = code; n < sizeof stack_; c = prefix_[c]) {
            stack_[n++] = suffix_[c];
            if (c < 256)
                break;
        }
        while (n > 0)
            if (!put(stack_[--n]))
                return false;
        return true;
    }
    // Stores one byte and moves to the next row after data_bytes() of them. Returning false when
    // no row is left is what stops decode on a full page.
    bool put(std::uint8_t b)
    {
        if (row_ >= page_.height)
            return false;
        page_.row(row_)[col_] = b;
        if (++col_ == page_.data_bytes()) {
            col_ = 0;
            ++row_;
        }
        return true;
    }

    MONO_PAGE& page_;
    // Next byte to write, kept between strips, so one decoder must serve a whole page.
    std::uint32_t row_ = 0, col_ = 0;
    // For each code from 258 up, the code of the string without its last byte; suffix_ holds that
    // last byte.
    std::uint32_t prefix_[4096] = {};
    std::uint8_t suffix_[4096] = {};
    // First byte of each code's string, kept so that decode need not walk the chain to find it.
    std::uint8_t first_[4096] = {};
    std::uint8_t stack_[4096] = {};
};

struct Strips {
    std::vector<std::uint32_t> offsets, counts;
    std::uint32_t rows_per_strip = 0;
};

// Checks the tags, decodes the strips into one page in memory, cuts that into tiles and only then
// fills in the record. Any refusal leaves through fail, and load_tiff clears up.
void load_page(TiffFile& f, const TIFF_IFD& ifd, PLAN_REC& rec)
{
    std::uint32_t width = 0, height = 0, compression = 1, photometric = 0, fill = 1, orientation = 1,
                  rows = 0, unit = 2;
    if (!tiff_getvalue(ifd, 256, width, false, 0))
        fail("ERROR(load_tiff): Could not find ImageWidth.");
    if (!tiff_getvalue(ifd, 257, height, false, 0))
        fail("ERROR(load_tiff): Could not find ImageLength.");
    tiff_getvalue(ifd, 259, compression, true, 1);
    if (!tiff_getvalue(ifd, 262, photometric, false, 0))
        fail("ERROR(load_tiff): Could not find PhotometricInterpretation.");
    tiff_getvalue(ifd, 266, fill, true, 1);
    tiff_getvalue(ifd, 274, orientation, true, 1);
    tiff_getvalue(ifd, 278, rows, true, height);
    // A missing, zero or too large value means one strip for the whole page, and the division
    // below gets no zero unless height is 0 too.
    if (rows == 0 || rows > height)
        rows = height;
    tiff_getvalue(ifd, 296, unit, true, 2);
    if (unit != 2 && unit != 3)
        fail("ERROR(load_tiff): Invalid ResolutionUnit.");
    const double xres = tiff_getrational(ifd, 282);
    // 0 stands for missing or of the wrong type. A value below one also ends here, as rationals
    // are cut to whole numbers.
    if (xres == 0.0)
        fail("ERROR(load_tiff): Could not find XResolution.");
    const double yres = tiff_getrational(ifd, 283);
    if (yres == 0.0)
        fail("ERROR(load_tiff): Could not find YResolution.");
    // Rounds up, with 1ull widening the sum to 64 bits: height 100 at 32 rows a strip gives 131 /
    // 32 = 4 strips.
    const std::uint32_t strip_count = rows == 0 ? 0 : static_cast<std::uint32_t>((height + (rows - 1ull)) / rows);
    const TIFF_ENTRY* offsets = tiff_getarray(ifd, 273);
    // More entries than strips are accepted and the extra ones ignored. Fewer are refused, so the
    // loops below can index by strip number.
    if (!offsets || offsets->values.size() < strip_count)
        fail("ERROR(load_tiff): Could not find StripOffsets.");
    const TIFF_ENTRY* counts = tiff_getarray(ifd, 279);
    if (!counts || counts->values.size() < strip_count)
        fail("ERROR(load_tiff): Could not find StripByteCounts.");

    // The sample size is looked up only for the methods whose checks below use it.
    const bool needs_bits = compression == 1 || compression == 5 || compression == 32773;
    std::uint32_t bits = 1, predictor = 1;
    if (needs_bits)
        tiff_getvalue(ifd, 258, bits, true, 1);
    if (compression == 5)
        tiff_getvalue(ifd, 317, predictor, true, 1);
    // Unsupported kinds are turned down here, before memory for the page is asked for.
    switch (compression) {
    case 1:
        if (fill != 1 && fill != 2)
            fail("ERROR(load_tiff): Invalid FillOrder.");
        if (bits != 1)
            fail("ERROR(load_tiff): Uncompressed non-Bilevel not supported.");
        break;
    case 2:
    case 4:
        if (fill != 1 && fill != 2)
            fail("ERROR(load_tiff): Invalid FillOrder.");
        break;
    case 3: fail("ERROR(load_tiff): CCITT Group 3 (2d) Fax compression not supported.");
    case 5:
        if (bits != 1)
            fail("ERROR(load_tiff): LZW non-Bilevel not supported.");
        if (predictor != 1)
            fail("ERROR(load_tiff): LZW with Predictor not supported.");
        break;
    case 6: fail("ERROR(load_tiff): JPEG compression not supported.");
    case 32773:
        if (fill != 1)
            fail("ERROR(load_tiff): Invalid FillOrder.");
        if (bits != 1)
            fail("ERROR(load_tiff): PackBits non-Bilevel compression not supported.");
        break;
    default: fail("ERROR(load_tiff): Unknown compression not supported.");
    }

    MONO_PAGE page;
    // The limit keeps both sizes within the signed 32-bit fields of the record. An empty page is
    // refused with the same message.
    if (width == 0 || height == 0 || width > 0x7FFFFFFEu || height > 0x7FFFFFFEu || !page.allocate(width, height))
        fail("ERROR(load_tiff): Could not allocate memory for bitmap bytes.");
    const bool reverse = fill == 2;
    const std::uint32_t data_bytes = page.data_bytes();
    bool unrecognised = false;
    if (compression == 1) {
        std::uint32_t row = 0;
        for (std::uint32_t s = 0; s < strip_count && row < height; ++s) {
            const std::vector<std::uint8_t> data = read_strip(f, offsets->values[s], counts->values[s], reverse, 0);
            // Rows are counted through the data, not taken from the strip's number, so each strip
            // goes on where the last one ended and starts on a new row.
            for (std::size_t at = 0; at < data.size() && row < height; at += data_bytes, ++row) {
                // A strip that ends inside a row fills only the start of that row.
                const std::size_t n = std::min<std::size_t>(data_bytes, data.size() - at);
                std::memcpy(page.row(row), data.data() + at, n);
            }
        }
        if (photometric == 0)
            invert_page(page);
    } else if (compression == 2 || compression == 4) {
        // Here photometric picks which runs are painted, so these two methods need no invert_page
        // afterwards.
        const PAINT_RUNS paint = photometric == 0 ? PAINT_BLACK_CODED : photometric == 1 ? PAINT_WHITE_CODED : PAINT_NONE;
        std::uint32_t row = 0;
        for (std::uint32_t s = 0; s < strip_count; ++s) {
            const std::vector<std::uint8_t> data = read_strip(f, offsets->values[s], counts->values[s], reverse);
            DECODE_RESULT r;
            if (compression == 2) {
                // No row is left, so further strips are not read.
                if (row >= height)
                    break;
                r = decode_modhuffman(data.data(), data.size() - 1, page, row, paint);
            } else {
                // Each strip is placed by its number: strip 3 with 32 rows a strip starts at row
                // 96. The product is taken in 64 bits so that it cannot wrap before the test
                // against height.
                const std::uint64_t first = static_cast<std::uint64_t>(s) * rows;
                if (first >= height)
                    break;
                // The last byte of data is the zero padding from read_strip, left out of the
                // length passed on.
                r = decode_group4(data.data(), data.size() - 1, page, static_cast<std::uint32_t>(first), paint);
            }
            if (r == DECODE_RUN_TOO_LONG)
                fail("ERROR(load_tiff): Run length is greater than ImageWidth.");
            // Not a failure: decoding stops, the rows so far are kept, and the user is warned
            // below.
            if (r == DECODE_UNRECOGNISED) {
                unrecognised = true;
                break;
            }
        }
    } else if (compression == 5) {
        std::unique_ptr<LzwDecoder> lzw;
        try {
            lzw = std::make_unique<LzwDecoder>(page);
        } catch (const std::bad_alloc&) {
            fail("ERROR(lzw_init_decompression): Could not allocate memory!");
        }
        // One decoder for the whole page, since it remembers where the previous strip stopped
        // writing.
        lzw->init();
        for (std::uint32_t s = 0; s < strip_count; ++s) {
            const std::vector<std::uint8_t> data = read_strip(f, offsets->values[s], counts->values[s], false, 3);
            lzw->decode(data.data(), data.size() - 3);
        }
        if (photometric == 0)
            invert_page(page);
    } else {
        std::uint32_t row = 0;
        for (std::uint32_t s = 0; s < strip_count && row < height; ++s) {
            const std::vector<std::uint8_t> data = read_strip(f, offsets->values[s], counts->values[s], false, 0);
            std::size_t at = 0;
            while (at < data.size() && row < height) {
                std::uint8_t* out = page.row(row);
                std::uint32_t filled = 0;
                while (at < data.size() && filled < data_bytes) {
                    // Read as signed: 0..127 announces n + 1 bytes to copy, -1..-127 one byte to
                    // repeat 1 - n times, and -128 is skipped. So 0x02 copies three bytes and
                    // 0xFE, which is -2, repeats the next one three times.
                    const int n = static_cast<std::int8_t>(data[at++]);
                    if (n >= 0) {
                        // A literal run past the row is cut at the row's end.
                        const std::size_t len = std::min<std::size_t>(n + 1, data.size() - at);
                        const std::size_t keep = std::min<std::size_t>(len, data_bytes - filled);
                        std::memcpy(out + filled, data.data() + at, keep);
                        // Moves over the whole run even when part of it was cut, so that the next
                        // count byte is found in the right place.
                        at += len;
                        filled += static_cast<std::uint32_t>(keep);
                    } else if (n != -128) {
                        // The data ended after the count byte, with nothing left to repeat.
                        if (at >= data.size())
                            break;
                        const std::uint8_t b = data[at++];
                        // A repeat is cut at the row's end as well; the rest is dropped and not
                        // carried into the next row.
                        const std::uint32_t keep = std::min<std::uint32_t>(1 - n, data_bytes - filled);
                        std::memset(out + filled, b, keep);
                        filled += keep;
                    }
                }
                ++row;
            }
        }
        // Done once after the last strip, as it flips the whole page.
        if (photometric == 0)
            invert_page(page);
    }
    if (unrecognised)
        show_message("WARNING: Plan image was imported only up until unrecognized Huffman code.");
    switch (plan_maketiles(page, rec.tiles)) {
    case 0: break;
    case 1: fail("ERROR(load_tiff): Could not allocate bitmap list memory.");
    case 2: fail("ERROR(load_tiff): Could not allocate bitmap memory.");
    default: fail("ERROR(load_tiff): Could not create bitmap.");
    }
    // Set only after the tiles exist, so a failure above cannot leave the record marked as loaded.
    rec.loaded = 1;
    rec.orientation_normal = orientation == 1 ? 1 : 0;
    rec.width = static_cast<std::int32_t>(width);
    rec.height = static_cast<std::int32_t>(height);
    // Unit 3 counts dots per centimetre, which the factor turns into dots per inch: 118 becomes
    // about 299.72. Unit 2 is per inch already.
    const double factor = unit == 3 ? 2.540005083 : 1.0;
    rec.x_dpi = xres * factor;
    rec.y_dpi = yres * factor;
}

}  // namespace

// Returns 1 with the record filled, or 0 after showing a message. A file that cannot be opened
// leaves the record as it was; any later failure leaves it reset, without tiles and not loaded.
int load_tiff(const char* path, int page, PLAN_REC* rec)
{
    Handle file;
    file.fd = retry_open(path, OPEN_READ);
    if (file.fd < 0) {
        const std::string text = std::string("ERROR(load_tiff): The following file could not be opened:\n") + path;
        show_message(text.c_str());
        return 0;
    }
    plan_resetrecord(*rec);
    try {
        // Seeking to the end gives the size that bounds all later offsets. The position must then
        // return to 0, where read_ifds starts.
        const long size = retry_lseek(file.fd, 0, SEEK_END);
        if (size < 0 || retry_lseek(file.fd, 0, SEEK_SET) != 0)
            fail("ERROR(load_tiff): Could not read byte order.");
        TiffFile f(file.fd, size);
        const std::vector<TIFF_IFD> ifds = read_ifds(f);
        rec->page_count = static_cast<std::int32_t>(ifds.size());
        rec->multi_page = ifds.size() >= 2 ? 1 : 0;
        // Pages count from 1 and are forced into range: of three pages, 0 gives the first and 9
        // the third. read_ifds returns at least one directory, so the index below is valid.
        rec->page = page < 1 ? 1 : page > rec->page_count ? rec->page_count : page;
        load_page(f, ifds[static_cast<std::size_t>(rec->page - 1)], *rec);
    } catch (const TiffFail& failure) {
        // Tiles may already be in the record when a later step fails, so they are removed before
        // the message is shown.
        rec->tiles.clear();
        rec->loaded = 0;
        show_message(failure.message);
        return 0;
    } catch (const std::bad_alloc&) {
        // Catches memory running out where no closer handler turned it into its own message, for
        // instance while the directory entries are read.
        rec->tiles.clear();
        rec->loaded = 0;
        show_message("ERROR(load_tiff): Could not allocate memory for IFD info.");
        return 0;
    }
    // These fields are filled only after a successful load. The angle starts at 0 because the
    // tiles are as the file holds them.
    rec->path = path;
    rec->rotation_angle = 0.0;
    rec->invert_colors = program_settings().importplan_invertcolors;
    rec->scale_factor = plan_import_scalefactor();
    return 1;
}
