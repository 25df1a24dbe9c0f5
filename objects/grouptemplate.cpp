/*
 * Maps template names to files in the auxiliary-files directory and back, with built-in defaults
 * standing in for what is absent. A lookup starts from the defaults and lays an existing file over
 * them. Listing strips the extension, so a listed name can be passed to grouptemplate_path again.
 */
#include "objects/grouptemplate.h"

#include "model/dirs.h"
#include "objects/objnames.h"
#include "objects/objsettings.h"
#include "platform/files.h"
#include "platform/paths.h"

GROUPTEMPLATE_REC grouptemplate_defaults() { return GROUPTEMPLATE_REC{}; }

std::string grouptemplate_path(const std::string& name)
{
    return auxfiles_path(name + "." + GROUPTEMPLATE_EXT);
}

int objects_grouptemplate_get(int read, const char* name, GROUPTEMPLATE_REC& rec)
{
    rec = grouptemplate_defaults();
    // The name comes from the settings: only a plain name is a template.
    if (read && name && is_plain_file_name(name)) {
        std::string path = resolve_ci(grouptemplate_path(name));
        // Loading a file that does not exist would create it, so existence is tested first and a
        // lookup writes no new file.
        if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES)
            objects_grouptemplate_load(path.c_str(), rec);
    }
    return 1;
}

void objects_grouptemplate_default()
{
    std::string path = resolve_ci(grouptemplate_path(GROUPTEMPLATE_DEFAULT));
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        objects_grouptemplate_save(grouptemplate_path(GROUPTEMPLATE_DEFAULT).c_str(), grouptemplate_defaults());
}

std::vector<std::string> grouptemplate_names()
{
    std::vector<std::string> names;
    std::string pattern = auxfiles_path(std::string("*.") + GROUPTEMPLATE_EXT);
    WIN32_FIND_DATAA data{};
    HANDLE find = FindFirstFileA(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        std::string file = data.cFileName;
        // The name must be longer than the four characters of ".OTG"; "DEFAULT.OTG" is listed as
        // "DEFAULT".
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || file.size() <= 4)
            continue;
        names.push_back(file.substr(0, file.size() - 4));
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return names;
}

int grouptemplate_select_index(const std::vector<std::string>& names, int mode, const char* name)
{
    if (mode != 1 && mode != 2)
        return -1;
    std::string wanted = mode == 2 ? object_settings().group_templatename : std::string(name ? name : "");
    for (std::size_t i = 0; i < names.size(); ++i)
        if (objname_cmp(names[i].c_str(), wanted.c_str()) == 0)
            return static_cast<int>(i);
    // An empty list also gives 0, so the index does not prove that an entry exists.
    return 0;
}
