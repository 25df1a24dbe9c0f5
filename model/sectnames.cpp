// Section names: the name rules, unique default names, the name field
// check, and the dialogs that name sections (RoofNameDlg) and choose one
// (RoofListDlg).
#include "model/sectnames.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "model/sections.h"
#include "model/storehooks.h"
#include "model/strhelp.h"
#include "model/winutil.h"
#include "platform/dialog.h"
#include "platform/paths.h"

namespace {

// 20 characters and the terminator, as in SECT_REC::name. The buffers given to make_unique_name,
// get_roofname and get_rooflist_name must hold all 21 bytes.
constexpr int NAME_BYTES = SECT_NAME_LEN + 1;

// What callers and the two dialogs hand each other: a caller sets these before it runs a dialog,
// and OK writes the answer to roofname or rooflist_name for the caller to fetch. rooflist_name
// also goes in, as the parent to preselect or the section whose edge is matched.
struct NameState {
    char roofname[NAME_BYTES] = {};
    char rooflist_name[NAME_BYTES] = {};
    char rooflist_exclude[NAME_BYTES] = {};
    int rooflist_mask = 0;
};
NameState& state()
{
    static NameState s;
    return s;
}

void put_name(char* dest, const char* src)
{
    // Cuts a longer name to 20 characters and always ends it with a terminator; null is stored as
    // an empty name.
    std::snprintf(dest, NAME_BYTES, "%s", src ? src : "");
}

std::string trimmed(std::string text)
{
    trim_blanks(text, 1);
    return text;
}

// A section name as the name rules compare it: trimmed, then cut to 20.
std::string stored_name(const SECT_REC& rec)
{
    // strnlen stops at the end of the 21-byte field, so a stored name without a terminator is not
    // read past it; the cut below then brings 21 characters down to 20.
    std::string name = trimmed(std::string(rec.name, strnlen(rec.name, sizeof rec.name)));
    if (name.size() > static_cast<std::size_t>(SECT_NAME_LEN))
        name.resize(SECT_NAME_LEN);
    return name;
}

bool is_free(const std::string& name) { return check_uniquename(name.c_str(), 0) == 1; }

// Reads an edit control as a name: at most 20 characters, trimmed.
std::string read_name(HWND dialog, int id)
{
    char buffer[NAME_BYTES] = {};
    GetDlgItemTextA(dialog, id, buffer, NAME_BYTES);
    return trimmed(buffer);
}

}  // namespace

// ---- Names ------------------------------------------------------------------------

SECT_NODE* sect_node_named(const char* name)
{
    // Both sides are trimmed and case is ignored; the first match in list order wins, and the root
    // can be that match.
    std::string wanted = trimmed(name ? name : "");
    for (auto& n : sec_list())
        if (iequals(trimmed(n->rec.name), wanted))
            return n.get();
    return nullptr;
}

SECT_NODE* sect_node_numbered(int number)
{
    // The links of a record hold -1 for none. Without this test the cast below would turn a
    // negative number into a huge index.
    if (number < 0)
        return nullptr;
    // A section's number is mostly its place in the list: looked at first.
    const auto& sections = sec_list();
    if (const auto at = static_cast<std::size_t>(number); at < sections.size() && sections[at]->rec.number == number)
        return sections[at].get();
    // Reached when the section stands at another place than its number, or is not in the list at
    // all.
    for (auto& n : sections)
        if (n->rec.number == number)
            return n.get();
    return nullptr;
}

int sect_name_exists(const char* name)
{
    // The wanted name is compared as given, while the stored names are trimmed and cut, so blanks
    // around it keep it from matching.
    std::string wanted = name ? name : "";
    for (auto& n : sec_list())
        if (iequals(stored_name(n->rec), wanted))
            return 1;
    return 0;
}

// Takes the first free name, trying the base with 1 to 999 appended, then A to Z, AA to ZZ and AAA
// to ZZZ. With an empty base it starts at the letters. Returns 1 for a free name; 0 means all were
// taken and out holds a fixed name that was not checked.
int make_unique_name(char* out, const char* base)
{
    std::string b = base ? base : "";
    // Writes out only when the candidate is free, so a refused name leaves it untouched.
    auto take = [&](const std::string& name) {
        if (!is_free(name))
            return false;
        std::snprintf(out, NAME_BYTES, "%s", name.c_str());
        return true;
    };
    if (!b.empty()) {
        struct Range {
            int first, last;
            std::size_t shorter_than;
        };
        // The length bound keeps base and digits within 20 characters. A base of 18 may take one
        // digit (19) or two (20), but is skipped for three; a base of 17 may take all three
        // ranges.
        for (Range r : {Range{1, 9, 20}, Range{10, 99, 19}, Range{100, 999, 18}}) {
            if (b.size() >= r.shorter_than)
                continue;
            for (int i = r.first; i <= r.last; ++i)
                if (take(b + std::to_string(i)))
                    return 1;
        }
    }
    for (char a = 'A'; a <= 'Z'; ++a)
        if (take(std::string(1, a)))
            return 1;
    for (char a = 'A'; a <= 'Z'; ++a)
        for (char c = 'A'; c <= 'Z'; ++c)
            if (take(std::string{a, c}))
                return 1;
    for (char a = 'A'; a <= 'Z'; ++a)
        for (char c = 'A'; c <= 'Z'; ++c)
            for (char d = 'A'; d <= 'Z'; ++d)
                if (take(std::string{a, c, d}))
                    return 1;
    std::snprintf(out, NAME_BYTES, "%s", "KABLOOIE");
    return 0;
}

// Judges the edit's text and shows the result in the dialog; -1 for ok_id or warn_id leaves that
// control out. When renaming, the name held in roofname counts as free, so a section may keep its
// own name: with "MAIN" set, typing "main" gives NAME_FREE. set_roofname must therefore come
// before a rename.
int check_name_field(HWND dialog, int edit_id, int ok_id, int warn_id, int renaming)
{
    std::string name = to_upper(read_name(dialog, edit_id));
    int result = NAME_FREE;
    if (name.empty())
        result = NAME_EMPTY;
    else if (!(renaming == 1 && iequals(name, state().roofname)) && !is_free(name))
        result = NAME_TAKEN;
    if (ok_id != -1)
        EnableWindow(GetDlgItem(dialog, ok_id), result == NAME_FREE);
    if (warn_id != -1)
        SetDlgItemTextA(dialog, warn_id,
                        result == NAME_EMPTY ? "*empty" : result == NAME_TAKEN ? "*already exists" : "");
    return result;
}

void set_roofname(const char* name) { put_name(state().roofname, name); }
void get_roofname(char* name)
{
    // Copies the whole 21 bytes however short the name is.
    if (name)
        std::memcpy(name, state().roofname, NAME_BYTES);
}

// ---- RoofNameDlg ----------------------------------------------------------------------

namespace {
constexpr int RN_LABEL = 99, RN_EDIT = 100, RN_WARNING = 500;
}

INT_PTR RoofNameDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_INITDIALOG: {
        int renaming = lparam == 1 ? 1 : 0;
        // Kept with the dialog because lparam carries the purpose only in WM_INITDIALOG, and the
        // EN_CHANGE handler needs it again.
        SetWindowLongPtrA(dialog, DWLP_USER, renaming);
        center_window(dialog);
        if (renaming) {
            SetWindowTextA(dialog, "Rename Roof Section");
            SetDlgItemTextA(dialog, RN_LABEL, "Roof Section &Name:");
        }
        HWND edit = GetDlgItem(dialog, RN_EDIT);
        // Limits typing to what a section record can hold.
        SendMessageA(edit, EM_LIMITTEXT, SECT_NAME_LEN, 0);
        char name[NAME_BYTES] = {};
        if (renaming)
            get_roofname(name);
        else
            make_unique_name(name, "");
        SetWindowTextA(edit, name);
        SendMessageA(edit, EM_SETSEL, 0, -1);
        SetFocus(edit);
        // Sets the OK button and the warning to match the initial text before the user types.
        check_name_field(dialog, RN_EDIT, IDOK, RN_WARNING, renaming);
        // FALSE keeps the focus set above; TRUE would let the dialog manager choose the control.
        return FALSE;
    }
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case RN_EDIT:
            if (HIWORD(wparam) == EN_CHANGE)
                check_name_field(dialog, RN_EDIT, IDOK, RN_WARNING,
                                 static_cast<int>(GetWindowLongPtrA(dialog, DWLP_USER)));
            return TRUE;
        case IDOK: {
            std::string name = read_name(dialog, RN_EDIT);
            // An empty name ends the dialog with 0 as Cancel does, but also clears roofname, which
            // Cancel leaves as it was. Whether a name is taken is not tested here:
            // check_name_field disables OK for that.
            if (name.empty()) {
                set_roofname("");
                EndDialog(dialog, 0);
                return TRUE;
            }
            set_roofname(to_upper(name).c_str());
            EndDialog(dialog, 1);
            return TRUE;
        }
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

int run_roofname_dlg(HWND owner, int purpose)
{
    return run_dialog_ok("RoofNameDlg", owner, RoofNameDlgProc, purpose);
}

// ---- RoofListDlg ----------------------------------------------------------------------

void set_rooflist_name(const char* name) { put_name(state().rooflist_name, name); }
void get_rooflist_name(char* name)
{
    if (name)
        std::memcpy(name, state().rooflist_name, NAME_BYTES);
}
void set_rooflist_exclude(const char* name) { put_name(state().rooflist_exclude, name); }
void set_rooflist_mask(int mask) { state().rooflist_mask = mask; }

namespace {
struct KindInfo {
    char kind;
    int bit;
    const char* tag;
};
// Each tag must stay four characters long, blank included, because rooflist_entry_name removes
// exactly four.
constexpr std::array<KindInfo, 8> KINDS{{
    {SK_REGULAR, SKM_REGULAR, "[R] "},
    {SK_BARREL, SKM_BARREL, "[B] "},
    {SK_CONE, SKM_CONE, "[O] "},
    {SK_DOME, SKM_DOME, "[M] "},
    {SK_DORMER, SKM_DORMER, "[D] "},
    {SK_CUTOUT, SKM_CUTOUT, "[C] "},
    {SK_INTERIOR, SKM_INTERIOR, "[I] "},
    {SK_BARREL_DORMER, SKM_BARREL_DORMER, "[A] "},
}};

// Null for a kind not in the table; sect_kind_tag and sect_kind_bit turn that into "" and 0, so no
// mask selects such a section.
const KindInfo* kind_info(char kind)
{
    for (const KindInfo& k : KINDS)
        if (k.kind == kind)
            return &k;
    return nullptr;
}

// The name of the head of the chain a section belongs to ("" for none).
std::string chain_head_name(const SECT_REC* rec)
{
    if (!rec)
        return {};
    // s_chain_head changes the record it is given, so it walks on a copy and the store's record
    // stays as it is.
    SECT_REC head = *rec;
    s_chain_head(head);
    return trimmed(head.name);
}

// The parent of a section below a top-level roof (null for a top-level
// section and the root).
const SECT_REC* parent_below_root(int number, SECT_REC& out)
{
    // s_find_parent answers 0 when it found a parent. The result points to out, so it is valid
    // only as long as the caller's record.
    if (s_find_parent(number, out, 1) != 0)
        return nullptr;
    if (!sec_list().empty() && out.number == sec_list().front()->rec.number)
        return nullptr;
    return &out;
}

// Indexed by the purpose, so the order must follow the RL_ values and every value up to
// RL_MATCHEDGE needs a caption.
constexpr const char* CAPTIONS[] = {"Select Parent Section", "Select Reference Section", "Select Associated Section",
                                    "Select Section", "Select Section"};
constexpr int RL_LIST = 100;
}  // namespace

const char* sect_kind_tag(char kind)
{
    const KindInfo* k = kind_info(kind);
    return k ? k->tag : "";
}

int sect_kind_bit(char kind)
{
    const KindInfo* k = kind_info(kind);
    return k ? k->bit : 0;
}

// Builds the list box lines from the store and the state set beforehand. The loops start at 1
// because the root comes first in the list; an unknown purpose gives no lines.
std::vector<std::string> rooflist_entries(int purpose)
{
    std::vector<std::string> out;
    const auto& list = sec_list();
    const NameState& st = state();
    // The dots mark a chain head with further sections connected behind it; rooflist_entry_name
    // takes them off again.
    auto with_dots = [](const SECT_REC& r) {
        std::string e = trimmed(r.name);
        if (r.next_connected != -1)
            e += "...";
        return e;
    };
    switch (purpose) {
    case RL_PARENT:
        for (std::size_t i = 1; i < list.size(); ++i) {
            const SECT_REC& r = list[i]->rec;
            if (is_toplevel_kind(r.kind) && !iequals(trimmed(r.name), trimmed(st.rooflist_exclude)))
                out.push_back(trimmed(r.name));
        }
        break;
    case RL_REFERENCE:
        for (std::size_t i = 1; i < list.size(); ++i)
            out.push_back(trimmed(list[i]->rec.name));
        break;
    case RL_ASSOCIATED: {
        // Only chain heads are offered, and the head of the section's own chain is left out. In a
        // chain A, B, C with B excluded, A goes by name, and B and C because they have a previous
        // member.
        const SECT_NODE* own = sect_node_named(st.rooflist_exclude);
        std::string head = chain_head_name(own ? &own->rec : nullptr);
        // The root is no roof: it heads no chain that anything joins.
        for (std::size_t i = 1; i < list.size(); ++i) {
            const SECT_REC& r = list[i]->rec;
            if (r.kind == SK_REGULAR && r.prev_connected == -1 && !iequals(trimmed(r.name), head))
                out.push_back(with_dots(r));
        }
        break;
    }
    case RL_SECTION:
        for (std::size_t i = 1; i < list.size(); ++i) {
            const SECT_REC& r = list[i]->rec;
            // The mask joins SKM_ bits: 0x21 lists regular sections and cutouts, a cutout HOLE as
            // "[C] HOLE".
            if (sect_kind_bit(r.kind) & st.rooflist_mask)
                out.push_back(sect_kind_tag(r.kind) + trimmed(r.name));
        }
        break;
    case RL_MATCHEDGE: {
        // The chain of the roof that the starting section lies on, "" when it has no parent below
        // the root. Neither that chain's head nor a barrel dormer on any of its roofs is offered.
        std::string head;
        if (const SECT_NODE* from = sect_node_named(st.rooflist_name)) {
            SECT_REC parent;
            head = chain_head_name(parent_below_root(from->rec.number, parent));
        }
        for (std::size_t i = 1; i < list.size(); ++i) {
            const SECT_REC& r = list[i]->rec;
            if ((r.kind == SK_REGULAR || r.kind == SK_BARREL) && r.prev_connected == -1 &&
                !iequals(trimmed(r.name), head)) {
                out.push_back(with_dots(r));
            } else if (r.kind == SK_BARREL_DORMER) {
                // A barrel dormer is judged by its parent's chain, as it is its parent that may
                // belong to the starting roof's chain.
                SECT_REC parent;
                if (!iequals(chain_head_name(parent_below_root(r.number, parent)), head))
                    out.push_back(trimmed(r.name));
            }
        }
        break;
    }
    default:
        break;
    }
    return out;
}

std::string rooflist_entry_name(const std::string& entry)
{
    std::string name = entry;
    strip_ellipsis(name);
    // Takes off the kind tag only when something follows it: "[C] HOLE" becomes "HOLE".
    if (name.size() > 4 && name[0] == '[' && name[2] == ']')
        name.erase(0, 4);
    return name;
}

INT_PTR RoofListDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_INITDIALOG: {
        int purpose = static_cast<int>(lparam);
        center_window(dialog);
        // The range test keeps an unknown purpose from reading outside CAPTIONS.
        if (purpose >= 0 && purpose <= RL_MATCHEDGE)
            SetWindowTextA(dialog, CAPTIONS[purpose]);
        HWND list = GetDlgItem(dialog, RL_LIST);
        for (const std::string& e : rooflist_entries(purpose))
            SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.c_str()));
        LRESULT sel = 0;
        if (purpose == RL_PARENT) {
            // -1 searches from the top of the list. A name that is not found leaves the first line
            // selected, as for the other purposes.
            LRESULT found = SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                         reinterpret_cast<LPARAM>(state().rooflist_name));
            if (found != LB_ERR)
                sel = found;
        }
        SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(sel), 0);
        SetFocus(list);
        // With nothing to choose, the dialog ends at once with 0, the same answer as Cancel.
        if (SendMessageA(list, LB_GETCOUNT, 0, 0) <= 0)
            EndDialog(dialog, 0);
        return FALSE;
    }
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case RL_LIST:
            // A double click goes through the IDOK case, so both ways store the choice alike.
            if (HIWORD(wparam) == LBN_DBLCLK)
                SendMessageA(dialog, WM_COMMAND, IDOK, 0);
            return TRUE;
        case IDOK: {
            HWND list = GetDlgItem(dialog, RL_LIST);
            // Without a usable line the dialog stays open and rooflist_name keeps its value.
            std::string entry = list_item_text(list, static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0)));
            if (entry.empty())
                return TRUE;
            // The bare name is stored, without tag or dots, so that sect_node_named can find the
            // section by it.
            set_rooflist_name(rooflist_entry_name(entry).c_str());
            EndDialog(dialog, 1);
            return TRUE;
        }
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

// The name, exclude and mask setters must be called first, since the list is filled while the
// dialog is being set up.
int run_rooflist_dlg(HWND owner, int purpose)
{
    return run_dialog_ok("RoofListDlg", owner, RoofListDlgProc, purpose);
}

// Uses the same dialog procedure and state as run_rooflist_dlg, but takes no owner window from the
// caller.
int open_rooflist(int purpose) { return run_dialog_over_plan("RoofListDlg", RoofListDlgProc, purpose); }
