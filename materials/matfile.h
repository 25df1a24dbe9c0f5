#pragma once
// What the seven material files have in common: they lie in the
// auxiliary-files directory, hold fixed-size little-endian records (after a
// VERSION_HDR for ITEM.M73 and METPAN.M73), each beginning with its index
// (position in the file) and id (material number). Every file has one
// global handle, -1 while closed, and one in-memory list with a loaded mark.
//
// Record types provide SIZE, HEADER, from_bytes() and to_bytes(); the
// templates below read, look up, load and write them.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "model/bytes.h"
#include "model/recfile.h"

// An in-memory material list: the records in file order and the loaded
// mark. An empty list with the mark set counts as loaded (and is written
// as an empty file).
template <class Rec>
struct MaterialList {
    std::vector<Rec> records;
    bool loaded = false;
    // The last load met a read failure: the list is not the file's, and the
    // file is never written from it.
    bool unreadable = false;

    bool empty() const { return records.empty(); }
    void clear()
    {
        records.clear();
        records.shrink_to_fit();
        loaded = false;
        unreadable = false;
    }
};

namespace matfile {

// Writes text into a field of width bytes keeping at most width - 1
// characters, so that the field always holds its terminator.
void put_cstr(unsigned char* p, int off, int width, std::string_view text);

// Counts read from a file are kept within the arrays they count.
int clamp_count(int count, int room);

// The path of a material file in the auxiliary-files directory.
std::string aux_path(const char* file_name);

// True when the path names an existing file.
bool file_exists(const std::string& path);

// Opens an existing file for reading and writing; -1 when it cannot be.
// A save of the directory that was cut short is completed first.
int open_update(const std::string& path);

// How a family reports its failures: message 504 with the routine's name,
// or the literal "ERROR(<routine>): Could not ... file." texts.
enum class MsgStyle { StringTable, Literal };

// Message 504 with the routine's name, or "ERROR(<routine>): Could not
// <verb> file." ("open", "create", "close"), followed by the file's path
// and the system's reason of the last failed file call.
void report_failure(MsgStyle style, const char* routine, const char* verb, const std::string& path);
// Message 605: "<word> File Doesn't Exist.  Creating Default."
void show_default_notice(const char* word);
// A write that did not complete: "ERROR(<routine>): Could not write file."
void report_write_failure(const char* routine);
// A file that could not be read: "ERROR(<routine>): <path> could not be
// read (<the system's reason>); <consequence>".
void report_read_failure(const char* routine, const std::string& path, const char* consequence);

// The failure texts of one rewrite: creating the new content (routine
// name of the create message) and closing it.
struct RewriteMessages {
    MsgStyle style;
    const char* creator;  // 504 with it, or "ERROR(creator): Could not <verb> file."
    const char* closer;   // 504 with it, or "ERROR(closer): Could not close file."
    const char* verb = "open";
};

// A temporary file of an earlier version's rewrite ("<prefix><hex>.TMP")
// this old is left over by a program that was killed: no rewrite takes that
// long. A younger one may belong to a rewrite that another running copy of
// such a version is making in a shared directory.
inline constexpr long STALE_TEMP_SECONDS = 15 * 60;
// True when name is a temporary file name of a rewrite with prefix.
bool is_rewrite_temp_name(std::string_view name, std::string_view prefix);
// Removes the stale temporary files of prefix in dir (only those).
void clear_stale_rewrite_temps(const std::string& dir, const char* prefix);

// Replaces the file at target by new content, through a save of its
// directory (model/savetx.h; it joins the save active for the directory):
// the new content (the VERSION_HDR when version_hdr is set, then what body
// writes; body returns false when a write failed) goes to the save's
// temporary file and takes the target's place as a new file (even when the
// bytes are the same), keeping its permissions, only when it is complete
// and on the disk. On any failure the failure is reported and the old
// target left as it was. Returns true when the target
// holds the new content (or, inside a joined save, will at its commit).
// Temporary files "<prefix><hex>.TMP" that killed rewrites of earlier
// versions left in the directory are removed first
// (clear_stale_rewrite_temps).
bool rewrite_file(const std::string& target, const char* prefix, bool version_hdr,
                  const std::function<bool(int handle)>& body, const RewriteMessages& messages);

// Writes several files of the auxiliary-files directory in one save (the
// material lists' writers and the default extras join it): writes() run in
// order until one returns false (having reported its failure), and only
// when every one went well are the files put in place, all together;
// otherwise every file stays as it was. A save that cannot be put in place
// is reported as "ERROR(<routine>): Could not write the materials database;
// its files were left as they were." True when every file holds its new
// content.
bool save_catalogues(const char* routine, std::initializer_list<std::function<bool()>> writes);

// Reads the record at position pos; true when a whole record was read. The
// record's index is set to the position it was read from.
template <class Rec>
bool read_at(int handle, int pos, Rec& rec)
{
    unsigned char buf[Rec::SIZE];
    if (get_file_rec(handle, pos, Rec::SIZE, Rec::HEADER, buf) != Rec::SIZE)
        return false;
    rec = Rec::from_bytes(buf);
    rec.index = static_cast<std::int16_t>(pos);
    return true;
}

// Counts a write to a material file: the kept copies of the records
// (reccache.h) are read again.
void note_material_write();

// Writes rec at position pos as it stands; true when it was all written.
template <class Rec>
bool write_at(int handle, int pos, const Rec& rec)
{
    unsigned char buf[Rec::SIZE] = {};
    rec.to_bytes(buf);
    note_material_write();
    return put_file_rec(handle, pos, Rec::SIZE, Rec::HEADER, buf) == Rec::SIZE;
}

// Scans positions 0, 1, 2 ... for the first record with the id; an id of
// -1 finds nothing without reading.
template <class Rec>
bool find_by_id(int handle, int id, Rec& rec)
{
    if (id == -1 || handle < 0)
        return false;
    Rec candidate;
    for (int pos = 0; read_at(handle, pos, candidate); ++pos) {
        if (candidate.id == id) {
            rec = candidate;
            return true;
        }
    }
    return false;
}

// Appends every record of the file to records; false (records emptied)
// when memory ran out.
template <class Rec>
bool read_all(int handle, std::vector<Rec>& records)
{
    try {
        Rec rec;
        for (int pos = 0; read_at(handle, pos, rec); ++pos)
            records.push_back(rec);
        return true;
    } catch (const std::bad_alloc&) {
        records.clear();
        records.shrink_to_fit();
        return false;
    }
}

// Writes the records at positions 0, 1, 2 ..., setting each index to its
// position first; false when a write failed.
template <class Rec>
bool write_all(int handle, std::vector<Rec>& records)
{
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i].index = static_cast<std::int16_t>(i);
        if (!write_at(handle, static_cast<int>(i), records[i]))
            return false;
    }
    return true;
}

// Closes a handle and sets it to -1; false when the close failed.
bool close_handle(int& handle);

}  // namespace matfile

namespace matfile {

// One material file: its name, its handle, its in-memory list and how its
// routines report failures.
template <class Rec>
struct Catalogue {
    const char* file_name;
    const char* temp_prefix;  // of the temporary file a rewrite goes through
    bool version_hdr;         // the file begins with VERSION_HDR
    MsgStyle style;
    const char* writer;  // the list writer's name, for its messages
    const char* closer;  // the close routine's name, for its messages
    int handle = -1;
    MaterialList<Rec> list;

    Catalogue(const char* file, const char* prefix, bool hdr, MsgStyle msg_style, const char* writer_name,
              const char* closer_name)
        : file_name(file), temp_prefix(prefix), version_hdr(hdr), style(msg_style), writer(writer_name),
          closer(closer_name)
    {
    }

    std::string path() const { return aux_path(file_name); }
    bool get(int id, Rec& rec) const { return find_by_id(handle, id, rec); }
    bool first(Rec& rec) const { return read_at(handle, 0, rec); }
    bool next(Rec& rec) const { return read_at(handle, rec.index + 1, rec); }

    // Opens the existing file; true when it is open.
    bool open_existing()
    {
        if (handle < 0)
            handle = open_update(path());
        return handle >= 0;
    }
    // Closes the file (a failure is reported); true when it closed.
    bool close()
    {
        if (handle < 0 || close_handle(handle))
            return true;
        report_failure(style, closer, "close", path());
        return false;
    }
    // Writes a complete new file from records through a temporary file.
    // The file's handle is closed first: it would still name the old file.
    bool write_records(std::vector<Rec>& records, const char* creator, const char* verb = "open")
    {
        close();
        return rewrite_file(path(), temp_prefix, version_hdr,
                            [&](int h) { return write_all(h, records); },
                            RewriteMessages{style, creator, closer, verb});
    }
    // The list writer: the file's records become exactly the list's. A list
    // whose file could not be read is not written over it.
    bool write_list()
    {
        if (list.unreadable) {
            report_read_failure(writer, path(), "it is not overwritten.");
            return false;
        }
        return write_records(list.records, writer);
    }

    // Fills the empty list from the file that open() opens, closing it
    // again; the loaded mark is set only when the file was read (not when
    // it could not be opened or memory ran out).
    template <class OpenFn>
    bool load_list(OpenFn open)
    {
        list.records.clear();
        list.loaded = false;
        list.unreadable = false;
        open();
        if (handle < 0) {
            // A file that is there but could not be opened is not taken
            // for an empty one.
            list.unreadable = file_exists(path());
            return false;
        }
        unsigned failures = file_read_failures();
        bool read = read_all(handle, list.records);
        close();
        if (file_read_failures() != failures) {
            // Part of a file is not the file: nothing is taken from it.
            list.records.clear();
            list.unreadable = true;
            report_read_failure(writer, path(), "its records were not loaded.");
            return false;
        }
        list.loaded = read;
        return read;
    }
    // The loaders that read only while the list is empty and unmarked.
    template <class OpenFn>
    void load_list_once(OpenFn open)
    {
        if (list.empty() && !list.loaded)
            load_list(open);
    }
};

}  // namespace matfile

namespace matfile {

// The open routine of the files that make their default content without
// asking: opens the file, or creates it with defaults() when it is missing
// and opens it then. A file that exists but cannot be opened is reported
// and left alone. Returns 1 when the file is open, 0 after a reported
// failure (texts "ERROR(<routine>): Could not create/open file.").
template <class Rec, class Defaults>
int open_or_create(Catalogue<Rec>& c, const char* routine, Defaults defaults)
{
    if (c.open_existing())
        return 1;
    if (!file_exists(c.path())) {
        auto records = defaults();
        if (!c.write_records(records, routine, "create"))
            return 0;
        if (c.open_existing())
            return 1;
    }
    // Its readers take it for unread (file_read_failures).
    note_read_failure(c.path());
    report_failure(c.style, routine, "open", c.path());
    return 0;
}

}  // namespace matfile

namespace matfile {

// The open routine of the files that tell the user before they make their
// default (ITEM.M73 aside, which upgrades first): opens the file; when it
// is missing calls create(); when it exists but cannot be opened shows
// message 504 with the routine's name and leaves it alone.
template <class Rec, class Create>
void open_or(Catalogue<Rec>& c, const char* routine, Create create)
{
    if (c.open_existing())
        return;
    if (file_exists(c.path())) {
        // Its readers take it for unread (file_read_failures).
        note_read_failure(c.path());
        report_failure(MsgStyle::StringTable, routine, "open", c.path());
    } else
        create();
}

// The crt_ routines: message 605 with the material's word, the file made
// with its default records, then reopen() (the open routine). Returns 1
// when the file is open afterwards.
template <class Rec, class Reopen>
int create_default(Catalogue<Rec>& c, const char* word, const char* routine, std::vector<Rec> records,
                   Reopen reopen)
{
    show_default_notice(word);
    if (!c.write_records(records, routine))
        return 0;
    reopen();
    return c.handle >= 0 ? 1 : 0;
}

// The accessory block of a record (count, item ids, quantities, units) at
// the given offsets; reading keeps the count within the arrays.
template <class Rec>
void read_accessories(const unsigned char* p, Rec& r, int count_at, int ids_at, int qty_at, int units_at)
{
    r.accessory_count = static_cast<std::int16_t>(clamp_count(le::get_i16(p, count_at), Rec::MAX_ACCESSORIES));
    for (int k = 0; k < Rec::MAX_ACCESSORIES; ++k) {
        r.accessory_ids[k] = le::get_i16(p, ids_at + 2 * k);
        r.accessory_qty[k] = le::get_f64(p, qty_at + 8 * k);
        r.accessory_unit[k] = static_cast<typename decltype(r.accessory_unit)::value_type>(le::get_u8(p, units_at + k));
    }
}

template <class Rec>
void write_accessories(unsigned char* p, const Rec& r, int count_at, int ids_at, int qty_at, int units_at)
{
    le::put_i16(p, count_at, r.accessory_count);
    for (int k = 0; k < Rec::MAX_ACCESSORIES; ++k) {
        le::put_i16(p, ids_at + 2 * k, r.accessory_ids[k]);
        le::put_f64(p, qty_at + 8 * k, r.accessory_qty[k]);
        le::put_u8(p, units_at + k, static_cast<std::uint8_t>(r.accessory_unit[k]));
    }
}

// A record's accessories before anything is set: no item, quantity 0, the
// given unit.
template <class Rec, class Unit>
void clear_accessories(Rec& r, Unit unit)
{
    r.accessory_ids.fill(-1);
    r.accessory_qty.fill(0.0);
    r.accessory_unit.fill(unit);
}

// Drops the accessory entries whose item id drop accepts, moving the later
// entries (id, quantity and unit together) down in order; true when any
// entry was dropped.
template <class Rec, class Drop>
bool drop_accessories(Rec& rec, Drop drop)
{
    int kept = 0;
    for (int k = 0; k < rec.accessory_count; ++k) {
        if (drop(static_cast<int>(rec.accessory_ids[static_cast<std::size_t>(k)])))
            continue;
        if (kept != k) {
            const auto from = static_cast<std::size_t>(k), to = static_cast<std::size_t>(kept);
            rec.accessory_ids[to] = rec.accessory_ids[from];
            rec.accessory_qty[to] = rec.accessory_qty[from];
            rec.accessory_unit[to] = rec.accessory_unit[from];
        }
        ++kept;
    }
    if (kept == rec.accessory_count)
        return false;
    rec.accessory_count = static_cast<std::int16_t>(kept);
    return true;
}

}  // namespace matfile
