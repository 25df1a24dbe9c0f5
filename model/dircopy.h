#pragma once
// Copying the files of one directory into another.

// Rewinds both open files and copies the source into the target in blocks
// of 128 bytes until a read returns 0 or less; returns that last result.
int copy_file_handles(int source, int target);

// Copies every file (no subdirectories) of source into target, emptying
// an existing target first; with all 0 text files (*TXT) are left out
// except COMMENTS.TXT and HDRNOTE1.TXT .. HDRNOTE5.TXT. 1 when every file
// was copied, 0 when the target could not be made or a file failed.
int saveas(const char* source, const char* target, int all);
