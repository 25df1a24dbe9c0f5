/*
 * Brings the global state shared by the estimating tests to a known start and builds the small
 * inputs they work on: material files, roof sections, items and hand-made planes. The base set-up
 * empties the coverage list, the group objects and the material lists around a new project. The
 * priced set-up runs on top of it, replaces the program settings and the unit scale, and puts both
 * back before the base tear-down. The store functions fill a global list, mark it loaded, write it
 * out and then free the copy in memory.
 */
#include "tests/estimating/fixture.h"

#include "tests/materials/close_all.h"

#include "estimating/detailpieces.h"
#include "estimating/repinfo.h"
#include "geometry/plan_scale.h"
#include "materials/details.h"
#include "materials/extras.h"
#include "materials/items.h"
#include "materials/metpan.h"
#include "materials/program_settings.h"
#include "materials/tileshingle.h"
#include "model/settings.h"
#include "model/units.h"
#include "objects/objlists.h"
#include "platform/profile.h"
#include "tests/geometry/store_roof.h"

void CoverageTest::SetUp()
{
    StoreTest::SetUp();
    set_metric(0);
    set_detail_color_setting(4);
    close_all_materials();
    free_view3d_sections();
    reset_detail_run_counter();
    objects_free();
    new_project();
}

void CoverageTest::TearDown()
{
    // As closing the project does: the group objects go with it.
    objects_free();
    free_view3d_sections();
    close_all_materials();
    StoreTest::TearDown();
}

void PricedProjectTest::SetUp()
{
    CoverageTest::SetUp();
    // Settings and scale are global, so both are saved before the lines below change them.
    saved_settings_ = program_settings();
    saved_units_ = world_units_per_foot();
    set_world_units_per_foot(10.0);
    set_world_corner(6000.0, 4400.0);
    PROGRAM_SETTINGS& s = program_settings();
    // The reference s is the live record, so this resets the program's own settings. The fixed
    // values are filled in afterwards because the reset would wipe them.
    s = PROGRAM_SETTINGS{};
    set_fixed_values(s.fixed);
    program_dirs().program_dir = dir_.path().string() + "/";
    profile_forget_all();
    // This also stores a default panel, so it has to run before store_panels, which replaces the
    // whole list with the rib panel.
    feet_inch_lengths_and_default_panel();
    store_panels({rib_panel(0, 'L')});
    store_items({});
    detail_list().records.clear();
    detail_list().loaded = true;
    write_detaillist();
    free_detail_list();
}

void PricedProjectTest::TearDown()
{
    program_settings() = saved_settings_;
    set_world_units_per_foot(saved_units_);
    profile_forget_all();
    current_report_name().clear();
    CoverageTest::TearDown();
}

METPAN_REC PricedProjectTest::rib_panel(int id, char unit)
{
    METPAN_REC p = default_metpan_rec();
    p.id = static_cast<std::int16_t>(id);
    p.description = "RIB PANEL";
    p.unit = unit;
    // Only the first size row is changed; the rest of the record stays as default_metpan_rec gives
    // it.
    PANEL_SIZE& row = p.sizes[0];
    row.width = row.eff_width = 3.0;
    row.length = 40.0;
    row.cost = 1.0;
    row.markup = 0.25;
    row.min_length = 0;
    row.min_action = 'A';
    return p;
}

void PricedProjectTest::store_panels(std::vector<METPAN_REC> panels)
{
    metpan_list().records = std::move(panels);
    metpan_list().loaded = true;
    write_metpanlist();
    free_metpan_list();
}

int PricedProjectTest::roof(const char* name, bool hip, double pitch, int material, double width)
{
    // The pitch is the rise in 12, so 6 gives atan(0.5), about 26.565 degrees. The gable slopes on
    // the two 40 ft edges and has -1 on the two 20 ft ones.
    const double a = std::atan(pitch / 12.0) * 57.29577951308232;
    std::vector<double> angles = hip ? std::vector<double>{a, a, a, a} : std::vector<double>{a, -1, a, -1};
    int number = store_roof_section(name, SK_REGULAR, {{0, 0}, {40, 0}, {40, 20}, {0, 20}}, angles);
    EXPECT_NE(number, -1);
    SECT_REC rec;
    s_get_rec(number, rec);
    INF_REC inf;
    // The panel values sit in the info record that the section points to, so that record is read,
    // changed and put back, and the planes are then marked out of date.
    i_get_rec(rec.info_index, inf);
    inf.panel_width = width;
    inf.panel_length = 40.0;
    inf.panel_material = static_cast<std::int16_t>(material);
    i_put_rec(rec.info_index, inf);
    project_flags().planes_dirty = 1;
    return number;
}

V3D_POLYLIST& add_plane(PlaneList& planes, std::initializer_list<V3D_POINT> vertices, int group, int section)
{
    PolygonPtr poly = create_polygon(static_cast<int>(vertices.size()), 0);
    poly->vertices.assign(vertices.begin(), vertices.end());
    V3D_POLYLIST* plane = create_polylist_node(planes, std::move(poly), static_cast<std::int16_t>(section));
    plane->group = group;
    return *plane;
}

// Each plane climbs 5 ft over a run of 10 ft, which is 6 in 12. The end planes are triangles
// meeting the ridge at x 10 and x 30.
void hip_roof(PlaneList& planes, int section)
{
    add_plane(planes, {{40, 20, 0, -5}, {40, 0, 0, -3}, {30, 10, 5, -3}}, 4, section);
    add_plane(planes, {{0, 0, 0, -5}, {0, 20, 0, -3}, {10, 10, 5, -3}}, 3, section);
    add_plane(planes, {{0, 20, 0, -5}, {40, 20, 0, -3}, {30, 10, 5, -2}, {10, 10, 5, -3}}, 2, section);
    add_plane(planes, {{40, 0, 0, -5}, {0, 0, 0, -3}, {10, 10, 5, -2}, {30, 10, 5, -3}}, 1, section);
}

void gable_roof(PlaneList& planes, int section)
{
    add_plane(planes, {{0, 20, 0, -5}, {40, 20, 0, -7}, {40, 10, 5, -2}, {0, 10, 5, -7}}, 2, section);
    add_plane(planes, {{40, 0, 0, -5}, {0, 0, 0, -7}, {0, 10, 5, -2}, {40, 10, 5, -7}}, 1, section);
}

ITEM_REC item(int id, char type)
{
    ITEM_REC i;
    i.id = static_cast<std::int16_t>(id);
    i.description = "Item " + std::to_string(id);
    i.type = type;
    return i;
}

void add_clips_fasteners_substrate(INF_REC& inf, int clip, int fastener, int substrate)
{
    inf.clip_material = static_cast<decltype(inf.clip_material)>(clip);
    inf.clip_amount = 24;
    inf.fastener_material = static_cast<decltype(inf.fastener_material)>(fastener);
    inf.fastener_amount = 2;
    inf.fastener_unit = 0;
    inf.substrate_material = static_cast<decltype(inf.substrate_material)>(substrate);
}

void store_items(std::vector<ITEM_REC> items)
{
    item_list().records = std::move(items);
    item_list().loaded = true;
    write_itemlist();
    free_item_list();
}

void feet_inch_lengths_and_default_panel(int colour)
{
    PROGRAM_SETTINGS& s = program_settings();
    s.panellength_units = 0;
    s.panellength_round = 0;
    s.panellength_prec = 1;
    s.panellength_inchfractions = 0;
    METPAN_REC panel = default_metpan_rec();
    // A negative colour leaves the default panel's own colour in place.
    if (colour >= 0)
        pack_supplier_color(&panel.supplier_color, 1, colour);
    metpan_list().records = {panel};
    metpan_list().loaded = true;
    write_metpanlist();
    free_metpan_list();
}
