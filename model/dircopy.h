#pragma once
// Copying the files of one directory into another.

// Rewinds both open files and copies the source into the target in blocks
// of 128 bytes until a read returns 0 or less; returns that last result,
// or -1 when a block could not be written whole.
int copy_file_handles(int source, int target);

// Makes target hold a copy of every file (no subdirectories) of source,
// creating target when missing; with all 0 text files (*TXT) are left out
// except COMMENTS.TXT and HDRNOTE1.TXT .. HDRNOTE5.TXT. A file already in
// target is replaced only after its copy was written and closed without
// error, and the other files of target are removed only when every copy
// succeeded, so a failure never loses a file of target. Failures are
// reported; 1 when every file was copied, 0 otherwise.
int saveas(const char* source, const char* target, int all);
