/*
 * Keeps annotation records in one vector and moves them to and from a file of fixed-size records.
 * Reading refills the vector by following the positions the records name; writing numbers the live
 * records anew and saves them as one image. The search functions copy a record out and use its
 * index field as a cursor, so a caller steps on by passing the same record back and stores changes
 * with d_put_mem_rec. Deleted records stay in the vector, where searches and writing skip them.
 */
#include "model/dimen.h"

#include <cerrno>
#include <cstring>
#include <set>
#include <string>

#include "model/bytes.h"
#include "model/dirs.h"
#include "model/message.h"
#include "platform/paths.h"
#include "model/recfile.h"
#include "model/savetx.h"
#include "model/sections.h"

namespace {

std::vector<DIMEN_REC> g_dimens;
// Set by readin_dimnote for the time of its read loop, which reaches the file through d_get_rec;
// -1 otherwise.
int g_dimen_fd = -1;

std::string dimen_path(int to_project, int slot)
{
    return to_project ? project_file_path("DIMEN.DAT") : snapshot_path("DIMEN.DAT", slot);
}

bool live_of(const DIMEN_REC& d, int kind) { return d.state != DIMEN_DELETED && d.kind == kind; }

}  // namespace

void pack_dimen_rec(const DIMEN_REC& r, unsigned char* out)
{
    // Bytes 3, 22 to 25 and 42 to 45 belong to no field; clearing first stores them as zero
    // instead of stray stack contents.
    std::memset(out, 0, DIMEN_REC_SIZE);
    le::put_i16(out, 0, r.kind);
    out[2] = static_cast<unsigned char>(r.state);
    le::put_i16(out, 4, r.index);
    le::put_f64(out, 6, r.x1);
    le::put_f64(out, 14, r.y1);
    le::put_f64(out, 26, r.x2);
    le::put_f64(out, 34, r.y2);
    std::memcpy(out + 46, r.text, DIMEN_TEXT_LEN);
}

DIMEN_REC unpack_dimen_rec(const unsigned char* in)
{
    DIMEN_REC r;
    r.kind = le::get_i16(in, 0);
    r.state = static_cast<char>(in[2]);
    r.index = le::get_i16(in, 4);
    r.x1 = le::get_f64(in, 6);
    r.y1 = le::get_f64(in, 14);
    r.x2 = le::get_f64(in, 26);
    r.y2 = le::get_f64(in, 34);
    std::memcpy(r.text, in + 46, DIMEN_TEXT_LEN);
    return r;
}

std::vector<DIMEN_REC>& dimen_list() { return g_dimens; }

namespace {

// The record as it is stored: the kind mapped to its value on disk.
void pack_for_disk(const DIMEN_REC& rec, unsigned char* buf)
{
    DIMEN_REC disk = rec;
    switch (rec.kind) {
    case DK_DIMENSION: disk.kind = 0; break;
    case DK_NOTE: disk.kind = 1; break;
    case DK_ARROW: disk.kind = 2; break;
    default: show_message("Error(d_put_rec) - Improper type"); break;
    }
    pack_dimen_rec(disk, buf);
}

}  // namespace

int d_put_rec(int index, DIMEN_REC& rec)
{
    unsigned char buf[DIMEN_REC_SIZE];
    pack_for_disk(rec, buf);
    return put_file_rec(g_dimen_fd, index, DIMEN_REC_SIZE, DIMEN_FILE_HEADER, buf);
}

int d_get_rec(int index, DIMEN_REC& rec)
{
    unsigned char buf[DIMEN_REC_SIZE];
    if (g_dimen_fd < 0 || get_file_rec(g_dimen_fd, index, DIMEN_REC_SIZE, DIMEN_FILE_HEADER, buf) != DIMEN_REC_SIZE)
        return -1;
    rec = unpack_dimen_rec(buf);
    switch (rec.kind) {
    case 0: rec.kind = DK_DIMENSION; break;
    case 1: rec.kind = DK_NOTE; break;
    case 2: rec.kind = DK_ARROW; break;
    // An unknown stored kind does not fail the read. The record comes back as deleted, and its
    // index still leads to the record after it.
    default: rec.state = DIMEN_DELETED; break;
    }
    return DIMEN_REC_SIZE;
}

int write_dimnote(int to_project, int slot)
{
    std::string path = dimen_path(to_project, slot);
    std::string image;
    int i = 0;
    for (DIMEN_REC& d : g_dimens) {
        if (d.state == DIMEN_DELETED)
            continue;
        // Live records are numbered without gaps, in memory as well as in the image: of three with
        // the middle one deleted, the file gets positions 0 and 1.
        d.index = static_cast<std::int16_t>(i);
        unsigned char buf[DIMEN_REC_SIZE];
        pack_for_disk(d, buf);
        put_image_rec(image, i, DIMEN_REC_SIZE, DIMEN_FILE_HEADER, buf);
        ++i;
    }
    SaveScope save(path_dir(path));
    save.put_file(path, std::move(image));
    if (!save.finish()) {
        show_stringmsg(MSG_OPEN_FILE, "write_dimnote");
        return 0;
    }
    return 1;
}

int readin_dimnote(int from_project, int slot)
{
    // Emptied before the file is opened, so a failed open leaves no records rather than the
    // previous ones.
    free_dimenlist();
    std::string path = dimen_path(from_project, slot);
    g_dimen_fd = retry_open(path.c_str(), OPEN_READ);
    if (g_dimen_fd < 0) {
        // A file that is there but cannot be opened is never made anew.
        if (errno != ENOENT) {
            note_read_failure(path);
            return 0;
        }
        // A missing snapshot is a quiet failure, while a missing project file is created and then
        // read as an empty list.
        if (!from_project)
            return 0;
        g_dimen_fd = retry_open(path.c_str(), OPEN_CREATE_NEW);
        if (g_dimen_fd < 0) {
            show_stringmsg(MSG_OPEN_FILE, "readin_dimnote");
            return 0;
        }
    }
    // Each record names its own position; the next read follows it. A
    // position read before or one past the end of the file means a damaged
    // file: the record read is kept and reading stops there.
    long size = retry_lseek(g_dimen_fd, 0, SEEK_END);
    // Counts whole records after the header; a partial one at the end is dropped: 140 bytes give
    // (140 - 4) / 66 = 2.
    long records = size > DIMEN_FILE_HEADER ? (size - DIMEN_FILE_HEADER) / DIMEN_REC_SIZE : 0;
    std::set<int> seen;
    DIMEN_REC rec;
    bool damaged = false;
    for (int index = 0; d_get_rec(index, rec) != -1;) {
        seen.insert(index);
        g_dimens.push_back(rec);
        int next = rec.index + 1;
        // next may equal records: with 2 records the last has index 1, next is 2, and the failing
        // read there ends the loop normally. A record at position 1 holding index 0 would lead
        // back to 1; seen stops that endless loop.
        if (rec.index < 0 || next > records || seen.count(next)) {
            damaged = true;
            break;
        }
        index = next;
    }
    int closed = retry_close(g_dimen_fd);
    g_dimen_fd = -1;
    // Damage alone does not change the result: the records read so far stay in the list and the
    // answer is still 1.
    if (damaged)
        report_damaged_file("readin_dimnote", path);
    if (closed != 0) {
        show_stringmsg(MSG_OPEN_FILE, "readin_dimnote");
        return 0;
    }
    return 1;
}

void delete_dimen_snapshot(int slot)
{
    // Slots run from 0 to 9; any other number is ignored.
    if (slot < 0 || slot > 9)
        return;
    retry_remove(dimen_path(0, slot).c_str());
}

void free_dimenlist() { g_dimens.clear(); }

int d_first_rec(int kind, DIMEN_REC& rec)
{
    for (const DIMEN_REC& d : g_dimens)
        if (live_of(d, kind)) {
            rec = d;
            return 1;
        }
    return 0;
}

int d_last_rec(int kind, DIMEN_REC& rec)
{
    for (auto it = g_dimens.rbegin(); it != g_dimens.rend(); ++it)
        if (live_of(*it, kind)) {
            rec = *it;
            return 1;
        }
    return 0;
}

// The starting record is matched by index alone, whatever its kind or state, so a caller can step
// on from a record it has just deleted. An index not in the list gives 0 and leaves rec as it was.
int d_next_rec(int kind, DIMEN_REC& rec)
{
    std::size_t i = 0;
    while (i < g_dimens.size() && g_dimens[i].index != rec.index)
        ++i;
    for (++i; i < g_dimens.size(); ++i)
        if (live_of(g_dimens[i], kind)) {
            rec = g_dimens[i];
            return 1;
        }
    return 0;
}

int d_prev_rec(int kind, DIMEN_REC& rec)
{
    std::size_t i = 0;
    while (i < g_dimens.size() && g_dimens[i].index != rec.index)
        ++i;
    // Without this an unknown index would start the backward search at the end and return the last
    // live record.
    if (i == g_dimens.size())
        return 0;
    // The test comes before the decrement, so the starting record is skipped and position 0 is
    // still looked at.
    while (i-- > 0)
        if (live_of(g_dimens[i], kind)) {
            rec = g_dimens[i];
            return 1;
        }
    return 0;
}

// index is compared with the records' index fields, not with vector positions. The whole record is
// replaced, its index included, so rec.index must equal index if later lookups are to find it. The
// file changes only at the next write_dimnote.
void d_put_mem_rec(int index, const DIMEN_REC& rec)
{
    for (DIMEN_REC& d : g_dimens)
        if (d.index == index) {
            d = rec;
            return;
        }
    show_message("ERROR(d_put_mem_rec) - Could not find record");
}
