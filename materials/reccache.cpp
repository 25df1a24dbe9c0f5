/*
 * Supplies the three things RecordCache compares to judge its records current: file stamp, write
 * count and scope serial.
 */
#include "materials/reccache.h"

#include <sys/stat.h>

#include "platform/paths.h"
#include "platform/sysfile.h"

namespace matfile {

namespace {

std::uint64_t g_writes = 0;
int g_scope_depth = 0;
std::uint64_t g_scope_serial = 0;
std::uint64_t g_scopes_opened = 0;

}  // namespace

FileStamp file_stamp(const std::string& path)
{
    struct stat st;
    if (sysfile::stat(resolve_ci(path), &st) != 0)
        return FileStamp{};
    return stamp_of(st);
}

void note_material_write() { ++g_writes; }
std::uint64_t material_writes() { return g_writes; }

ReadScope::ReadScope()
{
    // Only the outermost scope takes a new serial. Counting starts at 1, which leaves 0 to mean no
    // scope.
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
