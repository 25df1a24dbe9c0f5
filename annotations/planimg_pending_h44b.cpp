// Stand-ins for the library-read plan image until it joins: no library
// image is ever loaded and every load fails.
#include "annotations/planimg.h"

int image_getstate(PLANIMG_REC*) { return 0; }
int image_open(HWND, const char*, double, int, int) { return 0; }
int image_setprops(HWND, double, double, int, int) { return 0; }
int image_rescale(double) { return 0; }
int image_moveby(double, double) { return 0; }
int image_setoffsets(double, double) { return 0; }
void image_close() {}
int plan_islibrarytype(const char*) { return 0; }
int planpage_choose(HWND, int*, int) { return 0; }
int image_getextents(double* xmax, double* ymax, double* xmin, double* ymin)
{
    *xmax = *ymax = *xmin = *ymin = 0.0;
    return 0;
}
void image_shutdown() {}
void pdf_shutdown() {}
