#pragma once
// The "Setup Materials Database" property sheet (menu 9100): one grid page
// per material list, built from the page table, and the sub-dialogs of the
// Metal Panels page: Panel Data ("LenWidthDlg") and Itemize ("ItemDlg"
// with its chooser "SelectItemDlg"), which Details and Tiles/Shingles use
// too. The page operations live in materials/ (mateditor.h and the page
// files); here are the windows, printing and help topics.
#include "platform/dialog.h"
#include "platform/win32.h"

// Runs the editor over parent; 1 after OK, 0 after Cancel or when the
// sheet could not be made.
int materials_fn(HWND parent);

// One page of the sheet. A page is one row of the page table (in tab
// order) plus its procedure, which hands its messages to
// material_page_proc.
struct MATERIAL_PAGE_OPS;
struct MATERIAL_PAGE {
    const char* template_name;
    const char* title;      // the tab's title
    DLGPROC proc;
    const char* proc_name;  // for message 501
    int help_topic;
    const MATERIAL_PAGE_OPS* ops;
    int print_id;
    void (*print)();        // the page's listing
    int panel_data_id;      // 0: no Panel Data button
    int itemize_kind;       // -1: no Itemize button
};
int material_page_count();
const MATERIAL_PAGE& material_page(int index);
// The page protocol shared by every page of the table.
INT_PTR material_page_proc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);

// Page procedures.
INT_PTR MetPanDlgProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR TileShingleDlgProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR DetailDlgProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR EditItemProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR SupplierDlgProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR DetailTypeDlgProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR FlatSheetsDlgProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR SUExtrasDlgProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);

// The sub-dialogs (creation parameter the record id; Itemize takes its
// accessory kind from itemize_kind, set by the opening page).
INT_PTR LenWidthDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR ItemDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR SelectItemDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
int& itemize_kind();

// Button ids of the pages.
enum : int {
    IDC_MAT_ADD = 120,
    IDC_MAT_COPY = 450,
    IDC_MAT_DELETE = 130,
    IDC_MAT_PANELDATA = 140,
    IDC_MAT_ITEMIZE = 145,
    IDC_MAT_PRINT_METPAN = 150,
    IDC_MAT_PRINT = 140,
    IDC_ITEM_INSERT = 101,
    IDC_ITEM_REMOVE = 102,
    IDC_SELITEM_LIST = 110,
    IDC_SELITEM_ALL = 103,
    IDC_SELITEM_NONE = 104,
};
