#pragma once
// Numbered keys of a settings-file section ("sc_0", "sc_1", ...).
#include <vector>

// The numbers n below count for which the key prefix + n is present in the
// section (written without leading zeros), ascending. A stored count can
// be damaged; reading only the keys present keeps the work to the file's
// size.
std::vector<long long> ini_numbered_keys(const char* section, const char* prefix, long long count);
