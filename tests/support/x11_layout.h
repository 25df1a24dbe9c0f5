#pragma once
// A window's controls as the X server shows them: each label, group box and
// control drawn (ink where its text is, its frame where it has one), its
// text fitting its rectangle in the faces a person sees, and the control
// inside its parent and on the screen.
#include <string>
#include <vector>

#include "platform/user.h"

#include <X11/Xlib.h>

namespace x11test {

// The server's picture of a screen rectangle (the part on the screen).
class Shot {
public:
    Shot(Display* d, RECT r, SIZE screen);
    // CLR_INVALID off the screen.
    COLORREF at(int x, int y) const;

private:
    RECT area_{};
    std::vector<COLORREF> px_;
};

// A rectangle of a shot as the PPM file name + ".ppm" in the folder
// VANTREL_X11_SHOTS names, for a person to look at; nothing without it.
void keep_shot(const Shot& shot, RECT r, const std::string& name);

// The size a text needs in a font (the window's own when none), wrapped at
// width with DT_WORDBREAK.
SIZE text_extent(HWND c, const std::string& text, int width, UINT flags, HGDIOBJ font = nullptr);

struct LayoutProblems {
    std::vector<std::string> list;
    void add(const std::string& where, HWND c, const std::string& what);
    // Every problem on a line of its own.
    std::string text() const;
};

bool is_group_box(HWND c);

// Checks a control as the shot shows it on a screen of the given size;
// with fit, also that its text fits its rectangle.
void check_control(const Shot& shot, SIZE screen, HWND c, COLORREF face, bool fit, const std::string& where,
                   LayoutProblems& out);

// Checks a shown top-level window as the server shows it now: wholly on
// the screen, and every visible control (children of children too) as
// check_control does.
void check_window(Display* d, SIZE screen, HWND top, bool fit, const std::string& where, LayoutProblems& out);

}  // namespace x11test
