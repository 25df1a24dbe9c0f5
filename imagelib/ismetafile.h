#pragma once
// Metafile reading: enhanced metafiles, Windows metafiles and placeable
// Windows metafiles, played into a bitmap of a computed size on a filled
// background. Takes a file path, not a data source.
#include <cstdint>

#include "imagelib/imagelib.h"

// Width and height are set to 0 first and to the output size on success;
// a and b are the two render arguments, background the fill colour. The
// result is a packed DIB (flag 2) or 24-bit pixels, or null with the
// reason as the thread's last error code.
void* IS40_ReadMetafile(const char* path, std::uint32_t* width, std::uint32_t* height, std::int32_t a,
                        std::int32_t b, std::uint32_t background, std::uint32_t flags);

// The largest bitmap a metafile is played into (0 x 0: no bound).
struct ISMetafileBound {
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// IS40_ReadMetafile (recorded under that name) with the bitmap scaled down,
// its shape kept, where it would be larger than the bound: a metafile's
// size is only a box in its header, and a picture is never drawn larger
// than the device it is drawn on.
void* ISReadMetafileWithin(const char* path, std::uint32_t* width, std::uint32_t* height, std::int32_t a,
                           std::int32_t b, std::uint32_t background, std::uint32_t flags, ISMetafileBound bound);
