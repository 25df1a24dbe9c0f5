#pragma once
// The interactive modes of roof drawing and editing, the annotations and
// the underlays: which mode number runs which procedure, and the end every
// mode procedure shares.
#include "platform/win32.h"

// One row of the mode table: a mode number, its procedure's name and the
// command whose toolbar button it presses (0: none).
struct MODE_ENTRY {
    int mode;
    const char* procedure;
    int command;
};
// The 56 numbers with a procedure (the idle mode 0 included), in order.
const MODE_ENTRY* mode_table(int& count);
// The row of a mode number, null for the numbers without a procedure.
const MODE_ENTRY* mode_entry(int mode);

// Registers the editing modes' procedures (mode 72 cv_connectmultipleroofs,
// 13 cv_adjust, ...) for the numbers that have none registered yet. Every
// number of the table has a procedure, here or in the library that installs
// it (checked when this library is built). The shell calls it after every
// other mode is installed.
void install_editing_modes();

// The end of a mode after a change: when an undo checkpoint is due, the
// undo entry named by the command's menu text is taken and the plan is
// redrawn (1); else nothing (0).
int mode_end_checkpoint(int command);
