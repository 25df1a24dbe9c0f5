#pragma once
// String-table messages of the materials database.
#include "model/message.h"

enum : int {
    MSG_MAX_SPREADSHEET_LINES = 602,  // "Maximum number of spreadsheet lines reached."
    MSG_MAX_REACHED = 603,            // "Maximum Number of %s reached."
    MSG_BAD_RESET = 604,              // "Bad %s Was Reset."
    MSG_FILE_CREATING_DEFAULT = 605,  // "%s File Doesn't Exist.  Creating Default."
};
