#include "model/lifecycle.h"

#include <ctime>
#include <string>
#include <vector>

#include "model/colorstore.h"
#include "model/dimen.h"
#include "model/dircopy.h"
#include "model/dirs.h"
#include "model/header.h"
#include "model/leconvert.h"
#include "model/message.h"
#include "model/namelist.h"
#include "model/points.h"
#include "model/project.h"
#include "model/project_seams.h"
#include "model/projset.h"
#include "model/recent.h"
#include "model/recfile.h"
#include "model/secinfo.h"
#include "model/settings.h"
#include "model/planview_hooks.h"
#include "model/sections.h"
#include "model/store_seams.h"
#include "model/undo.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/paths.h"

namespace {

// Whether the world map was shown when opening or closing destroyed it.
bool g_worldmap_was_shown = false;

void hide_worldmap()
{
    if (worldmap_exists()) {
        g_worldmap_was_shown = true;
        worldmap_destroy();
    }
}

// After a project was opened by a command: the world map comes back.
void restore_worldmap()
{
    if (worldmap_exists())
        worldmap_redrawtemp();
    else if (g_worldmap_was_shown)
        worldmap_create();
}

void remove_files(const std::string& dir)
{
    for (const std::string& name : list_dir_files(dir))
        retry_remove(path_join(dir, name).c_str());
}

void remove_dir(const std::string& dir)
{
    remove_files(dir);
    for (int i = 0; i < 3 && crt::rmdir(dir.c_str()) != 0 && dir_exists(dir); ++i) {
    }
}

bool has_file(const std::string& dir, const char* name) { return file_access(path_join(dir, name).c_str(), 0) == 0; }

std::vector<std::string> matching(const std::string& dir, const char* pattern)
{
    std::vector<std::string> names;
    for (const std::string& name : list_dir_files(dir))
        if (wildcard_match(pattern, name.c_str()))
            names.push_back(name);
    return names;
}

enum class DirKind { NEW_EMPTY, NEVER_SAVED, EXISTING, DAMAGED };

// What a project directory holds. A saved project has its root shape file
// (SECT00.SHP, or FILE00.SHP of older versions). A directory with none of
// the project's files is a new project, and so is one a new project left
// before its first save (an empty FILE00.SEC and no shape file). Anything
// else without the root shape file is damaged.
DirKind classify_project_dir(const std::string& dir)
{
    if (has_file(dir, "SECT00.SHP") || has_file(dir, "FILE00.SHP"))
        return DirKind::EXISTING;
    bool shapes = !matching(dir, "*.SHP").empty();
    bool sec = has_file(dir, "FILE00.SEC");
    bool inf = has_file(dir, "SECINFO.VNI");
    if (!shapes && !sec && !inf)
        return DirKind::NEW_EMPTY;
    if (!shapes && sec) {
        long size = -1;
        int fd = retry_open(path_join(dir, "FILE00.SEC").c_str(), OPEN_READ);
        if (fd >= 0) {
            size = retry_lseek(fd, 0, crt::SEEK_END_);
            retry_close(fd);
        }
        if (size == 0)
            return DirKind::NEVER_SAVED;
    }
    return DirKind::DAMAGED;
}

// The third letter of a project file's extension from the first two of
// its snapshot's extension.
char restored_letter(char first, char second)
{
    first = to_upper(std::string(1, first))[0];
    second = to_upper(std::string(1, second))[0];
    switch (first) {
    case 'D':
    case 'H': return 'T';
    case 'I': return second == 'F' ? 'O' : 'F';
    case 'C':
    case 'O':
    case 'V': return 'I';
    case 'S': return second == 'E' ? 'C' : 'P';
    default: {
        std::string text = std::string("ERROR(openproj): Project restoration (") + first + second + ").";
        show_message(text.c_str());
        return 'A';
    }
    }
}

// Moves the newest snapshot's files into the project directory. A project
// file is replaced only once its snapshot took its place.
void restore_snapshots(const std::string& dir, const std::string& tmp)
{
    std::string newest;
    FILETIME newest_time{};
    for (const std::string& name : matching(tmp, "FILE00.SE*")) {
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA(path_join(tmp, name).c_str(), &data);
        if (find == INVALID_HANDLE_VALUE)
            continue;
        FindClose(find);
        if (newest.empty() || CompareFileTime(&data.ftLastWriteTime, &newest_time) > 0) {
            newest = name;
            newest_time = data.ftLastWriteTime;
        }
    }
    if (newest.empty())
        return;
    char digit = newest.back();
    std::string pattern = std::string("*.*") + digit;
    for (const std::string& name : matching(tmp, pattern.c_str())) {
        std::size_t dot = name.rfind('.');
        if (dot == std::string::npos || name.size() - dot != 4)
            continue;
        std::string target = name;
        target.back() = restored_letter(name[dot + 1], name[dot + 2]);
        std::string from = path_join(tmp, name);
        std::string to = path_join(dir, target);
        std::string aside = to + "~";
        bool had_old = file_access(to.c_str(), 0) == 0;
        if (had_old && retry_rename(to.c_str(), aside.c_str()) != 0) {
            show_stringmsg(MSG_OPEN_FILE, "openproj");
            continue;
        }
        if (retry_rename(from.c_str(), to.c_str()) != 0) {
            if (had_old)
                retry_rename(aside.c_str(), to.c_str());
            show_stringmsg(MSG_OPEN_FILE, "openproj");
            continue;
        }
        if (had_old)
            retry_remove(aside.c_str());
    }
}

// The selection bar, highlight and scroll bars after the store changed.
void refresh_shell(int with_project)
{
    set_hilitesection();
    refill_selection_bar();
    update_scrollbars(with_project, 0);
}

// A project that could not be opened leaves the program without one.
int fail_open(const std::string& tmp)
{
    project_flags().project_open = 0;
    set_current_detail(-1);
    set_current_section(nullptr);
    crt::rmdir(tmp.c_str());  // only when empty: snapshots stay for a later try
    refresh_shell(0);
    return 0;
}

void report_damaged(const std::string& name)
{
    std::string text = "ERROR(openproj): Project " + name +
                       " is damaged: its main section file SECT00.SHP is missing. The project was left as it is.";
    show_message(text.c_str());
}

void load_colors()
{
    if (open_color(0, 1) < 0)
        return;
    unsigned char rec[COLOR_REC_SIZE];
    if (get_file_rec(color_handle(), 0, COLOR_REC_SIZE, 0, rec) == COLOR_REC_SIZE)
        set_project_colors(rec);
    close_color();
}

void free_project()
{
    project_flags().project_open = 0;
    clear_sect_stack();
    namelist_free_all();
    free_view3d_list();
    project_objects_free();
    free_sectlist();
    free_inflist();
    free_helplist(nullptr, 0);
    free_dimenlist();
    project_flags().checkpoint_due = 0;
    reset_undo_list();
    set_current_detail(-1);
    set_current_section(nullptr);
    refresh_shell(0);
}

std::string chosen_target()
{
    const PROJECT_STATE& s = project_state();
    return s.chosen_dir + to_upper(s.chosen_name);
}

// The project chooser in a mode, with the world map and the plan-image
// window disabled around it; 1 with a project chosen.
int choose_project(HWND window, int mode)
{
    worldmap_enable(0);
    enable_planwindow(0);
    int chosen = run_opendlg(window, mode);
    enable_planwindow(1);
    worldmap_enable(1);
    return chosen;
}

bool same_dir(const std::string& a, const std::string& b) { return same_recent_entry(a, b); }

// A copy onto the project itself: message 600, then the Save command's
// save, which restarts the undo history from the saved state. A save that
// failed (reported by its store) keeps the history: the project is still
// modified and its states are still the ones to undo to.
void save_in_place()
{
    show_stringmsg(600, nullptr);
    if (!project_checkpoint(0))
        return;
    undo_list().position = -1;
    project_checkpoint(-1);
}

// Makes dir and name the current project and opens it with the steps
// every command takes around opening.
void open_named(HWND window, const std::string& dir, const std::string& name)
{
    PROGRAM_DIRS& d = program_dirs();
    d.projects_dir = dir;
    d.project_name = to_upper(name);
    openproj(window);
    redraw_view(1, 1);
    restore_worldmap();
    reset_refpoint();
    add_recent_project();
    autoimportdxf_fn(window);
    autoimportplan_fn(window);
}

}  // namespace

int openproj(HWND window)
{
    close_view3d();
    hide_worldmap();
    set_current_detail(-1);
    PROJECT_FLAGS& f = project_flags();
    PROJECT_STATE& st = project_state();
    const std::string name = program_dirs().project_name;
    const std::string dir = project_dir_path();
    const std::string tmp = project_tmp_path();

    DirKind kind = DirKind::NEW_EMPTY;
    if (!dir_exists(dir)) {
        if (retry_mkdir(dir.c_str()) != 0) {
            show_stringmsg(MSG_OPEN_FILE, "openproj");
            return fail_open(tmp);
        }
    } else {
        kind = classify_project_dir(dir);
    }
    f.project_open = 1;

    if (!dir_exists(tmp))
        retry_mkdir(tmp.c_str());
    bool restored = false;
    if (!matching(tmp, "FILE00.SE*").empty()) {
        std::string text = name + " was not saved properly.  Restore from Auto Backup file?";
        set_help_context(1110);
        int answer = MessageBoxA(nullptr, text.c_str(), "Restore", MB_YESNO | MB_TASKMODAL);
        set_help_context(0);
        if (answer == IDYES) {
            restore_snapshots(dir, tmp);
            restored = true;
            kind = classify_project_dir(dir);
        } else if (kind == DirKind::DAMAGED) {
            // The snapshots may be all that is left of it: they stay.
            report_damaged(name);
            return fail_open(tmp);
        }
    }
    if (kind == DirKind::DAMAGED) {
        report_damaged(name);
        return fail_open(tmp);
    }
    remove_files(tmp);
    if (kind == DirKind::NEW_EMPTY && !restored)
        remove_files(dir);

    bool is_new = kind == DirKind::NEW_EMPTY || kind == DirKind::NEVER_SAVED;
    st.project_new = is_new;
    if (is_new) {
        open_titledlg(1);
        i_crt();
        project_set_dpsqr();
        s_crt();
        init_project_view();
        if (h_opn(0) >= 0) {
            if (h_count() == -1)
                h_copy_defaults();
            h_cls();
        }
        create_project_hdrnotes();
        project_changed();
    } else {
        if (!readin_inf(1, -1)) {
            set_current_section(nullptr);
            return fail_open(tmp);
        }
        project_set_dpsqr();
        project_objects_load(1, project_file_path("OBJECTS.OBI").c_str());
        readin_sec(1, -1);
        readin_dimnote(1, -1);
        int changed = validate_coverage();
        readin_helplist(window, 1, -1);
        f.planes_dirty = 1;
        run_coverage_rebuild(6);
        f.planes_dirty = 1;
        f.project_modified = changed == 1 ? 1 : 0;
    }

    int minutes = 0;
    projsettings_get_int("projecttime", minutes, 0);
    st.project_time = minutes;
    st.project_open_time = std::time(nullptr);

    load_colors();

    reset_undo_list();
    project_checkpoint(-1);
    set_maintitle();

    double xmax = -1, ymax = -1, xmin = -1, ymin = -1;
    get_mem_org(0, xmax, ymax);
    get_mem_org(1, xmin, ymin);
    project_set_dpsqr();
    set_hilitesection();
    set_plan_window(xmax, ymax, xmin, ymin);
    reset_refpoint();
    refresh_shell(1);
    return 1;
}

int closeproj(HWND, int mode)
{
    hide_worldmap();
    int result = 1;
    if (project_flags().project_open) {
        save_project_time();
        write_dxfsettings();
        write_plansettings();
        bool save = mode == CLOSE_SAVE;
        if (mode == CLOSE_ASK && project_flags().project_modified) {
            const PROGRAM_DIRS& d = program_dirs();
            std::string target = d.projects_dir + to_upper(d.project_name);
            std::string text = (project_state().project_new ? "Save " : "Save changes to ") + target + "?";
            if (MessageBoxA(nullptr, text.c_str(), "Save", MB_YESNO | MB_TASKMODAL) == IDYES) {
                save = true;
            } else if (project_state().project_new) {
                delete_project_dir(d.projects_dir, d.project_name);
                remove_recent_project(d.projects_dir + d.project_name);
            }
        }
        bool keep_snapshots = false;
        if (save && !project_checkpoint(0)) {
            // The changes are not lost: a snapshot of them stays in the
            // undo directory and is offered when the project opens again.
            project_checkpoint(-1);
            keep_snapshots = true;
            show_message("ERROR(closeproj): The project could not be saved. Its changes are kept in the Auto "
                         "Backup files and will be offered for restoring when the project is opened again.");
            result = 0;
        }
        if (!keep_snapshots)
            remove_dir(project_tmp_path());
    }
    free_project();
    return result;
}

void saveasproj_cmd(HWND window)
{
    if (!project_flags().project_open) {
        show_stringmsg(MSG_NO_PROJECT, nullptr);
        return;
    }
    if (!choose_project(window, 1))
        return;
    std::string target = chosen_target();
    std::string text = "About to Save Project As: " + target;
    if (MessageBoxA(window, text.c_str(), "Save Project As...", MB_OKCANCEL | MB_TASKMODAL) != IDOK)
        return;
    const std::string source_dir = project_dir_path();
    const std::string target_dir = target + ".DIR";
    if (same_dir(source_dir, target_dir)) {
        save_in_place();
        return;
    }
    bool overwrite = dir_exists(target_dir);
    if (overwrite) {
        text = "WARNING: Project " + target + " already exists.  Overwrite?";
        if (MessageBoxA(window, text.c_str(), "Save Project As...", MB_OKCANCEL | MB_TASKMODAL) != IDOK)
            return;
    }
    // The new project starts as a copy of the old one on disk (reports
    // left out); the open project's state is then saved into it. The old
    // project's directory is never written.
    if (!saveas(source_dir.c_str(), target_dir.c_str(), 0)) {
        show_message("ERROR(saveasproj_cmd): The project could not be copied; it was not saved under the new name.");
        return;
    }
    PROGRAM_DIRS& d = program_dirs();
    const PROGRAM_DIRS old_dirs = d;
    const std::string old_tmp = project_tmp_path();
    d.projects_dir = project_state().chosen_dir;
    d.project_name = to_upper(project_state().chosen_name);
    bool saved = project_checkpoint(0) == 1;
    d.projects_dir = old_dirs.projects_dir;
    d.project_name = old_dirs.project_name;
    if (!saved) {
        project_changed();
        show_message("ERROR(saveasproj_cmd): The project could not be saved under the new name.");
        return;
    }
    // The overwritten project's own auto backup (left by an unclean end)
    // would otherwise be offered for restoring over the copy just saved.
    if (overwrite && dir_exists(target + ".TMP"))
        remove_dir(target + ".TMP");
    // The old project closes without writing anything.
    hide_worldmap();
    remove_dir(old_tmp);
    free_project();
    free_dxfimage();
    close_planimage();
    open_named(window, project_state().chosen_dir, project_state().chosen_name);
}

void deleteproj_cmd(HWND window)
{
    if (!choose_project(window, 2))
        return;
    const PROJECT_STATE& s = project_state();
    std::string target = chosen_target();
    std::string text = "About to Delete Project: " + target;
    if (MessageBoxA(window, text.c_str(), "Delete Project", MB_OKCANCEL | MB_TASKMODAL) != IDOK)
        return;
    PROGRAM_DIRS& d = program_dirs();
    if (project_flags().project_open && same_dir(d.projects_dir + d.project_name, target)) {
        close_view3d();
        free_dxfimage();
        close_planimage();
        closeproj(window, CLOSE_DISCARD);
        d.project_name.clear();
        set_maintitle();
        planview_clear();
    }
    delete_project_dir(s.chosen_dir, to_upper(s.chosen_name));
    remove_recent_project(target);
    std::string tmp = target + ".TMP";
    if (dir_exists(tmp))
        remove_dir(tmp);
}

void openproj_cmd(HWND window, int ask)
{
    if (ask) {
        if (!choose_project(window, 0))
            return;
    }
    const PROJECT_STATE& s = project_state();
    if (s.chosen_name.empty())
        return;  // nothing chosen: no project named ".DIR" is made
    std::string chosen_dir_path = chosen_target() + ".DIR";
    bool le = is_le_project(chosen_dir_path) == 1;
    int answer = IDNO;
    if (le) {
        std::string text =
            to_upper(s.chosen_name) + " is a Vantrel LE Project.  Do you wish a backup to be made before conversion?";
        answer = MessageBoxA(window, text.c_str(), "Convert Project", MB_YESNOCANCEL | MB_DEFBUTTON2 | MB_TASKMODAL);
        if (answer == IDCANCEL)
            return;
    }
    if (project_flags().project_open)
        closeproj(window, CLOSE_ASK);
    free_dxfimage();
    close_planimage();
    if (le) {
        if (answer == IDYES && !backup_le_project(chosen_dir_path))
            return;
        if (!convert_le_project(chosen_dir_path)) {
            show_message("ERROR(openproj_cmd): The Vantrel LE project could not be converted completely; it was not "
                         "opened.");
            return;
        }
    }
    open_named(window, project_state().chosen_dir, project_state().chosen_name);
    if (le)
        show_message("Note: Vantrel LE project has been converted; make sure to confirm all section defaults and "
                     "materials.");
}

void open_recent_project(HWND window, int command)
{
    int k = command - ID_RECENT_FIRST;
    if (k < 0 || k >= MAX_RECENT_PROJECTS)
        return;
    const std::string entry = program_settings().recent_projects[static_cast<std::size_t>(k)];
    if (entry.empty())
        return;
    if (!dir_exists(entry + ".DIR")) {
        std::string text = "Could not open " + entry;
        show_message(text.c_str());
        remove_recent_project(entry);
        return;
    }
    std::size_t sep = entry.rfind(PATH_SEP);
    if (sep == std::string::npos) {
        show_message("ERROR(open_pp): Improper project name.");
        return;
    }
    if (project_flags().project_open)
        closeproj(window, CLOSE_ASK);
    free_dxfimage();
    close_planimage();
    open_named(window, entry.substr(0, sep + 1), entry.substr(sep + 1));
}

void backup_project(HWND window, const std::string& backup_dir)
{
    if (!project_flags().project_open) {
        show_stringmsg(MSG_NO_PROJECT, nullptr);
        return;
    }
    const PROGRAM_DIRS& d = program_dirs();
    const std::string source = project_dir_path();
    const std::string target = path_join(backup_dir, d.project_name + ".DIR");
    if (same_dir(source, target)) {
        save_in_place();
        return;
    }
    if (dir_exists(target)) {
        std::string text = "WARNING: Project " + path_join(backup_dir, d.project_name) + " already exists.  Overwrite?";
        if (MessageBoxA(window, text.c_str(), "Backup Project", MB_OKCANCEL | MB_TASKMODAL) != IDOK)
            return;
    }
    // A backup of an unsaved state would not be what the user asked for:
    // when saving fails, nothing is copied.
    if (closeproj(window, CLOSE_SAVE))
        saveas(source.c_str(), target.c_str(), 1);
    openproj(window);
    redraw_view(1, 1);
    restore_worldmap();
    reset_refpoint();
}
