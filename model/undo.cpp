#include "model/undo.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "model/annotation_hooks.h"
#include "model/dimen.h"
#include "model/dirs.h"
#include "model/message.h"
#include "model/points.h"
#include "model/project.h"
#include "model/dxfproject_hooks.h"
#include "model/planimage_hooks.h"
#include "model/shellhooks.h"
#include "model/recfile.h"
#include "model/savetx.h"
#include "model/secinfo.h"
#include "model/sections.h"
#include "model/planview_hooks.h"
#include "model/storehooks.h"
#include "platform/paths.h"
#include "platform/resource.h"

namespace {

UNDO_ENTRY& entry(int i) { return undo_list().entries[static_cast<std::size_t>(i)]; }

std::string command_label(int id)
{
    if (id != -1) {
        char text[UNDO_LABEL_SIZE] = {};
        if (LoadStringA(nullptr, static_cast<UINT>(id + 20000), text, UNDO_LABEL_SIZE) > 0)
            return text;
    }
    return "ERROR";
}

// What the project's files held when it was opened or last saved, by
// upper-case name: the base every snapshot records, which tells at the next
// opening whether a save came after it. A file is read when a snapshot
// first needs it; a save puts in what it wrote.
struct SavedProjectFiles {
    std::string dir;
    std::map<std::string, SaveFileSum> sums;
    // The snapshot names the last base was worked out for and that base,
    // while the sums it took stand (every name it left out was none of
    // the project files'): a snapshot of the same files in another slot
    // (their names differ in the slot digit alone) is taken on the same.
    std::vector<std::string> based_names;
    std::vector<std::pair<std::string, SaveFileSum>> base;
    bool base_known = false;
};

SavedProjectFiles& saved_project_files()
{
    static SavedProjectFiles files;
    if (files.dir != project_dir_path()) {
        files = SavedProjectFiles{};
        files.dir = project_dir_path();
    }
    return files;
}

// Whether two snapshot names stand for the same project file: the same
// but for their last character, the slot digit (snapshot_project_name).
bool same_but_slot_digit(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && !a.empty() && a.compare(0, a.size() - 1, b, 0, b.size() - 1) == 0;
}

// The saved files the snapshot's files stand for, with their sums (a file
// that cannot be read is left out).
std::vector<std::pair<std::string, SaveFileSum>> snapshot_base_of(const std::vector<std::string>& names)
{
    SavedProjectFiles& saved = saved_project_files();
    if (saved.base_known && saved.based_names.size() == names.size() &&
        std::equal(names.begin(), names.end(), saved.based_names.begin(), same_but_slot_digit))
        return saved.base;
    std::vector<std::pair<std::string, SaveFileSum>> base;
    bool all_read = true;
    for (const std::string& name : names) {
        std::string target = snapshot_project_name(name);
        if (target.empty())
            continue;
        std::string key = to_upper(target);
        auto it = saved.sums.find(key);
        if (it == saved.sums.end()) {
            SaveFileSum sum;
            if (!read_save_sum(path_join(saved.dir, target), sum)) {
                all_read = false;
                continue;
            }
            it = saved.sums.emplace(key, sum).first;
        }
        base.emplace_back(target, it->second);
    }
    saved.based_names = names;
    saved.base = base;
    saved.base_known = all_read;
    return base;
}

// Whether a snapshot file is one of the sections' ("FILE00.SE<d>", the
// shape files "<shape>.SH<d>").
bool is_sections_snapshot_name(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || name.size() - dot != 4 ||
        std::toupper(static_cast<unsigned char>(name[dot + 1])) != 'S')
        return false;
    const char second = static_cast<char>(std::toupper(static_cast<unsigned char>(name[dot + 2])));
    return second == 'H' || second == 'E';
}

// A snapshot whose links were left behind and could not be completed
// loses its entry's slot, as one that could not be written.
void settle_snapshot_links()
{
    const int failed = finish_snapshot_links(project_tmp_path());
    if (failed < 0)
        return;
    for (UNDO_ENTRY& e : undo_list().entries)
        if (e.slot == failed)
            e.slot = -1;
    delete_undo_slot(failed);
    show_message("ERROR(project_checkpoint): The state for Undo could not be written; it cannot be undone to.");
}

// Writes every store into the slot; true when the snapshot is complete.
// The slot's mark goes first and comes back last, so a snapshot that was
// not written completely never counts. Files that hold what they held in
// the slot, or in the snapshot before (from_slot), are not written again.
bool write_snapshot(int slot, int from_slot)
{
    SaveTransaction snapshot(project_tmp_path(), SaveTransaction::Kind::Snapshot, snapshot_mark_name(slot));
    snapshot.carry_snapshot(from_slot, slot);
    // The sections' files are read back from what was written
    // (load_snapshot): they are linked or written behind, the sections
    // file (staged after the shape files) last, so that an undo directory
    // left without a mark never holds one before all of them are there.
    snapshot.link_behind(is_sections_snapshot_name);
    bool ok = true;
    {
        ActiveSave active(snapshot);
        ok = project_objects_save(0, slot) == 1 && ok;
        ok = write_sections(0, slot) == 1 && ok;
        ok = write_inflist(0, slot) == 1 && ok;
        ok = project_helplines_write(0, slot) == 1 && ok;
        ok = write_dimnote(0, slot) == 1 && ok;
    }
    if (ok)
        snapshot.set_base(snapshot_base_of(snapshot.staged_names()));
    if (ok && !snapshot.commit()) {
        show_message("ERROR(project_checkpoint): The state for Undo could not be written; it cannot be undone to.");
        return false;
    }
    return ok;
}

// Reads every store from the slot's snapshot; true when all of it was
// read. The roof sections' files the program knows it wrote are taken from
// what it wrote, and a section whose node is exactly what its files give
// keeps its node (an undo or redo reads only the sections that differ).
SECT_READ_KEPT g_last_sections_read;

bool load_snapshot(HWND window, int slot)
{
    const unsigned failures = file_read_failures();
    std::string objects = path_join(project_tmp_path(), "OBJECTS.OB" + std::to_string(slot));
    project_objects_load(1, objects.c_str());
    const std::string tmp = project_tmp_path();
    SECT_READ_KEPT sections;
    // Nothing writes a snapshot while the sections are read.
    KnownSnapshotLookup known_files(tmp, slot);
    const int read = readin_sec(
        0, slot,
        [&](const std::string& path, std::shared_ptr<const std::string>& bytes) {
            // The file's name: the paths are the reader's own, made with
            // the name last.
            const std::size_t sep = path.rfind(PATH_SEP);
            const std::string_view name = std::string_view(path).substr(sep == std::string::npos ? 0 : sep + 1);
            if (auto known = known_files.bytes(name)) {
                bytes = std::move(known);
                return true;
            }
            auto image = std::make_shared<std::string>();
            if (!read_whole_file(path, *image))
                return false;
            bytes = std::move(image);
            return true;
        },
        &sections);
    g_last_sections_read = sections;
    readin_inf(0, slot);
    readin_dimnote(0, slot);
    // The help lines' points are found again with the sections read.
    project_helplines_read(window, 0, slot);
    return read == 1 && file_read_failures() == failures;
}

// The name of the current section as stored ("" when none).
std::string current_section_name()
{
    SECT_NODE* node = current_section();
    return node ? std::string(node->rec.name) : std::string();
}

void make_current_by_name(const std::string& name)
{
    auto& list = sec_list();
    if (list.empty()) {
        set_current_section(nullptr);
        return;
    }
    for (auto& node : list) {
        if (!name.empty() && iequals(node->rec.name, name)) {
            set_current_section(node.get());
            return;
        }
    }
    set_current_section(list.front().get());
}

// Moves to the entry at position + step and reloads its snapshot.
void step_history(HWND window, int step)
{
    UNDO_LIST& u = undo_list();
    double old_scale = project_scale();
    std::string name = current_section_name();
    int slot = entry(u.position + step).slot;
    if (slot >= 0 && !snapshot_complete_known(project_tmp_path(), slot)) {
        show_message("ERROR(undo_fn): The state to go back to could not be read; nothing was changed.");
        return;
    }
    int from_slot = entry(u.position).slot;
    u.position = static_cast<std::int16_t>(u.position + step);
    // From the reading to the redraw nothing writes the sections' lists:
    // each section's stamp is worked out once (the reading gives those of
    // the nodes it read or kept).
    std::optional<SectionListsSteady> steady(std::in_place);
    if (slot >= 0 && !load_snapshot(window, slot)) {
        // Part of it could not be read: the state left comes back.
        show_message("ERROR(undo_fn): The state to go back to could not be read; nothing was changed.");
        u.position = static_cast<std::int16_t>(u.position - step);
        if (from_slot >= 0)
            load_snapshot(window, from_slot);
    }
    make_current_by_name(name);
    prune_namelist();
    project_set_dpsqr();
    set_hilitesection();
    set_current_detail(-1);
    refill_selection_bar();
    update_scrollbars(1, 0);
    // The change made: the roofs whose stored records differ from those
    // their planes were built from are built again, once (the full redraw
    // below finds the planes current). The help lines' points were found
    // again as they were read.
    PROJECT_FLAGS& flags = project_flags();
    flags.project_modified = 1;
    flags.planes_dirty.set_changes_only();
    run_coverage_rebuild(6);
    flags.checkpoint_due = 0;
    redraw_view(1, 1);
    steady.reset();
    project_rescale_dxf(window, old_scale);
    project_rescale_planimage(old_scale);
}

// Saves every store into the project directory, all or nothing; a save
// that failed leaves the project modified and its files as they were.
int save_project()
{
    SaveTransaction save(project_dir_path());
    // The journal stands for the new files until the project is closed
    // (or saved or opened again): a save flushes one file, not every one.
    save.set_lazy(true);
    // Snapshots are compared with what the save wrote.
    save.keep_sums();
    // The stores' own reports are held: a save that failed says so once.
    const int failures = file_failure_count();
    bool ok = false;
    std::string reason;
    {
        HeldMessages held;
        ok = stage_project_save(save) == 1 && save.commit();
        if (!ok)
            reason = failure_reason(failures, &held);
    }
    // The snapshots from here on are taken on what the save wrote (also
    // when its journal is left to complete it).
    for (const auto& [name, sum] : save.committed_sums())
        saved_project_files().sums[name] = sum;
    saved_project_files().base_known = false;
    PROJECT_FLAGS& f = project_flags();
    f.checkpoint_due = 0;
    if (!ok) {
        std::string because = reason.empty() ? std::string() : " Reason: " + reason;
        if (save.pending())
            show_message(("ERROR(project_checkpoint): The project could not be saved completely; the save is "
                          "completed when the project is saved or opened again." + because)
                             .c_str());
        else
            show_message(("ERROR(project_checkpoint): The project could not be saved; its files were left as they "
                          "were." + because)
                             .c_str());
        return 0;
    }
    f.project_modified = 0;
    project_state().project_new = false;
    return 1;
}

}  // namespace

int stage_project_save(SaveTransaction& save)
{
    ActiveSave active(save);
    save_project_time();
    project_write_dxfsettings();
    project_write_plansettings();
    bool ok = true;
    ok = project_objects_save(1, -1) == 1 && ok;
    ok = project_helplines_write(1, -1) == 1 && ok;
    ok = write_dimnote(1, -1) == 1 && ok;
    ok = write_sections(1, -1) == 1 && ok;
    ok = write_inflist(1, -1) == 1 && ok;
    return ok && !save.failed() ? 1 : 0;
}

void note_saved_file_sum(const std::string& name, const SaveFileSum& sum)
{
    SavedProjectFiles& saved = saved_project_files();
    saved.sums[to_upper(name)] = sum;
    saved.base_known = false;
}

UNDO_LIST& undo_list()
{
    static UNDO_LIST list;
    return list;
}

void reset_undo_list()
{
    undo_list() = UNDO_LIST{};
    saved_project_files() = SavedProjectFiles{};
    forget_snapshot_files(project_tmp_path(), -1);
    forget_section_files();
}

std::string snapshot_project_name(const std::string& snapshot_name)
{
    std::size_t dot = snapshot_name.rfind('.');
    if (dot == std::string::npos || snapshot_name.size() - dot != 4)
        return {};
    char first = static_cast<char>(std::toupper(static_cast<unsigned char>(snapshot_name[dot + 1])));
    char second = static_cast<char>(std::toupper(static_cast<unsigned char>(snapshot_name[dot + 2])));
    char last = 0;
    switch (first) {
    case 'D':
    case 'H': last = 'T'; break;
    case 'I': last = second == 'F' ? 'O' : 'F'; break;
    case 'C':
    case 'O':
    case 'V': last = 'I'; break;
    case 'S': last = second == 'E' ? 'C' : 'P'; break;
    default: return {};
    }
    std::string name = snapshot_name;
    name.back() = last;
    return name;
}

void delete_undo_slot(int slot)
{
    // The mark goes last: cut short, the slot keeps a mark its files no
    // longer match, never files without one (which an earlier version's
    // Auto Backup would look like).
    forget_snapshot_files(project_tmp_path(), slot);
    project_objects_delete_undofile(slot);
    delete_sect_snapshot(slot);
    delete_inf_snapshot(slot);
    delete_dimen_snapshot(slot);
    project_helplines_delete(slot);
    remove_snapshot_mark(project_tmp_path(), slot);
}

int get_undo_num()
{
    const UNDO_LIST& u = undo_list();
    std::array<bool, UNDO_SLOTS> used{};
    for (int i = 0; i < u.position && i < UNDO_SLOTS; ++i)
        if (entry(i).slot >= 0 && entry(i).slot < UNDO_SLOTS)
            used[static_cast<std::size_t>(entry(i).slot)] = true;
    for (int slot = 0; slot < UNDO_SLOTS; ++slot)
        if (!used[static_cast<std::size_t>(slot)])
            return slot;
    show_stringmsg(MSG_INDEX_OUT_OF_BOUNDS, "get_undo_num");
    return -1;
}

int project_checkpoint(int id)
{
    settle_snapshot_links();
    if (id == 0)
        return save_project();
    UNDO_LIST& u = undo_list();
    // The slots of the entries that go. The one the new snapshot takes
    // keeps the files it knows until the snapshot has written over them.
    std::vector<int> dropped;
    if (u.position >= UNDO_SLOTS - 1) {
        // Full: the oldest entry goes with its files.
        if (entry(0).slot >= 0)
            dropped.push_back(entry(0).slot);
        for (int i = 1; i < UNDO_SLOTS; ++i)
            entry(i - 1) = entry(i);
        entry(UNDO_SLOTS - 1) = UNDO_ENTRY{};
        u.position = UNDO_SLOTS - 2;
    }
    ++u.position;
    // Commands had been undone: the redo history goes with its files.
    for (int i = u.position; i <= u.top && i < UNDO_SLOTS; ++i) {
        if (entry(i).slot >= 0)
            dropped.push_back(entry(i).slot);
        entry(i) = UNDO_ENTRY{};
    }
    u.top = u.position;
    entry(u.position).slot = -1;
    int slot = get_undo_num();
    for (int d : dropped)
        if (d != slot || !snapshot_files_known(project_tmp_path(), d))
            delete_undo_slot(d);
    if (slot < 0) {
        project_flags().checkpoint_due = 0;
        return 0;
    }
    entry(u.position).label = command_label(id);
    project_flags().checkpoint_due = 0;
    const int failures = file_failure_count();
    bool written = false;
    std::string reason;
    {
        // The stores' own reports are held: one message says what was lost.
        HeldMessages held;
        written = write_snapshot(slot, u.position >= 1 ? entry(u.position - 1).slot : -1);
        if (!written)
            reason = failure_reason(failures, &held);
    }
    if (!written) {
        // An entry without a snapshot: undoing to it reloads nothing.
        delete_undo_slot(slot);
        std::string text = "ERROR(project_checkpoint): The Auto Backup of the project could not be written (" +
                           (reason.empty() ? std::string("unknown error") : reason) +
                           "): this state of the project cannot be restored by Undo or after a crash. The "
                           "project's own files were not changed.";
        show_message(text.c_str());
        return 0;
    }
    entry(u.position).slot = static_cast<std::int16_t>(slot);
    return 1;
}

void undo_fn(HWND main_window)
{
    if (undo_list().position < 1)
        return;
    step_history(main_window, -1);
}

void redo_fn(HWND main_window)
{
    const UNDO_LIST& u = undo_list();
    if (u.position >= u.top)
        return;
    step_history(main_window, 1);
}

SECT_READ_KEPT last_undo_sections_read() { return g_last_sections_read; }

std::string undo_label()
{
    const UNDO_LIST& u = undo_list();
    return u.position >= 1 ? entry(u.position).label : std::string();
}

std::string redo_label()
{
    const UNDO_LIST& u = undo_list();
    return u.position < u.top ? entry(u.position + 1).label : std::string();
}
