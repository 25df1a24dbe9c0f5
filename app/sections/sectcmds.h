#pragma once
// The section commands of the main menu: Rename (3010), Connect Section
// (3012), Disconnect Section (3013), Change Section Hierarchy (3014),
// Connect All (3017), Disconnect All (3018) and Erase All (4400). Each
// needs an open project (message 500 otherwise).
#include "platform/win32.h"

int rename_section_cmd(HWND main);
int connect_section_cmd(HWND main);
int disconnect_section_cmd(HWND main);
int connect_all_sections(HWND main);
int disconnect_all_sections(HWND main);
int change_hierarchy_cmd(HWND main);
int erase_items_cmd(HWND main);

// ---- Erase All ("EraseDlg") ------------------------------------------------------
// The choices of the last confirmed dialog.
struct ERASE_CHOICES {
    int lowarea = 0;     // 101
    int details = 0;     // 102
    int dimensions = 0;  // 103
    int notes = 0;       // 104
    int helplines = 0;   // 107
    int arrows = 0;      // 108
};
const ERASE_CHOICES& erase_choices();
// Parameter 1: the root is current (101 and 102 greyed).
INT_PTR EraseDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// ---- Change Section Hierarchy ("ChngHierDlg") ---------------------------------
// hier_option: 0 change parent, 1 change type; hier_newkind: the SECT_KIND
// chosen for a type change.
int hier_option();
char hier_newkind();
// The dialog's parameter is the section's number.
INT_PTR ChngHierDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
// The kind's name ("Regular" ... "Barrel Dormer", else "Unknown").
const char* sect_kind_name(char kind);
