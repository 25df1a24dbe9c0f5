/*
 * Moves border records between their 48-byte form and structs, and keeps the single shared list
 * that the plot drawing walks. readin_borderlist empties that list and refills it from
 * read_border_file, numbering the records from 0. free_borderlist empties it again when the
 * drawing has finished with it.
 */
#include "output/borders.h"

#include <cstring>

#include "model/bytes.h"
#include "model/dirs.h"
#include "model/recfile.h"
#include "model/savetx.h"

void pack_border_rec(const BORDER_REC& r, unsigned char* out)
{
    le::put_i32(out, 0, r.x1);
    le::put_i32(out, 4, r.y1);
    le::put_i32(out, 8, r.x2);
    le::put_i32(out, 12, r.y2);
    // The reserved bytes travel with the record, so reading and packing it again keeps them; 16
    // bytes of coordinates and these 32 make up the 48.
    std::memcpy(out + 16, r.reserved.data(), r.reserved.size());
}

BORDER_REC unpack_border_rec(const unsigned char* in)
{
    BORDER_REC r;
    r.x1 = le::get_i32(in, 0);
    r.y1 = le::get_i32(in, 4);
    r.x2 = le::get_i32(in, 8);
    r.y2 = le::get_i32(in, 12);
    std::memcpy(r.reserved.data(), in + 16, r.reserved.size());
    return r;
}

// plot_size must already be a valid index, as it is not clamped here: 0 gives A.BDR and 4 gives
// E.BDR.
std::string border_file_path(int plot_size)
{
    return auxfiles_path(std::string(1, static_cast<char>('A' + plot_size)) + ".BDR");
}

BORDER_LIST& border_list()
{
    static BORDER_LIST list;
    return list;
}

std::vector<BORDER_REC> read_border_file(int plot_size)
{
    std::vector<BORDER_REC> recs;
    // A save of the border files that a crash cut short is completed
    // before they are read (the title block editor saves them together).
    const std::string path = border_file_path(plot_size);
    settle_saved_file(path);
    int fd = retry_open(path.c_str(), OPEN_READ);
    if (fd < 0)
        return recs;
    unsigned char buf[BORDER_REC_SIZE];
    for (int i = 0; get_file_rec(fd, i, BORDER_REC_SIZE, 0, buf) == BORDER_REC_SIZE; ++i)
        recs.push_back(unpack_border_rec(buf));
    retry_close(fd);
    return recs;
}

void readin_borderlist(int plot_size)
{
    border_list().clear();
    std::int32_t i = 0;
    for (const BORDER_REC& r : read_border_file(plot_size))
        addto_borderlist(i++, r.x1, r.y1, r.x2, r.y2);
}

void addto_borderlist(std::int32_t number, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2)
{
    border_list().push_front(BORDER_NODE{number, x1, y1, x2, y2});
}

void free_borderlist() { border_list().clear(); }
