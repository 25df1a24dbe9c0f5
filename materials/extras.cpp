/*
 * Reads and writes the extras files, one for the project and one with defaults, each through its
 * own slot of handle, cursor and save state. Reading opens a file, checks its version word and
 * walks the records with the cursor. Writing goes to a temporary file, and close_extrasfile
 * decides whether that replaces the old one. The caller must therefore close after writing and
 * test the result, since nothing takes effect before that.
 */
#include "materials/extras.h"

#include <cstring>
#include <memory>

#include "materials/matfile.h"
#include "model/bytes.h"
#include "model/dirs.h"
#include "model/message.h"
#include "model/recfile.h"
#include "model/savetx.h"
#include "platform/paths.h"

namespace {

struct ExtrasFile {
    int handle = -1;
    int cursor = -1;  // the record last read, -1 after a failed read
    // A file opened to be written anew: its records go to a temporary file
    // of the save, which takes the file's place when it is closed, only
    // when every write went well. Until then the old file stays whole.
    std::unique_ptr<SaveScope> save;
    std::string path;
    bool write_failed = false;
};

ExtrasFile& file(int deflt)
{
    // Any nonzero deflt selects the default file's slot, so both files can be open at the same
    // time.
    static ExtrasFile files[2];
    return files[deflt ? 1 : 0];
}

int read_rec(int deflt, int i, EXTRA_REC& rec)
{
    ExtrasFile& f = file(deflt);
    unsigned char buf[EXTRA_REC::SIZE];
    if (get_file_rec(f.handle, i, EXTRA_REC::SIZE, EXTRA_REC::HEADER, buf) != EXTRA_REC::SIZE) {
        // After a failed read the cursor is -1, so a further get_next_extrarec starts again at
        // record 0. Loops must stop at the first 0.
        f.cursor = -1;
        return 0;
    }
    rec = EXTRA_REC::from_bytes(buf);
    f.cursor = i;
    return 1;
}

}  // namespace

EXTRA_REC EXTRA_REC::from_bytes(const unsigned char* p)
{
    EXTRA_REC r;
    r.description = le::get_text(p, 0, 31);
    r.quantity = le::get_f64(p, 31);
    r.unit = le::get_text(p, 39, 21);
    r.cost = le::get_f64(p, 60);
    r.markup = le::get_f64(p, 68);
    r.order_info = le::get_text(p, 76, 21);
    return r;
}

void EXTRA_REC::to_bytes(unsigned char* p) const
{
    matfile::put_cstr(p, 0, 31, description);
    le::put_f64(p, 31, quantity);
    matfile::put_cstr(p, 39, 21, unit);
    le::put_f64(p, 60, cost);
    le::put_f64(p, 68, markup);
    matfile::put_cstr(p, 76, 21, order_info);
    // Clears the 28 bytes from 97 to 124.
    std::memset(p + 97, 0, SIZE - 97);  // reserved
}

std::string extras_path(int deflt)
{
    return deflt ? auxfiles_path("EXTRAS.XTR") : project_file_path("EXTRAS.XTR");
}

int open_extrasfile(int deflt, int create)
{
    ExtrasFile& f = file(deflt);
    // Finishes whatever this slot still has open; a pending write is put in place or dropped here,
    // before the slot is reused.
    close_extrasfile(deflt);
    std::string path = extras_path(deflt);
    if (create) {
        f.save = std::make_unique<SaveScope>(path_dir(path));
        // Kept for close_extrasfile, so the file replaced is the one chosen at opening.
        f.path = path;
        f.write_failed = false;
        std::string temp = f.save->begin_file(path);
        f.handle = retry_open(temp.c_str(), OPEN_CREATE | crt::O_EXACTNAME_, OPEN_PERMISSION);
        if (f.handle < 0) {
            f.save->end_file(path, false);
            f.save.reset();
            return 0;
        }
        return 1;
    }
    f.handle = retry_open(path.c_str(), OPEN_READ);
    if (f.handle < 0)
        return 0;
    unsigned char word[4];
    // Read as a 4-byte record with no header, because the version word is itself the header that
    // the other reads skip.
    if (get_file_rec(f.handle, 0, 4, 0, word) != 4 || le::get_i32(word, 0) != EXTRAS_VERSION) {
        show_message("ERROR(open_extrasfile): Unknown version.");
        close_extrasfile(deflt);
        return 0;
    }
    return 1;
}

int close_extrasfile(int deflt)
{
    ExtrasFile& f = file(deflt);
    // The handle is closed before end_file, and a failed close counts as a failed write, since
    // data may be lost at that point. For a file opened for reading the result is ignored.
    bool closed = f.handle < 0 || retry_close(f.handle) == 0;
    f.handle = -1;
    f.cursor = -1;
    if (!f.save)
        return 1;
    // Taken out of the slot first, so the slot is already free for another open, whatever the
    // outcome.
    std::unique_ptr<SaveScope> save = std::move(f.save);
    save->end_file(f.path, closed && !f.write_failed);
    if (save->finish())
        return 1;
    std::string text = "ERROR(close_extrasfile): Could not write " + f.path + "; the file is left as it was.";
    show_message(text.c_str());
    return 0;
}

namespace {

// A write to a file opened to be written anew; a failed one keeps the old
// file when it is closed.
int written(int deflt, bool ok)
{
    ExtrasFile& f = file(deflt);
    // The failure is remembered until closing, so a later successful write cannot hide it.
    if (!ok && f.save)
        f.write_failed = true;
    return ok ? 1 : 0;
}

}  // namespace

int put_extras_version(int deflt)
{
    unsigned char word[4];
    le::put_i32(word, 0, EXTRAS_VERSION);
    return written(deflt, put_file_rec(file(deflt).handle, 0, 4, 0, word) == 4);
}

int get_first_extrarec(EXTRA_REC& rec, int deflt) { return read_rec(deflt, 0, rec); }

int get_next_extrarec(EXTRA_REC& rec, int deflt)
{
    ExtrasFile& f = file(deflt);
    // On a freshly opened file the cursor is -1, so this reads record 0.
    return read_rec(deflt, f.cursor + 1, rec);
}

int put_extrarec(int i, const EXTRA_REC& rec, int deflt)
{
    unsigned char buf[EXTRA_REC::SIZE] = {};
    rec.to_bytes(buf);
    // Record i lies at 4 + 125 * i, so record 2 starts at 254. A short write counts as a failure.
    return written(deflt, put_file_rec(file(deflt).handle, i, EXTRA_REC::SIZE, EXTRA_REC::HEADER, buf) == EXTRA_REC::SIZE);
}
