#include "platform/kernel.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>

#include "platform/gdi.h"

namespace {

struct Block {
    std::vector<unsigned char> bytes;
    int locks = 0;
};

std::map<std::uintptr_t, Block>& blocks()
{
    static std::map<std::uintptr_t, Block> table;
    return table;
}

std::uintptr_t g_next_block = 0x10000;

Block* find_block(HGLOBAL h)
{
    auto it = blocks().find(reinterpret_cast<std::uintptr_t>(h));
    return it == blocks().end() ? nullptr : &it->second;
}

struct ClipboardState {
    bool open = false;
    bool changed = false;
    clipboard::Contents contents;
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
    std::uintptr_t id = g_next_block;
    g_next_block += 0x10;
    Block& b = blocks()[id];
    b.bytes.assign(bytes, 0);  // always zeroed: nothing relies on garbage
    (void)flags;
    return reinterpret_cast<HGLOBAL>(id);
}

HGLOBAL GlobalReAlloc(HGLOBAL block, std::size_t bytes, UINT flags)
{
    Block* b = find_block(block);
    if (!b)
        return nullptr;
    b->bytes.resize(bytes, 0);
    (void)flags;
    return block;
}

LPVOID GlobalLock(HGLOBAL block)
{
    Block* b = find_block(block);
    if (!b)
        return nullptr;
    ++b->locks;
    // A zero-size block still has an address.
    if (b->bytes.empty())
        b->bytes.reserve(1);
    return b->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL block)
{
    Block* b = find_block(block);
    if (!b || b->locks == 0)
        return FALSE;
    return --b->locks > 0 ? TRUE : FALSE;
}

std::size_t GlobalSize(HGLOBAL block)
{
    Block* b = find_block(block);
    return b ? b->bytes.size() : 0;
}

HGLOBAL GlobalFree(HGLOBAL block)
{
    return blocks().erase(reinterpret_cast<std::uintptr_t>(block)) ? nullptr : block;
}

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
    c.changed = true;
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data)
{
    ClipboardState& c = clip();
    if (!c.open || !data)
        return nullptr;
    if (format == CF_TEXT) {
        Block* b = find_block(static_cast<HGLOBAL>(data));
        if (!b)
            return nullptr;
        if (c.text_block && c.text_block != data)
            GlobalFree(c.text_block);
        c.text_block = static_cast<HGLOBAL>(data);
        const char* text = reinterpret_cast<const char*>(b->bytes.data());
        c.contents.text.assign(text, strnlen(text, b->bytes.size()));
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
    c.open = false;
    if (c.changed && c.publisher)
        c.publisher(c.contents);
    return TRUE;
}

namespace clipboard {

const Contents& contents() { return clip().contents; }
void set_publisher(Publisher publisher) { clip().publisher = publisher; }

}  // namespace clipboard
