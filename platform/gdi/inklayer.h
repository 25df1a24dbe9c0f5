#pragma once
// What a drawing wrote on a DC, kept to be written again: the pixels a
// drawing changes and their colours, when neither depends on the pixels
// that were there before (copying raster operations, opaque or transparent
// text). Written again over any picture under the same drawing state, they
// give the pixels the drawing itself would give.
#include <functional>
#include <memory>
#include <string>
#include <vector>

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
// sections, none). Without `with_position`, the current position is left
// out (for drawings that do not read it).
std::string gdi_dc_drawing_key(HDC hdc, bool with_position = true);
// Runs `draw` on the DC and keeps the pixels it wrote with their colours.
// Drawn once when nothing it does reads the pixels it draws over (each
// pixel marked before and found written or not after); otherwise drawn a
// second time, over the first's picture with every pixel inverted, and the
// pixels kept are those written with the same colour both times. The DC's
// pixels are left as the first run left them. Null (with the DC's pixels
// as the first run left them) when some pixel came out depending on what
// lay below, or the DC has no key.
std::shared_ptr<gdi::InkLayer> gdi_take_ink_layer(HDC hdc, const std::function<void()>& draw);
// Writes the kept pixels on the DC; false (nothing written) when its
// surface is no longer of the layer's size.
bool gdi_put_ink_layer(HDC hdc, const gdi::InkLayer& layer);

// Runs `draw` on the DC with its drawing limited to `area` (logical
// units; within the DC's own clip), the DC's clip put back after it. Our
// drawing is limited pixel by pixel: a pixel inside is written as the
// same drawing without the limit writes it.
void gdi_draw_within(HDC hdc, const RECT& area, const std::function<void()>& draw);
// Writes the kept pixels that lie outside every one of `areas` (logical
// units) on the DC; false (nothing written) when its surface is no longer
// of the layer's size.
bool gdi_put_ink_layer_outside(HDC hdc, const gdi::InkLayer& layer, const std::vector<RECT>& areas);
// Runs `draw` within `area` (as gdi_draw_within does) twice, as
// gdi_take_ink_layer does, and makes the layer's pixels inside the area
// those the drawing wrote with the same colour both times; outside it the
// layer is left as it was. The DC's pixels are left as the first run left
// them. False when some pixel came out depending on what lay below, or the
// surface is not (or no longer) of the layer's size: the layer then stands
// for no drawing and is to be let go.
bool gdi_retake_ink_layer_in(HDC hdc, gdi::InkLayer& layer, const RECT& area, const std::function<void()>& draw);
// Runs `draw` within `area` (as gdi_draw_within does) and keeps the pixels
// it wrote there, as gdi_take_ink_layer does, in a layer of the whole
// surface that holds nothing outside the area: for a drawing that writes
// nothing outside it, the layer gdi_take_ink_layer would take, with only
// the area's pixels marked and read. Null as there.
std::shared_ptr<gdi::InkLayer> gdi_take_ink_layer_in(HDC hdc, const RECT& area, const std::function<void()>& draw);
// How many pixels the layer's surface has (0 for none).
long long gdi_ink_layer_pixels(const gdi::InkLayer& layer);
