#pragma once
// Items (ITEM.M73), suppliers (SUPPLIER.M72) and flat sheets (FLATSHTS.M95):
// the plain catalogues that the other materials refer to by id.
#include <cstdint>
#include <string>

#include "materials/matfile.h"

// One item: a sundry product ordered with panels, tiles and details or on
// its own. ITEM.M73: VERSION_HDR, then 91-byte records.
struct ITEM_REC {
    static constexpr int SIZE = 91;
    static constexpr int HEADER = VERSION_HDR_SIZE;

    std::int16_t index = 0;
    std::int16_t id = 0;
    std::string description;   // at most 30 characters
    std::int16_t supplier = -1;
    std::string report_units;  // at most 15 characters
    char type = 'D';           // 'C' continuous, 'D' discrete
    double unit_cost = 1.0;    // per report unit, never unit-converted
    double markup = 0.0;       // a fraction
    std::string order_info;    // at most 20 characters

    static ITEM_REC from_bytes(const unsigned char* p);
    void to_bytes(unsigned char* p) const;
};

// One supplier; the id must be 0..999 to fit the packed supplier/colour
// field. SUPPLIER.M72: no header, 200-byte records.
struct SUPPLIER_REC {
    static constexpr int SIZE = 200;
    static constexpr int HEADER = 0;

    std::int16_t index = 0;
    std::int16_t id = 0;
    std::string company;    // at most 30 characters
    std::string address1;   // at most 40 characters each
    std::string address2;
    std::string address3;
    std::string phone;      // at most 20 characters
    std::string fax;        // at most 20 characters

    static SUPPLIER_REC from_bytes(const unsigned char* p);
    void to_bytes(unsigned char* p) const;
};

// One flat sheet: the stock that detail material is cut from.
// FLATSHTS.M95: no header, 90-byte records.
struct FLATSHEETS_REC {
    static constexpr int SIZE = 90;
    static constexpr int HEADER = 0;

    std::int16_t index = 0;
    std::int16_t id = 0;
    std::string description;  // at most 30 characters
    double width = 48.0;      // inches
    double length = 120.0;    // inches
    double cost = 0.0;        // per sheet, never unit-converted
    double markup = 0.0;
    std::int16_t supplier = -1;
    std::string order_info;   // at most 20 characters

    static FLATSHEETS_REC from_bytes(const unsigned char* p);
    void to_bytes(unsigned char* p) const;
};

// The default records of new files (metric lengths are converted when the
// metric interface is on).
ITEM_REC default_item_rec();
SUPPLIER_REC default_supplier_rec();
FLATSHEETS_REC default_flatsheet_rec();

// The older item file ITEM.M72: no header, 108-byte records.
inline constexpr int ITEM_M72_SIZE = 108;
// One ITEM.M72 record as an ITEM_REC of type 'D'.
ITEM_REC item_from_m72(const unsigned char* p);

// Items. opn_item opens ITEM.M73, first upgrading ITEM.M72 or creating the
// default file. Lookups return 1 found, -1 not found.
void opn_item();
int crt_item();
int cls_item();
int get_item_rec(int id, ITEM_REC& rec);
int get_first_item_rec(ITEM_REC& rec);
int get_next_item_rec(ITEM_REC& rec);
bool write_itemlist();  // true when the file was written
void load_item_list();
void free_item_list();
MaterialList<ITEM_REC>& item_list();
int item_file_handle();

// Suppliers (walkers read record 0 with get_file_rec on the handle).
void opn_supplier();
int crt_supplier();
int cls_supplier();
int get_supplier_rec(int id, SUPPLIER_REC& rec);
int get_next_supplier_rec(SUPPLIER_REC& rec);
bool write_supplierlist();  // true when the file was written
void load_supplier_list();
void free_supplier_list();
MaterialList<SUPPLIER_REC>& supplier_list();
int supplier_file_handle();

// Flat sheets. Open, close and load return 1, or 0 after a failure; the
// lookups 1 found, 0 not found.
int open_flatsheets_file();
int close_flatsheets_file();
int get_flatsheet_rec(int id, FLATSHEETS_REC& rec);
int get_first_flatsheet_rec(FLATSHEETS_REC& rec);
int get_next_flatsheet_rec(FLATSHEETS_REC& rec);
bool write_flatsheets_list();  // true when the file was written
int load_flatsheets_list();
void free_flatsheets_list();
MaterialList<FLATSHEETS_REC>& flatsheets_list();
int flatsheets_file_handle();
