#pragma once
// The frame every image-library entry point and reader stands on: the
// per-thread state, the call context and result recording, the error log,
// the inner depth that decides who reports progress, the two allocators of
// pixel memory, the small heap buffer and the constant lookup tables.
//
// An entry point (IS40_...) gets the calling thread's state, validates its
// arguments, runs its implementation routine with an ISCallContext and
// records the context's code under its own name (ISEntry below does all of
// it). Implementation routines hold an ISInner for their whole run.
#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "imagelib/imagelib.h"

namespace ImgSource {

// The largest block either allocator hands out.
inline constexpr std::uint64_t kISMaxAlloc = 2147348478ull;
// The log keeps this many entries, the newest.
inline constexpr std::size_t kISLogLimit = 51;

// Kinds of log entries.
inline constexpr std::int32_t kISLogWarning = 2;
inline constexpr std::int32_t kISLogError = 3;

struct ISLogEntry {
    std::string text;
    std::int32_t code = 0;
    std::int32_t kind = 0;
};

struct ISJPGOptions {
    ISJPGPassCallback pass_callback = nullptr;
    std::uint32_t pass_user = 0;
    std::uint32_t scale_num = 1;
    std::uint32_t scale_denom = 1;
};

// A PNG background colour as libpng gives it: palette index, then red,
// green, blue and grey samples.
struct ISPNGColour {
    std::uint8_t index = 0;
    std::uint16_t red = 0;
    std::uint16_t green = 0;
    std::uint16_t blue = 0;
    std::uint16_t grey = 0;
};

struct ISPNGOptions {
    // Gamma correction of PNG reads with gamma asked for.
    double screen_gamma = 2.9;
    // Composited under transparent pixels of files without a background.
    ISPNGColour default_background;
    // The background chunk of the last PNG whose header was read (all 0
    // when it had none).
    ISPNGColour last_background;
};

// Caller data of a TLA file's tag blocks, one payload each.
struct CFileDataTag {
    std::vector<unsigned char> data;
};

// One per thread that ever called the library; lives until process exit.
// Readers keep their own option blocks here (after the JPEG options).
struct ISThreadState {
    ISProgressCallback progress = nullptr;
    std::int32_t inner_depth = 0;
    std::uint32_t progress_user = 0;
    ISAllocCallback user_alloc = nullptr;
    ISReAllocCallback user_realloc = nullptr;
    ISFreeCallback user_free = nullptr;
    std::uint32_t user_alloc_data = 0;
    ISJPGOptions jpg;
    ISPNGOptions png;
    std::int32_t dib_section = 0;
    std::int32_t metafile_arg3 = 0;
    std::int32_t metafile_arg1 = 100;
    std::int32_t metafile_arg2 = 100;
    std::int32_t last_error = 0;
    std::vector<ISLogEntry> log;
    // The tag blocks of the last TLA file opened on this thread.
    std::vector<CFileDataTag> file_data_tags;
};

// What an implementation routine reports back to its entry point.
struct ISCallContext {
    std::int32_t code = 0;
};

// The pixel limit of every reader (IS40_MAX_PIXELS) and its code.
inline constexpr std::uint64_t kISMaxPixels = IS40_MAX_PIXELS;
inline constexpr std::int32_t kISCodeTooLarge = IS40_ERR_TOO_MANY_PIXELS;

// True (with the code set) when a picture of this size is not decoded.
inline bool ISPictureTooLarge(ISCallContext& ctx, std::uint64_t width, std::uint64_t height)
{
    // Sides of at most 32 bits: the product stays within 64.
    if (width <= 0xFFFFFFFFull && height <= 0xFFFFFFFFull && width * height <= kISMaxPixels)
        return false;
    ctx.code = kISCodeTooLarge;
    return true;
}

// Thrown by decoder hooks written in C++ and caught by the routine that
// drove the decoder. Never thrown through a C library's frames.
class ISException : public std::exception {
public:
    explicit ISException(std::string text, std::int32_t code = 0) : text_(std::move(text)), code_(code) {}
    const char* what() const noexcept override { return text_.c_str(); }
    std::int32_t code() const { return code_; }

private:
    std::string text_;
    std::int32_t code_;
};

// The calling thread's state (made on first use), or null when none can be
// had (no memory).
ISThreadState* ISGetThreadState();
// Sets the state's last error to `code`; a nonzero code is logged as
// "Error <code> in <function> (<HH:MM:SS>)", followed by " [<file>]" when
// a file name is given.
ISThreadState* ISRecordResult(std::int32_t code, const char* function, const char* file = nullptr);
void ISLogAdd(const std::string& text, std::int32_t code, std::int32_t kind);
// The local time as HH:MM:SS.
std::string ISLocalTimeText();
// For tests: the clock ISLocalTimeText reads (null: the system's).
using ISClock = void (*)(int& hour, int& minute, int& second);
void ISSetClock(ISClock clock);

// Diagnostic texts of the library go here; nothing is written unless a
// sink is installed (tests do).
using ISTraceSink = void (*)(const char* text);
void ISSetTraceSink(ISTraceSink sink);
void ISTrace(const char* format, ...);

// Raises the thread's inner depth for its lifetime.
class ISInner {
public:
    ISInner();
    ~ISInner();
    ISInner(const ISInner&) = delete;
    ISInner& operator=(const ISInner&) = delete;

private:
    ISThreadState* state_;
};

// True when the calling routine is the outermost one and a progress
// callback is set: only then does ISProgress call it.
bool ISReportsProgress();
// Reports a finished row when the routine is the outermost one; false (and
// code 14) when the callback asks to stop.
bool ISProgress(ISCallContext& ctx, std::uint32_t row, std::uint32_t rows);

// The frame of an entry point: no state gives `fail` at once; otherwise
// `body(state, ctx)` runs (it validates and sets ctx.code as it goes) and
// the context's code is recorded under `name`. With `record_first` the
// code 0 is recorded before the body, clearing the last error for the
// call. Nothing thrown leaves the frame: memory exhaustion records 1.
template <class R, class Body>
R ISEntry(const char* name, R fail, bool record_first, Body&& body)
{
    ISThreadState* state = ISGetThreadState();
    if (!state)
        return fail;
    if (record_first)
        ISRecordResult(0, name);
    ISCallContext ctx;
    R result = fail;
    try {
        result = body(*state, ctx);
    } catch (const std::bad_alloc&) {
        ctx.code = 1;
        result = fail;
    } catch (...) {
        if (ctx.code == 0)
            ctx.code = 5;
        result = fail;
    }
    ISRecordResult(ctx.code, name);
    return result;
}

// ---- Allocators ------------------------------------------------------------------

// Owner of one result buffer: the block outlives the allocator and goes to
// the caller, who frees it with GlobalFree (or its own free callback).
class CISOutBufAllocator {
public:
    enum Kind : std::uint8_t { System = 0, User = 1 };

    CISOutBufAllocator() = default;
    CISOutBufAllocator(const CISOutBufAllocator&) = delete;
    CISOutBufAllocator& operator=(const CISOutBufAllocator&) = delete;
    virtual ~CISOutBufAllocator() = default;

    // A block of `size` bytes: from the thread's user callback when set
    // (not cleared), else a zero-filled global block. Sizes of 0 or above
    // kISMaxAlloc fail without asking anyone.
    virtual bool allocate(std::uint64_t size);
    virtual bool reallocate(std::uint64_t size);
    virtual bool free();
    virtual void take_over(CISOutBufAllocator& other);

    unsigned char* data() const { return data_; }
    Kind kind() const { return kind_; }
    // Gives the block to the caller; the allocator forgets it.
    void* hand_out();

protected:
    Kind kind_ = System;
    HGLOBAL block_ = nullptr;
    unsigned char* data_ = nullptr;
};

// Parks the thread's user allocation callbacks (and their user data) for
// its lifetime: the blocks allocated meanwhile come from the system heap.
// The callbacks are put back as they were on every way out.
class ISUserAllocPark {
public:
    ISUserAllocPark();
    ~ISUserAllocPark();
    ISUserAllocPark(const ISUserAllocPark&) = delete;
    ISUserAllocPark& operator=(const ISUserAllocPark&) = delete;

private:
    ISThreadState* state_;
    ISAllocCallback alloc_ = nullptr;
    ISReAllocCallback realloc_ = nullptr;
    ISFreeCallback free_ = nullptr;
    std::uint32_t data_ = 0;
};

// Frees a global block (one the system heap gave) when it goes out of scope.
class ISGlobalBlock {
public:
    explicit ISGlobalBlock(void* block) : block_(block) {}
    ~ISGlobalBlock()
    {
        if (block_)
            GlobalFree(static_cast<HGLOBAL>(block_));
    }
    ISGlobalBlock(const ISGlobalBlock&) = delete;
    ISGlobalBlock& operator=(const ISGlobalBlock&) = delete;

private:
    void* block_;
};

// Working memory: always zero-filled global blocks, freed with the object.
class CISInternalAllocator : public CISOutBufAllocator {
public:
    CISInternalAllocator() = default;
    ~CISInternalAllocator() override;
    bool allocate(std::uint64_t size) override;
    bool reallocate(std::uint64_t size) override;
};

// A small heap buffer of `count` elements (contents not initialised).
class ISBuffer {
public:
    ISBuffer() = default;
    ISBuffer(const ISBuffer&) = delete;
    ISBuffer& operator=(const ISBuffer&) = delete;
    ~ISBuffer() { release(); }

    // Keeps the block when the count is unchanged; false (and empty) when
    // no memory can be had. elem_size is 1, 2, 4 or 8.
    bool resize(std::int32_t count, std::size_t elem_size = 1);
    bool set_bytes(const void* bytes, std::int32_t count);
    void release();
    // ISFillBuffer: every byte of the buffer set to `value`.
    void fill(unsigned char value);

    std::int32_t count() const { return count_; }
    unsigned char* data() const { return data_; }

private:
    std::int32_t count_ = 0;
    std::size_t elem_size_ = 1;
    unsigned char* data_ = nullptr;
};

// ---- Constant tables -------------------------------------------------------------
struct ISBitMaskTable {
    unsigned char lsb[8];      // 1 << i
    unsigned char msb[8];      // 0x80 >> i
    unsigned char not_lsb[8];  // ~(1 << i)
};
using ISByteTable = std::array<unsigned char, 256>;
extern const ISBitMaskTable ISBitMask;
// Each byte with its bits reversed, and the complement of that.
extern const ISByteTable ISBitReverse;
extern const ISByteTable ISBitReverseNot;
// Each byte as eight bytes 0 or 1, most significant bit first.
extern const std::array<std::array<unsigned char, 8>, 256> ISBitExpand;
// Row r, column j: the bits j through r set, counted from the most
// significant bit (0 when j > r).
extern const std::array<std::array<unsigned char, 8>, 8> ISRunMask;

}  // namespace ImgSource
