#include "model/colorstore.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/bytes.h"
#include "model/dirs.h"
#include "model/message.h"
#include "model/recfile.h"
#include "model/savefile.h"
#include "model/savetx.h"
#include "platform/paths.h"

namespace {

int g_color_fd = -1;

struct Scheme {
    const char* name;
    std::int16_t rh, rl, gh, gl, bh, bl;
};

const Scheme STANDARD_SCHEMES[] = {
    {"Default Color", 100, 30, 120, 50, 200, 130},
    {"Gray Scale", 255, 100, 255, 100, 255, 100},
    {"Red", 250, 100, 100, 50, 100, 50},
    {"Blue", 150, 50, 150, 50, 250, 100},
    {"Green", 0, 0, 200, 100, 100, 0},
    {"Burnished Copper", 200, 100, 150, 50, 100, 0},
    {"Aged Copper", 0, 0, 230, 130, 220, 120},
};

}  // namespace

void pack_color_rec(const COLOR_REC& r, unsigned char* out)
{
    std::memset(out, 0, COLOR_REC_SIZE);
    std::memcpy(out, r.name, strnlen(r.name, COLOR_NAME_LEN - 1));
    le::put_i16(out, 31, r.red_high);
    le::put_i16(out, 33, r.red_low);
    le::put_i16(out, 35, r.green_high);
    le::put_i16(out, 37, r.green_low);
    le::put_i16(out, 39, r.blue_high);
    le::put_i16(out, 41, r.blue_low);
}

COLOR_REC unpack_color_rec(const unsigned char* in)
{
    COLOR_REC r;
    std::memcpy(r.name, in, COLOR_NAME_LEN);
    r.name[COLOR_NAME_LEN - 1] = '\0';
    r.red_high = le::get_i16(in, 31);
    r.red_low = le::get_i16(in, 33);
    r.green_high = le::get_i16(in, 35);
    r.green_low = le::get_i16(in, 37);
    r.blue_high = le::get_i16(in, 39);
    r.blue_low = le::get_i16(in, 41);
    return r;
}

namespace {

COLOR_REC standard_scheme(const Scheme& s)
{
    COLOR_REC r;
    std::strncpy(r.name, s.name, COLOR_NAME_LEN - 1);
    r.red_high = s.rh;
    r.red_low = s.rl;
    r.green_high = s.gh;
    r.green_low = s.gl;
    r.blue_high = s.bh;
    r.blue_low = s.bl;
    return r;
}

// A colour file written anew: its content goes to the temporary file of a
// save and takes the file's place when it is closed, whole (the old file
// stays until then, and after any failure).
struct NewColorFile {
    std::unique_ptr<SaveScope> save;
    std::string path;
    bool write_failed = false;
};
std::optional<NewColorFile> g_new_file;

// Opens the temporary file of a new colour file at path; -1 when it
// cannot be made.
int open_new_file(const std::string& path)
{
    close_color();
    NewColorFile f;
    f.save = std::make_unique<SaveScope>(path_dir(path));
    f.path = path;
    const std::string temp = f.save->begin_file(path);
    g_color_fd = retry_open(temp.c_str(), OPEN_CREATE | crt::O_EXACTNAME_, OPEN_PERMISSION);
    if (g_color_fd < 0) {
        f.save->end_file(path, false);
        f.save->finish();
        return -1;
    }
    g_new_file = std::move(f);
    return g_color_fd;
}

// Makes bytes the whole content of the colour file at path and opens it
// as the colour file; -1 after message 504 of the routine.
int make_and_open(const std::string& path, std::string bytes, const char* routine)
{
    if (!save_whole_file(path, std::move(bytes))) {
        show_stringmsg(MSG_OPEN_FILE, routine);
        return -1;
    }
    g_color_fd = retry_open(path.c_str(), OPEN_UPDATE);
    if (g_color_fd < 0)
        show_stringmsg(MSG_OPEN_FILE, routine);
    return g_color_fd;
}

std::string record_bytes(const COLOR_REC& rec)
{
    unsigned char buf[COLOR_REC_SIZE];
    pack_color_rec(rec, buf);
    return std::string(reinterpret_cast<const char*>(buf), COLOR_REC_SIZE);
}

}  // namespace

int create_color(const char* path)
{
    close_color();
    std::string bytes;
    for (const Scheme& s : STANDARD_SCHEMES)
        bytes += record_bytes(standard_scheme(s));
    return make_and_open(path, std::move(bytes), "create_color");
}

int open_color(int create, int project)
{
    close_color();
    std::string path = project ? project_file_path("COLOR.PRJ") : auxfiles_path("COLOR.LST");
    if (create) {
        if (open_new_file(path) < 0)
            show_stringmsg(MSG_OPEN_FILE, "open_color");
        return g_color_fd;
    }
    settle_saved_file(path);  // the file in place is the one read
    g_color_fd = retry_open(path.c_str(), OPEN_UPDATE);
    if (g_color_fd >= 0)
        return g_color_fd;
    // Only a missing file is made anew: one that is there but cannot be
    // opened is left as it is.
    if (errno != ENOENT) {
        note_read_failure(path);
        report_unopenable(path, "open_color", last_file_error());
        return -1;
    }
    if (!project)
        return create_color(path.c_str());
    // The project's scheme starts as the first scheme of COLOR.LST.
    unsigned char buf[COLOR_REC_SIZE];
    if (open_color(0, 0) < 0)
        return -1;
    bool have = get_file_rec(g_color_fd, 0, COLOR_REC_SIZE, 0, buf) == COLOR_REC_SIZE;
    close_color();
    std::string bytes = have ? std::string(reinterpret_cast<const char*>(buf), COLOR_REC_SIZE)
                             : record_bytes(standard_scheme(STANDARD_SCHEMES[0]));
    return make_and_open(path, std::move(bytes), "open_color");
}

int put_color_rec(int index, const COLOR_REC& rec)
{
    unsigned char buf[COLOR_REC_SIZE];
    pack_color_rec(rec, buf);
    const bool ok = put_file_rec(g_color_fd, index, COLOR_REC_SIZE, 0, buf) == COLOR_REC_SIZE;
    if (!ok && g_new_file)
        g_new_file->write_failed = true;
    return ok ? 1 : 0;
}

int color_handle() { return g_color_fd; }

int close_color()
{
    const bool closed = g_color_fd < 0 || retry_close(g_color_fd) == 0;
    g_color_fd = -1;
    if (!g_new_file)
        return closed ? 1 : 0;
    NewColorFile f = std::move(*g_new_file);
    g_new_file.reset();
    f.save->end_file(f.path, closed && !f.write_failed);
    return f.save->finish() ? 1 : 0;
}

int write_color_schemes(const std::vector<COLOR_REC>* schemes, const COLOR_REC& project_scheme)
{
    // Writes one file anew; false when it was left as it was.
    auto write = [](int project, const std::vector<COLOR_REC>& recs) {
        if (open_color(1, project) < 0)
            return false;
        bool ok = true;
        for (std::size_t i = 0; i < recs.size() && ok; ++i)
            ok = put_color_rec(static_cast<int>(i), recs[i]) == 1;
        return close_color() == 1 && ok;
    };
    // COLOR.LST and the project's COLOR.PRJ are one save: both new, or
    // both as they were, also after a crash at any moment.
    const std::string list = auxfiles_path("COLOR.LST");
    const std::string project = project_file_path("COLOR.PRJ");
    std::vector<std::string> dirs;
    if (schemes)
        dirs.push_back(path_dir(list));
    dirs.push_back(path_dir(project));
    const FilesSaved result = save_files_together(
        dirs, [&] { return (!schemes || write(0, *schemes)) && write(1, {project_scheme}); });
    if (result.saved)
        return 1;
    const std::string files = schemes ? list + " and " + project : project;
    const std::string text =
        result.pending ? "The color schemes could not be saved completely (" + result.reason + "): " + files +
                             (schemes ? " are" : " is") + " completed the next time " + (schemes ? "they are" : "it is") +
                             " read."
                       : "The color schemes could not be saved (" + result.reason + "): " + files +
                             (schemes ? " were" : " was") + " left as " + (schemes ? "they were." : "it was.");
    show_message(text.c_str());
    return 0;
}
