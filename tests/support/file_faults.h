#pragma once
// The program "dies" at the first file call of a kind on a file whose path
// ends as given: from there on no file call reaches the disk (each fails
// with EIO), as after a kill. Lives for one scope.
#include <cerrno>
#include <string>

#include "platform/crt.h"

class DiesAt {
public:
    DiesAt(crt::FileCall kind, std::string ending) : kind_(kind), ending_(std::move(ending))
    {
        crt::set_file_call_hook([this](crt::FileCall call, const char* path) {
            std::string p = path;
            if (call == kind_ && p.size() >= ending_.size() &&
                p.compare(p.size() - ending_.size(), ending_.size(), ending_) == 0)
                dead_ = true;
            return dead_ ? EIO : 0;
        });
    }
    ~DiesAt() { crt::set_file_call_hook({}); }
    DiesAt(const DiesAt&) = delete;
    DiesAt& operator=(const DiesAt&) = delete;
    bool dead() const { return dead_; }

private:
    crt::FileCall kind_;
    std::string ending_;
    bool dead_ = false;
};
