#include <cerrno>
#include <cstring>
#include <string>

#include "model/bytes.h"
#include "model/dirs.h"
#include "model/header.h"
#include "model/message.h"
#include "model/recfile.h"
#include "model/savefile.h"
#include "model/units.h"
#include "platform/paths.h"

namespace {

struct FixedHeader {
    const char* name;
    char show_name;
    std::uint8_t show_value;
    std::int32_t name_x, name_y, value_x, value_y;
};

const FixedHeader FIXED_HEADERS[] = {
    {"Cut List", 'N', 0, 10000, 1000, 9000, 7500},
    {nullptr, 'Y', 3, 3750, 14500, 1500, 14500},  // the total area: name by units
    {"Drawing Area:", 'N', 0, 0, 0, 0, 0},
    {"Detail Materials", 'Y', 3, 0, 0, 1000, 1000},
    {"PROJECT:", 'Y', 3, 11000, 19000, 9500, 19000},
    {"ADDRESS:", 'Y', 3, 11000, 19250, 9500, 19250},
    {"ARCHITECT:", 'Y', 3, 11000, 19500, 9500, 19500},
};

void write_count(int handle, int count)
{
    unsigned char w[2];
    le::put_i16(w, 0, static_cast<std::int16_t>(count));
    put_file_rec(handle, 0, 2, 0, w);
}

// Opens the project's header file and reads record n when the file holds
// records; the file stays open for the caller to close with h_cls.
bool read_project_rec(int n, HDR_REC& rec)
{
    if (h_opn(0) < 0)
        return false;
    if (h_count() == -1 || n < 0)
        return false;
    unsigned char buf[HDR_REC_SIZE];
    if (get_file_rec(h_handle(), n, HDR_REC_SIZE, HDR_FILE_HEADER, buf, RECOPT_HDR) != HDR_REC_SIZE)
        return false;
    rec = unpack_hdr_rec(buf);
    return true;
}

void copy_limited(char* dest, const char* src, std::size_t max_chars)
{
    std::size_t n = strnlen(src, max_chars);
    std::memcpy(dest, src, n);
    dest[n] = '\0';
}

}  // namespace

int h_crt_defaults()
{
    int result = 0;
    for (int i = 0; i < 7; ++i) {
        const FixedHeader& f = FIXED_HEADERS[i];
        HDR_REC r;
        r.index = static_cast<std::int16_t>(i);
        r.state = HDR_LIVE;
        const char* name = f.name ? f.name : (is_metric() ? "Total Area =" : "Total Square Feet =");
        copy_limited(r.name, name, 20);
        r.show_name.fill(f.show_name);
        r.show_value.fill(f.show_value);
        r.third_flag.fill('N');
        r.name_x.fill(f.name_x);
        r.name_y.fill(f.name_y);
        r.value_x.fill(f.value_x);
        r.value_y.fill(f.value_y);
        r.text_size.fill(9);
        unsigned char buf[HDR_REC_SIZE];
        pack_hdr_rec(r, buf);
        result = put_file_rec(h_handle(), i, HDR_REC_SIZE, HDR_FILE_HEADER, buf);
    }
    h_set_count(6);
    write_count(h_handle(), 6);
    return result;
}

int h_copy_defaults()
{
    int project = h_handle();
    int count = h_count();
    if (h_opn(1) < 0) {
        // The project file stays current, unchanged, for its caller's h_cls.
        h_set_current(project, count);
        return -1;
    }
    if (h_count() == -1)
        h_crt_defaults();
    int defaults = h_handle();
    unsigned char buf[HDR_REC_SIZE];
    for (int i = 0; get_file_rec(defaults, i, HDR_REC_SIZE, HDR_FILE_HEADER, buf) == HDR_REC_SIZE; ++i) {
        le::put_i16(buf, 0, static_cast<std::int16_t>(count + 1));
        put_file_rec(project, count + 1, HDR_REC_SIZE, HDR_FILE_HEADER, buf);
        ++count;
    }
    h_cls();
    // Make the project file current again.
    h_set_current(project, count);
    unsigned char w[2];
    le::put_i16(w, 0, static_cast<std::int16_t>(count));
    return put_file_rec(project, 0, 2, 0, w);
}

void create_project_hdrnotes()
{
    for (int n = 1; n <= 5; ++n) {
        std::string name = "HDRNOTE" + std::to_string(n) + ".TXT";
        std::string src = auxfiles_path(name);
        if (file_access(src.c_str(), 0) != 0) {
            // A note that is not there is not copied; one that cannot be
            // looked at is reported.
            if (errno != ENOENT && errno != ENOTDIR)
                show_message("ERROR(create_project_hdrnotes): Could not open source file.");
            continue;
        }
        std::string bytes;
        if (!read_whole_file(src, bytes)) {
            show_message("ERROR(create_project_hdrnotes): Could not open source file.");
            continue;
        }
        if (!save_whole_file(project_file_path(name), std::move(bytes))) {
            const std::string text = "ERROR(create_project_hdrnotes): Could not write " + name + ".";
            show_message(text.c_str());
        }
    }
}

int set_hdrflag(std::uint8_t* flag, int yes)
{
    if (flag)
        *flag = yes == 1 ? 3 : 0;
    return 1;
}

bool check_hdrflag(std::uint8_t flag, char other)
{
    if (flag == 3)
        return true;
    return flag != 0 && (other == 'Y' || other == 'y');
}

void h_get_value(int index, char* text)
{
    if (!text)
        return;
    text[0] = '\0';
    HDR_REC r;
    if (read_project_rec(index, r) && r.state == HDR_LIVE)
        copy_limited(text, r.value, 38);
    if (h_handle() >= 0)
        h_cls();
}

void h_get_name(int index, char* text)
{
    if (!text)
        return;
    text[0] = '\0';
    HDR_REC r;
    if (read_project_rec(index, r) && r.state == HDR_LIVE)
        copy_limited(text, r.name, 20);
    if (h_handle() >= 0)
        h_cls();
}

void h_put_value(int index, const char* text)
{
    HDR_REC r;
    if (read_project_rec(index, r) && r.state == HDR_LIVE) {
        copy_limited(r.value, text ? text : "", 38);
        unsigned char buf[HDR_REC_SIZE];
        pack_hdr_rec(r, buf);
        put_file_rec(h_handle(), index, HDR_REC_SIZE, HDR_FILE_HEADER, buf);
    }
    if (h_handle() >= 0)
        h_cls();
}

char* h_find_value(const char* name, char* text)
{
    if (!text)
        return text;
    text[0] = '\0';
    if (h_opn(0) < 0)
        return text;
    if (h_count() != -1) {
        unsigned char buf[HDR_REC_SIZE];
        for (int i = 4; get_file_rec(h_handle(), i, HDR_REC_SIZE, HDR_FILE_HEADER, buf, RECOPT_HDR) == HDR_REC_SIZE;
             ++i) {
            HDR_REC r = unpack_hdr_rec(buf);
            if (r.state == HDR_LIVE && r.name[0] && r.value[0] && iequals(r.name, name ? name : "")) {
                copy_limited(text, r.value, 38);
                break;
            }
        }
    }
    h_cls();
    return text;
}
