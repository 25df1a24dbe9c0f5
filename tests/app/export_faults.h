#pragma once
// Folders and files the exports cannot write, for one scope: a read-only
// folder (no file can be made in it or renamed into it; where permissions
// do not bind, as for the superuser, the folder is made immutable; a test
// skips when neither holds) and a file on a full disk (its writes fail,
// also those to the temporary file a save writes it to; every other call
// goes through).
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/crt.h"

class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(std::string folder) : folder_(std::move(folder))
    {
        std::error_code ec;
        std::filesystem::permissions(folder_,
                                     std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                         std::filesystem::perms::others_write,
                                     std::filesystem::perm_options::remove, ec);
        // Permissions do not bind the superuser; the immutable flag does.
        if (!holds())
            immutable_ = set_immutable(true);
    }
    ~ReadOnlyFolder()
    {
        if (immutable_)
            set_immutable(false);
        std::error_code ec;
        std::filesystem::permissions(folder_, std::filesystem::perms::owner_write, std::filesystem::perm_options::add,
                                     ec);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // False when this system still lets the test make a file in the folder.
    bool holds() const
    {
        const std::string probe = folder_ + "/.write_probe";
        const int fd = ::open(probe.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
        if (fd < 0)
            return true;
        ::close(fd);
        ::unlink(probe.c_str());
        return false;
    }

private:
    bool set_immutable(bool on) const
    {
        const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    std::string folder_;
    bool immutable_ = false;
};

class FullDiskFor {
public:
    explicit FullDiskFor(std::string ending) : ending_(std::move(ending))
    {
        crt::set_file_call_hook([this](crt::FileCall call, const char* path) {
            const std::string p = path ? path : "";
            // The file itself, or the temporary file a save writes it to.
            const bool match = ends_with(p, ending_) || ends_with(p, ending_ + ".$SV");
            return match && call == crt::FileCall::Write ? ENOSPC : 0;
        });
    }
    ~FullDiskFor() { crt::set_file_call_hook({}); }
    FullDiskFor(const FullDiskFor&) = delete;
    FullDiskFor& operator=(const FullDiskFor&) = delete;

private:
    static bool ends_with(const std::string& p, const std::string& end)
    {
        return p.size() >= end.size() && p.compare(p.size() - end.size(), end.size(), end) == 0;
    }

    std::string ending_;
};
