// ChooseColorA: 48 basic colours and the caller's 16 custom colours as
// swatches; beside them (unless CC_PREVENTFULLOPEN) the definition part:
// a sample of the colour, its red, green and blue values and a button
// that copies it into the custom colours.
#include <algorithm>
#include <array>
#include <cstdlib>

#include "platform/cdlg_internal.h"

namespace {

using namespace cdlg;

// Runs a modal colour chooser on a private copy of the caller's data. ChooseColorA fills a
// ColorDialog from the caller's structure, and layout builds the template that CALLBACK_color then
// serves. Clicks on swatches and edits of the three values both change the current colour, and the
// sample is painted from it. The caller's result and custom colours are written after OK, so
// cancelling also drops colours added to the custom row. The painting code and the id checks rely
// on swatch ids running without gaps from kBasic and kCustom.
struct ColorDialog {
    CHOOSECOLORA* cc = nullptr;
    COLORREF current = 0;
    std::array<COLORREF, kCustomCount> custom{};
    int selected = -1;      // swatch id drawn as chosen, -1 none
    int next_custom = 0;    // slot "Add to Custom Colors" fills
    bool updating = false;  // the edits are being filled by the dialog
};

// Entry i is painted by the control kBasic + i, eight to a row, so reordering the table moves
// swatches on screen. RGB(64, 0, 64) stands at 38 and again at 46; a search by colour finds the
// first.
constexpr COLORREF kBasicColors[kBasicCount] = {
    RGB(255, 128, 128), RGB(255, 255, 128), RGB(128, 255, 128), RGB(0, 255, 128),
    RGB(128, 255, 255), RGB(0, 128, 255), RGB(255, 128, 192), RGB(255, 128, 255),
    RGB(255, 0, 0), RGB(255, 255, 0), RGB(128, 255, 0), RGB(0, 255, 64),
    RGB(0, 255, 255), RGB(0, 128, 192), RGB(128, 128, 192), RGB(255, 0, 255),
    RGB(128, 64, 64), RGB(255, 128, 64), RGB(0, 255, 0), RGB(0, 128, 128),
    RGB(0, 64, 128), RGB(128, 128, 255), RGB(128, 0, 64), RGB(255, 0, 128),
    RGB(128, 0, 0), RGB(255, 128, 0), RGB(0, 128, 0), RGB(0, 128, 64),
    RGB(0, 0, 255), RGB(0, 0, 160), RGB(128, 0, 128), RGB(128, 0, 255),
    RGB(64, 0, 0), RGB(128, 64, 0), RGB(0, 64, 0), RGB(0, 64, 64),
    RGB(0, 0, 128), RGB(0, 0, 64), RGB(64, 0, 64), RGB(64, 0, 128),
    RGB(0, 0, 0), RGB(128, 128, 0), RGB(128, 128, 64), RGB(128, 128, 128),
    RGB(64, 128, 128), RGB(192, 192, 192), RGB(64, 0, 64), RGB(255, 255, 255),
};

// Turns a control id into its colour: kCustom + 3 gives custom[3]. An id in neither range yields
// the current colour, which is how draw_swatch can paint kSample without a case of its own.
COLORREF swatch_color(const ColorDialog& cd, int id)
{
    if (id >= kBasic && id < kBasic + kBasicCount)
        return kBasicColors[id - kBasic];
    if (id >= kCustom && id < kCustom + kCustomCount)
        return cd.custom[static_cast<std::size_t>(id - kCustom)];
    return cd.current;
}

void show_values(HWND dlg, ColorDialog& cd)
{
    // Setting an edit's text raises EN_CHANGE at once. Without the flag the handler would rebuild
    // the current colour after the red value alone was set, mixing it with the old green and blue,
    // and the next two lines would then show those.
    cd.updating = true;
    SetDlgItemInt(dlg, kRed, GetRValue(cd.current), FALSE);
    SetDlgItemInt(dlg, kGreen, GetGValue(cd.current), FALSE);
    SetDlgItemInt(dlg, kBlue, GetBValue(cd.current), FALSE);
    cd.updating = false;
    InvalidateRect(GetDlgItem(dlg, kSample), nullptr, TRUE);
}

void select_swatch(HWND dlg, ColorDialog& cd, int id)
{
    // The former choice is remembered so that it can be repainted without its thick frame.
    int old = cd.selected;
    cd.selected = id;
    cd.current = swatch_color(cd, id);
    // Picking a custom swatch also makes it the slot that the next "Add to Custom Colors"
    // overwrites.
    if (id >= kCustom && id < kCustom + kCustomCount)
        cd.next_custom = id - kCustom;
    if (old >= 0)
        InvalidateRect(GetDlgItem(dlg, old), nullptr, TRUE);
    InvalidateRect(GetDlgItem(dlg, id), nullptr, TRUE);
    show_values(dlg, cd);
}

void draw_swatch(const ColorDialog& cd, const DRAWITEMSTRUCT& di)
{
    RECT r = di.rcItem;
    HBRUSH frame = CreateSolidBrush(RGB(0, 0, 0));
    // Both branches end with the rectangle shrunk by two pixels, so the filled area keeps its size
    // when the choice moves. A chosen or focused swatch gets a frame two pixels thick; the others
    // get one pixel, with the outermost ring left unpainted.
    if (static_cast<int>(di.CtlID) == cd.selected || (di.itemState & ODS_FOCUS)) {
        FrameRect(di.hDC, &r, frame);
        InflateRect(&r, -1, -1);
        FrameRect(di.hDC, &r, frame);
        InflateRect(&r, -1, -1);
    } else {
        InflateRect(&r, -1, -1);
        FrameRect(di.hDC, &r, frame);
        InflateRect(&r, -1, -1);
    }
    HBRUSH fill = CreateSolidBrush(swatch_color(cd, static_cast<int>(di.CtlID)));
    FillRect(di.hDC, &r, fill);
    // The brushes are made anew on every draw, so both must be deleted here or each repaint would
    // leak two GDI objects.
    DeleteObject(fill);
    DeleteObject(frame);
}

INT_PTR CALLBACK_color(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam)
{
    ColorDialog* cd = state_of<ColorDialog>(dlg, msg, lparam);
    if (!cd)
        return FALSE;
    switch (msg) {
    case WM_INITDIALOG: {
        // Three digits still allow values up to 999; the EN_CHANGE handler limits them to 255.
        for (int id : {kRed, kGreen, kBlue})
            SendDlgItemMessageA(dlg, id, EM_LIMITTEXT, 3, 0);
        // The initial colour is shown chosen where a swatch holds it.
        for (int i = 0; i < kBasicCount + kCustomCount; ++i) {
            // One index runs over both groups: i = kBasicCount + 2 becomes kCustom + 2. Basic
            // colours come first, so they win over an equal custom colour.
            int id = i < kBasicCount ? kBasic + i : kCustom + i - kBasicCount;
            if (swatch_color(*cd, id) == cd->current) {
                cd->selected = id;
                break;
            }
        }
        // Needed even when no swatch matched, since the edits start empty.
        show_values(dlg, *cd);
        return TRUE;
    }
    case WM_DRAWITEM: {
        const auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
        if (di->CtlType != ODT_BUTTON)
            return FALSE;
        draw_swatch(*cd, *di);
        return TRUE;
    }
    case WM_COMMAND: {
        int id = LOWORD(wparam);
        WORD code = HIWORD(wparam);
        if ((id >= kBasic && id < kBasic + kBasicCount) || (id >= kCustom && id < kCustom + kCustomCount)) {
            if (code == BN_CLICKED) {
                select_swatch(dlg, *cd, id);
                // The swatches are not push buttons for Enter: OK keeps it.
                SetFocus(GetDlgItem(dlg, IDOK));
            }
            return TRUE;
        }
        switch (id) {
        case kRed:
        case kGreen:
        case kBlue:
            // Reacts to the user's typing but not to the dialog's own filling in show_values.
            if (code == EN_CHANGE && !cd->updating) {
                auto value = [dlg](int item) {
                    // The clamp comes before the cast because a BYTE would wrap: 300 becomes 255,
                    // not 44. An empty edit reads as 0.
                    return static_cast<BYTE>(std::clamp<int>(static_cast<int>(GetDlgItemInt(dlg, item, nullptr, FALSE)), 0, 255));
                };
                cd->current = RGB(value(kRed), value(kGreen), value(kBlue));
                InvalidateRect(GetDlgItem(dlg, kSample), nullptr, TRUE);
            }
            return TRUE;
        case kAddCustom: {
            std::size_t slot = static_cast<std::size_t>(cd->next_custom);
            // Changes the dialog's copy; the caller's array is untouched until OK.
            cd->custom[slot] = cd->current;
            InvalidateRect(GetDlgItem(dlg, kCustom + cd->next_custom), nullptr, TRUE);
            // Moves on to the following slot and wraps from the last one to the first, so repeated
            // adding cycles through the row.
            cd->next_custom = (cd->next_custom + 1) % kCustomCount;
            return TRUE;
        }
        case IDOK:
        case IDCANCEL: EndDialog(dlg, id); return TRUE;
        default: return FALSE;
        }
    }
    default: return FALSE;
    }
}

dialog::Template layout(DWORD flags)
{
    bool full = !(flags & CC_PREVENTFULLOPEN);
    Layout l("ChooseColorDlg", "Color", full ? 236 : 140, 160);
    l.label("&Basic colors:", -1, 6, 4, 120, 9);
    // Eight columns, 16 units apart and 13 down: i = 10 lands at x = 6 + 2 * 16 = 38, y = 14 + 13
    // = 27. Just the first swatch is a tab stop, so Tab does not have to step through all of them.
    for (int i = 0; i < kBasicCount; ++i)
        l.add("BUTTON", "", kBasic + i, 6 + (i % 8) * 16, 14 + (i / 8) * 13, 14, 11, (i == 0 ? WS_TABSTOP : 0) | BS_OWNERDRAW);
    l.label("&Custom colors:", -1, 6, 96, 120, 9);
    for (int i = 0; i < kCustomCount; ++i)
        l.add("BUTTON", "", kCustom + i, 6 + (i % 8) * 16, 106 + (i / 8) * 13, 14, 11, (i == 0 ? WS_TABSTOP : 0) | BS_OWNERDRAW);
    l.button("OK", IDOK, 6, 140, 50, 14, true);
    l.button("Cancel", IDCANCEL, 62, 140, 50, 14);
    if (full) {
        // Owner-drawn so that WM_DRAWITEM paints it, and disabled so that it takes neither clicks
        // nor focus.
        l.add("BUTTON", "", kSample, 146, 14, 84, 38, BS_OWNERDRAW | WS_DISABLED);
        const char* names[] = {"&Red:", "&Green:", "Bl&ue:"};
        for (int i = 0; i < 3; ++i) {
            l.label(names[i], -1, 146, 62 + i * 16, 30, 9);
            // Relies on kRed, kGreen and kBlue being consecutive ids in the order of the labels.
            l.edit(kRed + i, 180, 60 + i * 16, 30, 12, ES_NUMBER);
        }
        l.button("&Add to Custom Colors", kAddCustom, 146, 112, 84, 14);
    }
    return l.get();
}

}  // namespace

const COLORREF* cdlg::basic_colors() { return kBasicColors; }

BOOL ChooseColorA(LPCHOOSECOLORA cc)
{
    // Cleared first, so that after a FALSE return an error of 0 means the user cancelled.
    set_error(0);
    if (!cc || cc->lStructSize != sizeof(CHOOSECOLORA)) {
        set_error(CDERR_STRUCTSIZE);
        return FALSE;
    }
    ColorDialog cd;
    cd.cc = cc;
    // The mask drops the top byte, which would otherwise keep the colour from comparing equal to
    // any table entry when the initial swatch is looked up.
    cd.current = (cc->Flags & CC_RGBINIT) ? cc->rgbResult & 0xFFFFFF : RGB(0, 0, 0);
    // A caller that passes an array must provide kCustomCount entries; they are read here and
    // written back after OK. Without one the custom swatches start white.
    if (cc->lpCustColors)
        std::copy(cc->lpCustColors, cc->lpCustColors + kCustomCount, cd.custom.begin());
    else
        cd.custom.fill(RGB(255, 255, 255));
    dialog::Template tpl = layout(cc->Flags);
    if (dialog::run_modal(tpl, cc->hwndOwner, CALLBACK_color, reinterpret_cast<LPARAM>(&cd)) != IDOK)
        return FALSE;
    cc->rgbResult = cd.current;
    if (cc->lpCustColors)
        std::copy(cd.custom.begin(), cd.custom.end(), cc->lpCustColors);
    return TRUE;
}
