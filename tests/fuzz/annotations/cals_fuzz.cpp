// Fuzz target: the CALS reader (header and Group 4 data) over arbitrary
// files.
#include <cstddef>
#include <cstdint>
#include <string>

#include "annotations/ccitt.h"
#include "annotations/planread.h"
#include "tests/fuzz/annotations/plan_seeds.h"
#include "tests/fuzz/fuzz_support.h"

namespace {
std::string g_path;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_path = fuzz::init_program() + "PAGE.CAL";
    generate_huffmantree();
    // Pages of at most 4 MB: a header may ask for the whole allowance.
    plan_buffer_limit() = 4u << 20;
    fuzz::write_seeds_if_asked({planseeds::cals_file(), planseeds::cals_file("70000,3")});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::write_file(g_path, std::string(reinterpret_cast<const char*>(data), size));
    load_cals(g_path.c_str(), &plan_rec());
    plan_freetiles();
    fuzz::forget_boxes();
    return 0;
}
