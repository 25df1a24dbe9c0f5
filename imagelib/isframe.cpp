/*
 * Keeps one state record per thread, holding the last error, the log, the nesting depth and the
 * callbacks, and builds error recording, progress reports and memory blocks on it.
 * ISGetThreadState creates the record on a thread's first call and caches its pointer; the
 * functions here that need it go through that call and cope with null. Settings made through the
 * IS40_ functions therefore affect the calling thread only, while the clock and trace sink are
 * shared by the whole process. Output blocks come from the user's callbacks when installed,
 * otherwise from GlobalAlloc. The bit tables at the end are constants that depend on none of this.
 */
#include "imagelib/isframe.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <new>

namespace ImgSource {

namespace {

// Owns every thread's state until process exit; states are not freed when
// their thread ends, so a thread's handle stays valid for its whole life.
class ISThreadRegistry {
public:
    // The lock is needed because threads register themselves concurrently. The returned raw
    // pointer outlasts later additions: growing the vector moves the owning pointers, not the
    // states they own.
    ISThreadState* add(std::unique_ptr<ISThreadState> state)
    {
        std::lock_guard<std::mutex> guard(lock_);
        states_.push_back(std::move(state));
        return states_.back().get();
    }

private:
    std::mutex lock_;
    std::vector<std::unique_ptr<ISThreadState>> states_;
};

ISThreadRegistry& registry()
{
    static ISThreadRegistry r;
    return r;
}

// Caches the registry's pointer, so only a thread's first successful lookup takes the lock.
thread_local ISThreadState* t_state = nullptr;

// Null selects system_clock.
ISClock g_clock = nullptr;
ISTraceSink g_trace = nullptr;

void system_clock(int& hour, int& minute, int& second)
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    hour = local.tm_hour;
    minute = local.tm_min;
    second = local.tm_sec;
}

}  // namespace

// Null when the state can't be created. t_state is then still null, so the next call tries again.
ISThreadState* ISGetThreadState()
{
    if (t_state)
        return t_state;
    try {
        auto state = std::unique_ptr<ISThreadState>(new (std::nothrow) ISThreadState);
        if (!state)
            return nullptr;
        t_state = registry().add(std::move(state));
    } catch (...) {
        return nullptr;
    }
    return t_state;
}

std::string ISLocalTimeText()
{
    int h = 0, m = 0, s = 0;
    (g_clock ? g_clock : system_clock)(h, m, s);
    char text[16];
    // The remainders keep each field to two digits, plus a sign for negative input, so the text
    // always fits the 16 bytes.
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", h % 100, m % 100, s % 100);
    return text;
}

void ISSetClock(ISClock clock) { g_clock = clock; }

void ISSetTraceSink(ISTraceSink sink) { g_trace = sink; }

void ISTrace(const char* format, ...)
{
    if (!g_trace)
        return;
    char text[1000];
    va_list args;
    va_start(args, format);
    // Text past 999 characters is cut off; the sink still gets a terminated string.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_trace(text);
}

void ISLogAdd(const std::string& text, std::int32_t code, std::int32_t kind)
{
    ISThreadState* state = ISGetThreadState();
    if (!state)
        return;
    auto& log = state->log;
    // Drops enough of the oldest entries to leave room for one more: with exactly kISLogLimit
    // entries one goes, and the push below brings the log back to the limit.
    if (log.size() >= kISLogLimit)
        log.erase(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(log.size() - kISLogLimit + 1));
    log.push_back(ISLogEntry{text, code, kind});
}

// Code 0 adds no log line but still replaces last_error, so a success clears an earlier failure. A
// failure without a function name logs, for example, "Error 14 in (unspecified function)
// (09:05:07)".
ISThreadState* ISRecordResult(std::int32_t code, const char* function, const char* file)
{
    ISThreadState* state = ISGetThreadState();
    if (!state)
        return nullptr;
    if (code != 0) {
        std::string time = ISLocalTimeText();
        const char* name = function ? function : "(unspecified function)";
        char text[1000];
        if (file)
            std::snprintf(text, sizeof text, "Error %d in %s (%s) [%s]", code, name, time.c_str(), file);
        else
            std::snprintf(text, sizeof text, "Error %d in %s (%s)", code, name, time.c_str());
        try {
            ISLogAdd(text, code, kISLogError);
        } catch (...) {
            // A log line that finds no memory is lost; the code still stands.
        }
    }
    state->last_error = code;
    return state;
}

// The state is remembered so that the destructor lowers the same counter this raised. Objects must
// be destroyed on the thread that made them, since the counter has no lock.
ISInner::ISInner() : state_(ISGetThreadState())
{
    if (state_)
        ++state_->inner_depth;
}

ISInner::~ISInner()
{
    if (state_)
        --state_->inner_depth;
}

// True only at depth 1, with a single ISInner alive on the thread. Work run inside another call
// sits deeper and stays silent, so the user sees one progress sequence.
bool ISReportsProgress()
{
    ISThreadState* state = ISGetThreadState();
    return state && state->inner_depth == 1 && state->progress;
}

// Returns true to carry on, also when there is nobody to report to. A zero return from the
// callback cancels: code 14 is set and the caller must stop.
bool ISProgress(ISCallContext& ctx, std::uint32_t row, std::uint32_t rows)
{
    ISThreadState* state = ISGetThreadState();
    if (!state || state->inner_depth != 1 || !state->progress)
        return true;
    if (state->progress(row, rows, state->progress_user))
        return true;
    ctx.code = 14;
    return false;
}

// ---- Allocators ------------------------------------------------------------------

bool CISOutBufAllocator::allocate(std::uint64_t size)
{
    // The old fields are overwritten without freeing, so a block still held must be released with
    // free() first.
    kind_ = System;
    block_ = nullptr;
    data_ = nullptr;
    if (size == 0 || size > kISMaxAlloc)
        return false;
    ISThreadState* state = ISGetThreadState();
    // When a user allocator is installed its failure is final, with no fallback to GlobalAlloc.
    // kind_ becomes User only on success, so free() never passes a null block to the user's
    // callback.
    if (state && state->user_alloc) {
        void* p = state->user_alloc(static_cast<std::uint32_t>(size), state->user_alloc_data);
        if (p) {
            kind_ = User;
            data_ = static_cast<unsigned char*>(p);
        }
        return data_ != nullptr;
    }
    // A GMEM_FIXED handle is itself the address of the memory, which is why block_ can be cast to
    // data_.
    block_ = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, static_cast<std::size_t>(size));
    data_ = static_cast<unsigned char*>(block_);
    return data_ != nullptr;
}

bool CISOutBufAllocator::reallocate(std::uint64_t size)
{
    // A user block can only be resized by the user's own callback. If that fails, data_ is
    // untouched and the old block is still held.
    if (kind_ == User) {
        ISThreadState* state = ISGetThreadState();
        if (!state || !state->user_realloc || size > kISMaxAlloc)
            return false;
        void* p = state->user_realloc(data_, static_cast<std::uint32_t>(size), state->user_alloc_data);
        if (!p)
            return false;
        data_ = static_cast<unsigned char*>(p);
        return true;
    }
    if (size == 0 || size > kISMaxAlloc)
        return false;
    if (!block_)
        return allocate(size);
    // GMEM_MOVEABLE lets the block change address while growing, so pointers into the old data
    // must be fetched again. Added bytes are not zeroed, as GMEM_ZEROINIT is not passed.
    HGLOBAL grown = GlobalReAlloc(block_, static_cast<std::size_t>(size), GMEM_MOVEABLE);
    if (!grown)
        return data_ != nullptr;
    block_ = grown;
    data_ = static_cast<unsigned char*>(grown);
    return true;
}

// The user's callback must still be installed on this thread, and must return 1 for success. The
// fields are cleared either way, so a second call does nothing and returns true.
bool CISOutBufAllocator::free()
{
    bool ok = true;
    if (kind_ == User) {
        ISThreadState* state = ISGetThreadState();
        ok = state && state->user_free && state->user_free(data_, state->user_alloc_data) == 1;
    } else if (block_) {
        GlobalFree(block_);
    }
    kind_ = System;
    block_ = nullptr;
    data_ = nullptr;
    return ok;
}

void CISOutBufAllocator::take_over(CISOutBufAllocator& other)
{
    // Equal data pointers mean both are empty or share one block; freeing it here would leave a
    // dangling pointer.
    if (&other == this || (other.data_ == data_))
        return;
    free();
    kind_ = other.kind_;
    block_ = other.block_;
    data_ = other.data_;
    other.kind_ = System;
    other.block_ = nullptr;
    other.data_ = nullptr;
}

// Ownership passes to the caller, and a later free() on this object has nothing to release. Null
// when empty.
void* CISOutBufAllocator::hand_out()
{
    void* out = kind_ == User ? static_cast<void*>(data_) : static_cast<void*>(block_);
    kind_ = System;
    block_ = nullptr;
    data_ = nullptr;
    return out;
}

// With the callbacks cleared, CISOutBufAllocator uses GlobalAlloc until this object dies. Nested
// objects must end in reverse order: an inner one saves and restores nulls, the outer one the real
// callbacks. Callbacks set in the meantime are overwritten by the restore.
ISUserAllocPark::ISUserAllocPark() : state_(ISGetThreadState())
{
    if (!state_)
        return;
    alloc_ = state_->user_alloc;
    realloc_ = state_->user_realloc;
    free_ = state_->user_free;
    data_ = state_->user_alloc_data;
    state_->user_alloc = nullptr;
    state_->user_realloc = nullptr;
    state_->user_free = nullptr;
    state_->user_alloc_data = 0;
}

ISUserAllocPark::~ISUserAllocPark()
{
    if (!state_)
        return;
    state_->user_alloc = alloc_;
    state_->user_realloc = realloc_;
    state_->user_free = free_;
    state_->user_alloc_data = data_;
}

CISInternalAllocator::~CISInternalAllocator()
{
    if (block_)
        GlobalFree(block_);
}

// Unlike CISOutBufAllocator, this frees the previous block first and never consults the user's
// callbacks.
bool CISInternalAllocator::allocate(std::uint64_t size)
{
    if (block_)
        GlobalFree(block_);
    kind_ = System;
    block_ = nullptr;
    data_ = nullptr;
    if (size == 0 || size > kISMaxAlloc)
        return false;
    block_ = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, static_cast<std::size_t>(size));
    data_ = static_cast<unsigned char*>(block_);
    return data_ != nullptr;
}

bool CISInternalAllocator::reallocate(std::uint64_t size)
{
    if (size == 0 || size > kISMaxAlloc)
        return false;
    if (!block_)
        return allocate(size);
    HGLOBAL grown = GlobalReAlloc(block_, static_cast<std::size_t>(size), GMEM_MOVEABLE);
    // The old block stays owned and usable after a failed resize.
    if (!grown)
        return false;
    block_ = grown;
    data_ = static_cast<unsigned char*>(grown);
    return true;
}

// ---- ISBuffer ----------------------------------------------------------------------

bool ISBuffer::resize(std::int32_t count, std::size_t elem_size)
{
    // An unchanged shape keeps the contents. Any other call discards them, and the new memory is
    // uninitialised. A count of zero or less succeeds and leaves the buffer empty.
    if (count == count_ && elem_size == elem_size_ && data_)
        return true;
    release();
    if (count <= 0)
        return true;
    data_ = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(count) * elem_size));
    if (!data_)
        return false;
    count_ = count;
    elem_size_ = elem_size;
    return true;
}

// `bytes` must not point into this buffer, because resize may free it before the copy.
bool ISBuffer::set_bytes(const void* bytes, std::int32_t count)
{
    if (!resize(count, 1))
        return false;
    if (count > 0)
        std::memcpy(data_, bytes, static_cast<std::size_t>(count));
    return true;
}

void ISBuffer::release()
{
    std::free(data_);
    data_ = nullptr;
    count_ = 0;
}

// Sets bytes, not elements: value 1 over 4-byte elements makes each 0x01010101.
void ISBuffer::fill(unsigned char value)
{
    if (data_)
        std::memset(data_, value, static_cast<std::size_t>(count_) * elem_size_);
}

// ---- Constant tables (built at compile time) ------------------------------------

namespace {

// Index 1 gives lsb 0x02, msb 0x40 and not_lsb 0xFD.
constexpr ISBitMaskTable make_bit_mask()
{
    ISBitMaskTable t{};
    for (int i = 0; i < 8; ++i) {
        t.lsb[i] = static_cast<unsigned char>(1u << i);
        t.msb[i] = static_cast<unsigned char>(0x80u >> i);
        t.not_lsb[i] = static_cast<unsigned char>(~(1u << i));
    }
    return t;
}

// Bit i moves to bit 7 - i: 0x06 becomes 0x60.
constexpr unsigned char reverse_bits(unsigned v)
{
    unsigned r = 0;
    for (int i = 0; i < 8; ++i)
        if (v & (1u << i))
            r |= 0x80u >> i;
    return static_cast<unsigned char>(r);
}

template <bool Not>
constexpr std::array<unsigned char, 256> make_reverse()
{
    std::array<unsigned char, 256> t{};
    // The complement is computed as an int, and the cast keeps its low byte: for v = 1, ~0x80
    // becomes 0x7F.
    for (unsigned v = 0; v < 256; ++v)
        t[v] = static_cast<unsigned char>(Not ? ~reverse_bits(v) : reverse_bits(v));
    return t;
}

// One byte per pixel bit, leftmost first: 0xA0 expands to 1, 0, 1, 0, 0, 0, 0, 0.
constexpr std::array<std::array<unsigned char, 8>, 256> make_expand()
{
    std::array<std::array<unsigned char, 8>, 256> t{};
    for (unsigned v = 0; v < 256; ++v)
        for (int i = 0; i < 8; ++i)
            t[v][i] = (v & (0x80u >> i)) ? 1 : 0;
    return t;
}

// Entry [r][j] has bits j to r set, counting from the left: [4][2] is 0x20 | 0x10 | 0x08 = 0x38.
// Entries with j > r stay 0.
constexpr std::array<std::array<unsigned char, 8>, 8> make_run_mask()
{
    std::array<std::array<unsigned char, 8>, 8> t{};
    for (int r = 0; r < 8; ++r)
        for (int j = 0; j <= r; ++j) {
            unsigned m = 0;
            for (int b = j; b <= r; ++b)
                m |= 0x80u >> b;
            t[r][j] = static_cast<unsigned char>(m);
        }
    return t;
}

}  // namespace

const ISBitMaskTable ISBitMask = make_bit_mask();
const ISByteTable ISBitReverse = make_reverse<false>();
const ISByteTable ISBitReverseNot = make_reverse<true>();
const std::array<std::array<unsigned char, 8>, 256> ISBitExpand = make_expand();
const std::array<std::array<unsigned char, 8>, 8> ISRunMask = make_run_mask();

}  // namespace ImgSource

// ---- Entry points of the frame ----------------------------------------------------

using namespace ImgSource;

// 0 also when the thread has no state.
std::int32_t ISGetLastErrorCode()
{
    ISThreadState* state = ISGetThreadState();
    return state ? state->last_error : 0;
}

void IS40_Shutdown() {}

// Must be called on the thread that does the work; a null callback turns reporting off.
BOOL IS40_SetProgressCallback(ISProgressCallback callback, std::uint32_t user)
{
    ISThreadState* state = ISGetThreadState();
    if (!state)
        return FALSE;
    state->progress = callback;
    state->progress_user = user;
    return TRUE;
}

// The three are stored unchecked. A null `alloc` brings back GlobalAlloc, but blocks already
// obtained from the user still need `realloc` and `free`.
BOOL IS40_SetUserAllocCallbacks(ISAllocCallback alloc, ISReAllocCallback realloc, ISFreeCallback free,
                                std::uint32_t user)
{
    ISThreadState* state = ISGetThreadState();
    if (!state)
        return FALSE;
    state->user_alloc = alloc;
    state->user_realloc = realloc;
    state->user_free = free;
    state->user_alloc_data = user;
    return TRUE;
}

BOOL IS40_SetJPGPassCallback(ISJPGPassCallback callback, std::uint32_t user)
{
    ISThreadState* state = ISGetThreadState();
    if (!state)
        return FALSE;
    state->jpg.pass_callback = callback;
    state->jpg.pass_user = user;
    return TRUE;
}

BOOL IS40_SetJPGScale(std::uint32_t numerator, std::uint32_t denominator)
{
    ISThreadState* state = ISGetThreadState();
    // A zero on either side is refused and the previous scale stays.
    if (!state || numerator == 0 || denominator == 0)
        return FALSE;
    state->jpg.scale_num = numerator;
    state->jpg.scale_denom = denominator;
    return TRUE;
}
