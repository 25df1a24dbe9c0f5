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
