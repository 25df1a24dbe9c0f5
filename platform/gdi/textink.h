#pragma once
// A text's ink kept for writing it again: laid out in a font and turned by
// its escapement once, then written at any point without choosing the font,
// laying the text out or turning it again. A plan writes the same few
// labels thousands of times a redraw.
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/gdi.h"
#include "platform/win32.h"

namespace gdi {
struct TextInk;
}

// The ink of `length` characters of `text` as TextOutA writes them on `hdc`
// in its selected font and text alignment now. Null when there is no text
// or no such DC.
std::shared_ptr<const gdi::TextInk> gdi_text_ink(HDC hdc, LPCSTR text, int length);
// The same as SelectObject(hdc, font) and SetTextAlign(hdc, align) before
// gdi_text_ink and the font and alignment put back after it, without the
// calls: the DC is not changed.
std::shared_ptr<const gdi::TextInk> gdi_text_ink_in(HDC hdc, HFONT font, UINT align, LPCSTR text, int length);
// The ink gdi_text_ink_in gives for a font made of `lf` (as
// CreateFontIndirectA keeps it), made on any thread without a DC or a
// font handle: the same ink.
std::shared_ptr<const gdi::TextInk> gdi_make_text_ink(const LOGFONTA& lf, UINT align, LPCSTR text, int length);
// Puts the font engine in force where none is yet: called on the thread
// that sets the engine before other threads make inks (each would put one
// in force at once).
void gdi_ready_font_engine();
// Inks made ahead (gdi_make_text_ink, on any thread) of the texts written
// next, given to the thread that writes them: gdi_text_ink_in takes the one
// made in its font, alignment and text, under the font engine in use,
// instead of making it (each is taken once). The inks are moved out of
// `inks`, in place of those given before and not taken.
// gdi_forget_text_inks_ahead lets go of those not taken;
// gdi_text_inks_ahead_taken counts those taken.
void gdi_keep_text_inks_ahead(std::vector<std::shared_ptr<const gdi::TextInk>>& inks);
void gdi_forget_text_inks_ahead();
std::size_t gdi_text_inks_ahead_taken();
// Writes the ink's text at (x, y) as TextOutA(hdc, x, y, ...) would with the
// ink's font selected, in the DC's text colour: the same pixels. A DC whose
// modes call for more than the kept ink (another alignment, an opaque
// background, a recording or vector DC, another font engine) has the text
// written by TextOutA in the ink's font. The DC's selected font is not
// used and stays as it is.
BOOL gdi_text_ink_out(HDC hdc, int x, int y, const gdi::TextInk& ink);
// The same as SetTextColor(hdc, colour), SetTextAlign(hdc, the alignment the
// ink was made in) and, unless `bk_mode` is 0, SetBkMode(hdc, bk_mode)
// before gdi_text_ink_out and the modes put back after it, without the
// calls: the DC's own modes are not changed.
BOOL gdi_text_ink_out_in(HDC hdc, int x, int y, const gdi::TextInk& ink, COLORREF colour, int bk_mode);
// The box of the pixels the ink writes when written at (0, 0), right and
// bottom excluded, when it is written from its kept pixels under the font
// engine in use; false when TextOutA would write it (its pixels are not
// known beforehand).
bool gdi_text_ink_box(const gdi::TextInk& ink, RECT& box);
// The text's extent as GetTextExtentPoint32A gives it in the ink's font,
// when the ink was made under the font engine in use; false when not.
bool gdi_text_ink_extent(const gdi::TextInk& ink, SIZE& extent);
// Changes whenever the font engine does: inks made under another engine are
// written by TextOutA.
std::uint64_t gdi_font_engine_serial();
