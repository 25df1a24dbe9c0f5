// The replay: drawing the list under the current world window
// (dlist_replay), and a record alone (dlist_replay_node).
//
// A replay walks the steps recorded by dlist_record.cpp: runs of lines are
// converted to pixels in one pass and drawn in one call, scaled texts and
// labels are written from the work (font, anchor, ink) the replays before
// did for them, and steps wholly outside the clip are passed over
// (REPLAY_CULL). From the second replay under the same view it works out a
// drawing order that draws more lines per call (dlist_order.cpp, which
// converts the runs' pixels too). Before
// drawing, it asks dlist_ink.cpp whether a kept ink stands for the drawing
// (then written as it is), or for most of it (then painted in part,
// repaint_changed); the ink of a drawing that keeps coming round is taken
// here. The pieces of a replay that a repaint in part draws with
// (replay_steps, step_box, kept_label) are shared with dlist_ink.cpp.
#include "planview/draw/dlist_internal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "planview/draw/devdraw.h"
#include "planview/draw/drawmath.h"
#include "planview/draw/keptfont.h"
#include "planview/hooks/plotstate.h"
#include "planview/draw/screendraw.h"
#include "planview/hooks/viewhooks.h"
#include "planview/draw/viewmap.h"
#include "model/gdiobjects.h"
#include "model/settings.h"
#include "platform/gdi.h"
#include "platform/gdi/inklayer.h"
#include "platform/gdi/textink.h"

using namespace dlist;

namespace dlist {

namespace {

// Trades the kept ink in use with `e`.
void swap_ink(DLIST_STATE& s, INK_ENTRY& e)
{
    std::swap(s.ink, e.ink);
    std::swap(s.ink_key, e.key);
    std::swap(s.ink_base, e.base);
    std::swap(s.ink_end, e.end);
    std::swap(s.ink_recording, e.recording);
    std::swap(s.ink_content, e.content);
    std::swap(s.ink_sizes, e.sizes);
    std::swap(s.ink_last_step, e.last_step);
    std::swap(s.ink_pens, e.pens);
    std::swap(s.ink_hashes, e.hashes);
    std::swap(s.ink_boxes, e.boxes);
}

// How many kept inks are put aside at most (each as large as the view).
constexpr std::size_t INKS_ASIDE = 2;

// How many of the last replays' views are remembered.
constexpr std::size_t RECENT_VIEWS = 3;

COLORREF pen_colour(HPEN pen)
{
    LOGPEN lp{};
    if (pen && GetObjectA(pen, sizeof lp, &lp))
        return lp.lopnColor;
    return RGB(0, 0, 0);
}

POINT pixel(double x, double y)
{
    std::int32_t sx = 0, sy = 0;
    worldtoscreen(x, y, sx, sy);
    return POINT{sx, sy};
}

void pixel_run(HDC hdc, int x1, int y1, int x2, int y2)
{
    MoveToEx(hdc, x1, y1, nullptr);
    LineTo(hdc, x2, y2);
}

void replay_point(HDC hdc, const FIGURE& n)
{
    POINT p = pixel(n.p.x, n.p.y);
    if (n.style == 1) {
        // A five-pixel cross.
        pixel_run(hdc, p.x - 2, p.y, p.x + 3, p.y);
        pixel_run(hdc, p.x, p.y - 2, p.x, p.y + 3);
        return;
    }
    draw_dot(hdc, n.p.x, n.p.y);
    // Arms from 2 to 4 pixels right, left, below and above.
    pixel_run(hdc, p.x + 2, p.y, p.x + 5, p.y);
    pixel_run(hdc, p.x - 2, p.y, p.x - 5, p.y);
    pixel_run(hdc, p.x, p.y + 2, p.x, p.y + 5);
    pixel_run(hdc, p.x, p.y - 2, p.x, p.y - 5);
}

void replay_line(HDC hdc, const FIGURE& n)
{
    if (n.style == 1) {
        draw_dottedworldline(hdc, n.p, n.q, rgb_tocolorindex(pen_colour(n.pen)));
    } else if (n.style == -1) {
        draw_dottedworldline(hdc, n.p, n.q, program_settings().colors.screen);
    } else {
        world_moveto(hdc, n.p.x, n.p.y);
        world_lineto(hdc, n.q.x, n.q.y);
    }
}

void replay_arc(HDC hdc, const FIGURE& n)
{
    double radius = std::hypot(n.p.x - n.c.x, n.p.y - n.c.y);
    draw_arc(hdc, n.c.x, n.c.y, radius, vector_angle(n.c, n.p), vector_angle(n.c, n.q));
}

void replay_text(HDC hdc, const FIGURE& n)
{
    COLORREF old_colour = SetTextColor(hdc, n.colour);
    if (n.style >= 6 && n.style <= 11) {
        static constexpr int kinds[] = {3, 3, 3, 0, 1, 2};
        if (view_hooks().draw_objectlabel)
            view_hooks().draw_objectlabel(hdc, n.text.data(), n.p.x, n.p.y, kinds[n.style - 6], n.style);
    } else if (n.style >= 12 && n.style <= 20) {
        draw_labeltext(hdc, n.text.data(), n.p.x, n.p.y, n.style);
    } else {
        static constexpr UINT aligns[] = {TA_BOTTOM | TA_LEFT,     TA_TOP | TA_CENTER,    TA_BASELINE | TA_CENTER,
                                          TA_TOP | TA_LEFT,        TA_BOTTOM | TA_CENTER, TA_TOP | TA_LEFT};
        int code = std::clamp<int>(n.style, 0, 5);
        bool label = code == 1 || code == 4 || code == 5;
        HGDIOBJ old_font = nullptr;
        if (label && label_font())
            old_font = SelectObject(hdc, label_font());
        UINT old_align = SetTextAlign(hdc, aligns[code]);
        draw_worldtext(hdc, n.text.data(), n.p.x, n.p.y, code);
        SetTextAlign(hdc, old_align);
        if (old_font)
            SelectObject(hdc, old_font);
    }
    SetTextColor(hdc, old_colour);
}

// The font of a scaled text under the active window and settings. (Of a
// figure or of a record as it is kept: the height, angle and rule are all
// a scaled text's font takes from it, here and below.)
template <typename TEXT>
HFONT scaledtext_font(const TEXT& n)
{
    LOGFONTA lf;
    dlist_scaledtext_logfont(n.height, n.angle, n.centred, lf);
    return state().fonts.font(lf);
}

// A scaled text's font under the conditions numbered `under` (see
// text_work_under), with its larger side in pixels (-1 when it cannot be
// told).
struct SCALED_TEXT_FONT {
    std::uint64_t under = 0;
    DLIST_TEXT_CELL cell{};
    std::int32_t angle = 0;
    HFONT font = nullptr;
    std::int64_t side = -1;
};

// A drawing's texts come in a few sizes and angles: the fonts found last
// are kept by their cells and angles (all a scaled text's logical font
// takes from its record under one view and settings), in places told by a
// hash, alive while the conditions' number, which takes in the kept
// fonts, is the same. The texts' heights themselves nearly all differ
// (labels are sized by their rooms), but a text written again (in another
// pass, or its stretch recorded again) finds its font's place by its
// record without working out its cell.
struct SCALED_TEXT_FONTS {
    struct BY_RECORD {
        std::uint64_t under = 0;
        double height = 0.0;
        std::int32_t centred = 0, angle = 0;
        DLIST_TEXT_CELL cell{};
        std::size_t at = 0;  // in `kept`
    };
    std::array<SCALED_TEXT_FONT, 1024> kept{};
    std::array<BY_RECORD, 1024> by_record{};
};

SCALED_TEXT_FONTS& scaledtext_fonts()
{
    // (In the heap: as zeroed static memory, each page the first drawing
    // read and then wrote would be faulted in twice, the second time
    // stopping every processor the program ran on.)
    static const std::unique_ptr<SCALED_TEXT_FONTS> room = std::make_unique<SCALED_TEXT_FONTS>();
    return *room;
}

template <typename TEXT>
std::uint64_t font_record_hash(const TEXT& n, std::uint64_t under)
{
    const auto u = [](std::int32_t v) { return static_cast<std::uint64_t>(static_cast<std::uint32_t>(v)); };
    return hash_in(hash_in(hash_in(under, n.height), u(n.angle)), u(n.centred));
}

template <typename TEXT>
std::size_t font_cell_at(const TEXT& n, DLIST_TEXT_CELL cell, std::uint64_t under)
{
    const auto u = [](std::int32_t v) { return static_cast<std::uint64_t>(static_cast<std::uint32_t>(v)); };
    return hash_in(hash_in(u(cell.height) | u(cell.width) << 32, u(n.angle)), under) %
           std::tuple_size_v<decltype(SCALED_TEXT_FONTS::kept)>;
}

template <typename TEXT>
bool font_holds(const SCALED_TEXT_FONT& f, const TEXT& n, DLIST_TEXT_CELL cell, std::uint64_t under)
{
    return f.under == under && f.cell.height == cell.height && f.cell.width == cell.width && f.angle == n.angle;
}

// Whether the font a text of this record found last (by `r`) holds for it.
template <typename TEXT>
bool record_holds(const SCALED_TEXT_FONTS& fonts, const SCALED_TEXT_FONTS::BY_RECORD& r, const TEXT& n,
                  std::uint64_t under)
{
    return r.under == under && std::memcmp(&r.height, &n.height, sizeof n.height) == 0 && r.centred == n.centred &&
           r.angle == n.angle && font_holds(fonts.kept[r.at], n, r.cell, under);
}

template <typename TEXT>
const SCALED_TEXT_FONT& scaledtext_font(const TEXT& n, std::uint64_t under)
{
    SCALED_TEXT_FONTS& fonts = scaledtext_fonts();
    auto& kept = fonts.kept;
    SCALED_TEXT_FONTS::BY_RECORD& r = fonts.by_record[font_record_hash(n, under) % fonts.by_record.size()];
    if (record_holds(fonts, r, n, under))
        return kept[r.at];
    const DLIST_TEXT_CELL cell = dlist_scaledtext_cell(n.height, n.centred, program_settings().max_lettersize);
    const std::size_t at = font_cell_at(n, cell, under);
    r = SCALED_TEXT_FONTS::BY_RECORD{under, n.height, n.centred, n.angle, cell, at};
    SCALED_TEXT_FONT& f = kept[at];
    if (font_holds(f, n, cell, under))
        return f;
    f = SCALED_TEXT_FONT{0, cell, n.angle, scaledtext_font(n), -1};
    // (The font's logical font is the one it was found by.)
    if (f.font)
        f.side = std::max<std::int64_t>(std::abs(cell.height), std::abs(cell.width));
    // Found under the kept fonts before a font was made: kept for them only.
    f.under = under;
    return f;
}

// The font scaledtext_font would give where it is kept already (nothing
// kept or made for it), else null.
template <typename TEXT>
HFONT scaledtext_font_kept(const TEXT& n, std::uint64_t under)
{
    const SCALED_TEXT_FONTS& fonts = scaledtext_fonts();
    const auto& kept = fonts.kept;
    const SCALED_TEXT_FONTS::BY_RECORD& r = fonts.by_record[font_record_hash(n, under) % fonts.by_record.size()];
    if (record_holds(fonts, r, n, under))
        return kept[r.at].font;
    const DLIST_TEXT_CELL cell = dlist_scaledtext_cell(n.height, n.centred, program_settings().max_lettersize);
    const SCALED_TEXT_FONT& f = kept[font_cell_at(n, cell, under)];
    return font_holds(f, n, cell, under) ? f.font : nullptr;
}

// The world point a scaled text is written from in the font selected.
PNT2D scaledtext_anchor(HDC hdc, const FIGURE& n)
{
    return dlist_scaledtext_origin(hdc, n.p, n.text.data(), static_cast<int>(n.text.size()), n.angle,
                                   n.centred == DLIST_TEXT_LABEL ? 4 : 6);
}

// The DC state every scaled text is written in; the state before is put
// back by restore().
struct SCALED_TEXT_MODES {
    HDC hdc;
    HGDIOBJ font;
    int rop, bk;
    UINT align;
    COLORREF colour;
    SCALED_TEXT_MODES(HDC dc, COLORREF text_colour)
        : hdc(dc), font(GetCurrentObject(dc, OBJ_FONT)), rop(SetROP2(dc, R2_COPYPEN)),
          bk(SetBkMode(dc, TRANSPARENT)), align(SetTextAlign(dc, TA_LEFT | TA_BOTTOM)),
          colour(SetTextColor(dc, text_colour))
    {
    }
    void restore() const
    {
        SetTextColor(hdc, colour);
        SetTextAlign(hdc, align);
        SetBkMode(hdc, bk);
        SetROP2(hdc, rop);
        SelectObject(hdc, font);
    }
};

void replay_scaledtext(HDC hdc, const FIGURE& n)
{
    HFONT font = scaledtext_font(n);
    HGDIOBJ old_font = SelectObject(hdc, font);
    SCALED_TEXT_MODES modes(hdc, n.colour);
    modes.font = old_font;
    PNT2D at = scaledtext_anchor(hdc, n);
    POINT p = pixel(at.x, at.y);
    TextOutA(hdc, p.x, p.y, n.text.data(), static_cast<int>(n.text.size()));
    modes.restore();
}

DLIST_DIMENSION_DRAW g_draw_dimension = nullptr;
DLIST_DIMENSION_BOX g_dimension_box = nullptr;

// A dimension record's look (see dlist_add_dimension).
DLIST_DIMENSION_LOOK dimension_look(const FIGURE& n)
{
    return DLIST_DIMENSION_LOOK{n.c.x, n.height, n.centred, static_cast<int>(n.colour)};
}

// A dimension drawn whole as its drawing draws it, its parts not recorded.
void replay_dimension(HDC hdc, const FIGURE& n)
{
    if (!g_draw_dimension)
        return;
    const DLIST_HOLD hold;
    const std::string text(n.text);
    g_draw_dimension(hdc, n.p, n.q, text.c_str(), n.style, dimension_look(n));
}

// Draws a record with the pen already in place.
void replay_figure(HDC hdc, const FIGURE& f)
{
    switch (f.kind) {
    case DLIST_POINT: replay_point(hdc, f); break;
    case DLIST_LINE: replay_line(hdc, f); break;
    case DLIST_ARC: replay_arc(hdc, f); break;
    case DLIST_TEXT: replay_text(hdc, f); break;
    case DLIST_SCALEDTEXT: replay_scaledtext(hdc, f); break;
    case DLIST_DIMENSION: replay_dimension(hdc, f); break;
    default: break;
    }
}

bool draws_with_pen(std::int32_t kind)
{
    return kind != DLIST_TEXT && kind != DLIST_SCALEDTEXT && kind != DLIST_DIMENSION;
}

// The pens of a replay: each record draws with its own pen (texts with the
// DC's own), changed only where it differs from the pen in place.
class REPLAY_PENS {
public:
    explicit REPLAY_PENS(HDC hdc) : hdc_(hdc), own_(GetCurrentObject(hdc, OBJ_PEN)), current_(own_) {}
    void use(std::int32_t kind, HPEN pen)
    {
        HGDIOBJ wanted = draws_with_pen(kind) && pen ? reinterpret_cast<HGDIOBJ>(pen) : own_;
        if (wanted == current_)
            return;
        if (SelectObject(hdc_, wanted))
            current_ = wanted;
        else if (current_ != own_ && SelectObject(hdc_, own_))
            current_ = own_;  // a pen deleted since: the DC's own
    }
    // A figure that leaves another pen selected is followed.
    void follow() { current_ = GetCurrentObject(hdc_, OBJ_PEN); }
    void restore()
    {
        if (current_ != own_)
            SelectObject(hdc_, own_);
    }

private:
    HDC hdc_;
    HGDIOBJ own_, current_;
};

// The runs of solid lines of steps k to last (other steps between them
// passed over here), one after the other in the list's lines and drawn with
// one pen, drawn in one call (which leaves the current position to the
// caller).
void replay_lines(HDC hdc, const SCREEN_MAP& map, std::size_t k, std::size_t last)
{
    DLIST_STATE& s = state();
    const std::uint32_t lines = s.steps[last].first + s.steps[last].lines - s.steps[k].first;
    if (s.twos.size() < lines)
        s.twos.assign(lines, 2);
    const POINT* pixels = run_pixels(map, k);
    for (std::size_t j = k + 1; j <= last; ++j)
        if (s.steps[j].lines)
            run_pixels(map, j);
    PolyPolyline(hdc, pixels, s.twos.data(), lines);
    ++s.line_calls;
}

// A scaled text, with its font and anchor worked out again only when the
// view's scale, the letter sizes or the kept fonts have changed since.
// Consecutive scaled texts: the modes they share, and the font and colour
// last put in place (changed only where a text needs others).
// Texts written from their kept ink need none of them: the modes are put
// in place only for a text whose work is done again or that is written by
// TextOutA.
struct SCALED_TEXT_RUN {
    HDC hdc;
    bool set = false;
    // The context's own font and modes, while `set`.
    HGDIOBJ own_font = nullptr;
    int own_rop = 0, own_bk = 0;
    UINT own_align = 0;
    COLORREF own_colour = 0;
    // The font and colour in place, while `set`.
    HGDIOBJ font = nullptr;
    COLORREF colour = 0;
    // While `set`: the drawing and background modes are the context's own
    // again (for lines drawn between texts), the others still the texts'.
    bool lines_modes = false;
    explicit SCALED_TEXT_RUN(HDC dc) : hdc(dc) {}
    // The modes of a scaled text in place (those replay_scaledtext sets),
    // in `text_colour`.
    void set_modes(COLORREF text_colour)
    {
        if (!set) {
            own_font = font = GetCurrentObject(hdc, OBJ_FONT);
            own_rop = SetROP2(hdc, R2_COPYPEN);
            own_bk = SetBkMode(hdc, TRANSPARENT);
            own_align = SetTextAlign(hdc, TA_LEFT | TA_BOTTOM);
            own_colour = SetTextColor(hdc, text_colour);
            set = true;
        } else {
            if (lines_modes) {
                if (own_rop != R2_COPYPEN)
                    SetROP2(hdc, R2_COPYPEN);
                if (own_bk != TRANSPARENT)
                    SetBkMode(hdc, TRANSPARENT);
                lines_modes = false;
            }
            if (text_colour != colour)
                SetTextColor(hdc, text_colour);
        }
        colour = text_colour;
    }
    void restore() const
    {
        if (!set)
            return;
        SetTextColor(hdc, own_colour);
        SetTextAlign(hdc, own_align);
        if (!lines_modes) {
            SetBkMode(hdc, own_bk);
            SetROP2(hdc, own_rop);
        }
        SelectObject(hdc, own_font);
    }
    // The context's own modes back, for other figures to draw in; the next
    // text puts the modes in place again.
    void end()
    {
        restore();
        set = false;
        lines_modes = false;
    }
    // Lines are drawn next: the modes lines are drawn in (the drawing and
    // background modes) are the context's own again, while the alignment,
    // colour and font (which lines do not read) stay for the texts after.
    void lines_next()
    {
        if (!set || lines_modes)
            return;
        if (own_rop != R2_COPYPEN)
            SetROP2(hdc, own_rop);
        if (own_bk != TRANSPARENT)
            SetBkMode(hdc, own_bk);
        lines_modes = true;
    }
};

// The hash an ink is kept by for `text` after the bytes of `prefix`.
template <typename Prefix>
std::uint64_t kept_ink_hash(const Prefix& prefix, std::string_view text)
{
    static_assert(sizeof prefix <= sizeof(std::uint64_t) && std::is_trivially_copyable_v<Prefix>);
    std::uint64_t word = 0;
    std::memcpy(&word, &prefix, sizeof prefix);
    return hash_in(hash_in(std::uint64_t{0}, word), text);
}

// The ink kept in `inks` for `text` after the bytes of `prefix` (a font or
// an alignment), made by `make` where there is none yet.
template <typename Prefix, typename Make>
const INK_TABLE::INK& kept_ink(INK_TABLE& inks, const Prefix& prefix, std::string_view text, Make&& make)
{
    INK_TABLE::INK& ink = inks.find_or_add(kept_ink_hash(prefix, text),
                                           std::string_view(reinterpret_cast<const char*>(&prefix), sizeof prefix),
                                           text);
    if (!ink)
        ink = make();
    return ink;
}

// The ink of a scaled text in its font, made where there is none without
// the font or the alignment of a scaled text selected in the DC.
const INK_TABLE::INK& scaledtext_ink(HDC hdc, HFONT font, std::string_view text)
{
    DLIST_STATE& s = state();
    if (s.inks_made != s.fonts.generation()) {
        s.inks.clear();
        s.inks_made = s.fonts.generation();
    }
    return kept_ink(s.inks, font, text, [&] {
        return gdi_text_ink_in(hdc, font, TA_LEFT | TA_BOTTOM, text.data(), static_cast<int>(text.size()));
    });
}

// How many of the conditions met last keep their numbers.
constexpr std::size_t TEXT_WORK_UNDERS = 8;

// While a replay draws, the view, the settings and the pens stay as they
// are: the conditions' number is worked out once (and again when the kept
// fonts change), and the reach of the pen asked for last is kept.
struct REPLAY_NOW {
    bool on = false;
    std::uint64_t fonts = 0, under = 0;
    HPEN pen = nullptr;
    std::int64_t reach = -1;
} g_replay_now;

// The conditions scaled texts are worked out under with view `v` and
// settings `ps`.
TEXT_WORK_UNDER text_work_of(const VIEW_WINDOW& v, const PROGRAM_SETTINGS& ps)
{
    return TEXT_WORK_UNDER{v.world.xmax - v.world.xmin, v.world.ymax - v.world.ymin,
                           v.area.right - v.area.left,  v.area.bottom - v.area.top,
                           ps.letter_scale,             ps.min_lettersize,
                           ps.max_lettersize,           state().fonts.generation()};
}

// Whether the view, settings and kept fonts read as they were when the
// conditions met last were read (their number then still theirs).
inline bool read_as_met_last(const DLIST_STATE& s, const VIEW_WINDOW& v, const PROGRAM_SETTINGS& ps)
{
    return s.text_work_read.same(v, ps.letter_scale, ps.min_lettersize, ps.max_lettersize, s.fonts.generation());
}

// text_work_under where the conditions are not the ones met last, read as
// they were then (nor those of the replay under way).
[[gnu::noinline]] std::uint64_t text_work_under_anew(DLIST_STATE& s, const VIEW_WINDOW& v,
                                                     const PROGRAM_SETTINGS& ps)
{
    const TEXT_WORK_UNDER now = text_work_of(v, ps);
    auto& met = s.text_work_unders;
    auto number = [&] {
        for (std::size_t i = 0; i < met.size(); ++i) {
            if (!met[i].first.same(now))
                continue;
            if (i > 0)
                std::rotate(met.begin(), met.begin() + static_cast<std::ptrdiff_t>(i),
                            met.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            return met.front().second;
        }
        met.insert(met.begin(), {now, ++s.text_work_unders_given});
        if (met.size() > TEXT_WORK_UNDERS)
            met.pop_back();
        return met.front().second;
    };
    const std::uint64_t under = number();
    s.text_work_read = now.same(now) ? TEXT_WORK_READ{v, ps.letter_scale, ps.min_lettersize, ps.max_lettersize,
                                                      now.fonts_made, under}
                                     : TEXT_WORK_READ{};
    if (g_replay_now.on) {
        g_replay_now.fonts = now.fonts_made;
        g_replay_now.under = under;
    }
    return under;
}

// The number of the conditions scaled texts are worked out under now (the
// active view's scale, the letter sizes and the kept fonts): the same while
// they stay the same, and again when they come back while among the last
// few met (a plan and an estimate drawn in turn); conditions met anew get
// a number never given before. (Inline up to the conditions met last, read
// as they were then: outside a replay, a text written as it is recorded
// asks each time.)
inline std::uint64_t text_work_under()
{
    DLIST_STATE& s = state();
    if (g_replay_now.on && g_replay_now.fonts == s.fonts.generation() && g_replay_now.under != 0)
        return g_replay_now.under;
    const VIEW_WINDOW& v = view_window();
    const PROGRAM_SETTINGS& ps = program_settings();
    if (!g_replay_now.on && read_as_met_last(s, v, ps))
        return s.text_work_read.under;
    return text_work_under_anew(s, v, ps);
}

// The number text_work_under gives now where the conditions were met
// before (nothing changed), else 0.
std::uint64_t text_work_under_met()
{
    DLIST_STATE& s = state();
    if (g_replay_now.on && g_replay_now.fonts == s.fonts.generation() && g_replay_now.under != 0)
        return g_replay_now.under;
    const VIEW_WINDOW& v = view_window();
    const PROGRAM_SETTINGS& ps = program_settings();
    if (read_as_met_last(s, v, ps))
        return s.text_work_read.under;
    const TEXT_WORK_UNDER now = text_work_of(v, ps);
    for (const auto& [met, number] : s.text_work_unders)
        if (met.same(now))
            return number;
    return 0;
}

// For the time it lives (a replay), what g_replay_now keeps is kept.
struct REPLAY_HELD {
    const bool was = g_replay_now.on;
    REPLAY_HELD() { g_replay_now = REPLAY_NOW{true}; }
    ~REPLAY_HELD() { g_replay_now.on = was; }
    REPLAY_HELD(const REPLAY_HELD&) = delete;
    REPLAY_HELD& operator=(const REPLAY_HELD&) = delete;
};

// Whether a scaled text's work was done under the active view's scale, the
// letter sizes and the kept fonts now.
bool work_current(const SCALED_TEXT_WORK& work) { return work.under == text_work_under(); }

// Works out a scaled text's font, anchor, reach and ink again unless they
// were worked out under the view, letter sizes and fonts now.
void work_out_scaledtext(SCALED_TEXT_RUN& run, const SCALED_TEXT_RECORD& r, SCALED_TEXT_WORK& work)
{
    HDC hdc = run.hdc;
    const std::uint64_t under = text_work_under();
    if (work.under == under)
        return;
    DLIST_STATE& s = state();
    if (g_replay_now.on)
        ++s.texts_worked;
    const std::uint64_t fonts_made = s.fonts.generation();
    // Making a font may forget the kept ones: none of them stays selected.
    if (s.fonts.full() && run.font != run.own_font) {
        SelectObject(hdc, run.own_font);
        run.font = run.own_font;
    }
    const SCALED_TEXT_FONT& font = scaledtext_font(r, under);
    // The font and modes are put in place only for what reads them: the
    // text's extent where it has no ink.
    auto select = [&] {
        run.set_modes(r.colour);
        const HGDIOBJ selected = font.font ? reinterpret_cast<HGDIOBJ>(font.font) : run.own_font;
        if (selected != run.font) {
            SelectObject(hdc, selected);
            run.font = selected;
        }
    };
    work.font = font.font;
    work.ink = font.font ? scaledtext_ink(hdc, font.font, text_of(r.text_at, r.text_size)).get() : nullptr;
    // Texts alike share their extent with their ink.
    SIZE extent{};
    if (work.ink && gdi_text_ink_extent(*work.ink, extent)) {
        work.at = dlist_scaledtext_origin(r.p, extent, r.angle, r.centred == DLIST_TEXT_LABEL ? 4 : 6);
    } else {
        select();
        work.at = scaledtext_anchor(hdc, figure_of(r));
    }
    work.reach = font.side >= 0 ? 2 * (static_cast<std::int64_t>(r.text_size) + 1) * font.side : -1;
    // (Under the kept fonts after making its own.)
    work.under = s.fonts.generation() == fonts_made ? under : text_work_under();
}

// clip: the drawing context's clip box when texts wholly outside it are
// passed over, else null.
void replay_kept_scaledtext(SCALED_TEXT_RUN& run, const SCREEN_MAP& map, const SCALED_TEXT_RECORD& r,
                            SCALED_TEXT_WORK& work, const RECT* clip)
{
    HDC hdc = run.hdc;
    work_out_scaledtext(run, r, work);
    const POINT at = map.pixel(work.at.x, work.at.y);
    if (clip && work.reach >= 0 &&
        (at.x + work.reach < clip->left || at.x - work.reach >= clip->right || at.y + work.reach < clip->top ||
         at.y - work.reach >= clip->bottom))
        return;  // wholly outside: writing it would change no pixel
    if (work.ink) {
        gdi_text_ink_out_in(hdc, at.x, at.y, *work.ink, r.colour, TRANSPARENT);
        return;
    }
    run.set_modes(r.colour);
    HGDIOBJ font = work.font ? reinterpret_cast<HGDIOBJ>(work.font) : run.own_font;
    if (font != run.font) {
        SelectObject(hdc, font);
        run.font = font;
    }
    TextOutA(hdc, at.x, at.y, state().texts.data() + r.text_at, static_cast<int>(r.text_size));
}

// A kept label's placing and ink, worked out again unless they were under
// the label font now.
// The ink of a label's text in the label font (selected in the DC) and
// alignment `align`, shared by the labels alike (a drawing writes the same
// label in more than one pass).
std::shared_ptr<const gdi::TextInk> label_ink(HDC hdc, UINT align, std::string_view text)
{
    // At most this many inks are kept (more are made again).
    constexpr std::size_t LABEL_INKS = 8192;
    DLIST_STATE& s = state();
    const std::uint64_t engine = gdi_font_engine_serial();
    if (s.label_inks_stamp != s.label_stamp || s.label_inks_made != s.fonts.generation() ||
        s.label_inks_engine != engine || s.label_inks.size() >= LABEL_INKS) {
        s.label_inks.clear();
        s.label_inks_stamp = s.label_stamp;
        s.label_inks_made = s.fonts.generation();
        s.label_inks_engine = engine;
    }
    return kept_ink(s.label_inks, align, text, [&] {
        const UINT old_align = SetTextAlign(hdc, align);
        std::shared_ptr<const gdi::TextInk> ink = gdi_text_ink(hdc, text.data(), static_cast<int>(text.size()));
        SetTextAlign(hdc, old_align);
        return ink;
    });
}

LABEL_WORK& label_work(HDC hdc, const SCREEN_MAP& map, HGDIOBJ font, std::uint32_t index)
{
    DLIST_STATE& s = state();
    const FIGURE_RECORD& r = s.figures[index];
    LABEL_WORK& work = s.label_works[index];
    const char* text = s.texts.data() + r.text_at;
    const PNT2D& at = r.figure.p;
    if (work.stamp != s.label_stamp) {
        HGDIOBJ old_font = SelectObject(hdc, font);
        POINT p{};
        work.align = place_labeltext(hdc, text, at.x, at.y, r.figure.style, p);
        const POINT base = map.pixel(at.x, at.y);
        work.offset = POINT{p.x - base.x, p.y - base.y};
        work.ink = label_ink(hdc, work.align, std::string_view(text, r.text_size));
        SelectObject(hdc, old_font);
        work.stamp = s.label_stamp;
    }
    return work;
}

// A label (a text of code 12 to 20) as draw_labeltext writes it, from its
// kept placing and ink; false when it is not one.
bool replay_kept_label(HDC hdc, const SCREEN_MAP& map, HGDIOBJ font, std::uint32_t index)
{
    if (!kept_label(index))
        return false;
    const FIGURE_RECORD& r = state().figures[index];
    const PNT2D& at = r.figure.p;
    const LABEL_WORK& work = label_work(hdc, map, font, index);
    if (!work.ink)
        return true;  // an empty text writes nothing
    // In its colour and alignment (the ink's), the context's own left as they are.
    const POINT base = map.pixel(at.x, at.y);
    gdi_text_ink_out_in(hdc, base.x + work.offset.x, base.y + work.offset.y, *work.ink, r.figure.colour, 0);
    return true;
}

// The font labels are written in; kept labels and their inks are worked
// out again when it has changed since they were.
HGDIOBJ kept_labels_font()
{
    DLIST_STATE& s = state();
    HGDIOBJ font = label_font() ? reinterpret_cast<HGDIOBJ>(label_font()) : GetStockObject(SYSTEM_FONT);
    LOGFONTA lf{};
    GetObjectA(font, sizeof lf, &lf);
    if (std::memcmp(&lf, &s.label_lf, sizeof lf) != 0) {
        s.label_lf = lf;
        ++s.label_stamp;
    }
    return font;
}

HGDIOBJ prepare_labels()
{
    HGDIOBJ font = kept_labels_font();
    resize_room(state().label_works, state().figures.size());
    return font;
}

bool g_replay_cull = true;

}  // namespace

// How far a line drawn with `pen` can reach beyond the box of its end
// pixels; -1 when it cannot be told (a pen deleted since).
std::int64_t pen_reach(HPEN pen)
{
    if (g_replay_now.on && pen && pen == g_replay_now.pen)
        return g_replay_now.reach;
    LOGPEN lp{};
    const std::int64_t reach =
        pen && GetObjectA(pen, sizeof lp, &lp) ? std::max<std::int64_t>(1, lp.lopnWidth.x) + 1 : -1;
    if (g_replay_now.on) {
        g_replay_now.pen = pen;
        g_replay_now.reach = reach;
    }
    return reach;
}

// The box of a scaled text's pixels, when they are known: its work done
// under the view and fonts now and its ink written as kept.
bool scaledtext_box(const SCREEN_MAP& map, std::uint32_t t, RECT& box)
{
    const SCALED_TEXT_WORK& work = state().works[t];
    if (!work.ink || !work_current(work) || !gdi_text_ink_box(*work.ink, box))
        return false;
    const POINT at = map.pixel(work.at.x, work.at.y);
    box.left += at.x;
    box.right += at.x;
    box.top += at.y;
    box.bottom += at.y;
    return true;
}

namespace {

// Where the last run of lines ended: the current position, moved there
// before anything else draws and at the end.
struct LINE_END {
    HDC hdc;
    POINT at{0, 0};
    bool moved = false;
    explicit LINE_END(HDC dc) : hdc(dc) {}
    void ended(POINT end)
    {
        at = end;
        moved = true;
    }
    void settle()
    {
        if (moved)
            MoveToEx(hdc, at.x, at.y, nullptr);
        moved = false;
    }
};

// Draws steps one after the other as a replay draws them: scaled texts
// written in runs, a run of lines leaving the current position at its end
// (moved there before the next record that reads it, or when done), and
// the DC's pen and modes as they were once done.
struct STEP_DRAWER {
    HDC hdc;
    const SCREEN_MAP& map;
    HGDIOBJ label_font;
    const RECT* clip;
    REPLAY_PENS pens;
    SCALED_TEXT_RUN texts;
    LINE_END run_end;

    STEP_DRAWER(HDC dc, const SCREEN_MAP& m, HGDIOBJ font, const RECT* c)
        : hdc(dc), map(m), label_font(font), clip(c), pens(dc), texts(dc), run_end(dc)
    {
    }
    // Written text reads no current position and uses no pen.
    void scaled_text(const STEP& step)
    {
        DLIST_STATE& s = state();
        replay_kept_scaledtext(texts, map, s.scaled[step.first], s.works[step.first], clip);
    }
    // Steps first to last, runs of lines with one pen.
    void lines(std::uint32_t first, std::uint32_t last)
    {
        DLIST_STATE& s = state();
        texts.lines_next();
        const STEP& step = s.steps[first];
        pens.use(step.kind, step.pen);
        replay_lines(hdc, map, first, last);
        const STEP& end = s.steps[last];
        run_end.ended(s.line_pixels[2 * (static_cast<std::size_t>(end.first) + end.lines) - 1]);
    }
    void figure(const STEP& step)
    {
        texts.end();
        run_end.settle();
        pens.use(step.kind, step.pen);
        if (step.kind != DLIST_TEXT || !replay_kept_label(hdc, map, label_font, step.first))
            replay_figure(hdc, step_figure(step));
        pens.follow();
    }
    void finish()
    {
        texts.end();
        run_end.settle();
        pens.restore();
    }
};

// Draws the list in a worked-out order; as the list's order draws it, with
// the current position left where that leaves it and the DC's pen and modes
// as they were.
void replay_in_order(HDC hdc, const SCREEN_MAP& map, const std::vector<REPLAY_OP>& order, HGDIOBJ label_font_now,
                     const RECT* clip)
{
    DLIST_STATE& s = state();
    STEP_DRAWER draw(hdc, map, label_font_now, clip);
    for (const REPLAY_OP& op : order) {
        if (op.kind == OP_SCALEDTEXT)
            draw.scaled_text(s.steps[op.first]);
        else if (op.kind == OP_LINES)
            draw.lines(op.first, op.last);
        else
            draw.figure(s.steps[op.first]);
    }
    draw.finish();
}

// The scaled texts of this recording that were recorded anew (no work
// came with them) take the work done for the same text at the same place
// in one of the two recordings before, when it was done under the view and
// fonts now: a drawing recorded again with its texts unchanged (also in
// turn with another drawing) writes them without working out their fonts,
// anchors and ink again. Once a recording, before its first replay.
void carry_scaledtext_work()
{
    DLIST_STATE& s = state();
    if (s.carried_in == s.recordings)
        return;
    s.carried_in = s.recordings;
    // What work_current reads, worked out once.
    const std::uint64_t under = text_work_under();
    // The work of the recording before the one before is let go with the
    // next recording: it is moved rather than copied.
    auto carry = [&](const std::vector<SCALED_TEXT_RECORD>& scaled, const std::vector<char>& texts,
                     std::vector<SCALED_TEXT_WORK>& works, bool move) {
        const std::size_t n = std::min({s.scaled.size(), scaled.size(), works.size(), s.works.size()});
        for (std::size_t t = 0; t < n; ++t) {
            SCALED_TEXT_WORK& work = s.works[t];
            SCALED_TEXT_WORK& was = works[t];
            if (work.under != 0 || was.under == 0)
                continue;
            const SCALED_TEXT_RECORD &a = s.scaled[t], &b = scaled[t];
            if (!same_point(a.p, b.p) || !same_bits(&a.height, &b.height, sizeof a.height) || a.angle != b.angle ||
                a.centred != b.centred || a.text_size != b.text_size ||
                b.text_at + static_cast<std::size_t>(b.text_size) > texts.size() ||
                !same_bits(s.texts.data() + a.text_at, texts.data() + b.text_at, a.text_size) || was.under != under)
                continue;
            if (move)
                work = std::exchange(was, SCALED_TEXT_WORK{});
            else
                work = was;
        }
    };
    carry(s.scaled_before, s.texts_before, s.works_before, false);
    carry(s.scaled_before2, s.texts_before2, s.works_before2, true);
}

// The labels of this recording not worked out take the work done for the
// same label at the same place in the recording before the one before,
// when it was done under the label font now: a drawing recorded in turn
// with another (the plan and the estimate views) writes its labels without
// working out their placing and ink again. Once a recording, after the
// label font is known.
void carry_label_work()
{
    DLIST_STATE& s = state();
    if (s.labels_carried_in == s.recordings)
        return;
    s.labels_carried_in = s.recordings;
    const std::size_t n = std::min({s.figures.size(), s.figures_before2.size(), s.label_works_before2.size(),
                                    s.label_works.size()});
    for (std::size_t t = 0; t < n; ++t) {
        LABEL_WORK& work = s.label_works[t];
        LABEL_WORK& was = s.label_works_before2[t];
        if (work.stamp == s.label_stamp || was.stamp != s.label_stamp)
            continue;
        const FIGURE_RECORD &a = s.figures[t], &b = s.figures_before2[t];
        if (a.figure.kind != DLIST_TEXT || b.figure.kind != DLIST_TEXT || a.figure.style != b.figure.style ||
            !same_point(a.figure.p, b.figure.p) || a.text_size != b.text_size ||
            b.text_at + static_cast<std::size_t>(b.text_size) > s.texts_before2.size() ||
            !same_bits(s.texts.data() + a.text_at, s.texts_before2.data() + b.text_at, a.text_size))
            continue;
        // Let go with the next recording: moved rather than copied.
        work = std::exchange(was, LABEL_WORK{});
    }
}

// A box of pixels from its first and last pixels (taken in), widened by
// `margin` all round, held within the int32 range.
RECT pixel_box(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom, std::int64_t margin)
{
    auto held = [](std::int64_t v) {
        return static_cast<LONG>(std::clamp<std::int64_t>(v, INT32_MIN / 2, INT32_MAX / 2));
    };
    return RECT{held(left - margin), held(top - margin), held(right + margin + 1), held(bottom + margin + 1)};
}

}  // namespace

// The texts written as they were recorded in this recording, when no
// stretch was given in it and no record taken back (each text's work then
// stands at its text's place in the list), give their work to the list's
// texts not worked out: the first replay under the same view finds it done.
void take_written_work()
{
    DLIST_STATE& s = state();
    if (s.written_in == s.recordings && s.written_spoilt != s.recordings && !s.dropped && !s.pending &&
        s.over_room == 0 && !s.written_works.empty() && s.written_works.size() <= s.scaled.size()) {
        if (s.works.empty()) {
            s.works.swap(s.written_works);
        } else {
            // (Worked out by a replay within the recording.)
            try {
                if (s.works.size() < s.written_works.size())
                    resize_room(s.works, s.written_works.size());
                for (std::size_t t = 0; t < s.written_works.size(); ++t)
                    if (s.works[t].under == 0)
                        s.works[t] = s.written_works[t];
            } catch (const std::bad_alloc&) {
                // The replay works them out again.
            }
        }
    }
    s.written_works.clear();
}

// Whether figure `index` is a label a replay writes from its kept placing
// and ink (a text of code 12 to 20, on the screen).
bool kept_label(std::uint32_t index)
{
    const FIGURE_RECORD& r = state().figures[index];
    return r.figure.kind == DLIST_TEXT && r.figure.style >= 12 && r.figure.style <= 20 &&
           outdev_kind() == OUTDEV_SCREEN;
}

// The box of every pixel step k can write under the view now (right and
// bottom excluded; empty when it writes none); false when it cannot be
// told. Its texts' work is done as a replay does it.
bool step_box(HDC hdc, const SCREEN_MAP& map, std::size_t k, HGDIOBJ label_font, RECT& box)
{
    DLIST_STATE& s = state();
    const STEP& step = s.steps[k];
    if (step.lines) {
        const std::int64_t reach = pen_reach(step.pen);
        if (reach < 0)
            return false;
        const RECT run = pixels_extent(run_pixels(map, k), 2 * static_cast<std::size_t>(step.lines));
        box = pixel_box(run.left, run.top, run.right, run.bottom, reach);
        return true;
    }
    if (step.kind == DLIST_SCALEDTEXT) {
        SCALED_TEXT_RUN run(hdc);
        work_out_scaledtext(run, s.scaled[step.first], s.works[step.first]);
        run.restore();
        if (scaledtext_box(map, step.first, box))
            return true;
        const SCALED_TEXT_WORK& work = s.works[step.first];
        if (work.reach < 0)
            return false;
        const POINT at = map.pixel(work.at.x, work.at.y);
        box = pixel_box(at.x, at.y, at.x, at.y, work.reach);
        return true;
    }
    const FIGURE& f = s.figures[step.first].figure;
    if (f.kind == DLIST_DIMENSION) {
        if (!g_draw_dimension || !g_dimension_box) {
            box = RECT{0, 0, 0, 0};  // not replayed: writes nothing
            return !g_draw_dimension;
        }
        const std::string text(figure_of(s.figures[step.first]).text);
        return g_dimension_box(hdc, f.p, f.q, text.c_str(), dimension_look(f), box);
    }
    if (f.kind == DLIST_TEXT) {
        if (!kept_label(step.first))
            return false;
        const LABEL_WORK& work = label_work(hdc, map, label_font, step.first);
        if (!work.ink) {
            box = RECT{0, 0, 0, 0};  // writes nothing
            return true;
        }
        RECT ink{};
        if (!gdi_text_ink_box(*work.ink, ink))
            return false;
        const POINT base = map.pixel(f.p.x, f.p.y);
        const std::int64_t x = static_cast<std::int64_t>(base.x) + work.offset.x;
        const std::int64_t y = static_cast<std::int64_t>(base.y) + work.offset.y;
        box = pixel_box(x + ink.left, y + ink.top, x + ink.right - 1, y + ink.bottom - 1, 0);
        return true;
    }
    const std::int64_t reach = pen_reach(step.pen);
    if (reach < 0)
        return false;
    if (f.kind == DLIST_POINT) {
        // Its marker reaches five pixels from its own.
        const POINT p = map.pixel(f.p.x, f.p.y);
        box = pixel_box(p.x, p.y, p.x, p.y, 5 + reach);
        return true;
    }
    if (f.kind == DLIST_ARC && step.extent.bounded()) {
        // Within its whole circle's box, a pixel's rounding more.
        const POINT a = map.pixel(step.extent.xmin, step.extent.ymin);
        const POINT b = map.pixel(step.extent.xmax, step.extent.ymax);
        box = pixel_box(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y), reach + 2);
        return true;
    }
    return false;
}

// Draws steps `steps` of the list (in the list's order) as a replay draws
// them, their texts passed over where wholly outside `clip`; the current
// position is left where the last of them leaves it and the DC's pen and
// modes as they were.
void replay_steps(HDC hdc, const SCREEN_MAP& map, const std::vector<std::uint32_t>& steps, HGDIOBJ label_font,
                  const RECT* clip)
{
    DLIST_STATE& s = state();
    STEP_DRAWER draw(hdc, map, label_font, clip);
    for (std::uint32_t k : steps) {
        const STEP& step = s.steps[k];
        if (step.kind == DLIST_SCALEDTEXT && !step.lines)
            draw.scaled_text(step);
        else if (step.lines)
            draw.lines(k, k);
        else
            draw.figure(step);
    }
    draw.finish();
}

}  // namespace dlist

void dlist_replay_node(HDC hdc, const DLIST_NODE& node)
{
    if (!hdc)
        return;
    HGDIOBJ old_pen = draws_with_pen(node.kind) && node.pen ? SelectObject(hdc, node.pen) : nullptr;
    replay_figure(hdc, figure_of(node));
    if (old_pen)
        SelectObject(hdc, old_pen);
}

void set_dlist_dimension_drawing(DLIST_DIMENSION_DRAW draw, DLIST_DIMENSION_BOX box)
{
    g_draw_dimension = draw;
    g_dimension_box = box;
}

namespace dlist {
namespace {

// Writes scaled text `t`, the list's last record (its step the last), as
// dlist_write_scaledtext writes it, where the list can. (Flattened: every
// label a drawing writes as it is recorded is written here, and the calls
// it makes, each small, would cost much of their work.)
[[gnu::flatten]] bool write_recorded_scaledtext(HDC hdc, std::size_t t)
{
    DLIST_STATE& s = state();
    if (!hdc || s.pending || s.over_room != 0 || s.written_spoilt == s.recordings)
        return false;
    const SCREEN_MAP map(view_window());
    if (!map.valid())
        return false;
    try {
        if (s.written_in != s.recordings) {
            s.written_works.clear();
            s.written_in = s.recordings;
            // Room for as many texts as the list has room for (made ahead
            // for a drawing of many).
            if (s.written_works.capacity() < s.scaled.capacity()) {
                std::vector<SCALED_TEXT_WORK>().swap(s.written_works);
                s.written_works.reserve(s.scaled.capacity());
            }
        }
        // Texts are written mostly as each is recorded: the next one's
        // work appended in the room made, as never worked out (a text
        // written again is worked out anew).
        if (s.written_works.size() == t && t < s.written_works.capacity()) {
            // (Copied from a constant: made in place it is zeroed by a
            // string instruction slow to start for so few bytes.)
            static constexpr SCALED_TEXT_WORK NEVER_WORKED{};
            s.written_works.push_back(NEVER_WORKED);
        } else if (s.written_works.size() <= t) {
            resize_room(s.written_works, t + 1);
        } else {
            s.written_works[t] = SCALED_TEXT_WORK{};
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    SCALED_TEXT_WORK& work = s.written_works[t];
    SCALED_TEXT_RUN run(hdc);
    replay_kept_scaledtext(run, map, s.scaled[t], work, nullptr);
    run.end();
    return true;
}

}  // namespace
}  // namespace dlist

bool dlist_write_scaledtext(HDC hdc, const PNT2D& anchor, const char* text, double height, int angle, int rule)
{
    DLIST_STATE& s = state();
    // The text must stand where it was recorded: the last of the list's own
    // records, none of them lying in the room of another recording.
    if (!hdc || !text || !s.recording || s.scaled.empty() || s.steps.empty())
        return false;
    const STEP& step = s.steps.back();
    const std::size_t t = s.scaled.size() - 1;
    if (step.kind != DLIST_SCALEDTEXT || step.lines != 0 || step.first != t)
        return false;
    const SCALED_TEXT_RECORD& r = s.scaled[t];
    // The text is the one kept (which holds no NUL) and ends where it ends:
    // compared without measuring it again.
    const std::size_t length = r.text_size;
    if (!same_point(r.p, anchor) || !same_bits(r.height, height) || r.angle != angle || r.centred != rule ||
        r.text_at + length > s.texts.size())
        return false;
    // (Byte by byte: a text a few characters long, and one shorter than the
    // kept one ends at a NUL the kept one does not hold.)
    const char* kept = s.texts.data() + r.text_at;
    for (std::size_t i = 0; i < length; ++i)
        if (kept[i] != text[i])
            return false;
    if (text[length] != '\0')
        return false;
    return write_recorded_scaledtext(hdc, t);
}

bool dlist_add_write_scaledtext(HDC hdc, const PNT2D& anchor, const char* text, std::size_t length, double height,
                                int angle, int rule)
{
    // The record just added is the list's last and holds these arguments:
    // written without comparing it with them.
    const std::size_t t = add_scaledtext(hdc, anchor, text, length, height, angle, rule);
    return t != SCALED_NOT_ADDED && write_recorded_scaledtext(hdc, t);
}

void dlist_ready_scaledtext(const char* text, std::size_t length, double height, int angle, int rule)
{
    DLIST_STATE& s = state();
    if (!s.recording || length == 0 || s.inks_made != s.fonts.generation())
        return;
    const std::uint64_t under = text_work_under_met();
    if (under == 0)
        return;
    // (All a scaled text's font takes from it.)
    const struct {
        double height;
        std::int32_t angle, centred;
    } n{height, angle, rule};
    const HFONT font = scaledtext_font_kept(n, under);
    if (!font)
        return;
    if (const void* slot = s.inks.first_slot(kept_ink_hash(font, std::string_view(text, length))))
        __builtin_prefetch(slot);
}

bool dlist_write_label(HDC hdc, const char* text, double x, double y, int code)
{
    if (!hdc || !text || !*text || code < 12 || code > 20 || outdev_kind() != OUTDEV_SCREEN || dev_unpainted())
        return false;
    const HGDIOBJ old_font = SelectObject(hdc, kept_labels_font());
    POINT p{};
    const UINT align = place_labeltext(hdc, text, x, y, code, p);
    const std::shared_ptr<const gdi::TextInk> ink = label_ink(hdc, align, text);
    SelectObject(hdc, old_font);
    if (!ink)
        return false;
    // In the DC's colour and the label's alignment (the ink's), the DC's
    // own modes left as they are.
    gdi_text_ink_out_in(hdc, p.x, p.y, *ink, GetTextColor(hdc), 0);
    return true;
}

void set_dlist_culling(int on) { g_replay_cull = on != 0; }

std::size_t dlist_replay_line_calls() { return state().line_calls; }

std::size_t dlist_replay_texts_worked() { return state().texts_worked; }

int dlist_culling() { return g_replay_cull ? 1 : 0; }

void dlist_replay(HDC hdc)
{
    if (!hdc)
        return;
    // Replaying draws through the recording primitives: nothing may be
    // appended to the list being walked.
    flush_pending();
    DLIST_STATE& s = state();
    bool was = s.recording;
    s.recording = false;
    s.line_calls = 0;
    s.texts_worked = 0;
    s.repaint = DLIST_REPAINT{};
    // Each record draws as dlist_replay_node draws it alone, its pen in
    // place and texts under the DC's own pen.
    REPLAY_PENS pens(hdc);
    const SCREEN_MAP map(view_window());
    if (!map.valid()) {
        // Every conversion reports the window: record by record.
        for (const STEP& step : s.steps) {
            if (!step.lines) {
                pens.use(step.kind, step.pen);
                replay_figure(hdc, step_figure(step));
                pens.follow();
                continue;
            }
            for (std::uint32_t i = step.first; i < step.first + step.lines; ++i) {
                FIGURE line;
                line.pen = step.pen;
                line.p = PNT2D{s.line_ends[i][0], s.line_ends[i][1], 0};
                line.q = PNT2D{s.line_ends[i][2], s.line_ends[i][3], 0};
                pens.use(DLIST_LINE, step.pen);
                replay_figure(hdc, line);
                pens.follow();
            }
        }
    } else {
        const REPLAY_HELD held;
        if (s.works.size() < s.scaled.size())
            resize_room(s.works, s.scaled.size());
        carry_scaledtext_work();
        prepare_run_pixels(view_window());
        const HGDIOBJ label_font_now = prepare_labels();
        carry_label_work();
        const PROGRAM_SETTINGS& ps = program_settings();
        const REPLAY_ORDER_KEY key{s.content,          s.pixel_stamp,     s.fonts.generation(), gdi_font_engine_serial(),
                                   ps.letter_scale,   ps.min_lettersize, ps.max_lettersize};
        // What the ordered drawing writes is kept from the replay that
        // works out the order on, and written from then on while nothing it
        // depends on has changed: the same records (in this recording or
        // the next), view, fonts and drawing context.
        std::size_t base_size = 0;
        const std::string ink_key = g_keep_ink ? kept_ink_key(hdc, key, &base_size) : std::string();
        s.ink_used = !ink_key.empty() && s.ink && ink_key == s.ink_key && ink_records_current() &&
                     gdi_put_ink_layer(hdc, *s.ink);
        // Painted in part from the kept ink in use, or from one put aside
        // under the same view (which is then in use, the other aside).
        REPAINT_TRY in_part = REPAINT_NONE;
        if (!s.ink_used && !ink_key.empty()) {
            in_part = repaint_changed(hdc, map, ink_key, base_size, label_font_now);
            for (INK_ENTRY& e : s.inks_aside) {
                if (in_part == REPAINT_DONE)
                    break;
                if (e.base.size() != base_size || ink_key.compare(0, base_size, e.base) != 0)
                    continue;
                swap_ink(s, e);
                const REPAINT_TRY aside = repaint_changed(hdc, map, ink_key, base_size, label_font_now);
                if (aside != REPAINT_DONE)
                    swap_ink(s, e);
                in_part = std::max(in_part, aside);
            }
        }
        // Whether the replay before under this view drew other records (by
        // their steps' hashes, worked out where no kept ink stands for the
        // view; 0 where not): a drawing edited under a view seen before
        // keeps ink at once, for its next change to be painted in part.
        bool edited_view = false;
        if (!ink_key.empty()) {
            const std::string_view view(ink_key.data(), base_size);
            std::uint64_t drawn = 0;
            if (!s.ink_used && in_part == REPAINT_NONE) {
                drawn = hash_in(std::uint64_t{0}, static_cast<std::uint64_t>(s.steps.size()));
                for (const STEP& step : s.steps)
                    drawn = hash_in(drawn, step.hash);
                drawn |= 1;
            }
            auto seen = std::find_if(s.recent_views.begin(), s.recent_views.end(),
                                     [&](const auto& v) { return v.first == view; });
            if (seen != s.recent_views.end()) {
                edited_view = drawn != 0 && seen->second != 0 && seen->second != drawn;
                s.recent_views.erase(seen);
            }
            s.recent_views.insert(s.recent_views.begin(), {std::string(view), drawn});
            if (s.recent_views.size() > RECENT_VIEWS)
                s.recent_views.pop_back();
        }
        if (in_part == REPAINT_DONE) {
            remember_replay(ink_key);
            pens.restore();
            s.recording = was;
            return;
        }
        // Which steps lie outside the clip: read only by a replay that
        // draws (kept ink written, whole or in part, needs none of it).
        REPLAY_CULL cull(hdc, map, g_replay_cull && !s.ink_used);
        const std::vector<REPLAY_OP>* order = nullptr;
        // A drawing under the view of the kept ink that differs too much
        // from it to be painted in part takes its ink at once: the next
        // change under this view is then painted in part.
        const bool comes_round = !s.ink_used && (replay_comes_round(ink_key) || in_part == REPAINT_FAILED ||
                                                 (in_part == REPAINT_NONE && edited_view));
        if (s.ink_used) {
            remember_replay(ink_key);
            MoveToEx(hdc, s.ink_end.x, s.ink_end.y, nullptr);
        } else {
            order = replay_order(map, key, cull.none_outside());
        }
        // Taken once for the same records and key: a drawing whose pixels
        // depend on what lies below is not tried again.
        std::string tried = ink_key;
        tried.append(reinterpret_cast<const char*>(&s.content), sizeof s.content);
        auto take = [&](const std::function<void()>& draw) {
                    s.ink_tried = tried;
            // The ink in use, when a repaint in part can start from it, is
            // put aside for its drawing.
            if (s.ink && !s.ink_base.empty()) {
                s.inks_aside.insert(s.inks_aside.begin(), INK_ENTRY{});
                swap_ink(s, s.inks_aside.front());
                if (s.inks_aside.size() > INKS_ASIDE)
                    s.inks_aside.pop_back();
            }
            s.ink.reset();
            s.ink = gdi_take_ink_layer(hdc, draw);
            s.ink_key = s.ink ? ink_key : std::string();
            s.ink_recording = s.recordings;
            s.ink_content = s.content;
            s.ink_sizes = list_sizes();
            s.ink_last_step = s.steps.empty() ? STEP{} : s.steps.back();
            GetCurrentPositionEx(hdc, &s.ink_end);
            note_ink_steps(hdc, map, label_font_now, ink_key, base_size);
            // Inks of another size (the view's was changed) are let go.
            if (s.ink)
                std::erase_if(s.inks_aside, [&](const INK_ENTRY& e) {
                    return !e.ink || gdi_ink_layer_pixels(*e.ink) != gdi_ink_layer_pixels(*s.ink);
                });
        };
        if (order) {
            auto draw = [&] { replay_in_order(hdc, map, *order, label_font_now, cull.clip()); };
            if (comes_round && tried != s.ink_tried)
                take(draw);
            else
                draw();
        }
        // The list's own order, passing over what lies outside the clip.
        auto walk = [&] {
            REPLAY_PENS walk_pens(hdc);
            LINE_END run_end(hdc);
            // Scaled texts keep the modes they are written in between them
            // (see SCALED_TEXT_RUN). Writing text uses no pen: the one in
            // place stays.
            SCALED_TEXT_RUN texts(hdc);
            for (std::size_t k = 0; k < s.steps.size(); ++k) {
                const STEP& step = s.steps[k];
                if (cull.outside(step, s, run_end.at)) {
                    run_end.moved = true;
                    continue;
                }
                if (step.lines) {
                    texts.lines_next();
                    walk_pens.use(step.kind, step.pen);
                    // The runs that follow with the same pen, none passed over,
                    // go in the same call.
                    std::size_t last = k;
                    POINT passed{};
                    while (last + 1 < s.steps.size()) {
                        const STEP& next = s.steps[last + 1];
                        if (!next.lines || next.pen != step.pen ||
                            next.first != s.steps[last].first + s.steps[last].lines || cull.outside(next, s, passed))
                            break;
                        ++last;
                    }
                    replay_lines(hdc, map, k, last);
                    k = last;
                    const STEP& end = s.steps[last];
                    run_end.ended(s.line_pixels[2 * (static_cast<std::size_t>(end.first) + end.lines) - 1]);
                    continue;  // drawing lines leaves the pen in place
                }
                run_end.settle();
                if (step.kind == DLIST_SCALEDTEXT) {
                    const std::uint32_t t = step.first;
                    replay_kept_scaledtext(texts, map, s.scaled[t], s.works[t], cull.clip());
                    continue;
                }
                texts.end();
                walk_pens.use(step.kind, step.pen);
                if (step.kind != DLIST_TEXT || !replay_kept_label(hdc, map, label_font_now, step.first))
                    replay_figure(hdc, step_figure(step));
                walk_pens.follow();
            }
            texts.end();
            run_end.settle();
            walk_pens.restore();
        };
        if (!s.ink_used && !order) {
            if (comes_round && tried != s.ink_tried) {
                // A drawing of the same records as the replays before (a
                // redraw that changed nothing): its ink is kept.
                take(walk);
            } else {
                walk();
            }
        }
    }
    pens.restore();
    s.recording = was;
}
