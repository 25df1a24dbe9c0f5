// Stand-ins until the image library's plan image joins: no library image
// is ever loaded.
#include "annotations/planimg.h"

int image_isloaded() { return 0; }
int image_getstate(PLANIMG_REC*) { return 0; }
int image_getextents(double* xmax, double* ymax, double* xmin, double* ymin)
{
    *xmax = *ymax = *xmin = *ymin = 0.0;
    return 0;
}
int image_draw(HDC) { return 0; }
int image_draw_unscaled(HDC, int, int) { return 0; }
