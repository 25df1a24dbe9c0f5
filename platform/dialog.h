#pragma once
// Dialog boxes and the dialog manager. Templates come from the resources
// (DIALOG / DIALOGEX statements, platform/resource.h) in dialog units; a
// dialog unit is fixed at a quarter of 6 pixels across and an eighth of
// 13 pixels down, whatever font draws the text, so layouts keep their
// proportions on every machine.
//
// A modal dialog runs the layer's modal loop (user::run_modal_loop): the
// tests' driver sees it by its template name or caption.
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/resource.h"
#include "platform/user.h"

using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

// Dialog styles.
inline constexpr DWORD DS_ABSALIGN = 0x0001;
inline constexpr DWORD DS_SYSMODAL = 0x0002;
inline constexpr DWORD DS_3DLOOK = 0x0004;
inline constexpr DWORD DS_FIXEDSYS = 0x0008;
inline constexpr DWORD DS_NOFAILCREATE = 0x0010;
inline constexpr DWORD DS_LOCALEDIT = 0x0020;
inline constexpr DWORD DS_SETFONT = 0x0040;
inline constexpr DWORD DS_MODALFRAME = 0x0080;
inline constexpr DWORD DS_NOIDLEMSG = 0x0100;
inline constexpr DWORD DS_SETFOREGROUND = 0x0200;
inline constexpr DWORD DS_CONTROL = 0x0400;
inline constexpr DWORD DS_CENTER = 0x0800;
inline constexpr DWORD DS_CENTERMOUSE = 0x1000;
inline constexpr DWORD DS_SHELLFONT = 0x0048;
inline constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
inline constexpr DWORD WS_EX_NOPARENTNOTIFY = 0x00000004;
inline constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;
inline constexpr DWORD WS_EX_WINDOWEDGE = 0x00000100;
inline constexpr DWORD WS_EX_STATICEDGE = 0x00020000;
inline constexpr DWORD WS_EX_CONTROLPARENT = 0x00010000;

// WM_GETDLGCODE results.
inline constexpr LRESULT DLGC_WANTARROWS = 0x0001;
inline constexpr LRESULT DLGC_WANTTAB = 0x0002;
inline constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
inline constexpr LRESULT DLGC_WANTMESSAGE = 0x0004;
inline constexpr LRESULT DLGC_HASSETSEL = 0x0008;
inline constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
inline constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
inline constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
inline constexpr LRESULT DLGC_WANTCHARS = 0x0080;
inline constexpr LRESULT DLGC_STATIC = 0x0100;
inline constexpr LRESULT DLGC_BUTTON = 0x2000;

// Dialog messages.
inline constexpr UINT DM_GETDEFID = WM_USER + 0;
inline constexpr UINT DM_SETDEFID = WM_USER + 1;
inline constexpr UINT DM_REPOSITION = WM_USER + 2;
inline constexpr WORD DC_HASDEFID = 0x534B;

// The fixed part of a dialog template as a pre-create callback sees it.
struct DLGTEMPLATE {
    DWORD style;
    DWORD dwExtendedStyle;
    WORD cdit;
    short x;
    short y;
    short cx;
    short cy;
};
using LPCDLGTEMPLATEA = const DLGTEMPLATE*;

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR template_name, HWND owner, DLGPROC proc, LPARAM param);
inline INT_PTR DialogBoxA(HINSTANCE instance, LPCSTR template_name, HWND owner, DLGPROC proc)
{
    return DialogBoxParamA(instance, template_name, owner, proc, 0);
}
HWND CreateDialogParamA(HINSTANCE instance, LPCSTR template_name, HWND parent, DLGPROC proc, LPARAM param);
inline HWND CreateDialogA(HINSTANCE instance, LPCSTR template_name, HWND parent, DLGPROC proc)
{
    return CreateDialogParamA(instance, template_name, parent, proc, 0);
}
BOOL EndDialog(HWND dialog, INT_PTR result);
LRESULT DefDlgProcA(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam);
BOOL IsDialogMessageA(HWND dialog, LPMSG msg);

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL is_signed);
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL is_signed);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL CheckRadioButton(HWND dialog, int first_id, int last_id, int check_id);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT msg, WPARAM wparam, LPARAM lparam);
BOOL MapDialogRect(HWND dialog, LPRECT rect);
LONG GetDialogBaseUnits();
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);

namespace dialog {

using ItemTemplate = rc::DialogItem;
using Template = rc::DialogTemplate;

// The template of a resource name, or null.
const Template* find_template(LPCSTR name);

// Creates a dialog from a template (hidden until the caller shows it);
// modal loops and property sheets build on it.
HWND create_from_template(const Template& tpl, HWND parent, DLGPROC proc, LPARAM param);

// Runs a modal dialog from a template made in code (the layer's own
// boxes); DialogBoxParamA runs resource templates through it.
INT_PTR run_modal(const Template& tpl, HWND owner, DLGPROC proc, LPARAM param);

// Ties a modal loop to a dialog: EndDialog ends it.
void attach_modal_loop(HWND dialog, user::ModalLoop* loop);

// Dialog units to pixels with the fixed base units.
int dlu_x(int dlu);
int dlu_y(int dlu);

// Centres a top-level window on the work area of the monitor of owner (or
// the primary monitor).
void center_on_work_area(HWND hwnd, HWND owner);

// True for a window of the dialog class.
bool is_dialog(HWND hwnd);

// Adds templates from resource text (tests, templates the layer makes);
// they are found before the program's own. Returns the parse errors.
std::vector<std::string> add_templates(std::string_view rc_text, const std::string& file = "added");
void clear_added_templates();

// The names of all dialog templates in the resources.
std::vector<std::string> template_names();

}  // namespace dialog
