#pragma once
// Material exchange import: the eight exchange files of matexport.h read
// back from matinout_dir(), kind by kind, into lists of imported records;
// then the ids that collide with the database's are renumbered (the
// references between imported records following them), and the imported
// records are joined to the material files (appending) or replace them
// (overwriting). Nothing is written before every file has been read, and
// then every file is written in one save: all of them or none.
//
// Reading: a field runs to a comma (or, for texts read to the end of their
// line, to the line end) and a line ends in a line feed, a carriage return
// before it belonging to the line end. A field whose first byte is 0xFF is
// empty. Numbers are read in the C locale, lengths and prices in the
// display units of the moment. At most 1000 records of one kind are kept
// in the database (the existing ones counted when appending); a record
// keeps at most 20 size rows and 30 accessory rows, the lines beyond them
// being read and dropped. A line with fewer or more fields than its format
// gives it, or a file that ends inside a record, stops the import with a
// message naming the file and the line: nothing is imported then.
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "materials/details.h"
#include "materials/extras.h"
#include "materials/items.h"
#include "materials/metpan.h"
#include "materials/tileshingle.h"

// 1 when the import replaces the database, 0 when it appends to it.
int& matinout_overwrite();

// The most records of one kind the database holds after an import.
inline constexpr int MATINOUT_MAX_RECORDS = 1000;

// Reads one field into field, keeping at most n characters (the rest up to
// the terminator is read and dropped). The field ends at the end of the
// stream, a line end or, unless line is set, a comma; the terminator is
// consumed. Returns 0 when the stream was at its end before the field, else
// 1.
int matinout_read_field(std::FILE* stream, std::string& field, int n, int line);

// The records read, per kind, in file order.
struct MatinoutImported {
    std::vector<METPAN_REC> metalpanels;
    std::vector<TILESHINGLE_REC> tileshingles;
    std::vector<DETAIL_REC> details;
    std::vector<ITEM_REC> items;
    std::vector<SUPPLIER_REC> suppliers;
    std::vector<DETAILTYPE_REC> detailtypes;
    std::vector<FLATSHEETS_REC> flatsheets;
    std::vector<EXTRA_REC> extras;
};
MatinoutImported& matinout_imported();

// The readers, in file order; each returns 1, also when its file is missing
// (that kind then imports nothing), and 0 after a message when the file is
// malformed or, appending, the kind's material file could not be read
// (its ids are not known): nothing of the file is kept.
int matinout_import_metalpanels();
int matinout_import_tileshingle();
int matinout_import_details();
int matinout_import_items();
int matinout_import_suppliers();
int matinout_import_detailtypes();
int matinout_import_flatsheets();
int matinout_import_extras();

// The kinds that carry ids.
enum MATINOUT_KIND : int {
    MK_METALPANELS,
    MK_TILESHINGLES,
    MK_DETAILS,
    MK_ITEMS,
    MK_SUPPLIERS,
    MK_DETAILTYPES,
    MK_FLATSHEETS,
};

// One flag per id 0..999: held by an existing record or given out.
std::array<bool, MATINOUT_MAX_RECORDS>& matinout_used_ids();
// Clears the flags, then (appending) flags the ids the kind's material
// file holds.
void matinout_mark_ids(int kind);

// Renumbering: an imported record whose id an existing record holds takes
// the lowest id in 0..999 that neither an existing nor another imported
// record holds (1000 when none is left); the imported records of other
// kinds that refer to it follow. Nothing is renumbered when overwriting.
void matinout_renumber_metalpanels();
void matinout_renumber_tileshingle();
void matinout_renumber_details();
void matinout_renumber_items();
void matinout_renumber_suppliers();
void matinout_renumber_detailtypes();
void matinout_renumber_flatsheets();

// Joins the imported records to the database (or puts them in its place)
// and writes every material file and the default extras file in one save
// (appending, a file that could not be read and gets nothing is left as it
// is; a default extras file gets rewritten only when extras are appended to
// it or it is missing); the imported lists are empty afterwards. 1 when
// every file was written, else 0 with every file as it was.
int matinout_saveinfo();

// Empty one kind's imported list.
void matinout_free_imported_metalpanels();
void matinout_free_imported_tileshingle();
void matinout_free_imported_details();
void matinout_free_imported_items();
void matinout_free_imported_suppliers();
void matinout_free_imported_detailtypes();
void matinout_free_imported_flatsheets();
void matinout_free_imported_extras();

// The readers, the renumbering and matinout_saveinfo in their order; 1
// when every file was written, 0 (nothing written) when a reader failed or
// the save did.
int matinout_import_all();
