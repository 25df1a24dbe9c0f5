#pragma once
// Colour schemes of the shaded 3D view: COLOR_REC records of COLOR.LST in
// the auxiliary-files directory (no header) and the project's own scheme
// COLOR.PRJ (one record).
#include <cstdint>
#include <vector>

inline constexpr int COLOR_REC_SIZE = 43;
inline constexpr int COLOR_NAME_LEN = 31;

struct COLOR_REC {
    char name[COLOR_NAME_LEN] = {};
    std::int16_t red_high = 0, red_low = 0;
    std::int16_t green_high = 0, green_low = 0;
    std::int16_t blue_high = 0, blue_low = 0;
};

void pack_color_rec(const COLOR_REC& rec, unsigned char* out);
COLOR_REC unpack_color_rec(const unsigned char* in);

// Makes the file whole with the seven standard schemes and leaves it open
// as the colour file; returns its handle, -1 after message 504.
int create_color(const char* path);
// Opens COLOR.PRJ (project 1) or COLOR.LST (0) as the colour file; returns
// its handle, -1 after message 504. With create 0 the file in place is
// opened; a missing COLOR.LST is made with the standard schemes and a
// missing COLOR.PRJ from the first scheme of COLOR.LST, each whole. With
// create 1 the file is written anew: what is written goes to a temporary
// file, which takes the file's place at close_color when every write went
// well; until then, and after a failure, the old file stays as it was.
int open_color(int create, int project);
// The open colour file, -1 when none; the caller closes it.
int color_handle();
// Writes record index of the open colour file; 1 when written whole.
int put_color_rec(int index, const COLOR_REC& rec);
// Closes the colour file; a file written anew takes its place now. 1 when
// done, 0 when a write or the close failed (the old file then stays).
int close_color();
// Writes COLOR.LST anew with schemes (unless null) and then the project's
// COLOR.PRJ with its scheme, each whole; 1 when both are written, else 0
// after one message (the file that failed is left as it was, and COLOR.PRJ
// is not written after COLOR.LST failed).
int write_color_schemes(const std::vector<COLOR_REC>* schemes, const COLOR_REC& project_scheme);
