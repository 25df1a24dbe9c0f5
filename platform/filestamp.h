#pragma once
// Whether a file changed on the disk: what stat tells of it that changes
// when its content is replaced or written (device and inode, size, the
// modification and change times in nanoseconds). Kept beside what was read
// from the file and compared with a stamp taken later; a file changed very
// shortly before it was stamped may change again without a new stamp
// (file times advance in steps), which stamp_settled tells.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>

struct FileStamp {
    bool exists = false;  // false: not found (everything else 0)
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified_ns = 0;
    std::int64_t changed_ns = 0;

    bool operator==(const FileStamp& other) const = default;
};

// The stamp of what stat answered.
FileStamp stamp_of(const struct stat& st);
// The stamp of the file at the path as given (not looked up ignoring
// case), asked of the system directly: a check, not a use of the file.
// False when the system could not tell (stat failed for another reason
// than a missing file); the stamp is then that of a missing file.
bool read_file_stamp(const std::string& path, FileStamp& stamp);

// How long after its last change a file's stamp vouches for its content:
// well above the steps of the file times of local file systems.
inline constexpr std::int64_t STAMP_SETTLE_NS = 200'000'000;
// False while the file was changed (modified or its inode changed) less
// than STAMP_SETTLE_NS before now_ns (real time, nanoseconds), and for a
// missing file.
bool stamp_settled(const FileStamp& stamp, std::int64_t now_ns);
// The same at the present time.
bool stamp_settled(const FileStamp& stamp);
