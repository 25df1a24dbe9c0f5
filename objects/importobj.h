#pragma once
// Import Objects: the roof faces of a polygon file (the program's own XML)
// or of an aerial roof-measurement report become group, plane, cutout and
// detail objects. Every import first stages its items, then fits slope,
// direction and elevation to each polygon's 3-D points, places the whole
// set on the plan, creates the objects and takes one undo checkpoint.
#include <cstdint>
#include <string>
#include <vector>

#include "objects/objrecords.h"
#include "platform/win32.h"

// Kinds of staged items.
enum : std::int32_t {
    IMPORT_POLYGON = 0,  // becomes a plane
    IMPORT_HOLE = 1,     // a cutout
    IMPORT_DETAIL = 2,   // a detail
};

struct IMPORT_POINT {
    double x = 0.0, y = 0.0, z = 0.0;
};

// One staged item: points in file units until the fit, drawing units after.
struct IMPORTOBJ_REC {
    std::int32_t kind = IMPORT_POLYGON;
    char name[OBJ_NAME_SIZE] = {};
    char owner[OBJ_NAME_SIZE] = {};  // a polygon's group; a hole's or detail's polygon
    double slope = 0.0;
    double direction = 0.0;
    double elevation = 0.0;
    std::int32_t detail_material = -1;
    std::int32_t pitch_flag = 0;
    double pitch = 0.0;
    std::vector<IMPORT_POINT> points;  // at most OBJ_MAX_POINTS
    bool fitted = false;               // the fit accepted it
};

// The name map: an imported name (kind 0 plane, 3 group) and the object
// made for it.
struct IMPORTNAME_REC {
    std::int32_t kind = 0;
    std::int32_t id = -1;
    char name[OBJ_NAME_SIZE] = {};
};

// The staging list of the running import, in file order, and the name map.
std::vector<IMPORTOBJ_REC>& importobjects_staged();
std::vector<IMPORTNAME_REC>& importobjects_names();
void importobjects_free();
void importobjects_free_names();

// The command (menu 2510): 1 when objects were created.
int importobjects_fn(HWND window);
// The command's work once the file is chosen: stage the file of the format
// (0 polygon file, 1 aerial report, 2 the same with y reversed), fit,
// place, create, checkpoint and redraw; 1 when objects were created.
int importobjects_from_file(const std::string& path, int format);

// Stages every PolygonObject and HoleObject of a polygon file; 0 when the
// file cannot be opened.
int importobjects_read_polygonfile(const char* path);
// Stages the faces, holes and typed lines of an aerial report (reverse_y
// for the reverse y-axis format); 0 when the report was refused.
int importobjects_geomni_create(const char* path, int reverse_y);
// Appends one staged item; 0 (message 501) when memory ran out.
int importobjects_geomni_add(int kind, const char* name, const char* owner, int detail_material, int count,
                             const IMPORT_POINT* points, int pitch_flag, double pitch);

// Fits slope (rise per 12), direction (degrees) and elevation (feet) to
// the points and turns them into drawing units; 0 for a polygon or hole
// under 3 points (left as it was). polygon_file 1 reads millimetres when
// the display units are metric, else inches.
int importobjects_fit_plane(int kind, int polygon_file, std::vector<IMPORT_POINT>& points, double& slope,
                            double& direction, double& elevation);
// Moves every fitted item onto the plan: its least x and y at least 100,
// centred on the view window where that allows, the lowest point at
// elevation 0.
void importobjects_place();
// The four creation passes (groups, planes, cutouts, details); the number
// of objects made.
int importobjects_create();

// A name no section or object bears, from the imported one (an empty one:
// the automatic name of the object kind); 0 and "KABLOOIE" when none is
// free.
int importobjects_unique_name(const char* name, int object_kind, char* out);
int importobjects_find_name(int kind, const char* name, int& id);
int importobjects_add_name(int kind, int id, const char* name);

// "ImportObjectsDlg": the file format and the detail material and filter
// of each of the eight line types; 1 with OK (the settings stored).
int importobjects_dlg(HWND parent);
INT_PTR ImportObjectsDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam);
