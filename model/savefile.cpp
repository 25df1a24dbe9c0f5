#include "model/savefile.h"

#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <system_error>

#include "model/recfile.h"
#include "model/savetx.h"
#include "platform/paths.h"

namespace {

struct SavedStream {
    std::unique_ptr<SaveScope> save;
    std::string path;
};

std::map<std::FILE*, SavedStream>& saved_streams()
{
    static std::map<std::FILE*, SavedStream> streams;
    return streams;
}

}  // namespace

std::FILE* open_saved_stream(const std::string& path, const char* mode)
{
    if (is_save_work_name(path_name(path)))
        return retry_fopen(path.c_str(), mode);
    // A folder of that name is never replaced by a file.
    std::error_code ec;
    if (std::filesystem::is_directory(resolve_ci(path), ec)) {
        errno = EISDIR;
        return nullptr;
    }
    auto save = std::make_unique<SaveScope>(path_dir(path));
    const std::string temp = save->begin_file(path);
    std::FILE* f = retry_fopen(temp.c_str(), mode);
    if (!f) {
        save->end_file(path, false);
        save->finish();
        return nullptr;
    }
    saved_streams()[f] = SavedStream{std::move(save), path};
    return f;
}

namespace {

// Closes a stream of open_saved_stream; what was written takes the file's
// place only when keep is set and the close went well. 0 when it did.
int end_saved_stream(std::FILE* stream, bool keep)
{
    auto it = saved_streams().find(stream);
    const bool closed = retry_fclose(stream) == 0;
    if (it == saved_streams().end())
        return closed ? 0 : EOF;
    SavedStream s = std::move(it->second);
    saved_streams().erase(it);
    s.save->end_file(s.path, closed && keep);
    return s.save->finish() && keep ? 0 : EOF;
}

}  // namespace

int close_saved_stream(std::FILE* stream) { return end_saved_stream(stream, true); }

void discard_saved_stream(std::FILE* stream) { end_saved_stream(stream, false); }

bool save_whole_file(const std::string& path, std::string bytes)
{
    SaveScope save(path_dir(path));
    save.put_file(path, std::move(bytes));
    return save.finish();
}
