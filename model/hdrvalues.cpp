/*
 * Makes, reads and changes the header records of the project, and copies the default records and
 * note files into it. h_opn makes the project's file (0) or the defaults (1) current, h_handle and
 * h_count then speak of that file, and h_cls closes it; code that opens a second file must
 * therefore keep the first one's handle and count and set them again. The count is the highest
 * record index, with -1 for a file without records. h_put_values works differently: it changes an
 * image of the whole file in memory and saves it once.
 */
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "model/bytes.h"
#include "model/dirs.h"
#include "model/header.h"
#include "model/message.h"
#include "model/recfile.h"
#include "model/savefile.h"
#include "model/savetx.h"
#include "model/units.h"
#include "platform/paths.h"

namespace {

struct FixedHeader {
    const char* name;
    char show_name;
    std::uint8_t show_value;
    std::int32_t name_x, name_y, value_x, value_y;
};

// The row number becomes the record index, and h_find_value starts at record 4, so "PROJECT:" must
// stay the fifth row and rows 0 to 3 are outside that search.
const FixedHeader FIXED_HEADERS[] = {
    {"Cut List", 'N', 0, 10000, 1000, 9000, 7500},
    {nullptr, 'Y', 3, 3750, 14500, 1500, 14500},  // the total area: name by units
    {"Drawing Area:", 'N', 0, 0, 0, 0, 0},
    {"Detail Materials", 'Y', 3, 0, 0, 1000, 1000},
    {"PROJECT:", 'Y', 3, 11000, 19000, 9500, 19000},
    {"ADDRESS:", 'Y', 3, 11000, 19250, 9500, 19250},
    {"ARCHITECT:", 'Y', 3, 11000, 19500, 9500, 19500},
};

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

// dest must have room for max_chars + 1 bytes: 21 for a name, 39 for a value. Longer text is cut,
// and src needs no closing zero within max_chars.
void copy_limited(char* dest, const char* src, std::size_t max_chars)
{
    std::size_t n = strnlen(src, max_chars);
    std::memcpy(dest, src, n);
    dest[n] = '\0';
}

}  // namespace

int h_crt_defaults()
{
    int result = 1;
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
        if (h_put_rec(i, buf) != 1) {
            result = 0;
            break;
        }
    }
    // Seven records have the indices 0 to 6, and the count is the last index.
    h_set_count(6);
    return result;
}

int h_copy_defaults()
{
    // Opening the defaults replaces the current file, so the project's handle and count are kept
    // here to be set again later.
    int project = h_handle();
    int count = h_count();
    if (h_opn(1) < 0) {
        // The project file stays current, unchanged, for its caller's h_cls
        // (a file being made is not put in place without its records).
        h_set_current(project, count);
        h_write_failed();
        return -1;
    }
    bool ok = true;
    // A defaults file without records is first given the built-in ones, which are then copied like
    // any others.
    if (h_count() == -1)
        ok = h_crt_defaults() == 1;
    int defaults = h_handle();
    int defaults_count = h_count();
    // Every record of the defaults, or none: defaults that could not be
    // read whole leave the project's file as it was.
    std::vector<std::string> records;
    unsigned char buf[HDR_REC_SIZE];
    // The loop ends in the same way at the end of the file and at a failed read; only a change in
    // this number tells them apart.
    const unsigned failures = file_read_failures();
    for (int i = 0; ok && get_file_rec(defaults, i, HDR_REC_SIZE, HDR_FILE_HEADER, buf) == HDR_REC_SIZE; ++i)
        records.emplace_back(reinterpret_cast<const char*>(buf), HDR_REC_SIZE);
    ok = ok && file_read_failures() == failures;
    // h_cls closes whichever file is current, so the defaults are made current for it and the
    // project only afterwards.
    h_set_current(defaults, defaults_count);
    // h_cls stands first in the condition so that the file is closed even when ok is already
    // false.
    ok = h_cls() == 0 && ok;
    h_set_current(project, count);
    if (!ok) {
        h_write_failed();
        return -1;
    }
    for (std::string& r : records) {
        auto* rec = reinterpret_cast<unsigned char*>(r.data());
        // Each record is renumbered to follow the project's last one: from a count of -1 the first
        // becomes record 0, from 6 it becomes record 7.
        le::put_i16(rec, 0, static_cast<std::int16_t>(count + 1));
        if (h_put_rec(count + 1, rec) != 1)
            return -1;
        ++count;
    }
    h_set_count(count);
    return 1;
}

void create_project_hdrnotes()
{
    for (int n = 1; n <= 5; ++n) {
        std::string name = "HDRNOTE" + std::to_string(n) + ".TXT";
        std::string src = auxfiles_path(name);
        settle_saved_file(src);  // a save of the default notes cut short is completed first
        // Mode 0 asks only whether the file exists. errno is read straight after, before another
        // call can change it.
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
    // Only exactly 1 turns the flag on; another nonzero value, such as 2, clears it.
    if (flag)
        *flag = yes == 1 ? 3 : 0;
    return 1;
}

// 3 is on by itself and 0 is off. Any other value depends on the second flag: 1 with 'Y' is true,
// 1 with 'N' is false.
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
    // Emptied first, so a missing, unreadable or deleted record leaves the caller with "". The
    // buffer needs 39 bytes.
    text[0] = '\0';
    HDR_REC r;
    if (read_project_rec(index, r) && r.state == HDR_LIVE)
        copy_limited(text, r.value, 38);
    // read_project_rec can return false with the file already open, so closing depends on the
    // handle and not on its result.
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

int h_put_values(int first, const std::vector<std::string>& values)
{
    // Made with the defaults when missing.
    if (h_opn(0) < 0)
        return 0;
    if (h_count() == -1)
        h_copy_defaults();
    // The file is closed before its bytes are taken as a whole below.
    if (h_cls() != 0)
        return 0;
    // Within a save of the project directory the file made above is the
    // one that save holds.
    const std::string path = project_file_path("MULT.HDR");
    std::string bytes;
    SaveTransaction* joined = active_save_for(path);
    if (joined ? !joined->content(path_name(path), bytes) : !read_whole_file(path, bytes)) {
        note_read_failure(path);
        const std::string text = "ERROR(h_put_values): " + path + " could not be read; it was left as it is.";
        show_message(text.c_str());
        return 0;
    }
    for (std::size_t k = 0; k < values.size(); ++k) {
        // Values go to consecutive records: first = 5 with three values reaches records 5, 6 and
        // 7.
        const int index = first + static_cast<int>(k);
        unsigned char buf[HDR_REC_SIZE];
        // An index below 0 or past the last record is passed over, not added, and the function can
        // still return 1.
        if (index < 0 || get_image_rec(bytes, index, HDR_REC_SIZE, HDR_FILE_HEADER, buf) != HDR_REC_SIZE)
            continue;
        HDR_REC r = unpack_hdr_rec(buf);
        if (r.state != HDR_LIVE)
            continue;
        copy_limited(r.value, values[k].c_str(), 38);
        pack_hdr_rec(r, buf);
        put_image_rec(bytes, index, HDR_REC_SIZE, HDR_FILE_HEADER, buf);
    }
    if (save_whole_file(path, std::move(bytes)))
        return 1;
    const std::string text = "ERROR(h_put_values): Could not write " + path + "; the file is left as it was.";
    show_message(text.c_str());
    return 0;
}

// A null text is stored as an empty value.
int h_put_value(int index, const char* text) { return h_put_values(index, {std::string(text ? text : "")}); }

char* h_find_value(const char* name, char* text)
{
    if (!text)
        return text;
    text[0] = '\0';
    if (h_opn(0) < 0)
        return text;
    if (h_count() != -1) {
        unsigned char buf[HDR_REC_SIZE];
        // The search ends at the first index that gives no full record.
        for (int i = 4; get_file_rec(h_handle(), i, HDR_REC_SIZE, HDR_FILE_HEADER, buf, RECOPT_HDR) == HDR_REC_SIZE;
             ++i) {
            HDR_REC r = unpack_hdr_rec(buf);
            // An empty or null name finds nothing, since the record's name must not be empty. A
            // record with an empty value is passed over, so a later one of the same name can still
            // answer.
            if (r.state == HDR_LIVE && r.name[0] && r.value[0] && iequals(r.name, name ? name : "")) {
                copy_limited(text, r.value, 38);
                break;
            }
        }
    }
    h_cls();
    return text;
}
