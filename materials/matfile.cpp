#include "materials/matfile.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "model/bytes.h"
#include "model/dirs.h"
#include "materials/matmsg.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace matfile {

void put_cstr(unsigned char* p, int off, int width, std::string_view text)
{
    le::put_text(p, off, width, text.substr(0, static_cast<std::size_t>(width - 1)));
}

int clamp_count(int count, int room) { return std::clamp(count, 0, room); }

std::string aux_path(const char* file_name) { return auxfiles_path(file_name); }

bool file_exists(const std::string& path) { return file_access(path.c_str(), 0) == 0; }

int open_update(const std::string& path) { return retry_open(path.c_str(), OPEN_UPDATE); }

void report_failure(MsgStyle style, const char* routine, const char* what)
{
    if (style == MsgStyle::StringTable) {
        show_stringmsg(MSG_OPEN_FILE, routine);
        return;
    }
    std::string text = std::string("ERROR(") + routine + "): Could not " + what + " file.";
    show_message(text.c_str());
}


void show_default_notice(const char* word) { show_stringmsg(MSG_FILE_CREATING_DEFAULT, word); }

void report_write_failure(const char* routine)
{
    std::string text = std::string("ERROR(") + routine + "): Could not write file.";
    show_message(text.c_str());
}

bool close_handle(int& handle)
{
    int h = handle;
    handle = -1;
    return retry_close(h) != -1;
}

namespace {

// Puts the completed file temp in the place of target. An existing target
// is first moved aside under a temporary name and put back when the new
// file cannot take its place, so that one of the two is always there.
bool replace_file(const std::string& temp, const std::string& target, const char* prefix)
{
    if (!file_exists(target))
        return retry_rename(temp.c_str(), target.c_str()) == 0;
    std::string dir = path_dir(target);
    char aside[MAX_PATH];
    if (GetTempFileNameA(dir.c_str(), prefix, 0, aside) == 0)
        return false;
    retry_remove(aside);
    std::string existing = resolve_ci(target);
    if (retry_rename(existing.c_str(), aside) != 0)
        return false;
    if (retry_rename(temp.c_str(), existing.c_str()) != 0) {
        retry_rename(aside, existing.c_str());
        return false;
    }
    retry_remove(aside);
    return true;
}

}  // namespace

bool rewrite_file(const std::string& target, const char* prefix, bool version_hdr,
                  const std::function<bool(int handle)>& body, const RewriteMessages& messages)
{
    std::string dir = path_dir(target);
    char temp[MAX_PATH];
    int handle = -1;
    if (GetTempFileNameA(dir.c_str(), prefix, 0, temp) != 0)
        handle = retry_open(temp, OPEN_CREATE, OPEN_PERMISSION);
    if (handle < 0) {
        report_failure(messages.style, messages.creator, messages.verb);
        return false;
    }
    bool written = (!version_hdr || put_file_version(handle) == 1) && body(handle);
    bool closed = close_handle(handle);
    if (!written) {
        retry_remove(temp);
        report_write_failure(messages.creator);
        return false;
    }
    if (!closed) {
        retry_remove(temp);
        report_failure(messages.style, messages.closer, "close");
        return false;
    }
    // The new file keeps the permissions of the one it replaces, so a
    // catalogue shared by a group stays writable for it.
    struct stat old_stat;
    if (::stat(resolve_ci(target).c_str(), &old_stat) == 0)
        ::chmod(temp, old_stat.st_mode & 07777);
    if (!replace_file(temp, target, prefix)) {
        retry_remove(temp);
        report_write_failure(messages.creator);
        return false;
    }
    return true;
}

}  // namespace matfile
