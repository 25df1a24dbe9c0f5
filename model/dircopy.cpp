#include "model/dircopy.h"

#include <string>
#include <vector>

#include "model/dirs.h"
#include "model/message.h"
#include "model/recfile.h"
#include "platform/paths.h"

namespace {

// Name each copy is written to before it takes its place.
constexpr const char* SAVEAS_STAGING = "SAVEAS.$$$";
// Name a replaced file keeps until its successor is in place.
constexpr const char* SAVEAS_OLD = "SAVEAS.OLD";

bool is_kept_text(const std::string& name)
{
    if (iequals(name, "COMMENTS.TXT"))
        return true;
    for (int i = 1; i <= 5; ++i)
        if (iequals(name, "HDRNOTE" + std::to_string(i) + ".TXT"))
            return true;
    return false;
}

bool is_left_out(const std::string& name, int all)
{
    if (iequals(name, SAVEAS_STAGING) || iequals(name, SAVEAS_OLD))
        return true;
    return !all && name.size() >= 3 && iequals(name.substr(name.size() - 3), "TXT") && !is_kept_text(name);
}

// Copies the file source into staging; 1 when it worked. Reports what
// failed.
int copy_to_staging(const std::string& source, const std::string& staging)
{
    int in = retry_open(source.c_str(), OPEN_READ);
    if (in < 0) {
        show_message("ERROR(saveas): Could not open source file.");
        return 0;
    }
    int out = retry_open(staging.c_str(), OPEN_CREATE, OPEN_PERMISSION);
    if (out < 0) {
        retry_close(in);
        show_message("ERROR(saveas): Could not create target file.");
        return 0;
    }
    int copied = copy_file_handles(in, out);
    retry_close(in);
    int closed = retry_close(out);
    if (copied != 0 || closed != 0) {
        retry_remove(staging.c_str());
        show_message("ERROR(saveas): Could not copy file.");
        return 0;
    }
    return 1;
}

// Puts the staged copy in place of dest. An existing dest is moved aside
// first and removed only once the copy took its name; on failure it is
// moved back and the copy dropped.
bool replace_with_staging(const std::string& staging, const std::string& dest, const std::string& aside)
{
    bool had_old = file_access(dest.c_str(), 0) == 0;
    if (had_old) {
        if (file_access(aside.c_str(), 0) == 0)
            retry_remove(aside.c_str());
        if (retry_rename(dest.c_str(), aside.c_str()) != 0) {
            retry_remove(staging.c_str());
            return false;
        }
    }
    if (retry_rename(staging.c_str(), dest.c_str()) != 0) {
        if (had_old)
            retry_rename(aside.c_str(), dest.c_str());
        retry_remove(staging.c_str());
        return false;
    }
    if (had_old)
        retry_remove(aside.c_str());
    return true;
}

}  // namespace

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

int saveas(const char* source, const char* target, int all)
{
    std::string src = source ? source : "";
    std::string dst = target ? target : "";
    if (!dir_exists(dst) && retry_mkdir(dst.c_str()) != 0) {
        show_message("ERROR(saveas): could not create directory");
        return 0;
    }
    std::vector<std::string> old_files = list_dir_files(dst);
    std::string staging = path_join(dst, SAVEAS_STAGING);
    std::vector<std::string> copied;
    int ok = 1;
    for (const std::string& name : list_dir_files(src)) {
        if (is_left_out(name, all))
            continue;
        if (!copy_to_staging(path_join(src, name), staging)) {
            ok = 0;
            continue;
        }
        if (!replace_with_staging(staging, path_join(dst, name), path_join(dst, SAVEAS_OLD))) {
            show_message("ERROR(saveas): Could not copy file.");
            ok = 0;
            continue;
        }
        copied.push_back(name);
    }
    if (!ok)
        return 0;
    // Everything arrived: the files of target that were not replaced go.
    for (const std::string& name : old_files) {
        bool replaced = false;
        for (const std::string& c : copied)
            replaced = replaced || iequals(c, name);
        if (!replaced)
            retry_remove(path_join(dst, name).c_str());
    }
    return 1;
}
