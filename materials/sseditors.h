#pragma once
// The grid's cell editors: small modal dialogs chosen by a column's cell
// type (SSCELL_TYPE) that turn the code stored in a cell (a code word, a
// number, a letter) into a readable choice and back. The one-cell editor
// opens on F2 or a right click and its result replaces the in-place
// edit's text; the whole-column editor "Column Change" opens on a heading
// click and writes its result into that column of every row.
//
// Dialogs: "SSNormalDlg" (a text with the column's heading and units),
// "SSSpecialDlg" (a drop-down list), "SSSpecial2Dlg" (a list that also
// takes typed text), "SSSpecial3Dlg" (an owner-drawn material list with a
// Filter box for detail materials), "SSColorsDlg" (the colours) and the
// font chooser "SelectFontDlg".
#include <string>

#include "materials/sheet.h"
#include "platform/win32.h"

// The editors' shared state (one editor is open at a time).
struct SS_EDITOR_STATE {
    // Carries the cell's text into an editor and its result back (at most
    // 80 characters).
    std::string ss_edit_text;
    // The open list editor: 2 x cell type - 2 for one cell, 2 x cell type
    // - 1 for a whole column.
    int ss_editor_param = 0;
    // For cell types 10 to 19 the row's metal panel (the number in column
    // 2 of the row), else -1.
    int ss_panel_id = -1;
    // "SSNormalDlg": the column's heading, units label, length and case.
    std::string heading;
    std::string units;
    int max_length = SS_MAX_TEXT;
    int upper_case = 0;
};
SS_EDITOR_STATE& ss_editor();
inline constexpr std::size_t SS_EDIT_TEXT_MAX = 80;

// Which editor opens for a cell type, one cell or the whole column, and
// its parameter; dialog null when none opens.
struct SSEDITOR_CHOICE {
    const char* dialog;
    int parameter;
};
SSEDITOR_CHOICE sscell_editor(int cell_type, bool whole_column);

// The one-cell editor of cell_type over owner, opened on text; on OK text
// becomes its result and 1 is returned, else 0 (text unchanged).
int edit_sscell(HWND owner, int cell_type, int panel_id, std::string& text);
// The whole-column editor, run by the grid on a heading click: the column
// is drawn selected while it runs; OK writes the result into every row.
void change_sscolumn(HWND grid, SSDATA& sheet, int column);

INT_PTR SSNormalDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR SSSpecialDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR SSColorsDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
// Fills a list editor for its parameter and chooses the entry of
// ss_edit_text (or the column's starting entry).
void init_ssspecial(HWND dialog, int parameter);
// Writes the code of the chosen entry into ss_edit_text; 0 (nothing
// written) when a material list has no entry chosen.
int read_ssspecial(HWND dialog, int parameter);
