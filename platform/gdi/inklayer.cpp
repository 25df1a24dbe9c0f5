#include "platform/gdi/inklayer.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define INK_WIDE 1
#endif

#include "platform/gdi/internal.h"
#include "platform/cpuwide.h"

namespace gdi {

namespace {

// Room for pixels whose values are left unset until written: a layer and
// the copies taking it needs are as large as the surface, and every pixel
// of them is written before it is read.
struct Room {
    std::unique_ptr<std::uint32_t[]> pixels;
    std::size_t capacity = 0;
};

Room make_room(std::size_t n)
{
    if (n > SIZE_MAX / sizeof(std::uint32_t))
        throw std::bad_alloc();
    return Room{std::make_unique_for_overwrite<std::uint32_t[]>(n), n};
}

// The room of surface-sized pixel buffers let go, kept for the next taking:
// room freed and taken anew would be faulted in page by page each time.
struct SparePixels {
    std::array<Room, 4> room;
    // Set once the spares are gone (at exit): layers let go after them free
    // their own room.
    static inline bool gone = false;
    ~SparePixels() { gone = true; }
};

SparePixels& spare_pixels()
{
    static SparePixels spare;
    return spare;
}

// A pixel buffer whose room goes back to the spares when it is let go.
class PixelRoom {
public:
    PixelRoom() = default;
    PixelRoom(const PixelRoom&) = delete;
    PixelRoom& operator=(const PixelRoom&) = delete;
    ~PixelRoom()
    {
        if (SparePixels::gone)
            return;
        auto& spare = spare_pixels().room;
        auto slot = std::min_element(spare.begin(), spare.end(),
                                     [](const Room& a, const Room& b) { return a.capacity < b.capacity; });
        if (slot->capacity < room_.capacity)
            std::swap(*slot, room_);
    }
    // `n` pixels of unspecified value (not cleared), in spare room when
    // some is large enough.
    void size_to(std::size_t n)
    {
        if (room_.capacity < n) {
            for (Room& room : spare_pixels().room)
                if (room.capacity >= n) {
                    std::swap(room_, room);
                    break;
                }
        }
        if (room_.capacity < n)
            room_ = make_room(n);
    }
    std::uint32_t* data() { return room_.pixels.get(); }
    const std::uint32_t* data() const { return room_.pixels.get(); }

private:
    Room room_;
};

}  // namespace

// A pixel of the ink: its colour with the top bits set where it was
// written, 0 where nothing was (the surface's pixels are colours, their top
// byte 0).
constexpr std::uint32_t INKED = 0xFF000000u;

struct InkLayer {
    int width = 0, height = 0;
    // Within each row's stretch (below): the pixels written, marked INKED.
    // Outside it unspecified.
    PixelRoom ink;
    // By row: the first column written and the one after the last (equal:
    // none).
    std::vector<std::pair<int, int>> rows;
};

namespace {

void add(std::string& key, long long v)
{
    char bytes[sizeof v];
    std::memcpy(bytes, &v, sizeof v);
    key.append(bytes, sizeof v);
}

void add(std::string& key, const RECT& r)
{
    add(key, r.left);
    add(key, r.top);
    add(key, r.right);
    add(key, r.bottom);
}

void add(std::string& key, const LOGFONTA& lf)
{
    for (long long v : {static_cast<long long>(lf.lfHeight), static_cast<long long>(lf.lfWidth),
                        static_cast<long long>(lf.lfEscapement), static_cast<long long>(lf.lfOrientation),
                        static_cast<long long>(lf.lfWeight), static_cast<long long>(lf.lfItalic),
                        static_cast<long long>(lf.lfUnderline), static_cast<long long>(lf.lfStrikeOut),
                        static_cast<long long>(lf.lfCharSet), static_cast<long long>(lf.lfOutPrecision),
                        static_cast<long long>(lf.lfClipPrecision), static_cast<long long>(lf.lfQuality),
                        static_cast<long long>(lf.lfPitchAndFamily)})
        add(key, v);
    const std::size_t n = strnlen(lf.lfFaceName, sizeof lf.lfFaceName);
    add(key, static_cast<long long>(n));
    key.append(lf.lfFaceName, n);
}

// The DC's drawing surface when it draws on pixels of its own.
Surface* own_surface(Dc* dc)
{
    if (!dc || dc->recording_only() || dc->sink || dc->printer || dc->section || !play_map().identity())
        return nullptr;
    return dc->draw_surface().get();
}

// Writes `n` pixels of ink over `pixels`: the colours of those written,
// the pixels elsewhere left as they are (the ink is 0 there).
void put_ink_run(std::uint32_t* pixels, const std::uint32_t* ink, std::size_t n)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i colour = _mm_set1_epi32(static_cast<int>(~INKED));
    for (; i + 4 <= n; i += 4) {
        const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ink + i));
        const __m128i below = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i));
        // Every bit set where the ink was written (its top bit), else none.
        const __m128i written = _mm_srai_epi32(in, 31);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i),
                         _mm_or_si128(_mm_andnot_si128(written, below), _mm_and_si128(in, colour)));
    }
#endif
    for (; i < n; ++i) {
        const auto written = static_cast<std::uint32_t>(static_cast<std::int32_t>(ink[i]) >> 31);
        pixels[i] = (pixels[i] & ~written) | (ink[i] & ~INKED);
    }
}

// Copies `n` pixels into `kept` and writes over them the colours of `was`
// inverted.
void keep_and_invert(std::uint32_t* kept, std::uint32_t* pixels, const std::uint32_t* was, std::size_t n)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i colour = _mm_set1_epi32(static_cast<int>(0xFFFFFFu));
    for (; i + 4 <= n; i += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i));
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(was + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(kept + i), p);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i), _mm_xor_si128(w, colour));
    }
#endif
    for (; i < n; ++i) {
        kept[i] = pixels[i];
        pixels[i] = was[i] ^ 0xFFFFFFu;
    }
}

// One row of a taking: `ink` holds the first run's pixels (over the picture
// `was`), `pixels` the second's (over its inverse). A pixel the same both
// times (a colour) was written whatever lay below: the ink keeps it, marked
// INKED; one the drawing left as it was both times is not written (0).
// `pixels` is given the first run's picture back, and `row` the stretch of
// the pixels written. False when some pixel came out depending on what lay
// below (or not a colour); `pixels` is then the first run's all the same.
bool take_ink_row(std::uint32_t* ink, std::uint32_t* pixels, const std::uint32_t* was, int width,
                  std::pair<int, int>& row)
{
    int first = width, last = 0;
    int x = 0;
#if defined(__SSE2__)
    const __m128i inked = _mm_set1_epi32(static_cast<int>(INKED));
    const __m128i colour = _mm_set1_epi32(static_cast<int>(0xFFFFFFu));
    const __m128i zero = _mm_setzero_si128();
    for (; x + 4 <= width; x += 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ink + x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + x));
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(was + x));
        const __m128i written = _mm_and_si128(_mm_cmpeq_epi32(a, b), _mm_cmpeq_epi32(_mm_and_si128(a, inked), zero));
        // Left as it was over both pictures (then never the same twice).
        const __m128i left =
            _mm_and_si128(_mm_cmpeq_epi32(a, w), _mm_cmpeq_epi32(b, _mm_xor_si128(w, colour)));
        if (_mm_movemask_epi8(_mm_or_si128(written, left)) != 0xFFFF)
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(ink + x), _mm_and_si128(written, _mm_or_si128(a, inked)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + x), a);
        if (const int m = _mm_movemask_ps(_mm_castsi128_ps(written))) {
            first = std::min(first, x + __builtin_ctz(static_cast<unsigned>(m)));
            last = std::max(last, x + 32 - __builtin_clz(static_cast<unsigned>(m)));
        }
    }
#endif
    for (; x < width; ++x) {
        const std::uint32_t a = ink[x], b = pixels[x];
        if (a == b && (a & INKED) == 0) {
            ink[x] = a | INKED;
            first = std::min(first, x);
            last = std::max(last, x + 1);
        } else if (a == b || a != was[x] || b != (was[x] ^ 0xFFFFFFu)) {
            std::memcpy(pixels + x, ink + x, static_cast<std::size_t>(width - x) * sizeof *ink);
            return false;
        } else {
            ink[x] = 0;
        }
        pixels[x] = a;
    }
    row = first < last ? std::pair<int, int>{first, last} : std::pair<int, int>{0, 0};
    return true;
}

// The mark a pixel of a surface taken in one run carries until written.
// Every write of a colour (top byte 0) takes it off.
constexpr std::uint32_t MARK = 0xFF000000u;

#if defined(INK_WIDE)
// Whether the processor takes eight pixels at a time (AVX2).
bool eight_at_a_time() { return cpu_runs_avx2(); }

// keep_and_mark eight pixels at a time; how many it did.
[[gnu::target("avx2")]] std::size_t keep_and_mark_eights(std::uint32_t* kept, std::uint32_t* pixels, std::size_t n)
{
    const __m256i mark = _mm256_set1_epi32(static_cast<int>(MARK));
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(kept + i), p);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels + i), _mm256_or_si256(p, mark));
    }
    return i;
}

// Where take_marked_row has got to: the first pixel written (-1 for none
// yet), the last group with a pixel written and which of its pixels, and
// the bits of the pixels written.
struct MarkedRowScan {
    int first = -1, last_at = 0, last_bits = 0;
    std::uint32_t written = 0;
};

// take_marked_row eight pixels at a time, from `x` on; where it got to.
[[gnu::target("avx2")]] int take_marked_eights(std::uint32_t* ink, std::uint32_t* pixels, const std::uint32_t* was,
                                               int width, int x, MarkedRowScan& scan)
{
    const __m256i mark = _mm256_set1_epi32(static_cast<int>(MARK));
    const __m256i inked = _mm256_set1_epi32(static_cast<int>(INKED));
    __m256i all = _mm256_setzero_si256();
    int first = scan.first, last_at = scan.last_at, last_bits = scan.last_bits;
    for (; x + 8 <= width; x += 8) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + x));
        const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(was + x));
        const __m256i left = _mm256_cmpeq_epi32(p, _mm256_or_si256(w, mark));
        const __m256i drawn = _mm256_andnot_si256(left, p);
        all = _mm256_or_si256(all, drawn);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(ink + x),
                            _mm256_or_si256(drawn, _mm256_andnot_si256(left, inked)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels + x), _mm256_or_si256(_mm256_and_si256(left, w), drawn));
        const int bits = _mm256_movemask_ps(_mm256_castsi256_ps(left)) ^ 0xFF;
        if (first < 0 && bits)
            first = x + __builtin_ctz(static_cast<unsigned>(bits));
        last_at = bits ? x : last_at;
        last_bits = bits ? bits : last_bits;
    }
    alignas(32) std::uint32_t lanes[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), all);
    for (std::uint32_t lane : lanes)
        scan.written |= lane;
    scan.first = first;
    scan.last_at = last_at;
    scan.last_bits = last_bits;
    return x;
}
#endif

// Copies `n` pixels into `kept` and sets the mark on them.
void keep_and_mark(std::uint32_t* kept, std::uint32_t* pixels, std::size_t n)
{
    std::size_t i = 0;
#if defined(INK_WIDE)
    if (eight_at_a_time())
        i = keep_and_mark_eights(kept, pixels, n);
#endif
#if defined(__SSE2__)
    const __m128i mark = _mm_set1_epi32(static_cast<int>(MARK));
    for (; i + 8 <= n; i += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i + 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(kept + i), a);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(kept + i + 4), b);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i), _mm_or_si128(a, mark));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i + 4), _mm_or_si128(b, mark));
    }
#endif
    for (; i < n; ++i) {
        kept[i] = pixels[i];
        pixels[i] |= MARK;
    }
}

// Puts back the pixels of `n` that still carry their mark (equal to what
// was there, marked) as they were.
void unmark_pixels(std::uint32_t* pixels, const std::uint32_t* was, std::size_t n)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i mark = _mm_set1_epi32(static_cast<int>(MARK));
    for (; i + 4 <= n; i += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i));
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(was + i));
        const __m128i left = _mm_cmpeq_epi32(p, _mm_or_si128(w, mark));
        if (_mm_movemask_epi8(left) != 0)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i),
                             _mm_or_si128(_mm_and_si128(left, w), _mm_andnot_si128(left, p)));
    }
#endif
    for (; i < n; ++i)
        if (pixels[i] == (was[i] | MARK))
            pixels[i] = was[i];
}

// One row of a taking in one run: `pixels` as the drawing left them over
// the picture `was` marked. A pixel still marked was not written (0 in the
// ink, what was there put back); any other was written: the ink keeps it,
// marked INKED. `row` is given the stretch of the pixels written, and
// `written` the bits of all the pixels written or-ed in (a colour has no
// top bits set). `ink` may be `was` itself.
void take_marked_row(std::uint32_t* ink, std::uint32_t* pixels, const std::uint32_t* was, int width,
                     std::pair<int, int>& row, std::uint32_t& written)
{
    int first = -1, last = 0;
    int x = 0;
    // The last group of pixels with a pixel written, and which.
    int last_at = 0, last_bits = 0;
#if defined(INK_WIDE)
    if (eight_at_a_time()) {
        MarkedRowScan scan;
        x = take_marked_eights(ink, pixels, was, width, x, scan);
        first = scan.first;
        last_at = scan.last_at;
        last_bits = scan.last_bits;
        written |= scan.written;
    }
#endif
#if defined(__SSE2__)
    const __m128i mark = _mm_set1_epi32(static_cast<int>(MARK));
    const __m128i inked = _mm_set1_epi32(static_cast<int>(INKED));
    __m128i all = _mm_setzero_si128();
    for (; x + 4 <= width; x += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + x));
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(was + x));
        const __m128i left = _mm_cmpeq_epi32(p, _mm_or_si128(w, mark));
        const __m128i drawn = _mm_andnot_si128(left, p);
        all = _mm_or_si128(all, drawn);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(ink + x), _mm_or_si128(drawn, _mm_andnot_si128(left, inked)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + x), _mm_or_si128(_mm_and_si128(left, w), drawn));
        const int bits = _mm_movemask_ps(_mm_castsi128_ps(left)) ^ 0xF;
        if (first < 0 && bits)
            first = x + __builtin_ctz(static_cast<unsigned>(bits));
        last_at = bits ? x : last_at;
        last_bits = bits ? bits : last_bits;
    }
    alignas(16) std::uint32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), all);
    written |= lanes[0] | lanes[1] | lanes[2] | lanes[3];
#endif
    if (last_bits)
        last = last_at + 32 - __builtin_clz(static_cast<unsigned>(last_bits));
    for (; x < width; ++x) {
        const std::uint32_t p = pixels[x], below = was[x];
        if (p == (below | MARK)) {
            ink[x] = 0;
            pixels[x] = below;
        } else {
            ink[x] = p | INKED;
            written |= p;
            if (first < 0)
                first = x;
            last = x + 1;
        }
    }
    row = first >= 0 ? std::pair<int, int>{first, last} : std::pair<int, int>{0, 0};
}

}  // namespace

// A surface whose pixels carry their marks while a drawing runs over it
// for its ink: all of them, or those of an area the drawing is limited to.
// Made innermost of those of the thread; the marks come off when a drawing
// call reads the surface (then the drawing goes on over the picture
// itself) and at the latest when it is let go.
class MarkedSurface {
public:
    // Marks the pixels of `area` (surface pixels, within it), keeping what
    // they were in `was` (room for all of them, row after row) till the
    // marks are off.
    MarkedSurface(const std::shared_ptr<Surface>& surface, const RECT& area, std::uint32_t* was)
        : surface_(surface), area_(area), was_(was), width_(surface->width), n_(surface->pixels.size()),
          outer_(marked_surfaces)
    {
        each_row([&](std::uint32_t* row, std::uint32_t* kept, std::size_t w) { keep_and_mark(kept, row, w); });
        marked_surfaces = this;
    }
    MarkedSurface(const MarkedSurface&) = delete;
    MarkedSurface& operator=(const MarkedSurface&) = delete;
    ~MarkedSurface()
    {
        unmark();
        marked_surfaces = outer_;
    }
    // True while the surface's pixels still carry their marks.
    bool marked() const { return marked_; }
    // The marks were all taken off by the caller.
    void forget_marks() { marked_ = false; }
    // Takes the marks off, the pixels not written put back as they were.
    void unmark()
    {
        if (!marked_)
            return;
        marked_ = false;
        // Pixels of another size are no longer the pixels marked.
        if (surface_->pixels.size() == n_ && surface_->width == width_)
            each_row([](std::uint32_t* row, std::uint32_t* kept, std::size_t w) { unmark_pixels(row, kept, w); });
    }
    const Surface* surface() const { return surface_.get(); }
    MarkedSurface* outer() const { return outer_; }

private:
    // Calls f(pixels, kept, w) for each row of the area.
    template <class F>
    void each_row(F&& f)
    {
        const auto w = static_cast<std::size_t>(area_.right - area_.left);
        for (LONG y = area_.top; y < area_.bottom; ++y)
            f(surface_->pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                  static_cast<std::size_t>(area_.left),
              was_ + static_cast<std::size_t>(y - area_.top) * w, w);
    }
    std::shared_ptr<Surface> surface_;
    RECT area_;
    std::uint32_t* was_;
    int width_;
    std::size_t n_;
    MarkedSurface* outer_;
    bool marked_ = true;
};

void unmark_surface(const Surface& surface)
{
    for (MarkedSurface* m = marked_surfaces; m; m = m->outer())
        if (m->surface() == &surface)
            m->unmark();
}

}  // namespace gdi

using namespace gdi;

std::string gdi_dc_drawing_key(HDC hdc, bool with_position)
{
    Dc* dc = find_dc(hdc);
    const Surface* surface = own_surface(dc);
    if (!surface)
        return {};
    std::string key;
    key.reserve(512);
    add(key, static_cast<long long>(dc->kind));
    add(key, surface->width);
    add(key, surface->height);
    add(key, dc->mono);
    add(key, dc->origin.x);
    add(key, dc->origin.y);
    add(key, dc->has_clip);
    add(key, dc->clip);
    add(key, static_cast<long long>(dc->excluded.size()));
    for (const RECT& r : dc->excluded)
        add(key, r);
    const DeviceCaps& c = dc->caps;
    for (int v : {c.technology, c.horzres, c.vertres, c.logpixelsx, c.logpixelsy, c.physical_width, c.physical_height,
                  c.physical_offset_x, c.physical_offset_y, c.bitspixel, c.rastercaps})
        add(key, v);
    const DcState& s = dc->state;
    const Pen& pen = pen_of(*dc);
    add(key, pen.style);
    add(key, pen.width);
    add(key, pen.colour);
    const Brush& brush = brush_of(*dc);
    add(key, brush.style);
    add(key, brush.colour);
    add(key, brush.hatch);
    add(key, font_of(*dc).lf);
    add(key, static_cast<long long>(reinterpret_cast<std::uintptr_t>(s.palette)));
    if (const Palette* palette = find_ptr<Palette>(s.palette)) {
        add(key, static_cast<long long>(palette->entries.size()));
        for (const PALETTEENTRY& e : palette->entries)
            add(key, (static_cast<long long>(e.peRed) << 24) | (e.peGreen << 16) | (e.peBlue << 8) | e.peFlags);
    }
    if (with_position) {
        add(key, s.pos.x);
        add(key, s.pos.y);
    }
    add(key, s.text_colour);
    add(key, s.bk_colour);
    add(key, s.bk_mode);
    add(key, s.rop2);
    add(key, s.text_align);
    add(key, s.stretch_mode);
    add(key, s.poly_fill_mode);
    add(key, s.brush_org.x);
    add(key, s.brush_org.y);
    return key;
}

namespace gdi {

namespace {

// gdi_take_ink_layer, without making the next taking's room ready.
std::shared_ptr<InkLayer> take_ink_layer(HDC hdc, const std::function<void()>& draw)
{
    Dc* dc = find_dc(hdc);
    if (gdi_dc_drawing_key(hdc).empty()) {
        draw();
        return nullptr;
    }
    // Kept alive and checked after each run: the drawing may select another bitmap.
    const std::shared_ptr<Surface> surface = dc->draw_surface();
    // Read here: a taking from it under way takes its marks off.
    surface_read(*surface);
    const int width = surface->width, height = surface->height;
    const std::size_t n = surface->pixels.size();
    // The layer's room is taken before the drawing runs: it runs once
    // whatever happens. The picture below is kept in it while the drawing
    // runs, and the ink is written over it as it is read.
    std::shared_ptr<InkLayer> layer;
    try {
        layer = std::make_shared<InkLayer>();
        layer->ink.size_to(n);
        layer->rows.assign(static_cast<std::size_t>(std::max(height, 0)), {0, 0});
    } catch (const std::bad_alloc&) {
        draw();
        return nullptr;
    }
    layer->width = width;
    layer->height = height;
    auto unchanged = [&] {
        dc = find_dc(hdc);
        return dc && dc->draw_surface() == surface && surface->width == width && surface->height == height &&
               surface->pixels.size() == n;
    };
    std::uint32_t* const once = layer->ink.data();
    {
        // The drawing runs over the picture marked: a pixel it writes loses
        // its mark. When nothing it does reads what lies below, the pixels
        // it wrote are its ink, written whatever lay below.
        MarkedSurface marked(surface, RECT{0, 0, width, height}, once);
        draw();
        if (marked.marked() && unchanged()) {
            std::uint32_t* pixels = surface->pixels.data();
            std::uint32_t written = 0;
            for (int y = 0; y < height; ++y) {
                const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
                take_marked_row(once + at, pixels + at, once + at, width, layer->rows[static_cast<std::size_t>(y)],
                                written);
            }
            marked.forget_marks();
            // Some pixel written with something not a colour: what was
            // written is not ink whatever lay below.
            return (written & MARK) == 0 ? layer : nullptr;
        }
    }
    // Something the drawing did read what lay below: it was drawn over the
    // picture itself from then on, and is drawn again over its inverse.
    if (!unchanged())
        return nullptr;
    // The picture below moved to room of its own: the layer's room takes
    // the first run's picture.
    PixelRoom before;
    try {
        before.size_to(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    std::memcpy(before.data(), once, n * sizeof *once);
    const std::uint32_t* const was = before.data();
    std::uint32_t* pixels = surface->pixels.data();
    keep_and_invert(once, pixels, was, n);
    draw();
    if (!unchanged()) {
        // The first run's picture, on the surface the drawing left.
        if (surface->pixels.size() == n)
            std::memcpy(surface->pixels.data(), once, n * sizeof *once);
        return nullptr;
    }
    pixels = surface->pixels.data();
    for (int y = 0; y < height; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        std::pair<int, int>& row = layer->rows[static_cast<std::size_t>(y)];
        if (!take_ink_row(once + at, pixels + at, was + at, width, row)) {
            // The first run's picture put back in the rows after it.
            std::memcpy(pixels + at + static_cast<std::size_t>(width), once + at + static_cast<std::size_t>(width),
                        (n - at - static_cast<std::size_t>(width)) * sizeof *once);
            return nullptr;
        }
    }
    return layer;
}

}  // namespace

}  // namespace gdi

std::shared_ptr<InkLayer> gdi_take_ink_layer(HDC hdc, const std::function<void()>& draw)
{
    return take_ink_layer(hdc, draw);
}

bool gdi_put_ink_layer(HDC hdc, const InkLayer& layer)
{
    Surface* surface = own_surface(find_dc(hdc));
    if (!surface || surface->width != layer.width || surface->height != layer.height)
        return false;
    std::uint32_t* pixels = surface->pixels.data();
    const std::uint32_t* ink = layer.ink.data();
    for (int y = 0; y < layer.height; ++y) {
        const auto [first, last] = layer.rows[static_cast<std::size_t>(y)];
        const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(layer.width);
        put_ink_run(pixels + at + first, ink + at + first, static_cast<std::size_t>(last - first));
    }
    return true;
}

namespace gdi {

namespace {

// `area` (logical units) on the DC's surface, within its limits; empty
// (at the limits' corner) when none of it is.
RECT device_area(const Dc& dc, const RECT& area)
{
    const RECT lim = dc.limits();
    RECT r{static_cast<LONG>(std::max<long long>(static_cast<long long>(area.left) + dc.origin.x, lim.left)),
           static_cast<LONG>(std::max<long long>(static_cast<long long>(area.top) + dc.origin.y, lim.top)),
           static_cast<LONG>(std::min<long long>(static_cast<long long>(area.right) + dc.origin.x, lim.right)),
           static_cast<LONG>(std::min<long long>(static_cast<long long>(area.bottom) + dc.origin.y, lim.bottom))};
    if (r.right <= r.left || r.bottom <= r.top)
        r = RECT{lim.left, lim.top, lim.left, lim.top};
    return r;
}

// The DC's clip while a drawing is limited to an area, put back when it
// ends (also when the drawing throws).
class LimitedClip {
public:
    LimitedClip(HDC hdc, const RECT& device) : hdc_(hdc)
    {
        if (Dc* dc = find_dc(hdc)) {
            had_ = dc->has_clip;
            was_ = dc->clip;
            dc->has_clip = true;
            dc->clip = device;
            set_ = true;
        }
    }
    LimitedClip(const LimitedClip&) = delete;
    LimitedClip& operator=(const LimitedClip&) = delete;
    ~LimitedClip()
    {
        if (!set_)
            return;
        if (Dc* dc = find_dc(hdc_)) {
            dc->has_clip = had_;
            dc->clip = was_;
        }
    }

private:
    HDC hdc_;
    bool set_ = false, had_ = false;
    RECT was_{};
};

}  // namespace

}  // namespace gdi

void gdi_draw_within(HDC hdc, const RECT& area, const std::function<void()>& draw)
{
    Dc* dc = find_dc(hdc);
    if (!dc) {
        draw();
        return;
    }
    LimitedClip limit(hdc, device_area(*dc, area));
    draw();
}

bool gdi_put_ink_layer_outside(HDC hdc, const InkLayer& layer, const std::vector<RECT>& areas)
{
    Dc* dc = find_dc(hdc);
    Surface* surface = own_surface(dc);
    if (!surface || surface->width != layer.width || surface->height != layer.height)
        return false;
    // The areas in the surface's pixels.
    std::vector<RECT> cut;
    cut.reserve(areas.size());
    for (const RECT& a : areas) {
        const RECT r{static_cast<LONG>(std::clamp<long long>(static_cast<long long>(a.left) + dc->origin.x, 0, layer.width)),
                     static_cast<LONG>(std::clamp<long long>(static_cast<long long>(a.top) + dc->origin.y, 0, layer.height)),
                     static_cast<LONG>(std::clamp<long long>(static_cast<long long>(a.right) + dc->origin.x, 0, layer.width)),
                     static_cast<LONG>(std::clamp<long long>(static_cast<long long>(a.bottom) + dc->origin.y, 0, layer.height))};
        if (r.left < r.right && r.top < r.bottom)
            cut.push_back(r);
    }
    std::uint32_t* pixels = surface->pixels.data();
    const std::uint32_t* ink = layer.ink.data();
    std::vector<std::pair<int, int>> gaps;
    for (int y = 0; y < layer.height; ++y) {
        const auto [first, last] = layer.rows[static_cast<std::size_t>(y)];
        if (first >= last)
            continue;
        const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(layer.width);
        gaps.clear();
        for (const RECT& r : cut)
            if (y >= r.top && y < r.bottom && r.right > first && r.left < last)
                gaps.emplace_back(r.left, r.right);
        std::sort(gaps.begin(), gaps.end());
        int x = first;
        for (const auto& [a, b] : gaps) {
            if (a > x)
                put_ink_run(pixels + at + x, ink + at + x, static_cast<std::size_t>(std::min(a, last) - x));
            x = std::max(x, b);
            if (x >= last)
                break;
        }
        if (x < last)
            put_ink_run(pixels + at + x, ink + at + x, static_cast<std::size_t>(last - x));
    }
    return true;
}

bool gdi_retake_ink_layer_in(HDC hdc, InkLayer& layer, const RECT& area, const std::function<void()>& draw)
{
    Dc* dc = find_dc(hdc);
    Surface* own = own_surface(dc);
    if (!own || own->width != layer.width || own->height != layer.height) {
        gdi_draw_within(hdc, area, draw);
        return false;
    }
    const RECT r = device_area(*dc, area);
    if (r.right <= r.left || r.bottom <= r.top) {
        gdi_draw_within(hdc, area, draw);
        return true;  // nothing inside is drawn: the layer stays as it is
    }
    // Kept alive and checked after each run: the drawing may select another bitmap.
    const std::shared_ptr<Surface> surface = dc->draw_surface();
    // Read here: a taking from it under way takes its marks off.
    surface_read(*surface);
    const int width = surface->width, height = surface->height;
    const std::size_t n = surface->pixels.size();
    const auto w = static_cast<std::size_t>(r.right - r.left);
    const auto h = static_cast<std::size_t>(r.bottom - r.top);
    std::unique_ptr<std::uint32_t[]> was, once;
    try {
        was = std::make_unique_for_overwrite<std::uint32_t[]>(w * h);
        once = std::make_unique_for_overwrite<std::uint32_t[]>(w * h);
    } catch (const std::bad_alloc&) {
        gdi_draw_within(hdc, area, draw);
        return false;
    }
    auto row_of = [&](std::size_t y) {
        return surface->pixels.data() + (static_cast<std::size_t>(r.top) + y) * static_cast<std::size_t>(width) +
               static_cast<std::size_t>(r.left);
    };
    auto unchanged = [&] {
        Dc* now = find_dc(hdc);
        return now && now->draw_surface() == surface && surface->width == width && surface->height == height &&
               surface->pixels.size() == n;
    };
    // Row `ly`'s stretch made the old one and what was written inside the
    // area, [written_first, written_last); what it takes in beside both
    // reads as not written.
    auto stretch_over = [&](std::size_t ly, int written_first, int written_last) {
        std::pair<int, int>& stretch = layer.rows[ly];
        if (written_first >= written_last)
            return;
        if (stretch.first >= stretch.second) {
            stretch = {written_first, written_last};
            return;
        }
        std::uint32_t* line = layer.ink.data() + ly * static_cast<std::size_t>(width);
        auto clear_outside_area = [&](int from, int to) {
            for (int x = from; x < to; ++x)
                if (x < r.left || x >= r.right)
                    line[x] = 0;
        };
        if (written_first < stretch.first) {
            clear_outside_area(written_first, stretch.first);
            stretch.first = written_first;
        }
        if (written_last > stretch.second) {
            clear_outside_area(stretch.second, written_last);
            stretch.second = written_last;
        }
    };
    auto ink_row = [&](std::size_t ly) {
        return layer.ink.data() + ly * static_cast<std::size_t>(width) + static_cast<std::size_t>(r.left);
    };
    {
        // Drawn once over the area marked, as gdi_take_ink_layer draws.
        MarkedSurface marked(surface, r, was.get());
        gdi_draw_within(hdc, area, draw);
        if (marked.marked() && unchanged()) {
            std::uint32_t written = 0;
            for (std::size_t y = 0; y < h; ++y) {
                const std::size_t ly = static_cast<std::size_t>(r.top) + y;
                std::pair<int, int> got;
                take_marked_row(ink_row(ly), row_of(y), was.get() + y * w, static_cast<int>(w), got, written);
                stretch_over(ly, r.left + got.first, r.left + got.second);
            }
            marked.forget_marks();
            return (written & MARK) == 0;
        }
    }
    // Something the drawing did read what lay below: it was drawn over the
    // picture itself from then on, and is drawn again over its inverse.
    if (!unchanged())
        return false;
    for (std::size_t y = 0; y < h; ++y) {
        std::uint32_t* row = row_of(y);
        std::memcpy(once.get() + y * w, row, w * sizeof(std::uint32_t));
        const std::uint32_t* below = was.get() + y * w;
        for (std::size_t x = 0; x < w; ++x)
            row[x] = below[x] ^ 0xFFFFFFu;
    }
    gdi_draw_within(hdc, area, draw);
    if (!unchanged())
        return false;
    bool sound = true;
    for (std::size_t y = 0; y < h; ++y) {
        std::uint32_t* row = row_of(y);
        const std::size_t ly = static_cast<std::size_t>(r.top) + y;
        std::uint32_t* ink = ink_row(ly);
        const std::uint32_t* a_row = once.get() + y * w;
        const std::uint32_t* below = was.get() + y * w;
        int written_first = width, written_last = 0;
        for (std::size_t x = 0; x < w && sound; ++x) {
            const std::uint32_t a = a_row[x], b = row[x];
            if (a == b && (a & INKED) == 0) {
                ink[x] = a | INKED;
                written_first = std::min(written_first, r.left + static_cast<int>(x));
                written_last = std::max(written_last, r.left + static_cast<int>(x) + 1);
            } else if (a == b || a != below[x] || b != (below[x] ^ 0xFFFFFFu)) {
                sound = false;
            } else {
                ink[x] = 0;
            }
        }
        std::memcpy(row, a_row, w * sizeof(std::uint32_t));  // the first run's picture
        if (sound)
            stretch_over(ly, written_first, written_last);
    }
    return sound;
}

std::shared_ptr<InkLayer> gdi_take_ink_layer_in(HDC hdc, const RECT& area, const std::function<void()>& draw)
{
    const Surface* surface = own_surface(find_dc(hdc));
    if (!surface || gdi_dc_drawing_key(hdc).empty()) {
        gdi_draw_within(hdc, area, draw);
        return nullptr;
    }
    // A layer with nothing written, taken again within the area: its ink
    // is read only within the rows' stretches, all empty outside it.
    std::shared_ptr<InkLayer> layer;
    try {
        layer = std::make_shared<InkLayer>();
        layer->ink.size_to(surface->pixels.size());
        layer->rows.assign(static_cast<std::size_t>(std::max(surface->height, 0)), {0, 0});
    } catch (const std::bad_alloc&) {
        gdi_draw_within(hdc, area, draw);
        return nullptr;
    }
    layer->width = surface->width;
    layer->height = surface->height;
    return gdi_retake_ink_layer_in(hdc, *layer, area, draw) ? layer : nullptr;
}

long long gdi_ink_layer_pixels(const InkLayer& layer)
{
    return static_cast<long long>(layer.width) * static_cast<long long>(layer.height);
}

