/*
 * Turns a plane list into a row of 64-bit words plus a hash, so that two lists can be compared for
 * exact equality. make_planes_key asks is_dormer_plane for the section's kind while it writes the
 * words, and node_planes_key hands out the key held on the node or builds one when none was made.
 */
#include "estimating/planekey.h"

#include <bit>
#include <memory>
#include <utility>

#include "estimating/sectlist.h"
#include "model/sections.h"

bool is_dormer_plane(const V3D_POLYLIST& plane)
{
    SECT_REC rec;
    return s_get_rec(plane.id, rec) != -1 && (rec.kind == SK_DORMER || rec.kind == SK_BARREL_DORMER);
}

PLANES_KEY make_planes_key(const PlaneList& planes)
{
    static_assert(sizeof(V3D_POINT) == 4 * sizeof(std::uint64_t));
    PLANES_KEY key;
    key.made = true;
    std::vector<std::uint64_t> words;
    bool asked = false;  // is_dormer_plane, once for a run of planes of one section
    int id = 0;
    bool dormer = false;
    for (const V3D_POLYLIST& P : planes) {
        if (!P.polygon) {
            words.push_back(~std::uint64_t{0});
            continue;
        }
        // Looked up again only when the id differs from the last plane with a polygon: ids 5, 5,
        // 7, 5 cost three lookups.
        if (!asked || P.id != id) {
            asked = true;
            id = P.id;
            dormer = is_dormer_plane(P);
        }
        const std::vector<V3D_POINT>& v = P.polygon->vertices;
        // The count goes ahead of the corners so that the words can be divided into planes in one
        // way only.
        words.push_back(v.size());
        words.push_back(std::bit_cast<std::uint64_t>(P.normal.x));
        words.push_back(std::bit_cast<std::uint64_t>(P.normal.y));
        words.push_back(std::bit_cast<std::uint64_t>(P.normal.z));
        words.push_back(dormer ? 1 : 0);
        for (const V3D_POINT& p : v)
            for (double d : {p.x, p.y, p.z, p.w})
                words.push_back(std::bit_cast<std::uint64_t>(d));
    }
    // FNV-1a over the words.
    std::uint64_t h = 14695981039346656037ull;
    for (std::uint64_t w : words) {
        h ^= w;
        h *= 1099511628211ull;
    }
    key.fingerprint = h;
    key.words = std::make_shared<const std::vector<std::uint64_t>>(std::move(words));
    return key;
}

const PLANES_KEY& node_planes_key(const V3D_SECTLIST& node, PLANES_KEY& scratch)
{
    if (node.planes_key.made)
        return node.planes_key;
    // The returned reference then points at scratch, which must outlive its use.
    scratch = make_planes_key(node.planes);
    return scratch;
}
