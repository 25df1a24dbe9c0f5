#pragma once
// The threads this process holds now, its own among them (/proc/self/task).
#include <cstddef>
#include <filesystem>
#include <system_error>

inline std::size_t process_threads()
{
    std::size_t n = 0;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator("/proc/self/task", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        ++n;
    return n;
}
