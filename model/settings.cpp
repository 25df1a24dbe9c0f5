/*
 * Moves the program's settings between one shared in-memory object and an INI file. A table of key
 * rows drives most of the work: loading and saving walk the same rows, and a row holds either a
 * typed field with its defaults or a pair of functions for keys with their own rules. The unit
 * system has to be settled before the rows are loaded, because some defaults depend on it. Colours
 * and window positions are loaded by separate calls but saved along with the rest, so those calls
 * must come before a save. Write results go through one failure report, batches group many writes,
 * and registered hooks let other modules load and save their own keys at the same moments.
 */
#include "model/settings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <variant>
#include <vector>

#include "model/dirs.h"
#include "model/message.h"
#include "model/numtext.h"
#include "model/shellhooks.h"
#include "model/recfile.h"
#include "model/secinfo.h"
#include "model/units.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/winspool.h"

// ---- Accessors -------------------------------------------------------------

std::string ini_file_path() { return program_dirs().program_dir + INI_FILE_NAME; }

std::string default_backup_dir() { return path_join(program_dirs().program_dir, "BACKUP"); }

namespace {

// Reads one value as text. The size counts the terminator as in the Windows call, so at most size
// - 1 characters come back; a size of 0 or less gives an empty string without looking at the file.
std::string get_text(const char* section, const char* key, const char* default_text, int size)
{
    if (size <= 0)
        return std::string();
    std::string buffer(static_cast<std::size_t>(size), '\0');
    std::string path = ini_file_path();
    DWORD n = GetPrivateProfileStringA(section, key, default_text ? default_text : "", buffer.data(),
                                       static_cast<DWORD>(size), path.c_str());
    // The call returns the number of characters copied without the terminator, so this cuts off
    // the zero padding the buffer was created with.
    buffer.resize(n);
    return buffer;
}

// True when text begins (after blanks and a sign) with a digit, or a
// point and a digit: c_atof reads a number from it.
bool starts_with_number(std::string_view text)
{
    std::size_t i = text.find_first_not_of(" \t");
    if (i == std::string_view::npos)
        return false;
    if (text[i] == '+' || text[i] == '-')
        ++i;
    // The lambda checks its index itself, because the sign may have been the last character. "-.5"
    // and "12abc" pass, while "+", "." and "abc" do not.
    auto digit = [&](std::size_t k) { return k < text.size() && text[k] >= '0' && text[k] <= '9'; };
    return digit(i) || (i < text.size() && text[i] == '.' && digit(i + 1));
}

}  // namespace

int ini_get_bool(const char* section, const char* key, int default_value, int& out)
{
    std::string path = ini_file_path();
    // A switch is 0 or 1: any other value keeps the default.
    int v = static_cast<int>(GetPrivateProfileIntA(section, key, default_value ? 1 : 0, path.c_str()));
    // The default is reduced to 0 or 1 as well, so out never holds anything else. A stored 5 with
    // default 1 gives 1, and with default 0 gives 0.
    out = v == 0 || v == 1 ? v : (default_value ? 1 : 0);
    return out;
}

int ini_get_int(const char* section, const char* key, int default_value, int& out)
{
    std::string path = ini_file_path();
    out = static_cast<int>(GetPrivateProfileIntA(section, key, default_value, path.c_str()));
    return out;
}

std::int16_t ini_get_short(const char* section, const char* key, int default_value, std::int16_t& out)
{
    std::string path = ini_file_path();
    // The value is read as a full int and then narrowed to 16 bits, so a number outside that range
    // does not arrive as it was written: 70000 becomes 4464.
    out = static_cast<std::int16_t>(GetPrivateProfileIntA(section, key, default_value, path.c_str()));
    return out;
}

double ini_get_double(const char* section, const char* key, const char* default_text, double& out)
{
    // A value that is no number, or none a double holds, keeps the default.
    std::string text = get_text(section, key, default_text, 80);
    // HUGE_VAL marks text that is no number. It fails the isfinite test below just as an
    // overflowing number does, so both cases end at the default through one path. A key that is
    // present but empty takes this path too.
    double v = starts_with_number(text) ? c_atof(text) : HUGE_VAL;
    out = std::isfinite(v) ? v : c_atof(default_text ? default_text : "");
    return out;
}

// Copies the value into the caller's buffer, which must hold size bytes. With no buffer or no room
// it returns 0 and writes nothing, not even a terminator.
int ini_get_string(const char* section, const char* key, const char* default_text, int size, char* buffer)
{
    if (!buffer || size <= 0)
        return 0;
    std::string text = get_text(section, key, default_text, size);
    // get_text returns at most size - 1 characters, so the text and its terminator fit into size
    // bytes.
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<int>(text.size());
}

int ini_get_string(const char* section, const char* key, const char* default_text, int size, std::string& out)
{
    // The value is complete before out is assigned, so default_text may point into out itself.
    // load_auxfiles relies on this: it passes the same string as default and as destination.
    out = get_text(section, key, default_text, size);
    return static_cast<int>(out.size());
}

void ini_put_bool(const char* section, const char* key, int value)
{
    // A nonzero value of any size is written as "1", since ini_get_bool takes nothing but 0 and 1
    // and would turn a stored 2 into the default.
    ini_put_string(section, key, value ? "1" : "0");
}

void ini_put_int(const char* section, const char* key, int value)
{
    ini_put_string(section, key, std::to_string(value).c_str());
}

void ini_put_short(const char* section, const char* key, int value)
{
    // Narrowed in the same way as ini_get_short narrows on reading, so the number in the file is
    // the one a later load returns.
    ini_put_string(section, key, std::to_string(static_cast<std::int16_t>(value)).c_str());
}

void ini_put_double(const char* section, const char* key, double value)
{
    ini_put_string(section, key, c_fixed(value, 4).c_str());
}

namespace {

// Set once a failed write has been reported and cleared by a write that works, so a later,
// separate failure is reported again.
bool g_write_failure_shown = false;
// Batches open (SettingsBatch): within one a write only changes the kept
// copy, so its success says nothing about the file.
int g_batches = 0;
// The settings file was there but could not be read when the settings
// were loaded: the defaults in memory must not be written over it.
bool g_settings_unread = false;

// A write of the settings file that failed is reported once: the next
// writes (each of which tries again) stay quiet until one works.
void settings_written(BOOL ok)
{
    // Success re-arms the report. This must be reached only for writes that really got to the
    // file, which is why written_key filters what it passes on.
    if (ok) {
        g_write_failure_shown = false;
        return;
    }
    if (g_write_failure_shown)
        return;
    // Set before the message is shown, so a failing write made while the message is up does not
    // bring up a second one.
    g_write_failure_shown = true;
    std::string text = "ERROR: The settings could not be saved to " + ini_file_path() + " (" +
                       file_error_text(profile_write_error()) + "); the file was left as it was.";
    show_message(text.c_str());
}

}  // namespace

// Batches may nest: the counter goes up with each one, and each asks the profile layer to hold its
// writes. The object must stay alive for as long as the writes are to be grouped, so it is
// declared as a local at the top of the function that writes.
SettingsBatch::SettingsBatch(AtExit at_exit) : at_exit_(at_exit == AtExit::Yes)
{
    ++g_batches;
    profile_hold_writes();
}

SettingsBatch::~SettingsBatch()
{
    // Each hold taken in the constructor is released here exactly once. The result is judged below
    // only when the last open batch ends, because until then an outer batch still holds the
    // writes.
    BOOL ok = profile_release_writes();
    if (--g_batches == 0) {
        // A batch opened for program exit forgets that a failure was already shown, so the user is
        // told once more that the last saving failed.
        if (!ok && at_exit_)
            g_write_failure_shown = false;
        settings_written(ok);
    }
}

namespace {

// Passes on the result of a single key write. Inside a batch a success is dropped, since clearing
// the flag for it would make the same failure message return with each batch; a failure is
// reported at once even there.
void written_key(BOOL ok)
{
    if (g_batches == 0 || !ok)
        settings_written(ok);
}

}  // namespace

void ini_put_string(const char* section, const char* key, const char* text)
{
    std::string path = ini_file_path();
    // A null text is written as an empty value. Passed through as null, it would make the Windows
    // call delete the key, and the next load would then find the default instead of an empty text.
    written_key(WritePrivateProfileStringA(section, key, text ? text : "", path.c_str()));
}

void ini_clear_section(const char* section)
{
    std::string path = ini_file_path();
    // With a null key the Windows call removes the whole section with all its keys.
    written_key(WritePrivateProfileStringA(section, nullptr, nullptr, path.c_str()));
}

// ---- Flag texts ------------------------------------------------------------

void repeatflags_from_text(const char* text, std::array<int, REPEAT_FLAGS>& flags)
{
    flags.fill(0);
    // A null text counts as an empty one, which makes all flags 1.
    std::size_t n = text ? std::strlen(text) : 0;
    // A character that is present must be '1' to switch its flag on, but positions past the end of
    // the text count as on. So "10" gives 1, 0 and then 1 for the rest, and a flag added at the
    // end of the list starts switched on with an older settings file.
    for (std::size_t i = 0; i < flags.size(); ++i)
        flags[i] = i < n ? (text[i] == '1' ? 1 : 0) : 1;
}

// The buffer must hold REPEAT_FLAGS + 1 bytes. Nothing here checks that.
void repeatflags_to_text(const std::array<int, REPEAT_FLAGS>& flags, char* buffer)
{
    for (std::size_t i = 0; i < flags.size(); ++i)
        buffer[i] = flags[i] ? '1' : '0';
    buffer[flags.size()] = '\0';
}

void exportlayers_from_text(const char* text, std::array<int, EXPORT_LAYERS>& flags)
{
    // All layers start switched on and only a '0' at a layer's position switches it off. Unlike
    // the repeat flags, an odd character leaves its flag on: "1x0" gives 1, 1, 0 and then 1 for
    // the rest.
    flags.fill(1);
    std::size_t n = text ? std::strlen(text) : 0;
    for (std::size_t i = 0; i < flags.size() && i < n; ++i)
        if (text[i] == '0')
            flags[i] = 0;
}

// The buffer must hold EXPORT_LAYERS + 1 bytes. Position i belongs to the layer with index i in
// DXF_LAYER_KEYS.
void exportlayers_to_text(const std::array<int, EXPORT_LAYERS>& flags, char* buffer)
{
    for (std::size_t i = 0; i < flags.size(); ++i)
        buffer[i] = flags[i] ? '1' : '0';
    buffer[flags.size()] = '\0';
}

namespace {

// The text has nine positions: two digits, five flags and two choices from 0 to 2. The answer
// follows the unit system at the time of the call, so it must not be kept across a change of
// units.
const char* calculator_default() { return is_metric() ? "001100002" : "001100120"; }

// Anything but '0', '1' or '2' gives 0, letters included, because their distance from '0' falls
// outside the range.
int choice_0_to_2(char c)
{
    int d = c - '0';
    return d >= 0 && d <= 2 ? d : 0;
}

}  // namespace

void calculator_from_text(const char* text, CALCULATOR_CHOICES& calc)
{
    // Characters the text lacks are taken from the default text.
    const char* def = calculator_default();
    std::size_t n = text ? std::strlen(text) : 0;
    // Index 8 is the highest one asked for, and the default text reaches that far. With the text
    // "31" the first two choices become 3 and 1, while the last two come from the default: 2 and 0
    // in imperial units, 0 and 2 in metric.
    auto at = [&](std::size_t i) { return i < n ? text[i] : def[i]; };
    auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : 0; };
    calc.choice1 = digit(at(0));
    calc.choice2 = digit(at(1));
    for (std::size_t i = 0; i < calc.flags.size(); ++i)
        calc.flags[i] = (i + 2 < n && text[i + 2] == '0') ? 0 : 1;
    calc.choice8 = choice_0_to_2(at(7));
    calc.choice9 = choice_0_to_2(at(8));
}

// Needs a buffer of at least 10 bytes. Values out of range are written as '0', so each takes
// exactly one character and the positions calculator_from_text reads do not shift.
void calculator_to_text(const CALCULATOR_CHOICES& calc, char* buffer)
{
    auto digit = [](int d) { return static_cast<char>('0' + (d >= 0 && d <= 9 ? d : 0)); };
    auto choice = [](int d) { return static_cast<char>('0' + (d >= 0 && d <= 2 ? d : 0)); };
    buffer[0] = digit(calc.choice1);
    buffer[1] = digit(calc.choice2);
    for (std::size_t i = 0; i < calc.flags.size(); ++i)
        buffer[2 + i] = calc.flags[i] ? '1' : '0';
    buffer[7] = choice(calc.choice8);
    buffer[8] = choice(calc.choice9);
    buffer[9] = '\0';
}

// ---- PROGRAM_SETTINGS --------------------------------------------------------

PROGRAM_SETTINGS& program_settings()
{
    // Created at the first call and kept for the whole run, so references to it stay valid and
    // code that runs during start-up can use it whatever the order of initialisation.
    static PROGRAM_SETTINGS settings;
    return settings;
}

// Index i means the same layer here, in DXF_LAYER_DEFAULTS, in dxf_layernames and in the
// export_layers text. A layer put in the middle would change the meaning of flag texts already
// stored in settings files, so a new one belongs at the end of all of them.
const std::array<const char*, EXPORT_LAYERS> DXF_LAYER_KEYS = {
    "dxflayername_outline",   "dxflayername_lowarea", "dxflayername_plane",     "dxflayername_planelabel",
    "dxflayername_panel",     "dxflayername_panellabel", "dxflayername_tile",   "dxflayername_detail",
    "dxflayername_dimension", "dxflayername_note",    "dxflayername_arrow",     "dxflayername_header",
    "dxflayername_border",
};
const std::array<const char*, EXPORT_LAYERS> DXF_LAYER_DEFAULTS = {
    "OUTLINE", "LOWAREA", "PLANE", "PLANELABEL", "PANEL", "PANELLABEL", "TILE",
    "DETAIL",  "DIMENSION", "NOTE", "ARROW",     "HEADER", "BORDER",
};

namespace {

using PS = PROGRAM_SETTINGS;

// The functions other modules have registered. An empty slot is normal and is passed over; the
// load and save of one hook share the same index.
struct Hooks {
    std::array<SettingsIo, SETTINGS_HOOK_COUNT> load{};
    std::array<SettingsIo, SETTINGS_HOOK_COUNT> save{};
    PrinterExists printer_exists = nullptr;
};

Hooks& hooks()
{
    // A local static, so a module may register its hook before the rest of this code has been
    // initialised.
    static Hooks h;
    return h;
}

void run_load_hook(SETTINGS_HOOK h)
{
    // The index is not checked here. The callers pass enumerators, and set_settings_hook refuses
    // values out of range when storing.
    if (hooks().load[h])
        hooks().load[h]();
}

void run_save_hook(SETTINGS_HOOK h)
{
    if (hooks().save[h])
        hooks().save[h]();
}

// How a key is read and written.
enum class Kind { Bool, Int, Short, Real, Text, Dir, Custom };

// Which loader reads a key: load_program_settings, load_color_settings, or
// load_window_settings.
enum class Loader { Main, Color, Window };

// Corrections of values read out of range.
enum class Fix { None, ZeroOutside, Clamp, AtLeast, Upper };

using Field = std::variant<std::monostate, int PS::*, std::int16_t PS::*, double PS::*, std::string PS::*>;

// One row of the key table. The member held in field must suit kind: load_key and save_key fetch
// it with std::get, which throws when the variant holds another type. The one-letter functions
// below build rows in which the two agree, so rows should be made through them.
struct KeyDef {
    const char* key;
    Kind kind;
    Field field;
    const char* def = "";             // imperial default (text form)
    const char* def_metric = nullptr;  // metric default when it differs
    int size = 0;                      // buffer size of a text
    Fix fix = Fix::None;
    // Bounds for fix. AtLeast looks at lo alone, and None and Upper use neither.
    int lo = 0, hi = 0;
    // Both functions are called without a null test, so a Custom row must supply both.
    void (*load)(PS&) = nullptr;  // Custom keys
    void (*save)(const PS&) = nullptr;
    // Decides only who reads the row. Saving ignores it and writes all rows.
    Loader loader = Loader::Main;
};

// Counts the terminator, so a path read from the file has at most 259 characters.
constexpr int PATH_SIZE = 260;

std::string program_dir_default() { return program_dirs().program_dir; }

// Trailing separators removed, as directory settings are kept ("/" stays).
std::string strip_trailing_seps(std::string path)
{
    // One character is left standing, so a path made up of separators alone ends as a single one
    // and never becomes empty.
    while (path.size() > 1 && path.back() == PATH_SEP)
        path.pop_back();
    return path;
}

// With bounds 0 to 2, ZeroOutside turns 3 into 0 where Clamp would give 2. AtLeast with 100 turns
// 50 into 100. Upper concerns texts and is applied in load_key. value_taken calls this too, to
// find out whether a stored number would be changed.
int corrected(const KeyDef& k, int v)
{
    switch (k.fix) {
    case Fix::ZeroOutside: return v < k.lo || v > k.hi ? 0 : v;
    case Fix::Clamp: return std::clamp(v, k.lo, k.hi);
    case Fix::AtLeast: return v < k.lo ? k.lo : v;
    default: return v;
    }
}

// Members not named here keep their initial values: no correction, no separate metric default, and
// loading by load_program_settings.
KeyDef B(const char* key, int PS::*f, const char* def) { return {key, Kind::Bool, f, def}; }
KeyDef I(const char* key, int PS::*f, const char* def, const char* def_metric = nullptr)
{
    return {key, Kind::Int, f, def, def_metric};
}
// An int with a correction. For AtLeast the upper bound is ignored, so the plot_grid row passes 0
// for it.
KeyDef IR(const char* key, int PS::*f, const char* def, Fix fix, int lo, int hi)
{
    KeyDef k{key, Kind::Int, f, def};
    k.fix = fix, k.lo = lo, k.hi = hi;
    return k;
}
KeyDef S(const char* key, std::int16_t PS::*f, const char* def) { return {key, Kind::Short, f, def}; }
KeyDef R(const char* key, double PS::*f, const char* def, const char* def_metric = nullptr)
{
    return {key, Kind::Real, f, def, def_metric};
}
// The size limits reading and includes the terminator: with 31 at most 30 characters are loaded.
// Saving writes the string at its full length.
KeyDef T(const char* key, std::string PS::*f, const char* def, int size, Fix fix = Fix::None)
{
    KeyDef k{key, Kind::Text, f, def, nullptr, size};
    k.fix = fix;
    return k;
}
// The default text stays empty because load_key uses the program directory instead, looked up when
// the key is loaded.
KeyDef D(const char* key, std::string PS::*f) { return {key, Kind::Dir, f, "", nullptr, PATH_SIZE}; }
// The key of a Custom row is only a label for the table, and the two functions name the real keys
// themselves. That is why one row can stand for several keys, and why labels such as "(colours)"
// appear in no settings file.
KeyDef C(const char* key, void (*load)(PS&), void (*save)(const PS&), Loader loader = Loader::Main)
{
    KeyDef k{key, Kind::Custom, std::monostate{}};
    k.load = load, k.save = save, k.loader = loader;
    return k;
}
// ---- Keys with their own rules ---------------------------------------------

// The report booleans: bits of one report-options word.
template <int Bit, int Inverted, int Default>
void load_report_bit(PS& s)
{
    std::string key;
    int v = 0;
    // Bit is a template argument, so each instance always takes the same case. The name must match
    // the one the table hands to save_report_bit for that bit.
    switch (Bit) {
    case REPORTOPT_TOTALS: key = "report_totals"; break;
    case REPORTOPT_NO_EXTRAS: key = "report_extras"; break;
    case REPORTOPT_COMBINE_DETAILS: key = "report_combinedetails"; break;
    default: key = "report_flatsheetsbreakdown"; break;
    }
    // Default is the value as the file holds it, before any inversion. For report_extras it is 1,
    // which the inversion turns into a cleared REPORTOPT_NO_EXTRAS bit.
    ini_get_bool(INI_SECTION, key.c_str(), Default, v);
    if (Inverted)
        v = !v;
    // Only this one bit changes, so the report rows can be loaded in any order without disturbing
    // each other.
    s.report_options = v ? (s.report_options | Bit) : (s.report_options & ~Bit);
}

template <int Bit, int Inverted>
void save_report_bit(const PS& s, const char* key)
{
    // The reverse of load_report_bit: with REPORTOPT_NO_EXTRAS set, v is 1 and the inverted value
    // 0 is written to report_extras.
    int v = (s.report_options & Bit) ? 1 : 0;
    ini_put_bool(INI_SECTION, key, Inverted ? !v : v);
}

void load_recent(PS& s)
{
    int max_pp = 9;
    ini_get_int(INI_SECTION, "max_pp", 9, max_pp);
    // Limited to the size of the array, so a large number in the file cannot lead past its end.
    // With 0 the list stays empty.
    s.max_pp = std::clamp(max_pp, 0, MAX_RECENT_PROJECTS);
    for (int i = 0; i < MAX_RECENT_PROJECTS; ++i) {
        // Cleared before the test, so entries beyond max_pp do not keep names from an earlier
        // load.
        s.recent_projects[static_cast<std::size_t>(i)].clear();
        if (i < s.max_pp) {
            std::string key = "pp_" + std::to_string(i + 1);
            ini_get_string(INI_SECTION, key.c_str(), "", PATH_SIZE, s.recent_projects[static_cast<std::size_t>(i)]);
        }
    }
}

void save_recent(const PS& s)
{
    ini_put_int(INI_SECTION, "max_pp", s.max_pp);
    for (int i = 0; i < MAX_RECENT_PROJECTS; ++i) {
        std::string key = "pp_" + std::to_string(i + 1);
        const std::string& entry = s.recent_projects[static_cast<std::size_t>(i)];
        // Slots from max_pp on are written as empty texts to overwrite old names in the file. With
        // max_pp at 4, pp_5 and the following keys become empty. Keys count from 1 and the array
        // from 0.
        ini_put_string(INI_SECTION, key.c_str(), i < s.max_pp ? entry.c_str() : "");
    }
}

void load_auxfiles(PS& s)
{
    ini_get_bool(INI_SECTION, "auxiliaryfiles_usepath", 0, s.auxiliaryfiles_usepath);
    // Serves twice: it is the final value when the switch is off, and the default for the reading
    // below when it is on.
    s.auxiliaryfiles_path = program_dir_default();
    if (s.auxiliaryfiles_usepath)
        ini_get_string(INI_SECTION, "auxiliaryfiles_path", s.auxiliaryfiles_path.c_str(), PATH_SIZE,
                       s.auxiliaryfiles_path);
    s.auxiliaryfiles_path = strip_trailing_seps(s.auxiliaryfiles_path);
    // ensure_auxiliaryfilespath takes no argument, so the folder has to be stored in
    // program_dirs() before the call. Reading it back afterwards keeps the setting and
    // program_dirs() in agreement.
    program_dirs().auxfiles_dir = s.auxiliaryfiles_path;
    ensure_auxiliaryfilespath();
    s.auxiliaryfiles_path = program_dirs().auxfiles_dir;
}

void save_auxfiles(const PS& s)
{
    ini_put_bool(INI_SECTION, "auxiliaryfiles_usepath", s.auxiliaryfiles_usepath);
    ini_put_string(INI_SECTION, "auxiliaryfiles_path", s.auxiliaryfiles_path.c_str());
}

// The backup folder: a folder the program makes itself unless the user
// named another. A floppy drive letter ("A:", the old default) is no
// folder here and stands for the default too.
bool is_drive_letter(const std::string& path)
{
    // The cast is needed because isalpha is undefined for negative values, which a plain char can
    // have for letters beyond ASCII.
    return path.size() == 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
}

void load_backup(PS& s)
{
    const std::string def = default_backup_dir();
    ini_get_string(INI_SECTION, "mtlbkup", def.c_str(), PATH_SIZE, s.mtlbkup);
    // Trailing separators go first, so a drive letter followed by one is recognised by the test
    // below as well.
    s.mtlbkup = strip_trailing_seps(s.mtlbkup);
    if (s.mtlbkup.empty() || is_drive_letter(s.mtlbkup))
        s.mtlbkup = def;
}

void save_backup(const PS& s) { ini_put_string(INI_SECTION, "mtlbkup", s.mtlbkup.c_str()); }

void load_repeat(PS& s)
{
    std::string text;
    // The default is a text of REPEAT_FLAGS ones, so all commands repeat when the key is absent.
    ini_get_string(INI_SECTION, "repeat_cmds", std::string(REPEAT_FLAGS, '1').c_str(), 80, text);
    repeatflags_from_text(text.c_str(), s.repeat_flags);
}

void save_repeat(const PS& s)
{
    // Must hold one character per flag and the terminator. Loading reads at most 79 characters as
    // well, so a longer flag list would need both sizes raised.
    char text[80];
    repeatflags_to_text(s.repeat_flags, text);
    ini_put_string(INI_SECTION, "repeat_cmds", text);
}

void load_layers(PS& s)
{
    std::string text;
    ini_get_string(INI_SECTION, "export_layers", "111111111111", 80, text);
    // Layers that the text is too short to cover stay switched on, so the default text need not be
    // as long as the layer list.
    exportlayers_from_text(text.c_str(), s.export_layers);
    // Key, default and destination share the index. A size of 20 means layer names are read with
    // at most 19 characters.
    for (int i = 0; i < EXPORT_LAYERS; ++i)
        ini_get_string(INI_SECTION, DXF_LAYER_KEYS[static_cast<std::size_t>(i)],
                       DXF_LAYER_DEFAULTS[static_cast<std::size_t>(i)], 20, s.dxf_layernames[static_cast<std::size_t>(i)]);
}

void save_layers(const PS& s)
{
    char text[80];
    exportlayers_to_text(s.export_layers, text);
    ini_put_string(INI_SECTION, "export_layers", text);
    for (int i = 0; i < EXPORT_LAYERS; ++i)
        ini_put_string(INI_SECTION, DXF_LAYER_KEYS[static_cast<std::size_t>(i)],
                       s.dxf_layernames[static_cast<std::size_t>(i)].c_str());
}

void load_calculator(PS& s)
{
    std::string text;
    // The default depends on the unit system, which load_program_settings settles before it walks
    // the table.
    ini_get_string(INI_SECTION, "calculator", calculator_default(), 80, text);
    calculator_from_text(text.c_str(), s.calculator);
}

void save_calculator(const PS& s)
{
    char text[80];
    calculator_to_text(s.calculator, text);
    ini_put_string(INI_SECTION, "calculator", text);
}

const char* detailfilter_key(int i)
{
    // The order fixes which element of detailfilter belongs to which key. The index is not
    // checked: callers must stay within 0 to 7, as both loops below do.
    static constexpr const char* keys[] = {"detailfilter_ridge",      "detailfilter_hip",  "detailfilter_valley",
                                           "detailfilter_eave",       "detailfilter_transition",
                                           "detailfilter_rake",       "detailfilter_sidewall",
                                           "detailfilter_headwall"};
    return keys[i];
}

void load_detailfilters(PS& s)
{
    for (int i = 0; i < 8; ++i)
        ini_get_bool(INI_SECTION, detailfilter_key(i), 1, s.detailfilter[static_cast<std::size_t>(i)]);
}

void save_detailfilters(const PS& s)
{
    for (int i = 0; i < 8; ++i)
        ini_put_bool(INI_SECTION, detailfilter_key(i), s.detailfilter[static_cast<std::size_t>(i)]);
}

// The system's default printer as a setting "device,driver,port": the CUPS
// default destination, else "PDF File".
std::string system_default_printer()
{
    std::string device = default_printer_device();
    // Cut to the 259 characters a load would return, so the name in memory is the same after it
    // has been saved and read again.
    if (device.size() >= PATH_SIZE)
        device.resize(PATH_SIZE - 1);
    return device;
}

// The argument is 0 for the report printer and 1 for the plot printer. While no test has been
// registered, each printer counts as usable and a stored name is kept.
int printer_can_open(int which) { return hooks().printer_exists ? hooks().printer_exists(which) : 1; }

void load_printers(PS& s)
{
    ini_get_string(INI_SECTION, "report_printer", "", PATH_SIZE, s.report_printer);
    ini_get_string(INI_SECTION, "plot_printer", "", PATH_SIZE, s.plot_printer);
    // Only remembers what was loaded, report printer first. Looking for the printers and for the
    // system default is left to check_printers, which compares against this copy to see what has
    // been changed since.
    s.printers_unchecked = {s.report_printer, s.plot_printer};
}

void save_printers(const PS& s)
{
    // A setting missing from the file is written as the default printer.
    if (s.report_printer.empty() || s.plot_printer.empty())
        check_printers();
    // s refers to the same object that check_printers fills in, because save_program_settings
    // passes program_settings(). The names written here are therefore the completed ones. With a
    // separate copy of the settings they would still be empty.
    ini_put_string(INI_SECTION, "report_printer", s.report_printer.c_str());
    ini_put_string(INI_SECTION, "plot_printer", s.plot_printer.c_str());
}

struct ColorKey {
    const char* key;
    int COLOR_SETTINGS::*field;
    int def;
};
// Used for both directions: load_color_settings takes key, field and default, while save_colors
// takes key and field. A colour added here is loaded and saved without further changes.
constexpr ColorKey kColorKeys[] = {
    {"outline", &COLOR_SETTINGS::outline, 7},     {"panel", &COLOR_SETTINGS::panel, 6},
    {"lowarea", &COLOR_SETTINGS::lowarea, 8},     {"letter", &COLOR_SETTINGS::letter, 0},
    {"detail", &COLOR_SETTINGS::detail, 4},       {"screen", &COLOR_SETTINGS::screen, 1},
    {"importdxf", &COLOR_SETTINGS::importdxf, 2}, {"nulledge", &COLOR_SETTINGS::nulledge, 2},
    {"helpline", &COLOR_SETTINGS::helpline, 2},   {"blank", &COLOR_SETTINGS::blank, 2},
    {"polyback", &COLOR_SETTINGS::polyback, 2},
};

// Reached through the table row "(colours)". If load_color_settings has not run before the save,
// the values written are whatever the object held from the start.
void save_colors(const PS& s)
{
    for (const ColorKey& c : kColorKeys)
        ini_put_int(INI_SECTION, c.key, s.colors.*c.field);
}

void save_preview_window(const PS& s)
{
    const WINDOW_SETTINGS& w = s.windows;
    ini_put_bool(INI_SECTION, "preview_show", w.preview_show);
    ini_put_int(INI_SECTION, "preview_x", w.preview_x);
    ini_put_int(INI_SECTION, "preview_y", w.preview_y);
    ini_put_int(INI_SECTION, "preview_width", w.preview_width);
    ini_put_int(INI_SECTION, "preview_height", w.preview_height);
}

void save_plan_window(const PS& s)
{
    const WINDOW_SETTINGS& w = s.windows;
    ini_put_bool(INI_SECTION, "planwindow_show", w.planwindow_show);
    ini_put_int(INI_SECTION, "planwindow_width", w.planwindow_width);
    ini_put_int(INI_SECTION, "planwindow_height", w.planwindow_height);
    ini_put_int(INI_SECTION, "planwindow_x", w.planwindow_x);
    ini_put_int(INI_SECTION, "planwindow_y", w.planwindow_y);
    // This hook is saved here because load_window_settings loads it together with the window keys.
    // For the same reason it is absent from the hook list in save_program_settings.
    run_save_hook(HOOK_CLOSEPREVIEW);
}

// Fills the load slot of rows that another loader reads. load_program_settings skips these rows by
// their loader value.
void no_load(PS&) {}

// Every key of section "VANTREL" that load_program_settings reads and
// save_program_settings writes, in the order of both: the report and plot
// keys, the input keys, then the rest.
const std::vector<KeyDef>& key_table()
{
    // Built once, at the first call. A plain setting needs just one row here to be loaded with its
    // default, checked, and saved. Where two defaults are given, the second is for metric units:
    // snapval starts at 12.0 or at 39.3700787402.
    static const std::vector<KeyDef> table = {
        // Estimating, reports and quotes.
        S("report_panel", &PS::report_panel, "113"),
        S("report_detail", &PS::report_detail, "121"),
        S("report_panitem", &PS::report_panitem, "143"),
        S("report_detitem", &PS::report_detitem, "152"),
        S("report_base", &PS::report_base, "172"),
        S("report_over", &PS::report_over, "182"),
        S("report_type", &PS::report_type, "130"),
        C("report_totals", load_report_bit<REPORTOPT_TOTALS, 0, 0>,
          [](const PS& s) { save_report_bit<REPORTOPT_TOTALS, 0>(s, "report_totals"); }),
        C("report_extras", load_report_bit<REPORTOPT_NO_EXTRAS, 1, 1>,
          [](const PS& s) { save_report_bit<REPORTOPT_NO_EXTRAS, 1>(s, "report_extras"); }),
        C("report_combinedetails", load_report_bit<REPORTOPT_COMBINE_DETAILS, 0, 0>,
          [](const PS& s) { save_report_bit<REPORTOPT_COMBINE_DETAILS, 0>(s, "report_combinedetails"); }),
        C("report_flatsheetsbreakdown", load_report_bit<REPORTOPT_FLATSHEETS, 0, 0>,
          [](const PS& s) { save_report_bit<REPORTOPT_FLATSHEETS, 0>(s, "report_flatsheetsbreakdown"); }),
        B("tabtext", &PS::tabtext, "0"),
        B("usereportdir", &PS::usereportdir, "0"),
        D("reportdir", &PS::reportdir),
        B("usetabtextdir", &PS::usetabtextdir, "0"),
        D("tabtextdir", &PS::tabtextdir),
        I("panellength_units", &PS::panellength_units, "0"),
        I("panellength_round", &PS::panellength_round, "0"),
        I("panellength_prec", &PS::panellength_prec, "1", "2"),
        B("panellength_inchfractions", &PS::panellength_inchfractions, "0"),
        B("exportpanels_doxml", &PS::exportpanels_doxml, "1"),
        B("exportpanels_doplot", &PS::exportpanels_doplot, "1"),
        B("exportpanels_dolabels", &PS::exportpanels_dolabels, "1"),
        B("exportpanels_plotlengths", &PS::exportpanels_plotlengths, "1"),
        B("exportpanels_labellengths", &PS::exportpanels_labellengths, "1"),
        B("exportpanels_usepath", &PS::exportpanels_usepath, "0"),
        D("exportpanels_path", &PS::exportpanels_path),
        IR("roofname_position", &PS::roofname_position, "0", Fix::ZeroOutside, 0, 2),
        B("roofname_appendmaterial", &PS::roofname_appendmaterial, "0"),
        C("calculator", load_calculator, save_calculator),
        T("cmpnyname", &PS::cmpnyname, "Anytown Roofing", 31),
        T("companylogo", &PS::companylogo, "", PATH_SIZE),
        I("max_lettersize", &PS::max_lettersize, "24"),
        I("min_lettersize", &PS::min_lettersize, "4"),
        R("letter_scale", &PS::letter_scale, "1.0"),
        I("polygonlengths_fontsize", &PS::polygonlengths_fontsize, "8"),
        I("details_fontsize", &PS::details_fontsize, "8"),

        // Plotting and printing.
        B("printerplot_monochrome", &PS::printerplot_monochrome, "0"),
        I("printerplot_linesize", &PS::printerplot_linesize, "2"),
        B("printerplot_boldoutline", &PS::printerplot_boldoutline, "1"),
        I("printer_plotsize", &PS::printer_plotsize, "0"),
        I("plotter_plotsize", &PS::plotter_plotsize, "3"),
        I("export_plotsize", &PS::export_plotsize, "3"),
        B("exportdxf_monochrome", &PS::exportdxf_monochrome, "0"),
        B("plot_border", &PS::plot_border, "1"),
        C("(colours)", no_load, save_colors, Loader::Color),
        I("header_plotsize", &PS::header_plotsize, "0"),
        C("(file preview)", no_load, save_preview_window, Loader::Window),
        I("plot_plottype", &PS::plot_plottype, "0"),
        I("plot_space", &PS::plot_space, "0"),
        IR("plot_grid", &PS::plot_grid, "100", Fix::AtLeast, 100, 0),
        B("plot_notes", &PS::plot_notes, "1"),
        B("plot_dimensions", &PS::plot_dimensions, "1"),
        B("plot_arrows", &PS::plot_arrows, "1"),
        B("plot_labels", &PS::plot_labels, "0"),
        B("plot_plane", &PS::plot_plane, "0"),
        B("plot_dtlnums", &PS::plot_dtlnums, "0"),
        B("plot_dtlmatnums", &PS::plot_dtlmatnums, "0"),
        B("plot_polygonlengths", &PS::plot_polygonlengths, "0"),
        B("plot_slopetexts", &PS::plot_slopetexts, "0"),
        B("plot_slopearrows", &PS::plot_slopearrows, "0"),
        B("plot_autocenter", &PS::plot_autocenter, "1"),
        B("draw_slopetext", &PS::draw_slopetext, "1"),
        B("draw_slopearrow", &PS::draw_slopearrow, "1"),
        B("draw_polygonlengths", &PS::draw_polygonlengths, "0"),
        C("(printers)", load_printers, save_printers),

        // Snapping, application shell and input.
        R("snapval", &PS::snapval, "12.0", "39.3700787402"),
        B("smartmouse", &PS::smartmouse, "1"),
        I("cb_accuracy", &PS::cb_accuracy, "4"),
        B("show_refpnt", &PS::show_refpnt, "1"),
        B("orthomode", &PS::orthomode, "0"),
        B("attachmode", &PS::attachmode, "0"),
        I("selectboxsize", &PS::selectboxsize, "3"),
        I("line_thickness", &PS::line_thickness, "1"),
        I("hilite_thickness", &PS::hilite_thickness, "3"),
        B("dichromatic_cursor", &PS::dichromatic_cursor, "1"),
        I("horizvert_input", &PS::horizvert_input, "0"),
        B("hilitecurrentsection", &PS::hilitecurrentsection, "1"),
        B("show_versioninfo", &PS::show_versioninfo, "1"),
        I("export_precision", &PS::export_precision, "6"),
        C("repeat_cmds", load_repeat, save_repeat),

        // Project files, paths and the recent list.
        B("projects_usepath", &PS::projects_usepath, "0"),
        D("projects_path", &PS::projects_path),
        C("(auxiliary files)", load_auxfiles, save_auxfiles),
        C("mtlbkup", load_backup, save_backup),
        C("(recent projects)", load_recent, save_recent),
        R("default_scale", &PS::default_scale, "0.125"),
        T("templatename", &PS::templatename, "DEFAULT", 256),
        B("resetheader_notes", &PS::resetheader_notes, "1"),
        B("resetheader_layout", &PS::resetheader_layout, "1"),
        IR("graphic_extension", &PS::graphic_extension, "0", Fix::ZeroOutside, 0, 19),
        IR("import_usepath", &PS::import_usepath, "0", Fix::ZeroOutside, 0, 2),
        D("import_path", &PS::import_path),
        IR("plan_usepath", &PS::plan_usepath, "0", Fix::ZeroOutside, 0, 2),
        D("plan_path", &PS::plan_path),
        D("importplan_previouspath", &PS::importplan_previouspath),
        T("plan_userextension", &PS::plan_userextension, "PLN", 255, Fix::Upper),
        I("plan_extension", &PS::plan_extension, "0"),
        R("importplan_scale", &PS::importplan_scale, "0.125"),
        D("importdxf_previouspath", &PS::importdxf_previouspath),
        R("importdxf_scale", &PS::importdxf_scale, "12.0"),

        // DXF export.
        B("usedxfdir", &PS::usedxfdir, "0"),
        D("dxfdir", &PS::dxfdir),
        B("export_cltype", &PS::export_cltype, "1"),
        C("export_layers", load_layers, save_layers),

        // Roof drawing and editing.
        R("addroof_slope", &PS::addroof_slope, "12.0"),
        R("dorm_elev", &PS::dorm_elev, "0.0"),
        I("dorm_type", &PS::dorm_type, "0"),
        R("dorm_slope", &PS::dorm_slope, "12.0"),
        R("dorm_height", &PS::dorm_height, "2.0", "1.64042"),
        R("dorm_width", &PS::dorm_width, "5.0", "6.56168"),
        R("dorm_Xoff", &PS::dorm_Xoff, "6.0", "0.0"),
        R("dorm_Yoff", &PS::dorm_Yoff, "6.0", "0.0"),
        I("dorm_specify", &PS::dorm_specify, "0"),
        I("dorm_locator", &PS::dorm_locator, "0"),
        I("dorm_widthtype", &PS::dorm_widthtype, "0"),
        I("dutchgable_specify", &PS::dutchgable_specify, "0"),
        R("dutchgable_specifydistance", &PS::dutchgable_specifydistance, "10.0", "9.84252"),
        R("dutchgable_frontoverhang", &PS::dutchgable_frontoverhang, "0.0"),
        B("dutchgable_dodetails", &PS::dutchgable_dodetails, "1"),
        R("eaveextension_slope", &PS::eaveextension_slope, "12.0"),
        I("eaveextension_specify", &PS::eaveextension_specify, "0"),
        R("eaveextension_specifydistance", &PS::eaveextension_specifydistance, "10.0", "9.84252"),
        R("eaveextension_width", &PS::eaveextension_width, "10.0", "9.84252"),
        B("eaveextension_dodetails", &PS::eaveextension_dodetails, "1"),
        I("mansard_specify", &PS::mansard_specify, "0"),
        R("mansard_width", &PS::mansard_width, "5.0", "6.56168"),
        I("mansard_direction", &PS::mansard_direction, "0"),
        I("mansard_edgetype", &PS::mansard_edgetype, "1"),
        I("barrel_specify", &PS::barrel_specify, "0"),
        B("addarc_knownumsegments", &PS::addarc_knownumsegments, "0"),
        R("addarc_numberorlength", &PS::addarc_numberorlength, "2.0", "3.28084"),
        B("adddetail_multiple", &PS::adddetail_multiple, "1"),
        B("postaddroof_dozoomcurrent", &PS::postaddroof_dozoomcurrent, "1"),
        T("postaddroof_drawingtemplate", &PS::postaddroof_drawingtemplate, "", 80),
        B("toclipboard_adjustslope", &PS::toclipboard_adjustslope, "0"),

        // Materials pick lists.
        C("(detail filters)", load_detailfilters, save_detailfilters),

        // Annotations and underlays.
        I("dimen_unittype", &PS::dimen_unittype, "0", "2"),
        I("dimen_arrowtype", &PS::dimen_arrowtype, "0"),
        R("dimen_textsize", &PS::dimen_textsize, "1.0", "1.64042"),
        R("note_textsize", &PS::note_textsize, "1.0", "1.64042"),
        B("addhelpline_ismultiplemode", &PS::addhelpline_ismultiplemode, "0"),
        B("import_ignoretext", &PS::import_ignoretext, "0"),
        B("auto_importdxf", &PS::auto_importdxf, "1"),
        B("auto_importplan", &PS::auto_importplan, "1"),
        B("importplan_invertcolors", &PS::importplan_invertcolors, "0"),
        C("(plan window)", no_load, save_plan_window, Loader::Window),
        B("rotateplan_specifyhorizontal", &PS::rotateplan_specifyhorizontal, "1"),
    };
    return table;
}

// Asked at each load and not stored in the row, since the table is built once while the unit
// system may differ later. panellength_prec gives "1" or "2"; a row without a metric default gives
// the same text in both systems.
const char* default_of(const KeyDef& k) { return (is_metric() && k.def_metric) ? k.def_metric : k.def; }

void load_key(const KeyDef& k, PS& s)
{
    const char* def = default_of(k);
    switch (k.kind) {
    case Kind::Bool: ini_get_bool(INI_SECTION, k.key, c_atoi(def), s.*std::get<int PS::*>(k.field)); break;
    case Kind::Int: {
        int& v = s.*std::get<int PS::*>(k.field);
        ini_get_int(INI_SECTION, k.key, c_atoi(def), v);
        // Corrected right after reading, so the rest of the program sees values within their
        // bounds. Switches need no such step because ini_get_bool rejects other values itself.
        v = corrected(k, v);
        break;
    }
    case Kind::Short: ini_get_short(INI_SECTION, k.key, c_atoi(def), s.*std::get<std::int16_t PS::*>(k.field)); break;
    case Kind::Real: ini_get_double(INI_SECTION, k.key, def, s.*std::get<double PS::*>(k.field)); break;
    case Kind::Text: {
        std::string& v = s.*std::get<std::string PS::*>(k.field);
        ini_get_string(INI_SECTION, k.key, def, k.size, v);
        // Folded after reading, so "pln" in the file becomes "PLN" in memory and is written that
        // way at the next save.
        if (k.fix == Fix::Upper)
            v = to_upper(v);
        break;
    }
    case Kind::Dir: {
        std::string& v = s.*std::get<std::string PS::*>(k.field);
        // The row's own default is empty for directories; an absent key takes the program
        // directory as it is now.
        ini_get_string(INI_SECTION, k.key, program_dir_default().c_str(), k.size, v);
        v = strip_trailing_seps(v);
        break;
    }
    case Kind::Custom: k.load(s); break;
    }
}

void save_key(const KeyDef& k, const PS& s)
{
    // Values go out as they are held. Bounds are applied on loading only, so a number out of range
    // set during the run is written unchanged and corrected at the next load.
    switch (k.kind) {
    case Kind::Bool: ini_put_bool(INI_SECTION, k.key, s.*std::get<int PS::*>(k.field)); break;
    case Kind::Int: ini_put_int(INI_SECTION, k.key, s.*std::get<int PS::*>(k.field)); break;
    case Kind::Short: ini_put_short(INI_SECTION, k.key, s.*std::get<std::int16_t PS::*>(k.field)); break;
    case Kind::Real: ini_put_double(INI_SECTION, k.key, s.*std::get<double PS::*>(k.field)); break;
    case Kind::Text:
    case Kind::Dir: ini_put_string(INI_SECTION, k.key, (s.*std::get<std::string PS::*>(k.field)).c_str()); break;
    case Kind::Custom: k.save(s); break;
    }
}

// Whether the text the settings file holds for a key is one its loading
// takes as it stands (a key that is absent is: its default is meant).
bool value_taken(const KeyDef& k, const std::string& text)
{
    // Has to follow the rules of load_key: a correction added there but not here would change a
    // value without a word to the user. With plot_grid stored as 50, corrected gives 100, the two
    // differ, and the key is reported.
    switch (k.kind) {
    case Kind::Bool: return starts_with_number(text) && (c_atoi(text) == 0 || c_atoi(text) == 1);
    case Kind::Int: return starts_with_number(text) && corrected(k, c_atoi(text)) == c_atoi(text);
    case Kind::Short: return starts_with_number(text);
    case Kind::Real: return starts_with_number(text) && std::isfinite(c_atof(text));
    // Texts, directories and Custom rows have no form that counts as unusable here, so they are
    // not reported.
    default: return true;
    }
}

// Says once which settings the file held in a form that could not be taken:
// their defaults are used now and written at the next saving of the
// settings.
void report_reset_settings()
{
    const std::string path = ini_file_path();
    std::error_code ec;
    const auto size = std::filesystem::file_size(resolve_ci(path), ec);
    // No file, or an empty one, is a normal first start: defaults are expected and nothing is
    // said.
    if (ec || size == 0)
        return;
    char sections[16] = "";
    // With null for section and key the call lists the section names. Only whether it finds one at
    // all matters, so the small buffer is enough even when the list is cut short.
    if (GetPrivateProfileStringA(nullptr, nullptr, "", sections, sizeof sections, path.c_str()) == 0) {
        const std::string text = "WARNING: " + path +
                                 " holds no settings that could be read; all settings were reset to their defaults.";
        show_message(text.c_str());
        return;
    }
    std::string bad;
    for (const KeyDef& k : key_table()) {
        if (k.loader != Loader::Main)
            continue;
        constexpr const char* ABSENT = "\x01";
        // The text is read from the file again because the fields already hold the corrected
        // values. ABSENT is passed as the default, so it comes back only when the key is missing.
        // An empty value is thus told apart from a missing key, and is reported if the key holds a
        // number.
        const std::string text = get_text(INI_SECTION, k.key, ABSENT, 80);
        if (text == ABSENT || value_taken(k, text))
            continue;
        bad += (bad.empty() ? "" : ", ") + std::string(k.key);
    }
    if (bad.empty())
        return;
    const std::string text = "WARNING: Settings in " + path + " that could not be used were reset: " + bad + ".";
    show_message(text.c_str());
}

}  // namespace

void set_fixed_values(PLOT_FIXED& f)
{
    // The values below are constants, set anew at each load and never stored in the settings file.
    f.paper_width = {11, 17, 24, 36, 48};
    f.paper_height = {8.5, 11, 18, 24, 36};
    // Entry i of input_p1, input_p2, extents_ll and extents_ur belongs together. In the last five
    // entries the second point mirrors the first about the origin: -4416, -3372 against 4416,
    // 3372.
    f.input_p1 = {POINT{250, 596}, {522, 259}, {0, 0}, {0, 0}, {0, 0},
                  {-4416, -3372}, {-7464, -4896}, {-10512, -7944}, {-16608, -10992}, {-22704, -17088}};
    f.input_p2 = {POINT{10250, 7796}, {15722, 10259}, {0, 0}, {0, 0}, {0, 0},
                  {4416, 3372}, {7464, 4896}, {10512, 7944}, {16608, 10992}, {22704, 17088}};
    // In the last five entries the extents lie 600 units outside the input points on each side,
    // for example -5016 against -4416 and -3972 against -3372. A change to one of the four lists
    // has to be carried through to the others.
    f.extents_ll = {POINT{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0},
                    {-5016, -3972}, {-8064, -5496}, {-11112, -8544}, {-17208, -11592}, {-23304, -17688}};
    f.extents_ur = {POINT{10365, 7962}, {16640, 10365}, {0, 0}, {0, 0}, {0, 0},
                    {5016, 3972}, {8064, 5496}, {11112, 8544}, {17208, 11592}, {23304, 17688}};
    f.text_factors = {{{0.6, 0.5, 0.4, 0.35, 0.3},
                       {0.5, 0.4, 0.4, 0.35, 0.3},
                       {0.6, 0.6, 0.5, 0.4, 0.4},
                       {0.8, 0.8, 0.7, 0.6, 0.6}}};
    f.plotter_constant1 = 0.6875;
    f.plotter_constant2 = 0.25;
    f.report_kind = 131;
    f.report_filename.clear();
    f.report_templatename = "Default";
}

void set_settings_hook(SETTINGS_HOOK hook, SettingsIo load, SettingsIo save)
{
    if (hook < 0 || hook >= SETTINGS_HOOK_COUNT)
        return;
    // Both slots are replaced together, and a null empties its slot. Nothing is run at this point,
    // so a hook registered after load_program_settings has its load function called only at the
    // next load.
    hooks().load[hook] = load;
    hooks().save[hook] = save;
}

void set_printer_exists(PrinterExists test) { hooks().printer_exists = test; }

void check_printers()
{
    PS& s = program_settings();
    // Empty when nothing has been loaded or the check has already been made, so each load is
    // followed by one check at most, however often this is called.
    if (!s.printers_unchecked)
        return;
    // Copied out because the next line destroys the original. Resetting before the work also makes
    // a call from within the printer test return at once.
    const std::array<std::string, 2> loaded = *s.printers_unchecked;
    s.printers_unchecked.reset();
    // Filled at the first need, so the system is asked for its default printer at most once, and
    // not at all when both settings are usable.
    std::optional<std::string> def;
    for (int which = 0; which < 2; ++which) {
        std::string& setting = which ? s.plot_printer : s.report_printer;
        // A setting that differs from the loaded text was chosen during the run and is left alone.
        // If both were loaded empty and the plot printer has been chosen since, only the report
        // printer is replaced.
        if (setting != loaded[static_cast<std::size_t>(which)])
            continue;
        if (setting.empty() || !printer_can_open(which)) {
            if (!def)
                def = system_default_printer();
            setting = *def;
        }
    }
}

// Moves a settings file from the Windows directory to the program directory, where all reading and
// writing takes place. It has to run before load_program_settings for the moved values to be used.
void locate_ini_file()
{
    std::string target = ini_file_path();
    // A file already in place wins; one in the Windows directory is then neither read nor removed.
    if (file_access(target.c_str(), 0) == 0)
        return;
    char windir[MAX_PATH];
    if (GetWindowsDirectoryA(windir, sizeof windir) == 0)
        return;
    std::string source = path_join(windir, INI_FILE_NAME);
    if (file_access(source.c_str(), 0) != 0)
        return;
    if (retry_rename(source.c_str(), target.c_str()) == 0)
        return;
    // The configuration folder may lie on another file system than the
    // program directory, where a rename cannot move the file: copy it and
    // remove the old one only once the copy is complete.
    std::error_code ec;
    std::string from = resolve_ci(source);
    // With no copy options an existing target makes the copy fail and stay untouched. After
    // another error the target may be half written and is removed, so that it is not taken for a
    // complete file at the next start. If the old file cannot be removed after a good copy, that
    // is ignored: the test at the top finds the new one from then on.
    if (std::filesystem::copy_file(from, target, std::filesystem::copy_options::none, ec) && !ec)
        std::filesystem::remove(from, ec);
    else if (ec != std::errc::file_exists)
        std::filesystem::remove(target, ec);
}

void load_program_settings()
{
    // One look at the file for all the keys.
    SettingsBatch batch;
    PS& s = program_settings();
    // Decided before anything is loaded and kept for the run: while it is set,
    // save_program_settings does nothing. Another load that can read the file clears it.
    g_settings_unread = !profile_readable(ini_file_path().c_str());
    if (g_settings_unread) {
        std::string text = "ERROR: The settings could not be read from " + ini_file_path() +
                           "; the defaults are used and the file is left as it is.";
        show_message(text.c_str());
        set_metric(0);  // not a first start: nothing is asked
    } else {
        // Must come before the table is walked, since default_of and calculator_default ask for
        // the unit system.
        init_unit_system();
    }
    set_fixed_values(s.fixed);
    // No project is open: the default project scale with its derived
    // values, and no project name.
    project_scale() = DEFAULT_PROJECT_SCALE;
    project_set_dpsqr();
    program_dirs().project_name.clear();
    for (const KeyDef& k : key_table())
        if (k.loader == Loader::Main)
            load_key(k, s);
    // Skipped for an unreadable file: the user has been told already, and its keys cannot be
    // judged.
    if (!g_settings_unread)
        report_reset_settings();
    // The hooks run after the table, so a module's load function finds the program settings filled
    // in. HOOK_CLOSEPREVIEW is not among them; it belongs to load_window_settings.
    run_load_hook(HOOK_DRAWOPTIONS);
    run_load_hook(HOOK_SEARCH);
    run_load_hook(HOOK_OBJECTS);
    run_load_hook(HOOK_EXPAND);
    run_load_hook(HOOK_EXPORTREPORT);
    run_load_hook(HOOK_CUTOUTDETAIL);
    run_load_hook(HOOK_FILELISTSORT);
}

void load_color_settings()
{
    PS& s = program_settings();
    for (const ColorKey& c : kColorKeys)
        ini_get_int(INI_SECTION, c.key, c.def, s.colors.*c.field);
}

// Reads the window positions and sizes. plan_area supplies the default places, so the caller must
// know that rectangle first, which is why these keys are not part of load_program_settings.
void load_window_settings(const RECT& plan_area)
{
    WINDOW_SETTINGS& w = program_settings().windows;
    ini_get_bool(INI_SECTION, "preview_show", 1, w.preview_show);
    ini_get_int(INI_SECTION, "preview_x", 0, w.preview_x);
    ini_get_int(INI_SECTION, "preview_y", 0, w.preview_y);
    ini_get_int(INI_SECTION, "preview_width", 140, w.preview_width);
    ini_get_int(INI_SECTION, "preview_height", 260, w.preview_height);

    ini_get_bool(INI_SECTION, "worldmap_show", 1, w.worldmap_show);
    ini_get_int(INI_SECTION, "worldmap_width", 130, w.worldmap_width);
    ini_get_int(INI_SECTION, "worldmap_height", 130, w.worldmap_height);
    // The default depends on the width read two lines earlier, so width has to be read before x.
    // With a right edge of 1000 and a width of 130 it is 871, and the window covers 871 to 1000.
    ini_get_int(INI_SECTION, "worldmap_x", plan_area.right - w.worldmap_width + 1, w.worldmap_x);
    ini_get_int(INI_SECTION, "worldmap_y", plan_area.top, w.worldmap_y);
    ini_get_int(INI_SECTION, "worldmap_mode", 0, w.worldmap_mode);

    ini_get_bool(INI_SECTION, "planwindow_show", 1, w.planwindow_show);
    ini_get_int(INI_SECTION, "planwindow_width", 130, w.planwindow_width);
    ini_get_int(INI_SECTION, "planwindow_height", 130, w.planwindow_height);
    ini_get_int(INI_SECTION, "planwindow_x", plan_area.right - w.planwindow_width + 1, w.planwindow_x);
    // Places the window in the lower right corner by default: with a bottom edge of 700 and a
    // height of 130, y becomes 571. The world map starts at the top instead.
    ini_get_int(INI_SECTION, "planwindow_y", plan_area.bottom - w.planwindow_height + 1, w.planwindow_y);

    run_load_hook(HOOK_CLOSEPREVIEW);
}

void save_program_settings()
{
    // The memory holds defaults and not the user's values in this case, so writing them would
    // destroy the file that could not be read.
    if (g_settings_unread)
        return;
    // Holds the writes of all keys and hooks until the function ends, so a failure to write the
    // file is reported once for the whole save.
    SettingsBatch batch;
    const PS& s = program_settings();
    save_unit_system();
    // Unlike loading, this takes every row whatever its loader, so colours, the file preview and
    // the plan window are saved here too.
    for (const KeyDef& k : key_table())
        save_key(k, s);
    run_save_hook(HOOK_DRAWOPTIONS);
    run_save_hook(HOOK_SEARCH);
    run_save_hook(HOOK_OBJECTS);
    run_save_hook(HOOK_EXPAND);
    run_save_hook(HOOK_EXPORTREPORT);
    run_save_hook(HOOK_CUTOUTDETAIL);
    run_save_hook(HOOK_FILELISTSORT);
}

// Writes the world map's own keys. They have no row in the key table, so save_program_settings
// leaves them out and this must be called for changes to the window to be kept.
void worldmap_write_settings()
{
    SettingsBatch batch;
    const WINDOW_SETTINGS& w = program_settings().windows;
    ini_put_bool(INI_SECTION, "worldmap_show", w.worldmap_show);
    ini_put_int(INI_SECTION, "worldmap_x", w.worldmap_x);
    ini_put_int(INI_SECTION, "worldmap_y", w.worldmap_y);
    ini_put_int(INI_SECTION, "worldmap_width", w.worldmap_width);
    ini_put_int(INI_SECTION, "worldmap_height", w.worldmap_height);
    ini_put_int(INI_SECTION, "worldmap_mode", w.worldmap_mode);
}
