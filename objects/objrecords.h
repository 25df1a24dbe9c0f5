#pragma once
// Roof objects: the four object records and the coverage settings of a
// group. Points are world coordinates (hundredths of a drawing inch); the
// flag of a stored PNT2D is always 0 and means nothing.
#include <array>
#include <cstdint>

#include "geometry/plangeom.h"

// OBJ_KIND: how an object is named together with its ID.
enum OBJ_KIND : std::int32_t {
    OBJ_NONE = -1,
    OBJ_PLANE = 0,
    OBJ_HOLE = 1,    // shown to the user as "Cutout"
    OBJ_DETAIL = 2,
    OBJ_GROUP = 3,
};

// The word shown to the user for a kind ("Plane", "Cutout", "Detail",
// "Group"); "" for another value.
const char* objkind_word(int kind);

inline constexpr int OBJ_NAME_LEN = 20;                // characters of a name
inline constexpr int OBJ_NAME_SIZE = OBJ_NAME_LEN + 1;  // with the terminator
inline constexpr int OBJ_MAX_POINTS = 500;              // planes and holes
inline constexpr int OBJ_DETAIL_POINTS = 2;             // details

// Bounding box of an object's points; an empty polygon has the zero box.
struct OBJ_BOX {
    double xmin = 0.0;
    double ymin = 0.0;
    double xmax = 0.0;
    double ymax = 0.0;
};

// Partial panel types of planes and groups.
enum : std::int32_t {
    PARTIAL_AT_LEFT = 0,
    PARTIAL_AT_RIGHT = 1,
    PARTIAL_BOTH_SINGLE = 2,
    PARTIAL_BOTH_DUAL = 3,
    PARTIAL_IN_MIDDLE = 4,
    PARTIAL_CUSTOMIZED = 5,  // for a group also: its planes differ
};
// Panel sequence types; 2 only for a group whose planes differ.
enum : std::int32_t {
    SEQUENCE_RIGHT_TO_LEFT = 0,
    SEQUENCE_LEFT_TO_RIGHT = 1,
    SEQUENCE_CUSTOMIZED = 2,
};

// The coverage settings of a group, and the whole content of a group
// template file. Defaults are those of a new or unreadable template.
struct GROUPTEMPLATE_REC {
    std::int32_t coverage_type = 0;             // 0 metal panels, 1 tiles/shingles
    std::int32_t metalpanel_material = 0;
    double metalpanel_width = 0.0;              // inches
    double metalpanel_length = 0.0;             // inches
    std::int32_t tileshingle_material = 0;
    double tileshingle_waste = 0.0;             // percent
    double overlap = 0.0;                       // inches
    std::int32_t overlap_material = -1;
    std::int32_t substrate_material = -1;
    std::int32_t flatsheet_material = -1;
    std::int32_t grid_orientation = 0;          // 0 vertical, 1 horizontal
    std::int32_t partial_type = 0;              // 0..5
    std::int32_t sequence_type = 0;             // 0..2
    std::int32_t clip_material = -1;
    double clip_amount = 0.0;                   // inches on centre
    std::int32_t fastener_material = -1;
    double fastener_amount = 0.0;
    std::int32_t fastener_unit = 0;             // 0..4
    bool operator==(const GROUPTEMPLATE_REC&) const = default;
};

struct PLANEOBJ_REC {
    std::int32_t id = 0;
    std::int32_t owner_group = 0;
    char name[OBJ_NAME_SIZE] = {};
    double slope = 0.0;             // rise in 12
    double slope_direction = 0.0;   // bearing of the downhill direction
    double elevation = 0.0;         // feet, of the lowest point
    std::int32_t partial_type = 0;
    double partial_offset = 0.0;    // feet, with type 5
    std::int32_t sequence_type = 0;
    std::int32_t sequence_index = 1;
    double tile_offset = 0.0;       // inches
    OBJ_BOX box;
    std::int32_t count = 0;
    std::array<PNT2D, OBJ_MAX_POINTS> points{};
};

struct HOLEOBJ_REC {
    std::int32_t id = 0;
    std::int32_t owner_plane = 0;
    char name[OBJ_NAME_SIZE] = {};
    OBJ_BOX box;
    std::int32_t count = 0;
    std::array<PNT2D, OBJ_MAX_POINTS> points{};
};

struct DETAILOBJ_REC {
    std::int32_t id = 0;
    std::int32_t owner_plane = 0;
    std::int32_t detail_material = 0;
    char name[OBJ_NAME_SIZE] = {};
    OBJ_BOX box;
    std::int32_t count = 0;
    std::array<PNT2D, OBJ_DETAIL_POINTS> points{};
};

struct GROUPOBJ_REC {
    std::int32_t id = 0;
    char name[OBJ_NAME_SIZE] = {};
    GROUPTEMPLATE_REC coverage;
};

// Copies text into a record's name, cut to 20 characters.
void objname_set(char (&name)[OBJ_NAME_SIZE], const char* text);

// The extents of count points (the zero box for none).
OBJ_BOX polygon_extents(int count, const PNT2D* points);
