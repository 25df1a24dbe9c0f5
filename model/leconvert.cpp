#include "model/leconvert.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "model/bytes.h"
#include "model/dircopy.h"
#include "model/dirs.h"
#include "model/message.h"
#include "model/recfile.h"
#include "model/savetx.h"
#include "platform/paths.h"

namespace {

using Bytes = std::vector<unsigned char>;

// An open file handle closed when it goes out of scope.
class Handle {
public:
    explicit Handle(int fd) : fd_(fd) {}
    ~Handle() { close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    int get() const { return fd_; }
    int close()
    {
        int r = fd_ >= 0 ? retry_close(fd_) : 0;
        fd_ = -1;
        return r;
    }

private:
    int fd_;
};

// Set when a read of the file being converted failed (not at its end).
bool read_failed = false;

// Reads count bytes at offset; the number read (0 when none, fewer at the
// end of the file). A failed read counts as none and sets read_failed.
int read_at(int fd, long offset, unsigned char* out, int count)
{
    int n = -1;
    if (retry_lseek(fd, offset, crt::SEEK_SET_) != -1)
        n = retry_read(fd, out, static_cast<unsigned>(count));
    if (n < 0) {
        read_failed = true;
        return 0;
    }
    return n;
}

bool write_at(int fd, long offset, const unsigned char* data, int count)
{
    if (retry_lseek(fd, offset, crt::SEEK_SET_) == -1)
        return false;
    return retry_write(fd, data, static_cast<unsigned>(count)) == count;
}

// Copies a NUL-ended text of at most old_width bytes into a field of
// new_width bytes (cut to leave room for its NUL).
void copy_text(const unsigned char* in, int old_off, int old_width, unsigned char* out, int new_off, int new_width)
{
    std::string text = le::get_text(in, old_off, old_width);
    if (static_cast<int>(text.size()) >= new_width)
        text.resize(static_cast<std::size_t>(new_width - 1));
    le::put_text(out, new_off, new_width, text);
}

void copy_f64(const unsigned char* in, int old_off, unsigned char* out, int new_off)
{
    std::memcpy(out + new_off, in + old_off, 8);
}
void copy_f32(const unsigned char* in, int old_off, unsigned char* out, int new_off)
{
    std::memcpy(out + new_off, in + old_off, 4);
}
void copy_i16(const unsigned char* in, int old_off, unsigned char* out, int new_off)
{
    std::memcpy(out + new_off, in + old_off, 2);
}

// How one file is converted: the record layouts and the two conversions.
struct Converter {
    const char* routine;  // "shpfile", "secfile", ...
    int old_header;
    int old_size;
    int new_header;
    int new_size;
    // Writes the new header from the old file; false when a write failed.
    std::function<bool(int old_fd, int new_fd)> header;
    std::function<void(int index, const unsigned char* in, unsigned char* out)> record;
    // The extension of the converted file ("" keeps the old one).
    const char* new_extension = "";
    // False when the old layout could not be told (its file unreadable).
    bool known = true;
};

void report(const Converter& c, const char* what)
{
    std::string text = std::string("ERROR(convertvnle_convert_") + c.routine + "): Could not " + what + " file.";
    show_message(text.c_str());
}

std::string with_extension(const std::string& path, const char* ext)
{
    return path.substr(0, path.size() >= 4 ? path.size() - 4 : 0) + ext;
}

// Converts the file at path into the temporary file tem; 1 when every
// byte was written and the file closed. The old file is not touched.
int convert_to_temp(const std::string& path, const std::string& tem, const Converter& c)
{
    Handle in(retry_open(path.c_str(), OPEN_READ));
    if (in.get() < 0) {
        report(c, "open");
        return 0;
    }
    Handle out(retry_open(tem.c_str(), OPEN_CREATE | crt::O_EXACTNAME_, OPEN_PERMISSION));
    if (out.get() < 0) {
        report(c, "create");
        return 0;
    }
    read_failed = false;
    bool ok = c.header(in.get(), out.get());
    Bytes old_rec(static_cast<std::size_t>(c.old_size));
    Bytes new_rec(static_cast<std::size_t>(c.new_size));
    // Records up to the end of the file (a last one cut short is not one).
    for (int i = 0; ok && !read_failed; ++i) {
        long offset = static_cast<long>(c.old_header) + static_cast<long>(i) * c.old_size;
        if (read_at(in.get(), offset, old_rec.data(), c.old_size) != c.old_size)
            break;
        std::fill(new_rec.begin(), new_rec.end(), 0);
        c.record(i, old_rec.data(), new_rec.data());
        ok = put_file_rec(out.get(), i, c.new_size, c.new_header, new_rec.data()) == c.new_size;
    }
    in.close();
    ok = out.close() == 0 && ok;
    if (read_failed) {
        // Never a shorter file for one that could not be read whole.
        report(c, "read");
        return 0;
    }
    if (!ok) {
        report(c, "write");
        return 0;
    }
    return 1;
}

// Converts dir/name as part of the save the scope works in: the converted
// file replaces the old one (under the new extension when one is given,
// the old name then going) when the save commits.
int convert_into(SaveScope& scope, const std::string& dir, const std::string& name, const Converter& c)
{
    std::string path = path_join(dir, name);
    std::string final_path = *c.new_extension ? with_extension(path, c.new_extension) : path;
    if (!c.known) {
        report(c, "open");
        return 0;
    }
    std::string tem = scope.begin_file(final_path);
    int ok = convert_to_temp(path, tem, c);
    scope.end_file(final_path, ok == 1);
    if (ok && final_path != path)
        scope.remove_file(path);
    return ok;
}

// Converts dir/name in place; 1 on success, on failure the old file stays.
// Within a conversion of the whole project the file joins its save.
int convert_file(const std::string& dir, const std::string& name, const Converter& c)
{
    SaveScope scope(dir);
    if (!convert_into(scope, dir, name, c))
        return 0;
    if (!scope.finish()) {
        report(c, "write");
        return 0;
    }
    return 1;
}

// Copies the first count bytes of the old file, when they can be read.
std::function<bool(int, int)> copy_header(int count)
{
    return [count](int in, int out) {
        unsigned char bytes[8] = {};
        if (read_at(in, 0, bytes, count) != count)
            return true;
        return write_at(out, 0, bytes, count);
    };
}

bool no_header(int, int) { return true; }

void version_words(unsigned char* out)
{
    le::put_i16(out, 0, VERSION_HDR_FIRST);
    le::put_i16(out, 2, VERSION_HDR_SECOND);
}

Converter shp_converter()
{
    Converter c{"shpfile", 58, 48, 50, 58, nullptr, nullptr};
    c.header = [](int in, int out) {
        unsigned char old_hdr[58] = {};
        int n = read_at(in, 0, old_hdr, 58);
        unsigned char words[4];
        version_words(words);
        bool ok = write_at(out, 0, words, 4);
        // Each corner: x, y and the 4-byte value; one not read stays unwritten.
        for (int k = 0; k < 2; ++k) {
            int old_off = 4 + 24 * k;
            if (n >= old_off + 20)
                ok = write_at(out, 4 + 20 * k, old_hdr + old_off, 20) && ok;
        }
        if (n >= 58)
            ok = write_at(out, 44, old_hdr + 52, 6) && ok;
        return ok;
    };
    c.record = [](int, const unsigned char* in, unsigned char* out) {
        copy_i16(in, 0, out, 0);
        copy_f64(in, 8, out, 2);
        copy_f64(in, 16, out, 10);
        copy_f64(in, 24, out, 18);
        copy_f64(in, 32, out, 26);
        le::put_f64(out, 34, 0.0);
        le::put_f64(out, 42, 0.0);
        le::put_i16(out, 50, 1);
        le::put_i16(out, 52, 0);
        copy_i16(in, 40, out, 54);
        copy_i16(in, 42, out, 56);
    };
    return c;
}

Converter sec_converter()
{
    Converter c{"secfile", 2, 96, 2, 88, copy_header(4), nullptr};
    c.record = [](int, const unsigned char* in, unsigned char* out) {
        std::memcpy(out, in, 8);  // number, info index, next sibling, first child
        for (int k = 0; k < 4; ++k)
            copy_f64(in, 16 + 8 * k, out, 8 + 8 * k);
        std::int16_t kind = le::get_i16(in, 8);
        out[40] = static_cast<unsigned char>(kind >= 1 && kind <= 7 ? '0' + kind : '0');
        out[41] = in[48];
        copy_text(in, 49, 21, out, 42, 21);
        copy_text(in, 70, 21, out, 63, 21);
        copy_i16(in, 92, out, 84);
        copy_i16(in, 94, out, 86);
    };
    return c;
}

Converter cvi_converter(int old_size)
{
    Converter c{"cvifile", 12, old_size, 12, 159, nullptr, nullptr, ".VNI"};
    c.header = [](int in, int out) {
        unsigned char hdr[12] = {};
        version_words(hdr);
        read_at(in, 4, hdr + 4, 8);  // the project scale, written in any case
        return write_at(out, 0, hdr, 12);
    };
    c.record = [old_size](int, const unsigned char* in, unsigned char* out) {
        le::put_f64(out, 0, 18.0);
        copy_f64(in, 4, out, 8);
        le::put_f64(out, 16, 1.5);
        le::put_f64(out, 24, 40.0);
        copy_f64(in, 20, out, 32);
        copy_f64(in, 28, out, 40);
        le::put_f64(out, 48, 0.0);
        copy_f64(in, 36, out, 56);
        copy_f64(in, 44, out, 64);
        copy_f64(in, 52, out, 72);
        copy_f64(in, 60, out, 80);
        le::put_i16(out, 88, 0);
        le::put_i16(out, 90, 1);
        for (int k = 0; k < 10; ++k)
            le::put_i16(out, 92 + 2 * k, -1);
        out[112] = 'V';
        le::put_i16(out, 113, -1);
        le::put_f64(out, 115, 0.0);
        le::put_i16(out, 123, -1);
        le::put_f64(out, 125, 0.0);
        le::put_i16(out, 133, 0);
        if (old_size == 112)
            copy_f64(in, 100, out, 135);
        else
            le::put_f64(out, 135, 0.0);
        le::put_i16(out, 143, -1);
        le::put_i32(out, 145, 1);
        le::put_i16(out, 149, 0);
        copy_f64(in, 12, out, 151);
    };
    return c;
}

Converter header_converter()
{
    Converter c{"headers", 2, 440, 2, 436, copy_header(4), nullptr};
    c.record = [](int index, const unsigned char* in, unsigned char* out) {
        copy_i16(in, 0, out, 0);
        out[2] = in[2];
        if (index == 0)
            le::put_text(out, 3, 20, "Cut List");
        else
            copy_text(in, 3, 20, out, 3, 20);
        copy_text(in, 23, 33, out, 23, 30);
        copy_f64(in, 56, out, 53);
        for (int i = 0; i < 5; ++i) {
            out[61 + i] = in[64 + i];
            out[66 + i] = in[69 + i];
            out[71 + i] = in[74 + i];
        }
        std::memcpy(out + 76, in + 80, 8 * 20);   // eight arrays of five 32-bit values
        std::memcpy(out + 236, in + 240, 5 * 32);  // five font names
        std::memcpy(out + 396, in + 400, 5 * 8);   // five reals
    };
    return c;
}

Converter color_converter()
{
    Converter c{"colors", 0, 44, 0, 43, no_header, nullptr};
    c.record = [](int, const unsigned char* in, unsigned char* out) {
        copy_text(in, 0, 32, out, 0, 31);
        std::memcpy(out + 31, in + 32, 12);
    };
    return c;
}

Converter dimen_converter()
{
    Converter c{"dimensions", 4, 80, 4, 66, no_header, nullptr};
    c.record = [](int, const unsigned char* in, unsigned char* out) {
        copy_i16(in, 0, out, 0);
        copy_i16(in, 2, out, 2);
        copy_i16(in, 4, out, 4);
        copy_f64(in, 8, out, 6);
        copy_f64(in, 16, out, 14);
        copy_f32(in, 24, out, 22);
        copy_f64(in, 32, out, 26);
        copy_f64(in, 40, out, 34);
        copy_f32(in, 48, out, 42);
        // An arrow's 20 bytes are raw; other kinds hold a text.
        if (le::get_i16(in, 0) == 2)
            std::memcpy(out + 46, in + 56, 20);
        else
            le::put_text(out, 46, 20, le::get_text(in, 56, 20));
    };
    return c;
}

Converter helpline_converter()
{
    Converter c{"helplines", 0, 48, 0, 40, no_header, nullptr};
    c.record = [](int, const unsigned char* in, unsigned char* out) {
        copy_f64(in, 0, out, 0);
        copy_f64(in, 8, out, 8);
        copy_f32(in, 16, out, 16);
        copy_f64(in, 24, out, 20);
        copy_f64(in, 32, out, 28);
        copy_f32(in, 40, out, 36);
    };
    return c;
}

Converter extras_converter()
{
    Converter c{"extras", 4, 136, 4, 125, copy_header(4), nullptr};
    c.record = [](int, const unsigned char* in, unsigned char* out) {
        copy_text(in, 0, 32, out, 0, 31);
        copy_f64(in, 32, out, 31);
        copy_text(in, 40, 24, out, 39, 21);
        copy_f64(in, 64, out, 60);
        copy_f64(in, 72, out, 68);
        copy_text(in, 80, 24, out, 76, 21);
        copy_f64(in, 104, out, 97);
        copy_f64(in, 112, out, 105);
        copy_f64(in, 120, out, 113);
        copy_f32(in, 128, out, 121);
    };
    return c;
}

// The version words of SECINFO.CVI; false when they cannot be read.
bool cvi_version(const std::string& path, std::int16_t& first, std::int16_t& second)
{
    Handle fd(retry_open(path.c_str(), OPEN_UPDATE));
    return fd.get() >= 0 && get_file_version(fd.get(), &first, &second) == 1;
}

std::string without_dir_extension(const std::string& project_dir)
{
    std::string base = project_dir;
    while (!base.empty() && base.back() == PATH_SEP)
        base.pop_back();
    if (base.size() >= 4 && iequals(std::string_view(base).substr(base.size() - 4), ".DIR"))
        base.resize(base.size() - 4);
    return base;
}

Converter cvifile_converter(const std::string& dir, const std::string& name)
{
    std::int16_t first = 0, second = 0;
    bool read = cvi_version(path_join(dir, name), first, second);
    Converter c = cvi_converter(first == 8 && second == 0 ? 96 : 112);
    c.known = read;  // a guessed record size would convert it wrongly
    return c;
}

}  // namespace

int convertvnle_convert_shpfile(const std::string& dir, const std::string& name)
{
    return convert_file(dir, name, shp_converter());
}
int convertvnle_convert_secfile(const std::string& dir, const std::string& name)
{
    return convert_file(dir, name, sec_converter());
}
int convertvnle_convert_cvifile(const std::string& dir, const std::string& name)
{
    return convert_file(dir, name, cvifile_converter(dir, name));
}
int convertvnle_convert_headers(const std::string& dir, const std::string& name)
{
    return convert_file(dir, name, header_converter());
}
int convertvnle_convert_colors(const std::string& dir, const std::string& name)
{
    return convert_file(dir, name, color_converter());
}
int convertvnle_convert_dimensions(const std::string& dir, const std::string& name)
{
    return convert_file(dir, name, dimen_converter());
}
int convertvnle_convert_helplines(const std::string& dir, const std::string& name)
{
    return convert_file(dir, name, helpline_converter());
}
int convertvnle_convert_extras(const std::string& dir, const std::string& name)
{
    return convert_file(dir, name, extras_converter());
}

int is_le_project(const std::string& project_dir)
{
    if (!dir_exists(project_dir))
        return 0;
    std::int16_t first = 0, second = 0;
    if (!cvi_version(path_join(project_dir, "SECINFO.CVI"), first, second))
        return 0;
    return (first == 8 && second == 0) || (first == 9 && second == 2) ? 1 : 0;
}

int backup_le_project(const std::string& project_dir)
{
    std::string base = without_dir_extension(project_dir);
    std::string target = base + "_VNLE.DIR";
    for (int n = 2; dir_exists(target); ++n)
        target = base + std::to_string(n) + "_VNLE.DIR";
    if (!saveas(project_dir.c_str(), target.c_str(), 0))
        return 0;
    std::string text = "Old Vantrel LE project saved as " + target + ".";
    show_message(text.c_str());
    return 1;
}

int convert_le_project(const std::string& project_dir)
{
    using Make = Converter (*)(const std::string&, const std::string&);
    struct Kind {
        const char* base;  // null: any base name
        const char* ext;
        Make make;
    };
    static const Kind kinds[] = {
        {nullptr, "SHP", [](const std::string&, const std::string&) { return shp_converter(); }},
        {"FILE00", "SEC", [](const std::string&, const std::string&) { return sec_converter(); }},
        {"SECINFO", "CVI", cvifile_converter},
        {"MULT", "HDR", [](const std::string&, const std::string&) { return header_converter(); }},
        {"COLOR", "PRJ", [](const std::string&, const std::string&) { return color_converter(); }},
        {"DIMEN", "DAT", [](const std::string&, const std::string&) { return dimen_converter(); }},
        {"HLPPNT", "HPT", [](const std::string&, const std::string&) { return helpline_converter(); }},
        {"EXTRAS", "XTR", [](const std::string&, const std::string&) { return extras_converter(); }},
    };
    // Every file is converted into a temporary file of one save of the
    // directory; only when all of them were written does the save put
    // them in place, all together or (after a failure or a crash) none.
    // A project left in its old form is still recognised as LE, so
    // converting it again later never converts a file twice.
    std::string dir = without_trailing_sep(project_dir);
    SaveTransaction save(dir);
    std::vector<std::string> names;
    if (!list_dir_files(dir, names)) {
        // A listing that failed would convert nothing and call it done.
        show_message(("ERROR(convert_le_project): " + dir + " could not be read; the project was left as it was.")
                         .c_str());
        return 0;
    }
    {
        ActiveSave active(save);
        for (const std::string& name : names) {
            if (is_save_work_name(name))
                continue;
            std::size_t dot = name.rfind('.');
            std::string base = dot == std::string::npos ? name : name.substr(0, dot);
            std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
            for (const Kind& k : kinds) {
                if (iequals(ext, k.ext) && (!k.base || iequals(base, k.base))) {
                    if (!convert_file(dir, name, k.make(dir, name)))
                        return 0;  // reported; the save is dropped
                    break;
                }
            }
        }
    }
    if (!save.commit()) {
        show_message(save.pending()
                         ? "ERROR(convert_le_project): The converted files could not all be put in place; the "
                           "conversion is completed when the project is opened again."
                         : "ERROR(convert_le_project): The converted files could not be put in place; the project "
                           "was left as it was.");
        return 0;
    }
    return 1;
}
