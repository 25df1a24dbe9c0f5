#pragma once
// The program settings file "VANTREL.INI" in the program directory: typed
// accessors for any of its sections, and PROGRAM_SETTINGS, the settings of
// section "VANTREL" read all at once when the main window is created and
// written all at once when it is destroyed.
//
// Value forms: booleans "0"/"1" (any non-zero number reads as 1), integers
// "%d", 16-bit integers "%d" of the value cut to 16 bits, reals "%.4f",
// texts as they are. Every number is written and read in the C locale. An
// absent file or key yields the default. The file is read once and kept
// (platform/profile.h); each write puts it back whole, or once at the end
// of a SettingsBatch. A file that cannot be read is never written from
// nothing; a write that fails is reported once.
#include <array>
#include <optional>
#include <cstdint>
#include <string>

#include "platform/win32.h"

inline constexpr const char* INI_SECTION = "VANTREL";
inline constexpr const char* INI_FILE_NAME = "VANTREL.INI";

// The settings file's path: the program directory and "VANTREL.INI".
std::string ini_file_path();

// The backup folder of a fresh install: "BACKUP" in the program directory.
std::string default_backup_dir();

// ---- Accessors -------------------------------------------------------------
// Each takes the section first; keys are matched ignoring case. The getters
// store the value in out and return it.
int ini_get_bool(const char* section, const char* key, int default_value, int& out);
int ini_get_int(const char* section, const char* key, int default_value, int& out);
std::int16_t ini_get_short(const char* section, const char* key, int default_value, std::int16_t& out);
// Reads at most 79 characters (default_text when absent) and converts them.
double ini_get_double(const char* section, const char* key, const char* default_text, double& out);
// Copies at most size - 1 characters; returns the number copied.
int ini_get_string(const char* section, const char* key, const char* default_text, int size, char* buffer);
int ini_get_string(const char* section, const char* key, const char* default_text, int size, std::string& out);

// While one lives, writes change only the kept copy of the file; it is
// written back once when the outermost batch ends (a failure reported,
// once until a write works again). The batch at exit is the last chance to
// keep the settings: its failure is reported even where an earlier one was.
class SettingsBatch {
public:
    enum class AtExit { No, Yes };
    explicit SettingsBatch(AtExit at_exit = AtExit::No);
    ~SettingsBatch();
    SettingsBatch(const SettingsBatch&) = delete;
    SettingsBatch& operator=(const SettingsBatch&) = delete;

private:
    bool at_exit_;
};

void ini_put_bool(const char* section, const char* key, int value);
void ini_put_int(const char* section, const char* key, int value);
void ini_put_short(const char* section, const char* key, int value);
void ini_put_double(const char* section, const char* key, double value);
void ini_put_string(const char* section, const char* key, const char* text);
// Deletes a whole section (before a numbered list is rewritten).
void ini_clear_section(const char* section);

// ---- Flag texts ------------------------------------------------------------
inline constexpr int REPEAT_FLAGS = 45;
inline constexpr int EXPORT_LAYERS = 13;

// "repeat_cmds": character i sets flag i when it is '1'; flags the text does
// not reach are set.
void repeatflags_from_text(const char* text, std::array<int, REPEAT_FLAGS>& flags);
void repeatflags_to_text(const std::array<int, REPEAT_FLAGS>& flags, char* buffer);
// "export_layers": every flag starts set; a '0' clears its flag; characters
// beyond the 13th are ignored.
void exportlayers_from_text(const char* text, std::array<int, EXPORT_LAYERS>& flags);
void exportlayers_to_text(const std::array<int, EXPORT_LAYERS>& flags, char* buffer);

// The roof calculator's choices ("calculator", 9 characters): two decimal
// digits, five flags, two choices 0..2.
struct CALCULATOR_CHOICES {
    int choice1 = 0;
    int choice2 = 0;
    std::array<int, 5> flags{1, 1, 1, 1, 1};
    int choice8 = 0;
    int choice9 = 0;
};
// A text shorter than 9 characters is read as far as it goes; the missing
// characters take those of the default text for the unit system.
void calculator_from_text(const char* text, CALCULATOR_CHOICES& calc);
void calculator_to_text(const CALCULATOR_CHOICES& calc, char* buffer);

// ---- PROGRAM_SETTINGS --------------------------------------------------------
// Report-options bits (the four report booleans).
enum : int {
    REPORTOPT_TOTALS = 1,
    REPORTOPT_NO_EXTRAS = 2,
    REPORTOPT_COMBINE_DETAILS = 4,
    REPORTOPT_FLATSHEETS = 8,
};

inline constexpr int MAX_RECENT_PROJECTS = 9;

// Plan colours (COLOR_INDEX values).
struct COLOR_SETTINGS {
    int outline = 7;
    int panel = 6;
    int lowarea = 8;
    int letter = 0;
    int detail = 4;
    int screen = 1;
    int importdxf = 2;
    int nulledge = 2;
    int helpline = 2;
    int blank = 2;
    int polyback = 2;
};

// Saved positions of the tool windows read by load_window_settings.
struct WINDOW_SETTINGS {
    int preview_show = 1, preview_x = 0, preview_y = 0, preview_width = 140, preview_height = 260;
    int worldmap_show = 1, worldmap_width = 130, worldmap_height = 130, worldmap_x = 0, worldmap_y = 0,
        worldmap_mode = 0;
    int planwindow_show = 1, planwindow_width = 130, planwindow_height = 130, planwindow_x = 0, planwindow_y = 0;
};

inline constexpr int PLOT_SIZES = 5;
inline constexpr int PLOTTER_MODELS = 2;

// Values load_program_settings sets before reading any key; not stored.
struct PLOT_FIXED {
    std::array<double, PLOT_SIZES> paper_width{};
    std::array<double, PLOT_SIZES> paper_height{};
    // Indexed by plotter model x 5 + plot size, in plotter units.
    std::array<POINT, PLOTTER_MODELS * PLOT_SIZES> input_p1{};
    std::array<POINT, PLOTTER_MODELS * PLOT_SIZES> input_p2{};
    std::array<POINT, PLOTTER_MODELS * PLOT_SIZES> extents_ll{};
    std::array<POINT, PLOTTER_MODELS * PLOT_SIZES> extents_ur{};
    std::array<std::array<double, PLOT_SIZES>, 4> text_factors{};
    double plotter_constant1 = 0.0;  // 0.6875
    double plotter_constant2 = 0.0;  // 0.25
    int report_kind = 0;              // the current report kind, 131
    std::string report_filename;      // the current report file, empty
    std::string report_templatename;  // the current report template, "Default"
};

// Fills the constant sheet and plotter tables (load_program_settings does).
void set_fixed_values(PLOT_FIXED& f);

struct PROGRAM_SETTINGS {
    // 1. Snapping (the unit system flag itself is in model/units.h).
    double snapval = 12.0;

    // 2. Project files, paths and the recent list.
    int projects_usepath = 0;
    std::string projects_path;
    int auxiliaryfiles_usepath = 0;
    std::string auxiliaryfiles_path;
    std::string mtlbkup;  // the backup folder (default_backup_dir when not set)
    int max_pp = 9;
    std::array<std::string, MAX_RECENT_PROJECTS> recent_projects;
    double default_scale = 0.125;
    std::string templatename = "DEFAULT";  // the template of new projects
    int resetheader_notes = 1, resetheader_layout = 1;
    int graphic_extension = 0;
    int import_usepath = 0;
    std::string import_path;
    int plan_usepath = 0;
    std::string plan_path, importplan_previouspath;
    std::string plan_userextension = "PLN";
    int plan_extension = 0;
    double importplan_scale = 0.125;
    std::string importdxf_previouspath;
    double importdxf_scale = 12.0;

    // 3. Application shell, input and display.
    int smartmouse = 1, cb_accuracy = 4, show_refpnt = 1, orthomode = 0, attachmode = 0, selectboxsize = 3;
    int line_thickness = 1, hilite_thickness = 3, dichromatic_cursor = 1, horizvert_input = 0;
    int hilitecurrentsection = 1, show_versioninfo = 1, export_precision = 6;
    // Detail labels on the plan (display options, stored with the drawing
    // options): run numbers, material numbers, type abbreviations.
    int draw_dtlnums = 0, draw_dtlmatnums = 0, draw_dtlabbrevs = 1;
    // Slope arrows and texts and edge lengths on the screen's plan.
    int draw_slopetext = 1, draw_slopearrow = 1, draw_polygonlengths = 0;
    // The rest of the display options (planview/draw/drawoptions.h reads and
    // writes them with the ones above): the coverage radio id (100 Grid &
    // Lengths ... 104 Outline), section and plane labels, notes, dimensions,
    // arrows, help lines, and the two underlays shown (never stored).
    int draw_coverage = 103, draw_sectionlabels = 1, draw_planelabels = 0;
    int show_notes = 1, show_dimensions = 1, show_arrows = 1, draw_helplines = 1;
    int show_importdxf = 0, show_importplan = 0;
    std::array<int, REPEAT_FLAGS> repeat_flags{};

    // 4. DXF export.
    int usedxfdir = 0;
    std::string dxfdir;
    int export_cltype = 1;
    std::array<int, EXPORT_LAYERS> export_layers{};
    std::array<std::string, EXPORT_LAYERS> dxf_layernames;

    // 5. Roof drawing and editing.
    double addroof_slope = 12.0, dorm_elev = 0.0;
    int dorm_type = 0;
    double dorm_slope = 12.0, dorm_height = 2.0, dorm_width = 5.0, dorm_Xoff = 6.0, dorm_Yoff = 6.0;
    int dorm_specify = 0, dorm_locator = 0, dorm_widthtype = 0, dutchgable_specify = 0;
    double dutchgable_specifydistance = 10.0, dutchgable_frontoverhang = 0.0;
    int dutchgable_dodetails = 1;
    double eaveextension_slope = 12.0;
    int eaveextension_specify = 0;
    double eaveextension_specifydistance = 10.0, eaveextension_width = 10.0;
    int eaveextension_dodetails = 1, mansard_specify = 0;
    double mansard_width = 5.0;
    int mansard_direction = 0, mansard_edgetype = 1, barrel_specify = 0, addarc_knownumsegments = 0;
    double addarc_numberorlength = 2.0;
    int adddetail_multiple = 1, postaddroof_dozoomcurrent = 1;
    std::string postaddroof_drawingtemplate;
    int toclipboard_adjustslope = 0;

    // 6. Materials pick lists: ridge, hip, valley, eave, transition, rake,
    // sidewall, headwall.
    std::array<int, 8> detailfilter{1, 1, 1, 1, 1, 1, 1, 1};

    // 7. Estimating, reports and quotes.
    std::int16_t report_panel = 113, report_detail = 121, report_panitem = 143, report_detitem = 152,
                 report_base = 172, report_over = 182, report_type = 130;
    int report_options = 0;  // REPORTOPT_* bits
    int tabtext = 0, usereportdir = 0;
    std::string reportdir;
    int usetabtextdir = 0;
    std::string tabtextdir;
    int panellength_units = 0, panellength_round = 0, panellength_prec = 1, panellength_inchfractions = 0;
    int exportpanels_doxml = 1, exportpanels_doplot = 1, exportpanels_dolabels = 1, exportpanels_plotlengths = 1,
        exportpanels_labellengths = 1, exportpanels_usepath = 0;
    std::string exportpanels_path;
    int roofname_position = 0, roofname_appendmaterial = 0;
    CALCULATOR_CHOICES calculator;
    std::string cmpnyname = "Anytown Roofing";
    std::string companylogo;
    int max_lettersize = 24, min_lettersize = 4;
    double letter_scale = 1.0;
    int polygonlengths_fontsize = 8, details_fontsize = 8;

    // 8. Annotations and underlays.
    int dimen_unittype = 0, dimen_arrowtype = 0;
    double dimen_textsize = 1.0, note_textsize = 1.0;
    int addhelpline_ismultiplemode = 0, import_ignoretext = 0, auto_importdxf = 1, auto_importplan = 1,
        importplan_invertcolors = 0, rotateplan_specifyhorizontal = 1;

    // 9. Plotting and printing.
    int printerplot_monochrome = 0, printerplot_linesize = 2, printerplot_boldoutline = 1, printer_plotsize = 0,
        plotter_plotsize = 3, export_plotsize = 3, exportdxf_monochrome = 0, plot_border = 1, header_plotsize = 0,
        plot_plottype = 0, plot_space = 0, plot_grid = 100, plot_notes = 1, plot_dimensions = 1, plot_arrows = 1,
        plot_labels = 0, plot_plane = 0, plot_dtlnums = 0, plot_dtlmatnums = 0, plot_polygonlengths = 0,
        plot_slopetexts = 0, plot_slopearrows = 0, plot_autocenter = 1;
    std::string report_printer, plot_printer;
    // The two printer settings as read, until check_printers has looked at
    // them (the print service is asked only when printing needs it).
    std::optional<std::array<std::string, 2>> printers_unchecked;

    COLOR_SETTINGS colors;
    WINDOW_SETTINGS windows;
    PLOT_FIXED fixed;
};

// The one set of program settings.
PROGRAM_SETTINGS& program_settings();

// The keys of the layer names ("dxflayername_outline" ...) and their
// default texts, in the settings file's order (dxf_layernames follows it;
// planview/hooks/plotstate.h finds a drawing kind's name by its key).
extern const std::array<const char*, EXPORT_LAYERS> DXF_LAYER_KEYS;
extern const std::array<const char*, EXPORT_LAYERS> DXF_LAYER_DEFAULTS;

// ---- Program-wide operations -----------------------------------------------
// At start-up: when the program directory has no "VANTREL.INI" but the
// Windows directory has one, moves it in.
void locate_ini_file();

// Reads the unit system, sets the fixed values, reads every key of section
// "VANTREL" (but the colours and window placements) and calls the settings
// loaders other parts of the program installed.
void load_program_settings();
// The plan colours.
void load_color_settings();
// The tool windows' placements; plan_area is the plan area in screen
// coordinates, on which the world map's and plan window's defaults depend.
void load_window_settings(const RECT& plan_area);
// Writes the unit system, every key of section "VANTREL" with the colours
// and placements, and calls the installed settings writers.
void save_program_settings();
// The world map's keys; written when the main window is destroyed, after
// save_program_settings.
void worldmap_write_settings();

// The settings loaders and writers of other parts of the program, run at
// the end of load_program_settings and save_program_settings in this order.
enum SETTINGS_HOOK : int {
    HOOK_DRAWOPTIONS,    // read_drawoptions / write_drawoptions
    HOOK_SEARCH,         // search settings
    HOOK_OBJECTS,        // read_objectsettings / write_objectsettings
    HOOK_EXPAND,         // expand settings
    HOOK_EXPORTREPORT,   // export-report settings
    HOOK_CUTOUTDETAIL,   // cutout-detail settings
    HOOK_FILELISTSORT,   // file-list sort settings
    HOOK_CLOSEPREVIEW,   // the close preview window's keys (written after
                         // the plan-window keys, read by load_window_settings)
    SETTINGS_HOOK_COUNT,
};
using SettingsIo = void (*)();
void set_settings_hook(SETTINGS_HOOK hook, SettingsIo load, SettingsIo save);

// Whether a printer setting names a printer that can be opened (0 report,
// 1 plot printer): printing installs its printer_exists at start-up (until
// then every printer counts as present). A setting as loaded that is empty
// or names no printer that opens is reset to the system's default printer
// (default_printer_device) by check_printers, which printing calls before
// it uses them: asking the print service costs more than the rest of
// starting the program. A setting changed since the load is kept.
using PrinterExists = int (*)(int which);
void set_printer_exists(PrinterExists test);
void check_printers();
