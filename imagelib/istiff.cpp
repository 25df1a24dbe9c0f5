/*
 * Reads pictures from TIFF data with libtiff, which reaches a CISIO source through the client
 * procedures at the top. ISTIFFOpen makes a handle set to one directory; open_for_read adds the
 * flags and the depth, and ISTIFFRead picks a reader by that depth. The bilevel, palette and
 * 16-bit readers share read_oriented, which lets read_rows decode strips or tiles and then turns,
 * mirrors and flips the result. Colour at 24 or 32 bits goes through read_rgba, which first tries
 * to copy plain RGB strips directly and otherwise has libtiff build RGBA pixels. Failures travel
 * as numbers in ctx.code, and a picture can be handed out together with code 20 when parts of it
 * could not be read.
 */
#include "imagelib/istiff.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "imagelib/isdib.h"
#include "imagelib/isjpeg.h"
#include "imagelib/ispixels.h"

namespace ImgSource {

namespace {

// ---- Client procedures: libtiff reads the data source through these ------------

CISIO* source_of(thandle_t handle) { return static_cast<CISTIFFHandle*>(handle)->source; }

// The source takes a 32-bit count, so a larger request is cut to 0x7FFFFFFF and libtiff sees a
// short read. The catch-all is needed because a C++ exception must not pass through libtiff's C
// frames; -1 is the error value instead.
extern "C" tmsize_t tiff_read(thandle_t handle, void* buffer, tmsize_t size)
{
    try {
        if (size <= 0)
            return 0;
        const auto n = static_cast<std::uint32_t>(std::min<tmsize_t>(size, 0x7FFFFFFF));
        return static_cast<tmsize_t>(source_of(handle)->read(buffer, n));
    } catch (...) {
        return -1;
    }
}

// The source reports a write as done or not done, so the result is the whole size or 0, with no
// partial count. A size above 0x7FFFFFFF is refused, not split.
extern "C" tmsize_t tiff_write(thandle_t handle, void* buffer, tmsize_t size)
{
    try {
        if (size <= 0 || size > 0x7FFFFFFF)
            return 0;
        return source_of(handle)->write(buffer, static_cast<std::uint32_t>(size)) ? size : 0;
    } catch (...) {
        return 0;
    }
}

// Offsets arrive unsigned but may stand for negative relative moves: 0xFFFFFFFFFFFFFFFC becomes -4
// after the cast. The source seeks in signed 32-bit positions, so anything outside that range
// gives the error value. The position returned is the one the source itself reports after the
// move.
extern "C" toff_t tiff_seek(thandle_t handle, toff_t offset, int whence)
{
    try {
        const auto signed_offset = static_cast<std::int64_t>(offset);
        std::int32_t at = 0;
        if (signed_offset < INT32_MIN || signed_offset > INT32_MAX ||
            !source_of(handle)->seek(static_cast<std::int32_t>(signed_offset), whence) ||
            !source_of(handle)->tell(at) || at < 0)
            return static_cast<toff_t>(-1);
        return static_cast<toff_t>(at);
    } catch (...) {
        return static_cast<toff_t>(-1);
    }
}

extern "C" int tiff_close(thandle_t) { return 0; }  // the caller keeps the source

// A failed query, a negative size and an empty source all come back as 0.
extern "C" toff_t tiff_size(thandle_t handle)
{
    try {
        std::int32_t size = 0;
        return source_of(handle)->size(size) && size > 0 ? static_cast<toff_t>(size) : 0;
    } catch (...) {
        return 0;
    }
}

// Returning 0 declines memory mapping, so libtiff falls back on the read and seek procedures and
// the unmap procedure has nothing to undo.
extern "C" int tiff_map(thandle_t, void**, toff_t*) { return 0; }
extern "C" void tiff_unmap(thandle_t, void*, toff_t) {}

// ---- Messages --------------------------------------------------------------------

void log_tiff(const char* prefix, const char* format, va_list args, std::int32_t kind) noexcept
{
    // Longer messages are cut to 1024 characters and the terminator. A null format logs just the
    // prefix.
    char text[1025];
    std::vsnprintf(text, sizeof text, format ? format : "", args);
    // Building the string can throw, and the callers are run by libtiff's C code, so a message
    // that cannot be logged is dropped.
    try {
        ISLogAdd(std::string(prefix) + text + "\n", 20, kind);
    } catch (...) {
    }
}

// A non-zero return tells libtiff that the message has been dealt with, so it does not also go to
// the global handler and get logged twice.
extern "C" int tiff_error_handler(TIFF*, void*, const char*, const char* format, va_list args)
{
    log_tiff("LibTiff Error: ", format, args, kISLogError);
    return 1;
}

extern "C" int tiff_warning_handler(TIFF*, void*, const char*, const char* format, va_list args)
{
    log_tiff("LibTiff Warning: ", format, args, kISLogWarning);
    return 1;
}

// Messages libtiff gives without a handle (none are expected from a read).
extern "C" void tiff_global_error(const char*, const char* format, va_list args)
{
    log_tiff("LibTiff Error: ", format, args, kISLogError);
}

extern "C" void tiff_global_warning(const char*, const char* format, va_list args)
{
    log_tiff("LibTiff Warning: ", format, args, kISLogWarning);
}

// ---- The tag extender: fields libtiff would warn about -----------------------------

char kExifName[] = "EXIF Offset";
char kAnnotationsName[] = "baAnnotations";
char kPixelScaleName[] = "GeoPixelScale";
char kIntergraphName[] = "Intergraph TransformationMatrix";
char kTransformName[] = "GeoTransformationMatrix";
char kTiePointsName[] = "GeoTiePoints";
char kKeysName[] = "GeoKeyDirectory";
char kDoublesName[] = "GeoDoubleParams";
char kAsciiName[] = "GeoASCIIParams";

// The columns are tag, read count, write count, type, field bit, whether it may change after
// writing starts, whether a count is passed, and name. TIFF_VARIABLE2 gives a 32-bit count where
// TIFF_VARIABLE gives a 16-bit one, so baAnnotations may hold more than 65535 bytes. The names are
// writable arrays because TIFFFieldInfo keeps a plain char pointer.
const TIFFFieldInfo kExtraFields[] = {
    {34665, 1, 1, TIFF_LONG, FIELD_CUSTOM, 1, 0, kExifName},
    {32932, TIFF_VARIABLE2, TIFF_VARIABLE2, TIFF_BYTE, FIELD_CUSTOM, 1, 1, kAnnotationsName},
    {33550, TIFF_VARIABLE, TIFF_VARIABLE, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, kPixelScaleName},
    {33920, TIFF_VARIABLE, TIFF_VARIABLE, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, kIntergraphName},
    {34264, TIFF_VARIABLE, TIFF_VARIABLE, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, kTransformName},
    {33922, TIFF_VARIABLE, TIFF_VARIABLE, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, kTiePointsName},
    {34735, TIFF_VARIABLE, TIFF_VARIABLE, TIFF_SHORT, FIELD_CUSTOM, 1, 1, kKeysName},
    {34736, TIFF_VARIABLE, TIFF_VARIABLE, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, kDoublesName},
    {34737, TIFF_VARIABLE, TIFF_VARIABLE, TIFF_ASCII, FIELD_CUSTOM, 1, 0, kAsciiName},
};

// Set once in install_once, before ISTIFFOpen opens its first file, and just read after that.
TIFFExtendProc g_previous_extender = nullptr;

// libtiff calls this while it sets up a directory, so the fields are known before the tags are
// read. An extender that was registered earlier still gets its turn, or its fields would be lost.
extern "C" void tiff_tag_extender(TIFF* tif)
{
    TIFFMergeFieldInfo(tif, kExtraFields, sizeof kExtraFields / sizeof kExtraFields[0]);
    if (g_previous_extender)
        g_previous_extender(tif);
}

// libtiff's extender and handlers are global to the process, so they are set a single time even
// when threads open files together. A second run would fetch tiff_tag_extender as its own
// predecessor, and the extender would then call itself without end.
void install_once()
{
    static std::once_flag once;
    std::call_once(once, [] {
        g_previous_extender = TIFFSetTagExtender(tiff_tag_extender);
        TIFFSetErrorHandler(tiff_global_error);
        TIFFSetWarningHandler(tiff_global_warning);
    });
}

// ---- What the paths need to know of a directory -------------------------------------

struct TIFFInfo {
    // The initial values stand when a tag is absent and libtiff has no default for it, so a
    // directory without dimensions shows as 0 by 0.
    std::uint32_t width = 0, height = 0;
    std::uint16_t bits = 1, samples = 1, extra = 0, planar = PLANARCONFIG_CONTIG;
    std::uint16_t photometric = 0, compression = COMPRESSION_NONE, orientation = ORIENTATION_TOPLEFT;
    // Kept apart from the value because 0 is itself a valid photometric (min-is-white) and could
    // not be told from a missing tag.
    bool has_photometric = false;
    // May be 0 or more than the height; strip_rows and read_rows take both to mean one strip for
    // the whole picture.
    std::uint32_t rows_per_strip = 0;
    bool tiled = false;
    // Filled in for tiled directories and left 0 for stripped ones.
    std::uint32_t tile_width = 0, tile_height = 0;
};

// The Defaulted calls supply the TIFF default for a missing tag, while the plain ones leave the
// member as initialised. The fields are variadic arguments, so each member's type must match
// exactly what libtiff stores for that tag.
TIFFInfo read_info(TIFF* tif)
{
    TIFFInfo i;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &i.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &i.height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &i.bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &i.samples);
    // libtiff gives a count and a pointer to its own array of types. The count is all that is
    // kept, so nothing here depends on how long that array lives.
    std::uint16_t* extra_types = nullptr;
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &i.extra, &extra_types);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &i.planar);
    i.has_photometric = TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &i.photometric) == 1;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &i.compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &i.orientation);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &i.rows_per_strip);
    i.tiled = TIFFIsTiled(tif) != 0;
    if (i.tiled) {
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &i.tile_width);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &i.tile_height);
    }
    return i;
}

// The samples that carry colour, without alpha or other extras: 4 samples with 1 extra give 3. The
// comparison keeps the unsigned subtraction from wrapping when a file declares more extras than
// samples.
std::uint32_t colour_samples(const TIFFInfo& i) { return i.samples > i.extra ? i.samples - i.extra : 0u; }

bool ccitt(std::uint16_t compression)
{
    return compression == COMPRESSION_CCITTRLE || compression == COMPRESSION_CCITTFAX3 ||
           compression == COMPRESSION_CCITTFAX4 || compression == COMPRESSION_CCITTRLEW;
}

// The directory's resolution in pixels per metre (0 without one).
void dib_resolution(TIFF* tif, std::int32_t& x, std::int32_t& y)
{
    std::uint16_t unit = RESUNIT_INCH;
    float xres = 0.0f, yres = 0.0f;
    // Cleared first, so that each early return below means no resolution.
    x = y = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (!TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xres) || !TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yres))
        return;
    // TIFF units: 2 inch, 3 centimetre; as JFIF units one less.
    IS40_RESOLUTION res{xres, yres, unit >= 2 ? unit - 1u : 0u};
    // Written as negated comparisons so that NaN is refused as well. The upper bound keeps the
    // result inside a signed 32-bit value: 1e7 pixels per centimetre is 1e9 per metre, below
    // 2147483647.
    if (!(xres > 0.0f) || !(yres > 0.0f) || xres > 1e7f || yres > 1e7f || !ISConvertResolution(&res, kISResJFIF))
        return;
    // The fraction is dropped: 300 per inch is 11811.02 per metre and is stored as 11811.
    x = static_cast<std::int32_t>(res.x);
    y = static_cast<std::int32_t>(res.y);
}

// ---- Orientation -------------------------------------------------------------------

// What turns a top-down image in file order into the picture the tag
// describes: a clockwise or anticlockwise quarter turn, then a mirror, then
// a reversal of the rows (also for a bottom-up result).
struct TIFFOrientation {
    int turn = -1;  // ISRotate90 kind, or -1
    bool mirror = false;
    bool flip = false;
};

// Translates the orientation tag into the steps that read_oriented and read_rgba carry out in the
// order turn, mirror, flip. Turn kind 0 serves the tags that need a clockwise quarter turn and
// kind 2 the one that needs an anticlockwise turn. Tag values outside the known eight are treated
// as top-left.
TIFFOrientation orientation_for(std::uint16_t tag, bool ignore, bool bottom_up)
{
    TIFFOrientation o;
    switch (ignore ? ORIENTATION_TOPLEFT : tag) {
    case ORIENTATION_TOPRIGHT: o.mirror = true; break;
    case ORIENTATION_BOTRIGHT: o.mirror = o.flip = true; break;
    case ORIENTATION_BOTLEFT: o.flip = true; break;
    // This is a transposition: stored pixel (x, y) belongs at (y, x). The clockwise turn of a
    // picture h rows high puts it at (h - 1 - y, x), and the mirror then brings it to (y, x).
    case ORIENTATION_LEFTTOP:
        o.turn = 0;
        o.mirror = true;
        break;
    case ORIENTATION_RIGHTTOP: o.turn = 0; break;
    // The other diagonal: after the clockwise turn to (h - 1 - y, x), reversing the w rows gives
    // (h - 1 - y, w - 1 - x).
    case ORIENTATION_RIGHTBOT:
        o.turn = 0;
        o.flip = true;
        break;
    case ORIENTATION_LEFTBOT: o.turn = 2; break;
    default: break;
    }
    // Exclusive or: a bottom-up result needs one more reversal, and two reversals cancel. A
    // bottom-left file read as a DIB is thus copied in stored order, while a top-left one is
    // flipped.
    o.flip = o.flip != bottom_up;
    return o;
}

// How pixels are stored: bits (1 bit), bytes (n bytes) or 16-bit samples
// (n samples).
enum class PixelKind { Bits, Bytes, Samples16 };

// n is bytes a pixel for Bytes and samples a pixel for Samples16; row_bytes does not use it for
// Bits.
struct PixelFormat {
    PixelKind kind = PixelKind::Bytes;
    int n = 1;
    // Length of a row without padding, in 64 bits so that wide rows do not overflow. A width of 10
    // gives 2 bytes for Bits, 30 for Bytes with n = 3 and 60 for Samples16 with n = 3.
    std::uint64_t row_bytes(std::uint64_t width) const
    {
        return kind == PixelKind::Bits ? (width + 7) / 8
               : kind == PixelKind::Bytes ? width * static_cast<std::uint64_t>(n)
                                          : width * 2ull * static_cast<std::uint64_t>(n);
    }
};

// w and h are those of the source; the destination is h pixels wide and w rows high and must be a
// separate buffer of that shape. Strides come in as bytes, but the 16-bit routine takes them in
// samples, so both must be even for that kind.
bool turn_pixels(ISCallContext& ctx, const PixelFormat& f, const unsigned char* src, std::uint32_t w, std::uint32_t h,
                 std::uint64_t src_stride, unsigned char* dst, std::uint64_t dst_stride, int kind)
{
    const auto ss = static_cast<std::uint32_t>(src_stride), ds = static_cast<std::uint32_t>(dst_stride);
    switch (f.kind) {
    case PixelKind::Bits:
        // The turned picture has w rows. Each is cleared over its full stride, padding included,
        // before the bits are turned into it.
        for (std::uint32_t r = 0; r < w; ++r)
            std::memset(dst + r * dst_stride, 0, static_cast<std::size_t>(dst_stride));
        return ISRotate90_1(ctx, src, w, h, ss, dst, ds, kind);
    case PixelKind::Bytes: return ISRotate90(ctx, src, w, h, ss, dst, ds, f.n, kind);
    default:
        return ISRotate90_16(ctx, reinterpret_cast<const std::uint16_t*>(src), w, h, ss / 2,
                             reinterpret_cast<std::uint16_t*>(dst), ds / 2, f.n, kind);
    }
}

// Works in place on the picture as it stands after any turn, so w and h are the result's and not
// the file's. As in turn_pixels, the 16-bit stride is passed on in samples.
bool mirror_pixels(ISCallContext& ctx, const PixelFormat& f, unsigned char* buffer, std::uint32_t w, std::uint32_t h,
                   std::uint64_t stride)
{
    const auto s = static_cast<std::uint32_t>(stride);
    switch (f.kind) {
    case PixelKind::Bits: return ISMirror1(ctx, buffer, w, h, s);
    case PixelKind::Bytes: return ISMirror(ctx, buffer, w, h, s, f.n);
    default: return ISMirror16(ctx, reinterpret_cast<std::uint16_t*>(buffer), w, h, s / 2, f.n);
    }
}

// ---- Reading rows of stored pixels -----------------------------------------------------

// Copies `bits` bits from the start of `src` to `dst` at bit `at`.
void copy_bits(unsigned char* dst, std::uint64_t at, const unsigned char* src, std::uint64_t bits)
{
    // When the target starts on a byte boundary, whole bytes are copied and just the last partial
    // byte is merged.
    if (at % 8 == 0) {
        std::memcpy(dst + at / 8, src, static_cast<std::size_t>(bits / 8));
        if (bits % 8) {
            // Selects the leading bits of the last byte: 10 bits leave 2 over, and 0xFF00 >> 2 cut
            // to a byte is 0xC0. The other six bits of the target byte keep their value.
            const auto mask = static_cast<unsigned char>(0xFF00u >> (bits % 8));
            unsigned char& d = dst[(at + bits) / 8];
            d = static_cast<unsigned char>((d & ~mask) | (src[bits / 8] & mask));
        }
        return;
    }
    // Off a byte boundary the bits move one at a time, first bit highest. With at = 12 the first
    // goes to byte 1 under mask 0x08, and the bits around the copied range are not touched.
    for (std::uint64_t i = 0; i < bits; ++i) {
        const bool on = src[i / 8] & (0x80u >> (i % 8));
        unsigned char& d = dst[(at + i) / 8];
        const auto bit = static_cast<unsigned char>(0x80u >> ((at + i) % 8));
        d = static_cast<unsigned char>(on ? d | bit : d & ~bit);
    }
}

// Hands every row of the image, top-down, to sink(y, row) in the file's
// layout (samples of separate planes interleaved, whole bytes a sample
// only). A strip or tile that cannot be read is noted and left zero.
// False with 1 (memory), 14 (cancelled) or 28 (a layout it cannot join).
template <class Sink>
bool read_rows(ISCallContext& ctx, TIFF* tif, const TIFFInfo& info, bool& noted, Sink&& sink)
{
    // Separate planes are read one by one and joined per pixel; interleaved data counts as a
    // single plane that holds all the samples.
    const std::uint32_t planes = info.planar == PLANARCONFIG_SEPARATE ? info.samples : 1u;
    // Bits a pixel takes within one plane: 8-bit RGB gives 24 when interleaved and 8 when the
    // planes are separate.
    const std::uint64_t plane_bits = static_cast<std::uint64_t>(info.bits) * (planes > 1 ? 1u : info.samples);
    if (planes > 1 && info.bits % 8 != 0) {
        ctx.code = 28;
        return false;
    }
    // Stored rows end on a byte boundary, so 10 pixels of 1 bit take 2 bytes.
    const std::uint64_t plane_line = (plane_bits * info.width + 7) / 8;
    const std::uint64_t line = planes > 1 ? plane_line * planes : plane_line;
    CISInternalAllocator joined;
    if (planes > 1 && !joined.allocate(line)) {
        ctx.code = 1;
        return false;
    }
    std::vector<const unsigned char*> plane_rows(planes);
    // Expects plane_rows to point at the same row in each plane. A single plane goes to the sink
    // without a copy; otherwise the samples are woven together, so that planes RRR, GGG and BBB
    // arrive as RGBRGBRGB. The joined row is reused for the next one, so the sink must copy what
    // it wants to keep.
    auto deliver = [&](std::uint32_t y) {
        if (planes == 1)
            return sink(y, plane_rows[0]);
        const std::size_t bytes = info.bits / 8;
        unsigned char* out = joined.data();
        for (std::uint32_t x = 0; x < info.width; ++x)
            for (std::uint32_t p = 0; p < planes; ++p, out += bytes)
                std::memcpy(out, plane_rows[p] + static_cast<std::size_t>(x) * bytes, bytes);
        return sink(y, joined.data());
    };
    if (!info.tiled) {
        // libtiff's default for a missing rows-per-strip tag is the largest 32-bit value, and the
        // minimum turns that into one strip of the full height.
        const std::uint32_t rps = info.rows_per_strip == 0 ? info.height : std::min(info.rows_per_strip, info.height);
        // The larger of libtiff's strip size and the size worked out here, so that both the
        // decoded data and the rows addressed below fit.
        const std::uint64_t strip_bytes = std::max<std::uint64_t>(TIFFStripSize64(tif), plane_line * rps);
        CISInternalAllocator strips;
        // One strip of each plane is held at the same time, because joining a row needs the
        // samples of all planes.
        if (!strips.allocate(strip_bytes * planes)) {
            if (strip_bytes * planes > 0)
                TIFFError(TIFFFileName(tif), "No space for strip buffer");
            ctx.code = 1;
            return false;
        }
        for (std::uint32_t row = 0; row < info.height; row += rps) {
            // The last strip may be shorter: 100 rows at 32 a strip come as 32, 32, 32 and 4.
            const std::uint32_t n = std::min(rps, info.height - row);
            for (std::uint32_t p = 0; p < planes; ++p) {
                unsigned char* buffer = strips.data() + p * strip_bytes;
                const auto want = static_cast<tmsize_t>(plane_line * n);
                if (TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, row, static_cast<std::uint16_t>(p)), buffer,
                                         want) < 0)
                {
                    // A damaged strip does not end the read. The caller sees the flag and reports
                    // code 20 along with the picture.
                    noted = true;
                    std::memset(buffer, 0, static_cast<std::size_t>(want));
                }
            }
            for (std::uint32_t i = 0; i < n; ++i) {
                for (std::uint32_t p = 0; p < planes; ++p)
                    plane_rows[p] = strips.data() + p * strip_bytes + i * plane_line;
                if (!deliver(row + i))
                    return false;
            }
            if (!ISProgress(ctx, row + n, info.height))
                return false;
        }
        return true;
    }
    const std::uint32_t tw = info.tile_width, th = info.tile_height;
    // Both values are used as a divisor or a loop step below, so zero has to be refused first.
    if (tw == 0 || th == 0) {
        ctx.code = 20;
        return false;
    }
    const std::uint64_t tile_bytes = TIFFTileSize64(tif);
    const std::uint64_t tile_row = TIFFTileRowSize64(tif);
    // Rounded up, so a partly used tile at the right edge counts: a width of 100 with tiles of 32
    // needs 4.
    const std::uint64_t across = (static_cast<std::uint64_t>(info.width) + tw - 1) / tw;
    CISInternalAllocator tiles, lines;
    // A whole row of tiles is kept for all planes, since one picture row crosses each tile in it.
    // The check of tile_row against tile_bytes ensures that stepping through th rows stays within
    // a tile's share of the buffer.
    if (tile_bytes == 0 || tile_row * th > tile_bytes || !tiles.allocate(tile_bytes * across * planes) ||
        !lines.allocate(plane_line * planes))
    {
        if (tile_bytes > 0)
            TIFFError(TIFFFileName(tif), "No space for tile buffer");
        ctx.code = 1;
        return false;
    }
    for (std::uint32_t ty = 0; ty < info.height; ty += th) {
        for (std::uint64_t tx = 0; tx < across; ++tx)
            for (std::uint32_t p = 0; p < planes; ++p) {
                // The planes of one tile lie side by side: with 3 planes, tile 2 of plane 1 sits
                // in slot 2 * 3 + 1 = 7.
                unsigned char* buffer = tiles.data() + (tx * planes + p) * tile_bytes;
                if (TIFFReadTile(tif, buffer, static_cast<std::uint32_t>(tx * tw), ty, 0,
                                 static_cast<std::uint16_t>(p)) < 0)
                {
                    noted = true;
                    std::memset(buffer, 0, static_cast<std::size_t>(tile_bytes));
                }
            }
        const std::uint32_t n = std::min(th, info.height - ty);
        for (std::uint32_t i = 0; i < n; ++i) {
            for (std::uint32_t p = 0; p < planes; ++p) {
                unsigned char* out = lines.data() + p * plane_line;
                for (std::uint64_t tx = 0; tx < across; ++tx) {
                    // The last tile usually reaches past the picture: with a width of 100 and
                    // tiles of 32, tile 3 gives 100 - 96 = 4 columns and the rest is left out.
                    const std::uint64_t columns = std::min<std::uint64_t>(tw, info.width - tx * tw);
                    // Positions count in bits because a tile's width times its pixel size need not
                    // end on a byte boundary in the joined line.
                    copy_bits(out, tx * tw * plane_bits, tiles.data() + (tx * planes + p) * tile_bytes + i * tile_row,
                              columns * plane_bits);
                }
                plane_rows[p] = out;
            }
            if (!deliver(ty + i))
                return false;
        }
        if (!ISProgress(ctx, ty + n, info.height))
            return false;
    }
    return true;
}

// Allocates the result (`head` bytes, then the rows at `stride(width)`),
// reads the rows through `convert(y, stored row, result row)` and lays them
// out as `o` says. On success the pixels start at alloc.data() + head and
// width and height are those of the result.
template <class Stride, class Convert>
bool read_oriented(ISCallContext& ctx, TIFF* tif, const TIFFInfo& info, const PixelFormat& format,
                   const TIFFOrientation& o, Stride stride, std::uint64_t head, CISOutBufAllocator& alloc,
                   std::uint32_t& width, std::uint32_t& height, bool& noted, Convert convert)
{
    // A quarter turn swaps the sides, so the stride and the allocation must be worked out from the
    // result's width and not the file's.
    const bool turn = o.turn >= 0;
    width = turn ? info.height : info.width;
    height = turn ? info.width : info.height;
    const std::uint64_t out_stride = stride(width);
    if (!alloc.allocate(head + out_stride * height)) {
        ctx.code = 1;
        return false;
    }
    unsigned char* pixels = alloc.data() + head;
    CISInternalAllocator work;
    // With a turn, the converted rows first go to a work buffer without padding, because turning
    // cannot be done in place. Without one they are written directly at the result's stride and no
    // second buffer is needed.
    const std::uint64_t work_stride = turn ? format.row_bytes(info.width) : out_stride;
    if (turn && !work.allocate(work_stride * info.height)) {
        alloc.free();
        ctx.code = 1;
        return false;
    }
    unsigned char* target = turn ? work.data() : pixels;
    // The sink accepts each row, so a false result comes from read_rows itself or from a stop at
    // ISProgress, and the code is already set.
    const bool ok = read_rows(ctx, tif, info, noted, [&](std::uint32_t y, const unsigned char* stored) {
        convert(y, stored, target + y * work_stride);
        return true;
    });
    if (!ok) {
        alloc.free();
        return false;
    }
    // The steps report into a context of their own, which is checked once after the last of them.
    ISCallContext step;
    // The order must stay turn, mirror, flip, because orientation_for chose its steps for that
    // order. Mirror and flip use the result's width and height, which are those after the turn.
    if (turn)
        turn_pixels(step, format, work.data(), info.width, info.height, work_stride, pixels, out_stride, o.turn);
    if (o.mirror)
        mirror_pixels(step, format, pixels, width, height, out_stride);
    if (o.flip)
        ISFlipVertical(step, pixels, static_cast<std::uint32_t>(format.row_bytes(width)), height,
                       static_cast<std::uint32_t>(out_stride));
    if (step.code != 0) {
        alloc.free();
        ctx.code = step.code;
        return false;
    }
    return true;
}

// Rounds up to a multiple of 4: 5 becomes 8 and 8 stays 8.
std::uint64_t round4(std::uint64_t n) { return (n + 3) / 4 * 4; }

constexpr RGBQUAD kWhite{255, 255, 255, 0};
constexpr RGBQUAD kBlack{0, 0, 0, 0};

// ---- The four paths ---------------------------------------------------------------------

void* read_bilevel(ISCallContext& ctx, CISTIFFHandle& h, std::uint32_t* width_out, std::uint32_t* height_out,
                   RGBQUAD* palette)
{
    // Results use one fixed meaning: bit 0 is white and bit 1 is black, whatever the file does.
    // The palette written at the end says the same.
    TIFF* tif = h.tif;
    const TIFFInfo info = read_info(tif);
    const bool dib = h.flags & IS40_TIFF_DIB;
    if (info.bits != 1 || info.samples != 1) {
        ctx.code = 28;
        return nullptr;
    }
    if (!info.has_photometric && colour_samples(info) > 1) {
        ctx.code = 28;
        return nullptr;
    }
    // Without a photometric tag the compression decides: CCITT data is taken as min-is-white,
    // which matches the result already, and other data as min-is-black, which has to be inverted.
    const bool black_is_zero = info.has_photometric ? info.photometric == PHOTOMETRIC_MINISBLACK
                                                     : !ccitt(info.compression);
    const bool bottom_up = dib || (h.flags & IS40_TIFF_1BIT_BOTTOM_UP);
    const TIFFOrientation o = orientation_for(info.orientation, h.flags & IS40_TIFF_IGNORE_ORIENTATION, bottom_up);
    const bool pad = h.flags & IS40_TIFF_PAD_ROWS;
    auto stride = [&](std::uint64_t w) {
        const std::uint64_t bytes = dib ? ISDIBRowBytes(w, 1) : (w + 7) / 8;
        return pad ? round4(bytes) : bytes;
    };
    // The 8 bytes are the two RGBQUAD palette entries that follow the header.
    const std::uint64_t head = dib ? kISDIBHeaderSize + 8 : 0;
    const std::uint64_t bytes = (static_cast<std::uint64_t>(info.width) + 7) / 8;
    // Mask for the last byte of a stored row: a width of 10 gives 0xC0, which keeps two pixels,
    // and a multiple of 8 gives 0xFF.
    const auto tail = static_cast<unsigned char>(info.width % 8 ? 0xFF00u >> (info.width % 8) : 0xFFu);
    CISOutBufAllocator alloc;
    std::uint32_t w = 0, hgt = 0;
    bool noted = false;
    if (!read_oriented(ctx, tif, info, PixelFormat{PixelKind::Bits, 1}, o, stride, head, alloc, w, hgt, noted,
                       [&](std::uint32_t, const unsigned char* stored, unsigned char* row) {
                           std::memcpy(row, stored, static_cast<std::size_t>(bytes));
                           // Inverting also turns the unused bits at the end of the row into ones,
                           // so the tail mask has to come after it.
                           if (black_is_zero)
                               for (std::uint64_t i = 0; i < bytes; ++i)
                                   row[i] = static_cast<unsigned char>(~row[i]);
                           row[bytes - 1] &= tail;  // no stray bits after the last pixel
                       }))
        return nullptr;
    // A DIB carries its own palette, so the pointer is moved into the block and the caller's
    // palette is neither needed nor written.
    if (dib) {
        std::int32_t x = 0, y = 0;
        dib_resolution(tif, x, y);
        ISWriteDIBHeader(alloc.data(), w, hgt, 1, static_cast<std::uint32_t>(stride(w) * hgt), 2, x, y);
        palette = reinterpret_cast<RGBQUAD*>(alloc.data() + kISDIBHeaderSize);
    }
    palette[0] = kWhite;
    palette[1] = kBlack;
    // The picture is still returned; the code tells the caller that some strips or tiles were left
    // zero in the decoded data.
    if (noted)
        ctx.code = 20;
    *width_out = w;
    *height_out = hgt;
    return alloc.hand_out();
}

void* read_palette(ISCallContext& ctx, CISTIFFHandle& h, std::uint32_t* width_out, std::uint32_t* height_out,
                   RGBQUAD* caller_palette)
{
    TIFF* tif = h.tif;
    const TIFFInfo info = read_info(tif);
    const bool dib = h.flags & IS40_TIFF_DIB;
    const std::uint16_t ph = info.photometric;
    // Accepts one sample a pixel, at up to 8 bits, or at 16 bits when it is grey. RGB marked data
    // passes just below 8 bits, where it is then read through its colour map.
    if ((ph == PHOTOMETRIC_RGB && info.bits > 7) || ph == PHOTOMETRIC_SEPARATED || ph == PHOTOMETRIC_YCBCR ||
        ph == PHOTOMETRIC_LOGLUV || info.samples != 1 || (info.bits > 8 && info.bits != 16) ||
        (info.bits == 16 && ph != PHOTOMETRIC_MINISWHITE && ph != PHOTOMETRIC_MINISBLACK))
    {
        ctx.code = 28;
        return nullptr;
    }
    // Zeroed, so entries beyond the file's levels are black.
    RGBQUAD palette[256] = {};
    bool noted = false;
    std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    const bool grey = ph == PHOTOMETRIC_MINISWHITE || ph == PHOTOMETRIC_MINISBLACK;
    // A colour map wins over the grey ramp, even when the photometric says grey.
    if (info.bits <= 8 && TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue) && red && green && blue) {
        const std::uint32_t n = 1u << info.bits;
        // Some maps hold 8-bit values in their 16-bit entries. If no entry exceeds 255 the values
        // are used as they are, so 200 stays 200; otherwise the high byte is taken, so 0xFF00
        // becomes 255.
        bool wide = false;
        for (std::uint32_t i = 0; i < n; ++i)
            wide = wide || red[i] > 255 || green[i] > 255 || blue[i] > 255;
        // 16-bit maps keep their high byte, as libtiff's own RGBA reading
        // does, so that every path shows a file in the same colours.
        auto level = [&](std::uint16_t v) { return static_cast<BYTE>(wide ? v >> 8 : v); };
        for (std::uint32_t i = 0; i < n; ++i)
            palette[i] = RGBQUAD{level(blue[i]), level(green[i]), level(red[i]), 0};
    } else if (grey) {
        // As many evenly spaced greys as the samples have levels (16-bit
        // samples are brought to 8 bits below).
        const std::uint32_t levels = 1u << std::min<std::uint32_t>(info.bits, 8);
        // 4-bit samples get 16 entries and 8-bit ones 256. For min-is-white the ramp is reversed
        // and the pixel values stay as stored, so the inversion costs nothing per pixel.
        ISFillGreyPalette(palette, levels, 0);
        if (ph == PHOTOMETRIC_MINISWHITE)
            std::reverse(palette, palette + levels);
    } else {
        // There is neither a map nor a grey meaning, so the indices are returned with an all-black
        // palette and code 20.
        noted = true;
    }
    const TIFFOrientation o = orientation_for(info.orientation, h.flags & IS40_TIFF_IGNORE_ORIENTATION, dib);
    // DIB rows are multiples of 4 bytes; at one byte a pixel this is the same rounding as the pad
    // flag asks for.
    const bool pad = dib || (h.flags & IS40_TIFF_PAD_ROWS);
    auto stride = [&](std::uint64_t w) { return pad ? round4(w) : w; };
    const std::uint64_t head = dib ? kISDIBHeaderSize + sizeof palette : 0;
    CISOutBufAllocator alloc;
    std::uint32_t w = 0, hgt = 0;
    const int bits = info.bits;
    if (!read_oriented(ctx, tif, info, PixelFormat{PixelKind::Bytes, 1}, o, stride, head, alloc, w, hgt, noted,
                       [&](std::uint32_t, const unsigned char* stored, unsigned char* row) {
                           // Scales the full range onto 0 to 255: 65535 gives 255 and 32768 gives
                           // 127. The largest product, 65535 * 255, fits 32 bits. memcpy reads
                           // each sample without asking for an aligned address.
                           if (bits == 16) {
                               for (std::uint32_t x = 0; x < info.width; ++x) {
                                   std::uint16_t v;
                                   std::memcpy(&v, stored + 2 * static_cast<std::size_t>(x), 2);
                                   row[x] = static_cast<unsigned char>(v * 255u / 65535u);
                               }
                           } else {
                               // Spreads packed samples to one byte each, so that a pixel is an
                               // index into the palette. The context is a throwaway, so this
                               // step's code does not reach ctx.
                               ISCallContext quiet;
                               ISUnpackPixels(quiet, stored, row, info.width, 1, bits);
                           }
                       }))
        return nullptr;
    if (dib) {
        std::int32_t x = 0, y = 0;
        dib_resolution(tif, x, y);
        ISWriteDIBHeader(alloc.data(), w, hgt, 8, static_cast<std::uint32_t>(stride(w) * hgt), 256, x, y);
        std::memcpy(alloc.data() + kISDIBHeaderSize, palette, sizeof palette);
    } else {
        // Writes all 256 entries, so the caller's array must have room for them even when the file
        // has fewer levels.
        std::memcpy(caller_palette, palette, sizeof palette);
    }
    if (noted)
        ctx.code = 20;
    *width_out = w;
    *height_out = hgt;
    return alloc.hand_out();
}

// Returns the 16-bit samples unscaled, with no DIB form: dib_bits yields 1, 8, 24 or 32, so a DIB
// request does not lead here.
void* read_sixteen(ISCallContext& ctx, CISTIFFHandle& h, std::uint32_t* width_out, std::uint32_t* height_out)
{
    TIFF* tif = h.tif;
    const TIFFInfo info = read_info(tif);
    const std::uint32_t n = info.samples;
    // The depth asked for must match the file: 16 needs 1 sample, 48 needs 3 and 64 needs 4.
    // Nothing is converted between them.
    if (info.bits != 16 || (n != 1 && n != 3 && n != 4) || 16u * n != h.bits) {
        ctx.code = 28;
        return nullptr;
    }
    const bool pad = h.flags & IS40_TIFF_PAD_ROWS;
    // Here padded rows also switch the orientation off, so such a result stays in stored order.
    const bool ignore = h.flags & (IS40_TIFF_IGNORE_ORIENTATION | IS40_TIFF_16BIT_IGNORE_ORIENTATION | IS40_TIFF_PAD_ROWS);
    const TIFFOrientation o = orientation_for(info.orientation, ignore, false);
    const PixelFormat format{PixelKind::Samples16, static_cast<int>(n)};
    // A 16-bit row has an even length and rounding to 4 keeps it even, so halving the stride into
    // samples is exact.
    auto stride = [&](std::uint64_t w) { return pad ? round4(format.row_bytes(w)) : format.row_bytes(w); };
    const std::uint64_t row_bytes = format.row_bytes(info.width);
    CISOutBufAllocator alloc;
    std::uint32_t w = 0, hgt = 0;
    bool noted = false;
    if (!read_oriented(ctx, tif, info, format, o, stride, 0, alloc, w, hgt, noted,
                       [&](std::uint32_t, const unsigned char* stored, unsigned char* row) {
                           std::memcpy(row, stored, static_cast<std::size_t>(row_bytes));
                       }))
        return nullptr;
    // Done in place after the layout is final, hence with the result's width and stride. A single
    // sample has no red and blue to exchange.
    if ((h.flags & IS40_TIFF_SWAP_RB) && n >= 3) {
        ISCallContext quiet;
        ISSwapRB16(quiet, reinterpret_cast<std::uint16_t*>(alloc.data()), w, hgt,
                   static_cast<std::uint32_t>(stride(w) / 2), static_cast<int>(n));
    }
    if (noted)
        ctx.code = 20;
    *width_out = w;
    *height_out = hgt;
    return alloc.hand_out();
}

// libtiff's RGBA reading state, ended with the object.
struct RGBAImage {
    // TIFFRGBAImageEnd may run just for an image that was begun, so begun is set after
    // TIFFRGBAImageBegin succeeds. The destructor then covers each early return in between.
    TIFFRGBAImage image{};
    bool begun = false;
    ~RGBAImage()
    {
        if (begun)
            TIFFRGBAImageEnd(&image);
    }
};

// TIFFRGBAImageOK and TIFFRGBAImageBegin put their reason in the caller's buffer and not through
// the error handlers, so it is logged here in the same form.
void log_refusal(const char* text)
{
    ISLogAdd(std::string("LibTiff Error: ") + text + "\n", 20, kISLogError);
}

// The row length of a result at p bytes a pixel: a DIB's, padded or packed.
std::uint64_t result_row(const CISTIFFHandle& h, std::uint64_t width, std::uint32_t p)
{
    // Five pixels at 3 bytes are 15 bytes packed and 16 padded or in a DIB.
    return (h.flags & IS40_TIFF_DIB)        ? ISDIBRowBytes(width, p * 8)
           : (h.flags & IS40_TIFF_PAD_ROWS) ? round4(width * p)
                                            : width * p;
}

// The result block of `rows` rows of out_row bytes, after the DIB header
// where a DIB is made; false with code 1.
bool allocate_result(ISCallContext& ctx, const CISTIFFHandle& h, std::uint64_t out_row, std::uint32_t rows,
                     CISOutBufAllocator& alloc)
{
    const std::uint64_t head = (h.flags & IS40_TIFF_DIB) ? kISDIBHeaderSize : 0;
    if (alloc.allocate(head + out_row * rows))
        return true;
    ctx.code = 1;
    return false;
}

// The rows a strip holds.
std::uint32_t strip_rows(const TIFFInfo& info)
{
    // Clamping to the height gives the loops over strips a step that is not zero for a picture
    // with rows.
    return info.rows_per_strip == 0 || info.rows_per_strip > info.height ? info.height : info.rows_per_strip;
}

// Whether the picture is the common colour one, 8-bit red, green and blue
// interleaved in strips and not turned or mirrored, read at 24 bits: its
// rows can be taken from libtiff's decoded strips as they are.
bool straight_rgb(const CISTIFFHandle& h, const TIFFInfo& info, const TIFFOrientation& o)
{
    // A turn or mirror would need the whole picture in memory or a reordering within rows, so
    // those go the long way; a flip alone just changes the target row. Asking for 32 bits needs a
    // fourth byte that these strips do not have.
    if (h.bits == 32 || info.bits != 8 || info.samples != 3 || info.extra != 0 ||
        info.planar != PLANARCONFIG_CONTIG || !info.has_photometric || info.photometric != PHOTOMETRIC_RGB ||
        info.tiled || info.compression == COMPRESSION_OJPEG || o.turn >= 0 || o.mirror)
        return false;
    // libtiff's strip size must cover the rows at 3 bytes a pixel, otherwise the picture goes
    // through the RGBA path.
    return TIFFStripSize(h.tif) >= static_cast<tmsize_t>(3ull * info.width * strip_rows(info));
}

// Decodes the strips of a straight RGB picture, handing put(at, row) each
// stored row (3 bytes a pixel) with the row of the result it goes to (the
// orientation's flip applied). False with ctx.code set on failure.
template <class Put>
bool decode_rgb_strips(ISCallContext& ctx, TIFF* tif, const TIFFInfo& info, bool flip, Put put)
{
    const std::uint32_t w = info.width, hgt = info.height;
    const std::uint64_t in_row = 3ull * w;
    const std::uint32_t band = strip_rows(info);
    CISInternalAllocator strip;
    if (!strip.allocate(in_row * band)) {
        ctx.code = 1;
        return false;
    }
    for (std::uint32_t row = 0; row < hgt; row += band) {
        const std::uint32_t n = std::min(band, hgt - row);
        const tmsize_t want = static_cast<tmsize_t>(in_row * n);
        const tmsize_t got = TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, row, 0), strip.data(), want);
        // Stricter than read_rows: an unreadable strip ends the read, and no partial picture is
        // returned.
        if (got < 0) {
            ctx.code = 20;
            return false;
        }
        // The buffer is reused, so without this the end of a short strip would show rows of the
        // one before it.
        if (got < want)
            std::memset(strip.data() + got, 0, static_cast<std::size_t>(want - got));
        // With a flip in a picture of 100 rows, stored row 0 goes to result row 99 and row 99 to
        // row 0.
        for (std::uint32_t y = 0; y < n; ++y)
            put(flip ? hgt - 1 - (row + y) : row + y, strip.data() + y * in_row);
        if (!ISProgress(ctx, row + n, hgt))
            return false;
    }
    return true;
}

// A straight RGB picture (see straight_rgb): libtiff's decoded rows go
// straight into the result (blue first where asked), in the order the
// orientation gives, without the detour through RGBA pixels. Null with
// ctx.code 0 when the picture is not such a one.
void* read_rgb_rows(ISCallContext& ctx, CISTIFFHandle& h, const TIFFInfo& info, std::uint32_t* width_out,
                    std::uint32_t* height_out)
{
    const bool dib = h.flags & IS40_TIFF_DIB;
    const TIFFOrientation o = orientation_for(info.orientation, h.flags & IS40_TIFF_IGNORE_ORIENTATION, dib);
    if (!straight_rgb(h, info, o))
        return nullptr;
    const std::uint32_t w = info.width, hgt = info.height;
    const std::uint64_t in_row = 3ull * w;
    const std::uint64_t out_row = result_row(h, w, 3);
    const std::uint64_t head = dib ? kISDIBHeaderSize : 0;
    CISOutBufAllocator alloc;
    if (!allocate_result(ctx, h, out_row, hgt, alloc))
        return nullptr;
    // DIB pixels are blue first by definition, so the swap does not depend on the flag there.
    const bool swap = dib || (h.flags & IS40_TIFF_SWAP_RB);
    if (!decode_rgb_strips(ctx, h.tif, info, o.flip, [&](std::uint32_t at, const unsigned char* s) {
            unsigned char* d = alloc.data() + head + at * out_row;
            if (!swap) {
                std::memcpy(d, s, static_cast<std::size_t>(in_row));
                return;
            }
            for (std::uint32_t x = 0; x < w; ++x, s += 3, d += 3) {
                d[0] = s[2];
                d[1] = s[1];
                d[2] = s[0];
            }
        })) {
        alloc.free();
        return nullptr;
    }
    if (dib) {
        std::int32_t x = 0, y = 0;
        dib_resolution(h.tif, x, y);
        ISWriteDIBHeader(alloc.data(), w, hgt, 24, static_cast<std::uint32_t>(out_row * hgt), 0, x, y);
    }
    *width_out = w;
    *height_out = hgt;
    return alloc.hand_out();
}

// What read_rgba refuses before reading anything: false with the code set.
bool rgba_readable(ISCallContext& ctx, CISTIFFHandle& h, const TIFFInfo& info)
{
    char message[1024] = "";
    // For a DIB the question is put to libtiff before any work is done; other reads learn of an
    // unsupported layout from TIFFRGBAImageBegin.
    if ((h.flags & IS40_TIFF_DIB) && !TIFFRGBAImageOK(h.tif, message)) {
        log_refusal(message);
        ctx.code = 20;
        return false;
    }
    const std::uint64_t W = info.width, H = info.height;
    const std::uint32_t p = h.bits == 32 ? 4 : 3;
    const std::uint64_t row_bytes = result_row(h, W, p);
    // Refuse sizes that cannot be had before reading anything.
    if (W == 0 || H == 0 || W * H * 4 > kISMaxAlloc || row_bytes * H + kISDIBHeaderSize > kISMaxAlloc) {
        // An empty picture counts as bad data (20), and one whose raster or result would pass
        // kISMaxAlloc as a lack of memory (1).
        ctx.code = W == 0 || H == 0 ? 20 : 1;
        return false;
    }
    return true;
}

void* read_rgba(ISCallContext& ctx, CISTIFFHandle& h, std::uint32_t* width_out, std::uint32_t* height_out)
{
    TIFF* tif = h.tif;
    const TIFFInfo info = read_info(tif);
    const bool dib = h.flags & IS40_TIFF_DIB;
    char message[1024] = "";
    if (!rgba_readable(ctx, h, info))
        return nullptr;
    const std::uint64_t W = info.width, H = info.height;
    const std::uint32_t p = h.bits == 32 ? 4 : 3;
    // There are three outcomes: a finished picture, null with a code when the read failed, and
    // null with code 0 when the picture does not qualify and the RGBA path below must take over.
    if (void* rows = read_rgb_rows(ctx, h, info, width_out, height_out))
        return rows;
    if (ctx.code != 0)
        return nullptr;
    CISInternalAllocator raster;
    if (!raster.allocate(W * H * 4)) {
        ctx.code = 1;
        return nullptr;
    }
    {
        // The block ends libtiff's RGBA state before the pixels are turned and copied, as the
        // raster alone is needed from there on.
        RGBAImage img;
        // The 1 asks libtiff to stop at the first error and not to carry on with missing data.
        if (!TIFFRGBAImageBegin(&img.image, tif, 1, message)) {
            log_refusal(message);
            ctx.code = 20;
            return nullptr;
        }
        img.begun = true;
        // Rows as stored; the orientation is applied below.
        img.image.req_orientation = img.image.orientation;
        // Working in whole strips or tile rows lets each call start where a strip or tile starts,
        // so none is decoded twice, and gives ISProgress a chance between them.
        std::uint32_t band = info.tiled ? info.tile_height : info.rows_per_strip;
        if (band == 0 || band > H)
            band = static_cast<std::uint32_t>(H);
        for (std::uint32_t row = 0; row < H; row += band) {
            const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::uint64_t>(band, H - row));
            img.image.row_offset = static_cast<int>(row);
            img.image.col_offset = 0;
            // The raster is W pixels of 4 bytes a row without padding, so the band that begins at
            // row 10 lands at byte 10 * W * 4.
            if (!TIFFRGBAImageGet(&img.image, reinterpret_cast<std::uint32_t*>(raster.data() + row * W * 4),
                                  info.width, n))
            {
                ctx.code = 20;
                return nullptr;
            }
            if (!ISProgress(ctx, row + n, info.height))
                return nullptr;
        }
    }
    const TIFFOrientation o = orientation_for(info.orientation, h.flags & IS40_TIFF_IGNORE_ORIENTATION, dib);
    const bool turn = o.turn >= 0;
    const std::uint32_t w = turn ? info.height : info.width, hgt = turn ? info.width : info.height;
    const PixelFormat format{PixelKind::Bytes, 4};
    CISInternalAllocator turned;
    ISCallContext step;
    unsigned char* pixels = raster.data();
    // The turned copy goes to a second buffer of the same size, with rows of 4 * w bytes since w
    // is now the file's height.
    if (turn) {
        if (!turned.allocate(W * H * 4)) {
            ctx.code = 1;
            return nullptr;
        }
        turn_pixels(step, format, raster.data(), info.width, info.height, W * 4, turned.data(), 4ull * w,
                    o.turn);
        pixels = turned.data();
    }
    if (o.mirror)
        mirror_pixels(step, format, pixels, w, hgt, 4ull * w);
    if (o.flip)
        ISFlipVertical(step, pixels, 4 * w, hgt, 4 * w);
    // One check covers the turn, the mirror and the flip, which share this context.
    if (step.code != 0) {
        ctx.code = step.code;
        return nullptr;
    }
    const std::uint64_t out_row = result_row(h, w, p);
    const std::uint64_t head = dib ? kISDIBHeaderSize : 0;
    CISOutBufAllocator alloc;
    if (!allocate_result(ctx, h, out_row, hgt, alloc))
        return nullptr;
    const bool swap = dib || (h.flags & IS40_TIFF_SWAP_RB);
    for (std::uint32_t y = 0; y < hgt; ++y) {
        const unsigned char* s = pixels + static_cast<std::uint64_t>(y) * w * 4;
        unsigned char* d = alloc.data() + head + y * out_row;
        // libtiff packs red into the lowest byte of each 32-bit pixel, so on a little-endian
        // machine s[0] is red and s[3] is alpha. At 3 bytes a pixel the alpha is dropped.
        for (std::uint32_t x = 0; x < w; ++x, s += 4, d += p) {
            d[0] = swap ? s[2] : s[0];
            d[1] = s[1];
            d[2] = swap ? s[0] : s[2];
            if (p == 4)
                d[3] = s[3];
        }
    }
    if (dib) {
        std::int32_t x = 0, y = 0;
        dib_resolution(tif, x, y);
        ISWriteDIBHeader(alloc.data(), w, hgt, p * 8, static_cast<std::uint32_t>(out_row * hgt), 0, x, y);
    }
    *width_out = w;
    *height_out = hgt;
    return alloc.hand_out();
}

// The depth of a packed DIB of the directory.
std::uint32_t dib_bits(TIFF* tif)
{
    // Chooses the depth that open_for_read uses in place of the caller's when a DIB is wanted, so
    // its answer also decides which reader runs.
    const TIFFInfo i = read_info(tif);
    const std::uint32_t colours = colour_samples(i);
    if (i.bits == 1 && (i.planar != PLANARCONFIG_SEPARATE || colours < 2) && (i.has_photometric || colours == 1))
        return 1;
    // One sample of up to 8 bits becomes a palette index.
    if (i.bits <= 8 && i.samples == 1)
        return 8;
    // With several samples, or more than 16 bits, three samples give 24 and other counts 32, both
    // read through RGBA.
    if (i.bits > 16 || i.samples != 1)
        return i.samples == 3 ? 24 : 32;
    // What remains is a single sample of 9 to 16 bits: grey is brought to 8 bits, and anything
    // else goes through RGBA.
    return i.photometric == PHOTOMETRIC_MINISWHITE || i.photometric == PHOTOMETRIC_MINISBLACK ? 8 : 32;
}

}  // namespace

// Closing the TIFF leaves the source open, since tiff_close does nothing, and its owner can go on
// using it.
CISTIFFHandle::~CISTIFFHandle()
{
    if (tif)
        TIFFClose(tif);
}

// The handle keeps the source pointer and reads through it at each later call, so the source must
// outlive the handle. Each failure returns null with a code, and the unique_ptr closes whatever
// was opened by then.
std::unique_ptr<CISTIFFHandle> ISTIFFOpen(ISCallContext& ctx, CISIO* source, std::uint32_t directory)
{
    // Must come before the open, because libtiff reads the first directory there and needs the
    // extra fields by then.
    install_once();
    std::unique_ptr<CISTIFFHandle> h(new (std::nothrow) CISTIFFHandle);
    if (!h) {
        ctx.code = 1;
        return nullptr;
    }
    // libtiff calls the client procedures with this handle during the open itself, so the source
    // must be in place first.
    h->source = source;
    if (!source->rewind()) {
        ctx.code = 3;
        return nullptr;
    }
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) {
        ctx.code = 1;
        return nullptr;
    }
    TIFFOpenOptionsSetErrorHandlerExtR(options, tiff_error_handler, h.get());
    TIFFOpenOptionsSetWarningHandlerExtR(options, tiff_warning_handler, h.get());
    // Caps a single allocation inside libtiff, so that a damaged size field cannot ask for more
    // than this library would allocate itself.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(kISMaxAlloc));
    const std::string name = source->path();
    // The name serves for messages and is what TIFFFileName returns later; the data comes from the
    // procedures.
    h->tif = TIFFClientOpenExt(name.empty() ? "ISLib" : name.c_str(), "r", h.get(), tiff_read, tiff_write, tiff_seek,
                               tiff_close, tiff_size, tiff_map, tiff_unmap, options);
    // libtiff has taken over the settings by now, so the options go whether or not the open
    // succeeded.
    TIFFOpenOptionsFree(options);
    if (!h->tif) {
        ctx.code = 20;
        return nullptr;
    }
    // Directories count from 0, and asking for one the file does not have gives code 5.
    if (!TIFFSetDirectory(h->tif, directory)) {
        ctx.code = 5;
        return nullptr;
    }
    return h;
}

bool ISTIFFGetDims(ISCallContext& ctx, CISIO* source, std::uint32_t directory, std::uint32_t* width,
                   std::uint32_t* height, std::uint32_t* bits_per_pixel, IS40_RESOLUTION* resolution)
{
    ISInner inner;
    *width = *height = *bits_per_pixel = 0;
    // Outputs are cleared before the open, so a failed call leaves zeros and not old values. The
    // resolution is optional, unlike the other three.
    if (resolution)
        *resolution = IS40_RESOLUTION{};
    std::unique_ptr<CISTIFFHandle> h = ISTIFFOpen(ctx, source, directory);
    if (!h)
        return false;
    const TIFFInfo info = read_info(h->tif);
    *width = info.width;
    *height = info.height;
    *bits_per_pixel = static_cast<std::uint32_t>(info.samples) * info.bits;
    if (resolution) {
        // Read without defaults, unlike in dib_resolution, so a file that has no unit tag reports
        // 0 here and not inch.
        std::uint16_t unit = 0;
        float x = 0.0f, y = 0.0f;
        TIFFGetField(h->tif, TIFFTAG_RESOLUTIONUNIT, &unit);
        TIFFGetField(h->tif, TIFFTAG_XRESOLUTION, &x);
        TIFFGetField(h->tif, TIFFTAG_YRESOLUTION, &y);
        // Cuts to whole numbers, so 72.9 becomes 72. Negative values, NaN and anything from
        // 2147483647 up become 0, which also keeps the cast in range.
        auto whole = [](float v) {
            return v > 0.0f && v < 2147483647.0f ? static_cast<double>(static_cast<std::int64_t>(v)) : 0.0;
        };
        *resolution = IS40_RESOLUTION{whole(x), whole(y), unit};
    }
    return true;
}

namespace {

// Opens the directory for reading at `bits` (a DIB's own depth with
// IS40_TIFF_DIB); null with the code set when it is refused.
std::unique_ptr<CISTIFFHandle> open_for_read(ISCallContext& ctx, CISIO* source, std::uint32_t bits,
                                             std::uint32_t directory, std::uint32_t flags)
{
    std::unique_ptr<CISTIFFHandle> h = ISTIFFOpen(ctx, source, directory);
    if (!h)
        return nullptr;
    h->flags = flags;
    const TIFFInfo info = read_info(h->tif);
    // Checked before a pixel is decoded or a buffer is allocated.
    if (ISPictureTooLarge(ctx, info.width, info.height))
        return nullptr;
    if (flags & IS40_TIFF_DIB) {
        bits = dib_bits(h->tif);
        // For DIBs of these two depths the pad flag is refused as a bad argument.
        if ((bits == 1 || bits == 8) && (flags & IS40_TIFF_PAD_ROWS)) {
            ctx.code = 5;
            return nullptr;
        }
    }
    // ISTIFFRead chooses its reader by this value, and the readers compare or size their results
    // with it.
    h->bits = bits;
    return h;
}

// Decodes a plain RGB picture straight into a bitmap, with no DIB in between. A null result with
// through_dib true means the picture needs the DIB way; null with through_dib false means the read
// failed or was refused.
HBITMAP read_bitmap(ISCallContext& ctx, CISIO* source, bool& through_dib)
{
    ISInner inner;
    through_dib = false;
    // Opened as a DIB of directory 0, so that depth and size are judged by the same rules as a DIB
    // read of the file; the 24 is replaced by the directory's own depth.
    std::unique_ptr<CISTIFFHandle> h = open_for_read(ctx, source, 24, 0, IS40_TIFF_DIB);
    if (!h)
        return nullptr;
    const TIFFInfo info = read_info(h->tif);
    if (h->bits != 24) {
        through_dib = true;
        return nullptr;
    }
    if (!rgba_readable(ctx, *h, info))
        return nullptr;
    const TIFFOrientation o = orientation_for(info.orientation, false, true);
    ISBitmapRows rows;
    if (!straight_rgb(*h, info, o) || !rows.make(ctx, info.width, info.height)) {
        // An unsuitable picture leaves the code at 0 and asks for the DIB way, while a failure
        // that set a code is final.
        through_dib = ctx.code == 0;
        return nullptr;
    }
    // The bitmap is top-down where the DIB is bottom-up: the flip is undone.
    const std::uint32_t w = info.width, last = info.height - 1;
    // The flip was worked out for a bottom-up result: in a top-left file of 100 rows, stored row 0
    // arrives with at = 99 and goes to bitmap row 99 - 99 = 0.
    if (!decode_rgb_strips(ctx, h->tif, info, o.flip, [&](std::uint32_t at, const unsigned char* s) {
            std::uint32_t* d = rows.row(last - at);
            // Packs each pixel as 0x00RRGGBB, so the bytes 1, 2, 3 become 0x00010203.
            for (std::uint32_t x = 0; x < w; ++x, s += 3)
                d[x] = static_cast<std::uint32_t>(s[0]) << 16 | static_cast<std::uint32_t>(s[1]) << 8 | s[2];
        }))
        return nullptr;
    return rows.hand_out();
}

}  // namespace

HBITMAP ISReadTIFFBitmap(CISIO* source, bool& through_dib)
{
    // Set before ISEntry, so it has a value even when the source is refused and read_bitmap does
    // not run.
    through_dib = false;
    return ISEntry<HBITMAP>("IS40_ReadTIFF", nullptr, false, [&](ISThreadState&, ISCallContext& ctx) -> HBITMAP {
        if (!ISSourceReady(ctx, source))
            return nullptr;
        return read_bitmap(ctx, source, through_dib);
    });
}

void* ISTIFFRead(ISCallContext& ctx, CISIO* source, std::uint32_t* width, std::uint32_t* height, std::uint32_t bits,
                 RGBQUAD* palette, std::uint32_t directory, std::uint32_t flags)
{
    ISInner inner;
    std::unique_ptr<CISTIFFHandle> h = open_for_read(ctx, source, bits, directory, flags);
    if (!h)
        return nullptr;
    // Goes by the handle's depth and not the argument, since open_for_read replaces it for a DIB.
    // Depths 24 and 32 take the default branch.
    switch (h->bits) {
    case 1: return read_bilevel(ctx, *h, width, height, palette);
    case 8: return read_palette(ctx, *h, width, height, palette);
    case 16:
    case 48:
    case 64: return read_sixteen(ctx, *h, width, height);
    default: return read_rgba(ctx, *h, width, height);
    }
}

}  // namespace ImgSource

using namespace ImgSource;

BOOL IS40_GetTIFFDims(CISIO* source, std::uint32_t directory, std::uint32_t* width, std::uint32_t* height,
                      std::uint32_t* bits_per_pixel, IS40_RESOLUTION* resolution, std::uint32_t /*reserved*/)
{
    return ISEntry<BOOL>("IS40_GetTIFFDims", FALSE, false, [&](ISThreadState&, ISCallContext& ctx) -> BOOL {
        // The resolution may be null and is then not filled in; these three are written without a
        // check further down.
        if (!width || !height || !bits_per_pixel) {
            ctx.code = 5;
            return FALSE;
        }
        if (!ISSourceReady(ctx, source))
            return FALSE;
        return ISTIFFGetDims(ctx, source, directory, width, height, bits_per_pixel, resolution) ? TRUE : FALSE;
    });
}

void* IS40_ReadTIFF(CISIO* source, std::uint32_t* width, std::uint32_t* height, std::uint32_t bits,
                    RGBQUAD* palette, std::uint32_t directory, std::uint32_t flags)
{
    return ISEntry<void*>("IS40_ReadTIFF", nullptr, false, [&](ISThreadState&, ISCallContext& ctx) -> void* {
        if (!width || !height) {
            ctx.code = 5;
            return nullptr;
        }
        if (!ISSourceReady(ctx, source))
            return nullptr;
        // For a DIB the depth comes from the file and the palette goes into the block, so neither
        // argument is checked.
        if (!(flags & IS40_TIFF_DIB)) {
            const bool known = bits == 1 || bits == 8 || bits == 16 || bits == 24 || bits == 32 || bits == 48 ||
                               bits == 64;
            // Without a DIB the 1-bit reader writes 2 palette entries and the 8-bit reader 256
            // through this pointer, so it must not be null for those depths.
            if (!known || ((bits == 1 || bits == 8) && !palette)) {
                ctx.code = 5;
                return nullptr;
            }
        }
        return ISTIFFRead(ctx, source, width, height, bits, palette, directory, flags);
    });
}
