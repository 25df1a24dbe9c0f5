#pragma once
// "DirBrowserDlg": chooses a directory, with the file chooser's directory
// list, path line and volume list.
#include <string>

#include "platform/win32.h"

// Browses from the projects directory; the label reads "<caption>
// &Directory:". On OK dir is the chosen directory (as on disk, without a
// trailing separator) and the answer 1; Cancel answers 0, dir unchanged.
int run_dirbrowser(HWND owner, const char* caption, std::string& dir);
