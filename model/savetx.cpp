#include "model/savetx.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>

#include "model/dirs.h"
#include "model/recfile.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace {

constexpr const char* JOURNAL = "SAVE.JNL";
constexpr const char* JOURNAL_TEMP = "SAVE.JN$";
constexpr const char* TEMP_SUFFIX = ".$SV";
constexpr const char* JOURNAL_HEAD = "VANTREL SAVE JOURNAL";
constexpr const char* MARK_HEAD = "VANTREL SNAPSHOT";
// Up to this many new files of a save are flushed one by one.
constexpr std::size_t SYNC_EACH_LIMIT = 8;

const std::array<unsigned long, 256>& crc_table()
{
    static const std::array<unsigned long, 256> table = [] {
        std::array<unsigned long, 256> t{};
        for (unsigned long n = 0; n < 256; ++n) {
            unsigned long c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320UL ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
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

// Writes bytes as the whole of the file at path; with sync the file is
// flushed to the disk before it is closed. False when anything failed.
bool write_file_bytes(const std::string& path, const std::string& bytes, bool sync)
{
    int fd = retry_open(path.c_str(), OPEN_CREATE | crt::O_EXACTNAME_, OPEN_PERMISSION);
    if (fd < 0)
        return false;
    bool ok = write_all(fd, bytes);
    if (ok && sync)
        ok = retry_fsync(fd) == 0;
    ok = retry_close(fd) == 0 && ok;
    return ok;
}

bool sync_file(const std::string& path)
{
    int fd = retry_open(path.c_str(), OPEN_READ);
    if (fd < 0)
        return false;
    bool ok = retry_fsync(fd) == 0;
    ok = retry_close(fd) == 0 && ok;
    return ok;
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
bool parse_list(const std::string& text, const char* head, std::vector<ListEntry>& entries)
{
    entries.clear();
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos)
            return false;  // every line of a whole list is ended
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    if (lines.size() < 2 || lines.front() != head)
        return false;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        ListEntry e;
        std::size_t pos = 0;
        const std::string& line = lines[i];
        std::size_t tab = line.find('\t');
        e.verb = line.substr(0, tab);
        while (tab != std::string::npos) {
            pos = tab + 1;
            tab = line.find('\t', pos);
            e.fields.push_back(line.substr(pos, tab == std::string::npos ? std::string::npos : tab - pos));
        }
        if (e.verb == "end") {
            unsigned long long n = 0;
            return i == lines.size() - 1 && e.fields.size() == 1 && parse_number(e.fields[0], n) &&
                   n == entries.size();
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

}  // namespace

unsigned long save_checksum(std::string_view bytes)
{
    const auto& t = crc_table();
    unsigned long c = 0xFFFFFFFFUL;
    for (unsigned char b : bytes)
        c = t[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFUL;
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

SaveTransaction::SaveTransaction(std::string dir, Kind kind, std::string mark)
    : dir_(without_trailing_sep(dir)), kind_(kind), mark_(std::move(mark))
{
    if (kind_ == Kind::Snapshot && !mark_.empty())
        remove_quietly(path_join(dir_, mark_));
}

SaveTransaction::~SaveTransaction()
{
    if (!done_)
        discard_temps();
}

SaveTransaction::Entry& SaveTransaction::entry(const std::string& name)
{
    for (Entry& e : entries_)
        if (iequals(e.name, name))
            return e;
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
    for (Entry& e : entries_) {
        if (!iequals(e.name, name))
            continue;
        if (e.removal) {
            bytes.clear();
            return true;
        }
        if (!e.on_disk) {
            bytes = e.bytes;
            return true;
        }
        return read_whole_file(e.temp_path, bytes);
    }
    // A snapshot is written anew whatever its slot held.
    if (kind_ == Kind::Snapshot) {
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
    e.temp_path = kind_ == Kind::Journal ? path_join(dir_, name + TEMP_SUFFIX) : path_join(dir_, name);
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
}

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
    done_ = true;
    return ok;
}

bool SaveTransaction::commit_journal()
{
    // A save that a crash or failure interrupted is completed or cleared
    // first: its journal must not be overwritten.
    if (presence(save_journal_path(dir_)) != Presence::No && recover_saved_dir(dir_) == Recovery::Failed)
        return false;

    struct Change {
        std::string name, temp, size, crc;
        bool removal = false;
        Entry* entry = nullptr;  // a file still to be written from bytes
    };
    std::vector<Change> changes;
    std::size_t files = 0;
    for (Entry& e : entries_) {
        std::string final_path = path_join(dir_, e.name);
        if (e.removal) {
            if (presence(final_path) != Presence::No)
                changes.push_back({e.name, {}, {}, {}, true});
            continue;
        }
        std::string in_place;
        bool have_present = present(e.name, in_place);
        if (e.on_disk) {
            std::string written;
            if (!read_whole_file(e.temp_path, written))
                return false;
            if (have_present && in_place == written) {
                remove_quietly(e.temp_path);
                e.on_disk = false;
                continue;
            }
            changes.push_back({e.name, e.temp_path, number_text(written.size()),
                               number_text(save_checksum(written))});
        } else {
            if (have_present && in_place == e.bytes)
                continue;
            e.temp_path = final_path + TEMP_SUFFIX;
            changes.push_back({e.name, e.temp_path, number_text(e.bytes.size()),
                               number_text(save_checksum(e.bytes)), false, &e});
        }
        ++files;
    }
    // Every new file is on the disk before anything is replaced: a few are
    // flushed one by one, many at once with their file system.
    const bool each = files <= SYNC_EACH_LIMIT;
    for (Change& c : changes) {
        if (c.removal)
            continue;
        if (c.entry) {
            c.entry->on_disk = true;
            if (!write_file_bytes(c.temp, c.entry->bytes, each))
                return false;
        } else if (each && !sync_file(c.temp)) {
            return false;
        }
    }
    if (!each && retry_sync_filesystem(dir_.c_str()) != 0)
        return false;
    if (changes.empty())
        return true;
    const char* dir = dir_.c_str();
    if (changes.size() == 1 && !changes[0].removal) {
        // One file: its replacement is a single step.
        if (retry_replace(changes[0].temp.c_str(), path_join(dir_, changes[0].name).c_str()) != 0)
            return false;
        for (Entry& e : entries_)
            e.on_disk = false;
        return retry_sync_dir(dir) == 0;
    }

    std::vector<ListEntry> list;
    for (const Change& c : changes) {
        if (c.removal)
            list.push_back({"remove", {c.name}});
        else
            list.push_back({"replace", {path_name(c.temp), c.name, c.size, c.crc}});
    }
    std::string journal = save_journal_path(dir_);
    std::string journal_temp = path_join(dir_, JOURNAL_TEMP);
    if (!write_file_bytes(journal_temp, list_text(JOURNAL_HEAD, list), true)) {
        remove_quietly(journal_temp);
        return false;
    }
    if (retry_replace(journal_temp.c_str(), journal.c_str()) != 0) {
        remove_quietly(journal_temp);
        return false;
    }
    if (retry_sync_dir(dir) != 0) {
        // Not known to be on the disk: the save is called off.
        retry_remove(journal.c_str());
        return false;
    }
    // Committed: from here on the new files take their places.
    for (Entry& e : entries_)
        e.on_disk = false;
    for (const Change& c : changes) {
        std::string final_path = path_join(dir_, c.name);
        bool done = c.removal ? remove_file(final_path) : retry_replace(c.temp.c_str(), final_path.c_str()) == 0;
        if (!done) {
            pending_ = recover_saved_dir(dir_) == Recovery::Failed;
            return !pending_;
        }
    }
    if (retry_sync_dir(dir) != 0) {
        pending_ = true;  // the journal stays: the next save or opening completes it
        return false;
    }
    retry_remove(journal.c_str());
    return true;
}

bool SaveTransaction::commit_snapshot()
{
    std::vector<ListEntry> list;
    for (Entry& e : entries_) {
        std::string path = path_join(dir_, e.name);
        if (e.removal) {
            remove_quietly(path);
            continue;
        }
        std::string bytes;
        if (e.on_disk) {
            if (!read_whole_file(path, bytes))
                return false;
        } else {
            if (!write_file_bytes(path, e.bytes, false))
                return false;
            bytes = std::move(e.bytes);
        }
        list.push_back({"file", {e.name, number_text(bytes.size()), number_text(save_checksum(bytes))}});
    }
    if (mark_.empty())
        return true;
    std::string mark = path_join(dir_, mark_);
    std::string mark_temp = mark.substr(0, mark.size() - 1) + "$";
    if (!write_file_bytes(mark_temp, list_text(MARK_HEAD, list), false) ||
        retry_replace(mark_temp.c_str(), mark.c_str()) != 0) {
        remove_quietly(mark_temp);
        return false;
    }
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

bool SaveScope::finish() { return save_ == &own_ ? own_.commit() : !save_->failed(); }

// ---- Recovery --------------------------------------------------------------------------------

Recovery recover_saved_dir(const std::string& dir_in)
{
    std::string dir = without_trailing_sep(dir_in);
    std::string journal = save_journal_path(dir);
    Recovery result = Recovery::Clean;
    Presence has_journal = presence(journal);
    if (has_journal == Presence::Unknown)
        return Recovery::Failed;
    if (has_journal == Presence::Yes) {
        std::string text;
        if (!read_whole_file(journal, text))
            return Recovery::Failed;
        std::vector<ListEntry> list;
        if (parse_list(text, JOURNAL_HEAD, list)) {
            for (const ListEntry& e : list) {
                if (e.verb == "remove" && e.fields.size() == 1) {
                    if (!remove_file(path_join(dir, e.fields[0])))
                        return Recovery::Failed;
                } else if (e.verb == "replace" && e.fields.size() == 4) {
                    std::string temp = path_join(dir, e.fields[0]);
                    std::string final_path = path_join(dir, e.fields[1]);
                    Presence p = presence(temp);
                    if (p == Presence::Unknown)
                        return Recovery::Failed;
                    if (p == Presence::No)
                        continue;  // already in place
                    if (!file_matches(temp, e.fields[2], e.fields[3]) ||
                        retry_replace(temp.c_str(), final_path.c_str()) != 0)
                        return Recovery::Failed;
                }
            }
            if (retry_sync_dir(dir.c_str()) != 0)
                return Recovery::Failed;
            result = Recovery::Completed;
        }
        // A journal that is not whole was never put in place by a save.
        if (retry_remove(journal.c_str()) != 0 && presence(journal) != Presence::No)
            return Recovery::Failed;
    }
    clear_save_work(dir);
    return result;
}

// ---- Snapshots --------------------------------------------------------------------------------

std::string snapshot_mark_name(int slot) { return "UNDO" + std::to_string(slot) + ".CHK"; }

bool snapshot_complete(const std::string& tmp_dir, int slot, std::vector<std::string>* names)
{
    if (names)
        names->clear();
    std::string text;
    if (!read_whole_file(path_join(tmp_dir, snapshot_mark_name(slot)), text))
        return false;
    std::vector<ListEntry> list;
    if (!parse_list(text, MARK_HEAD, list) || list.empty())
        return false;
    for (const ListEntry& e : list) {
        if (e.verb != "file" || e.fields.size() != 3 || !file_matches(path_join(tmp_dir, e.fields[0]), e.fields[1], e.fields[2]))
            return false;
        if (names)
            names->push_back(e.fields[0]);
    }
    return true;
}

void remove_snapshot_mark(const std::string& tmp_dir, int slot)
{
    remove_quietly(path_join(tmp_dir, snapshot_mark_name(slot)));
}
