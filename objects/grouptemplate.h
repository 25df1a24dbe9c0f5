#pragma once
// Group templates: named coverage settings kept as "<name>.OTG" files in
// the auxiliary-files directory. DEFAULT always exists.
#include <string>
#include <vector>

#include "objects/objrecords.h"
#include "platform/win32.h"

inline constexpr const char* GROUPTEMPLATE_EXT = "OTG";
inline constexpr const char* GROUPTEMPLATE_DEFAULT = "DEFAULT";

// The default coverage settings of a missing element, of DEFAULT.OTG and of
// a template that cannot be read.
GROUPTEMPLATE_REC grouptemplate_defaults();

// "<auxiliary-files directory>/<name>.OTG".
std::string grouptemplate_path(const std::string& name);

// Writes the template file; 1, or 0 after a message when it cannot be
// created.
int objects_grouptemplate_save(const char* path, const GROUPTEMPLATE_REC& rec);
// Fills the defaults, then reads the file over them. A file that does not
// exist is written with the defaults; one that exists but cannot be opened
// is reported and left as it is. Result 1.
int objects_grouptemplate_load(const char* path, GROUPTEMPLATE_REC& rec);
// Fills the defaults; with read 1 and an existing file for the name, reads
// it. A missing file is not created. Result 1.
int objects_grouptemplate_get(int read, const char* name, GROUPTEMPLATE_REC& rec);
// Creates DEFAULT.OTG with the defaults when it does not exist.
void objects_grouptemplate_default();

// The base names of the .OTG files of the auxiliary-files directory, in the
// order the directory search returns them.
std::vector<std::string> grouptemplate_names();
// Which entry fill_grouptemplate_list selects: mode 0 none (-1); 1 the
// entry equal to name; 2 the entry equal to the current template name;
// names compared ignoring case; 0 when there is no equal entry.
int grouptemplate_select_index(const std::vector<std::string>& names, int mode, const char* name);
// Fills a combo box (combo 1) or list box (0) with the template names and
// selects by mode.
void fill_grouptemplate_list(HWND control, int combo, int mode, const char* name);
