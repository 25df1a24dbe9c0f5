#pragma once
// The object settings kept in section "VANTREL" of "VANTREL.INI": the
// automatic names of the four kinds, the default slope of new planes, the
// Add Object dialog's ignore-snap flag, the Import Objects settings and the
// current group template name.
#include <array>
#include <string>

#include "platform/win32.h"

// Automatic-name types.
enum : int {
    NAMETYPE_UPPER = 0,    // "Alphabetical (Uppercase)"
    NAMETYPE_LOWER = 1,    // "Alphabetical (Lowercase)"
    NAMETYPE_NUMERIC = 2,  // "Numerical"
};

inline constexpr int OBJ_PREFIX_LEN = 10;
inline constexpr int IMPORT_LINE_TYPES = 8;  // ridge ... headwall

struct OBJECT_SETTINGS {
    int addobjectdlg_ignoresnap = 1;
    // Indexed by OBJ_KIND: plane, hole, detail, group.
    std::array<std::string, 4> prefix{"Plane_", "Cutout_", "Detail_", "Group_"};
    std::array<int, 4> nametype{NAMETYPE_UPPER, NAMETYPE_UPPER, NAMETYPE_NUMERIC, NAMETYPE_UPPER};
    double defaultslope = 12.0;
    int importobjects_usepath = 0;
    std::string importobjects_path;  // empty until read: the program directory
    int importobjects_xmlfileformat = 0;
    // Ridge, hip, valley, eave, transition, rake, sidewall, headwall.
    std::array<int, IMPORT_LINE_TYPES> import_materialid{-1, -1, -1, -1, -1, -1, -1, -1};
    std::array<int, IMPORT_LINE_TYPES> import_filter{1, 1, 1, 1, 1, 1, 1, 1};
    std::string group_templatename = "DEFAULT";
};
OBJECT_SETTINGS& object_settings();

// The line-type words of the Import Objects keys, in the order above.
extern const std::array<const char*, IMPORT_LINE_TYPES> IMPORT_LINE_WORDS;

// Reads every key (and makes sure DEFAULT.OTG exists); result 1.
int read_objectsettings();
// Writes every key in the same order; result 1.
int write_objectsettings();
// Lets the program settings load and save run the two above.
void objects_install_settings();

// The Add Object dialog's remembered kind (3, group, after reading the
// settings).
int& addobjectdlg_kind();

// The Import Objects use-path flag and directory. The setter strips a
// trailing separator; the directory keeps its case (Linux paths are case
// sensitive).
void get_importobjects_path(int& use_path, std::string& directory);
void set_importobjects_path(int use_path, const char* directory);

// "ObjectsSettingsDlg": edits the automatic-name settings; 1 when closed
// with OK. With guard 1 the plan image window and the world map are
// disabled while it is open.
int objectssettings_dlg(HWND parent, int guard);
INT_PTR ObjectsSettingsDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam);
