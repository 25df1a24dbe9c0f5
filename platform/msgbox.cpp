/*
 * Decides how a message box is answered and which window owns it. MessageBoxA first settles the
 * owner, then tries three routes in order: the script if it is active, an installed presenter, and
 * last a line on standard error with the default button. The script state and the presenter are
 * process-wide, held in function statics without a lock. A test calls begin() before queuing
 * answers, since begin() empties the queue.
 */
#include "platform/msgbox.h"

#include <cstdio>
#include <deque>

#include "platform/user.h"

namespace {

struct Answer {
    int answer;
    // Empty matches a box with any text.
    std::string text_part;
};

struct ScriptState {
    bool active = false;
    std::deque<Answer> queue;
    std::vector<msgbox_script::Box> shown;
    // Survives begin() and end(), which leave it alone; an empty function means nobody is told.
    std::function<void(const msgbox_script::Box&)> unexpected;
};

ScriptState& script()
{
    static ScriptState state;
    return state;
}

msgbox::Presenter& presenter()
{
    static msgbox::Presenter p;
    return p;
}

int unattended(const std::string& text, const std::string& caption, UINT type)
{
    std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
    return msgbox::default_button(type);
}

}  // namespace

namespace msgbox {

std::vector<int> buttons(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
    }
}

int default_button(UINT type)
{
    std::vector<int> b = buttons(type);
    // The flag sits in bits 8 and up: MB_DEFBUTTON2 is 0x100, giving index 1, so MB_YESNO with it
    // yields IDNO. An index past the last button, as with MB_OK, falls back to the first.
    std::size_t index = (type & MB_DEFMASK) >> 8;
    return index < b.size() ? b[index] : b.front();
}

void set_presenter(Presenter p) { presenter() = std::move(p); }

HWND owner_of_box(HWND given)
{
    if (given && IsWindow(given))
        return GetAncestor(given, GA_ROOT);
    if (HWND active = GetActiveWindow(); active && IsWindowVisible(active))
        return GetAncestor(active, GA_ROOT);
    // Nothing active: the topmost window of the program with a caption
    // that nobody owns (its main window).
    for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT)) {
        const auto style = static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE));
        // WS_CAPTION is two bits, and a window with only a border has one of them, hence the
        // comparison with the whole mask.
        if (IsWindowVisible(h) && (style & WS_CAPTION) == WS_CAPTION && !GetWindow(h, GW_OWNER))
            return h;
    }
    return nullptr;
}

}  // namespace msgbox

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    std::string t = text ? text : "";
    std::string c = caption ? caption : "Error";
    // Every box belongs to a window and stays above it, the one it was
    // raised for or else the program's active or main window.
    owner = msgbox::owner_of_box(owner);
    ScriptState& s = script();
    if (s.active) {
        msgbox_script::Box box{c, t, type, 0, owner};
        // Only the front answer is tried. A mismatch leaves it queued, so it still waits for a
        // later box.
        bool expected = !s.queue.empty() &&
                        (s.queue.front().text_part.empty() ||
                         t.find(s.queue.front().text_part) != std::string::npos);
        if (expected) {
            box.result = s.queue.front().answer;
            s.queue.pop_front();
        } else {
            box.result = msgbox::default_button(type);
        }
        // Recorded before the handler runs, so the handler finds this box last in shown().
        s.shown.push_back(box);
        if (!expected && s.unexpected)
            s.unexpected(box);
        return box.result;
    }
    if (presenter())
        return presenter()(owner, t, c, type);
    return unattended(t, c, type);
}

namespace msgbox_script {

void begin()
{
    ScriptState& s = script();
    s.active = true;
    s.queue.clear();
    s.shown.clear();
}

void end()
{
    ScriptState& s = script();
    s.active = false;
    // The record stays, so shown() can still be read after scripting ends.
    s.queue.clear();
}

bool active() { return script().active; }

void expect(int answer, std::string text_part)
{
    script().queue.push_back({answer, std::move(text_part)});
}

const std::vector<Box>& shown() { return script().shown; }
void clear_shown() { script().shown.clear(); }
std::size_t pending() { return script().queue.size(); }

void set_unexpected_handler(std::function<void(const Box&)> handler)
{
    script().unexpected = std::move(handler);
}

std::function<void(const Box&)> unexpected_handler() { return script().unexpected; }

}  // namespace msgbox_script
