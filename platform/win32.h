/*
 * Gives the rest of the program the Win32 vocabulary its calls and records are spelled in. Integer
 * types have fixed widths where Linux's own would differ: LONG stays 32 bits although long has 64
 * on a 64-bit build, while WPARAM, LPARAM and LRESULT are as wide as a pointer. Two 16-bit values
 * travel in one integer through the MAKE functions and come apart again through LOWORD and HIWORD.
 * Message box flags are joined with | and read back through their masks.
 */
#pragma once
// Basic types, handles and constants of the Windows programming model that
// the program is written against. Our own declarations: the platform layer
// implements them on Linux. Windowing, GDI and dialogs add their own headers
// (platform/user.h, platform/gdi.h, ...) on top of this one.
#include <cstddef>
#include <cstdint>

// ---- Scalar types ---------------------------------------------------------
using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using INT = int;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using CHAR = char;
using UCHAR = unsigned char;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using DWORD_PTR = std::uintptr_t;
using ATOM = WORD;
using COLORREF = DWORD;
using LPSTR = char*;
using LPCSTR = const char*;
using LPVOID = void*;
using LPCVOID = const void*;
using LPDWORD = DWORD*;

// BOOL is a plain int, so a true answer may be a nonzero value other than 1; compare with FALSE,
// not with TRUE.
inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

// ---- Handles: distinct opaque types ---------------------------------------
#define VANTREL_DECLARE_HANDLE(name) \
    struct name##__;                 \
    using name = name##__*

// Each handle points to its own struct, only declared here, so passing an HDC where an HWND is
// wanted does not compile. Any of them converts to HANDLE, a void*, by itself, but coming back
// takes a cast, as clipboard_png does for its HBITMAP.
VANTREL_DECLARE_HANDLE(HWND);
VANTREL_DECLARE_HANDLE(HINSTANCE);
VANTREL_DECLARE_HANDLE(HMENU);
VANTREL_DECLARE_HANDLE(HDC);
// A type of its own as well: an HPEN or HBITMAP does not become an HGDIOBJ without a cast.
VANTREL_DECLARE_HANDLE(HGDIOBJ);
VANTREL_DECLARE_HANDLE(HBITMAP);
VANTREL_DECLARE_HANDLE(HPEN);
VANTREL_DECLARE_HANDLE(HBRUSH);
VANTREL_DECLARE_HANDLE(HFONT);
VANTREL_DECLARE_HANDLE(HPALETTE);
VANTREL_DECLARE_HANDLE(HRGN);
VANTREL_DECLARE_HANDLE(HICON);
VANTREL_DECLARE_HANDLE(HACCEL);
VANTREL_DECLARE_HANDLE(HMONITOR);
VANTREL_DECLARE_HANDLE(HHOOK);
VANTREL_DECLARE_HANDLE(HMETAFILE);
VANTREL_DECLARE_HANDLE(HENHMETAFILE);
using HCURSOR = HICON;
using HMODULE = HINSTANCE;
using HANDLE = void*;
using HGLOBAL = HANDLE;

// All bits set and so not null: a null check does not catch it. It is const rather than constexpr
// because a cast from integer to pointer is no constant expression.
inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

// ---- Small records --------------------------------------------------------
struct POINT {
    LONG x;
    LONG y;
};
struct SIZE {
    LONG cx;
    LONG cy;
};
// right and bottom lie just outside the area: {10, 10, 20, 30} is 10 wide and 20 high, and right
// <= left means empty, as DirtyRects takes it.
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
struct SYSTEMTIME {
    // The weekday stands between month and day, which a positional initializer has to follow.
    WORD wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};
using LPPOINT = POINT*;
using LPRECT = RECT*;

inline constexpr DWORD MAX_PATH = 260;

// ---- Word packing ---------------------------------------------------------
constexpr WORD LOWORD(std::uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
// Bits 16 to 31 only; a 64-bit value's upper half is dropped. The result is unsigned, so a packed
// -5 comes back as 65531 until it is cast to SHORT.
constexpr WORD HIWORD(std::uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr BYTE LOBYTE(std::uintptr_t v) { return static_cast<BYTE>(v & 0xFF); }
constexpr BYTE HIBYTE(std::uintptr_t v) { return static_cast<BYTE>((v >> 8) & 0xFF); }
constexpr LONG MAKELONG(WORD lo, WORD hi) { return static_cast<LONG>(static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16)); }
// The step through DWORD keeps the upper 32 bits zero: MAKEWPARAM(0, 0x8000) is 0x80000000.
constexpr WPARAM MAKEWPARAM(WORD lo, WORD hi) { return static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(lo, hi))); }
// Sign-extends instead: on a 64-bit build MAKELPARAM(0, 0x8000) is 0xFFFFFFFF80000000. LOWORD and
// HIWORD still return both halves unchanged.
constexpr LPARAM MAKELPARAM(WORD lo, WORD hi) { return static_cast<LPARAM>(MAKELONG(lo, hi)); }
// Red is the lowest byte, so RGB(1, 2, 3) is 0x030201, the reverse of the usual RRGGBB notation.
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) { return static_cast<COLORREF>(r | (g << 8) | (b << 16)); }
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }

// ---- Message boxes (platform/msgbox.h) --------------------------------------
inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_OKCANCEL = 0x1;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
inline constexpr UINT MB_YESNOCANCEL = 0x3;
inline constexpr UINT MB_YESNO = 0x4;
inline constexpr UINT MB_RETRYCANCEL = 0x5;
// The low hex digits are separate fields holding numbers, not single bits: mask first, then
// compare. MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 is 0x124, and the three masks give back 0x4,
// 0x20 and 0x100.
inline constexpr UINT MB_TYPEMASK = 0xF;
inline constexpr UINT MB_ICONHAND = 0x10;
inline constexpr UINT MB_ICONERROR = MB_ICONHAND;
inline constexpr UINT MB_ICONSTOP = MB_ICONHAND;
inline constexpr UINT MB_ICONQUESTION = 0x20;
// Equal to MB_ICONHAND | MB_ICONQUESTION, so testing for either of those bits would also match a
// warning.
inline constexpr UINT MB_ICONEXCLAMATION = 0x30;
inline constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr UINT MB_ICONASTERISK = 0x40;
inline constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
inline constexpr UINT MB_ICONMASK = 0xF0;
inline constexpr UINT MB_DEFBUTTON1 = 0x000;
inline constexpr UINT MB_DEFBUTTON2 = 0x100;
inline constexpr UINT MB_DEFBUTTON3 = 0x200;
inline constexpr UINT MB_DEFMASK = 0xF00;
inline constexpr UINT MB_APPLMODAL = 0x0000;
inline constexpr UINT MB_SYSTEMMODAL = 0x1000;
inline constexpr UINT MB_TASKMODAL = 0x2000;
inline constexpr UINT MB_SETFOREGROUND = 0x10000;
inline constexpr UINT MB_TOPMOST = 0x40000;

// Every answer is nonzero, IDNO and IDCANCEL included, so a result must be compared by name and
// not tested for truth.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// ---- Files (platform/files.h) ---------------------------------------------
inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
inline constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x02;
inline constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x04;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
// Has every attribute bit set, so a test for FILE_ATTRIBUTE_DIRECTORY succeeds on it; compare with
// this value before looking at bits.
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    // The upper 32 bits of the size: high 1 and low 0 make 4 GiB. Widen to ULONGLONG before
    // shifting by 32.
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    // Room for 259 bytes and the terminating null.
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
};
using LPWIN32_FIND_DATAA = WIN32_FIND_DATAA*;

// ---- Errors ----------------------------------------------------------------
inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_NO_MORE_FILES = 18;
inline constexpr DWORD ERROR_ALREADY_EXISTS = 183;
inline constexpr DWORD ERROR_DIR_NOT_EMPTY = 145;

// Read it straight after a call reports failure, since a later call may replace the code.
DWORD GetLastError();
void SetLastError(DWORD code);

// ---- Added for GDI (platform/gdi.h) ------------------------------------------
using ULONG_PTR = std::uintptr_t;
using LPBYTE = BYTE*;

// ---- Resource names and accelerator entries (platform/user.h, platform/menu.h)
inline LPSTR MAKEINTRESOURCEA(WORD id) { return reinterpret_cast<LPSTR>(static_cast<std::uintptr_t>(id)); }
// Tells a number made by MAKEINTRESOURCEA from a real string by its value alone: id 101 becomes
// address 0x65, whose bits above 16 are zero. Such a name must not be dereferenced; null counts as
// a number too.
inline bool IS_INTRESOURCE(LPCSTR name) { return (reinterpret_cast<std::uintptr_t>(name) >> 16) == 0; }

struct ACCEL {
    // The flags add up: Ctrl with a virtual key is FVIRTKEY | FCONTROL, 0x09.
    BYTE fVirt;  // FVIRTKEY, FNOINVERT, FSHIFT, FCONTROL, FALT
    WORD key;
    WORD cmd;
};
using LPACCEL = ACCEL*;
inline constexpr BYTE FVIRTKEY = 0x01;
inline constexpr BYTE FNOINVERT = 0x02;
inline constexpr BYTE FSHIFT = 0x04;
inline constexpr BYTE FCONTROL = 0x08;
inline constexpr BYTE FALT = 0x10;
