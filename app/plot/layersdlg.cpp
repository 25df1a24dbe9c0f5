/*
 * Lets the user choose which drawing kinds a DXF export writes and what their layers are called.
 * Both dialogs fill their controls from program_settings() when they open and write back through a
 * store function handed to dialog_okcancel. Check boxes match the export_layers flags by position,
 * while the name edits find their setting by key, since the two lists may be ordered differently.
 * The names dialog opens from the layers dialog but stores on its own confirmation.
 */
#include "app/plot/layersdlg.h"

#include <array>
#include <cstring>

#include "model/message.h"
#include "model/settings.h"
#include "model/winutil.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/user.h"

namespace {

// ---- LayersDlg -------------------------------------------------------------------------

enum : int { LD_FIRST_BOX = 100, LD_LAYERNAMES = 500 };

void init_layers(HWND dialog)
{
    const auto& flags = program_settings().export_layers;
    for (int k = 0; k < EXPORT_LAYERS; ++k)
        CheckDlgButton(dialog, LD_FIRST_BOX + k, flags[static_cast<std::size_t>(k)] ? BST_CHECKED : BST_UNCHECKED);
}

void store_layers(HWND dialog)
{
    auto& flags = program_settings().export_layers;
    // The box ids run on from 100 in the order of the flags, so box 100 + k belongs to flag k here
    // and in init_layers.
    for (int k = 0; k < EXPORT_LAYERS; ++k)
        flags[static_cast<std::size_t>(k)] = IsDlgButtonChecked(dialog, LD_FIRST_BOX + k) == BST_CHECKED ? 1 : 0;
}

// ---- ExportDXFLayerNamesDlg ------------------------------------------------------------

enum : int { LN_FIRST_EDIT = 100, LN_OK = 200, LN_DEFAULT = 201, LN_CANCEL = 202 };
// The longest name an edit takes; the buffer in store_layernames adds one character for the
// closing zero.
constexpr int LAYERNAME_CHARS = 19;

// The layer of each edit, from 100 on, by its settings key.
constexpr std::array<const char*, EXPORT_LAYERS> EDIT_KEYS = {
    "dxflayername_outline", "dxflayername_lowarea",   "dxflayername_plane",  "dxflayername_planelabel",
    "dxflayername_panel",   "dxflayername_panellabel", "dxflayername_tile",  "dxflayername_detail",
    "dxflayername_dimension", "dxflayername_note",    "dxflayername_header", "dxflayername_border",
    "dxflayername_arrow",
};

// The index into dxf_layernames (and DXF_LAYER_DEFAULTS) of edit e.
std::size_t layer_of_edit(int e)
{
    // Searched by key, so that edits can be rearranged in EDIT_KEYS without touching the order of
    // the stored names.
    for (std::size_t i = 0; i < DXF_LAYER_KEYS.size(); ++i)
        if (std::strcmp(DXF_LAYER_KEYS[i], EDIT_KEYS[static_cast<std::size_t>(e)]) == 0)
            return i;
    return 0;  // every key is in the list
}

// With defaults set, only the edits change: the stored names stay as they are until the dialog is
// confirmed.
void show_layernames(HWND dialog, bool defaults)
{
    const auto& names = program_settings().dxf_layernames;
    for (int e = 0; e < EXPORT_LAYERS; ++e) {
        const std::size_t layer = layer_of_edit(e);
        const int id = LN_FIRST_EDIT + e;
        SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, LAYERNAME_CHARS, 0);
        SetDlgItemTextA(dialog, id, defaults ? DXF_LAYER_DEFAULTS[layer] : names[layer].c_str());
    }
}

void store_layernames(HWND dialog)
{
    auto& names = program_settings().dxf_layernames;
    int changed = 0;
    for (int e = 0; e < EXPORT_LAYERS; ++e) {
        char text[LAYERNAME_CHARS + 1] = {};
        GetDlgItemTextA(dialog, LN_FIRST_EDIT + e, text, sizeof text);
        std::string name = text;
        // The results are gathered with |=, so a valid name after a corrected one does not clear
        // the mark, and one warning covers however many names were changed.
        changed |= fix_dxflayername(name);
        names[layer_of_edit(e)] = name;
    }
    if (changed)
        show_message("WARNING: Invalid DXF layer name was reset.");
}

}  // namespace

// Works byte by byte in place: "A/B 1" becomes "A_B_1" and returns 1, and a character of several
// bytes gives one '_' for each byte. Apart from the empty name the length stays the same, so a
// name that fitted the edit still fits.
int fix_dxflayername(std::string& name)
{
    if (name.empty()) {
        name.push_back('_');
        return 1;
    }
    int changed = 0;
    for (char& c : name) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && c != '$' && c != '-' && c != '_') {
            c = '_';
            changed = 1;
        }
    }
    return changed;
}

INT_PTR LayersDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        center_window(dialog);
        init_layers(dialog);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wparam) == LD_LAYERNAMES) {
            // Names confirmed there are in the settings at once, and cancelling this dialog
            // afterwards does not take them back.
            open_exportdxflayernamesdlg(dialog);
            return TRUE;
        }
        return dialog_okcancel(dialog, LOWORD(wparam), IDOK, IDCANCEL, store_layers) ? TRUE : FALSE;
    default:
        break;
    }
    return FALSE;
}

INT_PTR ExportDXFLayerNamesDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        center_window(dialog);
        show_layernames(dialog, false);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wparam) == LN_DEFAULT) {
            show_layernames(dialog, true);
            return TRUE;
        }
        return dialog_okcancel(dialog, LOWORD(wparam), LN_OK, LN_CANCEL, store_layernames) ? TRUE : FALSE;
    default:
        break;
    }
    return FALSE;
}

int open_layersdlg(HWND owner) { return run_dialog_ok("LayersDlg", owner, LayersDlgProc, 0); }

int open_exportdxflayernamesdlg(HWND owner)
{
    return run_dialog_ok("ExportDXFLayerNamesDlg", owner, ExportDXFLayerNamesDlgProc, 0);
}
