#include "platform/profile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/filestamp.h"
#include "platform/paths.h"
#include "platform/sysfile.h"

namespace {

std::string trim(std::string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return std::string(s.substr(b, e - b));
}

// Counts the outermost holds of writes (profile_hold_writes): within one,
// the files are taken as they were when first looked at, so the settings
// read or written key by key in a batch are not looked up on the disk for
// every key.
unsigned g_hold_generation = 0;
int g_write_holds = 0;
// Why the last write of a file failed (an errno value; 0 when unknown).
int g_write_error = 0;

std::string file_path(LPCSTR file)
{
    std::string f = file ? file : "win.ini";
    static std::map<std::string, std::string> resolved;  // within one hold
    static unsigned resolved_in = 0;
    if (g_write_holds > 0) {
        if (resolved_in != g_hold_generation) {
            resolved.clear();
            resolved_in = g_hold_generation;
        }
        if (auto it = resolved.find(f); it != resolved.end())
            return it->second;
    }
    std::string path = f;
    if (path.find(PATH_SEP) == std::string::npos)
        path = program_dir() + path;
    path = resolve_ci(path);
    if (g_write_holds > 0)
        resolved[f] = path;
    return path;
}

// ---- The kept copies of the settings files ---------------------------------------
// Each file is read once and kept; a change is made to the kept copy and
// the file is written back whole (temporary file, fsync, rename), at once
// or, while writes are held, when the outermost hold ends. A kept copy that
// has no unwritten changes is read again when the file was changed by
// someone else (its stamp differs: another device or inode, size, or
// modification or change time). A file that exists but cannot be read is
// never written: that would write it from nothing.

// Where each section and key stands in the lines, made when first asked
// and dropped when lines are added or removed: the settings are read key by
// key, hundreds of times at start-up.
struct SectionIndex {
    std::size_t begin = 0, end = 0;                      // lines after the header
    std::unordered_map<std::string, std::size_t> keys;  // upper-case key: its first line
};

struct KeptFile {
    bool loaded = false;  // lines are the file's (an absent file has none)
    bool dirty = false;   // lines hold changes not yet written
    FileStamp identity;   // of the file the lines were read from or written to
    std::vector<std::string> lines;
    std::optional<std::unordered_map<std::string, SectionIndex>> index;  // upper-case name: its first section
    std::optional<std::string> on_disk;  // the bytes last read from or written to the file
    unsigned checked_in_hold = 0;  // the hold in which the identity was last checked

    void lines_moved() { index.reset(); }

    // A key line was inserted at `pos` into the section `upper_section`
    // (upper case): the index follows it instead of being built again, so
    // that writing many new keys stays linear.
    void key_inserted(const std::string& upper_section, const std::string& upper_key, std::size_t pos)
    {
        if (!index)
            return;
        for (auto& [name, s] : *index) {
            if (s.begin > pos)
                ++s.begin;
            if (s.end >= pos && (s.end > pos || name == upper_section))
                ++s.end;
            for (auto& [k, line] : s.keys)
                if (line >= pos)
                    ++line;
        }
        auto it = index->find(upper_section);
        if (it != index->end())
            it->second.keys.try_emplace(upper_key, pos);
    }
};

std::map<std::string, KeptFile>& kept_files()
{
    static std::map<std::string, KeptFile> files;
    return files;
}

// Reads the whole file, each failing call tried up to three times.
bool read_bytes(const std::string& path, std::string& bytes)
{
    bytes.clear();
    int fd = -1;
    for (int attempt = 0; attempt < 3 && fd < 0; ++attempt)
        fd = sysfile::open(path, O_RDONLY, 0);
    if (fd < 0)
        return false;
    bool ok = crt::read_rest(fd, bytes) == 0;
    sysfile::close(fd);
    return ok;
}

std::vector<std::string> split_lines(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t end = bytes.find('\n', at);
        std::string line = bytes.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return lines;
}

// The kept copy of the file, read when needed; null when the file exists
// but could not be read.
KeptFile* kept(const std::string& path)
{
    KeptFile& f = kept_files()[path];
    const bool held = g_write_holds > 0;
    if (held && f.loaded && f.checked_in_hold == g_hold_generation)
        return &f;
    if (held)
        f.checked_in_hold = g_hold_generation;
    FileStamp now;
    bool known = read_file_stamp(path, now);
    if (f.loaded && (f.dirty || !known || now == f.identity))
        return &f;
    if (known && !now.exists) {
        if (!f.dirty) {
            f.lines.clear();
            f.lines_moved();
            f.identity = now;
            f.on_disk.reset();
        }
        f.loaded = true;
        return &f;
    }
    std::string bytes;
    if (!read_bytes(path, bytes)) {
        g_write_error = errno;  // what a write refused for it reports
        return f.loaded ? &f : nullptr;
    }
    f.lines = split_lines(bytes);
    f.lines_moved();
    f.on_disk = std::move(bytes);
    f.identity = now;
    f.loaded = true;
    f.dirty = false;
    return &f;
}

// Writes the kept copy back: a temporary file beside it, flushed to the
// disk, then renamed over it. The file is left as it was when that fails.
bool write_back(const std::string& path, KeptFile& f)
{
    std::string body;
    for (const std::string& l : f.lines)
        body += l + "\r\n";
    // Sections written again as they were (the tool windows' at every exit)
    // leave the file alone.
    FileStamp now;
    if (f.on_disk && *f.on_disk == body && read_file_stamp(path, now) && now == f.identity) {
        f.dirty = false;
        return true;
    }
    std::string tmp = path + ".$$$";
    int fd = -1;
    for (int attempt = 0; attempt < 3 && fd < 0; ++attempt)
        fd = sysfile::open(tmp, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        g_write_error = errno;
        return false;
    }
    // The first call that failed says why.
    int error = 0;
    auto done = [&error](bool ok) {
        if (!ok && error == 0)
            error = errno;
        return ok;
    };
    bool ok = done(crt::write_whole(fd, body.data(), body.size()) == 0);
    if (ok) {
        int r = -1;
        for (int attempt = 0; attempt < 3 && r != 0; ++attempt)
            r = sysfile::fsync(fd);
        ok = done(r == 0);
    }
    ok = done(sysfile::close(fd) == 0) && ok;
    if (ok) {
        int r = -1;
        for (int attempt = 0; attempt < 3 && r != 0; ++attempt)
            r = sysfile::rename(tmp, path, 0);
        ok = done(r == 0);
    }
    if (!ok) {
        sysfile::unlink(tmp);
        g_write_error = error;
        return false;
    }
    crt::sync_dir(path_dir(path).c_str());
    f.dirty = false;
    f.on_disk = std::move(body);
    read_file_stamp(path, f.identity);  // one that cannot be asked reads as missing
    return true;
}

// A change was made to the kept copy: written now unless writes are held.
BOOL changed(const std::string& path, KeptFile& f)
{
    f.dirty = true;
    if (g_write_holds > 0)
        return TRUE;
    return write_back(path, f) ? TRUE : FALSE;
}

// The section name of a "[name]" line, nothing for other lines.
std::optional<std::string> section_of(const std::string& line)
{
    std::string t = trim(line);
    if (t.size() >= 2 && t.front() == '[') {
        std::size_t close = t.find(']');
        if (close != std::string::npos)
            return trim(std::string_view(t).substr(1, close - 1));
    }
    return std::nullopt;
}

// The key of a "key=value" line, nothing for other lines.
std::optional<std::string> key_of(const std::string& line)
{
    std::string t = trim(line);
    if (t.empty() || t[0] == ';')
        return std::nullopt;
    std::size_t eq = line.find('=');
    if (eq == std::string::npos)
        return std::nullopt;
    return trim(std::string_view(line).substr(0, eq));
}

std::string value_of(const std::string& line)
{
    std::string v = trim(std::string_view(line).substr(line.find('=') + 1));
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return v;
}

struct Ini {
    std::vector<std::string>& lines;
    KeptFile* file = nullptr;  // null for the empty list of an unreadable file

    // [begin, end) of the lines of section (header excluded); nothing when
    // the section is absent. The first section of that name counts.
    const SectionIndex* section(const std::string& name) const
    {
        if (!file)
            return nullptr;
        if (!file->index)
            build_index();
        auto it = file->index->find(to_upper(name));
        return it == file->index->end() ? nullptr : &it->second;
    }

    std::optional<std::pair<std::size_t, std::size_t>> find_section(const std::string& name) const
    {
        const SectionIndex* s = section(name);
        if (!s)
            return std::nullopt;
        return std::make_pair(s->begin, s->end);
    }

    std::optional<std::size_t> find_key(const std::string& section_name, const std::string& key) const
    {
        const SectionIndex* s = section(section_name);
        if (!s)
            return std::nullopt;
        auto it = s->keys.find(to_upper(key));
        if (it == s->keys.end())
            return std::nullopt;
        return it->second;
    }

    void build_index() const
    {
        auto& index = file->index.emplace();
        SectionIndex* open = nullptr;  // the section whose lines these are
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (auto s = section_of(lines[i])) {
                if (open)
                    open->end = i;
                auto [it, fresh] = index.try_emplace(to_upper(*s));
                open = fresh ? &it->second : nullptr;
                if (open)
                    open->begin = open->end = i + 1;
            } else if (open) {
                if (auto k = key_of(lines[i]))
                    open->keys.try_emplace(to_upper(*k), i);
            }
        }
        if (open)
            open->end = lines.size();
    }
};

// Copies a list of zero-terminated names, ended by a second zero.
DWORD copy_list(const std::vector<std::string>& names, LPSTR buffer, DWORD size)
{
    if (size < 2) {
        if (size == 1)
            buffer[0] = '\0';
        return 0;
    }
    DWORD pos = 0;
    for (const std::string& n : names) {
        for (char c : n) {
            if (pos + 2 >= size) {
                buffer[pos] = '\0';
                buffer[pos + 1] = '\0';
                return size - 2;
            }
            buffer[pos++] = c;
        }
        if (pos + 2 >= size) {
            buffer[pos] = '\0';
            buffer[pos + 1] = '\0';
            return size - 2;
        }
        buffer[pos++] = '\0';
    }
    buffer[pos] = '\0';
    return pos;
}

DWORD copy_text(const std::string& text, LPSTR buffer, DWORD size)
{
    if (size == 0)
        return 0;
    DWORD n = static_cast<DWORD>(std::min<std::size_t>(text.size(), size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return n;
}

}  // namespace

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR buffer, DWORD size,
                               LPCSTR file)
{
    if (!buffer)
        return 0;
    std::vector<std::string> none;
    KeptFile* f = kept(file_path(file));
    Ini ini{f ? f->lines : none, f};
    if (!section) {
        std::vector<std::string> names;
        for (const std::string& l : ini.lines)
            if (auto s = section_of(l))
                names.push_back(*s);
        return copy_list(names, buffer, size);
    }
    auto range = ini.find_section(section);
    if (!key) {
        std::vector<std::string> names;
        if (range)
            for (std::size_t i = range->first; i < range->second; ++i)
                if (auto k = key_of(ini.lines[i]))
                    names.push_back(*k);
        return copy_list(names, buffer, size);
    }
    if (range)
        if (auto at = ini.find_key(section, key))
            return copy_text(value_of(ini.lines[*at]), buffer, size);
    std::string def = default_value ? default_value : "";
    while (!def.empty() && def.back() == ' ')
        def.pop_back();
    return copy_text(def, buffer, size);
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT default_value, LPCSTR file)
{
    if (!section || !key)
        return static_cast<UINT>(default_value);
    std::vector<std::string> none;
    KeptFile* f = kept(file_path(file));
    Ini ini{f ? f->lines : none, f};
    auto at = ini.find_key(section, key);
    if (!at)
        return static_cast<UINT>(default_value);
    std::string v = value_of(ini.lines[*at]);
    const char* p = v.c_str();
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';
    // A value that is no number keeps the default; a number beyond the int
    // range is cut to it.
    if (!std::isdigit(static_cast<unsigned char>(*p)))
        return static_cast<UINT>(default_value);
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    long long n = 0;
    while (std::isdigit(static_cast<unsigned char>(*p)))
        n = std::min(limit, n * 10 + (*p++ - '0'));
    return static_cast<UINT>(static_cast<int>(negative ? -n : n));
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file)
{
    std::string path = file_path(file);
    if (!section) {
        // All three null: the kept copy is written back now if it changed.
        if (key || value)
            return FALSE;
        auto it = kept_files().find(path);
        if (it == kept_files().end() || !it->second.dirty)
            return TRUE;
        return write_back(path, it->second) ? TRUE : FALSE;
    }
    KeptFile* kept_file = kept(path);
    if (!kept_file)
        return FALSE;
    Ini ini{kept_file->lines, kept_file};
    auto range = ini.find_section(section);
    if (!key) {
        if (!range)
            return TRUE;
        ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(range->first - 1),
                        ini.lines.begin() + static_cast<std::ptrdiff_t>(range->second));
        kept_file->lines_moved();
    } else if (!value) {
        if (!range)
            return TRUE;
        auto at = ini.find_key(section, key);
        if (!at)
            return TRUE;
        ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(*at));
        kept_file->lines_moved();
    } else {
        std::string entry = std::string(key) + "=" + value;
        if (!range) {
            if (!ini.lines.empty() && !trim(ini.lines.back()).empty())
                ini.lines.emplace_back();
            ini.lines.push_back("[" + std::string(section) + "]");
            ini.lines.push_back(entry);
            kept_file->lines_moved();
        } else if (auto at = ini.find_key(section, key)) {
            if (ini.lines[*at] == entry)
                return TRUE;
            ini.lines[*at] = entry;
        } else {
            // After the section's last non-blank line.
            std::size_t pos = range->second;
            while (pos > range->first && trim(ini.lines[pos - 1]).empty())
                --pos;
            ini.lines.insert(ini.lines.begin() + static_cast<std::ptrdiff_t>(pos), entry);
            kept_file->key_inserted(to_upper(section), to_upper(trim(key)), pos);
        }
    }
    return changed(path, *kept_file);
}

void profile_hold_writes()
{
    if (g_write_holds++ == 0)
        ++g_hold_generation;
}

BOOL profile_readable(LPCSTR file) { return kept(file_path(file)) ? TRUE : FALSE; }

int profile_write_error() { return g_write_error; }

void profile_forget_all()
{
    kept_files().clear();
    g_write_holds = 0;
}

BOOL profile_release_writes()
{
    if (g_write_holds > 0)
        --g_write_holds;
    if (g_write_holds > 0)
        return TRUE;
    BOOL ok = TRUE;
    for (auto& [path, f] : kept_files())
        if (f.dirty && !write_back(path, f))
            ok = FALSE;
    return ok;
}

DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR buffer, DWORD size)
{
    return GetPrivateProfileStringA(section, key, default_value, buffer, size, "win.ini");
}

UINT GetWindowsDirectoryA(LPSTR buffer, UINT size)
{
    if (!buffer || size == 0)
        return 0;
    // $VANTREL_WINDIR overrides; otherwise the user's configuration folder.
    std::string dir;
    if (const char* over = std::getenv("VANTREL_WINDIR"); over && *over)
        dir = over;
    else if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
        dir = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        dir = path_join(home, ".config");
    if (dir.empty() || dir.size() >= size)
        return 0;
    return copy_text(dir, buffer, size);
}
