#pragma once
// The C runtime calls of the Windows program, with Windows semantics:
//  - low-level files with Windows open flags and permission bits;
//  - rename fails when the target exists;
//  - streams opened in text mode (the default while fmode() is text, or
//    with "t" in the mode) write "\n" as CR LF and read CR LF as "\n";
//    binary mode ("b") is untouched.
//  - streams report failed writes: a write that still fails after three
//    tries fails the stream, which then writes nothing more and reports the
//    failure to every later call (stream_failed) and at its close.
// Names the program makes itself fall back to a case-insensitive match in
// their directory (resolve_ci) when they do not exist as written.
#include <cstdio>
#include <cstddef>
#include <functional>
#include <string>

namespace crt {

// Open flags (the values of the Windows runtime).
inline constexpr int O_RDONLY_ = 0x0000;
inline constexpr int O_WRONLY_ = 0x0001;
inline constexpr int O_RDWR_ = 0x0002;
inline constexpr int O_APPEND_ = 0x0008;
inline constexpr int O_CREAT_ = 0x0100;
inline constexpr int O_TRUNC_ = 0x0200;
inline constexpr int O_EXCL_ = 0x0400;
inline constexpr int O_TEXT_ = 0x4000;
inline constexpr int O_BINARY_ = 0x8000;
// Not of the Windows runtime: the path is used exactly as written, without
// the case-insensitive lookup (for names the program has just made, such
// as temporary files, where that lookup would only cost time).
inline constexpr int O_EXACTNAME_ = 0x1000000;
// Not of the Windows runtime either, for a file that came from elsewhere:
// a last part that is a symbolic link fails the open (ELOOP) rather than
// being followed, and a FIFO or a device opens without waiting for another
// program (reads and writes that would wait fail with EAGAIN).
inline constexpr int O_NOFOLLOW_ = 0x2000000;
inline constexpr int O_NONBLOCK_ = 0x4000000;
// Permission bits.
inline constexpr int S_IREAD_ = 0x0100;
inline constexpr int S_IWRITE_ = 0x0080;
// Seek origins.
inline constexpr int SEEK_SET_ = 0;
inline constexpr int SEEK_CUR_ = 1;
inline constexpr int SEEK_END_ = 2;

int open(const char* path, int flags, int permission = S_IREAD_ | S_IWRITE_);
int read(int handle, void* buffer, unsigned count);
int write(int handle, const void* buffer, unsigned count);
long lseek(int handle, long offset, int origin);
// Sets the length of the handle's file (cutting it or padding with zeros);
// 0 on success.
int chsize(int handle, long size);
// Whole-file helpers with the retries of the program's file layer: each
// failing read or write is tried up to three times. read_rest reads from
// the handle's position to the end of the file; write_whole writes all of
// the bytes. 0 on success, -1 after a call still failed.
int read_rest(int handle, std::string& bytes);
int write_whole(int handle, const void* buffer, std::size_t count);
int close(int handle);
// 0 when path exists (mode 0) or allows the access asked (2 write, 4 read,
// 6 both); -1 otherwise.
int access(const char* path, int mode);
int mkdir(const char* path);
int rmdir(const char* path);
// 0 on success; fails (-1) when new_path exists.
int rename(const char* old_path, const char* new_path);
// Puts old_path in the place of new_path in one step, replacing an
// existing new_path; 0 on success.
int replace(const char* old_path, const char* new_path);
// Gives the file at old_path the second name new_path, made exactly as
// given (both then name the same file); fails (-1) when new_path exists or
// the file system cannot.
int link(const char* old_path, const char* new_path);
// Flushes what was written to the handle's file to the disk; 0 on success.
int fsync(int handle);
// Flushes the entries of a directory (names made, renamed or removed in it)
// to the disk; 0 on success.
int sync_dir(const char* path);
// Flushes everything written to the file system that holds the directory
// at path (the data of its files and their entries, and those of any other
// file on it) to the disk in one call; 0 on success. A save that wrote many
// files flushes them so, where flushing each would wait for the disk once
// per file.
int sync_file_system(const char* path);
// Deletes a file; 0 on success, -1 otherwise.
int remove(const char* path);

// The default translation mode of streams opened without "t" or "b":
// O_TEXT_ (as at program start) or O_BINARY_.
int fmode();
void set_fmode(int mode);

// Opens a stream; modes as fopen ("r", "w", "a", "+") with "t" or "b".
FILE* fopen(const char* path, const char* mode);
// True when a write of a stream opened by fopen failed: the stream then
// writes nothing more and its fclose returns EOF.
bool stream_failed(FILE* stream);
// The errno of the write that failed the stream (0 while it has not failed).
int stream_error(FILE* stream);

// ---- The file call hook (tests) ----------------------------------------------
// Every system file call the platform makes (the calls above, the streams'
// reads and writes, and the file calls of files.h and profile.h) asks the
// hook first. The hook returns 0 to let the call through, or an errno value:
// the call then fails with it without being made (a close is still made).
// For a flush (Sync) it may return FILE_CALL_SKIP: the flush is not made
// and succeeds (tests that need not survive a power cut).
enum class FileCall { Open, Read, Write, Seek, Close, Sync, Rename, Remove, MakeDir, RemoveDir, List, Query };
using FileCallHook = std::function<int(FileCall call, const char* path)>;
inline constexpr int FILE_CALL_SKIP = -1;
// An empty hook lets every call through.
void set_file_call_hook(FileCallHook hook);
// Whether a hook is set: work that would go to another thread stays on the
// calling one then, so that the hook sees the calls in the order made.
bool file_call_hook_set();

}  // namespace crt
