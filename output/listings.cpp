/*
 * Produces the printed listings through one shared path, run_listing, which lets a writer function
 * fill the file and then prints from the same stream. The public routines differ only in the
 * listing kind and the writer they pass on.
 */
#include "output/listings.h"

#include <cstdio>
#include <functional>
#include <string>

#include "materials/matlistings.h"
#include "model/dirs.h"
#include "model/message.h"
#include "model/recfile.h"
#include "model/settings.h"
#include "output/printing.h"

namespace {

// Opens the listing file, writes it with the tab-file switch off, prints
// and closes it; 0 when the file could not be opened.
int run_listing(const LISTING_KIND& kind, const std::function<void(std::FILE*)>& write)
{
    const std::string path = program_dirs().program_dir + kind.file;
    std::FILE* stream = retry_fopen(path.c_str(), "w+t");
    if (!stream) {
        show_stringmsg(MSG_OPEN_FILE, kind.routine);
        return 0;
    }
    int& tabtext = program_settings().tabtext;
    const int saved = tabtext;
    // The switch belongs to the whole program, so it is off only while the writer runs and then
    // gets its old value back.
    tabtext = 0;
    write(stream);
    tabtext = saved;
    // A C stream needs a flush or a seek between writing and reading; the w+ mode above permits
    // both.
    std::fflush(stream);
    print_textfile(stream);
    retry_fclose(stream);
    return 1;
}

}  // namespace

void item_rep() { run_listing(LISTING_ITEMS, item_listing); }
void supplier_rep() { run_listing(LISTING_SUPPLIERS, supplier_listing); }
int detailtype_rep() { return run_listing(LISTING_DETAILTYPES, detailtype_listing); }
int extras_rep(const SSDATA* extras)
{
    // The pointer is used only before run_listing returns, so the caller need not keep extras
    // longer.
    return run_listing(LISTING_EXTRAS, [extras](std::FILE* s) { extras_listing(s, extras); });
}
int tileshingle_rep() { return run_listing(LISTING_TILES, tileshingle_listing); }
void detail_rep() { run_listing(LISTING_DETAILS, detail_listing); }
void metpan_rep() { run_listing(LISTING_METPAN, metpan_listing); }
int flatsheets_rep() { return run_listing(LISTING_FLATSHEETS, flatsheets_listing); }
void secsumm_rep(int page_per_block)
{
    run_listing(LISTING_SECSUMM, [page_per_block](std::FILE* s) { secsumm_listing(s, page_per_block); });
}
