/*
 * Moves the object settings between one shared in-memory record and the program's INI file.
 * Reading fills the record, with a default for each key, and writing puts it back under the same
 * key names; both sides build those names separately from the word tables, so a changed key must
 * change in both. The program settings reach the two through an installed hook. The import
 * directory accessors work on the record alone, with an empty directory standing for the program
 * directory.
 */
#include "objects/objsettings.h"

#include <string>

#include "model/dirs.h"
#include "model/settings.h"
#include "objects/grouptemplate.h"
#include "objects/objrecords.h"
#include "objects/objwalk.h"
#include "platform/paths.h"

const std::array<const char*, IMPORT_LINE_TYPES> IMPORT_LINE_WORDS{
    "ridge", "hip", "valley", "eave", "transition", "rake", "sidewall", "headwall"};

OBJECT_SETTINGS& object_settings()
{
    static OBJECT_SETTINGS settings;
    return settings;
}

// Has no INI key: it lasts for the session and goes back to group at each settings read.
int& addobjectdlg_kind()
{
    static int kind = OBJ_GROUP;
    return kind;
}

namespace {

// Key stems of the automatic-name keys, in the order they are read:
// group, plane, hole, detail.
struct NameKey {
    // Also the index into the prefix and nametype arrays, so the table order may differ from
    // OBJ_KIND.
    int kind;
    const char* stem;
    const char* default_prefix;
    int default_type;
};
constexpr NameKey NAME_KEYS[] = {
    {OBJ_GROUP, "group", "Group_", NAMETYPE_UPPER},
    {OBJ_PLANE, "plane", "Plane_", NAMETYPE_UPPER},
    {OBJ_HOLE, "hole", "Cutout_", NAMETYPE_UPPER},
    {OBJ_DETAIL, "detail", "Detail_", NAMETYPE_NUMERIC},
};

// Strips spaces only, not tabs: "  Roof_ " has b = 2 and its last character at 6, so 5 characters,
// "Roof_", remain.
std::string trim_blanks(const std::string& text)
{
    auto b = text.find_first_not_of(' ');
    // Text of blanks only has no start position, and substr would throw on npos.
    if (b == std::string::npos)
        return {};
    return text.substr(b, text.find_last_not_of(' ') - b + 1);
}

std::string default_import_path() { return without_trailing_sep(program_dirs().program_dir); }

}  // namespace

int read_objectsettings()
{
    // The walk flag is dropped first, so no walk counts as active after a settings load.
    objectwalk_setflag(0);
    addobjectdlg_kind() = OBJ_GROUP;
    OBJECT_SETTINGS& s = object_settings();
    ini_get_bool(INI_SECTION, "addobjectdlg_ignoresnap", 1, s.addobjectdlg_ignoresnap);
    for (const NameKey& k : NAME_KEYS) {
        std::string key = std::string("objects_") + k.stem + "_autonameprefix";
        std::string text;
        ini_get_string(INI_SECTION, key.c_str(), k.default_prefix, OBJ_PREFIX_LEN + 1, text);
        // Trimming can leave an empty prefix; no default is put back for it here.
        s.prefix[k.kind] = trim_blanks(text);
    }
    for (const NameKey& k : NAME_KEYS) {
        std::string key = std::string("objects_") + k.stem + "_autonametype";
        ini_get_int(INI_SECTION, key.c_str(), k.default_type, s.nametype[k.kind]);
    }
    ini_get_double(INI_SECTION, "objects_defaultslope", "12.0", s.defaultslope);
    ini_get_bool(INI_SECTION, "importobjects_usepath", 0, s.importobjects_usepath);
    std::string path;
    ini_get_string(INI_SECTION, "importobjects_path", default_import_path().c_str(), 259, path);
    s.importobjects_path = without_trailing_sep(path);
    ini_get_int(INI_SECTION, "importobjects_xmlfileformat", 0, s.importobjects_xmlfileformat);
    for (int i = 0; i < IMPORT_LINE_TYPES; ++i) {
        // The word becomes part of the key, for example importobjects_ridge_materialid, so
        // changing a word orphans the stored values.
        std::string key = std::string("importobjects_") + IMPORT_LINE_WORDS[i] + "_materialid";
        ini_get_int(INI_SECTION, key.c_str(), -1, s.import_materialid[i]);
    }
    for (int i = 0; i < IMPORT_LINE_TYPES; ++i) {
        std::string key = std::string("importobjects_") + IMPORT_LINE_WORDS[i] + "_filter";
        ini_get_bool(INI_SECTION, key.c_str(), 1, s.import_filter[i]);
    }
    // Made before the name is read, because that name falls back to the default template.
    objects_grouptemplate_default();
    ini_get_string(INI_SECTION, "objects_group_templatename", GROUPTEMPLATE_DEFAULT, 256, s.group_templatename);
    return 1;
}

int write_objectsettings()
{
    const OBJECT_SETTINGS& s = object_settings();
    ini_put_bool(INI_SECTION, "addobjectdlg_ignoresnap", s.addobjectdlg_ignoresnap);
    for (const NameKey& k : NAME_KEYS) {
        std::string key = std::string("objects_") + k.stem + "_autonameprefix";
        ini_put_string(INI_SECTION, key.c_str(), s.prefix[k.kind].c_str());
    }
    for (const NameKey& k : NAME_KEYS) {
        std::string key = std::string("objects_") + k.stem + "_autonametype";
        ini_put_int(INI_SECTION, key.c_str(), s.nametype[k.kind]);
    }
    ini_put_double(INI_SECTION, "objects_defaultslope", s.defaultslope);
    ini_put_bool(INI_SECTION, "importobjects_usepath", s.importobjects_usepath);
    // An unset directory is written out as the program directory, while the record itself stays
    // empty.
    std::string path = s.importobjects_path.empty() ? default_import_path() : s.importobjects_path;
    ini_put_string(INI_SECTION, "importobjects_path", path.c_str());
    ini_put_int(INI_SECTION, "importobjects_xmlfileformat", s.importobjects_xmlfileformat);
    for (int i = 0; i < IMPORT_LINE_TYPES; ++i) {
        std::string key = std::string("importobjects_") + IMPORT_LINE_WORDS[i] + "_materialid";
        ini_put_int(INI_SECTION, key.c_str(), s.import_materialid[i]);
    }
    for (int i = 0; i < IMPORT_LINE_TYPES; ++i) {
        std::string key = std::string("importobjects_") + IMPORT_LINE_WORDS[i] + "_filter";
        ini_put_bool(INI_SECTION, key.c_str(), s.import_filter[i]);
    }
    ini_put_string(INI_SECTION, "objects_group_templatename", s.group_templatename.c_str());
    return 1;
}

void objects_install_settings()
{
    set_settings_hook(
        HOOK_OBJECTS, [] { read_objectsettings(); }, [] { write_objectsettings(); });
}

void get_importobjects_path(int& use_path, std::string& directory)
{
    const OBJECT_SETTINGS& s = object_settings();
    use_path = s.importobjects_usepath;
    directory = s.importobjects_path.empty() ? default_import_path() : s.importobjects_path;
}

// Changes memory only; the INI file follows at the next write_objectsettings. A null directory is
// treated as an empty one, which the getter turns into the program directory.
void set_importobjects_path(int use_path, const char* directory)
{
    OBJECT_SETTINGS& s = object_settings();
    s.importobjects_usepath = use_path;
    s.importobjects_path = without_trailing_sep(directory ? directory : "");
}
