#include "model/templates.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "model/bytes.h"
#include "model/dircopy.h"
#include "model/dirs.h"
#include "model/message.h"
#include "model/recfile.h"
#include "model/savetx.h"
#include "platform/controls.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/sysfile.h"

namespace {

// The names in the auxiliary-files folder matching pattern, in listing
// order (directories left out).
std::vector<std::string> aux_files(const char* pattern)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA data{};
    HANDLE find = FindFirstFileA(auxfiles_path(pattern).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.emplace_back(data.cFileName);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return names;
}

// The temporary file of a template being written ("<NAME>.VN$"); one this
// old was left by a program that was killed (no write takes that long; a
// younger one may be another running copy's in a shared folder).
constexpr const char* TEMP_ENDING = ".VN$";
constexpr long STALE_TEMP_SECONDS = 15 * 60;

std::string template_temp_path(const std::string& name) { return auxfiles_path(to_upper(name) + TEMP_ENDING); }

void clear_stale_template_temps()
{
    const std::time_t now = std::time(nullptr);
    for (const std::string& file : aux_files("*.VN$")) {
        std::string path = auxfiles_path(file);
        struct stat st;
        if (sysfile::stat(path, &st) == 0 && S_ISREG(st.st_mode) && now - st.st_mtime >= STALE_TEMP_SECONDS)
            retry_remove(path.c_str());
    }
}

std::string without_extension(const std::string& name)
{
    std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// The scale of an older template with a header, as a project's scale is
// read: 0 or not a number is 0.125, a negative one turned positive.
double old_template_scale(const std::string& bytes)
{
    double scale = le::get_f64(reinterpret_cast<const unsigned char*>(bytes.data()), INF_SCALE_OFFSET);
    if (scale == 0 || !std::isfinite(scale))
        return DEFAULT_PROJECT_SCALE;
    return std::fabs(scale);
}

// Converts one old template; true when its .VNI took its place.
bool convert_one(const std::string& name, OldInfKind kind)
{
    std::string bytes;
    if (!read_whole_file(auxfiles_path(name), bytes))
        return false;
    const int header = old_inf_header(kind);
    const int size = old_inf_size(kind);
    // A file without a whole record is not one of ours: leave it alone.
    if (bytes.size() < static_cast<std::size_t>(header + size))
        return false;
    const auto* old = reinterpret_cast<const unsigned char*>(bytes.data());
    INF_REC rec = convert_old_inf(kind, old + header);
    double scale = kind == OldInfKind::Inf ? DEFAULT_PROJECT_SCALE : old_template_scale(bytes);
    // The new file and the removal of the old one in one save: a failure
    // keeps the old template.
    SaveTransaction save(program_dirs().auxfiles_dir);
    save.put(without_extension(name) + ".VNI", inf_file_bytes(scale, rec));
    save.remove(name);
    return save.commit();
}

}  // namespace

int convert_old_templates()
{
    struct Pattern {
        const char* files;
        OldInfKind kind;
    };
    const Pattern patterns[] = {{"*.INF", OldInfKind::Inf}, {"*.CVI", OldInfKind::Cvi}, {"*.IFO", OldInfKind::Ifo}};
    int converted = 0;
    for (const Pattern& p : patterns)
        for (const std::string& name : aux_files(p.files))
            if (convert_one(name, p.kind))
                ++converted;
    return converted;
}

std::vector<std::string> template_names()
{
    convert_old_templates();
    clear_stale_template_temps();
    std::vector<std::string> names;
    for (const std::string& file : aux_files("*.VNI"))
        names.push_back(without_extension(file));
    return names;
}

void fill_template_list(HWND control, int is_combo, int select, const char* name)
{
    const UINT reset = is_combo ? CB_RESETCONTENT : LB_RESETCONTENT;
    const UINT add = is_combo ? CB_ADDSTRING : LB_ADDSTRING;
    const UINT find = is_combo ? CB_FINDSTRINGEXACT : LB_FINDSTRINGEXACT;
    const UINT set = is_combo ? CB_SETCURSEL : LB_SETCURSEL;
    SendMessageA(control, reset, 0, 0);
    for (const std::string& n : template_names())
        SendMessageA(control, add, 0, reinterpret_cast<LPARAM>(n.c_str()));
    if (!select)
        return;
    // Exact-string search ignores case.
    LRESULT at = SendMessageA(control, find, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name ? name : ""));
    SendMessageA(control, set, static_cast<WPARAM>(at < 0 ? 0 : at), 0);
}

int inf_differs(const INF_REC& a, const INF_REC& b)
{
    unsigned char ra[INF_REC_SIZE], rb[INF_REC_SIZE];
    pack_inf_rec(a, ra);
    pack_inf_rec(b, rb);
    // The dormer overhangs (f64 at 32 and 40) do not count.
    std::memset(ra + 32, 0, 16);
    std::memset(rb + 32, 0, 16);
    return std::memcmp(ra, rb, INF_REC_SIZE) != 0 ? 1 : 0;
}

std::string template_path(const std::string& name) { return auxfiles_path(to_upper(name) + ".VNI"); }

int open_template_file(const std::string& name, const char* routine, bool& missing)
{
    missing = false;
    if (!is_plain_file_name(name)) {
        show_stringmsg(MSG_OPEN_FILE, routine);
        return -1;
    }
    std::string path = template_path(name);
    int fd = retry_open(path.c_str(), OPEN_READ);
    if (fd >= 0)
        return fd;
    int error = last_file_error();
    if (error == ENOENT) {
        missing = true;
        return -1;
    }
    // Not known to be missing: never made anew over the user's template.
    std::string text = std::string("ERROR(") + routine + "): The template " + path + " could not be opened (" +
                       file_error_text(error) + "). It was left as it is.";
    show_message(text.c_str());
    return -1;
}

bool write_new_template(const std::string& name, const std::string& bytes)
{
    std::string temp = template_temp_path(name);
    int fd = retry_open(temp.c_str(), OPEN_CREATE | crt::O_EXACTNAME_);
    bool ok = fd >= 0 && write_all(fd, bytes) && flush_file(fd) == 0;
    if (fd >= 0)
        ok = retry_close(fd) == 0 && ok;
    // The rename never replaces a file: an existing template stays.
    ok = ok && retry_rename(temp.c_str(), template_path(name).c_str()) == 0;
    if (!ok) {
        int error = last_file_error();
        retry_remove(temp.c_str());
        errno = error;
        return false;
    }
    retry_sync_dir(program_dirs().auxfiles_dir.c_str());
    return true;
}

void ensure_default_template()
{
    std::error_code ec;
    (void)std::filesystem::symlink_status(template_path("DEFAULT"), ec);
    if (ec != std::errc::no_such_file_or_directory)
        return;
    int fd = crt_defaultinf("DEFAULT");
    if (fd >= 0)
        retry_close(fd);
}

int read_template_rec(const std::string& name, INF_REC& rec)
{
    bool missing = false;
    int fd = open_template_file(name, "read_template_rec", missing);
    if (fd < 0 && missing)
        fd = crt_defaultinf(name.c_str());
    if (fd < 0)
        return 0;
    unsigned char buf[INF_REC_SIZE];
    int got = get_file_rec(fd, 0, INF_REC_SIZE, INF_FILE_HEADER, buf);
    retry_close(fd);
    if (got != INF_REC_SIZE) {
        show_stringmsg(MSG_OPEN_FILE, "read_template_rec");
        return 0;
    }
    rec = unpack_inf_rec(buf);
    return 1;
}

int copy_template_file(const std::string& from, const std::string& to)
{
    std::string bytes;
    if (!is_plain_file_name(from) || !read_whole_file(template_path(from), bytes)) {
        show_message("ERROR(copy_template): Could not open source file.");
        return 0;
    }
    // Never over another template.
    if (!is_plain_file_name(to) || file_access(template_path(to).c_str(), 0) == 0) {
        show_stringmsg(MSG_OPEN_FILE, "copy_template");
        return 0;
    }
    if (!write_new_template(to, bytes)) {
        std::string text = "ERROR(copy_template): The template " + template_path(to) + " could not be written (" +
                           file_error_text(last_file_error()) + "). No copy was made.";
        show_message(text.c_str());
        return 0;
    }
    return 1;
}
