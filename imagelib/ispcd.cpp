/*
 * Decodes a PCD picture at one of six sizes into RGB or a packed DIB. PCDReadImage checks the
 * head, loads a stored base image (sizes 1 to 3) into three planes, and for larger sizes doubles
 * the planes and adds coded differences; size 6 is size 5 doubled. The planes use the final width
 * as their stride from the start, so they grow in place. PCDYCCToRGB then converts the interleaved
 * samples, and the picture is turned if the head asks for it. The source is read forward, each
 * step relying on where the last one left it.
 */
#include "imagelib/ispcd.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "imagelib/imagelib.h"
#include "imagelib/isdib.h"
#include "imagelib/ispixels.h"

namespace ImgSource {

namespace {

constexpr std::uint32_t kSector = 2048;
constexpr std::uint32_t kHeadBytes = 6144;

// Tone tables: identity at the bottom, compressing the highlights; the
// anchor rows between which the values are interpolated.
struct Anchor {
    int index;
    int value;
};
constexpr Anchor kClassicAnchors[] = {{0, 0},     {30, 30},   {31, 32},   {64, 68},   {100, 107}, {128, 137},
                                      {135, 144}, {200, 206}, {255, 243}, {300, 254}, {319, 255}, {350, 255}};
constexpr Anchor kPCDSAnchors[] = {{0, 0},     {29, 29},   {30, 29},   {31, 30},   {64, 63},   {100, 101},
                                   {128, 130}, {200, 199}, {255, 235}, {300, 249}, {319, 252}, {344, 255},
                                   {350, 255}};

// Rounds to nearest with integers: between {64, 68} and {100, 107}, index 70 gives 68 + (2 * 234 +
// 36) / 72 = 75. Anchor indexes must rise strictly, or span is 0, and run from 0 to 350 to fill
// the table without leaving it.
template <std::size_t N>
std::array<unsigned char, 351> make_tone(const Anchor (&anchors)[N])
{
    std::array<unsigned char, 351> t{};
    for (std::size_t k = 0; k + 1 < N; ++k) {
        const Anchor a = anchors[k], b = anchors[k + 1];
        for (int i = a.index; i <= b.index; ++i) {
            const int num = (b.value - a.value) * (i - a.index);
            const int span = b.index - a.index;
            t[static_cast<std::size_t>(i)] = static_cast<unsigned char>(a.value + (2 * num + span) / (2 * span));
        }
    }
    return t;
}

// An MSB-first bit window over the source, refilled byte by byte from a
// 2048-byte buffer; `ended` once the source has nothing more to give.
class PCDBits {
public:
    // Reads the source at once, and a buffer at a time after that, so the source's position runs
    // ahead of the bits taken.
    explicit PCDBits(CISIO* source) : source_(source) { fill(); }

    std::uint32_t window = 0;
    // Set when a refill gets nothing, while the window may still hold up to 24 bits.
    bool ended = false;

    // n is 1 to 32; a count of 0 would shift by 32, which is undefined.
    std::uint32_t take(int n)
    {
        const std::uint32_t v = window >> (32 - n);
        drop(n);
        return v;
    }
    void drop(int n)
    {
        window = n >= 32 ? 0 : window << n;
        bits_ -= n;
        fill();
    }

private:
    // Puts each byte directly below the bits held: with 5 bits in the window the next byte is
    // shifted by 19. At least 25 bits are there afterwards while data lasts, enough for a 24-bit
    // sync or a 16-bit code; past the end the low bits are 0.
    void fill()
    {
        while (bits_ <= 24) {
            if (at_ >= length_) {
                if (ended)
                    return;
                length_ = source_->read(buffer_, kSector);
                at_ = 0;
                if (length_ == 0) {
                    ended = true;
                    return;
                }
            }
            window |= static_cast<std::uint32_t>(buffer_[at_++]) << (24 - bits_);
            bits_ += 8;
        }
    }

    CISIO* source_;
    unsigned char buffer_[kSector] = {};
    std::uint32_t at_ = 0, length_ = 0;
    int bits_ = 0;
};

// One code, left-aligned as in the window: length 3 has the mask 0xE0000000, and the code matches
// when the window's top three bits equal its own. delta is the signed change to a sample.
struct PCDCode {
    std::uint32_t length = 0;
    std::uint32_t code = 0;
    std::uint32_t mask = 0;
    std::int32_t delta = 0;
};

bool is_sync(std::uint32_t window) { return (window & 0xFFFFFF00u) == 0xFFFFFE00u; }

// Moves to the next sync; false at the end of the data.
bool find_sync(PCDBits& in)
{
    // Byte steps are enough here: a sync's run of 23 ones cannot pass between them without filling
    // the 12 bits tested. The bit steps below then align the window on it. The sync itself is left
    // in the window for the caller to take.
    while ((in.window & 0xFFF000u) != 0xFFF000u) {
        if (in.ended)
            return false;
        in.drop(8);
    }
    while (!is_sync(in.window)) {
        if (in.ended)
            return false;
        in.drop(1);
    }
    return !in.ended;
}

}  // namespace

void PCDSize(std::uint32_t index, std::uint32_t& width, std::uint32_t& height)
{
    // 0 becomes 1 and anything above 6 becomes 6; each step doubles both sides, so 3 gives 768 x
    // 512.
    index = std::clamp<std::uint32_t>(index, 1, 6);
    width = 192u << (index - 1);
    height = 128u << (index - 1);
}

const std::array<unsigned char, 351>& PCDToneTable(int kind)
{
    static const std::array<unsigned char, 351> classic = make_tone(kClassicAnchors);
    static const std::array<unsigned char, 351> pcds = make_tone(kPCDSAnchors);
    return kind == kPCDS ? pcds : classic;
}

// Doubles the top left width x height samples of a plane in place. The stride must be at least 2 *
// width and the plane must hold 2 * height rows. Going from the last row up and from right to left
// means no sample is overwritten before it is read. A row 10, 20 becomes 10, 15, 20, 20.
void PCDUpsample2x(std::uint32_t width, std::uint32_t height, std::uint32_t stride, unsigned char* plane)
{
    if (width == 0 || height == 0)
        return;
    auto row = [&](std::uint64_t r) { return plane + r * stride; };
    for (std::int64_t r = height - 1; r >= 0; --r) {
        const unsigned char* src = row(static_cast<std::uint64_t>(r));
        unsigned char* dst = row(2 * static_cast<std::uint64_t>(r));
        const unsigned char last = src[width - 1];
        dst[2 * width - 1] = last;
        dst[2 * width - 2] = last;
        for (std::int64_t x = static_cast<std::int64_t>(width) - 2; x >= 0; --x) {
            const unsigned char a = src[x], b = src[x + 1];
            dst[2 * x + 1] = static_cast<unsigned char>((a + b + 1) / 2);
            dst[2 * x] = a;
        }
    }
    // The odd rows, from the four original samples around each new one, rounded once: 0, 1, 0, 0
    // gives (1 + 2) / 4 = 0, where averaging the averages would give 1. The last column has no
    // right neighbour and uses its repeated value.
    for (std::uint64_t r = 0; r + 1 < height; ++r) {
        const unsigned char* above = row(2 * r);
        const unsigned char* below = row(2 * r + 2);
        unsigned char* out = row(2 * r + 1);
        for (std::uint64_t x = 0; x < width; ++x) {
            const std::uint64_t e = 2 * x;
            out[e] = static_cast<unsigned char>((above[e] + below[e] + 1) / 2);
            if (x + 1 < width)
                out[e + 1] =
                    static_cast<unsigned char>((above[e] + above[e + 2] + below[e] + below[e + 2] + 2) / 4);
            else
                out[e + 1] = static_cast<unsigned char>((above[e + 1] + below[e + 1] + 1) / 2);
        }
    }
    std::memcpy(row(2ull * height - 1), row(2ull * height - 2), 2ull * width);
}

// Reads the code tables, then rows of coded differences that are added to the upsampled planes.
// True means the pass is over, even when the data ran out or held no sync: samples not reached
// keep their upsampled values. False comes with a code: no memory, a code longer than 16 bits, or
// an unknown plane.
bool PCDDecodeResiduals(ISCallContext& ctx, CISIO* source, std::uint32_t stride, std::uint32_t width,
                        std::uint32_t height, unsigned char* luma, unsigned char* chroma1, unsigned char* chroma2,
                        std::uint32_t tables)
{
    std::unique_ptr<PCDBits> in(new (std::nothrow) PCDBits(source));
    if (!in) {
        ctx.code = 1;
        return false;
    }
    std::vector<std::vector<PCDCode>> codes(tables);
    for (auto& table : codes) {
        // Counts and lengths are stored less one: a count byte of 0 means one entry, 255 means
        // 256.
        const std::uint32_t n = in->take(8) + 1;
        table.resize(n);
        for (PCDCode& e : table) {
            e.length = in->take(8) + 1;
            if (e.length > 16) {
                ctx.code = 63;
                return false;
            }
            e.code = in->take(16) << 16;
            e.delta = static_cast<std::int8_t>(in->take(8));
            e.mask = ~((1u << (32 - e.length)) - 1);
        }
    }
    in->drop(16);
    if (!find_sync(*in))
        return true;

    unsigned char* row = nullptr;
    const std::vector<PCDCode>* table = nullptr;
    std::uint32_t row_length = 0, x = 0;
    for (;;) {
        if (in->ended)
            return true;
        if (is_sync(in->window)) {
            in->drop(24);
            const std::uint32_t header = in->take(16);
            // The plane is in the top 2 bits, the row in the next 13: 0x8014 is plane 2, row 10,
            // which is row 5 of chroma1. Rows count in luma rows, and the chroma planes have half
            // as many.
            const std::uint32_t plane = header >> 14;
            const std::uint32_t r = (header >> 1) & 0x1FFF;
            // The closing row header, or a row outside the pass: the pass ends.
            if (r >= height)
                return true;
            std::uint32_t t = 0;
            switch (plane) {
            case 0:
                row = luma + static_cast<std::uint64_t>(r) * stride;
                row_length = width;
                t = 0;
                break;
            case 2:
                row = chroma1 + static_cast<std::uint64_t>(r / 2) * stride;
                row_length = width / 2;
                t = 1;
                break;
            case 3:
                row = chroma2 + static_cast<std::uint64_t>(r / 2) * stride;
                row_length = width / 2;
                t = 2;
                break;
            default:
                ISTrace("Corrupt PCD image");
                ctx.code = 63;
                return false;
            }
            // A plane without its code table ends the pass as well.
            if (t >= tables)
                return true;
            table = &codes[t];
            x = 0;
            continue;
        }
        const PCDCode* match = nullptr;
        if (table)
            for (const PCDCode& e : *table)
                if ((in->window & e.mask) == e.code) {
                    match = &e;
                    break;
                }
        if (!match) {
            ISTrace("Corrupt PCD image, skipping to sync byte");
            // The rest of this row is given up; the next sync brings its own row and starts x at
            // 0.
            if (!find_sync(*in))
                return true;
            continue;
        }
        // A pixel past the row's end ends the pass.
        if (x >= row_length)
            return true;
        row[x] = static_cast<unsigned char>(std::clamp(row[x] + match->delta, 0, 255));
        ++x;
        in->drop(static_cast<int>(match->length));
    }
}

bool PCDYCCToRGB(ISCallContext& ctx, unsigned char* pixels, std::uint32_t width, std::uint32_t height, int kind)
{
    if (kind != kPCDClassic && kind != kPCDS) {
        ctx.code = 17;
        return false;
    }
    // For each of Y, C1, C2: its share of red, green and blue.
    struct Tables {
        double y[3][256], c1[3][256], c2[3][256];
    };
    std::unique_ptr<Tables> t(new (std::nothrow) Tables);
    if (!t) {
        ISTrace("Unable to allocate memory for color space transform");
        ctx.code = 1;
        return false;
    }
    const bool s = kind == kPCDS;
    const double ky = s ? 1.402 : 1.3584;
    for (int i = 0; i < 256; ++i) {
        const double c1 = i - 156.0, c2 = i - 137.0;
        for (int c = 0; c < 3; ++c)
            t->y[c][i] = ky * i;
        t->c1[0][i] = 0.0;
        t->c2[0][i] = (s ? 1.88 : 1.8215) * c2;
        t->c1[1][i] = -(s ? 0.444066 : 0.4302726) * c1;
        t->c2[1][i] = -(s ? 0.95692 : 0.9271435) * c2;
        t->c1[2][i] = (s ? 2.289 : 2.2179) * c1;
        t->c2[2][i] = 0.0;
    }
    const auto& tone = PCDToneTable(kind);
    unsigned char* p = pixels;
    for (std::uint32_t r = 0; r < height; ++r) {
        for (std::uint32_t x = 0; x < width; ++x, p += 3) {
            // All three are read before p is overwritten.
            const int y = p[0], c1 = p[1], c2 = p[2];
            for (int c = 0; c < 3; ++c) {
                // The limit 350 is the last index of the tone table. For a neutral classic pixel,
                // Y = 100, C1 = 156, C2 = 137, the chroma terms are 0 and 135.84 is cut to 135,
                // which the table maps to 144 in all three channels.
                const double v = std::clamp(t->y[c][y] + t->c1[c][c1] + t->c2[c][c2], 0.0, 350.0);
                p[c] = tone[static_cast<std::size_t>(v)];
            }
        }
        if (!ISProgress(ctx, r, height))
            return false;
    }
    return true;
}

// The width and height written are those after the turn, so a quarter turn of 768 x 512 reports
// 512 x 768. They are left alone on failure.
void* PCDReadImage(ISCallContext& ctx, CISIO* source, std::uint32_t index, std::uint32_t* width,
                   std::uint32_t* height)
{
    std::vector<unsigned char> head;
    try {
        head.resize(kHeadBytes);
    } catch (const std::bad_alloc&) {
        ctx.code = 1;
        return nullptr;
    }
    if (!source->seek(0, 0)) {
        ctx.code = 63;
        return nullptr;
    }
    const std::uint32_t got = source->read(head.data(), kHeadBytes);
    // Tested before the length check, so a short file with this mark still gets its own code, 64.
    if (got >= 7 && std::memcmp(head.data(), "PCD_OPA", 7) == 0) {
        ctx.code = 64;
        return nullptr;
    }
    if (got != kHeadBytes || std::memcmp(&head[2048], "PCD", 3) != 0) {
        ctx.code = 63;
        return nullptr;
    }
    const int kind = head[2051] == 'S' ? kPCDS : kPCDClassic;
    const std::uint32_t rotation = head[0xE02] & 3;

    index = std::clamp<std::uint32_t>(index, 1, 6);
    std::uint32_t w = 0, h = 0;
    PCDSize(index, w, h);
    ISTrace("Reading PCD sub-image #%d (%d x %d)\n", static_cast<int>(index), static_cast<int>(w),
            static_cast<int>(h));

    const std::uint64_t plane_bytes = static_cast<std::uint64_t>(w) * h + 1;
    CISInternalAllocator planes[3];
    for (auto& plane : planes)
        if (!plane.allocate(plane_bytes)) {
            ctx.code = 1;
            return nullptr;
        }
    unsigned char* luma = planes[0].data();
    unsigned char* chroma1 = planes[1].data();
    unsigned char* chroma2 = planes[2].data();

    // The stored base image: pairs of luma rows, then a row of each chroma.
    static constexpr std::int32_t kSkip[4] = {0, 1, 20, 93};
    std::uint32_t bw = 0, bh = 0;
    PCDSize(std::min<std::uint32_t>(index, 3), bw, bh);
    // Counted in sectors from the end of the head: size 2 starts at 6144 + 20 * 2048 = 47104.
    // Sizes above 3 start from base 3.
    if (!source->seek(kSkip[std::min<std::uint32_t>(index, 3)] * static_cast<std::int32_t>(kSector), 1)) {
        ctx.code = 3;
        return nullptr;
    }
    // Two luma rows of bw and two chroma rows of bw / 2 make 3 * bw: for size 3, 256 groups of
    // 2304 bytes.
    std::vector<unsigned char> group(3ull * bw);
    for (std::uint32_t g = 0; g < bh / 2; ++g) {
        if (!source->read_exact(group.data(), static_cast<std::uint32_t>(group.size()))) {
            ctx.code = 3;
            return nullptr;
        }
        std::memcpy(luma + 2ull * g * w, group.data(), bw);
        std::memcpy(luma + (2ull * g + 1) * w, group.data() + bw, bw);
        std::memcpy(chroma1 + static_cast<std::uint64_t>(g) * w, group.data() + 2 * bw, bw / 2);
        std::memcpy(chroma2 + static_cast<std::uint64_t>(g) * w, group.data() + 2 * bw + bw / 2, bw / 2);
    }

    std::uint32_t lw = bw, lh = bh;  // the luma plane's size so far
    auto enlarge = [&] {
        PCDUpsample2x(lw, lh, w, luma);
        PCDUpsample2x(lw / 2, lh / 2, w, chroma1);
        PCDUpsample2x(lw / 2, lh / 2, w, chroma2);
        lw *= 2;
        lh *= 2;
    };
    if (index >= 4) {
        enlarge();
        if (!source->seek(static_cast<std::int32_t>(4 * kSector), 1)) {
            ctx.code = 3;
            return nullptr;
        }
        // One table: this pass changes luma alone, as a chroma row header ends it.
        if (!PCDDecodeResiduals(ctx, source, w, lw, lh, luma, chroma1, chroma2, 1))
            return nullptr;
    }
    if (index >= 5) {
        enlarge();
        std::int32_t pos = 0;
        // The bit reader has read ahead, so the position is brought down to a whole sector and
        // moved on 12: 1000000 gives sector 488, then 500, hence 1024000.
        if (!source->tell(pos) || !source->seek(static_cast<std::int32_t>((pos / kSector + 12) * kSector), 0)) {
            ctx.code = 3;
            return nullptr;
        }
        if (!PCDDecodeResiduals(ctx, source, w, lw, lh, luma, chroma1, chroma2, 3))
            return nullptr;
    }
    if (index >= 6)
        enlarge();
    PCDUpsample2x(w / 2, h / 2, w, chroma1);
    PCDUpsample2x(w / 2, h / 2, w, chroma2);

    const std::uint64_t pixels = static_cast<std::uint64_t>(w) * h;
    CISOutBufAllocator rgb;
    if (!rgb.allocate(pixels * 3)) {
        ctx.code = 1;
        return nullptr;
    }
    unsigned char* p = rgb.data();
    for (std::uint64_t i = 0; i < pixels; ++i, p += 3) {
        p[0] = luma[i];
        p[1] = chroma1[i];
        p[2] = chroma2[i];
    }
    // Given back before the turn, which needs a second RGB buffer: 75,497,472 bytes at size 6.
    for (auto& plane : planes)
        plane.free();
    if (!PCDYCCToRGB(ctx, rgb.data(), w, h, kind)) {
        rgb.free();
        return nullptr;
    }
    if (rotation != 0) {
        static constexpr int kKind[4] = {0, 2, 1, 0};
        CISOutBufAllocator turned;
        if (!turned.allocate(pixels * 3)) {
            rgb.free();
            ctx.code = 1;
            return nullptr;
        }
        // A quarter turn exchanges the sides, so the output rows are h pixels long; rotation 2
        // keeps them at w.
        const bool swap = rotation != 2;
        if (!ISRotate90(ctx, rgb.data(), w, h, w * 3, turned.data(), (swap ? h : w) * 3, 3, kKind[rotation])) {
            rgb.free();
            turned.free();
            return nullptr;
        }
        rgb.free();
        rgb.take_over(turned);
        if (swap)
            std::swap(w, h);
    }
    *width = w;
    *height = h;
    return rgb.hand_out();
}

}  // namespace ImgSource

using namespace ImgSource;

void* IS40_ReadPCD(CISIO* source, std::uint32_t* width, std::uint32_t* height, std::uint32_t resolution,
                   std::uint32_t flags)
{
    return ISEntry<void*>("IS40_ReadPCD", nullptr, false, [&](ISThreadState&, ISCallContext& ctx) -> void* {
        if (!ISReadArgsReady(ctx, source, width, height))
            return nullptr;
        ISInner inner;
        if (!(flags & IS40_PCD_DIB))
            return PCDReadImage(ctx, source, resolution, width, height);
        void* rgb = nullptr;
        {
            // The intermediate RGB is made inside this scope and the final DIB outside it, so the
            // park does not cover the buffer that is handed out.
            ISUserAllocPark park;
            rgb = PCDReadImage(ctx, source, resolution, width, height);
        }
        if (!rgb)
            return nullptr;
        const ISGlobalBlock release(rgb);
        const std::uint64_t size = ISDIBRowBytes(*width, 24) * *height + kISDIBHeaderSize;
        CISOutBufAllocator dib;
        if (!dib.allocate(size)) {
            ctx.code = 1;
            return nullptr;
        }
        if (!ISRGBToDIB24(ctx, static_cast<const unsigned char*>(rgb), *width, *height, *width * 3, dib.data(), 0)) {
            dib.free();
            return nullptr;
        }
        return dib.hand_out();
    });
}
