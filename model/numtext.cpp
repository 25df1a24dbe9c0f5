/*
 * Turns typed text into numbers and numbers into text for lengths, slopes and scales. The parsers
 * cut their input to 79 characters, split it at a slash, colon or unit mark, and hand the pieces
 * to c_atof, which reads as far as it can and gives 0 where no number starts. Units differ by
 * direction: parse_length returns display units, while format_length expects feet. The results of
 * the scale and slope parsers depend on whether the program is set to metric.
 */
#include "model/numtext.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "model/settings.h"
#include "model/units.h"

namespace {

// Every parser works on a copy of at most 79 characters of its input.
constexpr std::size_t kMaxInput = 79;

std::string_view clip(std::string_view text) { return text.substr(0, std::min(text.size(), kMaxInput)); }

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// strchr also finds the terminating null, so a null character inside the text has to be ruled out
// first.
bool is_one_of(char c, const char* set) { return c != '\0' && std::strchr(set, c) != nullptr; }

// Skips leading white space and one sign; returns the position after them.
std::size_t skip_space_and_sign(std::string_view text, bool& negative)
{
    std::size_t i = 0;
    while (i < text.size() && is_space(text[i]))
        ++i;
    negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    return i;
}

}  // namespace

double c_atof(std::string_view text)
{
    bool negative = false;
    // from_chars accepts neither leading white space nor a plus sign, so both are taken off
    // beforehand and the sign is applied at the end.
    std::size_t i = skip_space_and_sign(text, negative);
    // A second sign is no number ("+-1" reads 0).
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        return 0.0;
    double value = 0.0;
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // Too large reads as infinity, too small as 0, as the runtime does.
        std::string_view digits(first, static_cast<std::size_t>(ptr - first));
        // from_chars leaves value unchanged when out of range and does not say which way, so the
        // exponent's sign decides: "1e-400" gives 0, "1e400" infinity.
        bool tiny = digits.find("e-") != std::string_view::npos || digits.find("E-") != std::string_view::npos;
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (ec != std::errc()) {
        return 0.0;
    }
    return negative ? -value : value;
}

int c_atoi(std::string_view text)
{
    bool negative = false;
    std::size_t i = skip_space_and_sign(text, negative);
    long long n = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        n = n * 10 + (text[i] - '0');
        // Capping at 2^31 on each digit keeps n from overflowing however long the input is, and
        // still leaves room for the lowest int. "-3000000000" ends as -2147483648, "3000000000" as
        // 2147483647.
        if (n > 2147483648LL)
            n = 2147483648LL;
        ++i;
    }
    if (negative)
        n = -n;
    if (n > std::numeric_limits<int>::max())
        n = std::numeric_limits<int>::max();
    return static_cast<int>(n);
}

std::string c_fixed(double value, int decimals)
{
    if (decimals < 0)
        decimals = 0;
    if (std::isnan(value))
        return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    // The largest double has 309 digits before the point, which leaves room for a sign and dozens
    // of decimals. Should the text still not fit, the result is an empty string.
    char buf[400];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (ec != std::errc())
        return std::string();
    return std::string(buf, ptr);
}

double round_decimals(double value, int decimals)
{
    if (decimals < 0)
        return value;
    double p = std::pow(10.0, decimals);
    double scaled = value * p;
    // Halves go away from zero: -1.25 to one decimal scales to -12.5, becomes -13 and returns
    // -1.3. Truncating after adding 0.5 would be wrong for negatives, hence the two branches.
    double whole = scaled >= 0.0 ? std::trunc(scaled + 0.5) : std::trunc(scaled - 0.5);
    return whole / p;
}

std::string format_number(double value, int max_chars, int decimals)
{
    // The printed text is what the original 80-byte buffer could hold.
    std::string text = c_fixed(value, decimals).substr(0, kMaxInput);
    // Zeros are dropped only after a decimal point: "2.500" becomes "2.5" and "3.000" becomes "3",
    // but "100" stays whole.
    if (text.find('.') != std::string::npos) {
        while (text.size() > 1 && text.back() == '0')
            text.pop_back();
        if (text.size() > 1 && text.back() == '.')
            text.pop_back();
    }
    // Cuts characters without rounding: "2.75" with room for 3 becomes "2.7". A negative max_chars
    // means no limit.
    if (max_chars >= 0 && text.size() > static_cast<std::size_t>(max_chars))
        text.resize(static_cast<std::size_t>(max_chars));
    return text;
}

void format_number(double value, char* buffer, int max_chars, int decimals)
{
    if (!buffer)
        return;
    std::string text = format_number(value, max_chars, decimals);
    // The buffer needs max_chars + 1 bytes, and 80 are enough whatever the limit, as the text has
    // at most 79 characters.
    std::memcpy(buffer, text.c_str(), text.size() + 1);
}

int find_slash(std::string_view text)
{
    std::size_t at = text.find('/');
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

double parse_fraction(std::string_view text)
{
    text = clip(text);
    int slash = find_slash(text);
    if (slash < 0)
        return c_atof(text);
    double numerator = c_atof(text.substr(0, static_cast<std::size_t>(slash)));
    double denominator = c_atof(text.substr(static_cast<std::size_t>(slash) + 1));
    // A zero or unreadable denominator gives 0 instead of dividing.
    return denominator == 0.0 ? 0.0 : numerator / denominator;
}

double parse_length(std::string_view text)
{
    text = clip(text);
    int slash = find_slash(text);
    if (slash >= 0) {
        // Each side is parsed as a length of its own; the recursion ends because each side has
        // fewer slashes. Unlike parse_fraction, a zero on the right returns the left side.
        double left = parse_length(text.substr(0, static_cast<std::size_t>(slash)));
        double right = parse_length(text.substr(static_cast<std::size_t>(slash) + 1));
        return right == 0.0 ? left : left / right;
    }

    enum Mark { NONE, MM, CM, FEET, INCHES, METRES } mark = NONE;
    std::size_t at = 0, rest = text.size();
    for (std::size_t i = 0; i < text.size() && mark == NONE; ++i) {
        char c = text[i];
        bool has_next = i + 1 < text.size();
        bool next_m = has_next && (text[i + 1] == 'm' || text[i + 1] == 'M');
        // The two-letter marks must be tested before the single m, or "5mm" would be read as 5
        // metres. The first mark found ends the search.
        if ((c == 'm' || c == 'M') && next_m)
            mark = MM, rest = i + 2;
        else if ((c == 'c' || c == 'C') && next_m)
            mark = CM, rest = i + 2;
        else if (is_one_of(c, "fF'"))
            mark = FEET, rest = i + 1;
        else if (is_one_of(c, "\"iI"))
            mark = INCHES, rest = i + 1;
        else if (c == 'm' || c == 'M')
            mark = METRES, rest = i + 1;
        at = i;
    }
    // A bare number is taken to be in display units already and is not converted.
    if (mark == NONE)
        return c_atof(text);

    double number = c_atof(text.substr(0, at));
    double feet = 0.0;
    switch (mark) {
    case FEET: {
        double inches = c_atof(text.substr(rest));
        // The inches must push the value away from zero: -5'6" is -5.5 feet, not -4.5. In -0'6"
        // the number equals zero and a comparison cannot show its sign, so the text is searched
        // for the minus; the result is -0.5.
        bool negative = number < 0.0 || (number == 0.0 && text.find('-') != std::string_view::npos);
        feet = negative ? number - inches / 12.0 : number + inches / 12.0;
        break;
    }
    case INCHES: feet = number / 12.0; break;
    case METRES: feet = number * FT_PER_M; break;
    case CM: feet = number * FT_PER_M * 0.01; break;
    case MM: feet = number * FT_PER_M * 0.001; break;
    case NONE: break;
    }
    // Each marked length has been brought to feet above, so this one conversion serves all the
    // units.
    return to_display_units(feet, UT_FEET);
}

double parse_scale_ratio(std::string_view text)
{
    text = clip(text);
    std::size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return parse_fraction(text);
    double a = parse_fraction(text.substr(0, colon));
    double b = parse_fraction(text.substr(colon + 1));
    if (b == 0.0)
        return 0.0;
    // 1:48 gives 1 * 12 / 48 = 0.25 here. In metric the ratio is turned over, so 1:50 gives 50; a
    // zero ratio is returned as 0 to avoid dividing by it.
    if (!is_metric())
        return a * 12.0 / b;
    double ratio = a / b;
    return ratio == 0.0 ? 0.0 : 1.0 / ratio;
}

double parse_slope_suffix(std::string_view text)
{
    text = clip(text);
    std::size_t at = text.find_first_of("\"iIdD%pP");
    // Only the part before the first suffix character is read as the number, and it may be a
    // fraction.
    double value = parse_fraction(text.substr(0, at == std::string_view::npos ? text.size() : at));
    if (at == std::string_view::npos)
        return value;
    double result = 0.0;
    char suffix = text[at];
    // The result is in degrees when metric, otherwise in rise per 12. A suffix that already names
    // that unit returns the value untouched; a percentage is converted in both settings.
    if (is_one_of(suffix, "\"iI")) {
        if (!is_metric())
            return value;
        convert_slope(value, SLOPE_RISE12, &result, SLOPE_DEGREES);
    } else if (suffix == 'd' || suffix == 'D') {
        if (is_metric())
            return value;
        convert_slope(value, SLOPE_DEGREES, &result, SLOPE_RISE12);
    } else {
        convert_slope(value, SLOPE_PERCENT, &result, is_metric() ? SLOPE_DEGREES : SLOPE_RISE12);
    }
    return result;
}

std::string format_length(double feet, int dimen_unittype)
{
    char buf[80];
    double metres = feet * M_PER_FT;
    switch (dimen_unittype) {
    case DU_DECIMAL_FEET: return c_fixed(feet, 2) + " ft";
    case DU_METRES: return c_fixed(metres, 3) + " m";
    case DU_CENTIMETRES: return c_fixed(metres * 100.0, 1) + " cm";
    case DU_MILLIMETRES: return c_fixed(metres * 1000.0, 0) + " mm";
    default: break;
    }
    double inches = feet * 12.0;
    // Rounds to whole inches before splitting, so that 5.99 feet (71.88 inches) becomes 72 and
    // prints as 6' 0" instead of 5' 12".
    long long whole = static_cast<long long>(inches >= 0.0 ? inches + 0.5 : inches - 0.5);
    std::snprintf(buf, sizeof buf, "%lld' %lld\"", whole / 12, whole % 12);
    return buf;
}

std::string format_length(double feet) { return format_length(feet, program_settings().dimen_unittype); }
