/*
 * Runs the modal file chooser and supplies the file, folder and volume lists it shows. The mode
 * passed to run_opendlg_dialog decides the texts, the extension listed, the start folder and which
 * controls appear. Changing the folder, type or sort order reads the names from disk again, and
 * confirm turns the typed name into the result. That result travels through project_state:
 * chosen_dir follows the folder shown, while chosen_name is set on OK and cleared on Cancel. Type,
 * scale and preview choices are written to program_settings, where the next run finds them.
 */
#include "planview/bars/opendlg.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "planview/bars/imagetypes.h"
#include "planview/modes/modes.h"
#include "planview/bars/previewlist.h"
#include "materials/picklists.h"
#include "model/dirs.h"
#include "model/project.h"
#include "model/secinfo.h"
#include "model/settings.h"
#include "model/units.h"
#include "model/winutil.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/msgbox.h"
#include "platform/paths.h"

namespace fs = std::filesystem;

namespace {

constexpr int ID_LABEL = 100, ID_NAME = 101, ID_DIRLIST = 104, ID_DIRTEXT = 107, ID_DRIVES = 108,
              ID_PREVIEW = 150, ID_SCALELABEL = 200, ID_SCALE = 201, ID_TYPESLABEL = 203, ID_TYPES = 204,
              ID_UNIT = 301, ID_SORT = 800;
// Both the limit set on the name field and the size of the buffer that reads it, which adds one
// for the terminator.
constexpr int NAME_LIMIT = 255;

struct ModeText {
    const char* caption;
    const char* label;
    const char* preview;
};
// Indexed directly by mode, so the rows must stay in the order of the mode constants.
constexpr ModeText MODE_TEXTS[OPENDLG_MODES] = {
    {"Open Project", "Project &Name:", "Show Project &Preview"},
    {"Save Project As...", "Project &Name:", "Show Project &Preview"},
    {"Delete Project", "Project &Name:", "Show Project &Preview"},
    {"Import DXF Image", "D&XF File:", "Show DXF &Preview"},
    {"Select Graphic", "&Graphic File:", "Show Graphic &Preview"},
    {"Select Report File", "Report &File:", "Show Report &Preview"},
    {"Select Text File", "&TXT File:", "Show Text &Preview"},
    {"Import Plan Image", "Pla&n File:", "Show Plan &Preview"},
    {"Import Objects", "&Objects File:", "Show Objects &Preview"},
};

// The plan file types: the list's text, the setting's value, the extension.
struct PlanType {
    const char* text;
    int setting;
    // Null marks the user-defined entry, whose extension comes from the settings and whose text is
    // a format with one %s.
    const char* ext;
};
// The row is the combo position, while the setting is what gets stored, and the two differ: row 2,
// "*.TIFF", stores 3 and row 3, "*.PLN", stores 2. Rows may move, but a setting's number must keep
// its meaning.
constexpr PlanType PLAN_TYPES[] = {
    {"User-Defined (*.%s)", 0, nullptr},   {"TIFF Document (*.TIF)", 1, ".tif"},
    {"TIFF Document (*.TIFF)", 3, ".tiff"}, {"Dodge Plan (*.PLN)", 2, ".pln"},
    {"CALS Document (*.CAL)", 5, ".cal"},   {"On-Screen Takeoff (*.OSP)", 4, ".osp"},
    {"Builders Exchange (*.IVS)", 6, ".ivs"}, {"JPEG Document (*.JPG)", 7, ".jpg"},
    {"JPEG Document (*.JPEG)", 8, ".jpeg"}, {"PDF Document (*.PDF)", 9, ".pdf"},
};

// Finds the row for a stored setting: 3 gives row 2. A value not in the table falls back to row 0,
// the user-defined type.
int plan_type_entry(int setting)
{
    for (int i = 0; i < static_cast<int>(std::size(PLAN_TYPES)); ++i)
        if (PLAN_TYPES[i].setting == setting)
            return i;
    return 0;
}

std::string plan_extension()
{
    const PlanType& t = PLAN_TYPES[plan_type_entry(program_settings().plan_extension)];
    // The user's extension is kept without its period, which is added here: "abc" gives ".abc".
    return t.ext ? t.ext : "." + program_settings().plan_userextension;
}

// The extension a mode lists (with its period).
std::string mode_extension(int mode)
{
    switch (mode) {
    case OPENDLG_DXF: return ".DXF";
    case OPENDLG_REPORT:
    case OPENDLG_TEXT: return ".TXT";
    case OPENDLG_PLAN: return plan_extension();
    case OPENDLG_OBJECTS: return ".XML";
    case OPENDLG_GRAPHIC: {
        std::string ext;
        // The setting holds a type index, not a position in the types combo.
        image_getextension(program_settings().graphic_extension, ext);
        return to_upper(ext);
    }
    // The three project modes end up here, since a project is listed as a folder whose name ends
    // in .DIR.
    default: return ".DIR";
    }
}

bool ends_with_ci(const std::string& s, const std::string& tail)
{
    // The length test must come first: with a shorter s the subtraction would wrap around and
    // substr would throw.
    return s.size() >= tail.size() && iequals(std::string_view(s).substr(s.size() - tail.size()), tail);
}

bool starts_with_ci(const std::string& s, const std::string& head)
{
    return s.size() >= head.size() && iequals(std::string_view(s).substr(0, head.size()), head);
}

std::string with_slash(std::string dir)
{
    // An empty path becomes "/", the root.
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir;
}

std::string without_slash(std::string dir)
{
    // The root keeps its only slash; callers compare the result with "/" to recognise it.
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir;
}

struct FileNode {
    std::string name;
    // list_chooser_files fills this with the time of the last write, or 0 when that cannot be
    // read.
    std::time_t created;
};
// The one working list behind insert_sorted_file, take_file_list and free_file_list. It is shared,
// so a listing has to be finished and taken before another begins.
std::vector<FileNode>& file_list()
{
    static std::vector<FileNode> list;
    return list;
}

// 1 sorts by name and 0 by date. There is one flag for each sort group, in the order of SORT_KEYS.
int sort_flags[7] = {1, 1, 1, 1, 1, 1, 1};
constexpr const char* SORT_KEYS[7] = {
    "filelist_sortbyname_project", "filelist_sortbyname_dxf",  "filelist_sortbyname_graphic",
    "filelist_sortbyname_report",  "filelist_sortbyname_text", "filelist_sortbyname_plan",
    "filelist_sortbyname_object",
};
// The project modes share flag 0 and each later mode has its own: mode 3 uses flag 1 and mode 8
// uses flag 6, the last.
int sort_group(int mode) { return mode <= OPENDLG_DELETE ? 0 : mode - 2; }

std::string (*g_objects_startdir)() = nullptr;
// The folder the caller gave this run of the chooser; empty for the mode's
// own start.
std::string g_given_startdir;

// Chooses the first folder shown, with a trailing separator. A folder given by the caller wins if
// it exists; next comes the mode's own choice, and the projects directory stands in when that
// choice is unset or its folder is gone.
std::string mode_start_dir(int mode)
{
    const PROGRAM_SETTINGS& s = program_settings();
    const std::string projects = program_dirs().projects_dir;
    auto existing = [&](const std::string& d) { return !d.empty() && dir_exists(d); };
    std::string dir = projects;
    if (existing(g_given_startdir))
        return with_slash(g_given_startdir);
    switch (mode) {
    case OPENDLG_DXF:
        // 1 selects the fixed path from the settings and 2 the folder of the last import, which
        // confirm records. Other values leave the projects directory in place.
        if (s.import_usepath == 1 && existing(s.import_path))
            dir = s.import_path;
        else if (s.import_usepath == 2 && existing(s.importdxf_previouspath))
            dir = s.importdxf_previouspath;
        break;
    case OPENDLG_PLAN:
        if (s.plan_usepath == 1 && existing(s.plan_path))
            dir = s.plan_path;
        else if (s.plan_usepath == 2 && existing(s.importplan_previouspath))
            dir = s.importplan_previouspath;
        break;
    case OPENDLG_OBJECTS:
        // The function pointer stays null until install_objects_startdir is called, so it is
        // tested before use.
        if (g_objects_startdir && existing(g_objects_startdir()))
            dir = g_objects_startdir();
        break;
    case OPENDLG_REPORT:
        // Without a usable report folder the reports are looked for in the project's own
        // directory.
        dir = s.usereportdir && existing(s.reportdir) ? s.reportdir : project_dir_path();
        break;
    default: break;
    }
    // Never the working folder: a relative or empty folder stands for the
    // projects directory, and that for the program directory.
    if (dir.empty() || dir.front() != '/')
        dir = !projects.empty() && projects.front() == '/' ? projects : program_dirs().program_dir;
    return with_slash(dir);
}

struct OpenState {
    int mode = 0;
};

// The preview window beside the dialog (none in the plan-image and
// objects modes, which have no preview box).
bool preview_offered(int mode) { return mode != OPENDLG_PLAN && mode != OPENDLG_OBJECTS; }
// Joins what the mode allows with the user's stored wish, so code that updates the preview needs
// only this test.
bool preview_on(int mode) { return preview_offered(mode) && program_settings().windows.preview_show; }

void create_preview(HWND dialog, int mode)
{
    // The preview is reached through hooks that may be unset; the chooser then works without one.
    // The same holds for showing and destroying it.
    if (auto& create = filepreview_hooks().create)
        create(dialog, mode);
}

void show_preview(const std::string& name)
{
    // The folder is read from project_state, so chosen_dir must be up to date before a name is
    // shown.
    if (auto& show = filepreview_hooks().show)
        show(project_state().chosen_dir.c_str(), name.c_str(), 0);
}

void destroy_preview()
{
    if (auto& destroy = filepreview_hooks().destroy)
        destroy();
}

// OK and Cancel both close through here, so the preview is gone before the dialog it stands
// beside.
void end_dialog(HWND dialog, int result)
{
    destroy_preview();
    EndDialog(dialog, result);
}

// Reads one entry of a list box or a combo box, depending on the pair of messages passed. An
// invalid index gives an empty string.
std::string item_text(HWND list, UINT get_len, UINT get_text, int index)
{
    LRESULT len = SendMessageA(list, get_len, static_cast<WPARAM>(index), 0);
    if (len < 0)
        return {};
    // The control also writes a terminating zero, so the buffer has one character more than the
    // length; the resize below drops it again.
    std::string text(static_cast<std::size_t>(len) + 1, '\0');
    SendMessageA(list, get_text, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(len));
    return text;
}

std::string typed_name(HWND dialog)
{
    char buf[NAME_LIMIT + 1] = {};
    GetDlgItemTextA(dialog, ID_NAME, buf, sizeof buf);
    return buf;
}

// Shows the typed name in the preview when it is on.
void refresh_preview(HWND dialog, int mode)
{
    if (preview_on(mode))
        show_preview(typed_name(dialog));
}

// Shows the directory as it is on disk: an upper-cased path would name a
// folder that does not exist.
void show_path_upper(HWND dialog, const std::string& dir)
{
    SetDlgItemTextA(dialog, ID_DIRTEXT, without_slash(dir).c_str());
}

void refill_names(HWND dialog, int mode)
{
    // Refilling resets the combo, which also clears its edit field, so the typed text is saved
    // first and put back afterwards.
    std::string keep = typed_name(dialog);
    fill_file_list(GetDlgItem(dialog, ID_NAME), project_state().chosen_dir, mode, GetDlgItem(dialog, ID_SORT));
    SetDlgItemTextA(dialog, ID_NAME, keep.c_str());
}

// Every change of folder after the start passes through here, which keeps the folder list, names,
// path line and preview in step.
void enter_dir(HWND dialog, int mode, const std::string& dir)
{
    // Must come first, because refill_names and the preview read the folder from project_state and
    // not from the parameter.
    project_state().chosen_dir = dir;
    HWND list = GetDlgItem(dialog, ID_DIRLIST);
    fill_dir_list(list, dir, mode);
    SendMessageA(list, LB_SETCURSEL, 0, 0);
    refill_names(dialog, mode);
    show_path_upper(dialog, dir);
    refresh_preview(dialog, mode);
}

void open_dir_entry(HWND dialog, int mode)
{
    HWND list = GetDlgItem(dialog, ID_DIRLIST);
    int sel = static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0));
    // With nothing selected the control answers a negative index, and the folder stays as it is.
    if (sel < 0)
        return;
    std::string entry = item_text(list, LB_GETTEXTLEN, LB_GETTEXT, sel);
    enter_dir(dialog, mode, change_dir_path(project_state().chosen_dir, entry));
}

void choose_volume(HWND dialog, int mode)
{
    HWND combo = GetDlgItem(dialog, ID_DRIVES);
    int sel = static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0));
    if (sel < 0)
        return;
    // Reading a volume can take a while, so the wait cursor covers both the lookup and the refill.
    HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    std::string volume = item_text(combo, CB_GETLBTEXTLEN, CB_GETLBTEXT, sel);
    enter_dir(dialog, mode, volume_start_dir(volume, program_dirs().projects_dir));
    // SetCursor gave null if there was no cursor before; the arrow is used then.
    SetCursor(old ? old : LoadCursorA(nullptr, IDC_ARROW));
}

bool name_listed(HWND dialog, const std::string& name)
{
    // The entries are copied out of the combo first and then compared ignoring case, so "plan a"
    // matches the listed "PLAN A".
    for (const std::string& n : [&] {
             std::vector<std::string> v;
             HWND combo = GetDlgItem(dialog, ID_NAME);
             int count = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
             for (int i = 0; i < count; ++i)
                 v.push_back(item_text(combo, CB_GETLBTEXTLEN, CB_GETLBTEXT, i));
             return v;
         }())
        if (iequals(n, name))
            return true;
    return false;
}

// The listed name a typed name stands for: itself, or a name typed with the
// extension of the files listed (a plan file's name may hold periods, and
// its full name is what a user copies) without it; "" when neither is
// listed.
std::string listed_name(HWND dialog, int mode, const std::string& name)
{
    if (name_listed(dialog, name))
        return name;
    const std::string ext = mode_extension(mode);
    // The name must be longer than the extension, so that something is left of it. With ".tif"
    // listed, "A1.TIF" is looked up again as "A1", while ".TIF" alone is not.
    if (name.size() > ext.size() && ends_with_ci(name, ext)) {
        std::string stem = name.substr(0, name.size() - ext.size());
        if (name_listed(dialog, stem))
            return stem;
    }
    return {};
}

double read_scale(HWND dialog, double fallback)
{
    double scale = get_dlg_value(dialog, ID_SCALE, 8, 1);
    // Zero counts as a bad entry, which matters because the plan scale is used as a divisor in
    // confirm. The user is warned and the fallback is used.
    if (scale == 0) {
        MessageBoxA(dialog, "WARNING: Bad Scale was reset.", "Warning", MB_OK | MB_ICONEXCLAMATION);
        scale = fallback;
    }
    return scale;
}

bool project_name_mode(int mode) { return mode == OPENDLG_OPEN || mode == OPENDLG_SAVEAS; }

void refuse(HWND dialog, int mode, const std::string& text)
{
    MessageBoxA(dialog, text.c_str(), MODE_TEXTS[mode].caption, MB_OK | MB_ICONEXCLAMATION);
    SetFocus(GetDlgItem(dialog, ID_NAME));
}

// A project named in the name field of Open Project or Save As: a plain
// name is in the directory shown; a path ("~/Jobs/HIP40", "/home/ann/Jobs/
// HIP40", "OLD/HIP40") names the folder (an existing one, its parts found
// ignoring case; a relative one from the directory shown) and the project.
// False, with a message and the dialog left open, when the folder does not
// exist or the name cannot be a project's.
bool take_project_path(HWND dialog, int mode, std::string& name)
{
    PROJECT_STATE& st = project_state();
    // Held locally until all checks have passed, so a refused name leaves the folder shown
    // unchanged.
    std::string folder = st.chosen_dir;
    std::size_t slash = name.rfind('/');
    // For "~/Jobs/HIP40" the last slash splits off part "~/Jobs" and leaves the name "HIP40". A
    // name without a slash skips this block and stays in the folder shown.
    if (slash != std::string::npos) {
        std::string part = name.substr(0, slash);
        name.erase(0, slash + 1);
        const char* home = std::getenv("HOME");
        // Only "~" itself or a leading "~/" stands for the home folder; "~ann/HIP40" is taken as a
        // relative path.
        if (part == "~" || part.rfind("~/", 0) == 0) {
            if (!home || !*home) {
                refuse(dialog, mode, "The folder " + part + " does not exist.");
                return false;
            }
            // Dropping just the tilde keeps the slash after it: with HOME set to "/home/ann",
            // "~/Jobs" becomes "/home/ann/Jobs".
            part = home + part.substr(1);
        } else if (part.empty()) {
            // An empty part means the only slash was the first character, as in "/HIP40", so the
            // folder is the root.
            part = "/";
        } else if (part.front() != '/') {
            part = with_slash(st.chosen_dir) + part;
        }
        // Normalising first removes "." and ".." from the text, so "/home/ann/../bob" is looked up
        // as "/home/bob". The trailing slash goes before the lookup and is added again once the
        // folder is known to exist.
        std::string resolved = resolve_ci(without_slash(fs::path(part).lexically_normal().string()));
        if (!dir_exists(resolved)) {
            refuse(dialog, mode, "The folder " + without_slash(part) + " does not exist.");
            return false;
        }
        folder = with_slash(resolved);
    }
    name.erase(0, name.find_first_not_of(' '));
    // For a name of blanks only, the line above has already emptied it; the search then gives
    // npos, which plus one is 0, and erasing from 0 is harmless.
    name.erase(name.find_last_not_of(' ') + 1);
    if (!is_name_text(name, 0)) {
        refuse(dialog, mode,
               "\"" + name + "\" cannot be a project name.  A project name has letters, digits, blanks and the "
               "characters ! # $ % & ' ( ) + , - ; = [ ] ^ _ { } ~ @ `.");
        return false;
    }
    // The list on screen is not refilled for the new folder, since the dialog is about to close.
    st.chosen_dir = folder;
    return true;
}

// Handles OK and a double click on a name. It either moves into a folder, leaves the dialog open
// after a refusal, or ends the dialog with 1 for a usable name and 0 otherwise.
void confirm(HWND dialog, int mode)
{
    // With the focus on the folder list, OK means opening the selected folder and not accepting
    // the name.
    if (GetFocus() == GetDlgItem(dialog, ID_DIRLIST)) {
        open_dir_entry(dialog, mode);
        return;
    }
    std::string name = typed_name(dialog);
    name.erase(0, name.find_first_not_of(' '));
    // DXF and plan names keep their trailing blanks, because they must match a listed file name
    // that may itself end in one.
    if (mode != OPENDLG_DXF && mode != OPENDLG_PLAN)
        name.erase(name.find_last_not_of(' ') + 1);
    PROJECT_STATE& st = project_state();
    // An empty name ends the dialog just as Cancel does, with no message.
    if (name.empty()) {
        st.chosen_name.clear();
        end_dialog(dialog, 0);
        return;
    }
    // May replace st.chosen_dir and strip the path from name; on refusal it has already told the
    // user, so the dialog simply stays open.
    if (project_name_mode(mode) && !take_project_path(dialog, mode, name))
        return;
    // These modes act on something that is already there, so the name has to be in the list. The
    // others accept a new name; for the project modes the folder may also have just changed
    // without the list being refilled.
    bool must_exist = mode == OPENDLG_DELETE || mode == OPENDLG_DXF || mode == OPENDLG_PLAN || mode == OPENDLG_OBJECTS;
    if (must_exist) {
        // From here on name is the listed form, without an extension the user may have typed.
        name = listed_name(dialog, mode, name);
        if (name.empty()) {
            st.chosen_name.clear();
            end_dialog(dialog, 0);
            return;
        }
    }
    st.chosen_name = to_upper(name);
    PROGRAM_SETTINGS& s = program_settings();
    if (mode == OPENDLG_DXF) {
        s.importdxf_scale = read_scale(dialog, 12.0);
        st.import_scale = s.importdxf_scale;
        // Remembered so that mode_start_dir can begin here next time when the setting asks for the
        // previous path.
        s.importdxf_previouspath = without_slash(st.chosen_dir);
    } else if (mode == OPENDLG_PLAN) {
        s.importplan_scale = read_scale(dialog, 0.125);
        // The ratio of the two scales: with a project scale of 0.25 and a plan scale of 0.125,
        // import_scale is 2. read_scale has already replaced a zero divisor.
        st.import_scale = project_scale() / s.importplan_scale;
        s.importplan_previouspath = without_slash(st.chosen_dir);
    }
    end_dialog(dialog, 1);
}

// The plan image chooser is wider, for the long names of plan files: the
// dialog grows 80 pixels, the controls right of the name move along and
// the name field takes the room.
void widen_opendlg(HWND dialog)
{
    constexpr int WIDER = 80;
    RECT frame{};
    GetWindowRect(dialog, &frame);
    SetWindowPos(dialog, nullptr, 0, 0, frame.right - frame.left + WIDER, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    // GetWindowRect answers in screen coordinates, but a child is placed in its parent's client
    // coordinates; mapping the rectangle as two points converts both corners.
    auto rect_of = [dialog](HWND control) {
        RECT r{};
        GetWindowRect(control, &r);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    for (int id : {103, ID_DIRTEXT, ID_DIRLIST, 109, ID_DRIVES, ID_SCALELABEL, ID_SCALE, ID_PREVIEW, ID_TYPESLABEL,
                   ID_TYPES, ID_UNIT, IDOK, IDCANCEL}) {
        HWND control = GetDlgItem(dialog, id);
        // A control that is not in the dialog template is passed over.
        if (!control)
            continue;
        RECT r = rect_of(control);
        // SWP_NOSIZE makes the two zeros for the size ignored, so the control only moves.
        SetWindowPos(control, nullptr, r.left + WIDER, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    if (HWND name = GetDlgItem(dialog, ID_NAME)) {
        RECT r = rect_of(name);
        // Here SWP_NOMOVE keeps the left edge in place, and the field grows into the space the
        // others have left.
        SetWindowPos(name, nullptr, 0, 0, r.right - r.left + WIDER, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
    }
}

// Prepares every control for the mode. The order counts: the sort choice and chosen_dir must be
// set before the names are filled, and the window must have its final width before it is centred.
void init_dialog(HWND dialog, int mode)
{
    // The dialog procedure reads the mode back from this slot on each later message.
    SetWindowLongPtrA(dialog, DWLP_USER, mode);
    PROJECT_STATE& st = project_state();
    // Save As starts with the current project's name; the other modes start with an empty field.
    st.chosen_name = mode == OPENDLG_SAVEAS ? program_dirs().project_name : std::string();
    const ModeText& t = MODE_TEXTS[mode];
    SetWindowTextA(dialog, t.caption);
    SetDlgItemTextA(dialog, ID_LABEL, t.label);
    SetDlgItemTextA(dialog, ID_PREVIEW, t.preview);
    // Reports come from one folder, so the controls that would leave it are disabled.
    if (mode == OPENDLG_REPORT) {
        EnableWindow(GetDlgItem(dialog, ID_DIRLIST), FALSE);
        EnableWindow(GetDlgItem(dialog, ID_DRIVES), FALSE);
    }
    if (mode == OPENDLG_PLAN)
        widen_opendlg(dialog);
    center_window(dialog);
    bool scale = mode == OPENDLG_DXF || mode == OPENDLG_PLAN;
    for (int id : {ID_SCALELABEL, ID_SCALE, ID_UNIT})
        ShowWindow(GetDlgItem(dialog, id), scale ? SW_SHOW : SW_HIDE);
    bool types = mode == OPENDLG_PLAN || mode == OPENDLG_GRAPHIC;
    for (int id : {ID_TYPESLABEL, ID_TYPES})
        ShowWindow(GetDlgItem(dialog, id), types ? SW_SHOW : SW_HIDE);
    if (preview_on(mode)) {
        create_preview(dialog, mode);
        show_preview(std::string());
    }
    if (!preview_offered(mode))
        ShowWindow(GetDlgItem(dialog, ID_PREVIEW), SW_HIDE);
    CheckDlgButton(dialog, ID_PREVIEW, preview_on(mode) ? BST_CHECKED : BST_UNCHECKED);
    if (mode == OPENDLG_GRAPHIC) {
        // The box takes the place of the hidden scale label.
        RECT r{};
        GetWindowRect(GetDlgItem(dialog, ID_SCALELABEL), &r);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        SetWindowPos(GetDlgItem(dialog, ID_PREVIEW), nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    HWND sort = GetDlgItem(dialog, ID_SORT);
    SendMessageA(sort, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Name"));
    SendMessageA(sort, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Date"));
    // fill_file_list reads the order from this combo, so the selection has to be made before the
    // first fill.
    SendMessageA(sort, CB_SETCURSEL, filelist_sortbyname(mode) ? 0 : 1, 0);
    HWND name = GetDlgItem(dialog, ID_NAME);
    // The plan image's names have periods; a project may be typed as a path.
    subclass_nameedit(name, mode == OPENDLG_PLAN ? 1 : project_name_mode(mode) ? 2 : 0);
    SendMessageA(name, CB_LIMITTEXT, NAME_LIMIT, 0);
    st.chosen_dir = mode_start_dir(mode);
    fill_file_list(name, st.chosen_dir, mode, sort);
    // Set after the fill, because resetting the combo clears the edit field.
    SetDlgItemTextA(dialog, ID_NAME, st.chosen_name.c_str());
    // Start and end are equal, which places the caret behind the name without selecting it.
    SendMessageA(name, CB_SETEDITSEL, 0, MAKELPARAM(st.chosen_name.size(), st.chosen_name.size()));
    fill_dir_list(GetDlgItem(dialog, ID_DIRLIST), st.chosen_dir, mode);
    show_path_upper(dialog, st.chosen_dir);
    fill_drive_combo(GetDlgItem(dialog, ID_DRIVES), st.chosen_dir);
    if (scale) {
        const PROGRAM_SETTINGS& s = program_settings();
        set_dlg_value(dialog, ID_SCALE, mode == OPENDLG_DXF ? s.importdxf_scale : s.importplan_scale, 8, 6, 0, 1);
        SetDlgItemTextA(dialog, ID_UNIT, get_unit_label(1));
    }
    if (mode == OPENDLG_GRAPHIC) {
        HWND combo = GetDlgItem(dialog, ID_TYPES);
        image_fill_filetypes(combo);
        image_select_filetype(combo, program_settings().graphic_extension);
    } else if (types) {
        HWND combo = GetDlgItem(dialog, ID_TYPES);
        for (const PlanType& p : PLAN_TYPES) {
            std::string text = p.text;
            if (!p.ext) {
                char buf[300];
                // Only the user-defined row is used as a format; the setting takes the place of
                // %s, so "abc" gives "User-Defined (*.abc)".
                std::snprintf(buf, sizeof buf, p.text, program_settings().plan_userextension.c_str());
                text = buf;
            }
            SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        }
        // The entries were added in table order, so the row found for the setting is also the
        // combo position.
        SendMessageA(combo, CB_SETCURSEL, plan_type_entry(program_settings().plan_extension), 0);
    }
    // The preview needs the folder as well as the name, so this waits until chosen_dir has been
    // set.
    if (mode == OPENDLG_SAVEAS && preview_on(mode))
        show_preview(st.chosen_name);
    SetFocus(name);
}

}  // namespace

std::string chooser_extension(int mode) { return mode_extension(mode); }

// ---- The sorted list ----

void insert_sorted_file(const std::string& name, std::time_t created, bool by_name)
{
    auto& list = file_list();
    // True while the new file belongs behind n. Names ascend ignoring case; dates run from newest
    // to oldest, with equal dates in name order. Inserting time 25 into 30, 20 passes 30 and stops
    // before 20. Full ties keep their order of insertion.
    auto not_after = [&](const FileNode& n) {
        if (by_name)
            return to_upper(n.name) <= to_upper(name);
        return n.created > created || (n.created == created && to_upper(n.name) <= to_upper(name));
    };
    auto it = list.begin();
    while (it != list.end() && not_after(*it))
        ++it;
    list.insert(it, FileNode{name, created});
}

std::vector<std::string> take_file_list()
{
    std::vector<std::string> names;
    for (const FileNode& n : file_list())
        names.push_back(n.name);
    // Taking the names empties the shared list, so the next listing does not start with these.
    free_file_list();
    return names;
}

void free_file_list() { file_list().clear(); }

std::vector<std::string> list_chooser_files(const std::string& dir, int mode, bool by_name)
{
    // Drops whatever an earlier series of insertions may have left behind.
    free_file_list();
    const std::string ext = mode_extension(mode);
    // Reports are tied to the project by prefix: for project HIP40 only files beginning with
    // "HIP40_" are listed. In other modes the prefix is empty and matches everything.
    const std::string prefix = mode == OPENDLG_REPORT ? program_dirs().project_name + "_" : std::string();
    std::error_code ec;
    // The error_code forms keep the iterator's opening and stepping from throwing. A folder that
    // cannot be opened gives an empty list, and an error on the way ends the loop with the names
    // found so far.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string file = it->path().filename().string();
        // A file called just ".TXT" is left out, as nothing would remain for its name.
        if (file.size() <= ext.size() || !ends_with_ci(file, ext) || !starts_with_ci(file, prefix))
            continue;
        std::error_code e2;
        if (mode == OPENDLG_OPEN && !it->is_directory(e2))
            continue;
        std::string name = to_upper(file.substr(0, file.size() - ext.size()));
        // Tested after the extension is cut off, so "HIP40_TAB.TXT" is left out of the report list
        // while "HIP40_COST.TXT" stays.
        if (mode == OPENDLG_REPORT && name.size() >= 5 && ends_with_ci(name, "_TAB"))
            continue;
        // The file clock may count from another starting point than the system clock, so the time
        // is converted before it becomes a time_t. A failed read leaves 0, which sorts behind
        // files written after 1970.
        auto written = fs::last_write_time(it->path(), e2);
        std::time_t t = 0;
        if (!e2)
            t = std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(written));
        insert_sorted_file(name, t, by_name);
    }
    return take_file_list();
}

void fill_file_list(HWND combo, const std::string& dir, int mode, HWND sort_combo)
{
    // Position 1 is "Date". Any other answer, including the negative one for no selection, sorts
    // by name.
    bool by_name = SendMessageA(sort_combo, CB_GETCURSEL, 0, 0) != 1;
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    for (const std::string& name : list_chooser_files(dir, mode, by_name))
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
}

// ---- Directories and volumes ----

std::vector<std::string> list_chooser_dirs(const std::string& dir, int mode)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e2;
        if (!it->is_directory(e2))
            continue;
        std::string name = it->path().filename().string();
        // Project folders end in .DIR and are hidden here, since they are offered as names and not
        // as places to enter. The text mode shows them, which the directory browser relies on.
        if (ends_with_ci(name, ".TMP") || (mode != OPENDLG_TEXT && ends_with_ci(name, ".DIR")))
            continue;
        names.push_back(name);
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return to_upper(a) < to_upper(b); });
    std::vector<std::string> entries;
    // The root has no parent, so it gets no entry for going up.
    if (without_slash(dir) != "/")
        entries.push_back("[..]");
    // The brackets are part of the entry's text; change_dir_path and draw_dirlist_item take them
    // off again.
    for (const std::string& n : names)
        entries.push_back("[" + n + "]");
    return entries;
}

void fill_dir_list(HWND listbox, const std::string& dir, int mode)
{
    SendMessageA(listbox, LB_RESETCONTENT, 0, 0);
    for (const std::string& e : list_chooser_dirs(dir, mode))
        SendMessageA(listbox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.c_str()));
}

// Works out the folder an entry leads to, always with a trailing separator. It only handles text
// and does not check the disk.
std::string change_dir_path(const std::string& dir, const std::string& entry)
{
    std::string d = without_slash(dir);
    if (entry == "[..]") {
        std::size_t cut = d.find_last_of('/');
        // For "/home/ann/jobs" the last slash is at 9, and the first 10 characters give
        // "/home/ann/". For "/home" it is at 0, and the parent is the root.
        return cut == std::string::npos || cut == 0 ? std::string("/") : d.substr(0, cut + 1);
    }
    std::string name = entry.size() >= 2 && entry.front() == '[' ? entry.substr(1, entry.size() - 2) : entry;
    // with_slash prevents a double slash at the root: "/" and "[mnt]" give "/mnt/".
    return with_slash(d) + name + "/";
}

std::vector<std::string> chooser_volumes()
{
    // The root is offered unconditionally, so the list is never empty and position 0 can serve as
    // the default in fill_drive_combo.
    std::vector<std::string> v{"/"};
    if (const char* home = std::getenv("HOME"); home && *home && dir_exists(home))
        v.push_back(with_slash(home));
    // The usual places where Linux systems mount removable and other extra volumes; a root that
    // does not exist adds nothing.
    std::vector<std::string> roots{"/media", "/mnt"};
    if (const char* user = std::getenv("USER"); user && *user)
        roots.push_back(std::string("/run/media/") + user);
    for (const std::string& root : roots) {
        std::error_code ec;
        std::vector<std::string> found;
        for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code e2;
            if (it->is_directory(e2))
                found.push_back(with_slash(it->path().string()));
        }
        // Directory iteration has no defined order, so the volumes are sorted within each root;
        // the roots themselves keep their sequence.
        std::sort(found.begin(), found.end());
        v.insert(v.end(), found.begin(), found.end());
    }
    return v;
}

// Choosing the volume that holds the projects leads straight to the projects directory, and
// another volume to its top. With projects in "/home/ann/plans/" and "/home/ann/" on offer,
// "/home/ann/" leads to the projects while "/" leads to "/".
std::string volume_start_dir(const std::string& volume, const std::string& projects_dir)
{
    // The volume of the projects directory is the longest offered one that
    // holds it.
    std::string best;
    // Volumes end in a separator, so "/home/ann/" is not mistaken for the start of "/home/anna/".
    for (const std::string& v : chooser_volumes())
        if (projects_dir.compare(0, v.size(), v) == 0 && v.size() > best.size())
            best = v;
    return with_slash(volume) == best ? with_slash(projects_dir) : with_slash(volume);
}

void fill_drive_combo(HWND combo, const std::string& dir)
{
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    std::vector<std::string> vols = chooser_volumes();
    int best = 0;
    std::size_t best_len = 0;
    for (int i = 0; i < static_cast<int>(vols.size()); ++i) {
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(vols[static_cast<std::size_t>(i)].c_str()));
        const std::string& v = vols[static_cast<std::size_t>(i)];
        // Selects the longest volume that begins the path: for "/home/ann/plans/", "/home/ann/"
        // wins over "/". The path needs its trailing separator, or a volume's own top folder would
        // not match it.
        if (dir.compare(0, v.size(), v) == 0 && v.size() > best_len) {
            best = i;
            best_len = v.size();
        }
    }
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(best), 0);
}

void draw_dirlist_item(const DRAWITEMSTRUCT& item)
{
    // An owner-drawn list that is empty but has the focus sends -1 as the item, and there is no
    // text to draw.
    if (item.itemID == static_cast<UINT>(-1))
        return;
    HDC dc = item.hDC;
    RECT r = item.rcItem;
    int back = COLOR_WINDOW, fore = COLOR_WINDOWTEXT;
    // Selection is tested first, so a selected row looks selected even in a disabled list.
    if (item.itemState & ODS_SELECTED) {
        back = COLOR_HIGHLIGHT;
        fore = COLOR_HIGHLIGHTTEXT;
    } else if (item.itemState & ODS_DISABLED) {
        back = COLOR_BTNFACE;
        fore = COLOR_GRAYTEXT;
    }
    HBRUSH brush = CreateSolidBrush(GetSysColor(back));
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    std::string text = item_text(item.hwndItem, LB_GETTEXTLEN, LB_GETTEXT, static_cast<int>(item.itemID));
    // The folder: a yellow body of 15 by 10 pixels with a tab, outlined in black.
    int x = r.left + 3, y = r.top + (r.bottom - r.top - 10) / 2;
    POINT body[] = {{x, y + 1}, {x + 5, y + 1}, {x + 6, y + 2}, {x + 14, y + 2}, {x + 14, y + 10}, {x, y + 10}};
    HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0));
    HGDIOBJ old_brush = SelectObject(dc, yellow);
    HGDIOBJ old_pen = SelectObject(dc, GetStockObject(BLACK_PEN));
    Polygon(dc, body, static_cast<int>(std::size(body)));
    if (text == "[..]") {
        // The parent entry gets an arrow pointing up: a shaft first, then the two strokes that
        // meet at its tip.
        MoveToEx(dc, x + 7, y + 9, nullptr);
        LineTo(dc, x + 7, y + 3);
        MoveToEx(dc, x + 4, y + 6, nullptr);
        LineTo(dc, x + 7, y + 3);
        LineTo(dc, x + 11, y + 7);
    }
    // The old pen and brush go back before the yellow brush is deleted, since a GDI object must
    // not be deleted while it is selected into a device context.
    SelectObject(dc, old_pen);
    SelectObject(dc, old_brush);
    DeleteObject(yellow);
    // Removes the brackets, so "[JOBS]" is drawn as "JOBS" and the parent entry as "..".
    std::string name = text.size() >= 2 ? text.substr(1, text.size() - 2) : text;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(fore));
    SIZE size{};
    GetTextExtentPoint32A(dc, name.c_str(), static_cast<int>(name.size()), &size);
    // The icon ends 17 pixels from the left edge, so starting at 21 leaves a small gap; the
    // measured height centres the text in the row.
    TextOutA(dc, r.left + 21, r.top + (r.bottom - r.top - size.cy) / 2, name.c_str(), static_cast<int>(name.size()));
    if (item.itemState & ODS_FOCUS)
        DrawFocusRect(dc, &r);
}

// ---- Sort flags ----

int& filelist_sortbyname(int mode) { return sort_flags[sort_group(std::clamp(mode, 0, OPENDLG_MODES - 1))]; }

void load_filelist_sort()
{
    for (int i = 0; i < 7; ++i) {
        int v = 1;
        ini_get_int(INI_SECTION, SORT_KEYS[i], 1, v);
        // Any stored value other than 0 becomes 1, so the flags hold nothing but 0 and 1; a
        // missing key keeps the default, by name.
        sort_flags[i] = v ? 1 : 0;
    }
}

void save_filelist_sort()
{
    for (int i = 0; i < 7; ++i)
        ini_put_int(INI_SECTION, SORT_KEYS[i], sort_flags[i]);
}

// ---- The dialog ----

INT_PTR OpenDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam)
{
    // Still 0 until init_dialog has stored the mode, which is why WM_INITDIALOG takes it from
    // lparam.
    int mode = static_cast<int>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        init_dialog(dialog, static_cast<int>(lparam));
        // FALSE keeps the focus on the name field, where init_dialog has put it.
        return FALSE;
    case WM_MEASUREITEM:
        // The height of a row in the owner-drawn folder list, enough for the 10 pixel icon.
        reinterpret_cast<MEASUREITEMSTRUCT*>(lparam)->itemHeight = 15;
        return TRUE;
    case WM_DRAWITEM:
        draw_dirlist_item(*reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
        return TRUE;
    case WM_COMMAND: {
        int id = LOWORD(wparam), code = HIWORD(wparam);
        switch (id) {
        case IDOK: confirm(dialog, mode); return TRUE;
        case IDCANCEL:
            // An empty name tells readers of project_state that nothing was chosen; chosen_dir
            // keeps the last folder shown.
            project_state().chosen_name.clear();
            end_dialog(dialog, 0);
            return TRUE;
        case ID_NAME:
            if (code == CBN_DBLCLK) {
                confirm(dialog, mode);
            } else if (code == CBN_EDITCHANGE) {
                refresh_preview(dialog, mode);
            } else if (code == CBN_SELCHANGE && preview_on(mode)) {
                // At this notification the edit field still holds the old text, so the new name is
                // read from the list entry and not through typed_name.
                HWND combo = GetDlgItem(dialog, ID_NAME);
                int sel = static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0));
                if (sel >= 0)
                    show_preview(item_text(combo, CB_GETLBTEXTLEN, CB_GETLBTEXT, sel));
            }
            return TRUE;
        case ID_PREVIEW:
            if (code == BN_CLICKED && preview_offered(mode)) {
                bool on = IsDlgButtonChecked(dialog, ID_PREVIEW) == BST_CHECKED;
                // Stored before the preview is made or removed, so preview_on gives the new answer
                // from here on.
                program_settings().windows.preview_show = on ? 1 : 0;
                if (on) {
                    create_preview(dialog, mode);
                    show_preview(typed_name(dialog));
                    // Puts the focus back on the check box after the preview window has been
                    // created.
                    SetFocus(GetDlgItem(dialog, ID_PREVIEW));
                } else {
                    destroy_preview();
                }
            }
            return TRUE;
        case ID_DIRLIST:
            if (code == LBN_DBLCLK)
                open_dir_entry(dialog, mode);
            return TRUE;
        case ID_DRIVES:
            if (code == CBN_SELCHANGE)
                choose_volume(dialog, mode);
            return TRUE;
        case ID_SORT:
            if (code == CBN_SELCHANGE) {
                // Position 1, "Date", stores 0 and position 0 stores 1. The refill reads the combo
                // itself; the flag is what the next run starts from.
                filelist_sortbyname(mode) = SendDlgItemMessageA(dialog, ID_SORT, CB_GETCURSEL, 0, 0) == 1 ? 0 : 1;
                refill_names(dialog, mode);
                refresh_preview(dialog, mode);
            }
            return TRUE;
        case ID_TYPES:
            if (code == CBN_SELCHANGE && mode == OPENDLG_GRAPHIC) {
                // The setting has to change before the refill, because mode_extension reads it to
                // decide which files are listed.
                image_get_filetype(GetDlgItem(dialog, ID_TYPES), &program_settings().graphic_extension);
                refill_names(dialog, mode);
            }
            if (code == CBN_SELCHANGE && mode == OPENDLG_PLAN) {
                int sel = static_cast<int>(SendDlgItemMessageA(dialog, ID_TYPES, CB_GETCURSEL, 0, 0));
                // The position is turned into the setting's number: position 2 stores 3. Without a
                // valid selection the old type stays.
                if (sel >= 0 && sel < static_cast<int>(std::size(PLAN_TYPES)))
                    program_settings().plan_extension = PLAN_TYPES[sel].setting;
                refill_names(dialog, mode);
            }
            return TRUE;
        default: return FALSE;
        }
    }
    default: return FALSE;
    }
}

void install_objects_startdir(std::string (*start_dir)()) { g_objects_startdir = start_dir; }

int run_opendlg_dialog(HWND owner, int mode, const std::string& start_dir)
{
    // The mode indexes MODE_TEXTS without a further check, so a value outside the table is turned
    // away here.
    if (mode < 0 || mode >= OPENDLG_MODES)
        return 0;
    // Holds for this run only: mode_start_dir reads it while the dialog is being set up, and it is
    // cleared below so that a later run falls back to its mode's own folder.
    g_given_startdir = start_dir;
    INT_PTR r = DialogBoxParamA(reinterpret_cast<HINSTANCE>(1), "OpenDlg", owner, OpenDlgProc, mode);
    g_given_startdir.clear();
    // The preview lives only while the dialog is open, however it ended.
    destroy_preview();
    // DialogBoxParamA answers -1 when the dialog cannot be created; that counts as nothing chosen,
    // like Cancel.
    return r == 1 ? 1 : 0;
}

// An empty folder fails the test in mode_start_dir, so the mode's own start applies.
int run_opendlg_dialog(HWND owner, int mode) { return run_opendlg_dialog(owner, mode, std::string()); }
