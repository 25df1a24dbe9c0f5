#pragma once
// Data sources: every reader takes its bytes from a CISIO. File sources
// (CISIO_File) are made by IS40_OpenFileSource; other kinds (memory, user
// streams) derive from CISIO the same way.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "imagelib/isframe.h"

namespace ImgSource {

class CISIO {
public:
    // Open modes.
    static constexpr std::int32_t kClosed = 0;
    static constexpr std::int32_t kFileRead = 1;  // the only mode the file-name tests accept

    CISIO() = default;
    CISIO(const CISIO&) = delete;
    CISIO& operator=(const CISIO&) = delete;
    virtual ~CISIO() { mode_ = kClosed; writable_ = false; flag2_ = false; }

    // True when exactly n bytes were read.
    virtual bool read_exact(void* buffer, std::uint32_t n) = 0;
    // Reads up to n bytes; the count really read.
    virtual std::uint32_t read(void* buffer, std::uint32_t n) = 0;
    // origin: 0 start, 1 current, 2 end.
    virtual bool seek(std::int32_t offset, std::int32_t origin) = 0;
    virtual bool rewind() = 0;
    virtual bool size(std::int32_t& out) = 0;
    virtual bool tell(std::int32_t& out) = 0;
    virtual bool at_end() = 0;
    virtual bool write(const void* buffer, std::uint32_t elem_size, std::uint32_t count) = 0;
    virtual bool write(const void* buffer, std::uint32_t n) = 0;
    virtual bool close() { mode_ = kClosed; return true; }
    virtual std::string path() const = 0;
    virtual bool valid() const { return mode_ != kClosed; }

    std::int32_t open_mode() const { return mode_; }

protected:
    std::int32_t mode_ = kClosed;
    bool writable_ = false;
    bool flag2_ = false;
};

class CISIO_File : public CISIO {
public:
    static constexpr std::size_t kPathChars = 260;

    CISIO_File() = default;
    // Does not close the file: IS40_CloseSource closes first.
    ~CISIO_File() override = default;

    // Opens `path` for reading in binary mode; false for a null or empty
    // path, a path that is not a regular file or cannot be opened.
    bool open(const char* path);

    bool read_exact(void* buffer, std::uint32_t n) override;
    std::uint32_t read(void* buffer, std::uint32_t n) override;
    bool seek(std::int32_t offset, std::int32_t origin) override;
    bool rewind() override { return seek(0, 0); }
    bool size(std::int32_t& out) override;
    bool tell(std::int32_t& out) override;
    bool at_end() override;
    bool write(const void* buffer, std::uint32_t elem_size, std::uint32_t count) override;
    bool write(const void* buffer, std::uint32_t n) override { return write(buffer, 1, n); }
    bool close() override;
    std::string path() const override { return path_; }
    bool valid() const override { return CISIO::valid() && file_ != nullptr; }
    void copy_from(const CISIO_File& other);

private:
    std::FILE* file_ = nullptr;
    std::shared_ptr<char[]> buffer_;  // the stream's read buffer, freed after the stream
    std::string path_;  // at most kPathChars - 1 characters
};

// A read-only source over bytes the caller keeps alive (tests, fuzzing,
// images embedded in other files). The file-name rules never apply to it.
class CISIO_Memory : public CISIO {
public:
    static constexpr std::int32_t kMemoryRead = 2;

    CISIO_Memory(const void* data, std::size_t size);

    bool read_exact(void* buffer, std::uint32_t n) override { return read(buffer, n) == n; }
    std::uint32_t read(void* buffer, std::uint32_t n) override;
    bool seek(std::int32_t offset, std::int32_t origin) override;
    bool rewind() override { return seek(0, 0); }
    bool size(std::int32_t& out) override;
    bool tell(std::int32_t& out) override;
    bool at_end() override { return at_end_; }
    bool write(const void*, std::uint32_t, std::uint32_t) override { return false; }
    bool write(const void*, std::uint32_t) override { return false; }
    std::string path() const override { return std::string(); }

private:
    const unsigned char* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    bool at_end_ = false;
};

// What ISReadArgsReady takes for a call without a third output.
inline constexpr int kISNoOutput = 0;

// The readers' first check: false with 5 for a null source, 38 for one
// that is not open.
bool ISSourceReady(ISCallContext& ctx, const CISIO* source);
// The same, then 5 for a null width or height output (or a null third
// output when one is named).
bool ISReadArgsReady(ISCallContext& ctx, const CISIO* source, const std::uint32_t* width, const std::uint32_t* height,
                     const void* third = &kISNoOutput);

}  // namespace ImgSource
