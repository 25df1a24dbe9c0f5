#pragma once
// TLA reading: the library's own format of tagged chunks (version, header,
// palette, tag blocks of caller data) and zlib-compressed strips of rows
// with sub, up and Paeth prediction; results of 8, 16, 24 or 32 bits or a
// packed DIB. The password-protected variant is recognised and refused.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <zlib.h>

#include "imagelib/isframe.h"
#include "imagelib/isio.h"

namespace ImgSource {

// Stream codes (what TLAOpen and TLAReadRow report); TLALibraryCode gives
// the library's code of each.
enum TLACode : std::int32_t {
    kTLAOk = 0,
    kTLABadFormat = 1,
    kTLANotTLA = 3,
    kTLARead = 4,
    kTLANoRows = 6,
    kTLAInflateInit = 8,
    kTLARowFormat = 10,
    kTLAVersion = 11,
    kTLANoMemory = 14,
};
std::int32_t TLALibraryCode(std::int32_t stream_code);

// Strip filter flags.
inline constexpr std::uint16_t kTLAFilterSub = 1;
inline constexpr std::uint16_t kTLAFilterUp = 2;
inline constexpr std::uint16_t kTLAFilterPaeth = 4;

class TLAStream {
public:
    explicit TLAStream(CISIO* source) : source_(source) {}
    ~TLAStream();
    TLAStream(const TLAStream&) = delete;
    TLAStream& operator=(const TLAStream&) = delete;

    bool swap_rb = false;
    std::uint32_t bytes_per_pixel = 0;
    std::uint32_t format = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t colours = 0;
    std::array<RGBQUAD, 256> palette{};  // blue, green, red, alpha
    std::vector<std::vector<unsigned char>> tags;

    // Reads exactly n bytes, or (buffer null) skips n bytes forward.
    std::int32_t read(void* buffer, std::uint64_t n);
    std::int32_t read_header();
    std::int32_t start_pixels();
    std::int32_t read_row(unsigned char* dest);

private:
    std::int32_t read_chunk_header(std::uint16_t& tag, std::uint32_t& length);
    std::int32_t next_strip();
    void convert_row(const unsigned char* src, unsigned char* dest) const;

    CISIO* source_;
    std::vector<unsigned char> compressed_;
    std::vector<unsigned char> strip_;
    z_stream z_{};
    bool z_ready_ = false;
    std::uint32_t rows_left_ = 0;
    std::uint32_t strip_rows_ = 0;
    std::uint32_t rows_started_ = 0;  // rows of the strips read so far
    // A chunk header read ahead (the palette is optional).
    bool have_pending_ = false;
    std::uint16_t pending_tag_ = 0;
    std::uint32_t pending_length_ = 0;
};

// Undoes a strip's filters: Paeth, then up, then sub.
void TLAUnfilterStrip(unsigned char* strip, std::uint32_t rows, std::uint32_t row_bytes, std::uint32_t bpp,
                      std::uint16_t filters);

// Opens the stream: header, palette and tag blocks (copied to the thread's
// file data tags); unless `dims_only` also the pixel data's start. Null
// with `code` (a stream code) on failure.
std::unique_ptr<TLAStream> TLAOpen(CISIO* source, const char* password, std::uint32_t format, RGBQUAD* palette,
                                   bool dims_only, bool swap_rb, std::int32_t& code);
// The next row in the stream's output format.
std::int32_t TLAReadRow(TLAStream& s, unsigned char* dest);

}  // namespace ImgSource
