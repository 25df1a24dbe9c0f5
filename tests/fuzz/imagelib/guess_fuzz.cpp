// Fuzz target: type detection over arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "imagelib/imagelib.h"
#include "imagelib/isio.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ImgSource::CISIO_Memory source(data, size);
    const std::int32_t type = IS40_GuessFileType(&source);
    // A result outside the range UNKNOWN to PPM traps, so the fuzzer records the input that caused
    // it as a crash.
    if (type < IS40_TYPE_UNKNOWN || type > IS40_TYPE_PPM)
        __builtin_trap();
    return 0;
}
