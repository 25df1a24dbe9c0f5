#include "model/secinfo.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "model/bytes.h"
#include "model/dircopy.h"
#include "model/dirs.h"
#include "model/message.h"
#include "model/recfile.h"
#include "model/savetx.h"
#include "model/storehooks.h"
#include "model/templates.h"
#include "model/units.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/sysfile.h"

namespace {

std::vector<INF_REC> g_infs;
// Counts every change of g_infs: each writer of the list moves it.
std::uint64_t g_inf_writes = 1;
// The records packed (packed_inf_rec), each with the count it was packed
// at.
struct PackedInf {
    std::uint64_t at = 0;
    std::array<unsigned char, INF_REC_SIZE> bytes{};
};
std::vector<PackedInf> g_packed_infs;
double g_scale = DEFAULT_PROJECT_SCALE;

// One byte range of an older record copied into the current layout.
struct FieldCopy {
    int to;
    int from;
    int width;
};

// An older record layout: its size and where its fields lie. cone_from is
// the offset of the f64 panel width (feet) from which the cone/dome panel
// width (inches) is made, -1 when the width is copied as it stands.
struct OldLayout {
    int size;
    int cone_from;
    std::vector<FieldCopy> copies;
};

const OldLayout LAYOUT_145{145, -1, {{0, 0, 145}}};
const OldLayout LAYOUT_143{143, -1, {{0, 0, 143}}};
const OldLayout LAYOUT_139{139, 16,
                           {{8, 8, 100}, {112, 108, 1}, {113, 109, 2}, {115, 111, 8}, {123, 119, 2},
                            {125, 121, 8}, {133, 129, 2}}};
const OldLayout LAYOUT_IFO{131, 16,
                           {{8, 8, 100}, {112, 108, 1}, {113, 109, 2}, {115, 111, 8}, {123, 119, 2},
                            {125, 121, 8}, {133, 129, 2}}};
const OldLayout LAYOUT_CVI{109, 16, {{8, 8, 100}, {112, 108, 1}}};
const OldLayout LAYOUT_INF{102, 33,
                           {{8, 25, 8}, {16, 33, 16}, {32, 49, 16}, {48, 65, 8}, {88, 73, 2}, {90, 75, 2},
                            {92, 77, 2}, {94, 87, 2}, {96, 79, 8}, {104, 97, 4}, {112, 101, 1}}};

// An older record in the current layout; fields the old one lacks take
// their defaults.
INF_REC convert_old_rec(const OldLayout& layout, const unsigned char* old)
{
    unsigned char buf[INF_REC_SIZE];
    pack_inf_rec(INF_REC{}, buf);
    for (const FieldCopy& c : layout.copies)
        std::memcpy(buf + c.to, old + c.from, static_cast<std::size_t>(c.width));
    if (layout.cone_from >= 0)
        le::put_f64(buf, 0, 12.0 * le::get_f64(old, layout.cone_from));
    return unpack_inf_rec(buf);
}

// Reads the records of an older layout at header + i x size.
void read_old_records(int fd, int header, const OldLayout& layout)
{
    std::vector<unsigned char> old(static_cast<std::size_t>(layout.size));
    for (int i = 0; get_file_rec(fd, i, layout.size, header, old.data()) == layout.size; ++i) {
        g_infs.push_back(convert_old_rec(layout, old.data()));
        ++g_inf_writes;
    }
}

// The scale of an older file with a header: corrected as the current
// reader does, but not written back, and a value above 1 (feet per inch)
// turned into inches per foot.
double read_old_scale(int fd)
{
    unsigned char b[8];
    double scale = 0;
    if (get_file_rec(fd, 0, 8, INF_SCALE_OFFSET, b) == 8)
        scale = le::get_f64(b, 0);
    if (!std::isfinite(scale) || scale == 0)
        scale = DEFAULT_PROJECT_SCALE;
    scale = std::fabs(scale);
    if (scale > 1)
        scale = 1.0 / scale;
    return scale;
}

std::string inf_path(int from_project, int slot)
{
    return from_project ? project_file_path("SECINFO.VNI") : snapshot_path("SECINFO.VNI", slot);
}

bool dir_exists(const std::string& path)
{
    return file_access(path.c_str(), 0) == 0;
}

// The conversion question and, on Yes, the backup copy of the project.
// 1 to go on converting, 0 when the user cancelled or the backup failed.
int ask_conversion()
{
    const PROGRAM_DIRS& d = program_dirs();
    std::string text = d.project_name +
                       " is in the old file format.  Do you wish a backup to be made before conversion "
                       "to the new format?";
    int answer = MessageBoxA(main_window_handle(), text.c_str(), "Convert Project",
                             MB_YESNOCANCEL | MB_DEFBUTTON2 | MB_TASKMODAL);
    if (answer == IDCANCEL)
        return 0;
    if (answer != IDYES)
        return 1;
    std::string backup = d.projects_dir + "OLD" + d.project_name + ".DIR";
    for (int n = 2; dir_exists(backup); ++n)
        backup = d.projects_dir + "OLD" + d.project_name + std::to_string(n) + ".DIR";
    if (!saveas(project_dir_path().c_str(), backup.c_str(), 0)) {
        std::string err = "ERROR(readin_inf): Could not make the backup " + backup +
                          "; the project was not converted.";
        show_message(err.c_str());
        return 0;
    }
    std::string done = "Old format project saved as " + backup + ".";
    show_message(done.c_str());
    return 1;
}

// A project whose SECINFO.VNI is missing: convert SECINFO.IFO, SECINFO.CVI
// or FILE00.INF, whichever is found first.
int convert_old_info_file()
{
    struct OldFile {
        const char* name;
        int header;
        const OldLayout* layout;
    };
    const OldFile files[] = {{"SECINFO.IFO", INF_FILE_HEADER, &LAYOUT_IFO},
                             {"SECINFO.CVI", INF_FILE_HEADER, &LAYOUT_CVI},
                             {"FILE00.INF", 2, &LAYOUT_INF}};
    const OldFile* found = nullptr;
    for (const OldFile& f : files)
        if (file_access(project_file_path(f.name).c_str(), 0) == 0) {
            found = &f;
            break;
        }
    if (!found) {
        show_stringmsg(MSG_OPEN_FILE, "readin_inf");
        return 0;
    }
    if (!ask_conversion())
        return 0;
    std::string old_path = project_file_path(found->name);
    int fd = retry_open(old_path.c_str(), OPEN_READ);
    if (fd < 0) {
        note_read_failure(old_path);
        show_stringmsg(MSG_OPEN_FILE, "readin_inf");
        return 0;
    }
    // A read that fails stops the conversion: nothing is written.
    unsigned failures = file_read_failures();
    read_old_records(fd, found->header, *found->layout);
    double scale;
    if (found->header == INF_FILE_HEADER) {
        scale = read_old_scale(fd);
    } else {
        // FILE00.INF keeps feet per drawing inch in the first record.
        unsigned char b[8];
        double feet_per_inch = 0;
        if (get_file_rec(fd, 0, 8, 2, b) == 8)
            feet_per_inch = std::fabs(le::get_f64(b, 0));
        scale = (feet_per_inch == 0 || !std::isfinite(feet_per_inch)) ? DEFAULT_PROJECT_SCALE
                                                                        : 1.0 / feet_per_inch;
    }
    retry_close(fd);
    if (file_read_failures() != failures) {
        free_inflist();
        return 0;
    }
    g_scale = scale;
    if (!write_inflist(1, 0))
        return 0;
    retry_remove(old_path.c_str());
    return 1;
}

}  // namespace

// ---- Record bytes -------------------------------------------------------------------

void pack_inf_rec(const INF_REC& r, unsigned char* out)
{
    std::memset(out, 0, INF_REC_SIZE);
    le::put_f64(out, 0, r.cone_panel_width);
    le::put_f64(out, 8, r.outline_slope);
    le::put_f64(out, 16, r.panel_width);
    le::put_f64(out, 24, r.panel_length);
    le::put_f64(out, 32, r.dormer_side_overhang);
    le::put_f64(out, 40, r.dormer_front_overhang);
    le::put_f64(out, 48, r.overlap);
    le::put_f64(out, 56, r.ridge_offset);
    le::put_f64(out, 64, r.hip_offset);
    le::put_f64(out, 72, r.valley_offset);
    le::put_f64(out, 80, r.eave_offset);
    le::put_i16(out, 88, r.panel_material);
    le::put_i16(out, 90, r.partial_panel);
    le::put_i16(out, 92, r.substrate_material);
    le::put_i16(out, 94, r.overlap_material);
    for (int i = 0; i < ADI_COUNT; ++i)
        le::put_i16(out, 96 + 2 * i, r.detail_material[static_cast<std::size_t>(i)]);
    out[112] = static_cast<unsigned char>(r.grid_orientation);
    le::put_i16(out, 113, r.clip_material);
    le::put_f64(out, 115, r.clip_amount);
    le::put_i16(out, 123, r.fastener_material);
    le::put_f64(out, 125, r.fastener_amount);
    le::put_i16(out, 133, r.fastener_unit);
    le::put_f64(out, 135, r.cone_partial_panel);
    le::put_i16(out, 143, r.flat_sheet_material);
    le::put_i32(out, 145, r.coverage_type);
    le::put_i16(out, 149, r.tile_material);
    le::put_f64(out, 151, r.waste_factor);
}

INF_REC unpack_inf_rec(const unsigned char* in)
{
    INF_REC r;
    r.cone_panel_width = le::get_f64(in, 0);
    r.outline_slope = le::get_f64(in, 8);
    r.panel_width = le::get_f64(in, 16);
    r.panel_length = le::get_f64(in, 24);
    r.dormer_side_overhang = le::get_f64(in, 32);
    r.dormer_front_overhang = le::get_f64(in, 40);
    r.overlap = le::get_f64(in, 48);
    r.ridge_offset = le::get_f64(in, 56);
    r.hip_offset = le::get_f64(in, 64);
    r.valley_offset = le::get_f64(in, 72);
    r.eave_offset = le::get_f64(in, 80);
    r.panel_material = le::get_i16(in, 88);
    r.partial_panel = le::get_i16(in, 90);
    r.substrate_material = le::get_i16(in, 92);
    r.overlap_material = le::get_i16(in, 94);
    for (int i = 0; i < ADI_COUNT; ++i)
        r.detail_material[static_cast<std::size_t>(i)] = le::get_i16(in, 96 + 2 * i);
    r.grid_orientation = static_cast<char>(in[112]);
    r.clip_material = le::get_i16(in, 113);
    r.clip_amount = le::get_f64(in, 115);
    r.fastener_material = le::get_i16(in, 123);
    r.fastener_amount = le::get_f64(in, 125);
    r.fastener_unit = le::get_i16(in, 133);
    r.cone_partial_panel = le::get_f64(in, 135);
    r.flat_sheet_material = le::get_i16(in, 143);
    r.coverage_type = le::get_i32(in, 145);
    r.tile_material = le::get_i16(in, 149);
    r.waste_factor = le::get_f64(in, 151);
    return r;
}

INF_REC default_inf_rec()
{
    INF_REC r;
    if (is_metric()) {
        r.panel_width = from_display_units(0.5, UT_FEET);
        r.panel_length = from_display_units(12, UT_FEET);
    }
    r.cone_panel_width = 12 * r.panel_width;
    return r;
}

// ---- INF_LIST --------------------------------------------------------------------------

int i_get_rec(int index, INF_REC& rec)
{
    if (index < 0 || index >= static_cast<int>(g_infs.size()))
        return -1;
    rec = g_infs[static_cast<std::size_t>(index)];
    return INF_REC_SIZE;
}

void i_put_rec(int index, const INF_REC& rec)
{
    if (index < 0 || index >= static_cast<int>(g_infs.size()))
        return;
    g_infs[static_cast<std::size_t>(index)] = rec;
    ++g_inf_writes;
}

const unsigned char* packed_inf_rec(int index)
{
    if (index < 0 || index >= static_cast<int>(g_infs.size()))
        return nullptr;
    if (g_packed_infs.size() < g_infs.size())
        g_packed_infs.resize(g_infs.size());
    PackedInf& packed = g_packed_infs[static_cast<std::size_t>(index)];
    if (packed.at != g_inf_writes) {
        pack_inf_rec(g_infs[static_cast<std::size_t>(index)], packed.bytes.data());
        packed.at = g_inf_writes;
    }
    return packed.bytes.data();
}

int inf_count() { return static_cast<int>(g_infs.size()); }

int inf_append(const INF_REC& rec)
{
    g_infs.push_back(rec);
    ++g_inf_writes;
    return static_cast<int>(g_infs.size()) - 1;
}

int get_sect_inf(const SECT_REC& section, INF_REC& rec)
{
    SECT_REC sect = section;
    if (sect.kind == SK_BARREL_DORMER) {
        if (i_get_rec(sect.info_index, rec) == -1)
            i_get_rec(0, rec);
        return 1;
    }
    if (sect.kind == SK_CUTOUT || sect.kind == SK_INTERIOR || sect.kind == SK_DORMER) {
        SECT_REC parent;
        if (s_find_parent(sect.number, parent, 1) == 0) {
            if (parent.kind == SK_CONE || parent.kind == SK_BARREL || parent.kind == SK_DOME) {
                if (i_get_rec(sect.info_index, rec) == -1)
                    i_get_rec(0, rec);
                return 1;
            }
            sect = parent;
        }
    }
    // The first section of the connection chain governs it.
    s_chain_head(sect);
    if (i_get_rec(sect.info_index, rec) == -1)
        i_get_rec(0, rec);
    return 1;
}

void free_inflist()
{
    g_infs.clear();
    ++g_inf_writes;
}

// ---- The project scale --------------------------------------------------------------------

double& project_scale() { return g_scale; }
void set_project_scale(double scale) { g_scale = scale; }

double get_project_scale(int handle)
{
    if (handle < 0)
        return DEFAULT_PROJECT_SCALE;
    unsigned char b[8];
    if (get_file_rec(handle, 0, 8, INF_SCALE_OFFSET, b) != 8)
        return DEFAULT_PROJECT_SCALE;
    double scale = le::get_f64(b, 0);
    if (scale == 0 || !std::isfinite(scale)) {
        scale = DEFAULT_PROJECT_SCALE;
        put_project_scale(handle, scale);
    } else if (scale < 0) {
        scale = -scale;
        put_project_scale(handle, scale);
    }
    return scale;
}

void put_project_scale(int handle, double scale)
{
    if (handle < 0)
        return;
    unsigned char b[8];
    le::put_f64(b, 0, scale);
    put_file_rec(handle, 0, 8, INF_SCALE_OFFSET, b);
}

// ---- Files ---------------------------------------------------------------------------------

namespace {

// The records of a file in the present layout, from its bytes.
void take_inf_records(const std::string& image)
{
    unsigned char buf[INF_REC_SIZE];
    for (int i = 0; get_image_rec(image, i, INF_REC_SIZE, INF_FILE_HEADER, buf) == INF_REC_SIZE; ++i) {
        g_infs.push_back(unpack_inf_rec(buf));
        ++g_inf_writes;
    }
}

// A snapshot's file that the program knows it wrote is read from what it
// wrote (every undo and redo reads one), when that is in the present
// layout with a scale stored as it is kept (nothing to mend in the file)
// and the file is still there as a file of that size (one taken away or
// put in the way is read, and found missing or unreadable, as it is);
// false when the file is to be read from the disk instead.
bool readin_known_inf(int slot)
{
    const std::string path = inf_path(0, slot);
    const std::size_t sep = path.find_last_of(PATH_SEP);
    const std::string name = sep == std::string::npos ? path : path.substr(sep + 1);
    const KnownSnapshotFile* known = known_snapshot_file(project_tmp_path(), slot, name);
    if (!known || !known->bytes || known->bytes->size() < static_cast<std::size_t>(INF_FILE_HEADER))
        return false;
    const std::string& image = *known->bytes;
    struct stat st {};
    if (sysfile::stat(path, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) != image.size())
        return false;
    const auto* head = reinterpret_cast<const unsigned char*>(image.data());
    const std::int16_t first = le::get_i16(head, 0), second = le::get_i16(head, 2);
    if ((first == 7 && second == 5) || (first == 9 && (second == 2 || second == 5)))
        return false;
    const double scale = le::get_f64(head, INF_SCALE_OFFSET);
    if (!std::isfinite(scale) || scale <= 0 || scale > 1)
        return false;
    g_scale = scale;
    take_inf_records(image);
    return true;
}

}  // namespace

int readin_inf(int from_project, int slot)
{
    free_inflist();
    if (!from_project && slot >= 0 && slot <= 9 && readin_known_inf(slot))
        return 1;
    std::string path = inf_path(from_project, slot);
    if (file_access(path.c_str(), 0) != 0) {
        if (!from_project)
            return 0;
        return convert_old_info_file();
    }
    int fd = retry_open(path.c_str(), OPEN_UPDATE);
    if (fd < 0) {
        note_read_failure(path);
        return 0;
    }
    // A read that fails leaves nothing read (and converts nothing).
    unsigned failures = file_read_failures();
    std::int16_t first = 0, second = 0;
    get_file_version(fd, &first, &second);
    const OldLayout* old = nullptr;
    if (first == 7 && second == 5)
        old = &LAYOUT_139;
    else if (first == 9 && second == 2)
        old = &LAYOUT_143;
    else if (first == 9 && second == 5)
        old = &LAYOUT_145;
    if (old) {
        if (from_project && !ask_conversion()) {
            retry_close(fd);
            return 0;
        }
        read_old_records(fd, INF_FILE_HEADER, *old);
        g_scale = read_old_scale(fd);
        retry_close(fd);
        if (file_read_failures() != failures) {
            free_inflist();
            return 0;
        }
        return write_inflist(from_project, slot);
    }
    double scale = get_project_scale(fd);
    if (scale > 1) {
        scale = 1.0 / scale;
        put_project_scale(fd, scale);
    }
    g_scale = scale;
    retry_close(fd);
    // The records are read in one piece, then taken apart.
    std::string image;
    bool missing = false;
    if (read_whole_file(path, image, &missing)) {
        take_inf_records(image);
    } else if (missing) {
        note_read_failure(path);  // gone since it was opened
    }
    if (file_read_failures() != failures) {
        free_inflist();
        return 0;
    }
    return 1;
}

int write_inflist(int from_project, int slot)
{
    // Written whole: a shorter list must not leave stale records behind.
    std::string path = inf_path(from_project, slot);
    // The file's bytes as last made, while no record and not the scale
    // changed since (every undo checkpoint writes the list).
    static struct {
        std::uint64_t writes = 0;
        unsigned char scale[8] = {};
        std::string image;
    } made;
    unsigned char b[8];
    le::put_f64(b, 0, g_scale);
    if (made.writes != g_inf_writes || std::memcmp(made.scale, b, sizeof b) != 0) {
        std::string& image = made.image;
        image.clear();
        image.reserve(INF_FILE_HEADER + g_infs.size() * INF_REC_SIZE);
        put_image_version(image);
        put_image_rec(image, 0, 8, INF_SCALE_OFFSET, b);
        for (std::size_t i = 0; i < g_infs.size(); ++i)
            put_image_rec(image, static_cast<int>(i), INF_REC_SIZE, INF_FILE_HEADER,
                          packed_inf_rec(static_cast<int>(i)));
        made.writes = g_inf_writes;
        std::memcpy(made.scale, b, sizeof b);
    }
    SaveScope save(path_dir(path));
    save.put_file(path, made.image);
    if (!save.finish()) {
        show_stringmsg(MSG_OPEN_FILE, "write_inflist");
        return 0;
    }
    return 1;
}

void delete_inf_snapshot(int slot)
{
    if (slot < 0 || slot > 9)
        return;
    retry_remove(inf_path(0, slot).c_str());
}

int i_crt()
{
    free_inflist();
    std::string path = project_file_path("SECINFO.VNI");
    int fd = retry_open(path.c_str(), OPEN_CREATE);
    if (fd < 0) {
        show_stringmsg(MSG_OPEN_FILE, "i_crt");
        return 0;
    }
    // The chosen template, else DEFAULT.VNI as it stands, else a new
    // DEFAULT.VNI with the factory defaults: a user's DEFAULT template is
    // never overwritten here. A template that exists but cannot be read is
    // reported and left alone; the project then takes the factory defaults.
    bool missing = true;
    int tpl = -1;
    if (is_plain_file_name(template_name()))
        tpl = open_template_file(template_name(), "i_crt", missing);
    if (tpl < 0 && missing)
        tpl = open_template_file("DEFAULT", "i_crt", missing);
    if (tpl < 0 && missing)
        tpl = crt_defaultinf("DEFAULT");
    unsigned char buf[INF_REC_SIZE];
    if (tpl < 0 || get_file_rec(tpl, 0, INF_REC_SIZE, INF_FILE_HEADER, buf) != INF_REC_SIZE)
        pack_inf_rec(default_inf_rec(), buf);
    if (tpl >= 0)
        retry_close(tpl);
    bool ok = put_file_version(fd) == 1;
    unsigned char b[8];
    le::put_f64(b, 0, g_scale);
    ok = put_file_rec(fd, 0, 8, INF_SCALE_OFFSET, b) == 8 && ok;
    ok = put_file_rec(fd, 0, INF_REC_SIZE, INF_FILE_HEADER, buf) == INF_REC_SIZE && ok;
    ok = retry_close(fd) == 0 && ok;
    if (!ok || !readin_inf(1, 0)) {
        show_stringmsg(MSG_OPEN_FILE, "i_crt");
        return 0;
    }
    return 1;
}

int crt_defaultinf(const char* name)
{
    std::string tpl = to_upper(name ? name : "DEFAULT");
    if (!is_plain_file_name(tpl)) {
        show_stringmsg(MSG_OPEN_FILE, "crt_defaultinf");
        return -1;
    }
    // Made whole under its name or not at all; an existing template is
    // never written over.
    if (!write_new_template(tpl, inf_file_bytes(DEFAULT_PROJECT_SCALE, default_inf_rec()))) {
        std::string text = "ERROR(crt_defaultinf): The template " + template_path(tpl) + " could not be made (" +
                           file_error_text(last_file_error()) + ").";
        show_message(text.c_str());
        return -1;
    }
    int fd = retry_open(template_path(tpl).c_str(), OPEN_READ);
    if (fd < 0)
        show_stringmsg(MSG_OPEN_FILE, "crt_defaultinf");
    return fd;
}

std::string& template_name()
{
    static std::string name = "DEFAULT";
    return name;
}

namespace {

const OldLayout& old_layout(OldInfKind kind)
{
    switch (kind) {
    case OldInfKind::Inf: return LAYOUT_INF;
    case OldInfKind::Cvi: return LAYOUT_CVI;
    default: return LAYOUT_IFO;
    }
}

}  // namespace

int old_inf_size(OldInfKind kind) { return old_layout(kind).size; }

int old_inf_header(OldInfKind kind) { return kind == OldInfKind::Inf ? 2 : INF_FILE_HEADER; }

INF_REC convert_old_inf(OldInfKind kind, const unsigned char* old) { return convert_old_rec(old_layout(kind), old); }

std::string inf_file_bytes(double scale, const INF_REC& rec)
{
    std::string bytes(INF_FILE_HEADER + INF_REC_SIZE, '\0');
    auto* b = reinterpret_cast<unsigned char*>(bytes.data());
    le::put_i16(b, 0, VERSION_HDR_FIRST);
    le::put_i16(b, 2, VERSION_HDR_SECOND);
    le::put_f64(b, INF_SCALE_OFFSET, scale);
    pack_inf_rec(rec, b + INF_FILE_HEADER);
    return bytes;
}
