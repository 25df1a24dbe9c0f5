// Import Materials Database: the input is every one of the eight exchange
// files of a folder (each reader takes it in its own format), appended to a
// database the program filled with its defaults and an extra. The seeds are
// the files the export writes of that database.
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "materials/details.h"
#include "materials/extras.h"
#include "materials/items.h"
#include "materials/matexport.h"
#include "materials/matimport.h"
#include "materials/metpan.h"
#include "materials/tileshingle.h"
#include "model/dirs.h"
#include "platform/crt.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/materials/close_all.h"

namespace {

const char* const kExchangeFiles[] = {"METPAN.TXT", "SHINGLES.TXT", "DETAIL.TXT", "ITEM.TXT",
                                      "SUPPLIER.TXT", "DTLTYPE.TXT", "FLATSHTS.TXT", "EXTRAS.TXT"};
const char* const kDatabaseFiles[] = {"METPAN.M73", "SHINGLES.M98", "DETAIL.M72", "ITEM.M73",
                                      "SUPPLIER.M72", "DTLTYPE.M77", "FLATSHTS.M95", "EXTRAS.XTR"};

std::map<std::string, std::string> g_database;  // the files as the program made them
std::string g_aux;
std::string g_exchange;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string home = fuzz::init_program();
    g_aux = home + "AUX";
    g_exchange = home + "EXCHANGE";
    fuzz::fresh_dir(g_aux);
    program_dirs().auxfiles_dir = g_aux;
    // Nothing here outlives a power cut: the saves need not wait for the disk.
    crt::set_file_call_hook(
        [](crt::FileCall call, const char*) { return call == crt::FileCall::Sync ? crt::FILE_CALL_SKIP : 0; });
    close_all_materials();
    load_metpan_list();
    load_tileshingle_list();
    load_detail_list();
    load_item_list();
    load_supplier_list();
    load_detailtype_list();
    load_flatsheets_list();
    if (open_extrasfile(1, 1)) {
        put_extras_version(1);
        EXTRA_REC r;
        r.description = "Ridge vent, 10 ft";
        r.unit = "EA";
        r.cost = 12.5;
        r.markup = 0.1;
        r.order_info = "RV-4";
        put_extrarec(0, r, 1);
        close_extrasfile(1);
    }
    close_all_materials();
    for (const char* name : kDatabaseFiles)
        g_database[name] = fuzz::read_file(g_aux + "/" + name);
    fuzz::fresh_dir(g_exchange);
    matinout_dir() = g_exchange;
    matinout_export_all();
    std::vector<std::string> seeds;
    for (const char* name : kExchangeFiles)
        seeds.push_back(fuzz::read_file(g_exchange + "/" + name));
    fuzz::write_seeds_if_asked(seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    close_all_materials();
    fuzz::fresh_dir(g_aux);
    for (const auto& [name, bytes] : g_database)
        fuzz::write_file(g_aux + "/" + name, bytes);
    for (const char* name : kExchangeFiles)
        fuzz::write_file(g_exchange + "/" + name, input);
    matinout_dir() = g_exchange;
    matinout_overwrite() = 0;
    matinout_import_all();
    close_all_materials();
    fuzz::forget_boxes();
    return 0;
}
