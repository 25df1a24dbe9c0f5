#pragma once
// Operations of other parts of the program that the drawing layer calls.
// Until their owners provide them, each stands here under its own name and
// does nothing (or answers the neutral value given). An owner in this
// library replaces its entry by the real operation; an owner above it
// (plot job, annotations, objects, quotes) turns its entry into a hook that
// the shell installs, as the preview feed already is.
#include <cstdint>
#include <memory>

#include "geometry/plangeom.h"
#include "platform/gdi.h"
#include "platform/win32.h"

// ---- The plot preview's recording (the preview blocks of the plot job) ----
// Every primitive adds the current block's offset to its points
// (pp_offsetpoint; for HPGL the offset is multiplied by the HPGL divisor),
// moves the recording position (pp_setcurpos) and appends its lines, arcs
// and texts to the current block (pp_addline, pp_addarc, pp_addtext);
// printer device points go to pp_checkoverflow. The plot job installs its
// preview blocks as the feed; with none installed there is no offset and
// nothing is recorded.
class PREVIEW_FEED {
public:
    virtual ~PREVIEW_FEED() = default;
    virtual void offsetpoint(double& x, double& y) = 0;
    virtual void setcurpos(double x, double y) = 0;
    virtual void addline(double x, double y, int dashed) = 0;
    virtual void addarc(double cx, double cy, double radius, double start, double end) = 0;
    virtual void addtext(double x, double y, const char* text, double angle, int height, int width,
                         const char* face) = 0;
    virtual void checkoverflow(std::int32_t x, std::int32_t y) = 0;
};
// The feed stays owned by the caller; null removes it.
void install_preview_feed(PREVIEW_FEED* feed);

void pp_offsetpoint(double& x, double& y);
void pp_setcurpos(double x, double y);
void pp_addline(double x, double y, int dashed);
void pp_addarc(double cx, double cy, double radius, double start, double end);
void pp_addtext(double x, double y, const char* text, double angle, int height, int width, const char* face);
void pp_checkoverflow(std::int32_t x, std::int32_t y);

// ---- Annotations ------------------------------------------------------------------
// A new font description: kind 0 the plan's dimension and note text, 2 the
// plot font of the current device and plot size. For now a default
// description (init_logfont).
std::unique_ptr<LOGFONTA> create_dimenfont(int kind);
// The plan image under the plan, when one is loaded and shown.
void draw_planimage(HDC hdc);

// ---- Roof objects ------------------------------------------------------------------
// The current object drawn highlighted (inverting): the roof objects'
// highlight_currentobject, which the shell installs at start; nothing
// until then.
void install_object_highlight(void (*highlight)(HDC hdc));
void planview_highlight_object(HDC hdc);

// ---- Modes whose running hides the current-section highlight ----------------------
int is_winadjmode();         // window adjust
int connectmode_active();    // connect multiple sections
int multisel_mode_active();  // the multiple-section selection

// ---- Quote pages drawn through the plan drawing -----------------------------------
// 0 normally; 1 while a quote page item is drawn on the screen, 2 while a
// quote is printed.
int get_quote_render_mode();
// The quote page's label font (1 or 2); null for none.
HFONT get_quote_font(int which);
// The vertical pixels per inch of the quote page being printed (0 for none).
int get_quote_page_vdpi();
// The quote page's own pen and text colour for a colour index.
void quote_select_pen(HDC hdc, int colour_index);
void quote_set_textcolor(HDC hdc, int colour_index);
