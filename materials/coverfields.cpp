// The coverage controls shared by the coverage pages: which set of
// controls the coverage type shows, and the size of the chosen tile.
#include <string>

#include "materials/picklists.h"
#include "materials/tileshingle.h"
#include "model/numtext.h"
#include "model/units.h"
#include "model/winutil.h"
#include "platform/controls.h"
#include "platform/dialog.h"

namespace {

// Control 111, the substrate, is in neither list and so stays visible for both coverage types.
constexpr int kMetalControls[] = {600, 100, 602, 102, 503, 604, 104, 501, 616, 116, 615, 115, 614, 114};
constexpr int kTileControls[] = {750, 700, 751, 701, 752, 702, 782};

}  // namespace

// The choice is recognised by its text, not its index, so the string must stay equal to the
// combo's entry. With nothing selected the metal panel set is shown.
void defaults_show_coveragefields(HWND dialog)
{
    HWND type = GetDlgItem(dialog, COVERAGE_TYPE_COMBO);
    const LRESULT cur = SendMessageA(type, CB_GETCURSEL, 0, 0);
    const bool tiles = cur >= 0 && combo_item_text(type, static_cast<int>(cur)) == "Tiles/Shingles";
    for (int id : kMetalControls)
        ShowWindow(GetDlgItem(dialog, id), tiles ? SW_HIDE : SW_SHOW);
    for (int id : kTileControls)
        ShowWindow(GetDlgItem(dialog, id), tiles ? SW_SHOW : SW_HIDE);
}

// Both sizes come in inches and are converted for display; the inch marks are added for imperial
// units, while metric numbers stand bare.
std::string tilesize_text(double width, double exposure)
{
    const std::string w = format_number(to_display_units(width, UT_INCHES_M), 12, 3);
    const std::string e = format_number(to_display_units(exposure, UT_INCHES_M), 12, 3);
    if (is_metric())
        return w + " x " + e;
    return w + "\" x " + e + "\"";
}

void defaults_show_tilesize(HWND dialog)
{
    // Stays empty without a chosen or readable tile, which clears the size left from an earlier
    // choice.
    std::string text;
    const int material = get_material_entry(GetDlgItem(dialog, COVERAGE_TILE_COMBO), 2);
    TILESHINGLE_REC rec;
    if (material != -1 && read_tileshingle_rec(material, rec) == 1)
        text = tilesize_text(rec.width, rec.exposure);
    SetDlgItemTextA(dialog, COVERAGE_TILE_SIZE, text.c_str());
}
