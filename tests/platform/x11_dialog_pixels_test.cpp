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
#include "tests/support/x11_layout.h"
#include "tests/support/x11_session.h"

#include <X11/Xutil.h>

namespace {

constexpr int kScreenWidth = 1000;
constexpr int kScreenHeight = 700;

using x11test::check_control;
using x11test::is_group_box;
using x11test::Shot;
using x11test::text_extent;

constexpr SIZE kScreen{kScreenWidth, kScreenHeight};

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
            Shot shot(server_->display(), tr, kScreen);
            for (HWND c : sets[s])
                check_control(shot, kScreen, c, face, gdi::freetype_available(), where, problems_);
        }
    }

    std::unique_ptr<x11test::Xvfb> server_;
    x11test::XTest xtest_;
    x11test::LayoutProblems problems_;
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

    EXPECT_TRUE(problems_.list.empty()) << problems_.list.size() << " problems:\n" << problems_.text();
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
