#pragma once
// "DORMERDLG", the dialog of the three dormer wizards: the new part's name
// and dimensions, each remembered in its program setting. One template
// serves all three; the rows a wizard does not use are hidden and the
// others move up. A Specify... button closes the dialog so that the
// distance can be measured on the plan; the wizard then opens the dialog
// again (reopen code 1, the measured distance in that field, or 2 after a
// cancelled measurement) with every other field as the user left it.
#include <array>
#include <string>

#include "editing/dormerstate.h"
#include "platform/win32.h"

// Controls of the template.
enum DORMERDLG_ID : int {
    DD_NAME = 100,
    DD_SLOPE = 101,      // slope, or a barrel's height
    DD_VALUE = 102,      // what specify gives
    DD_STYLE = 103,
    DD_WIDTH = 105,
    DD_SIDE = 106,       // side overhang
    DD_FRONT = 107,      // front overhang
    DD_SPECIFY = 108,
    DD_DETAILS = 175,
    DD_WIDTHTYPE = 190,
    DD_VALUE_LABEL = 150,
    DD_SLOPE_LABEL = 151,
    DD_SLOPE_UNIT = 152,
    DD_STYLE_LABEL = 400,
    DD_WIDTH_LABEL = 403,
    DD_WARNING = 700,
    DD_SPECIFY_FIRST = 600,  // 600..605, the Specify... buttons
};

// Reopen codes: the creation parameter of the dialog.
inline constexpr int DORMERDLG_FRESH = 0;
inline constexpr int DORMERDLG_MEASURED = 1;
inline constexpr int DORMERDLG_MEASURE_CANCELLED = 2;
// Results.
inline constexpr int DORMERDLG_OK = 0;
inline constexpr int DORMERDLG_CANCEL = 1;
inline constexpr int DORMERDLG_SPECIFY = 2;

// What a Specify... button keeps for the dialog's next opening, and the
// distance the measurement brings back (feet).
struct DORMER_KEPT {
    std::string name;
    int style = 0, specify = 0, widthtype = 0;  // combo positions
    std::array<std::string, 5> texts;  // edits 101, 102, 105, 106, 107 as typed
    int details = 0;                   // the check box
    int button = 0;                    // 0..5 for 600..605
    double distance = 0.0;
    std::string caption = "DISTANCE";  // the measurement's caption
};
DORMER_KEPT& dormer_kept();

// The dialog procedure; the wizard is the kind of dormer_state().
INT_PTR DormerDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

void init_dormerdlg(HWND dialog, int reopen);
// The fields into the state and the settings (on OK).
void save_dormdata(HWND dialog, DORMER_STATE* state);
void keep_dormtexts(HWND dialog);
void hide_dormspecify(HWND dialog);
void enable_dormspecify(HWND dialog);
// The caption of the measurement, into dormer_kept().caption.
void set_dormpickcaption(HWND dialog);

// The wizard the open dialog serves and the dormer style it shows.
int dormerdlg_kind();
int dormerdlg_style();

// The stored dutch gable specify code of a combo position and back (an
// unknown code gives position 0).
int dutchgable_code_of_position(int position);
int dutchgable_position_of_code(int code);
