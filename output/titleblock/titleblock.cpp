/*
 * Keeps the title block editor's working list of borders and headers, a copy of it as last read or
 * saved, and a chain of whole-list snapshots for undo. tbe_begin fills the list from the files,
 * then takes the base snapshot and the saved copy. The functions that add or remove nodes push no
 * snapshot themselves, so tbe_undo_push has to follow a finished change. tbe_save writes borders
 * and headers as one save and starts the chain afresh, and tbe_end closes the run.
 */
#include "output/titleblock/titleblock.h"

#include <algorithm>
#include <cstring>
#include <deque>

#include "materials/matfile.h"
#include "model/message.h"
#include "model/recfile.h"
#include "model/savetx.h"
#include "model/settings.h"
#include "output/titleblock/tbedialogs.h"
#include "platform/paths.h"

namespace {

struct TBE_UNDO {
    int command_id = -1;
    TBE_LIST list;
};
// current indexes the snapshot that the working list was last pushed as or restored from; later
// entries are what redo can reach. It means nothing while states is empty.
struct UNDO_CHAIN {
    std::deque<TBE_UNDO> states;  // oldest first
    std::size_t current = 0;
};
UNDO_CHAIN& chain()
{
    static UNDO_CHAIN c;
    return c;
}

// Zeroes the whole field and copies at most size - 1 characters, so the text ends in a null and no
// old bytes stay behind it. size must be at least 1.
void set_text(char* dest, std::size_t size, const char* text)
{
    std::memset(dest, 0, size);
    std::strncpy(dest, text, size - 1);
}

// A snapshot carries the selection and drag flags of the moment it was taken, so they are cleared
// after the copy. References to nodes taken before this call must not be used after it.
void replace_list(const TBE_LIST& from)
{
    tbe_list() = from;
    tbe_clear_flags();
}

// The list as it was read or last saved.
TBE_LIST& saved_list()
{
    static TBE_LIST list;
    return list;
}

// The same border or header, as its files hold it (selections aside).
bool same_item(const TBE_NODE& a, const TBE_NODE& b)
{
    if (a.kind != b.kind)
        return false;
    if (a.kind == TBE_BORDER) {
        // Comparing the packed bytes keeps padding inside the structs from making equal records
        // look different.
        unsigned char x[BORDER_REC_SIZE], y[BORDER_REC_SIZE];
        pack_border_rec(a.border, x);
        pack_border_rec(b.border, y);
        return a.plot_size == b.plot_size && std::memcmp(x, y, sizeof x) == 0;
    }
    unsigned char x[HDR_REC_SIZE], y[HDR_REC_SIZE];
    pack_hdr_rec(a.header, x);
    pack_hdr_rec(b.header, y);
    return a.special == b.special && std::memcmp(x, y, sizeof x) == 0;
}

}  // namespace

TBE_LIST& tbe_list()
{
    static TBE_LIST list;
    return list;
}

TBE_SETTINGS& tbe_settings()
{
    static TBE_SETTINGS s;
    return s;
}

// The defaults come from a freshly built TBE_SETTINGS, so they are kept in the struct alone.
void tbe_read_settings()
{
    TBE_SETTINGS& s = tbe_settings();
    const TBE_SETTINGS d;
    ini_get_int(INI_SECTION, "tbe_plotsize", d.tbe_plotsize, s.tbe_plotsize);
    ini_get_int(INI_SECTION, "tbe_snapvalue", d.tbe_snapvalue, s.tbe_snapvalue);
    ini_get_int(INI_SECTION, "tbe_handlesize", d.tbe_handlesize, s.tbe_handlesize);
    ini_get_int(INI_SECTION, "tbe_ortho", d.tbe_ortho, s.tbe_ortho);
    ini_get_int(INI_SECTION, "tbe_attach", d.tbe_attach, s.tbe_attach);
}

void tbe_write_settings()
{
    const TBE_SETTINGS& s = tbe_settings();
    ini_put_int(INI_SECTION, "tbe_plotsize", s.tbe_plotsize);
    ini_put_int(INI_SECTION, "tbe_snapvalue", s.tbe_snapvalue);
    ini_put_int(INI_SECTION, "tbe_handlesize", s.tbe_handlesize);
    ini_put_int(INI_SECTION, "tbe_ortho", s.tbe_ortho);
    ini_put_int(INI_SECTION, "tbe_attach", s.tbe_attach);
}

// Appends to the list without clearing it, so a caller that wants a fresh load frees the list
// first, as tbe_begin does.
void tbe_info_read_borders()
{
    for (int size = 0; size < 5; ++size)
        for (const BORDER_REC& r : read_border_file(size))
            tbe_list_add(TBE_BORDER, size, &r, nullptr);
}

void tbe_info_read_headers()
{
    if (h_opn(1) < 0)
        return;
    if (h_count() == -1)
        h_crt_defaults();
    HDR_REC rec;
    int n = 0;
    // The special kind comes from the position alone: records 0 to 3 become kinds 1 to 4 (record 0
    // is TBE_CUTLIST), and record 4 onward is ordinary.
    for (int got = h_first_rec(rec); got == 1; got = h_next_rec(rec), ++n)
        tbe_list_add(TBE_HEADER, n < 4 ? n + 1 : 0, nullptr, &rec);
    h_cls();
}

int tbe_write_borders()
{
    // Each border file is written whole under a temporary name and then
    // takes the old one's place: a kill or a full disk leaves every file
    // as it was or as it is now, never emptied. The first failure is
    // reported and ends the writing (one message).
    for (int size = 0; size < 5; ++size) {
        bool written = matfile::rewrite_file(
            border_file_path(size), "BDR", false,
            [size](int handle) {
                // Record numbers restart at 0 in each file and count this size's nodes only, so
                // the borders keep their list order and close up over removed ones.
                int i = 0;
                for (const TBE_NODE& node : tbe_list()) {
                    if (node.kind != TBE_BORDER || node.plot_size != size)
                        continue;
                    unsigned char buf[BORDER_REC_SIZE];
                    pack_border_rec(node.border, buf);
                    if (put_file_rec(handle, i++, BORDER_REC_SIZE, 0, buf) != BORDER_REC_SIZE)
                        return false;
                }
                return true;
            },
            matfile::RewriteMessages{matfile::MsgStyle::StringTable, "tbe_write_borders", "tbe_write_borders"});
        if (!written)
            return 0;
    }
    return 1;
}

int tbe_write_headers()
{
    // DEFMULT.HDR is written anew whole: the old file stays until every
    // record is written (h_cls reports a failure).
    if (h_opn_rewrite(1) < 0)
        return 0;
    int ok = 1;
    if (h_count() == -1)
        ok = h_crt_defaults();
    int written = 0;
    unsigned char buf[HDR_REC_SIZE];
    // Records go out in list order and special is not packed with them. The next read works it out
    // from the position again, so the four special headers must stay the first four header nodes.
    for (TBE_NODE& node : tbe_list()) {
        if (!ok)
            break;
        if (node.kind != TBE_HEADER)
            continue;
        node.header.index = static_cast<std::int16_t>(written);
        pack_hdr_rec(node.header, buf);
        ok = h_put_rec(written, buf);
        ++written;
    }
    // Headers removed in the editor stay as stale records.
    if (ok && !h_stale_after(written))
        ok = 0;
    if (!ok)
        h_write_failed();
    // h_cls stands first so that the file is closed even when ok is already 0.
    return h_cls() == 0 && ok;
}

// kind decides whether size_or_special is a plot size or a TBE_SPECIAL. A null record leaves the
// node's default one. The returned reference stays good while other nodes come and go, since a
// std::list does not move its nodes.
TBE_NODE& tbe_list_add(int kind, int size_or_special, const BORDER_REC* border, const HDR_REC* header)
{
    TBE_NODE node;
    node.kind = kind;
    if (kind == TBE_BORDER) {
        node.plot_size = size_or_special;
        if (border)
            node.border = *border;
    } else {
        node.special = size_or_special;
        if (header)
            node.header = *header;
    }
    tbe_list().push_back(node);
    return tbe_list().back();
}

void tbe_list_remove(const TBE_NODE& node)
{
    // Matches by address, so node must be a reference into the list itself; a copy removes
    // nothing. The reference is dead afterwards.
    tbe_list().remove_if([&](const TBE_NODE& n) { return &n == &node; });
}

TBE_LIST tbe_list_copy() { return tbe_list(); }

void tbe_list_free() { tbe_list().clear(); }

void tbe_clear_flags()
{
    for (TBE_NODE& n : tbe_list()) {
        n.selection = 0;
        n.drag = 0;
    }
}

TBE_NODE& tbe_add_border(double x1, double y1, double x2, double y2)
{
    BORDER_REC r;
    r.x1 = static_cast<std::int32_t>(x1);
    r.y1 = static_cast<std::int32_t>(y1);
    r.x2 = static_cast<std::int32_t>(x2);
    r.y2 = static_cast<std::int32_t>(y2);
    return tbe_list_add(TBE_BORDER, tbe_settings().tbe_plotsize, &r, nullptr);
}

// Builds the full record first and lets the properties sheet edit it, so a cancelled header never
// enters the list.
int tbe_add_header(double x, double y)
{
    HDR_REC r;
    r.state = HDR_LIVE;
    set_text(r.name, sizeof r.name, "New Header");
    for (std::size_t i = 0; i < 5; ++i) {
        r.show_name[i] = 'Y';
        set_hdrflag(&r.show_value[i], 1);
        r.angle[i] = 0;
        r.text_size[i] = 9;
        set_text(r.font[i].data(), r.font[i].size(), "Courier New");
    }
    int size = tbe_settings().tbe_plotsize;
    // Only the current plot size gets a position. The range test keeps a plot size read from the
    // settings from indexing outside the five entries.
    if (size >= 0 && size < 5) {
        std::size_t k = static_cast<std::size_t>(size);
        r.name_x[k] = static_cast<std::int32_t>(x);
        r.name_y[k] = static_cast<std::int32_t>(y);
        r.value_x[k] = static_cast<std::int32_t>(x);
        // Sheet y grows downward, so the value starts 500 units below its name: a click at y 3000
        // puts the name at 3000 and the value at 3500.
        r.value_y[k] = static_cast<std::int32_t>(y) + 500;
    }
    if (tbe_header_properties(r, TBE_ORDINARY, 0) != 0)
        return 0;
    tbe_list_add(TBE_HEADER, TBE_ORDINARY, nullptr, &r);
    return 1;
}

int tbe_get_headerrec(int n, HDR_REC& rec)
{
    // i steps on header nodes only, so n counts headers and passes over borders. When none
    // matches, rec is left as it was.
    int i = 0;
    for (const TBE_NODE& node : tbe_list())
        if (node.kind == TBE_HEADER && i++ == n) {
            rec = node.header;
            return 1;
        }
    return 0;
}

void tbe_free_headers()
{
    tbe_list().remove_if([](const TBE_NODE& n) { return n.kind == TBE_HEADER; });
}

void tbe_add_headerrec(int n, const HDR_REC& rec) { tbe_list_add(TBE_HEADER, n >= 0 && n < 4 ? n + 1 : 0, nullptr, &rec); }

// Call it after the change: a snapshot holds the state that the command produced, not the one
// before it.
void tbe_undo_push(int command_id)
{
    UNDO_CHAIN& c = chain();
    // A new change drops the states that redo could reach. With five states and current at 2,
    // states 3 and 4 go and the new one becomes state 3.
    if (!c.states.empty())
        c.states.erase(c.states.begin() + static_cast<std::ptrdiff_t>(c.current) + 1, c.states.end());
    c.states.push_back(TBE_UNDO{command_id, tbe_list_copy()});
    // Past ten states the oldest falls off the front, so at most nine steps back are possible.
    while (c.states.size() > static_cast<std::size_t>(TBE_UNDO_LIMIT))
        c.states.pop_front();
    c.current = c.states.size() - 1;
}

void tbe_undo()
{
    UNDO_CHAIN& c = chain();
    if (!c.states.empty() && c.current > 0) {
        --c.current;
        replace_list(c.states[c.current].list);
    }
    tbe_clear_flags();
}

void tbe_redo()
{
    UNDO_CHAIN& c = chain();
    if (c.current + 1 < c.states.size()) {
        ++c.current;
        replace_list(c.states[c.current].list);
    }
    tbe_clear_flags();
}

// The undo name is that of the command which led to the current state, the redo name that of the
// next one. On the base state undo_name reads "(Unknown)", so can_undo must be looked at first.
TBE_UNDO_LABELS tbe_undo_labels()
{
    const UNDO_CHAIN& c = chain();
    TBE_UNDO_LABELS l;
    if (c.states.empty())
        return l;
    l.can_undo = c.current > 0;
    l.undo_name = tbe_command_name(c.states[c.current].command_id);
    l.can_redo = c.current + 1 < c.states.size();
    if (l.can_redo)
        l.redo_name = tbe_command_name(c.states[c.current + 1].command_id);
    return l;
}

void tbe_undo_free()
{
    chain().states.clear();
    chain().current = 0;
}

const char* tbe_command_name(int command_id)
{
    switch (command_id) {
    case 500: return "Add Border";
    case 501: return "Border Properties";
    case 502: return "Remove Borders";
    case 503: return "Add Header";
    case 504: return "Header Properties";
    case 505: return "Align Headers";
    case 506: return "Move";
    case 508: return "Setup Default Header Layout";
    default: return "(Unknown)";
    }
}

void tbe_begin()
{
    tbe_read_settings();
    tbe_list_free();
    tbe_info_read_borders();
    tbe_info_read_headers();
    tbe_undo_free();
    // The base state has no command, hence -1. It must be in the chain before the first edit, or
    // that edit could not be undone.
    tbe_undo_push(-1);
    saved_list() = tbe_list();
}

int tbe_save()
{
    // The five border files and DEFMULT.HDR are one save: after a failure,
    // or a crash at any moment, the next start finds them all as they were
    // or all as the editor left them. The first failure ends the writing,
    // and one message says what was not saved and why.
    const std::string dir = path_dir(border_file_path(0));
    // The && keeps the headers from being tried once a border file has failed.
    const FilesSaved result = save_files_together(dir, [] { return tbe_write_borders() && tbe_write_headers(); });
    if (!result.saved) {
        const std::string files = "the border files A.BDR to E.BDR and the header layout DEFMULT.HDR in " + dir;
        const std::string text =
            result.pending ? "The title block could not be saved completely (" + result.reason + "): " + files +
                                 " are completed the next time they are read."
                           : "The title block could not be saved (" + result.reason + "): " + files +
                                 " were left as they were. The editor stays open with your changes.";
        show_message(text.c_str());
        return 0;
    }
    // Undo cannot go back past a save: the chain restarts with the saved list as its base.
    tbe_undo_free();
    tbe_undo_push(-1);
    saved_list() = tbe_list();
    return 1;
}

bool tbe_changed()
{
    const TBE_LIST& saved = saved_list();
    const TBE_LIST& now = tbe_list();
    // The four-iterator form also compares lengths, so added or removed nodes count. Order counts
    // too: the same items in another order are a change.
    return !std::equal(now.begin(), now.end(), saved.begin(), saved.end(), same_item);
}

int tbe_end(int ok)
{
    // A list that could not be saved stays, for its editor to go on with.
    if (ok && !tbe_save())
        return 0;
    // Reached without a save when ok is 0. The edits are dropped then, but the settings are still
    // written.
    tbe_list_free();
    saved_list().clear();
    tbe_write_settings();
    tbe_undo_free();
    return 1;
}
