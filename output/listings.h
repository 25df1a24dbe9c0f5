#pragma once
// The database listings on paper: each command routine writes its listing
// (materials/matlistings.h) to its file in the program directory, prints
// it on the report printer and closes it. A file that cannot be opened
// shows message 504 with the routine's name and prints nothing. No
// tab-separated twin is written for a listing.
struct SSDATA;

void item_rep();
void supplier_rep();
int detailtype_rep();
int extras_rep(const SSDATA* extras);
int tileshingle_rep();
void detail_rep();
void metpan_rep();
int flatsheets_rep();
// The section summary; page_per_block 1 (Expanded) puts each block on a
// page of its own, 0 (Compressed) runs them on.
void secsumm_rep(int page_per_block);
