#pragma once
// What a drawing wrote on a DC, kept to be written again: the pixels a
// drawing changes and their colours, when neither depends on the pixels
// that were there before (copying raster operations, opaque or transparent
// text). Written again over any picture under the same drawing state, they
// give the pixels the drawing itself would give.
#include <functional>
#include <memory>
#include <string>

#include "platform/win32.h"

namespace gdi {
struct InkLayer;
}

// Everything of a DC that decides which pixels a drawing call writes and in
// what colour, beyond the pixels already there and the call's own
// arguments: the size and kind of its surface, its origin, clip and the
// parts left out, its modes, current position and the attributes of the
// pen, brush and font selected. Equal keys draw alike. Empty for a DC that
// does not draw on pixels of its own (metafile, vector and printer DCs, DIB
// sections, none).
std::string gdi_dc_drawing_key(HDC hdc);
// Runs `draw` on the DC twice, the second time over the first's picture
// with every pixel inverted, and keeps the pixels it wrote with the same
// colour both times. The DC's pixels are left as the first run left them.
// Null (with the DC's pixels as the first run left them) when some pixel
// came out depending on what lay below, or the DC has no key.
std::shared_ptr<const gdi::InkLayer> gdi_take_ink_layer(HDC hdc, const std::function<void()>& draw);
// Writes the kept pixels on the DC; false (nothing written) when its
// surface is no longer of the layer's size.
bool gdi_put_ink_layer(HDC hdc, const gdi::InkLayer& layer);
