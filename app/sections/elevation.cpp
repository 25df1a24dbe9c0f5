/*
 * Moves a roof section up or down by the difference between the elevation typed in a dialog and
 * the one its first point has now. change_elevation exchanges the value with the dialog procedure
 * through the static double behind change_elevation_value(). Dormers and barrel dormers are
 * shifted alone; other kinds take their whole chain along, member by member, with the dormer
 * children. The chain walk makes each member the current section in turn, so the section that was
 * current has to be restored afterwards.
 */
#include "app/sections/elevation.h"

#include <set>

#include "planview/modes/sectchoose.h"
#include "materials/picklists.h"
#include "model/elevations.h"
#include "model/message.h"
#include "model/planview_hooks.h"
#include "model/points.h"
#include "model/sections.h"
#include "model/storehooks.h"
#include "model/units.h"
#include "model/winutil.h"
#include "platform/dialog.h"
#include "platform/user.h"

namespace {
constexpr int ID_ELEVATION = 100;
constexpr int ID_UNIT = 900;

// Moves a section of a chain and its dormer and barrel-dormer children.
void move_chain_member(int number, double dz)
{
    if (!start_sec(0, number))
        return;
    SECT_NODE* node = current_section();
    shift_list_elevation(node->rec.kind == SK_REGULAR ? PL_LOWAREA : PL_OUTLINE, dz);
    std::set<int> seen;
    // The set ends the walk at a number met before, so sibling links that form a loop cannot keep
    // it running.
    for (int child = node->rec.first_child; child != -1 && seen.insert(child).second;) {
        SECT_REC rec;
        if (s_get_rec(child, rec) == -1)
            break;
        if (!rec.deleted() && (rec.kind == SK_DORMER || rec.kind == SK_BARREL_DORMER) && start_sec(0, child))
            shift_list_elevation(rec.kind == SK_DORMER ? PL_LOWAREA : PL_OUTLINE, dz);
        child = rec.next_sibling;
    }
}
}  // namespace

double& change_elevation_value()
{
    static double value = 0.0;
    return value;
}

INT_PTR ChngHeightDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        center_window(dialog);
        set_dlg_value(dialog, ID_ELEVATION, change_elevation_value(), 6, 4, 1, UT_FEET);
        set_unit_label(GetDlgItem(dialog, ID_UNIT), UT_FEET);
        return FALSE;
    case WM_COMMAND:
        if (LOWORD(wparam) == IDOK) {
            change_elevation_value() = get_dlg_value(dialog, ID_ELEVATION, 6, UT_FEET);
            EndDialog(dialog, 1);
            return TRUE;
        }
        if (LOWORD(wparam) == IDCANCEL) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        return FALSE;
    default: return FALSE;
    }
}

int change_elevation(HWND main)
{
    SECT_REC rec;
    if (get_current_section(rec, 1) != 0 || !current_section()) {
        show_stringmsg(500, nullptr);
        return 0;
    }
    if (require_section_kind(0x9F) == 0)
        return 0;
    SECT_NODE* node = current_section();
    int list = elevation_list(node->rec.kind);
    POINT_REC first;
    int id = list < 0 ? -1 : get_mem_list(list);
    if (id == -1 || get_mem_rec(list, id, first) == -1) {
        show_message("ERROR(change_elevation): Could not find current elevation!");
        return 0;
    }
    double old_value = first.z;
    change_elevation_value() = old_value;
    INT_PTR r = planlocked_dialog(main, "ChngHeightDlg", ChngHeightDlgProc);
    if (r != 1)
        return 0;
    // Only the difference is applied: with a first z of 10 and 12 typed, each list is shifted by
    // 2.
    double dz = change_elevation_value() - old_value;
    switch (node->rec.kind) {
    case SK_DORMER: shift_list_elevation(PL_LOWAREA, dz); break;
    case SK_BARREL_DORMER: shift_list_elevation(PL_OUTLINE, dz); break;
    default: {
        SECT_NODE* before = node;
        // Starting from the head also reaches members that come before the current section.
        SECT_REC head = node->rec;
        s_chain_head(head);
        std::set<int> seen;
        for (int n = head.number; n != -1 && seen.insert(n).second;) {
            SECT_REC member;
            if (s_get_rec(n, member) == -1)
                break;
            move_chain_member(n, dz);
            // The next link comes from the record copy, because move_chain_member has changed the
            // current section by now.
            n = member.next_connected;
        }
        set_current_section(before);
        break;
    }
    }
    fix_negative_elevations();
    project_changed();
    return 1;
}
