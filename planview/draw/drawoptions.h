#pragma once
// The display options (what the plan view shows) and the drawing
// templates: named sets of them kept in the settings file's section
// "DRAWING TEMPLATES". The options themselves are fields of
// PROGRAM_SETTINGS; this file reads and writes their keys.
#include <array>
#include <string>
#include <vector>

#include "platform/win32.h"

// The coverage radio ids of the Drawing Options dialog; the stored code is
// 104 minus the id (0 Outline, 1 Layout, 2 Planes, 3 Grid, 4 Grid & Lengths).
enum COVERAGE_MODE {
    COVERAGE_GRID_LENGTHS = 100,
    COVERAGE_GRID = 101,
    COVERAGE_PLANES = 102,
    COVERAGE_LAYOUT = 103,
    COVERAGE_OUTLINE = 104,
};

// What the plan drawing needs of the options.
struct DRAW_OPTIONS {
    int coverage_mode = COVERAGE_GRID_LENGTHS;
    int section_labels = 1;
    int plane_labels = 1;
    int third_flag = 1;
};

// The settings loader and writer of the options (the settings hook).
void read_drawoptions();
void write_drawoptions();
void install_drawoptions();

// The coverage radio id, the constant 1, section labels and plane labels.
void get_drawoptions(int& coverage, int& one, int& section_labels, int& plane_labels);
DRAW_OPTIONS get_drawoptions();
// Sets the coverage (a radio id), section labels and plane labels.
void set_drawoptions(int coverage, int ignored, int section_labels, int plane_labels);

// ---- Drawing templates ---------------------------------------------------------------
// The flags of a template in their record order.
enum TEMPLATE_FLAG : int {
    DT_SECTIONLABELS,
    DT_PLANELABELS,
    DT_SLOPETEXT,
    DT_SLOPEARROW,
    DT_EDGELENGTHS,
    DT_DTLNUMS,
    DT_DTLMATNUMS,
    DT_DTLABBREVS,
    DT_NOTES,
    DT_DIMENSIONS,
    DT_ARROWS,
    DT_HELPLINES,
    DT_IMPORTDXF,
    DT_IMPORTPLAN,
    DT_FLAGS,
};
inline constexpr int DRAWINGTEMPLATE_NAME_MAX = 79;

struct DRAWING_TEMPLATE {
    std::string name;
    int coverage = 0;  // the stored code 0..4
    std::array<int, DT_FLAGS> flags{};
};
// Front first, as the section is read (each template read goes in front).
using DrawingTemplates = std::vector<DRAWING_TEMPLATE>;

// The templates of the section, or the five built-in ones when it names
// none. Only the numbered keys present are read, so a damaged count costs
// nothing.
DrawingTemplates read_drawingtemplates();
void write_drawingtemplates(const DrawingTemplates& list);
// By name, ascending, ignoring case.
void sort_drawingtemplates(DrawingTemplates& list);
// The first template of that name (ignoring case), or null.
DRAWING_TEMPLATE* find_drawingtemplate(DrawingTemplates& list, const std::string& name);
// The "dtinfo_%d" text of a template and back.
std::string drawingtemplate_info(const DRAWING_TEMPLATE& t);
void parse_drawingtemplate_info(const std::string& text, DRAWING_TEMPLATE& t);

// Sets the coverage and the options from section labels to help lines from
// the named template; 0 for an empty or unknown name, else 1. The caller
// redraws.
int apply_drawingtemplate(const std::string& name);
// Appends one item a template (sorted) with ids first, first + 1, ... up to
// last; none is set to 1 when there is no template.
void drawingtemplate_menuitems(HMENU menu, int first, int last, int& none);
// Adds every template name to a combo box.
void fill_drawingtemplate_combo(HWND combo);
// The template names in menu order.
std::vector<std::string> drawingtemplate_names();

// One option by its template flag (TEMPLATE_FLAG): read and set.
int drawoption_flag(int flag);
void set_drawoption_flag(int flag, int value);
