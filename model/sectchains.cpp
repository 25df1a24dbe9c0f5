// Connection chains and moves in the section tree.
#include "model/sectchains.h"

#include <set>

#include "model/sectnames.h"
#include "model/sections.h"

// Walks and edits the links between section records, which are section numbers with -1 for none.
// Connected sections form a doubly linked chain; children form a singly linked sibling list
// starting at the parent's first child. Walks remember the numbers visited, so a damaged loop
// still ends. To move a section, unlink it first and then hang it, because hanging overwrites the
// links unlinking reads.
int chain_head_number(int number)
{
    SECT_NODE* n = sect_node_numbered(number);
    if (!n)
        return -1;
    SECT_REC r = n->rec;
    s_chain_head(r);
    return r.number;
}

int chain_tail_number(int number)
{
    SECT_NODE* n = sect_node_numbered(number);
    if (!n)
        return -1;
    std::set<int> seen{n->rec.number};
    while (n->rec.next_connected != -1 && seen.insert(n->rec.next_connected).second) {
        SECT_NODE* next = sect_node_numbered(n->rec.next_connected);
        if (!next)
            break;
        n = next;
    }
    return n->rec.number;
}

std::vector<int> chain_members(int number)
{
    std::vector<int> out;
    SECT_NODE* n = sect_node_numbered(chain_head_number(number));
    std::set<int> seen;
    while (n && seen.insert(n->rec.number).second) {
        out.push_back(n->rec.number);
        n = sect_node_numbered(n->rec.next_connected);
    }
    return out;
}

int append_chain(int number, int head)
{
    int tail = chain_tail_number(number);
    SECT_NODE* t = sect_node_numbered(tail);
    SECT_NODE* h = sect_node_numbered(head);
    // Equal heads mean one chain, and joining its tail to its own head would close a loop.
    if (!t || !h || chain_head_number(number) == chain_head_number(head))
        return 0;
    t->rec.next_connected = static_cast<std::int16_t>(h->rec.number);
    h->rec.prev_connected = static_cast<std::int16_t>(t->rec.number);
    return 1;
}

void s_unlink_section(int number)
{
    SECT_NODE* self = sect_node_numbered(number);
    if (!self)
        return;
    // With 3-5-7 connected, unlinking 5 gives 3 the next 7 and 7 the previous 3.
    const SECT_REC me = self->rec;
    for (auto& n : sec_list()) {
        SECT_REC& r = n->rec;
        if (r.prev_connected == number)
            r.prev_connected = me.prev_connected;
        if (r.next_connected == number)
            r.next_connected = me.next_connected;
        if (r.first_child == number)
            r.first_child = me.next_sibling;
        if (r.next_sibling == number)
            r.next_sibling = me.next_sibling;
    }
}

void hang_under(int number, int parent)
{
    SECT_NODE* self = sect_node_numbered(number);
    SECT_NODE* p = sect_node_numbered(parent);
    if (!self || !p || self == p)
        return;
    // Takes the parent's old first child before it is overwritten below: hanging 9 over child 4
    // gives parent, 9, 4.
    self->rec.next_sibling = p->rec.first_child;
    // Children still hung here drop out of the tree, so move them beforehand.
    self->rec.first_child = -1;
    self->rec.prev_connected = -1;
    self->rec.next_connected = -1;
    p->rec.first_child = static_cast<std::int16_t>(number);
}
