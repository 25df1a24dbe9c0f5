#include "imagelib/ismetafile.h"

#include "imagelib/isframe.h"

// Stands in until the metafile reader lands: no picture, code 5.
void* IS40_ReadMetafile(const char* /*path*/, std::uint32_t* /*width*/, std::uint32_t* /*height*/, std::int32_t /*a*/,
                        std::int32_t /*b*/, std::uint32_t /*background*/, std::uint32_t /*flags*/)
{
    ImgSource::ISRecordResult(5, "IS40_ReadMetafile");
    return nullptr;
}
