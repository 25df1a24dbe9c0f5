#pragma once
// Colour schemes of the shaded 3D view: COLOR_REC records of COLOR.LST in
// the auxiliary-files directory (no header) and the project's own scheme
// COLOR.PRJ (one record).
#include <cstdint>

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

// Creates the file with the seven standard schemes and leaves it open as
// the colour file; returns its handle, -1 after message 504.
int create_color(const char* path);
// Opens (create 0) or creates empty (create 1) COLOR.PRJ (project 1) or
// COLOR.LST (0), making missing ones as described; returns the handle of
// the open colour file, -1 after message 504.
int open_color(int create, int project);
// The open colour file, -1 when none; the caller closes it.
int color_handle();
void close_color();
