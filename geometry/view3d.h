#pragma once
// The state of the 3D view (one program-wide record), its camera and scene
// limits, and the shading colour table with its brushes, pens and logical
// palette.
#include <array>
#include <cmath>
#include <cstdint>

#include "geometry/kernel3d.h"
#include "model/colorstore.h"
#include "platform/gdi.h"
#include "platform/win32.h"

struct VIEW3D_STATE {
    // Windows and timer.
    HWND window = nullptr;
    HWND toolbar = nullptr;
    UINT_PTR timer_id = 0;
    std::array<HWND, 9> buttons{};
    int busy = 0;
    // View, degrees.
    double tilt = 90.0;
    double pan = 270.0;
    double zoom = 1.0;
    double light_elevation = 45.0;
    double light_azimuth = 270.0;
    // Flags.
    std::int32_t grid = 1;
    std::int32_t panel_lines = 1;
    std::int32_t full_rotation = 1;
    std::int32_t panel_view = 1;
    std::int32_t display_mode = 0;
    std::int32_t redraw_pending = 0;
    std::int32_t rebuild_requested = 1;
    int held_button = 0;
    int last_mouse_x = 0;
    int last_mouse_y = 0;
    // Scene limits.
    double base_distance = 50.0;
    double view_span = 50.0;
    double eye_distance = 100.0;
    double centre_x = 0.0;
    double centre_y = 0.0;
    double target_z = 0.0;
    double floor_z = -10.0;
    double ceiling_z = 10.0;
    double grid_x = 21.0;
    double grid_y = 21.0;
    // Camera of the current frame.
    V3D_POINT eye{};
    V3D_POINT up_point{};
    // Drawing surface.
    HBITMAP back_buffer = nullptr;
    HBITMAP old_bitmap = nullptr;
    HDC memory_dc = nullptr;
    HDC window_dc = nullptr;
    int dc_in_use = 0;
    RECT view_rect{};
    RECT clear_rect{};
    RECT drawn_rect{};
    RECT invalid_rect{};
    // Palette of the window's device context while open.
    HPALETTE palette = nullptr;
    HPALETTE old_palette = nullptr;
    // Toolbar controls.
    RECT tiltpan_rect{};
    RECT zoom_rect{};
};
VIEW3D_STATE& view3d_state();

// Scene extents as view3d_set_limits takes them.
struct SCENE_EXTENTS {
    double xmax = 0, ymax = 0, zmax = 0, xmin = 0, ymin = 0, zmin = 0;
};

// Sets tilt, pan, zoom, grid and panel lines; view_span and eye_distance
// follow zoom.
void view3d_set_view(double tilt, double pan, double zoom, int grid, int panel_lines);
void view3d_set_distance(double distance);
// zoom x 0.9 (flag set) or x 1.1, kept in 0.5..2.
void view3d_zoom(int zoom_in);
// The scene limits from the extents of the shown planes.
void view3d_limits_from_extents(const SCENE_EXTENTS& e);
// Brings tilt, pan and the light's angles into their ranges.
void view3d_normalise_angles();
// Eye and up point from tilt, pan and the target.
void view3d_camera();
void view3d_view_matrix(V3D_MATRIX& out);
// The model-to-pixel mapping of a frame centred on (cx, cy), `size`
// pixels covering view_span.
// Inline: a frame maps every vertex, grid point and cut line end.
struct VIEW3D_PROJECTION {
    V3D_MATRIX m;
    double cx = 0, cy = 0, size = 1, span = 1;
    POINT operator()(const V3D_POINT& p) const
    {
        const V3D_POINT q = exact(p);
        return POINT{static_cast<LONG>(std::trunc(q.x)), static_cast<LONG>(std::trunc(q.y))};
    }
    // The point's x, y in pixels (not truncated) and its depth: the point
    // (w taken as 1) times the matrix, x and y divided by w, then scaled.
    V3D_POINT exact(const V3D_POINT& p) const
    {
        const std::array<double, 16>& a = m.m;
        double x = p.x * a[0] + p.y * a[4] + p.z * a[8] + a[12];
        double y = p.x * a[1] + p.y * a[5] + p.z * a[9] + a[13];
        const double z = p.x * a[2] + p.y * a[6] + p.z * a[10] + a[14];
        const double w = p.x * a[3] + p.y * a[7] + p.z * a[11] + a[15];
        if (w != 0.0) {
            x /= w;
            y /= w;
        }
        return V3D_POINT{cx + size * x / span, cy - size * y / span, z, 1.0};
    }
};
// Normalises the angles, places the camera and answers the frame's mapping.
VIEW3D_PROJECTION view3d_begin_frame(int cx, int cy, int size);
// The unit direction the light travels.
V3D_POINT view3d_light_direction();
// The shade index of a plane seen from eye lit along light, n shades; -1
// when the plane is seen from its underside.
int shade_index(const V3D_POLYLIST& plane, const V3D_POINT& eye, const V3D_POINT& light, int n);

// ---- Shading colour table -----------------------------------------------------------
inline constexpr int MAX_SHADES = 236;
struct SHADE_TABLE {
    std::int32_t palette_mode = 0;
    std::int32_t palette_size = MAX_SHADES;
    std::array<BYTE, MAX_SHADES> red{}, green{}, blue{};
    std::array<HBRUSH, MAX_SHADES> brush{};
    std::array<HPEN, MAX_SHADES> pen{};
    COLOR_REC current_scheme = default_color_scheme();
    static COLOR_REC default_color_scheme();
};
SHADE_TABLE& shade_table();

void make_palette_colors();
// A new logical palette of the shades; null when it cannot be made.
HPALETTE create_view3d_palette();
void create_palette_brushes();
void delete_palette_brushes();
// Takes a packed COLOR_REC as the current scheme and rebuilds the table.
void set_shading_scheme(const unsigned char* color_rec);
