/*
 * Looks up tags in a directory already read into memory, and treats an entry of an unsuitable type
 * like a missing one.
 */
#include "annotations/tiffifd.h"

namespace {
// The first entry wins when a tag occurs twice. The pointer stays valid only while ifd.entries is
// unchanged.
const TIFF_ENTRY* find_entry(const TIFF_IFD& ifd, std::uint16_t tag)
{
    for (const TIFF_ENTRY& e : ifd.entries)
        if (e.tag == tag)
            return &e;
    return nullptr;
}
}  // namespace

const TIFF_ENTRY* tiff_getarray(const TIFF_IFD& ifd, std::uint16_t tag)
{
    const TIFF_ENTRY* e = find_entry(ifd, tag);
    return e && (e->type == TIFF_SHORT || e->type == TIFF_LONG) ? e : nullptr;
}

int tiff_getvalue(const TIFF_IFD& ifd, std::uint16_t tag, std::uint32_t& out, bool use_default,
                  std::uint32_t default_value)
{
    const TIFF_ENTRY* e = tiff_getarray(ifd, tag);
    if (e && !e->values.empty()) {
        out = e->values[0];
        return 1;
    }
    // Without a default, out keeps whatever the caller put there.
    if (!use_default)
        return 0;
    out = default_value;
    return 1;
}

double tiff_getrational(const TIFF_IFD& ifd, std::uint16_t tag)
{
    const TIFF_ENTRY* e = find_entry(ifd, tag);
    return e && e->type == TIFF_RATIONAL && !e->rationals.empty() ? e->rationals[0] : 0.0;
}
