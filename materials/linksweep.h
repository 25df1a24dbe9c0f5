#pragma once
// The material link sweep: after the materials editor or an import has
// deleted or renumbered records, every reference to a supplier, item or
// detail type that no longer exists is reset to none or dropped, the
// repaired records are rewritten in place, and the user is told which
// files were repaired.

// Sweeps METPAN.M73, DETAIL.M72, FLATSHTS.M95 and SHINGLES.M98. Detail
// types are judged by the detail-material colour list, which the caller
// has rebuilt first. References are only judged against files that could
// be read: an unreadable SUPPLIER.M72 or ITEM.M73, or a colour list that
// could not be built, leaves the references of that kind alone.
void check_material_links();
