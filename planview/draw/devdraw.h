#pragma once
// The device-independent drawing layer: pens, lines, arcs and arrows that
// look at the output device kind (plotstate.h) and draw on the screen
// device context, write HPGL or DMPL commands into the current pen file or
// DXF entities into the DXF file, or draw on the printer's context.
//
// During a plot pass `hdc` is the preview surface's context (or null): every
// primitive also draws there and feeds the preview lists (previewfeed.h), in
// the pass's coordinates (world for the printer, world / HPGL divisor for
// HPGL, sheet thousandths for DMPL and DXF). Under the measure-only flag
// only the preview is fed. Every primitive adds the preview block's offset
// to its points first (pp_offsetpoint).
#include <cstddef>
#include <cstdint>
#include <string>

#include "geometry/plangeom.h"
#include "platform/win32.h"

// ---- Drawing kind and pens ----
// Selects what a drawing kind (DRAW_KIND) gives on the current device: the
// screen's line pen and text colour (chng_col; colour_index for details,
// pen_index for planes, panels and tiles); the DXF layer; the pen file;
// the printer's pen and text colour. Kinds above 12 change no layer or pen
// file.
void dev_pen(HDC hdc, int kind, int colour_index, int pen_index);

// ---- Lines, arcs and arrows (world coordinates) ----
// style 0 solid; 1 dashed (on the screen dotted in the selected pen's
// colour); -1 on the screen dotted in the background colour; on the plot
// devices every style but 0 is dashed.
void dev_line(HDC hdc, const PNT2D& p, const PNT2D& q, int style);
// Solid lines drawn one after the other with the pen in place: what
// dev_line draws for each (style 0) on every device. On the screen they are
// kept until flush() (or the end): recorded in the display list in one go,
// each end mapped to its pixel once (an end shared with the line before
// once for both), all drawn in one call, the current position left at the
// last one's end. Elsewhere each is drawn at once by dev_line. Between a
// line and its flush nothing else is drawn and the pen stays as it is.
//
// While a DEV_LINES_UNPAINTED is on, lines drawn together on the screen
// while the display list records are recorded and leave the current
// position as drawing them does, but write no pixel: for a drawing whose
// picture is painted afresh from the list once it is recorded.
class DEV_LINES {
public:
    explicit DEV_LINES(HDC hdc);
    ~DEV_LINES();
    DEV_LINES(const DEV_LINES&) = delete;
    DEV_LINES& operator=(const DEV_LINES&) = delete;

    void line(const PNT2D& p, const PNT2D& q)
    {
        if (!kept_) {
            dev_line(hdc_, p, q, 0);
            return;
        }
        if (lines_ == ROOM)
            flush();
        ends_[2 * lines_] = p;
        ends_[2 * lines_ + 1] = q;
        ++lines_;
    }
    // The closed outline of n points: each to the next, the last to the first.
    void closed(const PNT2D* pts, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i)
            line(pts[i], pts[i + 1 == n ? 0 : i + 1]);
    }
    void flush();

private:
    static constexpr std::size_t ROOM = 128;
    HDC hdc_;
    // Whether lines are kept for the flush, in `ends_` (the one room, taken
    // by one at a time: another drawing at the same time draws each line
    // at once).
    bool kept_;
    std::size_t lines_ = 0;
    PNT2D* ends_ = nullptr;
};

class DEV_LINES_UNPAINTED {
public:
    explicit DEV_LINES_UNPAINTED(bool on);
    ~DEV_LINES_UNPAINTED() { end(); }
    DEV_LINES_UNPAINTED(const DEV_LINES_UNPAINTED&) = delete;
    DEV_LINES_UNPAINTED& operator=(const DEV_LINES_UNPAINTED&) = delete;
    // Lines drawn from now on write their pixels again (as before it).
    void end();

private:
    bool on_, was_;
};
// Whether drawing on the screen now records without writing pixels: a
// DEV_LINES_UNPAINTED is on and the display list records. A primitive that
// asks leaves its records and the context's state as painting does.
bool dev_unpainted();
// The arc about the centre from the start point's bearing to the end
// point's, counter-clockwise as seen on the screen, radius |centre start|.
// Equal bearings draw the whole circle on every device.
void dev_arc(HDC hdc, const PNT2D& start, const PNT2D& centre, const PNT2D& end);
// An arrow as one DXF polyline (tail, head, barb 1, head, barb 2); the
// preview shows head-tail, barb 1-head and barb 2-head. On a DXF layer
// that is not exported nothing is written or previewed.
void dev_poly4(HDC hdc, const PNT2D& head, const PNT2D& tail, const PNT2D& barb1, const PNT2D& barb2);

// ---- HPGL (world units; written as world / HPGL divisor) ----
// "PU;PA%.4f,%.4f;\n" and "PD;PA%.4f,%.4f;\n".
void hpgl_moveto(HDC hdc, double x, double y);
void hpgl_lineto(HDC hdc, double x, double y);
// A dashed line between two points already offset and divided: the pen-up
// move to p, "LT 2;" and the pen-down move to q, then "LT;" back to solid
// lines, the last two without a line break.
void hpgl_dashedline(const PNT2D& p, const PNT2D& q);
// The solid-line command that ends every dashed line.
inline constexpr const char* HPGL_SOLID_LINES = "LT;";
// Move to the start point, then "PD;AA%.4f,%.4f,%d;\n" with the centre and
// the sweep in whole degrees (end - start, plus 360 when negative; 360 for
// equal bearings).
void hpgl_arc(HDC hdc, const PNT2D& centre, double radius, const PNT2D& start, double start_angle,
              double end_angle);

// ---- DMPL and DXF (sheet thousandths) ----
// DMPL "U %ld,%ld,\n"; DXF: the point becomes the DXF pen point.
void dmpldxf_moveto(HDC hdc, double x, double y);
// DMPL "D %ld,%ld,\n"; DXF a LINE from the pen point, which moves to the
// end. 0 (nothing done, nothing previewed) for a DXF layer that is off.
int dmpldxf_lineto(HDC hdc, double x, double y);
void dmpl_dashedline(const PNT2D& p, const PNT2D& q);
void dxf_dashedline(const PNT2D& p, const PNT2D& q);
// "CA %ld,%ld,%d,\n" (the centre offset here).
void dmpl_arccmd(const PNT2D& centre, int sweep);
// DMPL: a move to the start, then CA; DXF: an ARC entity, or a CIRCLE for
// equal bearings. Radius in world units, points in world units.
void dmpldxf_arc(HDC hdc, const PNT2D& centre, double radius, const PNT2D& start, const PNT2D& end,
                 double start_angle, double end_angle);

// ---- Printer (world units of the pass) ----
void printer_moveto(HDC hdc, double x, double y);
void printer_lineto(HDC hdc, double x, double y);
void printer_arc(HDC hdc, const PNT2D& centre, double radius, double start_angle, double end_angle);
// The printer pen of a colour index: the bold set for thick when the
// printer outlines are bold; black when printing in black only.
void printer_selectpen(int colour_index, int thick);
void printer_textcolor(int colour_index);

// The sweep of an arc in whole degrees for the pen plotters: end - start
// truncated, plus 360 when negative; 360 when the bearings are equal.
int plotter_sweep(double start_angle, double end_angle);

// Writes text into the current output stream (nothing without one).
void plot_write(const std::string& text);
