// The "EDIT" class: single-line and multi-line edits with selection, a
// caret, clipboard keys, a text limit, upper-case and number-only input.
// Lines of a multi-line edit are the hard lines of its text (CR LF).
#include <algorithm>
#include <cstring>

#include "platform/ctl_internal.h"

namespace controls {

namespace {

// Runs the edit control: its window procedure turns messages into changes of one EditState per
// window, and paint draws everything from that state. The state is made at WM_NCCREATE and erased
// at WM_NCDESTROY. Keys and mouse go through move_caret for the selection, while typing, pasting
// and deleting go through replace_selection, which applies the limit and notifies the parent. The
// selection is the text between anchor and caret, and equal values mean none. Both must stay
// within 0 and the text size, because the substr calls rely on it.
struct EditState {
    std::string text;
    // Byte offset of the fixed end of the selection; it lies after the caret when the user selects
    // backwards.
    int anchor = 0;
    int caret = 0;
    // In bytes. Only replace_selection applies it, so text set by WM_SETTEXT or at creation may be
    // longer.
    int limit = 30000;
    // Set by edits through replace_selection, cleared by set_text and set either way by
    // EM_SETMODIFY.
    bool modified = false;
    bool focused = false;
    // True from button down until button up or loss of focus; mouse moves extend the selection
    // only meanwhile.
    bool tracking = false;
    int scroll_x = 0;    // pixels, single-line
    int top_line = 0;    // multi-line
    HFONT font = nullptr;
};

Store<EditState>& store()
{
    static Store<EditState> s;
    return s;
}

DWORD style_of(HWND h) { return static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)); }
bool multiline(HWND h) { return (style_of(h) & ES_MULTILINE) != 0; }

// Start offsets of the lines.
std::vector<int> line_starts(const std::string& t)
{
    std::vector<int> s{0};
    for (std::size_t i = 0; i < t.size(); ++i)
        if (t[i] == '\n')
            s.push_back(static_cast<int>(i) + 1);
    return s;
}

// Returns the offset just past the line's visible text, before its CR LF. For "ab\r\ncd" and start
// 0 the LF is found at 3, the CR before it is dropped and the result is 2.
int line_end(const std::string& t, int start)
{
    std::size_t e = t.find('\n', static_cast<std::size_t>(start));
    int end = e == std::string::npos ? static_cast<int>(t.size()) : static_cast<int>(e);
    // On an empty line the byte before end belongs to the previous line, or does not exist at
    // offset 0, so it must not be looked at.
    if (end > start && t[static_cast<std::size_t>(end) - 1] == '\r')
        --end;
    return end;
}

int line_of(const std::string& t, int pos)
{
    std::vector<int> s = line_starts(t);
    return static_cast<int>(std::upper_bound(s.begin(), s.end(), pos) - s.begin()) - 1;
}

void changed(HWND hwnd, bool notify)
{
    InvalidateRect(hwnd, nullptr, TRUE);
    if (notify) {
        // The parent's handlers run inside these calls, so the edit's state must be complete
        // before changed is called.
        notify_parent(hwnd, EN_UPDATE);
        notify_parent(hwnd, EN_CHANGE);
    }
}

// Scrolls just far enough to show the caret: by whole lines in a multi-line edit, which has no
// sideways scroll, and by pixels in a single-line one.
void keep_caret_visible(HWND hwnd, EditState& st)
{
    RECT r;
    GetClientRect(hwnd, &r);
    if (multiline(hwnd)) {
        int lh = std::max(1, line_height(hwnd));
        // At least one line counts as visible, even in a window lower than the font.
        int visible = std::max(1, static_cast<int>((r.bottom - r.top) / lh));
        int line = line_of(st.text, st.caret);
        if (line < st.top_line)
            st.top_line = line;
        else if (line >= st.top_line + visible)
            st.top_line = line - visible + 1;
        return;
    }
    int x = text_width(hwnd, st.text.substr(0, static_cast<std::size_t>(st.caret)));
    // Two pixels are kept free at each side; paint starts the text at x 2.
    int width = std::max<int>(1, r.right - r.left - 4);
    if (x - st.scroll_x > width)
        st.scroll_x = x - width;
    // Going left, the view jumps so that the caret lands a third of the way in and some text
    // before it shows. With x 90 and width 90, scroll_x becomes 60.
    if (x < st.scroll_x)
        st.scroll_x = std::max(0, x - width / 3);
}

// Replaces the selection by s (typed, pasted or EM_REPLACESEL).
bool replace_selection(HWND hwnd, EditState& st, std::string s, bool notify)
{
    int a = std::min(st.anchor, st.caret), b = std::max(st.anchor, st.caret);
    // The selected bytes are about to go, so they count as free. With limit 10, 9 bytes of text
    // and 3 selected, room is 4 and a 6-byte paste is cut to 4.
    int room = st.limit - (static_cast<int>(st.text.size()) - (b - a));
    bool truncated = false;
    // Room is negative when the text was set longer than the limit; it then counts as 0.
    if (static_cast<int>(s.size()) > std::max(0, room)) {
        s.resize(static_cast<std::size_t>(std::max(0, room)));
        truncated = true;
    }
    // Nothing to insert and nothing to delete, as when typing into a full edit: the text stays
    // unmodified and the parent hears only EN_MAXTEXT.
    if (s.empty() && a == b) {
        if (truncated)
            notify_parent(hwnd, EN_MAXTEXT);
        return false;
    }
    st.text.replace(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a), s);
    // The caret goes behind the new text and the selection is gone. This must precede
    // keep_caret_visible, as the old offsets may lie past the shortened text.
    st.anchor = st.caret = a + static_cast<int>(s.size());
    st.modified = true;
    keep_caret_visible(hwnd, st);
    changed(hwnd, notify);
    // From here on st is left alone, since a parent's handler may have changed or destroyed the
    // control during the notifications.
    if (truncated)
        notify_parent(hwnd, EN_MAXTEXT);
    return true;
}

std::string selected(const EditState& st)
{
    int a = std::min(st.anchor, st.caret), b = std::max(st.anchor, st.caret);
    return st.text.substr(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a));
}

// Finds the character boundary nearest to a client point, by walking along the line until x is
// left of the middle of a character. With 6-pixel characters, x 8 gives boundary 1, since the
// second character's middle is at 9, and x 9 gives 2.
int pos_from_point(HWND hwnd, EditState& st, POINT p)
{
    int start = 0, end = static_cast<int>(st.text.size());
    int x = p.x - 2;
    if (multiline(hwnd)) {
        std::vector<int> s = line_starts(st.text);
        // A point above the window counts as the top visible line, and one below the text as the
        // last line.
        int line = st.top_line + std::max(0, static_cast<int>(p.y) / std::max(1, line_height(hwnd)));
        line = std::min(line, static_cast<int>(s.size()) - 1);
        start = s[static_cast<std::size_t>(line)];
        end = line_end(st.text, start);
    } else {
        // Undoes the scroll offset that paint subtracts.
        x += st.scroll_x;
    }
    int best = start;
    for (int i = start; i <= end; ++i) {
        int w = text_width(hwnd, st.text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
        if (i > start) {
            int prev = text_width(hwnd, st.text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - 1 - start)));
            if (x < (prev + w) / 2)
                break;
        }
        best = i;
    }
    return best;
}

// The one way keys and mouse move the caret. With extend the anchor stays and the selection grows
// or shrinks; without it the anchor follows and the selection is dropped.
void move_caret(HWND hwnd, EditState& st, int pos, bool extend)
{
    // Callers may pass caret - 1 or caret + 1 without checking the ends of the text.
    pos = std::clamp(pos, 0, static_cast<int>(st.text.size()));
    // Never stop between CR and LF.
    if (pos > 0 && pos < static_cast<int>(st.text.size()) && st.text[static_cast<std::size_t>(pos)] == '\n' &&
        st.text[static_cast<std::size_t>(pos) - 1] == '\r')
        pos = pos > st.caret ? pos + 1 : pos - 1;
    // Stored only now, because the CR LF step above compares with the old caret to learn the
    // direction. In "a\r\nb", Right from 1 goes to 3 and Left from 3 goes to 1.
    st.caret = pos;
    if (!extend)
        st.anchor = pos;
    keep_caret_visible(hwnd, st);
    InvalidateRect(hwnd, nullptr, TRUE);
}

// Draws in layers: background, each line in the normal colour, the selected part again on the
// highlight colour, then the caret as a bar one pixel wide.
void paint(HWND hwnd, HDC dc, EditState& st)
{
    RECT r;
    GetClientRect(hwnd, &r);
    DWORD style = style_of(hwnd);
    bool enabled = IsWindowEnabled(hwnd) != FALSE;
    fill_sys(dc, r, enabled && !(style & ES_READONLY) ? COLOR_WINDOW : COLOR_BTNFACE);
    HGDIOBJ old = SelectObject(dc, control_font(hwnd));
    SetBkMode(dc, TRANSPARENT);
    int lh = line_height(hwnd);
    int a = std::min(st.anchor, st.caret), b = std::max(st.anchor, st.caret);
    bool show_sel = st.focused || (style & ES_NOHIDESEL);
    // A single-line edit is drawn as one line even if its text holds line breaks.
    std::vector<int> starts = multiline(hwnd) ? line_starts(st.text) : std::vector<int>{0};
    int first = multiline(hwnd) ? st.top_line : 0;
    for (std::size_t li = static_cast<std::size_t>(first); li < starts.size(); ++li) {
        // Multi-line text starts one pixel down. A single line is centred: height 20 and line
        // height 13 give y 3, and a window too low for the font gives 0.
        int y = static_cast<int>(li - static_cast<std::size_t>(first)) * lh + (multiline(hwnd) ? 1 : std::max(0, (static_cast<int>(r.bottom) - lh) / 2));
        if (y > r.bottom)
            break;
        int s = starts[li];
        int e = multiline(hwnd) ? line_end(st.text, s) : static_cast<int>(st.text.size());
        std::string line = st.text.substr(static_cast<std::size_t>(s), static_cast<std::size_t>(e - s));
        // One asterisk per byte keeps the length, so the selection and caret offsets below still
        // fit the line.
        if (style & ES_PASSWORD)
            line.assign(line.size(), '*');
        int x0 = 2 - (multiline(hwnd) ? 0 : st.scroll_x);
        SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
        TextOutA(dc, x0, y, line.c_str(), static_cast<int>(line.size()));
        // Cuts the selection to this line. Selection 3 to 9 on a line from 5 to 8 highlights 5 to
        // 8; a line outside it gets sa >= sb and no highlight.
        int sa = std::max(a, s), sb = std::min(b, e);
        if (show_sel && sa < sb) {
            int xa = x0 + text_width(hwnd, line.substr(0, static_cast<std::size_t>(sa - s)));
            int xb = x0 + text_width(hwnd, line.substr(0, static_cast<std::size_t>(sb - s)));
            RECT sel{xa, y, xb, y + lh};
            fill_sys(dc, sel, COLOR_HIGHLIGHT);
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            std::string part = line.substr(static_cast<std::size_t>(sa - s), static_cast<std::size_t>(sb - sa));
            TextOutA(dc, xa, y, part.c_str(), static_cast<int>(part.size()));
        }
        // The end counts as on the line, so a caret behind the last character shows. The next line
        // starts past at least the LF, so no two lines both claim it.
        if (st.focused && st.caret >= s && st.caret <= e) {
            int xc = x0 + text_width(hwnd, line.substr(0, static_cast<std::size_t>(st.caret - s)));
            RECT caret{xc, y, xc + 1, y + lh};
            fill_sys(dc, caret, COLOR_WINDOWTEXT);
        }
    }
    SelectObject(dc, old);
}

// A null text counts as empty. The limit and the input styles are not applied, and repainting and
// notifying are left to the caller.
void set_text(HWND hwnd, EditState& st, const char* text)
{
    st.text = text ? text : "";
    st.anchor = st.caret = 0;
    st.scroll_x = 0;
    st.top_line = 0;
    st.modified = false;
}

// The edit inside a combo box does not count, so Tab, Escape and Enter get no dialog handling
// here.
bool in_dialog(HWND hwnd) { return root_dialog(hwnd) != nullptr && !combo_of(hwnd); }

// Handles movement, deletion and dialog keys; Backspace and typed text arrive separately as
// WM_CHAR in character().
void keydown(HWND hwnd, EditState& st, int vk)
{
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    bool ml = multiline(hwnd);
    bool readonly = (style_of(hwnd) & ES_READONLY) != 0;
    // The edit of a combo box leaves list keys to the combo.
    if (HWND combo = combo_of(hwnd)) {
        // Enter and Escape go to the combo only while its list is open.
        if (vk == VK_UP || vk == VK_DOWN || vk == VK_PRIOR || vk == VK_NEXT || vk == VK_F4 ||
            ((vk == VK_RETURN || vk == VK_ESCAPE) && combo_dropped(combo))) {
            SendMessageA(combo, WM_KEYDOWN, static_cast<WPARAM>(vk), 0);
            return;
        }
    }
    switch (vk) {
    case VK_LEFT: {
        // An unshifted arrow first collapses a selection to the edge on its side: with 2 to 5
        // selected, Left puts the caret at 2 and Right at 5.
        if (!shift && st.anchor != st.caret) {
            move_caret(hwnd, st, std::min(st.anchor, st.caret), false);
            return;
        }
        move_caret(hwnd, st, st.caret - 1, shift);
        return;
    }
    case VK_RIGHT:
        if (!shift && st.anchor != st.caret) {
            move_caret(hwnd, st, std::max(st.anchor, st.caret), false);
            return;
        }
        move_caret(hwnd, st, st.caret + 1, shift);
        return;
    case VK_HOME:
        if (ml && !ctrl)
            move_caret(hwnd, st, line_starts(st.text)[static_cast<std::size_t>(line_of(st.text, st.caret))], shift);
        else
            move_caret(hwnd, st, 0, shift);
        return;
    case VK_END:
        if (ml && !ctrl)
            move_caret(hwnd, st, line_end(st.text, line_starts(st.text)[static_cast<std::size_t>(line_of(st.text, st.caret))]), shift);
        else
            move_caret(hwnd, st, static_cast<int>(st.text.size()), shift);
        return;
    case VK_UP:
    case VK_DOWN: {
        if (!ml)
            return;
        std::vector<int> s = line_starts(st.text);
        int line = line_of(st.text, st.caret);
        // The column counts bytes from the line start, not pixels, and is taken afresh on each
        // key. Going from column 8 to a line of 5 characters lands on 5, and the next step
        // continues from 5.
        int col = st.caret - s[static_cast<std::size_t>(line)];
        int target = line + (vk == VK_UP ? -1 : 1);
        if (target < 0 || target >= static_cast<int>(s.size()))
            return;
        int start = s[static_cast<std::size_t>(target)];
        move_caret(hwnd, st, std::min(start + col, line_end(st.text, start)), shift);
        return;
    }
    case VK_DELETE:
        if (readonly)
            return;
        // Sent as a message so that the WM_CUT handler decides about password and read-only
        // styles.
        if (shift) {
            SendMessageA(hwnd, WM_CUT, 0, 0);
            return;
        }
        // Without a selection the next character is selected first, so that replacing the
        // selection with nothing deletes it. A CR LF pair goes as one.
        if (st.anchor == st.caret) {
            int next = st.caret + 1;
            if (next < static_cast<int>(st.text.size()) && st.text[static_cast<std::size_t>(st.caret)] == '\r' &&
                st.text[static_cast<std::size_t>(next)] == '\n')
                ++next;
            // At the end of the text the anchor equals the caret again, and replace_selection
            // finds nothing to do.
            st.anchor = std::min(next, static_cast<int>(st.text.size()));
        }
        replace_selection(hwnd, st, {}, true);
        return;
    case VK_INSERT:
        if (ctrl)
            SendMessageA(hwnd, WM_COPY, 0, 0);
        else if (shift)
            SendMessageA(hwnd, WM_PASTE, 0, 0);
        return;
    case VK_TAB:
        // A multi-line edit claims all keys in WM_GETDLGCODE, so it has to move the dialog focus
        // itself. lParam 0 makes wParam a direction: 1 is the previous control, 0 the next.
        if (ml && in_dialog(hwnd) && !ctrl)
            SendMessageA(GetParent(hwnd), WM_NEXTDLGCTL, shift ? 1 : 0, 0);
        return;
    case VK_ESCAPE:
        // A multi-line edit in a dialog passes Escape on as Cancel.
        if (ml && in_dialog(hwnd))
            PostMessageA(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(GetParent(hwnd), IDCANCEL)));
        return;
    case VK_RETURN:
        // The opposite of the test for '\r' in character(), so one Enter does not both press the
        // default button and insert a line break.
        if (ml && in_dialog(hwnd) && !(style_of(hwnd) & ES_WANTRETURN) && !ctrl)
            press_default_button(root_dialog(hwnd));
        return;
    default: return;
    }
}

// Takes WM_CHAR input: the control codes of the Ctrl+letter keys first, where the code is the
// letter's place in the alphabet (Ctrl+C is 3), then text that passes the style filters.
void character(HWND hwnd, EditState& st, char ch)
{
    DWORD style = style_of(hwnd);
    bool readonly = (style & ES_READONLY) != 0;
    auto u = static_cast<unsigned char>(ch);
    switch (u) {
    case 1:  // Ctrl+A
        // The anchor is set first because move_caret with extend leaves it where it is.
        st.anchor = 0;
        move_caret(hwnd, st, static_cast<int>(st.text.size()), true);
        return;
    case 3: SendMessageA(hwnd, WM_COPY, 0, 0); return;
    case 22: SendMessageA(hwnd, WM_PASTE, 0, 0); return;
    case 24: SendMessageA(hwnd, WM_CUT, 0, 0); return;
    case 26: return;
    case '\b':
        if (readonly)
            return;
        // The mirror of Delete: selects the character before the caret, or a whole CR LF, for
        // replace_selection to remove. At offset 0 nothing gets selected and nothing happens.
        if (st.anchor == st.caret && st.caret > 0) {
            int prev = st.caret - 1;
            if (prev > 0 && st.text[static_cast<std::size_t>(prev)] == '\n' && st.text[static_cast<std::size_t>(prev) - 1] == '\r')
                --prev;
            st.anchor = prev;
        }
        replace_selection(hwnd, st, {}, true);
        return;
    case '\r':
        if (!readonly && (style & ES_MULTILINE) && (!in_dialog(hwnd) || (style & ES_WANTRETURN) || GetKeyState(VK_CONTROL) < 0))
            replace_selection(hwnd, st, "\r\n", true);
        return;
    case '\t':
        if (!readonly && (style & ES_MULTILINE) && (!in_dialog(hwnd) || GetKeyState(VK_CONTROL) < 0))
            replace_selection(hwnd, st, "\t", true);
        return;
    default: break;
    }
    // u is unsigned, so accented characters from 0x80 up pass this test.
    if (u < 0x20 || readonly)
        return;
    if ((style & ES_NUMBER) && !(u >= '0' && u <= '9'))
        return;
    if (style & ES_UPPERCASE)
        ch = upper_1252(ch);
    replace_selection(hwnd, st, std::string(1, ch), true);
}

LRESULT CALLBACK_edit(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    EditState* st = store().get(hwnd);
    // Messages can arrive before WM_NCCREATE has made the state and after WM_NCDESTROY has erased
    // it. Returning here lets the other cases use st without a check.
    if (!st && msg != WM_NCCREATE)
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    switch (msg) {
    case WM_NCCREATE: {
        EditState& s = store().make(hwnd);
        auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lparam);
        // The name can be an integer resource id instead of a pointer, which must not be read as a
        // string.
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName))
            s.text = cs->lpszName;
        return TRUE;
    }
    case WM_NCDESTROY:
        store().erase(hwnd);
        return 0;
    case WM_GETDLGCODE: {
        // Asks the dialog code for characters and arrows, and to have the text selected when focus
        // arrives by keyboard.
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        if (multiline(hwnd))
            code |= DLGC_WANTALLKEYS;
        // The edit of a dropped combo box keeps Enter and Escape for the combo.
        if (HWND combo = combo_of(hwnd); combo && combo_dropped(combo))
            code |= DLGC_WANTALLKEYS;
        return code;
    }
    case WM_SETTEXT:
        set_text(hwnd, *st, reinterpret_cast<LPCSTR>(lparam));
        // As on Windows, only a single-line edit reports the new text.
        changed(hwnd, !multiline(hwnd));
        return TRUE;
    case WM_GETTEXT: {
        auto* buf = reinterpret_cast<char*>(lparam);
        if (!buf || wparam == 0)
            return 0;
        // wparam counts the terminator too, so a buffer of 5 gets at most 4 characters. Zero was
        // refused above, as wparam - 1 would wrap round.
        std::size_t n = std::min<std::size_t>(st->text.size(), wparam - 1);
        std::memcpy(buf, st->text.data(), n);
        buf[n] = '\0';
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(st->text.size());
    case WM_SETFOCUS:
        st->focused = true;
        InvalidateRect(hwnd, nullptr, TRUE);
        notify_parent(hwnd, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        st->focused = false;
        st->tracking = false;
        InvalidateRect(hwnd, nullptr, TRUE);
        notify_parent(hwnd, EN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (GetFocus() != hwnd)
            SetFocus(hwnd);
        // SetFocus runs the focus handlers and the parent's notifications before it returns. They
        // may destroy this window, so the state is looked up again.
        if (!(st = store().get(hwnd)))
            return 0;
        // The SHORT casts keep the sign: during a drag outside the window -3 would otherwise read
        // as 65533.
        POINT p{static_cast<SHORT>(LOWORD(lparam)), static_cast<SHORT>(HIWORD(lparam))};
        move_caret(hwnd, *st, pos_from_point(hwnd, *st, p), GetKeyState(VK_SHIFT) < 0);
        st->tracking = true;
        // Capture keeps the moves and the button release coming when the mouse leaves the window.
        SetCapture(hwnd);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (st->tracking) {
            POINT p{static_cast<SHORT>(LOWORD(lparam)), static_cast<SHORT>(HIWORD(lparam))};
            int pos = pos_from_point(hwnd, *st, p);
            // Skips the full repaint while the mouse stays on the same character.
            if (pos != st->caret)
                move_caret(hwnd, *st, pos, true);
        }
        return 0;
    case WM_LBUTTONUP:
        if (st->tracking) {
            st->tracking = false;
            ReleaseCapture();
        }
        return 0;
    case WM_KEYDOWN:
        keydown(hwnd, *st, static_cast<int>(wparam));
        return 0;
    case WM_CHAR:
        character(hwnd, *st, static_cast<char>(wparam));
        return 0;
    case EM_GETSEL: {
        int a = std::min(st->anchor, st->caret), b = std::max(st->anchor, st->caret);
        if (wparam)
            *reinterpret_cast<DWORD*>(wparam) = static_cast<DWORD>(a);
        if (lparam)
            *reinterpret_cast<DWORD*>(lparam) = static_cast<DWORD>(b);
        // The result holds only 16 bits for each end; for longer texts callers need the two
        // pointers.
        return MAKELONG(static_cast<WORD>(a), static_cast<WORD>(b));
    }
    case EM_SETSEL: {
        int size = static_cast<int>(st->text.size());
        int a = static_cast<int>(static_cast<std::intptr_t>(wparam));
        int b = static_cast<int>(lparam);
        // A negative start drops the selection and leaves the caret in place.
        if (a < 0) {
            st->anchor = st->caret;
        } else {
            // A negative or too large end means the end of the text, so 0 and -1 select
            // everything.
            if (b < 0 || b > size)
                b = size;
            st->anchor = std::min(a, size);
            st->caret = b;
        }
        keep_caret_visible(hwnd, *st);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case EM_REPLACESEL:
        // Works on a read-only edit as well and skips the number and upper-case filters; the
        // length limit still applies. A null text deletes the selection.
        replace_selection(hwnd, *st, lparam ? reinterpret_cast<LPCSTR>(lparam) : "", true);
        return 0;
    case EM_LIMITTEXT:
        // Zero asks for the largest limit. Existing text is not shortened, even when it exceeds
        // the new one.
        st->limit = wparam ? static_cast<int>(std::min<WPARAM>(wparam, 0x7FFFFFFE)) : 0x7FFFFFFE;
        return 0;
    case EM_GETLIMITTEXT:
        return st->limit;
    case EM_SETREADONLY: {
        LONG s = GetWindowLongA(hwnd, GWL_STYLE);
        // Read-only lives in the window style alone, where paint and the input handlers look it up
        // each time.
        SetWindowLongA(hwnd, GWL_STYLE, wparam ? (s | static_cast<LONG>(ES_READONLY)) : (s & ~static_cast<LONG>(ES_READONLY)));
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case EM_GETMODIFY:
        return st->modified ? TRUE : FALSE;
    case EM_SETMODIFY:
        st->modified = wparam != 0;
        return 0;
    case EM_CANUNDO:
    case EM_UNDO:
    case WM_UNDO:
        return FALSE;
    case EM_SCROLLCARET:
        keep_caret_visible(hwnd, *st);
        return TRUE;
    case EM_GETFIRSTVISIBLELINE:
        return multiline(hwnd) ? st->top_line : 0;
    case EM_GETLINECOUNT:
        return multiline(hwnd) ? static_cast<LRESULT>(line_starts(st->text).size()) : 1;
    case EM_LINEINDEX: {
        std::vector<int> s = line_starts(st->text);
        int line = static_cast<int>(static_cast<std::intptr_t>(wparam));
        // A negative line means the one with the caret; a line past the last gives -1.
        if (line < 0)
            line = line_of(st->text, st->caret);
        if (!multiline(hwnd))
            return line == 0 ? 0 : -1;
        return line < static_cast<int>(s.size()) ? s[static_cast<std::size_t>(line)] : -1;
    }
    case EM_LINEFROMCHAR: {
        int pos = static_cast<int>(static_cast<std::intptr_t>(wparam));
        if (pos < 0)
            pos = st->caret;
        return multiline(hwnd) ? line_of(st->text, std::min(pos, static_cast<int>(st->text.size()))) : 0;
    }
    // wparam is a character offset, not a line number. The result is the length of the line
    // holding it, without its CR LF.
    case EM_LINELENGTH: {
        int pos = static_cast<int>(static_cast<std::intptr_t>(wparam));
        if (!multiline(hwnd))
            return static_cast<LRESULT>(st->text.size());
        if (pos < 0)
            pos = st->caret;
        pos = std::clamp(pos, 0, static_cast<int>(st->text.size()));
        int start = line_starts(st->text)[static_cast<std::size_t>(line_of(st->text, pos))];
        return line_end(st->text, start) - start;
    }
    case EM_GETLINE: {
        auto* buf = reinterpret_cast<char*>(lparam);
        if (!buf)
            return 0;
        // The caller puts the buffer size in its first two bytes, so it must be read before the
        // text overwrites it. No terminator is written; the caller goes by the returned count.
        WORD size;
        std::memcpy(&size, buf, sizeof size);
        std::vector<int> s = line_starts(st->text);
        int line = multiline(hwnd) ? static_cast<int>(wparam) : 0;
        if (line < 0 || line >= static_cast<int>(s.size()))
            return 0;
        int start = s[static_cast<std::size_t>(line)];
        int n = std::min(line_end(st->text, start) - start, static_cast<int>(size));
        std::memcpy(buf, st->text.data() + start, static_cast<std::size_t>(n));
        return n;
    }
    case WM_COPY:
        // Password text never reaches the clipboard from here, and without a selection the old
        // clipboard text stays.
        if (st->anchor != st->caret && !(style_of(hwnd) & ES_PASSWORD))
            set_clipboard_text(selected(*st));
        return 0;
    case WM_CUT:
        if (st->anchor != st->caret && !(style_of(hwnd) & (ES_PASSWORD | ES_READONLY))) {
            // Copied first, since replace_selection removes the text.
            set_clipboard_text(selected(*st));
            replace_selection(hwnd, *st, {}, true);
        }
        return 0;
    case WM_CLEAR:
        if (!(style_of(hwnd) & ES_READONLY))
            replace_selection(hwnd, *st, {}, true);
        return 0;
    case WM_PASTE: {
        if (style_of(hwnd) & ES_READONLY)
            return 0;
        std::string t = clipboard_text();
        if (!multiline(hwnd)) {
            // A single-line edit takes only the part before the first line break: "ab\r\ncd"
            // pastes "ab".
            std::size_t nl = t.find_first_of("\r\n");
            if (nl != std::string::npos)
                t.resize(nl);
        }
        // Both filters are needed here because replace_selection does not look at the input
        // styles.
        if (style_of(hwnd) & ES_UPPERCASE)
            for (char& c : t)
                c = upper_1252(c);
        // Drops the other characters instead of refusing the paste, so "12-34" becomes "1234".
        if (style_of(hwnd) & ES_NUMBER)
            t.erase(std::remove_if(t.begin(), t.end(), [](char c) { return c < '0' || c > '9'; }), t.end());
        replace_selection(hwnd, *st, t, true);
        return 0;
    }
    default:
        // An empty result means the message was not handled there and goes on to the default
        // procedure.
        if (auto r = standard_message(hwnd, msg, wparam, lparam, &st->font, [&](HDC dc) { paint(hwnd, dc, *st); }))
            return *r;
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    }
}

}  // namespace

// Without CS_DBLCLKS no WM_LBUTTONDBLCLK would arrive; the procedure treats it like a single
// press.
void register_edit_class() { register_system_class("EDIT", CALLBACK_edit, CS_DBLCLKS, COLOR_WINDOW); }

}  // namespace controls
