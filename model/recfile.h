#pragma once
// Record files and the retrying file layer: every file operation of the
// program goes through these wrappers, which repeat a failing call up to
// three times at once. Binary record files are arrays of fixed-size
// little-endian records: record i of size s after a header of h bytes lies
// at h + i x s.
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/crt.h"

// Open flags used with retry_open.
inline constexpr int OPEN_CREATE = crt::O_CREAT_ | crt::O_TRUNC_ | crt::O_RDWR_ | crt::O_BINARY_;
inline constexpr int OPEN_UPDATE = crt::O_RDWR_ | crt::O_BINARY_;
// Creates a file that does not exist yet (fails when it does): a file that
// could not be opened is never truncated by making it anew.
inline constexpr int OPEN_CREATE_NEW = crt::O_CREAT_ | crt::O_EXCL_ | crt::O_RDWR_ | crt::O_BINARY_;
inline constexpr int OPEN_READ = crt::O_RDONLY_ | crt::O_BINARY_;
inline constexpr int OPEN_PERMISSION = crt::S_IREAD_ | crt::S_IWRITE_;

// The two words of VERSION_HDR, the 4-byte header of most record files.
inline constexpr std::int16_t VERSION_HDR_FIRST = 9;
inline constexpr std::int16_t VERSION_HDR_SECOND = 8;
inline constexpr int VERSION_HDR_SIZE = 4;

int retry_open(const char* path, int flags, int permission = OPEN_PERMISSION);
int retry_close(int handle);
int retry_read(int handle, void* buffer, unsigned count);
int retry_write(int handle, const void* buffer, unsigned count);
long retry_lseek(int handle, long offset, int origin);
// Sets the length of the handle's file (crt::chsize); 0 on success.
int retry_chsize(int handle, long size);
int file_access(const char* path, int mode);
int retry_mkdir(const char* path);
int retry_rename(const char* old_path, const char* new_path);
int retry_remove(const char* path);
FILE* retry_fopen(const char* path, const char* mode);
int retry_fclose(FILE* stream);
char* safe_fgets(char* buffer, int size, FILE* stream);
int safe_fgetc(FILE* stream);
int retry_fgetpos(FILE* stream, fpos_t* position);
int retry_fputs(const char* text, FILE* stream);
int retry_fseek(FILE* stream, long offset, int origin);
// A write to a stream whose earlier write failed (crt::stream_failed) fails
// at once; retry_fputs and retry_fclose return EOF for such a stream.

// The calls of an all-or-nothing replacement: putting a file in the place
// of another (replacing it), flushing a file or a directory to the disk.
// A file's flush is made once: after a failed fsync the system may have
// dropped the pages it could not write, so a second fsync that succeeds
// would prove nothing.
int retry_replace(const char* old_path, const char* new_path);
int flush_file(int handle);
int retry_sync_dir(const char* path);
// Flushes every file written to the file system that holds the directory
// at path in one call (crt::sync_file_system); made once, as a file's flush.
int flush_file_system(const char* path);

// Reads a whole file into bytes; false (bytes emptied) when it could not be
// opened (missing set when it does not exist) or a read failed.
bool read_whole_file(const std::string& path, std::string& bytes, bool* missing = nullptr);
// Writes all of bytes at the handle's position; false when a write failed.
bool write_all(int handle, const std::string& bytes);

// Read failures: every read, seek or stream read that still failed after its
// tries, and every file a reader found but could not open
// (note_read_failure), is counted. A reader that must not take part of a
// file for the whole of it compares the count before and after reading.
unsigned file_read_failures();
// The path of the file of the last read failure ("" when unknown).
const std::string& last_read_failure_path();
void note_read_failure(const std::string& path);
// The path a handle of retry_open was opened with ("" when unknown), or the
// one name_handle gave it.
std::string handle_path(int handle);
// Names the file behind an open handle in the reports of its failures: the
// work file of a save is named as the file the user knows, which it becomes.
void name_handle(int handle, const std::string& path);

// The system's error (an errno value) of the last file call of this layer
// that still failed after its tries (0 before any), and the text that
// names it in messages ("No space left on device").
int last_file_error();
std::string file_error_text(int error);
// The number of such failures so far: an operation takes it before it
// starts and asks first_file_error_since for the cause of its failure.
int file_failure_count();
// The error of the first failure after count failures, not counting files
// that were found missing (a missing file is often only looked for); the
// first of those when there is no other; 0 when none failed since.
int first_file_error_since(int count);

// Record option of get_file_rec: 1 = a header-value record, whose five
// 32-bit text sizes (plot sizes A to E) read as 0 become 9.
inline constexpr int RECOPT_PLAIN = 0;
inline constexpr int RECOPT_HDR = 1;

// Reads record index of size bytes at header + index x size; returns size
// when the whole record was read, -1 on a short read, a read error or a
// bad argument (the short read is how readers find the end of a file).
int get_file_rec(int handle, int index, int size, int header, void* buffer, int option = RECOPT_PLAIN);
// Writes record index; returns what retry_write returned (0 for a negative
// handle, -1 for other bad arguments, nothing written then).
int put_file_rec(int handle, int index, int size, int header, const void* buffer);
// Writes VERSION_HDR (9, 8) at the start of the file; 0 for a bad handle.
int put_file_version(int handle);
// Reads the first word into first and, when that worked and second is not
// null, the second word into second; 1 when both were read, 0 otherwise.
int get_file_version(int handle, std::int16_t* first, std::int16_t* second);

// A file built in memory the way put_file_rec and put_file_version write a
// file: a record beyond the end extends it, the gap filled with zeros.
void put_image_rec(std::string& image, int index, int size, int header, const void* buffer);
void put_image_version(std::string& image);
// Reads record index of a file read whole into image, as get_file_rec reads
// it from the file: size, or -1 when the image ends before the record's end
// or for a bad argument.
int get_image_rec(const std::string& image, int index, int size, int header, void* buffer);

// Number of attempts each retrying wrapper made in its last call (tests).
int last_retry_attempts();

// Layout of the header-value record that option 1 knows: the offset of its
// five 32-bit text sizes.
inline constexpr int HDR_REC_SIZE = 436;
inline constexpr int HDR_TEXTSIZE_OFFSET = 176;
inline constexpr int HDR_PLOT_SIZES = 5;
