/*
 * Gives the code above it the Win32 USER types, constant values and signatures. A class
 * (WNDCLASSA) names a window procedure, CreateWindowExA makes windows of that class, and messages
 * travel as MSG records from the queue through GetMessageA or PeekMessageA to DispatchMessageA,
 * which calls the procedure; what it does not handle goes to DefWindowProcA. Redrawing starts with
 * InvalidateRect and ends in a BeginPaint/EndPaint pair. The user namespace adds nested modal
 * loops described by a ModalLoop, a hook to drive them, and ways to pump, inspect and reset the
 * shared state.
 */
#pragma once
// Windows, the message queue, input, cursors, monitors and system metrics:
// the USER side of the platform layer. The logic is shared by every back
// end; a back end (platform/backend.h) only supplies monitors, input
// events, a clock and the presentation of top-level windows.
//
// Everything runs on one thread. Calls on a null or destroyed window fail
// quietly (0/FALSE) and never crash.
#include <functional>
#include <string>

#include "platform/win32.h"

// ---- Procedures and records ------------------------------------------------
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using HOOKPROC = LRESULT (*)(int, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

// A message as it is taken off the queue. time and pt belong to the moment the message arose, so a
// handler that runs late should use them rather than ask for the present cursor position.
struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
using LPMSG = MSG*;

// What RegisterClassA takes. The procedure serves every window of the class, so data of a single
// window belongs in its extra bytes, GWLP_USERDATA or a property, not in statics of the procedure.
struct WNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    // Counted in bytes but kept as one slot per 4: 12 gives three slots, at offsets 0, 4 and 8.
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    // By Win32 custom this may also be a COLOR_ index plus one cast to a brush: COLOR_WINDOW (5)
    // is passed as 6. The added one keeps COLOR_SCROLLBAR (0) apart from a null brush.
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

// The arguments of CreateWindowExA in exactly the reverse order, from param first to ex_style
// last. So cy stands before cx and y before x: an initializer written in argument order would swap
// them. In Win32 the lParam of WM_NCCREATE and WM_CREATE points to one.
struct CREATESTRUCTA {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};
using LPCREATESTRUCTA = CREATESTRUCTA*;

// Filled by BeginPaint and to be handed unchanged to EndPaint. Drawing can be limited to rcPaint.
struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};

// Carries the arguments of a SetWindowPos call. In WM_WINDOWPOSCHANGING a handler may still alter
// them; in WM_WINDOWPOSCHANGED they are settled. A field whose SWP_NO flag is set in flags holds
// no value to rely on.
struct WINDOWPOS {
    HWND hwnd;
    // May be one of the HWND_TOP group of markers instead of a window.
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    UINT flags;
};

// Limits a window can change while it handles WM_GETMINMAXINFO. The points are sizes, x the width
// and y the height, except ptMaxPosition, which is a place.
struct MINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};

// rcNormalPosition keeps the restored rectangle even while the window is minimized or maximized,
// which makes it the one to save between runs; GetWindowRect would give the present one.
struct WINDOWPLACEMENT {
    UINT length;
    UINT flags;
    UINT showCmd;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition;
};

struct MONITORINFO {
    // Win32 callers set this to sizeof(MONITORINFO) before GetMonitorInfoA.
    DWORD cbSize;
    RECT rcMonitor;
    RECT rcWork;
    DWORD dwFlags;
};
using LPMONITORINFO = MONITORINFO*;

// A request for one WM_MOUSELEAVE or WM_MOUSEHOVER. In Win32 the tracking ends when the message is
// made, so a window that wants the next one has to ask again.
struct TRACKMOUSEEVENT {
    DWORD cbSize;
    DWORD dwFlags;
    HWND hwndTrack;
    DWORD dwHoverTime;
};

struct OSVERSIONINFOA {
    // Win32 callers set this to the size of the structure before GetVersionExA.
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
};

// ---- Window messages ---------------------------------------------------------
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_ENABLE = 0x000A;
inline constexpr UINT WM_SETREDRAW = 0x000B;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_GETTEXTLENGTH = 0x000E;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
// Belongs to no window: it ends the loop that takes it. A modal loop that meets it posts it again,
// so that the loops around it end too.
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_SYSCOLORCHANGE = 0x0015;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_ACTIVATEAPP = 0x001C;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_MOUSEACTIVATE = 0x0021;
inline constexpr UINT WM_GETMINMAXINFO = 0x0024;
inline constexpr UINT WM_NEXTDLGCTL = 0x0028;
inline constexpr UINT WM_DRAWITEM = 0x002B;
inline constexpr UINT WM_MEASUREITEM = 0x002C;
inline constexpr UINT WM_SETFONT = 0x0030;
inline constexpr UINT WM_GETFONT = 0x0031;
inline constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
inline constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
inline constexpr UINT WM_NOTIFY = 0x004E;
inline constexpr UINT WM_HELP = 0x0053;
// Numeric order is not the order of arrival: in Win32 this comes before WM_CREATE (0x0001), and
// WM_NCDESTROY comes after WM_DESTROY as a window's last message, the place to free its data.
inline constexpr UINT WM_NCCREATE = 0x0081;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_NCCALCSIZE = 0x0083;
inline constexpr UINT WM_NCHITTEST = 0x0084;
inline constexpr UINT WM_NCPAINT = 0x0085;
inline constexpr UINT WM_NCACTIVATE = 0x0086;
inline constexpr UINT WM_GETDLGCODE = 0x0087;
// The frame's mouse messages are the client ones less 0x160: WM_LBUTTONDOWN 0x0201 - 0x160 =
// 0x00A1. They carry a hit test code in wParam and screen coordinates in lParam.
inline constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
inline constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
inline constexpr UINT WM_NCLBUTTONUP = 0x00A2;
inline constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
inline constexpr UINT WM_NCRBUTTONDOWN = 0x00A4;
inline constexpr UINT WM_NCRBUTTONUP = 0x00A5;
inline constexpr UINT WM_NCRBUTTONDBLCLK = 0x00A6;
inline constexpr UINT WM_NCMBUTTONDOWN = 0x00A7;
inline constexpr UINT WM_NCMBUTTONUP = 0x00A8;
inline constexpr UINT WM_NCMBUTTONDBLCLK = 0x00A9;
// The lower bound of a filter range, equal to WM_KEYDOWN: the two cannot both be cases of one
// switch. WM_KEYFIRST to WM_KEYLAST as first and last asks for 0x0100 to 0x0109.
inline constexpr UINT WM_KEYFIRST = 0x0100;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_DEADCHAR = 0x0103;
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_SYSCHAR = 0x0106;
inline constexpr UINT WM_KEYLAST = 0x0109;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_HSCROLL = 0x0114;
inline constexpr UINT WM_VSCROLL = 0x0115;
inline constexpr UINT WM_INITMENU = 0x0116;
inline constexpr UINT WM_INITMENUPOPUP = 0x0117;
inline constexpr UINT WM_MENUSELECT = 0x011F;
inline constexpr UINT WM_MENUCHAR = 0x0120;
inline constexpr UINT WM_ENTERIDLE = 0x0121;
// The lower bound of the client mouse range, equal to WM_MOUSEMOVE. The range ends with the wheel
// at 0x020A; the frame's messages at 0x00A0 to 0x00A9 lie outside and need a range of their own.
inline constexpr UINT WM_MOUSEFIRST = 0x0200;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
inline constexpr UINT WM_MBUTTONDOWN = 0x0207;
inline constexpr UINT WM_MBUTTONUP = 0x0208;
inline constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;
inline constexpr UINT WM_MOUSELAST = 0x020A;
inline constexpr UINT WM_PARENTNOTIFY = 0x0210;
inline constexpr UINT WM_ENTERMENULOOP = 0x0211;
inline constexpr UINT WM_EXITMENULOOP = 0x0212;
inline constexpr UINT WM_SIZING = 0x0214;
inline constexpr UINT WM_CAPTURECHANGED = 0x0215;
inline constexpr UINT WM_MOVING = 0x0216;
inline constexpr UINT WM_ENTERSIZEMOVE = 0x0231;
inline constexpr UINT WM_EXITSIZEMOVE = 0x0232;
inline constexpr UINT WM_MOUSEHOVER = 0x02A1;
inline constexpr UINT WM_MOUSELEAVE = 0x02A3;
inline constexpr UINT WM_QUERYNEWPALETTE = 0x030F;
// From here up to 0x7FFF a number has a meaning only for the window class that defines it: the
// same value sent to another class may do something else.
inline constexpr UINT WM_USER = 0x0400;
// The application's own messages start here, clear of those that classes define from WM_USER on.
inline constexpr UINT WM_APP = 0x8000;

// WM_ACTIVATE
inline constexpr WORD WA_INACTIVE = 0;
// The state is the low word of wParam, while the high word tells whether the window is minimized:
// take the low word before comparing.
inline constexpr WORD WA_ACTIVE = 1;
inline constexpr WORD WA_CLICKACTIVE = 2;
// WM_SIZE
inline constexpr WPARAM SIZE_RESTORED = 0;
inline constexpr WPARAM SIZE_MINIMIZED = 1;
inline constexpr WPARAM SIZE_MAXIMIZED = 2;
// WM_SIZING edges
inline constexpr WPARAM WMSZ_LEFT = 1;
inline constexpr WPARAM WMSZ_RIGHT = 2;
inline constexpr WPARAM WMSZ_TOP = 3;
inline constexpr WPARAM WMSZ_TOPLEFT = 4;
inline constexpr WPARAM WMSZ_TOPRIGHT = 5;
inline constexpr WPARAM WMSZ_BOTTOM = 6;
inline constexpr WPARAM WMSZ_BOTTOMLEFT = 7;
inline constexpr WPARAM WMSZ_BOTTOMRIGHT = 8;
// WM_MOUSEACTIVATE results
inline constexpr LRESULT MA_ACTIVATE = 1;
// The EAT results also drop the click that caused the activation, so it does not press what lies
// under the cursor.
inline constexpr LRESULT MA_ACTIVATEANDEAT = 2;
inline constexpr LRESULT MA_NOACTIVATE = 3;
inline constexpr LRESULT MA_NOACTIVATEANDEAT = 4;
// WM_NCHITTEST results
inline constexpr LRESULT HTERROR = -2;
// This and HTERROR are negative, so results must be kept in a signed type.
inline constexpr LRESULT HTTRANSPARENT = -1;
inline constexpr LRESULT HTNOWHERE = 0;
inline constexpr LRESULT HTCLIENT = 1;
inline constexpr LRESULT HTCAPTION = 2;
inline constexpr LRESULT HTSYSMENU = 3;
inline constexpr LRESULT HTMENU = 5;
inline constexpr LRESULT HTHSCROLL = 6;
inline constexpr LRESULT HTVSCROLL = 7;
inline constexpr LRESULT HTMINBUTTON = 8;
inline constexpr LRESULT HTMAXBUTTON = 9;
// The eight edge and corner codes follow the order of the WMSZ_ values, 9 higher: HTLEFT 10 - 9 =
// WMSZ_LEFT 1, HTBOTTOMRIGHT 17 - 9 = WMSZ_BOTTOMRIGHT 8. Keep both lists in step.
inline constexpr LRESULT HTLEFT = 10;
inline constexpr LRESULT HTRIGHT = 11;
inline constexpr LRESULT HTTOP = 12;
inline constexpr LRESULT HTTOPLEFT = 13;
inline constexpr LRESULT HTTOPRIGHT = 14;
inline constexpr LRESULT HTBOTTOM = 15;
inline constexpr LRESULT HTBOTTOMLEFT = 16;
inline constexpr LRESULT HTBOTTOMRIGHT = 17;
inline constexpr LRESULT HTBORDER = 18;
inline constexpr LRESULT HTCLOSE = 20;
// WM_SYSCOMMAND
inline constexpr WPARAM SC_SIZE = 0xF000;
// Win32 uses the low four bits of wParam for itself, so mask before comparing: 0xF012 & 0xFFF0 =
// SC_MOVE. The codes here leave those bits zero.
inline constexpr WPARAM SC_MOVE = 0xF010;
inline constexpr WPARAM SC_MINIMIZE = 0xF020;
inline constexpr WPARAM SC_MAXIMIZE = 0xF030;
inline constexpr WPARAM SC_CLOSE = 0xF060;
inline constexpr WPARAM SC_KEYMENU = 0xF100;
inline constexpr WPARAM SC_RESTORE = 0xF120;
// WM_ENTERIDLE and message filters
inline constexpr WPARAM MSGF_DIALOGBOX = 0;
inline constexpr WPARAM MSGF_MESSAGEBOX = 1;
inline constexpr WPARAM MSGF_MENU = 2;

// ---- Styles ------------------------------------------------------------------
inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
// The top bit: in a 32-bit signed LONG, such as the style of CREATESTRUCTA, a popup's style is
// negative. Test the bit, not the sign or size of the value.
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_MINIMIZE = 0x20000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
inline constexpr DWORD WS_MAXIMIZE = 0x01000000;
// Two bits, WS_BORDER and WS_DLGFRAME together. A caption is there only when (style & WS_CAPTION)
// == WS_CAPTION; a test for non-zero also holds for a window with just a border.
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_DLGFRAME = 0x00400000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_HSCROLL = 0x00100000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
// The same bit as WS_GROUP, as WS_MAXIMIZEBOX is the same as WS_TABSTOP. Which is meant depends on
// the window: box buttons need a caption with a system menu, group and tab stop are for controls
// in a dialog.
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
// Comes to 0x00CF0000. WS_OVERLAPPED adds no bit, so it cannot be tested with a mask: it is the
// absence of WS_POPUP and WS_CHILD.
inline constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
// Comes to 0x80880000: a border but no caption, since WS_DLGFRAME is not in it.
inline constexpr DWORD WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU;
inline constexpr DWORD WS_EX_TOPMOST = 0x00000008;
inline constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
inline constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
inline constexpr DWORD DS_CONTEXTHELP = 0x2000;

inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;
inline constexpr UINT CS_DBLCLKS = 0x0008;
inline constexpr UINT CS_OWNDC = 0x0020;
inline constexpr UINT CS_NOCLOSE = 0x0200;
inline constexpr UINT CS_SAVEBITS = 0x0800;

// The lowest int, -2147483648, a value no real position or size takes. Code that adds to or
// compares coordinates must look for it first.
inline constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

// Window and class longs. Window extra bytes are kept in pointer-sized
// slots, one per 4 bytes of cbWndExtra: offsets 0 and 4 of an 8-byte
// extra area are two slots, each holding a whole pointer.
inline constexpr int GWLP_WNDPROC = -4;
// The names without P are the same numbers. The function called, not the index, decides how wide a
// value is carried.
inline constexpr int GWL_WNDPROC = GWLP_WNDPROC;
inline constexpr int GWLP_HINSTANCE = -6;
inline constexpr int GWLP_HWNDPARENT = -8;
inline constexpr int GWLP_ID = -12;
inline constexpr int GWL_ID = GWLP_ID;
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;
// The fixed longs have negative indexes, so they never meet the extra bytes, which start at 0.
inline constexpr int GWLP_USERDATA = -21;
inline constexpr int GWL_USERDATA = GWLP_USERDATA;
// The dialog slots step by 4 although each holds a whole pointer: offsets 0, 4 and 8 are slots 0,
// 1 and 2. Use the names, not offsets worked out from the size of a pointer.
inline constexpr int DWLP_MSGRESULT = 0;
inline constexpr int DWL_MSGRESULT = DWLP_MSGRESULT;
inline constexpr int DWLP_DLGPROC = 4;
inline constexpr int DWL_DLGPROC = DWLP_DLGPROC;
inline constexpr int DWLP_USER = 8;
inline constexpr int DWL_USER = DWLP_USER;
// A window class of one's own for a dialog needs at least this many extra bytes, and puts its own
// data after them.
inline constexpr int DLGWINDOWEXTRA = 30;

// Class indexes overlap those of windows: -8 is also GWLP_HWNDPARENT and -12 also GWLP_ID. The
// compiler cannot tell them apart, so an index given to the wrong function reads another value.
inline constexpr int GCLP_MENUNAME = -8;
inline constexpr int GCLP_HBRBACKGROUND = -10;
inline constexpr int GCLP_HCURSOR = -12;
inline constexpr int GCL_HCURSOR = GCLP_HCURSOR;
inline constexpr int GCLP_HICON = -14;
inline constexpr int GCL_CBWNDEXTRA = -18;
inline constexpr int GCLP_WNDPROC = -24;
inline constexpr int GCL_STYLE = -26;

// ShowWindow
inline constexpr int SW_HIDE = 0;
// Plain numbers to choose one from, not flags to combine. Some have two names: 1 is SW_SHOWNORMAL
// and SW_NORMAL, 3 is SW_SHOWMAXIMIZED and SW_MAXIMIZE.
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_NORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_MAXIMIZE = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWMINNOACTIVE = 7;
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_RESTORE = 9;
inline constexpr int SW_SHOWDEFAULT = 10;

// SetWindowPos
inline constexpr UINT SWP_NOSIZE = 0x0001;
// The NO flags switch parts of the call off; with flags 0 it moves, sizes, reorders and activates.
// To change the order only, pass SWP_NOMOVE | SWP_NOSIZE (0x0003), and its coordinates are
// ignored.
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOREDRAW = 0x0008;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_FRAMECHANGED = 0x0020;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;
inline constexpr UINT SWP_NOOWNERZORDER = 0x0200;
// Null, so a null insert_after means "to the top", not "leave the order": that takes SWP_NOZORDER.
inline const HWND HWND_TOP = nullptr;
inline const HWND HWND_BOTTOM = reinterpret_cast<HWND>(1);
// This, HWND_BOTTOM and HWND_NOTOPMOST are markers for insert_after, not windows, and must not be
// used as pointers.
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(-1);
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(-2);

// ---- Queue ---------------------------------------------------------------------
inline constexpr UINT PM_NOREMOVE = 0x0000;
// Takes the message off the queue. Without it (PM_NOREMOVE is 0) the message stays, and a loop
// that only peeks would meet the same one again.
inline constexpr UINT PM_REMOVE = 0x0001;
inline constexpr UINT PM_NOYIELD = 0x0002;
inline constexpr UINT QS_KEY = 0x0001;
inline constexpr UINT QS_MOUSEMOVE = 0x0002;
inline constexpr UINT QS_MOUSEBUTTON = 0x0004;
inline constexpr UINT QS_POSTMESSAGE = 0x0008;
inline constexpr UINT QS_TIMER = 0x0010;
inline constexpr UINT QS_PAINT = 0x0020;
inline constexpr UINT QS_SENDMESSAGE = 0x0040;
inline constexpr UINT QS_MOUSE = QS_MOUSEMOVE | QS_MOUSEBUTTON;
// Comes to 0x0007: keys, moves and buttons.
inline constexpr UINT QS_INPUT = QS_MOUSE | QS_KEY;
// Wider than the flags above, which together make 0x007F.
inline constexpr UINT QS_ALLINPUT = 0x00FF;

// ---- Input -------------------------------------------------------------------
inline constexpr WPARAM MK_LBUTTON = 0x0001;
// The MK_ bits arrive in wParam of the client mouse messages. None stands for Alt, which has to be
// asked with GetKeyState(VK_MENU).
inline constexpr WPARAM MK_RBUTTON = 0x0002;
inline constexpr WPARAM MK_SHIFT = 0x0004;
inline constexpr WPARAM MK_CONTROL = 0x0008;
inline constexpr WPARAM MK_MBUTTON = 0x0010;
// One notch of the wheel. The distance is the signed high word of wParam and may be smaller on
// fine wheels, so keep the remainder: four steps of 30 make one notch.
inline constexpr int WHEEL_DELTA = 120;

// Letters and digits need no names here: their key codes are the upper-case ASCII values, 'A'
// being 0x41.
inline constexpr int VK_LBUTTON = 0x01;
inline constexpr int VK_RBUTTON = 0x02;
inline constexpr int VK_CANCEL = 0x03;
inline constexpr int VK_MBUTTON = 0x04;
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_CLEAR = 0x0C;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
// The Alt key.
inline constexpr int VK_MENU = 0x12;
inline constexpr int VK_PAUSE = 0x13;
inline constexpr int VK_CAPITAL = 0x14;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
inline constexpr int VK_PRIOR = 0x21;
inline constexpr int VK_NEXT = 0x22;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_INSERT = 0x2D;
inline constexpr int VK_DELETE = 0x2E;
inline constexpr int VK_HELP = 0x2F;
// Keypad digit n is 0x60 + n. These codes come while Num Lock is on; without it the same keys give
// VK_HOME, VK_LEFT and the like.
inline constexpr int VK_NUMPAD0 = 0x60;
inline constexpr int VK_NUMPAD1 = 0x61;
inline constexpr int VK_NUMPAD2 = 0x62;
inline constexpr int VK_NUMPAD3 = 0x63;
inline constexpr int VK_NUMPAD4 = 0x64;
inline constexpr int VK_NUMPAD6 = 0x66;
inline constexpr int VK_NUMPAD7 = 0x67;
inline constexpr int VK_NUMPAD8 = 0x68;
inline constexpr int VK_NUMPAD9 = 0x69;
inline constexpr int VK_MULTIPLY = 0x6A;
inline constexpr int VK_ADD = 0x6B;
inline constexpr int VK_SEPARATOR = 0x6C;
inline constexpr int VK_SUBTRACT = 0x6D;
inline constexpr int VK_DECIMAL = 0x6E;
inline constexpr int VK_DIVIDE = 0x6F;
// Function key n is 0x6F + n: F12 is 0x6F + 12 = 0x7B, so a range test covers them all.
inline constexpr int VK_F1 = 0x70;
inline constexpr int VK_F2 = 0x71;
inline constexpr int VK_F3 = 0x72;
inline constexpr int VK_F4 = 0x73;
inline constexpr int VK_F5 = 0x74;
inline constexpr int VK_F6 = 0x75;
inline constexpr int VK_F7 = 0x76;
inline constexpr int VK_F8 = 0x77;
inline constexpr int VK_F9 = 0x78;
inline constexpr int VK_F10 = 0x79;
inline constexpr int VK_F11 = 0x7A;
inline constexpr int VK_F12 = 0x7B;
inline constexpr int VK_NUMLOCK = 0x90;
inline constexpr int VK_SCROLL = 0x91;
// The codes for one side are for GetKeyState and GetAsyncKeyState; key messages carry the common
// VK_SHIFT, VK_CONTROL or VK_MENU.
inline constexpr int VK_LSHIFT = 0xA0;
inline constexpr int VK_RSHIFT = 0xA1;
inline constexpr int VK_LCONTROL = 0xA2;
inline constexpr int VK_RCONTROL = 0xA3;
inline constexpr int VK_LMENU = 0xA4;
inline constexpr int VK_RMENU = 0xA5;
// The characters beside these codes are those of a US keyboard; other layouts put others on the
// keys. Take typed text from WM_CHAR, not from these.
inline constexpr int VK_OEM_1 = 0xBA;       // ;:
inline constexpr int VK_OEM_PLUS = 0xBB;    // =+
inline constexpr int VK_OEM_COMMA = 0xBC;   // ,<
inline constexpr int VK_OEM_MINUS = 0xBD;   // -_
inline constexpr int VK_OEM_PERIOD = 0xBE;  // .>
inline constexpr int VK_OEM_2 = 0xBF;       // /?
inline constexpr int VK_OEM_3 = 0xC0;       // `~
inline constexpr int VK_OEM_4 = 0xDB;       // [{
inline constexpr int VK_OEM_5 = 0xDC;       // \|
inline constexpr int VK_OEM_6 = 0xDD;       // ]}
inline constexpr int VK_OEM_7 = 0xDE;       // '"

// Keyboard hook
inline constexpr int WH_KEYBOARD = 2;
inline constexpr int HC_ACTION = 0;
// The key was only peeked at and is still queued, so the hook may be called for it again: act on
// HC_ACTION alone where an action must happen once.
inline constexpr int HC_NOREMOVE = 3;

// _TrackMouseEvent
inline constexpr DWORD TME_HOVER = 0x00000001;
inline constexpr DWORD TME_LEAVE = 0x00000002;
inline constexpr DWORD TME_QUERY = 0x40000000;
// Combined with the tracking to end, as in TME_CANCEL | TME_LEAVE.
inline constexpr DWORD TME_CANCEL = 0x80000000;
inline constexpr DWORD HOVER_DEFAULT = 0xFFFFFFFF;

// System cursors and icons (resource ids)
inline constexpr WORD OCR_ARROW = 32512;
// The pointers of this group hold a resource number, not the address of a text: they must not be
// read or printed as a string. user::cursor_name writes this one as "#32512".
inline const LPCSTR IDC_ARROW = MAKEINTRESOURCEA(32512);
inline const LPCSTR IDC_IBEAM = MAKEINTRESOURCEA(32513);
inline const LPCSTR IDC_WAIT = MAKEINTRESOURCEA(32514);
inline const LPCSTR IDC_CROSS = MAKEINTRESOURCEA(32515);
inline const LPCSTR IDC_UPARROW = MAKEINTRESOURCEA(32516);
inline const LPCSTR IDC_SIZENWSE = MAKEINTRESOURCEA(32642);
inline const LPCSTR IDC_SIZENESW = MAKEINTRESOURCEA(32643);
inline const LPCSTR IDC_SIZEWE = MAKEINTRESOURCEA(32644);
inline const LPCSTR IDC_SIZENS = MAKEINTRESOURCEA(32645);
inline const LPCSTR IDC_SIZEALL = MAKEINTRESOURCEA(32646);
inline const LPCSTR IDC_NO = MAKEINTRESOURCEA(32648);
inline const LPCSTR IDC_HAND = MAKEINTRESOURCEA(32649);
inline const LPCSTR IDC_APPSTARTING = MAKEINTRESOURCEA(32650);
// The same number as IDC_ARROW; only the function it is given to, LoadIconA or LoadCursorA, tells
// which is meant.
inline const LPCSTR IDI_APPLICATION = MAKEINTRESOURCEA(32512);

// ---- Monitors, metrics, colours ------------------------------------------------
inline constexpr DWORD MONITOR_DEFAULTTONULL = 0;
// These choose the answer for a place outside every monitor. With MONITOR_DEFAULTTONULL it can be
// null, so that result needs a test; the other two name a monitor to fall back on.
inline constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
inline constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;
inline constexpr DWORD MONITORINFOF_PRIMARY = 1;
inline constexpr UINT SPI_GETWORKAREA = 0x0030;

inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CYHSCROLL = 3;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXBORDER = 5;
inline constexpr int SM_CYBORDER = 6;
inline constexpr int SM_CXDLGFRAME = 7;
inline constexpr int SM_CYDLGFRAME = 8;
inline constexpr int SM_CXFIXEDFRAME = SM_CXDLGFRAME;
inline constexpr int SM_CYFIXEDFRAME = SM_CYDLGFRAME;
inline constexpr int SM_CYVTHUMB = 9;
inline constexpr int SM_CXHTHUMB = 10;
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
inline constexpr int SM_CXCURSOR = 13;
inline constexpr int SM_CYCURSOR = 14;
inline constexpr int SM_CYMENU = 15;
inline constexpr int SM_CXFULLSCREEN = 16;
inline constexpr int SM_CYFULLSCREEN = 17;
inline constexpr int SM_CYVSCROLL = 20;
inline constexpr int SM_CXHSCROLL = 21;
inline constexpr int SM_CXMIN = 28;
inline constexpr int SM_CYMIN = 29;
inline constexpr int SM_CXSIZE = 30;
inline constexpr int SM_CYSIZE = 31;
inline constexpr int SM_CXFRAME = 32;
inline constexpr int SM_CYFRAME = 33;
inline constexpr int SM_CXSIZEFRAME = SM_CXFRAME;
inline constexpr int SM_CYSIZEFRAME = SM_CYFRAME;
inline constexpr int SM_CXDOUBLECLK = 36;
inline constexpr int SM_CYDOUBLECLK = 37;
inline constexpr int SM_CXEDGE = 45;
inline constexpr int SM_CYEDGE = 46;
inline constexpr int SM_CXSMICON = 49;
inline constexpr int SM_CYSMICON = 50;
inline constexpr int SM_CXMAXIMIZED = 61;
inline constexpr int SM_CYMAXIMIZED = 62;
// The left edge of all monitors together, negative when one stands left of the primary: with a
// 1920 wide monitor there it is -1920. A saved position is therefore not wrong just because it is
// below zero.
inline constexpr int SM_XVIRTUALSCREEN = 76;
inline constexpr int SM_YVIRTUALSCREEN = 77;
inline constexpr int SM_CXVIRTUALSCREEN = 78;
inline constexpr int SM_CYVIRTUALSCREEN = 79;
inline constexpr int SM_CMONITORS = 80;

inline constexpr int COLOR_SCROLLBAR = 0;
inline constexpr int COLOR_BACKGROUND = 1;
inline constexpr int COLOR_ACTIVECAPTION = 2;
inline constexpr int COLOR_INACTIVECAPTION = 3;
inline constexpr int COLOR_MENU = 4;
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWFRAME = 6;
inline constexpr int COLOR_MENUTEXT = 7;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_CAPTIONTEXT = 9;
inline constexpr int COLOR_ACTIVEBORDER = 10;
inline constexpr int COLOR_INACTIVEBORDER = 11;
inline constexpr int COLOR_APPWORKSPACE = 12;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_HIGHLIGHTTEXT = 14;
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_GRAYTEXT = 17;
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
inline constexpr int COLOR_BTNHIGHLIGHT = 20;
inline constexpr int COLOR_3DDKSHADOW = 21;
inline constexpr int COLOR_3DLIGHT = 22;
inline constexpr int COLOR_INFOTEXT = 23;
inline constexpr int COLOR_INFOBK = 24;

inline constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

// ---- Classes and windows -------------------------------------------------------
ATOM RegisterClassA(const WNDCLASSA* wc);
BOOL UnregisterClassA(LPCSTR class_name, HINSTANCE instance);
BOOL GetClassInfoA(HINSTANCE instance, LPCSTR class_name, WNDCLASSA* wc);
int GetClassNameA(HWND hwnd, LPSTR buffer, int size);
// The pointer-wide form, needed for procedures, cursors, icons and brushes; GetClassLongA carries
// a DWORD and suits GCL_STYLE and GCL_CBWNDEXTRA.
ULONG_PTR GetClassLongPtrA(HWND hwnd, int index);
ULONG_PTR SetClassLongPtrA(HWND hwnd, int index, LONG_PTR value);
DWORD GetClassLongA(HWND hwnd, int index);
DWORD SetClassLongA(HWND hwnd, int index, LONG value);

// In Win32 the procedure already runs during this call, with WM_NCCREATE and WM_CREATE, so the
// variable that is to receive the handle is not set yet. param reaches the procedure as
// lpCreateParams. menu_or_id is the control id for a WS_CHILD window, the number GetDlgItem looks
// for, and a menu otherwise.
HWND CreateWindowExA(DWORD ex_style, LPCSTR class_name, LPCSTR title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu_or_id, HINSTANCE instance,
                     LPVOID param);
// Forwards with no extended style.
inline HWND CreateWindowA(LPCSTR class_name, LPCSTR title, DWORD style, int x, int y, int width,
                          int height, HWND parent, HMENU menu_or_id, HINSTANCE instance, LPVOID param)
{
    return CreateWindowExA(0, class_name, title, style, x, y, width, height, parent, menu_or_id,
                           instance, param);
}
BOOL DestroyWindow(HWND hwnd);
LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
// For a procedure put in place of another: keep the old one that SetWindowLongPtrA returns and
// pass it the messages not handled, or the window loses its former behaviour.
LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

// Takes the fixed GWLP_ indexes or an offset into the extra bytes. Pointers must go through this
// pair: the LONG of GetWindowLongA and SetWindowLongA may cut them short.
LONG_PTR GetWindowLongPtrA(HWND hwnd, int index);
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value);
LONG GetWindowLongA(HWND hwnd, int index);
LONG SetWindowLongA(HWND hwnd, int index, LONG value);
BOOL SetPropA(HWND hwnd, LPCSTR name, HANDLE value);
HANDLE GetPropA(HWND hwnd, LPCSTR name);
// Gives the value back so that its owner can free it; the window holds the handle but does not own
// what it stands for.
HANDLE RemovePropA(HWND hwnd, LPCSTR name);

BOOL IsWindow(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsWindowEnabled(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
BOOL IsChild(HWND parent, HWND hwnd);
BOOL ShowWindow(HWND hwnd, int cmd);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags);
BOOL BringWindowToTop(HWND hwnd);
BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement);
// In screen coordinates, frame included. GetClientRect starts at 0,0 instead, so its right and
// bottom are the client width and height.
BOOL GetWindowRect(HWND hwnd, LPRECT rect);
BOOL GetClientRect(HWND hwnd, LPRECT rect);
// Turns a wanted client rectangle into the window rectangle around it. left and top can become
// negative, so the size to create is right - left by bottom - top, not right by bottom.
BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu);
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD ex_style);
BOOL ClientToScreen(HWND hwnd, LPPOINT point);
BOOL ScreenToClient(HWND hwnd, LPPOINT point);
// A null window stands for the screen. A RECT can be converted as two points with count 2.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);

HWND GetParent(HWND hwnd);
HWND SetParent(HWND hwnd, HWND parent);
HWND GetDesktopWindow();
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND hwnd);
HWND GetWindow(HWND hwnd, UINT cmd);
HWND GetTopWindow(HWND hwnd);
HWND GetAncestor(HWND hwnd, UINT flags);
HWND FindWindowA(LPCSTR class_name, LPCSTR title);
// Takes screen coordinates, while ChildWindowFromPoint takes those of the parent's client area.
HWND WindowFromPoint(POINT pt);
HWND ChildWindowFromPoint(HWND parent, POINT pt);
inline constexpr UINT GW_HWNDFIRST = 0;
inline constexpr UINT GW_HWNDLAST = 1;
inline constexpr UINT GW_HWNDNEXT = 2;
inline constexpr UINT GW_HWNDPREV = 3;
inline constexpr UINT GW_OWNER = 4;
inline constexpr UINT GW_CHILD = 5;
inline constexpr UINT GA_PARENT = 1;
inline constexpr UINT GA_ROOT = 2;
inline constexpr UINT GA_ROOTOWNER = 3;

BOOL SetWindowTextA(HWND hwnd, LPCSTR text);
// size counts the closing zero, the returned length does not: "abc" into 3 bytes gives "ab" and 2.
// Ask for GetWindowTextLengthA + 1 bytes.
int GetWindowTextA(HWND hwnd, LPSTR buffer, int size);
int GetWindowTextLengthA(HWND hwnd);

HWND GetActiveWindow();
HWND SetActiveWindow(HWND hwnd);
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();
HWND GetFocus();
HWND SetFocus(HWND hwnd);

// Painting. BeginPaint/GetDC hand out a DC drawing on the window's area of
// its top-level surface (see window_dc_for in platform/user_paint.cpp).
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
// Takes an area off what is still to be painted; a WM_PAINT handler that neither does this nor
// calls BeginPaint would be asked to paint again.
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase);
BOOL UpdateWindow(HWND hwnd);
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
// Needed once for each BeginPaint, with the same structure; a DC from GetDC or GetWindowDC goes
// back through ReleaseDC instead.
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
HDC GetWindowDC(HWND hwnd);  // the whole window, frame included
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);

// ---- Messages and the queue ------------------------------------------------------
LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
// Returns before the message is handled, so wparam and lparam must not point to locals of the
// caller; SendMessageA waits for the answer and may carry them.
BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
BOOL PostThreadMessageA(DWORD thread, UINT msg, WPARAM wparam, LPARAM lparam);
void PostQuitMessage(int exit_code);
// Returns 0 for WM_QUIT, which ends the usual loop. first and last both 0 mean no filter.
BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT first, UINT last);
BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT remove);
// Call it before DispatchMessageA: it makes the WM_CHAR messages from key messages, and without it
// no typed characters arrive.
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
BOOL WaitMessage();
DWORD GetQueueStatus(UINT flags);
BOOL GetInputState();
BOOL InSendMessage();
LONG GetMessageTime();
// Two signed 16-bit halves, x low and y high; read unsigned, a place left of the primary monitor
// turns into a large number.
DWORD GetMessagePos();
DWORD GetCurrentThreadId();

// Without proc the timer sends WM_TIMER with its id. With a null window Win32 ignores id and
// returns a new one, which must be kept for KillTimer.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);
// Wraps to 0 after about 49.7 days. Compare by unsigned subtraction: from 0xFFFFFFF0 to 0x10 gives
// 0x20, that is 32 ms, where a plain "greater than" fails.
DWORD GetTickCount();
void Sleep(DWORD ms);

// ---- Input -------------------------------------------------------------------------
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();
// Null lets the cursor roam freely again.
BOOL ClipCursor(const RECT* rect);
BOOL GetClipCursor(LPRECT rect);
BOOL SetCursorPos(int x, int y);
BOOL GetCursorPos(LPPOINT point);
// Negative while the key is down; the lowest bit is the toggle state of keys such as Caps Lock. It
// matches the messages taken so far, whereas GetAsyncKeyState asks for the state now.
SHORT GetKeyState(int vk);
SHORT GetAsyncKeyState(int vk);
UINT GetDoubleClickTime();
BOOL _TrackMouseEvent(TRACKMOUSEEVENT* tme);
inline BOOL TrackMouseEvent(TRACKMOUSEEVENT* tme) { return _TrackMouseEvent(tme); }

HHOOK SetWindowsHookExA(int id, HOOKPROC proc, HINSTANCE instance, DWORD thread);
BOOL UnhookWindowsHookEx(HHOOK hook);
// A hook procedure passes on what it does not consume, and in Win32 every call with a negative
// code, or hooks installed before it miss the key.
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wparam, LPARAM lparam);

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
// Returns the cursor shown before, to be put back after a wait cursor. A later WM_SETCURSOR can
// replace what is set here.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
// Win32 keeps a counter here, not a switch: two calls to hide need two to show.
int ShowCursor(BOOL show);

// ---- Monitors, metrics, system information ---------------------------------------
HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags);
HMONITOR MonitorFromPoint(POINT pt, DWORD flags);
HMONITOR MonitorFromRect(const RECT* rect, DWORD flags);
BOOL GetMonitorInfoA(HMONITOR monitor, LPMONITORINFO info);
// For SPI_GETWORKAREA pv points to the RECT to fill.
BOOL SystemParametersInfoA(UINT action, UINT param, LPVOID pv, UINT win_ini);
int GetSystemMetrics(int index);
DWORD GetSysColor(int index);
BOOL GetVersionExA(OSVERSIONINFOA* info);

// ---- Rectangle helpers -------------------------------------------------------------
BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom);
BOOL SetRectEmpty(LPRECT rect);
BOOL IsRectEmpty(const RECT* rect);
// right and bottom lie outside: the rectangle 0,0,10,10 holds 9,9 but not 10,10.
BOOL PtInRect(const RECT* rect, POINT pt);
BOOL OffsetRect(LPRECT rect, int dx, int dy);
// Moves every edge, so dx 2 widens by 4; negative values shrink.
BOOL InflateRect(LPRECT rect, int dx, int dy);
// FALSE with an empty result when the two do not overlap; sharing just an edge is no overlap.
BOOL IntersectRect(LPRECT out, const RECT* a, const RECT* b);
BOOL UnionRect(LPRECT out, const RECT* a, const RECT* b);
BOOL EqualRect(const RECT* a, const RECT* b);
BOOL CopyRect(LPRECT out, const RECT* in);

// ---- Our own extensions -----------------------------------------------------------
namespace user {

// A modal loop the layer runs (dialog box, property sheet, message box,
// menu tracking, common dialog). Modal loops nest; the innermost one
// filters the messages any pump of the thread dispatches.
enum class ModalKind { Dialog, PropertySheet, MessageBox, Menu, CommonDialog };

// The state of one running modal, shared by reference between the code that starts it,
// run_modal_loop and the hook. It must outlive the run, and a pointer from current_modal must not
// be kept past it. filter and cancel start out empty, and calling an empty std::function throws,
// so test them first.
struct ModalLoop {
    ModalKind kind = ModalKind::Dialog;
    std::string name;     // template name (dialogs), empty otherwise
    std::string caption;  // window caption or box caption
    HWND window = nullptr;  // the modal's own window (dialog, menu window)
    HWND owner = nullptr;   // receives WM_ENTERIDLE
    // Tells the owner in WM_ENTERIDLE what kind of loop is idle; a menu uses MSGF_MENU.
    WPARAM msgf = MSGF_DIALOGBOX;
    // The loop runs until this is true. Setting it does not unwind the code that is running at
    // that moment.
    bool ended = false;
    // What run_modal_loop returns, so it has to be in place when the loop ends. It stays 0 if
    // nobody sets it.
    INT_PTR result = 0;
    // Gives the loop first look at each message it dispatches (dialog
    // keys, menu keys); true when the message was consumed.
    std::function<bool(MSG&)> filter;
    // Ends the modal as its Cancel would (used when a script fails).
    std::function<void()> cancel;
    // Kept for the scripting hook: the data of the loop's kind.
    void* data = nullptr;
};

// Runs loop until loop.ended: dispatches every message of the thread
// (through loop.filter first), keeps timers firing, sends WM_ENTERIDLE to
// the owner each time the queue runs empty, and calls the modal hook once,
// at the first idle moment. Other top-level windows of the thread are
// disabled while it runs. A WM_QUIT ends the loop and is posted again.
// Returns loop.result.
INT_PTR run_modal_loop(ModalLoop& loop);

// Ends a loop from inside (EndDialog, menu choice).
void end_modal(ModalLoop& loop, INT_PTR result);

// The innermost running modal loop, or null.
ModalLoop* current_modal();

// One idle moment of a modal loop: sends its WM_ENTERIDLE.
void modal_idle(ModalLoop& loop);

// The hook every modal loop calls once it is ready (the tests' driver).
using ModalHook = std::function<void(ModalLoop&)>;
// The hook gets the running loop itself, not a copy: it can tell the kind by name, caption and
// data, and finish it through end_modal or cancel. A hook that leaves the loop running is not
// called for it again.
void set_modal_hook(ModalHook hook);

// Takes one message off the queue and dispatches it as the innermost
// modal loop would (or as a plain TranslateMessage/DispatchMessage loop
// with the given filter when there is none). False when the queue is empty.
bool pump_one(const std::function<bool(MSG&)>& outer_filter = {});

// True when any message (sent, posted, input, paint or due timer) waits.
bool queue_has_work();

// The earliest due time of a running timer (virtual milliseconds), or -1.
long long next_timer_due();

// Resets the whole window manager (windows, classes, queue, timers, hooks,
// capture, focus, key state, cursor): the tests run it between tests.
void reset_thread_state();

// Paint bookkeeping kept until the GDI surfaces arrive: how many
// BeginPaint calls a window had, and the last rcPaint.
struct PaintRecord {
    // Counts up over the window's life, so a test compares the values before and after a step.
    int begin_paint_count = 0;
    int erase_count = 0;
    RECT last_paint{};
};
// A copy of the state at the time of the call; ask again after pumping messages.
PaintRecord paint_record(HWND hwnd);

// The name a cursor or icon was loaded by ("#32512" for IDC_ARROW,
// "CURSOR:CROSSCURSOR" for a resource), empty for an unknown handle.
std::string cursor_name(HCURSOR cursor);

// Size of the surface of a top-level window (its window rectangle size).
SIZE surface_size(HWND top);

}  // namespace user
