#pragma once
// A fresh auxiliary-files directory for each test, every material file
// closed and every list freed before and after it, and byte readers that
// take files apart without the record code.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "tests/support/raw_bytes.h"

#include "tests/support/temp_dir.h"

class MaterialsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A file of the auxiliary-files directory.
    std::string aux(const std::string& name) const { return dir_.file(name); }
    std::string bytes_of(const std::string& name) const { return read_file(aux(name)); }

private:
    TempDir dir_;
    std::string saved_aux_;
};

// Little-endian fields of a byte string, read byte by byte.
inline void puttext(std::string& b, std::size_t off, const std::string& s) { b.replace(off, s.size(), s); }

// The version header 9, 8 of ITEM.M73 and METPAN.M73.
inline std::string version_hdr() { return std::string("\x09\x00\x08\x00", 4); }
