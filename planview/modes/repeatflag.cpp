/*
 * Looks up a mode and kind in a fixed table and answers the setting stored at the index found
 * there.
 */
#include "planview/modes/repeatflag.h"

#include "model/settings.h"

namespace {

// The flag of a (mode, kind) pair; kind -2 stands for any kind.
struct REPEAT_ENTRY {
    int mode;
    int kind;
    // An index into repeat_flags, used without a range check.
    int flag;
};

constexpr int ANY = -2;

constexpr REPEAT_ENTRY ENTRIES[] = {
    {56, ANY, 0},  {19, ANY, 2},  {13, 6, 3},   {13, 0, 4},   {23, 0, 5},   {21, 0, 6},   {13, 1, 7},
    {27, ANY, 8},  {23, 1, 9},    {21, 1, 10},  {64, ANY, 11}, {65, ANY, 12}, {41, ANY, 13}, {37, 0, 14},
    {37, 1, 15},   {37, 2, 16},   {38, ANY, 17}, {39, ANY, 18}, {46, ANY, 19}, {47, ANY, 20}, {48, ANY, 21},
    {54, ANY, 22}, {66, ANY, 23}, {52, ANY, 24}, {58, 1, 25},   {20, ANY, 26}, {58, 0, 27},   {67, 0, 33},
    {32, ANY, 34}, {67, 1, 35},   {33, 0, 36},   {33, 1, 37},   {33, 2, 38},   {75, ANY, 39}, {78, ANY, 40},
    {79, ANY, 41}, {80, ANY, 42}, {59, ANY, 43}, {60, ANY, 44},
};

}  // namespace

int get_repeatflag(int mode, int kind)
{
    // The first matching row wins. Mode 13 with kind 1 reads flag 7; mode 13 with kind 2 matches
    // no row and answers 0.
    for (const REPEAT_ENTRY& e : ENTRIES)
        if (e.mode == mode && (e.kind == ANY || e.kind == kind))
            return program_settings().repeat_flags[static_cast<std::size_t>(e.flag)];
    return 0;
}
