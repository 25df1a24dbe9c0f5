/*
 * Copies the files of one directory into another through a SaveTransaction. saveas chooses between
 * two routes: an existing target is saved into directly, while a missing one is built in a work
 * folder by save_into_new_dir and then renamed into place. On both routes stage_dir_copy fills the
 * transaction first, and the target changes only with the commit that follows.
 */
#include "model/dircopy.h"

#include <string>
#include <vector>

#include "model/dirs.h"
#include "model/message.h"
#include "model/recfile.h"
#include "model/savetx.h"
#include "platform/crt.h"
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

// The work folder of a save into the missing folder target.
std::string work_dir_of(const std::string& target)
{
    std::string base = without_trailing_sep(target);
    // "house.DIR" gives "house.$SV" and "house" gives the same. The length test keeps a target
    // that is just ".DIR" from being cut to nothing.
    if (base.size() > 4 && iequals(std::string_view(base).substr(base.size() - 4), ".DIR"))
        base.resize(base.size() - 4);
    return base + ".$SV";
}

}  // namespace

void remove_dir_with_files(const std::string& dir)
{
    for (const std::string& name : list_dir_files(dir))
        retry_remove(path_join(dir, name).c_str());
    // The condition does the work: at most three tries, ending early once the directory is gone. A
    // subdirectory inside dir makes every try fail, and the caller is not told.
    for (int i = 0; i < 3 && crt::rmdir(dir.c_str()) != 0 && dir_exists(dir); ++i) {
    }
}

bool save_into_new_dir(const std::string& target, const std::function<bool(const std::string& folder)>& save)
{
    const std::string final_dir = without_trailing_sep(target);
    const std::string work = work_dir_of(final_dir);
    // For jobs/house.DIR this is jobs/house.$SV/house.DIR, so the finished folder needs only one
    // rename to take its place.
    const std::string folder = path_join(work, path_name(final_dir));
    // What a save cut short left goes first.
    if (dir_exists(work)) {
        // The inner folder goes first, because rmdir removes only an empty directory.
        if (dir_exists(folder))
            remove_dir_with_files(folder);
        remove_dir_with_files(work);
    }
    if (retry_mkdir(work.c_str()) != 0 || retry_mkdir(folder.c_str()) != 0) {
        remove_dir_with_files(work);
        return false;
    }
    bool saved = save(folder) && retry_rename(folder.c_str(), final_dir.c_str()) == 0;
    if (saved && retry_sync_dir(path_dir(final_dir).c_str()) != 0) {
        // The name may not be on the disk: the save does not count, and
        // the folder goes back to where nothing takes it for a project.
        saved = false;
        retry_rename(final_dir.c_str(), folder.c_str());
    }
    if (!saved && dir_exists(folder))
        remove_dir_with_files(folder);
    // After a successful rename the inner folder has already moved out, so only the work folder
    // itself is left to remove.
    remove_dir_with_files(work);
    return saved && dir_exists(final_dir);
}

bool saveas_leaves_out(const std::string& name, int all)
{
    if (is_save_work_name(name))
        return true;
    // Only the last three characters count, without a dot, so a file named ABCTXT is left out as
    // well.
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
    // 0 at the end of the source, negative when a read failed.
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
        // Each file is read whole into memory before the commit, so an unreadable source file
        // stops the copy while the target is still unchanged.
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
    // Compared with the files copied, not with all those in source: a NOTES.TXT left out because
    // all is 0 is also removed from the target.
    for (const std::string& name : present)
        if (!is_save_work_name(name) && !contains_name(copied, name))
            save.remove(name);
    return true;
}

int saveas(const char* source, const char* target, int all)
{
    std::string src = source ? source : "";
    std::string dst = target ? target : "";
    auto copy_into = [&](const std::string& dir) {
        SaveTransaction save(dir);
        if (!stage_dir_copy(src, save, all))
            return false;
        if (!save.commit()) {
            show_message("ERROR(saveas): Could not copy file.");
            return false;
        }
        return true;
    };
    if (dir_exists(dst))
        return copy_into(dst) ? 1 : 0;
    // A folder made for the copy shows under its name only with the copy in
    // it.
    bool made = false, copied = false;
    const bool ok = save_into_new_dir(dst, [&](const std::string& folder) {
        made = true;
        copied = copy_into(folder);
        return copied;
    });
    // made stays false when the work folders could not be created, since the callback never ran.
    // copied without ok means that moving the finished folder into place failed. A failure inside
    // copy_into has already shown its own message, so none is added here.
    if (!made)
        show_message("ERROR(saveas): could not create directory");
    else if (copied && !ok)
        show_message("ERROR(saveas): Could not copy file.");
    return ok ? 1 : 0;
}
