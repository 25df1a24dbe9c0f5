#pragma once
// The program started as its regression run starts it (no first-start
// questions), for the targets that open projects.
#include "app/shell/mainwnd.h"
#include "app/shell/winmain.h"
#include "model/settings.h"

namespace fuzz {

// The main window of the started program.
inline HWND start_shell()
{
    ini_put_double(INI_SECTION, "snapval", 12.0);  // not a first start
    shell_startup(nullptr, "");
    return shell_state().main;
}

}  // namespace fuzz
