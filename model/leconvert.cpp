#include "model/leconvert.h"

int is_le_project(const std::string&) { return 0; }
int backup_le_project(const std::string&) { return 1; }
int convert_le_project(const std::string&) { return 1; }
