/*
 * Letters match in upper case only, so 'q' gives UT_PER_FOOT; unlisted input never fails but takes
 * the default of its switch.
 */
#include "materials/unittypes.h"

#include "model/units.h"

int unit_type_of_letter(char letter)
{
    switch (letter) {
    case 'P': return UT_NUMBER2;
    case 'Q': return UT_PER_SQFT2;
    case 'S': return UT_PER_SQFT;
    default: return UT_PER_FOOT;
    }
}

int unit_type_of_panel_accessory(char letter)
{
    switch (letter) {
    case 'I':
    case 'T': return UT_NUMBER2;
    // Only 'I' and 'T' differ from the cost letters; 'P' is left to the shared switch.
    default: return unit_type_of_letter(letter);
    }
}

int unit_type_of_code(int code)
{
    switch (code) {
    case 1: return UT_PER_FOOT;
    case 2: return UT_PER_SQFT;
    case 3: return UT_PER_SQFT2;
    default: return UT_NUMBER2;
    }
}
