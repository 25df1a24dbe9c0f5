#include "materials/reccache.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>

#include "platform/paths.h"
#include "platform/sysfile.h"

namespace matfile {

namespace {

std::uint64_t g_writes = 0;
int g_scope_depth = 0;
std::uint64_t g_scope_serial = 0;
std::uint64_t g_scopes_opened = 0;

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

}  // namespace

bool FileStamp::operator==(const FileStamp& other) const
{
    if (exists != other.exists)
        return false;
    return !exists || (device == other.device && inode == other.inode && size == other.size &&
                       same_time(modified, other.modified) && same_time(changed, other.changed));
}

FileStamp file_stamp(const std::string& path)
{
    FileStamp stamp;
    struct stat st;
    if (sysfile::stat(resolve_ci(path), &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.modified = st.st_mtim;
    stamp.changed = st.st_ctim;
    return stamp;
}

bool stamp_settled(const FileStamp& stamp)
{
    // Well above the steps of the file times of local file systems.
    constexpr long long settle_ns = 200'000'000;
    if (!stamp.exists)
        return false;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    auto ns = [](const timespec& t) { return static_cast<long long>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
    const long long newest = std::max(ns(stamp.modified), ns(stamp.changed));
    return ns(now) - newest >= settle_ns;
}

void note_material_write() { ++g_writes; }
std::uint64_t material_writes() { return g_writes; }

ReadScope::ReadScope()
{
    if (g_scope_depth++ == 0)
        g_scope_serial = ++g_scopes_opened;
}

ReadScope::~ReadScope()
{
    if (--g_scope_depth == 0)
        g_scope_serial = 0;
}

std::uint64_t read_scope_serial() { return g_scope_serial; }

}  // namespace matfile
