#pragma once
// The section-defaults store: one INF_REC per section (INF_LIST), stored
// with the project scale in SECINFO.VNI; templates are files of the same
// layout in the auxiliary-files directory.
#include <array>
#include <cstdint>
#include <string>

#include "model/sections.h"

inline constexpr int INF_REC_SIZE = 159;
inline constexpr int INF_FILE_HEADER = 12;   // VERSION_HDR + f64 scale
inline constexpr int INF_SCALE_OFFSET = 4;
inline constexpr double DEFAULT_PROJECT_SCALE = 0.125;

// Automatic detail materials, in the order of AUTO_DETAIL_CODE.
enum AUTO_DETAIL_INDEX : int {
    ADI_RIDGE, ADI_HIP, ADI_VALLEY, ADI_EAVE, ADI_TRANSITION, ADI_RAKE, ADI_SIDEWALL, ADI_HEADWALL,
    ADI_COUNT
};

struct INF_REC {
    double cone_panel_width = 18;
    double outline_slope = 0;
    double panel_width = 1.5;
    double panel_length = 40;
    double dormer_side_overhang = 0;
    double dormer_front_overhang = 0;
    double overlap = 0;
    double ridge_offset = 0;
    double hip_offset = 0;
    double valley_offset = 0;
    double eave_offset = 0;
    std::int16_t panel_material = 0;
    std::int16_t partial_panel = 1;
    std::int16_t substrate_material = -1;
    std::int16_t overlap_material = -1;
    std::array<std::int16_t, ADI_COUNT> detail_material{-1, -1, -1, -1, -1, -1, -1, -1};
    char grid_orientation = 'V';
    std::int16_t clip_material = -1;
    double clip_amount = 0;
    std::int16_t fastener_material = -1;
    double fastener_amount = 0;
    std::int16_t fastener_unit = 0;
    double cone_partial_panel = 0;
    std::int16_t flat_sheet_material = -1;
    std::int32_t coverage_type = 0;
    std::int16_t tile_material = 0;
    double waste_factor = 0;
};

void pack_inf_rec(const INF_REC& rec, unsigned char* out);
INF_REC unpack_inf_rec(const unsigned char* in);
// The factory defaults (panel size in metric sizes on a metric interface).
INF_REC default_inf_rec();

// ---- INF_LIST -----------------------------------------------------------------
int i_get_rec(int index, INF_REC& rec);
void i_put_rec(int index, const INF_REC& rec);
// The record at index packed (pack_inf_rec), null when there is none:
// valid until the list is next changed.
const unsigned char* packed_inf_rec(int index);
int inf_count();
// Appends a record; returns its position.
int inf_append(const INF_REC& rec);
int get_sect_inf(const SECT_REC& section, INF_REC& rec);
void free_inflist();

// ---- The project scale (inches of drawing per foot) ------------------------------
// The program-wide project scale, 0.125 while no project is open.
double& project_scale();
void set_project_scale(double scale);
double get_project_scale(int handle);
void put_project_scale(int handle, double scale);

// ---- Files ----------------------------------------------------------------------------
int readin_inf(int from_project, int slot);
// 1 when written, 0 after message 504.
int write_inflist(int from_project, int slot);
void delete_inf_snapshot(int slot);
int i_crt();
int crt_defaultinf(const char* name);

// The template a new project's defaults come from, as the title dialog
// chose it ("DEFAULT" at first); also the name typed in the templates
// dialog. New projects offer the setting "templatename" first.
std::string& template_name();

// ---- Records of older program versions ---------------------------------------------
// FILE00.INF (102 bytes after 2), SECINFO.CVI (109 after 12) and
// SECINFO.IFO (131 after 12).
enum class OldInfKind { Inf, Cvi, Ifo };
int old_inf_size(OldInfKind kind);
int old_inf_header(OldInfKind kind);
// An older record in the current layout; fields the old one lacks take
// their defaults.
INF_REC convert_old_inf(OldInfKind kind, const unsigned char* old);
// The bytes of a file of one defaults record: VERSION_HDR, the scale at 4,
// the record at 12 (a template file).
std::string inf_file_bytes(double scale, const INF_REC& rec);
