// Timing of the material exchange files on a full database: 1000 records
// of every kind (metal panels with 20 size rows and 30 accessories, tiles
// and details with 30 accessories) and 1000 default extras. Export writes
// the eight text files; the overwriting import reads them back and
// rewrites every material file; the append reads a 500-record database
// onto itself, renumbering every id and the references that follow them.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "materials/details.h"
#include "materials/extras.h"
#include "materials/items.h"
#include "materials/matexport.h"
#include "materials/matimport.h"
#include "materials/metpan.h"
#include "materials/tileshingle.h"
#include "model/dirs.h"
#include "platform/msgbox.h"

namespace fs = std::filesystem;

namespace {

// The ids step by 7 and wrap at n, so each names an item that write_database also makes (0 to n -
// 1): for k = 29 and n = 500 that is 203. n must be above zero for the remainder.
template <class Rec>
void fill_accessories(Rec& r, int n)
{
    r.accessory_count = static_cast<std::int16_t>(Rec::MAX_ACCESSORIES);
    for (int k = 0; k < Rec::MAX_ACCESSORIES; ++k) {
        r.accessory_ids[static_cast<std::size_t>(k)] = static_cast<std::int16_t>((k * 7) % n);
        r.accessory_qty[static_cast<std::size_t>(k)] = 0.5 * (k + 1);
    }
}

// Writes n records of every kind into the auxiliary-files directory.
void write_database(int n)
{
    // These lists outlive the call, so records left by an earlier database are cleared before new
    // ones are added.
    auto& panels = metpan_list();
    panels.records.clear();
    auto& tiles = tileshingle_list();
    tiles.records.clear();
    auto& details = detail_list();
    details.records.clear();
    auto& items = item_list();
    items.records.clear();
    auto& suppliers = supplier_list();
    suppliers.records.clear();
    auto& types = detailtype_list();
    types.records.clear();
    auto& sheets = flatsheets_list();
    sheets.records.clear();
    for (int id = 0; id < n; ++id) {
        // Ids are held in 16 bits, so n must not exceed 32768, or the higher ids would no longer
        // match the loop counter.
        const auto id16 = static_cast<std::int16_t>(id);
        const std::string name = "MATERIAL, " + std::to_string(id);
        METPAN_REC p;
        p.id = id16;
        p.description = name;
        // Supplier and color share one field, packed in two calls. Record 35 gets supplier 35,
        // which this same loop creates, and color 35 % 16 = 3.
        pack_supplier_color(&p.supplier_color, SC_SUPPLIER, id);
        pack_supplier_color(&p.supplier_color, SC_COLOR, id % 16);
        p.size_count = METPAN_REC::MAX_SIZES;
        for (int k = 0; k < METPAN_REC::MAX_SIZES; ++k) {
            PANEL_SIZE& s = p.sizes[static_cast<std::size_t>(k)];
            s.width = 1 + k * 0.125;
            s.eff_width = s.width - 0.125;
            s.length = 10 + k;
            s.cost = 2.5;
            s.order_info = "ORDER-" + std::to_string(k);
        }
        fill_accessories(p, n);
        panels.records.push_back(p);
        TILESHINGLE_REC t;
        t.id = id16;
        t.description = name;
        fill_accessories(t, n);
        tiles.records.push_back(t);
        DETAIL_REC d;
        d.id = id16;
        d.description = name;
        // Type and supplier reuse the detail's own id. Both records are made in this same pass, so
        // the two references find their targets.
        d.detail_type = id16;
        d.supplier = id16;
        fill_accessories(d, n);
        details.records.push_back(d);
        ITEM_REC i;
        i.id = id16;
        i.description = name;
        i.supplier = id16;
        items.records.push_back(i);
        SUPPLIER_REC s;
        s.id = id16;
        s.company = name;
        s.address1 = "1 MAIN ST, SUITE " + std::to_string(id);
        suppliers.records.push_back(s);
        DETAILTYPE_REC dt;
        dt.id = id16;
        dt.description = name;
        dt.abbreviation = "DT" + std::to_string(id);
        types.records.push_back(dt);
        FLATSHEETS_REC f;
        f.id = id16;
        f.description = name;
        f.supplier = id16;
        sheets.records.push_back(f);
    }
    panels.loaded = tiles.loaded = details.loaded = items.loaded = true;
    suppliers.loaded = types.loaded = sheets.loaded = true;
    write_metpanlist();
    write_tileshingle_list();
    write_detaillist();
    write_itemlist();
    write_supplierlist();
    write_detailtype_list();
    write_flatsheets_list();
    // Released only after the seven writers have run, since the records to be written are in these
    // lists.
    free_metpan_list();
    free_tileshingle_list();
    free_detail_list();
    free_item_list();
    free_supplier_list();
    free_detailtype_list();
    free_flatsheets_list();
    open_extrasfile(1, 1);
    put_extras_version(1);
    for (int k = 0; k < n; ++k) {
        EXTRA_REC e;
        e.description = "EXTRA " + std::to_string(k);
        e.unit = "EACH";
        e.cost = k;
        put_extrarec(k, e, 1);
    }
    close_extrasfile(1);
}

// A fresh auxiliary-files directory holding a database of n records of
// every kind, exported to its folder "exchange"; the limit messages
// answered unseen.
struct Database {
    fs::path dir;
    fs::path exchange;
    explicit Database(int n)
    {
        char name[] = "/tmp/vantrel-bench-XXXXXX";
        dir = mkdtemp(name);
        exchange = dir / "exchange";
        fs::create_directory(exchange);
        msgbox_script::begin();
        // Set before the database is written and exported, so that a box raised by either step
        // already meets this empty handler.
        msgbox_script::set_unexpected_handler([](const msgbox_script::Box&) {});
        // Each directory is set before the step that uses it: write_database writes into this one,
        // and the export fills the exchange folder. The import benchmarks read what that export
        // leaves.
        program_dirs().auxfiles_dir = dir.string();
        write_database(n);
        matinout_dir() = exchange.string();
        matinout_export_all();
    }
    ~Database()
    {
        std::error_code ec;
        // The error_code overload reports a failed removal through ec instead of throwing, which
        // in a destructor would end the program.
        fs::remove_all(dir, ec);
        msgbox_script::end();
    }
    // The material files as they are now, kept to be put back.
    void keep()
    {
        saved = dir / "saved";
        fs::create_directory(saved);
        // Only regular files directly in dir are copied, which passes over the folders exchange
        // and saved.
        for (const auto& e : fs::directory_iterator(dir))
            if (e.is_regular_file())
                fs::copy_file(e.path(), saved / e.path().filename(), fs::copy_options::overwrite_existing);
    }
    // Needs keep() first, as saved is an empty path until then. Files are put back by name; one
    // without a kept copy stays as it is.
    void restore() const
    {
        for (const auto& e : fs::directory_iterator(saved))
            fs::copy_file(e.path(), dir / e.path().filename(), fs::copy_options::overwrite_existing);
    }
    fs::path saved;
};

void BM_ExportFullDatabase(benchmark::State& state)
{
    Database db(1000);
    for (auto _ : state)
        benchmark::DoNotOptimize(matinout_export_all());
}
BENCHMARK(BM_ExportFullDatabase)->Unit(benchmark::kMillisecond);

// Nothing is restored between rounds: the import replaces the records instead of adding to them,
// so each round starts from a database of the same size.
void BM_ImportOverwriteFullDatabase(benchmark::State& state)
{
    Database db(1000);
    matinout_overwrite() = 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(matinout_import_all());
}
BENCHMARK(BM_ImportOverwriteFullDatabase)->Unit(benchmark::kMillisecond);

// An append leaves its result on disk, so the kept files are put back before each round. Without
// that, the first round would turn 500 records into 1000 and the second would start from those
// 1000. The copying is done with the timer paused, so only the import is measured.
void BM_ImportAppendOntoItself(benchmark::State& state)
{
    Database db(500);
    db.keep();
    matinout_overwrite() = 0;
    for (auto _ : state) {
        state.PauseTiming();
        db.restore();
        state.ResumeTiming();
        benchmark::DoNotOptimize(matinout_import_all());
    }
}
BENCHMARK(BM_ImportAppendOntoItself)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
