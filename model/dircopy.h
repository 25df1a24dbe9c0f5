#pragma once
// Copying the files of one directory into another.
#include <functional>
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

// Removes the files of dir (no subdirectories), then dir itself.
void remove_dir_with_files(const std::string& dir);

// Makes the missing folder target through a save that is not seen under
// target's name before it committed: the save is made into a folder of
// target's name inside a work folder beside it ("<target without .DIR>.$SV",
// which never looks like a project), and that folder takes target's place
// once save(folder) committed there, the new name flushed to the disk. A
// save cut short leaves at most the work folder, which the next save into
// target clears. True when target holds what save wrote; otherwise the work
// folder is gone again and target is not there.
bool save_into_new_dir(const std::string& target, const std::function<bool(const std::string& folder)>& save);
