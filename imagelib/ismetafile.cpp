/*
 * Turns a metafile on disk into a picture. The file is opened as an enhanced metafile, a Windows
 * metafile or raw bytes, in that order, and ends up as one enhanced handle. That handle is played
 * over a filled background in a memory DC, and the bitmap is converted to a packed DIB or 24-bit
 * pixels. CISMetafileReader carries the error code and the placeable header from the opening step
 * to the sizing step, so opening must come first.
 */
#include "imagelib/ismetafile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "imagelib/isdib.h"
#include "imagelib/isframe.h"
#include "imagelib/isio.h"
#include "platform/crt.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/user.h"

namespace ImgSource {

namespace {

constexpr std::uint32_t kOutputSize = 1;  // a and b are the output size in pixels
constexpr std::uint32_t kDIB = 2;         // a packed DIB instead of 24-bit pixels
constexpr std::uint32_t kPercent = 4;     // a and b are percentages of the computed size
constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr std::size_t kPlaceableHeader = 22;
// A little under 1/2540, and sizes are truncated afterwards: a box of one inch (2540) at 96 pixels
// per inch comes to 95.996, hence 95 pixels.
constexpr double kHimetricToInch = 0.00039368528798078815;

std::uint32_t le32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::int16_t le16s(const unsigned char* p) { return static_cast<std::int16_t>(p[0] | (p[1] << 8)); }

// The placeable header's box and units per inch.
struct PlaceableBox {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    std::uint32_t units = 0;
};
PlaceableBox placeable_box(const unsigned char* h)
{
    PlaceableBox b;
    b.left = le16s(h + 6);
    b.top = le16s(h + 8);
    b.right = le16s(h + 10);
    b.bottom = le16s(h + 12);
    b.units = static_cast<std::uint16_t>(h[14] | (h[15] << 8));
    return b;
}

// One read: the call's code and the placeable header it went through (all
// zero when the file took another path).
struct CISMetafileReader {
    explicit CISMetafileReader(ISCallContext& context) : ctx(context) {}
    ISCallContext& ctx;
    // Zero until MetafileFromPlaceable copies the first 22 bytes of the file here, so has_key() is
    // false for files opened by the two GDI calls.
    std::array<unsigned char, kPlaceableHeader> placeable{};
    bool has_key() const { return le32(placeable.data()) == kPlaceableKey; }
};

// The screen DC for as long as a step needs it.
class ScreenDC {
public:
    ScreenDC() : dc_(GetDC(nullptr)) {}
    ~ScreenDC()
    {
        if (dc_)
            ReleaseDC(nullptr, dc_);
    }
    ScreenDC(const ScreenDC&) = delete;
    ScreenDC& operator=(const ScreenDC&) = delete;
    HDC get() const { return dc_; }

private:
    HDC dc_;
};

// The last way in: reads the whole file and lets SetWinMetaFileBits judge the bytes. With the key,
// the picture's extents come from the header's box and the header is stepped over; without it, a
// and b serve as the extents and the bytes are passed from the start.
HENHMETAFILE MetafileFromPlaceable(CISMetafileReader& r, const char* path, std::int32_t a, std::int32_t b)
{
    CISIO_File source;
    if (!source.open(path)) {
        r.ctx.code = 2;
        return nullptr;
    }
    struct Closer {
        CISIO_File& s;
        ~Closer() { s.close(); }
    } closer{source};
    std::int32_t size = 0;
    if (!source.size(size) || size <= 0) {
        r.ctx.code = 27;
        return nullptr;
    }
    CISInternalAllocator buffer;
    // The slack keeps reads inside the block: a file shorter than 22 bytes still has its header
    // examined and copied, and the bits passed from offset 22 are given with the full file size as
    // their count.
    if (!buffer.allocate(static_cast<std::uint64_t>(size) + 1024)) {
        r.ctx.code = 1;
        return nullptr;
    }
    unsigned char* data = buffer.data();
    if (!source.read_exact(data, static_cast<std::uint32_t>(size))) {
        r.ctx.code = 3;
        return nullptr;
    }
    METAFILEPICT picture{MM_ANISOTROPIC, a, b, nullptr};
    const unsigned char* bits = data;
    if (le32(data) == kPlaceableKey) {
        const PlaceableBox box = placeable_box(data);
        if (box.units == 0) {
            r.ctx.code = 27;  // no size can be had from 0 units per inch
            return nullptr;
        }
        // Extents are in 0.01 mm: a box 1440 wide at 1440 units per inch gives 1440 * 2540 / 1440
        // = 2540. Signed 64-bit units keep a negative box width negative in the division.
        const std::int64_t units = box.units;
        picture.xExt = static_cast<LONG>((static_cast<std::int64_t>(box.right) - box.left) * 2540 / units);
        picture.yExt = static_cast<LONG>((static_cast<std::int64_t>(box.bottom) - box.top) * 2540 / units);
        bits = data + kPlaceableHeader;
    }
    // Copied whether or not the key is there; has_key() tells MetafileRender later which of the
    // two it was.
    std::memcpy(r.placeable.data(), data, kPlaceableHeader);
    ScreenDC screen;
    // The byte count is the file's: the block holds 1,024 zero bytes beyond it.
    HENHMETAFILE handle = SetWinMetaFileBits(static_cast<UINT>(size), bits, screen.get(), &picture);
    if (!handle) {
        ISTrace("SetWinMetaFileBits failed: GetLastError = %d\n", static_cast<int>(GetLastError()));
        r.ctx.code = 41;
    }
    return handle;
}

// GetMetaFileA does not take files with a placeable header, which is why they fall through to the
// raw read. The first two ways leave r.placeable zero, and a computed size then comes from the
// enhanced header's frame. The caller owns the handle returned.
HENHMETAFILE MetafileOpen(CISMetafileReader& r, const char* path, std::int32_t a, std::int32_t b)
{
    if (HENHMETAFILE enhanced = GetEnhMetaFileA(path))
        return enhanced;
    HMETAFILE windows = GetMetaFileA(path);
    if (!windows)
        return MetafileFromPlaceable(r, path, a, b);
    struct Deleter {
        HMETAFILE h;
        ~Deleter() { DeleteMetaFile(h); }
    } deleter{windows};
    const UINT size = GetMetaFileBitsEx(windows, 0, nullptr);
    if (size == 0) {
        r.ctx.code = 27;
        return nullptr;
    }
    CISInternalAllocator bits;
    if (!bits.allocate(size)) {
        r.ctx.code = 1;
        return nullptr;
    }
    if (GetMetaFileBitsEx(windows, size, bits.data()) != size) {
        r.ctx.code = 27;
        return nullptr;
    }
    // A nominal 10 mm square: a and b play no part in the conversion on this path.
    METAFILEPICT picture{MM_ANISOTROPIC, 1000, 1000, nullptr};
    ScreenDC screen;
    HENHMETAFILE handle = SetWinMetaFileBits(size, bits.data(), screen.get(), &picture);
    if (!handle)
        r.ctx.code = 27;
    return handle;
}

// trunc() of a size computed in doubles, kept in 64 bits (NaN and the
// infinities give 0, which no bitmap takes).
std::int64_t whole(double v)
{
    // Converting a double beyond the 64-bit range is undefined, so the limit sits just under 2^63
    // (about 9.22e18).
    if (!std::isfinite(v) || std::fabs(v) > 9.0e18)
        return 0;
    return static_cast<std::int64_t>(std::trunc(v));
}

// Settles the size first (given, or from the placeable box, or from the frame; then percentages,
// then the bound) and creates the bitmap after the size has passed its checks. The handle stays
// the caller's, and the outputs are written on success alone.
void* MetafileRender(CISMetafileReader& r, HENHMETAFILE handle, std::uint32_t* width_out,
                     std::uint32_t* height_out, std::int32_t a, std::int32_t b, std::uint32_t colour,
                     std::uint32_t flags, const ISMetafileBound& bound)
{
    ENHMETAHEADER header{};
    if (GetEnhMetaFileHeader(handle, sizeof header, &header) == 0) {
        r.ctx.code = 27;
        return nullptr;
    }
    ScreenDC screen;
    if (!screen.get()) {
        r.ctx.code = 10;
        return nullptr;
    }
    std::int64_t width = 0, height = 0;
    if (flags & kOutputSize) {
        width = a;
        height = b;
    } else if (r.has_key()) {
        const PlaceableBox box = placeable_box(r.placeable.data());
        if (box.units == 0) {
            r.ctx.code = 27;
            return nullptr;
        }
        const double units = box.units;
        width = whole((static_cast<double>(box.right) - box.left) * 2540 / units * kHimetricToInch *
                      GetDeviceCaps(screen.get(), LOGPIXELSX));
        height = whole((static_cast<double>(box.bottom) - box.top) * 2540 / units * kHimetricToInch *
                       GetDeviceCaps(screen.get(), LOGPIXELSY));
    } else {
        const double dw = header.szlDevice.cx, dh = header.szlDevice.cy;
        // The frame is in 0.01 mm and the device size in whole millimetres, hence the factor 100.
        // Each edge is truncated before subtracting: on 1920 pixels over 500 mm, edges 13 and 2617
        // become 0 and 100, width 100, where the span 2604 alone would give 99.
        const double mw = header.szlMillimeters.cx * 100.0, mh = header.szlMillimeters.cy * 100.0;
        if (mw <= 0 || mh <= 0) {
            r.ctx.code = 27;
            return nullptr;
        }
        const std::int64_t left = whole(dw * header.rclFrame.left / mw);
        const std::int64_t top = whole(dh * header.rclFrame.top / mh);
        width = whole(dw * header.rclFrame.right / mw) - left;
        height = whole(dh * header.rclFrame.bottom / mh) - top;
    }
    // Applies to whichever size was chosen above. Together with kOutputSize, a and b count twice:
    // a = 200 gives 200 * 0.01 * 200 = 400 pixels.
    if (flags & kPercent) {
        width = whole(a * 0.01 * static_cast<double>(width));
        height = whole(b * 0.01 * static_cast<double>(height));
    }
    if (width <= 0 || height <= 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) {
        r.ctx.code = 23;
        return nullptr;
    }
    // Never larger than what it is drawn at, its shape kept.
    if (bound.width > 0 && bound.height > 0 && (width > bound.width || height > bound.height)) {
        // The tighter side decides: 4000 x 1000 in a bound of 1000 x 800 has ratios 0.25 and 0.8
        // and becomes 1000 x 250. The floor of 1 keeps a very thin picture from vanishing.
        const double scale = std::min(static_cast<double>(bound.width) / static_cast<double>(width),
                                      static_cast<double>(bound.height) / static_cast<double>(height));
        width = std::max<std::int64_t>(1, whole(static_cast<double>(width) * scale));
        height = std::max<std::int64_t>(1, whole(static_cast<double>(height) * scale));
    }
    if (ISPictureTooLarge(r.ctx, static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height)))
        return nullptr;
    // The result block (a 32-bit DIB of the screen-compatible bitmap, or 3
    // bytes a pixel) must be one the allocator can give.
    const std::uint64_t result_size = (flags & kDIB) ? kISDIBHeaderSize + static_cast<std::uint64_t>(width) * 4 * height
                                                     : static_cast<std::uint64_t>(width) * 3 * height;
    if (result_size > kISMaxAlloc) {
        r.ctx.code = 1;
        return nullptr;
    }
    if (!ISProgress(r.ctx, 1, 4))
        return nullptr;
    HDC memory = CreateCompatibleDC(screen.get());
    if (!memory) {
        r.ctx.code = 10;
        return nullptr;
    }
    // Made from the screen DC, because a new memory DC holds a monochrome bitmap and one
    // compatible with it would have no colours.
    HBITMAP bitmap = CreateCompatibleBitmap(screen.get(), static_cast<int>(width), static_cast<int>(height));
    if (!bitmap) {
        DeleteDC(memory);
        r.ctx.code = 23;
        return nullptr;
    }
    HGDIOBJ old = SelectObject(memory, bitmap);
    // A bitmap cannot be deleted while selected into a DC, so the old one goes back first. Every
    // exit from here on must call this once.
    auto release = [&] {
        if (old)
            SelectObject(memory, old);
        old = nullptr;
        DeleteDC(memory);
        memory = nullptr;
        DeleteObject(bitmap);
    };
    const RECT area{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
    HBRUSH brush = CreateSolidBrush(colour);
    if (!brush) {
        release();
        r.ctx.code = 10;
        return nullptr;
    }
    // The fill comes before the play, since a metafile need not paint every pixel; what it leaves
    // shows the background.
    FillRect(memory, &area, brush);
    DeleteObject(brush);
    if (!ISProgress(r.ctx, 2, 4)) {
        release();
        return nullptr;
    }
    PlayEnhMetaFile(memory, handle, &area);
    if (!ISProgress(r.ctx, 3, 4)) {
        release();
        return nullptr;
    }
    // The bitmap leaves the DC before its pixels are taken.
    SelectObject(memory, old);
    // Tells release() that the bitmap is already out.
    old = nullptr;
    void* result = nullptr;
    CISOutBufAllocator out;
    if (flags & kDIB) {
        void* dib = ISBitmapToDIB(r.ctx, bitmap, 0, nullptr);
        if (dib) {
            // The DIB comes in a global block and is copied to a result buffer, so both formats
            // are handed out by the same allocator. GlobalSize may be more than was asked for, and
            // that size serves for both the buffer and the copy.
            const std::size_t size = GlobalSize(static_cast<HGLOBAL>(dib));
            if (out.allocate(size)) {
                std::memcpy(out.data(), dib, size);
                result = out.hand_out();
            } else {
                r.ctx.code = 1;
            }
            GlobalFree(static_cast<HGLOBAL>(dib));
        } else if (r.ctx.code == 0) {
            r.ctx.code = 1;
        }
    } else {
        if (!out.allocate(result_size)) {
            r.ctx.code = 1;
        } else if (ISBitmapToRGB(r.ctx, bitmap, screen.get(), nullptr, out.data()) && r.ctx.code == 0) {
            result = out.hand_out();
        } else {
            out.free();
            if (r.ctx.code == 0)
                r.ctx.code = 26;
        }
    }
    release();
    if (!result)
        return nullptr;
    *width_out = static_cast<std::uint32_t>(width);
    *height_out = static_cast<std::uint32_t>(height);
    return result;
}

// Checks the path before an opener sees it, so that a null path gives 5 and a missing file 2. The
// enhanced handle lives from MetafileOpen to the DeleteEnhMetaFile below, whether or not the
// rendering succeeds.
void* MetafileRead(CISMetafileReader& r, const char* path, std::uint32_t* width, std::uint32_t* height,
                   std::int32_t a, std::int32_t b, std::uint32_t background, std::uint32_t flags,
                   const ISMetafileBound& bound)
{
    ISInner inner;
    if (!path) {
        r.ctx.code = 5;
        return nullptr;
    }
    if (!ISProgress(r.ctx, 0, 4))
        return nullptr;
    if (crt::access(path, 0) != 0) {
        r.ctx.code = 2;
        return nullptr;
    }
    HENHMETAFILE handle = MetafileOpen(r, path, a, b);
    if (!handle)
        return nullptr;
    void* result = MetafileRender(r, handle, width, height, a, b, background, flags, bound);
    DeleteEnhMetaFile(handle);
    return result;
}

}  // namespace

}  // namespace ImgSource

using namespace ImgSource;

void* IS40_ReadMetafile(const char* path, std::uint32_t* width, std::uint32_t* height, std::int32_t a,
                        std::int32_t b, std::uint32_t background, std::uint32_t flags)
{
    return ISReadMetafileWithin(path, width, height, a, b, background, flags, ISMetafileBound{});
}

void* ISReadMetafileWithin(const char* path, std::uint32_t* width, std::uint32_t* height, std::int32_t a,
                           std::int32_t b, std::uint32_t background, std::uint32_t flags, ISMetafileBound bound)
{
    if (width)
        *width = 0;
    if (height)
        *height = 0;
    return ISEntry<void*>("IS40_ReadMetafile", nullptr, false, [&](ISThreadState&, ISCallContext& ctx) -> void* {
        // Local sizes let either output pointer be null, and leave the caller's zeros in place
        // when the read fails.
        std::uint32_t w = 0, h = 0;
        CISMetafileReader reader(ctx);
        void* result = MetafileRead(reader, path, &w, &h, a, b, background, flags, bound);
        if (result) {
            if (width)
                *width = w;
            if (height)
                *height = h;
        }
        return result;
    });
}
