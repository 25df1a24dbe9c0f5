#include "app/addroof_seams.h"

#include <string>

#include "app/command_seams.h"
#include "model/sections.h"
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

void addroof_specialstep(HWND, ADDROOF_STATE&, UINT, WPARAM, LPARAM) { note("addroof_specialstep"); }
void addroof_walledge_start(HWND, ADDROOF_STATE&) { note("addroof_walledge_start"); }
int hiproof_dialog(HWND)
{
    note("hiproof_dialog");
    return answer("hiproof_dialog", 0);
}
int compute_hiproofpnts(ADDROOF_STATE&)
{
    note("compute_hiproofpnts");
    return answer("compute_hiproofpnts", 0);
}
int close_mansard(HWND, ADDROOF_STATE&)
{
    note("close_mansard");
    return answer("close_mansard", 0);
}
int mansard_entered() { return answer("mansard_entered", 0); }
int addcutout_dialog(HWND, int)
{
    note("addcutout_dialog");
    return answer("addcutout_dialog", 1);
}
int cutoutdetails_get(int, int& side, int& side_material, int& top, int& top_material, int& bottom,
                      int& bottom_material)
{
    note("cutoutdetails_get");
    side = top = bottom = 0;
    side_material = top_material = bottom_material = -1;
    return 1;
}
void apply_drawingtemplate(const char*) { note("apply_drawingtemplate"); }

int addroof_dialog(HWND, int)
{
    note("addroof_dialog");
    return answer("addroof_dialog", 0);
}
void addroof_dialog_values(char* name, char& type, int& use_reference, double& elevation, int& ignore_snap)
{
    name[0] = 'A';
    name[1] = 0;
    type = static_cast<char>(answer("addroof_type", '0'));
    use_reference = 0;
    elevation = 0.0;
    ignore_snap = 0;
}
int addroof_cutoutkind() { return answer("addroof_cutoutkind", 0); }
int require_section_kind(int mask)
{
    note("require_section_kind");
    SECT_NODE* cur = current_section();
    if (!cur || cur == sec_list().front().get())
        return 0;
    int bit = 0;
    switch (cur->rec.kind) {
    case SK_REGULAR: bit = SKM_REGULAR; break;
    case SK_BARREL: bit = SKM_BARREL; break;
    case SK_CONE: bit = SKM_CONE; break;
    case SK_DOME: bit = SKM_DOME; break;
    case SK_DORMER: bit = SKM_DORMER; break;
    case SK_CUTOUT: bit = SKM_CUTOUT; break;
    case SK_INTERIOR: bit = SKM_INTERIOR; break;
    case SK_BARREL_DORMER: bit = SKM_BARREL_DORMER; break;
    default: break;
    }
    return (mask & bit) ? 1 : 0;
}
