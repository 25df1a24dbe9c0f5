// Fuzz target: the own bilevel TIFF reader over arbitrary files; the first
// byte picks the page asked for.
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
    g_path = fuzz::init_program() + "PAGE.TIF";
    generate_huffmantree();
    // Pages of at most 4 MB: a header may ask for the whole allowance.
    plan_buffer_limit() = 4u << 20;
    std::vector<std::string> seeds;
    for (const std::string& f : planseeds::tiff_files())
        seeds.push_back(std::string(1, '\x01') + f);
    fuzz::write_seeds_if_asked(seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    fuzz::write_file(g_path, std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    load_tiff(g_path.c_str(), data[0] % 4, &plan_rec());
    plan_freetiles();
    fuzz::forget_boxes();
    return 0;
}
