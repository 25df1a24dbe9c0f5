#pragma once
// The inner steps of the library plan image (annotations/planimg.h): the
// JPEG and PDF loads, the page preview of the page dialog, and the read of
// pictures by their type.
#include <cstdint>
#include <string>
#include <vector>

#include "annotations/planimg.h"
#include "imagelib/imagelib.h"

// The record itself (the copy image_getstate gives leaves out the pixels).
PLANIMG_REC& planimg_rec();

// A 24-bit JPEG from an open image source into the record: 1 loaded, 0
// after a message.
int image_jpg_load(CISIO* source, double scale_factor);

// Rasterises one page of a PDF (page below 1 means 1, above the count the
// last, with a warning naming both; drawn_page, when given, tells which)
// for the screen's resolution: the short side 36 inches, the long side at
// most 108. RGB rows top-down, or empty when it fails, always after one
// message naming the cause; the outputs are set as far as the document
// was read. A page whose content is damaged is drawn as far as it can be,
// with a warning, and refused when nothing of it could be drawn. A page
// still drawing after the time limit (pdf_set_time_limit, 20 seconds), or
// when Esc is held, is given up.
PLAN_PIXELS pdf_load(const char* path, int page, std::int32_t* width, std::int32_t* height, double* x_dpi,
                     double* y_dpi, std::int32_t* multi_page, std::int32_t* orientation_normal,
                     std::int32_t* page_choice, std::int32_t* drawn_page = nullptr);
void pdf_set_time_limit(int milliseconds);

// The PDF library's result of starting to load the file as a document
// (FSCRT_ERRCODE_SUCCESS, or why not: a password, damage, not a PDF).
int pdf_open_result(const char* path);

// The zoom and pixel size of a page of w_pt x h_pt points at screen
// resolution dpi_x x dpi_y.
struct PDF_RASTER_SIZE {
    double zoom = 1.0;
    std::int32_t width = 0, height = 0;
};
PDF_RASTER_SIZE pdf_raster_size(double w_pt, double h_pt, int dpi_x, int dpi_y);

