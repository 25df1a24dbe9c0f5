// VANTREL.INI damaged: the program settings (and the roof objects' own)
// read from it.
#include <cstdint>
#include <string>

#include "model/dirs.h"
#include "model/settings.h"
#include "objects/objfile.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::init_program();
    program_dirs().program_dir = program_dir();
    objects_install();
    // The file a first start writes, every key with its default.
    load_program_settings();
    save_program_settings();
    fuzz::write_seeds_if_asked({fuzz::read_file(ini_file_path())});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::write_file(ini_file_path(), std::string(reinterpret_cast<const char*>(data), size));
    load_program_settings();
    fuzz::forget_boxes();
    return 0;
}
