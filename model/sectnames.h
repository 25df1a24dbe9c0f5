#pragma once
// Section names and the section chooser.
//
// A section name has at most 20 characters, is stored upper case without
// leading or trailing blanks and is never empty. Sections and roof objects
// share one name space: no name may be used twice, whatever its case. The
// root is always "PROJECT".
//
// The dialogs here keep program-wide state that lives for the whole run:
// each caller fills what it needs before opening a dialog and reads the
// result after it.
#include <string>
#include <vector>

#include "platform/win32.h"

// ---- Names ---------------------------------------------------------------------
// 1 when a section's name, trimmed and cut to 20 characters, equals name
// ignoring case.
int sect_name_exists(const char* name);

// Writes into out (at least 21 bytes) the first free name of the sequence
// base1..base9 (base shorter than 20), base10..base99 (shorter than 19),
// base100..base999 (shorter than 18), A..Z, AA..ZZ, AAA..ZZZ and returns 1;
// "KABLOOIE" and 0 when none is free. Free: check_uniquename accepts it
// without a message.
int make_unique_name(char* out, const char* base);

// What check_name_field found.
enum NAME_FIELD_STATE : int {
    NAME_FREE = 0,
    NAME_EMPTY = 1,
    NAME_TAKEN = 2,
};
// Judges the name in an edit control (at most 20 characters, trimmed,
// upper-cased): OK (ok_id) is enabled only for a free name, the warning
// static (warn_id) shows "*empty", "*already exists" or nothing; -1 for
// either id means the dialog has no such control. While renaming (1) the
// name held in roofname is not taken.
int check_name_field(HWND dialog, int edit_id, int ok_id, int warn_id, int renaming);

// The name RoofNameDlg presets when renaming and returns, and the own name
// that the name check does not count as taken while renaming (21 bytes).
void set_roofname(const char* name);
void get_roofname(char* name);

// The section whose name, trimmed, equals name (trimmed) ignoring case;
// null when there is none. Nothing is reported.
struct SECT_NODE;
SECT_NODE* sect_node_named(const char* name);
// The section of a number, null when there is none. Reads the list only
// (threads beside the program's may ask while it does not change).
SECT_NODE* sect_node_numbered(int number);

// ---- RoofNameDlg ---------------------------------------------------------------
// Parameter 1 renames (caption "Rename Roof Section"), anything else asks
// the name of a new section. 1 with the name in roofname, 0 cancelled or
// left empty.
INT_PTR RoofNameDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
int run_roofname_dlg(HWND owner, int purpose);

// ---- RoofListDlg ---------------------------------------------------------------
// ROOFLIST_PURPOSE: what the chooser lists.
enum ROOFLIST_PURPOSE : int {
    RL_PARENT = 0,      // "Select Parent Section": roofs other than rooflist_exclude
    RL_REFERENCE = 1,   // "Select Reference Section": every section but the root
    RL_ASSOCIATED = 2,  // "Select Associated Section": heads of other Regular chains
    RL_SECTION = 3,     // "Select Section": kinds in rooflist_mask, with their tags
    RL_MATCHEDGE = 4,   // "Select Section": what an edge can be matched against
};

// The chooser's state: the name preselected (purpose 0) or started from
// (purpose 4) and the name chosen; the name left out by purposes 0 and 2;
// the SECT_KIND_MASK of purpose 3.
void set_rooflist_name(const char* name);
void get_rooflist_name(char* name);
void set_rooflist_exclude(const char* name);
void set_rooflist_mask(int mask);

// The list tag of a section kind ("[R] " ...; "" for an unknown kind) and
// the kind's mask bit (0 for an unknown kind).
const char* sect_kind_tag(char kind);
int sect_kind_bit(char kind);

// The entries the chooser lists for a purpose, from its state, unsorted.
std::vector<std::string> rooflist_entries(int purpose);
// The section name an entry stands for: a trailing "..." and a leading
// tag removed.
std::string rooflist_entry_name(const std::string& entry);

// 1 with a name chosen (get_rooflist_name), 0 cancelled or nothing listed.
INT_PTR RoofListDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
int run_rooflist_dlg(HWND owner, int purpose);
// The chooser as commands open it: over the main window, with the world
// map and the plan-image window disabled while it is open.
int open_rooflist(int purpose);
