#pragma once
// Extras: free priced lines of an estimate. A project keeps its own in
// EXTRAS.XTR of its project directory; a default list of the same format
// lies in EXTRAS.XTR of the auxiliary-files directory. The file is an
// int32 version word (1) followed by 125-byte records.
#include <string>

struct EXTRA_REC {
    static constexpr int SIZE = 125;
    static constexpr int HEADER = 4;

    std::string description;  // at most 30 characters
    double quantity = 0.0;
    std::string unit;         // unit of measure, at most 20 characters
    double cost = 0.0;        // per unit of measure
    double markup = 0.0;      // a fraction
    std::string order_info;   // at most 20 characters

    static EXTRA_REC from_bytes(const unsigned char* p);
    void to_bytes(unsigned char* p) const;
};

inline constexpr int EXTRAS_VERSION = 1;

// The file of the open project (deflt 0) or the default file (deflt 1).
std::string extras_path(int deflt);

// With create 1: opens the file to be written anew and returns 1 without
// writing anything (the caller writes the version word with
// put_extras_version); the new content replaces the file when it is closed. With create 0: opens it for reading and returns
// 1 when its version word is 1; another version shows "ERROR(open_extrasfile):
// Unknown version.", closes it and returns 0. A file that cannot be opened
// returns 0 without a message.
int open_extrasfile(int deflt, int create);
// Closes the file and marks it closed; returns 1. A file opened to be
// written anew takes the old one's place now, in one step, when every write
// went well; otherwise the old file stays as it was, and "ERROR(close_extrasfile):
// Could not write <path>; the file is left as it was." is shown and 0 returned.
int close_extrasfile(int deflt);
// Writes the version word 1 at offset 0; 1 when written.
int put_extras_version(int deflt);
// Record 0, then the record after the last one read; 1 when read, 0 at the
// end of the file or when it is not open.
int get_first_extrarec(EXTRA_REC& rec, int deflt);
int get_next_extrarec(EXTRA_REC& rec, int deflt);
// Writes record i; 1 when written, 0 when the file is not open or the
// write failed.
int put_extrarec(int i, const EXTRA_REC& rec, int deflt);
