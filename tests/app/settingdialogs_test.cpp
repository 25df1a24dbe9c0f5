// The settings dialogs for dimensions, notes, cutout details, the exported
// DXF layers and their names, and the printer font list, driven headless
// as a user would.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/sections/cutoutdetails.h"
#include "output/printerfonts.h"
#include "app/plot/layersdlg.h"
#include "app/settings/settingdialogs.h"
#include "app/settings/settingprocs.h"
#include "model/settings.h"
#include "model/units.h"
#include "output/printing.h"
#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/gdi/fonts.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/user.h"
#include "model/numtext.h"
#include "tests/app/ini_readback.h"
#include "tests/app/shell_fixture.h"
#include "tests/objects/detail_stock.h"
#include "tests/support/driver.h"
#include "tests/support/fontconfig_families.h"
#include "tests/support/message_boxes.h"
#include "tests/support/print_env.h"

namespace {

// Folds font names for comparison without regard to case. The cast matters because std::toupper is
// undefined for negative values, which a plain char can hold for bytes above 127.
std::string upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Fixture for dialogs that write straight into program-wide settings. It copies the program and
// cutout settings and the unit system before each test and puts them back afterwards, so one
// test's choices do not leak into the next. Tests start in feet and switch to metric themselves.
class SettingDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = program_settings();
        saved_cutouts_ = cutoutdetail_settings();
        saved_metric_ = is_metric();
        set_metric(0);
    }
    void TearDown() override
    {
        program_settings() = saved_;
        cutoutdetail_settings() = saved_cutouts_;
        set_metric(saved_metric_);
    }
    // The name of the layer of a settings key ("dxflayername_outline" ...).
    static std::string& layer(const char* key)
    {
        auto& names = program_settings().dxf_layernames;
        for (std::size_t i = 0; i < DXF_LAYER_KEYS.size(); ++i)
            if (std::string(DXF_LAYER_KEYS[i]) == key)
                return names[i];
        static std::string none;
        ADD_FAILURE() << key;
        return none;
    }
    test::Driver& drv = test::driver();

private:
    PROGRAM_SETTINGS saved_;
    CUTOUTDETAIL_SETTINGS saved_cutouts_;
    int saved_metric_ = 0;
};

// ---- DXF layer names -------------------------------------------------------------------

TEST(FixDxfLayerName, KeepsTheLayerCharactersAndReplacesTheRest)
{
    // The name is edited in place and the result tells whether it had to change. Letters, digits,
    // '$', '-' and '_' stay, any other byte in these cases becomes one '_', and an empty name
    // becomes "_", so a layer is never left without a name.
    struct Case {
        const char* in;
        const char* out;
        int changed;
    } cases[] = {
        {"ROOF LINE", "ROOF_LINE", 1},
        {"", "_", 1},
        {"Az09$-_", "Az09$-_", 0},
        {"a.b/c*d", "a_b_c_d", 1},
        {"\xe9t\xe9", "_t_", 1},  // accented letters are not layer characters
    };
    for (const Case& c : cases) {
        std::string name = c.in;
        EXPECT_EQ(fix_dxflayername(name), c.changed) << c.in;
        EXPECT_EQ(name, c.out);
    }
}

TEST_F(SettingDialogs, LayerNamesAreFixedWithOneWarningAndDefaultFillsTheStandardNames)
{
    // Every name gets a distinct value that is not a standard one, so names left over from the
    // settings cannot make the later checks pass by chance.
    for (std::size_t i = 0; i < DXF_LAYER_KEYS.size(); ++i)
        program_settings().dxf_layernames[i] = "L" + std::to_string(i);
    layer("dxflayername_header") = "HDR";
    layer("dxflayername_arrow") = "ARW";
    drv.expect_dialog("ExportDXFLayerNamesDlg", [](test::DialogModal& d) {
        EXPECT_EQ(d.caption(), "Export DXF Layer Names");
        // The edits follow the dialog's order: header, border and arrow last.
        EXPECT_EQ(d.text(110), "HDR");
        EXPECT_EQ(d.text(112), "ARW");
        // Two of these names are invalid, one for its blank and one for being empty, yet a single
        // warning is expected for the whole dialog.
        d.set_text(100, "ROOF LINE");
        d.set_text(101, "");
        d.set_text(102, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");  // beyond the 19 characters
        d.click(200);
    });
    // The dialog is modal and the warning comes up inside the open call, so both the dialog's
    // handler and the message box answer are queued before it.
    msgbox_script::expect(IDOK, "WARNING: Invalid DXF layer name was reset.");
    EXPECT_EQ(open_exportdxflayernamesdlg(nullptr), 1);
    EXPECT_EQ(layer("dxflayername_outline"), "ROOF_LINE");
    EXPECT_EQ(layer("dxflayername_lowarea"), "_");
    // The 26 letters are cut after the 19th, which is S. A name that is merely too long is
    // shortened to fit.
    EXPECT_EQ(layer("dxflayername_plane"), "ABCDEFGHIJKLMNOPQRS");
    EXPECT_EQ(layer("dxflayername_header"), "HDR");

    // Default, then OK: the standard names, no warning.
    drv.expect_dialog("ExportDXFLayerNamesDlg", [](test::DialogModal& d) {
        // Default fills the edits; the names reach the settings with the OK click below.
        d.click(201);
        const char* expected[] = {"OUTLINE", "LOWAREA", "PLANE",     "PLANELABEL", "PANEL",  "PANELLABEL", "TILE",
                                  "DETAIL",  "DIMENSION", "NOTE", "HEADER",     "BORDER", "ARROW"};
        for (int e = 0; e < 13; ++e)
            EXPECT_EQ(d.text(100 + e), expected[e]) << e;
        d.click(200);
    });
    EXPECT_EQ(open_exportdxflayernamesdlg(nullptr), 1);
    // The edits were checked in dialog order, while this loop goes by settings key. Together they
    // show that each edit is stored under its own key.
    for (std::size_t i = 0; i < DXF_LAYER_KEYS.size(); ++i)
        EXPECT_EQ(program_settings().dxf_layernames[i], DXF_LAYER_DEFAULTS[i]) << DXF_LAYER_KEYS[i];

    // Cancel (and the close key) keep the names.
    for (int cancel : {202, 0}) {
        // 202 is the Cancel button. 0 is no control and stands for closing the dialog through
        // d.cancel().
        drv.expect_dialog("ExportDXFLayerNamesDlg", [cancel](test::DialogModal& d) {
            d.set_text(100, "CHANGED");
            if (cancel)
                d.click(cancel);
            else
                d.cancel();
        });
        EXPECT_EQ(open_exportdxflayernamesdlg(nullptr), 0);
        EXPECT_EQ(layer("dxflayername_outline"), "OUTLINE");
    }
}

TEST_F(SettingDialogs, LayersDialogShowsAndStoresTheThirteenExportFlags)
{
    auto& flags = program_settings().export_layers;
    // Alternating flags, off for even and on for odd indexes, make a tick box that is tied to the
    // wrong layer show up.
    for (int k = 0; k < EXPORT_LAYERS; ++k)
        flags[static_cast<std::size_t>(k)] = k % 2;
    const char* labels[] = {"&Roof Outlines", "&Low Areas",    "&Planes", "Pl&ane Labels", "Pan&el Lines",
                            "Panel Label&s",  "&Details",      "&Borders", "&Headers",     "Di&mensions",
                            "&Notes",         "&Tile Lines",   "Arro&ws"};
    drv.expect_dialog("LayersDlg", [&](test::DialogModal& d) {
        EXPECT_EQ(d.caption(), "Exported Layers");
        for (int k = 0; k < EXPORT_LAYERS; ++k) {
            EXPECT_EQ(d.checked(100 + k), k % 2 == 1) << k;
            EXPECT_EQ(d.text(100 + k), labels[k]);
        }
        d.click(100);  // roof outlines on
        d.click(111);  // tile lines off
        // The layer names are a dialog of their own.
        test::driver().expect_dialog("ExportDXFLayerNamesDlg", [](test::DialogModal& n) { n.click(202); });
        d.click(500);
        d.click(IDOK);
    });
    EXPECT_EQ(open_layersdlg(nullptr), 1);
    // Flag 0 was off and has been ticked, flag 11 was on and has been unticked, and the others
    // keep their k % 2 pattern.
    for (int k = 0; k < EXPORT_LAYERS; ++k)
        EXPECT_EQ(flags[static_cast<std::size_t>(k)], k == 0 ? 1 : k == 11 ? 0 : k % 2) << k;

    drv.expect_dialog("LayersDlg", [](test::DialogModal& d) {
        // Flag 1 is on at this point, so the click unticks it. That it is still 1 afterwards shows
        // that Cancel stored nothing.
        d.click(101);
        d.cancel();
    });
    EXPECT_EQ(open_layersdlg(nullptr), 0);
    EXPECT_EQ(flags[1], 1);
}

// ---- Cutout settings -------------------------------------------------------------------

TEST_F(SettingDialogs, CutoutSettingsShowAndStoreEveryRowAndDropMaterialsBeyond999)
{
    // The list numbers are 5, 9 and 1200. The last lies beyond 999, so the list can show it but
    // the cutout settings cannot keep it.
    stock_detail_materials({{1, 1, "R"}}, {{5, 1, "Ridge cap"}, {9, 1, "Flashing"}, {1200, 1, "Big number"}});
    CUTOUTDETAIL_SETTINGS& s = cutoutdetail_settings();
    s = CUTOUTDETAIL_SETTINGS{};
    // Each entry is a tick and a material number. In the dialog the tick box has an id ending in 0
    // and its list the id after it: 100 and 101 are rows[0][CUTOUT_SIDE], 140 and 141 are
    // rows[1][CUTOUT_BOTTOM], and 160 and 161 are rows[2][CUTOUT_TOP].
    s.rows[0][CUTOUT_SIDE] = {1, 5};
    s.rows[1][CUTOUT_BOTTOM] = {0, 9};
    s.rows[2][CUTOUT_TOP] = {1, 1200};
    s.prompt = {1, 0, 1};
    drv.expect_dialog("CutoutSettingsDlg", [](test::DialogModal& d) {
        EXPECT_EQ(d.caption(), "Cutout Settings");
        EXPECT_TRUE(d.checked(100));
        EXPECT_TRUE(d.enabled(101));
        // The selection is used as an index on the next line. Without an entry selected it would
        // be -1, which turns into a huge number in the cast, so the test stops here instead.
        ASSERT_GE(d.selection(101), 0);
        EXPECT_EQ(d.items(101)[static_cast<std::size_t>(d.selection(101))], "5 Ridge cap");
        EXPECT_FALSE(d.checked(110));
        EXPECT_FALSE(d.enabled(111));
        // An unticked row keeps its material, greyed.
        EXPECT_FALSE(d.enabled(141));
        EXPECT_EQ(d.items(141)[static_cast<std::size_t>(d.selection(141))], "9 Flashing");
        // The number beyond the limit is still shown as selected. It is lost when OK stores the
        // row, as checked below.
        EXPECT_EQ(d.items(161)[static_cast<std::size_t>(d.selection(161))], "1200 Big number");
        EXPECT_TRUE(d.checked(300));
        EXPECT_FALSE(d.checked(301));
        EXPECT_TRUE(d.checked(302));
        // Ticking a row frees its list.
        d.click(140);
        EXPECT_TRUE(d.enabled(141));
        // This row was off and had no material, so it has to be ticked to free its list before one
        // can be chosen.
        d.click(120);
        d.select(121, "9 Flashing");
        d.click(100);  // sidewall off: its material is still stored
        EXPECT_FALSE(d.enabled(101));
        d.click(301);
        d.click(302);
        d.click(400);
    });
    EXPECT_EQ(open_cutoutsettingsdlg(nullptr), 1);
    EXPECT_EQ(s.rows[0][CUTOUT_SIDE].add, 0);
    EXPECT_EQ(s.rows[0][CUTOUT_SIDE].material, 5);
    EXPECT_EQ(s.rows[0][CUTOUT_TOP].add, 0);
    // A row that was never given a material is stored with -1.
    EXPECT_EQ(s.rows[0][CUTOUT_TOP].material, -1);
    EXPECT_EQ(s.rows[1][CUTOUT_SIDE].add, 1);
    EXPECT_EQ(s.rows[1][CUTOUT_SIDE].material, 9);
    EXPECT_EQ(s.rows[1][CUTOUT_BOTTOM].add, 1);
    EXPECT_EQ(s.rows[1][CUTOUT_BOTTOM].material, 9);
    // The tick survives although the number is dropped, so a row can be on without a material.
    EXPECT_EQ(s.rows[2][CUTOUT_TOP].add, 1);
    EXPECT_EQ(s.rows[2][CUTOUT_TOP].material, -1);  // 1200 is no cutout material number
    // The prompts began as 1, 0, 1 and the clicks on 301 and 302 flipped the second and third.
    EXPECT_EQ(s.prompt, (std::array<int, 3>{1, 1, 0}));

    // Cancel, by its button or the close key, keeps everything.
    const CUTOUTDETAIL_SETTINGS before = s;
    for (int cancel : {401, 0}) {
        drv.expect_dialog("CutoutSettingsDlg", [cancel](test::DialogModal& d) {
            d.click(120);
            d.click(300);
            if (cancel)
                d.click(cancel);
            else
                d.cancel();
        });
        EXPECT_EQ(open_cutoutsettingsdlg(nullptr), 0);
        EXPECT_EQ(s.rows[1][CUTOUT_SIDE].add, before.rows[1][CUTOUT_SIDE].add);
        EXPECT_EQ(s.prompt, before.prompt);
    }
}

// ---- Dimensions and notes --------------------------------------------------------------

// The sample's pixels as the dialog shows them.
struct Sample {
    RECT r{};
    std::vector<COLORREF> px;
    // Takes dialog coordinates, not offsets within the sample, and they must lie inside r because
    // nothing checks them. The pixels are stored row by row: with a width of 120, the pixel 3 to
    // the right and 2 down from the corner is number 2 * 120 + 3 = 243.
    COLORREF at(int x, int y) const
    {
        return px[static_cast<std::size_t>((y - r.top) * (r.right - r.left) + (x - r.left))];
    }
    int black() const { return static_cast<int>(std::count(px.begin(), px.end(), RGB(0, 0, 0))); }
};

// Reads the pixels from the dialog's window as they stand, without asking for a repaint, so a
// sample that was not redrawn after a change is seen as it is. The loops go row by row, in the
// order that at() counts on.
Sample read_sample(HWND dialog)
{
    Sample s;
    s.r = dimen_arrowsample_rect(dialog);
    HDC dc = GetDC(dialog);
    for (int y = s.r.top; y < s.r.bottom; ++y)
        for (int x = s.r.left; x < s.r.right; ++x)
            s.px.push_back(GetPixel(dc, x, y));
    ReleaseDC(dialog, dc);
    return s;
}

TEST_F(SettingDialogs, DimensionsShowTheChosenArrowInThePaintedSample)
{
    PROGRAM_SETTINGS& ps = program_settings();
    // Index 3 is "Centimeters", an entry away from the start of the list, so a dialog that ignored
    // the setting would be noticed.
    ps.dimen_unittype = 3;
    ps.dimen_arrowtype = 0;
    ps.dimen_textsize = 1.5;
    drv.expect_dialog("DimenSettingsDlg", [](test::DialogModal& d) {
        EXPECT_EQ(d.caption(), "Dimensions Settings");
        EXPECT_EQ(d.items(100), (std::vector<std::string>{"Feet and Inches", "Feet (decimal)", "Meters",
                                                          "Centimeters", "Millimeters"}));
        EXPECT_EQ(d.selection(100), 3);
        EXPECT_EQ(d.items(101), (std::vector<std::string>{"Standard", "Tick"}));
        EXPECT_EQ(d.selection(101), 0);
        EXPECT_EQ(d.text(102), "1.5");
        EXPECT_EQ(d.text(500), get_unit_label(UT_FEET));

        // The sample: 120 x 24 pixels, 10 left of and 8 below the label.
        RECT label{};
        GetWindowRect(d.item(50), &label);
        // GetWindowRect gives screen coordinates while the sample's rectangle is in the dialog's
        // own. A RECT is laid out as two POINTs, hence the count of 2.
        MapWindowPoints(nullptr, d.hwnd(), reinterpret_cast<POINT*>(&label), 2);
        Sample standard = read_sample(d.hwnd());
        const RECT& r = standard.r;
        EXPECT_EQ(r.left, label.left - 10);
        EXPECT_EQ(r.top, label.bottom + 8);
        EXPECT_EQ(r.right - r.left, 120);
        EXPECT_EQ(r.bottom - r.top, 24);
        // No control covers it.
        for (HWND c = GetWindow(d.hwnd(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            RECT cr{}, both{};
            GetWindowRect(c, &cr);
            MapWindowPoints(nullptr, d.hwnd(), reinterpret_cast<POINT*>(&cr), 2);
            // IntersectRect returns nonzero for a real overlap alone, so controls that merely
            // touch the sample's edge pass.
            EXPECT_FALSE(IntersectRect(&both, &cr, &r)) << GetDlgCtrlID(c);
        }
        // The dimension line runs at half the height of 24, with a margin of 10 at each end of the
        // 120 pixels, which leaves it 100 long.
        const int y = r.top + 12, x1 = r.left + 10, x2 = x1 + 100;
        const COLORREF white = RGB(255, 255, 255), black = RGB(0, 0, 0);
        EXPECT_EQ(standard.at(r.left, r.top), white);
        EXPECT_EQ(standard.at(r.right - 1, r.bottom - 1), white);
        for (int x : {x1, x1 + 50, x2})
            EXPECT_EQ(standard.at(x, y), black) << x;  // the dimension line
        EXPECT_EQ(standard.at(x1, r.top + 4), black);  // the extension lines
        EXPECT_EQ(standard.at(x2, r.bottom - 4), black);
        // Outlined arrowheads: the back edge drawn, the inside left open.
        EXPECT_EQ(standard.at(x1 + 9, y - 3), black);
        EXPECT_EQ(standard.at(x2 - 9, y + 3), black);
        EXPECT_EQ(standard.at(x1 + 7, y - 1), white);
        // This pixel lies on the slant of the tick mark. White here and black after "Tick" is
        // chosen tells the two styles apart.
        EXPECT_EQ(standard.at(x1 - 4, y + 4), white);

        d.select(101, "Tick");
        // Read straight after the choice, so selecting an entry must itself redraw the sample.
        Sample tick = read_sample(d.hwnd());
        EXPECT_EQ(tick.at(x1 - 4, y + 4), black);  // a slanted tick through each end
        // Since y grows downwards, (-4, +4) and (+4, -4) put the tick from the lower left to the
        // upper right of the line's end.
        EXPECT_EQ(tick.at(x1 + 4, y - 4), black);
        EXPECT_EQ(tick.at(x2 - 4, y + 4), black);
        EXPECT_EQ(tick.at(x1 + 9, y - 3), white);
        EXPECT_EQ(tick.at(r.left, r.top), white);

        // Painted again after the dialog was covered.
        InvalidateRect(d.hwnd(), nullptr, TRUE);
        d.pump();
        // The repaint has to follow the choice in the list, as OK has not been pressed yet.
        // Comparing all the pixels also catches leftovers of the first style.
        EXPECT_EQ(read_sample(d.hwnd()).px, tick.px);

        d.select(100, "Millimeters");
        d.set_text(102, "0.25");
        d.ok();
    });
    EXPECT_EQ(open_dimensettingsdlg(nullptr), 1);
    EXPECT_EQ(ps.dimen_unittype, 4);
    EXPECT_EQ(ps.dimen_arrowtype, 1);
    EXPECT_DOUBLE_EQ(ps.dimen_textsize, 0.25);

    // A damaged unit type shows (and keeps, on OK) the first entry; Cancel
    // keeps everything.
    ps.dimen_unittype = 9;
    drv.expect_dialog("DimenSettingsDlg", [](test::DialogModal& d) {
        EXPECT_EQ(d.selection(100), 0);
        EXPECT_EQ(d.selection(101), 1);
        d.ok();
    });
    EXPECT_EQ(open_dimensettingsdlg(nullptr), 1);
    EXPECT_EQ(ps.dimen_unittype, 0);
    drv.expect_dialog("DimenSettingsDlg", [](test::DialogModal& d) {
        d.select(101, "Standard");
        d.cancel();
    });
    EXPECT_EQ(open_dimensettingsdlg(nullptr), 0);
    EXPECT_EQ(ps.dimen_arrowtype, 1);
}

TEST_F(SettingDialogs, TextSizesAreShownAndReadInTheUnitSystem)
{
    PROGRAM_SETTINGS& ps = program_settings();
    ps.note_textsize = 2.0;
    drv.expect_dialog("NoteSettingsDlg", [](test::DialogModal& d) {
        EXPECT_EQ(d.caption(), "Notes Settings");
        EXPECT_EQ(d.text(100), "2");
        EXPECT_EQ(GetFocus(), d.item(100));
        // Typing replaces the selected "2". Had it been added to the old text, the size would not
        // come out as 3.25.
        d.type("3.25");  // the whole text was selected
        d.ok();
    });
    EXPECT_EQ(open_notesettingsdlg(nullptr), 1);
    EXPECT_DOUBLE_EQ(ps.note_textsize, 3.25);

    // Metric: metres shown and typed.
    set_metric(1);
    // The setting itself is in feet whatever the unit system, so 1.0 is shown as 0.3048 metres.
    ps.dimen_textsize = 1.0;
    drv.expect_dialog("DimenSettingsDlg", [](test::DialogModal& d) {
        EXPECT_EQ(d.text(102), "0.3048");
        EXPECT_EQ(d.text(500), get_unit_label(UT_FEET));
        d.set_text(102, "0.5");
        d.ok();
    });
    EXPECT_EQ(open_dimensettingsdlg(nullptr), 1);
    // The typed 0.5 metres are stored as about 1.64 feet. The conversion is done in floating
    // point, so the check allows a tiny difference.
    EXPECT_NEAR(ps.dimen_textsize, 0.5 * FT_PER_M, 1e-9);
    drv.expect_dialog("NoteSettingsDlg", [](test::DialogModal& d) {
        // The 3.25 feet stored above times 0.3048 give 0.9906.
        EXPECT_EQ(d.text(100), "0.9906");
        d.cancel();
    });
    EXPECT_EQ(open_notesettingsdlg(nullptr), 0);
    // Cancel must leave the exact value and not one that was converted to metres and back.
    EXPECT_DOUBLE_EQ(ps.note_textsize, 3.25);
}

// ---- What the program writes -----------------------------------------------------------

class SettingDialogsShell : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        saved_ = program_settings();
        saved_cutouts_ = cutoutdetail_settings();
    }
    // The shell goes down first and the old settings are saved last, so whatever the ending
    // program writes to the file is overwritten.
    void TearDown() override
    {
        ShellTest::TearDown();
        // The settings file as it was for the tests after this one.
        program_settings() = saved_;
        cutoutdetail_settings() = saved_cutouts_;
        save_program_settings();
    }
    PROGRAM_SETTINGS saved_;
    CUTOUTDETAIL_SETTINGS saved_cutouts_;
};

// The dialogs change the settings in memory, ending the program writes them out, and the file is
// then read back on its own. This covers the path from a control to its key in the file.
TEST_F(SettingDialogsShell, TheChosenSettingsAreInTheSettingsFileAfterTheProgramEnds)
{
    start();
    stock_detail_materials({{1, 1, "R"}}, {{5, 1, "Ridge cap"}, {1200, 1, "Big number"}});
    drv.expect_dialog("DimenSettingsDlg", [](test::DialogModal& d) {
        d.select(100, "Meters");
        d.select(101, "Tick");
        d.set_text(102, "0.75");
        d.click(IDOK);
    });
    EXPECT_EQ(open_dimensettingsdlg(main), 1);
    drv.expect_dialog("NoteSettingsDlg", [](test::DialogModal& d) {
        d.set_text(100, "1.25");
        d.click(IDOK);
    });
    EXPECT_EQ(open_notesettingsdlg(main), 1);
    drv.expect_dialog("LayersDlg", [](test::DialogModal& d) {
        // Sets each of the 13 boxes outright, whatever state it was in, and leaves the third and
        // the last off. That gives the string 1101111111110 in the file, one digit per layer.
        for (int id = 100; id <= 112; ++id)
            d.check(id, id != 102 && id != 112);
        test::driver().expect_dialog("ExportDXFLayerNamesDlg", [](test::DialogModal& n) {
            n.set_text(100, "ROOF LINE");
            // A valid name in mixed case: it is stored as typed, and the warning below is due to
            // "ROOF LINE" alone.
            n.set_text(112, "Arrows");
            n.click(200);
        });
        msgbox_script::expect(IDOK, "WARNING: Invalid DXF layer name was reset.");
        d.click(500);
        d.click(IDOK);
    });
    EXPECT_EQ(open_layersdlg(main), 1);
    drv.expect_dialog("CutoutSettingsDlg", [](test::DialogModal& d) {
        d.check(100, true);
        d.select(101, "5 Ridge cap");
        d.check(170, true);
        // The list offers this material, but the file gets -1 for it while the tick is kept.
        d.select(171, "1200 Big number");
        d.check(301, false);
        d.click(400);
    });
    EXPECT_EQ(open_cutoutsettingsdlg(main), 1);

    shelltest::finish(main);
    // The window is gone after finish, so the fixture must not go on holding its handle.
    main = nullptr;
    std::map<std::string, std::string> v = configparser_section(INI_SECTION);
    EXPECT_EQ(v["dimen_unittype"], "2");
    EXPECT_EQ(v["dimen_arrowtype"], "1");
    // The sizes are compared as numbers, so the test does not depend on how many decimals the file
    // holds.
    EXPECT_NEAR(c_atof(v["dimen_textsize"]), 0.75, 1e-6);
    EXPECT_NEAR(c_atof(v["note_textsize"]), 1.25, 1e-6);
    EXPECT_EQ(v["export_layers"], "1101111111110");
    EXPECT_EQ(v["dxflayername_outline"], "ROOF_LINE");
    EXPECT_EQ(v["dxflayername_arrow"], "Arrows");
    EXPECT_EQ(v["dxflayername_header"], "HEADER");
    EXPECT_EQ(v["cutoutdetails_regular_sidewall_add"], "1");
    EXPECT_EQ(v["cutoutdetails_regular_sidewall_matid"], "5");
    EXPECT_EQ(v["cutoutdetails_window_sill_add"], "1");
    EXPECT_EQ(v["cutoutdetails_window_sill_matid"], "-1");
    EXPECT_EQ(v["cutoutdetails_door_prompt"], "0");
    EXPECT_EQ(v["cutoutdetails_window_prompt"], "1");
}

// ---- The printer font list -------------------------------------------------------------

class PrinterFonts : public SettingDialogs {
protected:
    // Both printers are set to the PDF file printer, which writes into the test environment's own
    // folder, so the fonts can be listed without a real printer. The base fixture saves the
    // settings first and restores them at the end.
    void SetUp() override
    {
        SettingDialogs::SetUp();
        env_ = std::make_unique<PrintEnvironment>();
        output_install();
        test::pass_saved_pdf_boxes(env_->documents());
        const std::string pdf_file = "PDF File,PDF," + env_->documents();
        program_settings().report_printer = pdf_file;
        program_settings().plot_printer = pdf_file;
    }
    // The font list and the printer hook are dropped before the environment goes away. The font
    // engine is program-wide, so it is set back here, where this also happens after a skipped or
    // failed test.
    void TearDown() override
    {
        free_fontlist();
        set_printer_exists(nullptr);
        env_.reset();
        gdi::set_font_engine(gdi::FontEngineKind::Builtin);
        SettingDialogs::TearDown();
    }
    std::unique_ptr<PrintEnvironment> env_;
};

TEST_F(PrinterFonts, BuiltInFacesFixedPitchFilterAndComboChoice)
{
    gdi::set_font_engine(gdi::FontEngineKind::Builtin);
    // The first argument keeps fixed-pitch faces alone. The second picks the printer, 0 for the
    // report printer and 1 for the plot printer.
    ASSERT_EQ(enum_printerfonts(1, 0), 1);
    EXPECT_EQ(font_names(), (std::vector<std::string>{"Courier New"}));
    ASSERT_EQ(enum_printerfonts(0, 1), 1);  // the plot printer; newest first
    EXPECT_EQ(font_names(),
              (std::vector<std::string>{"Times New Roman", "MS Sans Serif", "Courier New", "Arial"}));

    // The window classes have to be registered before a window can be created from them by name.
    controls::ensure_classes();
    HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    // CBS_SORT puts the faces in alphabetical order, so the first entry is "Arial" although it
    // comes last in the font list.
    HWND combo = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | CBS_DROPDOWNLIST | CBS_SORT, 0, 0, 200, 100, parent,
                                 reinterpret_cast<HMENU>(100), nullptr, nullptr);
    struct Case {
        const char* name;
        const char* selected;
    } cases[] = {{"", "Courier New"}, {"times NEW roman", "Times New Roman"}, {"Nope", "Arial"}};
    // An empty name selects "Courier New", a known name is found whatever its case, and an unknown
    // one falls back to the first entry. The combo is filled again for each case, and the count of
    // 4 shows that the old entries were removed.
    for (const Case& c : cases) {
        fill_font_combo(combo, c.name);
        char text[64] = {};
        SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(SendMessageA(combo, CB_GETCURSEL, 0, 0)),
                     reinterpret_cast<LPARAM>(text));
        EXPECT_STREQ(text, c.selected) << c.name;
        EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 4);
    }
    // The combo box is a child of this window and is destroyed with it.
    DestroyWindow(parent);
}

TEST_F(PrinterFonts, WithoutAPrinterTheListStaysEmpty)
{
    // The list is filled first, so finding it empty at the end shows that the failed call cleared
    // it and left no stale fonts behind.
    ASSERT_EQ(enum_printerfonts(0, 0), 1);
    ASSERT_FALSE(font_names().empty());
    program_settings().report_printer = "No Such Printer,x,y";
    msgbox_script::expect(IDOK, "ERROR(GetMyPrinterDC): Could not open printer.");
    EXPECT_EQ(enum_printerfonts(0, 0), 0);
    EXPECT_TRUE(font_names().empty());
}

TEST_F(PrinterFonts, FontconfigMonospacedFacesOnceWhateverTheirCase)
{
    // The machine may have no usable fonts, so the test is skipped rather than failed, here and
    // again when none of them is monospaced.
    if (!gdi::freetype_available())
        GTEST_SKIP() << "fontconfig offers no font";
    gdi::set_font_engine(gdi::FontEngineKind::FreeType);
    // Names that differ only in case fall together in this set, and the program's list is expected
    // to hold one entry for each.
    std::set<std::string> expected;  // upper-cased
    for (const std::string& f : fontconfig_families(true, true))
        expected.insert(upper(f));
    if (expected.empty())
        GTEST_SKIP() << "no monospaced font installed";
    ASSERT_EQ(enum_printerfonts(1, 0), 1);
    std::set<std::string> listed;
    for (const std::string& n : font_names())
        EXPECT_TRUE(listed.insert(upper(n)).second) << "twice: " << n;
    EXPECT_EQ(listed, expected);

    // The chooser's sample shows a listed face at 9 points.
    const std::string face = font_names().back();
    drv.expect_dialog("SelectFontDlg", [&](test::DialogModal& d) {
        d.select(100, face);
        LOGFONTA lf{};
        // Asks the sample control for the font it draws with, rather than trusting the name in the
        // list.
        GetObjectA(reinterpret_cast<HFONT>(SendMessageA(d.item(101), WM_GETFONT, 0, 0)), sizeof lf, &lf);
        EXPECT_STREQ(lf.lfFaceName, face.c_str());
        HDC dc = GetDC(d.hwnd());
        // A negative height means the height of the characters without the inner leading. Nine
        // points at 96 dots per inch give -9 * 96 / 72 = -12.
        EXPECT_EQ(lf.lfHeight, -9 * GetDeviceCaps(dc, LOGPIXELSY) / 72);
        ReleaseDC(d.hwnd(), dc);
        d.click(102);
    });
    std::string chosen;
    EXPECT_EQ(select_font(nullptr, chosen, 0), 1);
    EXPECT_EQ(chosen, face);
}

}  // namespace
