#pragma once
// Quote template items as tests and fuzz targets make them.
#include "estimating/quote/quote.h"

// An item of a type placed at (x1, y1) and (x2, y2), without data.
inline QUOTE_ITEM quote_placed(int type, double x1, double y1, double x2, double y2)
{
    QUOTE_ITEM i;
    i.type = type;
    i.x1 = x1;
    i.y1 = y1;
    i.x2 = x2;
    i.y2 = y2;
    return i;
}
