/*
 * Fetches the key names of a settings section as one block, then keeps the numbers that follow the
 * prefix.
 */
#include "model/inikeys.h"

#include <cctype>
#include <cstring>
#include <set>
#include <string>

#include "model/settings.h"
#include "platform/paths.h"
#include "platform/profile.h"

std::vector<long long> ini_numbered_keys(const char* section, const char* prefix, long long count)
{
    const std::string file = ini_file_path();
    std::vector<char> buffer(4096);
    for (;;) {
        DWORD n = GetPrivateProfileStringA(section, nullptr, "", buffer.data(), static_cast<DWORD>(buffer.size()),
                                           file.c_str());
        // A list cut short returns the size less 2 (4094 for the first buffer), so the read is
        // repeated with twice the room.
        if (n + 2 < buffer.size())
            break;
        buffer.resize(buffer.size() * 2);
    }
    const std::size_t len = std::strlen(prefix);
    std::set<long long> found;
    for (const char* p = buffer.data(); *p; p += std::strlen(p) + 1) {
        const std::string key = p;
        // At most 12 characters may follow the prefix, so std::stoll below cannot overflow.
        if (key.size() <= len || key.size() > len + 12 || !iequals(std::string_view(key).substr(0, len), prefix))
            continue;
        const std::string digits = key.substr(len);
        if (digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const long long n = std::stoll(digits);
        // Converting back rejects padded numbers: "007" gives 7, then "7", which differs.
        if (std::to_string(n) == digits && n < count)
            found.insert(n);
    }
    return {found.begin(), found.end()};
}
