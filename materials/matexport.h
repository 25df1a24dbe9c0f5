#pragma once
// Material exchange files: the whole materials database as eight
// comma-separated text files in a folder the user chooses, one per material
// file and one for the default extras, every line ending in CR LF and every
// number written in the C locale. Lengths and prices are written in the
// display units of the moment. A comma inside a text is written as ':'
// (except in a supplier's name and address lines, which are written as
// stored: each is read back to the end of its line).
//
// METPAN.TXT    per panel "id,name,unit,supplier,colour,n,m"; n size rows
//               "width,eff width,length,min length,min action,step,step
//               action,|tile interval|,Y|N,start offset,cost,markup,order";
//               m accessories "item,quantity,unit letter"
// SHINGLES.TXT  per tile "id,name,width,exposure,step,S|A,Y|N,reuse width,
//               pieces,unit letter,cost,markup,supplier,colour,order,m"; m
//               accessories "item,quantity,unit letter"
// DETAIL.TXT    per detail "id,name,type,length,width,overlap,reuse,reuse
//               length,unit,supplier,cost,markup,order,m"; m accessories
//               "item,quantity,unit kind letter,Y|N angle flag"
// ITEM.TXT      "id,name,report units,type,supplier,cost,markup,order"
// SUPPLIER.TXT  five lines: "id,name", three address lines, "phone,fax"
// DTLTYPE.TXT   "id,name,kind letter,abbreviation,colour"
// FLATSHTS.TXT  "id,name,width,length,cost,markup,supplier,order"
// EXTRAS.TXT    "description,unit,cost,markup,order"
#include <string>

// The exchange folder as the user typed or chose it, without a trailing
// separator; the files are joined to it with "/".
std::string& matinout_dir();

// 1 when matinout_dir() is a directory; else message 606 with "Export
// Materials Database Directory" (export 1) or "Import Materials Database
// Directory" and 0.
int matinout_check_dir(int export_);

// The writers, in file order: 1 when the file was written, 0 (after
// message 504 with the file name) when it could not be created.
int matinout_export_metalpanels();
int matinout_export_tileshingle();
int matinout_export_details();
int matinout_export_items();
int matinout_export_suppliers();
int matinout_export_detailtypes();
int matinout_export_flatsheets();
int matinout_export_extras();

// All eight writers; 1 when every file was written.
int matinout_export_all();

// Runs body over every record of a material list, loading the list for the
// time of the call when it is not in memory already.
template <class List, class Load, class Free, class Body>
void matinout_with_list(List& list, Load load, Free release, Body body)
{
    const bool had = list.loaded;
    if (!had)
        load();
    for (const auto& rec : list.records)
        body(rec);
    if (!had)
        release();
}
