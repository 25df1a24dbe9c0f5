#include "model/templates.h"

#include <cmath>
#include <cstring>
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
    int fd = is_plain_file_name(name) ? retry_open(template_path(name).c_str(), OPEN_UPDATE) : -1;
    if (fd < 0)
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
    int source = is_plain_file_name(from) ? retry_open(template_path(from).c_str(), OPEN_UPDATE) : -1;
    if (source < 0) {
        show_message("ERROR(copy_template): Could not open source file.");
        return 0;
    }
    // The target is new: copying never writes over another template.
    int target = is_plain_file_name(to) ? retry_open(template_path(to).c_str(), OPEN_CREATE_NEW) : -1;
    if (target < 0) {
        retry_close(source);
        show_stringmsg(MSG_OPEN_FILE, "copy_template");
        return 0;
    }
    int ok = copy_file_handles(source, target) == 0;
    retry_close(source);
    if (retry_close(target) != 0)
        ok = 0;
    if (!ok) {
        retry_remove(template_path(to).c_str());
        show_stringmsg(MSG_OPEN_FILE, "copy_template");
    }
    return ok ? 1 : 0;
}
