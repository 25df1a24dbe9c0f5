/*
 * Passes the recording calls of the drawing primitives on to one installed feed; with none
 * installed they return at once, so pp_offsetpoint leaves x and y as they came in.
 */
#include "planview/draw/previewfeed.h"

namespace {
PREVIEW_FEED* g_feed = nullptr;
}

// A feed must be replaced or removed before it is destroyed, since later calls still go through
// this pointer.
void install_preview_feed(PREVIEW_FEED* feed) { g_feed = feed; }

void pp_offsetpoint(double& x, double& y)
{
    if (g_feed)
        g_feed->offsetpoint(x, y);
}

void pp_setcurpos(double x, double y)
{
    if (g_feed)
        g_feed->setcurpos(x, y);
}

void pp_addline(double x, double y, int dashed)
{
    if (g_feed)
        g_feed->addline(x, y, dashed);
}

void pp_addarc(double cx, double cy, double radius, double start, double end)
{
    if (g_feed)
        g_feed->addarc(cx, cy, radius, start, end);
}

void pp_addtext(double x, double y, const char* text, double angle, int height, int width, const char* face)
{
    if (g_feed)
        g_feed->addtext(x, y, text, angle, height, width, face);
}

void pp_setcolour(COLORREF line, COLORREF text)
{
    if (g_feed)
        g_feed->setcolour(line, text);
}

void pp_checkoverflow(std::int32_t x, std::int32_t y)
{
    if (g_feed)
        g_feed->checkoverflow(x, y);
}
