/*
 * Reads PNG data from a CISIO source through libpng and delivers picture facts, packed pixel
 * buffers or a DIB. The exported functions at the end check arguments and pick a reader. A reader
 * opens a session, fills a PNGTransforms from header and flags, applies it, checks libpng's row
 * length against its own layout and then reads rows. The order matters: transformations must be
 * set before libpng fixes the row format, and the row length holds good after that. Failures are
 * reported in ctx.code, while the thread state supplies gamma and default background and keeps the
 * last file's background.
 */
#include "imagelib/ispng.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

#include "imagelib/isdib.h"
#include "imagelib/isjpeg.h"
#include "imagelib/ispixels.h"

namespace ImgSource {

namespace {

// ---- libpng's hooks --------------------------------------------------------------

void log_png(const char* text, std::int32_t kind) noexcept
{
    // The callers are libpng callbacks, and an exception must not unwind through its C frames. If
    // logging throws, the entry is lost and the PNG handling goes on.
    try {
        ISLogAdd(text ? text : "", 15, kind);
    } catch (...) {
    }
}

extern "C" void PNGError(png_structp png, png_const_charp message)
{
    // Logging comes first because png_longjmp does not return: control resumes at the setjmp in
    // png_guarded, which then gives false. libpng requires that its error handler does not come
    // back.
    log_png(message, kISLogError);
    png_longjmp(png, 1);
}

extern "C" void PNGWarning(png_structp, png_const_charp message) { log_png(message, kISLogWarning); }

extern "C" void PNGReadData(png_structp png, png_bytep data, size_t length)
{
    // The outcome leaves the try block in a plain flag, so png_error, which jumps instead of
    // returning, is called outside the handler. A null source, a failed read and an exception end
    // the same way.
    bool ok = false;
    try {
        auto* source = static_cast<CISIO*>(png_get_io_ptr(png));
        // The source is given a 32-bit length, so a longer request is refused rather than cut down
        // by the cast.
        ok = source && length <= 0xFFFFFFFFu && source->read_exact(data, static_cast<std::uint32_t>(length));
    } catch (...) {
        ok = false;
    }
    if (!ok)
        png_error(png, "read Error");
}

// The read and information structures of one operation.
struct PNGSession {
    // Owned by the session once png_open has stored them; a null png means there is nothing to
    // free.
    png_structp png = nullptr;
    png_infop info = nullptr;

    PNGSession() = default;
    // A copy would destroy the same structures a second time.
    PNGSession(const PNGSession&) = delete;
    PNGSession& operator=(const PNGSession&) = delete;
    ~PNGSession()
    {
        // png can exist without info when creating the information structure failed, hence the
        // separate test.
        if (png)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

// The transformations one read asks of libpng (plain data: it is handed to
// the function that calls libpng under its jump buffer).
struct PNGTransforms {
    // The defaults ask for no change to the pixels; the readers switch on what they need and
    // png_call_apply carries it out.
    bool expand_palette = false;
    bool expand_grey = false;
    bool grey_to_rgb = false;
    bool packing = false;
    bool strip_16 = false;
    bool swap_16 = false;
    bool trns_to_alpha = false;
    bool filler = false;
    // The alpha given to pixels of a file without transparency: 255 for 8-bit samples, 65535 for
    // 16-bit ones.
    std::uint32_t filler_value = 0;
    bool bgr = false;
    int background = 0;  // 0 none, 1 the file's own colour, 2 the default
    png_color_16 background_colour{};
    // -1 stands for no sRGB chunk, because 0 is already a valid intent.
    int srgb_intent = -1;
    bool gamma = false;
    double screen_gamma = 0.0;
    double file_gamma = 0.0;
};

// ---- Calls into libpng, each under its own jump buffer: `call` is a
// lambda holding references only, and nothing between here and libpng has
// a destructor, so libpng's longjmp skips no clean-up.

template <class Call>
bool png_guarded(png_structp png, Call call)
{
    // setjmp gives 0 at first and nonzero when PNGError jumps back. The frame that called setjmp
    // must still be active at that moment, so each group of libpng calls is wrapped afresh instead
    // of arming the buffer once for the session.
    if (setjmp(png_jmpbuf(png)))
        return false;
    call();
    return true;
}

bool png_call_apply(png_structp png, png_infop info, const PNGTransforms* t, int* passes, size_t* row_bytes)
{
    return png_guarded(png, [&] {
        if (t->expand_palette)
            png_set_palette_to_rgb(png);
        if (t->expand_grey)
            png_set_expand_gray_1_2_4_to_8(png);
        if (t->trns_to_alpha)
            png_set_tRNS_to_alpha(png);
        if (t->grey_to_rgb)
            png_set_gray_to_rgb(png);
        if (t->packing)
            png_set_packing(png);
        if (t->strip_16)
            png_set_strip_16(png);
        if (t->swap_16)
            png_set_swap(png);
        // A bKGD colour is in the file's own format, such as a palette index, so libpng is told to
        // expand it; the default is taken as already in the output format. Either way compositing
        // drops the alpha channel, which the 24 and 48-bit reads need to get three samples a
        // pixel.
        if (t->background == 1)
            png_set_background(png, &t->background_colour, PNG_BACKGROUND_GAMMA_FILE, 1, 1.0);
        else if (t->background == 2)
            png_set_background(png, &t->background_colour, PNG_BACKGROUND_GAMMA_SCREEN, 0, 1.0);
        if (t->filler)
            png_set_filler(png, t->filler_value, PNG_FILLER_AFTER);
        if (t->srgb_intent >= 0)
            png_set_sRGB(png, info, t->srgb_intent);
        if (t->gamma)
            png_set_gamma(png, t->screen_gamma, t->file_gamma);
        if (t->bgr)
            png_set_bgr(png);
        *passes = png_set_interlace_handling(png);
        // Must follow the settings above, since it fixes the row format, and the length fetched
        // next is that of the transformed row. Five 8-bit palette pixels without transparency grow
        // from 5 to 15 bytes when expanded to RGB. passes is 7 for an interlaced file and 1
        // otherwise.
        png_read_update_info(png, info);
        *row_bytes = png_get_rowbytes(png, info);
    });
}

// ---- Steps shared by every operation ------------------------------------------------

struct PNGHeader {
    std::uint32_t width = 0, height = 0;
    int bit_depth = 0, colour_type = 0, interlace = 0;
};

// Creates the structures (16), installs the data function and reads the
// header (15).
bool png_open(ISCallContext& ctx, CISIO* source, PNGSession& s, PNGHeader& h)
{
    s.png = png_create_read_struct(png_get_libpng_ver(nullptr), nullptr, PNGError, PNGWarning);
    if (s.png)
        s.info = png_create_info_struct(s.png);
    // If just the information structure is missing, png is already in s and the caller's session
    // frees it.
    if (!s.png || !s.info) {
        ctx.code = 16;
        return false;
    }
    // Needed before png_read_info, the first call that pulls data; PNGReadData gets the source
    // back through png_get_io_ptr.
    png_set_read_fn(s.png, source, PNGReadData);
    if (!png_guarded(s.png, [&] { png_read_info(s.png, s.info); })) {
        ctx.code = 15;
        return false;
    }
    h.width = png_get_image_width(s.png, s.info);
    h.height = png_get_image_height(s.png, s.info);
    h.bit_depth = png_get_bit_depth(s.png, s.info);
    h.colour_type = png_get_color_type(s.png, s.info);
    h.interlace = png_get_interlace_type(s.png, s.info);
    return true;
}

// png_open for a read of the pixels: no larger picture than the library
// decodes.
bool png_open_to_decode(ISCallContext& ctx, CISIO* source, PNGSession& s, PNGHeader& h)
{
    // The size is tested before a reader allocates its picture, and not at all when opening
    // failed, so the code from png_open stands.
    return png_open(ctx, source, s, h) && !ISPictureTooLarge(ctx, h.width, h.height);
}

bool has_alpha_channel(const PNGHeader& h) { return h.colour_type & PNG_COLOR_MASK_ALPHA; }
bool has_trns(const PNGSession& s) { return png_get_valid(s.png, s.info, PNG_INFO_tRNS) != 0; }
bool is_grey(const PNGHeader& h)
{
    return h.colour_type == PNG_COLOR_TYPE_GRAY || h.colour_type == PNG_COLOR_TYPE_GRAY_ALPHA;
}

// Keeps the file's background chunk (or zeros) in the thread's PNG options.
void PNGKeepBackground(png_structp png, png_infop info)
{
    // Writing zeros when there is no bKGD chunk keeps an earlier file's colour from being taken
    // for this one's. Without a thread state nothing is kept.
    ISThreadState* state = ISGetThreadState();
    if (!state)
        return;
    png_color_16p bg = nullptr;
    if (png_get_bKGD(png, info, &bg) && bg)
        state->png.last_background = ISPNGColour{bg->index, bg->red, bg->green, bg->blue, bg->gray};
    else
        state->png.last_background = ISPNGColour{};
}

// sRGB hands its intent to libpng; otherwise, with flag 1, gamma correction
// from the gAMA chunk (or the screen gamma's inverse) to the screen gamma.
void PNGSetupGamma(png_structp png, png_infop info, std::uint32_t flags, PNGTransforms& t)
{
    ISThreadState* state = ISGetThreadState();
    const double screen = state ? state->png.screen_gamma : 2.9;
    // Without a gAMA chunk the file is taken as made for this screen: the two gammas multiply to
    // 1, so correction has no net effect. A screen gamma of 2.9 gives about 0.345.
    double file_gamma = screen != 0.0 ? 1.0 / screen : 0.45455;
    int intent = 0;
    // An sRGB chunk wins over both the flag and gAMA, as the return leaves t.gamma false.
    if (png_get_sRGB(png, info, &intent)) {
        t.srgb_intent = intent;
        return;
    }
    if (!(flags & IS40_PNG_GAMMA))
        return;
    double stored = 0.0;
    if (png_get_gAMA(png, info, &stored) && stored > 0.0)
        file_gamma = stored;
    // A screen gamma of zero or less leaves correction off even when the flag asks for it.
    if (screen > 0.0) {
        t.gamma = true;
        t.screen_gamma = screen;
        t.file_gamma = file_gamma;
    }
}

// The palette for a read at `depth` (1, 4, 8) and the transformations that
// go with it; false when the file cannot be delivered at that depth.
bool PNGSetupDepth(png_structp png, png_infop info, std::uint32_t depth, const PNGHeader& h, RGBQUAD* palette,
                   PNGTransforms& t)
{
    if (depth < 24 && depth / 8 > static_cast<std::uint32_t>(h.bit_depth))
        return false;
    const bool grey = is_grey(h);
    const bool indexed = h.colour_type == PNG_COLOR_TYPE_PALETTE;
    if (depth == 24) {
        // Palette entries become RGB, and grey is widened to 8 bits and then tripled, so a 24-bit
        // read needs no palette from the caller.
        t.expand_palette = indexed;
        t.expand_grey = grey && h.bit_depth < 8;
        t.grey_to_rgb = grey;
        return true;
    }
    // Depths such as 16, 32 and 48 pass with no palette and no changes; the caller sets whatever
    // else they need.
    if (depth != 1 && depth != 4 && depth != 8)
        return true;
    if (!palette)
        return false;
    std::memset(palette, 0, 256 * sizeof(RGBQUAD));
    // libpng then spreads 1, 2 and 4-bit values to a byte each without scaling them, so they still
    // index the palette built below.
    if (depth == 8)
        t.packing = true;
    std::uint32_t filled = 0;
    if (indexed) {
        png_colorp plte = nullptr;
        int count = 0;
        if (png_get_PLTE(png, info, &plte, &count) && plte && count > 0) {
            filled = static_cast<std::uint32_t>(count > 256 ? 256 : count);
            for (std::uint32_t i = 0; i < filled; ++i)
                palette[i] = RGBQUAD{plte[i].blue, plte[i].green, plte[i].red, 255};
        } else {
            ISFillGreyPalette(palette, 256, 255);
            filled = 256;
        }
    } else if (grey) {
        // One entry for each value a sample can take: 2-bit grey gets 1 << 2 = 4 entries. 16-bit
        // grey counts as 8 bits, which leaves 256.
        const int bits = h.bit_depth > 8 ? 8 : h.bit_depth;
        filled = 1u << bits;
        ISFillGreyPalette(palette, filled, 255);
    } else {
        // True-colour files are not reduced to a palette, so depths 1, 4 and 8 are refused for
        // them.
        return false;
    }
    // An index beyond the file's palette shows the colour of entry 0 instead of the zeros set
    // above. filled is at least 1 here, so entry 0 exists.
    for (std::uint32_t i = filled; i < 256; ++i)
        palette[i] = RGBQUAD{palette[0].rgbBlue, palette[0].rgbGreen, palette[0].rgbRed, 255};
    // A palette file may have fewer alphas than colours, and the remaining entries stay at 255.
    // For grey files libpng gives a null alpha pointer, so nothing is copied. At depth 1 the
    // entries stay opaque.
    if (depth != 1) {
        png_bytep alpha = nullptr;
        int count = 0;
        if (png_get_tRNS(png, info, &alpha, &count, nullptr) && alpha && count > 0)
            for (int i = 0; i < count && i < 256; ++i)
                palette[i].rgbReserved = alpha[i];
    }
    return true;
}

// Background compositing: the file's own colour, else the thread's default.
void set_background(const PNGSession& s, PNGTransforms& t)
{
    png_color_16p bg = nullptr;
    if (png_get_bKGD(s.png, s.info, &bg) && bg) {
        t.background = 1;
        t.background_colour = *bg;
        return;
    }
    t.background = 2;
    ISThreadState* state = ISGetThreadState();
    // Without a thread state the default is all zeros, which is black.
    const ISPNGColour c = state ? state->png.default_background : ISPNGColour{};
    t.background_colour = png_color_16{c.index, c.red, c.green, c.blue, c.grey};
}

// Reads every pass into the rows `row(y)` gives, with progress; the code
// says why it stopped early. Then the end of the file.
template <class RowAt>
void read_rows(ISCallContext& ctx, PNGSession& s, int passes, std::uint32_t height, RowAt row)
{
    if (passes < 1)
        passes = 1;
    // done counts rows over all passes, and dividing by passes maps it onto 0 to height - 1. With
    // 7 passes and 100 rows, done = 350 reports row 50.
    std::uint64_t done = 0;
    std::int64_t reported = -1;
    for (int pass = 0; pass < passes; ++pass)
        for (std::uint32_t y = 0; y < height; ++y) {
            // An interlaced pass fills in part of the picture, so row(y) must give the same
            // address in each pass, with the earlier contents untouched.
            png_bytep target = row(y);
            if (!png_guarded(s.png, [&] { png_read_row(s.png, target, nullptr); })) {
                ctx.code = 15;
                return;
            }
            const auto count = static_cast<std::int64_t>(done / static_cast<std::uint64_t>(passes));
            ++done;
            // In an interlaced read, 7 rows in succession share one count, which is reported once.
            if (count != reported) {
                reported = count;
                if (!ISProgress(ctx, static_cast<std::uint32_t>(count), height))
                    return;
            }
        }
    // Reads on to the end of the file, so damage after the last row gives 15 although the pixels
    // are complete.
    if (!png_guarded(s.png, [&] { png_read_end(s.png, nullptr); }))
        ctx.code = 15;
}

bool apply(ISCallContext& ctx, PNGSession& s, const PNGTransforms& t, int& passes, std::size_t& row_bytes)
{
    if (!png_call_apply(s.png, s.info, &t, &passes, &row_bytes)) {
        ctx.code = 15;
        return false;
    }
    return true;
}

// Allocates `row_length` x height and reads the rows top-down into it.
void* read_top_down(ISCallContext& ctx, PNGSession& s, const PNGHeader& h, int passes, std::uint64_t row_length,
                    std::uint32_t* width, std::uint32_t* height)
{
    CISOutBufAllocator alloc;
    // row_length is 64-bit, so the product is not cut to 32 bits. The caller's width and height
    // are set after this succeeds and stay untouched otherwise.
    if (!alloc.allocate(row_length * h.height)) {
        ctx.code = 1;
        return nullptr;
    }
    *width = h.width;
    *height = h.height;
    unsigned char* buffer = alloc.data();
    read_rows(ctx, s, passes, h.height, [&](std::uint32_t y) { return buffer + y * row_length; });
    // Handed out even when read_rows stopped early; ctx.code is then the sign that rows may be
    // unfilled.
    return alloc.hand_out();
}

}  // namespace

bool PNGGetDims(ISCallContext& ctx, CISIO* source, ISPNGDims& out)
{
    ISInner inner;
    PNGSession s;
    PNGHeader h;
    // Opened without the size test, so the dimensions of a picture too large to decode can still
    // be reported.
    if (!png_open(ctx, source, s, h))
        return false;
    out.width = h.width;
    out.height = h.height;
    out.bit_depth = static_cast<std::uint32_t>(h.bit_depth);
    out.colour_type = static_cast<std::uint32_t>(h.colour_type);
    out.interlace = static_cast<std::uint32_t>(h.interlace);
    png_color_16p trans = nullptr;
    if (png_get_tRNS(s.png, s.info, nullptr, nullptr, &trans)) {
        // In a palette file tRNS holds one alpha per entry rather than a single key colour, so the
        // four values are 0.
        const bool indexed = h.colour_type == PNG_COLOR_TYPE_PALETTE;
        out.trans_red = indexed || !trans ? 0 : trans->red;
        out.trans_green = indexed || !trans ? 0 : trans->green;
        out.trans_blue = indexed || !trans ? 0 : trans->blue;
        out.trans_grey = indexed || !trans ? 0 : trans->gray;
    }
    png_uint_32 x = 0, y = 0;
    int unit = 0;
    if (png_get_pHYs(s.png, s.info, &x, &y, &unit))
        out.resolution = IS40_RESOLUTION{static_cast<double>(x), static_cast<double>(y), static_cast<std::uint32_t>(unit)};
    PNGKeepBackground(s.png, s.info);
    return true;
}

void* PNGReadRGB(ISCallContext& ctx, CISIO* source, std::uint32_t* width, std::uint32_t* height,
                 std::uint32_t bits, bool sixteen, RGBQUAD* palette, std::uint32_t flags)
{
    ISInner inner;
    if (flags & IS40_PNG_DIB) {
        ctx.code = 17;
        return nullptr;
    }
    PNGSession s;
    PNGHeader h;
    if (!png_open_to_decode(ctx, source, s, h))
        return nullptr;
    PNGTransforms t;
    // Comes before apply, so the palette is read before libpng's transformations take effect. A
    // null palette at 1 or 8 bits also ends in 28.
    if (!PNGSetupDepth(s.png, s.info, bits, h, palette, t)) {
        ctx.code = 28;
        return nullptr;
    }
    if (h.bit_depth == 16) {
        if (sixteen) {
            // RGB with alpha is accepted because compositing removes the alpha; grey with alpha is
            // refused.
            if (h.colour_type != PNG_COLOR_TYPE_GRAY && h.colour_type != PNG_COLOR_TYPE_RGB &&
                h.colour_type != PNG_COLOR_TYPE_RGB_ALPHA)
            {
                ctx.code = 28;
                return nullptr;
            }
            // PNG stores 16-bit samples high byte first; the swap delivers them low byte first.
            t.swap_16 = true;
        } else {
            t.strip_16 = true;
        }
    }
    set_background(s, t);
    PNGKeepBackground(s.png, s.info);
    PNGSetupGamma(s.png, s.info, flags, t);
    const bool bgr_pad = flags & IS40_PNG_BGR_PAD;
    t.bgr = bgr_pad;
    int passes = 1;
    std::size_t row_bytes = 0;
    if (!apply(ctx, s, t, passes, row_bytes))
        return nullptr;
    // Packed depths round up to whole bytes: 9 pixels at 1 bit take (9 + 7) / 8 = 2 bytes.
    std::uint64_t expected = bits == 1 ? (static_cast<std::uint64_t>(h.width) + 7) / 8
                             : bits == 4 ? (static_cast<std::uint64_t>(h.width) + 1) / 2
                                         : static_cast<std::uint64_t>(bits / 8) * h.width;
    // The buffer is laid out by expected, so a longer row would run into the next one. The test
    // also turns away files that do not suit the depth: 8-bit RGB read at 48 bits gives 3 bytes a
    // pixel instead of 6.
    if (row_bytes != expected) {
        ctx.code = 17;
        return nullptr;
    }
    // Padding comes after the comparison because libpng's rows have none: 5 pixels at 24 bits are
    // 15 bytes, placed 16 apart.
    if (bgr_pad)
        expected = (expected + 3) / 4 * 4;
    return read_top_down(ctx, s, h, passes, expected, width, height);
}

void* PNGReadGrayAlpha(ISCallContext& ctx, CISIO* source, std::uint32_t* width, std::uint32_t* height,
                       std::uint32_t flags)
{
    ISInner inner;
    PNGSession s;
    PNGHeader h;
    if (!png_open_to_decode(ctx, source, s, h))
        return nullptr;
    // Colour is refused rather than converted to grey.
    if (!is_grey(h)) {
        ctx.code = 28;
        return nullptr;
    }
    PNGTransforms t;
    t.expand_grey = h.bit_depth < 8;
    t.strip_16 = h.bit_depth == 16;
    // The second byte of each pixel comes from the file's alpha channel, else from its tRNS key
    // colour, else it is a constant 255 (opaque).
    if (!has_alpha_channel(h)) {
        if (has_trns(s))
            t.trns_to_alpha = true;
        else {
            t.filler = true;
            t.filler_value = 255;
        }
    }
    PNGSetupGamma(s.png, s.info, flags, t);
    int passes = 1;
    std::size_t row_bytes = 0;
    if (!apply(ctx, s, t, passes, row_bytes))
        return nullptr;
    if (row_bytes != 2ull * h.width) {
        ctx.code = 17;
        return nullptr;
    }
    return read_top_down(ctx, s, h, passes, row_bytes, width, height);
}

void* PNGReadRGBA(ISCallContext& ctx, CISIO* source, std::uint32_t* width, std::uint32_t* height,
                  std::uint32_t bits, std::uint32_t flags)
{
    ISInner inner;
    const bool sixteen = bits == 64;
    PNGSession s;
    PNGHeader h;
    if (!png_open_to_decode(ctx, source, s, h))
        return nullptr;
    // The background is noted but not composited here, so transparency reaches the caller in the
    // alpha samples.
    PNGKeepBackground(s.png, s.info);
    PNGTransforms t;
    t.expand_palette = h.colour_type == PNG_COLOR_TYPE_PALETTE;
    t.expand_grey = is_grey(h) && h.bit_depth < 8;
    t.grey_to_rgb = is_grey(h);
    if (h.bit_depth == 16) {
        t.swap_16 = sixteen;
        t.strip_16 = !sixteen;
    }
    if (!has_alpha_channel(h)) {
        if (has_trns(s))
            t.trns_to_alpha = true;
        else {
            t.filler = true;
            t.filler_value = sixteen ? 65535 : 255;
        }
    }
    PNGSetupGamma(s.png, s.info, flags, t);
    t.bgr = flags & IS40_PNG_BGR_PAD;
    int passes = 1;
    std::size_t row_bytes = 0;
    if (!apply(ctx, s, t, passes, row_bytes))
        return nullptr;
    // A 64-bit read needs a 16-bit file: 8-bit samples give 4 bytes a pixel instead of 8 and end
    // in 17.
    const std::uint64_t expected = static_cast<std::uint64_t>(h.width) * (sixteen ? 8 : 4);
    if (row_bytes != expected) {
        ctx.code = 17;
        return nullptr;
    }
    return read_top_down(ctx, s, h, passes, expected, width, height);
}

void* PNGReadDIB(ISCallContext& ctx, CISIO* source, std::uint32_t* width, std::uint32_t* height,
                 std::uint32_t flags)
{
    ISInner inner;
    if (flags & IS40_PNG_BGR_PAD) {
        ctx.code = 5;
        return nullptr;
    }
    PNGSession s;
    PNGHeader h;
    if (!png_open_to_decode(ctx, source, s, h))
        return nullptr;
    std::uint32_t c = 0;
    const bool indexed = h.colour_type == PNG_COLOR_TYPE_PALETTE;
    // The DIB depth follows the file: 2-bit indices go to 4 bits because a DIB has no such depth
    // here, 2-bit and deeper grey goes to 8, and grey with alpha shares 32 bits with RGBA.
    if (h.bit_depth == 1)
        c = 1;
    else if (indexed)
        c = h.bit_depth < 8 ? 4 : 8;
    else if (h.colour_type == PNG_COLOR_TYPE_GRAY)
        c = 8;
    else if (h.colour_type == PNG_COLOR_TYPE_RGB)
        c = 24;
    else
        c = 32;
    PNGTransforms t;
    // PNGSetupDepth leaves depth 32 alone, so grey with alpha has to be widened to four samples
    // here.
    if (h.colour_type == PNG_COLOR_TYPE_GRAY_ALPHA)
        t.grey_to_rgb = true;
    RGBQUAD palette[256];
    if (!PNGSetupDepth(s.png, s.info, c, h, palette, t)) {
        ctx.code = 28;
        return nullptr;
    }
    t.strip_16 = h.bit_depth == 16;
    // A file with an alpha channel keeps it in the 32-bit DIB; for others, tRNS transparency is
    // blended into the background.
    if (!has_alpha_channel(h))
        set_background(s, t);
    PNGKeepBackground(s.png, s.info);
    PNGSetupGamma(s.png, s.info, flags, t);
    t.bgr = true;
    int passes = 1;
    std::size_t row_bytes = 0;
    if (!apply(ctx, s, t, passes, row_bytes))
        return nullptr;
    const std::uint32_t colours = c == 1 ? 2 : c == 4 ? 16 : c == 8 ? 256 : 0;
    const std::uint64_t dib_row = ISDIBRowBytes(h.width, c);
    // Only 2-bit indices are repacked (to 4-bit); 2-bit grey comes from
    // libpng unpacked, a byte a pixel.
    const bool repack = indexed && h.bit_depth == 2;
    // libpng's rows must fit the DIB's (or, for 2-bit indices, the
    // repacking buffer's).
    const std::uint64_t wanted = repack ? (static_cast<std::uint64_t>(h.width) * 2 + 7) / 8 : dib_row;
    // A shorter row is fine, unlike in the other readers, because DIB rows are padded: 5 pixels at
    // 24 bits fill 15 of 16 bytes.
    if (row_bytes > wanted) {
        ctx.code = 17;
        return nullptr;
    }
    const std::uint64_t head = kISDIBHeaderSize + 4ull * colours;
    CISOutBufAllocator alloc;
    if (!alloc.allocate(head + dib_row * h.height)) {
        ctx.code = 1;
        return nullptr;
    }
    // Holds the whole picture rather than one row, because later passes of an interlaced file add
    // to rows that earlier ones began.
    CISInternalAllocator packed;
    if (repack && !packed.allocate(wanted * h.height)) {
        alloc.free();
        ctx.code = 1;
        return nullptr;
    }
    unsigned char* buffer = alloc.data();
    png_uint_32 x_res = 0, y_res = 0;
    int unit = 0;
    IS40_RESOLUTION res;
    if (png_get_pHYs(s.png, s.info, &x_res, &y_res, &unit))
        res = IS40_RESOLUTION{static_cast<double>(x_res), static_cast<double>(y_res), static_cast<std::uint32_t>(unit)};
    ISConvertResolution(&res, kISResPNG);
    ISWriteDIBHeader(buffer, h.width, h.height, c, static_cast<std::uint32_t>(dib_row * h.height), colours,
                     static_cast<std::int32_t>(res.x), static_cast<std::int32_t>(res.y));
    // For 24 and 32 bits colours is 0 and nothing is copied, which matters because PNGSetupDepth
    // has then left the palette unset.
    std::memcpy(buffer + kISDIBHeaderSize, palette, 4ull * colours);
    unsigned char* pixels = buffer + head;
    *width = h.width;
    *height = h.height;
    if (repack) {
        unsigned char* rows = packed.data();
        read_rows(ctx, s, passes, h.height, [&](std::uint32_t y) { return rows + y * wanted; });
        for (std::uint32_t y = 0; y < h.height; ++y) {
            // A context of its own keeps the conversion from changing the code left by read_rows.
            // Rows go one at a time because their order is reversed on the way, which the unsigned
            // strides cannot express.
            ISCallContext quiet;
            ISPack2To4(quiet, rows + y * wanted, pixels + (h.height - 1u - y) * dib_row, h.width, 1,
                       static_cast<std::uint32_t>(wanted), static_cast<std::uint32_t>(dib_row), 2);
        }
    } else {
        // DIB rows run bottom-up: with 3 rows, the file's row 0 goes to row 2 of the buffer.
        read_rows(ctx, s, passes, h.height, [&](std::uint32_t y) { return pixels + (h.height - 1u - y) * dib_row; });
    }
    return alloc.hand_out();
}

}  // namespace ImgSource

using namespace ImgSource;

BOOL IS40_GetPNGDims(CISIO* source, std::uint32_t* width, std::uint32_t* height, std::uint32_t* bit_depth,
                     std::uint32_t* colour_type, std::uint32_t* interlace, std::int32_t* unused,
                     std::int32_t* trans_red, std::int32_t* trans_green, std::int32_t* trans_blue,
                     std::int32_t* trans_grey, IS40_RESOLUTION* resolution, std::uint32_t /*reserved*/)
{
    return ISEntry<BOOL>("IS40_GetPNGDims", FALSE, false, [&](ISThreadState&, ISCallContext& ctx) -> BOOL {
        // unused and resolution may be null and are tested where they are written. The outputs are
        // set after PNGGetDims succeeds, so a failure leaves them as they were.
        if (!width || !height || !bit_depth || !colour_type || !interlace || !trans_red || !trans_green ||
            !trans_blue || !trans_grey)
        {
            ctx.code = 5;
            return FALSE;
        }
        if (!ISSourceReady(ctx, source))
            return FALSE;
        ISPNGDims d;
        if (!PNGGetDims(ctx, source, d))
            return FALSE;
        *width = d.width;
        *height = d.height;
        *bit_depth = d.bit_depth;
        *colour_type = d.colour_type;
        *interlace = d.interlace;
        if (unused)
            *unused = -1;
        *trans_red = d.trans_red;
        *trans_green = d.trans_green;
        *trans_blue = d.trans_blue;
        *trans_grey = d.trans_grey;
        if (resolution)
            *resolution = d.resolution;
        return TRUE;
    });
}

void* IS40_ReadPNG(CISIO* source, std::uint32_t* width, std::uint32_t* height, std::uint32_t bits,
                   RGBQUAD* palette, std::uint32_t flags)
{
    return ISEntry<void*>("IS40_ReadPNG", nullptr, false, [&](ISThreadState&, ISCallContext& ctx) -> void* {
        if (!width || !height) {
            ctx.code = 5;
            return nullptr;
        }
        if (!ISSourceReady(ctx, source))
            return nullptr;
        // Tested before bits, which therefore has no effect on a DIB read; the depth then comes
        // from the file, and the caller's palette is not filled.
        if (flags & IS40_PNG_DIB)
            return PNGReadDIB(ctx, source, width, height, flags);
        switch (bits) {
        case 1:
        case 8:
        case 24:
        case 48: return PNGReadRGB(ctx, source, width, height, bits, bits == 48, palette, flags);
        case 16:
            // 16 bits can mean one 16-bit grey sample or, without the flag, 8-bit grey followed by
            // 8-bit alpha.
            if (flags & IS40_PNG_GREY16)
                return PNGReadRGB(ctx, source, width, height, 16, true, palette, flags);
            return PNGReadGrayAlpha(ctx, source, width, height, flags);
        case 32:
        case 64: return PNGReadRGBA(ctx, source, width, height, bits, flags);
        default: ctx.code = 5; return nullptr;
        }
    });
}
