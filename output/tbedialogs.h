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
