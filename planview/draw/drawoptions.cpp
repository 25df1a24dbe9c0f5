/*
 * Moves the plan's display options between the program settings and the settings file, and keeps
 * named sets of them as templates. The live values are fields of the shared settings record,
 * reached through tables of member pointers, so one flag number serves both a template and its
 * setting. Templates are not cached: applying one or filling a menu or combo box reads the section
 * again. Applying a template changes the live fields, and write_drawoptions is what puts the
 * options in the file.
 */
#include "planview/draw/drawoptions.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <set>

#include "model/inikeys.h"
#include "model/message.h"
#include "model/settings.h"
#include "platform/controls.h"
#include "platform/menu.h"
#include "platform/paths.h"
#include "platform/profile.h"

namespace {

constexpr const char* SECTION = "DRAWING TEMPLATES";

// The option fields of a template's flags, in record order.
int PROGRAM_SETTINGS::*const FLAG_FIELDS[DT_FLAGS] = {
    &PROGRAM_SETTINGS::draw_sectionlabels, &PROGRAM_SETTINGS::draw_planelabels,
    &PROGRAM_SETTINGS::draw_slopetext,     &PROGRAM_SETTINGS::draw_slopearrow,
    &PROGRAM_SETTINGS::draw_polygonlengths, &PROGRAM_SETTINGS::draw_dtlnums,
    &PROGRAM_SETTINGS::draw_dtlmatnums,    &PROGRAM_SETTINGS::draw_dtlabbrevs,
    &PROGRAM_SETTINGS::show_notes,         &PROGRAM_SETTINGS::show_dimensions,
    &PROGRAM_SETTINGS::show_arrows,        &PROGRAM_SETTINGS::draw_helplines,
    &PROGRAM_SETTINGS::show_importdxf,     &PROGRAM_SETTINGS::show_importplan,
};

// The record flag at each position of the "dtinfo" text (the arrows come
// last in the text).
constexpr int TEXT_ORDER[DT_FLAGS] = {DT_SECTIONLABELS, DT_PLANELABELS, DT_SLOPETEXT, DT_SLOPEARROW, DT_EDGELENGTHS,
                                      DT_DTLNUMS,       DT_DTLMATNUMS,  DT_DTLABBREVS, DT_NOTES,     DT_DIMENSIONS,
                                      DT_HELPLINES,     DT_IMPORTDXF,   DT_IMPORTPLAN, DT_ARROWS};

// A row ties a key to its settings field and its default. Reading and writing loop over the same
// rows, so a new row is enough to have an option both loaded and saved.
struct StoredOption {
    const char* key;
    int PROGRAM_SETTINGS::*field;
    int default_value;
};
// show_importdxf and show_importplan have no row, so these loops neither load nor save them.
constexpr StoredOption STORED[] = {
    {"draw_sectionlabels", &PROGRAM_SETTINGS::draw_sectionlabels, 1},
    {"draw_planelabels", &PROGRAM_SETTINGS::draw_planelabels, 0},
    {"draw_slopetext", &PROGRAM_SETTINGS::draw_slopetext, 1},
    {"draw_slopearrow", &PROGRAM_SETTINGS::draw_slopearrow, 1},
    {"draw_polygonlengths", &PROGRAM_SETTINGS::draw_polygonlengths, 1},
    {"draw_dtlnums", &PROGRAM_SETTINGS::draw_dtlnums, 0},
    {"draw_dtlmatnums", &PROGRAM_SETTINGS::draw_dtlmatnums, 0},
    {"draw_dtlabbrevs", &PROGRAM_SETTINGS::draw_dtlabbrevs, 1},
    {"show_notes", &PROGRAM_SETTINGS::show_notes, 1},
    {"show_dimensions", &PROGRAM_SETTINGS::show_dimensions, 1},
    {"show_arrows", &PROGRAM_SETTINGS::show_arrows, 1},
    {"draw_helplines", &PROGRAM_SETTINGS::draw_helplines, 1},
};

// The flags of a fresh template start at 0, so just the listed ones are on. The coverage is the
// stored code, not a radio id.
DRAWING_TEMPLATE make(const char* name, int coverage, std::initializer_list<int> set)
{
    DRAWING_TEMPLATE t;
    t.name = name;
    t.coverage = coverage;
    for (int f : set)
        t.flags[static_cast<std::size_t>(f)] = 1;
    return t;
}

DrawingTemplates builtin_templates()
{
    return {
        make("Outline", 0, {DT_SECTIONLABELS, DT_DTLNUMS, DT_DTLMATNUMS, DT_DTLABBREVS}),
        make("Edge Lengths", 1, {DT_SECTIONLABELS, DT_EDGELENGTHS}),
        make("Details", 1, {DT_SECTIONLABELS, DT_DTLNUMS, DT_DTLMATNUMS, DT_DTLABBREVS}),
        make("Panels", 4, {DT_SECTIONLABELS}),
        make("Background", 0, {DT_SECTIONLABELS, DT_HELPLINES, DT_IMPORTDXF, DT_IMPORTPLAN}),
    };
}

}  // namespace

// ---- Options -------------------------------------------------------------------------

void read_drawoptions()
{
    PROGRAM_SETTINGS& s = program_settings();
    int code = 1;
    ini_get_int(INI_SECTION, "draw_coverage", 1, code);
    if (code != 0 && code != 2 && code != 3 && code != 4)
        code = 1;
    // The radio ids fall as the codes rise: code 3 gives 104 - 3 = 101, COVERAGE_GRID. The same
    // subtraction in write_drawoptions turns 101 back into 3.
    s.draw_coverage = COVERAGE_OUTLINE - code;
    for (const StoredOption& o : STORED)
        ini_get_bool(INI_SECTION, o.key, o.default_value, s.*o.field);
}

void write_drawoptions()
{
    const PROGRAM_SETTINGS& s = program_settings();
    SettingsBatch batch;
    ini_put_int(INI_SECTION, "draw_coverage", COVERAGE_OUTLINE - s.draw_coverage);
    for (const StoredOption& o : STORED)
        ini_put_bool(INI_SECTION, o.key, s.*o.field);
}

void install_drawoptions() { set_settings_hook(HOOK_DRAWOPTIONS, read_drawoptions, write_drawoptions); }

void get_drawoptions(int& coverage, int& one, int& section_labels, int& plane_labels)
{
    const PROGRAM_SETTINGS& s = program_settings();
    coverage = s.draw_coverage;
    // No setting stands behind this value; the other overload puts it in third_flag.
    one = 1;
    section_labels = s.draw_sectionlabels;
    plane_labels = s.draw_planelabels;
}

DRAW_OPTIONS get_drawoptions()
{
    DRAW_OPTIONS o;
    get_drawoptions(o.coverage_mode, o.third_flag, o.section_labels, o.plane_labels);
    return o;
}

// Changes the fields in memory without writing the file. The coverage must be a radio id from 100
// to 104, because write_drawoptions subtracts it from 104 to get the stored code.
void set_drawoptions(int coverage, int, int section_labels, int plane_labels)
{
    PROGRAM_SETTINGS& s = program_settings();
    s.draw_coverage = coverage;
    s.draw_sectionlabels = section_labels;
    s.draw_planelabels = plane_labels;
}

// ---- Templates -----------------------------------------------------------------------

std::string drawingtemplate_info(const DRAWING_TEMPLATE& t)
{
    // The text is one coverage digit and then 14 flag digits. The built-in "Edge Lengths" gives
    // "110001000000000": code 1, with section labels and edge lengths on. The clamp keeps the code
    // to the single digit the parser expects.
    std::string text(1, static_cast<char>('0' + std::clamp(t.coverage, 0, 4)));
    for (int f : TEXT_ORDER)
        text += t.flags[static_cast<std::size_t>(f)] ? '1' : '0';
    return text;
}

void parse_drawingtemplate_info(const std::string& text, DRAWING_TEMPLATE& t)
{
    t.coverage = !text.empty() && text[0] >= '0' && text[0] <= '4' ? text[0] - '0' : 0;
    for (int i = 0; i < DT_FLAGS; ++i) {
        std::size_t at = static_cast<std::size_t>(i) + 1;
        // Only a '0' turns a flag off; a missing or different character leaves it on. The text
        // "20" gives coverage 2, section labels off and the other flags on.
        t.flags[static_cast<std::size_t>(TEXT_ORDER[i])] = at < text.size() && text[at] == '0' ? 0 : 1;
    }
}

DrawingTemplates read_drawingtemplates()
{
    int count = -1;
    ini_get_int(SECTION, "numdrawingtemplates", -1, count);
    if (count <= 0)
        return builtin_templates();
    DrawingTemplates list;
    // The set merges the numbers found under both prefixes, so a template with just one of its two
    // keys is still read, and read once. It also yields them in ascending order.
    std::set<long long> present;
    for (const char* prefix : {"dtname_", "dtinfo_"})
        for (long long n : ini_numbered_keys(SECTION, prefix, count))
            present.insert(n);
    for (long long n : present) {
        try {
            DRAWING_TEMPLATE t;
            // Room for the prefix, the 20 characters of the longest long long and the closing
            // zero.
            char key[32];
            std::snprintf(key, sizeof key, "dtname_%lld", n);
            ini_get_string(SECTION, key, "", DRAWINGTEMPLATE_NAME_MAX + 1, t.name);
            std::snprintf(key, sizeof key, "dtinfo_%lld", n);
            std::string info;
            ini_get_string(SECTION, key, "011111111111111", 80, info);
            parse_drawingtemplate_info(info, t);
            // Inserting in front reverses the ascending numbers: keys 0, 1 and 2 end up in the
            // order 2, 1, 0.
            list.insert(list.begin(), std::move(t));
        } catch (const std::bad_alloc&) {
            // Caught inside the loop, so a template that fails is left out and the reading goes on
            // with the next.
            show_message("ERROR(read_drawingtemplates): Could not allocate memory.");
        }
    }
    return list;
}

void write_drawingtemplates(const DrawingTemplates& list)
{
    SettingsBatch batch;
    int n = 0;
    for (const DRAWING_TEMPLATE& t : list) {
        char key[32];
        std::snprintf(key, sizeof key, "dtname_%d", n);
        ini_put_string(SECTION, key, t.name.c_str());
        std::snprintf(key, sizeof key, "dtinfo_%d", n);
        ini_put_string(SECTION, key, drawingtemplate_info(t).c_str());
        ++n;
    }
    // The numbers run from 0 without gaps, so n ends as the count. An empty list stores 0, which
    // read_drawingtemplates answers with the built-in templates.
    ini_put_int(SECTION, "numdrawingtemplates", n);
}

void sort_drawingtemplates(DrawingTemplates& list)
{
    auto less = [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            // The cast is needed because tolower is undefined for negative values other than EOF,
            // and a plain char beyond ASCII can be negative.
            return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
        });
    };
    // Each template goes before the first one placed that is not smaller,
    // so of equal names the later in the list comes first.
    DrawingTemplates sorted;
    sorted.reserve(list.size());
    for (DRAWING_TEMPLATE& t : list) {
        // The names b, A, a are placed as b, then A b, then a A b.
        auto at = std::find_if(sorted.begin(), sorted.end(), [&](const DRAWING_TEMPLATE& p) { return !less(p.name, t.name); });
        sorted.insert(at, std::move(t));
    }
    list = std::move(sorted);
}

// The pointer leads into the caller's list, so it is good only while that list lives and is not
// resized or reordered.
DRAWING_TEMPLATE* find_drawingtemplate(DrawingTemplates& list, const std::string& name)
{
    for (DRAWING_TEMPLATE& t : list)
        if (iequals(t.name, name))
            return &t;
    return nullptr;
}

int apply_drawingtemplate(const std::string& name)
{
    if (name.empty())
        return 0;
    // Held in a local for the whole call because t points into it.
    DrawingTemplates list = read_drawingtemplates();
    const DRAWING_TEMPLATE* t = find_drawingtemplate(list, name);
    if (!t)
        return 0;
    PROGRAM_SETTINGS& s = program_settings();
    s.draw_coverage = COVERAGE_OUTLINE - t->coverage;
    // The underlays are not part of a template's look: they stay as they are.
    for (int f = DT_SECTIONLABELS; f <= DT_HELPLINES; ++f)
        s.*FLAG_FIELDS[f] = t->flags[static_cast<std::size_t>(f)];
    return 1;
}

std::vector<std::string> drawingtemplate_names()
{
    DrawingTemplates list = read_drawingtemplates();
    sort_drawingtemplates(list);
    std::vector<std::string> names;
    for (const DRAWING_TEMPLATE& t : list)
        names.push_back(t.name);
    return names;
}

void drawingtemplate_menuitems(HMENU menu, int first, int last, int& none)
{
    const std::vector<std::string> names = drawingtemplate_names();
    int id = first;
    for (const std::string& name : names) {
        // The last id is still used: 100 to 102 takes three names and drops the rest. An item's id
        // minus first is its index in drawingtemplate_names while the section stays unchanged.
        if (id > last)
            break;
        AppendMenuA(menu, MF_STRING, static_cast<UINT_PTR>(id++), name.c_str());
    }
    // With names present, none is left untouched, so the caller must set it beforehand. An empty
    // result needs a positive count without readable templates, since a count of 0 or less brings
    // the built-in ones.
    if (names.empty())
        none = 1;
}

// Sends the names in the order they were read, not in the sorted order of the menu.
void fill_drawingtemplate_combo(HWND combo)
{
    for (const DRAWING_TEMPLATE& t : read_drawingtemplates())
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.name.c_str()));
}

// The flag indexes FLAG_FIELDS directly, so it must be from 0 to 13; DT_FLAGS itself is not an
// option.
int drawoption_flag(int flag) { return program_settings().*FLAG_FIELDS[flag]; }
// Sets the live field without saving it. Unlike apply_drawingtemplate, this also reaches the two
// underlay flags.
void set_drawoption_flag(int flag, int value) { program_settings().*FLAG_FIELDS[flag] = value; }
