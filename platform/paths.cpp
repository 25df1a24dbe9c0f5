/*
 * Finds files whose names differ from the given path only in ASCII case, and supplies the path and
 * string helpers this rests on. resolve_ci tries the path as written and reads a directory only
 * for a part that does not exist. While a CaseLookupScope lives, listings of absolute directories
 * are kept per thread; code that creates or removes entries meanwhile reports them through
 * note_entry_made and note_entry_gone so that the listings stay right. Without a scope each lookup
 * reads the directory afresh.
 */
#include "platform/paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// ASCII only and independent of the locale; other bytes, such as those of accented UTF-8 letters,
// pass unchanged and so compare exactly.
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// lstat does not follow links, so a symbolic link counts as existing even when its target is gone.
bool exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Creates each missing prefix in turn: for /a/b first /a, then /a/b. EEXIST is accepted because
// another process may create the directory between the check and mkdir.
bool make_dirs(const std::string& path)
{
    std::string part;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == PATH_SEP) {
            if (!part.empty() && !exists(part) && ::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
                return false;
        }
        if (i < path.size())
            part.push_back(path[i]);
    }
    return true;
}

// The names of the directories read while a CaseLookupScope lives: per
// directory, (upper-case name, name) pairs, so that the first pair of an
// upper-case name holds its first name in byte order.
using Listing = std::set<std::pair<std::string, std::string>>;
struct LookupCache {
    int depth = 0;
    std::unordered_map<std::string, Listing> dirs;
};
thread_local LookupCache lookup_cache;

// The key of an absolute directory path: separators not doubled, none at
// the end. "" for a relative path (those are not kept: the working
// directory may change).
std::string dir_key(const std::string& dir)
{
    if (dir.empty() || dir.front() != PATH_SEP)
        return {};
    std::string key;
    for (char c : dir)
        if (c != PATH_SEP || key.empty() || key.back() != PATH_SEP)
            key.push_back(c);
    if (key.size() > 1 && key.back() == PATH_SEP)
        key.pop_back();
    return key;
}

// Reads the names of dir; false when it cannot be read.
bool read_listing(const std::string& dir, Listing& names)
{
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d)
        return false;
    names.clear();
    while (dirent* e = ::readdir(d)) {
        std::string entry = e->d_name;
        if (entry != "." && entry != "..")
            names.emplace(to_upper(entry), std::move(entry));
    }
    ::closedir(d);
    return true;
}

std::string first_match(const Listing& names, const std::string& name)
{
    std::string key = to_upper(name);
    // An empty second member sorts before every name, so this lands on the first pair with the
    // key. With README and Readme on disk, readme finds README, as capitals come first in byte
    // order.
    auto it = names.lower_bound({key, std::string()});
    return it != names.end() && it->first == key ? it->second : std::string();
}

// The first entry of dir equal to name ignoring case, "" when none.
std::string find_in_dir(const std::string& dir, const std::string& name)
{
    LookupCache& cache = lookup_cache;
    // Empty both without a scope and for a relative dir; either way the directory is read and
    // nothing kept.
    const std::string key = cache.depth > 0 ? dir_key(dir) : std::string();
    if (key.empty()) {
        Listing names;
        return read_listing(dir, names) ? first_match(names, name) : std::string();
    }
    auto it = cache.dirs.find(key);
    if (it != cache.dirs.end()) {
        // A hit is checked on disk, and a stale one drops the listing. A miss is taken from the
        // listing without a disk check, which is why creations must be announced through
        // note_entry_made.
        std::string found = first_match(it->second, name);
        if (found.empty() || exists(path_join(dir, found)))
            return found;
        cache.dirs.erase(it);  // changed behind the layer's back: read again
    }
    Listing names;
    if (!read_listing(dir, names))
        return {};
    std::string found = first_match(names, name);
    cache.dirs.emplace(key, std::move(names));
    return found;
}

// The kept names of the directory that holds path, null when none.
Listing* kept_listing(const std::string& path, std::string& name)
{
    LookupCache& cache = lookup_cache;
    if (cache.depth == 0 || cache.dirs.empty())
        return nullptr;
    auto it = cache.dirs.find(dir_key(path_dir(path)));
    if (it == cache.dirs.end())
        return nullptr;
    name = path_name(path);
    return &it->second;
}

}  // namespace

// Gives the directory with a trailing separator, creating it if needed, or an empty string when it
// cannot be created. An environment variable set to nothing counts as unset; with neither set, the
// path starts from the working directory.
std::string program_dir()
{
    std::string dir;
    if (const char* home = std::getenv("VANTREL_HOME"); home && *home) {
        dir = home;
    } else {
        const char* user_home = std::getenv("HOME");
        dir = std::string(user_home && *user_home ? user_home : ".") + "/.local/share/vantrel";
    }
    dir = with_trailing_sep(dir);
    if (!make_dirs(without_trailing_sep(dir)))
        return {};
    return dir;
}

std::string path_join(std::string_view dir, std::string_view name)
{
    if (dir.empty())
        return std::string(name);
    while (!name.empty() && name.front() == PATH_SEP)
        name.remove_prefix(1);
    return with_trailing_sep(dir) + std::string(name);
}

std::string with_trailing_sep(std::string_view path)
{
    std::string p(path);
    if (p.empty() || p.back() != PATH_SEP)
        p.push_back(PATH_SEP);
    return p;
}

std::string without_trailing_sep(std::string_view path)
{
    std::string p(path);
    while (p.size() > 1 && p.back() == PATH_SEP)
        p.pop_back();
    return p;
}

std::string path_dir(std::string_view path)
{
    std::string p = without_trailing_sep(path);
    std::size_t slash = p.rfind(PATH_SEP);
    if (slash == std::string::npos)
        return {};
    if (slash == 0)
        return "/";
    return p.substr(0, slash);
}

std::string path_name(std::string_view path)
{
    std::string p = without_trailing_sep(path);
    std::size_t slash = p.rfind(PATH_SEP);
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// With /data/maps on disk, /Data/MAPS/new.txt comes back as /data/maps/new.txt even if no such
// file exists. If a directory on the way has no match, the path is returned as given, not half
// resolved.
std::string resolve_ci(const std::string& path)
{
    if (path.empty() || exists(path))
        return path;
    // A directory that exists as written exists part by part as written:
    // only the last part is looked up.
    if (const std::size_t sep = path.find_last_of(PATH_SEP); sep != std::string::npos && sep > 0) {
        const std::string dir = path.substr(0, sep), name = path.substr(sep + 1);
        // An empty name, . or .., or a separator doubled before the name, goes to the walk below
        // instead.
        if (!name.empty() && name != "." && name != ".." && dir.back() != PATH_SEP && exists(dir)) {
            const std::string found = find_in_dir(dir, name);
            return found.empty() ? path : dir + PATH_SEP + found;
        }
    }
    // Walk the parts; keep each that exists as written, else look it up.
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == PATH_SEP) {
            parts.push_back(part);
            part.clear();
        } else {
            part.push_back(c);
        }
    }
    parts.push_back(part);
    std::string result;
    bool absolute = path.front() == PATH_SEP;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string& name = parts[i];
        if (i == 0 && absolute) {
            result = "";
            continue;
        }
        if (name.empty() || name == "." || name == "..") {
            result += (i == 0 ? "" : "/") + name;
            continue;
        }
        // An empty result in an absolute path stands for the root, which has to be named to be
        // read; for a relative first part the empty dir makes read_listing open the working
        // directory.
        std::string dir = (i == 0) ? std::string() : (result.empty() && absolute ? "/" : result);
        std::string candidate = (i == 0) ? name : result + "/" + name;
        if (!exists(candidate)) {
            std::string found = find_in_dir(dir, name);
            if (found.empty()) {
                // A missing last part (a file to be made) goes into the
                // resolved directory as given.
                if (i + 1 == parts.size())
                    return candidate;
                return path;
            }
            candidate = (i == 0) ? found : result + "/" + found;
        }
        result = candidate;
    }
    return result;
}

CaseLookupScope::CaseLookupScope() { ++lookup_cache.depth; }

CaseLookupScope::~CaseLookupScope()
{
    // Scopes may nest; only the outermost one drops the listings.
    if (--lookup_cache.depth == 0)
        lookup_cache.dirs.clear();
}

void note_entry_made(const std::string& path)
{
    std::string name;
    // The name is empty when path is the root.
    if (Listing* names = kept_listing(path, name); names && !name.empty())
        names->emplace(to_upper(name), name);
}

void note_entry_gone(const std::string& path)
{
    std::string name;
    if (Listing* names = kept_listing(path, name))
        names->erase({to_upper(name), name});
}

bool is_plain_file_name(std::string_view name)
{
    // Two dots are refused anywhere in the name, so a..b fails too.
    if (name.empty() || name == "." || name.find("..") != std::string_view::npos)
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        // char may be signed; without the cast, bytes from 0x80 up would be negative and count as
        // control characters.
        return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    });
}

bool iequals(std::string_view a, std::string_view b)
{
    // Sizes are compared first because std::equal reads as many characters of b as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return upper(x) == upper(y); });
}

std::string to_upper(std::string_view text)
{
    std::string s(text);
    std::transform(s.begin(), s.end(), s.begin(), upper);
    return s;
}

std::string to_lower(std::string_view text)
{
    std::string s(text);
    std::transform(s.begin(), s.end(), s.begin(), lower);
    return s;
}
