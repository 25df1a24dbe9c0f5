#pragma once
// The content of a node's planes as one key, worked out once when the
// planes are built: what is made from the planes (edge details, slope
// arrows) is kept while the key stays the same.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/kernel3d.h"

// The planes bit for bit, in list order: for each plane its corner count,
// its normal, whether its section is a dormer and its corners with their
// edge tags (a plane without a polygon is one word of all ones). The
// fingerprint, a hash of the words, tells most different keys apart at
// once; the words decide. The words are shared, never changed once made:
// what keeps a key (the drawing's kept records, slope arrows and edge
// details) keeps it without copying them, and a key kept from the same
// making is known equal without reading them.
using PLANES_WORDS = std::shared_ptr<const std::vector<std::uint64_t>>;

// Whether two keys' words are the same, read only when they were made apart
// (no words: none).
inline bool same_planes_words(const PLANES_WORDS& a, const PLANES_WORDS& b)
{
    if (a == b)
        return true;
    const std::size_t na = a ? a->size() : 0, nb = b ? b->size() : 0;
    return na == nb && (na == 0 || *a == *b);
}

struct PLANES_KEY {
    bool made = false;  // false: never worked out (the planes were not built by the rebuild)
    std::uint64_t fingerprint = 0;
    PLANES_WORDS words;

    std::size_t size() const { return words ? words->size() : 0; }
    friend bool operator==(const PLANES_KEY& a, const PLANES_KEY& b)
    {
        return a.made == b.made && a.fingerprint == b.fingerprint && same_planes_words(a.words, b.words);
    }
};

PLANES_KEY make_planes_key(const PlaneList& planes);

struct V3D_SECTLIST;
// The node's key as the rebuild made it; for a node the rebuild did not
// make, one worked out now into scratch.
const PLANES_KEY& node_planes_key(const V3D_SECTLIST& node, PLANES_KEY& scratch);

// Whether the plane's section is a dormer (or barrel dormer).
bool is_dormer_plane(const V3D_POLYLIST& plane);
