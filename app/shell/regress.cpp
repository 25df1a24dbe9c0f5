/*
 * Runs an unattended comparison of roof planes over a folder of projects. The run lists the
 * project folders, then for each one opens it, rebuilds its planes, writes them in a fixed order
 * to a test file and compares that with the file kept from an earlier run. A new or matching test
 * file takes the place of the kept one; a differing one stays behind and marks the project on
 * later runs. One shared state carries the open files and the counters, so the summary must be
 * opened before the first project and its tail written last. Work on projects goes through
 * replaceable hooks.
 */
#include "app/shell/regress.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <ctime>
#include <filesystem>
#include <limits>

#include "annotations/dxfunderlay.h"
#include "annotations/plancmds.h"
#include "model/dirs.h"
#include "model/lifecycle.h"
#include "model/shellhooks.h"
#include "model/message.h"
#include "model/recfile.h"
#include "model/sections.h"
#include "estimating/sectlist.h"
#include "model/storehooks.h"
#include "platform/crt.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace {

// State shared by the steps of one run. The summary stays open from regress_open_summary to
// regress_write_summarytail, while testfile is set only during one project's test; a null pointer
// tells the writing steps that there is nothing to write to.
struct RegressState {
    FILE* summary = nullptr;
    FILE* testfile = nullptr;
    int projects = 0, pass = 0, initial = 0, fail = 0, previous_fail = 0, error = 0, remove_error = 0,
        rename_error = 0;
    std::time_t start = 0;
};

RegressState& rs()
{
    static RegressState s;
    return s;
}

// Any code without a case of its own reads as ERROR, which matches count(), where such codes also
// go to the error counter.
const char* result_name(int result)
{
    switch (result) {
    case RR_INITIAL: return "INITIAL";
    case RR_PASS: return "PASS";
    case RR_FAIL: return "FAIL";
    case RR_PREVIOUS_FAIL: return "PREVIOUS FAIL";
    case RR_REMOVE_ERROR: return "REMOVE ERROR";
    case RR_RENAME_ERROR: return "RENAME ERROR";
    default: return "ERROR";
    }
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Strips blanks and tabs only, not line ends. For a text of nothing but blanks the first loop
// moves a up to b, the second stops at once, and the result is empty.
std::string trim(const std::string& s)
{
    std::size_t a = 0, b = s.size();
    while (a < b && is_blank(s[a]))
        ++a;
    while (b > a && is_blank(s[b - 1]))
        --b;
    return s.substr(a, b - a);
}

// Mode 0 asks only whether the path exists, not whether it can be read or written.
bool file_exists(const std::string& path) { return crt::access(path.c_str(), 0) == 0; }

// The tolerance is a tenth of the last decimal written to the test file.
bool same(double a, double b) { return std::fabs(a - b) <= 0.0001; }

// A number as "%8.3f" writes it, at the end of the text. Below 1e15 the
// thousandths come from the number times 1000 in long double (exact: 53
// bits times 10 fit its 64) rounded halves to even, as printf rounds;
// beyond, to_chars rounds the exact value the same way.
void append_fixed3(std::string& text, double v)
{
    // The comment's exactness argument needs a 64-bit mantissa, so a compiler whose long double is
    // only a double must fail here instead of rounding differently.
    static_assert(std::numeric_limits<long double>::digits >= 64);
    char digits[400];
    std::size_t n = 0;
    if (std::isfinite(v) && std::fabs(v) < 1e15) {
        // The limit of 1e15 keeps the product near 1e18 at most, inside 64 bits. Halves go to the
        // even neighbour: 0.0625 gives 62.5, then 62, written as 0.062.
        const auto thousandths = static_cast<std::uint64_t>(std::fabs(std::nearbyint(static_cast<long double>(v) * 1000.0L)));
        char reversed[24];
        std::size_t r = 0;
        // Digits come out last first, with the point after three of them. The r < 4 condition
        // forces the leading zeros and one digit before the point: 5 is stored as 5, 0, 0, point,
        // 0 and read back as 0.005.
        for (std::uint64_t left = thousandths; r < 4 || left != 0; left /= 10) {
            if (r == 3)
                reversed[r++] = '.';
            reversed[r++] = static_cast<char>('0' + left % 10);
        }
        // The sign is taken from the number, not from the rounded value, so -0.0002 becomes -0.000
        // as printf writes it; regress_vertex_line then blanks that sign.
        if (std::signbit(v))
            digits[n++] = '-';
        while (r > 0)
            digits[n++] = reversed[--r];
    } else {
        // Also takes infinities and NaN, which the integer path cannot convert. The longest finite
        // double needs 309 digits, a sign, a point and three decimals, so 400 characters are
        // enough.
        const auto [end, error] = std::to_chars(digits, digits + sizeof digits, v, std::chars_format::fixed, 3);
        n = error == std::errc{} ? static_cast<std::size_t>(end - digits) : 0;
    }
    if (n < 8)
        text.append(8 - n, ' ');
    text.append(digits, n);
}

}  // namespace

std::string regress_vertex_line(const V3D_POINT& p)
{
    std::string s;
    s.reserve(40);
    s += '(';
    append_fixed3(s, p.x);
    s += ", ";
    append_fixed3(s, p.y);
    s += ", ";
    append_fixed3(s, p.z);
    s += ")\r\n";
    // A tiny change of sign around zero must not make two runs differ. Putting a blank over the
    // minus keeps the column width, and -10.000 is untouched because the search needs the minus
    // directly before the zero.
    for (std::size_t at = s.find("-0.000"); at != std::string::npos; at = s.find("-0.000", at + 1))
        s[at] = ' ';
    return s;
}

namespace {

void count(int result)
{
    RegressState& s = rs();
    switch (result) {
    case RR_INITIAL: ++s.initial; break;
    case RR_PASS: ++s.pass; break;
    case RR_FAIL: ++s.fail; break;
    case RR_PREVIOUS_FAIL: ++s.previous_fail; break;
    case RR_REMOVE_ERROR: ++s.remove_error; break;
    case RR_RENAME_ERROR: ++s.rename_error; break;
    default: ++s.error; break;
    }
}

// A project left with auto-backup snapshots after an unclean end: opening
// it would ask to restore them, and an unattended run must neither restore
// nor discard them.
bool has_autobackup(const std::string& folder, const std::string& name)
{
    std::string tmp = resolve_ci(folder + name + ".TMP");
    WIN32_FIND_DATAA data{};
    HANDLE find = FindFirstFileA(path_join(tmp, "FILE00.SE*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    FindClose(find);
    return true;
}

// Names the project of an ERROR result and why.
void report_project_error(const std::string& folder, const std::string& name, const char* why)
{
    std::string text = "ERROR(do_regressiontests): Project " + folder + name + ".DIR " + why + ".";
    show_message(text.c_str());
}

// Tests one project; the result code.
int test_project(HWND main, const std::string& folder, const std::string& name)
{
    std::string test = regress_testfile(folder, name);
    // Rotation renames the test file away after a good result, so one still lying here comes from
    // a run that did not end well. The project is not opened, and it keeps this result until the
    // file is removed.
    if (file_exists(test))
        return RR_PREVIOUS_FAIL;
    FILE* f = crt::fopen(test.c_str(), "wt");
    if (!f) {
        report_project_error(folder, name, "could not get its test file");
        return RR_ERROR;
    }
    rs().testfile = f;
    std::fputs("BEGIN PLANES REGRESSION TEST\n", f);
    enable_planwindow(0);
    worldmap_enable(0);

    REGRESS_HOOKS& h = regress_hooks();
    PROGRAM_DIRS saved = program_dirs();
    // The default open hook ignores its folder and name arguments and calls openproj with the
    // window alone, so the settings must name the project before the hook is called.
    program_dirs().projects_dir = folder;
    program_dirs().project_name = name;
    bool built = false;
    // Only a saved project is opened: opening any other folder would make
    // a new project of it and delete the files it holds.
    const char* why = nullptr;
    if (!is_saved_project_dir(folder + name + ".DIR")) {
        why = "holds no saved project";
    } else if (has_autobackup(folder, name)) {
        why = "has Auto Backup files of an unclean end";
    } else if (!h.open_project || !h.open_project(main, folder, name)) {
        why = "could not be opened";
    } else {
        // Planes are written while the project is still open, since the nodes only point at them.
        // Closing follows a failed rebuild too, so the next project does not start with this one
        // open.
        if (h.rebuild_planes && h.rebuild_planes()) {
            regress_writeplanes();
            built = true;
        } else {
            why = "could not have its planes rebuilt";
        }
        if (h.close_project)
            h.close_project(main);
    }
    program_dirs().projects_dir = saved.projects_dir;
    program_dirs().project_name = saved.project_name;
    free_dxfimage();
    close_planimage();

    std::fputs("END PLANES REGRESSION TEST\n", f);
    // Closed before the remove or the comparison below: the comparison reads the file by name and
    // needs its whole content on disk.
    std::fclose(f);
    rs().testfile = nullptr;

    if (!built) {
        // A project that could not be opened or rebuilt is an error on
        // every run: its empty test file is not kept for comparison.
        crt::remove(test.c_str());
        report_project_error(folder, name, why);
        return RR_ERROR;
    }
    // With no kept file there is nothing to compare with; this run's file becomes the reference
    // once the caller rotates it.
    if (!file_exists(regress_previousfile(folder, name)))
        return RR_INITIAL;
    return regress_comparefiles(folder, name) ? RR_PASS : RR_FAIL;
}

}  // namespace

std::string regress_testfile(const std::string& folder, const std::string& name)
{
    return folder + name + "_PLANES_REGRESSIONTEST_TEST.txt";
}
std::string regress_previousfile(const std::string& folder, const std::string& name)
{
    return folder + name + "_PLANES_REGRESSIONTEST_PREVIOUSTEST.txt";
}
std::string regress_summaryfile(const std::string& folder) { return folder + "PLANES_REGRESSIONTEST_SUMMARY.txt"; }

namespace {

// The coverage section list, in list order.
std::vector<REGRESS_NODE> coverage_nodes()
{
    std::vector<REGRESS_NODE> nodes;
    for (const V3D_SECTLIST& node : coverage_list())
        nodes.push_back(REGRESS_NODE{node.name, &node.planes});
    return nodes;
}

}  // namespace

// The defaults are installed on the first call. The same object is returned each time, so a
// replacement made through the reference holds for later calls until reset_regress_hooks.
REGRESS_HOOKS& regress_hooks()
{
    static REGRESS_HOOKS h = [] {
        REGRESS_HOOKS d;
        d.open_project = [](HWND main, const std::string&, const std::string&) { return openproj(main); };
        d.rebuild_planes = [] { return metaldata_to_view3d(0); };
        d.section_planes = coverage_nodes;
        d.close_project = [](HWND main) { closeproj(main, CLOSE_DISCARD); };
        return d;
    }();
    return h;
}

// Assigns into the existing object, so references already held see the defaults again. The four
// defaults repeat those in regress_hooks and must be changed together with them.
void reset_regress_hooks()
{
    REGRESS_HOOKS& h = regress_hooks();
    h.open_project = [](HWND main, const std::string&, const std::string&) { return openproj(main); };
    h.rebuild_planes = [] { return metaldata_to_view3d(0); };
    h.section_planes = coverage_nodes;
    h.close_project = [](HWND main) { closeproj(main, CLOSE_DISCARD); };
}

// The prefix is matched in lower case only. The line is trimmed first, so "/rp " alone shrinks to
// three characters and returns 0.
int parse_regressionarg(const char* command_line, char* folder)
{
    std::string line = command_line ? command_line : "";
    // 259 characters and the closing null are MAX_PATH, so the name cut from this line fits the
    // caller's buffer.
    if (line.size() > 259)
        line.resize(259);
    line = trim(line);
    if (line.size() < 4 || line.compare(0, 4, "/rp ") != 0)
        return 0;
    std::size_t i = 4;
    while (i < line.size() && line[i] == ' ')
        ++i;
    // The opening quote is optional, and the name ends at the next quote or at the end of the
    // line. For /rp "C:\JOBS A" extra the folder is C:\JOBS A and the rest is ignored.
    if (i < line.size() && line[i] == '"')
        ++i;
    std::string name;
    for (; i < line.size() && line[i] != '"'; ++i)
        name += line[i];
    name = trim(name);
    if (name.empty())
        return 0;
    // A null folder is allowed and only asks whether the argument is present.
    if (folder) {
        std::strncpy(folder, name.c_str(), MAX_PATH - 1);
        folder[MAX_PATH - 1] = '\0';
    }
    return 1;
}

int regress_open_summary(const std::string& folder)
{
    RegressState& s = rs();
    // Clears the counters left by an earlier run in the same process.
    s = RegressState{};
    s.start = std::time(nullptr);
    s.summary = crt::fopen(regress_summaryfile(folder).c_str(), "wt");
    if (!s.summary)
        return 0;
    std::fputs("PLANES REGRESSION TEST SUMMARY\n\n", s.summary);
    // Set only once the summary is open, so a failed start leaves the run mode alone;
    // regress_write_summarytail clears it.
    set_regressionrun(1);
    return 1;
}

// The plain mean of the vertices, not the centre of area: (0,0,0), (4,0,0), (2,3,0) give (2,1,0).
// It serves only as a sort key. A polygon without vertices gives the origin, which also avoids
// dividing by zero.
void polygon_centroid(const V3D_POLYGON& polygon, V3D_POINT& out)
{
    out = V3D_POINT{};
    int n = polygon.count();
    if (n == 0)
        return;
    for (int i = 0; i < n; ++i) {
        out.x += polygon[i].x;
        out.y += polygon[i].y;
        out.z += polygon[i].z;
    }
    out.x /= n;
    out.y /= n;
    out.z /= n;
}

// Orders by x, then y, then z, treating coordinates within 0.0001 as equal, so rounding noise in x
// does not override a real difference in y: (1.00005, 2, 0) comes before (1, 3, 0). Only points
// equal in all three are then split by exact value. Such closeness is not transitive, so this is
// no ordering for std::sort; the code here scans for the smallest instead.
int regress_pointless(const V3D_POINT& a, const V3D_POINT& b)
{
    if (!same(a.x, b.x))
        return a.x < b.x;
    if (!same(a.y, b.y))
        return a.y < b.y;
    if (!same(a.z, b.z))
        return a.z < b.z;
    if (a.x != b.x)
        return a.x < b.x;
    if (a.y != b.y)
        return a.y < b.y;
    return a.z < b.z;
}

// Makes the text independent of the order in which the rebuild produced planes and vertices. Nodes
// keep their list order, planes within a node are sorted by centroid, and each outline starts at
// its smallest vertex.
void regress_writeplanes()
{
    FILE* f = rs().testfile;
    if (!f)
        return;
    for (const REGRESS_NODE& node : regress_hooks().section_planes()) {
        if (!node.planes)
            continue;
        std::vector<const V3D_POLYLIST*> planes;
        for (const V3D_POLYLIST& p : *node.planes)
            planes.push_back(&p);
        // A plane without a polygon keeps the origin as its centroid and is sorted there.
        std::vector<V3D_POINT> centroids(planes.size());
        for (std::size_t i = 0; i < planes.size(); ++i)
            if (planes[i]->polygon)
                polygon_centroid(*planes[i]->polygon, centroids[i]);
        std::vector<bool> used(planes.size(), false);
        // The node's lines go out in one write: the stream is unbuffered.
        std::string text;
        // Picks the smallest unused plane on each pass; best equal to planes.size() means none is
        // chosen yet. The number written is k, the sorted rank, not the plane's place in the list.
        for (std::size_t k = 0; k < planes.size(); ++k) {
            std::size_t best = planes.size();
            for (std::size_t i = 0; i < planes.size(); ++i)
                if (!used[i] && (best == planes.size() || regress_pointless(centroids[i], centroids[best])))
                    best = i;
            used[best] = true;
            text += "Plane ";
            text += node.name.c_str();
            text += '.';
            text += std::to_string(k);
            text += "\r\n";
            const V3D_POLYGON* poly = planes[best]->polygon.get();
            // The heading is already written, so an empty plane still counts in the comparison.
            if (!poly || poly->count() == 0)
                continue;
            int first = 0;
            for (int i = 1; i < poly->count(); ++i)
                if (regress_pointless((*poly)[i], (*poly)[first]))
                    first = i;
            // Rotates the outline without reversing it: with four vertices and first at 2 the
            // order is 2, 3, 0, 1. A changed winding direction therefore still shows as a
            // difference.
            for (int i = 0; i < poly->count(); ++i)
                text += regress_vertex_line((*poly)[(first + i) % poly->count()]);
        }
        std::fputs(text.c_str(), f);
    }
}

namespace {

// A file's text as a stream opened in text mode reads it ("\r\n" read as
// "\n"); false when it cannot be read.
bool read_text(const std::string& path, std::string& text)
{
    std::string bytes;
    if (!read_whole_file(path, bytes))
        return false;
    text.clear();
    text.reserve(bytes.size());
    // Every "\r\n" read as "\n", the text between copied whole.
    std::size_t from = 0;
    for (std::size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 2)) {
        text.append(bytes, from, at - from);
        // Skips only the carriage return, so the next copy begins with the line feed.
        from = at + 1;
    }
    text.append(bytes, from, std::string::npos);
    return true;
}

// The next piece of text from at that fgets with a buffer of 80 gives: up
// to 79 characters, ending after a line end; as a C string, it ends at a
// null character.
std::string_view next_piece(const std::string& text, std::size_t& at)
{
    const std::size_t line_end = text.find('\n', at);
    const std::size_t end = std::min({text.size(), at + 79, line_end == std::string::npos ? text.size() : line_end + 1});
    std::string_view piece(text.data() + at, end - at);
    at = end;
    return piece.substr(0, piece.find('\0'));
}

}  // namespace

int regress_comparefiles(const std::string& folder, const std::string& name)
{
    // Both files are read whole and compared piece by piece as lines of at
    // most 79 characters.
    std::string a, b;
    if (!read_text(regress_testfile(folder, name), a) || !read_text(regress_previousfile(folder, name), b))
        return 0;
    // Texts the same throughout are the same piece by piece.
    if (a == b)
        return 1;
    std::size_t at_a = 0, at_b = 0;
    for (;;) {
        // Equal only if both texts end together; one that is merely the beginning of the other
        // differs.
        if (at_a == a.size() || at_b == b.size())
            return at_a == a.size() && at_b == b.size();
        if (next_piece(a, at_a) != next_piece(b, at_b))
            return 0;
    }
}

// Makes this run's test file the reference for the next. On failure it replaces the caller's
// result, and the test file keeps its name, so the next run reports PREVIOUS FAIL.
int regress_rotatefiles(const std::string& folder, const std::string& name, int& result)
{
    std::string test = regress_testfile(folder, name);
    std::string previous = regress_previousfile(folder, name);
    // An INITIAL project has no kept file to remove. Otherwise the old one goes first, so that the
    // rename finds its name free.
    if (result != RR_INITIAL) {
        bool removed = false;
        for (int tries = 0; tries < 3 && !removed; ++tries)
            removed = crt::remove(previous.c_str()) == 0;
        if (!removed) {
            result = RR_REMOVE_ERROR;
            return 0;
        }
    }
    bool renamed = false;
    for (int tries = 0; tries < 3 && !renamed; ++tries)
        renamed = crt::rename(test.c_str(), previous.c_str()) == 0;
    if (!renamed) {
        result = RR_RENAME_ERROR;
        return 0;
    }
    return 1;
}

// Also clears the run mode when no summary is open, so it must end every run that
// regress_open_summary started.
void regress_write_summarytail()
{
    RegressState& s = rs();
    if (s.summary) {
        std::time_t finish = std::time(nullptr);
        long elapsed = static_cast<long>(std::difftime(finish, s.start));
        FILE* f = s.summary;
        std::fprintf(f, "\n");
        std::fprintf(f, "NUMBER OF PROJECTS: %d\n", s.projects);
        std::fprintf(f, "PASS:               %d\n", s.pass);
        std::fprintf(f, "INITIAL:            %d\n", s.initial);
        std::fprintf(f, "FAIL:               %d\n", s.fail);
        std::fprintf(f, "PREVIOUS FAIL:      %d\n", s.previous_fail);
        std::fprintf(f, "ERROR:              %d\n", s.error);
        std::fprintf(f, "REMOVE ERROR:       %d\n", s.remove_error);
        std::fprintf(f, "RENAME ERROR:       %d\n\n", s.rename_error);
        char when[64];
        // localtime returns shared storage, so the start is formatted before the call for the
        // finish overwrites it.
        std::strftime(when, sizeof when, "%a %b %e %H:%M:%S %Y\n", std::localtime(&s.start));
        std::fprintf(f, "START:              %s", when);
        std::strftime(when, sizeof when, "%a %b %e %H:%M:%S %Y\n", std::localtime(&finish));
        std::fprintf(f, "FINISH:             %s", when);
        // 125 seconds are written as 2 minutes 5 seconds.
        std::fprintf(f, "DURATION:           %d minutes %d seconds\n", static_cast<int>(elapsed / 60),
                     static_cast<int>(elapsed % 60));
        std::fclose(f);
        s.summary = nullptr;
    }
    set_regressionrun(0);
}

int do_regressiontests(HWND main, const char* folder_arg)
{
    // Each test redirects the project settings and closes what it opened, so a project of the
    // user's must not be open.
    if (project_flags().project_open) {
        show_message("ERROR(do_regressiontests): A project is currently open.");
        return 0;
    }
    // The folder is a user path: its case is kept.
    std::string folder = with_trailing_sep(folder_arg ? folder_arg : "");
    if (!regress_open_summary(folder)) {
        show_message("ERROR(do_regressiontests): Could not initialize summary.");
        return 0;
    }
    // A folder that cannot be listed would make a run over no project.
    std::error_code listed;
    std::filesystem::directory_iterator probe(resolve_ci(folder), listed);
    if (listed) {
        std::string text = "ERROR(do_regressiontests): Could not read the folder " + folder + ".";
        show_message(text.c_str());
        // The summary is already open and the run mode set, so this exit must finish both.
        regress_write_summarytail();
        return 0;
    }
    // Names are gathered before the first test, because the tests create, rename and remove files
    // in the same folder.
    std::vector<std::string> names;
    WIN32_FIND_DATAA data{};
    std::string pattern = folder + "*.DIR";
    HANDLE find = FindFirstFileA(pattern.c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            // In a do-while loop continue still evaluates the condition, so the search moves on to
            // the next entry.
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                continue;
            std::string entry = data.cFileName;
            // Cuts the four characters of the extension: HOUSE.DIR gives HOUSE. An entry named
            // just .DIR has no project name and is skipped.
            if (entry.size() > 4)
                names.push_back(to_upper(entry.substr(0, entry.size() - 4)));
        } while (FindNextFileA(find, &data));
        FindClose(find);
    }
    for (const std::string& name : names) {
        ++rs().projects;
        int result = test_project(main, folder, name);
        // Rotation comes before counting and printing because it can turn INITIAL or PASS into
        // REMOVE ERROR or RENAME ERROR. FAIL is not rotated, which keeps both files for a look at
        // the difference.
        if (result == RR_INITIAL || result == RR_PASS)
            regress_rotatefiles(folder, name, result);
        count(result);
        bool bad = result != RR_INITIAL && result != RR_PASS;
        std::fprintf(rs().summary, "%-4s [%-13s]  %s%s.DIR\n", bad ? "****" : "", result_name(result),
                     folder.c_str(), name.c_str());
    }
    regress_write_summarytail();
    return 1;
}
