#include "platform/gdi/inklayer.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/gdi/internal.h"
#include "platform/hugepages.h"

namespace gdi {

namespace {

// Room for pixels whose values are left unset until written: a layer and
// the copies taking it needs are as large as the surface, and every pixel
// of them is written before it is read.
struct Room {
    std::unique_ptr<std::byte[]> small;
    global_memory::HugeBlock large{nullptr, global_memory::HugeBlockFree{}};
    std::uint32_t* pixels = nullptr;
    std::size_t capacity = 0;
};

// Room for `n` pixels. A large room is a block of its own in huge pages:
// its first writes fault once per 2 MB, not once per page, where the first
// taking after opening a project would otherwise fault in every page of
// its copies.
// Room from this size on is a block of its own.
constexpr std::size_t LARGE_ROOM = std::size_t{1} << 20;

Room make_room(std::size_t n)
{
    if (n > SIZE_MAX / sizeof(std::uint32_t))
        throw std::bad_alloc();
    const std::size_t bytes = n * sizeof(std::uint32_t);
    Room r;
    if (bytes >= LARGE_ROOM)
        r.large = global_memory::huge_block(bytes);
    if (r.large) {
        r.pixels = reinterpret_cast<std::uint32_t*>(r.large.get());
    } else {
        r.small = std::make_unique_for_overwrite<std::byte[]>(bytes);
        r.pixels = reinterpret_cast<std::uint32_t*>(r.small.get());
    }
    r.capacity = n;
    return r;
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
    std::uint32_t* data() { return room_.pixels; }
    const std::uint32_t* data() const { return room_.pixels; }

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

}  // namespace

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

std::shared_ptr<InkLayer> gdi_take_ink_layer(HDC hdc, const std::function<void()>& draw)
{
    Dc* dc = find_dc(hdc);
    if (gdi_dc_drawing_key(hdc).empty()) {
        draw();
        return nullptr;
    }
    // Kept alive and checked after each run: the drawing may select another bitmap.
    const std::shared_ptr<Surface> surface = dc->draw_surface();
    const int width = surface->width, height = surface->height;
    const std::size_t n = surface->pixels.size();
    // All the room is taken before the drawing runs: it runs once whatever
    // happens. The first run's picture is kept in the layer's own room, and
    // the ink is written over it as it is read.
    PixelRoom before;
    std::shared_ptr<InkLayer> layer;
    try {
        before.size_to(n);
        layer = std::make_shared<InkLayer>();
        layer->ink.size_to(n);
        layer->rows.assign(static_cast<std::size_t>(std::max(height, 0)), {0, 0});
    } catch (const std::bad_alloc&) {
        draw();
        return nullptr;
    }
    std::memcpy(before.data(), surface->pixels.data(), n * sizeof(std::uint32_t));
    layer->width = width;
    layer->height = height;
    auto unchanged = [&] {
        dc = find_dc(hdc);
        return dc && dc->draw_surface() == surface && surface->width == width && surface->height == height &&
               surface->pixels.size() == n;
    };
    draw();
    if (!unchanged())
        return nullptr;
    std::uint32_t* pixels = surface->pixels.data();
    const std::uint32_t* const was = before.data();
    std::uint32_t* const once = layer->ink.data();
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
    const int width = surface->width, height = surface->height;
    const std::size_t n = surface->pixels.size();
    const auto w = static_cast<std::size_t>(r.right - r.left);
    const auto h = static_cast<std::size_t>(r.bottom - r.top);
    std::vector<std::uint32_t> was, once;
    try {
        was.resize(w * h);
        once.resize(w * h);
    } catch (const std::bad_alloc&) {
        gdi_draw_within(hdc, area, draw);
        return false;
    }
    auto row_of = [&](std::size_t y) {
        return surface->pixels.data() + (static_cast<std::size_t>(r.top) + y) * static_cast<std::size_t>(width) +
               static_cast<std::size_t>(r.left);
    };
    for (std::size_t y = 0; y < h; ++y)
        std::memcpy(was.data() + y * w, row_of(y), w * sizeof(std::uint32_t));
    auto unchanged = [&] {
        Dc* now = find_dc(hdc);
        return now && now->draw_surface() == surface && surface->width == width && surface->height == height &&
               surface->pixels.size() == n;
    };
    gdi_draw_within(hdc, area, draw);
    if (!unchanged())
        return false;
    for (std::size_t y = 0; y < h; ++y) {
        std::uint32_t* row = row_of(y);
        std::memcpy(once.data() + y * w, row, w * sizeof(std::uint32_t));
        const std::uint32_t* below = was.data() + y * w;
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
        std::uint32_t* ink = layer.ink.data() + ly * static_cast<std::size_t>(width) + static_cast<std::size_t>(r.left);
        const std::uint32_t* a_row = once.data() + y * w;
        const std::uint32_t* below = was.data() + y * w;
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
        if (!sound)
            continue;
        // The row's stretch now: the old one and what was written inside the
        // area; what it takes in beside both reads as not written.
        std::pair<int, int>& stretch = layer.rows[ly];
        if (written_first >= written_last)
            continue;
        if (stretch.first >= stretch.second) {
            stretch = {written_first, written_last};
            continue;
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
    }
    return sound;
}

long long gdi_ink_layer_pixels(const InkLayer& layer)
{
    return static_cast<long long>(layer.width) * static_cast<long long>(layer.height);
}

void gdi_ink_layer_ahead(HDC hdc)
{
    const Dc* dc = find_dc(hdc);
    const std::shared_ptr<Surface> surface = dc ? dc->draw_surface() : nullptr;
    if (!surface || SparePixels::gone)
        return;
    const std::size_t n = surface->pixels.size();
    static std::size_t asked_for = 0;
    if (n == asked_for || n * sizeof(std::uint32_t) < LARGE_ROOM)
        return;
    asked_for = n;
    // A taking needs two rooms: the picture before it and the layer's ink.
    // Those the spares lack are made now and made present behind.
    auto& spare = spare_pixels().room;
    int missing = 2;
    for (const Room& room : spare)
        missing -= room.capacity >= n ? 1 : 0;
    for (; missing > 0; --missing) {
        auto slot = std::min_element(spare.begin(), spare.end(),
                                     [](const Room& a, const Room& b) { return a.capacity < b.capacity; });
        Room room = make_room(n);
        if (!room.large)
            return;
        global_memory::make_present_behind(room.pixels, n * sizeof(std::uint32_t));
        *slot = std::move(room);
    }
}
