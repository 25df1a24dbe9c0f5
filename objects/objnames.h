#pragma once
// Object names: automatic names, the name space shared with the roof
// sections, name-ordered walks, the entries of the object combo boxes and
// the walk order of a group's members.
#include <string>
#include <vector>

#include "objects/objrecords.h"
#include "platform/win32.h"

// Case-insensitive comparison of names (like the runtime's: ASCII letters
// fold, other bytes compare as they are); <0, 0, >0.
int objname_cmp(const char* a, const char* b);

// 1 and the first free automatic name of the kind; 0 and "KABLOOIE" when
// all are taken. name must hold OBJ_NAME_SIZE characters.
int objects_autoname(int kind, char* name);
// 1 when no plane, hole, detail or group has the name (ignoring case).
int objects_name_unused(const char* name);
// The same question under its second name.
int objects_name_free(const char* name);
// Makes the section name check see the object names.
void objects_install_namecheck();

// 1 and the object of the kind (owned by owner unless owner is -1) with the
// smallest name greater than name (every name when name is empty); name
// becomes that name. 0 when there is none.
int objects_nextbyname(int kind, int owner, char* name, int& id);

// The names of all objects of a kind, in list order (a dialog's combo).
std::vector<std::string> objects_combo_names(int kind);
// The name of an object; "" when there is none.
std::string objects_name_of(int id, int kind);
// The object of a name among one kind; 1 with its ID.
int objects_id_byname(int kind, const char* name, int& id);

// The entries of the selection bar's object box: "[NONE]", then every
// group in name order ("%s"), its planes ("  %s"), and under each plane its
// holes and then its details ("    %s"), each in name order.
std::vector<std::string> objecttree_entries();
// The entry (from 1 on) whose trimmed text equals the object's name; 0
// when there is none or id is -1.
int objecttree_index(const std::vector<std::string>& entries, int id, int kind);
// The object named by an entry text: entry 0 gives kind and ID -1; other
// texts are trimmed and looked up among planes, holes, details and groups.
// 0 when no object bears the name.
int objecttree_lookup(int index, const std::string& text, int& kind, int& id);

int objects_get_groupname(int group_id, char* name);
int objects_groupname_byindex(int index, char* name);
// 1 when (use_current) the current object belongs to the group, or the
// group's name is in name list 0.
int objects_group_listed(int group_id, int use_current);

// A group's members in walk order: its planes, the holes of its planes,
// then (details 1) the details of its planes, each in list order.
struct OBJ_MEMBER {
    int id = -1;
    int kind = OBJ_NONE;
};
std::vector<OBJ_MEMBER> objects_group_members(int group_id, int details);
int objects_group_firstmember(int group_id, int details, int& id, int& kind);
int objects_group_lastmember(int group_id, int details, int& id, int& kind);
int objects_group_nextmember(int group_id, int member_id, int member_kind, int details, int& id, int& kind);
int objects_group_prevmember(int group_id, int member_id, int member_kind, int details, int& id, int& kind);

// ---- The combo boxes ----------------------------------------------------------
// A dialog's combo of one kind: all names of the kind, the named object's
// entry selected (entry 0 when it is not there).
void objects_fill_combo(HWND combo, int kind, int id);
// 1 and the ID of the object whose name is selected; 0 without a selection
// or a match.
int objects_combo_getid(HWND combo, int kind, int& id);
// The selection bar's object box (left empty with no project open).
void giline_fill_objecttree(HWND combo);
void objects_combo_select(HWND combo, int kind, int id);
// 1 with the object the selected entry names (ID -1 for "[NONE]"); 0 when
// nothing is selected or no object bears the name; -1, -1 with no project.
int objects_combo_get(HWND combo, int& kind, int& id);
