#include "model/dircopy.h"

#include <string>
#include <vector>

#include "model/message.h"
#include "model/recfile.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace {

// The plain files of a directory, in listing order.
std::vector<std::string> list_files(const std::string& dir)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(path_join(dir, "*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.emplace_back(data.cFileName);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return names;
}

bool is_kept_text(const std::string& name)
{
    if (iequals(name, "COMMENTS.TXT"))
        return true;
    for (int i = 1; i <= 5; ++i)
        if (iequals(name, "HDRNOTE" + std::to_string(i) + ".TXT"))
            return true;
    return false;
}

}  // namespace

int copy_file_handles(int source, int target)
{
    retry_lseek(source, 0, crt::SEEK_SET_);
    retry_lseek(target, 0, crt::SEEK_SET_);
    unsigned char block[128];
    int got;
    while ((got = retry_read(source, block, sizeof block)) > 0)
        if (retry_write(target, block, static_cast<unsigned>(got)) != got)
            return -1;
    return got;
}

int saveas(const char* source, const char* target, int all)
{
    std::string src = source ? source : "";
    std::string dst = target ? target : "";
    DWORD attr = GetFileAttributesA(dst.c_str());
    if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY)) {
        for (const std::string& name : list_files(dst))
            retry_remove(path_join(dst, name).c_str());
    } else if (retry_mkdir(dst.c_str()) != 0) {
        show_message("ERROR(saveas): could not create directory");
        return 0;
    }
    int ok = 1;
    for (const std::string& name : list_files(src)) {
        if (!all && name.size() >= 3 && iequals(name.substr(name.size() - 3), "TXT") && !is_kept_text(name))
            continue;
        int in = retry_open(path_join(src, name).c_str(), OPEN_UPDATE);
        if (in < 0) {
            show_message("ERROR(saveas): Could not open source file.");
            ok = 0;
            continue;
        }
        int out = retry_open(path_join(dst, name).c_str(), OPEN_CREATE);
        if (out < 0 || copy_file_handles(in, out) < 0)
            ok = 0;
        if (out >= 0 && retry_close(out) != 0)
            ok = 0;
        retry_close(in);
    }
    return ok;
}
