#pragma once
// Projects of the older LE edition: recognised by their "SECINFO.CVI",
// copied before conversion on request, and converted file by file in place.
#include <string>

// 1 when the directory exists and its SECINFO.CVI opens and starts with
// the version words (8, 0) or (9, 2).
int is_le_project(const std::string& project_dir);
// Copies the project to "<project>_VNLE.DIR" (or "<project>2_VNLE.DIR",
// 3, ... when taken) and says so; 1 when the copy was made.
int backup_le_project(const std::string& project_dir);
// Converts every file of the directory that has an older layout; 1 when
// every converter succeeded.
int convert_le_project(const std::string& project_dir);

// The converters of one file each (directory, file name); 1 on success.
// A converter that fails reports it and leaves the old file in place.
int convertvnle_convert_shpfile(const std::string& dir, const std::string& name);
int convertvnle_convert_secfile(const std::string& dir, const std::string& name);
int convertvnle_convert_cvifile(const std::string& dir, const std::string& name);
int convertvnle_convert_headers(const std::string& dir, const std::string& name);
int convertvnle_convert_colors(const std::string& dir, const std::string& name);
int convertvnle_convert_dimensions(const std::string& dir, const std::string& name);
int convertvnle_convert_helplines(const std::string& dir, const std::string& name);
int convertvnle_convert_extras(const std::string& dir, const std::string& name);
