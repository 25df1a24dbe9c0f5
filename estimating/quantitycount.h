#pragma once
#include <functional>

// Quantity collection: every node of the coverage section list gets its
// counted panels or tiles, substrate and detail pieces before reports,
// exports and quotes read them. Nodes already counted since the last
// rebuild are left as they are.
// beside, when given, runs on the program's thread while the strips of the
// nodes to count are cut on other threads (it must touch neither the nodes
// nor their counts; with none to cut, it runs first).
void calculate_quantities(const std::function<void()>& beside = {});
