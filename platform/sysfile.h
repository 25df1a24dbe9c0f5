#pragma once
// The system file calls the platform makes on the program's behalf, in one
// place: each asks the file call hook of crt.h first (tests use it to make
// a chosen call fail), then makes the call. Paths are passed as they are
// (callers resolve case first). The calls that make, rename or remove an
// entry tell the case-insensitive lookup (note_entry_made, note_entry_gone).
#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "platform/crt.h"

namespace sysfile {

int open(const std::string& path, int flags, mode_t mode);
ssize_t read(int fd, void* buffer, size_t count);
ssize_t write(int fd, const void* buffer, size_t count);
off_t lseek(int fd, off_t offset, int whence);
// Asks the hook as a write.
int ftruncate(int fd, off_t size);
// Closes the descriptor even when the hook makes the call report a failure
// (as Linux does: a failed close still releases it).
int close(int fd);
int fsync(int fd);
// Flushes everything written to the file system that holds the descriptor's
// file (file data and directory entries alike) to the disk (syncfs).
int sync_file_system(int fd);
// renameat2 with flags (0 replaces an existing target).
int rename(const std::string& from, const std::string& to, unsigned flags);
int unlink(const std::string& path);
// A second name for the file at existing (asks the hook as a rename).
int link(const std::string& existing, const std::string& to);
int mkdir(const std::string& path, mode_t mode);
int rmdir(const std::string& path);
int stat(const std::string& path, struct stat* st);
int access(const std::string& path, int mode);
DIR* opendir(const std::string& path);

// The path a descriptor was opened with ("" when unknown).
std::string fd_path(int fd);

}  // namespace sysfile
