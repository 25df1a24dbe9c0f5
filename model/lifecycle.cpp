#include "model/lifecycle.h"

#include <cerrno>
#include <ctime>
#include <string>
#include <vector>

#include "model/annotation_hooks.h"
#include "model/colorstore.h"
#include "model/dimen.h"
#include "model/dircopy.h"
#include "model/dirs.h"
#include "model/header.h"
#include "model/jobthreads.h"
#include "model/leconvert.h"
#include "model/message.h"
#include "model/namelist.h"
#include "model/points.h"
#include "model/project.h"
#include "model/dxfproject_hooks.h"
#include "model/planimage_hooks.h"
#include "model/shellhooks.h"
#include "model/projset.h"
#include "model/recent.h"
#include "model/recfile.h"
#include "model/runmode.h"
#include "model/savetx.h"
#include "model/secinfo.h"
#include "model/settings.h"
#include "model/planview_hooks.h"
#include "model/sections.h"
#include "model/storehooks.h"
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

// After a project was opened by a command and the plan view drawn: the
// world map comes back. A map there already was drawn by the plan view's
// redraw (drawing it again would draw the same picture).
void restore_worldmap()
{
    if (!worldmap_exists() && g_worldmap_was_shown)
        worldmap_create();
}

void remove_files(const std::string& dir)
{
    for (const std::string& name : list_dir_files(dir))
        retry_remove(path_join(dir, name).c_str());
}

// Removes an empty directory, trying three times.
void remove_empty_dir(const std::string& dir)
{
    for (int i = 0; i < 3 && crt::rmdir(dir.c_str()) != 0 && dir_exists(dir); ++i) {
    }
}

enum class DirKind { NEW_EMPTY, NEVER_SAVED, EXISTING, DAMAGED, UNREADABLE };

// What a project directory holds. A saved project has its root shape file
// (SECT00.SHP, or FILE00.SHP of older versions). A directory with none of
// the project's files is a new project, and so is one a new project left
// before its first save (an empty FILE00.SEC and no shape file). Anything
// else without the root shape file is damaged. A directory that cannot be
// listed is unreadable: nothing is taken from it, nothing is removed.
DirKind classify_project_dir(const std::string& dir)
{
    std::vector<DIR_FILE> files;
    if (!list_dir_files(dir, files, [](std::string_view name) { return iequals(name, "FILE00.SEC"); }))
        return DirKind::UNREADABLE;
    bool root = false, shapes = false, sec = false, inf = false;
    bool sec_empty = false;
    for (const DIR_FILE& f : files) {
        const char* name = f.name.c_str();
        if (is_save_work_name(name))
            continue;
        root = root || iequals(name, "SECT00.SHP") || iequals(name, "FILE00.SHP");
        shapes = shapes || wildcard_match("*.SHP", name);
        inf = inf || iequals(name, "SECINFO.VNI");
        if (iequals(name, "FILE00.SEC")) {
            sec = true;
            sec_empty = f.size <= 0;  // a size that cannot be asked reads as 0
        }
    }
    if (root)
        return DirKind::EXISTING;
    if (!shapes && !sec && !inf)
        return DirKind::NEW_EMPTY;
    if (!shapes && sec && sec_empty)
        return DirKind::NEVER_SAVED;
    return DirKind::DAMAGED;
}

// The project file a snapshot file is restored to. An extension of none of
// the project's files is reported, and the file restored with 'A' in place
// of the slot digit.
std::string restored_name(const std::string& name)
{
    std::string target = snapshot_project_name(name);
    if (target.empty()) {
        std::string text = "ERROR(openproj): Project restoration (" + to_upper(name.substr(name.size() - 3, 2)) + ").";
        show_message(text.c_str());
        target = name;
        target.back() = 'A';
    }
    return target;
}

// The newest complete snapshot of the undo directory (by the time its
// mark was written), -1 when there is none. names gets its files.
int newest_complete_snapshot(const std::string& tmp, std::vector<std::string>& names)
{
    int newest = -1;
    FILETIME newest_time{};
    for (int slot = 0; slot < UNDO_SLOTS; ++slot) {
        std::vector<std::string> files;
        if (!snapshot_complete(tmp, slot, &files))
            continue;
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA(path_join(tmp, snapshot_mark_name(slot)).c_str(), &data);
        if (find == INVALID_HANDLE_VALUE)
            continue;
        FindClose(find);
        if (newest < 0 || CompareFileTime(&data.ftLastWriteTime, &newest_time) > 0) {
            newest = slot;
            newest_time = data.ftLastWriteTime;
            names = files;
        }
    }
    return newest;
}

// Puts a complete snapshot in the place of the project's files, all or
// nothing; true when the project directory holds it.
bool restore_snapshot(const std::string& dir, const std::string& tmp, const std::vector<std::string>& names)
{
    SaveTransaction save(dir);
    for (const std::string& name : names) {
        std::size_t dot = name.rfind('.');
        if (dot == std::string::npos || name.size() - dot != 4)
            continue;
        std::string bytes;
        if (!read_whole_file(path_join(tmp, name), bytes))
            return false;
        save.put(restored_name(name), std::move(bytes));
    }
    return save.commit();
}

// Whether restoring the snapshot would change the project: an Auto Backup
// that holds what the project's files hold has nothing newer to offer.
bool snapshot_holds_changes(const std::string& dir, const std::string& tmp, const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        std::string target = snapshot_project_name(name);
        std::string backup, saved;
        if (target.empty() || !read_whole_file(path_join(tmp, name), backup) ||
            !read_whole_file(path_join(dir, target), saved) || backup != saved)
            return true;
    }
    return false;
}

// Opening after a crash that followed a save (its journal was found): a
// snapshot taken on saved files that the save then changed is older than
// the project, whatever it holds. It goes, for good, before the journal is
// dropped: the save's clean-up of the undo directory may not have reached
// the disk, and without the journal such a snapshot could not be told from
// one with changes of its own. False when that failed (the journal then
// stays, and the next opening tries again).
bool drop_overtaken_snapshots(const std::string& dir, const std::string& tmp)
{
    if (!dir_exists(tmp))
        return true;
    bool dropped = false;
    for (int slot = 0; slot < UNDO_SLOTS; ++slot) {
        std::string mark = path_join(tmp, snapshot_mark_name(slot));
        if (file_access(mark.c_str(), 0) != 0 || snapshot_base(tmp, slot, dir) != SnapshotBase::Different)
            continue;
        if (!remove_snapshot(tmp, slot))
            return false;
        dropped = true;
    }
    return !dropped || retry_sync_dir(tmp.c_str()) == 0;
}

// Completes or clears an interrupted save of the project directory dir
// (recover_saved_dir), dropping the snapshots of its undo directory tmp
// that the save overtook.
Recovery recover_project_dir(const std::string& dir, const std::string& tmp)
{
    return recover_saved_dir(dir, [&] { return drop_overtaken_snapshots(dir, tmp); });
}

// Removes every file of the undo directory, the snapshots' marks last: cut
// short, it leaves marks that the files left no longer match, never files
// without marks (which an earlier version's Auto Backup would look like).
void clear_undo_dir(const std::string& tmp)
{
    forget_snapshot_files(tmp, -1);
    std::vector<std::string> marks;
    for (const std::string& name : list_dir_files(tmp)) {
        bool mark = false;
        for (int slot = 0; slot < UNDO_SLOTS && !mark; ++slot)
            mark = iequals(name, snapshot_mark_name(slot));
        if (mark)
            marks.push_back(name);
        else
            retry_remove(path_join(tmp, name).c_str());
    }
    for (const std::string& name : marks)
        retry_remove(path_join(tmp, name).c_str());
}

// Removes an undo directory so that a crash or a power cut does not bring
// it back: the folder that held it is flushed after (or, when some file
// could not be removed, the directory itself).
void remove_undo_dir(const std::string& dir)
{
    clear_undo_dir(dir);
    remove_empty_dir(dir);
    if (dir_exists(dir))
        retry_sync_dir(dir.c_str());
    else
        retry_sync_dir(path_dir(without_trailing_sep(dir)).c_str());
}

// The newest snapshot of the undo directory that an earlier version of the
// program left, one that marked no snapshot complete: -1 when the
// directory holds a mark (it was written by this version) or no such
// snapshot. names gets the slot's files.
int newest_unmarked_snapshot(const std::string& tmp, std::vector<std::string>& names)
{
    std::vector<std::string> files = list_dir_files(tmp);
    int newest = -1;
    FILETIME newest_time{};
    for (const std::string& f : files) {
        for (int slot = 0; slot < UNDO_SLOTS; ++slot)
            if (iequals(f, snapshot_mark_name(slot)))
                return -1;
        if (f.size() != 10 || !iequals(std::string_view(f).substr(0, 9), "FILE00.SE") || f[9] < '0' || f[9] > '9')
            continue;
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA(path_join(tmp, f).c_str(), &data);
        if (find == INVALID_HANDLE_VALUE)
            continue;
        FindClose(find);
        if (newest < 0 || CompareFileTime(&data.ftLastWriteTime, &newest_time) > 0) {
            newest = f[9] - '0';
            newest_time = data.ftLastWriteTime;
        }
    }
    names.clear();
    if (newest >= 0)
        for (const std::string& f : files) {
            std::size_t dot = f.rfind('.');
            if (dot != std::string::npos && f.size() - dot == 4 && f.back() == '0' + newest && !is_save_work_name(f))
                names.push_back(f);
        }
    return newest;
}

// An Auto Backup of an earlier version cannot be known complete (a kill
// while it was written leaves files that look whole but hold part of the
// project), so it is never put over the project's files. It is kept as a
// project of its own instead: a copy of the project with the snapshot's
// files in place, which the user can open and compare. True when there was
// none or it was kept; false (reported) when it could not be.
bool keep_unchecked_backup(const std::string& dir, const std::string& tmp, const std::string& name)
{
    std::vector<std::string> names;
    if (newest_unmarked_snapshot(tmp, names) < 0)
        return true;
    std::string base = without_trailing_sep(dir);
    if (base.size() >= 4 && iequals(std::string_view(base).substr(base.size() - 4), ".DIR"))
        base.resize(base.size() - 4);
    std::string target = base + "_AUTOBACKUP.DIR";
    for (int n = 2; dir_exists(target); ++n)
        target = base + std::to_string(n) + "_AUTOBACKUP.DIR";
    if (!saveas(dir.c_str(), target.c_str(), 0) || !restore_snapshot(target, tmp, names)) {
        show_message(("ERROR(openproj): Project " + name +
                      " has an Auto Backup from an earlier version of Vantrel that could not be kept as " + target +
                      "; the project was not opened. The project and its Auto Backup were left as they are.")
                         .c_str());
        return false;
    }
    std::string kept = path_name(target);
    kept.resize(kept.size() - 4);
    show_message(("Note: Project " + name + " has an Auto Backup from an earlier version of Vantrel, which cannot "
                  "be checked for completeness. It was kept as the project " + kept + "; " + name +
                  " opens as last saved.")
                     .c_str());
    return true;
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

void report_unreadable(const std::string& dir)
{
    std::string text = "ERROR(openproj): " + dir + " could not be read. The project was not opened and was left as it is.";
    show_message(text.c_str());
}

// True when dir holds files and every one of them is what a save writes
// before its journal is in place (a Save As into a new folder killed
// early): no project, and nothing a recovery could complete.
bool holds_only_an_unfinished_save(const std::string& dir)
{
    std::vector<std::string> names;
    if (!list_dir_files(dir, names) || names.empty())
        return false;
    for (const std::string& n : names)
        if (!is_save_work_name(n) || iequals(n, path_name(save_journal_path(dir))))
            return false;
    return true;
}

bool is_read_only_error(int error) { return error == EROFS || error == EACCES || error == EPERM; }

// Opening writes into the project's folder and beside it (the Auto Backup
// folder), and every save does: a project on read-only media is opened
// from a copy.
void report_read_only(const std::string& dir, int error)
{
    std::string text = "ERROR(openproj): The folder " + path_dir(dir) + " is read-only (" + file_error_text(error) +
                       "): project " + to_upper(program_dirs().project_name) +
                       " cannot be opened there, because opening and saving a project write into its folder. "
                       "Copy the folder " + path_name(dir) + " to a writable folder and open the project from there.";
    show_message(text.c_str());
}

void report_incomplete(const std::string& dir)
{
    std::string text = "ERROR(openproj): " + dir +
                       " holds no complete project: a save into it was interrupted before it was complete. It was "
                       "not opened and was left as it is; save the project into it again, or delete it.";
    show_message(text.c_str());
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
    // No helper works on the project once it is closed: those in jobs left
    // to them end them first.
    job_threads::stop_helpers();
    project_flags().project_open = 0;
    clear_sect_stack();
    namelist_free_all();
    free_view3d_list();
    project_objects_free();
    free_sectlist();
    free_inflist();
    project_helplines_free(nullptr, 0);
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

// Writes the copy of the project directory and the open project's state
// into dir in one all-or-nothing save.
bool save_copy_into(const std::string& source_dir, const std::string& dir, const std::string& projects_dir)
{
    SaveTransaction save(dir);
    // Its journal stays until the caller has cleared what the copy
    // replaced (settle_saved_dir).
    save.set_lazy(true);
    if (!stage_dir_copy(source_dir, save, 0))
        return false;
    PROGRAM_DIRS& d = program_dirs();
    const PROGRAM_DIRS old_dirs = d;
    d.projects_dir = projects_dir;
    d.project_name = to_upper(project_state().chosen_name);
    const bool staged = stage_project_save(save) == 1;
    d.projects_dir = old_dirs.projects_dir;
    d.project_name = old_dirs.project_name;
    return staged && save.commit();
}

// The Save As into target_dir. A folder made for it is made and saved
// under a work name and takes its name only with the whole project in it
// (save_into_new_dir): a Save As cut short never leaves a folder that
// opens as a project.
bool save_project_as(const std::string& source_dir, const std::string& target_dir)
{
    if (dir_exists(target_dir))
        return save_copy_into(source_dir, target_dir, project_state().chosen_dir);
    return save_into_new_dir(target_dir, [&](const std::string& folder) {
        return save_copy_into(source_dir, folder, path_dir(folder) + PATH_SEP);
    });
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
    project_reset_refpoint();
    add_recent_project();
    project_autoimport_dxf(window);
    project_autoimport_planimage(window);
}

}  // namespace

int is_saved_project_dir(const std::string& dir)
{
    return dir_exists(dir) && classify_project_dir(dir) == DirKind::EXISTING ? 1 : 0;
}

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
            if (is_read_only_error(last_file_error()))
                report_read_only(dir, last_file_error());
            else
                show_stringmsg_file(MSG_OPEN_FILE, "openproj", dir, file_error_text(last_file_error()));
            return fail_open(tmp);
        }
    } else {
        if (crt::access(dir.c_str(), 2) != 0 && is_read_only_error(errno)) {
            report_read_only(dir, errno);
            return fail_open(tmp);
        }
        // Never taken for a new project: the folder of a Save As that was
        // killed before its journal.
        if (holds_only_an_unfinished_save(dir)) {
            report_incomplete(dir);
            return fail_open(tmp);
        }
        // A save that was interrupted is completed (or cleared) before
        // anything reads the project's files.
        const int failures = file_failure_count();
        if (recover_project_dir(dir, tmp) == Recovery::Failed) {
            std::string reason = failure_reason(failures);
            std::string text = "ERROR(openproj): The last save of " + dir + " could not be completed" +
                               (reason.empty() ? std::string() : " (" + reason + ")") +
                               ". The project was not opened and was left as it is; it is completed when the "
                               "project is opened again.";
            show_message(text.c_str());
            return fail_open(tmp);
        }
        kind = classify_project_dir(dir);
        if (kind == DirKind::UNREADABLE) {
            report_unreadable(dir);
            return fail_open(tmp);
        }
    }
    f.project_open = 1;

    if (!dir_exists(tmp) && retry_mkdir(tmp.c_str()) != 0) {
        // Without it no change could be undone or kept after a crash.
        int error = last_file_error();
        if (is_read_only_error(error)) {
            report_read_only(dir, error);
        } else {
            std::string text = "ERROR(openproj): Project " + name + " was not opened: its Auto Backup folder " + tmp +
                               " could not be made (" + file_error_text(error) + "). The project was left as it is.";
            show_message(text.c_str());
        }
        return fail_open(tmp);
    }
    bool restored = false;
    std::vector<std::string> snapshot;
    const bool marked = newest_complete_snapshot(tmp, snapshot) >= 0;
    // Offered only with changes the project's files do not hold.
    if (marked && snapshot_holds_changes(dir, tmp, snapshot)) {
        std::string text = name + " was not saved properly.  Restore from Auto Backup file?";
        set_help_context(1110);
        int answer = MessageBoxA(nullptr, text.c_str(), "Restore", MB_YESNO | MB_TASKMODAL);
        set_help_context(0);
        if (answer == IDYES) {
            if (!restore_snapshot(dir, tmp, snapshot)) {
                show_message(("ERROR(openproj): Project " + name +
                              " could not be restored from its Auto Backup; it was not opened. The project and "
                              "its Auto Backup were left as they are.")
                                 .c_str());
                return fail_open(tmp);
            }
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
    if (kind == DirKind::UNREADABLE) {
        report_unreadable(dir);
        return fail_open(tmp);
    }
    if (kind == DirKind::EXISTING) {
        // Its shape-file names become paths in the project directory.
        std::string sec = path_join(dir, "FILE00.SEC");
        if (std::string bad = bad_shape_file_name(sec); !bad.empty()) {
            report_bad_shape_file_name("openproj", resolve_ci(sec), bad);
            return fail_open(tmp);
        }
    }
    if (!marked && !keep_unchecked_backup(dir, tmp, name))
        return fail_open(tmp);
    clear_undo_dir(tmp);
    if (kind == DirKind::NEW_EMPTY && !restored)
        remove_files(dir);

    bool is_new = kind == DirKind::NEW_EMPTY || kind == DirKind::NEVER_SAVED;
    st.project_new = is_new;
    if (is_new) {
        // Open Project then shows the new project's Section Defaults.
        open_secdflts_after_open() = 1;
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
        // Every store is read whole or the project is not opened: a part
        // of a file taken for the whole would be saved over the rest.
        unsigned failures = file_read_failures();
        bool read = readin_inf(1, -1) != 0;
        if (read) {
            project_set_dpsqr();
            project_objects_load(1, project_file_path("OBJECTS.OBI").c_str());
            readin_sec(1, -1);
            readin_dimnote(1, -1);
        }
        if (file_read_failures() != failures) {
            std::string path = last_read_failure_path();
            std::string text = "ERROR(openproj): " + (path.empty() ? dir : path) +
                               " could not be read. The project was not opened and was left as it is.";
            show_message(text.c_str());
            read = false;
        }
        if (!read) {
            free_project();
            return fail_open(tmp);
        }
        int changed = validate_coverage();
        project_helplines_read(window, 1, -1);
        // Built once: the plan view draws these planes at its next redraw
        // (its display list predates them).
        f.planes_dirty = 1;
        run_coverage_rebuild(6);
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
    project_reset_refpoint();
    refresh_shell(1);
    return 1;
}

int closeproj(HWND, int mode)
{
    hide_worldmap();
    int result = 1;
    if (project_flags().project_open) {
        // The keys of the close go into SETTINGS.G80 together, or none.
        // (A project whose folder is gone has nowhere to keep them.)
        std::string keys_failure;
        {
            const int failures = file_failure_count();
            ProjsettingsGroup keys;
            save_project_time();
            project_write_dxfsettings();
            project_write_plansettings();
            if (!keys.commit() && dir_exists(project_dir_path())) {
                keys_failure = failure_reason(failures);
                if (keys_failure.empty())
                    keys_failure = "unknown error";
            }
        }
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
        if (save) {
            // The save writes the keys too: its own message covers them.
            keys_failure.clear();
            const int failures = file_failure_count();
            bool saved = false, kept = false;
            std::string reason;
            {
                HeldMessages held;
                saved = project_checkpoint(0) == 1;
                if (!saved) {
                    reason = failure_reason(failures, &held);
                    // The changes are not lost: a snapshot of them stays in
                    // the undo directory and is offered when the project
                    // opens again.
                    kept = project_checkpoint(-1) == 1;
                }
            }
            if (!saved) {
                keep_snapshots = true;
                std::string because = reason.empty() ? std::string() : " (" + reason + ")";
                std::string text = kept ? "ERROR(closeproj): The project could not be saved" + because +
                                              ". Its changes are kept in the Auto Backup files and will be offered "
                                              "for restoring when the project is opened again."
                                        : "ERROR(closeproj): The project could not be saved" + because +
                                              ", and its changes could not be kept in the Auto Backup files "
                                              "either: they are lost. Its files were left as they were.";
                show_message(text.c_str());
                result = 0;
            }
        }
        if (!keys_failure.empty()) {
            std::string text = "ERROR(closeproj): The project time and the plan image and DXF image settings could "
                               "not be saved (" + keys_failure +
                               "). The project keeps its settings as they were before.";
            show_message(text.c_str());
        }
        // Gone for good before the journal of the save is dropped: until
        // then a crash finds the journal, and the next opening drops the
        // snapshots taken before the save.
        if (!keep_snapshots)
            remove_undo_dir(project_tmp_path());
        // The files of the last saves are made durable and their journal
        // dropped (where that fails, the journal still stands for them).
        settle_saved_dir(project_dir_path());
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
    // The new project is the old one as it is on disk (reports left out)
    // with the open project's state saved over it, written all or nothing:
    // after a failure the target holds what it held before. The old
    // project's directory is never written.
    const int failures = file_failure_count();
    bool saved = false;
    std::string reason;
    {
        // The copy's and the stores' own reports are held: one message.
        HeldMessages held;
        saved = save_project_as(source_dir, target_dir);
        if (!saved)
            reason = failure_reason(failures, &held);
    }
    if (!saved) {
        project_changed();
        std::string text = "ERROR(saveasproj_cmd): The project could not be saved under the new name" +
                           (reason.empty() ? std::string() : " (" + reason + ")") + ". " + target_dir +
                           " holds what it held before; the open project is unchanged.";
        show_message(text.c_str());
        return;
    }
    // The overwritten project's own auto backup (left by an unclean end)
    // would otherwise be offered for restoring over the copy just saved. It
    // goes for good while the copy's journal is still there: a crash before
    // then finds the journal, and the opening drops what the copy replaced.
    if (overwrite && dir_exists(target + ".TMP"))
        remove_undo_dir(target + ".TMP");
    settle_saved_dir(target_dir);
    // The old project closes without writing anything.
    hide_worldmap();
    remove_undo_dir(project_tmp_path());
    free_project();
    project_free_dxf();
    project_close_planimage();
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
        project_free_dxf();
        project_close_planimage();
        closeproj(window, CLOSE_DISCARD);
        d.project_name.clear();
        set_maintitle();
        planview_clear();
    }
    delete_project_dir(s.chosen_dir, to_upper(s.chosen_name));
    remove_recent_project(target);
    std::string tmp = target + ".TMP";
    if (dir_exists(tmp))
        remove_dir_with_files(tmp);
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
    // A conversion that a crash interrupted is completed before the
    // project is judged LE: its files are not converted a second time.
    if (dir_exists(chosen_dir_path) &&
        recover_project_dir(chosen_dir_path, chosen_target() + ".TMP") == Recovery::Failed) {
        report_unreadable(chosen_dir_path);
        return;
    }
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
    project_free_dxf();
    project_close_planimage();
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
    project_free_dxf();
    project_close_planimage();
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
    project_reset_refpoint();
}
