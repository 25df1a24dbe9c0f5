// The seven material files and EXTRAS.XTR: one file damaged in an
// auxiliary-files directory the program filled with its defaults, then
// every list loaded and every extra read. The input's first byte chooses
// the file (the older ITEM.M72 and METPAN.M72 replace their successors,
// which are converted from them).
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "materials/details.h"
#include "materials/extras.h"
#include "materials/items.h"
#include "materials/metpan.h"
#include "materials/tileshingle.h"
#include "model/dirs.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/materials/close_all.h"

namespace {

struct File {
    const char* name;
    const char* replaces;  // the newer file an older one is converted into
};
const File kFiles[] = {{"DETAIL.M72", nullptr},   {"DTLTYPE.M77", nullptr}, {"ITEM.M73", nullptr},
                       {"SUPPLIER.M72", nullptr}, {"FLATSHTS.M95", nullptr}, {"METPAN.M73", nullptr},
                       {"SHINGLES.M98", nullptr}, {"EXTRAS.XTR", nullptr},  {"ITEM.M72", "ITEM.M73"},
                       {"METPAN.M72", "METPAN.M73"}};
constexpr std::size_t kFileCount = sizeof kFiles / sizeof kFiles[0];

std::map<std::string, std::string> g_defaults;  // the files as the program made them
std::string g_aux;

void load_everything()
{
    load_detail_list();
    load_detailtype_list();
    load_item_list();
    load_supplier_list();
    load_flatsheets_list();
    load_metpan_list();
    load_tileshingle_list();
    build_detailcolor_list();
    TILESHINGLE_REC t;
    read_tileshingle_rec(1, t);
    if (open_extrasfile(1, 0)) {
        EXTRA_REC r;
        for (int ok = get_first_extrarec(r, 1), n = 0; ok && n < 100000; ok = get_next_extrarec(r, 1), ++n) {
        }
        close_extrasfile(1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string home = fuzz::init_program();
    g_aux = home + "AUX";
    fuzz::fresh_dir(g_aux);
    program_dirs().auxfiles_dir = g_aux;
    close_all_materials();
    load_everything();  // makes every default file
    if (open_extrasfile(1, 1)) {
        put_extras_version(1);
        EXTRA_REC r;
        r.description = "Ridge vent";
        r.quantity = 4;
        r.unit = "EA";
        r.cost = 12.5;
        r.markup = 0.1;
        r.order_info = "RV-4";
        put_extrarec(0, r, 1);
        r.description = "Snow guard";
        put_extrarec(1, r, 1);
        close_extrasfile(1);
    }
    close_all_materials();
    std::vector<std::string> contents;
    for (const File& f : kFiles) {
        g_defaults[f.name] = fuzz::read_file(g_aux + "/" + (f.replaces ? f.replaces : f.name));
        contents.push_back(g_defaults[f.name]);
    }
    fuzz::write_seeds_if_asked(fuzz::selector_seeds(contents));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::optional<fuzz::Choice> in = fuzz::choose(data, size, kFileCount);
    if (!in)
        return 0;
    close_all_materials();
    fuzz::fresh_dir(g_aux);
    for (const File& f : kFiles)
        if (!f.replaces)
            fuzz::write_file(g_aux + "/" + f.name, g_defaults[f.name]);
    fuzz::write_file(g_aux + "/" + kFiles[in->which].name, in->content);
    if (kFiles[in->which].replaces)
        std::remove((g_aux + "/" + kFiles[in->which].replaces).c_str());
    load_everything();
    close_all_materials();
    fuzz::forget_boxes();
    return 0;
}
