// ChooseFontA: the font families of GDI's enumeration (fixed-pitch ones
// only when asked), a style list, a size list with an edit, the effects
// when asked, and a sample drawn in the chosen font.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "platform/cdlg_internal.h"
#include "platform/msgbox.h"

namespace {

using namespace cdlg;

// Lets the user choose a face, style, size and effects, and returns them as a LOGFONTA with a
// point size. ChooseFontA seeds a FontDialog and runs the dialog; the procedure fills the combos
// and rebuilds the sample after changes. Face, size and effects are read back from the controls
// when needed, while bold and italic are kept in the state. accept validates the entries and
// stores the final font, which ChooseFontA copies to the caller after OK. Sizes are in points here
// and turned into pixel heights by the screen's resolution.
struct FontDialog {
    CHOOSEFONTA* cf = nullptr;
    LOGFONTA lf{};
    // In points. 10 stands when the caller gives neither a height nor a point size.
    double size = 10;
    bool bold = false;
    bool italic = false;
    // Owned by the dialog: update_sample deletes it on replacement and WM_DESTROY deletes the last
    // one.
    HFONT sample = nullptr;
};

// The order is a code shared with style_index and the kStyle handler: bit 1 is bold and bit 0 is
// italic, so "Bold Italic" is 3.
const char* const kStyles[] = {"Regular", "Italic", "Bold", "Bold Italic"};
const int kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

// The screen's pixels per inch down, which relates LOGFONT heights to points.
int screen_dpi()
{
    HDC dc = GetDC(nullptr);
    int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc)
        ReleaseDC(nullptr, dc);
    return dpi > 0 ? dpi : 96;
}

// GDI may report a family several times, for instance once per character set. The set keeps one of
// each and hands them out sorted.
struct EnumContext {
    DWORD flags;
    std::set<std::string> names;
};

int CALLBACK_face(const LOGFONTA* lf, const TEXTMETRICA*, DWORD type, LPARAM param)
{
    auto* ctx = reinterpret_cast<EnumContext*>(param);
    // The low two bits of lfPitchAndFamily hold the pitch. Skipped fonts still return 1, because 0
    // would end the enumeration.
    if ((ctx->flags & CF_FIXEDPITCHONLY) && (lf->lfPitchAndFamily & 3) != FIXED_PITCH)
        return 1;
    if ((ctx->flags & (CF_TTONLY | CF_SCALABLEONLY)) && !(type & TRUETYPE_FONTTYPE))
        return 1;
    // The length is bounded because a name that fills the whole array has no terminator.
    ctx->names.insert(std::string(lf->lfFaceName, strnlen(lf->lfFaceName, LF_FACESIZE)));
    return 1;
}

std::vector<std::string> face_names(const CHOOSEFONTA& cf)
{
    // The printer's device context belongs to the caller, so just the screen one obtained here is
    // released.
    bool printer = (cf.Flags & CF_PRINTERFONTS) && cf.hDC;
    HDC dc = printer ? cf.hDC : GetDC(nullptr);
    EnumContext ctx{cf.Flags, {}};
    LOGFONTA all{};
    // DEFAULT_CHARSET with an empty face name asks for the families of every character set.
    all.lfCharSet = DEFAULT_CHARSET;
    if (dc)
        EnumFontFamiliesExA(dc, &all, CALLBACK_face, reinterpret_cast<LPARAM>(&ctx), 0);
    if (dc && !printer)
        ReleaseDC(nullptr, dc);
    return {ctx.names.begin(), ctx.names.end()};
}

std::string format_size(double size)
{
    char buf[32];
    // Whole sizes are written without decimals, others with one: 12 gives "12" and 10.5 gives
    // "10.5".
    if (std::fabs(size - std::round(size)) < 0.05)
        std::snprintf(buf, sizeof buf, "%d", static_cast<int>(std::lround(size)));
    else
        std::snprintf(buf, sizeof buf, "%.1f", size);
    return buf;
}

// The size in the size edit, or a negative number when it is not one.
double typed_size(HWND dlg)
{
    std::string text = item_text(dlg, kSize);
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    while (end && *end == ' ')
        ++end;
    // Blanks after the number are allowed, other text is not: "12 " passes and "12pt" fails.
    // Writing !(v > 0) also turns away NaN, for which v <= 0 would be false.
    if (text.empty() || !end || *end || !(v > 0) || v > 1638)
        return -1;
    // Kept to tenths, as iPointSize is: 10.26 becomes 10.3. A value such as 0.04 rounds to 0, so
    // callers must test for a size above 0 and not just for -1.
    return std::round(v * 10) / 10;
}

int style_index(const FontDialog& fd) { return (fd.bold ? 2 : 0) + (fd.italic ? 1 : 0); }

// Builds the LOGFONT the dialog's controls describe.
LOGFONTA current_font(HWND dlg, const FontDialog& fd, double size)
{
    // Starts from the stored font so that fields without a control, such as the character set,
    // carry over.
    LOGFONTA lf = fd.lf;
    std::snprintf(lf.lfFaceName, LF_FACESIZE, "%s", item_text(dlg, kFace).c_str());
    // A negative height asks for the character height without internal leading. 12 points at 96
    // pixels per inch give -(12 * 96 / 72) = -16.
    lf.lfHeight = -static_cast<LONG>(std::lround(size * screen_dpi() / 72.0));
    lf.lfWidth = 0;
    lf.lfWeight = fd.bold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = fd.italic ? 1 : 0;
    // Without CF_EFFECTS the check boxes do not exist, so underline and strikeout keep the values
    // from the stored font.
    if (fd.cf->Flags & CF_EFFECTS) {
        lf.lfUnderline = IsDlgButtonChecked(dlg, kUnderline) == BST_CHECKED ? 1 : 0;
        lf.lfStrikeOut = IsDlgButtonChecked(dlg, kStrikeOut) == BST_CHECKED ? 1 : 0;
    }
    return lf;
}

void update_sample(HWND dlg, FontDialog& fd)
{
    double size = typed_size(dlg);
    // While the size edit holds no valid number, as in the middle of typing, the sample uses the
    // last stored size.
    LOGFONTA lf = current_font(dlg, fd, size > 0 ? size : fd.size);
    HFONT font = CreateFontIndirectA(&lf);
    // The control gets the new font before the old one is deleted; otherwise it would for a moment
    // hold a font that no longer exists.
    SendDlgItemMessageA(dlg, kFontSample, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    if (fd.sample)
        DeleteObject(fd.sample);
    fd.sample = font;
}

// The list of a simple combo: a click on an item puts it in the edit.
void take_list_choice(HWND dlg, int id)
{
    int sel = static_cast<int>(SendDlgItemMessageA(dlg, id, CB_GETCURSEL, 0, 0));
    if (sel < 0)
        return;
    char buf[LF_FACESIZE + 8];
    SendDlgItemMessageA(dlg, id, CB_GETLBTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(buf));
    // At CBN_SELCHANGE the edit may still hold the former text. Writing it here lets current_font
    // and typed_size, which read the edit, see the new choice.
    SetDlgItemTextA(dlg, id, buf);
}

bool warn(HWND dlg, const std::string& text, int focus_id)
{
    MessageBoxA(dlg, text.c_str(), "Font", MB_OK | MB_ICONINFORMATION);
    HWND item = GetDlgItem(dlg, focus_id);
    SetFocus(item);
    // Selects the whole text of the combo's edit so that the user can type over it.
    SendMessageA(item, CB_SETEDITSEL, 0, MAKELPARAM(0, 0xFFFF));
    // Always false, so that accept can show a message and refuse in one statement.
    return false;
}

bool accept(HWND dlg, FontDialog& fd)
{
    DWORD flags = fd.cf->Flags;
    std::string face = item_text(dlg, kFace);
    // Compares whole names without regard to case, so "arial" finds "Arial".
    bool listed = SendDlgItemMessageA(dlg, kFace, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                      reinterpret_cast<LPARAM>(face.c_str())) != CB_ERR;
    // An unlisted face is allowed unless the caller set CF_FORCEFONTEXIST; an empty one is refused
    // in any case.
    if (face.empty() || ((flags & CF_FORCEFONTEXIST) && !listed))
        return warn(dlg, "There is no font with that name.\nChoose a font from the list of fonts.", kFace);
    double size = typed_size(dlg);
    if (size <= 0)
        return warn(dlg, "Size must be a number.", kSize);
    if ((flags & CF_LIMITSIZE) && (size < fd.cf->nSizeMin || size > fd.cf->nSizeMax)) {
        char text[80];
        std::snprintf(text, sizeof text, "Size must be between %d and %d points.", fd.cf->nSizeMin, fd.cf->nSizeMax);
        return warn(dlg, text, kSize);
    }
    if (listed) {
        // The face as the list writes it.
        int i = static_cast<int>(SendDlgItemMessageA(dlg, kFace, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                     reinterpret_cast<LPARAM>(face.c_str())));
        char buf[LF_FACESIZE + 8];
        SendDlgItemMessageA(dlg, kFace, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
        // Has to happen before current_font, which takes the face name from this edit.
        SetDlgItemTextA(dlg, kFace, buf);
    }
    fd.lf = current_font(dlg, fd, size);
    fd.size = size;
    return true;
}

INT_PTR CALLBACK_font(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam)
{
    FontDialog* fd = state_of<FontDialog>(dlg, msg, lparam);
    if (!fd)
        return FALSE;
    switch (msg) {
    case WM_INITDIALOG: {
        for (const std::string& name : face_names(*fd->cf))
            SendDlgItemMessageA(dlg, kFace, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        // Leaves room for the terminator in lfFaceName.
        SendDlgItemMessageA(dlg, kFace, CB_LIMITTEXT, LF_FACESIZE - 1, 0);
        for (const char* s : kStyles)
            SendDlgItemMessageA(dlg, kStyle, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        for (int s : kSizes) {
            const CHOOSEFONTA& cf = *fd->cf;
            // The list offers just the sizes that accept would let through under the caller's
            // limits.
            if ((cf.Flags & CF_LIMITSIZE) && (s < cf.nSizeMin || s > cf.nSizeMax))
                continue;
            SendDlgItemMessageA(dlg, kSize, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(format_size(s).c_str()));
        }
        std::string face(fd->lf.lfFaceName, strnlen(fd->lf.lfFaceName, LF_FACESIZE));
        // The initial face when the list has it (the filters may leave it
        // out), else the first face.
        LRESULT at = face.empty() ? CB_ERR
                                  : SendDlgItemMessageA(dlg, kFace, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                        reinterpret_cast<LPARAM>(face.c_str()));
        SendDlgItemMessageA(dlg, kFace, CB_SETCURSEL, static_cast<WPARAM>(at == CB_ERR ? 0 : at), 0);
        take_list_choice(dlg, kFace);
        SendDlgItemMessageA(dlg, kStyle, CB_SETCURSEL, static_cast<WPARAM>(style_index(*fd)), 0);
        std::string size = format_size(fd->size);
        // CB_SELECTSTRING matches by prefix, so 1 would select "10", and 10.5 finds no row. The
        // next line therefore writes the exact size into the edit.
        SendDlgItemMessageA(dlg, kSize, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(size.c_str()));
        SetDlgItemTextA(dlg, kSize, size.c_str());
        if (fd->cf->Flags & CF_EFFECTS) {
            CheckDlgButton(dlg, kUnderline, fd->lf.lfUnderline ? BST_CHECKED : BST_UNCHECKED);
            CheckDlgButton(dlg, kStrikeOut, fd->lf.lfStrikeOut ? BST_CHECKED : BST_UNCHECKED);
        }
        // Comes last because it reads the face, size and effects from the controls set above.
        update_sample(dlg, *fd);
        return TRUE;
    }
    case WM_COMMAND: {
        int id = LOWORD(wparam);
        WORD code = HIWORD(wparam);
        switch (id) {
        case kFace:
        case kSize:
            // The edit is updated first, then the sample is built from it. Typing raises
            // CBN_EDITCHANGE and needs the second step alone.
            if (code == CBN_SELCHANGE)
                take_list_choice(dlg, id);
            if (code == CBN_SELCHANGE || code == CBN_EDITCHANGE)
                update_sample(dlg, *fd);
            return TRUE;
        case kStyle:
            if (code == CBN_SELCHANGE) {
                int sel = static_cast<int>(SendDlgItemMessageA(dlg, kStyle, CB_GETCURSEL, 0, 0));
                if (sel >= 0) {
                    // Rows 2 and 3 are the bold ones, and the odd rows 1 and 3 the italic ones.
                    fd->bold = sel >= 2;
                    fd->italic = (sel & 1) != 0;
                }
                update_sample(dlg, *fd);
            }
            return TRUE;
        case kUnderline:
        case kStrikeOut: update_sample(dlg, *fd); return TRUE;
        case IDOK:
            if (accept(dlg, *fd))
                EndDialog(dlg, IDOK);
            return TRUE;
        case IDCANCEL: EndDialog(dlg, IDCANCEL); return TRUE;
        default: return FALSE;
        }
    }
    // Runs for OK and Cancel alike, so the sample font is released on either way out.
    case WM_DESTROY:
        if (fd->sample) {
            DeleteObject(fd->sample);
            fd->sample = nullptr;
        }
        return FALSE;
    default: return FALSE;
    }
}

dialog::Template layout(DWORD flags)
{
    Layout l("ChooseFontDlg", "Font", 266, 146);
    l.label("&Font:", -1, 6, 4, 94, 9);
    // The faces are sorted by the combo itself. The style and size combos are made without
    // CBS_SORT, as the style row number carries meaning and sizes sorted as text would put "10"
    // before "8".
    l.combo(kFace, 6, 14, 94, 78, CBS_SIMPLE | CBS_SORT | CBS_AUTOHSCROLL);
    l.label("Font st&yle:", -1, 106, 4, 64, 9);
    l.combo(kStyle, 106, 14, 64, 78, CBS_SIMPLE);
    l.label("&Size:", -1, 176, 4, 32, 9);
    l.combo(kSize, 176, 14, 32, 78, CBS_SIMPLE);
    l.button("OK", IDOK, 214, 14, 46, 14, true);
    l.button("Cancel", IDCANCEL, 214, 32, 46, 14);
    // The same flag guards the reading and setting of these boxes elsewhere in the dialog.
    if (flags & CF_EFFECTS) {
        l.add("BUTTON", "Effects", -1, 6, 96, 66, 44, BS_GROUPBOX);
        l.check("Stri&keout", kStrikeOut, 12, 108, 56);
        l.check("&Underline", kUnderline, 12, 122, 56);
    }
    l.add("BUTTON", "Sample", -1, 80, 96, 128, 44, BS_GROUPBOX);
    l.label("AaBbYyZz", kFontSample, 86, 108, 116, 28, SS_CENTER);
    return l.get();
}

}  // namespace

BOOL ChooseFontA(LPCHOOSEFONTA cf)
{
    set_error(0);
    if (!cf || cf->lStructSize != sizeof(CHOOSEFONTA)) {
        set_error(CDERR_STRUCTSIZE);
        return FALSE;
    }
    if (!cf->lpLogFont) {
        set_error(CDERR_INITIALIZATION);
        return FALSE;
    }
    FontDialog fd;
    fd.cf = cf;
    if (cf->Flags & CF_INITTOLOGFONTSTRUCT) {
        fd.lf = *cf->lpLogFont;
        // Semibold and heavier weights count as bold. On OK the weight becomes plainly FW_BOLD or
        // FW_NORMAL.
        fd.bold = fd.lf.lfWeight >= 600;
        fd.italic = fd.lf.lfItalic != 0;
        // The sign of lfHeight tells which height is meant; the size uses its amount. At 96 pixels
        // per inch -16 gives 16 * 72 / 96 = 12 points. A height of 0 falls back on iPointSize,
        // where 105 means 10.5.
        LONG h = std::labs(fd.lf.lfHeight);
        if (h)
            fd.size = std::max(1.0, std::round(h * 72.0 / screen_dpi()));
        else if (cf->iPointSize > 0)
            fd.size = cf->iPointSize / 10.0;
    } else {
        fd.lf.lfCharSet = ANSI_CHARSET;
    }
    // Checked with the caller's filters before a window is made, since the dialog would open with
    // an empty list.
    if (face_names(*cf).empty()) {
        set_error(CFERR_NOFONTS);
        MessageBoxA(cf->hwndOwner, "There are no fonts to choose from.", "Font", MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    dialog::Template tpl = layout(cf->Flags);
    if (dialog::run_modal(tpl, cf->hwndOwner, CALLBACK_font, reinterpret_cast<LPARAM>(&fd)) != IDOK)
        return FALSE;
    *cf->lpLogFont = fd.lf;
    // Reported in tenths of a point: 10.5 becomes 105.
    cf->iPointSize = static_cast<INT>(std::lround(fd.size * 10));
    bool printer = (cf->Flags & CF_PRINTERFONTS) && cf->hDC;
    cf->nFontType = static_cast<WORD>((fd.bold ? BOLD_FONTTYPE : REGULAR_FONTTYPE) | (fd.italic ? ITALIC_FONTTYPE : 0) |
                                      (printer ? PRINTER_FONTTYPE : SCREEN_FONTTYPE));
    return TRUE;
}
