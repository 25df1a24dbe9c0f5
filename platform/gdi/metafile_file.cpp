// Metafile files: enhanced metafiles (.EMF) and Windows metafiles (.WMF)
// read whole, and their records played onto a DC.
//
// The player keeps the metafile's own mapping (mapping mode, window and
// viewport, world transform), its object table and DC settings, and draws
// each record through the ordinary GDI calls in the target's pixels: a
// record's logical coordinates go to the reference device's pixels, and the
// picture's frame there is mapped onto the rectangle given to
// PlayEnhMetaFile. Every record is read field by field within its own size;
// a record whose size runs past the data ends playback, and records we do
// not know (clip regions other than rectangles, palettes, escapes ...) are
// skipped.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

#include "platform/codepage.h"
#include "platform/gdi/internal.h"
#include "platform/paths.h"

namespace gdi {
namespace {

// GetEnhMetaFileA compares this with the little-endian field at offset 40, so the bytes in the
// file are 20 45 4D 46.
constexpr DWORD kEmfSignature = 0x464D4520;  // " EMF"
// Enough bytes for the fields GetEnhMetaFileA reads: the last one starts at offset 84 and takes 4
// bytes, which gives 88.
constexpr std::size_t kEmfHeaderMin = 88;
// 16,777,216 either way. Two clamped coordinates differ by at most twice that, so widths and
// heights worked out from them still fit a LONG.
constexpr double kCoordLimit = 1 << 24;   // device coordinates are clamped to this
// Fonts and pens are drawn no larger than twice the picture (and never
// above 4,096 pixels): larger ones cover it whole and only cost time.
constexpr double kSizeLimit = 4096;
// 67,108,864 pixels. dib() refuses what is larger, so 8192 x 8192 is just accepted and one more
// row is not.
constexpr long long kDibPixelLimit = 1LL << 26;

// Little-endian fields of a byte range; reads outside it give 0 and are
// never made (callers check with has()).
struct Bytes {
    // Borrowed, not owned: the buffer behind p must outlive this view and the views sub() makes
    // from it.
    const BYTE* p = nullptr;
    std::size_t n = 0;
    // The length is compared with what is left after off, because off + len could wrap round for
    // values taken from a file. With n = 10, has(8, 4) asks whether 4 <= 2 and fails.
    bool has(std::size_t off, std::size_t len) const { return off <= n && len <= n - off; }
    // Put together from single bytes, so neither the alignment of the field nor the byte order of
    // the machine matters.
    std::uint32_t u32(std::size_t off) const
    {
        if (!has(off, 4))
            return 0;
        return static_cast<std::uint32_t>(p[off]) | (static_cast<std::uint32_t>(p[off + 1]) << 8) |
               (static_cast<std::uint32_t>(p[off + 2]) << 16) | (static_cast<std::uint32_t>(p[off + 3]) << 24);
    }
    std::int32_t i32(std::size_t off) const { return static_cast<std::int32_t>(u32(off)); }
    std::uint16_t u16(std::size_t off) const
    {
        if (!has(off, 2))
            return 0;
        return static_cast<std::uint16_t>(p[off] | (p[off + 1] << 8));
    }
    // The cast brings the sign back: bytes FE FF read as 65534 and come out as -2.
    std::int16_t i16(std::size_t off) const { return static_cast<std::int16_t>(u16(off)); }
    BYTE u8(std::size_t off) const { return has(off, 1) ? p[off] : 0; }
    // Infinities and NaNs become 0, so a damaged matrix or angle cannot bring them into the
    // transform arithmetic.
    float f32(std::size_t off) const
    {
        std::uint32_t v = u32(off);
        float f;
        // Copying the bits avoids reading an integer through a float pointer, which the language
        // does not allow.
        std::memcpy(&f, &v, 4);
        return std::isfinite(f) ? f : 0.0f;
    }
    // The result shares the same buffer. A range that does not fit gives an empty view with a null
    // p, which dib() tests for.
    Bytes sub(std::size_t off, std::size_t len) const
    {
        if (!has(off, len))
            return Bytes{};
        return Bytes{p + off, len};
    }
};

// False for a null or empty path, or when the file cannot be opened or read. An empty file still
// counts as read; the callers' header checks then turn it down.
bool read_whole_file(const char* path, std::vector<BYTE>& out)
{
    if (!path || !*path)
        return false;
    // Names the program makes match case-insensitively, as every file it opens.
    std::ifstream in(resolve_ci(path), std::ios::binary);
    if (!in)
        return false;
    // Stream buffer iterators take the bytes as they are; formatted reading would skip those that
    // look like white space.
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// A WMF header: type 1 or 2, header size 9 words, version 0x100 or 0x300.
bool wmf_header_ok(Bytes b)
{
    // 18 bytes are the 9 words the header must state as its own size below, so a buffer that
    // passes holds the whole header.
    if (!b.has(0, 18))
        return false;
    std::uint16_t type = b.u16(0), words = b.u16(2), version = b.u16(4);
    return (type == 1 || type == 2) && words == 9 && (version == 0x100 || version == 0x300);
}

// Kept in double so that rounding to pixels happens once, at the end, in clamp_coord().
struct Point2 {
    double x = 0, y = 0;
};

// An affine map for row vectors: x' = x * m11 + y * m21 + dx. The defaults are the identity.
struct Xform {
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
    Point2 apply(double x, double y) const { return Point2{x * m11 + y * m21 + dx, x * m12 + y * m22 + dy}; }
    // The order matters. Scaling by 2 and then moving by 5 takes 3 to 11; the other way round it
    // gives 16.
    Xform then(const Xform& b) const  // this, then b
    {
        return Xform{m11 * b.m11 + m12 * b.m21,        m11 * b.m12 + m12 * b.m22,
                     m21 * b.m11 + m22 * b.m21,        m21 * b.m12 + m22 * b.m22,
                     dx * b.m11 + dy * b.m21 + b.dx,   dx * b.m12 + dy * b.m22 + b.dy};
    }
};

// A metafile object (pen, brush, font) as the records describe it, in
// logical units; realised as GDI objects when something is drawn.
struct LogObject {
    // Empty marks a free slot that wmf_create() may reuse. Other holds a slot for an object we do
    // not draw with, and select() ignores it.
    enum Type { Empty, Pen, Brush, Font, Other } type = Empty;
    // A PS_ value for pens, a BS_ value for brushes.
    int style = 0;
    double width = 0;  // pens: logical width (0: one pixel)
    // A cosmetic pen is drawn one pixel wide whatever the width and the mapping say.
    bool cosmetic = false;
    COLORREF colour = 0;
    int hatch = 0;
    LOGFONTA font{};
};

// These are copies, not table indexes, so deleting or replacing an object in the table leaves the
// selected one as it was.
struct Selection {
    LogObject pen, brush, font;
};

// Everything save() copies and restore() brings back. The object table and the open path live in
// Player, outside it, and so are not affected by a restore.
struct State {
    int map_mode = MM_TEXT;
    // Window origin and extent (w..), then viewport origin and extent (v..). page() turns them
    // into a scale and an offset.
    double wox = 0, woy = 0, wex = 1, wey = 1;
    double vox = 0, voy = 0, vex = 1, vey = 1;
    Xform world;
    Selection sel;
    COLORREF text_colour = 0, bk_colour = 0xFFFFFF;
    int bk_mode = OPAQUE, rop2 = R2_COPYPEN, poly_fill = ALTERNATE, stretch_mode = BLACKONWHITE;
    UINT text_align = TA_LEFT | TA_TOP;
    Point2 pos;  // current position, logical
    // Includes the DC's origin, unlike the drawing coordinates. Without a value the metafile sets
    // no clip of its own.
    std::optional<RECT> clip;  // the metafile's clip rectangle, in surface pixels
};

// Describes a stock object by its index, without the flag bit that select_index() strips. Brushes
// and pens are filled in the order type, style, width, cosmetic, colour.
LogObject stock_object(std::uint32_t index)
{
    LogObject o;
    switch (index) {
    case WHITE_BRUSH: o = {LogObject::Brush, BS_SOLID, 0, false, 0xFFFFFF}; break;
    case LTGRAY_BRUSH: o = {LogObject::Brush, BS_SOLID, 0, false, 0xC0C0C0}; break;
    case GRAY_BRUSH: o = {LogObject::Brush, BS_SOLID, 0, false, 0x808080}; break;
    case DKGRAY_BRUSH: o = {LogObject::Brush, BS_SOLID, 0, false, 0x404040}; break;
    case BLACK_BRUSH: o = {LogObject::Brush, BS_SOLID, 0, false, 0}; break;
    case NULL_BRUSH: o = {LogObject::Brush, static_cast<int>(BS_NULL), 0, false, 0}; break;
    case WHITE_PEN: o = {LogObject::Pen, PS_SOLID, 0, true, 0xFFFFFF}; break;
    case BLACK_PEN: o = {LogObject::Pen, PS_SOLID, 0, true, 0}; break;
    case NULL_PEN: o = {LogObject::Pen, PS_NULL, 0, true, 0}; break;
    default:
        // DEFAULT_PALETTE lies inside the range of the font indexes and has to be left out. The
        // stock fonts all become the same 13-pixel Arial.
        if (index >= OEM_FIXED_FONT && index <= DEFAULT_GUI_FONT && index != DEFAULT_PALETTE) {
            o.type = LogObject::Font;
            o.font.lfHeight = -13;
            o.font.lfWeight = 400;
            std::strcpy(o.font.lfFaceName, "Arial");
        } else {
            // An unknown index is not an error: select() leaves the current pen, brush and font
            // alone for this type.
            o.type = LogObject::Other;
        }
    }
    return o;
}

// What a fresh DC has selected, so that a metafile which draws before selecting anything gets the
// usual black outline and white fill.
Selection default_selection()
{
    Selection s;
    s.pen = stock_object(BLACK_PEN);
    s.brush = stock_object(WHITE_BRUSH);
    s.font = stock_object(SYSTEM_FONT);
    return s;
}

// A bounded cubic Bezier, flattened onto `out` (the start point is not added).
void flatten_bezier(std::vector<Point2>& out, Point2 p0, Point2 p1, Point2 p2, Point2 p3)
{
    // The length of the control polygon, which the curve itself cannot exceed.
    double len = std::hypot(p1.x - p0.x, p1.y - p0.y) + std::hypot(p2.x - p1.x, p2.y - p1.y) +
                 std::hypot(p3.x - p2.x, p3.y - p2.y);
    // About one segment for every 3 units of that length, in the units of the points passed in: 90
    // gives 30 segments, and very short or long curves are held to 4 and 256.
    int n = static_cast<int>(std::clamp(len / 3.0, 4.0, 256.0));
    // Counting from 1 leaves out p0, so curves joined end to end do not repeat the shared point.
    // At i == n, t is exactly 1 and the last point is p3 itself.
    for (int i = 1; i <= n; ++i) {
        double t = static_cast<double>(i) / n, u = 1 - t;
        // The weights add up to 1. Halfway along they are 1/8, 3/8, 3/8 and 1/8.
        double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        out.push_back(Point2{a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
    }
}

// Points of an elliptic arc in the box (l, t, r, b), counter-clockwise
// (as the y axis points down) from the radial through s to that through e;
// the whole ellipse when they meet.
std::vector<Point2> arc_points(double l, double t, double r, double b, Point2 s, Point2 e, bool whole)
{
    // The absolute values let the corners of the box come in either order.
    double cx = (l + r) / 2, cy = (t + b) / 2, a = std::fabs(r - l) / 2, bb = std::fabs(b - t) / 2;
    // The y difference is negated because y grows downwards: a point right of the centre is at
    // angle 0, one above it at a quarter turn.
    double t0 = std::atan2(-(s.y - cy), s.x - cx), t1 = std::atan2(-(e.y - cy), e.x - cx);
    double sweep = whole ? 2 * M_PI : t1 - t0;
    // Brings the sweep into the counter-clockwise sense. From 90 to 0 degrees the difference is
    // -90, which becomes 270; equal angles give 0 and so a full turn.
    while (sweep <= 0)
        sweep += 2 * M_PI;
    // For a circle of radius 20 a full turn gives 40 * 6.28 / 4, so 62 segments of about 2 units
    // each.
    int n = static_cast<int>(std::clamp((a + bb) * sweep / 4.0, 8.0, 256.0));
    std::vector<Point2> pts;
    // Both ends are included, so n segments yield n + 1 points.
    for (int i = 0; i <= n; ++i) {
        double th = t0 + sweep * i / n;
        pts.push_back(Point2{cx + a * std::cos(th), cy - bb * std::sin(th)});
    }
    return pts;
}

// Where a DIB's colour table (or bit-field masks) lies, counted from the
// start of its header, and its bytes.
struct DibTable {
    // An offset and a length, not yet checked against the data: callers must compare end() with
    // what they hold.
    std::size_t at = 0, bytes = 0;
    std::size_t end() const { return at + bytes; }
};
// Both callers make sure that 40 header bytes are there first; with fewer, the fields would read
// as 0 and the result would mean nothing.
DibTable dib_table(Bytes header, UINT usage)
{
    const std::uint32_t size = header.u32(0), compression = header.u32(16), used = header.u32(32);
    const std::uint16_t bpp = header.u16(14);
    DibTable t{size, 0};
    if (bpp <= 8) {
        // A count of 0 means a full table, 16 entries at 4 bits a pixel. A count above the full
        // table is cut down to it, so 300 at 8 bits becomes 256.
        std::size_t n = used ? std::min<std::size_t>(used, std::size_t{1} << bpp) : (std::size_t{1} << bpp);
        // With DIB_PAL_COLORS the entries are 16-bit palette indexes, otherwise 4-byte colours:
        // 256 entries take 512 or 1024 bytes.
        t.bytes = n * (usage == DIB_PAL_COLORS ? 2 : 4);
    } else if (compression == BI_BITFIELDS) {
        // Three masks of 4 bytes, for red, green and blue. In a header of 52 bytes or more they
        // sit at 40, so end() is 52 and can lie before the end of the header.
        t.bytes = 12;
        if (size >= 52)
            t.at = 40;  // larger headers hold the masks themselves
    }
    return t;
}

// Made for one playback. It holds a reference to the file, which must outlive it, and st_ and
// objects_ keep what the records leave behind, so a second play() would not start afresh.
class Player {
public:
    // Works out where the picture goes and the state its records start from; the DC is not touched
    // before play().
    Player(HDC hdc, const MetafileFile& file, const RECT* rect) : hdc_(hdc), file_(file)
    {
        const ENHMETAHEADER& h = file.header;
        // The picture's frame in reference pixels.
        double fl, ft, fr, fb;
        // A Windows metafile has its picture size worked out beforehand in pixels, starting at 0,
        // 0.
        if (file.wmf) {
            fl = ft = 0;
            fr = file.picture_w;
            fb = file.picture_h;
        } else {
            // Hundredths of a millimetre to pixels: with a device 1920 pixels and 508 mm wide,
            // 2540 gives 2540 * 1920 / 50800 = 96.
            fl = h.rclFrame.left * file.device_w / (file.mm_w * 100);
            ft = h.rclFrame.top * file.device_h / (file.mm_h * 100);
            fr = h.rclFrame.right * file.device_w / (file.mm_w * 100);
            fb = h.rclFrame.bottom * file.device_h / (file.mm_h * 100);
        }
        double fw = fr - fl, fh = fb - ft;
        // Written as a negated comparison so that a NaN is caught as well as a zero size; both
        // would spoil the divisions for outer_ below.
        if (!(std::fabs(fw) >= 1e-9))
            fw = 1;
        if (!(std::fabs(fh) >= 1e-9))
            fh = 1;
        // Twice the longer side of the target: a rectangle of 300 x 200 allows 600 pixels, while
        // one 3000 wide stops at 4096. Without a rectangle the frame's own size counts.
        if (rect)
            size_limit_ = std::clamp(2.0 * std::max(std::abs(static_cast<double>(rect->right) - rect->left),
                                                    std::abs(static_cast<double>(rect->bottom) - rect->top)),
                                     16.0, kSizeLimit);
        else
            size_limit_ = std::clamp(2.0 * std::max(std::fabs(fw), std::fabs(fh)), 16.0, kSizeLimit);
        // Maps the frame's corners to the rectangle's. For a frame from 100 to 300 and a rectangle
        // from 0 to 100, m11 is 0.5 and dx is -50, so 100 lands on 0 and 300 on 100. A reversed
        // rectangle makes the scale negative. Without a rectangle outer_ stays the identity.
        if (rect) {
            outer_ = Xform{(rect->right - rect->left) / fw, 0, 0, (rect->bottom - rect->top) / fh, 0, 0};
            outer_.dx = rect->left - fl * outer_.m11;
            outer_.dy = rect->top - ft * outer_.m22;
        }
        st_.sel = default_selection();
        // The viewport covers the picture, and the window starts out equal to it, which is a scale
        // of 1. When a record then sets a window 1000 wide on a picture of 200, the scale becomes
        // 0.2 and the window fills the picture.
        if (file.wmf) {
            st_.map_mode = MM_ANISOTROPIC;
            st_.vex = st_.wex = file.picture_w > 0 ? file.picture_w : 1;
            st_.vey = st_.wey = file.picture_h > 0 ? file.picture_h : 1;
        }
    }

    // Runs the records between a save and a restore of the target DC. The order of the steps after
    // playback matters: our objects go first, then the caller's state comes back, then its clip.
    void play()
    {
        // The clip has to be copied before the first record, since apply_clip() overwrites the
        // DC's fields directly.
        if (Dc* dc = find_dc(hdc_)) {
            own_clip_ = dc->has_clip;
            own_clip_rect_ = dc->clip;
        }
        SaveDC(hdc_);
        SetBrushOrgEx(hdc_, 0, 0, nullptr);
        Bytes all{file_.bytes.data(), file_.bytes.size()};
        if (file_.wmf)
            play_wmf(all);
        else
            play_emf(all);
        // Our objects leave the DC before it gets the caller's back.
        release_realised();
        // Matches the SaveDC above. The metafile's own saves go to saved_ and do not reach the DC,
        // so the newest level there is ours.
        RestoreDC(hdc_, -1);
        // With no metafile clip left, apply_clip() writes back the clip the caller had.
        st_.clip.reset();
        apply_clip();
    }

private:
    HDC hdc_;
    const MetafileFile& file_;
    Xform outer_;  // reference pixels to target pixels
    double size_limit_ = kSizeLimit;  // largest font cell and pen width, in pixels
    // The metafile's view of its DC. Setting records change this alone; most of it reaches the
    // target in realise().
    State st_;
    // The metafile's save stack, oldest first; restore() cuts it back.
    std::vector<State> saved_;
    // The metafile's object table: a record names an object by its index here.
    std::vector<LogObject> objects_;
    // While this is set, figures are collected in path_ instead of being drawn.
    bool in_path_ = false;
    // Runs in parallel with path_closed_, one entry per figure in both, so they must grow and be
    // cleared together.
    std::vector<std::vector<Point2>> path_;  // figures in target pixels
    std::vector<bool> path_closed_;
    // GDI objects we created and must delete. release_realised() does so before the next figure
    // and at the end.
    std::vector<HGDIOBJ> realised_;
    bool own_clip_ = false;  // the DC's clip before playback
    RECT own_clip_rect_{};

    // ---- Clipping (rectangles only) -------------------------------------------
    // The DC draws within its own clip cut by the metafile's.
    void apply_clip()
    {
        Dc* dc = find_dc(hdc_);
        if (!dc)
            return;
        // The clip is worked out anew from both sources, not narrowed in place, so dropping the
        // metafile's clip can widen it again, though not beyond the DC's own.
        dc->has_clip = own_clip_ || st_.clip.has_value();
        if (!st_.clip) {
            dc->clip = own_clip_rect_;
            return;
        }
        RECT r = *st_.clip;
        if (own_clip_) {
            r.left = std::max(r.left, own_clip_rect_.left);
            r.top = std::max(r.top, own_clip_rect_.top);
            r.right = std::min(r.right, own_clip_rect_.right);
            r.bottom = std::min(r.bottom, own_clip_rect_.bottom);
        }
        dc->clip = r;
    }
    // Each call can only shrink the metafile's clip; it grows again through restore() or
    // reset_clip().
    void intersect_clip(double l, double t, double r, double b)
    {
        Dc* dc = find_dc(hdc_);
        if (!dc || in_path_)
            return;
        // Opposite corners are mapped and then put in order, because a mirrored mapping swaps left
        // with right or top with bottom.
        Point2 a = map(l, t), c = map(r, b);
        // The DC's origin is added because the clip is kept in surface pixels, while map() gives
        // the DC's own coordinates.
        RECT n{clamp_coord(std::min(a.x, c.x)) + dc->origin.x, clamp_coord(std::min(a.y, c.y)) + dc->origin.y,
               clamp_coord(std::max(a.x, c.x)) + dc->origin.x, clamp_coord(std::max(a.y, c.y)) + dc->origin.y};
        if (st_.clip) {
            n.left = std::max(n.left, st_.clip->left);
            n.top = std::max(n.top, st_.clip->top);
            n.right = std::min(n.right, st_.clip->right);
            n.bottom = std::min(n.bottom, st_.clip->bottom);
        }
        st_.clip = n;
        apply_clip();
    }
    void reset_clip()
    {
        st_.clip.reset();
        apply_clip();
    }

    // ---- Coordinates ---------------------------------------------------------
    Xform page() const
    {
        double sx = 1, sy = 1;
        // Pixels per millimetre of the reference device, from which the fixed metric and English
        // modes take their scale.
        double px_mm_x = file_.device_w / file_.mm_w, px_mm_y = file_.device_h / file_.mm_h;
        switch (st_.map_mode) {
        // In these fixed modes y grows upwards, hence the minus sign. A unit here is a tenth of a
        // millimetre.
        case MM_LOMETRIC: sx = px_mm_x / 10; sy = -px_mm_y / 10; break;
        case MM_HIMETRIC: sx = px_mm_x / 100; sy = -px_mm_y / 100; break;
        case MM_LOENGLISH: sx = px_mm_x * 0.254; sy = -px_mm_y * 0.254; break;
        case MM_HIENGLISH: sx = px_mm_x * 0.0254; sy = -px_mm_y * 0.0254; break;
        // A twip is 1/1440 inch, or 25.4 / 1440 mm. On a device of 96 pixels to the inch, 1440
        // units come to 96 pixels.
        case MM_TWIPS: sx = px_mm_x * 25.4 / 1440; sy = -px_mm_y * 25.4 / 1440; break;
        case MM_ISOTROPIC:
        case MM_ANISOTROPIC:
            // Viewport over window. An extent of 0 is taken as 1, so a bad record cannot cause a
            // division by zero.
            sx = st_.vex / (st_.wex != 0 ? st_.wex : 1);
            sy = st_.vey / (st_.wey != 0 ? st_.wey : 1);
            // Isotropic mapping uses the smaller scale on both axes and keeps the two signs: 2 and
            // -0.5 become 0.5 and -0.5.
            if (st_.map_mode == MM_ISOTROPIC) {
                double m = std::min(std::fabs(sx), std::fabs(sy));
                sx = std::copysign(m, sx);
                sy = std::copysign(m, sy);
            }
            break;
        // MM_TEXT and unknown modes keep one pixel per unit with y downwards.
        default: break;
        }
        // The offsets put the window origin on the viewport origin. With wox = 100, vox = 10 and a
        // scale of 2, dx is -190 and x = 100 gives 10.
        return Xform{sx, 0, 0, sy, st_.vox - st_.wox * sx, st_.voy - st_.woy * sy};
    }
    // Logical to reference pixels by world and page, then to the target by outer_. It is worked
    // out on each call, so a record may change the state without refreshing anything.
    Xform total() const { return st_.world.then(page()).then(outer_); }
    Point2 map(double x, double y) const { return total().apply(x, y); }
    // The clamp has to come before the rounding: a value outside the integer's range could not be
    // converted. Infinities and NaNs give 0.
    static LONG clamp_coord(double v)
    {
        if (!std::isfinite(v))
            return 0;
        return static_cast<LONG>(std::llround(std::clamp(v, -kCoordLimit, kCoordLimit)));
    }
    static POINT to_point(Point2 p) { return POINT{clamp_coord(p.x), clamp_coord(p.y)}; }
    // The length that one logical unit along x has on the target. Taking both components keeps it
    // right under rotation: m11 = 0 with m12 = 2 is still a scale of 2.
    double scale_x() const
    {
        Xform t = total();
        return std::hypot(t.m11, t.m12);
    }
    double scale_y() const
    {
        Xform t = total();
        return std::hypot(t.m21, t.m22);
    }
    // True when the mapping turns the picture over (arcs then run the other way).
    bool mirrored() const
    {
        Xform t = total();
        return t.m11 * t.m22 - t.m12 * t.m21 < 0;
    }

    // ---- Objects and settings -------------------------------------------------
    void release_realised()
    {
        SelectObject(hdc_, GetStockObject(BLACK_PEN));
        SelectObject(hdc_, GetStockObject(WHITE_BRUSH));
        SelectObject(hdc_, GetStockObject(SYSTEM_FONT));
        for (HGDIOBJ h : realised_)
            DeleteObject(h);
        realised_.clear();
    }
    // The metafile's pen, brush and settings made current on the target.
    void realise(bool pen = true, bool brush = true)
    {
        release_realised();
        SetTextColor(hdc_, st_.text_colour);
        SetBkColor(hdc_, st_.bk_colour);
        SetBkMode(hdc_, st_.bk_mode);
        SetROP2(hdc_, st_.rop2);
        SetPolyFillMode(hdc_, st_.poly_fill);
        SetStretchBltMode(hdc_, st_.stretch_mode);
        const LogObject& p = st_.sel.pen;
        HPEN hp = nullptr;
        if (!pen || p.style == PS_NULL) {
            hp = reinterpret_cast<HPEN>(GetStockObject(NULL_PEN));
        } else {
            // The width follows the mean of the two scales: 10 units at scales 2 and 1 give 15
            // pixels. A width of 0 stands for one pixel.
            double w = p.cosmetic || p.width <= 0 ? 1 : p.width * (scale_x() + scale_y()) / 2;
            // At least one pixel, so that thin lines do not vanish when the picture is shrunk.
            int width = static_cast<int>(std::clamp(std::llround(w), 1LL, static_cast<long long>(size_limit_)));
            int style = p.style >= PS_SOLID && p.style <= PS_INSIDEFRAME ? p.style : PS_SOLID;
            // CreatePen draws dashes and dots only one pixel wide, so wider pens are made solid.
            if (width > 1 && style != PS_NULL)
                style = PS_SOLID;
            hp = CreatePen(style, width, plain_colour(p.colour));
            realised_.push_back(reinterpret_cast<HGDIOBJ>(hp));
        }
        SelectObject(hdc_, hp);
        const LogObject& b = st_.sel.brush;
        HBRUSH hb = nullptr;
        if (!brush || b.style == static_cast<int>(BS_NULL)) {
            hb = reinterpret_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
        } else {
            hb = b.style == static_cast<int>(BS_HATCHED) ? CreateHatchBrush(b.hatch, plain_colour(b.colour))
                                                         : CreateSolidBrush(plain_colour(b.colour));
            realised_.push_back(reinterpret_cast<HGDIOBJ>(hb));
        }
        SelectObject(hdc_, hb);
    }
    // Call it after realise(), which selects the system font; that font stays in use when the new
    // one cannot be created.
    void realise_font()
    {
        LOGFONTA lf = st_.sel.font.font;
        double h = std::fabs(static_cast<double>(lf.lfHeight)) * scale_y();
        double w = std::fabs(static_cast<double>(lf.lfWidth)) * scale_x();
        // The sign is kept because it carries a meaning: a negative height is the character
        // height, a positive one the cell height. -12 at a scale of 1.5 becomes -18.
        lf.lfHeight = static_cast<LONG>(std::copysign(std::min(std::round(h), size_limit_), lf.lfHeight));
        lf.lfWidth = static_cast<LONG>(std::min(std::round(w), size_limit_));
        // A height of 0 would ask for the default size, so text scaled down to nothing would
        // suddenly appear large. One pixel is used instead.
        if (lf.lfHeight == 0 && st_.sel.font.font.lfHeight != 0)
            lf.lfHeight = -1;
        // On a turned-over picture rotation runs the other way, so the angles change sign.
        if (mirrored()) {
            lf.lfEscapement = -lf.lfEscapement;
            lf.lfOrientation = -lf.lfOrientation;
        }
        HFONT f = CreateFontIndirectA(&lf);
        if (f) {
            realised_.push_back(reinterpret_cast<HGDIOBJ>(f));
            SelectObject(hdc_, f);
        }
    }
    // Empty and Other change nothing, so selecting a deleted or unsupported object keeps the one
    // in use.
    void select(const LogObject& o)
    {
        switch (o.type) {
        case LogObject::Pen: st_.sel.pen = o; break;
        case LogObject::Brush: st_.sel.brush = o; break;
        case LogObject::Font: st_.sel.font = o; break;
        default: break;
        }
    }
    void save() { saved_.push_back(st_); }
    void restore(std::int32_t which)
    {
        // A negative value counts back from the newest save, a positive one is
        // an absolute level (1 = the first save).
        std::size_t keep;
        // With three saves, -1 gives keep = 2, the newest one, and -3 gives 0. The detour through
        // long long is for the smallest 32-bit value, whose negation does not fit 32 bits.
        if (which < 0) {
            if (static_cast<std::size_t>(-static_cast<long long>(which)) > saved_.size())
                return;
            keep = saved_.size() - static_cast<std::size_t>(-static_cast<long long>(which));
        } else {
            // Level 0 does not exist, and a level above the number of saves is ignored. Level 1
            // gives keep = 0.
            if (which == 0 || static_cast<std::size_t>(which) > saved_.size())
                return;
            keep = static_cast<std::size_t>(which) - 1;
        }
        // Copied before the resize, which destroys that entry along with the newer ones.
        st_ = saved_[keep];
        saved_.resize(keep);
        // The clip is the one part of the state that realise() does not pass on, so the DC has to
        // be told here.
        apply_clip();
    }
    // The limit keeps a bad index from growing the table without bound. Slots skipped on the way
    // stay Empty, and an object already in the slot is replaced.
    void set_object(std::uint32_t index, LogObject o)
    {
        if (index >= 65536)
            return;
        if (objects_.size() <= index)
            objects_.resize(index + 1);
        objects_[index] = std::move(o);
    }
    void select_index(std::uint32_t index)
    {
        // The top bit marks a stock object, with its index in the other bits. An index beyond the
        // table selects nothing.
        if (index & 0x80000000u)
            select(stock_object(index & 0x7FFFFFFFu));
        else if (index < objects_.size())
            select(objects_[index]);
    }

    // ---- Figures ---------------------------------------------------------------
    std::vector<POINT> device(const std::vector<Point2>& pts) const
    {
        std::vector<POINT> out;
        out.reserve(pts.size());
        for (Point2 p : pts)
            out.push_back(to_point(p));
        return out;
    }
    std::vector<Point2> mapped(const std::vector<Point2>& logical) const
    {
        // One transform for the whole list instead of working it out again for each point.
        Xform t = total();
        std::vector<Point2> out;
        out.reserve(logical.size());
        for (Point2 p : logical)
            out.push_back(t.apply(p.x, p.y));
        return out;
    }
    void path_add(std::vector<Point2> figure, bool closed, bool continues)
    {
        if (figure.empty())
            return;
        // Joins on to the last figure while that is still open. The first point is left out, since
        // polyline() put the current position there. After a closed figure a new one is begun,
        // with that point.
        if (continues && !path_.empty() && !path_closed_.back()) {
            path_.back().insert(path_.back().end(), figure.begin() + 1, figure.end());
            if (closed)
                path_closed_.back() = true;
            return;
        }
        path_.push_back(std::move(figure));
        path_closed_.push_back(closed);
    }
    // A polyline (logical points) from the current position or not.
    void polyline(const std::vector<Point2>& logical, bool closed, bool from_current)
    {
        std::vector<Point2> pts = logical;
        if (from_current)
            pts.insert(pts.begin(), st_.pos);
        if (pts.empty())
            return;
        if (from_current || !closed)
            st_.pos = pts.back();
        // Mapped right away with the transform now in force, so later changes of the mapping do
        // not move a path already collected.
        auto dev = mapped(pts);
        if (in_path_) {
            path_add(dev, closed, from_current);
            return;
        }
        auto d = device(dev);
        // One point makes no line; it counted for the current position or the path alone.
        if (d.size() < 2)
            return;
        realise(true, closed);
        if (closed)
            Polygon(hdc_, d.data(), static_cast<int>(d.size()));
        else
            Polyline(hdc_, d.data(), static_cast<int>(d.size()));
    }
    // Rings in target pixels filled as one figure (and outlined with the pen).
    void fill_rings(const std::vector<std::vector<Point2>>& rings, bool with_pen)
    {
        std::vector<POINT> all;
        std::vector<INT> counts;
        for (const auto& ring : rings) {
            // Rings of fewer than two points are left out of both lists, so that counts keeps
            // matching the points in all.
            if (ring.size() < 2)
                continue;
            auto d = device(ring);
            all.insert(all.end(), d.begin(), d.end());
            counts.push_back(static_cast<INT>(d.size()));
        }
        if (counts.empty())
            return;
        realise(with_pen, true);
        // The rings go out in one call so that the fill mode sees them together: an inner ring can
        // leave a hole, which separate polygons would fill in.
        PolyPolygon(hdc_, all.data(), counts.data(), static_cast<int>(counts.size()));
    }
    // Closed rings are gathered and filled as one figure after the loop. Open ones are independent
    // lines and are drawn at once, leaving dev_rings empty, which fill_rings() ignores.
    void polypolygon(const std::vector<std::vector<Point2>>& rings, bool closed)
    {
        std::vector<std::vector<Point2>> dev_rings;
        for (const auto& r : rings) {
            auto dev = mapped(r);
            if (in_path_) {
                path_add(dev, closed, false);
            } else if (closed) {
                dev_rings.push_back(std::move(dev));
            } else if (dev.size() >= 2) {
                auto d = device(dev);
                realise(true, false);
                Polyline(hdc_, d.data(), static_cast<int>(d.size()));
            }
        }
        fill_rings(dev_rings, true);
    }
    void bezier(const std::vector<Point2>& logical, bool from_current)
    {
        std::vector<Point2> ctl = logical;
        if (from_current)
            ctl.insert(ctl.begin(), st_.pos);
        // One curve needs four points: the start and three more.
        if (ctl.size() < 4)
            return;
        std::vector<Point2> flat{ctl[0]};
        // The end of one curve is the start of the next, hence steps of 3: seven points make two
        // curves, at 0 and 3. Points left over are ignored.
        for (std::size_t i = 0; i + 3 < ctl.size(); i += 3)
            flatten_bezier(flat, ctl[i], ctl[i + 1], ctl[i + 2], ctl[i + 3]);
        st_.pos = ctl[((ctl.size() - 1) / 3) * 3];
        if (from_current) {
            flat.erase(flat.begin());
            polyline(flat, false, true);
        } else {
            polyline(flat, false, false);
        }
    }
    void rectangle(double l, double t, double r, double b)
    {
        // Rectangle() can only draw sides parallel to the axes. Under rotation or shear, or inside
        // a path, the four corners go through polyline() instead. The small tolerance lets
        // rounding noise in the matrix pass as zero.
        if (in_path_ || std::fabs(total().m12) > 1e-12 || std::fabs(total().m21) > 1e-12) {
            polyline({{l, t}, {r, t}, {r, b}, {l, b}}, true, false);
            return;
        }
        Point2 a = map(l, t), c = map(r, b);
        realise();
        Rectangle(hdc_, clamp_coord(std::min(a.x, c.x)), clamp_coord(std::min(a.y, c.y)),
                  clamp_coord(std::max(a.x, c.x)), clamp_coord(std::max(a.y, c.y)));
    }
    void round_rect(double l, double t, double r, double b, double cw, double ch)
    {
        if (l > r)
            std::swap(l, r);
        if (t > b)
            std::swap(t, b);
        // A corner cannot take more than half a side: with a width of 100 and cw = 300, rx is 50
        // and the corners meet in the middle.
        double rx = std::min(std::fabs(cw) / 2, (r - l) / 2), ry = std::min(std::fabs(ch) / 2, (b - t) / 2);
        std::vector<Point2> pts;
        // The corner centres in counter-clockwise order from the one at r and t, matching the
        // quarter turns q = 0 to 3.
        const double cx[4] = {r - rx, l + rx, l + rx, r - rx}, cy[4] = {t + ry, t + ry, b - ry, b - ry};
        for (int q = 0; q < 4; ++q)
            for (int i = 0; i <= 8; ++i) {
                // Nine points to a corner: q = 1 with i = 4 is 1.5 quarter turns, or 135 degrees.
                // The straight sides come from joining the last point of one corner to the first
                // of the next.
                double th = (q + i / 8.0) * M_PI / 2;
                pts.push_back(Point2{cx[q] + rx * std::cos(th), cy[q] - ry * std::sin(th)});
            }
        polyline(pts, true, false);
    }
    // Arc is open, Chord and Pie are closed, and ArcTo is an arc joined to the current position by
    // a line.
    enum class ArcKind { Ellipse, Arc, Chord, Pie, ArcTo };
    void arc(ArcKind kind, double l, double t, double r, double b, Point2 s, Point2 e)
    {
        bool rotated = std::fabs(total().m12) > 1e-12 || std::fabs(total().m21) > 1e-12;
        // The GDI calls below need a box parallel to the axes and cannot add to our path, so in
        // the other cases the arc becomes a polyline. ArcTo takes this way too, for the line that
        // leads up to it.
        if (in_path_ || rotated || kind == ArcKind::ArcTo) {
            // Equal radials mean the whole ellipse, also for the kinds that normally take a part
            // of it.
            bool whole = kind == ArcKind::Ellipse || (s.x == e.x && s.y == e.y);
            auto pts = arc_points(l, t, r, b, s, e, whole);
            // The centre as an extra point makes the two straight sides when the figure is closed.
            if (kind == ArcKind::Pie)
                pts.push_back(Point2{(l + r) / 2, (t + b) / 2});
            if (kind == ArcKind::ArcTo) {
                polyline(pts, false, true);
                return;
            }
            polyline(pts, kind != ArcKind::Arc, false);
            return;
        }
        Point2 a = map(l, t), c = map(r, b), ms = map(s.x, s.y), me = map(e.x, e.y);
        // GDI draws from the start radial to the end radial counter-clockwise on the target. Under
        // a mirrored mapping the same part of the ellipse runs the other way, so the ends are
        // swapped.
        if (mirrored())
            std::swap(ms, me);
        int L = clamp_coord(std::min(a.x, c.x)), T = clamp_coord(std::min(a.y, c.y));
        int R = clamp_coord(std::max(a.x, c.x)), B = clamp_coord(std::max(a.y, c.y));
        POINT ps = to_point(ms), pe = to_point(me);
        realise(true, kind != ArcKind::Arc);
        switch (kind) {
        case ArcKind::Ellipse: Ellipse(hdc_, L, T, R, B); break;
        case ArcKind::Arc: Arc(hdc_, L, T, R, B, ps.x, ps.y, pe.x, pe.y); break;
        case ArcKind::Chord: Chord(hdc_, L, T, R, B, ps.x, ps.y, pe.x, pe.y); break;
        case ArcKind::Pie: Pie(hdc_, L, T, R, B, ps.x, ps.y, pe.x, pe.y); break;
        default: break;
        }
    }
    // Only marks the figure. The closing line is added when draw_path() outlines it; a fill closes
    // it anyway.
    void close_figure()
    {
        if (in_path_ && !path_.empty())
            path_closed_.back() = true;
    }
    // Uses up the path: it is empty afterwards, and drawing goes straight to the target again.
    void draw_path(bool fill, bool stroke)
    {
        in_path_ = false;
        // Filled first and without a pen, so that the outline drawn next lies on top and open
        // figures get no closing line.
        if (fill)
            fill_rings(path_, false);
        if (stroke) {
            realise(true, false);
            for (std::size_t i = 0; i < path_.size(); ++i) {
                auto d = device(path_[i]);
                // Polyline() does not close a figure, so the first point is repeated at the end.
                if (path_closed_[i] && d.size() > 1)
                    d.push_back(d.front());
                if (d.size() >= 2)
                    Polyline(hdc_, d.data(), static_cast<int>(d.size()));
            }
        }
        path_.clear();
        path_closed_.clear();
    }

    // ---- Text ------------------------------------------------------------------
    void text(double x, double y, const std::string& s, const std::vector<double>& dx, UINT options,
              const RECT* logical_clip)
    {
        // Text is not turned into outlines, so inside a path it is left out.
        if (in_path_)
            return;
        realise(false, false);
        // Must follow realise(), which has just deselected and deleted the previous font.
        realise_font();
        // The current position is kept in st_, not in the DC, so the flag is removed and the
        // position passed as an ordinary point.
        SetTextAlign(hdc_, st_.text_align & ~TA_UPDATECP);
        Point2 at = (st_.text_align & TA_UPDATECP) ? map(st_.pos.x, st_.pos.y) : map(x, y);
        std::vector<INT> adv;
        // Used when there is an advance for each byte; otherwise the target font's own spacing
        // applies.
        if (dx.size() >= s.size() && !s.empty()) {
            // The running total is rounded, not the single advance, so errors do not add up. Three
            // advances of 10 at a scale of 0.25 end at 2.5, 5 and 7.5 and give 3, 2 and 3,
            // together 8; rounding each alone would give 9.
            double sc = scale_x(), acc = 0, placed = 0;
            for (std::size_t i = 0; i < s.size(); ++i) {
                acc += dx[i] * sc;
                double next = std::round(acc);
                adv.push_back(static_cast<INT>(std::clamp(next - placed, -kCoordLimit, kCoordLimit)));
                placed = next;
            }
        }
        RECT clip{};
        if (logical_clip && (options & (ETO_OPAQUE | ETO_CLIPPED))) {
            Point2 a = map(logical_clip->left, logical_clip->top), c = map(logical_clip->right, logical_clip->bottom);
            clip = RECT{clamp_coord(std::min(a.x, c.x)), clamp_coord(std::min(a.y, c.y)),
                        clamp_coord(std::max(a.x, c.x)), clamp_coord(std::max(a.y, c.y))};
        } else {
            // Without a rectangle the two flags go too, since ExtTextOutA would have nothing to
            // fill or clip to.
            options &= ~(ETO_OPAQUE | ETO_CLIPPED);
        }
        // Just these two option bits are passed on. An empty string still goes through, because
        // ETO_OPAQUE fills the rectangle without any text.
        ExtTextOutA(hdc_, clamp_coord(at.x), clamp_coord(at.y), options & (ETO_OPAQUE | ETO_CLIPPED),
                    (options & (ETO_OPAQUE | ETO_CLIPPED)) ? &clip : nullptr, s.data(),
                    static_cast<UINT>(s.size()), adv.empty() ? nullptr : adv.data());
    }
    // Gives one byte for each 16-bit unit, with '?' for what the code page lacks, so the advances
    // still match by index. The caller checks the range; units outside it read as 0.
    static std::string from_utf16(Bytes b, std::size_t off, std::size_t count)
    {
        std::string s;
        for (std::size_t i = 0; i < count; ++i) {
            char32_t c = b.u16(off + 2 * i);
            int v = cp1252_from_unicode(c);
            s.push_back(static_cast<char>(v < 0 ? '?' : v));
        }
        return s;
    }

    // ---- Pictures ----------------------------------------------------------------
    // A DIB within a record: header and colour table in [bmi, bmi + bmi_len),
    // pixels in [bits, bits + bits_len); checked, then stretched onto the
    // logical rectangle.
    void dib(Bytes rec, std::size_t bmi_off, std::size_t bmi_len, std::size_t bits_off, std::size_t bits_len,
             double x, double y, double w, double h, long long xs, long long ys, long long ws, long long hs,
             UINT usage, DWORD rop)
    {
        // The null test catches the empty view that sub() returns for a bad range, for which the
        // length tests alone could pass.
        if (in_path_ || !rec.p || !rec.has(bmi_off, bmi_len) || !rec.has(bits_off, bits_len) || bmi_len < 40)
            return;
        const Bytes bmi{rec.p + bmi_off, bmi_len};  // within the record, checked above
        std::uint32_t size = bmi.u32(0);
        std::int32_t width = bmi.i32(4), height = bmi.i32(8);
        std::uint16_t planes = bmi.u16(12), bpp = bmi.u16(14);
        std::uint32_t compression = bmi.u32(16), image_size = bmi.u32(20);
        // A negative height means rows stored from the top down and is allowed; INT32_MIN is not,
        // as it has no positive counterpart. The header must also lie within its own part of the
        // record.
        if (size < 40 || size > bmi_len || width <= 0 || height == 0 || height == INT32_MIN || planes != 1)
            return;
        long long abs_h = height < 0 ? -static_cast<long long>(height) : height;
        // Both factors are below 2^31 in size, so the product fits 64 bits.
        if (static_cast<long long>(width) * abs_h > kDibPixelLimit)
            return;
        const DibTable t = dib_table(bmi, usage);
        const std::size_t table = t.bytes, table_at = t.at;
        // The colour table or masks must end inside the header part before they are copied out
        // below.
        if (t.end() > bmi_len)
            return;
        // Our copy: a 40-byte BITMAPINFOHEADER (larger ones cut down), then
        // the colour table or masks.
        std::vector<BYTE> info(bmi.p, bmi.p + 40);
        // Wherever the masks were, they now follow the 40 bytes directly, which is where a plain
        // BITMAPINFOHEADER has them.
        info.insert(info.end(), bmi.p + table_at, bmi.p + table_at + table);
        // A BITMAPINFO has room for one colour after its header. A 24-bit image without a table
        // thus still gets 44 bytes.
        info.resize(info.size() + 4, 0);
        auto put32 = [&info](std::size_t off, std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                info[off + i] = static_cast<BYTE>(v >> (8 * i));
        };
        // The size field has to agree with the header as cut down.
        put32(0, 40);
        // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, which come to 16 bytes.
        std::size_t stride = ((static_cast<std::size_t>(width) * bpp + 31) / 32) * 4;
        // The length of run-length data cannot be told from the image size, so the header's figure
        // is used, held to the bytes present; 0 there means all of them. Other images must hold
        // their full rows.
        if (compression == BI_RLE8 || compression == BI_RLE4) {
            // Run-length data: no more than the record holds.
            put32(20, static_cast<std::uint32_t>(std::min<std::size_t>(image_size ? image_size : bits_len, bits_len)));
        } else if (stride * static_cast<std::size_t>(abs_h) > bits_len) {
            return;
        }
        std::vector<BYTE> bits(rec.p + bits_off, rec.p + bits_off + bits_len);
        // An empty vector may give a null data pointer; one byte makes sure there is something to
        // point to.
        if (bits.empty())
            bits.push_back(0);
        // Both corners are mapped and rounded, and the size is their difference, so images that
        // touch in the metafile also touch on the target. A mirrored mapping gives a negative
        // size, which StretchDIBits draws mirrored.
        Point2 a = map(x, y), c = map(x + w, y + h);
        LONG dx = clamp_coord(a.x), dy = clamp_coord(a.y);
        LONG dw = clamp_coord(c.x) - dx, dh = clamp_coord(c.y) - dy;
        // The raster operation may use the brush, so it is made current although no outline is
        // drawn.
        realise(false, true);
        xs = std::clamp<long long>(xs, -kCoordLimit, kCoordLimit);
        ys = std::clamp<long long>(ys, -kCoordLimit, kCoordLimit);
        ws = std::clamp<long long>(ws, -kCoordLimit, kCoordLimit);
        hs = std::clamp<long long>(hs, -kCoordLimit, kCoordLimit);
        StretchDIBits(hdc_, dx, dy, dw, dh, static_cast<int>(xs), static_cast<int>(ys), static_cast<int>(ws),
                      static_cast<int>(hs), bits.data(), reinterpret_cast<const BITMAPINFO*>(info.data()), usage, rop);
    }
    // A raster operation without a source (or a blit record carrying no bitmap).
    void pattern_blt(double x, double y, double w, double h, DWORD rop)
    {
        if (in_path_)
            return;
        // Unlike dib(), the corners are put in order here, as a plain pattern has no direction to
        // mirror.
        Point2 a = map(x, y), c = map(x + w, y + h);
        LONG l = clamp_coord(std::min(a.x, c.x)), t = clamp_coord(std::min(a.y, c.y));
        LONG r = clamp_coord(std::max(a.x, c.x)), b = clamp_coord(std::max(a.y, c.y));
        realise(false, true);
        PatBlt(hdc_, l, t, r - l, b - t, rop);
    }

    // ---- Enhanced metafile records -------------------------------------------
    std::vector<Point2> emf_points(Bytes r, std::size_t off, std::size_t count, bool small) const
    {
        std::vector<Point2> pts;
        // A point is two 16-bit or two 32-bit values, x first.
        std::size_t each = small ? 4 : 8;
        // The count is checked by division first, so that the multiplication cannot wrap. A list
        // that does not fit gives no points at all, which callers tell apart by comparing with the
        // count.
        if (count > r.n / each || !r.has(off, count * each))
            return pts;
        pts.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            std::size_t o = off + i * each;
            if (small)
                pts.push_back(Point2{static_cast<double>(r.i16(o)), static_cast<double>(r.i16(o + 2))});
            else
                pts.push_back(Point2{static_cast<double>(r.i32(o)), static_cast<double>(r.i32(o + 4))});
        }
        return pts;
    }
    void emf_poly(Bytes r, std::uint32_t type)
    {
        // The types from 85 up hold 16-bit points and are otherwise the same records, so 85 is
        // handled like 2 and 89 like 6.
        bool small = type >= 85;
        std::uint32_t base = small ? type - 83 : type;  // 85..89 -> 2..6
        auto pts = emf_points(r, 28, r.u32(24), small);
        // No points in spite of a count means that the list did not fit in the record.
        if (pts.empty() && r.u32(24) != 0)
            return;
        switch (base) {
        case 2: bezier(pts, false); break;
        case 3: polyline(pts, true, false); break;
        case 4: polyline(pts, false, false); break;
        case 5: bezier(pts, true); break;
        case 6: polyline(pts, false, true); break;
        default: break;
        }
    }
    void emf_polypoly(Bytes r, bool closed, bool small)
    {
        std::uint32_t n = r.u32(24), total_pts = r.u32(28);
        // The ring count stands at 24, the total at 28 and the ring sizes from 32, with the points
        // right after them: for two rings at offset 40.
        if (n > r.n / 4 || !r.has(32, static_cast<std::size_t>(n) * 4))
            return;
        auto pts = emf_points(r, 32 + static_cast<std::size_t>(n) * 4, total_pts, small);
        if (pts.size() != total_pts)
            return;
        std::vector<std::vector<Point2>> rings;
        std::size_t at = 0;
        for (std::uint32_t i = 0; i < n; ++i) {
            std::uint32_t c = r.u32(32 + i * 4);
            // Compared with the points still left, so the sizes cannot run past the list. One bad
            // size drops the whole record.
            if (c > pts.size() - at)
                return;
            rings.emplace_back(pts.begin() + static_cast<long>(at), pts.begin() + static_cast<long>(at + c));
            at += c;
        }
        polypolygon(rings, closed);
    }
    void emf_polydraw(Bytes r, bool small)
    {
        std::uint32_t n = r.u32(24);
        auto pts = emf_points(r, 28, n, small);
        // The type bytes follow the points, one for each: three small points end at 28 + 12 = 40.
        std::size_t types = 28 + static_cast<std::size_t>(n) * (small ? 4 : 8);
        if (pts.size() != n || !r.has(types, n))
            return;
        for (std::uint32_t i = 0; i < n; ++i) {
            BYTE t = r.u8(types + i);
            // The lowest bit asks for the figure to be closed after this point and is masked off
            // to find the kind.
            switch (t & ~1) {
            case 6: // PT_MOVETO
                st_.pos = pts[i];
                if (in_path_)
                    path_add(mapped({pts[i]}), false, false);
                break;
            case 2: polyline({pts[i]}, false, true); break;
            case 4:
                // A curve takes three points at a time. An incomplete one at the end of the list
                // is passed over.
                if (i + 2 < n) {
                    bezier({pts[i], pts[i + 1], pts[i + 2]}, true);
                    i += 2;
                    // The closing bit counts on the last of the three points, so t is read again.
                    t = r.u8(types + i);
                }
                break;
            default: break;
            }
            if (t & 1)
                close_figure();
        }
    }
    LogObject emf_pen(Bytes r, bool extended)
    {
        LogObject o;
        o.type = LogObject::Pen;
        if (extended) {
            // offBmi, cbBmi, offBits, cbBits, then the LOGPEN_EX.
            std::uint32_t style = r.u32(28);
            // The low four bits are the dash style; the bits tested on the next line tell whether
            // the pen is cosmetic.
            o.style = static_cast<int>(style & 0xF);
            o.cosmetic = (style & 0x000F0000u) == 0;
            o.width = r.u32(32);
            o.colour = r.u32(40);
            // An extended pen is painted with a brush. If that brush is null, the line is
            // invisible, just like PS_NULL.
            if (r.u32(36) == BS_NULL)
                o.style = PS_NULL;
        } else {
            // Style at 12, then the width as a point whose x alone counts, then the colour at 24.
            // Width 0 is left for realise() to make one pixel.
            o.style = static_cast<int>(r.u32(12) & 0xF);
            o.width = r.i32(16);
            o.cosmetic = false;
            o.colour = r.u32(24);
        }
        return o;
    }
    LogObject emf_font(Bytes r)
    {
        LogObject o;
        o.type = LogObject::Font;
        LOGFONTA& f = o.font;
        f.lfHeight = r.i32(12);
        f.lfWidth = r.i32(16);
        f.lfEscapement = r.i32(20);
        f.lfOrientation = r.i32(24);
        f.lfWeight = r.i32(28);
        f.lfItalic = r.u8(32);
        f.lfUnderline = r.u8(33);
        f.lfStrikeOut = r.u8(34);
        f.lfCharSet = r.u8(35);
        f.lfOutPrecision = r.u8(36);
        f.lfClipPrecision = r.u8(37);
        f.lfQuality = r.u8(38);
        f.lfPitchAndFamily = r.u8(39);
        // 32 characters of two bytes from offset 40. In a shorter record the missing ones read as
        // 0 and end the name.
        std::string face = from_utf16(r, 40, 32);
        face = face.substr(0, face.find('\0'));
        // Copies at most LF_FACESIZE - 1 bytes; the last byte stays 0 from the initialiser and
        // ends the string.
        std::strncpy(f.lfFaceName, face.c_str(), LF_FACESIZE - 1);
        return o;
    }
    void emf_text(Bytes r, bool wide)
    {
        // rclBounds, graphics mode, scales, then the EMRTEXT.
        std::int32_t x = r.i32(36), y = r.i32(40);
        // Both off and the later offdx count from the start of the record, not from this
        // structure.
        std::uint32_t count = r.u32(44), off = r.u32(48), options = r.u32(52);
        std::size_t bytes = static_cast<std::size_t>(count) * (wide ? 2 : 1);
        if (count > r.n || !r.has(off, bytes))
            return;
        std::string s = wide ? from_utf16(r, off, count) : std::string(reinterpret_cast<const char*>(r.p + off), count);
        RECT clip{r.i32(56), r.i32(60), r.i32(64), r.i32(68)};
        std::uint32_t offdx = r.u32(72);
        std::vector<double> dx;
        // If the advances are missing or incomplete, dx stays empty and text() falls back on the
        // font's spacing.
        if (offdx && count <= r.n / 4 && r.has(offdx, static_cast<std::size_t>(count) * 4))
            for (std::uint32_t i = 0; i < count; ++i)
                dx.push_back(r.i32(offdx + i * 4));
        // The rectangle is passed in every case; text() looks at the options to decide whether it
        // is used.
        text(x, y, s, dx, options, &clip);
    }
    // Offsets count from the start of the record, whose type and size take the first 8 bytes, so
    // parameters begin at 8. A record too short for a field reads it as 0.
    void emf_record(std::uint32_t type, Bytes r)
    {
        switch (type) {
        case 2: case 3: case 4: case 5: case 6:
        case 85: case 86: case 87: case 88: case 89: emf_poly(r, type); break;
        case 7: emf_polypoly(r, false, false); break;
        case 8: emf_polypoly(r, true, false); break;
        case 90: emf_polypoly(r, false, true); break;
        case 91: emf_polypoly(r, true, true); break;
        case 56: emf_polydraw(r, false); break;
        case 92: emf_polydraw(r, true); break;
        case 9: st_.wex = r.i32(8); st_.wey = r.i32(12); break;
        case 10: st_.wox = r.i32(8); st_.woy = r.i32(12); break;
        case 11: st_.vex = r.i32(8); st_.vey = r.i32(12); break;
        case 12: st_.vox = r.i32(8); st_.voy = r.i32(12); break;
        case 31:  // SCALEVIEWPORTEXTEX: xNum, xDenom, yNum, yDenom
            // With a zero denominator the whole record is ignored, not just the axis concerned.
            if (r.i32(12) && r.i32(20)) {
                // In double, so a chain of scalings does not lose fractions: 5 scaled by 1/2 and
                // then by 2/1 is 5 again.
                st_.vex = st_.vex * r.i32(8) / r.i32(12);
                st_.vey = st_.vey * r.i32(16) / r.i32(20);
            }
            break;
        case 32:
            if (r.i32(12) && r.i32(20)) {
                st_.wex = st_.wex * r.i32(8) / r.i32(12);
                st_.wey = st_.wey * r.i32(16) / r.i32(20);
            }
            break;
        case 17: st_.map_mode = r.i32(8); break;
        case 18: st_.bk_mode = r.i32(8) == TRANSPARENT ? TRANSPARENT : OPAQUE; break;
        case 19: st_.poly_fill = r.i32(8) == WINDING ? WINDING : ALTERNATE; break;
        // Held to 1 to 16, the range of the binary raster operations.
        case 20: st_.rop2 = std::clamp(r.i32(8), 1, 16); break;
        case 21: st_.stretch_mode = r.i32(8); break;
        case 22: st_.text_align = r.u32(8); break;
        case 24: st_.text_colour = plain_colour(r.u32(8)); break;
        case 25: st_.bk_colour = plain_colour(r.u32(8)); break;
        case 27: st_.pos = Point2{static_cast<double>(r.i32(8)), static_cast<double>(r.i32(12))};
            // A move inside a path begins a new figure with one point, which the following lines
            // then continue.
            if (in_path_)
                path_add(mapped({st_.pos}), false, false);
            break;
        case 54: polyline({Point2{static_cast<double>(r.i32(8)), static_cast<double>(r.i32(12))}}, false, true); break;
        case 33: save(); break;
        case 34: restore(r.i32(8)); break;
        case 35:
            st_.world = Xform{r.f32(8), r.f32(12), r.f32(16), r.f32(20), r.f32(24), r.f32(28)};
            break;
        case 36: {
            Xform x{r.f32(8), r.f32(12), r.f32(16), r.f32(20), r.f32(24), r.f32(28)};
            switch (r.u32(32)) {
            case 1: st_.world = Xform{}; break;                 // MWT_IDENTITY
            // Multiplying on the left means that the new matrix acts first and the old world
            // transform after it; on the right it is the reverse.
            case 2: st_.world = x.then(st_.world); break;       // MWT_LEFTMULTIPLY
            case 3: st_.world = st_.world.then(x); break;       // MWT_RIGHTMULTIPLY
            case 4: st_.world = x; break;                       // MWT_SET
            default: break;
            }
            break;
        }
        case 37: select_index(r.u32(8)); break;
        case 38: set_object(r.u32(8), emf_pen(r, false)); break;
        case 95: set_object(r.u32(8), emf_pen(r, true)); break;
        case 39: {
            LogObject o;
            o.type = LogObject::Brush;
            o.style = static_cast<int>(r.u32(12));
            o.colour = r.u32(16);
            o.hatch = static_cast<int>(r.u32(20));
            // Brush styles we do not draw become solid in their own colour. realise() relies on
            // finding just these three styles.
            if (o.style != static_cast<int>(BS_NULL) && o.style != static_cast<int>(BS_HATCHED))
                o.style = BS_SOLID;
            if (o.hatch < HS_HORIZONTAL || o.hatch > 5)
                o.hatch = HS_HORIZONTAL;
            set_object(r.u32(8), o);
            break;
        }
        case 93: case 94: {
            // Pattern brushes: drawn in the text colour's solid stand-in.
            LogObject o{LogObject::Brush, BS_SOLID, 0, false, 0x808080};
            set_object(r.u32(8), o);
            break;
        }
        case 82: set_object(r.u32(8), emf_font(r)); break;
        // Takes up the index, replacing what was there, and has no effect when selected.
        case 49: set_object(r.u32(8), LogObject{LogObject::Other}); break;
        case 40: {
            std::uint32_t i = r.u32(8);
            // Frees the table slot alone. If the object is selected, st_ holds its own copy and
            // drawing goes on with it.
            if (i < objects_.size())
                objects_[i] = LogObject{};
            break;
        }
        case 42:
            arc(ArcKind::Ellipse, r.i32(8), r.i32(12), r.i32(16), r.i32(20), {}, {});
            break;
        case 43: rectangle(r.i32(8), r.i32(12), r.i32(16), r.i32(20)); break;
        case 44: round_rect(r.i32(8), r.i32(12), r.i32(16), r.i32(20), r.i32(24), r.i32(28)); break;
        case 45: case 46: case 47: case 55: {
            ArcKind k = type == 45 ? ArcKind::Arc : type == 46 ? ArcKind::Chord : type == 47 ? ArcKind::Pie : ArcKind::ArcTo;
            arc(k, r.i32(8), r.i32(12), r.i32(16), r.i32(20), Point2{double(r.i32(24)), double(r.i32(28))},
                Point2{double(r.i32(32)), double(r.i32(36))});
            break;
        }
        case 41: {  // ANGLEARC: centre, radius, start and sweep angles (degrees)
            double cx = r.i32(8), cy = r.i32(12), rad = r.u32(16), a0 = r.f32(20), sw = r.f32(24);
            std::vector<Point2> pts;
            // One segment for about 4 degrees: a sweep of 90 gives 22. The sign is dropped for the
            // count alone, so a negative sweep still runs clockwise.
            int n = static_cast<int>(std::clamp(std::fabs(sw) / 4, 2.0, 128.0));
            for (int i = 0; i <= n; ++i) {
                double th = (a0 + sw * i / n) * M_PI / 180;
                pts.push_back(Point2{cx + rad * std::cos(th), cy - rad * std::sin(th)});
            }
            // Starts with a line from the current position to the start of the arc and leaves the
            // position at its end.
            polyline(pts, false, true);
            break;
        }
        case 15: {
            if (in_path_)
                break;
            POINT p = to_point(map(r.i32(8), r.i32(12)));
            SetPixelV(hdc_, p.x, p.y, plain_colour(r.u32(16)));
            break;
        }
        // Clears what an earlier path may have left, so the new one starts empty.
        case 59: in_path_ = true; path_.clear(); path_closed_.clear(); break;
        // Ends collecting but keeps the figures, which a later record fills or outlines through
        // draw_path().
        case 60: in_path_ = false; break;
        case 61: close_figure(); break;
        case 62: draw_path(true, false); break;
        case 63: draw_path(true, true); break;
        case 64: draw_path(false, true); break;
        case 67: case 68: in_path_ = false; path_.clear(); path_closed_.clear(); break;
        case 30: intersect_clip(r.i32(8), r.i32(12), r.i32(16), r.i32(20)); break;  // INTERSECTCLIPRECT
        case 75:  // EXTSELECTCLIPRGN: RGN_COPY without a region resets the clip
            if (r.u32(12) == 5 && r.u32(8) == 0)
                reset_clip();
            break;
        case 83: emf_text(r, false); break;
        case 84: emf_text(r, true); break;
        case 76: case 77: {
            double x = r.i32(24), y = r.i32(28), w = r.i32(32), h = r.i32(36);
            DWORD rop = r.u32(40);
            std::uint32_t bmi_off = r.u32(84), bmi_len = r.u32(88), bits_off = r.u32(92), bits_len = r.u32(96);
            // Without a bitmap the raster operation needs just the brush and the target.
            if (bmi_len == 0) {
                pattern_blt(x, y, w, h, rop);
                break;
            }
            // Type 77 has a source size of its own at 100 and 104. For 76 the source is as large
            // as the destination in logical units.
            long long ws = type == 77 ? r.i32(100) : static_cast<long long>(w);
            long long hs = type == 77 ? r.i32(104) : static_cast<long long>(h);
            dib(r, bmi_off, bmi_len, bits_off, bits_len, x, y, w, h, r.i32(44), r.i32(48), ws, hs, r.u32(80), rop);
            break;
        }
        case 81: {
            // Here the destination size comes last, after the offsets and the source rectangle.
            std::int32_t cx = r.i32(72), cy = r.i32(76);
            dib(r, r.u32(48), r.u32(52), r.u32(56), r.u32(60), r.i32(24), r.i32(28), cx, cy, r.i32(32), r.i32(36),
                r.i32(40), r.i32(44), r.u32(64), r.u32(68));
            break;
        }
        case 80: {
            // One size serves as both source and destination, in logical units, so the image is
            // scaled by the mapping alone.
            std::int32_t cx = r.i32(40), cy = r.i32(44);
            dib(r, r.u32(48), r.u32(52), r.u32(56), r.u32(60), r.i32(24), r.i32(28), cx, cy, r.i32(32), r.i32(36),
                cx, cy, r.u32(64), SRCCOPY);
            break;
        }
        default: break;  // regions, palettes, comments ...: skipped
        }
    }
    void play_emf(Bytes all)
    {
        // Stops at the size given in the header or at the end of the data, whichever is first; a
        // size of 0 in the header means all the data.
        std::size_t end = std::min<std::size_t>(all.n, file_.header.nBytes ? file_.header.nBytes : all.n);
        std::size_t pos = 0;
        while (pos + 8 <= end) {
            std::uint32_t type = all.u32(pos), size = all.u32(pos + 4);
            // A size of at least 8 also makes sure that the loop moves on.
            if (size < 8 || size % 4 != 0 || size > end - pos)
                break;  // a record past the data ends playback
            if (type == 14)  // EMR_EOF
                break;
            // The header is a record like the others and was read when the file was opened, so it
            // is stepped over.
            if (type != 1)
                emf_record(type, all.sub(pos, size));
            pos += size;
        }
    }

    // ---- Windows metafile records ---------------------------------------------
    // Parameters are 16-bit words after the 6-byte record head.
    static std::int16_t w16(Bytes r, std::size_t word) { return r.i16(6 + 2 * word); }
    // The index counts 16-bit words here too, so a 32-bit value takes two of them: word 3 is byte
    // 12.
    static std::uint32_t w32(Bytes r, std::size_t word) { return r.u32(6 + 2 * word); }
    // These records do not say which index they create: it is the first free slot. After objects
    // 0, 1 and 2, deleting 1 makes the next one number 1. Unsupported objects must therefore take
    // a slot too, or the later indexes would be off.
    void wmf_create(LogObject o)
    {
        for (auto& slot : objects_)
            if (slot.type == LogObject::Empty) {
                slot = std::move(o);
                return;
            }
        // Indexes are 16 bits wide in the records, so a longer table could not be addressed.
        if (objects_.size() < 65535)
            objects_.push_back(std::move(o));
    }
    std::vector<Point2> wmf_points(Bytes r, std::size_t word, std::size_t count) const
    {
        std::vector<Point2> pts;
        // Four bytes a point, x before y, unlike the single coordinates in these records. A list
        // that does not fit comes back empty.
        if (count > r.n / 4 || !r.has(6 + 2 * word, count * 4))
            return pts;
        for (std::size_t i = 0; i < count; ++i)
            pts.push_back(Point2{static_cast<double>(w16(r, word + 2 * i)), static_cast<double>(w16(r, word + 2 * i + 1))});
        return pts;
    }
    // A DIB after `word` parameter words: header, colour table, then pixels
    // to the end of the record.
    void wmf_dib(Bytes r, std::size_t word, double x, double y, double w, double h, long long xs, long long ys,
                 long long ws, long long hs, UINT usage, DWORD rop)
    {
        std::size_t off = 6 + 2 * word;
        if (!r.has(off, 40))
            return;
        const std::uint32_t size = r.u32(off);
        if (size < 40 || size > r.n)
            return;
        // The pixels start after whichever ends later, the header or its table. A large header
        // that holds its own masks ends after them, and then its size counts.
        const std::size_t head = std::max<std::size_t>(size, dib_table(r.sub(off, r.n - off), usage).end());
        if (!r.has(off, head))
            return;
        dib(r, off, head, off + head, r.n - off - head, x, y, w, h, xs, ys, ws, hs, usage, rop);
    }
    void wmf_text(Bytes r, bool extended)
    {
        if (!extended) {
            std::size_t count = static_cast<std::uint16_t>(w16(r, 0));
            // The string is padded to whole words: 5 characters take 3. After it come y and then
            // x.
            std::size_t words = (count + 1) / 2;
            if (!r.has(8, count) || !r.has(8 + 2 * words, 4))
                return;
            std::string s(reinterpret_cast<const char*>(r.p + 8), count);
            text(w16(r, 2 + words), w16(r, 1 + words), s, {}, 0, nullptr);
            return;
        }
        double y = w16(r, 0), x = w16(r, 1);
        std::size_t count = static_cast<std::uint16_t>(w16(r, 2));
        UINT options = static_cast<std::uint16_t>(w16(r, 3));
        std::size_t at = 4;
        RECT clip{};
        // The rectangle is in the record only when one of these flags is set; it moves the string
        // from word 4 to word 8.
        bool has_rect = options & (ETO_OPAQUE | ETO_CLIPPED);
        if (has_rect) {
            clip = RECT{w16(r, 4), w16(r, 5), w16(r, 6), w16(r, 7)};
            at = 8;
        }
        std::size_t off = 6 + 2 * at;
        if (!r.has(off, count))
            return;
        std::string s(reinterpret_cast<const char*>(r.p + off), count);
        std::vector<double> dx;
        std::size_t dx_word = at + (count + 1) / 2;
        // The advances are optional. When the record ends before them, dx stays empty and the
        // font's spacing is used.
        if (r.has(6 + 2 * dx_word, count * 2))
            for (std::size_t i = 0; i < count; ++i)
                dx.push_back(w16(r, dx_word + i));
        text(x, y, s, dx, options, has_rect ? &clip : nullptr);
    }
    // Parameters are stored in the reverse order of the GDI call's arguments, so y comes before x
    // and bottom before left.
    void wmf_record(std::uint16_t fn, Bytes r)
    {
        auto d = [&](std::size_t i) { return static_cast<double>(w16(r, i)); };
        switch (fn) {
        case 0x0201: st_.bk_colour = plain_colour(w32(r, 0)); break;
        case 0x0102: st_.bk_mode = w16(r, 0) == TRANSPARENT ? TRANSPARENT : OPAQUE; break;
        case 0x0104: st_.rop2 = std::clamp<int>(w16(r, 0), 1, 16); break;
        case 0x0106: st_.poly_fill = w16(r, 0) == WINDING ? WINDING : ALTERNATE; break;
        case 0x0107: st_.stretch_mode = w16(r, 0); break;
        case 0x0209: st_.text_colour = plain_colour(w32(r, 0)); break;
        case 0x012E: st_.text_align = static_cast<std::uint16_t>(w16(r, 0)); break;
        case 0x020B: st_.woy = d(0); st_.wox = d(1); break;
        case 0x020C: st_.wey = d(0); st_.wex = d(1); break;
        case 0x020D: st_.voy = d(0); st_.vox = d(1); break;
        case 0x020E: st_.vey = d(0); st_.vex = d(1); break;
        // Moves the origin by an amount instead of setting it.
        case 0x020F: st_.woy += d(0); st_.wox += d(1); break;
        case 0x0211: st_.voy += d(0); st_.vox += d(1); break;
        case 0x0410:  // SCALEWINDOWEXT: yDenom, yNum, xDenom, xNum
            // Words 0 and 2 are the denominators; if either is 0 the record is ignored.
            if (w16(r, 0) && w16(r, 2)) {
                st_.wey = st_.wey * d(1) / d(0);
                st_.wex = st_.wex * d(3) / d(2);
            }
            break;
        case 0x0412:
            if (w16(r, 0) && w16(r, 2)) {
                st_.vey = st_.vey * d(1) / d(0);
                st_.vex = st_.vex * d(3) / d(2);
            }
            break;
        case 0x0214: st_.pos = Point2{d(1), d(0)}; break;
        case 0x0213: polyline({Point2{d(1), d(0)}}, false, true); break;
        case 0x001E: save(); break;
        case 0x0127: restore(w16(r, 0)); break;
        case 0x041B: rectangle(d(3), d(2), d(1), d(0)); break;
        case 0x061C: round_rect(d(5), d(4), d(3), d(2), d(1), d(0)); break;
        case 0x0418: arc(ArcKind::Ellipse, d(3), d(2), d(1), d(0), {}, {}); break;
        case 0x0817: case 0x0830: case 0x081A: {
            ArcKind k = fn == 0x0817 ? ArcKind::Arc : fn == 0x0830 ? ArcKind::Chord : ArcKind::Pie;
            // From the end: the box in words 7 to 4, the start radial in 3 and 2, the end radial
            // in 1 and 0.
            arc(k, d(7), d(6), d(5), d(4), Point2{d(3), d(2)}, Point2{d(1), d(0)});
            break;
        }
        case 0x041F: {
            // The colour takes words 0 and 1, so the position is found in 3 and 2.
            POINT p = to_point(map(d(3), d(2)));
            SetPixelV(hdc_, p.x, p.y, plain_colour(w32(r, 0)));
            break;
        }
        case 0x0324: case 0x0325: {
            auto pts = wmf_points(r, 1, static_cast<std::uint16_t>(w16(r, 0)));
            polyline(pts, fn == 0x0324, false);
            break;
        }
        case 0x0538: {
            std::size_t n = static_cast<std::uint16_t>(w16(r, 0));
            if (!r.has(8, n * 2))
                break;
            std::vector<std::vector<Point2>> rings;
            // The points begin after the count and the n ring sizes.
            std::size_t word = 1 + n;
            for (std::size_t i = 0; i < n; ++i) {
                std::size_t c = static_cast<std::uint16_t>(w16(r, 1 + i));
                auto pts = wmf_points(r, word, c);
                // Compared with the stated size, since wmf_points() gives an empty list for one
                // that does not fit. Nothing has been drawn yet, so the record is dropped whole.
                if (pts.size() != c)
                    return;
                rings.push_back(std::move(pts));
                word += 2 * c;
            }
            polypolygon(rings, true);
            break;
        }
        case 0x0416: intersect_clip(d(3), d(2), d(1), d(0)); break;  // INTERSECTCLIPRECT
        case 0x0521: wmf_text(r, false); break;
        case 0x0A32: wmf_text(r, true); break;
        case 0x061D: pattern_blt(d(5), d(4), d(3), d(2), w32(r, 0)); break;
        case 0x0940:    // DIBBITBLT
        case 0x0B41: {  // DIBSTRETCHBLT: two more words, the source's size
            // The stretching form has its source size in words 2 and 3, which moves the fields
            // behind it up by two.
            const std::size_t k = fn == 0x0B41 ? 2 : 0;
            // Without a bitmap the record is a pattern blit with a reserved word.
            if (r.n / 2 == static_cast<std::size_t>(fn >> 8) + 3) {
                // The reserved word comes before the destination, so each of its fields is one
                // word further on than with a bitmap.
                pattern_blt(d(8 + k), d(7 + k), d(6 + k), d(5 + k), w32(r, 0));
                break;
            }
            // The plain form has no source size and uses the destination's, in words 5 and 4.
            wmf_dib(r, 8 + k, d(7 + k), d(6 + k), d(5 + k), d(4 + k), w16(r, 3 + k), w16(r, 2 + k),
                    w16(r, k ? 3 : 5), w16(r, k ? 2 : 4), DIB_RGB_COLORS, w32(r, 0));
            break;
        }
        case 0x0F43:  // STRETCHDIB
            wmf_dib(r, 11, d(10), d(9), d(8), d(7), w16(r, 6), w16(r, 5), w16(r, 4), w16(r, 3),
                    static_cast<std::uint16_t>(w16(r, 2)), w32(r, 0));
            break;
        case 0x0D33:  // SETDIBTODEV
            // Source and destination share the size in words 6 and 5. The colour usage comes first
            // in this record, and the operation is a plain copy.
            wmf_dib(r, 9, d(8), d(7), d(6), d(5), w16(r, 4), w16(r, 3), w16(r, 6), w16(r, 5),
                    static_cast<std::uint16_t>(w16(r, 0)), SRCCOPY);
            break;
        case 0x012D: {
            std::size_t i = static_cast<std::uint16_t>(w16(r, 0));
            if (i < objects_.size())
                select(objects_[i]);
            break;
        }
        case 0x01F0: {
            std::size_t i = static_cast<std::uint16_t>(w16(r, 0));
            // Makes the slot free again, and wmf_create() will hand out the lowest free one next.
            if (i < objects_.size())
                objects_[i] = LogObject{};
            break;
        }
        case 0x02FA: {
            LogObject o;
            o.type = LogObject::Pen;
            // The style word is followed by the width as a point, of which x is used, and then by
            // the colour in words 3 and 4.
            o.style = static_cast<std::uint16_t>(w16(r, 0)) & 0xF;
            o.width = w16(r, 1);
            o.colour = w32(r, 3);
            wmf_create(o);
            break;
        }
        case 0x02FC: {
            LogObject o;
            o.type = LogObject::Brush;
            o.style = static_cast<std::uint16_t>(w16(r, 0));
            o.colour = w32(r, 1);
            o.hatch = w16(r, 3);
            if (o.style != static_cast<int>(BS_NULL) && o.style != static_cast<int>(BS_HATCHED))
                o.style = BS_SOLID;
            if (o.hatch < HS_HORIZONTAL || o.hatch > 5)
                o.hatch = HS_HORIZONTAL;
            wmf_create(o);
            break;
        }
        case 0x02FB: {
            LogObject o;
            o.type = LogObject::Font;
            LOGFONTA& f = o.font;
            f.lfHeight = w16(r, 0);
            f.lfWidth = w16(r, 1);
            f.lfEscapement = w16(r, 2);
            f.lfOrientation = w16(r, 3);
            f.lfWeight = w16(r, 4);
            // The font's single-byte fields start at byte 16, behind the head and five words.
            f.lfItalic = r.u8(16);
            f.lfUnderline = r.u8(17);
            f.lfStrikeOut = r.u8(18);
            f.lfCharSet = r.u8(19);
            f.lfOutPrecision = r.u8(20);
            f.lfClipPrecision = r.u8(21);
            f.lfQuality = r.u8(22);
            f.lfPitchAndFamily = r.u8(23);
            // Ends at a zero, at the end of the record or after LF_FACESIZE - 1 characters; the
            // zeroed structure supplies the terminator.
            for (std::size_t i = 0; i + 1 < LF_FACESIZE && r.has(24 + i, 1) && r.u8(24 + i); ++i)
                f.lfFaceName[i] = static_cast<char>(r.u8(24 + i));
            wmf_create(o);
            break;
        }
        case 0x0142: case 0x01F9:  // pattern brushes: a mid-grey stand-in
            wmf_create(LogObject{LogObject::Brush, BS_SOLID, 0, false, 0x808080});
            break;
        case 0x00F7: case 0x06FF:  // palettes and regions take a slot each
            wmf_create(LogObject{LogObject::Other});
            break;
        default: break;
        }
    }
    void play_wmf(Bytes all)
    {
        // The header gives its size in words; the 9 that wmf_header_ok() insists on put the first
        // record at byte 18.
        std::size_t header = static_cast<std::size_t>(all.u16(2)) * 2;
        std::size_t pos = header;
        while (pos + 6 <= all.n) {
            // Sizes are in words. Doubling in 64 bits keeps a huge value from wrapping round to a
            // small one that would pass the check.
            std::uint64_t size = static_cast<std::uint64_t>(all.u32(pos)) * 2;
            std::uint16_t fn = all.u16(pos + 4);
            // A size below the 6-byte head would also keep the loop from moving on.
            if (size < 6 || size > all.n - pos)
                break;  // a record past the data ends playback
            if (fn == 0)
                break;  // META_EOF
            wmf_record(fn, all.sub(pos, static_cast<std::size_t>(size)));
            pos += static_cast<std::size_t>(size);
        }
    }
};

// The window extent of the first SETWINDOWEXT record (0 x 0 without one).
void wmf_window_extent(Bytes all, double& w, double& h)
{
    // Walks the records by the same rules as play_wmf(), so it sees no record that playback would
    // not reach.
    w = h = 0;
    std::size_t pos = static_cast<std::size_t>(all.u16(2)) * 2;
    while (pos + 6 <= all.n) {
        std::uint64_t size = static_cast<std::uint64_t>(all.u32(pos)) * 2;
        if (size < 6 || size > all.n - pos)
            return;
        std::uint16_t fn = all.u16(pos + 4);
        if (fn == 0)
            return;
        // Height comes before width. The signs are dropped, as a negative extent only flips an
        // axis and the picture's size is wanted here.
        if (fn == 0x020C && size >= 10) {
            h = std::fabs(static_cast<double>(all.i16(pos + 6)));
            w = std::fabs(static_cast<double>(all.i16(pos + 8)));
            return;
        }
        pos += static_cast<std::size_t>(size);
    }
}

}  // namespace

// False only for an unknown DC. A rectangle without width or height succeeds with nothing drawn,
// while a reversed one is played mirrored.
bool play_metafile_file(HDC hdc, const MetafileFile& file, const RECT* rect)
{
    if (!find_dc(hdc))
        return false;
    if (rect && (rect->right == rect->left || rect->bottom == rect->top))
        return true;
    Player player(hdc, file, rect);
    player.play();
    return true;
}

}  // namespace gdi

using namespace gdi;

// Reads and checks the header here, but the records are not looked at before playback. The whole
// file stays in memory with the handle.
HENHMETAFILE GetEnhMetaFileA(LPCSTR path)
{
    auto file = std::make_shared<MetafileFile>();
    if (!read_whole_file(path, file->bytes)) {
        SetLastError(2);  // ERROR_FILE_NOT_FOUND
        return nullptr;
    }
    // A short file is no danger to the reads below: missing fields become 0, and the size test
    // after them rejects it.
    Bytes b{file->bytes.data(), file->bytes.size()};
    ENHMETAHEADER& h = file->header;
    h.iType = b.u32(0);
    h.nSize = b.u32(4);
    h.rclBounds = RECTL{b.i32(8), b.i32(12), b.i32(16), b.i32(20)};
    h.rclFrame = RECTL{b.i32(24), b.i32(28), b.i32(32), b.i32(36)};
    h.dSignature = b.u32(40);
    h.nVersion = b.u32(44);
    h.nBytes = b.u32(48);
    h.nRecords = b.u32(52);
    h.nHandles = b.u16(56);
    h.sReserved = b.u16(58);
    h.nDescription = b.u32(60);
    h.offDescription = b.u32(64);
    h.nPalEntries = b.u32(68);
    h.szlDevice = SIZEL{b.i32(72), b.i32(76)};
    h.szlMillimeters = SIZEL{b.i32(80), b.i32(84)};
    // The device sizes must be above zero because they are used as divisors, here for the frame
    // and later in Player.
    if (b.n < kEmfHeaderMin || h.iType != 1 || h.dSignature != kEmfSignature || h.nSize < kEmfHeaderMin ||
        h.nSize > b.n || h.szlDevice.cx <= 0 || h.szlDevice.cy <= 0 || h.szlMillimeters.cx <= 0 ||
        h.szlMillimeters.cy <= 0) {
        SetLastError(2003);  // ERROR_INVALID_ENHMETAFILE_FORMAT... our own: not an enhanced metafile
        return nullptr;
    }
    file->device_w = h.szlDevice.cx;
    file->device_h = h.szlDevice.cy;
    file->mm_w = h.szlMillimeters.cx;
    file->mm_h = h.szlMillimeters.cy;
    auto metafile = std::make_shared<EnhMetaFile>();
    // An enhanced metafile from a file gets the screen's caps; its own device sizes are kept with
    // the file.
    metafile->caps = screen_caps();
    auto px = [](double himetric, double pixels, double mm) {
        // Held to the range of a LONG before the conversion, as frame values in a damaged file can
        // be far too large.
        return static_cast<LONG>(std::clamp(himetric * pixels / (mm * 100), -2147483647.0, 2147483647.0));
    };
    metafile->frame = RECT{px(h.rclFrame.left, file->device_w, file->mm_w), px(h.rclFrame.top, file->device_h, file->mm_h),
                           px(h.rclFrame.right, file->device_w, file->mm_w),
                           px(h.rclFrame.bottom, file->device_h, file->mm_h)};
    // Comes last because the frame above still reads through file. A metafile with this member set
    // is played by play_metafile_file() instead of from recorded calls.
    metafile->file = std::move(file);
    return static_cast<HENHMETAFILE>(register_object(metafile));
}

// Just loads and checks the bytes. They can be taken out with GetMetaFileBitsEx() and made
// playable by SetWinMetaFileBits(). A file with something in front of the standard header is
// refused.
HMETAFILE GetMetaFileA(LPCSTR path)
{
    auto metafile = std::make_shared<WinMetaFile>();
    if (!read_whole_file(path, metafile->bytes)) {
        SetLastError(2);
        return nullptr;
    }
    if (!wmf_header_ok(Bytes{metafile->bytes.data(), metafile->bytes.size()})) {
        SetLastError(1006);  // ERROR_FILE_INVALID
        return nullptr;
    }
    return static_cast<HMETAFILE>(register_object(metafile));
}

UINT GetMetaFileBitsEx(HMETAFILE handle, UINT size, LPVOID buffer)
{
    auto metafile = find<WinMetaFile>(handle);
    if (!metafile)
        return 0;
    UINT n = static_cast<UINT>(std::min<std::size_t>(metafile->bytes.size(), 0xFFFFFFFFu));
    // A null buffer asks for the size, so a caller can call once to allocate and again to copy.
    if (!buffer)
        return n;
    // Nothing is copied in part: a buffer that is too small gets 0 and is left untouched.
    if (size < n)
        return 0;
    std::memcpy(buffer, metafile->bytes.data(), n);
    return n;
}

BOOL DeleteMetaFile(HMETAFILE handle)
{
    if (!find<WinMetaFile>(handle))
        return FALSE;
    unregister_object(handle);
    return TRUE;
}

// Wraps the Windows metafile as it is, without converting its records; Player plays them when the
// time comes. The header is made up from the picture size and the reference device.
HENHMETAFILE SetWinMetaFileBits(UINT size, const BYTE* bits, HDC reference, const METAFILEPICT* picture)
{
    if (!bits || !wmf_header_ok(Bytes{bits, size})) {
        SetLastError(1006);
        return nullptr;
    }
    DeviceCaps caps = screen_caps();
    if (reference) {
        Dc* ref = find_dc(reference);
        if (!ref) {
            SetLastError(6);  // ERROR_INVALID_HANDLE
            return nullptr;
        }
        caps = ref->caps;
    }
    auto file = std::make_shared<MetafileFile>();
    file->wmf = true;
    // A copy, so the caller may free its buffer once this returns.
    file->bytes.assign(bits, bits + size);
    file->device_w = caps.horzres;
    file->device_h = caps.vertres;
    // Millimetres as GetDeviceCaps(HORZSIZE) gives them.
    file->mm_w = std::max(1, (caps.horzres * 254 + caps.logpixelsx * 5) / (caps.logpixelsx * 10));
    // Pixels * 25.4 / dpi, rounded: 1080 at 96 dpi is 274800 / 960 = 286. At least 1, because it
    // is divided by below.
    file->mm_h = std::max(1, (caps.vertres * 254 + caps.logpixelsy * 5) / (caps.logpixelsy * 10));
    LONG frame_w, frame_h;  // hundredths of a millimetre
    // In these two modes the extents are a size in hundredths of a millimetre. With other modes,
    // or extents that are not positive, the size is taken from the metafile itself.
    if (picture && (picture->mm == MM_ANISOTROPIC || picture->mm == MM_ISOTROPIC) && picture->xExt > 0 &&
        picture->yExt > 0) {
        frame_w = picture->xExt;
        frame_h = picture->yExt;
        // To pixels: an extent of 2540 on a device of 1920 pixels and 508 mm is 96 pixels.
        file->picture_w = frame_w * file->device_w / (file->mm_w * 100);
        file->picture_h = frame_h * file->device_h / (file->mm_h * 100);
    } else {
        double w, h;
        // The window extent is taken as a size in pixels. Without such a record it is 0 x 0, and
        // Player then uses 1 in its place.
        wmf_window_extent(Bytes{bits, size}, w, h);
        file->picture_w = w;
        file->picture_h = h;
        frame_w = static_cast<LONG>(w * file->mm_w * 100 / file->device_w);
        frame_h = static_cast<LONG>(h * file->mm_h * 100 / file->device_h);
    }
    ENHMETAHEADER& h = file->header;
    h.iType = 1;
    h.nSize = sizeof(ENHMETAHEADER);
    // These bounds include their last pixel, hence the minus 1; the frame further down does not.
    h.rclBounds = RECTL{0, 0, static_cast<LONG>(file->picture_w) - 1, static_cast<LONG>(file->picture_h) - 1};
    h.rclFrame = RECTL{0, 0, frame_w, frame_h};
    h.dSignature = kEmfSignature;
    h.nVersion = 0x10000;
    h.nBytes = size;
    h.szlDevice = SIZEL{caps.horzres, caps.vertres};
    h.szlMillimeters = SIZEL{static_cast<LONG>(file->mm_w), static_cast<LONG>(file->mm_h)};
    auto metafile = std::make_shared<EnhMetaFile>();
    metafile->caps = caps;
    metafile->frame = RECT{0, 0, static_cast<LONG>(file->picture_w), static_cast<LONG>(file->picture_h)};
    metafile->file = std::move(file);
    return static_cast<HENHMETAFILE>(register_object(metafile));
}
