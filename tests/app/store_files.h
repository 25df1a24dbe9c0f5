#pragma once
// The project's store files as a save writes them (FILE00.SEC, SECINFO.VNI
// and every SECT*.SHP), name and bytes, for the tests that check a change
// and its Undo, or a command that must change nothing.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "model/dirs.h"
#include "platform/user.h"
#include "tests/support/driver.h"

namespace store_files {

using Files = std::vector<std::pair<std::string, std::string>>;

// Saves the project (command 1100) and reads its store files back.
inline Files save_and_read(HWND main)
{
    SendMessageA(main, WM_COMMAND, 1100, 0);
    test::driver().pump();
    Files files;
    for (const std::string& name : list_dir_files(project_dir_path())) {
        const bool store = name == "FILE00.SEC" || name == "SECINFO.VNI" ||
                           (name.rfind("SECT", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".SHP");
        if (!store)
            continue;
        std::ifstream in(project_dir_path() + "/" + name, std::ios::binary);
        files.emplace_back(name, std::string(std::istreambuf_iterator<char>(in), {}));
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace store_files
