#pragma once
// The name shown for a coverage material under a roof label.
#include <string>

// The description of the tile or shingle record (coverage type 1) or of
// the metal panel record (any other type); "unknown material" when the
// record cannot be read.
std::string coverage_material_name(int coverage_type, int tile_material, int panel_material);
