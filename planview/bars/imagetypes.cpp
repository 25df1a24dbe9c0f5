// The image library's file types and the combo boxes that list them.
#include "planview/bars/imagetypes.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>

#include "platform/controls.h"
#include "platform/user.h"

namespace {

struct IMAGEFILE_TYPE {
    const char* extension;
    const char* description;
};

// The position in this table is the type index that callers store and pass, so reordering rows
// changes the meaning of stored values and of IMAGEFILE_COMBO_ORDER.
constexpr IMAGEFILE_TYPE IMAGE_TYPES[20] = {
    {".bmp", "BMP Document"},   {".jpg", "JPEG Document"}, {".jpeg", "JPEG Document"}, {".gif", "GIF Document"},
    {".png", "PNG Document"},   {".pcx", "PCX Document"},  {".tiff", "TIFF Document"}, {".tif", "TIFF Document"},
    {".wmf", "WMF Document"},   {".emf", "EMF Document"},  {".pax", "PAX Document"},   {".psd", "PSD Document"},
    {".tla", "TLA Document"},   {".wbmp", "WBMP Document"}, {".tga", "TGA Document"},  {".pcd", "PCD Document"},
    {".fpx", "FPX Document"},   {".pbm", "PBM Document"},  {".pgm", "PGM document"},   {".ppm", "PPM Document"},
};

}  // namespace

namespace {
// One field of a type's entry: 1, or 0 with an empty text outside 0..19.
int type_text(int index, std::string& out, const char* const IMAGEFILE_TYPE::*field)
{
    out.clear();
    if (index < 0 || index > 19)
        return 0;
    // The member pointer picks the column, which lets both getters share the range check.
    out = IMAGE_TYPES[index].*field;
    return 1;
}
}  // namespace

int image_getextension(int index, std::string& out) { return type_text(index, out, &IMAGEFILE_TYPE::extension); }

int image_getdescription(int index, std::string& out) { return type_text(index, out, &IMAGEFILE_TYPE::description); }

int image_fill_filetypes(HWND combo)
{
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    // Entries are added in the order of the table, so combo position and type index differ:
    // position 1 holds type 9, ".emf". The two functions below depend on this same order.
    for (int type : IMAGEFILE_COMBO_ORDER) {
        std::string ext = IMAGE_TYPES[type].extension;
        // toupper is defined only for unsigned char values and EOF, hence the parameter type.
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        char text[64];
        std::snprintf(text, sizeof text, "%s (*%s)", IMAGE_TYPES[type].description, ext.c_str());
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    return 1;
}

int image_select_filetype(HWND combo, int type_index)
{
    const int* end = std::end(IMAGEFILE_COMBO_ORDER);
    // The place in the order table is the combo position: type 5, ".pcx", is found at position 9.
    const int* at = std::find(std::begin(IMAGEFILE_COMBO_ORDER), end, type_index);
    if (at == end) {
        SendMessageA(combo, CB_SETCURSEL, 0, 0);
        return 0;
    }
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(at - std::begin(IMAGEFILE_COMBO_ORDER)), 0);
    return 1;
}

int image_get_filetype(HWND combo, int* type_index)
{
    const LRESULT sel = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL answers a negative value when nothing is selected; the upper bound protects the
    // table lookup below.
    if (sel < 0 || sel >= 20) {
        if (type_index)
            *type_index = 0;
        return 0;
    }
    // Turns the position back into a type, so position 9 gives type 5. The pointer may be null
    // when only the answer matters.
    if (type_index)
        *type_index = IMAGEFILE_COMBO_ORDER[sel];
    return 1;
}
