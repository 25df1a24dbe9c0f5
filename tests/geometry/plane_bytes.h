#pragma once
// Planes as bytes, for tests that compare what two builds made bit for bit.
#include <cstddef>
#include <string>

#include "geometry/kernel3d.h"

namespace plane_bytes {

template <class T>
void put(std::string& out, const T& value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// The plane's own values and corners (not what it points to: group chain,
// cut lines).
inline void put_plane_shape(std::string& out, const V3D_POLYLIST& p)
{
    put(out, p.id);
    put(out, p.kind);
    put(out, p.group);
    put(out, p.partial_offset);
    put(out, p.tile_offset);
    put(out, p.partial_placement);
    put(out, p.sequence);
    put(out, p.sequence_index);
    put(out, p.normal);
    const std::size_t count = p.polygon ? p.polygon->vertices.size() : 0;
    put(out, count);
    if (count)
        out.append(reinterpret_cast<const char*>(p.polygon->vertices.data()), count * sizeof(V3D_POINT));
}

}  // namespace plane_bytes
