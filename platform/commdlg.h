#pragma once
// The common dialogs: open and save file names, colour and font choosers.
// They are the layer's own modal dialogs (classic layouts, run by our
// dialog manager), so the tests' driver meets them by template name
// ("OpenFileDlg", "SaveFileDlg", "ChooseColorDlg", "ChooseFontDlg") or
// caption, and drives their controls by the ids below.
#include "platform/gdi.h"
#include "platform/user.h"

using LPOFNHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);
using LPCCHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);
using LPCFHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

// ---- File names ----------------------------------------------------------
struct OPENFILENAMEA {
    DWORD lStructSize = sizeof(OPENFILENAMEA);
    HWND hwndOwner = nullptr;
    HINSTANCE hInstance = nullptr;
    LPCSTR lpstrFilter = nullptr;  // "Text\0*.TXT;*.DOC\0All\0*.*\0\0"
    LPSTR lpstrCustomFilter = nullptr;
    DWORD nMaxCustFilter = 0;
    DWORD nFilterIndex = 0;  // 1-based; 0 = the first
    LPSTR lpstrFile = nullptr;  // in: initial name (or path); out: the chosen path
    DWORD nMaxFile = 0;
    LPSTR lpstrFileTitle = nullptr;  // out: the name without its directory
    DWORD nMaxFileTitle = 0;
    LPCSTR lpstrInitialDir = nullptr;
    LPCSTR lpstrTitle = nullptr;  // caption; "Open" / "Save As" when null
    DWORD Flags = 0;
    WORD nFileOffset = 0;
    WORD nFileExtension = 0;
    LPCSTR lpstrDefExt = nullptr;  // appended (after a dot) to a name without extension
    LPARAM lCustData = 0;
    LPOFNHOOKPROC lpfnHook = nullptr;  // not supported
    LPCSTR lpTemplateName = nullptr;   // not supported
};
using LPOPENFILENAMEA = OPENFILENAMEA*;

inline constexpr DWORD OFN_READONLY = 0x00000001;
inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
inline constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
inline constexpr DWORD OFN_SHOWHELP = 0x00000010;
inline constexpr DWORD OFN_NOVALIDATE = 0x00000100;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
inline constexpr DWORD OFN_CREATEPROMPT = 0x00002000;
inline constexpr DWORD OFN_NOREADONLYRETURN = 0x00008000;
inline constexpr DWORD OFN_NOTESTFILECREATE = 0x00010000;
inline constexpr DWORD OFN_EXPLORER = 0x00080000;
inline constexpr DWORD OFN_LONGNAMES = 0x00200000;

BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn);
BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn);

// ---- Colours ---------------------------------------------------------------
struct CHOOSECOLORA {
    DWORD lStructSize = sizeof(CHOOSECOLORA);
    HWND hwndOwner = nullptr;
    HWND hInstance = nullptr;
    COLORREF rgbResult = 0;  // in with CC_RGBINIT; out: the chosen colour
    COLORREF* lpCustColors = nullptr;  // 16 colours, in and out
    DWORD Flags = 0;
    LPARAM lCustData = 0;
    LPCCHOOKPROC lpfnHook = nullptr;  // not supported
    LPCSTR lpTemplateName = nullptr;  // not supported
};
using LPCHOOSECOLORA = CHOOSECOLORA*;

inline constexpr DWORD CC_RGBINIT = 0x00000001;
inline constexpr DWORD CC_FULLOPEN = 0x00000002;
inline constexpr DWORD CC_PREVENTFULLOPEN = 0x00000004;
inline constexpr DWORD CC_SHOWHELP = 0x00000008;
inline constexpr DWORD CC_SOLIDCOLOR = 0x00000080;
inline constexpr DWORD CC_ANYCOLOR = 0x00000100;

BOOL ChooseColorA(LPCHOOSECOLORA cc);

// ---- Fonts -----------------------------------------------------------------
struct CHOOSEFONTA {
    DWORD lStructSize = sizeof(CHOOSEFONTA);
    HWND hwndOwner = nullptr;
    HDC hDC = nullptr;  // the printer's, with CF_PRINTERFONTS
    LPLOGFONTA lpLogFont = nullptr;  // in with CF_INITTOLOGFONTSTRUCT; out
    INT iPointSize = 0;  // out: tenths of a point
    DWORD Flags = 0;
    COLORREF rgbColors = 0;
    LPARAM lCustData = 0;
    LPCFHOOKPROC lpfnHook = nullptr;  // not supported
    LPCSTR lpTemplateName = nullptr;  // not supported
    HINSTANCE hInstance = nullptr;
    LPSTR lpszStyle = nullptr;
    WORD nFontType = 0;
    INT nSizeMin = 0;  // with CF_LIMITSIZE
    INT nSizeMax = 0;
};
using LPCHOOSEFONTA = CHOOSEFONTA*;

inline constexpr DWORD CF_SCREENFONTS = 0x00000001;
inline constexpr DWORD CF_PRINTERFONTS = 0x00000002;
inline constexpr DWORD CF_BOTH = CF_SCREENFONTS | CF_PRINTERFONTS;
inline constexpr DWORD CF_SHOWHELP = 0x00000004;
inline constexpr DWORD CF_INITTOLOGFONTSTRUCT = 0x00000040;
inline constexpr DWORD CF_USESTYLE = 0x00000080;
inline constexpr DWORD CF_EFFECTS = 0x00000100;
inline constexpr DWORD CF_ANSIONLY = 0x00000400;
inline constexpr DWORD CF_NOVECTORFONTS = 0x00000800;
inline constexpr DWORD CF_NOSIMULATIONS = 0x00001000;
inline constexpr DWORD CF_LIMITSIZE = 0x00002000;
inline constexpr DWORD CF_FIXEDPITCHONLY = 0x00004000;
inline constexpr DWORD CF_WYSIWYG = 0x00008000;
inline constexpr DWORD CF_FORCEFONTEXIST = 0x00010000;
inline constexpr DWORD CF_SCALABLEONLY = 0x00020000;
inline constexpr DWORD CF_TTONLY = 0x00040000;
inline constexpr DWORD CF_NOSTYLESEL = 0x00100000;
inline constexpr DWORD CF_NOSIZESEL = 0x00200000;

// nFontType bits.
inline constexpr WORD BOLD_FONTTYPE = 0x0100;
inline constexpr WORD ITALIC_FONTTYPE = 0x0200;
inline constexpr WORD REGULAR_FONTTYPE = 0x0400;
inline constexpr WORD SCREEN_FONTTYPE = 0x2000;
inline constexpr WORD PRINTER_FONTTYPE = 0x4000;

BOOL ChooseFontA(LPCHOOSEFONTA cf);

// ---- Errors ----------------------------------------------------------------
// 0 after a Cancel; else why the last common dialog failed.
DWORD CommDlgExtendedError();
inline constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
inline constexpr DWORD CDERR_INITIALIZATION = 0x0002;
inline constexpr DWORD CDERR_NOTEMPLATE = 0x0003;
inline constexpr DWORD CDERR_NOHOOK = 0x000B;
inline constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;
inline constexpr DWORD FNERR_INVALIDFILENAME = 0x3002;
inline constexpr DWORD CFERR_NOFONTS = 0x2001;

// ---- Control ids of the layer's layouts --------------------------------------
namespace cdlg {
// File dialogs.
inline constexpr int kFileName = 1152;   // edit: name or pattern
inline constexpr int kFileList = 1120;   // list: the files matching the filter
inline constexpr int kDirList = 1121;    // list: "[..]" and subdirectories
inline constexpr int kFilterCombo = 1136;
inline constexpr int kDirLabel = 1088;   // static: the current directory
inline constexpr int kReadOnly = 1040;   // check box (hidden with OFN_HIDEREADONLY)
// Colour dialog: basic colours kBasic..kBasic+47, custom kCustom..kCustom+15.
inline constexpr int kBasic = 1000;
inline constexpr int kCustom = 1100;
inline constexpr int kRed = 1200, kGreen = 1201, kBlue = 1202;
inline constexpr int kSample = 1203;
inline constexpr int kAddCustom = 1204;
inline constexpr int kBasicCount = 48;
inline constexpr int kCustomCount = 16;
// Font dialog.
inline constexpr int kFace = 1136;
inline constexpr int kStyle = 1137;
inline constexpr int kSize = 1138;
inline constexpr int kStrikeOut = 1040;
inline constexpr int kUnderline = 1041;
inline constexpr int kFontSample = 1092;

// The 48 basic colours the colour dialog offers, row by row (8 a row).
const COLORREF* basic_colors();
}  // namespace cdlg

// Makes MessageBoxA show its boxes as dialogs of the dialog manager
// (template name "MessageBoxDlg", the box's caption); the windowed back end
// installs it. While the tests' scripting is on, boxes stay scripted.
void msgbox_use_dialogs();
