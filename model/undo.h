#pragma once
// The undo history: after every command that changed the project, every
// store is written into one of ten snapshot slots of the project's .TMP
// directory and an entry labelled with the command's name is pushed. The
// list holds a base state and at most nine undoable commands.
#include <array>
#include <cstdint>
#include <string>

#include "platform/win32.h"

class SaveTransaction;
struct SECT_READ_KEPT;
struct SaveFileSum;

inline constexpr int UNDO_SLOTS = 10;
inline constexpr int UNDO_LABEL_SIZE = 80;  // label and its terminator

struct UNDO_ENTRY {
    std::int16_t slot = -1;  // snapshot slot 0..9, -1 none
    std::string label;       // at most 79 characters
};

struct UNDO_LIST {
    std::array<UNDO_ENTRY, UNDO_SLOTS> entries;
    // The entry matching the project's current state, and the last entry
    // Redo can reach; -1 when the history is empty.
    std::int16_t position = -1;
    std::int16_t top = -1;
};

UNDO_LIST& undo_list();
// Every entry without slot or label, position and top -1.
void reset_undo_list();

// id 0 saves the project, all or nothing (1 when every store was written).
// Any other id takes a checkpoint: -1 a base state, else the command id
// whose string-table text id + 20000 labels the entry ("ERROR" when none);
// 0 when its snapshot could not be written completely (the entry then has
// none).
int project_checkpoint(int id);
// Writes the project settings saved with the project and every store into
// save, a save of the project directory (project_dir_path()) that the
// caller commits; 1 when every store was staged.
int stage_project_save(SaveTransaction& save);
// What a project file holds, read while a snapshot is written (a section's
// snapshot file starts from the project's own): the snapshot's record of
// the saved files it was taken on uses it rather than reading the file again.
void note_saved_file_sum(const std::string& name, const SaveFileSum& sum);
// Undo and Redo: reload every store from the neighbouring entry's slot.
void undo_fn(HWND main_window);
void redo_fn(HWND main_window);
// How the sections were taken by the last undo or redo: nodes kept (and of
// those, kept unchanged without comparing them with their files) and read.
SECT_READ_KEPT last_undo_sections_read();
// The lowest slot no entry below the position uses; -1 after message 506
// when all ten are in use.
int get_undo_num();
// Deletes the snapshot files of a slot, store by store.
void delete_undo_slot(int slot);
// The project file a snapshot file stands for: its extension's last
// character, the slot digit, replaced by the project file's ("FILE00.SE3"
// is "FILE00.SEC", "OBJECTS.OB3" is "OBJECTS.OBI"); "" when its extension
// is none of the project files'.
std::string snapshot_project_name(const std::string& snapshot_name);
// "Undo: <label>" / "Redo: <label>" texts of the main window: the labels
// of the entry at the position and of the one above it ("" when none).
std::string undo_label();
std::string redo_label();
