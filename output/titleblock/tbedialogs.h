#pragma once
// The title block editor's dialogs and the Options commands that run them:
// Settings, Border Properties, Align Headers, the header picker and the
// Header Properties sheet.
#include <string>
#include <vector>

#include "model/header.h"
#include "platform/win32.h"

// Options "Bord&er Properties...": the one selected border's ends; takes a
// snapshot when changed. 1 when the canvas must be repainted.
int tbe_cmd_border_properties(HWND parent);
// Options "&Header Properties...": the sheet on the first header with a
// selected part (Delete for ordinary headers); takes a snapshot when
// applied or deleted. 1 when the canvas must be repainted.
int tbe_cmd_header_properties(HWND parent);
// Options "&Align Headers...": lines up the selected headers; 1 when the
// canvas must be repainted.
int tbe_cmd_align_headers(HWND parent);
// Options "&Settings...": snap value and handle size; 1 on OK.
int tbe_cmd_settings(HWND parent);
// "Select Header": the index of the entry chosen, -1 when cancelled.
int tbe_header_picker(HWND parent, const std::vector<std::string>& entries);
// The Header Properties sheet on a record of the given TBE_SPECIAL kind
// (a Delete button when allow_delete is 1): 0 applied, 1 cancelled,
// 2 delete.
int tbe_header_properties(HDR_REC& rec, int special, int allow_delete);

// The names that stand for a value the plot fills in ("%SCALE", ...).
bool tbe_is_placeholder(const char* name);
// The Type line of the Header Properties sheet for a TBE_SPECIAL kind and
// a name: "Normal", "Special", "Permanent (Cut List)", ...
const char* tbe_header_type_label(int special, const char* name);

// Lines up every selected header part of the current plot size with the
// extreme one (sheet x grows to the left, y downward).
enum TBE_ALIGNMENT : int {
    TBE_ALIGN_LEFTMOST = 0,
    TBE_ALIGN_RIGHTMOST = 1,
    TBE_ALIGN_TOPMOST = 2,
    TBE_ALIGN_BOTTOMMOST = 3,
};
void tbe_align_headers(int alignment);

INT_PTR TBE_SettingsDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR TBE_BorderPropertiesDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR TBE_AlignHeadersDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR TBE_HeaderPickerDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR TBE_HeaderPropertiesPage1DlgProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
