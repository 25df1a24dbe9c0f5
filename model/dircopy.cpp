#include "model/dircopy.h"

#include <string>
#include <vector>

#include "model/dirs.h"
#include "model/message.h"
#include "model/recfile.h"
#include "model/savetx.h"
#include "platform/paths.h"

namespace {

bool is_kept_text(const std::string& name)
{
    if (iequals(name, "COMMENTS.TXT"))
        return true;
    for (int i = 1; i <= 5; ++i)
        if (iequals(name, "HDRNOTE" + std::to_string(i) + ".TXT"))
            return true;
    return false;
}

bool contains_name(const std::vector<std::string>& names, const std::string& name)
{
    for (const std::string& n : names)
        if (iequals(n, name))
            return true;
    return false;
}

}  // namespace

bool saveas_leaves_out(const std::string& name, int all)
{
    if (is_save_work_name(name))
        return true;
    return !all && name.size() >= 3 && iequals(name.substr(name.size() - 3), "TXT") && !is_kept_text(name);
}

int copy_file_handles(int source, int target)
{
    if (retry_lseek(source, 0, crt::SEEK_SET_) == -1 || retry_lseek(target, 0, crt::SEEK_SET_) == -1)
        return -1;
    unsigned char block[128];
    int got;
    while ((got = retry_read(source, block, sizeof block)) > 0)
        if (retry_write(target, block, static_cast<unsigned>(got)) != got)
            return -1;
    return got;
}

bool stage_dir_copy(const std::string& source, SaveTransaction& save, int all)
{
    std::vector<std::string> names;
    if (!list_dir_files(source, names)) {
        show_message("ERROR(saveas): Could not open source file.");
        return false;
    }
    std::vector<std::string> copied;
    for (const std::string& name : names) {
        if (saveas_leaves_out(name, all))
            continue;
        std::string bytes;
        if (!read_whole_file(path_join(source, name), bytes)) {
            show_message("ERROR(saveas): Could not open source file.");
            return false;
        }
        save.put(name, std::move(bytes));
        copied.push_back(name);
    }
    // The files of the target that are not replaced go.
    std::vector<std::string> present;
    if (!list_dir_files(save.dir(), present)) {
        show_message("ERROR(saveas): Could not copy file.");
        return false;
    }
    for (const std::string& name : present)
        if (!is_save_work_name(name) && !contains_name(copied, name))
            save.remove(name);
    return true;
}

int saveas(const char* source, const char* target, int all)
{
    std::string src = source ? source : "";
    std::string dst = target ? target : "";
    bool made = false;
    if (!dir_exists(dst)) {
        if (retry_mkdir(dst.c_str()) != 0) {
            show_message("ERROR(saveas): could not create directory");
            return 0;
        }
        made = true;
    }
    bool ok = false;
    {
        SaveTransaction save(dst);
        ok = stage_dir_copy(src, save, all);
        if (ok && !save.commit()) {
            show_message("ERROR(saveas): Could not copy file.");
            ok = false;
        }
    }
    // A directory made for a copy that did not happen goes again.
    if (!ok && made)
        crt::rmdir(dst.c_str());
    return ok ? 1 : 0;
}
