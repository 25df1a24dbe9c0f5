#pragma once
// What the interaction framework needs of the libraries above it (roof
// objects, underlays, drawing templates, the 3D view, roof editing): each
// a hook the shell installs at start-up (app/shell/winmain.cpp). An empty hook
// does nothing or answers the neutral value named.
#include <functional>
#include <string>
#include <vector>

#include "geometry/plangeom.h"
#include "model/sections.h"
#include "platform/win32.h"

struct VIEW_HOOKS {
    // ---- Roof objects ----
    // 1 and the object under the pixel (repeated picks cycle); neutral 0.
    std::function<int(int px, int py, int& id, int& kind)> objects_pick;
    std::function<void(int id, int kind)> set_currentobject;
    // The object walk's own flag, set aside while a redraw notifies the
    // modes beneath it.
    std::function<void(int on)> objectwalk_setflag;
    // 1 and the plane, hole or detail object point (edges 0) or edge
    // (edges 1: a to b) in the pick box under the pixel; neutral 0.
    std::function<int(int px, int py, int edges, PNT2D& a, PNT2D& b)> objects_pick_point;
    // An object label replayed from the display list (kind 3 group, 0 plane,
    // 1 hole, 2 detail; code as recorded) in the selected text colour.
    std::function<void(HDC hdc, const char* text, double x, double y, int kind, int code)> draw_objectlabel;
    // The bounding box of all objects, of the current object: 1 with it,
    // neutral 0 (none).
    std::function<int(double& xmin, double& ymin, double& xmax, double& ymax)> objects_extents;
    std::function<int(double& xmin, double& ymin, double& xmax, double& ymax)> objects_current_extents;
    // Neutral: id -1 (none).
    std::function<void(int& id, int& kind)> get_currentobject;
    // Moves the reference point to the current object's first point.
    std::function<void()> refpoint_to_currentobject;
    // The selection bar's object box: fill it, select the current object,
    // read the chosen object (1 with it; neutral 0).
    std::function<void(HWND combo)> fill_objectbox;
    std::function<void(HWND combo)> select_objectbox;
    std::function<int(HWND combo, int& kind, int& id)> objectbox_get;

    // ---- The 3D view: rebuilt and shown again after the current section
    // changed (nothing while it is closed).
    std::function<void()> refresh_view3d;
    // The 3D view's hidden-surface scene is out of date (a full redraw).
    std::function<void()> invalidate_view3d;
    // The generated roof planes of a section (by name): 1 and the vertex
    // (a) or the whole collinear edge (a to b) under the pixel; neutral 0.
    std::function<int(int px, int py, const char* section, POINT_REC& a)> pick_planevertex;
    std::function<int(int px, int py, const char* section, POINT_REC& a, POINT_REC& b)> pick_planeedge;

    // ---- Quick Draw: drawing templates and underlays ----
    // The names of the drawing templates (neutral: none).
    std::function<std::vector<std::string>()> drawing_templates;
    std::function<void(const std::string& name)> apply_drawingtemplate;
    // The display flag of an underlay (0 DXF, 1 plan image): read, invert.
    std::function<int(int which)> underlay_shown;
    std::function<void(int which)> toggle_underlay;
    // The plan image window's position marker follows a world point.
    std::function<void(double x, double y)> update_planwindow;

    // ---- Roof editing ----
    // Makes the current section one of the kinds in mask (SECT_KIND_MASK),
    // offering a chooser when it is not: 1 it fits, -1 another section was
    // made current, 0 cancelled or none fits. Neutral: 1.
    std::function<int(int mask)> require_section_kind;
    // The closing point of an open outline where the perpendiculars at its
    // first and last points meet: 1 with the point, else refused.
    std::function<int(const PNT2D* points, int count, PNT2D& out, int capacity)> rightangle_closepnt;
};

// The installed hooks (set members one by one, or the whole record).
VIEW_HOOKS& view_hooks();
// The plan image window's marker moved to the world point under the client
// pixel of a mouse message (nothing without the hook).
void update_planwindow_at(LPARAM lparam);
