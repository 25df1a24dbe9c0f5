#pragma once
// Number text: the C-locale number conversions every file and dialog uses,
// and the text rules for numbers, lengths, scales and slopes typed into or
// shown by dialogs, the prompt line and the plan's labels.
#include <string>
#include <string_view>

// The leading number of text, as the C runtime's text-to-number conversion
// reads it in the C locale whatever the user's locale: leading white space
// is skipped, an optional sign, digits with one '.', an optional exponent;
// reading stops at the first character that cannot continue the number;
// 0 when the text does not start with a number.
double c_atof(std::string_view text);
// The leading integer of text (white space, sign, digits), 0 when none;
// values beyond the int range are cut to it.
int c_atoi(std::string_view text);

// "%.<decimals>f" of value in the C locale (decimals below 0 count as 0).
std::string c_fixed(double value, int decimals);

// The standard text of a number: printed with the given decimals, then
// trailing zeros and a trailing '.' stripped (never the first character),
// then cut to max_chars characters. "100" stays "100" (no '.' to trim).
std::string format_number(double value, int max_chars, int decimals);
// The same into a caller's buffer of at least max_chars + 1 bytes.
void format_number(double value, char* buffer, int max_chars, int decimals);

// value rounded half away from zero to decimals places (any magnitude); a
// negative decimals returns value unchanged.
double round_decimals(double value, int decimals);

// Position of the first '/' in text, -1 when there is none.
int find_slash(std::string_view text);

// A number that may be written "a/b"; a zero denominator gives 0.
double parse_fraction(std::string_view text);

// A length with optional unit marks (feet f F ', inches " i I, metres m M,
// centimetres cm, millimetres mm), in display length units: feet when
// imperial, metres when metric. A bare number is taken as already in the
// field's display units. "a/b" divides the two sides (a zero right side
// gives the left one).
double parse_length(std::string_view text);

// A drawing scale, optionally written "a:b", in display scale units (in/ft
// imperial, the n of 1:n metric).
double parse_scale_ratio(std::string_view text);

// A slope with an optional suffix (" i I rise in 12, d D degrees, % p P
// percent), in display slope units (rise in 12 imperial, degrees metric).
double parse_slope_suffix(std::string_view text);

// DIMEN_UNIT: the dimension unit type of the setting "dimen_unittype".
enum DIMEN_UNIT : int {
    DU_FEET_INCHES = 0,
    DU_DECIMAL_FEET = 1,
    DU_METRES = 2,
    DU_CENTIMETRES = 3,
    DU_MILLIMETRES = 4,
};

// A length in feet as dimension texts and plan labels show it, in the
// given dimension unit type, or in the type of the program settings.
std::string format_length(double feet, int dimen_unittype);
std::string format_length(double feet);
