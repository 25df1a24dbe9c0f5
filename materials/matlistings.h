#pragma once
// The database listings: one plain-text listing per material list and the
// section summary of the open project, 79 columns wide, written to an open
// stream. The command routines that open the listing files and print them
// sit above (output/listings.h).
//
// Every listing starts with the common heading (print_listing_heading),
// its column headings and a rule; its last line ends with a page break.
// A listing whose list is empty writes nothing at all. The tile, detail
// and metal panel listings load the item list to name the accessories and
// leave it loaded; an accessory whose item no longer exists is left out.
#include <cstdio>

struct SSDATA;

// The listings' file names in the program directory and their titles.
struct LISTING_KIND {
    const char* routine;  // the command routine's name, for message 504
    const char* file;
    const char* title;
};
inline constexpr LISTING_KIND LISTING_ITEMS{"item_rep", "pr_item.txt", "ITEM DATA"};
inline constexpr LISTING_KIND LISTING_SUPPLIERS{"supplier_rep", "pr_supp.txt", "SUPPLIER DATA"};
inline constexpr LISTING_KIND LISTING_DETAILTYPES{"detailtype_rep", "pr_dtype.txt", "DETAIL TYPE DATA"};
inline constexpr LISTING_KIND LISTING_EXTRAS{"extras_rep", "pr_extra.txt", "EXTRAS DATA"};
inline constexpr LISTING_KIND LISTING_TILES{"tileshingle_rep", "pr_tile.txt", "TILE/SHINGLE DATA"};
inline constexpr LISTING_KIND LISTING_DETAILS{"detail_rep", "pr_detl.txt", "DETAIL DATA"};
inline constexpr LISTING_KIND LISTING_METPAN{"metpan_rep", "pr_metal.txt", "METAL PANEL DATA"};
inline constexpr LISTING_KIND LISTING_FLATSHEETS{"flatsheets_rep", "pr_flats.txt", "FLAT SHEETS DATA"};
inline constexpr LISTING_KIND LISTING_SECSUMM{"secsumm_rep", "pr_sec.txt", "SECTION SUMMARY"};

// The writers, each from its in-memory list (extras: from the sheet).
void item_listing(std::FILE* stream);
void supplier_listing(std::FILE* stream);
void detailtype_listing(std::FILE* stream);
void extras_listing(std::FILE* stream, const SSDATA* extras);
void tileshingle_listing(std::FILE* stream);
void detail_listing(std::FILE* stream);
void metpan_listing(std::FILE* stream);
void flatsheets_listing(std::FILE* stream);
// The open project's section summary in five blocks (panels, tiles,
// details, offsets, fasteners); page_per_block 1 starts each block on a
// page of its own with the heading again.
void secsumm_listing(std::FILE* stream, int page_per_block);
// The heading of a section summary page (the page number is not printed).
void secsumm_heading(std::FILE* stream, int page, const char* timestamp);

// The colour names of the detail type listing: 0..15, "Unknown" otherwise.
const char* listing_color_name(int color);
