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

void dxf_setaside_lists(int) { note("dxf_setaside_lists"); }
int readin_dxffile(const char*)
{
    note("readin_dxffile");
    return 0;
}
void fit_dxfimage(int) { note("fit_dxfimage"); }
void draw_dxfimage(HDC, double, int, int) { note("draw_dxfimage"); }
int dxflist_empty() { return 1; }
void free_dxflist() { note("free_dxflist"); }
