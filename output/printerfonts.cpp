/*
 * Refills the shared font list from a printer's device context, which is made only for the
 * enumeration and deleted afterwards.
 */
#include "output/printerfonts.h"

#include <cstring>
#include <string>

#include "output/printing.h"
#include "platform/gdi.h"
#include "platform/user.h"

namespace {

constexpr BYTE FAMILY_BITS = 0xF0;

// Returning 1 keeps the enumeration going, also for a skipped face. The family is in the high four
// bits, so the pitch bits are masked off before the comparison.
int add_face(const LOGFONTA* lf, const TEXTMETRICA*, DWORD, LPARAM fixed_pitch_only)
{
    if (fixed_pitch_only && (lf->lfPitchAndFamily & FAMILY_BITS) != FF_MODERN)
        return 1;
    add_fontname(std::string(lf->lfFaceName, strnlen(lf->lfFaceName, LF_FACESIZE)));
    return 1;
}

}  // namespace

int enum_printerfonts(int fixed_pitch_only, int printer)
{
    HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    free_fontlist();
    HDC dc = GetMyPrinterDC(0, printer);
    if (!dc) {
        SetCursor(old);
        return 0;
    }
    LOGFONTA all{};
    all.lfCharSet = ANSI_CHARSET;
    EnumFontFamiliesExA(dc, &all, add_face, fixed_pitch_only ? 1 : 0, 0);
    DeleteDC(dc);
    SetCursor(old);
    return 1;
}
