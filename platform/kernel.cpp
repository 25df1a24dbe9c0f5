/*
 * Keeps global memory blocks in a table from handle to malloc'd bytes, and an in-process clipboard
 * built on top of it. Each block call takes the table's lock, looks the handle up and works on the
 * entry found, so an unknown handle gives a failure result rather than a bad access. The clipboard
 * goes through open, then empty or set, then close; closing passes the gathered contents to the
 * publisher if anything changed. Clipboard code calls GlobalFree, which takes the table's lock
 * itself, so it must not hold that lock at the time. MulDiv stands apart and shares no state.
 */
#include "platform/kernel.h"

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>

#include "platform/gdi.h"

namespace {

// A global block: its bytes live in malloc'd memory so that running short
// gives null instead of an exception. A GMEM_FIXED block's handle is the
// address of its bytes (as on Windows); a movable block's handle is an id.
struct Block {
    unsigned char* data = nullptr;
    // The size asked for, not the size allocated: a block of 0 bytes has one byte behind it but
    // reports 0.
    std::size_t size = 0;
    bool fixed = false;
    int locks = 0;
};

// Every block, guarded by one lock: any thread may allocate and free.
struct BlockTable {
    std::mutex lock;
    std::map<std::uintptr_t, Block> blocks;
    // Handle for the next movable block; it only grows, so the id of a freed block is not given
    // out again.
    std::uintptr_t next_id = 0x10000;
    // Counts GlobalAlloc and GlobalReAlloc calls, failed ones included.
    std::size_t calls = 0;
    // Largest request granted: with 100 set, 100 bytes pass and 101 are refused. The default
    // refuses nothing.
    std::size_t fail_above = std::numeric_limits<std::size_t>::max();
};

BlockTable& table()
{
    static BlockTable t;
    return t;
}

// Caller holds the lock.
Block* find_block(HGLOBAL h)
{
    auto& blocks = table().blocks;
    auto it = blocks.find(reinterpret_cast<std::uintptr_t>(h));
    return it == blocks.end() ? nullptr : &it->second;
}

// Memory for `bytes` (at least one byte, so that every block has an
// address), or null when the system has none or the test limit refuses.
unsigned char* system_bytes(unsigned char* old, std::size_t bytes)
{
    if (bytes > table().fail_above)
        return nullptr;
    std::size_t n = bytes ? bytes : 1;
    // calloc zeroes a new block, but realloc leaves the grown tail undefined, so GlobalReAlloc
    // clears that itself. When realloc fails, the old bytes stay valid.
    return static_cast<unsigned char*>(old ? std::realloc(old, n) : std::calloc(n, 1));
}

struct ClipboardState {
    bool open = false;
    bool changed = false;
    clipboard::Contents contents;
    // The handle last set as text, owned here until it is replaced or the clipboard is emptied;
    // the text itself is copied into contents.
    HGLOBAL text_block = nullptr;
    clipboard::Publisher publisher = nullptr;
};

ClipboardState& clip()
{
    static ClipboardState state;
    return state;
}

void release_clipboard_data()
{
    ClipboardState& c = clip();
    if (c.text_block)
        GlobalFree(c.text_block);
    if (c.contents.bitmap)
        DeleteObject(static_cast<HGDIOBJ>(c.contents.bitmap));
    c.text_block = nullptr;
    c.contents = clipboard::Contents{};
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes)
{
    BlockTable& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    ++t.calls;
    // Always zero-filled: nothing relies on garbage.
    unsigned char* data = system_bytes(nullptr, bytes);
    if (!data)
        return nullptr;
    Block b{data, bytes, (flags & GMEM_MOVEABLE) == 0, 0};
    std::uintptr_t id;
    if (b.fixed) {
        id = reinterpret_cast<std::uintptr_t>(data);
    } else {
        id = t.next_id;
        t.next_id += 0x10;
    }
    // The map's own node may fail to allocate; callers expect null then, not an exception.
    try {
        t.blocks.emplace(id, b);
    } catch (...) {
        std::free(data);
        return nullptr;
    }
    return reinterpret_cast<HGLOBAL>(id);
}

// A movable block keeps its handle while its bytes may move, so pointers from an earlier
// GlobalLock may no longer hold. A fixed block's handle is its address, so the caller must go on
// with the handle returned.
HGLOBAL GlobalReAlloc(HGLOBAL block, std::size_t bytes, UINT flags)
{
    BlockTable& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    ++t.calls;
    Block* b = find_block(block);
    if (!b)
        return nullptr;
    // A fixed block moves only when the caller allows it.
    if (b->fixed && bytes > b->size && !(flags & GMEM_MOVEABLE))
        return nullptr;
    unsigned char* data = system_bytes(b->data, bytes);
    if (!data)
        return nullptr;
    // Grown bytes are zeroed too: nothing relies on garbage.
    if (bytes > b->size)
        std::memset(data + b->size, 0, bytes - b->size);
    b->data = data;
    b->size = bytes;
    if (!b->fixed)
        return block;
    // Copied before the erase, which destroys the entry b points to; the lock count goes along to
    // the new key.
    Block moved = *b;
    t.blocks.erase(reinterpret_cast<std::uintptr_t>(block));
    std::uintptr_t id = reinterpret_cast<std::uintptr_t>(data);
    try {
        t.blocks.emplace(id, moved);
    } catch (...) {
        std::free(data);
        return nullptr;
    }
    return reinterpret_cast<HGLOBAL>(id);
}

LPVOID GlobalLock(HGLOBAL block)
{
    std::lock_guard<std::mutex> guard(table().lock);
    Block* b = find_block(block);
    if (!b)
        return nullptr;
    ++b->locks;
    return b->data;
}

// TRUE means locks remain. FALSE covers the last lock let go as well as an unknown or unlocked
// block.
BOOL GlobalUnlock(HGLOBAL block)
{
    std::lock_guard<std::mutex> guard(table().lock);
    Block* b = find_block(block);
    if (!b || b->locks == 0)
        return FALSE;
    return --b->locks > 0 ? TRUE : FALSE;
}

std::size_t GlobalSize(HGLOBAL block)
{
    std::lock_guard<std::mutex> guard(table().lock);
    Block* b = find_block(block);
    return b ? b->size : 0;
}

// Null means success; an unknown handle is handed back unchanged.
HGLOBAL GlobalFree(HGLOBAL block)
{
    std::lock_guard<std::mutex> guard(table().lock);
    auto& blocks = table().blocks;
    auto it = blocks.find(reinterpret_cast<std::uintptr_t>(block));
    if (it == blocks.end())
        return block;
    std::free(it->second.data);
    blocks.erase(it);
    return nullptr;
}

namespace global_memory {

std::size_t system_calls()
{
    std::lock_guard<std::mutex> guard(table().lock);
    return table().calls;
}

void set_test_limit(std::size_t bytes)
{
    std::lock_guard<std::mutex> guard(table().lock);
    table().fail_above = bytes;
}

}  // namespace global_memory

// Computes a * b / c in 64 bits, where the product of two ints fits. MulDiv(5, 1, 2) has quotient
// 2 and remainder 1; twice 1 reaches 2, so it gives 3, and MulDiv(-5, 1, 2) gives -3. A zero
// divisor or a result outside int gives -1, which can also be a true result.
int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    long long product = static_cast<long long>(a) * b;
    long long q = product / c;
    long long r = product % c;
    // Round half away from zero.
    if (2 * std::llabs(r) >= std::llabs(static_cast<long long>(c)))
        q += ((product < 0) != (c < 0)) ? -1 : 1;
    if (q > std::numeric_limits<int>::max() || q < std::numeric_limits<int>::min())
        return -1;
    return static_cast<int>(q);
}

BOOL OpenClipboard(HWND)
{
    ClipboardState& c = clip();
    if (c.open)
        return FALSE;
    c.open = true;
    c.changed = false;
    return TRUE;
}

BOOL EmptyClipboard()
{
    ClipboardState& c = clip();
    if (!c.open)
        return FALSE;
    release_clipboard_data();
    // Emptying counts as a change, so the publisher hears of it even when nothing is set
    // afterwards.
    c.changed = true;
    return TRUE;
}

// On success the clipboard owns the handle and releases it later; on null the caller still does.
HANDLE SetClipboardData(UINT format, HANDLE data)
{
    ClipboardState& c = clip();
    if (!c.open || !data)
        return nullptr;
    if (format == CF_TEXT) {
        std::string text;
        {
            // Scoped so that the lock is released before GlobalFree below takes it again; the
            // mutex is not recursive.
            std::lock_guard<std::mutex> guard(table().lock);
            Block* b = find_block(static_cast<HGLOBAL>(data));
            if (!b)
                return nullptr;
            const char* bytes = reinterpret_cast<const char*>(b->data);
            // Stops at the first zero byte or at the block's end, so text without a terminator is
            // not read past its size.
            text.assign(bytes, strnlen(bytes, b->size));
        }
        // Setting the same handle again must not free it, as it is about to be kept.
        if (c.text_block && c.text_block != data)
            GlobalFree(c.text_block);
        c.text_block = static_cast<HGLOBAL>(data);
        c.contents.text = std::move(text);
        c.contents.has_text = true;
    } else if (format == CF_BITMAP) {
        if (c.contents.bitmap && c.contents.bitmap != data)
            DeleteObject(static_cast<HGDIOBJ>(c.contents.bitmap));
        c.contents.bitmap = data;
    } else {
        return nullptr;
    }
    c.changed = true;
    return data;
}

BOOL CloseClipboard()
{
    ClipboardState& c = clip();
    if (!c.open)
        return FALSE;
    // Closed before the publisher runs, so that it may open the clipboard itself.
    c.open = false;
    if (c.changed && c.publisher)
        c.publisher(c.contents);
    return TRUE;
}

namespace clipboard {

// A reference to the live state: later clipboard calls change what it shows.
const Contents& contents() { return clip().contents; }
void set_publisher(Publisher publisher) { clip().publisher = publisher; }

}  // namespace clipboard
