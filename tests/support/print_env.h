#pragma once
// What printing touches, made private to a test: the home and documents
// folders ("PDF File" writes there), the temporary folder (documents being
// written), the CUPS server (a socket nobody listens on, until a
// PrivateCups takes over) and the system's paper (Letter). Notices of
// finished documents are kept.
#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_dir.h"

class PrintEnvironment {
public:
    PrintEnvironment();
    ~PrintEnvironment();
    PrintEnvironment(const PrintEnvironment&) = delete;
    PrintEnvironment& operator=(const PrintEnvironment&) = delete;

    // Where "PDF File" saves (a "Documents" folder named in user-dirs.dirs).
    std::string documents() const { return dir_.file("home/Documents"); }
    std::string temp() const { return dir_.file("tmp"); }
    // The files in a folder, sorted; hidden ones too.
    static std::vector<std::string> files(const std::string& folder);

    // (line, failed) of every notice so far, and the PDFs "PDF File" said
    // it wrote (full paths).
    std::vector<std::pair<std::string, bool>> notices;
    std::vector<std::string> files_saved;

private:
    TempDir dir_;
    std::vector<std::pair<std::string, std::string>> saved_;  // variable, old value ("\x01": unset)
};
