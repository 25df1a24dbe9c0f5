/*
 * Converts metal panel records between their packed bytes and METPAN_REC, and manages METPAN.M73
 * through one shared catalogue. opn_metpan opens the file; where it meets an older layout it reads
 * all records into memory, closes the source, and then writes and reopens the file in the current
 * layout. A read failure or an unknown version ends the upgrade before anything is written.
 * Lookups and the list functions use the same catalogue, so they share its handle and list. The
 * supplier/colour word and the size-row helpers work on plain values and need no open file.
 */
#include "materials/metpan.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "materials/matmsg.h"
#include "materials/reccache.h"
#include "model/bytes.h"
#include "model/units.h"

using matfile::Catalogue;
using matfile::MsgStyle;
using matfile::put_cstr;

namespace {

// The offsets follow from the sizes: 20 rows of 95 bytes from 40 end at 1940, the count takes 2
// bytes, 30 ids take 60, 30 quantities 240 and 30 unit letters 30, which ends at 2272,
// METPAN_REC::SIZE. A change to the row size or to a maximum moves the offsets behind it.
constexpr int SIZES_OFFSET = 40;
constexpr int ACC_COUNT = 1940;
constexpr int ACC_IDS = 1942;
constexpr int ACC_QTY = 2002;
constexpr int ACC_UNITS = 2242;

// Offsets 0 to 39, which every layout holds alike.
void read_common(const unsigned char* p, METPAN_REC& r)
{
    r.index = le::get_i16(p, 0);
    r.id = le::get_i16(p, 2);
    r.description = le::get_text(p, 4, 31);
    r.supplier_color = le::get_u16(p, 35);
    r.unit = static_cast<char>(le::get_u8(p, 37));
    // A damaged count must not reach loops that index sizes with it, such as the one in
    // metpan_from_old.
    r.size_count = static_cast<std::int16_t>(matfile::clamp_count(le::get_i16(p, 38), METPAN_REC::MAX_SIZES));
}

}  // namespace

// Rows are packed: nine 8-byte numbers fill bytes 0 to 71, two letters 72 and 73, the text 74 to
// 94. The second row of a record starts at byte 135, so a struct laid over the bytes would be
// misaligned; hence the reads by offset.
PANEL_SIZE PANEL_SIZE::from_bytes(const unsigned char* p)
{
    PANEL_SIZE s;
    s.width = le::get_f64(p, 0);
    s.eff_width = le::get_f64(p, 8);
    s.length = le::get_f64(p, 16);
    s.min_length = le::get_f64(p, 24);
    s.tile_interval = le::get_f64(p, 32);
    s.start_offset = le::get_f64(p, 40);
    s.horz_step = le::get_f64(p, 48);
    s.cost = le::get_f64(p, 56);
    s.markup = le::get_f64(p, 64);
    s.min_action = static_cast<char>(le::get_u8(p, 72));
    s.step_action = static_cast<char>(le::get_u8(p, 73));
    s.order_info = le::get_text(p, 74, 21);
    return s;
}

// Must match from_bytes offset for offset, or a stored row reads back with shifted fields.
void PANEL_SIZE::to_bytes(unsigned char* p) const
{
    le::put_f64(p, 0, width);
    le::put_f64(p, 8, eff_width);
    le::put_f64(p, 16, length);
    le::put_f64(p, 24, min_length);
    le::put_f64(p, 32, tile_interval);
    le::put_f64(p, 40, start_offset);
    le::put_f64(p, 48, horz_step);
    le::put_f64(p, 56, cost);
    le::put_f64(p, 64, markup);
    le::put_u8(p, 72, static_cast<std::uint8_t>(min_action));
    le::put_u8(p, 73, static_cast<std::uint8_t>(step_action));
    put_cstr(p, 74, 21, order_info);
}

METPAN_REC::METPAN_REC() { matfile::clear_accessories(*this, 'L'); }

// All 20 rows are read whatever size_count says, and to_bytes writes all 20, so rows past the
// count survive a round trip.
METPAN_REC METPAN_REC::from_bytes(const unsigned char* p)
{
    METPAN_REC r;
    read_common(p, r);
    for (int k = 0; k < MAX_SIZES; ++k)
        r.sizes[k] = PANEL_SIZE::from_bytes(p + SIZES_OFFSET + PANEL_SIZE::SIZE * k);
    matfile::read_accessories(p, r, ACC_COUNT, ACC_IDS, ACC_QTY, ACC_UNITS);
    return r;
}

// size_count goes out as it stands, without the clamp applied on reading, so it must already lie
// within 0 to 20. The buffer needs room for 2272 bytes.
void METPAN_REC::to_bytes(unsigned char* p) const
{
    le::put_i16(p, 0, index);
    le::put_i16(p, 2, id);
    put_cstr(p, 4, 31, description);
    le::put_u16(p, 35, supplier_color);
    le::put_u8(p, 37, static_cast<std::uint8_t>(unit));
    le::put_i16(p, 38, size_count);
    for (int k = 0; k < MAX_SIZES; ++k)
        sizes[k].to_bytes(p + SIZES_OFFSET + PANEL_SIZE::SIZE * k);
    matfile::write_accessories(p, *this, ACC_COUNT, ACC_IDS, ACC_QTY, ACC_UNITS);
}

METPAN_REC default_metpan_rec()
{
    METPAN_REC r;
    r.description = "Default Metal Panel";
    // The value -1 is out of range for both kinds, so the two calls set both "none" bits and the
    // word stays 0xFFFF.
    pack_supplier_color(&r.supplier_color, SC_SUPPLIER, -1);
    pack_supplier_color(&r.supplier_color, SC_COLOR, -1);
    r.unit = 'L';
    r.size_count = 1;
    PANEL_SIZE& s = r.sizes[0];
    // In metric the literals are display values that are converted to feet for storage; otherwise
    // they are feet already.
    s.width = is_metric() ? from_display_units(0.5, UT_FEET) : 1.5;
    s.eff_width = s.width;
    s.length = is_metric() ? from_display_units(12.0, UT_FEET) : 40.0;
    s.cost = from_display_units(1.0, UT_PER_FOOT);
    return r;
}

// ---- packed supplier/colour word ----

int pack_supplier_color(std::uint16_t* field, int kind, int value)
{
    // Each kind clears its own value bits and its own "none" bit and leaves the other half alone.
    // From 0xFFFF, supplier 12 gives 0x7C0C, still without a colour; colour 3 then gives 0x0C0C.
    if (kind == SC_COLOR) {
        if (value >= 0 && value <= 15)
            *field = static_cast<std::uint16_t>((*field & 0x83FF) | (value << 10));
        else
            *field = static_cast<std::uint16_t>(*field | 0x4000);
    } else {
        // The limit is 999 although ten bits could hold 1023. A value outside the range leaves the
        // old id bits in place under the "none" bit, which unpack_supplier_color tests first.
        if (value >= 0 && value <= 999)
            *field = static_cast<std::uint16_t>((*field & 0x7C00) | value);
        else
            *field = static_cast<std::uint16_t>(*field | 0x8000);
    }
    return 1;
}

int unpack_supplier_color(std::uint16_t field, int kind)
{
    if (kind == SC_COLOR)
        return (field & 0x4000) ? -1 : (field >> 10) & 0x0F;
    return (field & 0x8000) ? -1 : field & 0x03FF;
}

// ---- size rows ----

int find_panel_size(double width, double length, int count, std::span<const PANEL_SIZE> sizes)
{
    // Keeps the walk inside the span when count is larger than it.
    int n = matfile::clamp_count(count, static_cast<int>(sizes.size()));
    for (int k = 0; k < n; ++k) {
        // The tolerance absorbs small rounding differences between stored and entered sizes: 1.504
        // matches 1.5, while 1.52 does not. With several rows in reach the earliest wins, not the
        // nearest.
        if (std::fabs(sizes[k].width - width) < 0.01 && std::fabs(sizes[k].length - length) < 0.01)
            return k;
    }
    return -1;
}

// A selection sort: pass i swaps the smallest remaining row into place i. Keys are compared
// exactly, without the tolerance of find_panel_size, and rows with equal keys may change their
// relative order. Rows (3,10), (2,20), (2,12) become (2,12), (2,20), (3,10) after one swap.
int sort_panel_sizes(METPAN_REC& rec)
{
    int n = matfile::clamp_count(rec.size_count, METPAN_REC::MAX_SIZES);
    for (int i = 0; i < n; ++i) {
        int min = i;
        for (int k = i + 1; k < n; ++k) {
            const PANEL_SIZE& a = rec.sizes[k];
            const PANEL_SIZE& m = rec.sizes[min];
            if (a.width < m.width || (a.width == m.width && a.length < m.length))
                min = k;
        }
        if (min != i)
            std::swap(rec.sizes[i], rec.sizes[min]);
    }
    return rec.size_count;
}

// ---- older layouts ----

int metpan_layout_size(MetpanLayout layout)
{
    // A record is the rows' offset, 20 rows and 332 bytes of accessories (2 + 60 + 240 + 30): M72
    // is 50 + 20 * 93 + 332 = 2242, A is 40 + 20 * 77 + 332 = 1912, B is 40 + 20 * 85 + 332 =
    // 2072.
    switch (layout) {
    case MetpanLayout::M72: return METPAN_M72_SIZE;
    case MetpanLayout::A: return METPAN_A_SIZE;
    case MetpanLayout::B: return METPAN_B_SIZE;
    }
    return METPAN_M72_SIZE;
}

// Converts the first size_count rows; later ones stay as the constructor left them. Values an
// older row does not supply are filled in, so that the result can be stored by to_bytes like a
// current record.
METPAN_REC metpan_from_old(const unsigned char* p, MetpanLayout layout)
{
    METPAN_REC r;
    read_common(p, r);
    for (int k = 0; k < r.size_count; ++k) {
        PANEL_SIZE& s = r.sizes[k];
        if (layout == MetpanLayout::M72) {
            // Tile interval and start offset are not taken from these rows and stay 0. The minimum
            // length is copied with its sign, unlike in A and B.
            const unsigned char* row = p + 50 + 93 * k;
            s.width = le::get_f64(row, 0);
            s.eff_width = le::get_f64(row, 8);
            s.length = le::get_f64(row, 16);
            s.cost = le::get_f64(row, 24);
            s.markup = le::get_f64(row, 32);
            s.min_length = le::get_f64(row, 40);
            s.order_info = le::get_text(row, 64, 21);
            s.min_action = 'A';
        } else {
            bool a = layout == MetpanLayout::A;
            // An A row has no start offset, so the fields from byte 40 on sit 8 bytes earlier than
            // in B: the cost is at 40 in A and at 48 in B.
            const unsigned char* row = p + 40 + (a ? 77 : 85) * k;
            s.width = le::get_f64(row, 0);
            s.eff_width = le::get_f64(row, 8);
            s.length = le::get_f64(row, 16);
            // The old minimum length carries the minimum action in its sign.
            double min = le::get_f64(row, 24);
            // A stored -3.5 becomes 3.5 with 'D', a stored 3.5 keeps its value with 'A'. The sign
            // must be tested before fabs drops it.
            s.min_action = min < 0.0 ? 'D' : 'A';
            s.min_length = std::fabs(min);
            s.tile_interval = le::get_f64(row, 32);
            s.start_offset = a ? 0.0 : le::get_f64(row, 40);
            s.cost = le::get_f64(row, a ? 40 : 48);
            s.markup = le::get_f64(row, a ? 48 : 56);
            s.order_info = le::get_text(row, a ? 56 : 64, 21);
        }
        s.horz_step = 0.0;
        s.step_action = 'S';
    }
    // The accessories go through a scratch record so that just the entries within the count are
    // copied; the slots past it in r keep the constructor's values.
    METPAN_REC acc;
    switch (layout) {
    case MetpanLayout::M72: matfile::read_accessories(p, acc, 1910, 1912, 1972, 2212); break;
    case MetpanLayout::A: matfile::read_accessories(p, acc, 1580, 1582, 1642, 1882); break;
    case MetpanLayout::B: matfile::read_accessories(p, acc, 1740, 1742, 1802, 2042); break;
    }
    r.accessory_count = acc.accessory_count;
    for (int k = 0; k < acc.accessory_count; ++k) {
        r.accessory_ids[k] = acc.accessory_ids[k];
        r.accessory_qty[k] = acc.accessory_qty[k];
        r.accessory_unit[k] = acc.accessory_unit[k];
    }
    return r;
}

// ---- the file ----

namespace {

// The function-local static is built at first use, so it does not depend on the order in which the
// program's other statics are initialised.
Catalogue<METPAN_REC>& metpans()
{
    static Catalogue<METPAN_REC> c{"METPAN.M73", "MPN", true, MsgStyle::StringTable, "write_metpanlist",
                                   "cls_metpan"};
    return c;
}

int found(bool f) { return f ? 1 : -1; }

// Reads every record of an older layout from an open handle; false when a
// read failed (a conversion then stops: part of a file is not the file).
bool read_old_records(int handle, int header, MetpanLayout layout, std::vector<METPAN_REC>& out)
{
    int size = metpan_layout_size(layout);
    std::vector<unsigned char> buf(static_cast<std::size_t>(size));
    out.clear();
    // Sampled before the loop because a short return ends it both at the end of the file and on an
    // error; a changed count tells the two apart.
    unsigned failures = file_read_failures();
    for (int pos = 0; get_file_rec(handle, pos, size, header, buf.data()) == size; ++pos)
        out.push_back(metpan_from_old(buf.data(), layout));
    return file_read_failures() == failures;
}

void report_unconverted(const std::string& path)
{
    matfile::report_read_failure("opn_metpan", path, "it was not converted and nothing was changed.");
}

// The layout the version words name: a first word other than 7 is the
// current layout; 7 then 3 or 4 the older layouts A and B. False for 7 with
// any other second word, a layout this program does not know (such a file
// is neither read nor written).
bool layout_of_version(std::int16_t first, std::int16_t second, bool& current, MetpanLayout& layout)
{
    // layout is set for 7.3 and 7.4 alone, so callers must look at current before they use it.
    current = first != 7;
    if (current)
        return true;
    if (second == 3 || second == 4) {
        layout = second == 3 ? MetpanLayout::A : MetpanLayout::B;
        return true;
    }
    return false;
}

void report_unknown_version(const char* routine, std::int16_t first, std::int16_t second)
{
    char text[160];
    std::snprintf(text, sizeof text, "ERROR(%s): METPAN.M73 has the unknown version %d.%d and is left as it is.",
                  routine, first, second);
    show_message(text);
}

// Replaces METPAN.M73 by the converted records and opens it.
void install_converted(std::vector<METPAN_REC>& recs)
{
    auto& c = metpans();
    // The open is tried only after a successful write, so the message shown here concerns a failed
    // open and not a failed write.
    if (c.write_records(recs, "opn_metpan") && !c.open_existing())
        show_stringmsg(MSG_OPEN_FILE, "opn_metpan");
}

}  // namespace

// Returns nothing, so a caller learns of a failure from the handle. While a handle is open the
// call does nothing, which makes it cheap to repeat before an access.
void opn_metpan()
{
    auto& c = metpans();
    if (c.handle >= 0)
        return;
    matfile::open_or(c, "opn_metpan", [] {
        std::string old_path = matfile::aux_path("METPAN.M72");
        int old = retry_open(old_path.c_str(), OPEN_READ);
        if (old < 0) {
            // errno must be tested before another call can change it. Just a missing old file
            // leads to a new default file; an old file that exists but cannot be opened is
            // reported, so that its records are not passed over.
            if (errno != ENOENT) {
                report_unconverted(old_path);
                return;
            }
            crt_metpan();
            return;
        }
        std::vector<METPAN_REC> recs;
        bool read = read_old_records(old, 0, MetpanLayout::M72, recs);
        retry_close(old);
        if (!read) {
            report_unconverted(old_path);
            return;
        }
        install_converted(recs);
    });
    if (c.handle < 0)
        return;
    std::int16_t first = 0, second = 0;
    unsigned failures = file_read_failures();
    if (get_file_version(c.handle, &first, &second) != 1) {
        // Closed before either branch: crt_metpan is given opn_metpan as its opener, and
        // opn_metpan returns at once while a handle is held.
        matfile::close_handle(c.handle);
        // A file too short to hold them is replaced by the default; one
        // whose words could not be read is left as it is.
        if (file_read_failures() != failures) {
            matfile::report_read_failure("opn_metpan", c.path(), "it was left as it is.");
            return;
        }
        show_message("Unable to get version information");
        crt_metpan();
        return;
    }
    bool current = false;
    MetpanLayout layout = MetpanLayout::A;
    if (!layout_of_version(first, second, current, layout)) {
        report_unknown_version("opn_metpan", first, second);
        matfile::close_handle(c.handle);
        return;
    }
    if (current)
        return;
    std::vector<METPAN_REC> recs;
    bool read = read_old_records(c.handle, VERSION_HDR_SIZE, layout, recs);
    // The records are in memory by now, and install_converted is about to replace this same file,
    // so the handle is given up first.
    matfile::close_handle(c.handle);
    if (!read) {
        report_unconverted(c.path());
        return;
    }
    install_converted(recs);
}

int crt_metpan()
{
    return matfile::create_default(metpans(), "Metal Panel", "crt_metpan", {default_metpan_rec()}, opn_metpan);
}

int cls_metpan() { return metpans().close() ? 0 : -1; }
int get_metpan_rec(int id, METPAN_REC& rec) { return found(metpans().get(id, rec)); }
const METPAN_REC* find_metpan_rec(int id)
{
    static matfile::RecordCache<METPAN_REC> cache;
    return cache.find(metpans(), id, opn_metpan);
}
int get_next_metpan_rec(METPAN_REC& rec) { return found(metpans().next(rec)); }

bool write_metpanlist()
{
    auto& c = metpans();
    // A file of unknown version is never overwritten.
    int handle = retry_open(c.path().c_str(), OPEN_READ);
    if (handle >= 0) {
        std::int16_t first = 0, second = 0;
        bool current = false;
        MetpanLayout layout;
        // A version that was read but not recognised blocks the write. 7.3 and 7.4 pass and are
        // replaced by the current layout, and so does a file whose version words were not
        // obtained.
        bool known = get_file_version(handle, &first, &second) != 1 ||
                     layout_of_version(first, second, current, layout);
        retry_close(handle);
        if (!known) {
            report_unknown_version("write_metpanlist", first, second);
            return false;
        }
    }
    // This reorders the rows in memory too, so an index of a size row taken before the write may
    // name another row afterwards.
    for (METPAN_REC& rec : c.list.records)
        sort_panel_sizes(rec);
    return c.write_list();
}

void load_metpan_list() { metpans().load_list_once(opn_metpan); }

void free_metpan_list() { metpans().list.clear(); }
MaterialList<METPAN_REC>& metpan_list() { return metpans().list; }
int metpan_file_handle() { return metpans().handle; }
