#pragma once
// Metal panel and detail associations (command 12001): the user picks a
// metal panel and marks the detail materials that go with it. The pairs
// live in memory only, for as long as the program runs: the kept list
// (empty at start, replaced by OK) and the dialog's working copy. Both are
// sorted by panel id, then detail id, with no pair twice. Deleting a panel
// or detail in the editor leaves its pairs; they show again once a record
// with that id exists.
#include <cstdint>
#include <vector>

#include "platform/win32.h"

struct MTLDTL_PAIR {
    std::int16_t panel = 0;
    std::int16_t detail = 0;
    friend bool operator==(const MTLDTL_PAIR&, const MTLDTL_PAIR&) = default;
    friend auto operator<=>(const MTLDTL_PAIR&, const MTLDTL_PAIR&) = default;
};
using MTLDTL_LIST = std::vector<MTLDTL_PAIR>;

MTLDTL_LIST& kept_associations();
MTLDTL_LIST& working_associations();

// Runs "MtldtlDlg" over main with the plan window and the world map
// disabled; 1.
int mtldtl_fn(HWND main);
INT_PTR MtldtlDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// The working list made a copy of the kept list.
void copy_associations();
// Result 1: the working list becomes the kept list; otherwise it is
// dropped. No working list remains.
void end_associations(int result);
// Marks in list 101 exactly the details paired with the panel selected in
// list 100 (none when no panel is selected), keeping its scroll position.
void show_associations(HWND dialog);
// Makes the working list agree with list 101's marks for the selected
// panel; 0 when no panel is selected (nothing changes), else 1.
int apply_associations(HWND dialog);
// Removes the pair from the working list (which 1) or the kept list (any
// other); 1 when it was there.
int remove_association(int panel, int detail, int which);

// Control ids of "MtldtlDlg".
enum : int {
    IDC_MTLDTL_PANELS = 100,
    IDC_MTLDTL_DETAILS = 101,
    IDC_MTLDTL_OK = 102,
    IDC_MTLDTL_CANCEL = 103,
    IDC_MTLDTL_ALL = 104,
    IDC_MTLDTL_NONE = 105,
};
