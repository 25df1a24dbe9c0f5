#pragma once
// Files written anew as a whole, through a save (model/savetx.h): what is
// written goes to a temporary file beside the file, which takes its place
// only when every write and the close went well. Until then, and after any
// failure, the old file stays whole. Inside an active save of the file's
// directory the file joins that save.
#include <cstdio>
#include <string>

// Opens a stream (mode "w", "wt", "wb", "w+", "w+t"...) that writes path's
// new content; null when it cannot be opened. A path that is itself a
// save's temporary file is opened as it is; a folder of that name is not
// opened (EISDIR).
std::FILE* open_saved_stream(const std::string& path, const char* mode);
// Closes a stream of open_saved_stream (any other stream is just closed);
// 0 when the file now holds what was written, else EOF (the old file stays).
int close_saved_stream(std::FILE* stream);
// Closes a stream of open_saved_stream without putting what was written in
// place: the old file stays as it was (any other stream is just closed).
void discard_saved_stream(std::FILE* stream);
// Makes bytes the whole content of the file at path; true when in place.
bool save_whole_file(const std::string& path, std::string bytes);
