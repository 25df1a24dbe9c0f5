#pragma once
#include <cstddef>
#include <functional>

// Quantity collection: every node of the coverage section list gets its
// counted panels or tiles, substrate and detail pieces before reports,
// exports and quotes read them. Nodes already counted since the last
// rebuild are left as they are.
// beside, when given, runs on the program's thread while the strips of the
// nodes to count are cut on other threads (it must touch neither the nodes
// nor their counts; with none to cut, it runs first). The caller's jobs
// more(i), i in [0, more_count), share the threads with the strips (see
// cut_panel_strips_ahead); all are done before the count goes on.
void calculate_quantities(const std::function<void()>& beside = {}, std::size_t more_count = 0,
                          const std::function<void(std::size_t)>& more = {});
