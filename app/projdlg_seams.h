#pragma once
// Operations the project dialogs and the file preview call whose own
// parts come later; each does nothing (recorded while the tests record
// seams) until its owner replaces it.
#include "platform/win32.h"

// The section summary listing "pr_sec.txt", printed (option 0 compressed,
// 1 expanded).
void secsumm_rep(int option);
