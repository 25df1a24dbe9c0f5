#pragma once
// NAME_LIST: three program-wide lists of section and object names.
//  0: the names chosen in the list dialog (what selections, estimating
//     and reports act on); 1: the sections of the report being made;
//  2: a saved copy of list 0.
// Names compare ignoring case; a list holds no name twice. A list number
// outside 0..2 makes every routine do nothing and return 0.

int namelist_add(const char* name, int list);
int namelist_contains(const char* name, int list);
bool namelist_is_empty(int list);
int namelist_count(int list);
int namelist_get(int list, int i, char* name);
int namelist_rename(const char* old_name, const char* new_name, int list);
int namelist_remove(const char* name, int list);
int namelist_clear(int list);
int namelist_copy(int source, int target);
void namelist_free_all();
