#include "model/savetx.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <new>
#include <set>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>

#include "model/dirs.h"
#include "model/jobthreads.h"
#include "model/message.h"
#include "model/recfile.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/sysfile.h"

// One change a journal records: a file's new content, or its removal.
struct SaveJournalChange {
    std::string name;
    bool removal = false;
    std::string bytes;
};

namespace {

constexpr const char* JOURNAL = "SAVE.JNL";
constexpr const char* JOURNAL_TEMP = "SAVE.JN$";
constexpr const char* TEMP_SUFFIX = ".$SV";
constexpr const char* JOURNAL_HEAD = "VANTREL SAVE JOURNAL";
constexpr const char* MARK_HEAD = "VANTREL SNAPSHOT";

// The CRC-32 tables, eight bytes at a time: table k gives the remainder of
// a byte followed by k zero bytes.
using CrcTables = std::array<std::array<std::uint32_t, 256>, 8>;
const CrcTables& crc_tables()
{
    static const CrcTables tables = [] {
        CrcTables t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320U ^ (c >> 1) : c >> 1;
            t[0][n] = c;
        }
        for (std::uint32_t n = 0; n < 256; ++n)
            for (std::size_t k = 1; k < 8; ++k)
                t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
        return t;
    }();
    return tables;
}

// The running CRC-32 c (before its final inversion) carried over bytes.
std::uint32_t crc_update(std::uint32_t c, const unsigned char* p, std::size_t n)
{
    const CrcTables& t = crc_tables();
    for (; n >= 8; p += 8, n -= 8) {
        const std::uint32_t lo = c ^ (static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                      static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
        c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^ t[3][p[4]] ^
            t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
    }
    for (; n > 0; ++p, --n)
        c = t[0][(c ^ *p) & 0xFF] ^ (c >> 8);
    return c;
}

std::vector<SaveTransaction*>& active_saves()
{
    static std::vector<SaveTransaction*> saves;
    return saves;
}

bool has_suffix(std::string_view name, std::string_view suffix)
{
    return name.size() >= suffix.size() && iequals(name.substr(name.size() - suffix.size()), suffix);
}

// Whether a file exists, when that can be told: a failed query is neither.
enum class Presence { Yes, No, Unknown };
Presence presence(const std::string& path)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (file_access(path.c_str(), 0) == 0)
            return Presence::Yes;
        if (errno == ENOENT || errno == ENOTDIR)
            return Presence::No;
    }
    return Presence::Unknown;
}

// How a written file is flushed: not at all, or to the disk before it is
// closed.
enum class Flush { None, Full };

// Writes bytes as the whole of the file at path. False when anything failed.
// create: the open flags that make the file (OPEN_CREATE_NEW: only a new one).
bool write_file_bytes(const std::string& path, const std::string& bytes, Flush flush, int create = OPEN_CREATE)
{
    int fd = retry_open(path.c_str(), create | crt::O_EXACTNAME_, OPEN_PERMISSION);
    if (fd < 0)
        return false;
    bool ok = write_all(fd, bytes);
    if (ok && flush == Flush::Full)
        ok = flush_file(fd) == 0;
    ok = retry_close(fd) == 0 && ok;
    return ok;
}

void remove_made_name(const std::string& path);

// A save's own work file (a name is_save_work_name knows) written anew:
// whatever holds its name goes first, and the file is made new, so that
// nothing left under that name (a link to a file elsewhere) is written
// through.
bool write_work_file(const std::string& path, const std::string& bytes, Flush flush)
{
    remove_made_name(path);
    return write_file_bytes(path, bytes, flush, OPEN_CREATE_NEW);
}

// Makes the file at path hold bytes by writing over it where it is (it is
// made when missing). Only for files a journal in place stands for, where
// a write cut short leaves a file that the journal makes whole again, and
// for a snapshot's mark being written, which counts only once it is put in
// place. (Not cut to nothing first: the file system flushes a file cut to
// nothing and written again when it is closed.) A name that is a link, a
// FIFO or a device is never written through: that fails here, and the
// journal puts a file in its place instead (apply_journal). more_flags:
// open flags added, crt::O_EXACTNAME_ for a name the program made.
bool overwrite_file(const std::string& path, const std::string& bytes, int more_flags = 0)
{
    int fd = retry_open(path.c_str(),
                        crt::O_CREAT_ | crt::O_RDWR_ | crt::O_BINARY_ | crt::O_NOFOLLOW_ | crt::O_NONBLOCK_ | more_flags,
                        OPEN_PERMISSION);
    if (fd < 0)
        return false;
    bool ok = write_all(fd, bytes) && retry_chsize(fd, static_cast<long>(bytes.size())) == 0;
    ok = retry_close(fd) == 0 && ok;
    return ok;
}

// The name a snapshot's mark is written under before it is put in place:
// "UNDO<d>.CK$" for "UNDO<d>.CHK" (a name is_save_work_name knows).
std::string mark_temp_path(const std::string& mark) { return mark.substr(0, mark.size() - 3) + "CK$"; }

// Waits until the file is on the disk.
bool sync_file(const std::string& path)
{
    int fd = retry_open(path.c_str(), OPEN_READ);
    if (fd < 0)
        return false;
    bool ok = flush_file(fd) == 0;
    ok = retry_close(fd) == 0 && ok;
    return ok;
}

// A new file that takes the place of an old one keeps the old one's
// permissions (a file shared by a group stays writable for it); one that
// replaces a link takes nothing of the link's target.
void keep_permissions(const std::string& temp, const std::string& final_path)
{
    struct stat old_stat;
    if (::lstat(resolve_ci(final_path).c_str(), &old_stat) == 0 && S_ISREG(old_stat.st_mode))
        ::chmod(temp.c_str(), old_stat.st_mode & 07777);
}

// Puts the file written at temp in the place of final_path in one step.
bool replace_file(const std::string& temp, const std::string& final_path)
{
    keep_permissions(temp, final_path);
    return retry_replace(temp.c_str(), final_path.c_str()) == 0;
}

// The lines of a journal or mark: "<head>", entries, "end <count>". Names
// hold no tab or line end (is_listable).
struct ListEntry {
    std::string verb;
    std::vector<std::string> fields;
};

bool is_listable(const std::string& name)
{
    if (name.empty())
        return false;
    for (char c : name)
        if (c == '\t' || c == '\r' || c == '\n')
            return false;
    return true;
}

std::string number_text(unsigned long long n) { return std::to_string(n); }

bool parse_number(const std::string& text, unsigned long long& n)
{
    auto r = std::from_chars(text.data(), text.data() + text.size(), n);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

std::string list_text(const char* head, const std::vector<ListEntry>& entries)
{
    std::string out = std::string(head) + "\r\n";
    for (const ListEntry& e : entries) {
        out += e.verb;
        for (const std::string& f : e.fields)
            out += "\t" + f;
        out += "\r\n";
    }
    out += "end\t" + number_text(entries.size()) + "\r\n";
    return out;
}

// Parses a list; false unless it has the head and a matching end line.
// Without rest the end line must end the text; with rest, what follows it
// (a journal's file contents) begins at *rest.
bool parse_list(const std::string& text, const char* head, std::vector<ListEntry>& entries,
                std::size_t* rest = nullptr)
{
    entries.clear();
    std::size_t at = 0;
    bool first = true;
    while (at < text.size()) {
        std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos)
            return false;  // every line of a whole list is ended
        std::string line = text.substr(at, end - at);
        at = end + 2;
        if (first) {
            if (line != head)
                return false;
            first = false;
            continue;
        }
        ListEntry e;
        std::size_t tab = line.find('\t');
        e.verb = line.substr(0, tab);
        while (tab != std::string::npos) {
            std::size_t pos = tab + 1;
            tab = line.find('\t', pos);
            e.fields.push_back(line.substr(pos, tab == std::string::npos ? std::string::npos : tab - pos));
        }
        if (e.verb == "end") {
            unsigned long long n = 0;
            if (e.fields.size() != 1 || !parse_number(e.fields[0], n) || n != entries.size())
                return false;
            if (rest) {
                *rest = at;
                return true;
            }
            return at == text.size();
        }
        entries.push_back(std::move(e));
    }
    return false;
}

// True when the file at path has the size and checksum given as texts.
bool file_matches(const std::string& path, const std::string& size, const std::string& crc)
{
    std::string bytes;
    unsigned long long want_size = 0, want_crc = 0;
    if (!parse_number(size, want_size) || !parse_number(crc, want_crc) || !read_whole_file(path, bytes))
        return false;
    return bytes.size() == want_size && save_checksum(bytes) == want_crc;
}

// Reads up to count bytes, fewer only at the end of the file; -1 on failure.
long read_full(int fd, char* into, unsigned count)
{
    unsigned done = 0;
    while (done < count) {
        int got = retry_read(fd, into + done, count - done);
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += static_cast<unsigned>(got);
    }
    return static_cast<long>(done);
}

// Whether the file written at temp holds what the file at path holds, read
// side by side a piece at a time (a large file is never held whole). False
// when path is missing or either could not be read.
bool same_file_content(const std::string& temp, const std::string& path)
{
    int a = retry_open(temp.c_str(), OPEN_READ);
    if (a < 0)
        return false;
    int b = retry_open(path.c_str(), OPEN_READ);
    if (b < 0) {
        if (errno != ENOENT)
            note_read_failure(path);
        retry_close(a);
        return false;
    }
    bool same = true;
    unsigned piece = 256 * 1024;
    struct stat sa, sb;
    if (::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0) {
        same = sa.st_size == sb.st_size;
        // A small file is read in one piece just past its end.
        if (sa.st_size >= 0 && static_cast<unsigned long long>(sa.st_size) < piece)
            piece = static_cast<unsigned>(sa.st_size) + 1;
    }
    const unsigned PIECE = piece;
    std::vector<char> pa(same ? PIECE : 0), pb(same ? PIECE : 0);
    while (same) {
        long ga = read_full(a, pa.data(), PIECE);
        long gb = read_full(b, pb.data(), PIECE);
        if (ga < 0 || gb < 0 || ga != gb ||
            std::memcmp(pa.data(), pb.data(), static_cast<std::size_t>(ga)) != 0)
            same = false;
        else if (ga < static_cast<long>(PIECE))
            break;
    }
    retry_close(a);
    retry_close(b);
    return same;
}

void remove_quietly(const std::string& path) { retry_remove(path.c_str()); }

// Removes a file; true when it is gone afterwards.
bool remove_file(const std::string& path)
{
    return retry_remove(path.c_str()) == 0 || presence(path) == Presence::No;
}

// Removes what saves leave behind when they end early: temporaries and an
// unfinished journal.
void clear_save_work(const std::string& dir)
{
    for (const std::string& name : list_dir_files(dir))
        if (has_suffix(name, TEMP_SUFFIX) || iequals(name, JOURNAL_TEMP))
            retry_remove(path_join(dir, name).c_str());
}

using JournalChange = SaveJournalChange;

// A save of several directories committed together (commit_saves_together):
// the journal of each names the group and its leader (the directory whose
// journal is put in place first, the commit of them all); the leader's
// journal also names the other directories.
struct JournalGroup {
    std::string id;
    std::string leader;
    std::vector<std::string> members;
};

// The journal's text: the list, then the new contents one after another.
std::string journal_text(const std::vector<JournalChange>& changes, const JournalGroup* group = nullptr)
{
    std::vector<ListEntry> list;
    if (group && !group->id.empty()) {
        list.push_back({"group", {group->id, group->leader}});
        for (const std::string& m : group->members)
            list.push_back({"member", {m}});
    }
    std::string contents;
    for (const JournalChange& c : changes) {
        if (c.removal) {
            list.push_back({"remove", {c.name}});
        } else {
            list.push_back({"data", {c.name, number_text(c.bytes.size()), number_text(save_checksum(c.bytes))}});
            contents += c.bytes;
        }
    }
    return list_text(JOURNAL_HEAD, list) + contents;
}

// Reads the journal of dir. False when it is not whole (a journal is only
// put in place whole, so such a one was never a save's).
bool read_journal(const std::string& text, std::vector<JournalChange>& changes, JournalGroup* group = nullptr)
{
    changes.clear();
    if (group)
        *group = JournalGroup{};
    std::vector<ListEntry> list;
    std::size_t at = 0;
    if (!parse_list(text, JOURNAL_HEAD, list, &at))
        return false;
    for (const ListEntry& e : list) {
        if (e.verb == "group" && e.fields.size() == 2) {
            if (group) {
                group->id = e.fields[0];
                group->leader = e.fields[1];
            }
            continue;
        }
        if (e.verb == "member" && e.fields.size() == 1) {
            if (group)
                group->members.push_back(e.fields[0]);
            continue;
        }
        JournalChange c;
        unsigned long long size = 0, crc = 0;
        if (e.verb == "remove" && e.fields.size() == 1) {
            c.name = e.fields[0];
            c.removal = true;
        } else if (e.verb == "data" && e.fields.size() == 3 && parse_number(e.fields[1], size) &&
                   parse_number(e.fields[2], crc) && size <= text.size() - at) {
            c.name = e.fields[0];
            c.bytes = text.substr(at, static_cast<std::size_t>(size));
            at += static_cast<std::size_t>(size);
            if (save_checksum(c.bytes) != crc)
                return false;
        } else {
            return false;
        }
        if (!is_listable(c.name) || c.name.find('/') != std::string::npos)
            return false;
        changes.push_back(std::move(c));
    }
    return at == text.size();
}

// The largest journal a save writes: a journal is one file of the
// program's file layer, whose sizes and offsets are 32-bit (the Windows
// program's long), and it is read whole, as the save held it whole. A
// larger file is no journal of a save.
constexpr std::size_t JOURNAL_MAX_BYTES = 0x7FFFFFFF;

// What a journal's file turned out to be: missing, read, something a save
// never leaves under that name (a link, a FIFO, a device, a folder, a file
// too large), or not readable.
enum class JournalFile { Missing, Read, Unfit, Failed };

// Reads the regular file at path whole, at most max bytes, as untrusted
// input: opened without following a link and without waiting (a FIFO), and
// only a regular file is read. why tells what an unfit one is.
JournalFile read_regular_file(const std::string& path, std::size_t max, std::string& bytes, std::string* why = nullptr)
{
    bytes.clear();
    const int fd = retry_open(path.c_str(), OPEN_READ | crt::O_NOFOLLOW_ | crt::O_NONBLOCK_);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return JournalFile::Missing;
        if (errno == ELOOP) {
            if (why)
                *why = "it is a link to another file";
            return JournalFile::Unfit;
        }
        note_read_failure(path);
        return JournalFile::Failed;
    }
    struct stat st;
    JournalFile result = JournalFile::Read;
    if (::fstat(fd, &st) != 0) {
        note_read_failure(path);
        result = JournalFile::Failed;
    } else if (!S_ISREG(st.st_mode)) {
        if (why)
            *why = S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a file of data";
        result = JournalFile::Unfit;
    } else if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > max) {
        if (why)
            *why = "it is larger than any journal a save writes";
        result = JournalFile::Unfit;
    } else {
        // Read up to one byte past the size found: a file grown since is
        // read no further than max allows.
        try {
            bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
            std::size_t got = 0;
            for (;;) {
                if (got == bytes.size()) {
                    if (bytes.size() > max)
                        break;
                    bytes.resize(std::min(max + 1, bytes.size() + 64 * 1024));
                }
                const unsigned piece = static_cast<unsigned>(std::min<std::size_t>(bytes.size() - got, 1U << 30));
                const int n = retry_read(fd, bytes.data() + got, piece);
                if (n < 0) {
                    result = JournalFile::Failed;
                    break;
                }
                if (n == 0)
                    break;
                got += static_cast<std::size_t>(n);
            }
            bytes.resize(got);
            if (result == JournalFile::Read && got > max) {
                if (why)
                    *why = "it is larger than any journal a save writes";
                result = JournalFile::Unfit;
            }
        } catch (const std::bad_alloc&) {
            note_read_failure(path);
            result = JournalFile::Failed;
        }
    }
    retry_close(fd);
    if (result != JournalFile::Read)
        bytes.clear();
    return result;
}

// The entry that a name of a journal stands for in dir, found as the
// program finds its files (ignoring case), without following a link.
bool entry_stat(const std::string& dir, const std::string& name, struct stat& st)
{
    return ::lstat(resolve_ci(path_join(dir, name)).c_str(), &st) == 0;
}

// A name for messages: a character that cannot be shown is shown as '?'.
std::string shown_name(std::string_view name)
{
    std::string shown(name);
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return shown;
}

// The work file a journal's file is written to before it takes the file's
// place: "<name>.JNL.$SV" (a name is_save_work_name knows, and never a
// writer's own "<name>.$SV", which a save carrying a journal holds).
constexpr const char* APPLY_SUFFIX = ".JNL.$SV";

// Whether a journal read whole can be applied in dir: every name it gives
// must be one a save gives a file of the folder (not ".", "..", a save's
// own work name, nor one the system cannot take), and none may be a
// folder. Otherwise false, and why tells the first that is not.
bool journal_applicable(const std::string& dir, const std::vector<JournalChange>& changes, std::string& why)
{
    for (const JournalChange& c : changes) {
        if (c.name == "." || c.name == ".." || c.name.find('\0') != std::string::npos ||
            c.name.size() + std::strlen(APPLY_SUFFIX) > NAME_MAX || is_save_work_name(c.name)) {
            why = "it names \"" + shown_name(c.name) + "\", which is no name of a file a save writes";
            return false;
        }
        struct stat st;
        const bool there = entry_stat(dir, c.name, st);
        if (there && S_ISDIR(st.st_mode)) {
            why = "it names " + shown_name(c.name) + ", which is a folder";
            return false;
        }
        if (!there && errno == ENAMETOOLONG) {
            why = "it names \"" + shown_name(c.name) + "\", which is no name of a file a save writes";
            return false;
        }
    }
    return true;
}

// Whether the file at path is a regular file (not a link) that holds
// bytes exactly.
bool holds_bytes(const std::string& path, const std::string& bytes)
{
    struct stat st;
    if (::lstat(resolve_ci(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<unsigned long long>(st.st_size) != bytes.size())
        return false;
    std::string now;
    return read_regular_file(path, bytes.size(), now) == JournalFile::Read && now == bytes;
}

// Puts the journal's changes in place where a file does not hold them yet,
// as a save commits a file of its own: the new content is written to a
// work file, which then takes the file's place in one step (a link or
// anything else found under the name is replaced, never written through).
// A removal removes the entry itself. False when a change could not be
// made.
bool apply_journal(const std::string& dir, const std::vector<JournalChange>& changes, bool* changed = nullptr)
{
    for (const JournalChange& c : changes) {
        std::string path = path_join(dir, c.name);
        if (c.removal) {
            struct stat st;
            if (!entry_stat(dir, c.name, st)) {
                if (errno == ENOENT || errno == ENOTDIR)
                    continue;
                return false;
            }
            if (!remove_file(path))
                return false;
            if (changed)
                *changed = true;
            continue;
        }
        if (holds_bytes(path, c.bytes))
            continue;
        const std::string temp = path + APPLY_SUFFIX;
        if (!write_work_file(temp, c.bytes, Flush::None) || !replace_file(temp, path)) {
            remove_quietly(temp);
            return false;
        }
        if (changed)
            *changed = true;
    }
    return true;
}

// Makes the journal's files durable, then drops the journal: one flush of
// the file system that holds them carries every file written in place (and
// the directory's entries) to the disk at once, where flushing each file
// would wait for the disk once per file. The journal's removal needs no
// flush of its own: a journal found again after a crash names files that
// already hold its content, and is only dropped once more.
bool settle_journal(const std::string& dir, const std::vector<JournalChange>& changes)
{
    bool writes = false;
    for (const JournalChange& c : changes)
        writes = writes || !c.removal;
    if (writes && flush_file_system(dir.c_str()) != 0)
        return false;
    if (!writes && retry_sync_dir(dir.c_str()) != 0)
        return false;
    std::string journal = path_join(dir, JOURNAL);
    return retry_remove(journal.c_str()) == 0 || presence(journal) == Presence::No;
}

// A journal found in a folder, as its recovery judges it: none; whole, to
// be applied; not whole (never put in place by a save: dropped); whole or
// not, something that cannot be applied (set aside for the user); or not
// readable.
struct FoundJournal {
    enum State { None, Whole, NotWhole, Unfit, Unreadable } state = None;
    std::vector<JournalChange> changes;
    JournalGroup group;
    std::string why;  // Unfit: what makes it so, for the message
};

// Reads the journal at path (a "SAVE.JNL" or "SAVE.JN$" of dir) as
// untrusted input and judges it.
FoundJournal find_journal_at(const std::string& dir, const std::string& path)
{
    FoundJournal found;
    std::string text;
    switch (read_regular_file(path, JOURNAL_MAX_BYTES, text, &found.why)) {
    case JournalFile::Missing: found.state = FoundJournal::None; return found;
    case JournalFile::Failed: found.state = FoundJournal::Unreadable; return found;
    case JournalFile::Unfit: found.state = FoundJournal::Unfit; return found;
    case JournalFile::Read: break;
    }
    if (!read_journal(text, found.changes, &found.group))
        found.state = FoundJournal::NotWhole;
    else if (!journal_applicable(dir, found.changes, found.why))
        found.state = FoundJournal::Unfit;
    else
        found.state = FoundJournal::Whole;
    return found;
}

// The journal of dir, judged (find_journal_at).
FoundJournal find_journal(const std::string& dir)
{
    const std::string journal = save_journal_path(dir);
    FoundJournal found;
    const Presence p = presence(journal);
    if (p != Presence::Yes) {
        found.state = p == Presence::No ? FoundJournal::None : FoundJournal::Unreadable;
        return found;
    }
    return find_journal_at(dir, journal);
}

// The name a journal that cannot be applied is kept under: "SAVE.JNL.BAD",
// else (one kept before is never replaced) "SAVE.JNL.BAD2", "...BAD3", ...
constexpr const char* JOURNAL_KEPT = "SAVE.JNL.BAD";
constexpr int JOURNAL_KEPT_NAMES = 1000;

// Sets the journal of dir, which cannot be applied (why), aside under a
// name of its own, kept for the user, and says so in one box; the files of
// dir are left as they are. False when it could not be moved.
bool set_journal_aside(const std::string& dir, const std::string& why)
{
    const std::string journal = save_journal_path(dir);
    for (int n = 1; n <= JOURNAL_KEPT_NAMES; ++n) {
        const std::string kept = path_join(dir, std::string(JOURNAL_KEPT) + (n == 1 ? "" : std::to_string(n)));
        struct stat st;
        if (::lstat(resolve_ci(kept).c_str(), &st) == 0)
            continue;
        if (retry_rename(journal.c_str(), kept.c_str()) != 0)
            return false;
        const std::string text = "ERROR(recover_saved_dir): The save journal " + journal + " was not applied: " +
                                 why + ". It was kept as " + kept + ", and the files of " + dir +
                                 " were left as they were.";
        show_message_unheld(text.c_str());
        return true;
    }
    return false;
}

// Whether dir is one of the folders a save of several folders writes (the
// auxiliary-files folder and the open project's): only these take part in
// a group; a journal that names any other folder is not followed there.
bool is_group_dir(const std::string& dir_in)
{
    const std::string dir = without_trailing_sep(dir_in);
    const PROGRAM_DIRS& d = program_dirs();
    if (!d.auxfiles_dir.empty() && dir == without_trailing_sep(d.auxfiles_dir))
        return true;
    return !d.project_name.empty() && dir == without_trailing_sep(project_dir_path());
}

// A journal that a save of several directories wrote into dir and had not
// put in place yet counts as soon as the leader's journal of its group is
// in place (the group's commit): it is put in place now. Otherwise it is
// left to be cleared as an unfinished journal. False when that could not
// be told or done.
bool adopt_group_journal(const std::string& dir)
{
    const std::string temp = path_join(dir, JOURNAL_TEMP);
    const Presence p = presence(temp);
    if (p != Presence::Yes)
        return p == Presence::No;
    const FoundJournal found = find_journal_at(dir, temp);
    if (found.state == FoundJournal::Unreadable)
        return false;
    if (found.state != FoundJournal::Whole || found.group.id.empty() || iequals(found.group.leader, dir) ||
        !is_group_dir(found.group.leader))
        return true;
    const FoundJournal leader = find_journal(without_trailing_sep(found.group.leader));
    if (leader.state == FoundJournal::Unreadable)
        return false;
    // One not whole was never put in place; one that cannot be applied is
    // no commit of this group.
    if (leader.state != FoundJournal::Whole || leader.group.id != found.group.id)
        return true;
    return retry_replace(temp.c_str(), save_journal_path(dir).c_str()) == 0 && retry_sync_dir(dir.c_str()) == 0;
}

// Before the journal of a group's leader goes (or is replaced), the
// journals of the group's other directories are put in place: each then
// stands for its own directory's files. Only the folders a group's save
// writes are looked into.
bool adopt_members(const JournalGroup& group)
{
    bool ok = true;
    for (const std::string& m : group.members)
        if (is_group_dir(m))
            ok = adopt_group_journal(without_trailing_sep(m)) && ok;
    return ok;
}

}  // namespace

// What the program last wrote into each snapshot slot of one undo
// directory, by the file's name without its last character (the slot
// digit), so that the same file of two slots has the same key.
struct KnownSnapshotSlot {
    bool known = false;
    KNOWN_SNAPSHOT_FILES files;
    // The list that marks the slot's snapshot complete, as written ("" when
    // not known).
    std::string mark;
    // The files in the order the snapshot staged them (into files; each
    // file's staged_at is its last place here).
    std::vector<KnownSnapshotFile*> staged;
};

namespace {

using KnownSlot = KnownSnapshotSlot;

struct KnownSnapshots {
    std::string dir;
    std::array<KnownSlot, 10> slots;
};

KnownSnapshots& known_snapshots()
{
    static KnownSnapshots known;
    return known;
}

// The slot's record (null when the slot is out of range, or when it is not
// known and create is false).
KnownSlot* known_slot(const std::string& dir_in, int slot, bool create)
{
    if (slot < 0 || slot >= 10)
        return nullptr;
    KnownSnapshots& k = known_snapshots();
    std::string dir = without_trailing_sep(dir_in);
    if (!iequals(k.dir, dir)) {
        if (!create)
            return nullptr;
        k = KnownSnapshots{};
        k.dir = dir;
    }
    KnownSlot& s = k.slots[static_cast<std::size_t>(slot)];
    return s.known || create ? &s : nullptr;
}

// known_slot for a known slot of a directory named as a save names it
// (without a trailing separator).
const KnownSlot* known_slot_of(const std::string& dir, int slot)
{
    if (slot < 0 || slot >= 10)
        return nullptr;
    const KnownSnapshots& k = known_snapshots();
    if (k.dir != dir && !iequals(k.dir, dir))
        return nullptr;
    const KnownSlot& s = k.slots[static_cast<std::size_t>(slot)];
    return s.known ? &s : nullptr;
}

std::string carry_key(std::string_view name)
{
    std::string key = to_upper(name);
    if (!key.empty())
        key.back() = '#';
    return key;
}

// Whether two names have the same carry_key.
bool same_carry_key(std::string_view a, std::string_view b)
{
    if (a.size() != b.size() || a.empty())
        return false;
    // The program names a file the same way each time: most are equal as
    // they are.
    const std::string_view a_stem = a.substr(0, a.size() - 1), b_stem = b.substr(0, b.size() - 1);
    return a_stem == b_stem || iequals(a_stem, b_stem);
}

// The known file of the slot for name (find_known_snapshot_file). A
// snapshot's writers stage their files in the order they did for the
// snapshot before: the file staged after the one found last (next), or
// the one after it (a file gone since), is tried first; a file found
// elsewhere in the order is taken up from.
const KnownSnapshotFile* carried_file(const KnownSlot& from, std::string_view name, std::size_t& next)
{
    for (std::size_t at = next; at < from.staged.size() && at <= next + 1; ++at)
        if (same_carry_key(from.staged[at]->name, name)) {
            next = at + 1;
            return from.staged[at];
        }
    auto it = from.files.find(carry_key(name));
    if (it == from.files.end())
        return nullptr;
    const KnownSnapshotFile& found = it->second;
    if (found.staged_at < from.staged.size() && from.staged[found.staged_at] == &found)
        next = found.staged_at + 1;
    return &found;
}


// Puts a snapshot's mark, written under its work name mark_temp, in place
// in one step: its exact name, which the slot no longer holds (renamed,
// else linked), or else in the place of a mark of that name.
bool place_mark(const std::string& mark_temp, const std::string& mark)
{
    if (sysfile::rename(mark_temp, mark, RENAME_NOREPLACE) == 0)
        return true;
    if (crt::link(mark_temp.c_str(), mark.c_str()) == 0) {
        remove_quietly(mark_temp);
        return true;
    }
    if (retry_replace(mark_temp.c_str(), mark.c_str()) == 0)
        return true;
    remove_quietly(mark_temp);
    return false;
}

// The files a snapshot's commit leaves behind (SaveTransaction::
// link_behind): each file of the slot that holds what the snapshot before
// holds gets a second name, that file's, and each of a snapshot that
// follows none is written, in order, and the slot's mark, written beside
// under its work name, is put in place after the last of them. Until then the slot does not count as a snapshot (a crash leaves
// the one before as the newest whole one), while the program reads its
// files from what it knows it wrote.
struct LinkJob {
    struct Link {
        std::string from, to;  // names in dir (from empty: to is written)
        std::shared_ptr<const std::string> bytes;  // to's content, where linking fails
    };
    std::string dir;
    int slot = -1;
    // In the order staged: each file linked to the file of the snapshot
    // before that holds the same, or written anew.
    std::vector<Link> links;
    std::string mark_temp, mark;  // paths
    // How far the helper got: the links made, and whether the mark is in
    // place after them.
    std::size_t done = 0;
    bool mark_placed = false;
};

// Removes the file the program made at path, by that name alone (no case
// lookup): quietly, as remove_quietly.
void remove_made_name(const std::string& path)
{
    for (int attempt = 0; attempt < 3; ++attempt)
        if (sysfile::unlink(path) == 0 || errno == ENOENT || errno == ENOTDIR)
            return;
}

// A second name to for the file from, in place of a file named to, made
// with the plain system calls (no case lookup, no shared state: it runs on
// the helper). False when it could not be made so.
bool link_made_name(const std::string& from, const std::string& to)
{
    if (sysfile::link(from, to) == 0)
        return true;
    return errno == EEXIST && sysfile::unlink(to) == 0 && sysfile::link(from, to) == 0;
}

// The file the program names path written anew as bytes, with the plain
// system calls, as link_made_name: under a save's work name first, then
// put in its place in one step (a file of that name may be another slot's,
// never written into), so that it is never found in part.
bool write_made_name(const std::string& path, const std::string& bytes)
{
    const std::string temp = path + TEMP_SUFFIX;
    const int fd = sysfile::open(temp, O_CREAT | O_WRONLY | O_TRUNC, 0666);
    if (fd < 0)
        return false;
    const char* at = bytes.data();
    std::size_t left = bytes.size();
    bool written = true;
    while (written && left > 0) {
        const ssize_t n = sysfile::write(fd, at, left);
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        if (written) {
            at += n;
            left -= static_cast<std::size_t>(n);
        }
    }
    written = sysfile::close(fd) == 0 && written;
    if (written && sysfile::rename(temp, path, 0) == 0)
        return true;
    sysfile::unlink(temp);
    return false;
}

// The helper's part of a job: the files, then the mark, up to the first
// that fails (the rest is done by finish_snapshot_links' caller).
void run_link_job(LinkJob& job)
{
    for (; job.done < job.links.size(); ++job.done) {
        const LinkJob::Link& l = job.links[job.done];
        const std::string to = path_join(job.dir, l.to);
        if (l.from.empty() ? !write_made_name(to, *l.bytes) : !link_made_name(path_join(job.dir, l.from), to))
            return;
    }
    job.mark_placed = sysfile::rename(job.mark_temp, job.mark, RENAME_NOREPLACE) == 0;
}

// The file to in dir made to hold what from holds: linked to it through
// the case-insensitive layer, else written (a file named to goes first:
// it may be another slot's, never written into).
bool link_or_copy(const std::string& dir, const std::string& from, const std::string& to, const std::string& bytes)
{
    const std::string path = path_join(dir, to);
    if (from.empty()) {
        // As write_made_name, through the calls that keep a failure's reason.
        const std::string temp = path + TEMP_SUFFIX;
        if (write_file_bytes(temp, bytes, Flush::None) && retry_replace(temp.c_str(), path.c_str()) == 0)
            return true;
        remove_quietly(temp);
        return false;
    }
    remove_quietly(path);
    return crt::link(path_join(dir, from).c_str(), path.c_str()) == 0 || write_file_bytes(path, bytes, Flush::None);
}

// What the helper left of a job, done here as a commit does it (a file
// that cannot be linked is written); true when the mark is in place.
bool complete_link_job(LinkJob& job)
{
    for (; job.done < job.links.size(); ++job.done) {
        const LinkJob::Link& l = job.links[job.done];
        if (!link_or_copy(job.dir, l.from, l.to, *l.bytes)) {
            remove_quietly(job.mark_temp);
            return false;
        }
    }
    return job.mark_placed || place_mark(job.mark_temp, job.mark);
}

// The one job in flight, run by a helper of the program's (KeptJobs). The
// job belongs to the helper from start until finish() has waited for it;
// everything else here is the program's thread's. A job started while a
// file call hook is set, or where the program runs on one thread, is run
// where it is started. The job is finished before anything reads or
// changes its snapshot's files, before its project closes (the undo
// directory is cleared or its snapshots forgotten: each waits for it
// first) and at the program's end at the latest (the destructor).
class SnapshotLinker {
public:
    ~SnapshotLinker() { static_cast<void>(finish()); }

    void start(std::unique_ptr<LinkJob> job)
    {
        job_ = std::move(job);
        if (crt::file_call_hook_set() || job_threads::most_threads() < 2) {
            run_link_job(*job_);
            return;
        }
        linking_.emplace(1, 2, [job = job_.get()](std::size_t) { run_link_job(*job); });
    }

    const std::string& pending_dir() const
    {
        static const std::string none;
        return job_ ? job_->dir : none;
    }

    bool pending(const std::string& dir, int slot) const
    {
        return job_ && job_->slot == slot && iequals(job_->dir, dir);
    }

    // Waits for the job and completes it: -1 when there was none or its
    // mark is in place, else its slot.
    int finish()
    {
        if (!job_)
            return -1;
        // (A job whose helper failed is completed here from where it
        // stopped, as one the helper left is.)
        if (linking_) {
            static_cast<void>(linking_->finish());
            linking_.reset();
        }
        const std::unique_ptr<LinkJob> job = std::move(job_);
        return complete_link_job(*job) ? -1 : job->slot;
    }

private:
    std::unique_ptr<LinkJob> job_;
    std::optional<KeptJobs> linking_;  // while the job is left to a helper
};

SnapshotLinker& snapshot_linker()
{
    static SnapshotLinker linker;
    return linker;
}

// The slot whose links could not be completed, with its directory, until
// its owner learns of it (finish_snapshot_links) or the slot is forgotten.
struct FailedLinks {
    std::string dir;
    int slot = -1;
};

FailedLinks& failed_links()
{
    static FailedLinks failed;
    return failed;
}

// Waits for the links in flight; a failure is kept for finish_snapshot_links.
void settle_links()
{
    const std::string dir = snapshot_linker().pending_dir();
    const int failed = snapshot_linker().finish();
    if (failed >= 0)
        failed_links() = FailedLinks{dir, failed};
}

}  // namespace

unsigned long save_checksum(std::string_view bytes)
{
    return crc_update(0xFFFFFFFFU, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) ^ 0xFFFFFFFFU;
}

SaveFileSum save_sum_of(std::string_view bytes) { return {true, bytes.size(), save_checksum(bytes)}; }

// The sum of the file at path, read a piece at a time.
static bool file_save_sum(const std::string& path, SaveFileSum& sum)
{
    int fd = retry_open(path.c_str(), OPEN_READ);
    if (fd < 0)
        return false;
    std::uint32_t c = 0xFFFFFFFFU;
    unsigned long long size = 0;
    std::vector<char> piece(256 * 1024);
    long got;
    while ((got = read_full(fd, piece.data(), static_cast<unsigned>(piece.size()))) > 0) {
        c = crc_update(c, reinterpret_cast<const unsigned char*>(piece.data()), static_cast<std::size_t>(got));
        size += static_cast<unsigned long long>(got);
    }
    retry_close(fd);
    if (got < 0)
        return false;
    sum = {true, size, static_cast<unsigned long>(c ^ 0xFFFFFFFFU)};
    return true;
}

bool read_save_sum(const std::string& path, SaveFileSum& sum)
{
    std::string bytes;
    bool missing = false;
    if (read_whole_file(path, bytes, &missing)) {
        sum = save_sum_of(bytes);
        return true;
    }
    sum = SaveFileSum{};
    return missing;
}

std::string save_journal_path(const std::string& dir) { return path_join(dir, JOURNAL); }

bool is_save_work_name(std::string_view name)
{
    if (has_suffix(name, TEMP_SUFFIX) || iequals(name, JOURNAL) || iequals(name, JOURNAL_TEMP))
        return true;
    // A snapshot mark being written: "UNDO<d>.CK$".
    return name.size() == 9 && iequals(name.substr(0, 4), "UNDO") && iequals(name.substr(5), ".CK$");
}

// ---- SaveTransaction ---------------------------------------------------------------

// A journal save between its steps (see commit_journal).
struct SaveTransaction::Staged {
    // The files the save changes, and the journal's list.
    std::vector<Entry*> changes;
    std::vector<SaveJournalChange> list;
    // A journal found in place was carried into this one.
    bool carried = false;
};

SaveTransaction::SaveTransaction(std::string dir, Kind kind, std::string mark)
    : dir_(without_trailing_sep(dir)), kind_(kind), mark_(std::move(mark))
{
    if (kind_ == Kind::Snapshot)
        settle_links();
    if (kind_ == Kind::Snapshot && !mark_.empty()) {
        // The mark goes at once. Its file takes the name of the mark being
        // written, which the commit writes over: a file made anew for each
        // mark would cost the file system a new file and its blocks each
        // time. A file left under that name goes first (were it the mark's
        // own file under a second name, the rename would leave both). Both
        // names are as the program makes them; a mark of another case is
        // removed as before.
        const std::string path = path_join(dir_, mark_);
        const std::string temp = mark_temp_path(path);
        int moved = sysfile::rename(path, temp, RENAME_NOREPLACE);
        if (moved != 0 && errno == EEXIST && sysfile::unlink(temp) == 0)
            moved = sysfile::rename(path, temp, RENAME_NOREPLACE);
        // No mark of this name: one of another case is looked for only in a
        // directory the program has not written snapshots into since it was
        // cleared (looking reads every name of the directory; the program's
        // own marks are named as above).
        if (moved != 0 && (errno != ENOENT || !iequals(known_snapshots().dir, dir_)))
            remove_quietly(path);
    }
}

SaveTransaction::~SaveTransaction()
{
    if (!done_)
        discard_temps();
}

SaveTransaction::Entry* SaveTransaction::shared_entry(const std::string& name)
{
    if (shared_entries_.empty())
        return nullptr;
    const KnownSlot* from = known_slot_of(dir_, carry_from_);
    const KnownSnapshotFile* file = from ? find_known_snapshot_file(from->files, name) : nullptr;
    if (!file || file->staged_at >= shared_entries_.size() || shared_entries_[file->staged_at] == 0)
        return nullptr;
    Entry& e = entries_[shared_entries_[file->staged_at] - 1];
    return iequals(e.name, name) ? &e : nullptr;
}

SaveTransaction::Entry* SaveTransaction::find_entry(const std::string& name)
{
    auto it = entry_index_.find(to_upper(name));
    return it == entry_index_.end() ? shared_entry(name) : &entries_[it->second];
}

SaveTransaction::Entry& SaveTransaction::entry(const std::string& name)
{
    if (Entry* shared = shared_entry(name))
        return *shared;
    auto [it, added] = entry_index_.emplace(to_upper(name), entries_.size());
    if (!added)
        return entries_[it->second];
    Entry e;
    e.name = name;
    entries_.push_back(std::move(e));
    return entries_.back();
}

void SaveTransaction::put(const std::string& name, std::string bytes)
{
    if (!is_listable(name)) {
        failed_ = true;
        return;
    }
    Entry& e = entry(name);
    if (e.on_disk && kind_ == Kind::Journal)
        remove_quietly(e.temp_path);
    e.on_disk = false;
    e.removal = false;
    e.bytes = std::move(bytes);
    e.shared.reset();
}

void SaveTransaction::put(const std::string& name, std::shared_ptr<const std::string> bytes)
{
    if (kind_ == Kind::Journal || !bytes) {
        put(name, bytes ? *bytes : std::string());
        return;
    }
    put(name, std::string());
    if (is_listable(name))
        entry(name).shared = std::move(bytes);
}

bool SaveTransaction::share_carried(const std::string& name,
                                    const std::function<bool(const std::shared_ptr<const std::string>&)>& holds)
{
    if (kind_ != Kind::Snapshot || carry_from_ < 0 || !is_listable(name))
        return false;
    const KnownSlot* from = known_slot_of(dir_, carry_from_);
    const KnownSnapshotFile* file = from ? carried_file(*from, name, carry_next_) : nullptr;
    if (!file || file->staged_at >= from->staged.size() || !holds(file->bytes))
        return false;
    // Not when staged already: each file of the snapshot before is shared
    // once (the names of one snapshot that share a file's key are the same
    // name), and a name staged otherwise is in the index. The name is
    // found again through the file it shares (shared_entry), without an
    // index of its own.
    if (shared_entries_.size() < from->staged.size())
        shared_entries_.resize(from->staged.size(), 0);
    if (shared_entries_[file->staged_at] != 0 || (!entry_index_.empty() && entry_index_.count(to_upper(name)) != 0))
        return false;
    shared_entries_[file->staged_at] = entries_.size() + 1;
    Entry e;
    e.name = name;
    e.shared = file->bytes;
    entries_.push_back(std::move(e));
    return true;
}

bool SaveTransaction::present(const std::string& name, std::string& bytes)
{
    std::string key = to_upper(name);
    auto it = present_.find(key);
    if (it == present_.end()) {
        Present p;
        p.have = read_whole_file(path_join(dir_, name), p.bytes, &p.missing);
        it = present_.emplace(key, std::move(p)).first;
    }
    bytes = it->second.have ? it->second.bytes : std::string();
    return it->second.have;
}

bool SaveTransaction::content(const std::string& name, std::string& bytes)
{
    if (Entry* e = find_entry(name)) {
        if (e->removal) {
            bytes.clear();
            return true;
        }
        if (!e->on_disk) {
            bytes = e->data();
            return true;
        }
        return read_whole_file(e->temp_path, bytes);
    }
    // A snapshot is written anew whatever its slot held: on what the
    // snapshot it follows holds, if anything.
    if (kind_ == Kind::Snapshot) {
        const KnownSnapshotFile* from = carry_from_ >= 0 ? known_snapshot_file(dir_, carry_from_, name) : nullptr;
        if (from)
            bytes = *from->bytes;
        else
            bytes.clear();
        return true;
    }
    if (present(name, bytes))
        return true;
    return present_[to_upper(name)].missing;
}

std::string SaveTransaction::begin_file(const std::string& name)
{
    if (!is_listable(name))
        failed_ = true;
    Entry& e = entry(name);
    e.on_disk = true;
    e.removal = false;
    e.bytes.clear();
    e.shared.reset();
    e.temp_path = kind_ == Kind::Journal ? path_join(dir_, name + TEMP_SUFFIX) : path_join(dir_, name);
    // A snapshot file may be linked to another slot's: written anew, never
    // into.
    if (kind_ == Kind::Snapshot)
        remove_quietly(e.temp_path);
    return e.temp_path;
}

void SaveTransaction::end_file(const std::string&, bool written)
{
    if (!written)
        failed_ = true;
}

void SaveTransaction::remove(const std::string& name)
{
    Entry& e = entry(name);
    if (e.on_disk && kind_ == Kind::Journal)
        remove_quietly(e.temp_path);
    e.on_disk = false;
    e.removal = true;
    e.bytes.clear();
    e.shared.reset();
}

void SaveTransaction::replace_even_if_same(const std::string& name) { entry(name).even_if_same = true; }

void SaveTransaction::discard_temps()
{
    for (Entry& e : entries_) {
        if (e.on_disk && kind_ == Kind::Journal)
            remove_quietly(e.temp_path);
        e.on_disk = false;
    }
}

bool SaveTransaction::commit()
{
    if (done_)
        return false;
    bool ok = !failed_ && (kind_ == Kind::Journal ? commit_journal() : commit_snapshot());
    if (!ok)
        discard_temps();
    if (!ok && !pending_)
        sums_.clear();
    done_ = true;
    return ok;
}

bool SaveTransaction::commit_journal()
{
    bool journal = false;
    return stage_journal(false, journal) && (!journal || (place_journal(false) && apply_staged()));
}

// The first step: the new content of every file the save changes is
// gathered, with the changes of a journal found in place, and written as
// the journal "SAVE.JN$", flushed. A save that needs no journal (nothing to
// change, or one file only, unless always_journal) is done here; journal
// tells whether one was written.
bool SaveTransaction::stage_journal(bool always_journal, bool& journal)
{
    journal = false;
    // A journal of a save of several directories written here and not yet
    // put in place may count already: it is not written over.
    if (!adopt_group_journal(dir_))
        return false;
    // A journal in place belongs to a save whose files are not known to be
    // on the disk yet (or that a crash or failure interrupted): its changes
    // are put in place, if they are not, and carried into this save's
    // journal, so that it is never replaced by one that lacks them.
    std::vector<JournalChange> carried;
    FoundJournal found = find_journal(dir_);
    switch (found.state) {
    case FoundJournal::None: break;
    case FoundJournal::Unreadable: return false;
    case FoundJournal::NotWhole:
        // Never put in place by a save.
        if (!remove_file(save_journal_path(dir_)))
            return false;
        break;
    case FoundJournal::Unfit:
        // Never applied: set aside, the files left as they are.
        if (!set_journal_aside(dir_, found.why))
            return false;
        break;
    case FoundJournal::Whole: {
        bool changed = false;
        if (!adopt_members(found.group) || !apply_journal(dir_, found.changes, &changed))
            return false;
        carried = std::move(found.changes);
        if (changed)
            present_.clear();  // the files read before are not those in place now
        break;
    }
    }

    struct Change {
        Entry* entry = nullptr;
        std::string written;  // what a writer wrote to its temporary file
    };
    std::vector<Change> changes;
    for (Entry& e : entries_) {
        std::string final_path = path_join(dir_, e.name);
        // A folder in a file's place could never be replaced: the save
        // fails here, before anything changed.
        struct stat st;
        if (!e.removal && sysfile::stat(final_path, &st) == 0 && S_ISDIR(st.st_mode))
            return false;
        SaveFileSum& sum = sums_[to_upper(e.name)];
        if (e.removal) {
            sum = SaveFileSum{};
            Presence p = presence(final_path);
            if (p == Presence::Unknown)
                return false;
            if (p == Presence::Yes)
                changes.push_back({&e, {}});
            continue;
        }
        if (e.on_disk) {
            // A file a writer wrote itself is compared where it lies; it is
            // read whole only when the journal must hold it (below).
            if (keep_sums_ && !file_save_sum(e.temp_path, sum))
                return false;
            if (!e.even_if_same && same_file_content(e.temp_path, final_path)) {
                remove_quietly(e.temp_path);
                e.on_disk = false;
                continue;
            }
            changes.push_back({&e, {}});
        } else {
            if (keep_sums_)
                sum = save_sum_of(e.bytes);
            std::string in_place;
            bool have_present = !e.even_if_same && present(e.name, in_place);
            if (have_present && in_place == e.bytes)
                continue;
            e.temp_path = final_path + TEMP_SUFFIX;
            changes.push_back({&e, {}});
        }
    }
    auto content_of = [](const Change& c) -> const std::string& {
        return c.entry->on_disk ? c.written : c.entry->bytes;
    };
    if (!always_journal && changes.empty() && carried.empty())
        return true;

    if (!always_journal && carried.empty() && changes.size() == 1 && !changes[0].entry->removal) {
        // One file: its replacement is a single step, once it is on the disk.
        Entry& e = *changes[0].entry;
        bool written = e.on_disk ? sync_file(e.temp_path) : write_work_file(e.temp_path, e.bytes, Flush::Full);
        e.on_disk = true;
        if (!written || !replace_file(e.temp_path, path_join(dir_, e.name)))
            return false;
        e.on_disk = false;
        return retry_sync_dir(dir_.c_str()) == 0;
    }

    // The journal holds every new content itself: one file flushed to the
    // disk, where flushing each new file would wait for the disk once per
    // file. Changes this save makes again replace the carried ones.
    for (Change& c : changes)
        if (c.entry->on_disk && !c.entry->removal && !read_whole_file(c.entry->temp_path, c.written))
            return false;
    auto staged = std::make_unique<Staged>();
    staged->carried = !carried.empty();
    std::vector<JournalChange>& list = staged->list;
    std::set<std::string> changed_names;
    for (const Change& ch : changes)
        changed_names.insert(to_upper(ch.entry->name));
    for (JournalChange& c : carried)
        if (!changed_names.count(to_upper(c.name)))
            list.push_back(std::move(c));
    for (const Change& c : changes) {
        list.push_back({c.entry->name, c.entry->removal, c.entry->removal ? std::string() : content_of(c)});
        staged->changes.push_back(c.entry);
    }
    JournalGroup group{group_id_, group_leader_, group_members_};
    std::string journal_temp = path_join(dir_, JOURNAL_TEMP);
    if (!write_work_file(journal_temp, journal_text(list, &group), Flush::Full)) {
        remove_quietly(journal_temp);
        return false;
    }
    staged_ = std::move(staged);
    journal = true;
    return true;
}

// The second step, the save's commit: the journal is put in place and its
// directory flushed. A save that fails here has changed nothing (unless the
// journal it replaced has to stay: then pending).
// A journal of a group whose leader's journal is in place counts already
// (committed): it is kept whatever fails here, for recovery to complete.
bool SaveTransaction::place_journal(bool committed)
{
    const std::string journal = save_journal_path(dir_);
    const std::string journal_temp = path_join(dir_, JOURNAL_TEMP);
    if (retry_replace(journal_temp.c_str(), journal.c_str()) != 0) {
        if (committed) {
            pending_ = true;
            return false;
        }
        remove_quietly(journal_temp);
        return false;
    }
    if (committed && retry_sync_dir(dir_.c_str()) != 0) {
        pending_ = true;
        return false;
    }
    if (!committed && retry_sync_dir(dir_.c_str()) != 0) {
        // Not known to be on the disk: the save is called off, unless the
        // journal it replaced still has to be kept.
        if (!staged_->carried)
            retry_remove(journal.c_str());
        pending_ = staged_->carried;
        return false;
    }
    return true;
}

// The last step: the new files take their places; the journal completes
// them after a crash until they are on the disk.
bool SaveTransaction::apply_staged()
{
    const std::vector<JournalChange>& list = staged_->list;
    for (Entry* c : staged_->changes) {
        Entry& e = *c;
        std::string final_path = path_join(dir_, e.name);
        bool done;
        if (e.removal)
            done = remove_file(final_path);
        else if (e.on_disk)
            done = replace_file(e.temp_path, final_path);
        else
            done = overwrite_file(final_path, e.bytes);
        if (!done) {
            for (Entry& other : entries_)
                other.on_disk = false;
            pending_ = !apply_journal(dir_, list);
            if (pending_)
                return false;
            break;
        }
        e.on_disk = false;
    }
    for (Entry& e : entries_)
        e.on_disk = false;
    // A lazy save, or one that found a journal left for later, leaves its
    // journal: the files are made durable when the directory is settled.
    // Otherwise they are now; when that fails the files are in place all
    // the same, and the journal stays until they are known to be on the disk.
    if (!lazy_ && !staged_->carried)
        settle_journal(dir_, list);
    staged_.reset();
    return true;
}

bool commit_saves_together(const std::vector<SaveTransaction*>& saves)
{
    if (saves.size() == 1)
        return saves.front()->commit();
    bool ok = !saves.empty();
    for (SaveTransaction* s : saves)
        ok = ok && s->kind_ == SaveTransaction::Kind::Journal && !s->done_ && !s->failed_;
    // Each journal names the group; the first save's (the leader's) also
    // the others' directories.
    static unsigned long groups = 0;
    const std::string id = std::to_string(static_cast<unsigned long>(::getpid())) + "-" +
                           std::to_string(static_cast<unsigned long long>(std::time(nullptr))) + "-" +
                           std::to_string(++groups);
    SaveTransaction& leader = *saves.front();
    for (SaveTransaction* s : saves) {
        s->group_id_ = id;
        s->group_leader_ = leader.dir_;
        if (s != &leader)
            leader.group_members_.push_back(s->dir_);
    }
    // 1. Every journal written under its work name, flushed, and the
    // others' names too (the leader's is flushed when put in place): once
    // the leader's journal is on the disk, so is every other one.
    std::size_t staged = 0;
    for (; ok && staged < saves.size(); ++staged) {
        bool journal = false;
        ok = saves[staged]->stage_journal(true, journal);
    }
    for (SaveTransaction* s : saves)
        ok = ok && (s == &leader || retry_sync_dir(s->dir_.c_str()) == 0);
    // 2. The commit: the leader's journal put in place (where it stays
    // after a failure, pending, the group counts as committed too).
    const bool placed = ok && leader.place_journal(false);
    if (!placed && !(ok && leader.pending_)) {
        for (std::size_t i = 0; i < saves.size(); ++i) {
            SaveTransaction& s = *saves[i];
            if (i < staged && &s != &leader)
                remove_quietly(path_join(s.dir_, JOURNAL_TEMP));
            s.staged_.reset();
            s.discard_temps();
            s.done_ = true;
            if (!s.pending_)
                s.sums_.clear();
        }
        return false;
    }
    // 3. The others' journals in place (a journal left under its work name
    // now is put in place by the next recovery of its directory or the
    // leader's), then every file.
    bool all = placed;
    for (SaveTransaction* s : saves)
        if (s != &leader && !s->place_journal(true))
            all = false;
    // The leader's journal stays until every other one is in place: a
    // recovery puts them there first.
    if (!all)
        leader.lazy_ = true;
    for (SaveTransaction* s : saves) {
        if (s->staged_ && !s->pending_ && !s->apply_staged())
            all = false;
        if (s->pending_)
            all = false;
        s->staged_.reset();
        s->discard_temps();
        s->done_ = true;
    }
    return all;
}

std::vector<std::string> SaveTransaction::staged_names() const
{
    std::vector<std::string> names;
    for (const Entry& e : entries_)
        if (!e.removal)
            names.push_back(e.name);
    return names;
}

void SaveTransaction::carry_snapshot(int from_slot, int to_slot)
{
    carry_from_ = from_slot;
    carry_to_ = to_slot;
    // About as many files as the snapshot before (those it shares stay out
    // of the index).
    if (const KnownSlot* from = known_slot_of(dir_, from_slot))
        entries_.reserve(from->files.size() + 16);
}

bool SaveTransaction::commit_snapshot()
{
    const KnownSlot* from = carry_from_ >= 0 && carry_from_ != carry_to_ ? known_slot(dir_, carry_from_, false) : nullptr;
    // The slot is known again once the snapshot is complete: its record,
    // the files it held, is brought up to date where it lies.
    KNOWN_SNAPSHOT_FILES files;
    std::vector<KnownSnapshotFile*> held;
    // Whether the slot is known to hold no files but those of held.
    bool only_held = false;
    // Room for the mark: about as much as the slot's mark before, or else
    // the mark of the snapshot before, took.
    std::size_t mark_room = from ? from->mark.size() : 0;
    if (KnownSlot* to = carry_to_ >= 0 ? known_slot(dir_, carry_to_, false) : nullptr) {
        mark_room = to->mark.size();
        files = std::move(to->files);
        held = std::move(to->staged);
        *to = KnownSlot{};
        only_held = true;
    }
    // The slot's files are named as the program named them: each is
    // removed, linked or written under its name as it stands, never looked
    // up in the directory (whose thousands of names reading would cost more
    // than all the rest). A name the slot may hold is removed before the
    // file is written; a link finds out itself.
    const bool others_may_be_there = !only_held;
    // What is left to the helper.
    auto behind = std::make_unique<LinkJob>();
    const bool link_behind = link_behind_ && !mark_.empty() && carry_to_ >= 0;
    if (link_behind)
        behind->links.reserve(entries_.size());
    // What became of each file the slot held, by its place in held: 0 not
    // staged (yet), 1 staged again, 2 removed.
    enum : char { HELD = 0, STAGED = 1, REMOVED = 2 };
    std::vector<char> fate(held.size(), HELD);
    // The place of a file of held that is its own (its last, staged_at),
    // npos for a file staged anew here.
    auto place_of = [&](const KnownSnapshotFile& file) {
        return file.staged_at < held.size() && held[file.staged_at] == &file ? file.staged_at : std::string::npos;
    };
    // The file the slot held under name's key, null when none or staged or
    // removed already. The writers stage their files in the order they did
    // before: the next place or the one after it is tried first.
    std::size_t held_next = 0, before_next = 0;
    auto held_file = [&](const std::string& name) -> KnownSnapshotFile* {
        KnownSnapshotFile* found = nullptr;
        for (std::size_t at = held_next; at < held.size() && at <= held_next + 1; ++at)
            if (same_carry_key(held[at]->name, name)) {
                held_next = at + 1;
                found = held[at];
                break;
            }
        if (!found) {
            if (files.empty())
                return nullptr;
            auto it = files.find(carry_key(name));
            if (it == files.end())
                return nullptr;
            found = &it->second;
        }
        const std::size_t at = place_of(*found);
        return at != std::string::npos && fate[at] == HELD ? found : nullptr;
    };
    // The files in the order staged (the map's elements stay where they are
    // when it grows).
    std::vector<KnownSnapshotFile*> staged;
    staged.reserve(entries_.size());
    files.reserve(entries_.size());
    // The mark (as list_text writes it), its lines built as the files go.
    std::string lines;
    lines.reserve(mark_room + 64);
    lines += MARK_HEAD;
    lines += "\r\n";
    std::size_t listed_count = 0;
    auto list_line = [&](const char* verb, const std::string& name, const SaveFileSum* sum) {
        lines += verb;
        lines += '\t';
        lines += name;
        if (sum) {
            // As number_text writes them, made in place and added at once.
            char text[64];
            char* at = text;
            for (const unsigned long long n : {sum->size, static_cast<unsigned long long>(sum->crc)}) {
                *at++ = '\t';
                at = std::to_chars(at, text + sizeof text, n).ptr;
            }
            *at++ = '\r';
            *at++ = '\n';
            lines.append(text, static_cast<std::size_t>(at - text));
        } else {
            lines += "\tnone\r\n";
        }
        ++listed_count;
    };
    for (Entry& e : entries_) {
        KnownSnapshotFile* in_slot = held_file(e.name);
        if (!e.removal && !e.on_disk && in_slot && e.shared && in_slot->bytes == e.shared &&
            iequals(in_slot->name, e.name)) {
            // The slot holds it already (the same content, shared): its
            // record stays as it is.
            list_line("file", e.name, &in_slot->sum);
            fate[in_slot->staged_at] = STAGED;
            staged.push_back(in_slot);
            continue;
        }
        // (Most files are only linked, behind: their paths are made there.)
        auto path = [&] { return path_join(dir_, e.name); };
        if (e.removal) {
            if (in_slot || others_may_be_there)
                remove_made_name(path());
            if (in_slot)
                fate[in_slot->staged_at] = REMOVED;
            continue;
        }
        KnownSnapshotFile file;
        file.name = e.name;
        if (e.on_disk) {
            std::string bytes;
            if (!read_whole_file(path(), bytes))
                return false;
            file.sum = save_sum_of(bytes);
            file.bytes = std::make_shared<const std::string>(std::move(bytes));
        } else {
            const std::string& bytes = e.data();
            // Content shared with a known file is that file's, unless it
            // was staged from another one that holds the same.
            auto same = [&](const KnownSnapshotFile* known) {
                return known && ((e.shared && known->bytes == e.shared) || *known->bytes == bytes);
            };
            const KnownSnapshotFile* before = from ? carried_file(*from, e.name, before_next) : nullptr;
            if (in_slot && iequals(in_slot->name, e.name) && same(in_slot)) {
                // The slot holds it already.
                file = *in_slot;
            } else if (same(before)) {
                // A file of that name that the slot holds is replaced.
                if (link_behind && link_behind_(e.name)) {
                    behind->links.push_back({before->name, e.name, before->bytes});
                } else if (!link_made_name(path_join(dir_, before->name), path()) &&
                           !link_or_copy(dir_, before->name, e.name, bytes)) {
                    return false;
                }
                file.sum = before->sum;
                file.bytes = before->bytes;
            } else if (link_behind && !from && link_behind_(e.name)) {
                // A snapshot that follows none (the first after opening)
                // writes its files behind too.
                file.sum = save_sum_of(bytes);
                file.bytes = e.shared ? e.shared : std::make_shared<const std::string>(std::move(e.bytes));
                behind->links.push_back({std::string(), e.name, file.bytes});
            } else {
                // A file linked to another slot's is replaced, not written into.
                if (in_slot || others_may_be_there)
                    remove_made_name(path());
                if (!write_file_bytes(path(), bytes, Flush::None))
                    return false;
                file.sum = save_sum_of(bytes);
                file.bytes = e.shared ? e.shared : std::make_shared<const std::string>(std::move(e.bytes));
            }
        }
        list_line("file", e.name, &file.sum);
        // The record of the key takes the file (one the slot held is
        // staged again so).
        KnownSnapshotFile& placed = in_slot ? *in_slot : files[carry_key(e.name)];
        if (const std::size_t at = place_of(placed); at != std::string::npos)
            fate[at] = STAGED;
        placed = std::move(file);
        staged.push_back(&placed);
    }
    // What the slot held and this snapshot does not. (A file's places
    // before its last one come first: it is still there when they are
    // passed.)
    for (std::size_t at = 0; at < held.size(); ++at) {
        if (fate[at] == STAGED || place_of(*held[at]) != at)
            continue;
        if (fate[at] == HELD)
            remove_made_name(path_join(dir_, held[at]->name));
        files.erase(carry_key(held[at]->name));
    }
    for (std::size_t at = 0; at < staged.size(); ++at)
        staged[at]->staged_at = at;
    if (carry_to_ >= 0) {
        if (KnownSlot* to = known_slot(dir_, carry_to_, true)) {
            to->files = std::move(files);
            to->staged = std::move(staged);
            to->known = true;
        }
    }
    if (mark_.empty())
        return true;
    for (const auto& [name, sum] : base_) {
        if (!is_listable(name))
            return false;
        list_line("base", name, sum.present ? &sum : nullptr);
    }
    std::string text = std::move(lines);
    text += "end\t" + number_text(listed_count) + "\r\n";
    std::string mark = path_join(dir_, mark_);
    std::string mark_temp = mark_temp_path(mark);
    // The mark appears whole in one step: its written temporary takes the
    // mark's exact name (place_mark). The temporary is the slot's mark
    // before, written over. With links left behind, the helper puts it in
    // place after them.
    if (!overwrite_file(mark_temp, text, crt::O_EXACTNAME_)) {
        remove_quietly(mark_temp);
        return false;
    }
    // A few files are done here: handing them to a helper would cost more
    // than making them.
    constexpr std::size_t FEW_BEHIND = 32;
    if (behind->links.empty()) {
        if (!place_mark(mark_temp, mark))
            return false;
    } else if (behind->links.size() < FEW_BEHIND) {
        behind->dir = dir_;
        behind->mark_temp = std::move(mark_temp);
        behind->mark = std::move(mark);
        run_link_job(*behind);
        if (!complete_link_job(*behind))
            return false;
    } else {
        behind->dir = dir_;
        behind->slot = carry_to_;
        behind->mark_temp = std::move(mark_temp);
        behind->mark = std::move(mark);
        snapshot_linker().start(std::move(behind));
    }
    if (KnownSlot* to = carry_to_ >= 0 ? known_slot(dir_, carry_to_, false) : nullptr)
        to->mark = std::move(text);
    return true;
}

// ---- Active saves and scopes ------------------------------------------------------------

ActiveSave::ActiveSave(SaveTransaction& save) : save_(&save) { active_saves().push_back(save_); }

ActiveSave::~ActiveSave()
{
    auto& saves = active_saves();
    for (auto it = saves.begin(); it != saves.end(); ++it) {
        if (*it == save_) {
            saves.erase(it);
            break;
        }
    }
}

SaveTransaction* active_save_for(const std::string& path)
{
    std::string dir = without_trailing_sep(path_dir(path));
    auto& saves = active_saves();
    // Names the program makes are found ignoring case.
    for (auto it = saves.rbegin(); it != saves.rend(); ++it)
        if (iequals((*it)->dir(), dir))
            return *it;
    return nullptr;
}

SaveScope::SaveScope(const std::string& dir) : own_(dir)
{
    save_ = active_save_for(path_join(without_trailing_sep(dir), "-"));
    if (!save_)
        save_ = &own_;
}

void SaveScope::put_file(const std::string& path, std::string bytes) { save_->put(path_name(path), std::move(bytes)); }

std::string SaveScope::begin_file(const std::string& path) { return save_->begin_file(path_name(path)); }

void SaveScope::end_file(const std::string& path, bool written) { save_->end_file(path_name(path), written); }

void SaveScope::remove_file(const std::string& path) { save_->remove(path_name(path)); }

void SaveScope::replace_even_if_same(const std::string& path) { save_->replace_even_if_same(path_name(path)); }

bool SaveScope::finish() { return save_ == &own_ ? own_.commit() : !save_->failed(); }

FilesSaved save_files_together(const std::string& dir, const std::function<bool()>& write)
{
    return save_files_together(std::vector<std::string>{dir}, write);
}

FilesSaved save_files_together(const std::vector<std::string>& dirs, const std::function<bool()>& write)
{
    const int failures = file_failure_count();
    FilesSaved result;
    HeldMessages held;
    std::vector<std::unique_ptr<SaveTransaction>> saves;
    std::vector<SaveTransaction*> members;
    for (const std::string& dir : dirs) {
        saves.push_back(std::make_unique<SaveTransaction>(dir));
        members.push_back(saves.back().get());
    }
    bool written;
    {
        std::vector<std::unique_ptr<ActiveSave>> active;
        for (SaveTransaction* s : members)
            active.push_back(std::make_unique<ActiveSave>(*s));
        written = write();
    }
    result.saved = written && commit_saves_together(members);
    for (SaveTransaction* s : members)
        result.pending = result.pending || (!result.saved && s->pending());
    if (!result.saved) {
        result.reason = failure_reason(failures, &held);
        if (result.reason.empty())
            result.reason = "the files could not be written";
    }
    return result;
}

// ---- Recovery --------------------------------------------------------------------------------

Recovery recover_saved_dir(const std::string& dir_in, const std::function<bool()>& completed)
{
    CaseLookupScope lookups;
    std::string dir = without_trailing_sep(dir_in);
    if (!adopt_group_journal(dir))
        return Recovery::Failed;
    Recovery result = Recovery::Clean;
    const FoundJournal found = find_journal(dir);
    switch (found.state) {
    case FoundJournal::None: break;
    case FoundJournal::Unreadable: return Recovery::Failed;
    case FoundJournal::NotWhole:
        // A journal that is not whole was never put in place by a save.
        if (!remove_file(save_journal_path(dir)))
            return Recovery::Failed;
        break;
    case FoundJournal::Unfit:
        // One that cannot be applied is kept for the user, and the folder
        // is used as its files stand.
        if (!set_journal_aside(dir, found.why))
            return Recovery::Failed;
        break;
    case FoundJournal::Whole:
        if (!apply_journal(dir, found.changes) || !adopt_members(found.group))
            return Recovery::Failed;
        // The journal stays where the caller could not finish: its files
        // are in place, and it still stands for them.
        if ((!completed || completed()) && !settle_journal(dir, found.changes))
            return Recovery::Failed;
        result = Recovery::Completed;
        break;
    }
    clear_save_work(dir);
    return result;
}

bool settle_saved_dir(const std::string& dir)
{
    if (!adopt_group_journal(without_trailing_sep(dir)))
        return false;
    Presence p = presence(save_journal_path(without_trailing_sep(dir)));
    return p == Presence::No || (p == Presence::Yes && recover_saved_dir(dir) != Recovery::Failed);
}

bool settle_saved_file(const std::string& path)
{
    std::string dir = without_trailing_sep(path_dir(path));
    if (!adopt_group_journal(dir))
        return false;
    // A journal that is not whole, or cannot be applied, is dealt with at
    // once, as the directory's recovery does.
    const FoundJournal found = find_journal(dir);
    if (found.state == FoundJournal::None)
        return true;
    if (found.state == FoundJournal::Unreadable)
        return false;
    if (found.state != FoundJournal::Whole)
        return settle_saved_dir(dir);
    for (const JournalChange& c : found.changes)
        if (iequals(c.name, path_name(path)))
            return settle_saved_dir(dir);
    return true;
}

// ---- Snapshots --------------------------------------------------------------------------------

std::string snapshot_mark_name(int slot) { return "UNDO" + std::to_string(slot) + ".CHK"; }

int finish_snapshot_links(const std::string& tmp_dir)
{
    settle_links();
    FailedLinks& failed = failed_links();
    if (failed.slot < 0 || !iequals(failed.dir, without_trailing_sep(tmp_dir)))
        return -1;
    const int slot = failed.slot;
    failed = FailedLinks{};
    return slot;
}

bool snapshot_links_pending(const std::string& tmp_dir, int slot)
{
    return snapshot_linker().pending(without_trailing_sep(tmp_dir), slot);
}

bool snapshot_complete(const std::string& tmp_dir, int slot, std::vector<std::string>* names)
{
    settle_links();
    if (names)
        names->clear();
    std::string text;
    if (!read_whole_file(path_join(tmp_dir, snapshot_mark_name(slot)), text))
        return false;
    std::vector<ListEntry> list;
    if (!parse_list(text, MARK_HEAD, list))
        return false;
    bool any = false;
    for (const ListEntry& e : list) {
        if (e.verb == "base")
            continue;
        if (e.verb != "file" || e.fields.size() != 3 || !file_matches(path_join(tmp_dir, e.fields[0]), e.fields[1], e.fields[2]))
            return false;
        any = true;
        if (names)
            names->push_back(e.fields[0]);
    }
    return any;
}

bool remove_snapshot(const std::string& tmp_dir, int slot)
{
    forget_snapshot_files(tmp_dir, slot);
    std::string mark = path_join(tmp_dir, snapshot_mark_name(slot));
    std::string text;
    std::vector<ListEntry> list;
    if (read_whole_file(mark, text) && parse_list(text, MARK_HEAD, list))
        for (const ListEntry& e : list)
            if (e.verb == "file" && !e.fields.empty() && is_listable(e.fields[0]) &&
                e.fields[0].find('/') == std::string::npos)
                remove_quietly(path_join(tmp_dir, e.fields[0]));
    return remove_file(mark);
}

SnapshotBase snapshot_base(const std::string& tmp_dir, int slot, const std::string& saved_dir)
{
    std::string text;
    std::vector<ListEntry> list;
    if (!read_whole_file(path_join(tmp_dir, snapshot_mark_name(slot)), text) || !parse_list(text, MARK_HEAD, list))
        return SnapshotBase::Unknown;
    SnapshotBase result = SnapshotBase::Unrecorded;
    for (const ListEntry& e : list) {
        if (e.verb != "base")
            continue;
        SaveFileSum want;
        if (e.fields.size() == 3) {
            want.present = parse_number(e.fields[1], want.size);
            unsigned long long crc = 0;
            if (!want.present || !parse_number(e.fields[2], crc))
                return SnapshotBase::Unknown;
            want.crc = static_cast<unsigned long>(crc);
        } else if (e.fields.size() != 2 || e.fields[1] != "none") {
            return SnapshotBase::Unknown;
        }
        if (!is_listable(e.fields[0]) || e.fields[0].find('/') != std::string::npos)
            return SnapshotBase::Unknown;
        SaveFileSum now;
        if (!read_save_sum(path_join(saved_dir, e.fields[0]), now))
            return SnapshotBase::Unknown;
        if (!(now == want))
            return SnapshotBase::Different;
        result = SnapshotBase::Same;
    }
    return result;
}

void remove_snapshot_mark(const std::string& tmp_dir, int slot)
{
    settle_links();
    remove_quietly(path_join(tmp_dir, snapshot_mark_name(slot)));
}

const KnownSnapshotFile* known_snapshot_file(const std::string& tmp_dir, int slot, const std::string& name)
{
    const KNOWN_SNAPSHOT_FILES* files = known_snapshot_files(tmp_dir, slot);
    return files ? find_known_snapshot_file(*files, name) : nullptr;
}

const KNOWN_SNAPSHOT_FILES* known_snapshot_files(const std::string& tmp_dir, int slot)
{
    const KnownSlot* known = known_slot(tmp_dir, slot, false);
    return known ? &known->files : nullptr;
}

const KnownSnapshotFile* find_known_snapshot_file(const KNOWN_SNAPSHOT_FILES& files, const std::string& name)
{
    auto it = files.find(carry_key(name));
    return it == files.end() ? nullptr : &it->second;
}

bool snapshot_files_known(const std::string& tmp_dir, int slot) { return known_slot(tmp_dir, slot, false) != nullptr; }

KnownSnapshotLookup::KnownSnapshotLookup(const std::string& tmp_dir, int slot) : slot_(known_slot(tmp_dir, slot, false))
{
}

std::shared_ptr<const std::string> KnownSnapshotLookup::bytes(std::string_view name)
{
    if (!slot_)
        return nullptr;
    // Names asked for in the order the snapshot staged them are found next
    // to the one before.
    const KnownSnapshotFile* file = carried_file(*slot_, name, next_);
    return file ? file->bytes : nullptr;
}

void forget_snapshot_files(const std::string& tmp_dir, int slot)
{
    // Nothing is left to the helper in a slot forgotten; a failure of its
    // links no longer matters once its files go.
    settle_links();
    FailedLinks& failed = failed_links();
    if (failed.slot >= 0 && (slot < 0 || slot == failed.slot) && iequals(failed.dir, without_trailing_sep(tmp_dir)))
        failed = FailedLinks{};
    KnownSnapshots& k = known_snapshots();
    if (!iequals(k.dir, without_trailing_sep(tmp_dir)))
        return;
    for (int s = 0; s < 10; ++s)
        if (slot < 0 || s == slot)
            k.slots[static_cast<std::size_t>(s)] = KnownSlot{};
}

bool snapshot_complete_known(const std::string& tmp_dir, int slot)
{
    // A slot whose links are in flight is as complete as the program knows
    // it to be: its files are read from what it wrote.
    if (snapshot_links_pending(tmp_dir, slot) && known_slot(tmp_dir, slot, false))
        return true;
    // The mark is read into the room of the one read before (every undo
    // and redo reads one).
    static std::string text;
    text.clear();
    std::vector<ListEntry> list;
    if (!read_whole_file(path_join(tmp_dir, snapshot_mark_name(slot)), text))
        return false;
    // The list as the program wrote it: every file it names is known,
    // with the sum it records.
    if (const KnownSlot* k = known_slot(tmp_dir, slot, false); k && !k->files.empty() && text == k->mark)
        return true;
    if (!parse_list(text, MARK_HEAD, list))
        return false;
    bool any = false;
    for (const ListEntry& e : list) {
        if (e.verb == "base")
            continue;
        if (e.verb != "file" || e.fields.size() != 3)
            return false;
        const KnownSnapshotFile* known = known_snapshot_file(tmp_dir, slot, e.fields[0]);
        if (known ? number_text(known->sum.size) != e.fields[1] || number_text(known->sum.crc) != e.fields[2]
                  : !file_matches(path_join(tmp_dir, e.fields[0]), e.fields[1], e.fields[2]))
            return false;
        any = true;
    }
    return any;
}
