#include "model/header.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "model/bytes.h"
#include "model/dirs.h"
#include "model/message.h"
#include "model/recfile.h"
#include "model/savetx.h"
#include "platform/paths.h"

namespace {

int g_hdr_fd = -1;
int g_hdr_count = -1;

// What the store knows of each open header file: the count word it holds,
// and for a file written anew the save that puts it in place at h_cls.
struct HeaderFile {
    int count_in_file = -1;
    std::unique_ptr<SaveScope> save;
    std::string path;
    bool write_failed = false;
};
std::map<int, HeaderFile>& header_files()
{
    static std::map<int, HeaderFile> files;
    return files;
}

std::string count_bytes(int count)
{
    unsigned char w[2];
    le::put_i16(w, 0, static_cast<std::int16_t>(count));
    return std::string(reinterpret_cast<const char*>(w), 2);
}

// Opens the temporary file of a save of path holding bytes, as the open
// header file; -1 when it cannot be made.
int open_new_file(const std::string& path, const std::string& bytes)
{
    HeaderFile f;
    f.save = std::make_unique<SaveScope>(path_dir(path));
    f.path = path;
    const std::string temp = f.save->begin_file(path);
    const int fd = retry_open(temp.c_str(), OPEN_CREATE | crt::O_EXACTNAME_, OPEN_PERMISSION);
    if (fd < 0) {
        f.save->end_file(path, false);
        f.save->finish();
        return -1;
    }
    // Read and written as the header file itself: its failures name it.
    name_handle(fd, path);
    f.write_failed = !write_all(fd, bytes);
    f.count_in_file = bytes.size() >= 2 ? le::get_i16(reinterpret_cast<const unsigned char*>(bytes.data()), 0) : -1;
    header_files()[fd] = std::move(f);
    return fd;
}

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

namespace {

std::string header_path(int defaults)
{
    return defaults ? auxfiles_path("DEFMULT.HDR") : project_file_path("MULT.HDR");
}

}  // namespace

int h_opn(int defaults)
{
    std::string path = header_path(defaults);
    settle_saved_file(path);  // written in place from here on
    g_hdr_fd = retry_open(path.c_str(), OPEN_UPDATE);
    if (g_hdr_fd < 0) {
        // Only a missing file is made anew: one that is there but cannot
        // be opened is left as it is.
        if (errno != ENOENT) {
            note_read_failure(path);
            report_unopenable(path, "h_opn", last_file_error());
            return -1;
        }
        return h_crt(path.c_str());
    }
    unsigned char w[2];
    const unsigned reads = file_read_failures();
    g_hdr_count = get_file_rec(g_hdr_fd, 0, 2, 0, w) == 2 ? le::get_i16(w, 0) : -1;
    if (file_read_failures() != reads) {
        // A count word that could not be read is not taken for a new file's
        // (whose records the defaults would be written over).
        const std::string reason = file_error_text(last_file_error());
        retry_close(g_hdr_fd);
        g_hdr_fd = -1;
        show_message(("ERROR(h_opn): " + path + " could not be read (" + reason + "); it was left as it is.").c_str());
        return -1;
    }
    HeaderFile f;
    f.count_in_file = g_hdr_count;
    header_files()[g_hdr_fd] = std::move(f);
    return g_hdr_fd;
}

int h_opn_rewrite(int defaults)
{
    std::string path = header_path(defaults);
    settle_saved_file(path);
    std::string bytes;
    bool missing = false;
    if (!read_whole_file(path, bytes, &missing)) {
        if (missing)
            return h_crt(path.c_str());
        note_read_failure(path);
        report_unopenable(path, "h_opn", last_file_error());
        return -1;
    }
    if (bytes.size() < 2)
        bytes = count_bytes(-1);
    g_hdr_fd = open_new_file(path, bytes);
    if (g_hdr_fd < 0) {
        show_stringmsg(MSG_OPEN_FILE, "h_opn");
        return -1;
    }
    g_hdr_count = header_files()[g_hdr_fd].count_in_file;
    return g_hdr_fd;
}

int h_crt(const char* path)
{
    g_hdr_count = -1;
    g_hdr_fd = open_new_file(path, count_bytes(-1));
    if (g_hdr_fd < 0) {
        show_stringmsg(MSG_OPEN_FILE, "h_crt");
        return -1;
    }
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
    HeaderFile f;
    if (auto it = header_files().find(g_hdr_fd); it != header_files().end()) {
        f = std::move(it->second);
        header_files().erase(it);
    }
    // The count word is written when it changed (a file only read is
    // left untouched).
    const std::string path = handle_path(g_hdr_fd);
    bool ok = true;
    if (f.save || g_hdr_count != f.count_in_file)
        ok = put_file_rec(g_hdr_fd, 0, 2, 0, count_bytes(g_hdr_count).data()) == 2;
    ok = retry_close(g_hdr_fd) == 0 && ok;
    g_hdr_fd = -1;
    if (f.save) {
        // A file written anew takes its place only whole.
        f.save->end_file(f.path, ok && !f.write_failed);
        ok = f.save->finish();
    }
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
    // A record that could not be read is not taken for the end.
    const unsigned failures = file_read_failures();
    HDR_REC rec;
    rec.index = static_cast<std::int16_t>(written - 1);
    while (h_next_rec(rec) == 1) {
        rec.state = HDR_STALE;
        pack_hdr_rec(rec, buf);
        if (h_put_rec(rec.index, buf) != 1) {
            ok = 0;
            break;
        }
    }
    if (file_read_failures() != failures) {
        h_write_failed();
        ok = 0;
    }
    g_hdr_count = written;
    return ok;
}

int h_put_rec(int index, const unsigned char* record)
{
    if (put_file_rec(g_hdr_fd, index, HDR_REC_SIZE, HDR_FILE_HEADER, record) == HDR_REC_SIZE)
        return 1;
    h_write_failed();
    return 0;
}

void h_write_failed()
{
    if (auto it = header_files().find(g_hdr_fd); it != header_files().end())
        it->second.write_failed = true;
}

void h_set_current(int handle, int count)
{
    g_hdr_fd = handle;
    g_hdr_count = count;
}
