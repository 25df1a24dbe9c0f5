/*
 * Shows a popup beside a file dialog with a preview of the chosen project, DXF drawing, picture or
 * text file. The dialogs reach it through hooks: create opens the window, show reads a file and
 * draws it, destroy closes it. One Preview record, reached through pv(), holds the state for the
 * readers, the drawing and the window procedure. A project is read into the preview list while its
 * extents grow, then preview_draw maps these extents onto the window. Drawing goes to a back
 * buffer that WM_PAINT copies out. The window must exist before show has any effect.
 */
#include "app/shell/preview.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string_view>
#include <vector>

#include "annotations/dxfread.h"
#include "app/shell/search.h"
#include "planview/draw/backbuffer.h"
#include "planview/draw/drawmath.h"
#include "planview/bars/opendlg.h"
#include "planview/bars/previewlist.h"
#include "planview/draw/screendraw.h"
#include "planview/draw/viewmap.h"
#include "model/bytes.h"
#include "model/dirs.h"
#include "model/gdiobjects.h"
#include "model/header.h"
#include "model/leconvert.h"
#include "model/points.h"
#include "model/project.h"
#include "model/recfile.h"
#include "model/sections.h"
#include "model/settings.h"
#include "model/winutil.h"
#include "objects/objfile.h"
#include "annotations/planimg.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/paths.h"
#include "platform/user.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* CLASS_NAME = "VANTREL:PREVIEW";
// Characters of a header line that are kept; preview_readheader cuts longer values to this length.
constexpr int HEADER_LINE = 29;
// The chooser's name field and preview box; the search's preview box.
constexpr int OPENDLG_NAME = 101, OPENDLG_PREVIEWBOX = 150, SEARCH_PREVIEWBOX = 113;

struct Preview {
    // Null while no popup is open. The create, show, draw and destroy functions test it first, so
    // on_destroy must clear it.
    HWND hwnd = nullptr;
    HWND parent = nullptr;
    int mode = 0;
    HBITMAP back = nullptr;
    PIXEL_AREA area;        // the pixel area the popup draws into
    int client_bottom = 0;
    // The program's view and plan windows as they were when the popup opened; on_destroy writes
    // them back.
    VIEW_WINDOW saved_view;
    WORLD_WINDOW saved_planview;
    // Nonzero makes preview_draw paint a caption plate instead of a plan; preview_show sets it
    // afresh for the file shown.
    int le_project = 0;
    std::string lines[3];
    // False makes the next grow_extents call start a new box, whatever the four numbers below
    // still hold.
    bool extents_defined = false;
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    HBITMAP image = nullptr;
    // Counts attempts to load a picture, failed ones included.
    int image_loads = 0;
    std::string directory;  // of the last preview shown
    std::string dxf_path;   // the drawing previewed, read again for each drawing
};

// There is one record for the whole program, which is why only one preview can be open at a time.
Preview& pv()
{
    static Preview p;
    return p;
}

// A project is a directory and the modes from OPENDLG_DXF to OPENDLG_TEXT are single files, so
// preview_show uses this to choose its existence test.
bool project_mode(int mode) { return mode < OPENDLG_DXF || mode > OPENDLG_TEXT; }

// The first point after a reset sets both corners, so the origin is not drawn in by the zero
// defaults. With (5,7) and then (2,9) the box becomes 2 to 5 by 7 to 9.
void grow_extents(double x, double y)
{
    Preview& p = pv();
    if (!p.extents_defined) {
        p.xmin = p.xmax = x;
        p.ymin = p.ymax = y;
        p.extents_defined = true;
        return;
    }
    p.xmin = std::min(p.xmin, x);
    p.xmax = std::max(p.xmax, x);
    p.ymin = std::min(p.ymin, y);
    p.ymax = std::max(p.ymax, y);
}

// ---- Reading another project ----

struct ShapePoint {
    // The angle is the value preview_lowarea compares with -1 to find a point without slope.
    double x = 0, y = 0, angle = 0;
};

// A shape file of the other project, open read-only.
class ShapeReader {
public:
    // Opening may fail without any report, so the caller must ask open() before it reads. The
    // layout flag chooses the offsets and record size for all later reads.
    ShapeReader(const std::string& path, bool old_layout) : old_(old_layout)
    {
        fd_ = retry_open(path.c_str(), OPEN_READ);
    }
    ~ShapeReader()
    {
        if (fd_ >= 0)
            retry_close(fd_);
    }
    // The object owns its file descriptor; a copy would close the same one a second time.
    ShapeReader(const ShapeReader&) = delete;
    ShapeReader& operator=(const ShapeReader&) = delete;

    bool open() const { return fd_ >= 0; }
    // The first id of list slot (0 outline, 1 low area); -1 when unreadable.
    int head(int slot) const
    {
        // The two first ids lie side by side as 16-bit little-endian numbers, so slot 0 is at byte
        // 0 and slot 1 at byte 2.
        unsigned char ids[4];
        int at = old_ ? OLDSHP_FIRSTIDS_OFFSET : SHP_FIRSTIDS_OFFSET;
        if (get_file_rec(fd_, 0, 4, at, ids) != 4)
            return -1;
        return le::get_i16(ids, 2 * slot);
    }
    // The chain from id until its end, a read that fails, or an id seen
    // before (a damaged file's chain may run in a circle).
    std::vector<ShapePoint> chain(int id) const
    {
        std::vector<ShapePoint> pts;
        std::set<int> seen;
        const int size = old_ ? OLDSHP_POINT_SIZE : POINT_REC_SIZE;
        const int header = old_ ? OLDSHP_HEADER_SIZE : SHP_HEADER_SIZE;
        // Byte offset, within a point record, of the id of the next point. It differs between the
        // two layouts, while the offsets of x, y and angle below are shared.
        const int next_at = old_ ? 44 : 54;
        std::vector<unsigned char> buf(static_cast<std::size_t>(size));
        // A negative id ends the chain, so the -1 from head() gives an empty list. Ids 5, 7, 5
        // give two points, because the second 5 cannot be inserted again.
        while (id >= 0 && seen.insert(id).second) {
            if (get_file_rec(fd_, id, size, header, buf.data()) != size)
                break;
            ShapePoint p{le::get_f64(buf.data(), 2), le::get_f64(buf.data(), 10), le::get_f64(buf.data(), 26)};
            pts.push_back(p);
            grow_extents(p.x, p.y);
            id = le::get_i16(buf.data(), next_at);
        }
        return pts;
    }

private:
    int fd_ = -1;
    bool old_ = false;
};

PNT2D pnt(const ShapePoint& s) { return PNT2D{s.x, s.y, 0}; }

void add_line(int colour, const ShapePoint& a, const ShapePoint& b)
{
    addto_previewlist(PREVIEW_LINE, colour, pnt(a), pnt(b), PNT2D{});
}

// Turns the outline chain into preview nodes according to the section kind. Polygon kinds are
// closed from the last point to the first; cones and domes use their first three points as centre,
// arc start and arc end. Other kinds add nothing.
void preview_outline(const ShapeReader& shape, char kind)
{
    const COLOR_SETTINGS& c = program_settings().colors;
    std::vector<ShapePoint> pts = shape.chain(shape.head(0));
    switch (kind) {
    case SK_REGULAR:
    case SK_CUTOUT:
    case SK_INTERIOR:
    case SK_DORMER:
    case SK_BARREL:
    case SK_BARREL_DORMER: {
        if (pts.empty())
            return;
        // A barrel's lines alternate, the first in the low-area colour.
        bool barrel = kind == SK_BARREL || kind == SK_BARREL_DORMER;
        int n = 0;
        // The counter moves on only for barrels. Four barrel edges come out as low-area, outline,
        // low-area, outline, the closing edge included.
        auto colour = [&] { return barrel && n++ % 2 == 0 ? c.lowarea : c.outline; };
        for (std::size_t i = 1; i < pts.size(); ++i)
            add_line(colour(), pts[i - 1], pts[i]);
        add_line(colour(), pts.back(), pts.front());
        return;
    }
    case SK_CONE:
    case SK_DOME: {
        if (pts.size() < 3)
            return;
        const ShapePoint &centre = pts[0], &a = pts[1], &b = pts[2];
        // Arc ends within 0.1 of each other on both axes count as a full circle, which gets no
        // lines to its centre. Otherwise the two radii close the sector.
        if (std::fabs(a.x - b.x) > 0.1 || std::fabs(a.y - b.y) > 0.1) {
            add_line(c.outline, a, centre);
            add_line(c.outline, centre, b);
        }
        // The order matters: draw_nodes takes the first two points as the ends of the arc and the
        // third as its centre.
        addto_previewlist(PREVIEW_ARC, c.outline, pnt(a), pnt(b), pnt(centre));
        double r = std::hypot(a.x - centre.x, a.y - centre.y);
        // The chain gave only the centre and two points on the rim, so the box of the whole circle
        // is added. Centre (10,10) with radius 5 adds (5,5) and (15,15).
        grow_extents(centre.x - r, centre.y - r);
        grow_extents(centre.x + r, centre.y + r);
        return;
    }
    default: return;
    }
}

// Each run of the low-area list closed on itself; a line is in the
// null-edge colour when the point it starts from has no slope.
void preview_lowarea(const ShapeReader& shape)
{
    const COLOR_SETTINGS& c = program_settings().colors;
    auto colour = [&](const ShapePoint& from) { return from.angle == -1 ? c.nulledge : c.lowarea; };
    std::vector<ShapePoint> run;
    auto close_run = [&] {
        for (std::size_t i = 1; i < run.size(); ++i)
            add_line(colour(run[i - 1]), run[i - 1], run[i]);
        // The closing line starts at the last point and so takes that point's colour. Points A, B,
        // C give the lines AB, BC and CA.
        if (!run.empty())
            add_line(colour(run.back()), run.back(), run.front());
        run.clear();
    };
    for (const ShapePoint& p : shape.chain(shape.head(1))) {
        // A separator point only ends a run and is never drawn. Two in a row do no harm, since
        // closing an empty run adds nothing.
        if (p.x == SEPARATOR_X)
            close_run();
        else
            run.push_back(p);
    }
    // The last run has no separator after it, so it must be closed here or its lines would be
    // lost.
    close_run();
}

// The other project's section records (FILE00.SEC, read-only) until a
// read fails; deleted records are passed over.
std::vector<SECT_REC> readin_previewsec(int fd)
{
    std::vector<SECT_REC> list;
    unsigned char buf[SECT_REC_SIZE];
    for (int i = 0; get_file_rec(fd, i, SECT_REC_SIZE, SEC_FILE_HEADER, buf) == SECT_REC_SIZE; ++i) {
        SECT_REC rec = unpack_sect_rec(buf);
        if (!rec.deleted())
            list.push_back(rec);
    }
    return list;
}

// ---- Drawing ----

struct DcScope {
    // Holds the preview's memory DC for one drawing pass and releases it under the same tag at the
    // end of the scope, early returns included. The DC can be null, so users test it before
    // drawing.
    HDC dc = nullptr;
    int tag = 0;
    DcScope(int t) : dc(init_mem_hdc(HDC_FILEPREVIEW, t)), tag(t) {}
    ~DcScope() { release_mem_hdc(dc, HDC_FILEPREVIEW, tag); }
};

RECT client_rect()
{
    RECT c{};
    GetClientRect(pv().hwnd, &c);
    return c;
}

// The back buffer opened and its client area filled white.
struct WhitePage : DcScope {
    // Set after the base class has obtained the DC and before the constructor body fills with it.
    // Users lay out their page by the same rectangle.
    RECT c = client_rect();
    explicit WhitePage(int t) : DcScope(t)
    {
        if (dc)
            FillRect(dc, &c, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
};

// Pen and brush share one colour, so the rectangle shows no border. The earlier objects are
// selected back in reverse order.
void fill(HDC dc, const RECT& r, int colour)
{
    HGDIOBJ old_pen = SelectObject(dc, thin_pen(colour));
    HGDIOBJ old_brush = SelectObject(dc, color_brush(colour));
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
}

// Both results are at least 1, because show_text divides by them.
int text_height(HDC dc, HFONT font, int* average_width = nullptr)
{
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    if (average_width)
        *average_width = std::max<int>(1, tm.tmAveCharWidth);
    return std::max<int>(1, tm.tmHeight);
}

// Leaves its last pen selected in the DC, so the caller must save the old pen and put it back.
void draw_nodes(HDC dc)
{
    for (const PREVIEW_NODE& n : preview_nodes()) {
        SelectObject(dc, thin_pen(n.colour));
        if (n.kind == PREVIEW_ARC) {
            double radius = std::hypot(n.p[0].x - n.p[2].x, n.p[0].y - n.p[2].y);
            draw_arc(dc, n.p[2].x, n.p[2].y, radius, vector_angle(n.p[2], n.p[0]), vector_angle(n.p[2], n.p[1]));
        } else {
            world_moveto(dc, n.p[0].x, n.p[0].y);
            world_lineto(dc, n.p[1].x, n.p[1].y);
        }
    }
}

// Directory and name are joined as they stand, so the directory must already end in a separator.
// The letter case need not match the disk, since preview_show resolves the path afterwards.
std::string shown_path(const char* directory, const char* name, int mode)
{
    std::string base = std::string(directory) + name;
    switch (mode) {
    case OPENDLG_DXF: return base + ".DXF";
    case OPENDLG_GRAPHIC: return base + to_upper(chooser_extension(OPENDLG_GRAPHIC));
    case OPENDLG_REPORT:
    case OPENDLG_TEXT: return base + ".TXT";
    default: return base + ".DIR";
    }
}

// The page is whitened before the file is looked at, so a missing or unreadable file leaves a
// blank page and not the previous text.
void show_text(const std::string& path, bool exists)
{
    WhitePage page(98);
    if (!page.dc || !exists)
        return;
    HDC dc = page.dc;
    const RECT& c = page.c;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return;
    int avg = 1;
    int ch = text_height(dc, fixed_font(), &avg);
    // The 10 pixels are a margin of 5 on both sides. A client 410 wide with characters 8 wide
    // gives 50 columns; a tiny window gives 0, not a negative count.
    int columns = std::max(0, (c.right - 10) / avg);
    int rows = std::max(0, (c.bottom - 10) / ch);
    HGDIOBJ old_font = SelectObject(dc, fixed_font());
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    int row = 0;
    for (const std::string& line : preview_textlines(in, columns, rows)) {
        RECT box{5, 5 + row * ch, c.right - 5, 5 + (row + 1) * ch};
        DrawTextA(dc, line.c_str(), static_cast<int>(line.size()), &box, DT_SINGLELINE | DT_NOPREFIX);
        ++row;
    }
    SelectObject(dc, old_font);
}

void show_picture(const std::string& path, bool exists, int resized)
{
    Preview& p = pv();
    WhitePage page(99);
    if (!page.dc || !exists)
        return;
    HDC dc = page.dc;
    const RECT& c = page.c;
    // After a resize the picture already in memory is scaled again, which saves reading the file
    // for each step of a drag.
    if (!resized)
        preview_loadimage(dc, path);
    if (!p.image)
        return;
    BITMAP bm{};
    GetObjectA(p.image, sizeof bm, &bm);
    double f = 1.0;
    // The smaller ratio keeps the whole picture visible in proportion. A 400 by 200 bitmap in a
    // 200 by 200 client gets min(0.5, 1) and is drawn 200 by 100 at the top left; small pictures
    // are enlarged.
    if (bm.bmWidth > 0 && bm.bmHeight > 0)
        f = std::min(static_cast<double>(c.right) / bm.bmWidth, static_cast<double>(c.bottom) / bm.bmHeight);
    HDC src = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(src, p.image);
    int old_mode = SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, 0, 0, static_cast<int>(bm.bmWidth * f), static_cast<int>(bm.bmHeight * f), src, 0, 0, bm.bmWidth,
               bm.bmHeight, SRCCOPY);
    SetStretchBltMode(dc, old_mode);
    // The bitmap must leave the DC before it can be deleted later, since GDI does not delete a
    // selected bitmap.
    SelectObject(src, old);
    DeleteDC(src);
}

void make_back(HWND hwnd, int width, int height)
{
    Preview& p = pv();
    HBITMAP fresh = create_filled_bitmap(hwnd, width, height, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // The drawing surface moves to the new bitmap first; only then may the old one be deleted.
    set_backbuffer_surface(HDC_FILEPREVIEW, hwnd, fresh);
    if (p.back)
        DeleteObject(p.back);
    p.back = fresh;
}

void on_create(HWND hwnd)
{
    Preview& p = pv();
    p.hwnd = hwnd;
    // A small buffer to start with, so that a surface exists at once; on_size replaces it with one
    // of the client's size.
    make_back(hwnd, 10, 10);
    p.saved_view = view_window();
    p.saved_planview = planview_window();
    p.dxf_path.clear();
    p.le_project = 0;
    preview_freeimage();
}

void on_destroy(HWND hwnd)
{
    Preview& p = pv();
    // The surface is detached before its bitmap is deleted, the same order as in make_back.
    set_backbuffer_surface(HDC_FILEPREVIEW, nullptr, nullptr);
    if (p.back)
        DeleteObject(p.back);
    p.back = nullptr;
    p.dxf_path.clear();
    free_previewlist();
    view_window() = p.saved_view;
    planview_window() = p.saved_planview;
    RECT r{};
    // The window's last place and size go into the settings, where the next preview_create finds
    // them.
    if (GetWindowRect(hwnd, &r)) {
        WINDOW_SETTINGS& w = program_settings().windows;
        w.preview_x = r.left;
        w.preview_y = r.top;
        w.preview_width = r.right - r.left;
        w.preview_height = r.bottom - r.top;
    }
    preview_freeimage();
    p.hwnd = nullptr;
    p.parent = nullptr;
}

void on_size(HWND hwnd, int width, int height)
{
    Preview& p = pv();
    // A client of zero size still gets a bitmap of one pixel.
    make_back(hwnd, std::max(width, 1), std::max(height, 1));
    // The area's right and bottom are the last pixels inside: a client of 300 by 200 gives 0,0 to
    // 299,199.
    p.area = PIXEL_AREA{0, 0, width - 1, height - 1};
    p.client_bottom = p.area.bottom;
    // Picture and text pages keep no file name, so the name is read again from the dialog's field.
    // Projects and drawings can be redrawn from what the Preview record and the list hold.
    if (p.mode >= OPENDLG_GRAPHIC && p.mode <= OPENDLG_TEXT) {
        char name[256] = {};
        GetDlgItemTextA(p.parent, OPENDLG_NAME, name, sizeof name);
        preview_show(project_state().chosen_dir.c_str(), name, 1);
    } else {
        preview_draw();
    }
}

}  // namespace

// ---- Reading ----

std::vector<std::string> preview_textlines(std::istream& in, int columns, int rows)
{
    std::vector<std::string> lines;
    std::string line;
    bool pending = false;
    int b;
    // The row count is tested before a byte is read, so zero rows reads nothing. A byte of 255
    // ends the text just as the end of the file does.
    while (static_cast<int>(lines.size()) < rows && (b = in.get()) != EOF && b != 255) {
        if (b == '\n') {
            lines.push_back(std::move(line));
            // A string that was moved from has no promised content, so it is cleared before reuse.
            line.clear();
            pending = false;
        } else if (b != '\r') {
            // A long line is cut; the rest of it up to its end is skipped.
            if (static_cast<int>(line.size()) < columns)
                line += static_cast<char>(b);
            pending = true;
        }
    }
    // Keeps a last line that has no newline. With 3 columns and 2 rows, "abcdef", a line end and
    // "x" give "abc" and "x".
    if (pending && static_cast<int>(lines.size()) < rows)
        lines.push_back(std::move(line));
    return lines;
}

void preview_readheader(const std::string& project_path)
{
    Preview& p = pv();
    for (std::string& l : p.lines)
        l.clear();
    int fd = retry_open(resolve_ci(path_join(project_path, "MULT.HDR")).c_str(), OPEN_READ);
    if (fd < 0)
        return;
    unsigned char buf[HDR_REC_SIZE];
    for (int i = 0; i < 3; ++i) {
        if (get_file_rec(fd, 4 + i, HDR_REC_SIZE, HDR_FILE_HEADER, buf, RECOPT_HDR) != HDR_REC_SIZE)
            continue;
        HDR_REC rec = unpack_hdr_rec(buf);
        if (rec.state != HDR_STALE)
            p.lines[i] = std::string(rec.value).substr(0, HEADER_LINE);
    }
    retry_close(fd);
}

// Adds nodes and extents to what is already there, so the caller must empty the list and reset the
// extents first. A project without a readable section file still gets its objects.
void preview_readproject(const std::string& project_path)
{
    Preview& p = pv();
    int fd = retry_open(resolve_ci(path_join(project_path, "FILE00.SEC")).c_str(), OPEN_READ);
    if (fd >= 0) {
        for (const SECT_REC& rec : readin_previewsec(fd)) {
            if (iequals(rec.name, "PROJECT") || !is_shape_file_name(rec.shape_name))
                continue;
            // The shape's name tells the layout: one that starts with FILE, in either case, is
            // read with the old offsets and record size.
            bool old_layout = iequals(std::string_view(rec.shape_name).substr(0, 4), "FILE");
            ShapeReader shape(resolve_ci(path_join(project_path, std::string(rec.shape_name) + ".SHP")), old_layout);
            if (!shape.open())
                continue;
            preview_outline(shape, rec.kind);
            if (rec.kind == SK_REGULAR || rec.kind == SK_DORMER)
                preview_lowarea(shape);
        }
        retry_close(fd);
    }
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    // The box counts only when the call returns 1; otherwise its zeros would pull the origin into
    // the extents.
    if (readin_previewobjects(project_path.c_str(), xmin, ymin, xmax, ymax) == 1) {
        grow_extents(xmin, ymin);
        grow_extents(xmax, ymax);
    }
    (void)p;
}

void preview_loadimage(HDC hdc, const std::string& path)
{
    Preview& p = pv();
    // The old picture goes first, so a failed load leaves none and show_picture then stops at a
    // white page.
    preview_freeimage();
    HBITMAP bitmap = nullptr;
    ++p.image_loads;
    if (image_read(path.c_str(), hdc, &bitmap) == 1 && bitmap)
        p.image = bitmap;
}

void preview_freeimage()
{
    Preview& p = pv();
    if (p.image)
        DeleteObject(p.image);
    // Cleared so that a second call, as at creation and destruction, does not delete the handle
    // twice.
    p.image = nullptr;
}

// Redraws a project or drawing from the kept state without reading the project again; a DXF file
// is read anew from its path. It paints the background, then the header strip, then the plan in
// the space left above.
void preview_draw()
{
    Preview& p = pv();
    if (!p.hwnd)
        return;
    DcScope scope(97);
    if (!scope.dc)
        return;
    HDC dc = scope.dc;
    const PROGRAM_SETTINGS& s = program_settings();
    RECT c = client_rect();
    PIXEL_AREA area{0, 0, c.right - 1, c.bottom - 1};
    fill(dc, c, s.colors.screen);
    if (p.le_project) {
        fill(dc, c, CI_LIGHTGRAY);
        HGDIOBJ old = SelectObject(dc, standard_font());
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 0));
        RECT box = c;
        DrawTextA(dc, "Vantrel LE Project", -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(dc, old);
        return;
    }
    if (p.mode != OPENDLG_DXF) {
        int n = 0;
        for (const std::string& l : p.lines)
            n += l.empty() ? 0 : 1;
        if (n > 0) {
            int ch = text_height(dc, standard_font());
            // Room for n lines with 5 pixels between and around them. With a bottom of 300, text
            // 16 high and two lines, the strip starts at 300 - 42 - 5 = 253 and the lines at 258
            // and 279.
            area.bottom = c.bottom - n * (ch + 5) - 5;
            RECT strip{0, area.bottom, c.right, c.bottom};
            // The strip is light gray, or white where the screen colour is light gray already, so
            // it stands out from the plan.
            fill(dc, strip, s.colors.screen == CI_LIGHTGRAY ? CI_WHITE : CI_LIGHTGRAY);
            HGDIOBJ old = SelectObject(dc, standard_font());
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, RGB(0, 0, 0));
            UINT align = SetTextAlign(dc, TA_LEFT | TA_TOP);
            int i = 0;
            for (const std::string& l : p.lines) {
                // Empty lines take no room: the position counts only the lines drawn, matching the
                // n that sized the strip.
                if (l.empty())
                    continue;
                TextOutA(dc, 5, strip.top + 5 + i * (ch + 5), l.c_str(), static_cast<int>(l.size()));
                ++i;
            }
            SetTextAlign(dc, align);
            SelectObject(dc, old);
        }
    }
    p.area = area;
    // A low window can be used up by the header strip; no mapping is set for an area without width
    // or height.
    if (area.right <= area.left || area.bottom <= area.top)
        return;
    if (p.mode == OPENDLG_DXF) {
        if (p.dxf_path.empty())
            return;
        const VIEW_WINDOW saved = view_window();
        set_pixelarea(area.left, area.top, area.right, area.bottom);
        draw_dxfpreview(dc, p.dxf_path);
        view_window() = saved;
        return;
    }
    if (preview_nodes().empty() || !p.extents_defined)
        return;
    // The preview's own mapping, the program's put back afterwards.
    const VIEW_WINDOW saved = view_window();
    set_pixelarea(area.left, area.top, area.right, area.bottom);
    // A margin of a tenth of the longer side. Extents of 0 to 100 by 0 to 40 give 10, so the
    // window runs from -10 to 110 by -10 to 50 before the shift. The shift moves all four sides
    // alike and leaves the size as it is.
    double m = std::max(p.xmax - p.xmin, p.ymax - p.ymin) / 10.0;
    double xmin = p.xmin - m + PREVIEW_SHIFT, ymin = p.ymin - m + PREVIEW_SHIFT;
    double xmax = p.xmax + m + PREVIEW_SHIFT, ymax = p.ymax + m + PREVIEW_SHIFT;
    fixaspect(xmax, ymax, xmin, ymin, 1);
    // Both calls take the upper corner first and the lower one second.
    set_worldwindow(xmax, ymax, xmin, ymin);
    HGDIOBJ old_pen = SelectObject(dc, thin_pen(CI_BLACK));
    draw_nodes(dc);
    SelectObject(dc, old_pen);
    view_window() = saved;
}

// Shows the named file in the mode the window was created with. An empty name or a missing file
// clears the preview and its caption. The resized flag matters only to pictures, which are then
// not loaded again.
void preview_show(const char* directory, const char* name, int resized)
{
    Preview& p = pv();
    if (!p.hwnd)
        return;
    p.le_project = 0;
    for (std::string& l : p.lines)
        l.clear();
    std::string path;
    bool exists = false;
    if (directory && name && *name) {
        p.directory = directory;
        path = resolve_ci(shown_path(directory, name, p.mode));
        std::error_code ec;
        // The error code form is used so that an unreadable path counts as missing and throws
        // nothing.
        exists = project_mode(p.mode) ? fs::is_directory(path, ec) : fs::is_regular_file(path, ec);
    }
    // The joined string is a temporary, which lives until the call has returned, so its pointer is
    // valid for the call.
    SetWindowTextA(p.hwnd, exists ? (std::string("Preview: ") + name).c_str() : "Preview:");
    switch (p.mode) {
    case OPENDLG_DXF:
        p.dxf_path = exists ? path : std::string();
        preview_draw();
        break;
    case OPENDLG_GRAPHIC: show_picture(path, exists, resized); break;
    case OPENDLG_REPORT:
    case OPENDLG_TEXT: show_text(path, exists); break;
    default:
        // The list and extents are emptied even when the project is missing, because reading only
        // adds to them and the old plan would otherwise remain.
        free_previewlist();
        p.extents_defined = false;
        p.le_project = exists ? is_le_project(path) : 0;
        if (exists && !p.le_project) {
            preview_readheader(path);
            preview_readproject(path);
        }
        preview_draw();
        break;
    }
}

LRESULT PreviewWndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    Preview& p = pv();
    switch (msg) {
    case WM_CREATE: on_create(hwnd); return 0;
    case WM_DESTROY: on_destroy(hwnd); return 0;
    // The casts to short read the two halves of the parameter as signed 16-bit sizes.
    case WM_SIZE: on_size(hwnd, static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))); return 0;
    case WM_PAINT: paint_backbuffer(hwnd, p.back, HDC_FILEPREVIEW); return 0;
    // Reports the background as erased; the buffer is copied over it in WM_PAINT, so erasing would
    // only cause flicker.
    case WM_ERASEBKGND: return 1;
    case WM_CLOSE:
        // Closing by the user also unticks the preview box of the owning dialog and turns the
        // setting off. preview_destroy does neither, so a preview closed that way keeps its
        // setting.
        CheckDlgButton(p.parent, is_search_dlg(p.parent) ? SEARCH_PREVIEWBOX : OPENDLG_PREVIEWBOX, BST_UNCHECKED);
        program_settings().windows.preview_show = 0;
        DestroyWindow(hwnd);
        return 0;
    default: return DefWindowProcA(hwnd, msg, wparam, lparam);
    }
}

void preview_create(HWND parent, int mode)
{
    Preview& p = pv();
    // An open preview stays as it is, with its old parent and mode; it must be destroyed before
    // another mode can be shown.
    if (p.hwnd)
        return;
    // Set before the window is created, because on_size reads both.
    p.parent = parent;
    p.mode = mode;
    const WINDOW_SETTINGS& w = program_settings().windows;
    int x = w.preview_x, y = w.preview_y;
    int width = std::max(w.preview_width, 40), height = std::max(w.preview_height, 40);
    RECT work{}, owner{};
    get_workarea(work);
    if (x == 0 && y == 0 && parent && GetWindowRect(parent, &owner)) {
        // Never placed yet: beside the dialog, as tall as it, on the side
        // with room; wide enough for its caption and a plan.
        height = std::max<int>(height, owner.bottom - owner.top);
        width = std::max(width, height * 3 / 4);
        x = owner.right + 4;
        if (work.right > work.left) {
            // Never over the dialog: narrower when neither side has room.
            const int right_room = work.right - (owner.right + 4), left_room = owner.left - 4 - work.left;
            // With a work area 0 to 1000 wide and a dialog from 200 to 750, the rooms are 246 and
            // 196. A width of 300 fits neither, so it becomes 246 and the window stays on the
            // right.
            if (width > right_room && width > left_room)
                width = std::max({right_room, left_room, 100});
            if (width > right_room && width <= left_room)
                x = owner.left - 4 - width;
        }
        y = owner.top;
    }
    if (work.right > work.left && work.bottom > work.top) {
        width = std::min<int>(width, work.right - work.left);
        height = std::min<int>(height, work.bottom - work.top);
    }
    fit_to_workarea(x, y, width, height);
    HWND hwnd = CreateWindowExA(0, CLASS_NAME, "", WS_POPUP | WS_BORDER | WS_SYSMENU | WS_DLGFRAME | WS_THICKFRAME,
                                x, y, width, height, parent, nullptr, nullptr, nullptr);
    if (!hwnd)
        return;
    RECT c{};
    GetClientRect(hwnd, &c);
    // Brings the buffer from its first small size to the client's and draws once before the window
    // is visible. A picture is not loaded here, since on_size asks for a resize; it waits for
    // preview_show.
    on_size(hwnd, c.right, c.bottom);
    // Shown without activation, so the keyboard focus stays in the dialog.
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
}

void preview_destroy()
{
    // DestroyWindow runs on_destroy before it returns and that clears the handle, so a second call
    // does nothing.
    if (pv().hwnd)
        DestroyWindow(pv().hwnd);
}

void register_preview_class()
{
    WNDCLASSA wc{};
    // The class is registered only when it is not there yet, so the function may be called again;
    // the hooks are simply set once more.
    if (!GetClassInfoA(nullptr, CLASS_NAME, &wc)) {
        wc.lpfnWndProc = PreviewWndProc;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.hIcon = LoadIconA(nullptr, "ICON_VANTREL");
        wc.hbrBackground = nullptr;
        wc.lpszClassName = CLASS_NAME;
        RegisterClassA(&wc);
    }
    FILEPREVIEW_HOOKS& h = filepreview_hooks();
    h.create = preview_create;
    h.show = preview_show;
    h.destroy = preview_destroy;
}

// Gives the state as it is at the call. The picture is reported only as present or not, so its
// handle stays with the preview.
PREVIEW_STATE_VIEW preview_state()
{
    const Preview& p = pv();
    PREVIEW_STATE_VIEW v;
    v.window = p.hwnd;
    v.mode = p.mode;
    v.le_project = p.le_project;
    for (int i = 0; i < 3; ++i)
        v.lines[i] = p.lines[i];
    v.extents_defined = p.extents_defined;
    v.xmin = p.xmin;
    v.ymin = p.ymin;
    v.xmax = p.xmax;
    v.ymax = p.ymax;
    v.has_image = p.image != nullptr;
    v.image_loads = p.image_loads;
    return v;
}
