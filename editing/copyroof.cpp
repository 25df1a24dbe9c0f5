// Copy of a section subtree, plain or mirrored.
#include "editing/copyroof.h"

#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "planview/modes/sectchoose.h"
#include "editing/sectmove.h"
#include "model/message.h"
#include "model/planview_hooks.h"
#include "model/points.h"
#include "model/shellhooks.h"
#include "model/secinfo.h"
#include "model/sectchains.h"
#include "model/sections.h"
#include "model/sectlimit.h"
#include "model/sectnames.h"
#include "model/storehooks.h"
#include "objects/editpoints.h"

namespace {

// Duplicates a section with the children below it and the members of its connection chain,
// reflected about a line if asked. copyroof_fn makes its checks before the first new section
// exists, then walks the chain; copy_subtree recurses through the children, and copy_section makes
// each single copy. They work on the current section, so a source is pushed and made current
// before its copy is made and popped afterwards. copy_number is the link between the calls: it
// enters as the copy of the parent or of the previous sibling and leaves as the copy just made.
constexpr int ALL_KINDS = 0xff;
constexpr int MSG_NEGATIVE_POINT = 601;
// A tree deeper than this is damaged: its copy stops there.
constexpr int MAX_DEPTH = 64;

// The list of the current section in chain order, at most limit points.
std::vector<POINT_REC> read_list(int list, std::size_t limit)
{
    std::vector<POINT_REC> out;
    POINT_REC rec;
    // The limit also ends the walk when the next_id links run in a circle; a record that cannot be
    // read ends it with the points gathered so far.
    for (int id = get_mem_list(list); id != -1 && out.size() < limit; id = rec.next_id) {
        if (get_mem_rec(list, id, rec) == -1)
            break;
        out.push_back(rec);
    }
    return out;
}

void reflect(double& x, double& y, int mirror, const PNT2D& a, const PNT2D& b)
{
    // List markers carry a negative x and must come through a mirror copy unchanged.
    // mirror_stays_positive applies the same x > 0 test, so the check and the copy reflect the
    // same points.
    if (!mirror || x <= 0.0)
        return;
    PNT2D p{x, y, 0};
    mir_pnt(p, a, b);
    x = p.x;
    y = p.y;
}

// Makes a section current, the current one pushed; 0 when there is none.
int push_section(int number)
{
    SECT_NODE* node = sect_node_numbered(number);
    // The node is looked up before the push, so a missing section leaves the stack alone. Callers
    // owe an fd_pop only after a 1.
    if (!node || !fd_push(current_section()))
        return 0;
    set_current_section(node);
    return 1;
}

}  // namespace

void copy_childname(const char* source_parent, const char* source_name, const char* new_parent, char* out)
{
    const std::string parent = source_parent ? source_parent : "";
    const std::string name = source_name ? source_name : "";
    const std::string fresh = new_parent ? new_parent : "";
    // The prefix test ignores case, and an empty parent name keeps the child's whole name as the
    // suffix. A name without the prefix, a result longer than SECT_NAME_LEN or one already taken
    // falls through to make_unique_name.
    if (parent.empty() || strncasecmp(parent.c_str(), name.c_str(), parent.size()) == 0) {
        const std::string candidate = fresh + name.substr(std::min(parent.size(), name.size()));
        if (candidate.size() <= static_cast<std::size_t>(SECT_NAME_LEN) && check_uniquename(candidate.c_str(), 0)) {
            std::memcpy(out, candidate.c_str(), candidate.size() + 1);
            return;
        }
    }
    make_unique_name(out, fresh.c_str());
}

int copy_section(HWND window, int depth, int first_child, int& copy_number, int mirror, const PNT2D& a,
                 const PNT2D& b, int lone)
{
    if (section_limit_reached())
        return 0;
    SECT_NODE* source = current_section();
    if (!source)
        return 0;
    // The record, defaults and point lists are all read before add_named_section, because that
    // call makes the new section current and the list functions then work on the copy.
    const SECT_REC rec = source->rec;
    INF_REC info;
    if (i_get_rec(rec.info_index, info) == -1)
        i_get_rec(0, info);
    const bool round = rec.kind == SK_CONE || rec.kind == SK_DOME;
    const std::vector<POINT_REC> low = read_list(PL_LOWAREA, COPY_LOWAREA_MAX);
    std::vector<POINT_REC> details = read_list(PL_DETAILS, rec.kind == SK_DORMER ? 1 : COPY_DETAILS_MAX);
    if (rec.kind == SK_DORMER && !details.empty()) {
        // A dormer keeps one point there: its y and z become the copy's.
        details[0].x = details[0].y;
        details[0].y = details[0].z;
    }
    std::vector<POINT_REC> outline = read_list(PL_OUTLINE, round ? 3 : COPY_OUTLINE_MAX);
    // A reflection reverses the sense in which three points turn; swapping two of them restores
    // it.
    if (round && mirror && outline.size() == 3)
        std::swap(outline[1], outline[2]);

    // The copy's name: a child's after its new parent, a lone top-level
    // section's asked, a chain member's made from its own.
    char name[SECT_NAME_LEN + 1] = {};
    int given = 1;
    if (depth > 0) {
        SECT_REC parent, new_parent;
        const SECT_NODE* linked = sect_node_numbered(copy_number);
        if (linked)
            new_parent = linked->rec;
        // For a first child, copy_number is the new parent itself. For a later child it is the
        // previous sibling's copy, so the new parent has to be looked up from there.
        const int has_new_parent = first_child ? linked != nullptr : s_find_parent(copy_number, new_parent, 1) != -1;
        if (s_find_parent(rec.number, parent, 1) != -1 && has_new_parent)
            copy_childname(parent.name, rec.name, new_parent.name, name);
    } else if (lone) {
        given = 0;
    }
    if (given && name[0] == '\0')
        make_unique_name(name, rec.name);
    if (!add_named_section(window, given, name, rec.kind))
        return 0;

    const int end_type = rec.kind == SK_BARREL || rec.kind == SK_BARREL_DORMER ? 1 : 0;
    int prev = -1;
    for (const POINT_REC& p : outline) {
        double x = p.x, y = p.y;
        reflect(x, y, mirror, a, b);
        prev = add_pnt(PL_OUTLINE, x, y, p.z, p.angle, 0, 0, round ? 0 : end_type, prev, -1);
    }
    update_sect_extents();

    SECT_NODE* copy = current_section();
    const int number = copy->rec.number;
    if (depth > 0) {
        // copy_number still names the section to link from here, so it may be overwritten only
        // after this block.
        if (SECT_NODE* link = sect_node_numbered(copy_number)) {
            if (first_child)
                link->rec.first_child = static_cast<std::int16_t>(number);
            else
                link->rec.next_sibling = static_cast<std::int16_t>(number);
        }
    } else {
        place_newsect(0, nullptr);
    }
    copy_number = number;
    // The defaults are written under the copy's own info_index, so later edits to one section's
    // defaults leave the other's alone.
    i_put_rec(copy->rec.info_index, info);

    prev = -1;
    for (const POINT_REC& p : low) {
        double x = p.x, y = p.y;
        reflect(x, y, mirror, a, b);
        prev = add_pnt(PL_LOWAREA, x, y, p.z, p.angle, p.tile_offset, p.panel_offset, p.partial_panel, prev, -1);
    }
    set_current_detail(-1);
    prev = -1;
    for (const POINT_REC& p : details) {
        double x = p.x, y = p.y;
        if (x != SEPARATOR_X)
            reflect(x, y, mirror, a, b);
        prev = add_pnt(PL_DETAILS, x, y, 0, 0, 0, 0, 0, prev, -1);
    }
    return 1;
}

int copy_subtree(HWND window, int depth, int first_child, int& copy_number, int mirror, const PNT2D& a,
                 const PNT2D& b, int lone)
{
    SECT_NODE* source = current_section();
    if (!source || depth > MAX_DEPTH)
        return 0;
    if (!copy_section(window, depth, first_child, copy_number, mirror, a, b, lone))
        return 0;
    const int own_copy = copy_number;
    int first = 1;
    // Say section 5 has children 6 and 7 and its copy is 10. The copy of 6, 11, is linked as first
    // child of 10; copy_number is then 11, so the copy of 7, 12, becomes the next sibling of 11.
    // At the end copy_number goes back to 10 for the caller.
    for (int child = source->rec.first_child; child != -1;) {
        const SECT_NODE* node = sect_node_numbered(child);
        if (!node)
            break;
        const int next = node->rec.next_sibling;
        if (!push_section(child))
            break;
        const int ok = copy_subtree(window, depth + 1, first, copy_number, mirror, a, b, lone);
        fd_pop();
        if (!ok) {
            copy_number = own_copy;
            // A failure further down ends the copying of this tree, but at depth 0 it still counts
            // as success: the top section's copy exists and keeps the children made so far.
            return depth == 0 ? 1 : 0;
        }
        first = 0;
        child = next;
    }
    copy_number = own_copy;
    return 1;
}

int mirror_stays_positive(const PNT2D& a, const PNT2D& b)
{
    const SECT_NODE* cur = current_section();
    if (!cur)
        return 1;
    return mapped_points_positive(chain_members(cur->rec.number), [&](PNT2D& p) {
        if (p.x > 0.0)
            mir_pnt(p, a, b);
    });
}

int copyroof_fn(HWND window, int mirror, const PNT2D& a, const PNT2D& b)
{
    if (!project_flags().project_open) {
        show_stringmsg(MSG_NO_PROJECT, nullptr);
        return 0;
    }
    if (require_section_kind(ALL_KINDS) == 0 || section_limit_reached())
        return 0;
    SECT_NODE* cur = current_section();
    if (!cur)
        return 0;
    if (mirror && !mirror_stays_positive(a, b)) {
        show_stringmsg(MSG_NEGATIVE_POINT, nullptr);
        return 0;
    }
    const int start = cur->rec.number;
    const int lone = cur->rec.prev_connected == -1 && cur->rec.next_connected == -1;
    // The member list is taken before any copy is made, so the loop runs over source sections
    // alone.
    const std::vector<int> chain = lone ? std::vector<int>{start} : chain_members(start);
    int previous = -1, start_copy = -1;
    for (std::size_t i = 0; i < chain.size(); ++i) {
        int copy = -1;
        int ok = push_section(chain[i]);
        if (ok) {
            ok = copy_subtree(window, 0, 0, copy, mirror, a, b, lone);
            fd_pop();
        }
        if (!ok) {
            // Failure on the first member means nothing was copied; on a later one the copies
            // already made and linked are kept.
            if (i == 0)
                return 0;
            break;
        }
        if (previous != -1) {
            SECT_NODE* earlier = sect_node_numbered(previous);
            SECT_NODE* later = sect_node_numbered(copy);
            if (earlier && later) {
                earlier->rec.next_connected = static_cast<std::int16_t>(copy);
                later->rec.prev_connected = static_cast<std::int16_t>(previous);
            }
        }
        // The first copy stands in until the starting section's own is made. For chain 3, 5, 8
        // started at 5, the copy of 3 is replaced by the copy of 5, and it stays the result if
        // copying 5 fails.
        if (chain[i] == start || start_copy == -1)
            start_copy = copy;
        previous = copy;
    }
    set_current_section(sect_node_numbered(start_copy));
    set_hilitesection();
    project_changed();
    set_current_detail(-1);
    refill_selection_bar();
    return 1;
}
