// The message box as a dialog of our dialog manager: the icon of the box
// type on the left, the text beside it, the buttons of the type centred
// below; the dialog sizes itself to the text.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/captionfit.h"
#include "platform/cdlg_internal.h"
#include "platform/msgbox.h"

namespace {

using namespace cdlg;

// These ids share one id space with the buttons, since arrange finds both through GetDlgItem.
// 0xFFFE and 0xFFFD still fit the 16 bits that LOWORD leaves of an id in WM_COMMAND.
constexpr int kText = 0xFFFF - 1;
constexpr int kIcon = 0xFFFF - 2;
// These sizes are pixels for MoveWindow, not the dialog units a Layout takes.
constexpr int kMargin = 12;
constexpr int kIconSize = 32;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kButtonGap = 8;
constexpr int kMaxTextWidth = 420;

// Lives on the stack of present for as long as run_modal runs; the dialog procedure gets its
// address through lParam and must not keep it longer. The order of buttons is their order from
// left to right.
struct Box {
    std::string text;
    UINT type = 0;
    std::vector<int> buttons;
};

const char* button_text(int id)
{
    switch (id) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "&Abort";
    case IDRETRY: return "&Retry";
    case IDIGNORE: return "&Ignore";
    case IDYES: return "&Yes";
    case IDNO: return "&No";
    default: return "";
    }
}

bool has_icon(UINT type) { return (type & MB_ICONMASK) != 0; }

// Question and information boxes share the blue disc and differ in their mark; an icon value not
// tested for here also ends up as the blue "i".
void draw_icon(UINT type, HDC dc, RECT r)
{
    UINT icon = type & MB_ICONMASK;
    COLORREF fill = icon == MB_ICONHAND ? RGB(192, 0, 0) : icon == MB_ICONEXCLAMATION ? RGB(255, 208, 0) : RGB(0, 64, 192);
    const char* mark = icon == MB_ICONHAND ? "X" : icon == MB_ICONQUESTION ? "?" : icon == MB_ICONEXCLAMATION ? "!" : "i";
    HBRUSH brush = CreateSolidBrush(fill);
    HGDIOBJ old_brush = SelectObject(dc, brush);
    HGDIOBJ old_pen = SelectObject(dc, GetStockObject(BLACK_PEN));
    if (icon == MB_ICONEXCLAMATION) {
        POINT tri[3] = {{(r.left + r.right) / 2, r.top + 1}, {r.right - 1, r.bottom - 2}, {r.left, r.bottom - 2}};
        Polygon(dc, tri, 3);
    } else {
        Ellipse(dc, r.left, r.top, r.right, r.bottom);
    }
    // The brush has to leave the DC before DeleteObject, because GDI does not delete an object
    // that is still selected. The stock pen needs no deletion.
    SelectObject(dc, old_pen);
    SelectObject(dc, old_brush);
    DeleteObject(brush);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, icon == MB_ICONEXCLAMATION ? RGB(0, 0, 0) : RGB(255, 255, 255));
    // The triangle is widest at its base, so moving the top edge down by 6 puts the centred mark 3
    // pixels lower.
    RECT t = r;
    if (icon == MB_ICONEXCLAMATION)
        t.top += 6;
    DrawTextA(dc, mark, 1, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// The client width a caption needs to show whole in the title bar.
int caption_room(HWND dlg)
{
    char caption[256] = {};
    GetWindowTextA(dlg, caption, sizeof caption);
    return caption_fit_width(caption) + kMargin;
}

// Sizes the dialog to its text and caption and places the controls.
void arrange(HWND dlg, const Box& box)
{
    HWND text = GetDlgItem(dlg, kText);
    HDC dc = GetDC(text);
    // Measure with the control's own font; a fresh DC has the system font selected, and the
    // computed size would not match what the control draws.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(text, WM_GETFONT, 0, 0)));
    RECT tr{0, 0, kMaxTextWidth, 0};
    // DT_CALCRECT draws nothing: it wraps at kMaxTextWidth and writes the size needed into tr.
    // DT_NOPREFIX agrees with the control's SS_NOPREFIX, so an ampersand is measured as a
    // character.
    DrawTextA(dc, box.text.c_str(), static_cast<int>(box.text.size()), &tr,
              DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(text, dc);

    int n = static_cast<int>(box.buttons.size());
    // Three buttons take 3 * 75 + 2 * 8 = 241 pixels.
    int buttons_width = n * kButtonWidth + (n - 1) * kButtonGap;
    int text_left = kMargin + (has_icon(box.type) ? kIconSize + kMargin : 0);
    int text_width = std::max<int>(tr.right, 1);
    int text_height = std::max<int>(tr.bottom, 1);
    int content_height = std::max(text_height, has_icon(box.type) ? kIconSize : 0);
    // The widest of text, button row and caption decides. With an icon, a 200 by 16 text and two
    // buttons, text_left is 56 and the width 268 unless the caption needs more; the height is 12 +
    // 32 + 12 + 23 + 12 = 91.
    int width = std::max({text_left + text_width + kMargin, buttons_width + 2 * kMargin, caption_room(dlg)});
    int height = kMargin + content_height + kMargin + kButtonHeight + kMargin;

    // The lower of text and icon is centred against the taller: a 16 pixel text beside the icon
    // starts at 12 + 8 = 20.
    int text_top = kMargin + (content_height - text_height) / 2;
    MoveWindow(text, text_left, text_top, text_width, text_height, FALSE);
    if (HWND icon = GetDlgItem(dlg, kIcon))
        MoveWindow(icon, kMargin, kMargin + (content_height - kIconSize) / 2, kIconSize, kIconSize, FALSE);
    int x = (width - buttons_width) / 2;
    for (int id : box.buttons) {
        MoveWindow(GetDlgItem(dlg, id), x, height - kMargin - kButtonHeight, kButtonWidth, kButtonHeight, FALSE);
        x += kButtonWidth + kButtonGap;
    }
    // So far width and height mean the client area. The adjusted rectangle has a negative left and
    // top, so the outer size is the difference of its edges.
    RECT wr{0, 0, width, height};
    AdjustWindowRectEx(&wr, static_cast<DWORD>(GetWindowLongA(dlg, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongA(dlg, GWL_EXSTYLE)));
    SetWindowPos(dlg, nullptr, 0, 0, wr.right - wr.left, wr.bottom - wr.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    dialog::center_on_work_area(dlg, GetWindow(dlg, GW_OWNER));
}

// Messages that arrive before WM_INITDIALOG find no state and are left to the dialog manager.
INT_PTR CALLBACK_box(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam)
{
    Box* box = state_of<Box>(dlg, msg, lparam);
    if (!box)
        return FALSE;
    switch (msg) {
    case WM_INITDIALOG: {
        SetDlgItemTextA(dlg, kText, box->text.c_str());
        arrange(dlg, *box);
        // Returning FALSE keeps the focus set here; TRUE would let the dialog manager choose the
        // control.
        SetFocus(GetDlgItem(dlg, msgbox::default_button(box->type)));
        return FALSE;
    }
    case WM_DRAWITEM: {
        const auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
        if (static_cast<int>(di->CtlID) != kIcon)
            return FALSE;
        draw_icon(box->type, di->hDC, di->rcItem);
        return TRUE;
    }
    case WM_COMMAND: {
        int id = LOWORD(wparam);
        if (id == IDCANCEL) {
            // Escape and the close box: Cancel where the box has one; a
            // box with OK alone takes OK; other boxes need an answer.
            if (std::find(box->buttons.begin(), box->buttons.end(), IDCANCEL) != box->buttons.end())
                EndDialog(dlg, IDCANCEL);
            else if (box->buttons == std::vector<int>{IDOK})
                EndDialog(dlg, IDOK);
            return TRUE;
        }
        // Only ids of the box's own buttons end it, so an IDOK arriving in a Yes/No box is
        // ignored.
        if (std::find(box->buttons.begin(), box->buttons.end(), id) != box->buttons.end())
            EndDialog(dlg, id);
        return TRUE;
    }
    default: return FALSE;
    }
}

// Builds the template with placeholder positions, which arrange replaces on WM_INITDIALOG, and
// returns the id of the button that ended the box.
int present(HWND owner, const std::string& text, const std::string& caption, UINT type)
{
    Box box{text, type, msgbox::buttons(type)};
    int def = msgbox::default_button(type);
    Layout l("MessageBoxDlg", caption, 100, 50);
    if (has_icon(type))
        l.label("", kIcon, 0, 0, 1, 1, SS_OWNERDRAW);
    l.label("", kText, 0, 0, 1, 1, SS_NOPREFIX);
    for (int id : box.buttons)
        l.button(button_text(id), id, 0, 0, 50, 14, id == def);
    dialog::Template& tpl = l.get();
    // A lone OK button keeps the close box, because CALLBACK_box turns its IDCANCEL into IDOK. A
    // Yes/No box loses it.
    if (box.buttons.size() > 1 && std::find(box.buttons.begin(), box.buttons.end(), IDCANCEL) == box.buttons.end())
        tpl.style &= ~WS_SYSMENU;  // no close box where nothing cancels
    if (type & (MB_TOPMOST | MB_SYSTEMMODAL))
        tpl.ex_style |= WS_EX_TOPMOST;  // above every other window, another program's too
    INT_PTR r = dialog::run_modal(tpl, owner, CALLBACK_box, reinterpret_cast<LPARAM>(&box));
    // Zero or less is no button id, so a dialog that could not run answers with the default
    // button.
    return r > 0 ? static_cast<int>(r) : def;
}

}  // namespace

void msgbox_use_dialogs() { msgbox::set_presenter(present); }

// Measures in the GUI font on the screen DC, then adds half the width and six caption heights as
// allowance: an extent of 100 with a caption height of 20 gives 150 + 120 = 270.
int caption_fit_width(const std::string& caption)
{
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SIZE size{};
    GetTextExtentPoint32A(dc, caption.c_str(), static_cast<int>(caption.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return size.cx * 3 / 2 + 6 * GetSystemMetrics(SM_CYCAPTION);
}
