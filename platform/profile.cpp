#include "platform/profile.h"

#include <algorithm>
#include <climits>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/paths.h"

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

std::string file_path(LPCSTR file)
{
    std::string f = file ? file : "win.ini";
    if (f.find(PATH_SEP) == std::string::npos)
        f = program_dir() + f;
    return resolve_ci(f);
}

std::vector<std::string> read_lines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool write_lines(const std::string& path, const std::vector<std::string>& lines)
{
    std::string body;
    for (const std::string& l : lines)
        body += l + "\r\n";
    std::string tmp = path + ".new";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out << body;
        if (!out.flush())
            return false;
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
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
    std::vector<std::string> lines;

    // [begin, end) of the lines of section (header excluded); nothing when
    // the section is absent.
    std::optional<std::pair<std::size_t, std::size_t>> find_section(const std::string& name) const
    {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            auto s = section_of(lines[i]);
            if (s && iequals(*s, name)) {
                std::size_t e = i + 1;
                while (e < lines.size() && !section_of(lines[e]))
                    ++e;
                return std::make_pair(i + 1, e);
            }
        }
        return std::nullopt;
    }

    std::optional<std::size_t> find_key(std::size_t begin, std::size_t end, const std::string& key) const
    {
        for (std::size_t i = begin; i < end; ++i) {
            auto k = key_of(lines[i]);
            if (k && iequals(*k, key))
                return i;
        }
        return std::nullopt;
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
    Ini ini{read_lines(file_path(file))};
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
        if (auto at = ini.find_key(range->first, range->second, key))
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
    Ini ini{read_lines(file_path(file))};
    auto range = ini.find_section(section);
    if (!range)
        return static_cast<UINT>(default_value);
    auto at = ini.find_key(range->first, range->second, key);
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
    if (!section)
        return FALSE;
    std::string path = file_path(file);
    Ini ini{read_lines(path)};
    auto range = ini.find_section(section);
    if (!key) {
        if (range)
            ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(range->first - 1),
                            ini.lines.begin() + static_cast<std::ptrdiff_t>(range->second));
        return range ? write_lines(path, ini.lines) : TRUE;
    }
    if (!value) {
        if (!range)
            return TRUE;
        auto at = ini.find_key(range->first, range->second, key);
        if (!at)
            return TRUE;
        ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(*at));
        return write_lines(path, ini.lines);
    }
    std::string entry = std::string(key) + "=" + value;
    if (!range) {
        if (!ini.lines.empty() && !trim(ini.lines.back()).empty())
            ini.lines.emplace_back();
        ini.lines.push_back("[" + std::string(section) + "]");
        ini.lines.push_back(entry);
    } else if (auto at = ini.find_key(range->first, range->second, key)) {
        ini.lines[*at] = entry;
    } else {
        // After the section's last non-blank line.
        std::size_t pos = range->second;
        while (pos > range->first && trim(ini.lines[pos - 1]).empty())
            --pos;
        ini.lines.insert(ini.lines.begin() + static_cast<std::ptrdiff_t>(pos), entry);
    }
    return write_lines(path, ini.lines);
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
