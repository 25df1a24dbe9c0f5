#pragma once
// Path policy on Linux.
//  - Paths are native: '/' separates, where the Windows program wrote '\'.
//  - The program directory is $VANTREL_HOME when set, else
//    ~/.local/share/vantrel/; it is created at first use.
//  - A directory path that came from the user or the system is used as it
//    stands: never upper-cased, never compared ignoring case.
//  - Names the program makes itself (projects, record files, templates) are
//    upper case; opening one falls back to a case-insensitive match in its
//    directory (resolve_ci), so projects copied from Windows media open.
#include <string>
#include <string_view>

inline constexpr char PATH_SEP = '/';

// The program directory with a trailing separator; "" when it cannot be made.
std::string program_dir();

// dir and name joined with exactly one separator between them.
std::string path_join(std::string_view dir, std::string_view name);

// The path with (or without) one trailing separator; "/" stays "/".
std::string with_trailing_sep(std::string_view path);
std::string without_trailing_sep(std::string_view path);

// Directory part (without trailing separator, "" when none) and last part.
std::string path_dir(std::string_view path);
std::string path_name(std::string_view path);

// The existing file system entry that path names, found exactly or, for
// each part that does not exist as written, by the first name (in byte
// order) of its directory equal to it ignoring case. A last part that does
// not exist in any case (a file about to be made) is kept as given after
// its resolved directory. When a directory part matches nothing, the path
// is returned unchanged.
std::string resolve_ci(const std::string& path);

// While a CaseLookupScope lives on a thread (one operation, such as a save
// of a project directory), resolve_ci reads each directory it looks into
// once, not once per name: the directory's names are kept, and the file
// calls of this layer (platform/sysfile) that make, rename or remove an
// entry keep them up to date. Meant for directories the program alone
// changes while the operation runs: a name made behind the layer's back
// (another program, std::filesystem) in another case is not found then. A
// kept name whose entry has gone is read again. Scopes nest; the names are
// dropped when the outermost ends.
class CaseLookupScope {
public:
    CaseLookupScope();
    ~CaseLookupScope();
    CaseLookupScope(const CaseLookupScope&) = delete;
    CaseLookupScope& operator=(const CaseLookupScope&) = delete;
};
// Told by the file calls after they made (or renamed to) or removed (or
// renamed away) the entry at path; nothing happens outside a scope.
void note_entry_made(const std::string& path);
void note_entry_gone(const std::string& path);

// A name read from a stored file that is to become one file in a known
// directory: not empty, no separator ('/' or '\\'), no "..", no control
// character. Anything else could name a file elsewhere.
bool is_plain_file_name(std::string_view name);

// ASCII case folding used for names the program makes.
bool iequals(std::string_view a, std::string_view b);
std::string to_upper(std::string_view text);
std::string to_lower(std::string_view text);
