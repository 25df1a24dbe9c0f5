/*
 * Asks the dialog about each id in turn; an empty range returns end.
 */
#include "model/dlgradio.h"

#include "platform/dialog.h"

int get_checked_radio(HWND dialog, int first, int end)
{
    for (int id = first; id < end; ++id)
        if (IsDlgButtonChecked(dialog, id) == BST_CHECKED)
            return id;
    return end;
}
