// The planes regression run over projects made by the test, with the
// project opening and the plane rebuild answered by the test.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <random>
#include <string>

#include "app/shell/regress.h"
#include "app/shell/winmain.h"
#include "model/dirs.h"
#include "model/sections.h"
#include "model/settings.h"
#include "platform/paths.h"
#include "platform/msgbox.h"
#include "tests/app/shell_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The folder is compared only for an accepted line, so what a refused line leaves in the buffer is
// not tested. The cases fix these rules: leading blanks are skipped, "/rp" is case sensitive and
// must stand alone, an unquoted folder keeps its inner blanks but loses trailing ones, a quoted
// one ends at its closing quote, and an empty folder is refused.
TEST(RegressArg, CommandLines)
{
    struct Case {
        const char* line;
        int result;
        const char* folder;
    };
    const Case cases[] = {
        {"/rp C:/ROOFS", 1, "C:/ROOFS"},
        {"  /rp   /home/u/my roofs  ", 1, "/home/u/my roofs"},
        {"/rp \"/home/u/my roofs\"", 1, "/home/u/my roofs"},
        {"/rp \"/home/u/my roofs\" trailing", 1, "/home/u/my roofs"},
        {"/rp", 0, ""},
        {"/rp    ", 0, ""},
        {"/rp \"\"", 0, ""},
        {"/RP /x", 0, ""},
        {"/rpx /x", 0, ""},
        {"", 0, ""},
        {"project.dir", 0, ""},
    };
    for (const Case& c : cases) {
        char folder[MAX_PATH] = {};
        EXPECT_EQ(parse_regressionarg(c.line, folder), c.result) << c.line;
        if (c.result) {
            EXPECT_STREQ(folder, c.folder) << c.line;
        }
    }
}

// A vertex's line is "(%8.3f, %8.3f, %8.3f)\r\n" with "-0.000" written
// " 0.000": the same characters as printf writes, for exact halves of a
// thousandth (rounded to even), numbers wider than eight, signs, zeros and
// a spread of numbers from random bits.
TEST(RegressVertexLine, WrittenAsPrintfWritesIt)
{
    // The reference text. The buffer holds the worst case: the largest double takes 309 digits, a
    // sign and ".000", 314 characters, so three of them and the 8 characters around them need 950.
    auto printf_line = [](const V3D_POINT& p) {
        char line[1100];
        std::snprintf(line, sizeof line, "(%8.3f, %8.3f, %8.3f)\r\n", p.x, p.y, p.z);
        std::string s = line;
        // With three decimals "-0.000" can only be a whole number that rounded to zero. Its sign
        // becomes a blank instead of being removed, so the column keeps its width.
        for (std::size_t at = s.find("-0.000"); at != std::string::npos; at = s.find("-0.000", at + 1))
            s[at] = ' ';
        return s;
    };
    // -0.0004 rounds to a negative zero and loses its sign; 12345678.9 needs 12 characters and
    // widens the line instead of being cut.
    EXPECT_EQ(regress_vertex_line(V3D_POINT{1.5, -0.0004, 12345678.9}), "(   1.500,    0.000, 12345678.900)\r\n");
    // 0.0625 and 0.1875 are exact in binary, so they are true ties: 62.5 thousandths goes down to
    // 0.062 and 187.5 up to 0.188. 2.0005 is not exact and rounds by the value really stored.
    const double values[] = {0.0, -0.0, 0.0625, 0.1875, -0.0625, 2.0005, 0.0005, -0.0005, 1e-9, -1e-9, 999.9995,
                             -999.9995, 1234.5675, 1e20, -1e20, 1.7976931348623157e308, 4.9e-324,
                             std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()};
    for (double x : values)
        EXPECT_EQ(regress_vertex_line(V3D_POINT{x, -x, x / 3}), printf_line(V3D_POINT{x, -x, x / 3})) << x;
    std::mt19937_64 bits(20261214);
    std::uniform_real_distribution<double> plan(-5000.0, 5000.0);
    for (int i = 0; i < 30000; ++i) {
        // Numbers of the plan, and of every size and on a thousandth's half.
        double raw = 0;
        const std::uint64_t b = bits();
        // Copying the bytes turns any 64 random bits into a double of any size. Some patterns are
        // infinities or NaN; those are replaced by 1.0 below, as the table above covers them.
        std::memcpy(&raw, &b, sizeof raw);
        // The stored double lies just beside the half thousandth, on either side, where code that
        // first multiplies by 1000 could round the wrong way.
        const double half = std::round(plan(bits) * 1000.0) / 1000.0 + 0.0005;
        // Sixteenths: an odd one is exactly half a thousandth off.
        const double sixteenths = std::floor(plan(bits)) + static_cast<double>(bits() % 16) / 16.0;
        const V3D_POINT p{i % 2 ? plan(bits) : sixteenths, std::isfinite(raw) ? raw : 1.0, half};
        ASSERT_EQ(regress_vertex_line(p), printf_line(p)) << p.x << " " << p.y << " " << p.z;
    }
}

// The test file and the previous one compare as text read line by line in
// pieces of at most 79 characters: a line end written "\r\n" equals "\n",
// anything else that differs (also past the 79th character of a line, or
// a missing last line) fails; a missing file fails.
TEST(RegressCompare, FilesCompareAsTextLines)
{
    // The hundred equal characters push the differing one to place 101, the 22nd of the second
    // piece of 79, so a comparison that stopped after one piece would miss it.
    const std::string long_line(100, 'x');
    // Only the one CR directly before an LF is dropped. So "a\r\r\n" reads as "a\r\n" and differs
    // from "a\r\n", which reads as "a\n", while a CR elsewhere counts as a character.
    struct Case {
        std::string test, previous;
        int equal;
    } cases[] = {
        {"Plane A.0\r\r\n(1, 2, 3)\r\r\n", "Plane A.0\r\r\n(1, 2, 3)\r\r\n", 1},
        {"", "", 1},
        {"a\r\nb\r\n", "a\nb\n", 1},
        {"a\r\nb\r\n", "a\rb\r\n", 0},
        {"a\r\r\nb\r", "a\r\nb\r", 0},
        {"a\r\nb\r\n\r", "a\nb\n\r", 1},
        {"Plane A.0\n(1, 2, 3)\n", "Plane A.0\n(1, 2, 4)\n", 0},
        {"Plane A.0\n", "Plane A.0\nPlane A.1\n", 0},
        {"Plane A.0\n", "Plane A.0", 0},
        {long_line + "y\n", long_line + "z\n", 0},
        {long_line + "\n", long_line + "\n", 1},
    };
    TempDir dir;
    const std::string folder = dir.path().string() + "/";
    for (const Case& c : cases) {
        write_file(regress_testfile(folder, "A"), c.test);
        write_file(regress_previousfile(folder, "A"), c.previous);
        EXPECT_EQ(regress_comparefiles(folder, "A"), c.equal) << c.test << "|" << c.previous;
    }
    // The last case left two equal files, so the 0 comes from the missing file alone.
    fs::remove(regress_previousfile(folder, "A"));
    EXPECT_EQ(regress_comparefiles(folder, "A"), 0);
}

// The order must not hang on rounding noise, yet two different points should still have a fixed
// order. Coordinates within 0.0001 count as equal at first; if that settles nothing, the exact
// values decide.
TEST(RegressOrder, PointsSortByToleranceThenExactly)
{
    V3D_POINT a{1.0, 5.0, 0.0, 0.0};
    V3D_POINT b{1.00005, 2.0, 0.0, 0.0};  // same x within 0.0001: y decides
    // x differs by 0.00005 only, so y decides: b with 2 comes before a with 5, although b's x is
    // larger.
    EXPECT_FALSE(regress_pointless(a, b));
    EXPECT_TRUE(regress_pointless(b, a));
    V3D_POINT c{1.00005, 5.0, 0.0, 0.0};  // all within tolerance: exact x decides
    EXPECT_TRUE(regress_pointless(a, c));
    EXPECT_FALSE(regress_pointless(c, a));
    // A point is not less than itself, which std::sort requires of its comparison.
    EXPECT_FALSE(regress_pointless(a, a));
    V3D_POLYGON poly;
    poly.vertices = {{0, 0, 0, 0}, {3, 0, 3, 0}, {0, 6, 0, 0}};
    V3D_POINT m;
    // The mean of the three vertices: 3/3, 6/3 and 3/3.
    polygon_centroid(poly, m);
    EXPECT_DOUBLE_EQ(m.x, 1.0);
    EXPECT_DOUBLE_EQ(m.y, 2.0);
    EXPECT_DOUBLE_EQ(m.z, 1.0);
    // m still holds 1, 2, 1 here, so the zero shows that an empty polygon sets the result and does
    // not divide by its vertex count.
    polygon_centroid(V3D_POLYGON{}, m);
    EXPECT_EQ(m.x, 0.0);
}

// Runs the real regression code over a real temporary folder, while the hooks answer for the
// project itself: a project opens if projects_ has its name, and its planes come from there. A
// test therefore needs both the files on disk, which the run checks before opening, and the entry
// in projects_.
class Regression : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These flags are global, and a project left open by an earlier test would make the run
        // refuse to start.
        project_flags() = PROJECT_FLAGS{};
        folder_ = dir_.path().string() + "/";
        REGRESS_HOOKS& h = regress_hooks();
        // The name is recorded before the answer is given, so opened_ also shows an opening that
        // was refused. The folder must match with its trailing slash.
        h.open_project = [this](HWND, const std::string& folder, const std::string& name) {
            opened_ = name;
            return folder == folder_ && projects_.count(name) ? 1 : 0;
        };
        h.rebuild_planes = [] { return 1; };
        // The nodes point into projects_ and do not own the planes, so the loop has to bind by
        // reference; addresses of copies would dangle when it ends.
        h.section_planes = [this] {
            std::vector<REGRESS_NODE> nodes;
            for (auto& [section, planes] : projects_[opened_])
                nodes.push_back(REGRESS_NODE{section, &planes});
            return nodes;
        };
        h.close_project = [](HWND) {};
    }
    // The hooks hold this fixture's address and must be gone before it is destroyed.
    void TearDown() override { reset_regress_hooks(); }

    static void add_plane(PlaneList& planes, std::vector<V3D_POINT> vertices)
    {
        planes.emplace_back();
        planes.back().polygon = std::make_unique<V3D_POLYGON>();
        planes.back().polygon->vertices = std::move(vertices);
    }
    // dir_name is the name on disk, in any case, and name the one the opener is asked for. The
    // files need only exist, as the hook never reads them.
    void make_project(const std::string& dir_name, const std::string& name)
    {
        fs::create_directory(dir_.path() / dir_name);
        write_file((dir_.path() / dir_name / "FILE00.SEC").string(), "sections");
        write_file((dir_.path() / dir_name / "SECT00.SHP").string(), "shape");
        auto& sections = projects_[name];
        // Both planes and their vertices are added out of order. The plane added second has its
        // centroid at x = -1 against 5 and is expected as ROOF1.0; its z of -0.0001 must print as
        // 0.000.
        PlaneList& roof = sections["ROOF1"];
        add_plane(roof, {{10, 0, 0, 0}, {0, 0, 0, 0}, {5, 5, 2, 0}});
        add_plane(roof, {{0, -1, 0, 0}, {-2, -1, 0, 0}, {-1, -3, -0.0001, 0}});
    }
    // Cuts the text before the totals, which are followed by the start time and duration and so
    // differ from run to run.
    std::string summary_lines() const
    {
        std::string text = read_file(regress_summaryfile(folder_));
        auto end = text.find("\r\n\r\nNUMBER");
        return text.substr(0, end);
    }
    // The flag is padded to 4 characters and the result to 13, so a PASS line starts with five
    // blanks and then "[PASS         ]".
    std::string line(const char* flag, const char* result, const std::string& name) const
    {
        char buf[512];
        std::snprintf(buf, sizeof buf, "%-4s [%-13s]  %s%s.DIR", flag, result, folder_.c_str(), name.c_str());
        return buf;
    }

    TempDir dir_;
    std::string folder_;
    // Planes by project name and then section name. Changing an entry between two runs plays a
    // changed project.
    std::map<std::string, std::map<std::string, PlaneList>> projects_;
    // The name last given to the opener; empty as long as it was never called.
    std::string opened_;
};

// Plane and vertex lines end in CR CR LF, one CR more than the text regress_vertex_line returns,
// while the BEGIN and END lines end in a plain CR LF.
const char* const EXPECTED_PLANES =
    "BEGIN PLANES REGRESSION TEST\r\n"
    "Plane ROOF1.0\r\r\n"
    "(  -2.000,   -1.000,    0.000)\r\r\n"
    "(  -1.000,   -3.000,    0.000)\r\r\n"
    "(   0.000,   -1.000,    0.000)\r\r\n"
    "Plane ROOF1.1\r\r\n"
    "(   0.000,    0.000,    0.000)\r\r\n"
    "(   5.000,    5.000,    2.000)\r\r\n"
    "(  10.000,    0.000,    0.000)\r\r\n"
    "END PLANES REGRESSION TEST\r\n";

// The runs build on each other through the files they leave: the first makes the previous file
// that later ones compare with, and a test file left by a failure changes the result of the next
// run.
TEST_F(Regression, FirstRunInitialSecondPassChangedFails)
{
    make_project("A.DIR", "A");
    make_project("b.dir", "B");                  // any case on disk; NAME is upper case
    fs::create_directory(dir_.path() / "C.DIR");  // empty: no project
    projects_["C"];                               // (would open if asked)
    write_file(dir_.file("D.DIR"), "not a directory");

    msgbox_script::expect(IDOK, "Project " + folder_ + "C.DIR holds no saved project.");
    // The run returns 1 although one project is an error; 0 is kept for a run that could not take
    // place.
    ASSERT_EQ(do_regressiontests(nullptr, folder_.c_str()), 1);
    EXPECT_EQ(is_regressionrun(), 0);
    EXPECT_EQ(read_file(regress_previousfile(folder_, "A")), EXPECTED_PLANES);
    EXPECT_TRUE(fs::exists(regress_previousfile(folder_, "B")));
    // After an INITIAL no test file may remain, or the next run would report PREVIOUS FAIL.
    EXPECT_FALSE(fs::exists(regress_testfile(folder_, "A")));
    EXPECT_FALSE(fs::exists(regress_testfile(folder_, "C")));
    EXPECT_FALSE(fs::exists(regress_previousfile(folder_, "C")));
    // In the order of the directory search (byte order of the names).
    EXPECT_EQ(summary_lines(), "PLANES REGRESSION TEST SUMMARY\r\n\r\n" + line("", "INITIAL", "A") + "\r\n" +
                                   line("****", "ERROR", "C") + "\r\n" + line("", "INITIAL", "B"));

    // Unchanged: PASS; the project that cannot be opened stays an ERROR.
    msgbox_script::expect(IDOK, "C.DIR holds no saved project");
    ASSERT_EQ(do_regressiontests(nullptr, folder_.c_str()), 1);
    std::string summary = read_file(regress_summaryfile(folder_));
    EXPECT_EQ(summary_lines(), "PLANES REGRESSION TEST SUMMARY\r\n\r\n" + line("", "PASS", "A") + "\r\n" +
                                   line("****", "ERROR", "C") + "\r\n" + line("", "PASS", "B"));
    EXPECT_NE(summary.find("\r\nNUMBER OF PROJECTS: 3\r\nPASS:               2\r\nINITIAL:            0\r\n"
                           "FAIL:               0\r\nPREVIOUS FAIL:      0\r\nERROR:              1\r\n"
                           "REMOVE ERROR:       0\r\nRENAME ERROR:       0\r\n\r\nSTART:              "),
              std::string::npos);
    EXPECT_NE(summary.find("\r\nDURATION:           0 minutes "), std::string::npos);
    // The runtime's 24-character date, "Sat Dec  2 03:04:05 2026".
    auto start_at = summary.find("START:              ") + 20;
    // The label is 20 characters long, so start_at is the first character of the date; offset 3 is
    // the blank after the weekday and 13 the colon after the hour.
    EXPECT_EQ(summary.find("\r\n", start_at) - start_at, 24u);
    EXPECT_EQ(summary[start_at + 3], ' ');
    EXPECT_EQ(summary[start_at + 13], ':');
    EXPECT_EQ(summary.substr(summary.size() - 10), " seconds\r\n");
    EXPECT_EQ(read_file(regress_previousfile(folder_, "A")), EXPECTED_PLANES);

    // A changed plane: FAIL, its test file kept; then PREVIOUS FAIL until
    // that file is deleted.
    projects_["A"]["ROOF1"].front().polygon->vertices[0].z = 0.5;
    fs::remove_all(dir_.path() / "C.DIR");
    do_regressiontests(nullptr, folder_.c_str());
    EXPECT_NE(summary_lines().find(line("****", "FAIL", "A")), std::string::npos);
    EXPECT_TRUE(fs::exists(regress_testfile(folder_, "A")));
    // A failure leaves the previous file alone, so the changed planes do not become the new
    // standard by themselves.
    EXPECT_EQ(read_file(regress_previousfile(folder_, "A")), EXPECTED_PLANES);
    do_regressiontests(nullptr, folder_.c_str());
    EXPECT_NE(summary_lines().find(line("****", "PREVIOUS FAIL", "A")), std::string::npos);
    fs::remove(regress_testfile(folder_, "A"));
    // With the test file gone the planes are compared again, and they still differ.
    do_regressiontests(nullptr, folder_.c_str());
    EXPECT_NE(summary_lines().find(line("****", "FAIL", "A")), std::string::npos);
}

// The folder has both files a saved project needs, so it passes the check on disk, but projects_
// has no X and the opener answers 0.
TEST_F(Regression, ProjectsThatCannotBeOpenedAreAnError)
{
    fs::create_directory(dir_.path() / "X.DIR");
    write_file(dir_.file("X.DIR/SECT00.SHP"), "shape");
    write_file(dir_.file("X.DIR/FILE00.SEC"), "damaged");  // the opener refuses it
    // The second run must give ERROR again: a test file left by the first would turn it into
    // PREVIOUS FAIL.
    for (int run = 0; run < 2; ++run) {
        msgbox_script::expect(IDOK, "Project " + folder_ + "X.DIR could not be opened.");
        do_regressiontests(nullptr, folder_.c_str());
    }
    EXPECT_EQ(summary_lines(), "PLANES REGRESSION TEST SUMMARY\r\n\r\n" + line("****", "ERROR", "X"));
    EXPECT_EQ(opened_, "X");
    EXPECT_FALSE(fs::exists(regress_testfile(folder_, "X")));
}

TEST_F(Regression, ProjectWithAutoBackupIsLeftAlone)
{
    make_project("A.DIR", "A");
    fs::create_directory(dir_.path() / "A.TMP");
    write_file(dir_.file("A.TMP/FILE00.SE3"), "snapshot");
    msgbox_script::expect(IDOK, "A.DIR has Auto Backup files of an unclean end.");
    do_regressiontests(nullptr, folder_.c_str());
    EXPECT_EQ(summary_lines(), "PLANES REGRESSION TEST SUMMARY\r\n\r\n" + line("****", "ERROR", "A"));
    // The refusal comes before the opener is called, so nothing touches the snapshot.
    EXPECT_TRUE(opened_.empty());
    EXPECT_EQ(read_file(dir_.file("A.TMP/FILE00.SE3")), "snapshot");
}

TEST_F(Regression, PlanesThatCannotBeRebuiltAreAnError)
{
    make_project("A.DIR", "A");
    regress_hooks().rebuild_planes = [] { return 0; };
    for (int run = 0; run < 2; ++run) {
        msgbox_script::expect(IDOK, "A.DIR could not have its planes rebuilt.");
        do_regressiontests(nullptr, folder_.c_str());
    }
    EXPECT_EQ(summary_lines(), "PLANES REGRESSION TEST SUMMARY\r\n\r\n" + line("****", "ERROR", "A"));
    // Planes that were never rebuilt must not be stored as the standard for later runs.
    EXPECT_FALSE(fs::exists(regress_previousfile(folder_, "A")));
}

// A folder named like a project that holds other files is never opened
// (opening would make a new project of it and delete its files).
TEST_F(Regression, AFolderWithFilesButNoProjectIsAnErrorAndKeepsItsFiles)
{
    // Without the fixture's opener, a run that got past the check would really work on this
    // folder.
    reset_regress_hooks();  // the program's own opening
    fs::create_directory(dir_.path() / "NOTES.DIR");
    write_file(dir_.file("NOTES.DIR/LETTER.TXT"), "keep me");
    for (int run = 0; run < 2; ++run) {
        msgbox_script::expect(IDOK, "Project " + folder_ + "NOTES.DIR holds no saved project.");
        ASSERT_EQ(do_regressiontests(nullptr, folder_.c_str()), 1);
        EXPECT_EQ(summary_lines(), "PLANES REGRESSION TEST SUMMARY\r\n\r\n" + line("****", "ERROR", "NOTES"));
    }
    EXPECT_EQ(read_file(dir_.file("NOTES.DIR/LETTER.TXT")), "keep me");
    EXPECT_EQ(fs::directory_iterator(dir_.path() / "NOTES.DIR")->path().filename(), "LETTER.TXT");
    EXPECT_FALSE(fs::exists(dir_.path() / "NOTES.TMP"));
}

TEST_F(Regression, RefusedWithAProjectOpenOrNoSummary)
{
    project_flags().project_open = 1;
    msgbox_script::expect(IDOK, "ERROR(do_regressiontests): A project is currently open.");
    EXPECT_EQ(do_regressiontests(nullptr, folder_.c_str()), 0);
    // Cleared again, or the next call would be refused for the open project and not for the
    // missing folder.
    project_flags().project_open = 0;
    msgbox_script::expect(IDOK, "ERROR(do_regressiontests): Could not initialize summary.");
    EXPECT_EQ(do_regressiontests(nullptr, (folder_ + "missing/").c_str()), 0);
    EXPECT_FALSE(fs::exists(regress_summaryfile(folder_)));
    // Root is not bound by permission bits, so the case cannot be produced for it. Write and
    // execute permission let the summary be created, while the missing read permission stops the
    // listing.
    if (geteuid() != 0) {
        // A folder that can be written but not listed runs over nothing.
        fs::permissions(dir_.path(), fs::perms::owner_write | fs::perms::owner_exec);
        msgbox_script::expect(IDOK, "ERROR(do_regressiontests): Could not read the folder " + folder_ + ".");
        EXPECT_EQ(do_regressiontests(nullptr, folder_.c_str()), 0);
        // Given back so that the temporary folder can be listed and removed.
        fs::permissions(dir_.path(), fs::perms::owner_all);
    }
}

// For runs through WinMain. It is called in the test's own process, so the hooks set by Regression
// still answer for the projects.
class RegressionRun : public Regression {
protected:
    void SetUp() override
    {
        ini_put_double(INI_SECTION, "snapval", 12.0);  // not a first start
        Regression::SetUp();
    }
};

TEST_F(RegressionRun, CommandLineRunsWithoutSplashAndEnds)
{
    // A folder with a blank, given in quotes.
    fs::path spaced = dir_.path() / "my roofs";
    fs::create_directory(spaced);
    // The opener hook and summary_lines both use folder_, so it must name the new folder. The
    // command line gives it without the slash, which the run has to add.
    folder_ = spaced.string() + "/";
    fs::create_directory(spaced / "A.DIR");
    write_file((spaced / "A.DIR" / "FILE00.SEC").string(), "sections");
    write_file((spaced / "A.DIR" / "SECT00.SHP").string(), "shape");
    projects_["A"]["ROOF1"];
    add_plane(projects_["A"]["ROOF1"], {{1, 1, 1, 0}, {2, 1, 1, 0}, {2, 2, 1, 0}});
    // The box is scripted only when the file is missing, since a scripted box that never appears
    // would be as wrong as an unexpected one.
    if (!fs::exists(resolve_ci(auxfiles_path("DETAIL.M72"))))
        msgbox_script::expect(IDOK, "Doesn't Exist");
    std::string line = "/rp \"" + spaced.string() + "\"";
    // The regression run shows no splash (none is expected) though one is asked for.
    write_file(program_dirs().program_dir + "SPLASH.TXT", "\n");
    EXPECT_EQ(WinMain(nullptr, nullptr, line.data(), 0), 0);
    EXPECT_EQ(FindWindowA("VANTREL:MAIN", nullptr), nullptr);
    EXPECT_NE(summary_lines().find(Regression::line("", "INITIAL", "A")), std::string::npos);
    // The lock can be taken, so WinMain gave it up on its way out; it is released at once for the
    // tests that follow.
    EXPECT_TRUE(acquire_instance_lock());
    release_instance_lock();
}

// A run that did nothing ends with a non-zero exit code and names the
// folder: a folder that cannot be used, or another instance running.
TEST_F(RegressionRun, ARunThatDidNothingExitsNonZeroNamingTheFolder)
{
    if (!fs::exists(resolve_ci(auxfiles_path("DETAIL.M72"))))
        msgbox_script::expect(IDOK, "Doesn't Exist");
    std::string missing = dir_.file("gone");
    // Two boxes are expected in this order: the run's own reason, then the message that names the
    // folder.
    msgbox_script::expect(IDOK, "Could not initialize summary.");
    msgbox_script::expect(IDOK, "The planes regression run over " + missing + " did not run.");
    std::string line = "/rp " + missing;
    EXPECT_EQ(WinMain(nullptr, nullptr, line.data(), 0), 1);

    // Another instance holds the program directory.
    int other = ::open((program_dirs().program_dir + "VANTREL.LCK").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(other, 0);
    // flock ties a lock to the opened file, not to the process, so this descriptor blocks WinMain
    // just as another instance would.
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    msgbox_script::expect(IDOK, "Vantrel is already running.");
    msgbox_script::expect(IDOK, "The planes regression run over " + folder_);
    line = "/rp " + folder_;
    EXPECT_EQ(WinMain(nullptr, nullptr, line.data(), 0), 1);
    ::close(other);
    // The lock is checked before the run begins, so the folder is left without a summary.
    EXPECT_FALSE(fs::exists(regress_summaryfile(folder_)));
}

}  // namespace
