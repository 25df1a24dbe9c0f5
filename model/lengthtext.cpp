/*
 * Rounds a length in feet by the panel-length settings and, when asked, writes the rounded value
 * as text. The public functions go through rounded_length, which picks one of three branches:
 * metric, decimal feet, or feet and inches. Each branch sets the rounded feet and inches first and
 * builds the text from those same values, so a caller that passes no text gets the numbers the
 * text would show. The settings are read again on each call, so results agree only while the
 * settings stay the same.
 */
#include "model/lengthtext.h"

#include <cmath>
#include <cstdio>

#include "model/settings.h"
#include "model/units.h"

namespace {

template <typename... Args>
std::string printf_text(const char* format, Args... args)
{
    // A longer result is cut to 63 characters, since snprintf never writes past the buffer and
    // ends it with a NUL.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

// Imperial rounding of the fraction v of an inch: the first threshold v
// reaches decides what the whole inches gain.
double inch_fraction_step(double v, int precision, int nearest)
{
    // The nearest column holds the midpoints between steps; the up column lies 0.05 above the step
    // below, so a tiny excess does not raise the length. In quarters, 0.27 gives 0.25 when
    // rounding up, but 0.31 gives 0.5.
    struct Step {
        double nearest, up, add;
    };
    static const Step half[] = {{0.75, 0.55, 1}, {0.25, 0.05, 0.5}};
    static const Step inch[] = {{0.5, 0.05, 1}};
    static const Step quarter[] = {{0.875, 0.8, 1}, {0.625, 0.55, 0.75}, {0.375, 0.3, 0.5}, {0.125, 0.05, 0.25}};
    static const Step eighth[] = {{0.9375, 0.925, 1},    {0.8125, 0.8, 0.875},  {0.6875, 0.675, 0.75},
                                  {0.5625, 0.55, 0.625}, {0.4375, 0.425, 0.5},  {0.3125, 0.3, 0.375},
                                  {0.1875, 0.175, 0.25}, {0.0625, 0.05, 0.125}};
    const Step* steps = inch;
    int count = 1;
    if (precision == 0) {
        steps = half;
        count = 2;
    } else if (precision == 4) {
        steps = quarter;
        count = 4;
    } else if (precision == 5) {
        steps = eighth;
        count = 8;
    }
    // Rows must run from the largest threshold down, because the first match wins. In ascending
    // order, 0.9 would stop at the smallest step.
    for (int k = 0; k < count; ++k) {
        if (nearest ? v >= steps[k].nearest : v > steps[k].up)
            return steps[k].add;
    }
    return 0.0;
}

// The length rounded (feet_out, inches_out) and, when text is given, its
// text: in metres, decimal feet, or feet and inches.
void metric_text(double feet, double& feet_out, double& inches_out, std::string* text)
{
    const PROGRAM_SETTINGS& s = program_settings();
    double m = to_display_units(feet, UT_FEET);
    double scale = 1.0;
    if (s.panellength_prec == 1)
        scale = 10.0;
    else if (s.panellength_prec == 2)
        scale = 100.0;
    else if (s.panellength_prec == 3)
        scale = 1000.0;
    double scaled = m * scale;
    double rounded = std::round(scaled);
    // Here round has already gone to the nearest integer, so only a value rounded down can leave a
    // positive remainder: 12.3 becomes 12 and then 13, 12.7 is already 13, and 12.04 stays 12.
    if (s.panellength_round == 0 && scaled - rounded > 0.05)
        rounded += 1.0;
    m = rounded / scale;
    feet_out = from_display_units(m, UT_FEET);
    inches_out = 0.0;
    if (!text)
        return;
    // Precision counts decimals of a metre, so three of them are tenths of a centimetre, hence the
    // one decimal: 1.234 m reads 123.4 cm.
    if (s.panellength_units == 1) {
        *text = printf_text(s.panellength_prec == 3 ? "%.1f cm" : "%.0f cm", m * 100.0);
    } else if (s.panellength_units == 2) {
        *text = printf_text("%.0f mm", m * 1000.0);
    } else {
        static const char* const formats[] = {"%.0f m", "%.1f m", "%.2f m", "%.3f m"};
        // A precision outside 0 to 3 falls back to whole metres, matching the scale of 1 above and
        // keeping the index inside the array.
        int p = s.panellength_prec >= 0 && s.panellength_prec <= 3 ? s.panellength_prec : 0;
        *text = printf_text(formats[p], m);
    }
}

void decimal_feet_text(double feet, double& feet_out, double& inches_out, std::string* text)
{
    const PROGRAM_SETTINGS& s = program_settings();
    double scale = 10.0;
    const char* format = "%.1f'";
    if (s.panellength_prec == 0) {
        scale = 1.0;
        format = "%.0f'";
    } else if (s.panellength_prec == 2) {
        scale = 100.0;
        format = "%.2f'";
    }
    // Scaling turns the wanted decimal into whole units for rounding: 12.34 ft in tenths is 123.4,
    // which rounds up to 124 and returns as 12.4.
    double v = feet * scale;
    round_length_value(v, s.panellength_round);
    v /= scale;
    feet_out = v;
    inches_out = 0.0;
    if (text)
        *text = printf_text(format, v);
}

void feet_inches_text(double feet, double& feet_out, double& inches_out, std::string* text)
{
    const PROGRAM_SETTINGS& s = program_settings();
    const int prec = s.panellength_prec;
    const int nearest = s.panellength_round;
    double F = std::trunc(feet);
    double rest = (feet - F) * 12.0;
    double i = std::trunc(rest);
    double v = rest - i;
    double I = i;
    // Steps of six inches. Seven inches becomes 6 when rounding to the nearest, but the next whole
    // foot when rounding up, as it exceeds 6.05.
    if (prec == 2) {
        double w = i + v;
        if (nearest ? w >= 9 : w > 6.05) {
            F += 1;
            I = 0;
        } else if (nearest ? w >= 3 : w > 0.05) {
            I = 6;
        } else {
            I = 0;
        }
    } else if (prec == 3) {
        double w = i + v;
        if (nearest ? w >= 6 : w > 0.05)
            F += 1;
        I = 0;
    } else {
        I = i + inch_fraction_step(v, prec, nearest);
    }
    // Rounding can fill the foot: 5.99 ft is 5 ft 11.88 in, which to the nearest inch gives 12 and
    // must become 6 ft 0 in. This has to come before the results are stored and the text is built.
    if (I >= 12.0) {
        I = 0;
        F += 1;
    }
    feet_out = F;
    inches_out = I;
    if (!text)
        return;

    const bool inches_only = s.panellength_units == 2;
    const bool fractions = s.panellength_inchfractions != 0;
    // Total inches for the inches-only form, taken after the carry: 6 ft 3 in reads as 75.
    const double T = F * 12.0 + I;
    if (prec == 3) {
        if (!inches_only)
            *text = printf_text("%.0f'", F);
        else
            *text = fractions ? inches_fraction_text(F * 12.0) : printf_text("%.0f\"", F * 12.0);
    } else if (fractions) {
        *text = inches_only ? inches_fraction_text(T) : printf_text("%.0f'", F) + inches_fraction_text(I);
    } else {
        // The decimals follow the rounding step, so halves need one, quarters two and eighths
        // three to print without further rounding.
        const char* fi = "%.0f'%.0f\"";
        const char* in = "%.0f\"";
        if (prec == 0) {
            fi = "%.0f'%.1f\"";
            in = "%.1f\"";
        } else if (prec == 4) {
            fi = "%.0f'%.2f\"";
            in = "%.2f\"";
        } else if (prec == 5) {
            fi = "%.0f'%.3f\"";
            in = "%.3f\"";
        }
        *text = inches_only ? printf_text(in, T) : printf_text(fi, F, I);
    }
}

// The units setting means different things in each system: 1 is centimetres in metric but decimal
// feet in imperial, and 2 is millimetres in metric but inches only in imperial. The metric test
// therefore comes first.
void rounded_length(double feet, double& feet_out, double& inches_out, std::string* text)
{
    if (is_metric())
        metric_text(feet, feet_out, inches_out, text);
    else if (program_settings().panellength_units == 1)
        decimal_feet_text(feet, feet_out, inches_out, text);
    else
        feet_inches_text(feet, feet_out, inches_out, text);
}

}  // namespace

void round_length_value(double& value, int round_nearest)
{
    if (round_nearest) {
        value = std::round(value);
        return;
    }
    // Truncation goes toward zero, so a negative value just loses its fraction: -2.5 becomes -2,
    // while 3.04 becomes 3 and 3.06 becomes 4.
    double k = std::trunc(value);
    value = value - k > 0.05 ? k + 1.0 : k;
}

std::string inches_fraction_text(double inches)
{
    double whole = std::trunc(inches);
    // The sign stays with the whole part, so the bands below compare a plain size. Each band is an
    // eighth wide and centred on its fraction: 3.125 falls between 1/16 and 3/16 and reads 3 1/8.
    double f = std::fabs(inches - whole);
    const char* fraction = "";
    if (f >= 1.0 / 16 && f < 3.0 / 16)
        fraction = " 1/8";
    else if (f >= 3.0 / 16 && f < 5.0 / 16)
        fraction = " 1/4";
    else if (f >= 5.0 / 16 && f < 7.0 / 16)
        fraction = " 3/8";
    else if (f >= 7.0 / 16 && f < 9.0 / 16)
        fraction = " 1/2";
    else if (f >= 9.0 / 16 && f < 11.0 / 16)
        fraction = " 5/8";
    else if (f >= 11.0 / 16 && f < 13.0 / 16)
        fraction = " 3/4";
    else if (f >= 13.0 / 16 && f < 15.0 / 16)
        fraction = " 7/8";
    return printf_text("%.0f", whole) + fraction + "\"";
}

std::string length_to_text(double feet, double& feet_out, double& inches_out)
{
    std::string text;
    rounded_length(feet, feet_out, inches_out, &text);
    return text;
}

void round_length(double feet, double& feet_out, double& inches_out)
{
    rounded_length(feet, feet_out, inches_out, nullptr);
}

std::string length_to_text(double feet)
{
    double f = 0, i = 0;
    return length_to_text(feet, f, i);
}

double round_length_feet(double feet)
{
    double f = 0, i = 0;
    round_length(feet, f, i);
    return f + i / 12.0;
}
