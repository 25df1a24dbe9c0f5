#include "materials/matfile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <string>

#include "model/bytes.h"
#include "model/dirs.h"
#include "model/savetx.h"
#include "materials/matmsg.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/sysfile.h"

namespace matfile {

void put_cstr(unsigned char* p, int off, int width, std::string_view text)
{
    le::put_text(p, off, width, text.substr(0, static_cast<std::size_t>(width - 1)));
}

int clamp_count(int count, int room) { return std::clamp(count, 0, room); }

std::string aux_path(const char* file_name) { return auxfiles_path(file_name); }

bool file_exists(const std::string& path) { return file_access(path.c_str(), 0) == 0; }

int open_update(const std::string& path)
{
    // The journal of a save of several files that was cut short stands for
    // them until it has been carried out: the files are read only after it.
    if (!active_save_for(path))
        settle_saved_file(path);
    return retry_open(path.c_str(), OPEN_UPDATE);
}

void report_failure(MsgStyle style, const char* routine, const char* what, const std::string& path)
{
    const std::string reason = file_error_text(last_file_error());
    if (style == MsgStyle::StringTable) {
        show_stringmsg_file(MSG_OPEN_FILE, routine, path, reason);
        return;
    }
    std::string text = std::string("ERROR(") + routine + "): Could not " + what + " file." + file_and_reason(path, reason);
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

void report_read_failure(const char* routine, const std::string& path, const char* consequence)
{
    std::string text = std::string("ERROR(") + routine + "): " + path + " could not be read (" +
                       file_error_text(last_file_error()) + "); " + consequence;
    show_message(text.c_str());
}

bool is_rewrite_temp_name(std::string_view name, std::string_view prefix)
{
    // "<prefix><1 to 4 hexadecimal digits>.TMP", as GetTempFileNameA makes them.
    prefix = prefix.substr(0, 3);
    if (prefix.empty() || name.size() < prefix.size() + 5 || name.size() > prefix.size() + 8 ||
        !iequals(name.substr(0, prefix.size()), prefix) || !iequals(name.substr(name.size() - 4), ".TMP"))
        return false;
    for (char c : name.substr(prefix.size(), name.size() - prefix.size() - 4))
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

void clear_stale_rewrite_temps(const std::string& dir, const char* prefix)
{
    const std::time_t now = std::time(nullptr);
    for (const std::string& name : list_dir_files(dir)) {
        if (!is_rewrite_temp_name(name, prefix))
            continue;
        std::string path = path_join(dir, name);
        struct stat st;
        if (sysfile::stat(path, &st) == 0 && S_ISREG(st.st_mode) && now - st.st_mtime >= STALE_TEMP_SECONDS)
            retry_remove(path.c_str());
    }
}

bool rewrite_file(const std::string& target, const char* prefix, bool version_hdr,
                  const std::function<bool(int handle)>& body, const RewriteMessages& messages)
{
    // Counted once it is over, whichever way it ends.
    struct Counted {
        ~Counted() { note_material_write(); }
    } counted;
    std::string dir = path_dir(target);
    clear_stale_rewrite_temps(dir, prefix);
    // The new content goes through a save of the directory (or joins the
    // one that is active for it): the target is there, old or new, at
    // every moment, and keeps its permissions.
    SaveScope save(dir);
    const std::string temp = save.begin_file(target);
    save.replace_even_if_same(target);
    int handle = retry_open(temp.c_str(), OPEN_CREATE, OPEN_PERMISSION);
    if (handle < 0) {
        save.end_file(target, false);
        save.finish();
        report_failure(messages.style, messages.creator, messages.verb, target);
        return false;
    }
    bool written = (!version_hdr || put_file_version(handle) == 1) && body(handle);
    bool closed = close_handle(handle);
    save.end_file(target, written && closed);
    if (!written) {
        save.finish();
        report_write_failure(messages.creator);
        return false;
    }
    if (!closed) {
        save.finish();
        report_failure(messages.style, messages.closer, "close", target);
        return false;
    }
    if (!save.finish()) {
        report_write_failure(messages.creator);
        return false;
    }
    return true;
}

bool save_catalogues(const char* routine, std::initializer_list<std::function<bool()>> writes)
{
    SaveTransaction save(path_dir(aux_path("ITEM.M73")));
    bool written = true;
    {
        ActiveSave active(save);
        for (const auto& write : writes) {
            if (!write()) {
                written = false;
                break;
            }
        }
    }
    if (!written)
        return false;  // reported by the writer; nothing was put in place
    const bool committed = !save.failed() && save.commit();
    // The kept copies of records are read again from the files now in place.
    note_material_write();
    if (committed)
        return true;
    std::string text = std::string("ERROR(") + routine + (save.pending()
        ? "): Could not write the materials database completely; it is completed when it is next read."
        : "): Could not write the materials database; its files were left as they were.");
    show_message(text.c_str());
    return false;
}

}  // namespace matfile
