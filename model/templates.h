#pragma once
// Project templates: named sets of section defaults from which new projects
// start, the files <name>.VNI of the auxiliary-files folder (the layout of
// SECINFO.VNI with one record). DEFAULT.VNI always exists.
#include <string>
#include <vector>

#include "model/secinfo.h"
#include "platform/win32.h"

// Turns the template files of older program versions (*.INF, *.CVI, *.IFO
// of the auxiliary-files folder) into <name>.VNI. A file too short to hold
// its record, or one that cannot be read, is left as it is; the new file is
// in place before the old one goes. Returns the number converted.
int convert_old_templates();

// The template names (file names with ".VNI" cut), after converting old
// templates, in the order of the folder listing.
std::vector<std::string> template_names();

// Fills a combo box (is_combo 1) or list box with template_names(); with
// select 1 selects the entry equal to name ignoring case, else the first.
void fill_template_list(HWND control, int is_combo, int select, const char* name);

// 1 when two defaults records differ in any field other than the two dormer
// overhangs, else 0.
int inf_differs(const INF_REC& a, const INF_REC& b);

// The path of template name's file.
std::string template_path(const std::string& name);

// Opens template name's file for reading: its handle, or -1. A file that
// does not exist sets missing (nothing is reported: the caller may make
// it); any other failure is reported, naming routine, the file and the
// system's reason, and the file is left as it is.
int open_template_file(const std::string& name, const char* routine, bool& missing);

// Puts bytes in place as template name's file, which must not exist: the
// bytes go to "<NAME>.VN$" first, are flushed and then renamed, so that a
// kill or a full disk never leaves a part of a template under its name.
// True when in place; nothing is reported (last_file_error() tells why).
// Temporary files that a killed write left are removed when the names are
// listed (template_names) once they are old enough to be nobody's.
bool write_new_template(const std::string& name, const std::string& bytes);

// Makes DEFAULT.VNI with the factory defaults when it does not exist (a
// fresh install); one that is there, or cannot be looked at, is left alone.
void ensure_default_template();

// Record 0 of template name; only a template that does not exist is made
// with the factory defaults first. 1 when read, 0 after a message.
int read_template_rec(const std::string& name, INF_REC& rec);

// Copies template from's file to a new template to (an existing one is
// never overwritten, and a copy cut short is never left under its name).
// 1 when copied, 0 after a message.
int copy_template_file(const std::string& from, const std::string& to);
