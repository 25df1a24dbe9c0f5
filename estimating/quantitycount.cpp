#include "estimating/quantitycount.h"

#include <vector>

#include "estimating/accessories.h"
#include "estimating/detailmap.h"
#include "estimating/detailpieces.h"
#include "estimating/objplanes.h"
#include "estimating/panels.h"
#include "estimating/sectlist.h"
#include "model/secinfo.h"
#include "materials/items.h"
#include "materials/reccache.h"
#include "model/secinfo.h"
#include "model/sections.h"
#include "platform/paths.h"

void calculate_quantities(const std::function<void()>& beside, std::size_t more_count,
                          const std::function<void(std::size_t)>& more)
{
    reset_detail_run_counter();
    // Only the nodes counted are taken to change: the others stay as they
    // were for what is kept of them (their layouts' drawings and seams).
    const CoverageList& nodes = coverage_list_read();
    if (nodes.empty()) {
        cut_panel_strips_ahead({}, beside, more_count, more);
        return;
    }
    // The material files do not change while the nodes are counted, and
    // their folder is read once for all of them (the files are opened for
    // each node counted, each open looking for a save's journal there).
    const matfile::ReadScope materials_read;
    const CaseLookupScope folders_read;
    const bool pushed = start_sec(1, 0) != 0;
    // The strips of the nodes to count are cut on several threads, each
    // node's pieces recorded as its strips are cut; each node's count is
    // taken in turn, before its details.
    std::vector<const V3D_SECTLIST*> to_count;
    for (const V3D_SECTLIST& node : nodes)
        if (node.results.empty())
            to_count.push_back(&node);
    PanelCounts counts(to_count, beside, more_count, more);
    std::size_t next = 0;
    for (const V3D_SECTLIST& node : nodes) {
        if (next < to_count.size() && to_count[next] == &node) {
            ++next;
            counts.count(node);
        }
        if (node.details.empty()) {
            DetailSegmentList segments;
            if (node.owner == OWNER_GROUP_OBJECT) {
                objects_compute_details(&node, &segments);
            } else {
                SECT_REC sect;
                if (s_get_rec(node.section_no, sect) != -1) {
                    INF_REC inf;
                    get_sect_inf(sect, inf);
                    collect_edge_details(inf, node, segments);
                    map_section_details(sect, node, segments);
                    merge_detail_segments(segments);
                }
            }
            // A node without detail runs is looked at again by the next
            // count; with nothing to count, the material files stay shut.
            if (!segments.empty())
                insert_details(coverage_node_to_change(node), segments);
        }
    }
    // The pieces cut ahead are let go once counted (unless the plan
    // drawing laid next takes them too).
    forget_counted_panel_strips();
    if (pushed)
        fd_pop();
}
