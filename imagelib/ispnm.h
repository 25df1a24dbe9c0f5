#pragma once
// Netpbm reading (PBM, PGM, PPM, plain and raw) on libnetpbm: a stdio stream
// opened on the data source, libnetpbm's errors routed back by its jump
// buffer, and three row readers that scale samples by maxval.
//
// libnetpbm keeps its error routing in process globals, so one thread reads
// PNM at a time (a progress callback may start another read on the same
// thread); every call into libnetpbm runs under its own jump buffer, in a
// function that holds nothing with a destructor.
#include <cstdint>
#include <cstdio>
#include <memory>

#include "imagelib/isframe.h"
#include "imagelib/isio.h"

namespace ImgSource {

// A read-only stdio stream over a data source (the source stays open when
// the stream is closed).
struct PNM_CALLBACKS {
    CISIO* source = nullptr;
};

struct ISPNMFileCloser {
    void operator()(std::FILE* f) const;
};
using ISPNMFile = std::unique_ptr<std::FILE, ISPNMFileCloser>;
// The stream reads through `callbacks`, which must outlive it.
ISPNMFile ISPNMOpenStream(PNM_CALLBACKS& callbacks);

// One row of the image into the caller's layout.
class CISPNMReader {
public:
    CISPNMReader() = default;
    CISPNMReader(const CISPNMReader&) = delete;
    CISPNMReader& operator=(const CISPNMReader&) = delete;
    virtual ~CISPNMReader() = default;

    // Stores the settings; 0, or 1 when the row buffer cannot be had.
    int init(std::FILE* stream, std::uint32_t width, std::uint32_t bits, std::int32_t format, std::uint32_t maxval,
             bool bgr, bool sixteen, bool raw);
    // Reads the next row into `dest`; false (78, the text logged) when
    // libnetpbm reports an error.
    virtual bool read_row(ISCallContext& ctx, unsigned char* dest) = 0;

protected:
    virtual bool allocate() = 0;
    // v x top / maxval unless raw samples are asked for or maxval is top.
    std::uint32_t scale(std::uint32_t v, std::uint32_t top) const
    {
        if (raw_ || maxval_ == top || maxval_ == 0)
            return v;
        return static_cast<std::uint32_t>(static_cast<std::uint64_t>(v) * top / maxval_);
    }

    std::FILE* stream_ = nullptr;
    std::uint32_t width_ = 0;
    std::uint32_t bits_ = 0;
    std::int32_t format_ = 0;
    std::uint32_t maxval_ = 0;
    bool bgr_ = false;
    bool sixteen_ = false;
    bool raw_ = false;
};

// 1 bit: libnetpbm's values (1 black) packed MSB first.
class CISPNMPlusReaderMono : public CISPNMReader {
public:
    bool read_row(ISCallContext& ctx, unsigned char* dest) override;

protected:
    bool allocate() override;

private:
    ISBuffer row_;
    ISBuffer scaled_;
};

// 8 or 16 bits of grey.
class CISPNMPlusReaderGray : public CISPNMReader {
public:
    bool read_row(ISCallContext& ctx, unsigned char* dest) override;

protected:
    bool allocate() override;

private:
    ISBuffer row_;
};

// 24 or 48 bits: red, green, blue (or blue, green, red).
class CISPNMReaderColor : public CISPNMReader {
public:
    bool read_row(ISCallContext& ctx, unsigned char* dest) override;

protected:
    bool allocate() override;

private:
    ISBuffer row_;
};

bool ISPNMGetDims(ISCallContext& ctx, CISIO* source, std::uint32_t* width, std::uint32_t* height,
                  std::uint32_t* maxval, std::uint32_t* format);
// A new result buffer (see IS40_ReadPNM) or null.
void* ISPNMRead(ISCallContext& ctx, CISIO* source, std::uint32_t* width, std::uint32_t* height, std::uint32_t bits,
                std::uint32_t flags);

}  // namespace ImgSource
