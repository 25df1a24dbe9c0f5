// Recorded pages into PDF through cairo: a VectorSink draws paths, glyph
// runs (in the screen's FreeType face, through cairo-ft) and images.
#include "platform/print/pdf.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/print/lazy_cairo.h"

#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <mutex>

namespace print {
namespace {

// COLORREF channels run 0 to 255 and cairo's 0 to 1, so 128 becomes about 0.502. The colour is
// opaque.
void set_colour(cairo_t* cr, COLORREF c)
{
    cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

FT_Library ft_library()
{
    // Initialised once, at the first call. If FreeType fails to start, the null stays and
    // open_face returns null from then on. The library is not shut down, because faces made from
    // it are released at times that cairo decides.
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        return FT_Init_FreeType(&l) == 0 ? l : nullptr;
    }();
    return lib;
}

// Cairo identifies user data by the address of its key, not by its contents, so this must stay one
// object with static storage.
const cairo_user_data_key_t kFaceKey{};

// A cairo face for a font file, owning its FreeType face.
cairo_font_face_t* open_face(const std::string& file, int index)
{
    // Opening a face changes the shared FT_Library, which FreeType does not lock itself, so
    // openings take turns.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    FT_Face face = nullptr;
    if (!ft_library() || FT_New_Face(ft_library(), file.c_str(), index, &face) != 0)
        return nullptr;
    cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(face, FT_LOAD_NO_HINTING);
    // Cairo does not take ownership of the FT_Face, yet may use it for as long as the font face is
    // referenced, even after this program's own reference is dropped. Attaching it as user data
    // makes FT_Done_Face run when the last reference goes. If attaching fails, no such callback
    // exists, so the cairo face is destroyed first and the FT_Face is then closed by hand.
    if (cairo_font_face_set_user_data(cf, &kFaceKey, face, [](void* f) { FT_Done_Face(static_cast<FT_Face>(f)); }) !=
        CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(cf);
        FT_Done_Face(face);
        return nullptr;
    }
    return cf;
}

// Encodes one, two or three bytes, enough for characters up to U+FFFF. The caller passes what
// cp1252_to_unicode returns: é (U+00E9) becomes C3 A9, and the euro sign (U+20AC) becomes E2 82
// AC.
void append_utf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// A hatch brush's cell as a repeating pattern, `cell` device pixels wide.
cairo_pattern_t* hatch_pattern(const gdi::VectorFill& fill)
{
    const int n = 8;
    // A new ARGB32 surface is transparent, so pixels without ink let through the background that
    // path() may have filled first.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, n, n);
    cairo_t* c = cairo_create(s);
    cairo_set_source_rgba(c, GetRValue(fill.colour) / 255.0, GetGValue(fill.colour) / 255.0,
                          GetBValue(fill.colour) / 255.0, 1.0);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // The lines lie on the last row, the last column and the two diagonals of the 8 by 8
            // cell, so they join up when the cell repeats. The f diagonal falls to the right, the
            // b diagonal rises to the right. A hatch value not listed leaves the cell empty.
            bool h = y == n - 1, v = x == n - 1, f = x == y, b = x + y == n - 1, ink = false;
            switch (fill.hatch) {
            case HS_HORIZONTAL: ink = h; break;
            case HS_VERTICAL: ink = v; break;
            case HS_FDIAGONAL: ink = f; break;
            case HS_BDIAGONAL: ink = b; break;
            case HS_CROSS: ink = h || v; break;
            case HS_DIAGCROSS: ink = f || b; break;
            }
            if (ink)
                cairo_rectangle(c, x, y, 1, 1);
        }
    cairo_fill(c);
    cairo_destroy(c);
    cairo_pattern_t* p = cairo_pattern_create_for_surface(s);
    // The pattern holds its own reference to the surface, so this one can go.
    cairo_surface_destroy(s);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(p, CAIRO_FILTER_NEAREST);
    cairo_matrix_t m;
    // A pattern's matrix maps the page to the pattern, not the other way round, hence cell pixels
    // divided by device pixels: with a hatch_cell of 8 the factor is 1. Repetition starts from the
    // page's origin rather than the shape's, so the hatches of neighbouring shapes line up.
    cairo_matrix_init_scale(&m, n / fill.hatch_cell, n / fill.hatch_cell);
    cairo_pattern_set_matrix(p, &m);
    return p;
}

// Turns each drawing call into cairo operations on one page's context. The only state carried from
// call to call is the clip, which holds one cairo_save open while set, and the cache of font
// faces. Colours, line settings and fonts are set afresh by each call that uses them, so the
// restore in clip() loses nothing that a later call needs.
class CairoSink : public gdi::VectorSink {
public:
    explicit CairoSink(cairo_t* cr) : cr_(cr) {}
    ~CairoSink() override
    {
        // Balances the save that clip() left open. The cairo context must therefore still exist
        // when the sink is destroyed.
        if (clip_)
            cairo_restore(cr_);
        for (auto& [key, face] : faces_)
            if (face)
                cairo_font_face_destroy(face);
    }

    void path(const gdi::VectorPath& path, const gdi::VectorFill* fill, const gdi::VectorStroke* stroke) override
    {
        // Builds the path once, then paints it up to three times or more with the preserving
        // calls: background, fill or hatch, gaps, dashes. The stroke comes last so that it covers
        // the edge of the fill.
        cairo_new_path(cr_);
        for (const auto& op : path.ops) {
            switch (op.kind) {
            case gdi::VectorPath::Op::Move: cairo_move_to(cr_, op.x, op.y); break;
            case gdi::VectorPath::Op::Line: cairo_line_to(cr_, op.x, op.y); break;
            case gdi::VectorPath::Op::Close: cairo_close_path(cr_); break;
            case gdi::VectorPath::Op::Arc:
                // Scaling by a zero radius would give cairo a matrix it cannot invert and put the
                // whole context into an error state. A flat arc is drawn as straight lines to its
                // start and end points instead.
                if (op.rx <= 0 || op.ry <= 0) {
                    cairo_line_to(cr_, op.cx + op.rx * std::cos(op.start), op.cy - op.ry * std::sin(op.start));
                    cairo_line_to(cr_, op.cx + op.rx * std::cos(op.start + op.sweep),
                                  op.cy - op.ry * std::sin(op.start + op.sweep));
                    break;
                }
                // The ellipse is a unit circle under a scale. Cairo stores path points already
                // transformed and cairo_restore does not undo the path, so the arc stays while the
                // scale goes; a stroke made under that scale would have uneven width. An arc with
                // start 0 and a sweep of a quarter turn runs from (cx + rx, cy) up to (cx, cy -
                // ry).
                cairo_save(cr_);
                cairo_translate(cr_, op.cx, op.cy);
                cairo_scale(cr_, op.rx, op.ry);
                // Counter-clockwise on the screen is the negative direction of
                // cairo's y-down angles.
                cairo_arc_negative(cr_, 0, 0, 1, -op.start, -(op.start + op.sweep));
                cairo_restore(cr_);
                break;
            }
        }
        if (fill) {
            cairo_set_fill_rule(cr_, fill->even_odd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
            if (fill->hatch >= 0) {
                // An opaque hatch paints its background colour over the whole shape first; without
                // a background, what is already on the page shows between the lines.
                if (fill->background) {
                    set_colour(cr_, *fill->background);
                    cairo_fill_preserve(cr_);
                }
                cairo_pattern_t* p = hatch_pattern(*fill);
                cairo_set_source(cr_, p);
                cairo_fill_preserve(cr_);
                cairo_pattern_destroy(p);
            } else {
                set_colour(cr_, fill->colour);
                cairo_fill_preserve(cr_);
            }
        }
        if (stroke) {
            cairo_set_line_width(cr_, stroke->width);
            cairo_set_line_cap(cr_, stroke->round ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
            cairo_set_line_join(cr_, stroke->round ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
            // Coloured gaps are made by stroking the whole outline solid in the gap colour, then
            // laying the dashes over it.
            if (stroke->gaps) {
                cairo_set_dash(cr_, nullptr, 0, 0);
                set_colour(cr_, *stroke->gaps);
                cairo_stroke_preserve(cr_);
            }
            // An empty dash list means a solid line to cairo, so plain pens take this same route.
            cairo_set_dash(cr_, stroke->dashes.data(), static_cast<int>(stroke->dashes.size()), 0);
            set_colour(cr_, stroke->colour);
            cairo_stroke_preserve(cr_);
            cairo_set_dash(cr_, nullptr, 0, 0);
        }
        cairo_new_path(cr_);
    }

    // A clip rectangle lies within the page's own (the printable area):
    // the state before it is saved, and restored when it changes.
    void clip(const std::optional<RECT>& rect) override
    {
        auto same = [](const RECT& a, const RECT& b) {
            return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
        };
        // Setting the same clip again, or none when none is set, does nothing, which avoids
        // needless saves and restores in the PDF.
        if (rect.has_value() == clip_.has_value() && (!rect || same(*rect, *clip_)))
            return;
        // Cairo can only shrink a clip, so changing to a different rectangle first needs the
        // restore back to the printable area. A value in clip_ always stands for exactly one open
        // save.
        if (clip_)
            cairo_restore(cr_);
        clip_ = rect;
        if (!rect)
            return;
        cairo_save(cr_);
        cairo_rectangle(cr_, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
        cairo_clip(cr_);
    }

    void text(const gdi::VectorGlyphRun& run) override
    {
        if (!run.font || run.text.empty())
            return;
        cairo_font_face_t* face = face_for(*run.font);
        if (!face)
            return;
        cairo_save(cr_);
        if (run.clip) {
            cairo_rectangle(cr_, run.clip->left, run.clip->top, run.clip->right - run.clip->left,
                            run.clip->bottom - run.clip->top);
            cairo_clip(cr_);
        }
        cairo_set_font_face(cr_, face);
        cairo_matrix_t m;
        // Cairo applies the scale to the glyph first and the rotation after it, so x_em and em
        // stretch along the letter's own axes. The angle is negated because y grows downwards here
        // and a positive angle turns the text counter-clockwise.
        cairo_matrix_init_rotate(&m, -run.angle);
        cairo_matrix_scale(&m, run.font->x_em, run.font->em);
        cairo_set_font_matrix(cr_, &m);
        // Hinting would fit outlines and advances to a pixel grid, which a PDF that is scaled
        // freely does not have.
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_set_font_options(cr_, options);
        cairo_font_options_destroy(options);
        set_colour(cr_, run.colour);

        // Each glyph where the screen put it; its character as its text.
        std::vector<cairo_glyph_t> glyphs;
        std::vector<cairo_text_cluster_t> clusters;
        std::string utf8;
        // The unit vector along the baseline. With an angle of a quarter turn it is (0, -1), so a
        // glyph with offset 100 lands 100 pixels above the run's start. The offsets need an entry
        // for every character of the text.
        double ux = std::cos(run.angle), uy = -std::sin(run.angle);
        cairo_scaled_font_t* scaled = cairo_get_scaled_font(cr_);
        // The FreeType face is locked only to look up glyph numbers and is given back before cairo
        // draws with the same font. If it cannot be locked, every glyph gets index 0, the font's
        // missing-glyph shape, as does a character that the font lacks.
        FT_Face ft = cairo_ft_scaled_font_lock_face(scaled);
        for (std::size_t i = 0; i < run.text.size(); ++i) {
            char32_t c = gdi::cp1252_to_unicode(static_cast<unsigned char>(run.text[i]));
            std::size_t before = utf8.size();
            append_utf8(utf8, c);
            cairo_glyph_t g;
            g.index = ft ? FT_Get_Char_Index(ft, c) : 0;
            g.x = run.x + run.offsets[i] * ux;
            g.y = run.y + run.offsets[i] * uy;
            glyphs.push_back(g);
            // One cluster ties one character's bytes to one glyph, which lets a PDF reader select
            // and search the text. The clusters must add up to the whole string and all glyphs, or
            // cairo reports an error: "a" and a euro sign give byte counts 1 and 3, for 4 bytes
            // and 2 glyphs.
            clusters.push_back(cairo_text_cluster_t{static_cast<int>(utf8.size() - before), 1});
        }
        if (ft)
            cairo_ft_scaled_font_unlock_face(scaled);
        cairo_show_text_glyphs(cr_, utf8.data(), static_cast<int>(utf8.size()), glyphs.data(),
                               static_cast<int>(glyphs.size()), clusters.data(), static_cast<int>(clusters.size()),
                               cairo_text_cluster_flags_t{});
        cairo_restore(cr_);
    }

    void image(const gdi::VectorImage& image) override
    {
        const gdi::Surface& px = image.pixels;
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, px.width, px.height);
        if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(s);
            return;
        }
        // Cairo must finish its own drawing before the pixels are written directly, and must be
        // told afterwards that they changed.
        cairo_surface_flush(s);
        unsigned char* data = cairo_image_surface_get_data(s);
        int stride = cairo_image_surface_get_stride(s);
        // Rows are copied one at a time because cairo chooses the stride of its surface.
        // CAIRO_FORMAT_RGB24 takes four bytes a pixel and ignores the top one.
        for (int y = 0; y < px.height; ++y)
            std::memcpy(data + static_cast<std::ptrdiff_t>(y) * stride, &px.pixels[static_cast<std::size_t>(y) * px.width],
                        static_cast<std::size_t>(px.width) * 4);
        cairo_surface_mark_dirty(s);
        cairo_save(cr_);
        cairo_translate(cr_, image.x, image.y);
        // The clip is set before any mirroring and is needed because the padded source below
        // extends without end: cairo_paint would otherwise cover the page.
        cairo_rectangle(cr_, 0, 0, image.width, image.height);
        cairo_clip(cr_);
        if (image.mirror_x) {
            // Moving to the right edge and then flipping keeps the image in its rectangle: x = 0
            // lands at the width, and x = width at 0.
            cairo_translate(cr_, image.width, 0);
            cairo_scale(cr_, -1, 1);
        }
        if (image.mirror_y) {
            cairo_translate(cr_, 0, image.height);
            cairo_scale(cr_, 1, -1);
        }
        // From here one unit is one image pixel; 200 pixels shown 400 wide give a scale of 2.
        cairo_scale(cr_, image.width / px.width, image.height / px.height);
        cairo_set_source_surface(cr_, s, 0, 0);
        // Filter and extend belong to the source pattern, so they are set after
        // cairo_set_source_surface has made it. Padding repeats the edge pixels, so smoothing does
        // not blend the border with transparency.
        cairo_pattern_set_filter(cairo_get_source(cr_), image.smooth ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
        cairo_pattern_set_extend(cairo_get_source(cr_), CAIRO_EXTEND_PAD);
        cairo_paint(cr_);
        cairo_restore(cr_);
        cairo_surface_destroy(s);
    }

private:
    cairo_font_face_t* face_for(const gdi::FontSource& font)
    {
        // The index is part of the key because one file can hold several faces. A null from
        // open_face is cached too, so a font that fails to open is tried once per sink and its
        // text is left out.
        std::string key = font.file + "#" + std::to_string(font.index);
        auto it = faces_.find(key);
        if (it == faces_.end())
            it = faces_.emplace(key, open_face(font.file, font.index)).first;
        return it->second;
    }

    // Borrowed from add_page, which destroys it after the sink.
    cairo_t* cr_;
    std::map<std::string, cairo_font_face_t*> faces_;
    std::optional<RECT> clip_;
};

}  // namespace

struct PdfWriter::Impl {
    cairo_surface_t* surface = nullptr;
    // Destroying a surface that was not finished makes cairo finish it, so the file may still be
    // written to here.
    ~Impl()
    {
        if (surface)
            cairo_surface_destroy(surface);
    }
};

PdfWriter::PdfWriter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PdfWriter::~PdfWriter() = default;

std::unique_ptr<PdfWriter> PdfWriter::create(const std::string& path, const PageSize& size, const std::string& title)
{
    // Must come before the first cairo call: with the library absent, the lazy call itself would
    // end the program.
    if (!lazylib::available(lazylib::CAIRO))
        return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->surface = cairo_pdf_surface_create(path.c_str(), size.width_pt, size.height_pt);
    // Cairo returns an error surface rather than null, so the status is what tells. Impl releases
    // that surface too.
    if (cairo_surface_status(impl->surface) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    cairo_pdf_surface_set_metadata(impl->surface, CAIRO_PDF_METADATA_TITLE, title.c_str());
    cairo_pdf_surface_set_metadata(impl->surface, CAIRO_PDF_METADATA_CREATOR, "Vantrel");
    return std::unique_ptr<PdfWriter>(new PdfWriter(std::move(impl)));
}

bool PdfWriter::add_page(const gdi::EnhMetaFile& page, const PageSize& size)
{
    // Cairo accepts a new size only before anything is drawn on the page, so this comes first and
    // lets each page have its own.
    cairo_pdf_surface_set_size(impl_->surface, size.width_pt, size.height_pt);
    cairo_t* cr = cairo_create(impl_->surface);
    const gdi::DeviceCaps& c = size.caps;
    // Device pixels of the printable area onto points of the sheet; what
    // falls outside the printable area is cut off, as a printer would.
    cairo_scale(cr, 72.0 / c.logpixelsx, 72.0 / c.logpixelsy);
    // The translation follows the scale, so the offsets count in device pixels: at 600 dots an
    // inch a pixel is 0.12 points, and an offset of 100 moves the origin by 12 points.
    cairo_translate(cr, c.physical_offset_x, c.physical_offset_y);
    cairo_rectangle(cr, 0, 0, c.horzres, c.vertres);
    cairo_clip(cr);
    {
        // The block drops this function's hold on the sink after the DC is deleted. The sink's
        // destructor restores the clip on cr, so it has to run before cr is destroyed.
        auto sink = std::make_shared<CairoSink>(cr);
        HDC dc = gdi_create_vector_dc(sink, c);
        gdi::play_metafile(dc, page, nullptr);
        DeleteDC(dc);
    }
    cairo_show_page(cr);
    // Errors stick to the context, so one check after all the drawing is enough, but it must be
    // read before cairo_destroy.
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    return status == CAIRO_STATUS_SUCCESS && cairo_surface_status(impl_->surface) == CAIRO_STATUS_SUCCESS;
}

bool PdfWriter::finish(std::string& error)
{
    // Finishing writes out what is still held back, so a write error may show only in the status
    // read after it. No page can be added afterwards.
    cairo_surface_finish(impl_->surface);
    cairo_status_t status = cairo_surface_status(impl_->surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        error = cairo_status_to_string(status);
        return false;
    }
    return true;
}

}  // namespace print
