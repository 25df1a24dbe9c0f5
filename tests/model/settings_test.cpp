/*
 * Checks how the program settings travel between memory and the INI file: defaults, corrected
 * values, text codecs, the choice of units and the search for the file itself. Many tests store a
 * few keys, call load_program_settings and compare the fields of program_settings(); others save
 * and load again. A stored "snapval" marks a file already in use, and without it loading opens the
 * units dialog, so a test must store that key or script the dialog first. Expected dialogs and
 * message boxes are queued before the call that opens them. Settings, units, directories and hooks
 * are shared by the whole process, so a test restores by hand what the fixture does not reset.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "model/dirs.h"
#include "model/shellhooks.h"
#include "model/secinfo.h"
#include "model/settings.h"
#include "model/storehooks.h"
#include "tests/support/print_env.h"
#include "model/units.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/winspool.h"
#include "platform/user.h"
#include "tests/support/driver.h"
#include "tests/support/temp_dir.h"

namespace {

using KeyMap = std::map<std::string, std::string>;

// Every test starts without a settings file, imperial, with default
// settings in memory and an empty "Windows directory" of its own.
class Settings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A file left by an interrupted run would hold "snapval" and suppress the first-run
        // question, so it is removed before the test as well as after it.
        std::remove(ini_file_path().c_str());
        // This points the search for an old settings file at an empty folder, so that a real one
        // in the user's configuration is not moved in.
        setenv("VANTREL_WINDIR", windir.path().c_str(), 1);
        program_settings() = PROGRAM_SETTINGS{};
        set_metric(0);
    }
    void TearDown() override
    {
        std::remove(ini_file_path().c_str());
        set_metric(0);
        program_settings() = PROGRAM_SETTINGS{};
    }

    // What the main window does at creation and at destruction.
    static void start()
    {
        // The file has to be located first, since this step may move an old one into place for the
        // loading that follows.
        locate_ini_file();
        load_program_settings();
        // This works from the project path settings in the file and sets the directory that
        // load_program_settings alone does not.
        get_projects_dir();
        load_color_settings();
        // The default window places follow from this rectangle. With a width and height of 130, x
        // is 809 - 130 + 1 = 680 and y is 619 - 130 + 1 = 490; the world map takes the top, 20, as
        // its y.
        load_window_settings(RECT{10, 20, 809, 619});
    }
    static void stop()
    {
        save_program_settings();
        worldmap_write_settings();
    }

    static std::string value(const char* key)
    {
        char buffer[300];
        // The marker as default tells a missing key from one stored with an empty value, such as
        // an unused "pp_" entry.
        GetPrivateProfileStringA(INI_SECTION, key, "<absent>", buffer, sizeof buffer, ini_file_path().c_str());
        return buffer;
    }

    // Each test gets a new fixture object and so a new folder, which already exists when SetUp
    // asks for its path.
    TempDir windir;
};

// The first-run question, answered with list entry (0 imperial, 1 metric)
// and OK, or with Cancel when entry is -1.
void expect_units_question(int entry)
{
    // The entry is captured by value, because this function has returned by the time the dialog
    // opens.
    test::driver().expect_dialog("InterfaceUMDlg", [entry](test::DialogModal& d) {
        EXPECT_EQ(d.text(IDOK), "OK");
        // The list starts on imperial whichever answer follows.
        EXPECT_EQ(d.selection(100), 0);
        if (entry < 0) {
            d.cancel();
            return;
        }
        d.select(100, entry);
        d.ok();
    });
}

// Every key of section "VANTREL" a first start writes, with its imperial
// default.
KeyMap imperial_defaults()
{
    // Folders are stored without a trailing separator, while program_dir itself ends with one.
    std::string dir = without_trailing_sep(program_dirs().program_dir);
    // The values are the texts as stored, so reals carry four decimals: 0.125 is "0.1250". The
    // printer names are asked for at run time because they depend on the machine.
    KeyMap m = {
        {"interface_ismetric", "0"}, {"snapval", "12.0000"},
        {"projects_usepath", "0"}, {"projects_path", dir}, {"auxiliaryfiles_usepath", "0"},
        {"auxiliaryfiles_path", dir}, {"mtlbkup", dir + "/BACKUP"}, {"max_pp", "9"}, {"default_scale", "0.1250"}, {"templatename", "DEFAULT"},
        {"resetheader_notes", "1"}, {"resetheader_layout", "1"}, {"graphic_extension", "0"},
        {"import_usepath", "0"}, {"import_path", dir}, {"plan_usepath", "0"}, {"plan_path", dir},
        {"importplan_previouspath", dir}, {"plan_userextension", "PLN"}, {"plan_extension", "0"},
        {"importplan_scale", "0.1250"}, {"importdxf_previouspath", dir}, {"importdxf_scale", "12.0000"},
        {"smartmouse", "1"}, {"cb_accuracy", "4"}, {"show_refpnt", "1"}, {"orthomode", "0"}, {"attachmode", "0"},
        {"selectboxsize", "3"}, {"line_thickness", "1"}, {"hilite_thickness", "3"}, {"dichromatic_cursor", "1"},
        {"horizvert_input", "0"}, {"hilitecurrentsection", "1"}, {"show_versioninfo", "1"},
        {"export_precision", "6"}, {"repeat_cmds", std::string(45, '1')},
        {"usedxfdir", "0"}, {"dxfdir", dir}, {"export_cltype", "1"}, {"export_layers", "1111111111111"},
        {"dxflayername_outline", "OUTLINE"}, {"dxflayername_lowarea", "LOWAREA"}, {"dxflayername_plane", "PLANE"},
        {"dxflayername_planelabel", "PLANELABEL"}, {"dxflayername_panel", "PANEL"},
        {"dxflayername_panellabel", "PANELLABEL"}, {"dxflayername_tile", "TILE"},
        {"dxflayername_detail", "DETAIL"}, {"dxflayername_dimension", "DIMENSION"},
        {"dxflayername_note", "NOTE"}, {"dxflayername_arrow", "ARROW"}, {"dxflayername_header", "HEADER"},
        {"dxflayername_border", "BORDER"},
        {"addroof_slope", "12.0000"}, {"dorm_elev", "0.0000"}, {"dorm_type", "0"}, {"dorm_slope", "12.0000"},
        {"dorm_height", "2.0000"}, {"dorm_width", "5.0000"}, {"dorm_Xoff", "6.0000"}, {"dorm_Yoff", "6.0000"},
        {"dorm_specify", "0"}, {"dorm_locator", "0"}, {"dorm_widthtype", "0"}, {"dutchgable_specify", "0"},
        {"dutchgable_specifydistance", "10.0000"}, {"dutchgable_frontoverhang", "0.0000"},
        {"dutchgable_dodetails", "1"}, {"eaveextension_slope", "12.0000"}, {"eaveextension_specify", "0"},
        {"eaveextension_specifydistance", "10.0000"}, {"eaveextension_width", "10.0000"},
        {"eaveextension_dodetails", "1"}, {"mansard_specify", "0"}, {"mansard_width", "5.0000"},
        {"mansard_direction", "0"}, {"mansard_edgetype", "1"}, {"barrel_specify", "0"},
        {"addarc_knownumsegments", "0"}, {"addarc_numberorlength", "2.0000"}, {"adddetail_multiple", "1"},
        {"postaddroof_dozoomcurrent", "1"}, {"postaddroof_drawingtemplate", ""}, {"toclipboard_adjustslope", "0"},
        {"detailfilter_ridge", "1"}, {"detailfilter_hip", "1"}, {"detailfilter_valley", "1"},
        {"detailfilter_eave", "1"}, {"detailfilter_transition", "1"}, {"detailfilter_rake", "1"},
        {"detailfilter_sidewall", "1"}, {"detailfilter_headwall", "1"},
        {"report_panel", "113"}, {"report_detail", "121"}, {"report_panitem", "143"}, {"report_detitem", "152"},
        {"report_base", "172"}, {"report_over", "182"}, {"report_type", "130"}, {"report_totals", "0"},
        {"report_extras", "1"}, {"report_combinedetails", "0"}, {"report_flatsheetsbreakdown", "0"},
        {"tabtext", "0"}, {"usereportdir", "0"}, {"reportdir", dir}, {"usetabtextdir", "0"}, {"tabtextdir", dir},
        {"panellength_units", "0"}, {"panellength_round", "0"}, {"panellength_prec", "1"},
        {"panellength_inchfractions", "0"}, {"exportpanels_doxml", "1"}, {"exportpanels_doplot", "1"},
        {"exportpanels_dolabels", "1"}, {"exportpanels_plotlengths", "1"}, {"exportpanels_labellengths", "1"},
        {"exportpanels_usepath", "0"}, {"exportpanels_path", dir}, {"roofname_position", "0"},
        {"roofname_appendmaterial", "0"}, {"calculator", "001100120"}, {"cmpnyname", "Anytown Roofing"},
        {"companylogo", ""}, {"max_lettersize", "24"}, {"min_lettersize", "4"}, {"letter_scale", "1.0000"},
        {"polygonlengths_fontsize", "8"}, {"details_fontsize", "8"},
        {"dimen_unittype", "0"}, {"dimen_arrowtype", "0"}, {"dimen_textsize", "1.0000"}, {"note_textsize", "1.0000"},
        {"addhelpline_ismultiplemode", "0"}, {"import_ignoretext", "0"}, {"auto_importdxf", "1"},
        {"auto_importplan", "1"}, {"importplan_invertcolors", "0"}, {"rotateplan_specifyhorizontal", "1"},
        {"printerplot_monochrome", "0"}, {"printerplot_linesize", "2"}, {"printerplot_boldoutline", "1"},
        {"printer_plotsize", "0"}, {"plotter_plotsize", "3"}, {"export_plotsize", "3"},
        {"exportdxf_monochrome", "0"}, {"plot_border", "1"}, {"header_plotsize", "0"}, {"plot_plottype", "0"},
        {"plot_space", "0"}, {"plot_grid", "100"}, {"plot_notes", "1"}, {"plot_dimensions", "1"},
        {"plot_arrows", "1"}, {"plot_labels", "0"}, {"plot_plane", "0"}, {"plot_dtlnums", "0"},
        {"plot_dtlmatnums", "0"}, {"plot_polygonlengths", "0"}, {"plot_slopetexts", "0"},
        {"plot_slopearrows", "0"}, {"plot_autocenter", "1"}, {"draw_slopetext", "1"}, {"draw_slopearrow", "1"}, {"draw_polygonlengths", "0"}, {"report_printer", default_printer_device()},
        {"plot_printer", default_printer_device()},
        {"outline", "7"}, {"panel", "6"}, {"lowarea", "8"}, {"letter", "0"}, {"detail", "4"}, {"screen", "1"},
        {"importdxf", "2"}, {"nulledge", "2"}, {"helpline", "2"}, {"blank", "2"}, {"polyback", "2"},
        {"preview_show", "1"}, {"preview_x", "0"}, {"preview_y", "0"}, {"preview_width", "140"},
        {"preview_height", "260"},
        {"worldmap_show", "1"}, {"worldmap_width", "130"}, {"worldmap_height", "130"},
        {"worldmap_x", "680"}, {"worldmap_y", "20"}, {"worldmap_mode", "0"},
        {"planwindow_show", "1"}, {"planwindow_width", "130"}, {"planwindow_height", "130"},
        {"planwindow_x", "680"}, {"planwindow_y", "490"},
    };
    // All nine recent entries are written even when there is no recent project.
    for (int i = 1; i <= 9; ++i)
        m["pp_" + std::to_string(i)] = "";
    return m;
}

bool have_python()
{
    // Exit status 0 needs both a python3 that starts and the module; anything else lets the caller
    // skip its test.
    return std::system("python3 -c 'import configparser' >/dev/null 2>&1") == 0;
}

// The keys and values of section "VANTREL" as Python's configparser (no
// interpolation, case kept, duplicates refused) reads the file.
KeyMap read_with_configparser(const std::string& ini, const TempDir& tmp)
{
    std::string script = tmp.file("read.py");
    std::string out = tmp.file("out.txt");
    // The parser's options matter here. With interpolation a "%" in a company name would be an
    // error, without optionxform keys such as "dorm_Xoff" would turn to lower case, and strict
    // mode makes a key written twice end the script with an error.
    write_file(script,
               "import configparser, sys\n"
               "p = configparser.ConfigParser(interpolation=None, strict=True)\n"
               "p.optionxform = str\n"
               "with open(sys.argv[1], encoding='cp1252') as f:\n"
               "    p.read_file(f)\n"
               "with open(sys.argv[2], 'w') as o:\n"
               "    for k, v in p['VANTREL'].items():\n"
               "        o.write(k + '\\t' + v + '\\n')\n");
    // The quotes keep a path with blanks in one piece for the shell.
    std::string command = "python3 '" + script + "' '" + ini + "' '" + out + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    KeyMap m;
    std::ifstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        // The first tab ends the key, so a tab within the value would stay part of it.
        std::size_t tab = line.find('\t');
        m[line.substr(0, tab)] = tab == std::string::npos ? "" : line.substr(tab + 1);
    }
    return m;
}

}  // namespace

TEST_F(Settings, FirstStartWritesEveryKeyWithItsDefault)
{
    expect_units_question(0);  // a first start asks for the unit system
    start();
    EXPECT_EQ(is_metric(), 0);
    stop();

    KeyMap expected = imperial_defaults();
    for (const auto& [key, def] : expected)
        EXPECT_EQ(value(key.c_str()), def) << key;

    // Nothing beyond the known keys.
    char names[16384];
    // A null key asks for the names of all keys in the section, one after another, each ended by a
    // zero byte, with one more zero at the end.
    DWORD n = GetPrivateProfileStringA(INI_SECTION, nullptr, "", names, sizeof names, ini_file_path().c_str());
    std::size_t count = 0;
    // Each step skips a name and its terminator; the walk ends at the returned length or at an
    // empty name.
    for (const char* p = names; p < names + n && *p; p += std::strlen(p) + 1) {
        ++count;
        EXPECT_TRUE(expected.count(p)) << "unexpected key " << p;
    }
    // Every expected key was found above and every listed one is expected, so a difference in the
    // counts would mean a name listed twice.
    EXPECT_EQ(count, expected.size());
}

TEST_F(Settings, FileParsesWithPythonConfigparser)
{
    if (!have_python())
        GTEST_SKIP() << "python3 is not installed";
    expect_units_question(0);  // a first start asks for the unit system
    start();
    // The percent sign, ampersand and blanks must reach the file unescaped for another parser to
    // read the same text.
    program_settings().cmpnyname = "Smith & Sons 100% Roofing";
    program_settings().recent_projects[0] = program_dirs().program_dir + "ROOF A";
    stop();
    TempDir tmp;
    KeyMap parsed = read_with_configparser(ini_file_path(), tmp);
    KeyMap expected = imperial_defaults();
    expected["cmpnyname"] = "Smith & Sons 100% Roofing";
    expected["pp_1"] = program_dirs().program_dir + "ROOF A";
    // Comparing the whole maps catches additional keys as well as wrong values.
    EXPECT_EQ(parsed, expected);
}

TEST_F(Settings, SecondStartReadsBackWhatTheFirstWrote)
{
    expect_units_question(0);  // a first start asks for the unit system
    start();
    // Each value set here differs from its default, so a field that was not saved or not read
    // shows up below.
    PROGRAM_SETTINGS& s = program_settings();
    s.snapval = 6.0;
    s.cb_accuracy = 2;
    s.dorm_width = 7.25;
    s.report_panel = 99;
    s.report_options = REPORTOPT_TOTALS | REPORTOPT_NO_EXTRAS | REPORTOPT_FLATSHEETS;
    s.repeat_flags[3] = 0;
    s.export_layers[12] = 0;
    s.dxf_layernames[0] = "ROOFLINE";
    s.calculator.choice1 = 3;
    s.calculator.flags[4] = 0;
    s.calculator.choice9 = 2;
    s.colors.screen = 0;
    s.windows.preview_x = 55;
    s.windows.worldmap_mode = 1;
    s.detailfilter[7] = 0;
    // The limit is below the four entries set next, so the fourth must be dropped: "pp_4" is
    // stored empty and comes back empty.
    s.max_pp = 3;
    s.recent_projects = {"/p/A", "/p/B", "/p/C", "/p/D"};
    s.plot_printer = "HP,winspool,LPT1:";
    stop();

    // Memory goes back to the defaults, so the values checked below can only come from the file.
    // The second start asks nothing, because "snapval" is stored now.
    program_settings() = PROGRAM_SETTINGS{};
    start();
    const PROGRAM_SETTINGS& r = program_settings();
    EXPECT_EQ(r.snapval, 6.0);
    EXPECT_EQ(r.cb_accuracy, 2);
    EXPECT_EQ(r.dorm_width, 7.25);
    EXPECT_EQ(r.report_panel, 99);
    EXPECT_EQ(r.report_options, REPORTOPT_TOTALS | REPORTOPT_NO_EXTRAS | REPORTOPT_FLATSHEETS);
    EXPECT_EQ(r.repeat_flags[3], 0);
    // The flag after the cleared one is still set, so each flag keeps its own position in the
    // text.
    EXPECT_EQ(r.repeat_flags[4], 1);
    EXPECT_EQ(r.export_layers[12], 0);
    EXPECT_EQ(r.dxf_layernames[0], "ROOFLINE");
    EXPECT_EQ(r.calculator.choice1, 3);
    EXPECT_EQ(r.calculator.flags[4], 0);
    EXPECT_EQ(r.calculator.choice9, 2);
    EXPECT_EQ(r.colors.screen, 0);
    EXPECT_EQ(r.windows.preview_x, 55);
    EXPECT_EQ(r.windows.worldmap_mode, 1);
    EXPECT_EQ(r.detailfilter[7], 0);
    EXPECT_EQ(r.max_pp, 3);
    EXPECT_EQ(r.recent_projects[2], "/p/C");
    EXPECT_EQ(r.recent_projects[3], "");
    EXPECT_EQ(value("pp_4"), "");
    EXPECT_EQ(r.plot_printer, "HP,winspool,LPT1:");
}

TEST_F(Settings, ValuesOutOfRangeAreCorrected)
{
    struct Case {
        const char* key;
        const char* stored;
        // A pointer to member lets one loop check a different integer field in each case.
        int PROGRAM_SETTINGS::*field;
        int loaded;
    } cases[] = {
        {"plot_grid", "40", &PROGRAM_SETTINGS::plot_grid, 100},
        {"plot_grid", "250", &PROGRAM_SETTINGS::plot_grid, 250},
        {"max_pp", "12", &PROGRAM_SETTINGS::max_pp, 9},
        {"max_pp", "-3", &PROGRAM_SETTINGS::max_pp, 0},
        {"import_usepath", "3", &PROGRAM_SETTINGS::import_usepath, 0},
        {"plan_usepath", "2", &PROGRAM_SETTINGS::plan_usepath, 2},
        {"roofname_position", "-1", &PROGRAM_SETTINGS::roofname_position, 0},
        {"graphic_extension", "20", &PROGRAM_SETTINGS::graphic_extension, 0},
        {"graphic_extension", "19", &PROGRAM_SETTINGS::graphic_extension, 19},
        {"cb_accuracy", "abc", &PROGRAM_SETTINGS::cb_accuracy, 4},  // no number: the default
        {"smartmouse", "7", &PROGRAM_SETTINGS::smartmouse, 1},
    };
    // Two kinds of correction appear in the cases. The recent limit is cut to the nearest bound,
    // 12 to 9 and -3 to 0, while the other fields go back to their default, as plot_grid does from
    // 40 to 100.
    for (const Case& c : cases) {
        ini_put_string(INI_SECTION, "snapval", "12.0");
        ini_put_string(INI_SECTION, c.key, c.stored);
        for (int i = 1; i <= 9; ++i)
            ini_put_string(INI_SECTION, ("pp_" + std::to_string(i)).c_str(), ("/p/" + std::to_string(i)).c_str());
        // A value changed on loading is named (the recent list's own keys
        // excepted).
        if (std::to_string(c.loaded) != c.stored && std::string(c.key) != "max_pp")
            msgbox_script::expect(IDOK, std::string("could not be used were reset: ") + c.key + ".");
        // A message is expected when the loaded number differs from the stored text: "40" loads as
        // 100 and is named, "250" stays and is not. Nothing may be pending afterwards, so an
        // expected message must really have come.
        load_program_settings();
        EXPECT_EQ(msgbox_script::pending(), 0u) << c.key;
        EXPECT_EQ(program_settings().*c.field, c.loaded) << c.key << "=" << c.stored;
        // Without this the bad value of one case would be reported again in the next.
        std::remove(ini_file_path().c_str());
    }
}

// A value that does not read as a number keeps the key's default, and the
// default is what is written back; numbers too large are cut.
TEST_F(Settings, ValuesThatAreNoNumbersKeepTheirDefault)
{
    ini_put_string(INI_SECTION, "snapval", "12.0");
    ini_put_string(INI_SECTION, "screen", "banana");
    // Twenty digits do not fit an integer; the value ends at the upper limit 9 instead of wrapping
    // round.
    ini_put_string(INI_SECTION, "max_pp", "99999999999999999999");
    ini_put_string(INI_SECTION, "dorm_width", "wide");
    // Only dorm_width is named, although the colour and the recent limit are unusable as well.
    msgbox_script::expect(IDOK, "were reset: dorm_width.");
    load_program_settings();
    const PROGRAM_SETTINGS& s = program_settings();
    EXPECT_EQ(s.colors.screen, 1);
    EXPECT_EQ(s.max_pp, 9);
    EXPECT_EQ(s.dorm_width, PROGRAM_SETTINGS{}.dorm_width);
    save_program_settings();
    EXPECT_EQ(value("screen"), "1");
    double d = -1;
    // 1e999 is beyond the range of a double, so the default text is read instead.
    ini_put_string("TEST", "v", "1e999");
    EXPECT_EQ(ini_get_double("TEST", "v", "2.5", d), 2.5);
    // The number at the start counts and the rest is ignored, so "-.5x" reads as -0.5.
    ini_put_string("TEST", "v", "-.5x");
    EXPECT_EQ(ini_get_double("TEST", "v", "2.5", d), -0.5);
}

TEST_F(Settings, RecentEntriesBeyondMaxAreEmptied)
{
    // The three limits load as 9, 0 and 2, which covers a cut from above, a cut from below and a
    // value that stays.
    for (const char* max : {"12", "-3", "2"}) {
        ini_put_string(INI_SECTION, "snapval", "12.0");
        ini_put_string(INI_SECTION, "max_pp", max);
        for (int i = 1; i <= 9; ++i)
            ini_put_string(INI_SECTION, ("pp_" + std::to_string(i)).c_str(), ("/p/" + std::to_string(i)).c_str());
        load_program_settings();
        int n = program_settings().max_pp;
        // The list counts from 0 but the keys from 1. With a limit of 2, entries 0 and 1 remain,
        // and after saving these are "pp_1" and "pp_2".
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(program_settings().recent_projects[static_cast<std::size_t>(i)].empty(), i >= n)
                << "max_pp " << max << " entry " << i;
        save_program_settings();
        for (int i = 1; i <= 9; ++i)
            EXPECT_EQ(value(("pp_" + std::to_string(i)).c_str()), i <= n ? "/p/" + std::to_string(i) : "")
                << "max_pp " << max;
        std::remove(ini_file_path().c_str());
    }
}

TEST_F(Settings, RealsAreWrittenWithFourDecimals)
{
    // Rounding happens on writing: 1.23456 becomes "1.2346", and reading gives just that, so
    // further decimals do not survive a save.
    ini_put_double("TEST", "v", 1.23456);
    EXPECT_EQ(value("v"), "<absent>");  // another section
    char buffer[40];
    GetPrivateProfileStringA("TEST", "v", "", buffer, sizeof buffer, ini_file_path().c_str());
    EXPECT_STREQ(buffer, "1.2346");
    double d = 0;
    EXPECT_EQ(ini_get_double("TEST", "v", "0", d), 1.2346);
    EXPECT_EQ(ini_get_double("TEST", "missing", "-1.0", d), -1.0);
}

TEST_F(Settings, Accessors)
{
    int i = 0;
    std::int16_t s = 0;
    // 70000 does not fit into 16 bits and wraps to 70000 - 65536 = 4464. Writing the number and
    // reading the text "70000" must agree on this.
    ini_put_short("T", "short", 70000);
    EXPECT_EQ(ini_get_short("T", "short", 0, s), static_cast<std::int16_t>(70000));
    ini_put_string("T", "big", "70000");
    EXPECT_EQ(ini_get_short("T", "big", 0, s), static_cast<std::int16_t>(70000));
    // A default of 5 comes back as 1: a boolean is brought to 0 or 1 even when the key is missing.
    EXPECT_EQ(ini_get_bool("T", "missing", 5, i), 1);
    // The -4 is stored as 1, as the integer read below shows; value() cannot see it because it
    // looks in the section of the program settings.
    ini_put_bool("T", "flag", -4);
    EXPECT_EQ(value("flag"), "<absent>");
    EXPECT_EQ(ini_get_int("T", "FLAG", 0, i), 1);  // keys ignore case
    ini_put_int("T", "neg", -12);
    EXPECT_EQ(ini_get_int("T", "neg", 0, i), -12);

    char buffer[5];
    ini_put_string("T", "text", "abcdefgh");
    // Five bytes hold four characters and the terminator. The result is the length copied, not the
    // length stored.
    EXPECT_EQ(ini_get_string("T", "text", "", sizeof buffer, buffer), 4);
    EXPECT_STREQ(buffer, "abcd");
    std::string text;
    EXPECT_EQ(ini_get_string("T", "none", "dflt", 80, text), 4);
    EXPECT_EQ(text, "dflt");

    ini_clear_section("T");
    // The default 3 instead of -12 shows that the key went with its section.
    EXPECT_EQ(ini_get_int("T", "neg", 3, i), 3);
}

TEST_F(Settings, FlagTextCodecs)
{
    // The array starts with zeros, so the ones from index 3 on must come from the decoder, which
    // sets flags the text is too short to give.
    std::array<int, REPEAT_FLAGS> repeat{};
    repeatflags_from_text("101", repeat);
    EXPECT_EQ(repeat[0], 1);
    EXPECT_EQ(repeat[1], 0);
    EXPECT_EQ(repeat[2], 1);
    for (int i = 3; i < REPEAT_FLAGS; ++i)
        EXPECT_EQ(repeat[static_cast<std::size_t>(i)], 1) << i;
    repeatflags_from_text("1x", repeat);
    EXPECT_EQ(repeat[1], 0);  // only '1' sets
    char text[80];
    repeatflags_to_text(repeat, text);
    // The text has 45 characters again: the two decoded ones and 43 flags that were not given.
    EXPECT_EQ(std::string(text), "10" + std::string(43, '1'));

    std::array<int, EXPORT_LAYERS> layers{};
    exportlayers_from_text("0", layers);
    EXPECT_EQ(layers[0], 0);
    for (int i = 1; i < EXPORT_LAYERS; ++i)
        EXPECT_EQ(layers[static_cast<std::size_t>(i)], 1);
    // Here only "0" clears a layer, so the "x" leaves it set, the opposite of the repeat flags.
    // The two zeros at the end stand at positions 14 and 15 and have no effect.
    exportlayers_from_text("1x1111111111100", layers);  // beyond 13 ignored
    EXPECT_EQ(layers[1], 1);
    EXPECT_EQ(layers[12], 1);
    exportlayers_to_text(layers, text);
    EXPECT_STREQ(text, "1111111111111");

    CALCULATOR_CHOICES calc;
    // The nine digits are two choices, five flags and two more choices. In "731011975" the flags
    // are 1, 0, 1, 1, 9, and the 9 counts as set. The last two digits are out of range and become
    // 0, so writing gives "731011100".
    calculator_from_text("731011975", calc);
    EXPECT_EQ(calc.choice1, 7);
    EXPECT_EQ(calc.choice2, 3);
    EXPECT_EQ(calc.flags, (std::array<int, 5>{1, 0, 1, 1, 1}));
    EXPECT_EQ(calc.choice8, 0);  // 7 is no choice
    EXPECT_EQ(calc.choice9, 0);
    calculator_to_text(calc, text);
    EXPECT_STREQ(text, "731011100");

    // A short text: the flags it lacks stay set, the choices it lacks take
    // the default text's.
    calculator_from_text("20", calc);
    // "20" gives only the first two choices. The imperial default text "001100120" supplies 2 and
    // 0 for the last two, but its zeros among the flags are not taken over.
    EXPECT_EQ(calc.choice1, 2);
    EXPECT_EQ(calc.flags, (std::array<int, 5>{1, 1, 1, 1, 1}));
    EXPECT_EQ(calc.choice8, 2);
    EXPECT_EQ(calc.choice9, 0);
    set_metric(1);
    // The default text depends on the unit system, so the same short input now gives another last
    // choice.
    calculator_from_text("", calc);
    EXPECT_EQ(calc.choice9, 2);
}

TEST_F(Settings, MetricDefaultsOnlyForAbsentKeys)
{
    // Besides keeping the question away, this stored value must survive: the unit system is
    // metric, yet snapval stays 12.
    ini_put_string(INI_SECTION, "snapval", "12.0");
    ini_put_string(INI_SECTION, "interface_ismetric", "1");
    ini_put_string(INI_SECTION, "dorm_height", "2.0000");
    load_program_settings();
    const PROGRAM_SETTINGS& s = program_settings();
    EXPECT_EQ(is_metric(), 1);
    EXPECT_EQ(s.snapval, 12.0);
    EXPECT_EQ(s.dorm_height, 2.0);        // stored, kept
    EXPECT_EQ(s.dorm_width, 6.56168);     // absent, metric default
    EXPECT_EQ(s.panellength_prec, 2);
    EXPECT_EQ(s.dimen_unittype, 2);
    EXPECT_EQ(s.dimen_textsize, 1.64042);
    EXPECT_EQ(s.calculator.choice8, 0);
    EXPECT_EQ(s.calculator.choice9, 2);
}

TEST_F(Settings, FirstRunAsksForTheUnitSystem)
{
    // Cancel keeps the imperial system.
    expect_units_question(-1);
    // Cancelling stores no "snapval", so the next load below opens the question again.
    load_program_settings();
    EXPECT_EQ(is_metric(), 0);

    expect_units_question(1);
    load_program_settings();
    EXPECT_EQ(is_metric(), 1);
    // The metric default applies at once in the load that asked the question, without a second
    // load.
    EXPECT_EQ(program_settings().snapval, 39.3700787402);

    // Any saved "snapval", even 0, skips the question.
    ini_put_string(INI_SECTION, "snapval", "0");
    // The load before left the program metric, so the imperial result must come from this stored
    // 0.
    ini_put_string(INI_SECTION, "interface_ismetric", "0");
    load_program_settings();
    EXPECT_EQ(is_metric(), 0);
}

TEST_F(Settings, ValuesOutsideTheirRangeKeepTheDefault)
{
    // A switch is 0 or 1: 7 is no switch and keeps the default, imperial.
    ini_put_string(INI_SECTION, "snapval", "12.0");
    ini_put_string(INI_SECTION, "interface_ismetric", "7");
    ini_put_string(INI_SECTION, "smartmouse", "-1");
    // The bad unit switch is corrected without being named; the message lists smartmouse alone.
    msgbox_script::expect(IDOK, "were reset: smartmouse.");
    load_program_settings();
    EXPECT_EQ(is_metric(), 0);
    // The file gets a usable value so that the loads in the loop below raise no message. Memory
    // still holds the default from the load above, which the next line checks.
    ini_put_string(INI_SECTION, "smartmouse", "1");
    EXPECT_EQ(program_settings().smartmouse, 1);

    // The backup folder: unset, empty or a floppy drive letter is the
    // program directory's BACKUP; a named folder stays.
    const std::string backup = program_dirs().program_dir + "BACKUP";
    // Drive letters are recognised in both cases.
    for (const char* stored : {"", "A:", "b:"}) {
        ini_put_string(INI_SECTION, "mtlbkup", stored);
        load_program_settings();
        EXPECT_EQ(program_settings().mtlbkup, backup) << stored;
    }
    ini_put_string(INI_SECTION, "mtlbkup", "/media/usb/Jobs/");
    load_program_settings();
    // The trailing separator is removed on loading.
    EXPECT_EQ(program_settings().mtlbkup, "/media/usb/Jobs");
}

// A settings file whose values cannot be used says so once, naming every
// setting reset; a file of nothing but unreadable bytes says that all were.
TEST_F(Settings, SettingsThatCannotBeUsedAreNamedOnceWhenReset)
{
    ini_put_string(INI_SECTION, "snapval", "12.0");
    ini_put_string(INI_SECTION, "dorm_width", "wide");
    ini_put_string(INI_SECTION, "draw_slopetext", "5");
    ini_put_string(INI_SECTION, "letter_scale", "1e999");
    // This key is not among those the program writes, so its unreadable value is not reported.
    ini_put_string(INI_SECTION, "company_name", "\x7f\x01 anything goes");
    ini_put_string(INI_SECTION, "plot_grid", "250");
    // Earlier messages are dropped so that the count below covers this load alone.
    msgbox_script::clear_shown();
    // The names come in a fixed order that is not the order in which the keys were stored above.
    // The usable plot_grid is not among them.
    msgbox_script::expect(IDOK, "WARNING: Settings in " + ini_file_path() +
                                    " that could not be used were reset: letter_scale, draw_slopetext, dorm_width.");
    load_program_settings();
    EXPECT_EQ(msgbox_script::pending(), 0u);
    // Three bad values make one message, not three.
    EXPECT_EQ(msgbox_script::shown().size(), 1u);
    EXPECT_EQ(program_settings().draw_slopetext, 1);

    // Written back as they are now: the next start is quiet.
    save_program_settings();
    msgbox_script::clear_shown();
    load_program_settings();
    EXPECT_TRUE(msgbox_script::shown().empty());

    std::remove(ini_file_path().c_str());
    profile_forget_all();
    {
        // Binary mode keeps the bytes unchanged, and the enclosing block closes the stream, so
        // that the file is complete before it is loaded.
        std::ofstream junk(ini_file_path(), std::ios::binary);
        const unsigned char bytes[] = {0x89, 'P', 'N', 'G', 0, 0xFF, 0xFE, '\n', 0x01, '=', 0x02, 0};
        junk.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }
    // No "snapval" can be found in these bytes, so the units question opens in addition to the
    // warning.
    expect_units_question(-1);  // a first start, as far as it can tell
    msgbox_script::expect(IDOK, "WARNING: " + ini_file_path() +
                                    " holds no settings that could be read; all settings were reset to their defaults.");
    load_program_settings();
    EXPECT_EQ(msgbox_script::pending(), 0u);
}

TEST_F(Settings, InterfaceUnitsChoiceCorrectsPanelPrecision)
{
    PROGRAM_SETTINGS& s = program_settings();
    // Units and precision are judged together. With the default units 0, a precision of 4 goes
    // back to 0 when the system becomes metric.
    s.panellength_prec = 4;
    apply_interface_units(1);
    EXPECT_EQ(is_metric(), 1);
    EXPECT_EQ(s.panellength_prec, 0);
    EXPECT_EQ(s.dimen_unittype, 2);

    // With units 1 a precision of 3 is too much and becomes 0. The same precision with units 0
    // stays in both systems, as the last part shows.
    s.panellength_units = 1;
    s.panellength_prec = 3;
    apply_interface_units(0);
    EXPECT_EQ(is_metric(), 0);
    EXPECT_EQ(s.panellength_prec, 0);
    // The dimension unit follows the system each time: 2 for metric, 0 for imperial.
    EXPECT_EQ(s.dimen_unittype, 0);

    s.panellength_units = 0;
    s.panellength_prec = 3;
    apply_interface_units(0);
    EXPECT_EQ(s.panellength_prec, 3);
    apply_interface_units(1);
    EXPECT_EQ(s.panellength_prec, 3);
}

TEST_F(Settings, SettingsFileLeftInTheWindowsDirectoryIsMovedIn)
{
    std::string old_ini = path_join(windir.path().string(), "VANTREL.INI");
    // The old file has Windows line ends, which must not become part of the values.
    write_file(old_ini, "[VANTREL]\r\nsnapval=6.0000\r\ninterface_ismetric=1\r\ncb_accuracy=2\r\n");
    start();  // no question: the moved file holds "snapval"
    EXPECT_EQ(is_metric(), 1);
    EXPECT_EQ(program_settings().cb_accuracy, 2);
    // Nothing is left to read at the old place, so the file was moved and not just copied.
    EXPECT_EQ(read_file(old_ini), "");
    EXPECT_EQ(value("cb_accuracy"), "2");

    // A settings file in the program directory wins: nothing is moved.
    write_file(old_ini, "[VANTREL]\r\ncb_accuracy=5\r\n");
    locate_ini_file();
    EXPECT_EQ(value("cb_accuracy"), "2");
    // The second old file keeps its text, so it is neither merged nor deleted.
    EXPECT_NE(read_file(old_ini), "");
}

TEST_F(Settings, WindowsDirectoryIsTheUserConfigFolder)
{
    char buffer[MAX_PATH];
    // The result is the length without the terminator.
    EXPECT_EQ(GetWindowsDirectoryA(buffer, sizeof buffer), windir.path().string().size());
    EXPECT_EQ(buffer, windir.path().string());

    // The places are tried in turn: the variable of the test, then XDG_CONFIG_HOME, then .config
    // in the home folder. Each is unset here to reach the next.
    unsetenv("VANTREL_WINDIR");
    // The text is copied because the pointer from getenv may no longer hold once the variable is
    // changed.
    std::string saved_xdg = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    setenv("XDG_CONFIG_HOME", "/xdg/conf", 1);
    GetWindowsDirectoryA(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "/xdg/conf");
    unsetenv("XDG_CONFIG_HOME");
    if (const char* home = std::getenv("HOME")) {
        GetWindowsDirectoryA(buffer, sizeof buffer);
        EXPECT_EQ(std::string(buffer), path_join(home, ".config"));
    }
    // A buffer that is too small gives 0 here, where Windows itself would return the size needed.
    EXPECT_EQ(GetWindowsDirectoryA(buffer, 3), 0u);  // does not fit
    // An empty copy means the variable was unset or empty before, and it then stays unset.
    if (!saved_xdg.empty())
        setenv("XDG_CONFIG_HOME", saved_xdg.c_str(), 1);
    setenv("VANTREL_WINDIR", windir.path().c_str(), 1);
}

TEST_F(Settings, MissingDirectoriesFallBackToTheProgramDirectory)
{
    ini_put_string(INI_SECTION, "snapval", "12.0");
    ini_put_string(INI_SECTION, "auxiliaryfiles_usepath", "1");
    ini_put_string(INI_SECTION, "auxiliaryfiles_path", "/no/such/aux/dir");
    ini_put_string(INI_SECTION, "projects_usepath", "1");
    ini_put_string(INI_SECTION, "projects_path", "/no/such/projects");
    // Only the auxiliary path brings a message; the missing project path falls back silently.
    msgbox_script::expect(IDOK, "Auxiliary Files path doesn't exist; reset.");
    load_program_settings();
    get_projects_dir();
    // The two directories differ in form: the auxiliary one has no trailing separator, the project
    // one keeps it.
    EXPECT_EQ(program_dirs().auxfiles_dir, without_trailing_sep(program_dirs().program_dir));
    EXPECT_EQ(program_dirs().projects_dir, program_dirs().program_dir);

    // Existing directories are taken, trailing separators stripped.
    TempDir aux, projects;
    // Both separators at the end must go, not just one.
    ini_put_string(INI_SECTION, "auxiliaryfiles_path", (aux.path().string() + "//").c_str());
    ini_put_string(INI_SECTION, "projects_path", (projects.path().string() + "/").c_str());
    load_program_settings();
    get_projects_dir();
    EXPECT_EQ(program_dirs().auxfiles_dir, aux.path().string());
    EXPECT_EQ(program_dirs().projects_dir, projects.path().string() + "/");
    // The setting itself loses the separator that projects_dir has.
    EXPECT_EQ(program_settings().projects_path, projects.path().string());

    // The fixture does not reset the directories, and the temporary folders vanish with this test,
    // so both go back to the program directory here.
    program_dirs().auxfiles_dir = without_trailing_sep(program_dirs().program_dir);
    program_dirs().projects_dir = program_dirs().program_dir;
}

TEST_F(Settings, FixedValuesAndInstalledHooks)
{
    expect_units_question(0);  // a first start asks for the unit system
    // The hooks are lambdas without captures, which can reach only static data. Being static, the
    // text must also be emptied in case the test runs again in the same process.
    static std::string order;
    order.clear();
    // Of the two functions the first is called on loading, in capitals here, and the second on
    // saving.
    set_settings_hook(HOOK_DRAWOPTIONS, [] { order += "D"; }, [] { order += "d"; });
    set_settings_hook(HOOK_FILELISTSORT, [] { order += "F"; }, [] { order += "f"; });
    set_settings_hook(HOOK_CLOSEPREVIEW, [] { order += "C"; }, [] { order += "c"; });
    load_program_settings();
    save_program_settings();
    load_window_settings(RECT{0, 0, 100, 100});
    // Loading calls D and F, saving calls c, d and f. The preview's loading hook, C, comes only
    // with load_window_settings, so it is last.
    EXPECT_EQ(order, "DFcdfC");
    // All slots are emptied, since hooks left in place would run in later tests.
    for (int h = 0; h < SETTINGS_HOOK_COUNT; ++h)
        set_settings_hook(static_cast<SETTINGS_HOOK>(h), nullptr, nullptr);

    const PLOT_FIXED& f = program_settings().fixed;
    EXPECT_EQ(f.paper_width[4], 48);
    EXPECT_EQ(f.paper_height[0], 8.5);
    EXPECT_EQ(f.input_p1[1].x, 522);
    EXPECT_EQ(f.input_p2[5 + 4].y, 17088);
    EXPECT_EQ(f.extents_ur[1].x, 16640);
    EXPECT_EQ(f.extents_ll[5 + 2].y, -8544);
    EXPECT_EQ(f.text_factors[3][2], 0.7);
    EXPECT_EQ(f.report_kind, 131);
    EXPECT_EQ(f.report_templatename, "Default");
}

TEST_F(Settings, MissingPrinterTakesTheSystemDefault)
{
    // Without CUPS the system's default printer is "PDF File".
    PrintEnvironment printing;
    ini_put_string(INI_SECTION, "snapval", "12.0");
    ini_put_string(INI_SECTION, "report_printer", "Gone,winspool,LPT1:");
    ini_put_string(INI_SECTION, "plot_printer", "Plotter,winspool,LPT2:");
    // Printer 1 is the only one reported as present. It stands for the plot printer, so that name
    // stays and the report printer is replaced.
    set_printer_exists([](int which) { return which == 1 ? 1 : 0; });
    load_program_settings();
    // The check works on the names just loaded, so it has to follow the loading.
    check_printers();
    set_printer_exists(nullptr);
    EXPECT_EQ(program_settings().report_printer, "PDF File,PDF," + printing.documents());
    EXPECT_EQ(program_settings().plot_printer, "Plotter,winspool,LPT2:");
}

TEST_F(Settings, FirstRunQuestionIsOwnedByTheMainWindow)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "SettingsTestMain";
    // The class must be registered before a window of it can be created.
    RegisterClassA(&wc);
    HWND main = CreateWindowExA(0, "SettingsTestMain", "Vantrel", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(main, nullptr);
    set_main_window_handle(main);
    HWND owner = nullptr;
    test::driver().expect_dialog("InterfaceUMDlg", [&owner](test::DialogModal& d) {
        // The owner is only noted here and compared after the dialog has closed.
        owner = d.owner();
        d.cancel();
    });
    load_program_settings();
    // The handle is withdrawn before the window is destroyed, so that no later dialog gets an
    // owner that no longer exists.
    set_main_window_handle(nullptr);
    DestroyWindow(main);
    EXPECT_EQ(owner, main);
}

TEST_F(Settings, LoadingStartsWithNoProjectAtTheDefaultScale)
{
    static double derived = 0;
    // The hook receives the new scale, so 0.125 gives 12.5. This shows that loading calls it and
    // does not just set the scale.
    install_set_dpsqr([](double& scale) { derived = scale * 100.0; });
    // The scale starts away from the default, so 0.125 can only come from the load.
    project_scale() = 0.5;
    ini_put_string(INI_SECTION, "snapval", "12.0");
    load_program_settings();
    install_set_dpsqr(nullptr);
    EXPECT_EQ(project_scale(), 0.125);
    EXPECT_EQ(derived, 12.5);
    EXPECT_TRUE(program_dirs().project_name.empty());
}

TEST_F(Settings, SettingsFileIsMovedInFromAnotherFileSystem)
{
    // A configuration folder on another file system than the program
    // directory (a rename cannot cross them): the file is still moved in.
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory("/dev/shm", ec))
        GTEST_SKIP() << "no /dev/shm";
    char pattern[] = "/dev/shm/vantrel-windir-XXXXXX";
    // mkdtemp writes the name it chose over the X characters, so the pattern must be an array that
    // can be changed.
    if (!mkdtemp(pattern))
        GTEST_SKIP() << "cannot create a folder in /dev/shm";
    std::string other = pattern;
    struct stat a {}, b {};
    // A failed stat counts as the same file system, so the test is skipped rather than run without
    // knowing. Otherwise the device numbers decide.
    bool same_fs = ::stat(other.c_str(), &a) != 0 || ::stat(program_dirs().program_dir.c_str(), &b) != 0 ||
                   a.st_dev == b.st_dev;
    if (!same_fs) {
        std::string old_ini = path_join(other, "VANTREL.INI");
        write_file(old_ini, "[VANTREL]\r\nsnapval=6.0000\r\ncb_accuracy=2\r\n");
        setenv("VANTREL_WINDIR", other.c_str(), 1);
        locate_ini_file();
        // The variable goes back before the checks, so it does not point at a folder that is about
        // to be removed.
        setenv("VANTREL_WINDIR", windir.path().c_str(), 1);
        EXPECT_EQ(value("cb_accuracy"), "2");
        // The old file must be gone, as it would be after a rename.
        EXPECT_FALSE(fs::exists(old_ini));
    }
    // The folder is removed before the skip below, because GTEST_SKIP returns from the test at
    // once.
    fs::remove_all(other, ec);
    if (same_fs)
        GTEST_SKIP() << "/dev/shm is on the program directory's file system";
}
