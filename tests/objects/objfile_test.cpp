/*
 * Checks how the object lists and group templates travel to XML text files and back, and what
 * happens when a file is malformed, cut off, missing or unreadable. Tests either fill the shared
 * object lists, save and load them again, or write a file by hand and look at what the reader made
 * of it. objects_save(1, -1) writes the project's own file and objects_save(0, slot) an undo copy,
 * while objects_load(0, nullptr) reads the project's file and objects_load(1, path) a named one.
 * Expected message boxes are scripted before the call that raises them. Tests that install the
 * object store must remove it again, because it outlives them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "model/shellhooks.h"
#include "model/settings.h"
#include "objects/grouptemplate.h"
#include "objects/objfile.h"
#include "objects_fixture.h"
#include "platform/msgbox.h"

using ObjectsFile = ObjectsTest;

namespace {

// Asks the external xmllint whether the file is well-formed. Where the tool is not installed the
// answer is true, so the tests still run there but this check proves nothing.
bool xmllint_ok(const std::string& path)
{
    if (std::system("command -v xmllint >/dev/null 2>&1") != 0)
        return true;  // the check needs xmllint
    std::string cmd = "xmllint --noout '" + path + "' 2>/dev/null";
    return std::system(cmd.c_str()) == 0;
}

std::string objects_file() { return objects_file_path(); }

}  // namespace

TEST_F(ObjectsFile, AnEmptyProjectWritesAnEmptyRoot)
{
    ASSERT_EQ(objects_save(1, -1), 1);
    // The exact bytes matter here: the declaration and the root are written even with no objects,
    // and lines end in CR LF.
    EXPECT_EQ(read_file(objects_file()), "<?xml version=\"1.0\"?>\r\n<VantrelObjects>\r\n</VantrelObjects>\r\n");
    EXPECT_TRUE(xmllint_ok(objects_file()));
    // Added after the save, so the load has something to remove: it replaces the lists and does
    // not add to them.
    add_group();
    ASSERT_EQ(objects_load(0, nullptr), 1);
    EXPECT_TRUE(object_lists().groups.empty());
}

// Gives each kind of object some values that differ from the defaults, saves, loads and compares.
// The fractions used, such as 100.5 and 2.125, are exact in binary, so plain equality holds after
// the trip through decimal text.
TEST_F(ObjectsFile, ObjectsRoundTrip)
{
    int g = add_group();
    GROUPTEMPLATE_REC& c = find_group(g)->coverage;
    c.coverage_type = 1;
    c.overlap = 2.125;
    c.fastener_unit = 3;
    // Holds characters that have a meaning in XML, to show that they are escaped on writing and
    // restored on reading.
    objname_set(find_group(g)->name, "A&B <roof>");
    int p = add(OBJ_PLANE, rect(100.5, 100, 300, 300.25));
    find_plane(p)->elevation = 3.5;
    find_plane(p)->partial_type = 4;
    find_plane(p)->sequence_index = 2;
    // The cutout lies inside the plane and no owner is set here. The check of owner_plane below
    // therefore shows both that adding found the plane and that the owner survived the file.
    add(OBJ_HOLE, rect(150, 150, 200, 200));
    int d = add(OBJ_DETAIL, {{120, 250, 0}, {280, 250, 0}});
    find_detail(d)->detail_material = 44;
    // A full copy by value, since the load replaces the lists it is compared with.
    const OBJECT_LISTS before = object_lists();
    // Selects the plane so that the -1 after the load shows the selection being reset.
    set_currentobject(p, OBJ_PLANE);

    ASSERT_EQ(objects_save(1, -1), 1);
    EXPECT_TRUE(xmllint_ok(objects_file()));
    std::string text = read_file(objects_file());
    EXPECT_NE(text.find("<GroupObjectName>A&amp;B &lt;roof&gt;</GroupObjectName>"), std::string::npos);
    // Coordinates are written with ten decimals, so 100.5 becomes 100.5000000000.
    EXPECT_NE(text.find("               <Point id=\"0\" x=\"100.5000000000\" y=\"100.0000000000\"></Point>\r\n"),
              std::string::npos);
    ASSERT_EQ(objects_load(0, nullptr), 1);
    const OBJECT_LISTS& after = object_lists();
    EXPECT_EQ(after.current_id, -1);
    ASSERT_EQ(after.groups.size(), 1u);
    EXPECT_STREQ(after.groups[0].name, "A&B <roof>");
    EXPECT_EQ(after.groups[0].coverage, before.groups[0].coverage);
    ASSERT_EQ(after.planes.size(), 1u);
    EXPECT_EQ(after.planes[0].elevation, 3.5);
    EXPECT_EQ(after.planes[0].partial_type, 4);
    EXPECT_EQ(after.planes[0].sequence_index, 2);
    EXPECT_EQ(after.planes[0].count, 4);
    // The bounding box is right after the load too: 100.5 is the least x of the four corners and
    // 300.25 the greatest y.
    EXPECT_EQ(after.planes[0].box.xmin, 100.5);
    EXPECT_EQ(after.planes[0].box.ymax, 300.25);
    ASSERT_EQ(after.holes.size(), 1u);
    EXPECT_EQ(after.holes[0].owner_plane, p);
    ASSERT_EQ(after.details.size(), 1u);
    EXPECT_EQ(after.details[0].detail_material, 44);
    EXPECT_EQ(after.details[0].count, 2);
}

// Feeds the reader one file full of oddities: a foreign root name, unknown elements, numbers out
// of range, an overlong name and faulty points. The load still succeeds; what can't be used is
// dropped or replaced by a default.
TEST_F(ObjectsFile, ReaderClampsAndIgnoresWhatItDoesNotKnow)
{
    // The plane in the file has no slope, so it must get this one from the settings.
    object_settings().defaultslope = 7.25;
    std::string file =
        "<?xml version=\"1.0\"?>\r\n<OtherRoot>\r\n<Unknown>1</Unknown>\r\n"
        "<PlaneObject>\r\n<PlaneObjectID>4</PlaneObjectID>\r\n<PlaneObjectPartialPanelType>7</PlaneObjectPartialPanelType>\r\n"
        "<PlaneObjectPanelSequenceType>-1</PlaneObjectPanelSequenceType>\r\n<Mystery>x</Mystery>\r\n"
        "<PlaneObjectName>ABCDEFGHIJKLMNOPQRSTUVWXYZ</PlaneObjectName>\r\n"
        "<PlaneObjectPolygon>\r\n"
        "<Point id=\"2\" x=\"30\" y=\"30\"></Point>\r\n<Point id=\"0\" x=\"10\" y=\"10\"></Point>\r\n"
        "<Point id=\"0\" x=\"11\" y=\"11\"></Point>\r\n<Point id=\"900\" x=\"1\" y=\"1\"></Point>\r\n"
        "<Point x=\"5\" y=\"5\"></Point>\r\n<Point id=\"-1\" x=\"5\" y=\"5\"></Point>\r\n"
        "</PlaneObjectPolygon>\r\n</PlaneObject>\r\n"
        "<DetailObject>\r\n<DetailObjectPolygon>\r\n<Point id=\"0\" x=\"1\" y=\"2\"></Point>\r\n"
        "<Point id=\"1\" x=\"3\"></Point>\r\n<Point id=\"2\" x=\"5\" y=\"6\"></Point>\r\n</DetailObjectPolygon>\r\n"
        "</DetailObject>\r\n"
        "<GroupObject>\r\n<GroupObjectCoverageType>5</GroupObjectCoverageType>\r\n<GroupObjectOverlap>-3</GroupObjectOverlap>\r\n"
        "<GroupObjectFastenerUnitOfMeasure>9</GroupObjectFastenerUnitOfMeasure>\r\n<GroupObjectGridOrientation>1</GroupObjectGridOrientation>\r\n"
        "</GroupObject>\r\n</OtherRoot>\r\n";
    std::string path = dir_.file("IN.OBI");
    write_file(path, file);
    ASSERT_EQ(objects_load(1, path.c_str()), 1);
    const auto& l = object_lists();
    ASSERT_EQ(l.planes.size(), 1u);
    const PLANEOBJ_REC& p = l.planes[0];
    EXPECT_EQ(p.id, 4);
    EXPECT_EQ(p.slope, 7.25);
    // The 7 in the file is out of range and falls back to 0, as does the sequence type of -1
    // below.
    EXPECT_EQ(p.partial_type, 0);
    EXPECT_EQ(p.sequence_type, 0);
    // Names keep 20 characters: the 26 letters of the file end at T.
    EXPECT_STREQ(p.name, "ABCDEFGHIJKLMNOPQRST");
    // The points with id 900, with id -1 and without an id are dropped.
    ASSERT_EQ(p.count, 2);  // ids 0 (repeated: the later wins) and 2, without a gap
    EXPECT_EQ(p.points[0].x, 11);
    // Points are ordered by id and then closed up: id 2 stands first in the file, yet its x of 30
    // ends up at index 1, right after id 0.
    EXPECT_EQ(p.points[1].x, 30);
    ASSERT_EQ(l.details.size(), 1u);
    // The element has no name, so the kind's default name is used; the group below gets GROUP in
    // the same way.
    EXPECT_STREQ(l.details[0].name, "DETAIL");
    ASSERT_EQ(l.details[0].count, 2);
    // The second point has no y and is kept with 0. The third one, (5, 6), is not among the two
    // that remain.
    EXPECT_EQ(l.details[0].points[1].y, 0);
    ASSERT_EQ(l.groups.size(), 1u);
    EXPECT_STREQ(l.groups[0].name, "GROUP");
    // Type 5, overlap -3 and fastener unit 9 are each out of range and become 0, while the grid
    // orientation of 1 is valid and stays.
    EXPECT_EQ(l.groups[0].coverage.coverage_type, 0);
    EXPECT_EQ(l.groups[0].coverage.overlap, 0);
    EXPECT_EQ(l.groups[0].coverage.fastener_unit, 0);
    EXPECT_EQ(l.groups[0].coverage.grid_orientation, 1);
    // Absent from the file, so it keeps its default of -1.
    EXPECT_EQ(l.groups[0].coverage.overlap_material, -1);
}

TEST_F(ObjectsFile, FiveHundredPointsAtMost)
{
    std::string file = "<VantrelObjects>\r\n<HoleObject>\r\n<HoleObjectPolygon>\r\n";
    // Ids run from 0 to 500, one more than fits, and x repeats the id so the checks can tell which
    // point was left out.
    for (int i = 0; i < 501; ++i)
        file += "<Point id=\"" + std::to_string(i) + "\" x=\"" + std::to_string(i) + "\" y=\"1\"></Point>\r\n";
    file += "</HoleObjectPolygon>\r\n</HoleObject>\r\n</VantrelObjects>\r\n";
    write_file(dir_.file("H.OBI"), file);
    objects_load(1, dir_.file("H.OBI").c_str());
    ASSERT_EQ(object_lists().holes.size(), 1u);
    EXPECT_EQ(object_lists().holes[0].count, 500);
    // The last point kept is id 499; id 500 is the one dropped.
    EXPECT_EQ(object_lists().holes[0].points[499].x, 499);
}

// The text stops before the cutout's closing tag. The object is still added with the id read so
// far, and the name it lacks takes its default.
TEST_F(ObjectsFile, ACutOffElementKeepsWhatWasRead)
{
    write_file(dir_.file("C.OBI"), "<VantrelObjects>\r\n<HoleObject>\r\n<HoleObjectID>8</HoleObjectID>\r\n");
    objects_load(1, dir_.file("C.OBI").c_str());
    ASSERT_EQ(object_lists().holes.size(), 1u);
    EXPECT_EQ(object_lists().holes[0].id, 8);
    EXPECT_STREQ(object_lists().holes[0].name, "CUTOUT");
}

TEST_F(ObjectsFile, UndoCopiesFollowSlots)
{
    add_group();
    ASSERT_EQ(objects_save(0, 4), 1);
    EXPECT_TRUE(std::filesystem::exists(objects_undofile_path(4)));
    EXPECT_TRUE(xmllint_ok(objects_undofile_path(4)));
    // Empties the lists so that the group found after the load can only come from the undo file.
    objects_free();
    objects_load(1, objects_undofile_path(4).c_str());
    EXPECT_EQ(object_lists().groups.size(), 1u);
    objects_delete_undofile(4);
    EXPECT_FALSE(std::filesystem::exists(objects_undofile_path(4)));
}

// A project file that exists but can't be read must not be replaced by the empty lists that result
// from it. The failed load blocks saving to the project's file until a later load of it succeeds.
TEST_F(ObjectsFile, AnUnreadableFileIsReportedAndNotOverwritten)
{
    // A directory where the file should be: it exists and cannot be read.
    std::filesystem::create_directories(objects_file());
    msgbox_script::expect(IDOK, "Could not read Objects file");
    // The load returns 1 even though the file could not be read; the message and the empty lists
    // are the only signs here.
    ASSERT_EQ(objects_load(0, nullptr), 1);
    EXPECT_TRUE(object_lists().groups.empty());
    msgbox_script::expect(IDOK, "not overwritten");
    // The refusal is reported to the user and returned as 0, and the check after it shows that the
    // directory is still in place.
    EXPECT_EQ(objects_save(1, -1), 0);
    EXPECT_TRUE(std::filesystem::is_directory(objects_file()));
    EXPECT_EQ(objects_save(0, 1), 1);  // the undo copies go on

    // Once the project's file reads again, saving writes it.
    std::filesystem::remove(objects_file());
    write_file(objects_file(), "<VantrelObjects>\n<GroupObject>\n</GroupObject>\n</VantrelObjects>\r\n");
    // Reading the project's own path lifts the block even when it is passed as a named file, so
    // the save below returns 1.
    ASSERT_EQ(objects_load(1, objects_file().c_str()), 1);
    EXPECT_EQ(object_lists().groups.size(), 1u);
    EXPECT_EQ(objects_save(1, -1), 1);
}

// The block on saving belongs to the open project. Freeing the objects through the project's life
// cycle clears it, so it can't hold back the next project made in the same directory.
TEST_F(ObjectsFile, AClosedProjectForgetsItsUnreadableFile)
{
    // Connects the project_objects_ calls to the object lists; without it they would not reach
    // them.
    objects_install();
    std::filesystem::create_directories(objects_file());
    msgbox_script::expect(IDOK, "Could not read Objects file");
    ASSERT_EQ(project_objects_load(0, nullptr), 1);
    project_objects_free();  // the project is closed
    // A new project made in its place saves its objects.
    std::filesystem::remove(objects_file());
    add_group();
    EXPECT_EQ(objects_save(1, -1), 1);
    EXPECT_TRUE(std::filesystem::is_regular_file(objects_file()));
    // Store and hook are global and are taken out again, since other tests rely on starting
    // without them.
    install_object_store(OBJECT_STORE{});
    set_settings_hook(HOOK_OBJECTS, nullptr, nullptr);
}

// A preview looks into another project's directory, so trouble there must not disturb the open
// project: no message, its own lists kept and its own file still writable.
TEST_F(ObjectsFile, ThePreviewReadsAnUnreadableFileQuietly)
{
    add_group();
    auto other = dir_.path() / "OTHER.DIR";
    // A directory under the name of the objects file stands in the way: it exists but can't be
    // read as a file.
    std::filesystem::create_directories(other / "OBJECTS.OBI");
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    EXPECT_EQ(readin_previewobjects(other.string().c_str(), x1, y1, x2, y2), 0);  // no message expected
    EXPECT_EQ(object_lists().groups.size(), 1u);
    EXPECT_EQ(objects_save(1, -1), 1);
}

// Points the project at a directory that does not exist. The file can't be created, and two
// messages follow in this order, first from the XML writer and then from the objects code.
TEST_F(ObjectsFile, SaveFailsWithMessagesWhenTheFileCannotBeMade)
{
    program_dirs().project_name = "MISSING";
    msgbox_script::expect(IDOK, "ERROR(xml_open): Could not open XML file.");
    msgbox_script::expect(IDOK, "ERROR: Could not open Objects file.");
    EXPECT_EQ(objects_save(1, -1), 0);
}

TEST_F(ObjectsFile, TemplatesRoundTripAndDefaultIsMade)
{
    objects_grouptemplate_default();
    std::string def = grouptemplate_path("DEFAULT");
    ASSERT_TRUE(std::filesystem::exists(def));
    EXPECT_TRUE(xmllint_ok(def));
    std::string text = read_file(def);
    EXPECT_LT(text.find("GroupObjectCoverageType"), text.find("GroupObjectFastenerUnitOfMeasure"));
    GROUPTEMPLATE_REC rec;
    // A value that is not the default, so the comparison fails if the load leaves the record as it
    // was.
    rec.overlap = 9;
    objects_grouptemplate_load(def.c_str(), rec);
    EXPECT_EQ(rec, grouptemplate_defaults());

    GROUPTEMPLATE_REC metal;
    metal.metalpanel_width = 16;
    metal.fastener_unit = 2;
    ASSERT_EQ(objects_grouptemplate_save(grouptemplate_path("METAL").c_str(), metal), 1);
    // Asked for in lower case, the name must still find the template saved as METAL.
    objects_grouptemplate_get(1, "metal", rec);
    EXPECT_EQ(rec, metal);

    // The overlap of 4 stands outside the template element and must not count; the 2.5 inside
    // does. The unknown element is skipped, and fields the file does not give keep their defaults.
    write_file(grouptemplate_path("ONE"), "<GroupObjectOverlap>4</GroupObjectOverlap>\r\n<GroupObjectTemplate>\r\n"
                                          "     <GroupObjectOverlap>2.5</GroupObjectOverlap>\r\n<Other>1</Other>\r\n"
                                          "</GroupObjectTemplate>\r\n");
    objects_grouptemplate_get(1, "ONE", rec);
    GROUPTEMPLATE_REC want;
    want.overlap = 2.5;
    EXPECT_EQ(rec, want);

    int g = -1;
    // A new group takes its coverage from the template it is added with.
    objects_add_group("METAL", g);
    EXPECT_EQ(find_group(g)->coverage, metal);

    // A template name from the settings that leads out of the directory
    // reads nothing there: the defaults.
    std::filesystem::create_directories(std::filesystem::path(def).parent_path() / "SUB");
    // SUB has to exist for the path to resolve, and it leads back to METAL.OTG. The file is really
    // there, so getting the defaults below shows that the name itself was turned down and not that
    // nothing was found.
    ASSERT_EQ(objects_grouptemplate_save((std::filesystem::path(def).parent_path() / "SUB/../METAL.OTG").c_str(), metal), 1);
    objects_grouptemplate_get(1, "SUB/../METAL", rec);
    EXPECT_EQ(rec, grouptemplate_defaults());
}

// The objects file and the group templates begin with the version alone
// (UTF-8 is XML's default); files stored with the declaration that named
// the encoding as well read as ever, letters beyond ASCII and all.
TEST_F(ObjectsFile, FilesDeclareTheVersionAloneAndOldDeclarationsStillRead)
{
    const std::string declaration = "<?xml version=\"1.0\"?>\r\n";
    int g = add_group();
    // The accented letter is a single byte in memory, which is not valid UTF-8 by itself, so it
    // has to be converted on writing and back on reading.
    objname_set(find_group(g)->name, "Caf\xE9");
    find_group(g)->coverage.overlap = 2.5;
    ASSERT_EQ(objects_save(1, -1), 1);
    const std::string objects = read_file(objects_file());
    // Searching backwards from position 0 can only match at the very start, so this is a test for
    // how the file begins.
    EXPECT_EQ(objects.rfind(declaration + "<VantrelObjects>\r\n", 0), 0u) << objects.substr(0, 60);
    GROUPTEMPLATE_REC metal;
    metal.overlap = 3.25;
    const std::string template_path = grouptemplate_path("METAL");
    ASSERT_EQ(objects_grouptemplate_save(template_path.c_str(), metal), 1);
    const std::string group_template = read_file(template_path);
    EXPECT_EQ(group_template.rfind(declaration + "<GroupObjectTemplate>\r\n", 0), 0u) << group_template.substr(0, 60);

    const std::string old_declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    // Puts each declaration in turn before the same saved body, so the two runs differ in the
    // first line alone and must read the same.
    for (const std::string& first : {declaration, old_declaration}) {
        SCOPED_TRACE(first);
        const std::string stored = dir_.file("STORED.OBI");
        write_file(stored, first + objects.substr(declaration.size()));
        ASSERT_EQ(objects_load(1, stored.c_str()), 1);
        ASSERT_EQ(object_lists().groups.size(), 1u);
        EXPECT_STREQ(object_lists().groups[0].name, "Caf\xE9");
        EXPECT_EQ(object_lists().groups[0].coverage.overlap, 2.5);
        write_file(template_path, first + group_template.substr(declaration.size()));
        GROUPTEMPLATE_REC rec;
        objects_grouptemplate_load(template_path.c_str(), rec);
        EXPECT_EQ(rec, metal);
    }
}

// With a directory in the template's place the load reports the problem, fills the record with the
// defaults and leaves what is there alone, unlike a missing template, which is written.
TEST_F(ObjectsFile, AnUnreadableTemplateIsReportedAndKept)
{
    std::string path = grouptemplate_path("LOCKED");
    std::filesystem::create_directories(path);
    msgbox_script::expect(IDOK, "Could not read group template");
    GROUPTEMPLATE_REC rec;
    rec.overlap = 3;
    EXPECT_EQ(objects_grouptemplate_load(path.c_str(), rec), 1);
    EXPECT_EQ(rec, grouptemplate_defaults());
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

// Loading a template that does not exist creates its file, and the caller's record is reset to the
// defaults as well.
TEST_F(ObjectsFile, AMissingTemplateIsWrittenWithTheDefaults)
{
    std::string path = grouptemplate_path("NEW");
    GROUPTEMPLATE_REC rec;
    rec.overlap = 3;
    objects_grouptemplate_load(path.c_str(), rec);
    EXPECT_EQ(rec, grouptemplate_defaults());
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(ObjectsFile, PreviewShowsPlanesAndHolesOnly)
{
    add_group();
    // Together with the group this makes a file without planes or cutouts, for which the preview
    // returns 0. The detail stays in the lists for the second save, too.
    add(OBJ_DETAIL, {{1, 1, 0}, {2, 2, 0}});
    auto other = dir_.path() / "OTHER.DIR";
    std::filesystem::create_directories(other);
    ASSERT_EQ(objects_save(1, -1), 1);
    std::filesystem::copy_file(objects_file(), other / "OBJECTS.OBI");
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    EXPECT_EQ(readin_previewobjects(other.string().c_str(), x1, y1, x2, y2), 0);
    EXPECT_EQ(object_lists().groups.size(), 1u);  // own lists back
    add(OBJ_PLANE, rect(100, 100, 300, 300));
    add(OBJ_HOLE, rect(350, 150, 400, 200));
    ASSERT_EQ(objects_save(1, -1), 1);
    // The first copy is still there, and copy_file would refuse to replace it without this option.
    std::filesystem::copy_file(objects_file(), other / "OBJECTS.OBI", std::filesystem::copy_options::overwrite_existing);
    objects_free();
    ASSERT_EQ(readin_previewobjects(other.string().c_str(), x1, y1, x2, y2), 1);
    // The extent covers the plane, 100 to 300, and the cutout, 350 to 400. The detail starting at
    // x = 1 is in the file as well but does not widen it.
    EXPECT_EQ(x1, 100);
    EXPECT_EQ(x2, 400);
    // The lists were emptied before the preview and are empty after it: what it reads does not
    // stay behind.
    EXPECT_TRUE(object_lists().planes.empty());
}

// Follows the project's life cycle calls before and after the object lists are installed: save,
// undo copy, free, load and removal of the undo copy.
TEST_F(ObjectsFile, TheLifeCycleReachesTheObjectsOnceInstalled)
{
    add_group();
    // With nothing installed the call still reports success, so a caller can't tell from the
    // result that no file was written.
    EXPECT_EQ(project_objects_save(1, -1), 1);
    EXPECT_FALSE(std::filesystem::exists(objects_file()));  // not installed: nothing written
    objects_install();
    EXPECT_EQ(project_objects_save(1, -1), 1);
    EXPECT_TRUE(std::filesystem::exists(objects_file()));
    project_objects_save(0, 2);
    project_objects_free();
    EXPECT_TRUE(object_lists().groups.empty());
    // The lists were freed just above, so the group must come from the undo copy in slot 2.
    project_objects_load(1, objects_undofile_path(2).c_str());
    EXPECT_EQ(object_lists().groups.size(), 1u);
    project_objects_delete_undofile(2);
    EXPECT_FALSE(std::filesystem::exists(objects_undofile_path(2)));
    // Removes the store and the hook again, so that later tests start with nothing installed, as
    // this one did.
    install_object_store(OBJECT_STORE{});
    set_settings_hook(HOOK_OBJECTS, nullptr, nullptr);
}
