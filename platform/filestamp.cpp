/*
 * Condenses stat results into FileStamp values and judges whether a stamp is old enough to rely
 * on. Both ways of asking end in the same comparison, made on nanosecond counts from ns_of.
 */
#include "platform/filestamp.h"

#include <cerrno>
#include <ctime>

#include <algorithm>

namespace {

std::int64_t ns_of(const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

}  // namespace

FileStamp stamp_of(const struct stat& st)
{
    FileStamp stamp;
    stamp.exists = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.modified_ns = ns_of(st.st_mtim);
    stamp.changed_ns = ns_of(st.st_ctim);
    return stamp;
}

bool read_file_stamp(const std::string& path, FileStamp& stamp)
{
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        stamp = stamp_of(st);
        return true;
    }
    stamp = FileStamp{};
    return errno == ENOENT || errno == ENOTDIR;
}

bool stamp_settled(const FileStamp& stamp, std::int64_t now_ns)
{
    if (!stamp.exists)
        return false;
    // The later time counts: modified 500 ms ago but changed 100 ms ago is unsettled, as 100 ms is
    // under the 200 ms limit.
    return now_ns - std::max(stamp.modified_ns, stamp.changed_ns) >= STAMP_SETTLE_NS;
}

bool stamp_settled(const FileStamp& stamp)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return stamp_settled(stamp, ns_of(now));
}
