// Every dialog of the program as a person sees it on a small screen
// (1000 x 700, VANTREL_X11_TESTS=1 with Xvfb): each template opened once,
// the pages of property sheets inside their sheet page by page, and every
// label, group box and control read back from the server's picture: drawn
// (ink where its text is, its frame where it has one), its text fitting
// its rectangle, and the control inside its parent and on the screen.
//
// Controls a dialog's procedure shows in turn share a place in the
// template; they are checked in turn as well, one set at a time.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/backend.h"
#include "platform/commctrl.h"
#include "platform/controls.h"
#include "platform/ctl_internal.h"
#include "platform/dialog.h"
#include "platform/gdi/fonts.h"
#include "platform/gdi/surface.h"
#include "platform/msgbox.h"
#include "platform/x11/x11_backend.h"
#include "tests/support/x11_session.h"

#include <X11/Xutil.h>

namespace {

constexpr int kScreenWidth = 1000;
constexpr int kScreenHeight = 700;

// The server's picture of a screen rectangle.
class Shot {
public:
    Shot(Display* d, RECT r)
    {
        RECT screen{0, 0, kScreenWidth, kScreenHeight};
        IntersectRect(&area_, &r, &screen);
        const int w = area_.right - area_.left, h = area_.bottom - area_.top;
        if (w <= 0 || h <= 0)
            return;
        XSync(d, False);
        XImage* img = XGetImage(d, DefaultRootWindow(d), area_.left, area_.top, static_cast<unsigned>(w),
                                static_cast<unsigned>(h), AllPlanes, ZPixmap);
        if (!img)
            return;
        px_.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                unsigned long p = XGetPixel(img, x, y);
                px_[static_cast<std::size_t>(y * w + x)] = RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
            }
        XDestroyImage(img);
    }
    // CLR_INVALID off the screen.
    COLORREF at(int x, int y) const
    {
        if (x < area_.left || x >= area_.right || y < area_.top || y >= area_.bottom || px_.empty())
            return CLR_INVALID;
        return px_[static_cast<std::size_t>((y - area_.top) * (area_.right - area_.left) + (x - area_.left))];
    }

private:
    RECT area_{};
    std::vector<COLORREF> px_;
};

// A pixel that stands out from the dialog's face: text, a line, a field.
bool stands_out(COLORREF p, COLORREF face)
{
    if (p == CLR_INVALID)
        return false;
    return std::abs(GetRValue(p) - GetRValue(face)) + std::abs(GetGValue(p) - GetGValue(face)) +
               std::abs(GetBValue(p) - GetBValue(face)) >
           60;
}

int ink(const Shot& shot, RECT r, COLORREF face)
{
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            n += stands_out(shot.at(x, y), face);
    return n;
}

// The least ink a text leaves: a few pixels a letter or digit, one a
// stop or other mark ('&' marks the mnemonic unless shown as it is).
int least_ink(const std::string& text, bool prefix)
{
    int n = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (prefix && c == '&' && i + 1 < text.size() && text[i + 1] != '&')
            continue;
        n += std::isalnum(c) ? 3 : std::isgraph(c) ? 1 : 0;
    }
    return n;
}

// The share of a side's pixels that stand out, in either of its two
// outermost lines.
double side_drawn(const Shot& shot, RECT r, int side, COLORREF face)
{
    const bool across = side == 0 || side == 2;  // top, bottom
    const int from = across ? r.left : r.top, to = across ? r.right : r.bottom;
    int drawn = 0;
    for (int i = from; i < to; ++i) {
        bool any = false;
        for (int k = 0; k < 2 && !any; ++k) {
            int x = side == 1 ? r.left + k : side == 3 ? r.right - 1 - k : i;
            int y = side == 0 ? r.top + k : side == 2 ? r.bottom - 1 - k : i;
            any = stands_out(shot.at(x, y), face);
        }
        drawn += any;
    }
    return to > from ? static_cast<double>(drawn) / (to - from) : 0;
}

std::string text_of(HWND c)
{
    char buf[512] = {};
    GetWindowTextA(c, buf, sizeof buf);
    return buf;
}

// The size a text needs in a font (the window's own when none), wrapped at
// width with DT_WORDBREAK.
SIZE text_extent(HWND c, const std::string& text, int width, UINT flags, HGDIOBJ font = nullptr)
{
    HDC dc = GetDC(c);
    HGDIOBJ old = SelectObject(dc, font ? font : reinterpret_cast<HGDIOBJ>(SendMessageA(c, WM_GETFONT, 0, 0)));
    RECT r{0, 0, width, 0};
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, flags | DT_CALCRECT | DT_EXPANDTABS);
    SelectObject(dc, old);
    ReleaseDC(c, dc);
    return SIZE{r.right, r.bottom};
}

struct Problems {
    std::vector<std::string> list;
    void add(const std::string& where, HWND c, const std::string& what)
    {
        list.push_back(where + ": control " + std::to_string(GetDlgCtrlID(c)) + " \"" + text_of(c) + "\" " + what);
    }
};

bool is_group_box(HWND c)
{
    return controls::class_of(c) == controls::Button && (GetWindowLongA(c, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
}

// Checks a control as the screen shows it; with fit, also that its text
// fits its rectangle (measured in the faces a person sees).
void check_control(const Shot& shot, HWND c, COLORREF face, bool fit, const std::string& where, Problems& out)
{
    RECT r, parent;
    GetWindowRect(c, &r);
    if (IsRectEmpty(&r))
        return;
    GetClientRect(GetParent(c), &parent);
    MapWindowPoints(GetParent(c), nullptr, reinterpret_cast<POINT*>(&parent), 2);
    RECT inside;
    IntersectRect(&inside, &r, &parent);
    if (!EqualRect(&inside, &r))
        out.add(where, c, "is cut by its parent's edge");
    if (r.left < 0 || r.top < 0 || r.right > kScreenWidth || r.bottom > kScreenHeight)
        out.add(where, c, "is cut by the screen's edge");

    const DWORD style = static_cast<DWORD>(GetWindowLongA(c, GWL_STYLE));
    const int w = r.right - r.left, h = r.bottom - r.top;
    const std::string text = text_of(c);
    auto expect_ink = [&](RECT area, bool prefix) {
        const int least = least_ink(text, prefix);
        if (least && ink(shot, area, face) < least)
            out.add(where, c, "shows no text");
    };
    auto expect_frame = [&] {
        static const char* const sides[] = {"top", "left", "bottom", "right"};
        for (int side = 0; side < 4; ++side)
            if (side_drawn(shot, r, side, face) < 0.8)
                out.add(where, c, std::string("lacks its ") + sides[side] + " edge");
    };
    auto expect_fit = [&](int room_w, int room_h, UINT flags) {
        if (!fit || text.empty())
            return;
        SIZE need = text_extent(c, text, room_w, flags);
        if (need.cx > room_w || need.cy > room_h)
            out.add(where, c,
                    "needs " + std::to_string(need.cx) + " x " + std::to_string(need.cy) + " pixels for its text, has " +
                        std::to_string(room_w) + " x " + std::to_string(room_h));
    };
    switch (controls::class_of(c)) {
    case controls::Static: {
        const DWORD type = style & SS_TYPEMASK;
        if (type > SS_RIGHT && type != SS_SIMPLE && type != SS_LEFTNOWORDWRAP)
            break;  // pictures, frames and owner-drawn fields
        const bool prefix = !(style & SS_NOPREFIX);
        expect_ink(r, prefix);
        const bool wrap = type <= SS_RIGHT;
        expect_fit(w, h, (wrap ? DT_WORDBREAK : DT_SINGLELINE) | (prefix ? 0 : DT_NOPREFIX));
        break;
    }
    case controls::Button: {
        const DWORD type = style & BS_TYPEMASK;
        const bool multiline = (style & BS_MULTILINE) != 0;
        const UINT lines = multiline ? DT_WORDBREAK : DT_SINGLELINE;
        if (type == BS_OWNERDRAW)
            break;
        if (type == BS_GROUPBOX) {
            const int line = controls::line_height(c);
            expect_ink(RECT{r.left + 2, r.top, r.right - 2, r.top + line}, true);
            expect_fit(w - 16, line, DT_SINGLELINE);
            const RECT frame{r.left, r.top + line / 2, r.right, r.bottom};
            for (int side : {1, 2, 3})
                if (side_drawn(shot, RECT{frame.left, frame.top + 2, frame.right, frame.bottom}, side, face) < 0.8)
                    out.add(where, c, "lacks part of its frame");
        } else if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) {
            expect_frame();
            expect_ink(RECT{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3}, true);
            expect_fit(w - 6, h - 4, lines);
        } else {  // check boxes and radio buttons: the box, then the text
            expect_ink(r, true);
            expect_fit(w - 16, h, lines);
        }
        break;
    }
    case controls::Edit:
        if (style & WS_BORDER || GetWindowLongA(c, GWL_EXSTYLE) & WS_EX_CLIENTEDGE)
            expect_frame();
        break;
    case controls::ListBox:
    case controls::ComboBox:
    case controls::ScrollBar:
        expect_frame();
        break;
    default:
        break;
    }
}

std::vector<HWND> children_of(HWND parent)
{
    std::vector<HWND> out;
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        out.push_back(c);
    return out;
}

// Sets of controls that share no place: the first set takes every control
// (in the template's order) that lies apart from those it has, the next
// set the rest likewise. Group boxes hold controls and are in the first.
std::vector<std::vector<HWND>> apart_sets(HWND container)
{
    std::vector<std::vector<HWND>> sets(1);
    std::vector<std::vector<RECT>> taken(1);
    for (HWND c : children_of(container)) {
        if (controls::class_of(c) == controls::Dialog)
            continue;  // a page, checked on its own
        RECT r;
        GetWindowRect(c, &r);
        if (is_group_box(c) || controls::class_of(c) == controls::Other) {
            sets[0].push_back(c);
            continue;
        }
        std::size_t s = 0;
        for (;; ++s) {
            if (s == sets.size()) {
                sets.emplace_back();
                taken.emplace_back();
            }
            bool apart = std::none_of(taken[s].begin(), taken[s].end(), [&](const RECT& o) {
                RECT both;
                return IntersectRect(&both, &o, &r) != FALSE;
            });
            if (apart)
                break;
        }
        sets[s].push_back(c);
        taken[s].push_back(r);
    }
    return sets;
}

class X11DialogPixels : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::string why = x11test::start_server(server_, xtest_, kScreenWidth, kScreenHeight); !why.empty())
            GTEST_SKIP() << why;
        std::string error;
        ASSERT_TRUE(x11::install(server_->name().c_str(), &error)) << error;
        gdi::set_font_engine(gdi::FontEngineKind::FreeType);  // the faces a person sees
    }
    void TearDown() override
    {
        user::set_modal_hook({});
        gdi::set_font_engine(gdi::FontEngineKind::Builtin);
        if (x11::active())
            backend::install(nullptr);
        server_.reset();
    }
    bool shown(HWND top) { return x11::window_of(top) != 0 && x11test::differing_pixels(server_->display(), top) == 0; }

    // Checks every control of a dialog or page, set by set; pump runs the
    // program's side (inside a modal loop or not).
    void check_container(HWND top, HWND container, const std::string& where, void (*pump)())
    {
        const COLORREF face = GetSysColor(COLOR_BTNFACE);
        const auto sets = apart_sets(container);
        for (std::size_t s = 0; s < sets.size(); ++s) {
            for (std::size_t o = 0; o < sets.size(); ++o)
                for (HWND c : sets[o])
                    if (o == 0 || o == s)
                        ShowWindow(c, SW_SHOWNA);
                    else
                        ShowWindow(c, SW_HIDE);
            ASSERT_TRUE(x11test::pump_with_until(pump, [&] { return shown(top); })) << where << " is not shown";
            RECT tr;
            GetWindowRect(top, &tr);
            Shot shot(server_->display(), tr);
            for (HWND c : sets[s])
                check_control(shot, c, face, gdi::freetype_available(), where, problems_);
        }
    }

    std::unique_ptr<x11test::Xvfb> server_;
    x11test::XTest xtest_;
    Problems problems_;
};

INT_PTR CALLBACK_quiet(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG ? TRUE : FALSE; }

// The program's property sheets: caption and pages (template, tab title).
struct SheetPages {
    const char* caption;
    std::vector<std::pair<const char*, const char*>> pages;
};
const std::vector<SheetPages>& program_sheets()
{
    static const std::vector<SheetPages> sheets = {
        {"Section Defaults", {{"Defaults1PageDlg", nullptr}, {"Defaults2PageDlg", nullptr}, {"Defaults3PageDlg", nullptr}}},
        {"Interface Settings",
         {{"InterfaceSettingsGeneralPageDlg", "General"},
          {"InterfaceSettingsVisibilityPageDlg", "Visibility"},
          {"InterfaceSettingsCommandsPageDlg", "Commands"}}},
        {"Project Header Layout",
         {{"HeaderPageDlg", "     A     "},
          {"HeaderPageDlg", "     B     "},
          {"HeaderPageDlg", "     C     "},
          {"HeaderPageDlg", "     D     "},
          {"HeaderPageDlg", "     E     "}}},
        {"Project Header Notes",
         {{"HdrNote1PageDlg", "          Note 1          "},
          {"HdrNote2PageDlg", "          Note 2          "},
          {"HdrNote3PageDlg", "          Note 3          "},
          {"HdrNote4PageDlg", "          Note 4          "},
          {"HdrNote5PageDlg", "          Note 5          "}}},
        {"Setup Materials Database",
         {{"MetPanDlg", "  Metal Panels  "},
          {"TileShingleDlg", "  Tiles/Shingles  "},
          {"DetailDlg", "  Details  "},
          {"EditItemDlg", "  Items  "},
          {"SupplierDlg", "  Suppliers  "},
          {"DetailTypeDlg", "  Detail Types  "},
          {"FlatSheetsDlg", "  Flat Sheets  "},
          {"SUExtrasDlg", "  Extras  "}}},
        {"Group Object Materials",
         {{"GroupObjectMaterials1PageDlg", "   Coverage   "}, {"GroupObjectMaterials2PageDlg", "   Details   "}}},
        {"Header Properties", {{"TBE_HeaderPropertiesPage1Dlg", "General"}}},
    };
    return sheets;
}

TEST_F(X11DialogPixels, EveryDialogAndEveryPageShowsEachControlWhole)
{
    std::set<std::string> pages;
    for (const SheetPages& sheet : program_sheets())
        for (const auto& page : sheet.pages)
            pages.insert(page.first);

    // The dialogs, each on its own.
    for (const std::string& name : dialog::template_names()) {
        const dialog::Template* tpl = dialog::find_template(name.c_str());
        ASSERT_NE(tpl, nullptr) << name;
        if (tpl->style & WS_CHILD) {
            EXPECT_TRUE(pages.count(name)) << name << " is a page of no sheet this test opens";
            continue;
        }
        HWND dlg = dialog::create_from_template(*tpl, nullptr, CALLBACK_quiet, 0);
        ASSERT_NE(dlg, nullptr) << name;
        ShowWindow(dlg, SW_SHOW);
        check_container(dlg, dlg, name, x11test::pump_once);
        DestroyWindow(dlg);
    }

    // The sheets, page by page.
    for (const SheetPages& sheet : program_sheets()) {
        std::vector<PROPSHEETPAGEA> psp;
        for (const auto& [tpl, title] : sheet.pages) {
            PROPSHEETPAGEA p{};
            p.dwSize = sizeof p;
            p.dwFlags = title ? PSP_USETITLE : 0;
            p.pszTemplate = tpl;
            p.pszTitle = title;
            p.pfnDlgProc = CALLBACK_quiet;
            psp.push_back(p);
        }
        PROPSHEETHEADERA header{};
        header.dwSize = sizeof header;
        header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
        header.pszCaption = sheet.caption;
        header.nPages = static_cast<UINT>(psp.size());
        header.ppsp = psp.data();
        int visited = 0;
        user::set_modal_hook([&](user::ModalLoop& loop) {
            HWND frame = loop.window;
            for (int i = 0; i < propsheet::page_count(frame); ++i) {
                propsheet::select_page(frame, i);
                const std::string where = std::string(sheet.caption) + " / " + sheet.pages[static_cast<std::size_t>(i)].first +
                                          " (tab " + std::to_string(i + 1) + ")";
                check_container(frame, propsheet::page_window(frame, i), where, x11test::pump_modal_once);
                if (i == 0)
                    check_container(frame, frame, where + " frame", x11test::pump_modal_once);
                ++visited;
            }
            EndDialog(frame, 0);
        });
        PropertySheetA(&header);
        user::set_modal_hook({});
        EXPECT_EQ(visited, static_cast<int>(sheet.pages.size())) << sheet.caption;
    }

    std::string all;
    for (const std::string& p : problems_.list)
        all += "  " + p + "\n";
    EXPECT_TRUE(problems_.list.empty()) << problems_.list.size() << " problems:\n" << all;
}

}  // namespace

namespace {

// The columns of a band of the window's picture that stand out from the
// band's own colour: the first and last, -1 when none.
std::pair<int, int> ink_columns(const gdi::Surface& s, RECT band)
{
    const std::uint32_t fill = s.at(band.left, band.top);
    int first = -1, last = -1;
    for (int x = band.left; x < band.right; ++x)
        for (int y = band.top; y < band.bottom; ++y)
            if (s.at(x, y) != fill) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return {first, last};
}

TEST_F(X11DialogPixels, AMessageBoxShowsItsWholeCaption)
{
    const int bar = GetSystemMetrics(SM_CYCAPTION);
    msgbox_script::end();  // the boxes show on the screen
    for (const char* caption : {"Vantrel", "Setup Materials Database", "Map"}) {
        bool checked = false;
        user::set_modal_hook([&](user::ModalLoop& loop) {
            HWND box = loop.window;
            ASSERT_TRUE(x11test::pump_modal_until([&] { return shown(box); })) << caption;
            // The caption's ink in the frame's title bar, beside the close box.
            RECT wr, cr;
            GetWindowRect(box, &wr);
            GetClientRect(box, &cr);
            MapWindowPoints(box, nullptr, reinterpret_cast<POINT*>(&cr), 2);
            const int border = cr.left - wr.left;
            const RECT band{border, border, (wr.right - wr.left) - border - bar, cr.top - wr.top - 1};
            const auto surface = top_level_surface(box);
            const auto [first, last] = ink_columns(*surface, band);
            const SIZE whole = text_extent(box, caption, 0, DT_SINGLELINE | DT_NOPREFIX, GetStockObject(DEFAULT_GUI_FONT));
            EXPECT_GE(last - first + 3, whole.cx) << caption << ": the caption is cut";
            // A window manager's title bar may draw it larger, beside its
            // own icon and buttons.
            EXPECT_GE(cr.right - cr.left, whole.cx * 3 / 2 + 6 * bar) << caption;
            checked = true;
            EndDialog(box, IDOK);
        });
        EXPECT_EQ(MessageBoxA(nullptr, "No.", caption, MB_OK), IDOK);
        user::set_modal_hook({});
        EXPECT_TRUE(checked) << caption;
    }
    msgbox_script::begin();
}

}  // namespace
