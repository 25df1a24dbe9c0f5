#pragma once
// The generic read: any picture one of the readers knows, chosen by its
// bytes and then its file name, read as a packed DIB and turned into a
// device-dependent bitmap.
#include <cstdint>
#include <string>

#include "imagelib/isframe.h"
#include "imagelib/isio.h"

namespace ImgSource {

// The readers the generic read dispatches to.
enum class ISGenericReader {
    Unknown,
    BMP,
    GIF,
    JPEG,
    PNG,
    PCX,
    TIFF,
    Metafile,
    PSD,
    TLAProtected,
    TLA,
    WBMP,
    TGA,
    PCD,
    PBM,
    PGM,
    PPM,
};

// The reader of a guessed type (IS40_FILE_TYPE); Unknown for the types the
// file name decides.
ISGenericReader ISGenericReaderOfType(std::int32_t type);
// The reader of a file name's extension (its text from the last ".").
ISGenericReader ISGenericReaderOfName(const std::string& path);

// The object behind one generic read: its code, and the thread's user
// allocation callbacks parked for its lifetime so that every buffer of the
// read comes from the system heap.
class CISGenericReadBase {
public:
    CISGenericReadBase() = default;
    virtual ~CISGenericReadBase() = default;
    CISGenericReadBase(const CISGenericReadBase&) = delete;
    CISGenericReadBase& operator=(const CISGenericReadBase&) = delete;

    std::int32_t code = 0;

private:
    ISUserAllocPark park_;
};

}  // namespace ImgSource
