#pragma once
// A material file's records kept in memory for lookups by id that run once
// per section on every plan redraw (the colour of a section's material).
// The records are read again whenever the file may have changed: after any
// write this program makes to a material file (a list writer, a record put
// back, a conversion, a new default file) and whenever the file on the disk
// is not the one read (replaced, rewritten or touched by another program,
// removed, or the auxiliary-files folder moved). Outside a ReadScope every
// lookup compares the file's stamp; inside one, the first lookup does. A
// file changed just before it was read is read again at the next lookup
// outside the scope that read it (see stamp_settled).
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "materials/matfile.h"
#include "platform/filestamp.h"

namespace matfile {

using ::FileStamp;
using ::stamp_settled;
// The stamp of the file at path (found ignoring case).
FileStamp file_stamp(const std::string& path);

// Every write this program makes to a material file counts one.
std::uint64_t material_writes();

// While a scope is open the material files are taken to stand still but for
// this program's own writes: a cache checks the disk once per scope. A plan
// drawing opens one. Scopes nest.
class ReadScope {
public:
    ReadScope();
    ~ReadScope();
    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;
};
// The serial of the outermost open scope, 0 when none is open.
std::uint64_t read_scope_serial();

template <class Rec>
class RecordCache {
public:
    // The first record with the id, as find_by_id finds it in the file that
    // open (the family's open routine, which creates or upgrades the file as
    // it always does) leaves open; nullptr when there is none or the file
    // cannot be read. A file this cache reads is closed again unless it was
    // open before.
    template <class OpenFn>
    const Rec* find(Catalogue<Rec>& c, int id, OpenFn open)
    {
        if (!current(c) && !load(c, open))
            return find_unkept(id);
        if (id == -1)
            return nullptr;
        auto it = by_id_.find(id);
        return it == by_id_.end() ? nullptr : &records_[it->second];
    }
    // Forgets the records (the next lookup reads the file).
    void clear()
    {
        loaded_ = false;
        records_.clear();
        by_id_.clear();
    }

private:
    bool current(const Catalogue<Rec>& c)
    {
        if (!loaded_ || writes_ != material_writes())
            return false;
        const std::uint64_t serial = read_scope_serial();
        if (serial != 0 && serial == checked_scope_)
            return true;
        if (!settled_)
            return false;
        std::string path = c.path();
        if (path != path_ || !(file_stamp(path) == stamp_))
            return false;
        checked_scope_ = serial;
        return true;
    }

    template <class OpenFn>
    bool load(Catalogue<Rec>& c, OpenFn open)
    {
        clear();
        scratch_.clear();
        const bool was_open = c.handle >= 0;
        open();
        if (c.handle < 0)
            return false;
        // Stamped before the reading: a change made while it runs shows
        // at the next lookup.
        const std::uint64_t writes = material_writes();
        std::string path = c.path();
        FileStamp stamp = file_stamp(path);
        const unsigned failures = file_read_failures();
        std::vector<Rec> records;
        const bool read = read_all(c.handle, records);
        if (!was_open)
            c.close();
        if (!read || !stamp.exists || file_read_failures() != failures) {
            // Not kept: the lookup reads the file as it stands.
            scratch_ = std::move(records);
            return false;
        }
        records_ = std::move(records);
        for (std::size_t i = 0; i < records_.size(); ++i)
            by_id_.try_emplace(records_[i].id, i);
        path_ = std::move(path);
        stamp_ = stamp;
        settled_ = stamp_settled(stamp);
        writes_ = writes;
        checked_scope_ = read_scope_serial();
        loaded_ = true;
        return true;
    }

    // The records a load read but did not keep (a read failure cut them
    // short, memory ran out or the file vanished): looked up once.
    const Rec* find_unkept(int id) const
    {
        if (id == -1)
            return nullptr;
        for (const Rec& r : scratch_)
            if (r.id == id)
                return &r;
        return nullptr;
    }

    bool loaded_ = false;
    std::vector<Rec> records_;
    std::unordered_map<int, std::size_t> by_id_;
    std::vector<Rec> scratch_;
    std::string path_;
    FileStamp stamp_;
    bool settled_ = false;
    std::uint64_t writes_ = 0;
    std::uint64_t checked_scope_ = 0;
};

}  // namespace matfile
