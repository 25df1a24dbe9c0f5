#include "objects/objfile.h"

#include "model/dirs.h"
#include "model/recfile.h"
#include "platform/files.h"
#include "platform/paths.h"

std::string objects_file_path() { return project_file_path(OBJECTS_FILE); }

std::string objects_undofile_path(int slot)
{
    return path_join(project_tmp_path(), std::string("OBJECTS.OB") + static_cast<char>('0' + slot));
}

int objects_delete_undofile(int slot)
{
    if (slot < 0 || slot > 9)
        return 0;
    std::string path = resolve_ci(objects_undofile_path(slot));
    if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES)
        retry_remove(path.c_str());
    return 1;
}
