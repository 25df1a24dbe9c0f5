/*
 * Reads PBM, PGM and PPM pictures by handing libnetpbm a stdio stream whose callbacks go to a
 * CISIO source. A read takes the process-wide lock, sets libnetpbm's message hooks, checks the
 * magic number, opens the stream and lets libnetpbm parse the header. ISPNMRead then sizes the
 * result, optionally as a packed DIB, picks a row reader for the bit depth and fills the buffer
 * row by row. libnetpbm reports errors by longjmp, which netpbm_guarded turns into a false return
 * and its callers into code 78. The two exported functions at the end check their arguments before
 * they enter this path.
 */
#include "imagelib/ispnm.h"

// libnetpbm first: its configuration header must not see the platform's
// definitions.
#include <pnm.h>

#include <csetjmp>
#include <cstring>
#include <mutex>

#include "imagelib/isdib.h"
#include "imagelib/ispixels.h"

namespace ImgSource {

namespace {

constexpr std::uint32_t kPBM = 1, kPGM = 2, kPPM = 3;

// Guards libnetpbm's process-wide state: the jump buffer pointer, the message hooks and the
// initialised flag. It is recursive so that a thread already holding it, for instance inside a
// source or progress callback, can enter again without deadlock.
std::recursive_mutex& netpbm_lock()
{
    static std::recursive_mutex lock;
    return lock;
}

// ---- The stdio stream over the source ----------------------------------------

extern "C" ssize_t pnm_stream_read(void* cookie, char* buffer, size_t size)
{
    // Exceptions must not unwind through the C frames of stdio and libnetpbm, so the stream
    // callbacks turn them into an error return.
    try {
        CISIO* source = static_cast<PNM_CALLBACKS*>(cookie)->source;
        if (!source)
            return 0;
        // A shorter read than asked for is allowed here; stdio calls again for the rest. The cap
        // keeps the count within 31 bits.
        const auto n = static_cast<std::uint32_t>(size > 0x7FFFFFFF ? 0x7FFFFFFF : size);
        return static_cast<ssize_t>(source->read(buffer, n));
    } catch (...) {
        return -1;
    }
}

extern "C" ssize_t pnm_stream_write(void* cookie, const char* buffer, size_t size)
{
    try {
        CISIO* source = static_cast<PNM_CALLBACKS*>(cookie)->source;
        if (!source || size > 0x7FFFFFFF || !source->write(buffer, static_cast<std::uint32_t>(size)))
            return 0;
        return static_cast<ssize_t>(size);
    } catch (...) {
        return -1;
    }
}

// stdio expects the resulting absolute position back in *offset, hence the tell after the seek.
// CISIO positions are 32-bit, so offsets outside that range are refused, and *offset is changed
// only on success.
extern "C" int pnm_stream_seek(void* cookie, off64_t* offset, int whence)
{
    try {
        CISIO* source = static_cast<PNM_CALLBACKS*>(cookie)->source;
        std::int32_t at = 0;
        if (!source || *offset < INT32_MIN || *offset > INT32_MAX ||
            !source->seek(static_cast<std::int32_t>(*offset), whence) || !source->tell(at))
            return -1;
        *offset = at;
        return 0;
    } catch (...) {
        return -1;
    }
}

// The source belongs to the caller, so closing the stream leaves it open.
extern "C" int pnm_stream_close(void*) { return 0; }

// ---- libnetpbm's messages -------------------------------------------------------

extern "C" void pnm_error_message(const char* text)
{
    // libnetpbm calls this just before its longjmp, with its own C frames still on the stack, so
    // nothing may be thrown from here. The call's own code is set later, where netpbm_guarded
    // returns false.
    try {
        ISLogAdd(text ? text : "", 78, kISLogError);
    } catch (...) {
    }
}

extern "C" void pnm_info_message(const char* text) { ISTrace("ISLib PNM: %s\n", text ? text : ""); }

// Call with netpbm_lock() held: the static flag has no protection of its own. pm_init runs once
// per process, while the hooks are installed again on every call.
void prepare_netpbm()
{
    static bool initialised = false;
    if (!initialised) {
        pm_init("ISLib", 0);
        initialised = true;
    }
    pm_setusererrormsgfn(pnm_error_message);
    pm_setusermessagefn(pnm_info_message);
}

// ---- Calls into libnetpbm, each under its own jump buffer: `call` is a
// lambda holding references only, and nothing between here and libnetpbm
// has a destructor, so libnetpbm's longjmp skips no clean-up.

template <class Call>
bool netpbm_guarded(Call call)
{
    std::jmp_buf jump;
    // setjmp gives 0 on the first pass, and the code goes on to the call. An error inside
    // libnetpbm comes back here with a nonzero value.
    if (setjmp(jump)) {
        pm_setjmpbuf(nullptr);
        return false;
    }
    pm_setjmpbuf(&jump);
    call();
    // The pointer must be cleared on both ways out, since `jump` dies with this frame and a later
    // error would otherwise jump into a stack frame that is gone.
    pm_setjmpbuf(nullptr);
    return true;
}

// ---- The header -------------------------------------------------------------------

struct PNMHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t maxval = 0;
    std::int32_t format = 0;  // libnetpbm's format code
    // For example 0x5035 for "P5". This is the value ISPNMGetDims reports as the format, not
    // libnetpbm's own code.
    std::uint32_t magic = 0;  // 'P' and the digit
    std::uint32_t kind = 0;   // kPBM, kPGM, kPPM
};

// Looks at the magic number itself (libnetpbm would take other formats
// too), then lets libnetpbm read the header; false with 78 or 1.
bool read_header(ISCallContext& ctx, PNM_CALLBACKS& callbacks, ISPNMFile& file, PNMHeader& out)
{
    CISIO* source = callbacks.source;
    std::int32_t start = 0;
    unsigned char magic[2] = {0, 0};
    const bool got = source->tell(start) && source->read_exact(magic, 2);
    if (!got || magic[0] != 'P' || magic[1] < '1' || magic[1] > '6') {
        ISLogAdd("bad magic number - not a PBM, PGM or PPM file", 78, kISLogError);
        ctx.code = 78;
        return false;
    }
    // libnetpbm parses the magic number itself, so the source goes back to where it stood on
    // entry. That need not be position 0: a picture may start partway into the source.
    if (!source->seek(start, 0)) {
        ctx.code = 78;
        return false;
    }
    file = ISPNMOpenStream(callbacks);
    if (!file) {
        ctx.code = 1;
        return false;
    }
    int cols = 0, rows = 0, format = 0;
    xelval maxval = 0;
    std::FILE* f = file.get();
    // When this fails the four locals may be half written, so the failure path does not read them.
    if (!netpbm_guarded([&] { pnm_readpnminit(f, &cols, &rows, &maxval, &format); })) {
        ctx.code = 78;
        return false;
    }
    out.width = static_cast<std::uint32_t>(cols);
    out.height = static_cast<std::uint32_t>(rows);
    out.maxval = maxval;
    out.format = format;
    out.magic = (static_cast<std::uint32_t>(magic[0]) << 8) | magic[1];
    // The digits pair up as plain and raw forms of one kind: 1 and 4 are bitmaps, 2 and 5 grey, 3
    // and 6 colour.
    out.kind = magic[1] == '1' || magic[1] == '4' ? kPBM : magic[1] == '2' || magic[1] == '5' ? kPGM : kPPM;
    // A PBM header has no maxval field. Using 1 matches its samples of 0 and 1 and passes the zero
    // check in ISPNMRead.
    if (out.kind == kPBM)
        out.maxval = 1;
    return true;
}

}  // namespace

void ISPNMFileCloser::operator()(std::FILE* f) const
{
    if (f)
        std::fclose(f);
}

// The stream keeps the address of `callbacks`, not a copy, so that object must outlive the
// returned file. Callers declare it before the file, so the file is closed first. The result is
// empty when the stream cannot be created.
ISPNMFile ISPNMOpenStream(PNM_CALLBACKS& callbacks)
{
    cookie_io_functions_t io{pnm_stream_read, pnm_stream_write, pnm_stream_seek, pnm_stream_close};
    return ISPNMFile(fopencookie(&callbacks, "r", io));
}

// ---- Row readers -----------------------------------------------------------------

int CISPNMReader::init(std::FILE* stream, std::uint32_t width, std::uint32_t bits, std::int32_t format,
                       std::uint32_t maxval, bool bgr, bool sixteen, bool raw)
{
    stream_ = stream;
    width_ = width;
    bits_ = bits;
    format_ = format;
    maxval_ = maxval;
    bgr_ = bgr;
    sixteen_ = sixteen;
    raw_ = raw;
    // The fields are set first because allocate() sizes its rows from width_. The return value is
    // used directly as the call's code: 0 for success, 1 when no row could be allocated.
    return allocate() ? 0 : 1;
}

namespace {

// A row of `width` elements of `size` bytes, within ISBuffer's counts.
bool resize_row(ISBuffer& buffer, std::uint32_t width, std::size_t size)
{
    // The product is formed in 64 bits so it cannot wrap before the comparison. With 4-byte
    // elements the widest accepted row is 536870911 pixels.
    if (width == 0 || static_cast<std::uint64_t>(width) * size > 0x7FFFFFFF)
        return false;
    return buffer.resize(static_cast<std::int32_t>(width), size);
}

}  // namespace

bool CISPNMPlusReaderMono::allocate() { return resize_row(row_, width_, 1) && resize_row(scaled_, width_, 1); }

// libnetpbm delivers one byte per pixel. These are spread to the 0 to 255 range in scaled_ and
// then packed eight to a byte, so 10 pixels take (10 + 7) / 8 = 2 bytes.
bool CISPNMPlusReaderMono::read_row(ISCallContext& ctx, unsigned char* dest)
{
    bit* row = row_.data();
    if (!netpbm_guarded([&] { pbm_readpbmrow(stream_, row, static_cast<int>(width_), format_); })) {
        ctx.code = 78;
        return false;
    }
    unsigned char* scaled = scaled_.data();
    for (std::uint32_t x = 0; x < width_; ++x)
        scaled[x] = static_cast<unsigned char>(scale(row[x], 255));
    ISCallContext inner;
    return ISPackPixels(inner, scaled, dest, width_, 1, width_, (width_ + 7) / 8, 1, false);
}

bool CISPNMPlusReaderGray::allocate() { return resize_row(row_, width_, sizeof(gray)); }

bool CISPNMPlusReaderGray::read_row(ISCallContext& ctx, unsigned char* dest)
{
    auto* row = reinterpret_cast<gray*>(row_.data());
    if (!netpbm_guarded([&] { pgm_readpgmrow(stream_, row, static_cast<int>(width_), maxval_, format_); })) {
        ctx.code = 78;
        return false;
    }
    for (std::uint32_t x = 0; x < width_; ++x) {
        if (sixteen_) {
            const auto v = static_cast<std::uint16_t>(scale(row[x], 65535));
            // Samples are stored in the machine's byte order; memcpy avoids assuming that dest is
            // aligned for 16-bit access.
            std::memcpy(dest + 2 * static_cast<std::size_t>(x), &v, 2);
        } else {
            dest[x] = static_cast<unsigned char>(scale(row[x], 255));
        }
    }
    return true;
}

bool CISPNMReaderColor::allocate() { return resize_row(row_, width_, sizeof(pixel)); }

bool CISPNMReaderColor::read_row(ISCallContext& ctx, unsigned char* dest)
{
    auto* row = reinterpret_cast<pixel*>(row_.data());
    if (!netpbm_guarded([&] { ppm_readppmrow(stream_, row, static_cast<int>(width_), maxval_, format_); })) {
        ctx.code = 78;
        return false;
    }
    const std::uint32_t top = sixteen_ ? 65535 : 255;
    for (std::uint32_t x = 0; x < width_; ++x) {
        std::uint32_t s[3] = {scale(row[x].r, top), scale(row[x].g, top), scale(row[x].b, top)};
        // Swapping before the store lets one exchange serve both depths.
        if (bgr_)
            std::swap(s[0], s[2]);
        if (sixteen_) {
            for (int c = 0; c < 3; ++c) {
                const auto v = static_cast<std::uint16_t>(s[c]);
                // Six bytes per pixel: the middle sample of pixel 2 goes to 6 * 2 + 2 * 1 = 14.
                std::memcpy(dest + 6 * static_cast<std::size_t>(x) + 2 * c, &v, 2);
            }
        } else {
            for (int c = 0; c < 3; ++c)
                dest[3 * static_cast<std::size_t>(x) + c] = static_cast<unsigned char>(s[c]);
        }
    }
    return true;
}

// ---- The reader -----------------------------------------------------------------

bool ISPNMGetDims(ISCallContext& ctx, CISIO* source, std::uint32_t* width, std::uint32_t* height,
                  std::uint32_t* maxval, std::uint32_t* format)
{
    ISInner inner;
    std::lock_guard<std::recursive_mutex> guard(netpbm_lock());
    prepare_netpbm();
    PNM_CALLBACKS callbacks{source};
    ISPNMFile file;
    PNMHeader h;
    // The four outputs are written only after the whole header has been read, so a failure leaves
    // them untouched.
    if (!read_header(ctx, callbacks, file, h))
        return false;
    *width = h.width;
    *height = h.height;
    *maxval = h.maxval;
    *format = h.magic;
    return true;
}

void* ISPNMRead(ISCallContext& ctx, CISIO* source, std::uint32_t* width, std::uint32_t* height, std::uint32_t bits,
                std::uint32_t flags)
{
    ISInner inner;
    const bool dib = flags & IS40_PNM_DIB;
    const bool pad = dib || (flags & IS40_PNM_PAD_ROWS);
    // Padded rows exist only for 1, 8 and 24 bits. The test uses the caller's `bits`, so asking
    // for 16 or 48 together with the DIB flag fails with 5, even though a DIB would choose its own
    // depth below.
    if ((bits == 16 || bits == 48) && pad) {
        ctx.code = 5;
        return nullptr;
    }
    std::lock_guard<std::recursive_mutex> guard(netpbm_lock());
    prepare_netpbm();
    PNM_CALLBACKS callbacks{source};
    ISPNMFile file;
    PNMHeader h;
    if (!read_header(ctx, callbacks, file, h))
        return nullptr;
    // For a DIB the file decides the depth and the caller's `bits` is replaced.
    if (dib)
        bits = h.kind == kPBM ? 1 : h.kind == kPGM ? 8 : 24;
    // There is no conversion between kinds: a grey file cannot be read as 24 bits, nor a bitmap as
    // 8. A mismatch gives 28.
    const bool fits = (bits == 1 && h.kind == kPBM) || ((bits == 8 || bits == 16) && h.kind == kPGM) ||
                      ((bits == 24 || bits == 48) && h.kind == kPPM);
    if (!fits) {
        ctx.code = 28;
        return nullptr;
    }
    if (h.maxval == 0 || h.width == 0 || h.height == 0) {
        ctx.code = 78;
        return nullptr;
    }
    if (ISPictureTooLarge(ctx, h.width, h.height))
        return nullptr;
    const std::uint64_t w = h.width;
    std::uint64_t row_bytes = 0;
    // DIB rows end on a 4-byte boundary. At 10 pixels a 24-bit row takes 30 bytes tight and 32
    // padded; a 1-bit row takes 2 and 4.
    switch (bits) {
    case 1: row_bytes = pad ? ISDIBRowBytes(w, 1) : (w + 7) / 8; break;
    case 8: row_bytes = pad ? ISDIBRowBytes(w, 8) : w; break;
    case 16: row_bytes = 2 * w; break;
    case 24: row_bytes = pad ? ISDIBRowBytes(w, 24) : 3 * w; break;
    default: row_bytes = 6 * w; break;
    }
    const std::uint32_t colours = !dib ? 0 : bits == 1 ? 2 : bits == 8 ? 256 : 0;
    // A packed DIB is one block of header, palette and pixels. The 256 greys add 1024 bytes, a
    // bitmap's two colours 8, and 24 bits none.
    const std::uint64_t head = dib ? kISDIBHeaderSize + 4ull * colours : 0;
    CISOutBufAllocator alloc;
    if (!alloc.allocate(row_bytes * h.height + head)) {
        ctx.code = 1;
        return nullptr;
    }
    unsigned char* buffer = alloc.data();
    if (dib) {
        ISWriteDIBHeader(buffer, h.width, h.height, bits, static_cast<std::uint32_t>(row_bytes * h.height), colours);
        auto* palette = reinterpret_cast<RGBQUAD*>(buffer + kISDIBHeaderSize);
        if (bits == 1) {
            // Bit 1 is black, as libnetpbm gives it.
            palette[0] = RGBQUAD{255, 255, 255, 255};
            palette[1] = RGBQUAD{0, 0, 0, 255};
        } else if (bits == 8) {
            ISFillGreyPalette(palette, 256, 255);
        }
    }
    std::unique_ptr<CISPNMReader> reader;
    if (bits == 1)
        reader = std::make_unique<CISPNMPlusReaderMono>();
    else if (bits == 8 || bits == 16)
        reader = std::make_unique<CISPNMPlusReaderGray>();
    else
        reader = std::make_unique<CISPNMReaderColor>();
    // A DIB stores blue first, so it forces the swapped order whatever the BGR flag says.
    const int init = reader->init(file.get(), h.width, bits, h.format, h.maxval, dib || (flags & IS40_PNM_BGR),
                                  bits == 16 || bits == 48, (flags & IS40_PNM_RAW_SAMPLES) != 0);
    if (init != 0) {
        alloc.free();
        ctx.code = init;
        return nullptr;
    }
    const bool bottom_up = dib || (flags & IS40_PNM_BOTTOM_UP);
    unsigned char* pixels = buffer + head;
    for (std::uint32_t y = 0; y < h.height; ++y) {
        // libnetpbm delivers the top row first. With height 3, a bottom-up buffer receives rows 0,
        // 1, 2 at places 2, 1, 0.
        const std::uint64_t at = bottom_up ? h.height - 1u - y : y;
        // A row that fails, or a false return from ISProgress, ends the loop without discarding
        // the buffer. The caller still gets the picture and its size, with the rows read so far;
        // for a libnetpbm error ctx.code is 78.
        if (!reader->read_row(ctx, pixels + at * row_bytes))
            break;
        if (!ISProgress(ctx, y, h.height))
            break;
    }
    *width = h.width;
    *height = h.height;
    return alloc.hand_out();
}

}  // namespace ImgSource

using namespace ImgSource;

// The output pointers are checked before the source is touched; a null one gives code 5. The last
// parameter is ignored.
BOOL IS40_GetPNMDims(CISIO* source, std::uint32_t* width, std::uint32_t* height, std::uint32_t* maxval,
                     std::uint32_t* format, std::uint32_t /*reserved*/)
{
    return ISEntry<BOOL>("IS40_GetPNMDims", FALSE, false, [&](ISThreadState&, ISCallContext& ctx) -> BOOL {
        if (!width || !height || !maxval || !format) {
            ctx.code = 5;
            return FALSE;
        }
        if (!ISSourceReady(ctx, source))
            return FALSE;
        return ISPNMGetDims(ctx, source, width, height, maxval, format) ? TRUE : FALSE;
    });
}

// Only the pointers and the source are checked here. ISPNMRead judges `bits` against the flags and
// the file's kind, and writes *width and *height only when it returns a buffer.
void* IS40_ReadPNM(CISIO* source, std::uint32_t* width, std::uint32_t* height, std::uint32_t bits,
                   std::uint32_t flags)
{
    return ISEntry<void*>("IS40_ReadPNM", nullptr, false, [&](ISThreadState&, ISCallContext& ctx) -> void* {
        if (!width || !height) {
            ctx.code = 5;
            return nullptr;
        }
        if (!ISSourceReady(ctx, source))
            return nullptr;
        return ISPNMRead(ctx, source, width, height, bits, flags);
    });
}
