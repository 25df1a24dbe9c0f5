#pragma once
// The choice list of report header names that the grid's header-name
// cells offer: "%COMPANYNAME", "%FILENAME" and the user-defined headers of
// the default title block (DEFMULT.HDR), not those of the open project.
#include <string>

#include "platform/win32.h"

// Fills the combo box (made with the seven fixed records when new).
void reportheaders_fill_namecombo(HWND combo);
// Selects the entry equal to name ignoring case, else the first entry.
void reportheaders_select_name(HWND combo, const std::string& name);
// The text of the selected entry ("" when none is selected).
void reportheaders_get_name(HWND combo, std::string& name);
