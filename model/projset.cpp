#include "model/projset.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "model/bytes.h"
#include "model/dirs.h"
#include "model/project.h"
#include "model/sections.h"
#include "model/recfile.h"
#include "model/savetx.h"
#include "platform/paths.h"

namespace {

std::string settings_path() { return project_file_path(PRJSET_FILE); }

// An open file handle closed on every path.
class Handle {
public:
    explicit Handle(int fd) : fd_(fd) {}
    ~Handle()
    {
        if (fd_ >= 0)
            retry_close(fd_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

std::string cut(std::string_view text, int size)
{
    std::size_t n = size > 0 ? static_cast<std::size_t>(size - 1) : 0;
    return std::string(text.substr(0, n));
}

std::string_view skip_blanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    return text;
}

// The integer at the start of the text (0 when there is none), C locale.
int leading_int(std::string_view text)
{
    text = skip_blanks(text);
    long v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    if (v > 2147483647L)
        v = 2147483647L;
    if (v < -2147483647L - 1)
        v = -2147483647L - 1;
    return static_cast<int>(v);
}

double leading_double(std::string_view text)
{
    text = skip_blanks(text);
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

// Reads the value of key with an empty default and converts it; the
// default when the key was not found.
template <typename T, typename Parse>
int get_typed(std::string_view key, T& result, T default_value, Parse parse)
{
    std::string text;
    if (!projsettings_get(key, text, "", 259)) {
        result = default_value;
        return 0;
    }
    result = parse(text);
    return 1;
}

}  // namespace

void prjset_to_bytes(const PRJSET_REC& rec, unsigned char* bytes)
{
    le::put_text(bytes, 0, PRJSET_KEY_SIZE, std::string_view(rec.key).substr(0, PRJSET_KEY_SIZE - 1));
    le::put_text(bytes, PRJSET_KEY_SIZE, PRJSET_VALUE_SIZE,
                 std::string_view(rec.value).substr(0, PRJSET_VALUE_SIZE - 1));
}

PRJSET_REC prjset_from_bytes(const unsigned char* bytes)
{
    return {le::get_text(bytes, 0, PRJSET_KEY_SIZE), le::get_text(bytes, PRJSET_KEY_SIZE, PRJSET_VALUE_SIZE)};
}

namespace {

// The record index of the first record whose key is key in a file's
// bytes, or the index of the first position without a whole record.
int find_record(const std::string& bytes, const std::string& key, bool& found)
{
    found = false;
    int count = static_cast<int>(bytes.size() / PRJSET_REC_SIZE);
    for (int i = 0; i < count; ++i) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + static_cast<std::size_t>(i) * PRJSET_REC_SIZE;
        if (iequals(prjset_from_bytes(p).key, key)) {
            found = true;
            return i;
        }
    }
    return count;
}

}  // namespace

int projsettings_get(std::string_view key, std::string& destination, std::string_view default_text, int size)
{
    destination = cut(default_text, size);
    if (!project_flags().project_open)
        return 0;
    std::string wanted(key.substr(0, PRJSET_KEY_SIZE - 1));
    // While the project is being saved its settings are those of the save.
    std::string path = settings_path();
    if (SaveTransaction* save = active_save_for(path)) {
        std::string bytes;
        bool found = false;
        if (!save->content(PRJSET_FILE, bytes))
            return 0;
        int i = find_record(bytes, wanted, found);
        if (!found)
            return 0;
        destination = cut(prjset_from_bytes(reinterpret_cast<const unsigned char*>(bytes.data()) +
                                            static_cast<std::size_t>(i) * PRJSET_REC_SIZE)
                              .value,
                          size);
        return 1;
    }
    Handle fd(retry_open(path.c_str(), OPEN_READ));
    if (fd.get() < 0)
        return 0;
    unsigned char bytes[PRJSET_REC_SIZE];
    for (int i = 0; get_file_rec(fd.get(), i, PRJSET_REC_SIZE, 0, bytes) == PRJSET_REC_SIZE; ++i) {
        PRJSET_REC rec = prjset_from_bytes(bytes);
        if (iequals(rec.key, wanted)) {
            destination = cut(rec.value, size);
            return 1;
        }
    }
    return 0;
}

int projsettings_put(std::string_view key, std::string_view value)
{
    if (!project_flags().project_open)
        return 0;
    PRJSET_REC rec{std::string(key.substr(0, PRJSET_KEY_SIZE - 1)), std::string(value)};
    SaveTransaction* save = active_save_for(settings_path());
    if (!save) {
        // On its own: a group of one key.
        ProjsettingsGroup group;
        return projsettings_put(key, value) == 1 && group.commit() ? 1 : 0;
    }
    std::string bytes;
    if (!save->content(PRJSET_FILE, bytes)) {
        save->fail();
        return 0;
    }
    // The first record that matches is replaced; without a match the new
    // record goes to the first index that holds no whole record, so a
    // partial record left at the end is overwritten, never followed.
    unsigned char record[PRJSET_REC_SIZE];
    prjset_to_bytes(rec, record);
    bool found = false;
    int index = find_record(bytes, rec.key, found);
    put_image_rec(bytes, index, PRJSET_REC_SIZE, 0, record);
    save->put(PRJSET_FILE, std::move(bytes));
    return 1;
}

ProjsettingsGroup::ProjsettingsGroup()
{
    if (!project_flags().project_open)
        return;
    std::string path = settings_path();
    joined_ = active_save_for(path);
    if (joined_)
        return;
    // Settled first: a lazy journal would otherwise be carried into this
    // small save (it stays correct either way).
    settle_saved_file(path);
    own_.emplace(project_dir_path());
    active_.emplace(*own_);
}

bool ProjsettingsGroup::commit()
{
    if (joined_)
        return !joined_->failed();
    if (!own_)
        return true;
    active_.reset();
    return own_->commit();
}

int projsettings_get_bool(std::string_view key, bool& result, bool default_value)
{
    return get_typed(key, result, default_value, [](std::string_view t) { return leading_int(t) != 0; });
}

int projsettings_put_bool(std::string_view key, bool flag) { return projsettings_put(key, flag ? "1" : "0"); }

int projsettings_get_int(std::string_view key, int& result, int default_value)
{
    return get_typed(key, result, default_value, leading_int);
}

int projsettings_put_int(std::string_view key, int value) { return projsettings_put(key, std::to_string(value)); }

int projsettings_get_double(std::string_view key, double& result, double default_value)
{
    return get_typed(key, result, default_value, leading_double);
}

int projsettings_put_double(std::string_view key, double value)
{
    char buffer[400];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 10);
    if (ec != std::errc())
        return 0;
    return projsettings_put(key, std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}
