#pragma once
// All-or-nothing saving of the files of one directory.
//
// A save (SaveTransaction) gathers the complete new content of every file
// it writes and then commits, so that after any single failure, or a crash
// at any moment, the directory holds either all of its old files or all of
// the new ones. Two kinds:
//
// Journal (project directories, Save As targets, single files):
//  1. the journal "SAVE.JNL", holding the new content (with size and
//     checksum) of every file whose content changes and naming each removal,
//     is written as "SAVE.JN$", flushed to the disk (fsync) and renamed into
//     place, and the directory is flushed: from here on the save completes
//     even after a crash. These are the save's flushes: the journal, then
//     the directory;
//  2. each new content is written over its file (a writer's own temporary
//     file replaces it instead); removed files go. None of them is flushed;
//  3. the file system is flushed once (syncfs: every file written in place
//     and the directory's entries) and the journal removed. A lazy save
//     (the project's own saves) leaves this step for later: its journal
//     stays and stands for the files until then, and the next save of the
//     directory carries its changes into its own journal (which then stays
//     too).
//  A save that changes one file only (and finds no journal) flushes it and
//  replaces it in one step, without a journal. A file that takes an old one's
//  place keeps the old one's permissions. recover_saved_dir completes
//  and settles a journal in place and clears what a save left before its
//  journal; it runs before anything reads the directory.
//
//  Why the journal's two flushes keep the save all or nothing:
//  - nothing in place is touched before the journal and its name are on
//    the disk (its data flushed before the rename, the directory after it).
//    A crash before that leaves the old files and at most a "SAVE.JN$" or
//    writers' "*.$SV" temporaries, which recovery clears; a "SAVE.JNL" is
//    only ever a whole, flushed journal (one that does not parse whole, with
//    matching sizes and checksums, was never put in place and is dropped);
//  - from then on the journal alone holds the whole new state. The files
//    written in place may reach the disk in any order or not at all, torn
//    or in part: recovery, before anything reads the directory, writes
//    every file that differs from the journal's content again and removes
//    those it names for removal, so the directory ends all new;
//  - the journal goes only after the flush of step 3 has put every file it
//    stands for on the disk; a lazy save's journal stays, and the next save
//    puts its changes into its own journal before that replaces it, so
//    every file written in place and not yet flushed is always covered by
//    the one journal on the disk.
//  Flushing each file as it is written would add nothing to this, only wait
//  for the disk once per file.
//
//  While a save lives, the case-insensitive lookup of names reads its
//  directory once (CaseLookupScope), not once for every file it opens.
//
// Snapshot (the undo slots): the files are written under their own names,
// then a list of them with sizes and checksums ("UNDO<d>.CHK" for slot d),
// written last, marks the snapshot complete; the list goes first when the
// slot is written again or deleted. Only a snapshot whose list and files
// agree counts (snapshot_complete). The list also names the saved files the
// snapshot was taken on (its base, set_base), with their sizes and
// checksums: a snapshot whose base is no longer what the saved directory
// holds was overtaken by a later save (snapshot_base).
//
// Store writers do not make saves themselves: each writes through a
// SaveScope, which joins the save that the caller made active for the
// directory (ActiveSave), or else saves the writer's files on their own.
// A file added to the project is saved with the project by writing it
// through a SaveScope from a writer that save_project calls.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/paths.h"

// What a file holds, as a save or a snapshot's list records it: whether it
// is there, and its size and checksum.
struct SaveFileSum {
    bool present = false;
    unsigned long long size = 0;
    unsigned long crc = 0;
    bool operator==(const SaveFileSum&) const = default;
};
SaveFileSum save_sum_of(std::string_view bytes);
// The sum of the file at path (not present when it is missing); false when
// it could not be read.
bool read_save_sum(const std::string& path, SaveFileSum& sum);

class SaveTransaction {
public:
    enum class Kind { Journal, Snapshot };
    // dir: the directory whose files the save writes. A snapshot names the
    // file that marks it complete; that mark is removed at once.
    explicit SaveTransaction(std::string dir, Kind kind = Kind::Journal, std::string mark = {});
    // A save that was not committed leaves the directory as it was.
    ~SaveTransaction();
    SaveTransaction(const SaveTransaction&) = delete;
    SaveTransaction& operator=(const SaveTransaction&) = delete;

    const std::string& dir() const { return dir_; }
    Kind kind() const { return kind_; }
    // A writer could not produce its file: the commit then changes nothing.
    void fail() { failed_ = true; }
    bool failed() const { return failed_; }

    // The new content of the file name (staged again, it replaces the
    // content staged before).
    void put(const std::string& name, std::string bytes);
    // The same with a content that a snapshot keeps shared (a journal
    // copies it).
    void put(const std::string& name, std::shared_ptr<const std::string> bytes);
    // The staged content of name, else the content of the file in place
    // ("" for a missing file); false when it could not be read.
    bool content(const std::string& name, std::string& bytes);
    // A snapshot's writer: when what the snapshot this one follows holds in
    // name (what content() gives; see carry_snapshot) passes holds, name is
    // staged with that content, shared rather than copied. False, with
    // nothing staged, otherwise: also for a journal, with nothing carried,
    // or with name staged already.
    bool share_carried(const std::string& name,
                       const std::function<bool(const std::shared_ptr<const std::string>&)>& holds);
    // For writers that write a file themselves: the path to write name's
    // new content to; end_file says whether it was written completely.
    std::string begin_file(const std::string& name);
    void end_file(const std::string& name, bool written);
    // The file name is removed by the commit.
    void remove(const std::string& name);
    // The commit puts name's new content in place as a new file even when
    // the file holds that content already (a file written anew each time).
    void replace_even_if_same(const std::string& name);

    // Puts every staged file in place as described above; true when the
    // directory holds the new content. A save that failed has no effect
    // (after a failure past the journal's commit point the journal stays
    // and the save is completed by the next save or opening).
    bool commit();
    // The commit failed after the journal was in place: the directory is
    // completed with the new files when it is next saved or opened.
    bool pending() const { return pending_; }
    // A lazy save leaves its journal in place after the commit: the flush
    // of its new files waits, the journal (which holds their content)
    // standing for them until settle_saved_dir, the next save of the
    // directory or its next opening.
    void set_lazy(bool lazy) { lazy_ = lazy; }
    // After a commit that succeeded, or one left pending (whose journal
    // completes it): what every file the save staged or removed holds now,
    // by upper-case name. Empty otherwise.
    // Only a save told to keep them (keep_sums, before the commit) has them.
    const std::map<std::string, SaveFileSum>& committed_sums() const { return sums_; }
    void keep_sums() { keep_sums_ = true; }

    // A snapshot: the names of the files staged so far, and the saved files
    // (names in the saved directory, with their sums) it is taken on, which
    // its list records.
    std::vector<std::string> staged_names() const;
    void set_base(std::vector<std::pair<std::string, SaveFileSum>> base) { base_ = std::move(base); }
    // A snapshot of slot to_slot taken after the one of from_slot (-1 none):
    // a file that holds what the program last wrote into to_slot stays as
    // it is, one that holds what it wrote into from_slot is linked to that
    // file (copied where linking fails), and only the others are written.
    // content() gives what from_slot's file of that name holds (else "").
    // The files of to_slot that the snapshot does not write go.
    void carry_snapshot(int from_slot, int to_slot);
    // A snapshot's files for which behind holds and that only get a second
    // name (a link to the file of the snapshot before), or that are all
    // written anew (a snapshot that follows none), are linked or written
    // after the commit returns, by one of the program's helpers (see
    // KeptJobs), in the order staged, and the mark is put in place once
    // they are (see finish_snapshot_links).
    // Only for files that the program reads from what it knows the slot
    // holds (known_snapshot_file), never from the disk, while they may still
    // be in flight.
    void link_behind(std::function<bool(std::string_view name)> behind) { link_behind_ = std::move(behind); }

private:
    friend bool commit_saves_together(const std::vector<SaveTransaction*>& saves);
    struct Staged;
    // The steps of a journal's commit (commit_journal).
    bool stage_journal(bool always_journal, bool& journal);
    bool place_journal(bool committed);
    bool apply_staged();

    struct Entry {
        std::string name;
        bool on_disk = false;  // written by the caller at temp_path
        bool removal = false;
        bool even_if_same = false;
        std::string bytes;
        // Content shared with a known snapshot file, in place of bytes.
        std::shared_ptr<const std::string> shared;
        std::string temp_path;
        const std::string& data() const { return shared ? *shared : bytes; }
    };
    Entry& entry(const std::string& name);
    // The staged entry of name, null when none.
    Entry* find_entry(const std::string& name);
    // The entry that shares the file of name's key of the snapshot before
    // (share_carried) when it is of that name; null when none.
    Entry* shared_entry(const std::string& name);
    // The content of the file in place (read once); false when it is
    // missing or could not be read.
    bool present(const std::string& name, std::string& bytes);
    void discard_temps();
    bool commit_journal();
    bool commit_snapshot();

    CaseLookupScope lookups_;
    std::string dir_;
    Kind kind_;
    std::string mark_;
    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::size_t> entry_index_;  // by upper-case name
    // By the place of a file of the snapshot before in the order it staged
    // them (staged_at): the entry that shares it, plus 1 (0: none). Those
    // entries are not in entry_index_.
    std::vector<std::size_t> shared_entries_;
    struct Present {
        bool have = false;
        bool missing = false;
        std::string bytes;
    };
    std::map<std::string, Present> present_;  // by upper-case name
    std::map<std::string, SaveFileSum> sums_;  // by upper-case name
    bool keep_sums_ = false;
    std::vector<std::pair<std::string, SaveFileSum>> base_;
    int carry_from_ = -1;
    int carry_to_ = -1;
    std::function<bool(std::string_view)> link_behind_;
    // Where the next carried file is looked for first in the order the
    // snapshot carried from staged its files.
    std::size_t carry_next_ = 0;
    bool failed_ = false;
    bool done_ = false;
    bool pending_ = false;
    bool lazy_ = false;
    std::unique_ptr<Staged> staged_;
    // A save of commit_saves_together: the group's id, its leader's
    // directory, and (the leader's) the other directories.
    std::string group_id_;
    std::string group_leader_;
    std::vector<std::string> group_members_;
};

// Commits journal saves of several directories together: after any
// failure, or a crash at any moment, every directory holds its old files
// or every one its new ones once each has been recovered (each reading of
// a file a journal names, and every recovery, completes the group). The
// first save leads: its journal, put in place after every save's journal
// was written, is the commit of them all; the others' journals follow it
// into place before it goes. True when every directory holds the new
// files; pending() tells, for each, whether its files wait for recovery.
bool commit_saves_together(const std::vector<SaveTransaction*>& saves);

// While an ActiveSave lives, the writers' SaveScopes of its directory join
// its save. Saves may be active for several directories at once.
class ActiveSave {
public:
    explicit ActiveSave(SaveTransaction& save);
    ~ActiveSave();
    ActiveSave(const ActiveSave&) = delete;
    ActiveSave& operator=(const ActiveSave&) = delete;

private:
    SaveTransaction* save_;
};
// The active save of the directory that holds path, null when none.
SaveTransaction* active_save_for(const std::string& path);

// The save one writer works in (see above).
class SaveScope {
public:
    explicit SaveScope(const std::string& dir);
    SaveTransaction& save() { return *save_; }
    // Stages the new content of the file at path (in the scope's directory).
    void put_file(const std::string& path, std::string bytes);
    // For a stream writer: the path to write path's content to, and whether
    // it was written completely.
    std::string begin_file(const std::string& path);
    void end_file(const std::string& path, bool written);
    void remove_file(const std::string& path);
    void replace_even_if_same(const std::string& path);
    // A save of its own is committed; a joined save only tells whether the
    // writer's part went well. True on success.
    bool finish();

private:
    SaveTransaction own_;
    SaveTransaction* save_;
};

// Saves files of dir that several writers write together, all or nothing,
// as an editor's OK does: write runs with a save of dir active (the
// writers' SaveScopes join it), and the save is committed when it went
// well. The writers' own messages are held, so that the caller reports a
// failure once, in its own words.
struct FilesSaved {
    bool saved = false;
    // Committed but not completely in place: the files are completed from
    // the journal when one of them is next read (or the directory opened).
    bool pending = false;
    // Why not, for the caller's message (the system's reason where a file
    // call failed): "" when saved.
    std::string reason;
};
FilesSaved save_files_together(const std::string& dir, const std::function<bool()>& write);
// The same for files of several directories, committed together
// (commit_saves_together; the first directory leads).
FilesSaved save_files_together(const std::vector<std::string>& dirs, const std::function<bool()>& write);

// Completes or clears what an interrupted save left in dir (see above),
// and makes the files of a lazy save durable. Completed when a journal was
// found and done. With a journal, completed is called once the journal's
// files are in place and before the journal is dropped: what it does then
// while the journal still stands for them (false keeps the journal).
// A journal may come from anywhere (a project folder received from someone
// else), and is read so: only a regular file no larger than a save's
// journal, opened without following a link or waiting for a FIFO; each of
// its files is put in place as a save does it (a work file renamed into
// place, never written through a link); a group's other folders are looked
// into only where a save of several folders writes (the auxiliary-files
// folder, the open project's). A journal that cannot be applied (no file of
// data, too large, or whole but naming a folder or a name no save gives a
// file) is set aside, kept as "SAVE.JNL.BAD" (else "SAVE.JNL.BAD2", ...,
// never over one kept before), with one box; the folder is then used as
// its files stand.
enum class Recovery { Clean, Completed, Failed };
Recovery recover_saved_dir(const std::string& dir, const std::function<bool()>& completed = {});
// Makes the files of a lazy save of dir durable and drops its journal;
// true when done (or there was none). Code that writes one of its files
// outside a save calls it first.
bool settle_saved_dir(const std::string& dir);
// The same where a journal in path's directory names that file: called by
// code that writes the file in place, outside a save, before it opens it
// (the journal would otherwise put its older content back after a crash).
bool settle_saved_file(const std::string& path);
// The journal of dir ("<dir>/SAVE.JNL").
std::string save_journal_path(const std::string& dir);
// True for the names a save uses for itself ("*.$SV", "SAVE.JNL",
// "SAVE.JN$", a snapshot's mark being written): never project files.
bool is_save_work_name(std::string_view name);

// Waits until the links a snapshot of tmp_dir left behind are made and its
// mark is in place (completing here what the helper could not): -1 when
// done (or none was left), else the slot whose snapshot could not be
// completed, its mark not in place. Every function below that reads or
// changes snapshot files waits so first (a failure found then is kept for
// this call, until its slot is forgotten).
int finish_snapshot_links(const std::string& tmp_dir);
// Whether the links of the slot's snapshot in tmp_dir are in flight.
bool snapshot_links_pending(const std::string& tmp_dir, int slot);

// Snapshots: the mark of slot d ("UNDO<d>.CHK"); whether the slot's
// snapshot in tmp_dir is complete (names gets its files); removing the mark.
std::string snapshot_mark_name(int slot);
bool snapshot_complete(const std::string& tmp_dir, int slot, std::vector<std::string>* names = nullptr);
void remove_snapshot_mark(const std::string& tmp_dir, int slot);
// What the program last wrote into the snapshot files of a slot in tmp_dir,
// as long as it knows them unchanged: by the file's name, its content and
// sum. Snapshots share unchanged content (and their files are linked), so
// every writer of a snapshot file replaces it, never writes into it. Null
// when not known.
struct KnownSnapshotFile {
    std::string name;
    std::shared_ptr<const std::string> bytes;
    SaveFileSum sum;
    // Its place in the order the snapshot staged its files.
    std::size_t staged_at = static_cast<std::size_t>(-1);
};
const KnownSnapshotFile* known_snapshot_file(const std::string& tmp_dir, int slot, const std::string& name);
// The files the program knows one slot's snapshot holds (null when it does
// not know them), to look many names up in with find_known_snapshot_file;
// valid until a snapshot is written or forgotten.
using KNOWN_SNAPSHOT_FILES = std::unordered_map<std::string, KnownSnapshotFile>;
const KNOWN_SNAPSHOT_FILES* known_snapshot_files(const std::string& tmp_dir, int slot);
const KnownSnapshotFile* find_known_snapshot_file(const KNOWN_SNAPSHOT_FILES& files, const std::string& name);
// The contents the program knows one slot's snapshot holds, for many
// names looked up in a row (valid, as known_snapshot_files, until a
// snapshot is written or forgotten): names asked for in the order the
// snapshot staged its files are found one after the other, without a
// search.
struct KnownSnapshotSlot;
class KnownSnapshotLookup {
public:
    KnownSnapshotLookup(const std::string& tmp_dir, int slot);
    // The content of the file of that name, null when not known.
    std::shared_ptr<const std::string> bytes(std::string_view name);

private:
    const KnownSnapshotSlot* slot_ = nullptr;
    std::size_t next_ = 0;
};
// Whether the program knows every file of the slot's snapshot.
bool snapshot_files_known(const std::string& tmp_dir, int slot);
// Forgets what a slot holds (slot -1: every slot of tmp_dir), once its
// files were removed or may have changed.
void forget_snapshot_files(const std::string& tmp_dir, int slot);
// snapshot_complete for a slot whose files the program knows: only the
// files it does not know are compared with the list.
bool snapshot_complete_known(const std::string& tmp_dir, int slot);
// Removes the files the slot's list names, then the list: a snapshot cut
// short in its removal keeps a list that its files no longer match. True
// when the list is gone.
bool remove_snapshot(const std::string& tmp_dir, int slot);
// How the saved files a snapshot of tmp_dir was taken on compare with those
// in saved_dir now: the same, different, not recorded (a list written
// without a base), or not known (the list or a file could not be read).
enum class SnapshotBase { Same, Different, Unrecorded, Unknown };
SnapshotBase snapshot_base(const std::string& tmp_dir, int slot, const std::string& saved_dir);

// The CRC-32 of bytes (the checksum the journal and marks record).
unsigned long save_checksum(std::string_view bytes);
