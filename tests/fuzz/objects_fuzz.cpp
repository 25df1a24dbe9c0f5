// The objects file OBJECTS.OBI, its preview from another project, and the
// group templates, damaged: the input's first byte chooses the reader.
#include <cstdint>
#include <string>
#include <vector>

#include "model/dirs.h"
#include "objects/grouptemplate.h"
#include "objects/objcreate.h"
#include "objects/objfile.h"
#include "objects/objlists.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

std::string g_dir;  // the project directory
std::string g_template;

}  // namespace

// Builds a small project in memory, saves it through the program's own writers and reads the files
// back as seeds. The directories are set first because the saves and the inputs' files go there.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string home = fuzz::init_program();
    program_dirs().auxfiles_dir = home + "AUX";
    fuzz::fresh_dir(home + "AUX");
    program_dirs().projects_dir = home;
    program_dirs().project_name = "OBJ";
    g_dir = home + "OBJ.DIR";
    fuzz::fresh_dir(g_dir);
    g_template = grouptemplate_path("FUZZ");
    objects_install();

    // Objects the program writes: a plane, a hole, a detail and a group.
    const PNT2D plane[] = {{1000, 1000, 0}, {2000, 1000, 0}, {2000, 1800, 0}, {1000, 1800, 0}};
    // The triangle lies inside the plane: x 1200 to 1300 within 1000 to 2000, y 1200 to 1300
    // within 1000 to 1800.
    const PNT2D hole[] = {{1200, 1200, 0}, {1300, 1200, 0}, {1300, 1300, 0}};
    // Runs along the plane's first edge.
    const PNT2D detail[] = {{1000, 1000, 0}, {2000, 1000, 0}};
    int id = 0;
    objects_add_plane(4, plane, id);
    objects_add_hole(3, hole, id);
    objects_add_detail(2, detail, id);
    objects_add_group("DEFAULT", id);
    objects_save(1, -1);
    GROUPTEMPLATE_REC t;
    t.overlap = 2.5;
    t.metalpanel_width = 16;
    objects_grouptemplate_save(g_template.c_str(), t);
    objects_free();
    std::string objects = fuzz::read_file(objects_file_path());
    // The order must match the cases of the switch below. The objects file is given twice because
    // choices 0 and 1 both read it, by different readers.
    fuzz::write_seeds_if_asked(fuzz::selector_seeds({objects, objects, fuzz::read_file(g_template)}));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The 3 is the number of cases below: a first byte of 5 gives 5 % 3 = 2, the template. An
    // empty input has no choice byte and is skipped.
    std::optional<fuzz::Choice> in = fuzz::choose(data, size, 3);
    if (!in)
        return 0;
    switch (in->which) {
    case 0:
        fuzz::write_file(objects_file_path(), in->content);
        objects_load(0, nullptr);
        objects_save(1, -1);  // what was read is written back
        objects_free();
        break;
    case 1: {
        fuzz::write_file(objects_file_path(), in->content);
        double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
        // The preview is given the directory, and its bounds are not looked at: only the reading
        // matters.
        readin_previewobjects(g_dir.c_str(), xmin, ymin, xmax, ymax);
        break;
    }
    default: {
        fuzz::write_file(g_template, in->content);
        GROUPTEMPLATE_REC rec;
        objects_grouptemplate_load(g_template.c_str(), rec);
        break;
    }
    }
    fuzz::forget_boxes();
    return 0;
}
