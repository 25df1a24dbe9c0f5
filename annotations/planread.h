#pragma once
// The program's own readers of bilevel plan images. Both fill plan_rec()
// (whose earlier tiles the caller has freed).
#include "annotations/planrec.h"

// One page (1-based; below 1 means 1, above the count the last) of a
// bilevel TIFF file: 1 loaded, 0 after a message.
int load_tiff(const char* path, int page, PLAN_REC* rec);

// A CALS type 1 raster: 0 loaded, -1 failed after a message, -2 not a
// CALS file (silent, so that the TIFF reader can try it).
int load_cals(const char* path, PLAN_REC* rec);
