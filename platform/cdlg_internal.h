#pragma once
// What the common dialogs (platform/cdlg_*.cpp) and the message box
// dialog share: templates built in code and the last error.
#include <string>

#include "platform/commdlg.h"
#include "platform/dialog.h"

namespace cdlg {

// A dialog template put together in code, in dialog units.
class Layout {
public:
    Layout(std::string name, std::string caption, int cx, int cy);
    void add(const char* cls, std::string text, int id, int x, int y, int cx, int cy, DWORD style);
    void label(std::string text, int id, int x, int y, int cx, int cy, DWORD style = 0);
    void edit(int id, int x, int y, int cx, int cy, DWORD style = ES_AUTOHSCROLL);
    void list(int id, int x, int y, int cx, int cy, DWORD style = LBS_NOTIFY | LBS_SORT);
    void combo(int id, int x, int y, int cx, int cy, DWORD style = CBS_DROPDOWNLIST);
    void button(std::string text, int id, int x, int y, int cx = 50, int cy = 14, bool def = false);
    void check(std::string text, int id, int x, int y, int cx, int cy = 10);
    dialog::Template& get() { return tpl_; }

private:
    dialog::Template tpl_;
};

// The state of a common dialog: given with WM_INITDIALOG's lParam and
// kept in the dialog's DWLP_USER.
template <class T>
T* state_of(HWND dialog, UINT msg, LPARAM lparam)
{
    if (msg == WM_INITDIALOG) {
        SetWindowLongPtrA(dialog, DWLP_USER, lparam);
        return reinterpret_cast<T*>(lparam);
    }
    return reinterpret_cast<T*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

void set_error(DWORD code);

// The text of a dialog control.
std::string item_text(HWND dialog, int id);

}  // namespace cdlg
