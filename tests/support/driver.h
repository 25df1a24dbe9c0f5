#pragma once
// The tests' driver of the window manager: scripted input through the real
// input path, the queue pumped on demand, virtual time, and expectations
// for every modal (message boxes, dialogs, menus).
//
// Each modal loop of the layer calls the driver once it is ready; the
// driver takes the next expectation (first in, first out), checks that it
// is meant for this modal, and runs its handler. A handler acts as a user
// would (keys, clicks) and must end the modal; a modal nobody expected, or
// one a handler leaves open, fails the test and is cancelled.
//
//   auto& drv = test::driver();
//   drv.expect_menu([](test::MenuModal& m) { m.choose(1001); });
//   drv.click(hwnd, 10, 10, VK_RBUTTON);      // opens a context menu
//
// Message boxes keep their own queue: expect_msgbox() queues an answer
// with msgbox_script.
//
// How a modal plugs in: it fills a user::ModalLoop (kind, template name,
// caption, its window, the owner, a filter such as the dialog manager's
// keys, a cancel that ends it as Cancel would) and runs
// user::run_modal_loop(); the loop calls the driver once, at its first idle
// moment. Dialog helpers (set_text, select, check, click by control id)
// belong on a class built on Modal, acting through Modal's input helpers.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/menu.h"
#include "platform/user.h"

namespace test {

// Modifier keys held around a key press.
enum Modifiers : unsigned { NoMods = 0, Shift = 1, Ctrl = 2, Alt = 4 };

// A running modal as a handler sees it.
class Modal {
public:
    explicit Modal(user::ModalLoop& loop) : loop_(loop) {}
    virtual ~Modal() = default;

    user::ModalKind kind() const { return loop_.kind; }
    const std::string& name() const { return loop_.name; }
    const std::string& caption() const { return loop_.caption; }
    HWND hwnd() const { return loop_.window; }
    HWND owner() const { return loop_.owner; }
    bool ended() const { return loop_.ended; }
    user::ModalLoop& loop() { return loop_; }

    // Input and time, as Driver's (pumping the modal's own loop).
    void key(int vk, unsigned mods = NoMods);
    void type(const std::string& text);
    void click(HWND hwnd, int x, int y, int button = VK_LBUTTON);
    void pump();
    void advance_time(unsigned ms);
    // One idle moment of the loop: its WM_ENTERIDLE, then what that posted.
    void idle();
    // Idles until pred() holds; false when it did not within max_steps.
    bool idle_until(const std::function<bool()>& pred, int max_steps = 1000);

private:
    user::ModalLoop& loop_;
};

// A dialog box or property sheet. Controls are found by id (on the current
// property-sheet page first); every action goes through the real input
// path (clicks on the control, keys to the focus) and fails the test when
// the control is missing, hidden or disabled.
class DialogModal : public Modal {
public:
    using Modal::Modal;
    using Modal::click;

    HWND item(int id);                     // null (and a failure) when missing
    bool exists(int id);
    std::string text(int id);
    bool enabled(int id);
    bool visible(int id);
    bool checked(int id);                  // BM_GETCHECK == BST_CHECKED
    int selection(int id);                 // list or combo current selection
    std::vector<std::string> items(int id);  // list or combo item texts

    void click(int id);                    // a mouse click on the control
    void focus(int id);                    // the dialog manager's focus (Tab would)
    // Replaces the text of an edit (or a combo's edit) by typing it.
    void set_text(int id, const std::string& text);
    // Picks a list or combo item by text (exact, case-insensitive) or index.
    void select(int id, const std::string& item_text);
    void select(int id, int index);
    void double_click_item(int id, int index);
    // Checks or clears a check box, or picks a radio button (checked = true).
    void check(int id, bool checked = true);
    // Presses a key (as Modal::key).
    void press(int vk, unsigned mods = NoMods) { key(vk, mods); }
    void ok() { press(VK_RETURN); }
    void cancel() { press(VK_ESCAPE); }

    // Property sheets.
    HWND page();                           // the current page
    int page_index();
    void show_page(int index);             // a click on the page's tab

private:
    void click_at(HWND hwnd, RECT r);
};

// A tracked menu (popup or menu bar).
class MenuModal : public Modal {
public:
    MenuModal(user::ModalLoop& loop, user::MenuTracker& tracker) : Modal(loop), tracker_(tracker) {}
    HMENU menu() const { return tracker_.menu(); }
    // Highlights the item (opening the popups on the way) and presses Enter.
    void choose(UINT id);
    // Highlights the item (WM_MENUSELECT) and leaves the menu open.
    void highlight(UINT id);
    UINT highlighted() const { return tracker_.highlighted(); }
    // Escape until the menu is closed.
    void cancel();
    // Presses a key and keeps it down (released at the end of the menu).
    void hold_key(int vk);

private:
    user::MenuTracker& tracker_;
};

class Driver {
public:
    // ---- Expectations ----
    // A dialog, property sheet or common dialog whose template name or
    // caption is name_or_caption.
    void expect_dialog(std::string name_or_caption, std::function<void(DialogModal&)> handler);
    void expect_menu(std::function<void(MenuModal&)> handler);
    // A message box whose text contains text_part, answered with answer.
    void expect_msgbox(int answer, std::string text_part = {});
    std::size_t pending() const { return expectations_.size(); }
    // What answers a modal when no expectation is queued (a test that walks
    // commands whose modals it cannot name ahead); it must end the modal.
    // Empty (the default): such a modal fails the test.
    void set_fallback(std::function<void(Modal&)> handler) { fallback_ = std::move(handler); }

    // ---- Input (client coordinates of hwnd) ----
    void mouse_move(HWND hwnd, int x, int y);
    void mouse_down(HWND hwnd, int x, int y, int button = VK_LBUTTON);
    void mouse_up(HWND hwnd, int x, int y, int button = VK_LBUTTON);
    void click(HWND hwnd, int x, int y, int button = VK_LBUTTON);
    void double_click(HWND hwnd, int x, int y, int button = VK_LBUTTON);
    void mouse_move_screen(POINT pt);
    void wheel(int delta);
    void key(int vk, unsigned mods = NoMods);
    void key_down(int vk);
    void key_up(int vk);
    void type(const std::string& text);

    // ---- Queue and time ----
    // Runs messages until the queue is empty (or the innermost modal ends).
    void pump();
    // Moves the virtual clock on, firing timers at their times on the way.
    void advance_time(unsigned ms);
    // What the program's own message loop does before dispatching
    // (TranslateAcceleratorA, ...): applied by pump() outside modals.
    void set_message_filter(std::function<bool(MSG&)> filter) { filter_ = std::move(filter); }
    // True when WM_QUIT was posted and not yet taken.
    bool quit_posted();

    // ---- Set-up by the test main ----
    void begin();
    void end();

private:
    friend class Modal;
    friend class MenuModal;
    struct Expectation {
        enum Kind { Dialog, Menu } kind;
        std::string name;
        std::function<void(DialogModal&)> dialog;
        std::function<void(MenuModal&)> menu;
    };
    void on_modal(user::ModalLoop& loop);
    void push_key(int vk, bool down);
    void push_mouse(HWND hwnd, int x, int y, int kind, int button);

    std::deque<Expectation> expectations_;
    std::function<bool(MSG&)> filter_;
    std::function<void(Modal&)> fallback_;
    std::vector<int> held_;
};

Driver& driver();

}  // namespace test
