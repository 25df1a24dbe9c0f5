#pragma once
// The image library's twenty file types as choosers show them: each type's
// extension and description, and the combo boxes that list them.
#include <string>

#include "platform/win32.h"

// The combo order of the image types: type indices by extension.
inline constexpr int IMAGEFILE_COMBO_ORDER[20] = {0, 9, 16, 3, 2, 1, 10, 17, 15, 5, 18, 4, 19, 11, 14, 7, 6, 12, 13, 8};

// 1 and the text of type 0..19; 0 and an empty text for another index.
int image_getextension(int index, std::string& out);
int image_getdescription(int index, std::string& out);
// Fills the combo with "description (*.EXT)" in combo order.
int image_fill_filetypes(HWND combo);
// Selects the type: 1, or 0 with the first entry selected when the type
// is not one of the twenty.
int image_select_filetype(HWND combo, int type_index);
// The selected type: 1, or 0 (and type 0) when nothing valid is selected.
int image_get_filetype(HWND combo, int* type_index);
