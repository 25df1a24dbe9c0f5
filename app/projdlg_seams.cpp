/*
 * Logs the requested section summary under its option, 0 or 1, while recording runs.
 */
#include "app/projdlg_seams.h"

#include "app/command_seams.h"
#include "platform/seam_recording.h"

namespace {
void note(const char* name)
{
    if (seam_recording())
        seams::calls().emplace_back(name);
}
}  // namespace

void secsumm_rep(int option) { note(option ? "secsumm_rep(1)" : "secsumm_rep(0)"); }
