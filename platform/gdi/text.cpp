// Text: fonts, the engine in force, TextOutA/ExtTextOutA/DrawTextA, extents,
// metrics, face names and font enumeration. Text is laid out horizontally in
// a mask as wide as its extent and as high as the font's cell, then mapped
// onto the surface through the escapement's rotation, so the pixels text
// touches always lie within the (rotated) extent box.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <strings.h>
#include <unordered_map>
#include <vector>

#include "platform/gdi/internal.h"
#include "platform/gdi/spans.h"
#include "platform/gdi/textink.h"

namespace gdi {
namespace {

std::unique_ptr<FontEngine>& engine_slot()
{
    static std::unique_ptr<FontEngine> engine;
    return engine;
}

// Counts the engines put in force: kept ink is of the engine it was made by.
std::uint64_t& engine_serial()
{
    static std::uint64_t serial = 1;
    return serial;
}

// A run of text laid out in the DC's font; `text` is the caller's.
struct Layout {
    std::string_view text;
    std::vector<int> advances;
    int width = 0;
    int height = 0;
    int ascent = 0;
    // The face laid out in and, where the advances were its glyphs' own,
    // its glyph of each character (found once).
    const FontFace* face = nullptr;
    std::vector<const Glyph*> glyphs;
    // Character i's glyph in `f`.
    const Glyph& glyph(const FontFace& f, std::size_t i) const
    {
        return &f == face && i < glyphs.size() ? *glyphs[i] : f.glyph(static_cast<unsigned char>(text[i]));
    }
};

// Lays the text out into l, whose room is reused.
void layout_into(Layout& l, const FontFace& face, LPCSTR text, int length, const INT* dx)
{
    l.text = text && length > 0 ? std::string_view(text, static_cast<std::size_t>(length)) : std::string_view();
    l.ascent = face.metrics().ascent;
    l.height = face.metrics().height();
    l.width = 0;
    l.face = &face;
    l.advances.clear();
    l.advances.reserve(l.text.size());
    l.glyphs.clear();
    if (dx) {
        for (std::size_t i = 0; i < l.text.size(); ++i) {
            l.advances.push_back(dx[i]);
            l.width += dx[i];
        }
        return;
    }
    l.glyphs.reserve(l.text.size());
    for (std::size_t i = 0; i < l.text.size(); ++i) {
        const Glyph& g = face.glyph(static_cast<unsigned char>(l.text[i]));
        l.glyphs.push_back(&g);
        l.advances.push_back(g.advance);
        l.width += g.advance;
    }
}

void layout_into(Layout& l, const Dc& dc, LPCSTR text, int length, const INT* dx)
{
    layout_into(l, font_of(dc).resolve(), text, length, dx);
}

// The extent of a run in the DC's font (the layout's width and height).
SIZE run_extent(const Dc& dc, LPCSTR text, int length)
{
    const FontFace& face = font_of(dc).resolve();
    SIZE size{0, face.metrics().height()};
    for (int i = 0; text && i < length; ++i)
        size.cx += face.glyph(static_cast<unsigned char>(text[i])).advance;
    return size;
}

// The cosine and sine of an escapement (tenths of a degree, 0..3599),
// worked out once each.
void turn(long esc, double& cs, double& sn)
{
    switch (esc) {
    case 0: cs = 1, sn = 0; return;
    case 900: cs = 0, sn = 1; return;
    case 1800: cs = -1, sn = 0; return;
    case 2700: cs = 0, sn = -1; return;
    default: break;
    }
    struct Turn {
        bool known = false;
        double cs = 1, sn = 0;
    };
    // (Worked out all at once, the first time: inks are made on helper
    // threads too.)
    static const std::vector<Turn> turns = [] {
        std::vector<Turn> all(3600);
        for (std::size_t e = 0; e < all.size(); ++e) {
            const double a = static_cast<double>(e) / 10.0 * std::numbers::pi / 180.0;
            all[e] = Turn{true, std::cos(a), std::sin(a)};
        }
        return all;
    }();
    const Turn& t = turns[static_cast<std::size_t>(esc)];
    cs = t.cs;
    sn = t.sn;
}

// floor() of a value well within the range of long long, without a call.
long long floor_ll(double v)
{
    auto i = static_cast<long long>(v);
    return static_cast<double>(i) > v ? i - 1 : i;
}

// Calls put(row, x0, x1) for the underline and strike-out rows of a
// horizontal layout, as layout_ink() gives them.
template <class Put>
void layout_lines(const LOGFONTA& lf, const Layout& l, Put&& put)
{
    if (lf.lfUnderline)
        put(std::min(l.height - 1, l.ascent + 1), 0, l.width);
    if (lf.lfStrikeOut)
        put(std::max(0, l.ascent - l.ascent / 3), 0, l.width);
}

// Calls put(row, x0, x1) for each run of ink cells of a horizontal layout
// (rows from the cell's top, the baseline at row l.ascent; columns from the
// run's start): the glyphs' runs, then the underline and strike-out rows.
// Runs may overlap and reach past the layout's cells.
template <class Put>
void layout_ink(const FontFace& face, const LOGFONTA& lf, const Layout& l, Put&& put)
{
    long long pen_x = 0;
    for (std::size_t i = 0; i < l.text.size(); ++i) {
        const Glyph& g = l.glyph(face, i);
        for (const GlyphRun& r : g.runs)
            put(static_cast<long long>(l.ascent) + g.top + r.y, pen_x + g.left + r.x0, pen_x + g.left + r.x1);
        pen_x += l.advances[i];
    }
    layout_lines(lf, l, put);
}

// Upright text: the run's box (the layout's width x cell height at surface
// position (left, top)) is laid straight onto the surface, each glyph's ink
// copied from its kept mask, row by row; nothing outside the box or `clip`.
void draw_upright(Dc& dc, const Layout& l, const FontFace& face, const LOGFONTA& lf, long long left, long long top,
                  const RECT& clip)
{
    const long long w = l.width, h = l.height;
    const long long x0 = std::max<long long>(clip.left, left), x1 = std::min<long long>(clip.right, left + w);
    const long long y0 = std::max<long long>(clip.top, top), y1 = std::min<long long>(clip.bottom, top + h);
    if (x0 >= x1 || y0 >= y1)
        return;
    Surface& s = *dc.draw_surface();
    auto row = [&](long long y) {
        return s.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(s.width);
    };
    const std::uint32_t fg = device_pixel(dc, dc.state.text_colour);
    if (dc.state.bk_mode == OPAQUE) {
        const std::uint32_t bg = device_pixel(dc, dc.state.bk_colour);
        for (long long y = y0; y < y1; ++y)
            visible_runs(dc, y, x0, x1, [&](long long a, long long b) { std::fill(row(y) + a, row(y) + b, bg); });
    }
    if (dc.excluded.empty() && x0 == left && x1 == left + w && y0 == top && y1 == top + h) {
        // The whole box within the clip and nothing left out (a label
        // mostly): each run of ink straight onto its row of the box.
        std::uint32_t* const box = row(top) + left;
        const auto pitch = static_cast<std::ptrdiff_t>(s.width);
        layout_ink(face, lf, l, [&](long long my, long long a, long long b) {
            a = std::max<long long>(a, 0);
            b = std::min(b, w);
            if (my >= 0 && my < h && a < b)
                std::fill(box + my * pitch + a, box + my * pitch + b, fg);
        });
        return;
    }
    auto ink = [&](long long y, long long a, long long b) {
        a = std::max(a, x0);
        b = std::min(b, x1);
        if (y < y0 || y >= y1 || a >= b)
            return;
        visible_runs(dc, y, a, b, [&](long long c, long long d) { std::fill(row(y) + c, row(y) + d, fg); });
    };
    layout_ink(face, lf, l, [&](long long my, long long a, long long b) {
        if (my >= 0 && my < h)
            ink(top + my, left + a, left + b);
    });
}

// Where a turned text's box lies on the surface: a pixel belongs to the
// box cell that its centre falls in, turned back into the text's own
// frame. The origin is a whole pixel, so the centres sit at the same
// places relative to it wherever the run is drawn.
struct TurnedFrame {
    double cs = 1, sn = 0;
    int ox = 0, oy = 0;

    // The cell (column, row of the horizontal layout) of pixel (px, py).
    void cell(long long px, long long py, long long& mx, long long& my) const
    {
        const double qx = static_cast<double>(px) + 0.5, qy = static_cast<double>(py) + 0.5;
        const double a = qx * cs - qy * sn, b = qx * sn + qy * cs;
        mx = floor_ll(a - ox);
        my = floor_ll(b - oy);
    }

    // Calls each(py, px0, px1) with, for every pixel row the cells
    // [c0, c1) x [r0, r1) can reach, the columns whose centres may fall in
    // them (a pixel to spare each way); each is then tested with cell().
    // Only pixel rows from row_lo to row_hi (exclusive) are looked at.
    template <class Each>
    void candidates(long long c0, long long c1, long long r0, long long r1, Each each,
                    long long row_lo = LLONG_MIN, long long row_hi = LLONG_MAX) const
    {
        const double u0 = static_cast<double>(ox + c0), u1 = static_cast<double>(ox + c1);
        const double v0 = static_cast<double>(oy + r0), v1 = static_cast<double>(oy + r1);
        double miny = 1e300, maxy = -1e300;
        for (double u : {u0, u1})
            for (double v : {v0, v1}) {
                const double py = -u * sn + v * cs;
                miny = std::min(miny, py);
                maxy = std::max(maxy, py);
            }
        const long long y0 = std::max(row_lo, static_cast<long long>(std::floor(miny)) - 1);
        const long long y1 = std::min(row_hi, static_cast<long long>(std::ceil(maxy)) + 1);
        for (long long py = y0; py < y1; ++py) {
            // Where a = qx cs - qy sn and b = qx sn + qy cs both lie within
            // the cells.
            const double qy = static_cast<double>(py) + 0.5;
            double qlo = -1e300, qhi = 1e300;
            auto narrow = [&](double k, double c, double lo, double hi) {
                if (std::fabs(k) < 1e-9) {
                    if (c < lo || c > hi)
                        qlo = 1, qhi = 0;
                    return;
                }
                double u = (lo - c) / k, v = (hi - c) / k;
                qlo = std::max(qlo, std::min(u, v));
                qhi = std::min(qhi, std::max(u, v));
            };
            narrow(cs, -qy * sn, u0 - 1.0, u1 + 1.0);
            narrow(sn, qy * cs, v0 - 1.0, v1 + 1.0);
            if (qlo > qhi)
                continue;
            each(py, static_cast<long long>(std::floor(qlo - 0.5)) - 1, static_cast<long long>(std::ceil(qhi - 0.5)) + 2);
        }
    }
};

// The ink of a turned text run relative to its origin (the point given to
// ExtTextOutA), as runs of pixels. The work follows the ink: each run of
// ink cells of the horizontal layout is turned on its own.
struct TurnedRun {
    std::shared_ptr<const FontFace> face;  // kept alive while the run is
    std::vector<Span> spans;
    long long left = 0, top = 0, right = 0, bottom = 0;  // the spans' box (exclusive), when there are spans
};

// within (relative to the origin), when given, keeps to the pixels inside it.
TurnedRun make_turned_run(const FontFace& face, const LOGFONTA& lf, const Layout& l, const TurnedFrame& f,
                          const RECT* within = nullptr)
{
    TurnedRun run;
    const int w = l.width, h = l.height;
    if (w <= 0 || h <= 0)
        return run;
    // The horizontal layout's ink, row by row (baseline at row l.ascent),
    // cut to the layout's w x h cells.
    std::vector<std::vector<std::pair<int, int>>> rows(static_cast<std::size_t>(h));
    auto put = [&](long long my, long long a, long long b) {
        a = std::max<long long>(a, 0);
        b = std::min<long long>(b, w);
        if (my >= 0 && my < h && a < b)
            rows[static_cast<std::size_t>(my)].emplace_back(static_cast<int>(a), static_cast<int>(b));
    };
    layout_ink(face, lf, l, put);
    for (std::size_t my = 0; my < rows.size(); ++my) {
        auto& row = rows[my];
        if (row.empty())
            continue;
        // Overlapping glyphs share cells: each cell once.
        std::sort(row.begin(), row.end());
        std::size_t kept = 0;
        for (const auto& r : row) {
            if (kept && r.first <= row[kept - 1].second)
                row[kept - 1].second = std::max(row[kept - 1].second, r.second);
            else
                row[kept++] = r;
        }
        row.resize(kept);
        for (const auto& cells : row) {
            const long long c0 = cells.first, c1 = cells.second;
            f.candidates(c0, c1, static_cast<long long>(my), static_cast<long long>(my) + 1,
                         [&](long long py, long long px0, long long px1) {
                             if (within) {
                                 if (py < within->top || py >= within->bottom)
                                     return;
                                 px0 = std::max<long long>(px0, within->left);
                                 px1 = std::min<long long>(px1, within->right);
                             }
                             for (long long px = px0; px < px1; ++px) {
                                 long long mx = 0, cy = 0;
                                 f.cell(px, py, mx, cy);
                                 if (cy != static_cast<long long>(my) || mx < c0 || mx >= c1)
                                     continue;
                                 if (!run.spans.empty() && run.spans.back().y == py && run.spans.back().x1 == px)
                                     ++run.spans.back().x1;
                                 else
                                     run.spans.push_back(Span{static_cast<std::int32_t>(py), static_cast<std::int32_t>(px),
                                                              static_cast<std::int32_t>(px + 1), kPenPixel});
                             }
                         },
                         within ? within->top : LLONG_MIN, within ? within->bottom : LLONG_MAX);
        }
    }
    if (!run.spans.empty()) {
        run.left = run.top = LLONG_MAX;
        run.right = run.bottom = LLONG_MIN;
    }
    for (const Span& span : run.spans) {
        run.left = std::min<long long>(run.left, span.x0);
        run.right = std::max<long long>(run.right, span.x1);
        run.top = std::min<long long>(run.top, span.y);
        run.bottom = std::max<long long>(run.bottom, span.y + 1LL);
    }
    return run;
}

// What a turned run is made from: the face, the angle, the alignment
// offsets, underline and strike-out, the advances and the text. A key
// kept owns its advances and text; one looked up views the layout's.
template <class Advances, class Text>
struct TurnedKeyOf {
    const FontFace* face = nullptr;
    long esc = 0;
    int ox = 0, oy = 0;
    BYTE underline = 0, strikeout = 0;
    Advances advances;
    Text text;
};
using TurnedKey = TurnedKeyOf<std::vector<int>, std::string>;
using TurnedKeyView = TurnedKeyOf<std::span<const int>, std::string_view>;

struct TurnedKeyHash {
    using is_transparent = void;
    template <class A, class T>
    std::size_t operator()(const TurnedKeyOf<A, T>& k) const
    {
        std::size_t h = std::hash<std::string_view>()(std::string_view(k.text));
        auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
        mix(std::hash<const FontFace*>()(k.face));
        mix(static_cast<std::size_t>(k.esc));
        mix(static_cast<std::size_t>(static_cast<std::uint32_t>(k.ox)) << 32 | static_cast<std::uint32_t>(k.oy));
        mix(static_cast<std::size_t>(k.underline) << 8 | k.strikeout);
        for (int a : k.advances)
            mix(static_cast<std::uint32_t>(a));
        return h;
    }
};
struct TurnedKeyEqual {
    using is_transparent = void;
    template <class A1, class T1, class A2, class T2>
    bool operator()(const TurnedKeyOf<A1, T1>& a, const TurnedKeyOf<A2, T2>& b) const
    {
        return a.face == b.face && a.esc == b.esc && a.ox == b.ox && a.oy == b.oy && a.underline == b.underline &&
               a.strikeout == b.strikeout && std::string_view(a.text) == std::string_view(b.text) &&
               std::ranges::equal(a.advances, b.advances);
    }
};

// The turned runs drawn last, by face, text, advances, angle and alignment:
// a plan's labels are drawn again at every redraw. A plan's labels come in
// runs of the same text at the same angle (a layout's panel lengths), so
// the run found last is looked at first.
const TurnedRun& turned_run(const Font& font, const Layout& l, long esc, const TurnedFrame& f)
{
    static std::unordered_map<TurnedKey, TurnedRun, TurnedKeyHash, TurnedKeyEqual> kept;
    static const std::pair<const TurnedKey, TurnedRun>* last = nullptr;
    constexpr std::size_t kKept = 2048;
    const FontFace& face = font.resolve();
    const TurnedKeyView key{&face, esc, f.ox, f.oy, font.lf.lfUnderline, font.lf.lfStrikeOut,
                            std::span<const int>(l.advances), l.text};
    if (last && TurnedKeyEqual()(last->first, key))
        return last->second;
    auto it = kept.find(key);
    if (it == kept.end()) {
        if (kept.size() >= kKept)
            kept.clear();
        TurnedRun run = make_turned_run(face, font.lf, l, f);
        run.face = font.face;
        it = kept.emplace(TurnedKey{key.face, key.esc, key.ox, key.oy, key.underline, key.strikeout,
                                    std::vector<int>(l.advances), std::string(l.text)},
                          std::move(run))
                 .first;
    }
    last = &*it;
    return it->second;
}

// Texts whose cells outnumber this are laid onto the surface only where
// they meet the clip, each time: their ink is not kept.
constexpr long long kKeptCells = 1 << 20;

// The alignment offset (ox, oy) of a layout in the text's own frame.
void align_offset(UINT align, const Layout& l, int& ox, int& oy)
{
    ox = oy = 0;
    if ((align & TA_CENTER) == TA_CENTER)
        ox = -(l.width / 2);
    else if (align & TA_RIGHT)
        ox = -l.width;
    if ((align & TA_BASELINE) == TA_BASELINE)
        oy = -l.ascent;
    else if (align & TA_BOTTOM)
        oy = -l.height;
}

}  // namespace

// A text's ink relative to the surface point it is written at (the
// reference point plus the DC's origin), with what it was made under. What
// writing it and its box read comes first, next to its count of owners.
struct TextInk {
    std::uint64_t engine = 0;  // engine_serial() when made
    long long left = 0, top = 0, right = 0, bottom = 0;  // the spans' box (exclusive)
    UINT align = 0;
    bool kept = false;        // false: too large to keep, written by TextOutA
    SIZE extent{};            // the text's, in its font
    // The glyphs of upright ink wholly within its layout, each written as
    // its runs moved to its place (its face, kept below, keeps them), then
    // the runs of the rest; they may overlap.
    struct GlyphAt {
        const GlyphRun* runs = nullptr;
        std::uint32_t count = 0;
        std::int32_t dx = 0, dy = 0;
    };
    std::vector<GlyphAt> glyphs;
    std::vector<Span> spans;
    std::string text;
    LOGFONTA lf{};
    std::shared_ptr<const FontFace> face;
};

const FontEngine& font_engine()
{
    auto& slot = engine_slot();
    if (!slot) {
        const char* env = std::getenv("VANTREL_FONT_ENGINE");
        if (!(env && std::strcmp(env, "builtin") == 0))
            slot = make_freetype_engine();
        if (!slot)
            slot = make_builtin_engine();
    }
    return *slot;
}

void set_font_engine(FontEngineKind kind)
{
    auto& slot = engine_slot();
    ++engine_serial();
    if (kind == FontEngineKind::FreeType) {
        if (auto e = make_freetype_engine()) {
            slot = std::move(e);
            return;
        }
    }
    slot = make_builtin_engine();
}

char32_t cp1252_to_unicode(unsigned char c)
{
    static const char16_t high[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    if (c >= 0x80 && c < 0xA0)
        return high[c - 0x80];
    return c;
}

SIZE text_extent(const Dc& dc, const std::string& text)
{
    return run_extent(dc, text.data(), static_cast<int>(text.size()));
}

}  // namespace gdi

using namespace gdi;

HFONT CreateFontIndirectA(const LOGFONTA* lf)
{
    if (!lf)
        return nullptr;
    auto font = std::make_shared<Font>();
    font->lf = *lf;
    font->lf.lfFaceName[LF_FACESIZE - 1] = 0;
    return static_cast<HFONT>(register_object(font));
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeout, DWORD charset, DWORD out_precision, DWORD clip_precision, DWORD quality,
                  DWORD pitch_and_family, LPCSTR face)
{
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = static_cast<BYTE>(italic);
    lf.lfUnderline = static_cast<BYTE>(underline);
    lf.lfStrikeOut = static_cast<BYTE>(strikeout);
    lf.lfCharSet = static_cast<BYTE>(charset);
    lf.lfOutPrecision = static_cast<BYTE>(out_precision);
    lf.lfClipPrecision = static_cast<BYTE>(clip_precision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitch_and_family);
    if (face)
        std::snprintf(lf.lfFaceName, LF_FACESIZE, "%s", face);
    return CreateFontIndirectA(&lf);
}

BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int length, SIZE* size)
{
    Dc* dc = find_dc(hdc);
    if (!dc || !size || length < 0 || (length > 0 && !text))
        return FALSE;
    *size = run_extent(*dc, text, length);
    return TRUE;
}

BOOL GetTextMetricsA(HDC hdc, TEXTMETRICA* tm)
{
    Dc* dc = find_dc(hdc);
    if (!dc || !tm)
        return FALSE;
    const Font& font = font_of(*dc);
    const FontMetrics& m = font.resolve().metrics();
    *tm = TEXTMETRICA{};
    tm->tmHeight = m.height();
    tm->tmAscent = m.ascent;
    tm->tmDescent = m.descent;
    tm->tmInternalLeading = m.internal_leading;
    tm->tmExternalLeading = m.external_leading;
    tm->tmAveCharWidth = m.ave_char_width;
    tm->tmMaxCharWidth = m.max_char_width;
    tm->tmWeight = m.weight;
    tm->tmDigitizedAspectX = dc->caps.logpixelsx;
    tm->tmDigitizedAspectY = dc->caps.logpixelsy;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFF;
    tm->tmDefaultChar = '?';
    tm->tmBreakChar = ' ';
    tm->tmItalic = font.lf.lfItalic;
    tm->tmUnderlined = font.lf.lfUnderline;
    tm->tmStruckOut = font.lf.lfStrikeOut;
    tm->tmPitchAndFamily = static_cast<BYTE>(m.family | TMPF_TRUETYPE | TMPF_VECTOR | (m.fixed_pitch ? 0 : TMPF_FIXED_PITCH));
    tm->tmCharSet = ANSI_CHARSET;
    return TRUE;
}

int GetTextFaceA(HDC hdc, int size, LPSTR face)
{
    Dc* dc = find_dc(hdc);
    if (!dc)
        return 0;
    std::string name = font_of(*dc).resolve().face_name();
    if (!face)
        return static_cast<int>(name.size()) + 1;
    if (size <= 0)
        return 0;
    std::size_t n = std::min<std::size_t>(name.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(face, name.data(), n);
    face[n] = 0;
    return static_cast<int>(n);
}

BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length, const INT* dx)
{
    Dc* dc = find_dc(hdc);
    if (!dc || (length > 0 && !text))
        return FALSE;
    if (dc->recording_only()) {
        std::string s(text ? text : "", length);
        std::optional<RECT> r;
        if (rect)
            r = *rect;
        std::vector<INT> adv;
        if (dx)
            adv.assign(dx, dx + length);
        dc->record([=](HDC t) {
            const PlayMap& m = play_map();
            std::optional<RECT> mr;
            if (r)
                mr = m.rect(*r);
            // Advances scale through their running sum, so that they add up.
            std::vector<INT> madv(adv.size());
            long long run = 0;
            for (std::size_t i = 0; i < adv.size(); ++i) {
                LONG before = m.len_x(run);
                run += adv[i];
                madv[i] = m.len_x(run) - before;
            }
            ExtTextOutA(t, m.x(x), m.y(y), options, mr ? &*mr : nullptr, s.data(), static_cast<UINT>(s.size()),
                        madv.empty() ? nullptr : madv.data());
        });
        if (dc->state.text_align & TA_UPDATECP) {
            SIZE sz = text_extent(*dc, s);
            dc->state.pos.x += sz.cx;
        }
        return TRUE;
    }
    if (!dc->draw_surface() && !dc->sink)
        return FALSE;
    const Font& font = font_of(*dc);
    const FontFace& face = font.resolve();
    static Layout l;  // its room is kept
    layout_into(l, *dc, text, static_cast<int>(length), dx);
    UINT align = dc->state.text_align;
    if (align & TA_UPDATECP) {
        x = dc->state.pos.x;
        y = dc->state.pos.y;
    }

    RECT lim = dc->limits();
    RECT clip = lim;
    if (rect && (options & ETO_CLIPPED)) {
        clip.left = std::max<LONG>(clip.left, rect->left + dc->origin.x);
        clip.top = std::max<LONG>(clip.top, rect->top + dc->origin.y);
        clip.right = std::min<LONG>(clip.right, rect->right + dc->origin.x);
        clip.bottom = std::min<LONG>(clip.bottom, rect->bottom + dc->origin.y);
    }
    if (rect && (options & ETO_OPAQUE)) {
        Brush bk;
        bk.colour = dc->state.bk_colour;
        fill_rect_rop3(*dc, *rect, &bk, 0xF0);
    }

    int w = l.width, h = l.height;
    // Alignment in the text's own frame.
    int ox = 0, oy = 0;
    align_offset(align, l, ox, oy);

    // Rotation by the escapement (tenths of a degree, counter-clockwise).
    long esc = ((font.lf.lfEscapement % 3600) + 3600) % 3600;
    double cs, sn;
    turn(esc, cs, sn);
    // Screen directions: along the baseline u = (cs, -sn), down the cell v = (sn, cs).
    double X = static_cast<double>(x) + dc->origin.x, Y = static_cast<double>(y) + dc->origin.y;
    if (dc->sink) {
        TextFrame frame;
        frame.X = X;
        frame.Y = Y;
        frame.cs = cs;
        frame.sn = sn;
        frame.ox = ox;
        frame.oy = oy;
        frame.width = w;
        frame.height = h;
        frame.ascent = l.ascent;
        vector_text(*dc, frame, std::string(l.text), l.advances, font, rect && (options & ETO_CLIPPED) ? rect : nullptr);
        if (align & TA_UPDATECP) {
            dc->state.pos.x = x + static_cast<LONG>(std::lround(w * cs));
            dc->state.pos.y = y - static_cast<LONG>(std::lround(w * sn));
        }
        return TRUE;
    }
    if (esc == 0) {
        draw_upright(*dc, l, face, font.lf, static_cast<long long>(X) + ox, static_cast<long long>(Y) + oy, clip);
        if (align & TA_UPDATECP)
            dc->state.pos.x = x + w;
        return TRUE;
    }
    // Turned text: the ink's pixels, kept by what they depend on, laid
    // onto the surface at the text's origin and cut to the clip; an opaque
    // background first fills the turned box within the clip.
    const TurnedFrame frame{cs, sn, ox, oy};
    long long x0 = clip.left, x1 = clip.right, y0 = clip.top, y1 = clip.bottom;
    Surface& surface = *dc->draw_surface();
    const long long ox_px = static_cast<long long>(x) + dc->origin.x, oy_px = static_cast<long long>(y) + dc->origin.y;
    // Labels are kept whole; a text larger than any label is worked out
    // only where it meets the clip, each time.
    TurnedRun clipped;
    if (static_cast<long long>(w) * h > kKeptCells && x0 < x1 && y0 < y1) {
        auto rel = [](long long v) { return static_cast<LONG>(std::clamp<long long>(v, INT32_MIN / 2, INT32_MAX / 2)); };
        const RECT within{rel(x0 - ox_px), rel(y0 - oy_px), rel(x1 - ox_px), rel(y1 - oy_px)};
        clipped = make_turned_run(font.resolve(), font.lf, l, frame, &within);
    }
    const TurnedRun& run = static_cast<long long>(w) * h > kKeptCells ? clipped : turned_run(font, l, esc, frame);
    auto fill = [&](long long py, long long a, long long b, std::uint32_t p) {
        if (py < y0 || py >= y1)
            return;
        a = std::max(x0, a);
        b = std::min(x1, b);
        if (a >= b)
            return;
        std::uint32_t* row = surface.pixels.data() + static_cast<std::size_t>(py) * static_cast<std::size_t>(surface.width);
        visible_runs(*dc, py, a, b, [&](long long c, long long d) { std::fill(row + c, row + d, p); });
    };
    if (dc->state.bk_mode == OPAQUE && w > 0 && h > 0) {
        const std::uint32_t bg = device_pixel(*dc, dc->state.bk_colour);
        frame.candidates(
            0, w, 0, h,
            [&](long long py, long long px0, long long px1) {
            // Rows and columns relative to the origin, cut to the clip.
            if (py + oy_px < y0 || py + oy_px >= y1)
                return;
            px0 = std::max(px0, x0 - ox_px);
            px1 = std::min(px1, x1 - ox_px);
            long long start = 0;
            bool inside = false;
            for (long long px = px0; px <= px1; ++px) {
                long long mx = 0, my = 0;
                bool in = false;
                if (px < px1) {
                    frame.cell(px, py, mx, my);
                    in = mx >= 0 && mx < w && my >= 0 && my < h;
                }
                if (in && !inside) {
                    start = px;
                    inside = true;
                } else if (!in && inside) {
                    fill(oy_px + py, ox_px + start, ox_px + px, bg);
                    inside = false;
                }
            }
            },
            y0 - oy_px, y1 - oy_px);
    }
    const std::uint32_t fg = device_pixel(*dc, dc->state.text_colour);
    if (dc->excluded.empty() && !run.spans.empty() && ox_px + run.left >= x0 && ox_px + run.right <= x1 &&
        oy_px + run.top >= y0 && oy_px + run.bottom <= y1) {
        // All its ink within the clip and nothing left out (a label
        // mostly): each run straight onto its row.
        const auto width = static_cast<std::ptrdiff_t>(surface.width);
        for (const Span& span : run.spans) {
            std::uint32_t* const row = surface.pixels.data() + static_cast<std::ptrdiff_t>(oy_px + span.y) * width;
            std::fill(row + ox_px + span.x0, row + ox_px + span.x1, fg);
        }
    } else {
        for (const Span& span : run.spans)
            fill(oy_px + span.y, ox_px + span.x0, ox_px + span.x1, fg);
    }
    if (align & TA_UPDATECP) {
        dc->state.pos.x = x + static_cast<LONG>(std::lround(w * cs));
        dc->state.pos.y = y - static_cast<LONG>(std::lround(w * sn));
    }
    return TRUE;
}

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int length)
{
    if (length < 0)
        return FALSE;
    return ExtTextOutA(hdc, x, y, 0, nullptr, text, static_cast<UINT>(length), nullptr);
}

namespace {

// The box of an ink's spans, widened span by span.
struct InkBox {
    std::int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, last_row = INT32_MIN;
    void take(std::int32_t y, std::int32_t x0, std::int32_t x1)
    {
        left = std::min(left, x0);
        right = std::max(right, x1);
        top = std::min(top, y);
        last_row = std::max(last_row, y);
    }
    // Sets the ink's box (none when it has no runs).
    void put(TextInk& ink) const
    {
        if (ink.spans.empty() && ink.glyphs.empty())
            return;
        ink.left = left;
        ink.top = top;
        ink.right = right;
        ink.bottom = last_row + 1LL;
    }
};

}  // namespace

namespace {

// The ink of a text written in `font` with text alignment `align`.
std::shared_ptr<const TextInk> text_ink(const Font& font, UINT align, LPCSTR text, int length)
{
    auto ink = std::make_shared<TextInk>();
    ink->text.assign(text, static_cast<std::size_t>(length));
    const FontFace& face = font.resolve();
    ink->lf = font.lf;
    ink->face = font.face;
    ink->engine = engine_serial();
    ink->align = align;
    thread_local Layout l;  // its room is kept
    layout_into(l, face, text, length, nullptr);
    const int w = l.width, h = l.height;
    ink->extent = SIZE{w, h};
    if (static_cast<long long>(w) * h > kKeptCells || (ink->align & TA_UPDATECP))
        return ink;
    ink->kept = true;
    int ox = 0, oy = 0;
    align_offset(ink->align, l, ox, oy);
    const long esc = ((font.lf.lfEscapement % 3600) + 3600) % 3600;
    if (esc == 0) {
        // As draw_upright() lays it: the runs cut to the layout's box,
        // written into room made once for them all.
        ink->glyphs.reserve(l.text.size());
        std::vector<Span>& out = ink->spans;
        InkBox box;
        auto ink_run = [&](long long my, long long a, long long b) {
            a = std::max<long long>(a, 0);
            b = std::min<long long>(b, w);
            if (my < 0 || my >= h || a >= b)
                return;
            const auto y = static_cast<std::int32_t>(oy + my), x0 = static_cast<std::int32_t>(ox + a),
                       x1 = static_cast<std::int32_t>(ox + b);
            out.push_back(Span{y, x0, x1, kPenPixel});
            box.take(y, x0, x1);
        };
        // A glyph whose ink lies within the layout's box (almost every one)
        // is written from its own runs, moved to their place; any other is
        // cut run by run. The underline and strike-out follow, as
        // layout_ink() gives them.
        long long pen_x = 0;
        for (std::size_t i = 0; i < l.text.size(); ++i) {
            const Glyph& g = l.glyph(face, i);
            const long long gx = pen_x + g.left, gy = static_cast<long long>(l.ascent) + g.top;
            pen_x += l.advances[i];
            if (g.runs.empty())
                continue;
            if (gx + g.ink_left >= 0 && gx + g.ink_right <= w && gy + g.ink_top >= 0 && gy + g.ink_bottom <= h) {
                const auto dx = static_cast<std::int32_t>(ox + gx), dy = static_cast<std::int32_t>(oy + gy);
                ink->glyphs.push_back(TextInk::GlyphAt{g.runs.data(), static_cast<std::uint32_t>(g.runs.size()), dx, dy});
                box.take(dy + g.ink_top, dx + g.ink_left, dx + g.ink_right);
                box.take(dy + g.ink_bottom - 1, dx + g.ink_left, dx + g.ink_right);
                continue;
            }
            for (const GlyphRun& r : g.runs)
                ink_run(gy + r.y, gx + r.x0, gx + r.x1);
        }
        layout_lines(font.lf, l, ink_run);
        box.put(*ink);
    } else {
        double cs = 1, sn = 0;
        turn(esc, cs, sn);
        ink->spans = make_turned_run(face, font.lf, l, TurnedFrame{cs, sn, ox, oy}).spans;
        InkBox box;
        for (const Span& span : ink->spans)
            box.take(span.y, span.x0, span.x1);
        box.put(*ink);
    }
    return ink;
}

}  // namespace

std::shared_ptr<const TextInk> gdi_text_ink(HDC hdc, LPCSTR text, int length)
{
    Dc* dc = find_dc(hdc);
    if (!dc || !text || length <= 0)
        return nullptr;
    return text_ink(font_of(*dc), dc->state.text_align, text, length);
}

namespace {

// The inks made ahead and not taken yet (a few: those of the texts
// written next; a taken one leaves an empty place), and the count of those
// taken. The texts mostly come in the order their inks were made: the next
// is looked for from the first not taken.
struct InksAhead {
    std::vector<std::shared_ptr<const TextInk>> inks;
    std::size_t first = 0;  // the inks before it were all taken
    std::size_t taken = 0;
};

InksAhead& inks_ahead()
{
    static InksAhead kept;
    return kept;
}

// The ink made ahead for the text in the font and alignment, taken out of
// the inks waiting; null when none was (or it was made under another engine).
std::shared_ptr<const TextInk> take_ink_ahead(const Font& font, UINT align, LPCSTR text, int length)
{
    InksAhead& ahead = inks_ahead();
    const std::string_view wanted(text, static_cast<std::size_t>(length));
    for (std::size_t i = ahead.first; i < ahead.inks.size(); ++i) {
        if (!ahead.inks[i])
            continue;
        const TextInk& ink = *ahead.inks[i];
        if (ink.align != align || ink.text != wanted || std::memcmp(&ink.lf, &font.lf, sizeof ink.lf) != 0)
            continue;
        std::shared_ptr<const TextInk> found = std::move(ahead.inks[i]);
        while (ahead.first < ahead.inks.size() && !ahead.inks[ahead.first])
            ++ahead.first;
        if (found->engine != engine_serial())
            return nullptr;
        ++ahead.taken;
        return found;
    }
    return nullptr;
}

}  // namespace

std::shared_ptr<const TextInk> gdi_text_ink_in(HDC hdc, HFONT font, UINT align, LPCSTR text, int length)
{
    Dc* dc = find_dc(hdc);
    if (!dc || !text || length <= 0)
        return nullptr;
    // (A handle that is no font would not be selected: the DC's own.)
    const Font* f = find_ptr<Font>(font);
    const Font& in = f ? *f : font_of(*dc);
    if (std::shared_ptr<const TextInk> ink = take_ink_ahead(in, align, text, length))
        return ink;
    return text_ink(in, align, text, length);
}

std::shared_ptr<const TextInk> gdi_make_text_ink(const LOGFONTA& lf, UINT align, LPCSTR text, int length)
{
    if (!text || length <= 0)
        return nullptr;
    // A font of the thread's own, as CreateFontIndirectA keeps it: kept
    // while the texts come in it (its face found once, not looked up among
    // the engine's, which every thread shares, for each text).
    thread_local Font font;
    thread_local std::uint64_t made_under = 0;
    LOGFONTA kept = lf;
    kept.lfFaceName[LF_FACESIZE - 1] = 0;
    if (std::memcmp(&font.lf, &kept, sizeof kept) != 0 || made_under != engine_serial()) {
        font.lf = kept;
        made_under = engine_serial();
        font.face.reset();
        font.face_engine = nullptr;
    }
    return text_ink(font, align, text, length);
}

void gdi_keep_text_inks_ahead(std::vector<std::shared_ptr<const TextInk>>& inks)
{
    InksAhead& ahead = inks_ahead();
    ahead.inks.clear();
    ahead.first = 0;
    // Made on other threads: the inks, then the glyphs they write, are
    // brought here all at once before they are read one by one.
    for (const std::shared_ptr<const TextInk>& ink : inks)
        if (ink)
            for (std::size_t at = 0; at < sizeof(TextInk); at += 64)
                __builtin_prefetch(reinterpret_cast<const char*>(ink.get()) + at);
    for (std::shared_ptr<const TextInk>& ink : inks)
        if (ink) {
            __builtin_prefetch(ink->glyphs.data());
            ahead.inks.push_back(std::move(ink));
        }
    inks.clear();
}

void gdi_forget_text_inks_ahead()
{
    inks_ahead().inks.clear();
    inks_ahead().first = 0;
}

std::size_t gdi_text_inks_ahead_taken() { return inks_ahead().taken; }

namespace {

// Calls put(y, x0, x1) for each run of an ink.
template <class Put>
void each_ink_run(const TextInk& ink, Put&& put)
{
    for (const TextInk::GlyphAt& g : ink.glyphs)
        for (const GlyphRun* r = g.runs; r != g.runs + g.count; ++r)
            put(g.dy + r->y, g.dx + r->x0, g.dx + r->x1);
    for (const Span& span : ink.spans)
        put(span.y, span.x0, span.x1);
}

// The ink written on `dc` in `colour`, as TextOutA writes it in the ink's
// font with the DC's text alignment `align` and background mode `bk_mode`.
BOOL text_ink_out(HDC hdc, Dc* dc, int x, int y, const TextInk& ink, COLORREF colour, UINT align, int bk_mode)
{
    if (!ink.kept || dc->recording_only() || dc->sink || !dc->draw_surface() || bk_mode == OPAQUE ||
        align != ink.align || engine_serial() != ink.engine) {
        // Written as TextOutA writes it, in the ink's font and the modes asked for.
        HFONT font = CreateFontIndirectA(&ink.lf);
        HGDIOBJ old = SelectObject(hdc, font);
        const COLORREF old_colour = SetTextColor(hdc, colour);
        const UINT old_align = SetTextAlign(hdc, align);
        const int old_bk = SetBkMode(hdc, bk_mode);
        const BOOL done = TextOutA(hdc, x, y, ink.text.data(), static_cast<int>(ink.text.size()));
        SetBkMode(hdc, old_bk);
        SetTextAlign(hdc, old_align);
        SetTextColor(hdc, old_colour);
        SelectObject(hdc, old);
        DeleteObject(font);
        return done;
    }
    const RECT lim = dc->limits();
    const long long ox = static_cast<long long>(x) + dc->origin.x, oy = static_cast<long long>(y) + dc->origin.y;
    if (ox + ink.right <= lim.left || ox + ink.left >= lim.right || oy + ink.bottom <= lim.top ||
        oy + ink.top >= lim.bottom)
        return TRUE;
    Surface& surface = *dc->surface;
    const std::uint32_t fg = device_pixel(*dc, colour);
    if (dc->excluded.empty() && ox + ink.left >= lim.left && ox + ink.right <= lim.right && oy + ink.top >= lim.top &&
        oy + ink.bottom <= lim.bottom) {
        // Wholly inside, nothing left out: each run straight onto its row.
        std::uint32_t* pixels = surface.pixels.data();
        const std::ptrdiff_t width = surface.width, origin = static_cast<std::ptrdiff_t>(oy) * width + ox;
        for (const TextInk::GlyphAt& g : ink.glyphs) {
            std::uint32_t* const at = pixels + origin + static_cast<std::ptrdiff_t>(g.dy) * width + g.dx;
            for (const GlyphRun* r = g.runs; r != g.runs + g.count; ++r) {
                std::uint32_t* const row = at + r->y * width;
                std::fill(row + r->x0, row + r->x1, fg);
            }
        }
        for (const Span& span : ink.spans) {
            const std::ptrdiff_t row = origin + span.y * width;
            std::fill(pixels + row + span.x0, pixels + row + span.x1, fg);
        }
        return TRUE;
    }
    each_ink_run(ink, [&](std::int32_t y, std::int32_t x0, std::int32_t x1) {
        const long long py = oy + y;
        if (py < lim.top || py >= lim.bottom)
            return;
        const long long a = std::max<long long>(lim.left, ox + x0), b = std::min<long long>(lim.right, ox + x1);
        if (a >= b)
            return;
        std::uint32_t* row = surface.pixels.data() + static_cast<std::size_t>(py) * static_cast<std::size_t>(surface.width);
        visible_runs(*dc, py, a, b, [&](long long c, long long d) { std::fill(row + c, row + d, fg); });
    });
    return TRUE;
}

}  // namespace

BOOL gdi_text_ink_out(HDC hdc, int x, int y, const TextInk& ink)
{
    Dc* dc = find_dc(hdc);
    if (!dc)
        return FALSE;
    return text_ink_out(hdc, dc, x, y, ink, dc->state.text_colour, dc->state.text_align, dc->state.bk_mode);
}

BOOL gdi_text_ink_out_in(HDC hdc, int x, int y, const TextInk& ink, COLORREF colour, int bk_mode)
{
    Dc* dc = find_dc(hdc);
    if (!dc)
        return FALSE;
    return text_ink_out(hdc, dc, x, y, ink, colour, ink.align, bk_mode ? bk_mode : dc->state.bk_mode);
}

bool gdi_text_ink_box(const TextInk& ink, RECT& box)
{
    if (!ink.kept || engine_serial() != ink.engine)
        return false;
    box = RECT{static_cast<LONG>(ink.left), static_cast<LONG>(ink.top), static_cast<LONG>(ink.right),
               static_cast<LONG>(ink.bottom)};
    return true;
}

bool gdi_text_ink_extent(const TextInk& ink, SIZE& extent)
{
    if (engine_serial() != ink.engine)
        return false;
    extent = ink.extent;
    return true;
}

std::uint64_t gdi_font_engine_serial() { return engine_serial(); }

void gdi_ready_font_engine() { font_engine(); }

namespace {

// Splits text into the lines DrawTextA shows.
std::vector<std::string> draw_text_lines(const Dc& dc, const std::string& text, UINT format, int width)
{
    std::string clean;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (!(format & DT_NOPREFIX) && c == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&')
                clean += text[++i];
            continue;
        }
        if (c == '\t' && (format & DT_EXPANDTABS)) {
            clean += "        ";
            continue;
        }
        clean += c;
    }
    std::vector<std::string> lines;
    if (format & DT_SINGLELINE) {
        for (char& c : clean)
            if (c == '\r' || c == '\n')
                c = ' ';
        lines.push_back(clean);
        return lines;
    }
    std::string current;
    auto push_paragraph = [&](const std::string& para) {
        if (!(format & DT_WORDBREAK)) {
            lines.push_back(para);
            return;
        }
        std::string line;
        std::size_t i = 0;
        while (i <= para.size()) {
            std::size_t sp = para.find(' ', i);
            if (sp == std::string::npos)
                sp = para.size();
            std::string word = para.substr(i, sp - i);
            std::string trial = line.empty() ? word : line + " " + word;
            if (!line.empty() && text_extent(dc, trial).cx > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = trial;
            }
            i = sp + 1;
        }
        lines.push_back(line);
    };
    for (std::size_t i = 0; i < clean.size(); ++i) {
        char c = clean[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < clean.size() && clean[i + 1] == '\n')
                ++i;
            push_paragraph(current);
            current.clear();
        } else {
            current += c;
        }
    }
    push_paragraph(current);
    return lines;
}

}  // namespace

int DrawTextA(HDC hdc, LPCSTR text, int length, LPRECT rect, UINT format)
{
    Dc* dc = find_dc(hdc);
    if (!dc || !rect || !text)
        return 0;
    std::string s = length < 0 ? std::string(text) : std::string(text, static_cast<std::size_t>(length));
    auto lines = draw_text_lines(*dc, s, format, rect->right - rect->left);
    int line_h = font_of(*dc).resolve().metrics().height();
    int total_h = line_h * static_cast<int>(lines.size());
    if (format & DT_CALCRECT) {
        int w = 0;
        for (const auto& line : lines)
            w = std::max<int>(w, text_extent(*dc, line).cx);
        rect->right = rect->left + w;
        rect->bottom = rect->top + total_h;
        return total_h;
    }
    int top = rect->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            top = rect->top + (rect->bottom - rect->top - line_h) / 2;
        else if (format & DT_BOTTOM)
            top = rect->bottom - line_h;
    }
    UINT old_align = GetTextAlign(hdc);
    SetTextAlign(hdc, TA_LEFT | TA_TOP);
    for (const auto& line : lines) {
        int w = text_extent(*dc, line).cx;
        int x = rect->left;
        if (format & DT_CENTER)
            x = rect->left + (rect->right - rect->left - w) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - w;
        ExtTextOutA(hdc, x, top, (format & DT_NOCLIP) ? 0 : ETO_CLIPPED, rect, line.data(),
                    static_cast<UINT>(line.size()), nullptr);
        top += line_h;
    }
    SetTextAlign(hdc, old_align);
    return total_h;
}

int EnumFontFamiliesExA(HDC hdc, LOGFONTA* lf, FONTENUMPROCA proc, LPARAM param, DWORD)
{
    if (!find_dc(hdc) || !lf || !proc)
        return 0;
    std::string wanted(lf->lfFaceName, strnlen(lf->lfFaceName, LF_FACESIZE));
    int result = 1;
    for (const FontFamily& family : font_engine().families()) {
        if (!wanted.empty() && strcasecmp(wanted.c_str(), family.name.c_str()) != 0)
            continue;
        if (lf->lfCharSet == ANSI_CHARSET && !family.western)
            continue;
        ENUMLOGFONTEXA elf{};
        elf.elfLogFont.lfHeight = 16;
        elf.elfLogFont.lfWeight = FW_NORMAL;
        elf.elfLogFont.lfCharSet = ANSI_CHARSET;
        elf.elfLogFont.lfOutPrecision = OUT_TT_PRECIS;
        elf.elfLogFont.lfQuality = PROOF_QUALITY;
        elf.elfLogFont.lfPitchAndFamily =
            static_cast<BYTE>((family.fixed_pitch ? FIXED_PITCH | FF_MODERN : VARIABLE_PITCH | family.family));
        std::snprintf(elf.elfLogFont.lfFaceName, LF_FACESIZE, "%s", family.name.c_str());
        std::snprintf(reinterpret_cast<char*>(elf.elfFullName), LF_FULLFACESIZE, "%s", family.name.c_str());
        std::snprintf(reinterpret_cast<char*>(elf.elfStyle), LF_FACESIZE, "Regular");
        std::snprintf(reinterpret_cast<char*>(elf.elfScript), LF_FACESIZE, "Western");
        NEWTEXTMETRICEXA ntm{};
        ntm.ntmTm.tmHeight = 16;
        ntm.ntmTm.tmWeight = FW_NORMAL;
        ntm.ntmTm.tmCharSet = ANSI_CHARSET;
        ntm.ntmTm.tmPitchAndFamily = static_cast<BYTE>((family.fixed_pitch ? FF_MODERN : family.family) |
                                                       TMPF_TRUETYPE | TMPF_VECTOR |
                                                       (family.fixed_pitch ? 0 : TMPF_FIXED_PITCH));
        result = proc(&elf.elfLogFont, &ntm.ntmTm, TRUETYPE_FONTTYPE, param);
        if (result == 0)
            break;
    }
    return result;
}
