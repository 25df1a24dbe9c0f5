#pragma once
// Quantity collection: every node of the coverage section list gets its
// counted panels or tiles, substrate and detail pieces before reports,
// exports and quotes read them. Nodes already counted since the last
// rebuild are left as they are.
void calculate_quantities();
