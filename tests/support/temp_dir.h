#pragma once
// A fresh directory for one test, removed with everything in it at the end.
#include <filesystem>
#include <string>

class TempDir {
public:
    TempDir();
    // A fresh directory under base.
    explicit TempDir(const std::filesystem::path& base);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // path()/name as a string
    std::string file(const std::string& name) const;

private:
    std::filesystem::path path_;
};

// Writes bytes to a file, replacing it.
void write_file(const std::string& path, const std::string& bytes);
// Reads a whole file as bytes ("" when missing).
std::string read_file(const std::string& path);
