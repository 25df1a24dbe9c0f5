/*
 * Reads JPEG pictures from a CISIO through libjpeg, giving their dimensions, a pixel buffer (plain
 * or laid out as a DIB) or a bitmap. For pixels, ISJPGOpenDecoder reads the header, sets scale and
 * colour order and picks a conversion; rows then come one at a time from ISJPGReadRow, and
 * ISJPGCloseDecoder finishes or aborts libjpeg according to rows_complete. A fatal libjpeg error
 * jumps back into the small jpg_ wrapper that made the call, which returns false. C++ exceptions
 * carry refusals only as far as ISJPGOpenDecoder, and beyond it errors travel in ctx.code.
 */
#include "imagelib/isjpeg.h"

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "imagelib/isdib.h"
#include "imagelib/ispixels.h"

extern "C" {
#include <jerror.h>
#include <jpeglib.h>
}

namespace ImgSource {

namespace {

// Both the size of the input buffer and the most that src_fill reads at once, so the two cannot
// drift apart.
constexpr std::size_t kSourceBlock = 4096;

// ---- libjpeg's side: everything here is plain data, so a longjmp out of
// libjpeg never skips a destructor.

struct ISJPGErrorMgr {
    // Must stay the first member: libjpeg holds a pointer to it, which ISJPGErrorExit casts back
    // to the whole struct.
    jpeg_error_mgr pub;
    // Good only while the wrapper that set it is still running, which is why each wrapper calls
    // setjmp anew.
    std::jmp_buf jump;
};

struct ISJPGSourceMgr {
    // First for the same reason: cinfo->src points at it and the callbacks cast it back.
    jpeg_source_mgr pub;
    CISIO* source;
    // Asks src_term to give bytes that were read ahead but not used back to the source.
    bool seek_back;
    JOCTET* buffer;
    // True until a fill has succeeded; it tells an empty source from one that is cut short.
    bool start_of_file;
};

// Logs a fatal libjpeg message in the thread's error log (code 9, error).
void log_fatal(const char* message) noexcept
{
    // A C++ exception must not travel through libjpeg's C frames, so a failure to log is dropped.
    try {
        ISLogAdd(message, 9, kISLogError);
    } catch (...) {
    }
}

// libjpeg relies on this function not returning. The message code and its parameters stay in
// cinfo->err after the jump, so ISJPGOpenDecoder can format the same text again for its exception.
extern "C" void ISJPGErrorExit(j_common_ptr cinfo)
{
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
    log_fatal(message);
    std::longjmp(reinterpret_cast<ISJPGErrorMgr*>(cinfo->err)->jump, 1);
}

// Warnings go to the trace hook instead of standard error.
extern "C" void ISJPGOutputMessage(j_common_ptr cinfo)
{
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
    ISTrace("ISLib JPG Warning : %s\n", message);
}

extern "C" void src_init(j_decompress_ptr cinfo)
{
    reinterpret_cast<ISJPGSourceMgr*>(cinfo->src)->start_of_file = true;
}

extern "C" boolean src_fill(j_decompress_ptr cinfo)
{
    auto* src = reinterpret_cast<ISJPGSourceMgr*>(cinfo->src);
    std::uint32_t got = src->source->read(src->buffer, kSourceBlock);
    if (got == 0) {
        // Nothing at all on the first fill is fatal, and ERREXIT does not come back. Later on,
        // running out is only a warning and decoding goes on.
        if (src->start_of_file)
            ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        // An inserted end-of-image marker: a cut-short file decodes to its
        // full size with the rest filled in.
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        got = 2;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = got;
    src->start_of_file = false;
    // FALSE would ask libjpeg to suspend until more data comes; this source never does that.
    return TRUE;
}

// With 100 bytes buffered and a count of 5000, the loop drops the 100, fills and drops a full
// 4096, fills again, and the last 804 are skipped inside the buffer. Each src_fill supplies at
// least the two bytes of the end marker or jumps out, so the loop ends even when the count reaches
// past the end of the file.
extern "C" void src_skip(j_decompress_ptr cinfo, long count)
{
    auto* src = reinterpret_cast<ISJPGSourceMgr*>(cinfo->src);
    if (count <= 0)
        return;
    while (count > static_cast<long>(src->pub.bytes_in_buffer)) {
        count -= static_cast<long>(src->pub.bytes_in_buffer);
        src_fill(cinfo);
    }
    src->pub.next_input_byte += count;
    src->pub.bytes_in_buffer -= static_cast<std::size_t>(count);
}

// libjpeg calls this from jpeg_finish_decompress but not from an abort, so the source is moved
// back only after a complete decode. With 300 bytes left in the buffer it goes back 300, to just
// behind the last byte libjpeg used.
extern "C" void src_term(j_decompress_ptr cinfo)
{
    auto* src = reinterpret_cast<ISJPGSourceMgr*>(cinfo->src);
    if (src->seek_back && src->pub.bytes_in_buffer > 0)
        src->source->seek(-static_cast<std::int32_t>(src->pub.bytes_in_buffer), 1);
}

void ISJPGSetSource(j_decompress_ptr cinfo, CISIO* source, bool seek_back)
{
    if (!cinfo->src) {
        // Memory from the permanent pool lives until jpeg_destroy_decompress, so neither the
        // manager nor its buffer is freed here.
        cinfo->src = static_cast<jpeg_source_mgr*>(
            (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(ISJPGSourceMgr)));
        auto* src = reinterpret_cast<ISJPGSourceMgr*>(cinfo->src);
        src->buffer = static_cast<JOCTET*>(
            (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, kSourceBlock));
    }
    auto* src = reinterpret_cast<ISJPGSourceMgr*>(cinfo->src);
    src->pub.init_source = src_init;
    src->pub.fill_input_buffer = src_fill;
    src->pub.skip_input_data = src_skip;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = src_term;
    // An empty buffer makes libjpeg call src_fill as soon as it wants its first byte.
    src->pub.bytes_in_buffer = 0;
    src->pub.next_input_byte = nullptr;
    src->source = source;
    src->seek_back = seek_back;
    src->start_of_file = true;
}

// Has to run before jpeg_create_decompress, which can already fail and reports through cinfo.err;
// that call clears the rest of the struct but keeps this pointer.
void install_errors(jpeg_decompress_struct& cinfo, ISJPGErrorMgr& err)
{
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = ISJPGErrorExit;
    err.pub.output_message = ISJPGOutputMessage;
}

// Colour layouts and conversions.
enum Layout : std::int32_t { kNoLayout = 0, kGrey = 1, kRGB = 2, kCMYK = 3, kYCCK = 4, kYCbCr = 5 };
// What the caller's row holds. Rows for kGrey8, kCMYK32 and kYCbCr24 go out as libjpeg made them,
// while kRGB24 may first have to be expanded from grey or CMYK.
enum Conversion : std::int32_t { kNoConversion = 0, kGrey8, kRGB24, kCMYK32, kYCbCr24 };

// One decode with all its state. cinfo points to err, and libjpeg's own objects point back to
// cinfo, so a decoder must stay at its address; it is kept on the heap and passed around by
// unique_ptr.
struct ISJPGDecoder {
    jpeg_decompress_struct cinfo{};
    ISJPGErrorMgr err{};
    // Set once jpeg_create_decompress has returned. Before that, neither the destructor nor
    // ISJPGCloseDecoder may hand cinfo to libjpeg.
    bool created = false;
    CISIO* source = nullptr;
    ISBuffer row_buffer;
    std::int32_t layout = kNoLayout;
    std::int32_t conversion = kNoConversion;
    double x_density = 0, y_density = 0;
    std::int32_t density_unit = 0;
    std::int32_t bits = 0;
    bool progressive_display = false;
    // Set by the read loops, and used by jpg_finish to choose between finishing and aborting.
    bool rows_complete = false;
    // libjpeg hands its rows over in the DIB's blue-green-red order.
    bool bgr = false;
    // ... or as a bitmap's words: blue, green, red and a fourth byte.
    bool bgrx = false;

    ~ISJPGDecoder()
    {
        if (created)
            jpeg_destroy_decompress(&cinfo);
    }
};

// ---- Calls into libjpeg, each under its own setjmp. The functions below
// hold no object with a destructor.

bool jpg_read_header(jpeg_decompress_struct* cinfo, ISJPGErrorMgr* err, CISIO* source, bool seek_back,
                     bool* created)
{
    // The creation is reported through a pointer, so the caller still learns of it when a later
    // step fails and the function is left by the jump.
    if (setjmp(err->jump))
        return false;
    jpeg_create_decompress(cinfo);
    *created = true;
    ISJPGSetSource(cinfo, source, seek_back);
    jpeg_read_header(cinfo, TRUE);
    // Works out the output sizes and component counts without starting to decode; ISJPGGetDims
    // takes its bit depth from them.
    jpeg_calc_output_dimensions(cinfo);
    return true;
}

bool jpg_start(ISJPGDecoder* d, bool raw_ycbcr, std::uint32_t scale_num, std::uint32_t scale_denom)
{
    if (setjmp(d->err.jump))
        return false;
    // Scale, colour space and buffered mode count only when set between the header and
    // jpeg_start_decompress. libjpeg rounds scaled sizes up: at 1/2, 101 columns become 51.
    d->cinfo.scale_num = scale_num;
    d->cinfo.scale_denom = scale_denom;
    // When no branch applies, libjpeg's default stays: grey for grey, RGB for YCbCr, and CMYK for
    // both CMYK and YCCK.
    if (raw_ycbcr)
        d->cinfo.out_color_space = JCS_YCbCr;
#ifdef JCS_EXTENSIONS
    else if (d->bgrx)
        d->cinfo.out_color_space = JCS_EXT_BGRX;
    else if (d->bgr)
        d->cinfo.out_color_space = JCS_EXT_BGR;
#endif
    // In this mode the picture can be put out once per scan, and each pass has to be framed by
    // jpg_start_output and jpg_finish_output.
    if (d->progressive_display)
        d->cinfo.buffered_image = TRUE;
    jpeg_calc_output_dimensions(&d->cinfo);
    jpeg_start_decompress(&d->cinfo);
    return true;
}

bool jpg_scanline(ISJPGDecoder* d, JSAMPROW row)
{
    if (setjmp(d->err.jump))
        return false;
    return jpeg_read_scanlines(&d->cinfo, &row, 1) == 1;
}

bool jpg_start_output(ISJPGDecoder* d)
{
    if (setjmp(d->err.jump))
        return false;
    // The newest scan the input has reached, so that a pass shows as much detail as has arrived.
    jpeg_start_output(&d->cinfo, d->cinfo.input_scan_number);
    return true;
}

bool jpg_finish_output(ISJPGDecoder* d)
{
    if (setjmp(d->err.jump))
        return false;
    // Also reads on to the start of the next scan or the end of the image, which is what takes the
    // input forward between passes.
    jpeg_finish_output(&d->cinfo);
    return true;
}

bool jpg_finish(ISJPGDecoder* d)
{
    if (setjmp(d->err.jump))
        return false;
    // Finishing with rows still unread is an error in libjpeg, so a partial decode is aborted
    // instead.
    if (d->rows_complete)
        jpeg_finish_decompress(&d->cinfo);
    else
        jpeg_abort_decompress(&d->cinfo);
    return true;
}

// ---- The reader --------------------------------------------------------------

void refuse(const char* text, std::int32_t code) { throw ISException(text, code); }

// Picks the conversion from the layout and the depth asked for.
void choose_conversion(ISJPGDecoder& d, std::uint32_t flags)
{
    std::int32_t bits = d.bits;
    switch (d.layout) {
    case kGrey:
        // A grey DIB is 8 bits with a palette, whatever depth was asked for.
        if (flags & IS40_JPG_DIB)
            bits = 8;
        if (bits == 8)
            d.conversion = kGrey8;
        else if (bits == 24)
            d.conversion = kRGB24;
        else
            refuse("Invalid bit depth requested (can't read 8-bit to 32-bit)", 28);
        break;
    case kRGB:
        if (bits != 24)
            refuse("Invalid bit depth requested (can't read RGB to any other bit depth)", 28);
        d.conversion = kRGB24;
        break;
    case kYCbCr:
        if (bits != 24)
            refuse("Invalid bit depth requested (can't read YCbCr to any other bit depth)", 28);
        d.conversion = kYCbCr24;
        break;
    case kCMYK:
    case kYCCK:
        // This comes before the next test, so a DIB request together with IS40_JPG_KEEP_CMYK is
        // refused for not being 32 bits.
        if (flags & IS40_JPG_DIB)
            bits = 24;
        if (flags & IS40_JPG_KEEP_CMYK) {
            if (bits != 32)
                refuse("Invalid bit depth requested (can only read CMYK/YCCK to 32bpp)", 28);
            d.conversion = kCMYK32;
        } else {
            if (bits != 24)
                refuse("Invalid bit depth requested", 28);
            d.conversion = kRGB24;
        }
        break;
    // Reached with kNoLayout, when the component count and colour space fitted no known layout.
    default: refuse("Invalid JPG colorspace", 9);
    }
    d.bits = bits;
}

// With `words`, a colour picture read at 24 bits comes as 32-bit words
// (d->bgrx says whether it does).
std::unique_ptr<ISJPGDecoder> ISJPGOpenDecoder(ISCallContext& ctx, CISIO* source, std::uint32_t bits,
                                               std::uint32_t flags, std::uint32_t* width, std::uint32_t* height,
                                               bool words = false)
{
    std::unique_ptr<ISJPGDecoder> d(new (std::nothrow) ISJPGDecoder);
    if (!d) {
        ctx.code = 1;
        return nullptr;
    }
    ISThreadState* state = ISGetThreadState();
    // Without a callback there is nobody to show the passes to, so the flag is ignored and the
    // picture is decoded in one go.
    d->progressive_display = (flags & IS40_JPG_PROGRESSIVE_DISPLAY) && state && state->jpg.pass_callback;
    d->bits = static_cast<std::int32_t>(bits);
    d->source = source;
    install_errors(d->cinfo, d->err);
    try {
        auto refused = [&] {
            char message[JMSG_LENGTH_MAX];
            (*d->err.pub.format_message)(reinterpret_cast<j_common_ptr>(&d->cinfo), message);
            throw ISException(message, 9);
        };
        if (!jpg_read_header(&d->cinfo, &d->err, source, (flags & IS40_JPG_SEEK_BACK) != 0, &d->created))
            refused();
        // Judged by the unscaled size in the header, before jpg_start makes libjpeg allocate its
        // working memory.
        if (ISPictureTooLarge(ctx, d->cinfo.image_width, d->cinfo.image_height))
            return nullptr;
#ifdef JCS_EXTENSIONS
        // Colour rows bound for a DIB (or padded rows) are read in its
        // byte order straight away, not swapped pixel by pixel afterwards.
        const bool colour = bits == 24 && !(flags & IS40_JPG_RAW_YCBCR) && d->cinfo.num_components == 3 &&
                            (d->cinfo.jpeg_color_space == JCS_YCbCr || d->cinfo.jpeg_color_space == JCS_RGB);
        // At most one of the two is set. 24 bits with IS40_JPG_DIB sets bgr, or bgrx when words
        // are wanted; 24 bits with neither the DIB nor the padding flag leaves libjpeg's
        // red-green-blue order.
        d->bgrx = colour && words;
        d->bgr = colour && !words && (flags & (IS40_JPG_DIB | IS40_JPG_PAD_ROWS));
#endif
        if (!jpg_start(d.get(), (flags & IS40_JPG_RAW_YCBCR) != 0, state ? state->jpg.scale_num : 1,
                       state ? state->jpg.scale_denom : 1))
            refused();
        const jpeg_decompress_struct& c = d->cinfo;
        // Sized only after jpg_start, when output_width already includes the scale.
        if (!d->row_buffer.resize(static_cast<std::int32_t>(c.output_width * c.output_components * 2))) {
            ctx.code = 1;
            return nullptr;
        }
        // bgrx rows have 4 output components and must count as RGB, so they are caught before the
        // CMYK test.
        if (c.output_components == 1)
            d->layout = kGrey;
        else if (c.output_components == 3 || d->bgrx)
            d->layout = (flags & IS40_JPG_RAW_YCBCR) ? kYCbCr : kRGB;
        else if (c.output_components == 4)
            d->layout = c.jpeg_color_space == JCS_YCCK ? kYCCK : c.jpeg_color_space == JCS_CMYK ? kCMYK : kNoLayout;
        choose_conversion(*d, flags);
        *width = c.output_width;
        *height = c.output_height;
        d->x_density = c.X_density;
        d->y_density = c.Y_density;
        d->density_unit = c.density_unit;
    } catch (const ISException& e) {
        ISTrace("ISLib JPG Error : %s\n", e.what());
        // Failed libjpeg calls and the refusals of choose_conversion both arrive here and are
        // reported alike as 9; the text goes to the trace.
        ctx.code = 9;
        return nullptr;
    }
    return d;
}

// Gives the next row in order; the caller cannot choose which. The row needs room for 1 byte a
// pixel with kGrey8, 4 with kCMYK32 or bgrx, and 3 otherwise.
bool ISJPGReadRow(ISCallContext& ctx, ISJPGDecoder* d, unsigned char* row)
{
    if (!d || !row) {
        ctx.code = 5;
        return false;
    }
    jpeg_decompress_struct& c = d->cinfo;
    if (c.output_scanline >= c.output_height) {
        ctx.code = 24;
        return false;
    }
    // Direct rows are written by libjpeg straight into the caller's memory. The others pass
    // through row_buffer: 100 grey pixels arrive there as 100 bytes and become 300 in the row.
    const bool direct = d->conversion != kRGB24 || c.output_components == 3 || d->bgrx;
    if (!jpg_scanline(d, direct ? row : d->row_buffer.data())) {
        ctx.code = 3;
        return false;
    }
    if (!direct) {
        if (c.output_components == 1)
            ISGreyToRGB(d->row_buffer.data(), row, c.output_width);
        else
            ISCMYKToRGB(d->row_buffer.data(), row, c.output_width);
    }
    return true;
}

// Takes the decoder over and destroys it on return. An earlier error is kept, as closing sets a
// code only while ctx.code is 0.
void ISJPGCloseDecoder(ISCallContext& ctx, std::unique_ptr<ISJPGDecoder> d)
{
    if (!d) {
        if (ctx.code == 0)
            ctx.code = 5;
        return;
    }
    if (d->created && !jpg_finish(d.get()) && ctx.code == 0)
        ctx.code = 3;
}

}  // namespace

// Rewrites r in place as dots per metre with unit 1. The convention says how to read the unit: 1
// means per inch under 0 and 1, per centimetre under 3, and per metre under 2 and 4, while 5 takes
// the values as per inch whatever the unit. A unit without a meaning clears r and returns false; a
// convention out of range returns false with r untouched.
bool ISConvertResolution(IS40_RESOLUTION* r, int convention)
{
    if (!r || convention < 0 || convention > 5)
        return false;
    enum { None, PerInch, PerCm, PerMetre } kind = None;
    switch (convention) {
    case 0:
    case 1: kind = r->unit == 1 ? PerInch : r->unit == 2 ? PerCm : None; break;
    case 2:
        if (r->unit >= 2)
            ISTrace("Bad input DPI\n");
        kind = r->unit == 1 ? PerMetre : None;
        break;
    case 3: kind = r->unit == 1 ? PerCm : None; break;
    case 4: kind = r->unit == 1 ? PerMetre : None; break;
    default: kind = PerInch; break;
    }
    auto per_metre = [&](double v) {
        switch (kind) {
        // Cut to whole dots per centimetre first: 72 per inch is 28.35 per centimetre, becomes 28,
        // and gives 2800.
        case PerInch: return std::trunc(v * 0.39370079) * 100.0;
        case PerCm: return v * 100.0;
        default: return v;
        }
    };
    if (kind == None) {
        r->x = r->y = 0.0;
        r->unit = 0;
        return false;
    }
    r->x = per_metre(r->x);
    r->y = per_metre(r->y);
    r->unit = 1;
    return true;
}

bool ISJPGGetDims(ISCallContext& ctx, CISIO* source, std::uint32_t* width, std::uint32_t* height,
                  std::uint32_t* bits_per_pixel, std::uint32_t* colour_space, std::uint32_t* flags,
                  IS40_RESOLUTION* resolution)
{
    ISInner inner;
    if (!width || !height) {
        if (resolution)
            *resolution = IS40_RESOLUTION{};
        ctx.code = 5;
        return false;
    }
    // Cleared up front, so that a failed header read leaves zeros.
    for (std::uint32_t* out : {width, height, bits_per_pixel, colour_space, flags})
        if (out)
            *out = 0;
    auto d = std::unique_ptr<ISJPGDecoder>(new (std::nothrow) ISJPGDecoder);
    if (!d) {
        ctx.code = 1;
        return false;
    }
    install_errors(d->cinfo, d->err);
    // Only the header is decoded, but input comes in blocks and is not given back, so the source
    // ends up beyond the header.
    const bool ok = jpg_read_header(&d->cinfo, &d->err, source, false, &d->created);
    const jpeg_decompress_struct& c = d->cinfo;
    // Filled in before the result is looked at: a header that fails part-way gives the density as
    // it then stands, and a decoder that was never created gives zeros.
    if (resolution) {
        resolution->x = d->created ? static_cast<double>(c.X_density) : 0.0;
        resolution->y = d->created ? static_cast<double>(c.Y_density) : 0.0;
        resolution->unit = d->created ? c.density_unit : 0;
    }
    if (!ok) {
        ctx.code = 9;
        return false;
    }
    *width = c.image_width;
    *height = c.image_height;
    // The depth of libjpeg's default output: 8 for grey, 24 for colour and 32 for CMYK.
    if (bits_per_pixel)
        *bits_per_pixel = 8u * static_cast<std::uint32_t>(c.out_color_components);
    if (colour_space)
        *colour_space = static_cast<std::uint32_t>(c.jpeg_color_space);
    if (flags)
        *flags = (c.progressive_mode ? 1u : 0u) | (c.arith_code ? 2u : 0u);
    return true;
}

void* ISJPGRead(ISCallContext& ctx, CISIO* source, std::uint32_t* width, std::uint32_t* height,
                std::uint32_t bits_per_pixel, std::uint32_t flags)
{
    ISInner inner;
    std::uint32_t w = 0, h = 0;
    std::unique_ptr<ISJPGDecoder> d = ISJPGOpenDecoder(ctx, source, bits_per_pixel, flags, &w, &h);
    if (!d)
        return nullptr;
    std::uint32_t bpp = 0;
    switch (d->conversion) {
    case kGrey8: bpp = 1; break;
    case kRGB24:
    case kYCbCr24: bpp = 3; break;
    case kCMYK32: bpp = 4; break;
    default:
        ctx.code = 17;
        ISJPGCloseDecoder(ctx, std::move(d));
        return nullptr;
    }
    const bool dib = flags & IS40_JPG_DIB;
    std::uint64_t row_size = static_cast<std::uint64_t>(w) * bpp;
    // DIB rows start on 4-byte boundaries: 5 pixels of 3 bytes make 15, rounded up to 16.
    if (dib || (flags & IS40_JPG_PAD_ROWS))
        row_size = (row_size + 3) / 4 * 4;
    // The grey DIB carries 256 palette entries of 4 bytes behind its 40-byte header, 1064 bytes in
    // all.
    const std::uint64_t header = !dib ? 0 : d->conversion == kGrey8 ? 40 + 256 * 4 : 40;
    const std::uint64_t size = row_size * h + header;
    CISOutBufAllocator alloc;
    if (!alloc.allocate(size)) {
        ctx.code = 1;
        ISJPGCloseDecoder(ctx, std::move(d));
        return nullptr;
    }
    unsigned char* buffer = alloc.data();
    if (dib) {
        IS40_RESOLUTION res{d->x_density, d->y_density, static_cast<std::uint32_t>(d->density_unit)};
        // The result needs no check: for a unit without a scale the call clears res, and the
        // header gets 0 for both directions.
        ISConvertResolution(&res, kISResJFIF);
        ISWriteDIBHeader(buffer, w, h, bpp * 8, static_cast<std::uint32_t>(row_size * h),
                         d->conversion == kGrey8 ? 256 : 0, static_cast<std::int32_t>(res.x),
                         static_cast<std::int32_t>(res.y));
        if (d->conversion == kGrey8)
            ISFillGreyPalette(reinterpret_cast<RGBQUAD*>(buffer + 40), 256, 255);
    }
    // A DIB is stored bottom row first, so decoding starts at the last row and steps backwards.
    // With 3 rows of 16 bytes the first one goes 32 bytes behind the header. The test for h keeps
    // h - 1 from wrapping.
    unsigned char* first_row = dib ? buffer + header + (h ? (h - 1) * row_size : 0) : buffer;
    // Needed where libjpeg did not deliver blue-green-red itself, for example for CMYK rows
    // expanded to RGB.
    const bool swap = (dib || (flags & IS40_JPG_PAD_ROWS)) && d->conversion == kRGB24 && !d->bgr;
    ISThreadState* state = ISGetThreadState();
    bool stop = false;
    // Runs once for an ordinary decode. With progressive display it runs once per pass, and each
    // pass overwrites the same buffer from first_row on.
    do {
        if (d->progressive_display && !jpg_start_output(d.get())) {
            ctx.code = 3;
            break;
        }
        unsigned char* row = first_row;
        for (std::uint32_t y = 0; y < h; ++y) {
            if (!ISJPGReadRow(ctx, d.get(), row))
                break;
            if (!ISProgress(ctx, y, h)) {
                stop = true;
                break;
            }
            if (swap)
                ISSwapRB(row, w, 3);
            row = dib ? row - row_size : row + row_size;
        }
        if (!d->progressive_display) {
            // A failed row or an early stop leaves this false, and closing then aborts.
            d->rows_complete = d->cinfo.output_scanline >= d->cinfo.output_height && ctx.code == 0;
            break;
        }
        if (ctx.code != 0 || !jpg_finish_output(d.get())) {
            if (ctx.code == 0)
                ctx.code = 3;
            break;
        }
        // rows_complete is still false here, as it is when the callback ends the passes, so
        // closing aborts in both cases.
        if (stop)
            break;
        if (state && state->jpg.pass_callback &&
            !state->jpg.pass_callback(buffer, w, h, bits_per_pixel,
                                      static_cast<std::uint32_t>(d->cinfo.input_scan_number - 1), state->jpg.pass_user))
            break;
        // True once jpg_finish_output has met the end of the image, which makes the pass just
        // shown the last.
        d->rows_complete = jpeg_input_complete(&d->cinfo);
    } while (!d->rows_complete);
    ISJPGCloseDecoder(ctx, std::move(d));
    if (width)
        *width = w;
    if (height)
        *height = h;
    // A picture broken off in the middle is still handed out with the rows decoded so far; a
    // failed row shows in ctx.code.
    return alloc.hand_out();
}

// libjpeg fills the fourth byte of each word; a bitmap keeps it clear.
static void clear_fourth_bytes(std::uint32_t* row, std::uint32_t width)
{
    std::uint32_t x = 0;
#if defined(__SSE2__)
    const __m128i keep = _mm_set1_epi32(0xFFFFFF);
    // The unaligned load and store let a row start at any address. For a width of 10, two rounds
    // clear 8 pixels and the loop below does the last 2.
    for (; x + 4 <= width; x += 4) {
        __m128i* words = reinterpret_cast<__m128i*>(row + x);
        _mm_storeu_si128(words, _mm_and_si128(_mm_loadu_si128(words), keep));
    }
#endif
    for (; x < width; ++x)
        row[x] &= 0xFFFFFFu;
}

static HBITMAP ISJPGReadBitmap(ISCallContext& ctx, CISIO* source, bool& through_dib)
{
    ISInner inner;
    through_dib = false;
    std::uint32_t w = 0, h = 0;
    std::unique_ptr<ISJPGDecoder> d = ISJPGOpenDecoder(ctx, source, 24, IS40_JPG_DIB, &w, &h, true);
    if (!d)
        return nullptr;
    ISBitmapRows rows;
    if (!d->bgrx || !rows.make(ctx, w, h)) {
        // With no error set, the picture merely cannot come as 32-bit words, and the caller is
        // told to go by way of a DIB. The source has been read from by then and is not moved back
        // here.
        through_dib = ctx.code == 0;
        ISJPGCloseDecoder(ctx, std::move(d));
        return nullptr;
    }
    for (std::uint32_t y = 0; y < h; ++y) {
        std::uint32_t* row = rows.row(y);
        if (!ISJPGReadRow(ctx, d.get(), reinterpret_cast<unsigned char*>(row)))
            break;
        clear_fourth_bytes(row, w);
        if (!ISProgress(ctx, y, h))
            break;
    }
    d->rows_complete = d->cinfo.output_scanline >= d->cinfo.output_height && ctx.code == 0;
    ISJPGCloseDecoder(ctx, std::move(d));
    // Looked at after the close, which may set a code of its own. Unlike ISJPGRead, a failed read
    // gives no partial picture.
    return ctx.code == 0 ? rows.hand_out() : nullptr;
}

HBITMAP ISReadJPGBitmap(CISIO* source, bool& through_dib)
{
    // Cleared here too, because a source that is not ready returns before ISJPGReadBitmap can do
    // it.
    through_dib = false;
    return ISEntry<HBITMAP>("IS40_ReadJPG", nullptr, false, [&](ISThreadState&, ISCallContext& ctx) -> HBITMAP {
        if (!ISSourceReady(ctx, source))
            return nullptr;
        return ISJPGReadBitmap(ctx, source, through_dib);
    });
}

}  // namespace ImgSource

using namespace ImgSource;

BOOL IS40_GetJPGDims(CISIO* source, std::uint32_t* width, std::uint32_t* height, std::uint32_t* bits_per_pixel,
                     std::uint32_t* colour_space, std::uint32_t* flags, IS40_RESOLUTION* resolution,
                     std::uint32_t /*reserved*/)
{
    return ISEntry<BOOL>("IS40_GetJPGDims", FALSE, false, [&](ISThreadState&, ISCallContext& ctx) -> BOOL {
        if (!ISSourceReady(ctx, source))
            return FALSE;
        return ISJPGGetDims(ctx, source, width, height, bits_per_pixel, colour_space, flags, resolution) ? TRUE
                                                                                                            : FALSE;
    });
}

void* IS40_ReadJPG(CISIO* source, std::uint32_t* width, std::uint32_t* height, std::uint32_t bits_per_pixel,
                   std::uint32_t flags)
{
    return ISEntry<void*>("IS40_ReadJPG", nullptr, false, [&](ISThreadState&, ISCallContext& ctx) -> void* {
        if (!ISSourceReady(ctx, source))
            return nullptr;
        // Refused before the source is read. Whether an accepted depth suits the picture's colours
        // is settled in choose_conversion, once the header is known.
        if (bits_per_pixel != 8 && bits_per_pixel != 24 && bits_per_pixel != 32) {
            ctx.code = 5;
            return nullptr;
        }
        return ISJPGRead(ctx, source, width, height, bits_per_pixel, flags);
    });
}
