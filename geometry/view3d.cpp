/*
 * Keeps the camera of a 3D view and turns it into a projection matrix, and builds the ramp of
 * colours, brushes and pens that shaded faces are drawn with. The camera functions share one state
 * object: the scene extents give the limits and base distance, zoom scales that distance, and
 * view3d_begin_frame turns the result into an eye point and matrix. The colour functions share a
 * second object, where the ramp must be computed before a palette or brushes are made from it.
 * shade_index links the two halves by turning a face's angle to light and eye into a position on
 * the ramp.
 */
#include "geometry/view3d.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

VIEW3D_STATE& view3d_state()
{
    static VIEW3D_STATE state;
    return state;
}

// The floor of 1.0 keeps the eye off the target, so the eye distance is at least 2.
void view3d_set_distance(double distance)
{
    VIEW3D_STATE& v = view3d_state();
    v.view_span = std::max(distance, 1.0);
    v.eye_distance = 2.0 * v.view_span;
}

void view3d_set_view(double tilt, double pan, double zoom, int grid, int panel_lines)
{
    VIEW3D_STATE& v = view3d_state();
    v.tilt = tilt;
    v.pan = pan;
    v.zoom = zoom;
    v.grid = grid;
    v.panel_lines = panel_lines;
    view3d_set_distance(v.zoom * v.base_distance);
}

void view3d_zoom(int zoom_in)
{
    VIEW3D_STATE& v = view3d_state();
    // The two steps are not inverses: zooming in and then out from 1.0 gives 0.9, then 0.99.
    v.zoom = std::clamp(v.zoom * (zoom_in ? 0.9 : 1.1), 0.5, 2.0);
    view3d_set_distance(v.zoom * v.base_distance);
}

namespace {

double grid_extent(double range)
{
    double r = 1.5 * range;
    if (r < 21.0)
        return 21.0;
    // Truncating the negative value drops the fraction, and the 1.0 then adds a whole step of ten,
    // so the grid always reaches past r. A range of 50 gives r = 75, then (1 + 7) * 10 + 1 = 81.
    return (1.0 - std::trunc(-0.1 * r)) * 10.0 + 1.0;
}

// Corrects by a single turn, so the angle must be less than one turn out of range; exactly 360 is
// left as it is.
double wrap_360(double a)
{
    if (a < 0.0)
        a += 360.0;
    else if (a > 360.0)
        a -= 360.0;
    return a;
}

}  // namespace

void view3d_limits_from_extents(const SCENE_EXTENTS& e)
{
    VIEW3D_STATE& v = view3d_state();
    v.floor_z = e.zmin - 10.0;
    v.ceiling_z = e.zmax + 10.0;
    double rx = e.xmax - e.xmin, ry = e.ymax - e.ymin, rz = e.zmax - e.zmin;
    v.grid_x = grid_extent(rx);
    v.grid_y = grid_extent(ry);
    // A scene of 100 by 40 by 10 gives 150, which at zoom 1 puts the eye 300 from the target; tiny
    // or empty scenes get 50.
    v.base_distance = std::max(1.5 * std::max({rx, ry, rz}), 50.0);
    view3d_set_distance(v.zoom * v.base_distance);
    v.centre_x = (e.xmax + e.xmin) / 2.0;
    v.centre_y = (e.ymax + e.ymin) / 2.0;
    v.target_z = e.zmin;
}

void view3d_normalise_angles()
{
    VIEW3D_STATE& v = view3d_state();
    if (v.full_rotation) {
        if (v.tilt < 0.0)
            v.tilt += 360.0;
        else if (v.tilt >= 360.0)
            v.tilt -= 360.0;
    } else {
        v.tilt = std::clamp(v.tilt, 0.0, 90.0);
    }
    v.pan = wrap_360(v.pan);
    v.light_azimuth = wrap_360(v.light_azimuth);
    v.light_elevation = std::clamp(v.light_elevation, 0.0, 90.0);
}

void view3d_camera()
{
    VIEW3D_STATE& v = view3d_state();
    const V3D_POINT t{v.centre_x, v.centre_y, v.target_z, 1.0};
    auto on_sphere = [&](double tilt) {
        return V3D_POINT{t.x + v.eye_distance * cos_deg(tilt) * cos_deg(v.pan),
                         t.y + v.eye_distance * cos_deg(tilt) * sin_deg(v.pan),
                         t.z + v.eye_distance * sin_deg(tilt), 1.0};
    };
    v.eye = on_sphere(v.tilt);
    // A second point ten degrees further along the same arc shows which way is up. It stays
    // distinct from the eye even when looking straight down at tilt 90, where a fixed vertical
    // direction would coincide with the line of sight.
    v.up_point = on_sphere(v.tilt + 10.0);
}

namespace {
void transform_point(V3D_POINT& p, const V3D_MATRIX& m)
{
    vec_transform(p, m);
    if (p.w != 0.0) {
        p.x /= p.w;
        p.y /= p.w;
        p.z /= p.w;
        p.w = 1.0;
    }
}
}  // namespace

// Builds the matrix step by step, carrying the target point through each step because the next
// angle is read from its moved position. Needs the eye and up point from view3d_camera.
void view3d_view_matrix(V3D_MATRIX& out)
{
    const VIEW3D_STATE& v = view3d_state();
    const V3D_POINT& e = v.eye;
    V3D_MATRIX m, step;
    matrix_translate(0, 0, 0, m);
    V3D_POINT t{v.centre_x, v.centre_y, v.target_z, 1.0};
    if (e.x != 0.0 || e.y != 0.0 || e.z != 0.0) {
        matrix_translate(-e.x, -e.y, -e.z, step);
        matrix_multiply(m, step);
        transform_point(t, step);
    }
    double a = t.x, c = t.z;
    // Turns about y until the target has no x offset and lies on the negative z side. When it is
    // already there the step is skipped, which also keeps the square root from being zero.
    if (a != 0.0 || c > 0.0) {
        double h = 1.0 / std::sqrt(a * a + c * c);
        matrix_rotate_y(a * h, -c * h, step);
        matrix_multiply(m, step);
        transform_point(t, step);
    }
    double b = t.y;
    c = t.z;
    if (b != 0.0) {
        double h = 1.0 / std::sqrt(b * b + c * c);
        matrix_rotate_x(-b * h, -c * h, step);
        matrix_multiply(m, step);
    }
    // The up point goes through everything accumulated so far, so its x and y show the remaining
    // roll about the line of sight.
    V3D_POINT u = v.up_point;
    u.w = 1.0;
    transform_point(u, m);
    if (u.x != 0.0 || u.y < 0.0) {
        double h = 1.0 / std::sqrt(u.x * u.x + u.y * u.y);
        matrix_rotate_z(u.x * h, u.y * h, step);
        matrix_multiply(m, step);
    }
    matrix_flip_z(step);
    matrix_multiply(m, step);
    out = m;
}

VIEW3D_PROJECTION view3d_begin_frame(int cx, int cy, int size)
{
    VIEW3D_STATE& v = view3d_state();
    // Order matters: the eye is placed from the normalised angles, and the view matrix reads the
    // eye just placed.
    view3d_normalise_angles();
    view3d_camera();
    VIEW3D_PROJECTION proj;
    view3d_view_matrix(proj.m);
    V3D_MATRIX persp;
    matrix_perspective(v.eye_distance, persp);
    matrix_multiply(proj.m, persp);
    proj.cx = cx;
    proj.cy = cy;
    proj.size = size;
    proj.span = v.view_span;
    return proj;
}

V3D_POINT view3d_light_direction()
{
    const VIEW3D_STATE& v = view3d_state();
    double az = v.light_azimuth, el = v.light_elevation;
    // The negated components make the vector run from the light towards the scene; at elevation 90
    // it points straight down.
    V3D_POINT l{-cos_deg(az) * cos_deg(el), -sin_deg(az) * cos_deg(el), -sin_deg(el), 1.0};
    return vec_unit(l);
}

// Returns -1 for a face turned away from the eye, otherwise a shade from 0 to n - 1, so n must be
// at least 1. Normals are expected to point away from the viewer on visible faces, and along the
// light on lit ones.
int shade_index(const V3D_POLYLIST& plane, const V3D_POINT& eye, const V3D_POINT& light, int n)
{
    if (!plane.polygon || plane.polygon->count() == 0)
        return 0;
    const V3D_POINT& nrm = plane.normal;
    V3D_POINT view = vec_unit(vec_sub(eye, (*plane.polygon)[0]));
    if (vec_dot(view, nrm) >= 0.0)
        return -1;
    double d = vec_dot(nrm, light);
    if (d <= 0.0)
        return 0;
    d = std::min(d, 1.0);
    // The light mirrored about the normal; the closer it lies to the line of sight, the stronger
    // the highlight s.
    V3D_POINT r = vec_sub(vec_scale(nrm, 2.0 * d), light);
    double s = std::clamp(-vec_dot(view, r), 0.0, 1.0);
    // With n = 32, d = 0.5 and s = 0.5 give (0.05 + 0.4) * 32 = 14.4, so shade 14. Full light and
    // highlight give 32, which the clamp brings back to 31.
    int index = static_cast<int>(std::trunc((0.2 * s * s + 0.8 * d) * n));
    return std::clamp(index, 0, n - 1);
}

// ---- Shading colour table -----------------------------------------------------------

COLOR_REC SHADE_TABLE::default_color_scheme()
{
    COLOR_REC rec;
    std::strcpy(rec.name, "Default Color");
    rec.red_low = 30;
    rec.red_high = 100;
    return rec;
}

SHADE_TABLE& shade_table()
{
    static SHADE_TABLE table;
    return table;
}

void make_palette_colors()
{
    SHADE_TABLE& t = shade_table();
    // At least 1 because the ramp divides by n, at most MAX_SHADES because n bounds the table
    // indexes.
    const int n = std::clamp(static_cast<int>(t.palette_size), 1, MAX_SHADES);
    const COLOR_REC& c = t.current_scheme;
    auto channel = [n](int i, int low, int high) -> BYTE {
        int value = static_cast<int>(std::trunc(static_cast<double>(i) * (high - low) / n + low));
        value = static_cast<BYTE>(value);
        // Ordering the bounds lets a ramp run downwards, with low above high. For 30 to 100 in 8
        // steps, entry 4 is 4 * 70 / 8 + 30 = 65, and the last entry is 91, since i stops short of
        // n.
        value = std::clamp(value, std::min(low, high), std::max(low, high));
        return static_cast<BYTE>(value);
    };
    for (int i = 0; i < MAX_SHADES; ++i) {
        if (i < n) {
            t.red[i] = channel(i, c.red_low, c.red_high);
            t.green[i] = channel(i, c.green_low, c.green_high);
            t.blue[i] = channel(i, c.blue_low, c.blue_high);
        } else {
            t.red[i] = t.green[i] = t.blue[i] = 0;
        }
    }
}

// The caller owns the returned handle and must delete it. The colours are copied from the table,
// so a later scheme change needs a new palette.
HPALETTE create_view3d_palette()
{
    const SHADE_TABLE& t = shade_table();
    const int n = std::clamp(static_cast<int>(t.palette_size), 1, MAX_SHADES);
    // LOGPALETTE already contains one entry, so this leaves room for one more than is used.
    std::vector<unsigned char> store(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * n);
    auto* pal = reinterpret_cast<LOGPALETTE*>(store.data());
    pal->palVersion = 0x300;
    pal->palNumEntries = static_cast<WORD>(n);
    for (int i = 0; i < n; ++i)
        pal->palPalEntry[i] = PALETTEENTRY{t.red[i], t.green[i], t.blue[i], 0};
    return CreatePalette(pal);
}

void delete_palette_brushes()
{
    SHADE_TABLE& t = shade_table();
    // Walks the whole table rather than the current palette size, which may have shrunk since the
    // objects were made. Clearing the slots makes a repeated call harmless.
    for (int i = 0; i < MAX_SHADES; ++i) {
        if (t.brush[i])
            DeleteObject(t.brush[i]);
        if (t.pen[i])
            DeleteObject(t.pen[i]);
        t.brush[i] = nullptr;
        t.pen[i] = nullptr;
    }
}

void create_palette_brushes()
{
    delete_palette_brushes();
    SHADE_TABLE& t = shade_table();
    const int n = std::clamp(static_cast<int>(t.palette_size), 1, MAX_SHADES);
    for (int i = 0; i < n; ++i) {
        // PALETTERGB makes GDI match the colour against the logical palette selected in the device
        // context, while RGB asks for it directly.
        COLORREF c = t.palette_mode ? PALETTERGB(t.red[i], t.green[i], t.blue[i])
                                    : RGB(t.red[i], t.green[i], t.blue[i]);
        t.brush[i] = CreateSolidBrush(c);
        t.pen[i] = CreatePen(PS_SOLID, 1, c);
    }
}

// A null record keeps the current scheme and just rebuilds the colours and brushes, which picks up
// a changed palette size or mode.
void set_shading_scheme(const unsigned char* color_rec)
{
    if (color_rec)
        shade_table().current_scheme = unpack_color_rec(color_rec);
    make_palette_colors();
    create_palette_brushes();
}
