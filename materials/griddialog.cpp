/*
 * Ties a grid window to the sheet of a dialog. A caller allocates the sheet, fills it, attaches
 * the grid, commits before reading cells back and releases both at the end.
 */
#include "materials/griddialog.h"

#include "materials/ssgrid.h"
#include "model/message.h"
#include "platform/dialog.h"
#include "platform/user.h"

bool alloc_dialog_sheet(HWND dialog, GRID_DIALOG& d, const char* routine)
{
    d.sheet = malloc_ssdata();
    if (d.sheet)
        return true;
    show_stringmsg(MSG_OUT_OF_MEMORY, routine);
    EndDialog(dialog, 0);
    return false;
}

void attach_dialog_grid(HWND dialog, int id, GRID_DIALOG& d, int rows)
{
    d.grid = CreateWindowExA(0, SPREADSHEET_CLASS, "",
                             WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_CLIPCHILDREN, 0, 0, 10,
                             10, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    // The window gets a bare pointer while d.sheet keeps ownership, so the sheet must outlive the
    // window.
    SendMessageA(d.grid, SSM_SETDATA, reinterpret_cast<WPARAM>(d.sheet.get()), 0);
    RECT client{};
    GetClientRect(dialog, &client);
    SSLAYOUT layout{20, 20, client.right - 20, rows};
    SendMessageA(d.grid, SSM_SETLAYOUT, reinterpret_cast<WPARAM>(&layout), 0);
}

bool commit_dialog_grid(GRID_DIALOG& d)
{
    if (!d.grid || !d.sheet)
        return false;
    SendMessageA(d.grid, SSM_COMMIT, 0, 0);
    return true;
}

void release_dialog_grid(GRID_DIALOG& d)
{
    // The window goes first because it was handed a pointer to the sheet freed below.
    if (d.grid)
        DestroyWindow(d.grid);
    d.grid = nullptr;
    free_ssdata(d.sheet);
}
