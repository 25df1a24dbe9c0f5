// DIB sections and GetDIBits: bitmaps seen as device-independent pixel
// memory, with colour tables for 1, 4 and 8 bits per pixel.
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "platform/gdi/internal.h"

namespace gdi {
namespace {

// Weak references, so the list does not keep a deleted bitmap alive. flush_sections() sweeps out
// the expired ones.
std::vector<std::weak_ptr<Bitmap>>& live_sections()
{
    static std::vector<std::weak_ptr<Bitmap>> list;
    return list;
}

// Describes the section's memory as a Dib without copying the pixels; `bits` must outlive the
// result. A negative biHeight means the first stored row is the top one.
Dib dib_of(const DibSection& s, const BYTE* bits)
{
    Dib dib;
    dib.width = s.header.biWidth;
    dib.height = s.header.biHeight < 0 ? -s.header.biHeight : s.header.biHeight;
    dib.top_down = s.header.biHeight < 0;
    dib.bpp = s.header.biBitCount;
    dib.stride = s.stride;
    dib.table = s.table;
    std::copy(std::begin(s.masks), std::end(s.masks), dib.masks);
    dib.bits = bits;
    return dib;
}

// Number of bytes to compare for one pixel. Below 8 bpp a byte is shared, so a change to one pixel
// makes its neighbours in that byte count as changed too.
int bytes_per_pixel_span(int bpp) { return bpp >= 8 ? bpp / 8 : 1; }

// Byte offset and length of pixel x within a row (the byte holding it below 8 bpp).
std::size_t pixel_offset(int bpp, int x) { return bpp >= 8 ? static_cast<std::size_t>(x) * (bpp / 8) : static_cast<std::size_t>(x) * bpp / 8; }

std::uint32_t encode_channel(std::uint32_t value8, std::uint32_t mask)
{
    if (!mask)
        return 0;
    // The mask is not zero here, so the search for its lowest set bit ends.
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    std::uint32_t max = mask >> shift;
    // Scales 0 to 255 onto the width of the mask, rounded. With mask 0x7C00 the shift is 10 and
    // max is 31, so 128 gives (3968 + 127) / 255 = 16, stored as 0x4000.
    return ((value8 * max + 127) / 255) << shift & mask;
}

// Writes one pixel into a DIB row.
void put_pixel(BYTE* row, int bpp, int x, std::uint32_t p, const std::uint32_t masks[3],
               const std::vector<std::uint32_t>& table, std::unordered_map<std::uint32_t, std::size_t>& cache)
{
    // Called just for the depths with a colour table. The cache is keyed by colour alone, so one
    // cache must not be used with two different tables.
    auto index = [&]() {
        auto it = cache.find(p);
        if (it != cache.end())
            return it->second;
        std::size_t i = nearest_index(table, p);
        cache.emplace(p, i);
        return i;
    };
    switch (bpp) {
    case 1: {
        // The leftmost pixel is the highest bit: x = 10 lies in byte 1 under bit 0x20.
        BYTE bit = static_cast<BYTE>(0x80 >> (x & 7));
        row[x >> 3] = static_cast<BYTE>(index() ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit));
        break;
    }
    case 4: {
        BYTE v = static_cast<BYTE>(index() & 0xF);
        BYTE& b = row[x >> 1];
        // Even pixels take the high half of the byte, odd ones the low half; the other half is
        // kept. Pixel 5 is the low half of byte 2.
        b = (x & 1) ? static_cast<BYTE>((b & 0xF0) | v) : static_cast<BYTE>((b & 0x0F) | (v << 4));
        break;
    }
    case 8: row[x] = static_cast<BYTE>(index()); break;
    case 16:
    case 32: {
        std::uint32_t v = encode_channel((p >> 16) & 0xFF, masks[0]) | encode_channel((p >> 8) & 0xFF, masks[1]) |
                          encode_channel(p & 0xFF, masks[2]);
        if (bpp == 16) {
            row[x * 2] = static_cast<BYTE>(v);
            row[x * 2 + 1] = static_cast<BYTE>(v >> 8);
        } else {
            std::memcpy(row + x * 4, &v, 4);
        }
        break;
    }
    // Three bytes per pixel, stored blue, green, red.
    default:
        row[x * 3] = static_cast<BYTE>(p);
        row[x * 3 + 1] = static_cast<BYTE>(p >> 8);
        row[x * 3 + 2] = static_cast<BYTE>(p >> 16);
    }
}

// The masks a 16- or 32-bit DIB without BI_BITFIELDS uses.
void default_masks(int bpp, std::uint32_t masks[3])
{
    if (bpp == 16) {
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
    } else if (bpp == 32) {
        masks[0] = 0xFF0000;
        masks[1] = 0x00FF00;
        masks[2] = 0x0000FF;
    }
}

// The 16 colours of a 4-bit device-independent bitmap.
std::vector<std::uint32_t> vga_table()
{
    static const std::uint32_t colours[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                              0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                              0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    return {std::begin(colours), std::end(colours)};
}

// Colour table GetDIBits gives a bitmap at 1, 4 or 8 bits: a DIB section's
// own table at its own depth, else the DC's logical palette (8 bits), else
// black and white, the 16 VGA colours or the halftone palette.
std::vector<std::uint32_t> table_for(const Dc& dc, const Bitmap& bitmap, int bpp)
{
    if (bitmap.section && bitmap.section->header.biBitCount == bpp)
        return bitmap.section->table;
    std::vector<std::uint32_t> table;
    if (bpp == 1)
        return {0x000000, 0xFFFFFF};
    if (bpp == 4)
        return vga_table();
    std::vector<PALETTEENTRY> entries;
    // A stock palette counts as none chosen, and the halftone colours are used.
    auto palette = find<Palette>(dc.state.palette);
    if (palette && !palette->stock)
        entries = palette->entries;
    else
        entries = halftone_entries();
    // Pads a short palette with black and cuts a long one, so the table has exactly 256 entries.
    entries.resize(256, PALETTEENTRY{0, 0, 0, 0});
    for (const auto& e : entries)
        table.push_back(static_cast<std::uint32_t>(e.peRed << 16 | e.peGreen << 8 | e.peBlue));
    return table;
}

// Redraws the surface from the bits (the pixels whose bytes differ from
// `shadow`, or all when `all`).
void take_in(Bitmap& bitmap, bool all)
{
    DibSection& s = *bitmap.section;
    Dib now = dib_of(s, s.bits.data());
    int bpp = now.bpp, span = bytes_per_pixel_span(bpp);
    for (int row = 0; row < now.height; ++row) {
        // Surface rows run from the top down. In a bottom-up section of height 10, row 0 is stored
        // as row 9.
        int stored = now.top_down ? row : now.height - 1 - row;
        std::size_t base = s.stride * static_cast<std::size_t>(stored);
        if (!all && std::memcmp(s.bits.data() + base, s.shadow.data() + base, s.stride) == 0)
            continue;
        for (int x = 0; x < now.width; ++x) {
            std::size_t at = base + pixel_offset(bpp, x);
            // Copying just the changed pixels matters: the others may have been drawn on the
            // surface since the last flush, and their bytes in the section are still old.
            if (all || std::memcmp(s.bits.data() + at, s.shadow.data() + at, static_cast<std::size_t>(span)) != 0)
                bitmap.surface->at(x, row) = dib_pixel(now, x, row);
        }
    }
    // The next comparison starts from here, so bytes already taken in are not applied again over
    // later drawing.
    s.shadow = s.bits;
}

// The opposite of take_in(): encodes the whole surface into the section's bits. Pending writes by
// the application must be taken in first, or they are overwritten.
void write_out(Bitmap& bitmap)
{
    DibSection& s = *bitmap.section;
    Dib dib = dib_of(s, s.bits.data());
    std::unordered_map<std::uint32_t, std::size_t> cache;
    for (int row = 0; row < dib.height; ++row) {
        int stored = dib.top_down ? row : dib.height - 1 - row;
        BYTE* r = s.bits.data() + s.stride * static_cast<std::size_t>(stored);
        for (int x = 0; x < dib.width; ++x)
            put_pixel(r, dib.bpp, x, bitmap.surface->at(x, row), s.masks, s.table, cache);
    }
    s.shadow = s.bits;
    // The surface now holds what the bits can hold (table colours, mask depth).
    take_in(bitmap, true);
    s.surface_ahead = false;
}

}  // namespace

// Smallest squared distance in red, green and blue. On a tie the lowest index wins, an exact match
// ends the search, and an empty table gives 0.
std::size_t nearest_index(const std::vector<std::uint32_t>& table, std::uint32_t p)
{
    std::size_t best = 0;
    long best_d = -1;
    for (std::size_t i = 0; i < table.size(); ++i) {
        long dr = static_cast<long>((table[i] >> 16) & 0xFF) - static_cast<long>((p >> 16) & 0xFF);
        long dg = static_cast<long>((table[i] >> 8) & 0xFF) - static_cast<long>((p >> 8) & 0xFF);
        long db = static_cast<long>(table[i] & 0xFF) - static_cast<long>(p & 0xFF);
        long d = dr * dr + dg * dg + db * db;
        if (best_d < 0 || d < best_d) {
            best_d = d;
            best = i;
            if (d == 0)
                break;
        }
    }
    return best;
}

// To be called before a bitmap's surface is read or drawn. It takes in what the application wrote
// to the bits, then assumes the caller may draw and marks the surface as ahead, so the next flush
// writes it out. Bitmaps without a section are left alone.
void touch_section(Bitmap& bitmap)
{
    if (!bitmap.section)
        return;
    DibSection& s = *bitmap.section;
    if (s.bits != s.shadow)
        take_in(bitmap, false);
    s.surface_ahead = true;
}

void flush_sections()
{
    auto& list = live_sections();
    std::erase_if(list, [](const std::weak_ptr<Bitmap>& w) { return w.expired(); });
    for (const auto& w : list)
        if (auto bitmap = w.lock(); bitmap && bitmap->section->surface_ahead) {
            take_in(*bitmap, false);  // what the caller wrote since wins
            write_out(*bitmap);
        }
}

}  // namespace gdi

using namespace gdi;

BOOL GdiFlush()
{
    // After this the application can read finished drawing through the pointer it got from
    // CreateDIBSection.
    flush_sections();
    return TRUE;
}

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD)
{
    // Cleared before any check, so the caller finds null there on every failure.
    if (bits)
        *bits = nullptr;
    if (section) {
        SetLastError(50);  // ERROR_NOT_SUPPORTED: no file mappings behind bitmaps
        return nullptr;
    }
    Dc* dc = hdc ? find_dc(hdc) : nullptr;
    if ((hdc && !dc) || !info || (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS)) {
        SetLastError(87);  // ERROR_INVALID_PARAMETER
        return nullptr;
    }
    const BITMAPINFOHEADER& h = info->bmiHeader;
    Dib dib;
    // No pixels exist yet. This byte merely gives parse_dib() a non-null address, and dib.bits is
    // not used afterwards.
    BYTE probe = 0;
    if (!parse_dib(dc, info, &probe, usage, dib) || dib.bpp == 0) {
        SetLastError(87);
        return nullptr;
    }
    // The surface has 32 bits whatever the section's depth; the real format is kept in the
    // DibSection.
    auto bitmap = make_bitmap(dib.width, dib.height, 32);
    if (!bitmap)
        return nullptr;
    auto s = std::make_shared<DibSection>();
    s->header = h;
    // The stored copy is a plain 40-byte header, even if the caller passed a longer one.
    s->header.biSize = 40;
    s->header.biCompression = (h.biCompression == BI_BITFIELDS) ? BI_BITFIELDS : BI_RGB;
    s->stride = dib.stride;
    s->header.biSizeImage = static_cast<DWORD>(dib.stride * static_cast<std::size_t>(dib.height));
    s->table = dib.table;
    if (dib.bpp <= 8)
        s->header.biClrUsed = static_cast<DWORD>(dib.table.size());
    std::copy(std::begin(dib.masks), std::end(dib.masks), s->masks);
    if ((dib.bpp == 16 || dib.bpp == 32) && !s->masks[0] && !s->masks[1] && !s->masks[2])
        default_masks(dib.bpp, s->masks);
    // The application holds a raw pointer into this vector, so it must not be resized or
    // reassigned while the section lives. Later code writes in place.
    s->bits.assign(s->header.biSizeImage, 0);
    s->shadow = s->bits;
    bitmap->section = s;
    // The bits are all zero at this point, which need not be black: with a colour table the
    // surface gets the colour of entry 0.
    take_in(*bitmap, true);
    live_sections().push_back(bitmap);
    if (bits)
        *bits = s->bits.data();
    return static_cast<HBITMAP>(register_object(bitmap));
}

int GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT lines, LPVOID bits, BITMAPINFO* info, UINT usage)
{
    auto bitmap = find<Bitmap>(hbm);
    Dc* dc = find_dc(hdc);
    if (!bitmap || !info || !dc)
        return 0;
    touch_section(*bitmap);
    BITMAPINFOHEADER& h = info->bmiHeader;
    const Surface& s = *bitmap->surface;
    surface_read(s);
    // Rows are padded to 4 bytes: 10 pixels at 24 bpp are 240 bits, (240 + 31) / 32 = 8 words, or
    // 32 bytes.
    auto stride_of = [&](int bpp) { return ((static_cast<std::size_t>(s.width) * bpp + 31) / 32) * 4; };
    if (!bits && h.biBitCount == 0) {
        // Only the header is asked for: the bitmap's own format.
        h.biWidth = s.width;
        h.biHeight = s.height;
        h.biPlanes = 1;
        h.biBitCount = static_cast<WORD>(bitmap->bits_per_pixel());
        h.biCompression = BI_RGB;
        h.biSizeImage = static_cast<DWORD>(stride_of(h.biBitCount) * s.height);
        h.biClrUsed = 0;
        return s.height;
    }
    int bpp = h.biBitCount;
    if ((bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) || usage != DIB_RGB_COLORS)
        return 0;
    if (bits && (h.biWidth != s.width || h.biHeight == 0))
        return 0;
    std::size_t stride = stride_of(bpp);
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(stride * s.height);
    std::vector<std::uint32_t> table;
    if (bpp <= 8) {
        table = table_for(*dc, *bitmap, bpp);
        // Zero stands for a full table, so the caller's BITMAPINFO needs room for 2^bpp entries:
        // 2, 16 or 256.
        h.biClrUsed = 0;
        // A DIB section's table may be shorter than 2^bpp; the rest is black.
        table.resize(std::size_t{1} << bpp, 0);
        for (std::size_t i = 0; i < table.size(); ++i)
            (&info->bmiColors[0])[i] = RGBQUAD{static_cast<BYTE>(table[i]), static_cast<BYTE>(table[i] >> 8),
                                               static_cast<BYTE>(table[i] >> 16), 0};
    }
    // A query with a depth but no buffer ends here, with the image size and the colour table
    // filled in.
    if (!bits)
        return s.height;
    bool top_down = h.biHeight < 0;
    int height = top_down ? -h.biHeight : h.biHeight;
    auto* out = static_cast<BYTE*>(bits);
    const std::uint32_t no_masks[3] = {0xFF0000, 0x00FF00, 0x0000FF};
    std::unordered_map<std::uint32_t, std::size_t> cache;
    // A colour bitmap read at one bit splits at mid-grey, as a mono blit does.
    bool threshold = bpp == 1 && !bitmap->monochrome() && !(bitmap->section && bitmap->section->header.biBitCount == 1);
    int copied = 0;
    for (UINT i = 0; i < lines; ++i) {
        // Widened so that a large `start` cannot wrap around.
        long long line = static_cast<long long>(start) + i;
        if (line >= height || line >= s.height)
            break;
        long long row = top_down ? line : s.height - 1 - line;
        if (row < 0)
            break;
        BYTE* r = out + stride * i;
        // put_pixel() keeps the neighbouring bits in shared bytes, and the padding is not written
        // at all, so the row has to start at zero.
        std::memset(r, 0, stride);
        for (int x = 0; x < s.width; ++x) {
            std::uint32_t p = s.at(x, static_cast<int>(row));
            // Nearest colour would decide differently: pure green is closer to black by distance
            // (65025 against 130050), but its luma of 149685 makes it white.
            if (threshold) {
                int luma = ((p >> 16) & 0xFF) * 299 + ((p >> 8) & 0xFF) * 587 + (p & 0xFF) * 114;
                p = luma >= 127500 ? 0xFFFFFF : 0;
            }
            put_pixel(r, bpp, x, p, no_masks, table, cache);
        }
        ++copied;
    }
    // Can be less than `lines` when the request runs past the bitmap or the height in the header.
    return copied;
}
