/*
 * Builds a message box as a dialog template and runs it modally until an answer is chosen.
 * message_box_template estimates the size of the text and lays out label and buttons in dialog
 * units; present_message_box creates the dialog from that, attaches a modal loop and shows it.
 * box_proc turns a button press into EndDialog with the button's id, which becomes the result. The
 * type flags reach box_proc through a BoxState in the presenter's stack frame, so the window must
 * not outlive that call.
 */
#include "platform/x11/msgbox_dialog.h"

#include <algorithm>

#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/msgbox.h"
#include "platform/user.h"

namespace x11 {

namespace {

constexpr int kMargin = 8;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
constexpr int kButtonGap = 6;
// An average, not a measurement: the template is made before any font is at hand, so widths and
// wrapping derived from it are estimates.
constexpr int kCharWidth = 4;
constexpr int kLineHeight = 8;
constexpr int kMaxTextWidth = 280;
constexpr int kMinTextWidth = 60;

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
    default: return "?";
    }
}

struct BoxState {
    UINT type = 0;
};

INT_PTR box_proc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam)
{
    switch (msg) {
    case WM_INITDIALOG: {
        auto* state = reinterpret_cast<BoxState*>(lparam);
        // Only WM_INITDIALOG carries the pointer, so it is kept with the window for the WM_COMMAND
        // branch to read back.
        SetWindowLongPtrA(dlg, DWLP_USER, lparam);
        SetFocus(GetDlgItem(dlg, msgbox::default_button(state->type)));
        // FALSE tells the dialog manager that the focus is already set; TRUE would let it move the
        // focus to the first tab stop instead of the default button.
        return FALSE;
    }
    case WM_COMMAND: {
        auto* state = reinterpret_cast<BoxState*>(GetWindowLongPtrA(dlg, DWLP_USER));
        int id = LOWORD(wparam);
        // A command that arrives before WM_INITDIALOG finds no state and is judged as type 0.
        std::vector<int> ids = msgbox::buttons(state ? state->type : 0);
        // An id that is not one of the box's buttons is ignored, so Escape does nothing in a box
        // with Yes and No only.
        if (std::find(ids.begin(), ids.end(), id) != ids.end()) {
            EndDialog(dlg, id);
        } else if (id == IDCANCEL && ids.size() == 1) {
            EndDialog(dlg, ids.front());  // Escape or the close box answers a lone OK
        }
        return TRUE;
    }
    default: return FALSE;
    }
}

}  // namespace

rc::DialogTemplate message_box_template(const std::string& text, const std::string& caption, UINT type)
{
    // Text size: the longest line decides the width (up to the maximum,
    // beyond which lines wrap); each line, wrapped or not, 8 units high.
    std::vector<std::size_t> lengths;
    std::size_t start = 0;
    // The <= makes empty text, or text ending in a newline, yield a last line of length 0: "a\n"
    // gives the lengths 1 and 0.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::size_t len = end - start;
        if (len && text[end - 1] == '\r')
            --len;
        lengths.push_back(len);
        start = end + 1;
    }
    int longest = 0;
    for (std::size_t n : lengths)
        longest = std::max(longest, static_cast<int>(n) * kCharWidth);
    std::vector<int> ids = msgbox::buttons(type);
    int buttons_width = static_cast<int>(ids.size()) * kButtonWidth + (static_cast<int>(ids.size()) - 1) * kButtonGap;
    // std::clamp needs its lower bound not above the upper one. Three buttons take 3 * 50 + 2 * 6
    // = 162 units and five take 274, within 280; a sixth would not fit.
    int text_width = std::clamp(longest, std::max(kMinTextWidth, buttons_width), kMaxTextWidth);
    int lines = 0;
    // Rounds up: 100 characters are 400 units, and (400 + 279) / 280 gives 2 lines. An empty line
    // still takes one.
    for (std::size_t n : lengths)
        lines += std::max(1, (static_cast<int>(n) * kCharWidth + text_width - 1) / text_width);
    int text_height = lines * kLineHeight;

    rc::DialogTemplate t;
    t.name = "#MESSAGEBOX";
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    t.caption = caption;
    t.cx = text_width + 2 * kMargin;
    t.cy = kMargin + text_height + kMargin + kButtonHeight + kMargin;
    rc::DialogItem label;
    label.class_name = "STATIC";
    label.text = text;
    label.id = 0xFFFF;
    label.x = kMargin;
    label.y = kMargin;
    label.cx = text_width;
    label.cy = text_height;
    // SS_NOPREFIX shows an ampersand in the text as it is, whereas in the button captions it marks
    // the access key.
    label.style = WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX;
    t.items.push_back(label);
    int x = (t.cx - buttons_width) / 2;
    int def = msgbox::default_button(type);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        rc::DialogItem b;
        b.class_name = "BUTTON";
        b.text = button_text(ids[i]);
        b.id = ids[i];
        b.x = x;
        b.y = kMargin + text_height + kMargin;
        b.cx = kButtonWidth;
        b.cy = kButtonHeight;
        // WS_GROUP on the first button alone makes the whole row one group for the arrow keys.
        b.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == 0 ? WS_GROUP : 0) |
                  (ids[i] == def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        t.items.push_back(b);
        x += kButtonWidth + kButtonGap;
    }
    return t;
}

int present_message_box(HWND owner, const std::string& text, const std::string& caption, UINT type)
{
    rc::DialogTemplate t = message_box_template(text, caption, type);
    // Modality works on top-level windows, so an owner that is a child control is replaced by its
    // root; without an owner the active window serves.
    HWND top_owner = owner ? GetAncestor(owner, GA_ROOT) : GetActiveWindow();
    BoxState state{type};
    HWND box = dialog::create_from_template(t, top_owner, box_proc, reinterpret_cast<LPARAM>(&state));
    if (!box)
        return msgbox::default_button(type);
    dialog::center_on_work_area(box, top_owner);
    user::ModalLoop loop;
    loop.kind = user::ModalKind::MessageBox;
    loop.caption = caption;
    loop.window = box;
    loop.owner = top_owner;
    loop.msgf = MSGF_DIALOGBOX;
    loop.filter = [box](MSG& m) { return IsDialogMessageA(box, &m) != FALSE; };
    loop.cancel = [box, &state] { EndDialog(box, msgbox::default_button(state.type)); };
    loop.result = msgbox::default_button(type);
    dialog::attach_modal_loop(box, &loop);
    ShowWindow(box, SW_SHOW);
    // The box may already have been answered while it was being shown; then the loop is not
    // entered and its stored result is used.
    INT_PTR result = loop.ended ? loop.result : user::run_modal_loop(loop);
    // The loop object is local, so the dialog must let go of it before this function returns.
    dialog::attach_modal_loop(box, nullptr);
    if (IsWindow(box)) {
        // The owner is enabled before the box is destroyed; otherwise the system could not
        // activate it and would pass activation to some other window.
        if (top_owner && IsWindow(top_owner))
            EnableWindow(top_owner, TRUE);
        DestroyWindow(box);
    }
    return static_cast<int>(result);
}

}  // namespace x11
