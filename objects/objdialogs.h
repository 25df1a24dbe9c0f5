#pragma once
// The object dialogs: the property dialogs of the four object kinds and
// their working copy, the group coverage sheet, the Add Object dialog, the
// Erase Object command and the group template dialogs.
#include <cstdint>
#include <string>

#include "objects/objlists.h"
#include "objects/objrecords.h"
#include "platform/win32.h"

// The working copy of the Object Properties mode. The property dialogs
// read it when they open and write into it when they close; nothing
// reaches the object lists before the mode applies it.
struct OBJECTPROPS_STATE {
    std::int32_t suboption = 77;     // 75 started by Add Object, 77 from the menu
    std::int32_t object_id = -1;     // the current object at the start
    std::int32_t kind = OBJ_NONE;    // OBJ_KIND
    std::int32_t step = 0;           // 0 dialog open, 1 owner ... 7 partial panel offset
    std::int32_t picked_id = -1;
    std::int32_t picked_kind = OBJ_NONE;
    std::int32_t index = -1;
    std::int32_t second_index = -1;
    std::int32_t direction_toggle = 0;
    PNT2D first_point{-1.0, 0.0, 0};  // x -1 while no offset point is set
    PNT2D second_point{};
    double group_elevation = 0.0;    // feet
    OBJ_IDLIST owned_planes;         // the planes the group is to own
    PLANEOBJ_REC plane;
    HOLEOBJ_REC hole;
    DETAILOBJ_REC detail;
    GROUPOBJ_REC group;
};

// What a property dialog asks for when it closes.
enum OBJPROPS_RESULT : int {
    OBJPROPS_OK = 0,              // apply the working copy
    OBJPROPS_CANCEL = 1,          // nothing read back
    OBJPROPS_PICK_OWNER = 2,      // plane, cutout, detail
    OBJPROPS_PICK_DIRECTION = 3,  // plane
    OBJPROPS_PICK_ELEVATION = 4,  // plane
    OBJPROPS_PICK_PLANES = 5,     // group
    OBJPROPS_PICK_PARTIAL = 6,    // plane
};

// The property dialogs: the init parameter is the OBJECTPROPS_STATE*; each
// ends with an OBJPROPS_RESULT.
INT_PTR PlaneObjectPropsDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam);
INT_PTR HoleObjectPropsDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam);
INT_PTR DetailObjectPropsDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam);
INT_PTR GroupObjectPropsDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam);
// Runs the property dialog of the working copy's kind over parent; with
// guard 1 the plan image window and the world map are disabled while it is
// open. The dialog's result, or OBJPROPS_CANCEL for a kind outside 0..3.
int objectprops_dialog(HWND parent, int guard, OBJECTPROPS_STATE& state);

// The group coverage sheet on a copy of rec: 1 and the edited copy in rec
// when it was closed with OK, else 0 and rec unchanged. Caption kind 1:
// "Group Object Template: <name>", else "Group Object Materials     Group:
// <name>". With guard 1 the plan image window and the world map are
// disabled while it is open.
int groupobject_materials_sheet(HWND parent, int guard, int caption_kind, const char* name, GROUPTEMPLATE_REC& rec);
INT_PTR GroupObjectMaterials1PageDlgProc(HWND page, UINT msg, WPARAM wparam, LPARAM lparam);
INT_PTR GroupObjectMaterials2PageDlgProc(HWND page, UINT msg, WPARAM wparam, LPARAM lparam);

// "AddObjectDlg": what the Add Object mode is to create. Hands out the
// kind (0 plane, 1 cutout, 2 detail, 3 group), the group template name and
// the ignore-snap flag, the values kept from before after Cancel; 1 for
// OK, else 0.
int addobject_dlg(HWND parent, int guard, int& kind, std::string& template_name, int& ignore_snap);
INT_PTR AddObjectDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam);

// Erase Object (command 2501): asks, then deletes the current object with
// everything it owns; 1 when an object was erased.
int objects_erase_fn();

// Setup Object Templates (command 2511): open, copy and delete group
// templates and choose the current one; 1.
int setupobjecttemplates_dlg(HWND parent, int guard);
INT_PTR SetupObjectTemplatesDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam);
// "ObjectTemplateNamerDlg": asks for a new template name (mode 3: a copy's
// name); 1 with the confirmed name in name, else 0 and name unchanged.
int objecttemplatenamer_dlg(HWND parent, std::string& name, int mode, int guard);
INT_PTR ObjectTemplateNamerDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam);
