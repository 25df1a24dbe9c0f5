// Stand-ins for the mode procedures of later parts. Each one ends as soon
// as it is started and releases what its command pressed; its owner builds
// the real procedure under the same name (outside this namespace) and
// deletes it here.
#include "editing/mode_seams.h"

#include "app/view/appmsg.h"
#include "app/view/modes.h"
#include "editing/modetable.h"

namespace seam {
namespace {

LRESULT stand_in(int mode, UINT msg)
{
    if (msg == UM_STARTMODE) {
        end_mode();
    } else if (msg == UM_ENDMODE) {
        const MODE_ENTRY* e = mode_entry(mode);
        mode_finish_ui(0, e ? e->command : 0);
    }
    return 0;
}

}  // namespace

#define VANTREL_MODE_SEAM(name, number) \
    LRESULT name(HWND, UINT msg, WPARAM, LPARAM) { return stand_in(number, msg); }
VANTREL_MODE_SEAMS(VANTREL_MODE_SEAM)
#undef VANTREL_MODE_SEAM

}  // namespace seam
