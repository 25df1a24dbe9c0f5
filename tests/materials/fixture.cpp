/*
 * Keeps one test's files apart from the program's: the auxiliary-files path points at the test's
 * temporary directory until TearDown restores the saved path.
 */
#include "tests/materials/fixture.h"

#include "tests/materials/close_all.h"

#include "materials/details.h"
#include "materials/extras.h"
#include "materials/items.h"
#include "materials/metpan.h"
#include "materials/program_settings.h"
#include "materials/tileshingle.h"
#include "model/dirs.h"
#include "model/units.h"


void MaterialsTest::SetUp()
{
    saved_aux_ = program_dirs().auxfiles_dir;
    program_dirs().auxfiles_dir = dir_.path().string();
    set_metric(0);
    set_detail_color_setting(4);
    close_all_materials();
}

void MaterialsTest::TearDown()
{
    // Closed before the path changes back, while it still names the temporary directory.
    close_all_materials();
    set_metric(0);
    program_dirs().auxfiles_dir = saved_aux_;
}
