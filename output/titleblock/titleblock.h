#pragma once
// The title block editor's model: one list of the sheet borders of every
// size and the default headers (DEFMULT.HDR), loaded when the editor opens,
// written back only when it closes with OK, with an undo chain of the last
// ten states.
#include <list>
#include <string>

#include "model/header.h"
#include "output/borders.h"

enum TBE_KIND : int { TBE_BORDER = 0, TBE_HEADER = 1 };

// What a header is by its place among the first four live records.
enum TBE_SPECIAL : int {
    TBE_ORDINARY = 0,
    TBE_CUTLIST = 1,
    TBE_TOTALAREA = 2,
    TBE_DRAWINGAREA = 3,
    TBE_DETAILMATERIALS = 4,
};

struct TBE_NODE {
    int kind = TBE_BORDER;
    int plot_size = 0;  // a border's size (0 for a header)
    int special = 0;    // a header's TBE_SPECIAL (0 for a border)
    BORDER_REC border;  // borders only
    HDR_REC header;     // headers only
    int selection = 0;  // bit 0 border; bit 1 header name; bit 2 header value
    int drag = 0;       // border: bit 0 first end, 1 second end, 2 the line;
                        // header: bit 0 name, bit 1 value
};
using TBE_LIST = std::list<TBE_NODE>;
TBE_LIST& tbe_list();

// The editor's settings (section "VANTREL").
struct TBE_SETTINGS {
    int tbe_plotsize = 0;
    int tbe_snapvalue = 100;
    int tbe_handlesize = 2;
    int tbe_ortho = 0;
    int tbe_attach = 0;
};
TBE_SETTINGS& tbe_settings();
void tbe_read_settings();
void tbe_write_settings();

// ---- Reading and writing ----
void tbe_info_read_borders();
void tbe_info_read_headers();
// Writes every size's border file, each whole under a temporary name that
// then takes the file's place; 0 after the first file that could not be
// written (reported once; the files before it are new, the rest as they
// were).
int tbe_write_borders();
// Writes the header nodes as records 0, 1, ... of DEFMULT.HDR, marks every
// later live record stale and sets the count word to the number written,
// the file written anew whole (or left as it was); 0 when it cannot be
// opened or written.
int tbe_write_headers();

// ---- The list ----
TBE_NODE& tbe_list_add(int kind, int size_or_special, const BORDER_REC* border, const HDR_REC* header);
void tbe_list_remove(const TBE_NODE& node);
TBE_LIST tbe_list_copy();
void tbe_list_free();
// Clears both flag words of every node.
void tbe_clear_flags();
// A border of the current size between two sheet points (rounded toward
// zero).
TBE_NODE& tbe_add_border(double x1, double y1, double x2, double y2);
// A "New Header" at the sheet point, appended once the user confirms its
// properties; 1 added, 0 not.
int tbe_add_header(double x, double y);
// The n-th header node's record; 0 when there is none.
int tbe_get_headerrec(int n, HDR_REC& rec);
void tbe_free_headers();
// Appends a header; special kind n + 1 for positions 0..3, 0 beyond.
void tbe_add_headerrec(int n, const HDR_REC& rec);

// ---- Undo (at most 10 states) ----
inline constexpr int TBE_UNDO_LIMIT = 10;
void tbe_undo_push(int command_id);
void tbe_undo();
void tbe_redo();
struct TBE_UNDO_LABELS {
    bool can_undo = false;
    std::string undo_name;
    bool can_redo = false;
    std::string redo_name;
};
TBE_UNDO_LABELS tbe_undo_labels();
void tbe_undo_free();
// "Add Border" ... for a command id, "(Unknown)" for others.
const char* tbe_command_name(int command_id);

// ---- One run of the editor around its dialog ----
// Reads the settings, the borders and headers, and takes the base state.
void tbe_begin();
// Writes the borders and the headers and takes the saved list as the new
// base state; 0 after the first that could not be written (reported).
int tbe_save();
// Whether the list differs from the one read or last saved.
bool tbe_changed();
// With ok 1 saves first (tbe_save): a list that could not be saved is kept
// as it is, and 0 returned. Otherwise frees the list and the chain, writes
// the settings and returns 1.
int tbe_end(int ok);
