// What the common dialogs share: templates made in code, the last
// error.
#include "platform/cdlg_internal.h"

namespace cdlg {

namespace {
// Holds the error code that CommDlgExtendedError reports and turns short layout calls into dialog
// templates. A dialog resets the code through set_error on entry and sets it again on failure, so
// it describes the latest call. Layout gathers items in its template, with the typed helpers all
// passing through add, which supplies the styles common to child controls.
DWORD& last_error()
{
    static DWORD e = 0;
    return e;
}
}  // namespace

void set_error(DWORD code) { last_error() = code; }

Layout::Layout(std::string name, std::string caption, int cx, int cy)
{
    tpl_.name = std::move(name);
    tpl_.caption = std::move(caption);
    tpl_.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    tpl_.cx = cx;
    tpl_.cy = cy;
}

// Items are stored in the order of the calls. Callers add a label just before its control, because
// the mnemonic of a static text moves the focus to the next control that can take it.
void Layout::add(const char* cls, std::string text, int id, int x, int y, int cx, int cy, DWORD style)
{
    rc::DialogItem item;
    item.class_name = cls;
    item.text = std::move(text);
    item.id = id;
    item.x = x;
    item.y = y;
    item.cx = cx;
    item.cy = cy;
    item.style = WS_CHILD | WS_VISIBLE | style;
    tpl_.items.push_back(std::move(item));
}

void Layout::label(std::string text, int id, int x, int y, int cx, int cy, DWORD style)
{
    add("STATIC", std::move(text), id, x, y, cx, cy, style);
}

void Layout::edit(int id, int x, int y, int cx, int cy, DWORD style)
{
    add("EDIT", "", id, x, y, cx, cy, WS_BORDER | WS_TABSTOP | style);
}

void Layout::list(int id, int x, int y, int cx, int cy, DWORD style)
{
    add("LISTBOX", "", id, x, y, cx, cy, WS_BORDER | WS_VSCROLL | WS_TABSTOP | style);
}

// For a combo box cy covers the edit and its list together, not the edit alone.
void Layout::combo(int id, int x, int y, int cx, int cy, DWORD style)
{
    add("COMBOBOX", "", id, x, y, cx, cy, WS_VSCROLL | WS_TABSTOP | style);
}

void Layout::button(std::string text, int id, int x, int y, int cx, int cy, bool def)
{
    add("BUTTON", std::move(text), id, x, y, cx, cy, WS_TABSTOP | (def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON));
}

void Layout::check(std::string text, int id, int x, int y, int cx, int cy)
{
    add("BUTTON", std::move(text), id, x, y, cx, cy, WS_TABSTOP | BS_AUTOCHECKBOX);
}

std::string item_text(HWND dialog, int id)
{
    HWND item = GetDlgItem(dialog, id);
    if (!item)
        return {};
    // One byte more than the text is reserved for the terminator, then the string is cut to the
    // count really copied: "abc" uses a buffer of 4 and ends with size 3.
    std::string text(static_cast<std::size_t>(GetWindowTextLengthA(item)) + 1, '\0');
    text.resize(static_cast<std::size_t>(GetWindowTextA(item, text.data(), static_cast<int>(text.size()))));
    return text;
}

}  // namespace cdlg

DWORD CommDlgExtendedError() { return cdlg::last_error(); }
