/*
 * Keeps one list of font face names for the whole program and runs a modal dialog to pick from it.
 * select_font puts the starting name and caption kind into the shared Chooser, SelectFontDlgProc
 * reads them on opening and stores the choice there on OK, and select_font then hands it to the
 * caller. There is a single Chooser, so its state serves one dialog at a time. The sample font
 * also lives there, remade at each new selection and deleted by both OK and Cancel.
 */
#include "model/fontlist.h"

#include <algorithm>

#include "model/winutil.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/paths.h"

namespace {

enum : int { IDC_FONT_LIST = 100, IDC_FONT_SAMPLE = 101, IDC_FONT_OK = 102, IDC_FONT_CANCEL = 103 };

std::vector<std::string>& names()
{
    static std::vector<std::string> list;
    return list;
}

// The dialog's state: the name it opened on and the sample font.
struct Chooser {
    std::string name;
    int caption_kind = 0;
    HFONT sample = nullptr;
};
Chooser& chooser()
{
    static Chooser c;
    return c;
}

std::string combo_text(HWND combo)
{
    LRESULT cur = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL answers -1 when nothing is selected, which becomes an empty text.
    return cur < 0 ? std::string() : combo_item_text(combo, static_cast<int>(cur));
}

void delete_sample()
{
    if (chooser().sample)
        DeleteObject(chooser().sample);
    chooser().sample = nullptr;
}

// The sample shows the chosen face at 9 points.
void renew_sample(HWND dialog)
{
    HWND sample = GetDlgItem(dialog, IDC_FONT_SAMPLE);
    HDC dc = GetDC(dialog);
    int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc)
        ReleaseDC(dialog, dc);
    LOGFONTA lf{};
    // A negative height asks for the character height instead of the cell height. At 96 dpi this
    // is -9 * 96 / 72 = -12.
    lf.lfHeight = -9 * dpi / 72;
    lf.lfWeight = FW_NORMAL;
    std::string face = combo_text(GetDlgItem(dialog, IDC_FONT_LIST));
    // One byte stays free for the closing zero, which the cleared structure already holds.
    face.resize(std::min<std::size_t>(face.size(), LF_FACESIZE - 1));
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    HFONT font = CreateFontIndirectA(&lf);
    // The control is given the new font before the old one is deleted, so it isn't left drawing
    // with a deleted handle.
    SendMessageA(sample, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    delete_sample();
    chooser().sample = font;
}

}  // namespace

const std::vector<std::string>& font_names() { return names(); }

int add_fontname(const std::string& name)
{
    // Cutting comes before comparing, so two long names that agree in their first 31 characters
    // count as the same.
    std::string cut = name.substr(0, FONTNAME_MAX);
    for (const std::string& n : names())
        if (iequals(n, cut))
            return 0;
    names().insert(names().begin(), cut);
    return 1;
}

void free_fontlist()
{
    names().clear();
    names().shrink_to_fit();
}

int find_fontname(std::string& name)
{
    for (const std::string& n : names())
        if (iequals(n, name)) {
            name = n;
            return 1;
        }
    return 0;
}

void fill_font_combo(HWND combo, const std::string& name)
{
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    for (const std::string& n : names())
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n.c_str()));
    std::string wanted = name.empty() ? std::string("Courier New") : name;
    int count = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
    int chosen = count > 0 ? 0 : -1;
    for (int i = 0; i < count; ++i) {
        // The search reads the combo's own items because a sorted combo holds them in another
        // order than names(), and the selection needs the combo's position.
        if (iequals(combo_item_text(combo, i), wanted)) {
            chosen = i;
            break;
        }
    }
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
}

int select_font(HWND owner, std::string& name, int caption_kind)
{
    chooser().name = name.substr(0, FONTNAME_MAX);
    chooser().caption_kind = caption_kind;
    INT_PTR result = DialogBoxParamA(reinterpret_cast<HINSTANCE>(1), "SelectFontDlg", owner, SelectFontDlgProc, 0);
    // Anything but 1, a dialog that could not be opened included, leaves the caller's name
    // untouched.
    if (result != 1)
        return 0;
    name = chooser().name;
    return 1;
}

INT_PTR SelectFontDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        center_window(dialog);
        if (chooser().caption_kind == 1)
            SetWindowTextA(dialog, "Font Name");
        else if (chooser().caption_kind == 2)
            SetWindowTextA(dialog, "Column Change");
        fill_font_combo(GetDlgItem(dialog, IDC_FONT_LIST), chooser().name);
        renew_sample(dialog);
        SetFocus(GetDlgItem(dialog, IDC_FONT_LIST));
        // FALSE tells the dialog manager that the focus was set here; TRUE would move it to the
        // default control.
        return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDC_FONT_LIST:
            if (HIWORD(wparam) == CBN_SELCHANGE)
                renew_sample(dialog);
            return TRUE;
        case IDOK:
        case IDC_FONT_OK:
            chooser().name = combo_text(GetDlgItem(dialog, IDC_FONT_LIST)).substr(0, FONTNAME_MAX);
            delete_sample();
            EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL:
        case IDC_FONT_CANCEL:
            delete_sample();
            EndDialog(dialog, 0);
            return TRUE;
        }
        break;
    }
    return FALSE;
}
