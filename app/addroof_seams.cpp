/*
 * Answers two Add Roof Section calls with neutral results and logs their names while recording is
 * on; the dialog's result can be overridden through seams::answers().
 */
#include "app/addroof_seams.h"

#include <string>

#include "app/command_seams.h"
#include "platform/seam_recording.h"

namespace {
void note(const char* name)
{
    if (seam_recording())
        seams::calls().emplace_back(name);
}
int answer(const char* name, int neutral)
{
    auto it = seams::answers().find(name);
    return it == seams::answers().end() ? neutral : it->second;
}
}  // namespace

int addcutout_dialog(HWND, int)
{
    note("addcutout_dialog");
    return answer("addcutout_dialog", 1);
}
int cutoutdetails_get(int, int& side, int& side_material, int& top, int& top_material, int& bottom,
                      int& bottom_material)
{
    note("cutoutdetails_get");
    // Every output is written, so the caller need not initialise them.
    side = top = bottom = 0;
    side_material = top_material = bottom_material = -1;
    return 1;
}

