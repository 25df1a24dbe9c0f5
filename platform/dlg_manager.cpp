// Dialog boxes from templates and the dialog manager: the dialog class and
// its default procedure, modal and modeless dialogs, the keyboard
// interface (Tab, arrows, Enter, Esc, mnemonics) and the item helpers.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/ctl_internal.h"
#include "platform/menu.h"
#include "platform/resource.h"
#include "platform/user_internal.h"

namespace {

// Class name given to windows whose template names no class of its own; ensure_classes registers
// it with DefDlgProcA.
const char* kDialogClass = "#32770";

// State kept for each dialog window. create_from_template makes the entry once the window exists
// and WM_NCDESTROY erases it, so messages sent while the window is being created find no entry.
struct DialogInfo {
    // Control that gets the focus back on activation. It may have been destroyed, hidden or
    // disabled since, so restore_focus checks it before use.
    HWND saved_focus = nullptr;
    // Zero means no default button; DM_GETDEFID then answers 0 and Enter falls back to IDOK.
    int def_id = 0;
    HFONT font = nullptr;
    // True while font is the one made by create_from_template. A font handed in through WM_SETFONT
    // belongs to the sender and is not deleted here.
    bool own_font = false;
    // Borrowed pointer to a loop on the stack of run_modal or PropertySheetA. Both clear it before
    // they return.
    user::ModalLoop* loop = nullptr;
    // Set by EndDialog even when no loop is attached yet, so that a dialog ended inside
    // WM_INITDIALOG is still noticed by run_modal or attach_modal_loop.
    bool ended = false;
    INT_PTR result = 0;
};

controls::Store<DialogInfo>& infos()
{
    static controls::Store<DialogInfo> s;
    return s;
}

// Multiplies in 64 bits and rounds to nearest, halves away from zero: 3 * 6 / 4 is 4.5 and gives
// (18 + 2) / 4 = 5, and -3 gives -5. The divisor must be positive.
int muldiv(int v, int mul, int div)
{
    long long p = static_cast<long long>(v) * mul;
    return static_cast<int>(p >= 0 ? (p + div / 2) / div : -((-p + div / 2) / div));
}

// The children of a window in tab order (oldest first).
std::vector<HWND> children_in_order(HWND parent)
{
    // GetWindow runs from the top of the z-order downwards, and the reversal makes the bottom
    // window the first in tab order. Moving a control in the z-order therefore also moves it in
    // the tab order.
    std::vector<HWND> out;
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        out.push_back(c);
    std::reverse(out.begin(), out.end());
    return out;
}

DWORD style_of(HWND h) { return static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)); }
DWORD ex_style_of(HWND h) { return static_cast<DWORD>(GetWindowLongA(h, GWL_EXSTYLE)); }

// The controls of a dialog in tab order, entering nested control parents
// (property-sheet pages).
void flatten(HWND parent, std::vector<HWND>& out)
{
    for (HWND c : children_in_order(parent)) {
        // A control parent is never listed itself, just its contents. When it is hidden or
        // disabled its whole subtree is left out, which keeps the hidden pages of a property sheet
        // out of the tab order.
        if (ex_style_of(c) & WS_EX_CONTROLPARENT) {
            if ((style_of(c) & WS_VISIBLE) && !(style_of(c) & WS_DISABLED))
                flatten(c, out);
            continue;
        }
        // Plain controls are listed even when hidden or disabled, because callers need their place
        // in the order; they filter with usable().
        out.push_back(c);
    }
}

// Looks at the window's own styles and not at its parents; flatten has already dropped the
// contents of hidden or disabled containers.
bool usable(HWND h)
{
    DWORD s = style_of(h);
    return (s & WS_VISIBLE) && !(s & WS_DISABLED);
}

// Tries direct children first, then goes depth first into control parents. Unlike flatten it also
// enters hidden or disabled ones, so a button on a hidden page can be found.
HWND find_descendant(HWND root, int id)
{
    if (HWND h = GetDlgItem(root, id))
        return h;
    for (HWND c : children_in_order(root))
        if (ex_style_of(c) & WS_EX_CONTROLPARENT)
            if (HWND h = find_descendant(c, id))
                return h;
    return nullptr;
}

bool in_tree(HWND root, HWND h) { return h && (h == root || IsChild(root, h)); }

// With a message, the control can decide about that very key; with null it reports what it handles
// in general.
LRESULT dlg_code(HWND h, MSG* msg)
{
    return SendMessageA(h, WM_GETDLGCODE, msg ? msg->wParam : 0, reinterpret_cast<LPARAM>(msg));
}

// A null control is not found in the order, which makes GetNextDlgTabItem return the first tab
// stop.
HWND first_tab_item(HWND dialog) { return GetNextDlgTabItem(dialog, nullptr, FALSE); }

void restore_focus(HWND dialog)
{
    DialogInfo* info = infos().get(dialog);
    HWND target = info ? info->saved_focus : nullptr;
    // A saved control that no longer fits is replaced by the first tab stop. If there is none
    // either, the focus stays where it is.
    if (!target || !IsWindow(target) || !IsChild(dialog, target) || !usable(target))
        target = first_tab_item(dialog);
    if (target)
        controls::set_dialog_focus(target);
}

// Mnemonic handling: true when a control took the character.
bool handle_mnemonic(HWND dialog, char ch)
{
    char key = controls::upper_1252(ch);
    if (!key)
        return false;
    std::vector<HWND> all;
    flatten(dialog, all);
    HWND focus = GetFocus();
    auto start = std::find(all.begin(), all.end(), focus);
    // The search begins after the focused control and wraps round, so controls sharing a letter
    // are reached in turn. With four controls and the focus on index 2 the order is 3, 0, 1, 2.
    std::size_t begin = start == all.end() ? 0 : static_cast<std::size_t>(start - all.begin()) + 1;
    for (std::size_t n = 0; n < all.size(); ++n) {
        HWND c = all[(begin + n) % all.size()];
        if (!usable(c))
            continue;
        int kind = controls::class_of(c);
        if (kind != controls::Static && kind != controls::Button)
            continue;
        DWORD s = style_of(c);
        // With SS_NOPREFIX an ampersand is ordinary text, so the control has no mnemonic.
        if (kind == controls::Static && (s & SS_NOPREFIX))
            continue;
        char text[256];
        GetWindowTextA(c, text, sizeof text);
        if (controls::mnemonic_of(text) != key)
            continue;
        // A group box belongs to the button class but cannot be pressed, so it is treated like a
        // static label.
        bool label = kind == controls::Static || (s & BS_TYPEMASK) == BS_GROUPBOX;
        if (label) {
            // A label gives the focus to the next control that takes it.
            auto it = std::find(all.begin(), all.end(), c);
            // The search runs from the label to the end without wrapping. The character counts as
            // used even when no control follows that can take the focus.
            for (++it; it != all.end(); ++it)
                if (usable(*it) && controls::class_of(*it) != controls::Static &&
                    !(controls::class_of(*it) == controls::Button && (style_of(*it) & BS_TYPEMASK) == BS_GROUPBOX)) {
                    controls::set_dialog_focus(*it);
                    break;
                }
            return true;
        }
        DWORD type = s & BS_TYPEMASK;
        // Check boxes, radio buttons and other such types take the focus before the click; push
        // buttons and owner-drawn ones are clicked while the focus stays put.
        if (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON && type != BS_OWNERDRAW)
            controls::set_dialog_focus(c);
        // The click can run a handler that destroys the dialog, so the function returns at once
        // and does not use the collected handles again.
        SendMessageA(c, BM_CLICK, 0, 0);
        return true;
    }
    return false;
}

}  // namespace

namespace controls {

// Runs before every dialog is created, so each registration has to tolerate being repeated.
void ensure_classes()
{
    register_button_class();
    register_static_class();
    register_edit_class();
    register_listbox_class();
    register_combo_class();
    register_scrollbar_class();
    register_updown_class();
    register_tab_class();
    // DLGWINDOWEXTRA reserves the window bytes behind DWLP_DLGPROC and DWLP_MSGRESULT, which
    // DefDlgProcA depends on.
    register_system_class(kDialogClass, DefDlgProcA, CS_DBLCLKS | CS_SAVEBITS, COLOR_BTNFACE, DLGWINDOWEXTRA);
}

// Climbs from the control's parent and remembers the last dialog met, stopping after the first
// window that is not both a child and a control parent. For a control on a property page this
// passes the page and ends at the frame. The result is null when no dialog is met.
HWND root_dialog(HWND control)
{
    HWND root = nullptr;
    for (HWND h = GetParent(control); h; h = GetParent(h)) {
        if (dialog::is_dialog(h))
            root = h;
        if (!(style_of(h) & WS_CHILD) || !(ex_style_of(h) & WS_EX_CONTROLPARENT))
            break;
    }
    return root;
}

void set_dialog_focus(HWND control)
{
    if (!control)
        return;
    // Asked before SetFocus, since the focus change sends messages whose handlers may alter the
    // control.
    LRESULT code = dlg_code(control, nullptr);
    SetFocus(control);
    // Controls that understand EM_SETSEL get their whole text selected (0 to -1), so typing
    // replaces it.
    if (code & DLGC_HASSETSEL)
        SendMessageA(control, EM_SETSEL, 0, -1);
}

void press_default_button(HWND dialog)
{
    if (!dialog)
        return;
    // A focused push button is pressed itself.
    HWND focus = GetFocus();
    // A disabled push button that still has the focus swallows the key; the default button is not
    // pressed in its place.
    if (in_tree(dialog, focus) && (dlg_code(focus, nullptr) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
        if (IsWindowEnabled(focus))
            SendMessageA(focus, BM_CLICK, 0, 0);
        return;
    }
    // Asked by message and not read from DialogInfo, so a dialog procedure can supply its own
    // answer. The id comes in the low word and DC_HASDEFID in the high word; anything else means
    // IDOK.
    LRESULT def = SendMessageA(dialog, DM_GETDEFID, 0, 0);
    int id = HIWORD(static_cast<std::uintptr_t>(def)) == DC_HASDEFID ? LOWORD(static_cast<std::uintptr_t>(def)) : IDOK;
    HWND button = find_descendant(dialog, id);
    // A disabled default button blocks the command, but a missing one does not: WM_COMMAND then
    // goes out with a null control handle.
    if (button && !IsWindowEnabled(button))
        return;
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

}  // namespace controls

namespace dialog {

int dlu_x(int dlu) { return muldiv(dlu, 6, 4); }
int dlu_y(int dlu) { return muldiv(dlu, 13, 8); }

namespace {
rc::Resources& added()
{
    static rc::Resources r;
    return r;
}
}  // namespace

std::vector<std::string> add_templates(std::string_view rc_text, const std::string& file)
{
    rc::Resources& r = added();
    // Errors pile up over all calls, so the count before parsing marks where this call's own
    // errors begin.
    std::size_t before = r.errors.size();
    rc::parse(rc_text, file, r);
    return std::vector<std::string>(r.errors.begin() + static_cast<std::ptrdiff_t>(before), r.errors.end());
}

// Destroys the added templates, so no pointer that find_template returned into them may still be
// in use.
void clear_added_templates() { added() = rc::Resources{}; }

const Template* find_template(LPCSTR name)
{
    // Added templates are searched first and so hide a program resource with the same key. The
    // returned pointer stays owned by the store it came from.
    if (auto it = added().dialogs.find(rc::resource_key(name)); it != added().dialogs.end())
        return &it->second;
    const auto& d = rc::resources().dialogs;
    auto it = d.find(rc::resource_key(name));
    return it == d.end() ? nullptr : &it->second;
}

// Lists the program's own resources; templates from add_templates are not included.
std::vector<std::string> template_names()
{
    std::vector<std::string> out;
    for (const auto& [k, t] : rc::resources().dialogs)
        out.push_back(t.name);
    return out;
}

void attach_modal_loop(HWND dialog, user::ModalLoop* loop)
{
    DialogInfo* info = infos().get(dialog);
    if (!info)
        return;
    info->loop = loop;
    // EndDialog may have run before this loop existed; its stored result is then delivered at
    // once, as the loop would otherwise have missed it. A null loop just detaches.
    if (loop && info->ended)
        user::end_modal(*loop, info->result);
}

bool is_dialog(HWND hwnd) { return hwnd && infos().get(hwnd) != nullptr; }

void center_on_work_area(HWND hwnd, HWND owner)
{
    RECT r;
    if (!GetWindowRect(hwnd, &r))
        return;
    // The owner selects the monitor, but the window is centred on that monitor's work area and not
    // over the owner.
    HMONITOR mon = owner ? MonitorFromWindow(owner, MONITOR_DEFAULTTOPRIMARY)
                         : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO mi{sizeof(MONITORINFO), {}, {}, 0};
    GetMonitorInfoA(mon, &mi);
    int w = r.right - r.left, h = r.bottom - r.top;
    int x = mi.rcWork.left + ((mi.rcWork.right - mi.rcWork.left) - w) / 2;
    int y = mi.rcWork.top + ((mi.rcWork.bottom - mi.rcWork.top) - h) / 2;
    // A window larger than the work area would start off screen: 1000 pixels in an area from 0 to
    // 800 gives -100, which is raised to 0 so the top left corner stays visible.
    x = std::max<int>(mi.rcWork.left, x);
    y = std::max<int>(mi.rcWork.top, y);
    SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Returns a hidden dialog with its controls made and WM_INITDIALOG done; showing it is left to the
// caller. Null means that the window or a control could not be made, or that the dialog procedure
// destroyed the window on the way.
HWND create_from_template(const Template& tpl, HWND parent, DLGPROC proc, LPARAM param)
{
    controls::ensure_classes();
    // Visibility is held back so the dialog does not appear half built. CreateDialogParamA reads
    // the flag again from the template.
    DWORD style = tpl.style & ~WS_VISIBLE;
    bool child = (style & WS_CHILD) != 0;
    DWORD ex = tpl.ex_style;
    // Marks the dialog as a container that flatten enters, so its controls join the tab order of
    // the dialog around it.
    if (style & DS_CONTROL)
        ex |= WS_EX_CONTROLPARENT;
    if (style & DS_MODALFRAME)
        ex |= WS_EX_DLGMODALFRAME;
    if (!child && !(style & (WS_CAPTION | WS_BORDER | WS_DLGFRAME | WS_THICKFRAME)) && (style & DS_MODALFRAME))
        style |= WS_DLGFRAME;
    HMENU menu = nullptr;
    // For a child window the menu argument of CreateWindowExA means the control id, so a child
    // gets no menu.
    if (!tpl.menu.empty() && !child)
        menu = LoadMenuA(nullptr, tpl.menu.c_str());
    // The template gives the client size, so a top-level window is enlarged by its frame and menu.
    // A window that is not a popup is measured with a caption.
    RECT r{0, 0, dlu_x(tpl.cx), dlu_y(tpl.cy)};
    if (!child)
        AdjustWindowRectEx(&r, (style & WS_POPUP) ? style : style | WS_CAPTION, menu != nullptr, ex);
    int x = child ? dlu_x(tpl.x) : 0, y = child ? dlu_y(tpl.y) : 0;
    const char* cls = tpl.class_name.empty() ? kDialogClass : tpl.class_name.c_str();
    // An owner has to be a top-level window, so a control or page passed as parent is replaced by
    // its root.
    HWND owner = child ? parent : (parent ? GetAncestor(parent, GA_ROOT) : nullptr);
    HWND hwnd = CreateWindowExA(ex, cls, tpl.caption.c_str(), style, x, y,
                                r.right - r.left, r.bottom - r.top, owner, menu, nullptr, nullptr);
    if (!hwnd)
        return nullptr;
    DialogInfo& info = infos().make(hwnd);
    // Set before the controls are made, so the dialog procedure can already receive messages ahead
    // of WM_INITDIALOG.
    SetWindowLongPtrA(hwnd, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    if (!child)
        center_on_work_area(hwnd, owner);

    // Points become pixels at 96 dpi; the minus sign asks CreateFontA for a character height, not
    // a cell height. 8 points give 768 / 72, rounded to 11, so -11.
    int px = -muldiv(tpl.font_points, 96, 72);
    HFONT font = CreateFontA(px, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, 0, 0, 0, 0, 0, tpl.font_face.c_str());
    info.font = font;
    info.own_font = true;

    for (const ItemTemplate& item : tpl.items) {
        int cy = dlu_y(item.cy);
        HWND c = CreateWindowExA(item.ex_style, item.class_name.c_str(), item.text.c_str(), item.style,
                                 dlu_x(item.x), dlu_y(item.y), dlu_x(item.cx), cy, hwnd,
                                 reinterpret_cast<HMENU>(static_cast<std::intptr_t>(item.id)), nullptr, nullptr);
        if (!c) {
            // DS_NOFAILCREATE drops the control and carries on. Without it one failed control
            // destroys the whole dialog, and WM_NCDESTROY then frees the font and the entry.
            if (tpl.style & DS_NOFAILCREATE)
                continue;
            std::fprintf(stderr, "dialog %s: control %d of class '%s' cannot be created\n", tpl.name.c_str(), item.id,
                         item.class_name.c_str());
            DestroyWindow(hwnd);
            return nullptr;
        }
        SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        // The first default push button wins; later ones leave def_id alone.
        if ((item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON && controls::class_of(c) == controls::Button && !info.def_id)
            info.def_id = item.id;
    }
    if (!IsWindow(hwnd))
        return nullptr;
    HWND first = first_tab_item(hwnd);
    // The handler returns nonzero to have the focus set for it, and zero when it has dealt with
    // the focus itself.
    LRESULT set_focus = SendMessageA(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
    if (!IsWindow(hwnd))
        return nullptr;
    if (set_focus) {
        // Looked up again, because the handler may have hidden, disabled or added controls.
        first = first_tab_item(hwnd);
        // A child dialog inside a hidden root must not take the focus yet; its first control is
        // just remembered.
        if (first && (!child || (GetWindowLongA(GetAncestor(hwnd, GA_ROOT), GWL_STYLE) & WS_VISIBLE)))
            controls::set_dialog_focus(first);
        else if (DialogInfo* i = infos().get(hwnd))
            i->saved_focus = first;
    }
    // Also records a focus the handler chose itself, so that a later activation returns there.
    if (DialogInfo* i = infos().get(hwnd); i && GetFocus() && IsChild(hwnd, GetFocus()))
        i->saved_focus = GetFocus();
    return hwnd;
}

}  // namespace dialog

using namespace dialog;

// The dialog procedure sees each message first. A zero answer means not handled and leads on to
// the defaults below.
LRESULT DefDlgProcA(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrA(hwnd, DWLP_DLGPROC));
    if (proc) {
        INT_PTR r = proc(hwnd, msg, wparam, lparam);
        // The procedure may have destroyed the window, after which neither its window bytes nor
        // its entry may be read.
        if (!IsWindow(hwnd))
            return r;
        if (r) {
            // For these four messages the procedure's return value is the answer itself. For the
            // rest nonzero just means handled, and the real result is taken from DWLP_MSGRESULT.
            switch (msg) {
            case WM_INITDIALOG:
            case WM_VKEYTOITEM:
            case WM_CHARTOITEM:
            case WM_COMPAREITEM:
                return r;
            default:
                return GetWindowLongPtrA(hwnd, DWLP_MSGRESULT);
            }
        }
    }
    DialogInfo* info = infos().get(hwnd);
    switch (msg) {
    case WM_INITDIALOG:
        return 0;
    case WM_ERASEBKGND: {
        RECT r;
        GetClientRect(hwnd, &r);
        controls::fill_sys(reinterpret_cast<HDC>(wparam), r, COLOR_BTNFACE);
        return 1;
    }
    case WM_CLOSE: {
        // Closing is turned into an IDCANCEL command, and the dialog procedure decides what
        // happens. A disabled Cancel button blocks it; a missing one does not.
        HWND cancel = GetDlgItem(hwnd, IDCANCEL);
        if (cancel && !IsWindowEnabled(cancel))
            return 0;
        SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
        return 0;
    }
    case WM_ACTIVATE:
        if (LOWORD(wparam) == WA_INACTIVE) {
            // The dialog window itself is not saved, because restore_focus accepts nothing but a
            // child.
            if (info && in_tree(hwnd, GetFocus()) && GetFocus() != hwnd)
                info->saved_focus = GetFocus();
        } else {
            restore_focus(hwnd);
        }
        return 0;
    case WM_SETFOCUS:
        restore_focus(hwnd);
        return 0;
    case WM_NEXTDLGCTL: {
        HWND root = hwnd;
        // On a page nested in another dialog the move covers the outermost dialog, so it can leave
        // the page.
        if (HWND r = controls::root_dialog(hwnd); r && (GetWindowLongA(hwnd, GWL_EXSTYLE) & WS_EX_CONTROLPARENT))
            root = r;
        // With lparam set, wparam is the control to focus; otherwise wparam gives the direction,
        // nonzero meaning backwards.
        HWND target = lparam ? reinterpret_cast<HWND>(wparam)
                             : GetNextDlgTabItem(root, GetFocus(), wparam ? TRUE : FALSE);
        if (target)
            controls::set_dialog_focus(target);
        return 0;
    }
    case DM_GETDEFID: {
        if (info && info->def_id)
            return MAKELONG(static_cast<WORD>(info->def_id), DC_HASDEFID);
        return 0;
    }
    case DM_SETDEFID: {
        if (!info)
            return FALSE;
        int old = info->def_id;
        info->def_id = static_cast<int>(wparam);
        // The old button loses its default look before the new one gets it. Both steps check for
        // an actual push button style, so check boxes and owner-drawn buttons keep theirs, and
        // setting the same id again leaves the button as it is.
        if (HWND b = GetDlgItem(hwnd, old); b && old != info->def_id && controls::class_of(b) == controls::Button &&
                                            (style_of(b) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            SendMessageA(b, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        if (HWND b = GetDlgItem(hwnd, info->def_id); b && controls::class_of(b) == controls::Button &&
                                                    (style_of(b) & BS_TYPEMASK) == BS_PUSHBUTTON)
            SendMessageA(b, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
        return TRUE;
    }
    case WM_SETFONT:
        if (info) {
            if (info->own_font && info->font)
                DeleteObject(info->font);
            info->font = reinterpret_cast<HFONT>(wparam);
            info->own_font = false;
        }
        return 0;
    case WM_GETFONT:
        return info ? reinterpret_cast<LRESULT>(info->font) : 0;
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
        // Tells the list box to carry out its own default action for the key.
        return -1;
    case WM_NCDESTROY:
        if (info) {
            // A dialog destroyed without EndDialog still has to end its loop, which would
            // otherwise wait for a window that is gone. The result is then 0.
            if (info->loop && !info->loop->ended)
                user::end_modal(*info->loop, info->ended ? info->result : 0);
            if (info->own_font && info->font)
                DeleteObject(info->font);
            infos().erase(hwnd);
        }
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    default:
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    }
}

INT_PTR DialogBoxParamA(HINSTANCE, LPCSTR template_name, HWND owner, DLGPROC proc, LPARAM param)
{
    const Template* tpl = find_template(template_name);
    if (!tpl) {
        SetLastError(1812);  // resource not found
        return -1;
    }
    return dialog::run_modal(*tpl, owner, proc, param);
}

// Creates the dialog, runs its loop and destroys it. It returns the EndDialog result, or -1 when
// the dialog could not be created.
INT_PTR dialog::run_modal(const Template& tpl_in, HWND owner, DLGPROC proc, LPARAM param)
{
    const Template* tpl = &tpl_in;
    // Works on a copy, since the stored template must stay unchanged while the child style is
    // exchanged for a popup.
    Template modal = *tpl;
    modal.style &= ~WS_CHILD;
    modal.style |= WS_POPUP;
    HWND top_owner = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
    HWND hwnd = create_from_template(modal, top_owner, proc, param);
    if (!hwnd)
        return -1;
    DialogInfo* info = infos().get(hwnd);
    // EndDialog was called during WM_INITDIALOG: the dialog is never shown and no loop is started.
    if (info && info->ended) {
        INT_PTR r = info->result;
        DestroyWindow(hwnd);
        return r;
    }
    user::ModalLoop loop;
    loop.kind = user::ModalKind::Dialog;
    loop.name = tpl->name;
    loop.window = hwnd;
    loop.owner = top_owner;
    loop.msgf = MSGF_DIALOGBOX;
    // Every message passes the dialog keyboard handling first; those it returns TRUE for have
    // already been dispatched.
    loop.filter = [hwnd](MSG& m) { return IsDialogMessageA(hwnd, &m) != FALSE; };
    loop.cancel = [hwnd] { EndDialog(hwnd, IDCANCEL); };
    // Attached before ShowWindow, so an EndDialog called while the dialog is being shown reaches
    // the loop.
    if (info)
        info->loop = &loop;
    ShowWindow(hwnd, SW_SHOW);
    if (IsWindow(hwnd)) {
        char caption[256];
        GetWindowTextA(hwnd, caption, sizeof caption);
        loop.caption = caption;
    } else {
        loop.ended = true;
    }
    INT_PTR result = loop.ended ? loop.result : user::run_modal_loop(loop);
    // Looked up again because the entry goes away with the window. If it survives it must drop the
    // pointer, as loop is a local variable.
    if ((info = infos().get(hwnd)) != nullptr)
        info->loop = nullptr;
    if (IsWindow(hwnd)) {
        // The owner takes the activation back before the dialog goes.
        if (top_owner && IsWindow(top_owner))
            EnableWindow(top_owner, TRUE);
        DestroyWindow(hwnd);
    }
    return result;
}

HWND CreateDialogParamA(HINSTANCE, LPCSTR template_name, HWND parent, DLGPROC proc, LPARAM param)
{
    const Template* tpl = find_template(template_name);
    if (!tpl) {
        SetLastError(1812);
        return nullptr;
    }
    HWND hwnd = create_from_template(*tpl, parent, proc, param);
    // create_from_template removed WS_VISIBLE, so the original template decides whether the dialog
    // is shown.
    if (hwnd && (tpl->style & WS_VISIBLE))
        ShowWindow(hwnd, SW_SHOW);
    return hwnd;
}

// Records the result and ends the loop but does not destroy the window, so the calling dialog
// procedure can finish; run_modal or PropertySheetA destroys it afterwards. Without a loop, a
// visible top-level dialog is just hidden.
BOOL EndDialog(HWND dialog, INT_PTR result)
{
    DialogInfo* info = infos().get(dialog);
    if (!info)
        return FALSE;
    info->ended = true;
    info->result = result;
    if (info->loop)
        user::end_modal(*info->loop, result);
    else if (!(style_of(dialog) & WS_CHILD) && IsWindowVisible(dialog))
        ShowWindow(dialog, SW_HIDE);
    return TRUE;
}

// TRUE means that the message was used or has been dispatched here, so the caller must not
// dispatch it again. FALSE is returned just for a null message, a dead dialog or a window outside
// the dialog.
BOOL IsDialogMessageA(HWND dialog, LPMSG msg)
{
    if (!msg || !IsWindow(dialog) || !in_tree(dialog, msg->hwnd))
        return FALSE;
    switch (msg->message) {
    case WM_KEYDOWN: {
        LRESULT code = dlg_code(msg->hwnd, msg);
        if (code & DLGC_WANTALLKEYS)
            break;
        switch (static_cast<int>(msg->wParam)) {
        case VK_TAB: {
            // Leaves the inner switch, and the key then goes to the control through the dispatch
            // at the end. The arrow keys do the same.
            if (code & DLGC_WANTTAB)
                break;
            HWND next = GetNextDlgTabItem(dialog, GetFocus(), GetKeyState(VK_SHIFT) < 0);
            if (next)
                controls::set_dialog_focus(next);
            return TRUE;
        }
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
            if (code & DLGC_WANTARROWS)
                break;
            bool back = msg->wParam == static_cast<WPARAM>(VK_LEFT) || msg->wParam == static_cast<WPARAM>(VK_UP);
            HWND next = GetNextDlgGroupItem(dialog, GetFocus(), back ? TRUE : FALSE);
            if (next && next != GetFocus()) {
                controls::set_dialog_focus(next);
                // For radio buttons the selection follows the focus, so the newly focused one is
                // clicked too.
                if (dlg_code(next, nullptr) & DLGC_RADIOBUTTON)
                    SendMessageA(next, BM_CLICK, 0, 0);
            }
            return TRUE;
        }
        case VK_RETURN:
            controls::press_default_button(dialog);
            return TRUE;
        case VK_ESCAPE: {
            // As with WM_CLOSE, a disabled Cancel button swallows the key and a missing one still
            // lets the command through.
            HWND cancel = find_descendant(dialog, IDCANCEL);
            if (cancel && !IsWindowEnabled(cancel))
                return TRUE;
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
            return TRUE;
        }
        default: break;
        }
        break;
    }
    case WM_CHAR: {
        LRESULT code = dlg_code(msg->hwnd, msg);
        if (code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS))
            break;
        char ch = static_cast<char>(msg->wParam);
        // These keys are dealt with at WM_KEYDOWN, so their characters stop here and do not reach
        // the control.
        if (ch == '\t' || ch == '\r' || ch == 0x1B)
            return TRUE;
        if (handle_mnemonic(dialog, ch))
            return TRUE;
        break;
    }
    case WM_SYSCHAR:
        // With Alt held the mnemonic works even in controls that take characters, so WM_GETDLGCODE
        // is not asked.
        if (handle_mnemonic(dialog, static_cast<char>(msg->wParam)))
            return TRUE;
        break;
    default: break;
    }
    TranslateMessage(msg);
    DispatchMessageA(msg);
    return TRUE;
}

// ---- Item helpers ------------------------------------------------------------------------

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text)
{
    HWND c = GetDlgItem(dialog, id);
    return c ? SetWindowTextA(c, text) : FALSE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size)
{
    HWND c = GetDlgItem(dialog, id);
    if (!c) {
        // A missing control leaves an empty string, so the caller can read the buffer without
        // checking the result.
        if (buffer && size > 0)
            buffer[0] = '\0';
        return 0;
    }
    return static_cast<UINT>(GetWindowTextA(c, buffer, size));
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL is_signed)
{
    char text[32];
    // The same bits print differently: 0xFFFFFFFF becomes -1 when signed and 4294967295 when not.
    if (is_signed)
        std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    else
        std::snprintf(text, sizeof text, "%u", value);
    return SetDlgItemTextA(dialog, id, text);
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL is_signed)
{
    // Cleared first, so that each early return below reports failure. This flag is what tells a
    // failure from a real 0.
    if (translated)
        *translated = FALSE;
    char text[64];
    if (!GetDlgItemTextA(dialog, id, text, sizeof text))
        return 0;
    const char* p = text;
    while (*p == ' ')
        ++p;
    bool negative = false;
    // In unsigned mode a minus sign is not consumed, and the digit check below then rejects the
    // text.
    if (*p == '-' && is_signed) {
        negative = true;
        ++p;
    } else if (*p == '+') {
        ++p;
    }
    if (*p < '0' || *p > '9')
        return 0;
    unsigned long long v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + static_cast<unsigned>(*p - '0');
        // Checked after every digit, so v cannot outgrow its 64 bits however long the text is.
        if (v > 0xFFFFFFFFull)
            return 0;
    }
    while (*p == ' ')
        ++p;
    if (*p)
        return 0;
    // The negative range reaches one further: -2147483648 is accepted and 2147483648 is not.
    if (is_signed && v > (negative ? 0x80000000ull : 0x7FFFFFFFull))
        return 0;
    if (translated)
        *translated = TRUE;
    return negative ? static_cast<UINT>(-static_cast<long long>(v)) : static_cast<UINT>(v);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check)
{
    HWND c = GetDlgItem(dialog, id);
    if (!c)
        return FALSE;
    SendMessageA(c, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id)
{
    HWND c = GetDlgItem(dialog, id);
    return c ? static_cast<UINT>(SendMessageA(c, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dialog, int first_id, int last_id, int check_id)
{
    if (first_id > last_id)
        std::swap(first_id, last_id);
    // Ids without a control are skipped. A check_id outside the range clears the whole group.
    for (int id = first_id; id <= last_id; ++id)
        if (HWND c = GetDlgItem(dialog, id))
            SendMessageA(c, BM_SETCHECK, id == check_id ? BST_CHECKED : BST_UNCHECKED, 0);
    return TRUE;
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT msg, WPARAM wparam, LPARAM lparam)
{
    HWND c = GetDlgItem(dialog, id);
    return c ? SendMessageA(c, msg, wparam, lparam) : 0;
}

BOOL MapDialogRect(HWND dialog, LPRECT rect)
{
    if (!rect || !IsWindow(dialog))
        return FALSE;
    // Edges are converted one by one, so a width can differ by a pixel from converting it alone:
    // edges 1 and 2 become 2 and 3, one pixel apart, while dlu_x(1) is 2.
    rect->left = dlu_x(rect->left);
    rect->right = dlu_x(rect->right);
    rect->top = dlu_y(rect->top);
    rect->bottom = dlu_y(rect->bottom);
    return TRUE;
}

// The same 6 and 13 are built into dlu_x and dlu_y, so they have to change together.
LONG GetDialogBaseUnits() { return MAKELONG(6, 13); }

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous)
{
    std::vector<HWND> all;
    flatten(dialog, all);
    std::vector<HWND> stops;
    for (HWND h : all)
        if (usable(h) && (style_of(h) & WS_TABSTOP))
            stops.push_back(h);
    if (stops.empty())
        return nullptr;
    // A control that is not a tab stop counts from its place in the order.
    auto pos = std::find(all.begin(), all.end(), control);
    // An unknown or null control starts at the end that fits the direction.
    if (pos == all.end())
        return previous ? stops.back() : stops.front();
    std::size_t n = all.size();
    std::size_t i = static_cast<std::size_t>(pos - all.begin());
    // Counting up to n itself brings the search back to the control, so a single tab stop is its
    // own successor. Adding n keeps the unsigned index from dropping below zero: from 1 of 5
    // backwards gives 0, then 4.
    for (std::size_t step = 1; step <= n; ++step) {
        HWND h = all[previous ? (i + n - step) % n : (i + step) % n];
        if (usable(h) && (style_of(h) & WS_TABSTOP))
            return h;
    }
    return control;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous)
{
    std::vector<HWND> all;
    flatten(dialog, all);
    auto pos = std::find(all.begin(), all.end(), control);
    // Without a starting point there is no group, so the first tab stop is returned for either
    // direction.
    if (pos == all.end())
        return GetNextDlgTabItem(dialog, nullptr, FALSE);
    std::size_t i = static_cast<std::size_t>(pos - all.begin());
    std::size_t first = i;
    // A group runs from a control with WS_GROUP up to the next one that has it. With the style on
    // 1 and 4 and the control at 3, first is 1 and last is 4.
    while (first > 0 && !(style_of(all[first]) & WS_GROUP))
        --first;
    std::size_t last = i + 1;
    while (last < all.size() && !(style_of(all[last]) & WS_GROUP))
        ++last;
    std::size_t n = last - first;
    for (std::size_t step = 1; step <= n; ++step) {
        // Wraps inside the group: with first 1, n 3 and i 3, forwards gives 1 + 3 % 3 = 1 and
        // backwards gives 1 + 4 % 3 = 2.
        std::size_t k = previous ? first + (i - first + n - step) % n : first + (i - first + step) % n;
        if (usable(all[k]))
            return all[k];
    }
    return control;
}
