#pragma once
// Small material files for the pick list and editor tests: each writer
// replaces its file with the records given (named "<Kind> <id>") and
// leaves nothing loaded.
#include <utility>
#include <vector>

// Items, suppliers, flat sheets, tiles/shingles and detail types by id.
void stock_items(const std::vector<int>& ids);
void stock_suppliers(const std::vector<int>& ids);
void stock_flatsheets(const std::vector<int>& ids);
void stock_tiles(const std::vector<int>& ids);
// Detail types {id, kind}; detail materials {id, type}; the colour list
// that joins them is built.
void stock_details(const std::vector<std::pair<int, int>>& types, const std::vector<std::pair<int, int>>& materials);
// One metal panel with size rows {width ft, length ft}.
void stock_metpan(int id, const std::vector<std::pair<double, double>>& sizes);
// Several metal panels {id, size rows}.
using PanelSizes = std::vector<std::pair<double, double>>;
void stock_metpans(const std::vector<std::pair<int, PanelSizes>>& panels);
// Tiles/shingles {id, exposure inches}, 36 in wide.
void stock_tile_exposures(const std::vector<std::pair<int, double>>& tiles);
