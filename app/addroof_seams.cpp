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
int hiproof_cutout_count(const ADDROOF_STATE&) { return answer("hiproof_cutout_count", 0); }
int close_mansard(HWND, ADDROOF_STATE&)
{
    note("close_mansard");
    return answer("close_mansard", 0);
}
int mansard_entered() { return answer("mansard_entered", 0); }
