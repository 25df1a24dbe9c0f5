#include "tests/materials/fixture.h"

#include "materials/details.h"
#include "materials/extras.h"
#include "materials/items.h"
#include "materials/metpan.h"
#include "materials/program_settings.h"
#include "materials/tileshingle.h"
#include "model/dirs.h"
#include "model/units.h"

namespace {

void close_and_free_all()
{
    cls_item();
    cls_supplier();
    cls_metpan();
    cls_detail();
    close_flatsheets_file();
    close_detailtype_file();
    close_tileshingle_file();
    close_extrasfile(0);
    close_extrasfile(1);
    free_item_list();
    free_supplier_list();
    free_metpan_list();
    free_detail_list();
    free_detailtype_list();
    free_flatsheets_list();
    free_tileshingle_list();
    free_detailcolor_list();
}

}  // namespace

void MaterialsTest::SetUp()
{
    saved_aux_ = program_dirs().auxfiles_dir;
    program_dirs().auxfiles_dir = dir_.path().string();
    set_metric(0);
    set_detail_color_setting(4);
    close_and_free_all();
}

void MaterialsTest::TearDown()
{
    close_and_free_all();
    set_metric(0);
    program_dirs().auxfiles_dir = saved_aux_;
}
