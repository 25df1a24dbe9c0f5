#pragma once
// The default extras of the materials editor, whose page comes later: each
// operation stands here under its own name and does nothing yet (recorded
// while the tests record seams).
#include <memory>
#include <string>
#include <vector>

struct SSDATA;

namespace extras_seams {
// Names of the seams called, oldest first.
std::vector<std::string>& calls();
}  // namespace extras_seams

// Builds the Extras sheet from the default extras file; 1 (the sheet
// stays empty for now).
int init_suextrasdata(std::unique_ptr<SSDATA>& sheet);
// Writes the Extras sheet to the default extras file; 1.
int save_suextrasdata(const SSDATA* sheet);
