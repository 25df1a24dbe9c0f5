#include "model/units.h"

#include <cmath>

namespace {

int g_metric = 0;

constexpr double kInvPi = 0.3183098861837907;
constexpr double kPi = 3.141592653589793;
constexpr double kDegToRad180 = 0.005555555555555556;  // 1 / 180

}  // namespace

int is_metric() { return g_metric; }
void set_metric(int metric) { g_metric = metric ? 1 : 0; }

double to_display_units(double x, int type)
{
    if (!g_metric)
        return x;
    switch (type) {
    case UT_SCALE: return x == 0.0 ? 0.0 : 12.0 / x;
    case UT_SLOPE: return std::atan2(x / 12.0, 1.0) * 180.0 * kInvPi;
    case UT_FEET: return x * M_PER_FT;
    case UT_INCHES_M:
    case UT_ONCENTRE: return (x / 12.0) * M_PER_FT;
    case UT_INCHES_MM: return x * MM_PER_IN;
    case UT_THOUSANDTHS: return x * 0.001 * MM_PER_IN;
    case UT_AREA:
    case UT_AREA100: return x * SQM_PER_SQFT;
    case UT_PER_FOOT: return x * FT_PER_M;
    case UT_PER_SQFT:
    case UT_PER_SQFT2: return x * SQFT_PER_SQM;
    default: return x;
    }
}

double from_display_units(double x, int type)
{
    if (!g_metric)
        return x;
    switch (type) {
    case UT_SCALE: return x == 0.0 ? 0.0 : 12.0 / x;
    case UT_SLOPE: return std::tan(x * kPi * kDegToRad180) * 12.0;
    case UT_FEET: return x * FT_PER_M;
    case UT_INCHES_M:
    case UT_ONCENTRE: return x * FT_PER_M * 12.0;
    case UT_INCHES_MM: return x * IN_PER_MM;
    case UT_THOUSANDTHS: return x * IN_PER_MM * 1000.0;
    case UT_AREA:
    case UT_AREA100: return x * SQFT_PER_SQM;
    case UT_PER_FOOT: return x * M_PER_FT;
    case UT_PER_SQFT:
    case UT_PER_SQFT2: return x * SQM_PER_SQFT;
    default: return x;
    }
}
