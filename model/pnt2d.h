#pragma once
// PNT2D: the plan point of the geometry library, two doubles and a 32-bit
// flag; point arrays of this form carry outlines between subsystems. The
// store fills such arrays from its point lists, so the type lives here.
#include <cstdint>

struct PNT2D {
    double x = 0.0;
    double y = 0.0;
    std::int32_t flag = 0;
};
