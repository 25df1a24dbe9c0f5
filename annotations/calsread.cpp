// CALS type 1 rasters: a 2048-byte header of sixteen 128-byte text records
// followed by Group 4 data.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "annotations/ccitt.h"
#include "annotations/planread.h"
#include "model/message.h"
#include "model/recfile.h"
#include "model/settings.h"

namespace {

constexpr int CALS_HEADER = 2048;
constexpr int CALS_RECORD = 128;

// Compares without regard to case, but only a is folded, so b must be given in lower case: "RTYPE"
// matches "rtype". The lengths must agree, so a key with blanks around it does not match.
bool same_key(const std::string& a, const char* b)
{
    if (a.size() != std::strlen(b))
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i])
            return false;
    return true;
}

// Closes the descriptor on every way out of load_cals; -1 means that nothing was opened.
struct Handle {
    int fd = -1;
    ~Handle()
    {
        if (fd >= 0)
            retry_close(fd);
    }
};

}  // namespace

// Returns 0 when loaded, -2 when the file cannot be opened or its header is too short or lacks the
// type, size or density, and -1 after a message for a later failure. The record is reset first,
// and apart from the tiles its fields are filled in only once the tiles exist, so loaded is not
// set to 1 on a failure.
int load_cals(const char* path, PLAN_REC* rec)
{
    plan_resetrecord(*rec);
    Handle file;
    file.fd = retry_open(path, OPEN_READ);
    if (file.fd < 0)
        return -2;
    char header[CALS_HEADER];
    if (retry_read(file.fd, header, CALS_HEADER) != CALS_HEADER)
        return -2;
    long type = 0, width = 0, height = 0, density = 0;
    bool have_type = false, have_size = false, have_density = false;
    // The records may come in any order. One without a colon is skipped, and a key that occurs
    // twice takes its last value.
    for (int r = 0; r < CALS_HEADER / CALS_RECORD; ++r) {
        const std::string record(header + r * CALS_RECORD, CALS_RECORD);
        const std::size_t colon = record.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string key = record.substr(0, colon);
        std::string value = record.substr(colon + 1);
        // A second colon ends the value, so further text in the same record is not taken as part
        // of it.
        const std::size_t end = value.find(':');
        if (end != std::string::npos)
            value.resize(end);
        if (same_key(key, "rtype") || same_key(key, "dtype")) {
            type = std::atol(value.c_str());
            have_type = true;
        } else if (same_key(key, "rpelcnt")) {
            const std::size_t comma = value.find(',');
            if (comma != std::string::npos) {
                // atol stops at the comma: "1728,2200" gives width 1728, and the text after the
                // comma gives height 2200.
                width = std::atol(value.c_str());
                height = std::atol(value.c_str() + comma + 1);
                have_size = true;
            }
        } else if (same_key(key, "rdensity") || same_key(key, "rdensty")) {
            density = std::atol(value.c_str());
            have_density = true;
            // atol also returns 0 for text that is not a number, so such a density falls back to
            // 300 as well.
            if (density == 0) {
                density = 300;
                show_message("WARNING: Unknown rdensity reset to default; make sure to confirm scale.");
            }
        }
    }
    if (!have_type || !have_size || !have_density)
        return -2;
    switch (type) {
    case 1: break;
    case 2: show_message("ERROR(load_cals): Type 2 CALS not supported."); return -1;
    case 3: show_message("ERROR(load_cals): Type 3 CALS not supported."); return -1;
    case 4: show_message("ERROR(load_cals): Type 4 CALS not supported."); return -1;
    default: show_message("ERROR(load_cals): Unknown CALS not supported."); return -1;
    }
    MONO_PAGE page;
    // The upper bound keeps both sizes within the 32-bit signed fields they are stored in at the
    // end.
    if (width <= 0 || height <= 0 || width > 0x7FFFFFFEL || height > 0x7FFFFFFEL ||
        !page.allocate(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height))) {
        show_message("ERROR(load_cals): Could not allocate memory for bitmap bytes.");
        return -1;
    }
    const long size = retry_lseek(file.fd, 0, SEEK_END);
    if (size < CALS_HEADER || retry_lseek(file.fd, CALS_HEADER, SEEK_SET) != CALS_HEADER) {
        show_message("ERROR(load_cals): Could not go to offset.");
        return -1;
    }
    std::vector<std::uint8_t> data;
    try {
        data.resize(static_cast<std::size_t>(size - CALS_HEADER));
    } catch (const std::bad_alloc&) {
        show_message("ERROR(load_cals): Could not allocate memory for code line.");
        return -1;
    }
    // A short read is not an error here: the data is cut to the bytes that arrived, and a failed
    // read leaves none.
    const int got = data.empty() ? 0 : retry_read(file.fd, data.data(), static_cast<unsigned>(data.size()));
    data.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    // Only the runs coded black clear bits; white pixels keep the value the page had after
    // allocate. The code trees must have been built before.
    const DECODE_RESULT result = decode_group4(data.data(), data.size(), page, 0, PAINT_BLACK_CODED);
    if (result == DECODE_RUN_TOO_LONG) {
        show_message("ERROR(load_cals): Run length is greater than ImageWidth.");
        return -1;
    }
    // An unknown code is not fatal: the rows decoded so far are kept and made into tiles.
    if (result == DECODE_UNRECOGNISED)
        show_message("WARNING: Plan image was imported only up until unrecognized Huffman code.");
    switch (plan_maketiles(page, rec->tiles)) {
    case 0: break;
    case 1: show_message("ERROR(load_cals): Could not allocate bitmap list memory."); return -1;
    case 2: show_message("ERROR(load_cals): Could not allocate bitmap memory."); return -1;
    default: show_message("ERROR(load_cals): Could not create bitmap."); return -1;
    }
    rec->x_dpi = rec->y_dpi = static_cast<double>(density);
    rec->loaded = 1;
    rec->orientation_normal = 1;
    rec->width = static_cast<std::int32_t>(width);
    rec->height = static_cast<std::int32_t>(height);
    rec->path = path;
    rec->rotation_angle = 0.0;
    rec->invert_colors = program_settings().importplan_invertcolors;
    rec->scale_factor = plan_import_scalefactor();
    rec->page_count = 1;
    rec->page = 1;
    rec->multi_page = 0;
    return 0;
}
