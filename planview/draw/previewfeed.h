#pragma once
// The plot preview's recording as the drawing primitives see it. Every
// primitive adds the current preview block's offset to its points
// (pp_offsetpoint; for HPGL the offset is multiplied by the HPGL divisor),
// moves the recording position (pp_setcurpos) and appends its lines, arcs
// and texts to the current block (pp_addline, pp_addarc, pp_addtext);
// printer device points go to pp_checkoverflow. The plot output (output/
// preview.h) installs its preview blocks as the feed; with none installed
// there is no offset and nothing is recorded.
#include <cstdint>

#include "platform/win32.h"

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
    // The colours the printer draws the lines and arcs (`line`) and the
    // texts (`text`) that follow in; CLR_INVALID keeps one as it is.
    virtual void setcolour(COLORREF line, COLORREF text)
    {
        (void)line;
        (void)text;
    }
};
// The feed stays owned by the caller; null removes it.
void install_preview_feed(PREVIEW_FEED* feed);

void pp_offsetpoint(double& x, double& y);
void pp_setcurpos(double x, double y);
void pp_addline(double x, double y, int dashed);
void pp_addarc(double cx, double cy, double radius, double start, double end);
void pp_addtext(double x, double y, const char* text, double angle, int height, int width, const char* face);
void pp_checkoverflow(std::int32_t x, std::int32_t y);
void pp_setcolour(COLORREF line, COLORREF text);
