#pragma once
// The UNIT_TYPE with which a material's stored price or accessory quantity
// is shown, chosen by the unit it is quoted in.

// Cost letters of metal panels and detail materials: 'P' per piece or
// panel (no conversion), 'Q' per square, 'S' per square foot, any other
// letter per linear foot.
int unit_type_of_letter(char letter);
// Accessory letters of metal panels: 'I', 'P' and 'T' no conversion, 'Q'
// per square, 'S' per square foot, any other per linear foot.
int unit_type_of_panel_accessory(char letter);
// Unit codes of tiles and shingles (cost and accessories) and the unit
// kinds of detail accessories: 1 per linear foot, 2 per square foot, 3 per
// square, anything else no conversion.
int unit_type_of_code(int code);
