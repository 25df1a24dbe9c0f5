/*
 * Sets up a check box with its material combo, and derives the combo's enabled state from the box,
 * both at the start and on later calls.
 */
#include "app/sections/materialcheck.h"

#include "materials/picklists.h"
#include "platform/controls.h"
#include "platform/dialog.h"

int init_materialcheck(HWND dialog, int combo_id, int material, int check_id, int flag)
{
    HWND combo = GetDlgItem(dialog, combo_id);
    fill_detail_list(combo, 1, 1, 0, 0, 0);
    select_material_entry(combo, material, 0, 1);
    // The box must be set before enable_bycheck, which reads it back.
    CheckDlgButton(dialog, check_id, flag == 1 ? BST_CHECKED : BST_UNCHECKED);
    return enable_bycheck(dialog, combo_id, check_id);
}

int enable_bycheck(HWND dialog, int control_id, int check_id)
{
    EnableWindow(GetDlgItem(dialog, control_id), IsDlgButtonChecked(dialog, check_id) == BST_CHECKED ? TRUE : FALSE);
    return 1;
}
