#pragma once
// KERNEL32 memory blocks, MulDiv and the clipboard.
#include <string>
#include <vector>

#include "platform/win32.h"

// ---- Global memory blocks: a handle per block, freed with GlobalFree ------
inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GMEM_SHARE = 0x2000;
inline constexpr UINT GMEM_DDESHARE = GMEM_SHARE;
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

// Blocks are zero-filled. A GMEM_FIXED block's handle is its address (as on
// Windows); a GMEM_MOVEABLE block's address comes from GlobalLock. Any
// thread may use these; when memory is short they give null.
HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes);
// A grown block keeps its contents; the new part is not zeroed unless
// GMEM_ZEROINIT is given. A fixed block that must grow moves only with
// GMEM_MOVEABLE, and its new address is the handle returned.
HGLOBAL GlobalReAlloc(HGLOBAL block, std::size_t bytes, UINT flags);
LPVOID GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
std::size_t GlobalSize(HGLOBAL block);
// Returns null on success, the handle when it is not a live block.
HGLOBAL GlobalFree(HGLOBAL block);

namespace global_memory {
// How many times GlobalAlloc and GlobalReAlloc have asked for memory.
std::size_t system_calls();
// For tests: requests above `bytes` find no memory (SIZE_MAX lifts it).
void set_test_limit(std::size_t bytes);
}  // namespace global_memory

// (a * b) / c on the 64-bit product, rounded half away from zero; -1 when
// c is 0 or the result does not fit in 32 bits.
int MulDiv(int a, int b, int c);

// ---- Clipboard -------------------------------------------------------------
inline constexpr UINT CF_TEXT = 1;
inline constexpr UINT CF_BITMAP = 2;

BOOL OpenClipboard(HWND owner);
BOOL EmptyClipboard();
// Takes ownership of the data (a global block for CF_TEXT, a bitmap for
// CF_BITMAP) until the clipboard is emptied.
HANDLE SetClipboardData(UINT format, HANDLE data);
BOOL CloseClipboard();

namespace clipboard {

// What the program put on the clipboard: the text in code page 1252 (for
// CF_TEXT) and whether a bitmap was set. A windowed back end hands these to
// the desktop; the headless one keeps them for tests.
struct Contents {
    std::string text;
    bool has_text = false;
    HANDLE bitmap = nullptr;
};
const Contents& contents();

// Called after CloseClipboard when the contents changed (a back end).
using Publisher = void (*)(const Contents&);
void set_publisher(Publisher publisher);

}  // namespace clipboard
