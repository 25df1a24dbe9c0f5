#include "model/header.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "model/bytes.h"
#include "model/dirs.h"
#include "model/message.h"
#include "model/recfile.h"
#include "model/savetx.h"

namespace {

int g_hdr_fd = -1;
int g_hdr_count = -1;

// Reads the first live record from position pos on. The index field is
// set to the position read, so a caller stepping on from it always moves
// forward even when a stored index is damaged.
int read_live_from(int pos, HDR_REC& rec)
{
    unsigned char buf[HDR_REC_SIZE];
    for (;; ++pos) {
        if (get_file_rec(g_hdr_fd, pos, HDR_REC_SIZE, HDR_FILE_HEADER, buf, RECOPT_HDR) != HDR_REC_SIZE)
            return -1;
        HDR_REC r = unpack_hdr_rec(buf);
        if (r.state == HDR_STALE)
            continue;
        r.index = static_cast<std::int16_t>(pos);
        rec = r;
        return 1;
    }
}

void put_chars(unsigned char* out, int off, const char* src, int width)
{
    std::memset(out + off, 0, static_cast<std::size_t>(width));
    std::memcpy(out + off, src, strnlen(src, static_cast<std::size_t>(width)));
}

void get_chars(const unsigned char* in, int off, char* dest, int width)
{
    std::memcpy(dest, in + off, static_cast<std::size_t>(width));
    dest[width] = '\0';
}

}  // namespace

void pack_hdr_rec(const HDR_REC& r, unsigned char* out)
{
    std::memset(out, 0, HDR_REC_SIZE);
    le::put_i16(out, 0, r.index);
    out[2] = static_cast<unsigned char>(r.state);
    put_chars(out, 3, r.name, 20);
    put_chars(out, 23, r.value, 38);
    for (int i = 0; i < 5; ++i) {
        std::size_t k = static_cast<std::size_t>(i);
        out[61 + i] = static_cast<unsigned char>(r.show_name[k]);
        out[66 + i] = r.show_value[k];
        out[71 + i] = static_cast<unsigned char>(r.third_flag[k]);
        le::put_i32(out, 76 + 4 * i, r.name_x[k]);
        le::put_i32(out, 96 + 4 * i, r.name_y[k]);
        le::put_i32(out, 116 + 4 * i, r.value_x[k]);
        le::put_i32(out, 136 + 4 * i, r.value_y[k]);
        le::put_i32(out, 156 + 4 * i, r.angle[k]);
        le::put_i32(out, 176 + 4 * i, r.text_size[k]);
        le::put_i32(out, 196 + 4 * i, r.reserved1[k]);
        le::put_i32(out, 216 + 4 * i, r.reserved2[k]);
        put_chars(out, 236 + 32 * i, r.font[k].data(), 32);
    }
    std::memcpy(out + 396, r.reserved3.data(), r.reserved3.size());
}

HDR_REC unpack_hdr_rec(const unsigned char* in)
{
    HDR_REC r;
    r.index = le::get_i16(in, 0);
    r.state = static_cast<char>(in[2]);
    get_chars(in, 3, r.name, 20);
    get_chars(in, 23, r.value, 38);
    for (int i = 0; i < 5; ++i) {
        std::size_t k = static_cast<std::size_t>(i);
        r.show_name[k] = static_cast<char>(in[61 + i]);
        r.show_value[k] = in[66 + i];
        r.third_flag[k] = static_cast<char>(in[71 + i]);
        r.name_x[k] = le::get_i32(in, 76 + 4 * i);
        r.name_y[k] = le::get_i32(in, 96 + 4 * i);
        r.value_x[k] = le::get_i32(in, 116 + 4 * i);
        r.value_y[k] = le::get_i32(in, 136 + 4 * i);
        r.angle[k] = le::get_i32(in, 156 + 4 * i);
        r.text_size[k] = le::get_i32(in, 176 + 4 * i);
        r.reserved1[k] = le::get_i32(in, 196 + 4 * i);
        r.reserved2[k] = le::get_i32(in, 216 + 4 * i);
        get_chars(in, 236 + 32 * i, r.font[k].data(), 32);
    }
    std::memcpy(r.reserved3.data(), in + 396, r.reserved3.size());
    return r;
}

int h_opn(int defaults)
{
    std::string path = defaults ? auxfiles_path("DEFMULT.HDR") : project_file_path("MULT.HDR");
    settle_saved_file(path);  // written in place from here on
    g_hdr_fd = retry_open(path.c_str(), OPEN_UPDATE);
    if (g_hdr_fd < 0) {
        // Only a missing file is made anew: one that is there but cannot
        // be opened is left as it is.
        if (errno != ENOENT) {
            note_read_failure(path);
            report_unopenable(path, "h_opn");
            return -1;
        }
        return h_crt(path.c_str());
    }
    unsigned char w[2];
    g_hdr_count = get_file_rec(g_hdr_fd, 0, 2, 0, w) == 2 ? le::get_i16(w, 0) : -1;
    return g_hdr_fd;
}

int h_crt(const char* path)
{
    g_hdr_count = -1;
    g_hdr_fd = retry_open(path, OPEN_CREATE);
    if (g_hdr_fd < 0) {
        show_stringmsg(MSG_OPEN_FILE, "h_crt");
        return -1;
    }
    unsigned char w[2];
    le::put_i16(w, 0, -1);
    put_file_rec(g_hdr_fd, 0, 2, 0, w);
    return g_hdr_fd;
}

int h_first_rec(HDR_REC& rec) { return read_live_from(0, rec); }

int h_next_rec(HDR_REC& rec)
{
    if (g_hdr_fd < 0 || rec.index < -1)
        return -1;
    return read_live_from(rec.index + 1, rec);
}

int h_cls()
{
    if (g_hdr_fd < 0)
        return -1;
    unsigned char w[2];
    le::put_i16(w, 0, static_cast<std::int16_t>(g_hdr_count));
    const std::string path = handle_path(g_hdr_fd);
    bool ok = put_file_rec(g_hdr_fd, 0, 2, 0, w) == 2;
    ok = retry_close(g_hdr_fd) == 0 && ok;
    g_hdr_fd = -1;
    if (!ok) {
        show_stringmsg_file(MSG_OPEN_FILE, "h_cls", path, file_error_text(last_file_error()));
        return -1;
    }
    return 0;
}

int h_handle() { return g_hdr_fd; }
int h_count() { return g_hdr_count; }
void h_set_count(int count) { g_hdr_count = count; }

int h_stale_after(int written)
{
    unsigned char buf[HDR_REC_SIZE];
    int ok = 1;
    HDR_REC rec;
    rec.index = static_cast<std::int16_t>(written - 1);
    while (h_next_rec(rec) == 1) {
        rec.state = HDR_STALE;
        pack_hdr_rec(rec, buf);
        if (put_file_rec(g_hdr_fd, rec.index, HDR_REC_SIZE, HDR_FILE_HEADER, buf) != HDR_REC_SIZE) {
            ok = 0;
            break;
        }
    }
    g_hdr_count = written;
    return ok;
}

void h_set_current(int handle, int count)
{
    g_hdr_fd = handle;
    g_hdr_count = count;
}
