#pragma once
// Dimensions, notes and arrows of the drawing: DIMEN_LIST in memory,
// DIMEN.DAT in the project directory.
#include <cstdint>
#include <vector>

inline constexpr int DIMEN_REC_SIZE = 66;
inline constexpr int DIMEN_FILE_HEADER = 4;
inline constexpr int DIMEN_TEXT_LEN = 20;

// Kinds in memory; on disk 0, 1, 2 in the same order.
enum DIMEN_KIND : std::int16_t {
    DK_DIMENSION = 9,
    DK_NOTE = 10,
    DK_ARROW = 12,
};
inline constexpr char DIMEN_LIVE = '0';
inline constexpr char DIMEN_DELETED = '1';

struct DIMEN_REC {
    std::int16_t kind = DK_DIMENSION;
    char state = DIMEN_LIVE;
    std::int16_t index = 0;
    double x1 = 0, y1 = 0;
    double x2 = 0, y2 = 0;
    // 20 raw bytes: a text, not terminated when 20 characters long.
    char text[DIMEN_TEXT_LEN] = {};
};

// Record bytes <-> record; the kind is stored as it stands (no mapping).
void pack_dimen_rec(const DIMEN_REC& rec, unsigned char* out);
DIMEN_REC unpack_dimen_rec(const unsigned char* in);

// The records in file order.
std::vector<DIMEN_REC>& dimen_list();

int d_put_rec(int index, DIMEN_REC& rec);
int d_get_rec(int index, DIMEN_REC& rec);
// 1 when written, 0 after message 504.
int write_dimnote(int to_project, int slot);
// 1 when read, 0 when the file could not be opened or created.
int readin_dimnote(int from_project, int slot);
void delete_dimen_snapshot(int slot);
void free_dimenlist();
int d_first_rec(int kind, DIMEN_REC& rec);
int d_last_rec(int kind, DIMEN_REC& rec);
int d_next_rec(int kind, DIMEN_REC& rec);
int d_prev_rec(int kind, DIMEN_REC& rec);
void d_put_mem_rec(int index, const DIMEN_REC& rec);
