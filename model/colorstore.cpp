#include "model/colorstore.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "model/bytes.h"
#include "model/dirs.h"
#include "model/message.h"
#include "model/recfile.h"
#include "model/savetx.h"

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

int create_color(const char* path)
{
    g_color_fd = retry_open(path, OPEN_CREATE);
    if (g_color_fd < 0) {
        show_stringmsg(MSG_OPEN_FILE, "create_color");
        return -1;
    }
    int i = 0;
    for (const Scheme& s : STANDARD_SCHEMES) {
        COLOR_REC r;
        std::strncpy(r.name, s.name, COLOR_NAME_LEN - 1);
        r.red_high = s.rh;
        r.red_low = s.rl;
        r.green_high = s.gh;
        r.green_low = s.gl;
        r.blue_high = s.bh;
        r.blue_low = s.bl;
        unsigned char buf[COLOR_REC_SIZE];
        pack_color_rec(r, buf);
        if (put_file_rec(g_color_fd, i++, COLOR_REC_SIZE, 0, buf) != COLOR_REC_SIZE) {
            close_color();
            show_stringmsg(MSG_OPEN_FILE, "create_color");
            return -1;
        }
    }
    return g_color_fd;
}

int open_color(int create, int project)
{
    std::string path = project ? project_file_path("COLOR.PRJ") : auxfiles_path("COLOR.LST");
    settle_saved_file(path);  // written in place from here on
    if (create) {
        g_color_fd = retry_open(path.c_str(), OPEN_CREATE);
        if (g_color_fd < 0)
            show_stringmsg(MSG_OPEN_FILE, "open_color");
        return g_color_fd;
    }
    g_color_fd = retry_open(path.c_str(), OPEN_UPDATE);
    if (g_color_fd >= 0)
        return g_color_fd;
    // Only a missing file is made anew: one that is there but cannot be
    // opened is left as it is.
    if (errno != ENOENT) {
        note_read_failure(path);
        report_unopenable(path, "open_color");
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
    if (!have) {
        COLOR_REC def;
        std::strncpy(def.name, STANDARD_SCHEMES[0].name, COLOR_NAME_LEN - 1);
        def.red_high = STANDARD_SCHEMES[0].rh;
        def.red_low = STANDARD_SCHEMES[0].rl;
        def.green_high = STANDARD_SCHEMES[0].gh;
        def.green_low = STANDARD_SCHEMES[0].gl;
        def.blue_high = STANDARD_SCHEMES[0].bh;
        def.blue_low = STANDARD_SCHEMES[0].bl;
        pack_color_rec(def, buf);
    }
    g_color_fd = retry_open(path.c_str(), OPEN_CREATE);
    if (g_color_fd < 0) {
        show_stringmsg(MSG_OPEN_FILE, "open_color");
        return -1;
    }
    put_file_rec(g_color_fd, 0, COLOR_REC_SIZE, 0, buf);
    return g_color_fd;
}

int color_handle() { return g_color_fd; }

void close_color()
{
    if (g_color_fd >= 0)
        retry_close(g_color_fd);
    g_color_fd = -1;
}
