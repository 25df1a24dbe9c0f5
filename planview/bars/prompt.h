#pragma once
// The prompt line ("VANTREL:CMDLINE", the main window's bottom row), where
// modes say what to do next and long computations show a busy marker; the
// coordinate read-outs ("VANTREL:UPCOORD", "VANTREL:LOWCOORD") at the right
// of the top and bottom rows; and the command-line bar "CmdlineDlg", a
// small modal dialog laid over the prompt line that asks for a typed
// number or a choice among a few words.
#include <string>

#include "platform/win32.h"

// ---- Prompt line ---------------------------------------------------------
inline constexpr int PROMPT_MAX = 100;

// At most 100 characters become the prompt; the prompt line repaints.
void set_prompt(const char* text);
const std::string& prompt_text();
// The saved copy (while the Reference Point mode interrupts a mode); the
// restore repaints.
void prompt_save();
void prompt_restore();

// The busy marker of long loops: begin, one step per unit of work, end.
struct PROMPT_BUSY {
    int busy = 0;
    int marker = 0;  // pixels from the inner left edge, from 1
};
const PROMPT_BUSY& prompt_busy();
void prompt_busy_begin();
void prompt_busy_step();
// A step of a loop whose steps come faster than they can be painted (one
// per scene node): it steps and repaints the marker only when a tenth of a
// second passed since it last did.
void prompt_busy_tick();
void prompt_busy_end();

// The hint of a highlighted menu item while no mode runs (WM_MENUSELECT):
// the item's string-table text ("Open Project <path>" for a recent
// project); empty when the menu closes or the item opens a popup; a greyed
// item leaves the prompt as it is.
void prompt_menuhint(UINT item, UINT flags, HMENU menu);

// ---- Coordinate read-outs ------------------------------------------------
// Lower read-out kinds: 0 "X: Y:", 1 "Distance:", 2 "Angle:", 3 "Dist:
// Angle:", 4 "Acr: Aw:". Lengths are feet (shown in display units),
// angles degrees; the decimals follow the setting cb_accuracy (0..3, any
// other value 4).
void coorddisp_setvalues(int kind, double a, double b);
// The difference of two world points in feet (point 1 the cursor, point 2
// the origin): kind 0 upper read-out X and Y; kind 1 lower read-out X and
// Y; kind 2 lower read-out distance and the bearing of point 1 seen from
// point 2. Other kinds do nothing.
void coorddisp_points(double x1, double y1, double x2, double y2, int kind);
// What the read-outs show.
std::string upcoord_text();
std::string lowcoord_text();

// ---- The bar windows -------------------------------------------------------
LRESULT CmdlineWndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT UpcoordWndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT LowcoordWndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
// The windows once created (null before and after).
HWND prompt_window();
HWND upcoord_window();
HWND lowcoord_window();
// The hover tip that the bars tell where the cursor is (set by the shell).
void set_hovertip_window(HWND hwnd);
HWND hovertip_window();

// ---- The command-line bar "CmdlineDlg" --------------------------------------
// A choice among count buttons (labels of at most 20 characters) after the
// prompt: the chosen index, -1 on Esc.
int cmdline_choose(HWND window, const char* prompt, const char* const* labels, int count);
// One number in the unit of unit_type (UNIT_TYPE): 1 with the new value,
// 0 on Esc (value unchanged).
int cmdline_getvalue(HWND window, const char* label, double& value, int unit_type);
// Two numbers: 1 with both, 0 on Esc.
int cmdline_getvalues(HWND window, const char* label1, const char* label2, double& value1, double& value2,
                      int unit_type1, int unit_type2);
// The open bar, null when none.
HWND cmdline_dialog();
// Lays an open bar over the prompt line again (after the main window
// moved or was laid out).
void cmdline_follow_prompt();
