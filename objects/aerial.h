#pragma once
// The aerial roof-measurement report reader: an XML file from an outside
// measurement service read into lists of roofs, faces, face and hole
// polygons, lines and points, checked for unique ids and resolvable
// references, and handed on as polygons of 3-D points and typed roof-line
// segments (inches).
#include <functional>
#include <string>
#include <vector>

#include "objects/objrecords.h"

struct AERIAL_ROOF {
    std::string id;
    char name[OBJ_NAME_SIZE] = {};
};
struct AERIAL_FACE {
    std::string id;
    std::string label;    // designator, else name, else id
    std::string roof_id;  // the last ROOF read
    char name[OBJ_NAME_SIZE] = {};
};
struct AERIAL_POLYGON {
    int hole = 0;  // read inside HOLES
    std::string path;
    std::string face_id;  // the last FACE read
    int pitch_flag = 0;
    double pitch = 0.0;
};
struct AERIAL_LINE {
    std::string roof_id;  // empty outside every ROOF
    std::string id;
    std::string path;
    std::string type;
    std::string first, second;  // point ids
};
struct AERIAL_POINT {
    std::string roof_id;
    std::string id;
    std::string data;
    double x = 0.0, y = 0.0, z = 0.0;  // inches
};
struct AERIAL_SEGMENT {
    std::string type;
    char face_name[OBJ_NAME_SIZE] = {};
    double x1 = 0.0, y1 = 0.0, z1 = 0.0, x2 = 0.0, y2 = 0.0, z2 = 0.0;
};
struct AERIAL_DATA {
    std::vector<AERIAL_ROOF> roofs;
    std::vector<AERIAL_FACE> faces;
    std::vector<AERIAL_POLYGON> polygons;
    std::vector<AERIAL_LINE> lines;
    std::vector<AERIAL_POINT> points;
    std::vector<AERIAL_SEGMENT> segments;
};
// The lists of the last read.
AERIAL_DATA& aerial_data();

// Reads and checks the report (reverse_y 1 negates y); on success names
// roofs and faces, builds the segments and returns 1; else frees the lists
// and returns 0 after the message of the open or of the check.
int geomni_xml_data_initialize(const char* path, int reverse_y);
// 1 when the lists are consistent; else the first failure's message and 0.
int geomni_xml_data_validitycheck();

// The n-th polygon (from 0) of a kind (0 faces, 1 holes): its name, owner
// name, vertices (at most OBJ_MAX_POINTS) and pitch. 1 with it; 0 when
// there is none; -1 (name and owner set, no vertices) when its path has
// more lines than a polygon may hold.
int aerialxml_get_polygon(int n, int kind, char* name, char* owner, int& count, double* x, double* y, double* z,
                          int& pitch_flag, double& pitch);
// The n-th segment; 1 with it, else 0.
int aerialxml_get_segment(int n, std::string& type, char* face_name, double& x1, double& y1, double& z1,
                          double& x2, double& y2, double& z2);
void aerialxml_free();

// The first of name (cut to 20 characters), then the stem cut to 19
// characters with 1..9, to 18 with 10..99, 17 with 100..999 and 16 with
// 1000..9999 that `taken` refuses; 1 with it in out (21 bytes), else 0 and
// "KABLOOIE".
int aerialxml_unique_name(const char* name, const std::function<bool(const char*)>& taken, char* out);
