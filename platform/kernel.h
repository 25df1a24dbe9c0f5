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

HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes);
// A grown block keeps its contents; the new part is not zeroed unless
// GMEM_ZEROINIT is given.
HGLOBAL GlobalReAlloc(HGLOBAL block, std::size_t bytes, UINT flags);
LPVOID GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
std::size_t GlobalSize(HGLOBAL block);
// Returns null on success, the handle when it is not a live block.
HGLOBAL GlobalFree(HGLOBAL block);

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
