#pragma once
// Shared pieces of the standard controls and the dialog manager, used only
// by platform/ctl_*.cpp and platform/dlg_*.cpp.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/dialog.h"

namespace controls {

// Per-window state of a control class, made at WM_NCCREATE/WM_CREATE and
// dropped at WM_NCDESTROY (or when the window manager was reset).
template <class T>
class Store {
public:
    T* get(HWND hwnd)
    {
        auto it = map_.find(hwnd);
        return it == map_.end() ? nullptr : it->second.get();
    }
    T& make(HWND hwnd)
    {
        for (auto it = map_.begin(); it != map_.end();)
            it = IsWindow(it->first) ? std::next(it) : map_.erase(it);
        auto& slot = map_[hwnd];
        slot = std::make_unique<T>();
        return *slot;
    }
    void erase(HWND hwnd) { map_.erase(hwnd); }

private:
    std::map<HWND, std::unique_ptr<T>> map_;
};

// Registers a class of the layer (kept across resets).
void register_system_class(const char* name, WNDPROC proc, UINT style, int colour_background, int wnd_extra = 0);

// Case-insensitive equality and prefix tests in code page 1252.
bool equal_ci(const std::string& a, const std::string& b);
bool prefix_ci(const std::string& prefix, const std::string& text);
char upper_1252(char c);

int class_of(HWND hwnd);  // one of the kinds below
enum Kind { Other, Button, Static, Edit, ListBox, ComboBox, ScrollBar, Dialog };

// Height of a line of text in the control's font.
int line_height(HWND hwnd);
// Width of text in the control's font.
int text_width(HWND hwnd, const std::string& text);

// Draws text with '&' marking the mnemonic, in the control's font.
void draw_label(HDC dc, HWND hwnd, const std::string& text, RECT r, UINT format, bool enabled);

// The mnemonic character of a text ("&Search" -> 'S'), 0 when none.
char mnemonic_of(const std::string& text);

// The combo box a list or edit belongs to, or null.
HWND combo_of(HWND child);
bool combo_dropped(HWND combo);
// The list window of a combo box.
HWND combo_list(HWND combo);

// A list box used by a combo box: it reports to the combo, never takes
// focus or activation, and asks the combo's parent to draw owner-drawn
// items as ODT_COMBOBOX items.
void listbox_attach_combo(HWND list, HWND combo);
// Internal notification of a list owned by a combo: the user chose an
// item (mouse released on it).
inline constexpr WORD LBN_COMBO_CHOSEN = 0x7F01;

// Window scroll bars: a click on the non-client bar of hwnd (a press on
// the thumb starts a drag: the frame keeps the mouse), the mouse moved or
// let go while the thumb is dragged, and the bars drawn in the frame.
void window_scrollbar_click(HWND hwnd, int bar, POINT screen);
void window_scrollbar_track(HWND hwnd, int bar, POINT screen, bool release);
void draw_window_scrollbars(HWND hwnd);

// A mouse button went down on target: a dropped combo list closes unless
// the press is on its combo box or the list.
void close_dropped_combo_unless(HWND target);

// The dialog that handles keys for a control: its outermost dialog
// ancestor, passing through nested control-parent dialogs.
HWND root_dialog(HWND control);
// Sets focus to a control as the dialog manager does (an edit gets its
// whole text selected).
void set_dialog_focus(HWND control);
// Presses the default button of the dialog holding control (Enter).
void press_default_button(HWND dialog);

}  // namespace controls

namespace controls {

// The messages the standard controls answer alike: WM_PAINT through
// paint(dc), which covers the whole control (so WM_ERASEBKGND erases
// nothing), a redraw on WM_ENABLE and WM_SETTEXT, and, given the control's
// font slot, WM_SETFONT / WM_GETFONT. nullopt for any other message (or
// one the control answers itself before asking here).
template <class Paint>
std::optional<LRESULT> standard_message(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, HFONT* font, Paint&& paint)
{
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (dc)
            paint(dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_SETTEXT: {
        LRESULT r = DefWindowProcA(hwnd, msg, wparam, lparam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return r;
    }
    case WM_SETFONT:
        if (!font)
            return std::nullopt;
        *font = reinterpret_cast<HFONT>(wparam);
        if (lparam)
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return font ? std::optional<LRESULT>(reinterpret_cast<LRESULT>(*font)) : std::nullopt;
    default:
        return std::nullopt;
    }
}

// STM_SETIMAGE / BM_SETIMAGE: puts image into the control's slot (when it
// has one yet), redraws, and answers the image it had.
inline LRESULT swap_image(HWND hwnd, HANDLE* slot, HANDLE image)
{
    HANDLE old = slot ? *slot : nullptr;
    if (slot)
        *slot = image;
    InvalidateRect(hwnd, nullptr, TRUE);
    return reinterpret_cast<LRESULT>(old);
}

void register_button_class();
void register_static_class();
void register_edit_class();
void register_listbox_class();
void register_combo_class();
void register_scrollbar_class();
void register_updown_class();
void register_tab_class();
}  // namespace controls
