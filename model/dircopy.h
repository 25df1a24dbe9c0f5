#pragma once
// Copying the files of one directory into another.
#include <string>

class SaveTransaction;

// Rewinds both open files and copies the source into the target in blocks
// of 128 bytes until a read returns 0 or less; returns that last result,
// or -1 when a block could not be written whole.
int copy_file_handles(int source, int target);

// Makes target hold a copy of every file (no subdirectories) of source,
// creating target when missing; with all 0 text files (*TXT) are left out
// except COMMENTS.TXT and HDRNOTE1.TXT .. HDRNOTE5.TXT. The other files of
// target go. All or nothing (model/savetx.h): after a failure target holds
// what it held before (a target made for the copy is removed again).
// Failures are reported; 1 when every file was copied, 0 otherwise.
int saveas(const char* source, const char* target, int all);

// Whether saveas leaves a file out (the work files of saves always).
bool saveas_leaves_out(const std::string& name, int all);
// Stages in save (a save of the target directory) the copy saveas makes:
// every file of source that is not left out, and the removal of every
// other file of the target. False after a reported failure.
bool stage_dir_copy(const std::string& source, SaveTransaction& save, int all);
